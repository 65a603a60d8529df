/*
 * Measures time with two stored numbers: the start of the current run, 0 while stopped, and the
 * sum of finished runs. Stop folds the run into the sum, while the readers add both without
 * changing either, so a running timer can be read at any moment. Units are applied in
 * GetElapsedTime and SetElapsedTime, when a time is handed out or taken in.
 */
#include "system/KJTimer.h"

#include <algorithm>
#include <chrono>
#include <thread>

cKJTimer::cKJTimer(int32_t units) : mUnits(units) {}

uint64_t cKJTimer::NowMilliseconds() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    const uint64_t milliseconds =
        static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
    // A start of 0 means "stopped", so the clock never reads 0.
    return milliseconds == 0 ? 1 : milliseconds;
}

void cKJTimer::Start() {
    // The total stays, so Start after Stop continues it; Restart is the call that clears it.
    mStart = NowMilliseconds();
}

void cKJTimer::Stop() {
    if (mStart != 0) {
        // With a total of 200, a start at 1000 and a clock at 1500, the total becomes 700. The
        // start must still be set here, so it is cleared afterwards.
        mAccumulated += NowMilliseconds() - mStart;
        mStart = 0;
    }
}

void cKJTimer::Restart() {
    mStart = NowMilliseconds();
    mAccumulated = 0;
}

void cKJTimer::Reset() {
    mStart = 0;
    mAccumulated = 0;
}

void cKJTimer::SetUnits(int32_t units) {
    mUnits = units;
    Reset();
}

uint64_t cKJTimer::ElapsedMilliseconds() const {
    uint64_t elapsed = mAccumulated;
    if (mStart != 0) {
        elapsed += NowMilliseconds() - mStart;
    }
    return elapsed;
}

uint32_t cKJTimer::GetElapsedTime() const {
    uint64_t elapsed;
    // The conversion runs in 64 bits and only its result is cut: 4294967297 milliseconds read as
    // 1.
    GetElapsedTime(elapsed);
    return static_cast<uint32_t>(elapsed);
}

void cKJTimer::GetElapsedTime(uint64_t& elapsed) const {
    const uint64_t milliseconds = ElapsedMilliseconds();
    switch (mUnits) {
    case kMicroseconds:
        elapsed = milliseconds * 1000;
        return;
    case kMilliseconds:
        elapsed = milliseconds;
        return;
    case kSeconds:
        // 1999 milliseconds give 1 here, while the float overload gives 1.999.
        elapsed = milliseconds / 1000;
        return;
    case kMinutes:
        elapsed = milliseconds / 60000;
        return;
    default:
        elapsed = 0;
        return;
    }
}

void cKJTimer::GetElapsedTime(float& elapsed) const {
    const double milliseconds = static_cast<double>(ElapsedMilliseconds());
    switch (mUnits) {
    case kMicroseconds:
        elapsed = static_cast<float>(milliseconds * 1000.0);
        return;
    case kMilliseconds:
        elapsed = static_cast<float>(milliseconds);
        return;
    case kSeconds:
        elapsed = static_cast<float>(milliseconds / 1000.0);
        return;
    case kMinutes:
        elapsed = static_cast<float>(milliseconds / 60000.0);
        return;
    default:
        elapsed = 0.0f;
        return;
    }
}

void cKJTimer::SetElapsedTime(uint64_t elapsed) {
    switch (mUnits) {
    case kMicroseconds:
        // Microseconds below a whole millisecond are lost: 1500 is stored as 1 and reads back as
        // 1000.
        mAccumulated = elapsed / 1000;
        return;
    case kMilliseconds:
        mAccumulated = elapsed;
        return;
    case kSeconds:
        mAccumulated = elapsed * 1000;
        return;
    case kMinutes:
        mAccumulated = elapsed * 60000;
        return;
    default:
        mAccumulated = 0;
        return;
    }
}

void cKJTimer::Delay(uint32_t duration) const {
    if (mUnits < kMicroseconds || mUnits > kMinutes) {
        return; // The time would never grow.
    }
    // A separate timer in the same units measures the wait, so this timer's own run and total stay
    // untouched.
    cKJTimer timer(mUnits);
    timer.Start();
    // Sleep at least a millisecond (the clock's step) between checks rather than spin.
    const auto pause = std::chrono::milliseconds(std::max<uint32_t>(duration / 1000, 1));
    // In milliseconds, a duration of 5000 is checked about every 5 milliseconds, and the wait can
    // overshoot by about one such pause.
    while (timer.GetElapsedTime() < duration) {
        std::this_thread::sleep_for(pause);
    }
}
