/*
 * Drives the parts screen through a running UI controller. A test switches the mode, takes the
 * screen the controller then holds, presses buttons by id and checks either which panel is visible
 * or which mode the controller was asked for. The screen belongs to the controller, so the tests
 * only borrow it and the windows found in it.
 */
#include "app/core/application/JQUIParts.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "app/core/application/tests/program/JQUIControllerProgram.h"
#include "framework/KJAutoRefCount.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/library/VXWinUtils.h"

namespace {

using nPendra::cIJQUIController;
using nPendra::cIJQUIParts;
using nPendra::cJQUIParts;
using nPendra::controllertest::UIControllerProgram;

// The helpers ask the controller for its screen at each call, so a SwitchTo that gives a screen
// has to come first.
class JQUIParts : public UIControllerProgram {
protected:
    bool Shown(uint32_t id) {
        cIVXWin* window = controller->Screen()->GetChildWindowFromIDRecursive(id);
        return window != nullptr && window->IsVisible();
    }
    // Each of the two checks also wants the other panel hidden, so both fail when both panels show
    // or neither does.
    bool TopPanelShown() { return Shown(cJQUIParts::kTopPanelID) && !Shown(cJQUIParts::kPartsPanelID); }
    bool PartsPanelShown() { return Shown(cJQUIParts::kPartsPanelID) && !Shown(cJQUIParts::kTopPanelID); }
};

TEST_F(JQUIParts, ModeFiveOpensTheTopPanelAndModeSixThePartsPanel) {
    SwitchTo(cIJQUIController::kUIModeParts);
    ASSERT_NE(controller->Screen(), nullptr);
    cKJAutoRefCount<cIJQUIParts> parts;
    ASSERT_TRUE(controller->Screen()->QueryInterface(cIJQUIParts::kIID, parts.AsPPVoidParam()));
    // The interface's window is the screen itself, not a child of it.
    EXPECT_EQ(parts->AsIVXWin(), controller->Screen());
    EXPECT_TRUE(TopPanelShown());
    SwitchTo(cIJQUIController::kUIModePartsSubMode);
    EXPECT_TRUE(PartsPanelShown());
}

TEST_F(JQUIParts, ItsButtonsAskForTheirModesOrChangePanels) {
    SwitchTo(cIJQUIController::kUIModeParts);
    cIVXWin* screen = controller->Screen();
    EXPECT_TRUE(Press(screen, 0x1111));
    EXPECT_TRUE(PartsPanelShown());
    struct Case {
        uint32_t button;
        int mode;
    };
    for (const Case& c : {Case{0x1211, 13}, Case{0x1212, 21}, Case{0x1213, 12}, Case{0x1112, 8},
                          Case{0x1113, 4}, Case{0x502, 2}}) {
        SCOPED_TRACE(c.button);
        EXPECT_TRUE(Press(screen, c.button));
        EXPECT_EQ(controller->RequestedMode(), c.mode);
        // Going back to the parts mode keeps one case's request from passing for the next one's.
        controller->SetUIMode(cIJQUIController::kUIModeParts);
    }
    EXPECT_TRUE(Press(screen, 0x1214));
    EXPECT_TRUE(TopPanelShown());
    EXPECT_FALSE(Press(screen, 0x1215));

    // Its own toggle stays pressed and changes nothing.
    nsVXWinUtils::SetButtonToggleState(screen, 0x503, false);
    // The toggle was switched off just above, so IsOn below holds only if the press turned it on
    // again.
    EXPECT_TRUE(Press(screen, 0x503));
    cKJAutoRefCount<cIVXWinBtn> button;
    ASSERT_TRUE(screen->GetChildAsRecursive(0x503, cIVXWinBtn::kIID, button.AsPPVoidParam()));
    EXPECT_TRUE(button->IsOn());
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeParts);
}

// The panels are found by id; a screen without both changes nothing.
TEST_F(JQUIParts, WithoutBothPanelsThePanelModeChangesNothing) {
    SwitchTo(cIJQUIController::kUIModeParts);
    cIVXWin* screen = controller->Screen();
    cIVXWin* top = screen->GetChildWindowFromIDRecursive(cJQUIParts::kTopPanelID);
    cIVXWin* partsPanel = screen->GetChildWindowFromIDRecursive(cJQUIParts::kPartsPanelID);
    ASSERT_NE(top, nullptr);
    ASSERT_NE(partsPanel, nullptr);
    // With the parts panel gone and the top panel hidden, button 0x1214 is still handled but must
    // not show the top panel, as it does when both exist.
    ASSERT_TRUE(partsPanel->GetParentWin()->ChildDeleteAbsolute(partsPanel));
    top->HideWindow();
    EXPECT_TRUE(Press(screen, 0x1214));
    EXPECT_FALSE(top->IsVisible());
}

} // namespace
