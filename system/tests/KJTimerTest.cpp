/*
 * Checks a stopwatch that adds up runs, counts in whole milliseconds and converts to its unit when
 * read. Start and Stop frame a run, and further runs add to the total, while Restart, Reset and
 * SetUnits clear it. SetElapsedTime takes a value in the timer's unit, which lets the tests reach
 * large totals without waiting. Measured runs are compared with a second clock, and a loaded
 * machine may make them longer but not shorter.
 */
#include "system/KJTimer.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::steady_clock;

// Elapsed times are checked against windows measured around the timer's own calls, so that a slow,
// loaded machine widens the accepted range instead of failing the test.
uint64_t MillisecondsBetween(Clock::time_point from, Clock::time_point to) {
    return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(to - from).count());
}

void Sleep(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

TEST(cKJTimer, AddsUpItsRuns) {
    cKJTimer timer(cKJTimer::kMilliseconds);
    EXPECT_FALSE(timer.IsTimerRunning());
    EXPECT_EQ(timer.GetElapsedTime(), 0u);

    // The outer window opens before Start and closes after Stop, and the inner one lies wholly
    // between the two calls. The timer's run must therefore be at least as long as the inner
    // window and at most as long as the outer one.
    const Clock::time_point outerStart = Clock::now();
    timer.Start();
    const Clock::time_point innerStart = Clock::now();
    EXPECT_TRUE(timer.IsTimerRunning());
    Sleep(150);
    const Clock::time_point innerStop = Clock::now();
    timer.Stop();
    const Clock::time_point outerStop = Clock::now();
    EXPECT_FALSE(timer.IsTimerRunning());
    const uint32_t first = timer.GetElapsedTime();
    // Both figures are cut to whole milliseconds, possibly at different points, so each comparison
    // allows a difference of one.
    EXPECT_GE(first + 1, MillisecondsBetween(innerStart, innerStop));
    EXPECT_LE(first, MillisecondsBetween(outerStart, outerStop) + 1);

    // A stopped timer keeps its time.
    Sleep(20);
    EXPECT_EQ(timer.GetElapsedTime(), first);

    timer.Start();
    Sleep(50);
    timer.Stop();
    // The sleeps of 150 and 50 ms add up to 200 only if the first run was kept; 199 allows for
    // rounding. The ten extra seconds above are for a slow machine.
    EXPECT_GE(timer.GetElapsedTime(), 199u);
    EXPECT_LE(timer.GetElapsedTime(), 200u + 10000u);
}

TEST(cKJTimer, RestartResetAndSetUnitsClearTheTime) {
    cKJTimer timer(cKJTimer::kMilliseconds);
    timer.SetElapsedTime(5000);
    const Clock::time_point before = Clock::now();
    timer.Restart();
    EXPECT_TRUE(timer.IsTimerRunning());
    // Read while the timer runs, so the run in progress counts. The 5000 set before would stand
    // out here if Restart had kept it.
    const uint32_t afterRestart = timer.GetElapsedTime();
    EXPECT_LE(afterRestart, MillisecondsBetween(before, Clock::now()) + 1);

    timer.SetElapsedTime(5000);
    timer.Reset();
    EXPECT_FALSE(timer.IsTimerRunning());
    EXPECT_EQ(timer.GetElapsedTime(), 0u);

    timer.Start();
    timer.SetElapsedTime(5000);
    // The timer is running and holds 5000 ms when the unit changes; it must stop and carry nothing
    // over into seconds.
    timer.SetUnits(cKJTimer::kSeconds);
    EXPECT_FALSE(timer.IsTimerRunning());
    EXPECT_EQ(timer.GetElapsedTime(), 0u);
    EXPECT_EQ(timer.GetUnits(), cKJTimer::kSeconds);
}

TEST(cKJTimer, StartingARunningTimerDropsTheRunSoFar) {
    cKJTimer timer(cKJTimer::kMilliseconds);
    timer.SetElapsedTime(1000);
    timer.Start();
    Sleep(100);
    // Taken just before the second Start, so the window below leaves out the 100 ms slept before
    // it. Had that run been kept, the total would be about 1100 instead of just over 1000.
    const Clock::time_point secondStart = Clock::now();
    timer.Start();
    timer.Stop();
    const uint32_t elapsed = timer.GetElapsedTime();
    EXPECT_GE(elapsed, 1000u); // Earlier runs stay.
    EXPECT_LE(elapsed, 1000u + MillisecondsBetween(secondStart, Clock::now()) + 1);
}

TEST(cKJTimer, UnitsConvertFromMilliseconds) {
    struct Case {
        const char* name;
        int32_t units;
        uint64_t set;
        uint64_t reported;
        float reportedFloat;
    };
    // Setting 1500 microseconds stores one whole millisecond, which reads back as 1000. Units
    // outside the known ones give 0 whatever was set.
    const Case kCases[] = {
        {"microseconds keep whole milliseconds", cKJTimer::kMicroseconds, 1500, 1000, 1000.0f},
        {"milliseconds", cKJTimer::kMilliseconds, 90061, 90061, 90061.0f},
        {"seconds", cKJTimer::kSeconds, 3, 3, 3.0f},
        {"minutes", cKJTimer::kMinutes, 2, 2, 2.0f},
        {"unknown units report nothing", 7, 1234, 0, 0.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJTimer timer(c.units);
        timer.SetElapsedTime(c.set);
        uint64_t reported = 0;
        timer.GetElapsedTime(reported);
        EXPECT_EQ(reported, c.reported);
        EXPECT_EQ(timer.GetElapsedTime(), static_cast<uint32_t>(c.reported));
        // Starting below zero shows that the call writes its result, even the 0 for unknown units.
        float reportedFloat = -1.0f;
        timer.GetElapsedTime(reportedFloat);
        EXPECT_FLOAT_EQ(reportedFloat, c.reportedFloat);
    }

    // Seconds and minutes are whole units, rounded down, while the float keeps the fraction.
    cKJTimer seconds(cKJTimer::kSeconds);
    seconds.SetElapsedTime(2);
    seconds.Start();
    Sleep(10);
    seconds.Stop();
    // About 2.01 seconds have been counted: the integer reads 2 and the float below reads more
    // than 2.
    EXPECT_EQ(seconds.GetElapsedTime(), 2u);
    float fraction = 0.0f;
    seconds.GetElapsedTime(fraction);
    EXPECT_GT(fraction, 2.0f);

    // The 32-bit result is the low half of the 64-bit one.
    cKJTimer large(cKJTimer::kMicroseconds);
    // This is 5000000000 ms, more than 2^32, so the total must be held in 64 bits even before it
    // is converted to microseconds.
    large.SetElapsedTime(5000000000000ull);
    uint64_t full = 0;
    large.GetElapsedTime(full);
    EXPECT_EQ(full, 5000000000000ull);
    EXPECT_EQ(large.GetElapsedTime(), static_cast<uint32_t>(5000000000000ull));
}

TEST(cKJTimer, MicrosecondsAreWholeMilliseconds) {
    cKJTimer timer(cKJTimer::kMicroseconds);
    timer.Start();
    Sleep(15);
    timer.Stop();
    // A multiple of 1000 shows that the finer unit adds no precision to the millisecond count.
    EXPECT_EQ(timer.GetElapsedTime() % 1000, 0u);
    EXPECT_GE(timer.GetElapsedTime(), 15000u);
}

TEST(cKJTimer, DelayWaitsAtLeastTheDuration) {
    const cKJTimer timer(cKJTimer::kMilliseconds);
    const Clock::time_point start = Clock::now();
    timer.Delay(30);
    EXPECT_GE(MillisecondsBetween(start, Clock::now()), 29u);

    const cKJTimer unknown(9);
    const Clock::time_point unknownStart = Clock::now();
    unknown.Delay(1000000); // Time in unknown units never grows: no wait at all.
    EXPECT_LT(MillisecondsBetween(unknownStart, Clock::now()), 10000u);
}
