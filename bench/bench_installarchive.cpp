// The installer's installation of an archive of 20 packages of 10 MiB into the downloads folder, with the
// checksums in the manifest and without them (each file then copied once more for the registry's
// checksum), against "tar -xf" (GNU tar) of a tar of the same files on the same file system (and, for the
// reason of the gap, the same with the files put on disk); and the
// teleport suffix search over a folder of 5,000 files for 20 listed files, against one readdir pass over
// the folder (the bound). Everything lives in one temporary folder, removed at the end.
#include <benchmark/benchmark.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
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
    std::string error;

    tSetup() {
        nQVSampleGame::AddComponentDirectors();
        KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector());
        framework.COM().RealInit();
        char pattern[] = "/tmp/bench_installarchive.XXXXXX";
        folder = ::mkdtemp(pattern);
        const nQVSampleGame::tLayout layout =
            nQVSampleGame::MakeLayout(folder + "/Game", folder + "/Documents");
        std::system(
            ("mkdir -p '" + layout.userDataDir + "' '" + folder + "/sources' '" + folder + "/tar-out'")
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
};

tSetup& Setup() {
    static tSetup sSetup;
    return sSetup;
}

void RunInstall(benchmark::State& state, bool withChecksums) {
    tSetup& setup = Setup();
    if (!setup.error.empty()) {
        state.SkipWithError(setup.error.c_str());
        return;
    }
    for (auto _ : state) {
        state.PauseTiming();
        RemoveFiles(setup.downloads);
        RemoveFiles(setup.teleport);
        cBenchInstaller installer;
        installer.ProcessArchiveWithPath((withChecksums ? setup.checked : setup.unchecked).c_str());
        state.ResumeTiming();
        if (!installer.InstallArchive()) {
            state.SkipWithError("the archive was not installed");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kPackageCount * kRecordsPerPackage * kRecordSize);
}

void BM_InstallWithManifestChecksums(benchmark::State& state) {
    RunInstall(state, true);
}

void BM_InstallWithoutManifestChecksums(benchmark::State& state) {
    RunInstall(state, false);
}

// The peer as it is, or, with `synced`, also putting the extracted files and their folder on disk, as every
// extraction of the archive reader does ("sync" of the files).
void RunTar(benchmark::State& state, bool synced) {
    tSetup& setup = Setup();
    const std::string command = "cd '" + setup.folder + "' && tar -xf bench.tar -C tar-out" +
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
    state.SetBytesProcessed(int64_t(state.iterations()) * kPackageCount * kRecordsPerPackage * kRecordSize);
}

void BM_TarExtract(benchmark::State& state) {
    RunTar(state, false);
}

void BM_TarExtractSynced(benchmark::State& state) {
    RunTar(state, true);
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
BENCHMARK(BM_SuffixSearch)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ReaddirPass)->Unit(benchmark::kMicrosecond);

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
