// The tree view's and the grid's script properties against direct calls: a grid tag of 10,000 text cells
// ("wingridcell") built through the UI-script service (interpreter, legacy control, both property passes,
// the cell matrix kept on the window) against the same grid made by direct calls (create, SetCellTextValue
// x 10,000, Init, ChildAdd); and a tree tag of 5,000 nodes ("node", each naming its parent) against the
// same tree made by InsertNode calls in the same order.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/VXBenchWinMgr.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "framework/VXCOM.h"
#include "testing/VXFakeFrameWork.h"
#include "ui/core/VXWin.h"
#include "ui/core/library/VXWinCOMDirector.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptCOMDirector.h"
#include "ui/scripts/VXUIScriptService.h"
#include "ui/views/VXWinGrid.h"
#include "ui/views/VXWinTreeView.h"

namespace {

using vx::bench::cBenchWinMgr;

constexpr int kGridColumns = 100;
constexpr int kGridRows = 100;
constexpr int kTreeNodes = 5000;
// The tree: 50 nodes under the root, each with 99 children.
constexpr int kTreeBranches = 50;
// The outline's word for a node, which the tree view reads.
constexpr uint32_t kNodeWord = 0x1102;

struct Setup {
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<cBenchWinMgr> manager{new cBenchWinMgr()};
    cKJAutoRefCount<cVXUIScriptService> service{new cVXUIScriptService()};
    cKJAutoRefCount<cVXWin> parent;
    // Keeps the shared vocabulary, with the borrowed word, alive.
    cKJAutoRefCount<cIVXScriptableControl> vocabularyHolder;
    std::string gridTag;
    std::string treeTag;
    // (parent index or -1 for the root, text) of each node in script order.
    std::vector<std::pair<int, cKJString>> treeNodes;

    Setup() {
        KJGetCOMDllDirector()->AddDirector(GetVXWinCOMDllDirector());
        KJGetCOMDllDirector()->AddDirector(GetVXScriptCOMDirector());
        KJGetCOMDllDirector()->AddDirector(GetVXUIScriptCOMDirector());
        framework.COM().RealInit();
        framework.AddSystemService(manager);
        KJ::ResetServiceCaches();
        manager->Init();
        manager->GetMainWindow()->SetArea(0, 0, 1000, 1000);
        parent = new cVXWin();
        manager->GetMainWindow()->ChildAdd(parent);
        service->Init();
        VXCOM()->GetClassObject(cVXLegacyControl::kCLSID, cIVXScriptableControl::kIID,
                                vocabularyHolder.AsPPVoidParam());
        vocabularyHolder->GetControlVocabulary()->AddTranslation("node", kNodeWord);

        gridTag = "<LEGACY clsid=VXWinGrid area=(0,0,400,300)";
        char entry[96];
        for (int row = 0; row < kGridRows; ++row) {
            for (int column = 0; column < kGridColumns; ++column) {
                std::snprintf(entry, sizeof(entry), " wingridcell=\"%d,%d,40000,cell %d\"", column, row,
                              column);
                gridTag += entry;
            }
        }
        gridTag += ">\n";

        treeTag = "<LEGACY clsid=VXWinTreeView area=(0,0,300,400)";
        const int perBranch = kTreeNodes / kTreeBranches;
        for (int branch = 0; branch < kTreeBranches; ++branch) {
            const int branchIndex = int(treeNodes.size());
            for (int child = 0; child < perBranch; ++child) {
                char name[32];
                char parentName[32];
                std::snprintf(name, sizeof(name), "n%d_%d", branch, child);
                std::snprintf(parentName, sizeof(parentName), child == 0 ? "Root" : "n%d_0", branch);
                std::snprintf(entry, sizeof(entry), " node=\"%s:Node %s:%s:last\"", name, name, parentName);
                treeTag += entry;
                treeNodes.emplace_back(child == 0 ? -1 : branchIndex,
                                       cKJString((std::string("Node ") + name).c_str()));
            }
        }
        treeTag += ">\n";
    }
};

Setup& Shared() {
    static Setup* sSetup = new Setup();
    return *sSetup;
}

// Runs the tag through the service; releasing the set removes and shuts down its window.
void RunTag(benchmark::State& state, const std::string& tag) {
    Setup& setup = Shared();
    const cKJString script(tag.c_str());
    for (auto _ : state) {
        setup.service->SetLegacyParent(setup.parent);
        cIVXScriptableControlSet* set = setup.service->ExecuteScriptString(script);
        if (set == nullptr || set->GetSize() != 1) {
            state.SkipWithError("the script made no view");
            return;
        }
        set->Release();
    }
}

void BM_GridCellsFromScript(benchmark::State& state) {
    RunTag(state, Shared().gridTag);
}
BENCHMARK(BM_GridCellsFromScript)->Unit(benchmark::kMillisecond);

void BM_GridCellsByDirectCalls(benchmark::State& state) {
    Setup& setup = Shared();
    std::vector<std::string> texts;
    for (int column = 0; column < kGridColumns; ++column) {
        texts.push_back("cell " + std::to_string(column));
    }
    for (auto _ : state) {
        cIVXWin* window = nullptr;
        VXCOM()->GetClassObject(cVXWinGrid::kCLSID, cIVXWin::kIID, reinterpret_cast<void**>(&window));
        window->SetArea(0, 0, 400, 300);
        cIVXWinGrid* grid = nullptr;
        window->QueryInterface(cIVXWinGrid::kIID, reinterpret_cast<void**>(&grid));
        for (int row = 0; row < kGridRows; ++row) {
            for (int column = 0; column < kGridColumns; ++column) {
                const std::string& text = texts[size_t(column)];
                grid->SetCellTextValue(column, row, text.c_str(), uint32_t(text.size()), 1, false);
            }
        }
        grid->Release();
        window->Init();
        setup.parent->ChildAdd(window);
        setup.parent->ChildRemove(window);
        window->Shutdown();
        window->Release();
    }
}
BENCHMARK(BM_GridCellsByDirectCalls)->Unit(benchmark::kMillisecond);

void BM_TreeNodesFromScript(benchmark::State& state) {
    RunTag(state, Shared().treeTag);
}
BENCHMARK(BM_TreeNodesFromScript)->Unit(benchmark::kMillisecond);

// The same insertions; with `dressed`, each node also gets the ten setter calls the reader makes (four
// icons, the font, four text colours, the expanded state), which shows what the view's setters cost.
void TreeByDirectCalls(benchmark::State& state, bool dressed) {
    Setup& setup = Shared();
    std::vector<int32_t> ids(setup.treeNodes.size());
    for (auto _ : state) {
        cIVXWin* window = nullptr;
        VXCOM()->GetClassObject(cVXWinTreeView::kCLSID, cIVXWin::kIID, reinterpret_cast<void**>(&window));
        window->SetArea(0, 0, 300, 400);
        window->Init();
        setup.parent->ChildAdd(window);
        cIVXWinTreeView* tree = nullptr;
        window->QueryInterface(cIVXWinTreeView::kIID, reinterpret_cast<void**>(&tree));
        // The script's depth-first order: each branch, then its children.
        for (size_t index = 0; index < setup.treeNodes.size(); ++index) {
            const auto& [parent, text] = setup.treeNodes[index];
            const int32_t id = tree->InsertNode(parent < 0 ? 0 : ids[size_t(parent)],
                                                cIVXWinTreeView::kTVPositionLast, text, nullptr);
            ids[index] = id;
            if (dressed) {
                for (int32_t slot = 0; slot < 4; ++slot) {
                    tree->SetNodeIcon(id, cIVXWinTreeView::TV_NodeIconIdx(slot), slot);
                }
                tree->SetNodeFont(id, nullptr);
                for (int32_t slot = 0; slot < 4; ++slot) {
                    tree->SetNodeTextColor(id, cIVXWinTreeView::TV_NodeTextColorIdx(slot), 0);
                }
                tree->SetNodeExpanded(id, false);
            }
        }
        tree->Release();
        setup.parent->ChildRemove(window);
        window->Shutdown();
        window->Release();
    }
}

void BM_TreeNodesByDirectCalls(benchmark::State& state) {
    TreeByDirectCalls(state, false);
}
BENCHMARK(BM_TreeNodesByDirectCalls)->Unit(benchmark::kMillisecond);

void BM_TreeNodesByDirectCallsWithSetters(benchmark::State& state) {
    TreeByDirectCalls(state, true);
}
BENCHMARK(BM_TreeNodesByDirectCallsWithSetters)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
