#pragma once

#include <cstdint>

// A stopwatch on a monotonic millisecond clock. It adds up the time of its runs and reports the total
// in its units. All time keeping is in whole milliseconds: microseconds are milliseconds × 1000, and
// seconds and minutes are whole units, rounded down.
//
// A plain value used by one thread at a time.
class cKJTimer {
public:
    enum Units : int32_t {
        kMicroseconds = 3,
        kMilliseconds = 4,
        kSeconds = 5,
        kMinutes = 6,
    };

    // Stopped, with no time.
    explicit cKJTimer(int32_t units = kMilliseconds);

    // Starts a run now. Starting a running timer drops the time since its previous start.
    void Start();
    // Ends the current run and adds it to the total; nothing when stopped.
    void Stop();
    // Clears the total and starts a run now.
    void Restart();
    // Stops and clears the total.
    void Reset();
    // Changes the units; the timer is reset.
    void SetUnits(int32_t units);
    int32_t GetUnits() const { return mUnits; }
    bool IsTimerRunning() const { return mStart != 0; }

    // The total, the current run included, in the units: the low 32 bits, or the full 64 bits, or a
    // float. Units other than the four above report 0.
    uint32_t GetElapsedTime() const;
    void GetElapsedTime(uint64_t& elapsed) const;
    void GetElapsedTime(float& elapsed) const;
    // Replaces the total of earlier runs with `elapsed`, given in the units; a current run goes on.
    void SetElapsedTime(uint64_t elapsed);

    // Waits until `duration` in the units has passed, sleeping duration / 1000 milliseconds (at least
    // one) between checks. Returns at once for units other than the four above.
    void Delay(uint32_t duration) const;

    // The clock behind every timer: milliseconds of the monotonic clock, never 0.
    static uint64_t NowMilliseconds();

private:
    uint64_t ElapsedMilliseconds() const;

    int32_t mUnits;
    uint64_t mStart = 0;
    uint64_t mAccumulated = 0;
};
