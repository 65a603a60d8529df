// The tabbed folders against the bare calls they come down to: laying out 500 folders in a 640-wide view
// against measuring the 500 names with GetStringWidth alone; and a device frame of a 10-row stack against
// the same Blt, BltTiled and DrawTextParagraph calls issued through the screen draw context. Needs a
// display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/VXBenchWindowProgram.h"
#include "text/KJString.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/views/VXWinFolders.h"

namespace {

constexpr uint32_t kSystemFontID = 0x68963C4C;

struct Program : vx::bench::ControlsProgram {
    cKJAutoRefCount<cVXBuffer> outline;
    bool started = false;

    // The image is made only once the program has started. It is done in the constructor body
    // because it depends on the result of Start.
    Program() {
        started = Start(kSystemFontID);
        if (started) {
            // Two 32-pixel halves, each with a dark left column, under a dark top row. Pixel (0,
            // 5) is dark, (10, 5) is grey-blue, (32, 5) is dark again and (40, 5) is cream.
            outline = vx::bench::FilledImage(64, 20, [](int32_t x, int32_t y) {
                return (x % 32 == 0 || y == 0) ? 0xFF303030u : (x < 32 ? 0xFF9090A0u : 0xFFF8F0C0u);
            });
        }
    }
};

// Gives "Folder 0", "Folder 1" and so on. The layout and the bare measurement both take their 500
// names from here, so they handle the same text.
std::vector<std::string> Names(int count) {
    std::vector<std::string> names;
    for (int index = 0; index < count; ++index) {
        names.push_back("Folder " + std::to_string(index));
    }
    return names;
}

// A view 640 wide on the main window holding the folders.
cVXWinFolders* MakeView(Program* shared, const std::vector<std::string>& names) {
    cIVXWin* main = shared->program.Manager()->GetMainWindow();
    main->SetArea(0, 0, 640, 480);
    main->SetBufferToDrawToRecursive();
    auto* view = new cVXWinFolders();
    // The caller's own reference, given back in Destroy. It keeps the returned pointer valid even
    // after the window manager has let go of the view.
    view->AddRef();
    view->SetOutlineBmp(shared->outline);
    for (size_t index = 0; index < names.size(); ++index) {
        // The position in the list doubles as the folder's number, so names[3] is added with 3.
        view->AddFolder(cKJString(names[index]), uint32_t(index));
    }
    view->SetArea(0, 0, 640, 40);
    main->ChildAdd(view);
    return view;
}

// Ends what MakeView began. The window goes first and the reference last, so the pointer is still
// valid while the manager destroys the window.
void Destroy(Program* shared, cVXWinFolders* view) {
    shared->program.Manager()->DestroyWindow(view);
    view->Release();
}

void RecalcTabs500(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    // The view is built once, outside the loop, so adding 500 folders is not part of the layout
    // time.
    cVXWinFolders* view = MakeView(shared, Names(500));
    for (auto _ : state) {
        // Removes nothing and asks for a new layout.
        view->DeleteFolders(-1, 0);
        // The line above makes the old layout stale; without it, passes after the first could find
        // nothing left to do.
        benchmark::DoNotOptimize(view->RecalcTabs());
    }
    // Reported next to the time, so a change in the number of rows can be noticed. It has to be
    // read before Destroy.
    state.counters["rows"] = double(view->Rows().size());
    Destroy(shared, view);
}
BENCHMARK(RecalcTabs500)->Unit(benchmark::kMicrosecond);

void BareStringWidths500(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    // The names are converted ahead of the loop, so that only the measuring is timed.
    std::vector<cKJString> names;
    for (const std::string& name : Names(500)) {
        names.emplace_back(name);
    }
    for (auto _ : state) {
        int64_t sum = 0;
        for (const cKJString& name : names) {
            sum += shared->font->GetStringWidth(name.Data(), name.Strlen());
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BareStringWidths500)->Unit(benchmark::kMicrosecond);

// Enough folders for ten rows of a 640-wide view.
constexpr int kStackFolders = 88;

void PlotStack10(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cVXWinFolders* view = MakeView(shared, Names(kStackFolders));
    view->SetSelectedFolder(uint32_t(3));
    // Contains the timing loop, so the view is built before the clock starts and destroyed after
    // it stops.
    vx::bench::PlotFrames(state, shared->program);
    state.counters["rows"] = double(view->Rows().size());
    Destroy(shared, view);
}
BENCHMARK(PlotStack10)->Unit(benchmark::kMicrosecond);

void BareStack10(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    // The geometry of the same stack, taken from a laid-out view.
    struct Tab {
        cKJRect rect;
        cKJString name;
    };
    // Rectangles and names are collected here because the view they come from is destroyed before
    // the timed loop starts.
    std::vector<Tab> tabs;
    {
        cVXWinFolders* view = MakeView(shared, Names(kStackFolders));
        const std::vector<cVXWinFolderRow*>& rows = view->Rows();
        // Walks the rows from last to first: with ten rows, k = 0 takes row 9 at top 0 and k = 9
        // takes row 0 at top 144.
        for (size_t k = 0; k < rows.size(); ++k) {
            const int32_t top = int32_t(k) * 16;
            for (const tFolderTab& tab : rows[rows.size() - 1 - k]->Tabs()) {
                // Tabs are 20 high while rows step by 16, so each row covers the bottom 4 pixels
                // of the one above it. The list must therefore stay in this order when it is
                // drawn.
                tabs.push_back({{tab.rect.left, top, tab.rect.right, top + 20}, tab.name});
            }
        }
        state.counters["rows"] = double(rows.size());
        Destroy(shared, view);
    }
    cIVXDrawContext* context = shared->Screen();
    cIVXBuffer* screen = shared->program.Screen();
    cIVXBuffer* outline = shared->outline;
    // Asked for once, since the height does not depend on the tab.
    const int32_t height = shared->font->CharHeight(nullptr, 0);
    for (auto _ : state) {
        context->Resume();
        for (const Tab& tab : tabs) {
            const cKJRect& r = tab.rect;
            // A tab is drawn in three pieces from the left half of the image: a 4-pixel left end,
            // a tiled middle and a 4-pixel right end. For a tab from 10 to 90 they cover 10 to 14,
            // 14 to 86 and 86 to 90.
            context->Blt(outline, {0, 0, 4, 20}, {r.left, r.top, r.left + 4, r.bottom});
            context->BltTiled(outline, {4, 0, 8, 20}, {r.left + 4, r.top, r.right - 4, r.bottom}, 0, 0);
            context->Blt(outline, {28, 0, 32, 20}, {r.right - 4, r.top, r.right, r.bottom});
            // The text goes to the screen buffer and not through the context, so the pieces are
            // flushed first; drawn later, they would cover the name.
            context->Flush();
            // Centres the line in the 20-pixel tab: a height of 14 moves the top down by 3.
            const cKJRect text{r.left, r.top + (20 - height) / 2, r.right, r.bottom};
            shared->font->DrawTextParagraph(screen, text, tab.name.Data(), tab.name.Strlen(), 1, 0x08000000,
                                            0x08000000, nullptr, nullptr);
        }
        context->Suspend();
        context->Flush();
    }
}
BENCHMARK(BareStack10)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
