#include "app/core/application/JQUIMain.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/core/application/tests/program/JQUIControllerProgram.h"
#include "framework/KJAutoRefCount.h"
#include "text/KJLanguageManager.h"

// The main menu on the controller, with the start wait read from a test clock.
namespace {

using nPendra::cIJQUIController;
using nPendra::cIJQUIMain;
using nPendra::cJQUIMain;
using nPendra::controllertest::UIControllerProgram;

// The test clock: each read advances it by `step` milliseconds, as time passes during the busy wait, and
// notes the cursor of the moment.
struct tClock {
    uint32_t now = 0;
    uint32_t step = 0;
    uint32_t reads = 0;
    std::vector<uint32_t> cursors;
};
tClock sClock;

uint32_t ReadClock() {
    ++sClock.reads;
    cIVXCursorManager* cursors = KJ::WM()->GetCursorManager();
    sClock.cursors.push_back(cursors->GetCursor() == cursors->GetCursor(15) ? 15 : 1);
    const uint32_t now = sClock.now;
    sClock.now += sClock.step;
    return now;
}

class JQUIMain : public UIControllerProgram {
protected:
    void SetUp() override {
        UIControllerProgram::SetUp();
        sClock = {};
        sClock.now = 0x10000;
        cJQUIMain::SetTickClock(&ReadClock);
        cJQUIMain::ResetStartWait();
    }
    void TearDown() override {
        cJQUIMain::SetTickClock(nullptr);
        UIControllerProgram::TearDown();
    }
    // A click on a main-menu button `at` milliseconds after the menu appeared, with the clock moving
    // `step` milliseconds per read during the wait: the milliseconds of the clock the click took.
    uint32_t ClickAfter(uint32_t at, uint32_t button, uint32_t step = 10) {
        sClock.now += at;
        sClock.step = step;
        sClock.cursors.clear();
        const uint32_t start = sClock.now;
        EXPECT_TRUE(Press(controller->Screen(), button));
        sClock.step = 0;
        return sClock.now - start;
    }
};

TEST_F(JQUIMain, IsTheScreenOfTheMainMenuMode) {
    SwitchTo(cIJQUIController::kUIModeMain);
    cIVXWin* screen = controller->Screen();
    ASSERT_NE(screen, nullptr);
    cKJAutoRefCount<cIJQUIMain> menu;
    ASSERT_TRUE(screen->QueryInterface(cIJQUIMain::kIID, menu.AsPPVoidParam()));
    EXPECT_EQ(menu->AsIVXWin(), screen);
    EXPECT_EQ(menu->GetUIController(),
              static_cast<cIJQUIController*>(controller.operator nPendra::controllertest::TestController*()));
    // The frame script is loaded into it.
    EXPECT_NE(screen->GetChildWindowFromIDRecursive(nQVSampleGame::kFrameTopID), nullptr);
    EXPECT_NE(screen->GetChildWindowFromIDRecursive(nQVSampleGame::kFrameBuildButtonID), nullptr);
}

// The frame's English title (170) shows only for English (language 1), the other one (187) otherwise.
TEST_F(JQUIMain, ShowsTheTitleOfTheCurrentLanguage) {
    cIVXLanguageManager* languages = KJ::LM();
    ASSERT_NE(languages, nullptr);
    const uint32_t before = languages->GetCurrentLanguage();
    for (uint32_t language : {1u, 2u}) {
        SCOPED_TRACE(language);
        languages->AddAvailableLanguage(language);
        ASSERT_TRUE(languages->SetCurrentLanguage(language));
        cKJAutoRefCount<cJQUIMain> menu(new cJQUIMain());
        cKJAutoRefCount<cVXWin> english(new cVXWin());
        cKJAutoRefCount<cVXWin> local(new cVXWin());
        english->SetID(cJQUIMain::kEnglishTitleID);
        local->SetID(cJQUIMain::kLocalTitleID);
        ASSERT_TRUE(menu->ChildAdd(english));
        ASSERT_TRUE(menu->ChildAdd(local));
        (language == 1 ? english : local)->HideWindow();
        ASSERT_TRUE(controller->ChildAdd(menu)) << "Init runs as the screen joins the controller";
        EXPECT_EQ(english->IsVisible(), language == 1);
        EXPECT_EQ(local->IsVisible(), language != 1);
        controller->ChildDelete(menu);
    }
    languages->SetCurrentLanguage(before);
}

TEST_F(JQUIMain, AnEarlyClickWaitsOutTheFirstFourSecondsUnderTheBusyCursor) {
    SwitchTo(cIJQUIController::kUIModeMain);
    const uint32_t waited = ClickAfter(1000, 0x502);
    EXPECT_GE(waited, 3000u);
    EXPECT_LE(waited, 3020u);
    ASSERT_FALSE(sClock.cursors.empty());
    for (uint32_t cursor : sClock.cursors) {
        EXPECT_EQ(cursor, 15u);
    }
    EXPECT_EQ(CursorId(), 1u);
    EXPECT_LE(cJQUIMain::RemainingStartWait(), 0);
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeBuildKivo);

    // The time is spent once per process: a second main menu answers at once.
    Tick();
    SwitchTo(cIJQUIController::kUIModeMain);
    EXPECT_LE(ClickAfter(0, 0x503), 10u);
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeParts);
}

TEST_F(JQUIMain, ALateClickSwitchesAtOnce) {
    SwitchTo(cIJQUIController::kUIModeMain);
    EXPECT_LE(ClickAfter(5000, 0x503), 10u);
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeParts);
    EXPECT_FALSE(Press(controller->Screen(), 0x504)) << "another button is not the menu's";
}

TEST_F(JQUIMain, PaintingSpendsTheTimeDownToZeroOrJustBelow) {
    SwitchTo(cIJQUIController::kUIModeMain);
    cIVXWin* screen = controller->Screen();
    for (int frame = 0; frame < 30; ++frame) {
        sClock.now += 300;
        screen->VXPaint();
    }
    EXPECT_EQ(cJQUIMain::RemainingStartWait(), 4000 - 14 * 300) << "once spent, painting stops counting";
    EXPECT_LE(ClickAfter(0, 0x502), 10u);
}

// The tick count wraps after 49.7 days; the time across the wrap is the few milliseconds that passed.
TEST_F(JQUIMain, TheTickCountWrapDoesNotRestartTheWait) {
    sClock.now = 0xFFFFF000;
    cJQUIMain::ResetStartWait();
    SwitchTo(cIJQUIController::kUIModeMain);
    sClock.now = 0x00000800;
    controller->Screen()->VXPaint();
    EXPECT_EQ(cJQUIMain::RemainingStartWait(), 4000 - 0x1800);
    EXPECT_LE(ClickAfter(0, 0x502), 10u);
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeBuildKivo);
}

} // namespace
