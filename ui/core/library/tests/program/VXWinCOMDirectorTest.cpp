/*
 * Drives the window library's director inside a real windowed program, first by checking the
 * services it starts, then by clicking a button of a modal message box. Program() starts the
 * program on its first call, and both tests share it. The box test measures where the No button
 * lies, then hands the modal call to ModalInput. There the start of the loop sets off a thread
 * that plays xdotool actions, while a watchdog thread ends a loop that gets no answer. Both
 * threads are joined before the answer is compared.
 */
#include "ui/core/library/VXWinCOMDirector.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJUnknown.h"
#include "shell/KRNEventTranslation.h"
#include "testing/VXWindowProgram.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/controls/VXWinMsgBox.h"
#include "ui/core/VXWinMgrW32.h"

namespace {

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;
constexpr const char* kCanvasName = "vxtest window library";
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The program the application starts: its director chains the window library's director and starts it,
// so the window manager and the control factory are the director's.
vx::testing::WindowProgram* Program() {
    // The initializer runs once, on the first call. A failed start is remembered as null, so later
    // tests fail at their own assertion and do not try to start again.
    static vx::testing::WindowProgram* sProgram = [] {
        auto* program = new vx::testing::WindowProgram(kWidth, kHeight, [](cIVXCOM* com) {
            KJGetCOMDllDirector()->AddDirector(GetVXWinCOMDllDirector());
            GetVXWinCOMDllDirector()->OnStart(com);
        });
        // gtest owns this environment and calls TearDown after the tests. The event translator is
        // cleared before the program is deleted, so it is not left installed while the program
        // goes down.
        class Stopper : public ::testing::Environment {
        public:
            explicit Stopper(vx::testing::WindowProgram* owned) : mOwned(owned) {}
            void TearDown() override {
                KRN::SetEventTranslator(nullptr);
                delete mOwned;
            }
            vx::testing::WindowProgram* mOwned;
        };
        ::testing::AddGlobalTestEnvironment(new Stopper(program));
        // The environment is registered before Start is tried, so a program that fails to start is
        // deleted too.
        return program->Start() ? program : nullptr;
    }();
    return sProgram;
}

cVXWinCtrlMgr* Factory() {
    // Null when there is no factory service or when it is of another class, so the tests assert it
    // before using it.
    return dynamic_cast<cVXWinCtrlMgr*>(KJ::WCM());
}

TEST(VXWinCOMDirectorProgram, OnStartMakesTheManagerAndTheFactoryServicesThatTheFrameworkStarts) {
    vx::testing::WindowProgram* program = Program();
    ASSERT_NE(program, nullptr) << "the program did not start: run the tests under xvfb-run -a";
    cVXFramework& framework = program->Framework();
    // The cached services are dropped before the getters are read, so the comparisons below rest
    // on fresh lookups.
    KJ::ResetServiceCaches();
    cVXWinMgrW32* manager = program->Manager();
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(KJ::WM(), static_cast<cIVXWinMgr*>(manager));
    ASSERT_NE(Factory(), nullptr);
    // Both running, in their priority order: the manager in the first band's top, the factory at 0.
    EXPECT_TRUE(manager->IsServiceRunning());
    EXPECT_TRUE(Factory()->IsServiceRunning());
    EXPECT_EQ(manager->GetServicePriority(), 1250000);
    EXPECT_EQ(Factory()->GetServicePriority(), 0);
    EXPECT_NE(manager->GetMainWindow(), nullptr);
    EXPECT_EQ(manager->GetMsgBoxFallback(), &cVXWinMsgBox::CreateForWindowManager);
    // OnStart made the director one of the framework's hooks.
    EXPECT_FALSE(framework.AddHook(static_cast<cIVXFrameWorkHooks*>(GetVXWinCOMDllDirector())))
        << "already a hook";
}

// Ends a modal loop still running after its patience, so that lost input fails the test instead of
// hanging it; and runs xdotool on the canvas window while the loop pumps the host queue.
class ModalInput : public cKJUnknown, public cIVXMessageTarget {
public:
    // The answer that the watchdog gives a stuck loop. The test also uses it as its starting
    // value, so it means "no click has arrived yet". It is unsigned while answers are signed,
    // hence the casts to int32_t.
    static constexpr uint32_t kStuck = 0xDEADDEAD;

    // Both bases declare these three methods. Forwarding them to cKJUnknown gives the object a
    // single reference count whichever base it is called through.
    bool QueryInterface(uint32_t iid, void** out) override { return cKJUnknown::QueryInterface(iid, out); }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool DoMessage(cVXMessage& message) override {
        // The joinable test lets just the first modal loop start the actor. Assigning to a
        // std::thread that is still joinable would end the process.
        if (message.mType == cVXWinMgrBase::kMsgModalBegin && !mActor.joinable()) {
            mWindow = reinterpret_cast<cIVXWin*>(message.mData2);
            // Looks for the visible window up to 50 times with 0.1 s between tries, so about five
            // seconds plus xdotool's own time. The exit code is that of the xdotool actions, or 1
            // when no window turned up. The script is later wrapped in single quotes for sh -c, so
            // neither the title nor the actions may contain one.
            const std::string script =
                "for i in $(seq 50); do for w in $(xdotool search --onlyvisible --name \"" +
                std::string(kCanvasName) +
                "\" 2>/dev/null); do xdotool windowraise $w windowfocus --sync $w mousemove --window $w " +
                mActions + "; exit $?; done; sleep 0.1; done; exit 1";
            // std::system blocks until the script ends, so it runs on its own thread; here it
            // would hold up the very loop that has to receive the click.
            mActor = std::thread([this, script] {
                mResult = std::system(("sh -c '" + script + "' > /dev/null 2>&1").c_str());
            });
        }
        return true;
    }
    // Runs `modal` with the actions ("x y click 1", say) played once the loop has begun.
    int32_t Run(HWND canvas, const std::string& actions, const std::function<int32_t()>& modal) {
        mActions = actions;
        KJ::MS()->AddNotification(this, cVXWinMgrBase::kMsgModalBegin);
        std::mutex lock;
        std::condition_variable finished;
        bool done = false;
        std::thread watchdog([&] {
            std::unique_lock<std::mutex> held(lock);
            // wait_for returns the value of done, so a finished modal skips the post. After 20
            // seconds the post is made only if a modal window was announced, as there is no loop
            // to end otherwise.
            if (!finished.wait_for(held, std::chrono::seconds(20), [&] { return done; }) &&
                mWindow != nullptr) {
                PostMessageA(canvas, cVXWinMgrW32::kHostEndModal, WPARAM(mWindow.load()), LPARAM(kStuck));
            }
        });
        const int32_t result = modal();
        {
            // Setting done under the lock keeps the watchdog from missing the wake-up between
            // testing done and going to sleep.
            std::lock_guard<std::mutex> held(lock);
            done = true;
        }
        finished.notify_one();
        watchdog.join();
        // After the join mResult is final. It also has to happen before the object dies, because
        // destroying a joinable thread ends the process.
        if (mActor.joinable()) {
            mActor.join();
        }
        KJ::MS()->RemoveNotification(this, cVXWinMgrBase::kMsgModalBegin);
        return result;
    }
    // Stays -1 if no modal loop began and the script therefore never ran.
    std::atomic<int> mResult{-1};

private:
    std::string mActions;
    std::thread mActor;
    // Atomic because DoMessage writes it while the watchdog thread may be reading it.
    std::atomic<cIVXWin*> mWindow{nullptr};
};

TEST(VXWinCOMDirectorProgram, VXMsgBoxShowsTheMessageBoxAndAnswersTheButtonClicked) {
    vx::testing::WindowProgram* program = Program();
    ASSERT_NE(program, nullptr) << "the program did not start: run the tests under xvfb-run -a";
    ASSERT_EQ(std::system("command -v xdotool > /dev/null"), 0) << "xdotool is needed";
    KJ::ResetServiceCaches();
    cVXWinMgrW32* manager = program->Manager();
    cIVXWin* main = manager->GetMainWindow();
    ASSERT_NE(main, nullptr);
    ASSERT_NE(Factory(), nullptr);
    cIVXFont* font = KJ::FO()->FontAcquire(cKJString(kDejaVuSans), 11, 0, false);
    ASSERT_NE(font, nullptr);
    for (uint32_t id : {0x68963C4Cu, 0x68963C54u}) {
        Factory()->SetSystemFont(id, font);
    }
    font->Release();

    // The program's window, shown at the screen's top left at the program's size.
    nVXGraphic4::cICanvasW32* canvas = program->DeviceCanvas();
    ASSERT_NE(canvas, nullptr);
    ResetKeyTablesForTesting();
    KRN::InstallEventTranslation();
    // The title is what the script's xdotool search looks for, so it must be set before the modal
    // starts.
    SetWindowTextA(canvas->Handle(), kCanvasName);
    ShowWindow_Win32(canvas->Handle(), 5);
    MoveWindow_Win32(canvas->Handle(), 0, 0, int(kWidth), int(kHeight), TRUE);
    vx::testing::WindowProgram::PumpHostQueue();
    // The main window covers the canvas from its origin, so an absolute area inside it can serve
    // as xdotool's window coordinates.
    main->SetArea(0, 0, int32_t(kWidth), int32_t(kHeight));

    // Where the No button of the box will be, from a box of the same texts made by class id.
    const char* const question = "Save the changes to the project before closing it?";
    cKJAutoRefCount<cIVXWinMsgBox> probe;
    ASSERT_TRUE(VXCOM()->GetClassObject(cIVXWinMsgBox::kCLSID, cIVXWinMsgBox::kIID, probe.AsPPVoidParam()));
    ASSERT_TRUE(probe->CreateDlg(cKJString(question), cKJString("Morphery"), 3));
    ASSERT_TRUE(main->ChildAdd(probe->AsIVXWin()));
    cIVXWin* no = probe->AsIVXWin()->GetChildWindowFromID(cVXWinMsgBox::kMsgBoxNo);
    ASSERT_NE(no, nullptr);
    const cKJRect area = no->GetAreaAbsolute();
    // The probe goes away before the children are counted, so the count is that of a main window
    // without a box.
    manager->DestroyWindow(probe->AsIVXWin());
    probe = nullptr;
    vx::testing::WindowProgram::PumpHostQueue();

    const uint32_t children = main->GetChildCount();
    // Aims at the middle of the button: edges at 300 and 380 would give x = 340. The pause lets
    // the pointer's move arrive before the click.
    const std::string click = std::to_string((area.left + area.right) / 2) + " " +
                              std::to_string((area.top + area.bottom) / 2) + " sleep 0.3 click 1";
    int32_t answer = int32_t(ModalInput::kStuck);
    // A click lost on a busy X server is made again.
    for (int attempt = 0; attempt < 3 && answer == int32_t(ModalInput::kStuck); ++attempt) {
        cKJAutoRefCount<ModalInput> input(new ModalInput());
        answer = input->Run(canvas->Handle(), click, [&] {
            return manager->VXMsgBox(cKJString(question), cKJString("Morphery"), 3, false, 0);
        });
        EXPECT_EQ(input->mResult, 0) << "xdotool did not find the program's window";
    }
    EXPECT_EQ(answer, int32_t(cVXWinMsgBox::kMsgBoxNo));
    EXPECT_EQ(main->GetChildCount(), children) << "the box leaves the main window";
    // The factory outlives this test along with the shared program, so the fonts set above are
    // taken back.
    for (uint32_t id : {0x68963C4Cu, 0x68963C54u}) {
        Factory()->SetSystemFont(id, nullptr);
    }
}

} // namespace
