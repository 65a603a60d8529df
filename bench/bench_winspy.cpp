// The window inspector's per-tick change check over a tree of 2,000 windows under the main window, against
// a plain pre-order walk of the same tree held as vectors of child pointers, compared with a recorded list
// of the windows (the bound). Both find no change, so both walk the whole tree.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/VXBenchWinMgr.h"
#include "framework/KJServiceGetters.h"
#include "testing/VXFakeFrameWork.h"
#include "ui/core/VXWin.h"
#include "ui/core/tools/VXWinProcSpy.h"
#include "ui/views/VXWinTreeView.h"

namespace {

struct Node {
    cIVXWin* window = nullptr;
    std::vector<Node*> children;
};

struct Setup {
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<vx::bench::cBenchWinMgr> manager{new vx::bench::cBenchWinMgr()};
    std::vector<cKJAutoRefCount<cVXWin>> windows;
    std::vector<Node> nodes;
    std::vector<cIVXWin*> recorded;
    cKJAutoRefCount<cVXWinProcSpy> spy{new cVXWinProcSpy(false)};

    Setup() {
        framework.AddSystemService(manager);
        KJ::ResetServiceCaches();
        manager->Init();
        cIVXWin* main = manager->GetMainWindow();
        main->SetArea(0, 0, 1000, 1000);
        // 20 windows, each with 9, each with 10: 2,000 windows.
        nodes.reserve(2001);
        Node& root = nodes.emplace_back();
        root.window = main;
        auto add = [&](Node& parent) -> Node& {
            cKJAutoRefCount<cVXWin> window(new cVXWin(manager, manager->GetKeyboard()));
            window->SetArea(0, 0, 10, 10);
            parent.window->ChildAdd(window);
            windows.push_back(window);
            Node& node = nodes.emplace_back();
            node.window = window;
            // Child lists run front first: the last added is walked first.
            parent.children.insert(parent.children.begin(), &node);
            return node;
        };
        for (int a = 0; a < 20; ++a) {
            Node& first = add(nodes.front());
            for (int b = 0; b < 9; ++b) {
                Node& second = add(first);
                for (int c = 0; c < 10; ++c) {
                    add(second);
                }
            }
        }
        Record(&nodes.front());
        cKJAutoRefCount<cVXWinTreeView> tree(new cVXWinTreeView(manager, manager->GetKeyboard()));
        spy->SetTree(tree);
        spy->Rebuild();
    }
    ~Setup() {
        spy->Close();
        spy = nullptr;
        windows.clear();
        manager->Shutdown();
        framework.RemoveSystemService(manager);
        KJ::ResetServiceCaches();
    }
    void Record(const Node* node) {
        recorded.push_back(node->window);
        for (const Node* child : node->children) {
            Record(child);
        }
    }
};

Setup& Shared() {
    static Setup sSetup;
    return sSetup;
}

// The bound: the same walk over plain vectors, compared with the recorded list.
bool Walk(const Node* node, const std::vector<cIVXWin*>& recorded, size_t& position) {
    if (position >= recorded.size() || recorded[position] != node->window) {
        return true;
    }
    ++position;
    for (const Node* child : node->children) {
        if (Walk(child, recorded, position)) {
            return true;
        }
    }
    return false;
}

void BM_SpyChangeCheck(benchmark::State& state) {
    Setup& setup = Shared();
    if (setup.spy->Nodes().size() != 2001 || setup.spy->CheckForChanges()) {
        state.SkipWithError("the inspector's nodes do not match the tree");
        return;
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(setup.spy->CheckForChanges());
    }
    state.SetItemsProcessed(state.iterations() * 2001);
}
BENCHMARK(BM_SpyChangeCheck);

void BM_PlainPreOrderWalk(benchmark::State& state) {
    Setup& setup = Shared();
    for (auto _ : state) {
        size_t position = 0;
        bool changed =
            Walk(&setup.nodes.front(), setup.recorded, position) || position != setup.recorded.size();
        benchmark::DoNotOptimize(changed);
    }
    state.SetItemsProcessed(state.iterations() * 2001);
}
BENCHMARK(BM_PlainPreOrderWalk);

} // namespace

BENCHMARK_MAIN();
