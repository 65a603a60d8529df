// The cost of one pass of the emulated message loop.
//
// A PeekMessageA pass with nothing to deliver looks at the posted queue, polls the host event
// source once and looks at the ten timer slots. The framework's main loop makes one such pass per
// frame when it is idle, so its cost is paid at every tick.

#include <benchmark/benchmark.h>

#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJSystemService.h"
#include "framework/VXFrameworkObject.h"
#include "shell/Win32Message.h"
#include "shell/Win32MessageDispatch.h"
#include "shell/Win32Timer.h"

namespace {

// Nothing queued, no events, no timers.
void BM_PeekMessageEmptyQueue(benchmark::State& state) {
    PurgeMSGQueue(nullptr);
    tagMSG msg;
    for (auto _ : state)
        benchmark::DoNotOptimize(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
}
BENCHMARK(BM_PeekMessageEmptyQueue)->Unit(benchmark::kNanosecond);

// All ten timer slots in use, none of them due: every pass reads the clock and scans the slots.
void BM_PeekMessageTenTimers(benchmark::State& state) {
    PurgeMSGQueue(nullptr);
    UINT_PTR timers[kTimerSlotCount];
    for (UINT_PTR& timer : timers)
        timer = SetTimer(nullptr, 0, 3600 * 1000, nullptr);
    tagMSG msg;
    for (auto _ : state)
        benchmark::DoNotOptimize(PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE));
    for (UINT_PTR timer : timers)
        KillTimer(nullptr, timer);
}
BENCHMARK(BM_PeekMessageTenTimers)->Unit(benchmark::kNanosecond);


// One pass of the framework's main loop with ticking on: drain the (empty) message queue, then OnIdle
// ticks 40 services. The counter "frame_ppm" is the pass's share of a 16.7 ms frame in parts per million
// (10000 ppm are 1 %); as an inverted rate it prints with the unit "s".
class cBenchTicker : public cKJSystemService {
public:
    explicit cBenchTicker(uint32_t serviceId) : cKJSystemService(serviceId, 0) {}
    bool OnTick(uint32_t frame) override {
        benchmark::DoNotOptimize(mLastFrame = frame);
        return true;
    }
    uint32_t mLastFrame = 0;
};

void BM_FrameworkLoopPassFortyTickers(benchmark::State& state) {
    PurgeMSGQueue(nullptr);
    cVXFramework framework;
    std::vector<cKJAutoRefCount<cIVXSystemService>> services;
    for (uint32_t i = 0; i < 40; ++i) {
        services.emplace_back(new cBenchTicker(0xBE000000 + i));
        framework.AddToTick(services.back());
    }
    framework.ToggleTick(true);
    tagMSG msg;
    for (auto _ : state) {
        while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        framework.OnIdle();
    }
    constexpr double kFrameSeconds = 1.0 / 60.0;
    // A rate of iterations per frame share, inverted: seconds per pass over the frame, times a million.
    state.counters["frame_ppm"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * kFrameSeconds / 1e6,
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_FrameworkLoopPassFortyTickers)->Unit(benchmark::kNanosecond);
} // namespace

BENCHMARK_MAIN();
