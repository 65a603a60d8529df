// The Win32 file layer against the host calls it stands for: listing a folder of 10,000 files with
// FindFirstFileA/FindNextFileA against a bare readdir loop (and readdir with one stat per entry,
// which is what a listing must do to fill in sizes and times), copying a 100 MB file with
// CopyFileA against /bin/cp started with posix_spawn, and looking up a name whose letter case
// differs from the file on disk against the exact name.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/KRNPathCase.h"
#include "shell/Win32File.h"
#include "shell/Win32FileFind.h"

extern char** environ;

namespace {

constexpr int kListedFiles = 10000;
constexpr size_t kCopiedBytes = 100 * 1024 * 1024;

// One folder for the whole run, removed when the program ends.
class BenchFolder {
public:
    BenchFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vx-bench-files-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("cannot create a temporary folder");
        mPath = pattern;
        std::filesystem::create_directories(Listing());
        for (int i = 0; i < kListedFiles; ++i) {
            char name[32];
            std::snprintf(name, sizeof name, "/File%05d.dat", i);
            const int descriptor = open((Listing() + name).c_str(), O_WRONLY | O_CREAT, 0644);
            if (descriptor < 0 || write(descriptor, name, 8) != 8)
                throw std::runtime_error("cannot create the listed files");
            close(descriptor);
        }
        std::vector<char> block(1024 * 1024);
        for (size_t i = 0; i < block.size(); ++i)
            block[i] = static_cast<char>(i * 31 + 7);
        const int source = open(Source().c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        for (size_t written = 0; written < kCopiedBytes; written += block.size()) {
            if (write(source, block.data(), block.size()) != static_cast<ssize_t>(block.size()))
                throw std::runtime_error("cannot create the copied file");
        }
        fsync(source);
        close(source);
        // Folder listings are cached only once a folder has been still for two seconds.
        std::this_thread::sleep_for(std::chrono::milliseconds(2100));
    }
    ~BenchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(mPath, ignored);
    }

    std::string Listing() const { return mPath + "/Listing"; }
    std::string Source() const { return mPath + "/source.bin"; }
    std::string Destination() const { return mPath + "/copy.bin"; }

private:
    std::string mPath;
};

const BenchFolder& Folder() {
    static const BenchFolder folder;
    return folder;
}

void BM_ReaddirBare(benchmark::State& state) {
    const std::string listing = Folder().Listing();
    for (auto _ : state) {
        DIR* dir = opendir(listing.c_str());
        int count = 0;
        while (const dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
        benchmark::DoNotOptimize(count);
    }
    state.SetItemsProcessed(state.iterations() * kListedFiles);
}
BENCHMARK(BM_ReaddirBare)->Unit(benchmark::kMillisecond);

void BM_ReaddirWithStat(benchmark::State& state) {
    const std::string listing = Folder().Listing();
    for (auto _ : state) {
        DIR* dir = opendir(listing.c_str());
        uint64_t bytes = 0;
        while (const dirent* entry = readdir(dir)) {
            struct stat info;
            if (entry->d_name[0] != '.' && fstatat(dirfd(dir), entry->d_name, &info, 0) == 0)
                bytes += static_cast<uint64_t>(info.st_size);
        }
        closedir(dir);
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kListedFiles);
}
BENCHMARK(BM_ReaddirWithStat)->Unit(benchmark::kMillisecond);

void BM_FindFirstFile(benchmark::State& state) {
    const std::string search = Folder().Listing() + "\\*";
    for (auto _ : state) {
        WIN32_FIND_DATAA data;
        HANDLE handle = FindFirstFileA(search.c_str(), &data);
        int count = 0;
        uint64_t bytes = 0;
        do {
            count += data.cFileName[0] != '.';
            bytes += data.nFileSizeLow;
        } while (FindNextFileA(handle, &data));
        FindClose(handle);
        if (count != kListedFiles)
            state.SkipWithError("the listing missed files");
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * kListedFiles);
}
BENCHMARK(BM_FindFirstFile)->Unit(benchmark::kMillisecond);

void BM_CopyFileA(benchmark::State& state) {
    const std::string source = Folder().Source();
    const std::string destination = Folder().Destination();
    for (auto _ : state) {
        state.PauseTiming();
        unlink(destination.c_str());
        state.ResumeTiming();
        if (!CopyFileA(source.c_str(), destination.c_str(), TRUE))
            state.SkipWithError("CopyFileA failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kCopiedBytes));
}
BENCHMARK(BM_CopyFileA)->Unit(benchmark::kMillisecond)->UseRealTime();

// Replacing a file also waits for the new data to reach the disk before the rename.
void BM_CopyFileAReplacing(benchmark::State& state) {
    const std::string source = Folder().Source();
    const std::string destination = Folder().Destination();
    for (auto _ : state) {
        if (!CopyFileA(source.c_str(), destination.c_str(), FALSE))
            state.SkipWithError("CopyFileA failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kCopiedBytes));
}
BENCHMARK(BM_CopyFileAReplacing)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CpProcess(benchmark::State& state) {
    std::string source = Folder().Source();
    std::string destination = Folder().Destination();
    char program[] = "/bin/cp";
    char* arguments[] = {program, source.data(), destination.data(), nullptr};
    for (auto _ : state) {
        state.PauseTiming();
        unlink(destination.c_str());
        state.ResumeTiming();
        pid_t child = 0;
        int status = 0;
        if (posix_spawn(&child, program, nullptr, nullptr, arguments, environ) != 0 ||
            waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
            state.SkipWithError("cp failed");
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kCopiedBytes));
}
BENCHMARK(BM_CpProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_AttributesExactName(benchmark::State& state) {
    const std::string path = Folder().Listing() + "\\File05000.dat";
    for (auto _ : state)
        benchmark::DoNotOptimize(GetFileAttributesA(path.c_str()));
}
BENCHMARK(BM_AttributesExactName);

// The folder's listing is cached after the first look-up; later ones check the folder's times.
void BM_AttributesOtherCase(benchmark::State& state) {
    const std::string path = Folder().Listing() + "\\FILE05000.DAT";
    if (GetFileAttributesA(path.c_str()) == INVALID_FILE_ATTRIBUTES)
        state.SkipWithError("the name was not resolved");
    for (auto _ : state)
        benchmark::DoNotOptimize(GetFileAttributesA(path.c_str()));
}
BENCHMARK(BM_AttributesOtherCase);

// The first look-up after the cache was emptied reads the folder's 10,000 names.
void BM_AttributesOtherCaseUncached(benchmark::State& state) {
    const std::string path = Folder().Listing() + "\\FILE05000.DAT";
    for (auto _ : state) {
        KRN::ForgetFolderListings();
        benchmark::DoNotOptimize(GetFileAttributesA(path.c_str()));
    }
}
BENCHMARK(BM_AttributesOtherCaseUncached)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
