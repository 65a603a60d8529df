/*
 * Tests a scroll bar control in three ways: its geometry and value arithmetic through direct
 * calls, its repeat and release behaviour through mouse input, and its drawing through reference
 * pictures. The fixture's Add builds a bar under a recording window, which receives the bar's
 * change and release messages. Where timing matters, TimedParent stamps each change and SeenBar
 * records what the bar itself received. The input tests hand over a callback that processes posted
 * messages and ends the wait once the release is recorded. The expected numbers start from a range
 * of 0 to 256 with 16 visible.
 */
#include "ui/controls/VXWinScrollbar2.h"

#include <gtest/gtest.h>

#include <chrono>

#include "graphics/device/VXGraphic4Interfaces.h"
#include "testing/VXPictureCheck.h"
#include "ui/controls/tests/VXControlsTestHost.h"

namespace {

using vx::controlstest::ControlsTest;
using vx::controlstest::RecordingWin;
using Clock = std::chrono::steady_clock;

class TimedParent : public RecordingWin {
public:
    using RecordingWin::RecordingWin;
    bool DoMessage(cVXMessage& message) override {
        if (message.mType == cVXWinScrollbar2::kMsgValueChanged) {
            // Stamped before the base class handles the message, so the time marks the arrival of
            // the change and not the end of its handling.
            changes.push_back(Clock::now());
        }
        return RecordingWin::DoMessage(message);
    }
    std::vector<Clock::time_point> changes;
};

class SeenBar : public cVXWinScrollbar2 {
public:
    bool DoMessage(cVXMessage& message) override {
        seen.push_back(message.mType);
        return cVXWinScrollbar2::DoMessage(message);
    }
    bool Saw(uint32_t type) const { return std::find(seen.begin(), seen.end(), type) != seen.end(); }
    std::vector<uint32_t> seen;
};

class VXWinScrollbar2 : public ControlsTest {
protected:
    // Sets the ID and area before the bar joins its parent and calls Init last. The notification
    // test expects the ID 0x62 back in mData2. ChildAdd is checked with EXPECT because gtest's
    // ASSERT macros need a function that returns void.
    template <typename Bar = cVXWinScrollbar2>
    Bar* Add(cIVXWin* parent, const cKJRect& area, bool init = true) {
        Bar* bar = Own(new Bar());
        bar->SetID(0x62);
        bar->SetArea(area);
        EXPECT_TRUE(parent->ChildAdd(bar));
        if (init) {
            bar->Init();
        }
        return bar;
    }
};

} // namespace

TEST_F(VXWinScrollbar2, WithoutImagesTheSizesAreFixedAndAHorizontalBarIs18High) {
    cVXWinScrollbar2* bar = Add(background, {10, 10, 60, 210});
    EXPECT_EQ(bar->GetArrowLength(), 18);
    EXPECT_EQ(bar->GetThumbCapLength(), 4);
    cKJSize size;
    bar->GetMinimumSize(size);
    EXPECT_EQ(size.cx, 18);
    EXPECT_EQ(size.cy, 54);
    bar->SetArea(10, 10, 60, 210);
    EXPECT_EQ(bar->GetW(), 18);
    bar->SetOrientation(0);
    bar->SetArea(10, 10, 210, 60);
    EXPECT_EQ(bar->GetH(), 18);
    EXPECT_EQ(bar->GetW(), 200);
}

TEST_F(VXWinScrollbar2, ValuesAreClampedIntoTheRangeLessTheVisiblePart) {
    cVXWinScrollbar2* bar = Add(background, {10, 10, 28, 210});
    // With 16 of 256 visible the highest value is 256 - 16 = 240, so 1000 stops there.
    EXPECT_TRUE(bar->SetValue(1000, true));
    EXPECT_EQ(bar->GetValue(), 240);
    EXPECT_TRUE(bar->SetValue(-5, true));
    EXPECT_EQ(bar->GetValue(), 0);

    // The visible part covering the range fills the track and pins the minimum.
    bar->SetMinimumValue(10, false);
    bar->SetVisibleRange(500, false);
    bar->SetValue(100, false);
    EXPECT_EQ(bar->GetValue(), 10);
    EXPECT_EQ(bar->GetThumbPosition(), 0);
    EXPECT_EQ(bar->GetThumbLength(), 200 - 36);

    // A short thumb is lengthened to both caps.
    bar->SetMinimumValue(0, false);
    // 1 of 256 on a track of 164 gives a length of 0 in whole numbers; two caps of 4 make it 8.
    bar->SetVisibleRange(1, false);
    EXPECT_EQ(bar->GetThumbLength(), 8);
    // Negative settings become 0.
    bar->SetVisibleRange(-3, false);
    int32_t range = -1;
    bar->GetVisibleRange(range);
    EXPECT_EQ(range, 0);
}

TEST_F(VXWinScrollbar2, AWideRangeOnALongTrackPlacesTheThumbWithoutOverflow) {
    cVXWinScrollbar2* bar = Add(background, {10, 0, 28, 1036});
    bar->SetMaximumValue(10000000, false);
    bar->SetVisibleRange(10000, false);
    // 5,000,000 x 992 is 4,960,000,000, more than 32 bits can hold, so the product needs a wider
    // type. The span is 10,000,000 - 10,000 = 9,990,000, which gives 496.
    bar->SetValue(5000000, false);
    // Track 1000, thumb 1, lengthened to 8: (5,000,000 x 992 + span / 2) / span.
    EXPECT_EQ(bar->GetThumbLength(), 8);
    EXPECT_EQ(bar->GetThumbPosition(), 496);
}

TEST_F(VXWinScrollbar2, PickPartFindsEachPartAndAShortTrackHasNoThumb) {
    cVXWinScrollbar2* bar = Add(background, {10, 10, 28, 210});
    bar->SetValue(120, false);
    // Track 164, thumb 164 x 16 / 256 = 10, at (120 x 154 + 120) / 240 = 77.
    EXPECT_EQ(bar->GetThumbLength(), 10);
    EXPECT_EQ(bar->GetThumbPosition(), 77);
    // Each part is probed at its first and last pixel, counted from the top of the bar. The thumb
    // starts at 18 + 77 = 95 and ends at 104; the lower arrow takes the last 18 pixels, 182 to
    // 199. Part 0 is outside.
    const struct {
        int32_t y;
        int32_t part;
    } cases[] = {{0, 1},   {17, 1},  {18, 2},  {94, 2},  {95, 5},  {104, 5},
                 {105, 3}, {181, 3}, {182, 4}, {199, 4}, {200, 0}, {-1, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(bar->PickPart(5, c.y), c.part) << "at y " << c.y;
    }
    EXPECT_EQ(bar->PickPart(18, 50), 0);

    // A height of 46 less two arrows leaves a track of 10. The thumb length is then 0, not the
    // minimum of 8, and a point on the track reads as part 3.
    cVXWinScrollbar2* shortBar = Add(background, {40, 10, 58, 56});
    EXPECT_EQ(shortBar->GetThumbLength(), 0);
    EXPECT_EQ(shortBar->PickPart(5, 10), 1);
    EXPECT_EQ(shortBar->PickPart(5, 20), 3);
    EXPECT_EQ(shortBar->PickPart(5, 40), 4);
}

TEST_F(VXWinScrollbar2, OnlyAChangedValueSetWithNotifyAfterInitIsReported) {
    // A bar outside the tree, not initialised yet.
    cVXWinScrollbar2* early = Own(new cVXWinScrollbar2());
    early->SetNotificationTarget(background);
    ASSERT_FALSE(early->get_init_flag());
    early->SetValue(20, true);
    EXPECT_EQ(early->GetValue(), 20);
    EXPECT_TRUE(background->Of(cVXWinScrollbar2::kMsgValueChanged).empty());

    cVXWinScrollbar2* bar = Add(background, {40, 10, 58, 210});
    // Of these three calls only the second may send: the first has notify off, and the last sets
    // the value already held.
    bar->SetValue(30, false);
    bar->SetValue(40, true);
    bar->SetValue(40, true);
    const std::vector<cVXMessage> changes = background->Of(cVXWinScrollbar2::kMsgValueChanged);
    ASSERT_EQ(changes.size(), 1u);
    // The cast matters because a base class pointer can differ in address from the derived one,
    // and the two are compared here as integers.
    EXPECT_EQ(changes[0].mData1, uintptr_t(static_cast<cIVXWin*>(bar)));
    EXPECT_EQ(changes[0].mData2, 0x62u);
    EXPECT_EQ(changes[0].mData3, 40u);
    // A new maximum clamps the value and reports it.
    bar->SetMaximumValue(30, true);
    EXPECT_EQ(bar->GetValue(), 14);
    EXPECT_EQ(background->Of(cVXWinScrollbar2::kMsgValueChanged).size(), 2u);
}

TEST_F(VXWinScrollbar2, APageIsTheVisibleRangeLessTheOverlapAndAtLeastOne) {
    cVXWinScrollbar2* bar = Add(background, {10, 10, 28, 210});
    // 16 visible less an overlap of 1 gives 15. Overlaps of 16 and 40 would give 0 and -24, so
    // without the floor of 1 paging would stall or run backwards.
    EXPECT_EQ(bar->PageStep(), 15);
    bar->SetPageOverlapRange(16);
    EXPECT_EQ(bar->PageStep(), 1);
    bar->SetPageOverlapRange(40);
    EXPECT_EQ(bar->PageStep(), 1);
}

TEST_F(VXWinScrollbar2, HeldOnAnArrowItStepsAtOnceAfter300msAndThenEvery70ms) {
    TimedParent* parent = Own(new TimedParent(manager, 0x405060));
    parent->SetArea(0, 0, 640, 480);
    ASSERT_TRUE(background->ChildAdd(parent));
    SeenBar* bar = Add<SeenBar>(parent, {100, 100, 118, 400});
    Clock::time_point down;
    ASSERT_TRUE(program->XInput(108, 390, "mousedown 1 sleep 1 mouseup 1", [&] {
        // A default time point stands for a press not yet seen, so only the first sighting is
        // timed. The first step may already have come by then; the difference checked below is
        // then negative and still passes.
        if (down == Clock::time_point() && bar->Saw(cIVXWin::kWinMsgMouseDownL)) {
            down = Clock::now();
        }
        manager->ProcessPostedMessages();
        return !parent->Of(cVXWinScrollbar2::kMsgReleased).empty();
    })) << "the release never arrived";
    const std::vector<Clock::time_point>& steps = parent->changes;
    // At 0, 300 and every 70 ms up to about 1 s: 11, give or take one.
    EXPECT_GE(steps.size(), 10u);
    EXPECT_LE(steps.size(), 12u);
    ASSERT_GE(steps.size(), 3u);
    EXPECT_LT(steps[0] - down, std::chrono::milliseconds(50));
    EXPECT_GE(steps[1] - steps[0], std::chrono::milliseconds(250));
    // The limit of 30 leaves room for a late step, which shortens the gap after it, but steps sent
    // in a burst still fail.
    for (size_t i = 2; i < steps.size(); ++i) {
        EXPECT_GE(steps[i] - steps[i - 1], std::chrono::milliseconds(30)) << "step " << i;
    }
    const std::vector<cVXMessage> releases = parent->Of(cVXWinScrollbar2::kMsgReleased);
    ASSERT_EQ(releases.size(), 1u);
    EXPECT_EQ(releases[0].mData3, uintptr_t(bar->GetValue()));
    EXPECT_EQ(bar->GetPressedPart(), 0);
}

TEST_F(VXWinScrollbar2, LeavingTheControlStopsTheRepeatForGood) {
    TimedParent* parent = Own(new TimedParent(manager, 0x405060));
    parent->SetArea(0, 0, 640, 480);
    ASSERT_TRUE(background->ChildAdd(parent));
    SeenBar* bar = Add<SeenBar>(parent, {100, 100, 118, 400});
    size_t atExit = 0;
    bool exited = false;
    // The pointer leaves about 0.1 s after the press, before the 300 ms to the first repeat are
    // over, and the button stays down for 0.6 s more. A repeat that outlived the exit would
    // therefore show in the count.
    ASSERT_TRUE(program->XInput(108, 390,
                                "mousedown 1 sleep 0.1 mousemove --window $w 300 390 sleep 0.6 mouseup 1",
                                [&] {
                                    manager->ProcessPostedMessages();
                                    if (!exited && bar->Saw(cIVXWin::kWinMsgMouseExit)) {
                                        exited = true;
                                        atExit = parent->changes.size();
                                    }
                                    return !parent->Of(cVXWinScrollbar2::kMsgReleased).empty();
                                }))
        << "the release never arrived";
    ASSERT_TRUE(exited);
    EXPECT_GE(atExit, 1u);
    EXPECT_EQ(parent->changes.size(), atExit);
}

TEST_F(VXWinScrollbar2, AReleaseOnTheThumbIsReportedThoughNothingChanged) {
    cVXWinScrollbar2* bar = Add(background, {200, 100, 218, 400});
    // y 122 is 22 in the bar. The track of 264 gives a thumb of 264 x 16 / 256 = 16, so at value 0
    // it covers 18 to 33.
    ASSERT_TRUE(program->XInput(208, 122, "mousedown 1 sleep 0.1 mouseup 1", [&] {
        manager->ProcessPostedMessages();
        return !background->Of(cVXWinScrollbar2::kMsgReleased).empty();
    })) << "the release never arrived";
    EXPECT_EQ(bar->GetValue(), 0);
    EXPECT_TRUE(background->Of(cVXWinScrollbar2::kMsgValueChanged).empty());
}

TEST_F(VXWinScrollbar2, FlatAndImageBarsMatchTheirPictures) {
    cVXWinScrollbar2* flat = Add(background, {10, 10, 28, 130});
    // The thumb is 8 long and sits 38 down the track, so it starts at 10 + 18 + 38 = 66 in the
    // frame, and the sample at y 40 hits bare track.
    flat->SetValue(120, false);
    const vx::testing::BackBufferPicture frame = Frame({0, 0, 40, 140});
    ASSERT_FALSE(frame.pixels.empty());
    // The track between the arrows and the thumb, and the middle of the up arrow's glyph.
    EXPECT_EQ(frame.At(19, 40) | 0xFF000000u, 0xFF9696BEu);
    EXPECT_EQ(frame.At(19, 22) | 0xFF000000u, 0xFF646482u);
    vx::testing::ExpectPicture(frame, "scrollbar2_flat");
    flat->HideWindow();

    // Arrows: 4 state columns x 2 rows of 8 x 8; container 8 x 16; thumb 4 state columns of 8 x 16.
    cKJAutoRefCount<cVXBuffer> arrows = vx::controlstest::Image(32, 16, [](uint32_t x, uint32_t y) {
        // Red marks the upper row and green the lower, in steps of 40 by column, so a wrong row or
        // state shows as a wrong colour.
        return y < 8 ? 0xFF000000u | (40 * (x / 8 + 1)) << 16 : 0xFF000000u | (40 * (x / 8 + 1)) << 8;
    });
    cKJAutoRefCount<cVXBuffer> container = vx::controlstest::Image(8, 16, [](uint32_t, uint32_t y) {
        return y < 4 || y >= 12 ? 0xFF404040u : 0xFF808080u | (y & 1) * 0x20;
    });
    cKJAutoRefCount<cVXBuffer> thumb = vx::controlstest::Image(32, 16, [](uint32_t x, uint32_t y) {
        return y < 4 || y >= 12 ? 0xFFFFFF00u : 0xFF0000FFu | (x / 8) * 0x3000;
    });
    cVXWinScrollbar2* images = Add(background, {10, 10, 40, 130});
    images->SetArrowsImage(arrows);
    images->SetContainerImage(container);
    images->SetThumbImage(thumb);
    // The area is set again once the images are in place, and the 30 asked for gives way to their
    // width of 8.
    images->SetArea(10, 10, 40, 130);
    EXPECT_EQ(images->GetW(), 8);
    images->SetValue(120, false);
    vx::testing::ExpectPicture(Frame({0, 0, 40, 140}), "scrollbar2_images");
}
