/*
 * Holds the larger functions of the value types: point membership, support points, bounding boxes,
 * plane sides, frustum culling and moving lines. Bounds are built from a centre and an extent
 * where the transform allows it, and from eight moved corners where it is non-uniform or general.
 * Culling runs from Cull through CullPlaced and SideOfHyperplane to Side, and the caller's mask
 * carries results from one call to the next. The frustum's planes have to be filled before the
 * first Cull.
 */
#include "numerics/VXCompGeomPrimitives.h"

#include <cmath>

namespace nVXCompGeom {

namespace {

// The line test of HasPoint: the cosine between v and the direction is +-1 within the tolerance.
bool OnLine(const tVector3& v, const tVector3& direction) {
    // Squaring avoids roots and accepts both directions: for v = (-3, 0, 0) and direction (2, 0,
    // 0), f is -6 and 36 equals 4 * 9. A zero v gives 0 on both sides, so the line's own origin
    // passes.
    const float f = Dot(v, direction);
    return tTraits::AreEqualEpsilon(f * f, SqrMag(direction) * SqrMag(v));
}

// Half extents along the parent axes of a box turned by the basis; absolute values make the terms
// add up whatever their signs. Extents (1, 1, 1) turned 45 degrees about z give about (1.414,
// 1.414, 1).
tVector3 AbsoluteColumnDot(const tVector3& e, const tMatrix3& basis) {
    tVector3 result;
    for (int j = 0; j < 3; ++j) {
        result[j] =
            e[0] * std::fabs(basis(0, j)) + e[1] * std::fabs(basis(1, j)) + e[2] * std::fabs(basis(2, j));
    }
    return result;
}

cBoundingBox CentreExtentBox(const tVector3& centre, const tVector3& extent) {
    return cBoundingBox(cPoint(centre - extent), cPoint(centre + extent));
}

bool SignBit(float x) {
    return std::signbit(x);
}

} // namespace

cPlane::cPlane(const cPoint& p1, const cPoint& p2, const cPoint& p3) {
    const float ax = p1[0] - p3[0];
    const float ay = p1[1] - p3[1];
    const float az = p1[2] - p3[2];
    const float bx = p2[0] - p3[0];
    const float by = p2[1] - p3[1];
    const float bz = p2[2] - p3[2];
    mNormal[0] = ay * bz - az * by;
    mNormal[1] = az * bx - ax * bz;
    mNormal[2] = ax * by - ay * bx;
    // Chosen so that p3 evaluates to zero. Collinear points leave a zero normal, which describes
    // no plane.
    mOffset = -(mNormal[0] * p3[0] + mNormal[1] * p3[1] + mNormal[2] * p3[2]);
}

bool cLine::HasPoint(const cPoint& p) const {
    return OnLine(p - mOrigin, mDirection);
}

bool cRay::HasPoint(const cPoint& p) const {
    // The difference would be the zero vector here, which has no direction to compare.
    if (p == mOrigin) {
        return true;
    }
    return cDirection(p - mOrigin) == mDirection;
}

bool cSegment::HasPoint(const cPoint& p) const {
    for (int k = 0; k < 3; ++k) {
        // Negative when p lies outside the two ends on this axis, whichever end is larger: for
        // ends 0 and 4, p = 5 gives -5 * 1 and p = 2 gives -2 * -2. A point level with an end
        // gives 0 and is kept.
        if ((mStart[k] - p[k]) * (p[k] - mEnd[k]) < 0.0f) {
            return false;
        }
    }
    return OnLine(p - mStart, mEnd - mStart);
}

// ---- cBoundingBox ----

bool cBoundingBox::IsEmpty() const {
    return mMinimum[0] > mMaximum[0] || mMinimum[1] > mMaximum[1] || mMinimum[2] > mMaximum[2];
}

bool cBoundingBox::Contains(const cBoundingBox& b) const {
    for (int k = 0; k < 3; ++k) {
        // Shared faces count as contained. The negated form also makes a NaN coordinate answer
        // false.
        if (!(mMinimum[k] <= b.mMinimum[k] && mMaximum[k] >= b.mMaximum[k])) {
            return false;
        }
    }
    return true;
}

cPoint cBoundingBox::Corner(uint32_t i) const {
    return cPoint((i & 1) != 0 ? mMaximum[0] : mMinimum[0], (i & 2) != 0 ? mMaximum[1] : mMinimum[1],
                  (i & 4) != 0 ? mMaximum[2] : mMinimum[2]);
}

void cBoundingBox::TransformInplace(const cAffineTransform& a) {
    // The extent arithmetic of the empty box would overflow to infinities; it stays empty instead.
    if (IsEmpty()) {
        return;
    }
    // An affine image of a box is the hull of its moved corners, so growing over all eight
    // encloses it.
    if ((a.Flags() & (kAffineNonUniform | kAffineGeneral)) != 0) {
        cPoint corner = a.TransformH1(Corner(0));
        cBoundingBox result(corner, corner);
        for (uint32_t i = 1; i < 8; ++i) {
            result.Grow(a.TransformH1(Corner(i)));
        }
        *this = result;
        return;
    }
    const tVector3 e = (mMaximum - mMinimum) * 0.5f;
    // A box from 2 to 6 on an axis gives e = 2 and c = 4. The centre is moved as a point, while
    // the extent takes no translation.
    const tVector3 c = static_cast<const tVector3&>(mMinimum) + e;
    tVector3 centre;
    a.ImplTransformH1(centre, c);
    *this = CentreExtentBox(centre, AbsoluteColumnDot(e, a.Basis()));
}

void cBoundingBox::TransformInplace(const cOrthogonalTransform& x) {
    if (IsEmpty()) {
        return;
    }
    const tVector3 e = (mMaximum - mMinimum) * 0.5f;
    const tMatrix3 r = x.OrthonormalBasis();
    const tVector3 c = (static_cast<const tVector3&>(mMinimum) + e) * r + x.Translation();
    *this = CentreExtentBox(c, AbsoluteColumnDot(e, r));
}

// ---- Solids ----

cPoint cCuboid::SupportPoint(const tVector3& v) const {
    // The corner farthest along v; a zero component picks the positive side. Half extents (1, 2,
    // 3) and v = (1, -2, 0) give (1, -2, 3).
    return cPoint(v[0] >= 0.0f ? mHalfExtents[0] : -mHalfExtents[0],
                  v[1] >= 0.0f ? mHalfExtents[1] : -mHalfExtents[1],
                  v[2] >= 0.0f ? mHalfExtents[2] : -mHalfExtents[2]);
}

cBoundingBox cCuboid::BoundingBox(const cTranslation& t) const {
    return CentreExtentBox(t.Translation(), mHalfExtents);
}

cBoundingBox cCuboid::BoundingBox(const cOrthogonalTransform& x) const {
    return CentreExtentBox(x.Translation(), AbsoluteColumnDot(mHalfExtents, x.OrthonormalBasis()));
}

cBoundingBox cCuboid::BoundingBox(const cAffineTransform& a) const {
    if ((a.Flags() & (kAffineNonUniform | kAffineGeneral)) != 0) {
        cBoundingBox box(cPoint(-mHalfExtents), cPoint(mHalfExtents));
        box.TransformInplace(a);
        return box;
    }
    return CentreExtentBox(a.Translation(), AbsoluteColumnDot(mHalfExtents, a.Basis()));
}

cPoint cSphere::SupportPoint(const tVector3& v) const {
    const float length = Magnitude(v);
    // Without a usable direction, an arbitrary surface point is returned instead of dividing by
    // almost nothing.
    if (tTraits::ApproxZero(length)) {
        return cPoint(mRadius, 0.0f, 0.0f);
    }
    return cPoint(v * mRadius / length);
}

cBoundingBox cSphere::BoundingBox(const cTranslation& t) const {
    return CentreExtentBox(t.Translation(), tVector3(mRadius));
}

cBoundingBox cSphere::BoundingBox(const cOrthogonalTransform& x) const {
    return CentreExtentBox(x.Translation(), tVector3(mRadius));
}

cBoundingBox cSphere::BoundingBox(const cAffineTransform& a) const {
    // The sphere becomes an ellipsoid here, and bounding its moved cube encloses it, though not
    // always tightly.
    if ((a.Flags() & (kAffineNonUniform | kAffineGeneral)) != 0) {
        cBoundingBox box(cPoint(-mRadius, -mRadius, -mRadius), cPoint(mRadius, mRadius, mRadius));
        box.TransformInplace(a);
        return box;
    }
    return CentreExtentBox(a.Translation(), tVector3(mRadius * a.Scale()));
}

cPoint cCone::SupportPoint(const tVector3& v) const {
    const float x = v[0];
    const float y = v[1];
    const float z = v[2];
    const float s = x * x + y * y;
    const float r2 = mRadius * mRadius;
    const float height = Height();
    // The apex wins when v is steeper than the slant's normal, whose squared sine is r2 / (r2 +
    // height^2). With radius 3 and height 4 that is 0.36: v = (1, 0, 1) has 1 > 0.72 and gives the
    // apex, while v = (2, 0, 1) has 1 < 1.8 and gives the rim point (3, 0, -2).
    if (z > 0.0f && z * z > r2 * (s + z * z) / (r2 + height * height)) {
        return cPoint(0.0f, 0.0f, mHalfHeight);
    }
    // Pointing almost straight down, the whole base is equally far, so its centre serves and the
    // division by s is avoided.
    if (std::fabs(s) <= 1.4210856e-20f) {
        return cPoint(0.0f, 0.0f, -mHalfHeight);
    }
    const float k = std::sqrt(r2 / s);
    return cPoint(x * k, y * k, -mHalfHeight);
}

cBoundingBox cCone::BoundingBox(const cTranslation& t) const {
    return CentreExtentBox(t.Translation(), tVector3(mRadius, mRadius, mHalfHeight));
}

cBoundingBox cCone::BoundingBox(const cOrthogonalTransform& x) const {
    // Moves the cone's local box rather than the cone, so the result encloses it but may be larger
    // than needed.
    cBoundingBox box(cPoint(-mRadius, -mRadius, -mHalfHeight), cPoint(mRadius, mRadius, mHalfHeight));
    box.TransformInplace(x);
    return box;
}

cBoundingBox cCone::BoundingBox(const cAffineTransform& a) const {
    cBoundingBox box(cPoint(-mRadius, -mRadius, -mHalfHeight), cPoint(mRadius, mRadius, mHalfHeight));
    box.TransformInplace(a);
    return box;
}

// ---- Plane side and frustum ----

namespace {

// Compares the centre's plane value s with the box's reach r along the normal. Both scale with the
// normal's length, so it need not be unit. With r = 1, s = 3 gives +1, s = -3 gives -1, and s = 1
// only touches and gives 0.
int Side(const cPlane& plane, const tVector3& normalInFrame, const tVector3& e, const tVector3& centre) {
    const float r = std::fabs(e[0] * normalInFrame[0]) + std::fabs(e[1] * normalInFrame[1]) +
                    std::fabs(e[2] * normalInFrame[2]);
    const float s = Dot(plane.Normal(), centre) + plane.Offset();
    return static_cast<int>(SignBit(r - s)) - static_cast<int>(SignBit(r + s));
}

// Being beyond one outward plane is enough to be outside. A cuboid outside the frustum but not
// wholly beyond a single plane still gets 0. New bits gather in a local so that the early return
// leaves the mask untouched.
template <class X> int CullPlaced(const cPlane* planes, uint8_t* mask, const cCuboid& cuboid, const X& x) {
    uint8_t inside = 0;
    for (int i = 0; i < 6; ++i) {
        if ((*mask & (1u << i)) != 0) {
            continue;
        }
        const int side = SideOfHyperplane(planes[i], cuboid, x);
        if (side > 0) {
            return 1;
        }
        if (side < 0) {
            inside |= static_cast<uint8_t>(1u << i);
        }
    }
    *mask |= inside;
    // Mask 62 with plane 0 now found inside becomes 63 and returns -1. Bits 6 and 7 must come in
    // clear, or the equality cannot hold.
    return *mask == cFrustum::kAllPlanesInside ? -1 : 0;
}

} // namespace

int SideOfHyperplane(const cPlane& plane, const cCuboid& cuboid, const cTranslation& t) {
    return Side(plane, plane.Normal(), cuboid.HalfExtents(), t.Translation());
}

int SideOfHyperplane(const cPlane& plane, const cCuboid& cuboid, const cAffineTransform& a) {
    tVector3 n;
    // Taking the normal into the cuboid's frame lets its half extents be used unturned; the centre
    // is still compared in the parent frame.
    a.ImplTransposeTransformH0(n, plane.Normal());
    return Side(plane, n, cuboid.HalfExtents(), a.Translation());
}

// Points are row vectors, so column j yields clip coordinate j, and the planes state 0 <= z <= w,
// -w <= x <= w and -w <= y <= w with outside positive. A point with x = 3 and w = 2 gives 1 on the
// right plane and is outside.
void cFrustum::ExtractPlanesFromMatrix(const tMatrix4& m) {
    nVXNumerics::cVector4f column[4];
    for (int j = 0; j < 4; ++j) {
        column[j] = nVXNumerics::cVector4f(m.ColumnSlice(j));
    }
    const nVXNumerics::cVector4f planes[6] = {
        -column[2],
        column[2] - column[3],
        -(column[3] + column[0]),
        column[0] - column[3],
        column[1] - column[3],
        -(column[3] + column[1]),
    };
    for (int i = 0; i < 6; ++i) {
        mPlanes[i] = cPlane(tVector3(planes[i][0], planes[i][1], planes[i][2]), planes[i][3]);
    }
}

int cFrustum::Cull(uint8_t* mask, const cBoundingBox& box, const cAffineTransform& a) const {
    const tVector3 e = (box.Maximum() - box.Minimum()) * 0.5f;
    const tVector3 centre = static_cast<const tVector3&>(box.Minimum()) + e;
    tVector3 placedCentre;
    a.ImplTransformH1(placedCentre, centre);
    // The box is recast as a centred cuboid, so its moved centre becomes the translation. The flag
    // is added because that centre can be non-zero even when the given transform has no
    // translation.
    const cAffineTransform composite(a.Flags() | kAffineTranslated, a.Basis(), placedCentre);
    return CullPlaced(mPlanes, mask, cCuboid(e), composite);
}

int cFrustum::Cull(uint8_t* mask, const cCuboid& cuboid, const cAffineTransform& a) const {
    return CullPlaced(mPlanes, mask, cuboid, a);
}

int cFrustum::Cull(uint8_t* mask, const cCuboid& cuboid, const cTranslation& t) const {
    return CullPlaced(mPlanes, mask, cuboid, t);
}

// ---- Moving lines between frames ----

namespace {

// The direction keeps whatever length the transform gives it, so parameter t on the result is the
// moved image of the point at t on the original.
template <class L> L MoveLinear(const L& l, const cAffineTransform& a) {
    L result(l);
    a.ImplTransformH1(result.Origin());
    a.ImplTransformH0(result.DirectionRef());
    return result;
}

} // namespace

cLine Transform(const cLine& l, const cAffineTransform& a) {
    return MoveLinear(l, a);
}
cRay Transform(const cRay& l, const cAffineTransform& a) {
    return MoveLinear(l, a);
}
cSegment Transform(const cSegment& l, const cAffineTransform& a) {
    cSegment result(l);
    a.ImplTransformH1(result.Start());
    a.ImplTransformH1(result.End());
    return result;
}

} // namespace nVXCompGeom
