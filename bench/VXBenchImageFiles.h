#pragma once

// Shared by the image benchmarks: a scratch folder for the files ImageMagick makes, shell commands, and
// Pillow timed inside its own Python process so that the interpreter's start is not counted.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace vx::bench {

// The scratch folder's path; empty until MakeScratchFolder.
inline std::string& ScratchFolder() {
    static std::string sFolder;
    return sFolder;
}

inline bool MakeScratchFolder(const std::string& prefix) {
    std::string pattern = "/tmp/" + prefix + "_XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        return false;
    ScratchFolder() = pattern;
    return true;
}

inline std::string FilePath(const char* name) {
    return ScratchFolder() + "/" + name;
}

inline bool Run(const std::string& command) {
    return std::system(command.c_str()) == 0;
}

// Pillow runs `body` (which may use `im`, the loaded picture, `p`, the file, and `o`, the output file
// `outName`, whose extension tells Pillow the format) once, then `count` times under its own clock;
// each iteration reports the time of one run.
inline void PillowTimed(benchmark::State& state, const char* name, const std::string& body, int count,
                        const char* outName = "pillow-out") {
    const std::string command = "/usr/bin/python3 -c \"import time,sys\nfrom PIL import Image\np=sys.argv[1]\n"
                                "o=sys.argv[2]\nim=Image.open(p)\nim.load()\n" +
                                body + "\nt=time.perf_counter()\nfor i in range(" + std::to_string(count) +
                                "):\n    " + body + "\nprint(time.perf_counter()-t)\" '" + FilePath(name) + "' '" +
                                FilePath(outName) + "'";
    for (auto _ : state) {
        FILE* pipe = popen(command.c_str(), "r");
        double seconds = 0;
        if (pipe == nullptr || std::fscanf(pipe, "%lf", &seconds) != 1)
            state.SkipWithError("python3 with Pillow is needed");
        if (pipe != nullptr)
            pclose(pipe);
        state.SetIterationTime(seconds / count);
    }
}

// The benchmark program's main: makes the files, runs the benchmarks, removes the scratch folder.
inline int RunWithFiles(int argc, char** argv, bool (*makeFiles)(), const char* missing) {
    benchmark::Initialize(&argc, argv);
    if (!makeFiles()) {
        std::fprintf(stderr, "cannot make the image files (%s)\n", missing);
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(ScratchFolder(), ignored);
    return 0;
}

} // namespace vx::bench
