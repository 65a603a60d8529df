// The confirmation dialog on the real window manager: scripts loaded under the 800 x 600 main window,
// answered from inside their modal loops.
#include "app/screens/JQConfirmationDialog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "app/screens/JQTextMessageDialog.h"
#include "app/screens/tests/JQDialogProgram.h"
#include "testing/VXAnswerNextDialog.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/core/VXWinMessageFilter.h"
#include "ui/scripts/tests/VXScriptPackage.h"

namespace {

using nPendra::cConfirmationDialog;
using nPendra::cTextMessageDialog;
using vx::testing::AnswerNextDialog;

// Scripts of the tests' own, under the default script group.
constexpr uint32_t kEveryButtonScript = 0x7E570001;
constexpr uint32_t kNoDialogWindowScript = 0x7E570002;
// No package of these tests holds this id, so loading it fails.
constexpr uint32_t kMissingScript = 0x7E5700FF;
// Where the every-button script places its 301 x 151 dialog.
constexpr int32_t kScriptLeft = 13;
constexpr int32_t kScriptTop = 17;

// The right and bottom edges are exclusive: 314 - 13 is 301 wide and 168 - 17 is 151 high. The odd
// sizes make the centring tests show how halves are rounded. Button 0x10004 is the one that has no
// result.
const std::string kEveryButton = "<LEGACY clsid=VXWinGen id=0x10000 area=(13,17,314,168)><children>"
                                 "<LEGACY clsid=VXWinText id=0x10005 area=(10,30,290,90)>"
                                 "<LEGACY clsid=VXWinBtn id=0x10001 area=(10,110,70,134) caption=\"Cancel\">"
                                 "<LEGACY clsid=VXWinBtn id=0x10002 area=(80,110,140,134) caption=\"No\">"
                                 "<LEGACY clsid=VXWinBtn id=0x10003 area=(150,110,210,134) caption=\"Yes\">"
                                 "<LEGACY clsid=VXWinBtn id=0x10004 area=(220,110,280,134) caption=\"Other\">"
                                 "</children>";
// The root has id 0x10007 instead of the dialog window's 0x10000, so the script loads but yields
// no dialog window, although it does have a Yes button.
const std::string kNoDialogWindow = "<LEGACY clsid=VXWinGen id=0x10007 area=(0,0,100,60)><children>"
                                    "<LEGACY clsid=VXWinBtn id=0x10003 area=(10,20,60,44)></children>";

// A short patience for the presses that must not close the dialog.
constexpr std::chrono::milliseconds kShortPatience{400};

class ConfirmationDialog : public vx::screenstest::DialogProgram {
protected:
    void SetUp() override {
        DialogProgram::SetUp();
        // A failed ASSERT in the base's SetUp returns only from that function, so it is checked
        // here before its resources are used.
        if (HasFatalFailure()) {
            return;
        }
        vx::scripttest::AddScriptPackage(
            mResources, mScripts / "dialogs.package",
            {{cVXPersistResourceKey(0, nQVUI::kDefaultScriptGroup, kEveryButtonScript, 0), kEveryButton},
             {cVXPersistResourceKey(0, nQVUI::kDefaultScriptGroup, kNoDialogWindowScript, 0),
              kNoDialogWindow}});
    }

    // Gives a copy, so a caption read inside the modal loop can still be compared after the
    // dialog's windows are gone.
    static std::string Caption(cIVXWin* window) {
        const cIVXString& caption = window->GetCaption();
        return std::string(caption.Data(), caption.Strlen());
    }

    vx::testing::TempDir mScripts;
};

// The results of the base and of a subclass whose result operations answer values of their own.
class AnsweringDialog : public cConfirmationDialog {
public:
    AnsweringDialog() : cConfirmationDialog(kEveryButtonScript, false) {}
    int32_t OnYesOK(cIVXWin*) override { return 7; }
    int32_t OnNo(cIVXWin*) override { return 8; }
    int32_t OnCancel(cIVXWin*) override { return 9; }
};

// The base gives the button's distance from 0x10001: Cancel 0, No 1, Yes 2. The subclass gives 9,
// 8 and 7, which shows that DoDialog returns what the overridden operation answers and not a
// number worked out from the id.
TEST_F(ConfirmationDialog, EachClosingButtonGivesItsResult) {
    struct Case {
        uint32_t button;
        int32_t result;
        int32_t subclassResult;
    };
    for (const Case& c : {Case{0x10001, 0, 9}, Case{0x10002, 1, 8}, Case{0x10003, 2, 7}}) {
        SCOPED_TRACE(c.button);
        {
            cKJAutoRefCount<cConfirmationDialog> dialog(new cConfirmationDialog(kEveryButtonScript, false));
            // The answer is set up before DoDialog, because that call runs the modal loop and
            // comes back only when the loop has ended.
            AnswerNextDialog answer(c.button);
            EXPECT_EQ(dialog->DoDialog(main, true), c.result);
            EXPECT_TRUE(answer.Pressed());
        }
        // Held as the base type, so the subclass's results can be reached only through the virtual
        // operations.
        cKJAutoRefCount<cConfirmationDialog> dialog(new AnsweringDialog());
        AnswerNextDialog answer(c.button);
        EXPECT_EQ(dialog->DoDialog(main, true), c.subclassResult);
    }
}

// Sees the button's command before the window does, and hides the dialog first.
class HideOnCommand : public cKJUnknown, public cIVXWinMessageFilter {
public:
    // These three are forwarded so that references taken through the filter interface and through
    // the object count together.
    bool QueryInterface(uint32_t iid, void** out) override { return cKJUnknown::QueryInterface(iid, out); }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool DoMessage(cIVXWin* window, cVXMessage& message) override {
        if (message.mType == cIVXWin::kWinMsgCommand && message.mData1 == cIVXWinBtn::kBtnMsgActivated) {
            window->HideWindow();
            ++seen;
        }
        // False lets the command go on to the window. The test thus covers how the dialog takes a
        // press while hidden, not a press that the filter kept from it.
        return false;
    }
    int seen = 0;
};

// The first dialog gets a press of a button without a result, the second a Yes that arrives when
// its window is already hidden. In both the loop must still be running when the short patience is
// over, which DoDialog reports as kStuck.
TEST_F(ConfirmationDialog, AnotherButtonOrAPressWhileHiddenEndsNothing) {
    {
        cKJAutoRefCount<cConfirmationDialog> dialog(new cConfirmationDialog(kEveryButtonScript, false));
        AnswerNextDialog answer(0x10004, kShortPatience);
        EXPECT_EQ(dialog->DoDialog(main, true), AnswerNextDialog::kStuck);
        EXPECT_TRUE(answer.Pressed());
    }
    // Declared before the dialog, so it is destroyed after it and the filter outlives the window
    // it is added to.
    cKJAutoRefCount<HideOnCommand> hider(new HideOnCommand());
    cKJAutoRefCount<cConfirmationDialog> dialog(new cConfirmationDialog(kEveryButtonScript, false));
    AnswerNextDialog answer(0x10003, kShortPatience);
    // The window is made inside DoDialog, so this callback is the first chance to add the filter.
    // `seen` being 1 at the end proves that the press did arrive.
    answer.beforePress = [&](cIVXWin* window) { window->AddMessageFilter(hider); };
    EXPECT_EQ(dialog->DoDialog(main, true), AnswerNextDialog::kStuck);
    EXPECT_EQ(hider->seen, 1);
}

TEST_F(ConfirmationDialog, TheDialogIsCentredOverItsParentUnlessAskedNotTo) {
    struct Case {
        const char* name;
        uint32_t script;
        int32_t parentWidth;
        int32_t parentHeight;
        bool centre;
        int32_t left;
        int32_t top;
    };
    // The position is half of parent size less dialog size: (800 - 320) / 2 is 240 and (600 - 140)
    // / 2 is 230. A dialog larger than its parent gets a negative position, rounded toward zero:
    // (200 - 301) / 2 gives -50, not -51, and (100 - 151) / 2 gives -25. The last case keeps the
    // place the script gave.
    const Case kCases[] = {
        {"the message dialog, 320 x 140", cConfirmationDialog::kMessageScript, 800, 600, true, 240, 230},
        {"301 x 151 over 200 x 100", kEveryButtonScript, 200, 100, true, -50, -25},
        {"not centred", kEveryButtonScript, 800, 600, false, kScriptLeft, kScriptTop},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Set for each case before the dialog runs, as the case before may have left the main
        // window at 200 x 100.
        main->SetArea(0, 0, c.parentWidth, c.parentHeight);
        cKJAutoRefCount<cConfirmationDialog> dialog(new cConfirmationDialog(c.script, false));
        AnswerNextDialog answer(cConfirmationDialog::kYesOKButtonID);
        cKJRect area{};
        bool visible = false;
        // Area and visibility are taken inside the loop, since a dialog that is not kept has no
        // window left to ask once DoDialog returns.
        answer.beforePress = [&](cIVXWin* window) {
            area = window->GetArea();
            visible = window->IsVisible();
        };
        EXPECT_EQ(dialog->DoDialog(main, c.centre), cConfirmationDialog::kResultYesOK);
        EXPECT_EQ(area.left, c.left);
        EXPECT_EQ(area.top, c.top);
        EXPECT_TRUE(visible);
    }
}

TEST_F(ConfirmationDialog, WithoutKeepLoadedEveryDialogLoadsItsScriptAgain) {
    cKJAutoRefCount<cTextMessageDialog> dialog(new cTextMessageDialog(cConfirmationDialog::kMessageScript));
    cIVXWin* first = nullptr;
    for (const char* message : {"First message", "Second message"}) {
        SCOPED_TRACE(message);
        // On the second pass this replaces the "unseen" left by the first: the text set last
        // before DoDialog is the one shown.
        dialog->SetMessageText(cKJString(message));
        AnswerNextDialog answer(cConfirmationDialog::kYesOKButtonID);
        std::string shown;
        answer.beforePress = [&](cIVXWin* window) {
            shown = Caption(window->GetChildWindowFromIDRecursive(cConfirmationDialog::kMessageTextID));
            EXPECT_NE(window, first) << "a window of the earlier load";
            first = window;
        };
        EXPECT_EQ(dialog->DoDialog(main, true), cConfirmationDialog::kResultYesOK);
        EXPECT_EQ(shown, message);
        // The dialog is back to its unloaded state, yet the object stays usable, as the next pass
        // runs it again.
        EXPECT_EQ(ChildrenWithID(cConfirmationDialog::kDialogWindowID), 0u) << "the windows are gone";
        EXPECT_FALSE(dialog->IsLoaded());
        EXPECT_EQ(dialog->GetDialogWindow(), nullptr);
        // A message set now waits for the next dialog.
        dialog->SetMessageText(cKJString("unseen"));
    }
}

TEST_F(ConfirmationDialog, AKeptDialogKeepsItsWindowsUntilShutdown) {
    cKJAutoRefCount<cConfirmationDialog> dialog(new cConfirmationDialog(kEveryButtonScript, true));
    cIVXWin* window = nullptr;
    for (uint32_t button : {0x10002u, 0x10001u}) {
        SCOPED_TRACE(button);
        AnswerNextDialog answer(button);
        // The result is the id's distance from Cancel: 0x10002 gives 1 and 0x10001 gives 0.
        EXPECT_EQ(dialog->DoDialog(main, true), int32_t(button - 0x10001));
        ASSERT_NE(dialog->GetDialogWindow(), nullptr);
        // Null on the first pass, when there is no earlier window to compare with.
        if (window != nullptr) {
            EXPECT_EQ(dialog->GetDialogWindow(), window) << "the second dialog reuses the windows";
        }
        window = dialog->GetDialogWindow();
        EXPECT_EQ(answer.Window(), window);
        // Answering does not hide or detach a kept dialog: its window is still a visible child of
        // the main window after DoDialog has returned.
        EXPECT_EQ(window->GetParentWin(), main);
        EXPECT_TRUE(window->IsVisible());
        EXPECT_EQ(ChildrenWithID(cConfirmationDialog::kDialogWindowID), 1u);
    }
    EXPECT_TRUE(dialog->Shutdown());
    EXPECT_EQ(ChildrenWithID(cConfirmationDialog::kDialogWindowID), 0u);
    EXPECT_EQ(dialog->GetDialogWindow(), nullptr);
    EXPECT_FALSE(dialog->IsLoaded());
    // Shutdown may be called again and still answers true when nothing is loaded.
    EXPECT_TRUE(dialog->Shutdown()) << "nothing left to take down";
}

// Both dialogs use window id 0x10000 under the same parent, so a lookup by id from the main window
// could hit the kept dialog's window. The kept dialog is run first to have its window in place
// when the others load.
TEST_F(ConfirmationDialog, ADialogAboveAKeptOneRunsOnTheWindowsOfItsOwnLoad) {
    cKJAutoRefCount<cConfirmationDialog> kept(new cConfirmationDialog(kEveryButtonScript, true));
    {
        AnswerNextDialog answer(cConfirmationDialog::kYesOKButtonID);
        ASSERT_EQ(kept->DoDialog(main, true), cConfirmationDialog::kResultYesOK);
    }
    cIVXWin* keptWindow = kept->GetDialogWindow();
    cKJAutoRefCount<cTextMessageDialog> message(new cTextMessageDialog(cConfirmationDialog::kMessageScript));
    message->SetMessageText(cKJString("The name is taken."));
    AnswerNextDialog answer(cConfirmationDialog::kYesOKButtonID);
    std::string shown;
    answer.beforePress = [&](cIVXWin* window) {
        shown = Caption(window->GetChildWindowFromIDRecursive(cConfirmationDialog::kMessageTextID));
    };
    EXPECT_EQ(message->DoDialog(main, true), cConfirmationDialog::kResultYesOK);
    EXPECT_NE(answer.Window(), keptWindow);
    EXPECT_EQ(shown, "The name is taken.");
    // An empty caption here shows that the message did not go into the kept dialog's text, which
    // has the same control id.
    EXPECT_EQ(Caption(keptWindow->GetChildWindowFromIDRecursive(cConfirmationDialog::kMessageTextID)), "");
    // The message dialog took down its own window and left the kept one where it was.
    EXPECT_EQ(main->GetChildWindowFromID(cConfirmationDialog::kDialogWindowID), keptWindow);
    EXPECT_EQ(ChildrenWithID(cConfirmationDialog::kDialogWindowID), 1u);

    // A script that makes no dialog window of its own must not take the kept one's.
    cKJAutoRefCount<cConfirmationDialog> windowless(new cConfirmationDialog(kNoDialogWindowScript, false));
    // Set up to catch a loop that should not start: had the dialog taken the kept window, this
    // would press its Yes button, and Began would be true.
    AnswerNextDialog unexpected(cConfirmationDialog::kYesOKButtonID, kShortPatience);
    EXPECT_EQ(windowless->DoDialog(main, true), cConfirmationDialog::kResultNotShown);
    EXPECT_FALSE(unexpected.Began());
    EXPECT_EQ(windowless->GetDialogWindow(), nullptr);
    EXPECT_EQ(main->GetChildWindowFromID(cConfirmationDialog::kDialogWindowID), keptWindow);
    EXPECT_EQ(kept->GetDialogWindow(), keptWindow);
    if (cIVXWin* left = main->GetChildWindowFromID(0x10007)) {
        // The reference keeps the window alive between its removal from the parent and its
        // Shutdown, as the parent's reference may be the last one.
        const cKJAutoRefCount<cIVXWin> held(left);
        main->ChildRemove(left);
        left->Shutdown();
    }
    kept->Shutdown();
}

// Four ways to fail share one result but leave different states: after a missing script or service
// nothing is loaded, a script without the dialog window stays loaded, and a message script without
// its text is taken down again.
TEST_F(ConfirmationDialog, ADialogThatCannotBeShownGivesThree) {
    {
        SCOPED_TRACE("a missing script");
        cKJAutoRefCount<cConfirmationDialog> dialog(new cConfirmationDialog(kMissingScript, false));
        EXPECT_EQ(dialog->DoDialog(main, true), cConfirmationDialog::kResultNotShown);
        EXPECT_FALSE(dialog->IsLoaded());
        EXPECT_EQ(ChildrenWithID(cConfirmationDialog::kDialogWindowID), 0u);
    }
    {
        SCOPED_TRACE("a script without the dialog window: loaded, left as it is");
        cKJAutoRefCount<cConfirmationDialog> dialog(new cConfirmationDialog(kNoDialogWindowScript, false));
        EXPECT_EQ(dialog->DoDialog(main, true), cConfirmationDialog::kResultNotShown);
        EXPECT_TRUE(dialog->IsLoaded());
        EXPECT_EQ(dialog->GetDialogWindow(), nullptr);
        // The loaded windows stay under the main window, so the test has to find them by the
        // root's own id and remove them itself.
        cIVXWin* left = main->GetChildWindowFromID(0x10007);
        ASSERT_NE(left, nullptr) << "no Shutdown ran";
        const cKJAutoRefCount<cIVXWin> held(left);
        main->ChildRemove(left);
        left->Shutdown();
    }
    {
        SCOPED_TRACE("a message script without the text: taken down");
        vx::scripttest::AddScriptPackage(
            mResources, mScripts / "textless.package",
            {{cVXPersistResourceKey(0, nQVUI::kDefaultScriptGroup, 0x7E570003, 0),
              "<LEGACY clsid=VXWinGen id=0x10000 area=(0,0,100,60)><children>"
              "<LEGACY clsid=VXWinBtn id=0x10003 area=(10,20,60,44)></children>"}});
        // The script has the dialog window but no control 0x10005 to take the message. Unlike the
        // case before, nothing is left for the test to remove.
        cKJAutoRefCount<cTextMessageDialog> textless(new cTextMessageDialog(0x7E570003));
        EXPECT_EQ(textless->DoDialog(main, true), cConfirmationDialog::kResultNotShown);
        EXPECT_FALSE(textless->IsLoaded());
        EXPECT_EQ(ChildrenWithID(cConfirmationDialog::kDialogWindowID), 0u);
    }
    {
        SCOPED_TRACE("no UI-script service");
        program->Framework().RemoveSystemService(mService);
        // The caches are reset after each change of the service, so that a pointer found earlier
        // does not hide the change.
        KJ::ResetServiceCaches();
        cKJAutoRefCount<cConfirmationDialog> dialog(new cConfirmationDialog(kEveryButtonScript, false));
        EXPECT_EQ(dialog->DoDialog(main, true), cConfirmationDialog::kResultNotShown);
        EXPECT_FALSE(dialog->IsLoaded());
        EXPECT_EQ(ChildrenWithID(cConfirmationDialog::kDialogWindowID), 0u);
        // The service is put back for whatever runs after this block. Only EXPECT checks stand in
        // between, because a failed ASSERT would return from the test and skip this.
        program->Framework().AddSystemService(mService);
        KJ::ResetServiceCaches();
    }
}

// Counts its destruction.
class CountedDialog : public cConfirmationDialog {
public:
    // The counter is held by reference and must outlive the dialog; it is what the test can still
    // read after the object is gone.
    explicit CountedDialog(int& destroyed)
        : cConfirmationDialog(kEveryButtonScript, false), mDestroyed(destroyed) {}
    ~CountedDialog() override { ++mDestroyed; }

private:
    int& mDestroyed;
};

TEST_F(ConfirmationDialog, AnswersItsTwoInterfacesAndDestroysItselfBelowTwoReferences) {
    int destroyed = 0;
    auto* dialog = new CountedDialog(destroyed);
    // A new dialog starts with no references, so the first AddRef gives 1. Each successful query
    // below raises the count to 2, and the Release after it gives 1 again.
    EXPECT_EQ(dialog->AddRef(), 1u);
    for (uint32_t iid : {cIVXUnknown::kIID, cIVXWinProc::kIID}) {
        SCOPED_TRACE(iid);
        void* out = nullptr;
        ASSERT_TRUE(dialog->QueryInterface(iid, &out));
        // Compared as the window procedure part, because the out pointer is untyped and parts of
        // one object may have different addresses. Both ids must give this same one.
        EXPECT_EQ(out, static_cast<cIVXWinProc*>(dialog));
        EXPECT_EQ(dialog->Release(), 1u);
    }
    // Preset to a known address, to show that a refused query leaves the out pointer alone; the
    // Release below giving 0 shows that it took no reference either.
    void* untouched = &destroyed;
    EXPECT_FALSE(dialog->QueryInterface(cIVXWinGen::kIID, &untouched));
    EXPECT_EQ(untouched, &destroyed);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(dialog->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

} // namespace
