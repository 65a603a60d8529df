#pragma once

#include "numerics/VXCompGeomTriangleSet.h"

// Queries on a triangle set with a built tree. Each walks the compact tree from the root, prunes with box
// tests and runs the single-triangle tests at the triangles the codes name. A set with an empty tree
// answers false. Placements take the set's (or solid's) own coordinates into the common frame and must
// be invertible. Queries only read the sets.
namespace nVXCompGeom {

bool Intersect(const cTriangleSet& set, const cLine& line);
bool Intersect(const cTriangleSet& set, const cRay& ray);
bool Intersect(const cTriangleSet& set, const cSegment& segment);
// The first hit: the smallest parameter of all hits for a line (negative ones included), the smallest
// t >= 0 for a ray, the smallest t in [0, 1] for a segment. On a miss of the root box *t is untouched;
// otherwise after false it holds the walk's starting bound (the largest float, or 1 for a segment).
bool Intersection(float* t, const cTriangleSet& set, const cLine& line);
bool Intersection(float* t, const cTriangleSet& set, const cRay& ray);
bool Intersection(float* t, const cTriangleSet& set, const cSegment& segment);

// Placed forms: the linear is given in the outer frame; t is its parameter there.
bool Intersect(const cTriangleSet& set, const cAffineTransform& placement, const cLine& line);
bool Intersect(const cTriangleSet& set, const cAffineTransform& placement, const cRay& ray);
bool Intersect(const cTriangleSet& set, const cAffineTransform& placement, const cSegment& segment);
bool Intersection(float* t, const cTriangleSet& set, const cAffineTransform& placement, const cLine& line);
bool Intersection(float* t, const cTriangleSet& set, const cAffineTransform& placement, const cRay& ray);
bool Intersection(float* t, const cTriangleSet& set, const cAffineTransform& placement,
                  const cSegment& segment);

// The set under a against the solid or the other set under b.
bool Intersect(const cTriangleSet& set, const cAffineTransform& a, const cCuboid& cuboid,
               const cAffineTransform& b);
bool Intersect(const cTriangleSet& set, const cAffineTransform& a, const cTriangleSet& other,
               const cAffineTransform& b);
// A triangle meets the sphere when its closest point lies within the radius, measured in the sphere's
// own frame (so a non-uniformly scaled placement makes it an ellipsoid, exactly).
bool Intersect(const cTriangleSet& set, const cAffineTransform& a, const cSphere& sphere,
               const cAffineTransform& b);
// Decided triangle by triangle with the distance method on the support points of the triangle and the
// cone, in the cone's own frame.
bool Intersect(const cTriangleSet& set, const cAffineTransform& a, const cCone& cone,
               const cAffineTransform& b);

} // namespace nVXCompGeom
