#pragma once

#include <cstdint>

class cIVXThread;

// Work that a thread runs: StartFunction runs on the new thread with the thread object that started
// it, and its result becomes the thread's exit status.
class cIVXThreadStartable {
public:
    virtual uint32_t StartFunction(cIVXThread* thread) = 0;

protected:
    ~cIVXThreadStartable() = default;
};

// A thread object runs at most one thread at a time: it is idle until Begin succeeds, running until
// the thread's function returns or the thread calls End, ended (still attached) until Join, and idle
// again after Join. The object may be destroyed while its thread runs; the thread keeps what it needs
// and frees it when it ends.
//
// Threads: Begin, Join, IsValid, GetExitStatus, GetThreadHandle and the destructor belong to the
// owner, one thread at a time. The running thread may call End, Join (which returns at once),
// GetThreadId and SetThreadName on the object it was given.
class cIVXThread {
public:
    using Function = uint32_t (*)(void* context);

    // Destroys a thread object made with new and returns 0; a running thread keeps running.
    virtual uint32_t Release() = 0;
    // Starts a thread that calls function(context) and returns once it runs (its id is recorded).
    // False at once while a thread is attached (running,
    // or ended and not yet joined), for a null function, and when the platform refuses to make the thread.
    virtual bool Begin(Function function, void* context) = 0;
    // The same, running startable->StartFunction(this). The startable object must outlive the thread.
    virtual bool Begin(cIVXThreadStartable* startable) = 0;
    // Ends the calling thread at once with the given exit status; does not return. Only the object's
    // own thread may call it; from any other thread it does nothing and returns false.
    virtual bool End(uint32_t status) = 0;
    // Thread suspension is not supported on this host; these do nothing.
    virtual void Suspend() = 0;
    virtual void Resume() = 0;
    // Sleeps the calling thread; see cKJThread::SleepCurrentThread.
    virtual int32_t Sleep(uint32_t microseconds) = 0;
    virtual void Wake() = 0;
    // Waits for the thread to end, stores its exit status and leaves the object idle; the time-out has
    // no effect. Returns 0 when joined, 0 at once when called by the object's own thread, and a non-zero
    // error when no thread is attached. Before waiting it sleeps half a second.
    virtual int32_t Join(uint32_t timeout) = 0;
    // Priorities are not supported on this host: always 3 (normal); SetPriority changes nothing and
    // returns false.
    virtual uint32_t GetPriority() = 0;
    virtual bool SetPriority(uint32_t priority) = 0;
    // True while a thread is attached.
    virtual bool IsValid() = 0;
    // Stores the name (null stores an empty one). The platform receives its first 15 bytes, cut at a
    // character boundary, when the thread starts or, while it runs, at once. True only while the
    // thread runs.
    virtual bool SetThreadName(const char* name) = 0;
    virtual ~cIVXThread() = default;
    // Writes the exit status (0 until the thread ended); true only when no thread is attached, that is
    // when the status is final.
    virtual bool GetExitStatus(uint32_t& status) = 0;
    // Writes the running thread's id (see GetCurrentThreadId), 0 before it started and after it ended;
    // returns IsValid().
    virtual bool GetThreadId(uint32_t& id) = 0;
    // Writes the platform thread (a pthread_t) to *static_cast<pthread_t*>(out); true.
    virtual bool GetThreadHandle(void* out) = 0;
};

class cKJThread : public cIVXThread {
public:
    cKJThread();
    // Neither stops nor joins a running thread.
    ~cKJThread() override;
    cKJThread(const cKJThread&) = delete;
    cKJThread& operator=(const cKJThread&) = delete;

    uint32_t Release() override;
    bool Begin(Function function, void* context) override;
    bool Begin(cIVXThreadStartable* startable) override;
    bool End(uint32_t status) override;
    void Suspend() override {}
    void Resume() override {}
    int32_t Sleep(uint32_t microseconds) override { return SleepCurrentThread(microseconds); }
    void Wake() override {}
    int32_t Join(uint32_t timeout) override;
    uint32_t GetPriority() override;
    bool SetPriority(uint32_t priority) override;
    bool IsValid() override;
    bool SetThreadName(const char* name) override;
    bool GetExitStatus(uint32_t& status) override;
    bool GetThreadId(uint32_t& id) override;
    bool GetThreadHandle(void* out) override;

    // Sleeps the calling thread for the given time; 0 when the full time passed, -1 when a signal
    // cut it short.
    static int32_t SleepCurrentThread(uint32_t microseconds);
    static void SuspendCurrentThread() {}
    // The calling thread's id: the kernel's thread id, unique among the live threads of the machine.
    // Written to `id` and returned.
    static uint32_t GetCurrentThreadId(uint32_t& id);

private:
    struct Record;
    struct StartBlock;
    bool Start(Function function, void* context, cIVXThreadStartable* startable);
    static void* Entry(void* block);
    [[noreturn]] static void Finish(Record* record, uint32_t status);

    // Shared with the running thread; whichever of the two lets go last frees it.
    Record* mRecord;
};
