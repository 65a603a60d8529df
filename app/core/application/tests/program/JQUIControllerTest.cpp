/*
 * Runs the UI controller as the main window and checks its mode switches, button filter and ways
 * to quit. SetUIMode normally only records a request; the controller's tick carries it out, and
 * the message server's tick then delivers what the controller posted, such as the quit question.
 * Many tests replace the screens with test screens that start in the wrong state and record how
 * they were built. The quit tests step the two ticks separately, and those that need projects run
 * in a process of their own because they replace the program's resource manager.
 */
#include "app/core/application/JQUIController.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

#include "app/core/application/JQUIMain.h"
#include "app/core/application/tests/program/JQUIControllerProgram.h"
#include "app/editor/JQUICreateKivoInterface.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXWinMgr.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "graphics/device/VXGraphic4Interfaces.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32Window.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/controls/tests/VXModalScript.h"
#include "event/VXEventReflector.h"
#include "framework/KJSysServPtr.h"
#include "ui/core/VXWinMessageFilter.h"
#include "app/projects/JQProject.h"
#include "app/projects/JQProjectFactory.h"
#include "app/projects/JQProjectSystem.h"
#include "app/screens/JQConfirmationDialog.h"
#include "testing/VXAnswerNextDialog.h"
#include "testing/VXChildProcess.h"
#include "family/config/QVCheatSystem.h"
#include "family/common/QVServiceAccessors.h"
#include "family/persist/QVPersistSystemService.h"
#include "framework/VXFrameworkObject.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include <filesystem>
#include <string>

namespace {

using nPendra::cIJQUIController;
using nPendra::cJQUIController;
using nPendra::tUIModeRow;
using nPendra::controllertest::eUIModes;
using nPendra::controllertest::UIControllerProgram;

constexpr uint32_t kAlt = cIVXWin::kKeyFlagAlt;
constexpr uint32_t kKeyF4 = 0x73;

// What a switch into each mode must leave on the frame: the toggles of 0x502 and 0x503 and whether 0x501
// is enabled.
struct tFrameCase {
    int mode;
    bool build;
    bool parts;
    bool mannequin;
};
// Mode 7 has no row. No row expects both toggles, mode 4 expects neither, and only modes 5 and 6
// enable the mannequin button. The mannequin bin has to stay last, because the test that walks the
// table goes on from that mode.
constexpr tFrameCase kFrameCases[] = {
    {1, true, false, false},  {2, true, false, false},  {3, true, false, false},  {4, false, false, false},
    {5, false, true, true},   {6, false, true, true},   {8, false, true, false},  {9, false, true, false},
    {10, false, true, false}, {11, true, false, false}, {12, false, true, false}, {13, false, true, false},
    {14, false, true, false}, {15, false, true, false}, {16, false, true, false}, {17, false, true, false},
    {18, false, true, false}, {19, false, true, false}, {20, false, true, false}, {21, false, true, false},
    {22, false, true, false}, {23, false, true, false}, {24, false, true, false}, {25, false, true, false},
    {26, false, true, false}, {27, false, true, false}, {28, false, true, false}, {29, false, true, false},
    {30, false, true, false}, {31, false, true, false},
};

// Null for a mode without a row, such as 7; MakeTestScreen then expects all three settings to be
// off.
const tFrameCase* FrameCase(int mode) {
    for (const tFrameCase& c : kFrameCases) {
        if (c.mode == mode) {
            return &c;
        }
    }
    return nullptr;
}

// A screen of a test row: the frame's buttons set against what the switch must make of them, the undo and
// redo buttons and the window 0x500 enabled.
class TestScreen : public cVXWin {
public:
    explicit TestScreen(const tFrameCase& expected) : mExpected(expected) {}
    bool Init() override {
        // A repeated Init must not add the buttons and windows a second time.
        if (get_init_flag()) {
            return true;
        }
        const bool ready = cVXWin::Init();
        // Each button starts as the opposite of what is expected, so a switch that leaves it alone
        // fails the test. For mode 5 the build toggle starts pressed, the parts toggle released
        // and the mannequin button disabled.
        AddButton(cJQUIController::kBuildButtonID, !mExpected.build, true);
        AddButton(cJQUIController::kPartsButtonID, !mExpected.parts, true);
        AddButton(cJQUIController::kMannequinButtonID, false, !mExpected.mannequin);
        for (uint32_t id : {cJQUIController::kUndoButtonID, cJQUIController::kRedoButtonID,
                            cJQUIController::kDisabledWindowID}) {
            cVXWin* window = new cVXWin();
            window->SetID(id);
            ChildAdd(window);
            // Starts enabled, since a switch is expected to disable these three in whatever mode
            // it enters.
            window->SetFlag(kWinFlagEnabled, true);
        }
        return ready;
    }

private:
    void AddButton(uint32_t id, bool on, bool enabled) {
        cVXWinBtn* button = new cVXWinBtn();
        button->SetID(id);
        ChildAdd(button);
        if (on) {
            button->ToggleOn();
        }
        button->SetFlag(kWinFlagEnabled, enabled);
    }

    tFrameCase mExpected;
};

// What the test rows saw while they built their screens.
struct tRowRecord {
    int builds = 0;
    // The mode the controller handed over as the one being left; it starts as the startup mode,
    // which is also what the first switch reports.
    eUIModes previous = cIJQUIController::kUIModeStartup;
    uint32_t cursor = 0;
};
// Shared by the whole test program, because the row holds the address of a free function that has
// no object to write to. The fixture's SetUp clears it so that no counts carry over from an
// earlier test.
tRowRecord sRows;

// Gives 15 for the busy cursor, 1 for the arrow and 0 for anything else or when there is no cursor
// manager.
uint32_t CursorNow() {
    cIVXCursorManager* cursors = KJ::WM()->GetCursorManager();
    if (cursors == nullptr) {
        return 0;
    }
    return cursors->GetCursor() == cursors->GetCursor(15)  ? 15
           : cursors->GetCursor() == cursors->GetCursor(1) ? 1
                                                           : 0;
}

// Stands in for a row's screen maker. The cursor has to be read here, in the middle of the switch,
// because the arrow is back by the time the tick returns.
cKJAutoRefCount<cIVXWin> MakeTestScreen(cJQUIController&, eUIModes mode, eUIModes previous) {
    ++sRows.builds;
    sRows.previous = previous;
    sRows.cursor = CursorNow();
    const tFrameCase* expected = FrameCase(mode);
    return cKJAutoRefCount<cIVXWin>(
        new TestScreen(expected != nullptr ? *expected : tFrameCase{int(mode), false, false, false}));
}

// A dialog that runs a probe from inside its modal loop, when the posted kProbe reaches it.
class ModalProbe : public cVXWin {
public:
    static constexpr uint32_t kProbe = 0x7E57A001;
    explicit ModalProbe(std::function<void(cIVXWin*)> probe) : mProbe(std::move(probe)) {}
    // Only the probe message is kept back; the rest goes to the window class, which the dialog
    // needs to work as usual.
    bool DoMessage(cVXMessage& message) override {
        if (message.mType == kProbe) {
            mProbe(this);
            return true;
        }
        return cVXWin::DoMessage(message);
    }

private:
    std::function<void(cIVXWin*)> mProbe;
};

class JQUIController : public UIControllerProgram {
protected:
    void SetUp() override {
        UIControllerProgram::SetUp();
        sRows = {};
    }
    // Every mode with a screen gets the test row, keeping the default row's frame settings.
    void UseTestRows() {
        for (const tFrameCase& c : kFrameCases) {
            // SetUIModeRow takes a whole row, so the present one is read first and only its screen
            // maker is replaced.
            tUIModeRow row = controller->UIModeRow(eUIModes(c.mode));
            row.makeScreen = &MakeTestScreen;
            controller->SetUIModeRow(eUIModes(c.mode), row);
        }
    }
    // False when the button does not exist on the screen as well as when it is released. The
    // controller must have a screen.
    bool ToggledOn(uint32_t id) {
        cKJAutoRefCount<cIVXWinBtn> button;
        return controller->Screen()->GetChildAsRecursive(id, cIVXWinBtn::kIID, button.AsPPVoidParam()) &&
               button->IsOn();
    }
    bool Enabled(uint32_t id) {
        cIVXWin* window = controller->Screen()->GetChildWindowFromIDRecursive(id);
        return window != nullptr && window->IsEnabled();
    }
    // Alt+F4 through the window manager's keyboard routing.
    void PressAltF4() {
        // Both halves of the key press go straight to the window manager, so any request it causes
        // can be read as soon as this returns.
        cVXMessage down{cIVXWin::kWinMsgKeyDown, kKeyF4, kAlt, 0};
        manager->ProcessKeyboardMessage(down);
        cVXMessage up{cIVXWin::kWinMsgKeyUp, kKeyF4, kAlt, 0};
        manager->ProcessKeyboardMessage(up);
    }
    // The service lookup hands out a reference, which is given back once the handle is read. The
    // window itself stays with the canvas, so callers must not destroy it. Null when the canvas
    // service does not offer this interface.
    static HWND CanvasWindow() {
        void* out = nullptr;
        if (!KJGetFramework()->GetSystemService(nVXGraphic4::cICanvas::kServiceID,
                                                nVXGraphic4::cICanvasW32::kIID, &out)) {
            return nullptr;
        }
        auto* canvas = static_cast<nVXGraphic4::cICanvasW32*>(out);
        HWND window = canvas->Handle();
        canvas->Release();
        return window;
    }
};

TEST_F(JQUIController, AnswersItsOwnInterfacesAndVersion) {
    void* out = nullptr;
    ASSERT_TRUE(controller->QueryInterface(cIJQUIController::kIID, &out));
    // The controller has several base classes, whose addresses within the object can differ, so
    // the pointer is compared after a cast to the same interface.
    EXPECT_EQ(out,
              static_cast<cIJQUIController*>(controller.operator nPendra::controllertest::TestController*()));
    // A successful query hands out a reference, which has to be released by hand for a raw
    // pointer.
    static_cast<cIJQUIController*>(out)->Release();
    ASSERT_TRUE(controller->QueryInterface(cIVXWinMessageFilter::kIID, &out));
    static_cast<cIVXWinMessageFilter*>(out)->Release();
    EXPECT_FALSE(controller->QueryInterface(cIVXMessageTarget2::kIID, &out))
        << "the reflector's target is private";
    EXPECT_STREQ(controller->GetAppVersion(), "0.5");
    EXPECT_FALSE(controller->SaveZanduKivo());
    EXPECT_EQ(controller->AsIVXWin(),
              static_cast<cIVXWin*>(controller.operator nPendra::controllertest::TestController*()));
}

TEST_F(JQUIController, AQuitBeforeAnyScreenShutsDownAndQuitsAtOnce) {
    ASSERT_EQ(controller->CurrentMode(), cIJQUIController::kUIModeStartup);
    // With no screen yet there is nothing to ask the question from, so SetUIMode carries out the
    // quit itself: no tick runs before the checks below.
    controller->SetUIMode(cIJQUIController::kUIModeQuitRequest);
    EXPECT_FALSE(controller->IsInitialised());
    EXPECT_EQ(controller->CurrentMode(), cIJQUIController::kUIModeQuit);
    // Exactly one quit, with exit code 0. TakeQuitCodes also removes it from the thread's queue,
    // so it cannot reach a later test.
    EXPECT_EQ(TakeQuitCodes(), std::vector<int>{0});
}

TEST_F(JQUIController, AModeOutsideTheTableIsIgnored) {
    SwitchTo(cIJQUIController::kUIModeMain);
    cIVXWin* screen = controller->Screen();
    // One value lies below the table and two beyond its end, so both bounds are tried.
    for (int mode : {-1, 35, 1000}) {
        SCOPED_TRACE(mode);
        controller->SetUIMode(eUIModes(mode));
        // The bad value is refused at the request, so the following tick has nothing to switch to.
        EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeMain);
        Tick();
        EXPECT_EQ(controller->Screen(), screen);
    }
}

TEST_F(JQUIController, EverySwitchSetsTheFrameAsItsModeSays) {
    UseTestRows();
    cVXWin* mainMenuWindow = new cVXWin();
    mainMenuWindow->SetID(cJQUIController::kMainMenuOnlyWindowID);
    // Added to the controller and not to a screen, so it outlives the screens that are replaced in
    // the loop.
    ASSERT_TRUE(controller->ChildAdd(mainMenuWindow));
    int previous = cIJQUIController::kUIModeStartup;
    for (const tFrameCase& c : kFrameCases) {
        SCOPED_TRACE(c.mode);
        cIVXWin* before = controller->Screen();
        const int builds = sRows.builds;
        controller->SetUIMode(eUIModes(c.mode));
        EXPECT_EQ(controller->Screen(), before) << "a request waits for the tick";
        Tick();
        // Fatal, because the checks below would otherwise read the screen of the previous row.
        ASSERT_EQ(sRows.builds, builds + 1);
        EXPECT_EQ(sRows.previous, previous);
        EXPECT_EQ(sRows.cursor, 15u) << "busy while the screen is built";
        EXPECT_EQ(CursorId(), 1u);
        ASSERT_NE(controller->Screen(), nullptr);
        EXPECT_EQ(controller->Screen()->GetParentWin(),
                  controller.operator nPendra::controllertest::TestController*());
        EXPECT_EQ(controller->CurrentMode(), c.mode);
        EXPECT_EQ(ToggledOn(cJQUIController::kBuildButtonID), c.build);
        EXPECT_EQ(ToggledOn(cJQUIController::kPartsButtonID), c.parts);
        EXPECT_EQ(Enabled(cJQUIController::kMannequinButtonID), c.mannequin);
        EXPECT_FALSE(Enabled(cJQUIController::kUndoButtonID));
        EXPECT_FALSE(Enabled(cJQUIController::kRedoButtonID));
        EXPECT_FALSE(Enabled(cJQUIController::kDisabledWindowID));
        // Visible for one row only, so the loop covers both hiding and the rows in which it stays
        // hidden.
        EXPECT_EQ(mainMenuWindow->IsVisible(), c.mode == cIJQUIController::kUIModeMain);

        // Asking again for the mode that is current changes nothing.
        cIVXWin* screen = controller->Screen();
        controller->SetUIMode(eUIModes(c.mode));
        Tick();
        EXPECT_EQ(sRows.builds, builds + 1);
        EXPECT_EQ(controller->Screen(), screen);
        previous = c.mode;
    }
    // The mannequin bin's button asks for the bin, except from the bin itself.
    ASSERT_EQ(controller->CurrentMode(), cIJQUIController::kUIModeMannequinBin);
    // False means that the filter lets the press go on to the screen; here it leaves the requested
    // mode alone as well.
    EXPECT_FALSE(Press(controller->Screen(), cJQUIController::kMannequinButtonID));
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeMannequinBin);
    SwitchTo(cIJQUIController::kUIModeParts);
    EXPECT_FALSE(Press(controller->Screen(), cJQUIController::kMannequinButtonID));
    // The same press from another screen does set the request, although it also returns false. Its
    // answer therefore says nothing about whether a mode was asked for.
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeMannequinBin);
    Tick();
    EXPECT_EQ(sRows.previous, cIJQUIController::kUIModeParts)
        << "the bin returns to the mode it was asked from";
}

TEST_F(JQUIController, AModeWithoutAScreenClassKeepsTheCurrentScreen) {
    SwitchTo(cIJQUIController::kUIModeMain);
    cIVXWin* screen = controller->Screen();
    ASSERT_NE(screen, nullptr);
    // The mode's screen class taken out of its row.
    tUIModeRow row = controller->UIModeRow(cIJQUIController::kUIModeSelectClothing);
    // Stands for a mode whose screen cannot be made. The old screen has to survive, and the
    // request has to fall back from this mode to the main one, or later ticks would try again.
    row.makeScreen = nullptr;
    controller->SetUIModeRow(cIJQUIController::kUIModeSelectClothing, row);
    SwitchTo(cIJQUIController::kUIModeSelectClothing);
    EXPECT_EQ(controller->Screen(), screen);
    EXPECT_EQ(controller->CurrentMode(), cIJQUIController::kUIModeMain);
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeMain);
    EXPECT_FALSE(controller->IsShutdownPending());
}

TEST_F(JQUIController, TheEditorModeBuildsTheCharacterEditor) {
    // The test rows are not used here, so the controller's own row makes the screen and the
    // interface query below tells which class it is.
    SwitchTo(cIJQUIController::kUIModeMain);
    SwitchTo(cIJQUIController::kUIModeCreateKivo);
    ASSERT_EQ(controller->CurrentMode(), cIJQUIController::kUIModeCreateKivo);
    ASSERT_NE(controller->Screen(), nullptr);
    cKJAutoRefCount<nPendra::cIJQUICreateKivo> editor;
    EXPECT_TRUE(
        controller->Screen()->QueryInterface(nPendra::cIJQUICreateKivo::kIID, editor.AsPPVoidParam()));
}

TEST_F(JQUIController, NoScreenModeTearsTheScreenDown) {
    SwitchTo(cIJQUIController::kUIModeMain);
    // Holds a reference so that the address is still that of a living window when ChildExists is
    // asked about it after the switch.
    cKJAutoRefCount<cIVXWin> screen(controller->Screen());
    SwitchTo(cIJQUIController::kUIModeNoScreen);
    EXPECT_EQ(controller->Screen(), nullptr);
    EXPECT_EQ(controller->CurrentMode(), cIJQUIController::kUIModeNoScreen);
    EXPECT_FALSE(controller->ChildExists(screen));
}

// The filter sees a screen's buttons before the screen does.
TEST_F(JQUIController, TheButtonFilterDrivesThePreviewCharacter) {
    SwitchTo(cIJQUIController::kUIModeMain);
    cIVXWin* screen = controller->Screen();
    ASSERT_NE(screen, nullptr);
    // Without a preview character the stepping buttons do nothing.
    for (uint32_t button : {0x211u, 0x311u, 0x411u}) {
        EXPECT_FALSE(Press(screen, button));
    }
    EXPECT_TRUE(controller->ages.empty() && controller->genders.empty() && controller->fitness.empty());

    // From here on the test controller applies each change to this character as well as recording
    // it, so a stepping button starts from what the press before it left.
    controller->preview = new nQVMKRCore::cQVKivoOutfitData();
    controller->preview->SetAge(1);
    controller->preview->SetGender(1);
    controller->preview->SetFitnessLevel(nQVMKRCore::eSEFitnessFlags(0));
    struct Case {
        uint32_t button;
        std::vector<uint32_t> ages, genders, fitness;
    };
    // The order matters to the steppers. 0x202 leaves gender 2, so 0x211 goes to 1 and 0x212 back
    // to 2; 0x402 leaves fitness 2, so 0x411 goes to 0 and 0x412 back to 2. The ages are single
    // bits, from 1 to 16, and the direct buttons set them without regard to the old value.
    const Case cases[] = {
        {0x201, {}, {1}, {}},  {0x202, {}, {2}, {}}, {0x211, {}, {1}, {}}, {0x212, {}, {2}, {}},
        {0x301, {1}, {}, {}},  {0x302, {2}, {}, {}}, {0x303, {4}, {}, {}}, {0x304, {8}, {}, {}},
        {0x305, {16}, {}, {}}, {0x401, {}, {}, {0}}, {0x402, {}, {}, {2}}, {0x411, {}, {}, {0}},
        {0x412, {}, {}, {2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        controller->ages.clear();
        controller->genders.clear();
        controller->fitness.clear();
        EXPECT_FALSE(Press(screen, c.button)) << "the screen sees the press too";
        EXPECT_EQ(controller->ages, c.ages);
        EXPECT_EQ(controller->genders, c.genders);
        EXPECT_EQ(controller->fitness, c.fitness);
    }
    // The age stepper goes round.
    controller->preview->SetAge(1);
    controller->ages.clear();
    // Starting from 1, each press doubles the age up to 16, and the fifth wraps to 1.
    for (int press = 0; press < 5; ++press) {
        Press(screen, 0x313);
    }
    EXPECT_EQ(controller->ages, (std::vector<uint32_t>{2, 4, 8, 16, 1}));
    // The turn buttons stop here, and so does the quit button, which asks for the quit.
    EXPECT_TRUE(Press(screen, 0x50A));
    EXPECT_TRUE(Press(screen, 0x50B));
    EXPECT_FALSE(controller->IsShutdownPending());
    EXPECT_TRUE(Press(screen, cJQUIController::kQuitButtonID));
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeQuitRequest);
    EXPECT_TRUE(controller->IsShutdownPending());
    // Withdraws the quit. No tick has run since the press, so no question has been posted.
    controller->SetUIMode(cIJQUIController::kUIModeMain);
}

TEST_F(JQUIController, QuitKeysAreIgnoredWhereQuittingIsNot) {
    UseTestRows();
    SwitchTo(cIJQUIController::kUIModeMain);
    const HWND canvas = CanvasWindow();
    ASSERT_NE(canvas, nullptr);
    // One mode with a screen and one without, so the refusal is shown not to depend on there being
    // a screen.
    for (eUIModes mode : {cIJQUIController::kUIModeImportProject, cIJQUIController::kUIModeNoScreen}) {
        SCOPED_TRACE(int(mode));
        SwitchTo(mode);
        ASSERT_EQ(controller->CurrentMode(), mode);
        PressAltF4();
        EXPECT_EQ(controller->RequestedMode(), mode);
        // SendMessageA returns after the window procedure has handled the message, so the request
        // can be read at once.
        SendMessageA(canvas, WM_CLOSE, 0, 0);
        EXPECT_EQ(controller->RequestedMode(), mode);
        cIVXWin* screen = controller->Screen();
        // The mode without a screen has no window to send the button press to.
        if (screen != nullptr) {
            Press(screen, cJQUIController::kQuitButtonID);
            EXPECT_EQ(controller->RequestedMode(), mode);
        }
    }
    EXPECT_TRUE(TakeQuitCodes().empty());

    // Under a modal dialog (a child of the controller, as the program's dialogs are) neither key nor close
    // box asks.
    SwitchTo(cIJQUIController::kUIModeMain);
    // Starts with a value that the check below rejects, so a probe that never ran cannot pass as
    // one that saw the main mode.
    eUIModes duringModal = cIJQUIController::kUIModeStartup;
    bool wasModal = false;
    // Runs inside the modal loop. It captures locals by reference, which works because DoModalWin
    // returns before they go out of scope. The 1 given to VXEndDialog is what DoModalWin returns
    // and the test expects.
    cKJAutoRefCount<ModalProbe> dialog(new ModalProbe([&](cIVXWin* window) {
        wasModal = manager->IsModal();
        PressAltF4();
        SendMessageA(canvas, WM_CLOSE, 0, 0);
        duringModal = controller->RequestedMode();
        nQVUI::VXEndDialog(window, 1);
    }));
    dialog->SetArea(0, 0, 40, 40);
    cKJAutoRefCount<vx::controlstest::ModalScript> script(new vx::controlstest::ModalScript());
    script->script = [&](cIVXWin* window) {
        // Posted and not sent, so that the dialog's own loop delivers it while the dialog is
        // modal.
        manager->PostMessageToTarget(window, {ModalProbe::kProbe, 0, 0, 0});
    };
    EXPECT_EQ(
        script->Run(canvas, std::chrono::milliseconds(5000), [&] { return manager->DoModalWin(dialog); }), 1);
    EXPECT_TRUE(wasModal);
    EXPECT_EQ(duringModal, cIJQUIController::kUIModeMain);

    // Otherwise Alt+F4 asks.
    PressAltF4();
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeQuitRequest);
    controller->SetUIMode(cIJQUIController::kUIModeMain);
}

TEST_F(JQUIController, TheCloseBoxAsksToQuitOnceTheMainMenuMadeItsReflector) {
    SwitchTo(cIJQUIController::kUIModeBuildKivo);
    EXPECT_EQ(controller->EventReflector(), nullptr) << "made at the first main menu";
    SwitchTo(cIJQUIController::kUIModeMain);
    cIVXEventReflector* reflector = controller->EventReflector();
    ASSERT_NE(reflector, nullptr);
    SwitchTo(cIJQUIController::kUIModeBuildKivo);
    SwitchTo(cIJQUIController::kUIModeMain);
    // The second visit to the main menu must find the reflector of the first; the comparison of
    // addresses shows that no other one took its place.
    EXPECT_EQ(controller->EventReflector(), reflector);

    const HWND canvas = CanvasWindow();
    ASSERT_NE(canvas, nullptr);
    // The close becomes a request like that of the quit button, so the canvas window stays and the
    // user can still be asked.
    SendMessageA(canvas, WM_CLOSE, 0, 0);
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeQuitRequest);
    EXPECT_TRUE(TakeQuitCodes().empty()) << "a close that nobody answers would quit";
    controller->SetUIMode(cIJQUIController::kUIModeMain);
}

// The quit question: the tick that sees the request posts it, the message server's tick asks it.
class JQUIControllerQuit : public JQUIController {
protected:
    using Answer = vx::testing::AnswerNextDialog;
    // Asks to quit from the current screen and runs the two ticks up to the answered question.
    void AskToQuit(uint32_t button) {
        controller->SetUIMode(cIJQUIController::kUIModeQuitRequest);
        // Has to exist before the ticks: the question is modal and holds up the message server's
        // tick until a button is pressed.
        Answer answer(button);
        // Runs while the dialog is still open, the only time at which its text and parent can be
        // read.
        answer.beforePress = [this](cIVXWin* dialog) {
            question =
                Caption(dialog->GetChildWindowFromIDRecursive(nPendra::cConfirmationDialog::kMessageTextID));
            questionParent = dialog->GetParentWin();
        };
        // Only the controller is ticked. It turns the request into a posted question and sets the
        // requested mode to none, which marks the question as pending.
        controller->OnTick(mFrame++);
        EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeNone);
        EXPECT_FALSE(answer.Began()) << "the question waits for the message server";
        // The whole dialog runs within this call, so the answer has taken effect when it returns.
        KJ::MS()->OnTick(mFrame);
        EXPECT_TRUE(answer.Pressed());
    }
    // Gives an empty string for a missing window, so that the comparison in the test fails instead
    // of crashing.
    static std::string Caption(cIVXWin* window) {
        if (window == nullptr) {
            return {};
        }
        const cIVXString& caption = window->GetCaption();
        return std::string(caption.Data(), caption.Strlen());
    }
    std::string question;
    // Compared as an address only.
    cIVXWin* questionParent = nullptr;
};

TEST_F(JQUIControllerQuit, AnsweringNoKeepsTheSameScreen) {
    SwitchTo(cIJQUIController::kUIModeMain);
    cIVXWin* screen = controller->Screen();
    ASSERT_NE(screen, nullptr);
    controller->SetUIMode(cIJQUIController::kUIModeQuitRequest);
    EXPECT_TRUE(controller->IsShutdownPending());
    EXPECT_EQ(controller->Screen(), screen) << "nothing happens before the tick";

    // Repeats the request made above, which changes nothing because no tick has taken it up yet.
    AskToQuit(nPendra::cConfirmationDialog::kNoButtonID);
    EXPECT_EQ(question, "Do you really want to quit Morphery?");
    EXPECT_EQ(questionParent, controller.operator nPendra::controllertest::TestController*());
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeMain);
    EXPECT_FALSE(controller->IsShutdownPending());
    // The answer made the requested mode equal to the current one, so this tick finds no switch to
    // carry out.
    Tick();
    EXPECT_EQ(controller->Screen(), screen) << "a cancelled quit rebuilds nothing";
    EXPECT_TRUE(controller->IsInitialised());
    EXPECT_TRUE(TakeQuitCodes().empty());
}

TEST_F(JQUIControllerQuit, WhileTheQuestionIsPendingNothingElseIsAsked) {
    SwitchTo(cIJQUIController::kUIModeMain);
    controller->SetUIMode(cIJQUIController::kUIModeQuitRequest);
    // The message server is left unticked on purpose, so the question stays in its queue during
    // the attempts below.
    controller->OnTick(mFrame++);
    ASSERT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeNone);
    EXPECT_TRUE(controller->IsShutdownPending());
    PressAltF4();
    SendMessageA(CanvasWindow(), WM_CLOSE, 0, 0);
    Press(controller->Screen(), cJQUIController::kQuitButtonID);
    // A second controller tick would post another question if one of the three attempts had
    // renewed the request.
    controller->OnTick(mFrame++);
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeNone);
    // The one question that was posted is still answered.
    Answer answer(nPendra::cConfirmationDialog::kNoButtonID);
    KJ::MS()->OnTick(mFrame);
    EXPECT_TRUE(answer.Pressed());
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeMain);
}

TEST_F(JQUIControllerQuit, AnsweringYesQuitsOnTheNextTick) {
    SwitchTo(cIJQUIController::kUIModeMain);
    AskToQuit(nPendra::cConfirmationDialog::kYesOKButtonID);
    // The answer only changes the requested mode. The controller is still running inside its own
    // dialog call at that moment, so taking it down waits for its next tick.
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeQuit);
    EXPECT_TRUE(controller->IsInitialised());
    EXPECT_TRUE(TakeQuitCodes().empty());
    // A confirmed quit is not asked again.
    PressAltF4();
    // The press is still kept by the filter, yet the request stays at the confirmed quit and does
    // not go back to asking.
    EXPECT_TRUE(Press(controller->Screen(), cJQUIController::kQuitButtonID));
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeQuit);
    controller->OnTick(mFrame++);
    // The fixture's reference keeps the object alive after its shutdown, so its state can still be
    // read.
    EXPECT_FALSE(controller->IsInitialised());
    EXPECT_EQ(controller->Screen(), nullptr);
    EXPECT_EQ(controller->CurrentMode(), cIJQUIController::kUIModeQuit);
    EXPECT_EQ(TakeQuitCodes(), std::vector<int>{0});
}

// A question still queued when the controller goes is dropped with it, never delivered to a freed window.
TEST_F(JQUIControllerQuit, AQueuedQuestionGoesWithTheController) {
    SwitchTo(cIJQUIController::kUIModeMain);
    controller->SetUIMode(cIJQUIController::kUIModeQuitRequest);
    controller->OnTick(mFrame++);
    ASSERT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeNone);
    // Does the fixture's clean-up early and in the same order. Setting the controller to null
    // makes TearDown leave this part out.
    controller->Shutdown();
    manager->SetMainWin(previousMain);
    program->App().uiController = nullptr;
    controller = nullptr;
    // Answers the dialog should it appear after all, so that a failure shows up in the check below
    // and the test does not hang on a modal window.
    Answer answer(nPendra::cConfirmationDialog::kNoButtonID, std::chrono::milliseconds(2000));
    KJ::MS()->OnTick(mFrame);
    EXPECT_FALSE(answer.Began());
}

TEST_F(JQUIController, RegistersTheThumbnailCheatWithTheCheatSystem) {
    cKJSysServPtr<cIQVCheatSystem, cIQVCheatSystem::kIID, cIQVCheatSystem::kServiceID> cheats;
    ASSERT_NE(cheats, nullptr);
    std::vector<const char*> names;
    // Only the beginning of the name is given, so this also shows that the cheat system finds it
    // by a partial name.
    ASSERT_TRUE(cheats->MatchingCheats("genThumb", &names));
    ASSERT_FALSE(names.empty());
    EXPECT_STREQ(names[0], "genThumbnails");
}

// The project system and the image-generation cache need the persistence system as the resource manager,
// as the application's start-up makes it; the test swaps it in, in a program of its own.
class JQUIControllerQuitWithProjects : public JQUIControllerQuit {
protected:
    void SetUp() override {
        // The process that started the test sets nothing up, so its fixture members stay null and
        // the test body has to leave through InOwnProgram before using them.
        if (!vx::testing::InNewProcessOfCurrentTest()) {
            return;
        }
        // Before the fixture registers the packages, which then go to the persistence system.
        nPendra::programtest::Program* own = nPendra::programtest::Program::Shared();
        ASSERT_NE(own, nullptr);
        cVXFramework& framework = own->Framework();
        void* out = nullptr;
        ASSERT_TRUE(
            framework.GetSystemService(cVXPersistResourceManager::kServiceID, cIVXSystemService::kIID, &out));
        cKJAutoRefCount<cIVXSystemService> plain(static_cast<cIVXSystemService*>(out));
        // The lookup already handed out a reference and the pointer above holds its own, so the
        // extra one is given back.
        plain->Release();
        // The old manager leaves the framework before it is shut down, so nobody can look it up in
        // a closed state. The new one is added only after its Init has succeeded.
        ASSERT_TRUE(framework.RemoveSystemService(plain));
        plain->Shutdown();
        persist = new cQVPersistSystem();
        ASSERT_TRUE(persist->Init());
        ASSERT_TRUE(framework.AddSystemService(persist));
        // The accessors remember the services they found. Without the two resets they would go on
        // using the manager that was just removed.
        KJ::ResetServiceCaches();
        QV::ResetServiceCaches();
        // Runs last because it registers the sample packages with whatever resource manager is
        // current.
        JQUIControllerQuit::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        UseTestRows();
    }
    void TearDown() override {
        // The starting process skipped SetUp, so there is nothing there for the base class to take
        // down.
        if (vx::testing::InNewProcessOfCurrentTest()) {
            JQUIControllerQuit::TearDown();
        }
    }
    // Runs the test body in a program of its own; true in that program.
    bool InOwnProgram() {
        if (vx::testing::InNewProcessOfCurrentTest()) {
            return true;
        }
        EXPECT_EQ(vx::testing::RunCurrentTestInNewProcess(), 0);
        return false;
    }
    // The checks are EXPECTs because an ASSERT cannot be used in a function that returns a value.
    // A failure is recorded and the project is returned anyway, possibly null.
    cKJAutoRefCount<nPendra::cIJQProject> SavedProject(const char* name) {
        cKJSysServPtr<nPendra::cIJQProjectSystem, nPendra::cIJQProjectSystem::kIID,
                      nPendra::cIJQProjectSystem::kServiceID>
            projects;
        cKJAutoRefCount<nPendra::cIJQProject> project(
            nPendra::CreateProjectOfType(nPendra::kProjectTypePlain));
        EXPECT_NE(projects, nullptr);
        EXPECT_NE(project, nullptr);
        if (projects != nullptr && project != nullptr) {
            project->SetName(name);
            project->SetType(nPendra::kProjectTypePlain);
            EXPECT_TRUE(projects->SaveProject(project, nullptr));
        }
        return project;
    }
    // The record files of the project store.
    size_t ProjectRecords() const {
        size_t count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(
                 std::filesystem::path(program->Layout().userDataDir) / "Projects")) {
            count += entry.is_regular_file() ? 1 : 0;
        }
        return count;
    }
    // The cache package's files in the user-data folder.
    std::vector<std::filesystem::path> CacheFiles() const {
        std::vector<std::filesystem::path> found;
        for (const auto& entry : std::filesystem::directory_iterator(program->Layout().userDataDir)) {
            // Searching backwards from position 0 can match only at the start, so this picks the
            // names that begin with "cigen".
            if (entry.path().filename().string().rfind("cigen", 0) == 0) {
                found.push_back(entry.path());
            }
        }
        return found;
    }

    cKJAutoRefCount<cQVPersistSystem> persist;
};

TEST_F(JQUIControllerQuitWithProjects, QuittingTheExportScreenDeletesItsProjectAndSavesTheCache) {
    if (!InOwnProgram()) {
        return;
    }
    cKJAutoRefCount<nPendra::cIJQProject> project = SavedProject("Unsaved export");
    ASSERT_EQ(ProjectRecords(), 1u);
    controller->LoadImageGenCache();
    // Clears what was there before, so that a cache file found at the end can only have been
    // written after this point.
    for (const std::filesystem::path& file : CacheFiles()) {
        std::filesystem::remove_all(file);
    }
    SwitchTo(cIJQUIController::kUIModeExportProject);
    controller->SetCurrentProject(project);
    AskToQuit(nPendra::cConfirmationDialog::kYesOKButtonID);
    // The confirmed quit is carried out in this tick: the project goes, the cache is written and
    // the exit code is posted.
    controller->OnTick(mFrame++);
    EXPECT_EQ(TakeQuitCodes(), std::vector<int>{0});
    EXPECT_EQ(controller->GetCurrentProject(), nullptr);
    EXPECT_EQ(ProjectRecords(), 0u) << "the export screen's project was never finished";
    EXPECT_FALSE(CacheFiles().empty()) << "the image-generation cache is written";
}

TEST_F(JQUIControllerQuitWithProjects, QuittingAnotherScreenKeepsTheProject) {
    if (!InOwnProgram()) {
        return;
    }
    cKJAutoRefCount<nPendra::cIJQProject> project = SavedProject("Kept project");
    ASSERT_EQ(ProjectRecords(), 1u);
    // Passes through the import screen but quits from the main one, so the kept project shows that
    // the screen at the time of quitting decides.
    SwitchTo(cIJQUIController::kUIModeImportProject);
    SwitchTo(cIJQUIController::kUIModeMain);
    controller->SetCurrentProject(project);
    AskToQuit(nPendra::cConfirmationDialog::kYesOKButtonID);
    controller->OnTick(mFrame++);
    EXPECT_EQ(TakeQuitCodes(), std::vector<int>{0});
    // The record written by SavedProject is still there, where the export screen's quit brought
    // the count from 1 to 0.
    EXPECT_EQ(ProjectRecords(), 1u);
}

} // namespace
