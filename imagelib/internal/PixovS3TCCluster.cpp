/*
 * Cuts a block's colours, sorted along an axis, into consecutive groups, gives each group a
 * palette position and finds the two endpoints with the least squared error. RunPass drives the
 * loop: Fit judges the cuts of one order, its winning axis yields the next order through
 * SortAlong, and the caller's cHistory ends the loop when orders come back. Fit uses closed
 * formulas when the endpoints are free, and goes through BoxedError and BoxedChannel when they
 * must stay in the valid range. PrincipalAxis supplies a starting axis. Colours are centred on
 * their mean, and the closed formulas depend on that.
 */
#include "imagelib/internal/PixovS3TCCluster.h"

#include <cmath>
#include <cstring>

namespace nPixovS3tc {
namespace {

// The least-squares endpoints of one channel limited to the box, and their error.
double BoxedChannel(double a2, double ab, double b2, double ax, double bx, double xx, double low, double high,
                    double& e0, double& e1) {
    // The sum of ((1 - u)a + ub - x)^2 over the points, multiplied out so that it needs only the
    // summed terms and no second walk over the points.
    auto f = [&](double a, double b) { return a2 * a * a + 2 * ab * a * b + b2 * b * b - 2 * ax * a - 2 * bx * b + xx; };
    double bestError = std::numeric_limits<double>::max();
    auto consider = [&](double a, double b) {
        const double error = f(a, b);
        if (error < bestError) {
            bestError = error;
            e0 = a;
            e1 = b;
        }
    };
    const double det = a2 * b2 - ab * ab;
    if (det > 1e-18) {
        const double a = (ax * b2 - bx * ab) / det;
        const double b = (bx * a2 - ax * ab) / det;
        // Clamping a and b separately would not give the limited optimum, because fixing one
        // endpoint moves the best value of the other. Only when both already lie inside can the
        // search stop here.
        if (a >= low && a <= high && b >= low && b <= high) {
            consider(a, b);
            return bestError;
        }
    }
    // The optimum lies on the box's edge: fix one endpoint at a bound and solve the other.
    for (const double fixed : {low, high}) {
        // With a2 = b2 = 2, ab = 1, ax = 1.5, bx = 0 and a box of -0.5 to 0.5, the free optimum is
        // a = 1, b = -0.5. Fixing a at 0.5 gives b = (0 - 0.5) / 2 = -0.25, which beats the
        // plainly clamped pair (0.5, -0.5).
        const double b = b2 > 0 ? std::clamp((bx - ab * fixed) / b2, low, high) : fixed;
        consider(fixed, b);
        const double a = a2 > 0 ? std::clamp((ax - ab * fixed) / a2, low, high) : fixed;
        consider(a, fixed);
    }
    return bestError;
}

} // namespace

// The channels share the position terms but have their own bounds, so each is solved alone and the
// errors are added. end0 belongs to position 0 and end1 to `highest`, the last occupied position,
// which need not be the top one.
double cClusterFitter::BoxedError(const int32_t* runCounts, const Vec* runSums, const double* runSquares,
                                  const int32_t* runPositions, int32_t runCount, int32_t highest, Vec& end0,
                                  Vec& end1) const {
    // The sums are taken over the points without dividing each term by their number: the optimum of every
    // channel is the same, and the error is divided once at the end.
    double u[4];
    double a2 = 0, ab = 0, b2 = 0;
    for (int32_t r = 0; r < runCount; ++r) {
        const double w = static_cast<double>(runCounts[r]);
        // Positions 0, 1, 2 with nothing at 3 become 0, 0.5, 1. `highest` must not be 0; Fit skips
        // splits with a single occupied position before it calls this.
        u[r] = static_cast<double>(runPositions[r]) / highest;
        a2 += w * (1 - u[r]) * (1 - u[r]);
        ab += w * u[r] * (1 - u[r]);
        b2 += w * u[r] * u[r];
    }
    double error = 0;
    for (int32_t c = 0; c < 3; ++c) {
        double ax = 0, bx = 0, xx = 0;
        for (int32_t r = 0; r < runCount; ++r) {
            ax += (1 - u[r]) * runSums[r][c];
            bx += u[r] * runSums[r][c];
            xx += runSquares[r * 3 + c];
        }
        error += BoxedChannel(a2, ab, b2, ax, bx, xx, mLow[c], mHigh[c], end0[c], end1[c]);
    }
    return error / mN;
}

// The order must name each distinct colour once. i never goes below 1, so position 0 is never
// empty. The result stays invalid when no split spreads the points over two positions.
sSplitFit cClusterFitter::Fit(const sOrder& order, bool boxed) const {
    const int32_t t = mDistinct.count;
    // Prefix sums over the order: entry n covers its first n colours, so a run is the difference
    // of two entries. cc counts points, cx sums centred colours, and cxx sums their squares per
    // channel for the boxed search.
    int32_t cc[kMaxColours + 1];
    Vec cx[kMaxColours + 1];
    Vec cxx[kMaxColours + 1];
    cc[0] = 0;
    cx[0] = {0, 0, 0};
    cxx[0] = {0, 0, 0};
    for (int32_t n = 0; n < t; ++n) {
        const int32_t k = order.at[n];
        const int32_t count = mDistinct.counts[k];
        cc[n + 1] = cc[n] + count;
        cx[n + 1] = Add(cx[n], Scale(mCentred[k], count));
        const Vec& x = mCentred[k];
        cxx[n + 1] = Add(cxx[n], {count * x[0] * x[0], count * x[1] * x[1], count * x[2] * x[2]});
    }
    const int32_t n = cc[t];

    // Sums of one split: positions 0 before i, 1 from i to j, 2 from j to k, 3 from k on.
    struct sSums {
        // s is the sum of the points' positions, q the sum of their squared positions, and x the
        // sum of the centred colours times position.
        int64_t s, q;
        Vec x;
    };
    auto sums = [&](int32_t i, int32_t j, int32_t k) {
        if (mTop == 3) {
            // The factors 1, 3, 5 are the steps between the squares 0, 1, 4, 9. Four single-point
            // colours split at (1, 2, 3) give s = 12 - 1 - 2 - 3 = 6 and q = 36 - 1 - 6 - 15 = 14,
            // the sums of 0, 1, 2, 3 and of their squares.
            return sSums{3 * int64_t{n} - cc[i] - cc[j] - cc[k], 9 * int64_t{n} - cc[i] - 3 * cc[j] - 5 * cc[k],
                         Sub(Scale(cx[t], 3), Add(Add(cx[i], cx[j]), cx[k]))};
        }
        return sSums{2 * int64_t{n} - cc[i] - cc[j], 4 * int64_t{n} - cc[i] - 3 * cc[j],
                     Sub(Scale(cx[t], 2), Add(cx[i], cx[j]))};
    };

    sSplitFit best;
    int32_t bestSplit[3] = {0, 0, 0};
    bool haveBest = false;
    // Centred colours sum to zero, so the error of a split is mConstant - |X|^2 / D with D = n * q
    // - s * s. The largest quality is therefore the smallest error, and endpoints are worked out
    // for the winner alone.
    if (!boxed) {
        // Every split with only two groups is the same as the split (i, i, i) (or (i, i) in the
        // three-colour mode) that puts the second group at the top position, and that one comes last
        // among them, so it alone is judged. Qualities |X|^2 / D are compared by cross-multiplying.
        double bestX2 = -1;
        double bestD = 1;
        double bestQuality = -1;
        double ccD[kMaxColours + 1], cxR[kMaxColours + 1], cxG[kMaxColours + 1], cxB[kMaxColours + 1];
        for (int32_t k = 0; k <= t; ++k) {
            ccD[k] = cc[k];
            cxR[k] = cx[k][0];
            cxG[k] = cx[k][1];
            cxB[k] = cx[k][2];
        }
        const double n3 = 3.0 * n;
        const Vec tail = Scale(cx[t], mTop == 3 ? 3.0 : 2.0);
        for (int32_t i = t; i >= 1; --i) {
            for (int32_t j = t; j >= i; --j) {
                if (mTop == 2) {
                    if (j == t && i < t) {
                        continue;  // two groups: judged as (i, i)
                    }
                    const int64_t sSum = 2 * int64_t{n} - cc[i] - cc[j];
                    const int64_t qSum = 4 * int64_t{n} - cc[i] - 3 * cc[j];
                    const int64_t d = int64_t{n} * qSum - sSum * sSum;
                    // D is 0 exactly when all points share one position, which leaves no line to
                    // fit and nothing to divide by.
                    if (d == 0) {
                        continue;
                    }
                    const Vec x = Sub(tail, Add(cx[i], cx[j]));
                    const double x2 = Dot(x, x);
                    // The >= hands ties to the later split. Skipping the other two-group splits
                    // relies on this, so the comparison and the downward loops must change
                    // together.
                    if (x2 * bestD >= bestX2 * static_cast<double>(d)) {
                        haveBest = true;
                        bestX2 = x2;
                        bestD = static_cast<double>(d);
                        bestSplit[0] = i;
                        bestSplit[1] = j;
                        bestSplit[2] = t;
                    }
                    continue;
                }
                // With j > i every k from j up gives three or four groups, except (i, t, t); with j = i
                // the splits (i, i, k) for i < k < t have three groups and (i, i, t) two.
                if (j > i && j == t) {
                    continue;
                }
                const double s0 = n3 - cc[i] - cc[j];
                const double q0 = 9.0 * n - cc[i] - 3.0 * cc[j];
                const double x0 = tail[0] - cx[i][0] - cx[j][0];
                const double x1 = tail[1] - cx[i][1] - cx[j][1];
                const double x2base = tail[2] - cx[i][2] - cx[j][2];
                const int32_t highestK = j > i ? t : t - 1;
                auto judge = [&](int32_t k) {
                    const double sSum = s0 - ccD[k];
                    const double d = n * (q0 - 5.0 * ccD[k]) - sSum * sSum;
                    const double a = x0 - cxR[k], b = x1 - cxG[k], c = x2base - cxB[k];
                    const double x2 = a * a + b * b + c * c;
                    // D is a whole number here; 0 means one position only. The first split judged
                    // always wins (the best quality starts below any).
                    if (d >= 0.5 && x2 >= bestQuality * d) {
                        haveBest = true;
                        bestQuality = x2 / d;
                        bestSplit[0] = i;
                        bestSplit[1] = j;
                        bestSplit[2] = k;
                    }
                };
                for (int32_t k = highestK; k > j; --k) {
                    judge(k);
                }
                // With k = j nothing sits at position 2. When j = i too, this is the two-group
                // split, kept to the end so that it wins ties.
                judge(j);
            }
        }
    }
    for (int32_t i = t; i >= 1 && boxed; --i) {
        for (int32_t j = t; j >= i; --j) {
            const int32_t lowestK = mTop == 3 ? j : t;
            for (int32_t k = t; k >= lowestK; --k) {
                int32_t si = i, sj = j, sk = k;
                const int32_t nonEmpty = 1 + (sj > si) + (sk > sj) + (mTop == 3 && t > sk);
                // Two groups fit equally well on any two positions, so they are moved to the
                // lowest and the top. With t = 5 in the four-colour mode, (2, 2, 5) becomes (2, 2,
                // 2).
                if (nonEmpty == 2) {
                    sj = si;
                    sk = mTop == 3 ? si : t;
                }
                const sSums s = sums(si, sj, sk);
                const int64_t d = int64_t{n} * s.q - s.s * s.s;
                if (d == 0) {
                    continue;
                }
                // Judge the split by its box-limited least-squares endpoints.
                const int32_t bounds[4] = {0, si, sj, mTop == 3 ? sk : t};
                int32_t runCounts[4];
                Vec runSums[4];
                double runSquares[12];
                int32_t runPositions[4];
                int32_t runCount = 0;
                int32_t highest = 0;
                // Empty runs are dropped, but the others keep their position number, so a gap
                // between groups still counts in the spacing.
                for (int32_t r = 0; r <= mTop; ++r) {
                    const int32_t from = bounds[r];
                    const int32_t to = r < mTop ? bounds[r + 1] : t;
                    if (to <= from) {
                        continue;
                    }
                    runCounts[runCount] = cc[to] - cc[from];
                    runSums[runCount] = Sub(cx[to], cx[from]);
                    for (int32_t c = 0; c < 3; ++c) {
                        runSquares[runCount * 3 + c] = cxx[to][c] - cxx[from][c];
                    }
                    runPositions[runCount] = r;
                    highest = r;
                    ++runCount;
                }
                Vec end0{}, end1{};
                const double error = BoxedError(runCounts, runSums, runSquares, runPositions, runCount, highest, end0, end1);
                if (error <= best.error) {
                    best.valid = true;
                    best.error = error;
                    best.end0 = end0;
                    best.end1 = end1;
                    best.axis = Sub(end1, end0);
                    // Two groups count as 2 even though they sit at the lowest and top positions,
                    // which tells RefineEndpoints that it may place them on other palette entries.
                    best.positions = nonEmpty == 2 ? 2 : highest + 1;
                }
            }
        }
    }
    if (boxed || !haveBest) {
        return best;
    }
    const int32_t i = bestSplit[0], j = bestSplit[1], k = bestSplit[2];
    const sSums s = sums(i, j, k);
    const double d = static_cast<double>(int64_t{n} * s.q - s.s * s.s);
    // The highest position in use: each cut below t lifts the last colour by one. A four-colour
    // split (i, j, t) with i < j < t gives 2, so end1 then stands for position 2.
    const int32_t h = (i < t) + (j < t) + (mTop == 3 && k < t);
    const bool twoRuns = (1 + (j > i) + (k > j) + (mTop == 3 && t > k)) == 2;
    best.valid = true;
    // For centred greys -1.5, -0.5, 0.5, 1.5 split at (1, 2, 3), X = 5, s = 6 and D = 4 * 14 - 36
    // = 20. end0 is -5 * 6 / 20 = -1.5, end1 is 5 * (12 - 6) / 20 = 1.5, and the error is 1.25 -
    // 25 / 20 = 0.
    best.end0 = Scale(s.x, -static_cast<double>(s.s) / d);
    best.end1 = Scale(s.x, static_cast<double>(int64_t{h} * n - s.s) / d);
    best.axis = s.x;
    best.error = mConstant - Dot(s.x, s.x) / d;
    best.positions = twoRuns ? 2 : h + 1;
    return best;
}

// The caller must add the starting order to the history; only derived orders are added here. A
// step can make the fit worse, so the best fit is returned with the order that produced it, not
// the last one.
sPass RunPass(const cClusterFitter& fitter, cHistory& history, sOrder order, int32_t t, int32_t steps, bool boxed) {
    sPass pass;
    for (int32_t step = 0; step < steps; ++step) {
        const sSplitFit fit = fitter.Fit(order, boxed);
        if (!fit.valid) {
            break;
        }
        if (!pass.ranFit || fit.error < pass.fit.error) {
            pass.fit = fit;
            pass.order = order;
        }
        pass.ranFit = true;
        sOrder next = fitter.SortAlong(fit.axis, false);
        // A reversed order counts as seen too, since it describes the same groups from the other
        // end. Reversing the ties is the one freedom left; when that order is known as well, going
        // on would repeat earlier work.
        if (history.Contains(next, t)) {
            next = fitter.SortAlong(fit.axis, true);
            if (history.Contains(next, t)) {
                break;
            }
        }
        history.Add(next);
        order = next;
    }
    return pass;
}

// Only the direction of the result has meaning: it is not of unit length and its sign is
// arbitrary, which is enough for sorting by projection. Without any spread it falls back to (1, 1,
// 1).
Vec PrincipalAxis(const Vec* centredPoints, int32_t count) {
    double m[3][3] = {};
    for (int32_t p = 0; p < count; ++p) {
        for (int32_t r = 0; r < 3; ++r) {
            for (int32_t c = 0; c < 3; ++c) {
                m[r][c] += centredPoints[p][r] * centredPoints[p][c];
            }
        }
    }
    for (int32_t round = 0; round < 3; ++round) {
        const double trace = m[0][0] + m[1][1] + m[2][2];
        if (!(trace > 0)) {
            return {1, 1, 1};
        }
        for (auto& row : m) {
            for (double& v : row) {
                // With a trace of 3.5 the largest eigenvalue lies between 3.5 / 3 and 3.5, so
                // after four squarings it is between about 12 and 5.1e8 and neither vanishes nor
                // overflows. Three rounds raise the matrix to the power 4096.
                v *= 3.5 / trace;
            }
        }
        for (int32_t square = 0; square < 4; ++square) {
            double s[3][3] = {};
            for (int32_t r = 0; r < 3; ++r) {
                for (int32_t c = 0; c < 3; ++c) {
                    for (int32_t k = 0; k < 3; ++k) {
                        s[r][c] += m[r][k] * m[k][c];
                    }
                }
            }
            std::memcpy(m, s, sizeof(m));
        }
    }
    // Once one direction v dominates, row r is close to a multiple of v[r] * v. The row with the
    // largest diagonal has the largest v[r], so it cannot be the row that is nearly zero.
    int32_t row = 0;
    for (int32_t r = 1; r < 3; ++r) {
        if (m[r][r] >= m[row][row]) {
            row = r;
        }
    }
    if (!(m[row][row] > 0)) {
        return {1, 1, 1};
    }
    const double norm = std::sqrt(m[row][row]);
    return {m[row][0] / norm, m[row][1] / norm, m[row][2] / norm};
}

} // namespace nPixovS3tc
