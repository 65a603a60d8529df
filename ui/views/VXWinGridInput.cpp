// The grid's input: keys, arrows and pages, presses with the double-click stopwatch, hover, the wheel,
// the hit test and the drop-down mode's routing.
#include <algorithm>
#include <cmath>

#include "framework/KJWinProcInterfaces.h"
#include "framework/VXWinMgr.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/views/VXWinGrid.h"

namespace {

constexpr uint32_t kKeyEscape = 27;
constexpr uint32_t kKeyPageUp = 33;
constexpr uint32_t kKeyPageDown = 34;
constexpr uint32_t kKeyEnd = 35;
constexpr uint32_t kKeyHome = 36;
constexpr uint32_t kKeyLeft = 37;
constexpr uint32_t kKeyUp = 38;
constexpr uint32_t kKeyRight = 39;
constexpr uint32_t kKeyDown = 40;
constexpr uint32_t kKeyInsert = 45;
// The modifiers are bits and may be combined. VXOnMouseDownL compares the masked value as a whole,
// so Shift with Control, which is 3, matches neither the Shift nor the Control case.
constexpr uint32_t kModifierShift = 1;
constexpr uint32_t kModifierControl = 2;
constexpr uint32_t kModifierOption = 4;
constexpr uint32_t kDoubleClickMilliseconds = 500;
// The last index an unbounded arrow reaches: one more would overflow, and 0x7FFFFFFF asks for placement.
constexpr int32_t kLastArrowIndex = 2147483646;

// The zone has to match along with the cell: the heading of column 3 is reported as column 3, row
// 0, which is also the position of a real cell.
bool SameTarget(const cIVXWinGrid::CursorHitTestResultData& record, cIVXWinGrid::CursorHitTestResult result,
                const cIVXWinGrid::CellCoordinates& cell) {
    return record.result == result && record.cell.column == cell.column && record.cell.row == cell.row;
}

} // namespace

// The pointer is turned into the interface type before it becomes a number, because the receiver
// has to cast it back to exactly that type and a base's address may differ from the object's. The
// data often points to a local of the caller, so it is valid during the call only.
void cVXWinGrid::notify(uint32_t type, uintptr_t data) {
    SendMsg(GetNotificationTarget(), type, reinterpret_cast<uintptr_t>(static_cast<cIVXWinGrid*>(this)), data,
            0);
}

// Message receivers may let go of the grid while one of its handlers is still running. The
// handlers keep this hold until they return, so that the members they use after a notification
// still exist.
cKJAutoRefCount<cIVXWin> cVXWinGrid::hold_self() {
    // A window nobody holds yet (a count of 0) would be destroyed when its own hold ends.
    return cKJAutoRefCount<cIVXWin>(mRefCount > 0 ? this : nullptr);
}

// ---- keys ----

bool cVXWinGrid::VXOnKeyDown(uint32_t key, uint32_t modifiers) {
    if (!IsEnabled()) {
        return true;
    }
    const cKJAutoRefCount<cIVXWin> held = hold_self();
    switch (key) {
    case kKeyEscape:
        // Escape reaches the target twice: here as a plain key message and below as the grid's own
        // notification.
        SendMsg(GetNotificationTarget(), kWinMsgKeyDown, kKeyEscape, modifiers, 0);
        break;
    case kKeyPageUp:
        (modifiers & kModifierOption) != 0 ? DoPageLeft() : DoPageUp();
        break;
    case kKeyPageDown:
        (modifiers & kModifierOption) != 0 ? DoPageRight() : DoPageDown();
        break;
    // Each axis is decided for itself. Without its draw-past flag the grid goes to the last used
    // index; with the flag and a limit of 100 it goes to 99; with the flag and no limit there is
    // no end to go to, and the axis stays put.
    case kKeyEnd: {
        cKJRect used;
        GetCellUsedRange(used);
        const struct {
            uint32_t flag;
            tAxis axis;
            int32_t lastUsed;
        } axes[] = {{kGridFlagDrawPastLastColumn, kColumns, used.right},
                    {kGridFlagDrawPastLastRow, kRows, used.bottom}};
        for (const auto& entry : axes) {
            const int32_t limit = mLimit[entry.axis];
            if (!IsFlagSet(entry.flag)) {
                scroll_to(entry.axis, entry.lastUsed);
            } else if (limit != -1 && limit != 0) {
                scroll_to(entry.axis, limit - 1);
            }
        }
        break;
    }
    case kKeyHome:
        ScrollToCell(0, 0);
        break;
    case kKeyLeft:
    case kKeyUp:
    case kKeyRight:
    case kKeyDown:
        DoArrowKey(key, modifiers);
        break;
    case kKeyInsert:
        mStyleFlags ^= kGridFlagInsMode;
        break;
    default:
        break;
    }
    // Sent after the key has taken effect, and also for keys the grid does not handle itself.
    notify(kGridMsgKeyDown, key);
    return true;
}

bool cVXWinGrid::VXOnKeyUp(uint32_t key, uint32_t modifiers) {
    // Other keys count as handled without being passed on.
    if (key != kKeyEscape || !IsEnabled()) {
        return true;
    }
    const cKJAutoRefCount<cIVXWin> held = hold_self();
    return SendMsg(GetNotificationTarget(), kWinMsgKeyUp, kKeyEscape, modifiers, 0);
}

bool cVXWinGrid::DoPageUpDown(bool up) {
    // The count may have a fraction; cutting it off pages by whole rows, so 7.6 rows in view
    // scroll by 7.
    const int32_t rows = int32_t(mVisibleCount[kRows]);
    return ScrollCellsVertically(up ? -rows : rows);
}

bool cVXWinGrid::DoPageLeftRight(bool left) {
    const int32_t columns = int32_t(mVisibleCount[kColumns]);
    return ScrollCellsHorizontally(left ? -columns : columns);
}

// Moves the index by one and tells whether the key press counts. At an end that stops it, the
// index is unchanged and a sound is played.
bool cVXWinGrid::arrow_step(tAxis axis, bool forward, int32_t& index) {
    if (!forward) {
        if (index > 0) {
            --index;
            return true;
        }
        VXPlaySound(kGridSoundCannotMove);
        return false;
    }
    const int32_t limit = mLimit[axis];
    const bool pastLast =
        IsFlagSet(axis == kColumns ? kGridFlagDrawPastLastColumn : kGridFlagDrawPastLastRow);
    if ((limit == -1 || limit == 0) && pastLast) {
        if (index >= kLastArrowIndex) {
            VXPlaySound(kGridSoundCannotMove);
            return false;
        }
        ++index;
        return true;
    }
    cKJRect used;
    GetCellUsedRange(used);
    // One past the last index that can be reached: a limit of 10 allows up to 9, and a last used
    // column of 5 gives 6. The sum is made in 64 bits because the used edge may be the largest
    // index.
    const int64_t end = pastLast ? int64_t(limit) : int64_t(axis == kColumns ? used.right : used.bottom) + 1;
    if (int64_t(index) < end - 1) {
        ++index;
        return true;
    }
    if (!pastLast) {
        // At the end the current cell is taken again, as if it had moved.
        return true;
    }
    VXPlaySound(kGridSoundCannotMove);
    return false;
}

bool cVXWinGrid::DoArrowKey(uint32_t key, uint32_t modifiers) {
    // The selection's last cell serves as the current one, so the keys continue from there.
    CellCoordinates cell = mSelection.empty() ? CellCoordinates{0, 1} : mSelection.back();
    bool moved = false;
    switch (key) {
    case kKeyLeft:
        moved = arrow_step(kColumns, false, cell.column);
        break;
    case kKeyUp:
        moved = arrow_step(kRows, false, cell.row);
        break;
    case kKeyRight:
        moved = arrow_step(kColumns, true, cell.column);
        break;
    case kKeyDown:
        moved = arrow_step(kRows, true, cell.row);
        break;
    default:
        return false;
    }
    if (!moved) {
        return false;
    }
    const cKJAutoRefCount<cIVXWin> held = hold_self();
    if ((modifiers & kModifierShift) == 0) {
        // With Shift held the old cells stay, and the new one is added to them.
        empty_selection();
    }
    // The message gets a copy, so a receiver that writes to it cannot change the cell selected
    // below. It is sent before the cell joins the selection.
    CellCoordinates named = cell;
    notify(kGridMsgSelectionChanged, reinterpret_cast<uintptr_t>(&named));
    AddCellToSelection(cell.column, cell.row, true);
    // Read after the notification, whose receiver may have scrolled the grid.
    const int32_t firstColumn = mFirstVisible[kColumns];
    const int32_t firstRow = mFirstVisible[kRows];
    const float columns = mVisibleCount[kColumns];
    const float rows = mVisibleCount[kRows];
    if (key == kKeyLeft && cell.column < firstColumn) {
        ScrollToColumn(cell.column);
    } else if (key == kKeyUp && cell.row < firstRow) {
        ScrollToRow(cell.row);
    } else if (key == kKeyRight && double(cell.column) >= double(firstColumn) + columns) {
        // Puts the new cell at the end of the view. With column 12 and 4.5 columns in view, 12 -
        // 4.5 + 1 is 8.5, so column 8 becomes the first. Doubles are used because a float cannot
        // hold large indexes exactly.
        ScrollToColumn(int32_t(std::trunc(double(cell.column) - columns + 1.0)));
    } else if (key == kKeyDown && double(cell.row) >= double(firstRow) + rows) {
        ScrollToRow(int32_t(std::trunc(double(cell.row) - rows + 1.0)));
    }
    SetScrollBarValues();
    mNeedsRecalculation = true;
    Invalidate();
    return true;
}

// ---- the mouse ----

bool cVXWinGrid::VXOnMouseDownL(int32_t x, int32_t y, uint32_t modifiers) {
    if (!IsEnabled()) {
        return true;
    }
    const cKJAutoRefCount<cIVXWin> held = hold_self();
    if (in_drop_down()) {
        return drop_down_input(kWinMsgMouseDownL, x, y, modifiers);
    }
    bool doubleClick = false;
    // Being quick enough makes a press just a candidate. Whether it hit the same target is known
    // after the hit test below.
    if (mClickTimer.IsTimerRunning() && mClickTimer.GetElapsedTime() < kDoubleClickMilliseconds) {
        mClickTimer.Reset();
        doubleClick = true;
    } else {
        mClickTimer.Restart();
    }
    CursorHitTestResult result = kHitTestNone;
    CellCoordinates cell;
    DoCursorHitTest(x, y, result, cell);
    // Other modifier bits are masked off, so they do not keep a press from counting as a plain
    // one.
    const uint32_t keys = modifiers & (kModifierShift | kModifierControl | kModifierOption);
    cKJRect used;
    GetCellUsedRange(used);
    if (result == kHitTestRowHeading) {
        empty_selection();
        select_block(used.left, cell.row, used.right, cell.row);
    } else if (result == kHitTestColumnHeading) {
        empty_selection();
        select_block(cell.column, used.top, cell.column, used.bottom);
    } else if (result == kHitTestCell && keys == kModifierShift) {
        if (mSelection.empty()) {
            append_to_selection(cell.column, cell.row);
            Invalidate();
        } else {
            // Copied by value, because select_block changes the list it comes from. The smaller
            // and larger coordinates then give the corners: anchor 5, 2 and press 3, 4 select
            // columns 3 to 5 and rows 2 to 4.
            const CellCoordinates anchor = mSelection.back();
            select_block(std::min(anchor.column, cell.column), std::min(anchor.row, cell.row),
                         std::max(anchor.column, cell.column), std::max(anchor.row, cell.row));
        }
    } else if (result == kHitTestCell && keys == kModifierControl) {
        AddCellToSelection(cell.column, cell.row, !GetCellIsSelected(cell.column, cell.row));
    } else if (result == kHitTestCell && keys == 0) {
        ClearSelection();
        AddCellToSelection(cell.column, cell.row, true);
    }
    // Compared before mLastClick is overwritten. The new value must be in place before the
    // messages, which carry a pointer to it.
    const bool sameTarget = SameTarget(mLastClick, result, cell);
    doubleClick = doubleClick && sameTarget;
    mLastClick = {result, cell};
    if (doubleClick) {
        // A double click replaces the click message and does not add to it.
        notify(kGridMsgDoubleClick, reinterpret_cast<uintptr_t>(&mLastClick));
        return true;
    }
    notify(kGridMsgClick, reinterpret_cast<uintptr_t>(&mLastClick));
    if (!sameTarget) {
        CellCoordinates named = cell;
        notify(kGridMsgSelectionChanged, reinterpret_cast<uintptr_t>(&named));
        Invalidate();
    }
    return true;
}

// Selects a block with both ends included, column by column. The 64-bit counters can step past the
// largest 32-bit index and so end the loops there. Reversed edges select nothing.
void cVXWinGrid::select_block(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    Invalidate();
    for (int64_t column = left; column <= right; ++column) {
        for (int64_t row = top; row <= bottom; ++row) {
            // At the maximum every further cell is refused; under the column rule the rest of the column
            // is selected once one of its cells is, and under the row rule the rest of the columns once
            // the first has been walked. Stopping there changes nothing and spares a walk over a span of
            // indexes that may be as wide as the used range.
            if (int64_t(mSelection.size()) >= mSelectionMaximum) {
                return;
            }
            AddCellToSelection(int32_t(column), int32_t(row), true);
            if (mSelectionRule == kSelectByColumn) {
                break;
            }
        }
        if (mSelectionRule == kSelectByRow) {
            return;
        }
    }
}

bool cVXWinGrid::VXOnMouseUpL(int32_t x, int32_t y, uint32_t modifiers) {
    if (!IsEnabled()) {
        return true;
    }
    const cKJAutoRefCount<cIVXWin> held = hold_self();
    if (in_drop_down()) {
        return drop_down_input(kWinMsgMouseUpL, x, y, modifiers);
    }
    return true;
}

bool cVXWinGrid::VXOnMouseMove(int32_t x, int32_t y, uint32_t modifiers) {
    const cKJAutoRefCount<cIVXWin> held = hold_self();
    if (in_drop_down()) {
        return IsEnabled() ? drop_down_input(kWinMsgMouseMove, x, y, modifiers) : true;
    }
    CursorHitTestResult result = kHitTestNone;
    CellCoordinates cell;
    // A point in no zone leaves the last hover as it was.
    if (!DoCursorHitTest(x, y, result, cell)) {
        return true;
    }
    if ((result == kHitTestRowHeading || result == kHitTestColumnHeading || result == kHitTestCell) &&
        !SameTarget(mLastHover, result, cell)) {
        // A local copy goes out with the message, so a nested mouse move that changes mLastHover
        // does not alter what the receiver reads. The member is set first, so such a move over the
        // same target sends nothing.
        CursorHitTestResultData record{result, cell};
        mLastHover = record;
        notify(kGridMsgHover, reinterpret_cast<uintptr_t>(&record));
        return true;
    }
    // The corner and the outside are remembered without a message, so coming back to the former
    // cell is reported again.
    mLastHover = {result, cell};
    return true;
}

bool cVXWinGrid::VXOnMouseWheel(int32_t, int32_t, uint32_t, int32_t delta) {
    // A positive delta scrolls to lower rows. The division cuts towards zero: 250 gives -2, and
    // anything below 100 does not scroll.
    ScrollCellsVertically(-delta / 100);
    return true;
}

bool cVXWinGrid::VXOnSetFocus(cIVXWin* previous) {
    if (IsFlagSet(kGridFlagEdit)) {
        Invalidate();
    }
    return cVXWin::VXOnSetFocus(previous);
}

bool cVXWinGrid::VXOnKillFocus(cIVXWin* next) {
    if (IsFlagSet(kGridFlagEdit)) {
        Invalidate();
    }
    return cVXWin::VXOnKillFocus(next);
}

// ---- the hit test ----

bool cVXWinGrid::DoCursorHitTest(int32_t x, int32_t y, CursorHitTestResult& result, CellCoordinates& cell) {
    result = kHitTestNone;
    cell = {0, 0};
    // All four edges count as inside.
    auto inside = [x, y](const cKJRect& area) {
        return x >= area.left && x <= area.right && y >= area.top && y <= area.bottom;
    };
    cKJRect area;
    GetGridArea(area);
    if (!inside(area)) {
        // Outside is an answer of its own and returns true; the result is false only if no zone
        // was found.
        result = kHitTestOutside;
        return true;
    }
    GetCellArea(area);
    if (inside(area)) {
        result = kHitTestCell;
    } else if (IsFlagSet(kGridFlagColHeading) && IsFlagSet(kGridFlagRowHeading)) {
        // Unlike the areas above, the bands leave out their far edge: a gutter of 2 and a height
        // of 20 cover 2 to 21. The sum is made in 64 bits so that it cannot overflow.
        const bool columnBand = y >= mGutters[1] && int64_t(y) < int64_t(mGutters[1]) + mColumnHeaderHeight;
        const bool rowBand = x >= mGutters[0] && int64_t(x) < int64_t(mGutters[0]) + mRowHeaderWidth;
        if (columnBand && rowBand) {
            result = kHitTestCorner;
        } else if (columnBand) {
            result = kHitTestColumnHeading;
        } else if (rowBand) {
            result = kHitTestRowHeading;
        }
    }
    if (result == kHitTestRowHeading || result == kHitTestColumnHeading || result == kHitTestCell) {
        // Only the columns and rows in view are tried. The first visible column (row) starts at the cell
        // area's edge, as its GetCellRect does, and each further one follows by its size, so a far scroll
        // position costs no more than the first.
        const struct {
            tAxis axis;
            int32_t point;
            int32_t start;
            int32_t* index;
        } axes[] = {{kColumns, x, area.left, &cell.column}, {kRows, y, area.top, &cell.row}};
        for (const auto& entry : axes) {
            const int64_t first = mFirstVisible[entry.axis];
            // Rounding up takes in a column that is partly in view: from 10 with 4.3 in view,
            // columns 10 to 14 are tried. The end is held to one past the largest index, so the
            // narrowing in the loop is exact.
            const int64_t end = std::min<int64_t>(
                first + int64_t(std::ceil(double(mVisibleCount[entry.axis]))), int64_t(INT32_MAX) + 1);
            int64_t edge = entry.start;
            for (int64_t index = first; index < end; ++index) {
                edge += size_internal(entry.axis, int32_t(index));
                // A point on a boundary belongs to the next column: from 30 with widths 50 and 80,
                // x of 79 is in the first and 80 in the second.
                if (edge > entry.point) {
                    *entry.index = int32_t(index);
                    break;
                }
            }
        }
        if (result == kHitTestColumnHeading) {
            // A heading has no position across its axis. Setting it to 0 lets SameTarget recognise
            // the same heading after the grid has scrolled the other way.
            cell.row = 0;
        } else if (result == kHitTestRowHeading) {
            cell.column = 0;
        }
    }
    return result != kHitTestNone;
}

// ---- drop-down mode ----

bool cVXWinGrid::MakeDropDown() {
    SetFlag(kGridFlagDropDownMenu);
    return true;
}

// The flag alone does not reroute input; the grid must hold the mouse capture too. This is why
// forward_to_bar takes the capture back after lending it out.
bool cVXWinGrid::in_drop_down() {
    return IsFlagSet(kGridFlagDropDownMenu) && VXAmCapturing();
}

// Offers the message to the vertical bar first, then to the horizontal one. The return value says
// whether a bar received it, and answer is written in that case only.
bool cVXWinGrid::forward_to_bar(uint32_t type, int32_t x, int32_t y, uint32_t modifiers, bool& answer) {
    for (cIVXWinScrollbar* candidate : {mVerticalBar, mHorizontalBar}) {
        if (candidate == nullptr) {
            continue;
        }
        // The bar's handler may change the grid and its bars: the bar is held, and nothing of the grid
        // read before the call is used after it.
        const cKJAutoRefCount<cIVXWin> bar(candidate->AsIVXWin());
        int32_t barX = x;
        int32_t barY = y;
        // A bar counts as hit from 0 up to, but not including, its width and height. If the
        // conversion fails, the next bar is tried.
        if (!WindowToWindowCoordinates(bar, barX, barY) || barX < 0 || barX >= bar->GetW() || barY < 0 ||
            barY >= bar->GetH()) {
            continue;
        }
        cIVXWinMgr* manager = GetWindowManager();
        if (manager == nullptr) {
            return false;
        }
        // The bar gets the capture before the message, so that it handles the press or drag as its
        // owner.
        manager->VXSetCapture(bar);
        // The low 16 modifier bits travel in the upper half of the last value: a modifier of 1
        // becomes 0x10000.
        cVXMessage message{type, uint32_t(barX), uint32_t(barY), uintptr_t(modifiers & 0xFFFF) << 16};
        answer = bar->DoMessage(message);
        // The bar's handler may have closed the grid, ended the drop-down mode or moved the grid
        // to another manager. Taking the capture back in such a case would seize the mouse for a
        // menu that is gone.
        if (IsWindowValid(this) && IsFlagSet(kGridFlagDropDownMenu) && GetWindowManager() == manager) {
            manager->VXSetCapture(this);
        }
        return true;
    }
    return false;
}

bool cVXWinGrid::drop_down_input(uint32_t type, int32_t x, int32_t y, uint32_t modifiers) {
    // Outside the window a press asks for dismissal, while moves and releases are swallowed.
    if (!IsPointInWindowWindowCoordinates(x, y)) {
        if (type == kWinMsgMouseDownL) {
            notify(kGridMsgDropDownDismiss, 0);
        }
        return true;
    }
    bool answer = true;
    if (forward_to_bar(type, x, y, modifiers, answer)) {
        return answer;
    }
    // A press inside selects nothing yet: the cell is picked by moving and confirmed by the
    // release.
    if (type == kWinMsgMouseDownL) {
        return true;
    }
    CursorHitTestResult result = kHitTestNone;
    CellCoordinates cell;
    const bool hit = DoCursorHitTest(x, y, result, cell);
    if (type == kWinMsgMouseMove) {
        // mLastClick doubles as the highlighted cell here, so moving within one cell does not
        // rebuild the selection. No message is sent until the button is released.
        if (result == kHitTestCell && !SameTarget(mLastClick, result, cell)) {
            ClearSelection();
            AddCellToSelection(cell.column, cell.row, true);
            mLastClick = {kHitTestCell, cell};
        }
    } else if (hit) {
        // What remains is the release. It reports the target under the pointer as a click,
        // headings and corner included.
        mLastClick = {result, cell};
        notify(kGridMsgClick, reinterpret_cast<uintptr_t>(&mLastClick));
    }
    return true;
}
