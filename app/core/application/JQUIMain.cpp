/*
 * Runs the main menu window and holds back its mode switches until a wait shared by the process is
 * used up. Init sets the starting tick, each paint takes the elapsed time off while the wait
 * lasts, and a button press sits out the rest before its mode goes to the controller. Init must
 * come before the first paint, since time is measured from the last stored tick.
 */
#include "app/core/application/JQUIMain.h"

#include <cstdint>

#include "app/core/JQUIController.h"
#include "app/core/application/internal/JQUIScreenSupport.h"
#include "framework/KJServiceGetters.h"
#include "shell/KRNConvertTime.h"
#include "system/KJThread.h"
#include "text/KJLanguageManager.h"

namespace nPendra {
namespace {

constexpr uint32_t kEnglish = 1;
constexpr uint32_t kWaitStepMicroseconds = 1000;

uint32_t SystemTicks() {
    return static_cast<uint32_t>(GetTickCount());
}

// Shared by every main menu of the process.
struct tStartWait {
    int32_t remaining = cJQUIMain::kStartWait;
    uint32_t lastTick = 0;
    cJQUIMain::tTickClock clock = &SystemTicks;
};

tStartWait& StartWait() {
    static tStartWait sWait;
    return sWait;
}

void ShowOrHide(cIVXWin* parent, uint32_t id, bool show) {
    if (cIVXWin* window = parent->GetChildWindowFromIDRecursive(id)) {
        if (show) {
            window->ShowWindow();
        } else {
            window->HideWindow();
        }
    }
}

} // namespace

int32_t cJQUIMain::RemainingStartWait() {
    return StartWait().remaining;
}

// The stored tick still belongs to the old clock, so ResetStartWait or Init has to follow before
// time is spent.
void cJQUIMain::SetTickClock(tTickClock clock) {
    StartWait().clock = clock != nullptr ? clock : &SystemTicks;
}

void cJQUIMain::ResetStartWait() {
    StartWait().remaining = kStartWait;
    StartWait().lastTick = StartWait().clock();
}

void cJQUIMain::SpendElapsed() {
    tStartWait& wait = StartWait();
    const uint32_t now = wait.clock();
    // Unsigned: across the wrap of the tick count the difference is still the few milliseconds elapsed.
    const uint32_t elapsed = now - wait.lastTick;
    // Worked in 64 bits because the elapsed count can exceed an int32_t: 4000 less 4294967295 is
    // -4294963295, which is then held at INT32_MIN.
    const int64_t remaining = int64_t(wait.remaining) - int64_t(elapsed);
    wait.remaining = remaining < INT32_MIN ? INT32_MIN : int32_t(remaining);
    wait.lastTick = now;
}

bool cJQUIMain::Init() {
    if (mInitialised) {
        return true;
    }
    // Taken before the script loads, so loading time counts towards the wait, while time spent
    // between two menus does not.
    StartWait().lastTick = StartWait().clock();
    mInitialised = cVXWin::Init();
    if (mUIController == nullptr) {
        mUIController = nScreens::FindUIController();
    }
    if (mUIController != nullptr) {
        mUIController->SetLightingState(false);
    }
    // LoadScript stands on the left so that it runs in any case; with the operands swapped, a
    // successful window set-up would skip it.
    mInitialised = nScreens::LoadScript(nScreens::kFrameScript, this) || mInitialised;
    if (mUIController != nullptr) {
        mUIController->EnableAgeGenderButtons(false);
    }
    cIVXLanguageManager* languages = KJ::LM();
    const bool english = languages != nullptr && languages->GetCurrentLanguage() == kEnglish;
    ShowOrHide(this, kEnglishTitleID, english);
    ShowOrHide(this, kLocalTitleID, !english);
    return mInitialised;
}

bool cJQUIMain::VXPaint() {
    if (StartWait().remaining >= 0) {
        SpendElapsed();
    }
    return cVXWin::VXPaint();
}

bool cJQUIMain::VXOnCommand(uintptr_t command, uintptr_t value) {
    if (command != nScreens::kCmdButtonPressed) {
        return false;
    }
    cIJQUIController::eUIModes mode;
    if (value == 0x502) {
        mode = cIJQUIController::kUIModeBuildKivo;
    } else if (value == 0x503) {
        mode = cIJQUIController::kUIModeParts;
    } else {
        return false;
    }
    // The first screen of the program stays up for its full time; nothing else runs meanwhile.
    nScreens::SetCursor(nScreens::kBusyCursor);
    // The clock ends this loop, not the number of sleeps, so a clock given to SetTickClock must
    // advance. With the wait already spent the loop is not entered.
    while (StartWait().remaining > 0) {
        SpendElapsed();
        cKJThread::SleepCurrentThread(kWaitStepMicroseconds);
    }
    nScreens::SetCursor(nScreens::kArrowCursor);
    if (mUIController != nullptr) {
        mUIController->SetUIMode(mode);
    }
    return true;
}

} // namespace nPendra
