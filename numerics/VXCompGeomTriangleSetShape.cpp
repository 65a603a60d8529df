/*
 * Answers the intersection and bounding-box queries of a shape object that holds a triangle set in
 * mData, by passing them to the free Intersect and Intersection functions. When the other operand
 * is known only through an interface (cILinear3, cIBound or cIConvex), the call is turned round
 * and made on that operand, which is handed this shape or its set. Each placement stays with its
 * own object through such a swap, and a set without a placement gets the identity. The bounding
 * boxes are built from the tree's root box alone, without visiting triangles.
 */
#include "numerics/VXCompGeomShapeObjects.h"
#include "numerics/VXCompGeomTriangleSetIntersect.h"

namespace nVXCompGeom {

namespace {

// Stands in as the set's placement in the overloads that place only the other operand.
const cAffineTransform kIdentity;

// A placement with the identity 3x3 part and the given translation.
cAffineTransform Translated(const tVector3& t) {
    // The flag has to go with the translation: it marks the transform as having one, while the 3x3
    // part stays the identity.
    return cAffineTransform(kAffineTranslated, nVXNumerics::cSqMatrixCreate<3>::Identity(), t);
}

} // namespace

template <class I> bool cBoundT<I>::IntersectsWith(const cILinear3& l) const {
    // The cast picks the overload of l that takes a cIBound, so l can continue with its own
    // concrete type.
    return l.IntersectsWith(static_cast<const cIBound&>(*this));
}
template <class I> bool cBoundT<I>::IntersectsWith(const cLine& l) const {
    return Intersect(this->mData, l);
}
template <class I> bool cBoundT<I>::IntersectsWith(const cRay& l) const {
    return Intersect(this->mData, l);
}
template <class I> bool cBoundT<I>::IntersectsWith(const cSegment& l) const {
    return Intersect(this->mData, l);
}
template <class I> bool cBoundT<I>::IntersectsWith(const cAffineTransform& a, const cILinear3& l) const {
    return l.IntersectsWith(static_cast<const cIBound&>(*this), a);
}
template <class I> bool cBoundT<I>::IntersectsWith(const cAffineTransform& a, const cLine& l) const {
    return Intersect(this->mData, a, l);
}
template <class I> bool cBoundT<I>::IntersectsWith(const cAffineTransform& a, const cRay& l) const {
    return Intersect(this->mData, a, l);
}
template <class I> bool cBoundT<I>::IntersectsWith(const cAffineTransform& a, const cSegment& l) const {
    return Intersect(this->mData, a, l);
}
template <class I>
bool cBoundT<I>::IntersectsWith(const cAffineTransform& a, const cIBound& b,
                                const cAffineTransform& bt) const {
    // The placements are swapped along with the roles: b is now the receiver, so bt comes first
    // and a follows the set. The set goes over as a plain cTriangleSet, so if b is of this class
    // too, its cTriangleSet overload settles the pair without another turn.
    return b.IntersectsWith(bt, this->mData, a);
}
template <class I>
bool cBoundT<I>::IntersectsWith(const cAffineTransform& a, const cCuboid& c,
                                const cAffineTransform& b) const {
    return Intersect(this->mData, a, c, b);
}
template <class I>
bool cBoundT<I>::IntersectsWith(const cAffineTransform& a, const cSphere& s,
                                const cAffineTransform& b) const {
    return Intersect(this->mData, a, s, b);
}
template <class I>
bool cBoundT<I>::IntersectsWith(const cAffineTransform& a, const cCone& c, const cAffineTransform& b) const {
    return Intersect(this->mData, a, c, b);
}
template <class I>
bool cBoundT<I>::IntersectsWith(const cAffineTransform& a, const cTriangleSet& t,
                                const cAffineTransform& b) const {
    return Intersect(this->mData, a, t, b);
}
template <class I> bool cBoundT<I>::IntersectsWith(const cIBound& b, const cAffineTransform& a) const {
    // The transform a places b in the set's own coordinates, which is why the set itself takes the
    // identity.
    return b.IntersectsWith(a, this->mData, kIdentity);
}
template <class I> bool cBoundT<I>::IntersectsWith(const cCuboid& c, const cAffineTransform& a) const {
    return Intersect(this->mData, kIdentity, c, a);
}
template <class I> bool cBoundT<I>::IntersectsWith(const cSphere& s, const cAffineTransform& a) const {
    return Intersect(this->mData, kIdentity, s, a);
}
template <class I> bool cBoundT<I>::IntersectsWith(const cCone& c, const cAffineTransform& a) const {
    return Intersect(this->mData, kIdentity, c, a);
}
template <class I> bool cBoundT<I>::IntersectsWith(const cTriangleSet& t, const cAffineTransform& a) const {
    return Intersect(this->mData, kIdentity, t, a);
}
template <class I> bool cBoundT<I>::IntersectsWith(const cAffineTransform& a, const cIConvex& c) const {
    // Here a is the set's placement, not the convex's, so it follows mData in the turned call.
    return c.IntersectsWith(this->mData, a);
}
template <class I>
bool cBoundT<I>::IntersectsWith(const cAffineTransform& a, const cTranslatedCuboid& s) const {
    // The object s brings its own transform, so it is split into the bare solid and that transform
    // in affine form, as the free function expects. The placement a still applies to the set
    // alone.
    return Intersect(this->mData, a, s.Solid(), Translated(s.Transform().Translation()));
}
template <class I>
bool cBoundT<I>::IntersectsWith(const cAffineTransform& a, const cOrientedCuboid& s) const {
    return Intersect(this->mData, a, s.Solid(), AffineFrom(s.Transform()));
}
template <class I>
bool cBoundT<I>::IntersectsWith(const cAffineTransform& a, const cTranslatedSphere& s) const {
    return Intersect(this->mData, a, s.Solid(), Translated(s.Transform().Translation()));
}
template <class I>
bool cBoundT<I>::IntersectsWith(const cAffineTransform& a, const cTranslatedCone& s) const {
    return Intersect(this->mData, a, s.Solid(), Translated(s.Transform().Translation()));
}
template <class I> bool cBoundT<I>::IntersectsWith(const cAffineTransform& a, const cOrientedCone& s) const {
    return Intersect(this->mData, a, s.Solid(), AffineFrom(s.Transform()));
}

template <class I> bool cBoundT<I>::SurfaceIntersection(float* t, const cILinear3& l) const {
    return l.SurfaceIntersection(t, static_cast<const cIBound&>(*this));
}
template <class I> bool cBoundT<I>::SurfaceIntersection(float* t, const cLine& l) const {
    return Intersection(t, this->mData, l);
}
template <class I> bool cBoundT<I>::SurfaceIntersection(float* t, const cRay& l) const {
    return Intersection(t, this->mData, l);
}
// Only triangles count as hits, not an enclosed volume: a segment lying wholly inside a closed
// mesh without reaching a triangle gives false.
template <class I> bool cBoundT<I>::SurfaceIntersection(float* t, const cSegment& l) const {
    return Intersection(t, this->mData, l);
}
template <class I>
bool cBoundT<I>::SurfaceIntersection(float* t, const cAffineTransform& a, const cILinear3& l) const {
    return l.SurfaceIntersection(t, static_cast<const cIBound&>(*this), a);
}
template <class I>
bool cBoundT<I>::SurfaceIntersection(float* t, const cAffineTransform& a, const cLine& l) const {
    // The parameter comes back already valid for l in the outer frame, so it must not be rescaled
    // by the placement.
    return Intersection(t, this->mData, a, l);
}
template <class I>
bool cBoundT<I>::SurfaceIntersection(float* t, const cAffineTransform& a, const cRay& l) const {
    return Intersection(t, this->mData, a, l);
}
template <class I>
bool cBoundT<I>::SurfaceIntersection(float* t, const cAffineTransform& a, const cSegment& l) const {
    return Intersection(t, this->mData, a, l);
}

template <class I> cBoundingBox cBoundT<I>::BoundingBox() const {
    return this->mData.RootBox();
}

// The root box as a cuboid, moved with the transform's rotation (or 3x3 part) to the transformed centre.
template <class I> cBoundingBox cBoundT<I>::BoundingBox(const cOrthogonalTransform& x) const {
    const cBVTreeNoLeafNode* root = this->mData.Hierarchy().Root();
    // An empty tree has no root to read a centre from, so the answer is the empty box.
    if (root == nullptr) {
        return cBoundingBox(cEmptyBBoxTag());
    }
    cOrthogonalTransform placement(x);
    // The cuboid is centred on its own origin, so the offset of the root box has to go into the
    // translation. With a root centre of (2, 0, 0) and x a plain shift by (1, 0, 0), the box must
    // sit at (3, 0, 0); x's own translation would put it at (1, 0, 0).
    placement.Translation() = x.TransformH1(cPoint(root->mCentre));
    return cCuboid(root->mHalfExtents).BoundingBox(placement);
}
template <class I> cBoundingBox cBoundT<I>::BoundingBox(const cAffineTransform& a) const {
    const cBVTreeNoLeafNode* root = this->mData.Hierarchy().Root();
    if (root == nullptr) {
        return cBoundingBox(cEmptyBBoxTag());
    }
    // The flag is added because the moved centre can be non-zero even when a has no translation: a
    // pure scaling by 3 takes a root centre of (2, 0, 0) to (6, 0, 0).
    const cAffineTransform placement(a.Flags() | kAffineTranslated, a.Basis(),
                                     a.TransformH1(cPoint(root->mCentre)));
    return cCuboid(root->mHalfExtents).BoundingBox(placement);
}

// The member bodies live in this source file, so this instantiation is what lets other files link
// to them. It must stay below the definitions, since it covers only members defined by this point.
template class cBoundT<cITriangleSetShape>;

} // namespace nVXCompGeom
