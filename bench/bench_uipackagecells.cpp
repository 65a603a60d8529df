// The pickers' grids: 48 cells of the sample UI package's picker cell made one after another through the
// UI-script service's CreateWindowFromScript from the package, against 48 copies of the same tree made by
// direct calls on the window classes (the generator's own builder). On the real program with the control
// factory and DejaVu Sans; run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/VXBenchWindowProgram.h"
#include "family/common/tools/QVSampleGame.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "restypes/VXPersistBufferResource.h"
#include "text/KJString.h"
#include "ui/core/VXWin.h"
#include "framework/VXCOM.h"
#include "ui/scripts/VXLegacyControl.h"
#include "ui/scripts/VXUIScriptService.h"
#include "ui/scripts/tools/QVSampleUIPackage.h"
#include "ui/scripts/tools/QVSampleUIScreenScripts.h"
#include "ui/scripts/tools/QVUIScriptBuilding.h"

namespace {

constexpr int kCells = 48;

struct Program : vx::bench::ControlsProgram {
    bool started = false;
    cKJAutoRefCount<cVXUIScriptService> service{new cVXUIScriptService()};
    cKJAutoRefCount<cVXPersistResourceManager> resources{new cVXPersistResourceManager()};
    cKJAutoRefCount<cVXPersistBufferResourceFactory> images{new cVXPersistBufferResourceFactory()};
    cKJAutoRefCount<cVXWin> grid;
    std::filesystem::path folder;

    Program() {
        nQVSampleGame::AddUIPackageDirectors();
        if (!Start(nQVSampleGame::kSystemFontID)) {
            return;
        }
        program.Framework().AddSystemService(resources);
        program.Framework().AddSystemService(service);
        KJ::ResetServiceCaches();
        resources->Init();
        service->Init();
        resources->RegisterObjectFactory(cVXPersistBufferResourceFactory::kCLSID,
                                         nQVSampleGame::kUIPictureType, images);
        // A grid as large as the clothing picker's: 9 columns of three rows, the rest hidden below.
        grid = new cVXWin();
        grid->SetArea(0, 0, 752, 312);
        program.Manager()->GetMainWindow()->ChildAdd(grid);
        char pattern[] = "/tmp/vx_bench_uipackagecells_XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            return;
        }
        folder = pattern;
        const std::string path = (folder / "eMKR.package").string();
        if (!nQVSampleGame::nUIScripts::WriteScriptPackage(path, nQVSampleGame::UIPackageScripts(),
                                                           nQVSampleGame::UIPackagePictures())) {
            return;
        }
        cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
        package->Init();
        package->SetPath(cKJString(path));
        started = package->Open(true, false) && resources->RegisterDBSegment(package);
    }
    ~Program() {
        std::error_code error;
        std::filesystem::remove_all(folder, error);
    }
};

Program* Shared() {
    return vx::bench::SharedProgram<Program>();
}

void RemoveCells(cIVXWin* grid, std::vector<cKJAutoRefCount<cIVXWin>>& cells) {
    for (auto& cell : cells) {
        grid->ChildRemove(cell);
        cell->Shutdown();
    }
    cells.clear();
}

// `holdVocabulary`: a legacy control is held across the grid, so that the controls' shared vocabulary,
// given up with the last control of each run, is not built again for every cell.
void PickerCellsFromScript(benchmark::State& state, bool holdVocabulary) {
    Program* shared = Shared();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    const cVXPersistResourceKey key(nQVSampleGame::kUIScriptType, nQVSampleGame::kUIScriptGroup,
                                    nQVSampleGame::kPickerCellScript, 0);
    std::vector<cKJAutoRefCount<cIVXWin>> cells;
    for (auto _ : state) {
        cKJAutoRefCount<cIVXScriptableControl> holder;
        if (holdVocabulary) {
            VXCOM()->GetClassObject(cVXLegacyControl::kCLSID, cIVXScriptableControl::kIID,
                                    holder.AsPPVoidParam());
        }
        for (int index = 0; index < kCells; ++index) {
            cKJAutoRefCount<cIVXWin> cell;
            *cell.AsPPTypeParam() = shared->service->CreateWindowFromScript(key, shared->grid, 1);
            if (cell == nullptr) {
                state.SkipWithError("the cell was not built");
                return;
            }
            cells.push_back(cell);
        }
        RemoveCells(shared->grid, cells);
    }
}
void BM_PickerCellsFromScript(benchmark::State& state) {
    PickerCellsFromScript(state, false);
}
BENCHMARK(BM_PickerCellsFromScript)->Unit(benchmark::kMillisecond);

void BM_PickerCellsFromScriptVocabularyHeld(benchmark::State& state) {
    PickerCellsFromScript(state, true);
}
BENCHMARK(BM_PickerCellsFromScriptVocabularyHeld)->Unit(benchmark::kMillisecond);

// The peer: the same trees by direct calls, without reading a script or loading the mask's picture.
void BM_PickerCellsByDirectCalls(benchmark::State& state) {
    Program* shared = Shared();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    for (auto _ : state) {
        nQVSampleGame::nUIScripts::cUIScriptBuilder builder(shared->grid);
        for (int index = 0; index < kCells; ++index) {
            if (!nQVSampleGame::BuildPickerCell(builder)) {
                state.SkipWithError("the cell was not built");
                return;
            }
        }
        builder.Clear();
    }
}
BENCHMARK(BM_PickerCellsByDirectCalls)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
