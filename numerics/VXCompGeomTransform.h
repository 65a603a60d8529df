#pragma once

#include <cstdint>

#include "numerics/VXNumericsTraits.h"
#include "numerics/VXQuaternion.h"
#include "numerics/VXSqMatrix.h"
#include "numerics/VXVector.h"

// Points, directions and the three transforms of the geometry library: a translation, a rigid motion
// (rotation quaternion plus translation) and an affine transform (3x3 basis plus translation, with flags
// that record what the basis holds so that inversion can take a cheap path).
//
// A point is a row vector: its image is p x basis + translation, and a product A * B applies A first.
// Only single-precision instances exist. Everything here is a plain value and may be used on any thread.
namespace nVXCompGeom {

using nVXNumerics::cIdentityTag;
using tVector3 = nVXNumerics::cVector3f;
using tMatrix3 = nVXNumerics::cSqMatrix3f;
using tMatrix4 = nVXNumerics::cSqMatrix4f;
using tQuaternion = nVXNumerics::cQuaternionf;
using tTraits = nVXNumerics::cTypeTraits<float>;

struct cEmptyBBoxTag {};
struct cOriginTag {};

// A position. The difference of two points is a tVector.
class cPoint : public tVector3 {
public:
    using tVector = tVector3;

    cPoint() = default;
    constexpr cPoint(float x, float y, float z) : tVector3(x, y, z) {}
    constexpr explicit cPoint(const tVector3& v) : tVector3(v) {}
};

// Pairwise tolerant equality of the coordinates.
inline bool operator==(const cPoint& a, const cPoint& b) {
    return static_cast<const tVector3&>(a) == static_cast<const tVector3&>(b);
}
inline cPoint operator+(const cPoint& p, const tVector3& v) {
    return cPoint(static_cast<const tVector3&>(p) + v);
}
inline tVector3 operator-(const cPoint& a, const cPoint& b) {
    return static_cast<const tVector3&>(a) - static_cast<const tVector3&>(b);
}
inline tVector3 operator-(const cPoint& p, cOriginTag) {
    return static_cast<const tVector3&>(p);
}

// A direction, not normalised.
class cDirection : public tVector3 {
public:
    cDirection() = default;
    constexpr cDirection(float x, float y, float z) : tVector3(x, y, z) {}
    constexpr explicit cDirection(const tVector3& v) : tVector3(v) {}
};

// True when the two point the same way: a positive dot product whose square nearly equals the product of
// the squared lengths. Opposite or zero directions are never equal.
bool operator==(const cDirection& a, const cDirection& b);

// An offset only.
class cTranslation {
public:
    cTranslation() : mTranslation(0.0f) {}
    explicit cTranslation(const tVector3& t) : mTranslation(t) {}
    explicit cTranslation(cIdentityTag) : mTranslation(0.0f) {}

    tVector3& Translation() { return mTranslation; }
    const tVector3& Translation() const { return mTranslation; }

    void ImplTransformH1(tVector3& p) const { p += mTranslation; }
    void ImplInverseTransformH1(tVector3& p) const { p -= mTranslation; }
    // A direction is not moved by a translation.
    void ImplInverseTransformH0(tVector3&) const {}

private:
    tVector3 mTranslation;
};

// A rigid motion: p maps to rotate(p) + translation. The rotation is taken as unit length.
class cOrthogonalTransform {
public:
    // The identity.
    cOrthogonalTransform() : mTranslation(0.0f), mRotation(Unit()) {}
    explicit cOrthogonalTransform(cIdentityTag) : cOrthogonalTransform() {}
    cOrthogonalTransform(const tVector3& translation, const tQuaternion& rotation)
        : mTranslation(translation), mRotation(rotation) {}

    tQuaternion& Rotation() { return mRotation; }
    const tQuaternion& Rotation() const { return mRotation; }
    tVector3& Translation() { return mTranslation; }
    const tVector3& Translation() const { return mTranslation; }

    tMatrix3 Basis() const { return nVXNumerics::QuaternionToMatrix(mRotation); }
    tMatrix3 OrthonormalBasis() const { return Basis(); }

    void ImplTransformH1(tVector3& p) const;
    cPoint TransformH1(const cPoint& p) const;
    void ImplTransformH0(tVector3& d) const;
    void ImplInverseTransformH1(tVector3& p) const;
    void ImplInverseTransformH0(tVector3& d) const;
    void ImplTransposeTransformH0(tVector3& d) const { ImplInverseTransformH0(d); }
    // A plane or normal (n, d): n is rotated and d becomes d - rotated n . translation.
    void ImplTransposeInverseTransformH(nVXNumerics::cVector4f& h) const;

    tMatrix4 AsMatrix() const;
    cOrthogonalTransform& Invert();
    static cOrthogonalTransform Inverse(const cOrthogonalTransform& t) {
        cOrthogonalTransform result(t);
        return result.Invert();
    }
    // This transform first, then `other`.
    cOrthogonalTransform& operator*=(const cOrthogonalTransform& other);

private:
    static tQuaternion Unit() { return tQuaternion(nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f)); }

    tVector3 mTranslation;
    tQuaternion mRotation;
};

inline constexpr uint32_t kAffineTranslated = 0x01;
inline constexpr uint32_t kAffineRotated = 0x02;
inline constexpr uint32_t kAffineScaled = 0x04;
inline constexpr uint32_t kAffineNonUniform = 0x08;
inline constexpr uint32_t kAffineGeneral = 0x10;
inline constexpr uint32_t kAffineAll = 0x1F;

// p maps to p x basis + translation, a direction d to d x basis. The flags select the inversion method
// and what Scale and Scales return; only the setters change them.
class cAffineTransform {
public:
    // The identity: flags 0, identity basis, zero translation.
    cAffineTransform();
    explicit cAffineTransform(cIdentityTag) : cAffineTransform() {}
    cAffineTransform(uint32_t flags, const tMatrix3& basis, const tVector3& translation)
        : mFlags(flags), mBasis(basis), mTranslation(translation) {}

    uint32_t Flags() const { return mFlags; }
    uint32_t& Flags() { return mFlags; }
    const tMatrix3& Basis() const { return mBasis; }
    tMatrix3& Basis() { return mBasis; }
    const float* BasisElements() const { return mBasis.Elements(); }
    const tVector3& Translation() const { return mTranslation; }
    tVector3& Translation() { return mTranslation; }

    // Sets the translation and the translation flag.
    void SetTranslation(const tVector3& t) {
        mTranslation = t;
        mFlags |= kAffineTranslated;
    }
    // Sets kAffineNonUniform even when the three factors are equal.
    void SetScale(float sx, float sy, float sz);
    void SetRotation(const tQuaternion& q);

    // 1 without kAffineScaled, else the length of row 0 of the basis.
    float Scale() const;
    tVector3 Scales() const;
    tMatrix3 InverseBasis() const;

    void ImplTransformH1(tVector3& out, const tVector3& p) const;
    void ImplTransformH0(tVector3& out, const tVector3& d) const;
    void ImplTransposeTransformH0(tVector3& out, const tVector3& d) const;
    void ImplInverseTransformH1(tVector3& out, const tVector3& p) const;
    void ImplInverseTransformH0(tVector3& out, const tVector3& d) const;
    void ImplTransposeInverseTransformH(nVXNumerics::cVector4f& out, const nVXNumerics::cVector4f& h) const;
    // In-place forms.
    void ImplTransformH1(tVector3& p) const { ImplTransformH1(p, tVector3(p)); }
    void ImplTransformH0(tVector3& d) const { ImplTransformH0(d, tVector3(d)); }
    void ImplTransposeTransformH0(tVector3& d) const { ImplTransposeTransformH0(d, tVector3(d)); }
    void ImplInverseTransformH1(tVector3& p) const { ImplInverseTransformH1(p, tVector3(p)); }
    void ImplInverseTransformH0(tVector3& d) const { ImplInverseTransformH0(d, tVector3(d)); }
    cPoint TransformH1(const cPoint& p) const {
        cPoint out;
        ImplTransformH1(out, p);
        return out;
    }

    tMatrix4 AsMatrix() const;
    cAffineTransform& Invert();
    static cAffineTransform Inverse(const cAffineTransform& t) {
        cAffineTransform result(t);
        return result.Invert();
    }
    // This transform first, then `other`.
    cAffineTransform& operator*=(const cAffineTransform& other);
    cAffineTransform& operator*=(const cOrthogonalTransform& other);

private:
    uint32_t mFlags;
    tMatrix3 mBasis;
    tVector3 mTranslation;
};

inline cAffineTransform operator*(const cAffineTransform& a, const cAffineTransform& b) {
    cAffineTransform result(a);
    result *= b;
    return result;
}

// The placement of a rigid transform as an affine transform: flags 0x03, the rotation's matrix.
cAffineTransform AffineFrom(const cOrthogonalTransform& x);
// Flags 0x01, identity basis.
cAffineTransform AffineFrom(const cTranslation& x);
inline const cAffineTransform& AffineFrom(const cAffineTransform& x) {
    return x;
}

} // namespace nVXCompGeom
