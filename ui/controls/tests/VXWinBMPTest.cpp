/*
 * Checks a bitmap window both by the pixels it leaves on the screen and by the mouse messages it
 * lets through. The fixture places a recording bitmap under a chosen parent, then reads the frame
 * back and compares it point by point with a function of the screen position. The test image
 * encodes its own coordinates in its colours, so a picture that is shifted or cut wrongly shows up
 * as mismatches. Click tests send real input through the host and then read what the bitmap and
 * the windows around it recorded.
 */
#include "ui/controls/VXWinBMP.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "ui/controls/tests/VXControlsTestHost.h"

namespace {

using vx::controlstest::ControlsTest;
using vx::controlstest::RecordingWin;

// Expected wherever the bitmap draws nothing, so it has to equal the colour the host's background
// window paints.
constexpr uint32_t kBackground = 0x203040;

// An image whose every pixel tells where it is: red = 4 x, green = 4 y, blue 0x80.
uint32_t PatternAt(uint32_t x, uint32_t y) {
    // In a 64 x 64 image the largest product is 63 * 4 = 252, so no two pixels share a colour, and
    // neighbours differ by 4, well above the tolerance of 1 used in the comparison. Point (10, 5)
    // gives 0xFF281480. From 64 on the pattern repeats.
    return 0xFF000080u | ((x * 4) & 0xFF) << 16 | ((y * 4) & 0xFF) << 8;
}

class SeenBMP : public cVXWinBMP {
public:
    using cVXWinBMP::cVXWinBMP;
    bool DoMessage(cVXMessage& message) override {
        // Noted before the base class runs, so the type is kept even when the base does not handle
        // the message.
        seen.push_back(message.mType);
        return cVXWinBMP::DoMessage(message);
    }
    std::vector<uint32_t> seen;
};

class VXWinBMP : public ControlsTest {
protected:
    // The window gets its area before its image, because the image area is cut to the window: 64 x
    // 64 pixels in a 100 x 50 window give 64 x 50.
    SeenBMP* Add(cIVXWin* parent, cKJRect area, cIVXBuffer* image) {
        SeenBMP* bitmap = Own(new SeenBMP(manager, manager->GetKeyboard()));
        bitmap->SetArea(area);
        bitmap->SetBMP(image);
        EXPECT_TRUE(parent->ChildAdd(bitmap));
        return bitmap;
    }
    // The count of pixels of the frame's rectangle that differ from `expected` (screen point) by more than 1.
    int Mismatches(const cKJRect& area, const std::function<uint32_t(int32_t, int32_t)>& expected) {
        const vx::testing::BackBufferPicture frame = Frame(area);
        if (frame.pixels.empty()) {
            // An unreadable frame gives -1, so a test that expects 0 fails instead of passing with
            // nothing compared.
            return -1;
        }
        int count = 0;
        for (int32_t y = area.top; y < area.bottom; ++y) {
            for (int32_t x = area.left; x < area.right; ++x) {
                // The picture is indexed from the corner of the area, while `expected` is asked in
                // screen points.
                const uint32_t got = frame.At(uint32_t(x - area.left), uint32_t(y - area.top));
                const uint32_t want = expected(x, y);
                // Shifts 0, 8 and 16 compare blue, green and red. Alpha is left out, so
                // kBackground, which has none, can be compared too. The break counts a pixel once
                // however many channels differ.
                for (int shift = 0; shift < 24; shift += 8) {
                    if (std::abs(int((got >> shift) & 0xFF) - int((want >> shift) & 0xFF)) > 1) {
                        ++count;
                        break;
                    }
                }
            }
        }
        return count;
    }
    cKJAutoRefCount<cVXBuffer> image = vx::controlstest::Image(64, 64, PatternAt);
};

} // namespace

TEST_F(VXWinBMP, TheImageAreaFollowsTheWindowAndTheTopOfTheImageIsDrawnUnfilled) {
    SeenBMP* bitmap = Add(background, {10, 10, 110, 60}, image);
    cKJRect area;
    bitmap->GetImageArea(area);
    EXPECT_EQ(area, (cKJRect{0, 0, 64, 50}));
    bitmap->SetFillColorRGB(0xFF00FF);
    // The image covers x 10 to 73 and y 10 to 59, and its last 14 rows are cut off. The strip from
    // x 74 to 109 belongs to the window but still shows the background, not the magenta fill.
    EXPECT_EQ(Mismatches({0, 0, 120, 70},
                         [](int32_t x, int32_t y) {
                             if (x >= 10 && x < 74 && y >= 10 && y < 60) {
                                 return PatternAt(uint32_t(x - 10), uint32_t(y - 10));
                             }
                             return kBackground;
                         }),
              0);
    // Holding the image already changes nothing; a later size leaves the area as it is.
    bitmap->SetImageArea(area = {1, 2, 3, 4});
    EXPECT_TRUE(bitmap->SetBMP(image));
    bitmap->SetSize(20, 20);
    bitmap->GetImageArea(area);
    EXPECT_EQ(area, (cKJRect{1, 2, 3, 4}));
}

TEST_F(VXWinBMP, SetImageAreaKeepsEverySideInsideTheImage) {
    SeenBMP* bitmap = Add(background, {0, 0, 100, 50}, image);
    struct Case {
        cKJRect given;
        cKJRect stored;
    };
    // Sides are first limited to 0..64, then right and bottom are raised to at least left and top.
    // So 70..90 becomes the empty 64..64, and the reversed 30..10 becomes 30..30.
    const Case cases[] = {{{-5, -5, 500, 500}, {0, 0, 64, 64}},
                          {{16, 8, 32, 24}, {16, 8, 32, 24}},
                          {{70, 10, 90, 20}, {64, 10, 64, 20}},
                          {{30, 40, 10, 20}, {30, 40, 30, 40}}};
    // The last case leaves an empty area stored, which the drawing check after the loop relies on.
    for (const Case& c : cases) {
        cKJRect given = c.given;
        bitmap->SetImageArea(given);
        cKJRect stored;
        bitmap->GetImageArea(stored);
        EXPECT_EQ(stored, c.stored) << c.given.left << ", " << c.given.top;
    }
    // An empty area draws nothing.
    EXPECT_EQ(Mismatches({0, 0, 100, 50}, [](int32_t, int32_t) { return kBackground; }), 0);
}

TEST_F(VXWinBMP, AnInPlaceAreaIsDrawnMovedByItsLeftAndTop) {
    SeenBMP* bitmap = Add(background, {10, 10, 110, 60}, image);
    bitmap->SetWinBMPFlag(cIVXWinBMP::kBMPFlagImageAreaInPlace, true);
    cKJRect piece{16, 8, 32, 24};
    bitmap->SetImageArea(piece);
    // The window's corner (10, 10) plus the piece's (16, 8) puts it at (26, 18). That point shows
    // image pixel (16, 8), so the piece appears where it would lie if the whole image were drawn.
    EXPECT_EQ(Mismatches({0, 0, 120, 70},
                         [](int32_t x, int32_t y) {
                             if (x >= 26 && x < 42 && y >= 18 && y < 34) {
                                 return PatternAt(uint32_t(x - 10), uint32_t(y - 10));
                             }
                             return kBackground;
                         }),
              0);
    // The background filled, and with no image only that.
    bitmap->SetWinBMPFlag(cIVXWinBMP::kBMPFlagTransparentBkg, false);
    bitmap->SetFillColorRGB(0xFF00FF);
    bitmap->SetBMP(nullptr);
    EXPECT_EQ(Mismatches({10, 10, 110, 60}, [](int32_t, int32_t) { return 0xFF00FFu; }), 0);
}

TEST_F(VXWinBMP, AMouseTransparentBitmapLetsARealClickThroughToTheWindowBelow) {
    RecordingWin* below = Own(new RecordingWin(manager, 0x405060));
    below->SetArea(100, 100, 300, 250);
    ASSERT_TRUE(background->ChildAdd(below));
    SeenBMP* bitmap = Add(background, {150, 120, 250, 200}, image);
    bitmap->SetWinBMPFlag(cIVXWinBMP::kBMPFlagMouseTransparent, true);
    ASSERT_TRUE(program->XInput(160, 130, "click 1", [&] { return !below->Of(7).empty(); }))
        << "the click never reached the window below";
    const std::vector<cVXMessage> downs = below->Of(cIVXWin::kWinMsgMouseDownL);
    // The click at (160, 130) lies inside both windows. Relative to the lower one at (100, 100) it
    // is (60, 30).
    EXPECT_EQ(int32_t(downs.back().mData1), 60);
    EXPECT_EQ(int32_t(downs.back().mData2), 30);
    EXPECT_EQ(std::count(bitmap->seen.begin(), bitmap->seen.end(), cIVXWin::kWinMsgMouseDownL), 0);
}

TEST_F(VXWinBMP, WithNotifyAClickIsReportedThenPassedToTheParent) {
    RecordingWin* parent = Own(new RecordingWin(manager, 0x405060));
    parent->SetArea(200, 100, 400, 300);
    ASSERT_TRUE(background->ChildAdd(parent));
    SeenBMP* bitmap = Add(parent, {10, 20, 60, 70}, image);
    bitmap->SetID(0x77);
    bitmap->SetWinBMPFlag(cIVXWinBMP::kBMPFlagNotify, true);
    ASSERT_TRUE(program->XInput(213, 124, "click 1", [&] {
        return !parent->Of(cIVXWin::kWinMsgMouseUpL).empty();
    })) << "the click never reached the parent";
    std::vector<cVXMessage> downs;
    // One pass over both types keeps their order of arrival, which two separate lookups would
    // lose.
    for (const cVXMessage& message : parent->messages) {
        if (message.mType == cIVXWinBMP::kBMPMsgMouseDown || message.mType == cIVXWin::kWinMsgMouseDownL) {
            downs.push_back(message);
        }
    }
    ASSERT_EQ(downs.size(), 2u);
    EXPECT_EQ(downs[0].mType, cIVXWinBMP::kBMPMsgMouseDown);
    // The bitmap's corner is at (210, 120) on the screen, so the click at (213, 124) is (3, 4) in
    // the bitmap and (13, 24) in the parent. The report also carries the bitmap's id.
    EXPECT_EQ((std::vector<uintptr_t>{downs[0].mData1, downs[0].mData2, downs[0].mData3}),
              (std::vector<uintptr_t>{3, 4, 0x77}));
    EXPECT_EQ(downs[1].mType, cIVXWin::kWinMsgMouseDownL);
    EXPECT_EQ((std::vector<uintptr_t>{downs[1].mData1, downs[1].mData2}), (std::vector<uintptr_t>{13, 24}));
    EXPECT_FALSE(parent->Of(cIVXWinBMP::kBMPMsgMouseUp).empty());

    // Without notify, messages the bitmap does not handle stop at it.
    bitmap->SetWinBMPFlag(cIVXWinBMP::kBMPFlagNotify, false);
    parent->messages.clear();
    cVXMessage right{cIVXWin::kWinMsgMouseDownR, 1, 2, 0};
    EXPECT_FALSE(bitmap->DoMessage(right));
    EXPECT_TRUE(parent->messages.empty());
}
