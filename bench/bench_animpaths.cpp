// Paths and the locomotion request against GLM peers in the same run: location and heading by distance on
// a linear and a cubic path against binary searches over flat arrays, the cubic path's sampling against
// the same spline sampled at the same marks, and the update of a thousand locomotion requests.
#include <benchmark/benchmark.h>

#include <glm/geometric.hpp>
#include <glm/vec3.hpp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "anim/runtime/VXBlendFunction.h"
#include "anim/runtime/VXChoreoRequestLoco.h"
#include "anim/runtime/VXPath.h"
#include "anim/runtime/VXPathStrategy.h"
#include "anim/runtime/VXSceneDBAnimModuleDirector.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "testing/VXFakeFrameWork.h"

namespace {

using namespace nVXSceneDBAnim;
using nVXNumerics::cVector3f;

// Number of distances in one benchmark iteration. It is also the factor that turns iterations into
// items processed, so the reported rate is look-up pairs per second.
constexpr uint32_t kSamples = 1000000;

// The framework member is constructed before the constructor body runs, so its COM object is there
// for RealInit. The animation director is added before that call.
struct Environment {
    Environment() {
        KJGetCOMDllDirector()->AddDirector(GetVXSceneDBAnimCOMDllDirector());
        framework.COM().RealInit();
    }
    vx::testing::FakeFrameWork framework;
};

// The static is built on the first call and reused afterwards, so the director is added and COM
// initialised once per process, however many benchmarks ask for it.
Environment& Env() {
    static Environment sEnvironment;
    return sEnvironment;
}

// A wandering walk of `count` way points about a metre apart, the same for every run.
std::vector<cVector3f> Walk(uint32_t count) {
    // The fixed seed matters beyond repeatable runs: BM_GlmLinearLocationHeading calls Walk(50)
    // once for the path and once for its peer, and the two must be the same points.
    std::mt19937 random(42);
    std::uniform_real_distribution<float> turn(-0.8f, 0.8f);
    std::vector<cVector3f> points;
    float heading = 0.0f;
    cVector3f at(0.0f);
    for (uint32_t i = 0; i < count; ++i) {
        // The point is stored before the step is taken, so the walk starts at the origin and the
        // last computed step is dropped. Zero points gives an empty vector.
        points.push_back(at);
        heading += turn(random);
        // Heading 0 points along +y and a positive heading leans toward +x. The step length is 0.5
        // plus half of a value between 0 and 0.8, so neighbours lie 0.5 to 0.9 apart and no
        // segment has zero length.
        at = at + cVector3f(std::sin(heading), std::cos(heading), 0.0f) * (0.5f + 0.5f * std::fabs(turn(random)));
    }
    return points;
}

// Builds a path that is ready for look-ups. Env() comes first so that COM is set up before the
// path is created. The way points go in before the strategy, and UpdatePathData comes last,
// because callers read the length and the path data straight away.
cKJAutoRefCount<cIPath> MakePath(const std::vector<cVector3f>& points, cIPathStrategy* strategy) {
    Env();
    cKJAutoRefCount<cIPath> path(new cPath());
    for (const cVector3f& point : points) {
        path->AddWayPoint(point, 0, 0);
    }
    path->SetPathStrategy(strategy);
    path->UpdatePathData();
    return path;
}

// The seed is fixed, so the same length gives the same sequence. The peers are handed the path's
// own length for this reason: both sides then answer identical queries in identical order.
std::vector<float> Distances(float length) {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> along(0.0f, length);
    std::vector<float> distances(kSamples);
    for (float& d : distances) {
        d = along(random);
    }
    return distances;
}

glm::vec3 Glm(const cVector3f& v) {
    return glm::vec3(v[0], v[1], v[2]);
}

// The linear peer: points and cumulative lengths; a lookup is one upper_bound and one lerp.
struct FlatLinear {
    // Fills mStarts so that entry i is the length travelled from the first point to point i. Entry
    // 0 is 0 and the last entry is the total length, which gives one entry more than there are
    // segments.
    explicit FlatLinear(const std::vector<cVector3f>& points) {
        float total = 0.0f;
        for (size_t i = 0; i < points.size(); ++i) {
            mPoints.push_back(Glm(points[i]));
            if (i > 0) {
                total += glm::length(mPoints[i] - mPoints[i - 1]);
            }
            mStarts.push_back(total);
        }
    }
    size_t Segment(float d) const {
        // upper_bound finds the first start beyond d, so the segment is the one before it. With
        // starts 0, 0.6 and 1.4, d = 0.6 gives index 2 and so segment 1: a distance exactly on a
        // point belongs to the later segment.
        const size_t i = static_cast<size_t>(std::upper_bound(mStarts.begin(), mStarts.end(), d) - mStarts.begin());
        // The clamp keeps the result between 0 and the last segment. In the same example d = 1.4
        // gives index 3, which is cut to 2 and yields segment 1. At least two points are needed,
        // or the upper bound falls below the lower one.
        return std::clamp<size_t>(i, 1, mStarts.size() - 1) - 1;
    }
    glm::vec3 Location(float d) const {
        const size_t i = Segment(d);
        // Clamping t holds distances before the start or past the end at the end points instead of
        // extrapolating. The division relies on neighbouring points being distinct, which Walk
        // ensures.
        const float t = std::clamp((d - mStarts[i]) / (mStarts[i + 1] - mStarts[i]), 0.0f, 1.0f);
        return mPoints[i] + (mPoints[i + 1] - mPoints[i]) * t;
    }
    float Heading(float d) const {
        const size_t i = Segment(d);
        const glm::vec3 v = glm::normalize(mPoints[i + 1] - mPoints[i]);
        // The angle is 0 along +y and grows toward -x, so a segment along +x gives minus half pi.
        // The cubic peer uses the same convention.
        return std::atan2(-v.x, v.y);
    }
    std::vector<glm::vec3> mPoints;
    std::vector<float> mStarts;
};

// The cubic peer: the same pieces' coefficients and distance tables in flat arrays.
struct FlatCubic {
    // Copies coefficients and distance tables out of a finished path, so both sides evaluate the
    // same spline and only the look-up differs. The path must have been updated with the cubic
    // strategy, since its pieces are read as cPathDataCubic.
    explicit FlatCubic(const cIPath& path) {
        for (uint32_t w = 0; w < path.NumWayPoints(); ++w) {
            const cIWayPoint* wayPoint = path.WayPoint(w);
            for (uint32_t p = 0; p < wayPoint->NumPathData(); ++p) {
                const auto* data = dynamic_cast<const cPathDataCubic*>(wayPoint->PathData(p));
                Piece piece;
                for (int k = 0; k < 4; ++k) {
                    // The source keeps four coefficients per axis; here they are turned round into
                    // one vector per power, so c[k] multiplies t to the power k for x, y and z at
                    // once.
                    piece.c[k] = glm::vec3(data->Coefs(0)[k], data->Coefs(1)[k], data->Coefs(2)[k]);
                }
                // The tables of the pieces lie end to end in shared arrays, and first and last
                // mark this piece's half-open range in them.
                piece.first = static_cast<uint32_t>(mDistances.size());
                for (size_t i = 0; i < data->NumDistanceParams(); ++i) {
                    mDistances.push_back(data->DistanceParam(i).distance);
                    mParams.push_back(data->DistanceParam(i).param);
                }
                piece.last = static_cast<uint32_t>(mDistances.size());
                // Distance along the path at which this piece begins. PieceAt searches these by
                // bisection, so the pieces must be visited in ascending order of distance.
                mStarts.push_back(data->WayPointInfluenceDistance());
                mPieces.push_back(piece);
            }
        }
    }
    struct Piece {
        glm::vec3 c[4];
        uint32_t first;
        uint32_t last;
    };
    // Finds the piece for d and writes the curve parameter into t. It goes from path distance to
    // piece, then to distance within the piece, then through the table to t.
    const Piece& PieceAt(float d, float& t) const {
        // lower_bound picks the last start below d, so a distance on a boundary belongs to the
        // earlier piece. With starts 0, 0.3 and 1.0, d = 0.3 gives piece 0 with local 0.3, and d =
        // 1.2 gives piece 2 with local 0.2. Distance 0 has no start below it and takes piece 0.
        const size_t i = static_cast<size_t>(std::lower_bound(mStarts.begin(), mStarts.end(), d) - mStarts.begin());
        const Piece& piece = mPieces[i == 0 ? 0 : i - 1];
        const float local = d - mStarts[i == 0 ? 0 : i - 1];
        const auto begin = mDistances.begin() + piece.first;
        const auto end = mDistances.begin() + piece.last;
        // Searching only up to end - 1 means k stops at the piece's last entry even when rounding
        // puts local slightly beyond it. Subtracting the array's own begin makes k an index into
        // the shared arrays, not into the piece.
        const size_t k = static_cast<size_t>(std::lower_bound(begin, end - 1, local) - mDistances.begin());
        const size_t j = k == piece.first ? k : k - 1;
        // Equal distances occur when k is the first entry or when a piece has no length, and the
        // test avoids dividing by zero then. Otherwise t is interpolated: local 0.015 between
        // distances 0.01 and 0.02 with params 0.1 and 0.3 gives 0.2.
        t = mDistances[k] == mDistances[j]
                ? mParams[j]
                : mParams[j] + (mParams[k] - mParams[j]) * (local - mDistances[j]) / (mDistances[k] - mDistances[j]);
        return piece;
    }
    glm::vec3 Location(float d) const {
        float t = 0.0f;
        const Piece& p = PieceAt(d, t);
        return p.c[0] + t * (p.c[1] + t * (p.c[2] + t * p.c[3]));
    }
    float Heading(float d) const {
        float t = 0.0f;
        const Piece& p = PieceAt(d, t);
        // First derivative of the cubic, c1 + 2 c2 t + 3 c3 t squared, in nested form. Its
        // direction is the tangent, and atan2 does not need it normalised.
        const glm::vec3 v = p.c[1] + t * (2.0f * p.c[2] + t * 3.0f * p.c[3]);
        return std::atan2(-v.x, v.y);
    }
    std::vector<Piece> mPieces;
    std::vector<float> mStarts;
    std::vector<float> mDistances;
    std::vector<float> mParams;
};

// The distances are drawn before the timed loop, so random number generation is not measured.
// Adding one coordinate and the heading into a sum that is then handed to DoNotOptimize keeps both
// calls from being removed; the sum itself means nothing.
void PathLookups(benchmark::State& state, const cIPath& path) {
    const std::vector<float> distances = Distances(path.PathLength());
    for (auto _ : state) {
        float sum = 0.0f;
        for (float d : distances) {
            sum += path.Location(d)[0] + path.Heading(d);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

// Same loop as PathLookups, but on a concrete type whose calls the compiler can inline. The length
// comes in separately because the peers offer no method for it.
template <class Flat> void FlatLookups(benchmark::State& state, const Flat& flat, float length) {
    const std::vector<float> distances = Distances(length);
    for (auto _ : state) {
        float sum = 0.0f;
        for (float d : distances) {
            sum += flat.Location(d).x + flat.Heading(d);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * kSamples);
}

void BM_PathLinearLocationHeading(benchmark::State& state) {
    cKJAutoRefCount<cIPath> path = MakePath(Walk(50), cPathStrategyLinear::GetPathStrategy());
    PathLookups(state, *path);
}
BENCHMARK(BM_PathLinearLocationHeading)->Unit(benchmark::kMillisecond);

void BM_GlmLinearLocationHeading(benchmark::State& state) {
    cKJAutoRefCount<cIPath> path = MakePath(Walk(50), cPathStrategyLinear::GetPathStrategy());
    // The path is built here only for its length, which makes the query distances match those of
    // BM_PathLinearLocationHeading.
    FlatLookups(state, FlatLinear(Walk(50)), path->PathLength());
}
BENCHMARK(BM_GlmLinearLocationHeading)->Unit(benchmark::kMillisecond);

void BM_PathCubicLocationHeading(benchmark::State& state) {
    cKJAutoRefCount<cIPath> path = MakePath(Walk(20), cPathStrategyCubic::GetPathStrategy());
    PathLookups(state, *path);
}
BENCHMARK(BM_PathCubicLocationHeading)->Unit(benchmark::kMillisecond);

void BM_GlmCubicLocationHeading(benchmark::State& state) {
    cKJAutoRefCount<cIPath> path = MakePath(Walk(20), cPathStrategyCubic::GetPathStrategy());
    FlatLookups(state, FlatCubic(*path), path->PathLength());
}
BENCHMARK(BM_GlmCubicLocationHeading)->Unit(benchmark::kMillisecond);

void BM_PathCubicUpdatePathData(benchmark::State& state) {
    cKJAutoRefCount<cIPath> path = MakePath(Walk(20), cPathStrategyCubic::GetPathStrategy());
    for (auto _ : state) {
        // The strategy is set again before each update, the same order MakePath uses, so the
        // measured time includes that call.
        path->SetPathStrategy(path->PathStrategy());
        path->UpdatePathData();
        benchmark::DoNotOptimize(path->PathLength());
    }
}
BENCHMARK(BM_PathCubicUpdatePathData)->Unit(benchmark::kMicrosecond);

// The peer samples the same spline: the same control points, coefficients, steps, halving and marks.
void BM_GlmCubicSampling(benchmark::State& state) {
    const std::vector<cVector3f> walk = Walk(20);
    // The 20 points become 26 control points, and a window of four slides over them in 23
    // positions, hence the size plus 3. The tables live outside the timed loop, so later
    // iterations reuse their capacity.
    std::vector<std::vector<std::pair<float, float>>> tables(walk.size() + 3);
    for (auto _ : state) {
        // Three extra copies at each end make the first and the last window four equal points.
        // Those pieces have no length, and the curve starts and ends exactly on the first and last
        // way points.
        std::vector<glm::vec3> c(3, Glm(walk.front()));
        for (const cVector3f& q : walk) {
            c.push_back(Glm(q));
        }
        c.insert(c.end(), 3, Glm(walk.back()));
        float total = 0.0f;
        for (size_t i = 0; i + 3 < c.size(); ++i) {
            // Coefficients of a uniform cubic B-spline by power of t. At t = 0 the curve sits at
            // the 1, 4, 1 average of three control points, so it passes near the inner way points
            // and not through them.
            const glm::vec3 k0 = (c[i] + 4.0f * c[i + 1] + c[i + 2]) * (1.0f / 6.0f);
            const glm::vec3 k1 = (-3.0f * c[i] + 3.0f * c[i + 2]) * (1.0f / 6.0f);
            const glm::vec3 k2 = (3.0f * c[i] - 6.0f * c[i + 1] + 3.0f * c[i + 2]) * (1.0f / 6.0f);
            const glm::vec3 k3 = (-c[i] + 3.0f * c[i + 1] - 3.0f * c[i + 2] + c[i + 3]) * (1.0f / 6.0f);
            auto curve = [&](float t) { return k0 + t * (k1 + t * (k2 + t * k3)); };
            std::vector<std::pair<float, float>>& table = tables[i];
            table.clear();
            table.emplace_back(0.0f, 0.0f);
            const float chords = glm::length(c[i + 1] - c[i]) + glm::length(c[i + 2] - c[i + 1]) +
                                 glm::length(c[i + 3] - c[i + 2]);
            // The step count comes from the control polygon, whose length is never below the
            // curve's. Chords adding up to 2.0 give 66 steps; below 0.03 the count is 0 and only
            // the two end entries are written.
            const auto steps = static_cast<uint32_t>(chords / 0.03f);
            float length = 0.0f;
            if (steps > 0) {
                const float base = 1.0f / static_cast<float>(steps);
                float h = base;
                float t = 0.0f;
                float mark = 0.01f;
                glm::vec3 previous = curve(0.0f);
                while (t < 1.0f) {
                    // Cutting the step at 1 makes the last point the exact end of the piece and
                    // lets the loop finish.
                    const float next = std::min(t + h, 1.0f);
                    const glm::vec3 q = curve(next);
                    const float g = glm::length(q - previous);
                    // A step is accepted once its chord is below 0.005; otherwise h is halved and
                    // tried again from the same t. A chord of 0.012 shrinks to about 0.006 and
                    // then about 0.003, which passes. The floor on h guarantees that the loop
                    // ends.
                    if (g < 0.005f || h < 1e-7f) {
                        // Records the parameter at each 0.01 of arc length. The mark carries over
                        // between steps and is always beyond the length reached so far, so a step
                        // with g = 0 never enters this loop and never divides by zero.
                        for (; mark <= length + g; mark += 0.01f) {
                            // With t = 0.2, h = 0.005, length 0.008 and g = 0.004, the mark 0.01
                            // lies halfway through the step and gets 0.2025.
                            const float param = t + h * (mark - length) / g;
                            if (param < 1.0f) {
                                table.emplace_back(mark, param);
                            }
                        }
                        length += g;
                        previous = q;
                        t = next;
                        h = base;
                    } else {
                        h *= 0.5f;
                    }
                }
            }
            // Closes the table at the end of the piece. The test above drops params of 1 or more,
            // so this is the only entry with param 1.
            table.emplace_back(length, 1.0f);
            total += length;
        }
        benchmark::DoNotOptimize(total);
        benchmark::DoNotOptimize(tables.data());
    }
}
BENCHMARK(BM_GlmCubicSampling)->Unit(benchmark::kMicrosecond);

// One 60 Hz frame of a thousand walking requests, each with its own velocity function, on one path.
void BM_LocoRequestsFrame(benchmark::State& state) {
    cKJAutoRefCount<cIPath> path = MakePath(Walk(50), cPathStrategyLinear::GetPathStrategy());
    std::vector<cKJAutoRefCount<cIChoreoRequestLoco>> requests;
    for (uint32_t i = 0; i < 1000; ++i) {
        // The requests share one path but start one tick apart, from 0 to 999, so they are at
        // different places along it.
        cKJAutoRefCount<cIChoreoRequestLoco> request(new cChoreoRequestLoco());
        cKJAutoRefCount<cIBlendFunction2> velocity(new cBlendFunction2());
        velocity->Init(kBlendDataVelocity, kBlendTypeInside, 0.0f, 0.0015f, 0.0f, 500.0f, 500.0f, 1e9f, false, 0.0f,
                       0.0f, 0.0f, 0.0f);
        request->SetPath(path);
        request->SetVelocityBlendFunction(velocity);
        request->SetNumLoops(cIChoreoRequest::kLoopForever);
        request->SetStartTicks(static_cast<int32_t>(i));
        requests.push_back(request);
    }
    // Time starts beyond the largest start tick, so each request has already begun at the first
    // measured update.
    int32_t ticks = 1000;
    for (auto _ : state) {
        ticks += 16;
        for (const auto& request : requests) {
            request->AnimUpdate(ticks);
        }
    }
    // kIsRate divides by the elapsed seconds and kInvert takes the reciprocal, which leaves
    // seconds per iteration times 6000. A full 60 Hz frame of 1/60 s reads 100, and an iteration
    // of 1 ms reads 6.
    state.counters["frame_share_pct"] = benchmark::Counter(
        static_cast<double>(state.iterations()) / 6000.0,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_LocoRequestsFrame)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
