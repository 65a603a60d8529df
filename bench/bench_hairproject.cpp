// The hair project's BuildExportMap on a catalog of 2,000 hair skins (family C-13 in the colour C-06 among
// others), against the same queries and picks written as plain loops over a vector of those skins (goal:
// at least 0.5x its speed).
// Run in the release preset: build/release/bench/bench_hairproject.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <map>
#include <random>
#include <strings.h>
#include <string>
#include <vector>

#include "app/projects/JQProjectHair.h"
#include "app/projects/tests/JQProjectSkinProgram.h"

namespace {

using nQVMKRCore::cIQVSkinEntry;
using Key = cVXPersistResourceKey;

constexpr uint32_t kGroup = nQVSampleGame::kCharacterGroup;
constexpr uint32_t kCatalogSkins = 2000;
constexpr cQVLID kFamily(kGroup, 0, 0, 13);
constexpr cQVLID kTone(kGroup, 0, 0, 6);
// The plain loops accept this colour as well as kTone, so a skin in either one can be picked.
constexpr cQVLID kDefaultTone(5, 0, 0, 0);

// What the plain loops know of a skin.
struct tPlainSkin {
    uint8_t age;
    uint8_t gender;
    uint8_t species;
    // Zero here, in species or in category means no restriction: the plain loops let such a skin
    // through whatever is asked. Age and gender have no such case and must share a bit with the
    // query.
    uint8_t outfit;
    uint16_t category;
    uint32_t flags;
    cQVLID family;
    cQVLID hairTone;
    // A bare pointer that holds no reference, so the entry must outlive this record.
    const cIQVSkinEntry* skin;
};

struct tBench {
    tBench() { ready = Start(); }
    ~tBench() {
        // Members are destroyed only after this body has run, so without this line the project
        // would still hold its reference while the program stops.
        project = nullptr;
        program.Stop();
    }
    // 2,000 hair skins of three families in three colours, every age set and category, in a package of
    // their own.
    bool Start() {
        VX_PROGRAM_CHECK(program.Start());
        VX_PROGRAM_CHECK(program.Open(program.Layout().userDataDir, "BenchHair"));
        cIVXPersistDBSegment* segment = program.mPackages.back();
        const std::vector<uint32_t> categories = program.mSkins->GetCategoryValues();
        const cQVLID families[] = {kFamily, cQVLID(kGroup, 0, 0, 0x71), cQVLID(kGroup, 0, 0, 0x72)};
        const cQVLID tones[] = {kTone, kDefaultTone, cQVLID(kGroup, 0, 0, 0x73)};
        // The fixed seed gives the same draws on every run, so results of different runs stay
        // comparable.
        std::mt19937 random(11);
        for (uint32_t index = 0; index < kCatalogSkins; ++index) {
            cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> skin(new nQVMKRCore::cQVSkinEntry());
            // Gives 1 to 63, so at least one of the six low age bits is set: a remainder of 0
            // gives 0x01, and 62 gives 0x3F, all six.
            skin->SetAge(static_cast<uint8_t>((random() % 0x3F) + 1));
            // Gives 1, 2 or 3; the values 1 and 3 contain the bit 0x01 that the plain loops ask
            // for.
            skin->SetGender(static_cast<uint8_t>(1 + random() % 3));
            skin->SetSpecies(1);
            skin->SetOutfit(0x01);
            // Two draws joined by OR: the skin covers two categories, or one when both draws
            // agree. The order in which the draws are evaluated does not change the result.
            skin->SetCategory(static_cast<uint16_t>(categories[random() % categories.size()] |
                                                    categories[random() % categories.size()]));
            skin->SetFamilyId(families[random() % std::size(families)]);
            skin->SetHairTone(tones[random() % std::size(tones)]);
            // About a quarter of the skins get 0x04, the flag the fallback pick in the plain loops
            // requires.
            skin->SetFlags(random() % 4 == 0 ? 0x04 : 0);
            // The numbers 1000 to 2999 keep the keys distinct within this group.
            skin->SetKey(Key(nQVMKRCore::kSkinResourceType, 0x7E00C000, 1000 + index, 0));
            VX_PROGRAM_CHECK(program.mSkins->AddEntry(skin->AsIQVSkinEntryBase(), segment));
        }
        ivector<const cIQVSkinEntry*> all;
        // The order of this answer becomes the order of `plain`, which decides the pick where
        // several skins qualify.
        program.mSkins->QuerySkins(&all, 0x3F, 0x03, nullptr, nullptr, 0, 0, 0, nullptr);
        for (const cIQVSkinEntry* skin : all) {
            nQVMKRCore::cIQVSkinEntryBase* base = const_cast<cIQVSkinEntry*>(skin)->AsIQVSkinEntryBase();
            plain.push_back({base->Age(), base->Gender(), base->Species(), skin->Outfit(), skin->Category(),
                             base->Flags(), skin->FamilyId(), skin->HairTone(), skin});
        }
        project = new nPendra::cJQProjectHair();
        project->SetName("Hair");
        project->SetGender(0x01);
        project->SetTemplateFamilyId(kFamily);
        cKJAutoRefCount<nQVMKRCore::cIQVHairToneEntry> tone;
        // Group and number are those of kTone, so the project and the plain loops look for the
        // same colour.
        VX_PROGRAM_CHECK(program.mPersist->GetResource(Key(nQVMKRCore::kHairToneResourceType, kGroup, 6, 0),
                                                       nQVMKRCore::cIQVHairToneEntry::kIID, tone.AsPPVoidParam(), 0,
                                                       nullptr));
        project->SetTemplateTone(tone);
        // The query can also return skins that the loop above did not add, hence a lower bound and
        // not an exact count.
        return plain.size() >= kCatalogSkins;
    }

    nJQSkinTest::SkinProjectProgram program;
    cKJAutoRefCount<nPendra::cJQProjectHair> project;
    std::vector<tPlainSkin> plain;
    bool ready = false;
};

// Built on the first call and shared by both benchmarks; each calls it before its timed loop, so
// filling the catalog is not measured.
tBench& Bench() {
    static tBench bench;
    return bench;
}

void ExportMapOurs(benchmark::State& state) {
    tBench& bench = Bench();
    if (!bench.ready) {
        state.SkipWithError("the catalog was not filled");
        return;
    }
    for (auto _ : state) {
        bench.project->BuildExportMap();
        benchmark::DoNotOptimize(bench.project->ExportMap().size());
    }
    state.counters["entries"] = static_cast<double>(bench.project->ExportMap().size());
}

void ExportMapPlain(benchmark::State& state) {
    tBench& bench = Bench();
    if (!bench.ready) {
        state.SkipWithError("the catalog was not filled");
        return;
    }
    // Values and names are read by the same index below, so the two lists must run in parallel.
    // They are fetched before the timed loop.
    const std::vector<uint32_t> values = bench.program.mSkins->GetCategoryValues();
    const std::vector<const char*> names = bench.program.mSkins->GetCategoryNames();
    const uint32_t naked = bench.program.mSkins->GetNakedCategory();
    std::vector<const tPlainSkin*> found;
    std::map<uint32_t, std::pair<uint32_t, const cIQVSkinEntry*>> map;
    for (auto _ : state) {
        map.clear();
        // Bit 0x20 is not queried, so a skin whose only age is 0x20 is never found.
        for (uint32_t age : {0x01u, 0x02u, 0x04u, 0x08u, 0x10u}) {
            for (size_t index = 0; index < values.size(); ++index) {
                const uint32_t category = values[index];
                if ((category == 0x100 && age != 0x08) || category == naked ||
                    strcasecmp(names[index], "tryon") == 0) {
                    continue;
                }
                found.clear();
                for (const tPlainSkin& skin : bench.plain) {
                    if ((skin.age & age) != 0 && (skin.gender & 0x01) != 0 &&
                        (skin.species == 0 || (skin.species & 1) != 0) && (skin.outfit == 0 || (skin.outfit & 1) != 0) &&
                        (skin.category == 0 || (skin.category & category) != 0)) {
                        found.push_back(&skin);
                    }
                }
                const tPlainSkin* chosen = nullptr;
                // There is no break, so the last skin of the wanted family in an accepted colour
                // wins.
                for (const tPlainSkin* skin : found) {
                    if (skin->family == kFamily && (skin->hairTone == kDefaultTone || skin->hairTone == kTone)) {
                        chosen = skin;
                    }
                }
                // Runs only when the family gave nothing, and stops at the first flagged skin in
                // an accepted colour, whatever its family.
                for (size_t at = 0; chosen == nullptr && at < found.size(); ++at) {
                    if ((found[at]->hairTone == kDefaultTone || found[at]->hairTone == kTone) &&
                        (found[at]->flags & 0x04) != 0) {
                        chosen = found[at];
                    }
                }
                if (chosen != nullptr) {
                    // The key holds the age in the low byte and the skin's whole category mask
                    // above it: age 0x08 and mask 0x0003 give 0x000308. A skin picked for both of
                    // its categories therefore makes one entry per age, and a later pick with the
                    // same key replaces the earlier one.
                    map[age | ((uint32_t{chosen->category} << 8) & 0xFFFF00)] = {age, chosen->skin};
                }
            }
        }
        benchmark::DoNotOptimize(map.size());
    }
    // The map still holds the last iteration's result; the other benchmark reports the same
    // counter, so the two sizes can be compared.
    state.counters["entries"] = static_cast<double>(map.size());
}

BENCHMARK(ExportMapOurs)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(ExportMapPlain)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
