// Morphery on the sample game, started as scripts/run starts it (a run home of its own with the sample
// installation, the program and its resources linked into it): from the start of the process to the first
// main-menu frame on the X server (the crop of the frame's build and parts buttons matches the reviewed
// picture within 2 per channel), and the resident memory after 5 s idle at the main menu. The peers, each
// measured the same way: osgviewer (openscenegraph) opening a model of 2,048 triangles in an 800 x 600
// window (its clear colour near the window's corner), whose start Morphery's is given as a ratio of;
// a bare SDL and OpenGL program (this program started again with "--peer") that opens an 800 x 600 window
// and presents one cleared frame (its window's centre shows the clear colour); and, in this process, the
// bare program's clear and swap of one frame (the median of 300), the bound of an idle frame. All are
// watched through root-window screenshots, so each start includes the time of the screenshot that saw it.
// Each start is split into the time until its window appeared, the processor time used by the first frame
// (all threads, llvmpipe's rasteriser threads among them), and the main thread's processor time (where
// the program's own start and llvmpipe's shader compiles run) against the time it spent waiting. Run
// under xvfb-run -a in the release preset.

#include <GL/gl.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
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

constexpr const char* kOsgViewer = "/usr/bin/osgviewer";

// The median start of the osgviewer peer in this run, for the ratio; 0 until it has run.
double sOsgViewerMedian = 0;

double Median(std::vector<double> values) {
    if (values.empty()) {
        return 0;
    }
    std::sort(values.begin(), values.end());
    const size_t middle = values.size() / 2;
    return values.size() % 2 != 0 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The iterations' start times; empty when a start failed.
std::vector<double> Measure(benchmark::State& state, const std::vector<std::string>& arguments,
                            const std::vector<std::string>& settings, const std::string& folder,
                            const tPicture* buttons, const tPeerFrame& peer = {}) {
    double resident = 0;
    double shown = 0;
    tProcessorUse processor;
    std::vector<double> starts;
    std::vector<double> shownTimes;
    std::vector<double> processorTimes;
    std::vector<double> mainThreadTimes;
    for (auto _ : state) {
        const double seconds =
            StartToFrame(arguments, settings, folder, buttons, &resident, &shown, peer, &processor);
        if (seconds < 0) {
            state.SkipWithError("the program showed no first frame within 30 s");
            starts.clear();
            break;
        }
        starts.push_back(seconds);
        shownTimes.push_back(shown);
        processorTimes.push_back(processor.process);
        mainThreadTimes.push_back(processor.mainThread);
        state.SetIterationTime(seconds);
    }
    if (starts.empty()) {
        return starts;
    }
    state.counters["resident_MiB_after_5s_idle"] = resident;
    state.counters["median_start_ms"] = 1000.0 * Median(starts);
    // When the window appeared, before its first frame was seen (median).
    state.counters["window_shown_ms"] = 1000.0 * Median(shownTimes);
    // The processor time used by the first frame, of all threads and of the main thread, and the time the
    // main thread spent off the processor (waiting) until then.
    state.counters["cpu_ms_to_frame"] = 1000.0 * Median(processorTimes);
    state.counters["main_thread_cpu_ms_to_frame"] = 1000.0 * Median(mainThreadTimes);
    state.counters["main_thread_waiting_ms_to_frame"] =
        1000.0 * std::max(0.0, Median(starts) - Median(mainThreadTimes));
    return starts;
}

// A sphere of 32 x 32 quads, 2,048 triangles, as a Wavefront OBJ file.
std::string WriteSphereModel(const vx::testing::TempDir& folder) {
    const std::string path = folder / "sphere.obj";
    std::ofstream out(path);
    constexpr int kSteps = 32;
    for (int ring = 0; ring <= kSteps; ++ring) {
        const double polar = M_PI * ring / kSteps;
        for (int step = 0; step < kSteps; ++step) {
            const double around = 2 * M_PI * step / kSteps;
            out << "v " << std::sin(polar) * std::cos(around) << ' ' << std::sin(polar) * std::sin(around)
                << ' ' << std::cos(polar) << '\n';
        }
    }
    for (int ring = 0; ring < kSteps; ++ring) {
        for (int step = 0; step < kSteps; ++step) {
            const int a = ring * kSteps + step + 1;
            const int b = ring * kSteps + (step + 1) % kSteps + 1;
            out << "f " << a << ' ' << a + kSteps << ' ' << b << "\nf " << b << ' ' << a + kSteps << ' '
                << b + kSteps << '\n';
        }
    }
    return out ? path : std::string();
}

void BM_OsgViewerStartToFirstFrame(benchmark::State& state) {
    static const vx::testing::TempDir folder;
    static const std::string model = WriteSphereModel(folder);
    if (model.empty() || access(kOsgViewer, X_OK) != 0) {
        state.SkipWithError("osgviewer (openscenegraph) or its model is missing");
        return;
    }
    sOsgViewerMedian =
        Median(Measure(state, {kOsgViewer, "--window", "0", "0", std::to_string(kWidth),
                               std::to_string(kHeight), model},
                       {}, folder.Path(), nullptr, kOsgViewerFrame));
}
BENCHMARK(BM_OsgViewerStartToFirstFrame)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

void BM_MorpheryStartToMainMenu(benchmark::State& state) {
    const tMorpheryStart* start =
        MorpheryStart(state, VX_MORPHERY_PROGRAM, VX_SAMPLE_GAME_PROGRAM, VX_MAIN_MENU_BUTTONS_PICTURE);
    if (start != nullptr) {
        const double median = Median(Measure(state, {start->home.Game() + "/Morphery"}, start->home.Settings(),
                                             start->home.Game(), &start->buttons));
        // Ours against osgviewer as a ratio of rates: above 1, Morphery is the faster.
        state.counters["ratio_vs_osgviewer"] = median > 0 ? sOsgViewerMedian / median : 0.0;
    }
}
BENCHMARK(BM_MorpheryStartToMainMenu)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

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
