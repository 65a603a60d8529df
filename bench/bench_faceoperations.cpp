// The face operation stack and face blending, in one run, on grid faces of about 10,000 vertices (cut into
// primitives of at most 15 cell rows, so that every primitive's corners fit its 16-bit corner numbers):
// - a merging archetype push (the current mesh set back and blended again in place) against the same lerp
//   over plain float arrays; at least 0.3 of its rate (mesh corners per second);
// - BuildNormals against a plain loop that accumulates the unit triangle normals per vertex over the same
//   triangles; at least 0.3 of its rate;
// - BlendFaces of two faces with five steps on faces of 100 × 100 and 141 × 141 vertices: linear in the
//   vertices (the larger face, 1.99 times the vertices, at most 2.2 times the time).

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "family/charcore/face/QVFacialData.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/geometry/VXSGShapeClass.h"

namespace {

using namespace nQVMKRCore;
using namespace nVXSceneGraph;
using nVXNumerics::cVector3f;

// Cell rows in one primitive. A cell has two triangles and so six corners: for n = 141 one
// primitive over all 140 × 140 cells would have 117,600 corners, past 65,536, while a band has at
// most 15 × 140 × 6 = 12,600.
constexpr int kBandRows = 15;

// An n × n grid face; `z` gives each vertex's height, `colour` (when given) each vertex's mask colour.
cKJAutoRefCount<cGeometryDataContainer> Grid(int n, float z, int maskRow = -1) {
    // The grid spans -0.1 to 0.1 in x and y at one height, with normals along +z and texture
    // coordinates from 0 to 1. n has to be at least 2, since the divisions are by n - 1.
    std::vector<float> positions, normals, uvs;
    // Filled for each vertex in any case, but attached to the container only when maskRow is 0 or
    // more. With maskRow 2 and n = 100 the rows 2, 7 and so on to 97 get 255, the others 0.
    std::vector<uint32_t> colours;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const float u = float(i) / float(n - 1);
            const float v = float(j) / float(n - 1);
            positions.insert(positions.end(), {0.2F * u - 0.1F, 0.2F * v - 0.1F, z});
            normals.insert(normals.end(), {0.0F, 0.0F, 1.0F});
            uvs.insert(uvs.end(), {u, v});
            // Five regions: bands of rows, region r on rows with j % 5 == r.
            colours.push_back(maskRow >= 0 && j % 5 == maskRow ? 255u : 0u);
        }
    }
    cKJAutoRefCount<cGeometryDataContainer> container(new cGeometryDataContainer());
    const uint32_t count = uint32_t(n * n);
    const uint32_t pos = container->AddElementArray(0x5B830781, 0, kGDVector3f, kGDPositionClass);
    container->SetElementArrayData(pos, count, positions.data(), uint32_t(positions.size() * 4), nullptr, 0);
    const uint32_t norm = container->AddElementArray(0x3B83078B, 0, kGDVector3f, kGDSurfaceClass);
    container->SetElementArrayData(norm, count, normals.data(), uint32_t(normals.size() * 4), nullptr, 0);
    const uint32_t tc = container->AddElementArray(0xBB8307AB, 0, kGDVector2f, kGDMaterialClass);
    container->SetElementArrayData(tc, count, uvs.data(), uint32_t(uvs.size() * 4), nullptr, 0);
    const uint32_t component = container->AddMeshComponent();
    container->AddVertexFormatComponent(component, pos);
    container->AddVertexFormatComponent(component, norm);
    container->AddVertexFormatComponent(component, tc);
    if (maskRow >= 0) {
        const uint32_t col = container->AddElementArray(0xDB830795, 0, kGDUInt32, kGDPositionClass);
        container->SetElementArrayData(col, count, colours.data(), uint32_t(colours.size() * 4), nullptr, 0);
        container->AddVertexFormatComponent(component, col);
    }
    container->SetMeshComponentNumVertices(component, count);
    // For n = 100 the bands start at cell rows 0, 15 and so on to 90, which makes seven
    // primitives, the last with the nine rows 90 to 98. All use the same mesh component, so
    // neighbouring bands share the vertex row between them.
    for (int first = 0; first + 1 < n; first += kBandRows) {
        std::vector<uint16_t> band;
        for (int j = first; j < first + kBandRows && j + 1 < n; ++j) {
            for (int i = 0; i + 1 < n; ++i) {
                // Vertex numbers have to fit 16 bits as well: 141 × 141 gives 19,881 vertices, and
                // n = 256 is the largest grid that fits.
                const auto at = [n](int x, int y) { return uint16_t(y * n + x); };
                // Both triangles of a cell run counterclockwise seen from +z, so their cross
                // products point the same way as the normals given above.
                band.insert(band.end(), {at(i, j), at(i + 1, j), at(i, j + 1), at(i + 1, j), at(i + 1, j + 1),
                                         at(i, j + 1)});
            }
        }
        const uint32_t primitive = container->AddPrimitive(kGDTriangleList, "face", component, -1);
        container->SetPrimitiveVertexIndices(primitive, band.data(), uint32_t(band.size()));
    }
    return container;
}

cKJAutoRefCount<cGeometryNode> Node(cGeometryDataContainer* container) {
    cKJAutoRefCount<cGeometryNode> node(new cGeometryNode());
    node->SetGeometryDataContainer(container);
    return node;
}

// A face system over an n × n neutral face of the female adult (3, 1), with its shape.
struct cFace {
    // The working mesh and the neutral shape get separate grids, so that a change to one container
    // does not show in the other.
    explicit cFace(int n) : system(new cQVMKRFaceSystem()) {
        system->TestSetMeshContainer(3, 1, 0, Grid(n, 0.0F));
        cKJAutoRefCount<cShape> shape(new cShape());
        shape->AddGeometry(Node(Grid(n, 0.0F)), 0);
        system->TestSetNeutralShape(3, 1, shape);
    }
    cKJAutoRefCount<cQVMKRFaceSystem> system;
};

void BM_MergingArchetypePush(benchmark::State& state) {
    cFace face(100);
    cQVMKRFaceSystem& system = *face.system;
    cArchCache cache;
    cache.age = 3;
    cache.gender = 1;
    cKJAutoRefCount<cGeometryNode> archetype = Node(Grid(100, 0.01F));
    cache.node = archetype;
    system.BuildArchetype(cache, (*system.GetArchetypeMap(3, 1))["arch"][0]);
    // This first push, outside the timing, puts the operation on the stack, so that each timed
    // push of the same name finds one to merge with.
    system.PushArchetypeOperation("arch", 0.5F);
    system.UpdateGeometry(3, 1, false);
    const size_t corners = system.GetMesh(3, 1, 0)->VertexCount();
    float step = 0.1F;
    for (auto _ : state) {
        // The amounts alternate between 0.1 and -0.1, so they do not pile up in one direction over
        // many iterations.
        system.PushArchetypeOperation("arch", step);
        step = -step;
    }
    // One undo entry and one applied operation after all pushes show that they merged; otherwise
    // the loop would have timed a growing stack.
    if (system.UndoCount() != 1 || system.GetMesh(3, 1, 0)->appliedOperations != 1) {
        state.SkipWithError("the push did not merge");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(corners));
}

void BM_PlainLerp(benchmark::State& state) {
    cFace face(100);
    const size_t corners = face.system->GetMesh(3, 1, 0)->VertexCount();
    std::vector<float> positions(corners * 3, 0.0F), before(corners * 3, 0.0F), target(corners * 3, 0.01F);
    float amount = 0.5F;
    for (auto _ : state) {
        for (size_t i = 0; i < positions.size(); ++i) {
            positions[i] = before[i] + (target[i] - before[i]) * amount;
        }
        amount = 1.0F - amount;
        // Nothing reads the positions afterwards; without these two lines the compiler could drop
        // the loop.
        benchmark::DoNotOptimize(positions.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(corners));
}

void BM_BuildNormals(benchmark::State& state) {
    cFace face(100);
    cMeshEntry* mesh = face.system->GetMesh(3, 1, 0);
    for (auto _ : state) {
        face.system->BuildNormals(*mesh);
        benchmark::DoNotOptimize(mesh->vertices.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(mesh->VertexCount()));
}

void BM_PlainNormalAccumulation(benchmark::State& state) {
    cFace face(100);
    const cMeshEntry* mesh = face.system->GetMesh(3, 1, 0);
    // The same triangles as vertex-indexed arrays.
    std::vector<float> positions;
    std::vector<uint32_t> triangles;
    std::vector<uint32_t> normalIndex;
    // Corner numbers count within their group, so base shifts them into one joined array: with 100
    // vertices in group 0, corner 3 of group 1 becomes 103. normalIndex runs parallel to the
    // positions and says which sum a corner adds to, so corners with the same index share a
    // normal.
    for (size_t g = 0; g < mesh->vertices.size(); ++g) {
        const uint32_t base = uint32_t(positions.size() / 3);
        for (const cVertexInfo& vertex : mesh->vertices[g]) {
            positions.insert(positions.end(), {vertex.position[0], vertex.position[1], vertex.position[2]});
            normalIndex.push_back(vertex.normalIndex);
        }
        for (const cTriangleInfo& triangle : mesh->triangles[g]) {
            triangles.insert(triangles.end(), {base + triangle.corners[0], base + triangle.corners[1],
                                               base + triangle.corners[2]});
        }
    }
    // Room for normal indices 0 to 65,535; a higher one would write past the end. Each pass clears
    // and normalises all of them, used or not.
    std::vector<float> sums(65536 * 3);
    for (auto _ : state) {
        std::fill(sums.begin(), sums.end(), 0.0F);
        for (size_t t = 0; t + 2 < triangles.size(); t += 3) {
            const float* a = &positions[3 * triangles[t]];
            const float* b = &positions[3 * triangles[t + 1]];
            const float* c = &positions[3 * triangles[t + 2]];
            const float e1[3] = {b[0] - a[0], b[1] - a[1], b[2] - a[2]};
            const float e2[3] = {c[0] - a[0], c[1] - a[1], c[2] - a[2]};
            // The cross product is scaled to length 1 before it is summed, so a triangle counts
            // the same whatever its area. One with no area has length 0, keeps its zero vector and
            // adds nothing.
            float n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                          e1[0] * e2[1] - e1[1] * e2[0]};
            const float length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
            if (length > 0.0F) {
                for (float& x : n) {
                    x /= length;
                }
            }
            for (int k = 0; k < 3; ++k) {
                float* sum = &sums[3 * normalIndex[triangles[t + size_t(k)]]];
                sum[0] += n[0];
                sum[1] += n[1];
                sum[2] += n[2];
            }
        }
        // Indices no triangle used have a zero sum; the test leaves them at zero instead of
        // dividing by zero.
        for (size_t v = 0; v < sums.size(); v += 3) {
            const float length = std::sqrt(sums[v] * sums[v] + sums[v + 1] * sums[v + 1] + sums[v + 2] * sums[v + 2]);
            if (length > 0.0F) {
                sums[v] /= length;
                sums[v + 1] /= length;
                sums[v + 2] /= length;
            }
        }
        benchmark::DoNotOptimize(sums.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(mesh->VertexCount()));
}

// BlendFaces of the neutral face and a raised one, five steps over five row-band regions.
void BM_BlendFaces(benchmark::State& state) {
    const int n = int(state.range(0));
    cFace face(n);
    cQVMKRFaceSystem& system = *face.system;
    const char* const names[] = {"r0", "r1", "r2", "r3", "r4"};
    // Region r covers the rows with j % 5 == r, so each row belongs to one region. The other names
    // of a step wrap round: r = 3 gives r3, r4, r0, r1.
    for (int r = 0; r < 5; ++r) {
        system.AddRegionMask(3, 1, 0, names[r], Node(Grid(n, 0.0F, r)));
        system.AddBlendStep(names[r], names[(r + 1) % 5], names[(r + 2) % 5], names[(r + 3) % 5]);
    }
    system.SetBlendLimits(3, 1, "r0", "r1", -0.001F, 0.001F);
    cKJAutoRefCount<cQVFacialData> a(new cQVFacialData());
    cKJAutoRefCount<cQVFacialData> b(new cQVFacialData());
    tFacialVector first;
    tFacialVector second;
    // The vector holds position and normal in turn for each vertex, group by group in the mesh's
    // order. The second face differs from the first only by 0.01 in z.
    for (const auto& group : system.GetMesh(3, 1, 0)->vertices) {
        for (const cVertexInfo& vertex : group) {
            first.push_back(vertex.basePosition);
            first.push_back(vertex.normal);
            second.push_back(vertex.basePosition + cVector3f(0.0F, 0.0F, 0.01F));
            second.push_back(vertex.normal);
        }
    }
    a->SetFacialData(BuildFacialDataKey(3, 1, 0), &first);
    b->SetFacialData(BuildFacialDataKey(3, 1, 0), &second);
    const std::vector<std::string> choices = {"r0,0", "r2,0", "r4,1"};
    std::vector<std::string> report;
    for (auto _ : state) {
        system.BlendFaces(a, b, &choices, &report);
    }
    // The report is not cleared between iterations here, so the test for 5 also relies on
    // BlendFaces starting it afresh at each call.
    if (report.size() != 5) {
        state.SkipWithError("not every step was measured");
    }
    state.counters["vertices"] = double(n * n);
}

BENCHMARK(BM_MergingArchetypePush)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_PlainLerp)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_BuildNormals)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_PlainNormalAccumulation)->Unit(benchmark::kMicrosecond)->Repetitions(3);
BENCHMARK(BM_BlendFaces)->Arg(100)->Arg(141)->Unit(benchmark::kMillisecond)->Repetitions(3);

} // namespace

BENCHMARK_MAIN();
