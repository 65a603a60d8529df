#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include <pthread.h>

#include "shell/Win32Types.h"

// Kernel objects of the Win32 emulation: handles, waits, mutexes, events, threads, critical
// sections and the interlocked functions.
//
// Every kernel handle is a pointer to a `HANDLE_Mac`. There is no handle table: a handle is valid
// while its object lives, and an object lives until `CloseHandle` drops its last reference.
// Objects change under one process-wide kernel lock, and a wait blocks on a condition variable
// until the object is signalled or the time runs out. Any thread may use any handle it holds.

struct MacPendingIO;
struct SECURITY_ATTRIBUTES {
    DWORD nLength;
    LPVOID lpSecurityDescriptor;
    BOOL bInheritHandle;
};
typedef SECURITY_ATTRIBUTES* LPSECURITY_ATTRIBUTES;

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_ABANDONED = 0x80;
constexpr DWORD WAIT_IO_COMPLETION = 0xC0;
constexpr DWORD WAIT_TIMEOUT = 0x102;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD INFINITE = 0xFFFFFFFF;
constexpr DWORD MAXIMUM_WAIT_OBJECTS = 64;
constexpr DWORD DUPLICATE_CLOSE_SOURCE = 1;
constexpr DWORD ERROR_NOT_OWNER = 288;
constexpr DWORD STD_INPUT_HANDLE = static_cast<DWORD>(-10);
constexpr DWORD STD_OUTPUT_HANDLE = static_cast<DWORD>(-11);
constexpr DWORD STD_ERROR_HANDLE = static_cast<DWORD>(-12);

namespace KRN::internal {
struct WaitAccess;
}

// Base of every kernel object. Created with one reference, which belongs to the creator.
class HANDLE_Mac {
public:
    HANDLE_Mac(const HANDLE_Mac&) = delete;
    HANDLE_Mac& operator=(const HANDLE_Mac&) = delete;

    // Blocks until the object is signalled for the calling thread (and takes it, for the kinds
    // that are taken) or `milliseconds` have passed (INFINITE: no limit). Answers WAIT_OBJECT_0,
    // WAIT_ABANDONED (a mutex whose owner ended), WAIT_TIMEOUT or WAIT_FAILED. Objects without a
    // signalled state of their own (files) answer WAIT_OBJECT_0 at once.
    virtual DWORD WaitForSingleObject(DWORD milliseconds);
    // The same wait; no completion routines are queued, so an alertable wait never ends early.
    virtual DWORD WaitForSingleObjectEx(DWORD milliseconds);
    // Drops one reference and destroys the object with the last one. Always TRUE.
    virtual BOOL CloseHandle();
    // Adds a reference and returns the new count.
    uint32_t AddRef();

protected:
    HANDLE_Mac() = default;
    virtual ~HANDLE_Mac() = default;

    // Adds a reference unless the object is already on its way to destruction.
    bool AddRefUnlessClosed();

    // Called under the kernel lock. Whether a wait of `threadId` could end now...
    virtual bool IsReadyLocked(DWORD threadId);
    // ...and the taking of the object by that wait once it is ready: WAIT_OBJECT_0 or WAIT_ABANDONED.
    virtual DWORD AcquireLocked(DWORD threadId);
    // The shared blocking wait over the two operations above.
    DWORD WaitUntilReady(DWORD milliseconds);

private:
    friend struct KRN::internal::WaitAccess;
    std::atomic<uint32_t> mRefCount{1};
};

// A thread known to the emulation. A thread becomes known the first time it asks for its identity
// (its id, its handle, a mutex wait) and stops being known when it ends. The thread itself holds
// the reference it was created with and drops it when it ends; whoever keeps the handle beyond
// that duplicates it first (`DuplicateHandle`). Waiting on it ends when the thread has ended.
class ThreadHANDLE final : public HANDLE_Mac {
public:
    DWORD ThreadId() const { return mThreadId; }
    // Appends a request of the file layer to the thread's list. Only the thread itself uses the list.
    void AddPendingIO(MacPendingIO* request);
    const std::vector<MacPendingIO*>& PendingIO() const { return mPendingIO; }

protected:
    bool IsReadyLocked(DWORD threadId) override;

private:
    friend struct KRN::internal::WaitAccess;
    explicit ThreadHANDLE(DWORD threadId) : mThreadId(threadId) {}
    ~ThreadHANDLE() override;

    const DWORD mThreadId;
    bool mEnded = false;
    std::vector<MacPendingIO*> mPendingIO;
};

namespace vx::host {
class ProcessLock;
}

// A Win32 mutex: owned by one thread at a time, recursively; a release hands it to the thread that
// has waited longest. When the owner ends while holding it, the next waiter (or the next thread to
// wait) takes it over and is told WAIT_ABANDONED.
//
// A named mutex is one object for the whole process: creating it again by the same name gives the
// same object. It also holds the name's process lock (host/VXProcessLock.h, the lock files that
// `cKJMutex` uses) for as long as it lives, so a process that creates a mutex of a name held by
// another process learns of it (ERROR_ALREADY_EXISTS). Ownership and waits stay within the process.
class MutexHANDLE final : public HANDLE_Mac {
public:
    DWORD WaitForSingleObject(DWORD milliseconds) override;
    // Releases one level of ownership: 0, or ERROR_NOT_OWNER when the calling thread does not own it.
    DWORD Release();
    // The name as given (at most 259 units), empty for an unnamed mutex.
    const std::u16string& Name() const { return mName; }
    // The number of threads queued for the mutex right now; for diagnostics and tests.
    size_t WaitingThreadCount();

protected:
    bool IsReadyLocked(DWORD threadId) override;
    DWORD AcquireLocked(DWORD threadId) override;

private:
    friend struct KRN::internal::WaitAccess;
    MutexHANDLE(DWORD ownerThreadId, std::u16string name);
    ~MutexHANDLE() override;
    // An owner that has ended gives the mutex to the first waiter, or leaves it free for the next.
    void ResolveAbandonedLocked();

    DWORD mOwner;
    uint32_t mRecursion = 0;
    std::deque<DWORD> mWaiters;
    // The current owner got the mutex from an ended owner and has not been told yet.
    bool mOwnerNotToldOfAbandon = false;
    // The mutex is free because its owner ended; the next thread to take it is told.
    bool mFreeAfterAbandon = false;
    std::u16string mName;
    std::unique_ptr<vx::host::ProcessLock> mProcessLock;
};

// A Win32 event. A manual-reset event stays signalled until reset and ends every wait; an
// auto-reset event ends one wait and is reset by it.
class EventHANDLE final : public HANDLE_Mac {
public:
    void SetEvent();
    void ResetEvent();

protected:
    bool IsReadyLocked(DWORD threadId) override;
    DWORD AcquireLocked(DWORD threadId) override;

private:
    friend struct KRN::internal::WaitAccess;
    EventHANDLE(bool manualReset, bool initialState) : mManualReset(manualReset), mSignalled(initialState) {}

    const bool mManualReset;
    bool mSignalled;
};

// Handles. CloseHandle accepts null and INVALID_HANDLE_VALUE and does nothing with them.
BOOL CloseHandle(HANDLE handle);
// The duplicate is the same object with one more reference. With DUPLICATE_CLOSE_SOURCE the source
// reference is dropped. FALSE for a null or invalid source. Process handles are ignored.
BOOL DuplicateHandle(HANDLE sourceProcess, HANDLE source, HANDLE targetProcess, HANDLE* target, DWORD access,
                     BOOL inherit, DWORD options);
// There are no standard handles: null.
HANDLE GetStdHandle(DWORD which);

// Waits. A null handle counts as signalled (WaitForSingleObject answers WAIT_OBJECT_0).
DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
// WAIT_FAILED for a null handle.
DWORD WaitForSingleObjectEx(HANDLE handle, DWORD milliseconds, BOOL alertable);
// Without waitAll: the index of the first handle in the array that is signalled (also when that
// wait is WAIT_ABANDONED), taking only that object. With waitAll: WAIT_OBJECT_0 once every handle is
// signalled at the same moment, taking them all together. WAIT_TIMEOUT when the time runs out;
// WAIT_FAILED (last error 87) for no handles, more than MAXIMUM_WAIT_OBJECTS or a null array.
DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds);
DWORD WaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds,
                               BOOL alertable);

// Mutexes. Null when security attributes are given. The new mutex is owned by the calling thread when
// initialOwner is set (ignored when a named mutex already exists). For a named mutex the last error is
// ERROR_ALREADY_EXISTS (183) when this process or another one already has a mutex of that name, else
// 0; an unnamed mutex leaves the last error alone.
HANDLE CreateMutexW(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCWSTR name);
// The name is UTF-8.
HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES security, BOOL initialOwner, LPCSTR name);
// FALSE for a null handle or a mutex the calling thread does not own. The result of the release
// (0 or ERROR_NOT_OWNER) becomes the last error. Another kind of handle: FALSE, ERROR_INVALID_HANDLE.
BOOL ReleaseMutex(HANDLE mutex);

// Events. Names and security attributes are accepted and not used: every call makes a new event.
HANDLE CreateEventW(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCWSTR name);
HANDLE CreateEventA(LPSECURITY_ATTRIBUTES security, BOOL manualReset, BOOL initialState, LPCSTR name);
// Both ignore a null handle and answer TRUE; another kind of handle: FALSE, ERROR_INVALID_HANDLE.
BOOL SetEvent(HANDLE event);
BOOL ResetEvent(HANDLE event);

// Critical sections: a recursive mutex each. InitializeCriticalSection before any other use and
// DeleteCriticalSection (while not held) after the last; Enter waits until the calling thread holds
// the section, which it may enter again and leaves as often; only the thread that holds the section
// leaves it.
struct CRITICAL_SECTION {
    pthread_mutex_t mMutex;
};
typedef CRITICAL_SECTION* LPCRITICAL_SECTION;
void InitializeCriticalSection(LPCRITICAL_SECTION section);
void DeleteCriticalSection(LPCRITICAL_SECTION section);
void EnterCriticalSection(LPCRITICAL_SECTION section);
void LeaveCriticalSection(LPCRITICAL_SECTION section);

// Threads. Thread ids are never 0 and never 1 and are not reused while the process runs.
// Makes the calling thread known to the emulation (the shell calls it once on the main thread).
void MacPrepareMainThread();
DWORD _GetCurrentMacThreadID();
DWORD GetCurrentThreadId();
// The handle of a thread the emulation knows (id 1: the calling thread), or null. Borrowed: valid
// while that thread runs unless duplicated.
ThreadHANDLE* _FindThreadByMacID(DWORD threadId);
// The calling thread's handle, borrowed as above. Null only while the thread is being torn down.
HANDLE GetCurrentThread_Win32();
// The number of known threads that are not blocked in a wait or `Sleep` of the emulation.
DWORD _CountReadyThreads();

// The start record handed to StaticMacThreadEntry.
typedef void* (*MacThreadProc)(void* userData);
struct MacThreadStart {
    MacThreadProc procedure;
    void* userData;
};
// Runs start->procedure(start->userData) and returns its result; (void*)-1 for a null record.
void* StaticMacThreadEntry(void* start);

// Let other threads run.
void MacYield();
void MacYieldToOS();
// Suspends the calling thread for `milliseconds` (INFINITE: for ever; 0: yields once).
void Sleep(DWORD milliseconds);
typedef DWORD EXECUTION_STATE;
// Remembers the state and returns it; nothing reads it.
EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE state);

// Interlocked functions: each one atomic operation on a 32-bit value, sequentially consistent.
LONG InterlockedIncrement(volatile LONG* value);                // the new value
LONG InterlockedDecrement(volatile LONG* value);                // the new value
LONG InterlockedExchangeAdd(volatile LONG* value, LONG addend); // the value before
LONG InterlockedExchange(volatile LONG* value, LONG newValue);  // the value before
