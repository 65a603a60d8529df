// The resource manager and the directory-backed segment against their peers: building the key table of a
// folder of 10,000 loose files (opening a segment over it, no key-list cache) against `ls -f | wc -l` on
// the same folder (started through /bin/sh with posix_spawn, the cost of a bare listing); and a cached
// GetResource, locks and reference counts included, against std::unordered_map of the same keys.
// The folder is made once in the temporary folder and removed at the end; every run lists it from the
// kernel's caches, so the figures compare the layers, not the disk.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentDirectoryFiles.h"
#include "resdb/VXPersistBinaryResource.h"
#include "resdb/VXPersistResourceManager.h"

// Times two pairs of work over shared global data: listing one folder, and looking up one set of
// keys. The custom main fills the keys and makes the folder before the library runs any benchmark
// body, since the bodies only read them. Both look-up benchmarks walk the same shuffled order, so
// they differ only in the container under test. The folder is removed after the last run, even
// when making it failed halfway.
extern char** environ;

namespace {

using Key = cVXPersistResourceKey;

constexpr uint32_t kFileCount = 10000;
constexpr uint32_t kKeyCount = 10000;
constexpr uint32_t kType = 0x10;

// Empty until mkdtemp succeeds, which is how RemoveFolder knows whether there is anything to
// delete.
std::string sFolder;
std::vector<Key> sKeys;

bool MakeFolder() {
    char pattern[] = "/tmp/vx-bench-resmanager-XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        return false;
    }
    // mkdtemp has written the real name into pattern. It is stored before any file is made, so a
    // failure below still leaves RemoveFolder a path to clean up.
    sFolder = pattern;
    for (uint32_t i = 0; i < kFileCount; ++i) {
        // The longest path takes 57 characters and its terminator: 31 for the folder, 26 for a
        // name such as "/0000370f Project 9999.dat" (i = 9999, 0x1000 + 9999 = 0x370f).
        char name[64];
        // Every name in the project store's form: the instance, then a title.
        std::snprintf(name, sizeof(name), "%s/%08x Project %u.dat", sFolder.c_str(), 0x1000 + i, i);
        FILE* file = std::fopen(name, "wb");
        if (file == nullptr) {
            return false;
        }
        std::fputs("data", file);
        std::fclose(file);
    }
    return true;
}

void RemoveFolder() {
    if (sFolder.empty()) {
        return;
    }
    const std::string command = "rm -rf '" + sFolder + "'";
    [[maybe_unused]] const int removed = std::system(command.c_str());
}

void BM_DirectorySegmentBuildKeyList(benchmark::State& state) {
    cKJAutoRefCount<cVXDBSegmentDirectoryFiles> segment(new cVXDBSegmentDirectoryFiles());
    segment->Init();
    segment->SetPath(cKJString(sFolder));
    segment->AddExtensionAssociation(kType, cKJString("dat"));
    for (auto _ : state) {
        if (!segment->Open(true, false) || segment->GetRecordCount(nullptr) != kFileCount) {
            state.SkipWithError("the folder did not list");
            break;
        }
        // Close and the renewed association lie inside the timed loop, so their cost counts
        // towards each build.
        segment->Close();
        segment->AddExtensionAssociation(kType, cKJString("dat"));
    }
    segment->Shutdown();
    state.SetItemsProcessed(state.iterations() * kFileCount);
}

void BM_LsWcOnTheSameFolder(benchmark::State& state) {
    const std::string command = "ls -f '" + sFolder + "' | wc -l";
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Sends the count to /dev/null, so that it does not mix with the benchmark's own report on
        // stdout.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        char* const arguments[] = {const_cast<char*>("sh"), const_cast<char*>("-c"),
                                   const_cast<char*>(command.c_str()), nullptr};
        pid_t child = 0;
        const int spawned = posix_spawn(&child, "/bin/sh", &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // The order of the tests matters: child holds a process id only if the spawn succeeded,
        // and status only once waitpid has returned that child.
        if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("ls failed");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kFileCount);
}

std::vector<Key> ShuffledKeys() {
    std::vector<Key> keys = sKeys;
    // The fixed seed gives every caller the same order, so neither look-up benchmark gets a
    // luckier sequence.
    std::shuffle(keys.begin(), keys.end(), std::mt19937(5));
    return keys;
}

void BM_ManagerCachedGetResource(benchmark::State& state) {
    cKJAutoRefCount<cVXPersistResourceManager> manager(new cVXPersistResourceManager());
    for (const Key& key : sKeys) {
        cKJAutoRefCount<cVXPersistBinaryResource> resource(new cVXPersistBinaryResource());
        manager->RegisterResource(key, resource);
    }
    const std::vector<Key> keys = ShuffledKeys();
    size_t next = 0;
    for (auto _ : state) {
        cIVXPersistResource* resource = nullptr;
        manager->GetResource(keys[next], cIVXPersistResource::kIID, reinterpret_cast<void**>(&resource), 0,
                             nullptr);
        benchmark::DoNotOptimize(resource);
        // Gives back the reference GetResource handed out; otherwise the count would grow with
        // every iteration.
        resource->Release();
        // Wraps from 9999 to 0 by comparison, which keeps a division out of the timed loop.
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
    manager->Shutdown();
    state.SetItemsProcessed(state.iterations());
}

void BM_UnorderedMapOfTheSameKeys(benchmark::State& state) {
    // Owns the resources, as the map holds bare pointers.
    std::vector<cKJAutoRefCount<cVXPersistBinaryResource>> resources;
    std::unordered_map<Key, cIVXPersistResource*, cVXPersistResourceKeyHash> map;
    for (const Key& key : sKeys) {
        resources.emplace_back(new cVXPersistBinaryResource());
        map.emplace(key, resources.back());
    }
    const std::vector<Key> keys = ShuffledKeys();
    size_t next = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(map.find(keys[next])->second);
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

} // namespace

// Wall time is needed for the ls run, whose work happens in child processes that this process's
// CPU time leaves out; the segment run uses it too, to stay comparable.
BENCHMARK(BM_DirectorySegmentBuildKeyList)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LsWcOnTheSameFolder)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ManagerCachedGetResource);
BENCHMARK(BM_UnorderedMapOfTheSameKeys);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    for (uint32_t i = 0; i < kKeyCount; ++i) {
        // The multiplier is odd, so the product modulo 2^32 differs for every i and no two keys
        // collide: i = 2 gives type 0x12, group 2, instance 1013904226.
        sKeys.push_back(Key(kType + i % 7, i % 13, i * 2654435761u));
    }
    const bool made = MakeFolder();
    if (made) {
        benchmark::RunSpecifiedBenchmarks();
    } else {
        std::fprintf(stderr, "cannot make the folder in /tmp\n");
    }
    benchmark::Shutdown();
    RemoveFolder();
    return made ? 0 : 1;
}
