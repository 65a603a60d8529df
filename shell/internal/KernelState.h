#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <unordered_map>

#include "host/VXProcessLock.h"
#include "shell/Win32Kernel.h"

namespace KRN::internal {

// The state behind every kernel object: one lock, one condition variable that is notified on
// every change a wait may be waiting for, and the threads known to the emulation.
struct KernelState {
    struct ThreadEntry {
        // Null after the handle was closed too often while the thread still runs.
        ThreadHANDLE* handle;
        bool blocked;
    };

    std::mutex lock;
    std::condition_variable changed;
    std::unordered_map<DWORD, ThreadEntry> threads;
};

// Never destroyed, so that threads ending during process exit still find it.
KernelState& Kernel();

// The calling thread's id; makes the thread known on first use (takes the kernel lock, so never call
// it while holding that lock). 0 once the thread's own teardown has run.
DWORD CurrentThreadId();

// Under the kernel lock.
bool IsThreadAliveLocked(DWORD threadId);

// Marks a known thread as blocked in a wait for as long as the object lives; the kernel lock must be
// held both when it is made and when it goes away.
class BlockedScope {
public:
    explicit BlockedScope(DWORD threadId);
    ~BlockedScope();
    BlockedScope(const BlockedScope&) = delete;
    BlockedScope& operator=(const BlockedScope&) = delete;

private:
    DWORD mThreadId;
};

// The end of a wait of some milliseconds (INFINITE: none), read on the monotonic clock.
class Deadline {
public:
    explicit Deadline(DWORD milliseconds);
    // Waits on the kernel's condition variable; false once the deadline has passed.
    bool Wait(std::unique_lock<std::mutex>& lock) const;

private:
    bool mInfinite;
    std::chrono::steady_clock::time_point mAt;
};

// The private parts of the kernel objects that the emulation's functions reach.
struct WaitAccess {
    static bool IsReadyLocked(HANDLE handle, DWORD threadId) { return handle->IsReadyLocked(threadId); }
    static DWORD AcquireLocked(HANDLE handle, DWORD threadId) { return handle->AcquireLocked(threadId); }
    static ThreadHANDLE* NewThread(DWORD threadId) { return new ThreadHANDLE(threadId); }
    static void MarkEndedLocked(ThreadHANDLE* thread) { thread->mEnded = true; }
    static MutexHANDLE* NewMutex(DWORD owner, std::u16string name) {
        return new MutexHANDLE(owner, std::move(name));
    }
    static bool AddRefUnlessClosed(HANDLE handle) { return handle->AddRefUnlessClosed(); }
    static void AdoptProcessLock(MutexHANDLE* mutex, std::unique_ptr<vx::host::ProcessLock> lock) {
        mutex->mProcessLock = std::move(lock);
    }
    static EventHANDLE* NewEvent(bool manualReset, bool initialState) {
        return new EventHANDLE(manualReset, initialState);
    }
};

} // namespace KRN::internal
