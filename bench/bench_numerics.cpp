// The numerics library against its peers on the same data, in one run:
// - 4x4 and 3x3 matrix products and LU inverses, quaternion rotations and Slerp against GLM;
// - eight-octave sums of 2D noise against libnoise's Perlin module with the same octave count;
// - Hash32 over byte strings against xxHash's XXH32.
// Each benchmark walks an array of inputs and reports items (or bytes) per second.

#include <benchmark/benchmark.h>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <libnoise/noise.h>
#include <xxhash.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "numerics/VXNumericsHash.h"
#include "numerics/VXPerlinNoise.h"
#include "numerics/VXQuaternion.h"
#include "numerics/VXSqMatrix.h"

using namespace nVXNumerics;

namespace {

// Times pairs of benchmarks, one on this library and one on a peer, that do the same work on the
// same numbers. The Make functions fill arrays from fixed seeds before timing starts, and the
// ToGlm overloads convert them, so both sides of a pair must keep the same seeds to stay
// comparable. RunOverInputs then times whole passes over the arrays for most of the matrix and
// quaternion cases, while the noise and hash cases have loops of their own. The registrations at
// the end set the order of the runs.
constexpr size_t kCount = 1024;

// Well-conditioned matrices (diagonally dominant) so that both inverses take their ordinary path.
template <int N> std::vector<cSqMatrix<N, cTypeTraits<float>>> MakeMatrices(uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<cSqMatrix<N, cTypeTraits<float>>> matrices(kCount);
    for (auto& m : matrices) {
        for (int i = 0; i < N * N; ++i) {
            m.Elements()[i] = value(random);
        }
        // Adding N makes the diagonal outweigh the rest of its row. For N = 4 a diagonal element
        // is at least 3, while the other three in its row add up to at most 3 in absolute value.
        // For N = 3 the two bounds are both 2.
        for (int i = 0; i < N; ++i) {
            m(i, i) += static_cast<float>(N);
        }
    }
    return matrices;
}

// The same numbers in GLM's column-major storage, which matches ours element for element.
template <class G, class M> std::vector<G> ToGlm(const std::vector<M>& matrices) {
    std::vector<G> result(matrices.size());
    // The copy below counts its bytes in sizeof(M) but writes into elements of G, so different
    // sizes would shift the matrices or overrun the result.
    static_assert(sizeof(G) == sizeof(M));
    std::memcpy(static_cast<void*>(result.data()), matrices.data(), sizeof(M) * matrices.size());
    return result;
}

std::vector<cQuaternionf> MakeQuaternions(uint32_t seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1.0f, 1.0f);
    std::vector<cQuaternionf> quaternions(kCount);
    for (auto& q : quaternions) {
        cVector4f v(value(random), value(random), value(random), value(random));
        // Rotation and Slerp are defined for quaternions of length 1, so the four random
        // components are scaled to unit length first.
        q = cQuaternionf(Normalized(v));
    }
    return quaternions;
}

std::vector<glm::quat> ToGlm(const std::vector<cQuaternionf>& quaternions) {
    std::vector<glm::quat> result;
    for (const cQuaternionf& q : quaternions) {
        // The glm::quat constructor takes w first, while here w is element 3. The identity (0, 0,
        // 0, 1) therefore becomes glm::quat(1, 0, 0, 0). Copying by element instead of memcpy
        // keeps this independent of how GLM lays out its members.
        result.emplace_back(q[3], q[0], q[1], q[2]);
    }
    return result;
}

std::vector<cVector3f> MakeVectors() {
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-10.0f, 10.0f);
    std::vector<cVector3f> vectors(kCount);
    for (auto& v : vectors) {
        v = cVector3f(value(random), value(random), value(random));
    }
    return vectors;
}

// Runs `compute(i)` for every input of the arrays, storing into `out`, and counts the items.
template <class Out, class Compute>
void RunOverInputs(benchmark::State& state, std::vector<Out>& out, Compute&& compute) {
    for (auto _ : state) {
        // `out` must already hold kCount elements, because results are assigned by index and
        // nothing is appended.
        for (size_t i = 0; i < kCount; ++i) {
            out[i] = compute(i);
        }
        // Together these two calls make the compiler treat the stored results as read, so it can't
        // drop the loop. They run once per pass, which spreads their cost over 1024 items.
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}

void BM_Numerics_MatrixProduct4(benchmark::State& state) {
    // Seeds 1 and 2 give two different operand sets; the GLM product benchmarks use the same two.
    const auto a = MakeMatrices<4>(1);
    const auto b = MakeMatrices<4>(2);
    std::vector<cSqMatrix4f> c(kCount);
    RunOverInputs(state, c, [&](size_t i) { return a[i] * b[i]; });
}

void BM_Glm_MatrixProduct4(benchmark::State& state) {
    const auto a = ToGlm<glm::mat4>(MakeMatrices<4>(1));
    const auto b = ToGlm<glm::mat4>(MakeMatrices<4>(2));
    std::vector<glm::mat4> c(kCount);
    RunOverInputs(state, c, [&](size_t i) { return a[i] * b[i]; });
}

void BM_Numerics_MatrixProduct3(benchmark::State& state) {
    const auto a = MakeMatrices<3>(1);
    const auto b = MakeMatrices<3>(2);
    std::vector<cSqMatrix3f> c(kCount);
    RunOverInputs(state, c, [&](size_t i) { return a[i] * b[i]; });
}

void BM_Glm_MatrixProduct3(benchmark::State& state) {
    const auto a = ToGlm<glm::mat3>(MakeMatrices<3>(1));
    const auto b = ToGlm<glm::mat3>(MakeMatrices<3>(2));
    std::vector<glm::mat3> c(kCount);
    RunOverInputs(state, c, [&](size_t i) { return a[i] * b[i]; });
}

void BM_Numerics_Inverse4(benchmark::State& state) {
    const auto a = MakeMatrices<4>(3);
    std::vector<cSqMatrix4f> c(kCount);
    RunOverInputs(state, c, [&](size_t i) { return Inverse(a[i]); });
}

// The inverse as N separate solves, the way it was first written; kept to show the tuning.
void BM_Numerics_Inverse4ColumnByColumn(benchmark::State& state) {
    const auto a = MakeMatrices<4>(3);
    std::vector<cSqMatrix4f> c(kCount);
    for (auto _ : state) {
        for (size_t i = 0; i < kCount; ++i) {
            // The matrix is factored once, and the four solves below share the factors. Factoring
            // stays inside the timed loop because it is part of the cost of an inverse.
            const cLUDecomposition<4, cTypeTraits<float>> lu(a[i]);
            for (int column = 0; column < 4; ++column) {
                // Solving A x = e for a unit vector e yields the column of the inverse with the
                // same index. For column 2, e is (0, 0, 1, 0) and the solution goes into column 2
                // of c[i].
                cVector4f e(0.0f);
                e[column] = 1.0f;
                Copy(c[i].ColumnSlice(column), lu.Solve(e));
            }
        }
        benchmark::DoNotOptimize(c.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kCount));
}

void BM_Glm_Inverse4(benchmark::State& state) {
    const auto a = ToGlm<glm::mat4>(MakeMatrices<4>(3));
    std::vector<glm::mat4> c(kCount);
    // GLM computes this inverse from cofactors and the determinant, not by LU, so the pair
    // compares two algorithms as well as two libraries.
    RunOverInputs(state, c, [&](size_t i) { return glm::inverse(a[i]); });
}

void BM_Numerics_Inverse3(benchmark::State& state) {
    const auto a = MakeMatrices<3>(3);
    std::vector<cSqMatrix3f> c(kCount);
    RunOverInputs(state, c, [&](size_t i) { return Inverse(a[i]); });
}

void BM_Glm_Inverse3(benchmark::State& state) {
    const auto a = ToGlm<glm::mat3>(MakeMatrices<3>(3));
    std::vector<glm::mat3> c(kCount);
    RunOverInputs(state, c, [&](size_t i) { return glm::inverse(a[i]); });
}

void BM_Numerics_QuaternionRotate(benchmark::State& state) {
    const auto q = MakeQuaternions(4);
    const auto v = MakeVectors();
    std::vector<cVector3f> out(kCount);
    RunOverInputs(state, out, [&](size_t i) { return v[i] * q[i]; });
}

void BM_Glm_QuaternionRotate(benchmark::State& state) {
    const auto q = ToGlm(MakeQuaternions(4));
    std::vector<glm::vec3> v;
    for (const cVector3f& e : MakeVectors()) {
        v.emplace_back(e[0], e[1], e[2]);
    }
    std::vector<glm::vec3> out(kCount);
    // In GLM the quaternion must stand on the left: v * q would rotate by the inverse of q and add
    // the cost of inverting it.
    RunOverInputs(state, out, [&](size_t i) { return q[i] * v[i]; });
}

void BM_Numerics_Slerp(benchmark::State& state) {
    const auto a = MakeQuaternions(5);
    const auto b = MakeQuaternions(6);
    std::vector<cQuaternionf> out(kCount);
    // The parameter cycles through 0, 1/64, up to 63/64 and never reaches 1. For i = 80, 80 & 63
    // is 16, which gives 0.25.
    RunOverInputs(state, out,
                  [&](size_t i) { return Slerp(static_cast<float>(i & 63) / 64.0f, a[i], b[i]); });
}

void BM_Glm_Slerp(benchmark::State& state) {
    const auto a = ToGlm(MakeQuaternions(5));
    const auto b = ToGlm(MakeQuaternions(6));
    std::vector<glm::quat> out(kCount);
    // GLM takes the parameter last, but the values are the same for the same i.
    RunOverInputs(state, out,
                  [&](size_t i) { return glm::slerp(a[i], b[i], static_cast<float>(i & 63) / 64.0f); });
}

// A 64 x 64 grid of samples, the size of a small noise texture, at a spacing that crosses lattice cells.
constexpr int kGrid = 64;
// At this step 64 samples span 63 * 0.173, about 10.9 units per axis, with five or six samples to
// a unit.
constexpr float kSpacing = 0.173f;
constexpr int kOctaves = 8;

void BM_Numerics_PerlinNoise2Octaves8(benchmark::State& state) {
    cPerlinNoise* noise = new cPerlinNoise();
    // This reference is the one that Release gives back after the loop; the object is not deleted
    // directly.
    noise->AddRef();
    noise->Init(2, 12345);
    cIPerlinNoise* through = noise;
    for (auto _ : state) {
        // Adding up the samples makes the final value depend on all 4096 calls, so a single
        // DoNotOptimize after the grid is enough to keep them.
        float sum = 0;
        for (int y = 0; y < kGrid; ++y) {
            for (int x = 0; x < kGrid; ++x) {
                sum += through->PerlinNoise2(static_cast<float>(x) * kSpacing,
                                             static_cast<float>(y) * kSpacing, 1.0f, 0.5f, kOctaves);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    noise->Release();
    // An item is one sample with all its octaves, so an iteration counts 64 * 64 = 4096 items, not
    // eight times that.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kGrid * kGrid);
}

void BM_Libnoise_Perlin2Octaves8(benchmark::State& state) {
    noise::module::Perlin perlin;
    perlin.SetOctaveCount(kOctaves);
    // With persistence 0.5 and lacunarity 2, each further octave has half the amplitude and twice
    // the frequency of the one before.
    perlin.SetPersistence(0.5);
    perlin.SetLacunarity(2.0);
    perlin.SetSeed(12345);
    for (auto _ : state) {
        double sum = 0;
        for (int y = 0; y < kGrid; ++y) {
            for (int x = 0; x < kGrid; ++x) {
                // The coordinates are multiplied in float and only then widened, so they are
                // exactly the values the other noise benchmark passes. The module only offers 3D
                // noise, so z stays at 0 and the samples lie in one plane.
                sum += perlin.GetValue(static_cast<double>(static_cast<float>(x) * kSpacing),
                                       static_cast<double>(static_cast<float>(y) * kSpacing), 0.0);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kGrid * kGrid);
}

std::vector<uint8_t> MakeBytes(size_t size) {
    std::vector<uint8_t> bytes(size);
    std::mt19937 random(42);
    for (uint8_t& byte : bytes) {
        // Only the low eight bits of a draw are kept. The fixed seed gives both hash benchmarks
        // the same bytes at a given size.
        byte = static_cast<uint8_t>(random());
    }
    return bytes;
}

void BM_Numerics_Hash32Bytes(benchmark::State& state) {
    const std::vector<uint8_t> bytes = MakeBytes(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        uint32_t hash = Hash32(bytes.data(), static_cast<uint32_t>(bytes.size()), 0);
        benchmark::DoNotOptimize(hash);
    }
    // Counting bytes instead of calls lets the results for different lengths be compared directly.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

void BM_XXH32Bytes(benchmark::State& state) {
    const std::vector<uint8_t> bytes = MakeBytes(static_cast<size_t>(state.range(0)));
    for (auto _ : state) {
        uint32_t hash = XXH32(bytes.data(), bytes.size(), 0);
        benchmark::DoNotOptimize(hash);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(BM_Numerics_MatrixProduct4);
BENCHMARK(BM_Glm_MatrixProduct4);
BENCHMARK(BM_Numerics_MatrixProduct3);
BENCHMARK(BM_Glm_MatrixProduct3);
BENCHMARK(BM_Numerics_Inverse4);
BENCHMARK(BM_Numerics_Inverse4ColumnByColumn);
BENCHMARK(BM_Glm_Inverse4);
BENCHMARK(BM_Numerics_Inverse3);
BENCHMARK(BM_Glm_Inverse3);
BENCHMARK(BM_Numerics_QuaternionRotate);
BENCHMARK(BM_Glm_QuaternionRotate);
BENCHMARK(BM_Numerics_Slerp);
BENCHMARK(BM_Glm_Slerp);
BENCHMARK(BM_Numerics_PerlinNoise2Octaves8);
BENCHMARK(BM_Libnoise_Perlin2Octaves8);
// Each Arg is a separate run that reads its length through state.range(0). The list must match the
// one for XXH32 below to compare size by size. At 12 bytes XXH32 has less than one 16-byte stripe
// and skips its main loop, so the short runs show fixed costs and the long ones throughput.
BENCHMARK(BM_Numerics_Hash32Bytes)->Arg(12)->Arg(32)->Arg(256)->Arg(4096)->Arg(65536);
BENCHMARK(BM_XXH32Bytes)->Arg(12)->Arg(32)->Arg(256)->Arg(4096)->Arg(65536);

BENCHMARK_MAIN();
