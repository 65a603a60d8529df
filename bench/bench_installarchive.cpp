// The installer's installation of an archive of 20 packages of 10 MiB into the downloads folder, with the
// checksums in the manifest and without them (each file then copied once more for the registry's
// checksum), against "tar -xf" (GNU tar) of a tar of the same files on the same file system (and, for the
// reason of the gap, the same with the files put on disk); a durable installation of an archive of 20
// packages of compressed records (13.6 MiB) through the installer with the content registry saved, against
// libarchive extracting a tar of the same files with fdatasync of each file and one fsync of the folder,
// and against GNU tar followed by "sync" of the files and the folder; and the
// teleport suffix search over a folder of 5,000 files for 20 listed files, against one readdir pass over
// the folder (the bound). Everything lives in one temporary folder, removed at the end.
#include <benchmark/benchmark.h>

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <list>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "family/common/QVArchiveWriter.h"
#include "family/common/QVContentChecksum.h"
#include "family/common/QVContentRegistry.h"
#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "installer/InstallerApp.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXResManCOMDirector.h"
#include "testing/VXFakeFrameWork.h"

namespace {

constexpr int kPackageCount = 20;
constexpr uint32_t kRecordsPerPackage = 160;
constexpr uint32_t kRecordSize = 64 << 10;
// The durable installation's packages: records of text-like bytes that the package compresses to about
// half, 13.6 MiB of archive in all.
constexpr uint32_t kSmallRecordsPerPackage = 53;
constexpr uint32_t kSmallRecordSize = 32 << 10;
constexpr int kTeleportFiles = 5000;
constexpr int kListedFiles = 20;

class cBenchInstaller : public cInstallerApp {
public:
    cBenchInstaller() : cInstallerApp(kApplicationFileName) {
        mPackageTypes = {cKJString("kivoskin"), cKJString("kivo"), cKJString("part")};
    }
    void ShowArchiveWindow(uint32_t) override {}
};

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

std::string ReadBytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The archive's copy without any "Crc" element (the header length follows the shorter manifest).
bool WriteWithoutChecksums(const std::string& from, const std::string& to) {
    const std::string bytes = ReadBytes(from);
    if (bytes.size() < 22) {
        return false;
    }
    uint32_t header = 0;
    for (int at = 0; at < 4; ++at) {
        header |= uint32_t(uint8_t(bytes[18 + at])) << (8 * at);
    }
    std::string manifest = bytes.substr(22, header - 22);
    for (size_t at = manifest.find("<Crc>"); at != std::string::npos; at = manifest.find("<Crc>", at)) {
        manifest.erase(at, manifest.find("</Crc>", at) + 6 - at);
    }
    const uint32_t length = uint32_t(22 + manifest.size());
    std::string out = bytes.substr(0, 18);
    for (int at = 0; at < 4; ++at) {
        out.push_back(char((length >> (8 * at)) & 0xFF));
    }
    std::ofstream file(to, std::ios::binary | std::ios::trunc);
    file << out << manifest << bytes.substr(header);
    return bool(file);
}

// A framework with the common, XML and resource directors, the sample game's application object over a
// layout in the temporary folder (its registered folders), a content registry service, and the archives
// and the tar made once.
struct tSetup {
    vx::testing::FakeFrameWork framework;
    std::unique_ptr<cQVSampleGameApp> app;
    cKJAutoRefCount<cQVContentRegistry> registry;
    std::string folder;
    std::string downloads;
    std::string teleport;
    std::string checked;
    std::string unchecked;
    std::string small;
    uint64_t smallBytes = 0;
    std::string error;

    tSetup() {
        nQVSampleGame::AddComponentDirectors();
        KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector());
        framework.COM().RealInit();
        char pattern[] = "/tmp/bench_installarchive.XXXXXX";
        folder = ::mkdtemp(pattern);
        const nQVSampleGame::tLayout layout =
            nQVSampleGame::MakeLayout(folder + "/Game", folder + "/Documents");
        // The sample game with its content registries, so that the registry has the user's product to save.
        if (!nQVSampleGame::WriteResourceFolders(layout) || !nQVSampleGame::WriteUserData(layout) ||
            !nQVSampleGame::WriteContentRegistries(layout)) {
            error = "the sample game could not be written";
        }
        std::system(("mkdir -p '" + layout.userDataDir + "' '" + folder + "/sources' '" + folder +
                     "/small-sources' '" + folder + "/tar-out'")
                        .c_str());
        app = std::make_unique<cQVSampleGameApp>(layout);
        app->SetUpDirectories();
        framework.SetApplication(app.get());
        registry = new cQVContentRegistry();
        registry->Init();
        framework.AddSystemService(registry);
        downloads = layout.userDataDir + "Downloads";
        teleport = layout.userDataDir + "Teleport";
        WritePackages();
        WriteSmallPackages();
    }
    ~tSetup() {
        framework.RemoveSystemService(registry);
        registry->Shutdown();
        framework.SetApplication(nullptr);
        QV::ResetServiceCaches();
        std::system(("rm -rf '" + folder + "'").c_str());
    }

    void WritePackages() {
        cKJAutoRefCount<cIQVArchiveWriter> writer(new cQVArchiveWriter());
        checked = folder + "/Checked.Kivos2Pack";
        unchecked = folder + "/Unchecked.Kivos2Pack";
        writer->SetArchivePath(cKJString(checked.c_str()));
        std::mt19937_64 random(7);
        std::vector<uint64_t> record(kRecordSize / 8);
        for (int i = 0; i < kPackageCount; ++i) {
            const std::string path = folder + "/sources/Part" + std::to_string(i) + ".package";
            cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
            package->Init();
            package->SetPath(cKJString(path.c_str()));
            package->Open(true, true);
            package->EnableCompressionForAllRecords(false);
            for (uint32_t r = 0; r < kRecordsPerPackage; ++r) {
                for (uint64_t& word : record) {
                    word = random();
                }
                package->WriteRecord(cVXPersistResourceKey(0x53414D50, 0x7F000000 | uint32_t(i), r),
                                     record.data(), kRecordSize);
            }
            package->Close();
            package->Open(true, false);
            cQVCrc128 crc;
            nQVContentChecksum::ComputeForSegment(package->AsIVXPersistDBSegment(), crc);
            package->Shutdown();
            writer->AddPackageFile(cKJString("kivo"), cKJString(path.c_str()), crc, cKJString("A character"));
        }
        if (!writer->SaveArchive(true) || !WriteWithoutChecksums(checked, unchecked) ||
            std::system(
                ("cd '" + folder + "' && tar -cf bench.tar -C sources . && rm -rf sources").c_str()) != 0) {
            error = "the archives or the tar could not be written";
        }
    }

    // 20 packages of compressed records, their archive and a tar of the same files.
    void WriteSmallPackages() {
        cKJAutoRefCount<cIQVArchiveWriter> writer(new cQVArchiveWriter());
        small = folder + "/Small.Kivos2Pack";
        writer->SetArchivePath(cKJString(small.c_str()));
        std::mt19937_64 random(11);
        static const char* const kWords[] = {"skin ", "hair ", "tone ", "face ", "eyes ", "brow ",
                                             "lips ", "nose ", "chin ", "ears ", "neck ", "body "};
        std::string record(kSmallRecordSize, '\0');
        for (int i = 0; i < kPackageCount; ++i) {
            const std::string path = folder + "/small-sources/Small" + std::to_string(i) + ".package";
            cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
            package->Init();
            package->SetPath(cKJString(path.c_str()));
            package->Open(true, true);
            package->EnableCompressionForAllRecords(true);
            for (uint32_t r = 0; r < kSmallRecordsPerPackage; ++r) {
                // Words and random bytes mixed: about half of it compresses away.
                for (size_t at = 0; at + 8 <= record.size(); at += 8) {
                    const uint64_t value = random();
                    if ((value & 3) == 0) {
                        std::memcpy(&record[at], &value, 8);
                    } else {
                        std::memcpy(&record[at], kWords[(value >> 8) % 12], 5);
                        std::memcpy(&record[at + 5], "   ", 3);
                    }
                }
                package->WriteRecord(cVXPersistResourceKey(0x53414D50, 0x7E000000 | uint32_t(i), r),
                                     record.data(), kSmallRecordSize);
            }
            package->Close();
            package->Open(true, false);
            cQVCrc128 crc;
            nQVContentChecksum::ComputeForSegment(package->AsIVXPersistDBSegment(), crc);
            package->Shutdown();
            writer->AddPackageFile(cKJString("kivo"), cKJString(path.c_str()), crc, cKJString("A character"));
        }
        struct stat status {};
        if (!writer->SaveArchive(true) || ::stat(small.c_str(), &status) != 0 ||
            std::system(
                ("cd '" + folder + "' && tar -cf small.tar -C small-sources . && rm -rf small-sources")
                    .c_str()) != 0) {
            error = "the small archive or its tar could not be written";
        }
        smallBytes = uint64_t(status.st_size);
    }
};

tSetup& Setup() {
    static tSetup sSetup;
    return sSetup;
}

// Installs the archive into emptied folders once per iteration, with `saveRegistry` also saving the content
// registry. False when the setup failed (nothing run).
bool InstallEach(benchmark::State& state, const std::string& archive, bool saveRegistry) {
    tSetup& setup = Setup();
    if (!setup.error.empty()) {
        state.SkipWithError(setup.error.c_str());
        return false;
    }
    for (auto _ : state) {
        state.PauseTiming();
        RemoveFiles(setup.downloads);
        RemoveFiles(setup.teleport);
        cBenchInstaller installer;
        installer.ProcessArchiveWithPath(archive.c_str());
        state.ResumeTiming();
        if (!installer.InstallArchive() || (saveRegistry && !setup.registry->Save())) {
            state.SkipWithError("the archive was not installed");
            break;
        }
    }
    return true;
}

void RunInstall(benchmark::State& state, bool withChecksums) {
    tSetup& setup = Setup();
    if (!InstallEach(state, withChecksums ? setup.checked : setup.unchecked, false)) {
        return;
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPackageCount * kRecordsPerPackage * kRecordSize);
}

void BM_InstallWithManifestChecksums(benchmark::State& state) {
    RunInstall(state, true);
}

void BM_InstallWithoutManifestChecksums(benchmark::State& state) {
    RunInstall(state, false);
}

// The peer extracting the tar of that name, or, with `synced`, also putting the extracted files and their
// folder on disk, as every extraction of the archive reader does ("sync" of the files).
void ExtractEach(benchmark::State& state, const char* tar, bool synced) {
    tSetup& setup = Setup();
    const std::string command = "cd '" + setup.folder + "' && tar -xf " + tar + " -C tar-out" +
                                (synced ? " && sync tar-out/*.package tar-out" : "");
    for (auto _ : state) {
        state.PauseTiming();
        RemoveFiles(setup.folder + "/tar-out");
        state.ResumeTiming();
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("tar failed");
            break;
        }
    }
}

void RunTar(benchmark::State& state, bool synced) {
    ExtractEach(state, "bench.tar", synced);
    state.SetBytesProcessed(int64_t(state.iterations()) * kPackageCount * kRecordsPerPackage * kRecordSize);
}

void BM_TarExtract(benchmark::State& state) {
    RunTar(state, false);
}

void BM_TarExtractSynced(benchmark::State& state) {
    RunTar(state, true);
}

// The small archive installed as a user's installation ends: every file on disk, the registry saved.
void BM_DurableInstall(benchmark::State& state) {
    tSetup& setup = Setup();
    if (!InstallEach(state, setup.small, true)) {
        return;
    }
    state.counters["archive_MiB"] = double(setup.smallBytes) / (1 << 20);
    state.SetBytesProcessed(int64_t(state.iterations() * setup.smallBytes));
}

bool WriteWhole(int descriptor, const void* data, size_t size) {
    const auto* bytes = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t written = ::write(descriptor, bytes, size);
        if (written <= 0) {
            return false;
        }
        bytes += written;
        size -= size_t(written);
    }
    return true;
}

// libarchive reading the tar of the same files, each file written new, put on disk with fdatasync before
// the next, and the folder synced once at the end.
void BM_LibarchiveExtractSynced(benchmark::State& state) {
    tSetup& setup = Setup();
    const std::string out = setup.folder + "/tar-out";
    const std::string tar = setup.folder + "/small.tar";
    for (auto _ : state) {
        state.PauseTiming();
        RemoveFiles(out);
        state.ResumeTiming();
        archive* reader = archive_read_new();
        archive_read_support_format_tar(reader);
        bool ok = archive_read_open_filename(reader, tar.c_str(), 1 << 20) == ARCHIVE_OK;
        const int folder = ::open(out.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        archive_entry* entry = nullptr;
        while (ok && archive_read_next_header(reader, &entry) == ARCHIVE_OK) {
            if (archive_entry_filetype(entry) != AE_IFREG) {
                continue;
            }
            std::string name = archive_entry_pathname(entry);
            name = name.substr(name.rfind('/') + 1);
            const int file = ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
            const void* block = nullptr;
            size_t size = 0;
            la_int64_t offset = 0;
            int result = ARCHIVE_OK;
            while (ok && (result = archive_read_data_block(reader, &block, &size, &offset)) == ARCHIVE_OK) {
                ok = file >= 0 && WriteWhole(file, block, size);
            }
            ok = ok && result == ARCHIVE_EOF && ::fdatasync(file) == 0;
            if (file >= 0) {
                ::close(file);
            }
        }
        ok = ok && ::fsync(folder) == 0;
        ::close(folder);
        archive_read_free(reader);
        if (!ok) {
            state.SkipWithError("libarchive failed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations() * setup.smallBytes));
}

// GNU tar of the same files, then "sync" of the files and the folder.
void BM_SmallTarExtractSynced(benchmark::State& state) {
    ExtractEach(state, "small.tar", true);
    state.SetBytesProcessed(int64_t(state.iterations() * Setup().smallBytes));
}

// A teleport folder of 5,000 files: each of the 20 listed files holds the suffixes _0001 to _0250, so the
// free one is _0251.
struct tSuffixFolder {
    std::string folder;
    std::list<cInstallerApp::tPackageInfo> listed;

    tSuffixFolder() {
        folder = Setup().folder + "/suffixes";
        ::mkdir(folder.c_str(), 0755);
        for (int file = 0; file < kListedFiles; ++file) {
            char checksum[40];
            std::snprintf(checksum, sizeof checksum, "%08x%08x%08x%08x", 0x1000 + file, 2, 3, 4);
            listed.push_back({uint32_t(file), cQVCrc128(0x1000 + file, 2, 3, 4), cKJString(checksum)});
            for (int number = 1; number <= kTeleportFiles / kListedFiles; ++number) {
                char name[64];
                std::snprintf(name, sizeof name, "/%s_%04d.Kivos2Tmp", checksum, number);
                std::ofstream(folder + name).put('x');
            }
        }
    }
};

tSuffixFolder& SuffixFolder() {
    static tSuffixFolder sFolder;
    return sFolder;
}

void BM_SuffixSearch(benchmark::State& state) {
    tSuffixFolder& folder = SuffixFolder();
    cBenchInstaller installer;
    const cKJString teleport(folder.folder.c_str());
    for (auto _ : state) {
        cKJString suffix;
        if (!installer.DetermineFileNameSuffixForFilesToBeCopied(folder.listed, teleport, suffix) ||
            std::string(suffix.ToChar()) != "_0251") {
            state.SkipWithError("the suffix search went wrong");
            break;
        }
        benchmark::DoNotOptimize(suffix);
    }
}

void BM_ReaddirPass(benchmark::State& state) {
    tSuffixFolder& folder = SuffixFolder();
    for (auto _ : state) {
        DIR* dir = ::opendir(folder.folder.c_str());
        size_t names = 0;
        while (const dirent* entry = ::readdir(dir)) {
            names += entry->d_name[0] != '.' ? 1 : 0;
        }
        ::closedir(dir);
        benchmark::DoNotOptimize(names);
    }
}

} // namespace

BENCHMARK(BM_InstallWithManifestChecksums)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_InstallWithoutManifestChecksums)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_TarExtract)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
BENCHMARK(BM_TarExtractSynced)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(5);
// Run with --benchmark_enable_random_interleaving=true so that the three take turns and a change of the
// disk's load meets all of them.
BENCHMARK(BM_DurableInstall)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10)->Repetitions(7);
BENCHMARK(BM_LibarchiveExtractSynced)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->Repetitions(7);
BENCHMARK(BM_SmallTarExtractSynced)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(10)
    ->Repetitions(7);
BENCHMARK(BM_SuffixSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReaddirPass)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
