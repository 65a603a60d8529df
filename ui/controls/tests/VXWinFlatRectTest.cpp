/*
 * Tests the flat rectangle control in a hosted window tree: which pixels its outline and fill
 * cover, how raised and sunken flags choose edge colours, how each size mode reshapes its area,
 * and where an unhandled click goes. The fixture's Add hangs a rectangle under the shared
 * background window, and the tests then read back either the rendered frame or the control's
 * getters. The click test sends real input through the host program and compares what the
 * rectangle and its parent were given.
 */
#include "ui/controls/VXWinFlatRect.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "ui/controls/tests/VXControlsTestHost.h"

namespace {

using vx::controlstest::ControlsTest;
using vx::controlstest::RecordingWin;

// Keeps the messages the rectangle itself is given.
class SeenFlatRect : public cVXWinFlatRect {
public:
    using cVXWinFlatRect::cVXWinFlatRect;
    // The type is stored before the base class runs, so a message the rectangle leaves unhandled
    // still shows up in the list. The base's answer is returned unchanged, which keeps the routing
    // the same as for a plain rectangle.
    bool DoMessage(cVXMessage& message) override {
        seen.push_back(message.mType);
        return cVXWinFlatRect::DoMessage(message);
    }
    std::vector<uint32_t> seen;
};

// Fixture that builds rectangles under the host's background window and reads edge colours back in
// a form that can be compared.
class VXWinFlatRect : public ControlsTest {
protected:
    // The qualified call runs cVXWin's own SetArea, whatever the rectangle class declares under
    // that name. Own is called before the rectangle is attached, so the fixture already holds it
    // if ChildAdd fails.
    cVXWinFlatRect* Add(cKJRect area) {
        cVXWinFlatRect* rect = Own(new cVXWinFlatRect(manager, manager->GetKeyboard()));
        rect->cVXWin::SetArea(area);
        EXPECT_TRUE(background->ChildAdd(rect));
        return rect;
    }
    // The components start at 1 rather than 0, so an index for which GetOutlineColor writes
    // nothing comes back as {1, 1, 1} and cannot be taken for black.
    static std::vector<int> Components(cVXWinFlatRect* rect, uint32_t index) {
        uint8_t red = 1, green = 1, blue = 1;
        rect->GetOutlineColor(index, red, green, blue);
        return {red, green, blue};
    }
};

} // namespace

// The area {20, 30, 30, 34} excludes its right and bottom limits, so the left edge is column 20
// and the bottom edge is row 33, both inside the area. At the shared corner (20, 33) the bottom
// colour wins, which is why the expected value tests the row before the column.
TEST_F(VXWinFlatRect, LeftAndBottomEdgesAreDrawnOnTheLastColumnAndRowInside) {
    cVXWinFlatRect* rect = Add({20, 30, 30, 34});
    rect->SetFillColor(uint8_t(0), uint8_t(0), uint8_t(255));
    rect->SetOutlineFlags(cIVXWinFlatRect::kOutlineLeft | cIVXWinFlatRect::kOutlineBottom);
    rect->SetOutlineColor(cIVXWinFlatRect::kEdgeLeft, 255, 0, 0);
    rect->SetOutlineColor(cIVXWinFlatRect::kEdgeBottom, 0, 255, 0);
    // The captured region reaches two pixels past the rectangle on each side, giving 14 x 8
    // pixels, so a line drawn just outside the area would fail too.
    const vx::testing::BackBufferPicture frame = Frame({18, 28, 32, 36});
    ASSERT_EQ(frame.width, 14u);
    for (uint32_t y = 0; y < frame.height; ++y) {
        for (uint32_t x = 0; x < frame.width; ++x) {
            const int32_t sx = int32_t(x) + 18;
            const int32_t sy = int32_t(y) + 28;
            uint32_t expected = 0x203040;
            if (sx >= 20 && sx < 30 && sy >= 30 && sy < 34) {
                expected = sy == 33 ? 0x00FF00 : sx == 20 ? 0xFF0000 : 0x0000FF;
            }
            EXPECT_EQ(frame.At(x, y) & 0xFFFFFF, expected) << sx << ", " << sy;
        }
    }
}

TEST_F(VXWinFlatRect, RaisedAndSunkenColourTheEdgesAndTurnThemAllOn) {
    cVXWinFlatRect* rect = Add({0, 0, 10, 10});
    // Without the control factory: white and black.
    cIVXSystemService* service = factory;
    // With the factory out of the framework the rectangle has to use its built-in colours. The
    // caches are reset after the removal and again after the return, since a remembered service
    // would hide either change; the check of WCM confirms that the factory is found again before
    // the later cases rely on it.
    KJGetFramework()->RemoveSystemService(service);
    KJ::ResetServiceCaches();
    rect->SetOutlineFlags(cIVXWinFlatRect::kOutlineRaised);
    KJGetFramework()->AddSystemService(service);
    KJ::ResetServiceCaches();
    ASSERT_EQ(KJ::WCM(), static_cast<cIVXWinCtrlMgr*>(factory));
    // 0x1F is the raised bit 0x10 plus the four edge bits 0x0F.
    EXPECT_EQ(rect->GetOutlineFlags(), 0x1F);
    EXPECT_EQ(Components(rect, 0), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(Components(rect, 1), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ(Components(rect, 2), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(Components(rect, 3), (std::vector<int>{0, 0, 0}));

    struct Case {
        const char* name;
        int32_t flags;
        int light;
    };
    // With the factory present the two shades are 192 and 64. Edges 0 and 1 take the `light` value
    // and edges 2 and 3 the other one; when both bits are set, raised wins, so 0x30 gives 192
    // first.
    const Case cases[] = {{"sunken", 0x20, 64}, {"raised", 0x10, 192}, {"both", 0x30, 192}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rect->SetOutlineFlags(c.flags);
        EXPECT_EQ(rect->GetOutlineFlags(), c.flags | 0x0F);
        const int other = c.light == 192 ? 64 : 192;
        EXPECT_EQ(Components(rect, 0), (std::vector<int>{c.light, c.light, c.light}));
        EXPECT_EQ(Components(rect, 1), (std::vector<int>{c.light, c.light, c.light}));
        EXPECT_EQ(Components(rect, 2), (std::vector<int>{other, other, other}));
        EXPECT_EQ(Components(rect, 3), (std::vector<int>{other, other, other}));
    }
    // Index 4 is no edge.
    rect->SetOutlineColor(4, 1, 2, 3);
    // The read of index 4 leaves the buffers at their starting 1, and edge 3 keeps its 64, so the
    // write to index 4 did not spill into a neighbour.
    EXPECT_EQ(Components(rect, 4), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(Components(rect, 3), (std::vector<int>{64, 64, 64}));
    // Native colours go through the graphic system both ways.
    const uint32_t native = rect->MakeFillColor(10, 20, 30);
    ASSERT_TRUE(rect->SetOutlineColors(native, native, native, native));
    uint32_t left = 0, top = 0, right = 0, bottom = 0;
    ASSERT_TRUE(rect->GetOutlineColors(left, top, right, bottom));
    EXPECT_EQ(bottom, native);
    EXPECT_EQ(Components(rect, 2), (std::vector<int>{10, 20, 30}));
}

TEST_F(VXWinFlatRect, AutoSizeFollowsItsModeAndNeverInvertsTheArea) {
    cVXWinFlatRect* rect = Add({50, 60, 80, 90});
    struct Case {
        int32_t mode;
        cKJRect owner;
        bool ok;
        cKJRect area;
    };
    // Modes 3, 4 and 5 move the right, the bottom, and the left and right sides to the owner's. In
    // the second mode 3 case the owner's right of 10 lies left of the rectangle's 50, so the right
    // side stops at 50 and the width becomes 0. Mode 6 succeeds without a change, while mode 7 is
    // refused.
    const Case cases[] = {
        {0, {0, 0, 500, 500}, true, {50, 60, 80, 90}}, {3, {0, 0, 200, 0}, true, {50, 60, 200, 90}},
        {3, {0, 0, 10, 0}, true, {50, 60, 50, 90}},    {4, {0, 0, 0, 150}, true, {50, 60, 80, 150}},
        {5, {5, 0, 300, 0}, true, {5, 60, 300, 90}},   {6, {5, 0, 300, 0}, true, {50, 60, 80, 90}},
        {7, {5, 0, 300, 0}, false, {50, 60, 80, 90}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        // AutoSize changes the area in place, so each case starts again from the same one.
        rect->cVXWin::SetArea(50, 60, 80, 90);
        rect->SetSizeMode(c.mode);
        EXPECT_EQ(rect->AutoSize(c.owner), c.ok);
        EXPECT_EQ(rect->GetArea(), c.area);
    }
}

// The parent starts at (100, 100) and the rectangle at (100, 50) inside it, so the rectangle
// covers (200, 150) to (260, 190) on screen. The click at (210, 155) therefore lies 10 and 5
// pixels inside it, and the parent has to see it as (110, 55).
TEST_F(VXWinFlatRect, AClickItDoesNotHandleReachesItsParentInTheParentsCoordinates) {
    RecordingWin* parent = Own(new RecordingWin(manager, 0x405060));
    parent->SetArea(100, 100, 400, 300);
    ASSERT_TRUE(background->ChildAdd(parent));
    SeenFlatRect* rect = Own(new SeenFlatRect(manager, manager->GetKeyboard()));
    rect->cVXWin::SetArea(100, 50, 160, 90);
    ASSERT_TRUE(parent->ChildAdd(rect));
    const bool arrived = program->XInput(210, 155, "click 1", [&] { return !parent->Of(7).empty(); });
    ASSERT_TRUE(arrived) << "the click never reached the parent";
    // Without this check the test would also pass if the click had gone straight to the parent.
    EXPECT_NE(std::find(rect->seen.begin(), rect->seen.end(), cIVXWin::kWinMsgMouseDownL), rect->seen.end())
        << "the rectangle was not the window under the point";
    const std::vector<cVXMessage> downs = parent->Of(cIVXWin::kWinMsgMouseDownL);
    EXPECT_EQ(int32_t(downs.back().mData1), 110);
    EXPECT_EQ(int32_t(downs.back().mData2), 55);
}
