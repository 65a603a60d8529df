// Turning drawing operations into clipped horizontal spans for engines that ask for it.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "draw/VXDrawContext.h"

namespace {

// Line end points far outside any target are pulled in before fixed-point conversion.
constexpr double kLineLimit = 4194304.0;
// Curve control points stay small enough that forward differencing fits 64 bits.
constexpr double kCurveLimit = 65536.0;
// Rectangle and ellipse edges far outside any target are pulled in before rounding to pixels.
constexpr double kEdgeLimit = 16777216.0;

// Callers pass coordinate differences, so the one value whose negation overflows does not arise
// here.
int64_t Abs64(int64_t value) {
    return value < 0 ? -value : value;
}

// Gives 1/256 pixel units with halves rounded up: 1.5 becomes 384. The clamp keeps the cast within
// range.
int64_t ToFixed(float value, double limit) {
    const double clamped = std::clamp(static_cast<double>(value), -limit, limit);
    return static_cast<int64_t>(std::floor(256.0 * clamped + 0.5));
}

// Callers pass an edge minus 0.5, so the result is the first pixel whose centre is at or past the
// edge: an edge of 1.5 gives 1, an edge of 1.6 gives 2.
int32_t PixelCeil(double value) {
    return static_cast<int32_t>(std::ceil(std::clamp(value, -kEdgeLimit, kEdgeLimit)));
}

bool Finite(const float* p, uint32_t values) {
    for (uint32_t i = 0; i < values; ++i) {
        if (!std::isfinite(p[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

// Packs two words with y in the high and x in the low 16 bits, x1 exclusive: columns 3 to 6 of row
// 2 give 0x20003 and 0x20007. Spans that are empty or do not fit 16 bits are dropped whole, so
// callers clip first.
void cVXDrawContext::EmitSpan(int32_t x0, int32_t x1, int32_t y) {
    if (x0 < 0 || y < 0 || x1 > 0xFFFF || y > 0xFFFF || x0 >= x1) {
        return;
    }
    const uint32_t row = static_cast<uint32_t>(y) << 16;
    mSpans.push_back(row + static_cast<uint32_t>(x0));
    mSpans.push_back(row + static_cast<uint32_t>(x1));
}

void cVXDrawContext::FlushSpans() {
    if (!mSpans.empty()) {
        mEngine->DrawPreclippedSpanList(mSpans.data(), static_cast<uint32_t>(mSpans.size() / 2));
    }
}

// Walks the longer axis a pixel by pixel and steps the shorter axis b when the error term e drops
// below zero. Clipping moves the ends along this walk instead of cutting the line, so the slope
// stays that of the whole line.
void cVXDrawContext::RasterizeLineFixedPt(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
    const cKJRect& clip = mCommittedClip;
    // Odd coordinates cannot lie exactly on a pixel edge or centre, so the tests below meet no
    // ties there.
    x0 |= 1;
    y0 |= 1;
    x1 |= 1;
    y1 |= 1;
    const int64_t dx = Abs64(x1 - x0);
    const int64_t dy = Abs64(y1 - y0);
    const bool yMajor = dx < dy;
    const int64_t bigD = std::max(dx, dy);
    const int64_t d = std::min(dx, dy);
    if (bigD == 0) {
        // Both ends in one spot: the end-point rules draw neither end.
        return;
    }
    int64_t a0 = yMajor ? y0 : x0;
    int64_t b0 = yMajor ? x0 : y0;
    int64_t a1 = yMajor ? y1 : x1;
    int64_t b1 = yMajor ? x1 : y1;
    const int64_t aLo = yMajor ? clip.top : clip.left;
    const int64_t aHi = (yMajor ? clip.bottom : clip.right) - 1;
    const int64_t bLo = yMajor ? clip.left : clip.top;
    const int64_t bHi = (yMajor ? clip.right : clip.bottom) - 1;
    const bool reversed = a0 > a1;
    if (reversed) {
        std::swap(a0, a1);
        std::swap(b0, b1);
    }
    const int64_t s = b1 > b0 ? 1 : -1;
    const int64_t c0 = s > 0 ? bLo : bHi;
    const int64_t c1 = s > 0 ? bHi : bLo;
    const int32_t w = mState.lineWidth;
    // Centres the brush on the line: for w = 3 it starts 256 units, one pixel, earlier.
    if (w > 1) {
        b0 -= static_cast<int64_t>(w - 1) * 128;
        b1 -= static_cast<int64_t>(w - 1) * 128;
    }
    int64_t bigA0 = a0 >> 8;
    int64_t bigB0 = b0 >> 8;
    int64_t bigA1 = a1 >> 8;
    const int64_t bigB1 = b1 >> 8;

    auto dist = [](int64_t a, int64_t b) { return Abs64((a & 255) - 128) + Abs64((b & 255) - 128); };
    const int64_t fa0 = a0 & 255;
    const int64_t fa1 = a1 & 255;
    const int64_t dist0 = dist(a0, b0);
    const int64_t dist1 = dist(a1, b1);
    bool drawFirst;
    bool drawLast;
    // A pixel is drawn when the line leaves the diamond of radius 128 around its centre. The swap
    // puts the true start at a1, hence the mirrored tests. From (0.5, 0.5) to (3.5, 0.5) columns 0
    // to 2 are drawn, in the other direction 1 to 3.
    if (!reversed) {
        drawFirst = fa0 < 128 || dist0 <= 128;
        drawLast = fa1 >= 128 && dist1 > 128;
    } else {
        drawFirst = fa0 < 128 && dist0 > 128;
        drawLast = fa1 >= 128 || dist1 <= 128;
    }

    const int64_t twoD = 2 * bigD;
    const int64_t twod = 2 * d;
    // Places bigB0 against the line at column bigA0, with one pixel worth twoD. While 0 <= e <
    // twoD, bigB0 is the pixel nearest the line; the corrections below restore that range.
    int64_t e = bigD + (((bigA0 * 256 + 128 - a0) * (-twod) + twoD * s * (bigB0 * 256 + 128 - b0)) >> 8);
    if (!drawFirst) {
        e -= twod;
        ++bigA0;
        if (e < 0) {
            e += twoD;
            bigB0 += s;
        }
    }
    if (!drawLast) {
        --bigA1;
    }
    if (e < 0) {
        bigB0 += s;
        e += twoD;
    }
    if (e >= twoD) {
        bigB0 -= s;
        e -= twoD;
    }
    // Skips the columns before the clip at once; k is the number of b steps they contain. With
    // twoD = 2048 and e = -3000, k is 2 and e becomes 1096.
    if (bigA0 < aLo) {
        e -= twod * (aLo - bigA0);
        bigA0 = aLo;
        if (e < 0) {
            const int64_t k = (-e + twoD - 1) / twoD;
            e += twoD * k;
            bigB0 += s * k;
        }
    }
    if (bigA1 > aHi) {
        bigA1 = aHi;
    }
    if (bigA0 > bigA1) {
        return;
    }
    auto before = [s](int64_t v, int64_t bound) { return s > 0 ? v < bound : v > bound; };
    auto beyond = [s](int64_t v, int64_t bound) { return s > 0 ? v > bound : v < bound; };
    if (before(bigB0, c0)) {
        if (before(bigB1, c0)) {
            return;
        }
        // Jumps to the bound, then advances a until e is below twoD again. A line with d = 0 has
        // returned by now, because both its ends share one row, so twod is not zero here.
        e += twoD * Abs64(c0 - bigB0);
        bigB0 = c0;
        if (e >= twoD) {
            const int64_t k = (e - twoD) / twod + 1;
            bigA0 += k;
            e -= twod * k;
        }
    }
    if (beyond(bigB1, c1)) {
        if (beyond(bigB0, c1)) {
            return;
        }
        // The quotient is how many a steps fit before b would pass c1.
        bigA1 = std::min(bigA1, bigA0 + (twoD * Abs64(c1 - bigB0) + e) / twod);
    }
    if (bigA0 > bigA1) {
        return;
    }
    int64_t b = bigB0;
    for (int64_t a = bigA0; a <= bigA1; ++a) {
        const int32_t x = static_cast<int32_t>(yMajor ? b : a);
        const int32_t y = static_cast<int32_t>(yMajor ? a : b);
        if (w <= 1) {
            EmitSpan(x, x + 1, y);
        } else if (yMajor) {
            EmitSpan(x, std::min(x + w, clip.right), y);
        } else {
            for (int32_t row = y; row < y + w && row < clip.bottom; ++row) {
                EmitSpan(x, x + 1, row);
            }
        }
        e -= twod;
        if (e < 0) {
            e += twoD;
            b += s;
        }
    }
}

void cVXDrawContext::RasterizeLine(const float* points, uint32_t count) {
    mSpans.clear();
    for (uint32_t i = 0; i + 1 < count; i += 2) {
        const float* p = points + i * 2;
        if (!Finite(p, 4)) {
            continue;
        }
        RasterizeLineFixedPt(ToFixed(p[0], kLineLimit), ToFixed(p[1], kLineLimit), ToFixed(p[2], kLineLimit),
                             ToFixed(p[3], kLineLimit));
    }
    FlushSpans();
}

// Splits each group of four points into short lines by forward differences in whole numbers.
// Neighbouring lines share a fixed-point joint, and the end-point rules decide which of them draws
// it.
void cVXDrawContext::RasterizeCubicBezier(const float* points, uint32_t count) {
    mSpans.clear();
    for (uint32_t c = 0; c + 3 < count; c += 4) {
        const float* p = points + c * 2;
        if (!Finite(p, 8)) {
            continue;
        }
        int64_t q[8];
        for (int i = 0; i < 8; ++i) {
            q[i] = ToFixed(p[i], kCurveLimit);
        }
        int64_t a3[2];
        int64_t a2[2];
        int64_t a1[2];
        int64_t g = 0;
        for (int axis = 0; axis < 2; ++axis) {
            a3[axis] = (q[6 + axis] - q[axis]) - 3 * (q[4 + axis] - q[2 + axis]);
            a2[axis] = 3 * (q[4 + axis] + q[axis]) - 6 * q[2 + axis];
            a1[axis] = 3 * (q[2 + axis] - q[axis]);
            // The second derivative is linear in t, so its largest size is at one of the ends.
            g = std::max({g, Abs64(6 * a3[axis] + 2 * a2[axis]), Abs64(2 * a2[axis])});
        }
        int64_t n = 1;
        int64_t h = 1024;
        int64_t l = 4;
        // Halving the step quarters the gap between chord and curve, so l grows by 4 as n doubles.
        // For g = 100, l runs 4, 16, 64, 256, and n ends at 8, h at 128. The count stops at 1024.
        while (l < g && h > 1) {
            l *= 4;
            n *= 2;
            h /= 2;
        }
        // The step in t is h / 1024; these are its first three powers with 30 fraction bits. They
        // are whole numbers, so no error builds up over the steps.
        const int64_t t1 = h << 20;
        const int64_t t2 = (h * h) << 10;
        const int64_t t3 = h * h * h;
        int64_t pos[2];
        int64_t d1[2];
        int64_t d2[2];
        int64_t d3[2];
        for (int axis = 0; axis < 2; ++axis) {
            pos[axis] = q[axis] * (int64_t{1} << 30) + (int64_t{1} << 29);
            d1[axis] = a1[axis] * t1 + a2[axis] * t2 + a3[axis] * t3;
            d2[axis] = 2 * a2[axis] * t2 + 6 * a3[axis] * t3;
            d3[axis] = 6 * a3[axis] * t3;
        }
        int64_t prevX = q[0];
        int64_t prevY = q[1];
        for (int64_t i = 0; i < n; ++i) {
            for (int axis = 0; axis < 2; ++axis) {
                // Each value must take the old difference before that difference is itself
                // updated.
                pos[axis] += d1[axis];
                d1[axis] += d2[axis];
                d2[axis] += d3[axis];
            }
            const int64_t x = pos[0] >> 30;
            const int64_t y = pos[1] >> 30;
            RasterizeLineFixedPt(prevX, prevY, x, y);
            prevX = x;
            prevY = y;
        }
    }
    FlushSpans();
}

// Pixels whose centre is on the left or top edge are filled, those on the right or bottom edge are
// not: x from 1.5 to 3.5 fills columns 1 and 2. Rectangles that share an edge do not overlap, and
// reversed corners fill nothing.
void cVXDrawContext::RasterizeFillRect(const float* points, uint32_t count) {
    mSpans.clear();
    const cKJRect& clip = mCommittedClip;
    for (uint32_t r = 0; r + 1 < count; r += 2) {
        const float* p = points + r * 2;
        if (!Finite(p, 4)) {
            continue;
        }
        const int32_t xs = std::max(PixelCeil(static_cast<double>(p[0]) - 0.5), clip.left);
        const int32_t ys = std::max(PixelCeil(static_cast<double>(p[1]) - 0.5), clip.top);
        const int32_t xe = std::min(PixelCeil(static_cast<double>(p[2]) - 0.5), clip.right);
        const int32_t ye = std::min(PixelCeil(static_cast<double>(p[3]) - 0.5), clip.bottom);
        if (ys < ye && xs < xe) {
            for (int32_t y = ys; y < ye; ++y) {
                EmitSpan(xs, xe, y);
            }
        }
    }
    FlushSpans();
}

// Solves the ellipse equation at the centre of each row. For the box (0, 0) to (4, 4), row 0 has q
// = 4 - 2.25 = 1.75 and half about 1.32, filling columns 1 and 2.
void cVXDrawContext::RasterizeFillEllipse(const float* points, uint32_t count) {
    mSpans.clear();
    const cKJRect& clip = mCommittedClip;
    for (uint32_t e = 0; e + 1 < count; e += 2) {
        const float* p = points + e * 2;
        if (!Finite(p, 4)) {
            continue;
        }
        const float x0 = std::min(p[0], p[2]);
        const float x1 = std::max(p[0], p[2]);
        const float y0 = std::min(p[1], p[3]);
        const float y1 = std::max(p[1], p[3]);
        const int32_t ys = std::max(PixelCeil(static_cast<double>(y0 - 0.5f)), clip.top);
        const int32_t ye = std::min(PixelCeil(static_cast<double>(y1 - 0.5f)), clip.bottom);
        const float ry = (y1 - y0) / 2.0f;
        if (ys >= ye || ry * ry <= 0.0f) {
            continue;
        }
        const float cx = (x0 + x1) / 2.0f;
        const float cy = (y0 + y1) / 2.0f;
        const float rx = (x1 - x0) / 2.0f;
        for (int32_t y = ys; y < ye; ++y) {
            const float dy = static_cast<float>(y) - (cy - 0.5f);
            const float q = ry * ry - dy * dy;
            // Negated so that a NaN from overflowing squares is skipped too.
            if (!(q > 0.0f)) {
                continue;
            }
            const float half = (rx / ry) * static_cast<float>(std::sqrt(static_cast<double>(q)));
            const int32_t xs = std::max(PixelCeil(static_cast<double>((cx - 0.5f) - half)), clip.left);
            const int32_t xe = std::min(PixelCeil(static_cast<double>((cx - 0.5f) + half)), clip.right);
            if (xs < xe) {
                EmitSpan(xs, xe, y);
            }
        }
    }
    FlushSpans();
}

// Needs rows in ascending y, as the first one at the bottom bound ends the loop. Spans clipped to
// nothing reach EmitSpan with x0 >= x1 and are dropped there.
void cVXDrawContext::EmitPolygon(const float* points, uint32_t count) {
    const cKJRect& clip = mCommittedClip;
    mPolygonRows.SetPolygonSimple(points, count);
    for (const cKJSpanList::sSpan& row : mPolygonRows.Spans()) {
        if (row.y < clip.top) {
            continue;
        }
        if (row.y >= clip.bottom) {
            break;
        }
        EmitSpan(std::max<int32_t>(row.xStart, clip.left), std::min<int32_t>(row.xEnd, clip.right), row.y);
    }
}

// Triangles are not merged: a pixel covered by two of them is sent twice in the same batch.
void cVXDrawContext::RasterizeFillTri(const float* points, uint32_t count) {
    mSpans.clear();
    for (uint32_t t = 0; t + 2 < count; t += 3) {
        EmitPolygon(points + t * 2, 3);
    }
    FlushSpans();
}

void cVXDrawContext::RasterizeFillQuad(const float* points, uint32_t count) {
    mSpans.clear();
    for (uint32_t q = 0; q + 3 < count; q += 4) {
        EmitPolygon(points + q * 2, 4);
    }
    FlushSpans();
}

void cVXDrawContext::RasterizeFillPolygon(const float* points, uint32_t count) {
    mSpans.clear();
    EmitPolygon(points, count);
    FlushSpans();
}
