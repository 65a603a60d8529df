// Packing an animation into the compact form: Init of a 60-bone, 10-second animation (180 components of
// 101 keys, baked into 301 frames each) against the bare sampling that baking needs, F × C Hermite
// evaluations in a plain loop over float keys.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimResourceConst.h"
#include "anim/resources/VXAnimTarget.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXSceneDBAnimCOMDirector.h"
#include "anim/resources/VXSharedChannelCubicKeys.h"
#include "framework/KJCOMDllDirector.h"
#include "resdb/tests/VXPersistGraphTestSupport.h"
#include "text/KJString.h"

namespace {

using namespace nVXSceneDBAnim;

// Times the packing of a synthetic animation and, as a floor, the curve sampling alone. KeyOf
// supplies the keys to both sides: Source feeds them into real channels for Init, while the bare
// loop copies them into plain vectors and needs no environment. Both report the same item count,
// so their rates compare directly. The constants depend on one another: 101 keys 100 ticks apart
// span the 10000 ticks of the duration, and 301 frames cover it at 33.33 ticks each.
constexpr uint32_t kBones = 60;
constexpr uint32_t kKeys = 101;
constexpr float kKeySpacing = 100.0f;
constexpr float kDuration = 10000.0f;
constexpr uint32_t kFrames = 301;

struct Environment {
    Environment() {
        // Graph classes and the director are registered before RealInit, and the resource manager
        // is added as a service after it.
        vx::persisttest::RegisterGraphClasses();
        KJGetCOMDllDirector()->AddDirector(GetVXSceneDBAnimResourcesCOMDllDirector());
        framework.COM().RealInit();
        framework.AddSystemService(manager);
    }
    vx::persisttest::cGraphTestFramework framework;
    // Declared after framework, so it is created second and its reference here is released first.
    cKJAutoRefCount<cVXPersistResourceManager> manager{new cVXPersistResourceManager()};
};

Environment& Env() {
    static Environment sEnvironment;
    return sEnvironment;
}

struct Key {
    float ticks, value, in, out;
};

Key KeyOf(uint32_t bone, uint32_t component, uint32_t k) {
    const float phase = static_cast<float>(bone + 3 * component + k);
    const float slope = 0.5f * std::cos(phase * 0.4f);
    return {static_cast<float>(k) * kKeySpacing, 100.0f * std::sin(phase * 0.4f), slope * kKeySpacing,
            slope * kKeySpacing};
}

cKJAutoRefCount<cAnimResource> Source() {
    cKJAutoRefCount<cAnimResource> source(new cAnimResource());
    source->SetDurationTicks(kDuration);
    cKJAutoRefCount<cAnimTarget> target(new cAnimTarget());
    target->SetAnimType(1);
    for (uint32_t b = 0; b < kBones; ++b) {
        cKJAutoRefCount<cSharedChannelCubicKeys> channel(new cSharedChannelCubicKeys());
        channel->Init(cChannelTypeQ::GetChannelType(), 0x9B5B3506);
        channel->SetName(("bone" + std::to_string(b)).c_str());
        for (uint32_t c = 0; c < 3; ++c) {
            // Keys are added in rising time order within a component.
            for (uint32_t k = 0; k < kKeys; ++k) {
                const Key key = KeyOf(b, c, k);
                channel->AddKeyFrame(key.ticks, key.value, key.in, key.out, c, false);
            }
        }
        target->AddSharedChannel(channel);
    }
    source->AddAnimTarget(target);
    return source;
}

void BM_PackInit(benchmark::State& state) {
    Env();
    cKJAutoRefCount<cAnimResource> source = Source();
    cKJAutoRefCount<cAnimResourceConst> packed(new cAnimResourceConst());
    cKJString error;
    for (auto _ : state) {
        // The same packed object is initialised again on later iterations, so these also include
        // replacing its earlier contents.
        if (!packed->Init(source, true, &error)) {
            state.SkipWithError("Init failed");
            // SkipWithError does not leave the loop by itself, so the break is needed.
            break;
        }
        // Inside the loop, so the size calculation counts towards the measured time.
        benchmark::DoNotOptimize(packed->CalculatePersistSize());
    }
    // 60 × 3 × 301 gives 54180 sampled values per iteration.
    state.SetItemsProcessed(state.iterations() * kBones * 3 * kFrames);
}
BENCHMARK(BM_PackInit);

void BM_BareBakedSampling(benchmark::State& state) {
    std::vector<std::vector<Key>> components;
    for (uint32_t b = 0; b < kBones; ++b) {
        for (uint32_t c = 0; c < 3; ++c) {
            std::vector<Key> keys;
            for (uint32_t k = 0; k < kKeys; ++k) {
                keys.push_back(KeyOf(b, c, k));
            }
            components.push_back(std::move(keys));
        }
    }
    std::vector<float> out(kFrames);
    for (auto _ : state) {
        for (const std::vector<Key>& keys : components) {
            // Restarts for each component but not for each frame: t only rises, so the search
            // moves forward through the keys once.
            size_t i = 0;
            for (uint32_t f = 0; f < kFrames; ++f) {
                const float t = static_cast<float>(f) * 33.333332f;
                // At frame 4, t is about 133.3, so i moves to 1 and s is about 0.33. The bound
                // stops i at 99, which keeps keys[i + 1] valid at the last frame, where t is about
                // 10000.
                while (i + 2 < keys.size() && keys[i + 1].ticks <= t) {
                    ++i;
                }
                const Key& a = keys[i];
                const Key& b = keys[i + 1];
                const float s = (t - a.ticks) / (b.ticks - a.ticks);
                const float s2 = s * s;
                const float s3 = s2 * s;
                // Cubic Hermite form; the tangents are not multiplied by the interval because
                // KeyOf has already scaled them.
                out[f] = (2 * s3 - 3 * s2 + 1) * a.value + (s3 - 2 * s2 + s) * a.out +
                         (-2 * s3 + 3 * s2) * b.value + (s3 - s2) * b.in;
            }
            // Together with the clobber, this makes the compiler store the results, although the
            // next component overwrites them.
            benchmark::DoNotOptimize(out.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(state.iterations() * kBones * 3 * kFrames);
}
BENCHMARK(BM_BareBakedSampling);

} // namespace

BENCHMARK_MAIN();
