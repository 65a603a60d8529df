// The editor's first-run copy of a template folder into the user data (copy, then make everything
// writable) against `cp -a` of the same tree in the same run: 2,000 files of 1 KiB to 1 MiB (200 MiB in
// all) in 40 folders, copied into an empty destination.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/core/application/JQUserFolders.h"

extern char** environ;

namespace fs = std::filesystem;

namespace {

const fs::path& WorkFolder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "bench-userfolders-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        return fs::path(pattern);
    }();
    return folder;
}

// 180 files of 1 MiB and 1,820 of 1 KiB to 22 KiB: 200 MiB in 2,000 files, over 40 folders two deep.
const fs::path& TemplateTree() {
    static const fs::path root = [] {
        const fs::path tree = WorkFolder() / "Template";
        std::mt19937 random(5);
        std::vector<char> bytes(size_t{1} << 20);
        for (char& byte : bytes) {
            byte = static_cast<char>(random());
        }
        for (int i = 0; i < 2000; ++i) {
            const fs::path folder =
                tree / ("Lot" + std::to_string(i % 8)) / ("Part" + std::to_string(i % 40));
            fs::create_directories(folder);
            const size_t size = i % 11 == 0 && i < 1980 ? bytes.size() : 1024 + random() % (21 * 1024);
            std::ofstream(folder / ("Item" + std::to_string(i) + ".package"), std::ios::binary)
                .write(bytes.data(), static_cast<std::streamsize>(size));
        }
        sync();
        return tree;
    }();
    return root;
}

int Spawn(const std::vector<std::string>& command) {
    std::vector<char*> argv;
    for (const std::string& word : command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        return -1;
    }
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Seconds(const std::function<bool()>& run) {
    const auto start = std::chrono::steady_clock::now();
    if (!run()) {
        std::abort();
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration copies the tree both ways into a fresh destination, in turns that alternate which goes
// first; the time reported is the editor's. speed_vs_cp above 1 is faster than cp.
void BM_FirstRunCopyAgainstCp(benchmark::State& state) {
    const fs::path source = TemplateTree();
    const fs::path destination = WorkFolder() / "User" / "Neighborhoods";
    const cKJString sourceFolder((source.string() + "/").c_str());
    const cKJString destinationFolder((destination.string() + "/").c_str());
    double ours = 0;
    double peer = 0;
    int turn = 0;
    for (auto _ : state) {
        double copy = 0;
        double cp = 0;
        for (int order = 0; order < 2; ++order) {
            fs::remove_all(destination);
            fs::create_directories(destination.parent_path());
            sync();
            if ((order + turn) % 2 == 0) {
                copy = Seconds([&] {
                    nPendra::InstallUserFolder(nPendra::eUserFolderKind::kFolder, sourceFolder,
                                               destinationFolder, false);
                    return fs::is_directory(destination);
                });
            } else {
                cp = Seconds([&] {
                    return Spawn({"/bin/cp", "-a", source.string(), destination.string()}) == 0;
                });
            }
        }
        ++turn;
        state.SetIterationTime(copy);
        ours += copy;
        peer += cp;
    }
    state.counters["copy_ms"] = 1000 * ours / static_cast<double>(state.iterations());
    state.counters["cp_ms"] = 1000 * peer / static_cast<double>(state.iterations());
    state.counters["speed_vs_cp"] = peer / ours;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (int64_t{200} << 20));
    fs::remove_all(destination);
}
BENCHMARK(BM_FirstRunCopyAgainstCp)->Iterations(6)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(WorkFolder());
    return 0;
}
