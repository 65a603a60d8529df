// The file browser against its peers: UpdatePath of a folder of 10,000 files (listing, sorting, filling and
// refreshing the file list) against `ls -f` (GNU coreutils 9.1) run as a process on the same folder; and
// FitStringIntoWidth of the 10,000 names into a column narrower than each against one bare
// CalculateCharsToFitInWidth per name. Needs a display: run under xvfb-run -a.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/VXBenchWindowProgram.h"
#include "text/KJString.h"
#include "ui/views/VXWinFileBrowser.h"

// Times a file browser view on a large temporary folder, next to a separate listing process and a
// bare text-width call. One Program, which each benchmark fetches through SharedProgram, makes the
// folder, remembers its names and adds the browser to the main window. The timed loops then work
// on that same folder, name list, browser and font, and a null program makes them skip with an
// error. Every loop counts kEntries items per iteration, so the rates compare per file.
extern char** environ;

namespace {

constexpr uint32_t kSystemFontID = 0x68963C4C;
constexpr int32_t kEntries = 10000;
constexpr int32_t kNarrowColumn = 60;

// Keeps started false until the last constructor step has worked; the early returns leave browser
// null.
struct Program : vx::bench::ControlsProgram {
    bool started = false;
    std::string folder;
    std::string dosFolder;
    std::vector<std::string> names;
    cVXWinFileBrowser* browser = nullptr;

    Program() {
        if (!Start(kSystemFontID)) {
            return;
        }
        char pattern[] = "/tmp/vxfb-bench-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            return;
        }
        folder = pattern;
        // Names of the lengths a character folder holds, in no order of their own.
        for (int32_t index = 0; index < kEntries; ++index) {
            // 7919 has no factor in common with 10000, so each number from 0 to 9999 comes up once
            // and no two files share a name: index 1 gives 7919, index 2 gives 15838 % 10000 =
            // 5838. A repeat would leave fewer files than the size check below expects.
            const int32_t scrambled = (index * 7919) % kEntries;
            std::string name =
                "Character " + std::to_string(scrambled) + (index % 3 == 0 ? " pose.Kivos2Pack" : ".dat");
            std::ofstream(folder + "/" + name) << "x";
            names.push_back(name);
        }
        // The browser gets the path with backslashes and a closing separator, while folder keeps
        // the host form that ls and the clean-up need.
        dosFolder = folder + "/";
        std::replace(dosFolder.begin(), dosFolder.end(), '/', '\\');
        cIVXWin* main = program.Manager()->GetMainWindow();
        main->SetArea(0, 0, 640, 480);
        main->SetBufferToDrawToRecursive();
        browser = new cVXWinFileBrowser();
        browser->AddRef();
        // The directory has to be set before ChildAdd, because the list is checked right after it.
        // A full list is one entry longer than the number of files: 10001.
        browser->SetDefaultDirectoryLocation(cKJString(dosFolder));
        started = main->ChildAdd(browser) && browser->FileList().size() == size_t(kEntries) + 1;
    }
    ~Program() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

void BrowserUpdatePath(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    for (auto _ : state) {
        shared->browser->UpdatePath();
        benchmark::DoNotOptimize(shared->browser->FileList().size());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}
BENCHMARK(BrowserUpdatePath)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void LsF(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The names go to /dev/null, so they don't mix with the benchmark's report. With -f, ls does
    // not sort, so this peer does less work than the browser.
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    std::string path = shared->folder;
    char program[] = "/usr/bin/ls";
    char option[] = "-f";
    char* arguments[] = {program, option, path.data(), nullptr};
    for (auto _ : state) {
        pid_t child = 0;
        if (posix_spawn(&child, program, &actions, nullptr, arguments, environ) != 0) {
            state.SkipWithError("ls could not be started");
            break;
        }
        int status = 0;
        // Waiting puts the child's whole run inside the iteration and reaps it before the next one
        // starts.
        waitpid(child, &status, 0);
        benchmark::DoNotOptimize(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}
BENCHMARK(LsF)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void FitStringIntoWidth(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    cKJString text;
    for (auto _ : state) {
        for (const std::string& name : shared->names) {
            // Refilled from the stored names before each call, so a text already fitted to the
            // column is never measured again. The copy is part of the time.
            text = name;
            shared->browser->FitStringIntoWidth(text, kNarrowColumn, shared->font);
            benchmark::DoNotOptimize(text.size());
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}
BENCHMARK(FitStringIntoWidth)->Unit(benchmark::kMillisecond);

void CalculateCharsToFitInWidth(benchmark::State& state) {
    Program* shared = vx::bench::SharedProgram<Program>();
    if (shared == nullptr) {
        state.SkipWithError("the program did not start: run under xvfb-run -a");
        return;
    }
    for (auto _ : state) {
        for (const std::string& name : shared->names) {
            // Same names, column width and font as FitStringIntoWidth, but with no string to copy
            // or change.
            benchmark::DoNotOptimize(shared->font->CalculateCharsToFitInWidth(
                name.data(), uint32_t(name.size()), kNarrowColumn, nullptr));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kEntries);
}
BENCHMARK(CalculateCharsToFitInWidth)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
