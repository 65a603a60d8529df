// The pool water's hot loops against their bounds, in one run:
// - BM_PoolStep: one simulation step of a 257 × 257 field (a 64 × 64 unit pool) that keeps moving, against
//   BM_PlainStencil, the same damped five-point update written as a plain loop over two float arrays;
// - BM_CopyVertexMap2X/289 and /66049: the surface's displaced copy of a 17 × 17 and a 257 × 257 grid of
//   the surface's vertex layout (position, normal, texture coordinate), against BM_MemcpyVertices, a memcpy
//   of the same vertex data.
// Targets: step >= 0.9 × the stencil; the copy >= 0.25 × memcpy.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

#include "family/cameras/QVCommonPoolWater.h"
#include "framework/KJAutoRefCount.h"
#include "graphics/resources/VXGraphic4VertexFormat.h"

namespace {

// A field of the size with a few waves in it, so that no step finds the water at rest.
void Seed(std::vector<float>& samples, int32_t width) {
    for (size_t i = 0; i < samples.size(); ++i) {
        const int32_t x = static_cast<int32_t>(i % static_cast<size_t>(width));
        const int32_t y = static_cast<int32_t>(i / static_cast<size_t>(width));
        const bool border = x == 0 || y == 0 || x == width - 1 || y == width - 1;
        samples[i] = border ? 0.0f : 0.1f * std::sin(0.3f * static_cast<float>(x)) * std::cos(0.2f * static_cast<float>(y));
    }
}

cKJAutoRefCount<cQVCommonPoolWater> MovingPool(int32_t size) {
    cKJAutoRefCount<cQVCommonPoolWater> pool(new cQVCommonPoolWater());
    pool->Init();
    pool->SetSize(size, size);
    cIQVCommonPoolWater::cSimulationParams params;
    // Never at rest, so every step does the whole update.
    params.mRestThreshold = -1.0f;
    pool->SetSimulationParams(params);
    pool->BuildMesh();
    Seed(pool->CurrentField()->mSamples, pool->SamplesX());
    Seed(pool->PreviousField()->mSamples, pool->SamplesX());
    return pool;
}

void BM_PoolStep(benchmark::State& state) {
    cKJAutoRefCount<cQVCommonPoolWater> pool = MovingPool(64);
    for (auto _ : state) {
        pool->UpdatePelhamWaterSingleStep(1.0f / 30.0f);
        benchmark::DoNotOptimize(pool->CurrentField()->mSamples.data());
    }
    state.SetItemsProcessed(state.iterations() * 255 * 255);
    pool->Shutdown();
}
BENCHMARK(BM_PoolStep);

void BM_PlainStencil(benchmark::State& state) {
    const int32_t n = 257;
    std::vector<float> current(static_cast<size_t>(n) * n);
    std::vector<float> previous(current.size());
    Seed(current, n);
    Seed(previous, n);
    const float dt = 1.0f / 30.0f;
    const float c = (30.0f * dt) * (30.0f * dt) * 0.0625f;
    for (auto _ : state) {
        std::swap(current, previous);
        const float* p = previous.data();
        float* q = current.data();
        float energy = 0.0f;
        for (int32_t y = 1; y < n - 1; ++y) {
            for (int32_t x = 1; x < n - 1; ++x) {
                const int32_t i = x + y * n;
                const float next = (2.0f - 4.0f * c) * p[i] + c * (p[i + n] + p[i - n] + p[i + 1] + p[i - 1]) - q[i];
                const float d = next - q[i];
                energy += d * d;
                q[i] = next * (1.0f - 0.01f / (100.0f * d * d + 1.0f));
            }
        }
        benchmark::DoNotOptimize(energy);
        benchmark::DoNotOptimize(q);
    }
    state.SetItemsProcessed(state.iterations() * 255 * 255);
}
BENCHMARK(BM_PlainStencil);

// The surface's layout: three-float position, three-float normal, two-float texture coordinate.
nVXGraphic4::cIVertexFormat* SurfaceFormat() {
    static nVXGraphic4::cIVertexFormat* format = [] {
        nVXGraphic4::cVertexFormatsManager& manager = nVXGraphic4::cVertexFormatsManager::Instance();
        namespace nID = nVXGraphic4::nVertexElementID;
        manager.BeginVertexFormat();
        manager.AddElement(0, nVXGraphic4::cVertexElement::kFloat3, nID::kPosition, 0);
        manager.AddElement(0, nVXGraphic4::cVertexElement::kFloat3, nID::kNormal, 0);
        manager.AddElement(0, nVXGraphic4::cVertexElement::kFloat2, nID::kTexCoord, 0);
        nVXGraphic4::cIVertexFormat* made = nullptr;
        manager.EndVertexFormat(&made);
        return made;
    }();
    return format;
}

constexpr uint32_t kStride = 32;

// Vertices of a grid of `samples` × `samples` and a moving field of the same size.
struct tSurface {
    cKJAutoRefCount<cHeightField> field{new cHeightField()};
    std::vector<uint8_t> source;
    std::vector<uint8_t> destination;

    explicit tSurface(int32_t samples) {
        field->mWidth = samples;
        field->mHeight = samples;
        field->mSamples.resize(static_cast<size_t>(samples) * samples);
        field->mCellSize = 0.25f;
        field->mInverseCellSize = 4.0f;
        Seed(field->mSamples, samples);
        source.resize(field->mSamples.size() * kStride);
        destination.resize(source.size());
        for (size_t v = 0; v < field->mSamples.size(); ++v) {
            const float vertex[8] = {0.25f * static_cast<float>(v % samples), 0.25f * static_cast<float>(v / samples),
                                     0.0f, 0.0f, 0.0f, 1.0f, 0.5f, 0.5f};
            std::memcpy(source.data() + v * kStride, vertex, sizeof vertex);
        }
    }
};

void BM_CopyVertexMap2X(benchmark::State& state) {
    const int32_t samples = static_cast<int32_t>(std::lround(std::sqrt(static_cast<double>(state.range(0)))));
    tSurface surface(samples);
    const uint32_t count = static_cast<uint32_t>(state.range(0));
    // As drawn, the displacement writes over a plain copy of the vertices.
    std::memcpy(surface.destination.data(), surface.source.data(), surface.source.size());
    for (auto _ : state) {
        CopyVertexMapToVertices2X(*surface.field, surface.source.data(), surface.destination.data(), kStride, count,
                                  SurfaceFormat());
        benchmark::DoNotOptimize(surface.destination.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(surface.source.size()));
}
BENCHMARK(BM_CopyVertexMap2X)->Arg(289)->Arg(66049);

void BM_MemcpyVertices(benchmark::State& state) {
    const int32_t samples = static_cast<int32_t>(std::lround(std::sqrt(static_cast<double>(state.range(0)))));
    tSurface surface(samples);
    for (auto _ : state) {
        std::memcpy(surface.destination.data(), surface.source.data(), surface.source.size());
        benchmark::DoNotOptimize(surface.destination.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(surface.source.size()));
}
BENCHMARK(BM_MemcpyVertices)->Arg(289)->Arg(66049);

} // namespace

BENCHMARK_MAIN();
