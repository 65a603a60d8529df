// The installer's confirmation text of an archive of 10,000 packaged files (kivo, part and skin files with
// descriptions): `nInstallerWindows::ConfirmationText` through the landed archive reader, against the
// bound, the same pieces (labels, display names, descriptions) appended to one std::string. Beside them,
// when a display and the optimised Parcelor are there, the time from the program's start on that archive
// to its confirmation window shown and visible (the window's first painted frame follows at once).
// The archive is made once with the landed writer in a temporary folder and removed at the end.

#include <benchmark/benchmark.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "family/common/QVArchiveReader.h"
#include "family/common/QVArchiveWriter.h"
#include "family/common/QVContentChecksum.h"
#include "family/common/tools/QVSampleGame.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "installer/InstallerWindows.h"
#include "testing/VXFakeFrameWork.h"

namespace {

// Measures how long the installer's confirmation text takes for an archive of packaged files, and
// how long the installer program takes to show its window. The static Setup writes the small files
// and the archive, reads the archive back and copies out every display name and description.
// BM_ConfirmationText works from the reader, BM_AppendPiecesBound only from those copies, so the
// bound pays for neither archive access nor name forming. BM_ProgramFirstFrame starts the separate
// program on the same archive and watches its log and its window. Each of them gives up when Setup
// left an error text.
constexpr uint32_t kFiles = 10000;
const char* const kTypes[] = {"kivo", "part", "kivoskin"};

struct Setup {
    vx::testing::FakeFrameWork framework;
    std::string folder;
    std::string archive;
    cKJAutoRefCount<cIQVArchiveReader> reader;
    // The pieces the bound appends: each file's display name and description.
    std::vector<std::string> names;
    std::vector<std::string> descriptions;
    std::string error;

    Setup() {
        nQVSampleGame::AddComponentDirectors();
        framework.COM().RealInit();
        char pattern[] = "/tmp/vx-bench-confirmtext-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            error = "no temporary folder";
            return;
        }
        folder = pattern;
        archive = folder + "/Big.Kivos2Pack";
        cKJAutoRefCount<cIQVArchiveWriter> writer;
        if (!VXCOM()->GetClassObject(cQVArchiveWriter::kCLSID, cIQVArchiveWriter::kIID,
                                     writer.AsPPVoidParam()) ||
            !writer->SetArchivePath(cKJString(archive.c_str())) ||
            !writer->SetArchiveType(cKJString("kivo"))) {
            error = "no archive writer";
            return;
        }
        for (uint32_t index = 0; index < kFiles; ++index) {
            char name[64];
            // The whole index is in the name, so no two files collide: 9999 gives
            // set3_Item09999.package, since 9999 % 7 is 3.
            std::snprintf(name, sizeof name, "set%u_Item%05u.package", index % 7, index);
            const std::string path = folder + "/" + name;
            const std::string bytes = "file " + std::to_string(index);
            // The temporary stream closes at the end of this statement, so the file is complete
            // before the writer is given its path.
            std::ofstream(path, std::ios::binary) << bytes;
            cQVCrc128 checksum;
            nQVContentChecksum::AddData(checksum, bytes.data(), uint32_t(bytes.size()), false);
            const std::string description =
                "A packaged file of the benchmark, number " + std::to_string(index);
            if (!writer->AddPackageFile(cKJString(kTypes[index % 3]), cKJString(path.c_str()), checksum,
                                        cKJString(description.c_str()))) {
                error = "a file was refused";
                return;
            }
        }
        if (!writer->SaveArchive(true)) {
            error = "the archive was not written";
            return;
        }
        reader = new cQVArchiveReader();
        uint32_t count = 0;
        // The count is checked against kFiles because the two text benchmarks report kFiles items
        // per round whatever the archive holds.
        if (!reader->SetArchivePath(cKJString(archive.c_str())) || !reader->GetPackageFileCount(count) ||
            count != kFiles) {
            error = "the archive does not read back";
            return;
        }
        cKJString name;
        cKJString type;
        cKJString description;
        cKJString shown;
        for (uint32_t index = 0; index < count; ++index) {
            uint32_t length = 0;
            bool hasChecksum = false;
            cQVCrc128 checksum;
            reader->GetPackageFileInfo(index, name, length, type, description, hasChecksum, checksum);
            nInstallerWindows::DisplayName(cKJString(archive.c_str()), type, name, shown);
            names.emplace_back(shown.ToChar());
            descriptions.emplace_back(description.ToChar());
        }
    }
    ~Setup() {
        // The reader is released before the COM shuts down rather than after this body with the
        // other members. The error code passed to remove_all below keeps a failed deletion from
        // throwing out of the destructor.
        reader = nullptr;
        framework.COM().RealShutdown();
        std::error_code code;
        if (!folder.empty()) {
            std::filesystem::remove_all(folder, code);
        }
    }
};

Setup& Shared() {
    static Setup setup;
    return setup;
}

void BM_ConfirmationText(benchmark::State& state) {
    Setup& setup = Shared();
    if (!setup.error.empty()) {
        state.SkipWithError(setup.error.c_str());
        return;
    }
    const cKJString nameLabel("Name:");
    const cKJString descriptionLabel("Description:");
    cKJString text;
    for (auto _ : state) {
        nInstallerWindows::ConfirmationText(setup.reader, nameLabel, descriptionLabel, text);
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
    // Reported by the bound too, so the two text lengths can be compared.
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_ConfirmationText)->Unit(benchmark::kMillisecond);

void BM_AppendPiecesBound(benchmark::State& state) {
    Setup& setup = Shared();
    if (!setup.error.empty()) {
        state.SkipWithError(setup.error.c_str());
        return;
    }
    std::string text;
    for (auto _ : state) {
        // Drops the text but in practice keeps its storage, so later rounds measure copying rather
        // than growth.
        text.clear();
        for (size_t index = 0; index < setup.names.size(); ++index) {
            // The fixed parts add 5 + 2 + 1 + 12 + 2 + 2 = 24 bytes per file, or 240000 for the
            // archive, on top of the names and descriptions.
            text += "Name:";
            text += "  ";
            text += setup.names[index];
            text += '\n';
            text += "Description:";
            text += "  ";
            text += setup.descriptions[index];
            text += "\n\n";
        }
        benchmark::DoNotOptimize(text.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kFiles);
    state.counters["bytes"] = double(text.size());
}
BENCHMARK(BM_AppendPiecesBound)->Unit(benchmark::kMillisecond);

// The optimised Parcelor started on the archive: milliseconds until it logs its confirmation window and
// until the window is visible on the display.
void BM_ProgramFirstFrame(benchmark::State& state) {
    Setup& setup = Shared();
    // Found from the running benchmark's own path, so the working directory does not matter.
    const std::string program = std::filesystem::read_symlink("/proc/self/exe").parent_path().string() +
                                "/../installer/program/Parcelor";
    if (!setup.error.empty() || std::getenv("DISPLAY") == nullptr || !std::filesystem::exists(program)) {
        state.SkipWithError("needs the archive, a display and the optimised Parcelor");
        return;
    }
    const std::string log = setup.folder + "/program.log";
    double shown = 0;
    double visible = 0;
    for (auto _ : state) {
        // The last run's lines would be read before the new run's shell empties the file.
        std::filesystem::remove(log);
        const auto start = std::chrono::steady_clock::now();
        const pid_t pid = ::fork();
        if (pid == 0) {
            // exec replaces the shell with the program, so pid is the program's own; the window
            // search and the kill below depend on that.
            const std::string command = "exec " + program + " '" + setup.archive + "' >'" + log + "' 2>&1";
            ::execl("/bin/sh", "sh", "-c", command.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        bool logged = false;
        // Up to 6000 polls with 5 ms pauses, so the wait gives up after 30 s or somewhat more. The
        // log is read from its start each time, a file not there yet reads as empty, and the time
        // noted can be a poll late.
        for (int wait = 0; wait < 6000 && !logged; ++wait) {
            std::ifstream file(log);
            const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            logged = text.find("window 0xCD535839 shown") != std::string::npos;
            if (!logged) {
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        const auto logTime = std::chrono::steady_clock::now();
        const std::string search =
            "xdotool search --sync --onlyvisible --pid " + std::to_string(pid) + " >/dev/null 2>&1";
        // Without the log line the search is not run, since --sync waits until a window matches
        // and might never return.
        const bool found = logged && std::system(search.c_str()) == 0;
        const auto visibleTime = std::chrono::steady_clock::now();
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        // Tested only after the child is killed and reaped, so the early return leaves no process
        // behind.
        if (!found) {
            state.SkipWithError("the program's confirmation window did not appear");
            return;
        }
        shown += std::chrono::duration<double, std::milli>(logTime - start).count();
        visible += std::chrono::duration<double, std::milli>(visibleTime - start).count();
    }
    // Both are means over the runs, counted from just before the fork; visible_ms also holds the
    // start of the shell and of xdotool.
    state.counters["shown_ms"] = shown / double(state.iterations());
    state.counters["visible_ms"] = visible / double(state.iterations());
}
// Wall time, because the program's work is done in another process; each run also counts the kill
// and the wait, which the two counters leave out.
BENCHMARK(BM_ProgramFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
