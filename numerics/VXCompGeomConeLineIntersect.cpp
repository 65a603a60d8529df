#include <cmath>
#include <limits>

#include "numerics/VXCompGeomSolidIntersect.h"

namespace nVXCompGeom {

namespace {

constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The line against the solid cone: the quadratic of the double cone, the part of the lower nappe (below
// the apex plane), clamped to the slab between the base and apex planes. Touching gives no hit.
struct cConeLineIntersectSolver {
    bool operator()(float* tNear, float* tFar, const cCone& cone, const tVector3& o,
                    const tVector3& v) const {
        const float h = cone.Height() * 0.5f;
        const float k = cone.Radius() / cone.Height();
        const float f = k * (o[2] - h);
        const float g = k * v[2];
        const float a = v[0] * v[0] + v[1] * v[1] - g * g;
        const float b = o[0] * v[0] + o[1] * v[1] - g * f;
        const float c = o[0] * o[0] + o[1] * o[1] - f * f;
        // A zero leading coefficient (a zero direction, or a line parallel to a generator) would divide by
        // zero: a defined miss.
        if (a == 0.0f) {
            return false;
        }
        const float disc = b * b - a * c;
        if (disc < 0.0f) {
            return false;
        }
        float r1;
        float r2;
        if (disc > 0.0f) {
            const float root = std::sqrt(disc);
            r1 = (-b - root) / a;
            r2 = (-b + root) / a;
            if (r1 > r2) {
                const float swap = r1;
                r1 = r2;
                r2 = swap;
            }
        } else {
            r1 = -b / a;
            r2 = r1;
        }

        float s0;
        float s1;
        if (tTraits::ApproxZero(v[2])) {
            if (o[2] < -h || o[2] > h) {
                return false;
            }
        }
        if (v[2] == 0.0f) {
            s0 = -kInfinity;
            s1 = kInfinity;
        } else {
            s0 = (-h - o[2]) / v[2];
            s1 = (h - o[2]) / v[2];
            if (s0 > s1) {
                const float swap = s0;
                s0 = s1;
                s1 = swap;
            }
        }

        if (a > 0.0f) {
            // Inside the double cone between the roots, all in one nappe: keep it when its middle lies
            // below the apex.
            const float middle = o[2] + v[2] * (0.5f * (r1 + r2));
            if (middle > h) {
                return false;
            }
            *tNear = r1;
            *tFar = r2;
        } else if (v[2] > 0.0f) {
            // Inside before r1 and after r2, one part in each nappe; z grows with t, so the lower nappe
            // is the part before r1.
            *tNear = -kInfinity;
            *tFar = r1;
        } else {
            *tNear = r2;
            *tFar = kInfinity;
        }

        if (s0 > *tNear) {
            *tNear = s0;
        }
        if (s1 < *tFar) {
            *tFar = s1;
        }
        return *tNear < *tFar;
    }
    bool operator()(float* tNear, float* tFar, const cCone& c, const cLine& l) const {
        return (*this)(tNear, tFar, c, l.Origin(), l.Direction());
    }
    bool operator()(float* tNear, float* tFar, const cCone& c, const cRay& l) const {
        return (*this)(tNear, tFar, c, l.Origin(), l.Direction());
    }
    bool operator()(float* tNear, float* tFar, const cCone& c, const cSegment& l) const {
        return (*this)(tNear, tFar, c, l.Start(), l.End() - l.Start());
    }
};

} // namespace

namespace nVXSolidLocal {

bool Intersects(const cCone& c, const cLine& l) {
    float tNear;
    float tFar;
    return cConeLineIntersectSolver()(&tNear, &tFar, c, l);
}

bool Intersects(const cCone& c, const cRay& l) {
    float tNear;
    float tFar;
    return cConeLineIntersectSolver()(&tNear, &tFar, c, l) && tFar >= 0.0f;
}

bool Intersects(const cCone& c, const cSegment& l) {
    float tNear;
    float tFar;
    return cConeLineIntersectSolver()(&tNear, &tFar, c, l) && tNear <= 1.0f && tFar >= 0.0f;
}

bool Surface(float* t, const cCone& c, const cLine& l) {
    float tFar;
    return cConeLineIntersectSolver()(t, &tFar, c, l);
}

bool Surface(float* t, const cCone& c, const cRay& l) {
    float tNear;
    float tFar;
    if (!cConeLineIntersectSolver()(&tNear, &tFar, c, l) || !(tFar >= 0.0f)) {
        return false;
    }
    *t = tNear >= 0.0f ? tNear : tFar;
    return true;
}

bool Surface(float* t, const cCone& c, const cSegment& l) {
    float tNear;
    float tFar;
    if (!cConeLineIntersectSolver()(&tNear, &tFar, c, l) || !(tNear <= 1.0f && tFar >= 0.0f) ||
        !(tNear >= 0.0f || tFar <= 1.0f)) {
        return false;
    }
    *t = tNear >= 0.0f ? tNear : tFar;
    return true;
}

} // namespace nVXSolidLocal

} // namespace nVXCompGeom
