#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "system/KJCallbackThread.h"

// A timer whose function runs on a callback thread, never on the thread that started it: after a delay
// (one-shot) or every period until stopped. A function that must act on the main thread posts a message.
//
// The timer uses the callback service's thread when the service is registered with the framework at
// construction (or when EnableSharedTimerUse(true) later finds it), and the class-wide callback thread
// otherwise. While it runs it holds a reference to the object given to the start call, so that the
// function's data outlive the timer's run; a one-shot timer gives it back when it fires.
//
// Threads: the owner starts, stops and destroys the timer; the function may do the same from the
// callback thread, and may destroy its own timer. After Stop returns the function is not called again,
// except for one call already collected by a scan in progress.
class cKJCallbackTimer {
public:
    using ValueFunction = void (*)(uint32_t value);
    using PointerFunction = void (*)(void* value);

    static constexpr uint32_t kDefaultResolution = 100;
    static constexpr uint32_t kDefaultPeriod = 1000;

    cKJCallbackTimer();
    // Stops the timer and releases the held object and the service thread.
    virtual ~cKJCallbackTimer();
    cKJCallbackTimer(const cKJCallbackTimer&) = delete;
    cKJCallbackTimer& operator=(const cKJCallbackTimer&) = delete;

    // The resolution is stored and reported only. Changing it or the period restarts a running timer in
    // its mode with the stored period, keeping the held object. True.
    virtual bool SetResolution(uint32_t milliseconds);
    virtual bool GetResolution(uint32_t& milliseconds) const;
    virtual bool SetPeriod(uint32_t milliseconds);
    virtual bool GetPeriod(uint32_t& milliseconds) const;

    // Starts calling the function every `period` milliseconds (0: the stored period; any other value
    // is stored). False, changing nothing, while running or without a function; false also when the
    // callback thread refuses. `held` (may be null) gets one reference for the run.
    virtual bool StartPeriodic(uint32_t period, cIVXUnknown* held = nullptr);
    // Calls the function once, `delay` milliseconds from now (0: the stored period; the delay is not
    // stored). As StartPeriodic otherwise.
    virtual bool StartOneShot(uint32_t delay, cIVXUnknown* held = nullptr);
    // Ends the run and releases the held object; true, also when nothing runs.
    virtual bool Stop();
    virtual bool IsRunning() const;

    // The function and the value it is called with; true.
    virtual bool SetCallbackFunction(ValueFunction function, uint32_t value);
    virtual bool SetCallbackFunction(PointerFunction function, void* value);

    // true: use the callback service's thread; false when the service is not registered, and the
    // class-wide thread is used. false: use the class-wide thread; true. Asking for the current choice
    // changes nothing and answers true. A running timer moves to the new thread with its held object.
    virtual bool EnableSharedTimerUse(bool shared);
    // The callback thread in use (no reference added).
    virtual cIVXCallbackThread* GetCallbackThread() const;

private:
    enum class FunctionKind { kNone, kValue, kPointer };

    static void TimerCallback(void* timer);

    bool Start(uint32_t period, bool oneShot, cIVXUnknown* held);
    // The helpers named Locked run under the timer lock and return a held object for the caller to
    // release after leaving it.
    // Clears the run and hands over the held object.
    cIVXUnknown* EndRunLocked();
    // Schedules a running timer's event again on `thread`, in its mode with the stored period, and
    // makes `thread` the one in use; the held object stays the timer's unless the thread refuses.
    cIVXUnknown* RescheduleLocked(cIVXCallbackThread* thread);
    void SelectThread(cIVXCallbackThread* thread, bool shared);

    bool mSharedUse = false;
    FunctionKind mFunctionKind = FunctionKind::kNone;
    ValueFunction mValueFunction = nullptr;
    PointerFunction mPointerFunction = nullptr;
    uintptr_t mUserValue = 0;
    uint32_t mResolution = kDefaultResolution;
    uint32_t mPeriod = kDefaultPeriod;
    bool mRunning = false;
    bool mOneShot = false;
    int32_t mEventId = 0;
    cIVXCallbackThread* mCallbackThread = nullptr;
    cIVXUnknown* mHeldObject = nullptr;
};
