// Locked objects, in one run, for a 2,000-vertex overlay (a 40 × 50 sheet just above the face, its first
// 1,000 vertices locked, the others free) on a face of 10,000 vertices (100 × 100, cut into primitives of
// at most 15 cell rows):
// - UpdateLockedObjects (both averaging passes and the write-back into the overlay's live container)
//   against the same anchor averaging over plain float arrays with a copy into a plain output array; at
//   least 0.5 of its rate (overlay vertices per second);
// - the anchoring of StartLockedObject (every locked vertex against every face position, every free one
//   against every locked one) against a brute-force three- and five-nearest search over the same float
//   arrays; at least 0.5 of its rate.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "family/charcore/face/QVMKRFaceSystem.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/geometry/VXSGShapeClass.h"

namespace {

using namespace nQVMKRCore;
using namespace nVXSceneGraph;
using nVXNumerics::cVector3f;

// Builds a flat face and an overlay sheet and times two steps of cQVMKRFaceSystem on them, each
// beside a plain-array counterpart. Every benchmark makes its own cSetup, which prepares the
// system's mesh and locked object and then flattens the same data into float arrays. The update
// pair works from the anchors found in that setup, so both follow the same links between vertices;
// the anchoring pair does the search itself. All four count the 2,000 overlay vertices as items,
// which makes their rates comparable.
constexpr int kFace = 100;
constexpr int kSheetX = 40;
constexpr int kSheetY = 50;
constexpr size_t kLocked = 1000;

// Makes an n by n sheet in the plane z = 0, from -0.1 to 0.1 both ways, with all normals along +z.
// n must be at least 2, because the spacing divides by n - 1, and at most 256, because the vertex
// indices are 16 bits wide.
cKJAutoRefCount<cGeometryDataContainer> Grid(int n) {
    std::vector<float> positions, normals, uvs;
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            const float u = float(i) / float(n - 1);
            const float v = float(j) / float(n - 1);
            positions.insert(positions.end(), {0.2F * u - 0.1F, 0.2F * v - 0.1F, 0.0F});
            normals.insert(normals.end(), {0.0F, 0.0F, 1.0F});
            uvs.insert(uvs.end(), {u, v});
        }
    }
    cKJAutoRefCount<cGeometryDataContainer> container(new cGeometryDataContainer());
    const uint32_t count = uint32_t(n * n);
    const uint32_t pos = container->AddElementArray(0x5B830781, 0, kGDVector3f, kGDPositionClass);
    // Sizes are passed in bytes, hence four times the number of floats.
    container->SetElementArrayData(pos, count, positions.data(), uint32_t(positions.size() * 4), nullptr, 0);
    const uint32_t norm = container->AddElementArray(0x3B83078B, 0, kGDVector3f, kGDSurfaceClass);
    container->SetElementArrayData(norm, count, normals.data(), uint32_t(normals.size() * 4), nullptr, 0);
    const uint32_t tc = container->AddElementArray(0xBB8307AB, 0, kGDVector2f, kGDMaterialClass);
    container->SetElementArrayData(tc, count, uvs.data(), uint32_t(uvs.size() * 4), nullptr, 0);
    const uint32_t component = container->AddMeshComponent();
    container->AddVertexFormatComponent(component, pos);
    container->AddVertexFormatComponent(component, norm);
    container->AddVertexFormatComponent(component, tc);
    container->SetMeshComponentNumVertices(component, count);
    // Every turn makes one primitive of up to 15 cell rows. n = 100 has 99 cell rows, which gives
    // seven primitives: six with 15 rows, or 15 * 99 * 6 = 8,910 indices each, and a last one with
    // 9. All of them share the one vertex component.
    for (int first = 0; first + 1 < n; first += 15) {
        std::vector<uint16_t> band;
        for (int j = first; j < first + 15 && j + 1 < n; ++j) {
            for (int i = 0; i + 1 < n; ++i) {
                // Vertices are numbered row by row, so with n = 100 the one at x = 3, y = 2 is
                // 203. Each cell becomes two triangles that share the diagonal from (i + 1, j) to
                // (i, j + 1).
                const auto at = [n](int x, int y) { return uint16_t(y * n + x); };
                band.insert(band.end(), {at(i, j), at(i + 1, j), at(i, j + 1), at(i + 1, j), at(i + 1, j + 1),
                                         at(i, j + 1)});
            }
        }
        const uint32_t primitive = container->AddPrimitive(kGDTriangleList, "face", component, -1);
        container->SetPrimitiveVertexIndices(primitive, band.data(), uint32_t(band.size()));
    }
    return container;
}

// The face system with the face, its mesh moved a little, and the overlay object (anchored) with a shape
// whose live container holds the overlay's positions.
struct cSetup {
    // The steps depend on one another: the container must be set before GetMesh, the base mesh
    // built before its vertices are moved, and the overlay's rest positions filled in before it is
    // anchored. The flat copies come last, so that they take in the moved positions.
    cSetup() : system(new cQVMKRFaceSystem()) {
        system->TestSetMeshContainer(3, 1, 0, Grid(kFace));
        mesh = system->GetMesh(3, 1, 0);
        system->BuildBaseMesh(*mesh);
        for (auto& group : mesh->vertices) {
            for (cVertexInfo& vertex : group) {
                // Lifts the whole face by 0.01, so the update has a known movement to carry over
                // to the overlay.
                vertex.position = vertex.basePosition + cVector3f(0.0F, 0.0F, 0.01F);
            }
        }
        std::vector<float> sheet;
        for (int j = 0; j < kSheetY; ++j) {
            for (int i = 0; i < kSheetX; ++i) {
                // The sheet spans about -0.07 to 0.074 in x and -0.07 to 0.072 in y, well inside
                // the face, and lies 0.002 above its rest position.
                sheet.insert(sheet.end(), {0.0037F * float(i) - 0.07F, 0.0029F * float(j) - 0.07F, 0.002F});
            }
        }
        const uint32_t count = uint32_t(kSheetX * kSheetY);
        cKJAutoRefCount<cGeometryDataContainer> container(new cGeometryDataContainer());
        const uint32_t pos = container->AddElementArray(0x5B830781, 0, kGDVector3f, kGDPositionClass);
        container->SetElementArrayData(pos, count, sheet.data(), uint32_t(sheet.size() * 4), nullptr, 0);
        cKJAutoRefCount<cGeometryNode> node(new cGeometryNode());
        node->SetGeometryDataContainer(container);
        cKJAutoRefCount<cShape> shape(new cShape());
        shape->AddGeometry(node, 0);
        cLockedObject& made = mesh->lockedObjects.emplace_back();
        made.shape = shape;
        for (uint32_t v = 0; v < count; ++v) {
            const cVector3f p(sheet[3 * v], sheet[3 * v + 1], sheet[3 * v + 2]);
            made.restPositions.push_back(p);
            made.currentPositions.push_back(p);
            // The vertex number goes into the upper 16 bits, which 2,000 vertices fit easily;
            // vertex 3 gets 196,608.
            made.vertexKeys.push_back(v << 16);
            // Vertices run row by row, so the locked ones are the first 25 rows of 40.
            made.locked.push_back(v < kLocked);
        }
        system->AnchorLockedObject(*mesh, made);
        // Points at the element inside mesh->lockedObjects, so that element has to stay where it
        // is for as long as the setup is used.
        object = &made;
        // The same data as plain arrays.
        for (const auto& group : mesh->vertices) {
            for (const cVertexInfo& vertex : group) {
                faceXyz.insert(faceXyz.end(),
                               {vertex.basePosition[0], vertex.basePosition[1], vertex.basePosition[2]});
                faceNow.insert(faceNow.end(), {vertex.position[0], vertex.position[1], vertex.position[2]});
            }
        }
        // Running totals turn a vertex's group and its place there into one index of faceXyz and
        // faceNow: groups of 4 and 6 vertices give 0, 4, 10, so vertex 2 of group 1 is 4 + 2 = 6.
        // It holds only while the arrays are filled in the same group order.
        groupStart.push_back(0);
        for (const auto& group : mesh->vertices) {
            groupStart.push_back(groupStart.back() + uint32_t(group.size()));
        }
        rest = sheet;
    }

    cKJAutoRefCount<cQVMKRFaceSystem> system;
    cMeshEntry* mesh = nullptr;
    cLockedObject* object = nullptr;
    std::vector<float> faceXyz, faceNow, rest;
    std::vector<uint32_t> groupStart;
};

void BM_UpdateLockedObjects(benchmark::State& state) {
    cSetup setup;
    for (auto _ : state) {
        setup.system->UpdateLockedObjects(*setup.mesh);
        benchmark::DoNotOptimize(setup.object->currentPositions.data());
    }
    // Without anchors the update would have nothing to average and the figure would mean nothing.
    if (setup.object->anchors.empty()) {
        state.SkipWithError("no anchors");
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(setup.object->restPositions.size()));
}

void BM_PlainAnchorAveraging(benchmark::State& state) {
    cSetup setup;
    const size_t count = setup.rest.size() / 3;
    // The anchors as plain (vertex, kind, index) triples into the flat arrays.
    std::vector<uint32_t> vertex, kind, index;
    for (const auto& [v, code] : setup.object->anchors) {
        vertex.push_back(v);
        kind.push_back(code & 3);
        // Kind 2 refers to another overlay vertex, whose number is the upper 16 bits. Otherwise
        // bits 2 to 9 are the face group and the upper 16 bits the vertex within it: 327,693 is 5
        // * 65,536 + 3 * 4 + 1, so kind 1, group 3, vertex 5, which lands at groupStart[3] + 5.
        index.push_back((code & 3) == 2 ? code >> 16 : setup.groupStart[(code >> 2) & 0xFF] + (code >> 16));
    }
    std::vector<float> current(setup.rest), sums(count * 3), output(count * 3);
    std::vector<uint32_t> counts(count);
    for (auto _ : state) {
        // Pass 0 moves the vertices anchored to the face, pass 1 those anchored to overlay
        // vertices. The order cannot be swapped, as pass 1 reads from current what pass 0 has just
        // written.
        for (int pass = 0; pass < 2; ++pass) {
            std::fill(sums.begin(), sums.end(), 0.0F);
            std::fill(counts.begin(), counts.end(), 0u);
            for (size_t a = 0; a < vertex.size(); ++a) {
                if ((kind[a] == 2) != (pass == 1)) {
                    continue;
                }
                const uint32_t v = vertex[a], i = index[a];
                for (int k = 0; k < 3; ++k) {
                    // An anchor contributes its movement since rest, added to the vertex's own
                    // rest position. With the face lifted by 0.01, a locked vertex at z = 0.002
                    // collects 0.012 from each of three anchors, and 0.036 / 3 = 0.012. A free
                    // vertex then gets the same 0.01 from its locked neighbours.
                    const float from = pass == 0 ? setup.faceNow[3 * i + k] - setup.faceXyz[3 * i + k]
                                                 : current[3 * i + k] - setup.rest[3 * i + k];
                    sums[3 * v + k] += setup.rest[3 * v + k] + from;
                }
                ++counts[v];
            }
            for (size_t v = 0; v < count; ++v) {
                // Prevents a division by zero and leaves vertices without an anchor in this pass
                // alone, so the locked results survive pass 1.
                if (counts[v] != 0) {
                    for (int k = 0; k < 3; ++k) {
                        current[3 * v + k] = sums[3 * v + k] / float(counts[v]);
                    }
                }
            }
        }
        std::copy(current.begin(), current.end(), output.begin());
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}

void BM_AnchorLockedObject(benchmark::State& state) {
    cSetup setup;
    for (auto _ : state) {
        setup.system->AnchorLockedObject(*setup.mesh, *setup.object);
        benchmark::DoNotOptimize(setup.object->anchors.data());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(setup.object->restPositions.size()));
}

// Finds the Count candidates closest to point and writes their indices to out, nearest first. best
// holds the squared distances in rising order, which rank the same as the distances without a
// square root. Candidate skip is passed over; size_t(-1) passes over none. On equal distances the
// earlier candidate stays ahead. With fewer than Count candidates the remaining places of out are
// not written.
template <size_t Count>
void Nearest(const float* point, const float* candidates, size_t n, size_t skip, uint32_t* out) {
    float best[Count];
    size_t found = 0;
    for (size_t c = 0; c < n; ++c) {
        if (c == skip) {
            continue;
        }
        const float dx = point[0] - candidates[3 * c], dy = point[1] - candidates[3 * c + 1],
                    dz = point[2] - candidates[3 * c + 2];
        const float d = dx * dx + dy * dy + dz * dz;
        if (found == Count && d >= best[Count - 1]) {
            continue;
        }
        // Takes the next free place, or the last one once all are filled, which drops the
        // farthest. For Count = 3 and best at 1, 4, 9, a distance of 2 pushes 9 out, moves 4 up
        // and leaves 1, 2, 4.
        size_t at = found < Count ? found++ : Count - 1;
        while (at > 0 && best[at - 1] > d) {
            best[at] = best[at - 1];
            out[at] = out[at - 1];
            --at;
        }
        best[at] = d;
        out[at] = uint32_t(c);
    }
}

void BM_BruteForceNearest(benchmark::State& state) {
    cSetup setup;
    const size_t count = setup.rest.size() / 3;
    const size_t faces = setup.faceXyz.size() / 3;
    // Distinct face positions only (the grid's corners repeat across triangles).
    std::vector<float> distinct;
    {
        // positionIndex is below 10,000 for this face, which is what seen has room for.
        std::vector<bool> seen(size_t(kFace * kFace), false);
        for (const auto& group : setup.mesh->vertices) {
            for (const cVertexInfo& vertex : group) {
                if (!seen[vertex.positionIndex]) {
                    seen[vertex.positionIndex] = true;
                    distinct.insert(distinct.end(),
                                    {vertex.basePosition[0], vertex.basePosition[1], vertex.basePosition[2]});
                }
            }
        }
    }
    (void)faces;
    // Five places for each vertex, although a locked one fills only the first three.
    std::vector<uint32_t> out(count * 5);
    for (auto _ : state) {
        for (size_t v = 0; v < kLocked; ++v) {
            // Indices found here count within distinct, not within faceXyz. The 1,000 locked
            // vertices against 10,000 positions make ten million distances, against one million
            // for the free ones below.
            Nearest<3>(&setup.rest[3 * v], distinct.data(), distinct.size() / 3, size_t(-1), &out[5 * v]);
        }
        for (size_t v = kLocked; v < count; ++v) {
            // The candidates are just the locked vertices 0 to 999. v starts at 1,000, so skipping
            // it leaves out none of them.
            Nearest<5>(&setup.rest[3 * v], setup.rest.data(), kLocked, v, &out[5 * v]);
        }
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(count));
}

BENCHMARK(BM_UpdateLockedObjects);
BENCHMARK(BM_PlainAnchorAveraging);
BENCHMARK(BM_AnchorLockedObject);
BENCHMARK(BM_BruteForceNearest);

} // namespace

BENCHMARK_MAIN();
