/*
 * Tests a sphere centred at the origin of its own frame against a line, ray or segment. The
 * yes-or-no tests compare squared distances, so touching counts and a segment wholly inside is a
 * hit. The surface tests solve a quadratic and then fit its two roots to the linear's range, so
 * that same segment gives false.
 */
#include <cmath>

#include "numerics/VXCompGeomDistance.h"
#include "numerics/VXCompGeomSolidIntersect.h"

namespace nVXCompGeom {

namespace {

struct cSphereLineIntersectSolver {
    // Solves a*t*t + 2*b*t + c = 0, with b as half the usual middle term. For radius 1, o = (-3,
    // 0, 0) and v = (2, 0, 0), b = -6, a = 4, c = 8 and disc = 4, giving 1 and 2.
    bool operator()(float* tNear, float* tFar, const cSphere& sphere, const tVector3& o,
                    const tVector3& v) const {
        const float b = Dot(v, o);
        const float a = Dot(v, v);
        const float c = Dot(o, o) - sphere.Radius() * sphere.Radius();
        // A zero direction has no parameter to give: a miss rather than a division by zero.
        if (a == 0.0f) {
            return false;
        }
        const float disc = b * b - a * c;
        if (disc < 0.0f) {
            return false;
        }
        if (disc > 0.0f) {
            const float root = std::sqrt(disc);
            *tNear = (-b - root) / a;
            *tFar = (root - b) / a;
        } else {
            *tNear = -b / a;
            *tFar = *tNear;
        }
        return true;
    }
};

const cPoint kOrigin(0.0f, 0.0f, 0.0f);

float RadiusSquared(const cSphere& s) {
    return s.Radius() * s.Radius();
}

bool SurfaceFromInterval(float* t, bool hit, float tNear, float tFar, bool segment) {
    if (!hit || !(tFar >= 0.0f)) {
        return false;
    }
    // A segment from -0.5 to 0.5 yields 0.5, while -0.5 to 1.5 has both crossings outside the
    // range and fails.
    if (segment && !(tNear <= 1.0f && (tNear >= 0.0f || tFar <= 1.0f))) {
        return false;
    }
    *t = tNear >= 0.0f ? tNear : tFar;
    return true;
}

} // namespace

namespace nVXSolidLocal {

bool Intersects(const cSphere& s, const cLine& l) {
    return SquaredDistance(kOrigin, l) <= RadiusSquared(s);
}

bool Intersects(const cSphere& s, const cRay& l) {
    return SquaredDistance(kOrigin, l) <= RadiusSquared(s);
}

bool Intersects(const cSphere& s, const cSegment& l) {
    return SquaredDistance(kOrigin, l) <= RadiusSquared(s);
}

bool Surface(float* t, const cSphere& s, const cLine& l) {
    float tFar;
    // A line has no range to check, so the smaller root is the answer even when negative.
    return cSphereLineIntersectSolver()(t, &tFar, s, l.Origin(), l.Direction());
}

bool Surface(float* t, const cSphere& s, const cRay& l) {
    float tNear = 0.0f;
    float tFar = 0.0f;
    const bool hit = cSphereLineIntersectSolver()(&tNear, &tFar, s, l.Origin(), l.Direction());
    return SurfaceFromInterval(t, hit, tNear, tFar, false);
}

bool Surface(float* t, const cSphere& s, const cSegment& l) {
    float tNear = 0.0f;
    float tFar = 0.0f;
    const bool hit = cSphereLineIntersectSolver()(&tNear, &tFar, s, l.Start(), l.End() - l.Start());
    return SurfaceFromInterval(t, hit, tNear, tFar, true);
}

} // namespace nVXSolidLocal

} // namespace nVXCompGeom
