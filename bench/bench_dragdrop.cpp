// The drag-and-drop service's target search of one pointer move over 500 visible windows in three levels
// (the drag window's move, the walk over the tree and the drag messages) against a plain depth-first scan
// of the same rectangles that picks the same window (the bound).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "framework/KJServiceGetters.h"
#include "shell/Win32Cursor.h"
#include "bench/VXBenchWinMgr.h"
#include "testing/VXFakeFrameWork.h"
#include "ui/core/VXWin.h"
#include "ui/core/VXWinDragAndDropManager.h"
#include "ui/core/VXWinMgrBase.h"

namespace {

using vx::bench::cBenchWinMgr;

// The rectangles of the tree in screen coordinates, front first in each list.
struct Node {
    cKJRect area;
    cIVXWin* window = nullptr;
    std::vector<Node> children;
};

// The last qualifying window of a depth-first walk, a qualifying child replacing its parent.
const Node* Scan(const std::vector<Node>& nodes, int32_t x, int32_t y, const Node* found) {
    for (const Node& node : nodes) {
        if (x >= node.area.left && x < node.area.right && y >= node.area.top && y < node.area.bottom) {
            found = Scan(node.children, x, y, &node);
        }
    }
    return found;
}

struct Setup {
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<cBenchWinMgr> manager{new cBenchWinMgr()};
    cKJAutoRefCount<cVXWinDragAndDropManager> dnd;
    std::vector<cKJAutoRefCount<cVXWin>> windows;
    std::vector<Node> tree;
    cKJAutoRefCount<cVXWin> source;

    Setup() {
        framework.AddSystemService(manager);
        KJ::ResetServiceCaches();
        manager->Init();
        cIVXWin* main = manager->GetMainWindow();
        main->SetArea(0, 0, 1000, 1000);
        // 10 windows of 100 x 1000, each with 7 of 100 x 140, each with 6 of 100 x 23: 500 windows.
        for (int a = 0; a < 10; ++a) {
            Node& first = tree.emplace_back();
            first.area = {a * 100, 0, a * 100 + 100, 1000};
            first.window = Make(main, {a * 100, 0, a * 100 + 100, 1000});
            for (int b = 0; b < 7; ++b) {
                Node& second = first.children.emplace_back();
                second.area = {a * 100, b * 140, a * 100 + 100, b * 140 + 140};
                second.window = Make(first.window, {0, b * 140, 100, b * 140 + 140});
                for (int c = 0; c < 6; ++c) {
                    Node& third = second.children.emplace_back();
                    third.area = {a * 100, b * 140 + c * 23, a * 100 + 100, b * 140 + c * 23 + 23};
                    third.window = Make(second.window, {0, c * 23, 100, c * 23 + 23});
                }
            }
        }
        // Child lists run front first: the walk sees the last added first.
        Reverse(tree);
        source = new cVXWin(manager, manager->GetKeyboard());
        source->SetArea(0, 0, 4, 4);
        main->ChildAdd(source);
        dnd = new cVXWinDragAndDropManager();
        framework.AddSystemService(static_cast<cIVXSystemService*>(dnd.operator->()));
        KJ::ResetServiceCaches();
        dnd->Init();
        cIVXWinDragAndDropManager::DragData record;
        cKJVariant payload(uint32_t(1));
        dnd->CreateDragData(&record, 1, payload, source, int32_t(cIVXWinDragAndDropManager::kDragButtonLeft),
                            0, 0, nullptr, nullptr);
        dnd->StartDrag(&record, false);
    }
    ~Setup() {
        dnd->Shutdown();
        framework.RemoveSystemService(static_cast<cIVXSystemService*>(dnd.operator->()));
        dnd = nullptr;
        manager->Shutdown();
        framework.RemoveSystemService(manager);
        windows.clear();
        source = nullptr;
        manager = nullptr;
        KJ::ResetServiceCaches();
        KRN::ResetCursorsForTesting();
    }
    cIVXWin* Make(cIVXWin* parent, cKJRect area) {
        cKJAutoRefCount<cVXWin> window(new cVXWin(manager, manager->GetKeyboard()));
        window->SetArea(area);
        parent->ChildAdd(window);
        windows.push_back(window);
        return window;
    }
    static void Reverse(std::vector<Node>& nodes) {
        std::reverse(nodes.begin(), nodes.end());
        for (Node& node : nodes) {
            Reverse(node.children);
        }
    }
    // One move of the drag to the screen point.
    cIVXWin* Move(int32_t x, int32_t y) {
        const cKJRect area = static_cast<cVXWin*>(dnd.operator->())->GetAreaAbsolute();
        dnd->VXOnMouseMove(x - area.left, y - area.top, 0);
        return dnd->GetDragData()->target;
    }
};

std::vector<std::pair<int32_t, int32_t>> Points() {
    std::vector<std::pair<int32_t, int32_t>> points;
    uint32_t seed = 12345;
    for (int i = 0; i < 1024; ++i) {
        seed = seed * 1103515245u + 12345u;
        const int32_t x = int32_t((seed >> 8) % 990) + 5;
        seed = seed * 1103515245u + 12345u;
        const int32_t y = int32_t((seed >> 8) % 970) + 5;
        points.emplace_back(x, y);
    }
    return points;
}

void DragTargetSearch(benchmark::State& state) {
    Setup setup;
    const auto points = Points();
    // Both pick the same window.
    for (const auto& [x, y] : points) {
        const Node* expected = Scan(setup.tree, x, y, nullptr);
        if (setup.Move(x, y) != (expected != nullptr ? expected->window : nullptr)) {
            std::fprintf(stderr, "the search and the scan disagree at %d, %d\n", x, y);
            std::abort();
        }
    }
    size_t index = 0;
    for (auto _ : state) {
        const auto& point = points[index++ & (points.size() - 1)];
        benchmark::DoNotOptimize(setup.Move(point.first, point.second));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(DragTargetSearch);

void PlainRectangleScan(benchmark::State& state) {
    Setup setup;
    const auto points = Points();
    size_t index = 0;
    for (auto _ : state) {
        const auto& point = points[index++ & (points.size() - 1)];
        benchmark::DoNotOptimize(Scan(setup.tree, point.first, point.second, nullptr));
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(PlainRectangleScan);

} // namespace

BENCHMARK_MAIN();
