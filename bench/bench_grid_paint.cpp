// The grid's painting and cell windows against bare drawing. A 100,000 x 20 grid of text cells in a
// 640 x 480 window is paged down with a device paint after each page, at row 0 and at row 99,000,
// against the std::vector<std::vector<std::string>> model drawing the same visible cells with the same
// fills and DrawTextParagraph calls on the same device. And PlaceAllCellWindows with 1,000 cell windows of
// which 20 are in view, against 20 bare VXWinMoveTo + ShowWindow calls. Needs a display: run under
// xvfb-run -a.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/VXBenchWindowProgram.h"
#include "text/KJString.h"
#include "ui/controls/VXWinBtn.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/views/VXWinGrid.h"

namespace {

constexpr uint32_t kSystemFontID = 0x68963C4C;
constexpr int32_t kRows = 100000;
constexpr int32_t kColumns = 20;
// Pages walked from the start row before going back to it.
constexpr int32_t kPagesPerRun = 40;

// The model is built along with the program, so both paging benchmarks draw the same strings: row
// 3, column 7 holds "Character 3 part 7.Kivos2Pack". FilledGrid copies its cell texts from here,
// and the model benchmark reads them directly.
struct Program : vx::bench::ControlsProgram {
    bool started = false;
    std::vector<std::vector<std::string>> model;
    cKJAutoRefCount<cVXBuffer> barImage;

    Program() {
        started = Start(kSystemFontID);
        model.resize(kRows);
        for (int32_t row = 0; row < kRows; ++row) {
            model[size_t(row)].reserve(kColumns);
            for (int32_t column = 0; column < kColumns; ++column) {
                model[size_t(row)].push_back("Character " + std::to_string(row) + " part " +
                                             std::to_string(column) + ".Kivos2Pack");
            }
        }
        // Vertical stripes: the first two pixels of every sixteen are dark, so x = 0, 1, 16 and 17
        // are dark and x = 2 to 15 are light.
        barImage = vx::bench::FilledImage(
            96, 32, [](int32_t x, int32_t) { return x % 16 < 2 ? 0xFF606060u : 0xFFA0A0A0u; });
    }
};

// Adds a grid over the whole 640 x 480 main window and returns it with a reference of the caller's
// own, taken before the window tree gets the grid. That reference has to be given back with
// Release, as Destroy does.
cVXWinGrid* MakeGrid(Program* shared, uint32_t flags) {
    cIVXWin* main = shared->program.Manager()->GetMainWindow();
    main->SetArea(0, 0, 640, 480);
    main->SetBufferToDrawToRecursive();
    auto* grid = new cVXWinGrid(flags);
    grid->AddRef();
    grid->SetArea(0, 0, 640, 480);
    grid->SetScrollBarImageVertical(shared->barImage, {0, 0, 96, 16});
    grid->SetScrollBarImageHorizontal(shared->barImage, {0, 0, 96, 16});
    main->ChildAdd(grid);
    return grid;
}

void Destroy(Program* shared, cVXWinGrid* grid) {
    shared->program.Manager()->DestroyWindow(grid);
    grid->Release();
}

// The filled grid, shared by the paging benchmarks and measured once.
cVXWinGrid* FilledGrid(Program* shared) {
    // Filling means 2,000,000 SetCellTextValue calls, so the grid is made on the first call and
    // kept for the later ones. Both start rows therefore page through the same grid, and the cost
    // stays outside the timed loops.
    static cVXWinGrid* sGrid = nullptr;
    if (sGrid == nullptr) {
        sGrid = MakeGrid(shared, cIVXWinGrid::kGridFlagsDefault);
        for (int32_t row = 0; row < kRows; ++row) {
            for (int32_t column = 0; column < kColumns; ++column) {
                const std::string& text = shared->model[size_t(row)][size_t(column)];
                sGrid->SetCellTextValue(column, row, text.data(), uint32_t(text.size()), 1, false);
            }
        }
        // The results are dropped; the calls are made over all rows and columns here, ahead of the
        // timed loop.
        sGrid->GetRowHeight(0, kRows);
        sGrid->GetColumnWidth(0, kColumns);
        sGrid->RecalculateAll();
    }
    return sGrid;
}

// Each iteration scrolls one page, plots the window tree and flushes the context, so the time
// covers the scroll, the painting and the handing over to the device.
void GridPageDownAndPaint(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cVXWinGrid* grid = FilledGrid(shared);
    grid->AsIVXWin()->ShowWindow();
    const int32_t start = int32_t(state.range(0));
    cIVXDrawContext* context = shared->Screen();
    // The start page is shown and flushed before timing, so the first iteration begins from a
    // painted window like the others.
    grid->SetFirstVisibleCell(0, start);
    shared->program.Manager()->Plot();
    context->Flush();
    int32_t pages = 0;
    for (auto _ : state) {
        // The count runs from 1 to 40. The 41st iteration sets it back to 1 and returns to the
        // start row before scrolling, so each run walks the same pages and a start at row 99,000
        // stays clear of the grid's end.
        if (++pages > kPagesPerRun) {
            pages = 1;
            grid->SetFirstVisibleCell(0, start);
        }
        grid->ScrollPagesVertically(1);
        shared->program.Manager()->Plot();
        context->Flush();
    }
    // Reports the row the walk started from, not the row reached; a grid without cells would show
    // 0.
    state.counters["first row"] = double(grid->Cells().CellCount() > 0 ? start : 0);
    // The grid stays a child of the shared main window, so it is hidden to keep it out of what
    // runs next. The ShowWindow at the top undoes this for the next start row.
    grid->AsIVXWin()->HideWindow();
}
// 1,000 iterations are exactly 25 runs of 40 pages, so no run is cut short and the average weighs
// each page equally.
BENCHMARK(GridPageDownAndPaint)->Arg(0)->Arg(99000)->Unit(benchmark::kMicrosecond)->Iterations(1000);

// The model's page: the window's background, then per visible cell the same fill and paragraph as the
// grid's cells (white background, black text inside the cell gutters), on the screen's buffer.
void VectorModelPageDownAndPaint(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cIVXDrawContext* context = shared->Screen();
    cIVXBuffer* screen = shared->program.Screen();
    const uint32_t white = screen->ConvertRGBValueToNative(255, 255, 255);
    const uint32_t black = screen->ConvertRGBValueToNative(0, 0, 0);
    // The layout of the default grid: gutters 5, headers 20 and 80, cells 100 x 20, bars of 16.
    const cKJRect cellArea{85, 25, 640 - 5 - 16, 480 - 5 - 16};
    // Rounded up to count the row cut off at the bottom: the area is 434 high, so (434 + 19) / 20
    // gives 22 rows, 21 whole and one of 14 pixels.
    const int32_t rowsPerPage = (cellArea.Height() + 19) / 20;
    // Rounded up likewise: 534 wide gives (534 + 99) / 100 = 6 columns, the last showing 34
    // pixels.
    const int32_t columnsShown = (cellArea.Width() + 99) / 100;
    const int32_t start = int32_t(state.range(0));
    int32_t first = start;
    int32_t pages = 0;
    constexpr uint32_t kFill = cIVXBuffer::kLockWrite | cIVXBuffer::kLockFill;
    for (auto _ : state) {
        if (++pages > kPagesPerRun) {
            pages = 1;
            first = start;
        }
        // Moves on by whole rows only, 434 / 20 = 21, so the row cut off at the bottom becomes the
        // next page's first. Forty pages from row 99,000 reach row 99,840, still short of the end.
        first += cellArea.Height() / 20;
        context->Resume();
        context->SetColor(0xFF000000);
        context->Fill({0, 0, 640, 480});
        // The background must reach the buffer before the cells are written to it directly; a fill
        // carried out later would cover them.
        context->Flush();
        for (int32_t column = 0; column < columnsShown; ++column) {
            for (int32_t row = first; row < first + rowsPerPage && row < kRows; ++row) {
                const int32_t x = cellArea.left + column * 100;
                const int32_t y = cellArea.top + (row - first) * 20;
                // One pixel is left free at the left and top for the cell gutter, so the first
                // cell is {86, 26, 185, 45}.
                const cKJRect cell{x + 1, y + 1, x + 100, y + 20};
                // Cuts the last column and row at the edge of the cell area: column 5 would end at
                // x = 685 and is clipped to 619.
                const cKJRect clip{cell.left, cell.top, std::min(cell.right, cellArea.right),
                                   std::min(cell.bottom, cellArea.bottom)};
                if (screen->Lock(kFill)) {
                    screen->Fill(white, clip);
                    screen->Unlock(kFill);
                }
                const std::string& text = shared->model[size_t(row)][size_t(column)];
                // The text is laid out in the full cell, not the clipped one, so a partly visible
                // cell breaks its lines like a whole one; only the drawing is limited by the clip.
                const cKJRect textRect{cell.left + 1, cell.top + 1, cell.right - 1, cell.bottom - 1};
                shared->font->DrawTextParagraph(screen, textRect, text.data(), uint32_t(text.size()), 0,
                                                black, 0x08000000, &clip, nullptr);
            }
        }
        context->Suspend();
        context->Flush();
    }
}
BENCHMARK(VectorModelPageDownAndPaint)->Arg(0)->Arg(99000)->Unit(benchmark::kMicrosecond)->Iterations(1000);

// 1,000 buttons in column 0, rows 0 to 999; the first 20 rows are in view.
struct WindowGrid {
    // The buttons are in row order, so buttons[row] is the window in column 0 of that row.
    cVXWinGrid* grid = nullptr;
    std::vector<cVXWinBtn*> buttons;
};

WindowGrid& WindowsInCells(Program* shared) {
    static WindowGrid sMade;
    if (sMade.grid == nullptr) {
        sMade.grid = MakeGrid(shared, cIVXWinGrid::kGridFlagsDefault & ~cIVXWinGrid::kGridFlagHScroll);
        // The height is two gutters, the column header and exactly 20 rows of 20, which puts 20 of
        // the 1,000 buttons in view.
        sMade.grid->SetArea(0, 0, 640, 5 + 20 + 20 * 20 + 5);
        for (int32_t row = 0; row < 1000; ++row) {
            auto* button = new cVXWinBtn();
            button->SetArea(0, 0, 60, 16);
            sMade.grid->SetCellWindow(0, row, button, false, false, 1);
            sMade.buttons.push_back(button);
        }
        sMade.grid->RecalculateAll();
        sMade.grid->AsIVXWin()->HideWindow();
    }
    return sMade;
}

void GridPlaceAllCellWindows(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    WindowGrid& made = WindowsInCells(shared);
    for (auto _ : state) {
        // Nothing scrolls between the calls, so each iteration places the same windows at the same
        // spots.
        made.grid->PlaceAllCellWindows();
    }
    cKJRect range;
    made.grid->GetCellVisibleRange(range);
    // Lets the reader check that as many rows are in view as BareMoveAndShow moves buttons.
    state.counters["rows in view"] = double(range.bottom - range.top);
}
BENCHMARK(GridPlaceAllCellWindows)->Unit(benchmark::kMicrosecond);

void BareMoveAndShow(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    WindowGrid& made = WindowsInCells(shared);
    for (auto _ : state) {
        for (int32_t row = 0; row < 20; ++row) {
            cVXWinBtn* button = made.buttons[size_t(row)];
            button->ShowWindow();
            // The same corner as the model's cells: 85 + 1 across and 25 + 1 down, then 20 per
            // row, so row 19 lands at y = 406.
            button->VXWinMoveTo(86, 26 + 20 * row);
        }
    }
}
BENCHMARK(BareMoveAndShow)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
