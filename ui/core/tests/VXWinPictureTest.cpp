/*
 * Draws small window trees on a real device and compares each frame with a named picture, then
 * sends host input through the real canvas. One program start serves the whole suite, so its
 * manager and main window are shared: each test resets the main window's area and buffer, adds its
 * own windows over a common background and destroys them afterwards. The fill windows paint one
 * flat colour, which makes stacking, blending and colour keys visible in the result.
 */
#include <gtest/gtest.h>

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
            // The fill colour carries no alpha, so full alpha is put in the top byte: 0x203040 is
            // drawn as 0xFF203040.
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
        // The key is converted to the device's own format, which needs the graphic system; without
        // one, or for another id, the answer is 0.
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
        sProgram = new vx::testing::WindowProgram();
        // The result is kept rather than asserted here, so that SetUp can fail each test with a
        // message that says how to run them.
        sStarted = sProgram->Start();
    }
    static void TearDownTestSuite() {
        delete sProgram;
        sProgram = nullptr;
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
        // The caches are cleared on both sides of the registration, so that a lookup from before
        // it cannot hide the new control factory from the windows.
        KJ::ResetServiceCaches();
        // Added first, the background lies behind whatever a test adds to the main window later.
        mBackground = Add(main, 0x203040, {0, 0, 160, 120});
    }
    void TearDown() override {
        // The list holds a reference to each window, so a child is still a valid object when its
        // parent was destroyed earlier in this loop.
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
        // The flags go on before the window joins the tree, so they are already in force while it
        // is being added. The default of 0 changes none.
        window->SetFlag(flags, true);
        EXPECT_TRUE(parent->ChildAdd(window));
        mWindows.push_back(window);
        // The pointer is borrowed: the list keeps the window alive until the teardown.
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
    // Areas are relative to the parent, so the grandchild covers 45 to 55 in both directions. The
    // green window hides the red one where they overlap, from 40 to 60.
    Add(front, 0xFFFF00, {5, 5, 15, 15});
    vx::testing::ExpectPicture(sProgram->Frame(), "tree");
}

TEST_F(VXWinPicture, APrivateBufferedChildBlendedAndShaded) {
    Add(main, 0xFF0000, {10, 10, 60, 60});
    cIVXWin* buffered =
        Add(main, 0xFFFFFF, {40, 40, 100, 90}, kPBuff | cIVXWin::kWinFlagAlphaBlend | cIVXWin::kWinFlagShade);
    buffered->SetShadeColor(cKJColor(0x80FF0000));
    // Without a private buffer of its own the window would have nothing to blend as a whole, so
    // this is checked before the picture.
    ASSERT_NE(buffered->GetPrivateBuffer(), nullptr);
    Add(buffered, 0x00FF00, {5, 5, 15, 15});
    vx::testing::ExpectPicture(sProgram->Frame(), "blended", 2);
}

TEST_F(VXWinPicture, ATransparentPrivateBufferShowsItsParentThroughTheKey) {
    cIVXWin* parent = Add(main, 0xFF0000, {10, 10, 110, 110});
    // The fill is the magenta that the control factory gives as the key, so the red parent must
    // show through it. Only the green child stays visible, at 40 to 60 in the main window.
    cIVXWin* keyed = Add(parent, 0xFF00FF, {20, 20, 80, 80}, kPBuff | cIVXWin::kWinFlagPBuffTrans);
    Add(keyed, 0x00FF00, {10, 10, 30, 30});
    vx::testing::ExpectPicture(sProgram->Frame(), "keyed");
}

TEST_F(VXWinPicture, ADelayedPlotChildIsDrawnOverLaterSiblings) {
    cIVXWin* parent = Add(main, 0x404040, {10, 10, 110, 110});
    Add(parent, 0xFF0000, {20, 20, 60, 60}, cIVXWin::kWinFlagDelayedPlot);
    // Added later and larger, the green window would cover the red one completely in plain
    // stacking order; red shows only if its plot really is delayed.
    Add(parent, 0x00FF00, {0, 0, 80, 80});
    vx::testing::ExpectPicture(sProgram->Frame(), "delayed");
}

namespace {

// A window that records the messages that reach it.
class InputWin : public FillWin {
public:
    using FillWin::FillWin;
    bool DoMessage(cVXMessage& message) override {
        // The copy is taken before the window handles the message, so it shows the message as it
        // arrived.
        mMessages.push_back(message);
        return cVXWin::DoMessage(message);
    }
    std::vector<cVXMessage> mMessages;
};

// Hands the host queue's messages to their windows, as the main loop does.
void PumpHostQueue() {
    MSG message{};
    // The limit ends the loop even if handling messages keeps posting new ones. TranslateMessage
    // may itself queue a character message for a key press, which is one reason the test below
    // picks messages by type.
    for (int i = 0; i < 1000 && PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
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
    // Messages caused by adding the window are pumped and forgotten, so that the counts below
    // cover the two posted inputs alone.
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
    // The point 40, 25 less the window's corner at 30, 20 gives 10, 5.
    EXPECT_EQ(clicks[0].mData1, 10u);
    EXPECT_EQ(clicks[0].mData2, 5u);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0].mData1, 0x41u);
    // This window was not added through the fixture's helper, so its teardown does not know it and
    // the test destroys it.
    manager->DestroyWindow(window);
}
