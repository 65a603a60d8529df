// Breaking drawing operations down into simpler ones for engines that ask for it.
#include <cmath>
#include <utility>

#include "draw/VXDrawContext.h"

// Hands out the list just built in mTessA by swapping it into mTessB. The draw call that receives
// it may tessellate again: that step clears and fills mTessA while still reading its input from
// mTessB. The returned reference always names mTessB, so its contents change at the next swap.
const std::vector<float>& cVXDrawContext::SwapTessellation() {
    std::swap(mTessA, mTessB);
    return mTessB;
}

// Turns each point into a one-pixel square centred on it, four vertices per point. Point (10, 20)
// becomes the square from (9.5, 19.5) to (10.5, 20.5).
void cVXDrawContext::TesselateDrawPoint(const float* points, uint32_t count) {
    mTessA.clear();
    for (uint32_t i = 0; i < count; ++i) {
        const float x = points[i * 2];
        const float y = points[i * 2 + 1];
        mTessA.insert(mTessA.end(), {x - 0.5f, y - 0.5f, x + 0.5f, y - 0.5f, x + 0.5f, y + 0.5f, x - 0.5f,
                                     y + 0.5f});
    }
    const std::vector<float>& out = SwapTessellation();
    DirectFillQuad(out.data(), count * 4);
}

// Builds the same centred square as TesselateDrawPoint, but as two opposite corners, hence count *
// 2, and sends it back through the context as a rectangle fill.
void cVXDrawContext::RasterizeDrawPoint(const float* points, uint32_t count) {
    mTessA.clear();
    for (uint32_t i = 0; i < count; ++i) {
        const float x = points[i * 2];
        const float y = points[i * 2 + 1];
        mTessA.insert(mTessA.end(), {x - 0.5f, y - 0.5f, x + 0.5f, y + 0.5f});
    }
    const std::vector<float>& out = SwapTessellation();
    DrawNoTransformInternal(kFillRect, out.data(), count * 2);
}

// Appends the quad for one segment to mTessA. It neither clears nor draws: the caller clears first
// and swaps and draws once its segments are in.
void cVXDrawContext::TesselateLineAdd(float x0, float y0, float x1, float y1) {
    const float dx = x1 - x0;
    const float dy = y1 - y0;
    if (mState.antialiasing) {
        const float lengthSquared = dx * dx + dy * dy;
        // A segment of length 0.0001 or less has no usable direction, and the division below would
        // blow up, so it adds nothing.
        if (lengthSquared <= 1e-8f) {
            return;
        }
        // Scales the direction so that (dy * l, -dx * l) is a perpendicular of half the thickness.
        // From (0, 0) to (10, 0) with thickness 2, l is 0.1 and the corners are (0, -1), (0, 1),
        // (10, 1) and (10, -1).
        const float l = 0.5f * mState.lineThickness / std::sqrt(lengthSquared);
        mTessA.insert(mTessA.end(), {x0 + dy * l, y0 - dx * l, x0 - dy * l, y0 + dx * l, x1 - dy * l,
                                     y1 + dx * l, x1 + dy * l, y1 - dx * l});
        return;
    }
    const float h = 0.5f * static_cast<float>(mState.lineWidth);
    // Without antialiasing the line is widened along its minor axis and lengthened by half a pixel
    // at both ends. From (0, 0) to (10, 0) with width 1 it covers -0.5 to 10.5 across and -0.5 to
    // 0.5 down. A zero-length line lands in this branch and still gives a quad one pixel long.
    if (std::fabs(dx) >= std::fabs(dy)) {
        // s and k change sign together, so the vertices keep the same winding whichever way the
        // line runs.
        const float s = dx > 0.0f ? 0.5f : -0.5f;
        const float k = dx > 0.0f ? h : -h;
        mTessA.insert(mTessA.end(), {x0 - s, y0 - k, x0 - s, y0 + k, x1 + s, y1 + k, x1 + s, y1 - k});
    } else {
        const float s = dy > 0.0f ? 0.5f : -0.5f;
        const float k = dy > 0.0f ? h : -h;
        mTessA.insert(mTessA.end(), {x0 + k, y0 - s, x0 - k, y0 - s, x1 - k, y1 + s, x1 + k, y1 + s});
    }
}

void cVXDrawContext::TesselateLine(const float* points, uint32_t count) {
    mTessA.clear();
    // Points are taken in pairs, and an odd last point is ignored.
    for (uint32_t i = 0; i + 1 < count; i += 2) {
        TesselateLineAdd(points[i * 2], points[i * 2 + 1], points[i * 2 + 2], points[i * 2 + 3]);
    }
    const std::vector<float>& out = SwapTessellation();
    // The vertex count comes from the list, not from count, because degenerate segments may have
    // added nothing.
    DirectFillQuad(out.data(), static_cast<uint32_t>(out.size() / 2));
}

void cVXDrawContext::TesselateCubicBezier(const float* points, uint32_t count) {
    mTessA.clear();
    for (uint32_t c = 0; c + 3 < count; c += 4) {
        const float* p = points + c * 2;
        float a3[2];
        float a2[2];
        float a1[2];
        for (int axis = 0; axis < 2; ++axis) {
            const float p0 = p[axis];
            const float p1 = p[2 + axis];
            const float p2 = p[4 + axis];
            const float p3 = p[6 + axis];
            // Polynomial form of the curve, a3 t^3 + a2 t^2 + a1 t + p0. For control values 0, 0,
            // 1, 1 this gives a3 = -2, a2 = 3, a1 = 0, and at t = 0.5 the value is -0.25 + 0.75 =
            // 0.5.
            a3[axis] = (p3 - p0) - 3.0f * (p2 - p1);
            a2[axis] = 3.0f * (p2 + p0) - 6.0f * p1;
            a1[axis] = 3.0f * (p1 - p0);
        }
        float prevX = p[0];
        float prevY = p[1];
        // Sixteen chords per curve. The start point is already in prevX and prevY, so the loop
        // begins at 1; 0.0625 is exact in binary, so the last t is exactly 1.
        for (int i = 1; i <= 16; ++i) {
            const float t = static_cast<float>(i) * 0.0625f;
            const float x = std::fma(std::fma(std::fma(a3[0], t, a2[0]), t, a1[0]), t, p[0]);
            const float y = std::fma(std::fma(std::fma(a3[1], t, a2[1]), t, a1[1]), t, p[1]);
            TesselateLineAdd(prevX, prevY, x, y);
            prevX = x;
            prevY = y;
        }
    }
    const std::vector<float>& out = SwapTessellation();
    DirectFillQuad(out.data(), static_cast<uint32_t>(out.size() / 2));
}

void cVXDrawContext::RasterizeEllipse(const float* points, uint32_t count) {
    mTessA.clear();
    const float k = kKappa;
    for (uint32_t e = 0; e + 1 < count; e += 2) {
        const float* p = points + e * 2;
        const float cx = (p[0] + p[2]) / 2.0f;
        const float cy = (p[1] + p[3]) / 2.0f;
        const float rx = std::fabs(p[0] - p[2]) / 2.0f;
        const float ry = std::fabs(p[1] - p[3]) / 2.0f;
        // Four quarter arcs, starting at the rightmost point and heading towards larger y. Each
        // curve takes four points of its own, so the shared end points are repeated, making 16
        // points per ellipse.
        mTessA.insert(mTessA.end(),
                      {cx + rx, cy, cx + rx, cy + k * ry, cx + k * rx, cy + ry, cx, cy + ry,
                       cx, cy + ry, cx - k * rx, cy + ry, cx - rx, cy + k * ry, cx - rx, cy,
                       cx - rx, cy, cx - rx, cy - k * ry, cx - k * rx, cy - ry, cx, cy - ry,
                       cx, cy - ry, cx + k * rx, cy - ry, cx + rx, cy - k * ry, cx + rx, cy});
    }
    const std::vector<float>& out = SwapTessellation();
    DrawNoTransformInternal(kDrawCubicBezier, out.data(), static_cast<uint32_t>(out.size() / 2));
}

void cVXDrawContext::TesselateEllipse(const float* points, uint32_t count) {
    if (mState.antialiasing) {
        RasterizeEllipse(points, count);
        return;
    }
    mTessA.clear();
    for (uint32_t e = 0; e + 1 < count; e += 2) {
        const float* p = points + e * 2;
        const float cx = (p[0] + p[2]) / 2.0f;
        const float cy = (p[1] + p[3]) / 2.0f;
        const float rx = std::fabs(p[0] - p[2]) / 2.0f;
        const float ry = std::fabs(p[1] - p[3]) / 2.0f;
        // Rounding up to a multiple of 8 steps makes a quarter turn exactly 2 * u steps. If
        // EllipseSegments gives 5, u is 3, n is 24 and a quarter is 6 steps.
        const int32_t u = (EllipseSegments(rx, ry) + 1) / 2;
        const int32_t n = 8 * u;
        const float step = static_cast<float>(6.28318 / static_cast<double>(n));
        float ox = 1.0f;
        float oy = 0.0f;
        // Starting at u - 1 puts the first change of offset direction at step u, which is 45
        // degrees, and the next ones a quarter turn apart. With u = 3 they fall on steps 3, 9, 15
        // and 21.
        int32_t c = u - 1;
        float theta = 0.0f;
        float prevInnerX = 0.0f;
        float prevInnerY = 0.0f;
        float prevOuterX = 0.0f;
        float prevOuterY = 0.0f;
        for (int32_t j = 0; j <= n; ++j) {
            const float qx = cx + rx * std::cos(theta);
            const float qy = cy + ry * std::sin(theta);
            const float outerX = qx + ox;
            const float outerY = qy + oy;
            // Theta is exactly 0 on the first pass, when there is no previous point to join to.
            if (theta != 0.0f) {
                mTessA.insert(mTessA.end(), {prevOuterX, prevOuterY, prevInnerX, prevInnerY, qx, qy, outerX,
                                             outerY});
            }
            c = c + 1;
            if (c >= 2 * u) {
                const float newX = -oy;
                const float newY = ox;
                // Fills the corner between the old offset direction and the new one. The curve
                // point is given twice, so this quad is really a triangle.
                mTessA.insert(mTessA.end(), {qx + ox, qy + oy, qx, qy, qx, qy, qx + newX, qy + newY});
                ox = newX;
                oy = newY;
                c = 0;
            }
            prevInnerX = qx;
            prevInnerY = qy;
            prevOuterX = outerX;
            prevOuterY = outerY;
            theta += step;
        }
    }
    const std::vector<float>& out = SwapTessellation();
    DirectFillQuad(out.data(), static_cast<uint32_t>(out.size() / 2));
}

// Draws each ellipse as its own polygon inside the loop, since one polygon call takes a single
// outline. The angle runs backwards from -step and the last point completes the turn.
void cVXDrawContext::TesselateFillEllipse(const float* points, uint32_t count) {
    for (uint32_t e = 0; e + 1 < count; e += 2) {
        const float* p = points + e * 2;
        const float cx = (p[0] + p[2]) / 2.0f;
        const float cy = (p[1] + p[3]) / 2.0f;
        const float rx = std::fabs(p[0] - p[2]) / 2.0f;
        const float ry = std::fabs(p[1] - p[3]) / 2.0f;
        const int32_t total = 4 * EllipseSegments(rx, ry);
        const float step = 6.28318f / static_cast<float>(total);
        mTessA.clear();
        float theta = -step;
        for (int32_t i = 0; i < total; ++i) {
            mTessA.push_back(cx + rx * std::cos(theta));
            mTessA.push_back(cy + ry * std::sin(theta));
            theta -= step;
        }
        const std::vector<float>& out = SwapTessellation();
        DrawNoTransformInternal(kFillPolygon, out.data(), static_cast<uint32_t>(total));
    }
}

void cVXDrawContext::TesselateFillRect(const float* points, uint32_t count) {
    mTessA.clear();
    for (uint32_t r = 0; r + 1 < count; r += 2) {
        const float* p = points + r * 2;
        // Two opposite corners become four: (1, 2) and (5, 4) give (1, 2), (5, 2), (5, 4), (1, 4).
        mTessA.insert(mTessA.end(), {p[0], p[1], p[2], p[1], p[2], p[3], p[0], p[3]});
    }
    const std::vector<float>& out = SwapTessellation();
    DirectFillQuad(out.data(), static_cast<uint32_t>(out.size() / 2));
}

void cVXDrawContext::TesselateFillQuad(const float* points, uint32_t count) {
    mTessA.clear();
    for (uint32_t q = 0; q + 3 < count; q += 4) {
        const float* p = points + q * 2;
        // Splits the quad along the diagonal from its first to its third corner, so 4 points
        // become 6. The pair of triangles matches the quad when that diagonal lies inside it, as
        // in any convex quad.
        mTessA.insert(mTessA.end(), {p[0], p[1], p[2], p[3], p[4], p[5], p[0], p[1], p[4], p[5], p[6], p[7]});
    }
    const std::vector<float>& out = SwapTessellation();
    DirectFillTri(out.data(), static_cast<uint32_t>(out.size() / 2));
}

void cVXDrawContext::TesselateFillPolygon(const float* points, uint32_t count) {
    if (count < 3) {
        return;
    }
    mTessA.clear();
    // A fan around the first point: 5 points give 3 triangles, or 9 vertices. It covers the
    // outline exactly when the outline is convex.
    for (uint32_t i = 1; i + 1 < count; ++i) {
        mTessA.insert(mTessA.end(), {points[0], points[1], points[i * 2], points[i * 2 + 1], points[i * 2 + 2],
                                     points[i * 2 + 3]});
    }
    const std::vector<float>& out = SwapTessellation();
    mEngine->Draw(kFillTri, out.data(), static_cast<uint32_t>(out.size() / 2));
}
