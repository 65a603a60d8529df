/*
 * Tests the message box control along two routes. Show adds a box to the main window as an
 * ordinary child, so that a test can read its layout, while MessageBox runs the manager's blocking
 * call and lets a ModalScript post the input that ends it. The fixture gives the manager the
 * function that creates boxes before a test and takes it back afterwards. A box starts up inside
 * ChildAdd, which is why a bad button set shows there and not in CreateDlg. Expected positions
 * build on the measured heights of the title and message, because these depend on the font.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "framework/VXMessageServer.h"
#include "testing/VXPictureCheck.h"
#include "ui/controls/VXWinControlsCOMDirector.h"
#include "ui/controls/VXWinMsgBox.h"
#include "ui/controls/tests/VXControlsTestHost.h"
#include "ui/controls/tests/VXModalScript.h"
#include "ui/core/VXWinMgrBase.h"

namespace {

using Box = cVXWinMsgBox;
using vx::controlstest::ControlsTest;
using vx::controlstest::ModalScript;

// Copies by the stored length, so the result does not depend on a terminating zero.
std::string Text(const cIVXString& text) {
    return std::string(text.Data(), text.Strlen());
}

class VXWinMsgBox : public ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        // An ASSERT that fails in the base SetUp only leaves that function, so without this check
        // the next line could use a manager that was never made.
        if (HasFatalFailure()) {
            return;
        }
        manager->SetMsgBoxFallback(&cVXWinMsgBox::CreateForWindowManager);
    }
    void TearDown() override {
        // The fallback goes first, while the manager is still there to take the call.
        manager->SetMsgBoxFallback(nullptr);
        ControlsTest::TearDown();
    }
    // A box of the texts and style shown on the main window; null when its Init failed.
    Box* Show(const char* message, const char* title, uint32_t style) {
        // The caller gets a plain pointer that carries no reference of its own, so it must not be
        // used once the window is destroyed.
        cKJAutoRefCount<Box> box(new Box());
        EXPECT_TRUE(box->CreateDlg(cKJString(message), cKJString(title), style));
        if (!main->ChildAdd(box->AsIVXWin())) {
            return nullptr;
        }
        OwnWin(box->AsIVXWin());
        return box;
    }
    cIVXWin* Child(Box* box, uint32_t id) { return box->AsIVXWin()->GetChildWindowFromID(id); }
    // Blocks until the box ends and returns its result. When no input ends the box within the
    // patience, the script's watchdog does, and the result is ModalScript::kStuck.
    int32_t MessageBox(const char* message, const char* title, uint32_t style, ModalScript& script,
                       std::chrono::milliseconds patience = std::chrono::seconds(20)) {
        return script.Run(program->DeviceCanvas()->Handle(), patience, [&] {
            return manager->VXMsgBox(cKJString(message), cKJString(title), style, false, 0);
        });
    }

    const char* const kQuestion = "Save the changes to the project before closing it?";
    // Tall enough at the least width that the width search widens the box.
    const char* const kLongQuestion =
        "The project has changes that are not saved yet. Closing it now loses the new textures, the "
        "edited colours and every change to the preview since it was last saved. Save the changes to the "
        "project before closing it, so that they are kept for the next session?";
};

TEST_F(VXWinMsgBox, AYesNoBoxLaysOutItsTitleMessageAndButtonsCentred) {
    Box* box = Show(kLongQuestion, "Morphery", 3);
    ASSERT_NE(box, nullptr);
    cIVXWin* window = box->AsIVXWin();
    cIVXWin* title = box->GetTitleText()->AsIVXWin();
    cIVXWin* message = box->GetMessageText()->AsIVXWin();
    cIVXWin* yes = Child(box, Box::kMsgBoxYes);
    cIVXWin* no = Child(box, Box::kMsgBoxNo);
    ASSERT_NE(yes, nullptr);
    ASSERT_NE(no, nullptr);
    EXPECT_EQ(window->GetID(), Box::kWindowID);
    EXPECT_EQ(box->GetDefaultButton()->AsIVXWin(), yes);
    EXPECT_EQ(box->GetCancelButton()->AsIVXWin(), no);
    EXPECT_EQ(Text(yes->GetCaption()), "Yes");
    EXPECT_EQ(Text(no->GetCaption()), "No");

    // The message outgrew the row, so the content width is the box's less the frame.
    const int32_t content = window->GetW() - 8;
    ASSERT_GT(content, 216);
    // The width search has to end with a box more than twice as wide as its message is high.
    EXPECT_GT(content, 2 * message->GetH());
    // The 24 is three gaps of 8: above the title, between title and message, and between message
    // and buttons.
    const int32_t row = message->GetH() + 24 + title->GetH();
    // Two buttons of 100 with a gap of 8 take 208, and the rest of the content width is halved.
    // With a content width of 300, Yes starts at (300 - 208) / 2 + 8 = 54 and No at 162.
    EXPECT_EQ((std::vector<int32_t>{yes->GetL(), yes->GetT(), yes->GetW()}),
              (std::vector<int32_t>{(content - 208) / 2 + 8, row, 100}));
    EXPECT_EQ((std::vector<int32_t>{no->GetL(), no->GetT(), no->GetW()}),
              (std::vector<int32_t>{yes->GetL() + 108, row, 100}));
    EXPECT_EQ(window->GetH(), row + yes->GetH() + 8);
    EXPECT_EQ((std::vector<int32_t>{title->GetL(), title->GetT(), title->GetW()}),
              (std::vector<int32_t>{8, 8, window->GetW() - 16}));
    EXPECT_EQ((std::vector<int32_t>{message->GetL(), message->GetT(), message->GetW()}),
              (std::vector<int32_t>{8, title->GetB() + 8, window->GetW() - 16}));
    // The box is centred on a screen of 640 by 480.
    EXPECT_EQ((std::vector<int32_t>{window->GetL(), window->GetT()}),
              (std::vector<int32_t>{(640 - window->GetW()) / 2, (480 - window->GetH()) / 2}));
}

TEST_F(VXWinMsgBox, ButtonSetsTitlesAndNarrowMessages) {
    struct Case {
        const char* name;
        const char* title;
        uint32_t style;
        std::vector<uint32_t> ids;
    };
    // The ids stand in their order from left to right. The first is also the expected default
    // button and the last the expected cancel button, so reordering a row changes what is checked
    // below.
    const Case cases[] = {
        {"set 0, one word, no title", "", 0, {Box::kMsgBoxOK}},
        {"set 1", "", 1, {Box::kMsgBoxOK, Box::kMsgBoxCancel}},
        {"set 2", "Title", 2, {Box::kMsgBoxRetry, Box::kMsgBoxCancel}},
        {"high bits ignored", "", 0x00010003, {Box::kMsgBoxYes, Box::kMsgBoxNo}},
        {"set 4", "", 4, {Box::kMsgBoxYes, Box::kMsgBoxNo, Box::kMsgBoxCancel}},
        {"set 5", "Title", 5, {Box::kMsgBoxAbort, Box::kMsgBoxRetry, Box::kMsgBoxIgnore}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Box* box = Show("Done", c.title, c.style);
        ASSERT_NE(box, nullptr);
        cIVXWin* message = box->GetMessageText()->AsIVXWin();
        const bool titled = c.title[0] != 0;
        EXPECT_EQ(box->GetTitleText() != nullptr, titled);
        if (!titled) {
            EXPECT_EQ((std::vector<int32_t>{message->GetL(), message->GetT()}), (std::vector<int32_t>{8, 8}));
        }
        // The 24 stays even without a title. The message then starts at 8, so the buttons lie 16
        // below it instead of the 8 of a titled box.
        const int32_t row = message->GetH() + 24 + (titled ? box->GetTitleText()->AsIVXWin()->GetH() : 0);
        int32_t x = -1;
        for (uint32_t id : c.ids) {
            cIVXWin* button = Child(box, id);
            ASSERT_NE(button, nullptr) << std::hex << id;
            EXPECT_EQ(button->GetT(), row);
            // The first button has no left neighbour to measure from, hence the -1. A later one
            // starts 108 further on, its neighbour's width of 100 plus a gap of 8.
            EXPECT_TRUE(x < 0 || button->GetL() == x + 108);
            x = button->GetL();
        }
        EXPECT_EQ(box->GetDefaultButton()->GetID(), c.ids.front());
        EXPECT_EQ(box->GetCancelButton()->GetID(), c.ids.back());
        // "Done" is far narrower than a row of buttons, so here the buttons set the width. Three
        // of them span 3 * 100 + 2 * 8 = 316, and the last must still leave 8 at the right.
        EXPECT_GE(box->AsIVXWin()->GetW(), 208);
        EXPECT_LE(Child(box, c.ids.back())->GetR(), box->AsIVXWin()->GetW() - 8);
        manager->DestroyWindow(box->AsIVXWin());
    }
    Box* single = Show("Done", "", 0);
    ASSERT_NE(single, nullptr);
    // A lone button takes both roles, which is why Escape in an OK box answers OK.
    EXPECT_EQ(single->GetDefaultButton(), single->GetCancelButton());

    // Show also expects CreateDlg to succeed, so the refusal has to come from ChildAdd.
    EXPECT_EQ(Show("Done", "", 6), nullptr) << "set 6 has no buttons";
}

TEST_F(VXWinMsgBox, FactoryTextsCaptionTheButtonsAndTheWidthStaysOnTheScreen) {
    factory->SetDefaultText(Box::kMsgBoxYes, cKJAutoRefCount<cKJString>(new cKJString("Ja")));
    Box* box = Show("Done", "", 3);
    // Reset before the first ASSERT, so that an early return cannot leave the text in the factory.
    // The box took its caption while it was shown and keeps it.
    factory->SetDefaultText(Box::kMsgBoxYes, nullptr);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Text(Child(box, Box::kMsgBoxYes)->GetCaption()), "Ja");
    EXPECT_EQ(Text(Child(box, Box::kMsgBoxNo)->GetCaption()), "No");

    // A message of 300 lines is over 1280 high, so a box twice as wide as that would need more
    // than 2560. The search has to give up at the screen width of 640.
    std::string lines;
    for (int line = 0; line < 300; ++line) {
        lines += "A line of the report\n";
    }
    Box* tall = Show(lines.c_str(), "", 0);
    ASSERT_NE(tall, nullptr);
    EXPECT_LE(tall->AsIVXWin()->GetW(), 640);
    EXPECT_GT(tall->GetMessageText()->AsIVXWin()->GetH(), 2 * 640);
}

TEST_F(VXWinMsgBox, VXMsgBoxEndsWithTheButtonOrTheKeyOfTheBox) {
    // Where the buttons of the box will be, from a box of the same texts.
    Box* probe = Show(kQuestion, "Morphery", 3);
    ASSERT_NE(probe, nullptr);
    // Taken before the probe is destroyed. The modal box has the same texts and style and is
    // centred the same way, so its Yes button lands on the same spot.
    const cKJRect yes = Child(probe, Box::kMsgBoxYes)->GetAreaAbsolute();
    manager->DestroyWindow(probe->AsIVXWin());
    vx::controlstest::ControlsProgram::PumpHostQueue();

    // Counted after the probe has gone, so it is the number of children that a finished modal box
    // must leave behind.
    const uint32_t childCount = main->GetChildCount();
    cKJAutoRefCount<ModalScript> script(new ModalScript());
    // Runs while VXMsgBox is blocking, so the posted mouse messages are handled by the modal loop.
    // They make a full click on the middle of Yes.
    script->script = [&](cIVXWin*) {
        const int32_t x = (yes.left + yes.right) / 2;
        const int32_t y = (yes.top + yes.bottom) / 2;
        manager->VXWinMsgPost_Mouse(cIVXWin::kWinMsgMouseMove, x, y, 0);
        manager->VXWinMsgPost_Mouse(cIVXWin::kWinMsgMouseDownL, x, y, cIVXWin::kKeyFlagButtonL);
        manager->VXWinMsgPost_Mouse(cIVXWin::kWinMsgMouseUpL, x, y, 0);
    };
    EXPECT_EQ(MessageBox(kQuestion, "Morphery", 3, *script), int32_t(Box::kMsgBoxYes));
    EXPECT_EQ(main->GetChildCount(), childCount) << "the box leaves the main window";

    struct Case {
        const char* name;
        uint32_t style;
        uint32_t key;
        uint32_t modifiers;
        uint32_t result;
    };
    // Return answers with the default button, the first of the set. Escape and Alt+F4 answer with
    // the cancel button, the last one.
    const Case cases[] = {
        {"Return in a Yes/No box", 3, 0x0D, 0, Box::kMsgBoxYes},
        {"Escape in a Yes/No box", 3, 0x1B, 0, Box::kMsgBoxNo},
        {"Alt+F4 in an Abort/Retry/Ignore box", 5, 0x73, cIVXWin::kKeyFlagAlt, Box::kMsgBoxIgnore},
        {"Return in a Retry/Cancel box", 2, 0x0D, 0, Box::kMsgBoxRetry},
        {"Escape in an OK box", 0, 0x1B, 0, Box::kMsgBoxOK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Holds c by reference, which works because MessageBox returns before the loop moves on to
        // the next case.
        script->script = [&](cIVXWin* window) {
            manager->PostMessageToTarget(window, cIVXWin::kWinMsgKeyDown, c.key, c.modifiers, 0);
        };
        EXPECT_EQ(MessageBox("Go on?", "", c.style, *script), int32_t(c.result));
    }
    // F4 without Alt is no key of the box; the watchdog ends it.
    script->script = [&](cIVXWin* window) {
        manager->PostMessageToTarget(window, cIVXWin::kWinMsgKeyDown, 0x73, 0, 0);
    };
    // This wait is expected to run out, so it gets one second in place of the default twenty.
    EXPECT_EQ(MessageBox("Go on?", "", 3, *script, std::chrono::seconds(1)), int32_t(ModalScript::kStuck));

    // Set 6 fails in Init: the box is never shown.
    script->script = nullptr;
    EXPECT_EQ(MessageBox("Go on?", "", 6, *script), cIVXWinMgr::kModalFailed);
    EXPECT_EQ(main->GetChildCount(), childCount);
}

TEST_F(VXWinMsgBox, DraggingTheTitleOrTheBackgroundMovesTheBox) {
    struct Case {
        const char* name;
        bool onTitle;
    };
    for (const Case c : {Case{"title", true}, Case{"background", false}}) {
        SCOPED_TRACE(c.name);
        Box* box = Show(kQuestion, "Morphery", 3);
        ASSERT_NE(box, nullptr);
        cIVXWin* window = box->AsIVXWin();
        const cKJRect start = window->GetAreaAbsolute();
        const cKJRect title = box->GetTitleText()->AsIVXWin()->GetAreaAbsolute();
        // The background is grabbed 3 pixels inside the lower left corner. Title, message and
        // buttons keep 8 pixels from the edges, so no child window takes the press there.
        const int32_t x = c.onTitle ? title.left + 20 : start.left + 3;
        const int32_t y = c.onTitle ? (title.top + title.bottom) / 2 : start.bottom - 3;
        // The pauses keep press, move and release apart, so that the program can see the press
        // before the pointer moves.
        const std::string actions = "mousedown 1 sleep 0.2 mousemove --window $w " + std::to_string(x + 30) +
                                    " " + std::to_string(y + 20) + " sleep 0.2 mouseup 1";
        // Waiting for the dragging flag to clear as well means the release has been handled before
        // the position and the capture are checked.
        ASSERT_TRUE(program->XInput(x, y, actions, [&] {
            return window->GetL() == start.left + 30 && !window->GetFlag(cIVXWin::kWinFlagDragging);
        })) << "the drag never moved the box";
        EXPECT_EQ((std::vector<int32_t>{window->GetL(), window->GetT()}),
                  (std::vector<int32_t>{start.left + 30, start.top + 20}));
        EXPECT_EQ(manager->VXGetCapture(), nullptr);
        manager->DestroyWindow(window);
    }
}

TEST_F(VXWinMsgBox, AYesNoBoxMatchesItsPicture) {
    Box* box = Show("Save the changes?", "Morphery", 3);
    ASSERT_NE(box, nullptr);
    // Only the area of the box is compared, so the rest of the main window has no part in the
    // result.
    vx::testing::ExpectPicture(Frame(box->AsIVXWin()->GetAreaAbsolute()), "msgbox_yes_no");
}

TEST_F(VXWinMsgBox, TheClassRowAndTheManagersFallbackMakeBoxes) {
    cKJAutoRefCount<cIVXWinMsgBox> fallback;
    ASSERT_TRUE(cVXWinMsgBox::CreateForWindowManager(fallback.AsPPTypeParam()));
    EXPECT_NE(fallback->AsIVXWin(), nullptr);
    EXPECT_EQ(fallback->GetDefaultButton(), nullptr) << "no buttons before Init";

    // The static initialiser runs once in a process, so repeating this test does not add the
    // director again from here.
    static const bool sChained = (KJGetCOMDllDirector()->AddDirector(GetVXWinControlsCOMDllDirector()), true);
    ASSERT_TRUE(sChained);
    cKJAutoRefCount<cIVXWinMsgBox> byClass;
    ASSERT_TRUE(VXCOM()->GetClassObject(cIVXWinMsgBox::kCLSID, cIVXWinMsgBox::kIID, byClass.AsPPVoidParam()));
    void* dialog = nullptr;
    ASSERT_TRUE(byClass->AsIVXWin()->QueryInterface(cIVXWinDlg::kIID, &dialog));
    // QueryInterface handed out a counted pointer, and no smart pointer holds it, so it is
    // released by hand.
    static_cast<cIVXWinDlg*>(dialog)->Release();
}

} // namespace
