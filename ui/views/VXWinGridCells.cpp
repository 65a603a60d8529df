/*
 * Puts child windows into grid cells and keeps three records of each in step: the cell record with
 * the window and its fit flags, the registry with the window's column and row, and the window
 * tree. SetCellWindow empties the cell, stores the record and then has DoWindowAddition add the
 * child and its registry entry; DoWindowRemoval takes both back. Placement picks windows by the
 * registry's position but fits them by the cell record, so code that moves a record must call
 * DoCellWindowMove before the next PlaceAllCellWindows. The text functions at the end sit on top
 * of this and fill a cell with an editor window.
 */
#include <algorithm>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJWinProcInterfaces.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/views/VXWinGrid.h"

// Cell windows: child windows of the grid that sit over their cells while these are in view. The cell
// record holds no reference on its window; the registry holds one, so a window that someone else takes
// out of the window tree stays a valid object until its cell lets it go.

cVXWinGrid::tCellWindows::iterator cVXWinGrid::find_window(cIVXWin* window) {
    // The registry is sorted by window pointer. The search stops at the first entry not below the
    // key, which for an absent window is its larger neighbour or the end, hence the comparison
    // afterwards.
    const auto found = std::lower_bound(
        mCellWindows.begin(), mCellWindows.end(), window,
        [](const std::pair<cIVXWin*, tCellWindowEntry>& entry, cIVXWin* key) { return entry.first < key; });
    return found != mCellWindows.end() && found->first == window ? found : mCellWindows.end();
}

bool cVXWinGrid::SetCellWindow(int32_t column, int32_t row, cIVXWin* window, bool fitWidth, bool fitHeight,
                               int32_t mode) {
    if (window != nullptr) {
        // A window can be in one cell only, and the grid cannot hold itself or a window it sits in.
        if (find_window(window) != mCellWindows.end()) {
            return false;
        }
        for (cIVXWin* up = this; up != nullptr; up = up->GetParentWin()) {
            if (up == window) {
                return false;
            }
        }
    }
    place_automatically(column, row);
    if (!IsCellWithinBounds(column, row)) {
        ClearCell(column, row);
        return false;
    }
    if (window == nullptr) {
        ClearCell(column, row);
    } else {
        // Holds the window while the old cell is emptied and until the registry has its own
        // reference. The Release below ends this hold on success and failure alike, so a refused
        // window that nobody else holds does not outlive the call.
        window->AddRef();
        // Mode 0 becomes 1, which empties the cell in place; modes 2 to 5 shift its neighbours by
        // one instead.
        MakeRoom(column, row, 1, mode == 0 ? 1 : mode);
        // The shift can leave the old record where it was: mode 2 at column 0 has no lower column
        // to move it to, so MakeRoom takes no step. What is still here must go before the new
        // record is stored.
        if (CellData* left = find_cell(column, row)) {
            DisposeOfCellData(column, row, left, true);
            erase_cell_entry(column, row);
        }
        auto* record = new CellData(kCellTypeWindow, column, row, window, nullptr, nullptr);
        // Bit 0 stands for fitting the width and bit 1 for the height, so height alone gives 2.
        // PlaceAllCellWindows reads the same bits back.
        record->mFlags = (fitWidth ? 1u : 0u) | (fitHeight ? 2u : 0u);
        bool added = store_cell(column, row, record);
        if (!added) {
            delete record;
        } else if (!DoWindowAddition(column, row, window, fitWidth, fitHeight)) {
            // Not a child: the cell would show nothing and the registry would hold a stranger.
            erase_cell_entry(column, row);
            delete record;
            added = false;
        }
        window->Release();
        // Runs after a failed addition too, because MakeRoom may already have shifted or emptied
        // cells.
        mNeedsRecalculation = true;
        Invalidate();
        if (!added) {
            return false;
        }
    }
    mRecentColumn = column;
    mRecentRow = row;
    return true;
}

// A given window is looked up by pointer. With null the id decides, and if several windows share
// it, the first in pointer order wins. Either output may be null, and neither is written when the
// answer is false.
bool cVXWinGrid::IsWindowACellWindow(cIVXWin* window, uint32_t id, int32_t* column, int32_t* row) {
    const tCellWindowEntry* found = nullptr;
    if (window != nullptr) {
        const auto entry = find_window(window);
        if (entry != mCellWindows.end()) {
            found = &entry->second;
        }
    } else {
        for (const auto& [registered, entry] : mCellWindows) {
            if (IsWindowValid(registered) && registered->GetID() == id) {
                found = &entry;
                break;
            }
        }
    }
    if (found == nullptr) {
        return false;
    }
    if (column != nullptr) {
        *column = found->column;
    }
    if (row != nullptr) {
        *row = found->row;
    }
    return true;
}

// Makes the window a child first and registers it second, so a refused ChildAdd leaves no entry
// and no reference to take back.
bool cVXWinGrid::DoWindowAddition(int32_t column, int32_t row, cIVXWin* window, bool fitWidth,
                                  bool fitHeight) {
    window->SendToBack();
    window->SetFlag(kWinFlagSortable, false);
    if (!ChildAdd(window)) {
        return false;
    }
    window->AddRef();
    // Inserting at the lower bound keeps the order that find_window's binary search depends on.
    // The last field starts as false; edit_cell_text sets it for editors the grid made itself.
    mCellWindows.insert(std::lower_bound(mCellWindows.begin(), mCellWindows.end(), window,
                                         [](const auto& entry, cIVXWin* key) { return entry.first < key; }),
                        {window, {column, row, false}});
    // The result is ignored on purpose: before the grid is initialised nothing can be placed, yet
    // the window has been added.
    PlaceCellWindow(column, row, window, fitWidth, fitHeight);
    return true;
}

bool cVXWinGrid::DoWindowRemoval(int32_t /*column*/, int32_t /*row*/, cIVXWin* window) {
    const auto entry = find_window(window);
    if (entry == mCellWindows.end()) {
        return false;
    }
    // Read before the erase, which ends the iterator.
    const bool made = entry->second.made;
    mCellWindows.erase(entry);
    // A window someone else already took out of the tree is no child any more.
    if (IsWindowValid(window)) {
        ChildRemove(window);
        if (made) {
            // Its caret timer holds it too; nobody else will end it.
            window->Shutdown();
        }
    }
    // Gives back the registry's reference. It has to come last, since the window may be destroyed
    // here and the calls above still need it.
    window->Release();
    return true;
}

void cVXWinGrid::place_in_range(const cKJRect& range, int32_t column, int32_t row, cIVXWin* window,
                                bool fitWidth, bool fitHeight, const cKJRect* rectInView) {
    // The range includes its right and bottom edges, so a cell in the last column in view still
    // shows its window.
    if (column < range.left || column > range.right || row < range.top || row > range.bottom) {
        window->HideWindow();
        return;
    }
    cKJRect rect;
    if (rectInView != nullptr) {
        rect = *rectInView;
    } else {
        GetCellRect(column, row, rect);
    }
    // Gutters are ordered left, top, right, bottom. A cell from 100 to 180 with side gutters of 2
    // and 3 leaves 102 to 177 for the window. Without a fit flag the window keeps its own size and
    // just starts at this corner.
    const cKJRect inner{rect.left + mCellGutters[0], rect.top + mCellGutters[1], rect.right - mCellGutters[2],
                        rect.bottom - mCellGutters[3]};
    window->ShowWindow();
    window->VXWinMoveTo(inner.left, inner.top);
    if (fitWidth) {
        window->SetW(inner.Width());
    }
    if (fitHeight) {
        window->SetH(inner.Height());
    }
}

bool cVXWinGrid::PlaceCellWindow(int32_t column, int32_t row, cIVXWin* window, bool fitWidth,
                                 bool fitHeight) {
    if (!get_init_flag() || window == nullptr || !IsWindowValid(window)) {
        return false;
    }
    cKJRect range;
    GetCellVisibleRange(range);
    place_in_range(range, column, row, window, fitWidth, fitHeight);
    return true;
}

bool cVXWinGrid::PlaceAllCellWindows() {
    if (!get_init_flag()) {
        return false;
    }
    cKJRect range;
    GetCellVisibleRange(range);
    // The edges of the columns and rows in view, summed once for all windows (as GetCellRect has them).
    cKJRect cellArea;
    GetCellArea(cellArea);
    // Returns one more edge than there are columns or rows: from 10 with sizes 50 and 80 it gives
    // 10, 60, 140. The 64-bit index lets the loop end when the last index is the largest 32-bit
    // one, and the cap bounds the list for a very large range.
    const auto edges = [this](tAxis axis, int32_t start, int32_t first, int32_t last) {
        std::vector<int32_t> at{start};
        for (int64_t index = first; index <= last && at.size() < 4096; ++index) {
            const int32_t size = axis == kColumns ? GetColumnWidthInternal(int32_t(index))
                                                  : GetRowHeightInternal(int32_t(index));
            at.push_back(at.back() + size);
        }
        return at;
    };
    const std::vector<int32_t> xs = edges(kColumns, cellArea.left, range.left, range.right);
    const std::vector<int32_t> ys = edges(kRows, cellArea.top, range.top, range.bottom);
    for (const auto& [window, entry] : mCellWindows) {
        // An entry's place is its cell's: a window already hidden out of view needs nothing, which keeps
        // the cost of a long list of windows near that of the few in view.
        const bool inView = entry.column >= range.left && entry.column <= range.right &&
                            entry.row >= range.top && entry.row <= range.bottom;
        if (!inView && !window->GetFlag(kWinFlagVisible)) {
            continue;
        }
        const CellData* cell = find_cell(entry.column, entry.row);
        if (cell == nullptr || cell->mType != kCellTypeWindow || cell->mValue == nullptr) {
            continue;
        }
        auto* held = static_cast<cIVXWin*>(cell->mValue);
        if (!IsWindowValid(held)) {
            continue;
        }
        // Taken in 64 bits, as the distance between two 32-bit indexes may not fit in 32.
        const int64_t x = int64_t(cell->mColumn) - range.left;
        const int64_t y = int64_t(cell->mRow) - range.top;
        cKJRect rect;
        const cKJRect* known = nullptr;
        // Both sides of the cell need an edge: three edges cover offsets 0 and 1. Cells past the
        // cap keep a null rectangle, and place_in_range then asks GetCellRect.
        if (x >= 0 && y >= 0 && x + 1 < int64_t(xs.size()) && y + 1 < int64_t(ys.size())) {
            rect = {xs[size_t(x)], ys[size_t(y)], xs[size_t(x) + 1], ys[size_t(y) + 1]};
            known = &rect;
        }
        place_in_range(range, cell->mColumn, cell->mRow, held, (cell->mFlags & 1u) != 0,
                       (cell->mFlags & 2u) != 0, known);
    }
    return true;
}

// Updates the registry from the record's own column and row, so these must be set before the call.
// The window stays where it is on screen until it is next placed.
bool cVXWinGrid::DoCellWindowMove(const CellData& cell) {
    if (cell.mType != kCellTypeWindow) {
        return false;
    }
    const auto entry = find_window(static_cast<cIVXWin*>(cell.mValue));
    if (entry == mCellWindows.end()) {
        return false;
    }
    entry->second.column = cell.mColumn;
    entry->second.row = cell.mRow;
    return true;
}

// Widens columns to their widest valid cell window and never narrows them: a cached width of 90
// stays when the widest window has 70. A column without such windows keeps -1 in widest and is
// skipped.
bool cVXWinGrid::ResizeColumnToFitCellWindows(int32_t first, int32_t count) {
    bool changed = false;
    for (int64_t index = first; index < int64_t(first) + count && index <= INT32_MAX; ++index) {
        const int32_t column = int32_t(index);
        int32_t widest = -1;
        for (int32_t row : mCells.RowsOfColumn(column)) {
            const CellData* cell = find_cell(column, row);
            if (cell != nullptr && cell->mType == kCellTypeWindow && cell->mValue != nullptr &&
                IsWindowValid(static_cast<cIVXWin*>(cell->mValue))) {
                widest = std::max(widest, static_cast<cIVXWin*>(cell->mValue)->GetW());
            }
        }
        if (widest < 0) {
            continue;
        }
        const CellFormatExtra* record = find_record(kColumns, column);
        if (record == nullptr || record->mCachedActualSize == -1 || record->mCachedActualSize < widest) {
            update_records(kColumns, column, 1,
                           [widest](CellFormatExtra& extra) { extra.mCachedActualSize = int16_t(widest); });
            changed = true;
        }
    }
    if (changed) {
        // Cached row heights are dropped as well once a column has changed, so none measured at
        // the old width stays in use.
        SetSizeCachedActualForRow(0, 0x7FFFFFFF, -1);
        mNeedsRecalculation = true;
        Invalidate();
    }
    return true;
}

bool cVXWinGrid::editor_text(cIVXWin* window, cIVXString& text) {
    cKJAutoRefCount<cIVXWinTextEdit> editor;
    if (!IsWindowValid(window) || !window->QueryInterface(cIVXWinTextEdit::kIID, editor.AsPPVoidParam())) {
        return false;
    }
    return editor->GetText(text);
}

// Reuses the given window if it answers as a text editor. Any other window is cleared out of the
// cell and a new editor takes its place, fitted to the cell in both directions.
bool cVXWinGrid::edit_cell_text(int32_t column, int32_t row, const char* text, uint32_t length,
                                cIVXWin* window) {
    if (window != nullptr) {
        cKJAutoRefCount<cIVXWinTextEdit> editor;
        if (IsWindowValid(window) && window->QueryInterface(cIVXWinTextEdit::kIID, editor.AsPPVoidParam())) {
            editor->SetText(text, length, false);
            return true;
        }
        ClearCell(column, row);
    }
    auto* made = new cVXWinTextEdit(kCellEditorStyle);
    made->SetText(text, length, false);
    cKJAutoRefCount<cIVXWin> editorWindow;
    if (made->QueryInterface(cIVXWin::kIID, editorWindow.AsPPVoidParam())) {
        if (SetCellWindow(column, row, editorWindow, true, true, 1)) {
            // The lookup cannot miss here, because SetCellWindow returns true for a window only
            // after registering it. The mark tells DoWindowRemoval to shut the editor down.
            find_window(editorWindow)->second.made = true;
        } else {
            editorWindow->Shutdown();
        }
    }
    return true;
}
