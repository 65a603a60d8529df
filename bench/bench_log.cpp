// Log records per second through the log service to a file reporter, against fprintf of the same lines
// ("#<number> ERROR Bench record <n> of the run") to a file. Both files live in the temporary folder and
// are removed at the end; the reporter flushes every 1000 records, as stdio flushes its own buffer.

#include <benchmark/benchmark.h>

#include <cstdarg>
#include <cstdio>
#include <string>

#include <unistd.h>

#include "framework/KJAutoRefCount.h"
#include "system/VXLogService.h"

namespace {

std::string TempPath(const char* name) {
    return std::string("/tmp/bench_log_") + std::to_string(getpid()) + name;
}

void Log(nVXLog::cIService* service, const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    service->OutputLevel(__FILE__, __LINE__, "Bench", 2, format, &arguments);
    va_end(arguments);
}

void LogToFileReporter(benchmark::State& state) {
    const std::string path = TempPath("_reporter.txt");
    {
        cKJAutoRefCount<nVXLog::cService> service(new nVXLog::cService());
        service->AddPreset("Bench", "#%r %L %G %N\\n");
        if (!service->AddFileOutputBackEnd("File", path.c_str(), false, false) ||
            !service->SetFormatterPreset("File", 7, "Bench") ||
            !service->SetReporterLevel("File", "NoGroup", 7)) {
            state.SkipWithError("cannot set up the file reporter");
            return;
        }
        service->SetReporterFlush("File", 1000);
        int32_t index = 0;
        for (auto _ : state) {
            Log(service, "record %d of the run", ++index);
        }
        state.SetItemsProcessed(state.iterations());
    }
    unlink(path.c_str());
}

void FprintfToFile(benchmark::State& state) {
    const std::string path = TempPath("_fprintf.txt");
    FILE* file = fopen(path.c_str(), "w");
    if (file == nullptr) {
        state.SkipWithError("cannot open the file");
        return;
    }
    int index = 0;
    for (auto _ : state) {
        ++index;
        fprintf(file, "#%d %s %s record %d of the run\n", index, "ERROR", "Bench", index);
    }
    fclose(file);
    state.SetItemsProcessed(state.iterations());
    unlink(path.c_str());
}

BENCHMARK(LogToFileReporter);
BENCHMARK(FprintfToFile);

} // namespace

BENCHMARK_MAIN();
