// The bin catalog against its peers, in one run, over a real package file in the temporary folder:
// 2,000 fragments in 20 bins (100 each, sort indexes in reverse), written through the record factory with
// the persistence system running, and a segment-cache segment for the attribute caches.
// - GetSortedFragments of one bin with the fragments' bin keys in the attribute cache, against the first
//   call before any is cached (every fragment loaded from the package: the resource cache is emptied and
//   the attribute cache is out of reach before each pass), and against the same selection from an
//   in-memory sqlite3 table indexed by bin key and sort index, through a prepared statement that returns
//   the rows in sort order;
// - one OnTick with 100 outfit entries waiting on a set-up step, against a bare loop over 100 state words
//   doing the same test and count.
// Rates are fragments (ticks: entries) per second; the ratio is ours over the peer's.

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/VXBenchSkinPackages.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/persist/QVPersistCOMDirector.h"
#include "family/persist/QVPersistSystemService.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistDB.h"
#include "testing/VXFakeFrameWork.h"
#include "text/KJString.h"

namespace {

using namespace nQVMKRCore;
using Key = cVXPersistResourceKey;

constexpr uint32_t kBins = 20;
constexpr uint32_t kPerBin = 100;
constexpr uint32_t kGroup = 0x7F00B1E0;
constexpr uint32_t kChosenBin = 7;
constexpr uint32_t kWaiting = 100;
// An entry waiting on the first set-up step with the category 0x001.
constexpr int32_t kWaitingState = 3 | 0x001 << 8;

Key BinKey(uint32_t bin) {
    return Key(cQVBinInfo::kCLSID, kGroup, 0x100 + bin);
}

Key FragmentKey(uint32_t fragment) {
    return Key(cQVKivoFragment::kCLSID, kGroup, 0x1000 + fragment);
}

// Fragment i lies in bin i % kBins, with a sort index that falls as i grows.
uint32_t SortIndexOf(uint32_t fragment) {
    return kBins * kPerBin - fragment;
}

struct Environment {
    Environment() {
        KJGetCOMDllDirector()->AddDirector(GetQVPersistCOMDirector());
        ok = framework.COM().RealInit();
        char pattern[] = "/tmp/vx-bench-bincatalog-XXXXXX";
        ok = ok && ::mkdtemp(pattern) != nullptr;
        folder = pattern;
        system = new vx::bench::SkinBenchPersistSystem();
        ok = ok && system->Init() && framework.AddSystemService(system);
        if (ok) {
            cacheSegment = vx::bench::OpenSkinPackage(folder + "/segment.cache", true);
            ok = cacheSegment != nullptr;
        }
        if (ok) {
            system->SetSegmentCacheSegment(cacheSegment->AsIVXPersistDBSegment());
        }
        catalog = new cQVBinCatalog();
        // Init registers the record factory the package is written through.
        ok = ok && catalog->Init() && framework.AddSystemService(catalog) && MakePackage();
        if (ok) {
            // No registered folders here: the catalog lists the package alone.
            catalog->NumBins();
            ok = catalog->AddSegment(package->AsIVXPersistDBSegment()) && catalog->ParseCatalog() == kBins;
            tBinList bins;
            catalog->GetSortedBins(bins);
            for (const auto& bin : bins) {
                if (bin->GetKey() == BinKey(kChosenBin)) {
                    chosen = bin;
                }
            }
            ok = ok && chosen != nullptr;
        }
        ok = ok && MakeTable() && MakeQueue();
    }
    ~Environment() {
        sqlite3_finalize(statement);
        sqlite3_close(database);
        std::filesystem::remove_all(folder);
    }

    bool MakePackage() {
        const std::string path = folder + "/bins.package";
        {
            cKJAutoRefCount<cVXDBSegmentPackedFile> writer = vx::bench::OpenSkinPackage(path, true);
            if (writer == nullptr || !system->RegisterDBSegment(writer->AsIVXPersistDBSegment())) {
                return false;
            }
            for (uint32_t bin = 0; bin < kBins; ++bin) {
                cKJAutoRefCount<cIQVBinInfo> record(new cQVBinInfo());
                record->SetKey(BinKey(bin));
                record->SetBinType(kBITypeCollection);
                record->SetSortIndex(bin);
                if (!system->SaveResource(record, writer->AsIVXPersistDBSegment())) {
                    return false;
                }
            }
            for (uint32_t i = 0; i < kBins * kPerBin; ++i) {
                cKJAutoRefCount<cIQVKivoFragment> fragment(new cQVKivoFragment());
                fragment->SetKey(FragmentKey(i));
                fragment->SetBinKey(BinKey(i % kBins));
                fragment->SetObjectKey(Key(0xAC598EAC, kGroup + 1, i));
                fragment->SetIconKey(Key(0x1C4A276C, kGroup, 0x8000 + i));
                fragment->SetSortIndex(SortIndexOf(i));
                if (!system->SaveResource(fragment, writer->AsIVXPersistDBSegment())) {
                    return false;
                }
                fragments.push_back(FragmentKey(i));
            }
            system->UnregisterDBSegment(writer->AsIVXPersistDBSegment());
            writer->AsIVXPersistDBSegment()->Close();
        }
        ForgetFragments();
        package = vx::bench::OpenSkinPackage(path, false);
        return package != nullptr && system->RegisterDBSegment(package->AsIVXPersistDBSegment());
    }

    void ForgetFragments() {
        for (const Key& key : fragments) {
            system->UnregisterResource(key);
            system->UnregisterResource(Key(0xAC506764, key.group, key.instance, key.resource));
        }
    }

    // One row per fragment, indexed by its bin key and sort index.
    bool MakeTable() {
        if (sqlite3_open(":memory:", &database) != SQLITE_OK) {
            return false;
        }
        const char* schema =
            "CREATE TABLE fragments(bintype INTEGER, bingroup INTEGER, bininst INTEGER, sortindex INTEGER,"
            " type INTEGER, grp INTEGER, inst INTEGER, objtype INTEGER, objgroup INTEGER, objinst INTEGER);"
            "CREATE INDEX fragments_by_bin ON fragments(bintype, bingroup, bininst, sortindex);";
        if (sqlite3_exec(database, schema, nullptr, nullptr, nullptr) != SQLITE_OK) {
            return false;
        }
        sqlite3_exec(database, "BEGIN", nullptr, nullptr, nullptr);
        sqlite3_stmt* insert = nullptr;
        sqlite3_prepare_v2(database, "INSERT INTO fragments VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10)",
                           -1, &insert, nullptr);
        for (uint32_t i = 0; i < kBins * kPerBin; ++i) {
            const Key bin = BinKey(i % kBins);
            const Key key = FragmentKey(i);
            const int64_t values[] = {bin.type,  bin.group,    bin.instance, SortIndexOf(i), key.type,
                                      key.group, key.instance, 0xAC598EAC,   kGroup + 1,     i};
            for (int column = 0; column < 10; ++column) {
                sqlite3_bind_int64(insert, column + 1, values[column]);
            }
            if (sqlite3_step(insert) != SQLITE_DONE) {
                sqlite3_finalize(insert);
                return false;
            }
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        sqlite3_exec(database, "COMMIT", nullptr, nullptr, nullptr);
        return sqlite3_prepare_v2(
                   database,
                   "SELECT type, grp, inst, objtype, objgroup, objinst, sortindex FROM fragments"
                   " WHERE bintype = ?1 AND bingroup = ?2 AND bininst = ?3 ORDER BY sortindex",
                   -1, &statement, nullptr) == SQLITE_OK;
    }

    bool MakeQueue() {
        for (uint32_t id = 1; id <= kWaiting; ++id) {
            cKJAutoRefCount<cIQVKivoOutfitData> record(new cQVKivoOutfitData());
            catalog->CacheOutfit(id, record, 0x001);
        }
        ResetQueue();
        return catalog->OutfitQueue().size() == kWaiting;
    }

    void ResetQueue() {
        for (uint32_t id = 1; id <= kWaiting; ++id) {
            catalog->SetOutfitState(id, kWaitingState);
        }
    }

    vx::testing::FakeFrameWork framework;
    bool ok = false;
    std::string folder;
    cKJAutoRefCount<vx::bench::SkinBenchPersistSystem> system;
    cKJAutoRefCount<cVXDBSegmentPackedFile> cacheSegment;
    cKJAutoRefCount<cVXDBSegmentPackedFile> package;
    cKJAutoRefCount<cQVBinCatalog> catalog;
    cKJAutoRefCount<cIQVBinInfo> chosen;
    std::vector<Key> fragments;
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

// The chosen bin's fragments came back in ascending sort order.
bool Sorted(const tFragmentList& found) {
    if (found.size() != kPerBin) {
        return false;
    }
    for (size_t i = 0; i < found.size(); ++i) {
        if (!(found[i]->BinKey() == BinKey(kChosenBin)) ||
            (i > 0 && found[i - 1]->SortIndex() >= found[i]->SortIndex())) {
            return false;
        }
    }
    return true;
}

void BM_GetSortedFragmentsUncached(benchmark::State& state) {
    Environment& shared = Shared();
    if (!shared.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    tFragmentList found;
    for (auto _ : state) {
        state.PauseTiming();
        shared.ForgetFragments();
        shared.system->SetSegmentCacheSegment(nullptr);
        state.ResumeTiming();
        shared.catalog->GetSortedFragments(shared.chosen, found);
        benchmark::DoNotOptimize(found.data());
    }
    shared.system->SetSegmentCacheSegment(shared.cacheSegment->AsIVXPersistDBSegment());
    if (!Sorted(found)) {
        state.SkipWithError("the wrong fragments");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(found.size()));
}

void BM_GetSortedFragmentsCached(benchmark::State& state) {
    Environment& shared = Shared();
    if (!shared.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    tFragmentList found;
    // The first call notes every fragment's bin key.
    shared.catalog->GetSortedFragments(shared.chosen, found);
    for (auto _ : state) {
        shared.catalog->GetSortedFragments(shared.chosen, found);
        benchmark::DoNotOptimize(found.data());
    }
    if (!Sorted(found)) {
        state.SkipWithError("the wrong fragments");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(found.size()));
}

struct tFragmentRow {
    Key key;
    Key object;
    uint32_t sortIndex;
};

void BM_GetSortedFragmentsSqlite(benchmark::State& state) {
    Environment& shared = Shared();
    if (!shared.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    const Key bin = BinKey(kChosenBin);
    std::vector<tFragmentRow> found;
    for (auto _ : state) {
        found.clear();
        sqlite3_stmt* statement = shared.statement;
        sqlite3_bind_int64(statement, 1, bin.type);
        sqlite3_bind_int64(statement, 2, bin.group);
        sqlite3_bind_int64(statement, 3, bin.instance);
        while (sqlite3_step(statement) == SQLITE_ROW) {
            found.push_back({Key(uint32_t(sqlite3_column_int64(statement, 0)),
                                 uint32_t(sqlite3_column_int64(statement, 1)),
                                 uint32_t(sqlite3_column_int64(statement, 2))),
                             Key(uint32_t(sqlite3_column_int64(statement, 3)),
                                 uint32_t(sqlite3_column_int64(statement, 4)),
                                 uint32_t(sqlite3_column_int64(statement, 5))),
                             uint32_t(sqlite3_column_int64(statement, 6))});
        }
        sqlite3_reset(statement);
        benchmark::DoNotOptimize(found.data());
    }
    if (found.size() != kPerBin) {
        state.SkipWithError("sqlite found the wrong rows");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(found.size()));
}

void BM_OnTickWaitingEntries(benchmark::State& state) {
    Environment& shared = Shared();
    if (!shared.ok) {
        state.SkipWithError("set-up failed");
        return;
    }
    uint32_t frame = 0;
    int ticks = 0;
    for (auto _ : state) {
        // Every entry waits on step 3; before any counter passes the limit the waits start again.
        if (++ticks == int(cQVBinCatalog::kNormalWaitLimit)) {
            state.PauseTiming();
            shared.ResetQueue();
            ticks = 0;
            state.ResumeTiming();
        }
        shared.catalog->OnTick(++frame);
    }
    if (shared.catalog->OutfitQueue().size() != kWaiting ||
        cQVBinCatalog::StepOf(shared.catalog->OutfitQueue().back().second) != 3) {
        state.SkipWithError("the entries did not keep waiting");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWaiting);
}

// The same walk over bare state words: stop at a finished one, else count a wait.
void BM_OnTickBareLoop(benchmark::State& state) {
    std::vector<int32_t> states(kWaiting, kWaitingState);
    int ticks = 0;
    for (auto _ : state) {
        if (++ticks == int(cQVBinCatalog::kNormalWaitLimit)) {
            std::fill(states.begin(), states.end(), kWaitingState);
            ticks = 0;
        }
        for (int32_t& word : states) {
            if (word == -1) {
                break;
            }
            word = int32_t((uint32_t(word) & 0x00FFFFFF) | ((uint32_t(word) >> 24) + 1) << 24);
        }
        benchmark::DoNotOptimize(states.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kWaiting);
}

BENCHMARK(BM_GetSortedFragmentsUncached)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_GetSortedFragmentsCached)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_GetSortedFragmentsSqlite)->Unit(benchmark::kMicrosecond)->Repetitions(5);
BENCHMARK(BM_OnTickWaitingEntries)->Unit(benchmark::kNanosecond)->Repetitions(5);
BENCHMARK(BM_OnTickBareLoop)->Unit(benchmark::kNanosecond)->Repetitions(5);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (sEnvironment != nullptr) {
        std::error_code error;
        std::filesystem::remove_all(sEnvironment->folder, error);
    }
    return 0;
}
