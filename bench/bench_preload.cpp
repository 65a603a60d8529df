// Package checksums and speculative preloading against their peers, in one run:
// - the content registry's ComputeCRCForSegment over a 64 MiB package (256 records of 256 KiB), against
//   zlib's crc32 of the same records read through the same package;
// - the speculative loader preloading every record of a 100 MB package (1,600 records of 64,000 bytes)
//   into the resource cache (worker reads, main-thread ticks), against /bin/cat copying the file to
//   /dev/null (started with posix_spawn).
// The packages are written once in the temporary folder and removed at the end; every run reads them
// from the page cache, so the figures compare the layers, not the disk.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <zlib.h>

#include <cstdint>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "family/common/QVContentRegistry.h"
#include "family/persist/QVPersistSpeculativeLoader.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceBase.h"
#include "resdb/VXPersistResourceManager.h"

// POSIX leaves this declaration to the program. posix_spawn takes it below, so cat runs with the
// benchmark's own environment.
extern char** environ;

namespace {

// Goes into each key that WritePackage makes and into the factory registration in
// BM_PreloadEveryRecord, so both must keep using the same value.
constexpr uint32_t kType = 0x53414D50;
constexpr uint32_t kGroup = 0x7F00BE01;

struct tPackage {
    std::string path;
    // Record data alone, count × size: 256 × 262,144 = 67,108,864 for the checksum package. The
    // benchmarks compute their byte rates from it, including the one for cat, which copies the
    // file whole.
    uint64_t bytes = 0;
    std::vector<cVXPersistResourceKey> keys;
};

// Both packages are filled in by main before the benchmarks run, and the benchmarks only read
// them.
tPackage sCrcPackage;
tPackage sPreloadPackage;

// Writes count records of size bytes, with the third key field running from 1 to count. The size
// must be a multiple of 4, because the buffer holds size / 4 words while WriteRecord is told size
// bytes: 10 would give a buffer of only 8. The process id in the file name keeps runs at the same
// time apart.
tPackage WritePackage(const char* name, uint32_t count, uint32_t size) {
    tPackage package;
    package.path = std::string("/tmp/") + name + "." + std::to_string(::getpid()) + ".package";
    ::unlink(package.path.c_str());
    cKJAutoRefCount<cVXDBSegmentPackedFile> segment(new cVXDBSegmentPackedFile());
    segment->Init();
    segment->SetPath(cKJString(package.path));
    segment->Open(true, true);
    // The fixed seed gives the same record contents on every run, so figures from different runs
    // compare like with like.
    std::mt19937 random(7);
    std::vector<uint32_t> words(size / 4);
    for (uint32_t i = 0; i < count; ++i) {
        for (uint32_t& word : words) {
            word = random();
        }
        const cVXPersistResourceKey key(kType, kGroup, i + 1, 0);
        segment->WriteRecord(key, words.data(), size);
        package.keys.push_back(key);
    }
    // Closed before the path is handed back, since the benchmarks open the same file through
    // segments of their own.
    segment->Close();
    segment->Shutdown();
    package.bytes = uint64_t(count) * size;
    return package;
}

cKJAutoRefCount<cVXDBSegmentPackedFile> OpenPackage(const std::string& path) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> segment(new cVXDBSegmentPackedFile());
    segment->Init();
    segment->SetPath(cKJString(path));
    segment->Open(true, false);
    return segment;
}

void BM_ComputeCRCForSegment(benchmark::State& state) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> segment = OpenPackage(sCrcPackage.path);
    cKJAutoRefCount<cQVContentRegistry> registry(new cQVContentRegistry());
    for (auto _ : state) {
        cQVCrc128 checksum;
        // SkipWithError does not leave the loop by itself, hence the break; the segment is still
        // shut down after it.
        if (!registry->ComputeCRCForSegment(segment->AsIVXPersistDBSegment(), checksum)) {
            state.SkipWithError("checksum failed");
            break;
        }
        benchmark::DoNotOptimize(checksum);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * sCrcPackage.bytes));
    segment->Shutdown();
}

void BM_ZlibCrc32OfRecords(benchmark::State& state) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> segment = OpenPackage(sCrcPackage.path);
    // Grows to the largest record during the first pass and keeps that size, so later iterations
    // allocate nothing for it.
    std::vector<uint8_t> buffer(2048);
    for (auto _ : state) {
        cVXPersistResourceKeyList keys;
        segment->GetResourceKeyList(&keys, nullptr);
        // With a null buffer crc32 returns its starting value. Each call then continues from the
        // last, so the result covers the records as one stream in key list order.
        uLong crc = crc32(0, nullptr, 0);
        for (const cVXPersistResourceKey& key : keys) {
            uint32_t size = segment->GetRecordSize(key);
            if (size > buffer.size()) {
                buffer.resize(size);
            }
            segment->ReadRecord(key, buffer.data(), size);
            crc = crc32(crc, buffer.data(), size);
        }
        benchmark::DoNotOptimize(crc);
    }
    state.SetBytesProcessed(int64_t(state.iterations() * sCrcPackage.bytes));
    segment->Shutdown();
}

// Makes a resource of each record without copying it, so that the figures are the loader's own.
class cSizeResource : public cVXPersistResource {
public:
    uint32_t mSize = 0;
};

// The benchmark keeps its factory on the stack, so the reference calls return a constant and
// Release never deletes it.
class cSizeFactory : public cIVXPersistResourceFactory {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != 1 && iid != kIID) {
            return false;
        }
        *out = static_cast<cIVXPersistResourceFactory*>(this);
        return true;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool CreateInstance(uint32_t, uint32_t iid, void** out, uint32_t, cIVXUnknown*) override {
        cKJAutoRefCount<cSizeResource> resource(new cSizeResource());
        return resource->QueryInterface(iid, out);
    }
    bool CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out, uint32_t, cIVXUnknown*) override {
        cKJAutoRefCount<cSizeResource> resource(new cSizeResource());
        resource->mSize = record->GetSize();
        return resource->QueryInterface(iid, out);
    }
    bool Read(cIVXPersistResource*, cIVXPersistDBRecord*) override { return true; }
    bool Write(cIVXPersistResource*, cIVXPersistDBRecord*) override { return true; }
};

void BM_PreloadEveryRecord(benchmark::State& state) {
    cKJAutoRefCount<cVXDBSegmentPackedFile> segment = OpenPackage(sPreloadPackage.path);
    cKJAutoRefCount<cVXPersistResourceManager> manager(new cVXPersistResourceManager());
    cSizeFactory factory;
    manager->RegisterObjectFactory(0x7E57B001, kType, &factory);
    manager->RegisterDBSegment(segment->AsIVXPersistDBSegment());
    cKJAutoRefCount<cQVPersistSpeculativeLoader> loader(new cQVPersistSpeculativeLoader());
    loader->SetServices(manager, nullptr);
    loader->Init();
    for (auto _ : state) {
        for (const cVXPersistResourceKey& key : sPreloadPackage.keys) {
            loader->RequestPreload(key, false, false, 0, 0, 0);
        }
        // Until every record is a resource in the cache (the worker serves them in no fixed order).
        for (size_t next = 0; next < sPreloadPackage.keys.size();) {
            loader->TickAt(QVPersistMonotonicMilliseconds(), 100);
            // Moves past the leading run of keys already in the cache. With records 0, 1 and 3
            // loaded it stops at 2; once 2 arrives it goes straight on to 4. A key once passed is
            // not asked for again.
            while (next < sPreloadPackage.keys.size() && manager->HasRegisteredResource(sPreloadPackage.keys[next])) {
                ++next;
            }
        }
        // Emptying the cache is not timed but is needed: with the resources still registered, the
        // next iteration's wait would end without loading anything.
        state.PauseTiming();
        for (const cVXPersistResourceKey& key : sPreloadPackage.keys) {
            manager->UnregisterResource(key);
        }
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations() * sPreloadPackage.bytes));
    // Taken down from the user to the used: the loader first, then the manager's registration, and
    // the segment last.
    loader->Shutdown();
    manager->UnregisterDBSegment(segment->AsIVXPersistDBSegment());
    segment->Shutdown();
}

// Each iteration starts a new process, so its start and exit count in the time along with the
// copying.
void BM_CatPreloadPackageToDevNull(benchmark::State& state) {
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        char* const arguments[] = {const_cast<char*>("cat"), const_cast<char*>(sPreloadPackage.path.c_str()),
                                   nullptr};
        pid_t child = 0;
        const int spawned = posix_spawn(&child, "/bin/cat", &actions, nullptr, arguments, environ);
        // Released before the result is checked, so the failure return below leaks nothing.
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // The order matters: waitpid runs only if the spawn gave a child, and status is read only
        // once that child has been collected. A non-zero exit, such as cat failing to open the
        // file, also fails the benchmark.
        if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("cat failed");
            return;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * sPreloadPackage.bytes));
}

BENCHMARK(BM_ComputeCRCForSegment)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ZlibCrc32OfRecords)->Unit(benchmark::kMillisecond);
// Wall time, because the reads happen on a worker thread whose processor time the main thread's
// clock does not include. The cat benchmark needs it likewise for its child process.
BENCHMARK(BM_PreloadEveryRecord)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CatPreloadPackageToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    // Takes the library's own flags out of the arguments. The packages must then be written before
    // the benchmarks run, and are removed only after the last has finished.
    benchmark::Initialize(&argc, argv);
    sCrcPackage = WritePackage("bench_preload_crc", 256, 256 * 1024);
    sPreloadPackage = WritePackage("bench_preload_load", 1600, 64000);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    ::unlink(sCrcPackage.path.c_str());
    ::unlink(sPreloadPackage.path.c_str());
    return 0;
}
