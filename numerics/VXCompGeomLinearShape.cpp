/*
 * Implements the line, ray and segment shape objects as one template over the plain value held in
 * mData. Transforms go through the MoveLinear overloads, which pick the right treatment of points
 * and directions for the value's type. Intersection queries pass mData on to the bound object or
 * to the free functions for solids and triangle sets, so no geometry is computed here. The
 * explicit instantiations at the end produce the code for the three shapes.
 */
#include "numerics/VXCompGeomShapeObjects.h"
#include "numerics/VXCompGeomSolidIntersect.h"
#include "numerics/VXCompGeomTriangleSetIntersect.h"

namespace nVXCompGeom {

namespace {

// Moves every point with `point` and every direction with `direction`; a segment has two points.
template <class PointOp, class DirectionOp>
void MoveLinear(cLine& l, const PointOp& point, const DirectionOp& direction) {
    // The origin takes the translation and the direction does not. The direction's length may
    // change under scaling, which keeps a parameter t naming the same moved point.
    point(l.Origin());
    direction(l.DirectionRef());
}
template <class PointOp, class DirectionOp>
void MoveLinear(cRay& l, const PointOp& point, const DirectionOp& direction) {
    point(l.Origin());
    direction(l.DirectionRef());
}
template <class PointOp, class DirectionOp>
void MoveLinear(cSegment& l, const PointOp& point, const DirectionOp&) {
    // The direction operation goes unused, since a segment derives its direction from its two
    // ends.
    point(l.Start());
    point(l.End());
}

} // namespace

template <class I> void cLinear3T<I>::TransformInplace(const cAffineTransform& a) {
    MoveLinear(
        this->mData, [&](tVector3& p) { a.ImplTransformH1(p); }, [&](tVector3& d) { a.ImplTransformH0(d); });
}

// Takes the value out of the frame of a and then places it with b; the order matters. If a shifts
// by (1, 0, 0) and b by (0, 2, 0), the point (3, 0, 0) becomes (2, 0, 0) and then (2, 2, 0), while
// directions stay unchanged.
template <class I> void cLinear3T<I>::TransformInplace(const cAffineTransform& a, const cAffineTransform& b) {
    MoveLinear(
        this->mData,
        [&](tVector3& p) {
            a.ImplInverseTransformH1(p);
            b.ImplTransformH1(p);
        },
        [&](tVector3& d) {
            a.ImplInverseTransformH0(d);
            b.ImplTransformH0(d);
        });
}

template <class I> void cLinear3T<I>::InverseTransformInplace(const cAffineTransform& a) {
    MoveLinear(
        this->mData, [&](tVector3& p) { a.ImplInverseTransformH1(p); },
        [&](tVector3& d) { a.ImplInverseTransformH0(d); });
}

// The roles are swapped here: the bound is handed the concrete value and chooses the test that
// fits its own shape.
template <class I> bool cLinear3T<I>::IntersectsWith(const cIBound& b, const cAffineTransform& a) const {
    return b.IntersectsWith(a, this->mData);
}
template <class I> bool cLinear3T<I>::IntersectsWith(const cCuboid& c, const cAffineTransform& a) const {
    return IntersectsSolid(c, a, this->mData);
}
template <class I> bool cLinear3T<I>::IntersectsWith(const cSphere& s, const cAffineTransform& a) const {
    return IntersectsSolid(s, a, this->mData);
}
template <class I> bool cLinear3T<I>::IntersectsWith(const cCone& c, const cAffineTransform& a) const {
    return IntersectsSolid(c, a, this->mData);
}
template <class I> bool cLinear3T<I>::IntersectsWith(const cTriangleSet& t, const cAffineTransform& a) const {
    return Intersect(t, a, this->mData);
}
template <class I> bool cLinear3T<I>::IntersectsWith(const cIBound& b) const {
    return b.IntersectsWith(this->mData);
}
template <class I> bool cLinear3T<I>::IntersectsWith(const cTranslatedCuboid& s) const {
    return IntersectsSolid(s, this->mData);
}
template <class I> bool cLinear3T<I>::IntersectsWith(const cOrientedCuboid& s) const {
    return IntersectsSolid(s, this->mData);
}
template <class I> bool cLinear3T<I>::IntersectsWith(const cTranslatedSphere& s) const {
    return IntersectsSolid(s, this->mData);
}
template <class I> bool cLinear3T<I>::IntersectsWith(const cTranslatedCone& s) const {
    return IntersectsSolid(s, this->mData);
}
template <class I> bool cLinear3T<I>::IntersectsWith(const cOrientedCone& s) const {
    return IntersectsSolid(s, this->mData);
}

template <class I>
bool cLinear3T<I>::SurfaceIntersection(float* t, const cIBound& b, const cAffineTransform& a) const {
    return b.SurfaceIntersection(t, a, this->mData);
}
template <class I>
bool cLinear3T<I>::SurfaceIntersection(float* t, const cCuboid& c, const cAffineTransform& a) const {
    // The namespace qualifier is needed, because the member functions of the same name would
    // otherwise hide the free one. The triangle set form calls a function with another name and
    // can do without it.
    return nVXCompGeom::SurfaceIntersection(t, c, a, this->mData);
}
template <class I>
bool cLinear3T<I>::SurfaceIntersection(float* t, const cSphere& s, const cAffineTransform& a) const {
    return nVXCompGeom::SurfaceIntersection(t, s, a, this->mData);
}
template <class I>
bool cLinear3T<I>::SurfaceIntersection(float* t, const cCone& c, const cAffineTransform& a) const {
    return nVXCompGeom::SurfaceIntersection(t, c, a, this->mData);
}
template <class I>
bool cLinear3T<I>::SurfaceIntersection(float* t, const cTriangleSet& set, const cAffineTransform& a) const {
    return Intersection(t, set, a, this->mData);
}
template <class I> bool cLinear3T<I>::SurfaceIntersection(float* t, const cIBound& b) const {
    return b.SurfaceIntersection(t, this->mData);
}
template <class I> bool cLinear3T<I>::SurfaceIntersection(float* t, const cTranslatedCuboid& s) const {
    return nVXCompGeom::SurfaceIntersection(t, s, this->mData);
}
template <class I> bool cLinear3T<I>::SurfaceIntersection(float* t, const cOrientedCuboid& s) const {
    return nVXCompGeom::SurfaceIntersection(t, s, this->mData);
}
template <class I> bool cLinear3T<I>::SurfaceIntersection(float* t, const cTranslatedSphere& s) const {
    return nVXCompGeom::SurfaceIntersection(t, s, this->mData);
}
template <class I> bool cLinear3T<I>::SurfaceIntersection(float* t, const cTranslatedCone& s) const {
    return nVXCompGeom::SurfaceIntersection(t, s, this->mData);
}
template <class I> bool cLinear3T<I>::SurfaceIntersection(float* t, const cOrientedCone& s) const {
    return nVXCompGeom::SurfaceIntersection(t, s, this->mData);
}

// For a segment this is end minus start, not normalised, so it matches parameters running from 0
// to 1.
template <class I> cDirection cLinear3T<I>::Direction() const {
    return cDirection(this->mData.Direction());
}
template <class I> cPoint cLinear3T<I>::Source() const {
    return this->mData.Source();
}
template <class I> bool cLinear3T<I>::HasPoint(const cPoint& p) const {
    return this->mData.HasPoint(p);
}
// The parameter is not clamped, so a ray or segment can yield a point outside itself.
template <class I> cPoint cLinear3T<I>::PointFromParam(float t) const {
    return this->mData.PointFromParam(t);
}

// The member bodies are visible only in this source file, so a further shape needs its own
// instantiation here as well as a MoveLinear overload that accepts its value.
template class cLinear3T<cILine3>;
template class cLinear3T<cIRay3>;
template class cLinear3T<cISegment3>;

} // namespace nVXCompGeom
