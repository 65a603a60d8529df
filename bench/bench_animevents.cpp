// The event channel's time searches as a running event animation makes them, against the standard
// binary searches over the same ticks.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "anim/resources/VXEventChannel.h"
#include "anim/resources/VXEventKey.h"

namespace {

using namespace nVXSceneDBAnim;

constexpr uint32_t kKeys = 1000;
constexpr float kKeySpacing = 10.0f;
// One update of a 30 frames-per-second clock.
constexpr float kUpdate = 33.0f;
constexpr float kSpan = kKeys * kKeySpacing;

struct Channel {
    Channel() : channel(new cEventChannel()) {
        for (uint32_t i = 0; i < kKeys; ++i) {
            cKJAutoRefCount<cIEventKey> key(new cEventKey());
            key->SetTicks(static_cast<float>(i) * kKeySpacing);
            channel->AddEventKey(key);
            ticks.push_back(static_cast<float>(i) * kKeySpacing);
        }
    }
    cKJAutoRefCount<cEventChannel> channel;
    std::vector<float> ticks;
};

Channel& Shared() {
    static Channel sChannel;
    return sChannel;
}

// Each update finds the keys in (previous, now]: from the previous result, the first key after now.
void BM_ChannelSuccessiveIntervals(benchmark::State& state) {
    const cIEventChannel& channel = *static_cast<cIEventChannel*>(Shared().channel.operator->());
    float now = 0.0f;
    uint32_t start = 0;
    for (auto _ : state) {
        now += kUpdate;
        if (now > kSpan) {
            now = 0.0f;
            start = 0;
        }
        const uint32_t first = channel.IndexOfEventKeyGreaterThanOrEqualToTime(now - kUpdate, start);
        const uint32_t end = channel.IndexOfEventKeyGreaterThanTime(now, first);
        benchmark::DoNotOptimize(first);
        start = end;
        benchmark::DoNotOptimize(start);
    }
}
BENCHMARK(BM_ChannelSuccessiveIntervals);

void BM_StdBoundsSuccessiveIntervals(benchmark::State& state) {
    const std::vector<float>& ticks = Shared().ticks;
    float now = 0.0f;
    for (auto _ : state) {
        now += kUpdate;
        if (now > kSpan) {
            now = 0.0f;
        }
        auto first = std::lower_bound(ticks.begin(), ticks.end(), now - kUpdate);
        auto end = std::upper_bound(first, ticks.end(), now);
        benchmark::DoNotOptimize(first);
        benchmark::DoNotOptimize(end);
    }
}
BENCHMARK(BM_StdBoundsSuccessiveIntervals);

} // namespace

BENCHMARK_MAIN();
