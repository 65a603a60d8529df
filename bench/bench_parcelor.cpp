// Parcelor's start: from starting the program to its first painted window, against a bare SDL program that
// opens a window of the same size with a GL context on the same Mesa and presents one cleared frame. Both
// run as fresh processes on the X server of the run, and a window counts once the X server shows it (the
// peer shows its window and presents at once; Parcelor shows its canvas at the end of its start and paints
// it on the first pass of its loop). The peer is this program started again with "--peer" (its SDL window
// and context come from the host layer, which holds SDL's headers). Run under xvfb-run.

#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/VXBenchProgramStart.h"
#include "testing/VXTempHome.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int32_t kWidth = 480;
constexpr int32_t kHeight = 360;

constexpr float kPeerClear[3] = {0.25f, 0.25f, 0.5f};

// Starts the program and waits until the X server shows a window of it; the seconds taken, or -1.
double StartToWindow(const std::vector<std::string>& arguments, const std::vector<std::string>& settings) {
    const auto start = Clock::now();
    const pid_t pid = vx::bench::Spawn(arguments, settings);
    if (pid <= 0) {
        return -1;
    }
    double seconds = -1;
    const std::string query = "xdotool search --onlyvisible --pid " + std::to_string(pid) + " 2>/dev/null";
    while (Clock::now() - start < std::chrono::seconds(60)) {
        if (!vx::bench::Output(query).empty()) {
            seconds = std::chrono::duration<double>(Clock::now() - start).count();
            break;
        }
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            return -1;
        }
    }
    vx::bench::End(pid, std::chrono::seconds(5));
    return seconds;
}

void Measure(benchmark::State& state, const std::vector<std::string>& arguments,
             const std::vector<std::string>& settings) {
    for (auto _ : state) {
        const double seconds = StartToWindow(arguments, settings);
        if (seconds < 0) {
            state.SkipWithError("the program showed no window");
            break;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_ParcelorStartToFirstWindow(benchmark::State& state) {
    // A home of its own, so that the user's preferences and documents stay untouched.
    vx::testing::TempDir home;
    const std::vector<std::string> settings = vx::bench::MakeRunHome(home);
    const std::string program =
        fs::path(vx::bench::Self()).parent_path().string() + "/../installer/program/Parcelor";
    Measure(state, {program}, settings);
}
BENCHMARK(BM_ParcelorStartToFirstWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

void BM_BareSDLStartToFirstWindow(benchmark::State& state) {
    Measure(state, {vx::bench::Self(), "--peer"}, {});
}
BENCHMARK(BM_BareSDLStartToFirstWindow)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

} // namespace

int main(int argc, char** argv) {
    return vx::bench::Main(argc, argv, [] { return vx::bench::RunPeer(kWidth, kHeight, kPeerClear); });
}
