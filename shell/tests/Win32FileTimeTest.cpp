/*
 * Checks the conversions between FILETIME, which counts units of 100 nanoseconds since 1601,
 * SYSTEMTIME and local time, and also the system clock and the performance counter. Value and
 * FromValue turn the two 32-bit halves into one 64-bit number and back, so that the tests can
 * compare and subtract times directly. The time zone test changes the TZ variable of the whole
 * process, which its fixture saves and puts back.
 */
#include "shell/Win32Process.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// The high half is widened before the shift, because shifting a 32-bit value by 32 is undefined.
uint64_t Value(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME FromValue(uint64_t value) {
    return {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

// Expected values from python3, once:
//   python3 -c "import datetime as d; E=d.datetime(1601,1,1); x=d.datetime(Y,M,D,h,m,s);
//               print(hex((x-E)//d.timedelta(microseconds=1)*10), (x.weekday()+1)%7)"
struct DateCase {
    const char* name;
    WORD year, month, day, hour, minute, second;
    uint64_t fileTime;
    WORD dayOfWeek;
};
// Century years cover both sides of the leap rule: 2000 has a 29 February, 1900 and 2100 do not.
// The 2038 row lies 2^31 seconds after 1970, one more than a signed 32-bit time_t can hold.
const DateCase kDates[] = {
    {"start of the epoch", 1601, 1, 1, 0, 0, 0, 0x0, 1},
    {"last second of a day", 1900, 2, 28, 23, 59, 59, 0x14f6598c3a6e980, 3},
    {"Mac epoch", 1904, 1, 1, 0, 0, 0, 0x153b281e0fb4000, 5},
    {"C epoch", 1970, 1, 1, 0, 0, 0, 0x19db1ded53e8000, 4},
    {"leap day", 2000, 2, 29, 12, 30, 45, 0x1bf82b0ccb60880, 2},
    {"a Sunday", 2004, 7, 4, 12, 0, 0, 0x1c461be6e92a000, 0},
    {"32-bit time_t end", 2038, 1, 19, 3, 14, 8, 0x1e9fd1ed53e8000, 2},
    {"after a non-leap century", 2100, 3, 1, 0, 0, 1, 0x22f9fc03e5bd680, 1},
    {"last second of 9999", 9999, 12, 31, 23, 59, 59, 0x24c85a5ed127a980, 5},
};

TEST(Win32FileTime, ConversionsAgreeWithPython) {
    for (const DateCase& c : kDates) {
        SCOPED_TRACE(c.name);
        // Weekday 3 and 999 milliseconds go in for all dates: the conversion has to ignore the
        // weekday and drop the milliseconds, as the expected values are whole seconds.
        SYSTEMTIME system = {c.year, c.month, 3, c.day, c.hour, c.minute, c.second, 999};
        FILETIME file = {1, 1};
        ASSERT_TRUE(SystemTimeToFileTime(&system, &file));
        EXPECT_EQ(Value(file), c.fileTime);

        SYSTEMTIME back = {};
        ASSERT_TRUE(FileTimeToSystemTime(&file, &back));
        EXPECT_EQ(back.wYear, c.year);
        EXPECT_EQ(back.wMonth, c.month);
        EXPECT_EQ(back.wDay, c.day);
        EXPECT_EQ(back.wHour, c.hour);
        EXPECT_EQ(back.wMinute, c.minute);
        EXPECT_EQ(back.wSecond, c.second);
        EXPECT_EQ(back.wDayOfWeek, c.dayOfWeek);
        EXPECT_EQ(back.wMilliseconds, 0);
    }
}

TEST(Win32FileTime, OutOfRangeFieldsCarryAndEarlyDatesFail) {
    SYSTEMTIME thirteenth = {2003, 13, 0, 1, 0, 0, 0, 0};
    SYSTEMTIME january = {2004, 1, 0, 1, 0, 0, 0, 0};
    FILETIME a;
    FILETIME b;
    ASSERT_TRUE(SystemTimeToFileTime(&thirteenth, &a));
    ASSERT_TRUE(SystemTimeToFileTime(&january, &b));
    EXPECT_EQ(Value(a), Value(b));

    // One second before the epoch has no unsigned value, so the call fails and leaves its output
    // as it was.
    SYSTEMTIME early = {1600, 12, 0, 31, 23, 59, 59, 0};
    FILETIME untouched = {7, 7};
    EXPECT_FALSE(SystemTimeToFileTime(&early, &untouched));
    EXPECT_EQ(Value(untouched), Value(FILETIME{7, 7}));
    EXPECT_FALSE(SystemTimeToFileTime(nullptr, &a));
    EXPECT_FALSE(FileTimeToSystemTime(nullptr, &january));
}

TEST(Win32FileTime, CompareIsUnsignedOver64Bits) {
    // Signed comparison would go wrong here: 0xF0000000 as a signed low half and 0x80000000 as a
    // signed high half would both be negative.
    const FILETIME high = {0xF0000000, 1};
    const FILETIME low = {0x10000000, 1};
    const FILETIME top = {0, 0x80000000};
    EXPECT_EQ(CompareFileTime(&high, &low), 1);
    EXPECT_EQ(CompareFileTime(&low, &high), -1);
    EXPECT_EQ(CompareFileTime(&low, &low), 0);
    EXPECT_EQ(CompareFileTime(&top, &high), 1);
    EXPECT_EQ(CompareFileTime(nullptr, &high), 0);
}

class Win32LocalFileTime : public ::testing::Test {
protected:
    void SetUp() override {
        // The text is copied, since a later setenv may invalidate what getenv returned. mHadZone
        // keeps an unset TZ apart from one set to empty text.
        const char* zone = std::getenv("TZ");
        mHadZone = zone != nullptr;
        mZone = zone ? zone : "";
    }
    void TearDown() override {
        if (mHadZone)
            setenv("TZ", mZone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    bool mHadZone = false;
    std::string mZone;
};

TEST_F(Win32LocalFileTime, AddsTheZonesOffset) {
    struct Case {
        const char* zone;
        // TZ counts hours west of UTC, so the signs are opposite: EST5 means -18000 seconds.
        int64_t offsetSeconds;
    };
    // Zones without daylight saving, so the offset does not depend on today's date.
    const Case kCases[] = {
        {"UTC0", 0}, {"EST5", -5 * 3600}, {"JST-9", 9 * 3600}, {"IST-5:30", 5 * 3600 + 1800}};
    const uint64_t noon = 0x1c461be6e92a000;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.zone);
        setenv("TZ", c.zone, 1);
        FILETIME local;
        const FILETIME file = FromValue(noon);
        ASSERT_TRUE(FileTimeToLocalFileTime(&file, &local));
        // The unsigned difference wraps for zones behind UTC, and the cast turns it back into a
        // negative number.
        EXPECT_EQ(static_cast<int64_t>(Value(local) - noon), c.offsetSeconds * 10000000);
    }
    setenv("TZ", "EST5", 1);
    const FILETIME zero = {0, 0};
    FILETIME local = {1, 1};
    ASSERT_TRUE(FileTimeToLocalFileTime(&zero, &local));
    // Five hours before the epoch would be negative, so the result stops at 0 and the call still
    // succeeds.
    EXPECT_EQ(Value(local), 0u);
    EXPECT_FALSE(FileTimeToLocalFileTime(nullptr, &local));
}

TEST(Win32FileTime, SystemTimeIsNowInWholeSeconds) {
    const int64_t before = std::time(nullptr);
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    const int64_t after = std::time(nullptr);
    const uint64_t value = Value(now);
    EXPECT_EQ(value % 10000000, 0u);
    // There are 11644473600 seconds between the start of 1601 and the start of 1970.
    const int64_t seconds = static_cast<int64_t>(value / 10000000) - 11644473600;
    EXPECT_GE(seconds, before);
    EXPECT_LE(seconds, after);
}

TEST(Win32FileTime, PerformanceCounterAdvancesAtItsFrequency) {
    LARGE_INTEGER frequency;
    LARGE_INTEGER first;
    LARGE_INTEGER second;
    ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
    ASSERT_TRUE(QueryPerformanceCounter(&first));
    timespec pause = {0, 20 * 1000 * 1000};
    nanosleep(&pause, nullptr);
    ASSERT_TRUE(QueryPerformanceCounter(&second));
    EXPECT_GT(frequency.QuadPart, 0);
    // A fiftieth of the frequency is 20 ms, the length of the pause.
    EXPECT_GE(second.QuadPart - first.QuadPart, frequency.QuadPart / 50);
    EXPECT_TRUE(QueryPerformanceCounter(nullptr));
}

} // namespace
