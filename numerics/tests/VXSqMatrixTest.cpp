/*
 * Checks the square matrix, its LU decomposition, its inverse and its builders against worked
 * values and against each other. Elements lie column after column, so (i, j) of an N x N matrix is
 * Elements()[j * N + i], and vectors are rows multiplied from the left, so the left factor of a
 * product acts first. Results that must come from the same float operations are compared bit by
 * bit, others exactly where the numbers allow it or within a tolerance.
 */
#include "numerics/VXSqMatrix.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <random>
#include <type_traits>

using namespace nVXNumerics;

namespace {

using cLU3 = cLUDecomposition<3, cTypeTraits<float>>;
using cLU4 = cLUDecomposition<4, cTypeTraits<float>>;

// Writing through the row slices lets the arguments read like the written matrix although storage
// runs down the columns: the second number of r0 lands in Elements()[3].
cSqMatrix3f FromRows(const cVector3f& r0, const cVector3f& r1, const cVector3f& r2) {
    cSqMatrix3f m;
    Copy(m.RowSlice(0), r0);
    Copy(m.RowSlice(1), r1);
    Copy(m.RowSlice(2), r2);
    return m;
}

// The squared term keeps the elements from changing evenly; start - i alone would give a matrix of
// rank 2 at most, which has no inverse. With start 1 the first elements are 1, 1, 3, 0, -1. The
// starts used here give small whole numbers or halves, so sums of their products are exact in
// float.
cSqMatrix4f Sequence4(float start) {
    cSqMatrix4f m;
    for (int i = 0; i < 16; ++i) {
        m.Elements()[i] = start + static_cast<float>(i * i % 7) - static_cast<float>(i);
    }
    return m;
}

// Exact comparison of every element.
template <int N>
void ExpectSameBits(const cSqMatrix<N, cTypeTraits<float>>& a, const cSqMatrix<N, cTypeTraits<float>>& b) {
    // Bit patterns tell 0.0f from -0.0f, which == on floats would accept, and let a NaN match its
    // own pattern.
    for (int i = 0; i < N * N; ++i) {
        EXPECT_EQ(std::bit_cast<uint32_t>(a.Elements()[i]), std::bit_cast<uint32_t>(b.Elements()[i])) << i;
    }
}

template <int N>
void ExpectNear(const cSqMatrix<N, cTypeTraits<float>>& a, const cSqMatrix<N, cTypeTraits<float>>& b,
                float tolerance) {
    for (int i = 0; i < N * N; ++i) {
        EXPECT_NEAR(a.Elements()[i], b.Elements()[i], tolerance) << i;
    }
}

} // namespace

TEST(cSqMatrix, StorageIsColumnAfterColumn) {
    static_assert(sizeof(cSqMatrix3f) == 9 * sizeof(float));
    static_assert(sizeof(cSqMatrix4f) == 16 * sizeof(float));
    static_assert(std::is_trivially_copyable_v<cSqMatrix4f>);
    cSqMatrix3f m;
    m(1, 2) = 5.0f;
    EXPECT_EQ(m.Elements()[2 * 3 + 1], 5.0f);
    EXPECT_EQ(m.ColumnSlice(2)[1], 5.0f);
    EXPECT_EQ(m.RowSlice(1)[2], 5.0f);
    const cSqMatrix3f& constant = m;
    // Slices are views into the matrix, not copies: row 1 starts at element 1 and column 2 at
    // element 2 * 3 = 6, for a const matrix too.
    EXPECT_EQ(constant.RowSlice(1).Elements(), m.Elements() + 1);
    EXPECT_EQ(constant.ColumnSlice(2).Elements(), m.Elements() + 6);
}

TEST(cSqMatrix, ProductsApplyTheLeftOperandFirst) {
    const cSqMatrix3f a = cSqMatrixCreate<3>::RotateX(0.3f);
    const cSqMatrix3f b = cSqMatrixCreate<3>::Scale(1, 2, 3);
    const cVector3f v(1, 1, 1);
    // Swapped factors would show here, since a turn about x and unequal scales of y and z do not
    // commute. The two routes round differently, hence the tolerance.
    const cVector3f stepwise = (v * a) * b;
    const cVector3f combined = v * (a * b);
    EXPECT_NEAR(stepwise[0], combined[0], 1e-6f);
    EXPECT_NEAR(stepwise[1], combined[1], 1e-6f);
    EXPECT_NEAR(stepwise[2], combined[2], 1e-6f);

    // Element (i, j) is the sum over k of A(i, k) B(k, j).
    const cSqMatrix4f p = Sequence4(1.0f);
    const cSqMatrix4f q = Sequence4(-2.0f);
    const cSqMatrix4f product = p * q;
    for (int i = 0; i < 4; ++i) {
        for (int j = 0; j < 4; ++j) {
            const float expected =
                p(i, 0) * q(0, j) + p(i, 1) * q(1, j) + p(i, 2) * q(2, j) + p(i, 3) * q(3, j);
            // Both factors hold small whole numbers, so the sum is exact in whatever order the
            // product adds its terms.
            EXPECT_EQ(product(i, j), expected) << i << "," << j;
        }
    }
    cSqMatrix4f inPlace = p;
    inPlace *= q;
    ExpectSameBits(inPlace, product);
    cSqMatrix4f squared = p;
    // Both operands are the same object, so the product must not read elements it has already
    // overwritten.
    squared *= squared;
    ExpectSameBits(squared, p * p);

    cSqMatrix3f sum = a;
    sum += b;
    sum -= b;
    EXPECT_TRUE(sum == a);
}

TEST(cSqMatrix, ColumnAndRowSliceProducts) {
    const cSqMatrix3f m = FromRows(cVector3f(1, 2, 3), cVector3f(4, 5, 6), cVector3f(7, 8, 9));
    cVector3f rowTimes;
    // Row vector times matrix, one dot product per column: the first element is 1 - 7 = -6.
    cMatrixColumnOps<3>::SliceMatrixProduct(rowTimes, cVector3f(1, 0, -1), m);
    EXPECT_EQ(rowTimes, cVector3f(-6, -6, -6));
    cVector3f timesColumn;
    // Matrix times column vector, one dot product per row: the first element is 1 - 3 = -2.
    cMatrixRowOps<3>::SliceMatrixProduct(timesColumn, cVector3f(1, 0, -1), m);
    EXPECT_EQ(timesColumn, cVector3f(-2, -2, -2));
}

TEST(cSqMatrix, TransposeTurnsColumnsIntoRows) {
    const cSqMatrix4f a = Sequence4(3.0f);
    const cSqMatrix4f t = Transpose(a);
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(cVector4f(t.RowSlice(i)), cVector4f(a.ColumnSlice(i)));
    }
    const cSqMatrix3f b = FromRows(cVector3f(1, 2, 3), cVector3f(4, 5, 6), cVector3f(7, 8, 9));
    EXPECT_EQ(cVector3f(Transpose(b).RowSlice(0)), cVector3f(1, 4, 7));
}

TEST(cSqMatrix, EqualityComparesColumnsTolerantly) {
    const cSqMatrix3f a = cSqMatrixCreate<3>::RotateXYZ(0.1f, 0.2f, 0.3f);
    cSqMatrix3f b = a;
    EXPECT_TRUE(a == b);
    // One representable step from about 0.975 still counts as equal, while the 0.01 added below
    // does not.
    b(2, 2) = std::nextafter(b(2, 2), 2.0f);
    EXPECT_TRUE(a == b);
    b(2, 2) += 0.01f;
    EXPECT_FALSE(a == b);
}

TEST(cLUDecomposition, PivotsAsDescribed) {
    const cSqMatrix3f m = FromRows(cVector3f(1, 0, 0), cVector3f(2, 1, 0), cVector3f(0, 0, 1));
    const cLU3 lu(m);
    // The first column swaps rows 0 and 1; the second swaps nothing.
    EXPECT_EQ(lu.Permutation(0), 1);
    EXPECT_EQ(lu.Permutation(1), 0);
    EXPECT_EQ(lu.Permutation(2), 2);
    // The pivots are 2, -0.5 and 1 with product -1; the one row swap turns the sign.
    EXPECT_EQ(lu.Determinant(), 1.0f);
    // Multiplier of row 0 below the pivot 2, and the reduced element.
    EXPECT_EQ(lu.Matrix()(0, 0), 0.5f);
    // This is 0 - 0.5 * 1. Both values are found at row 0, where that row stood before the swap,
    // so the factors stay at their unswapped rows and have to be read by way of the permutation.
    EXPECT_EQ(lu.Matrix()(0, 1), -0.5f);

    // Ties keep the earlier row.
    const cLU3 tie(FromRows(cVector3f(2, 1, 0), cVector3f(-2, 0, 1), cVector3f(1, 1, 1)));
    // The tie is one of magnitude, 2 against -2: a later row needs a strictly larger absolute
    // value to become the pivot.
    EXPECT_EQ(tie.Permutation(0), 0);
}

TEST(cLUDecomposition, SolvesLinearSystems) {
    const cSqMatrix3f a = FromRows(cVector3f(2, 1, -1), cVector3f(-3, -1, 2), cVector3f(-2, 1, 2));
    const cLU3 lu(a);
    // Rows of a as equations: 2x + y - z = 8, -3x - y + 2z = -11, -2x + y + 2z = -3 → (2, 3, -1).
    const cVector3f x = lu.Solve(cVector3f(8, -11, -3));
    EXPECT_NEAR(x[0], 2.0f, 1e-5f);
    EXPECT_NEAR(x[1], 3.0f, 1e-5f);
    EXPECT_NEAR(x[2], -1.0f, 1e-5f);
    EXPECT_NEAR(lu.Determinant(), -1.0f, 1e-6f);

    // Solving all unit vectors at once gives exactly the values of the single solves.
    const cSqMatrix4f b = Sequence4(0.5f);
    const cLU4 lu4(b);
    const cSqMatrix4f all = lu4.SolveUnitVectors();
    for (int c = 0; c < 4; ++c) {
        cVector4f e(0.0f);
        e[c] = 1.0f;
        const cVector4f single = lu4.Solve(e);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(std::bit_cast<uint32_t>(all(i, c)), std::bit_cast<uint32_t>(single[i]))
                << c << "," << i;
        }
    }
}

TEST(cSqMatrix, InverseThroughLU) {
    struct Case {
        const char* name;
        cSqMatrix4f m;
    };
    // Becomes a quarter turn about z with the translation in the bottom row. The zero at (0, 0)
    // cannot serve as a pivot, so this case forces a row swap.
    cSqMatrix4f rigid = cSqMatrixCreate<4>::Translate(cVector3f(1, -2, 3));
    rigid(0, 0) = 0;
    rigid(0, 1) = 1;
    rigid(1, 0) = -1;
    rigid(1, 1) = 0;
    const Case kCases[] = {{"sequence", Sequence4(0.5f)}, {"rigid", rigid}, {"scaled", Sequence4(10.0f)}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ExpectNear(c.m * Inverse(c.m), cSqMatrixCreate<4>::Identity(), 1e-4f);
        ExpectNear(Inverse(c.m) * c.m, cSqMatrixCreate<4>::Identity(), 1e-4f);
    }
    const cSqMatrix3f a = FromRows(cVector3f(4, 7, 2), cVector3f(3, 6, 1), cVector3f(2, 5, 3));
    ExpectNear(a * Inverse(a), cSqMatrixCreate<3>::Identity(), 1e-5f);
}

TEST(cSqMatrix, SingularMatricesInvertToZeros) {
    struct Case {
        const char* name;
        int zeroColumn;
    };
    const Case kCases[] = {{"first column", 0}, {"middle column", 1}, {"last column", 3}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cSqMatrix4f m = Sequence4(2.0f);
        Fill(m.ColumnSlice(c.zeroColumn), 0.0f);
        // The extra parentheses keep the comma between the template arguments from splitting the
        // macro argument. The determinant has to be exactly 0, not merely small, for Inverse to
        // return zeros.
        EXPECT_EQ((cLUDecomposition<4, cTypeTraits<float>>(m).Determinant()), 0.0f);
        const cSqMatrix4f inverse = Inverse(m);
        for (int i = 0; i < 16; ++i) {
            // 0u is the pattern of +0.0f; a -0.0f would fail.
            EXPECT_EQ(std::bit_cast<uint32_t>(inverse.Elements()[i]), 0u) << i;
        }
    }
    // Two equal rows.
    const cSqMatrix3f repeated = FromRows(cVector3f(1, 2, 3), cVector3f(1, 2, 3), cVector3f(0, 1, 0));
    // Subtracting the first row once from its twin leaves exact zeros, so rounding cannot hide the
    // singularity.
    EXPECT_EQ(Inverse(repeated)(1, 1), 0.0f);
    // A tiny determinant is not zero: the large inverse comes back.
    const cSqMatrix3f tiny = cSqMatrixCreate<3>::Scale(1e-12f, 1, 1);
    EXPECT_FLOAT_EQ(Inverse(tiny)(0, 0), 1e12f);
}

TEST(cSqMatrixCreate, BuildersFollowTheRowVectorConvention) {
    const cSqMatrix4f t = cSqMatrixCreate<4>::Translate(cVector3f(1, 2, 3));
    EXPECT_EQ(t.Elements()[3], 1.0f);
    EXPECT_EQ(t.Elements()[7], 2.0f);
    EXPECT_EQ(t.Elements()[11], 3.0f);
    // The translation is the bottom row, which the last component of a row vector scales: 1 moves
    // a point, 0 leaves a direction as it was.
    EXPECT_EQ(cVector4f(0, 0, 0, 1) * t, cVector4f(1, 2, 3, 1));
    EXPECT_EQ(cVector4f(1, 1, 1, 0) * t, cVector4f(1, 1, 1, 0));

    // This float lies about 4.4e-8 above pi / 2, so its cosine is near -4.4e-8 rather than 0; the
    // 1e-7 tolerances below leave room for that.
    const float quarter = 1.5707964f;
    struct Case {
        const char* name;
        cSqMatrix3f m;
        cVector3f in;
        cVector3f out;
    };
    const Case kCases[] = {
        {"X turns y to z", cSqMatrixCreate<3>::RotateX(quarter), cVector3f(0, 1, 0), cVector3f(0, 0, 1)},
        {"X turns z to -y", cSqMatrixCreate<3>::RotateX(quarter), cVector3f(0, 0, 1), cVector3f(0, -1, 0)},
        {"Y turns z to x", cSqMatrixCreate<3>::RotateY(quarter), cVector3f(0, 0, 1), cVector3f(1, 0, 0)},
        {"Y turns x to -z", cSqMatrixCreate<3>::RotateY(quarter), cVector3f(1, 0, 0), cVector3f(0, 0, -1)},
        {"Z turns x to y", cSqMatrixCreate<3>::RotateZ(quarter), cVector3f(1, 0, 0), cVector3f(0, 1, 0)},
        {"scale", cSqMatrixCreate<3>::Scale(2, 3, 4), cVector3f(1, 1, 1), cVector3f(2, 3, 4)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const cVector3f image = c.in * c.m;
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(image[i], c.out[i], 1e-7f);
        }
    }

    const cSqMatrix2f r = cSqMatrixCreate<2>::Rotate(quarter);
    const cVector2f turned = cVector2f(1, 0) * r;
    EXPECT_NEAR(turned[0], 0.0f, 1e-7f);
    EXPECT_NEAR(turned[1], 1.0f, 1e-7f);
    const cSqMatrix2f s = cSqMatrixCreate<2>::Scale(2, 3);
    EXPECT_EQ(s(0, 0), 2.0f);
    EXPECT_EQ(s(1, 0), 0.0f);
    EXPECT_EQ(s(1, 1), 3.0f);
}

TEST(cSqMatrixCreate, RotateXYZIsTheProductOfTheThreeTurns) {
    const float x = 0.4f;
    const float y = -1.1f;
    const float z = 2.3f;
    const cSqMatrix3f written = cSqMatrixCreate<3>::RotateXYZ(x, y, z);
    // X stands leftmost because it is applied first.
    const cSqMatrix3f product =
        cSqMatrixCreate<3>::RotateX(x) * cSqMatrixCreate<3>::RotateY(y) * cSqMatrixCreate<3>::RotateZ(z);
    ExpectNear(written, product, 1e-6f);
}

TEST(cSqMatrixCreate, TrigonometryIsDoublePrecisionRoundedToFloat) {
    // Angles where the single-precision functions round the other way.
    const float sinAngle = std::bit_cast<float>(0x3A852019u);
    const float cosAngle = std::bit_cast<float>(0x3B06D184u);
    // The sine is taken in double and rounded to float once. The comparisons below are exact, so a
    // builder that used the float functions would fail at these angles.
    const float sinExpected = static_cast<float>(std::sin(static_cast<double>(sinAngle)));
    const float cosExpected = static_cast<float>(std::cos(static_cast<double>(cosAngle)));
    EXPECT_EQ(cSqMatrixCreate<3>::RotateX(sinAngle)(1, 2), sinExpected);
    EXPECT_EQ(cSqMatrixCreate<3>::RotateX(cosAngle)(1, 1), cosExpected);
    EXPECT_EQ(cSqMatrixCreate<2>::Rotate(sinAngle)(0, 1), sinExpected);
}

TEST(cSqMatrixCreate, LookAt) {
    // Right is row 0, the direction row 1 and up row 2, so looking along y with z up is the
    // identity. The up of the second call leans along the direction; without that part it is (0,
    // 0, 2), which normalises to z.
    EXPECT_TRUE(cSqMatrixCreate<3>::LookAt(cVector3f(0, 1, 0), cVector3f(0, 0, 1)) ==
                cSqMatrixCreate<3>::Identity());
    // Unnormalised inputs give the same frame.
    EXPECT_TRUE(cSqMatrixCreate<3>::LookAt(cVector3f(0, 5, 0), cVector3f(0, 0.5f, 2)) ==
                cSqMatrixCreate<3>::Identity());

    // An up parallel to the direction f leaves the frame undetermined, so another up is derived
    // from f. Both formulas below are perpendicular to f, for instance f.x * f.z - f.z * f.x = 0,
    // and contain its largest component, so the replacement cannot vanish.
    struct Case {
        const char* name;
        cVector3f direction;
        cVector3f up;
        cVector3f replacementUp; // the up row of the result
    };
    const Case kCases[] = {
        // Largest component z: the replacement is (f.z, 0, -f.x).
        {"up along direction z", cVector3f(0, 0, 1), cVector3f(0, 0, 1), cVector3f(1, 0, 0)},
        // Largest component x: (f.y, -f.x, 0).
        {"up along direction x", cVector3f(1, 0, 0), cVector3f(-1, 0, 0), cVector3f(0, -1, 0)},
        // y taken only when |f.y| > |f.x|.
        {"up along direction y", cVector3f(0, -1, 0), cVector3f(0, 1, 0), cVector3f(-1, 0, 0)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const cSqMatrix3f m = cSqMatrixCreate<3>::LookAt(c.direction, c.up);
        EXPECT_EQ(cVector3f(m.RowSlice(1)), Normalized(c.direction));
        const cVector3f up(m.RowSlice(2));
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(up[i], c.replacementUp[i], 1e-7f) << i;
        }
        // Rows are orthonormal and right-handed: right x forward = up.
        const cVector3f right(m.RowSlice(0));
        EXPECT_NEAR(Dot(right, up), 0.0f, 1e-6f);
        EXPECT_NEAR(Magnitude(right), 1.0f, 1e-6f);
        const cVector3f crossed = Cross(right, cVector3f(m.RowSlice(1)));
        EXPECT_NEAR(crossed[0], up[0], 1e-6f);
        EXPECT_NEAR(crossed[2], up[2], 1e-6f);
    }
}

TEST(cSqMatrix, InverseGivesTheValuesOfTheSingleSolves) {
    // The fixed seed makes a failure repeatable. How the distribution maps the engine's numbers is
    // up to the standard library, so the matrices may differ between libraries.
    std::mt19937 random(11);
    std::uniform_real_distribution<float> value(-4.0f, 4.0f);
    for (int n = 0; n < 200; ++n) {
        SCOPED_TRACE(n);
        cSqMatrix4f m4;
        cSqMatrix3f m3;
        for (int i = 0; i < 16; ++i) {
            // Some exact zeros and repeated magnitudes, so that pivot ties and swaps occur.
            const int kind = static_cast<int>(random() % 8);
            // One draw of kind steers both matrices, and value(random) runs only where no fixed
            // number is chosen, so changing a branch shifts the draws after it.
            m4.Elements()[i] = kind == 0 ? 0.0f : kind == 1 ? -1.0f : value(random);
            if (i < 9) {
                m3.Elements()[i] = kind == 2 ? 0.0f : kind == 3 ? 2.0f : value(random);
            }
        }
        const cLU4 lu4(m4);
        const cLU3 lu3(m3);
        if (lu4.Determinant() != 0) {
            // The bits must agree, so a change to the arithmetic of Inverse has to round exactly
            // as the decomposition's solve does.
            ExpectSameBits(Inverse(m4), lu4.SolveUnitVectors());
        } else {
            ExpectSameBits(Inverse(m4), cSqMatrixCreate<4>::Zero());
        }
        if (lu3.Determinant() != 0) {
            ExpectSameBits(Inverse(m3), lu3.SolveUnitVectors());
        } else {
            ExpectSameBits(Inverse(m3), cSqMatrixCreate<3>::Zero());
        }
    }
}
