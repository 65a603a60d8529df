// The tree view against what its work comes down to: 10,000 sorted insertions under one parent against
// the same names put into a std::multiset<std::string>; a device frame of an expanded 100 x 100 tree
// scrolled to its middle, after one node's text changed, against drawing the visible rows' texts with bare
// DrawTextLine calls through the same screen; Down pressed through a 10,000-row tree with a frame after each
// press against frames of the unchanged tree; a hit test at row 9,000 against one at row 10; and NotifyDrag
// against the bare hit test and ancestor walk it makes. Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "bench/VXBenchWindowProgram.h"
#include "framework/KJCOMDllDirector.h"
#include "text/KJString.h"
#include "ui/controls/VXWinControlsCOMDirector.h"
#include "ui/controls/VXWinCtrlInterfaces.h"
#include "ui/controls/VXWinCtrlMgr.h"
#include "ui/views/VXWinTreeView.h"

namespace {

// Each view benchmark takes the one shared program, builds its own tree view in it, times one
// operation and destroys the view again, so no nodes carry over to the next. The Make functions
// fill a tree, call RecalculateAll and only then let rows be read from the display list. A frame
// is a Plot by the window manager followed by a Flush of the screen context; one frame is drawn
// before a painting loop starts, so the first full paint is not timed. The pixel positions assume
// rows 16 pixels high that start at y = 3.
constexpr uint32_t kSystemFontID = 0x68963C4C;
// Serves both the insertion pair and the long list. HitTestAtRow needs its rows to exist, so
// lowering this limits the arguments it can take.
constexpr int kNames = 10000;

struct Program : vx::bench::ControlsProgram {
    bool started = false;
    Program() {
        // A constructor cannot return the outcome, so it is kept in started. The benchmarks
        // themselves test for a null program and skip with a hint about the display.
        started = Start(kSystemFontID);
        // The factory makes the view's scroll bars by class id.
        KJGetCOMDllDirector()->AddDirector(GetVXWinControlsCOMDllDirector());
    }
};

// Both insertion benchmarks get the same names in the same order, because the seed is fixed.
std::vector<std::string> ShuffledNames() {
    std::vector<std::string> names;
    for (int index = 0; index < kNames; ++index) {
        // 7919 and 100003 have no common factor, so the 10,000 names are all different: index 12
        // gives "node 95028" and index 13 wraps round to "node 2944". The largest product,
        // 79,182,081, fits an int.
        names.push_back("node " + std::to_string(index * 7919 % 100003));
    }
    std::mt19937 random(42);
    std::shuffle(names.begin(), names.end(), random);
    return names;
}

// The view comes back with a reference that Destroy releases. With add false it is never made a
// child of the main window, which keeps insertion apart from painting.
cVXWinTreeView* MakeView(Program* shared, bool add) {
    cIVXWin* main = shared->program.Manager()->GetMainWindow();
    main->SetArea(0, 0, 640, 480);
    main->SetBufferToDrawToRecursive();
    auto* view = new cVXWinTreeView();
    view->AddRef();
    view->SetArea(0, 0, 640, 480);
    if (add) {
        main->ChildAdd(view);
    }
    return view;
}

void Destroy(Program* shared, cVXWinTreeView* view) {
    // The manager takes the window down first; the reference from MakeView keeps the object alive
    // until the Release that follows.
    shared->program.Manager()->DestroyWindow(view);
    view->Release();
}

void InsertSorted10000(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    // Converted ahead of the loop, so making the strings is not charged to the insertions.
    std::vector<cKJString> names;
    for (const std::string& name : ShuffledNames()) {
        names.emplace_back(name);
    }
    for (auto _ : state) {
        state.PauseTiming();
        cVXWinTreeView* view = MakeView(shared, false);
        state.ResumeTiming();
        for (const cKJString& name : names) {
            // Parent 0 is the root, so all nodes become siblings and each insertion has to find
            // its place among those already there.
            benchmark::DoNotOptimize(view->InsertNode(0, cIVXWinTreeView::kTVPositionSorted, name, nullptr));
        }
        state.PauseTiming();
        Destroy(shared, view);
        state.ResumeTiming();
    }
}
BENCHMARK(InsertSorted10000)->Unit(benchmark::kMillisecond);

void MultisetInsert10000(benchmark::State& state) {
    const std::vector<std::string> names = ShuffledNames();
    for (auto _ : state) {
        // The set is created and destroyed inside the timed part, so freeing its nodes counts too,
        // whereas the view's creation and destruction are paused out.
        std::multiset<std::string> set;
        for (const std::string& name : names) {
            set.insert(name);
        }
        benchmark::DoNotOptimize(set.size());
    }
}
BENCHMARK(MultisetInsert10000)->Unit(benchmark::kMillisecond);

// 100 top-level nodes of 100 children each, all expanded, scrolled to the middle row.
cVXWinTreeView* MakeWideTree(Program* shared, int32_t& changed) {
    cVXWinTreeView* view = MakeView(shared, true);
    for (int parent = 0; parent < 100; ++parent) {
        const int32_t top = view->InsertNode(0, cIVXWinTreeView::kTVPositionLast,
                                             cKJString("branch " + std::to_string(parent)), nullptr);
        view->SetNodeExpanded(top, true);
        for (int child = 0; child < 100; ++child) {
            view->InsertNode(top, cIVXWinTreeView::kTVPositionLast,
                             cKJString("leaf " + std::to_string(parent) + "." + std::to_string(child)),
                             nullptr);
        }
    }
    view->RecalculateAll();
    const std::vector<cVXWinTreeView::TreeNode*>& rows = view->DisplayList();
    // Each branch takes 101 rows with its leaves, so there are 10,100 rows and the middle is 5050.
    // As 50 x 101 = 5050, that row is "branch 50".
    const size_t middle = rows.size() / 2;
    view->SetNodeVisible(rows[middle]->handle);
    // Brings the view up to date after the scroll, before FirstRow is used to pick the node. The
    // fourth row from the top is certain to be on screen, so changing its text has something to
    // repaint.
    view->RecalculateAll();
    changed = rows[view->FirstRow() + 3]->handle;
    return view;
}

void PaintAfterOneTextChange(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    int32_t changed = 0;
    cVXWinTreeView* view = MakeWideTree(shared, changed);
    const cKJString texts[2] = {cKJString("changed text"), cKJString("changed again")};
    cIVXDrawContext* context = shared->Screen();
    shared->program.Manager()->Plot();
    context->Flush();
    int turn = 0;
    for (auto _ : state) {
        // The two texts alternate with the lowest bit of turn, so each call really changes the
        // node. Setting the same text again could leave nothing to draw.
        view->SetNodeText(changed, texts[turn++ & 1]);
        shared->program.Manager()->Plot();
        context->Flush();
    }
    state.counters["first row"] = double(view->FirstRow());
    Destroy(shared, view);
}
BENCHMARK(PaintAfterOneTextChange)->Unit(benchmark::kMicrosecond);

void BareVisibleTexts(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    std::vector<cKJString> visible;
    {
        int32_t changed = 0;
        cVXWinTreeView* view = MakeWideTree(shared, changed);
        // LastRow is inclusive, hence the <=, and the second test stops at the end of the list.
        // The texts are gathered from the same scrolled tree that the paint benchmark uses, so
        // both draw the same rows.
        for (uint32_t row = view->FirstRow(); row <= view->LastRow() && row < view->RowCount(); ++row) {
            visible.push_back(view->DisplayList()[row]->text);
        }
        Destroy(shared, view);
    }
    cIVXDrawContext* context = shared->Screen();
    cIVXBuffer* screen = shared->program.Screen();
    for (auto _ : state) {
        // The font is called directly here, between Resume and Suspend, and the Flush afterwards
        // matches the one in the tree's frames.
        context->Resume();
        int32_t y = 3;
        for (const cKJString& text : visible) {
            shared->font->DrawTextLine(screen, 30, y + 1, text.Data(), text.Strlen(), 0x08000000, 0x08000000,
                                       nullptr, nullptr);
            // Steps by the tree's row height, so the lines fall as far apart as in the view: the
            // first is drawn at y = 4, the second at 20, the third at 36.
            y += 16;
        }
        context->Suspend();
        context->Flush();
    }
    state.counters["rows"] = double(visible.size());
}
BENCHMARK(BareVisibleTexts)->Unit(benchmark::kMicrosecond);

// 10,000 rows under the root.
cVXWinTreeView* MakeLongList(Program* shared) {
    cVXWinTreeView* view = MakeView(shared, true);
    for (int row = 0; row < kNames; ++row) {
        view->InsertNode(0, cIVXWinTreeView::kTVPositionLast, cKJString("row " + std::to_string(row)),
                         nullptr);
    }
    view->RecalculateAll();
    return view;
}

void DownThenFrame(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cVXWinTreeView* view = MakeLongList(shared);
    view->AddSelection(view->DisplayList()[0]->handle, true);
    cIVXDrawContext* context = shared->Screen();
    shared->program.Manager()->Plot();
    context->Flush();
    cVXMessage down{cIVXWin::kWinMsgKeyDown, 0x28, 0, 0};
    for (auto _ : state) {
        // At the last row another Down would have nowhere to go, so the selection starts again at
        // the top with the clock stopped. Registered with 1,000 iterations over 10,000 rows, this
        // matters only if the count is raised.
        if (view->GetSelection() == view->DisplayList().back()->handle) {
            state.PauseTiming();
            view->AddSelection(view->DisplayList()[0]->handle, true);
            state.ResumeTiming();
        }
        view->DoMessage(down);
        shared->program.Manager()->Plot();
        context->Flush();
    }
    Destroy(shared, view);
}
// The count is fixed and equal to that of UnchangedFrame, so the two run the same number of frames
// on a list of the same size.
BENCHMARK(DownThenFrame)->Unit(benchmark::kMicrosecond)->Iterations(1000);

void UnchangedFrame(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cVXWinTreeView* view = MakeLongList(shared);
    // Keeps one row selected, as in DownThenFrame, but the selection stays put during the loop.
    view->AddSelection(view->DisplayList()[500]->handle, true);
    cIVXDrawContext* context = shared->Screen();
    shared->program.Manager()->Plot();
    context->Flush();
    for (auto _ : state) {
        // The same paint, asked for without a change.
        view->InvalidateSelfAndParents();
        shared->program.Manager()->Plot();
        context->Flush();
    }
    Destroy(shared, view);
}
BENCHMARK(UnchangedFrame)->Unit(benchmark::kMicrosecond)->Iterations(1000);

// A hit test on the fifth visible row with the list scrolled so that it is row `state.range(0)`.
void HitTestAtRow(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cVXWinTreeView* view = MakeLongList(shared);
    const int64_t row = state.range(0);
    // Brings the rows from five above the target to twenty below it into view, ending on the upper
    // one. The argument must lie between 5 and 9,979, or these indices leave the list.
    view->SetNodeVisible(view->DisplayList()[size_t(row - 5)]->handle);
    view->SetNodeVisible(view->DisplayList()[size_t(row + 20)]->handle);
    view->SetNodeVisible(view->DisplayList()[size_t(row - 5)]->handle);
    view->RecalculateAll();
    // Aims at the vertical middle of the target, counted from the row that really is first. If
    // that is 8,995 for row 9,000, y is 3 + 5 x 16 + 8 = 91.
    const int32_t y = 3 + int32_t(row - view->FirstRow()) * 16 + 8;
    for (auto _ : state) {
        benchmark::DoNotOptimize(view->GetNodeAtCursorPosition(40, y));
    }
    // Reports the row that the hit test found, so a miss by the calculation above shows in the
    // output next to the argument.
    state.counters["row"] = double(view->GetNodeAtCursorPosition(40, y)->row);
    Destroy(shared, view);
}
BENCHMARK(HitTestAtRow)->Arg(10)->Arg(9000)->Unit(benchmark::kNanosecond);

// A three-level tree: the drag's candidate lies under two ancestors.
cVXWinTreeView* MakeDeepList(Program* shared, std::vector<int32_t>& dragged) {
    // The expanded rows are top at 0, middle at 1 and the leaves from 2 to 101. The dragged node
    // follows at the root, so it is neither a leaf's ancestor nor the target itself.
    cVXWinTreeView* view = MakeView(shared, true);
    const int32_t top = view->InsertNode(0, cIVXWinTreeView::kTVPositionLast, cKJString("top"), nullptr);
    const int32_t middle =
        view->InsertNode(top, cIVXWinTreeView::kTVPositionLast, cKJString("middle"), nullptr);
    for (int row = 0; row < 100; ++row) {
        view->InsertNode(middle, cIVXWinTreeView::kTVPositionLast, cKJString("leaf " + std::to_string(row)),
                         nullptr);
    }
    view->SetNodeExpanded(top, true);
    view->SetNodeExpanded(middle, true);
    dragged = {view->InsertNode(0, cIVXWinTreeView::kTVPositionLast, cKJString("dragged"), nullptr)};
    view->RecalculateAll();
    return view;
}

// Moves within one row (the usual move: the target stays), and moves that change the target each time.
void NotifyDragMove(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    std::vector<int32_t> dragged;
    cVXWinTreeView* view = MakeDeepList(shared, dragged);
    // The position switches between y = 91 and 91 + step. A step of 1 stays within row 5, "leaf
    // 3"; a step of 16 gives 107, which is row 6, "leaf 4", so the target changes on each call.
    const int32_t step = state.range(0) != 0 ? 16 : 1;
    int turn = 0;
    for (auto _ : state) {
        view->NotifyDrag(dragged, 40, 3 + 5 * 16 + 8 + (turn++ & 1) * step, false);
    }
    Destroy(shared, view);
}
BENCHMARK(NotifyDragMove)->ArgName("new target")->Arg(0)->Arg(1)->Unit(benchmark::kNanosecond);

void BareHitAndAncestors(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    std::vector<int32_t> dragged;
    cVXWinTreeView* view = MakeDeepList(shared, dragged);
    int turn = 0;
    for (auto _ : state) {
        const cVXWinTreeView::TreeNode* node =
            view->GetNodeAtCursorPosition(40, 3 + 5 * 16 + 12 + (turn++ & 1));
        bool refused = false;
        for (const cVXWinTreeView::TreeNode* walk = node; walk != nullptr; walk = walk->parent) {
            // Looks for the node and each of its ancestors among the dragged handles, since a node
            // cannot be dropped into itself or its own descendants. No match occurs in this tree,
            // so refused stays false and the whole chain is searched every time.
            refused = refused || std::find(dragged.begin(), dragged.end(), walk->handle) != dragged.end();
        }
        benchmark::DoNotOptimize(refused);
    }
    Destroy(shared, view);
}
BENCHMARK(BareHitAndAncestors)->Unit(benchmark::kNanosecond);

} // namespace

BENCHMARK_MAIN();
