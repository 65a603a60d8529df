#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "draw/VXDrawContext.h"
#include "draw/VXFont.h"
#include "draw/VXFontSys.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXMessageServer.h"
#include "testing/VXPictureCheck.h"
#include "testing/VXWindowProgram.h"
#include "text/KJString.h"
#include "ui/core/VXWin.h"

namespace vx::overlaytest {

inline const char* const kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";

// A window that fills its area with its fill colour.
class FillWin : public cVXWin {
public:
    FillWin(cIVXWinMgr* manager, uint32_t colour) : cVXWin(manager, manager->GetKeyboard()) {
        SetFillColorRGB(colour);
    }
    bool VXPaint() override {
        if (cIVXDrawContext* context = GetDrawContext()) {
            context->SetColor(0xFF000000 | GetFillColorRGB());
            context->Fill(GetAreaToDrawTo());
        }
        return true;
    }
};

// Records the first-generation messages of the types it is registered for.
class Recorder : public cIVXMessageTarget {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool DoMessage(cVXMessage& message) override {
        messages.push_back(message);
        return true;
    }
    size_t Count(uint32_t type) const {
        size_t count = 0;
        for (const cVXMessage& message : messages) {
            count += message.mType == type ? 1 : 0;
        }
        return count;
    }
    std::vector<cVXMessage> messages;
};

// The real program (device, graphic system, font system, both message servers, the window manager and
// its main window of 160 x 120), one start for the suite, with Liberation Sans in the font system.
class OverlayProgram : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sProgram = new vx::testing::WindowProgram();
        sStarted = sProgram->Start() && KJ::FO() != nullptr && KJ::FO()->AddFont(cKJString(kLiberationSans));
    }
    static void TearDownTestSuite() {
        delete sProgram;
        sProgram = nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(sStarted) << "the program did not start with its font: run the tests under xvfb-run -a";
        KJ::ResetServiceCaches();
        manager = sProgram->Manager();
        main = manager->GetMainWindow();
        ASSERT_NE(main, nullptr);
        main->SetArea(0, 0, vx::testing::WindowProgram::kWidth, vx::testing::WindowProgram::kHeight);
        main->SetBufferToDrawToRecursive();
        server = KJ::MS();
        ASSERT_NE(server, nullptr);
    }
    void TearDown() override {
        for (cIVXWin* window : mWindows) {
            manager->DestroyWindow(window);
        }
        mWindows.clear();
        Pump();
    }

    // One frame's worth of the two services that move messages: the window manager (its posted messages),
    // then the message server (its queue), in the framework's tick order.
    void Pump() {
        ++mFrame;
        manager->OnTick(mFrame);
        server->OnTick(mFrame);
    }
    // Pumps until `done` holds or `limit` has passed; the time from `start` to the first pass where it held.
    std::chrono::milliseconds PumpUntil(const std::function<bool()>& done,
                                        std::chrono::steady_clock::time_point start,
                                        std::chrono::milliseconds limit = std::chrono::milliseconds(10000)) {
        for (;;) {
            Pump();
            const auto now = std::chrono::steady_clock::now();
            if (done() || now - start > limit) {
                return std::chrono::duration_cast<std::chrono::milliseconds>(now - start);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    // Pumps for `period`.
    void PumpFor(std::chrono::milliseconds period) {
        PumpUntil([] { return false; }, std::chrono::steady_clock::now(), period);
    }
    cIVXWin* AddFill(cIVXWin* parent, uint32_t colour, cKJRect area) {
        cKJAutoRefCount<FillWin> window(new FillWin(manager, colour));
        window->SetArea(area);
        EXPECT_TRUE(parent->ChildAdd(window));
        mWindows.emplace_back(static_cast<cIVXWin*>(static_cast<FillWin*>(window)));
        return window;
    }
    // A font of the program's font system with the caller's reference.
    static cKJAutoRefCount<cIVXFont> Font(const char* names, uint32_t size) {
        cKJAutoRefCount<cIVXFont> font;
        if (cIVXFontSys* fonts = KJ::FO()) {
            cIVXFont* acquired = fonts->FontAcquire(cKJString(names), 0, size, 0, true);
            font = acquired;
            if (acquired != nullptr) {
                acquired->Release();
            }
        }
        return font;
    }

    static inline vx::testing::WindowProgram* sProgram = nullptr;
    static inline bool sStarted = false;
    cVXWinMgrW32* manager = nullptr;
    cIVXWin* main = nullptr;
    cIVXMessageServer* server = nullptr;
    uint32_t mFrame = 0;
    std::vector<cKJAutoRefCount<cIVXWin>> mWindows;
};

} // namespace vx::overlaytest
