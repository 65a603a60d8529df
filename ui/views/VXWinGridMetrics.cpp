// The grid's metrics: areas, row and column records with their sizes and caches, measured row heights,
// cell rectangles and the recalculation of the visible counts.
#include <algorithm>
#include <cmath>
#include <vector>

#include "draw/VXBuffer.h"
#include "draw/VXFont.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/views/VXWinGrid.h"

namespace {

// One nesting depth for every grid of the program: a recalculation that sets off another counts as nested.
int32_t sRecalculationDepth = 0;

// Sizes are held to 0..32767, so 40000 becomes 32767 and -5 becomes 0. A result is thus never -1,
// the mark the records use for a size that is not set.
int16_t Size16(int64_t size) {
    return int16_t(std::clamp<int64_t>(size, 0, 32767));
}

// Sums are made in 64 bits and brought back here, so a very long range ends at the int32 limit
// instead of wrapping round.
int32_t Clamp32(int64_t value) {
    return int32_t(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

} // namespace

// ---- records ----

cIVXWinGrid::CellFormatExtra* cVXWinGrid::find_record(tAxis axis, int32_t index) {
    // A column's record sits in row 0 of its matrix under the column's index, and a row's record
    // sits in column 0 under the row's index.
    return axis == kColumns ? mColumnFormats.Find(0, index) : mRowFormats.Find(index, 0);
}

// Lists the indexes in first..end-1 that have a record, in ascending order. The bounds are 64 bits
// wide so that end can lie one past INT32_MAX. Callers get a copy, so they can change records
// while they go through it.
std::vector<int32_t> cVXWinGrid::record_indexes(tAxis axis, int64_t first, int64_t end) {
    std::vector<int32_t> indexes;
    if (end <= first) {
        return indexes;
    }
    const int32_t low = int32_t(std::clamp<int64_t>(first, INT32_MIN, INT32_MAX));
    if (axis == kColumns) {
        if (const auto* cells = mColumnFormats.CellsOfRow(0)) {
            for (auto at = cells->lower_bound(low); at != cells->end() && at->first < end; ++at) {
                indexes.push_back(at->first);
            }
        }
    } else {
        const auto& rows = mRowFormats.Rows();
        for (auto at = rows.lower_bound(low); at != rows.end() && at->first < end; ++at) {
            indexes.push_back(at->first);
        }
    }
    return indexes;
}

// Marks an index whose size has to be worked out before the next sum. Indexes mostly come in
// ascending order from the record walks, so one above the largest is put in with a hint at the
// end, and one equal to the largest is already there.
void cVXWinGrid::note_pending(tAxis axis, int32_t index) {
    std::set<int32_t>& pending = mPending[axis];
    if (pending.empty() || *pending.rbegin() < index) {
        pending.insert(pending.end(), index);
    } else if (*pending.rbegin() != index) {
        pending.insert(index);
    }
}

// Mirrors a record into mSizes, which summed_size adds up. It has to follow each change of a
// record's sizes, or the sums would part from the single sizes. An explicit size wins: explicit 40
// with cached 25 gives 40.
void cVXWinGrid::sync_size(tAxis axis, int32_t index, const CellFormatExtra& record) {
    const int32_t size = record.mExplicitSize != -1 ? record.mExplicitSize : record.mCachedActualSize;
    if (size != -1) {
        // An index may still be pending from before. That does no harm, since resolving it later
        // just returns the size its record already has.
        mSizes[axis].Set(index, size);
    } else {
        mSizes[axis].Erase(index);
        note_pending(axis, index);
    }
}

// Applies the change to each index from first on, making the records that are not there yet. A
// count of 0 or less is a success that changes nothing.
bool cVXWinGrid::update_records(tAxis axis, int32_t first, int32_t count,
                                const std::function<void(CellFormatExtra&)>& change) {
    if (count <= 0) {
        return true;
    }
    tFormatMatrix& matrix = records(axis);
    // The matrices refuse only the lowest index.
    const int64_t low = std::max<int64_t>(first, matrix.LowestColumn());
    // Added in 64 bits, since first + count can go past the int32 range.
    const int64_t end = int64_t(first) + count;
    const std::vector<int32_t> existing = record_indexes(axis, low, end);
    // Range length less existing records is the number to be made: 100 indexes with 30 records
    // need 70. The test comes before the loop, so a refused call has changed nothing.
    if (end - low - int64_t(existing.size()) > kMaxNewRecords) {
        return false;
    }
    for (int64_t index = low; index < end; ++index) {
        const int32_t at = int32_t(index);
        CellFormatExtra* record = find_record(axis, at);
        if (record == nullptr) {
            CellFormatExtra fresh;
            change(fresh);
            // The size is mirrored only when the matrix took the record, so that mSizes holds no
            // size without a record behind it.
            if (axis == kColumns ? matrix.Set(0, at, fresh) : matrix.Set(at, 0, fresh)) {
                sync_size(axis, at, fresh);
            }
        } else {
            change(*record);
            sync_size(axis, at, *record);
        }
    }
    return true;
}

// Stores a cached size, or drops it when size is -1. An explicit size in the same record is left
// alone and goes on winning over the cached one.
bool cVXWinGrid::set_size_cached(tAxis axis, int32_t first, int32_t count, int32_t size) {
    if (count == 0x7FFFFFFF && size == -1) {
        // A reset with the highest count covers every record, whatever first says. The end is one
        // past INT32_MAX so that the last index is included.
        for (int32_t index : record_indexes(axis, INT32_MIN, int64_t(INT32_MAX) + 1)) {
            CellFormatExtra* record = find_record(axis, index);
            record->mCachedActualSize = -1;
            sync_size(axis, index, *record);
        }
        return true;
    }
    if (size == -1) {
        // Resetting makes no records.
        const int64_t end = int64_t(first) + std::max(count, 0);
        for (int32_t index : record_indexes(axis, first, end)) {
            CellFormatExtra* record = find_record(axis, index);
            record->mCachedActualSize = -1;
            // Without an explicit size this takes the index out of mSizes and makes it pending, so
            // the next sum that covers it measures it again.
            sync_size(axis, index, *record);
        }
        return true;
    }
    const int32_t limit = mLimit[axis];
    // The highest count means up to the end of a limited grid: with a limit of 50 and first at 10,
    // count becomes 40. A limit of -1 or 0 means there is none.
    if (count == 0x7FFFFFFF && limit != -1 && limit != 0) {
        count = int32_t(std::max<int64_t>(int64_t(limit) - first, 0));
    }
    const int16_t cached = Size16(size);
    return update_records(axis, first, count,
                          [cached](CellFormatExtra& record) { record.mCachedActualSize = cached; });
}

bool cVXWinGrid::SetSizeCachedActualForColumn(int32_t first, int32_t count, int32_t size) {
    return set_size_cached(kColumns, first, count, size);
}

bool cVXWinGrid::SetSizeCachedActualForRow(int32_t first, int32_t count, int32_t size) {
    return set_size_cached(kRows, first, count, size);
}

// ---- sizes ----

bool cVXWinGrid::SetDefaultColumnWidth(int32_t width) {
    // A size of 0 would let the visible-count walk run over every column.
    mDefaultColumnWidth = std::max(width, 1);
    return true;
}

// The floor of 1 serves the walk over rows in the same way. Heights already cached in records are
// not touched by a new default and stay until they are reset.
bool cVXWinGrid::SetDefaultRowHeight(int32_t height) {
    mDefaultRowHeight = std::max(height, 1);
    return true;
}

// A negative width is stored as 0, so an explicit width cannot be taken back to unset with -1
// here. The result is false when too many new records would be needed.
bool cVXWinGrid::SetColumnWidth(int32_t first, int32_t count, int32_t width) {
    const int16_t size = Size16(width);
    return update_records(kColumns, first, count,
                          [size](CellFormatExtra& record) { record.mExplicitSize = size; });
}

bool cVXWinGrid::SetRowHeight(int32_t first, int32_t count, int32_t height) {
    const int16_t size = Size16(height);
    return update_records(kRows, first, count,
                          [size](CellFormatExtra& record) { record.mExplicitSize = size; });
}

// Looks for the explicit width, then the cached one, then the default. A default that is used gets
// cached when the column has a record or cells, so a later call finds it at once.
int32_t cVXWinGrid::GetColumnWidthInternal(int32_t column) {
    if (CellFormatExtra* record = find_record(kColumns, column)) {
        if (record->mExplicitSize != -1) {
            return record->mExplicitSize;
        }
        if (record->mCachedActualSize != -1) {
            return record->mCachedActualSize;
        }
        record->mCachedActualSize = Size16(mDefaultColumnWidth);
        sync_size(kColumns, column, *record);
        return record->mCachedActualSize;
    }
    // A column with neither record nor cells gets no record. summed_size counts such a column with
    // the same default, so sums and single widths agree.
    if (!mCells.HasColumn(column)) {
        return mDefaultColumnWidth;
    }
    CellFormatExtra fresh;
    fresh.mCachedActualSize = Size16(mDefaultColumnWidth);
    if (mColumnFormats.Set(0, column, fresh)) {
        sync_size(kColumns, column, fresh);
    }
    return fresh.mCachedActualSize;
}

int32_t cVXWinGrid::GetRowHeightInternal(int32_t row) {
    const int32_t limit = mLimit[kRows];
    // With a row limit the cell area is shared out evenly: 600 high with 20 rows gives 30. This is
    // the least height of a measured row.
    const int32_t base = (limit != -1 && limit != 0) ? mCellAreaHeight / limit : mDefaultRowHeight;
    CellFormatExtra* record = find_record(kRows, row);
    if (record != nullptr) {
        if (record->mExplicitSize != -1) {
            return record->mExplicitSize;
        }
        if (record->mCachedActualSize != -1) {
            return record->mCachedActualSize;
        }
    }
    const auto* cells = mCells.CellsOfRow(row);
    // Such a row takes the plain default and not the shared-out height, which is also what
    // summed_size assumes for a row it has no size for.
    if (record == nullptr && cells == nullptr) {
        return mDefaultRowHeight;
    }
    int32_t height = base;
    if (cells != nullptr) {
        // The cells are copied out first, so the walk over the matrix is finished before measuring
        // calls into formats and column widths.
        std::vector<std::pair<int32_t, CellData*>> collected;
        collected.reserve(cells->size());
        for (const auto& [column, cell] : *cells) {
            collected.emplace_back(column, cell.mValue);
        }
        for (const auto& [column, cell] : collected) {
            // The tallest cell sets the height of the row, and base is the floor.
            height = std::max(height, CalculateCellHeight(column, row, cell));
        }
    }
    const int16_t cached = Size16(height);
    if (record != nullptr) {
        record->mCachedActualSize = cached;
        sync_size(kRows, row, *record);
    } else {
        CellFormatExtra fresh;
        fresh.mCachedActualSize = cached;
        if (mRowFormats.Set(row, 0, fresh)) {
            sync_size(kRows, row, fresh);
        }
    }
    return cached;
}

// Gives the height one cell asks for, gutters included. The cell is looked up when none is passed.
// An empty cell, an empty text or a text without a font counts with the default row height.
int32_t cVXWinGrid::CalculateCellHeight(int32_t column, int32_t row, CellData* cell) {
    if (cell == nullptr) {
        cell = find_cell(column, row);
    }
    int32_t content = mDefaultRowHeight;
    if (cell != nullptr && cell->mValue != nullptr) {
        if (cell->mType == kCellTypeText) {
            const auto* text = static_cast<const cKJString*>(cell->mValue);
            CellFormat format;
            if (text->Strlen() != 0 && GetCellFormat(column, row, format) && format.mFont != nullptr) {
                const int32_t charHeight = format.mFont->CharHeight(nullptr, 0);
                if (charHeight != 0) {
                    // The text counts as one line when the flag test holds; otherwise its lines
                    // are counted at the column's present width. Three lines of 14 give 42.
                    const int64_t lines =
                        IsFlagSet(kGridFlagCellWrap | kGridFlagCellOverlap)
                            ? 1
                            : format.mFont->CalculateNumberOfLines(text->Data(), text->Strlen(),
                                                                   GetColumnWidthInternal(column));
                    content = Clamp32(lines * charHeight);
                }
            }
        } else if (cell->mType == kCellTypeWindow) {
            content = static_cast<cIVXWin*>(cell->mValue)->GetH();
        } else if (cell->mType == kCellTypeBitmap) {
            content = int32_t(static_cast<cIVXBuffer*>(cell->mValue)->Height());
        }
    }
    // Elements 1 and 3 are the top and bottom gutters, so a content of 42 with gutters of 2 and 2
    // needs 46.
    return Clamp32(int64_t(content) + mCellGutters[1] + mCellGutters[3]);
}

// Adds up count sizes from first without visiting each index: the known sizes come from mSizes and
// the rest count with the default. A count of 0 or less gives 0, which makes the sum before index
// 0 come out right.
int32_t cVXWinGrid::summed_size(tAxis axis, int64_t first, int64_t count) {
    if (count <= 0) {
        return 0;
    }
    const int64_t end = std::min(first + count, int64_t(INT32_MAX) + 1);
    first = std::max<int64_t>(first, INT32_MIN);
    // Columns and rows that gained cells or lost their cache get their size first, as a walk would.
    std::set<int32_t>& pending = mPending[axis];
    std::vector<int32_t> resolve;
    // Indexes leave the set before the first of them is sized, because sizing runs sync_size,
    // which works on the same set.
    for (auto at = pending.lower_bound(int32_t(first)); at != pending.end() && *at < end;) {
        resolve.push_back(*at);
        at = pending.erase(at);
    }
    for (int32_t index : resolve) {
        // Called for its effect only: it caches the size and puts it into mSizes for the sum
        // below.
        size_internal(axis, index);
    }
    int64_t sum = 0;
    int64_t known = 0;
    mSizes[axis].Sum(first, end, sum, known);
    const int64_t defaultSize = axis == kColumns ? mDefaultColumnWidth : mDefaultRowHeight;
    // For 10 columns of which 2 are known with 150 together, a default of 64 gives 150 + 8 * 64 =
    // 662.
    return Clamp32(sum + (end - first - known) * defaultSize);
}

int32_t cVXWinGrid::size_internal(tAxis axis, int32_t index) {
    return axis == kColumns ? GetColumnWidthInternal(index) : GetRowHeightInternal(index);
}

int32_t cVXWinGrid::GetColumnWidth(int32_t first, int32_t count) {
    return summed_size(kColumns, first, count);
}

int32_t cVXWinGrid::GetRowHeight(int32_t first, int32_t count) {
    return summed_size(kRows, first, count);
}

// ---- areas ----

bool cVXWinGrid::GetGridArea(cKJRect& area) {
    // Gutters are held in the order left, top, right, bottom. The area is relative to the window,
    // so painting has to shift it to buffer coordinates.
    area = {mGutters[0], mGutters[1], GetW() - mGutters[2], GetH() - mGutters[3]};
    return true;
}

// Takes the headings off the grid area at the top and left, and the scroll bars off at the right
// and bottom. A width of 400 with a row heading of 50 and a bar of 16 leaves 334.
bool cVXWinGrid::GetCellArea(cKJRect& area) {
    GetGridArea(area);
    if (IsFlagSet(kGridFlagColHeading)) {
        area.top += mColumnHeaderHeight;
    }
    if (IsFlagSet(kGridFlagRowHeading)) {
        area.left += mRowHeaderWidth;
    }
    if (mVerticalBar != nullptr) {
        area.right -= mVerticalBar->AsIVXWin()->GetW();
    }
    if (mHorizontalBar != nullptr) {
        area.bottom -= mHorizontalBar->AsIVXWin()->GetH();
    }
    return true;
}

// Column -1 asks for the whole strip. When column headings are off, the result is false and area
// keeps its old value.
bool cVXWinGrid::GetColumnHeaderArea(int32_t column, cKJRect& area) {
    if (!IsFlagSet(kGridFlagColHeading)) {
        return false;
    }
    if (column == -1) {
        area = {mGutters[0], mGutters[1], GetW() - mGutters[2], mGutters[1] + mColumnHeaderHeight};
        return true;
    }
    cKJRect cell;
    // Row 0 only serves to get a rectangle; just its left and right edges are used, and the strip
    // gives the top and bottom.
    GetCellRect(column, 0, cell);
    area = {cell.left, mGutters[1], cell.right, mGutters[1] + mColumnHeaderHeight};
    return true;
}

bool cVXWinGrid::GetRowHeaderArea(int32_t row, cKJRect& area) {
    if (!IsFlagSet(kGridFlagRowHeading)) {
        return false;
    }
    if (row == -1) {
        // The whole strip starts at the top of the grid area, so it takes in the corner beside the
        // column headings, while a single row's area starts at that row.
        area = {mGutters[0], mGutters[1], mGutters[0] + mRowHeaderWidth, GetH() - mGutters[3]};
        return true;
    }
    cKJRect cell;
    GetCellRect(0, row, cell);
    area = {mGutters[0], cell.top, mGutters[0] + mRowHeaderWidth, cell.bottom};
    return true;
}

bool cVXWinGrid::GetCellRect(int32_t column, int32_t row, cKJRect& rect) {
    cKJRect cellArea;
    GetCellArea(cellArea);
    // The offset is the width before the column less the width before the first visible one. With
    // widths of 64, column 5, first visible 3 and an area starting at 50, left is 320 - 192 + 50 =
    // 178. A column scrolled off comes out left of the area.
    const int64_t left =
        int64_t(GetColumnWidth(0, column)) - GetColumnWidth(0, mFirstVisible[kColumns]) + cellArea.left;
    const int64_t top = int64_t(GetRowHeight(0, row)) - GetRowHeight(0, mFirstVisible[kRows]) + cellArea.top;
    rect.left = Clamp32(left);
    rect.top = Clamp32(top);
    rect.right = Clamp32(left + GetColumnWidthInternal(column));
    rect.bottom = Clamp32(top + GetRowHeightInternal(row));
    return true;
}

// ---- recalculation ----

int32_t cVXWinGrid::PauseRecalculations(bool pause) {
    // Pauses nest, and RecalculateAll measures only while the count is 0 or less. Ending the last
    // pause does not recalculate by itself.
    mPauseCount += pause ? 1 : -1;
    return mPauseCount;
}

// Counts how many columns or rows fit from the first visible one, with a fraction for the one that
// is cut off. A space of 250 with sizes of 100 gives 2.5.
float cVXWinGrid::visible_count(tAxis axis, const cKJRect& used) {
    const int32_t limit = mLimit[axis];
    int64_t end = (limit == -1 || limit == 0) ? 0x7FFFFFFF : limit;
    const bool pastLast =
        IsFlagSet(axis == kColumns ? kGridFlagDrawPastLastColumn : kGridFlagDrawPastLastRow);
    const int64_t lastUsed = axis == kColumns ? used.right : used.bottom;
    // The used range holds its last index inclusively, so the walk ends one past it unless drawing
    // past the last one is on.
    if (!pastLast && end >= lastUsed) {
        end = lastUsed + 1;
    }
    const int64_t space = axis == kColumns ? mCellAreaWidth : mCellAreaHeight;
    float count = 0.0f;
    int64_t sum = 0;
    for (int64_t index = mFirstVisible[axis]; index < end; ++index) {
        const int64_t size = size_internal(axis, int32_t(index));
        if (sum + size <= space) {
            count += 1.0f;
            sum += size;
            continue;
        }
        if (size <= 0) {
            // Only a cell area of no size leaves a column of no size over.
            break;
        }
        const float part = float(space - sum) / float(size);
        // A remainder of at most a twentieth is dropped, so a sliver does not count as visible: 4
        // of 100 gives 0.04 and adds nothing.
        if (std::fabs(part) > 0.05f) {
            count += part;
        }
        break;
    }
    return count;
}

bool cVXWinGrid::RecalculateAll() {
    // A new scroll bar shrinks the cell area, which can change the need for bars again. Stopping
    // at a depth of two allows one repeat and keeps bars from coming and going without end.
    if (sRecalculationDepth >= 2) {
        return true;
    }
    ++sRecalculationDepth;
    if (mPauseCount <= 0 && get_init_flag()) {
        cKJRect area;
        GetGridArea(area);
        mGridAreaWidth = area.Width();
        mGridAreaHeight = area.Height();
        GetCellArea(area);
        mCellAreaWidth = area.Width();
        mCellAreaHeight = area.Height();
        cKJRect used;
        GetCellUsedRange(used);
        mVisibleCount[kColumns] = visible_count(kColumns, used);
        mVisibleCount[kRows] = visible_count(kRows, used);
        // Noted before the test, as the test may add or remove bars, and only a change calls for a
        // second pass.
        const bool hadVertical = mVerticalBar != nullptr;
        const bool hadHorizontal = mHorizontalBar != nullptr;
        TestForPossibleScrollBarAdditionOrRemoval();
        if (hadVertical != (mVerticalBar != nullptr) || hadHorizontal != (mHorizontalBar != nullptr)) {
            // The cell area changed with the bars.
            RecalculateAll();
        }
        // Only the outermost call places the cell windows, once a nested pass has settled the
        // areas and counts.
        if (sRecalculationDepth == 1) {
            PlaceAllCellWindows();
        }
    }
    mNeedsRecalculation = false;
    --sRecalculationDepth;
    return true;
}
