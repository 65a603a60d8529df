#include "imagelib/internal/PixovS3TCFit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nPixovS3tc {
namespace {

constexpr int32_t kMaxRounds = 64;
constexpr uint8_t kZeroCode = 6;
constexpr uint8_t kFullCode = 7;
// How near a half a position estimated by a product must lie to be worked out again by division.
constexpr double kNearHalf = 1e-6;

struct sSetResult {
    int32_t endpoints[2] = {0, 0};
    int32_t levels = 8;
    uint8_t codes[16] = {};
    double error = 0;
};

// Least-squares endpoints for values at the given positions (0 ... levels - 1), limited to 0 ... 1.
void SolveEndpoints(const float* values, const int32_t* positions, int32_t count, int32_t levels, double& e0,
                    double& e1) {
    // The terms of each position, taken from a table: the same numbers as working them out per value.
    double weightA[8], weightB[8], termA2[8], termAB[8], termB2[8];
    for (int32_t p = 0; p < levels; ++p) {
        const double u = static_cast<double>(p) / (levels - 1);
        weightA[p] = 1 - u;
        weightB[p] = u;
        termA2[p] = (1 - u) * (1 - u);
        termAB[p] = u * (1 - u);
        termB2[p] = u * u;
    }
    double a2 = 0, ab = 0, b2 = 0, ax = 0, bx = 0;
    for (int32_t i = 0; i < count; ++i) {
        const int32_t p = positions[i];
        a2 += termA2[p];
        ab += termAB[p];
        b2 += termB2[p];
        ax += weightA[p] * values[i];
        bx += weightB[p] * values[i];
    }
    const double det = a2 * b2 - ab * ab;
    if (det > 1e-12) {
        e0 = std::clamp((ax * b2 - bx * ab) / det, 0.0, 1.0);
        e1 = std::clamp((bx * a2 - ax * ab) / det, 0.0, 1.0);
    }
}

// The nearest level's position, rounding halves up and limiting it to the levels, as clamping
// std::lround's result does (whose out-of-range result, the lowest long, ends at level 0), without the
// library call in the innermost loop of the fit.
int32_t Nearest(double value, double e0, double e1, int32_t levels) {
    if (e1 == e0) {
        return 0;
    }
    const double position = (value - e0) / (e1 - e0) * (levels - 1);
    if (!(position >= 0.5) || position >= 0x1p63) {
        return 0;
    }
    if (position >= levels - 1) {
        return levels - 1;
    }
    const auto whole = static_cast<int32_t>(position);
    return position - whole >= 0.5 ? whole + 1 : whole;
}

// Assigns each value its nearest level and returns the squared error. A caller that only wants errors
// below `giveUp` gets the partial sum (and partial positions) once the error reaches it.
double Assign(const float* values, int32_t count, double e0, double e1, int32_t levels, int32_t* positions,
              double giveUp = std::numeric_limits<double>::max()) {
    double levelValue[8];
    for (int32_t p = 0; p < levels; ++p) {
        levelValue[p] = e0 + (e1 - e0) * p / (levels - 1);
    }
    // A product with the reciprocal lies within a few units in the last place of the quotient, so it
    // rounds the same unless it lies next to a half; only those values take the exact division.
    const double scale = e1 != e0 ? (levels - 1) / (e1 - e0) : 0.0;
    const bool quick = std::isfinite(scale);
    double error = 0;
    for (int32_t i = 0; i < count; ++i) {
        const double estimate = (values[i] - e0) * scale;
        if (!quick || !(estimate < 1e18)) {
            positions[i] = Nearest(values[i], e0, e1, levels);
        } else if (estimate < 0.5 - kNearHalf) {
            positions[i] = 0;
        } else if (estimate > levels - 1.5 + kNearHalf) {
            positions[i] = levels - 1;
        } else {
            const auto whole = static_cast<int32_t>(estimate);
            const double fraction = estimate - whole;
            positions[i] = fraction < 0.5 - kNearHalf   ? whole
                           : fraction > 0.5 + kNearHalf ? whole + 1
                                                        : Nearest(values[i], e0, e1, levels);
        }
        const double level = levelValue[positions[i]];
        error += (level - values[i]) * (level - values[i]);
        if (error >= giveUp) {
            break;
        }
    }
    return error;
}

// Fits `levels` evenly spaced levels to the values: nearest-level assignment and least-squares
// endpoints in turn, then single moves of a value at the edge of its group when that lowers the error.
void FitContinuous(const float* values, int32_t count, int32_t levels, double& e0, double& e1) {
    e0 = *std::min_element(values, values + count);
    e1 = *std::max_element(values, values + count);
    int32_t positions[16];
    int32_t previous[16];
    double error = Assign(values, count, e0, e1, levels, positions);
    for (int32_t round = 0; round < kMaxRounds; ++round) {
        const bool oneLevel = std::all_of(positions, positions + count, [&](int32_t p) { return p == positions[0]; });
        if (oneLevel) {
            break;
        }
        std::copy_n(positions, count, previous);
        double n0 = e0, n1 = e1;
        SolveEndpoints(values, positions, count, levels, n0, n1);
        const double newError = Assign(values, count, n0, n1, levels, positions);
        if (newError < error) {
            e0 = n0;
            e1 = n1;
            error = newError;
        }
        if (std::equal(positions, positions + count, previous) || newError >= error) {
            // Stable: try moving one value at the edge of its group into the neighbouring group.
            std::copy_n(previous, count, positions);
            bool improved = false;
            for (int32_t i = 0; i < count && !improved; ++i) {
                for (const int32_t step : {-1, 1}) {
                    const int32_t moved = positions[i] + step;
                    if (moved < 0 || moved >= levels) {
                        continue;
                    }
                    int32_t trial[16];
                    std::copy_n(positions, count, trial);
                    trial[i] = moved;
                    double m0 = e0, m1 = e1;
                    SolveEndpoints(values, trial, count, levels, m0, m1);
                    int32_t reassigned[16];
                    const double movedError = Assign(values, count, m0, m1, levels, reassigned, error - 1e-12);
                    if (movedError < error - 1e-12) {
                        e0 = m0;
                        e1 = m1;
                        error = movedError;
                        std::copy_n(reassigned, count, positions);
                        improved = true;
                        break;
                    }
                }
            }
            if (!improved) {
                break;
            }
        }
    }
}

void LevelValues(int32_t e0, int32_t e1, int32_t levels, int32_t* values) {
    values[0] = e0;
    values[1] = e1;
    for (int32_t k = 2; k < levels; ++k) {
        values[k] = (e0 * (levels - k) + e1 * (k - 1) + (levels - 2) / 2) / (levels - 1);
    }
}

// Fits one candidate set: the values not set aside get `levels` levels; set-aside zeros take code 6
// and set-aside ones code 7.
sSetResult FitSet(const float* values, int32_t count, int32_t levels, bool asideZero, bool asideFull) {
    float fitted[16];
    int32_t fittedCount = 0;
    for (int32_t i = 0; i < count; ++i) {
        if (!(asideZero && values[i] == 0.0f) && !(asideFull && values[i] == 1.0f)) {
            fitted[fittedCount++] = values[i];
        }
    }
    sSetResult result;
    result.levels = levels;
    double e0 = 0, e1 = 0;
    if (fittedCount > 0) {
        FitContinuous(fitted, fittedCount, levels, e0, e1);
    }
    result.endpoints[0] = std::clamp(static_cast<int32_t>(std::floor(255 * e0 + 0.5)), 0, 255);
    result.endpoints[1] = std::clamp(static_cast<int32_t>(std::floor(255 * e1 + 0.5)), 0, 255);
    int32_t levelValues[8];
    LevelValues(result.endpoints[0], result.endpoints[1], levels, levelValues);
    for (int32_t i = 0; i < count; ++i) {
        if (asideZero && values[i] == 0.0f) {
            result.codes[i] = kZeroCode;
            continue;
        }
        if (asideFull && values[i] == 1.0f) {
            result.codes[i] = kFullCode;
            continue;
        }
        const double target = 255.0 * values[i];
        double best = std::numeric_limits<double>::max();
        for (int32_t k = 0; k < levels; ++k) {
            const double d = (levelValues[k] - target) * (levelValues[k] - target);
            if (d < best) {
                best = d;
                result.codes[i] = static_cast<uint8_t>(k);
            }
        }
        result.error += best;
    }
    return result;
}

} // namespace

void FitAlpha(const float* values, int32_t count, bool keepZero, bool keepFull, sAlphaFit& fit) {
    const bool hasZero = std::any_of(values, values + count, [](float v) { return v == 0.0f; });
    const bool hasFull = std::any_of(values, values + count, [](float v) { return v == 1.0f; });
    struct sCandidate {
        int32_t levels;
        bool asideZero;
        bool asideFull;
        bool fitted;
    };
    const sCandidate candidates[5] = {
        {8, false, false, true},
        {6, false, false, true},
        {6, true, false, hasZero},
        {6, false, true, hasFull},
        {6, true, true, hasZero || hasFull},
    };
    bool haveCounting = false;
    sSetResult chosen;
    bool haveAny = false;
    sSetResult fallback;
    for (const sCandidate& candidate : candidates) {
        if (!candidate.fitted) {
            continue;
        }
        const sSetResult result = FitSet(values, count, candidate.levels, candidate.asideZero, candidate.asideFull);
        const bool hasEndpoint0 = result.endpoints[0] == 0 || result.endpoints[1] == 0;
        const bool hasEndpoint255 = result.endpoints[0] == 255 || result.endpoints[1] == 255;
        const bool counts = !(keepZero && hasZero && !candidate.asideZero && !hasEndpoint0) &&
                            !(keepFull && hasFull && !candidate.asideFull && !hasEndpoint255);
        if (!haveAny || result.error < fallback.error) {
            fallback = result;
            haveAny = true;
        }
        if (counts && (!haveCounting || result.error < chosen.error)) {
            chosen = result;
            haveCounting = true;
        }
    }
    // When the requests leave no set counting, the set with the smallest error is used.
    const sSetResult& result = haveCounting ? chosen : fallback;
    fit.endpoints[0] = result.endpoints[0];
    fit.endpoints[1] = result.endpoints[1];
    fit.levels = result.levels;
    std::copy_n(result.codes, count, fit.codes);
}

} // namespace nPixovS3tc
