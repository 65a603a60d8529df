#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

// The iterated cluster fit of the S3TC colour fit: splits of a block's distinct colours, ordered along
// an axis, into the palette positions, judged by their least-squares endpoints.
namespace nPixovS3tc {

constexpr int32_t kMaxColours = 16;
constexpr int32_t kHistorySize = 16;

using Vec = std::array<double, 3>;

inline Vec Add(const Vec& a, const Vec& b) { return {a[0] + b[0], a[1] + b[1], a[2] + b[2]}; }
inline Vec Sub(const Vec& a, const Vec& b) { return {a[0] - b[0], a[1] - b[1], a[2] - b[2]}; }
inline Vec Scale(const Vec& a, double s) { return {a[0] * s, a[1] * s, a[2] * s}; }
inline double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// A block's distinct weighted colours, in order of first appearance.
struct sDistinct {
    int32_t count = 0;
    Vec colours[kMaxColours];   // uncentred weighted colours
    double weights[kMaxColours];
    int32_t counts[kMaxColours];
};

struct sOrder {
    uint8_t at[kMaxColours];
};

struct sSplitFit {
    bool valid = false;
    Vec end0{};   // centred endpoint at position 0
    Vec end1{};   // centred endpoint at the highest position in use
    Vec axis{};
    double error = std::numeric_limits<double>::max();
    int32_t positions = 0;
};

// Fits orders of the distinct colours: `centred` are the colours less their mean, the box is the
// range of valid centred colours, `positionsTop` is 3 in the four-colour mode and 2 in the three-colour
// mode.
class cClusterFitter {
public:
    cClusterFitter(const sDistinct& distinct, const Vec* centred, int32_t pointCount, int32_t positionsTop,
                   const Vec& boxLow, const Vec& boxHigh)
        : mDistinct(distinct), mCentred(centred), mN(pointCount), mTop(positionsTop), mLow(boxLow),
          mHigh(boxHigh) {
        mConstant = 0;
        for (int32_t k = 0; k < distinct.count; ++k) {
            mConstant += distinct.weights[k] * Dot(centred[k], centred[k]);
        }
    }

    sSplitFit Fit(const sOrder& order, bool boxed) const;

    // The distinct colours by their projection on `axis`, ascending; ties in list order, or reversed
    // list order for the alternative order.
    sOrder SortAlong(const Vec& axis, bool alternative) const {
        sOrder order;
        double projection[kMaxColours];
        for (int32_t k = 0; k < mDistinct.count; ++k) {
            order.at[k] = static_cast<uint8_t>(k);
            projection[k] = Dot(mCentred[k], axis);
        }
        // Insertion sort: at most 16 colours, ties in list order (reversed for the alternative order).
        auto before = [&](uint8_t a, uint8_t b) {
            if (projection[a] != projection[b]) {
                return projection[a] < projection[b];
            }
            return alternative ? a > b : a < b;
        };
        for (int32_t k = 1; k < mDistinct.count; ++k) {
            const uint8_t moving = order.at[k];
            int32_t at = k;
            while (at > 0 && before(moving, order.at[at - 1])) {
                order.at[at] = order.at[at - 1];
                --at;
            }
            order.at[at] = moving;
        }
        return order;
    }

private:
    double BoxedError(const int32_t* runCounts, const Vec* runSums, const double* runSquares, const int32_t* runPositions,
                      int32_t runCount, int32_t highest, Vec& end0, Vec& end1) const;

    const sDistinct& mDistinct;
    const Vec* mCentred;
    int32_t mN;
    int32_t mTop;  // 3 in four-colour mode, 2 in three-colour mode
    Vec mLow;
    Vec mHigh;
    double mConstant;
};

// The last orders seen, shared by the passes of one block.
class cHistory {
public:
    void Clear() { mSize = 0; }
    void Add(const sOrder& order) {
        mOrders[mNext] = order;
        mNext = (mNext + 1) % kHistorySize;
        mSize = std::min(mSize + 1, kHistorySize);
    }
    bool Contains(const sOrder& order, int32_t t) const {
        for (int32_t h = 0; h < mSize; ++h) {
            const sOrder& seen = mOrders[h];
            bool same = true;
            bool reversed = true;
            for (int32_t k = 0; k < t && (same || reversed); ++k) {
                same = same && seen.at[k] == order.at[k];
                reversed = reversed && seen.at[k] == order.at[t - 1 - k];
            }
            if (same || reversed) {
                return true;
            }
        }
        return false;
    }

private:
    sOrder mOrders[kHistorySize];
    int32_t mSize = 0;
    int32_t mNext = 0;
};

struct sPass {
    sSplitFit fit;
    sOrder order{};
    bool ranFit = false;
};

// Runs fit-and-reorder steps from `order` until an order repeats or `steps` steps have run.
sPass RunPass(const cClusterFitter& fitter, cHistory& history, sOrder order, int32_t t, int32_t steps, bool boxed);

// The principal axis of the centred points: a power iteration on their scatter matrix.
Vec PrincipalAxis(const Vec* centredPoints, int32_t count);

} // namespace nPixovS3tc
