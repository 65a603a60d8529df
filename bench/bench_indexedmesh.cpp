// The indexed-mesh builder against meshoptimizer, in one run: a grid of quads whose corners index
// positions, normals and texture coordinates separately, every shared corner repeated in each quad that
// uses it, made into an indexed mesh.
// - End and ProcessGeometryData of the builder (filling it is set-up, outside the timing);
// - meshopt_generateVertexRemap, meshopt_remapVertexBuffer and meshopt_remapIndexBuffer on the same
//   corners as one unindexed vertex buffer of position, normal and texture coordinate, each quad fanned
//   into two triangles over its own four corners, as the builder's polygons are.
// The grid is 255 x 255 vertices: one of 256 x 256 holds 65,536 positions, which 16-bit indices cannot
// address, so the builder would export nothing.
#include <benchmark/benchmark.h>

#include <meshoptimizer.h>

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"

namespace {

using nVXSceneGraph::cGeometryDataContainer;
using nVXSceneGraph::cIndexedMeshBuilder;
using tVector2 = nVXNumerics::cVector2f;
using tVector3 = nVXNumerics::cVector3f;

constexpr int32_t kSide = 255;
constexpr int32_t kVertices = kSide * kSide;
constexpr int32_t kQuads = (kSide - 1) * (kSide - 1);
constexpr int32_t kCorners = 4 * kQuads;

struct cGrid {
    std::vector<tVector3> positions;
    std::vector<tVector3> normals;
    std::vector<tVector2> texCoords;
    // Four vertex numbers per quad.
    std::vector<int32_t> corners;
};

const cGrid& Grid() {
    static const cGrid grid = [] {
        cGrid made;
        for (int32_t y = 0; y < kSide; ++y) {
            for (int32_t x = 0; x < kSide; ++x) {
                const float u = static_cast<float>(x) / (kSide - 1);
                const float v = static_cast<float>(y) / (kSide - 1);
                made.positions.emplace_back(u, v, 0.1f * u * v);
                made.normals.emplace_back(-0.1f * v, -0.1f * u, 1.0f);
                made.texCoords.emplace_back(u, v);
            }
        }
        for (int32_t y = 0; y + 1 < kSide; ++y) {
            for (int32_t x = 0; x + 1 < kSide; ++x) {
                const int32_t a = y * kSide + x;
                made.corners.insert(made.corners.end(), {a, a + 1, a + kSide + 1, a + kSide});
            }
        }
        return made;
    }();
    return grid;
}

void Fill(cIndexedMeshBuilder* builder, const cGrid& grid) {
    builder->Begin(false);
    builder->AddPositions(kVertices, grid.positions.data());
    builder->AddNormals(kVertices, grid.normals.data());
    builder->AddTexCoords(kVertices, grid.texCoords.data(), 0);
    builder->SetSubset("grid");
    constexpr uint32_t kPositionNormalTexCoord = 7;
    for (int32_t q = 0; q < kQuads; ++q) {
        builder->BeginPolygon();
        builder->AddElementIndices(kPositionNormalTexCoord, 4, grid.corners.data() + 4 * q, 0);
        builder->EndPolygon();
    }
}

void IndexedMesh_VX(benchmark::State& state) {
    const cGrid& grid = Grid();
    for (auto _ : state) {
        state.PauseTiming();
        cKJAutoRefCount<cIndexedMeshBuilder> builder(new cIndexedMeshBuilder());
        Fill(builder, grid);
        cKJAutoRefCount<cGeometryDataContainer> container(new cGeometryDataContainer());
        state.ResumeTiming();
        builder->End();
        builder->ProcessGeometryData(container);
        state.PauseTiming();
        if (container->NumMeshComponents() != 1 || container->MeshComponentInfo(0).numVertices != kVertices) {
            state.SkipWithError("the builder did not merge the corners");
            break;
        }
        builder = nullptr;
        container = nullptr;
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kCorners);
}

struct cCornerVertex {
    float position[3];
    float normal[3];
    float texCoord[2];
};

void IndexedMesh_Meshopt(benchmark::State& state) {
    const cGrid& grid = Grid();
    std::vector<cCornerVertex> corners(kCorners);
    for (int32_t c = 0; c < kCorners; ++c) {
        const int32_t v = grid.corners[c];
        corners[c] = {{grid.positions[v][0], grid.positions[v][1], grid.positions[v][2]},
                      {grid.normals[v][0], grid.normals[v][1], grid.normals[v][2]},
                      {grid.texCoords[v][0], grid.texCoords[v][1]}};
    }
    std::vector<unsigned int> fans;
    for (unsigned int q = 0; q < kQuads; ++q) {
        fans.insert(fans.end(), {4 * q, 4 * q + 1, 4 * q + 2, 4 * q, 4 * q + 2, 4 * q + 3});
    }
    std::vector<unsigned int> remap(kCorners);
    std::vector<cCornerVertex> vertices(kCorners);
    std::vector<unsigned int> indices(fans.size());
    for (auto _ : state) {
        const size_t unique = meshopt_generateVertexRemap(remap.data(), fans.data(), fans.size(),
                                                          corners.data(), kCorners, sizeof(cCornerVertex));
        meshopt_remapVertexBuffer(vertices.data(), corners.data(), kCorners, sizeof(cCornerVertex),
                                  remap.data());
        meshopt_remapIndexBuffer(indices.data(), fans.data(), fans.size(), remap.data());
        if (unique != kVertices) {
            state.SkipWithError("meshoptimizer did not merge the corners");
            break;
        }
        benchmark::DoNotOptimize(vertices.data());
        benchmark::DoNotOptimize(indices.data());
    }
    state.SetItemsProcessed(state.iterations() * kCorners);
}

} // namespace

BENCHMARK(IndexedMesh_VX)->Unit(benchmark::kMillisecond);
BENCHMARK(IndexedMesh_Meshopt)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
