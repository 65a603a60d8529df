#pragma once

#include <concepts>

#include "numerics/VXCompGeomPrimitives.h"

// Intersection tests of a convex solid (cuboid, sphere or cone, placed by a translation, a rigid or an
// affine transform) with a line, a ray or a segment, and of two placed cuboids.
//
// IntersectsSolid is true when the linear meets the solid within its parameter range (line: all, ray:
// t >= 0, segment: 0 <= t <= 1); cuboids and spheres count touching, a cone does not. SurfaceIntersection
// is true when the linear crosses the surface within its range and then writes the entry parameter, or
// the exit parameter when the linear starts inside; after false *t is unspecified. Parameters refer to
// the caller's linear: directions are never renormalised. Pure functions, any thread.
namespace nVXCompGeom {

template <class S>
concept BareSolid = std::same_as<S, cCuboid> || std::same_as<S, cSphere> || std::same_as<S, cCone>;
template <class L>
concept Linear = std::same_as<L, cLine> || std::same_as<L, cRay> || std::same_as<L, cSegment>;
template <class X>
concept Placement = std::same_as<X, cTranslation> || std::same_as<X, cOrthogonalTransform> ||
    std::same_as<X, cAffineTransform>;

// The tests in the solid's own frame, on a linear already moved there.
namespace nVXSolidLocal {
bool Intersects(const cCuboid& c, const cLine& l);
bool Intersects(const cCuboid& c, const cRay& l);
bool Intersects(const cCuboid& c, const cSegment& l);
bool Surface(float* t, const cCuboid& c, const cLine& l);
bool Surface(float* t, const cCuboid& c, const cRay& l);
bool Surface(float* t, const cCuboid& c, const cSegment& l);
bool Intersects(const cSphere& s, const cLine& l);
bool Intersects(const cSphere& s, const cRay& l);
bool Intersects(const cSphere& s, const cSegment& l);
bool Surface(float* t, const cSphere& s, const cLine& l);
bool Surface(float* t, const cSphere& s, const cRay& l);
bool Surface(float* t, const cSphere& s, const cSegment& l);
bool Intersects(const cCone& c, const cLine& l);
bool Intersects(const cCone& c, const cRay& l);
bool Intersects(const cCone& c, const cSegment& l);
bool Surface(float* t, const cCone& c, const cLine& l);
bool Surface(float* t, const cCone& c, const cRay& l);
bool Surface(float* t, const cCone& c, const cSegment& l);
// Entry and exit parameters of the local line through the box: 2 on a hit (t0 <= t1), else 0.
int Crossings(float* t0, float* t1, const cCuboid& c, const cLine& l);
} // namespace nVXSolidLocal

// The placement `own` followed by `after`, as one affine transform.
cAffineTransform PlaceAfter(const cTranslation& own, const cAffineTransform& after);
cAffineTransform PlaceAfter(const cOrthogonalTransform& own, const cAffineTransform& after);
cAffineTransform PlaceAfter(const cAffineTransform& own, const cAffineTransform& after);

// Bare forms: the solid, its placement, the linear.
template <BareSolid S, Placement X, Linear L>
bool IntersectsSolid(const S& solid, const X& placement, const L& l) {
    return nVXSolidLocal::Intersects(solid, InverseTransform(l, placement));
}
template <BareSolid S, Placement X, Linear L>
bool SurfaceIntersection(float* t, const S& solid, const X& placement, const L& l) {
    return nVXSolidLocal::Surface(t, solid, InverseTransform(l, placement));
}
inline int SurfaceIntersections(float* t0, float* t1, const cCuboid& cuboid, const cTranslation& placement,
                                const cLine& l) {
    return nVXSolidLocal::Crossings(t0, t1, cuboid, InverseTransform(l, placement));
}

// Forms on a placed solid, with or without an extra transform applied after its own placement.
template <BareSolid S, Placement X, Linear L>
bool IntersectsSolid(const cConvexSolid<S, X>& solid, const L& l) {
    return IntersectsSolid(solid.Solid(), solid.Transform(), l);
}
template <BareSolid S, Placement X, Linear L>
bool IntersectsSolid(const cConvexSolid<S, X>& solid, const cAffineTransform& xf, const L& l) {
    return IntersectsSolid(solid.Solid(), PlaceAfter(solid.Transform(), xf), l);
}
template <BareSolid S, Placement X, Linear L>
bool SurfaceIntersection(float* t, const cConvexSolid<S, X>& solid, const L& l) {
    return SurfaceIntersection(t, solid.Solid(), solid.Transform(), l);
}
template <BareSolid S, Placement X, Linear L>
bool SurfaceIntersection(float* t, const cConvexSolid<S, X>& solid, const cAffineTransform& xf, const L& l) {
    return SurfaceIntersection(t, solid.Solid(), PlaceAfter(solid.Transform(), xf), l);
}
inline int SurfaceIntersections(float* t0, float* t1, const cTranslatedCuboid& solid, const cLine& l) {
    return SurfaceIntersections(t0, t1, solid.Solid(), solid.Transform(), l);
}

// Whether two placed cuboids overlap, boundaries included: the separating-axis test over the 15 axes,
// with each absolute rotation coefficient padded by the float epsilon.
bool Intersect(const cCuboid& a, const cAffineTransform& placementA, const cCuboid& b,
               const cAffineTransform& placementB);

} // namespace nVXCompGeom
