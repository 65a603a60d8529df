// The grid's selection: the list of entries with its index by rule, the list-box mode, fixed ranges and
// the sounds.
#include <algorithm>

#include "framework/KJServiceGetters.h"
#include "framework/KJWinProcInterfaces.h"
#include "ui/views/VXWinGrid.h"

// Builds the index key, equal for all entries that select the same thing. By column, every row of
// column 3 has key 3. By cell, the column fills the upper half: column 1, row 2 gives 4294967298.
// The row passes through uint32_t so that a negative one does not spread its sign over the column.
int64_t cVXWinGrid::selection_key(int32_t column, int32_t row) const {
    switch (mSelectionRule) {
    case kSelectByColumn:
        return column;
    case kSelectByRow:
        return row;
    default:
        return int64_t(uint64_t(uint32_t(column)) << 32 | uint32_t(row));
    }
}

void cVXWinGrid::append_to_selection(int32_t column, int32_t row) {
    mSelection.push_back({column, row});
    // The map counts entries per key, since entries kept across a rule change can share one: by
    // row, (0, 5) and (3, 5) give key 5 a count of 2. Limits and duplicates are left to the
    // caller.
    ++mSelectedKeys[selection_key(column, row)];
}

void cVXWinGrid::empty_selection() {
    mSelection.clear();
    mSelectedKeys.clear();
}

// Needed whenever the rule or the stored coordinates change without the list being emptied; keys
// built before that would no longer match lookups.
void cVXWinGrid::rebuild_selection_index() {
    mSelectedKeys.clear();
    for (const CellCoordinates& entry : mSelection) {
        ++mSelectedKeys[selection_key(entry.column, entry.row)];
    }
}

bool cVXWinGrid::GetSelectionRules(int32_t& rule, int32_t& maximum) {
    rule = mSelectionRule;
    maximum = mSelectionMaximum;
    return true;
}

bool cVXWinGrid::SetSelectionRules(int32_t rule, int32_t maximum) {
    // Emptied under the old rule, so no key made by it outlives the change.
    ClearSelection();
    mSelectionRule = rule;
    mSelectionMaximum = maximum;
    return true;
}

bool cVXWinGrid::GetSelection(int32_t& column, int32_t& row) {
    if (mSelection.empty()) {
        return false;
    }
    column = mSelection.front().column;
    row = mSelection.front().row;
    return true;
}

bool cVXWinGrid::GetSelection(CellCoordinates* cells, int32_t& count) {
    // On entry count is the room in cells, on return the number copied: 10 with 3 entries becomes
    // 3. With null cells nothing is copied but count is still cut.
    count = std::min<int64_t>(count, int64_t(mSelection.size()));
    if (cells != nullptr && count > 0) {
        std::copy_n(mSelection.begin(), count, cells);
    }
    return true;
}

bool cVXWinGrid::GetCellIsSelected(int32_t column, int32_t row) {
    return !mSelectedKeys.empty() && mSelectedKeys.count(selection_key(column, row)) != 0;
}

bool cVXWinGrid::AddCellToSelection(int32_t column, int32_t row, bool select) {
    Invalidate();
    if (GetCellIsSelected(column, row) == select) {
        return false;
    }
    if (select) {
        // A full selection refuses the new entry rather than dropping an old one.
        if (int64_t(mSelection.size()) >= mSelectionMaximum) {
            return false;
        }
        append_to_selection(column, row);
        return true;
    }
    // Every entry that selects the cell under the rule shares its key.
    const int64_t key = selection_key(column, row);
    const auto kept = std::remove_if(mSelection.begin(), mSelection.end(), [&](const CellCoordinates& entry) {
        return selection_key(entry.column, entry.row) == key;
    });
    const bool removed = kept != mSelection.end();
    mSelection.erase(kept, mSelection.end());
    mSelectedKeys.erase(key);
    return removed;
}

bool cVXWinGrid::SetSelection(int32_t column, int32_t row) {
    if (mSelectionMaximum <= 0) {
        return false;
    }
    // Tested by key: by row, (4, 5) counts as already selected when (0, 5) is the only entry, and
    // that entry stays.
    if (mSelection.size() == 1 && GetCellIsSelected(column, row)) {
        return false;
    }
    // Makes room first; with a maximum of 1 the add would otherwise be refused.
    ClearSelection();
    AddCellToSelection(column, row, true);
    Invalidate();
    return true;
}

bool cVXWinGrid::ClearSelection() {
    if (!mSelection.empty()) {
        empty_selection();
        Invalidate();
    }
    return true;
}

bool cVXWinGrid::ActLikeAListbox(int32_t columns, int32_t maximumSelection, bool allowNoSelection) {
    constexpr uint32_t kSet = kGridFlagHScroll | kGridFlagVScroll | kGridFlagColGrid | kGridFlagInsMode |
                              kGridFlagOpaqueBackground | kGridFlagDrawOutline | kGridFlagCellWrap |
                              kGridFlagFixedColumnCount;
    constexpr uint32_t kCleared = kGridFlagEdit | kGridFlagColHeading | kGridFlagRowHeading |
                                  kGridFlagRowGrid | kGridFlagDrawGridOutline | kGridFlagAllowNoSelection |
                                  kGridFlagFixedRowCount | kGridFlagDrawPastLastColumn |
                                  kGridFlagDrawPastLastRow | kGridFlagCellOverlap;
    // Straight into the word: none of SetFlags' side effects.
    mStyleFlags = (mStyleFlags | kSet) & ~kCleared;
    mLimit[kColumns] = columns;
    mLimit[kRows] = -1;
    mSelectionRule = kSelectByRow;
    mSelectionMaximum = maximumSelection;
    // Entries survive the switch to the row rule, so (2, 7) has to be found under key 7 from now
    // on.
    rebuild_selection_index();
    if (allowNoSelection) {
        mStyleFlags |= kGridFlagAllowNoSelection;
    } else if (maximumSelection <= 0) {
        ClearSelection();
    } else if (mSelection.empty()) {
        // An empty selection is not allowed in this mode, so row 0 is taken, whether or not the
        // grid holds cells.
        append_to_selection(0, 0);
    }
    mNeedsRecalculation = true;
    return true;
}

bool cVXWinGrid::EnableFixedRanges(bool columns, bool rows) {
    const struct {
        bool fixed;
        uint32_t flag;
        tAxis axis;
    } ranges[] = {{columns, kGridFlagFixedColumnCount, kColumns}, {rows, kGridFlagFixedRowCount, kRows}};
    for (const auto& range : ranges) {
        if (range.fixed) {
            SetFlag(range.flag);
        } else {
            ClearFlag(range.flag);
            // Freeing a range forgets its limit; fixing one keeps the limit already set.
            mLimit[range.axis] = -1;
        }
    }
    return true;
}

bool cVXWinGrid::SetSoundID(int32_t slot, uint32_t soundId) {
    if (slot < 0 || slot > 2) {
        return false;
    }
    mSoundIds[slot] = soundId;
    return true;
}

bool cVXWinGrid::VXPlaySound(int32_t slot) {
    if (slot < 0 || slot > 2) {
        return false;
    }
    return KJ::PlayControlSound(cIVXSoundService::kCategoryText, mSoundIds[slot]);
}

void cVXWinGrid::deselect_rect(int64_t left, int64_t top, int64_t right, int64_t bottom) {
    // An entry selects some position of the rectangle when its selected column, row or cell meets it.
    const auto meets = [&](const CellCoordinates& entry) {
        const bool column = entry.column >= left && entry.column <= right;
        const bool row = entry.row >= top && entry.row <= bottom;
        return mSelectionRule == kSelectByColumn ? column
               : mSelectionRule == kSelectByRow  ? row
                                                 : column && row;
    };
    // Edges are inclusive. By column the rows do not matter: columns 2 to 4 drop (3, 900) whatever
    // top and bottom are.
    const auto kept = std::remove_if(mSelection.begin(), mSelection.end(), meets);
    if (kept != mSelection.end()) {
        mSelection.erase(kept, mSelection.end());
        rebuild_selection_index();
    }
}
