// The screen fade on the program's windowed device: its attribute table, its wiring to the graphic
// system, the captures of finished frames and the brush that hands the captured picture out.

#include "app/core/shared/JQScreenFade.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "app/core/shared/JQTextureBrush.h"
#include "app/core/shared/tests/JQSharedTestSupport.h"
#include "event/tests/VXEventTestSupport.h"
#include "framework/VXFrameWork.h"
#include "graphics/device/VXGraphic4DeviceEvents.h"

namespace {

using namespace nJQSharedTest;
using nPendra::cScreenFade;
using nPendra::cTextureBrush;
using nVXGraphic4::cColorARGBPacked;

// Known pictures are drawn into the back buffer, the fade is told that a scene has ended, and the
// brush it hands out is compared with what was on screen. Init connects the fade to the graphic
// system, whose render-scene event drives the capture; Shutdown cuts that connection. A capture
// goes into a snapshot, and GetFadeBrush turns the snapshot into a brush. Tests send the event by
// hand for a chosen phase or let the program render a whole frame.
constexpr uint32_t kRenderScene = 0x2B5745F8;

class JQScreenFade : public ::testing::Test {
protected:
    // The fade is created but not initialised, so each test decides when it connects and can look
    // at it before that.
    void SetUp() override {
        mProgram = Program();
        ASSERT_NE(mProgram, nullptr);
        mDraw = nKJGraphic4::Draw2D();
        ASSERT_NE(mDraw, nullptr);
        mFade = new cScreenFade();
    }
    void TearDown() override {
        // The fade is disconnected here so that frames drawn by later tests no longer reach it. It
        // also runs after a test that has already called Shutdown.
        if (mFade != nullptr) {
            mFade->Shutdown();
        }
    }
    // Four quarters of different colours over the back buffer.
    void DrawQuarters(uint8_t shade) {
        const uint32_t w = vx::testing::WindowProgram::kWidth;
        const uint32_t h = vx::testing::WindowProgram::kHeight;
        const int32_t hw = static_cast<int32_t>(w / 2);
        const int32_t hh = static_cast<int32_t>(h / 2);
        Fill(mDraw, cKJRect{0, 0, hw, hh}, cColorARGBPacked{shade, 0, 0, 255});
        Fill(mDraw, cKJRect{hw, 0, int32_t(w), hh}, cColorARGBPacked{0, shade, 0, 255});
        Fill(mDraw, cKJRect{0, hh, hw, int32_t(h)}, cColorARGBPacked{0, 0, shade, 255});
        Fill(mDraw, cKJRect{hw, hh, int32_t(w), int32_t(h)}, cColorARGBPacked{shade, shade, 0, 255});
    }
    // The graphic system's render-scene event of the phase, as the device sends it around a frame.
    void SendRenderScene(uint32_t phase) {
        cKJAutoRefCount<nVXGraphic4::cIGraphicSystem> system;
        ASSERT_TRUE(KJGetFramework()->GetSystemService(nVXGraphic4::cIGraphicSystem::kServiceID,
                                                       nVXGraphic4::cIGraphicSystem::kIID,
                                                       system.AsPPVoidParam()));
        // The event goes out through the graphic system and not straight to the fade, so it
        // arrives only while the fade is connected.
        system->SendNotification(kRenderScene, 0, nVXGraphic4::cDeviceRenderSceneEvent(phase));
    }
    // The brush drawn over the whole back buffer (cleared to black first) gives the picture again. The
    // fade texture lives in device memory, so it is read back by drawing it.
    void ExpectPicture(cTextureBrush* brush, const vx::testing::BackBufferPicture& picture) {
        ASSERT_NE(brush, nullptr);
        ASSERT_EQ(brush->Width(), static_cast<int32_t>(picture.width));
        ASSERT_EQ(brush->Height(), static_cast<int32_t>(picture.height));
        EXPECT_EQ(brush->Alpha(), 255);
        const cKJRect whole{0, 0, static_cast<int32_t>(picture.width), static_cast<int32_t>(picture.height)};
        Fill(mDraw, whole, cColorARGBPacked{0, 0, 0, 255});
        Paint(mDraw, brush, whole);
        const vx::testing::BackBufferPicture drawn =
            vx::testing::WindowProgram::ReadBackFramebuffer(mProgram->Device());
        ASSERT_EQ(drawn.pixels.size(), picture.pixels.size());
        size_t different = 0;
        for (size_t i = 0; i < drawn.pixels.size(); ++i) {
            // The mask drops the top byte and compares the lower three, so 0xFF0000C8 and
            // 0x000000C8 count as equal. Differences are summed so that a bad picture gives one
            // failure and not one for each pixel.
            different += (drawn.pixels[i] & 0xFFFFFF) != (picture.pixels[i] & 0xFFFFFF) ? 1 : 0;
        }
        EXPECT_EQ(different, 0u) << "first pixel " << std::hex << drawn.pixels[0] << " against "
                                 << picture.pixels[0];
    }
    vx::testing::WindowProgram* mProgram = nullptr;
    nVXGraphic4::cIDraw2D* mDraw = nullptr;
    cKJAutoRefCount<cScreenFade> mFade;
};

TEST_F(JQScreenFade, AttributesAreTheBehaviourTypesAndTheRenderSceneEvent) {
    const nVXEvent::cIAbstractBehaviorType* self = mFade;
    EXPECT_EQ(self->NumAttributes(), 3u);
    // The ids are compared as an ordered list, which here is ascending.
    EXPECT_EQ(vx::testing::Elements(self->AttributeIDs()),
              (std::vector<uint32_t>{0x2B5745F8, 0x5B51E806, 0xE9DD42CF}));
    const nVXEvent::cAttributeInfo scene = self->AttributeInfo(kRenderScene);
    EXPECT_EQ(scene.eventTypeID, 0xCB573DA1u);
    EXPECT_EQ(scene.flags, 4u);
    EXPECT_EQ(self->AttributeInfo(0x5B51E806).flags, 4u);
    // 12 is 8 + 4, so this attribute has the flag of the other two and one more.
    EXPECT_EQ(self->AttributeInfo(0xE9DD42CF).flags, 12u);
    // An id outside the table gives a default-constructed entry.
    EXPECT_EQ(self->AttributeInfo(0x12345678), nVXEvent::cAttributeInfo());
}

TEST_F(JQScreenFade, ARenderedFrameIsCaptured) {
    EXPECT_EQ(mFade->GetFadeBrush(), nullptr) << "nothing before any frame";
    ASSERT_TRUE(mFade->Init());
    EXPECT_TRUE(mFade->IsConnected());
    EXPECT_TRUE(mFade->IsEnabled());
    EXPECT_EQ(mFade->GetFadeBrush(), nullptr) << "nothing before any frame";
    // No event is sent by hand here: the capture has to come from the frame the program renders,
    // through the connection made by Init.
    const vx::testing::BackBufferPicture frame = mProgram->RenderedFrame();
    ASSERT_GT(frame.width, 0u);
    cKJAutoRefCount<cTextureBrush> brush;
    *brush.AsPPTypeParam() = mFade->GetFadeBrush();
    ExpectPicture(brush, frame);
    EXPECT_TRUE(brush->DeviceResourcesInitializedOK());
}

TEST_F(JQScreenFade, OnlyTheClosedSceneIsCapturedAndAHandedOutBrushKeepsItsPicture) {
    ASSERT_TRUE(mFade->Init());
    DrawQuarters(200);
    SendRenderScene(nVXGraphic4::cDeviceRenderSceneEvent::kBeforeScene);
    SendRenderScene(nVXGraphic4::cDeviceRenderSceneEvent::kInScene);
    EXPECT_EQ(mFade->GetFadeBrush(), nullptr) << "before and in the scene nothing is captured";
    SendRenderScene(nVXGraphic4::cDeviceRenderSceneEvent::kAfterScene);
    // The picture is read right after the capture, before ExpectPicture paints over the back
    // buffer.
    const vx::testing::BackBufferPicture first =
        vx::testing::WindowProgram::ReadBackFramebuffer(mProgram->Device());
    cKJAutoRefCount<cTextureBrush> brush;
    *brush.AsPPTypeParam() = mFade->GetFadeBrush();
    ExpectPicture(brush, first);

    // While the brush is held, the next frame goes into the snapshot only.
    DrawQuarters(90);
    SendRenderScene(nVXGraphic4::cDeviceRenderSceneEvent::kAfterScene);
    const vx::testing::BackBufferPicture second =
        vx::testing::WindowProgram::ReadBackFramebuffer(mProgram->Device());
    // If the two frames were equal, the checks below could not tell an old picture from a new one.
    ASSERT_NE(first.pixels, second.pixels);
    ExpectPicture(brush, first);
    // A new brush holds the last capture.
    brush = nullptr;
    *brush.AsPPTypeParam() = mFade->GetFadeBrush();
    // The back buffer shows the first picture by now, because the check above painted it there.
    // The second one can therefore only come from the snapshot.
    ExpectPicture(brush, second);
}

TEST_F(JQScreenFade, AfterShutdownFramesCaptureNothing) {
    ASSERT_TRUE(mFade->Init());
    EXPECT_TRUE(mFade->Init()) << "a second Init changes nothing";
    DrawQuarters(160);
    SendRenderScene(nVXGraphic4::cDeviceRenderSceneEvent::kAfterScene);
    const vx::testing::BackBufferPicture captured =
        vx::testing::WindowProgram::ReadBackFramebuffer(mProgram->Device());
    mFade->Shutdown();
    EXPECT_FALSE(mFade->IsConnected());
    EXPECT_FALSE(mFade->HasOutputConnections());
    DrawQuarters(40);
    SendRenderScene(nVXGraphic4::cDeviceRenderSceneEvent::kAfterScene);
    // After the event sent by hand, a whole frame is rendered too, so both ways of reaching the
    // fade are tried while it is disconnected.
    mProgram->RenderedFrame();
    cKJAutoRefCount<cTextureBrush> brush;
    *brush.AsPPTypeParam() = mFade->GetFadeBrush();
    // Shutdown stops new captures but keeps the last one: a brush asked for afterwards still shows
    // the frame drawn with shade 160, not the one with 40.
    ExpectPicture(brush, captured);
}

} // namespace
