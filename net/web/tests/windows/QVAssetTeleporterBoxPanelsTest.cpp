#include "net/web/QVAssetTeleporterBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "framework/KJServiceGetters.h"
#include "net/web/QVWebService.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/controls/VXWinGen.h"
#include "ui/controls/VXWinMsgBox.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/controls/tests/VXControlsTestHost.h"
#include "ui/controls/tests/VXModalScript.h"
#include "ui/core/VXWin.h"

// The login panel on real windows of the program (run under xvfb-run -a): the dialog is the window
// procedure of a framed window holding text edits and buttons, under the window manager's key routing and
// its message box. Until the UI-script loader is part of the program, the dialog's tree is built by direct
// calls.
namespace {

using Box = cQVAssetTeleporterBox;
using Edit = cVXWinTextEdit;

// The web service's automatic-login setting as the dialog reads and changes it.
class AutoLoginWeb : public cQVWebService {
public:
    bool GetAutoLogin() override { return autoLogin; }
    void SetAutoLogin(bool on) override { calls.push_back(on); }
    bool autoLogin = false;
    std::vector<bool> calls;
};

class PanelsOnWindows : public vx::controlstest::ControlsTest {
protected:
    void SetUp() override {
        ControlsTest::SetUp();
        if (HasFatalFailure())
            return;
        KJ::ResetServiceCaches();
        KJGetFramework()->AddSystemService(mWeb);
        KJ::ResetServiceCaches();
        mBox = new Box();
        mFramed = Own(new cVXWinGen(manager, manager->GetKeyboard()));
        mFramed->SetArea(100, 100, 500, 400);
        ASSERT_TRUE(background->ChildAdd(mFramed));
        mFramed->SetArea(100, 100, 500, 400);
        mFramed->SetWinProc(mBox);
        cVXWin* panel = Own(new cVXWin(manager, manager->GetKeyboard()));
        panel->SetID(Box::kLoginPanel);
        panel->SetArea(0, 40, 400, 240);
        mFramed->ChildAdd(panel);
        mName = MakeEdit(panel, Box::kScreenNameField, 10);
        mPassword = MakeEdit(panel, Box::kPasswordField, 50);
        cIVXWinBtn* remember =
            factory->CreateCheckBox(Box::kRememberBox, cKJString("Remember me"), nullptr, nullptr, 0);
        ASSERT_NE(remember, nullptr);
        mRemember = OwnWin(remember->AsIVXWin());
        remember->Release();
        mRemember->SetArea(10, 90, 200, 110);
        mRemember->SetNotificationTarget(mFramed);
        panel->ChildAdd(mRemember);
        cVXWin* description = Own(new cVXWin(manager, manager->GetKeyboard()));
        description->SetID(Box::kDescriptionPanel);
        description->SetArea(0, 40, 400, 240);
        mFramed->ChildAdd(description);
        mDescription = MakeEdit(description, Box::kDescriptionField, 10);
        mDescription->SetText(cKJString("Describe it here"), false);
        for (uint32_t id : {Box::kCancelButton, Box::kOKButton}) {
            cIVXWinBtn* button = factory->CreateButton(id, cKJString(id == Box::kOKButton ? "OK" : "Cancel"),
                                                       nullptr, nullptr, 0);
            ASSERT_NE(button, nullptr);
            cIVXWin* window = OwnWin(button->AsIVXWin());
            button->Release();
            const int32_t left = id == Box::kOKButton ? 300 : 200;
            window->SetArea(left, 260, left + 80, 290);
            window->SetNotificationTarget(mFramed);
            mFramed->ChildAdd(window);
            (id == Box::kOKButton ? mOK : mCancel) = window;
        }
    }
    void TearDown() override {
        manager->SetMsgBoxFallback(nullptr);
        if (mFramed != nullptr)
            mFramed->SetWinProc(nullptr);
        mBox = nullptr;
        KJGetFramework()->RemoveSystemService(mWeb);
        KJ::ResetServiceCaches();
        ControlsTest::TearDown();
    }
    Edit* MakeEdit(cIVXWin* panel, uint32_t id, int32_t top) {
        Edit* edit =
            Own(new Edit(manager, manager->GetKeyboard(),
                         Edit::kEditable | Edit::kSingleLine | Edit::kAllowInsert | Edit::kEnableClipboard));
        edit->SetID(id);
        edit->SetArea(10, top, 300, top + 30);
        edit->SetNotificationTarget(mFramed);
        panel->ChildAdd(edit);
        return edit;
    }
    bool Init(const char* name, const char* password) {
        cIVXScriptableControlSet* controls = nullptr;
        return mBox->InitLogin(controls, cKJString(name), cKJString(password));
    }
    void Type(Edit* edit, const std::string& text) {
        manager->VXSetFocus(edit);
        for (char c : text) {
            cVXMessage down{cIVXWin::kWinMsgKeyDown, uint32_t(static_cast<unsigned char>(c)), 0, 0};
            manager->ProcessKeyboardMessage(down);
            cVXMessage character{cIVXWin::kWinMsgCharacter, uint32_t(static_cast<unsigned char>(c)), 0, 0};
            manager->ProcessKeyboardMessage(character);
        }
    }
    std::string Text(Edit* edit) { return std::string(edit->GetText(), edit->GetTextLength()); }
    void Press(uint32_t key) {
        cVXMessage down{cIVXWin::kWinMsgKeyDown, key, 0, 0};
        manager->ProcessKeyboardMessage(down);
    }
    void Click(cIVXWin* button) {
        cVXMessage command{cIVXWin::kWinMsgCommand, 0x287259F6, button->GetID(), 0};
        mFramed->DoMessage(command);
    }

    cKJAutoRefCount<AutoLoginWeb> mWeb{new AutoLoginWeb()};
    cKJAutoRefCount<Box> mBox;
    cVXWinGen* mFramed = nullptr;
    Edit* mName = nullptr;
    Edit* mPassword = nullptr;
    Edit* mDescription = nullptr;
    cIVXWin* mRemember = nullptr;
    cIVXWin* mOK = nullptr;
    cIVXWin* mCancel = nullptr;
};

TEST_F(PanelsOnWindows, BothTextsGivenLeaveOKEnabledAndThePasswordMasked) {
    ASSERT_TRUE(Init("ab", "cd"));
    EXPECT_EQ(mBox->GetPanel(), Box::kLogin);
    EXPECT_TRUE(mOK->IsEnabled());
    EXPECT_EQ(Text(mName), "ab");
    EXPECT_EQ(Text(mPassword), "cd");
    EXPECT_TRUE(mPassword->IsFlagSet(Edit::kPasswordMode));
    EXPECT_TRUE(mPassword->IsFlagSet(Edit::kNotifyOnChange));
    EXPECT_FALSE(mName->IsFlagSet(Edit::kPasswordMode));
}

TEST_F(PanelsOnWindows, OKWaitsUntilBothFieldsAreTypedIntoAndTheFirstKeyEmptiesAPrefilledField) {
    ASSERT_TRUE(Init("ab", ""));
    EXPECT_FALSE(mOK->IsEnabled());
    // The first key in the pre-filled field empties it; later keys do not.
    Type(mName, "xy");
    EXPECT_EQ(Text(mName), "xy");
    EXPECT_FALSE(mOK->IsEnabled()) << "the password is still untouched";
    Type(mPassword, "pw");
    EXPECT_EQ(Text(mPassword), "pw");
    EXPECT_TRUE(mOK->IsEnabled());
    Click(mOK);
    EXPECT_EQ(mBox->GetLoginOutcome(), Box::kAccepted);
    EXPECT_EQ(std::string(mBox->GetScreenName().ToChar()), "xy");
    EXPECT_EQ(std::string(mBox->GetPassword().ToChar()), "pw");
}

TEST_F(PanelsOnWindows, ALoginWithAnEmptyFieldIsNotDoneAndCancelCancels) {
    ASSERT_TRUE(Init("ab", ""));
    Click(mOK);
    EXPECT_EQ(mBox->GetLoginOutcome(), Box::kNotDone);
    Click(mCancel);
    EXPECT_EQ(mBox->GetLoginOutcome(), Box::kCancelled);
}

TEST_F(PanelsOnWindows, TabMovesBetweenTheFieldsAndSelectsTheUntouchedPassword) {
    ASSERT_TRUE(Init("ab", "secret"));
    manager->VXSetFocus(mName);
    Press(9);
    EXPECT_EQ(manager->VXGetFocus(), static_cast<cIVXWin*>(mPassword));
    uint32_t start = 9;
    uint32_t end = 9;
    ASSERT_TRUE(mPassword->GetSelection(start, end));
    EXPECT_EQ(std::min(start, end), 0u);
    EXPECT_EQ(std::max(start, end), 6u);
    EXPECT_EQ(Text(mPassword), "secret") << "Tab is not typed";
    Press(9);
    EXPECT_EQ(manager->VXGetFocus(), static_cast<cIVXWin*>(mName));
}

TEST_F(PanelsOnWindows, RememberMeFollowsTheWebServiceAndTurningItOffAsksNothing) {
    mWeb->autoLogin = true;
    ASSERT_TRUE(Init("ab", "cd"));
    cKJAutoRefCount<cIVXWinBtn> remember;
    ASSERT_TRUE(mRemember->QueryInterface(cIVXWinBtn::kIID, remember.AsPPVoidParam()));
    EXPECT_TRUE(remember->IsChecked());
    // The box tells the dialog it was turned off; OK then sets the setting without a message box.
    cVXMessage toggled{cIVXWin::kWinMsgCommand, 0x287259F7, Box::kRememberBox, 0};
    mFramed->DoMessage(toggled);
    Click(mOK);
    EXPECT_EQ(mWeb->calls, (std::vector<bool>{false}));
    EXPECT_EQ(mBox->GetLoginOutcome(), Box::kAccepted);
    // Unchanged: nothing to set.
    mWeb->calls.clear();
    mWeb->autoLogin = false;
    ASSERT_TRUE(Init("ab", "cd"));
    Click(mOK);
    EXPECT_TRUE(mWeb->calls.empty());
}

TEST_F(PanelsOnWindows, TurningRememberMeOnAsksOnceThroughTheMessageBox) {
    manager->SetMsgBoxFallback(&cVXWinMsgBox::CreateForWindowManager);
    struct Case {
        const char* name;
        uint32_t key;
        std::vector<bool> calls;
    };
    const Case kCases[] = {
        {"Return answers Yes: the setting is turned on", 0x0D, {true}},
        {"Escape answers No: the setting stays", 0x1B, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        mWeb->calls.clear();
        mWeb->autoLogin = false;
        ASSERT_TRUE(Init("ab", "cd"));
        // The user clicks the box on.
        const cKJRect box = mRemember->GetAreaAbsolute();
        const int32_t x = (box.left + box.right) / 2;
        const int32_t y = (box.top + box.bottom) / 2;
        manager->VXWinMsgPost_Mouse(cIVXWin::kWinMsgMouseMove, x, y, 0);
        manager->VXWinMsgPost_Mouse(cIVXWin::kWinMsgMouseDownL, x, y, cIVXWin::kKeyFlagButtonL);
        manager->VXWinMsgPost_Mouse(cIVXWin::kWinMsgMouseUpL, x, y, 0);
        vx::controlstest::ControlsProgram::PumpHostQueue();
        // The box tells the dialog by a posted command.
        manager->ProcessPostedMessages();
        cKJAutoRefCount<cIVXWinBtn> remember;
        ASSERT_TRUE(mRemember->QueryInterface(cIVXWinBtn::kIID, remember.AsPPVoidParam()));
        ASSERT_TRUE(remember->IsChecked());
        cKJAutoRefCount<vx::controlstest::ModalScript> script(new vx::controlstest::ModalScript());
        uint32_t boxes = 0;
        script->script = [&](cIVXWin* window) {
            ++boxes;
            manager->PostMessageToTarget(window, cIVXWin::kWinMsgKeyDown, c.key, 0, 0);
        };
        const int32_t ended = script->Run(program->DeviceCanvas()->Handle(), std::chrono::seconds(20), [&] {
            Click(mOK);
            return 0;
        });
        EXPECT_EQ(ended, 0);
        EXPECT_EQ(boxes, 1u);
        EXPECT_EQ(mWeb->calls, c.calls);
        EXPECT_EQ(mBox->GetLoginOutcome(), Box::kAccepted);
    }
}

TEST_F(PanelsOnWindows, EscapeCancelsTheLogin) {
    ASSERT_TRUE(Init("ab", "cd"));
    manager->VXSetFocus(mName);
    Press(27);
    EXPECT_EQ(mBox->GetLoginOutcome(), Box::kCancelled);
    EXPECT_EQ(Text(mName), "ab");
}

TEST_F(PanelsOnWindows, TheDescriptionPanelKeepsItsSelectionBetweenRuns) {
    cIVXScriptableControlSet* controls = nullptr;
    ASSERT_TRUE(mBox->InitDescription(controls, cKJString("")));
    EXPECT_EQ(mBox->GetPanel(), Box::kDescription);
    EXPECT_TRUE(mDescription->GetParentWin()->IsVisible());
    EXPECT_FALSE(mName->GetParentWin()->IsVisible()) << "only the panel's own window shows";
    EXPECT_EQ(mDescription->GetMaximumTextToAllow(), 256u);
    EXPECT_TRUE(mDescription->IsFlagSet(Edit::kVScrollbar));
    // Activation selects the whole placeholder.
    cVXMessage activate{cIVXWin::kWinMsgSetFocus, 0, 0, 0};
    mFramed->DoMessage(activate);
    EXPECT_EQ(manager->VXGetFocus(), static_cast<cIVXWin*>(mDescription));
    uint32_t start = 0;
    uint32_t end = 0;
    ASSERT_TRUE(mDescription->GetSelection(start, end));
    EXPECT_EQ(std::max(start, end), 16u);

    // A stored selection comes back on the next activation of a text long enough for it.
    ASSERT_TRUE(mBox->InitDescription(controls, cKJString("a summer house")));
    EXPECT_EQ(Text(mDescription), "a summer house");
    ASSERT_TRUE(mBox->SetDescriptionSelectionInfo(3, 5));
    mFramed->DoMessage(activate);
    ASSERT_TRUE(mDescription->GetSelection(start, end));
    EXPECT_EQ(std::min(start, end), 3u);
    EXPECT_EQ(std::max(start, end), 5u);
    Click(mOK);
    EXPECT_EQ(mBox->GetDescriptionOutcome(), Box::kAccepted);
    EXPECT_EQ(std::string(mBox->GetDescription()), "a summer house");
}

} // namespace
