/*
 * Decides whether two triangles in space touch or overlap. Each triangle's corners are measured
 * against the other's plane, and a triangle wholly on one side ends the test. Otherwise the line
 * where the planes meet cuts both triangles, and the two cut intervals are compared along one
 * coordinate axis. Corners that all lie on the other plane lead to a flat test in two dimensions
 * instead.
 */
#include <cmath>

#include "numerics/VXCompGeomTriangle.h"

namespace nVXCompGeom {

namespace {

// The axis of the largest absolute component; ties keep the earlier axis.
int DominantAxis(const tVector3& v) {
    int k = 0;
    if (std::fabs(v[1]) > std::fabs(v[0])) {
        k = 1;
    }
    if (std::fabs(v[2]) > std::fabs(v[k])) {
        k = 2;
    }
    return k;
}

// Compares the point's side of each edge, so either winding works. A point on an edge gives a zero
// product and counts as outside.
bool PointInTriangle(const tVector3& x, const tVector3& w0, const tVector3& w1, const tVector3& w2, int i0,
                     int i1) {
    const tVector3* corners[3] = {&w0, &w1, &w2};
    float d[3];
    for (int j = 0; j < 3; ++j) {
        const tVector3& a = *corners[j];
        const tVector3& b = *corners[(j + 1) % 3];
        d[j] = (b[i1] - a[i1]) * (x[i0] - a[i0]) - (b[i0] - a[i0]) * (x[i1] - a[i1]);
    }
    return d[0] * d[1] > 0.0f && d[0] * d[2] > 0.0f;
}

bool CoplanarTriangleTriangleIntersect(const tVector3 p[3], const tVector3 q[3]) {
    // Dropping the normal's dominant axis leaves the projection with the largest area, so a proper
    // triangle does not collapse to a line.
    const int k = DominantAxis(Cross(p[1] - p[0], p[2] - p[0]));
    const int i0 = (k + 1) % 3;
    const int i1 = (k + 2) % 3;
    for (int m = 0; m < 3; ++m) {
        const tVector3& qa = q[m];
        const tVector3& qb = q[(m + 1) % 3];
        const float ax = qb[i0] - qa[i0];
        const float ay = qb[i1] - qa[i1];
        for (int n = 0; n < 3; ++n) {
            const tVector3& pc = p[n];
            const tVector3& pd = p[(n + 1) % 3];
            const float bx = pc[i0] - pd[i0];
            const float by = pc[i1] - pd[i1];
            const float cx = qa[i0] - pc[i0];
            const float cy = qa[i1] - pc[i1];
            // g / f and e / f place the crossing along q's edge and p's edge; comparing with f
            // checks 0 to 1 without dividing. Parallel edges give f = 0 and match neither sign.
            const float f = ay * bx - ax * by;
            const float g = by * cx - bx * cy;
            if ((f > 0.0f && g >= 0.0f && g <= f) || (f < 0.0f && g <= 0.0f && g >= f)) {
                const float e = ax * cy - ay * cx;
                if ((f > 0.0f && e >= 0.0f && e <= f) || (f < 0.0f && e <= 0.0f && e >= f)) {
                    return true;
                }
            }
        }
    }
    // Without crossing edges one triangle can still lie wholly inside the other, and one corner of
    // each settles that.
    return PointInTriangle(q[0], p[0], p[1], p[2], i0, i1) || PointInTriangle(p[0], q[0], q[1], q[2], i0, i1);
}

struct cIntervalTerms {
    float a;
    float b;
    float c;
    float x0;
    float x1;
};

// False when the three distances are all zero (coplanar triangles).
bool IntervalTerms(cIntervalTerms& out, const float w[3], const float d[3]) {
    // Finds the corner alone on its side; the interval ends are a + b / x0 and a + c / x1. With w
    // = {0, 4, 2} and d = {1, 1, -1}, corner 2 is alone and the ends are 2 + 2 / -2 = 1 and 2 + -2
    // / -2 = 3.
    if (d[0] * d[1] > 0.0f) {
        out = {w[2], (w[0] - w[2]) * d[2], (w[1] - w[2]) * d[2], d[2] - d[0], d[2] - d[1]};
    } else if (d[0] * d[2] > 0.0f) {
        out = {w[1], (w[0] - w[1]) * d[1], (w[2] - w[1]) * d[1], d[1] - d[0], d[1] - d[2]};
    } else if (d[1] * d[2] > 0.0f || d[0] != 0.0f) {
        out = {w[0], (w[1] - w[0]) * d[0], (w[2] - w[0]) * d[0], d[0] - d[1], d[0] - d[2]};
    } else if (d[1] != 0.0f) {
        out = {w[1], (w[0] - w[1]) * d[1], (w[2] - w[1]) * d[1], d[1] - d[0], d[1] - d[2]};
    } else if (d[2] != 0.0f) {
        out = {w[2], (w[0] - w[2]) * d[2], (w[1] - w[2]) * d[2], d[2] - d[0], d[2] - d[1]};
    } else {
        return false;
    }
    return true;
}

void Distances(float d[3], const cPlane& plane, const tVector3 corners[3]) {
    for (int i = 0; i < 3; ++i) {
        d[i] = plane.Evaluate(corners[i]);
        // Snapping to exact zero lets the sign tests and the coplanar case treat a nearly touching
        // corner as lying on the plane.
        if (std::fabs(d[i]) <= tTraits::kApproxZeroBound) {
            d[i] = 0.0f;
        }
    }
}

} // namespace

bool Intersect(const cTriangle3& t1, const cTriangle3& t2) {
    const tVector3 p[3] = {t1.P0(), t1.P1(), t1.P2()};
    const tVector3 q[3] = {t2.P0(), t2.P1(), t2.P2()};

    const cPlane plane1(t1.P0(), t1.P1(), t1.P2());
    float du[3];
    Distances(du, plane1, q);
    if (du[0] * du[1] > 0.0f && du[0] * du[2] > 0.0f) {
        return false;
    }
    const cPlane plane2(t2.P0(), t2.P1(), t2.P2());
    float dv[3];
    Distances(dv, plane2, p);
    if (dv[0] * dv[1] > 0.0f && dv[0] * dv[2] > 0.0f) {
        return false;
    }

    // The planes meet along this cross product; its largest component gives the axis on which
    // positions along the line are best spread.
    const int k = DominantAxis(Cross(plane1.Normal(), plane2.Normal()));
    const float pp[3] = {p[0][k], p[1][k], p[2][k]};
    const float qq[3] = {q[0][k], q[1][k], q[2][k]};

    cIntervalTerms first;
    if (!IntervalTerms(first, pp, dv)) {
        return CoplanarTriangleTriangleIntersect(p, q);
    }
    cIntervalTerms second;
    if (!IntervalTerms(second, qq, du)) {
        return CoplanarTriangleTriangleIntersect(p, q);
    }

    // Scaling all four ends by xxyy replaces the divisions. Each pair of divisors shares a sign,
    // so the factor is not negative and the order holds.
    const float xx = first.x0 * first.x1;
    const float yy = second.x0 * second.x1;
    const float xxyy = xx * yy;
    float lower1 = first.a * xxyy + first.b * first.x1 * yy;
    float upper1 = first.a * xxyy + first.c * first.x0 * yy;
    float lower2 = second.a * xxyy + second.b * xx * second.x1;
    float upper2 = second.a * xxyy + second.c * xx * second.x0;
    if (lower1 > upper1) {
        const float swap = lower1;
        lower1 = upper1;
        upper1 = swap;
    }
    if (lower2 > upper2) {
        const float swap = lower2;
        lower2 = upper2;
        upper2 = swap;
    }
    return upper1 >= lower2 && upper2 >= lower1;
}

} // namespace nVXCompGeom
