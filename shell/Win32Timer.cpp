#include "shell/Win32Timer.h"

#include <algorithm>
#include <array>

#include "host/VXHostEvents.h"
#include "shell/KRNConvertTime.h"

namespace {

struct TimerSlot {
    bool inUse;
    DWORD due;
    UINT interval;
    UINT_PTR id;
    TIMERPROC procedure;
    HWND hwnd;
};

std::array<TimerSlot, kTimerSlotCount> sTimers{};
DWORD (*sClock)() = nullptr;

DWORD Now() {
    return sClock ? sClock() : GetTickCount();
}

// How far `now` lies past `due`, negative when `due` is still ahead. The difference is taken
// modulo 2^32, so it stays right when the clock wraps between the two.
int32_t Lateness(DWORD now, DWORD due) {
    return static_cast<int32_t>(now - due);
}

} // namespace

UINT_PTR SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC procedure) {
    if (hwnd) {
        const auto same = std::find_if(sTimers.begin(), sTimers.end(), [&](const TimerSlot& slot) {
            return slot.hwnd == hwnd && slot.id == id;
        });
        if (same != sTimers.end())
            KillTimer(hwnd, id);
    }
    const auto free =
        std::find_if(sTimers.begin(), sTimers.end(), [](const TimerSlot& slot) { return !slot.inUse; });
    if (free == sTimers.end())
        return 0;
    const UINT interval = std::min(elapse, kMaximumTimerInterval);
    *free = TimerSlot{true, Now() + interval, interval, id, procedure, hwnd};
    if (hwnd)
        return id == 0 ? 1 : id;
    return static_cast<UINT_PTR>(free - sTimers.begin()) + 1;
}

BOOL KillTimer(HWND hwnd, UINT_PTR id) {
    if (hwnd) {
        for (TimerSlot& slot : sTimers) {
            if (slot.inUse && slot.hwnd == hwnd && slot.id == id) {
                slot = TimerSlot{};
                return TRUE;
            }
        }
        return FALSE;
    }
    if (id < 1 || id > kTimerSlotCount)
        return FALSE;
    TimerSlot& slot = sTimers[id - 1];
    if (!slot.inUse || slot.hwnd)
        return FALSE;
    slot = TimerSlot{};
    return TRUE;
}

bool PeekTimerQueue(tagMSG* msg, UINT remove) {
    if (!msg)
        return false;
    const DWORD now = Now();
    TimerSlot* chosen = nullptr;
    int32_t chosenLateness = 0;
    for (TimerSlot& slot : sTimers) {
        if (!slot.inUse)
            continue;
        // A timer exactly due in this millisecond waits for the next one.
        const int32_t lateness = Lateness(now, slot.due);
        if (lateness > chosenLateness) {
            chosen = &slot;
            chosenLateness = lateness;
        }
    }
    if (!chosen)
        return false;
    *msg = tagMSG{chosen->hwnd, WM_TIMER,    chosen->id, reinterpret_cast<LPARAM>(chosen->procedure),
                  chosen->due,  POINT{0, 0}, 0,          0};
    // Taking a timer is tested by its PM_REMOVE bit, as the queue does: PM_REMOVE | PM_NOYIELD must
    // not hand the same timer out on every pass.
    if (remove & PM_REMOVE)
        chosen->due = now + chosen->interval;
    return true;
}

namespace KRN {

void KillWindowTimers(HWND hwnd) {
    if (!hwnd)
        return;
    for (TimerSlot& slot : sTimers) {
        if (slot.inUse && slot.hwnd == hwnd)
            slot = TimerSlot{};
    }
}

uint32_t TimeUntilNextTimer() {
    const DWORD now = Now();
    uint32_t wait = vx::host::EventSource::kWaitForever;
    for (const TimerSlot& slot : sTimers) {
        if (!slot.inUse)
            continue;
        // Overdue means one millisecond past the due time.
        const int64_t ahead = -static_cast<int64_t>(Lateness(now, slot.due)) + 1;
        wait = std::min<uint32_t>(wait, ahead <= 0 ? 0 : static_cast<uint32_t>(ahead));
    }
    return wait;
}

void SetTimerClockForTesting(DWORD (*clock)()) {
    sClock = clock;
}

} // namespace KRN
