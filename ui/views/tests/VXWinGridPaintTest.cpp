/*
 * Paints grids into the back buffer and checks the result in three ways: single pixels at computed
 * places, whole pictures compared by name, and the draw records offered to an owner-draw target.
 * The target copies each record while it is being called and its answer decides whether the grid
 * paints that item itself. Painting happens when a frame is taken, so flags, texts, colours and
 * the target must be set before that. The target lives on the test's stack and has to be detached
 * from the grid before it goes out of scope.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "framework/KJWinProcInterfaces.h"
#include "testing/VXPictureCheck.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/views/tests/VXWinGridTestHost.h"

namespace {

using Grid = cIVXWinGrid;
using vx::controlstest::Image;
using vx::testing::BackBufferPicture;
using vx::testing::ExpectPicture;

// Colours as 0xRRGGBB, the form At() returns once the top byte is masked off.
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlue = 0x0000FF;

// An owner-draw target that keeps a copy of every record it is offered and answers through `answer`,
// which may also change the record.
class RecordingOwner : public cIVXMessageTarget {
public:
    // The rectangles are copied by value because the record only points to them. The format is
    // reduced to whether there was one, and the cell data stays a pointer.
    struct Seen {
        uint32_t type;
        int32_t column;
        int32_t row;
        cKJRect cellRect;
        cKJRect clipRect;
        cKJRect gridRect;
        bool hasFormat;
        const Grid::CellData* cellData;
        bool selected;
        bool enabled;
    };
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != cIVXMessageTarget::kIID) {
            return false;
        }
        *out = this;
        AddRef();
        return true;
    }
    // The counts never delete anything, since the object belongs to the test function. They start
    // at 1 for the test itself, so 2 means the grid holds a reference and 1 means it has given it
    // back.
    uint32_t AddRef() override { return ++refs; }
    uint32_t Release() override { return --refs; }
    // Data word 2 is read as a draw record without looking at the type, so this object may only be
    // used as an owner-draw target.
    bool DoMessage(cVXMessage& message) override {
        auto& info = *reinterpret_cast<Grid::OwnerDrawInfo*>(message.mData2);
        EXPECT_EQ(message.mData1, reinterpret_cast<uintptr_t>(info.grid));
        EXPECT_EQ(message.mData3, 0u);
        // The record is copied before the answer runs, so changes made by the answer do not show
        // in what was seen.
        seen.push_back({message.mType, info.column, info.row, *info.cellRect, *info.clipRect, *info.gridRect,
                        info.format != nullptr, info.cellData, info.selected, info.enabled});
        // True lets the grid do its own drawing and false leaves the item to the owner. Without an
        // answer function the grid draws everything as usual.
        return answer ? answer(message.mType, info) : true;
    }
    std::vector<Seen> Of(uint32_t type) const {
        std::vector<Seen> found;
        for (const Seen& item : seen) {
            if (item.type == type) {
                found.push_back(item);
            }
        }
        return found;
    }
    uint32_t refs = 1;
    std::vector<Seen> seen;
    std::function<bool(uint32_t, Grid::OwnerDrawInfo&)> answer;
};

class VXWinGridPaint : public vx::gridtest::GridTest {
protected:
    // The grid's own pixels, in its coordinates.
    BackBufferPicture Shot(cVXWinGrid* grid) { return Frame(grid->AsIVXWin()->GetAreaAbsolute()); }
    // The point is relative to the picture, and the top byte is dropped so that only the colour is
    // compared.
    static uint32_t At(const BackBufferPicture& picture, int32_t x, int32_t y) {
        return picture.At(uint32_t(x), uint32_t(y)) & 0xFFFFFF;
    }
    // A grid with cells A, B / C, D.
    cVXWinGrid* Letters(uint32_t flags, const cKJRect& area) {
        cVXWinGrid* grid = Make(flags, area);
        // Blue differs from the white cells and the black lines, so each pixel tells which of the
        // three was painted there.
        grid->SetFillColor(Native(0, 0, 255));
        Text(grid, 0, 0, "A");
        Text(grid, 1, 0, "B");
        Text(grid, 0, 1, "C");
        Text(grid, 1, 1, "D");
        return grid;
    }
    // Selects that cell alone.
    static void SelectCell(cVXWinGrid* grid, int32_t column, int32_t row) {
        // The cell rule comes first because under the row or column rule one entry would cover
        // more than this cell. A failed assertion returns from this helper only, and the test
        // carries on.
        ASSERT_TRUE(grid->SetSelectionRules(Grid::kSelectByCell, 0x7FFFFFFF));
        ASSERT_TRUE(grid->SetSelection(column, row));
    }
};

} // namespace

TEST_F(VXWinGridPaint, LinesCellsAndTextLandOnTheirPixels) {
    // The grid is 215 by 70 pixels without headings. After the 5-pixel gutter two columns of 100
    // reach x 204 and two rows of 20 reach y 44, so the inner lines fall on x 105 and y 25.
    cVXWinGrid* grid = Letters(0x160, {20, 20, 235, 90});
    const BackBufferPicture shot = Shot(grid);
    ASSERT_EQ(shot.width, 215u);
    for (int32_t y = 0; y < 70; ++y) {
        SCOPED_TRACE(y);
        EXPECT_EQ(At(shot, 105, y), y >= 5 && y <= 44 ? kBlack : kBlue) << "the column line";
        // On y 25 the row line starts at x 5, so that one pixel is black and is checked in the
        // next loop.
        if (y != 25) {
            EXPECT_EQ(At(shot, 5, y), kBlue);
        }
        EXPECT_EQ(At(shot, 207, y), kBlue) << "nothing after the last used column";
    }
    for (int32_t x = 0; x < 215; ++x) {
        SCOPED_TRACE(x);
        const bool line = x >= 5 && x <= 204;
        EXPECT_EQ(At(shot, x, 25), line ? kBlack : kBlue) << "the row line";
        EXPECT_EQ(At(shot, x, 45), kBlue) << "no line after the last used row";
    }
    // Cell (0, 0): white from x 6 to 104 and y 6 to 24, its text inside (7, 7, 104, 24).
    int32_t inked = 0;
    for (int32_t y = 6; y <= 24; ++y) {
        for (int32_t x = 6; x <= 104; ++x) {
            const uint32_t pixel = At(shot, x, y);
            // Anything that is not pure white counts as ink, which includes the softened edges of
            // the letter.
            if (pixel != kWhite) {
                ++inked;
                EXPECT_TRUE(x >= 7 && x < 104 && y >= 7 && y < 24) << x << "," << y;
            }
        }
    }
    // Without this check a cell with no text at all would pass the loop above.
    EXPECT_GT(inked, 10) << "the letter";
    // Past the last row: background only.
    for (int32_t y = 46; y < 65; ++y) {
        EXPECT_EQ(At(shot, 50, y), kBlue) << y;
    }
}

// The cases share colours, bar images and an attached owner that lets the grid draw everything, so
// the pictures cover painting with a target in place. Each case then adds its own texts, sizes and
// selection.
TEST_F(VXWinGridPaint, GridsMatchTheirPictures) {
    const uint32_t kNoPast =
        Grid::kGridFlagsDefault & ~(Grid::kGridFlagDrawPastLastColumn | Grid::kGridFlagDrawPastLastRow);
    // The images are declared outside the cases because the setup functions refer to them and run
    // later, in the loop.
    cKJAutoRefCount<cVXBuffer> bitmap =
        Image(10, 8, [](uint32_t x, uint32_t y) { return (x + y) % 2 == 0 ? 0xFFE03030u : 0xFF3030E0u; });
    cKJAutoRefCount<cVXBuffer> tile =
        Image(6, 6, [](uint32_t x, uint32_t y) { return x < 3 && y < 3 ? 0xFF40A040u : 0xFFC0E0C0u; });
    // Six 16-pixel cells of a bar: grey with a dark edge.
    cKJAutoRefCount<cVXBuffer> barImage =
        Image(96, 32, [](uint32_t x, uint32_t) { return x % 16 < 2 ? 0xFF606060u : 0xFFA0A0A0u; });
    struct Case {
        const char* name;
        uint32_t flags;
        cKJRect area;
        std::function<void(cVXWinGrid*, RecordingOwner&)> setup;
    };
    const Case cases[] = {
        {"grid_default",
         Grid::kGridFlagsDefault | Grid::kGridFlagDrawGridOutline | Grid::kGridFlagAutoHeadings,
         {10, 10, 330, 140},
         [&](cVXWinGrid* grid, RecordingOwner&) {
             Text(grid, 0, 0, "one");
             Text(grid, 1, 1, "two");
             Text(grid, 0, 2, "three");
             grid->SetOutlineColor(cKJColor(0xC00000));
             grid->SetCellColors(1, 1, 4, Native(255, 255, 255));
             grid->SetCellColors(1, 1, 5, Native(0, 0, 160));
             SelectCell(grid, 1, 1);
         }},
        {"grid_vertical_alignment",
         0x160,
         {10, 10, 330, 70},
         [&](cVXWinGrid* grid, RecordingOwner&) {
             // A row of 50 pixels is higher than the text needs, so the alignments 5, 6 and 7
             // given to the three columns show at different heights.
             grid->SetRowHeight(0, 1, 50);
             for (int32_t column = 0; column < 3; ++column) {
                 Text(grid, column, 0, "Ag");
                 grid->SetCellAlignment(column, 0, 2, uint32_t(5 + column));
             }
         }},
        {"grid_bitmaps",
         0x160,
         {10, 10, 230, 60},
         [&](cVXWinGrid* grid, RecordingOwner&) {
             grid->SetRowHeight(0, 1, 40);
             ASSERT_TRUE(grid->SetCellBitmap(0, 0, bitmap, 1));
             grid->SetCellAlignment(0, 0, 3, 6);
             ASSERT_TRUE(grid->SetCellBitmap(1, 0, bitmap, 1));
             grid->SetCellAlignment(1, 0, 4, 7);
         }},
        {"grid_overlap",
         0x160 | Grid::kGridFlagCellOverlap,
         {10, 10, 330, 60},
         [&](cVXWinGrid* grid, RecordingOwner&) {
             // Cell (1, 0) is left empty so that the long text has somewhere to run on to, while
             // the row below holds a text in column 1.
             Text(grid, 0, 0, "a text that runs far past its own cell and on");
             Text(grid, 1, 1, "x");
         }},
        {"grid_highlight",
         0x160 | Grid::kGridFlagHighlightCellData | Grid::kGridFlagCellOverlap,
         {10, 10, 230, 60},
         [&](cVXWinGrid* grid, RecordingOwner&) {
             grid->SetCellWrapping(0, 0, 1);
             grid->SetRowHeight(0, 1, 40);
             Text(grid, 0, 0, "two words");
             Text(grid, 1, 0, "plain");
             grid->SetCellColors(0, 0, 4, Native(255, 255, 255));
             grid->SetCellColors(0, 0, 5, Native(200, 0, 0));
             SelectCell(grid, 0, 0);
         }},
        {"grid_disabled",
         0x160,
         {10, 10, 230, 60},
         [&](cVXWinGrid* grid, RecordingOwner&) {
             Text(grid, 0, 0, "off");
             Text(grid, 1, 0, "too");
             grid->SetDefaultFontColor(Native(120, 120, 120), 2);
             grid->SetDefaultFontColor(Native(220, 220, 160), 3);
             grid->AsIVXWin()->SetFlag(cIVXWin::kWinFlagEnabled, false);
         }},
        {"grid_tiled_corner",
         kNoPast | Grid::kGridFlagOpaqueBackground,
         {10, 10, 250, 120},
         [&](cVXWinGrid* grid, RecordingOwner&) {
             grid->SetBackgroundBitmap(tile);
             grid->SetOutlineColor(cKJColor(0x000080));
             // Twelve rows of 20 pixels and four columns of 100 are too much for a window of 240
             // by 110, so it must scroll both ways and the corner between the bars is in the
             // picture.
             for (int32_t i = 0; i < 12; ++i) {
                 Text(grid, i % 4, i, std::to_string(i));
             }
         }},
        {"grid_tiled_corner_no_outline",
         (kNoPast | Grid::kGridFlagOpaqueBackground) & ~Grid::kGridFlagDrawOutline,
         {10, 10, 250, 120},
         [&](cVXWinGrid* grid, RecordingOwner&) {
             // Same content as the case before, but the outline flag is off and no outline colour
             // is set.
             grid->SetBackgroundBitmap(tile);
             for (int32_t i = 0; i < 12; ++i) {
                 Text(grid, i % 4, i, std::to_string(i));
             }
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new owner for each case starts its count at 1 again, which makes the check after
        // detaching hold for that case alone.
        RecordingOwner owner;
        cVXWinGrid* grid = Make(c.flags, c.area);
        grid->SetFillColor(Native(200, 220, 240));
        grid->SetScrollBarImageVertical(barImage, {0, 0, 96, 16});
        grid->SetScrollBarImageHorizontal(barImage, {0, 0, 96, 16});
        c.setup(grid, owner);
        grid->SetOwnerDrawNotification(&owner);
        // The areas start at (10, 10) and the picture goes 10 pixels beyond them, so painting
        // outside the grid would show in the margin.
        ExpectPicture(Frame({0, 0, c.area.right + 10, c.area.bottom + 10}), c.name);
        // The grid is only hidden and lives on after this pass while the owner does not, so the
        // reference has to be given back here.
        grid->SetOwnerDrawNotification(nullptr);
        EXPECT_EQ(owner.refs, 1u);
        grid->AsIVXWin()->HideWindow();
    }
}

// Paints three by three cells once and compares the records with computed rectangles, then looks
// at the pixels of the one cell the owner kept for itself.
TEST_F(VXWinGridPaint, TheOwnerIsOfferedEachVisibleCellAndLineButNoHeadings) {
    const uint32_t flags =
        Grid::kGridFlagsDefault & ~(Grid::kGridFlagDrawPastLastColumn | Grid::kGridFlagDrawPastLastRow);
    cVXWinGrid* grid = Make(flags, {20, 20, 420, 170});
    for (int32_t column = 0; column < 3; ++column) {
        for (int32_t row = 0; row < 3; ++row) {
            Text(grid, column, row, std::to_string(column) + std::to_string(row));
        }
    }
    RecordingOwner owner;
    // False is returned for cell (1, 1) only; the other cells and the lines are painted by the
    // grid.
    owner.answer = [](uint32_t type, Grid::OwnerDrawInfo& info) {
        return !(type == Grid::kGridMsgOwnerDrawCell && info.column == 1 && info.row == 1);
    };
    ASSERT_TRUE(grid->SetOwnerDrawNotification(&owner));
    EXPECT_EQ(owner.refs, 2u);
    const BackBufferPicture shot = Shot(grid);
    // The window is 400 by 150. The cell area begins after the gutter and headings, at 5 + 80 and
    // 5 + 20, and ends at the gutter on the far sides.
    const cKJRect cellArea{85, 25, 400 - 5, 150 - 5};
    const std::vector<RecordingOwner::Seen> cells = owner.Of(Grid::kGridMsgOwnerDrawCell);
    ASSERT_EQ(cells.size(), 9u);
    size_t index = 0;
    // The cells are expected column by column, so cell (1, 2) is record 5.
    for (int32_t column = 0; column < 3; ++column) {
        for (int32_t row = 0; row < 3; ++row, ++index) {
            SCOPED_TRACE(std::to_string(column) + "," + std::to_string(row));
            const RecordingOwner::Seen& seen = cells[index];
            EXPECT_EQ(seen.column, column);
            EXPECT_EQ(seen.row, row);
            const cKJRect rect{cellArea.left + 100 * column, cellArea.top + 20 * row,
                               cellArea.left + 100 * (column + 1), cellArea.top + 20 * (row + 1)};
            EXPECT_EQ(seen.cellRect, rect);
            // The clip rectangle is cut off at the area's right edge, 395. The third column ends
            // at 85 + 300 = 385, so here the two rectangles come out equal.
            EXPECT_EQ(seen.clipRect,
                      (cKJRect{rect.left, rect.top, std::min(rect.right, cellArea.right), rect.bottom}));
            EXPECT_EQ(seen.gridRect, cellArea);
            EXPECT_TRUE(seen.hasFormat);
            ASSERT_NE(seen.cellData, nullptr);
            EXPECT_EQ(seen.cellData->mColumn * 10 + seen.cellData->mRow, column * 10 + row);
            EXPECT_FALSE(seen.selected);
            EXPECT_TRUE(seen.enabled);
        }
    }
    const auto columnLines = owner.Of(Grid::kGridMsgOwnerDrawColumnLine);
    ASSERT_EQ(columnLines.size(), 2u);
    EXPECT_EQ(columnLines[1].column, 1);
    EXPECT_EQ(columnLines[1].cellRect,
              (cKJRect{cellArea.left + 200, cellArea.top, cellArea.left + 200, cellArea.bottom}));
    EXPECT_FALSE(columnLines[1].hasFormat);
    const auto rowLines = owner.Of(Grid::kGridMsgOwnerDrawRowLine);
    ASSERT_EQ(rowLines.size(), 2u);
    EXPECT_EQ(rowLines[0].row, 0);
    EXPECT_EQ(rowLines[0].cellRect,
              (cKJRect{cellArea.left, cellArea.top + 20, cellArea.right, cellArea.top + 20}));
    // Nine cells, two column lines and two row lines make 13, so a heading offered to the owner
    // would be noticed here.
    EXPECT_EQ(owner.seen.size(), 13u) << "cells and lines only";
    // Cell (1, 1) was left to the owner: the grid's own background shows there, its neighbour is white.
    const uint32_t fill = grid->AsIVXWin()->GetFillColorARGB() & 0xFFFFFF;
    // Window point (235, 55) is the middle of cell (1, 1), and (235, 75) is the middle of cell (1,
    // 2) below it.
    EXPECT_EQ(At(shot, 85 + 150, 25 + 30), fill);
    EXPECT_EQ(At(shot, 85 + 150, 25 + 50), kWhite);
    grid->SetOwnerDrawNotification(nullptr);
    EXPECT_EQ(owner.refs, 1u);
}

TEST_F(VXWinGridPaint, AnEmptyGridPaintsOneCellAndAutoHeadingsAreKept) {
    const uint32_t flags = (Grid::kGridFlagsDefault | Grid::kGridFlagAutoHeadings) &
                           ~(Grid::kGridFlagDrawPastLastColumn | Grid::kGridFlagDrawPastLastRow);
    cVXWinGrid* grid = Make(flags, {20, 20, 540, 300});
    RecordingOwner owner;
    grid->SetOwnerDrawNotification(&owner);
    // This heading is set before the first paint, so the checks further down can tell whether
    // automatic headings overwrite one that exists.
    grid->SetColumnHeading(1, cKJString("mine"));
    program->Program().Frame();
    const auto cells = owner.Of(Grid::kGridMsgOwnerDrawCell);
    // With no cells in use the grid still offers (0, 0), with no data behind it and no lines
    // around it.
    ASSERT_EQ(cells.size(), 1u);
    EXPECT_EQ(cells[0].column * 10 + cells[0].row, 0);
    EXPECT_EQ(cells[0].cellData, nullptr);
    EXPECT_TRUE(owner.Of(Grid::kGridMsgOwnerDrawColumnLine).empty());
    EXPECT_TRUE(owner.Of(Grid::kGridMsgOwnerDrawRowLine).empty());
    // The owner is detached here because the second frame is only about the headings.
    grid->SetOwnerDrawNotification(nullptr);
    // With cells out to column 4 the headings of the columns and rows in view are made when painted.
    Text(grid, 4, 3, "far");
    program->Program().Frame();
    cKJString heading;
    ASSERT_TRUE(grid->GetColumnHeading(3, heading));
    // The made-up names use the index as it is, counted from 0: index 3 gives #3 and not #4.
    EXPECT_STREQ(heading.Data(), "Column #3");
    ASSERT_TRUE(grid->GetColumnHeading(1, heading));
    EXPECT_STREQ(heading.Data(), "mine");
    ASSERT_TRUE(grid->GetRowHeading(2, heading));
    EXPECT_STREQ(heading.Data(), "Row #2");
    grid->SetOwnerDrawNotification(nullptr);
}

TEST_F(VXWinGridPaint, FlagOperationsAndRedrawRequests) {
    // Counts the redraw requests and passes them on, so the grid behaves as usual while the test
    // can see how many calls it makes.
    struct CountingGrid : cVXWinGrid {
        using cVXWinGrid::cVXWinGrid;
        bool InvalidateSelfAndParents() override {
            ++requests;
            return cVXWinGrid::InvalidateSelfAndParents();
        }
        int requests = 0;
    };
    auto* grid = Own(new CountingGrid(manager, manager->GetKeyboard(), Grid::kGridFlagColGrid));
    grid->SetArea(0, 0, 200, 100);
    ASSERT_TRUE(background->ChildAdd(grid));
    program->Program().Frame();
    // The call returns true although it changes nothing, so the flag word has to be read back to
    // see the effect. The other bit in 0x30 is not added either.
    ASSERT_TRUE(grid->SetFlag(0x30));
    EXPECT_EQ(grid->GetFlags(), Grid::kGridFlagColGrid) << "one of the bits was set already";
    ASSERT_TRUE(grid->ClearFlag(0x50));
    EXPECT_EQ(grid->GetFlags(), Grid::kGridFlagColGrid) << "none of the bits is set";
    ASSERT_TRUE(grid->ClearFlag(0x60));
    EXPECT_EQ(grid->GetFlags(), 0u) << "one of the bits set clears them all";
    // The starting count is taken after the flag calls, so redraws they may have requested are
    // left out of the comparison.
    const int requests = grid->requests;
    grid->Invalidate();
    // The second call adds no request because the first is still waiting for a paint. Only after a
    // frame does another call get through.
    grid->Invalidate();
    EXPECT_EQ(grid->requests, requests + 1);
    program->Program().Frame();
    grid->Invalidate();
    EXPECT_EQ(grid->requests, requests + 2) << "the paint took the pending request";
    cIVXBuffer* buffer = nullptr;
    cKJRect area;
    ASSERT_TRUE(grid->GetBufferToDrawTo(buffer, area));
    // The qualified name picks the base class's form without arguments, which the two-argument
    // form is compared with.
    EXPECT_EQ(buffer, grid->cVXWin::GetBufferToDrawTo());
    EXPECT_EQ(area, grid->GetAreaToDrawTo());
}

TEST_F(VXWinGridPaint, AHighlightWalkEndsWhereNoLetterFits) {
    cVXWinGrid* grid = Make(0x160 | Grid::kGridFlagHighlightCellData, {20, 20, 120, 60});
    // Six pixels are too narrow for even one W, so a walk that moves on by the letters that fit
    // would make no progress. The test finishes only if the walk gives up in that case.
    grid->SetColumnWidth(0, 1, 6);
    Text(grid, 0, 0, "WWW WWW");
    // Red 200 is 0xC8, so this colour reads back as 0xC80000, the value searched for below.
    grid->SetCellColors(0, 0, 5, Native(200, 0, 0));
    SelectCell(grid, 0, 0);
    RecordingOwner owner;
    grid->SetOwnerDrawNotification(&owner);
    const BackBufferPicture shot = Shot(grid);
    ASSERT_EQ(owner.Of(Grid::kGridMsgOwnerDrawCell).size(), 1u);
    EXPECT_TRUE(owner.Of(Grid::kGridMsgOwnerDrawCell)[0].selected) << "the owner is told of the selection";
    // The paint ended, and whatever the walk filled stayed within the cell (x 6 to 10).
    for (int32_t y = 6; y < 25; ++y) {
        for (int32_t x = 11; x < 100; ++x) {
            // A fatal check stops at the first wrong pixel instead of reporting possibly hundreds
            // of them.
            ASSERT_NE(At(shot, x, y), 0xC80000u) << x << "," << y;
        }
    }
    // Detached before the owner leaves scope, since the grid outlives it.
    grid->SetOwnerDrawNotification(nullptr);
}
