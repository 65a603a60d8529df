/*
 * Converts between clock epochs with fixed 64-bit offsets and supplies the emulation's clocks. The
 * time base and both tick counts come from the same monotonic clock, so they agree with each other
 * and do not jump when the system date is set; GetLocalTime reads the calendar clock instead.
 */
#include "shell/KRNConvertTime.h"

namespace {

constexpr int64_t kFileTimeOf1970 = 116444736000000000LL;
constexpr int64_t kFileTimeUnitsPerSecond = 10000000;
// 66 years with 17 leap days: 24107 days of 86400 seconds.
constexpr int64_t kMacSecondsOf1970 = 2082844800;
constexpr uint64_t kTimebaseUnitsPerSecond = 1000000000;
constexpr uint64_t kTimebaseUnitsPerMillisecond = kTimebaseUnitsPerSecond / 1000;

uint64_t ReadTimebase() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * kTimebaseUnitsPerSecond + static_cast<uint64_t>(now.tv_nsec);
}

} // namespace

void TimetToFileTime(time_t seconds, FILETIME* fileTime) {
    if (!fileTime)
        return;
    // Summed as signed 64-bit, so times before 1970 work too: -1 gives 116444735990000000.
    const uint64_t value =
        static_cast<uint64_t>(static_cast<int64_t>(seconds) * kFileTimeUnitsPerSecond + kFileTimeOf1970);
    fileTime->dwLowDateTime = static_cast<DWORD>(value);
    fileTime->dwHighDateTime = static_cast<DWORD>(value >> 32);
}

// The seconds are widened before the subtraction, so dates before 1970 come out negative instead
// of wrapping: 0 gives -2082844800.
void MacSecondsToTimet(uint32_t macSeconds, time_t* seconds) {
    if (!seconds)
        return;
    *seconds = static_cast<time_t>(static_cast<int64_t>(macSeconds) - kMacSecondsOf1970);
}

void GetTimebase(uint64_t* timebase) {
    if (timebase)
        *timebase = ReadTimebase();
}

void InitMilliseconds() {}

double GetMacTimingPerformanceFrequency() {
    return static_cast<double>(kTimebaseUnitsPerSecond);
}

// Because the count wraps, intervals must be taken by unsigned 32-bit subtraction: from 0xFFFFFFF0
// to 0x10 is 32 milliseconds.
DWORD GetTickCount() {
    // Whole milliseconds by integer division: a floating-point factor would truncate some exact
    // millisecond boundaries to the millisecond before.
    return static_cast<DWORD>(ReadTimebase() / kTimebaseUnitsPerMillisecond);
}

DWORD timeGetTime() {
    return GetTickCount();
}

void GetLocalTime(SYSTEMTIME* localTime) {
    if (!localTime)
        return;
    const time_t now = time(nullptr);
    tm parts;
    // When the conversion fails, the output keeps its former contents.
    if (!localtime_r(&now, &parts))
        return;
    // tm counts years from 1900 and months from 0, so both are shifted; the weekday needs no
    // change.
    localTime->wYear = static_cast<WORD>(parts.tm_year + 1900);
    localTime->wMonth = static_cast<WORD>(parts.tm_mon + 1);
    localTime->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    localTime->wDay = static_cast<WORD>(parts.tm_mday);
    localTime->wHour = static_cast<WORD>(parts.tm_hour);
    localTime->wMinute = static_cast<WORD>(parts.tm_min);
    localTime->wSecond = static_cast<WORD>(parts.tm_sec);
    localTime->wMilliseconds = 0;
}
