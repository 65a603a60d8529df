/*
 * Turns the tree into a flat list of rows and fits it into the view's area. RecalculateAll drives
 * it: FindTreeInfo lists the reachable nodes and measures them, size_content_buffer provides the
 * image to draw into, and the scroll bar methods decide on bars, their ranges and the current
 * offsets. From these come the source and destination rectangles and the counts of rows shown.
 * Scrolling afterwards comes in through DoMessage, which changes offsets without a new layout.
 */
#include <algorithm>
#include <cmath>

#include "draw/VXBuffer.h"
#include "draw/VXGraphicSystem.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/views/VXWinTreeView.h"

// Rows, the content buffer's size and the scroll bars.

using TreeNode = cVXWinTreeView::TreeNode;

namespace {

// The bars' thickness when their image does not give one.
constexpr uint32_t kDefaultThickness = 16;

// Rounds up, for values of zero or more: 45 by 20 gives 64 / 20 = 3. Callers negate a negative
// value first.
int64_t CeilDivide(int64_t value, int64_t divisor) {
    return (value + divisor - 1) / divisor;
}

} // namespace

// Half of what the widest icon has over the box, so that both share a centre line: icon 24 and box
// 10 give 7.
int32_t cVXWinTreeView::CentringOffset() const {
    if ((mFlagWord & kTVFlagDisplayNodeIcons) != 0 && mWidestIcon > mBoxSize) {
        return int32_t((mWidestIcon - mBoxSize) / 2);
    }
    return 0;
}

bool cVXWinTreeView::SetArea(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    const bool result = cVXWin::SetArea(left, top, right, bottom);
    mNeedsRecalculation = true;
    return result;
}

// The order matters: the rows give the buffer's size, the buffer's width and the row count decide
// the bars, and the bars reduce the area left for the content. The list is built again only when
// mRowsDirty is set; changed texts alone need only new widths.
void cVXWinTreeView::RecalculateAll() {
    if (mRowsDirty) {
        for (TreeNode* node : mDisplayList) {
            node->shown = false;
        }
        mDisplayList.clear();
        mTextChanged.clear();
        mRowCount = 0;
        mWidestRow = 0;
        if (mRoot != nullptr) {
            FindTreeInfo(mWidestRow);
        }
        mRowsDirty = false;
    } else if (!mTextChanged.empty()) {
        update_changed_widths();
    }
    const uint32_t widestRow = mWidestRow;
    const cKJRect& area = GetAreaToDrawTo();
    const int64_t viewWidth = area.Width();
    const int64_t viewHeight = area.Height();
    const int64_t rowHeight = mRowHeight;
    int64_t contentHeight = rowHeight * mRowCount;
    // When the rows do not fit, the buffer holds one view plus one row for a row cut at the edge:
    // 50 rows of 20 in a view of 100 need 120, not 1000.
    if (viewHeight < contentHeight) {
        contentHeight = viewHeight + rowHeight;
    }
    if (mRowCount == 0) {
        size_content_buffer(1, 1);
    } else {
        size_content_buffer(widestRow, uint32_t(std::clamp<int64_t>(contentHeight, 0, UINT32_MAX)));
    }
    CheckForScrollbars();
    UpdateScrollbarValues();
    // Without a bar the user could not scroll back, so the offset returns to 0.
    if (!mHorizontalShown) {
        mHorizontalOffset = 0;
    }
    if (!mVerticalShown) {
        mFirstRow = 0;
        mLastRow = mRowCount - 1;
    }
    const int64_t thickness = mThickness;
    const int64_t availableWidth =
        viewWidth - 2 * int64_t(mHorizontalGutter) - (mVerticalShown ? thickness : 0);
    const int64_t availableHeight =
        viewHeight - 2 * int64_t(mVerticalGutter) - (mHorizontalShown ? thickness : 0);
    // Compared unsigned: a view narrower than its gutters shows the whole buffer width.
    const uint32_t sourceWidth = std::min(mContentWidth, uint32_t(availableWidth));
    const uint32_t sourceHeight = std::min(mContentHeight, uint32_t(availableHeight));
    mSourceRect = {0, 0, int32_t(std::min<uint32_t>(sourceWidth, INT32_MAX)),
                   int32_t(std::min<uint32_t>(sourceHeight, INT32_MAX))};
    const int32_t left = area.left + int32_t(mHorizontalGutter);
    const int32_t top = area.top + int32_t(mVerticalGutter);
    mDestinationRect = {left, top, left + mSourceRect.right, top + mSourceRect.bottom};
    // Rounded down here for paging, rounded up below for painting: a height of 110 with rows of 20
    // has 5 full rows and 6 shown.
    mFullRowsVisible = sourceHeight / mRowHeight;
    mRowsShown = uint32_t(std::ceil(double(sourceHeight) / double(mRowHeight)));
    // This may lie beyond the last row, so readers must also test against the list's size, as
    // GetNodeAtCursorPosition does.
    mLastRow = mFirstRow + mRowsShown - 1;
    mNeedsRecalculation = false;
}

// A pre-order walk of the expanded branches with an explicit stack, so that any depth lays out.
void cVXWinTreeView::FindTreeInfo(uint32_t& widestRow) {
    const bool displayRoot = (mFlagWord & kTVFlagDisplayRoot) != 0;
    const int64_t indent = int64_t(CentringOffset()) + mBoxSize + mIconGutter;
    struct Step {
        TreeNode* node;
        uint32_t depth;
    };
    std::vector<Step> stack{{mRoot, 0}};
    auto pushChildren = [&stack](TreeNode* node, uint32_t depth) {
        for (auto it = node->children.rbegin(); it != node->children.rend(); ++it) {
            stack.push_back({*it, depth});
        }
    };
    int64_t widest = widestRow;
    while (!stack.empty()) {
        const Step step = stack.back();
        stack.pop_back();
        TreeNode* node = step.node;
        // A hidden root gets no row, and its children are listed at its own depth whether or not
        // it is expanded.
        if (node->root && !displayRoot) {
            pushChildren(node, step.depth);
            continue;
        }
        node->row = mRowCount;
        node->shown = true;
        mDisplayList.push_back(node);
        // rowWidth keeps the indentation alone, so that a text change can be added up again
        // without a walk. With an indent of 20, a node at depth 1 has 40; a widest icon of 16, a
        // gutter of 4 and a text of 50 make the full width 40 + 16 + 4 + 50 + 3 = 113.
        int64_t width = node->root ? 0 : (int64_t(step.depth) + 1) * indent;
        node->rowWidth = width;
        width += int64_t(mWidestIcon) + mIconGutter + TextWidth(node) + 3;
        widest = std::max(widest, width);
        ++mRowCount;
        if (node->expanded) {
            // The root's children stay at depth 0 whether the root is shown or hidden, so their
            // indentation is the same in both cases.
            pushChildren(node, node->root ? step.depth : step.depth + 1);
        }
    }
    widestRow = uint32_t(std::min<int64_t>(widest, UINT32_MAX));
}

// A text change alters one row's width: the widest row grows with it, and only a shrunk widest row asks
// for the others again (row widths keep their indentation part, so no text is measured twice).
void cVXWinTreeView::update_changed_widths() {
    // Must stay equal to what FindTreeInfo adds besides the text, or the comparison with
    // mWidestRow fails.
    const int64_t fixed = int64_t(mWidestIcon) + mIconGutter + 3;
    bool shrunk = false;
    int64_t widest = mWidestRow;
    for (TreeNode* node : mTextChanged) {
        // The width measured for the old text is still held.
        const int64_t before = node->rowWidth + fixed + node->textWidth;
        const int64_t width = node->rowWidth + fixed + TextWidth(node);
        // With a widest row of 200, a row going from 200 to 150 may hand the lead to another row
        // and forces the scan below; one going from 120 to 90 cannot.
        shrunk = shrunk || (before == int64_t(mWidestRow) && width < before);
        widest = std::max(widest, width);
    }
    mTextChanged.clear();
    if (shrunk) {
        widest = 0;
        for (TreeNode* node : mDisplayList) {
            widest = std::max(widest, node->rowWidth + fixed + TextWidth(node));
        }
    }
    mWidestRow = uint32_t(std::min<int64_t>(widest, UINT32_MAX));
}

// The buffer is made again only when the wanted size changes. A size that cannot be had leaves no buffer
// to draw into: the view then paints its background alone.
bool cVXWinTreeView::size_content_buffer(uint32_t width, uint32_t height) {
    // The same size returns the earlier outcome, failure included, so a buffer that could not be
    // made is not asked for again until the wanted size changes.
    if (width == mContentWidth && height == mContentHeight) {
        return mContentReady;
    }
    mContentWidth = width;
    mContentHeight = height;
    mContentReady = false;
    // A new buffer object rather than the old one initialised again: a device copy made of the old size
    // would otherwise be drawn in its place.
    if (mContent != nullptr) {
        mContent->Uninitialize();
        mContent = nullptr;
    }
    if (width == 0 || height == 0 || width > kMaxContentSide || height > kMaxContentSide) {
        return false;
    }
    cIVXGraphicSystem* graphics = KJ::GS();
    if (graphics == nullptr || !graphics->CreateBuffer(mContent.AsPPTypeParam()) || mContent == nullptr) {
        mContent = nullptr;
        return false;
    }
    mContentReady = mContent->Init(width, height, {cVXBufferColorType::kColorTypeAny, 0});
    return mContentReady;
}

void cVXWinTreeView::CheckForScrollbars() {
    mHorizontalShown = false;
    mVerticalShown = false;
    const cKJRect& area = GetAreaToDrawTo();
    const int64_t viewWidth = area.Width();
    const int64_t viewHeight = area.Height();
    const int64_t rowHeight = mRowHeight;
    const int64_t horizontalOverflow = int64_t(mContentWidth) + 2 * int64_t(mHorizontalGutter) - viewWidth;
    const int64_t free = viewHeight - 2 * int64_t(mVerticalGutter);
    // Whole rows only. A view smaller than its gutters gives a negative count rounded away from
    // zero: -5 with rows of 20 becomes -1.
    const int64_t visibleRows = free >= 0 ? free / rowHeight : -CeilDivide(-free, rowHeight);
    const int64_t verticalOverflow = int64_t(mRowCount) - visibleRows;
    // The bars are created already here because creating one sets mThickness, which the second
    // test below needs.
    if (horizontalOverflow > 0) {
        CreateHorizontalScrollbar();
        mHorizontalShown = true;
    }
    if (verticalOverflow > 0) {
        CreateVerticalScrollbar();
        mVerticalShown = true;
    }
    const int64_t thickness = mThickness;
    // One bar takes room from the other direction and may make the second bar necessary. Five rows
    // of 20 just fit a height of 100, but a horizontal bar of 16 costs one row, so the vertical
    // bar appears too. Likewise a width with 10 to spare fails once 16 are taken.
    if (mHorizontalShown && !mVerticalShown && verticalOverflow + CeilDivide(thickness, rowHeight) > 0) {
        mVerticalShown = true;
    } else if (mVerticalShown && !mHorizontalShown && horizontalOverflow + thickness > 0) {
        mHorizontalShown = true;
    }
    if (mHorizontalShown) {
        CreateHorizontalScrollbar();
    } else {
        RemoveHorizontalScrollbar();
    }
    if (mVerticalShown) {
        CreateVerticalScrollbar();
    } else {
        RemoveVerticalScrollbar();
    }
    // Without the factory no bar could be made.
    mHorizontalShown = mHorizontalShown && mHorizontalBar != nullptr;
    mVerticalShown = mVerticalShown && mVerticalBar != nullptr;
    LayoutScrollbars();
}

// Does nothing if the bar exists; on failure mHorizontalBar stays null, which is how
// CheckForScrollbars learns of it. The thickness comes from the bar if it has an image, else from
// the default. Both bars share mThickness, so the one created last decides it.
void cVXWinTreeView::CreateHorizontalScrollbar() {
    if (mHorizontalBar != nullptr) {
        return;
    }
    cIVXWinCtrlMgr* factory = KJ::WCM();
    if (factory == nullptr) {
        return;
    }
    cIVXWinScrollbar* bar = factory->CreateScrollbar(kTVHorizontalBarID, 1, 0, 0, 0);
    if (bar == nullptr) {
        return;
    }
    cKJRect strip;
    cIVXBuffer* image = nullptr;
    int32_t value = 0;
    if (bar->GetImage(strip, image, value)) {
        mThickness = uint32_t(std::max(bar->AsIVXWin()->GetH(), 0));
    } else {
        mThickness = kDefaultThickness;
        bar->AsIVXWin()->SetH(int32_t(kDefaultThickness));
    }
    // A bar that was not added is released at once. One that was added keeps this reference until
    // RemoveHorizontalScrollbar releases it.
    if (!ChildAdd(bar->AsIVXWin())) {
        bar->Release();
        return;
    }
    mHorizontalBar = bar;
}

void cVXWinTreeView::CreateVerticalScrollbar() {
    if (mVerticalBar != nullptr) {
        return;
    }
    cIVXWinCtrlMgr* factory = KJ::WCM();
    if (factory == nullptr) {
        return;
    }
    cIVXWinScrollbar* bar = factory->CreateScrollbar(kTVVerticalBarID, 2, 0, 0, 0);
    if (bar == nullptr) {
        return;
    }
    cKJRect strip;
    cIVXBuffer* image = nullptr;
    int32_t value = 0;
    if (bar->GetImage(strip, image, value)) {
        mThickness = uint32_t(std::max(bar->AsIVXWin()->GetW(), 0));
    } else {
        mThickness = kDefaultThickness;
        bar->AsIVXWin()->SetW(int32_t(kDefaultThickness));
    }
    if (!ChildAdd(bar->AsIVXWin())) {
        bar->Release();
        return;
    }
    mVerticalBar = bar;
}

void cVXWinTreeView::RemoveHorizontalScrollbar() {
    if (mHorizontalBar == nullptr) {
        return;
    }
    cIVXWinScrollbar* bar = mHorizontalBar;
    // Cleared before the child is deleted, so that a message arriving meanwhile finds no bar in
    // DoMessage.
    mHorizontalBar = nullptr;
    ChildDelete(bar->AsIVXWin());
    bar->Release();
}

void cVXWinTreeView::RemoveVerticalScrollbar() {
    if (mVerticalBar == nullptr) {
        return;
    }
    cIVXWinScrollbar* bar = mVerticalBar;
    mVerticalBar = nullptr;
    ChildDelete(bar->AsIVXWin());
    bar->Release();
}

// With both bars shown each is shortened by the thickness, which leaves the corner free. In a view
// of 200 by 100 with thickness 16, the vertical bar covers x 184 to 200 and y 0 to 84, the
// horizontal one x 0 to 184 and y 84 to 100.
void cVXWinTreeView::LayoutScrollbars() {
    const cKJRect& area = GetAreaToDrawTo();
    const int32_t viewWidth = area.Width();
    const int32_t viewHeight = area.Height();
    const int32_t thickness = int32_t(mThickness);
    if (mVerticalBar != nullptr) {
        const int32_t height = viewHeight - (mHorizontalShown ? thickness : 0);
        mVerticalBar->AsIVXWin()->SetArea(viewWidth - thickness, 0, viewWidth, height);
    }
    if (mHorizontalBar != nullptr) {
        const int32_t width = viewWidth - (mVerticalShown ? thickness : 0);
        mHorizontalBar->AsIVXWin()->SetArea(0, viewHeight - thickness, width, viewHeight);
    }
}

void cVXWinTreeView::UpdateScrollbarValues() {
    const cKJRect& area = GetAreaToDrawTo();
    const int64_t viewWidth = area.Width();
    const int64_t viewHeight = area.Height();
    const int64_t thickness = mThickness;
    const int64_t rowHeight = mRowHeight;
    // GetMinMax puts the bar's present maximum in current; if it is already the wanted one, the
    // bar is left alone. A value beyond a smaller range is pulled back: row 30 becomes 12 when the
    // maximum falls to 12.
    auto update = [](cIVXWinScrollbar* bar, int64_t wanted, int64_t pages) {
        const int32_t maximum = int32_t(std::clamp<int64_t>(wanted, INT32_MIN, INT32_MAX));
        int32_t minimum = 0;
        int32_t current = 0;
        bar->GetMinMax(minimum, current);
        if (current == maximum) {
            return;
        }
        bar->SetMinMax(0, maximum);
        bar->SetLineAndPageCount(uint32_t(maximum), uint32_t(std::clamp<int64_t>(pages, 0, UINT32_MAX)));
        if (bar->GetValue() > maximum) {
            bar->SetValue(maximum);
        }
    };
    if (mHorizontalShown && mHorizontalBar != nullptr) {
        // The pixels that do not fit: content 300, gutters of 4, view 200 and a vertical bar of 16
        // give 300 + 8 - 200 + 16 = 124.
        const int64_t maximum = int64_t(mContentWidth) + 2 * int64_t(mHorizontalGutter) - viewWidth +
                                (mVerticalShown ? thickness : 0);
        update(mHorizontalBar, maximum, maximum);
        // The range change may have moved the value without a command.
        mHorizontalOffset = std::max(mHorizontalBar->GetValue(), 0);
    }
    if (mVerticalShown && mVerticalBar != nullptr) {
        const int64_t visibleRows = (viewHeight - 2 * int64_t(mVerticalGutter)) / rowHeight;
        // Counted in rows, with the rows hidden by the horizontal bar added: 50 rows, 5 visible
        // and a bar of 16 over rows of 20 give 50 - 5 + 1 = 46.
        const int64_t maximum =
            int64_t(mRowCount) - visibleRows + (mHorizontalShown ? CeilDivide(thickness, rowHeight) : 0);
        // Rounded up, so 51 rows at 5 a page make 11 pages; the test also keeps the divisor from
        // being 0.
        const int64_t pages = visibleRows > 0 ? (visibleRows + mRowCount - 1) / visibleRows : maximum;
        update(mVerticalBar, maximum, pages);
        mFirstRow = uint32_t(std::max(mVerticalBar->GetValue(), 0));
    }
}

// Goes through the bar, so that its value and mFirstRow stay in step. Without a vertical bar the
// call does nothing.
void cVXWinTreeView::scroll_to_row(uint32_t row) {
    if (mVerticalBar != nullptr) {
        mVerticalBar->SetValue(int32_t(std::min<uint32_t>(row, INT32_MAX)));
    }
}

bool cVXWinTreeView::DoMessage(cVXMessage& message) {
    if (message.mType == kWinMsgCommand && message.mData1 == kScrollValueChanged) {
        if (message.mData2 == kTVHorizontalBarID && mHorizontalBar != nullptr) {
            mHorizontalOffset = std::max(mHorizontalBar->GetValue(), 0);
            InvalidateSelfAndParents();
        } else if (message.mData2 == kTVVerticalBarID && mVerticalBar != nullptr) {
            mFirstRow = uint32_t(std::max(mVerticalBar->GetValue(), 0));
            mLastRow = mFirstRow + mRowsShown - 1;
            // With 12 rows, 6 shown and first row 8, the sum gives 13 and is cut to 11. The row
            // count is tested first because 0 - 1 would wrap.
            if (mRowCount > 0 && mLastRow > mRowCount - 1) {
                mLastRow = mRowCount - 1;
            }
            InvalidateSelfAndParents();
        }
    }
    return cVXWin::DoMessage(message);
}
