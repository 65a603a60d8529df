#pragma once

// The host on which the controls are shown: the real program start of testing/VXWindowProgram.h on a
// 640 x 480 screen, with the control factory as a service, DejaVu Sans 11 as the system and button fonts
// and Garuda 11 for Thai; a recording parent window that keeps every message it is given in order; and
// clicks made by xdotool on the canvas's window, read through the host queue. Run under xvfb-run -a.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "framework/KJServiceGetters.h"
#include "shell/KRNEventTranslation.h"
#include "testing/VXWindowProgram.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/core/VXWin.h"

namespace vx::controlstest {

constexpr uint32_t kWidth = 640;
constexpr uint32_t kHeight = 480;
constexpr uint32_t kSystemFontID = 0x68963C4C;
constexpr uint32_t kButtonFontID = 0x68963C54;
// The Thai captions' font, under an id of the tests' own.
constexpr uint32_t kThaiFontID = 0x7E570001;
constexpr const char* kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr const char* kGaruda = "/usr/share/fonts/truetype/tlwg/Garuda.ttf";
constexpr const char* kCanvasName = "vxtest controls canvas";

// A window that fills its area with its fill colour and keeps every message it is given.
class RecordingWin : public cVXWin {
public:
    RecordingWin(cIVXWinMgr* manager, uint32_t packed) : cVXWin(manager, manager->GetKeyboard()) {
        SetFillColorRGB(packed);
    }
    bool DoMessage(cVXMessage& message) override {
        if (message.mType != kWinMsgPlot && message.mType != kWinMsgTick) {
            messages.push_back(message);
        }
        return cVXWin::DoMessage(message);
    }
    bool VXPaint() override {
        if (cIVXDrawContext* context = GetDrawContext()) {
            context->SetColor(GetFillColorARGB());
            context->Fill(GetAreaToDrawTo());
        }
        return true;
    }
    std::vector<cVXMessage> Of(uint32_t type) const {
        std::vector<cVXMessage> found;
        for (const cVXMessage& message : messages) {
            if (message.mType == type) {
                found.push_back(message);
            }
        }
        return found;
    }
    std::vector<cVXMessage> messages;
};

class ControlsProgram {
public:
    bool Start() {
        if (!mProgram.Start()) {
            return false;
        }
        mFactory = new cVXWinCtrlMgr();
        KJ::ResetServiceCaches();
        mProgram.Framework().AddSystemService(mFactory);
        KJ::ResetServiceCaches();
        if (!mFactory->Init() || KJ::WCM() != static_cast<cIVXWinCtrlMgr*>(mFactory) || KJ::FO() == nullptr) {
            return false;
        }
        return AddFont(kDejaVuSans, {kSystemFontID, kButtonFontID}) && AddFont(kGaruda, {kThaiFontID});
    }
    void Stop() {
        if (mFactory != nullptr) {
            mFactory->Shutdown();
            mProgram.Framework().RemoveSystemService(mFactory);
            mFactory = nullptr;
            KJ::ResetServiceCaches();
        }
        if (mCanvasShown) {
            KRN::SetEventTranslator(nullptr);
            ResetKeyTablesForTesting();
            mCanvasShown = false;
        }
        mProgram.Stop();
    }

    vx::testing::WindowProgram& Program() { return mProgram; }
    cVXWinCtrlMgr* Factory() { return mFactory; }
    cVXWinMgrW32* Manager() { return mProgram.Manager(); }

    // Takes every message out of the host queue and dispatches it.
    static void PumpHostQueue() {
        tagMSG message;
        for (int i = 0; i < 1000 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
            TranslateMessage(&message);
            DispatchMessageA(&message);
        }
    }

    // Runs the xdotool actions on the canvas's window ($w, the pointer first moved to (x, y) in it) while
    // the host queue is read, until `done` or the attempts run out; input lost on a busy server is made
    // again, after `again` (when given) has put back what a partial attempt changed. False when xdotool
    // never found the window.
    bool XInput(int32_t x, int32_t y, const std::string& actions, const std::function<bool()>& done,
                const std::function<void()>& again = {}) {
        if (std::system("command -v xdotool > /dev/null") != 0) {
            ADD_FAILURE() << "xdotool is needed";
            return false;
        }
        ShowCanvas();
        const std::string position = std::to_string(x) + " " + std::to_string(y);
        const std::string script =
            "for i in $(seq 50); do for w in $(xdotool search --onlyvisible --name \"" +
            std::string(kCanvasName) +
            "\" 2>/dev/null); do xdotool windowraise $w windowfocus --sync $w mousemove --window $w " +
            position + " sleep 0.2 " + actions + "; exit $?; done; sleep 0.1; done; exit 1";
        bool found = false;
        bool enough = false;
        for (int attempt = 0; attempt < 5 && !enough; ++attempt) {
            if (attempt > 0 && again) {
                again();
            }
            std::atomic<bool> finished{false};
            int result = -1;
            std::thread actor([&] {
                result = std::system(("sh -c '" + script + "' > /dev/null 2>&1").c_str());
                finished = true;
            });
            auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
            while (std::chrono::steady_clock::now() < end && !enough) {
                if (finished && end - std::chrono::steady_clock::now() > std::chrono::milliseconds(1500)) {
                    end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
                }
                PumpHostQueue();
                enough = done();
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
            actor.join();
            found = found || result == 0;
        }
        PumpHostQueue();
        return found && enough;
    }

    // The device's canvas, shown; borrowed (the framework keeps it).
    nVXGraphic4::cICanvasW32* DeviceCanvas() {
        ShowCanvas();
        void* out = nullptr;
        if (!mProgram.Framework().GetSystemService(nVXGraphic4::cICanvas::kServiceID,
                                                   nVXGraphic4::cICanvasW32::kIID, &out)) {
            return nullptr;
        }
        auto* canvas = static_cast<nVXGraphic4::cICanvasW32*>(out);
        canvas->Release();
        return canvas;
    }

private:
    bool AddFont(const char* path, std::initializer_list<uint32_t> ids) {
        cIVXFont* font = KJ::FO()->FontAcquire(cKJString(path), 11, 0, false);
        if (font == nullptr) {
            return false;
        }
        for (uint32_t id : ids) {
            mFactory->SetSystemFont(id, font);
        }
        font->Release();
        return true;
    }
    void ShowCanvas() {
        if (mCanvasShown) {
            return;
        }
        ResetKeyTablesForTesting();
        KRN::InstallEventTranslation();
        void* out = nullptr;
        if (mProgram.Framework().GetSystemService(nVXGraphic4::cICanvas::kServiceID,
                                                  nVXGraphic4::cICanvasW32::kIID, &out)) {
            auto* canvas = static_cast<nVXGraphic4::cICanvasW32*>(out);
            SetWindowTextA(canvas->Handle(), kCanvasName);
            ShowWindow_Win32(canvas->Handle(), 5);
            MoveWindow_Win32(canvas->Handle(), 0, 0, int(kWidth), int(kHeight), TRUE);
            canvas->Release();
        }
        PumpHostQueue();
        mCanvasShown = true;
    }

    vx::testing::WindowProgram mProgram{kWidth, kHeight};
    cKJAutoRefCount<cVXWinCtrlMgr> mFactory;
    bool mCanvasShown = false;
};

// An ARGB image in memory with the pixel of each point.
inline cKJAutoRefCount<cVXBuffer> Image(uint32_t width, uint32_t height,
                                        const std::function<uint32_t(uint32_t, uint32_t)>& pixel) {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    EXPECT_TRUE(buffer->Init(width, height, {cVXBufferColorType::kColorTypeARGB8888, 32}));
    EXPECT_TRUE(buffer->Lock(cIVXBuffer::kLockWrite));
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            buffer->SetPixel(int32_t(x), int32_t(y), pixel(x, y));
        }
    }
    buffer->Unlock(cIVXBuffer::kLockWrite);
    return buffer;
}

// The one program of the test run, started on first use and stopped at the end of the run.
ControlsProgram* SharedProgram();
bool SharedProgramStarted();

// Each test gets a clean main window of the screen's size and destroys what it made.
class ControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        program = SharedProgram();
        ASSERT_TRUE(SharedProgramStarted()) << "the program did not start: run the tests under xvfb-run -a";
        manager = program->Manager();
        factory = program->Factory();
        main = manager->GetMainWindow();
        ASSERT_NE(main, nullptr);
        main->SetArea(0, 0, int32_t(kWidth), int32_t(kHeight));
        main->SetBufferToDrawToRecursive();
        background = Own(new RecordingWin(manager, 0x203040));
        background->SetArea(0, 0, int32_t(kWidth), int32_t(kHeight));
        ASSERT_TRUE(main->ChildAdd(background));
    }
    void TearDown() override {
        for (cIVXWin* window : mOwned) {
            manager->DestroyWindow(window);
        }
        mOwned.clear();
        ControlsProgram::PumpHostQueue();
    }
    // Keeps a reference to the window until the test ends, then destroys it.
    template <typename Window> Window* Own(Window* window) {
        mOwned.emplace_back(static_cast<cIVXWin*>(window));
        return window;
    }
    cIVXWin* OwnWin(cIVXWin* window) {
        mOwned.emplace_back(window);
        return window;
    }
    // A frame cut to the rectangle.
    vx::testing::BackBufferPicture Frame(const cKJRect& area) {
        const vx::testing::BackBufferPicture full = program->Program().Frame();
        vx::testing::BackBufferPicture cut;
        if (full.width < uint32_t(area.right) || full.height < uint32_t(area.bottom)) {
            return cut;
        }
        cut.width = uint32_t(area.Width());
        cut.height = uint32_t(area.Height());
        for (int32_t y = area.top; y < area.bottom; ++y) {
            for (int32_t x = area.left; x < area.right; ++x) {
                cut.pixels.push_back(full.At(uint32_t(x), uint32_t(y)));
            }
        }
        return cut;
    }

    ControlsProgram* program = nullptr;
    cVXWinMgrW32* manager = nullptr;
    cVXWinCtrlMgr* factory = nullptr;
    cIVXWin* main = nullptr;
    RecordingWin* background = nullptr;

private:
    std::vector<cKJAutoRefCount<cIVXWin>> mOwned;
};

} // namespace vx::controlstest
