/*
 * Checks that KJDateTime keeps a 64-bit count of seconds unchanged and splits it into the right
 * local date, on both sides of the 32-bit limit and before 1970. The default constructor is held
 * between two readings of the clock.
 */
#include "system/KJDateTime.h"

#include <ctime>

#include <gtest/gtest.h>

#include "system/tests/ScopedTimeZone.h"

TEST(KJDateTime, LocalCalendarPartsPast2038) {
    // The parts come out in local time, so the zone is pinned: west of Greenwich, 0 would read as
    // 31 December 1969.
    vx::testing::ScopedTimeZone zone("UTC0");
    struct Case {
        int64_t seconds;
        uint16_t year, month, day;
    };
    // python3 -c "import datetime as d; print(d.datetime.fromtimestamp(S, d.timezone.utc))"
    const Case kCases[] = {
        {0, 1970, 1, 1},           {1078444800, 2004, 3, 5}, {2147483647, 2038, 1, 19},
        {2147483648, 2038, 1, 19}, {4102444800, 2100, 1, 1}, {-86400, 1969, 12, 31},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.seconds);
        const KJDateTime stamp(c.seconds);
        EXPECT_EQ(stamp.time(), c.seconds);
        EXPECT_EQ(stamp.year(), c.year);
        EXPECT_EQ(stamp.month(), c.month);
        EXPECT_EQ(stamp.day(), c.day);
    }
}

TEST(KJDateTime, DefaultIsNow) {
    const int64_t before = static_cast<int64_t>(time(nullptr));
    const KJDateTime now;
    const int64_t after = static_cast<int64_t>(time(nullptr));
    EXPECT_GE(now.time(), before);
    EXPECT_LE(now.time(), after);
    const KJDateTime copy(now);
    EXPECT_EQ(copy.time(), now.time());
}
