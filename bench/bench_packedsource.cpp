// The packed-resource script source: LoadResource of 1,000 records of 4 KiB each through the resource
// manager (key from the path, open, size, read into a buffer with one zero byte added, close) against the
// bound, read(2) of the same 4 MiB from one file in 4 KiB pieces. The package and the file are made once
// in a temporary folder and removed at the end.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/core/application/JQPackedResourceParserSource.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/VXResManCOMDirector.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXFakeFrameWork.h"

namespace {

// 1,000 records of 4,096 bytes are 4,096,000 bytes per iteration, the figure both benchmarks
// report.
constexpr uint32_t kRecords = 1000;
constexpr size_t kRecordSize = 4096;

// Pads the index to four digits: 7 gives packed:/scripts/script0007.txt, 30 characters, well
// within the buffer.
std::string PathOf(uint32_t index) {
    char path[64];
    std::snprintf(path, sizeof path, "packed:/scripts/script%04u.txt", index);
    return path;
}

// The constructor builds both inputs and registers the package; the destructor undoes it. A
// failure is left in error, which each benchmark tests before it uses anything else.
struct Setup {
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<cVXPersistResourceManager> resources{new cVXPersistResourceManager()};
    cKJAutoRefCount<cVXDBSegmentPackedFile> package{new cVXDBSegmentPackedFile()};
    std::vector<std::string> paths;
    std::string folder;
    std::string error;

    Setup() {
        // The resource classes' director is added before COM starts, and the caches are reset once
        // the manager is a service, so that getters find this one.
        KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector());
        framework.COM().RealInit();
        framework.AddSystemService(resources);
        KJ::ResetServiceCaches();
        char pattern[] = "/tmp/vx-bench-packedsource-XXXXXX";
        // mkdtemp writes the chosen name over the X's, so the pattern has to be a writable array.
        // On failure folder stays empty, and the destructor has nothing to delete.
        if (mkdtemp(pattern) == nullptr) {
            error = "no temporary folder";
            return;
        }
        folder = pattern;
        const std::string packagePath = folder + "/Scripts.package";
        // A separate segment writes the package and is closed before the member opens the same
        // path for reading.
        cKJAutoRefCount<cVXDBSegmentPackedFile> writer(new cVXDBSegmentPackedFile());
        bool written =
            writer->Init() && writer->SetPath(cKJString(packagePath.c_str())) && writer->Open(true, true);
        FILE* flat = std::fopen((folder + "/Scripts.bin").c_str(), "wb");
        written = written && flat != nullptr;
        std::vector<char> bytes(kRecordSize);
        for (uint32_t i = 0; written && i < kRecords; ++i) {
            for (size_t k = 0; k < kRecordSize; ++k) {
                // Letters shifted by one per record: record 0 starts with a, record 1 with b, and
                // at i = 1, k = 25 the sum 26 wraps back to a.
                bytes[k] = char('a' + (i + k) % 26);
            }
            paths.push_back(PathOf(i));
            cVXPersistResourceKey key;
            // Keys come from the source's own KeyFromPath, so records are stored under the keys
            // that their paths give.
            written = nPendra::cPackedResourceParserSource::KeyFromPath(paths.back().c_str(), key) &&
                      writer->WriteRecord(key, bytes.data(), uint32_t(bytes.size())) &&
                      std::fwrite(bytes.data(), 1, bytes.size(), flat) == bytes.size();
        }
        // Close stands before the flag so that it runs even after a failed write; the fclose below
        // is placed the same way.
        written = writer->Close() && written;
        writer->Shutdown();
        written = flat != nullptr && std::fclose(flat) == 0 && written;
        // Stops at the first failing step, so only an opened package is registered.
        if (!written || !package->Init() || !package->SetPath(cKJString(packagePath.c_str())) ||
            !package->Open(true, false) || !resources->RegisterDBSegment(package)) {
            error = "the package did not write or open";
        }
    }
    ~Setup() {
        // Teardown runs against the order of setup: the package leaves the manager before it
        // closes, and the manager shuts down before COM does. The folder goes last, when nothing
        // has its files open.
        resources->UnregisterDBSegment(package);
        package->Close();
        package->Shutdown();
        resources->Shutdown();
        framework.RemoveSystemService(resources);
        KJ::ResetServiceCaches();
        framework.COM().RealShutdown();
        if (!folder.empty()) {
            const std::string command = "rm -rf '" + folder + "'";
            [[maybe_unused]] const int removed = std::system(command.c_str());
        }
    }
};

// Built on first use and destroyed at program exit, which is when the temporary folder is removed.
Setup& Shared() {
    static Setup setup;
    return setup;
}

void BM_PackedSourceLoadResource(benchmark::State& state) {
    Setup& setup = Shared();
    if (!setup.error.empty()) {
        state.SkipWithError(setup.error.c_str());
        return;
    }
    cKJAutoRefCount<nPendra::cPackedResourceParserSource> source(new nPendra::cPackedResourceParserSource());
    // Kept outside the loop, so one buffer serves all the loads.
    ivector<char> bytes;
    size_t total = 0;
    for (auto _ : state) {
        for (const std::string& path : setup.paths) {
            if (!source->LoadResource(path.c_str(), bytes)) {
                state.SkipWithError("a record did not load");
                return;
            }
            total += bytes.size();
        }
    }
    benchmark::DoNotOptimize(total);
    state.SetBytesProcessed(int64_t(state.iterations()) * kRecords * kRecordSize);
}

// The bound: the same bytes read from one file in record-sized pieces, without opening anything per piece.
void BM_ReadFromOneFile(benchmark::State& state) {
    Setup& setup = Shared();
    if (!setup.error.empty()) {
        state.SkipWithError(setup.error.c_str());
        return;
    }
    // Opened once, before timing starts, so the loop measures only the seek and the reads.
    const int file = ::open((setup.folder + "/Scripts.bin").c_str(), O_RDONLY);
    std::vector<char> bytes(kRecordSize + 1);
    size_t total = 0;
    for (auto _ : state) {
        ::lseek(file, 0, SEEK_SET);
        // Each pass needs the rewind above, since the reads move the file position to the end and
        // further ones would return 0.
        for (uint32_t i = 0; i < kRecords; ++i) {
            total += size_t(::read(file, bytes.data(), kRecordSize));
        }
    }
    ::close(file);
    benchmark::DoNotOptimize(total);
    state.SetBytesProcessed(int64_t(state.iterations()) * kRecords * kRecordSize);
}

BENCHMARK(BM_PackedSourceLoadResource)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadFromOneFile)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
