/*
 * Checks the build screen as the controller shows it: its interfaces and windows, the modes its
 * buttons ask for and its own toggle. Each test switches to the build mode, whose tick makes the
 * screen, and the button tests send commands straight to it. A press changes only the requested
 * mode until the next tick, so one screen can serve several presses.
 */
#include "app/core/application/JQUIBuildKivo.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "app/core/application/tests/program/JQUIControllerProgram.h"
#include "framework/KJAutoRefCount.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/library/VXWinUtils.h"

namespace {

using nPendra::cIJQUIBuildKivo;
using nPendra::cIJQUIController;
using nPendra::controllertest::UIControllerProgram;

class JQUIBuildKivo : public UIControllerProgram {
protected:
    // False when the button is missing as well as when it is released.
    bool BuildToggledOn() {
        cKJAutoRefCount<cIVXWinBtn> button;
        return controller->Screen()->GetChildAsRecursive(0x502, cIVXWinBtn::kIID, button.AsPPVoidParam()) &&
               button->IsOn();
    }
};

TEST_F(JQUIBuildKivo, LoadsTheBuildingScriptIntoTheFramesScreenArea) {
    SwitchTo(cIJQUIController::kUIModeBuildKivo);
    cIVXWin* screen = controller->Screen();
    ASSERT_NE(screen, nullptr);
    cKJAutoRefCount<cIJQUIBuildKivo> build;
    ASSERT_TRUE(screen->QueryInterface(cIJQUIBuildKivo::kIID, build.AsPPVoidParam()));
    EXPECT_EQ(build->AsIVXWin(), screen);
    EXPECT_NE(build->GetUIController(), nullptr);
    cIVXWin* area = screen->GetChildWindowFromIDRecursive(nQVSampleGame::kFrameScreenID);
    ASSERT_NE(area, nullptr);
    EXPECT_NE(area->GetChildWindowFromIDRecursive(0xD000), nullptr);
}

TEST_F(JQUIBuildKivo, ItsButtonsAskForTheirModes) {
    SwitchTo(cIJQUIController::kUIModeBuildKivo);
    struct Case {
        uint32_t button;
        int mode;
    };
    for (const Case& c : {Case{0x503, 5}, Case{0xD002, 11}, Case{0xD003, 1}, Case{0xD004, 4}}) {
        SCOPED_TRACE(c.button);
        EXPECT_TRUE(Press(controller->Screen(), c.button));
        EXPECT_EQ(controller->RequestedMode(), c.mode);
        // Asking for the current mode again withdraws the request, so the screen stays for the
        // next case.
        controller->SetUIMode(cIJQUIController::kUIModeBuildKivo);
    }
    // False means that nobody took the press, unlike the four buttons above.
    EXPECT_FALSE(Press(controller->Screen(), 0xD005));
}

TEST_F(JQUIBuildKivo, ItsOwnToggleStaysPressed) {
    SwitchTo(cIJQUIController::kUIModeBuildKivo);
    ASSERT_TRUE(BuildToggledOn()) << "the controller presses it for mode 2";
    // A click releases a toggle before the button reports it; the screen presses it again.
    nsVXWinUtils::SetButtonToggleState(controller->Screen(), 0x502, false);
    cIVXWin* screen = controller->Screen();
    EXPECT_TRUE(Press(screen, 0x502));
    EXPECT_TRUE(BuildToggledOn());
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeBuildKivo);
    // A tick would carry out a pending switch; the unchanged pointer shows that the press asked
    // for none.
    Tick();
    EXPECT_EQ(controller->Screen(), screen);
}

} // namespace
