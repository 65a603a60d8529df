// The grid view against a plain table model: filling 100,000 rows of 20 text cells at explicit positions
// into the grid against storing the same prepared texts in a std::vector<std::vector<std::string>>; and,
// in that filled grid, the costs that must not grow with the row: a page of scrolling plus a
// recalculation, the used range, the height of the rows above a row and a cell's rectangle, each at row
// 100 and at row 99,000. The texts are 29 to 34 bytes, as file names in a file list. Needs a display: run
// under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/VXBenchWindowProgram.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/views/VXWinGrid.h"

namespace {

constexpr uint32_t kSystemFontID = 0x68963C4C;
constexpr int32_t kRows = 100000;
constexpr int32_t kColumns = 20;

struct Program : vx::bench::ControlsProgram {
    bool started = false;
    std::vector<std::string> texts;

    Program() {
        started = Start(kSystemFontID);
        texts.reserve(size_t(kRows) * kColumns);
        for (int32_t row = 0; row < kRows; ++row) {
            for (int32_t column = 0; column < kColumns; ++column) {
                texts.push_back("Character " + std::to_string(row) + " part " + std::to_string(column) +
                                ".Kivos2Pack");
            }
        }
    }
};

// A grid of the default flags, 640 x 480, on the main window.
cVXWinGrid* MakeGrid(Program* shared) {
    cIVXWin* main = shared->program.Manager()->GetMainWindow();
    main->SetArea(0, 0, 640, 480);
    main->SetBufferToDrawToRecursive();
    auto* grid = new cVXWinGrid();
    grid->AddRef();
    grid->SetArea(0, 0, 640, 480);
    main->ChildAdd(grid);
    return grid;
}

void Destroy(Program* shared, cVXWinGrid* grid) {
    shared->program.Manager()->DestroyWindow(grid);
    grid->Release();
}

void Fill(cVXWinGrid* grid, const std::vector<std::string>& texts) {
    for (int32_t row = 0; row < kRows; ++row) {
        for (int32_t column = 0; column < kColumns; ++column) {
            const std::string& text = texts[size_t(row) * kColumns + size_t(column)];
            grid->SetCellTextValue(column, row, text.data(), uint32_t(text.size()), 1, false);
        }
    }
}

void GridFill(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    for (auto _ : state) {
        cVXWinGrid* grid = MakeGrid(shared);
        Fill(grid, shared->texts);
        benchmark::DoNotOptimize(grid->Cells().CellCount());
        state.PauseTiming();
        Destroy(shared, grid);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows * kColumns);
}
BENCHMARK(GridFill)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void VectorModelFill(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    for (auto _ : state) {
        auto* model = new std::vector<std::vector<std::string>>();
        model->resize(kRows);
        for (int32_t row = 0; row < kRows; ++row) {
            std::vector<std::string>& cells = (*model)[size_t(row)];
            cells.resize(kColumns);
            for (int32_t column = 0; column < kColumns; ++column) {
                cells[size_t(column)] = shared->texts[size_t(row) * kColumns + size_t(column)];
            }
        }
        benchmark::DoNotOptimize(model->back().back().data());
        state.PauseTiming();
        delete model;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kRows * kColumns);
}
BENCHMARK(VectorModelFill)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The filled grid, shared by the growth benchmarks; measured once so that they time the steady state.
cVXWinGrid* FilledGrid(Program* shared) {
    static cVXWinGrid* sGrid = nullptr;
    if (sGrid == nullptr) {
        sGrid = MakeGrid(shared);
        Fill(sGrid, shared->texts);
        sGrid->GetRowHeight(0, kRows);
        sGrid->GetColumnWidth(0, kColumns);
        sGrid->RecalculateAll();
    }
    return sGrid;
}

void ScrollPageAndRecalculate(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cVXWinGrid* grid = FilledGrid(shared);
    const int32_t row = int32_t(state.range(0));
    for (auto _ : state) {
        grid->SetFirstVisibleCell(0, row);
        grid->RecalculateAll();
        float columns = 0;
        float rows = 0;
        grid->GetVisibleColumnAndRowCount(columns, rows);
        grid->ScrollCellsVertically(int32_t(rows));
        grid->RecalculateAll();
    }
}
BENCHMARK(ScrollPageAndRecalculate)->Arg(100)->Arg(99000)->Unit(benchmark::kMicrosecond);

void UsedRange(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cVXWinGrid* grid = FilledGrid(shared);
    for (auto _ : state) {
        cKJRect range;
        benchmark::DoNotOptimize(grid->GetCellUsedRange(range));
        benchmark::DoNotOptimize(range);
    }
}
BENCHMARK(UsedRange);

void RowHeightAbove(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cVXWinGrid* grid = FilledGrid(shared);
    const int32_t row = int32_t(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(grid->GetRowHeight(0, row));
    }
}
BENCHMARK(RowHeightAbove)->Arg(100)->Arg(99000);

void CellRect(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cVXWinGrid* grid = FilledGrid(shared);
    grid->SetFirstVisibleCell(0, 50);
    const int32_t row = int32_t(state.range(0));
    for (auto _ : state) {
        cKJRect rect;
        benchmark::DoNotOptimize(grid->GetCellRect(5, row, rect));
        benchmark::DoNotOptimize(rect);
    }
}
BENCHMARK(CellRect)->Arg(100)->Arg(99000);

} // namespace
BENCHMARK_MAIN();
