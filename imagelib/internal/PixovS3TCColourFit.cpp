/*
 * Turns a block's weighted colours into two 5:6:5 endpoints, a palette mode and an index for each
 * point. FitColours sends a nearly uniform block to FitSingleColour's lookup tables and two
 * distinct colours straight to RefineEndpoints. Other blocks first go through cClusterFitter, in
 * one or two free passes and a box-limited one when the endpoints leave the valid range.
 * RefineEndpoints then rounds the endpoints with Quantise and tries other placements on the
 * palette. Colours stay multiplied by their channel weights, so an 8-bit value must be scaled by
 * weight / 255 before it is compared with them.
 */
#include "imagelib/internal/PixovS3TCFit.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <limits>

#include "imagelib/internal/PixovS3TCCluster.h"

namespace nPixovS3tc {
namespace {

// Endpoint bits of the three channels. FitSingleColour picks its table by testing for 6, so the
// tables cover just the widths 5 and 6.
constexpr int32_t kBits[3] = {5, 6, 5};
constexpr int32_t kPassSteps = 17;
constexpr int32_t kBoxSteps = 9;
// Applied to channel differences with the weight divided out. It is about an eighth of an 8-bit
// step (255 / 2048 = 0.12).
constexpr double kSameColour = 1.0 / 2048.0;

// Repeats the top bits in the low ones so that the highest level reaches 255. Of 5 bits, level 16
// gives 128 + 4 = 132 and level 31 gives 248 + 7 = 255.
int32_t Expand(int32_t level, int32_t bits) {
    const int32_t kept = level << (8 - bits);
    return kept + (kept >> bits);
}

// ---- Single-colour tables -------------------------------------------------------------------------

struct sTableEntry {
    // Stays false for a value that no endpoint pair produces. Plain 5-bit levels expand to 0, 8,
    // 16, 24, 33 and so on, so kind 0 has no entry for 1 to 7.
    bool exists = false;
    uint8_t level0 = 0;
    uint8_t level1 = 0;
};

// For each kind (0: e0 = v, 1: (e0 + e1) / 2 = v, 2: (e0 + 2 e1 + 1) / 3 = v) and 8-bit value, the
// endpoint pair closest together that gives the value; levels are tried from the top down and the first
// pair found wins ties.
struct sSingleTables {
    sTableEntry entries[2][3][256];  // [5 or 6 bits][kind][value]

    sSingleTables() {
        for (int32_t table = 0; table < 2; ++table) {
            const int32_t bits = table == 0 ? 5 : 6;
            const int32_t top = (1 << bits) - 1;
            int32_t distance[3][256];
            std::fill(&distance[0][0], &distance[0][0] + 3 * 256, std::numeric_limits<int32_t>::max());
            for (int32_t a = top; a >= 0; --a) {
                for (int32_t b = top; b >= 0; --b) {
                    const int32_t e0 = Expand(a, bits);
                    const int32_t e1 = Expand(b, bits);
                    // These roundings must match the palette formulas in Quantise, or the two
                    // paths would disagree about the colour an index stands for.
                    const int32_t values[3] = {e0, (e0 + e1) / 2, (e0 + 2 * e1 + 1) / 3};
                    for (int32_t kind = 0; kind < 3; ++kind) {
                        const int32_t d = std::abs(e1 - e0);
                        // The strict comparison keeps the pair met first. The 5-bit midpoint 4
                        // comes only from 8 and 0, and as `a` counts down, levels (1, 0) are
                        // stored and (0, 1) no longer replaces them.
                        if (d < distance[kind][values[kind]]) {
                            distance[kind][values[kind]] = d;
                            entries[table][kind][values[kind]] = {true, static_cast<uint8_t>(a),
                                                                  static_cast<uint8_t>(b)};
                        }
                    }
                }
            }
        }
    }
};

const sSingleTables& SingleTables() {
    // Built at the first call and kept until the program ends; the language lets only one thread
    // run the construction.
    static const sSingleTables tables;
    return tables;
}

// Shows the whole block with a single palette entry. Each channel is looked up alone, since the
// palette formulas treat channels separately, and the kind with the smallest summed error wins.
// Kind 2 needs the one-third entry, which the three-colour palette lacks.
void FitSingleColour(const sColourPoints& points, int32_t blockMode, sColourFit& fit) {
    const sSingleTables& tables = SingleTables();
    const int32_t kinds = blockMode == 4 ? 3 : 2;
    double kindError[3] = {0, 0, 0};
    int32_t kindLevels[3][2][3] = {};
    for (int32_t kind = 0; kind < kinds; ++kind) {
        for (int32_t c = 0; c < 3; ++c) {
            const double weight = points.weights[c];
            const sTableEntry* table = tables.entries[kBits[c] == 6 ? 1 : 0][kind];
            // Takes the weight off again to get a value on the 0 ... 255 scale. In a channel of
            // weight 0 every target has the same error, so 0 serves as well as any other.
            const double exact = weight > 0 ? 255.0 * points.colours[0][c] / weight : 0.0;
            const int32_t t = std::clamp(static_cast<int32_t>(std::floor(0.5 + exact)), 0, 255);
            // Sums over all points because they may differ slightly within kSameColour. Both terms
            // carry the weight, which makes the errors of different channels comparable.
            auto error = [&](int32_t target) {
                double sum = 0;
                for (int32_t p = 0; p < points.count; ++p) {
                    const double d = target * weight - 255.0 * points.colours[p][c];
                    sum += d * d;
                }
                return sum;
            };
            // `up` becomes the nearest obtainable value not below the exact one and `down` the
            // nearest not above it; -1 means there is none on that side. For 5-bit levels and an
            // exact value of 10.3, t is 10, `up` is 16 and `down` is 8.
            int32_t up = -1;
            if (table[t].exists && exact <= t) {
                up = t;
            } else {
                for (int32_t v = t + 1; v < 256 && up < 0; ++v) {
                    up = table[v].exists ? v : -1;
                }
            }
            int32_t down = -1;
            if (table[t].exists && exact >= t) {
                down = t;
            } else {
                for (int32_t v = t - 1; v >= 0 && down < 0; --v) {
                    down = table[v].exists ? v : -1;
                }
            }
            int32_t chosen;
            if (up < 0 || down < 0) {
                chosen = up < 0 ? down : up;
            } else {
                const double upError = error(up);
                const double downError = error(down);
                // On equal errors an odd t goes up and an even t down: 12, midway between 8 and
                // 16, takes 8.
                chosen = upError < downError ? up : downError < upError ? down : ((t & 1) != 0 ? up : down);
            }
            if (chosen < 0) {
                chosen = 0;  // every table has entries; kept for safety
            }
            kindError[kind] += error(chosen);
            kindLevels[kind][0][c] = table[chosen].level0;
            kindLevels[kind][1][c] = table[chosen].level1;
        }
    }
    // The strict comparisons prefer a plain endpoint on ties, then the midpoint.
    int32_t kind = kindError[1] < kindError[0] ? 1 : 0;
    if (blockMode == 4 && kindError[2] < kindError[0] && kindError[2] < kindError[1]) {
        kind = 2;
    }
    std::memcpy(fit.levels, kindLevels[kind], sizeof(fit.levels));
    // The midpoint exists only in the three-colour palette and the one-third entry only in the
    // four-colour one, so the kind can override the block's mode. Kind 0 works in both.
    fit.mode = kind == 1 ? 3 : kind == 2 ? 4 : blockMode;
    // Entry 2 is the midpoint and entry 3 the one-third value of the tables. Kind 0 uses entry 1,
    // which is the second endpoint, but its closest pair is a level with itself, so both endpoints
    // are equal.
    std::fill_n(fit.indices, points.count, static_cast<uint8_t>(kind + 1));
}

// ---- Quantiser ------------------------------------------------------------------------------------

struct sQuantised {
    // Indexed by endpoint, then channel. The indices below belong to distinct colours, not to
    // points, and are written only when the error is under the bound.
    int32_t levels[2][3];
    int32_t mode;
    uint8_t indices[kMaxColours];
    double error;
};

// Quantises the endpoints: the combination of the levels next to them with the smallest error (the
// first in search order on ties). The caller keeps the result only when its error is below `bound`, so
// the search gives up every combination as soon as it passes `bound`; a result that cannot get below it
// reports an error above it and has no indices.
void Quantise(const sDistinct& distinct, const Vec& end0, const Vec& end1, int32_t mode, const double* weights,
              sQuantised& result, double bound = std::numeric_limits<double>::max()) {
    const int32_t entries = mode == 4 ? 4 : 3;
    int32_t candidates[3][2][2];  // [channel][endpoint][low or high] levels
    for (int32_t c = 0; c < 3; ++c) {
        const int32_t bits = kBits[c];
        const int32_t top = (1 << bits) - 1;
        for (int32_t e = 0; e < 2; ++e) {
            const double value = (e == 0 ? end0 : end1)[c];
            const double v = weights[c] > 0 ? value / weights[c] * 255.0 : 0.0;
            const int32_t q = std::clamp(static_cast<int32_t>(std::floor(v)), 0, 255);
            int32_t level = q >> (8 - bits);
            // The shift can land one level too high, because expanding adds low bits. For 5 bits
            // and v = 32 it gives level 4, which expands to 33, so the lower candidate becomes
            // level 3 (24) and the upper one level 4.
            if (v < Expand(level, bits) && level > 0) {
                --level;
            }
            candidates[c][e][0] = level;
            // At the top level both candidates are the same; the equal totals that follow are
            // settled by search order.
            candidates[c][e][1] = std::min(level + 1, top);
        }
    }
    // Channel errors of each colour against each palette entry, for the four combinations per channel.
    double channelError[3][4][kMaxColours][4];
    for (int32_t c = 0; c < 3; ++c) {
        const double scale = weights[c] / 255.0;
        for (int32_t combination = 0; combination < 4; ++combination) {
            // Bit 0 selects the candidate of endpoint 0 and bit 1 that of endpoint 1, so
            // combination 2 means low for the first and high for the second.
            const int32_t c0 = Expand(candidates[c][0][combination & 1], kBits[c]);
            const int32_t c1 = Expand(candidates[c][1][combination >> 1], kBits[c]);
            int32_t palette[4] = {c0, c1, 0, 0};
            if (mode == 4) {
                palette[2] = (2 * c0 + c1 + 1) / 3;
                palette[3] = (c0 + 2 * c1 + 1) / 3;
            } else {
                // `entries` is 3 in this mode, so the unused fourth slot is never compared and no
                // colour can be given index 3.
                palette[2] = (c0 + c1) / 2;
            }
            for (int32_t k = 0; k < distinct.count; ++k) {
                for (int32_t entry = 0; entry < entries; ++entry) {
                    const double d = distinct.colours[k][c] - palette[entry] * scale;
                    channelError[c][combination][k][entry] = d * d;
                }
            }
        }
    }
    // Red and green errors added once per pair of their combinations: the same sums, in the same order,
    // as adding them for every blue combination.
    double redGreen[16][kMaxColours][4];
    for (int32_t red = 0; red < 4; ++red) {
        for (int32_t green = 0; green < 4; ++green) {
            for (int32_t k = 0; k < distinct.count; ++k) {
                for (int32_t entry = 0; entry < entries; ++entry) {
                    redGreen[red * 4 + green][k][entry] =
                        channelError[0][red][k][entry] + channelError[1][green][k][entry];
                }
            }
        }
    }
    result.error = std::numeric_limits<double>::max();
    result.mode = mode;
    // The error of one combination, given up as soon as it passes `limit`.
    auto combinationError = [&](int32_t red, int32_t green, int32_t blue, double limit) {
        double total = 0;
        const auto& pair = redGreen[red * 4 + green];
        const auto& third = channelError[2][blue];
        // Going on while the total equals the limit lets a tie be summed in full and settled by
        // order. A returned value above the limit may be a partial sum and says only that the
        // combination lost.
        for (int32_t k = 0; k < distinct.count && total <= limit; ++k) {
            double nearest = pair[k][0] + third[k][0];
            for (int32_t entry = 1; entry < entries; ++entry) {
                nearest = std::min(nearest, pair[k][entry] + third[k][entry]);
            }
            total += distinct.weights[k] * nearest;
        }
        return total;
    };
    // Start from the combination whose levels lie nearest the endpoints: its error bounds the search, so
    // most others are given up after a few colours. The order of the search (red fastest, then green,
    // then blue) still decides ties.
    int32_t guess[3];
    for (int32_t c = 0; c < 3; ++c) {
        int32_t combination = 0;
        for (int32_t e = 0; e < 2; ++e) {
            const double value = (e == 0 ? end0 : end1)[c];
            const double v = weights[c] > 0 ? value / weights[c] * 255.0 : 0.0;
            const double low = Expand(candidates[c][e][0], kBits[c]);
            const double high = Expand(candidates[c][e][1], kBits[c]);
            // Picks the upper candidate only when it is strictly nearer, so a value midway between
            // the two takes the lower one.
            combination |= (std::fabs(high - v) < std::fabs(low - v) ? 1 : 0) << e;
        }
        guess[c] = combination;
    }
    int32_t best[3] = {guess[0], guess[1], guess[2]};
    result.error = combinationError(guess[0], guess[1], guess[2], bound);
    const int32_t guessOrder = guess[2] * 16 + guess[1] * 4 + guess[0];
    for (int32_t blue = 0; blue < 4; ++blue) {
        for (int32_t green = 0; green < 4; ++green) {
            for (int32_t red = 0; red < 4; ++red) {
                const int32_t order = blue * 16 + green * 4 + red;
                if (order == guessOrder) {
                    continue;
                }
                const double total = combinationError(red, green, blue, std::min(result.error, bound));
                const int32_t bestOrder = best[2] * 16 + best[1] * 4 + best[0];
                // An equal total wins only when it comes earlier in search order. This makes the
                // outcome the same as a plain scan, although the guess was judged first.
                if (total < result.error || (total == result.error && order < bestOrder)) {
                    result.error = total;
                    best[0] = red;
                    best[1] = green;
                    best[2] = blue;
                }
            }
        }
    }
    for (int32_t c = 0; c < 3; ++c) {
        result.levels[0][c] = candidates[c][0][best[c] & 1];
        result.levels[1][c] = candidates[c][1][best[c] >> 1];
    }
    // The levels are set by now but the indices are not, so a caller must compare the error with
    // its bound before using the result.
    if (!(result.error < bound)) {
        return;
    }
    // Each colour takes the nearest entry of the winning combination, the first on ties.
    for (int32_t k = 0; k < distinct.count; ++k) {
        double nearest = std::numeric_limits<double>::max();
        for (int32_t entry = 0; entry < entries; ++entry) {
            const double e = channelError[0][best[0]][k][entry] + channelError[1][best[1]][k][entry] +
                             channelError[2][best[2]][k][entry];
            if (e < nearest) {
                nearest = e;
                result.indices[k] = static_cast<uint8_t>(entry);
            }
        }
    }
}

// Tries the endpoints and the table's alternatives around them; the first strictly better one wins.
void RefineEndpoints(const sDistinct& distinct, const Vec& end0, const Vec& end1, int32_t positions,
                     bool transparent, const double* weights, sQuantised& best) {
    // Four positions need the four-colour palette; two or three evenly spaced ones match the ends
    // and midpoint of the three-colour palette. This call has no bound, so it supplies the result
    // that the later attempts must beat.
    Quantise(distinct, end0, end1, positions == 4 ? 4 : 3, weights, best);
    struct sRow {
        // A row stands for new0 = a * end0 + b * end1 and new1 = c * end0 + d * end1.
        double a, b, c, d;
    };
    // Puts one of the two colours on the midpoint. For greys 100 and 130 the first row gives
    // endpoints 70 and 130, whose midpoint is 100. After rounding to levels such a pair can come
    // closer than the colours themselves.
    static constexpr sRow kThreeTwo[] = {{2, -1, 0, 1}, {1, 0, -1, 2}};
    // Places two colours on other pairs of the four entries. For 100 and 130, row {1, 0, -2, 3}
    // gives 100 and 190 with 130 at one third, and row {2, -1, -1, 2} gives 70 and 160 with both
    // colours on the inner entries.
    static constexpr sRow kFourTwo[] = {{1, 0, 0, 1},      {1, 0, -2, 3},      {3, -2, 0, 1},
                                        {2, -1, -1, 2},    {1.5, -0.5, 0, 1}, {1, 0, -0.5, 1.5}};
    // Shifts three evenly spaced colours onto neighbouring entries of four. For 100, 130, 160 the
    // first row gives endpoints 70 and 160, whose inner entries are 100 and 130.
    static constexpr sRow kFourThree[] = {{1.5, -0.5, 0, 1}, {1, 0, -0.5, 1.5}};
    auto tryRows = [&](const sRow* rows, size_t count, int32_t mode) {
        for (size_t i = 0; i < count; ++i) {
            const sRow& r = rows[i];
            const Vec new0 = Add(Scale(end0, r.a), Scale(end1, r.b));
            const Vec new1 = Add(Scale(end0, r.c), Scale(end1, r.d));
            sQuantised candidate;
            // Passing the best error as the bound lets a losing row stop early. Its indices are
            // then unset, which does no harm because the strict test below rejects it.
            Quantise(distinct, new0, new1, mode, weights, candidate, best.error);
            if (candidate.error < best.error) {
                best = candidate;
            }
        }
    };
    if (positions == 2) {
        tryRows(kThreeTwo, 2, 3);
    }
    // A transparent block has to stay in the three-colour mode, so it never tries the four-colour
    // rows.
    if (!transparent) {
        if (positions == 2) {
            tryRows(kFourTwo, 6, 4);
        } else if (positions == 3) {
            tryRows(kFourThree, 2, 4);
        }
    }
}

} // namespace

// Takes at most 16 points, the size of the arrays below, and fills the levels, the mode and one
// index per point.
void FitColours(const sColourPoints& points, sColourFit& fit) {
    const int32_t blockMode = points.transparent ? 3 : 4;
    const int32_t n = points.count;
    bool single = true;
    for (int32_t p = 1; p < n && single; ++p) {
        for (int32_t c = 0; c < 3; ++c) {
            const double w = points.weights[c];
            // Every point is compared with the first one, channel by channel. Channels of weight 0
            // are left out, and a block of one point stays single.
            if (w > 0 && std::fabs(points.colours[p][c] - points.colours[0][c]) / w > kSameColour) {
                single = false;
            }
        }
    }
    if (single) {
        FitSingleColour(points, blockMode, fit);
        return;
    }

    Vec mean{0, 0, 0};
    for (int32_t p = 0; p < n; ++p) {
        mean = Add(mean, {points.colours[p][0], points.colours[p][1], points.colours[p][2]});
    }
    mean = Scale(mean, 1.0 / n);
    // The valid range of a weighted colour is 0 to its weight; taking the mean off shifts both
    // ends. With weight 1 and mean 0.4 the box runs from -0.4 to 0.6.
    const Vec boxLow = Scale(mean, -1);
    const Vec boxHigh = Sub({points.weights[0], points.weights[1], points.weights[2]}, mean);

    sDistinct distinct;
    int32_t colourOf[16];
    for (int32_t p = 0; p < n; ++p) {
        const Vec x{points.colours[p][0], points.colours[p][1], points.colours[p][2]};
        int32_t k = 0;
        // Only exactly equal colours are merged. The list keeps the order of first appearance,
        // which later settles ties in SortAlong.
        while (k < distinct.count && distinct.colours[k] != x) {
            ++k;
        }
        if (k == distinct.count) {
            distinct.colours[k] = x;
            distinct.counts[k] = 0;
            ++distinct.count;
        }
        ++distinct.counts[k];
        colourOf[p] = k;
    }
    for (int32_t k = 0; k < distinct.count; ++k) {
        // The weights add up to 1, so errors built with them are averages per point.
        distinct.weights[k] = static_cast<double>(distinct.counts[k]) / n;
    }

    sQuantised result;
    // At least two distinct colours remain, since a uniform block has already returned. Exactly
    // two are their own endpoints and need no fit.
    if (distinct.count == 2) {
        RefineEndpoints(distinct, distinct.colours[0], distinct.colours[1], 2, points.transparent, points.weights,
                        result);
    } else {
        Vec centred[kMaxColours];
        for (int32_t k = 0; k < distinct.count; ++k) {
            centred[k] = Sub(distinct.colours[k], mean);
        }
        Vec centredPoints[16];
        for (int32_t p = 0; p < n; ++p) {
            // One entry per point rather than per colour, so a colour that occurs often pulls the
            // axis harder.
            centredPoints[p] = centred[colourOf[p]];
        }
        const int32_t t = distinct.count;
        const cClusterFitter fitter(distinct, centred, n, blockMode == 4 ? 3 : 2, boxLow, boxHigh);
        cHistory history;
        const sOrder first = fitter.SortAlong(PrincipalAxis(centredPoints, n), false);
        history.Add(first);
        sPass kept = RunPass(fitter, history, first, t, kPassSteps, false);

        // The second pass starts along the farthest pair of colours.
        int32_t farA = 0, farB = 1;
        double farthest = -1;
        for (int32_t a = 0; a < t; ++a) {
            for (int32_t b = a + 1; b < t; ++b) {
                const Vec d = Sub(distinct.colours[b], distinct.colours[a]);
                if (Dot(d, d) > farthest) {
                    farthest = Dot(d, d);
                    farA = a;
                    farB = b;
                }
            }
        }
        // Cannot divide by zero: the single-colour test failed, so at least one pair of colours
        // differs.
        const Vec farAxis = Scale(Sub(distinct.colours[farB], distinct.colours[farA]), 1.0 / std::sqrt(farthest));
        sOrder second = fitter.SortAlong(farAxis, false);
        bool secondRuns = true;
        if (history.Contains(second, t)) {
            second = fitter.SortAlong(farAxis, true);
            // When both tie orders were already tried by the first pass, a second pass would only
            // retrace it and is skipped.
            secondRuns = !history.Contains(second, t);
        }
        if (secondRuns) {
            history.Add(second);
            const sPass other = RunPass(fitter, history, second, t, kPassSteps, false);
            // On equal errors the second pass wins.
            if (other.ranFit && (!kept.ranFit || other.fit.error <= kept.fit.error)) {
                kept = other;
            }
        }

        auto outside = [&](const Vec& e) {
            for (int32_t c = 0; c < 3; ++c) {
                if (e[c] < boxLow[c] || e[c] > boxHigh[c]) {
                    return true;
                }
            }
            return false;
        };
        // Endpoints beyond the box cannot be stored, and clamping them afterwards would spoil the
        // fit. The search is run again with the limit built in, starting from the order that gave
        // the best free fit.
        if (kept.ranFit && (outside(kept.fit.end0) || outside(kept.fit.end1))) {
            history.Clear();
            history.Add(kept.order);
            const sPass boxed = RunPass(fitter, history, kept.order, t, kBoxSteps, true);
            // The errors are not compared: the limited fit may have the larger one, but its
            // endpoints are the ones that can be represented.
            if (boxed.ranFit) {
                kept = boxed;
            }
        }
        if (!kept.ranFit) {
            // Only reachable when every split is degenerate; fall back to the farthest pair.
            RefineEndpoints(distinct, distinct.colours[farA], distinct.colours[farB], 2, points.transparent,
                            points.weights, result);
        } else {
            // The fitter works on centred colours, while Quantise expects them uncentred, so the
            // mean goes back on both endpoints.
            RefineEndpoints(distinct, Add(kept.fit.end0, mean), Add(kept.fit.end1, mean), kept.fit.positions,
                            points.transparent, points.weights, result);
        }
    }

    std::memcpy(fit.levels, result.levels, sizeof(fit.levels));
    fit.mode = result.mode;
    for (int32_t p = 0; p < n; ++p) {
        // Spreads the indices of the distinct colours back over the points, so equal colours share
        // an index.
        fit.indices[p] = result.indices[colourOf[p]];
    }
}

} // namespace nPixovS3tc
