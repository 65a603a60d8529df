/*
 * Tests the outline control, a window that draws a rectangle or a stored polygon with optional
 * fill and edge shading, by comparing its geometry, per-row crossings and pixels with worked
 * values. The fixture gives the factory distinct default colours before an outline is made, so a
 * sampled pixel tells fill, dark edge, light edge and background apart. A drawing test adds an
 * outline to the background window, stores a polygon, sets the flags and reads a captured frame.
 * Flags are set after the polygon because storing one turns the polygon flag on, while SetFlags
 * replaces the whole set.
 */
#include "ui/controls/VXWinOutline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "testing/VXPictureCheck.h"
#include "ui/controls/VXWinControlsCOMDirector.h"
#include "ui/controls/tests/VXControlsTestHost.h"

namespace {

using vx::controlstest::ControlsTest;
using vx::controlstest::RecordingWin;

// Written as 0xRRGGBB, the form Pixels returns. The last three must agree with the bytes SetUp
// hands to the factory, or the pixel checks compare against the wrong colour.
constexpr uint32_t kBackground = 0x203040;
constexpr uint32_t kFill = 0x00FF00;
constexpr uint32_t kDark = 0x400000;
constexpr uint32_t kLight = 0xE0E0FF;

class VXWinOutline : public ControlsTest {
protected:
    void SetUp() override {
        // The base set-up has to run first, since it provides the factory that the next lines use.
        ControlsTest::SetUp();
        factory->SetDefaultColor(cVXWinOutline::kDarkColorID, 0x40, 0, 0);
        factory->SetDefaultColor(cVXWinOutline::kLightColorID, 0xE0, 0xE0, 0xFF);
        factory->SetDefaultColor(cVXWinOutline::kFillColorID, 0, 0xFF, 0);
    }
    void TearDown() override {
        // Back to the factory's own table for the other tests.
        factory->SetDefaultColor(cVXWinOutline::kDarkColorID, 64, 64, 64);
        factory->SetDefaultColor(cVXWinOutline::kLightColorID, 192, 192, 192);
        ControlsTest::TearDown();
    }
    // The area is in the background window's coordinates, as the outline becomes its direct child.
    // Polygon points given later are relative to the outline's own top left corner.
    cVXWinOutline* Add(cKJRect area) {
        cVXWinOutline* outline = Own(new cVXWinOutline(manager, manager->GetKeyboard()));
        outline->cVXWin::SetArea(area);
        EXPECT_TRUE(background->ChildAdd(outline));
        return outline;
    }
    // The buffer is sized from GetPolyCount before GetShapePoly fills it. With no polygon stored
    // the count is still 4, for the rectangle's corners.
    static std::vector<cKJPoint> Stored(cVXWinOutline* outline) {
        std::vector<cKJPoint> points(size_t(outline->GetPolyCount()));
        EXPECT_TRUE(outline->GetShapePoly(points.data()));
        return points;
    }
    // The window's pixels as 0xRRGGBB.
    std::vector<std::vector<uint32_t>> Pixels(cVXWinOutline* outline) {
        const vx::testing::BackBufferPicture frame = Frame(outline->GetArea());
        std::vector<std::vector<uint32_t>> rows(frame.height, std::vector<uint32_t>(frame.width));
        for (uint32_t y = 0; y < frame.height; ++y) {
            for (uint32_t x = 0; x < frame.width; ++x) {
                // Drops the top byte, so a captured pixel can be compared directly with the colour
                // constants.
                rows[y][x] = frame.At(x, y) & 0xFFFFFF;
            }
        }
        return rows;
    }
};

// The window below, recording what reaches it.
class SeenOutline : public cVXWinOutline {
public:
    using cVXWinOutline::cVXWinOutline;
    // Records the type before forwarding, so a message is listed even when the outline refuses it
    // or passes it on to its parent.
    bool DoMessage(cVXMessage& message) override {
        seen.push_back(message.mType);
        return cVXWinOutline::DoMessage(message);
    }
    std::vector<uint32_t> seen;
};

} // namespace

TEST_F(VXWinOutline, ThePolygonIsStoredFromItsTopLeftVertexWithItsBoundsAndBadInputChangesNothing) {
    cVXWinOutline* outline = Add({0, 0, 40, 40});
    EXPECT_EQ(outline->GetFlags(), cIVXWinOutline::kOutlineFlagFlat);
    // The top left vertex is third in this list. Storing rotates the list to start there and keeps
    // the drawing direction, which matters later because edge shading and horizontal edges depend
    // on it.
    const cKJPoint square[] = {{30, 30}, {10, 30}, {10, 10}, {30, 10}};
    ASSERT_TRUE(outline->SetShapePoly(4, square, false, false));
    EXPECT_EQ(Stored(outline), (std::vector<cKJPoint>{{10, 10}, {30, 10}, {30, 30}, {10, 30}}));
    cKJRect bounds;
    outline->GetVertexBounds(bounds);
    // The right and bottom bounds are the largest vertex coordinates themselves, 30 and 30, not
    // one past them.
    EXPECT_EQ(bounds, (cKJRect{10, 10, 30, 30}));
    EXPECT_EQ(outline->GetFlags(), cIVXWinOutline::kOutlineFlagFlat | cIVXWinOutline::kOutlineFlagPoly);

    // A tie on the top row goes to the leftmost vertex; a full tie to the first one found.
    const cKJPoint ties[] = {{5, 2}, {1, 2}, {1, 2}, {3, 9}};
    ASSERT_TRUE(outline->SetShapePoly(4, ties, false, false));
    // Vertices 1 and 2 are both {1, 2}. Starting at the first gives this order; starting at the
    // second would put {3, 9} in second place.
    EXPECT_EQ(Stored(outline), (std::vector<cKJPoint>{{1, 2}, {1, 2}, {3, 9}, {5, 2}}));

    EXPECT_FALSE(outline->SetShapePoly(-1, square, false, false));
    // Resizing is asked for here as well, so the unchanged area checked below shows that a refused
    // polygon does not touch the window's size either.
    EXPECT_FALSE(outline->SetShapePoly(3, nullptr, true, true));
    EXPECT_EQ(Stored(outline), (std::vector<cKJPoint>{{1, 2}, {1, 2}, {3, 9}, {5, 2}}));
    EXPECT_EQ(outline->GetArea(), (cKJRect{0, 0, 40, 40}));
}

TEST_F(VXWinOutline, AFilledTriangleHasItsCrossingsPerRowAndLeavesItsApexAndBaseRowsUnfilled) {
    cVXWinOutline* outline = Add({100, 100, 130, 130});
    const cKJPoint triangle[] = {{10, 0}, {20, 20}, {0, 20}};
    ASSERT_TRUE(outline->SetShapePoly(3, triangle, false, false));
    // Leaves out the flat flag, so no dark edge is painted over the fill and the end pixels 5 and
    // 15 of row 10 can be checked as fill.
    outline->SetFlags(cIVXWinOutline::kOutlineFlagFill | cIVXWinOutline::kOutlineFlagPoly);
    ASSERT_TRUE(outline->ScanlinesBuilt());
    // There is one row for each pixel of the window's height, 30, although the triangle ends at
    // row 20.
    ASSERT_EQ(outline->ScanlineRowCount(), 30);
    struct Case {
        int32_t row;
        std::vector<int32_t> crossings;
    };
    // The left edge moves 10 pixels over 20 rows, so row 10 meets it at 10 - 5 = 5 and the right
    // edge at 15. On row 19 the exact values 0.5 and 19.5 drop their fraction to give 0 and 19.
    // The base runs right to left, and its row gets 0 twice, a pair that encloses nothing. Row 25
    // lies below the triangle and has no crossings.
    const Case cases[] = {{0, {10}}, {10, {5, 15}}, {19, {0, 19}}, {20, {0, 0}}, {25, {}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        EXPECT_EQ(outline->RowCrossings(c.row), c.crossings);
    }
    const auto pixels = Pixels(outline);
    ASSERT_EQ(pixels.size(), 30u);
    for (uint32_t x = 0; x < 30; ++x) {
        SCOPED_TRACE(x);
        EXPECT_EQ(pixels[0][x], kBackground);
        EXPECT_EQ(pixels[20][x], kBackground);
        EXPECT_EQ(pixels[10][x], x >= 5 && x <= 15 ? kFill : kBackground);
    }
}

TEST_F(VXWinOutline, AHorizontalTopEdgeFillsItsRowDrawnLeftToRightAndNothingRightToLeft) {
    cVXWinOutline* outline = Add({100, 100, 130, 120});
    struct Case {
        const char* name;
        std::vector<cKJPoint> points;
        std::vector<int32_t> top;
        bool filled;
    };
    // Both shapes cover the same trapezoid and differ in drawing direction. Left to right, the top
    // row gets both ends, 10 and 20, and is filled between them. Right to left, it gets the left
    // end twice, so the pair is empty and pixel 15 keeps the background.
    const Case cases[] = {{"left to right", {{10, 0}, {20, 0}, {25, 10}, {5, 10}}, {10, 20}, true},
                          {"right to left", {{20, 0}, {10, 0}, {5, 10}, {25, 10}}, {10, 10}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(outline->SetShapePoly(4, c.points.data(), false, false));
        outline->SetFlags(cIVXWinOutline::kOutlineFlagFill | cIVXWinOutline::kOutlineFlagPoly);
        EXPECT_EQ(outline->RowCrossings(0), c.top);
        const auto pixels = Pixels(outline);
        EXPECT_EQ(pixels[0][15], c.filled ? kFill : kBackground);
        EXPECT_EQ(pixels[0][9], kBackground);
    }
}

TEST_F(VXWinOutline, CrossingsOfHugeEdgesAreWorkedOutWithoutOverflow) {
    cVXWinOutline* outline = Add({0, 0, 20, 20});
    // Row 10 is 60010 rows below the apex, and an edge moves 60000 across in 120000 down, giving
    // 60000 * 60010 / 120000 = 30005. The product, 3600600000, is beyond a signed 32-bit integer,
    // so the multiplication needs a wider type.
    const cKJPoint triangle[] = {{0, -60000}, {60000, 60000}, {-60000, 60000}};
    ASSERT_TRUE(outline->SetShapePoly(3, triangle, false, false));
    EXPECT_EQ(outline->RowCrossings(10), (std::vector<int32_t>{-30005, 30005}));
}

TEST_F(VXWinOutline, WithoutAPolygonTheRectangleIsDrawnWhateverTheFlags) {
    cVXWinOutline* outline = Add({100, 100, 110, 108});
    outline->SetFlags(0);
    EXPECT_EQ(outline->GetPolyCount(), 4);
    // The substitute corners run counter-clockwise and use the full width and height, 10 and 8.
    // The edges are nevertheless drawn inside the window, on column 9 and row 7, as the pixel
    // checks below show.
    EXPECT_EQ(Stored(outline), (std::vector<cKJPoint>{{0, 0}, {0, 8}, {10, 8}, {10, 0}}));
    auto pixels = Pixels(outline);
    EXPECT_EQ(pixels[0][5], kDark);
    EXPECT_EQ(pixels[4][0], kDark);
    EXPECT_EQ(pixels[4][9], kDark);
    EXPECT_EQ(pixels[7][5], kDark);
    EXPECT_EQ(pixels[4][5], kBackground);
    outline->SetFlags(cIVXWinOutline::kOutlineFlagFill);
    outline->InvalidateSelf();
    pixels = Pixels(outline);
    EXPECT_EQ(pixels[4][5], kFill);
}

TEST_F(VXWinOutline, SunkenAndRaisedColourEachEdgeByItsDirection) {
    // Counter-clockwise on the screen, as the rectangle's own corners.
    const cKJPoint polygon[] = {{0, 0}, {0, 9}, {11, 9}, {11, 0}};
    struct Case {
        const char* name;
        uint32_t flags;
        bool poly;
        uint32_t topLeft;
        uint32_t bottomRight;
    };
    // Sunken means dark at top left and light at bottom right, and raised is the reverse. With
    // both flags set, sunken wins.
    const Case cases[] = {{"rectangle sunken", cIVXWinOutline::kOutlineFlagSunken, false, kDark, kLight},
                          {"rectangle raised", cIVXWinOutline::kOutlineFlagRaised, false, kLight, kDark},
                          {"rectangle both",
                           cIVXWinOutline::kOutlineFlagRaised | cIVXWinOutline::kOutlineFlagSunken, false,
                           kDark, kLight},
                          {"polygon sunken", cIVXWinOutline::kOutlineFlagSunken, true, kDark, kLight},
                          {"polygon raised", cIVXWinOutline::kOutlineFlagRaised, true, kLight, kDark},
                          {"polygon flat", cIVXWinOutline::kOutlineFlagFlat, true, kDark, kDark}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cVXWinOutline* outline = Add({100, 100, 112, 110});
        if (c.poly) {
            ASSERT_TRUE(outline->SetShapePoly(4, polygon, false, false));
        }
        outline->SetFlags(c.flags | (c.poly ? cIVXWinOutline::kOutlineFlagPoly : 0));
        const auto pixels = Pixels(outline);
        // The samples lie mid-edge, away from the corners, where two edges of different colours
        // meet.
        EXPECT_EQ(pixels[0][5], c.topLeft);
        EXPECT_EQ(pixels[5][0], c.topLeft);
        EXPECT_EQ(pixels[9][5], c.bottomRight);
        EXPECT_EQ(pixels[5][11], c.bottomRight);
        // Takes the outline out so that the next case, which uses the same area, is drawn without
        // it.
        background->ChildRemove(outline);
    }
}

TEST_F(VXWinOutline, ColoursComeFromTheFactoryAndGoThroughTheirIndices) {
    cVXWinOutline* outline = Add({0, 0, 10, 10});
    uint8_t red = 1, green = 1, blue = 1;
    outline->GetColor(cIVXWinOutline::kColorDark, red, green, blue);
    EXPECT_EQ((std::vector<int>{red, green, blue}), (std::vector<int>{0x40, 0, 0}));
    outline->GetColor(cIVXWinOutline::kColorLight, red, green, blue);
    EXPECT_EQ((std::vector<int>{red, green, blue}), (std::vector<int>{0xE0, 0xE0, 0xFF}));
    EXPECT_EQ(outline->GetFillColorRGB(), kFill);
    outline->SetColor(0, 1, 2, 3);
    EXPECT_EQ(outline->GetFillColorRGB(), 0x010203u);
    // Index 3 is past the last colour. Setting it is ignored, and reading it leaves the caller's
    // variables alone, which the 7s make visible. Index 0 is read again afterwards to show that
    // the stray write changed no fill colour.
    outline->SetColor(3, 9, 9, 9);
    red = green = blue = 7;
    outline->GetColor(3, red, green, blue);
    EXPECT_EQ((std::vector<int>{red, green, blue}), (std::vector<int>{7, 7, 7}));
    outline->GetColor(0, red, green, blue);
    EXPECT_EQ((std::vector<int>{red, green, blue}), (std::vector<int>{1, 2, 3}));
    // The outline colour setters take a value already packed by MakeFillColor, not separate bytes.
    // Reading the dark colour back through GetColor unpacks it again.
    const uint32_t native = outline->MakeFillColor(10, 20, 30);
    outline->SetLightOutlineColor(native);
    EXPECT_EQ(outline->GetLightOutlineColor(), native);
    outline->SetDarkOutlineColor(outline->MakeFillColor(5, 6, 7));
    outline->GetColor(cIVXWinOutline::kColorDark, red, green, blue);
    EXPECT_EQ((std::vector<int>{red, green, blue}), (std::vector<int>{5, 6, 7}));
}

TEST_F(VXWinOutline, ResizingToTheVertexBoundsNeverShrinksUnlessExact) {
    cVXWinOutline* outline = Add({5, 5, 45, 25});
    const cKJPoint polygon[] = {{2, 3}, {30, 4}, {12, 33}};
    struct Case {
        bool exact;
        cKJRect area;
    };
    // The size is measured from the window's origin to the largest vertex coordinates, 30 and 33,
    // not from the bounds' own width of 28. Height grows from 20 to 33 in both cases, so the
    // bottom is 5 + 33 = 38. Width stays 40 unless exact, when it shrinks to 30 and the right edge
    // becomes 35.
    const Case cases[] = {{false, {5, 5, 45, 38}}, {true, {5, 5, 35, 38}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exact);
        // Restores the starting size, because the previous case has already made the window
        // taller.
        outline->cVXWin::SetArea(5, 5, 45, 25);
        ASSERT_TRUE(outline->SetShapePoly(3, polygon, true, c.exact));
        EXPECT_EQ(outline->GetArea(), c.area);
        // The crossing rows must follow the new height, or the added part of the window would have
        // no rows to fill from.
        EXPECT_EQ(outline->ScanlineRowCount(), c.area.Height());
    }
    // Bounds left of and above the origin size the window to nothing.
    const cKJPoint negative[] = {{-9, -9}, {-2, -5}, {-4, -1}};
    // The largest coordinates are -2 and -1. They count as zero, so the area collapses onto its
    // top left corner instead of becoming inverted.
    ASSERT_TRUE(outline->SetShapePoly(3, negative, true, true));
    EXPECT_EQ(outline->GetArea(), (cKJRect{5, 5, 5, 5}));
}

TEST_F(VXWinOutline, AClickReachesTheParentInItsCoordinatesAndWithoutAParentIsRefused) {
    RecordingWin* parent = Own(new RecordingWin(manager, 0x405060));
    parent->SetArea(100, 100, 400, 300);
    ASSERT_TRUE(background->ChildAdd(parent));
    SeenOutline* outline = Own(new SeenOutline(manager, manager->GetKeyboard()));
    outline->cVXWin::SetArea(100, 50, 160, 90);
    ASSERT_TRUE(parent->ChildAdd(outline));
    // The outline's corner is at 100 + 100, 100 + 50 on the background, so this click falls at 10,
    // 5 inside it. For the parent the same point is 110, 55, which is what the forwarded message
    // must carry.
    const bool arrived = program->XInput(210, 155, "click 1", [&] { return !parent->Of(7).empty(); });
    ASSERT_TRUE(arrived) << "the click never reached the parent";
    EXPECT_NE(std::find(outline->seen.begin(), outline->seen.end(), cIVXWin::kWinMsgMouseDownL),
              outline->seen.end())
        << "the outline was not the window under the point";
    const std::vector<cVXMessage> downs = parent->Of(cIVXWin::kWinMsgMouseDownL);
    EXPECT_EQ(int32_t(downs.back().mData1), 110);
    EXPECT_EQ(int32_t(downs.back().mData2), 55);

    // This outline is not added to a window, so it has nowhere to forward the key and must return
    // false.
    cVXWinOutline* alone = Own(new cVXWinOutline(manager, manager->GetKeyboard()));
    cVXMessage key{cIVXWin::kWinMsgKeyDown, 13, 0, 0};
    EXPECT_FALSE(alone->DoMessage(key));
}

// A vertex counts once on its row whatever its neighbours, so the rows through the bottom notch and the two
// bottom tips, which meet other crossings, are filled between the wrong pairs; the picture keeps that.
TEST_F(VXWinOutline, AFilledRaisedStarMatchesItsPicture) {
    cVXWinOutline* outline = Add({10, 10, 74, 74});
    std::vector<cKJPoint> star;
    for (int32_t index = 0; index < 10; ++index) {
        // Steps of 36 degrees alternate between radius 30 for the tips and 12 for the notches.
        // Using sine for x and minus cosine for y puts index 0 at the top, at {32, 2}, and goes
        // clockwise on the screen.
        const double angle = 3.14159265358979 * double(index) / 5.0;
        const double radius = index % 2 == 0 ? 30.0 : 12.0;
        star.push_back({int32_t(std::lround(32.0 + radius * std::sin(angle))),
                        int32_t(std::lround(32.0 - radius * std::cos(angle)))});
    }
    ASSERT_TRUE(outline->SetShapePoly(int32_t(star.size()), star.data(), false, false));
    // Adds to the current flags, which keeps the polygon flag that SetShapePoly turned on.
    outline->SetFlags(outline->GetFlags() | cIVXWinOutline::kOutlineFlagFill |
                      cIVXWinOutline::kOutlineFlagRaised);
    vx::testing::ExpectPicture(Frame({10, 10, 74, 74}), "outline_star");
}

TEST_F(VXWinOutline, TheDirectorMakesItAsItsInterface) {
    // The class can be looked up by its identifier once its director is registered, so this comes
    // before GetClassObject.
    KJGetCOMDllDirector()->AddDirector(GetVXWinControlsCOMDllDirector());
    cKJAutoRefCount<cIVXWinOutline> made;
    ASSERT_TRUE(VXCOM()->GetClassObject(cVXWinOutline::kCLSID, cIVXWinOutline::kIID, made.AsPPVoidParam()));
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(made->AsIVXWin()->GetFlag(cIVXWin::kWinFlagAcceptFocus));
    OwnWin(made->AsIVXWin());
}
