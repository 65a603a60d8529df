// The persistence library against its peers, in one run:
// - the generational cache on 100,000 keys (caching them all, then looking each up in a shuffled order)
//   against std::unordered_map of the same keys with the same hash, holding a reference to each resource
//   as the cache does; and one collection tick, and one pass over all four generations, at 1,000, 10,000
//   and 100,000 entries, which the budget keeps flat;
// - a folder of 10,000 files listed through cQVPersistDirectory, served from its listing record in a
//   package segment cache, against `ls -f DIR | wc -l` started through /bin/sh (the command a user would
//   type to count the entries), and the same listing read from the folder.
// The folder and the package live in the temporary folder and are removed at the end.

#include <benchmark/benchmark.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <spawn.h>
#include <unistd.h>
#include <utime.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "family/persist/QVPersistCacheStrategyGenerational.h"
#include "family/persist/QVPersistDirectory.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceBase.h"
#include "resdb/VXPersistResourceManager.h"

extern char** environ;

namespace {

using Key = cVXPersistResourceKey;

constexpr uint32_t kCacheKeys = 100000;
constexpr uint32_t kFolderEntries = 10000;

// The cache's own key hash: type, group and instance added up.
struct SumHash {
    size_t operator()(const Key& key) const {
        return static_cast<uint32_t>(key.type + key.group + key.instance);
    }
};

struct Resources {
    Resources() {
        std::mt19937 random(17);
        for (uint32_t i = 0; i < kCacheKeys; ++i) {
            keys.emplace_back(0x4F424A44 + (i % 7), 0x7F000000 | (i % 97), random(), 0);
            resources.emplace_back(new cVXPersistResource());
        }
        shuffled = keys;
        std::shuffle(shuffled.begin(), shuffled.end(), random);
    }
    std::vector<Key> keys;
    std::vector<Key> shuffled;
    std::vector<cKJAutoRefCount<cIVXPersistResource>> resources;
};

Resources& Shared() {
    static Resources sResources;
    return sResources;
}

void BM_CacheInsert(benchmark::State& state) {
    Resources& shared = Shared();
    for (auto _ : state) {
        cKJAutoRefCount<cQVPersistCacheStrategyGenerational> cache(new cQVPersistCacheStrategyGenerational());
        for (uint32_t i = 0; i < kCacheKeys; ++i) {
            cache->CacheResource(shared.keys[i], shared.resources[i]);
        }
        benchmark::DoNotOptimize(cache->GetEntryCount());
        state.PauseTiming();
        cache->FlushCache();
        cache = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCacheKeys);
}
BENCHMARK(BM_CacheInsert)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapInsert(benchmark::State& state) {
    Resources& shared = Shared();
    for (auto _ : state) {
        std::unordered_map<Key, cIVXPersistResource*, SumHash> map;
        for (uint32_t i = 0; i < kCacheKeys; ++i) {
            cIVXPersistResource* resource = shared.resources[i];
            if (map.try_emplace(shared.keys[i], resource).second) {
                resource->AddRef();
            }
        }
        benchmark::DoNotOptimize(map.size());
        state.PauseTiming();
        for (auto& [key, resource] : map) {
            resource->Release();
        }
        map = {};
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCacheKeys);
}
BENCHMARK(BM_UnorderedMapInsert)->Unit(benchmark::kMillisecond);

void BM_CacheHit(benchmark::State& state) {
    Resources& shared = Shared();
    cKJAutoRefCount<cQVPersistCacheStrategyGenerational> cache(new cQVPersistCacheStrategyGenerational());
    for (uint32_t i = 0; i < kCacheKeys; ++i) {
        cache->CacheResource(shared.keys[i], shared.resources[i]);
    }
    for (auto _ : state) {
        for (const Key& key : shared.shuffled) {
            cIVXPersistResource* found = nullptr;
            if (cache->GetResource(key, &found)) {
                found->Release();
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kCacheKeys);
    cache->Shutdown();
}
BENCHMARK(BM_CacheHit)->Unit(benchmark::kMillisecond);

void BM_UnorderedMapHit(benchmark::State& state) {
    Resources& shared = Shared();
    std::unordered_map<Key, cIVXPersistResource*, SumHash> map;
    for (uint32_t i = 0; i < kCacheKeys; ++i) {
        map.try_emplace(shared.keys[i], shared.resources[i]);
    }
    for (auto _ : state) {
        for (const Key& key : shared.shuffled) {
            auto found = map.find(key);
            if (found != map.end()) {
                found->second->AddRef();
                found->second->Release();
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * kCacheKeys);
}
BENCHMARK(BM_UnorderedMapHit)->Unit(benchmark::kMillisecond);

// One idle tick over a cache whose resources are all held elsewhere, so that nothing is released and the
// cache keeps its size.
void BM_CacheTick(benchmark::State& state) {
    Resources& shared = Shared();
    const auto entries = static_cast<uint32_t>(state.range(0));
    cKJAutoRefCount<cQVPersistCacheStrategyGenerational> cache(new cQVPersistCacheStrategyGenerational());
    for (uint32_t i = 0; i < entries; ++i) {
        cache->CacheResource(shared.keys[i], shared.resources[i]);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache->GarbageCollectTick(false));
    }
    state.counters["entries"] = cache->GetEntryCount();
    cache->Shutdown();
}
BENCHMARK(BM_CacheTick)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// The heaviest tick: a pass over all four generations, each examined up to the budget of 100 entries (the
// held entries have all reached generation 3 by then, and the pass goes round it 100 at a time).
void BM_CacheFullPass(benchmark::State& state) {
    Resources& shared = Shared();
    const auto entries = static_cast<uint32_t>(state.range(0));
    cKJAutoRefCount<cQVPersistCacheStrategyGenerational> cache(new cQVPersistCacheStrategyGenerational());
    for (uint32_t i = 0; i < entries; ++i) {
        cache->CacheResource(shared.keys[i], shared.resources[i]);
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(cache->GarbageCollect(4, false, 100));
    }
    state.counters["entries"] = cache->GetEntryCount();
    state.counters["generation3"] = cache->GetGeneration(shared.keys[0]) == 3 ? 1 : 0;
    cache->Shutdown();
}
BENCHMARK(BM_CacheFullPass)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMicrosecond);

// A folder of 10,000 files whose time lies in the past, and a manager whose segment cache is a package.
struct Listing {
    Listing() {
        char pattern[] = "/tmp/vx_bench_listing_XXXXXX";
        root = mkdtemp(pattern);
        folder = root + "/Folder";
        std::filesystem::create_directory(folder);
        for (uint32_t i = 0; i < kFolderEntries; ++i) {
            std::ofstream(folder + "/entry_" + std::to_string(i) + ".dat");
        }
        const time_t past = std::time(nullptr) - 3600;
        utimbuf times{past, past};
        utime(folder.c_str(), &times);
        cache = new cVXDBSegmentPackedFile();
        cache->Init();
        cache->SetPath(cKJString(root + "/Segments.package"));
        cache->Open(true, true);
        manager = new cVXPersistResourceManager();
        manager->SetSegmentCacheSegment(cache->AsIVXPersistDBSegment());
        // The first listing reads the folder and stores the record.
        cQVPersistDirectory first(cKJString(folder), manager);
        stored = !first.WasServedFromRecord() && first.GetEntryCount() == kFolderEntries;
    }
    ~Listing() {
        manager->Shutdown();
        cache->Shutdown();
        std::filesystem::remove_all(root);
    }
    std::string root;
    std::string folder;
    cKJAutoRefCount<cVXDBSegmentPackedFile> cache;
    cKJAutoRefCount<cVXPersistResourceManager> manager;
    bool stored = false;
};

Listing& SharedListing() {
    static Listing sListing;
    return sListing;
}

void BM_CachedListing(benchmark::State& state) {
    Listing& listing = SharedListing();
    if (!listing.stored) {
        state.SkipWithError("the listing record was not stored");
        return;
    }
    for (auto _ : state) {
        cQVPersistDirectory directory(cKJString(listing.folder), listing.manager);
        if (!directory.WasServedFromRecord() || directory.GetEntryCount() != kFolderEntries) {
            state.SkipWithError("the listing was not served from its record");
            break;
        }
        benchmark::DoNotOptimize(directory.GetEntryCount());
    }
    state.SetItemsProcessed(state.iterations() * kFolderEntries);
}
BENCHMARK(BM_CachedListing)->Unit(benchmark::kMillisecond);

void BM_FolderListing(benchmark::State& state) {
    Listing& listing = SharedListing();
    for (auto _ : state) {
        cQVPersistDirectory directory(cKJString(listing.folder), nullptr);
        benchmark::DoNotOptimize(directory.GetEntryCount());
    }
    state.SetItemsProcessed(state.iterations() * kFolderEntries);
}
BENCHMARK(BM_FolderListing)->Unit(benchmark::kMillisecond);

void BM_LsCount(benchmark::State& state) {
    Listing& listing = SharedListing();
    const std::string command = "ls -f '" + listing.folder + "' | wc -l > /dev/null";
    for (auto _ : state) {
        pid_t child = 0;
        const char* argv[] = {"/bin/sh", "-c", command.c_str(), nullptr};
        if (posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            state.SkipWithError("cannot start /bin/sh");
            break;
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("ls failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFolderEntries);
}
BENCHMARK(BM_LsCount)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
