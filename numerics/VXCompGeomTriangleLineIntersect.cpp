/*
 * Answers line, ray and segment queries through one solver that yields the line parameter of the
 * hit, which the ray and segment forms then restrict to their own range. The nearest-point query
 * uses dot products to find which corner, edge or face region holds the point, and projects onto
 * that.
 */
#include <cmath>

#include "numerics/VXCompGeomTriangle.h"
#include "numerics/internal/VXCompGeomTriangleLine.h"

namespace nVXCompGeom {

using nVXCompGeomDetail::SolveTriangleLineIntersect;

cBoundingBox cTriangle3::BoundingBox() const {
    cBoundingBox box(mP0, mP0);
    box.Grow(mP1);
    box.Grow(mP2);
    return box;
}

bool Intersect(const cTriangle3& triangle, const cLine& line) {
    float t;
    return SolveTriangleLineIntersect(&t, triangle, line.Origin(), line.Direction());
}

bool Intersect(const cTriangle3& triangle, const cRay& ray) {
    float t;
    return SolveTriangleLineIntersect(&t, triangle, ray.Origin(), ray.Direction()) && t >= 0.0f;
}

bool Intersect(const cTriangle3& triangle, const cSegment& segment) {
    float t;
    // The direction is the full difference, not normalised, so t is 0 at the start and 1 at the
    // end.
    return SolveTriangleLineIntersect(&t, triangle, segment.Start(), segment.End() - segment.Start()) &&
           t >= 0.0f && t <= 1.0f;
}

bool Intersection(float* t, const cTriangle3& triangle, const cLine& line) {
    // A local receives the parameter so that the caller's value stays untouched on a miss.
    float hit;
    if (!SolveTriangleLineIntersect(&hit, triangle, line.Origin(), line.Direction())) {
        return false;
    }
    *t = hit;
    return true;
}

cPoint ClosestPoint(const cTriangle3& tri, const cPoint& p) {
    // The Voronoi regions of the corners, edges and face, in that order.
    const tVector3 a = tri.P0();
    const tVector3 b = tri.P1();
    const tVector3 c = tri.P2();
    const tVector3 ab = b - a;
    const tVector3 ac = c - a;
    const tVector3 ap = p - a;
    const float d1 = Dot(ab, ap);
    const float d2 = Dot(ac, ap);
    if (d1 <= 0.0f && d2 <= 0.0f) {
        return cPoint(a);
    }
    const tVector3 bp = p - b;
    const float d3 = Dot(ab, bp);
    const float d4 = Dot(ac, bp);
    if (d3 >= 0.0f && d4 <= d3) {
        return cPoint(b);
    }
    // Scaled weight of corner c: zero or less puts p on or beyond the line through a and b.
    const float vc = d1 * d4 - d3 * d2;
    if (vc <= 0.0f && d1 >= 0.0f && d3 <= 0.0f) {
        // The squared length of ab, zero when a and b coincide. With a = (0,0,0), b = (4,0,0) and
        // p = (1,-2,0), d1 = 4 and d3 = -12, so the factor is 4 / 16 = 0.25.
        const float denominator = d1 - d3;
        return cPoint(a + ab * (denominator != 0.0f ? d1 / denominator : 0.0f));
    }
    const tVector3 cp = p - c;
    const float d5 = Dot(ab, cp);
    const float d6 = Dot(ac, cp);
    if (d6 >= 0.0f && d5 <= d6) {
        return cPoint(c);
    }
    const float vb = d5 * d2 - d1 * d6;
    if (vb <= 0.0f && d2 >= 0.0f && d6 <= 0.0f) {
        const float denominator = d2 - d6;
        return cPoint(a + ac * (denominator != 0.0f ? d2 / denominator : 0.0f));
    }
    const float va = d3 * d6 - d5 * d4;
    if (va <= 0.0f && (d4 - d3) >= 0.0f && (d5 - d6) >= 0.0f) {
        const float denominator = (d4 - d3) + (d5 - d6);
        return cPoint(b + (c - b) * (denominator != 0.0f ? (d4 - d3) / denominator : 0.0f));
    }
    const float sum = va + vb + vc;
    // A triangle without area can get here with all three weights zero; the test prevents a
    // division by zero.
    if (sum == 0.0f) {
        return cPoint(a);
    }
    const float v = vb / sum;
    const float w = vc / sum;
    return cPoint(a + ab * v + ac * w);
}

} // namespace nVXCompGeom
