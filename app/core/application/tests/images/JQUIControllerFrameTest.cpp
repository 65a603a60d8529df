// The UI controller's frame: the turning of the character, the cross-fade of a mode switch and the dither
// overlay, over the sample game's stage on the windowed device.

#include <gtest/gtest.h>

#include "app/core/application/tests/images/JQUIControllerPreviewSupport.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "restypes/KJCursorManager.h"
#include "testing/VXWinMgrStandIn.h"
#include "ui/controls/VXWinTextEdit.h"

namespace {

using nPendra::cJQUIController;

// Codes of the two turn keys, which Key() puts in the first data word of the key message. In these
// tests a held period gives a positive rotation velocity and a held comma a negative one.
constexpr uint32_t kComma = 0xBC;
constexpr uint32_t kPeriod = 0xBE;

// Adds a prepared scene, the merged saved character and a hand-driven clock to the preview
// fixture, so a test advances the controller by plotting frames and moves time by assigning mNow.
class JQUIControllerFrame : public nJQPreviewTest::PreviewController {
protected:
    void SetUp() override {
        PreviewController::SetUp();
        if (HasFatalFailure()) {
            return;
        }
        mController->SetupScene();
        mController->MergeWithPreviewKivo(SavedKivo());
        // The lambda captures the fixture by pointer. That holds because the base TearDown shuts
        // the controller down and releases it while the fixture still exists.
        mController->SetTickClock([this] { return mNow; });
    }

    // Milliseconds, which stand still until a test assigns a new value, however many frames are
    // plotted.
    uint32_t mNow = 1000;
};

TEST_F(JQUIControllerFrame, HoldingTheTurnKeySettlesAtSevenHundredthsAndReleasingStopsInSixFrames) {
    nVXSceneGraph::cITransformNode* slot = StageTag("slot_vantu_0");
    ASSERT_NE(slot, nullptr);
    EXPECT_TRUE(Key(kPeriod));
    // Sixty frames leave ample room for the velocity to climb to its limit, so the check after the
    // loop reads the settled value and not a point on the ramp.
    for (int frame = 0; frame < 60; ++frame) {
        PlotOnce();
    }
    EXPECT_NEAR(mController->RotateVelocity(), 0.07F, 1e-6);
    // The slot turned by the velocity each frame.
    const float before = nVXNumerics::QuaternionToEuler(slot->GlobalTransform().Rotation())[2];
    PlotOnce();
    const float after = nVXNumerics::QuaternionToEuler(slot->GlobalTransform().Rotation())[2];
    // The Euler angle jumps by a full turn at pi, so the difference is folded back first. Going
    // from 3.12 to 3.19 reads as -3.0932, a raw difference of -6.2132, which the remainder turns
    // into 0.07.
    EXPECT_NEAR(std::remainder(after - before, 6.2831853F), 0.07F, 1e-4);

    EXPECT_TRUE(Key(kPeriod, false));
    for (int frame = 1; frame <= 6; ++frame) {
        PlotOnce();
        // The velocity must still be nonzero through the fifth frame and exactly zero after the
        // sixth, so a stop that comes too early fails as well as one that comes too late.
        if (frame < 6) {
            EXPECT_NE(mController->RotateVelocity(), 0.0F) << frame;
        }
    }
    EXPECT_EQ(mController->RotateVelocity(), 0.0F);

    // The other key turns the other way.
    EXPECT_TRUE(Key(kComma));
    for (int frame = 0; frame < 60; ++frame) {
        PlotOnce();
    }
    EXPECT_NEAR(mController->RotateVelocity(), -0.07F, 1e-6);
    EXPECT_TRUE(Key(kComma, false));
}

// A window manager whose focus is a text edit.
class cFocusedManager : public vx::testing::WinMgrStandIn {
public:
    cIVXWin* VXGetFocus() override { return mFocus; }
    // Owns the edit field for as long as the manager lives; VXGetFocus hands it out without adding
    // a reference.
    cKJAutoRefCount<cVXWinTextEdit> mFocus{new cVXWinTextEdit()};
};

TEST_F(JQUIControllerFrame, TheTurnKeysTypedIntoAFocusedTextEditDoNotTurnTheCharacter) {
    cKJAutoRefCount<cFocusedManager> manager(new cFocusedManager());
    // The service accessors remember what they found earlier. Without this reset the controller
    // could go on working as if there were no window manager.
    KJ::ResetServiceCaches();
    mFramework.AddSystemService(manager);
    // Not handled by the controller: the manager hands the key on to the focused field.
    for (uint32_t key : {kComma, kPeriod}) {
        EXPECT_FALSE(Key(key)) << key;
    }
    for (int frame = 0; frame < 5; ++frame) {
        PlotOnce();
    }
    // Both keys are down by now and would turn in opposite directions, so a zero velocity alone
    // could mean they cancelled out. The false results of Key() above rule that out.
    EXPECT_EQ(mController->RotateVelocity(), 0.0F);
    mFramework.RemoveSystemService(manager);
    KJ::ResetServiceCaches();
    manager = nullptr;
    KRN::ResetCursorsForTesting();
    // Without the text field the same key turns again.
    EXPECT_TRUE(Key(kPeriod));
    PlotOnce();
    EXPECT_GT(mController->RotateVelocity(), 0.0F);
}

TEST_F(JQUIControllerFrame, TheFadeEasesOutOverATenthOfASecondAcrossTheTickWrapToo) {
    // The second start lies 16 ticks before the 32-bit wrap: 25 ticks later the clock reads 9, and
    // the unsigned difference is still 25.
    for (uint32_t start : {1000u, 0xFFFFFFF0u}) {
        SCOPED_TRACE(start);
        cKJAutoRefCount<nPendra::cTextureBrush> brush(new nPendra::cTextureBrush());
        // In the second round mNow still reads 1099 here, left over from the first. The 255
        // expected at elapsed 0 therefore needs the fade to count from its first plotted frame and
        // not from this call.
        mController->StartFade(brush);
        const struct {
            uint32_t elapsed;
            int32_t alpha;
        } frames[] = {{0, 255}, {25, 215}, {50, 127}, {75, 39}};
        for (const auto& f : frames) {
            mNow = start + f.elapsed;
            PlotOnce();
            ASSERT_EQ(mController->FadeBrush(), static_cast<nPendra::cTextureBrush*>(brush)) << f.elapsed;
            EXPECT_EQ(brush->Alpha(), f.alpha) << f.elapsed;
        }
        // At 99 the same curve gives about 0.08, which cuts to 0, so the brush is already gone one
        // tick before the full tenth of a second.
        mNow = start + 99;
        PlotOnce();
        EXPECT_EQ(mController->FadeBrush(), nullptr);
    }
}

// A controller that sees the display formats a test gives it.
class cFormatController : public cJQUIController {
public:
    // Borrowed formats that the test sets after Init and before the plot that reads them.
    const nVXGraphic4::cIPixelFormat* mBack = nullptr;
    const nVXGraphic4::cIPixelFormat* mDisplay = nullptr;

protected:
    const nVXGraphic4::cIPixelFormat* BackbufferFormat() override { return mBack; }
    const nVXGraphic4::cIPixelFormat* DisplayFormat() override { return mDisplay; }
};

TEST_F(JQUIControllerFrame, ADisplayWithFewerBitsGetsTheDitherAndAnEqualOneNone) {
    nVXGraphic4::cIPixelFormatsManager* formats = nKJGraphic4::PixelFormatsManager();
    ASSERT_NE(formats, nullptr);
    // A separate controller with no stage or character. The fixture's TearDown knows nothing of
    // it, hence the explicit Shutdown at the end of the test.
    cKJAutoRefCount<cFormatController> controller(new cFormatController());
    controller->Init();
    controller->mBack = formats->PixelFormatARGB(32, 8, 8, 8, 8);
    controller->mDisplay = formats->PixelFormatARGB(16, 0, 5, 6, 5);
    ASSERT_NE(controller->mBack, nullptr);
    ASSERT_NE(controller->mDisplay, nullptr);
    {
        cVXWinPlotContext context;
        controller->Plot(context);
    }
    EXPECT_TRUE(controller->DitherDrawn());
    // Each depth is the number of bits a channel loses: red 8 - 5 = 3, green 8 - 6 = 2, blue 8 - 5
    // = 3.
    EXPECT_EQ(controller->LastDitherDepths().red, 3u);
    EXPECT_EQ(controller->LastDitherDepths().green, 2u);
    EXPECT_EQ(controller->LastDitherDepths().blue, 3u);

    // With one format on both sides no channel loses bits, and the flag left by the previous plot
    // has to be cleared.
    controller->mDisplay = controller->mBack;
    {
        cVXWinPlotContext context;
        controller->Plot(context);
    }
    EXPECT_FALSE(controller->DitherDrawn());
    controller->Shutdown();
}

} // namespace
