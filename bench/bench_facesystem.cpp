// The face system's mesh building and region matching, in one run, on a face of 256 × 256 vertices (as 17
// primitives of at most 15 cell rows each, so that every primitive's corners fit its 16-bit indices):
// - GetMesh (a flush and a new build from the geometry data container) against memcpy of the container's
//   arrays (positions, normals, uvs and the indices); GetMesh should reach at least 0.05 of memcpy's rate.
// - AddRegionMask of a mask of that face (every fourth row coloured) against a std::unordered_map keyed by
//   the uv quantised to 0.0001, given the region's uvs and colours already read; at least 0.3 of its rate.
// The rate is mesh corners per second.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "family/charcore/face/QVMKRFaceSystem.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"

namespace {

using namespace nQVMKRCore;
using namespace nVXSceneGraph;

// The largest vertex index is 255 * 256 + 255 = 65,535, the last value a uint16_t can hold; with a
// larger side the indices made in Face() would wrap.
constexpr int kSide = 256;
// A full band holds 15 * 255 * 6 = 22,950 indices, while the whole face in one band would need
// 390,150.
constexpr int kBandRows = 15;

// The float and colour arrays are in row order, so vertex (i, j) is entry j * kSide + i, with
// three floats per position and normal and two per uv. The bands are triangle lists that index the
// whole face, not their own rows.
struct cFaceArrays {
    std::vector<float> positions, normals, uvs;
    std::vector<uint32_t> colours;
    std::vector<std::vector<uint16_t>> bands;
    // Counts triangle corners rather than vertices: 17 bands of 22,950 give 390,150, against
    // 65,536 shared vertices.
    size_t Corners() const {
        size_t count = 0;
        for (const auto& band : bands) {
            count += band.size();
        }
        return count;
    }
};

const cFaceArrays& Face() {
    // Built on the first call and kept until the program ends, so pointers into its arrays stay
    // valid. The benchmarks reach it before their loops, which keeps the building out of the
    // timings.
    static const cFaceArrays face = [] {
        cFaceArrays made;
        for (int j = 0; j < kSide; ++j) {
            for (int i = 0; i < kSide; ++i) {
                // Neighbours lie 1/255 apart, about 0.0039, far more than the 0.0001 step of the
                // hash map's keys, so two vertices do not fall on one key.
                const float u = float(i) / float(kSide - 1);
                const float v = float(j) / float(kSide - 1);
                made.positions.insert(made.positions.end(), {0.2F * u - 0.1F, 0.2F * v - 0.1F, 0.0F});
                made.normals.insert(made.normals.end(), {0.0F, 0.0F, 1.0F});
                made.uvs.insert(made.uvs.end(), {u, v});
                // Rows 0, 4, ... 252 are coloured, 64 in all; 255 fills the low byte, which the
                // hash map side reads as weight 1.
                made.colours.push_back(j % 4 == 0 ? 255u : 0u);
            }
        }
        // A band needs a row below its first one: first runs 0, 15, ... 240 and stops at 255,
        // where no cell row is left.
        for (int first = 0; first + 1 < kSide; first += kBandRows) {
            std::vector<uint16_t> band;
            for (int j = first; j < first + kBandRows && j + 1 < kSide; ++j) {
                for (int i = 0; i + 1 < kSide; ++i) {
                    const auto at = [](int x, int y) { return uint16_t(y * kSide + x); };
                    // Two triangles with the same winding share the cell's diagonal; cell (0, 0)
                    // gives 0, 1, 256 and 1, 257, 256.
                    band.insert(band.end(), {at(i, j), at(i + 1, j), at(i, j + 1), at(i + 1, j),
                                             at(i + 1, j + 1), at(i, j + 1)});
                }
            }
            made.bands.push_back(std::move(band));
        }
        return made;
    }();
    return face;
}

// The arrays come first because their returned indices make up the vertex format, and the
// component must exist before the primitives that name it. With colours set, the same face also
// carries the mask's values.
cKJAutoRefCount<cGeometryDataContainer> FaceContainer(bool colours) {
    const cFaceArrays& face = Face();
    cKJAutoRefCount<cGeometryDataContainer> container(new cGeometryDataContainer());
    const uint32_t count = kSide * kSide;
    const uint32_t pos = container->AddElementArray(0x5B830781, 0, kGDVector3f, kGDPositionClass);
    // The size is in bytes: 65,536 vertices * 3 floats * 4 = 786,432.
    container->SetElementArrayData(pos, count, face.positions.data(), uint32_t(face.positions.size() * 4),
                                   nullptr, 0);
    const uint32_t norm = container->AddElementArray(0x3B83078B, 0, kGDVector3f, kGDSurfaceClass);
    container->SetElementArrayData(norm, count, face.normals.data(), uint32_t(face.normals.size() * 4),
                                   nullptr, 0);
    const uint32_t tc = container->AddElementArray(0xBB8307AB, 0, kGDVector2f, kGDMaterialClass);
    container->SetElementArrayData(tc, count, face.uvs.data(), uint32_t(face.uvs.size() * 4), nullptr, 0);
    const uint32_t component = container->AddMeshComponent();
    container->AddVertexFormatComponent(component, pos);
    container->AddVertexFormatComponent(component, norm);
    container->AddVertexFormatComponent(component, tc);
    if (colours) {
        const uint32_t col = container->AddElementArray(0xDB830795, 0, kGDUInt32, kGDPositionClass);
        container->SetElementArrayData(col, count, face.colours.data(), uint32_t(face.colours.size() * 4),
                                       nullptr, 0);
        container->AddVertexFormatComponent(component, col);
    }
    container->SetMeshComponentNumVertices(component, count);
    for (const auto& band : face.bands) {
        const uint32_t primitive = container->AddPrimitive(kGDTriangleList, "face", component, -1);
        container->SetPrimitiveVertexIndices(primitive, band.data(), uint32_t(band.size()));
    }
    return container;
}

void BM_GetMesh(benchmark::State& state) {
    cKJAutoRefCount<cQVMKRFaceSystem> system(new cQVMKRFaceSystem());
    system->TestSetMeshContainer(3, 1, 0, FaceContainer(false));
    size_t corners = 0;
    for (auto _ : state) {
        system->FlushAllMeshes();
        cMeshEntry* mesh = system->GetMesh(3, 1, 0);
        corners = mesh->VertexCount();
        benchmark::DoNotOptimize(mesh->vertices.data());
    }
    // The mesh must hold one vertex per index, since the rate below is worked out from the face's
    // own corner count.
    if (corners != Face().Corners()) {
        state.SkipWithError("the mesh has the wrong corner count");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Face().Corners()));
}

void BM_MemcpyContainerArrays(benchmark::State& state) {
    const cFaceArrays& face = Face();
    // The targets are sized before the loop, so allocation is not timed. One pass copies 32 bytes
    // per vertex and 2 per index, 2,877,452 bytes in all.
    std::vector<float> positions(face.positions.size()), normals(face.normals.size()), uvs(face.uvs.size());
    std::vector<std::vector<uint16_t>> bands;
    for (const auto& band : face.bands) {
        bands.emplace_back(band.size());
    }
    for (auto _ : state) {
        std::memcpy(positions.data(), face.positions.data(), positions.size() * 4);
        std::memcpy(normals.data(), face.normals.data(), normals.size() * 4);
        std::memcpy(uvs.data(), face.uvs.data(), uvs.size() * 4);
        for (size_t b = 0; b < bands.size(); ++b) {
            std::memcpy(bands[b].data(), face.bands[b].data(), bands[b].size() * 2);
        }
        benchmark::DoNotOptimize(positions.data());
        benchmark::DoNotOptimize(bands.data());
        // Makes the compiler treat the copied memory as read, so that it cannot drop the copies.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(face.Corners()));
}

void BM_AddRegionMask(benchmark::State& state) {
    cKJAutoRefCount<cQVMKRFaceSystem> system(new cQVMKRFaceSystem());
    system->TestSetMeshContainer(3, 1, 0, FaceContainer(false));
    // Builds the mesh ahead of the loop, to keep that cost out of the region timing.
    system->GetMesh(3, 1, 0);
    cKJAutoRefCount<cGeometryNode> node(new cGeometryNode());
    node->SetGeometryDataContainer(FaceContainer(true));
    size_t selected = 0;
    for (auto _ : state) {
        // Drops the last pass's region, so that each pass adds it anew.
        system->GetRegionMap(3, 1, 0)->erase("rows");
        system->AddRegionMask(3, 1, 0, "rows", node);
        const tFVector<float>& weights = system->GetRegionMap(3, 1, 0)->find("rows")->second;
        // Reset per pass, so the check after the loop sees the last pass alone. The hash map side
        // makes the same count inside its timing.
        selected = 0;
        for (const float weight : weights) {
            selected += weight > 0.0F ? 1 : 0;
        }
    }
    if (selected == 0) {
        state.SkipWithError("no weight was set");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Face().Corners()));
}

// The same weights through a hash map from the quantised uv to the mesh corners of that uv.
void BM_UnorderedMapByQuantisedUv(benchmark::State& state) {
    // The mesh is fetched once, untimed; the map and the weights are made again in every pass, so
    // their allocation is part of the measured cost.
    cKJAutoRefCount<cQVMKRFaceSystem> system(new cQVMKRFaceSystem());
    system->TestSetMeshContainer(3, 1, 0, FaceContainer(false));
    const cMeshEntry* mesh = system->GetMesh(3, 1, 0);
    const cFaceArrays& face = Face();
    const auto key = [](float u, float v) {
        // For vertex (1, 4), u = 1/255 rounds to 39 and v = 4/255 to 157, giving 39 in the high
        // half and 157 in the low.
        return (uint64_t(uint32_t(std::lround(u / 0.0001F))) << 32) | uint32_t(std::lround(v / 0.0001F));
    };
    size_t selected = 0;
    for (auto _ : state) {
        std::unordered_map<uint64_t, std::vector<uint32_t>> corners;
        std::vector<float> weights;
        uint32_t count = 0;
        for (const auto& group : mesh->vertices) {
            for (const cVertexInfo& vertex : group) {
                // Numbers the corners straight through all groups, so the stored values index the
                // flat weights array.
                corners[key(vertex.u, vertex.v)].push_back(count++);
            }
        }
        weights.assign(count, 0.0F);
        for (const auto& band : face.bands) {
            for (const uint16_t vertex : band) {
                const float weight = float(face.colours[vertex] & 0xFF) / 255.0F;
                // Uncoloured rows stop here without a lookup and keep the 0 assigned above; the
                // smallest nonzero byte, 1/255, still passes.
                if (weight >= 0.0001F) {
                    const auto found = corners.find(key(face.uvs[2 * vertex], face.uvs[2 * vertex + 1]));
                    if (found != corners.end()) {
                        // A uv shared by several corners sets them all. Shared vertices also recur
                        // in the bands, so the same weight may be written repeatedly.
                        for (const uint32_t i : found->second) {
                            weights[i] = weight;
                        }
                    }
                }
            }
        }
        selected = 0;
        for (const float weight : weights) {
            selected += weight > 0.0F ? 1 : 0;
        }
        benchmark::DoNotOptimize(weights.data());
    }
    if (selected == 0) {
        state.SkipWithError("no weight was set");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(Face().Corners()));
}

// Three repetitions let the library report mean, median and deviation, which helps when comparing
// the rates of each pair.
BENCHMARK(BM_GetMesh)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_MemcpyContainerArrays)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_AddRegionMask)->Unit(benchmark::kMillisecond)->Repetitions(3);
BENCHMARK(BM_UnorderedMapByQuantisedUv)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace

BENCHMARK_MAIN();
