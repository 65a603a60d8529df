#pragma once

// The tools' tests on one real program start (testing/VXWindowProgram.h on a 640 x 480 screen) with the
// window library's and the tools' directors, DejaVu Sans 11 as the system and button fonts; a fixture that
// owns the windows a test adds and closes the inspector after it; and xdotool input on the program's window
// placed over the whole screen. Run under xvfb-run -a.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "shell/KRNEventTranslation.h"
#include "testing/VXWindowProgram.h"
#include "text/KJString.h"
#include "text/KJVariantInterface.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/core/VXWin.h"
#include "ui/core/VXWinMgrW32.h"
#include "ui/core/library/VXWinCOMDirector.h"
#include "ui/core/tools/VXToolsCOMDirector.h"
#include "ui/core/tools/VXWinProcSpy.h"

namespace vx::toolstest {

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

// The application's director chains the window library's and the tools' directors and starts them.
inline vx::testing::WindowProgram* Program() {
    static vx::testing::WindowProgram* sProgram = [] {
        auto* program = new vx::testing::WindowProgram(kWidth, kHeight, [](cIVXCOM* com) {
            KJGetCOMDllDirector()->AddDirector(GetVXWinCOMDllDirector());
            KJGetCOMDllDirector()->AddDirector(cVXToolsCOMDirector::Get());
            GetVXWinCOMDllDirector()->OnStart(com);
            cVXToolsCOMDirector::Get()->OnStart(com);
        });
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
        if (!program->Start()) {
            return static_cast<vx::testing::WindowProgram*>(nullptr);
        }
        cIVXFont* font = KJ::FO()->FontAcquire(cKJString(kDejaVuSans), 11, 0, false);
        auto* factory = dynamic_cast<cVXWinCtrlMgr*>(KJ::WCM());
        if (font == nullptr || factory == nullptr) {
            return static_cast<vx::testing::WindowProgram*>(nullptr);
        }
        for (uint32_t id : {0x68963C4Cu, 0x68963C54u}) {
            factory->SetSystemFont(id, font);
        }
        font->Release();
        return program;
    }();
    return sProgram;
}

// A plain window with an id and a caption.
class NamedWin : public cVXWin {
public:
    NamedWin(uint32_t id, const char* caption) {
        SetID(id);
        SetCaption(cKJString(caption));
    }
};

class ToolsProgram : public ::testing::Test {
protected:
    void SetUp() override {
        program = Program();
        ASSERT_NE(program, nullptr) << "the program did not start: run the tests under xvfb-run -a";
        KJ::ResetServiceCaches();
        manager = program->Manager();
        main = manager->GetMainWindow();
        ASSERT_NE(main, nullptr);
        main->SetArea(0, 0, int32_t(kWidth), int32_t(kHeight));
        main->SetBufferToDrawToRecursive();
    }
    void TearDown() override {
        if (main == nullptr) {
            return;
        }
        if (cIVXWin* spy = main->GetChildWindowFromID(cVXWinProcSpy::kSpyWindowID)) {
            manager->DestroyWindow(spy);
        }
        // The detail windows and image windows the inspector's tools opened.
        for (cIVXWin* own : OwnWindows()) {
            manager->DestroyWindow(own);
        }
        for (cIVXWin* window : mOwned) {
            manager->DestroyWindow(window);
        }
        mOwned.clear();
        vx::testing::WindowProgram::PumpHostQueue();
        manager->OnTick(0);
    }
    // The main window's children that carry the inspector's own-window mark, front first.
    std::vector<cIVXWin*> OwnWindows() {
        std::vector<cIVXWin*> found;
        main->EnumChildren(
            cIVXWin::kIID,
            [](cIVXWin*, uint32_t, void* child, cIVXWin* context) {
                auto* window = static_cast<cIVXWin*>(child);
                cKJAutoRefCount<cIVXVariant> mark;
                if (window->GetParam(cVXWinProcSpy::kSpyOwnWindowParam, mark.AsPPTypeParam())) {
                    reinterpret_cast<std::vector<cIVXWin*>*>(context)->push_back(window);
                }
                return true;
            },
            reinterpret_cast<cIVXWin*>(&found));
        return found;
    }
    // The first of them whose framed window runs a procedure of the class, or null.
    template <typename Procedure> cIVXWin* FrameWith() {
        for (cIVXWin* own : OwnWindows()) {
            if (ProcedureOf<Procedure>(own) != nullptr) {
                return own;
            }
        }
        return nullptr;
    }
    // A framed window running the procedure, added to the main window; null when it cannot be made.
    cIVXWin* OpenFrame(cIVXWinProc* procedure) {
        cKJAutoRefCount<cIVXWinProc> held(procedure);
        cKJAutoRefCount<cIVXWinGen> framed;
        cIVXCOM* com = VXCOM();
        if (com == nullptr || !com->GetClassObject(0x4386D516, cIVXWinGen::kIID, framed.AsPPVoidParam())) {
            return nullptr;
        }
        framed->SetWinProc(held);
        EXPECT_TRUE(main->ChildAdd(framed->AsIVXWin()));
        return framed->AsIVXWin();
    }
    template <typename Window> Window* Add(cIVXWin* parent, Window* window, const cKJRect& area) {
        mOwned.emplace_back(static_cast<cIVXWin*>(window));
        window->SetArea(area);
        EXPECT_TRUE(parent->ChildAdd(window));
        return window;
    }
    cIVXWin* OpenInspector() {
        VXToolsOpenWinSpy(false);
        return main->GetChildWindowFromID(cVXWinProcSpy::kSpyWindowID);
    }
    static cVXWinProcSpy* InspectorOf(cIVXWin* frame) {
        cKJAutoRefCount<cIVXWinGen> framed;
        if (frame == nullptr || !frame->QueryInterface(cIVXWinGen::kIID, framed.AsPPVoidParam())) {
            return nullptr;
        }
        return dynamic_cast<cVXWinProcSpy*>(framed->GetWinProc());
    }
    // The program's window over the whole screen, at the main window's size, so that window points are
    // points of the program's window; false without xdotool or the window.
    bool PrepareInput() {
        if (!program->PrepareXInput()) {
            return false;
        }
        MoveWindow_Win32(program->DeviceCanvas()->Handle(), 0, 0, int(kWidth), int(kHeight), TRUE);
        vx::testing::WindowProgram::PumpHostQueue();
        program->Frame();
        return true;
    }
    // Runs the xdotool actions on the program's window while the host queue is pumped and the manager
    // ticks (which delivers posted messages), until `done`.
    bool Input(const std::string& actions, const std::function<bool()>& done) {
        return program->XInput(actions, [&] {
            manager->OnTick(0);
            return done();
        });
    }
    // The xdotool words that move the pointer to the centre of the window and click a button there.
    static std::string ClickAt(cIVXWin* window, int button = 1, int count = 1) {
        const cKJRect area = window->GetAreaAbsolute();
        return "mousemove --window $w " + std::to_string((area.left + area.right) / 2) + " " +
               std::to_string((area.top + area.bottom) / 2) + " sleep 0.2 click --repeat " +
               std::to_string(count) + " --delay 80 " + std::to_string(button);
    }
    // The framed window's procedure, borrowed.
    template <typename Procedure> static Procedure* ProcedureOf(cIVXWin* frame) {
        cKJAutoRefCount<cIVXWinGen> framed;
        if (frame == nullptr || !frame->QueryInterface(cIVXWinGen::kIID, framed.AsPPVoidParam())) {
            return nullptr;
        }
        return dynamic_cast<Procedure*>(framed->GetWinProc());
    }

    vx::testing::WindowProgram* program = nullptr;
    cVXWinMgrW32* manager = nullptr;
    cIVXWin* main = nullptr;

private:
    std::vector<cKJAutoRefCount<cIVXWin>> mOwned;
};

} // namespace vx::toolstest
