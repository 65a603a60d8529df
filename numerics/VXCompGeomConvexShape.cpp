/*
 * Implements the queries of five convex shapes, each a cuboid, sphere or cone with its own
 * translation or rigid transform, through one template. A query first folds the shape's own
 * transform and the caller's into one placement, then passes the bare solid with it to a pair
 * test, a line test, a bounding box or a support point. When the other object is known only by
 * interface, the call is turned round so that its own type selects the test. In the argument
 * lists, a transform before the other object places this shape, and one after it places the other.
 */
#include <cmath>

#include "numerics/VXCompGeomConvexOverlap.h"
#include "numerics/VXCompGeomDistance.h"
#include "numerics/VXCompGeomShapeObjects.h"
#include "numerics/VXCompGeomSolidIntersect.h"
#include "numerics/VXCompGeomTriangleSetIntersect.h"

namespace nVXCompGeom {

namespace {

// ---- Placements ----

cOrthogonalTransform RigidAfter(const cTranslation& own, const cOrthogonalTransform& after) {
    // Starting from a copy of after keeps its rotation, since a translation adds none. Only the
    // offset has to be carried through: (1,0,0) under a turn taking x to y plus a shift of (0,0,5)
    // becomes (0,1,5). The nested assignment stores the offset first and then transforms it in
    // place.
    cOrthogonalTransform result(after);
    after.ImplTransformH1(result.Translation() = own.Translation());
    return result;
}

// The shape's own transform must be the left operand, because rigid transforms do not commute.
cOrthogonalTransform RigidAfter(const cOrthogonalTransform& own, const cOrthogonalTransform& after) {
    cOrthogonalTransform result(own);
    result *= after;
    return result;
}

// ---- Support points of a solid under a placement ----

template <class S> cPoint SupportUnder(const S& solid, const cTranslation& x, const tVector3& v) {
    // A translation leaves directions unchanged, so v goes to the solid as it is and only the
    // resulting point moves.
    return solid.SupportPoint(v) + x.Translation();
}

// For a rotation the transpose is the inverse, so v is turned into the solid's frame, and the
// point found there is placed back in the outer frame.
template <class S> cPoint SupportUnder(const S& solid, const cOrthogonalTransform& x, const tVector3& v) {
    tVector3 local(v);
    x.ImplTransposeTransformH0(local);
    return x.TransformH1(solid.SupportPoint(local));
}

// The transpose is needed here, not the inverse: the point p that maximises v . (Mp + t) is the
// one that maximises (transpose(M) v) . p. With scales (2,1,1), v = (1,1,0) becomes (2,1,0); the
// inverse would give (0.5,1,0) and pick another point on a curved solid.
template <class S> cPoint SupportUnder(const S& solid, const cAffineTransform& a, const tVector3& v) {
    tVector3 local;
    a.ImplTransposeTransformH0(local, v);
    return a.TransformH1(solid.SupportPoint(local));
}

// ---- Pair tests between two placed solids ----

bool Pair(const cCuboid& a, const cAffineTransform& ca, const cCuboid& b, const cAffineTransform& cb) {
    return Intersect(a, ca, b, cb);
}

// Compares squares to avoid a root, and equality counts, so touching is a hit. Radii 1 and 2 with
// scales 2 and 1 reach 4; centres 4 apart give 16 >= 16.
bool Pair(const cSphere& a, const cAffineTransform& ca, const cSphere& b, const cAffineTransform& cb) {
    const float reach = a.Radius() * ca.Scale() + b.Radius() * cb.Scale();
    return reach * reach >= SqrMag(ca.Translation() - cb.Translation());
}

bool Pair(const cCuboid& a, const cAffineTransform& ca, const cSphere& b, const cAffineTransform& cb) {
    tVector3 centre;
    // In the cuboid's own frame the box is axis-aligned, which reduces the test to a point-to-box
    // distance.
    ca.ImplInverseTransformH1(centre, cb.Translation());
    const float d2 = SquaredDistance(a, cPoint(centre));
    const float sc = ca.Scale();
    const float ss = cb.Scale();
    // The distance was measured in the cuboid's units, so its square is multiplied twice by the
    // cuboid's scale before the comparison. With scale 2 and d2 = 2.25 the left side is 9, which
    // just touches a sphere of radius 3 at scale 1.
    return sc * (sc * d2) <= ss * (ss * (b.Radius() * b.Radius()));
}

// Overlap is symmetric, so swapping each solid together with its placement gives the same answer.
bool Pair(const cSphere& a, const cAffineTransform& ca, const cCuboid& b, const cAffineTransform& cb) {
    return Pair(b, cb, a, ca);
}

// Pairs with a cone: the distance method over the support points of both placed solids.
template <class A, class B>
bool ConePair(const A& a, const cAffineTransform& ca, const B& b, const cAffineTransform& cb) {
    // Both lambdas answer in the common outer frame, as the distance method requires. They capture
    // by reference, which holds because they are used only during this call.
    return ConvexOverlap([&](const tVector3& v) { return tVector3(SupportUnder(a, ca, v)); },
                         [&](const tVector3& v) { return tVector3(SupportUnder(b, cb, v)); });
}

// These forwarders complete the nine ordered combinations of cuboid, sphere and cone, so the
// template methods below can call Pair whichever solid they hold.
bool Pair(const cCone& a, const cAffineTransform& ca, const cCuboid& b, const cAffineTransform& cb) {
    return ConePair(a, ca, b, cb);
}
bool Pair(const cCone& a, const cAffineTransform& ca, const cSphere& b, const cAffineTransform& cb) {
    return ConePair(a, ca, b, cb);
}
bool Pair(const cCone& a, const cAffineTransform& ca, const cCone& b, const cAffineTransform& cb) {
    return ConePair(a, ca, b, cb);
}
bool Pair(const cCuboid& a, const cAffineTransform& ca, const cCone& b, const cAffineTransform& cb) {
    return ConePair(a, ca, b, cb);
}
bool Pair(const cSphere& a, const cAffineTransform& ca, const cCone& b, const cAffineTransform& cb) {
    return ConePair(a, ca, b, cb);
}

} // namespace

// ---- Tests against lines ----

template <class I> bool cConvexT<I>::IntersectsWith(const cILinear3& l) const {
    // Only the linear object knows whether it is a line, ray or segment, so the question goes to
    // it. The cast makes overload resolution choose its cIBound version.
    return l.IntersectsWith(static_cast<const cIBound&>(*this));
}
template <class I> bool cConvexT<I>::IntersectsWith(const cLine& l) const {
    return IntersectsSolid(this->mData, l);
}
template <class I> bool cConvexT<I>::IntersectsWith(const cRay& l) const {
    return IntersectsSolid(this->mData, l);
}
template <class I> bool cConvexT<I>::IntersectsWith(const cSegment& l) const {
    return IntersectsSolid(this->mData, l);
}
template <class I> bool cConvexT<I>::IntersectsWith(const cAffineTransform& a, const cILinear3& l) const {
    return l.IntersectsWith(static_cast<const cIBound&>(*this), a);
}
template <class I> bool cConvexT<I>::IntersectsWith(const cAffineTransform& a, const cLine& l) const {
    return IntersectsSolid(this->mData, a, l);
}
template <class I> bool cConvexT<I>::IntersectsWith(const cAffineTransform& a, const cRay& l) const {
    return IntersectsSolid(this->mData, a, l);
}
template <class I> bool cConvexT<I>::IntersectsWith(const cAffineTransform& a, const cSegment& l) const {
    return IntersectsSolid(this->mData, a, l);
}

// ---- Tests against other shapes ----

template <class I>
bool cConvexT<I>::IntersectsWith(const cAffineTransform& a, const cIBound& b,
                                 const cAffineTransform& bt) const {
    // First half of a double dispatch: this shape's solid type is now fixed and its placement
    // complete, so b has only its own type left to resolve. If b is one of these shapes, the call
    // arrives in a cuboid, sphere or cone overload below.
    return b.IntersectsWith(bt, this->mData.Solid(), PlaceAfter(this->mData.Transform(), a));
}
template <class I>
bool cConvexT<I>::IntersectsWith(const cAffineTransform& a, const cCuboid& c,
                                 const cAffineTransform& b) const {
    return Pair(this->mData.Solid(), PlaceAfter(this->mData.Transform(), a), c, b);
}
template <class I>
bool cConvexT<I>::IntersectsWith(const cAffineTransform& a, const cSphere& s,
                                 const cAffineTransform& b) const {
    return Pair(this->mData.Solid(), PlaceAfter(this->mData.Transform(), a), s, b);
}
template <class I>
bool cConvexT<I>::IntersectsWith(const cAffineTransform& a, const cCone& c, const cAffineTransform& b) const {
    return Pair(this->mData.Solid(), PlaceAfter(this->mData.Transform(), a), c, b);
}
template <class I>
bool cConvexT<I>::IntersectsWith(const cAffineTransform& a, const cTriangleSet& t,
                                 const cAffineTransform& b) const {
    // The triangle set and its placement come first in this call, the reverse of the Pair calls.
    return Intersect(t, b, this->mData.Solid(), PlaceAfter(this->mData.Transform(), a));
}
// Here a places b, not this shape. This shape stands under its own transform alone, widened to an
// affine one to match the pair tests.
template <class I> bool cConvexT<I>::IntersectsWith(const cIBound& b, const cAffineTransform& a) const {
    return b.IntersectsWith(a, this->mData.Solid(), AffineFrom(this->mData.Transform()));
}
template <class I> bool cConvexT<I>::IntersectsWith(const cCuboid& c, const cAffineTransform& a) const {
    return Pair(this->mData.Solid(), AffineFrom(this->mData.Transform()), c, a);
}
template <class I> bool cConvexT<I>::IntersectsWith(const cSphere& s, const cAffineTransform& a) const {
    return Pair(this->mData.Solid(), AffineFrom(this->mData.Transform()), s, a);
}
template <class I> bool cConvexT<I>::IntersectsWith(const cCone& c, const cAffineTransform& a) const {
    return Pair(this->mData.Solid(), AffineFrom(this->mData.Transform()), c, a);
}
template <class I> bool cConvexT<I>::IntersectsWith(const cTriangleSet& t, const cAffineTransform& a) const {
    return Intersect(t, a, this->mData.Solid(), AffineFrom(this->mData.Transform()));
}
// The other shape receives a bare solid and its placement, and adds its own transform in its
// two-argument overload.
template <class I> bool cConvexT<I>::IntersectsWith(const cAffineTransform& a, const cIConvex& c) const {
    return c.IntersectsWith(this->mData.Solid(), PlaceAfter(this->mData.Transform(), a));
}
// With a concrete placed solid no dispatch is needed: it is split into solid and transform, and
// the latter serves as its whole placement.
template <class I>
bool cConvexT<I>::IntersectsWith(const cAffineTransform& a, const cTranslatedCuboid& s) const {
    return Pair(this->mData.Solid(), PlaceAfter(this->mData.Transform(), a), s.Solid(),
                AffineFrom(s.Transform()));
}
template <class I>
bool cConvexT<I>::IntersectsWith(const cAffineTransform& a, const cOrientedCuboid& s) const {
    return Pair(this->mData.Solid(), PlaceAfter(this->mData.Transform(), a), s.Solid(),
                AffineFrom(s.Transform()));
}
template <class I>
bool cConvexT<I>::IntersectsWith(const cAffineTransform& a, const cTranslatedSphere& s) const {
    return Pair(this->mData.Solid(), PlaceAfter(this->mData.Transform(), a), s.Solid(),
                AffineFrom(s.Transform()));
}
template <class I>
bool cConvexT<I>::IntersectsWith(const cAffineTransform& a, const cTranslatedCone& s) const {
    return Pair(this->mData.Solid(), PlaceAfter(this->mData.Transform(), a), s.Solid(),
                AffineFrom(s.Transform()));
}
template <class I> bool cConvexT<I>::IntersectsWith(const cAffineTransform& a, const cOrientedCone& s) const {
    return Pair(this->mData.Solid(), PlaceAfter(this->mData.Transform(), a), s.Solid(),
                AffineFrom(s.Transform()));
}

// ---- Surface crossings ----

template <class I> bool cConvexT<I>::SurfaceIntersection(float* t, const cILinear3& l) const {
    return l.SurfaceIntersection(t, static_cast<const cIBound&>(*this));
}
template <class I> bool cConvexT<I>::SurfaceIntersection(float* t, const cLine& l) const {
    // The namespace qualifier is required: inside the class the member functions of the same name
    // hide the free ones.
    return nVXCompGeom::SurfaceIntersection(t, this->mData, l);
}
template <class I> bool cConvexT<I>::SurfaceIntersection(float* t, const cRay& l) const {
    return nVXCompGeom::SurfaceIntersection(t, this->mData, l);
}
template <class I> bool cConvexT<I>::SurfaceIntersection(float* t, const cSegment& l) const {
    return nVXCompGeom::SurfaceIntersection(t, this->mData, l);
}
template <class I>
bool cConvexT<I>::SurfaceIntersection(float* t, const cAffineTransform& a, const cILinear3& l) const {
    return l.SurfaceIntersection(t, static_cast<const cIBound&>(*this), a);
}
template <class I>
bool cConvexT<I>::SurfaceIntersection(float* t, const cAffineTransform& a, const cLine& l) const {
    return nVXCompGeom::SurfaceIntersection(t, this->mData, a, l);
}
template <class I>
bool cConvexT<I>::SurfaceIntersection(float* t, const cAffineTransform& a, const cRay& l) const {
    return nVXCompGeom::SurfaceIntersection(t, this->mData, a, l);
}
template <class I>
bool cConvexT<I>::SurfaceIntersection(float* t, const cAffineTransform& a, const cSegment& l) const {
    return nVXCompGeom::SurfaceIntersection(t, this->mData, a, l);
}

// ---- Boxes and support points ----

template <class I> cBoundingBox cConvexT<I>::BoundingBox() const {
    return this->mData.Solid().BoundingBox(this->mData.Transform());
}
template <class I> cBoundingBox cConvexT<I>::BoundingBox(const cOrthogonalTransform& x) const {
    // Composing first and boxing once keeps the box tight. A cube of half extent 1 with an own
    // turn of 45 degrees about z, turned 45 more, gets half extent 1 again; boxing after each turn
    // would give 1.41 and then 2.
    return this->mData.Solid().BoundingBox(RigidAfter(this->mData.Transform(), x));
}
template <class I> cBoundingBox cConvexT<I>::BoundingBox(const cAffineTransform& a) const {
    return this->mData.Solid().BoundingBox(PlaceAfter(this->mData.Transform(), a));
}
// The own transform's type, translation or rigid, selects the SupportUnder overload at compile
// time. The direction and the result are both in the frame outside that transform.
template <class I> cPoint cConvexT<I>::SupportPoint(const tVector3& v) const {
    return SupportUnder(this->mData.Solid(), this->mData.Transform(), v);
}
template <class I> cPoint cConvexT<I>::SupportPoint(const cOrthogonalTransform& x, const tVector3& v) const {
    return SupportUnder(this->mData.Solid(), RigidAfter(this->mData.Transform(), x), v);
}
template <class I> cPoint cConvexT<I>::SupportPoint(const cAffineTransform& a, const tVector3& v) const {
    return SupportUnder(this->mData.Solid(), PlaceAfter(this->mData.Transform(), a), v);
}

// The template's bodies live in this source file, so other sources can link only against the
// instantiations listed here; another interface type needs its own line.
template class cConvexT<cITranslatedCuboidShape>;
template class cConvexT<cIOrientedCuboidShape>;
template class cConvexT<cITranslatedSphereShape>;
template class cConvexT<cITranslatedConeShape>;
template class cConvexT<cIOrientedConeShape>;

cTranslatedCuboidShape::cTranslatedCuboidShape(const tVector3& size, const tVector3& centre) {
    // The size holds full edge lengths while cCuboid takes half extents, so (2,4,6) is stored as
    // (1,2,3).
    mData = cTranslatedCuboid(cCuboid(size * 0.5f), cTranslation(centre));
}

} // namespace nVXCompGeom
