// Reading a 4096 x 4096 32-bit shape file through the shape-file codec (open, frame information, pixels),
// stored linear and stored in the twiddled order, against /bin/cat copying the same file to /dev/null
// (started with posix_spawn). Both files are written by the container's own writer into /tmp and read
// from the page cache. Counted in file bytes.
//
// Run with --benchmark_enable_random_interleaving=true --benchmark_repetitions=5 so that cat alternates with
// ours in one run.

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "files/KJFile.h"
#include "framework/KJAutoRefCount.h"
#include "imagelib/Pixov.h"
#include "imagelib/PixovShape.h"

// POSIX leaves the declaration of environ to the program. Cat hands it to posix_spawn so that the
// child gets this process's environment.
extern char** environ;

namespace {

constexpr int32_t kShapeCodec = 1;
// At 4 bytes a pixel the image is 4096 * 4096 * 4 = 67,108,864 bytes, with 16,384 bytes to a row.
constexpr int32_t kSide = 4096;
// Set by MakeFiles once the folder exists; PathOf depends on it, so no path may be formed earlier.
std::string sFolder;

std::string PathOf(const char* name) {
    return sFolder + "/" + name;
}

bool WriteShape(const std::string& path, uint32_t flags) {
    std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 4);
    // A fixed seed gives the same file in every run. It must not be zero, because the xorshift
    // below would then yield zeros for ever.
    uint32_t state = 0x12345678;
    for (size_t i = 0; i < pixels.size(); i += 4) {
        state ^= state << 13, state ^= state >> 17, state ^= state << 5;
        // Bytes 0 and 3 of a pixel are noise, bytes 1 and 2 follow the offset: byte 1 steps every
        // 1,024 bytes (256 pixels), byte 2 every 65,536 (4 rows). At i = 65,536 they are 64 and 1.
        pixels[i] = static_cast<uint8_t>(state >> 24);
        pixels[i + 1] = static_cast<uint8_t>(i >> 10);
        pixels[i + 2] = static_cast<uint8_t>(i >> 16);
        pixels[i + 3] = static_cast<uint8_t>(state);
    }
    GINFO info{};
    info.size = kGInfoSize;
    info.width = info.height = kSide;
    info.bitsPerPixel = 32;
    info.sourceDepth = 32;
    info.alphaBits = info.redBits = info.greenBits = info.blueBits = 8;
    info.formatFlags = flags;
    std::snprintf(info.name, sizeof(info.name), "big");
    cKJAutoRefCount<cKJFile> file(new cKJFile(path.c_str()));
    if (!file->Open(cIVXFile::kAccessWrite, cIVXFile::kCreateAlways, cIVXFile::kShareRead)) {
        return false;
    }
    // The codec is selected ahead of the open, here as in CodecRead.
    PIXOV_set(kShapeCodec);
    GINSTANCE* instance = nullptr;
    bool ok = PIXOV_wopen(&instance, file, nullptr, 1) == 1;
    ok = ok && PIXOV_write(instance, &info, pixels.data(), kSide * 4) == 1;
    ok = ok && PIXOV_wclose(instance) == 1;
    file->Close();
    return ok;
}

bool MakeFiles() {
    // mkdtemp replaces the six X's in place, so it needs a writable string, which afterwards holds
    // the folder's path.
    std::string pattern = "/tmp/bench_shape_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        return false;
    }
    sFolder = pattern;
    return WriteShape(PathOf("linear.fsh"), 0) && WriteShape(PathOf("twiddled.fsh"), 0x2000);
}

void CodecRead(benchmark::State& state, const char* name) {
    const std::string path = PathOf(name);
    std::vector<uint8_t> pixels(static_cast<size_t>(kSide) * kSide * 4);
    for (auto _ : state) {
        // A new file object per iteration puts the open and the close inside the measurement, as
        // they are for cat. The pixel buffer is allocated once, outside it.
        cKJAutoRefCount<cKJFile> file(new cKJFile(path.c_str()));
        bool read = false;
        if (file->Open(cIVXFile::kAccessRead, cIVXFile::kOpenExisting, cIVXFile::kShareRead)) {
            PIXOV_set(kShapeCodec);
            GINSTANCE* instance = nullptr;
            if (PIXOV_open(&instance, file, nullptr, 1) > 0) {
                if (GINFO* info = PIXOV_info(instance, 0)) {
                    read = PIXOV_read(instance, info, pixels.data(), kSide * 4) == 1;
                    // The frame information belongs to the caller and is freed before the instance
                    // is closed.
                    gfree(info);
                }
                PIXOV_close(instance);
            }
            file->Close();
        }
        if (!read) {
            state.SkipWithError("the codec cannot read the file");
            return;
        }
        benchmark::DoNotOptimize(pixels.data());
    }
    // The rate uses the size of the file, not of the pixels, so that it compares directly with
    // Cat's.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
}

void Cat(benchmark::State& state, const char* name) {
    const std::string path = PathOf(name);
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output is opened on /dev/null before cat starts, so this process
        // handles none of the bytes.
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        char* const arguments[] = {const_cast<char*>("cat"), const_cast<char*>(path.c_str()), nullptr};
        pid_t child = 0;
        const int spawned = posix_spawn(&child, "/bin/cat", &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // Waiting inside the loop makes the iteration last until the copy is finished. Starting
        // and ending the process therefore count in cat's time.
        if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("cat failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
}

void BM_ShapeReadLinear(benchmark::State& state) {
    CodecRead(state, "linear.fsh");
}
void BM_ShapeReadTwiddled(benchmark::State& state) {
    CodecRead(state, "twiddled.fsh");
}
void BM_CatLinear(benchmark::State& state) {
    Cat(state, "linear.fsh");
}
void BM_CatTwiddled(benchmark::State& state) {
    Cat(state, "twiddled.fsh");
}

} // namespace

// Wall time is needed because cat's work is done in another process: this process's CPU time would
// leave nearly all of it out.
BENCHMARK(BM_ShapeReadLinear)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ShapeReadTwiddled)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CatLinear)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CatTwiddled)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows; whatever remains is an error, reported before the
    // large files are written.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    const bool made = MakeFiles();
    if (made) {
        benchmark::RunSpecifiedBenchmarks();
    } else {
        std::fprintf(stderr, "cannot write the shape files in /tmp\n");
    }
    benchmark::Shutdown();
    std::error_code ignored;
    // Runs after a failed MakeFiles too, to clear a half-filled folder. The error_code overload
    // keeps a failed removal from throwing, and the exit code depends on made alone.
    std::filesystem::remove_all(sFolder, ignored);
    return made ? 0 : 1;
}
