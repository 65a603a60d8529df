#include "shell/Win32Kernel.h"

#include <algorithm>
#include <unordered_map>

#include "host/VXProcessLock.h"
#include "shell/Win32Process.h"
#include "shell/internal/KernelState.h"
#include "shell/internal/CodePages.h"

using KRN::internal::BlockedScope;
using KRN::internal::Deadline;
using KRN::internal::Kernel;
using KRN::internal::WaitAccess;

namespace {

constexpr size_t kMaxNameLength = 259;

// The named mutexes of this process. Entries are raw: a mutex removes its own entry when it goes.
struct NamedMutexes {
    std::mutex lock;
    std::unordered_map<std::u16string, MutexHANDLE*> byName;
};

NamedMutexes& Named() {
    static NamedMutexes* table = new NamedMutexes;
    return *table;
}

} // namespace

MutexHANDLE::MutexHANDLE(DWORD ownerThreadId, std::u16string name)
    : mOwner(ownerThreadId), mName(std::move(name)) {}

MutexHANDLE::~MutexHANDLE() {
    if (mName.empty())
        return;
    std::lock_guard<std::mutex> guard(Named().lock);
    auto found = Named().byName.find(mName);
    if (found != Named().byName.end() && found->second == this)
        Named().byName.erase(found);
}

void MutexHANDLE::ResolveAbandonedLocked() {
    if (mOwner == 0 || KRN::internal::IsThreadAliveLocked(mOwner))
        return;
    mRecursion = 0;
    if (mWaiters.empty()) {
        mOwner = 0;
        mFreeAfterAbandon = true;
        mOwnerNotToldOfAbandon = false;
        return;
    }
    mOwner = mWaiters.front();
    mWaiters.pop_front();
    mOwnerNotToldOfAbandon = true;
    mFreeAfterAbandon = false;
    // The new owner may be asleep; waking everyone is safe, each wait looks again.
    Kernel().changed.notify_all();
}

bool MutexHANDLE::IsReadyLocked(DWORD threadId) {
    ResolveAbandonedLocked();
    // A free mutex has no waiters: a release hands it on to the first one.
    return mOwner == threadId || mOwner == 0;
}

DWORD MutexHANDLE::AcquireLocked(DWORD threadId) {
    if (mOwner == threadId) {
        if (mOwnerNotToldOfAbandon) {
            mOwnerNotToldOfAbandon = false;
            return WAIT_ABANDONED;
        }
        ++mRecursion;
        return WAIT_OBJECT_0;
    }
    mOwner = threadId;
    mRecursion = 0;
    if (mFreeAfterAbandon) {
        mFreeAfterAbandon = false;
        return WAIT_ABANDONED;
    }
    return WAIT_OBJECT_0;
}

DWORD MutexHANDLE::WaitForSingleObject(DWORD milliseconds) {
    const DWORD me = KRN::internal::CurrentThreadId();
    if (me == 0)
        return WAIT_FAILED;
    const Deadline deadline(milliseconds);
    std::unique_lock<std::mutex> lock(Kernel().lock);
    if (IsReadyLocked(me))
        return AcquireLocked(me);
    if (milliseconds == 0)
        return WAIT_TIMEOUT;

    // Queue up; a release or an ending owner hands the mutex straight to the first in the queue.
    mWaiters.push_back(me);
    BlockedScope blocked(me);
    for (;;) {
        const bool timedOut = !deadline.Wait(lock);
        ResolveAbandonedLocked();
        if (mOwner == me) {
            if (mOwnerNotToldOfAbandon) {
                mOwnerNotToldOfAbandon = false;
                return WAIT_ABANDONED;
            }
            return WAIT_OBJECT_0;
        }
        if (timedOut) {
            mWaiters.erase(std::find(mWaiters.begin(), mWaiters.end(), me));
            return WAIT_TIMEOUT;
        }
    }
}

DWORD MutexHANDLE::Release() {
    const DWORD me = KRN::internal::CurrentThreadId();
    {
        std::lock_guard<std::mutex> guard(Kernel().lock);
        if (me == 0 || mOwner != me)
            return ERROR_NOT_OWNER;
        if (mRecursion > 0) {
            --mRecursion;
            return 0;
        }
        if (mWaiters.empty()) {
            mOwner = 0;
        } else {
            mOwner = mWaiters.front();
            mWaiters.pop_front();
        }
    }
    Kernel().changed.notify_all();
    return 0;
}

size_t MutexHANDLE::WaitingThreadCount() {
    std::lock_guard<std::mutex> guard(Kernel().lock);
    return mWaiters.size();
}

HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCWSTR name) {
    if (security)
        return nullptr;
    const DWORD owner = initialOwner ? KRN::internal::CurrentThreadId() : 0;
    if (!name || name[0] == 0)
        return WaitAccess::NewMutex(owner, {});

    std::u16string kept(name, std::min(std::char_traits<char16_t>::length(name), kMaxNameLength));
    std::lock_guard<std::mutex> guard(Named().lock);
    auto found = Named().byName.find(kept);
    if (found != Named().byName.end() && WaitAccess::AddRefUnlessClosed(found->second)) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return found->second;
    }
    MutexHANDLE* mutex = WaitAccess::NewMutex(owner, kept);
    Named().byName[kept] = mutex;
    // The lock file of the plain name is the one a named cKJMutex takes, so either one is seen.
    auto processLock = std::make_unique<vx::host::ProcessLock>(KRN::internal::Utf16ToUtf8(kept));
    if (processLock->TryAcquire()) {
        WaitAccess::AdoptProcessLock(mutex, std::move(processLock));
        SetLastError(ERROR_SUCCESS);
    } else {
        SetLastError(ERROR_ALREADY_EXISTS);
    }
    return mutex;
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name) {
    if (!name)
        return CreateMutexW(security, initialOwner, nullptr);
    std::u16string wide = KRN::internal::Utf8ToUtf16(name);
    return CreateMutexW(security, initialOwner, wide.c_str());
}

BOOL ReleaseMutex(HANDLE mutex) {
    if (!mutex || mutex == INVALID_HANDLE_VALUE)
        return FALSE;
    // Another kind of handle is refused rather than treated as a mutex.
    auto* object = dynamic_cast<MutexHANDLE*>(mutex);
    if (!object) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    const DWORD result = object->Release();
    SetLastError(result);
    return result == 0;
}
