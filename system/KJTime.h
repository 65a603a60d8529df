#pragma once

#include <cstdint>

#include "system/KJDate.h"

// A point in time: seconds since 00:00:00 of 1 January 1901 in universal time, kept in 64 bits so that
// it runs on past 2037. 0 marks an invalid time.
//
// Local times are read with the C library's zone: its standard offset (`timezone`) and its daylight
// saving rules for the given instant (`localtime_r`). A program that changes TZ calls tzset() before
// making times. A plain value; not tied to a thread.
class cKJTime {
public:
    // The origin of the seconds, 1 January 1901.
    static constexpr cKJDate mRefDate{0, 0};

    // The universal time of a local date and clock time. An invalid date, or a local time inside the
    // hour that is skipped when daylight saving time begins, gives the invalid time 0. In the hour that
    // repeats when daylight saving time ends, the standard-time reading is taken.
    cKJTime(const cKJDate& date, uint32_t hours, uint32_t minutes, uint32_t seconds);
    cKJTime(const cKJTime&) = default;
    cKJTime& operator=(const cKJTime&) = default;

    int64_t Seconds() const { return mSeconds; }

    // Whether daylight saving time is in force in the local zone at `seconds` (counted as cKJTime counts).
    static bool IsDaylightTime(int64_t seconds);
    // The processor time the program has used, in milliseconds; wraps after 2^32.
    static uint32_t GetMillisecondSystemTime();

    // Seconds from 1 January 1901 to 1 January 1970 (the C library's epoch).
    static constexpr int64_t kSecondsTo1970 = 2177452800;

private:
    int64_t mSeconds;
};
