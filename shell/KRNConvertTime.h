#pragma once

#include <cstdint>
#include <ctime>

#include "shell/Win32Types.h"

// Clock epochs and the millisecond clock of the emulation. Any thread.

// Seconds since 1970 as a file time (100-nanosecond units since 1601). A null out does nothing.
void TimetToFileTime(time_t seconds, FILETIME* fileTime);
// Mac seconds (since 1904) as seconds since 1970. A null out does nothing.
void MacSecondsToTimet(uint32_t macSeconds, time_t* seconds);

// The processor's time base: the monotonic clock in nanoseconds. A null out does nothing.
void GetTimebase(uint64_t* timebase);
// The time base counts nanoseconds, so the clock needs no set-up; kept for the start-up sequence,
// which calls it first. The clocks below work without it.
void InitMilliseconds();
// Units of GetTimebase per second (1e9).
double GetMacTimingPerformanceFrequency();
// Milliseconds of the monotonic clock, wrapping after about 49.7 days. One clock read, no allocation.
DWORD GetTickCount();
DWORD timeGetTime();
// The local date and time; day of week 0 is Sunday; milliseconds are 0. A null out does nothing.
void GetLocalTime(SYSTEMTIME* localTime);
