// The optimized-geometry builder on a mesh of 100,352 triangles (four patches of 25,088 on their own
// components, positions and normals) against meshoptimizer's vertex-cache and vertex-fetch optimisation of
// the same triangles. The graphic system's face and vertex optimisers are meshoptimizer's own here (the
// emulation has none), so the difference is the builder's layout, copies and write-back.
#include <benchmark/benchmark.h>
#include <meshoptimizer.h>

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"
#include "scenegraph/geometry/VXSGOptimizedGeometryBuilder.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXGraphicsStandIns.h"

using namespace nVXSceneGraph;

namespace {

constexpr uint32_t kSide = 113;
constexpr uint32_t kPatches = 4;

// The optimisers a graphic system offers, answered by meshoptimizer: the face order is the one its
// vertex-cache optimisation gives, the vertex order the first use of the reordered faces.
class cMeshoptGraphicSystem : public vx::testing::StandInGraphicSystem {
public:
    // Fills remap with the old face number for each new position. Meshoptimizer returns only
    // reordered indices, so each output triangle is looked up by its corners to find where it came
    // from. Indices are read as 16-bit and the bool is ignored.
    HRESULT StubD3DXOptimizeFaces(const void* indices, uint32_t faces, uint32_t vertices, bool,
                                  uint32_t* remap) const override {
        const auto* list = static_cast<const uint16_t*>(indices);
        std::vector<uint32_t> in(list, list + faces * 3);
        std::vector<uint32_t> out(in.size());
        meshopt_optimizeVertexCache(out.data(), in.data(), in.size(), vertices);
        std::unordered_map<uint64_t, uint32_t> faceOf;
        faceOf.reserve(faces);
        auto key = [](const uint32_t* t) {
            // Corner order is part of the key, which works because the cache optimiser moves whole
            // triangles without rotating them. At 21 bits a corner, 16-bit indices cannot overlap.
            return (uint64_t{t[0]} << 42) | (uint64_t{t[1]} << 21) | uint64_t{t[2]};
        };
        for (uint32_t f = 0; f < faces; ++f) {
            // A repeated triangle would keep only its first face number, so remap is a permutation
            // only while all faces are distinct, as they are within a patch.
            faceOf.emplace(key(&in[f * 3]), f);
        }
        for (uint32_t f = 0; f < faces; ++f) {
            remap[f] = faceOf[key(&out[f * 3])];
        }
        return 0;
    }
    HRESULT StubD3DXOptimizeVertices(const void* indices, uint32_t faces, uint32_t vertices, bool,
                                     uint32_t* remap) const override {
        const auto* list = static_cast<const uint16_t*>(indices);
        std::vector<uint32_t> in(list, list + faces * 3);
        std::vector<uint32_t> newOf(vertices);
        const size_t used = meshopt_optimizeVertexFetchRemap(newOf.data(), in.data(), in.size(), vertices);
        size_t next = used;
        for (uint32_t v = 0; v < vertices; ++v) {
            // Inverts meshoptimizer's old-to-new table. Vertices no face uses are marked ~0u and
            // go after the used ones, so remap covers every vertex. With four vertices and the one
            // face 2, 0, 3, newOf is 1, ~0u, 0, 2 and used is 3, which gives remap 2, 0, 3, 1.
            remap[newOf[v] != ~0u ? newOf[v] : next++] = v;
        }
        return 0;
    }
};

struct cGrid {
    std::vector<float> vertices;   // position and normal, six floats per vertex, all patches
    std::vector<uint32_t> indices; // all patches, numbered over the whole mesh
    cKJAutoRefCount<cGeometryDataContainer> data{new cGeometryDataContainer()};

    cGrid() {
        for (uint32_t patch = 0; patch < kPatches; ++patch) {
            std::vector<float> positions;
            std::vector<float> normals;
            for (uint32_t y = 0; y < kSide; ++y) {
                for (uint32_t x = 0; x < kSide; ++x) {
                    const float p[3] = {static_cast<float>(x + patch * kSide), static_cast<float>(y),
                                        static_cast<float>((x * 7 + y * 3) % 5)};
                    positions.insert(positions.end(), p, p + 3);
                    normals.insert(normals.end(), {0.0f, 0.0f, 1.0f});
                    vertices.insert(vertices.end(), p, p + 3);
                    vertices.insert(vertices.end(), {0.0f, 0.0f, 1.0f});
                }
            }
            // Rows of triangles in a scattered order, so that there is something to optimise.
            std::vector<uint16_t> list;
            for (uint32_t row = 0; row + 1 < kSide; ++row) {
                // 37 shares no factor with the 112 rows of quads, so each row comes up exactly
                // once: 0, 37, 74, 111, 36 and so on. A side that broke this would repeat some
                // rows and leave others out.
                const uint32_t y = (row * 37) % (kSide - 1);
                for (uint32_t x = 0; x + 1 < kSide; ++x) {
                    // Indices are local to the patch and reach 12,768 here; a side above 256 would
                    // no longer fit 16 bits.
                    const auto a = static_cast<uint16_t>(y * kSide + x);
                    const auto b = static_cast<uint16_t>(a + 1);
                    const auto c = static_cast<uint16_t>(a + kSide);
                    const auto d = static_cast<uint16_t>(c + 1);
                    list.insert(list.end(), {a, b, c, b, d, c});
                }
            }
            for (uint16_t index : list) {
                // The flat arrays hold all patches together, so each is shifted past the earlier
                // ones: patch 3 starts at vertex 38,307.
                indices.push_back(index + patch * kSide * kSide);
            }
            const uint32_t n = kSide * kSide;
            const uint32_t component = data->AddMeshComponent();
            const uint32_t position = data->AddElementArray(0x5B830781, 0, kGDVector3f, kGDVertexClass);
            data->SetElementArrayData(position, n, positions.data(), n * 12, nullptr, 0);
            const uint32_t normal = data->AddElementArray(0x3B83078B, 0, kGDVector3f, kGDVertexClass);
            data->SetElementArrayData(normal, n, normals.data(), n * 12, nullptr, 0);
            data->AddVertexFormatComponent(component, position);
            data->AddVertexFormatComponent(component, normal);
            data->SetMeshComponentNumVertices(component, n);
            const uint32_t primitive = data->AddPrimitive(kGDTriangleList, "patch", component, -1);
            data->SetPrimitiveVertexIndices(primitive, list.data(), static_cast<uint32_t>(list.size()));
        }
    }
};

struct cHost {
    vx::testing::FakeFrameWork framework;
    cMeshoptGraphicSystem system;
    cGrid grid;
    cHost() { framework.AddSystemService(&system); }
};

cHost& Host() {
    // Never deleted, so the framework and the system registered with it last until the process
    // ends.
    static auto* host = new cHost();
    return *host;
}

void BM_OptimizedGeometryBuilder(benchmark::State& state) {
    cHost& host = Host();
    cKJAutoRefCount<cOptimizedGeometryBuilder> builder(new cOptimizedGeometryBuilder());
    for (auto _ : state) {
        // The builder rewrites the container it is given, so each pass gets a fresh clone, made
        // off the clock.
        state.PauseTiming();
        cKJAutoRefCount<cIGeometryDataContainer> copy;
        host.grid.data->Clone(cIGeometryDataContainer::kIID, copy.AsPPVoidParam());
        state.ResumeTiming();
        builder->ProcessGeometryData(copy);
        benchmark::DoNotOptimize(copy->NumElementArrays());
    }
    state.counters["triangles"] = static_cast<double>(host.grid.indices.size() / 3);
}
BENCHMARK(BM_OptimizedGeometryBuilder)->Unit(benchmark::kMillisecond);

void BM_MeshoptVertexCacheAndFetch(benchmark::State& state) {
    cHost& host = Host();
    const std::vector<uint32_t>& source = host.grid.indices;
    const size_t vertexCount = host.grid.vertices.size() / 6;
    std::vector<uint32_t> indices(source.size());
    std::vector<float> vertices(host.grid.vertices.size());
    for (auto _ : state) {
        // Refilling indices from source undoes the renumbering the fetch step makes in place, so
        // each pass starts from the same scattered order.
        meshopt_optimizeVertexCache(indices.data(), source.data(), source.size(), vertexCount);
        meshopt_optimizeVertexFetch(vertices.data(), indices.data(), indices.size(),
                                    host.grid.vertices.data(), vertexCount, 6 * sizeof(float));
        benchmark::DoNotOptimize(vertices.data());
    }
    state.counters["triangles"] = static_cast<double>(source.size() / 3);
}
BENCHMARK(BM_MeshoptVertexCacheAndFetch)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
