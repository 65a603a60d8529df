/*
 * Checks the fixed-size vectors: their memory layout, element access, operators and the functions
 * that work on slices. A slice may be a vector, a row or column of a matrix or a plain array, so
 * several tests move values between these and look at the raw elements afterwards. Results are
 * mostly compared exactly, as the inputs are small whole numbers or the expected value repeats the
 * same float operation.
 */
#include "numerics/VXVector.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <type_traits>

#include "numerics/VXSqMatrix.h"

using namespace nVXNumerics;

namespace {

// Compares bit patterns, so 0.0f and -0.0f count as different, unlike with the vectors' own ==.
void ExpectBits(const cVector3f& v, float x, float y, float z) {
    EXPECT_EQ(std::bit_cast<uint32_t>(v[0]), std::bit_cast<uint32_t>(x));
    EXPECT_EQ(std::bit_cast<uint32_t>(v[1]), std::bit_cast<uint32_t>(y));
    EXPECT_EQ(std::bit_cast<uint32_t>(v[2]), std::bit_cast<uint32_t>(z));
}

} // namespace

TEST(cVector, HoldsOnlyItsElements) {
    static_assert(sizeof(cVector2f) == 2 * sizeof(float));
    static_assert(sizeof(cVector3f) == 3 * sizeof(float));
    static_assert(sizeof(cVector4f) == 4 * sizeof(float));
    static_assert(sizeof(cVector2i) == 2 * sizeof(int32_t));
    static_assert(sizeof(cVector4i) == 4 * sizeof(int32_t));
    static_assert(std::is_trivially_copyable_v<cVector3f>);
    // A trivial default constructor sets nothing: a vector declared without arguments holds
    // indeterminate values until it is filled.
    static_assert(std::is_trivially_default_constructible_v<cVector3f>);
    static_assert(std::is_standard_layout_v<cVector3f>);

    // An array of vectors is a plain array of floats.
    const cVector3f points[2] = {cVector3f(1, 2, 3), cVector3f(4, 5, 6)};
    float raw[6];
    std::memcpy(raw, points, sizeof(points));
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(raw[i], static_cast<float>(i + 1));
    }
    const cVector2i position(-3, 7);
    EXPECT_EQ(position[0], -3);
    EXPECT_EQ(position(1), 7);
}

TEST(cVector, ConstructsAndAccessesElements) {
    const cVector3f same(2.5f);
    ExpectBits(same, 2.5f, 2.5f, 2.5f);
    cVector4f v(1, 2, 3, 4);
    v[3] = 9;
    v(0) = -1;
    EXPECT_EQ(v(3), 9);
    EXPECT_EQ(v[0], -1);
    const cVector4f copy(v);
    EXPECT_EQ(copy[3], 9);
}

TEST(cVector, BuildsFromAStridedMatrixSlice) {
    cSqMatrix3f m;
    for (int i = 0; i < 9; ++i) {
        m.Elements()[i] = static_cast<float>(i);
    }
    // The slice starting at element 1 with stride 3: row 1.
    const cVector3f row(m.RowSlice(1));
    ExpectBits(row, 1, 4, 7);
    // Copy initialisation compiles only while the conversion from a slice stays implicit.
    const cVector3f column = m.ColumnSlice(2);
    ExpectBits(column, 6, 7, 8);
}

TEST(cVector, EqualityIsTolerantAndStopsAtTheFirstDifference) {
    const cVector3f a(1, 2, 3);
    EXPECT_TRUE(a == a);
    EXPECT_TRUE(cVector3f(0.0f, 1, 2) == cVector3f(-0.0f, 1, 2));
    float near = 3;
    // Floats between 2 and 4 lie 2^-22 apart, so 31 steps end about 7.4e-6 above 3. That is the
    // last value still equal to 3; one step more is a difference.
    for (int i = 0; i < 31; ++i) {
        near = std::nextafter(near, 10.0f);
    }
    EXPECT_TRUE(cVector3f(1, 2, near) == a);
    EXPECT_FALSE(cVector3f(1, 2, std::nextafter(near, 10.0f)) == a);
    EXPECT_FALSE(cVector3f(1.5f, 2, 3) == a);
    EXPECT_TRUE(cVector3f(1.5f, 2, 3) != a);
}

TEST(cVector, ArithmeticIsElementWise) {
    cVector3f v(1, 2, 3);
    v += cVector3f(1, 1, 1);
    ExpectBits(v, 2, 3, 4);
    v -= cVector3f(2, 2, 2);
    ExpectBits(v, 0, 1, 2);
    ExpectBits(v * 2.0f, 0, 2, 4);
    ExpectBits(2.0f * v, 0, 2, 4);
    // Negation flips the sign of a zero too; computing 0 - v would give +0.0f for the first
    // element.
    ExpectBits(-v, -0.0f, -1, -2);
    ExpectBits(cVector3f(1, 2, 3) + cVector3f(4, 5, 6), 5, 7, 9);
    ExpectBits(cVector3f(1, 2, 3) - cVector3f(4, 5, 6), -3, -3, -3);

    // Division is a true division per element, not a product with 1 / s.
    const float x = 1.0f;
    const float s = 3.0f;
    // The third element tells the two apart: 10.0f * (1.0f / 3.0f) rounds to the float just above
    // 10.0f / 3.0f.
    ExpectBits(cVector3f(x, 2, 10) / s, x / s, 2.0f / s, 10.0f / s);
    cVector3f divided(10, 10, 10);
    divided /= 3.0f;
    ExpectBits(divided, 10.0f / 3.0f, 10.0f / 3.0f, 10.0f / 3.0f);
    // Nothing checks the divisor.
    const cVector3f byZero = cVector3f(1, -1, 0) / 0.0f;
    // IEEE division gives an infinity with the sign of the dividend, and NaN for 0 / 0.
    EXPECT_TRUE(std::isinf(byZero[0]) && byZero[0] > 0);
    EXPECT_TRUE(std::isinf(byZero[1]) && byZero[1] < 0);
    EXPECT_TRUE(std::isnan(byZero[2]));
}

TEST(cVector, SliceFunctions) {
    const cVector3f a(1, -2, 3);
    const cVector3f b(4, 5, -6);
    EXPECT_EQ(Dot(a, b), 4.0f - 10.0f - 18.0f);
    EXPECT_EQ(Dot(cVector4f(1, 2, 3, 4), cVector4f(1, 1, 1, 1)), 10.0f);
    EXPECT_EQ(SqrMag(a), 14.0f);
    ExpectBits(Sum(a, 1.0f), 2, -1, 4);
    ExpectBits(Product(a, 2.0f), 2, -4, 6);
    ExpectBits(Abs(a), 1, 2, 3);
    ExpectBits(Cross(cVector3f(1, 0, 0), cVector3f(0, 1, 0)), 0, 0, 1);
    // The expected values are 12 - 15 = -3, 12 + 6 = 18 and 5 + 8 = 13.
    ExpectBits(Cross(a, b), -2.0f * -6.0f - 3.0f * 5.0f, 3.0f * 4.0f - 1.0f * -6.0f,
               1.0f * 5.0f - -2.0f * 4.0f);

    cVector3f filled;
    Fill(filled, 7.0f);
    ExpectBits(filled, 7, 7, 7);

    // Copy into a matrix column and from a matrix column into a row.
    cSqMatrix3f m;
    Fill(m.ColumnSlice(0), 0.0f);
    Fill(m.ColumnSlice(1), 0.0f);
    Fill(m.ColumnSlice(2), 0.0f);
    Copy(m.ColumnSlice(1), a);
    EXPECT_EQ(m.Elements()[3], 1.0f);
    EXPECT_EQ(m.Elements()[4], -2.0f);
    EXPECT_EQ(m.Elements()[5], 3.0f);
    // Source and destination overlap: column 1 is elements 3, 4, 5 and row 0 is elements 0, 3, 6.
    // Element 3 has to be read as the first source value before -2 is written to it, which copying
    // in rising index order does; the reverse order would leave -2 in element 0.
    cSliceOps<3>::Assign(m.RowSlice(0), m.ColumnSlice(1));
    ExpectBits(cVector3f(m.RowSlice(0)), 1, -2, 3);

    // Assign into a longer plain array leaves the rest alone.
    float four[4] = {9, 9, 9, 9};
    // The template argument sets how many elements are written, not the length of the array.
    cSliceOps<3>::Assign(four, a);
    EXPECT_EQ(four[2], 3.0f);
    EXPECT_EQ(four[3], 9.0f);

    float scaled[4];
    cSliceOps<4>::ProductScalar(scaled, cVector4f(1, 2, 3, 4), 0.5f);
    EXPECT_EQ(scaled[3], 2.0f);
    EXPECT_TRUE(cSliceOps<3>::AreEqualEpsilon(a, cVector3f(1, -2, 3)));
}

TEST(cVector, MagnitudeIsTakenInDoublePrecision) {
    // sqrt is correctly rounded in both precisions, so compare with the double result directly and
    // check a value whose float square sum is not a perfect square.
    const cVector3f v(1, 2, 2);
    EXPECT_EQ(Magnitude(v), 3.0f);
    const cVector3f w(0.1f, 0.2f, 0.3f);
    // The squares are summed in float; only the root is taken in double, and its result is rounded
    // back to float.
    EXPECT_EQ(Magnitude(w), static_cast<float>(std::sqrt(static_cast<double>(SqrMag(w)))));
}

TEST(cVector, HasElementGreaterThanTestsInIndexOrder) {
    struct Case {
        const char* name;
        cVector3f a;
        cVector3f b;
        bool greater;
    };
    // One strictly greater element at the same index is enough, whatever the others are: in
    // "last", 4 > 3 decides although 0 < 1 twice. Comparisons with NaN are false, so NaN never
    // counts as greater.
    const Case kCases[] = {
        {"none", cVector3f(1, 2, 3), cVector3f(1, 2, 3), false},
        {"first", cVector3f(2, 0, 0), cVector3f(1, 5, 5), true},
        {"last", cVector3f(0, 0, 4), cVector3f(1, 1, 3), true},
        {"all smaller", cVector3f(-1, -1, -1), cVector3f(0, 0, 0), false},
        {"nan", cVector3f(NAN, NAN, NAN), cVector3f(0, 0, 0), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HasElementGreaterThan(c.a, c.b), c.greater);
    }
}
