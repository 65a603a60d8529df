// The hair panel over the sample screen (the editor initialised on a windowed device of the Direct3D
// emulation with the sample installation, its editor content and UI package) for the sample character, with
// 2,000 more hairs of its tone in 20 more hair bins (a package opened beside the sample's), resources warm:
// GetEntries against the listing rule tested in a plain loop over a vector of those entries (the bound), and
// ChangeTone to a tone no hair has (so that no action is added and every call does the whole search) against
// its QuerySkins call made directly and scanned by a plain loop. Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/editor/JQUICreateKivo.h"
#include "app/editor/JQUICreateKivoTaskHair.h"
#include "app/editor/tests/JQEditorCharacters.h"
#include "app/editor/tests/JQEditorTestHost.h"
#include "app/editor/tests/JQPanelTestSupport.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/charcore/tools/QVSampleEditorHair.h"
#include "family/common/QVPersistSystem.h"

namespace {

constexpr uint32_t kHairs = 2000;
constexpr uint32_t kBins = 20;
// The tone index of tone 4, which no hair of the sample or of the package has.
constexpr int kUnmadeTone = 5;

struct tHairList {
    nJQEditorTest::EditorProgram* program = nullptr;
    std::unique_ptr<nJQEditorTest::PanelController> controller;
    cKJAutoRefCount<cIVXPersistDBSegment> character;
    cKJAutoRefCount<cIVXPersistDBSegment> package;
    cKJAutoRefCount<nPendra::cJQUICreateKivo> editor;
    cKJAutoRefCount<nPendra::cJQUICreateKivoTaskHair> panel;
};

tHairList* HairList() {
    static tHairList* sList = [] {
        auto* list = new tHairList();
        list->program = new nJQEditorTest::EditorProgram();
        if (!list->program->Start()) {
            std::fprintf(stderr, "the editor's program did not start: %s\n",
                         list->program->FailureReason().c_str());
            return static_cast<tHairList*>(nullptr);
        }
        const std::string folder = list->program->Layout().userDataDir + "Downloads/";
        cIQVPersistSystem* persist = QV::PersistSystem();
        cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> bins;
        KJGetFramework()->GetSystemService(nQVMKRCore::cQVBinCatalog::kServiceID,
                                           nQVMKRCore::cIQVBinCatalog::kIID, bins.AsPPVoidParam());
        nQVMKRCore::cIQVSkinCatalog* skins = nQVMKRCore::OutfitSkinCatalog();
        if (!nQVSampleGame::WriteHairPackage(folder + "BenchHair.package", kHairs, kBins) || persist == nullptr ||
            bins == nullptr || skins == nullptr ||
            !persist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, list->package.AsPPVoidParam(), 1,
                                            folder.c_str(), "BenchHair", cIQVPersistSystem::kSegmentTypePackage,
                                            true) ||
            list->package == nullptr || !nJQEditorTest::UseSampleCharacter(*list->program, list->character)) {
            std::fprintf(stderr, "the hairs were not written\n");
            return static_cast<tHairList*>(nullptr);
        }
        // Both catalogs take the new package in on their next use.
        bins->RemoveAllBins();
        skins->RemoveAllEntries();
        list->editor = new nPendra::cJQUICreateKivo();
        list->editor->SetArea(0, 0, int32_t(nJQEditorTest::EditorProgram::kWidth),
                              int32_t(nJQEditorTest::EditorProgram::kHeight));
        list->program->Main()->ChildAdd(list->editor);
        list->controller = std::make_unique<nJQEditorTest::PanelController>(list->program->Controller());
        list->program->App().mController = list->controller.get();
        list->panel = new nPendra::cJQUICreateKivoTaskHair();
        list->panel->Init(list->editor);
        if (list->panel->Entries().size() < kHairs) {
            std::fprintf(stderr, "%zu hairs listed\n", list->panel->Entries().size());
            return static_cast<tHairList*>(nullptr);
        }
        return list;
    }();
    if (sList != nullptr) {
        sList->program->Resume();
    }
    return sList;
}

void BM_HairListing(benchmark::State& state) {
    tHairList* list = HairList();
    if (list == nullptr) {
        state.SkipWithError("the hairs were not listed");
        return;
    }
    for (auto _ : state) {
        list->panel->GetEntries();
    }
    state.SetItemsProcessed(state.iterations() * list->panel->Entries().size());
}
BENCHMARK(BM_HairListing)->Unit(benchmark::kMillisecond);

// The bound: the seven rules over a vector of the listed entries, appending each key once.
void BM_HairRulesPlainLoop(benchmark::State& state) {
    tHairList* list = HairList();
    if (list == nullptr) {
        state.SkipWithError("the hairs were not listed");
        return;
    }
    const std::vector<cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry>> entries = list->panel->Entries();
    nQVMKRCore::cIQVKivoOutfitData* preview = list->controller->GetPreviewKivo();
    const uint32_t age = preview->Age();
    const uint32_t gender = preview->Gender();
    const uint32_t category = preview->ActiveCategory();
    const cQVLID skin = preview->SkinColor();
    for (auto _ : state) {
        std::set<cVXPersistResourceKey> listed;
        std::vector<nQVMKRCore::cIQVSkinEntry*> shown;
        for (nQVMKRCore::cIQVSkinEntry* entry : entries) {
            nQVMKRCore::cIQVSkinEntryBase* base = entry->AsIQVSkinEntryBase();
            if ((base->Age() & age) != age || (base->Gender() & gender) != gender ||
                (base->Species() != 0 && (base->Species() & 1) == 0) || (base->Flags() & 1) != 0 ||
                (entry->Outfit() & 1) == 0 || (entry->Category() & category) != category ||
                (!(entry->SkinTone() == cQVLID::EmptyId) && !(entry->SkinTone() == skin)) ||
                entry->HairTone().Word(0) != 1) {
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
BENCHMARK(BM_HairRulesPlainLoop)->Unit(benchmark::kMillisecond);

void BM_HairChangeTone(benchmark::State& state) {
    tHairList* list = HairList();
    if (list == nullptr) {
        state.SkipWithError("the hairs were not listed");
        return;
    }
    const std::size_t history = list->editor->GetHistorySize();
    for (auto _ : state) {
        list->panel->ChangeTone(kUnmadeTone, list->editor);
    }
    if (list->editor->GetHistorySize() != history) {
        state.SkipWithError("a tone change added an action");
    }
}
BENCHMARK(BM_HairChangeTone)->Unit(benchmark::kMicrosecond);

// The bound: the same QuerySkins, scanned for the family in the tone and then for a default of the tone.
void BM_HairQuerySkinsPlainLoop(benchmark::State& state) {
    tHairList* list = HairList();
    if (list == nullptr || list->panel->Selected() == nullptr) {
        state.SkipWithError("the hairs were not listed");
        return;
    }
    nQVMKRCore::cIQVKivoOutfitData* preview = list->controller->GetPreviewKivo();
    nQVMKRCore::cIQVSkinCatalog* catalog = nQVMKRCore::OutfitSkinCatalog();
    const cQVLID family = list->panel->Selected()->FamilyId();
    const cQVLID wanted(4, 0, 0, 0);
    for (auto _ : state) {
        ivector<const nQVMKRCore::cIQVSkinEntry*> skins;
        catalog->QuerySkins(&skins, uint8_t(preview->Age()), uint8_t(preview->Gender()), nullptr, nullptr, 1, 1,
                            preview->ActiveCategory(), nullptr);
        const nQVMKRCore::cIQVSkinEntry* chosen = nullptr;
        for (const nQVMKRCore::cIQVSkinEntry* skin : skins) {
            if (skin->FamilyId() == family && skin->HairTone() == wanted) {
                chosen = skin;
            }
        }
        for (std::size_t index = 0; chosen == nullptr && index < skins.size(); ++index) {
            if (skins[index]->HairTone() == wanted &&
                (const_cast<nQVMKRCore::cIQVSkinEntry*>(skins[index])->AsIQVSkinEntryBase()->Flags() & 4) != 0) {
                chosen = skins[index];
            }
        }
        benchmark::DoNotOptimize(chosen);
    }
}
BENCHMARK(BM_HairQuerySkinsPlainLoop)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
