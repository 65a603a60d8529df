#pragma once

#include <cstdint>

// A calendar-time stamp: seconds since 1 January 1970 in universal time, as the C library's time()
// gives them, kept in 64 bits. The calendar parts are read in the local time zone. A plain value.
class KJDateTime {
public:
    // The current time.
    KJDateTime();
    explicit KJDateTime(int64_t seconds) : mTime(seconds) {}
    KJDateTime(const KJDateTime&) = default;
    KJDateTime& operator=(const KJDateTime&) = default;

    int64_t time() const { return mTime; }
    // The local calendar date: the full year, the month 1 to 12 and the day 1 to 31. All three are 0
    // when the C library cannot break the time down.
    uint16_t year() const;
    uint16_t month() const;
    uint16_t day() const;

private:
    int64_t mTime;
};
