// Evaluation of keyed animation channels against bare loops of the same arithmetic and against GLM's
// Euler conversion and slerp.
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstdint>
#include <vector>

#include "anim/resources/VXChannelData.h"
#include "anim/resources/VXChannelStrategy.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXSceneDBAnimCOMDirector.h"
#include "anim/resources/VXSharedChannelCubicKeys.h"
#include "framework/KJCOMDllDirector.h"
#include "testing/VXFakeFrameWork.h"

namespace {

using namespace nVXSceneDBAnim;

constexpr uint32_t kKeys = 300;
constexpr float kKeySpacing = 10.0f;
// The time of the last key: 299 * 10 = 2990. The loops run their ticks from 0 to 2989, so a sample
// falls between two keys or on one, but not on the last key or past it.
constexpr uint32_t kSpan = static_cast<uint32_t>((kKeys - 1) * kKeySpacing);

// `framework` is a member, so it is constructed before the constructor body runs. The body then
// adds the director first and initialises the framework second.
struct Environment {
    Environment() {
        KJGetCOMDllDirector()->AddDirector(GetVXSceneDBAnimResourcesCOMDllDirector());
        framework.COM().RealInit();
    }
    vx::testing::FakeFrameWork framework;
};

// The function-local static is built on the first call and then shared. A benchmark calls this
// before it creates any channel, and later calls do no setup.
Environment& Env() {
    static Environment sEnvironment;
    return sEnvironment;
}

// A sine of amplitude 40, shifted by one radian per component so that the components differ. It is
// a formula and not a table, so `k` may equal kKeys, which the slope of the last key needs.
float KeyValue(uint32_t k, uint32_t component) {
    return 40.0f * std::sin(0.05f * static_cast<float>(k) + static_cast<float>(component));
}

// A channel of `type` whose components all have kKeys keys kKeySpacing ticks apart.
cKJAutoRefCount<cSharedChannelCubicKeys> MakeChannel(cIChannelType* type, bool constant) {
    cKJAutoRefCount<cSharedChannelCubicKeys> channel(new cSharedChannelCubicKeys());
    channel->Init(type, 0x9B5B3506);
    for (uint32_t c = 0; c < type->NumSourceComponents(); ++c) {
        for (uint32_t k = 0; k < kKeys; ++k) {
            const float v = constant ? 10.0f + static_cast<float>(c) : KeyValue(k, c);
            // The slope is the change of value over one key interval, not per tick, because the
            // tangents are weighed against a parameter that runs from 0 to 1 between two keys. A
            // constant channel holds 10, 11, 12 and so on, one value per component, with flat
            // tangents.
            const float slope = constant ? 0.0f : KeyValue(k + 1, c) - KeyValue(k, c);
            channel->AddKeyFrame(static_cast<float>(k) * kKeySpacing, v, slope, slope, c, true);
        }
    }
    return channel;
}

void BM_HermiteCubicInterpolation(benchmark::State& state) {
    Env();
    auto channel = MakeChannel(cChannelTypeF1::GetChannelType(), false);
    const cISharedChannelCubicKeys* keys = channel.operator->();
    // Kept across iterations and passed by address, as `index` is kept in the bare loop, so
    // consecutive ticks can continue from the last position.
    uint32_t hint = 0;
    uint32_t tick = 0;
    float value = 0;
    for (auto _ : state) {
        keys->HermiteCubicInterpolation(static_cast<float>(tick), &hint, 0, &value);
        benchmark::DoNotOptimize(value);
        // After 2989 the tick returns to 0, so time runs forward except for one jump back per
        // pass.
        tick = tick + 1 == kSpan ? 0 : tick + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_HermiteCubicInterpolation);

struct tBareKey {
    float ticks;
    float value;
    float inTangent;
    float outTangent;
};

// The same arithmetic over a plain array with a kept index.
void BM_BareHermiteLoop(benchmark::State& state) {
    std::vector<tBareKey> keys(kKeys);
    for (uint32_t k = 0; k < kKeys; ++k) {
        // Same values and slopes as component 0 of the channel that MakeChannel builds, so both
        // loops interpolate the same curve.
        const float slope = KeyValue(k + 1, 0) - KeyValue(k, 0);
        keys[k] = {static_cast<float>(k) * kKeySpacing, KeyValue(k, 0), slope, slope};
    }
    uint32_t index = 0;
    uint32_t tick = 0;
    for (auto _ : state) {
        const float t = static_cast<float>(tick);
        // True when the tick wraps: the index is then 298 (tick 2980) and t is 0, so the forward
        // search has to start over.
        if (t < keys[index].ticks) {
            index = 0;
        }
        // The `<=` puts a time that falls exactly on a key at the start of the segment after it: t
        // = 10 gives index 1 and u = 0, hence the value of key 1.
        while (index + 1 < kKeys && keys[index + 1].ticks <= t) {
            ++index;
        }
        float value = keys[index].value;
        if (index + 1 < kKeys) {
            const tBareKey& a = keys[index];
            const tBareKey& b = keys[index + 1];
            const float u = (t - a.ticks) / (b.ticks - a.ticks);
            // Hermite form expanded into powers of u. At u = 1 the terms add up to b.value and the
            // derivative equals b.inTangent, so neighbouring segments meet at the key.
            const float c2 = 3.0f * (b.value - a.value) - 2.0f * a.outTangent - b.inTangent;
            const float c3 = 2.0f * (a.value - b.value) + a.outTangent + b.inTangent;
            value = a.value + a.outTangent * u + c2 * u * u + c3 * u * u * u;
        }
        benchmark::DoNotOptimize(value);
        tick = tick + 1 == kSpan ? 0 : tick + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BareHermiteLoop);

void BM_QuaternionFromCubicKeys(benchmark::State& state) {
    Env();
    // Set on the strategy that the static getter returns, not on the channel, and done before the
    // timed loop starts.
    cChannelStrategyQ::GetChannelStrategy()->SetFrameSamplingEnabled(false);
    auto channel = MakeChannel(cChannelTypeQ::GetChannelType(), false);
    cKJAutoRefCount<cIChannelData> out(new cChannelData());
    out->Init(cChannelTypeQ::GetChannelType());
    // One search position per Euler component, kept from tick to tick.
    uint32_t hints[3] = {0, 0, 0};
    uint32_t tick = 0;
    for (auto _ : state) {
        channel->ChannelData(static_cast<float>(tick), hints, out);
        benchmark::DoNotOptimize(out->Data()[0]);
        tick = tick + 1 == kSpan ? 0 : tick + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QuaternionFromCubicKeys);

// The Euler angles (radians) at the two whole frames around every tick, as the channel samples them.
struct tSamples {
    std::vector<glm::vec3> first;
    std::vector<glm::vec3> second;
    std::vector<float> weight;
};

// Does the key interpolation ahead of time, so that the loop in GlmPeer times the two Euler
// conversions and the slerp but not the search for keys.
tSamples SampleAngles(bool constant) {
    Env();
    auto channel = MakeChannel(cChannelTypeQ::GetChannelType(), constant);
    tSamples samples;
    uint32_t hints[3] = {0, 0, 0};
    for (uint32_t tick = 0; tick < kSpan; ++tick) {
        // Index of the 30 per second frame at or before the tick. Tick 50 gives 1.5, so frame 1;
        // its bounds are t0 = 33 and t1 = 66, and the weight is 17 / 33, about 0.52.
        const int32_t f0 = static_cast<int32_t>(std::trunc(30.0f * static_cast<float>(tick) / 1000.0f));
        // The added sixth keeps products that land just below a whole tick from losing one: frame
        // 15 gives about 499.99998, which would truncate to 499 and not 500.
        const float t0 = std::trunc(static_cast<float>(f0) * 33.333332f + 0.16666667f);
        const float t1 = std::trunc(static_cast<float>(f0 + 1) * 33.333332f + 0.16666667f);
        glm::vec3 a;
        glm::vec3 b;
        for (uint32_t c = 0; c < 3; ++c) {
            channel->HermiteCubicInterpolations(t0, t1, static_cast<float>(tick), &hints[c], c, &a[static_cast<int>(c)],
                                                &b[static_cast<int>(c)]);
        }
        // The channel's angles are in degrees, while GLM's quaternion constructor takes radians.
        samples.first.push_back(glm::radians(a));
        samples.second.push_back(glm::radians(b));
        samples.weight.push_back(std::clamp((static_cast<float>(tick) - t0) / (t1 - t0), 0.0f, 1.0f));
    }
    return samples;
}

void GlmPeer(benchmark::State& state, bool constant) {
    const tSamples samples = SampleAngles(constant);
    uint32_t tick = 0;
    for (auto _ : state) {
        // Both conversions are repeated in each iteration, even when consecutive ticks share the
        // same pair of frames.
        const glm::quat a(samples.first[tick]);
        const glm::quat b(samples.second[tick]);
        const glm::quat q = glm::slerp(a, b, samples.weight[tick]);
        benchmark::DoNotOptimize(q);
        tick = tick + 1 == kSpan ? 0 : tick + 1;
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_GlmEulerSlerp(benchmark::State& state) {
    GlmPeer(state, false);
}
BENCHMARK(BM_GlmEulerSlerp);

void BM_QuaternionFromCubicKeysCoherentStill(benchmark::State& state) {
    Env();
    cChannelStrategyQ::GetChannelStrategy()->SetFrameSamplingEnabled(false);
    auto channel = MakeChannel(cChannelTypeQ::GetChannelType(), true);
    // An unchanging pose as the tools leave it: one key per component.
    channel->OptimizeStaticData();
    // One record serves all iterations and is passed by address, so what a call stores in it is
    // there for the next tick.
    cRotationTemporalCoherencyData record;
    float q[4] = {0, 0, 0, 1};
    uint32_t hints[3] = {0, 0, 0};
    uint32_t tick = 0;
    for (auto _ : state) {
        channel->ChannelData(static_cast<float>(tick), hints, &record, q);
        benchmark::DoNotOptimize(q[0]);
        tick = tick + 1 == kSpan ? 0 : tick + 1;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_QuaternionFromCubicKeysCoherentStill);

void BM_GlmEulerSlerpStill(benchmark::State& state) {
    GlmPeer(state, true);
}
BENCHMARK(BM_GlmEulerSlerpStill);

} // namespace

BENCHMARK_MAIN();
