/*
 * Drives the dialog's login, description and categories panels through real windows and checks
 * what the user would see and what the dialog reports. The fixture writes a sample UI package,
 * registers it with the resource manager and starts the script service, from which the dialog
 * loads its windows. Init and InitDescription load a panel and pass its control set to
 * TakeWindows, which looks the windows up by id. Tests then send keys, mouse messages or commands
 * and read the outcome from the dialog. AutoLoginWeb records changes to the automatic-login
 * setting, and ListWindow stands in for the categories control.
 */
#include "net/web/QVAssetTeleporterBox.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "family/common/tools/QVSampleGame.h"
#include "family/common/ui/QVUIScriptLoading.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXFrameworkObject.h"
#include "net/web/QVWebService.h"
#include "net/web/tests/QVCategoriesListStandIn.h"
#include "restypes/VXPersistBufferResource.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/controls/VXWinGen.h"
#include "ui/controls/VXWinMsgBox.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/controls/tests/VXControlsTestHost.h"
#include "ui/controls/tests/VXModalScript.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "testing/VXTempHome.h"
#include "ui/core/VXWin.h"
#include "ui/scripts/VXUIScriptService.h"
#include "ui/scripts/tools/QVSampleUIAssetTeleporterBox.h"
#include "ui/scripts/tools/QVSampleUIPackage.h"

// The login and description panels on real windows of the program (run under xvfb-run -a): each panel
// loads the dialog's script from the sample installation's UI package through the UI-script service, and
// the dialog is the window procedure of the script's framed window, under the window manager's key routing
// and its message box.
namespace {

using Box = cQVAssetTeleporterBox;
using Edit = cVXWinTextEdit;

// A window of the categories panel that answers as the categories list.
class ListWindow : public cVXWin {
public:
    ListWindow(cIVXWinMgr* manager, cIQVCategoriesList* list)
        : cVXWin(manager, manager->GetKeyboard()), mList(list) {}
    bool QueryInterface(uint32_t iid, void** out) override {
        // The dialog reaches the list by asking the window for this interface, so the window
        // answers with a separate object and adds the reference the caller will release. Other ids
        // are left to the plain window.
        if (iid == cIQVCategoriesList::kIID && out != nullptr) {
            *out = mList;
            mList->AddRef();
            return true;
        }
        return cVXWin::QueryInterface(iid, out);
    }

private:
    // Held without a reference, so the list has to outlive the window.
    cIQVCategoriesList* mList;
};

// The web service's automatic-login setting as the dialog reads and changes it.
class AutoLoginWeb : public cQVWebService {
public:
    bool GetAutoLogin() override { return autoLogin; }
    // Records the call but leaves autoLogin as it is, so a test sets that field itself before
    // loading a panel.
    void SetAutoLogin(bool on) override { calls.push_back(on); }
    bool autoLogin = false;
    // In call order; an empty list means the dialog did not touch the setting.
    std::vector<bool> calls;
};

class PanelsOnWindows : public vx::controlstest::ControlsTest {
protected:
    void SetUp() override {
        // Before the program's component object, so that the directors outlive it.
        nQVSampleGame::AddUIPackageDirectors();
        ControlsTest::SetUp();
        // A fatal assertion in the base set-up ends just that function, so without this check the
        // code below would go on with a program that may not exist.
        if (HasFatalFailure())
            return;
        cVXFramework& framework = program->Program().Framework();
        KJ::ResetServiceCaches();
        framework.AddSystemService(mWeb);
        // The sample installation's UI package, read through the resource manager by the script service.
        const nQVSampleGame::tLayout layout =
            nQVSampleGame::MakeLayout(mHome.Path() + "/Game", mHome.Path() + "/Documents");
        ASSERT_TRUE(nQVSampleGame::WriteUIPackage(layout));
        framework.AddSystemService(mResources);
        framework.AddSystemService(mScripts);
        // Reset again now that the resource manager and the script service are registered, so that
        // the getters look them up afresh.
        KJ::ResetServiceCaches();
        ASSERT_TRUE(mResources->Init());
        // The check image of the categories panel is read through this factory as a 32-bit buffer
        // with alpha.
        mImages->SetColorType({cVXBufferColorType::kColorTypeARGB8888, 32});
        ASSERT_TRUE(mResources->RegisterObjectFactory(cVXPersistBufferResourceFactory::kCLSID,
                                                      nQVSampleGame::kAssetTeleporterBoxImageType, mImages));
        cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
        package->Init();
        package->SetPath(cKJString((layout.resDir + nQVSampleGame::kUIPackageFile).c_str()));
        // The package must have been written and must open before it is registered, and
        // registration comes before the script service starts, as the scripts are read from it.
        ASSERT_TRUE(package->Open(true, false));
        ASSERT_TRUE(mResources->RegisterDBSegmentFront(package));
        ASSERT_TRUE(mScripts->Init());
        // This state lives outside the fixture. It is cleared here and in TearDown, so no test
        // inherits it from the one before.
        nQVUI::ResetUIScriptLoadResolution();
        mBox = new Box();
    }
    void TearDown() override {
        // One test installs a message box creator; clearing it here also covers the case where
        // that test stops early.
        manager->SetMsgBoxFallback(nullptr);
        // Releasing the set takes the script's windows down; the dialog lets go of its window first.
        mControls = nullptr;
        mBox = nullptr;
        cVXFramework& framework = program->Program().Framework();
        // The script service stops before the resource manager it reads from. The base tear-down
        // has to come last, because the framework and the window manager are used until then.
        mScripts->Shutdown();
        mResources->Shutdown();
        framework.RemoveSystemService(mScripts);
        framework.RemoveSystemService(mResources);
        framework.RemoveSystemService(mWeb);
        KJ::ResetServiceCaches();
        nQVUI::ResetUIScriptLoadResolution();
        ControlsTest::TearDown();
    }
    // The windows of the set the last panel loaded, found by id under the framed window, which is put on
    // the screen as the modal loop would put it.
    void TakeWindows(cIVXScriptableControlSet* controls) {
        *mControls.AsPPTypeParam() = controls;
        // The set was stored without adding a reference, so mControls takes over the one the
        // dialog handed out. Storing it ahead of the checks means TearDown releases it even if one
        // of them fails.
        ASSERT_NE(controls, nullptr);
        // The framed window is the first entry of the set; the fields and buttons are found
        // beneath it.
        mFramed = controls->GetByIndexAsIVXWin(0);
        ASSERT_NE(mFramed, nullptr);
        EXPECT_EQ(mFramed->GetParentWin(), nullptr) << "the framed window leaves its parent";
        ASSERT_TRUE(background->ChildAdd(mFramed));
        const auto edit = [&](uint32_t id) {
            cIVXWin* window = mFramed->GetChildWindowFromIDRecursive(id);
            // A missing window and a window of another class both end as null here, so one check
            // covers the two. It is not fatal, and the field pointer then stays null.
            Edit* edit = dynamic_cast<Edit*>(window);
            EXPECT_NE(edit, nullptr) << std::hex << id;
            return edit;
        };
        mName = edit(Box::kScreenNameField);
        mPassword = edit(Box::kPasswordField);
        mDescription = edit(Box::kDescriptionField);
        mRemember = mFramed->GetChildWindowFromIDRecursive(Box::kRememberBox);
        mOK = mFramed->GetChildWindowFromIDRecursive(Box::kOKButton);
        mCancel = mFramed->GetChildWindowFromIDRecursive(Box::kCancelButton);
        ASSERT_NE(mRemember, nullptr);
        ASSERT_NE(mOK, nullptr);
        ASSERT_NE(mCancel, nullptr);
    }
    bool Init(const char* name, const char* password) {
        // The former set is released first, which takes its windows down before the script is
        // loaded again with the same ids.
        mControls = nullptr;
        cIVXScriptableControlSet* controls = nullptr;
        const bool done = mBox->InitLogin(controls, cKJString(name), cKJString(password));
        TakeWindows(controls);
        // This is the dialog's own result. A fatal failure inside TakeWindows does not change it,
        // though the test is still marked as failed.
        return done;
    }
    bool InitDescription(const char* description) {
        mControls = nullptr;
        cIVXScriptableControlSet* controls = nullptr;
        const bool done = mBox->InitDescription(controls, cKJString(description));
        TakeWindows(controls);
        return done;
    }
    void Type(Edit* edit, const std::string& text) {
        // Keyboard messages go to the window that has the focus, so it is set before the first
        // key.
        manager->VXSetFocus(edit);
        for (char c : text) {
            // Each character is sent as a key press followed by a character message, as a keyboard
            // would produce them. The cast through unsigned char avoids sign extension: byte 0xE4
            // stays 0xE4 and does not become 0xFFFFFFE4 where char is signed.
            cVXMessage down{cIVXWin::kWinMsgKeyDown, uint32_t(static_cast<unsigned char>(c)), 0, 0};
            manager->ProcessKeyboardMessage(down);
            cVXMessage character{cIVXWin::kWinMsgCharacter, uint32_t(static_cast<unsigned char>(c)), 0, 0};
            manager->ProcessKeyboardMessage(character);
        }
    }
    std::string Text(Edit* edit) { return std::string(edit->GetText(), edit->GetTextLength()); }
    void Press(uint32_t key) {
        // Sends the key press without a character message, which suits Tab and Escape.
        cVXMessage down{cIVXWin::kWinMsgKeyDown, key, 0, 0};
        manager->ProcessKeyboardMessage(down);
    }
    void Click(cIVXWin* button) {
        // The command goes straight to the framed window with the button's id in the second value.
        // Neither the mouse nor the button's enabled state is involved, so a test can send OK
        // while the button is disabled.
        cVXMessage command{cIVXWin::kWinMsgCommand, 0x287259F6, button->GetID(), 0};
        mFramed->DoMessage(command);
    }

    vx::testing::TempHome mHome;
    cKJAutoRefCount<AutoLoginWeb> mWeb{new AutoLoginWeb()};
    cKJAutoRefCount<cVXPersistResourceManager> mResources{new cVXPersistResourceManager()};
    cKJAutoRefCount<cVXUIScriptService> mScripts{new cVXUIScriptService()};
    cKJAutoRefCount<cVXPersistBufferResourceFactory> mImages{new cVXPersistBufferResourceFactory()};
    // Owns the windows of the current panel.
    cKJAutoRefCount<cIVXScriptableControlSet> mControls;
    // Outlives the dialog, which holds it.
    vx::webtest::CategoriesList mList;
    cKJAutoRefCount<Box> mBox;
    // This and the pointers below are borrowed from the set in mControls. Each new Init or
    // InitDescription invalidates them, and TakeWindows fetches them again.
    cIVXWin* mFramed = nullptr;
    Edit* mName = nullptr;
    Edit* mPassword = nullptr;
    Edit* mDescription = nullptr;
    cIVXWin* mRemember = nullptr;
    cIVXWin* mOK = nullptr;
    cIVXWin* mCancel = nullptr;
};

// Each panel loads the script again: its framed window, centred on the main window, with the
// dialog as its window procedure and only the panel's windows shown.
TEST_F(PanelsOnWindows, EachPanelLoadsTheDialogsScriptFromTheUIPackage) {
    ASSERT_TRUE(Init("ab", "cd"));
    cKJAutoRefCount<cIVXWinGen> framed;
    ASSERT_TRUE(mFramed->QueryInterface(cIVXWinGen::kIID, framed.AsPPVoidParam()));
    // The dialog is converted to the interface type first, because a base class can have a
    // different address within the object.
    EXPECT_EQ(framed->GetWinProc(), static_cast<cIVXWinProc*>(static_cast<Box*>(mBox)));
    const cKJRect area = mFramed->GetArea();
    // Half of the free space lies on each side: a main window 800 wide and a dialog 401 wide give
    // (800 - 401) / 2 = 199, rounded down.
    EXPECT_EQ(area.left, (main->GetW() - mFramed->GetW()) / 2);
    EXPECT_EQ(area.top, (main->GetH() - mFramed->GetH()) / 2);
    struct Shown {
        uint32_t id;
        bool login;
        bool description;
    };
    // The two flags are the expected visibility in the login and in the description panel. The
    // categories and progress panels stay hidden in both, while the buttons and the title are
    // shared.
    const Shown kShown[] = {
        {Box::kLoginPanel, true, false},       {Box::kDescriptionPanel, false, true},
        {Box::kCategoriesPanel, false, false}, {Box::kProgressPanel, false, false},
        {Box::kOKButton, true, true},          {Box::kCancelButton, true, true},
        {Box::kFurtherButton, true, true},     {Box::kTitleText, true, true},
    };
    // The login panel is already loaded, so the first round just looks at it; the second loads the
    // description panel, after which mFramed refers to a new window.
    for (bool login : {true, false}) {
        if (!login) {
            ASSERT_TRUE(InitDescription("a summer house"));
        }
        for (const Shown& shown : kShown) {
            SCOPED_TRACE(std::to_string(shown.id) +
                         (login ? " in the login panel" : " in the description panel"));
            cIVXWin* window = mFramed->GetChildWindowFromIDRecursive(shown.id);
            ASSERT_NE(window, nullptr);
            EXPECT_EQ(window->IsVisible(), login ? shown.login : shown.description);
        }
    }
    EXPECT_EQ(mBox->GetPanel(), Box::kDescription);
}

TEST_F(PanelsOnWindows, BothTextsGivenLeaveOKEnabledAndThePasswordMasked) {
    ASSERT_TRUE(Init("ab", "cd"));
    EXPECT_EQ(mBox->GetPanel(), Box::kLogin);
    EXPECT_TRUE(mOK->IsEnabled());
    EXPECT_EQ(Text(mName), "ab");
    // Password mode changes what is drawn, while the control still returns the real text.
    EXPECT_EQ(Text(mPassword), "cd");
    EXPECT_TRUE(mPassword->IsFlagSet(Edit::kPasswordMode));
    EXPECT_TRUE(mPassword->IsFlagSet(Edit::kNotifyOnChange));
    EXPECT_FALSE(mName->IsFlagSet(Edit::kPasswordMode));
}

// With "ab" pre-filled, x empties the field and leaves "x", then y gives "xy". If no key emptied
// it the text would be "abxy", and if each one did it would be "y". OK stays disabled until the
// password has been typed as well.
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
    // OK is disabled at this point, yet the command is delivered, so the dialog itself has to
    // refuse it. The outcome stays open, which lets Cancel still decide it.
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
    // Both start at 9, a value neither expectation accepts, so a call that writes nothing is
    // noticed.
    uint32_t start = 9;
    uint32_t end = 9;
    ASSERT_TRUE(mPassword->GetSelection(start, end));
    // The selection may be reported in either direction, so the ends are sorted first. The six
    // letters of "secret" give 0 and 6, which makes the end exclusive.
    EXPECT_EQ(std::min(start, end), 0u);
    EXPECT_EQ(std::max(start, end), 6u);
    EXPECT_EQ(Text(mPassword), "secret") << "Tab is not typed";
    // From the password field Tab goes back to the name field.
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
    // Exactly one call, with false: turning the setting off needs no confirmation.
    EXPECT_EQ(mWeb->calls, (std::vector<bool>{false}));
    EXPECT_EQ(mBox->GetLoginOutcome(), Box::kAccepted);
    // Unchanged: nothing to set.
    mWeb->calls.clear();
    // Set by hand, since the recorded call above did not change it. The box then starts unchecked,
    // is left alone, and OK has nothing to pass on.
    mWeb->autoLogin = false;
    ASSERT_TRUE(Init("ab", "cd"));
    Click(mOK);
    EXPECT_TRUE(mWeb->calls.empty());
}

TEST_F(PanelsOnWindows, TurningRememberMeOnAsksOnceThroughTheMessageBox) {
    // Lets the window manager create the real message box for the question; TearDown removes it
    // again.
    manager->SetMsgBoxFallback(&cVXWinMsgBox::CreateForWindowManager);
    struct Case {
        const char* name;
        uint32_t key;
        std::vector<bool> calls;
    };
    // The key is posted to the message box, and the list holds the calls the web service should
    // have received by the end. 0x0D is Return and 0x1B is Escape.
    const Case kCases[] = {
        {"Return answers Yes: the setting is turned on", 0x0D, {true}},
        {"Escape answers No: the setting stays", 0x1B, {}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The web service outlives each round, so both the recorded calls and the setting start
        // afresh.
        mWeb->calls.clear();
        mWeb->autoLogin = false;
        ASSERT_TRUE(Init("ab", "cd"));
        // The user clicks the box on.
        const cKJRect box = mRemember->GetAreaAbsolute();
        // The centre of the box in absolute coordinates, because the mouse messages are not
        // relative to a window. Edges at 100 and 116 give 108.
        const int32_t x = (box.left + box.right) / 2;
        const int32_t y = (box.top + box.bottom) / 2;
        manager->VXWinMsgPost_Mouse(cIVXWin::kWinMsgMouseMove, x, y, 0);
        manager->VXWinMsgPost_Mouse(cIVXWin::kWinMsgMouseDownL, x, y, cIVXWin::kKeyFlagButtonL);
        manager->VXWinMsgPost_Mouse(cIVXWin::kWinMsgMouseUpL, x, y, 0);
        // Two queues are emptied in turn: the host queue carries the mouse messages to the box,
        // and the box then posts its command to the dialog. OK must come after both, or the dialog
        // would not yet know of the change.
        vx::controlstest::ControlsProgram::PumpHostQueue();
        // The box tells the dialog by a posted command.
        manager->ProcessPostedMessages();
        cKJAutoRefCount<cIVXWinBtn> remember;
        ASSERT_TRUE(mRemember->QueryInterface(cIVXWinBtn::kIID, remember.AsPPVoidParam()));
        // Fatal, because the question below depends on the box having been turned on.
        ASSERT_TRUE(remember->IsChecked());
        cKJAutoRefCount<vx::controlstest::ModalScript> script(new vx::controlstest::ModalScript());
        uint32_t boxes = 0;
        // Called with the message box that appears. The answer is posted, not sent, so it is
        // handled from the message queue, and the count shows that the question was asked once.
        script->script = [&](cIVXWin* window) {
            ++boxes;
            manager->PostMessageToTarget(window, cIVXWin::kWinMsgKeyDown, c.key, 0, 0);
        };
        // The click on OK brings up the message box and waits for its answer, so the script has to
        // be in place beforehand. The run is bounded by 20 seconds, and the 0 returned by the
        // action is expected back as the result.
        const int32_t ended = script->Run(program->DeviceCanvas()->Handle(), std::chrono::seconds(20), [&] {
            Click(mOK);
            return 0;
        });
        EXPECT_EQ(ended, 0);
        EXPECT_EQ(boxes, 1u);
        EXPECT_EQ(mWeb->calls, c.calls);
        // The login is accepted for both answers; No merely leaves the setting alone.
        EXPECT_EQ(mBox->GetLoginOutcome(), Box::kAccepted);
    }
}

TEST_F(PanelsOnWindows, EscapeCancelsTheLogin) {
    ASSERT_TRUE(Init("ab", "cd"));
    manager->VXSetFocus(mName);
    // 27 is Escape, and the focus is in the name field, so the key must reach the dialog from
    // there without altering the text.
    Press(27);
    EXPECT_EQ(mBox->GetLoginOutcome(), Box::kCancelled);
    EXPECT_EQ(Text(mName), "ab");
}

TEST_F(PanelsOnWindows, TheDescriptionPanelKeepsItsSelectionBetweenRuns) {
    ASSERT_TRUE(InitDescription(""));
    EXPECT_EQ(mBox->GetPanel(), Box::kDescription);
    // The parent of each field is its panel's own window, so these two lines compare the panels
    // and not the fields.
    EXPECT_TRUE(mDescription->GetParentWin()->IsVisible());
    EXPECT_FALSE(mName->GetParentWin()->IsVisible()) << "only the panel's own window shows";
    EXPECT_EQ(mDescription->GetMaximumTextToAllow(), 256u);
    EXPECT_TRUE(mDescription->IsFlagSet(Edit::kVScrollbar));
    // Activation selects the whole placeholder.
    cVXMessage activate{cIVXWin::kWinMsgSetFocus, 0, 0, 0};
    // The focus message goes to the framed window, and the dialog passes the focus on to the
    // description field.
    mFramed->DoMessage(activate);
    EXPECT_EQ(manager->VXGetFocus(), static_cast<cIVXWin*>(mDescription));
    uint32_t start = 0;
    uint32_t end = 0;
    ASSERT_TRUE(mDescription->GetSelection(start, end));
    EXPECT_EQ(Text(mDescription), nQVSampleGame::kAssetTeleporterBoxDescriptionPlaceholder);
    EXPECT_EQ(std::max(start, end), std::strlen(nQVSampleGame::kAssetTeleporterBoxDescriptionPlaceholder));

    // A stored selection comes back on the next activation of a text long enough for it.
    ASSERT_TRUE(InitDescription("a summer house"));
    EXPECT_EQ(Text(mDescription), "a summer house");
    // Positions 3 to 5 of the 14 characters cover the "um" of "summer", the end being exclusive.
    // The stored selection is applied by the next activation and not by this call.
    ASSERT_TRUE(mBox->SetDescriptionSelectionInfo(3, 5));
    mFramed->DoMessage(activate);
    ASSERT_TRUE(mDescription->GetSelection(start, end));
    EXPECT_EQ(std::min(start, end), 3u);
    EXPECT_EQ(std::max(start, end), 5u);
    Click(mOK);
    EXPECT_EQ(mBox->GetDescriptionOutcome(), Box::kAccepted);
    EXPECT_EQ(std::string(mBox->GetDescription()), "a summer house");
}

// The script's categories control is no list, so the set-up throws 3; with a list in its place the
// layout follows the sample package's check image and the checked rows read back.
TEST_F(PanelsOnWindows, TheCategoriesListIsLaidOutWithTheSampleCheckImage) {
    const tQVKeywordMap keywords = {
        {cKJString("beach"), true}, {cKJString("city"), false}, {cKJString("forest"), true}};
    cIVXScriptableControlSet* controls = nullptr;
    // Zero is not the expected code, so a set-up that does not throw fails the check below.
    uint32_t code = 0;
    try {
        // The control set is returned through the reference parameter before the exception leaves
        // the call, so the panel's windows can still be taken afterwards.
        mBox->InitCategories(controls, keywords);
    } catch (uint32_t thrown) {
        code = thrown;
    }
    EXPECT_EQ(code, 3u);
    mControls = nullptr;
    TakeWindows(controls);
    EXPECT_EQ(mBox->GetPanel(), Box::kCategories);

    cKJAutoRefCount<cIVXBuffer> image;
    ASSERT_TRUE(KJ::RM()->GetResource(cVXPersistResourceKey(nQVSampleGame::kAssetTeleporterBoxImageType,
                                                            nQVSampleGame::kAssetTeleporterBoxImageGroup,
                                                            nQVSampleGame::kAssetTeleporterBoxCheckImage, 0),
                                      cIVXBuffer::kIID, image.AsPPVoidParam(), 0, nullptr));
    ASSERT_NE(image, nullptr);
    const int32_t imageWidth = int32_t(image->Width());
    const int32_t imageHeight = int32_t(image->Height());
    // The image holds four square check states side by side, so one state is a quarter of its
    // width. The column widths below rest on that.
    EXPECT_EQ(imageWidth, 4 * int32_t(nQVSampleGame::kAssetTeleporterBoxCheckStateSize));
    EXPECT_EQ(imageHeight, int32_t(nQVSampleGame::kAssetTeleporterBoxCheckStateSize));

    cIVXWin* panel = mFramed->GetChildWindowFromIDRecursive(Box::kCategoriesPanel);
    ASSERT_NE(panel, nullptr);
    cIVXWin* control = panel->GetChildWindowFromID(Box::kCategoriesControl);
    ASSERT_NE(control, nullptr);
    const cKJRect area = control->GetArea();
    // The script's control gives up its id, so that the dialog's lookup finds the list window
    // added in its place.
    control->SetID(0);
    vx::webtest::CategoriesList& list = mList;
    ListWindow* listWindow = Own(new ListWindow(manager, &list));
    listWindow->SetID(Box::kCategoriesControl);
    // Takes the replaced control's area, from which the row count and the column widths are
    // expected to follow.
    listWindow->SetArea(area.left, area.top, area.right, area.bottom);
    ASSERT_TRUE(panel->ChildAdd(listWindow));

    ASSERT_TRUE(mBox->SetUpCategoriesList(keywords));
    // With a check state of 16 pixels a row is 18 high, so an area 100 high shows 100 / 18 = 5
    // rows and the partial one is dropped. The first column is 16 + 4 = 20 wide and the second
    // takes the rest, 180 of 200.
    EXPECT_EQ(list.rowHeight, imageHeight + 2);
    EXPECT_EQ(list.visibleRows, area.Height() / (imageHeight + 2));
    EXPECT_EQ(list.widths,
              (std::map<int32_t, int32_t>{{0, imageWidth / 4 + 4}, {1, area.Width() - imageWidth / 4 - 4}}));
    ASSERT_NE(list.rowImage, nullptr) << "the rows carry the check image";
    EXPECT_EQ(int32_t(list.rowImage->Width()), imageWidth);
    EXPECT_TRUE(listWindow->IsVisible());
    // Beach and city are swapped in the list and forest is left alone. The expected result differs
    // from the keywords passed in, which proves that they are read back from the rows.
    list.rows[1].second = true;
    list.rows[0].second = false;
    tQVKeywordMap read;
    ASSERT_TRUE(mBox->GetKeywords(&read));
    EXPECT_EQ(
        read,
        (tQVKeywordMap{{cKJString("beach"), false}, {cKJString("city"), true}, {cKJString("forest"), true}}));
}

} // namespace
