#pragma once

#include <cmath>

#include "numerics/VXCompGeomPrimitives.h"

// Whether two convex sets given by their support points overlap: the distance method of Gilbert, Johnson
// and Keerthi on the Minkowski difference, in double precision. Support functions take a direction in the
// common frame and give the farthest point of their set in it. Touching counts as overlap.
namespace nVXCompGeom {

namespace nVXConvexOverlapDetail {

struct cVec {
    double x, y, z;
};
inline cVec operator-(const cVec& a, const cVec& b) {
    return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline cVec operator-(const cVec& a) {
    return {-a.x, -a.y, -a.z};
}
inline double Dot(const cVec& a, const cVec& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline cVec Cross(const cVec& a, const cVec& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline cVec TripleCross(const cVec& a, const cVec& b, const cVec& c) {
    return Cross(Cross(a, b), c);
}

// Reduces the simplex (newest point last) to the feature nearest the origin and sets the next search
// direction; true when the origin is enclosed or lies on the simplex.
bool DoSimplex(cVec* s, int& n, cVec& d);

} // namespace nVXConvexOverlapDetail

template <class SupportA, class SupportB>
bool ConvexOverlap(const SupportA& supportA, const SupportB& supportB) {
    using namespace nVXConvexOverlapDetail;
    auto support = [&](const cVec& d) {
        const tVector3 df(static_cast<float>(d.x), static_cast<float>(d.y), static_cast<float>(d.z));
        const tVector3 a = supportA(df);
        const tVector3 b = supportB(-df);
        return cVec{static_cast<double>(a[0]) - b[0], static_cast<double>(a[1]) - b[1],
                    static_cast<double>(a[2]) - b[2]};
    };
    cVec d{1.0, 0.0, 0.0};
    cVec simplex[4];
    int n = 0;
    simplex[n++] = support(d);
    d = -simplex[0];
    for (int iteration = 0; iteration < 64; ++iteration) {
        const double length2 = Dot(d, d);
        if (length2 == 0.0) {
            return true;
        }
        // Scale the direction so that float conversion keeps it representable.
        const double scale = 1.0 / std::sqrt(length2);
        d = {d.x * scale, d.y * scale, d.z * scale};
        const cVec a = support(d);
        const double progress = Dot(a, d);
        if (progress < 0.0) {
            return false;
        }
        simplex[n++] = a;
        if (DoSimplex(simplex, n, d)) {
            return true;
        }
        // No further progress: the origin lies on the boundary within rounding.
        if (progress <= 1e-12) {
            return true;
        }
    }
    return true;
}

} // namespace nVXCompGeom
