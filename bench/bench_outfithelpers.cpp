// The outfit helpers against their peers, in one run, over a real package in the temporary folder written
// through the entry factory with the persistence system and the skin catalog running:
// - GetBestMatchingHairStyle over a catalog of 2,000 hair skins (families of four styles, four hair tones)
//   against the same selection (the catalog's filter of age, gender, tones, species, outfit and
//   category, then the family rules) written as a plain loop over an in-memory vector of those entries;
// - GetSegmentsUsed of a full outfit (six parts in the naked and the active category, each entry with a
//   material override) against the bare FindDBSegment calls it makes (each entry and each override).
// Rates are calls per second; the ratio is ours over the peer's.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "app/projects/support/JQOutfitHelpers.h"
#include "bench/VXBenchSkinPackages.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntryFactory.h"
#include "family/persist/QVPersistCOMDirector.h"
#include "family/persist/QVPersistSystemService.h"
#include "files/VXExpatCOMDirector.h"
#include "files/VXXmlUtilsCOMDirector.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/VXPersistResourceManager.h"
#include "testing/VXFakeFrameWork.h"

namespace {

using namespace nQVMKRCore;
using Key = cVXPersistResourceKey;

constexpr uint32_t kHairSkins = 2000;
constexpr uint32_t kClothes = 12;
constexpr uint32_t kGroup = 0x7F00C0F0;
constexpr uint32_t kClothesGroup = 0x7F00C0F1;
constexpr uint32_t kMaterialGroup = 0x1C050000;
constexpr uint8_t kAge = 0x08;
constexpr uint8_t kGender = 0x01;
constexpr uint16_t kCategory = 0x001;
const uint16_t kParts[6] = {0x08, 0x04, 0x10, 0x02, 0x01, 0x20};

cQVLID HairTone(uint32_t tone) {
    return cQVLID(0x7F00C0F0, 0, 0, 1 + tone);
}
cQVLID Family(uint32_t i) {
    return cQVLID(0xFA, i / 4, 0, 1);
}

// Hair style i: family i / 4, hair tone i % 4, the clothing categories, every age and gender.
cKJAutoRefCount<cQVSkinEntry> MakeHair(uint32_t i) {
    cKJAutoRefCount<cQVSkinEntry> skin(new cQVSkinEntry());
    skin->SetAge(0x3E);
    skin->SetGender(3);
    skin->SetSpecies(1);
    skin->SetOutfit(0x01);
    skin->SetCategory(0x37F);
    skin->SetFamilyId(Family(i));
    skin->SetHairTone(HairTone(i % 4));
    return skin;
}

// Clothing entry i: part kParts[i % 6] of the naked category for the first six, the active one after.
cKJAutoRefCount<cQVSkinEntry> MakeClothing(uint32_t i) {
    cKJAutoRefCount<cQVSkinEntry> skin(new cQVSkinEntry());
    skin->SetAge(0x3E);
    skin->SetGender(3);
    skin->SetSpecies(1);
    skin->SetOutfit(uint8_t(kParts[i % 6]));
    skin->SetCategory(i < 6 ? 0x080 : kCategory);
    cKJAutoRefCount<cQVSkinMaterialOverride> material(new cQVSkinMaterialOverride());
    material->SetSubsetName("body");
    material->SetResourceKey(Key(0x49596978, kMaterialGroup, 0x200000 + i));
    skin->AddOverride(material);
    return skin;
}

struct Environment {
    Environment() {
        KJGetCOMDllDirector()->AddDirector(GetVXXmlUtilsCOMDirector());
        KJGetCOMDllDirector()->AddDirector(GetVXExpatCOMDirector());
        KJGetCOMDllDirector()->AddDirector(GetQVPersistCOMDirector());
        ok = framework.COM().RealInit();
        char pattern[] = "/tmp/vx-bench-outfithelpers-XXXXXX";
        ok = ok && ::mkdtemp(pattern) != nullptr;
        folder = pattern;
        system = new vx::bench::SkinBenchPersistSystem();
        ok = ok && system->Init() && framework.AddSystemService(system);
        catalog = new cQVSkinCatalog();
        ok = ok && catalog->Init() && framework.AddSystemService(catalog);
        cIVXPersistResourceFactory* found = nullptr;
        ok = ok && system->FindObjectFactory(kSkinResourceType, &found) && found != nullptr;
        factory = dynamic_cast<cQVSkinEntryFactory*>(found);
        if (found != nullptr) {
            found->Release();
        }
        ok = ok && factory != nullptr &&
             vx::bench::MakeSkinPackage(*system, *factory, folder + "/hair.package", kGroup, false,
                                        kHairSkins, MakeHair, hair) &&
             vx::bench::MakeSkinPackage(*system, *factory, folder + "/clothes.package", kClothesGroup, false,
                                        kClothes, MakeClothing, clothes) &&
             MakeMaterialPackage();
        failure = ok ? "" : "the packages could not be written";
        if (ok) {
            catalog->GetCategoryCount();
            ok = catalog->AddSegment(hair.segment->AsIVXPersistDBSegment()) &&
                 catalog->AddSegment(clothes.segment->AsIVXPersistDBSegment());
            const uint32_t parsed = catalog->ParseCatalog();
            ok = ok && parsed == kHairSkins + kClothes;
            failure = ok ? "" : "the catalog listed " + std::to_string(parsed) + " entries";
        }
        if (ok) {
            ivector<const cIQVSkinEntry*> all;
            catalog->QuerySkins(&all, 0xFF, 0xFF, nullptr, nullptr, 0, 0x01, 0, nullptr);
            // The outfit's own hair (parts 0x01 of the clothing) is in the catalog too, and in the loop's vector.
            entries.assign(all.begin(), all.end());
            hairStyles = 0;
            for (const cIQVSkinEntry* entry : entries) {
                hairStyles += const_cast<cIQVSkinEntry*>(entry)->AsIQVSkinEntryBase()->GetKey().group == kGroup;
            }
            ok = hairStyles == kHairSkins;
            failure = ok ? "" : "the catalog offers " + std::to_string(hairStyles) + " hair styles";
            outfit = new cQVKivoOutfitData();
            outfit->SetAge(kAge);
            outfit->SetGender(kGender);
            outfit->SetActiveCategory(kCategory);
            for (uint32_t i = 0; i < kClothes; ++i) {
                outfit->AddEntry(kParts[i % 6], i < 6 ? 0x080 : kCategory, clothes.entries[i]);
            }
        }
    }
    ~Environment() { std::filesystem::remove_all(folder); }

    // The override materials live in a package of their own; a record of each key is all they need here.
    bool MakeMaterialPackage() {
        materials = vx::bench::OpenSkinPackage(folder + "/materials.package", true);
        if (materials == nullptr) {
            return false;
        }
        cIVXPersistDBSegment* segment = materials->AsIVXPersistDBSegment();
        for (uint32_t i = 0; i < kClothes; ++i) {
            const uint32_t word = i;
            if (!segment->WriteRecord(Key(0x49596978, kMaterialGroup, 0x200000 + i), &word, sizeof word)) {
                return false;
            }
        }
        return segment->Flush() && system->RegisterDBSegment(segment);
    }

    vx::testing::FakeFrameWork framework;
    bool ok = false;
    std::string failure = "the components did not start";
    std::string folder;
    cKJAutoRefCount<vx::bench::SkinBenchPersistSystem> system;
    cKJAutoRefCount<cQVSkinCatalog> catalog;
    cQVSkinEntryFactory* factory = nullptr;
    vx::bench::tSkinPackage hair;
    vx::bench::tSkinPackage clothes;
    cKJAutoRefCount<cVXDBSegmentPackedFile> materials;
    std::vector<const cIQVSkinEntry*> entries;
    uint32_t hairStyles = 0;
    cKJAutoRefCount<cQVKivoOutfitData> outfit;
};

// Kept to the end of the process (the services stay registered); only its folder is removed after the run.
Environment* sEnvironment = nullptr;

Environment& Shared() {
    if (sEnvironment == nullptr) {
        sEnvironment = new Environment();
    }
    return *sEnvironment;
}

// The current style: number 1001 (family 250, tone 1); the new tone 2 offers its family's style 1002.
const Key kCurrent(kSkinResourceType, kGroup, 0x1000 + 1001);
const Key kExpected(kSkinResourceType, kGroup, 0x1000 + 1002);

cIQVSkinEntryBase* Base(const cIQVSkinEntry* entry) {
    return const_cast<cIQVSkinEntry*>(entry)->AsIQVSkinEntryBase();
}

bool Overlaps(uint32_t a, uint32_t b) {
    return a == 0 || b == 0 || (a & b) != 0;
}

// The catalog's filter and the family rules of steps 2 to 5, over the vector.
Key PlainBestMatch(const std::vector<const cIQVSkinEntry*>& entries, const cQVLID& family, const Key& current,
                   const cQVLID& skinTone, const cQVLID& hairTone) {
    const cIQVSkinEntry* sameFamily = nullptr;
    const cIQVSkinEntry* firstUnflagged = nullptr;
    for (const cIQVSkinEntry* entry : entries) {
        cIQVSkinEntryBase* base = Base(entry);
        if ((base->Age() & kAge) == 0 || (base->Gender() & kGender) == 0 || !Overlaps(base->Species(), 255) ||
            !Overlaps(entry->Outfit(), 0x01) || !Overlaps(entry->Category(), kCategory) ||
            !(entry->SkinTone() == cQVLID::EmptyId || entry->SkinTone() == skinTone) ||
            !(entry->HairTone() == cQVLID::EmptyId || entry->HairTone() == hairTone)) {
            continue;
        }
        if (entry->FamilyId() == family) {
            sameFamily = entry;
            if (base->GetKey() == current) {
                return current;
            }
        }
        if (firstUnflagged == nullptr && (base->Flags() & 1) == 0) {
            firstUnflagged = entry;
        }
    }
    if (sameFamily != nullptr) {
        return Base(sameFamily)->GetKey();
    }
    return firstUnflagged != nullptr ? Base(firstUnflagged)->GetKey() : Key();
}

void BM_GetBestMatchingHairStyle(benchmark::State& state) {
    Environment& shared = Shared();
    if (!shared.ok) {
        state.SkipWithError(shared.failure.c_str());
        return;
    }
    Key found;
    for (auto _ : state) {
        found = nPendra::GetBestMatchingHairStyle(kCategory, kCurrent, kAge, kGender, cQVLID::EmptyId,
                                                  HairTone(2));
        benchmark::DoNotOptimize(found);
    }
    if (found != kExpected) {
        state.SkipWithError("the wrong style was found");
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_BestMatchPlainLoop(benchmark::State& state) {
    Environment& shared = Shared();
    if (!shared.ok) {
        state.SkipWithError(shared.failure.c_str());
        return;
    }
    Key found;
    const cQVLID family = Family(1001);
    for (auto _ : state) {
        found = PlainBestMatch(shared.entries, family, kCurrent, cQVLID::EmptyId, HairTone(2));
        benchmark::DoNotOptimize(found);
    }
    if (found != kExpected) {
        state.SkipWithError("the wrong style was found");
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_GetSegmentsUsed(benchmark::State& state) {
    Environment& shared = Shared();
    if (!shared.ok) {
        state.SkipWithError(shared.failure.c_str());
        return;
    }
    std::vector<cKJAutoRefCount<cIVXPersistDBSegment>> segments;
    for (auto _ : state) {
        nPendra::GetSegmentsUsed(shared.outfit, segments);
        benchmark::DoNotOptimize(segments.data());
    }
    if (segments.size() != 2) {
        state.SkipWithError("the wrong segments were listed");
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_BareFindDBSegment(benchmark::State& state) {
    Environment& shared = Shared();
    if (!shared.ok) {
        state.SkipWithError(shared.failure.c_str());
        return;
    }
    cIVXPersistResourceManager* manager = shared.system->AsIVXPersistResourceManager();
    std::vector<Key> keys;
    for (uint32_t i = 0; i < kClothes; ++i) {
        keys.push_back(shared.clothes.entries[i]);
        keys.emplace_back(0x49596978, kMaterialGroup, 0x200000 + i);
    }
    size_t found = 0;
    for (auto _ : state) {
        found = 0;
        for (const Key& key : keys) {
            cIVXPersistDBSegment* segment = nullptr;
            if (manager->FindDBSegment(key, &segment) && segment != nullptr) {
                ++found;
                segment->Release();
            }
        }
        benchmark::DoNotOptimize(found);
    }
    if (found != keys.size()) {
        state.SkipWithError("a key has no segment");
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

BENCHMARK(BM_GetBestMatchingHairStyle);
BENCHMARK(BM_BestMatchPlainLoop);
BENCHMARK(BM_GetSegmentsUsed);
BENCHMARK(BM_BareFindDBSegment);

} // namespace

BENCHMARK_MAIN();
