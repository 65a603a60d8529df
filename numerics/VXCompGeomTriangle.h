#pragma once

#include "numerics/VXCompGeomPrimitives.h"

// The single triangle and its tests against a line, ray, segment, an origin-centred box and another
// triangle: Moeller and Trumbore's line test (non-culling, one deferred division), Akenine-Moeller's
// triangle/box overlap test and Moeller's division-free triangle/triangle interval test with its coplanar
// fallback. Edges and corners count as hits; no test culls by orientation. Pure functions, any thread.
namespace nVXCompGeom {

class cTriangle3 {
public:
    cTriangle3() = default;
    cTriangle3(const cPoint& p0, const cPoint& p1, const cPoint& p2) : mP0(p0), mP1(p1), mP2(p2) {}

    const cPoint& P0() const { return mP0; }
    const cPoint& P1() const { return mP1; }
    const cPoint& P2() const { return mP2; }
    const cPoint& Corner(int i) const { return i == 0 ? mP0 : (i == 1 ? mP1 : mP2); }
    // The componentwise minimum and maximum of the corners.
    cBoundingBox BoundingBox() const;

private:
    cPoint mP0;
    cPoint mP1;
    cPoint mP2;
};

bool Intersect(const cTriangle3& triangle, const cLine& line);
bool Intersect(const cTriangle3& triangle, const cRay& ray);
bool Intersect(const cTriangle3& triangle, const cSegment& segment);
// On a hit writes the line parameter of the hit point; on a miss writes nothing.
bool Intersection(float* t, const cTriangle3& triangle, const cLine& line);
// The box centred at the origin with the cuboid's half extents; touching counts.
bool Intersect(const cTriangle3& triangle, const cCuboid& box);
bool Intersect(const cTriangle3& a, const cTriangle3& b);

// The point of the triangle nearest to p (a triangle with coinciding corners included).
cPoint ClosestPoint(const cTriangle3& triangle, const cPoint& p);

} // namespace nVXCompGeom
