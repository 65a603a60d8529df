// Reading a 200 MB file through cKJFile in 64 KiB reads against /bin/cat copying it to /dev/null, started
// with posix_spawn. The file is made once in the temporary folder and removed at the end; every run
// reads it from the page cache, so the figures compare the layers, not the disk.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files/KJFile.h"

// Times two ways of getting through the same 200,000,000 bytes and reports both as bytes per
// second. main checks the arguments, has MakeFile write the data, runs the registered benchmarks
// and then unlinks the path. That path lives in sPath, which must be set before a benchmark runs,
// since the cKJFile loop and the spawned cat both take it from there. A run that fails or comes up
// short is marked as an error instead of giving a figure.
extern char** environ;

namespace {

constexpr int64_t kFileSize = 200 * 1000 * 1000;
constexpr uint32_t kReadSize = 64 * 1024;

std::string sPath;

bool MakeFile() {
    // mkstemp writes the chosen name over the X characters, so the pattern has to be a writable
    // array.
    char pattern[] = "/tmp/bench_kjfile_XXXXXX";
    const int descriptor = mkstemp(pattern);
    if (descriptor < 0)
        return false;
    // Stored before the first write, so that main can unlink a partly written file; when mkstemp
    // fails the path stays empty and main skips the unlink.
    sPath = pattern;
    std::vector<uint8_t> block(1 << 20);
    std::mt19937 random(7);
    for (uint8_t& byte : block)
        byte = static_cast<uint8_t>(random());
    for (int64_t written = 0; written < kFileSize;) {
        // The last block is cut to size: after 190 full writes of 1,048,576 bytes, 770,560 are
        // left.
        const size_t size = static_cast<size_t>(std::min<int64_t>(block.size(), kFileSize - written));
        const ssize_t result = write(descriptor, block.data(), size);
        if (result <= 0) {
            close(descriptor);
            return false;
        }
        written += result;
    }
    close(descriptor);
    return true;
}

void ReadThroughKJFile(benchmark::State& state, uint32_t readBuffer) {
    std::vector<uint8_t> buffer(kReadSize);
    for (auto _ : state) {
        cKJFile file(sPath.c_str());
        if (!file.Open(cIVXFile::kAccessRead, cIVXFile::kOpenExisting, cIVXFile::kShareRead)) {
            state.SkipWithError("cannot open the file");
            return;
        }
        file.SetBuffering(readBuffer, 0);
        int64_t total = 0;
        for (;;) {
            // count goes in as the room in the buffer and comes back as the bytes read, so it is
            // set afresh each turn. Full reads make 3,051 turns of 65,536 bytes and a last one of
            // 49,664.
            uint32_t count = kReadSize;
            if (!file.ReadWithCount(buffer.data(), count) || count == 0)
                break;
            total += count;
        }
        file.Close();
        // A failed read and the end of the file leave the loop in the same way; only the total
        // tells them apart.
        if (total != kFileSize) {
            state.SkipWithError("short read");
            return;
        }
        benchmark::DoNotOptimize(buffer.data());
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

void BM_KJFileRead64KUnbuffered(benchmark::State& state) {
    ReadThroughKJFile(state, 0);
}

// A 4,096-byte read buffer, as the text files use: 64 KiB reads pass it by.
void BM_KJFileRead64KBuffered(benchmark::State& state) {
    ReadThroughKJFile(state, 4096);
}

void BM_CatToDevNull(benchmark::State& state) {
    for (auto _ : state) {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        char* const arguments[] = {const_cast<char*>("cat"), const_cast<char*>(sPath.c_str()), nullptr};
        pid_t child = 0;
        const int spawned = posix_spawn(&child, "/bin/cat", &actions, nullptr, arguments, environ);
        posix_spawn_file_actions_destroy(&actions);
        int status = 0;
        // The order matters: without a child there is nothing to wait for, and WEXITSTATUS has a
        // meaning only after a normal exit.
        if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) ||
            WEXITSTATUS(status) != 0) {
            state.SkipWithError("cat failed");
            return;
        }
    }
    state.SetBytesProcessed(state.iterations() * kFileSize);
}

} // namespace

BENCHMARK(BM_KJFileRead64KUnbuffered)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_KJFileRead64KBuffered)->Unit(benchmark::kMillisecond)->UseRealTime();
// cat does its work in a child process, which this process's CPU time leaves out, so the rates
// have to come from real time.
BENCHMARK(BM_CatToDevNull)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    if (!MakeFile()) {
        std::fprintf(stderr, "cannot make the 200 MB file in /tmp\n");
        if (!sPath.empty())
            unlink(sPath.c_str());
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    unlink(sPath.c_str());
    return 0;
}
