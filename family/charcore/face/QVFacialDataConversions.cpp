/*
 * Converts facial data between absolute vertex positions and offsets from a base mesh, one data
 * key at a time. The three public conversions share ConvertEach, which walks the source's keys,
 * fetches the mesh of each and stores the result under the same key; they differ in the lambda
 * that builds the vector. The delta form keeps a uv beside each offset, and
 * ConvertFacialDataToPositionsUVs uses it to find a vertex's offset by uv, while the other two
 * pair source and mesh by index.
 */
#include "family/charcore/face/QVFacialDataConversions.h"

#include <cmath>
#include <functional>

#include "family/charcore/face/internal/QVToleranceGrid.h"

namespace nQVMKRCore {

namespace {

using nVXNumerics::cVector3f;

constexpr float kUVTolerance = 0.0001F;

// -1, 0 or 1; both zeros count as zero.
int SignClass(float value) {
    return value < 0.0F ? -1 : (value > 0.0F ? 1 : 0);
}

bool SameUVComponent(float mesh, float stored) {
    return SignClass(mesh) == SignClass(stored) && std::fabs(mesh - stored) < kUVTolerance;
}

// Runs `convert` for every key of `source` that holds a non-empty vector of a kept age and gender and
// stores what it builds under the same key of `destination`.
void ConvertEach(cQVFaceMeshSource& meshes, cIQVFacialData* source, cIQVFacialData* destination,
                 const std::function<tFacialVector(uint32_t key, const tFacialVector& data,
                                                   const std::vector<cFaceMeshVertex>& mesh)>& convert) {
    // One object cannot serve as both ends: clearing the destination would empty the source before
    // it is read. On any of these inputs the destination keeps its old content.
    if (source == nullptr || destination == nullptr || source == destination) {
        return;
    }
    destination->ClearAllData();
    const std::vector<uint32_t> keys = *source->GetDataKeys();
    for (const uint32_t key : keys) {
        const tFacialVector* data = source->GetFacialData(key);
        // The destination is already cleared, so a key passed over here is absent from the result.
        if (data == nullptr || data->empty() || !IsFaceDataKey(key)) {
            continue;
        }
        uint32_t age = 0;
        uint32_t gender = 0;
        uint32_t lod = 0;
        SplitFacialDataKey(key, age, gender, lod);
        const tFacialVector converted = convert(key, *data, meshes.MeshVertices(age, gender, lod));
        // An empty mesh gives an empty vector, and the key is still stored with it, since only a
        // null pointer would remove the key.
        destination->SetFacialData(key, &converted);
    }
}

// Tells which keys take no offsets at a given version. Key 0x000F0104 is age 4, gender 1, level
// 15: it is skipped at version 3 but not at version 4. Age 5 is skipped at both, and other
// versions skip nothing.
bool SkippedForVersion(uint32_t key, uint32_t version) {
    uint32_t age = 0;
    uint32_t gender = 0;
    uint32_t lod = 0;
    SplitFacialDataKey(key, age, gender, lod);
    if (version == 3) {
        return age == 5 || (age == 4 && gender == 1 && lod == 15);
    }
    return version == 4 && age == 5;
}

} // namespace

// Only age and gender are limited; any level of detail passes. Key 0x0205 fails because its gender
// is 2.
bool IsFaceDataKey(uint32_t key) {
    uint32_t age = 0;
    uint32_t gender = 0;
    uint32_t lod = 0;
    SplitFacialDataKey(key, age, gender, lod);
    return age <= 5 && gender <= 1;
}

void ConvertFacialDataToDeltas(cQVFaceMeshSource& meshes, cIQVFacialData* source, cIQVFacialData* destination) {
    ConvertEach(meshes, source, destination,
                [](uint32_t, const tFacialVector& positions, const std::vector<cFaceMeshVertex>& mesh) {
                    tFacialVector deltas;
                    deltas.reserve(mesh.size() * 2);
                    for (size_t i = 0; i < mesh.size(); ++i) {
                        cVector3f offset(0.0F, 0.0F, 0.0F);
                        // Positions sit at the even slots, so vertex 3 reads slot 6; the normals
                        // between them are not carried over. Vertices beyond the end of a short
                        // source get a zero offset.
                        if (2 * i < positions.size()) {
                            offset = positions[2 * i];
                            offset -= mesh[i].basePosition;
                        }
                        deltas.push_back(offset);
                        deltas.emplace_back(mesh[i].u, mesh[i].v, 0.0F);
                    }
                    return deltas;
                });
}

void ConvertFacialDataToPositions(cQVFaceMeshSource& meshes, cIQVFacialData* source, cIQVFacialData* destination) {
    ConvertEach(meshes, source, destination,
                [](uint32_t, const tFacialVector& offsets, const std::vector<cFaceMeshVertex>& mesh) {
                    // Filled with zeros up front, because the loop writes only the even slots and
                    // the normal slots stay zero.
                    tFacialVector positions(mesh.size() * 2, cVector3f(0.0F, 0.0F, 0.0F));
                    for (size_t i = 0; i < mesh.size(); ++i) {
                        positions[2 * i] = mesh[i].basePosition;
                        // The source here holds one offset per vertex, so it is indexed by i and
                        // not 2 * i; vertices past its end stay at the base position.
                        if (i < offsets.size()) {
                            positions[2 * i] += offsets[i];
                        }
                    }
                    return positions;
                });
}

void ConvertFacialDataToPositionsUVs(cQVFaceMeshSource& meshes, cIQVFacialData* source, cIQVFacialData* destination,
                                     uint32_t version) {
    ConvertEach(meshes, source, destination,
                [version](uint32_t key, const tFacialVector& deltas, const std::vector<cFaceMeshVertex>& mesh) {
                    const bool skipped = SkippedForVersion(key, version);
                    // Integer division drops an unpaired last vector: 7 vectors give 3 pairs, so
                    // reading slot 2 * p + 1 stays in range.
                    const size_t pairs = deltas.size() / 2;
                    // The source uvs by cell, so that each vertex looks only at the pairs near its own uv.
                    nFaceInternal::cToleranceGrid<2> grid(kUVTolerance);
                    for (size_t p = 0; !skipped && p < pairs; ++p) {
                        grid.Add(p, {deltas[2 * p + 1][0], deltas[2 * p + 1][1]});
                    }
                    tFacialVector positions;
                    positions.reserve(mesh.size() * 2);
                    for (const cFaceMeshVertex& vertex : mesh) {
                        cVector3f position = vertex.basePosition;
                        // The lambda has the final say on a candidate pair, with the sign rule as
                        // well as the distance. Mesh vertices that share a uv can all take the
                        // same pair.
                        const size_t pair = skipped ? nFaceInternal::cToleranceGrid<2>::kNone
                                                    : grid.FirstMatch({vertex.u, vertex.v}, [&](size_t p) {
                                                          const cVector3f& uv = deltas[2 * p + 1];
                                                          return SameUVComponent(vertex.u, uv[0]) &&
                                                                 SameUVComponent(vertex.v, uv[1]);
                                                      });
                        // A skipped key or an unmatched vertex still yields output, namely the
                        // unmoved base position, so the result has two vectors per mesh vertex in
                        // every case.
                        if (pair != nFaceInternal::cToleranceGrid<2>::kNone) {
                            position += deltas[2 * pair];
                        }
                        positions.push_back(position);
                        positions.emplace_back(vertex.u, vertex.v, 0.0F);
                    }
                    return positions;
                });
}

} // namespace nQVMKRCore
