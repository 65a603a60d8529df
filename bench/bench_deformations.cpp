// The process-deformations, tangent-space and alpha-sort builders against their physical bounds, in one run:
// - ProcessDeformations_VX: the builder on a 250 x 200 grid (50,000 vertices, 99,102 triangles) whose
//   every vertex has four bone weights among 80 bones (a fresh copy of the mesh per iteration, made outside
//   the timing), against ProcessDeformations_Memcpy: memcpy of the bytes of the arrays it reads (weights
//   with their indices, triangle indices) and writes (bone words, weights, split index lists) once.
// - TangentSpace_VX: the builder on a 512 x 512 vertex grid (eight strips of 512 x 65 vertices, each its own
//   mesh component, as 16-bit indices need), against TangentSpace_Bare: one loop over the same raw arrays
//   computing the same per-triangle frames and per-vertex Gram-Schmidt.
// - AlphaSort_VX: the builder on one subset of 300 small triangles in random places and directions,
//   against AlphaSort_Bare: a bare double loop of the same plane tests over precomputed planes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "numerics/VXCompGeomPrimitives.h"
#include "scenegraph/geometry/VXSGAlphaSortBuilder.h"
#include "scenegraph/geometry/VXSGGeometryDataContainer.h"
#include "scenegraph/geometry/VXSGProcessDeformationsBuilder.h"
#include "scenegraph/geometry/VXSGTangentSpaceBuilder.h"

namespace {

using namespace nVXSceneGraph;

// Ids passed to AddElementArray: the meshes below store points under kPos, normals under kNorm and
// texture coordinates under kTc.
constexpr uint32_t kPos = 0x5B830781;
constexpr uint32_t kNorm = 0x3B83078B;
constexpr uint32_t kTc = 0xBB8307AB;

cKJAutoRefCount<cGeometryDataContainer> NewContainer() {
    return cKJAutoRefCount<cGeometryDataContainer>(new cGeometryDataContainer());
}

// Lists a row-major grid as two triangles per cell, so the result holds 6 * (columns - 1) * (rows
// - 1) indices: 250 x 200 gives 249 * 199 * 2 = 99,102 triangles. columns * rows must not pass
// 65,536, or the casts to 16 bits wrap round and name the wrong vertices.
std::vector<uint16_t> GridTriangles(uint32_t columns, uint32_t rows) {
    std::vector<uint16_t> indices;
    // Written as y + 1 < rows because rows - 1 would wrap for an unsigned zero; with fewer than
    // two rows or columns the list stays empty.
    for (uint32_t y = 0; y + 1 < rows; ++y) {
        for (uint32_t x = 0; x + 1 < columns; ++x) {
            const auto a = static_cast<uint16_t>(y * columns + x);
            const auto b = static_cast<uint16_t>(a + 1);
            const auto c = static_cast<uint16_t>(a + columns);
            const auto d = static_cast<uint16_t>(c + 1);
            // Both triangles share the diagonal a-d and turn the same way. In the first cell of a
            // 250-column grid a, b, c, d are 0, 1, 250, 251, which gives 0, 1, 251 and 0, 251,
            // 250.
            indices.insert(indices.end(), {a, b, d, a, d, c});
        }
    }
    return indices;
}

// --- process deformations ---------------------------------------------------------------------------

constexpr uint32_t kSkinColumns = 250;
// 250 * 200 = 50,000 vertices, which still fits the 16-bit indices.
constexpr uint32_t kSkinRows = 200;
constexpr uint32_t kSkinVertices = kSkinColumns * kSkinRows;
constexpr uint32_t kBones = 80;

// The mesh together with the byte counts gathered while it is built; ProcessDeformations_Memcpy
// uses only the counts, so both benchmarks refer to the same data.
struct cSkinMesh {
    cKJAutoRefCount<cGeometryDataContainer> container = NewContainer();
    size_t readBytes = 0;
    size_t writtenBytes = 0;
};

// Builds the mesh on the first call and hands out the same object afterwards. The container must
// stay unprocessed, so ProcessDeformations_VX works on clones of it.
const cSkinMesh& SkinMesh() {
    static const cSkinMesh mesh = [] {
        cSkinMesh made;
        cGeometryDataContainer* data = made.container;
        std::vector<float> points;
        std::vector<uint16_t> list;
        for (uint32_t v = 0; v < kSkinVertices; ++v) {
            // x is the column and y the row: vertex 251 lands at (1, 1, 0).
            points.insert(points.end(), {float(v % kSkinColumns), float(v / kSkinColumns), 0.0f});
            list.push_back(static_cast<uint16_t>(v));
        }
        const uint32_t positions = data->AddElementArray(kPos, 0, kGDVector3f, kGDPositionClass);
        // The size is in bytes, 4 per float. The trailing nullptr and 0 pass no index list, as the
        // values are already in vertex order; the bone weights below do pass one.
        data->SetElementArrayData(positions, kSkinVertices, points.data(), uint32_t(4 * points.size()),
                                  nullptr, 0);
        const uint32_t c = data->AddMeshComponent();
        data->SetMeshComponentNumVertices(c, kSkinVertices);
        // The list is the identity, so vertex v uses position v.
        data->SetVertexElementIndices(c, kGDPositionClass, list.data(), kSkinVertices);
        data->AddVertexFormatComponent(c, positions);
        // Bone b spans the columns around b * 250 / 80; each vertex has the four bones nearest its column.
        std::vector<std::vector<float>> weights(kBones);
        std::vector<std::vector<uint16_t>> at(kBones);
        // Shares add up to 1, and the lowest-numbered of a vertex's four bones gets the largest.
        const float shares[] = {0.4f, 0.3f, 0.2f, 0.1f};
        for (uint32_t v = 0; v < kSkinVertices; ++v) {
            // Integer arithmetic picks the first of four consecutive bones: column 100 gives 100 *
            // 80 / 250 = 32, so bones 32 to 35. Column 249 gives 79, which the limit of 76 brings
            // back to bones 76 to 79; without it first + k would run past the end of weights and
            // at.
            const uint32_t first = std::min((v % kSkinColumns) * kBones / kSkinColumns, kBones - 4);
            for (uint32_t k = 0; k < 4; ++k) {
                // The two lists of a bone grow in step, so at[b][i] is the vertex that
                // weights[b][i] belongs to. As v only rises and a vertex names four different
                // bones, the vertices in a list are ascending and without duplicates.
                weights[first + k].push_back(shares[k]);
                at[first + k].push_back(static_cast<uint16_t>(v));
            }
        }
        for (uint32_t b = 0; b < kBones; ++b) {
            // Transforms are added in bone order, one per turn of the loop, so the b-th one goes
            // with the weight array whose index is b.
            data->AddPoseTransform(nVXCompGeom::cOrthogonalTransform());
            const uint32_t array = data->AddElementArray(cProcessDeformationsBuilder::kBoneWeightArrayID, b,
                                                         kGDFloat, kGDPositionClass);
            // The array is declared for all 50,000 vertices but filled sparsely: the values are
            // only those of the vertices bone b touches, and at[b] says which ones. The two lists
            // must therefore have the same length.
            data->SetElementArrayData(array, kSkinVertices, weights[b].data(),
                                      uint32_t(4 * weights[b].size()), at[b].data(), uint32_t(at[b].size()));
            data->AddVertexFormatComponent(c, array);
            // 4 bytes of weight and 2 of index per entry. Four entries for each of 50,000 vertices
            // make 1,200,000 bytes over all bones.
            made.readBytes += 6 * weights[b].size();
        }
        const std::vector<uint16_t> indices = GridTriangles(kSkinColumns, kSkinRows);
        const uint32_t p = data->AddPrimitive(kGDTriangleList, "skin", c, -1);
        data->SetPrimitiveVertexIndices(p, indices.data(), uint32_t(indices.size()));
        // 297,306 indices of 2 bytes add 594,612, which brings readBytes to 1,794,612.
        made.readBytes += 2 * indices.size();
        // Bone words and three weights per vertex, the split index lists and position lists.
        made.writtenBytes = 16 * size_t(kSkinVertices) + 2 * indices.size() + 2 * size_t(kSkinVertices);
        return made;
    }();
    return mesh;
}

void ProcessDeformations_VX(benchmark::State& state) {
    const cSkinMesh& mesh = SkinMesh();
    cKJAutoRefCount<cProcessDeformationsBuilder> builder(new cProcessDeformationsBuilder());
    for (auto _ : state) {
        // ProcessGeometryData works on the container it is given, so each iteration needs an
        // unprocessed copy; making it is kept out of the measured time.
        state.PauseTiming();
        cIGeometryDataContainer* copy = nullptr;
        // Clone hands the copy back through an untyped out pointer, and the Release below gives up
        // that reference, so copies do not pile up over the iterations.
        mesh.container->Clone(cIGeometryDataContainer::kIID, reinterpret_cast<void**>(&copy));
        state.ResumeTiming();
        builder->ProcessGeometryData(copy);
        // Reads the result back after processing, so the call's outcome counts as used.
        benchmark::DoNotOptimize(copy->NumPrimitives());
        state.PauseTiming();
        copy->Release();
        state.ResumeTiming();
    }
}
BENCHMARK(ProcessDeformations_VX)->Unit(benchmark::kMillisecond);

void ProcessDeformations_Memcpy(benchmark::State& state) {
    const cSkinMesh& mesh = SkinMesh();
    // Both buffers are filled before the loop, so their pages have been touched by the time the
    // copying is measured. The size is 1,794,612 read plus 1,494,612 written, 3,289,224 bytes in
    // all.
    std::vector<uint8_t> source(mesh.readBytes + mesh.writtenBytes, 1);
    std::vector<uint8_t> target(source.size());
    for (auto _ : state) {
        std::memcpy(target.data(), source.data(), source.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(ProcessDeformations_Memcpy)->Unit(benchmark::kMillisecond);

// --- tangent space ------------------------------------------------------------------------------------

constexpr uint32_t kSide = 512;
// 512 * 65 = 33,280 vertices per strip, within the range of 16-bit indices, where the whole grid
// in one piece would not be. The 65 rows make 64 rows of cells.
constexpr uint32_t kStripRows = 65;
constexpr uint32_t kStrips = 8;

// Flat arrays indexed by the same vertex number: three floats per vertex in points and normals,
// two in uvs.
struct cStrip {
    std::vector<float> points;
    std::vector<float> normals;
    std::vector<float> uvs;
    std::vector<uint16_t> indices;
};

// Built once and shared by both tangent benchmarks, so they work on identical numbers.
const std::vector<cStrip>& Strips() {
    static const std::vector<cStrip> strips = [] {
        std::vector<cStrip> made(kStrips);
        for (uint32_t s = 0; s < kStrips; ++s) {
            cStrip& strip = made[s];
            for (uint32_t y = 0; y < kStripRows; ++y) {
                for (uint32_t x = 0; x < kSide; ++x) {
                    const float u = float(x) / (kSide - 1);
                    // Strips advance by 64 rows, not 65, so neighbours repeat their common row:
                    // row 64 of strip 0 and row 0 of strip 1 both give v = 64 / 511 and the
                    // surface has no gap.
                    const float v = float(s * (kStripRows - 1) + y) / (kSide - 1);
                    strip.points.insert(strip.points.end(),
                                        {u, v, 0.1f * std::sin(6.0f * u) * std::cos(5.0f * v)});
                    // The normal of the height field z = 0.1 sin(6u) cos(5v) is (-dz/du, -dz/dv,
                    // 1) before scaling; nx and ny are those two negated derivatives. A change to
                    // the height formula above has to be repeated here.
                    const float nx = -0.6f * std::cos(6.0f * u) * std::cos(5.0f * v);
                    const float ny = 0.5f * std::sin(6.0f * u) * std::sin(5.0f * v);
                    // The 1.0 from the z component keeps the length at 1 or more, so the divisions
                    // below cannot meet zero.
                    const float length = std::sqrt(nx * nx + ny * ny + 1.0f);
                    strip.normals.insert(strip.normals.end(), {nx / length, ny / length, 1.0f / length});
                    strip.uvs.insert(strip.uvs.end(), {u, v});
                }
            }
            strip.indices = GridTriangles(kSide, kStripRows);
        }
        return made;
    }();
    return strips;
}

// Makes a fresh container with one component, three arrays and one primitive per strip. The
// primitives all carry the name "skin", the one TangentSpace_VX registers with the builder.
cKJAutoRefCount<cGeometryDataContainer> TangentMesh() {
    auto data = NewContainer();
    for (const cStrip& strip : Strips()) {
        const auto n = uint32_t(strip.uvs.size() / 2);
        const uint32_t c = data->AddMeshComponent();
        data->SetMeshComponentNumVertices(c, n);
        const uint32_t p = data->AddElementArray(kPos, 0, kGDVector3f, kGDVertexClass);
        // Sizes are in bytes: 12 per vertex for three floats and 8 for the two of the texture
        // coordinates.
        data->SetElementArrayData(p, n, strip.points.data(), 12 * n, nullptr, 0);
        const uint32_t nr = data->AddElementArray(kNorm, 0, kGDVector3f, kGDVertexClass);
        data->SetElementArrayData(nr, n, strip.normals.data(), 12 * n, nullptr, 0);
        const uint32_t t = data->AddElementArray(kTc, 0, kGDVector2f, kGDVertexClass);
        data->SetElementArrayData(t, n, strip.uvs.data(), 8 * n, nullptr, 0);
        // Attaches the three arrays to this strip's component, as array numbers are handed out by
        // the container as a whole.
        for (uint32_t array : {p, nr, t}) {
            data->AddVertexFormatComponent(c, array);
        }
        const uint32_t q = data->AddPrimitive(kGDTriangleList, "skin", c, -1);
        data->SetPrimitiveVertexIndices(q, strip.indices.data(), uint32_t(strip.indices.size()));
    }
    return data;
}

void TangentSpace_VX(benchmark::State& state) {
    auto data = TangentMesh();
    cKJAutoRefCount<cTangentSpaceBuilder> builder(new cTangentSpaceBuilder());
    builder->AddSubsetToProcess("skin");
    const uint32_t arrays = data->NumElementArrays();
    for (auto _ : state) {
        builder->ProcessGeometryData(data);
        benchmark::DoNotOptimize(data->NumElementArrays());
        // The cleanup is not part of the measured work, and it must match the id, type and class
        // of the added arrays for the next iteration to start from the same container.
        state.PauseTiming();
        // Each run adds an array per component; drop them again.
        data->RemoveElementArraysOfType(cTangentSpaceBuilder::kTangentID, kGDVector3f, kGDVertexClass);
        benchmark::DoNotOptimize(arrays);
        state.ResumeTiming();
    }
}
BENCHMARK(TangentSpace_VX)->Unit(benchmark::kMillisecond);

struct cV {
    float x, y, z;
};
inline cV Sub(cV a, cV b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline float Dot(cV a, cV b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}

// Works in two passes per strip: triangles add their frames to their corners, then each vertex
// frame is made orthogonal. A frame is a row-major 3 x 3 matrix with the tangent in elements 0, 3,
// 6, the bitangent in 1, 4, 7 and the normal in 2, 5, 8.
void TangentSpace_Bare(benchmark::State& state) {
    const std::vector<cStrip>& strips = Strips();
    std::vector<float> frames;
    std::vector<float> tangents;
    for (auto _ : state) {
        for (const cStrip& strip : strips) {
            const size_t n = strip.uvs.size() / 2;
            // The frames are summed into, so they must be zeroed for every strip; tangents are
            // overwritten in full and only need the size. The strips are equally large, so the
            // storage is reused after the first one.
            frames.assign(9 * n, 0.0f);
            tangents.resize(3 * n);
            const float* P = strip.points.data();
            const float* N = strip.normals.data();
            const float* T = strip.uvs.data();
            for (size_t i = 0; i + 3 <= strip.indices.size(); i += 3) {
                const uint16_t v[3] = {strip.indices[i], strip.indices[i + 1], strip.indices[i + 2]};
                const cV p0{P[3 * v[0]], P[3 * v[0] + 1], P[3 * v[0] + 2]};
                const cV e1 = Sub({P[3 * v[1]], P[3 * v[1] + 1], P[3 * v[1] + 2]}, p0);
                const cV e2 = Sub({P[3 * v[2]], P[3 * v[2] + 1], P[3 * v[2] + 2]}, p0);
                const float du1 = T[2 * v[1]] - T[2 * v[0]], dv1 = T[2 * v[1] + 1] - T[2 * v[0] + 1];
                const float du2 = T[2 * v[2]] - T[2 * v[0]], dv2 = T[2 * v[2] + 1] - T[2 * v[0] + 1];
                // Determinant of the system e1 = du1 * T + dv1 * B, e2 = du2 * T + dv2 * B, solved
                // below for tangent T and bitangent B. In the first triangle of a cell, with h =
                // 1/511, du1 = du2 = dv2 = h and dv1 = 0, so det is h * h, about 3.8e-6, and the
                // tangent's x comes out as 1.
                const float det = du1 * dv2 - du2 * dv1;
                float m[9] = {};
                // A triangle whose texture coordinates span almost no area has no usable solution;
                // its tangent and bitangent stay zero and add nothing to the sums.
                if (std::fabs(det) > 1.1920929e-10f) {
                    const double d = det;
                    m[0] = float((e1.x * dv2 - e2.x * dv1) / d);
                    m[3] = float((e1.y * dv2 - e2.y * dv1) / d);
                    m[6] = float((e1.z * dv2 - e2.z * dv1) / d);
                    m[1] = float((e2.x * du1 - e1.x * du2) / d);
                    m[4] = float((e2.y * du1 - e1.y * du2) / d);
                    m[7] = float((e2.z * du1 - e1.z * du2) / d);
                }
                // The cross product of the two edges. Its length is twice the triangle's area,
                // hence the 0.5 below.
                m[2] = e1.y * e2.z - e1.z * e2.y;
                m[5] = e1.z * e2.x - e1.x * e2.z;
                m[8] = e1.x * e2.y - e1.y * e2.x;
                const float area = 0.5f * std::sqrt(m[2] * m[2] + m[5] * m[5] + m[8] * m[8]);
                for (int k = 0; k < 3; ++k) {
                    float* f = &frames[9 * size_t(v[k])];
                    for (int e = 0; e < 9; ++e) {
                        // Weighting by area lets large triangles count for more at a shared
                        // vertex.
                        f[e] += m[e] * area;
                    }
                    // Overwrites what the loop above just added to the normal elements with the
                    // vertex normal, so only the tangent and bitangent are really summed over
                    // triangles.
                    f[2] = N[3 * v[k]];
                    f[5] = N[3 * v[k] + 1];
                    f[8] = N[3 * v[k] + 2];
                }
            }
            for (size_t k = 0; k < n; ++k) {
                const float* f = &frames[9 * k];
                cV t{f[0], f[3], f[6]};
                cV b{f[1], f[4], f[7]};
                const cV nn{f[2], f[5], f[8]};
                const float ln = std::sqrt(Dot(nn, nn));
                // The normals are of unit length, so ln is close to 1 and nt is the part of t
                // along the normal; subtracting it leaves t perpendicular to the normal.
                const float nt = Dot(nn, t) * ln;
                t = {t.x - nt * nn.x, t.y - nt * nn.y, t.z - nt * nn.z};
                // Needs a non-zero t. Every triangle of these strips gives a tangent with x near
                // 1, so the sums do not cancel out.
                const float lt = 1.0f / std::sqrt(Dot(t, t));
                t = {t.x * lt, t.y * lt, t.z * lt};
                const float nb = Dot(nn, b) * ln;
                b = {b.x - nb * nn.x, b.y - nb * nn.y, b.z - nb * nn.z};
                // The bitangent loses its normal part first and then its part along the finished
                // tangent, so t must already be normalised here.
                const float tb = Dot(t, b);
                b = {b.x - tb * t.x, b.y - tb * t.y, b.z - tb * t.z};
                tangents[3 * k] = t.x;
                tangents[3 * k + 1] = t.y;
                tangents[3 * k + 2] = t.z;
                // b is not stored anywhere, so without this the compiler could drop its whole
                // calculation.
                benchmark::DoNotOptimize(b);
            }
            benchmark::DoNotOptimize(tangents.data());
        }
    }
}
BENCHMARK(TangentSpace_Bare)->Unit(benchmark::kMillisecond);

// --- alpha sort --------------------------------------------------------------------------------------

constexpr uint32_t kSortTriangles = 300;

// The fixed seed gives both alpha-sort benchmarks the same triangles. Centres lie in the unit cube
// and corners within 0.05 of them on each axis, so some pairs cross while most are far apart.
std::vector<float> SortPoints() {
    std::mt19937 random(12345);
    std::uniform_real_distribution<float> place(0.0f, 1.0f);
    std::uniform_real_distribution<float> turn(-0.05f, 0.05f);
    std::vector<float> points;
    for (uint32_t t = 0; t < kSortTriangles; ++t) {
        const float cx = place(random), cy = place(random), cz = place(random);
        for (int k = 0; k < 3; ++k) {
            // A braced list is evaluated from left to right, so the random draws go to x, y and z
            // in a fixed order.
            points.insert(points.end(), {cx + turn(random), cy + turn(random), cz + turn(random)});
        }
    }
    return points;
}

void AlphaSort_VX(benchmark::State& state) {
    const std::vector<float> points = SortPoints();
    auto data = NewContainer();
    const uint32_t n = 3 * kSortTriangles;
    const uint32_t array = data->AddElementArray(kPos, 0, kGDVector3f, kGDPositionClass);
    data->SetElementArrayData(array, n, points.data(), 12 * n, nullptr, 0);
    const uint32_t c = data->AddMeshComponent();
    data->SetMeshComponentNumVertices(c, n);
    data->AddVertexFormatComponent(c, array);
    std::vector<uint16_t> indices;
    for (uint32_t i = 0; i < n; ++i) {
        // The indices run from 0 to 899 without sharing, so triangle t owns vertices 3t to 3t + 2,
        // as in AlphaSort_Bare.
        indices.push_back(static_cast<uint16_t>(i));
    }
    const uint32_t p = data->AddPrimitive(kGDTriangleList, "hair", c, -1);
    cKJAutoRefCount<cAlphaSortBuilder> builder(new cAlphaSortBuilder());
    // The name must be the one given to AddPrimitive above.
    builder->AddSubsetToProcess("hair", 1);
    for (auto _ : state) {
        state.PauseTiming();
        // Puts the original index order back, untimed, so that each run starts from the same list
        // whatever the last one did to it.
        data->SetPrimitiveVertexIndices(p, indices.data(), n);
        state.ResumeTiming();
        builder->ProcessGeometryData(data);
        benchmark::DoNotOptimize(data->PrimitiveInfo(p).alphaSortHint);
    }
}
BENCHMARK(AlphaSort_VX)->Unit(benchmark::kMicrosecond);

// The corners are prepared once outside the timing, while the planes are rebuilt in each iteration
// and are part of the measured time. The pair loop then covers 300 * 299 / 2 = 44,850 pairs, with
// two status calls of three plane evaluations each.
void AlphaSort_Bare(benchmark::State& state) {
    const std::vector<float> points = SortPoints();
    std::vector<nVXCompGeom::cPoint> corners;
    for (size_t i = 0; i < points.size(); i += 3) {
        corners.emplace_back(points[i], points[i + 1], points[i + 2]);
    }
    for (auto _ : state) {
        std::vector<nVXCompGeom::cPlane> planes(kSortTriangles);
        for (uint32_t t = 0; t < kSortTriangles; ++t) {
            planes[t] = nVXCompGeom::cPlane(corners[3 * t], corners[3 * t + 1], corners[3 * t + 2]);
        }
        uint32_t cells = 0;
        // Places the corners of the first triangle against the plane of the second: 2 if they lie
        // on both sides, 1 if on the positive side, 0 if on the negative side, 3 if all lie in the
        // plane. Distances 0.1, 0, -0.2 give 2, and 0.1, 0, 0 give 1, as a zero counts for neither
        // side.
        const auto status = [&](uint32_t first, uint32_t second) {
            int negative = 0;
            int positive = 0;
            for (int k = 0; k < 3; ++k) {
                const float d = planes[second].Evaluate(corners[3 * first + k]);
                negative += d < 0.0f;
                positive += d > 0.0f;
            }
            // The test for both sides must come first, since such a triangle would also pass the
            // one for the positive side.
            return negative && positive ? 2u : positive ? 1u : negative ? 0u : 3u;
        };
        for (uint32_t i = 0; i < kSortTriangles; ++i) {
            // Starting at i + 1 visits each pair once and leaves out a triangle against itself;
            // the two status calls cover both directions.
            for (uint32_t j = i + 1; j < kSortTriangles; ++j) {
                const uint32_t a = status(i, j);
                const uint32_t b = status(j, i);
                const uint32_t c = cAlphaSortBuilder::TriTriStatus(a, b);
                // Counts a pair if either order of the arguments yields 2. The second call is
                // skipped when the first already gave 2 or gave 0.
                cells += c == 2 || (c != 0 && cAlphaSortBuilder::TriTriStatus(b, a) == 2);
            }
        }
        benchmark::DoNotOptimize(cells);
    }
}
BENCHMARK(AlphaSort_Bare)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
