#include "numerics/VXSqMatrix.h"

#include <cmath>

namespace nVXNumerics {

namespace {

// Four floats in one register: lane c carries the solve for the unit vector e_c.
typedef float tLanes __attribute__((vector_size(16)));

// The decomposition and the solves of cLUDecomposition with the same operations on the same operands in
// the same order, so the results are identical; only the bookkeeping differs:
// - every loop is unrolled, so all indices are constants and the elements stay in registers;
// - rows are swapped in place (the permuted row i is slot i) by selects instead of through the
//   permutation, which costs less than a mispredicted branch;
// - the N solves run side by side in the lanes of one register, so each back-substitution step is one
//   division for all columns.
template <int N> cSqMatrix<N, cTypeTraits<float>> InverseOf(const cSqMatrix<N, cTypeTraits<float>>& a) {
    float m[N][N];
    float permutation[N];
#pragma GCC unroll 4
    for (int i = 0; i < N; ++i) {
        permutation[i] = static_cast<float>(i);
#pragma GCC unroll 4
        for (int j = 0; j < N; ++j) {
            m[i][j] = a(i, j);
        }
    }
    float determinant = 1;
    bool singular = false;
#pragma GCC unroll 4
    for (int k = 0; k < N - 1; ++k) {
#pragma GCC unroll 4
        for (int i = k + 1; i < N; ++i) {
            const bool swap = std::fabs(m[k][k]) < std::fabs(m[i][k]);
#pragma GCC unroll 4
            for (int j = 0; j < N; ++j) {
                const float upper = m[k][j];
                const float lower = m[i][j];
                m[k][j] = swap ? lower : upper;
                m[i][j] = swap ? upper : lower;
            }
            const float upper = permutation[k];
            const float lower = permutation[i];
            permutation[k] = swap ? lower : upper;
            permutation[i] = swap ? upper : lower;
            determinant = swap ? -determinant : determinant;
        }
        determinant *= m[k][k];
        // Once the determinant is 0 the result is all zeros, whatever the later steps compute.
        singular = singular || determinant == 0;
#pragma GCC unroll 4
        for (int i = k + 1; i < N; ++i) {
            const float multiplier = m[i][k] / m[k][k];
            m[i][k] = multiplier;
#pragma GCC unroll 4
            for (int j = k + 1; j < N; ++j) {
                m[i][j] -= multiplier * m[k][j];
            }
        }
    }
    cSqMatrix<N, cTypeTraits<float>> result;
    if (!singular) {
        determinant *= m[N - 1][N - 1];
    }
    if (singular || determinant == 0) {
        for (int i = 0; i < N * N; ++i) {
            result.Elements()[i] = 0;
        }
        return result;
    }

    const tLanes lane = {0, 1, 2, 3};
    tLanes y[N];
#pragma GCC unroll 4
    for (int i = 0; i < N; ++i) {
        // b[permutation[i]] of e_c is 1 in lane permutation[i] and 0 elsewhere.
        const tLanes b = lane == permutation[i] ? tLanes{1, 1, 1, 1} : tLanes{0, 0, 0, 0};
        tLanes sum = {0, 0, 0, 0};
#pragma GCC unroll 4
        for (int j = 0; j < i; ++j) {
            sum += m[i][j] * y[j];
        }
        y[i] = i == 0 ? b : b - sum;
    }
    tLanes x[N];
    x[N - 1] = y[N - 1] / m[N - 1][N - 1];
#pragma GCC unroll 4
    for (int i = N - 2; i >= 0; --i) {
        tLanes sum = {0, 0, 0, 0};
#pragma GCC unroll 4
        for (int j = i + 1; j < N; ++j) {
            sum += m[i][j] * x[j];
        }
        x[i] = (y[i] - sum) / m[i][i];
    }
#pragma GCC unroll 4
    for (int column = 0; column < N; ++column) {
#pragma GCC unroll 4
        for (int row = 0; row < N; ++row) {
            result(row, column) = x[row][column];
        }
    }
    return result;
}

} // namespace

cSqMatrix3f Inverse(const cSqMatrix3f& a) {
    return InverseOf<3>(a);
}

cSqMatrix4f Inverse(const cSqMatrix4f& a) {
    return InverseOf<4>(a);
}

} // namespace nVXNumerics
