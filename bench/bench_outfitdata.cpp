// The outfit data record against its peers, in one run, over one record of 60 entry lists of 10 keys
// each (600 distinct keys, the skeleton key besides):
// - GetEntryList of every list against std::unordered_map<uint32_t, std::vector<key>> look-ups of the
//   same entry keys (rates are look-ups per second; the ratio is ours over the map's);
// - FillProperties into a fresh set, the binary write into a memory stream, the binary read into a fresh
//   set and ReadProperties into a fresh record, against expat parsing the XML form of the same set with
//   handlers that only count (rates are records per second);
// - GetOutfitKeysByCategory of every list but the face's (override list first, then the entry list, the
//   keys copied out) against the same through two std::unordered_map tables (ratio ours over the maps');
// - the key positions of FillProperties (cQVKeyIndex) for 600 and for 6,000 distinct keys: the rate per
//   key stays the same when the positions cost the same however long the list grows;
// - SetupShapes of a five-part outfit (the sample character's hair, face, top and bottom, and an accessory
//   of part 32) over the sample installation, every part's old skins parked first, from a warm skin cache
//   against the same with the cache off, where every skin is taken off for good and built again with its
//   materials (rates are dressings per second; the ratio is the cached one's over the other's).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "bench/VXBenchDressing.h"
#include "bench/VXBenchExpatCount.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "files/KJSerializableStream.h"
#include "files/VXExpatCOMDirector.h"
#include "files/VXXmlUtilsCOMDirector.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "testing/VXFakeFrameWork.h"
#include "text/VXPropertySet.h"
#include "text/VXPropertySetSerializerBinary.h"
#include "text/VXPropertySetSerializerXml.h"

namespace {

using namespace nQVMKRCore;
using Key = cVXPersistResourceKey;

constexpr uint16_t kParts[] = {1, 2, 4, 8, 16, 32};
constexpr uint32_t kCategoriesPerPart = 10;
constexpr uint32_t kKeysPerList = 10;

cKJAutoRefCount<cQVKivoOutfitData> MakeOutfit(std::vector<uint32_t>& entryKeys) {
    cKJAutoRefCount<cQVKivoOutfitData> outfit(new cQVKivoOutfitData());
    outfit->SetAge(8);
    outfit->SetGender(1);
    outfit->SetSpecies(1);
    outfit->SetSkinColor(cQVLID(2, 0, 0, 0));
    outfit->SetHairColor(cQVLID(1, 0, 0, 0));
    outfit->SetEyeColor(cQVLID(0x7F00C001, 0, 0, 21));
    outfit->SetCreatorId(cQVLID(0x1234, 5, 6, 0x5678));
    outfit->SetSkeletonKey(Key(0xE519C933, 0x1C0532FA, 0x2C1B));
    uint32_t serial = 0;
    for (uint16_t part : kParts) {
        for (uint32_t c = 0; c < kCategoriesPerPart; ++c) {
            const uint32_t entryKey = cQVKivoOutfitData::EntryKey(part, uint16_t(1u << c));
            tResourceKeyList keys;
            for (uint32_t k = 0; k < kKeysPerList; ++k) {
                keys.emplace_back(0xEBCF3E27, 0x7F00C001, 0x1000 + serial++);
            }
            outfit->SetEntryList(entryKey, keys);
            entryKeys.push_back(entryKey);
        }
    }
    return outfit;
}

// The framework with the XML components, the record and its XML twin, made once.
struct Environment {
    Environment() {
        // The sample installation's components too, for the dressing benchmarks (the directors must be
        // chained before the component object starts).
        vx::bench::AddDressingDirectors();
        KJGetCOMDllDirector()->AddDirector(GetVXXmlUtilsCOMDirector());
        KJGetCOMDllDirector()->AddDirector(GetVXExpatCOMDirector());
        ok = framework.COM().RealInit();
        outfit = MakeOutfit(entryKeys);
        cKJAutoRefCount<cVXPropertySetString> set(new cVXPropertySetString());
        tResourceKeyList keys;
        outfit->FillProperties(*set, &keys);
        propertyCount = set->NumValues();
        cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
        cKJAutoRefCount<cVXPropertySetSerializerXmlT<tVXPropertyKeyStringTraits>> xml(
            new cVXPropertySetSerializerXmlT<tVXPropertyKeyStringTraits>());
        ok = ok && xml->Write(*stream->AsIVXOStream(), *set, false);
        xmlTwin.assign(reinterpret_cast<const char*>(stream->GetDataStart()), stream->GetCurrentSize());
    }

    vx::testing::FakeFrameWork framework;
    bool ok = false;
    cKJAutoRefCount<cQVKivoOutfitData> outfit;
    std::vector<uint32_t> entryKeys;
    uint32_t propertyCount = 0;
    std::string xmlTwin;
};

Environment& Shared() {
    static Environment environment;
    return environment;
}

void BM_GetEntryList(benchmark::State& state) {
    Environment& shared = Shared();
    const cQVKivoOutfitData& outfit = *shared.outfit;
    size_t found = 0;
    for (auto _ : state) {
        for (uint32_t entryKey : shared.entryKeys) {
            const tResourceKeyList* list = outfit.GetEntryList(uint16_t(entryKey), uint16_t(entryKey >> 16));
            benchmark::DoNotOptimize(list);
            found += list != nullptr ? list->size() : 0;
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(shared.entryKeys.size()));
}

void BM_UnorderedMapLookup(benchmark::State& state) {
    Environment& shared = Shared();
    std::unordered_map<uint32_t, std::vector<Key>> map;
    for (uint32_t entryKey : shared.entryKeys) {
        map[entryKey] = *shared.outfit->GetEntryList(uint16_t(entryKey), uint16_t(entryKey >> 16));
    }
    size_t found = 0;
    for (auto _ : state) {
        for (uint32_t entryKey : shared.entryKeys) {
            auto place = map.find(entryKey);
            const std::vector<Key>* list = place != map.end() ? &place->second : nullptr;
            benchmark::DoNotOptimize(list);
            found += list != nullptr ? list->size() : 0;
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(shared.entryKeys.size()));
}

// The lists GetOutfitKeysByCategory finds directly: every part but the face, whose lists are also
// checked against the persistence system.
std::vector<uint32_t> OutfitKeyLists(const Environment& shared) {
    std::vector<uint32_t> keys;
    for (uint32_t entryKey : shared.entryKeys) {
        if ((entryKey & 0xFFFF) != 2) {
            keys.push_back(entryKey);
        }
    }
    return keys;
}

void BM_GetOutfitKeysByCategory(benchmark::State& state) {
    Environment& shared = Shared();
    const std::vector<uint32_t> lists = OutfitKeyLists(shared);
    cQVKivoOutfitData& outfit = *shared.outfit;
    tResourceKeyList keys;
    size_t found = 0;
    for (auto _ : state) {
        for (uint32_t entryKey : lists) {
            bool usedDefault = false;
            found +=
                outfit.GetOutfitKeysByCategory(entryKey >> 16, entryKey & 0xFFFF, keys, true, usedDefault)
                    ? keys.size()
                    : 0;
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(lists.size()));
}

// The same lists copied out of std::unordered_map look-ups, the override table tried first as the record
// does while overrides are in use.
void BM_UnorderedMapOutfitKeys(benchmark::State& state) {
    Environment& shared = Shared();
    const std::vector<uint32_t> lists = OutfitKeyLists(shared);
    std::unordered_map<uint32_t, tResourceKeyList> entries;
    std::unordered_map<uint32_t, tResourceKeyList> overrides;
    for (uint32_t entryKey : lists) {
        entries[entryKey] = *shared.outfit->GetEntryList(uint16_t(entryKey), uint16_t(entryKey >> 16));
    }
    tResourceKeyList keys;
    size_t found = 0;
    for (auto _ : state) {
        for (uint32_t entryKey : lists) {
            auto place = overrides.find(
                cQVKivoOutfitData::OverrideEntryKey(uint16_t(entryKey), uint16_t(entryKey >> 16)));
            if (place == overrides.end()) {
                place = entries.find(entryKey);
            }
            if (place != entries.end()) {
                keys = place->second;
                found += keys.size();
            }
        }
    }
    benchmark::DoNotOptimize(found);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(lists.size()));
}

void BM_OutfitPropertiesRoundTrip(benchmark::State& state) {
    Environment& shared = Shared();
    if (!shared.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    cKJAutoRefCount<cVXPropertySetSerializerBinaryT<tVXPropertyKeyStringTraits>> binary(
        new cVXPropertySetSerializerBinaryT<tVXPropertyKeyStringTraits>());
    for (auto _ : state) {
        cKJAutoRefCount<cVXPropertySetString> written(new cVXPropertySetString());
        tResourceKeyList keys;
        shared.outfit->FillProperties(*written, &keys);
        cKJAutoRefCount<cKJSerializableStream> stream(new cKJSerializableStream());
        cKJAutoRefCount<cVXPropertySetString> read(new cVXPropertySetString());
        if (!binary->Write(*stream->AsIVXOStream(), *written, true) ||
            !binary->Read(*stream->AsIVXIStream(), *read) || read->NumValues() != shared.propertyCount) {
            state.SkipWithError("the set did not come back");
            break;
        }
        cKJAutoRefCount<cQVKivoOutfitData> back(new cQVKivoOutfitData());
        back->ReadProperties(*read, &keys);
        benchmark::DoNotOptimize(back->EntryKeys().size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_ParseOutfitXmlExpat(benchmark::State& state) {
    Environment& shared = Shared();
    if (!shared.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    vx::bench::RunExpatCountPeer(state, {shared.xmlTwin});
}

void BM_KeyIndex(benchmark::State& state) {
    const uint32_t count = uint32_t(state.range(0));
    std::vector<Key> wanted;
    for (uint32_t i = 0; i < count; ++i) {
        wanted.emplace_back(0xEBCF3E27, 0x7F00C001, 0x1000 + i);
    }
    for (auto _ : state) {
        tResourceKeyList keys;
        cQVKeyIndex index(&keys);
        // Each key twice, as lists that share entries ask for them.
        for (const Key& key : wanted) {
            benchmark::DoNotOptimize(index.IndexOf(key));
        }
        for (const Key& key : wanted) {
            benchmark::DoNotOptimize(index.IndexOf(key));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}

vx::bench::cDressingEnvironment& Dressing() {
    static vx::bench::cDressingEnvironment environment(Shared().framework);
    return environment;
}

// One dressing of all parts, each part's old skins parked first.
void Dress(benchmark::State& state, bool cached) {
    vx::bench::cDressingEnvironment& dressing = Dressing();
    if (!dressing.Ready(cached)) {
        state.SkipWithError("the sample installation could not be set up");
        return;
    }
    for (auto _ : state) {
        dressing.Outfit()->SetupShapes(dressing.Skeleton(), 0x001, 0, true, false);
    }
    if (dressing.SkinCount() != 5) {
        state.SkipWithError("the outfit did not put on five skins");
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

void BM_SetupShapesWarmCache(benchmark::State& state) {
    Dress(state, true);
}

void BM_SetupShapesCacheOff(benchmark::State& state) {
    Dress(state, false);
}

} // namespace

BENCHMARK(BM_GetEntryList)->Repetitions(5);
BENCHMARK(BM_UnorderedMapLookup)->Repetitions(5);
BENCHMARK(BM_GetOutfitKeysByCategory)->Repetitions(5);
BENCHMARK(BM_UnorderedMapOutfitKeys)->Repetitions(5);
BENCHMARK(BM_OutfitPropertiesRoundTrip)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_ParseOutfitXmlExpat)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_KeyIndex)->Arg(600)->Arg(6000)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_SetupShapesWarmCache)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_SetupShapesCacheOff)->Unit(benchmark::kMicrosecond)->Repetitions(5);

BENCHMARK_MAIN();
