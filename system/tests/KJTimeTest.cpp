/*
 * Checks the conversion of a local calendar date and time to seconds since the start of 1901 in
 * universal time, and the clock that counts processor time. The result depends on the time zone of
 * the process, so each conversion test holds a ScopedTimeZone while it builds its times, and the
 * former zone returns when the test ends. Tables of cases pass through one helper, which gives
 * daylight changes, skipped hours and dates past 2038 the same check.
 */
#include "system/KJTime.h"

#include <ctime>
#include <string>

#include <gtest/gtest.h>

#include "system/tests/ScopedTimeZone.h"

namespace {

using vx::testing::ScopedTimeZone;

// The month comes before the day, as in the constructor of cKJDate. An `expected` of 0 marks a
// local time that does not exist.
struct Case {
    const char* name;
    uint32_t month, day, year, hours, minutes, seconds;
    int64_t expected;
};

// Expected seconds from Python, with the zone's offset in hours written out (0 where the time is skipped):
// python3 -c "from datetime import datetime as D, timedelta as T;
//   print(int((D(Y,M,D_,h,m,s) + T(hours=OFFSET) - D(1901,1,1)).total_seconds()))"
void ExpectTimes(const Case* begin, const Case* end) {
    for (const Case* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        const cKJTime time(cKJDate(c->month, c->day, c->year), c->hours, c->minutes, c->seconds);
        EXPECT_EQ(time.Seconds(), c->expected);
    }
}

} // namespace

TEST(cKJTime, UniversalZoneAgreesWithPythonPast2038) {
    ScopedTimeZone zone("UTC0");
    const Case kCases[] = {
        {"2004", 3, 5, 2004, 10, 20, 30, 3255934830},
        {"first second after the origin", 1, 1, 1901, 0, 0, 1, 1},
        {"end of 32-bit Unix time", 1, 19, 2038, 3, 14, 8, 4324936448},
        {"2040", 7, 1, 2040, 12, 0, 0, 4402209600},
        {"end of unsigned 32-bit Unix time", 2, 7, 2106, 6, 28, 16, 6472420096},
        {"2200", 12, 31, 2200, 23, 59, 59, 9467107199},
    };
    ExpectTimes(std::begin(kCases), std::end(kCases));
    EXPECT_EQ(cKJTime::mRefDate.DayNumber(), 2415386u);
    // From 1901 to 1970 there are 25202 days, or 2177452800 seconds. Adding 2^31 to that gives the
    // 4324936448 of the 2038 case above.
    EXPECT_EQ(cKJTime(cKJDate(1, 1, 1970), 0, 0, 0).Seconds(), cKJTime::kSecondsTo1970);
}

TEST(cKJTime, InvalidDateGivesZero) {
    ScopedTimeZone zone("UTC0");
    // February 30 does not exist, so the twelve hours are not added either and the result is plain
    // 0.
    const cKJTime time(cKJDate(2, 30, 2004), 12, 0, 0);
    EXPECT_EQ(time.Seconds(), 0);
}

TEST(cKJTime, ZoneWithoutDaylightTimeAddsItsOffset) {
    // In a POSIX rule a positive offset lies west of Greenwich: local midnight is 05:00 universal
    // time, which is 5 * 3600 = 18000 seconds after the origin. `timezone` and `daylight` are C
    // library globals that tzset fills from the rule.
    ScopedTimeZone zone("XST5");
    ASSERT_EQ(daylight, 0);
    EXPECT_EQ(cKJTime(cKJDate(1, 1, 1901), 0, 0, 0).Seconds(), timezone);
    EXPECT_EQ(timezone, 18000);
    EXPECT_FALSE(cKJTime::IsDaylightTime(3887505000));
}

TEST(cKJTime, FollowsTheZonesCurrentDaylightRules) {
    // Daylight time from the second Sunday of March to the first Sunday of November, the rule that a
    // calendar fixed to early April gets wrong.
    ScopedTimeZone zone("EST5EDT,M3.2.0,M11.1.0");
    // In March, 1:30 and 3:30 are only 3600 seconds apart, because 2:00 to 3:00 is skipped. In
    // November, 0:30 and 1:30 are 7200 apart, because the second 1:30, the one in standard time,
    // is chosen.
    const Case kCases[] = {
        {"before the change", 3, 10, 2024, 1, 30, 0, 3887505000},
        {"skipped hour is invalid", 3, 10, 2024, 2, 30, 0, 0},
        {"after the change", 3, 10, 2024, 3, 30, 0, 3887508600},
        {"early April is already daylight time", 4, 7, 2024, 2, 30, 0, 3889924200},
        {"before the repeated hour", 11, 3, 2024, 0, 30, 0, 3908061000},
        {"repeated hour reads as standard time", 11, 3, 2024, 1, 30, 0, 3908068200},
        {"after the repeated hour", 11, 3, 2024, 2, 30, 0, 3908071800},
        {"summer after 2038", 7, 1, 2040, 12, 0, 0, 4402224000},
        {"winter after 2038", 12, 1, 2040, 12, 0, 0, 4415446800},
    };
    ExpectTimes(std::begin(kCases), std::end(kCases));
}

TEST(cKJTime, FollowsAZoneEastOfUniversalTime) {
    // The minus sign puts the zone east of Greenwich, so local times lie ahead of universal time.
    // Week 5 means the last Sunday of the month; the March change comes at the default 2:00 and
    // the October one at 3:00, which makes 2:00 to 3:00 the repeated hour.
    ScopedTimeZone zone("CET-1CEST,M3.5.0,M10.5.0/3");
    const Case kCases[] = {
        {"before the change", 3, 31, 2024, 1, 30, 0, 3889297800},
        {"skipped hour is invalid", 3, 31, 2024, 2, 30, 0, 0},
        {"after the change", 3, 31, 2024, 3, 30, 0, 3889301400},
        {"repeated hour reads as standard time", 10, 27, 2024, 2, 30, 0, 3907445400},
        {"summer 2050", 8, 1, 2050, 12, 0, 0, 4720413600},
    };
    ExpectTimes(std::begin(kCases), std::end(kCases));
}

TEST(cKJTime, MillisecondSystemTimeCountsProcessorTime) {
    const uint32_t before = cKJTime::GetMillisecondSystemTime();
    // Burn processor time until the C library reports at least 30 ms more; the clock must follow.
    const clock_t start = clock();
    // Volatile keeps the compiler from removing the loop's work. Sleeping instead would not do,
    // since clock() counts processor time.
    volatile uint64_t sink = 0;
    while (clock() - start < CLOCKS_PER_SEC * 3 / 100) {
        sink = sink + 1;
    }
    const uint32_t after = cKJTime::GetMillisecondSystemTime();
    // The loop burns at least 30 ms by clock(); the lower bound of 25 leaves room for rounding to
    // whole milliseconds.
    EXPECT_GE(after - before, 25u);
    EXPECT_LE(after - before, 60000u);
    // Read after `after` was taken, so a processor clock that counts from the same start cannot be
    // behind it.
    const uint64_t expected = static_cast<uint64_t>(clock()) * 1000 / CLOCKS_PER_SEC;
    EXPECT_LE(static_cast<uint64_t>(after), expected);
}
