/*
 * Checks what a tree view draws, by reading single pixels of a rendered frame and by comparing
 * frames with named pictures. The tests get a view from Blank, fill it, and call Screen() or
 * Frame() before they read node rectangles, row counts or scroll bars, because those are results
 * of layout. Pixel positions count from the content's corner, which lies 3 pixels inside the view,
 * so a node's rectangle and the colours found in it can be compared directly.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/VXPictureCheck.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/views/VXWinTreeView.h"
#include "ui/views/tests/VXWinTreeViewTestHost.h"

namespace {

using vx::treeviewtest::TreeViewTest;

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlack = 0x000000;
// The built-in images' colours.
constexpr uint32_t kImageBlue = 0x000096;

class VXWinTreeViewPaint : public TreeViewTest {
protected:
    // A view with black lines at `area`.
    cIVXWinTreeView* Blank(const cKJRect& area) {
        cIVXWinTreeView* view = Make(area);
        // The pixel checks compare with kBlack exactly, so the line colour has to be set here and
        // not left at the view's default.
        view->SetLineProperties(view->AsIVXWin()->MakeFillColor(0, 0, 0), 1);
        return view;
    }
    // Rows a (with children a1 and a2, a1 with a11) and b, expanded as asked.
    void ThreeLevels(cIVXWinTreeView* view, bool expanded) {
        // Expanded, this gives five rows in the order alpha, alpha one, alpha one one, alpha two,
        // beta. Collapsed, only alpha and beta are left, on rows 0 and 1.
        a = Insert(view, 0, "alpha");
        a1 = Insert(view, a, "alpha one");
        Insert(view, a1, "alpha one one");
        Insert(view, a, "alpha two");
        b = Insert(view, 0, "beta");
        view->SetNodeExpanded(a, expanded);
        view->SetNodeExpanded(a1, expanded);
    }
    // Handles of the rows made by the latest ThreeLevels call; a second call on another view
    // overwrites them.
    int32_t a = -1;
    int32_t a1 = -1;
    int32_t b = -1;
};

} // namespace

TEST_F(VXWinTreeViewPaint, DefaultMetricsPlaceBoxIconAndText) {
    cIVXWinTreeView* view = Blank({20, 20, 220, 120});
    ThreeLevels(view, false);
    // Selecting b puts the highlight on row 1, since a is collapsed, and leaves row 0 free for the
    // box and icon checks.
    view->AddSelection(b, true);
    const vx::testing::BackBufferPicture frame = Screen();
    const cVXWinTreeView::TreeNode* first = Base(view)->GetNodeByHandle(a);
    ASSERT_TRUE(first->boxValid);
    // The 9 pixel box is centred in the 16 pixel row: (16 - 9) / 2 = 3. To its right, 1 + 9 + 3
    // gives the icon's left edge at 13, and 13 + 11 + 3 the text's at 27.
    EXPECT_EQ(first->boxRect, (cKJRect{1, 3, 10, 12}));
    EXPECT_EQ(first->iconRect, (cKJRect{13, 2, 24, 13}));
    EXPECT_EQ(first->textRect.left, 27);
    // The outline at x 1 and 9, white inside; the plus's bars at x 3-7 of row 7 and at x 5.
    EXPECT_EQ(ContentPixel(frame, view, 0, 7), kWhite);
    EXPECT_EQ(ContentPixel(frame, view, 1, 7), kBlack);
    EXPECT_EQ(ContentPixel(frame, view, 9, 7), kBlack);
    EXPECT_EQ(ContentPixel(frame, view, 10, 7), kWhite);
    EXPECT_EQ(ContentPixel(frame, view, 2, 7), kWhite);
    for (int32_t x = 3; x <= 7; ++x) {
        EXPECT_EQ(ContentPixel(frame, view, x, 7), kBlack) << x;
    }
    EXPECT_EQ(ContentPixel(frame, view, 8, 7), kWhite);
    EXPECT_EQ(ContentPixel(frame, view, 5, 4), kWhite);
    EXPECT_EQ(ContentPixel(frame, view, 5, 5), kBlack);
    EXPECT_EQ(ContentPixel(frame, view, 5, 9), kBlack);
    EXPECT_EQ(ContentPixel(frame, view, 5, 10), kWhite);
    // The icon cell from 13, the selected row's highlight (colour 3, black) from 27.
    EXPECT_EQ(ContentPixel(frame, view, 12, 7), kWhite);
    EXPECT_EQ(ContentPixel(frame, view, 13, 7), kImageBlue);
    EXPECT_EQ(ContentPixel(frame, view, 26, 16 + 1), kWhite);
    EXPECT_EQ(ContentPixel(frame, view, 27, 16 + 1), kBlack);
    // Outside the content's inset only the background.
    EXPECT_EQ(ContentPixel(frame, view, -1, 7), kWhite);

    // Expanded: only the bar; each level 13 pixels further in.
    view->SetNodeExpanded(a, true);
    const vx::testing::BackBufferPicture open = Screen();
    EXPECT_EQ(ContentPixel(open, view, 5, 5), kWhite);
    EXPECT_EQ(ContentPixel(open, view, 3, 7), kBlack);
    // One level in and one row down from a's box: 1 + 13 = 14 and 3 + 16 = 19.
    EXPECT_EQ(Base(view)->GetNodeByHandle(a1)->boxRect, (cKJRect{14, 19, 23, 28}));
    EXPECT_EQ(Base(view)->GetNodeByHandle(a1)->textRect.left, 27 + 13);

    // A box of 8: bars of 3 + 1 pixels.
    view->SetMinMaxBoxSize(8);
    const vx::testing::BackBufferPicture small = Screen();
    const cVXWinTreeView::TreeNode* boxed = Base(view)->GetNodeByHandle(a1);
    EXPECT_EQ(boxed->boxRect.Width(), 8);
    const int32_t middle = boxed->boxRect.top + 4;
    for (int32_t x = 0; x < 8; ++x) {
        // An even box has no middle column, so the bar covers x 2 to 5 and leaves one white pixel
        // between itself and the outline at 0 and 7.
        const bool bar = x >= 2 && x <= 5;
        EXPECT_EQ(ContentPixel(small, view, boxed->boxRect.left + x, middle) == kBlack,
                  bar || x == 0 || x == 7)
            << x;
    }
}

TEST_F(VXWinTreeViewPaint, TheFirstRowHasALineAboveItsBoxOnlyUnderAShownRoot) {
    cIVXWinTreeView* view = Blank({20, 20, 220, 120});
    Insert(view, 0, "first");
    Insert(view, 0, "second");
    struct Case {
        bool root;
        std::vector<bool> above;
    };
    // The list is indexed by row. With the root shown the root itself is row 0, which the loop
    // skips, so the first entry of the second case is never compared.
    const Case cases[] = {{false, {false, true}}, {true, {true, true, true}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.root);
        view->SetTVFlag(cIVXWinTreeView::kTVFlagDisplayRoot, c.root);
        const vx::testing::BackBufferPicture frame = Screen();
        // Rows of leaves: the line above the box's centre at its middle column.
        for (size_t row = c.root ? 1 : 0; row < c.above.size(); ++row) {
            SCOPED_TRACE(row);
            const cVXWinTreeView::TreeNode* node = Base(view)->DisplayList()[row];
            const int32_t centre = 1 + 4;
            // Column 5 is the centre of a 9 pixel box that starts at 1. The second pixel of the
            // row lies above the place where a box would begin, at 3, so black there can only be a
            // line coming from above.
            EXPECT_EQ(ContentPixel(frame, view, centre, int32_t(row) * 16 + 1) == kBlack, c.above[row]);
            EXPECT_EQ(node->row, row);
        }
    }
}

TEST_F(VXWinTreeViewPaint, WithoutTreeLinesTheIndentationStaysAndMissingIconsDrawNothing) {
    cIVXWinTreeView* view = Blank({20, 20, 220, 120});
    ThreeLevels(view, true);
    view->SetTVFlag(cIVXWinTreeView::kTVFlagDisplayTreeLines, false);
    // The view has just its four built-in images here, so index 40 names none.
    view->SetNodeIcon(b, cIVXWinTreeView::kTVNodeIcon, 40);
    const vx::testing::BackBufferPicture frame = Screen();
    const cVXWinTreeView::TreeNode* child = Base(view)->GetNodeByHandle(a1);
    EXPECT_FALSE(child->boxValid);
    EXPECT_EQ(child->iconRect.left, 13 + 13);
    // Five rows of 16 pixels, and the 13 columns that box and lines would otherwise take.
    for (int32_t y = 0; y < 5 * 16; ++y) {
        for (int32_t x = 0; x < 13; ++x) {
            ASSERT_EQ(ContentPixel(frame, view, x, y), kWhite) << x << "," << y;
        }
    }
    const cVXWinTreeView::TreeNode* last = Base(view)->GetNodeByHandle(b);
    EXPECT_FALSE(last->iconValid);
    // The middle of the icon cell, which spans 13 to 24. It stays empty, yet the text below still
    // starts at 27: a missing icon keeps its room.
    EXPECT_EQ(ContentPixel(frame, view, 18, int32_t(last->row) * 16 + 8), kWhite);
    EXPECT_EQ(last->textRect.left, 27);
}

TEST_F(VXWinTreeViewPaint, ARootAloneAndHiddenLeavesAOnePixelBufferAndTheBackground) {
    cIVXWinTreeView* view = Blank({20, 20, 120, 80});
    view->SetBackgroundColor(view->AsIVXWin()->MakeFillColor(200, 220, 240));
    const vx::testing::BackBufferPicture frame = Screen();
    EXPECT_EQ(Base(view)->RowCount(), 0u);
    EXPECT_EQ(Base(view)->ContentWidth(), 1u);
    EXPECT_EQ(Base(view)->ContentHeight(), 1u);
    // From -3 the loops cover the whole 100 by 60 view, its 3 pixel border included, so the
    // background must reach the edges too.
    for (int32_t y = -3; y < 57; ++y) {
        for (int32_t x = -3; x < 97; ++x) {
            // 200, 220 and 240 are C8, DC and F0 in hexadecimal.
            ASSERT_EQ(ContentPixel(frame, view, x, y), 0xC8DCF0u) << x << "," << y;
        }
    }
}

TEST_F(VXWinTreeViewPaint, AChainTooDeepForABufferLaysOutPaintsTheBackgroundAndIsRemoved) {
    cIVXWinTreeView* view = Blank({20, 20, 220, 120});
    int32_t parent = 0;
    TV_NodeInsertInfo info;
    // A collapsed node would hide the rest of the chain; expanded, all 100000 nodes become rows.
    info.info.expanded = true;
    for (int32_t depth = 0; depth < 100000; ++depth) {
        info.parent = parent;
        parent = view->InsertNode(&info);
        ASSERT_GT(parent, 0);
    }
    const vx::testing::BackBufferPicture frame = Screen();
    EXPECT_EQ(Base(view)->RowCount(), 100000u);
    // At 13 pixels a level the deepest row starts about 1.3 million pixels in. No buffer is made
    // for such a width, and painting has to cope with the null one.
    EXPECT_GT(Base(view)->ContentWidth(), cVXWinTreeView::kMaxContentSide);
    EXPECT_EQ(Base(view)->ContentBuffer(), nullptr);
    for (int32_t y = 0; y < 60; ++y) {
        for (int32_t x = 0; x < 160; ++x) {
            ASSERT_EQ(ContentPixel(frame, view, x, y), kWhite) << x << "," << y;
        }
    }
    // Handle 1 is the top of the chain, so this removes every node below the root. Code that
    // recursed once per level would go 100000 calls deep here.
    EXPECT_TRUE(view->RemoveNode(1));
    EXPECT_EQ(view->GetNodeChildrenCount(0), 0u);
    EXPECT_EQ(view->GetNodeParent(parent), -1);
    // Lays the view out again, so that the row count read next reflects the removal.
    Screen();
    EXPECT_EQ(Base(view)->RowCount(), 0u);
}

TEST_F(VXWinTreeViewPaint, TreesMatchTheirPictures) {
    struct Case {
        const char* name;
        bool root;
    };
    const Case cases[] = {{"treeview_root_shown", true}, {"treeview_root_hidden", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cIVXWinTreeView* view = Blank({10, 10, 170, 120});
        view->SetNodeText(0, cKJString("root"));
        view->SetTVFlag(cIVXWinTreeView::kTVFlagDisplayRoot, c.root);
        ThreeLevels(view, true);
        view->AddSelection(a1, true);
        vx::testing::ExpectPicture(Frame({0, 0, 180, 130}), c.name);
        // Both cases put their view at the same place; hiding this one keeps it out of the next
        // picture.
        view->AsIVXWin()->HideWindow();
    }
}

TEST_F(VXWinTreeViewPaint, AWideTreeScrollsSideways) {
    cIVXWinTreeView* view = Blank({10, 10, 130, 115});
    ThreeLevels(view, true);
    view->SetNodeText(a1, cKJString("a text far wider than the view"));
    // The bars are fetched after a frame, when the new text's width has been laid out. The five
    // rows need 80 of the view's 105 pixels in height, so no vertical bar is expected.
    Screen();
    cIVXWinScrollbar* bar = Base(view)->HorizontalBar();
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(Base(view)->VerticalBar(), nullptr);
    int32_t minimum = 0;
    int32_t maximum = 0;
    bar->GetMinMax(minimum, maximum);
    // The range is in pixels: content width plus the 3 pixel inset on both sides, less the view's
    // width of 120.
    EXPECT_EQ(maximum, int32_t(Base(view)->ContentWidth()) + 6 - 120);
    ASSERT_TRUE(bar->SetValue(40));
    EXPECT_EQ(Base(view)->HorizontalOffset(), 40);
    vx::testing::ExpectPicture(Frame({0, 0, 140, 125}), "treeview_scrolled");
}
