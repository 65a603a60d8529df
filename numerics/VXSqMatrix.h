#pragma once

#include <cstdint>

#include "numerics/VXVector.h"

// The square matrix of the numerics library, 2x2 to 4x4.
//
// Element (row r, column c) is stored at position c x N + r: column after column, each column contiguous.
// Vectors are rows multiplied on the left (the image of v is v x M, element j the dot product of v with
// column j), so A x B applies A first, the translation of a 4x4 matrix is row 3 (positions 3, 7, 11) and
// row i of a rotation is the image of axis i. Nothing checks indices.
namespace nVXNumerics {

template <int N, class Traits> class cSqMatrix {
public:
    using tTraits = Traits;
    using tType = typename Traits::tType;
    using tColumnSlice = cSlice<cMatrixSliceTraits<N, 1, Traits>>;
    using tConstColumnSlice = cSlice<cMatrixSliceTraits<N, 1, Traits, false>>;
    using tRowSlice = cSlice<cMatrixSliceTraits<N, N, Traits>>;
    using tConstRowSlice = cSlice<cMatrixSliceTraits<N, N, Traits, false>>;
    static constexpr int kSize = N;

    // Elements left unset.
    cSqMatrix() = default;
    cSqMatrix(const cSqMatrix&) = default;
    cSqMatrix& operator=(const cSqMatrix&) = default;

    // The N x N elements in storage order.
    tType* Elements() { return mElements; }
    const tType* Elements() const { return mElements; }

    tType& operator()(int row, int column) { return mElements[column * N + row]; }
    tType operator()(int row, int column) const { return mElements[column * N + row]; }

    tColumnSlice ColumnSlice(int i) { return tColumnSlice(mElements + i * N); }
    tConstColumnSlice ColumnSlice(int i) const { return tConstColumnSlice(mElements + i * N); }
    tRowSlice RowSlice(int i) { return tRowSlice(mElements + i); }
    tConstRowSlice RowSlice(int i) const { return tConstRowSlice(mElements + i); }

    // this = this x B.
    cSqMatrix& operator*=(const cSqMatrix& b) {
        *this = *this * b;
        return *this;
    }
    cSqMatrix& operator+=(const cSqMatrix& b) {
        nVXSliceDetail::Unrolled<N * N>([&](int i) { mElements[i] += b.mElements[i]; });
        return *this;
    }
    cSqMatrix& operator-=(const cSqMatrix& b) {
        nVXSliceDetail::Unrolled<N * N>([&](int i) { mElements[i] -= b.mElements[i]; });
        return *this;
    }

private:
    tType mElements[N * N];
};

using cSqMatrix2f = cSqMatrix<2, cTypeTraits<float>>;
using cSqMatrix3f = cSqMatrix<3, cTypeTraits<float>>;
using cSqMatrix4f = cSqMatrix<4, cTypeTraits<float>>;

// Row vector times matrix.
template <int N> struct cMatrixColumnOps {
    // dst[j] = sum over k of src[k] x M(k, j). dst may be src itself.
    template <SliceLike D, SliceLike S, class Traits>
    static void SliceMatrixProduct(D&& dst, const S& src, const cSqMatrix<N, Traits>& m) {
        const cVector<N, Traits> row(src);
        cVector<N, Traits> result;
        nVXSliceDetail::Unrolled<N>([&](int j) { result[j] = Dot(row, m.ColumnSlice(j)); });
        cSliceOps<N>::Assign(dst, result);
    }
};

// Matrix times column vector (the transposed use).
template <int N> struct cMatrixRowOps {
    // dst[j] = sum over k of M(j, k) x v[k]. dst may be v itself.
    template <SliceLike D, SliceLike S, class Traits>
    static void SliceMatrixProduct(D&& dst, const S& v, const cSqMatrix<N, Traits>& m) {
        const cVector<N, Traits> column(v);
        cVector<N, Traits> result;
        nVXSliceDetail::Unrolled<N>([&](int j) { result[j] = Dot(m.RowSlice(j), column); });
        cSliceOps<N>::Assign(dst, result);
    }
};

// Element (i, j) = sum over k of A(i, k) x B(k, j), built row by row.
template <int N, class Traits>
cSqMatrix<N, Traits> operator*(const cSqMatrix<N, Traits>& a, const cSqMatrix<N, Traits>& b) {
    cSqMatrix<N, Traits> result;
    nVXSliceDetail::Unrolled<N>(
        [&](int i) { cMatrixColumnOps<N>::SliceMatrixProduct(result.RowSlice(i), a.RowSlice(i), b); });
    return result;
}

// The image of the row vector v: v x M.
template <int N, class Traits>
cVector<N, Traits> operator*(const cVector<N, Traits>& v, const cSqMatrix<N, Traits>& m) {
    cVector<N, Traits> result;
    cMatrixColumnOps<N>::SliceMatrixProduct(result, v, m);
    return result;
}

// Columns compared in order with the tolerant equality; false at the first column that differs.
template <int N, class Traits> bool operator==(const cSqMatrix<N, Traits>& a, const cSqMatrix<N, Traits>& b) {
    return nVXSliceDetail::AllOf<N>(
        [&](int i) { return cSliceOps<N>::AreEqualEpsilon(a.ColumnSlice(i), b.ColumnSlice(i)); });
}

// Element (i, j) of the result is A(j, i): column i of A becomes row i.
template <int N, class Traits> cSqMatrix<N, Traits> Transpose(const cSqMatrix<N, Traits>& a) {
    cSqMatrix<N, Traits> result;
    nVXSliceDetail::Unrolled<N>([&](int i) { cSliceOps<N>::Assign(result.RowSlice(i), a.ColumnSlice(i)); });
    return result;
}

// LU decomposition with partial pivoting of a 3x3 or 4x4 matrix. The working matrix holds the multipliers
// of L below the pivots and U on and above them, addressed through the row permutation. Only an exact
// zero pivot counts as singular: it stops the decomposition with determinant 0.
template <int N, class Traits> class cLUDecomposition {
public:
    using tType = typename Traits::tType;

    explicit cLUDecomposition(const cSqMatrix<N, Traits>& a);

    // The determinant of the decomposed matrix; 0 when a zero pivot stopped the decomposition.
    tType Determinant() const { return mDeterminant; }
    // The working matrix and the row permutation.
    const cSqMatrix<N, Traits>& Matrix() const { return mMatrix; }
    int32_t Permutation(int i) const { return mPermutation[i]; }

    // x with A x = b (x and b as column vectors). Does not look at the determinant.
    cVector<N, Traits> Solve(const cVector<N, Traits>& b) const;
    // The solutions for the unit vectors e0 ... e(N-1) as the columns of one matrix: the same values as
    // N calls of Solve, computed side by side.
    cSqMatrix<N, Traits> SolveUnitVectors() const;

private:
    tType At(int i, int j) const { return mMatrix(mPermutation[i], j); }
    tType& At(int i, int j) { return mMatrix(mPermutation[i], j); }

    cSqMatrix<N, Traits> mMatrix;
    int32_t mPermutation[N];
    tType mDeterminant;
};

// The inverse through the LU decomposition: the values of cLUDecomposition's SolveUnitVectors, bit for
// bit; all elements 0 when the determinant is exactly 0.
cSqMatrix3f Inverse(const cSqMatrix3f& a);
cSqMatrix4f Inverse(const cSqMatrix4f& a);

template <int N> struct cSqMatrixCreate;

// Builders of new matrices over float. Angles are radians; cosine and sine are taken in double
// precision and rounded to float.
template <> struct cSqMatrixCreate<2> {
    static cSqMatrix2f Identity();
    static cSqMatrix2f Scale(float sx, float sy);
    // (0, 0) = cos a, (0, 1) = sin a, (1, 0) = -sin a, (1, 1) = cos a: turns a row vector
    // counter-clockwise.
    static cSqMatrix2f Rotate(float a);
};

template <> struct cSqMatrixCreate<3> {
    static cSqMatrix3f Identity();
    static cSqMatrix3f Zero();
    static cSqMatrix3f Scale(float sx, float sy, float sz);
    // Right-handed turns about +X, +Y and +Z.
    static cSqMatrix3f RotateX(float a);
    static cSqMatrix3f RotateY(float a);
    static cSqMatrix3f RotateZ(float a);
    // The turn about X by x, then about Y by y, then about Z by z.
    static cSqMatrix3f RotateXYZ(float x, float y, float z);
    // Row 0 the right axis, row 1 the forward axis (direction), row 2 the up axis; an up nearly parallel
    // to the direction is replaced by an axis perpendicular to it.
    static cSqMatrix3f LookAt(const cVector3f& direction, const cVector3f& up);
};

template <> struct cSqMatrixCreate<4> {
    static cSqMatrix4f Identity();
    static cSqMatrix4f Zero();
    // The identity with row 3 = (t.x, t.y, t.z, 1).
    static cSqMatrix4f Translate(const cVector3f& t);
};

// ---- cLUDecomposition ----

template <int N, class Traits>
cLUDecomposition<N, Traits>::cLUDecomposition(const cSqMatrix<N, Traits>& a) : mMatrix(a), mDeterminant(1) {
    for (int i = 0; i < N; ++i) {
        mPermutation[i] = i;
    }
    for (int k = 0; k < N - 1; ++k) {
        // Ties keep the earlier row.
        for (int i = k + 1; i < N; ++i) {
            if (std::fabs(At(k, k)) < std::fabs(At(i, k))) {
                const int32_t swap = mPermutation[k];
                mPermutation[k] = mPermutation[i];
                mPermutation[i] = swap;
                mDeterminant = -mDeterminant;
            }
        }
        mDeterminant *= At(k, k);
        if (mDeterminant == 0) {
            return;
        }
        for (int i = k + 1; i < N; ++i) {
            const tType multiplier = At(i, k) / At(k, k);
            At(i, k) = multiplier;
            for (int j = k + 1; j < N; ++j) {
                At(i, j) -= multiplier * At(k, j);
            }
        }
    }
    mDeterminant *= At(N - 1, N - 1);
}

template <int N, class Traits>
cVector<N, Traits> cLUDecomposition<N, Traits>::Solve(const cVector<N, Traits>& b) const {
    cVector<N, Traits> y;
    y[0] = b[mPermutation[0]];
    for (int i = 1; i < N; ++i) {
        tType sum = 0;
        for (int j = 0; j < i; ++j) {
            sum += At(i, j) * y[j];
        }
        y[i] = b[mPermutation[i]] - sum;
    }
    cVector<N, Traits> x;
    x[N - 1] = y[N - 1] / At(N - 1, N - 1);
    for (int i = N - 2; i >= 0; --i) {
        tType sum = 0;
        for (int j = i + 1; j < N; ++j) {
            sum += At(i, j) * x[j];
        }
        x[i] = (y[i] - sum) / At(i, i);
    }
    return x;
}

template <int N, class Traits> cSqMatrix<N, Traits> cLUDecomposition<N, Traits>::SolveUnitVectors() const {
    // y(i, c) and x(i, c) hold element i of the solution for e_c; every element goes through exactly the
    // operations Solve applies to it, so the divisions of all columns can run side by side.
    tType y[N][N];
    tType x[N][N];
    for (int c = 0; c < N; ++c) {
        y[0][c] = mPermutation[0] == c ? tType(1) : tType(0);
    }
    for (int i = 1; i < N; ++i) {
        for (int c = 0; c < N; ++c) {
            tType sum = 0;
            for (int j = 0; j < i; ++j) {
                sum += At(i, j) * y[j][c];
            }
            y[i][c] = (mPermutation[i] == c ? tType(1) : tType(0)) - sum;
        }
    }
    const tType last = At(N - 1, N - 1);
    for (int c = 0; c < N; ++c) {
        x[N - 1][c] = y[N - 1][c] / last;
    }
    for (int i = N - 2; i >= 0; --i) {
        const tType pivot = At(i, i);
        for (int c = 0; c < N; ++c) {
            tType sum = 0;
            for (int j = i + 1; j < N; ++j) {
                sum += At(i, j) * x[j][c];
            }
            x[i][c] = (y[i][c] - sum) / pivot;
        }
    }
    cSqMatrix<N, Traits> result;
    for (int c = 0; c < N; ++c) {
        for (int i = 0; i < N; ++i) {
            result(i, c) = x[i][c];
        }
    }
    return result;
}

} // namespace nVXNumerics
