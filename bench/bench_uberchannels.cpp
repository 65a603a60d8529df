// The channel network: a rotation outlet blending three priority levels of four channels and two delta
// channels against the same arithmetic written as a bare loop of GLM slerps and quaternion products, and an
// uber channel reading a compact keyed translation channel against that channel's own evaluation.
#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "anim/resources/VXActiveAnim.h"
#include "anim/resources/VXChannelData.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXChannelUber.h"
#include "anim/resources/VXChannelUberOutletTyped.h"
#include "anim/resources/VXSceneDBAnimCOMDirector.h"
#include "anim/resources/VXSharedChannelCubicKeysConst.h"
#include "anim/resources/tests/UberTestSupport.h"
#include "framework/KJCOMDllDirector.h"
#include "testing/VXFakeFrameWork.h"

namespace {

using namespace nVXSceneDBAnim;
using nVXNumerics::cQuaternionf;
using nVXNumerics::cVector4f;

// Feeds are stored level by level, so feed i belongs to level i / kPerLevel, and the deltas start
// at index kLevels * kPerLevel = 12.
constexpr int kLevels = 3;
constexpr int kPerLevel = 4;
constexpr int kDeltas = 2;
constexpr uint32_t kKeys = 300;
constexpr float kKeySpacing = 10.0f;

struct Environment {
    Environment() {
        KJGetCOMDllDirector()->AddDirector(GetVXSceneDBAnimResourcesCOMDllDirector());
        framework.COM().RealInit();
    }
    vx::testing::FakeFrameWork framework;
};

// The static is built on the first call, so each benchmark can call this before creating channels
// and the director is still registered just once.
Environment& Env() {
    static Environment sEnvironment;
    return sEnvironment;
}

// Builds a unit quaternion in x, y, z, w order from an axis and an angle in radians. Dividing by n
// lets the axis have any length except zero. Turn(0, 1, 0, 0.4) has n = 1 and s = sin 0.2 = 0.199,
// giving (0, 0.199, 0, 0.980).
cQuaternionf Turn(float x, float y, float z, float angle) {
    const float n = std::sqrt(x * x + y * y + z * z);
    const float s = std::sin(angle * 0.5f) / n;
    return cQuaternionf(cVector4f(x * s, y * s, z * s, std::cos(angle * 0.5f)));
}

// The GLM constructor takes w first, while cQuaternionf holds it at index 3.
glm::quat ToGlm(const cQuaternionf& q) {
    return glm::quat(q[3], q[0], q[1], q[2]);
}

// A running animation of one request weight feeding one channel.
struct Feed {
    // The anim is given the address of this object's request, and the channel that of its anim, so
    // a Feed must stay where it was built.
    Feed(float weight, const cQuaternionf& value) : channel(new cChannelUberQ()) {
        request.weight = weight;
        anim.request = &request;
        channel->mInputType = kInputChannelDirect;
        channel->mValue = value;
        channel->SetActiveAnim(&anim);
    }
    nVXUberTest::RequestStandIn request;
    nVXUberTest::AnimStandIn anim;
    cKJAutoRefCount<cChannelUberQ> channel;
};

// Levels 7, 4 and 1 of four channels of weight 0.1 each (every level partly covered), and two deltas.
struct Network {
    Network() : outlet(new cChannelUberOutletQ()) {
        const uint32_t levels[kLevels] = {7, 4, 1};
        for (int l = 0; l < kLevels; ++l) {
            for (int c = 0; c < kPerLevel; ++c) {
                // Angles run from 0.1 for the first channel to 0.1 + 0.05 * 11 = 0.65 for the
                // last, so every slerp has two different rotations to blend.
                const float angle = 0.1f + 0.05f * static_cast<float>(l * kPerLevel + c);
                feeds.push_back(std::make_unique<Feed>(0.1f, Turn(1.0f, static_cast<float>(c), 0.5f, angle)));
                outlet->AddBaseChannel(feeds.back()->channel, levels[l], kInputChannelDirect);
            }
        }
        for (int d = 0; d < kDeltas; ++d) {
            // The deltas are appended after the twelve base feeds; the bare loop finds them by
            // that position.
            feeds.push_back(std::make_unique<Feed>(0.5f, Turn(0.0f, 1.0f, static_cast<float>(d), 0.4f)));
            outlet->AddDeltaChannel(feeds.back()->channel, 0);
        }
    }
    // The outlet is emptied while the feeds still exist. Removing index 0 until the count is zero
    // needs no index bookkeeping.
    ~Network() {
        while (outlet->NumDeltaChannels() != 0) {
            outlet->RemoveDeltaChannel(0);
        }
        while (outlet->NumBaseChannels() != 0) {
            outlet->RemoveBaseChannel(0);
        }
    }
    // Holding each Feed by pointer keeps its address fixed when the vector grows, which the
    // pointers set up in its constructor depend on.
    std::vector<std::unique_ptr<Feed>> feeds;
    cKJAutoRefCount<cChannelUberOutletQ> outlet;
};

void BM_RotationOutletBlend(benchmark::State& state) {
    Env();
    Network network;
    cQuaternionf out;
    int32_t ticks = 0;
    for (auto _ : state) {
        // The tick advances on each pass, so no two calls in a row ask for the same time.
        benchmark::DoNotOptimize(network.outlet->ChannelData(ticks++, &out));
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_RotationOutletBlend);

// The same weights, level factors, slerp chain, delta powers and products, without the network.
void BM_RotationBareGlmLoop(benchmark::State& state) {
    Env();
    // The network serves here only as the source of the input values, so both benchmarks blend the
    // same rotations and weights.
    Network network;
    std::vector<glm::quat> base;
    std::vector<float> weights;
    std::vector<glm::quat> deltas;
    for (int i = 0; i < kLevels * kPerLevel; ++i) {
        base.push_back(ToGlm(network.feeds[static_cast<size_t>(i)]->channel->mValue));
        weights.push_back(network.feeds[static_cast<size_t>(i)]->request.weight);
    }
    for (int d = 0; d < kDeltas; ++d) {
        deltas.push_back(ToGlm(network.feeds[static_cast<size_t>(kLevels * kPerLevel + d)]->channel->mValue));
    }
    // Repeats the 0.5 that Network gives its delta feeds; the two must change together for the
    // comparison to hold.
    const float deltaWeight = 0.5f;
    for (auto _ : state) {
        // Letting the pointer escape makes the compiler assume the weights may have changed, so it
        // can't compute the level factors once outside the loop.
        benchmark::DoNotOptimize(weights.data());
        // Level factors: each level covers 0.4 of what is left; the total is normalised.
        float factors[kLevels];
        // With sums of 0.4, remaining goes 1, 0.6, 0.36 across the levels, and total ends at 1.2.
        float remaining = 1.0f;
        float total = 0.0f;
        for (int l = 0; l < kLevels; ++l) {
            float sum = 0.0f;
            for (int c = 0; c < kPerLevel; ++c) {
                sum += weights[static_cast<size_t>(l * kPerLevel + c)];
            }
            factors[l] = remaining;
            total += sum;
            remaining *= 1.0f - sum;
        }
        // Dividing by 1.2 turns the factors 1, 0.6, 0.36 into 0.833, 0.5, 0.3.
        for (float& f : factors) {
            f *= 1.0f / total;
        }
        glm::quat out(1.0f, 0.0f, 0.0f, 0.0f);
        float s = 0.0f;
        for (int i = 0; i < kLevels * kPerLevel; ++i) {
            const float d = weights[static_cast<size_t>(i)] * factors[i / kPerLevel];
            // A zero s means nothing has been blended yet, so the first rotation is copied to
            // start the chain.
            if (s == 0.0f) {
                out = base[static_cast<size_t>(i)];
                s = d;
            } else {
                s += d;
                // The share d / s keeps earlier rotations in proportion: the second channel gets
                // 1/2 and the third 1/3, while the first of the next level gets 0.05 / 0.383 =
                // 0.13.
                out = glm::slerp(out, base[static_cast<size_t>(i)], d / s);
            }
        }
        glm::quat delta(1.0f, 0.0f, 0.0f, 0.0f);
        for (const glm::quat& q : deltas) {
            // Raises the delta to the power deltaWeight by scaling its half angle. Here theta is
            // 0.2, so the result has half angle 0.1 and k = 0.0998 / 0.1987 = 0.502. The formula
            // needs a non-zero rotation, since sin(theta) is the divisor.
            const float theta = std::acos(q.w);
            const float k = std::sin(theta * deltaWeight) / std::sin(theta);
            const glm::quat p(std::cos(theta * deltaWeight), k * q.x, k * q.y, k * q.z);
            delta = glm::normalize(delta * p);
        }
        // Quaternion products don't commute: the combined delta stays on the right of the base.
        out = glm::normalize(out * delta);
        benchmark::DoNotOptimize(out);
    }
}
BENCHMARK(BM_RotationBareGlmLoop);

float KeyValue(uint32_t k, uint32_t component) {
    return 0.4f * std::sin(0.05f * static_cast<float>(k) + static_cast<float>(component));
}

// A compact translation channel of the first form: three components of kKeys float keys (ticks, value,
// in and out tangent) behind a 60-byte record, as a compact resource's block holds them.
struct CompactTranslation {
    CompactTranslation() : record(cSharedChannelCubicKeysConst60::kRecordSize, 0) {
        record[52] = 3;
        for (uint32_t c = 0; c < 3; ++c) {
            for (uint32_t k = 0; k < kKeys; ++k) {
                // The tangent is the rise to the next key, so the last key also evaluates KeyValue
                // at kKeys, one past the stored range.
                const float slope = KeyValue(k + 1, c) - KeyValue(k, c);
                keys[c].insert(keys[c].end(), {static_cast<float>(k) * kKeySpacing, KeyValue(k, c), slope, slope});
            }
            // The pointer is taken once all keys of the component are in, because an insert may
            // move the vector's storage.
            components[c] = sCompactComponent{kKeys, reinterpret_cast<const uint8_t*>(keys[c].data())};
        }
        channel.Bind(record.data(), nullptr, cChannelTypeXYZ::GetChannelType(), "root", "root", "", components);
    }
    std::vector<uint8_t> record;
    std::vector<float> keys[3];
    sCompactComponent components[3];
    cSharedChannelCubicKeysConstProxy channel;
};

// The tick of the last key: 299 * 10 = 2990.
constexpr float kSpan = (kKeys - 1) * kKeySpacing;

void BM_UberChannelSharedInput(benchmark::State& state) {
    Env();
    CompactTranslation compact;
    nVXUberTest::RequestStandIn request;
    nVXUberTest::AnimStandIn anim;
    anim.request = &request;
    cKJAutoRefCount<cChannelUberXYZ> channel(new cChannelUberXYZ());
    channel->mInputType = kInputChannelShared;
    // The channel gets a plain address, so compact is declared first and outlives it, as do
    // request and anim.
    channel->mSharedChannel = &compact.channel;
    channel->SetActiveAnim(&anim);
    cChannelUberInfo record;
    float t = 0.0f;
    for (auto _ : state) {
        // The time to sample travels through the request; the tick argument below stays 0.
        request.dataSource = t;
        benchmark::DoNotOptimize(channel->ComputeCachedAttributes(0, record));
        benchmark::DoNotOptimize(record.mCachedTranslation);
        // Steps of 3 ticks take several samples between neighbouring keys. The time reaches 2988
        // and then returns to 0, so it stays below the last key.
        t = t + 3.0f < kSpan ? t + 3.0f : 0.0f;
    }
}
BENCHMARK(BM_UberChannelSharedInput);

void BM_SharedChannelAlone(benchmark::State& state) {
    Env();
    CompactTranslation compact;
    const cISharedChannel* keyed = &compact.channel;
    cKJAutoRefCount<cIChannelData> data(new cChannelData());
    data->Init(cChannelTypeXYZ::GetChannelType());
    // One array serves the whole run, so anything a call leaves in the hints is there for the next
    // one.
    uint32_t hints[4] = {0, 0, 0, 0};
    float t = 0.0f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(keyed->ChannelData(t, hints, data));
        benchmark::DoNotOptimize(data->Data());
        // Follows the same sequence of times as the uber channel's benchmark, so both evaluate the
        // same points of the curve.
        t = t + 3.0f < kSpan ? t + 3.0f : 0.0f;
    }
}
BENCHMARK(BM_SharedChannelAlone);

} // namespace

BENCHMARK_MAIN();
