/*
 * Keeps the table of threads known to the emulation, with a handle and a blocked flag for each id,
 * guarded by Kernel().lock. A thread joins on its first CurrentThreadId call and leaves when its
 * thread-local ThreadRecord is destroyed, which marks the handle ended and wakes the waiters.
 * Deadline and BlockedScope support waits under that lock. CurrentThreadId takes the lock itself
 * and the mutex is not recursive, so it must be called before locking.
 */
#include "shell/Win32Kernel.h"

#include <thread>

#include "shell/internal/KernelState.h"

namespace KRN::internal {

namespace {

// Ids start above 1, which stands for "the calling thread" in _FindThreadByMacID, and are never
// reused, so an ended mutex owner can never be mistaken for a live thread.
std::atomic<DWORD> sNextThreadId{2};

// The calling thread's membership in the emulation. Its destructor runs when the thread ends.
struct ThreadRecord {
    // 0 means that the thread has not joined yet.
    DWORD id = 0;
    ~ThreadRecord();
};

thread_local ThreadRecord tRecord;
// Trivially destructible, so it can still be read after tRecord is gone.
thread_local bool tTornDown = false;

ThreadRecord::~ThreadRecord() {
    // Set before anything else, so that destructors running later on this thread get id 0 from
    // CurrentThreadId and do not enter a dying thread in the table.
    tTornDown = true;
    if (id == 0)
        return;
    // Taken out under the lock but closed after its release: closing may destroy the handle, and
    // ~ThreadHANDLE takes the same lock.
    ThreadHANDLE* handle = nullptr;
    {
        std::lock_guard<std::mutex> guard(Kernel().lock);
        auto found = Kernel().threads.find(id);
        if (found != Kernel().threads.end()) {
            handle = found->second.handle;
            Kernel().threads.erase(found);
        }
        if (handle)
            WaitAccess::MarkEndedLocked(handle);
    }
    // Waits on this thread, and on mutexes it still owns, look again.
    Kernel().changed.notify_all();
    if (handle)
        handle->CloseHandle();
}

} // namespace

KernelState& Kernel() {
    // Never deleted, so threads that end while static objects are being destroyed still find a
    // valid lock and table.
    static KernelState* state = new KernelState;
    return *state;
}

DWORD CurrentThreadId() {
    if (tTornDown)
        return 0;
    if (tRecord.id == 0) {
        // Relaxed order is enough: the ids need to be unique, and the table itself is guarded by
        // the lock.
        const DWORD id = sNextThreadId.fetch_add(1, std::memory_order_relaxed);
        ThreadHANDLE* handle = WaitAccess::NewThread(id);
        std::lock_guard<std::mutex> guard(Kernel().lock);
        Kernel().threads[id] = {handle, false};
        tRecord.id = id;
    }
    return tRecord.id;
}

// The caller must hold Kernel().lock.
bool IsThreadAliveLocked(DWORD threadId) {
    return Kernel().threads.count(threadId) != 0;
}

// Neither end of the scope locks, so the caller must hold Kernel().lock both when it is created
// and when it is destroyed. An id without an entry, such as 0, is ignored.
BlockedScope::BlockedScope(DWORD threadId) : mThreadId(threadId) {
    auto found = Kernel().threads.find(mThreadId);
    if (found != Kernel().threads.end())
        found->second.blocked = true;
}

BlockedScope::~BlockedScope() {
    auto found = Kernel().threads.find(mThreadId);
    if (found != Kernel().threads.end())
        found->second.blocked = false;
}

// The end is fixed as a point in time, so a wait loop woken at 300 ms of 1000 has 700 left and
// does not start over.
Deadline::Deadline(DWORD milliseconds)
    : mInfinite(milliseconds == INFINITE),
      mAt(std::chrono::steady_clock::now() + std::chrono::milliseconds(mInfinite ? 0 : milliseconds)) {}

// False means the time ran out. True promises nothing about the awaited state, since `changed` is
// shared and may wake spuriously; the caller must test again.
bool Deadline::Wait(std::unique_lock<std::mutex>& lock) const {
    if (mInfinite) {
        Kernel().changed.wait(lock);
        return true;
    }
    return Kernel().changed.wait_until(lock, mAt) == std::cv_status::no_timeout;
}

} // namespace KRN::internal

using KRN::internal::Kernel;

// Takes the lock, so a handle must not be destroyed by code that holds it. The entry is cleared
// only if it still points here, which leaves a replacement handle in place.
ThreadHANDLE::~ThreadHANDLE() {
    std::lock_guard<std::mutex> guard(Kernel().lock);
    auto found = Kernel().threads.find(mThreadId);
    if (found != Kernel().threads.end() && found->second.handle == this)
        found->second.handle = nullptr;
}

void ThreadHANDLE::AddPendingIO(MacPendingIO* request) {
    mPendingIO.push_back(request);
}

bool ThreadHANDLE::IsReadyLocked(DWORD) {
    return mEnded;
}

// The first thread to join receives id 2.
void MacPrepareMainThread() {
    KRN::internal::CurrentThreadId();
}

DWORD _GetCurrentMacThreadID() {
    return KRN::internal::CurrentThreadId();
}

DWORD GetCurrentThreadId() {
    return KRN::internal::CurrentThreadId();
}

ThreadHANDLE* _FindThreadByMacID(DWORD threadId) {
    constexpr DWORD kCallingThread = 1;
    // Fetched even when a real id is given, which also makes the caller join. It must precede the
    // guard, or the thread would block on its own lock.
    const DWORD me = KRN::internal::CurrentThreadId();
    if (threadId == kCallingThread)
        threadId = me;
    std::lock_guard<std::mutex> guard(Kernel().lock);
    auto found = Kernel().threads.find(threadId);
    return found == Kernel().threads.end() ? nullptr : found->second.handle;
}

HANDLE GetCurrentThread_Win32() {
    // 0 comes back while the thread is being torn down, and such a thread gets no handle.
    const DWORD me = KRN::internal::CurrentThreadId();
    if (me == 0)
        return nullptr;
    std::lock_guard<std::mutex> guard(Kernel().lock);
    auto found = Kernel().threads.find(me);
    if (found == Kernel().threads.end())
        return nullptr;
    // A caller that closed the borrowed handle destroyed it; the thread gets a fresh one.
    if (!found->second.handle)
        found->second.handle = KRN::internal::WaitAccess::NewThread(me);
    return found->second.handle;
}

DWORD _CountReadyThreads() {
    std::lock_guard<std::mutex> guard(Kernel().lock);
    DWORD ready = 0;
    for (const auto& entry : Kernel().threads) {
        if (!entry.second.blocked)
            ++ready;
    }
    return ready;
}

void* StaticMacThreadEntry(void* start) {
    if (!start)
        return reinterpret_cast<void*>(static_cast<intptr_t>(-1));
    // The record is read but not freed, so it stays with whoever made it and must live until this
    // read is done.
    const MacThreadStart* record = static_cast<const MacThreadStart*>(start);
    return record->procedure(record->userData);
}

void MacYield() {
    std::this_thread::yield();
}

void MacYieldToOS() {
    std::this_thread::yield();
}

void Sleep(DWORD milliseconds) {
    // Only gives up the time slice; the thread still counts as ready in _CountReadyThreads.
    if (milliseconds == 0) {
        std::this_thread::yield();
        return;
    }
    const DWORD me = KRN::internal::CurrentThreadId();
    std::unique_lock<std::mutex> lock(Kernel().lock);
    KRN::internal::BlockedScope blocked(me);
    // Sleeping with the lock held would stall the other threads of the emulation.
    lock.unlock();
    // Taken as a number, INFINITE would end after about 49.7 days.
    if (milliseconds == INFINITE) {
        for (;;)
            std::this_thread::sleep_for(std::chrono::hours(24));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
    // Locals are destroyed in reverse order, so `blocked` clears its flag before `lock` is
    // released. Locking again here gives it the lock it needs.
    lock.lock();
}

namespace {
std::atomic<EXECUTION_STATE> sExecutionState{0};
}

EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE state) {
    sExecutionState.store(state, std::memory_order_relaxed);
    return state;
}
