#pragma once

#include <cstdint>

#include "shell/Win32Message.h"

// The ten timers of the Win32 emulation. A timer due at t is reported by the first PeekMessageA
// after t as a WM_TIMER {hwnd, wParam = id, lParam = procedure, time = due time}; taking it
// reschedules it one interval after the moment it was taken, so a late timer fires once, never in
// bursts. Times compare across the wrap of GetTickCount. Main thread only.

typedef void (*TIMERPROC)(HWND hwnd, UINT message, UINT_PTR id, DWORD time);

constexpr UINT kTimerSlotCount = 10;
// Longer intervals are cut to this one, so that a due time always lies ahead of the clock.
constexpr UINT kMaximumTimerInterval = 0x7FFFFFFF;

// Starts a timer of `elapse` milliseconds. A timer of the same window and id is replaced. Returns,
// for a window, the id (1 for id 0); without a window, the slot number 1-10, which is the id to
// pass to KillTimer. 0 when all ten slots are in use.
UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC procedure);
// Stops the timer of the window and id, or, without a window, the windowless timer of slot `id`
// (1-10). False when there is no such timer.
BOOL KillTimer(HWND hwnd, UINT_PTR id);
// The most overdue timer (the lower slot on a tie) as a WM_TIMER; with PM_REMOVE it is rescheduled.
// False, with `msg` untouched, when no timer is overdue.
bool PeekTimerQueue(tagMSG* msg, UINT remove);

namespace KRN {

// Stops every timer of a window; a window that is destroyed calls it.
void KillWindowTimers(HWND hwnd);
// Milliseconds until the next timer becomes overdue: 0 when one already is, and
// vx::host::EventSource::kWaitForever when no timer runs.
uint32_t TimeUntilNextTimer();
// Makes the timers read the clock from `clock` instead of GetTickCount; null restores it.
void SetTimerClockForTesting(DWORD (*clock)());

} // namespace KRN
