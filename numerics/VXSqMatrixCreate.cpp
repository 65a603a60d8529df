/*
 * Builds rotation, scale, translation and view-basis matrices for sizes 2, 3 and 4. The simple
 * factories start from a diagonal matrix and overwrite the elements that differ; the single-axis
 * rotations share one helper that takes the pair of axes to turn. The layout suits row vectors
 * multiplied from the left: turned axes stand in rows and a translation in the last row. Angles
 * are in radians.
 */
#include "numerics/VXSqMatrix.h"

#include <cmath>

namespace nVXNumerics {

namespace {

float Cos(float a) {
    return static_cast<float>(std::cos(static_cast<double>(a)));
}

float Sin(float a) {
    return static_cast<float>(std::sin(static_cast<double>(a)));
}

template <int N> cSqMatrix<N, cTypeTraits<float>> Diagonal(float value) {
    cSqMatrix<N, cTypeTraits<float>> m;
    for (int column = 0; column < N; ++column) {
        for (int row = 0; row < N; ++row) {
            m(row, column) = row == column ? value : 0.0f;
        }
    }
    return m;
}

// `m` with the turn in the plane of axes i and j written in:
// (i, i) = cos a, (i, j) = sin a, (j, i) = -sin a, (j, j) = cos a.
template <int N>
cSqMatrix<N, cTypeTraits<float>> Turn(cSqMatrix<N, cTypeTraits<float>> m, int i, int j, float a) {
    const float c = Cos(a);
    const float s = Sin(a);
    // Overwrites four elements instead of multiplying, so the result is a pure rotation only when
    // m comes in as the identity, as it does from each caller here.
    m(i, i) = c;
    m(i, j) = s;
    m(j, i) = -s;
    m(j, j) = c;
    return m;
}

// |c| above this counts the direction and the up axis as parallel.
constexpr float kParallelCosine = 0.999f;

} // namespace

cSqMatrix2f cSqMatrixCreate<2>::Identity() {
    return Diagonal<2>(1.0f);
}

cSqMatrix2f cSqMatrixCreate<2>::Scale(float sx, float sy) {
    cSqMatrix2f m = Diagonal<2>(0.0f);
    m(0, 0) = sx;
    m(1, 1) = sy;
    return m;
}

cSqMatrix2f cSqMatrixCreate<2>::Rotate(float a) {
    return Turn<2>(Identity(), 0, 1, a);
}

cSqMatrix3f cSqMatrixCreate<3>::Identity() {
    return Diagonal<3>(1.0f);
}

cSqMatrix3f cSqMatrixCreate<3>::Zero() {
    return Diagonal<3>(0.0f);
}

cSqMatrix3f cSqMatrixCreate<3>::Scale(float sx, float sy, float sz) {
    cSqMatrix3f m = Zero();
    m(0, 0) = sx;
    m(1, 1) = sy;
    m(2, 2) = sz;
    return m;
}

cSqMatrix3f cSqMatrixCreate<3>::RotateX(float a) {
    return Turn<3>(Identity(), 1, 2, a);
}

// Swapping the axis pair to (0, 2) would negate both sines and turn the other way. At a quarter
// turn the z row becomes (1, 0, 0).
cSqMatrix3f cSqMatrixCreate<3>::RotateY(float a) {
    // (2, 2) = cos a, (2, 0) = sin a, (0, 2) = -sin a, (0, 0) = cos a.
    return Turn<3>(Identity(), 2, 0, a);
}

cSqMatrix3f cSqMatrixCreate<3>::RotateZ(float a) {
    return Turn<3>(Identity(), 0, 1, a);
}

// The product RotateX(x) * RotateY(y) * RotateZ(z) written out, so a row vector is turned about x
// first and about z last.
cSqMatrix3f cSqMatrixCreate<3>::RotateXYZ(float x, float y, float z) {
    const float cx = Cos(x);
    const float sx = Sin(x);
    const float cy = Cos(y);
    const float sy = Sin(y);
    const float cz = Cos(z);
    const float sz = Sin(z);
    cSqMatrix3f m;
    m(0, 0) = cy * cz;
    m(0, 1) = cy * sz;
    m(0, 2) = -sy;
    m(1, 0) = sx * sy * cz - cx * sz;
    m(1, 1) = sx * sy * sz + cx * cz;
    m(1, 2) = sx * cy;
    m(2, 0) = cx * sy * cz + sx * sz;
    m(2, 1) = cx * sy * sz - sx * cz;
    m(2, 2) = cx * cy;
    return m;
}

// The rows are right, forward and up, so direction (0, 1, 0) with up (0, 0, 1) gives the identity.
// Both arguments need a non-zero length, because Normalized divides by it.
cSqMatrix3f cSqMatrixCreate<3>::LookAt(const cVector3f& direction, const cVector3f& up) {
    const cVector3f f = Normalized(direction);
    cVector3f u = Normalized(up);
    float c = Dot(f, u);
    if (std::fabs(c) > kParallelCosine) {
        // The largest component of f, x preferred over y and y over z on ties.
        int largest = 0;
        if (std::fabs(f[1]) > std::fabs(f[0])) {
            largest = 1;
        }
        if (std::fabs(f[2]) > std::fabs(f[largest])) {
            largest = 2;
        }
        // Either substitute is perpendicular to f and includes its largest component, so its
        // length cannot be zero for a unit f. For f = (0, 0, 1) it is (1, 0, 0).
        u = largest == 2 ? Normalized(cVector3f(f[2], 0.0f, -f[0]))
                         : Normalized(cVector3f(f[1], -f[0], 0.0f));
        // The old cosine belongs to the discarded up axis; kept, it would make the next step
        // subtract f from a vector that has no part along f.
        c = 0.0f;
    }
    const cVector3f perpendicularUp = Normalized(u - c * f);
    const cVector3f right = Normalized(Cross(f, perpendicularUp));
    const cVector3f finalUp = Normalized(Cross(right, f));
    cSqMatrix3f m;
    Copy(m.RowSlice(0), right);
    Copy(m.RowSlice(1), f);
    Copy(m.RowSlice(2), finalUp);
    return m;
}

cSqMatrix4f cSqMatrixCreate<4>::Identity() {
    return Diagonal<4>(1.0f);
}

cSqMatrix4f cSqMatrixCreate<4>::Zero() {
    return Diagonal<4>(0.0f);
}

cSqMatrix4f cSqMatrixCreate<4>::Translate(const cVector3f& t) {
    cSqMatrix4f m = Identity();
    m(3, 0) = t[0];
    m(3, 1) = t[1];
    m(3, 2) = t[2];
    return m;
}

} // namespace nVXNumerics
