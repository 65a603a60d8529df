/*
 * Checks windows that live in grid cells: they sit at their cell's inner corner as children of the
 * grid, follow the cell when rows are moved or sorted, and are let go when it is cleared. The grid
 * holds such a window twice, in its child list and in a registry of cell windows, so tests look at
 * the parent as well as at IsWindowACellWindow and CellWindowCount. Several tests run a frame
 * before reading areas, because scrolling and sorting place windows at the next recalculation.
 * Unscrolled and at default sizes, column c and row r have their inner corner at 86 + 100 * c and
 * 26 + 20 * r.
 */
#include <gtest/gtest.h>

#include <string>

#include "testing/VXRefBalance.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/controls/VXWinTextEdit.h"
#include "ui/views/tests/VXWinGridTestHost.h"

namespace {

using Grid = cIVXWinGrid;
using vx::testing::CurrentRefs;

class VXWinGridCells : public vx::gridtest::GridTest {
protected:
    // A button of the size, owned by the test.
    cVXWinBtn* Button(int32_t width = 40, int32_t height = 16) {
        // The test's own reference lets a button be examined after the grid has let it go.
        auto* button = Own(new cVXWinBtn());
        button->SetArea(0, 0, width, height);
        return button;
    }
    // Gives the cell as "column,row", or "none" for a window in no cell, so one comparison covers
    // both answers.
    static std::string Where(Grid* grid, cIVXWin* window) {
        int32_t column = -1;
        int32_t row = -1;
        if (!grid->IsWindowACellWindow(window, 0, &column, &row)) {
            return "none";
        }
        return std::to_string(column) + "," + std::to_string(row);
    }
};

} // namespace

TEST_F(VXWinGridCells, AWindowSitsAtItsCellsInnerCornerAsOneOfTheGridsChildren) {
    cVXWinGrid* grid = Make(Grid::kGridFlagsDefault, {0, 0, 600, 300});
    cVXWinBtn* button = Button(40, 16);
    const uint32_t refs = CurrentRefs(static_cast<cIVXWin*>(button));
    // The true asks for the cell's width: 100 less a gutter pixel on each side is 98. Without it,
    // as in later tests, a button keeps its own width.
    ASSERT_TRUE(grid->SetCellWindow(2, 3, button, true, false, 0));
    EXPECT_EQ(button->GetParentWin(), static_cast<cIVXWin*>(grid));
    EXPECT_TRUE(button->IsVisible());
    EXPECT_FALSE(button->GetFlag(cIVXWin::kWinFlagSortable));
    EXPECT_EQ(button->GetArea(), (cKJRect{286, 86, 384, 102})) << "98 wide, its own height";
    EXPECT_EQ(Where(grid, button), "2,3");
    int32_t column = 0;
    int32_t row = 0;
    ASSERT_TRUE(grid->GetMostRecentlyAddedCell(column, row));
    // Packs the pair into one number: column 2 and row 3 give 203.
    EXPECT_EQ(column * 100 + row, 203);
    cIVXWin* held = nullptr;
    ASSERT_TRUE(grid->GetCellWindow(2, 3, held));
    EXPECT_EQ(held, static_cast<cIVXWin*>(button));
    EXPECT_EQ(CurrentRefs(static_cast<cIVXWin*>(button)), refs + 2) << "the child list and the registry";

    EXPECT_FALSE(grid->SetCellWindow(0, 0, button, false, false, 1)) << "one cell per window";
    int32_t type = -1;
    // The refused call must not leave a cell behind at the second place either.
    EXPECT_FALSE(grid->GetCellType(0, 0, type));

    cVXWinBtn* named = Button();
    named->SetID(0x1234);
    ASSERT_TRUE(grid->SetCellWindow(0, 1, named, false, false, 1));
    // With no window given, the id is the key of the search.
    EXPECT_TRUE(grid->IsWindowACellWindow(nullptr, 0x1234, &column, &row));
    EXPECT_EQ(column * 100 + row, 1);
    EXPECT_FALSE(grid->IsWindowACellWindow(nullptr, 0x4321, nullptr, nullptr));

    const uint32_t children = grid->GetChildCount();
    ASSERT_TRUE(grid->ClearCell(2, 3));
    EXPECT_EQ(grid->GetChildCount(), children - 1);
    EXPECT_EQ(button->GetParentWin(), nullptr);
    EXPECT_EQ(Where(grid, button), "none");
    // Both references the grid took are gone, and the count is back to what it was before the
    // window was set.
    EXPECT_EQ(CurrentRefs(static_cast<cIVXWin*>(button)), refs);
}

TEST_F(VXWinGridCells, AppendingFindsTheCellAfterTheLastOne) {
    struct Case {
        const char* name;
        int32_t column;
        int32_t row;
        const char* expected;
    };
    // The cells filled below reach column 4 and row 6, so an appended row is 7. Row 5 is filled up
    // to column 3 in its own case, so the next column there is 4. Row 9 holds nothing and starts
    // at column 0.
    const Case cases[] = {
        {"both appended", Grid::kAutoPlace, Grid::kAutoPlace, "4,7"},
        {"column appended in a row with cells", Grid::kAutoPlace, 5, "4,5"},
        {"column appended in an empty row", Grid::kAutoPlace, 9, "0,9"},
        {"row appended", 4, Grid::kAutoPlace, "4,7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cVXWinGrid* grid = Make(Grid::kGridFlagsDefault, {0, 0, 600, 300});
        for (auto [column, row] : {std::pair{0, 0}, {4, 1}, {4, 6}}) {
            Text(grid, column, row, "x");
        }
        if (c.row == 5) {
            Text(grid, 1, 5, "a");
            Text(grid, 3, 5, "b");
        }
        cVXWinBtn* button = Button();
        ASSERT_TRUE(grid->SetCellWindow(c.column, c.row, button, false, false, 1));
        EXPECT_EQ(Where(grid, button), c.expected);
        grid->AsIVXWin()->HideWindow();
    }
}

TEST_F(VXWinGridCells, AWindowOutOfViewIsHiddenAndComesBackWithItsCell) {
    cVXWinGrid* grid = Make(Grid::kGridFlagsDefault, {0, 0, 600, 300});
    // Sixty rows of 20 pixels are far more than 300 pixels show, so there is room to scroll.
    for (int32_t row = 0; row < 60; ++row) {
        Text(grid, 0, row, "r" + std::to_string(row));
    }
    cVXWinBtn* button = Button(30, 12);
    ASSERT_TRUE(grid->SetCellWindow(1, 2, button, false, false, 1));
    program->Program().Frame();
    ASSERT_TRUE(button->IsVisible());
    ASSERT_TRUE(grid->SetFirstVisibleCell(0, 20));
    EXPECT_TRUE(button->IsVisible()) << "nothing moves before the next recalculation";
    program->Program().Frame();
    EXPECT_FALSE(button->IsVisible());
    ASSERT_TRUE(grid->SetFirstVisibleCell(0, 1));
    program->Program().Frame();
    EXPECT_TRUE(button->IsVisible());
    // With row 1 first, row 2 is the second visible row: its top is 26 + 20 = 46, not 66. The
    // button's size is still 30 by 12.
    EXPECT_EQ(button->GetArea(), (cKJRect{186, 46, 216, 58}));
}

TEST_F(VXWinGridCells, MovedCellsTakeTheirWindowsAlong) {
    cVXWinGrid* grid = Make(Grid::kGridFlagsDefault, {0, 0, 600, 300});
    cVXWinBtn* button = Button();
    ASSERT_TRUE(grid->SetCellWindow(1, 2, button, false, false, 1));
    // The last argument tells a move from a copy. True takes the window along; false, used further
    // down, leaves it in place, since a window can have only one cell.
    ASSERT_TRUE(grid->CopyRows(2, 6, 1, true));
    EXPECT_EQ(Where(grid, button), "1,6");
    ASSERT_TRUE(grid->MakeRoom(0, 6, 1, 4)) << "shift the row right";
    EXPECT_EQ(Where(grid, button), "2,6");
    ASSERT_TRUE(grid->CopyRows(6, 8, 1, false));
    int32_t type = -1;
    // The target may hold no cell or one of another type; it just must not hold a window.
    EXPECT_FALSE(grid->GetCellType(2, 8, type) && type == Grid::kCellTypeWindow) << "a window is not copied";
    ASSERT_TRUE(grid->DeleteRows(6, 1, 0));
    EXPECT_EQ(Where(grid, button), "none");
    EXPECT_EQ(button->GetParentWin(), nullptr);
}

TEST_F(VXWinGridCells, SortingCarriesWindowsToTheirNewRows) {
    cVXWinGrid* grid = Make(Grid::kGridFlagsDefault, {0, 0, 600, 300});
    Text(grid, 0, 0, "c");
    Text(grid, 0, 1, "a");
    Text(grid, 0, 2, "b");
    cVXWinBtn* keyed = Button(40, 16);
    ASSERT_TRUE(grid->SetCellWindow(1, 1, keyed, false, false, 1));
    program->Program().Frame();
    // Every row holds a key: whole rows move.
    grid->SortColumn(0, 0, true, nullptr);
    // The keys c, a, b become a, b, c. The button stood beside a, so it goes from row 1 to row 0.
    EXPECT_EQ(Where(grid, keyed), "1,0");
    program->Program().Frame();
    EXPECT_EQ(keyed->GetArea(), (cKJRect{186, 26, 226, 42}));
    // A row without a key: its window goes after the keys.
    cVXWinBtn* loose = Button(30, 12);
    ASSERT_TRUE(grid->SetCellWindow(2, 5, loose, false, false, 1));
    grid->SortColumn(0, 1, true, nullptr);
    // The second argument 1 turns the order round to c, b, a, which puts the button in row 2. The
    // keys fill rows 0 to 2, so the window from row 5 lands in row 3 and the empty rows between
    // are closed up.
    EXPECT_EQ(Where(grid, keyed), "1,2");
    EXPECT_EQ(Where(grid, loose), "2,3");
    program->Program().Frame();
    EXPECT_EQ(keyed->GetArea(), (cKJRect{186, 66, 226, 82}));
    EXPECT_EQ(loose->GetArea(), (cKJRect{286, 86, 316, 98}));
}

TEST_F(VXWinGridCells, ColumnsWidenAndRowsGrowToTheirWindows) {
    // Not yet shown: placing the windows would give column 2 a record of the default width.
    cVXWinGrid* grid = Make(Grid::kGridFlagsDefault, {0, 0, 600, 300}, false);
    ASSERT_TRUE(grid->SetCellWindow(2, 0, Button(60, 10), false, false, 1));
    ASSERT_TRUE(grid->SetCellWindow(2, 1, Button(85, 10), false, false, 1));
    ASSERT_TRUE(grid->SetCellWindow(0, 4, Button(20, 33), false, false, 1));
    // Confirms that no column has a record yet, so the width read below comes from the windows.
    ASSERT_EQ(grid->ColumnRecords().CellCount(), 0);
    ASSERT_TRUE(grid->ResizeColumnToFitCellWindows(2, 1));
    // The wider of 60 and 85 decides, and a column adds no gutters to it. A row does: the 33 pixel
    // window makes its row 35 high.
    EXPECT_EQ(grid->GetColumnWidth(2, 1), 85);
    EXPECT_TRUE(grid->NeedsRecalculation());
    ASSERT_TRUE(background->ChildAdd(grid));
    program->Program().Frame();
    EXPECT_EQ(grid->GetRowHeight(4, 1), 35) << "the window and the cell gutters";
    ASSERT_TRUE(grid->ResizeColumnToFitCellWindows(2, 1));
    EXPECT_FALSE(grid->NeedsRecalculation()) << "a second call changes nothing";
    EXPECT_EQ(grid->GetColumnWidth(2, 1), 85);
    // Column 3 holds no window: the call still succeeds and leaves the layout valid.
    ASSERT_TRUE(grid->ResizeColumnToFitCellWindows(3, 0));
    EXPECT_FALSE(grid->NeedsRecalculation());
    cIVXWin* wide = nullptr;
    ASSERT_TRUE(grid->GetCellWindow(2, 1, wide));
    EXPECT_EQ(wide->GetArea().left, 286) << "after the row headings and two columns of 100";
    EXPECT_EQ(wide->GetW(), 85);
}

TEST_F(VXWinGridCells, RefusalsChangeNothingAndKeepNoReference) {
    cVXWinGrid* grid = Make(Grid::kGridFlagsDefault, {0, 0, 600, 300});
    Text(grid, 0, 0, "keep");
    // Either window would make a loop of parents. Both are refused before the cell is touched, so
    // its text survives.
    EXPECT_FALSE(grid->SetCellWindow(0, 0, grid, false, false, 1)) << "the grid itself";
    EXPECT_FALSE(grid->SetCellWindow(0, 0, background, false, false, 1)) << "a window the grid sits in";
    cKJString text;
    ASSERT_TRUE(grid->GetCellTextValue(0, 0, text));
    EXPECT_STREQ(text.Data(), "keep");

    // A window the manager does not know cannot become a child.
    cKJAutoRefCount<cIVXWin> stranger(new cVXWin(nullptr, nullptr));
    // The count is compared around the call to show that a refused window is not held by the grid.
    const uint32_t refs = CurrentRefs(stranger.operator->());
    EXPECT_FALSE(grid->SetCellWindow(1, 1, stranger, false, false, 1));
    EXPECT_EQ(CurrentRefs(stranger.operator->()), refs);
    int32_t type = -1;
    EXPECT_FALSE(grid->GetCellType(1, 1, type));
    EXPECT_FALSE(grid->IsWindowACellWindow(stranger, 0, nullptr, nullptr));

    // Outside the limits: cleared and refused.
    ASSERT_TRUE(grid->SetCellLimits(3, 3));
    EXPECT_FALSE(grid->SetCellWindow(5, 0, Button(), false, false, 1));
    EXPECT_EQ(grid->CellWindowCount(), 0u);
}

TEST_F(VXWinGridCells, ANullWindowClearsTheCellBesideWindowsOfIdZero) {
    cVXWinGrid* grid = Make(Grid::kGridFlagsDefault, {0, 0, 600, 300});
    cVXWinBtn* first = Button();
    // A new window has id 0, so a search for a null window with id 0 could match one of these.
    // Null has to mean clearing the named cell, and the neighbour's window must stay.
    ASSERT_EQ(first->GetID(), 0u);
    ASSERT_TRUE(grid->SetCellWindow(0, 0, first, false, false, 1));
    ASSERT_TRUE(grid->SetCellWindow(1, 0, Button(), false, false, 1));
    EXPECT_TRUE(grid->SetCellWindow(0, 0, nullptr, false, false, 1));
    EXPECT_EQ(Where(grid, first), "none");
    EXPECT_EQ(grid->CellWindowCount(), 1u);
}

TEST_F(VXWinGridCells, AWindowDeletedElsewhereIsSkippedAndLetGoWithItsCell) {
    cVXWinGrid* grid = Make(Grid::kGridFlagsDefault, {0, 0, 600, 300});
    // Unlike one from Button(), this window is not handed to the test's keeping, so the pointer
    // must not be used once the grid has let go.
    auto* button = new cVXWinBtn();
    button->SetArea(0, 0, 30, 12);
    ASSERT_TRUE(grid->SetCellWindow(1, 1, button, false, false, 1));
    // This ends the window's life as a child but not its entry in the cell. The refresh and the
    // frame therefore run with a cell whose window is no longer among the children, until
    // ClearCell drops the entry.
    ASSERT_TRUE(grid->ChildDelete(button));
    vx::controlstest::ControlsProgram::PumpHostQueue();
    ASSERT_TRUE(grid->Refresh());
    program->Program().Frame();
    EXPECT_TRUE(grid->ClearCell(1, 1));
    EXPECT_EQ(grid->CellWindowCount(), 0u);
}

TEST_F(VXWinGridCells, TheEditPathPutsTheTextIntoACellEditor) {
    cVXWinGrid* grid = Make(Grid::kGridFlagsDefault, {0, 0, 600, 300});
    // The last argument asks for an editor window in the cell in place of plain text; the 5 is the
    // length of the text.
    ASSERT_TRUE(grid->SetCellTextValue(1, 2, "first", 5, 1, true));
    cIVXWin* window = nullptr;
    ASSERT_TRUE(grid->GetCellWindow(1, 2, window));
    cKJAutoRefCount<cIVXWinTextEdit> editor;
    ASSERT_TRUE(window->QueryInterface(cIVXWinTextEdit::kIID, editor.AsPPVoidParam()));
    EXPECT_EQ(window->GetArea(), (cKJRect{186, 66, 284, 84})) << "fitted to the cell's inner rectangle";
    cKJString text;
    // The cell's text is read the same way whether an editor or the cell itself holds it.
    ASSERT_TRUE(grid->GetCellTextValue(1, 2, text));
    EXPECT_STREQ(text.Data(), "first");
    ASSERT_TRUE(grid->SetCellTextValue(1, 2, "second", 6, 1, true));
    cIVXWin* same = nullptr;
    ASSERT_TRUE(grid->GetCellWindow(1, 2, same));
    EXPECT_EQ(same, window) << "the editor is kept";
    EXPECT_STREQ(editor->GetText(), "second");
    // Drops the test's reference before plain text replaces the editor. The raw pointers window
    // and same are not used after this.
    editor = nullptr;
    ASSERT_TRUE(grid->SetCellTextValue(1, 2, "plain", 5, 1, false));
    EXPECT_EQ(grid->CellWindowCount(), 0u);
    ASSERT_TRUE(grid->GetCellTextValue(1, 2, text));
    EXPECT_STREQ(text.Data(), "plain");
    // A button in the cell gives way to an editor.
    ASSERT_TRUE(grid->SetCellWindow(0, 0, Button(), false, false, 1));
    ASSERT_TRUE(grid->SetCellTextValue(0, 0, "typed", 5, 1, true));
    ASSERT_TRUE(grid->GetCellTextValue(0, 0, text));
    EXPECT_STREQ(text.Data(), "typed");
    // The editor is the one window left, so the button was let go and not kept beside it.
    EXPECT_EQ(grid->CellWindowCount(), 1u);
}

TEST_F(VXWinGridCells, PlacingAllWindowsMovesOnlyThoseInView) {
    cVXWinGrid* grid = Make(Grid::kGridFlagsDefault, {0, 0, 600, 300});
    std::vector<cVXWinBtn*> buttons;
    for (int32_t row = 0; row < 40; ++row) {
        buttons.push_back(Button(20, 10));
        ASSERT_TRUE(grid->SetCellWindow(0, row, buttons.back(), false, false, 1));
    }
    program->Program().Frame();
    cKJRect range;
    grid->GetCellVisibleRange(range);
    for (int32_t row = 0; row < 40; ++row) {
        SCOPED_TRACE(row);
        // The view starts at row 0, so only the lower end needs checking; the bottom row of the
        // range counts as visible.
        EXPECT_EQ(buttons[size_t(row)]->IsVisible(), row <= range.bottom);
    }
}
