/*
 * Follows the callout box from its setters to the pixels on the screen. Setters store values and
 * mark dirty bits; a layout, run by RecalcLayout, Init, a tick or showing a hidden box, measures
 * the content and places the window. Except after a bare RecalcLayout, the tests then also look
 * for a rendered cache, which painting copies before it draws the icon and meter on top. Boxes
 * come from the fixture's Make, which owns them, and the counting font and the cache's change
 * counter reveal whether work was done or skipped. Rectangles are compared in main's coordinates
 * or, through Relative, in the cache's.
 */
#include "family/common/ui/QVWinCalloutBox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <tuple>
#include <vector>

#include "draw/VXGraphicSystem.h"
#include "family/common/ui/tests/QVCalloutBoxTestHost.h"
#include "framework/KJServiceGetters.h"
#include "testing/VXPictureCheck.h"
#include "testing/VXQueryInterfaceCases.h"
#include "testing/VXRefBalance.h"

namespace vx::callouttest {
namespace {

using vx::controlstest::Image;

// An icon of 20 x 20 in one colour.
cKJAutoRefCount<cVXBuffer> Icon() {
    // The colour is looked for again on the screen. Its blue is 0xA0 where the frame's cells have
    // 0x80, so the two can't be mixed up.
    return Image(20, 20, [](uint32_t, uint32_t) { return 0xFF3060A0u; });
}

// The colour of cell (column, row) of the 80 x 80 frame image: 25 distinct colours.
uint32_t CellColor(uint32_t column, uint32_t row) {
    // Cell (1, 2) gives red 60, green 100 and blue 128, or 0x3C6480. The highest part is 4 * 40 +
    // 20 = 180, which fits a byte, and the fixed blue keeps each cell apart from black and from
    // the magenta key.
    return 0x000080u | ((column * 40 + 20) << 16) | ((row * 40 + 20) << 8);
}

// A frame image of 16 x 16 cells, each in its own colour, with one magenta pixel at (1, 1).
cKJAutoRefCount<cVXBuffer> FrameImage() {
    // Dividing by 16 turns a pixel into its cell, five each way. The magenta pixel lies in cell
    // (0, 0), so it lands in the top-left corner of the drawn body.
    return Image(80, 80, [](uint32_t x, uint32_t y) {
        return x == 1 && y == 1 ? 0xFFFF00FFu : 0xFF000000u | CellColor(x / 16, y / 16);
    });
}

// Fixes the values a box has before any setter or Init. Later tests lean on them, such as the
// avoidance of 28 around the point and the text width of 240.
TEST_F(CalloutBoxTest, IsMadeAsConstructed) {
    cQVWinCalloutBox* box = Make();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->GetConstraintRect(), (cKJRect{0, 0, 0, 0}));
    EXPECT_EQ(box->GetPointOfInterest(), (cKJPoint{0, 0}));
    EXPECT_EQ(box->GetTitle().Strlen(), 0u);
    EXPECT_EQ(box->GetText().Strlen(), 0u);
    EXPECT_EQ(box->GetAvoidanceRect(), (cKJRect{-28, -28, 28, 28}));
    // A new box has nothing to lay out until a setter changes something.
    EXPECT_EQ(box->GetDirtyFlags(), 0u);
    EXPECT_EQ(box->GetMaxTextWidth(), 240);
    EXPECT_EQ(box->GetTextFontID(), 0u);
    EXPECT_EQ(box->GetBackgroundImage(), nullptr);
    EXPECT_EQ(box->GetIcon(), nullptr);
    EXPECT_EQ(box->GetMeterImage(), nullptr);
    EXPECT_EQ(box->GetTitleFont(), nullptr);
    EXPECT_EQ(box->GetTextFont(), nullptr);
    EXPECT_EQ(box->GetCacheBuffer(), nullptr);
    EXPECT_EQ(box->GetMarginX(), 0);
    EXPECT_EQ(box->GetMarginY(), 0);
    EXPECT_EQ(box->GetBoxWidth(), 0);
    EXPECT_EQ(box->GetTailSide(), cQVWinCalloutBox::kSideNone);
    EXPECT_EQ(box->GetWindowRect(), (cKJRect{0, 0, 0, 0}));
    EXPECT_EQ(box->GetMeterCellCount(), 0u);
    EXPECT_EQ(box->GetMeterFraction(), 0.0f);
    EXPECT_TRUE(box->GetFlag(cIVXWin::kWinFlagIgnoreMouse));

    // A query without an out pointer fails even for the box's own interface, and an unknown id
    // fails with one.
    vx::testing::ExpectQueryInterface(box, static_cast<cIQVWinCalloutBox*>(box),
                                      {{"callout", cIQVWinCalloutBox::kIID, true, true},
                                       {"no out", cIQVWinCalloutBox::kIID, false, false},
                                       {"unknown", 0x7E57FFFF, true, false}});
    vx::testing::ExpectQueryInterface(box, static_cast<cIVXWin*>(box),
                                      {{"window", cIVXWin::kIID, true, true}});
    EXPECT_EQ(box->AsIVXWin(), static_cast<cIVXWin*>(box));
}

TEST_F(CalloutBoxTest, SettersMarkOnlyWhatChanged) {
    // Two images with equal pixels but separate objects: the meter case that swaps one for the
    // other expects a mark, so images are compared by object and not by content.
    cKJAutoRefCount<cVXBuffer> image = Icon();
    cKJAutoRefCount<cVXBuffer> other = Icon();
    struct Case {
        const char* name;
        std::function<void(cQVWinCalloutBox*)> before;
        std::function<void(cQVWinCalloutBox*)> change;
        // The bits expected after the change alone: 1 for content that has to be measured again, 2
        // for placement, 3 for both.
        uint32_t dirty;
    };
    auto none = [](cQVWinCalloutBox*) {};
    const cKJString title("Title");
    // Three entries stand out. Text is compared with regard to case, a new meter fraction marks
    // nothing because it is read when painting, and a new maximum width marks nothing because it
    // waits for the next text.
    const Case cases[] = {
        {"frame image", none, [&](cQVWinCalloutBox* b) { b->SetBackgroundImage(image, 5, 6); }, 3},
        {"same frame image", [&](cQVWinCalloutBox* b) { b->SetBackgroundImage(image, 5, 6); },
         [&](cQVWinCalloutBox* b) { b->SetBackgroundImage(image, -1, -1); }, 0},
        {"title", none, [&](cQVWinCalloutBox* b) { b->SetTitle(title); }, 1},
        {"same title", [&](cQVWinCalloutBox* b) { b->SetTitle(title); },
         [&](cQVWinCalloutBox* b) { b->SetTitle(cKJString("Title")); }, 0},
        {"title in other case", [&](cQVWinCalloutBox* b) { b->SetTitle(title); },
         [&](cQVWinCalloutBox* b) { b->SetTitle(cKJString("TITLE")); }, 1},
        {"text", none, [&](cQVWinCalloutBox* b) { b->SetText(title); }, 1},
        {"same text", [&](cQVWinCalloutBox* b) { b->SetText(title); },
         [&](cQVWinCalloutBox* b) { b->SetText(title); }, 0},
        {"title font", none, [](cQVWinCalloutBox* b) { b->SetTitleFontStyle(kSystemFontID); }, 1},
        {"text font", none, [](cQVWinCalloutBox* b) { b->SetTextFontStyle(kSystemFontID); }, 1},
        {"icon", none, [&](cQVWinCalloutBox* b) { b->SetIcon(image); }, 1},
        {"same icon", [&](cQVWinCalloutBox* b) { b->SetIcon(image); },
         [&](cQVWinCalloutBox* b) { b->SetIcon(image); }, 0},
        {"meter", none, [&](cQVWinCalloutBox* b) { b->SetIconMeter(image, 5, 0.5f); }, 1},
        {"meter fraction", [&](cQVWinCalloutBox* b) { b->SetIconMeter(image, 5, 0.5f); },
         [&](cQVWinCalloutBox* b) { b->SetIconMeter(image, 5, 0.25f); }, 0},
        {"meter count", [&](cQVWinCalloutBox* b) { b->SetIconMeter(image, 5, 0.5f); },
         [&](cQVWinCalloutBox* b) { b->SetIconMeter(image, 6, 0.5f); }, 1},
        {"meter image", [&](cQVWinCalloutBox* b) { b->SetIconMeter(image, 5, 0.5f); },
         [&](cQVWinCalloutBox* b) { b->SetIconMeter(other, 5, 0.5f); }, 1},
        {"point", none,
         [](cQVWinCalloutBox* b) {
             b->SetPointOfInterest({3, 4});
         },
         2},
        {"same point",
         [](cQVWinCalloutBox* b) {
             b->SetPointOfInterest({3, 4});
         },
         [](cQVWinCalloutBox* b) {
             b->SetPointOfInterest({3, 4});
         },
         0},
        {"avoidance", none,
         [](cQVWinCalloutBox* b) {
             b->SetAvoidanceRect({-1, -1, 1, 1});
         },
         2},
        {"same avoidance", none,
         [](cQVWinCalloutBox* b) {
             // The rectangle a new box already has, so no earlier setter is needed for it to count
             // as unchanged.
             b->SetAvoidanceRect({-28, -28, 28, 28});
         },
         0},
        {"constraint", none,
         [](cQVWinCalloutBox* b) {
             b->SetConstraintRect({0, 0, 10, 10});
         },
         2},
        {"same constraint", none,
         [](cQVWinCalloutBox* b) {
             b->SetConstraintRect({0, 0, 0, 0});
         },
         0},
        {"maximum text width", none, [](cQVWinCalloutBox* b) { b->SetMaxTextWidth(100); }, 0},
        {"dirty flag", none, [](cQVWinCalloutBox* b) { b->SetDirtyFlag(4); }, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cQVWinCalloutBox* box = Make();
        ASSERT_NE(box, nullptr);
        c.before(box);
        // Clears the marks left by the preparation, so that the flags read below come from the
        // change alone.
        box->RecalcLayout();
        ASSERT_EQ(box->GetDirtyFlags(), 0u);
        c.change(box);
        EXPECT_EQ(box->GetDirtyFlags(), c.dirty);
    }

    // Margins are taken every time, negative ones as 8 and 3; fonts come from the control factory.
    cQVWinCalloutBox* box = Make();
    box->SetBackgroundImage(image, 5, 6);
    EXPECT_EQ(box->GetMarginX(), 5);
    EXPECT_EQ(box->GetMarginY(), 6);
    // The same image as before, so no layout is asked for, yet the margins are still replaced: -1
    // becomes 8 across and -7 becomes 3 down.
    box->SetBackgroundImage(image, -1, -7);
    EXPECT_EQ(box->GetMarginX(), 8);
    EXPECT_EQ(box->GetMarginY(), 3);
    box->SetTextFontStyle(kSystemFontID);
    EXPECT_EQ(box->GetTextFont(), font);
    EXPECT_EQ(box->GetTextFontID(), kSystemFontID);
    // Fractions are held between 0 and 1: 1.5 becomes 1 and -0.2 becomes 0.
    box->SetIconMeter(image, 5, 1.5f);
    EXPECT_EQ(box->GetMeterFraction(), 1.0f);
    box->SetIconMeter(image, 5, -0.2f);
    EXPECT_EQ(box->GetMeterFraction(), 0.0f);
    // NaN compares false with every number, so it needs its own check after the two clamped
    // values; it has to count as empty.
    box->SetIconMeter(image, 5, std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(box->GetMeterFraction(), 0.0f);

    // Every image given to the box keys out magenta in the screen's native value.
    const uint32_t magenta = KJ::GS()->ConvertRGBValueToNative(255, 0, 255);
    // Fresh images that no setter has seen yet, so a key colour found on one comes from the setter
    // it is given to here.
    cKJAutoRefCount<cVXBuffer> frame = Icon();
    cKJAutoRefCount<cVXBuffer> icon = Icon();
    cKJAutoRefCount<cVXBuffer> meter = Icon();
    box->SetBackgroundImage(frame, 8, 3);
    box->SetIcon(icon);
    box->SetIconMeter(meter, 1, 0.0f);
    for (cVXBuffer* given :
         {frame.operator cVXBuffer*(), icon.operator cVXBuffer*(), meter.operator cVXBuffer*()}) {
        uint32_t key = 0;
        ASSERT_TRUE(given->GetTransparentColor(key));
        EXPECT_EQ(key, magenta);
    }
}

TEST_F(CalloutBoxTest, MeasuresTitleTextAndMeter) {
    const std::string title = "Hair colour";
    const std::string text = "Pick a colour for the hair of your Kivo. The swatches below show every colour "
                             "that the game offers for this style.";
    const cKJRect titleArea = Measured(title, 240);
    const cKJRect textArea = Measured(text, 240);
    // The text has to wrap to more lines than the title, or the height checks would say little
    // about either.
    ASSERT_GT(textArea.Height(), titleArea.Height());

    cQVWinCalloutBox* box = Make();
    box->SetTitleFontStyle(kSystemFontID);
    box->SetTextFontStyle(kSystemFontID);
    box->SetBackgroundImage(nullptr, 8, 3);
    box->SetTitle(cKJString(title));
    box->RecalcLayout();
    // Without a frame image the box falls back to cells of 16 x 16.
    EXPECT_EQ(box->CellWidth(), 16);
    EXPECT_EQ(box->CellHeight(), 16);
    // The title adds 4 to its width and 2 to its height. The box then adds the margin of 8 on both
    // sides: a title 60 wide would give a content of 64 and a box of 80.
    EXPECT_EQ(box->GetContentWidth(), titleArea.Width() + 4);
    EXPECT_EQ(box->GetContentHeight(), titleArea.Height() + 2);
    EXPECT_EQ(box->GetBoxWidth(), titleArea.Width() + 20);
    EXPECT_EQ(box->GetBoxHeight(), titleArea.Height() + 6);
    EXPECT_EQ(box->GetTitleBandHeight(), titleArea.Height() + 6);

    box->SetText(cKJString(text));
    box->RecalcLayout();
    // The extra 4 belongs to the title's width alone. In height a gap of 4 comes between title and
    // text, and the closing 2 is added once.
    EXPECT_EQ(box->GetContentWidth(), std::max(titleArea.Width() + 4, textArea.Width()));
    EXPECT_EQ(box->GetContentHeight(), titleArea.Height() + 4 + textArea.Height() + 2);

    // A text alone adds no gap; a meter of 5 cells of a 6 x 8 image adds its half height and 8 below
    // the title and widens the content to at least its 30 pixels, centred.
    cQVWinCalloutBox* plain = Make();
    plain->SetTextFontStyle(kSystemFontID);
    plain->SetBackgroundImage(nullptr, 8, 3);
    plain->SetText(cKJString("Go"));
    cKJAutoRefCount<cVXBuffer> meter = Image(6, 8, [](uint32_t, uint32_t) { return 0xFF00FF00u; });
    plain->SetIconMeter(meter, 5, 0.5f);
    plain->RecalcLayout();
    const cKJRect go = Measured("Go", 240);
    EXPECT_EQ(plain->GetContentWidth(), std::max(go.Width(), 30));
    // The 8-high meter image counts for half its height, 4, then 8 more below it and the closing
    // 2.
    EXPECT_EQ(plain->GetContentHeight(), go.Height() + 4 + 8 + 2);
    // Comes out as 0 when the text is narrower than the meter, since the content is then exactly
    // 30 wide.
    const int32_t left = (std::max(go.Width(), 30) - 30) / 2;
    EXPECT_EQ(plain->GetMeterRect(), (cKJRect{left, 4, left + 30, 8}));
}

TEST_F(CalloutBoxTest, PlacesTheBoxOnTheSideWithRoom) {
    struct Case {
        const char* name;
        cKJRect constraint;
        cKJPoint point;
        // 0 is left of the point, 1 above, 2 right and 3 below.
        uint8_t side;
        cKJRect window;
        cKJRect tail;
    };
    // Above (500, 400) the 48-wide window is centred from 476 to 524 and ends at 396, 4 short of
    // the point. At x 20 it would start at -4, so it is shifted to 0; the tail would follow the
    // point to 12 but is held at 16, one cell from the edge. At x 10 the box goes to the right
    // instead. With room on both sides but neither above nor below, left is taken before right.
    const Case cases[] = {
        {"above", {0, 0, 1000, 800}, {500, 400}, 1, {476, 346, 524, 396}, {492, 364, 508, 396}},
        {"right of a point near the left",
         {0, 0, 1000, 800},
         {10, 400},
         2,
         {14, 384, 78, 416},
         {14, 392, 46, 408}},
        {"below a point near the top right",
         {0, 0, 1000, 800},
         {990, 10},
         3,
         {952, 14, 1000, 64},
         {968, 14, 984, 46}},
        {"left without room above or below",
         {0, 0, 1000, 100},
         {500, 50},
         0,
         {432, 34, 496, 66},
         {464, 42, 496, 58}},
        {"clamped to the left edge", {0, 0, 1000, 800}, {20, 400}, 1, {0, 346, 48, 396}, {16, 364, 32, 396}},
    };
    cKJAutoRefCount<cVXBuffer> icon = Icon();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cQVWinCalloutBox* box = Make();
        box->SetIcon(icon);
        box->SetBackgroundImage(nullptr, 8, 3);
        box->SetConstraintRect(c.constraint);
        box->SetPointOfInterest(c.point);
        // The constraint is set before this call, because the first Init gives a box without one
        // the main window's area.
        ASSERT_TRUE(box->Init());
        EXPECT_EQ(box->GetTailSide(), c.side);
        EXPECT_EQ(box->GetWindowRect(), c.window);
        EXPECT_EQ(box->GetArea(), c.window);
        EXPECT_EQ(box->GetTailRect(), c.tail);
    }
}

TEST_F(CalloutBoxTest, SettersWaitForShowWindow) {
    cQVWinCalloutBox* box = Make();
    // A hidden box is needed here: ShowWindow lays out only when it brings the box into view.
    box->HideWindow();
    cKJAutoRefCount<cVXBuffer> icon = Icon();
    // The title alone uses the counting font, so one layout adds one measurement.
    box->SetTitleFontStyle(kCountingFontID);
    box->SetTitle(cKJString("Lazy"));
    box->SetIcon(icon);
    box->SetConstraintRect({0, 0, 640, 480});
    box->SetPointOfInterest({320, 240});
    EXPECT_EQ(counting->measured, 0);
    EXPECT_EQ(box->GetCacheBuffer(), nullptr);
    EXPECT_EQ(box->GetArea(), (cKJRect{0, 0, 0, 0}));
    // The content bit from title and icon together with the placement bit from constraint and
    // point.
    EXPECT_EQ(box->GetDirtyFlags(), 3u);

    ASSERT_TRUE(box->ShowWindow());
    EXPECT_EQ(counting->measured, 1);
    EXPECT_EQ(box->GetDirtyFlags(), 0u);
    ASSERT_NE(box->GetCacheBuffer(), nullptr);
    EXPECT_EQ(box->GetArea(), box->GetWindowRect());
    // Remembered to show later that the cache wasn't drawn again.
    const uint32_t changes = box->GetCacheBuffer()->GetChangeCounter();

    // A box that is visible already is shown without a layout.
    box->SetTitle(cKJString("Visible"));
    ASSERT_TRUE(box->ShowWindow());
    EXPECT_EQ(counting->measured, 1);
    // The mark stays for the next tick to act on.
    EXPECT_EQ(box->GetDirtyFlags(), 1u);
    EXPECT_EQ(box->GetCacheBuffer()->GetChangeCounter(), changes);
}

TEST_F(CalloutBoxTest, TickLaysOutOnlyWhileDirty) {
    // The box's parent keeps a private buffer, so that an invalidation is seen after a frame.
    cVXWin* holder = Own(new cVXWin(manager, manager->GetKeyboard()));
    holder->SetArea(0, 0, 640, 480);
    holder->SetFlag(cIVXWin::kWinFlagPBuff, true);
    ASSERT_TRUE(main->ChildAdd(holder));
    ASSERT_TRUE(holder->Init());
    cQVWinCalloutBox* box = Make();
    box->SetTitleFontStyle(kCountingFontID);
    box->SetTitle(cKJString("Ticked"));
    box->SetPointOfInterest({320, 240});
    // Adding the box initialises it.
    ASSERT_TRUE(holder->ChildAdd(box));
    EXPECT_EQ(box->GetDirtyFlags(), 0u);
    EXPECT_TRUE(box->GetFlag(cIVXWin::kWinFlagTick));
    // Painting a frame clears the invalidation left by adding the box; without it the later check
    // on the holder would pass for the wrong reason.
    program->Program().Frame();
    ASSERT_FALSE(holder->IsInvalidated());
    // Adding the box has measured already, so the counts below are taken from here.
    const int measured = counting->measured;

    box->SetTitle(cKJString("Ticked again"));
    cVXMessage move{cIVXWin::kWinMsgMouseMove, 1, 1, 0};
    // A message other than the tick leaves the dirty box as it is.
    EXPECT_FALSE(box->DoMessage(move));
    EXPECT_EQ(box->GetDirtyFlags(), 1u);
    // The tick answers true when it laid the box out and false when there was nothing to do, as
    // the second one shows. The layout also invalidates the parent, so that the new picture gets
    // painted.
    EXPECT_TRUE(manager->SendMessageToTarget(box, cIVXWin::kWinMsgTick, 0, 0, 0));
    EXPECT_EQ(box->GetDirtyFlags(), 0u);
    EXPECT_EQ(counting->measured, measured + 1);
    EXPECT_TRUE(holder->IsInvalidated());
    EXPECT_FALSE(manager->SendMessageToTarget(box, cIVXWin::kWinMsgTick, 0, 0, 0));
    EXPECT_EQ(counting->measured, measured + 1);

    // The manager's tick reaches the box through the tick list.
    box->SetTitle(cKJString("Ticked by the manager"));
    manager->TickAllWindows();
    EXPECT_EQ(box->GetDirtyFlags(), 0u);
    EXPECT_EQ(counting->measured, measured + 2);
}

TEST_F(CalloutBoxTest, MaximumTextWidthWaitsForTheNextText) {
    const std::string text = "A text long enough to wrap at either width that the box is given in this test.";
    cQVWinCalloutBox* box = Make();
    box->SetText(cKJString(text));
    ASSERT_TRUE(box->Init());
    EXPECT_EQ(box->GetTextRect().Width(), Measured(text, 240).Width());

    box->SetMaxTextWidth(120);
    EXPECT_EQ(box->GetDirtyFlags(), 0u);
    // The new width marked nothing, so this tick does no work and the text keeps its layout for
    // 240.
    EXPECT_FALSE(manager->SendMessageToTarget(box, cIVXWin::kWinMsgTick, 0, 0, 0));
    EXPECT_EQ(box->GetTextRect().Width(), Measured(text, 240).Width());

    // The added space makes the text a different one. The same text again would mark nothing, and
    // the width of 120 would go on waiting.
    box->SetText(cKJString(text + " "));
    EXPECT_TRUE(manager->SendMessageToTarget(box, cIVXWin::kWinMsgTick, 0, 0, 0));
    EXPECT_EQ(box->GetTextRect().Width(), Measured(text + " ", 120).Width());
}

TEST_F(CalloutBoxTest, InitTakesTheMainWindowAndDefaults) {
    cQVWinCalloutBox* box = Make();
    // Set beforehand so that the check below can see Init take it away.
    box->SetFlag(cIVXWin::kWinFlagPBuff, true);
    box->SetTitle(cKJString("Defaults"));
    ASSERT_TRUE(box->Init());
    // The main window's area drawn in by 16 on each side.
    EXPECT_EQ(box->GetConstraintRect(), (cKJRect{16, 16, int32_t(vx::controlstest::kWidth) - 16,
                                                 int32_t(vx::controlstest::kHeight) - 16}));
    EXPECT_EQ(box->GetID(), cQVWinCalloutBox::kWindowID);
    EXPECT_TRUE(box->GetFlag(cIVXWin::kWinFlagAlphaBlend));
    EXPECT_TRUE(box->GetFlag(cIVXWin::kWinFlagTick));
    EXPECT_FALSE(box->GetFlag(cIVXWin::kWinFlagPBuff));
    EXPECT_EQ(box->GetTitleFont(), font);
    EXPECT_EQ(box->GetTextFont(), font);
    EXPECT_EQ(box->GetTextFontID(), cQVWinCalloutBox::kDefaultFontStyleID);
    EXPECT_EQ(box->GetDirtyFlags(), 0u);
    EXPECT_NE(box->GetCacheBuffer(), nullptr);

    // A second Init must not bring the defaults back: the id stays 5 and the empty constraint
    // stays empty. The placement bit is still set afterwards, so this Init runs no layout either.
    box->SetID(5);
    box->SetConstraintRect({0, 0, 0, 0});
    ASSERT_TRUE(box->Init());
    EXPECT_EQ(box->GetID(), 5u);
    EXPECT_EQ(box->GetConstraintRect(), (cKJRect{0, 0, 0, 0}));
    EXPECT_EQ(box->GetDirtyFlags(), 2u);
}

TEST_F(CalloutBoxTest, RendersTheFrameCells) {
    cKJAutoRefCount<cVXBuffer> frame = FrameImage();
    struct Case {
        const char* name;
        cKJPoint point;
        uint8_t side;
        // Names a cell by column and row: {2, 4, 3, 5} is column 2, row 4. The check below reads
        // only left and top.
        cKJRect first;
        cKJRect second;
    };
    // The two cells of each side's tail: the first is at the tail's top or left.
    const Case cases[] = {
        {"left", {615, 240}, 0, {2, 4, 3, 5}, {3, 4, 4, 5}},
        {"above", {320, 240}, 1, {4, 2, 5, 3}, {4, 3, 5, 4}},
        {"right", {20, 240}, 2, {0, 4, 1, 5}, {1, 4, 2, 5}},
        {"below", {320, 30}, 3, {4, 0, 5, 1}, {4, 1, 5, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cQVWinCalloutBox* box = Make();
        // Blank title and text: the box has both bands and nothing drawn over them.
        box->SetBackgroundImage(frame, 8, 10);
        box->SetTitle(cKJString("    "));
        box->SetText(cKJString("        "));
        box->SetPointOfInterest(c.point);
        ASSERT_TRUE(box->Init());
        // The expected tail cells depend on the side, so a box placed elsewhere ends the test here
        // rather than in a run of colour errors.
        ASSERT_EQ(box->GetTailSide(), c.side);
        cIVXBuffer* cache = box->GetCacheBuffer();
        ASSERT_NE(cache, nullptr);
        // Pixels are read between this lock and the unlock at the end of the case.
        ASSERT_TRUE(cache->Lock(cIVXBuffer::kLockReadPixels));
        // The box gives its rectangles in its parent's coordinates, while the cache starts at the
        // window's corner. With a window at (476, 346), a tail of {492, 364, 508, 396} becomes
        // {16, 18, 32, 50}.
        const cKJRect body = Relative(box->GetBodyRect(), box->GetWindowRect());
        const cKJRect tail = Relative(box->GetTailRect(), box->GetWindowRect());
        // The frame's pixels, where the tail (drawn last) does not cover them.
        auto frameAt = [&](int32_t x, int32_t y, uint32_t expected) {
            if (x < tail.left || x >= tail.right || y < tail.top || y >= tail.bottom) {
                EXPECT_EQ(Rgb(cache, x, y), expected) << x << ", " << y;
            }
        };
        // The four corners are taken from columns 0 and 3 and rows 0 and 3 of the image.
        frameAt(body.left, body.top, CellColor(0, 0));
        frameAt(body.right - 1, body.top, CellColor(3, 0));
        frameAt(body.left, body.bottom - 1, CellColor(0, 3));
        frameAt(body.right - 1, body.bottom - 1, CellColor(3, 3));
        // The magenta pixel of the top-left corner is keyed out: the cache's fill shows.
        frameAt(body.left + 1, body.top + 1, 0);
        // 20 pixels in lies past the 16-pixel corner, where the edge is filled from column 1.
        frameAt(body.left + 20, body.top, CellColor(1, 0));
        frameAt(body.left + 20, body.bottom - 1, CellColor(1, 3));

        // A tail above or below the point is 16 x 32, one to the side 32 x 16; the second cell
        // starts 16 pixels in along the longer side.
        const bool upright = tail.Height() > tail.Width();
        EXPECT_EQ(tail.Width(), upright ? 16 : 32);
        for (int32_t y = tail.top; y < tail.bottom; ++y) {
            for (int32_t x = tail.left; x < tail.right; ++x) {
                const bool second = upright ? y >= tail.top + 16 : x >= tail.left + 16;
                const cKJRect& cell = second ? c.second : c.first;
                ASSERT_EQ(Rgb(cache, x, y), CellColor(uint32_t(cell.left), uint32_t(cell.top)))
                    << x << ", " << y;
            }
        }

        // The title band below the top edge and the lower band above the bottom edge.
        const int32_t band = box->GetTitleBandHeight() - 16;
        // Both bands need at least one row of their own between the edges, or the checks below
        // would read the wrong cells.
        ASSERT_GT(band, 0);
        ASSERT_GT(body.Height() - 16 - box->GetTitleBandHeight(), 0);
        frameAt(body.left, body.top + 16, CellColor(0, 1));
        frameAt(body.left + 20, body.top + 16 + band - 1, CellColor(1, 1));
        frameAt(body.right - 1, body.top + 16, CellColor(3, 1));
        // The first row after the title band, where the fill changes from row 1 to row 2.
        frameAt(body.left + 20, body.top + 16 + band, CellColor(1, 2));
        // The bottom edge takes the last 16 rows, so this is the last row of the lower band.
        frameAt(body.left + 20, body.bottom - 17, CellColor(1, 2));
        frameAt(body.right - 1, body.bottom - 17, CellColor(3, 2));
        cache->Unlock(cIVXBuffer::kLockReadPixels);
    }
}

TEST_F(CalloutBoxTest, DrawsTheTitleInBlackInsideItsRectangle) {
    cKJAutoRefCount<cVXBuffer> frame = FrameImage();
    cQVWinCalloutBox* box = Make();
    // A tall vertical margin gives a title band as high as the title and more.
    box->SetBackgroundImage(frame, 8, 30);
    box->SetTitle(cKJString("Wardrobe"));
    box->SetPointOfInterest({320, 240});
    ASSERT_TRUE(box->Init());
    cIVXBuffer* cache = box->GetCacheBuffer();
    ASSERT_NE(cache, nullptr);
    // Compared with cache positions as it stands, while the body's rectangle has to be made
    // relative first.
    const cKJRect title = box->GetTitleRect();
    const cKJRect body = Relative(box->GetBodyRect(), box->GetWindowRect());
    ASSERT_TRUE(cache->Lock(cIVXBuffer::kLockReadPixels));
    int black = 0;
    // Leaves out 16 pixels on each side, which are corners and edges, so that only the two bands'
    // middle cells and the title remain.
    for (int32_t y = body.top + 16; y < body.bottom - 16; ++y) {
        for (int32_t x = body.left + 16; x < body.right - 16; ++x) {
            const uint32_t pixel = Rgb(cache, x, y);
            const bool inside = x >= title.left && x < title.right && y >= title.top && y < title.bottom;
            // The cells have a blue of 0x80, so black here comes from the letters. Other colours
            // inside the title's rectangle go unchecked, as the edges of letters may be blended.
            if (pixel == 0) {
                ++black;
                EXPECT_TRUE(inside) << x << ", " << y;
            } else if (!inside) {
                EXPECT_TRUE(pixel == CellColor(1, 1) || pixel == CellColor(1, 2)) << x << ", " << y;
            }
        }
    }
    cache->Unlock(cIVXBuffer::kLockReadPixels);
    // Without this a title that wasn't drawn at all would pass the loop.
    EXPECT_GT(black, 20);
}

TEST_F(CalloutBoxTest, SmallFrameImageCountsAsNone) {
    // 4 pixels can't be split into five cells, so the box takes its cell size of 16 as if it had
    // no image.
    cKJAutoRefCount<cVXBuffer> tiny = Image(4, 4, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    cKJAutoRefCount<cVXBuffer> icon = Icon();
    cQVWinCalloutBox* box = Make();
    box->SetBackgroundImage(tiny, 8, 3);
    box->SetIcon(icon);
    box->SetPointOfInterest({320, 240});
    ASSERT_TRUE(box->Init());
    EXPECT_EQ(box->CellWidth(), 16);
    EXPECT_EQ(box->GetWindowRect().Width(), 48);
    cIVXBuffer* cache = box->GetCacheBuffer();
    ASSERT_NE(cache, nullptr);
    ASSERT_TRUE(cache->Lock(cIVXBuffer::kLockReadPixels));
    // The whole cache stays black: nothing of the white image is drawn, and the icon is missing
    // too because it is painted over the cache later.
    for (int32_t y = 0; y < int32_t(cache->Height()); ++y) {
        for (int32_t x = 0; x < int32_t(cache->Width()); ++x) {
            ASSERT_EQ(Rgb(cache, x, y), 0u) << x << ", " << y;
        }
    }
    cache->Unlock(cIVXBuffer::kLockReadPixels);
}

TEST_F(CalloutBoxTest, PaintsTheMeterFilledToTheFraction) {
    // The upper half of the image is the filled look and the lower half the empty one, so each
    // colour in the row tells which half was drawn.
    cKJAutoRefCount<cVXBuffer> meter =
        Image(6, 8, [](uint32_t, uint32_t y) { return y < 4 ? 0xFF00FF00u : 0xFFFF0000u; });
    cQVWinCalloutBox* box = Make();
    box->SetBackgroundImage(nullptr, 8, 3);
    box->SetIconMeter(meter, 5, 0.5f);
    box->SetPointOfInterest({320, 240});
    ASSERT_TRUE(box->Init());
    ASSERT_TRUE(main->ChildAdd(box));
    ASSERT_EQ(box->GetMeterRect().Width(), 30);
    // Where the meter lands on the screen: down by the horizontal margin, as painted.
    const cKJRect window = box->GetAreaAbsolute();
    const cKJRect body = Relative(box->GetBodyRect(), box->GetWindowRect());
    const int32_t left = window.left + body.left + box->GetMarginX() + box->GetMeterRect().left;
    const int32_t row = window.top + body.top + box->GetMarginX() + box->GetMeterRect().top + 2;
    // Paints a frame and spells one row of the meter in letters, with a question mark for a colour
    // from neither half.
    auto meterRow = [&] {
        const vx::testing::BackBufferPicture frame = program->Program().Frame();
        std::string colours;
        for (int32_t x = left; x < left + 30; ++x) {
            const uint32_t pixel = frame.At(uint32_t(x), uint32_t(row)) & 0xFFFFFF;
            colours += pixel == 0x00FF00 ? 'g' : pixel == 0xFF0000 ? 'r' : '?';
        }
        return colours;
    };
    // Five cells of 6 pixels make 30, and half of that is 15, so the fill ends in the middle of
    // the third cell.
    EXPECT_EQ(meterRow(), std::string(15, 'g') + std::string(15, 'r'));

    // Only the fraction changes: the painting follows without any layout.
    const uint32_t changes = box->GetCacheBuffer()->GetChangeCounter();
    // Fractions outside the range fill all or nothing, and NaN fills nothing. 0.2 of 30 is 6,
    // exactly one cell.
    const struct {
        float fraction;
        std::string row;
    } fractions[] = {{1.5f, std::string(30, 'g')},
                     {-0.2f, std::string(30, 'r')},
                     {0.2f, std::string(6, 'g') + std::string(24, 'r')},
                     {std::numeric_limits<float>::quiet_NaN(), std::string(30, 'r')}};
    for (const auto& f : fractions) {
        SCOPED_TRACE(f.fraction);
        box->SetIconMeter(meter, 5, f.fraction);
        EXPECT_EQ(box->GetDirtyFlags(), 0u);
        EXPECT_EQ(meterRow(), f.row);
    }
    // The counter hasn't moved over all four frames, so the meter was painted beside the cache and
    // not into it.
    EXPECT_EQ(box->GetCacheBuffer()->GetChangeCounter(), changes);

    // A count whose width would pass any screen is capped at the constraint's width.
    box->SetIconMeter(meter, 0xFFFFFFFFu, 0.5f);
    box->RecalcLayout();
    EXPECT_EQ(box->GetMeterRect().Width(), box->GetConstraintRect().Width());
}

TEST_F(CalloutBoxTest, PaintsTheCacheThenTheIconAndMeter) {
    cKJAutoRefCount<cVXBuffer> frame = FrameImage();
    cKJAutoRefCount<cVXBuffer> icon = Icon();
    cKJAutoRefCount<cVXBuffer> meter =
        Image(6, 8, [](uint32_t, uint32_t y) { return y < 4 ? 0xFF00FF00u : 0xFFFF0000u; });
    cQVWinCalloutBox* box = Make();
    box->SetBackgroundImage(frame, 8, 12);
    box->SetIcon(icon);
    box->SetTitle(cKJString("Eyes"));
    box->SetText(cKJString("The colour of the eyes, from the game's own eye colours."));
    box->SetIconMeter(meter, 8, 0.75f);
    box->SetPointOfInterest({200, 150});
    // Adding the box to main initialises it, so the layout and the cache are ready for the frame
    // below.
    ASSERT_TRUE(main->ChildAdd(box));
    ASSERT_EQ(box->GetTailSide(), cQVWinCalloutBox::kSideAbove);
    const vx::testing::BackBufferPicture screen = program->Program().Frame();
    const cKJRect body = box->GetBodyRect();
    // The cache is copied whole: the body's corners; then the icon, centred on the body's height.
    EXPECT_EQ(screen.At(uint32_t(body.left), uint32_t(body.top)) & 0xFFFFFF, CellColor(0, 0));
    EXPECT_EQ(screen.At(uint32_t(body.right - 1), uint32_t(body.bottom - 1)) & 0xFFFFFF, CellColor(3, 3));
    // The horizontal margin of 8 that was given with the frame image.
    const int32_t iconLeft = body.left + 8;
    const int32_t iconTop = body.top + (body.Height() - 20) / 2;
    // Two opposite corners inside and the pixels just left of and above the first corner outside,
    // which fixes the icon's position exactly.
    for (const auto& [x, y, inside] :
         {std::tuple{iconLeft, iconTop, true}, std::tuple{iconLeft + 19, iconTop + 19, true},
          std::tuple{iconLeft - 1, iconTop, false}, std::tuple{iconLeft, iconTop - 1, false}}) {
        SCOPED_TRACE(std::to_string(x) + ", " + std::to_string(y));
        EXPECT_EQ((screen.At(uint32_t(x), uint32_t(y)) & 0xFFFFFF) == 0x3060A0u, inside);
    }
    // The picture takes in the letters and the meter, which the single pixels above don't look at.
    vx::testing::ExpectPicture(Frame(box->GetAreaAbsolute()), "callout_full");
}

TEST_F(CalloutBoxTest, MeasuringStopsAtTheWidestWidth) {
    std::string huge;
    // 12000 words of 5 characters, too much for a height of 500 even at the widest width tried.
    while (huge.size() < 60000) {
        huge += "abcd ";
    }
    cQVWinCalloutBox* box = Make();
    box->SetTextFontStyle(kCountingFontID);
    box->SetText(cKJString(huge));
    box->SetPointOfInterest({320, 240});
    ASSERT_TRUE(box->Init());
    // Widths 240, 250, ... up to 4090 were tried; the text is laid out at the widest and cut to its height.
    EXPECT_EQ(counting->measured, (4090 - 240) / 10 + 1);
    EXPECT_EQ(box->GetTextRect().Width(), cQVWinCalloutBox::kMaxMeasureWidth);
    EXPECT_EQ(box->GetTextRect().Height(), 500);

    // A width below 1 starts trying at the first width of the same steps that can fit anything.
    counting->measured = 0;
    // The lowest value there is: stepping up from it by 10 must neither overflow nor take millions
    // of measurements.
    box->SetMaxTextWidth(std::numeric_limits<int32_t>::min());
    box->SetText(cKJString("Short"));
    box->RecalcLayout();
    // -2147483648 plus 2147483650, a multiple of 10, is 2, the first width above 0 on the same
    // steps.
    int32_t width = 2;
    cKJRect expected{0, 0, 0, 0};
    while (!font->CalculateTextArea("Short", 5, expected, 0, width, 500)) {
        width += 10;
    }
    EXPECT_EQ(box->GetTextRect().Width(), expected.Width());
    // The steps below 1 are skipped without measuring. If the word first fits at 32, the widths 2,
    // 12, 22 and 32 were tried, which makes 4.
    EXPECT_EQ(counting->measured, (width - 2) / 10 + 1);
}

TEST_F(CalloutBoxTest, MissingFontsMeasureNothing) {
    cQVWinCalloutBox* box = Make();
    box->SetBackgroundImage(nullptr, 8, 3);
    box->SetPointOfInterest({320, 240});
    // Init comes before the missing fonts because it gives a box without fonts the default ones.
    ASSERT_TRUE(box->Init());
    box->SetTitleFontStyle(kMissingFontID);
    box->SetTextFontStyle(kMissingFontID);
    box->SetTitle(cKJString("Title"));
    box->SetText(cKJString("Text"));
    EXPECT_TRUE(manager->SendMessageToTarget(box, cIVXWin::kWinMsgTick, 0, 0, 0));
    EXPECT_EQ(box->GetTitleFont(), nullptr);
    EXPECT_EQ(box->GetTitleRect(), (cKJRect{0, 0, 0, 0}));
    // What is left are the title's fixed additions, 4 across and 2 down. The gap before the text
    // is not added, since the text has no size.
    EXPECT_EQ(box->GetContentWidth(), 4);
    EXPECT_EQ(box->GetContentHeight(), 2);
    EXPECT_NE(box->GetCacheBuffer(), nullptr);
}

TEST_F(CalloutBoxTest, ShutdownKeepsOnlyTheMeterImage) {
    cKJAutoRefCount<cVXBuffer> frame = FrameImage();
    cKJAutoRefCount<cVXBuffer> icon = Icon();
    cKJAutoRefCount<cVXBuffer> meter = Icon();
    // Other holders of the font are in this number, so the checks below look at the difference.
    const uint32_t fontRefs = vx::testing::CurrentRefs(font);
    {
        // Held here and not through Make, so that the box can go at the end of the block and the
        // last reference counts can be read.
        cKJAutoRefCount<cIQVWinCalloutBox> made;
        ASSERT_TRUE(
            VXCOM()->GetClassObject(cQVWinCalloutBox::kCLSID, cIQVWinCalloutBox::kIID, made.AsPPVoidParam()));
        auto* box = static_cast<cQVWinCalloutBox*>(static_cast<cIQVWinCalloutBox*>(made));
        box->SetBackgroundImage(frame, 8, 3);
        box->SetIcon(icon);
        box->SetIconMeter(meter, 2, 0.5f);
        box->SetTitle(cKJString("Bye"));
        box->SetPointOfInterest({320, 240});
        ASSERT_TRUE(main->ChildAdd(box));
        ASSERT_TRUE(box->Init());
        ASSERT_NE(box->GetCacheBuffer(), nullptr);
        // One reference is the test's and one the box's.
        EXPECT_EQ(vx::testing::CurrentRefs(frame.operator cVXBuffer*()), 2u);
        // The box took the default font twice, once for the title and once for the text.
        EXPECT_EQ(vx::testing::CurrentRefs(font), fontRefs + 2);

        ASSERT_TRUE(box->Shutdown());
        EXPECT_EQ(box->GetBackgroundImage(), nullptr);
        EXPECT_EQ(box->GetIcon(), nullptr);
        EXPECT_EQ(box->GetCacheBuffer(), nullptr);
        EXPECT_EQ(box->GetTitleFont(), nullptr);
        EXPECT_EQ(box->GetTextFont(), nullptr);
        EXPECT_EQ(box->GetMeterImage(), meter.operator cVXBuffer*());
        EXPECT_EQ(vx::testing::CurrentRefs(frame.operator cVXBuffer*()), 1u);
        EXPECT_EQ(vx::testing::CurrentRefs(icon.operator cVXBuffer*()), 1u);
        // The meter image is still held by the box after Shutdown, unlike the frame image and the
        // icon.
        EXPECT_EQ(vx::testing::CurrentRefs(meter.operator cVXBuffer*()), 2u);
        EXPECT_EQ(vx::testing::CurrentRefs(font), fontRefs);

        // Without its fonts the title measures nothing and draws nothing.
        box->SetTitle(cKJString("After"));
        box->RecalcLayout();
        EXPECT_EQ(box->GetTitleRect(), (cKJRect{0, 0, 0, 0}));
        // Takes the box out of main, so that the reference in made is the last one when the block
        // ends.
        EXPECT_TRUE(main->ChildRemove(box));
    }
    // The meter image is let go when the box itself goes, and the font's count is back where it
    // began.
    EXPECT_EQ(vx::testing::CurrentRefs(meter.operator cVXBuffer*()), 1u);
    EXPECT_EQ(vx::testing::CurrentRefs(font), fontRefs);
}

} // namespace
} // namespace vx::callouttest
