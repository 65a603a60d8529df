#include "host/VXHostEvents.h"

#include <chrono>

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

bool NullEventSource::WaitEvent(uint32_t timeoutMs) {
    std::unique_lock<std::mutex> lock(mMutex);
    const auto ready = [this] { return mWakePending || !mEvents.empty(); };
    bool woken;
    if (timeoutMs == kWaitForever) {
        mChanged.wait(lock, ready);
        woken = true;
    } else {
        woken = mChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
    }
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
