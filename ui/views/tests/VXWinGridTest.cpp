/*
 * Exercises the grid through its public calls and reads the outcome from its getters and from the
 * cell, column and row matrices it exposes. The fixture's helpers reduce rows of cells to strings
 * and columns to lists of row numbers, so cases stay short tables. Layout is computed late: a
 * change marks the grid for recalculation, and Refresh or a painted frame carries it out, so tests
 * of bars, visible counts and scrolling call one of them before they compare. Tests of ownership
 * compare reference counts before and after a value is stored, replaced, copied or cleared.
 */
#include "ui/views/VXWinGrid.h"

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <string>
#include <vector>

#include "draw/VXFont.h"
#include "framework/KJCOMDllDirector.h"
#include "testing/VXRefBalance.h"
#include "text/KJString.h"
#include "ui/controls/VXWinControlsCOMDirector.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/tests/VXControlsTestHost.h"
#include "ui/views/VXWinViewsCOMDirector.h"
#include "ui/views/tests/VXWinGridTestHost.h"

namespace {

using vx::testing::CurrentRefs;
using vx::testing::RefsBalanced;
using Grid = cIVXWinGrid;

constexpr uint32_t kNoFlags = 0;

// A reference-counted object for extra data: counts its references, answers one interface id.
class Counted : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x7E570010;
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != kIID) {
            return false;
        }
        *out = this;
        // A successful query hands out a reference of its own, which the caller has to release.
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++refs; }
    // Only counts and never deletes, so the object can live on a test's stack and its count can
    // still be read after the grid has let go of it.
    uint32_t Release() override { return --refs; }
    // The first reference belongs to the test, so a balanced grid brings the count back to 1.
    uint32_t refs = 1;
};

class VXWinGrid : public vx::gridtest::GridTest {
protected:
    static std::string TextAt(Grid* grid, int32_t column, int32_t row) {
        cKJString text;
        // "-" stands for a cell without a text, such as a bitmap or no cell at all, and keeps it
        // apart from a cell whose text is empty.
        return grid->GetCellTextValue(column, row, text) ? std::string(text.Data(), text.Strlen()) : "-";
    }
    // The cells of one row as "column:text" words.
    static std::string Row(cVXWinGrid* grid, int32_t row) {
        std::string words;
        // A row without cells has no entry in the matrix and gives an empty string.
        if (const auto* cells = grid->Cells().CellsOfRow(row)) {
            for (const auto& [column, cell] : *cells) {
                words +=
                    (words.empty() ? "" : " ") + std::to_string(column) + ":" + TextAt(grid, column, row);
            }
        }
        return words;
    }
    static std::vector<int32_t> RowsOfColumn(cVXWinGrid* grid, int32_t column) {
        return grid->Cells().RowsOfColumn(column);
    }
    static int32_t FirstRow(Grid* grid) {
        int32_t column = 0;
        int32_t row = 0;
        grid->GetFirstVisibleCell(column, row);
        return row;
    }
};

} // namespace

TEST_F(VXWinGrid, TheDirectorIsOneObjectAndMakesTheGridByClassID) {
    EXPECT_EQ(GetVXWinViewsCOMDllDirector(), GetVXWinViewsCOMDllDirector());
    cVXWinGrid* grid = Make(kNoFlags, {0, 0, 100, 40}, false);
    ASSERT_NE(grid, nullptr);
    void* same = nullptr;
    ASSERT_TRUE(grid->AsIVXWin()->QueryInterface(cIVXWinGrid::kIID, &same));
    // The address has to be that of the grid's own interface. The void pointer is compared without
    // a cast, so a pointer to another base would fail here.
    EXPECT_EQ(same, static_cast<cIVXWinGrid*>(grid));
    // Gives back the reference that the successful QueryInterface added.
    grid->Release();
    EXPECT_EQ(grid->GetFlags(), kNoFlags);
    cKJAutoRefCount<cIVXWinGrid> fresh;
    ASSERT_TRUE(VXCOM()->GetClassObject(cVXWinGrid::kCLSID, cIVXWinGrid::kIID, fresh.AsPPVoidParam()));
    OwnWin(fresh->AsIVXWin());
    EXPECT_EQ(fresh->GetFlags(), Grid::kGridFlagsDefault);
}

TEST_F(VXWinGrid, AFreshGridIsBlackOnWhiteWithDefaultSizesAndNoRecords) {
    cVXWinGrid* grid = Make(Grid::kGridFlagsDefault, {0, 0, 300, 210}, false);
    // Colors set before the grid has a parent do not last. Once ChildAdd has run, the outline and
    // both line colors read as black again.
    grid->SetOutlineColor(cKJColor(0x123456));
    grid->SetGridColors(Native(1, 2, 3), Native(4, 5, 6));
    ASSERT_TRUE(background->ChildAdd(grid));
    int32_t type = 0;
    // A cell that was never set has no type, yet its format can be read, made up of the defaults.
    EXPECT_FALSE(grid->GetCellType(0, 0, type));
    Grid::CellFormat format;
    ASSERT_TRUE(grid->GetCellFormat(0, 0, format));
    EXPECT_EQ(format.mColors[0], Native(0, 0, 0));
    EXPECT_EQ(format.mColors[1], Native(255, 255, 255));
    EXPECT_EQ(format.mWrapping, 1);
    EXPECT_EQ(format.mHorizontalAlignment, 2);
    EXPECT_EQ(format.mVerticalAlignment, 5);
    EXPECT_EQ(format.mFont, SystemFont());
    EXPECT_EQ(grid->GetOutlineColor(), Native(0, 0, 0));
    uint32_t columnColor = 0;
    uint32_t rowColor = 0;
    grid->GetGridColors(columnColor, rowColor);
    EXPECT_EQ(columnColor, 0xFF000000u);
    EXPECT_EQ(rowColor, 0xFF000000u);
    for (int32_t index : {0, 7, -3, 2000000000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(grid->GetColumnWidth(index, 1), 100);
        EXPECT_EQ(grid->GetRowHeight(index, 1), 20);
    }
    EXPECT_EQ(grid->GetColumnWidth(0, 1000), 100000);
    // 0x7FFFFFFF columns of 100 pixels would overflow, so the sum stops at the largest 32-bit
    // value.
    EXPECT_EQ(grid->GetColumnWidth(0, 0x7FFFFFFF), 0x7FFFFFFF) << "the sum stays within 32 bits";
    // Column 2 begins after two columns of 100 and row 3 after three rows of 20, which puts the
    // cell's corner at (285, 85).
    cKJRect rect;
    grid->GetCellRect(2, 3, rect);
    // Past the gutters and the header strips of the default flags.
    EXPECT_EQ(rect, (cKJRect{5 + 80 + 200, 5 + 20 + 60, 5 + 80 + 300, 5 + 20 + 80}));
    // Asking for sizes, formats and rectangles must not create records, or mere reading would make
    // the matrices grow.
    EXPECT_EQ(grid->ColumnRecords().CellCount(), 0);
    EXPECT_EQ(grid->RowRecords().CellCount(), 0);
    // Color indexes run from 0 to 5. A count of 0, as in the next call, is accepted but makes no
    // record.
    EXPECT_FALSE(grid->SetDefaultFontColor(Native(1, 1, 1), 6));
    EXPECT_TRUE(grid->SetDefaultFontColorByColumns(Native(1, 1, 1), 0, 3, 0));
    EXPECT_EQ(grid->ColumnRecords().CellCount(), 0);
    // The string starts out filled to show that a column without a heading empties it and still
    // reports success.
    cKJString heading("x");
    EXPECT_TRUE(grid->GetColumnHeading(7, heading));
    EXPECT_TRUE(heading.empty());
    EXPECT_EQ(grid->GetColumnExtraData(9), nullptr);
}

TEST_F(VXWinGrid, FormatsInheritFieldByFieldCellOverColumnOverRow) {
    cVXWinGrid* grid = Make(Grid::kGridFlagsDefault);
    const uint32_t red = Native(255, 0, 0);
    const uint32_t blue = Native(0, 0, 255);
    const uint32_t green = Native(0, 255, 0);
    // Row 2 becomes red and column 5 blue, so the cell where they cross tells which of the two
    // wins.
    ASSERT_TRUE(grid->SetDefaultFontColorByRows(red, 0, 2, 1));
    ASSERT_TRUE(grid->SetDefaultFontColorByColumns(blue, 0, 5, 1));
    Grid::CellFormat rowFormat;
    rowFormat.mWrapping = 1;
    rowFormat.mBorderStyle = 3;
    // A column of -1 addresses the format of the whole row 3 and not a cell.
    ASSERT_TRUE(grid->SetCellFormat(-1, 3, rowFormat));
    // A wrapping of 0 is a setting in its own right and hides the row's 1. The border style 0 set
    // next counts as not set, so the row's 3 shows through.
    ASSERT_TRUE(grid->SetCellWrapping(1, 3, 0));
    ASSERT_TRUE(grid->SetCellBorder(1, 3, 0, red));
    struct Case {
        const char* name;
        int32_t column;
        int32_t row;
        uint32_t color;
        uint8_t wrapping;
        uint8_t border;
    };
    const Case kCases[] = {
        {"column beats row", 5, 2, blue, 1, 0},
        {"row alone", 4, 2, red, 1, 0},
        {"own wrapping 0 is set, own border 0 is not", 1, 3, Native(0, 0, 0), 0, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        Grid::CellFormat format;
        ASSERT_TRUE(grid->GetCellFormat(c.column, c.row, format));
        EXPECT_EQ(format.mColors[0], c.color);
        EXPECT_EQ(format.mWrapping, c.wrapping);
        EXPECT_EQ(format.mBorderStyle, c.border);
    }
    // The cell's own color beats the column's blue, which had already beaten the row's red.
    ASSERT_TRUE(grid->SetCellColors(5, 2, 0, green));
    Grid::CellFormat format;
    grid->GetCellFormat(5, 2, format);
    EXPECT_EQ(format.mColors[0], green);
    EXPECT_FALSE(grid->SetCellColors(5, 2, 6, green));
    EXPECT_FALSE(grid->SetCellColors(5, 2, -1, green));

    // This call looks only at column and row records. It ignores the green just given to the cell
    // and fails where neither the column nor the row has a record.
    Grid::CellFormatExtra* record = nullptr;
    ASSERT_TRUE(grid->GetColRowCellFormatExtra(5, 2, record));
    EXPECT_EQ(record->mFormat.mColors[0], blue) << "the column's record comes first";
    ASSERT_TRUE(grid->GetColRowCellFormatExtra(4, 2, record));
    EXPECT_EQ(record->mFormat.mColors[0], red);
    EXPECT_FALSE(grid->GetColRowCellFormatExtra(4, 4, record));

    // One type-0 record for the alignment alone.
    const int32_t before = grid->Cells().CellCount();
    ASSERT_TRUE(grid->SetCellAlignment(3, 4, 3, 0));
    EXPECT_EQ(grid->Cells().CellCount(), before + 1);
    // Find takes the row first, so this is the cell at column 3, row 4.
    const Grid::CellData* const* cell = grid->Cells().Find(4, 3);
    ASSERT_NE(cell, nullptr);
    EXPECT_EQ((*cell)->mType, 0);
    EXPECT_EQ((*cell)->mColumn, 3);
    EXPECT_EQ((*cell)->mRow, 4);
    grid->GetCellFormat(3, 4, format);
    EXPECT_EQ(format.mHorizontalAlignment, 3);
    // The vertical alignment was passed as 0, which counts as not set, so the default of 5 is
    // read.
    EXPECT_EQ(format.mVerticalAlignment, 5);

    // The cell's format holds one reference on its font; clearing the format gives it back.
    cIVXFont* font = factory->SystemFont(vx::controlstest::kButtonFontID);
    const uint32_t refs = CurrentRefs(font);
    EXPECT_TRUE(RefsBalanced(font, [&] {
        Grid::CellFormat own;
        // A CellFormat carries the font as a bare pointer. The count therefore rises by one for
        // the grid's copy, and own needs no release.
        own.mFont = font;
        ASSERT_TRUE(grid->SetCellFormat(2, 2, own));
        EXPECT_EQ(CurrentRefs(font), refs + 1);
        // Replacing a format has to give up the old font reference as it takes the new one, or the
        // count would climb with each call.
        ASSERT_TRUE(grid->SetCellFormat(2, 2, own)) << "the same font again";
        EXPECT_EQ(CurrentRefs(font), refs + 1);
        ASSERT_TRUE(grid->ClearCellFormat(2, 2));
    }));
    int32_t type = 0;
    EXPECT_FALSE(grid->GetCellType(2, 2, type)) << "a cell without value goes with its format";
}

TEST_F(VXWinGrid, NewCellsArePlacedAfterTheLastCellOfTheirColumnOrRow) {
    cVXWinGrid* grid = Make(Grid::kGridFlagsDefault);
    int32_t column = 0;
    int32_t row = 0;
    for (int32_t expected = 0; expected < 3; ++expected) {
        // On an empty grid automatic placing starts at (0, 0) and then goes down column 0, one row
        // below its last cell each time.
        Text(grid, Grid::kAutoPlace, Grid::kAutoPlace, "a", 0);
        ASSERT_TRUE(grid->GetMostRecentlyAddedCell(column, row));
        EXPECT_EQ(column, 0);
        EXPECT_EQ(row, expected);
    }
    grid->ClearAllCells();
    Text(grid, 0, 0, "a");
    Text(grid, 3, 0, "b");
    // The column is taken from the most recently added cell. That was "b" in column 3, so "c"
    // lands below it at row 1 and not in column 0.
    Text(grid, Grid::kAutoPlace, Grid::kAutoPlace, "c");
    EXPECT_EQ(TextAt(grid, 3, 1), "c");
    grid->ClearAllCells();
    Text(grid, 0, 4, "a");
    Text(grid, 2, 4, "b");
    // With the row given, the new cell goes after the last one in that row: column 3, since row 4
    // ends at column 2.
    Text(grid, Grid::kAutoPlace, 4, "c");
    EXPECT_EQ(TextAt(grid, 3, 4), "c");

    // A null text clears and still counts as the most recent cell.
    ASSERT_TRUE(grid->SetCellTextValue(2, 4, nullptr, 0, 1, false));
    EXPECT_EQ(TextAt(grid, 2, 4), "-");
    grid->GetMostRecentlyAddedCell(column, row);
    EXPECT_EQ(column, 2);
    EXPECT_EQ(row, 4);

    // A text over a cell with a format and a bitmap replaces all of it and releases the bitmap once.
    cKJAutoRefCount<cVXBuffer> bitmap =
        vx::controlstest::Image(4, 4, [](uint32_t, uint32_t) { return 0xFF00FF00u; });
    const uint32_t refs = CurrentRefs(bitmap.operator->());
    ASSERT_TRUE(grid->SetCellBitmap(1, 1, bitmap, 0));
    EXPECT_EQ(CurrentRefs(bitmap.operator->()), refs + 1);
    ASSERT_TRUE(grid->SetCellAlignment(1, 1, 4, 7));
    // A length of 0xFFFFFFFF takes the text up to its terminator.
    ASSERT_TRUE(grid->SetCellTextValue(1, 1, "abc", 0xFFFFFFFF, 1, false));
    EXPECT_EQ(CurrentRefs(bitmap.operator->()), refs);
    EXPECT_EQ(TextAt(grid, 1, 1), "abc");
    EXPECT_EQ((*grid->Cells().Find(1, 1))->mFormat, nullptr);

    // A mode outside 0 to 5 changes nothing; the one index the matrices refuse stores nothing and keeps
    // no reference.
    EXPECT_FALSE(grid->SetCellTextValue(1, 1, "new", 3, 6, false));
    EXPECT_FALSE(grid->SetCellBitmap(1, 1, bitmap, -1));
    EXPECT_EQ(TextAt(grid, 1, 1), "abc");
    const int32_t cells = grid->Cells().CellCount();
    // These setters answer true although nothing is stored, so the cell count and the reference
    // counts are what show that the cell was refused.
    EXPECT_TRUE(grid->SetCellTextValue(INT32_MIN, 0, "x", 1, 1, false));
    EXPECT_TRUE(grid->SetCellBitmap(INT32_MIN, 0, bitmap, 1));
    EXPECT_EQ(grid->Cells().CellCount(), cells);
    EXPECT_EQ(CurrentRefs(bitmap.operator->()), refs);
    cIVXFont* font = factory->SystemFont(vx::controlstest::kButtonFontID);
    Counted object;
    EXPECT_TRUE(RefsBalanced(font, [&] {
        Grid::CellFormat format;
        format.mFont = font;
        EXPECT_TRUE(grid->SetCellFormat(INT32_MIN, 0, format));
        EXPECT_TRUE(grid->SetCellFont(INT32_MIN, 0, font));
        EXPECT_TRUE(grid->SetCellExtraDataObject(INT32_MIN, 0, &object));
    }));
    // The refused cell must not keep the object either, or the grid would hold a reference that no
    // cell could ever release.
    EXPECT_EQ(object.refs, 1u);
    EXPECT_EQ(grid->Cells().CellCount(), cells);
}

// Each case starts from A to E in columns 0 to 4 and opens one column. Mode 4 pushes the cells
// from that column on to the right, mode 2 pushes the cells up to it to the left, and mode 1 only
// empties it.
TEST_F(VXWinGrid, MakeRoomShiftsTheRowByMode) {
    struct Case {
        const char* name;
        int32_t column;
        int32_t mode;
        // With a limit of 5 the last valid column is 4, so E, pushed from 4 to 5, is dropped. A
        // limit of -1 lets it move on.
        int32_t limit;
        bool store;
        std::string row;
    };
    const Case kCases[] = {
        {"right", 2, 4, -1, true, "0:A 1:B 2:X 3:C 4:D 5:E"},
        {"left, A falls off", 2, 2, -1, true, "0:B 1:C 2:X 3:D 4:E"},
        {"right within a limit of 5", 2, 4, 5, true, "0:A 1:B 2:X 3:C 4:D"},
        {"replace", 2, 1, -1, true, "0:A 1:B 2:X 3:D 4:E"},
        {"right past the last cell", 7, 4, -1, false, "0:A 1:B 2:C 3:D 4:E"},
        {"left from past the last cell", 7, 2, -1, false, "0:B 1:C 2:D 3:E"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cVXWinGrid* grid = Make(Grid::kGridFlagsDefault);
        grid->SetCellLimits(c.limit, -1);
        for (int32_t column = 0; column < 5; ++column) {
            Text(grid, column, 0, std::string(1, char('A' + column)));
        }
        // Making room only shifts cells and leaves the opened place empty; storing X is a separate
        // step.
        ASSERT_TRUE(grid->MakeRoom(c.column, 0, 1, c.mode));
        if (c.store) {
            Text(grid, c.column, 0, "X");
        }
        EXPECT_EQ(Row(grid, 0), c.row);
        for (const auto& [column, cell] : *grid->Cells().CellsOfRow(0)) {
            // A record repeats the position that is also its key in the matrix, so every move has
            // to update both.
            EXPECT_EQ(cell.mValue->mColumn, column) << "a moved record knows its position";
        }
    }
    cVXWinGrid* grid = Make(Grid::kGridFlagsDefault);
    EXPECT_FALSE(grid->MakeRoom(0, 0, 1, 6));
    EXPECT_TRUE(grid->MakeRoomForColumn(3, 1, 4)) << "a grid without cells";
    // Columns take the sideways mode 4 but refuse mode 3, even on a grid without cells.
    EXPECT_FALSE(grid->MakeRoomForColumn(3, 1, 3));
}

TEST_F(VXWinGrid, DeletingRowsClosesTheGapByMode) {
    struct Case {
        int32_t mode;
        std::vector<int32_t> rows;
    };
    // Row 1 is deleted from rows 0, 1 and 3. Modes 3 and 0 move later rows up, so 3 becomes 2.
    // Mode 5 moves earlier rows down, so 0 becomes 1. Mode 1 leaves the gap, and so does the
    // unknown mode 9.
    const Case kCases[] = {{3, {0, 2}}, {5, {1, 3}}, {1, {0, 3}}, {0, {0, 2}}, {9, {0, 3}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.mode);
        cVXWinGrid* grid = Make(Grid::kGridFlagsDefault);
        for (int32_t row : {0, 1, 3}) {
            Text(grid, 0, row, std::to_string(row));
        }
        ASSERT_TRUE(grid->DeleteRows(1, 1, c.mode));
        EXPECT_EQ(RowsOfColumn(grid, 0), c.rows);
    }
    cVXWinGrid* grid = Make(Grid::kGridFlagsDefault);
    Text(grid, 0, 0, "a");
    // A count of 0 succeeds without doing anything, while a negative count is refused. The cell
    // must survive both calls.
    EXPECT_TRUE(grid->DeleteColumns(0, 0, 2));
    EXPECT_FALSE(grid->DeleteColumns(0, -1, 2));
    EXPECT_EQ(TextAt(grid, 0, 0), "a");
}

TEST_F(VXWinGrid, CopyingColumnsMovesOrDuplicatesWhatTravels) {
    cVXWinGrid* grid = Make(Grid::kGridFlagsDefault);
    int data[3] = {};
    for (int32_t column = 0; column < 3; ++column) {
        Text(grid, column, 0, std::string(1, char('A' + column)));
        grid->SetColumnExtraData(column, &data[column]);
        grid->SetColumnHeading(column, cKJString("h" + std::to_string(column)));
    }
    // Source columns 0 to 2 overlap their targets 1 to 3. A move that began with column 0 would
    // overwrite column 1 before it had been read.
    ASSERT_TRUE(grid->CopyColumns(0, 1, 3, true));
    EXPECT_EQ(Row(grid, 0), "1:A 2:B 3:C");
    // In a move the extra data and the heading travel with the column, and the source column is
    // left without either.
    EXPECT_EQ(grid->GetColumnExtraData(0), nullptr);
    EXPECT_EQ(grid->GetColumnExtraData(1), &data[0]);
    EXPECT_EQ(grid->GetColumnExtraData(3), &data[2]);
    cKJString heading;
    grid->GetColumnHeading(0, heading);
    EXPECT_TRUE(heading.empty());
    grid->GetColumnHeading(3, heading);
    EXPECT_EQ(std::string(heading.Data()), "h2");

    // Copying: texts are new, bitmaps shared, formats separate with their own font reference, no extra data.
    cKJAutoRefCount<cVXBuffer> bitmap =
        vx::controlstest::Image(4, 4, [](uint32_t, uint32_t) { return 0xFFFF0000u; });
    cIVXFont* font = factory->SystemFont(vx::controlstest::kButtonFontID);
    ASSERT_TRUE(grid->SetCellBitmap(3, 0, bitmap, 1));
    ASSERT_TRUE(grid->SetCellFont(3, 0, font));
    int cellData = 0;
    ASSERT_TRUE(grid->SetCellExtraData(3, 0, &cellData));
    const uint32_t bitmapRefs = CurrentRefs(bitmap.operator->());
    const uint32_t fontRefs = CurrentRefs(font);
    // Columns 1 to 3 are duplicated onto 0 to 2. The bitmap in column 3 then also stands in column
    // 2, and Row shows both as "-".
    ASSERT_TRUE(grid->CopyColumns(1, 0, 3, false));
    EXPECT_EQ(Row(grid, 0), "0:A 1:B 2:- 3:-");
    // Two cells must not share one string, since clearing either would leave the other with a
    // freed value.
    EXPECT_NE((*grid->Cells().Find(0, 0))->mValue, (*grid->Cells().Find(0, 1))->mValue);
    cIVXBuffer* shared = nullptr;
    ASSERT_TRUE(grid->GetCellBitmap(2, 0, shared));
    EXPECT_EQ(shared, bitmap.operator->());
    EXPECT_EQ(CurrentRefs(bitmap.operator->()), bitmapRefs + 1);
    EXPECT_NE((*grid->Cells().Find(0, 2))->mFormat, (*grid->Cells().Find(0, 3))->mFormat);
    // One more reference on the font for the copied format, just as the shared bitmap gained one
    // for the copied cell.
    EXPECT_EQ(CurrentRefs(font), fontRefs + 1);
    // Extra data is a pointer the caller manages, so a copy starts without it while the source
    // keeps its own.
    EXPECT_EQ(grid->GetCellExtraData(2, 0), nullptr);
    EXPECT_EQ(grid->GetCellExtraData(3, 0), &cellData);
    EXPECT_TRUE(grid->CopyColumns(0, 5, 0, true)) << "a count below 1 copies nothing";
    EXPECT_TRUE(grid->CopyColumns(0, 5, -4, false));
    EXPECT_EQ(Row(grid, 0), "0:A 1:B 2:- 3:-");
}

TEST_F(VXWinGrid, ClearingARectangleClearsOnlyWhereItMeetsTheCells) {
    cVXWinGrid* grid = Make(Grid::kGridFlagsDefault);
    for (int32_t row = 0; row < 4; ++row) {
        for (int32_t column = 0; column < 10; ++column) {
            Text(grid, column, row, std::to_string(column));
        }
    }
    // The rectangle covers columns -5 to 4 of row 0. It meets five of the 40 cells, which leaves
    // 35.
    ASSERT_TRUE(grid->ClearCellRect(-5, 0, 10, 1));
    EXPECT_EQ(Row(grid, 0), "5:5 6:6 7:7 8:8 9:9");
    EXPECT_EQ(grid->Cells().CellsOfRow(1)->size(), 10u);
    EXPECT_EQ(grid->Cells().CellCount(), 35);
}

TEST_F(VXWinGrid, CostsFollowTheCellsNotTheSpanOfIndexes) {
    cVXWinGrid* grid = Make(Grid::kGridFlagsDefault);
    const auto start = std::chrono::steady_clock::now();
    Text(grid, 0, 0, "near");
    Text(grid, 2000000000, 5, "far");
    // The sum must stop at the 32-bit limit; an overflow would show as a negative width.
    EXPECT_GT(grid->GetColumnWidth(0, 0x7FFFFFFF), 0);
    EXPECT_EQ(grid->GetRowHeight(0, 6), 6 * 20);
    // Removing 1000000000 columns from column 1 on brings the far cell from 2000000000 to
    // 1000000000.
    ASSERT_TRUE(grid->DeleteColumns(1, 1000000000, 2));
    EXPECT_EQ(Row(grid, 5), "1000000000:far");
    // The cell would move from 1000000000 to 3000000000, which no 32-bit index can hold.
    ASSERT_TRUE(grid->MakeRoom(0, 5, 2000000000, 4));
    EXPECT_EQ(Row(grid, 5), "") << "pushed past 32 bits, the cell falls off";
    // The target range would end at row 2500000000, past 32 bits, yet the one cell it holds still
    // fits at 1500000000 and is copied.
    ASSERT_TRUE(grid->CopyRows(0, 1500000000, 1000000000, false));
    EXPECT_EQ(TextAt(grid, 0, 1500000000), "near");
    ASSERT_TRUE(grid->ClearCellRect(0, 0, 0x7FFFFFFF, 0x7FFFFFFF));
    EXPECT_EQ(grid->Cells().CellCount(), 0);
    // The limit is generous for a handful of cells, but a loop that visited each of the billions
    // of indexes above would exceed it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    // Too many records at once: none made.
    const int32_t records = grid->ColumnRecords().CellCount();
    // Explicit widths need one record per column, so a request for 2000000 of them is refused as a
    // whole and not carried out in part.
    EXPECT_FALSE(grid->SetColumnWidth(10, 2000000, 40));
    EXPECT_EQ(grid->ColumnRecords().CellCount(), records);
    EXPECT_TRUE(grid->SetColumnWidth(10, 1000, 40));
    EXPECT_EQ(grid->ColumnRecords().CellCount(), records + 1000);
}

TEST_F(VXWinGrid, ColumnWidthsAndRowHeightsCacheAndClamp) {
    cVXWinGrid* grid = Make(Grid::kGridFlagsDefault);
    Text(grid, 1, 0, "used");
    EXPECT_EQ(grid->GetColumnWidth(1, 1), 100);
    Grid::CellFormatExtra* record = nullptr;
    ASSERT_TRUE(grid->GetColCellFormatExtra(1, record));
    // Reading the width of a column with a record stores the result there. That is why column 1
    // stays at 100 after the default changes, while column 4, which has no record, follows it to
    // 150.
    EXPECT_EQ(record->mCachedActualSize, 100);
    grid->SetDefaultColumnWidth(150);
    grid->Refresh();
    EXPECT_EQ(grid->GetColumnWidth(1, 1), 100);
    EXPECT_EQ(grid->GetColumnWidth(4, 1), 150);
    EXPECT_EQ(grid->GetColumnWidth(0, 3), 150 + 100 + 150);
    struct Case {
        int32_t width;
        int32_t read;
    };
    // Widths are kept within 0 to 32767: -5 reads back as 0 and 40000 as 32767.
    for (const Case& c : {Case{40, 40}, Case{-5, 0}, Case{40000, 32767}}) {
        SCOPED_TRACE(c.width);
        ASSERT_TRUE(grid->SetColumnWidth(2, 1, c.width));
        EXPECT_EQ(grid->GetColumnWidth(2, 1), c.read);
    }
    grid->SetDefaultColumnWidth(0);
    // The default width does not go below 1, unlike an explicit width, which may be 0.
    EXPECT_EQ(grid->GetDefaultColumnWidth(), 1);

    ASSERT_TRUE(grid->SetRowHeight(7, 1, 40));
    EXPECT_EQ(grid->GetRowHeight(7, 1), 40);
    Grid::CellFormat format;
    // Setting a format on the whole row replaces its record, and the height of 40 kept there goes
    // with it.
    ASSERT_TRUE(grid->SetCellFormat(-1, 7, format));
    EXPECT_EQ(grid->GetRowHeight(7, 1), 20) << "the new record has no explicit height";
}

TEST_F(VXWinGrid, RowsMeasureTheirTextInLinesOfTheFont) {
    const int32_t charHeight = SystemFont()->CharHeight(nullptr, 0);
    ASSERT_GT(charHeight, 0);
    // A row limit of 4 in a 200-pixel cell area makes rows at least 50 high.
    cVXWinGrid* limited = Make(kNoFlags, {0, 0, 300, 210});
    limited->SetCellLimits(0, 4);
    limited->Refresh();
    Text(limited, 0, 1, "short");
    // The area of 210 less two gutters of 5 leaves 200, and 200 / 4 is 50. A font taller than that
    // decides instead, with 2 pixels added for the cell's own gutters.
    EXPECT_EQ(limited->GetRowHeight(1, 1), std::max(50, charHeight + 2));
    // Row 2 has no cells to measure, so it keeps the default height of 20 in spite of the limit.
    EXPECT_EQ(limited->GetRowHeight(2, 1), 20);

    const std::string text = "one two three four five six seven";
    const uint32_t lines = SystemFont()->CalculateNumberOfLines(text.data(), uint32_t(text.size()), 100);
    // The heights below assume three lines, so a system font with other widths stops the test here
    // and not with a misleading height.
    ASSERT_EQ(lines, 3u) << "the text is meant to wrap to three lines in 100 pixels";
    // Without flags the text is broken at the column's 100 pixels and measures three lines. With
    // either of the two flags it counts as one line.
    for (uint32_t flags : {kNoFlags, Grid::kGridFlagCellWrap, Grid::kGridFlagCellOverlap}) {
        SCOPED_TRACE(flags);
        cVXWinGrid* grid = Make(flags);
        Text(grid, 0, 0, text);
        EXPECT_EQ(grid->CalculateCellHeight(0, 0, nullptr),
                  int32_t(flags == kNoFlags ? 3 : 1) * charHeight + 2);
        // The measured height only replaces the default of 20 when it is larger.
        EXPECT_EQ(grid->GetRowHeight(0, 1),
                  std::max(20, int32_t(flags == kNoFlags ? 3 : 1) * charHeight + 2));
    }
}

TEST_F(VXWinGrid, VisibleCountsTakeAPartColumnAboveFivePercent) {
    struct Case {
        int32_t cellAreaWidth;
        float columns;
    };
    // 250 pixels show two and a half columns of 100. With 204 the third column shows 4 percent,
    // too little to count, so the result is 2.
    for (const Case& c : {Case{250, 2.5f}, Case{204, 2.0f}}) {
        SCOPED_TRACE(c.cellAreaWidth);
        // The 10 added pixels are the gutters of 5 on either side, which leaves the cell area at
        // exactly the width of the case.
        cVXWinGrid* grid = Make(Grid::kGridFlagDrawPastLastColumn, {0, 0, c.cellAreaWidth + 10, 110});
        grid->Refresh();
        float columns = 0;
        float rows = 0;
        grid->GetVisibleColumnAndRowCount(columns, rows);
        EXPECT_FLOAT_EQ(columns, c.columns);
        grid->PauseRecalculations(true);
        // The new area is 500 pixels inside the gutters, or five columns. While recalculation is
        // paused even Refresh keeps the old count, and 5 appears only after the pause ends.
        grid->SetArea(0, 0, 510, 110);
        grid->Refresh();
        grid->GetVisibleColumnAndRowCount(columns, rows);
        EXPECT_FLOAT_EQ(columns, c.columns) << "paused";
        EXPECT_EQ(grid->PauseRecalculations(false), 0);
        grid->Refresh();
        grid->GetVisibleColumnAndRowCount(columns, rows);
        EXPECT_FLOAT_EQ(columns, 5.0f);
    }
}

TEST_F(VXWinGrid, ScrollingKeepsTheLastPageFull) {
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t rowLimit;
        int32_t delta;
        int32_t first;
    };
    // The cell area is 100 high and shows five rows of 20. Ten rows therefore stop at first row 5,
    // and a limit of 30 rows stops at 25. Drawing past the last row without a limit lets the full
    // 100 through.
    const Case kCases[] = {
        {"ten rows", Grid::kGridFlagVScroll, -1, 100, 5},
        {"past the last row", Grid::kGridFlagVScroll | Grid::kGridFlagDrawPastLastRow, -1, 100, 100},
        {"past the last row to a limit", Grid::kGridFlagVScroll | Grid::kGridFlagDrawPastLastRow, 30, 100,
         25},
        // The used rows bound it; with the limit's base height (100 / 30) the rows measure one line of
        // DejaVu Sans 11 and the cell gutters, 15 pixels, so rows 3 to 9 fill the area.
        {"a limit without the flag", Grid::kGridFlagVScroll, 30, 100, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cVXWinGrid* grid = Make(c.flags, {0, 0, 300, 110});
        for (int32_t row = 0; row < 10; ++row) {
            Text(grid, 0, row, "x");
        }
        grid->SetCellLimits(-1, c.rowLimit);
        grid->Refresh();
        ASSERT_TRUE(grid->ScrollCellsVertically(c.delta));
        EXPECT_EQ(FirstRow(grid), c.first);
        // Scrolling back further than the start stops at row 0.
        ASSERT_TRUE(grid->ScrollCellsVertically(-500));
        EXPECT_EQ(FirstRow(grid), 0);
    }
    cVXWinGrid* far = Make(Grid::kGridFlagDrawPastLastRow);
    far->ScrollToRow(2147483000);
    // Adding the largest 32-bit number to 2147483000 would overflow. The position stops at
    // 2147483646 instead, and paging back from there still counts correctly.
    ASSERT_TRUE(far->ScrollCellsVertically(0x7FFFFFFF));
    EXPECT_EQ(FirstRow(far), 2147483646) << "a position stays within 32 bits";
    ASSERT_TRUE(far->ScrollPagesVertically(-1));
    EXPECT_EQ(FirstRow(far), 2147483642);
}

TEST_F(VXWinGrid, TheVerticalBarFollowsTheRowsItHasToShow) {
    struct Case {
        const char* name;
        uint32_t flags;
        int32_t rows;
        bool bar;
        int32_t maximum;
        uint32_t lines;
        uint32_t pages;
    };
    // The area shows five rows. Thirty rows leave 25 positions to scroll to, while four rows fit
    // and need no bar. A grid that draws past its last row has no end, so it gets a bar even
    // without any cells.
    const Case kCases[] = {
        {"30 rows", Grid::kGridFlagVScroll, 30, true, 25, 25, 7},
        {"4 rows", Grid::kGridFlagVScroll, 4, false, 0, 0, 0},
        {"unbounded", Grid::kGridFlagVScroll | Grid::kGridFlagDrawPastLastRow, 0, true, 5, 0x7FFFFFFF,
         0x7FFFFFFF},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cVXWinGrid* grid = Make(c.flags, {0, 0, 300, 110});
        for (int32_t row = 0; row < c.rows; ++row) {
            Text(grid, 0, row, "x");
        }
        grid->Refresh();
        ASSERT_EQ(grid->VerticalBar() != nullptr, c.bar);
        // The bar is made only for a direction whose flag is set.
        EXPECT_EQ(grid->HorizontalBar(), nullptr);
        if (!c.bar) {
            continue;
        }
        int32_t minimum = -1;
        int32_t maximum = -1;
        uint32_t lines = 0;
        uint32_t pages = 0;
        grid->VerticalBar()->GetMinMax(minimum, maximum);
        grid->VerticalBar()->GetLineAndPageCount(lines, pages);
        EXPECT_EQ(minimum, 0);
        EXPECT_EQ(maximum, c.maximum);
        EXPECT_EQ(lines, c.lines);
        EXPECT_EQ(pages, c.pages);
        EXPECT_EQ(grid->VerticalBar()->GetValue(), 0);
        cIVXWin* bar = grid->VerticalBar()->AsIVXWin();
        EXPECT_EQ(bar->GetID(), cVXWinGrid::kVerticalBarID);
        // Without headings or an outline the bar stands against the right edge and takes the full
        // height, gutters included.
        EXPECT_EQ(bar->GetR(), 300);
        EXPECT_EQ(bar->GetT(), 0);
        EXPECT_EQ(bar->GetB(), 110);
    }
}

TEST_F(VXWinGrid, AClickOnTheBarsArrowScrollsTheGridToItsValue) {
    // The grid stands away from the window's corner, so a mix-up of local and absolute coordinates
    // makes the click miss the bar.
    cVXWinGrid* grid = Make(Grid::kGridFlagVScroll, {20, 100, 320, 210});
    for (int32_t row = 0; row < 30; ++row) {
        Text(grid, 0, row, "row " + std::to_string(row));
    }
    // Fixed heights keep the scroll range from depending on how the font measures the texts.
    grid->SetRowHeight(0, 30, 20);
    grid->Refresh();
    program->Program().Frame();
    ASSERT_NE(grid->VerticalBar(), nullptr);
    cIVXWin* bar = grid->VerticalBar()->AsIVXWin();
    const cKJRect area = bar->GetAreaAbsolute();
    // Three pixels above the bar's lower edge lies the arrow that scrolls down. The condition
    // becomes true once the click has moved the first row.
    ASSERT_TRUE(program->XInput((area.left + area.right) / 2, area.bottom - 3, "click 1", [&] {
        return FirstRow(grid) != 0;
    })) << "the click never reached the bar";
    EXPECT_GT(grid->VerticalBar()->GetValue(), 0);
    EXPECT_EQ(FirstRow(grid), grid->VerticalBar()->GetValue());
}

TEST_F(VXWinGrid, LimitsBoundColumnsAndRowsFromZero) {
    cVXWinGrid* grid = Make(Grid::kGridFlagsDefault);
    // A limit of 10 allows columns 0 to 9. A limit of 0 sets no bound, which is why row 1000000 is
    // inside.
    grid->SetCellLimits(10, 0);
    struct Case {
        int32_t column;
        int32_t row;
        bool inside;
    };
    for (const Case& c : {Case{9, 0, true}, Case{10, 0, false}, Case{-1, 0, false}, Case{0, 1000000, true}}) {
        SCOPED_TRACE(c.column);
        EXPECT_EQ(grid->IsCellWithinBounds(c.column, c.row), c.inside);
    }
    EXPECT_FALSE(grid->SetCellColors(10, 0, 0, 0));
    // Outside the limits a color is refused with false, but a text is dropped while the call
    // answers true. Only the cell count shows that nothing was stored.
    EXPECT_TRUE(grid->SetCellTextValue(10, 0, "x", 1, 1, false));
    EXPECT_EQ(grid->Cells().CellCount(), 0);
}

TEST_F(VXWinGrid, WithHeadingsAndAnOutlineTheBarsStartPastTheHeaders) {
    const uint32_t flags = Grid::kGridFlagVScroll | Grid::kGridFlagHScroll | Grid::kGridFlagColHeading |
                           Grid::kGridFlagRowHeading | Grid::kGridFlagDrawOutline;
    cVXWinGrid* grid = Make(flags, {0, 0, 300, 210});
    for (int32_t index = 0; index < 30; ++index) {
        Text(grid, index, index, "x");
    }
    grid->Refresh();
    ASSERT_NE(grid->VerticalBar(), nullptr);
    ASSERT_NE(grid->HorizontalBar(), nullptr);
    // The gutter of 5 and the column strip of 20 end at 25, and the gutter and the row strip of 80
    // end at 85. Both bars have to begin beyond those edges.
    EXPECT_EQ(grid->VerticalBar()->AsIVXWin()->GetT(), 26);
    EXPECT_EQ(grid->HorizontalBar()->AsIVXWin()->GetL(), 87);
    // The vertical bar ends where the horizontal one begins, so the two never overlap in the
    // corner.
    EXPECT_EQ(grid->VerticalBar()->AsIVXWin()->GetB(), grid->HorizontalBar()->AsIVXWin()->GetT());
    // Clearing the flag takes the bar away.
    grid->ClearFlag(Grid::kGridFlagHScroll);
    EXPECT_EQ(grid->HorizontalBar(), nullptr);
    EXPECT_NE(grid->VerticalBar(), nullptr);
}

TEST_F(VXWinGrid, OnlyObjectExtraDataIsReferencedAndReleased) {
    cVXWinGrid* grid = Make(Grid::kGridFlagsDefault);
    Counted object;
    ASSERT_TRUE(grid->SetCellExtraDataObject(1, 1, &object));
    EXPECT_EQ(object.refs, 2u);
    void* asked = nullptr;
    ASSERT_TRUE(grid->GetCellExtraDataObject(1, 1, Counted::kIID, &asked));
    EXPECT_EQ(asked, &object);
    // Gives back the reference that GetCellExtraDataObject added for the caller, leaving the
    // test's and the cell's.
    object.Release();
    int plain = 0;
    // A plain pointer set later, in another cell, is neither released nor asked for an interface.
    ASSERT_TRUE(grid->SetCellExtraData(2, 2, &plain));
    EXPECT_EQ(grid->ExtraDataMode(), 1);
    // Whether extra data is an object has to be known for each cell. Treating the plain int as one
    // would call through a pointer that has no virtual table.
    EXPECT_FALSE(grid->GetCellExtraDataObject(2, 2, Counted::kIID, &asked));
    ASSERT_TRUE(grid->ClearCell(2, 2));
    ASSERT_TRUE(grid->ClearCell(1, 1));
    EXPECT_EQ(object.refs, 1u) << "the object setter's reference goes with the cell";

    // The grid's own object goes at shutdown.
    ASSERT_TRUE(grid->SetExtraDataObject(&object));
    EXPECT_EQ(object.refs, 2u);
    ASSERT_TRUE(grid->SetCellExtraDataObject(3, 3, &object));
    EXPECT_EQ(object.refs, 3u);
    // Shutdown has to release both the grid's own object and the one still held by cell (3, 3),
    // which takes the count from 3 to 1.
    grid->Shutdown();
    EXPECT_EQ(object.refs, 1u);
}

TEST_F(VXWinGrid, RedrawRequestsAreOnePerPaint) {
    // Counts the grid's requests to the window system.
    struct CountingGrid : cVXWinGrid {
        using cVXWinGrid::cVXWinGrid;
        // The base class still does the work, so the requests are counted without changing what
        // gets painted.
        bool InvalidateSelfAndParents() override {
            ++requests;
            return cVXWinGrid::InvalidateSelfAndParents();
        }
        int requests = 0;
    };
    auto* grid = Own(new CountingGrid(manager, manager->GetKeyboard(), Grid::kGridFlagsDefault));
    grid->SetArea(0, 0, 300, 210);
    ASSERT_TRUE(background->ChildAdd(grid));
    // The first frame uses up the requests made while the grid was set up, so counting starts with
    // none pending.
    program->Program().Frame();
    const int requests = grid->requests;
    ASSERT_TRUE(grid->ScrollToRow(0));
    EXPECT_EQ(grid->requests, requests) << "scrolling to the first row asks for nothing";
    grid->SetGutters(4, 4, 4, 4);
    grid->SetHeaderSizes(10, 10);
    // Two changes make a single request, because the second finds the first still waiting for its
    // paint.
    EXPECT_EQ(grid->requests, requests + 1);
    EXPECT_TRUE(grid->NeedsRecalculation());
    program->Program().Frame();
    EXPECT_FALSE(grid->NeedsRecalculation()) << "the paint recalculates first";
    // The paint took the pending request, so the next change asks again.
    Text(grid, 0, 0, "a");
    EXPECT_EQ(grid->requests, requests + 2);
}

TEST_F(VXWinGrid, TheBarsTakeTheirImagesValuesAndEnabledState) {
    const uint32_t flags = Grid::kGridFlagVScroll | Grid::kGridFlagHScroll;
    cVXWinGrid* grid = Make(flags, {0, 0, 300, 110});
    cKJAutoRefCount<cVXBuffer> image =
        vx::controlstest::Image(16, 96, [](uint32_t, uint32_t) { return 0xFF808080u; });
    ASSERT_TRUE(grid->SetScrollBarImageVertical(image, {}));
    // The empty rectangle in the call before stands for the whole image of 96 rows. This one
    // limits the strip to the upper 64.
    ASSERT_TRUE(grid->SetScrollBarImageHorizontal(image, {0, 0, 16, 64}));
    for (int32_t index = 0; index < 30; ++index) {
        Text(grid, index, index, "x");
    }
    grid->Refresh();
    ASSERT_NE(grid->VerticalBar(), nullptr);
    ASSERT_NE(grid->HorizontalBar(), nullptr);
    struct Case {
        const char* name;
        cIVXWinScrollbar* bar;
        cKJRect strip;
    };
    // The bar keeps one cell of the strip; its height tells the whole image from the part.
    for (const Case& c : {Case{"vertical, whole image", grid->VerticalBar(), {0, 0, 16, 96}},
                          Case{"horizontal, a part", grid->HorizontalBar(), {0, 0, 16, 64}}}) {
        SCOPED_TRACE(c.name);
        cKJRect strip;
        cIVXBuffer* used = nullptr;
        int32_t value = -1;
        ASSERT_TRUE(c.bar->GetImage(strip, used, value));
        // The bar uses the caller's buffer itself and not a copy of its pixels.
        EXPECT_EQ(used, image.operator->());
        EXPECT_EQ(strip.bottom, c.strip.bottom);
    }
    // A value the bar reports becomes the first visible row.
    ASSERT_TRUE(grid->VerticalBar()->SetValue(12));
    EXPECT_EQ(FirstRow(grid), 12);
    EXPECT_TRUE(grid->NeedsRecalculation());
    grid->Refresh();
    EXPECT_EQ(FirstRow(grid), 12) << "giving the bars their values is no scrolling";
    EXPECT_EQ(grid->VerticalBar()->GetValue(), 12);

    grid->SetFlag(cIVXWin::kWinFlagEnabled, false);
    // The bars are windows of their own, so the grid has to pass its enabled state on to them in
    // both directions.
    EXPECT_FALSE(grid->VerticalBar()->AsIVXWin()->IsEnabled());
    EXPECT_FALSE(grid->HorizontalBar()->AsIVXWin()->IsEnabled());
    grid->SetFlag(cIVXWin::kWinFlagEnabled, true);
    EXPECT_TRUE(grid->VerticalBar()->AsIVXWin()->IsEnabled());
}

TEST_F(VXWinGrid, HeaderAreasFollowTheGuttersAndTheCells) {
    cVXWinGrid* grid = Make(Grid::kGridFlagsDefault, {0, 0, 300, 210});
    cKJRect area;
    // An index of -1 asks for the whole strip: 80 wide after the gutter of 5, and from 5 down to
    // 205, beside the column strip as well.
    ASSERT_TRUE(grid->GetRowHeaderArea(-1, area));
    EXPECT_EQ(area, (cKJRect{5, 5, 85, 205}));
    ASSERT_TRUE(grid->GetColumnHeaderArea(1, area));
    EXPECT_EQ(area, (cKJRect{85 + 100, 5, 85 + 200, 25}));
    // Row 2 begins below the gutter, the column strip and two rows of 20, at 5 + 20 + 40 = 65.
    ASSERT_TRUE(grid->GetRowHeaderArea(2, area));
    EXPECT_EQ(area, (cKJRect{5, 25 + 40, 85, 25 + 60}));
    // Switches the column strip off and keeps the row strip. The cells then begin at the gutter,
    // and their top moves from 25 to 5.
    grid->EnableHeaders(false, true);
    EXPECT_FALSE(grid->GetColumnHeaderArea(5, area));
    ASSERT_TRUE(grid->GetCellArea(area));
    EXPECT_EQ(area.top, 5) << "without the column strip";
}
