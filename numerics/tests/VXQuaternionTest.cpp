/*
 * Checks quaternions stored as x, y, z, w and their conversions to and from matrices and Euler
 * angles. Vectors are rows multiplied from the left, so in a product the left factor turns first.
 * Most tests take two routes to the same turn, such as quaternion and matrix, and compare the
 * rotated vectors or the angles within a tolerance. Exact bit comparisons are kept for results
 * that must come out without rounding differences or with a given sign of zero.
 */
#include "numerics/VXQuaternion.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <type_traits>

using namespace nVXNumerics;

namespace {

uint32_t Bits(float x) {
    return std::bit_cast<uint32_t>(x);
}

cQuaternionf Q(float x, float y, float z, float w) {
    return cQuaternionf(cVector4f(x, y, z, w));
}

// The turn by `angle` about a unit axis.
cQuaternionf AxisAngle(const cVector3f& axis, float angle) {
    // A turn by an angle stores the axis times the sine of half the angle, and the cosine of half
    // the angle as w. A quarter turn about X is therefore about (0.7071, 0, 0, 0.7071). Sine and
    // cosine are taken in double and rounded once.
    const float s = static_cast<float>(std::sin(angle * 0.5));
    return Q(axis[0] * s, axis[1] * s, axis[2] * s, static_cast<float>(std::cos(angle * 0.5)));
}

void ExpectNear(const cVector3f& a, const cVector3f& b, float tolerance) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(a[i], b[i], tolerance) << i;
    }
}

constexpr float kQuarter = 1.5707964f;

} // namespace

TEST(cQuaternion, HoldsXYZWOnly) {
    // Four floats and nothing more: a further member or a virtual function would change the size.
    static_assert(sizeof(cQuaternionf) == 4 * sizeof(float));
    static_assert(std::is_trivially_copyable_v<cQuaternionf>);
    cQuaternionf q;
    q.Set(cVector4f(1, 2, 3, 4));
    EXPECT_EQ(q.Elements()[0], 1.0f);
    EXPECT_EQ(q.Elements()[3], 4.0f);
    // The squares 1 + 4 + 9 + 16 add up to 30.
    EXPECT_EQ(Magnitude(q), static_cast<float>(std::sqrt(30.0)));
    float scaled[4];
    cSliceOps<4>::ProductScalar(scaled, q, 2.0f);
    EXPECT_EQ(scaled[2], 6.0f);
}

TEST(cQuaternion, ConjugateFlipsTheSignBits) {
    // Negation turns a zero into -0.0, whereas subtracting from zero would leave +0.0; the bit
    // checks tell the two apart. Comparison with == still takes the result as the identity.
    const cQuaternionf c = ~Q(0, 0, 0, 1);
    EXPECT_EQ(Bits(c[0]), 0x80000000u);
    EXPECT_EQ(Bits(c[1]), 0x80000000u);
    EXPECT_EQ(Bits(c[2]), 0x80000000u);
    EXPECT_EQ(c[3], 1.0f);
    EXPECT_TRUE(c == Q(0, 0, 0, 1));
}

TEST(cQuaternion, EqualityAcceptsTheNegatedQuaternion) {
    struct Case {
        const char* name;
        cQuaternionf a;
        cQuaternionf b;
        bool equal;
    };
    // Negating all four components gives the same turn, so both count as equal. Negating only the
    // vector part, as in the last case, gives the opposite turn and must compare as different.
    const Case kCases[] = {
        {"identity and its negation", Q(0, 0, 0, 1), Q(0, 0, 0, -1), true},
        {"x and y", Q(1, 0, 0, 0), Q(0, 1, 0, 0), false},
        {"negated turn", Q(0.6f, 0, 0, 0.8f), Q(-0.6f, -0.0f, 0, -0.8f), true},
        {"mixed signs", Q(0.6f, 0, 0, 0.8f), Q(-0.6f, 0, 0, 0.8f), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a == c.b, c.equal);
    }
}

TEST(cQuaternion, RotatesVectorsLikeItsMatrix) {
    struct Case {
        const char* name;
        cQuaternionf q;
        cVector3f in;
        cVector3f out;
    };
    const Case kCases[] = {
        {"quarter about X", AxisAngle(cVector3f(1, 0, 0), kQuarter), cVector3f(0, 1, 0), cVector3f(0, 0, 1)},
        {"quarter about Z", AxisAngle(cVector3f(0, 0, 1), kQuarter), cVector3f(1, 0, 0), cVector3f(0, 1, 0)},
        {"half about Y", AxisAngle(cVector3f(0, 1, 0), 3.1415927f), cVector3f(1, 0, 0), cVector3f(-1, 0, 0)},
        {"identity", Q(0, 0, 0, 1), cVector3f(1, 2, 3), cVector3f(1, 2, 3)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ExpectNear(c.in * c.q, c.out, 1e-6f);
        ExpectNear(c.in * QuaternionToMatrix(c.q), c.out, 1e-6f);
        float inPlace[3] = {c.out[0], c.out[1], c.out[2]};
        // The inverse product works on the array itself, so starting from the rotated vector it
        // has to bring back the original one.
        SliceInverseQuaternionProduct(inPlace, c.q);
        ExpectNear(cVector3f(inPlace[0], inPlace[1], inPlace[2]), c.in, 1e-6f);
    }
    // The matrix of a general turn maps every row vector exactly as the quaternion does.
    const cQuaternionf q = AxisAngle(Normalized(cVector3f(1, -2, 0.5f)), 0.7f);
    const cVector3f v(0.3f, -4, 2);
    ExpectNear(v * QuaternionToMatrix(q), v * q, 1e-5f);
    EXPECT_TRUE(QuaternionToMatrix(Q(0, 0, 0, 1)) == cSqMatrixCreate<3>::Identity());
}

TEST(cQuaternion, MatrixConversionBranches) {
    // The identity has trace 3 and each of the half turns below has trace -1, so the identity
    // covers the other branch.
    const cQuaternionf identity = MatrixToQuaternion(cSqMatrixCreate<3>::Identity());
    EXPECT_EQ(Bits(identity[0]), 0u);
    EXPECT_EQ(identity[3], 1.0f);
    // Trace -1: the second branch with i = 0, exactly (1, 0, 0, 0).
    const cQuaternionf halfX = MatrixToQuaternion(cSqMatrixCreate<3>::Scale(1, -1, -1));
    EXPECT_EQ(Bits(halfX[0]), Bits(1.0f));
    EXPECT_EQ(Bits(halfX[1]), 0u);
    EXPECT_EQ(Bits(halfX[2]), 0u);
    EXPECT_EQ(Bits(halfX[3]), 0u);
    // i = 1 and i = 2.
    EXPECT_TRUE(MatrixToQuaternion(cSqMatrixCreate<3>::Scale(-1, 1, -1)) == Q(0, 1, 0, 0));
    // Half turns about Y and Z have their single 1 at diagonal index 1 and 2, and that component
    // of the quaternion becomes 1.
    EXPECT_TRUE(MatrixToQuaternion(cSqMatrixCreate<3>::Scale(-1, -1, 1)) == Q(0, 0, 1, 0));

    // Round trips through the matrix, over both branches.
    const float angles[] = {0.2f, 1.0f, 2.5f, 3.0f, 3.1f};
    const cVector3f axes[] = {cVector3f(1, 0, 0), cVector3f(0, 1, 0), Normalized(cVector3f(1, 1, 1)),
                              Normalized(cVector3f(-2, 0.5f, 1))};
    for (float angle : angles) {
        for (const cVector3f& axis : axes) {
            const cQuaternionf q = AxisAngle(axis, angle);
            const cQuaternionf back = MatrixToQuaternion(QuaternionToMatrix(q));
            // q and -q are the same turn; the conversion may give either.
            const float sign = Dot(back, q) < 0 ? -1.0f : 1.0f;
            for (int i = 0; i < 4; ++i) {
                EXPECT_NEAR(sign * back[i], q[i], 2e-6f) << angle << " " << i;
            }
        }
    }
}

TEST(cQuaternion, CompositionAppliesThisFirstAndRenormalises) {
    const cQuaternionf first = AxisAngle(cVector3f(1, 0, 0), kQuarter);
    const cQuaternionf second = AxisAngle(cVector3f(0, 0, 1), kQuarter);
    cQuaternionf both = first;
    // The quaternion on the left of *= turns first. The first turn takes (0, 1, 0) to (0, 0, 1),
    // and the second, about Z, leaves it there; in the other order the result would be (-1, 0, 0).
    both *= second;
    const cVector3f v(0, 1, 0);
    ExpectNear(v * both, (v * first) * second, 1e-6f);
    ExpectNear(v * both, v * (QuaternionToMatrix(first) * QuaternionToMatrix(second)), 1e-6f);
    cQuaternionf scaled = Q(0, 0, 0, 2);
    scaled *= Q(0, 0, 0, 3);
    // The plain product would have w = 2 * 3 = 6; scaling back to unit length makes it 1.
    EXPECT_EQ(scaled[3], 1.0f);
}

TEST(cQuaternion, EulerAnglesRoundTripOverAGrid) {
    // All values lie strictly within a quarter turn of zero, about 1.5708. The middle angle of
    // each order has to stay in that range for the same three angles to come back.
    const float values[] = {-1.4f, -0.7f, 0.0f, 0.1f, 0.9f, 1.3f};
    for (float x : values) {
        for (float y : values) {
            for (float z : values) {
                SCOPED_TRACE(testing::Message() << x << " " << y << " " << z);
                const cVector3f euler(x, y, z);
                ExpectNear(MatrixToEuler(cSqMatrixCreate<3>::RotateXYZ(x, y, z)), euler, 2e-6f);
                ExpectNear(QuaternionToEuler(EulerToQuaternion(euler)), euler, 5e-6f);
                // The quaternion of the angles is the turn of their matrix.
                ExpectNear(cVector3f(1, 2, 3) * EulerToQuaternion(euler),
                           cVector3f(1, 2, 3) * cSqMatrixCreate<3>::RotateXYZ(x, y, z), 1e-5f);
                // Turn about X, then Z, then Y.
                const cSqMatrix3f xzy = cSqMatrixCreate<3>::RotateX(x) * cSqMatrixCreate<3>::RotateZ(y) *
                                        cSqMatrixCreate<3>::RotateY(z);
                // The result is ordered by axis, not by the order of the turns. Here y was the
                // turn about Z and z the turn about Y, so the expected vector is (x, z, y).
                ExpectNear(MatrixToEulerXZY(xzy), cVector3f(x, z, y), 5e-6f);
            }
        }
    }
    ExpectNear(MatrixToEuler(cSqMatrixCreate<3>::RotateXYZ(0.1f, 0.2f, 0.3f)), cVector3f(0.1f, 0.2f, 0.3f),
               1e-6f);
}

TEST(cQuaternion, EulerGimbalLock) {
    struct Case {
        const char* name;
        float x;
        float z;
    };
    const Case kCases[] = {{"x and z", 0.5f, 0.2f}, {"z only", 0.0f, 0.4f}, {"x only", -0.3f, 0.0f}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // With a quarter turn about Y the X and Z turns act about the same axis, so only their
        // difference can be recovered. The conversion sets z to 0 and puts the difference into x:
        // 0.5 and 0.2 come back as 0.3 and 0.
        const cVector3f e = MatrixToEuler(cSqMatrixCreate<3>::RotateXYZ(c.x, kQuarter, c.z));
        EXPECT_EQ(Bits(e[2]), 0u);
        EXPECT_NEAR(e[0], c.x - c.z, 1e-6f);
        EXPECT_NEAR(e[1], kQuarter, 1e-6f);
    }
    // In the X, Z, Y order the lock is at a quarter turn about Z, and y becomes 0.
    const cSqMatrix3f xzy = cSqMatrixCreate<3>::RotateX(0.3f) * cSqMatrixCreate<3>::RotateZ(kQuarter) *
                            cSqMatrixCreate<3>::RotateY(0.2f);
    const cVector3f e = MatrixToEulerXZY(xzy);
    EXPECT_EQ(Bits(e[1]), 0u);
    EXPECT_NEAR(e[2], kQuarter, 1e-6f);
}

TEST(cQuaternion, ArcFunctionsAreDoublePrecisionRoundedToFloat) {
    // atan2 at an argument where the single-precision function rounds the other way.
    const float a = std::bit_cast<float>(0x3C243CA9u);
    cSqMatrix3f m = cSqMatrixCreate<3>::Identity();
    // With m(0, 0) still 1, this single element makes the z angle atan2(a, 1). The exact
    // comparison below fails if the arc function is evaluated in float.
    m(0, 1) = a;
    EXPECT_EQ(MatrixToEuler(m)[2], static_cast<float>(std::atan2(static_cast<double>(a), 1.0)));
}

TEST(cQuaternion, HeadingAboutZ) {
    const cVector3f forward(0, 1, 0);
    const cVector3f side(1, 0, 0);
    // The heading is the turn about Z that takes the forward axis to its rotated direction, so the
    // identity gives 0 and a turn about Z gives back its own signed angle.
    EXPECT_EQ(QuaternionToEulerZ(Q(0, 0, 0, 1), forward, side), 0.0f);
    EXPECT_NEAR(QuaternionToEulerZ(AxisAngle(cVector3f(0, 0, 1), kQuarter), forward, side), kQuarter, 1e-6f);
    EXPECT_NEAR(QuaternionToEulerZ(AxisAngle(cVector3f(0, 0, 1), -0.5f), forward, side), -0.5f, 1e-6f);
    // Forward tipped nearly straight up: the heading comes from the side axis.
    const cQuaternionf pitchedUp = AxisAngle(cVector3f(1, 0, 0), 1.56f);
    cQuaternionf pitchedAndTurned = pitchedUp;
    pitchedAndTurned *= AxisAngle(cVector3f(0, 0, 1), 0.3f);
    EXPECT_NEAR(QuaternionToEulerZ(pitchedAndTurned, forward, side), 0.3f, 1e-5f);
    // Both rotated axes vertical: 0 instead of a division by zero.
    const float heading = QuaternionToEulerZ(Q(0, 0, 0, 1), cVector3f(0, 0, 1), cVector3f(0, 0, -2));
    EXPECT_EQ(heading, 0.0f);
}

TEST(cQuaternion, SlerpEnds) {
    const cQuaternionf a = AxisAngle(cVector3f(0, 0, 1), 0.2f);
    const cQuaternionf b = AxisAngle(cVector3f(0, 0, 1), 1.4f);
    EXPECT_TRUE(Slerp(0.0f, a, b) == a);
    EXPECT_TRUE(Slerp(1.0f, a, b) == b);
    // Halfway between turns of 0.2 and 1.4 lies 0.8, and a quaternion stores half the angle, hence
    // the sine and cosine of 0.4.
    const cQuaternionf middle = Slerp(0.5f, a, b);
    EXPECT_NEAR(middle[2], std::sin(0.4), 1e-6);
    EXPECT_NEAR(middle[3], std::cos(0.4), 1e-6);

    // The shorter way: with b negated the same rotations come out, from -a.
    const cQuaternionf negatedB = Q(-b[0], -b[1], -b[2], -b[3]);
    // The dot product of a and the negated b is negative, so the path starts from -a and ends at
    // the given second quaternion, never from a itself.
    const cQuaternionf start = Slerp(0.0f, a, negatedB);
    EXPECT_NEAR(start[3], -a[3], 1e-6f);
    EXPECT_NEAR(Slerp(0.5f, a, negatedB)[2], -middle[2], 1e-6f);

    // From q to -q both ends are -q, and so is every point between.
    const cQuaternionf q = AxisAngle(Normalized(cVector3f(1, 2, 3)), 0.9f);
    const cQuaternionf minusQ = Q(-q[0], -q[1], -q[2], -q[3]);
    for (float t : {0.0f, 0.1f, 0.25f, 0.5f, 0.77f, 1.0f}) {
        SCOPED_TRACE(t);
        const cQuaternionf r = Slerp(t, q, minusQ);
        EXPECT_TRUE(cSliceOps<4>::AreEqualEpsilon(r, minusQ));
    }
    // Nearly equal rotations interpolate linearly.
    const cQuaternionf close = AxisAngle(cVector3f(0, 0, 1), 0.2001f);
    // The angles differ by only 0.0001. The comparison is exact, so the blend has to weight the
    // ends by 0.75 and 0.25 and must not change the result afterwards.
    const cQuaternionf linear = Slerp(0.25f, a, close);
    EXPECT_EQ(linear[3], a[3] * 0.75f + close[3] * 0.25f);
}
