/*
 * Tests a line, ray or segment against a box centred on the origin of its own frame, so the caller
 * brings the line into that frame first. One solver computes the entry and exit parameters, and
 * the functions below it restrict that interval to t >= 0 for a ray or 0 <= t <= 1 for a segment.
 * The solver's outputs have meaning only when it returns true.
 */
#include <cmath>

#include "numerics/VXCompGeomSolidIntersect.h"

namespace nVXCompGeom {

namespace {

// The slab method: the parameter interval of the line through the box, without square roots, leaving at
// the first empty slab.
struct cCuboidLineIntersectSolver {
    // With half extents 1, origin (-3, 0, 0) and direction (2, 0, 0), x gives t from 1 to 2 while
    // y and z add no limit. On false the outputs may be unset or half narrowed.
    bool operator()(float* tNear, float* tFar, const cCuboid& cuboid, const tVector3& o,
                    const tVector3& v) const {
        bool set = false;
        for (int k = 0; k < 3; ++k) {
            const float e = cuboid.HalfExtents()[k];
            // A line parallel to this pair of faces has no crossing to divide for; it misses, or
            // the axis sets no limit.
            if (tTraits::ApproxZero(v[k])) {
                if (o[k] < -e || o[k] > e) {
                    return false;
                }
                continue;
            }
            float t1 = (-e - o[k]) / v[k];
            float t2 = (e - o[k]) / v[k];
            if (t1 > t2) {
                const float swap = t1;
                t1 = t2;
                t2 = swap;
            }
            if (!set) {
                *tNear = t1;
                *tFar = t2;
                set = true;
            } else {
                if (t1 > *tNear) {
                    *tNear = t1;
                }
                if (t2 < *tFar) {
                    *tFar = t2;
                }
            }
            if (k > 0 && *tNear > *tFar) {
                return false;
            }
        }
        // Still false when the direction is near zero on all three axes, even for an origin inside
        // the box.
        return set;
    }
    bool operator()(float* tNear, float* tFar, const cCuboid& c, const cLine& l) const {
        return (*this)(tNear, tFar, c, l.Origin(), l.Direction());
    }
    bool operator()(float* tNear, float* tFar, const cCuboid& c, const cRay& l) const {
        return (*this)(tNear, tFar, c, l.Origin(), l.Direction());
    }
    bool operator()(float* tNear, float* tFar, const cCuboid& c, const cSegment& l) const {
        return (*this)(tNear, tFar, c, l.Start(), l.End() - l.Start());
    }
};

} // namespace

namespace nVXSolidLocal {

bool Intersects(const cCuboid& c, const cLine& l) {
    float tNear;
    float tFar;
    return cCuboidLineIntersectSolver()(&tNear, &tFar, c, l);
}

bool Intersects(const cCuboid& c, const cRay& l) {
    float tNear;
    float tFar;
    return cCuboidLineIntersectSolver()(&tNear, &tFar, c, l) && tFar >= 0.0f;
}

bool Intersects(const cCuboid& c, const cSegment& l) {
    float tNear;
    float tFar;
    return cCuboidLineIntersectSolver()(&tNear, &tFar, c, l) && tNear <= 1.0f && tFar >= 0.0f;
}

bool Surface(float* t, const cCuboid& c, const cLine& l) {
    float tFar;
    return cCuboidLineIntersectSolver()(t, &tFar, c, l);
}

bool Surface(float* t, const cCuboid& c, const cRay& l) {
    float tNear;
    float tFar;
    if (!cCuboidLineIntersectSolver()(&tNear, &tFar, c, l) || !(tFar >= 0.0f)) {
        return false;
    }
    *t = tNear >= 0.0f ? tNear : tFar;
    return true;
}

bool Surface(float* t, const cCuboid& c, const cSegment& l) {
    float tNear;
    float tFar;
    // A segment wholly inside meets the solid but not its surface: from x = -0.5 to 0.5 in a box
    // of half extent 1, the interval is -0.5 to 1.5.
    if (!cCuboidLineIntersectSolver()(&tNear, &tFar, c, l) || !(tNear <= 1.0f && tFar >= 0.0f) ||
        !(tNear >= 0.0f || tFar <= 1.0f)) {
        return false;
    }
    *t = tNear >= 0.0f ? tNear : tFar;
    return true;
}

int Crossings(float* t0, float* t1, const cCuboid& c, const cLine& l) {
    return cCuboidLineIntersectSolver()(t0, t1, c, l) ? 2 : 0;
}

} // namespace nVXSolidLocal

} // namespace nVXCompGeom
