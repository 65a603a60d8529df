#include <algorithm>
#include <cstdint>

#include "draw/VXDrawContext.h"
#include "ui/controls/VXWinOutline.h"

void cVXWinOutline::FreeScanlines() {
    mCrossings.clear();
    mRowStarts.clear();
    mScanlinesBuilt = false;
}

std::vector<int32_t> cVXWinOutline::RowCrossings(int32_t row) const {
    if (row < 0 || row >= ScanlineRowCount()) {
        return {};
    }
    return {mCrossings.begin() + mRowStarts[size_t(row)], mCrossings.begin() + mRowStarts[size_t(row) + 1]};
}

template <typename Emit> void cVXWinOutline::edge_crossings(int32_t k, int32_t height, Emit&& emit) const {
    const int32_t count = mVertexCount;
    const cKJPoint* v = mVertices.get();
    const cKJPoint& p = v[k];
    const cKJPoint& q = v[k + 1 < count ? k + 1 : 0];
    if (p.y == q.y) {
        // A horizontal edge counts once, by its left end, only where it is a local extreme.
        const int32_t y = p.y;
        if (y < 0 || y >= height) {
            return;
        }
        const cKJPoint& previous = v[k > 0 ? k - 1 : count - 1];
        const cKJPoint& next = v[(k + 2) % count];
        if ((previous.y > y && next.y > y) || (previous.y < y && next.y < y)) {
            emit(y, std::min(p.x, q.x));
        }
        return;
    }
    // The end vertex belongs to the following edge; rows strictly between the ends get the edge's x.
    if (p.y >= 0 && p.y < height) {
        emit(p.y, p.x);
    }
    const int32_t first = std::max(std::min(p.y, q.y) + 1, 0);
    const int32_t last = std::min(std::max(p.y, q.y) - 1, height - 1);
    const int64_t dx = int64_t(q.x) - p.x;
    const int64_t dy = int64_t(q.y) - p.y;
    for (int32_t y = first; y <= last; ++y) {
        // 64 bits: the product overflows 32 bits once both sides pass about 46,000 pixels; rows that fit
        // take the quicker 32-bit division, which truncates alike.
        const int64_t product = dx * (int64_t(y) - p.y);
        const int64_t offset =
            product >= INT32_MIN && product <= INT32_MAX && dy >= INT32_MIN && dy <= INT32_MAX
                ? int64_t(int32_t(product) / int32_t(dy))
                : product / dy;
        emit(y, int32_t(int64_t(p.x) + offset));
    }
}

void cVXWinOutline::BuildScanlines() {
    const int32_t height = GetAreaToDrawTo().Height();
    if (mScanlinesBuilt || height <= 0) {
        return;
    }
    // Edge by edge over the rows each one spans: first counting the crossings of every row, then placing
    // them, then sorting each row.
    mRowStarts.assign(size_t(height) + 1, 0);
    for (int32_t k = 0; k < mVertexCount; ++k) {
        edge_crossings(k, height, [this](int32_t y, int32_t) { ++mRowStarts[size_t(y) + 1]; });
    }
    for (size_t row = 1; row < mRowStarts.size(); ++row) {
        mRowStarts[row] += mRowStarts[row - 1];
    }
    mCrossings.resize(mRowStarts.back());
    mRowFill.assign(mRowStarts.begin(), mRowStarts.end() - 1);
    for (int32_t k = 0; k < mVertexCount; ++k) {
        edge_crossings(k, height, [this](int32_t y, int32_t x) { mCrossings[mRowFill[size_t(y)]++] = x; });
    }
    for (int32_t row = 0; row < height; ++row) {
        std::sort(mCrossings.begin() + mRowStarts[size_t(row)],
                  mCrossings.begin() + mRowStarts[size_t(row) + 1]);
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
        // Each pair of crossings is one row of pixels from the first to the second, both included; all rows
        // go to the context as rectangles in one call.
        mSpanPoints.clear();
        const int32_t rows = ScanlineRowCount();
        for (int32_t y = 0; y < rows; ++y) {
            const uint32_t end = mRowStarts[size_t(y) + 1];
            for (uint32_t index = mRowStarts[size_t(y)]; index + 1 < end; index += 2) {
                const int32_t x1 = mCrossings[index];
                const int32_t x2 = mCrossings[index + 1];
                if (x1 != x2) {
                    mSpanPoints.insert(mSpanPoints.end(),
                                       {float(l + x1), float(t + y), float(l + x2 + 1), float(t + y + 1)});
                }
            }
        }
        if (!mSpanPoints.empty()) {
            context->SetColor(GetFillColorARGB());
            context->Draw(cIVXDrawContext::kFillRect, mSpanPoints.data(), uint32_t(mSpanPoints.size() / 2));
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
