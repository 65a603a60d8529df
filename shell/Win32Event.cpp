/*
 * Implements events on top of the kernel state shared with the waiting code. The signalled flag is
 * changed under the one kernel lock, and setting it wakes the waiters; the exported functions
 * check the handle first and then call the object.
 */
#include "shell/Win32Kernel.h"

#include "shell/Win32Process.h"
#include "shell/internal/KernelState.h"

using KRN::internal::Kernel;

void EventHANDLE::SetEvent() {
    {
        std::lock_guard<std::mutex> guard(Kernel().lock);
        mSignalled = true;
    }
    // Notified after the lock is released, so a woken thread need not block on it at once.
    Kernel().changed.notify_all();
}

void EventHANDLE::ResetEvent() {
    std::lock_guard<std::mutex> guard(Kernel().lock);
    mSignalled = false;
}

// Takes no lock itself: the caller must already hold the kernel lock, as for AcquireLocked.
bool EventHANDLE::IsReadyLocked(DWORD) {
    return mSignalled;
}

DWORD EventHANDLE::AcquireLocked(DWORD) {
    // An automatic event is used up by the wait that acquires it; a manual one stays set until
    // ResetEvent.
    if (!mManualReset)
        mSignalled = false;
    return WAIT_OBJECT_0;
}

HANDLE CreateEventW(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCWSTR) {
    return KRN::internal::WaitAccess::NewEvent(manualReset != FALSE, initialState != FALSE);
}

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR) {
    return KRN::internal::WaitAccess::NewEvent(manualReset != FALSE, initialState != FALSE);
}

namespace {

// Null is ignored; another kind of handle is refused rather than treated as an event.
template <typename Change> BOOL ChangeEvent(HANDLE handle, Change change) {
    if (!handle)
        return TRUE;
    // INVALID_HANDLE_VALUE is not the address of an object, so it must not reach dynamic_cast,
    // which reads the object.
    auto* event = handle == INVALID_HANDLE_VALUE ? nullptr : dynamic_cast<EventHANDLE*>(handle);
    if (!event) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    change(event);
    return TRUE;
}

} // namespace

BOOL SetEvent(HANDLE event) {
    return ChangeEvent(event, [](EventHANDLE* object) { object->SetEvent(); });
}

BOOL ResetEvent(HANDLE event) {
    return ChangeEvent(event, [](EventHANDLE* object) { object->ResetEvent(); });
}
