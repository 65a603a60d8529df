// The start-up's two heavy jobs against the tools that do the same: the first-run copy of a tree of
// 5,000 files (500 MB) with the shell's copy against `cp -r` of the same tree started with
// posix_spawn, and a 1920 x 1080 screenshot written as a picture by the shell's own writer against
// ImageMagick (Magick++) writing the same pixels as PICT.
//
// The tree lives in a temporary folder on the disk of the temporary folder and is removed when the
// program ends; VX_BENCH_COPY_MB makes it smaller (the number of megabytes, 100 KB a file).

#include <benchmark/benchmark.h>

#include <Magick++.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/KRNFirstRun.h"
#include "shell/KRNPictWriter.h"

extern char** environ;

namespace {

constexpr size_t kFileBytes = 100 * 1024;

size_t TreeMegabytes() {
    const char* text = std::getenv("VX_BENCH_COPY_MB");
    const long value = text ? std::strtol(text, nullptr, 10) : 500;
    return value > 0 ? static_cast<size_t>(value) : 500;
}

// The source tree for the whole run: 50 folders of files of 100 KB, removed when the program ends.
class CopyTree {
public:
    CopyTree() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vx-bench-startup-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        mRoot = pattern;
        mFiles = TreeMegabytes() * 1024 * 1024 / kFileBytes;
        std::vector<char> block(kFileBytes);
        for (size_t file = 0; file < mFiles; ++file) {
            const std::string folder = Source() + "/Folder" + std::to_string(file % 50);
            std::filesystem::create_directories(folder);
            for (size_t i = 0; i < block.size(); ++i)
                block[i] = static_cast<char>(i * 31 + file * 7);
            const std::string path = folder + "/File" + std::to_string(file) + ".dat";
            const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (descriptor < 0 ||
                write(descriptor, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
                throw std::runtime_error("cannot write the tree");
            close(descriptor);
        }
    }
    ~CopyTree() {
        std::error_code error;
        std::filesystem::remove_all(mRoot, error);
    }
    std::string Source() const { return mRoot + "/Source"; }
    std::string Destination() const { return mRoot + "/Destination"; }
    size_t Bytes() const { return mFiles * kFileBytes; }
    void Clear() const {
        std::error_code error;
        std::filesystem::remove_all(Destination(), error);
        std::filesystem::remove_all(Destination() + ".incomplete", error);
    }

private:
    std::string mRoot;
    size_t mFiles = 0;
};

CopyTree& Tree() {
    static CopyTree tree;
    return tree;
}

void FirstRunCopy(benchmark::State& state) {
    CopyTree& tree = Tree();
    for (auto _ : state) {
        state.PauseTiming();
        tree.Clear();
        sync();
        state.ResumeTiming();
        KRN::FirstRunCopy copy({{"Data", "Source", true, "Data"}},
                               std::filesystem::path(tree.Source()).parent_path(), tree.Destination());
        copy.Start();
        if (!copy.Run())
            state.SkipWithError("the copy failed");
    }
    tree.Clear();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * tree.Bytes()));
}

void CpRecursive(benchmark::State& state) {
    CopyTree& tree = Tree();
    for (auto _ : state) {
        state.PauseTiming();
        tree.Clear();
        sync();
        std::filesystem::create_directories(tree.Destination());
        const std::string target = tree.Destination() + "/Data";
        state.ResumeTiming();
        const std::string source = tree.Source();
        char* argv[] = {const_cast<char*>("cp"), const_cast<char*>("-r"), const_cast<char*>(source.c_str()),
                        const_cast<char*>(target.c_str()), nullptr};
        pid_t child = 0;
        int status = 0;
        if (posix_spawnp(&child, "cp", nullptr, nullptr, argv, environ) != 0 ||
            waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("cp failed");
    }
    tree.Clear();
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * tree.Bytes()));
}

BENCHMARK(FirstRunCopy)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(CpRecursive)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

constexpr int32_t kShotWidth = 1920;
constexpr int32_t kShotHeight = 1080;

// A game screen: a sky gradient, flat interface panels, and a noisy textured middle.
const std::vector<uint32_t>& Screen() {
    static const std::vector<uint32_t> pixels = [] {
        std::vector<uint32_t> screen(static_cast<size_t>(kShotWidth) * kShotHeight);
        uint32_t noise = 12345;
        for (int32_t y = 0; y < kShotHeight; ++y) {
            for (int32_t x = 0; x < kShotWidth; ++x) {
                uint32_t pixel;
                if (y < 120 || y >= kShotHeight - 160) {
                    pixel = 0xFF303848u; // panels
                } else if (y < 400) {
                    pixel = 0xFF000000u | static_cast<uint32_t>(y / 3) << 16 |
                            static_cast<uint32_t>(y / 2) << 8 | 0xE0;
                } else {
                    noise = noise * 1664525u + 1013904223u;
                    pixel = 0xFF000000u | ((noise >> 8) & 0x3F3F3F) | 0x406020u;
                }
                screen[static_cast<size_t>(y) * kShotWidth + static_cast<size_t>(x)] = pixel;
            }
        }
        return screen;
    }();
    return pixels;
}

void ScreenshotPict(benchmark::State& state) {
    const std::vector<uint32_t>& screen = Screen();
    size_t size = 0;
    for (auto _ : state) {
        const std::vector<uint8_t> picture = KRN::WritePict(reinterpret_cast<const uint8_t*>(screen.data()),
                                                            kShotWidth, kShotHeight, kShotWidth * 4);
        size = picture.size();
        benchmark::DoNotOptimize(picture.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}

void ScreenshotMagick(benchmark::State& state) {
    static bool initialised = [] {
        Magick::InitializeMagick(nullptr);
        return true;
    }();
    (void)initialised;
    const std::vector<uint32_t>& screen = Screen();
    size_t size = 0;
    for (auto _ : state) {
        // The pixels are 0xAARRGGBB words: blue, green, red, alpha in memory.
        Magick::Image image(kShotWidth, kShotHeight, "BGRA", Magick::CharPixel, screen.data());
        image.magick("PICT");
        Magick::Blob blob;
        image.write(&blob);
        size = blob.length();
        benchmark::DoNotOptimize(blob.data());
    }
    state.counters["bytes"] = static_cast<double>(size);
}

BENCHMARK(ScreenshotPict)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ScreenshotMagick)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
