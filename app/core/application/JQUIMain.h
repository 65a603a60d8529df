#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "app/core/application/JQUIScreen.h"
#include "ui/core/VXWin.h"

namespace nPendra {

class cIJQUIController;

// The main menu's screen interface.
class cIJQUIMain : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x2C9A4E90;

    // The screen's window (the object itself), borrowed.
    virtual cIVXWin* AsIVXWin() = 0;
    // The controller found by Init, borrowed; null before Init and after Shutdown.
    virtual cIJQUIController* GetUIController() = 0;

protected:
    ~cIJQUIMain() = default;
};

// The main menu (mode 4): the frame script, the language's title window, and the build and parts buttons.
// The first main menu of the process stays up for at least 4000 ms: the time counts while a main menu is
// initialised or painted, and a button pressed earlier waits out the rest under the busy cursor before
// its mode is asked for. The remaining time is shared by every main menu and spent only once. Main thread.
class cJQUIMain : public cJQUIScreen<cIJQUIMain> {
public:
    // The clock the wait reads: milliseconds, wrapping at 32 bits.
    using tTickClock = uint32_t (*)();
    static constexpr int32_t kStartWait = 4000;
    // The frame's windows shown for English (170) and for the other languages (187).
    static constexpr uint32_t kEnglishTitleID = 170;
    static constexpr uint32_t kLocalTitleID = 187;

    cJQUIMain() = default;

    // Once: the window and the frame script, or-ed; with the controller found, lighting off and the age
    // and gender buttons disabled; the title window of the current language shown.
    bool Init() override;
    // Spends the time since the last tick while some remains, then paints.
    bool VXPaint() override;
    // 0x502 asks for mode 2 and 0x503 for mode 5, each after the rest of the start wait.
    bool VXOnCommand(uintptr_t command, uintptr_t value) override;

    // The process-wide wait: the milliseconds left, and the clock (null restores GetTickCount). For tests:
    // ResetStartWait puts the full wait back.
    static int32_t RemainingStartWait();
    static void SetTickClock(tTickClock clock);
    static void ResetStartWait();

protected:
    ~cJQUIMain() override = default;

private:
    // Takes the ticks since the last one off the remaining time.
    static void SpendElapsed();
};

} // namespace nPendra
