#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "framework/VXUnknown.h"
#include "system/KJThread.h"

// A worker thread that calls timed events: each event's function runs, with its user value, when the
// event falls due, once (one-shot) or every period. Functions run on the worker thread outside every
// lock, so they may add and remove events. Events that fall due in the same scan run in the order they
// were added. Any thread may add and remove events.
class cIVXCallbackThread : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x276C77C8;
    // As a period: the event never falls due.
    static constexpr uint32_t kNever = 0xFFFFFFFF;

    using EventFunction = void (*)(void* userValue);

    // Schedules `function` to run `period` milliseconds from now and, unless one-shot, every `period`
    // after that: counted from the scan that ran it, or with `fixedRate` from the time it was due.
    // Returns the event's id (positive), or 0 when the thread is being destroyed or cannot start.
    virtual int32_t AddEvent(EventFunction function, void* userValue, uint32_t period, bool oneShot,
                             bool fixedRate) = 0;
    // Removes the event; false when there is no such event or the thread is being destroyed. An event
    // already collected by a scan in progress still runs once.
    virtual bool RemoveEvent(int32_t eventId) = 0;
    // Passed to the worker thread (see cIVXThread).
    virtual bool SetThreadPriority(uint32_t priority) = 0;
    virtual uint32_t GetThreadPriority() = 0;
    // The worker's thread id, or 0 before its first event started it.
    virtual uint32_t GetThreadId() = 0;

protected:
    ~cIVXCallbackThread() = default;
};

// The callback thread. The worker starts with the first event and runs until the object is destroyed;
// destruction stops it and, unless it runs on the worker itself (a function releasing the last
// reference), waits for it to end.
//
// Reference counting is chosen at construction: a counted thread starts at 0 and Release destroys it
// when it finds a count below 2; an uncounted one (owned by a static or a member) answers 1 to AddRef
// and Release and is destroyed by its owner.
class cKJCallbackThread : public cIVXCallbackThread, private cIVXThreadStartable {
public:
    static constexpr bool kReferenceCounted = true;
    static constexpr bool kNotReferenceCounted = false;

    explicit cKJCallbackThread(bool referenceCounted);
    virtual ~cKJCallbackThread();
    cKJCallbackThread(const cKJCallbackThread&) = delete;
    cKJCallbackThread& operator=(const cKJCallbackThread&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    int32_t AddEvent(EventFunction function, void* userValue, uint32_t period, bool oneShot,
                     bool fixedRate) override;
    bool RemoveEvent(int32_t eventId) override;
    bool SetThreadPriority(uint32_t priority) override;
    uint32_t GetThreadPriority() override;
    uint32_t GetThreadId() override;

    struct State;

private:
    uint32_t StartFunction(cIVXThread* thread) override;

    const bool mReferenceCounted;
    std::atomic<uint32_t> mRefCount{0};
    // Shared with the worker, which keeps it alive when a function destroys this object.
    std::shared_ptr<State> mState;
    cKJThread mWorker;
};
