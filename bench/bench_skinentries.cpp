// The skin catalog entry factory against expat, in one run, on real package files in the temporary folder:
// 5,000 skin entries with two material overrides each, written through the factory with the persistence
// system running (each entry beside its key list), once in the binary form and once in the XML form.
// - reading every entry through the factory from the binary package: the record opened, the property set
//   read, the key list found through the persistence system (read from the package again in each pass, or
//   kept in its cache) and the entry filled;
// - the same from the XML package;
// - expat parsing the XML twins of the same sets (the text package's records) from memory with handlers
//   that count elements, attributes and text.
// Rates are entries per second; the ratio is ours over expat's.

#include <benchmark/benchmark.h>


#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/VXBenchExpatCount.h"
#include "bench/VXBenchSkinPackages.h"
#include "family/charcore/skins/QVSkinEntryFactory.h"
#include "family/persist/QVPersistCOMDirector.h"
#include "family/persist/QVPersistSystemService.h"
#include "files/VXExpatCOMDirector.h"
#include "files/VXXmlUtilsCOMDirector.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistDB.h"
#include "testing/VXFakeFrameWork.h"
#include "text/KJString.h"

namespace {

using namespace nQVMKRCore;
using Key = cVXPersistResourceKey;

constexpr uint32_t kEntries = 5000;
constexpr uint32_t kBinaryGroup = 0x7F00C0DE;
constexpr uint32_t kTextGroup = 0x7F00C0DF;

cKJAutoRefCount<cQVSkinEntry> MakeSkin(uint32_t i) {
    cKJAutoRefCount<cQVSkinEntry> skin(new cQVSkinEntry());
    skin->SetName(("Skin entry number " + std::to_string(i)).c_str());
    skin->SetAge(uint8_t(1u << (i % 6)));
    skin->SetGender(uint8_t(1 + i % 2));
    skin->SetSpecies(1);
    skin->SetFlags(i % 4 == 0 ? 9 : 8);
    skin->SetGenetic(0.5F);
    skin->SetCreator(cQVLID(0x1234, i, 0, 0x5678));
    skin->SetFamilyId(cQVLID(0xFA, i / 4, 0, 1));
    skin->SetSkinTone(cQVLID(0x70, i % 5, 0, 2));
    skin->SetHairTone(cQVLID(0x80, i % 7, 0, 3));
    skin->SetOutfit(uint8_t(1u << (i % 6)));
    skin->SetCategory(uint16_t(1u << (i % 11)));
    skin->SetShoeType(i % 3);
    skin->SetFitnessType(i % 2);
    skin->SetResourceKey(Key(0xAC4F8687, 0x1C050000, 0x100000 + i));
    skin->SetShapeResourceKey(Key(0xFC6EB1F7, 0x1C050000, 0x100000 + i));
    for (uint32_t o = 0; o < 2; ++o) {
        cKJAutoRefCount<cQVSkinMaterialOverride> material(new cQVSkinMaterialOverride());
        material->SetShapeIndex(o);
        material->SetSubsetName(o == 0 ? "body" : "top");
        material->SetResourceKey(Key(0x49596978, 0x1C050000, 0x200000 + 2 * i + o));
        skin->AddOverride(material);
    }
    return skin;
}

// The framework, the persistence system, the factory and the two packages, made once.
struct Environment {
    Environment() {
        KJGetCOMDllDirector()->AddDirector(GetVXXmlUtilsCOMDirector());
        KJGetCOMDllDirector()->AddDirector(GetVXExpatCOMDirector());
        KJGetCOMDllDirector()->AddDirector(GetQVPersistCOMDirector());
        ok = framework.COM().RealInit();
        char pattern[] = "/tmp/vx-bench-skinentries-XXXXXX";
        ok = ok && ::mkdtemp(pattern) != nullptr;
        folder = pattern;
        system = new vx::bench::SkinBenchPersistSystem();
        ok = ok && system->Init() && framework.AddSystemService(system);
        factory = new cQVSkinEntryFactory();
        ok = ok && system->RegisterObjectFactory(cQVSkinEntryFactory::kCLSID, kSkinResourceType, factory);
        ok = ok && MakePackage(binary, "binary", kBinaryGroup, false) &&
             MakePackage(text, "text", kTextGroup, true);
        ok = ok && vx::bench::ReadSkinRecords(text, xmlTwins);
    }
    ~Environment() {
        for (Package* package : {&binary, &text}) {
            if (package->segment != nullptr) {
                system->UnregisterDBSegment(package->segment->AsIVXPersistDBSegment());
                package->segment->AsIVXPersistDBSegment()->Close();
            }
        }
        std::filesystem::remove_all(folder);
    }

    using Package = vx::bench::tSkinPackage;

    bool MakePackage(Package& package, const char* name, uint32_t group, bool asText) {
        return vx::bench::MakeSkinPackage(*system, *factory, folder + "/" + name + ".package", group, asText, kEntries,
                                          MakeSkin, package);
    }

    vx::testing::FakeFrameWork framework;
    bool ok = false;
    std::string folder;
    cKJAutoRefCount<vx::bench::SkinBenchPersistSystem> system;
    cKJAutoRefCount<cQVSkinEntryFactory> factory;
    Package binary;
    Package text;
    std::vector<std::string> xmlTwins;
};

Environment& Shared() {
    static Environment* const sEnvironment = new Environment();
    return *sEnvironment;
}

void ReadThroughFactory(benchmark::State& state, Environment::Package& package) {
    Environment& shared = Shared();
    if (!shared.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    cIVXPersistDBSegment* db = package.segment->AsIVXPersistDBSegment();
    uint64_t overrides = 0;
    uint32_t read = 0;
    tMaterialOverrideList list;
    for (auto _ : state) {
        state.PauseTiming();
        if (state.range(0) == 0) {
            for (const Key& key : package.keyLists) {
                shared.system->UnregisterResource(key);
            }
        }
        read = 0;
        state.ResumeTiming();
        for (const Key& key : package.entries) {
            cIVXPersistDBRecord* record = nullptr;
            if (!db->OpenRecord(key, &record, cIVXPersistDBSegment::kAccessRead) || record == nullptr) {
                continue;
            }
            cKJAutoRefCount<cIQVSkinEntry> skin;
            if (shared.factory->CreateInstance(record, cIQVSkinEntry::kIID, skin.AsPPVoidParam(), 0,
                                               nullptr)) {
                skin->MaterialOverrides(&list);
                overrides += list.size();
                // Keys by position come through the key list only.
                read += skin->ResourceKey().instance != 0 ? 1 : 0;
            }
            db->CloseRecord(record);
            record->Release();
        }
    }
    if (read != kEntries) {
        state.SkipWithError("not every entry was read with its keys");
    }
    benchmark::DoNotOptimize(overrides);
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
    state.counters["package_bytes"] = double(package.fileSize);
}

void BM_ReadSkinEntriesBinary(benchmark::State& state) {
    ReadThroughFactory(state, Shared().binary);
}

void BM_ReadSkinEntriesXml(benchmark::State& state) {
    ReadThroughFactory(state, Shared().text);
}

void BM_ParseSkinSetsExpat(benchmark::State& state) {
    Environment& shared = Shared();
    if (!shared.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    vx::bench::RunExpatCountPeer(state, shared.xmlTwins);
}

// Argument 0: every key list is read from the package again in each pass; 1: the key lists stay in the
// resource manager's cache after the first pass.
BENCHMARK(BM_ReadSkinEntriesBinary)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ReadSkinEntriesXml)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ParseSkinSetsExpat)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

BENCHMARK_MAIN();
