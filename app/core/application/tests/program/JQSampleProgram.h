#pragma once

// What the program hosts of the screens and of the pickers share: the application on a real program start
// over a sample installation with the content a host writes before the start, then the UI package and the
// application's texts, the window controls with the sample's fonts; and a real click on a window through
// the window manager. One program per test process; run under xvfb-run -a.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

#include "app/core/application/tests/program/JQAppFWProgram.h"
#include "app/core/application/tests/program/JQUIControllerProgram.h"
#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/common/tools/QVSampleGame.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXWinMgr.h"
#include "graphics/device/VXGraphic4CanvasW32.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "restypes/VXPersistBufferResource.h"
#include "shell/KRNEventTranslation.h"
#include "shell/Win32Message.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32Window.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/core/VXWinMgrBase.h"
#include "ui/scripts/tools/QVSampleUIPackage.h"
#include "ui/scripts/tools/QVSampleUIScreenScripts.h"

namespace nPendra::programtest {

// A package of the sample registered with the resource manager and, when it holds bins or fragments, with
// the bin catalog (which then reads its catalog again).
inline bool RegisterContentPackage(const std::string& path, bool withBins) {
    cKJSysServPtr<nQVMKRCore::cIQVBinCatalog, nQVMKRCore::cIQVBinCatalog::kIID,
                  nQVMKRCore::cQVBinCatalog::kServiceID>
        bins;
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    if (bins == nullptr || !package->Init() || !package->SetPath(cKJString(path.c_str())) ||
        !package->Open(true, false) || !KJ::RM()->RegisterDBSegmentFront(package)) {
        return false;
    }
    return !withBins || (bins->AddSegment(package->AsIVXPersistDBSegment()) && bins->ParseCatalog() > 0);
}

// The one program of type tProgram of the test process, made on first use and deleted after the last
// test; null when it did not start.
template <typename tProgram> tProgram* SharedProgram() {
    static tProgram* sProgram = [] {
        auto* program = new tProgram();
        class Stopper : public ::testing::Environment {
        public:
            explicit Stopper(tProgram* owned) : mOwned(owned) {}
            void TearDown() override { delete mOwned; }
            tProgram* mOwned;
        };
        ::testing::AddGlobalTestEnvironment(new Stopper(program));
        return program;
    }();
    return sProgram->Started() ? sProgram : nullptr;
}

// The program over the sample installation. The constructor writes the character content through
// `writeContent` (before the start, so that the catalogs read it), starts the program, writes the UI
// package and the application's data and registers them with the locale folder; a host then adds its
// content and calls Finish, which sets up the window controls with the sample's fonts.
class SampleProgram {
public:
    explicit SampleProgram(std::function<bool(const nQVSampleGame::tLayout&)> writeContent)
        : mProgram([&] {
              tProgramOptions options;
              options.content = std::move(writeContent);
              return options;
          }()) {
        if (!mProgram.Started()) {
            return;
        }
        const nQVSampleGame::tLayout& layout = mProgram.Layout();
        const bool written = controllertest::WriteApplicationDataAfterStart(layout, mProgram.Framework());
        // The locale folder, as the start-up registers it for the current language.
        constexpr uint32_t kLocaleFolder = 0x6CD89F8D;
        mProgram.App().RegisterDir(kLocaleFolder, 0, layout.localeDir.c_str(), false);
        mReady = written && controllertest::RegisterSamplePackages(layout);
    }
    SampleProgram(const SampleProgram&) = delete;
    SampleProgram& operator=(const SampleProgram&) = delete;

    bool Started() const { return mStarted; }
    RecordingFramework& Framework() { return mProgram.Framework(); }
    const nQVSampleGame::tLayout& Layout() const { return mProgram.Layout(); }
    ProgramApp& App() { return mProgram.App(); }

    // The UI package's pictures (and the items' icons and swatches, of the same type) read as buffers,
    // unless the start registered their type.
    bool RegisterUIPictures() {
        cKJAutoRefCount<cIVXPersistResourceFactory> found;
        if (KJ::RM()->FindObjectFactory(nQVSampleGame::kUIPictureType, found.AsPPTypeParam())) {
            return true;
        }
        return KJ::RM()->RegisterObjectFactory(cVXPersistBufferResourceFactory::kCLSID,
                                               nQVSampleGame::kUIPictureType, mImages);
    }

protected:
    // Whether the program started with the UI package and the texts, so that a host may add its content.
    bool Ready() const { return mReady; }
    // The window controls' fonts, colours and pictures from the application data, with the sample's fonts;
    // the program counts as started when it was ready and `contentAdded`.
    void Finish(bool contentAdded) {
        if (!mReady) {
            return;
        }
        mProgram.App().SetupWindowControlManager();
        mStarted = contentAdded && SetSampleFonts();
    }

private:
    // The UI package's fonts (DejaVu Sans) as the control factory's system fonts of their ids.
    static bool SetSampleFonts() {
        struct Font {
            uint32_t size;
            uint32_t id;
        };
        if (KJ::WCM() == nullptr || KJ::FO() == nullptr) {
            return false;
        }
        for (const Font& font :
             {Font{11, nQVSampleGame::kSystemFontID}, Font{11, nQVSampleGame::kButtonFontID},
              Font{9, nQVSampleGame::kMain9FontID}}) {
            cIVXFont* face = KJ::FO()->FontAcquire(cKJString(nQVSampleGame::kFontPath), font.size, 0, false);
            if (face == nullptr) {
                return false;
            }
            KJ::WCM()->SetSystemFont(font.id, face);
            face->Release();
        }
        KJ::WCM()->SetFontMapping(nQVSampleGame::kMain9FontID, new cKJString(nQVSampleGame::kMain9FontName));
        return true;
    }

    // The factory outlives the program, whose resource manager holds it.
    cKJAutoRefCount<cVXPersistBufferResourceFactory> mImages{new cVXPersistBufferResourceFactory()};
    Program mProgram;
    bool mReady = false;
    bool mStarted = false;
};

// Real input into the program's device canvas, as a user gives it.
class ProgramInput {
public:
    explicit ProgramInput(cIVXWinMgr* manager) : mManager(manager) {}

    // A real click: xdotool moves the pointer to the middle of the window's absolute area in the device
    // canvas's X window and presses and releases the left button there, while the host queue is read and
    // the posted messages delivered, until `done`. The canvas is shown first at the screen's origin at the
    // main window's size, so that its content points are the main window's points. The first click of the
    // process finds the canvas's X window by its name, raises and focuses it; later clicks go straight to
    // the window found. Input lost on a busy server is made again, the window found anew, up to five
    // times. False when xdotool or the window is missing or `done` never came.
    bool Click(cIVXWin* window, const std::function<bool()>& done) { return XInput(window, "click 1", done); }
    // Real input as Click gives it, with other xdotool actions at the window's middle ("click 1 type
    // \"b:a\"", say); `again`, when given, puts back what an attempt that did not arrive changed.
    bool XInput(cIVXWin* window, const std::string& actions, const std::function<bool()>& done,
                const std::function<void()>& again = {}) {
        HWND canvas = ShowCanvas();
        if (window == nullptr || canvas == nullptr) {
            ADD_FAILURE() << "no window or no canvas";
            return false;
        }
        if (std::system("command -v xdotool > /dev/null") != 0) {
            ADD_FAILURE() << "xdotool is needed";
            return false;
        }
        const cKJRect area = window->GetAreaAbsolute();
        const std::string position =
            std::to_string((area.left + area.right) / 2) + " " + std::to_string((area.top + area.bottom) / 2);
        std::string& found = FoundWindow();
        bool clicked = false;
        bool enough = false;
        for (int attempt = 0; attempt < 5 && !enough; ++attempt) {
            if (attempt > 0 && again) {
                again();
            }
            // The X window's id is printed last, so that later clicks can go straight to it.
            const std::string script =
                found.empty()
                    ? std::string(
                          "for i in $(seq 50); do for w in $(xdotool search --onlyvisible --name \"") +
                          kCanvasName +
                          "\" 2>/dev/null); do xdotool windowraise $w windowfocus --sync $w mousemove "
                          "--window "
                          "$w " +
                          position + " sleep 0.2 " + actions +
                          " && echo $w; exit $?; done; sleep 0.1; done; exit 1"
                    : "xdotool mousemove --window " + found + " " + position + " " + actions + " && echo " +
                          found;
            std::atomic<bool> finished{false};
            std::string printed;
            std::thread actor([&] {
                if (FILE* pipe = popen(("sh -c '" + script + "' 2> /dev/null").c_str(), "r")) {
                    char buffer[64];
                    while (fgets(buffer, sizeof(buffer), pipe) != nullptr) {
                        printed += buffer;
                    }
                    pclose(pipe);
                }
                finished = true;
            });
            auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
            while (std::chrono::steady_clock::now() < end && !enough) {
                if (finished && end - std::chrono::steady_clock::now() > std::chrono::milliseconds(1500)) {
                    end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
                }
                PumpHostQueue();
                mManager->Plot();
                Deliver();
                enough = done();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            actor.join();
            while (!printed.empty() && (printed.back() == '\n' || printed.back() == ' ')) {
                printed.pop_back();
            }
            clicked = clicked || !printed.empty();
            // A click that did not arrive looks for the window again.
            found = enough ? printed : std::string();
        }
        PumpHostQueue();
        Deliver();
        return clicked && enough;
    }
    // Every message of the host queue dispatched, as the program's loop does.
    static void PumpHostQueue() {
        MSG message{};
        for (int i = 0; i < 1000 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }
    // The window manager's posted messages handed to their windows.
    void Deliver() {
        if (auto* base = dynamic_cast<cVXWinMgrBase*>(mManager)) {
            base->ProcessPostedMessages();
        }
    }
    // The device canvas's window, named for xdotool, shown at the screen's origin at the main window's
    // size, with the host's input translation; null without a canvas.
    HWND ShowCanvas() {
        void* out = nullptr;
        if (!KJGetFramework()->GetSystemService(nVXGraphic4::cICanvas::kServiceID,
                                                nVXGraphic4::cICanvasW32::kIID, &out)) {
            return nullptr;
        }
        auto* canvas = static_cast<nVXGraphic4::cICanvasW32*>(out);
        HWND handle = canvas->Handle();
        canvas->Release();
        const cKJRect main = mManager->GetMainWindow()->GetArea();
        ResetKeyTablesForTesting();
        KRN::InstallEventTranslation();
        SetWindowTextA(handle, kCanvasName);
        ShowWindow_Win32(handle, 5);
        MoveWindow_Win32(handle, 0, 0, main.right - main.left, main.bottom - main.top, TRUE);
        PumpHostQueue();
        return handle;
    }
    static constexpr const char* kCanvasName = "vxtest screen program";

    // The canvas's X window as the last click found it ("" before the first).
    static std::string& FoundWindow() {
        static std::string sFound;
        return sFound;
    }

private:
    cIVXWinMgr* mManager;
};

} // namespace nPendra::programtest
