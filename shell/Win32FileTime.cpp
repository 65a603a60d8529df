/*
 * Converts between FILETIME values, which count 10,000,000 units a second from 1601, and calendar
 * dates, and shifts them to local time. A date becomes days from 1970, then seconds from 1601,
 * then units; FileTimeToSystemTime goes the same way back. The calendar conversions work in whole
 * seconds. The performance counter calls pass on the timebase and its frequency.
 */
#include "shell/Win32Process.h"

#include <ctime>

#include "shell/KRNConvertTime.h"

namespace {

constexpr int64_t kUnitsPerSecond = 10000000;
constexpr int64_t kSecondsPerDay = 86400;
// Seconds from 1601-01-01 to 1970-01-01.
constexpr int64_t kSeconds1601To1970 = 11644473600;

uint64_t ToValue(const FILETIME& time) {
    return (static_cast<uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

FILETIME FromValue(uint64_t value) {
    return {static_cast<DWORD>(value), static_cast<DWORD>(value >> 32)};
}

// C++ division rounds towards zero, but days and years before the epoch must round down: -1 / 400
// is 0 with a remainder of -1, so the result is -1. The divisor must be positive.
int64_t FloorDivide(int64_t value, int64_t divisor) {
    return value / divisor - ((value % divisor) < 0 ? 1 : 0);
}

// Days between 1970-01-01 and a date of the proleptic Gregorian calendar, and back (the algorithms
// of H. Hinnant's "chrono-compatible low-level date algorithms").
int64_t DaysFromCivil(int64_t year, int64_t month, int64_t day) {
    // Years are counted from 1 March, which puts the leap day at the end; January and February
    // belong to the year before.
    year -= month <= 2 ? 1 : 0;
    const int64_t era = FloorDivide(year, 400);
    const int64_t yearOfEra = year - era * 400;
    // (153 * m + 2) / 5 is the number of days before month m, with March as 0: April gives 155 / 5
    // = 31.
    const int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // An era is 400 years, or 146097 days, and 719468 moves day 0 to 1970-01-01. That date has era
    // 4 and dayOfEra 135080, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

void CivilFromDays(int64_t days, int64_t* year, int64_t* month, int64_t* day) {
    days += 719468;
    const int64_t era = FloorDivide(days, 146097);
    const int64_t dayOfEra = days - era * 146097;
    // The leap days are taken out before dividing by 365. Day 1460 is the 29 February that ends
    // year 3: (1460 - 1) / 365 is 3, where 1460 / 365 would give 4.
    const int64_t yearOfEra = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const int64_t monthIndex = (5 * dayOfYear + 2) / 153;
    *day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    *month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    *year = yearOfEra + era * 400 + (*month <= 2 ? 1 : 0);
}

} // namespace

void GetSystemTimeAsFileTime(FILETIME* time) {
    if (!time)
        return;
    const time_t now = std::time(nullptr);
    if (now == static_cast<time_t>(-1)) {
        *time = {0, 0};
        return;
    }
    TimetToFileTime(now, time);
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* system, FILETIME* file) {
    if (!system || !file)
        return FALSE;
    // Months outside 1-12 move the year; the other fields simply add up.
    const int64_t monthIndex = static_cast<int64_t>(system->wMonth) - 1;
    // Month 13 has index 12 and becomes January of the next year; month 0 has index -1 and becomes
    // December of the year before.
    const int64_t year = system->wYear + FloorDivide(monthIndex, 12);
    const int64_t month = monthIndex - FloorDivide(monthIndex, 12) * 12 + 1;
    // The day is added after the month is resolved, so 31 April comes out as 1 May.
    const int64_t days = DaysFromCivil(year, month, 1) + system->wDay - 1;
    const int64_t seconds = days * kSecondsPerDay + system->wHour * 3600 + system->wMinute * 60 +
                            system->wSecond + kSeconds1601To1970;
    // FILETIME is unsigned and cannot hold a time before 1601.
    if (seconds < 0)
        return FALSE;
    *file = FromValue(static_cast<uint64_t>(seconds) * kUnitsPerSecond);
    return TRUE;
}

BOOL FileTimeToSystemTime(const FILETIME* file, SYSTEMTIME* system) {
    if (!file || !system)
        return FALSE;
    // The division is done unsigned, before the cast, so a value with its top bit set does not
    // turn negative.
    const int64_t seconds = static_cast<int64_t>(ToValue(*file) / kUnitsPerSecond) - kSeconds1601To1970;
    // Rounding down keeps secondOfDay from 0 to 86399: one second before 1970 is day -1 and second
    // 86399, or 23:59:59.
    const int64_t days = FloorDivide(seconds, kSecondsPerDay);
    const int64_t secondOfDay = seconds - days * kSecondsPerDay;
    int64_t year;
    int64_t month;
    int64_t day;
    CivilFromDays(days, &year, &month, &day);
    system->wYear = static_cast<WORD>(year);
    system->wMonth = static_cast<WORD>(month);
    // 1970-01-01 was a Thursday; 0 is Sunday.
    system->wDayOfWeek = static_cast<WORD>(days + 4 - FloorDivide(days + 4, 7) * 7);
    system->wDay = static_cast<WORD>(day);
    system->wHour = static_cast<WORD>(secondOfDay / 3600);
    system->wMinute = static_cast<WORD>(secondOfDay / 60 % 60);
    system->wSecond = static_cast<WORD>(secondOfDay % 60);
    system->wMilliseconds = 0;
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* file, FILETIME* local) {
    if (!file || !local)
        return FALSE;
    const uint64_t value = ToValue(*file);
    // A zero time stays zero and is not moved by the zone.
    if (value == 0) {
        *local = {0, 0};
        return TRUE;
    }
    // The zone's offset now, daylight saving included when it is in effect, as Win32's bias is.
    tzset();
    const time_t now = std::time(nullptr);
    tm parts = {};
    localtime_r(&now, &parts);
    const int64_t offset = static_cast<int64_t>(parts.tm_gmtoff) * kUnitsPerSecond;
    // One hour east of UTC adds 36,000,000,000 units. West of UTC an early time could fall below
    // zero, where it is held at 0.
    const int64_t shifted = static_cast<int64_t>(value) + offset;
    *local = FromValue(shifted < 0 ? 0 : static_cast<uint64_t>(shifted));
    return TRUE;
}

LONG CompareFileTime(const FILETIME* first, const FILETIME* second) {
    if (!first || !second)
        return 0;
    // The values are compared and not subtracted, as their difference may not fit in a LONG.
    const uint64_t a = ToValue(*first);
    const uint64_t b = ToValue(*second);
    return a < b ? -1 : a > b ? 1 : 0;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (count) {
        uint64_t timebase = 0;
        GetTimebase(&timebase);
        count->QuadPart = static_cast<LONGLONG>(timebase);
    }
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (frequency)
        frequency->QuadPart = static_cast<LONGLONG>(GetMacTimingPerformanceFrequency());
    return TRUE;
}
