// The animation runtime's hot paths against plain peers in the same run: blend-function evaluation against
// a flat-array piecewise-linear evaluator, the animation request's update against the same arithmetic
// inline over a struct array, and blend intervals made through VXCOM against new and delete of the size.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <new>
#include <random>
#include <vector>

#include "anim/resources/VXAnimResource.h"
#include "anim/runtime/VXBlendFunction.h"
#include "anim/runtime/VXChoreoRequestAnim.h"
#include "anim/runtime/VXSceneDBAnimModuleDirector.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "testing/VXFakeFrameWork.h"

namespace {

using namespace nVXSceneDBAnim;

// A power of two, and so even: the integral benchmarks take the samples in pairs, and i ^ 1 in the
// TicksToOfIntegral benchmarks stays inside the array for the last index too.
constexpr uint32_t kSamples = 1u << 20;
// One frame of a 60 Hz clock, in whole ticks.
constexpr int32_t kFrameTicks = 16;

struct Environment {
    Environment() {
        // The framework member is already constructed when this body runs. The animation module's
        // director is registered before RealInit, so keep these two calls in this order.
        KJGetCOMDllDirector()->AddDirector(GetVXSceneDBAnimCOMDllDirector());
        framework.COM().RealInit();
    }
    vx::testing::FakeFrameWork framework;
};

Environment& Env() {
    // Built on the first call and shared afterwards, so callers can ask for it repeatedly without
    // registering the director a second time.
    static Environment sEnvironment;
    return sEnvironment;
}

// The five-interval layout: a stepped weight from 0 up to 1 and back, with transitions.
cKJAutoRefCount<cIBlendFunction2> FiveIntervals() {
    Env();
    cKJAutoRefCount<cIBlendFunction2> function(new cBlendFunction2());
    function->Init(kBlendDataWeight, kBlendTypeInside, 0.0f, 1.0f, 0.0f, 100.0f, 100.0f, 1000.0f, true, 0.0f,
                   0.0f, 0.0f, 0.0f);
    return function;
}

// The peer: the same function as flat arrays of interval ends, start values, slopes and the integral up to
// each end; an evaluation is one upper_bound and one lerp.
class FlatFunction {
public:
    // Walks the intervals once, keeping a running end and a running area, and copies out the
    // numbers, so no reference to the source function is kept. The source must have one to five
    // intervals, each with a non-zero duration: the arrays hold five and the slope divides by the
    // duration.
    explicit FlatFunction(const cIBlendFunction2& function) : mStart(function.StartTicks()) {
        float end = 0.0f;
        float area = 0.0f;
        mCount = function.NumBlendIntervals();
        for (uint32_t i = 0; i < mCount; ++i) {
            const cIBlendInterval* interval = function.BlendInterval(i);
            mBegins[i] = end;
            mValues[i] = interval->StartValue();
            // Change of value per tick: a rise from 0 to 1 over 100 ticks stores 0.01.
            mSlopes[i] = (interval->EndValue() - interval->StartValue()) / interval->DurationTicks();
            // The interval is integrated over its own local ticks, from 0 to its duration, not
            // over the function's ticks.
            area += interval->Integral(0.0f, interval->DurationTicks());
            end += interval->DurationTicks();
            mEnds[i] = end;
            mAreas[i] = area;
        }
    }

    // Ticks before the start fall into interval 0 with local clamped to 0, which gives the first
    // start value; ticks past the end stay in the last interval at full length, which gives its
    // end value. With a begin of 100, a start value of 0.2 and a slope of 0.01, x = 130 gives 0.2
    // + 30 * 0.01 = 0.5.
    float Value(float ticks) const {
        const float x = ticks - mStart;
        const uint32_t i = Index(mEnds, x);
        const float local = std::clamp(x - mBegins[i], 0.0f, mEnds[i] - mBegins[i]);
        return mValues[i] + local * mSlopes[i];
    }

    // Subtracts two areas measured from the function's start, so the cost does not grow with the
    // number of intervals between the ticks. Area clamps its argument, so stretches outside the
    // function add nothing.
    float Integral(float from, float to) const {
        if (from >= to) {
            return 0.0f;
        }
        return std::fabs(Area(to - mStart) - Area(from - mStart));
    }

    // The inverse of Integral: finds the tick at which the area gathered since from reaches
    // amount. If the function has too little area left, it writes the end tick and returns false.
    // The search over mAreas needs them in ascending order, which holds while the values are not
    // negative.
    bool TicksToOfIntegral(float from, float amount, float* ticks) const {
        const float target = Area(from - mStart) + amount;
        if (target > mAreas[mCount - 1]) {
            *ticks = mStart + mEnds[mCount - 1];
            return false;
        }
        const uint32_t i = Index(mAreas, target);
        // The area still to be covered inside interval i, once the whole intervals before it are
        // taken off.
        const float left = target - (i == 0 ? 0.0f : mAreas[i - 1]);
        // Within an interval the area after local ticks is value * local + k * local * local, with
        // k half the slope.
        const float k = 0.5f * mSlopes[i];
        float local = 0.0f;
        // On a flat interval the quadratic's divisor 2k vanishes, so the area is a plain
        // rectangle: 20 left at a value of 0.5 takes 40 ticks.
        if (std::fabs(k) < 1e-9f) {
            local = left / mValues[i];
        } else {
            // This root serves rising and falling intervals alike. Rising from 0 with slope 0.01,
            // k is 0.005 and an area of 12.5 gives (sqrt(0.25) - 0) / 0.01 = 50 ticks. Falling
            // from 1 with slope -0.01, an area of 37.5 gives (0.5 - 1) / -0.01 = 50 ticks.
            local = (std::sqrt(mValues[i] * mValues[i] + 4.0f * k * left) - mValues[i]) / (2.0f * k);
        }
        *ticks = mStart + mBegins[i] + local;
        return true;
    }

private:
    // Finds the first bound strictly above x, so an x equal to an interval's end belongs to the
    // next interval. With ends 100 and 200, x = 100 gives 1, and x = 250 is capped to 1. Just the
    // first mCount entries are searched, because the unused zeros behind them would break the
    // ascending order.
    uint32_t Index(const std::array<float, 5>& bounds, float x) const {
        const auto found = std::upper_bound(bounds.begin(), bounds.begin() + mCount, x);
        return std::min(static_cast<uint32_t>(found - bounds.begin()), mCount - 1);
    }
    // Area from the function's start up to x: the stored sum of the whole intervals before i, plus
    // the part of interval i. That part is its width times its mean height, so 100 ticks rising
    // from 0 with slope 0.01 add 100 * 0.5 = 50.
    float Area(float x) const {
        x = std::clamp(x, 0.0f, mEnds[mCount - 1]);
        const uint32_t i = Index(mEnds, x);
        const float local = std::min(x - mBegins[i], mEnds[i] - mBegins[i]);
        return (i == 0 ? 0.0f : mAreas[i - 1]) + local * (mValues[i] + 0.5f * mSlopes[i] * local);
    }

    // Start of the function in the caller's ticks. The arrays below count from 0, so the public
    // methods subtract it on the way in and TicksToOfIntegral adds it back.
    float mStart;
    uint32_t mCount = 0;
    std::array<float, 5> mBegins{};
    std::array<float, 5> mEnds{};
    std::array<float, 5> mValues{};
    std::array<float, 5> mSlopes{};
    // Running totals, not the area of each interval alone, so the difference of two entries is the
    // area between two ends.
    std::array<float, 5> mAreas{};
};

const std::vector<float>& RandomTicks() {
    static const std::vector<float> sTicks = [] {
        // The fixed seed and the single static vector give each benchmark and its peer the same
        // ticks in the same order.
        std::mt19937 random(1234);
        // The range reaches below 0 and above 1000, so the clamping at both ends of the flat
        // evaluator is exercised as well as its interior.
        std::uniform_real_distribution<float> ticks(-100.0f, 1100.0f);
        std::vector<float> values(kSamples);
        for (float& value : values) {
            value = ticks(random);
        }
        return values;
    }();
    return sTicks;
}

void BM_BlendFunctionValue(benchmark::State& state) {
    cKJAutoRefCount<cIBlendFunction2> function = FiveIntervals();
    // Dereferenced once here, so the handle's own access is not part of the timed loop.
    const cIBlendFunction2& f = *function;
    const std::vector<float>& ticks = RandomTicks();
    for (auto _ : state) {
        float sum = 0.0f;
        for (float t : ticks) {
            sum += f.Value(t);
        }
        // Makes the sum observable; otherwise the compiler could drop evaluations whose result is
        // unused.
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_BlendFunctionValue)->Unit(benchmark::kMillisecond);

void BM_FlatArrayValue(benchmark::State& state) {
    // The temporary function lives until the end of this statement, which is long enough because
    // the constructor copies what it needs.
    const FlatFunction flat(*FiveIntervals());
    const std::vector<float>& ticks = RandomTicks();
    for (auto _ : state) {
        float sum = 0.0f;
        for (float t : ticks) {
            sum += flat.Value(t);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_FlatArrayValue)->Unit(benchmark::kMillisecond);

void BM_BlendFunctionIntegral(benchmark::State& state) {
    cKJAutoRefCount<cIBlendFunction2> function = FiveIntervals();
    const cIBlendFunction2& f = *function;
    const std::vector<float>& ticks = RandomTicks();
    for (auto _ : state) {
        float sum = 0.0f;
        for (uint32_t i = 0; i + 1 < kSamples; i += 2) {
            // The pair is put in ascending order because the flat Integral returns 0 at once for a
            // reversed range and would then skip the work being timed.
            sum += f.Integral(std::min(ticks[i], ticks[i + 1]), std::max(ticks[i], ticks[i + 1]));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSamples / 2);
}
BENCHMARK(BM_BlendFunctionIntegral)->Unit(benchmark::kMillisecond);

void BM_FlatArrayIntegral(benchmark::State& state) {
    const FlatFunction flat(*FiveIntervals());
    const std::vector<float>& ticks = RandomTicks();
    for (auto _ : state) {
        float sum = 0.0f;
        for (uint32_t i = 0; i + 1 < kSamples; i += 2) {
            sum += flat.Integral(std::min(ticks[i], ticks[i + 1]), std::max(ticks[i], ticks[i + 1]));
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSamples / 2);
}
BENCHMARK(BM_FlatArrayIntegral)->Unit(benchmark::kMillisecond);

void BM_BlendFunctionTicksToOfIntegral(benchmark::State& state) {
    cKJAutoRefCount<cIBlendFunction2> function = FiveIntervals();
    const cIBlendFunction2& f = *function;
    const std::vector<float>& ticks = RandomTicks();
    for (auto _ : state) {
        float sum = 0.0f;
        for (uint32_t i = 0; i < kSamples; ++i) {
            float found = 0.0f;
            // The amount is a quarter of the partner sample's magnitude: index 6 uses 7 and index
            // 7 uses 6. A partner tick of -80 asks for an area of 20, and one of 1000 for 250.
            f.TicksToOfIntegral(ticks[i], 0.25f * std::fabs(ticks[i ^ 1]), &found);
            sum += found;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_BlendFunctionTicksToOfIntegral)->Unit(benchmark::kMillisecond);

void BM_FlatArrayTicksToOfIntegral(benchmark::State& state) {
    const FlatFunction flat(*FiveIntervals());
    const std::vector<float>& ticks = RandomTicks();
    for (auto _ : state) {
        float sum = 0.0f;
        for (uint32_t i = 0; i < kSamples; ++i) {
            float found = 0.0f;
            flat.TicksToOfIntegral(ticks[i], 0.25f * std::fabs(ticks[i ^ 1]), &found);
            sum += found;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}
BENCHMARK(BM_FlatArrayTicksToOfIntegral)->Unit(benchmark::kMillisecond);

// Requests that loop forever over a 1000-tick animation, each fading in over its own weight function
// whose sustain never ends, so that every frame does the same work.
struct Requests {
    explicit Requests(uint32_t count) {
        Env();
        cKJAutoRefCount<cAnimResource> editable(new cAnimResource());
        editable->SetDurationTicks(1000.0f);
        // The local handle has the concrete type so that the duration can be set; the member takes
        // it over as the interface and keeps it for the life of the set.
        resource = static_cast<cIAnimResource*>(editable.operator->());
        for (uint32_t i = 0; i < count; ++i) {
            cKJAutoRefCount<cIChoreoRequestAnim> request;
            VXCOM()->GetClassObject(cChoreoRequestAnim::kCLSID, cIChoreoRequestAnim::kIID,
                                    request.AsPPVoidParam());
            cKJAutoRefCount<cIBlendFunction2> weight(new cBlendFunction2());
            weight->Init(kBlendDataWeight, kBlendTypeInside, 0.0f, 1.0f, 0.0f, 200.0f, 200.0f, kForeverTicks,
                         false, 0.0f, 0.0f, 0.0f, 0.0f);
            request->SetAnimResource(resource);
            request->SetWeightBlendFunction(weight);
            // Starts are spread over 0 to -299, so at the first frame, tick 16, the requests are
            // 16 to 315 ticks old, some inside the 200-tick fade and some past it. The cast comes
            // before the minus, since negating the unsigned remainder would wrap.
            request->SetStartTicks(-static_cast<int32_t>(i % 300));
            request->SetNumLoops(cIChoreoRequest::kLoopForever);
            // Seven speeds from 0.5 to 2.0 in steps of 0.25, so the requests do not reach the end
            // of the animation together.
            request->SetSpeed(0.5f + static_cast<float>(i % 7) * 0.25f);
            requests.push_back(request);
        }
    }
    // Declared before requests and so destroyed after them.
    cKJAutoRefCount<cIAnimResource> resource;
    std::vector<cKJAutoRefCount<cIChoreoRequestAnim>> requests;
};

void BM_RequestAnimUpdate(benchmark::State& state) {
    Requests set(static_cast<uint32_t>(state.range(0)));
    int32_t ticks = 0;
    for (auto _ : state) {
        ticks += kFrameTicks;
        // Taken by reference, so copying handles is not part of what is timed.
        for (const cKJAutoRefCount<cIChoreoRequestAnim>& request : set.requests) {
            request->AnimUpdate(ticks);
        }
        benchmark::DoNotOptimize(set.requests.front()->Weight());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RequestAnimUpdate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The peer: the request's fields and its weight function's intervals in one struct, updated by the same
// steps inline.
struct InlineRequest {
    int32_t startTicks;
    int32_t currentTicks;
    int32_t actualEndTicks;
    // Position in the animation's own ticks, after speed and looping; portion is the same position
    // as a fraction of the duration.
    float param;
    float portion;
    float endPortion;
    float weight;
    float speed;
    uint32_t loops;
    int32_t status;
    bool startPassed;
    bool fadePassed;
    // Interval ends counted from startTicks, in ascending order as upper_bound needs. Each
    // interval begins where the previous one ends.
    std::array<float, 3> ends;
    std::array<float, 3> values;
    std::array<float, 3> slopes;
    float blendOutStart;
    float blendOutDuration;
};

void UpdateInline(InlineRequest& r, int32_t ticks, float duration) {
    // A repeated call for the same tick leaves position and weight as they are; the status steps
    // below still run.
    if (ticks != r.currentTicks) {
        const float t = static_cast<float>(ticks - r.startTicks);
        if (t >= 0.0f) {
            // The first step counts from the start tick, because currentTicks still holds its
            // initial filler. With a start of -10 and a first tick of 16 the request advances 26
            // ticks, or 13 at speed 0.5.
            const int32_t previous = r.startPassed ? r.currentTicks : r.startTicks;
            float param = r.param + static_cast<float>(ticks - previous) * r.speed;
            if (r.loops > 1 && (param < 0.0f || param > duration)) {
                // With a duration of 1000, a position of 1008 wraps to 8. A position of -8 keeps
                // its sign through fmod and needs the added duration to become 992.
                param = std::fmod(param, duration);
                if (param < 0.0f) {
                    param += duration;
                }
            }
            r.param = param;
            r.portion = param < duration ? param / duration : 1.0f;
        }
        const auto found = std::upper_bound(r.ends.begin(), r.ends.end(), t);
        const uint32_t i = std::min(static_cast<uint32_t>(found - r.ends.begin()), 2u);
        const float begin = i == 0 ? 0.0f : r.ends[i - 1];
        // At t = 50 in the 200-tick fade this gives 0 + 50 / 200 = 0.25. A negative t is clamped
        // to 0, so a request that has not started has the first interval's start value.
        r.weight = r.values[i] + std::clamp(t - begin, 0.0f, r.ends[i] - begin) * r.slopes[i];
    }
    if (ticks >= r.startTicks) {
        // Set after the position step above, which reads it to tell the first step from later
        // ones.
        r.startPassed = true;
        // The maximum keeps a status of 2 or 3 from dropping back to 1 on later frames.
        r.status = std::max(r.status, 1);
        if (!r.fadePassed && r.blendOutDuration > 0.0f) {
            const float u = static_cast<float>(ticks - r.startTicks) - r.blendOutStart;
            if (u >= 0.0f) {
                r.fadePassed = true;
                r.status = 2;
            }
        }
    }
    // Overwritten only here, since the step above needs the previous tick to measure how far to
    // advance.
    r.currentTicks = ticks;
    // The last comparison lets the end be recorded once. The benchmark's loop count is far above
    // 1, so the first comparison already fails there and the rest is not evaluated.
    if (r.loops <= 1 && r.portion >= r.endPortion - 0.000001f && r.weight <= 0.001f &&
        r.actualEndTicks == 0x7FFFFF00) {
        r.status = 3;
        r.actualEndTicks = ticks;
    }
}

void BM_InlineRequestUpdate(benchmark::State& state) {
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    std::vector<InlineRequest> requests(count);
    for (uint32_t i = 0; i < count; ++i) {
        InlineRequest& r = requests[i];
        // The values follow the field order of the struct, so a reordered field needs the same
        // change here. Starts, speeds and the 200-tick fade use the same numbers as Requests, and
        // the initial currentTicks differs from the first tick, so the first update is not
        // skipped.
        r = InlineRequest{-static_cast<int32_t>(i % 300),
                          static_cast<int32_t>(0x80000100),
                          0x7FFFFF00,
                          0.0f,
                          0.0f,
                          1.0f,
                          1.0f,
                          0.5f + static_cast<float>(i % 7) * 0.25f,
                          0xFFFFFFFF,
                          0,
                          false,
                          false,
                          {200.0f, kForeverTicks, kForeverTicks},
                          {0.0f, 1.0f, 1.0f},
                          {1.0f / 200.0f, 0.0f, -1.0f / 200.0f},
                          kForeverTicks,
                          200.0f};
    }
    int32_t ticks = 0;
    for (auto _ : state) {
        ticks += kFrameTicks;
        for (InlineRequest& r : requests) {
            UpdateInline(r, ticks, 1000.0f);
        }
        benchmark::DoNotOptimize(requests.front().weight);
    }
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_InlineRequestUpdate)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

constexpr uint32_t kIntervals = 1000000;

void BM_IntervalsThroughVXCOM(benchmark::State& state) {
    Env();
    cIVXCOM* com = VXCOM();
    for (auto _ : state) {
        for (uint32_t i = 0; i < kIntervals; ++i) {
            // A raw pointer, so the loop times the creation and the explicit Release without a
            // handle's work around them.
            cIBlendInterval* interval = nullptr;
            com->GetClassObject(cBlendInterval::kCLSID, cIBlendInterval::kIID,
                                reinterpret_cast<void**>(&interval));
            benchmark::DoNotOptimize(interval);
            // Gives back the reference obtained above before the next interval is made; without it
            // each pass would leave a million of them held.
            interval->Release();
        }
    }
    state.SetItemsProcessed(state.iterations() * kIntervals);
}
BENCHMARK(BM_IntervalsThroughVXCOM)->Unit(benchmark::kMillisecond);

void BM_IntervalsNewDelete(benchmark::State& state) {
    for (auto _ : state) {
        for (uint32_t i = 0; i < kIntervals; ++i) {
            // Raw storage of the same size with no constructor run, so this is the allocator's
            // cost alone.
            void* block = ::operator new(sizeof(cBlendInterval));
            benchmark::DoNotOptimize(block);
            ::operator delete(block);
        }
    }
    state.SetItemsProcessed(state.iterations() * kIntervals);
}
BENCHMARK(BM_IntervalsNewDelete)->Unit(benchmark::kMillisecond);

} // namespace

// Defines main, so it has to stand outside the unnamed namespace.
BENCHMARK_MAIN();
