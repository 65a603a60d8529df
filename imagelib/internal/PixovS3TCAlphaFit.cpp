#include "imagelib/internal/PixovS3TCFit.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace nPixovS3tc {
namespace {

constexpr int32_t kMaxRounds = 64;
constexpr uint8_t kZeroCode = 6;
constexpr uint8_t kFullCode = 7;

struct sSetResult {
    int32_t endpoints[2] = {0, 0};
    int32_t levels = 8;
    uint8_t codes[16] = {};
    double error = 0;
};

// Least-squares endpoints for values at the given positions (0 ... levels - 1), limited to 0 ... 1.
void SolveEndpoints(const float* values, const int32_t* positions, int32_t count, int32_t levels, double& e0,
                    double& e1) {
    double a2 = 0, ab = 0, b2 = 0, ax = 0, bx = 0;
    for (int32_t i = 0; i < count; ++i) {
        const double u = static_cast<double>(positions[i]) / (levels - 1);
        a2 += (1 - u) * (1 - u);
        ab += u * (1 - u);
        b2 += u * u;
        ax += (1 - u) * values[i];
        bx += u * values[i];
    }
    const double det = a2 * b2 - ab * ab;
    if (det > 1e-12) {
        e0 = std::clamp((ax * b2 - bx * ab) / det, 0.0, 1.0);
        e1 = std::clamp((bx * a2 - ax * ab) / det, 0.0, 1.0);
    }
}

int32_t Nearest(double value, double e0, double e1, int32_t levels) {
    if (e1 == e0) {
        return 0;
    }
    const double position = (value - e0) / (e1 - e0) * (levels - 1);
    return std::clamp(static_cast<int32_t>(std::lround(position)), 0, levels - 1);
}

double Assign(const float* values, int32_t count, double e0, double e1, int32_t levels, int32_t* positions) {
    double error = 0;
    for (int32_t i = 0; i < count; ++i) {
        positions[i] = Nearest(values[i], e0, e1, levels);
        const double level = e0 + (e1 - e0) * positions[i] / (levels - 1);
        error += (level - values[i]) * (level - values[i]);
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
                    const double movedError = Assign(values, count, m0, m1, levels, reassigned);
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
