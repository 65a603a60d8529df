#pragma once

#include <cstdint>

#include "numerics/VXCompGeomTransform.h"

// The value types of the geometry library: planes, lines, rays, segments, axis-aligned boxes, the three
// convex solids, solids placed by a transform, and the view frustum with its culling. Plain values: no
// allocation, no virtual calls, any thread.
namespace nVXCompGeom {

// The points p with n . p + d = 0; the positive side is n . p + d > 0. Not normalised.
class cPlane {
public:
    cPlane() = default;
    cPlane(const tVector3& normal, float offset) : mNormal(normal), mOffset(offset) {}
    // Through three points; the normal (p1 - p3) x (p2 - p3) points to the side from which they run
    // anticlockwise, its length twice the triangle's area.
    cPlane(const cPoint& p1, const cPoint& p2, const cPoint& p3);

    tVector3& Normal() { return mNormal; }
    const tVector3& Normal() const { return mNormal; }
    float& Offset() { return mOffset; }
    float Offset() const { return mOffset; }
    float Evaluate(const tVector3& p) const { return Dot(mNormal, p) + mOffset; }

private:
    tVector3 mNormal;
    float mOffset;
};

// The fields of a line or a ray: origin + t direction, the direction not normalised.
class cOriginDirection {
public:
    cOriginDirection() = default;
    cOriginDirection(const cPoint& origin, const cDirection& direction)
        : mOrigin(origin), mDirection(direction) {}
    cPoint& Origin() { return mOrigin; }
    const cPoint& Origin() const { return mOrigin; }
    cDirection& DirectionRef() { return mDirection; }
    const cDirection& Direction() const { return mDirection; }
    const cPoint& Source() const { return mOrigin; }
    // Not clamped: a ray gives points behind its origin for t < 0.
    cPoint PointFromParam(float t) const { return mOrigin + mDirection * t; }

protected:
    cPoint mOrigin;
    cDirection mDirection;
};

// The infinite line origin + t direction.
class cLine : public cOriginDirection {
public:
    using cOriginDirection::cOriginDirection;
    bool HasPoint(const cPoint& p) const;
};

// The half-line t >= 0.
class cRay : public cOriginDirection {
public:
    using cOriginDirection::cOriginDirection;
    bool HasPoint(const cPoint& p) const;
};

// start + t (end - start), 0 <= t <= 1.
class cSegment {
public:
    cSegment() = default;
    cSegment(const cPoint& start, const cPoint& end) : mStart(start), mEnd(end) {}
    cPoint& Start() { return mStart; }
    const cPoint& Start() const { return mStart; }
    cPoint& End() { return mEnd; }
    const cPoint& End() const { return mEnd; }
    cDirection Direction() const { return cDirection(mEnd - mStart); }
    const cPoint& Source() const { return mStart; }
    cPoint PointFromParam(float t) const { return mStart + (mEnd - mStart) * t; }
    bool HasPoint(const cPoint& p) const;

private:
    cPoint mStart;
    cPoint mEnd;
};

// An axis-aligned box. The empty box has its minimum at the highest and its maximum at the lowest finite
// float, so that the first Grow sets both corners.
class cBoundingBox {
public:
    cBoundingBox() = default;
    explicit cBoundingBox(cEmptyBBoxTag)
        : mMinimum(tTraits::Max(), tTraits::Max(), tTraits::Max()),
          mMaximum(tTraits::Min(), tTraits::Min(), tTraits::Min()) {}
    cBoundingBox(const cPoint& minimum, const cPoint& maximum) : mMinimum(minimum), mMaximum(maximum) {}

    cPoint& Minimum() { return mMinimum; }
    const cPoint& Minimum() const { return mMinimum; }
    cPoint& Maximum() { return mMaximum; }
    const cPoint& Maximum() const { return mMaximum; }

    // True when some minimum coordinate lies above the maximum (the empty box among others).
    bool IsEmpty() const;
    bool Contains(const cBoundingBox& b) const;
    // Bit 0 selects the maximum x, bit 1 the maximum y, bit 2 the maximum z.
    cPoint Corner(uint32_t i) const;
    void Grow(const cBoundingBox& b) {
        for (int k = 0; k < 3; ++k) {
            mMinimum[k] = b.mMinimum[k] < mMinimum[k] ? b.mMinimum[k] : mMinimum[k];
            mMaximum[k] = b.mMaximum[k] > mMaximum[k] ? b.mMaximum[k] : mMaximum[k];
        }
    }
    void Grow(const tVector3& p) {
        for (int k = 0; k < 3; ++k) {
            mMinimum[k] = p[k] < mMinimum[k] ? p[k] : mMinimum[k];
            mMaximum[k] = p[k] > mMaximum[k] ? p[k] : mMaximum[k];
        }
    }
    // Replaces the box by an axis-aligned box holding the transformed box. An empty box stays as it is.
    void TransformInplace(const cAffineTransform& a);
    void TransformInplace(const cOrthogonalTransform& x);

private:
    cPoint mMinimum;
    cPoint mMaximum;
};

// A box centred on its local origin with the given half extents.
class cCuboid {
public:
    cCuboid() = default;
    explicit cCuboid(const tVector3& halfExtents) : mHalfExtents(halfExtents) {}
    tVector3& HalfExtents() { return mHalfExtents; }
    const tVector3& HalfExtents() const { return mHalfExtents; }
    cPoint SupportPoint(const tVector3& v) const;
    cBoundingBox BoundingBox(const cTranslation& t) const;
    cBoundingBox BoundingBox(const cOrthogonalTransform& x) const;
    cBoundingBox BoundingBox(const cAffineTransform& a) const;

private:
    tVector3 mHalfExtents;
};

// A ball centred on its local origin.
class cSphere {
public:
    cSphere() = default;
    explicit cSphere(float radius) : mRadius(radius) {}
    float& Radius() { return mRadius; }
    float Radius() const { return mRadius; }
    cPoint SupportPoint(const tVector3& v) const;
    cBoundingBox BoundingBox(const cTranslation& t) const;
    cBoundingBox BoundingBox(const cOrthogonalTransform& x) const;
    cBoundingBox BoundingBox(const cAffineTransform& a) const;

private:
    float mRadius;
};

// A solid cone with its axis on local z: apex (0, 0, +halfHeight), base disc at z = -halfHeight.
class cCone {
public:
    cCone() = default;
    cCone(float radius, float halfHeight) : mRadius(radius), mHalfHeight(halfHeight) {}
    float Radius() const { return mRadius; }
    float& RadiusRef() { return mRadius; }
    float HalfHeight() const { return mHalfHeight; }
    float& HalfHeightRef() { return mHalfHeight; }
    float Height() const { return 2.0f * mHalfHeight; }
    cPoint SupportPoint(const tVector3& v) const;
    cBoundingBox BoundingBox(const cTranslation& t) const;
    cBoundingBox BoundingBox(const cOrthogonalTransform& x) const;
    cBoundingBox BoundingBox(const cAffineTransform& a) const;

private:
    float mRadius;
    float mHalfHeight;
};

// A solid placed in a parent frame by a transform.
template <class S, class X> class cConvexSolid {
public:
    using tSolid = S;
    using tTransform = X;

    cConvexSolid() = default;
    cConvexSolid(const S& solid, const X& transform) : mSolid(solid), mTransform(transform) {}

    S& Solid() { return mSolid; }
    const S& Solid() const { return mSolid; }
    X& Transform() { return mTransform; }
    const X& Transform() const { return mTransform; }
    cBoundingBox BoundingBox() const { return mSolid.BoundingBox(mTransform); }

private:
    S mSolid;
    X mTransform;
};

using cTranslatedCuboid = cConvexSolid<cCuboid, cTranslation>;
using cOrientedCuboid = cConvexSolid<cCuboid, cOrthogonalTransform>;
using cTranslatedSphere = cConvexSolid<cSphere, cTranslation>;
using cTranslatedCone = cConvexSolid<cCone, cTranslation>;
using cOrientedCone = cConvexSolid<cCone, cOrthogonalTransform>;

// +1 when the placed cuboid lies strictly on the positive side of the plane, -1 strictly on the negative
// side, 0 when it crosses or touches it. The plane need not be normalised.
int SideOfHyperplane(const cPlane& plane, const cCuboid& cuboid, const cTranslation& t);
int SideOfHyperplane(const cPlane& plane, const cCuboid& cuboid, const cAffineTransform& a);

// Six outward planes; inside is the negative side of all of them. Order: near, far, left, right, top,
// bottom.
class cFrustum {
public:
    static constexpr uint8_t kAllPlanesInside = 63;

    cPlane& Plane(int i) { return mPlanes[i]; }
    const cPlane& Plane(int i) const { return mPlanes[i]; }

    // From a projection or view-projection matrix; the planes are not normalised.
    void ExtractPlanesFromMatrix(const tMatrix4& m);

    // 1 entirely outside, 0 crossing the boundary, -1 entirely inside. Bit i of *mask set means plane i is
    // already known to hold the object inside and is skipped; the bits of planes found inside are added.
    // On 1 the mask is left as it came in.
    int Cull(uint8_t* mask, const cBoundingBox& box, const cAffineTransform& a) const;
    int Cull(uint8_t* mask, const cCuboid& cuboid, const cAffineTransform& a) const;
    int Cull(uint8_t* mask, const cCuboid& cuboid, const cTranslation& t) const;

private:
    cPlane mPlanes[6];
};

// A line, ray or segment taken into the local space of a transform (directions are not renormalised).
// (The translation's inverse direction transform leaves a direction as it is, bit for bit.)
template <class X> cLine InverseTransform(const cLine& l, const X& x) {
    cLine result(l);
    x.ImplInverseTransformH1(result.Origin());
    x.ImplInverseTransformH0(result.DirectionRef());
    return result;
}
template <class X> cRay InverseTransform(const cRay& l, const X& x) {
    cRay result(l);
    x.ImplInverseTransformH1(result.Origin());
    x.ImplInverseTransformH0(result.DirectionRef());
    return result;
}
template <class X> cSegment InverseTransform(const cSegment& l, const X& x) {
    cSegment result(l);
    x.ImplInverseTransformH1(result.Start());
    x.ImplInverseTransformH1(result.End());
    return result;
}

// A line, ray or segment moved by a transform: points as points, directions as directions.
cLine Transform(const cLine& l, const cAffineTransform& a);
cRay Transform(const cRay& l, const cAffineTransform& a);
cSegment Transform(const cSegment& l, const cAffineTransform& a);

} // namespace nVXCompGeom
