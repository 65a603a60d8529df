/*
 * Carries out the simplex step of the overlap search: given two to four points of the Minkowski
 * difference, it decides which of them still matter and where to search next. DoSimplex picks the
 * case by point count, and a larger case hands over to a smaller one once the origin proves to lie
 * outside a face or edge. The newest point stays last throughout, because each case reads it from
 * there.
 */
#include "numerics/VXCompGeomConvexOverlap.h"

namespace nVXCompGeom::nVXConvexOverlapDetail {

namespace {

bool Line(cVec* s, int& n, cVec& d) {
    const cVec a = s[1];
    const cVec b = s[0];
    const cVec ab = b - a;
    const cVec ao = -a;
    if (Dot(ab, ao) > 0.0) {
        // Perpendicular to the edge, towards the origin: a = (-1,1,0) and b = (2,1,0) give d =
        // (0,-9,0). Zero means the origin is on the edge.
        d = TripleCross(ab, ao, ab);
        if (Dot(d, d) == 0.0) {
            return true;
        }
    } else {
        // If a is itself the origin, d becomes zero, which the caller's loop takes as overlap.
        s[0] = a;
        n = 1;
        d = ao;
    }
    return false;
}

bool Triangle(cVec* s, int& n, cVec& d) {
    const cVec a = s[2];
    const cVec b = s[1];
    const cVec c = s[0];
    const cVec ab = b - a;
    const cVec ac = c - a;
    const cVec ao = -a;
    const cVec abc = Cross(ab, ac);
    if (Dot(Cross(abc, ac), ao) > 0.0) {
        if (Dot(ac, ao) > 0.0) {
            s[0] = c;
            s[1] = a;
            n = 2;
            d = TripleCross(ac, ao, ac);
            return Dot(d, d) == 0.0;
        }
        s[0] = b;
        s[1] = a;
        n = 2;
        return Line(s, n, d);
    }
    if (Dot(Cross(ab, abc), ao) > 0.0) {
        s[0] = b;
        s[1] = a;
        n = 2;
        return Line(s, n, d);
    }
    const double side = Dot(abc, ao);
    if (side > 0.0) {
        d = abc;
    } else if (side < 0.0) {
        // Swapping b and c reverses the winding, so the stored triangle's normal faces the origin.
        s[0] = b;
        s[1] = c;
        s[2] = a;
        d = -abc;
    } else {
        // The origin lies in the triangle.
        return true;
    }
    return false;
}

bool Tetrahedron(cVec* s, int& n, cVec& d) {
    const cVec a = s[3];
    const cVec others[3] = {s[2], s[1], s[0]};
    const cVec ao = -a;
    // Each face through the newest point, its normal turned away from the opposite corner.
    for (int i = 0; i < 3; ++i) {
        const cVec b = others[i];
        const cVec c = others[(i + 1) % 3];
        const cVec opposite = others[(i + 2) % 3];
        cVec normal = Cross(b - a, c - a);
        if (Dot(normal, opposite - a) > 0.0) {
            normal = -normal;
        }
        if (Dot(normal, ao) > 0.0) {
            s[0] = c;
            s[1] = b;
            s[2] = a;
            n = 3;
            // Dropping to three points leaves room in the caller's array of four for the next one.
            return Triangle(s, n, d);
        }
    }
    return true;
}

} // namespace

bool DoSimplex(cVec* s, int& n, cVec& d) {
    switch (n) {
    case 2:
        return Line(s, n, d);
    case 3:
        return Triangle(s, n, d);
    default:
        return Tetrahedron(s, n, d);
    }
}

} // namespace nVXCompGeom::nVXConvexOverlapDetail
