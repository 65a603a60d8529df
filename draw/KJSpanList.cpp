/*
 * Turns ellipses and convex polygons into one run of pixels per row and fills the runs into a
 * buffer; rectangle frames are drawn straight from lines. A shape goes into mSpans through one of
 * the Set methods, which first clear the list, and Draw then clips the runs to the buffer and
 * fills them as rectangles one row high. A pixel belongs to a shape when its centre does, so
 * coordinates are moved by half a pixel and both ends of a run are rounded up.
 */
#include "draw/KJSpanList.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "draw/VXBuffer.h"

namespace {

constexpr uint32_t kLockFillWrite = cIVXBuffer::kLockFill | cIVXBuffer::kLockWrite; // 0x8001
constexpr uint32_t kLockLineWrite = cIVXBuffer::kLockLine | cIVXBuffer::kLockWrite; // 0x8004

// ceil of a value as a row or column number, saturated to the 32-bit range.
int32_t CeilToInt(double value) {
    // A NaN would pass both range tests and reach the cast, where the result is undefined;
    // SetEllipse and SetPolygonSimple turn such coordinates away first.
    const double c = std::ceil(value);
    if (c >= 2147483647.0)
        return std::numeric_limits<int32_t>::max();
    if (c <= -2147483648.0)
        return std::numeric_limits<int32_t>::min();
    return static_cast<int32_t>(c);
}

// floor(value + 0.5) in 16.16 positions; saturated far beyond any 16-bit column so that stepping over
// every 32-bit row stays inside 64 bits.
int64_t RoundFixed(double value) {
    constexpr double kLimit = 140737488355328.0; // 2^47
    if (std::isnan(value))
        return 0;
    const double r = std::floor(value + 0.5);
    return static_cast<int64_t>(std::clamp(r, -kLimit, kLimit));
}

bool Finite(float value) { return std::isfinite(value); }

} // namespace

void cKJSpanList::Append(int32_t y, int64_t xStart, int64_t xEnd) {
    // Clamping instead of wrapping makes a run beyond the range empty: 40000 to 50000 becomes
    // 32767 to 32767, which Draw passes over.
    auto clamp16 = [](int64_t x) {
        return static_cast<int16_t>(std::clamp<int64_t>(x, std::numeric_limits<int16_t>::min(),
                                                        std::numeric_limits<int16_t>::max()));
    };
    mSpans.push_back({y, clamp16(xStart), clamp16(xEnd)});
}

void cKJSpanList::SetEllipse(float x0, float y0, float x1, float y1) {
    mSpans.clear();
    if (!Finite(x0) || !Finite(y0) || !Finite(x1) || !Finite(y1))
        return;
    const int32_t first = CeilToInt(y0 - 0.5f);
    // This is the first row whose centre is at or below y1, so it lies outside the ellipse; the m
    // > 0 test in the loop drops it.
    const int32_t last = CeilToInt(y1 - 0.5f);
    if (first > last)
        return;
    // A box of no height makes k infinite or NaN, but then r2 is 0 and m never exceeds 0, so k
    // stays unused.
    const float k = (x1 - x0) / (y1 - y0);
    const double height = double(y1) - double(y0);
    const double r2 = 0.25 * height * height;
    // Taking 0.5 off lets whole numbers stand for pixel centres. For a box from 0 to 4 both ways
    // the centre is 1.5 and r2 is 4; row 0 has m = 1.75 and h = 1.32, so xl = 1, xr = 3 and pixels
    // 1 and 2 are filled.
    const double cx = 0.5 * (double(x1) + double(x0)) - 0.5;
    const double cy = 0.5 * (double(y1) + double(y0)) - 0.5;
    // Room for the rows up front, but no more than a screenful: the box may reach far off any buffer.
    mSpans.reserve(static_cast<size_t>(std::min<int64_t>(int64_t{last} - first + 1, 4096)));
    for (int64_t y = first; y <= last; ++y) {
        const double dy = double(y) - cy;
        const double m = r2 - dy * dy;
        if (m > 0) {
            const double h = double(k) * std::sqrt(m);
            const double xl = std::ceil(cx - h);
            const double xr = std::ceil(cx + h);
            if (xr > xl) {
                Append(static_cast<int32_t>(y), static_cast<int64_t>(std::clamp(xl, -1e9, 1e9)),
                       static_cast<int64_t>(std::clamp(xr, -1e9, 1e9)));
            }
        }
    }
}

void cKJSpanList::SetPolygonSimple(const float* points, uint32_t count) {
    mSpans.clear();
    if (count <= 2 || points == nullptr)
        return;
    for (uint32_t i = 0; i < 2 * count; ++i) {
        if (!Finite(points[i]))
            return;
    }
    uint32_t top = 0;
    for (uint32_t i = 1; i < count; ++i) {
        if (points[2 * i + 1] < points[2 * top + 1])
            top = i;
    }
    std::vector<sPolygonPoint> vertices(count);
    for (uint32_t i = 0; i < count; ++i) {
        const uint32_t p = (top + i) % count;
        sPolygonPoint& v = vertices[i];
        v.x = points[2 * p] - 0.5f;
        v.y = points[2 * p + 1] - 0.5f;
        // The first row whose centre is at or below the vertex: an input y of 2.5 gives row 2, 2.6
        // gives row 3.
        v.row = CeilToInt(v.y);
    }
    RasterizeSimplePolygon(vertices.data(), count);
}

void cKJSpanList::RasterizeSimplePolygon(const sPolygonPoint* input, uint32_t count) {
    if (count < 3 || input == nullptr)
        return;
    // The left chain walks forward from the top vertex. When the points run the other way round (a
    // positive area with y pointing down) the chains would swap and every run come out reversed, so
    // walk the vertices in the opposite order, keeping the top vertex first.
    double area = 0;
    for (uint32_t i = 0; i < count; ++i) {
        const sPolygonPoint& a = input[i];
        const sPolygonPoint& b = input[(i + 1) % count];
        area += double(a.x) * double(b.y) - double(b.x) * double(a.y);
    }
    std::vector<sPolygonPoint> reversed;
    const sPolygonPoint* v = input;
    if (area > 0) {
        reversed.reserve(count);
        reversed.push_back(input[0]);
        for (uint32_t i = count - 1; i > 0; --i)
            reversed.push_back(input[i]);
        v = reversed.data();
    }

    const int64_t n = count;
    int64_t y = v[0].row;
    int64_t leftCurrent = 0, leftNext = 1, leftEnd = y;
    int64_t rightCurrent = 0, rightNext = n - 1, rightEnd = y;
    int64_t leftPos = 0, leftStep = 0, rightPos = 0, rightStep = 0;
    // Sets up an edge at the given row: pos is the x there in 16.16, step the change per row.
    // Adding 0xFFFF makes the later shift by 16 round up: 1.25 is 81920, and (81920 + 65535) >> 16
    // is 2, while 3.0 stays 3. The next vertex must have a greater row than the current one, or
    // the divisor could be zero.
    auto edge = [&](int64_t current, int64_t next, int64_t row, int64_t& pos, int64_t& step) {
        const double slope = (double(v[next].x) - double(v[current].x)) / (double(v[next].y) - double(v[current].y));
        pos = RoundFixed(65536.0 * (slope * (double(row) - double(v[current].y)) + double(v[current].x))) + 0xFFFF;
        step = RoundFixed(65536.0 * slope);
    };
    for (;;) {
        // Both ends start equal to y, so the first pass sets up both edges. Vertices with a row up
        // to y are skipped, as their edges cross no further row centre. When none is left the
        // bottom is reached, and its own row is not drawn.
        if (y == leftEnd) {
            while (leftNext < n && v[leftNext].row <= y) {
                leftCurrent = leftNext;
                ++leftNext;
            }
            if (leftNext >= n)
                return;
            edge(leftCurrent, leftNext, y, leftPos, leftStep);
            leftCurrent = leftNext;
            leftEnd = v[leftNext].row;
            ++leftNext;
        }
        if (y == rightEnd) {
            while (rightNext >= 0 && v[rightNext].row <= y) {
                if (v[rightNext].row < y)
                    return;
                rightCurrent = rightNext;
                --rightNext;
            }
            if (rightNext < 0)
                return;
            edge(rightCurrent, rightNext, y, rightPos, rightStep);
            rightCurrent = rightNext;
            rightEnd = v[rightNext].row;
            --rightNext;
        }
        if (y > std::numeric_limits<int32_t>::max())
            return;
        Append(static_cast<int32_t>(y), leftPos >> 16, rightPos >> 16);
        leftPos += leftStep;
        rightPos += rightStep;
        ++y;
    }
}

void cKJSpanList::Draw(cIVXBuffer* buffer, uint32_t color) const {
    if (buffer == nullptr || mSpans.empty())
        return;
    const cKJRect area = buffer->GetBufferArea();
    if (!buffer->Lock(kLockFillWrite))
        return;
    for (const sSpan& span : mSpans) {
        if (span.y < area.top)
            continue;
        // Stopping here relies on rows rising through the list, the order in which both Set
        // methods append them.
        if (span.y >= area.bottom)
            break;
        const int32_t start = std::max<int32_t>(span.xStart, area.left);
        const int32_t end = std::min<int32_t>(span.xEnd, area.right);
        if (start < end)
            buffer->Fill(color, start, span.y, end, span.y + 1, nullptr);
    }
    buffer->Unlock(kLockFillWrite);
}

void FillEllipse(cIVXBuffer* buffer, int32_t left, int32_t top, int32_t right, int32_t bottom, uint32_t color) {
    // Locking first spares the rasterizing when the buffer has no surface. Draw locks again
    // inside, which works because cVXBuffer counts its locks.
    if (buffer == nullptr || !buffer->Lock(kLockFillWrite))
        return;
    cKJSpanList spans;
    spans.SetEllipse(float(left), float(top), float(int64_t{right} + 1), float(int64_t{bottom} + 1));
    spans.Draw(buffer, color);
    buffer->Unlock(kLockFillWrite);
}

// Corners (0, 0), (4, 0) and (0, 4) fill 3, 2 and 1 pixels on rows 0 to 2 and leave an empty run
// on row 3, since pixel centres exactly on the slanted edge fall to its right side.
void DrawTriangle(cIVXBuffer* buffer, float x0, float y0, float x1, float y1, float x2, float y2, uint32_t color) {
    const float points[] = {x0, y0, x1, y1, x2, y2};
    cKJSpanList spans;
    spans.SetPolygonSimple(points, 3);
    spans.Draw(buffer, color);
}

bool DrawRectangleOutline(cIVXBuffer* buffer, const cKJRect& rect, uint32_t color, int32_t thickness) {
    if (buffer == nullptr)
        return false;
    const int32_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom, w = thickness;
    // The lower and right bands begin w pixels inside the exclusive edges: with bottom 10 and w 2,
    // at row 8. The chain stops at the first line that fails, so later ones are not attempted.
    return buffer->DrawLine(l, t, r - 1, t, color, w) && buffer->DrawLine(l, b - w, r - 1, b - w, color, w) &&
           buffer->DrawLine(r - w, t, r - w, b - 1, color, w) && buffer->DrawLine(l, t, l, b - 1, color, w);
}

bool DrawRaisedRect(cIVXBuffer* buffer, const cKJRect& rect, uint8_t red, uint8_t green, uint8_t blue, bool raised,
                    bool fill) {
    if (buffer == nullptr)
        return false;
    // Flipping the sign swaps the light and dark shades. The clamp in shade matters near the ends:
    // 230 + 56 would wrap to 30 in a byte but becomes 255.
    const int offset = raised ? 56 : -56;
    auto shade = [](uint8_t channel, int by) { return static_cast<uint8_t>(std::clamp(int{channel} + by, 0, 255)); };
    const uint32_t base = buffer->ConvertRGBValueToNative(red, green, blue);
    const uint32_t light =
        buffer->ConvertRGBValueToNative(shade(red, offset), shade(green, offset), shade(blue, offset));
    const uint32_t dark =
        buffer->ConvertRGBValueToNative(shade(red, -offset), shade(green, -offset), shade(blue, -offset));
    bool ok = true;
    if (fill && buffer->Lock(kLockFillWrite)) {
        ok = buffer->Fill(base, rect, nullptr) && ok;
        buffer->Unlock(kLockFillWrite);
    }
    if (buffer->Lock(kLockLineWrite)) {
        const int32_t l = rect.left, t = rect.top, r = rect.right, b = rect.bottom;
        // Each call stands before && ok so that it runs even after an earlier failure. The dark
        // lines come last and win where they share a corner pixel with a light one.
        ok = buffer->DrawLine(l, t, r - 1, t, light, 1) && ok;
        ok = buffer->DrawLine(l, t, l, b - 1, light, 1) && ok;
        ok = buffer->DrawLine(r - 1, t, r - 1, b - 1, dark, 1) && ok;
        ok = buffer->DrawLine(l, b - 1, r - 1, b - 1, dark, 1) && ok;
        buffer->Unlock(kLockLineWrite);
    }
    return ok;
}
