#pragma once

#include <cstdint>
#include <map>
#include <utility>

// One cell of a sparse matrix: its column and its value.
template <typename T> struct MatrixCell {
    MatrixCell(int32_t column, const T& value) : mColumn(column), mValue(value) {}

    int32_t mColumn;
    T mValue;
};

// One row of a sparse matrix: its row number and its cells by ascending column.
template <typename T> struct MatrixRow {
    explicit MatrixRow(int32_t row) : mRow(row) {}

    int32_t mRow;
    std::map<int32_t, MatrixCell<T>> mCells;
};

// A table of values keyed by row and column that stores only the cells that exist. Rows are kept by
// ascending row number and exist only while they hold a cell. Cells outside the inclusive bounds are never
// stored; a new table accepts every index from -2147483647 to 2147483647. Destroying the table destroys
// every row and cell. Not synchronised: one thread at a time.
template <typename T> class cKJSparseMatrix {
public:
    static constexpr int32_t kLowestIndex = -2147483647;
    static constexpr int32_t kHighestIndex = 2147483647;

    using tRows = std::map<int32_t, MatrixRow<T>>;

    cKJSparseMatrix() = default;

    // Stores `value` at (row, column), replacing the value of a cell that is there. False, storing
    // nothing, when the row or the column lies outside the bounds.
    bool Set(int32_t row, int32_t column, const T& value) {
        if (row < mLowestRow || row > mHighestRow || column < mLowestColumn || column > mHighestColumn) {
            return false;
        }
        auto& cells = mRows.try_emplace(row, row).first->second.mCells;
        auto [cell, added] = cells.try_emplace(column, column, value);
        if (added) {
            ++mCellCount;
        } else {
            cell->second.mValue = value;
        }
        return true;
    }

    // The cell at (row, column), or null when there is none. The pointer is valid until the cell is erased.
    const T* Find(int32_t row, int32_t column) const {
        auto foundRow = mRows.find(row);
        if (foundRow == mRows.end()) {
            return nullptr;
        }
        auto foundCell = foundRow->second.mCells.find(column);
        return foundCell == foundRow->second.mCells.end() ? nullptr : &foundCell->second.mValue;
    }
    T* Find(int32_t row, int32_t column) { return const_cast<T*>(std::as_const(*this).Find(row, column)); }

    // Removes the cell and, when it was the last of its row, the row. False when there is no such cell.
    bool EraseCell(int32_t row, int32_t column) {
        auto foundRow = mRows.find(row);
        if (foundRow == mRows.end() || foundRow->second.mCells.erase(column) == 0) {
            return false;
        }
        --mCellCount;
        if (foundRow->second.mCells.empty()) {
            mRows.erase(foundRow);
        }
        return true;
    }

    // Removes the row with all its cells. False when there is no such row.
    bool EraseRow(int32_t row) {
        auto foundRow = mRows.find(row);
        if (foundRow == mRows.end()) {
            return false;
        }
        mCellCount -= static_cast<int32_t>(foundRow->second.mCells.size());
        mRows.erase(foundRow);
        return true;
    }

    void Clear() {
        mRows.clear();
        mCellCount = 0;
    }

    // The rows by ascending row number, each with its cells by ascending column.
    const tRows& Rows() const { return mRows; }
    int32_t CellCount() const { return mCellCount; }

    void SetBounds(int32_t lowestRow, int32_t highestRow, int32_t lowestColumn, int32_t highestColumn) {
        mLowestRow = lowestRow;
        mHighestRow = highestRow;
        mLowestColumn = lowestColumn;
        mHighestColumn = highestColumn;
    }
    int32_t LowestRow() const { return mLowestRow; }
    int32_t HighestRow() const { return mHighestRow; }
    int32_t LowestColumn() const { return mLowestColumn; }
    int32_t HighestColumn() const { return mHighestColumn; }

private:
    tRows mRows;
    int32_t mCellCount = 0;
    int32_t mLowestRow = kLowestIndex;
    int32_t mHighestRow = kHighestIndex;
    int32_t mLowestColumn = kLowestIndex;
    int32_t mHighestColumn = kHighestIndex;
};
