#pragma once

#include "numerics/VXSqMatrix.h"
#include "numerics/VXVector.h"

// The rotation type of the numerics library and its conversions to and from 3x3 matrices and Euler
// angles. Conventions follow the matrices: vectors are rows multiplied on the left, products apply their
// left operand first, and the matrix of a quaternion maps a row vector exactly as the quaternion rotates
// it. Rotation, conversion and Slerp take their quaternions as unit length and check nothing.
//
// Square roots, trigonometric and arc functions are evaluated in double precision and rounded to float.
namespace nVXNumerics {

// Four elements x, y, z, w (the vector part first) and nothing else. A turn by a about the unit axis n is
// (n sin(a/2), cos(a/2)); the identity is (0, 0, 0, 1).
template <class Traits> class cQuaternion : public cSlice<cQuaternionSliceTraits<Traits>> {
public:
    using tTraits = Traits;
    using tType = typename Traits::tType;

    // Elements left unset.
    cQuaternion() = default;
    cQuaternion(const cQuaternion&) = default;
    cQuaternion& operator=(const cQuaternion&) = default;
    explicit cQuaternion(const cVector<4, Traits>& v) { Set(v); }

    tType& operator[](int index) { return this->mElements[index]; }
    tType operator[](int index) const { return this->mElements[index]; }

    // Copies (x, y, z, w).
    cQuaternion& Set(const cVector<4, Traits>& v) {
        cSliceOps<4>::Assign(this->mElements, v);
        return *this;
    }

    // (-x, -y, -z, w), each sign bit flipped (0 becomes -0).
    cQuaternion operator~() const {
        cQuaternion result(*this);
        result.mElements[0] = -result.mElements[0];
        result.mElements[1] = -result.mElements[1];
        result.mElements[2] = -result.mElements[2];
        return result;
    }

    // this = q times this (Hamilton product), renormalised: this rotation first, then q.
    cQuaternion& operator*=(const cQuaternion& q);
};

using cQuaternionf = cQuaternion<cTypeTraits<float>>;

template <> cQuaternionf& cQuaternionf::operator*=(const cQuaternionf& q);

// True when a equals b or -b under the tolerant element test; both describe the same rotation.
bool operator==(const cQuaternionf& a, const cQuaternionf& b);

namespace nVXQuaternionDetail {

// The nine rotation coefficients of a unit quaternion: m[r] gives output element r of the rotated vector.
struct cRotationCoefficients {
    float m[3][3];

    explicit cRotationCoefficients(const cQuaternionf& q) {
        const float x = q[0];
        const float y = q[1];
        const float z = q[2];
        const float w = q[3];
        m[0][0] = 1.0f - 2.0f * y * y - 2.0f * z * z;
        m[0][1] = 2.0f * x * y - 2.0f * z * w;
        m[0][2] = 2.0f * x * z + 2.0f * y * w;
        m[1][0] = 2.0f * x * y + 2.0f * z * w;
        m[1][1] = 1.0f - 2.0f * x * x - 2.0f * z * z;
        m[1][2] = 2.0f * y * z - 2.0f * x * w;
        m[2][0] = 2.0f * x * z - 2.0f * y * w;
        m[2][1] = 2.0f * y * z + 2.0f * x * w;
        m[2][2] = 1.0f - 2.0f * x * x - 2.0f * y * y;
    }
};

} // namespace nVXQuaternionDetail

// Rotates the three floats at v in place by q.
inline void SliceQuaternionProduct(float* v, const cQuaternionf& q) {
    const nVXQuaternionDetail::cRotationCoefficients r(q);
    const float a = v[0];
    const float b = v[1];
    const float c = v[2];
    v[0] = r.m[0][0] * a + r.m[0][1] * b + r.m[0][2] * c;
    v[1] = r.m[1][0] * a + r.m[1][1] * b + r.m[1][2] * c;
    v[2] = r.m[2][0] * a + r.m[2][1] * b + r.m[2][2] * c;
}

// Rotates the three floats at v in place by the conjugate of q (the transposed coefficients).
inline void SliceInverseQuaternionProduct(float* v, const cQuaternionf& q) {
    const nVXQuaternionDetail::cRotationCoefficients r(q);
    const float a = v[0];
    const float b = v[1];
    const float c = v[2];
    v[0] = r.m[0][0] * a + r.m[1][0] * b + r.m[2][0] * c;
    v[1] = r.m[0][1] * a + r.m[1][1] * b + r.m[2][1] * c;
    v[2] = r.m[0][2] * a + r.m[1][2] * b + r.m[2][2] * c;
}

// v rotated by q.
inline cVector3f operator*(const cVector3f& v, const cQuaternionf& q) {
    cVector3f result(v);
    SliceQuaternionProduct(result.Elements(), q);
    return result;
}

cSqMatrix3f QuaternionToMatrix(const cQuaternionf& q);
// The unit quaternion of a rotation matrix.
cQuaternionf MatrixToQuaternion(const cSqMatrix3f& m);

// Euler angles (x, y, z) in radians; the standard order turns about X first, then Y, then Z, as
// cSqMatrixCreate<3>::RotateXYZ does.
cQuaternionf EulerToQuaternion(const cVector3f& euler);
cVector3f QuaternionToEuler(const cQuaternionf& q);
// Undoes RotateXYZ; in gimbal lock (y a quarter turn) z is 0.
cVector3f MatrixToEuler(const cSqMatrix3f& m);
// Angles for the order X, then Z, then Y; in gimbal lock y is 0.
cVector3f MatrixToEulerXZY(const cSqMatrix3f& m);

// The heading about the vertical Z axis: 0 when the rotated forward axis points along +Y, growing
// counter-clockwise seen from +Z. The side axis is used when the rotated forward axis is nearly
// vertical; 0 when both rotated axes are vertical. Callers pass forward (0, 1, 0) and side (1, 0, 0).
float QuaternionToEulerZ(const cQuaternionf& q, const cVector3f& forward, const cVector3f& side);

// Spherical interpolation from a (t = 0) to b (t = 1) the shorter way; not renormalised.
cQuaternionf Slerp(float t, const cQuaternionf& a, const cQuaternionf& b);

} // namespace nVXNumerics
