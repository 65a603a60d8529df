/*
 * Implements timers as events on a callback thread, either the class's own or the one belonging to
 * the callback service. Start adds an event that carries the timer's address; when it falls due,
 * TimerCallback looks the address up in the registry, copies the timer's fields and calls the
 * user's function. One registry lock guards the fields of all timers and is taken before the
 * callback thread's own lock. References are given up only after the registry lock is released,
 * because a Release may destroy an object or wait for a worker that needs that lock.
 */
#include "system/KJCallbackTimer.h"

#include <set>

#include "framework/VXFrameWork.h"
#include "system/KJCallbackSystemService.h"
#include "system/KJCriticalSection.h"

namespace {

// The class-wide data of all timers. Its lock guards the set and every timer's fields, since a timer's
// event changes its timer from the callback thread. The thread is the last member, so that at exit it
// stops before the set and the lock that its events use go away.
struct TimerRegistry {
    cKJCriticalSection scsValidCallbackTimers;
    std::set<const void*> sValidCallbackTimers;
    cKJCallbackThread sCallbackThread{cKJCallbackThread::kNotReferenceCounted};
};

TimerRegistry& Registry() {
    // Created on first use. A timer's constructor comes through here, so the registry is complete
    // before any timer is and, at exit, outlives timers with static storage.
    static TimerRegistry registry;
    return registry;
}

void ReleaseIfSet(cIVXUnknown* object) {
    if (object != nullptr) {
        object->Release();
    }
}

} // namespace

cKJCallbackTimer::cKJCallbackTimer() {
    TimerRegistry& registry = Registry();
    {
        cKJLock guard(registry.scsValidCallbackTimers);
        registry.sValidCallbackTimers.insert(this);
        // The class's own thread is the starting choice; EnableSharedTimerUse replaces it when the
        // callback service can be found.
        mCallbackThread = &registry.sCallbackThread;
    }
    EnableSharedTimerUse(true);
}

cKJCallbackTimer::~cKJCallbackTimer() {
    TimerRegistry& registry = Registry();
    {
        cKJLock guard(registry.scsValidCallbackTimers);
        // Taking the address out first means that an event already collected by the worker finds
        // nothing in the set and returns without touching this object.
        registry.sValidCallbackTimers.erase(this);
    }
    Stop();
    cIVXCallbackThread* serviceThread = nullptr;
    {
        cKJLock guard(registry.scsValidCallbackTimers);
        mFunctionKind = FunctionKind::kNone;
        mUserValue = 0;
        // Only a thread obtained from the service carries a reference of this timer. The
        // registry's own thread is not counted.
        serviceThread = mSharedUse ? mCallbackThread : nullptr;
        mCallbackThread = nullptr;
    }
    ReleaseIfSet(serviceThread);
}

void cKJCallbackTimer::TimerCallback(void* address) {
    TimerRegistry& registry = Registry();
    FunctionKind kind = FunctionKind::kNone;
    ValueFunction valueFunction = nullptr;
    PointerFunction pointerFunction = nullptr;
    uintptr_t value = 0;
    cIVXUnknown* held = nullptr;
    cIVXUnknown* endedRun = nullptr;
    {
        cKJLock guard(registry.scsValidCallbackTimers);
        // The timer may have been destroyed after its event was collected.
        if (registry.sValidCallbackTimers.count(address) == 0) {
            return;
        }
        auto* timer = static_cast<cKJCallbackTimer*>(address);
        kind = timer->mFunctionKind;
        valueFunction = timer->mValueFunction;
        pointerFunction = timer->mPointerFunction;
        value = timer->mUserValue;
        held = timer->mHeldObject;
        if (held != nullptr) {
            held->AddRef();
        }
        // A one-shot run is ended before its function is called, so the function can start the
        // same timer again. The callback thread has already dropped the event, so there is nothing
        // to remove.
        if (timer->mOneShot) {
            endedRun = timer->mHeldObject;
            timer->mHeldObject = nullptr;
            timer->mRunning = false;
            timer->mOneShot = false;
            timer->mEventId = 0;
        }
    }
    // The function runs outside the lock and may stop or destroy its own timer; the extra reference
    // keeps the held object alive until it returns.
    ReleaseIfSet(endedRun);
    if (kind == FunctionKind::kValue) {
        // The value was widened from 32 bits when it was set, so the cast back loses nothing.
        valueFunction(static_cast<uint32_t>(value));
    } else if (kind == FunctionKind::kPointer) {
        pointerFunction(reinterpret_cast<void*>(value));
    }
    ReleaseIfSet(held);
}

// A null function sets the kind to kNone, which Start refuses. Changing the function during a run
// takes effect at the next callback, because TimerCallback reads the fields each time.
bool cKJCallbackTimer::SetCallbackFunction(ValueFunction function, uint32_t value) {
    cKJLock guard(Registry().scsValidCallbackTimers);
    mFunctionKind = function != nullptr ? FunctionKind::kValue : FunctionKind::kNone;
    mValueFunction = function;
    mPointerFunction = nullptr;
    mUserValue = value;
    return true;
}

bool cKJCallbackTimer::SetCallbackFunction(PointerFunction function, void* value) {
    cKJLock guard(Registry().scsValidCallbackTimers);
    mFunctionKind = function != nullptr ? FunctionKind::kPointer : FunctionKind::kNone;
    mValueFunction = nullptr;
    mPointerFunction = function;
    mUserValue = reinterpret_cast<uintptr_t>(value);
    return true;
}

bool cKJCallbackTimer::StartPeriodic(uint32_t period, cIVXUnknown* held) {
    return Start(period, false, held);
}

bool cKJCallbackTimer::StartOneShot(uint32_t delay, cIVXUnknown* held) {
    return Start(delay, true, held);
}

bool cKJCallbackTimer::Start(uint32_t period, bool oneShot, cIVXUnknown* held) {
    cIVXUnknown* refused = nullptr;
    {
        cKJLock guard(Registry().scsValidCallbackTimers);
        // A running timer must be stopped before it can be started again, and one without a
        // function cannot start.
        if (mRunning || mFunctionKind == FunctionKind::kNone) {
            return false;
        }
        // This reference belongs to the run and is given up when the run ends.
        if (held != nullptr) {
            held->AddRef();
        }
        mHeldObject = held;
        // Only a non-zero periodic start changes the stored period, and 0 means the stored one.
        // With 100 stored, a one-shot of 30 fires after 30 and leaves 100 in place, while a
        // periodic start with 0 repeats every 100.
        if (!oneShot && period != 0) {
            mPeriod = period;
        }
        const uint32_t eventPeriod = period != 0 ? period : mPeriod;
        mRunning = true;
        mOneShot = oneShot;
        // The lock is held while adding, so the event cannot reach its timer before the id is stored.
        mEventId = mCallbackThread->AddEvent(&TimerCallback, this, eventPeriod, oneShot, false);
        if (mEventId == 0) {
            refused = EndRunLocked();
        }
    }
    if (refused != nullptr) {
        refused->Release();
    }
    return refused == nullptr;
}

// Stopping an idle timer is harmless, as an id of 0 means nothing is scheduled. The call does not
// wait for the callback thread, so a function whose event was already collected can still run
// after it returns.
bool cKJCallbackTimer::Stop() {
    cIVXUnknown* held = nullptr;
    {
        cKJLock guard(Registry().scsValidCallbackTimers);
        if (mEventId == 0) {
            return true;
        }
        mCallbackThread->RemoveEvent(mEventId);
        held = EndRunLocked();
    }
    ReleaseIfSet(held);
    return true;
}

// The caller must hold the registry lock. It receives the run's reference to the held object, or
// null, and must release it after leaving the lock.
cIVXUnknown* cKJCallbackTimer::EndRunLocked() {
    cIVXUnknown* held = mHeldObject;
    mHeldObject = nullptr;
    mEventId = 0;
    mOneShot = false;
    mRunning = false;
    return held;
}

bool cKJCallbackTimer::IsRunning() const {
    cKJLock guard(Registry().scsValidCallbackTimers);
    return mRunning;
}

// The caller must hold the registry lock and release the returned object afterwards. A scheduled
// event is removed and added anew, so its wait starts over: 80 ms into a period of 100, a change
// to 50 makes it fire 50 ms from now. An idle timer only takes note of the thread for its next
// start.
cIVXUnknown* cKJCallbackTimer::RescheduleLocked(cIVXCallbackThread* thread) {
    cIVXUnknown* refused = nullptr;
    if (mEventId != 0) {
        mCallbackThread->RemoveEvent(mEventId);
        mEventId = thread->AddEvent(&TimerCallback, this, mPeriod, mOneShot, false);
        if (mEventId == 0) {
            refused = EndRunLocked();
        }
    }
    mCallbackThread = thread;
    return refused;
}

bool cKJCallbackTimer::SetPeriod(uint32_t milliseconds) {
    cIVXUnknown* refused = nullptr;
    {
        cKJLock guard(Registry().scsValidCallbackTimers);
        mPeriod = milliseconds;
        refused = RescheduleLocked(mCallbackThread);
    }
    ReleaseIfSet(refused);
    return true;
}

bool cKJCallbackTimer::GetPeriod(uint32_t& milliseconds) const {
    cKJLock guard(Registry().scsValidCallbackTimers);
    milliseconds = mPeriod;
    return true;
}

bool cKJCallbackTimer::SetResolution(uint32_t milliseconds) {
    cIVXUnknown* refused = nullptr;
    {
        cKJLock guard(Registry().scsValidCallbackTimers);
        // The resolution is stored but not passed to the callback thread; the call still restarts
        // the wait of a running timer.
        mResolution = milliseconds;
        refused = RescheduleLocked(mCallbackThread);
    }
    ReleaseIfSet(refused);
    return true;
}

bool cKJCallbackTimer::GetResolution(uint32_t& milliseconds) const {
    cKJLock guard(Registry().scsValidCallbackTimers);
    milliseconds = mResolution;
    return true;
}

cIVXCallbackThread* cKJCallbackTimer::GetCallbackThread() const {
    cKJLock guard(Registry().scsValidCallbackTimers);
    // No reference is added for the caller.
    return mCallbackThread;
}

// Returns whether the timer ended up as asked. When sharing is requested but no service is found,
// the timer uses the class's own thread and the answer is false.
bool cKJCallbackTimer::EnableSharedTimerUse(bool shared) {
    TimerRegistry& registry = Registry();
    {
        cKJLock guard(registry.scsValidCallbackTimers);
        if (shared == mSharedUse) {
            return true;
        }
    }
    // The look-up runs outside the timer lock: the framework takes its own lock for it.
    cIVXCallbackThread* target = &registry.sCallbackThread;
    bool found = false;
    cIVXFrameWork* framework = shared ? KJGetFramework() : nullptr;
    cIVXCallbackSystemService* service = nullptr;
    if (framework != nullptr &&
        framework->GetSystemService(cKJCallbackSystemService::kServiceID, cIVXCallbackSystemService::kIID,
                                    reinterpret_cast<void**>(&service))) {
        target = service->AsIVXCallbackThread();
        // The thread's reference is taken before the service is released, so the thread survives
        // even if the service does not. SelectThread takes this reference over.
        target->AddRef();
        service->Release();
        found = true;
    }
    SelectThread(target, found);
    return found == shared;
}

void cKJCallbackTimer::SelectThread(cIVXCallbackThread* thread, bool shared) {
    cIVXCallbackThread* previousServiceThread = nullptr;
    cIVXUnknown* refused = nullptr;
    {
        cKJLock guard(Registry().scsValidCallbackTimers);
        // Read before mSharedUse changes, since the old setting tells whether the old thread holds
        // a reference to give up.
        previousServiceThread = mSharedUse ? mCallbackThread : nullptr;
        // A running timer's event moves along, so that Stop finds it on the thread in use.
        if (thread != mCallbackThread) {
            refused = RescheduleLocked(thread);
        }
        mSharedUse = shared;
    }
    ReleaseIfSet(refused);
    // This may be the thread's last reference, and its destruction then waits for the worker. With
    // the registry lock still held, a worker entering TimerCallback could never finish.
    ReleaseIfSet(previousServiceThread);
}
