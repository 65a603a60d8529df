#pragma once

#include <cstdint>
#include <vector>

#include "family/charcore/face/QVFacialData.h"
#include "numerics/VXVector.h"

namespace nQVMKRCore {

// One vertex of a face mesh as facial data sees it: its neutral position and its texture coordinate.
struct cFaceMeshVertex {
    nVXNumerics::cVector3f basePosition;
    float u = 0.0F;
    float v = 0.0F;
};

// The face meshes that facial data is converted against (the face system's meshes).
class cQVFaceMeshSource {
public:
    virtual ~cQVFaceMeshSource() = default;
    // The vertices of the mesh of `age`, `gender` and `lod`, in mesh order; empty when there is no mesh.
    // Only called for ages 0 to 5 and genders 0 and 1.
    virtual std::vector<cFaceMeshVertex> MeshVertices(uint32_t age, uint32_t gender, uint32_t lod) = 0;
};

// Whether a data key names an age and gender that faces are kept for (ages 0 to 5, genders 0 and 1).
bool IsFaceDataKey(uint32_t key);

// Each conversion empties `destination` and then converts every key of `source` with a non-empty vector
// against the mesh of that key; keys of other ages and genders are left out. The source vectors are read
// only as far as they go: vertices they do not reach keep their base position (a zero offset). Nothing
// happens when either object is null or both are the same object.

// Positions (position and normal per vertex) to deltas (offset from the base position and (u, v, 0) per
// vertex), the form stored in records.
void ConvertFacialDataToDeltas(cQVFaceMeshSource& meshes, cIQVFacialData* source, cIQVFacialData* destination);
// Offsets (one per vertex) to positions; the normals are left zero.
void ConvertFacialDataToPositions(cQVFaceMeshSource& meshes, cIQVFacialData* source, cIQVFacialData* destination);
// Deltas matched to the mesh by texture coordinate to positions, with (u, v, 0) in place of the normals.
// Each vertex takes the delta of the first source pair whose uv matches its own: each component of the
// same sign (or both exactly zero) and closer than 0.0001. Records of `version` 3 leave age 5 and the
// elder women's level 15 at their base positions, records of version 4 leave age 5.
void ConvertFacialDataToPositionsUVs(cQVFaceMeshSource& meshes, cIQVFacialData* source, cIQVFacialData* destination,
                                     uint32_t version);

} // namespace nQVMKRCore
