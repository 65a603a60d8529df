#include <algorithm>

#include "draw/VXDrawContext.h"
#include "ui/controls/VXWinOutline.h"

void cVXWinOutline::FreeScanlines() {
    mScanlines.clear();
    mScanlinesBuilt = false;
}

void cVXWinOutline::BuildScanlines() {
    const int32_t height = GetAreaToDrawTo().Height();
    if (mScanlinesBuilt || height <= 0) {
        return;
    }
    mScanlines.assign(size_t(height), {});
    const int32_t count = mVertexCount;
    const cKJPoint* v = mVertices.get();
    for (int32_t y = 0; y < height; ++y) {
        std::vector<int32_t>& row = mScanlines[size_t(y)];
        for (int32_t k = 0; k < count; ++k) {
            const cKJPoint& p = v[k];
            const cKJPoint& q = v[(k + 1) % count];
            if (p.y == y && q.y == y) {
                // A horizontal edge counts once, by its left end, only where it is a local extreme.
                const cKJPoint& previous = v[(k + count - 1) % count];
                const cKJPoint& next = v[(k + 2) % count];
                if ((previous.y > y && next.y > y) || (previous.y < y && next.y < y)) {
                    row.push_back(std::min(p.x, q.x));
                }
            } else if (q.y != y) {
                if (p.y == y) {
                    row.push_back(p.x);
                } else if ((p.y < y && y < q.y) || (q.y < y && y < p.y)) {
                    // 64 bits: the product overflows 32 bits once both sides pass about 46,000 pixels.
                    const int64_t offset = int64_t(q.x - p.x) * int64_t(y - p.y) / int64_t(q.y - p.y);
                    row.push_back(int32_t(int64_t(p.x) + offset));
                }
            }
        }
        std::sort(row.begin(), row.end());
    }
    mScanlinesBuilt = true;
}

bool cVXWinOutline::VXPaint() {
    cIVXDrawContext* context = GetDrawContext();
    const cKJRect& area = GetAreaToDrawTo();
    if (context == nullptr || area.IsEmpty()) {
        return true;
    }
    if ((mFlags & kOutlineFlagPoly) != 0) {
        paint_polygon(context, area);
    } else {
        paint_rectangle(context, area);
    }
    return true;
}

void cVXWinOutline::paint_rectangle(cIVXDrawContext* context, const cKJRect& area) {
    if ((mFlags & kOutlineFlagFill) != 0) {
        context->SetColor(GetFillColorARGB());
        context->Fill(area);
    }
    uint32_t first = mDarkColor;
    uint32_t second = mDarkColor;
    if ((mFlags & kOutlineFlagSunken) != 0) {
        second = mLightColor;
    } else if ((mFlags & kOutlineFlagRaised) != 0) {
        first = mLightColor;
    }
    const int32_t l = area.left, t = area.top, r = area.right - 1, b = area.bottom - 1;
    context->SetColor(first);
    context->Line(l, t, r, t);
    context->Line(l, t, l, b);
    if (second != first) {
        context->SetColor(second);
    }
    context->Line(r, t, r, b);
    context->Line(l, b, r, b);
}

void cVXWinOutline::paint_polygon(cIVXDrawContext* context, const cKJRect& area) {
    const int32_t l = area.left, t = area.top;
    // A window placed after the polygon was set has its row table made here.
    BuildScanlines();
    if ((mFlags & kOutlineFlagFill) != 0 && mVertexCount > 2 && mScanlinesBuilt) {
        const uint32_t fill = GetFillColorARGB();
        for (size_t y = 0; y < mScanlines.size(); ++y) {
            context->SetColor(fill);
            const std::vector<int32_t>& row = mScanlines[y];
            for (size_t index = 0; index + 1 < row.size(); index += 2) {
                if (row[index] != row[index + 1]) {
                    context->Line(l + row[index], t + int32_t(y), l + row[index + 1], t + int32_t(y));
                }
            }
        }
    }
    if ((mFlags & (kOutlineFlagFlat | kOutlineFlagSunken | kOutlineFlagRaised)) == 0) {
        return;
    }
    // Edges going down or running left are the top and left sides of a counter-clockwise polygon.
    uint32_t downOrLeft = mDarkColor;
    uint32_t other = mDarkColor;
    if ((mFlags & kOutlineFlagSunken) != 0) {
        other = mLightColor;
    } else if ((mFlags & kOutlineFlagRaised) != 0) {
        downOrLeft = mLightColor;
    }
    for (int32_t k = 0; k < mVertexCount; ++k) {
        const cKJPoint& p = mVertices[size_t(k)];
        const cKJPoint& q = mVertices[size_t((k + 1) % mVertexCount)];
        const bool first = q.y > p.y || (q.y == p.y && q.x < p.x);
        context->SetColor(first ? downOrLeft : other);
        context->Line(l + p.x, t + p.y, l + q.x, t + q.y);
    }
}
