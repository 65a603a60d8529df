// The accessories panel over the sample screen (the editor initialised on a windowed device of the Direct3D
// emulation with the sample installation, its editor content and UI package): GetEntries over 2,000 more
// face accessories in 20 more bins, resources warm, against the listing's filters in a plain loop over a
// vector of those entries (the bound); and the editor's paint with the panel idle (its queue empty)
// against cVXWin::VXPaint of the same window tree without the panel. Needs a display: run under
// xvfb-run -a.
#include <benchmark/benchmark.h>

#include <time.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/editor/JQUICreateKivo.h"
#include "app/editor/JQUICreateKivoTaskAccessories.h"
#include "app/editor/tests/JQEditorTestHost.h"
#include "app/editor/tests/JQPanelTestSupport.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/charcore/tools/QVSampleEditorAccessories.h"
#include "family/common/QVPersistSystem.h"
#include "ui/core/library/VXWinUtils.h"

namespace {

constexpr uint32_t kAccessories = 2000;
constexpr uint32_t kBins = 20;
constexpr uint32_t kFaceAccessories = 0x4233;

// The editor, whose paint can leave its panel out: then it does the editor's own part of the paint (the
// random button enabled again) and paints as the window base does.
class PaintProbe final : public nPendra::cJQUICreateKivo {
public:
    bool VXPaint() override {
        if (!mWithoutPanel) {
            return cJQUICreateKivo::VXPaint();
        }
        nsVXWinUtils::SetWindowEnabled(this, 0x500, true); // the random button
        return cVXWin::VXPaint();
    }
    bool mWithoutPanel = false;
};

// The editor in the accessories mode with its panel current, face accessories pressed and listed once (so
// that the resources and the kept fragment lists are warm) and every thumbnail of the page drawn.
struct tPanel {
    nJQEditorTest::EditorProgram* program = nullptr;
    std::unique_ptr<nJQEditorTest::PanelController> controller;
    cKJAutoRefCount<cIVXPersistDBSegment> package;
    cKJAutoRefCount<PaintProbe> editor;
    nPendra::cJQUICreateKivoTaskAccessories* panel = nullptr;
};

tPanel* Panel() {
    static tPanel* sPanel = [] {
        auto* made = new tPanel();
        made->program = new nJQEditorTest::EditorProgram();
        if (!made->program->Start()) {
            std::fprintf(stderr, "the editor's program did not start: %s\n",
                         made->program->FailureReason().c_str());
            return static_cast<tPanel*>(nullptr);
        }
        made->program->Controller().NewPreview(8, 1);
        const std::string folder = made->program->Layout().userDataDir + "Downloads/";
        cIQVPersistSystem* persist = QV::PersistSystem();
        cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> bins;
        KJGetFramework()->GetSystemService(nQVMKRCore::cQVBinCatalog::kServiceID,
                                           nQVMKRCore::cIQVBinCatalog::kIID, bins.AsPPVoidParam());
        if (!nQVSampleGame::WriteAccessoryPackage(folder + "BenchAccessories.package", kAccessories, kBins) ||
            persist == nullptr || bins == nullptr ||
            !persist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, made->package.AsPPVoidParam(), 1,
                                            folder.c_str(), "BenchAccessories",
                                            cIQVPersistSystem::kSegmentTypePackage, true) ||
            made->package == nullptr) {
            std::fprintf(stderr, "the accessories were not written\n");
            return static_cast<tPanel*>(nullptr);
        }
        bins->AddSegment(made->package);
        bins->ParseCatalog();
        made->controller = std::make_unique<nJQEditorTest::PanelController>(made->program->Controller());
        made->program->App().mController = made->controller.get();
        made->editor = new PaintProbe();
        made->editor->SetArea(0, 0, int32_t(nJQEditorTest::EditorProgram::kWidth),
                              int32_t(nJQEditorTest::EditorProgram::kHeight));
        made->program->Main()->ChildAdd(made->editor);
        made->editor->SetUIMode(32);
        made->editor->VXPaint();
        made->panel = dynamic_cast<nPendra::cJQUICreateKivoTaskAccessories*>(made->editor->GetCurrentTask());
        if (made->panel == nullptr ||
            !made->panel->OnCommand(made->editor, nPendra::cJQTaskPanel::kButtonCommand, kFaceAccessories) ||
            made->panel->Entries().size() < kAccessories) {
            std::fprintf(stderr, "the accessories were not listed\n");
            return static_cast<tPanel*>(nullptr);
        }
        while (made->panel->QueuedRequests() != 0) {
            made->editor->VXPaint();
        }
        // Frames until the device's first-use costs are behind, so that neither frame benchmark pays them.
        for (int frame = 0; frame < 200; ++frame) {
            made->editor->InvalidateSelf();
            made->editor->PlotBegin();
        }
        return made;
    }();
    if (sPanel != nullptr) {
        sPanel->program->Resume();
    }
    return sPanel;
}

void BM_AccessoriesListing(benchmark::State& state) {
    tPanel* panel = Panel();
    if (panel == nullptr) {
        state.SkipWithError("the accessories were not listed");
        return;
    }
    for (auto _ : state) {
        panel->panel->GetEntries();
    }
    state.SetItemsProcessed(state.iterations() * panel->panel->Entries().size());
}
BENCHMARK(BM_AccessoriesListing)->Unit(benchmark::kMillisecond);

// The bound: the listing's filters (age, gender, category, sub type, skin tone, hair tone; the first key
// wins) over a vector of the same entries, appending what passes.
void BM_AccessoriesFiltersPlainLoop(benchmark::State& state) {
    tPanel* panel = Panel();
    if (panel == nullptr) {
        state.SkipWithError("the accessories were not listed");
        return;
    }
    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry>> entries;
    for (const auto& entry : panel->panel->Entries()) {
        cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> overlay;
        if (entry->QueryInterface(nQVMKRCore::cIQVTextureOverlayEntry::kIID, overlay.AsPPVoidParam())) {
            entries.push_back(overlay);
        }
    }
    nQVMKRCore::cIQVKivoOutfitData* preview = panel->program->Controller().GetPreviewKivo();
    const uint32_t age = preview->Age();
    const uint32_t gender = preview->Gender();
    const uint32_t category = preview->ActiveCategory() & 0xFFFF;
    const cQVLID skin = preview->SkinColor();
    const cQVLID hair = preview->HairColor();
    const auto fits = [](uint32_t flags, uint32_t character) {
        return flags == 0 || (flags & character) == character;
    };
    for (auto _ : state) {
        std::set<cVXPersistResourceKey> listed;
        std::vector<nQVMKRCore::cIQVTextureOverlayEntry*> shown;
        for (nQVMKRCore::cIQVTextureOverlayEntry* entry : entries) {
            nQVMKRCore::cIQVSkinEntryBase* base = entry->AsIQVSkinEntryBase();
            if (!fits(base->Age(), age) || !fits(base->Gender(), gender) ||
                !fits(entry->Category(), category) || uint32_t(entry->SubType()) != 5 ||
                !(entry->SkinTone() == cQVLID::EmptyId || entry->SkinTone() == skin) ||
                !(entry->HairTone() == cQVLID::EmptyId || entry->HairTone() == hair)) {
                continue;
            }
            if (listed.insert(base->GetKey()).second) {
                shown.push_back(entry);
            }
        }
        benchmark::DoNotOptimize(shown.data());
    }
    state.SetItemsProcessed(state.iterations() * entries.size());
}
BENCHMARK(BM_AccessoriesFiltersPlainLoop)->Unit(benchmark::kMillisecond);

// A frame of the editor's tree (its plot, which paints the invalidated editor) with the panel current and
// its queue empty, against the same frame of the same tree without the panel's paint (the bound). The two
// alternate frame by frame, each timed in the thread's processor time, so that the device's and the
// machine's drifts fall on both alike.
double FrameMicroseconds(PaintProbe& editor, bool withoutPanel) {
    editor.mWithoutPanel = withoutPanel;
    timespec start{};
    timespec end{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &start);
    editor.InvalidateSelf();
    benchmark::DoNotOptimize(editor.PlotBegin());
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &end);
    editor.mWithoutPanel = false;
    return double(end.tv_sec - start.tv_sec) * 1e6 + double(end.tv_nsec - start.tv_nsec) / 1e3;
}

void BM_IdlePanelFrameAgainstTreeFrame(benchmark::State& state) {
    tPanel* panel = Panel();
    if (panel == nullptr) {
        state.SkipWithError("the accessories were not listed");
        return;
    }
    double with = 0;
    double without = 0;
    for (auto _ : state) {
        with += FrameMicroseconds(*panel->editor, false);
        without += FrameMicroseconds(*panel->editor, true);
    }
    state.counters["with_panel_us"] = with / double(state.iterations());
    state.counters["tree_only_us"] = without / double(state.iterations());
    state.counters["ratio"] = without > 0 ? with / without : 0;
}
BENCHMARK(BM_IdlePanelFrameAgainstTreeFrame)->Iterations(400);

} // namespace

BENCHMARK_MAIN();
