#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include "draw/VXDrawContext.h"
#include "testing/VXWinCtrlMgrStandIn.h"
#include "testing/VXPictureCheck.h"
#include "testing/VXWindowProgram.h"
#include "ui/core/VXWin.h"

namespace {

// A window that fills its area with its fill colour, opaque.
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

// The control factory as windows use it: the colour key of transparent private buffers (magenta).
class KeyCtrlMgr : public vx::testing::WinCtrlMgrStandIn {
public:
    using WinCtrlMgrStandIn::DefaultColor;
    uint32_t DefaultColor(uint32_t id) override {
        cIVXGraphicSystem* graphics = KJ::GS();
        return id == cVXWin::kTransparentColorID && graphics != nullptr
                   ? graphics->ConvertRGBValueToNative(255, 0, 255)
                   : 0;
    }
};

constexpr uint32_t kPBuff = cIVXWin::kWinFlagPBuff;

// The window pictures on the real device, one program start for the suite.
class VXWinPicture : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        sProgram = vx::testing::WindowProgram::Shared();
        sStarted = sProgram != nullptr;
    }
    void SetUp() override {
        ASSERT_TRUE(sStarted) << "the program did not start: run the tests under xvfb-run -a";
        manager = sProgram->Manager();
        main = manager->GetMainWindow();
        ASSERT_NE(main, nullptr);
        main->SetArea(0, 0, vx::testing::WindowProgram::kWidth, vx::testing::WindowProgram::kHeight);
        main->SetBufferToDrawToRecursive();
        KJ::ResetServiceCaches();
        KJGetFramework()->AddSystemService(mControls);
        KJ::ResetServiceCaches();
        mBackground = Add(main, 0x203040, {0, 0, 160, 120});
    }
    void TearDown() override {
        for (cIVXWin* window : mWindows) {
            manager->DestroyWindow(window);
        }
        mWindows.clear();
        KJGetFramework()->RemoveSystemService(mControls);
        KJ::ResetServiceCaches();
    }
    cIVXWin* Add(cIVXWin* parent, uint32_t colour, cKJRect area, uint32_t flags = 0) {
        cKJAutoRefCount<FillWin> window(new FillWin(manager, colour));
        window->SetArea(area);
        window->SetFlag(flags, true);
        EXPECT_TRUE(parent->ChildAdd(window));
        mWindows.push_back(window);
        return window;
    }

    static inline vx::testing::WindowProgram* sProgram = nullptr;
    static inline bool sStarted = false;
    cVXWinMgrW32* manager = nullptr;
    cIVXWin* main = nullptr;
    cIVXWin* mBackground = nullptr;
    std::vector<cKJAutoRefCount<FillWin>> mWindows;
    cKJAutoRefCount<KeyCtrlMgr> mControls{new KeyCtrlMgr()};
};

} // namespace

TEST_F(VXWinPicture, OverlappingChildrenAndAGrandchild) {
    Add(main, 0xFF0000, {10, 10, 60, 60});
    cIVXWin* front = Add(main, 0x00FF00, {40, 40, 100, 90});
    Add(front, 0xFFFF00, {5, 5, 15, 15});
    vx::testing::ExpectPicture(sProgram->Frame(), "tree");
}

TEST_F(VXWinPicture, APrivateBufferedChildBlendedAndShaded) {
    Add(main, 0xFF0000, {10, 10, 60, 60});
    cIVXWin* buffered =
        Add(main, 0xFFFFFF, {40, 40, 100, 90}, kPBuff | cIVXWin::kWinFlagAlphaBlend | cIVXWin::kWinFlagShade);
    buffered->SetShadeColor(cKJColor(0x80FF0000));
    ASSERT_NE(buffered->GetPrivateBuffer(), nullptr);
    Add(buffered, 0x00FF00, {5, 5, 15, 15});
    vx::testing::ExpectPicture(sProgram->Frame(), "blended", 2);
}

TEST_F(VXWinPicture, ATransparentPrivateBufferShowsItsParentThroughTheKey) {
    cIVXWin* parent = Add(main, 0xFF0000, {10, 10, 110, 110});
    cIVXWin* keyed = Add(parent, 0xFF00FF, {20, 20, 80, 80}, kPBuff | cIVXWin::kWinFlagPBuffTrans);
    Add(keyed, 0x00FF00, {10, 10, 30, 30});
    vx::testing::ExpectPicture(sProgram->Frame(), "keyed");
}

TEST_F(VXWinPicture, ADelayedPlotChildIsDrawnOverLaterSiblings) {
    cIVXWin* parent = Add(main, 0x404040, {10, 10, 110, 110});
    Add(parent, 0xFF0000, {20, 20, 60, 60}, cIVXWin::kWinFlagDelayedPlot);
    Add(parent, 0x00FF00, {0, 0, 80, 80});
    vx::testing::ExpectPicture(sProgram->Frame(), "delayed");
}

namespace {

// A window that records the messages that reach it; a hook may answer a message before the base does.
class InputWin : public FillWin {
public:
    using FillWin::FillWin;
    bool DoMessage(cVXMessage& message) override {
        mMessages.push_back(message);
        if (mHook && mHook(message)) {
            return true;
        }
        return cVXWin::DoMessage(message);
    }
    std::vector<cVXMessage> Of(uint32_t type) const {
        std::vector<cVXMessage> found;
        for (const cVXMessage& message : mMessages) {
            if (message.mType == type) {
                found.push_back(message);
            }
        }
        return found;
    }
    std::vector<cVXMessage> mMessages;
    std::function<bool(cVXMessage&)> mHook;
};

void PumpHostQueue() {
    vx::testing::WindowProgram::PumpHostQueue();
}

} // namespace

// Synthetic input goes through the host queue to the real canvas's window, which reports it on the message
// server to the bridge, which routes it to the window under the point.
TEST_F(VXWinPicture, HostInputReachesTheWindowUnderThePointThroughTheCanvas) {
    ASSERT_NE(manager->GetCanvas(), nullptr);
    cKJAutoRefCount<InputWin> window(new InputWin(manager, 0x808080));
    window->SetArea(30, 20, 90, 70);
    ASSERT_TRUE(main->ChildAdd(window));
    PumpHostQueue();
    window->mMessages.clear();

    ASSERT_TRUE(manager->VXWinMsgPost_Mouse(cIVXWin::kWinMsgMouseDownL, 40, 25, cIVXWin::kKeyFlagButtonL));
    ASSERT_TRUE(manager->VXWinMsgPost_Keyboard(cIVXWin::kWinMsgKeyDown, 0x41, 0));
    PumpHostQueue();
    std::vector<cVXMessage> clicks;
    std::vector<cVXMessage> keys;
    for (const cVXMessage& message : window->mMessages) {
        if (message.mType == cIVXWin::kWinMsgMouseDownL) {
            clicks.push_back(message);
        } else if (message.mType == cIVXWin::kWinMsgKeyDown) {
            keys.push_back(message);
        }
    }
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].mData1, 10u);
    EXPECT_EQ(clicks[0].mData2, 5u);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].mData1, 0x41u);
    manager->DestroyWindow(window);
}

// A frame of the device itself: the canvas's paint opens the device's scene, and inside it the canvas's
// draw event makes the bridge plot the tree.
TEST_F(VXWinPicture, TheDeviceSceneDrawsTheTreeThroughTheCanvasDrawEvent) {
    class SceneWin : public FillWin {
    public:
        using FillWin::FillWin;
        bool VXPaint() override {
            mInScene.push_back(sProgram->InRenderScene());
            return FillWin::VXPaint();
        }
        std::vector<bool> mInScene;
    };
    cKJAutoRefCount<SceneWin> back(new SceneWin(manager, 0xFF0000));
    back->SetArea(10, 10, 60, 60);
    ASSERT_TRUE(main->ChildAdd(back));
    cIVXWin* front = Add(main, 0x00FF00, {40, 40, 100, 90});
    Add(front, 0xFFFF00, {5, 5, 15, 15});
    ASSERT_FALSE(sProgram->InRenderScene());
    vx::testing::ExpectPicture(sProgram->RenderedFrame(), "tree");
    EXPECT_EQ(back->mInScene, (std::vector<bool>{true}));
    manager->DestroyWindow(back);
}

// A click and a key press made by the X server (xdotool on the program's window) reach the window under
// the pointer at its own coordinates, through SDL, the host queue, the canvas and the bridge.
TEST_F(VXWinPicture, AClickAndAKeyPressFromTheXServerReachTheWindowUnderThePoint) {
    ASSERT_TRUE(sProgram->PrepareXInput()) << "xdotool is needed";
    cKJAutoRefCount<InputWin> window(new InputWin(manager, 0x808080));
    window->SetArea(30, 20, 90, 70);
    ASSERT_TRUE(main->ChildAdd(window));
    PumpHostQueue();
    const bool arrived =
        sProgram->XInput("mousemove --window $w 50 40 sleep 0.3 click 1 sleep 0.2 key a", [&] {
            return !window->Of(cIVXWin::kWinMsgMouseDownL).empty() &&
                   !window->Of(cIVXWin::kWinMsgKeyDown).empty();
        });
    EXPECT_TRUE(arrived) << "the click and the key press never arrived";
    const std::vector<cVXMessage> clicks = window->Of(cIVXWin::kWinMsgMouseDownL);
    ASSERT_FALSE(clicks.empty());
    EXPECT_EQ(clicks.back().mData1, 20u);
    EXPECT_EQ(clicks.back().mData2, 20u);
    // The key flags ride in the high word of data 3.
    EXPECT_EQ((clicks.back().mData3 >> 16) & cIVXWin::kKeyFlagButtonL, uint32_t(cIVXWin::kKeyFlagButtonL));
    const std::vector<cVXMessage> keys = window->Of(cIVXWin::kWinMsgKeyDown);
    ASSERT_FALSE(keys.empty());
    EXPECT_EQ(keys.back().mData1, 0x41u);
    manager->DestroyWindow(window);
}

// The canvas window's activation reaches every window on the ticks after it, and losing it ends the
// capture at once.
TEST_F(VXWinPicture, TheCanvasWindowsActivationReachesTheWindowsOnLaterTicks) {
    HWND handle = sProgram->DeviceCanvas()->Handle();
    cKJAutoRefCount<InputWin> window(new InputWin(manager, 0x808080));
    window->SetArea(0, 0, 10, 10);
    ASSERT_TRUE(main->ChildAdd(window));
    manager->OnTick(1);
    ASSERT_TRUE(manager->VXSetCapture(window));
    window->mMessages.clear();
    SendMessageA(handle, WM_ACTIVATE, 1, 0);
    SendMessageA(handle, WM_ACTIVATE, 0, 0);
    EXPECT_EQ(manager->VXGetCapture(), nullptr);
    EXPECT_TRUE(window->Of(cIVXWin::kWinMsgAppActivate).empty());
    manager->OnTick(2);
    const std::vector<cVXMessage> activations = window->Of(cIVXWin::kWinMsgAppActivate);
    ASSERT_EQ(activations.size(), 2u);
    EXPECT_EQ(activations[0].mData1, 1u);
    EXPECT_EQ(activations[1].mData1, 0u);
    SendMessageA(handle, WM_ACTIVATE, 1, 0);
    manager->OnTick(3);
    manager->DestroyWindow(window);
}

// Resizing the program's window resets the device to the new size, and the canvas's event of it makes
// the main window the canvas's size.
TEST_F(VXWinPicture, ResizingTheCanvasWindowSizesTheMainWindow) {
    HWND handle = sProgram->DeviceCanvas()->Handle();
    RECT frame{};
    ASSERT_TRUE(GetWindowRect(handle, &frame));
    const auto Resize = [&](int width, int height) {
        MoveWindow_Win32(handle, frame.left, frame.top, width, height, TRUE);
        PumpHostQueue();
        sProgram->RenderedFrame();
        PumpHostQueue();
    };
    Resize(200, 150);
    EXPECT_EQ(main->GetArea(), (cKJRect{0, 0, 200, 150}));
    Resize(int(vx::testing::WindowProgram::kWidth), int(vx::testing::WindowProgram::kHeight));
    EXPECT_EQ(main->GetArea(), (cKJRect{0, 0, 160, 120}));
}

// Nested modal loops over the real host queue: each step is a key posted into the queue, which the loop
// hands through the canvas to the focused window, whose hook runs the step.
TEST_F(VXWinPicture, NestedModalLoopsOverTheHostQueueEndInOrderAndAQuitEndsBoth) {
    cKJAutoRefCount<InputWin> a(new InputWin(manager, 0x808080));
    cKJAutoRefCount<InputWin> b(new InputWin(manager, 0x404040));
    a->SetArea(0, 0, 100, 100);
    b->SetArea(0, 0, 50, 50);
    ASSERT_TRUE(main->ChildAdd(a));
    ASSERT_TRUE(main->ChildAdd(b));
    PumpHostQueue();
    int32_t inner = 0;
    bool quitting = false;
    const auto Step = [&](uint32_t key) { manager->VXWinMsgPost_Keyboard(cIVXWin::kWinMsgKeyDown, key, 0); };
    const auto Script = [&](cVXMessage& message) {
        if (message.mType != cIVXWin::kWinMsgKeyDown) {
            return false;
        }
        switch (message.mData1) {
        case '1':
            Step('2');
            inner = manager->DoModalWin(b);
            break;
        case '2':
            if (quitting) {
                PostQuitMessage(0);
            } else {
                // The window travels whole through the host queue.
                manager->EndModal(a, 7);
                Step('3');
            }
            break;
        case '3':
            manager->EndModal(b, 3);
            break;
        default:
            return false;
        }
        return true;
    };
    a->mHook = Script;
    b->mHook = Script;
    manager->VXSetFocus(a);
    Step('1');
    EXPECT_EQ(manager->DoModalWin(a), 7);
    EXPECT_EQ(inner, 3);

    quitting = true;
    manager->VXSetFocus(a);
    Step('1');
    EXPECT_EQ(manager->DoModalWin(a), cVXWinMgrBase::kModalQuit);
    EXPECT_EQ(inner, cVXWinMgrBase::kModalQuit);
    MSG left{};
    ASSERT_TRUE(PeekMessageA(&left, nullptr, 0x0012, 0x0012, PM_REMOVE));
    a->mHook = nullptr;
    b->mHook = nullptr;
    manager->DestroyWindow(a);
    manager->DestroyWindow(b);
}
