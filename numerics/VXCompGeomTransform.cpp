/*
 * Implements rigid transforms, kept as a quaternion and a translation, and affine ones, kept as a
 * basis, a translation and flags. Points are row vectors: the basis is applied first, then the
 * translation, and a product applies its left operand first. The flags record what the basis may
 * contain and select the cheapest valid inverse, so each change to the basis must keep them in
 * step.
 */
#include "numerics/VXCompGeomTransform.h"

namespace nVXCompGeom {

using nVXNumerics::cVector4f;

// Compares direction only: (2, 0, 0) and (3, 0, 0) give 36 on both sides and are equal. Squaring
// would hide opposite directions, hence the sign test first, which also makes a zero vector
// unequal even to itself.
bool operator==(const cDirection& a, const cDirection& b) {
    const float dot = Dot(a, b);
    if (!(dot > 0.0f)) {
        return false;
    }
    return tTraits::AreEqualEpsilon(dot * dot, SqrMag(a) * SqrMag(b));
}

// ---- cOrthogonalTransform ----

void cOrthogonalTransform::ImplTransformH1(tVector3& p) const {
    nVXNumerics::SliceQuaternionProduct(p.Elements(), mRotation);
    p += mTranslation;
}

cPoint cOrthogonalTransform::TransformH1(const cPoint& p) const {
    cPoint result(p);
    ImplTransformH1(result);
    return result;
}

void cOrthogonalTransform::ImplTransformH0(tVector3& d) const {
    nVXNumerics::SliceQuaternionProduct(d.Elements(), mRotation);
}

void cOrthogonalTransform::ImplInverseTransformH1(tVector3& p) const {
    // Works on a copy because the rotation is done in place. Both parts are turned back
    // separately, which equals turning back p minus the translation.
    tVector3 t(mTranslation);
    nVXNumerics::SliceInverseQuaternionProduct(p.Elements(), mRotation);
    nVXNumerics::SliceInverseQuaternionProduct(t.Elements(), mRotation);
    p -= t;
}

void cOrthogonalTransform::ImplInverseTransformH0(tVector3& d) const {
    nVXNumerics::SliceInverseQuaternionProduct(d.Elements(), mRotation);
}

void cOrthogonalTransform::ImplTransposeInverseTransformH(cVector4f& h) const {
    tVector3 n(h[0], h[1], h[2]);
    nVXNumerics::SliceQuaternionProduct(n.Elements(), mRotation);
    h[0] = n[0];
    h[1] = n[1];
    h[2] = n[2];
    // Keeps n.p + h[3] unchanged for moved points. With no rotation, normal (1, 0, 0), offset -2
    // and translation (5, 0, 0), the offset becomes -7. It needs the rotated normal.
    h[3] = h[3] - Dot(n, mTranslation);
}

tMatrix4 cOrthogonalTransform::AsMatrix() const {
    tMatrix4 m = nVXNumerics::cSqMatrixCreate<4>::Translate(mTranslation);
    const tMatrix3 r = Basis();
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            m(row, column) = r(row, column);
        }
    }
    return m;
}

cOrthogonalTransform& cOrthogonalTransform::Invert() {
    mRotation = ~mRotation;
    tVector3 t(mTranslation);
    // Uses the rotation already inverted above; the order of the two steps matters.
    nVXNumerics::SliceQuaternionProduct(t.Elements(), mRotation);
    mTranslation = -t;
    return *this;
}

cOrthogonalTransform& cOrthogonalTransform::operator*=(const cOrthogonalTransform& other) {
    mRotation *= other.mRotation;
    // Sends the old translation through other, so the result applies this transform first and
    // other second.
    other.ImplTransformH1(mTranslation);
    return *this;
}

// ---- cAffineTransform ----

cAffineTransform::cAffineTransform()
    : mFlags(0), mBasis(nVXNumerics::cSqMatrixCreate<3>::Identity()), mTranslation(0.0f) {}

void cAffineTransform::SetScale(float sx, float sy, float sz) {
    // The old basis is replaced, so its flags go too and only the translated bit stays. Equal
    // factors are still marked non-uniform and take the full inverse.
    mFlags = (mFlags & kAffineTranslated) | kAffineScaled | kAffineNonUniform;
    mBasis = nVXNumerics::cSqMatrixCreate<3>::Scale(sx, sy, sz);
}

void cAffineTransform::SetRotation(const tQuaternion& q) {
    mFlags = (mFlags & kAffineTranslated) | kAffineRotated;
    mBasis = nVXNumerics::QuaternionToMatrix(q);
}

float cAffineTransform::Scale() const {
    if ((mFlags & kAffineScaled) == 0) {
        return 1.0f;
    }
    // Reads the first axis only; a row's length is the scale factor when scaling comes before
    // rotation, and its sign is lost.
    return Magnitude(mBasis.RowSlice(0));
}

tVector3 cAffineTransform::Scales() const {
    if ((mFlags & kAffineScaled) == 0) {
        return tVector3(1.0f);
    }
    if ((mFlags & kAffineNonUniform) != 0) {
        return tVector3(Magnitude(mBasis.RowSlice(0)), Magnitude(mBasis.RowSlice(1)),
                        Magnitude(mBasis.RowSlice(2)));
    }
    return tVector3(Magnitude(mBasis.RowSlice(0)));
}

// Tries the cheapest form first: an identity basis is its own inverse, a pure rotation is
// transposed, and other cases fall through to the uniform or full inverse.
tMatrix3 cAffineTransform::InverseBasis() const {
    if ((mFlags & (kAffineAll & ~kAffineTranslated)) == 0) {
        return mBasis;
    }
    if ((mFlags & kAffineGeneral) == 0 && (mFlags & kAffineScaled) == 0) {
        return Transpose(mBasis);
    }
    if ((mFlags & kAffineGeneral) == 0 && (mFlags & kAffineNonUniform) == 0) {
        const float s = Scale();
        // The basis is s times a rotation, so its transpose still carries s. For s = 2 the factor
        // 0.25 turns 2 into the required 0.5.
        const float factor = 1.0f / (s * s);
        tMatrix3 result = Transpose(mBasis);
        for (int i = 0; i < 9; ++i) {
            result.Elements()[i] *= factor;
        }
        return result;
    }
    return nVXNumerics::Inverse(mBasis);
}

void cAffineTransform::ImplTransformH1(tVector3& out, const tVector3& p) const {
    out = p * mBasis + mTranslation;
}

void cAffineTransform::ImplTransformH0(tVector3& out, const tVector3& d) const {
    out = d * mBasis;
}

void cAffineTransform::ImplTransposeTransformH0(tVector3& out, const tVector3& d) const {
    // Copied first because out may be the same vector as d, and writing out[0] would spoil the
    // later products.
    const tVector3 v(d);
    for (int j = 0; j < 3; ++j) {
        out[j] = Dot(v, mBasis.RowSlice(j));
    }
}

void cAffineTransform::ImplInverseTransformH1(tVector3& out, const tVector3& p) const {
    if ((mFlags & (kAffineAll & ~kAffineTranslated)) == 0) {
        out = p - mTranslation;
        return;
    }
    const tMatrix3 inverse =
        (mFlags & (kAffineGeneral | kAffineScaled)) != 0 ? InverseBasis() : Transpose(mBasis);
    out = p * inverse - mTranslation * inverse;
}

void cAffineTransform::ImplInverseTransformH0(tVector3& out, const tVector3& d) const {
    if ((mFlags & (kAffineAll & ~kAffineTranslated)) == 0) {
        out = d;
        return;
    }
    const tMatrix3 inverse =
        (mFlags & (kAffineGeneral | kAffineScaled)) != 0 ? InverseBasis() : Transpose(mBasis);
    out = d * inverse;
}

void cAffineTransform::ImplTransposeInverseTransformH(cVector4f& out, const cVector4f& h) const {
    const tMatrix3 inverse = InverseBasis();
    const tVector3 n(h[0], h[1], h[2]);
    // Offset and normal are read before out is written, so out and h may be the same vector.
    const float offset = h[3];
    tVector3 m;
    for (int j = 0; j < 3; ++j) {
        // Normals need the transposed inverse to stay perpendicular: scaling by (2, 1, 1) takes
        // (1, 1, 0) to (0.5, 1, 0).
        m[j] = Dot(n, inverse.RowSlice(j));
    }
    out[0] = m[0];
    out[1] = m[1];
    out[2] = m[2];
    out[3] = offset - Dot(m, mTranslation);
}

tMatrix4 cAffineTransform::AsMatrix() const {
    tMatrix4 m = nVXNumerics::cSqMatrixCreate<4>::Translate(mTranslation);
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            m(row, column) = mBasis(row, column);
        }
    }
    return m;
}

cAffineTransform& cAffineTransform::Invert() {
    mBasis = InverseBasis();
    // Needs the inverted basis from the line above. With scale 2 and translation 4 the inverse has
    // 0.5 and -2, so 1 goes to 6 and back to 1.
    mTranslation = -(mTranslation * mBasis);
    return *this;
}

cAffineTransform& cAffineTransform::operator*=(const cAffineTransform& other) {
    // Flags only accumulate, so a product is never treated as simpler than its factors.
    mFlags |= other.mFlags;
    mBasis = mBasis * other.mBasis;
    other.ImplTransformH1(mTranslation);
    return *this;
}

cAffineTransform& cAffineTransform::operator*=(const cOrthogonalTransform& other) {
    mFlags |= kAffineTranslated | kAffineRotated;
    mBasis = mBasis * other.Basis();
    other.ImplTransformH1(mTranslation);
    return *this;
}

cAffineTransform AffineFrom(const cOrthogonalTransform& x) {
    cAffineTransform result;
    result.SetTranslation(x.Translation());
    // SetRotation preserves the translated bit, so it can follow SetTranslation.
    result.SetRotation(x.Rotation());
    return result;
}

cAffineTransform AffineFrom(const cTranslation& x) {
    cAffineTransform result;
    result.SetTranslation(x.Translation());
    return result;
}

} // namespace nVXCompGeom
