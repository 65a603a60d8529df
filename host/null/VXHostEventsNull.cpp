/*
 * An in-memory event queue behind one mutex, with no window system feeding it. Push appends and
 * PollEvent takes from the front, so events come out in the order they went in, but a termination
 * request goes ahead of them. WaitEvent removes nothing: it only tells that polling may be
 * worthwhile, and Wake can end it without an event.
 */
#include "host/VXHostEvents.h"

#include <algorithm>
#include <chrono>

#include "host/VXHostSignals.h"

namespace vx::host {

void NullEventSource::Push(const Event& event) {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mEvents.push_back(event);
    }
    mChanged.notify_all();
}

size_t NullEventSource::PendingCount() const {
    std::lock_guard<std::mutex> lock(mMutex);
    return mEvents.size();
}

bool NullEventSource::PollEvent(Event& event) {
    if (TakeTerminationRequest()) {
        event = Event{};
        event.kind = EventKind::kTerminate;
        NoteEvent(event);
        return true;
    }
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (mEvents.empty())
            return false;
        event = mEvents.front();
        mEvents.pop_front();
    }
    NoteEvent(event);
    return true;
}

// A signal handler cannot notify the condition, so the wait looks at the termination request between
// short slices of waiting.
bool NullEventSource::WaitEvent(uint32_t timeoutMs) {
    constexpr auto kSlice = std::chrono::milliseconds(10);
    const auto start = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mMutex);
    const auto ready = [this] { return mWakePending || !mEvents.empty() || TerminationRequested(); };
    bool woken = ready();
    while (!woken) {
        auto slice = std::chrono::duration_cast<std::chrono::nanoseconds>(kSlice);
        if (timeoutMs != kWaitForever) {
            const auto left =
                std::chrono::milliseconds(timeoutMs) - (std::chrono::steady_clock::now() - start);
            if (left <= std::chrono::nanoseconds::zero())
                break;
            // A timeout of 25 ms gives slices of about 10, 10 and 5 ms before the answer false; a
            // timeout of 0 never waits.
            slice = std::min(slice, std::chrono::duration_cast<std::chrono::nanoseconds>(left));
        }
        woken = mChanged.wait_for(lock, slice, ready);
    }
    // One wait uses up the wake, however often Wake was called. A Wake that came before the wait
    // is not lost, as it makes ready() true at once.
    mWakePending = false;
    return woken;
}

void NullEventSource::Wake() {
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mWakePending = true;
    }
    mChanged.notify_all();
}

} // namespace vx::host
