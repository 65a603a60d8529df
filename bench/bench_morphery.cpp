// Morphery on the sample game, started as scripts/run starts it (a run home of its own with the sample
// installation, the program and its resources linked into it): from the start of the process to the first
// main-menu frame on the X server (the crop of the frame's build and parts buttons matches the reviewed
// picture within 2 per channel), and the resident memory after 5 s idle at the main menu. The peer is a
// bare SDL and OpenGL program (this program started again with "--peer") that opens an 800 x 600 window
// and presents one cleared frame, measured the same way (its window's centre shows the clear colour);
// and, in this process, the peer's clear and swap of one frame (the median of 300), the bound of an idle
// frame. Both programs are watched through root-window screenshots, so each start includes the time of
// the screenshot that saw it. Run under xvfb-run -a in the release preset.

#include <GL/gl.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/VXBenchMainMenuStart.h"
#include "bench/VXBenchProgramStart.h"
#include "host/VXHostGL.h"
#include "host/VXHostWindow.h"
#include "testing/VXTempHome.h"

namespace {

using namespace vx::bench::mainmenu;

void Measure(benchmark::State& state, const std::vector<std::string>& arguments,
             const std::vector<std::string>& settings, const std::string& folder, const tPicture* buttons) {
    double resident = 0;
    double shown = 0;
    double shownTotal = 0;
    for (auto _ : state) {
        const double seconds = StartToFrame(arguments, settings, folder, buttons, &resident, &shown);
        shownTotal += shown;
        if (seconds < 0) {
            state.SkipWithError("the program showed no first frame within 30 s");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.counters["resident_MiB_after_5s_idle"] = resident;
    // When the window appeared, before its first frame was seen.
    state.counters["window_shown_ms"] =
        state.iterations() > 0 ? 1000.0 * shownTotal / double(state.iterations()) : 0.0;
}

void BM_MorpheryStartToMainMenu(benchmark::State& state) {
    const tMorpheryStart* start =
        MorpheryStart(state, VX_MORPHERY_PROGRAM, VX_SAMPLE_GAME_PROGRAM, VX_MAIN_MENU_BUTTONS_PICTURE);
    if (start != nullptr) {
        Measure(state, {start->home.Game() + "/Morphery"}, start->home.Settings(), start->home.Game(),
                &start->buttons);
    }
}
BENCHMARK(BM_MorpheryStartToMainMenu)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_BareSDLStartToFirstFrame(benchmark::State& state) {
    Measure(state, {vx::bench::Self(), "--peer"}, {}, {}, nullptr);
}
BENCHMARK(BM_BareSDLStartToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

// The bound of an idle frame: the peer's clear and swap of one frame; the median of 300 repetitions.
void BM_BareSDLClearAndSwap(benchmark::State& state) {
    static auto windows = vx::host::CreateSDLWindowFactory();
    static std::unique_ptr<vx::host::Window> window =
        windows != nullptr ? windows->Create("peer", {0, 0, kWidth, kHeight}, {}) : nullptr;
    static std::unique_ptr<vx::host::GLContext> context = [] {
        if (window == nullptr) {
            return std::unique_ptr<vx::host::GLContext>();
        }
        window->Show();
        return vx::host::CreateWindowGLContext(*window, {});
    }();
    if (context == nullptr) {
        state.SkipWithError("no SDL window with a GL context");
        return;
    }
    for (auto _ : state) {
        const auto start = Clock::now();
        glClearColor(0.25f, 0.25f, 0.5f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        context->SwapBuffers();
        glFinish();
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
}
BENCHMARK(BM_BareSDLClearAndSwap)
    ->Unit(benchmark::kMicrosecond)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(300)
    ->ReportAggregatesOnly(true);

} // namespace

int main(int argc, char** argv) {
    return vx::bench::Main(argc, argv, [] { return vx::bench::RunPeer(kWidth, kHeight, kPeerClearColour); });
}
