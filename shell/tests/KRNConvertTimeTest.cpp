/*
 * Checks the time conversions against fixed epoch values, and the tick counters and local time
 * against the running clock. The clock tests compare two sources read close together, so they
 * allow for a millisecond of rounding.
 */
#include "shell/KRNConvertTime.h"

#include <chrono>
#include <thread>

#include <gtest/gtest.h>

namespace {

// Joins the two 32-bit halves into one count of 100-nanosecond units.
uint64_t FileTimeValue(const FILETIME& fileTime) {
    return (static_cast<uint64_t>(fileTime.dwHighDateTime) << 32) | fileTime.dwLowDateTime;
}

} // namespace

TEST(KRNConvertTime, EpochsConvert) {
    struct Case {
        const char* name;
        time_t seconds;
        uint64_t fileTime;
    };
    // A second is 10,000,000 units, and the 1970 epoch lies 116444736000000000 units after the
    // start of file time. The last case exceeds a signed 32-bit second count.
    const Case kCases[] = {
        {"1970", 0, 116444736000000000ULL},
        {"one second later", 1, 116444736010000000ULL},
        {"before 1970", -1, 116444735990000000ULL},
        {"after 2038 stays whole", 4102444800LL, 116444736000000000ULL + 4102444800ULL * 10000000ULL},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        FILETIME fileTime{};
        TimetToFileTime(c.seconds, &fileTime);
        EXPECT_EQ(FileTimeValue(fileTime), c.fileTime);
    }
    time_t seconds = 99;
    // Mac seconds start in 1904, 2082844800 seconds before 1970, so 0 gives a negative time.
    MacSecondsToTimet(2082844800u, &seconds);
    EXPECT_EQ(seconds, 0);
    MacSecondsToTimet(0, &seconds);
    EXPECT_EQ(seconds, -2082844800LL);
    MacSecondsToTimet(0xFFFFFFFFu, &seconds);
    EXPECT_EQ(seconds, 4294967295LL - 2082844800LL) << "Mac seconds are unsigned";
}

TEST(KRNConvertTime, TickCountFollowsTheTimebaseInMilliseconds) {
    InitMilliseconds();
    EXPECT_EQ(GetMacTimingPerformanceFrequency(), 1e9);
    // The timebase is read before the first tick count and after the second, so its interval
    // encloses that of the ticks.
    uint64_t before = 0;
    GetTimebase(&before);
    const DWORD ticksBefore = GetTickCount();
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    const DWORD ticksAfter = timeGetTime();
    uint64_t after = 0;
    GetTimebase(&after);
    // The unsigned difference stays right when the tick count wraps between the readings.
    const int64_t elapsedTicks = static_cast<int32_t>(ticksAfter - ticksBefore);
    const int64_t elapsedBase = static_cast<int64_t>((after - before) / 1000000);
    EXPECT_GE(elapsedTicks, 30);
    // Both sides drop fractions of a millisecond, at different points, so they may differ by one.
    EXPECT_LE(elapsedTicks, elapsedBase + 1);
    EXPECT_GE(elapsedTicks, elapsedBase - 1);
    const int32_t offset = static_cast<int32_t>(ticksBefore - static_cast<DWORD>(before / 1000000));
    EXPECT_GE(offset, 0) << "the same clock, in milliseconds";
    EXPECT_LE(offset, 1);
}

TEST(KRNConvertTime, LocalTimeIsTheCalendarsDate) {
    const time_t now = time(nullptr);
    tm parts;
    ASSERT_NE(localtime_r(&now, &parts), nullptr);
    SYSTEMTIME local{};
    // A value other than 0 shows that GetLocalTime writes this field itself.
    local.wMilliseconds = 7;
    GetLocalTime(&local);
    // The C calendar counts years from 1900 and months from 0, while SYSTEMTIME holds the full
    // year and months from 1.
    EXPECT_EQ(local.wYear, parts.tm_year + 1900);
    EXPECT_EQ(local.wMonth, parts.tm_mon + 1);
    EXPECT_EQ(local.wDayOfWeek, parts.tm_wday) << "0 is Sunday";
    EXPECT_LE(local.wDayOfWeek, 6);
    EXPECT_EQ(local.wMilliseconds, 0);
}
