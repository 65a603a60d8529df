// The preview utility's folder merge against `cp -a` of the same tree in the same run: a generated tree of
// 20,000 files (1 KiB to 4 MiB, 200 MiB in all) merged into an empty destination and into one that already
// holds every second file. And the merge's peak memory for 2,000 and for 200,000 small files, each measured
// in a fresh process of this program (`--merge-only SOURCE DESTINATION`).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include "previewutil/InstallerFileManager.h"

extern char** environ;

namespace fs = std::filesystem;
using vx::preview::InstallerFileManager;

namespace {

const fs::path& WorkFolder() {
    static const fs::path folder = [] {
        std::string pattern = (fs::temp_directory_path() / "bench-preview-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            std::abort();
        return fs::path(pattern);
    }();
    return folder;
}

void WriteFile(const fs::path& path, size_t size, std::mt19937& random) {
    static std::vector<char> bytes(size_t{4} << 20);
    for (size_t i = 0; i < size; i += 64)
        bytes[i] = static_cast<char>(random());
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(size));
}

// 20,000 files in 200 folders: 30 of 4 MiB, 100 of 256 KiB to 1 MiB, the rest of 1 to 2 KiB (200 MiB in all).
const fs::path& MixedTree() {
    static const fs::path root = [] {
        fs::path tree = WorkFolder() / "mixed";
        std::mt19937 random(7);
        for (int i = 0; i < 20000; ++i) {
            fs::path folder = tree / ("Folder" + std::to_string(i % 200));
            if (i < 200)
                fs::create_directories(folder);
            size_t size = i < 30    ? (size_t{4} << 20)
                          : i < 130 ? (size_t{256} << 10) + random() % (size_t{768} << 10)
                                    : 1024 + random() % 1024;
            WriteFile(folder / ("File" + std::to_string(i) + ".package"), size, random);
        }
        return tree;
    }();
    return root;
}

// Only small files, for the memory measure.
fs::path SmallTree(int count) {
    fs::path tree = WorkFolder() / ("small" + std::to_string(count));
    if (fs::exists(tree))
        return tree;
    std::mt19937 random(11);
    for (int i = 0; i < count; ++i) {
        fs::path folder = tree / ("Folder" + std::to_string(i % 1000));
        if (i < 1000)
            fs::create_directories(folder);
        WriteFile(folder / ("File" + std::to_string(i)), 100 + random() % 400, random);
    }
    return tree;
}

// The destination as it is before a run: nothing, or every second file of the source (older contents).
void PrepareDestination(const fs::path& destination, bool halfFilled) {
    fs::remove_all(destination);
    if (!halfFilled)
        return;
    std::mt19937 random(3);
    int index = 0;
    for (const auto& entry : fs::recursive_directory_iterator(MixedTree())) {
        fs::path target = destination / fs::relative(entry.path(), MixedTree());
        if (entry.is_directory())
            fs::create_directories(target);
        else if (index++ % 2 == 0)
            WriteFile(target, entry.file_size(), random);
    }
    sync();
}

// Runs a program and waits; the resource use of that one child is returned.
int Spawn(const std::vector<std::string>& command, struct rusage* usage) {
    std::vector<char*> argv;
    for (const std::string& word : command)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    int status = 0;
    struct rusage ignored;
    wait4(pid, &status, 0, usage != nullptr ? usage : &ignored);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

double Seconds(const std::function<bool()>& run) {
    auto start = std::chrono::steady_clock::now();
    if (!run())
        std::abort();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Each iteration runs the merge and `cp -a` on the same tree into the same kind of destination, in turns
// that alternate which goes first. The reported time is the merge's; speed_vs_cp above 1 is faster than cp.
void BM_MergeAgainstCp(benchmark::State& state) {
    const bool halfFilled = state.range(0) != 0;
    const fs::path source = MixedTree();
    const fs::path destination = WorkFolder() / "destination";
    double mergeTotal = 0;
    double copyTotal = 0;
    int turn = 0;
    for (auto _ : state) {
        double merge = 0;
        double copy = 0;
        for (int order = 0; order < 2; ++order) {
            PrepareDestination(destination, halfFilled);
            if ((order + turn) % 2 == 0) {
                merge =
                    Seconds([&] { return InstallerFileManager::MergePath(source, destination, nullptr); });
            } else {
                // "source/." into the destination: cp merges into a folder that exists, as the merge does.
                fs::create_directories(destination);
                copy = Seconds([&] {
                    return Spawn({"/bin/cp", "-a", (source / ".").string(), destination.string()}, nullptr) ==
                           0;
                });
            }
        }
        ++turn;
        state.SetIterationTime(merge);
        mergeTotal += merge;
        copyTotal += copy;
    }
    state.counters["merge_ms"] = 1000 * mergeTotal / static_cast<double>(state.iterations());
    state.counters["cp_ms"] = 1000 * copyTotal / static_cast<double>(state.iterations());
    state.counters["speed_vs_cp"] = copyTotal / mergeTotal;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * (int64_t{200} << 20));
    fs::remove_all(destination);
}
BENCHMARK(BM_MergeAgainstCp)
    ->ArgName("half_filled")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The merge's peak resident memory in a fresh process, for a tree of small files.
void BM_MergeMemory(benchmark::State& state) {
    const fs::path source = SmallTree(static_cast<int>(state.range(0)));
    const fs::path destination = WorkFolder() / "memory destination";
    long peakKiB = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fs::remove_all(destination);
        state.ResumeTiming();
        struct rusage usage;
        if (Spawn({"/proc/self/exe", "--merge-only", source.string(), destination.string()}, &usage) != 0)
            state.SkipWithError("the merge failed");
        peakKiB = std::max(peakKiB, usage.ru_maxrss);
    }
    state.counters["max_rss_MiB"] = static_cast<double>(peakKiB) / 1024.0;
    fs::remove_all(destination);
}
BENCHMARK(BM_MergeMemory)
    ->ArgName("files")
    ->Arg(2000)
    ->Arg(200000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::strcmp(argv[1], "--merge-only") == 0)
        return InstallerFileManager::MergePath(argv[2], argv[3], nullptr) ? 0 : 1;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    fs::remove_all(WorkFolder());
    return 0;
}
