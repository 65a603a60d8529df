#pragma once

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <map>
#include <tuple>
#include <utility>
#include <vector>

// One cell of a sparse matrix: its column and its value.
template <typename T> struct MatrixCell {
    MatrixCell(int32_t column, const T& value) : mColumn(column), mValue(value) {}
    MatrixCell(int32_t column, T&& value) : mColumn(column), mValue(std::move(value)) {}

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
// stored; a new table accepts every index from -2147483647 to 2147483647. Beside the rows the table counts
// the cells of every column that holds one, so that the lowest and highest used column are found without
// walking the rows. Destroying the table destroys every row and cell. Not synchronised: one thread at a
// time, look-ups included (they remember the row they found).
template <typename T> class cKJSparseMatrix {
public:
    static constexpr int32_t kLowestIndex = -2147483647;
    static constexpr int32_t kHighestIndex = 2147483647;

    using tRows = std::map<int32_t, MatrixRow<T>>;
    // For each column holding a cell, the number of its cells.
    using tColumns = std::map<int32_t, int32_t>;

    cKJSparseMatrix() = default;
    // The table remembers a position in its own rows, so it is neither copied nor moved.
    cKJSparseMatrix(const cKJSparseMatrix&) = delete;
    cKJSparseMatrix& operator=(const cKJSparseMatrix&) = delete;

    // Stores `value` at (row, column), replacing the value of a cell that is there. False, storing
    // nothing, when the row or the column lies outside the bounds.
    bool Set(int32_t row, int32_t column, const T& value) { return Store(row, column, value); }
    // The same, moving the value in.
    bool Set(int32_t row, int32_t column, T&& value) { return Store(row, column, std::move(value)); }

private:
    template <typename Value> bool Store(int32_t row, int32_t column, Value&& value) {
        if (row < mLowestRow || row > mHighestRow || column < mLowestColumn || column > mHighestColumn) {
            return false;
        }
        // Filling goes row by row, so the row of the last store is usually the one asked for again.
        if (mLastRow == mRows.end() || mLastRow->first != row) {
            // A row past the last one goes at the end without a search.
            mLastRow = (mRows.empty() || mRows.rbegin()->first < row)
                           ? mRows.try_emplace(mRows.end(), row, row)
                           : mRows.try_emplace(row, row).first;
        }
        auto& cells = mLastRow->second.mCells;
        const auto found = cells.find(column);
        if (found != cells.end()) {
            found->second.mValue = std::forward<Value>(value);
            return true;
        }
        cells.emplace_hint(found, std::piecewise_construct, std::forward_as_tuple(column),
                           std::forward_as_tuple(column, std::forward<Value>(value)));
        ++mCellCount;
        ++mColumns[column];
        return true;
    }

public:
    // The cell at (row, column), or null when there is none. The pointer is valid until the cell is erased.
    const T* Find(int32_t row, int32_t column) const {
        auto foundRow = FindRow(row);
        if (foundRow == mRows.end()) {
            return nullptr;
        }
        mLastRow = foundRow;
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
        ForgetColumnCell(column);
        if (foundRow->second.mCells.empty()) {
            EraseRowEntry(foundRow);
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
        for (const auto& [column, cell] : foundRow->second.mCells) {
            ForgetColumnCell(column);
        }
        EraseRowEntry(foundRow);
        return true;
    }

    // Gives rows new numbers; each pair is (row, its new number), and the cells keep their columns and
    // values. The rows named must exist, the new numbers must lie within the bounds, differ from each other
    // and from every row that keeps its number. False, changing nothing, when a pair breaks these rules.
    // Costs follow the rows moved, not their cells.
    bool RenumberRows(const std::vector<std::pair<int32_t, int32_t>>& moves) {
        std::vector<std::pair<int32_t, int32_t>> byRow(moves);
        std::sort(byRow.begin(), byRow.end());
        // One walk over the rows beside the sorted moves finds the rows named and those that stay.
        std::vector<int32_t> staying;
        auto row = mRows.begin();
        for (size_t index = 0; index < byRow.size(); ++index) {
            const int32_t from = byRow[index].first;
            if (index > 0 && byRow[index - 1].first == from) {
                return false;
            }
            for (; row != mRows.end() && row->first < from; ++row) {
                staying.push_back(row->first);
            }
            if (row == mRows.end() || row->first != from) {
                return false;
            }
            ++row;
        }
        for (; row != mRows.end(); ++row) {
            staying.push_back(row->first);
        }
        std::vector<int32_t> news;
        news.reserve(moves.size());
        for (const auto& [from, to] : moves) {
            if (to < mLowestRow || to > mHighestRow ||
                std::binary_search(staying.begin(), staying.end(), to)) {
                return false;
            }
            news.push_back(to);
        }
        std::sort(news.begin(), news.end());
        if (std::adjacent_find(news.begin(), news.end()) != news.end()) {
            return false;
        }
        std::vector<typename tRows::node_type> nodes;
        nodes.reserve(byRow.size());
        row = mRows.begin();
        for (const auto& [from, to] : byRow) {
            while (row->first != from) {
                ++row;
            }
            nodes.push_back(mRows.extract(row++));
            nodes.back().key() = to;
            nodes.back().mapped().mRow = to;
        }
        mLastRow = mRows.end();
        std::vector<uint32_t> order(nodes.size());
        for (uint32_t index = 0; index < order.size(); ++index) {
            order[index] = index;
        }
        std::sort(order.begin(), order.end(),
                  [&](uint32_t first, uint32_t second) { return nodes[first].key() < nodes[second].key(); });
        for (uint32_t index : order) {
            // In ascending order each row goes in at the end without a search.
            auto hint = mRows.empty() || mRows.rbegin()->first < nodes[index].key()
                            ? mRows.end()
                            : mRows.upper_bound(nodes[index].key());
            mRows.insert(hint, std::move(nodes[index]));
        }
        return true;
    }

    void Clear() {
        mRows.clear();
        mColumns.clear();
        mLastRow = mRows.end();
        mCellCount = 0;
    }

    // The cells of the row, or null when the row holds none.
    const std::map<int32_t, MatrixCell<T>>* CellsOfRow(int32_t row) const {
        auto foundRow = mRows.find(row);
        return foundRow == mRows.end() ? nullptr : &foundRow->second.mCells;
    }
    // The column of the row's first (last) cell; false when the row holds none.
    bool FirstColumnOfRow(int32_t row, int32_t& column) const { return RowEnd(row, column, false); }
    bool LastColumnOfRow(int32_t row, int32_t& column) const { return RowEnd(row, column, true); }
    bool HasColumn(int32_t column) const { return mColumns.count(column) != 0; }
    // The rows of the column's cells in ascending order, found over the rows from `firstRow` to `lastRow`.
    std::vector<int32_t> RowsOfColumn(int32_t column, int32_t firstRow = kLowestIndex - 1,
                                      int32_t lastRow = kHighestIndex) const {
        std::vector<int32_t> rows;
        if (!HasColumn(column)) {
            return rows;
        }
        for (auto at = mRows.lower_bound(firstRow); at != mRows.end() && at->first <= lastRow; ++at) {
            if (at->second.mCells.count(column) != 0) {
                rows.push_back(at->first);
            }
        }
        return rows;
    }
    // The first (last) row with a cell in the column; false when the column holds none.
    bool FirstRowOfColumn(int32_t column, int32_t& row) const { return ColumnEnd(column, row, false); }
    bool LastRowOfColumn(int32_t column, int32_t& row) const { return ColumnEnd(column, row, true); }
    // The lowest (highest) column holding a cell in any row; false when the table is empty.
    bool LowestUsedColumn(int32_t& column) const { return UsedColumn(column, false); }
    bool HighestUsedColumn(int32_t& column) const { return UsedColumn(column, true); }
    // The columns that hold cells, each with its number of cells.
    const tColumns& Columns() const { return mColumns; }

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
    // The row, looked up through the row of the last store or look-up and the one after it first, since
    // callers go row by row.
    typename tRows::iterator FindRow(int32_t row) const {
        if (mLastRow != mRows.end()) {
            if (mLastRow->first == row) {
                return mLastRow;
            }
            auto next = std::next(mLastRow);
            if (next != mRows.end() && next->first == row) {
                return next;
            }
        }
        if (mRows.empty() || mRows.rbegin()->first < row) {
            return mRows.end();
        }
        return mRows.find(row);
    }
    void ForgetColumnCell(int32_t column) {
        auto found = mColumns.find(column);
        if (found != mColumns.end() && --found->second == 0) {
            mColumns.erase(found);
        }
    }
    void EraseRowEntry(typename tRows::iterator row) {
        if (row == mLastRow) {
            mLastRow = mRows.end();
        }
        mRows.erase(row);
    }
    bool RowEnd(int32_t row, int32_t& column, bool last) const {
        auto foundRow = mRows.find(row);
        if (foundRow == mRows.end() || foundRow->second.mCells.empty()) {
            return false;
        }
        const auto& cells = foundRow->second.mCells;
        column = last ? std::prev(cells.end())->first : cells.begin()->first;
        return true;
    }
    bool ColumnEnd(int32_t column, int32_t& row, bool last) const {
        if (!HasColumn(column)) {
            return false;
        }
        // From the near end: appending below a column finds its last row at once.
        auto holds = [column](const auto& entry) { return entry.second.mCells.count(column) != 0; };
        if (last) {
            for (auto at = mRows.rbegin(); at != mRows.rend(); ++at) {
                if (holds(*at)) {
                    row = at->first;
                    return true;
                }
            }
        } else {
            for (auto at = mRows.begin(); at != mRows.end(); ++at) {
                if (holds(*at)) {
                    row = at->first;
                    return true;
                }
            }
        }
        return false;
    }
    bool UsedColumn(int32_t& column, bool highest) const {
        if (mColumns.empty()) {
            return false;
        }
        column = highest ? mColumns.rbegin()->first : mColumns.begin()->first;
        return true;
    }

    // Mutable so that const look-ups can keep the row of the last look-up.
    mutable tRows mRows;
    tColumns mColumns;
    mutable typename tRows::iterator mLastRow = mRows.end();
    int32_t mCellCount = 0;
    int32_t mLowestRow = kLowestIndex;
    int32_t mHighestRow = kHighestIndex;
    int32_t mLowestColumn = kLowestIndex;
    int32_t mHighestColumn = kHighestIndex;
};

// Walks the cells of a matrix: rows by ascending row number, the cells of a row by ascending column; rows
// without cells are passed over. The end position lies past the last row. The matrix must outlive the
// iterator and must not change while it is used.
template <typename T> class cKJSparseMatrixIterator {
public:
    using tRows = typename cKJSparseMatrix<T>::tRows;
    using tCells = std::map<int32_t, MatrixCell<T>>;

    // At the first cell, or at the end when the matrix holds none.
    static cKJSparseMatrixIterator Begin(const cKJSparseMatrix<T>& matrix) {
        cKJSparseMatrixIterator at(matrix, matrix.Rows().begin());
        at.SkipEmptyRows();
        return at;
    }
    static cKJSparseMatrixIterator End(const cKJSparseMatrix<T>& matrix) {
        return cKJSparseMatrixIterator(matrix, matrix.Rows().end());
    }

    int32_t Row() const { return mRow->first; }
    int32_t Column() const { return mCell->first; }
    const T& Value() const { return mCell->second.mValue; }

    cKJSparseMatrixIterator& operator++() {
        if (++mCell == mRow->second.mCells.end()) {
            ++mRow;
            SkipEmptyRows();
        }
        return *this;
    }
    bool operator==(const cKJSparseMatrixIterator& other) const {
        if (mRow != other.mRow) {
            return false;
        }
        return mRow == mMatrix->Rows().end() || mCell == other.mCell;
    }
    bool operator!=(const cKJSparseMatrixIterator& other) const { return !(*this == other); }

private:
    cKJSparseMatrixIterator(const cKJSparseMatrix<T>& matrix, typename tRows::const_iterator row)
        : mMatrix(&matrix), mRow(row) {}
    void SkipEmptyRows() {
        while (mRow != mMatrix->Rows().end() && mRow->second.mCells.empty()) {
            ++mRow;
        }
        if (mRow != mMatrix->Rows().end()) {
            mCell = mRow->second.mCells.begin();
        }
    }

    const cKJSparseMatrix<T>* mMatrix;
    typename tRows::const_iterator mRow;
    typename tCells::const_iterator mCell{};
};
