/*
 * Manages the lifetime of reference-counted kernel objects and the waits on them. The free
 * functions sort out null and invalid handles and pass the rest to the object. A wait holds the
 * kernel lock while it tests readiness and takes the object, and between looks it waits on its
 * deadline with that lock.
 */
#include "shell/Win32Kernel.h"

#include "shell/Win32Process.h"
#include "shell/internal/KernelState.h"

using KRN::internal::BlockedScope;
using KRN::internal::Deadline;
using KRN::internal::Kernel;
using KRN::internal::WaitAccess;

// The caller must already hold a reference, so the count cannot reach zero meanwhile and relaxed
// ordering is enough.
uint32_t HANDLE_Mac::AddRef() {
    return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

// Takes a reference only while the count is above zero, since an object at zero is already being
// deleted. A failed exchange reloads count, so each retry tests the current value.
bool HANDLE_Mac::AddRefUnlessClosed() {
    uint32_t count = mRefCount.load(std::memory_order_relaxed);
    while (count != 0) {
        if (mRefCount.compare_exchange_weak(count, count + 1, std::memory_order_relaxed))
            return true;
    }
    return false;
}

BOOL HANDLE_Mac::CloseHandle() {
    // Decide on the atomic result: the last reference may be dropped on another thread.
    if (mRefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
    return TRUE;
}

// A wait that gets this answer ends at its first look, even with a timeout of 0.
bool HANDLE_Mac::IsReadyLocked(DWORD) {
    return true;
}

DWORD HANDLE_Mac::AcquireLocked(DWORD) {
    return WAIT_OBJECT_0;
}

DWORD HANDLE_Mac::WaitForSingleObject(DWORD milliseconds) {
    return WaitUntilReady(milliseconds);
}

DWORD HANDLE_Mac::WaitForSingleObjectEx(DWORD milliseconds) {
    return WaitForSingleObject(milliseconds);
}

DWORD HANDLE_Mac::WaitUntilReady(DWORD milliseconds) {
    const DWORD me = KRN::internal::CurrentThreadId();
    if (me == 0)
        return WAIT_FAILED;
    const Deadline deadline(milliseconds);
    std::unique_lock<std::mutex> lock(Kernel().lock);
    BlockedScope blocked(me);
    // A timeout of 0 makes one look and returns without waiting.
    bool timedOut = milliseconds == 0;
    for (;;) {
        // Testing and taking happen under one hold of the lock, so no other waiter can take the
        // object in between.
        if (IsReadyLocked(me))
            return AcquireLocked(me);
        // A change that arrives with the deadline still counts: look once more after it.
        if (timedOut)
            return WAIT_TIMEOUT;
        timedOut = !deadline.Wait(lock);
    }
}

namespace {

bool IsObject(HANDLE handle) {
    return handle != nullptr && handle != INVALID_HANDLE_VALUE;
}

// Answers the index of the object that ended the wait, WAIT_OBJECT_0 for all of them, or the
// wait result. Every object is looked at and taken under the kernel lock, so a wait for all takes
// them all at one moment or none.
DWORD WaitForObjects(DWORD count, const HANDLE* handles, bool waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // One invalid handle fails the whole wait before any object is taken.
    for (DWORD i = 0; i < count; ++i) {
        if (handles[i] == INVALID_HANDLE_VALUE) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
    }
    const DWORD me = KRN::internal::CurrentThreadId();
    if (me == 0)
        return WAIT_FAILED;
    const Deadline deadline(milliseconds);
    std::unique_lock<std::mutex> lock(Kernel().lock);
    BlockedScope blocked(me);
    // A null handle counts as signalled, as it does for a single wait.
    auto isReady = [&](DWORD i) { return !handles[i] || WaitAccess::IsReadyLocked(handles[i], me); };
    auto acquire = [&](DWORD i) {
        return handles[i] ? WaitAccess::AcquireLocked(handles[i], me) : WAIT_OBJECT_0;
    };
    bool timedOut = milliseconds == 0;
    for (;;) {
        if (waitAll) {
            // Stops at the first object that is not ready. If the second of three is not, ready
            // ends at 1 and none is taken.
            DWORD ready = 0;
            while (ready < count && isReady(ready))
                ++ready;
            if (ready == count) {
                for (DWORD i = 0; i < count; ++i)
                    acquire(i);
                return WAIT_OBJECT_0;
            }
        } else {
            // The lowest ready index wins; ready objects after it are left untaken for a later
            // wait.
            for (DWORD i = 0; i < count; ++i) {
                if (isReady(i)) {
                    acquire(i);
                    return i;
                }
            }
        }
        if (timedOut)
            return WAIT_TIMEOUT;
        timedOut = !deadline.Wait(lock);
    }
}

} // namespace

BOOL CloseHandle(HANDLE handle) {
    if (!IsObject(handle))
        return TRUE;
    return handle->CloseHandle();
}

BOOL DuplicateHandle(HANDLE, HANDLE source, HANDLE, HANDLE* target, DWORD, BOOL, DWORD options) {
    if (!IsObject(source))
        return FALSE;
    // The duplicate is the same pointer with a reference of its own. Adding it before the source
    // is closed keeps the object alive: a count of 1 goes to 2 and back to 1.
    source->AddRef();
    if (target)
        *target = source;
    if (options & DUPLICATE_CLOSE_SOURCE)
        source->CloseHandle();
    return TRUE;
}

HANDLE GetStdHandle(DWORD) {
    return nullptr;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    // A null handle counts as signalled and returns at once, whatever the timeout.
    if (handle == nullptr)
        return WAIT_OBJECT_0;
    if (handle == INVALID_HANDLE_VALUE)
        return WAIT_FAILED;
    return handle->WaitForSingleObject(milliseconds);
}

DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL alertable) {
    if (!IsObject(handle))
        return WAIT_FAILED;
    return alertable ? handle->WaitForSingleObjectEx(milliseconds)
                     : handle->WaitForSingleObject(milliseconds);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    return WaitForObjects(count, handles, waitAll, milliseconds);
}

// The last argument, the alertable flag, is ignored, so this waits exactly as
// WaitForMultipleObjects does.
DWORD WaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, BOOL) {
    return WaitForObjects(count, handles, waitAll, milliseconds);
}
