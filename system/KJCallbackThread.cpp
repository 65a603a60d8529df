/*
 * Runs timed functions on one worker thread. AddEvent puts an event in the list, starts the worker
 * if it is not yet running and wakes it. The worker's loop scans the list under the lock, copies
 * out what is due, calls those functions with the lock released and then sleeps until the next due
 * time. The list has one lock, while sleeping and waking use a separate mutex and flag.
 */
#include "system/KJCallbackThread.h"

#include <algorithm>
#include <condition_variable>
#include <limits>
#include <mutex>
#include <vector>

#include "system/KJCriticalSection.h"
#include "system/KJTimer.h"

namespace {

// The largest value, so that any real wait wins against it in std::min.
constexpr uint64_t kNeverDue = std::numeric_limits<uint64_t>::max();
// Longest sleep in milliseconds while there are no events.
constexpr uint64_t kIdlePoll = 250;
// Sleep in milliseconds when the next event is already due after the functions have run, so that
// the worker never spins without a pause.
constexpr uint64_t kBusyPause = 10;

struct sCallbackEvent {
    int32_t id;
    cIVXCallbackThread::EventFunction function;
    void* userValue;
    bool oneShot;
    uint32_t period;
    // Milliseconds on the thread's clock, in 64 bits so that the clock never wraps.
    uint64_t due;
    bool fixedRate;
};

// A start of 1000 with period 250 gives 1250. kNever needs its own case, since adding 0xFFFFFFFF
// would give a real time about 49.7 days ahead.
uint64_t DueAfter(uint64_t start, uint32_t period) {
    return period == cIVXCallbackThread::kNever ? kNeverDue : start + period;
}

} // namespace

struct cKJCallbackThread::State {
    cKJCriticalSection lock;
    std::vector<sCallbackEvent> events;
    int32_t nextId = 1;
    std::atomic<bool> running{true};
    cKJTimer clock{cKJTimer::kMilliseconds};

    // Adding an event and destruction wake a sleeping worker, so that a long wait never delays a new
    // event or the end of the thread.
    std::mutex wakeMutex;
    std::condition_variable wakeCondition;
    bool wakeRequested = false;

    uint64_t Now() const {
        uint64_t now = 0;
        clock.GetElapsedTime(now);
        return now;
    }

    // The flag remembers a wake that comes while the worker is not sleeping, so its next Sleep
    // returns at once instead of missing the new event.
    void Wake() {
        {
            std::lock_guard<std::mutex> guard(wakeMutex);
            wakeRequested = true;
        }
        wakeCondition.notify_all();
    }

    void Sleep(uint64_t milliseconds) {
        std::unique_lock<std::mutex> guard(wakeMutex);
        const auto woken = [this] { return wakeRequested; };
        // An endless wait is a separate call because a timeout of kNeverDue milliseconds would not
        // fit the clock arithmetic of wait_for.
        if (milliseconds == kNeverDue) {
            wakeCondition.wait(guard, woken);
        } else {
            wakeCondition.wait_for(guard, std::chrono::milliseconds(milliseconds), woken);
        }
        wakeRequested = false;
    }

    bool HasEvents() {
        cKJLock guard(lock);
        return !events.empty();
    }

    void Run();
};

void cKJCallbackThread::State::Run() {
    std::vector<sCallbackEvent> due;
    while (running) {
        while (running && HasEvents()) {
            uint64_t now = 0;
            uint64_t shortestWait = kNeverDue;
            due.clear();
            {
                cKJLock guard(lock);
                now = Now();
                for (auto event = events.begin(); event != events.end();) {
                    if (event->due <= now) {
                        // Copies are collected, so functions may change the list while they are
                        // being called.
                        due.push_back(*event);
                        if (event->oneShot) {
                            event = events.erase(event);
                            continue;
                        }
                        // With period 100, due time 1000 and a scan at 1030, a fixed-rate event is
                        // next due at 1100 and any other at 1130.
                        event->due = DueAfter(event->fixedRate ? event->due : now, event->period);
                    }
                    // A fixed-rate event that fell behind is due at once.
                    const uint64_t wait =
                        event->due == kNeverDue ? kNeverDue : (event->due > now ? event->due - now : 0);
                    shortestWait = std::min(shortestWait, wait);
                    ++event;
                }
            }
            // No lock is held here, so a function can call AddEvent or RemoveEvent on this thread.
            for (const sCallbackEvent& event : due) {
                event.function(event.userValue);
            }
            if (running && HasEvents()) {
                // The time the functions took comes off the wait: with a shortest wait of 100, 30
                // spent leaves a sleep of 70, and 100 or more spent gives the 10 ms pause. Events
                // added by the functions are not part of shortestWait, but AddEvent has set the
                // wake flag, so the sleep ends at once and the list is scanned again.
                const uint64_t spent = Now() - now;
                if (shortestWait == kNeverDue) {
                    Sleep(kNeverDue);
                } else {
                    Sleep(spent < shortestWait ? shortestWait - spent : kBusyPause);
                }
            }
        }
        if (running) {
            Sleep(kIdlePoll);
        }
    }
}

cKJCallbackThread::cKJCallbackThread(bool referenceCounted)
    : mReferenceCounted(referenceCounted), mState(std::make_shared<State>()) {
    // The clock must run before the first AddEvent, which computes a due time from it. The worker
    // itself is not started here.
    mState->clock.Start();
    mWorker.SetThreadName("cKJCallbackThread");
}

cKJCallbackThread::~cKJCallbackThread() {
    {
        cKJLock guard(mState->lock);
        // Cleared under the lock that AddEvent holds while it tests the flag, so no event can be
        // added and no worker started afterwards.
        mState->running = false;
        mState->events.clear();
    }
    mState->Wake();
    // Outside the lock, so that a worker about to take it can finish its scan. On the worker itself
    // Join returns at once and the worker ends after the function that destroyed this object.
    if (mWorker.IsValid()) {
        mWorker.Join(0);
    }
}

bool cKJCallbackThread::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXCallbackThread::kIID)) {
        return false;
    }
    *out = static_cast<cIVXCallbackThread*>(this);
    AddRef();
    return true;
}

uint32_t cKJCallbackThread::AddRef() {
    if (!mReferenceCounted) {
        return 1;
    }
    return mRefCount.fetch_add(1, std::memory_order_relaxed) + 1;
}

uint32_t cKJCallbackThread::Release() {
    if (!mReferenceCounted) {
        return 1;
    }
    // A count of 2 becomes 1 and the object stays; a count of 0 or 1 destroys it. A failed
    // exchange reloads count, so the loop condition is tested again on the new value.
    uint32_t count = mRefCount.load(std::memory_order_relaxed);
    // Decide on the value the exchange saw, so that two last releases cannot both destroy.
    while (count >= 2) {
        if (mRefCount.compare_exchange_weak(count, count - 1, std::memory_order_acq_rel)) {
            return count - 1;
        }
    }
    delete this;
    return 0;
}

int32_t cKJCallbackThread::AddEvent(EventFunction function, void* userValue, uint32_t period, bool oneShot,
                                    bool fixedRate) {
    if (function == nullptr) {
        return 0;
    }
    {
        cKJLock guard(mState->lock);
        if (!mState->running) {
            return 0;
        }
        // Starting the worker under the lock keeps two first callers from both starting it. If it
        // cannot start, no event is stored and no id is used up.
        if (!mWorker.IsValid() && !mWorker.Begin(this)) {
            return 0;
        }
        const int32_t id = mState->nextId;
        // Ids stay positive: 0 is the refusal.
        mState->nextId = id == std::numeric_limits<int32_t>::max() ? 1 : id + 1;
        mState->events.push_back(sCallbackEvent{id, function, userValue, oneShot, period,
                                                DueAfter(mState->Now(), period), fixedRate});
        // Wake takes wakeMutex while the event lock is held. Sleep never takes the event lock, so
        // the two cannot block each other.
        mState->Wake();
        return id;
    }
}

bool cKJCallbackThread::RemoveEvent(int32_t eventId) {
    cKJLock guard(mState->lock);
    if (!mState->running) {
        return false;
    }
    auto& events = mState->events;
    const auto found = std::find_if(events.begin(), events.end(),
                                    [eventId](const sCallbackEvent& event) { return event.id == eventId; });
    if (found == events.end()) {
        return false;
    }
    // The worker needs no wake: it sleeps out its old wait, finds nothing due and computes a new
    // one.
    events.erase(found);
    return true;
}

bool cKJCallbackThread::SetThreadPriority(uint32_t priority) {
    cKJLock guard(mState->lock);
    return mWorker.SetPriority(priority);
}

uint32_t cKJCallbackThread::GetThreadPriority() {
    cKJLock guard(mState->lock);
    return mWorker.GetPriority();
}

uint32_t cKJCallbackThread::GetThreadId() {
    cKJLock guard(mState->lock);
    // Stays 0 when the worker has no id to give.
    uint32_t id = 0;
    mWorker.GetThreadId(id);
    return id;
}

uint32_t cKJCallbackThread::StartFunction(cIVXThread*) {
    // A copy of the state, because a function may destroy this object while the loop runs.
    const std::shared_ptr<State> state = mState;
    state->Run();
    return 0;
}
