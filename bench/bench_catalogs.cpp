// The catalogs against their peers, in one run, on real package files in the temporary folder:
// - `ParseCatalog` of the pattern catalog over a package of 5,000 pattern entries of the five kinds (XML
//   records as the catalog's factory writes them, the package's default compression), every entry read
//   again from the package (the resource manager's cache emptied before each parse), against expat
//   parsing the same record texts from memory with handlers that count elements, attributes and text;
// - `QueryMaterials` of the material catalog over 50,000 model-material entries parsed from a package,
//   both query forms (object, model and subset; model and subset), against an indexed in-memory sqlite3
//   table of the same entries answering the same queries through prepared statements.
// Rates are entries (records or query results' queries) per second; the ratio is ours over the peer's.

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "bench/VXBenchExpatCount.h"
#include "family/common/QVMaterialCatalog.h"
#include "family/common/QVPatternCatalog.h"
#include "files/VXExpatCOMDirector.h"
#include "files/VXXmlUtilsCOMDirector.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "testing/VXFakeFrameWork.h"
#include "text/KJString.h"

namespace {

using Key = cVXPersistResourceKey;

constexpr uint32_t kPatternEntries = 5000;
constexpr uint32_t kMaterialEntries = 50000;
// One iteration of a query benchmark answers the whole set, so its reported time is for 4,096
// queries; the items rate divides that out.
constexpr uint32_t kQueries = 4096;
constexpr uint32_t kGroup = 0x7F00C0DE;
// Indexed by `i % 5`, in the order of the cases in `MakePattern`. Reordering one without the other
// would store objects under another kind's resource type.
constexpr uint32_t kPatternTypes[] = {0xCCA8E925, 0xACA8EA06, 0x2CB230B8, 0x6D619378, 0x4DCADB7E};

std::string Text(const char* stem, uint32_t number) {
    return std::string(stem) + std::to_string(number);
}

// Writes `resource` into a new record of `segment` through `factory`.
bool Store(cIVXPersistDBSegment* segment, cIVXPersistResourceFactory& factory, cIVXPersistResource* resource,
           const Key& key) {
    // The resource carries the same key as the record it is written to.
    resource->SetKey(key);
    cIVXPersistDBRecord* record = nullptr;
    if (!segment->CreateNewRecord(key, &record) || record == nullptr) {
        return false;
    }
    // The record is closed even when the write failed, which is why both results are kept and
    // joined only at the end; a single && chain would skip the close.
    const bool written = factory.Write(resource, record);
    const bool closed = segment->CloseRecord(record);
    // The record came back through a raw pointer, so its reference is given back by hand, after
    // the close.
    record->Release();
    return written && closed;
}

// Builds one entry whose content depends on `i` alone, so each run writes the same package. The
// case sets the fields of its kind, and the fields common to the kinds follow the switch. For
// example 7 gives kind 2, a fence with rail "fence_rail_7", walk-over flag 1 and cost 17.
cKJAutoRefCount<cQVPatternBase> MakePattern(uint32_t i) {
    const uint32_t kind = i % 5;
    cKJAutoRefCount<cQVPatternBase> entry;
    switch (kind) {
    case 0: {
        auto* product = new cQVProductPatternEntry();
        // Only multiples of five come here, so the parity of `i` alternates from one product entry
        // to the next: 0 is a floor, 5 a wall, 10 a floor.
        product->cQVPatternBase::SetType(i % 2 == 0 ? cIQVPatternEntryBase::kPatternFloor
                                                    : cIQVPatternEntryBase::kPatternWall);
        product->SetMaterialName(Text("floor_material_", i).c_str());
        product->SetFileName(Text("Patterns/Floors/floor_", i).append(".bmp").c_str());
        // Among multiples of five only 0, 20, 40 and so on divide by four, so one product entry in
        // four is "tile" and the other three are "wood".
        product->SetSubsort(i % 4 == 0 ? "tile" : "wood");
        product->SetSurfaceType("hard");
        product->SetBrightness(i % 7);
        product->SetRoutingCost(1.5F);
        product->SetShowInCatalog(1);
        entry = product;
        break;
    }
    case 1: {
        auto* roof = new cQVRoofPatternEntry();
        roof->SetTextureTop(Text("roof_top_", i).c_str());
        roof->SetTextureTopBump(Text("roof_top_bump_", i).c_str());
        roof->SetTextureUnder(Text("roof_under_", i).c_str());
        roof->SetTextureEdges(Text("roof_edges_", i).c_str());
        roof->SetTextureTrim(Text("roof_trim_", i).c_str());
        roof->SetMayUseBump(1);
        entry = roof;
        break;
    }
    case 2: {
        auto* fence = new cQVFenceEntry();
        fence->SetRail(Text("fence_rail_", i).c_str());
        fence->SetDiagRail(Text("fence_diagrail_", i).c_str());
        fence->SetPost(Text("fence_post_", i).c_str());
        fence->SetHeight(1.25F);
        fence->SetMayWalkOver(i % 2);
        fence->SetShowInCatalog(1);
        entry = fence;
        break;
    }
    case 3: {
        auto* canh = new cQVCANHEntry();
        canh->SetModelName(Text("canh_model_", i).c_str());
        canh->SetSort("plants");
        canh->SetPlacementSurface(2);
        canh->SetShowInCatalog(1);
        canh->SetAllowedInLot(1);
        canh->SetThumbnailGroupID(0x7F001111);
        canh->SetThumbnailInstanceID(i);
        entry = canh;
        break;
    }
    default:
        // Kind 4 has no fields of its own here; it gets just the common ones below.
        entry = new cQVTerrainPaintEntry();
        break;
    }
    // Set through the base class, once for the five kinds. The cost runs from 10 to 99 and then
    // starts again: entry 89 costs 99, entry 90 costs 10.
    entry->SetName(Text("Pattern entry number ", i).c_str());
    entry->SetDescription(Text("A catalog entry of the benchmark, with a sentence of description, ", i).c_str());
    entry->SetCost(10 + i % 90);
    entry->SetID(i);
    return entry;
}

// The framework, its resource manager and the two packages, made once.
struct Environment {
    // Each step runs only while `ok` still holds, since && skips the rest after a failure. The
    // packages come last because they need the folder, and because they are registered with the
    // manager set up before them.
    Environment() {
        KJGetCOMDllDirector()->AddDirector(GetVXXmlUtilsCOMDirector());
        KJGetCOMDllDirector()->AddDirector(GetVXExpatCOMDirector());
        ok = framework.COM().RealInit();
        // A writable array, because mkdtemp replaces the six X characters in place; the folder
        // name is copied out only after that call.
        char pattern[] = "/tmp/vx-bench-catalogs-XXXXXX";
        ok = ok && ::mkdtemp(pattern) != nullptr;
        folder = pattern;
        manager = new cVXPersistResourceManager();
        ok = ok && manager->Init() && framework.AddSystemService(manager);
        patterns = new cQVPatternCatalog();
        ok = ok && patterns->Init();
        ok = ok && MakePatternPackage() && MakeMaterialPackage();
    }
    ~Environment() {
        cVXDBSegmentPackedFile* const packages[] = {patternPackage, materialPackage};
        for (cVXDBSegmentPackedFile* segment : packages) {
            if (segment != nullptr) {
                manager->UnregisterDBSegment(segment->AsIVXPersistDBSegment());
                segment->AsIVXPersistDBSegment()->Close();
            }
        }
        std::filesystem::remove_all(folder);
    }

    // Opens a package for writing or for reading, and returns null when any of the three steps
    // fails, so callers must test the result. The steps run in this order and stop at the first
    // failure.
    cKJAutoRefCount<cVXDBSegmentPackedFile> OpenPackage(const std::string& path, bool forWriting) {
        cKJAutoRefCount<cVXDBSegmentPackedFile> segment(new cVXDBSegmentPackedFile());
        cIVXPersistDBSegment* db = segment->AsIVXPersistDBSegment();
        if (!db->Init() || !db->SetPath(cKJString(path.c_str())) || !db->Open(true, forWriting)) {
            return nullptr;
        }
        return segment;
    }

    // Writes the package, closes it, opens it again for reading and registers that second segment
    // with the manager. The record texts for expat are then copied out of it, so both sides work
    // on the same bytes.
    bool MakePatternPackage() {
        const std::string path = folder + "/patterns.package";
        {
            // The writer lives only in this block: it is closed and let go before the same path is
            // opened for reading.
            cKJAutoRefCount<cVXDBSegmentPackedFile> writer = OpenPackage(path, true);
            if (writer == nullptr) {
                return false;
            }
            cQVProductPatternFactory factory;
            // The factory is a local object, so it takes a reference of its own; paired AddRef and
            // Release calls made on it while writing then cannot bring its count to zero.
            factory.AddRef();
            for (uint32_t i = 0; i < kPatternEntries; ++i) {
                cKJAutoRefCount<cQVPatternBase> entry = MakePattern(i);
                // The instance number is different for each entry, so no two records share a key:
                // entry 7 takes the third type and instance 0x1007.
                const Key key(kPatternTypes[i % 5], kGroup, 0x1000 + i);
                if (!Store(writer->AsIVXPersistDBSegment(), factory, static_cast<cIQVPatternEntryBase*>(entry),
                           key)) {
                    return false;
                }
            }
            writer->AsIVXPersistDBSegment()->Close();
        }
        patternPackage = OpenPackage(path, false);
        if (patternPackage == nullptr || !manager->RegisterDBSegment(patternPackage->AsIVXPersistDBSegment())) {
            return false;
        }
        // The peer's input: the same record texts, read from the package once.
        cIVXPersistDBSegment* db = patternPackage->AsIVXPersistDBSegment();
        cVXPersistResourceKeyList keys;
        db->GetResourceKeyList(&keys, nullptr);
        for (const Key& key : keys) {
            // The key list is asked for without a filter, so records that are not patterns are
            // passed over here.
            if (!QVIsPatternResourceType(key.type)) {
                continue;
            }
            // The buffer is made as large as the stored record size, and the text is then cut to
            // the size left in `size` after the read.
            std::string bytes(db->GetRecordSize(key), '\0');
            uint32_t size = static_cast<uint32_t>(bytes.size());
            if (!db->ReadRecord(key, bytes.data(), size)) {
                return false;
            }
            bytes.resize(size);
            patternTexts.push_back(std::move(bytes));
        }
        patternFileSize = std::filesystem::file_size(path);
        // A missing or extra text fails the set-up, so the rates of the two sides cannot come from
        // different numbers of records.
        return patternTexts.size() == kPatternEntries;
    }

    // Works like `MakePatternPackage`, but also parses the package into the catalog here, because
    // only the queries are timed later. What each entry holds is kept in `materials` as well, to
    // fill the sqlite3 table and to draw the queries from.
    bool MakeMaterialPackage() {
        const std::string path = folder + "/materials.package";
        // The fixed seed makes the same states and creators on each run. Each entry draws twice,
        // first its state and then its creator, so another draw in the loop would change the
        // values after it.
        std::mt19937 random(7);
        {
            cKJAutoRefCount<cVXDBSegmentPackedFile> writer = OpenPackage(path, true);
            if (writer == nullptr) {
                return false;
            }
            cQVModelMaterialEntryFactory factory;
            factory.AddRef();
            // 2,500 objects of two models with ten subsets each; a fifth of the subsets have two materials.
            for (uint32_t i = 0; i < kMaterialEntries; ++i) {
                // The three numbers are nested parts of `i`: entry 37 is object 1, model 1 and
                // subset 7, which makes "Object_Shadow_1_cres" with "subset7".
                const uint32_t object = i / 20;
                const uint32_t model = (i / 10) % 2;
                const uint32_t subset = i % 10;
                cKJAutoRefCount<cQVModelMaterialEntry> entry(new cQVModelMaterialEntry());
                // The step keeps the objects' GUIDs distinct; object 1 gets 0x0C001EEF.
                entry->SetObjectGUID(0x0C000000 + object * 7919);
                entry->SetModelName(Text(model == 0 ? "Object_Body_" : "Object_Shadow_", object).append("_cres"));
                // Subsets 8 and 9 become "SUBSET2" and "SUBSET3", which differ only in case from
                // the names of subsets 2 and 3. A lookup that ignores case therefore finds two
                // entries for those names.
                entry->SetSubsetName(subset < 8 ? Text("subset", subset) : Text("SUBSET", subset - 6));
                entry->SetName(Text("material_", i).c_str());
                // The conversion comes before the subtraction so that it is done on signed
                // numbers: the state runs from -1 to 2.
                entry->SetObjectStateIndex(int32_t(random() % 4) - 1);
                entry->SetDefaultMaterial(subset % 3 == 0);
                const uint32_t words[4] = {uint32_t(random() % 3), 0, 0, 0};
                const cQVLID creator(words);
                entry->SetCreator(creator);
                if (!Store(writer->AsIVXPersistDBSegment(), factory,
                           static_cast<cIQVModelMaterialEntryBase*>(static_cast<cQVMaterialBase*>(entry)),
                           Key(cQVModelMaterialEntry::kResourceType, kGroup, 0x100000 + i))) {
                    return false;
                }
                // Read back through the entry's getters, so the peer's table holds the names as
                // the entry reports them. The creator is kept as the first word alone, since the
                // other three are zero.
                materials.push_back({entry->ObjectGUID(), entry->ModelName(), entry->SubsetName(),
                                     entry->AsIQVMaterialEntryBase()->Name(), words[0]});
            }
            writer->AsIVXPersistDBSegment()->Close();
        }
        materialPackage = OpenPackage(path, false);
        if (materialPackage == nullptr || !manager->RegisterDBSegment(materialPackage->AsIVXPersistDBSegment())) {
            return false;
        }
        cKJAutoRefCount<cIVXPersistResourceFactory> factory(new cQVModelMaterialEntryFactory());
        // The factory for this type is registered before the segment is parsed, so that it is in
        // place when the records are turned into entries.
        manager->RegisterObjectFactory(cQVMaterialCatalog::kFactoryID, cQVModelMaterialEntry::kResourceType, factory);
        materialCatalog = new cQVMaterialCatalog();
        materialCatalog->ParseSegment(materialPackage->AsIVXPersistDBSegment());
        // Entries whose subset names differ only in case must still count separately, or the total
        // falls short and the set-up fails.
        return materialCatalog->EntryCount() == kMaterialEntries;
    }

    struct tMaterial {
        uint32_t guid;
        std::string model;
        std::string subset;
        std::string name;
        uint32_t creator;
    };

    // Declared first, so it is constructed before the manager, catalogs and packages and destroyed
    // after them.
    vx::testing::FakeFrameWork framework;
    bool ok = false;
    std::string folder;
    cKJAutoRefCount<cVXPersistResourceManager> manager;
    cKJAutoRefCount<cQVPatternCatalog> patterns;
    cKJAutoRefCount<cVXDBSegmentPackedFile> patternPackage;
    cKJAutoRefCount<cVXDBSegmentPackedFile> materialPackage;
    cKJAutoRefCount<cQVMaterialCatalog> materialCatalog;
    std::vector<std::string> patternTexts;
    uintmax_t patternFileSize = 0;
    std::vector<tMaterial> materials;
};

// Made by the first benchmark that asks, before its timed loop, and shared by the later ones. A
// failed set-up is kept and not tried again, so each benchmark tests `ok` first.
Environment& Shared() {
    static Environment* const sEnvironment = new Environment();
    return *sEnvironment;
}

// ---- ParseCatalog against expat ----

void BM_ParseCatalog(benchmark::State& state) {
    Environment& shared = Shared();
    if (!shared.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    cIVXPersistDBSegment* db = shared.patternPackage->AsIVXPersistDBSegment();
    cVXPersistResourceKeyList keys;
    db->GetResourceKeyList(&keys, nullptr);
    uint32_t count = 0;
    for (auto _ : state) {
        // Emptying the catalog and the manager is done off the clock, so only `ParseCatalog` is
        // measured. Without it, passes after the first would not start from the package.
        state.PauseTiming();
        shared.patterns->RemoveAllEntries();
        for (const Key& key : keys) {
            shared.manager->UnregisterResource(key);
        }
        state.ResumeTiming();
        count = shared.patterns->ParseCatalog();
    }
    // `count` is overwritten on each pass, so this tests the last one.
    if (count != kPatternEntries) {
        state.SkipWithError("not every entry was read");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kPatternEntries);
    state.counters["package_bytes"] = double(shared.patternFileSize);
}

void BM_ParseCatalogExpat(benchmark::State& state) {
    Environment& shared = Shared();
    if (!shared.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    vx::bench::RunExpatCountPeer(state, shared.patternTexts);
}

// ---- QueryMaterials against sqlite3 ----

struct tQuery {
    uint32_t guid;
    std::string model;
    std::string subset;
};

// Queries for entries that exist, each name in a case other than the stored one, in random order.
const std::vector<tQuery>& Queries() {
    // Built once from a fixed seed, so the catalog and sqlite3 answer the same queries in the same
    // order. Callers must have tested `ok` before: with no materials the remainder below would
    // divide by zero.
    static const std::vector<tQuery> sQueries = [] {
        const auto& materials = Shared().materials;
        std::mt19937 random(99);
        std::vector<tQuery> queries;
        for (uint32_t i = 0; i < kQueries; ++i) {
            const auto& material = materials[random() % materials.size()];
            std::string model = material.model;
            // Only the model name is lowered, as in "object_body_12_cres"; the subset goes in as
            // stored. The parameter is an unsigned char because tolower is not defined for
            // negative values other than EOF.
            std::transform(model.begin(), model.end(), model.begin(), [](unsigned char c) { return std::tolower(c); });
            queries.push_back({material.guid, model, material.subset});
        }
        return queries;
    }();
    return sQueries;
}

void BM_QueryMaterials(benchmark::State& state) {
    Environment& shared = Shared();
    if (!shared.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    // Argument 0 chooses the form with the object's GUID, argument 1 the form by model and subset.
    // `BM_QueryMaterialsSqlite` reads its argument the same way, so equal arguments are the pairs
    // to compare.
    const bool byObject = state.range(0) == 0;
    const std::vector<tQuery>& queries = Queries();
    tQVMaterialList out;
    uint64_t found = 0;
    for (auto _ : state) {
        for (const tQuery& query : queries) {
            if (byObject) {
                shared.materialCatalog->QueryMaterials(&out, query.guid, &query.model, &query.subset, nullptr);
            } else {
                shared.materialCatalog->QueryMaterials(&out, query.model, query.subset, nullptr);
            }
            found += out.size();
        }
    }
    if (found == 0) {
        state.SkipWithError("no query found anything");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(queries.size()));
    // The sqlite3 benchmark reports the same counter; a difference between the two for one
    // argument means that they did not answer alike.
    state.counters["results_per_query"] = double(found) / double(state.iterations() * queries.size());
}

// The catalog's model-name key: lower case, "_cres" at the end.
void ModelKey(sqlite3_context* context, int, sqlite3_value** values) {
    const unsigned char* text = sqlite3_value_text(values[0]);
    std::string key(text != nullptr ? reinterpret_cast<const char*>(text) : "");
    std::transform(key.begin(), key.end(), key.begin(), [](unsigned char c) { return std::tolower(c); });
    // The length is tested first, since `size() - 5` would wrap round for a shorter name. "Chair"
    // becomes "chair_cres", while a name that already has the ending is only lowered.
    if (key.size() < 5 || key.compare(key.size() - 5, 5, "_cres") != 0) {
        key += "_cres";
    }
    // SQLITE_TRANSIENT makes sqlite3 copy the text, which it must because `key` is gone when the
    // function returns.
    sqlite3_result_text(context, key.c_str(), int(key.size()), SQLITE_TRANSIENT);
}

struct Database {
    // The order matters: `modelkey` is registered before any statement that uses it, and the rows
    // go in as one transaction. The indexes are made after the rows, so they are not updated at
    // each insert, and ANALYZE then gives the planner its statistics before the two queries are
    // prepared.
    Database() {
        ok = sqlite3_open(":memory:", &db) == SQLITE_OK &&
             sqlite3_create_function(db, "modelkey", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, ModelKey,
                                     nullptr, nullptr) == SQLITE_OK &&
             Run("CREATE TABLE materials (id INTEGER PRIMARY KEY, guid INTEGER, model TEXT COLLATE NOCASE,"
                 " subset TEXT COLLATE NOCASE, name TEXT, creator INTEGER)") &&
             Run("BEGIN");
        sqlite3_stmt* insert = nullptr;
        ok = ok && sqlite3_prepare_v2(db, "INSERT INTO materials (guid, model, subset, name, creator) VALUES"
                                          " (?1, modelkey(?2), ?3, ?4, ?5)",
                                      -1, &insert, nullptr) == SQLITE_OK;
        for (const auto& material : Shared().materials) {
            if (!ok) {
                break;
            }
            sqlite3_bind_int64(insert, 1, material.guid);
            // SQLITE_STATIC makes no copy; the strings belong to the shared materials and outlive
            // the step.
            sqlite3_bind_text(insert, 2, material.model.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 3, material.subset.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_text(insert, 4, material.name.c_str(), -1, SQLITE_STATIC);
            sqlite3_bind_int64(insert, 5, material.creator);
            ok = sqlite3_step(insert) == SQLITE_DONE;
            // A statement that has been stepped must be reset before new values can be bound to
            // it.
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        ok = ok && Run("COMMIT") && Run("CREATE INDEX by_object ON materials (guid, model, subset)") &&
             Run("CREATE INDEX by_model ON materials (model, subset)") && Run("ANALYZE");
        // `modelkey` is applied to the parameter and not to the column, because the stored names
        // are keys already; the bare column lets the index serve the comparison.
        ok = ok &&
             sqlite3_prepare_v2(db, "SELECT id FROM materials WHERE guid = ?1 AND model = modelkey(?2) AND subset = ?3",
                                -1, &byObject, nullptr) == SQLITE_OK &&
             sqlite3_prepare_v2(db, "SELECT id FROM materials WHERE model = modelkey(?1) AND subset = ?2", -1, &byModel,
                                nullptr) == SQLITE_OK;
    }
    ~Database() {
        // Statements are finalized before the close, since sqlite3_close refuses a connection that
        // still has some. Finalizing a null statement does nothing, so this also holds after a
        // failed set-up.
        sqlite3_finalize(byObject);
        sqlite3_finalize(byModel);
        sqlite3_close(db);
    }
    bool Run(const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

    sqlite3* db = nullptr;
    sqlite3_stmt* byObject = nullptr;
    sqlite3_stmt* byModel = nullptr;
    bool ok = false;
};

void BM_QueryMaterialsSqlite(benchmark::State& state) {
    if (!Shared().ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    // Static, so the table is filled once, outside the timed loop, and serves both query forms and
    // all repetitions. It comes after the test of `ok` because it is filled from the shared
    // materials.
    static Database sDatabase;
    if (!sDatabase.ok) {
        state.SkipWithError(sqlite3_errmsg(sDatabase.db));
        return;
    }
    const bool byObject = state.range(0) == 0;
    sqlite3_stmt* statement = byObject ? sDatabase.byObject : sDatabase.byModel;
    const std::vector<tQuery>& queries = Queries();
    std::vector<int64_t> out;
    uint64_t found = 0;
    for (auto _ : state) {
        for (const tQuery& query : queries) {
            out.clear();
            // sqlite3 numbers parameters from 1. With an object the GUID is 1, the model 2 and the
            // subset 3; without one the model is 1 and the subset 2.
            int column = 1;
            if (byObject) {
                sqlite3_bind_int64(statement, column++, query.guid);
            }
            sqlite3_bind_text(statement, column++, query.model.c_str(), int(query.model.size()), SQLITE_STATIC);
            sqlite3_bind_text(statement, column, query.subset.c_str(), int(query.subset.size()), SQLITE_STATIC);
            while (sqlite3_step(statement) == SQLITE_ROW) {
                out.push_back(sqlite3_column_int64(statement, 0));
            }
            // Ends this query so that the next one can bind its values to the same statement.
            sqlite3_reset(statement);
            found += out.size();
        }
    }
    if (found == 0) {
        state.SkipWithError("no query found anything");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(queries.size()));
    state.counters["results_per_query"] = double(found) / double(state.iterations() * queries.size());
}

// Alternating, so that both sides see the same machine load.
BENCHMARK(BM_ParseCatalog)->Unit(benchmark::kMillisecond)->Iterations(12)->Repetitions(7);
BENCHMARK(BM_ParseCatalogExpat)->Unit(benchmark::kMillisecond)->Repetitions(7);
BENCHMARK(BM_QueryMaterials)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(7);
BENCHMARK(BM_QueryMaterialsSqlite)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond)->Repetitions(7);

} // namespace

BENCHMARK_MAIN();
