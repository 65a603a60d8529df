// The grid's sorting, search and selection against plain containers, in one run. In a grid of 100,000 rows
// of 20 text cells (file-list names of 30 to 35 bytes; column 0 holds each row's number zero-padded, so a
// sort by it puts the rows back between runs, and every other column a shuffled number):
// - SortColumn (3, ascending, all columns, the default comparison) against std::stable_sort of a
//   std::vector<std::vector<std::string>> model's row indexes by the same stricmp comparison of column 3,
//   followed by moving the rows into their new order;
// - FindCellText of the text of the last row's last cell against std::string::find over the model's rows in
//   the same order (rows, then columns);
// - a Shift-press spanning the 100,000 rows under the row rule against inserting the 100,000 rows into a
//   std::set<int>;
// - a hover move between two cells at row 0 and at row 99,000 (the hit test must not grow with the row).
// Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/VXBenchWindowProgram.h"
#include "shell/Win32RunTime.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/views/VXWinGrid.h"

namespace {

// Times sorting, text search, range selection and hovering on one large grid, with a nested-vector
// model or a std::set as the yardstick for the first three. Program fills the model and copies its
// texts into the grid, so both start with the same rows in the same order. All the grid and model
// benchmarks share that one Program, so those that sort, scroll or select put the order, the
// scroll position or the selection back before they finish. The search benchmarks depend on this,
// since they expect the model's last text in the grid's last row.
constexpr uint32_t kSystemFontID = 0x68963C4C;
constexpr int32_t kRows = 100000;
constexpr int32_t kColumns = 20;
constexpr int32_t kKeyColumn = 3;

using tModel = std::vector<std::vector<std::string>>;

// Zero-padding to six digits makes text order equal number order for 0 to 99,999: "000042" sorts
// before "000100", while a bare "42" would sort after "100".
std::string CellText(int32_t number, int32_t column) {
    char text[64];
    std::snprintf(text, sizeof(text), "Character %06d part %d.Kivos2Pack", number, column);
    return text;
}

struct Program : vx::bench::ControlsProgram {
    bool started = false;
    tModel model;
    cVXWinGrid* grid = nullptr;

    Program() {
        started = Start(kSystemFontID);
        // The fixed seed gives the same shuffles on each run, so timings of separate runs cover
        // the same data.
        std::mt19937 random(2026);
        std::vector<std::vector<int32_t>> numbers(kColumns, std::vector<int32_t>(kRows));
        for (int32_t column = 0; column < kColumns; ++column) {
            std::iota(numbers[size_t(column)].begin(), numbers[size_t(column)].end(), 0);
            // Column 0 keeps 0, 1, 2 and so on, which lets a sort by it restore the starting
            // order. The other columns are permutations, so no number repeats within a column.
            if (column != 0) {
                std::shuffle(numbers[size_t(column)].begin(), numbers[size_t(column)].end(), random);
            }
        }
        model.resize(kRows);
        for (int32_t row = 0; row < kRows; ++row) {
            for (int32_t column = 0; column < kColumns; ++column) {
                // numbers is indexed by column and then row, the model by row and then column.
                model[size_t(row)].push_back(CellText(numbers[size_t(column)][size_t(row)], column));
            }
        }
        if (!started) {
            return;
        }
        cIVXWin* main = program.Manager()->GetMainWindow();
        main->SetArea(0, 0, 640, 480);
        main->SetBufferToDrawToRecursive();
        grid = new cVXWinGrid();
        grid->AddRef();
        grid->SetArea(0, 0, 640, 480);
        main->ChildAdd(grid);
        for (int32_t row = 0; row < kRows; ++row) {
            for (int32_t column = 0; column < kColumns; ++column) {
                const std::string& text = model[size_t(row)][size_t(column)];
                grid->SetCellTextValue(column, row, text.data(), uint32_t(text.size()), 1, false);
            }
        }
        // Asks for all the heights and widths and lays the grid out here, before any timing
        // starts.
        grid->GetRowHeight(0, kRows);
        grid->GetColumnWidth(0, kColumns);
        grid->RecalculateAll();
    }
};

// Returns null after marking the benchmark as skipped, so callers have to return before their
// timed loop.
Program* Shared(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
    }
    return shared;
}

// Sorts row indexes rather than rows, then moves each row once: an order of {2, 0, 1} puts old row
// 2 first. Equal texts keep their relative order, and stricmp ignores case. The moves empty the
// old rows, so the swap has to follow to give the model its contents back.
void SortModel(tModel& model, int32_t column) {
    std::vector<int32_t> order(model.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](int32_t first, int32_t second) {
        return stricmp(model[size_t(first)][size_t(column)].c_str(),
                       model[size_t(second)][size_t(column)].c_str()) < 0;
    });
    tModel sorted;
    sorted.reserve(model.size());
    for (int32_t index : order) {
        sorted.push_back(std::move(model[size_t(index)]));
    }
    model.swap(sorted);
}

void GridSortColumn(benchmark::State& state) {
    Program* shared = Shared(state);
    if (shared == nullptr) {
        return;
    }
    for (auto _ : state) {
        shared->grid->SortColumn(kKeyColumn, 0, true, nullptr);
        state.PauseTiming();
        // Restores the row order off the clock. Without it, later passes would time sorting rows
        // already in order by the key column.
        shared->grid->SortColumn(0, 0, true, nullptr);
        state.ResumeTiming();
    }
}
BENCHMARK(GridSortColumn)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void ModelStableSort(benchmark::State& state) {
    Program* shared = Shared(state);
    if (shared == nullptr) {
        return;
    }
    for (auto _ : state) {
        SortModel(shared->model, kKeyColumn);
        state.PauseTiming();
        SortModel(shared->model, 0);
        state.ResumeTiming();
    }
}
BENCHMARK(ModelStableSort)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void GridFindCellText(benchmark::State& state) {
    Program* shared = Shared(state);
    if (shared == nullptr) {
        return;
    }
    // This text occurs in one cell, as its number is unique within its column and the text also
    // names the column. Being in the last cell, it makes a search in row order pass all 2,000,000
    // cells.
    const std::string wanted = shared->model.back().back();
    for (auto _ : state) {
        // Reset on each pass so that a failed search can't pass the row check with an earlier
        // result.
        int32_t column = -1;
        int32_t row = -1;
        benchmark::DoNotOptimize(
            shared->grid->FindCellText(wanted.c_str(), 0, 0, 0x7FFFFFFF, 0, 0x7FFFFFFF, column, row, false));
        if (row != kRows - 1) {
            state.SkipWithError("found elsewhere");
        }
    }
}
BENCHMARK(GridFindCellText)->Unit(benchmark::kMillisecond);

void ModelFind(benchmark::State& state) {
    Program* shared = Shared(state);
    if (shared == nullptr) {
        return;
    }
    const std::string wanted = shared->model.back().back();
    for (auto _ : state) {
        int32_t found = -1;
        // The break below leaves just the inner loop; the test of found ends the outer one.
        for (size_t row = 0; row < shared->model.size() && found < 0; ++row) {
            for (const std::string& cell : shared->model[row]) {
                if (!cell.empty() && cell.find(wanted) != std::string::npos) {
                    found = int32_t(row);
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(found);
    }
}
BENCHMARK(ModelFind)->Unit(benchmark::kMillisecond);

void GridShiftPress(benchmark::State& state) {
    Program* shared = Shared(state);
    if (shared == nullptr) {
        return;
    }
    cVXWinGrid* grid = shared->grid;
    grid->SetSelectionRules(cIVXWinGrid::kSelectByRow, 0x7FFFFFFF);
    // Brings the last five rows into view and lays them out before the last row's rectangle is
    // read. The rectangle is reused by all the presses, so it holds only while the scroll position
    // stays put.
    grid->ScrollToRow(kRows - 5);
    grid->RecalculateAll();
    cKJRect rect;
    grid->GetCellRect(1, kRows - 1, rect);
    for (auto _ : state) {
        state.PauseTiming();
        // Moves the selection back to row 0 off the clock, so each press has the whole span to
        // select again.
        grid->SetSelection(1, 0);
        state.ResumeTiming();
        cVXMessage press{cIVXWin::kWinMsgMouseDownL, uint32_t(rect.left + 5), uint32_t(rect.top + 5),
                         uintptr_t(1) << 16};
        grid->DoMessage(press);
    }
    // Rows 0 to 99,999 inclusive make 100,000. The check sees the state after the final press.
    if (grid->GetSelectionCount() != kRows) {
        state.SkipWithError("the press did not span the rows");
    }
    grid->ClearSelection();
    grid->ScrollToRow(0);
}
BENCHMARK(GridShiftPress)->Unit(benchmark::kMillisecond);

void SetInsertRows(benchmark::State& state) {
    for (auto _ : state) {
        std::set<int> rows;
        for (int row = 0; row < kRows; ++row) {
            rows.insert(row);
        }
        benchmark::DoNotOptimize(rows.size());
        // Frees the nodes off the clock, leaving the destructor an empty set, so the time is that
        // of the inserts.
        state.PauseTiming();
        rows.clear();
        state.ResumeTiming();
    }
}
BENCHMARK(SetInsertRows)->Unit(benchmark::kMillisecond);

void GridHover(benchmark::State& state) {
    Program* shared = Shared(state);
    if (shared == nullptr) {
        return;
    }
    cVXWinGrid* grid = shared->grid;
    grid->ScrollToRow(int32_t(state.range(0)));
    grid->RecalculateAll();
    cKJRect first;
    cKJRect second;
    // The rectangles belong to this scroll position. With an argument of 99,000 the targets are
    // rows 99,003 and 99,004, still inside the grid.
    grid->GetCellRect(1, int32_t(state.range(0)) + 3, first);
    grid->GetCellRect(2, int32_t(state.range(0)) + 4, second);
    bool flip = false;
    for (auto _ : state) {
        // Alternating the targets makes each move enter a different cell from the one before; the
        // first move goes to second.
        const cKJRect& cell = flip ? first : second;
        flip = !flip;
        cVXMessage move{cIVXWin::kWinMsgMouseMove, uint32_t(cell.left + 3), uint32_t(cell.top + 3), 0};
        grid->DoMessage(move);
    }
    // The targets lie 3 and 4 rows below the argument, so a smaller row means the moves missed
    // them.
    if (grid->LastHover().cell.row < int32_t(state.range(0))) {
        state.SkipWithError("no hover at the row");
    }
    grid->ScrollToRow(0);
}
BENCHMARK(GridHover)->Arg(0)->Arg(99000)->Unit(benchmark::kMicrosecond);

} // namespace
BENCHMARK_MAIN();
