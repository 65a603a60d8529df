/*
 * Converts rotations between quaternions, 3x3 matrices and Euler angles, and composes, compares
 * and blends them. Reading all three angles goes through the matrix: a quaternion is first
 * expanded to one, and the angles come from its elements, with a second formula where two of the
 * turns share an axis. Nothing is kept between calls, so the functions need no set-up and no
 * particular order.
 */
#include "numerics/VXQuaternion.h"

#include <bit>
#include <cmath>

namespace nVXNumerics {

namespace {

float Sqrt(float x) {
    return static_cast<float>(std::sqrt(static_cast<double>(x)));
}

// The signs of both arguments pick the quadrant, so results span -pi to pi and x may be 0.
float Atan2(float y, float x) {
    return static_cast<float>(std::atan2(static_cast<double>(y), static_cast<double>(x)));
}

// 100 times the float epsilon (0x37480000): below it MatrixToEuler is in gimbal lock.
constexpr float kEulerLockBound = std::bit_cast<float>(0x37480000u);
// 16 times kEulerLockBound (0x39480000), the bound of MatrixToEulerXZY.
constexpr float kEulerXZYLockBound = std::bit_cast<float>(0x39480000u);
// 1 - cos of the angle between two rotations below which Slerp interpolates linearly (0x3A83126F).
constexpr float kSlerpLinearBound = std::bit_cast<float>(0x3A83126Fu);

} // namespace

// All elements are read into locals before the first write, so q may be this object itself.
// Rescaling keeps rounding from building up over many products; it needs a product of nonzero
// length.
template <> cQuaternionf& cQuaternionf::operator*=(const cQuaternionf& q) {
    const float x1 = mElements[0];
    const float y1 = mElements[1];
    const float z1 = mElements[2];
    const float w1 = mElements[3];
    const float x2 = q[0];
    const float y2 = q[1];
    const float z2 = q[2];
    const float w2 = q[3];
    const float x = w1 * x2 + x1 * w2 + z1 * y2 - y1 * z2;
    const float y = w1 * y2 + y1 * w2 + x1 * z2 - z1 * x2;
    const float z = w1 * z2 + z1 * w2 + y1 * x2 - x1 * y2;
    const float w = w1 * w2 - x1 * x2 - y1 * y2 - z1 * z2;
    const float scale = 1.0f / Sqrt(x * x + y * y + z * z + w * w);
    mElements[0] = x * scale;
    mElements[1] = y * scale;
    mElements[2] = z * scale;
    mElements[3] = w * scale;
    return *this;
}

bool operator==(const cQuaternionf& a, const cQuaternionf& b) {
    if (cSliceOps<4>::AreEqualEpsilon(a, b)) {
        return true;
    }
    const cVector4f negated(-b[0], -b[1], -b[2], -b[3]);
    return cSliceOps<4>::AreEqualEpsilon(a, negated);
}

cSqMatrix3f QuaternionToMatrix(const cQuaternionf& q) {
    // Output element r of the rotation is the dot product with column r, so the coefficient table's row r
    // is the matrix's column r.
    const nVXQuaternionDetail::cRotationCoefficients r(q);
    cSqMatrix3f m;
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 3; ++row) {
            m(row, column) = r.m[column][row];
        }
    }
    return m;
}

cQuaternionf MatrixToQuaternion(const cSqMatrix3f& m) {
    float q[4];
    const float trace = m(0, 0) + m(1, 1) + m(2, 2);
    // For a unit quaternion the trace is 4w² - 1, so s is 2w; m(1, 2) - m(2, 1) is 4xw, which k =
    // 1/(4w) reduces to x. The identity has trace 3, giving s = 2 and w = 1.
    if (trace > 0.0f) {
        const float s = Sqrt(1.0f + trace);
        const float k = 0.5f / s;
        q[3] = 0.5f * s;
        q[0] = k * (m(1, 2) - m(2, 1));
        q[1] = k * (m(2, 0) - m(0, 2));
        q[2] = k * (m(0, 1) - m(1, 0));
    } else {
        // Here w may be near 0 and unfit as a divisor, so the largest diagonal element selects the
        // largest of x, y and z instead. A half turn about X has diagonal (1, -1, -1): i = 0, s =
        // 2, q = (1, 0, 0, 0).
        int i = m(1, 1) > m(0, 0) ? 1 : 0;
        if (m(2, 2) > m(i, i)) {
            i = 2;
        }
        // The cyclic order i, j, k gives m(j, k) - m(k, j) the right sign for w.
        const int j = (i + 1) % 3;
        const int k = (j + 1) % 3;
        const float s = Sqrt(m(i, i) - (m(j, j) + m(k, k)) + 1.0f);
        const float r = 0.5f / s;
        q[i] = 0.5f * s;
        q[j] = r * (m(j, i) + m(i, j));
        q[k] = r * (m(k, i) + m(i, k));
        q[3] = r * (m(j, k) - m(k, j));
    }
    // Removes the length error left by rounding or a slightly non-orthonormal matrix.
    const float scale = 1.0f / Sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    return cQuaternionf(cVector4f(q[0] * scale, q[1] * scale, q[2] * scale, q[3] * scale));
}

cQuaternionf EulerToQuaternion(const cVector3f& euler) {
    const double hx = static_cast<double>(euler[0] * 0.5f);
    const double hy = static_cast<double>(euler[1] * 0.5f);
    const double hz = static_cast<double>(euler[2] * 0.5f);
    const float cx = static_cast<float>(std::cos(hx));
    const float sx = static_cast<float>(std::sin(hx));
    const float cy = static_cast<float>(std::cos(hy));
    const float sy = static_cast<float>(std::sin(hy));
    const float cz = static_cast<float>(std::cos(hz));
    const float sz = static_cast<float>(std::sin(hz));
    // The product qz qy qx of the three single-axis quaternions, multiplied out.
    return cQuaternionf(cVector4f(cz * sx * cy - sz * cx * sy, cz * cx * sy + sz * sx * cy,
                                  sz * cx * cy - cz * sx * sy, cz * cx * cy + sz * sx * sy));
}

cVector3f QuaternionToEuler(const cQuaternionf& q) {
    return MatrixToEuler(QuaternionToMatrix(q));
}

cVector3f MatrixToEuler(const cSqMatrix3f& m) {
    // Row 0 is (cos y cos z, cos y sin z, -sin y), so c is |cos y| and y stays within a quarter
    // turn of 0.
    const float c = Sqrt(m(0, 0) * m(0, 0) + m(0, 1) * m(0, 1));
    const float y = Atan2(-m(0, 2), c);
    if (c > kEulerLockBound) {
        return cVector3f(Atan2(m(1, 2), m(2, 2)), y, Atan2(m(0, 1), m(0, 0)));
    }
    // Only a combination of the X and Z turns is determined here, so x carries all of it.
    return cVector3f(Atan2(-m(2, 1), m(1, 1)), y, 0.0f);
}

cVector3f MatrixToEulerXZY(const cSqMatrix3f& m) {
    // Row 0 is now (cos z cos y, sin z, -cos z sin y), so c is |cos z|.
    const float c = Sqrt(m(0, 2) * m(0, 2) + m(0, 0) * m(0, 0));
    const float z = Atan2(m(0, 1), c);
    if (c > kEulerXZYLockBound) {
        return cVector3f(Atan2(-m(2, 1), m(1, 1)), Atan2(-m(0, 2), m(0, 0)), z);
    }
    return cVector3f(Atan2(m(2, 0), -m(1, 0)), 0.0f, z);
}

float QuaternionToEulerZ(const cQuaternionf& q, const cVector3f& forward, const cVector3f& side) {
    const cVector3f a = forward * q;
    const cVector3f b = side * q;
    const float forwardLength = a[0] * a[0] + a[1] * a[1];
    const float sideLength = b[0] * b[0] + b[1] * b[1];
    cVector3f heading;
    // The lengths are squared, so 100 means a tenfold ratio. The strict test also keeps sideLength
    // above 0 for the division.
    if (sideLength > 100.0f * forwardLength) {
        // The rotated forward axis is nearly vertical: the heading is the side axis turned a quarter.
        heading = cVector3f(-b[1], b[0], 0.0f) / Sqrt(sideLength);
        if (Dot(a, heading) < 0.0f) {
            heading = -heading;
        }
    } else {
        if (forwardLength == 0.0f) {
            // Both rotated axes are vertical: there is no heading to measure.
            return 0.0f;
        }
        heading = cVector3f(a[0], a[1], 0.0f) / Sqrt(forwardLength);
    }
    // A quarter turn about Z takes forward to (-1, 0, 0), giving Atan2(1, 0), or pi/2.
    return Atan2(-heading[0], heading[1]);
}

cQuaternionf Slerp(float t, const cQuaternionf& a, const cQuaternionf& b) {
    cVector4f from(a);
    const cVector4f to(b);
    float c = Dot(from, to);
    // The shorter way round: a negated when a + b is shorter than a - b. A product with -1 negates
    // exactly and keeps the choice free of a branch that random inputs would mispredict.
    const float flip = SqrMag(from + to) < SqrMag(from - to) ? -1.0f : 1.0f;
    // After a flip, t = 0 yields -a, the same rotation as a.
    from = from * flip;
    c = c * flip;
    float k0;
    float k1;
    // Near c = 1 the sine divisor approaches 0; the linear branch avoids that and also catches a c
    // rounded above 1, which acos cannot take. For c = 0.5 and t = 0.5, both weights are sin 30° /
    // sin 60°, about 0.577.
    if (1.0f - c > kSlerpLinearBound) {
        const double angle = static_cast<double>(static_cast<float>(std::acos(static_cast<double>(c))));
        const float s = 1.0f / static_cast<float>(std::sin(angle));
        const float o = static_cast<float>(angle);
        k0 = s * static_cast<float>(std::sin(static_cast<double>((1.0f - t) * o)));
        k1 = s * static_cast<float>(std::sin(static_cast<double>(t * o)));
    } else {
        k0 = 1.0f - t;
        k1 = t;
    }
    return cQuaternionf(from * k0 + to * k1);
}

} // namespace nVXNumerics
