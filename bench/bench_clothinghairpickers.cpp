// The clothing and hair pickers over the sample screen (each initialised on a windowed device of the
// Direct3D emulation with the sample installation, its editor content and UI package, and packages of 2,000
// more adult Casual1 tops and 2,000 more tone-1 hairs in 20 more bins each; the two packages use the same
// keys, so the hairs are opened only once the clothing has been measured and the tops put away), resources
// warm:
// - the first listing of the Casual1 tops (the kept lists dropped before each) and a repeated one (the list
//   kept), against the listing's tests in a plain loop over a vector of the same entries (the bound);
// - the hair listing of tone 1 against the picker's hair rule in a plain loop over a vector of its entries;
// - one page of Casual1 top thumbnails whose pictures the controller hands back as kept ones:
// UpdateThumbnails
//   and the paints that serve a thumbnail (scaled into the cell's mask and masked), the paints that only wait
//   excluded.
// Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <unordered_set>
#include <vector>

#include "app/editor/JQHairTones.h"
#include "app/editor/tests/JQEditorTestHost.h"
#include "app/editor/tests/JQPanelTestSupport.h"
#include "app/pickers/JQUISelectClothingPrjItem.h"
#include "app/pickers/JQUISelectHairPrjItem.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/charcore/tools/QVSampleEditorClothes.h"
#include "family/charcore/tools/QVSampleEditorContent.h"
#include "family/charcore/tools/QVSampleEditorHair.h"
#include "family/common/QVPersistSystem.h"

namespace {

constexpr uint32_t kItems = 2000;
constexpr uint32_t kBins = 20;
constexpr uint32_t kCasualButton = 0x4241;
constexpr uint32_t kTopButton = 0x4B07;
constexpr uint32_t kFirstToneButton = 0x4611;

struct tKeyHash {
    std::size_t operator()(const cVXPersistResourceKey& key) const {
        return std::size_t(key.type) * 31u ^ std::size_t(key.group) * 131u ^ std::size_t(key.instance) ^
               std::size_t(key.resource) << 7;
    }
};

struct tPickers {
    nJQEditorTest::EditorProgram* program = nullptr;
    std::unique_ptr<nJQEditorTest::PanelController> controller;
    cKJAutoRefCount<cIVXPersistDBSegment> tops;
    cKJAutoRefCount<cIVXPersistDBSegment> hairs;
    cKJAutoRefCount<nPendra::cJQUISelectClothingPrjItem> clothing;
    cKJAutoRefCount<nPendra::cJQUISelectHairPrjItem> hair;
};

bool OpenPackage(const std::string& folder, const char* name, cKJAutoRefCount<cIVXPersistDBSegment>& out) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    return persist != nullptr &&
           persist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, out.AsPPVoidParam(), 1, folder.c_str(),
                                          name, cIQVPersistSystem::kSegmentTypePackage, true) &&
           out != nullptr;
}

// Both catalogs take the packages now open in on their next use.
void ResetCatalogs() {
    cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> bins;
    KJGetFramework()->GetSystemService(nQVMKRCore::cQVBinCatalog::kServiceID,
                                       nQVMKRCore::cIQVBinCatalog::kIID, bins.AsPPVoidParam());
    if (bins != nullptr) {
        bins->RemoveAllBins();
    }
    if (nQVMKRCore::cIQVSkinCatalog* skins = nQVMKRCore::OutfitSkinCatalog()) {
        skins->RemoveAllEntries();
    }
}

template <typename tPicker> void Place(tPickers& pickers, tPicker* picker) {
    picker->SetArea(0, 0, int32_t(nJQEditorTest::EditorProgram::kWidth),
                    int32_t(nJQEditorTest::EditorProgram::kHeight));
    pickers.program->Main()->ChildAdd(picker);
    picker->Init();
}

tPickers* Pickers() {
    static tPickers* sPickers = [] {
        auto* pickers = new tPickers();
        pickers->program = new nJQEditorTest::EditorProgram();
        if (!pickers->program->Start()) {
            std::fprintf(stderr, "the program did not start: %s\n",
                         pickers->program->FailureReason().c_str());
            return static_cast<tPickers*>(nullptr);
        }
        const std::string folder = pickers->program->Layout().userDataDir + "Downloads/";
        if (!nQVSampleGame::WriteClothingPackage(folder + "BenchPickerTops.package", kItems, kBins) ||
            !nQVSampleGame::WriteHairPackage(folder + "BenchPickerHair.package", kItems, kBins) ||
            !OpenPackage(folder, "BenchPickerTops", pickers->tops)) {
            std::fprintf(stderr, "the items were not written\n");
            return static_cast<tPickers*>(nullptr);
        }
        ResetCatalogs();
        pickers->program->Controller().NewPreview(8, 1);
        pickers->controller =
            std::make_unique<nJQEditorTest::PanelController>(pickers->program->Controller());
        // Every thumbnail comes back as one the image cache kept.
        pickers->controller->mKept = true;
        pickers->program->App().mController = pickers->controller.get();
        pickers->clothing = new nPendra::cJQUISelectClothingPrjItem();
        Place(*pickers, pickers->clothing.operator->());
        pickers->clothing->VXOnCommand(nPendra::cJQPickerFrame::kButtonCommand, kCasualButton);
        pickers->clothing->VXOnCommand(nPendra::cJQPickerFrame::kButtonCommand, kTopButton);
        const std::size_t tops = pickers->clothing->Listing().CurrentEntryList().size();
        if (tops < kItems) {
            std::fprintf(stderr, "%zu tops listed\n", tops);
            return static_cast<tPickers*>(nullptr);
        }
        return pickers;
    }();
    if (sPickers != nullptr) {
        sPickers->program->Resume();
    }
    return sPickers;
}

// The tops put away and the hairs opened, once; the hair picker made over them.
tPickers* HairPickers() {
    static tPickers* sPickers = [] {
        tPickers* pickers = Pickers();
        if (pickers == nullptr) {
            return static_cast<tPickers*>(nullptr);
        }
        cIQVPersistSystem* persist = QV::PersistSystem();
        persist->AsIVXPersistResourceManager()->UnregisterDBSegment(pickers->tops);
        for (uint32_t index = 0; index < kItems; ++index) {
            persist->PurgeResource(cVXPersistResourceKey(nQVMKRCore::cQVSkinEntry::kResourceType,
                                                         nQVSampleGame::kEditorGroup, 0x2000 + index, 0));
        }
        const std::string folder = pickers->program->Layout().userDataDir + "Downloads/";
        if (!OpenPackage(folder, "BenchPickerHair", pickers->hairs)) {
            std::fprintf(stderr, "the hairs were not opened\n");
            return static_cast<tPickers*>(nullptr);
        }
        ResetCatalogs();
        pickers->hair = new nPendra::cJQUISelectHairPrjItem();
        Place(*pickers, pickers->hair.operator->());
        pickers->hair->VXOnCommand(nPendra::cJQPickerFrame::kButtonCommand, kFirstToneButton);
        if (pickers->hair->GetEntryCount() < kItems) {
            std::fprintf(stderr, "%zu hairs listed\n", pickers->hair->GetEntryCount());
            return static_cast<tPickers*>(nullptr);
        }
        return pickers;
    }();
    if (sPickers != nullptr) {
        sPickers->program->Resume();
    }
    return sPickers;
}

void BM_ClothingPickerFirstListing(benchmark::State& state) {
    tPickers* pickers = Pickers();
    if (pickers == nullptr) {
        state.SkipWithError("the pickers were not made");
        return;
    }
    for (auto _ : state) {
        pickers->clothing->Listing().ResetCache();
        pickers->clothing->GetClothingEntries();
    }
    state.SetItemsProcessed(state.iterations() * pickers->clothing->Listing().CurrentEntryList().size());
}
BENCHMARK(BM_ClothingPickerFirstListing)->Unit(benchmark::kMillisecond);

void BM_ClothingPickerKeptListing(benchmark::State& state) {
    tPickers* pickers = Pickers();
    if (pickers == nullptr) {
        state.SkipWithError("the pickers were not made");
        return;
    }
    pickers->clothing->GetClothingEntries();
    for (auto _ : state) {
        pickers->clothing->GetClothingEntries();
    }
}
BENCHMARK(BM_ClothingPickerKeptListing)->Unit(benchmark::kMicrosecond);

// The bound: the picker variant's tests over a vector of the listed tops, each key appended once.
void BM_ClothingPickerTestsBound(benchmark::State& state) {
    tPickers* pickers = Pickers();
    if (pickers == nullptr) {
        state.SkipWithError("the pickers were not made");
        return;
    }
    const std::vector<nPendra::cJQClothingListing::tEntry> entries =
        pickers->clothing->Listing().CurrentEntryList();
    const uint32_t age = 8;
    const uint32_t gender = 1;
    const uint32_t outfit = 4;
    const uint32_t category = 1;
    for (auto _ : state) {
        std::unordered_set<cVXPersistResourceKey, tKeyHash> listed;
        std::vector<nQVMKRCore::cIQVSkinEntry*> shown;
        for (nQVMKRCore::cIQVSkinEntry* entry : entries) {
            nQVMKRCore::cIQVSkinEntryBase* base = entry->AsIQVSkinEntryBase();
            if ((base->Age() & age) == 0 || (base->Gender() & gender) == 0 ||
                (base->Species() != 0 && (base->Species() & 1) == 0) || (base->Flags() & 1) != 0 ||
                (entry->Outfit() & outfit) == 0 || (entry->Category() & category) == 0) {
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
BENCHMARK(BM_ClothingPickerTestsBound)->Unit(benchmark::kMillisecond);

void BM_ClothingPickerKeptPage(benchmark::State& state) {
    tPickers* pickers = Pickers();
    if (pickers == nullptr) {
        state.SkipWithError("the pickers were not made");
        return;
    }
    nPendra::cJQUISelectClothingPrjItem* picker = pickers->clothing;
    std::size_t served = 0;
    for (auto _ : state) {
        picker->UpdateThumbnails();
        served += picker->QueuedThumbnails();
        while (picker->QueuedThumbnails() != 0) {
            // A paint that leaves the countdown above 0 only waits.
            const bool waits = picker->PaintCountdown() > 1;
            if (waits) {
                state.PauseTiming();
            }
            picker->VXPaint();
            if (waits) {
                state.ResumeTiming();
            }
        }
    }
    state.counters["thumbnails"] = double(served) / double(state.iterations());
}
BENCHMARK(BM_ClothingPickerKeptPage)->Unit(benchmark::kMillisecond);

void BM_HairPickerListing(benchmark::State& state) {
    tPickers* pickers = HairPickers();
    if (pickers == nullptr) {
        state.SkipWithError("the pickers were not made");
        return;
    }
    for (auto _ : state) {
        pickers->hair->GetHairEntries();
    }
    state.SetItemsProcessed(state.iterations() * pickers->hair->GetEntryCount());
}
BENCHMARK(BM_HairPickerListing)->Unit(benchmark::kMillisecond);

// The bound: the picker's hair rule over a vector of the listed hairs, each key appended once.
void BM_HairPickerRuleBound(benchmark::State& state) {
    tPickers* pickers = HairPickers();
    if (pickers == nullptr) {
        state.SkipWithError("the pickers were not made");
        return;
    }
    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry>> entries;
    cIQVPersistSystem* persist = QV::PersistSystem();
    for (std::size_t position = 0; position < pickers->hair->GetEntryCount(); ++position) {
        cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> entry;
        if (persist->GetResource(pickers->hair->EntryKey(position), nQVMKRCore::cIQVSkinEntry::kIID,
                                 entry.AsPPVoidParam(), 0, nullptr)) {
            entries.push_back(entry);
        }
    }
    const uint32_t age = 8;
    const uint32_t gender = 1;
    for (auto _ : state) {
        std::unordered_set<cVXPersistResourceKey, tKeyHash> listed;
        std::vector<nQVMKRCore::cIQVSkinEntry*> shown;
        for (nQVMKRCore::cIQVSkinEntry* entry : entries) {
            nQVMKRCore::cIQVSkinEntryBase* base = entry->AsIQVSkinEntryBase();
            if ((base->Age() & age) != age || (base->Gender() & gender) != gender ||
                (base->Species() != 0 && (base->Species() & 1) == 0) || (base->Flags() & 1) != 0 ||
                (entry->Outfit() & 1) == 0 || (entry->Category() & 1) == 0 ||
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
BENCHMARK(BM_HairPickerRuleBound)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
