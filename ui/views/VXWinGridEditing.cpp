// The grid's row and column editing: making room by shifting, moving and copying cells, clearing and
// deleting. The loops of the shifts and copies run over the positions where a cell or a size record lies,
// in the order that keeps overlapping moves right; the positions between them would change nothing.
#include <algorithm>
#include <vector>

#include "draw/VXBuffer.h"
#include "draw/VXFont.h"
#include "ui/views/VXWinGrid.h"

namespace {

// Positions are computed in 64 bits and tested here before they are narrowed, so a shift near the
// 32-bit ends cannot wrap round to a cell at the other end.
bool Fits(int64_t index) {
    return index >= INT32_MIN && index <= INT32_MAX;
}

// The candidates of a walk from `low` up to `high` (inclusive), unique, in the walk's order: ascending, or
// descending from `high` down to `low`. A walk whose start lies past its end has no steps.
std::vector<int64_t> Ordered(std::vector<int64_t> candidates, int64_t low, int64_t high, bool descending) {
    // Filtering comes first to keep the sort small, and the sort must precede unique, which drops
    // adjacent duplicates only. From 5, 2, 5, 9 with bounds 2 and 6, a descending walk gets 5, 2.
    std::erase_if(candidates, [&](int64_t value) { return value < low || value > high; });
    std::sort(candidates.begin(), candidates.end());
    candidates.erase(std::unique(candidates.begin(), candidates.end()), candidates.end());
    if (descending) {
        std::reverse(candidates.begin(), candidates.end());
    }
    return candidates;
}

} // namespace

// Gives the positions along the axis that have an entry in the given line: columns of a row, or
// rows of a column. The result is a copy, so callers may change the matrix while walking it. It
// must be ascending, since callers take its front and back as the first and last position. An
// entry that holds no record counts too.
std::vector<int32_t> cVXWinGrid::line_positions(tAxis axis, int32_t line) const {
    std::vector<int32_t> positions;
    if (axis == kColumns) {
        if (const auto* cells = mCells.CellsOfRow(line)) {
            for (const auto& [column, cell] : *cells) {
                positions.push_back(column);
            }
        }
    } else {
        positions = mCells.RowsOfColumn(line);
    }
    return positions;
}

void cVXWinGrid::move_cell(tAxis axis, int32_t line, int64_t source, int64_t destination, bool copy) {
    if (!Fits(source)) {
        return;
    }
    const int32_t from = int32_t(source);
    const int32_t sourceColumn = axis == kColumns ? from : line;
    const int32_t sourceRow = axis == kColumns ? line : from;
    if (!Fits(destination)) {
        // Past 32 bits lies outside the grid: a moved cell falls off.
        if (!copy && IsCellWithinBounds(sourceColumn, sourceRow)) {
            ClearCell(sourceColumn, sourceRow);
        }
        return;
    }
    const int32_t to = int32_t(destination);
    // Called for empty sources as well; CopyCellData then clears the destination, so gaps between
    // cells travel with them.
    CopyCellData(sourceColumn, sourceRow, axis == kColumns ? to : line, axis == kColumns ? line : to, copy);
}

// Each step moves the cell at step + sourceOffset to step + destinationOffset. The walk's
// direction must let a cell be read before another is written over it: ascending for moves to
// lower positions, descending for moves to higher ones.
void cVXWinGrid::move_along(tAxis axis, int32_t line, int64_t low, int64_t high, bool descending,
                            int64_t sourceOffset, int64_t destinationOffset) {
    if (low > high) {
        return;
    }
    std::vector<int64_t> candidates;
    for (int32_t position : line_positions(axis, line)) {
        // A step matters if its source has a cell to move or its destination has one to replace,
        // so every position is turned back into both steps. Cells at 2 and 3 with offsets -1 and 0
        // give 3, 4 and 2, 3; bounds 3 to 4 leave steps 4 and 3, which move 3 to 4 and then 2 to
        // 3.
        candidates.push_back(int64_t(position) - sourceOffset);
        candidates.push_back(int64_t(position) - destinationOffset);
    }
    // Steps with a size record are added even without cells, because their cached size has to be
    // reset too.
    for (int32_t index : record_indexes(axis, low, high + 1)) {
        candidates.push_back(index);
    }
    for (int64_t step : Ordered(std::move(candidates), low, high, descending)) {
        if (Fits(step)) {
            set_size_cached(axis, int32_t(step), 1, -1);
        }
        move_cell(axis, line, step + sourceOffset, step + destinationOffset, false);
    }
}

// Mode 1 empties the cell in place. Modes 2 and 4 shift cells along the row, 3 and 5 along the
// column. A positive amount opens that many free positions from the given one on, and a negative
// amount closes such a gap. Modes 2 and 3 do so by moving cells to lower positions, 4 and 5 by
// moving them to higher ones. Other modes are refused before anything changes.
bool cVXWinGrid::MakeRoom(int32_t column, int32_t row, int32_t amount, int32_t mode) {
    if (mode == 0) {
        mode = 1;
    }
    if (mode < 0 || mode > 5) {
        return false;
    }
    // An amount of 0, or a negative one in mode 1, moves and clears nothing, but the call still
    // succeeds and asks for a recalculation.
    if (amount != 0 && !(mode == 1 && amount < 0)) {
        SetSizeCachedActualForRow(row, 1, -1);
        if (mode == 1) {
            // Find takes the row first, unlike the grid's own methods, which take the column
            // first.
            CellData** entry = mCells.Find(row, column);
            if (entry != nullptr && *entry != nullptr) {
                // The entry stays, holding nothing, for the caller's new record.
                DisposeOfCellData(column, row, *entry, true);
                *entry = nullptr;
            }
        } else {
            const tAxis axis = (mode == 2 || mode == 4) ? kColumns : kRows;
            const int32_t line = axis == kColumns ? row : column;
            const int64_t position = axis == kColumns ? column : row;
            const std::vector<int32_t> positions = line_positions(axis, line);
            if (!positions.empty()) {
                const int64_t first = positions.front();
                const int64_t last = positions.back();
                const int64_t a = amount;
                const bool towardsZero = mode == 2 || mode == 3;
                if (towardsZero && a > 0) {
                    // Position 4 and amount 2: step 2 takes the cell at 4 and step 3 the one at 5,
                    // which frees 4 and 5. Steps start no lower than 0, so a cell that would land
                    // below it is not moved but replaced when the walk reaches its position.
                    move_along(axis, line, std::max<int64_t>(first - a, 0), position - 1, false, a, 0);
                } else if (towardsZero) {
                    // Position 4 and amount -2: the cell at 6 goes to 4, then 7 to 5, and so on up
                    // to the last, closing the gap at 4 and 5.
                    move_along(axis, line, position - a, last, false, 0, a);
                } else if (a > 0) {
                    // The last cell's new position ends the walk. A limit of -1 or 0 means there
                    // is none; with the last cell at 9 and amount 2 the walk starts at 11, or at
                    // 10 if that is the limit.
                    int64_t top = last + a;
                    const int32_t limit = mLimit[axis];
                    if (limit != -1 && limit != 0 && top > limit) {
                        top = limit;
                    }
                    // Position 4 and amount 2: the walk comes down to step 6, which takes the cell
                    // at 4, and leaves 4 and 5 free.
                    move_along(axis, line, position + a, top, true, -a, 0);
                } else {
                    // Position 4 and amount -2: the cell at 3 goes to 5, then 2 to 4, so the gap
                    // at 4 and 5 is closed from below.
                    move_along(axis, line, first, position - 1, true, 0, -a);
                }
            }
        }
    }
    mNeedsRecalculation = true;
    return true;
}

bool cVXWinGrid::MakeRoomForColumn(int32_t column, int32_t amount, int32_t mode) {
    if (mode == 0) {
        mode = 2;
    }
    // Modes 3 and 5 are refused here, as they would shift cells along the column rather than move
    // columns.
    if (mode != 1 && mode != 2 && mode != 4) {
        return false;
    }
    // The rows are listed first because MakeRoom stores and erases cells, which can change the map
    // this loop reads. Rows without entries have nothing to shift.
    std::vector<int32_t> rows;
    for (const auto& [row, cells] : mCells.Rows()) {
        rows.push_back(row);
    }
    for (int32_t row : rows) {
        MakeRoom(column, row, amount, mode);
    }
    return true;
}

bool cVXWinGrid::MakeRoomForRow(int32_t row, int32_t amount, int32_t mode) {
    if (mode == 0) {
        mode = 3;
    }
    // The mirror of MakeRoomForColumn: modes 2 and 4 would shift along the row and are refused.
    if (mode != 1 && mode != 3 && mode != 5) {
        return false;
    }
    std::vector<int32_t> columns;
    for (const auto& [column, rows] : mCells.Columns()) {
        columns.push_back(column);
    }
    for (int32_t column : columns) {
        MakeRoom(column, row, amount, mode);
    }
    return true;
}

// Copies one cell, or moves it when copy is false. An empty source empties the destination. A
// destination outside the grid ends a move by clearing the source, while a copy then changes
// nothing. False is returned for a source outside the grid.
bool cVXWinGrid::CopyCellData(int32_t sourceColumn, int32_t sourceRow, int32_t column, int32_t row,
                              bool copy) {
    if (!IsCellWithinBounds(sourceColumn, sourceRow)) {
        return false;
    }
    if (sourceColumn == column && sourceRow == row) {
        return true;
    }
    if (!IsCellWithinBounds(column, row)) {
        if (!copy) {
            ClearCell(sourceColumn, sourceRow);
        }
        return true;
    }
    CellData* source = find_cell(sourceColumn, sourceRow);
    // Erasing the entry leaves the record alive, and from here on this function owns it: each
    // later path of a move must hand its contents over or dispose of it. An entry that holds no
    // record is erased as well.
    if (!copy && mCells.Find(sourceRow, sourceColumn) != nullptr) {
        erase_cell_entry(sourceColumn, sourceRow);
    }
    if (source == nullptr) {
        ClearCell(column, row);
        return true;
    }
    CellData* destination = find_cell(column, row);
    if (destination == nullptr) {
        destination = new CellData(kCellTypeNone, column, row, nullptr, nullptr, nullptr);
        if (!store_cell(column, row, destination)) {
            // The matrices refuse the position: the cell has nowhere to go.
            delete destination;
            if (!copy) {
                DisposeOfCellData(sourceColumn, sourceRow, source, true);
            }
            return true;
        }
    }
    if (copy) {
        // The copy keeps its source, so the contents are duplicated by the overload below instead
        // of handed over.
        CopyCellData(sourceColumn, sourceRow, source, column, row, destination);
        return true;
    }
    // With false the contents go but the record stays, ready to take over the source's pointers.
    // Without this step the assignment would lose the old contents.
    DisposeOfCellData(column, row, destination, false);
    *destination = *source;
    // The assignment also brought the source's position along. It has to be corrected before
    // DoCellWindowMove, which copies these two fields into the registry.
    destination->mColumn = column;
    destination->mRow = row;
    DoCellWindowMove(*destination);
    // Its contents belong to the destination now; only the record itself goes.
    delete source;
    return true;
}

// Gives the destination contents of its own, so that either cell can later be disposed of without
// harming the other.
bool cVXWinGrid::CopyCellData(int32_t /*sourceColumn*/, int32_t /*sourceRow*/, CellData* source,
                              int32_t column, int32_t row, CellData* destination) {
    DisposeOfCellData(column, row, destination, false);
    // A window can sit in one cell only, so a copied window cell turns into an empty record and
    // the result is false.
    if (source->mType == kCellTypeWindow) {
        destination->mType = kCellTypeNone;
        return false;
    }
    destination->mType = source->mType;
    destination->mFlags = source->mFlags;
    destination->mColumn = column;
    destination->mRow = row;
    // Extra data is not carried over: the new cell starts without it, which leaves the source cell
    // as its one holder.
    destination->mExtraData = nullptr;
    destination->mExtraDataIsObject = false;
    if (source->mValue != nullptr) {
        if (source->mType == kCellTypeText) {
            // Text is duplicated, while a bitmap is shared and gains a reference for the second
            // cell.
            destination->mValue = new cKJString(*static_cast<const cKJString*>(source->mValue));
        } else if (source->mType == kCellTypeBitmap) {
            static_cast<cIVXBuffer*>(source->mValue)->AddRef();
            destination->mValue = source->mValue;
        }
    }
    if (source->mFormat != nullptr) {
        destination->mFormat = new CellFormat(*source->mFormat);
        // Copying the format copied just the font pointer, so the new format needs a reference of
        // its own.
        if (destination->mFormat->mFont != nullptr) {
            destination->mFormat->mFont->AddRef();
        }
    }
    return true;
}

// ---- clearing ----

bool cVXWinGrid::ClearCell(int32_t column, int32_t row) {
    // Leaving the selection comes first and is done for empty cells as well. The result tells
    // whether a position without an entry still needs a repaint.
    const bool selectionChanged = AddCellToSelection(column, row, false);
    CellData** entry = mCells.Find(row, column);
    if (entry != nullptr) {
        CellData* record = *entry;
        // The record pointer is saved before this line, as the entry pointer is dead afterwards.
        // With the entry gone first, nothing that runs during the disposal can find the dying
        // record through the matrix. The record may be null, since MakeRoom can leave an empty
        // entry behind.
        erase_cell_entry(column, row);
        if (record != nullptr) {
            DisposeOfCellData(column, row, record, true);
        }
        mNeedsRecalculation = true;
        Invalidate();
    } else if (selectionChanged) {
        Invalidate();
    }
    return true;
}

bool cVXWinGrid::ClearCellRect(int32_t column, int32_t row, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) {
        return true;
    }
    cKJRect used;
    GetCellUsedRange(used);
    // The rectangle is cut down to the used range in 64 bits. Column 2 with width 3 covers 2 to 4
    // inclusive, and a huge width cannot overflow.
    const int64_t left = std::max<int64_t>(column, used.left);
    const int64_t right = std::min<int64_t>(int64_t(column) + width - 1, used.right);
    const int64_t top = std::max<int64_t>(row, used.top);
    const int64_t bottom = std::min<int64_t>(int64_t(row) + height - 1, used.bottom);
    if (left > right || top > bottom) {
        return true;
    }
    // Positions holding a cell are cleared one by one; empty ones only leave the selection, which is done
    // for all of them at the end, so the cost follows the cells and entries rather than the rectangle.
    std::vector<std::pair<int32_t, int32_t>> cells;
    const auto& rows = mCells.Rows();
    // Positions are gathered before any is cleared, because ClearCell erases from the maps walked
    // here.
    for (auto at = rows.lower_bound(int32_t(top)); at != rows.end() && at->first <= bottom; ++at) {
        const auto& inRow = at->second.mCells;
        for (auto cell = inRow.lower_bound(int32_t(left)); cell != inRow.end() && cell->first <= right;
             ++cell) {
            cells.emplace_back(cell->first, at->first);
        }
    }
    // Column by column, and within a column from the top.
    std::sort(cells.begin(), cells.end());
    for (const auto& [cellColumn, cellRow] : cells) {
        ClearCell(cellColumn, cellRow);
    }
    deselect_rect(left, top, right, bottom);
    Invalidate();
    return true;
}

bool cVXWinGrid::ClearAllCells() {
    cKJRect used;
    if (GetCellUsedRange(used)) {
        ClearCellRect(used.left, used.top,
                      int32_t(std::min<int64_t>(int64_t(used.right) - used.left + 1, INT32_MAX)),
                      int32_t(std::min<int64_t>(int64_t(used.bottom) - used.top + 1, INT32_MAX)));
        // Selected positions may lie outside the used range, where ClearCellRect does not reach.
        ClearSelection();
        Invalidate();
    }
    return true;
}

// ---- deleting ----

bool cVXWinGrid::DeleteColumns(int32_t first, int32_t count, int32_t mode) {
    return delete_runs(kColumns, first, count, mode);
}

bool cVXWinGrid::DeleteRows(int32_t first, int32_t count, int32_t mode) {
    return delete_runs(kRows, first, count, mode);
}

// Removes the cells of a run of columns or rows and then, unless the mode is 1, closes the gap.
// Mode 0 closes it from the higher side. A mode that belongs to the other axis or is unknown
// becomes 1, so for columns a 3 leaves the gap open. A negative count fails, and 0 succeeds
// without doing anything.
bool cVXWinGrid::delete_runs(tAxis axis, int32_t first, int32_t count, int32_t mode) {
    const int32_t closeFromAfter = axis == kColumns ? 2 : 3;
    const int32_t closeFromBefore = axis == kColumns ? 4 : 5;
    if (mode == 0) {
        mode = closeFromAfter;
    }
    if (mode != 1 && mode != closeFromAfter && mode != closeFromBefore) {
        mode = 1;
    }
    if (count < 0) {
        return false;
    }
    if (count == 0) {
        return true;
    }
    const int64_t last = int64_t(first) + count - 1;
    // Collected as column and row pairs for either axis, since the erasing below would upset the
    // maps being walked.
    std::vector<std::pair<int32_t, int32_t>> doomed;
    if (axis == kColumns) {
        for (const auto& [rowIndex, row] : mCells.Rows()) {
            for (auto cell = row.mCells.lower_bound(first); cell != row.mCells.end() && cell->first <= last;
                 ++cell) {
                doomed.emplace_back(cell->first, rowIndex);
            }
        }
    } else {
        const auto& rows = mCells.Rows();
        for (auto at = rows.lower_bound(first); at != rows.end() && at->first <= last; ++at) {
            for (const auto& [column, cell] : at->second.mCells) {
                doomed.emplace_back(column, at->first);
            }
        }
    }
    for (const auto& [column, row] : doomed) {
        // Entries that hold no record have nothing to dispose of but are still erased, so the run
        // ends up without entries before the shift.
        if (CellData* record = find_cell(column, row)) {
            DisposeOfCellData(column, row, record, true);
        }
        erase_cell_entry(column, row);
    }
    if (mode == 1) {
        set_size_cached(axis, first, 1, -1);
    } else if (mode == closeFromAfter) {
        // The lines beyond the run are about to move into it, so every cached size from the first
        // deleted one on is out of date.
        set_size_cached(axis, first, 0x7FFFFFFF, -1);
    } else if (first >= 0) {
        set_size_cached(axis, 0, int32_t(std::min<int64_t>(int64_t(first) + 1, INT32_MAX)), -1);
    }
    if (mode != 1) {
        if (axis == kColumns) {
            // The negative amount closes the gap. Deleting columns 3 and 4 passes -2: column 5
            // moves to 3 in mode 2, and column 2 moves to 4 in mode 4.
            MakeRoomForColumn(first, -count, mode);
        } else {
            MakeRoomForRow(first, -count, mode);
        }
    }
    mNeedsRecalculation = true;
    Invalidate();
    return true;
}

// ---- copying ----

bool cVXWinGrid::CopyColumns(int32_t source, int32_t destination, int32_t count, bool move) {
    return copy_runs(kColumns, source, destination, count, move);
}

bool cVXWinGrid::CopyRows(int32_t source, int32_t destination, int32_t count, bool move) {
    return copy_runs(kRows, source, destination, count, move);
}

// Copies or moves a run of lines in pairs, first the cells, then the extra data, then the
// headings. The three parts handle a missing source differently, as their candidate lists show.
bool cVXWinGrid::copy_runs(tAxis axis, int32_t source, int32_t destination, int32_t count, bool move) {
    // A count below 1 copies nothing.
    if (source == destination || count < 1) {
        return true;
    }
    const int64_t sourceLast = int64_t(source) + count - 1;
    const int64_t destinationLast = int64_t(destination) + count - 1;
    const bool overlap = destination <= sourceLast && source <= destinationLast;
    // Overlapping runs that go to higher positions are walked from the end. Copying columns 2 to 4
    // to 3 does 4 to 5, 3 to 4, then 2 to 3; in ascending order column 2 would be written over
    // column 3 before that was read.
    const bool descending = overlap && destination > source;
    const tAxis across = axis == kColumns ? kRows : kColumns;

    // Cells: each source line with cells, over the span from its first to its last cell.
    std::vector<int64_t> pairs;
    if (axis == kColumns) {
        const auto& columns = mCells.Columns();
        for (auto at = columns.lower_bound(source); at != columns.end() && at->first <= sourceLast; ++at) {
            // Offsets are kept instead of positions, so one number names both the source and the
            // destination line.
            pairs.push_back(int64_t(at->first) - source);
        }
    } else {
        const auto& rows = mCells.Rows();
        for (auto at = rows.lower_bound(source); at != rows.end() && at->first <= sourceLast; ++at) {
            pairs.push_back(int64_t(at->first) - source);
        }
    }
    for (int64_t offset : Ordered(std::move(pairs), 0, count - 1, descending)) {
        const int32_t sourceLine = int32_t(source + offset);
        const int64_t destinationLine = destination + offset;
        const std::vector<int32_t> positions = line_positions(across, sourceLine);
        if (positions.empty()) {
            continue;
        }
        const int64_t first = positions.front();
        const int64_t last = positions.back();
        std::vector<int64_t> steps(positions.begin(), positions.end());
        if (Fits(destinationLine)) {
            // Destination cells within the source's span are added so that they are cleared where
            // the source is empty. With source rows 2 and 6, a destination cell in row 4 goes,
            // while one in row 8 stays.
            for (int32_t position : line_positions(across, int32_t(destinationLine))) {
                steps.push_back(position);
            }
        }
        for (int32_t index : record_indexes(across, first, last + 1)) {
            steps.push_back(index);
        }
        for (int64_t step : Ordered(std::move(steps), first, last, false)) {
            set_size_cached(across, int32_t(step), 1, -1);
            // Along the source line: the step is a row of a column pair, a column of a row pair.
            if (!Fits(destinationLine)) {
                // The destination lies past 32 bits, so a moved cell falls off the grid and a
                // copied one is skipped.
                if (move) {
                    ClearCell(axis == kColumns ? sourceLine : int32_t(step),
                              axis == kColumns ? int32_t(step) : sourceLine);
                }
                continue;
            }
            // The move runs along the axis between the two lines, and the step is the coordinate
            // that stays the same.
            move_cell(axis, int32_t(step), sourceLine, destinationLine, !move);
        }
    }

    // Extra data and headings travel pair by pair in the same order.
    auto& extra = axis == kColumns ? mColumnExtraData : mRowExtraData;
    auto& headings = axis == kColumns ? mColumnHeadings : mRowHeadings;
    std::vector<int64_t> extraPairs;
    std::vector<int64_t> headingPairs;
    for (const auto& [key, value] : extra) {
        // Keys hold a signed index as unsigned. The cast back through 32 signed bits makes
        // 0xFFFFFFFF count as -1, not as a huge position.
        extraPairs.push_back(int64_t(int32_t(key)) - source);
    }
    for (const auto& [key, text] : headings) {
        headingPairs.push_back(int64_t(int32_t(key)) - source);
        // Headings are listed by destination as well, so a source without one blanks the heading
        // it is copied onto. Extra data is listed by source alone, so a destination whose source
        // has none keeps its own.
        headingPairs.push_back(int64_t(int32_t(key)) - destination);
    }
    for (int64_t offset : Ordered(std::move(extraPairs), 0, count - 1, descending)) {
        const uint32_t sourceKey = uint32_t(int32_t(source + offset));
        const int64_t destinationLine = destination + offset;
        auto found = extra.find(sourceKey);
        if (found == extra.end()) {
            continue;
        }
        // Just the pointer travels: after a copy both lines refer to the same data. It is read
        // before the erase, which ends the iterator.
        void* value = found->second;
        if (move) {
            extra.erase(found);
        }
        if (Fits(destinationLine)) {
            extra[uint32_t(int32_t(destinationLine))] = value;
        }
    }
    for (int64_t offset : Ordered(std::move(headingPairs), 0, count - 1, descending)) {
        const uint32_t sourceKey = uint32_t(int32_t(source + offset));
        const int64_t destinationLine = destination + offset;
        auto found = headings.find(sourceKey);
        // Taken as a copy, because in a move the entry is erased before the destination is
        // written.
        cKJString text = found != headings.end() ? found->second : cKJString();
        if (move && found != headings.end()) {
            headings.erase(found);
        }
        if (Fits(destinationLine)) {
            const uint32_t destinationKey = uint32_t(int32_t(destinationLine));
            // A missing heading reads as empty, so an empty one is only written over an existing entry.
            if (!text.empty() || headings.count(destinationKey) != 0) {
                headings[destinationKey] = text;
            }
        }
    }
    mNeedsRecalculation = true;
    return true;
}
