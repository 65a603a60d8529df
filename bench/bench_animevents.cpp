// The event channel's time searches as a running event animation makes them, against the standard
// binary searches over the same ticks; reading a channel block against pushing the same keys into a
// vector.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "anim/resources/VXSceneDBAnimCOMDirector.h"
#include "bench/VXBenchPersistRoot.h"

#include "anim/resources/VXEventChannel.h"
#include "anim/resources/VXEventKey.h"

namespace {

using namespace nVXSceneDBAnim;

constexpr uint32_t kKeys = 1000;
constexpr float kKeySpacing = 10.0f;
// One update of a 30 frames-per-second clock.
constexpr float kUpdate = 33.0f;
// 1000 * 10 = 10000, one spacing beyond the last key at 9990, so the last keys are still searched
// for before the clock wraps.
constexpr float kSpan = kKeys * kKeySpacing;

// Fills the channel and the plain vector with the same ascending ticks, so both benchmarks search
// identical data. The ascending order is also what the standard binary searches require.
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

// Built on first use and shared by both search benchmarks, which only read from it.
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
        // The clock reaches 33 * 303 = 9999, and the next step, 10032, wraps. `start` has to go
        // back to 0 with it, as it would otherwise still point near the end of the channel.
        if (now > kSpan) {
            now = 0.0f;
            start = 0;
        }
        // At now = 330 the lower bound is 297, so `first` is key 30 (tick 300) and `end` is key 34
        // (tick 340). The next update begins at 34, past the key at 330 that was just covered.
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
        // The lower search spans the whole vector each time, with no position carried over; the
        // upper one begins at `first`. At now = 330 they give positions 30 and 34.
        auto first = std::lower_bound(ticks.begin(), ticks.end(), now - kUpdate);
        auto end = std::upper_bound(first, ticks.end(), now);
        benchmark::DoNotOptimize(first);
        benchmark::DoNotOptimize(end);
    }
}
BENCHMARK(BM_StdBoundsSuccessiveIntervals);

constexpr uint32_t kBlockKeys = 10000;

// A resource whose whole data is one event channel block.
class cChannelRoot final : public vx::bench::cPersistRoot {
public:
    // Created together with the root, so ReadData has a channel to fill.
    cKJAutoRefCount<cEventChannel> channel{new cEventChannel()};

protected:
    // Both directions hand over to the channel and pass its result on, so a failed read or write
    // reaches the caller.
    bool ReadData(cIVXPersistReader* reader) override { return channel->ReadFrom(reader); }
    bool WriteData(cIVXPersistWriter* writer) const override { return channel->WriteTo(writer); }
};

// Builds a channel of 10000 keys and serialises it once; the read benchmark reuses the bytes. The
// members are initialised in declaration order before the body runs, so `manager` already exists
// when it is added as a service.
struct BlockEnvironment {
    BlockEnvironment() {
        vx::persisttest::RegisterGraphClasses();
        KJGetCOMDllDirector()->AddDirector(GetVXSceneDBAnimResourcesCOMDllDirector());
        // The block consists of event keys, so their class is registered with the reader before
        // any block is read.
        cVXPersistBinaryReader::RegisterPersistableClass(cEventKey::kCLSID);
        framework.COM().RealInit();
        framework.AddSystemService(manager);
        cKJAutoRefCount<cChannelRoot> root(new cChannelRoot());
        root->SetKey(cVXPersistResourceKey(vx::persisttest::kGraphType, 1, 2));
        for (uint32_t i = 0; i < kBlockKeys; ++i) {
            cKJAutoRefCount<cIEventKey> key(new cEventKey());
            key->SetTicks(static_cast<float>(i));
            // Types cycle through 0 to 6, the same pattern that the plain vector gets.
            key->SetType(i % 7);
            key->SetString("sound=step");
            root->channel->AddEventKey(key);
        }
        bytes = vx::bench::WriteRoot(root);
    }
    vx::persisttest::cGraphTestFramework framework;
    cKJAutoRefCount<cVXPersistResourceManager> manager{new cVXPersistResourceManager()};
    std::vector<uint8_t> bytes;
};

BlockEnvironment& Blocks() {
    static BlockEnvironment sEnvironment;
    return sEnvironment;
}

void BM_ReadChannelBlock(benchmark::State& state) {
    const std::vector<uint8_t>& bytes = Blocks().bytes;
    // Obtained once, outside the timed loop, and reused for each read.
    cKJAutoRefCount<cIVXPersistReader> reader;
    VXCOM()->GetClassObject(cVXPersistBinaryReader::kCLSID, cIVXPersistReader::kIID, reader.AsPPVoidParam());
    for (auto _ : state) {
        // A new root per iteration starts with a new channel, so the key count checked below comes
        // from this read alone.
        cKJAutoRefCount<cChannelRoot> root(new cChannelRoot());
        root->SetKey(cVXPersistResourceKey(vx::persisttest::kGraphType, 1, 2));
        // The count is compared only if the read succeeded. SkipWithError marks the run as failed
        // but does not leave the function, hence the `break`.
        if (!vx::bench::ReadRoot(reader, root, bytes) || root->channel->NumEventKeys() != kBlockKeys) {
            state.SkipWithError("the block did not read back");
            break;
        }
    }
}
BENCHMARK(BM_ReadChannelBlock)->Unit(benchmark::kMicrosecond);

struct PlainKey {
    float ticks;
    uint32_t type;
    std::string text;
};

void BM_PushKeysIntoVector(benchmark::State& state) {
    for (auto _ : state) {
        // No capacity is reserved, so the time includes the vector's growth, and also its
        // destruction at the end of each iteration.
        std::vector<PlainKey> keys;
        for (uint32_t i = 0; i < kBlockKeys; ++i) {
            keys.push_back({static_cast<float>(i), i % 7, "sound=step"});
        }
        benchmark::DoNotOptimize(keys.data());
    }
}
BENCHMARK(BM_PushKeysIntoVector)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
