#pragma once

#include <cmath>

#include "numerics/VXCompGeomTriangle.h"

// The line/triangle solver, inline so that the tree walks can use it without a call per triangle.
namespace nVXCompGeom::nVXCompGeomDetail {

// The hit parameter of the line o + t d through the triangle, false when it misses or runs parallel to a
// degenerate or parallel plane. The division waits until the hit is certain.
inline bool SolveTriangleLineIntersect(float* t, const cTriangle3& tri, const tVector3& o,
                                       const tVector3& d) {
    const float epsilon = tTraits::kApproxZeroBound;
    const tVector3 e1 = tri.P1() - tri.P0();
    const tVector3 e2 = tri.P2() - tri.P0();
    const tVector3 s = o - static_cast<const tVector3&>(tri.P0());
    const tVector3 h = Cross(d, e2);
    const float det = Dot(h, e1);
    if (std::fabs(det) <= epsilon) {
        return false;
    }
    const float u = Dot(h, s);
    if (det > 0.0f) {
        if (u < 0.0f || u > det) {
            return false;
        }
    } else if (u > 0.0f || u < det) {
        return false;
    }
    const tVector3 k = Cross(s, e1);
    const float v = Dot(k, d);
    if (det > 0.0f) {
        if (v < 0.0f || u + v > det) {
            return false;
        }
    } else if (v > 0.0f || u + v < det) {
        return false;
    }
    *t = Dot(e2, k) / det;
    return true;
}

} // namespace nVXCompGeom::nVXCompGeomDetail
