#pragma once

#include <cstdint>

#include "numerics/VXCompGeomPrimitives.h"
#include "numerics/VXSqMatrix.h"
#include "numerics/VXVector.h"

// How far a bounding box extends after a view-projection matrix. Points are rows (x, y, z, 1) multiplied
// by the matrix, as everywhere in the numerics library: x' is the point times column 0, and so on, w'
// column 3. A point counts as in front of the viewer when its w' is above kNearW; the box is clipped
// against that plane.
namespace nKJSceneGraph {

// The plane the boxes are clipped against, w = 0.00001 (the float 9.99999975e-06).
constexpr float kNearW = 9.99999975e-06f;
// The bound of the extents: the start of the running box, and the clamp of its result.
constexpr float kExtentLimit = 1000000.0f;

// Projects the corners of a box, clipped at w = kNearW, and keeps the box they span. With the affine flag
// the matrix has no perspective part: depth is z' (column 2) and nothing is divided.
class cKJExtentCalculator {
public:
    explicit cKJExtentCalculator(bool affine) : mAffine(affine) {}

    // The running box of the projected corners, and the crossing points of the box's edges with the plane
    // scaled by 1 / kNearW, clamped to +-kExtentLimit. False, with all six values -1, when the box lies
    // wholly at or behind the plane (perspective only) or the result is empty.
    bool TransformBoxImpl(const nVXCompGeom::cBoundingBox& box, const nVXNumerics::cSqMatrix4f& matrix);
    // Grows the running box by the point multiplied by `scale`.
    void AddPoint(float x, float y, float z, float scale);

    bool Affine() const { return mAffine; }
    const nVXNumerics::cVector3f& Minimum() const { return mMinimum; }
    const nVXNumerics::cVector3f& Maximum() const { return mMaximum; }
    // The smallest and largest corner depth (w' with perspective, z' when affine) of the last box.
    float MinimumDepth() const { return mMinimumDepth; }
    float MaximumDepth() const { return mMaximumDepth; }

private:
    bool mAffine;
    nVXNumerics::cVector3f mMinimum{kExtentLimit, kExtentLimit, kExtentLimit};
    nVXNumerics::cVector3f mMaximum{-kExtentLimit, -kExtentLimit, -kExtentLimit};
    float mMinimumDepth = kExtentLimit;
    float mMaximumDepth = -kExtentLimit;
};

// The box's post-projection extents through a calculator that is affine when the matrix's elements (1, 3)
// and (2, 3) are both 0 (w' does not depend on y or z). The extents are written also on failure, as (-1, -1, -1) twice.
bool ComputePostClipSpaceExtents(nVXNumerics::cVector3f* minimum, nVXNumerics::cVector3f* maximum,
                                 const nVXCompGeom::cBoundingBox& box,
                                 const nVXNumerics::cSqMatrix4f& matrix);
// The smallest z' / w' of the box's corners, a corner at or behind the plane counting as 0.
void ComputePostClipSpaceMinZExtent(float* depth, const nVXCompGeom::cBoundingBox& box,
                                    const nVXNumerics::cSqMatrix4f& matrix);
// z' / w' of the box's centre, or 0 when the centre lies at or behind the plane.
void ComputePostClipSpaceCenterZExtent(float* depth, const nVXCompGeom::cBoundingBox& box,
                                       const nVXNumerics::cSqMatrix4f& matrix);

} // namespace nKJSceneGraph
