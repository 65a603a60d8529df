/*
 * Checks how the grid reorders cells when a column or row is sorted, how the selection follows,
 * and how a text is searched for. Cells are written as maps from (column, row) to text: Filled
 * builds a grid from such a map and Contents reads one back, so a test is a comparison of two
 * maps. Two custom comparisons, one random and one that changes the grid while it is being sorted,
 * test what happens when the caller's function misbehaves.
 */
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "ui/controls/tests/VXControlsTestHost.h"
#include "ui/views/tests/VXWinGridTestHost.h"

namespace {

using Grid = cIVXWinGrid;
using Texts = std::map<std::pair<int32_t, int32_t>, std::string>;
using Cells = std::vector<std::pair<int32_t, int32_t>>;

// Adds helpers that turn a grid's cells and its selection into plain containers, which GoogleTest
// can compare and print whole.
class VXWinGridSort : public vx::gridtest::GridTest {
protected:
    cVXWinGrid* Filled(const Texts& texts) {
        cVXWinGrid* grid = Make(Grid::kGridFlagsDefault);
        for (const auto& [cell, text] : texts) {
            Text(grid, cell.first, cell.second, text);
        }
        return grid;
    }
    // Every text cell of the matrix by (column, row); each record must name the place it stands at.
    static Texts Contents(cVXWinGrid* grid) {
        Texts texts;
        cVXWinGrid::tCellMatrix* matrix = nullptr;
        EXPECT_TRUE(grid->GetMatrixData(matrix));
        for (const auto& [row, line] : matrix->Rows()) {
            for (const auto& [column, cell] : line.mCells) {
                // An entry may exist in the matrix without a record. It is skipped here, so it
                // never shows in the returned map.
                const Grid::CellData* record = cell.mValue;
                if (record == nullptr) {
                    continue;
                }
                // Column and row are folded into one number, for example column 1 and row 4 into
                // 1004. This stays unambiguous because the rows read back here are below 1000.
                EXPECT_EQ(record->mColumn * 1000 + record->mRow, column * 1000 + row);
                // Only a text record's value may be cast to a string; a bitmap cell is left out of
                // the map.
                if (record->mType == Grid::kCellTypeText) {
                    texts[{column, row}] = static_cast<const cKJString*>(record->mValue)->Data();
                }
            }
        }
        return texts;
    }
    static Cells Selection(cIVXWinGrid* grid) {
        std::vector<Grid::CellCoordinates> entries(size_t(grid->GetSelectionCount()));
        int32_t count = int32_t(entries.size());
        grid->GetSelection(entries.data(), count);
        Cells cells;
        // The order of the entries is kept, so a comparison also checks that sorting leaves the
        // selection in the order it was built.
        for (const auto& entry : entries) {
            cells.emplace_back(entry.column, entry.row);
        }
        return cells;
    }
};

// A comparison receives only two records, so the grid it changes has to reach it through this
// global. It must be set before the sort starts.
cVXWinGrid* sChangedGrid = nullptr;
int32_t ClearingComparison(const Grid::CellData* first, const Grid::CellData* second) {
    sChangedGrid->ClearCell(1, 1);
    // The arguments are swapped to reverse the order. A sort that carried on would turn a, b, c
    // into c, b, a, so unchanged rows prove that it stopped.
    return cVXWinGrid::DefaultSortFunction(second, first);
}

std::mt19937 sRandom(17);
// Gives -1, 0 or 1 whatever the records hold, so its answers contradict each other. A sort that
// relies on a consistent order could run out of bounds or lose cells with it.
int32_t RandomComparison(const Grid::CellData*, const Grid::CellData*) {
    return int32_t(sRandom() % 3) - 1;
}

} // namespace

// Each case sorts a newly filled grid. Keys are packed from row 0 in sorted order, equal keys keep
// their order in both directions, and cells in rows without a key follow after the last key.
TEST_F(VXWinGridSort, SortingAColumnMovesItsRowsStably) {
    struct Case {
        const char* name;
        Texts before;
        int32_t key;
        bool descending;
        // When false only the key column is packed, and the cells of other columns keep their
        // rows: C and A stay at rows 3 and 5 while their keys move to 1 and 0.
        bool allColumns;
        Texts after;
    };
    // Rows without a key are numbered separately in each column. With one key k, column 1 puts p
    // and q from rows 4 and 6 at rows 1 and 2, while column 2 puts r from row 6 at row 1, although
    // q and r shared a row.
    const Case cases[] = {
        {"ascending",
         {{{0, 0}, "b"}, {{0, 1}, "A"}, {{0, 2}, "c"}},
         0,
         false,
         true,
         {{{0, 0}, "A"}, {{0, 1}, "b"}, {{0, 2}, "c"}}},
        {"descending",
         {{{0, 0}, "b"}, {{0, 1}, "A"}, {{0, 2}, "c"}},
         0,
         true,
         true,
         {{{0, 0}, "c"}, {{0, 1}, "b"}, {{0, 2}, "A"}}},
        {"case-equal keys keep their order",
         {{{0, 0}, "x"}, {{0, 1}, "X"}, {{1, 0}, "1"}, {{1, 1}, "2"}},
         0,
         false,
         true,
         {{{0, 0}, "x"}, {{0, 1}, "X"}, {{1, 0}, "1"}, {{1, 1}, "2"}}},
        {"case-equal keys keep their order descending",
         {{{0, 0}, "x"}, {{0, 1}, "X"}},
         0,
         true,
         true,
         {{{0, 0}, "x"}, {{0, 1}, "X"}}},
        {"bytes above 0x7F before ASCII",
         {{{0, 0}, "a"}, {{0, 1}, "\xC3\xA9"}},
         0,
         false,
         true,
         {{{0, 0}, "\xC3\xA9"}, {{0, 1}, "a"}}},
        {"whole rows, and a row without a key goes after the keys",
         {{{0, 3}, "c"},
          {{0, 5}, "a"},
          {{0, 7}, "b"},
          {{1, 3}, "C"},
          {{1, 4}, "D"},
          {{1, 5}, "A"},
          {{1, 7}, "B"}},
         0,
         false,
         true,
         {{{0, 0}, "a"},
          {{0, 1}, "b"},
          {{0, 2}, "c"},
          {{1, 0}, "A"},
          {{1, 1}, "B"},
          {{1, 2}, "C"},
          {{1, 3}, "D"}}},
        {"the key column alone",
         {{{0, 3}, "c"}, {{0, 5}, "a"}, {{1, 3}, "C"}, {{1, 5}, "A"}},
         0,
         false,
         false,
         {{{0, 0}, "a"}, {{0, 1}, "c"}, {{1, 3}, "C"}, {{1, 5}, "A"}}},
        {"fresh rows counted per column",
         {{{0, 1}, "k"}, {{1, 4}, "p"}, {{1, 6}, "q"}, {{2, 6}, "r"}},
         0,
         false,
         true,
         {{{0, 0}, "k"}, {{1, 1}, "p"}, {{1, 2}, "q"}, {{2, 1}, "r"}}},
        {"a key column without cells packs the others",
         {{{1, 2}, "p"}, {{1, 9}, "q"}},
         0,
         false,
         true,
         {{{1, 0}, "p"}, {{1, 1}, "q"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cVXWinGrid* grid = Filled(c.before);
        grid->SortColumn(c.key, c.descending ? 1 : 0, c.allColumns, nullptr);
        EXPECT_EQ(Contents(grid), c.after);
        // Contents passes over entries without a record, so the matrix's own count is compared
        // too, to notice anything left behind at an old position.
        EXPECT_EQ(grid->Cells().CellCount(), int32_t(c.after.size()));
        EXPECT_TRUE(grid->NeedsRecalculation());
        grid->AsIVXWin()->HideWindow();
    }
}

TEST_F(VXWinGridSort, SortingARowMovesColumnsAndOthersStay) {
    cVXWinGrid* grid =
        Filled({{{0, 0}, "b"}, {{1, 0}, "A"}, {{2, 0}, "c"}, {{1, 1}, "under A"}, {{0, 1}, "x"}});
    // The keys b, A, c give the column order 1, 0, 2. Row 1 follows, so "under A" goes to column 0
    // and "x" to column 1.
    grid->SortRow(0, 0, true, nullptr);
    EXPECT_EQ(Contents(grid),
              (Texts{{{0, 0}, "A"}, {{1, 0}, "b"}, {{2, 0}, "c"}, {{0, 1}, "under A"}, {{1, 1}, "x"}}));
    // With the last flag false only row 0 is turned round to c, b, A; row 1 stays as the first
    // sort left it.
    grid->SortRow(0, 1, false, nullptr);
    EXPECT_EQ(Contents(grid),
              (Texts{{{0, 0}, "c"}, {{1, 0}, "b"}, {{2, 0}, "A"}, {{0, 1}, "under A"}, {{1, 1}, "x"}}));
}

TEST_F(VXWinGridSort, EntriesWithoutARecordStayAndNonTextCellsCompareEqual) {
    cVXWinGrid* grid = Filled({{{0, 0}, "b"}, {{0, 1}, "a"}, {{1, 0}, "B"}, {{1, 1}, "A"}});
    cVXWinGrid::tCellMatrix* matrix = nullptr;
    ASSERT_TRUE(grid->GetMatrixData(matrix));
    ASSERT_EQ(matrix, &const_cast<cVXWinGrid::tCellMatrix&>(grid->Cells())) << "the matrix itself";
    // The matrix takes the row before the column, so this is an entry without a record at column
    // 2, row 1. The sort swaps rows 0 and 1 around it and must neither follow its null pointer nor
    // move it.
    ASSERT_TRUE(matrix->Set(1, 2, nullptr));
    grid->SortColumn(0, 0, true, nullptr);
    EXPECT_EQ(Contents(grid), (Texts{{{0, 0}, "a"}, {{0, 1}, "b"}, {{1, 0}, "A"}, {{1, 1}, "B"}}));
    ASSERT_NE(matrix->Find(1, 2), nullptr) << "the empty entry stays at (2, 1)";
    matrix->EraseCell(1, 2);

    cKJAutoRefCount<cVXBuffer> bitmap =
        vx::controlstest::Image(2, 2, [](uint32_t, uint32_t) { return 0xFF000000u; });
    ASSERT_TRUE(grid->SetCellBitmap(3, 0, bitmap, 1));
    Text(grid, 3, 1, "text");
    const Grid::CellData* picture = grid->Cells().Find(0, 3) != nullptr ? *grid->Cells().Find(0, 3) : nullptr;
    const Grid::CellData* text = *grid->Cells().Find(1, 3);
    ASSERT_NE(picture, nullptr);
    // Zero in both directions makes a picture equal to any text, so under the stable sort neither
    // passes the other on its own account.
    EXPECT_EQ(cVXWinGrid::DefaultSortFunction(picture, text), 0);
    EXPECT_EQ(cVXWinGrid::DefaultSortFunction(text, picture), 0);
    EXPECT_EQ(cVXWinGrid::DefaultSortFunction(text, text), 0);
}

TEST_F(VXWinGridSort, TheSelectionFollowsTheRowsOfItsEntries) {
    // The keys at rows 3, 5 and 7 are c, a and b and go to rows 2, 0 and 1. Row 4 has no key, so
    // its cell in column 1 goes to row 3, the first after the keys, when all columns move.
    const Texts texts{{{0, 3}, "c"}, {{0, 5}, "a"}, {{0, 7}, "b"}, {{1, 4}, "D"}};
    struct Case {
        bool allColumns;
        Cells after;
    };
    // Rule 1: the entry of column 1 keeps its row unless every column moves.
    const Case cases[] = {{false, {{0, 2}, {1, 4}, {0, 0}}}, {true, {{0, 2}, {1, 3}, {0, 0}}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.allColumns);
        cVXWinGrid* grid = Filled(texts);
        for (const auto& [column, row] : Cells{{0, 3}, {1, 4}, {0, 5}}) {
            ASSERT_TRUE(grid->AddCellToSelection(column, row, true));
        }
        grid->SortColumn(0, 0, c.allColumns, nullptr);
        EXPECT_EQ(Selection(grid), c.after);
        for (int32_t row = 0; row < 8; ++row) {
            bool selected = false;
            for (const auto& entry : c.after) {
                selected = selected || entry.second == row;
            }
            // Column 5 has no cells, yet it must read as selected in exactly the rows that the
            // selection's entries name after the sort.
            EXPECT_EQ(grid->GetCellIsSelected(5, row), selected) << row;
        }
        grid->AsIVXWin()->HideWindow();
    }
}

TEST_F(VXWinGridSort, AnyComparisonEndsInAPermutationAndOneThatChangesCellsStopsTheSort) {
    for (int32_t rows : {2, 17, 100, 1000}) {
        SCOPED_TRACE(rows);
        Texts texts;
        for (int32_t row = 0; row < rows; ++row) {
            // The texts are unique and carry the row number, so a lost or doubled cell shows in
            // the count below, and a key can be matched with the value that began in its row.
            texts[{0, row}] = "k" + std::to_string(row);
            texts[{1, row}] = "v" + std::to_string(row);
        }
        cVXWinGrid* grid = Filled(texts);
        // The second sort starts from the rows as the first one shuffled them. It moves the key
        // column alone, so keys and values need not share a row afterwards.
        for (bool allColumns : {true, false}) {
            grid->SortColumn(0, 0, allColumns, RandomComparison);
            std::map<std::string, std::pair<int32_t, int32_t>> where;
            for (const auto& [cell, text] : Contents(grid)) {
                where[text] = cell;
            }
            ASSERT_EQ(where.size(), texts.size()) << "every cell kept";
            for (int32_t row = 0; row < rows; ++row) {
                // Every text is present once and every key lies below the row count, so the keys
                // fill the rows without a gap.
                EXPECT_LT(where["k" + std::to_string(row)].second, rows);
                if (allColumns) {
                    EXPECT_EQ(where["k" + std::to_string(row)].second,
                              where["v" + std::to_string(row)].second);
                }
            }
        }
        grid->AsIVXWin()->HideWindow();
    }
    // A comparison that clears a cell: the sort ends, nothing moves, no freed record is touched.
    cVXWinGrid* grid = Filled({{{0, 0}, "a"}, {{0, 1}, "b"}, {{0, 2}, "c"}, {{1, 1}, "gone"}});
    sChangedGrid = grid;
    // The first comparison already clears the cell at (1, 1), a record the sort may have planned
    // to move. Later calls clear the same cell again, now empty.
    grid->SortColumn(0, 0, true, ClearingComparison);
    sChangedGrid = nullptr;
    EXPECT_EQ(Contents(grid), (Texts{{{0, 0}, "a"}, {{0, 1}, "b"}, {{0, 2}, "c"}}));
}

// The search goes along row 0 before row 1. Cells holding a bitmap or an empty text are passed
// over, which is why both are placed ahead of "alphabet".
TEST_F(VXWinGridSort, FindingATextWalksRowsThenColumnsWithinTheRange) {
    cVXWinGrid* grid =
        Filled({{{0, 0}, "Alpha"}, {{2, 0}, "beta"}, {{1, 1}, "alphabet"}, {{900, 2}, "far end"}});
    ASSERT_TRUE(grid->SetCellTextValue(0, 1, "", 0, 1, false));
    cKJAutoRefCount<cVXBuffer> bitmap =
        vx::controlstest::Image(2, 2, [](uint32_t, uint32_t) { return 0xFF000000u; });
    ASSERT_TRUE(grid->SetCellBitmap(1, 0, bitmap, 1));
    // As a count this leaves the range open to the last cell, whereas a column count of 900 ends
    // at column 899 and misses the text in column 900.
    constexpr int32_t kAll = 0x7FFFFFFF;
    struct Case {
        const char* name;
        const char* text;
        // Both 0 and 0xFFFFFFFF take the text up to its terminator. A length of 4 cuts "betamax"
        // down to "beta".
        uint32_t length;
        int32_t firstColumn;
        int32_t columnCount;
        int32_t firstRow;
        int32_t rowCount;
        bool whole;
        bool found;
        int32_t column;
        int32_t row;
    };
    const Case cases[] = {
        {"case and all", "alpha", 0, 0, kAll, 0, kAll, false, true, 1, 1},
        {"a prefix of the length", "betamax", 4, 0, kAll, 0, kAll, false, true, 2, 0},
        {"whole text by length", "alphabet", 0xFFFFFFFF, 0, kAll, 0, kAll, true, true, 1, 1},
        {"whole text refuses a part", "alpha", 0, 0, kAll, 0, kAll, true, false, -9, -9},
        {"an empty text finds the first non-empty text", "", 0, 0, kAll, 1, kAll, false, true, 1, 1},
        {"an empty whole text finds nothing", "", 0, 0, kAll, 0, kAll, true, false, -9, -9},
        {"column count 0", "Alpha", 0, 0, 0, 0, kAll, false, false, -9, -9},
        {"row count 0", "Alpha", 0, 0, kAll, 0, 0, false, false, -9, -9},
        {"the column range ends before", "far", 0, 0, 900, 0, kAll, false, false, -9, -9},
        {"unbounded reaches the last column", "far", 0, 0, kAll, 0, kAll, false, true, 900, 2},
        {"the range starts after", "beta", 0, 3, kAll, 0, kAll, false, false, -9, -9},
        {"no text", nullptr, 0, 0, kAll, 0, kAll, false, false, -9, -9},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A failed search must leave both results as they were, so they start at a value that no
        // case finds.
        int32_t column = -9;
        int32_t row = -9;
        EXPECT_EQ(grid->FindCellText(c.text, c.length, c.firstColumn, c.columnCount, c.firstRow, c.rowCount,
                                     column, row, c.whole),
                  c.found);
        EXPECT_EQ(column * 100 + row, c.column * 100 + c.row);
    }
}
