/*
 * Projects the point onto the line's direction and measures the remainder, with the ray and
 * segment forms clamping to their ends, while the box form sums the squared excess per axis.
 */
#include "numerics/VXCompGeomDistance.h"

namespace nVXCompGeom {

float SquaredDistance(const cPoint& p, const cLine& line) {
    const tVector3 w = p - line.Origin();
    const tVector3& d = line.Direction();
    const float t = Dot(w, d) / Dot(d, d);
    return SqrMag(w - d * t);
}

float SquaredDistance(const cPoint& p, const cRay& ray) {
    const tVector3 w = p - ray.Origin();
    const tVector3& d = ray.Direction();
    const float s = Dot(w, d);
    // Also catches a zero direction, for which s is 0, before the division below.
    if (s <= 0.0f) {
        return SqrMag(w);
    }
    return SqrMag(w - d * (s / Dot(d, d)));
}

float SquaredDistance(const cPoint& p, const cSegment& segment) {
    const tVector3 w = p - segment.Start();
    const tVector3 d = segment.End() - segment.Start();
    const float s = Dot(w, d);
    if (s <= 0.0f) {
        return SqrMag(w);
    }
    const float dd = Dot(d, d);
    // Comparing s with dd tests t >= 1 without dividing; from here on dd is positive.
    if (s >= dd) {
        return SqrMag(w - d);
    }
    return SqrMag(w - d * (s / dd));
}

float SquaredDistance(const cCuboid& cuboid, const cPoint& p) {
    const tVector3& h = cuboid.HalfExtents();
    float sum = 0.0f;
    for (int k = 0; k < 3; ++k) {
        if (p[k] < -h[k]) {
            const float excess = p[k] + h[k];
            sum += excess * excess;
        } else if (p[k] > h[k]) {
            const float excess = p[k] - h[k];
            sum += excess * excess;
        }
    }
    return sum;
}

} // namespace nVXCompGeom
