// The skin catalog against its peers, in one run, over real package files in the temporary folder:
// 20,000 skins written through the entry factory with the persistence system running (each beside its key
// list), once in the binary form (the catalog's package) and once in the XML form (for the XML twins).
// - QuerySkins for one outfit bit (an adult of the first gender, the three casual categories) against the
//   same selection from an in-memory sqlite3 table indexed by outfit bit and key, through a prepared
//   statement that returns the rows in key order;
// - ParseCatalog of the binary package with the resource cache emptied before each pass (every entry and
//   key list read from the package again) against expat parsing the XML twins from memory with handlers
//   that count elements, attributes and text.
// Rates are entries (queries: matches) per second; the ratio is ours over the peer's.

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/VXBenchExpatCount.h"
#include "bench/VXBenchSkinPackages.h"
#include "family/charcore/skins/QVSkinCatalog.h"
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

// Four benchmarks draw on one Environment, which Shared() builds on first use, before any timed
// loop. Its constructor starts the services, writes the packages, fills the catalog and builds the
// sqlite table; once ok turns false the later steps that can fail are skipped, and a benchmark
// that finds it false reports an error and returns. RowOf is the one source of the age, gender,
// outfit and category values, so the packages, the table and the expected match count agree. The
// query benchmarks check their counts only after timing, and main removes the folder last.
constexpr uint32_t kSkins = 20000;
constexpr uint32_t kBinaryGroup = 0x7F00C0E0;
constexpr uint32_t kTextGroup = 0x7F00C0E1;
// RowOf sets this bit in every age, so the age filter is evaluated but rejects no skin; gender,
// outfit and category do the narrowing.
constexpr uint8_t kAge = 0x08;
constexpr uint8_t kGender = 0x01;
constexpr uint8_t kOutfit = 0x04;
// Covers bits 0 to 2 of the eleven category bits, so it accepts the skins whose i % 11 is 0, 1 or
// 2.
constexpr uint16_t kCategories = 0x007;

struct tSkinRow {
    uint8_t age;
    uint8_t gender;
    uint8_t outfit;
    uint16_t category;
};

// The values follow from i alone, so any side can recompute a row instead of storing it. For i = 8
// the age is 0x08 | 0x04 = 0x0C, the gender 1 + 1 % 2 = 2, the outfit 0x04 and the category 1 << 8
// = 0x100.
tSkinRow RowOf(uint32_t i) {
    return {uint8_t(0x08 | (1u << (i % 6))), uint8_t(1 + (i / 6) % 2), uint8_t(1u << (i % 6)),
            uint16_t(1u << (i % 11))};
}

cKJAutoRefCount<cQVSkinEntry> MakeSkin(uint32_t i) {
    const tSkinRow row = RowOf(i);
    cKJAutoRefCount<cQVSkinEntry> skin(new cQVSkinEntry());
    skin->SetName(("Skin entry number " + std::to_string(i)).c_str());
    skin->SetAge(row.age);
    skin->SetGender(row.gender);
    skin->SetSpecies(1);
    skin->SetOutfit(row.outfit);
    skin->SetCategory(row.category);
    // Integer division gives four successive skins the same family id: 0 to 3 share one, 4 to 7
    // the next.
    skin->SetFamilyId(cQVLID(0xFA, i / 4, 0, 1));
    skin->SetResourceKey(Key(0xAC4F8687, 0x1C050000, 0x100000 + i));
    cKJAutoRefCount<cQVSkinMaterialOverride> material(new cQVSkinMaterialOverride());
    material->SetSubsetName("body");
    material->SetResourceKey(Key(0x49596978, 0x1C050000, 0x200000 + i));
    skin->AddOverride(material);
    return skin;
}

struct Environment {
    Environment() {
        KJGetCOMDllDirector()->AddDirector(GetVXXmlUtilsCOMDirector());
        KJGetCOMDllDirector()->AddDirector(GetVXExpatCOMDirector());
        KJGetCOMDllDirector()->AddDirector(GetQVPersistCOMDirector());
        ok = framework.COM().RealInit();
        // mkdtemp replaces the X characters in place, so this must be a writable array and folder
        // may be copied from it only after the call. If an earlier step failed, folder keeps the
        // literal template, which names no folder made here.
        char pattern[] = "/tmp/vx-bench-skincatalog-XXXXXX";
        ok = ok && ::mkdtemp(pattern) != nullptr;
        folder = pattern;
        system = new vx::bench::SkinBenchPersistSystem();
        ok = ok && system->Init() && framework.AddSystemService(system);
        catalog = new cQVSkinCatalog();
        ok = ok && catalog->Init() && framework.AddSystemService(catalog);
        cIVXPersistResourceFactory* found = nullptr;
        // The lookup comes after the catalog's start because this constructor registers no skin
        // factory itself.
        ok = ok && system->FindObjectFactory(kSkinResourceType, &found) && found != nullptr;
        factory = dynamic_cast<cQVSkinEntryFactory*>(found);
        // Gives back the reference from the lookup, also when the cast failed. The factory member
        // is a plain pointer and holds no reference of its own.
        if (found != nullptr) {
            found->Release();
        }
        ok = ok && factory != nullptr && MakePackage(binary, "binary", kBinaryGroup, false) &&
             MakePackage(text, "text", kTextGroup, true);
        if (ok) {
            // The XML records must be copied into memory before the text segment is unregistered
            // below; the expat benchmark then needs no file access.
            ok = vx::bench::ReadSkinRecords(text, xmlTwins);
            system->UnregisterDBSegment(text.segment->AsIVXPersistDBSegment());
            // The catalog lists the binary package only.
            catalog->GetCategoryCount();
            // A count other than 20,000 fails the set-up, so no benchmark runs on a partly filled
            // catalog.
            ok = ok && catalog->AddSegment(binary.segment->AsIVXPersistDBSegment()) &&
                 catalog->ParseCatalog() == kSkins;
        }
        ok = ok && MakeTable();
    }
    ~Environment() {
        // The statement goes first, since sqlite3_close refuses to close a connection that still
        // has unfinalized statements. Both calls accept null, which covers a set-up that stopped
        // before MakeTable.
        sqlite3_finalize(statement);
        sqlite3_close(database);
        std::filesystem::remove_all(folder);
    }

    using Package = vx::bench::tSkinPackage;

    bool MakePackage(Package& package, const char* name, uint32_t group, bool asText) {
        return vx::bench::MakeSkinPackage(*system, *factory, folder + "/" + name + ".package", group, asText, kSkins,
                                          MakeSkin, package);
    }

    // One row per skin and outfit bit, indexed by bit and key, as the catalog's per-bit tables are.
    bool MakeTable() {
        if (sqlite3_open(":memory:", &database) != SQLITE_OK) {
            return false;
        }
        // The index starts with bit and continues with the key columns in the order of the query's
        // ORDER BY, so for one fixed bit sqlite can walk the index in key order without sorting.
        const char* schema =
            "CREATE TABLE skins(bit INTEGER, type INTEGER, grp INTEGER, res INTEGER, inst INTEGER, age INTEGER,"
            " gender INTEGER, species INTEGER, outfit INTEGER, category INTEGER);"
            "CREATE INDEX skins_by_bit ON skins(bit, type, grp, res, inst);";
        if (sqlite3_exec(database, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
            return false;
        }
        // One transaction around all the inserts spares sqlite a commit for each of the 20,000
        // rows.
        sqlite3_exec(database, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(database, "INSERT INTO skins VALUES(?1, ?2, ?3, 0, ?4, ?5, ?6, 1, ?7, ?8)", -1, &insert,
                           nullptr);
        for (uint32_t i = 0; i < kSkins; ++i) {
            const tSkinRow row = RowOf(i);
            // Each outfit has exactly one bit set, so it serves as the bit column unchanged and
            // each skin needs just one row.
            sqlite3_bind_int(insert, 1, row.outfit);
            sqlite3_bind_int64(insert, 2, kSkinResourceType);
            sqlite3_bind_int64(insert, 3, kBinaryGroup);
            sqlite3_bind_int64(insert, 4, 0x1000 + i);
            sqlite3_bind_int(insert, 5, row.age);
            sqlite3_bind_int(insert, 6, row.gender);
            sqlite3_bind_int(insert, 7, row.outfit);
            sqlite3_bind_int(insert, 8, row.category);
            if (sqlite3_step(insert) != SQLITE_DONE) {
                sqlite3_finalize(insert);
                return false;
            }
            // A stepped statement must be reset before it can be bound again. Reset keeps the old
            // bindings, but the next pass overwrites all eight.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr);
        // A zero parameter switches its filter off, and a stored zero matches any request.
        // Numbered parameters are bound once however often they appear: ?1 serves both the index
        // lookup and the outfit test.
        return sqlite3_prepare_v2(database,
                                  "SELECT inst FROM skins WHERE bit = ?1 AND (age & ?2) != 0 AND (gender & ?3) != 0"
                                  " AND (?4 = 0 OR species = 0 OR (species & ?4) != 0)"
                                  " AND (?1 = 0 OR outfit = 0 OR (outfit & ?1) != 0)"
                                  " AND (?5 = 0 OR category = 0 OR (category & ?5) != 0)"
                                  " ORDER BY bit, type, grp, res, inst",
                                  -1, &statement, nullptr) == SQLITE_OK;
    }

    vx::testing::FakeFrameWork framework;
    bool ok = false;
    std::string folder;
    cKJAutoRefCount<vx::bench::SkinBenchPersistSystem> system;
    cKJAutoRefCount<cQVSkinCatalog> catalog;
    cQVSkinEntryFactory* factory = nullptr;
    Package binary;
    Package text;
    std::vector<std::string> xmlTwins;
    sqlite3* database = nullptr;
    sqlite3_stmt* statement = nullptr;
};

// Kept to the end of the process (the services stay registered); only its folder is removed after the run.
Environment* sEnvironment = nullptr;

Environment& Shared() {
    if (sEnvironment == nullptr) {
        sEnvironment = new Environment();
    }
    return *sEnvironment;
}

// The matches of the query, the same for both sides.
size_t ExpectedMatches() {
    // Species is not tested, as both queries pass 0 for it. Outfit and gender leave i % 12 == 2,
    // and the categories leave i % 11 below 3, so every 132 skins hold three matches (2, 110,
    // 122). The 151 full blocks give 453 and skin 19,934 one more: 454.
    size_t count = 0;
    for (uint32_t i = 0; i < kSkins; ++i) {
        const tSkinRow row = RowOf(i);
        count += (row.outfit & kOutfit) != 0 && (row.age & kAge) != 0 && (row.gender & kGender) != 0 &&
                         (row.category & kCategories) != 0
                     ? 1
                     : 0;
    }
    return count;
}

void BM_QuerySkinsOneOutfitBit(benchmark::State& state) {
    Environment& shared = Shared();
    if (!shared.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    ivector<const cIQVSkinEntry*> found;
    for (auto _ : state) {
        shared.catalog->QuerySkins(&found, kAge, kGender, nullptr, nullptr, 0, kOutfit, kCategories, nullptr);
        benchmark::DoNotOptimize(found.data());
    }
    // The size is that of the last pass. It equals the expected count only if each query replaces
    // the previous result, since found is not cleared in the loop.
    if (found.size() != ExpectedMatches() || found.empty()) {
        state.SkipWithError("the query found the wrong skins");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(found.size()));
}

void BM_QuerySkinsSqlite(benchmark::State& state) {
    Environment& shared = Shared();
    if (!shared.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    std::vector<int64_t> found;
    for (auto _ : state) {
        found.clear();
        sqlite3_stmt* statement = shared.statement;
        sqlite3_bind_int(statement, 1, kOutfit);
        sqlite3_bind_int(statement, 2, kAge);
        sqlite3_bind_int(statement, 3, kGender);
        sqlite3_bind_int(statement, 4, 0);
        sqlite3_bind_int(statement, 5, kCategories);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            found.push_back(sqlite3_column_int64(statement, 0));
        }
        // Ends the finished run so that the next pass may bind and step the same prepared
        // statement.
        sqlite3_reset(statement);
        benchmark::DoNotOptimize(found.data());
    }
    if (found.size() != ExpectedMatches()) {
        state.SkipWithError("sqlite found the wrong rows");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(found.size()));
}

void BM_ParseCatalogPackage(benchmark::State& state) {
    Environment& shared = Shared();
    if (!shared.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    uint32_t parsed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Entries and key lists are dropped from the cache while the clock stands still, so only
        // the parse is timed.
        for (const Key& key : shared.binary.entries) {
            shared.system->UnregisterResource(key);
        }
        for (const Key& key : shared.binary.keyLists) {
            shared.system->UnregisterResource(key);
        }
        state.ResumeTiming();
        parsed = shared.catalog->ParseCatalog();
    }
    if (parsed != kSkins) {
        state.SkipWithError("not every entry was listed");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kSkins);
}

void BM_ParseSkinTwinsExpat(benchmark::State& state) {
    Environment& shared = Shared();
    if (!shared.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    vx::bench::RunExpatCountPeer(state, shared.xmlTwins);
}

// Each benchmark is repeated five times, and the library adds the mean, median and deviation of
// the runs.
BENCHMARK(BM_QuerySkinsOneOutfitBit)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_QuerySkinsSqlite)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_ParseCatalogPackage)->Unit(benchmark::kMillisecond)->Repetitions(5);
BENCHMARK(BM_ParseSkinTwinsExpat)->Unit(benchmark::kMillisecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // No Environment exists if no benchmark ran, for example when a filter matched none. The
    // error_code overload keeps a failed removal from throwing out of main.
    if (sEnvironment != nullptr) {
        std::error_code error;
        std::filesystem::remove_all(sEnvironment->folder, error);
    }
    return 0;
}
