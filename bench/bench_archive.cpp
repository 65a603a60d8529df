// Saving a character archive of 200 packages (200 MB) and extracting it with every package's checksum
// checked, against the same work by the tools: "tar -cf", then "tar -xf" and "cksum" over the files.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <random>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include "family/common/QVArchiveReader.h"
#include "family/common/QVArchiveWriter.h"
#include "family/common/QVContentChecksum.h"
#include "family/common/tools/QVSampleGame.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "resdb/VXDBSegmentPackedFile.h"

namespace {

// 200 packages of 16 records of 65,536 bytes make 209,715,200 bytes of payload, which is the
// amount both kinds of benchmark report per iteration.
constexpr int kPackageCount = 200;
constexpr uint32_t kRecordsPerPackage = 16;
constexpr uint32_t kRecordSize = 64 << 10;

// `paths[i]` and `checksums[i]` belong to the same package, so the two vectors must grow together
// and keep their order. `sources` lies inside `folder`, as do the archives and both output
// folders, so deleting `folder` removes everything.
struct tPackages {
    std::string folder;
    std::string sources;
    std::vector<std::string> paths;
    std::vector<cQVCrc128> checksums;
};

// Empties a folder but keeps it, so the next pass can write into it without another mkdir. Only
// plain entries go, because unlink does not remove directories. A folder that cannot be opened is
// passed over silently.
void RemoveFiles(const std::string& folder) {
    if (DIR* dir = ::opendir(folder.c_str())) {
        while (dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") {
                ::unlink((folder + "/" + name).c_str());
            }
        }
        ::closedir(dir);
    }
}

// 200 packages of 16 records of 64 KiB each, made once, with the checksums that packaging would record.
const tPackages& Packages() {
    // The static is filled on the first call, which each benchmark makes ahead of its loop, so
    // making the packages is never timed.
    static const tPackages sPackages = [] {
        nQVSampleGame::AddComponentDirectors();
        // Static, so that it stays alive after the lambda has returned.
        static cVXCOM sCOM;
        sCOM.RealInit();
        tPackages packages;
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array and not a string literal.
        char pattern[] = "/tmp/bench_archive.XXXXXX";
        packages.folder = ::mkdtemp(pattern);
        packages.sources = packages.folder + "/sources";
        ::mkdir(packages.sources.c_str(), 0755);
        // The fixed seed gives the same bytes on every run. The generator runs on across records
        // and packages instead of starting again, and one record takes 65,536 / 8 = 8,192 draws.
        std::mt19937_64 random(42);
        std::vector<uint64_t> record(kRecordSize / 8);
        for (int i = 0; i < kPackageCount; ++i) {
            const std::string path = packages.sources + "/Part" + std::to_string(i) + ".package";
            cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
            package->Init();
            package->SetPath(cKJString(path));
            package->Open(true, true);
            package->EnableCompressionForAllRecords(false);
            // The package number goes into the low bits of the group and the record number is the
            // last part of the key, so keys differ within and between packages: record 3 of
            // package 5 has group 0x7F000005. The numbers stay below 0x100 and do not touch the
            // high bits.
            for (uint32_t r = 0; r < kRecordsPerPackage; ++r) {
                for (uint64_t& word : record) {
                    word = random();
                }
                package->WriteRecord(cVXPersistResourceKey(0x53414D50, 0x7F000000 | uint32_t(i), r),
                                     record.data(), kRecordSize);
            }
            package->Close();
            package->Open(true, false);
            // The checksum is taken from the package after it was closed and opened again, not
            // from the buffer that was written.
            cQVCrc128 crc;
            nQVContentChecksum::ComputeForSegment(package->AsIVXPersistDBSegment(), crc);
            package->Shutdown();
            packages.paths.push_back(path);
            packages.checksums.push_back(crc);
        }
        return packages;
    }();
    return sPackages;
}

void BM_ArchiveSaveAndCheckedExtract(benchmark::State& state) {
    const tPackages& packages = Packages();
    const std::string archive = packages.folder + "/bench.Kivos2Pack";
    const std::string out = packages.folder + "/out";
    ::mkdir(out.c_str(), 0755);
    for (auto _ : state) {
        // Writer and reader are new in each pass. They are released at the end of the loop body,
        // after ResumeTiming, so their release is timed too.
        cKJAutoRefCount<cIQVArchiveWriter> writer(new cQVArchiveWriter());
        writer->SetArchivePath(cKJString(archive));
        for (int i = 0; i < kPackageCount; ++i) {
            writer->AddPackageFile(cKJString("part"), cKJString(packages.paths[size_t(i)]),
                                   packages.checksums[size_t(i)], cKJString("A part"));
        }
        if (!writer->SaveArchive(true)) {
            // SkipWithError does not leave the loop by itself, hence the break.
            state.SkipWithError("the archive was not saved");
            break;
        }
        cKJAutoRefCount<cIQVArchiveReader> reader(new cQVArchiveReader());
        reader->SetArchivePath(cKJString(archive));
        // The type must be the "part" given to AddPackageFile, since it links the packages to
        // their output folder.
        reader->RegisterDirectoryForType(cKJString("part"), cKJString(out + "/"));
        if (!reader->ExpandArchive()) {
            state.SkipWithError("the archive was not extracted");
            break;
        }
        // Clearing the output is not timed, and it makes every pass extract into an empty folder.
        state.PauseTiming();
        RemoveFiles(out);
        state.ResumeTiming();
    }
    // The cast comes first, so the whole product is computed in 64 bits. Five iterations give
    // 1,048,576,000 bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * kPackageCount * kRecordsPerPackage * kRecordSize);
}

// The tools as they are (nothing waits for the disk), or, with `synced`, with what the archive code does
// besides: the written archive and the extracted files put on disk ("sync" of the files).
void RunTar(benchmark::State& state, bool synced) {
    const tPackages& packages = Packages();
    const std::string out = packages.folder + "/tar-out";
    ::mkdir(out.c_str(), 0755);
    // The && chain makes any failing step the status of the whole command. The cd affects only the
    // shell that std::system starts, so the relative names hold there alone. Archiving "." from
    // within `sources` puts the files directly into tar-out, where the *.package pattern and
    // RemoveFiles look for them.
    const std::string command = "cd '" + packages.folder + "' && tar -cf bench.tar -C sources . && " +
                                (synced ? "sync bench.tar && " : "") + "tar -xf bench.tar -C tar-out && " +
                                (synced ? "sync tar-out/*.package tar-out && " : "") +
                                "cksum tar-out/*.package > /dev/null";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("tar or cksum failed");
            break;
        }
        state.PauseTiming();
        RemoveFiles(out);
        state.ResumeTiming();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPackageCount * kRecordsPerPackage * kRecordSize);
}

void BM_TarCreateExtractCksum(benchmark::State& state) {
    RunTar(state, false);
}

void BM_TarCreateExtractCksumSynced(benchmark::State& state) {
    RunTar(state, true);
}

} // namespace

// Real time is needed for a fair comparison: tar and cksum run in child processes, whose processor
// time is not counted as this process's own.
BENCHMARK(BM_ArchiveSaveAndCheckedExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_TarCreateExtractCksum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_TarCreateExtractCksumSynced)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);

// Written out instead of BENCHMARK_MAIN because the temporary folder must be deleted after the
// last benchmark.
int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // If a filter matched no benchmark, this call is the first one and makes the packages just
    // before they are deleted.
    const std::string folder = Packages().folder;
    std::system(("rm -rf '" + folder + "'").c_str());
    return 0;
}
