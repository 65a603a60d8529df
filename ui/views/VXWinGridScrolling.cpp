// The grid's scroll position, limits, ranges and its two scroll bars.
#include <algorithm>
#include <cmath>

#include "draw/VXBuffer.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/views/VXWinGrid.h"

namespace {

// The highest first visible index: one below the largest 32-bit index.
constexpr int64_t kHighestPosition = 2147483646;

// Keeps a computed index usable as a first visible one: -5 becomes 0, and a scroll past the 32-bit
// range stops at the highest position instead of wrapping to a negative index.
int32_t Position(int64_t value) {
    return int32_t(std::clamp<int64_t>(value, 0, kHighestPosition));
}

int32_t Clamp32(int64_t value) {
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

// ---- limits and ranges ----

bool cVXWinGrid::SetCellLimits(int32_t columns, int32_t rows) {
    mLimit[kColumns] = columns;
    mLimit[kRows] = rows;
    return true;
}

bool cVXWinGrid::GetCellLimits(int32_t& columns, int32_t& rows) {
    columns = mLimit[kColumns];
    rows = mLimit[kRows];
    return true;
}

bool cVXWinGrid::IsColumnWithinBounds(int32_t column) {
    const int32_t limit = mLimit[kColumns];
    return limit == -1 || limit == 0 || (column >= 0 && column < limit);
}

bool cVXWinGrid::IsRowWithinBounds(int32_t row) {
    const int32_t limit = mLimit[kRows];
    return limit == -1 || limit == 0 || (row >= 0 && row < limit);
}

bool cVXWinGrid::IsCellWithinBounds(int32_t column, int32_t row) {
    return IsColumnWithinBounds(column) && IsRowWithinBounds(row);
}

bool cVXWinGrid::GetMostRecentlyAddedCell(int32_t& column, int32_t& row) {
    column = mRecentColumn;
    row = mRecentRow;
    return mRecentColumn != -1;
}

bool cVXWinGrid::GetCellUsedRange(cKJRect& range) {
    int32_t left = 0;
    int32_t right = 0;
    if (mCells.Rows().empty() || !mCells.LowestUsedColumn(left) || !mCells.HighestUsedColumn(right)) {
        // An empty grid reports the same rectangle as one whose only cell is at 0, 0, so extent()
        // then counts one line.
        range = {0, 0, 0, 0};
        return false;
    }
    // Rows are kept in ascending order, so the first and last entries bound them. All four edges
    // are inclusive, which is why extent() adds one.
    range = {left, mCells.Rows().begin()->first, right, mCells.Rows().rbegin()->first};
    return true;
}

bool cVXWinGrid::GetCellVisibleRange(cKJRect& range) {
    range.left = mFirstVisible[kColumns];
    range.top = mFirstVisible[kRows];
    // The visible count is fractional and loses its fraction here: a first column of 3 with 4.5
    // visible gives 7, the column that is only half shown.
    range.right = Clamp32(int64_t(mFirstVisible[kColumns]) + int64_t(mVisibleCount[kColumns]));
    range.bottom = Clamp32(int64_t(mFirstVisible[kRows]) + int64_t(mVisibleCount[kRows]));
    return true;
}

bool cVXWinGrid::IsCellVisible(int32_t column, int32_t row) {
    // A partly shown cell counts as visible: with first 3 and 4.5 visible, 7 passes and 8 does
    // not. The sum is made in double because a float cannot hold every 32-bit index exactly.
    return column >= mFirstVisible[kColumns] &&
           double(column) < double(mFirstVisible[kColumns]) + mVisibleCount[kColumns] &&
           row >= mFirstVisible[kRows] && double(row) < double(mFirstVisible[kRows]) + mVisibleCount[kRows];
}

bool cVXWinGrid::GetFirstVisibleCell(int32_t& column, int32_t& row) {
    column = mFirstVisible[kColumns];
    row = mFirstVisible[kRows];
    return true;
}

bool cVXWinGrid::SetFirstVisibleCell(int32_t column, int32_t row) {
    if (column != mFirstVisible[kColumns] || row != mFirstVisible[kRows]) {
        mFirstVisible[kColumns] = column;
        mFirstVisible[kRows] = row;
        mNeedsRecalculation = true;
        Invalidate();
    }
    return true;
}

bool cVXWinGrid::GetVisibleColumnAndRowCount(float& columns, float& rows) {
    columns = mVisibleCount[kColumns];
    rows = mVisibleCount[kRows];
    return true;
}

// Finds how many lines the axis has to scroll through; false means it has no end and leaves count
// alone. When drawing past the last line is on, a limit of 50 gives 50. When it is off, the used
// range alone decides: a last used row of 9 gives 10.
bool cVXWinGrid::extent(tAxis axis, const cKJRect& used, int64_t& count) {
    const int32_t limit = mLimit[axis];
    const bool pastLast =
        IsFlagSet(axis == kColumns ? kGridFlagDrawPastLastColumn : kGridFlagDrawPastLastRow);
    if (pastLast && (limit == -1 || limit == 0)) {
        return false;
    }
    count = pastLast ? limit : int64_t(axis == kColumns ? used.right : used.bottom) + 1;
    return true;
}

// ---- scrolling ----

bool cVXWinGrid::scroll_cells(tAxis axis, int32_t delta) {
    const int32_t remembered = mFirstVisible[axis];
    cKJRect used;
    GetCellUsedRange(used);
    int64_t count = 0;
    int64_t first = int64_t(remembered) + delta;
    if (extent(axis, used, count)) {
        // The lower bound is applied last, so a count of zero or less still ends at position 0.
        first = std::min(first, count - 1);
        first = std::max<int64_t>(first, 0);
        // Keep the last page full: back off while the rows up to the extent leave part of the area empty.
        const int64_t space = axis == kColumns ? mCellAreaWidth : mCellAreaHeight;
        if (first > 0) {
            int64_t sum = 0;
            for (int64_t index = first; index < count && sum < space; ++index) {
                sum += size_internal(axis, int32_t(index));
            }
            // With 10 rows of 20 in an area of 100, a scroll to row 8 finds only 40 filled. Adding
            // rows 7, 6 and 5 brings the sum to 100, so row 5 becomes the first visible one.
            while (sum < space && first > 0) {
                --first;
                sum += size_internal(axis, int32_t(first));
            }
        }
    }
    mFirstVisible[axis] = Position(first);
    if (mFirstVisible[axis] != remembered) {
        Invalidate();
        mNeedsRecalculation = true;
    }
    return true;
}

bool cVXWinGrid::ScrollCellsVertically(int32_t rows) {
    return scroll_cells(kRows, rows);
}

bool cVXWinGrid::ScrollCellsHorizontally(int32_t columns) {
    return scroll_cells(kColumns, columns);
}

bool cVXWinGrid::ScrollPagesVertically(int32_t pages) {
    // A page is a fixed four rows here, not the number that fits the area: 3 pages move 12 rows.
    return scroll_cells(kRows, Clamp32(int64_t(pages) * 4));
}

bool cVXWinGrid::ScrollPagesHorizontally(int32_t pages) {
    return scroll_cells(kColumns, Clamp32(int64_t(pages) * 4));
}

// Puts the given line first, cut to the last line of the extent: with 10 lines, 25 becomes 9.
// Unlike scroll_cells() it does not back off to keep the last page full.
bool cVXWinGrid::scroll_to(tAxis axis, int32_t index) {
    if (index == mFirstVisible[axis]) {
        return true;
    }
    const int32_t limit = mLimit[axis];
    const bool pastLast =
        IsFlagSet(axis == kColumns ? kGridFlagDrawPastLastColumn : kGridFlagDrawPastLastRow);
    if (!(pastLast && limit <= 0)) {
        cKJRect used;
        GetCellUsedRange(used);
        const int64_t count = pastLast ? limit : int64_t(axis == kColumns ? used.right : used.bottom) + 1;
        if (index >= count) {
            index = Clamp32(count - 1);
        }
    }
    mFirstVisible[axis] = index;
    Invalidate();
    return true;
}

bool cVXWinGrid::ScrollToColumn(int32_t column) {
    return scroll_to(kColumns, column);
}

bool cVXWinGrid::ScrollToRow(int32_t row) {
    return scroll_to(kRows, row);
}

bool cVXWinGrid::ScrollToCell(int32_t column, int32_t row) {
    ScrollToColumn(column);
    ScrollToRow(row);
    return true;
}

bool cVXWinGrid::MakeCellVisible(int32_t column, int32_t row) {
    // The visibility test reads the visible counts, which are out of date while a recalculation is
    // pending.
    if (mNeedsRecalculation) {
        RecalculateAll();
    }
    if (IsCellVisible(column, row)) {
        return true;
    }
    // The distance makes the wanted row the first visible one, unless the full last page stops it
    // earlier. Columns move only if the cell is still out of view after that.
    ScrollCellsVertically(Clamp32(int64_t(row) - mFirstVisible[kRows]));
    if (!IsCellVisible(column, row)) {
        ScrollCellsHorizontally(Clamp32(int64_t(column) - mFirstVisible[kColumns]));
    }
    return true;
}

// ---- scroll bars ----

bool cVXWinGrid::TestForPossibleScrollBarAdditionOrRemoval() {
    cKJRect used;
    GetCellUsedRange(used);
    const struct {
        uint32_t flag;
        tAxis axis;
        bool vertical;
    } directions[] = {{kGridFlagVScroll, kRows, true}, {kGridFlagHScroll, kColumns, false}};
    for (const auto& direction : directions) {
        if (!IsFlagSet(direction.flag)) {
            continue;
        }
        const bool exists = (direction.vertical ? mVerticalBar : mHorizontalBar) != nullptr;
        int64_t count = 0;
        // An axis without an end always needs its bar. Otherwise a partly shown last line is
        // enough: 10 lines with 9.5 visible need one, with 10 visible they do not.
        const bool needed = !extent(direction.axis, used, count) || mVisibleCount[direction.axis] < count;
        if (needed && !exists) {
            AddScrollBar(direction.vertical, !direction.vertical);
        } else if (!needed && exists) {
            RemoveScrollBar(direction.vertical, !direction.vertical);
        }
    }
    if (mVerticalBar != nullptr || mHorizontalBar != nullptr) {
        SetScrollBarValues();
        SetScrollBarPositions();
    }
    return true;
}

bool cVXWinGrid::AddScrollBar(bool vertical, bool horizontal) {
    cIVXWinCtrlMgr* factory = KJ::WCM();
    bool acted = false;
    const struct {
        bool asked;
        uint32_t flag;
        cIVXWinScrollbar** bar;
        uint32_t id;
        int32_t direction;
        int index;
    } bars[] = {{vertical, kGridFlagVScroll, &mVerticalBar, kVerticalBarID, 2, 0},
                {horizontal, kGridFlagHScroll, &mHorizontalBar, kHorizontalBarID, 1, 1}};
    for (const auto& entry : bars) {
        if (!entry.asked || !IsFlagSet(entry.flag) || *entry.bar != nullptr) {
            continue;
        }
        acted = true;
        cIVXWinScrollbar* bar =
            factory != nullptr ? factory->CreateScrollbar(entry.id, entry.direction, 0, 100, 0) : nullptr;
        if (bar == nullptr) {
            // Not asked again: the grid lays out without this bar.
            ClearFlag(entry.flag);
            continue;
        }
        // An image set while no bar existed was only remembered; it is applied now. An empty
        // rectangle selects the whole buffer.
        if (cIVXBuffer* image = mBarImage[entry.index]) {
            const cKJRect& rect = mBarImageRect[entry.index];
            bar->ImageSetup(rect.IsEmpty() ? image->GetBufferArea() : rect, image, 0);
        }
        // Adding a child may move the focus, so the window that had it gets it back.
        cIVXWin* focus = GetFocus();
        ChildAdd(bar->AsIVXWin());
        if (focus != nullptr && GetFocus() != focus) {
            SetFocusTo(focus);
        }
        *entry.bar = bar;
    }
    if (acted) {
        mNeedsRecalculation = true;
    }
    return true;
}

// The style flags stay as they are, so TestForPossibleScrollBarAdditionOrRemoval() can bring the
// bar back once the content outgrows the area.
bool cVXWinGrid::RemoveScrollBar(bool vertical, bool horizontal) {
    bool removed = false;
    for (auto [asked, bar] : {std::pair{vertical, &mVerticalBar}, std::pair{horizontal, &mHorizontalBar}}) {
        if (asked && *bar != nullptr) {
            // The bar leaves the child list while the grid still holds its reference; only then is
            // that reference released and the pointer cleared.
            ChildDelete((*bar)->AsIVXWin());
            (*bar)->Release();
            *bar = nullptr;
            removed = true;
        }
    }
    if (removed) {
        mNeedsRecalculation = true;
    }
    return true;
}

bool cVXWinGrid::SetScrollBarValues() {
    cKJRect used;
    GetCellUsedRange(used);
    // A new range moves the bar's value, and the bar reports that; it is no scrolling of the user's.
    mUpdatingBars = true;
    const struct {
        cIVXWinScrollbar* bar;
        tAxis axis;
    } bars[] = {{mVerticalBar, kRows}, {mHorizontalBar, kColumns}};
    for (const auto& entry : bars) {
        const float visible = mVisibleCount[entry.axis];
        // A visible count of zero would divide by zero in the page count below.
        if (entry.bar == nullptr || !(entry.axis == kRows ? visible > 0.0f : visible != 0.0f)) {
            continue;
        }
        int64_t count = 0;
        if (!extent(entry.axis, used, count)) {
            entry.bar->SetMinMax(0, int32_t(visible));
            entry.bar->SetLineAndPageCount(0x7FFFFFFF, 0x7FFFFFFF);
        } else {
            // 100 lines with 9.5 visible give a maximum of 100 - 9 = 91 and 1 + 10 = 11 pages.
            // When everything fits, the maximum is 0.
            const int64_t maximum = std::max<int64_t>(count - int64_t(visible), 0);
            entry.bar->SetMinMax(0, Clamp32(maximum));
            const double pages = 1.0 + std::trunc(double(count) / double(visible));
            entry.bar->SetLineAndPageCount(uint32_t(maximum),
                                           uint32_t(std::clamp(pages, 0.0, double(UINT32_MAX))));
        }
        // Comes after the range, which may have moved the value, and puts the bar back on the
        // grid's own position.
        entry.bar->SetValue(mFirstVisible[entry.axis]);
    }
    mUpdatingBars = false;
    return true;
}

bool cVXWinGrid::SetScrollBarPositions() {
    const int32_t width = GetW();
    const int32_t height = GetH();
    const int32_t outline = IsFlagSet(kGridFlagDrawOutline) ? 1 : 0;
    if (mVerticalBar != nullptr) {
        cIVXWin* bar = mVerticalBar->AsIVXWin();
        // The vertical bar starts below the column headings: a gutter of 2, a header of 20 and an
        // outline of 1 give 23. It stops above the horizontal bar, which in turn ends left of it,
        // so the two do not overlap in the corner.
        const int32_t top = IsFlagSet(kGridFlagColHeading) ? mGutters[1] + mColumnHeaderHeight + outline : 0;
        const int32_t bottom =
            mHorizontalBar != nullptr ? height - mHorizontalBar->AsIVXWin()->GetH() : height;
        bar->SetArea(width - bar->GetW(), top, width, bottom);
    }
    if (mHorizontalBar != nullptr) {
        cIVXWin* bar = mHorizontalBar->AsIVXWin();
        // The row headings take one unit more than the column headings do: 2 + 30 + 1 + 1 = 34
        // with an outline.
        const int32_t left = IsFlagSet(kGridFlagRowHeading) ? mGutters[0] + mRowHeaderWidth + 1 + outline : 0;
        const int32_t right = mVerticalBar != nullptr ? width - mVerticalBar->AsIVXWin()->GetW() : width;
        bar->SetArea(left, height - bar->GetH(), right, height);
    }
    return true;
}

bool cVXWinGrid::SetScrollBarImageVertical(cIVXBuffer* image, const cKJRect& rect) {
    // The new reference is taken before the old one is dropped, so setting the image already held
    // cannot destroy it in between. A null image just lets go of the old one.
    if (image != nullptr) {
        image->AddRef();
    }
    if (mBarImage[0] != nullptr) {
        mBarImage[0]->Release();
    }
    mBarImage[0] = image;
    mBarImageRect[0] = rect;
    if (image != nullptr && mVerticalBar != nullptr) {
        mVerticalBar->ImageSetup(rect.IsEmpty() ? image->GetBufferArea() : rect, image, 0);
    }
    return true;
}

bool cVXWinGrid::SetScrollBarImageHorizontal(cIVXBuffer* image, const cKJRect& rect) {
    if (image != nullptr) {
        image->AddRef();
    }
    if (mBarImage[1] != nullptr) {
        mBarImage[1]->Release();
    }
    mBarImage[1] = image;
    mBarImageRect[1] = rect;
    if (image != nullptr && mHorizontalBar != nullptr) {
        mHorizontalBar->ImageSetup(rect.IsEmpty() ? image->GetBufferArea() : rect, image, 0);
    }
    return true;
}
