/*
 * Resolves host names in order of cost: numeric text first, then the shared cache, then the
 * resolver. Without a target the resolver runs on the caller's thread. With one, DoLookup queues
 * an entry, and a worker thread takes it, resolves it outside the lock, caches the answer and
 * sends the message. The queue, cache, id counter, thread slots and pending-id sets change only
 * under sCriticalSection, which must allow the same thread to enter twice. A queued entry keeps
 * its lookup object and target referenced until it is delivered or removed.
 */
#include "net/KJNameLookup.h"

#include <algorithm>
#include <cctype>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <deque>
#include <string>
#include <unordered_map>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "framework/KJMessage2Standard.h"
#include "framework/VXMessage2.h"
#include "net/KJSocketAddress.h"
#include "system/KJCriticalSection.h"
#include "system/KJThread.h"

namespace {

// Both pointers stand for references taken in DoLookup. Erasing an entry releases nothing by
// itself, so whoever takes one off the queue must release both.
struct LookupEntry {
    cKJNameLookup* lookup;
    uint32_t id;
    cKJString name;
    cIVXMessageTarget2* target;
};

// A worker is known by its slot number, the common index into the four arrays below.
constexpr int kSlotCount = 3;

// The class-wide state, made in this order and destroyed in reverse, so the threads are ended
// (by the shutdown object) while the cache, the queue and the lock still exist.
std::unordered_map<std::string, cKJNameLookup::CacheEntry> sCacheEntryMap;
std::deque<LookupEntry> sLookupEntryList;
cKJCriticalSection sCriticalSection;
uint32_t sLastTransactionID = 0;
cKJThread* sWorkerThreads[kSlotCount] = {};
// This flag is also the wait condition: an idle thread sets it, and wakes for good only once
// another thread has cleared it.
bool sWorkerThreadsSuspended[kSlotCount] = {};
bool sWorkerThreadsShouldQuit[kSlotCount] = {};
// Set by a thread that ends on its quit mark, as the last thing it does under the lock.
bool sWorkerThreadsEnded[kSlotCount] = {};
// What an idle thread waits on; WakeWorkerThread signals it under the lock.
std::condition_variable_any sWakeCondition;
// Atomic because SetResolver may swap the function while worker threads are calling Resolve
// without the lock.
std::atomic<cKJNameLookup::Resolver> sResolver{&cKJNameLookup::DefaultResolver};

// The section as a lockable for the condition; the lock is held exactly once when waiting.
struct SectionLockable {
    void lock() { sCriticalSection.Lock(); }
    void unlock() { sCriticalSection.Unlock(); }
};
SectionLockable sSectionLockable;

// Scopes may nest on one thread, as when DoLookup holds one and NewId opens another.
struct ClassLock {
    ClassLock() { sCriticalSection.Lock(); }
    ~ClassLock() { sCriticalSection.Unlock(); }
    ClassLock(const ClassLock&) = delete;
    ClassLock& operator=(const ClassLock&) = delete;
};

// Wall-clock time in whole seconds, so cache lifetimes and the exit deadline both move if the
// system clock is changed.
int64_t Now() {
    return static_cast<int64_t>(std::time(nullptr));
}

struct ThreadShutdown {
    ~ThreadShutdown() { cKJNameLookup::ExitAllWorkerThreads(cKJNameLookup::kNoTimeLimit); }
};
ThreadShutdown sThreadShutdown;

} // namespace

// Null restores the default resolver. The previous one is returned so that a caller can put it
// back later.
cKJNameLookup::Resolver cKJNameLookup::SetResolver(Resolver resolver) {
    return sResolver.exchange(resolver ? resolver : &DefaultResolver);
}

bool cKJNameLookup::DefaultResolver(const char* name, uint32_t& address) {
    // getaddrinfo, because gethostbyname's static answer is not safe across threads.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    // Naming one socket type keeps getaddrinfo from listing the same address once per type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* answer = nullptr;
    if (!name || getaddrinfo(name, nullptr, &hints, &answer) != 0 || !answer)
        return false;
    bool found = false;
    for (const addrinfo* entry = answer; entry; entry = entry->ai_next) {
        if (entry->ai_family == AF_INET && entry->ai_addrlen >= sizeof(sockaddr_in)) {
            // s_addr is already in network order, so it is copied as it is, before the list is
            // freed.
            address = reinterpret_cast<const sockaddr_in*>(entry->ai_addr)->sin_addr.s_addr;
            found = true;
            break;
        }
    }
    freeaddrinfo(answer);
    return found;
}

bool cKJNameLookup::Resolve(const char* name, uint32_t& address) {
    return sResolver.load()(name, address);
}

cKJNameLookup::cKJNameLookup() = default;

cKJNameLookup::~cKJNameLookup() {
    Shutdown();
}

bool cKJNameLookup::Init() {
    mInitialised = true;
    return true;
}

bool cKJNameLookup::Shutdown() {
    if (mInitialised) {
        std::set<uint32_t> pending;
        {
            // The ids are moved to a local set because RemoveLookupEntry erases from mPendingIds,
            // which would upset a loop running over that same set.
            ClassLock lock;
            pending.swap(mPendingIds);
        }
        // Each removal releases a reference to this object, so the caller must hold one of its
        // own. An id that a worker has already taken is not in the set, and its message still
        // arrives.
        RemoveLookupEntrySet(pending);
        mInitialised = false;
    }
    return true;
}

uint32_t cKJNameLookup::AddRef() {
    return ++mRefCount;
}

uint32_t cKJNameLookup::Release() {
    uint32_t count = mRefCount.load();
    while (count >= 2) {
        // A failed exchange reloads count and the test runs again. If two threads release at 2,
        // one stores 1, and the other then sees 1, leaves the loop and deletes the object.
        if (mRefCount.compare_exchange_weak(count, count - 1))
            return count - 1;
    }
    delete this;
    return 0;
}

uint32_t cKJNameLookup::NewId(uint32_t* id) {
    ClassLock lock;
    ++sLastTransactionID;
    if (id)
        *id = sLastTransactionID;
    return sLastTransactionID;
}

uint32_t cKJNameLookup::DoLookup(const char* name, uint32_t* id, cIVXMessageTarget2* target,
                                 uint32_t* address) {
    if (!name)
        name = "";
    if (cKJSocketAddress::IsAddressNumeric(name)) {
        const uint32_t number = cKJSocketAddress::ConvertAddressToNumber(name);
        if (address)
            *address = number;
        NewId(id);
        // Numeric text that converts to 0 counts as a failed lookup.
        return number != 0 ? 1 : 0;
    }
    {
        // The lock covers the cache search and the new id, and is dropped before the resolver
        // runs, which may block for long.
        ClassLock lock;
        CacheEntry entry;
        if (GetNameFromCache(name, entry)) {
            if (address)
                *address = entry.address;
            ++sLastTransactionID;
            if (id)
                *id = sLastTransactionID;
            return 1;
        }
    }
    if (!target) {
        uint32_t found = 0;
        if (!Resolve(name, found)) {
            if (address)
                *address = 0;
            return 0;
        }
        if (address)
            *address = found;
        NewId(id);
        // AddNameToCache lower-cases its argument in place, so it gets a copy.
        cKJString copy(name);
        AddNameToCache(copy, found, 0);
        return 1;
    }
    // Held to the end of the method, so no worker can take the entry before its id is in
    // mPendingIds. Otherwise the worker's erase could come first and the id would stay behind for
    // good.
    ClassLock lock;
    const uint32_t newId = NewId(id);
    AddRef();
    target->AddRef();
    sLookupEntryList.push_back(LookupEntry{this, newId, cKJString(name), target});
    // Recorded so that this object's Shutdown cancels what has not started yet.
    mPendingIds.insert(newId);
    WakeWorkerThread();
    return 2;
}

bool cKJNameLookup::AddNameToCache(cKJString& name, uint32_t address, uint32_t lifetime) {
    name.MakeLower();
    ClassLock lock;
    // The key is lower case to match the one GetNameFromCache builds, so "Host" and "HOST" share
    // one entry.
    sCacheEntryMap[std::string(name.ToChar())] =
        CacheEntry{address, lifetime ? lifetime : kDefaultLifetime, Now()};
    return true;
}

bool cKJNameLookup::GetNameFromCache(const char* name, CacheEntry& entry) {
    // One key buffer per thread, so a cached lookup allocates nothing.
    thread_local std::string key;
    // The name must not be null, since std::string cannot be assigned from a null pointer.
    key.assign(name);
    for (char& character : key)
        character = static_cast<char>(std::tolower(static_cast<unsigned char>(character)));
    const auto found = sCacheEntryMap.find(key);
    if (found == sCacheEntryMap.end())
        return false;
    // An entry stored at second 1000 with the default lifetime of 1800 is valid through 2799 and
    // is erased by the first search from 2800 on. As a search can change the map, it needs the
    // lock too.
    if (Now() < found->second.timeStored + static_cast<int64_t>(found->second.lifetime)) {
        entry = found->second;
        return true;
    }
    sCacheEntryMap.erase(found);
    return false;
}

bool cKJNameLookup::RemoveLookupEntry(uint32_t id) {
    cKJNameLookup* lookup = nullptr;
    cIVXMessageTarget2* target = nullptr;
    {
        ClassLock lock;
        const auto found = std::find_if(sLookupEntryList.begin(), sLookupEntryList.end(),
                                        [id](const LookupEntry& entry) { return entry.id == id; });
        // The entry was never queued, was already removed, or has been taken by a worker, which
        // will then deliver it.
        if (found == sLookupEntryList.end())
            return false;
        lookup = found->lookup;
        target = found->target;
        lookup->mPendingIds.erase(id);
        sLookupEntryList.erase(found);
    }
    // Released after the lock is dropped, because a last release runs a destructor, and that of
    // the lookup object takes the lock itself.
    if (target)
        target->Release();
    if (lookup)
        lookup->Release();
    return true;
}

uint32_t cKJNameLookup::RemoveLookupEntrySet(const std::set<uint32_t>& ids) {
    uint32_t removed = 0;
    for (const uint32_t id : ids)
        removed += RemoveLookupEntry(id) ? 1 : 0;
    return removed;
}

// If every slot is filled and none is idle, nothing needs doing: a busy worker looks at the queue
// again after its current lookup.
void cKJNameLookup::WakeWorkerThread() {
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (sWorkerThreads[slot] && sWorkerThreadsSuspended[slot]) {
            sWorkerThreadsSuspended[slot] = false;
            // All idle threads share one condition, so all are notified, but only the one whose
            // flag was cleared gets past its wait.
            sWakeCondition.notify_all();
            return;
        }
    }
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (!sWorkerThreads[slot]) {
            auto* thread = new cKJThread();
            sWorkerThreads[slot] = thread;
            sWorkerThreadsEnded[slot] = false;
            // The slot number goes on the heap because this frame may be gone before the thread
            // reads it; the thread deletes it. The caller's lock holds the new thread at its first
            // step until the slot is set up.
            if (!thread->Begin(&WorkerThreadFunction, new int(slot))) {
                delete thread;
                sWorkerThreads[slot] = nullptr;
            }
            return;
        }
    }
}

uint32_t cKJNameLookup::WorkerThreadFunction(void* context) {
    auto* slotHolder = static_cast<int*>(context);
    const int slot = *slotHolder;
    delete slotHolder;
    for (;;) {
        std::unique_lock<SectionLockable> lock(sSectionLockable);
        // Tested before the queue, so a thread asked to quit leaves the remaining entries where
        // they are.
        if (sWorkerThreadsShouldQuit[slot]) {
            // The thread object stays for ExitAllWorkerThreads, which counts and deletes it.
            sWorkerThreadsEnded[slot] = true;
            return 0;
        }
        if (sLookupEntryList.empty()) {
            int threads = 0;
            for (const cKJThread* thread : sWorkerThreads)
                threads += thread ? 1 : 0;
            // The count includes this thread, so above 1 means another one exists. When three
            // threads run out of work, the first two end and the last stays to wait.
            if (threads > 1) {
                delete sWorkerThreads[slot];
                sWorkerThreads[slot] = nullptr;
                return 0;
            }
            sWorkerThreadsSuspended[slot] = true;
            sWakeCondition.wait(lock, [slot] { return !sWorkerThreadsSuspended[slot]; });
            // The wake may come from new work or from ExitAllWorkerThreads, so both tests are made
            // again from the top.
            continue;
        }
        LookupEntry entry = std::move(sLookupEntryList.front());
        sLookupEntryList.pop_front();
        // From here on the lookup can no longer be cancelled.
        entry.lookup->mPendingIds.erase(entry.id);
        // The resolver may block and DoMessage runs the target's own code, so neither is called
        // with the lock held.
        lock.unlock();

        auto* message = new cKJMessage2Standard();
        message->AddRef();
        message->SetType(kMsgNameLookupResult);
        message->SetVoid1(entry.lookup);
        uint32_t address = 0;
        if (Resolve(entry.name.ToChar(), address)) {
            message->SetData2(address);
            AddNameToCache(entry.name, address, 0);
        } else {
            message->SetData2(0);
        }
        message->SetVoid3(&entry.name);
        entry.target->DoMessage(message);
        // Gives back the references from DoLookup, only after DoMessage because the message
        // carries the lookup pointer. This can destroy the lookup object if its other owners have
        // let go meanwhile.
        entry.lookup->Release();
        entry.target->Release();
        message->Release();
    }
}

uint32_t cKJNameLookup::ExitAllWorkerThreads(uint32_t seconds) {
    const bool unlimited = seconds == kNoTimeLimit;
    const int64_t deadline = Now() + static_cast<int64_t>(unlimited ? 0 : seconds);
    {
        ClassLock lock;
        for (bool& quit : sWorkerThreadsShouldQuit)
            quit = true;
    }
    uint32_t ended = 0;
    for (;;) {
        int alive = 0;
        {
            ClassLock lock;
            for (int slot = 0; slot < kSlotCount; ++slot) {
                if (!sWorkerThreads[slot])
                    continue;
                ++alive;
                // An idle thread has to be woken to see its quit mark.
                if (sWorkerThreadsSuspended[slot]) {
                    sWorkerThreadsSuspended[slot] = false;
                    sWakeCondition.notify_all();
                }
                // A slot is emptied only after its thread has confirmed its end, and it still
                // counts as alive in that pass. With one idle thread, the first pass wakes it, a
                // later one deletes it, and one more finds nothing alive and returns 1.
                if (sWorkerThreadsEnded[slot]) {
                    delete sWorkerThreads[slot];
                    sWorkerThreads[slot] = nullptr;
                    sWorkerThreadsEnded[slot] = false;
                    ++ended;
                }
            }
        }
        // With whole seconds and a strict comparison, a limit of 2 starting at second 100 gives up
        // at 103.
        if (alive == 0 || (!unlimited && Now() > deadline))
            break;
        cKJThread::SleepCurrentThread(250000);
    }
    ClassLock lock;
    // Cleared so that threads started by later lookups do not quit at once.
    for (bool& quit : sWorkerThreadsShouldQuit)
        quit = false;
    return ended;
}

void cKJNameLookup::LockClass() {
    sCriticalSection.Lock();
}

void cKJNameLookup::UnlockClass() {
    sCriticalSection.Unlock();
}

void cKJNameLookup::GetWorkerThreadCounts(uint32_t& threads, uint32_t& idle) {
    ClassLock lock;
    threads = 0;
    idle = 0;
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (sWorkerThreads[slot]) {
            ++threads;
            idle += sWorkerThreadsSuspended[slot] ? 1 : 0;
        }
    }
}

size_t cKJNameLookup::GetPendingCount() const {
    // Worker threads erase from this set as they take entries, so even reading its size needs the
    // lock.
    ClassLock lock;
    return mPendingIds.size();
}
