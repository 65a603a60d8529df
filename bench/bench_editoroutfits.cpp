// The character editor's outfit work over the sample installation (the editor initialised on a windowed
// device of the Direct3D emulation, the sample character as preview), against its peers in one run:
// - SetupOutfits with the sample character's hair worn, over a skin catalog grown by 2,000 hair skins that
//   sort before it (every category's hair query lists them all), against the QuerySkins calls it makes
//   issued directly (ten outfits, nine hair categories each) and scanned for the worn hair by a plain loop;
// - SetCurrentSkinTone, against SetSkinColor and SetupNakedEntries called directly on the same eleven
//   records (the ten alternate outfits and the preview).
// Rates are calls per second; the ratio is ours over the peer's. Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/editor/JQUICreateKivo.h"
#include "app/editor/tests/JQEditorCharacters.h"
#include "app/editor/tests/JQEditorTestHost.h"
#include "bench/VXBenchSkinPackages.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntryFactory.h"
#include "framework/KJSysServPtr.h"

namespace {

using namespace nQVMKRCore;
using tCatalog = cKJSysServPtr<cIQVSkinCatalog, cIQVSkinCatalog::kIID, cQVSkinCatalog::kServiceID>;

constexpr uint32_t kHairSkins = 2000;
// Below the sample catalog's group, so the grown skins come first in key order.
constexpr uint32_t kBenchGroup = 0x7F00C000;

cKJAutoRefCount<cQVSkinEntry> MakeHair(uint32_t i) {
    cKJAutoRefCount<cQVSkinEntry> skin(new cQVSkinEntry());
    skin->SetAge(0x3E);
    skin->SetGender(3);
    skin->SetSpecies(1);
    skin->SetOutfit(0x01);
    skin->SetCategory(0x37F);
    skin->SetFamilyId(cQVLID(0xFA, i / 4, 0, 1));
    skin->SetHairTone(cQVLID(1 + i % 4, 0, 0, 0));
    return skin;
}

struct Bench {
    nJQEditorTest::EditorProgram program;
    vx::bench::tSkinPackage hair;
    cKJAutoRefCount<cIVXPersistDBSegment> sample;
    cKJAutoRefCount<nPendra::cJQUICreateKivo> editor;
    std::string failure;

    bool Start() {
        if (!program.Start()) {
            failure = program.FailureReason();
            return false;
        }
        auto* persist = dynamic_cast<cQVPersistSystem*>(QV::PersistSystem());
        cIVXPersistResourceFactory* found = nullptr;
        if (persist == nullptr || !persist->FindObjectFactory(kSkinResourceType, &found) ||
            found == nullptr) {
            failure = "no skin entry factory";
            return false;
        }
        auto* factory = dynamic_cast<cQVSkinEntryFactory*>(found);
        found->Release();
        tCatalog catalog;
        if (factory == nullptr || catalog == nullptr ||
            !vx::bench::MakeSkinPackage(*persist, *factory,
                                        program.Layout().userDataDir + "BenchHair.package", kBenchGroup,
                                        false, kHairSkins, MakeHair, hair) ||
            !catalog->AddSegment(hair.segment->AsIVXPersistDBSegment())) {
            failure = "the hair package could not be written";
            return false;
        }
        catalog->ParseCatalog();
        if (!nJQEditorTest::UseSampleCharacter(program, sample)) {
            failure = "the sample character did not load";
            return false;
        }
        editor = new nPendra::cJQUICreateKivo();
        editor->SetArea(0, 0, int32_t(nJQEditorTest::EditorProgram::kWidth),
                        int32_t(nJQEditorTest::EditorProgram::kHeight));
        program.Main()->ChildAdd(editor);
        if (editor->GetAlternateOutfitCount() != 10) {
            failure = "the editor made no outfits";
            return false;
        }
        return true;
    }
};

Bench* Shared() {
    static Bench* sBench = [] {
        auto* bench = new Bench();
        if (!bench->Start()) {
            std::fprintf(stderr, "the benchmark did not start: %s\n", bench->failure.c_str());
        }
        return bench;
    }();
    sBench->program.Resume();
    return sBench->failure.empty() ? sBench : nullptr;
}

void BM_SetupOutfitsWornHair(benchmark::State& state) {
    Bench* bench = Shared();
    if (bench == nullptr) {
        state.SkipWithError("the benchmark did not start");
        return;
    }
    for (auto _ : state) {
        bench->editor->SetupOutfits();
        benchmark::DoNotOptimize(bench->editor->GetAlternateOutfit(9));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetupOutfitsWornHair)->Unit(benchmark::kMillisecond);

// The bound: the hair queries of the ten outfits' nine hair categories, each list scanned for the hair.
void BM_HairQueriesDirect(benchmark::State& state) {
    Bench* bench = Shared();
    if (bench == nullptr) {
        state.SkipWithError("the benchmark did not start");
        return;
    }
    tCatalog catalog;
    const cKJAutoRefCount<cIQVSkinEntry> worn = nJQEditorTest::LoadSkin(nJQEditorTest::SampleSkinKey(13));
    const cQVLID family = worn->FamilyId();
    const cQVLID tone = worn->HairTone();
    const cVXPersistResourceKey key = worn->AsIQVSkinEntryBase()->GetKey();
    std::vector<uint16_t> categories;
    for (uint32_t value : catalog->GetCategoryValues()) {
        if (value != 0x080 && value != 0x400) {
            categories.push_back(uint16_t(value));
        }
    }
    ivector<const cIQVSkinEntry*> skins;
    for (auto _ : state) {
        for (uint8_t age : {1, 2, 4, 8, 16}) {
            for (uint8_t gender : {1, 2}) {
                for (uint16_t category : categories) {
                    catalog->QuerySkins(&skins, age, gender, nullptr, nullptr, 1, 1, category, nullptr);
                    const cIQVSkinEntry* found = nullptr;
                    for (const cIQVSkinEntry* skin : skins) {
                        if (skin->FamilyId() == family && skin->HairTone() == tone &&
                            const_cast<cIQVSkinEntry*>(skin)->AsIQVSkinEntryBase()->GetKey() == key) {
                            found = skin;
                            break;
                        }
                    }
                    benchmark::DoNotOptimize(found);
                }
            }
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HairQueriesDirect)->Unit(benchmark::kMillisecond);

const cQVLID kTones[2] = {cQVLID(2, 0, 0, 0), cQVLID(0x7F00C001, 0, 0, 3)};

void BM_SetCurrentSkinTone(benchmark::State& state) {
    Bench* bench = Shared();
    if (bench == nullptr) {
        state.SkipWithError("the benchmark did not start");
        return;
    }
    int turn = 0;
    for (auto _ : state) {
        bench->editor->SetCurrentSkinTone(kTones[turn ^= 1]);
        if (bench->program.Controller().mUpdates.size() > 4096) {
            bench->program.Controller().mUpdates.clear();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SetCurrentSkinTone)->Unit(benchmark::kMicrosecond);

// The bound: the same two calls on the same eleven records.
void BM_SkinToneDirect(benchmark::State& state) {
    Bench* bench = Shared();
    if (bench == nullptr) {
        state.SkipWithError("the benchmark did not start");
        return;
    }
    std::vector<cIQVKivoOutfitData*> records;
    for (std::size_t index = 0; index < bench->editor->GetAlternateOutfitCount(); ++index) {
        records.push_back(bench->editor->GetAlternateOutfit(index));
    }
    records.push_back(bench->program.Controller().mPreview);
    int turn = 0;
    for (auto _ : state) {
        const cQVLID& tone = kTones[turn ^= 1];
        for (cIQVKivoOutfitData* record : records) {
            record->SetSkinColor(tone);
            record->SetupNakedEntries();
        }
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SkinToneDirect)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
