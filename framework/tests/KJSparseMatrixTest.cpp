#include "framework/KJSparseMatrix.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

namespace {

using tCells = std::vector<std::pair<int32_t, int32_t>>;

tCells WalkCells(const cKJSparseMatrix<uint32_t>& matrix) {
    tCells cells;
    for (const auto& [rowIndex, row] : matrix.Rows()) {
        EXPECT_EQ(row.mRow, rowIndex);
        EXPECT_FALSE(row.mCells.empty());
        for (const auto& [columnIndex, cell] : row.mCells) {
            EXPECT_EQ(cell.mColumn, columnIndex);
            cells.emplace_back(rowIndex, columnIndex);
        }
    }
    return cells;
}

TEST(KJSparseMatrix, NewTableAcceptsAllButTheLowestIndex) {
    cKJSparseMatrix<uint32_t> matrix;
    EXPECT_EQ(matrix.LowestRow(), -2147483647);
    EXPECT_EQ(matrix.HighestRow(), 2147483647);
    EXPECT_EQ(matrix.LowestColumn(), -2147483647);
    EXPECT_EQ(matrix.HighestColumn(), 2147483647);
    EXPECT_EQ(matrix.CellCount(), 0);
    EXPECT_TRUE(matrix.Rows().empty());
}

TEST(KJSparseMatrix, StoresOnlyInsideItsBounds) {
    struct Case {
        const char* name;
        int32_t row;
        int32_t column;
        bool stored;
    };
    const Case kCases[] = {
        {"inside", 3, 4, true},
        {"lowest accepted", -2147483647, -2147483647, true},
        {"highest", 2147483647, 2147483647, true},
        {"row below", INT32_MIN, 0, false},
        {"column below", 0, INT32_MIN, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJSparseMatrix<uint32_t> matrix;
        EXPECT_EQ(matrix.Set(c.row, c.column, 2), c.stored);
        EXPECT_EQ(matrix.CellCount(), c.stored ? 1 : 0);
        EXPECT_EQ(matrix.Find(c.row, c.column) != nullptr, c.stored);
    }

    cKJSparseMatrix<uint32_t> narrow;
    narrow.SetBounds(0, 9, 0, 4);
    EXPECT_FALSE(narrow.Set(10, 0, 1));
    EXPECT_FALSE(narrow.Set(0, 5, 1));
    EXPECT_TRUE(narrow.Set(9, 4, 1));
}

TEST(KJSparseMatrix, CountsCellsAndDropsEmptiedRows) {
    cKJSparseMatrix<uint32_t> matrix;
    matrix.Set(5, 1, 10);
    matrix.Set(-2, 7, 11);
    matrix.Set(5, -3, 12);
    matrix.Set(5, 1, 13);
    EXPECT_EQ(matrix.CellCount(), 3);
    EXPECT_EQ(*matrix.Find(5, 1), 13u);
    EXPECT_EQ(matrix.Find(5, 2), nullptr);
    EXPECT_EQ(matrix.Find(6, 1), nullptr);
    EXPECT_EQ(WalkCells(matrix), (tCells{{-2, 7}, {5, -3}, {5, 1}}));

    EXPECT_FALSE(matrix.EraseCell(-2, 8));
    EXPECT_TRUE(matrix.EraseCell(-2, 7));
    EXPECT_EQ(matrix.Rows().count(-2), 0u);
    EXPECT_EQ(matrix.CellCount(), 2);

    EXPECT_TRUE(matrix.EraseRow(5));
    EXPECT_FALSE(matrix.EraseRow(5));
    EXPECT_EQ(matrix.CellCount(), 0);
    EXPECT_TRUE(matrix.Rows().empty());
}

TEST(KJSparseMatrix, DestructionDestroysEveryCell) {
    auto value = std::make_shared<int>(1);
    {
        cKJSparseMatrix<std::shared_ptr<int>> matrix;
        matrix.Set(0, 0, value);
        matrix.Set(0, 1, value);
        matrix.Set(4, 2, value);
        EXPECT_EQ(value.use_count(), 4);
    }
    EXPECT_EQ(value.use_count(), 1);
}

TEST(KJSparseMatrix, FindsTheEndsOfRowsAndColumnsAfterChanges) {
    cKJSparseMatrix<uint32_t> matrix;
    int32_t index = 0;
    EXPECT_FALSE(matrix.LastColumnOfRow(0, index));
    EXPECT_FALSE(matrix.FirstRowOfColumn(0, index));
    EXPECT_FALSE(matrix.HighestUsedColumn(index));
    matrix.Set(4, 2, 1);
    matrix.Set(4, 9, 1);
    matrix.Set(-3, 2, 1);
    matrix.Set(7, 2, 1);
    matrix.Set(7, -5, 1);
    matrix.Set(2000000000, 5, 1);

    struct Case {
        const char* name;
        bool (cKJSparseMatrix<uint32_t>::*query)(int32_t, int32_t&) const;
        int32_t line;
        bool found;
        int32_t result;
    };
    const Case kCases[] = {
        {"first of row 4", &cKJSparseMatrix<uint32_t>::FirstColumnOfRow, 4, true, 2},
        {"last of row 4", &cKJSparseMatrix<uint32_t>::LastColumnOfRow, 4, true, 9},
        {"last of row 7", &cKJSparseMatrix<uint32_t>::LastColumnOfRow, 7, true, 2},
        {"empty row", &cKJSparseMatrix<uint32_t>::LastColumnOfRow, 5, false, 0},
        {"first row of column 2", &cKJSparseMatrix<uint32_t>::FirstRowOfColumn, 2, true, -3},
        {"last row of column 2", &cKJSparseMatrix<uint32_t>::LastRowOfColumn, 2, true, 7},
        {"far row of column 5", &cKJSparseMatrix<uint32_t>::LastRowOfColumn, 5, true, 2000000000},
        {"empty column", &cKJSparseMatrix<uint32_t>::FirstRowOfColumn, 3, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        int32_t result = 0;
        EXPECT_EQ((matrix.*c.query)(c.line, result), c.found);
        EXPECT_EQ(result, c.result);
    }
    ASSERT_TRUE(matrix.LowestUsedColumn(index));
    EXPECT_EQ(index, -5);
    ASSERT_TRUE(matrix.HighestUsedColumn(index));
    EXPECT_EQ(index, 9);

    // Erasing cells and rows keeps the column index in step.
    matrix.EraseCell(7, 2);
    ASSERT_TRUE(matrix.LastRowOfColumn(2, index));
    EXPECT_EQ(index, 4);
    matrix.EraseRow(4);
    ASSERT_TRUE(matrix.LastRowOfColumn(2, index));
    EXPECT_EQ(index, -3);
    ASSERT_TRUE(matrix.HighestUsedColumn(index));
    EXPECT_EQ(index, 5);
    matrix.EraseCell(7, -5);
    ASSERT_TRUE(matrix.LowestUsedColumn(index));
    EXPECT_EQ(index, 2);
    EXPECT_TRUE(matrix.RowsOfColumn(-5).empty());
    EXPECT_EQ(matrix.RowsOfColumn(2), (std::vector<int32_t>{-3}));
    EXPECT_EQ(matrix.RowsOfColumn(5, 0, 1999999999), (std::vector<int32_t>{}));
    EXPECT_EQ(matrix.RowsOfColumn(5, 0, 2000000000), (std::vector<int32_t>{2000000000}));
    EXPECT_EQ(matrix.Columns().size(), 2u);
    // A store into the row of the last store after that row was erased makes the row again.
    matrix.Set(7, 1, 3);
    EXPECT_EQ(*matrix.Find(7, 1), 3u);
    matrix.EraseRow(7);
    matrix.Set(7, 0, 4);
    EXPECT_EQ(matrix.CellCount(), 3);
    EXPECT_EQ(*matrix.Find(7, 0), 4u);
    matrix.Clear();
    EXPECT_TRUE(matrix.Columns().empty());
    EXPECT_FALSE(matrix.LowestUsedColumn(index));
    matrix.Set(1, 1, 5);
    EXPECT_EQ(matrix.CellCount(), 1);
    ASSERT_NE(matrix.CellsOfRow(1), nullptr);
    EXPECT_EQ(matrix.CellsOfRow(1)->size(), 1u);
}

TEST(KJSparseMatrixIterator, WalksRowsThenColumnsInAscendingOrder) {
    cKJSparseMatrix<uint32_t> matrix;
    using tIterator = cKJSparseMatrixIterator<uint32_t>;
    EXPECT_TRUE(tIterator::Begin(matrix) == tIterator::End(matrix));
    matrix.Set(5, 1, 10);
    matrix.Set(-2, 7, 11);
    matrix.Set(5, -3, 12);
    matrix.Set(9, 0, 13);
    matrix.EraseCell(9, 0);
    matrix.Set(2147483647, 2147483647, 14);
    tCells walked;
    std::vector<uint32_t> values;
    for (tIterator at = tIterator::Begin(matrix); at != tIterator::End(matrix); ++at) {
        walked.emplace_back(at.Row(), at.Column());
        values.push_back(at.Value());
    }
    EXPECT_EQ(walked, WalkCells(matrix));
    EXPECT_EQ(walked, (tCells{{-2, 7}, {5, -3}, {5, 1}, {2147483647, 2147483647}}));
    EXPECT_EQ(values, (std::vector<uint32_t>{11, 12, 10, 14}));
    // Two walks at the same cell are equal; a walk one cell on is not.
    tIterator first = tIterator::Begin(matrix);
    tIterator second = tIterator::Begin(matrix);
    EXPECT_TRUE(first == second);
    ++second;
    EXPECT_TRUE(first != second);
}

} // namespace

TEST(KJSparseMatrix, RenumbersRowsWithTheirCellsOrRefusesWholly) {
    struct Case {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> moves;
        bool ok;
        tCells after;
    };
    // Rows 2 (columns 0 and 5), 4 (column 1) and 9 (column 0).
    const tCells before{{2, 0}, {2, 5}, {4, 1}, {9, 0}};
    const Case cases[] = {
        {"a permutation", {{2, 9}, {9, 2}}, true, {{2, 0}, {4, 1}, {9, 0}, {9, 5}}},
        {"onto free rows", {{4, 0}, {2, 7}}, true, {{0, 1}, {7, 0}, {7, 5}, {9, 0}}},
        {"onto a row that stays", {{2, 4}}, false, before},
        {"a missing row", {{3, 0}}, false, before},
        {"two onto one", {{2, 0}, {4, 0}}, false, before},
        {"one row twice", {{2, 0}, {2, 1}}, false, before},
        {"outside the bounds", {{2, -2147483647 - 1}}, false, before},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJSparseMatrix<uint32_t> matrix;
        for (const auto& [row, column] : before) {
            ASSERT_TRUE(matrix.Set(row, column, uint32_t(row * 10 + column)));
        }
        EXPECT_EQ(matrix.RenumberRows(c.moves), c.ok);
        EXPECT_EQ(WalkCells(matrix), c.after);
        EXPECT_EQ(matrix.CellCount(), 4);
        int32_t lowest = -1;
        ASSERT_TRUE(matrix.LowestUsedColumn(lowest));
        EXPECT_EQ(lowest, 0);
        // Each value names the row it was stored in: it travels with its row.
        for (const auto& [row, line] : matrix.Rows()) {
            for (const auto& [column, cell] : line.mCells) {
                int32_t from = row;
                for (const auto& [old, to] : c.moves) {
                    from = c.ok && to == row ? old : from;
                }
                EXPECT_EQ(cell.mValue, uint32_t(from * 10 + column));
            }
        }
    }
}
