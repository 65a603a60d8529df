// The grid's sorting of rows by a column (and columns by a row) and its text search.
#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/Win32RunTime.h"
#include "text/KJString.h"
#include "ui/views/VXWinGrid.h"

namespace {

// A stable bottom-up merge sort of `order` by `before`. It compares only elements of the range and makes a
// bounded number of comparisons whatever they answer, so a comparison that is no ordering at all still
// leaves a permutation and ends.
template <typename Before> void MergeSort(std::vector<uint32_t>& order, Before&& before) {
    constexpr size_t kRun = 16;
    const size_t count = order.size();
    for (size_t start = 0; start < count; start += kRun) {
        const size_t end = std::min(start + kRun, count);
        for (size_t index = start + 1; index < end; ++index) {
            const uint32_t item = order[index];
            size_t at = index;
            while (at > start && before(item, order[at - 1])) {
                order[at] = order[at - 1];
                --at;
            }
            order[at] = item;
        }
    }
    std::vector<uint32_t> merged(count);
    for (size_t width = kRun; width < count; width *= 2) {
        for (size_t left = 0; left < count; left += 2 * width) {
            const size_t middle = std::min(left + width, count);
            const size_t right = std::min(left + 2 * width, count);
            size_t first = left;
            size_t second = middle;
            size_t out = left;
            // The right run's element goes first only when strictly before: equal keys keep their order.
            while (first < middle && second < right) {
                merged[out++] = before(order[second], order[first]) ? order[second++] : order[first++];
            }
            out = std::copy(order.begin() + std::ptrdiff_t(first), order.begin() + std::ptrdiff_t(middle),
                            merged.begin() + std::ptrdiff_t(out)) -
                  merged.begin();
            std::copy(order.begin() + std::ptrdiff_t(second), order.begin() + std::ptrdiff_t(right),
                      merged.begin() + std::ptrdiff_t(out));
        }
        order.swap(merged);
    }
}

struct tKeyCell {
    int32_t position;
    const cIVXWinGrid::CellData* record;
};

} // namespace

int32_t cVXWinGrid::DefaultSortFunction(const CellData* first, const CellData* second) {
    if (first == nullptr || second == nullptr || first->mType != second->mType || first->mValue == nullptr ||
        second->mValue == nullptr || first->mType != kCellTypeText) {
        return 0;
    }
    return stricmp(static_cast<const cKJString*>(first->mValue)->Data(),
                   static_cast<const cKJString*>(second->mValue)->Data());
}

void cVXWinGrid::SortColumn(int32_t keyColumn, int32_t descending, bool allColumns, tSortFunction compare) {
    sort_lines(kRows, keyColumn, descending != 0, allColumns, compare);
}

void cVXWinGrid::SortRow(int32_t keyRow, int32_t descending, bool allRows, tSortFunction compare) {
    sort_lines(kColumns, keyRow, descending != 0, allRows, compare);
}

// `axis` is the direction cells move in: kRows for SortColumn, whose key line is a column, kColumns for
// SortRow. A cell's position is its index along the axis, its line the other index.
void cVXWinGrid::sort_lines(tAxis axis, int32_t keyLine, bool descending, bool allLines,
                            tSortFunction compare) {
    const cKJAutoRefCount<cIVXWin> held = hold_self();
    if (compare == nullptr) {
        compare = DefaultSortFunction;
    }
    cKJRect oldUsed;
    GetCellUsedRange(oldUsed);
    auto at = [axis](int32_t line, int32_t position) {
        return axis == kRows ? std::pair{line, position} : std::pair{position, line};
    };

    std::vector<tKeyCell> keys;
    if (axis == kRows) {
        // A column's cells are found row by row.
        for (const auto& [row, line] : mCells.Rows()) {
            const auto cell = line.mCells.find(keyLine);
            if (cell != line.mCells.end() && cell->second.mValue != nullptr) {
                keys.push_back({row, cell->second.mValue});
            }
        }
    } else if (const auto* cells = mCells.CellsOfRow(keyLine)) {
        for (const auto& [column, cell] : *cells) {
            if (cell.mValue != nullptr) {
                keys.push_back({column, cell.mValue});
            }
        }
    }
    std::vector<uint32_t> order(keys.size());
    for (uint32_t index = 0; index < order.size(); ++index) {
        order[index] = index;
    }
    // The comparison is the caller's code: once it has changed the cells, the records held may be gone, and
    // it is not called again.
    const uint32_t version = mCellsVersion;
    bool changed = false;
    if (compare == DefaultSortFunction) {
        // The grid's own comparison calls nothing outside: it runs on the texts gathered beforehand, which
        // spares each comparison the walk through the records.
        std::vector<const char*> texts(keys.size(), nullptr);
        for (size_t index = 0; index < keys.size(); ++index) {
            const CellData* record = keys[index].record;
            if (record->mType == kCellTypeText && record->mValue != nullptr) {
                texts[index] = static_cast<const cKJString*>(record->mValue)->Data();
            }
        }
        MergeSort(order, [&](uint32_t first, uint32_t second) {
            const char* a = texts[first];
            const char* b = texts[second];
            return a != nullptr && b != nullptr && (descending ? stricmp(b, a) : stricmp(a, b)) < 0;
        });
    } else {
        MergeSort(order, [&](uint32_t first, uint32_t second) {
            if (changed) {
                return false;
            }
            const int32_t answer = descending ? compare(keys[second].record, keys[first].record)
                                              : compare(keys[first].record, keys[second].record);
            changed = mCellsVersion != version;
            return !changed && answer < 0;
        });
    }
    if (changed) {
        mNeedsRecalculation = true;
        Invalidate();
        return;
    }
    const int32_t keyCount = int32_t(keys.size());
    std::vector<int32_t> sortedPosition(keys.size());
    for (int32_t rank = 0; rank < keyCount; ++rank) {
        sortedPosition[order[size_t(rank)]] = rank;
    }
    // The new position of a cell at `position`, or -1 when no key cell stood there.
    auto newPosition = [&](int32_t position) {
        const auto found =
            std::lower_bound(keys.begin(), keys.end(), position,
                             [](const tKeyCell& key, int32_t value) { return key.position < value; });
        return found != keys.end() && found->position == position
                   ? sortedPosition[size_t(found - keys.begin())]
                   : -1;
    };

    if (!(axis == kRows && allLines && renumber_whole_rows(sortedPosition, keys.size()))) {
        std::vector<int32_t> lines;
        if (allLines) {
            if (axis == kRows) {
                for (const auto& [column, count] : mCells.Columns()) {
                    lines.push_back(column);
                }
            } else {
                for (const auto& [row, cells] : mCells.Rows()) {
                    lines.push_back(row);
                }
            }
        } else {
            lines.push_back(keyLine);
        }
        struct tTaken {
            int32_t position;
            CellData* record;
        };
        std::vector<tTaken> taken;
        for (int32_t line : lines) {
            taken.clear();
            // Entries without a record stay where they are.
            for (int32_t position : line_positions(axis, line)) {
                const auto [column, row] = at(line, position);
                if (CellData* record = find_cell(column, row)) {
                    taken.push_back({position, record});
                    erase_cell_entry(column, row);
                }
            }
            int32_t fresh = keyCount;
            for (const tTaken& cell : taken) {
                int32_t position = newPosition(cell.position);
                if (position < 0) {
                    position = fresh++;
                }
                (axis == kRows ? cell.record->mRow : cell.record->mColumn) = position;
                const auto [column, row] = at(line, position);
                store_cell(column, row, cell.record);
                DoCellWindowMove(*cell.record);
            }
        }
    }

    int32_t fresh = keyCount;
    for (CellCoordinates& entry : mSelection) {
        const int32_t line = axis == kRows ? entry.column : entry.row;
        int32_t& position = axis == kRows ? entry.row : entry.column;
        if (allLines || line == keyLine) {
            const int32_t moved = newPosition(position);
            position = moved >= 0 ? moved : fresh++;
        }
    }
    rebuild_selection_index();

    cKJRect newUsed;
    GetCellUsedRange(newUsed);
    const int64_t top = std::min(oldUsed.top, newUsed.top);
    const int64_t bottom = std::max(oldUsed.bottom, newUsed.bottom);
    SetSizeCachedActualForRow(int32_t(top), int32_t(std::min<int64_t>(bottom - top + 1, INT32_MAX)), -1);
    mNeedsRecalculation = true;
    Invalidate();
}

// The quick form of a sort of whole rows: when every row holds a key cell and no entry is without a record,
// every cell of a row goes where its key cell goes, so the rows are renumbered as they are. One walk over the
// cells writes the new rows into the records; an entry without a record found on the way undoes the walk.
bool cVXWinGrid::renumber_whole_rows(const std::vector<int32_t>& sortedPosition, size_t keyCount) {
    const auto& rows = mCells.Rows();
    if (rows.size() != keyCount) {
        return false;
    }
    std::vector<std::pair<int32_t, int32_t>> moves;
    moves.reserve(keyCount);
    std::vector<CellData*> windows;
    bool complete = true;
    // The key cells were gathered in ascending rows, one per row: the rows' order is theirs.
    size_t index = 0;
    auto line = rows.begin();
    for (; line != rows.end() && complete; ++line, ++index) {
        const int32_t row = sortedPosition[index];
        for (const auto& [column, cell] : line->second.mCells) {
            if (cell.mValue == nullptr) {
                complete = false;
                break;
            }
            cell.mValue->mRow = row;
            if (cell.mValue->mType == kCellTypeWindow) {
                windows.push_back(cell.mValue);
            }
        }
        moves.emplace_back(line->first, row);
    }
    ++mCellsVersion;
    if (!complete || !mCells.RenumberRows(moves)) {
        for (const auto& [row, cells] : rows) {
            for (const auto& [column, cell] : cells.mCells) {
                if (cell.mValue != nullptr) {
                    cell.mValue->mRow = row;
                }
            }
        }
        return false;
    }
    for (const auto& [row, cells] : rows) {
        note_pending(kRows, row);
    }
    for (CellData* window : windows) {
        DoCellWindowMove(*window);
    }
    return true;
}

bool cVXWinGrid::FindCellText(const char* text, uint32_t length, int32_t firstColumn, int32_t columnCount,
                              int32_t firstRow, int32_t rowCount, int32_t& column, int32_t& row,
                              bool wholeText) {
    if (text == nullptr) {
        return false;
    }
    if (length == 0 || length == 0xFFFFFFFF) {
        length = uint32_t(std::strlen(text));
    }
    const std::string_view wanted(text, length);
    constexpr int32_t kUnbounded = 0x7FFFFFFF;
    const int64_t columnEnd = columnCount == kUnbounded ? INT64_MAX : int64_t(firstColumn) + columnCount;
    const int64_t rowEnd = rowCount == kUnbounded ? INT64_MAX : int64_t(firstRow) + rowCount;
    const auto& rows = mCells.Rows();
    for (auto line = rows.lower_bound(firstRow); line != rows.end() && line->first < rowEnd; ++line) {
        const auto& cells = line->second.mCells;
        for (auto cell = cells.lower_bound(firstColumn); cell != cells.end() && cell->first < columnEnd;
             ++cell) {
            const CellData* record = cell->second.mValue;
            if (record == nullptr || record->mType != kCellTypeText || record->mValue == nullptr) {
                continue;
            }
            // The grid's texts are cKJStrings, whose bytes their std::string part holds.
            const std::string_view held(
                *static_cast<const std::string*>(static_cast<const cKJString*>(record->mValue)));
            // An empty cell text holds no text to find, not even an empty one.
            if (held.empty() || (wholeText && held.size() != wanted.size()) ||
                held.find(wanted) == std::string_view::npos) {
                continue;
            }
            column = cell->first;
            row = line->first;
            return true;
        }
    }
    return false;
}
