// Span lists and the buffer shape helpers: the rows and runs of ellipses and polygons, drawing them
// into real pixel buffers (cut to the buffer), the outline and 3D rectangle helpers, and random convex
// polygons and ellipses against cairo's aliased fills of the same shapes.

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "draw/KJSpanList.h"
#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"

namespace {

// Covered tells a drawn pixel by its value not being 0, so the ink has to be nonzero.
constexpr uint32_t kInk = 0xFFFFFFFF;

// Gives a buffer with every pixel 0, the state that Covered takes as not drawn. The checks are
// EXPECT rather than ASSERT because gtest's ASSERT macros return without a value and so only
// compile in void functions.
cKJAutoRefCount<cVXBuffer> MakeBuffer(uint32_t width, uint32_t height) {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    EXPECT_TRUE(buffer->Init(width, height, {cVXBufferColorType::kColorTypeARGB8888, 32}));
    EXPECT_TRUE(buffer->Lock(cIVXBuffer::kLockFill | cIVXBuffer::kLockWrite));
    buffer->Fill(0, nullptr);
    buffer->Unlock(cIVXBuffer::kLockFill | cIVXBuffer::kLockWrite);
    return buffer;
}

// The covered pixels of a buffer, as (x, y) pairs.
std::set<std::pair<int, int>> Covered(cVXBuffer* buffer) {
    // Reading goes through GetPixel and stays inside Width and Height, so this shows what landed
    // in the buffer but not a run that was cut off. An ordered set lets a test compare two shapes
    // with one ==, whatever order they were drawn in.
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < int(buffer->Height()); ++y)
        for (int x = 0; x < int(buffer->Width()); ++x)
            if (buffer->GetPixel(x, y) != 0)
                out.insert({x, y});
    return out;
}

using Spans = std::vector<std::pair<int32_t, std::pair<int, int>>>;

// Keeps the runs in list order, empty ones included, for checks on the exact records. xStart is
// the first covered column and xEnd is one past the last, so {3, 7} means columns 3 to 6.
Spans Records(const cKJSpanList& list) {
    Spans out;
    for (const auto& s : list.Spans())
        out.push_back({s.y, {s.xStart, s.xEnd}});
    return out;
}

// The runs that cover at least one pixel.
Spans NonEmpty(const cKJSpanList& list) {
    // Dropping runs with xStart >= xEnd lets two lists compare equal when they cover the same
    // pixels but differ in the empty runs they carry.
    Spans out;
    for (const auto& s : list.Spans())
        if (s.xStart < s.xEnd)
            out.push_back({s.y, {s.xStart, s.xEnd}});
    return out;
}

TEST(KJSpanListTest, FillEllipseCoversItsBoxRows) {
    auto buffer = MakeBuffer(16, 16);
    // The corners given to FillEllipse count as covered pixels: 0 to 9 is ten columns, the same
    // shape that SetEllipse below describes with the edges 0 and 10.
    FillEllipse(buffer, 0, 0, 9, 9, kInk);
    const auto covered = Covered(buffer);
    std::set<int> rows;
    for (const auto& p : covered) {
        rows.insert(p.second);
        EXPECT_LE(p.first, 9);
    }
    // Exactly ten rows have to appear, so a missing first or last row fails here as much as an
    // extra row 10 would.
    EXPECT_EQ(rows, (std::set<int>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // The circle has centre (5, 5) and radius 5. Row 0 has its centre line at y = 0.5, where the
    // half width is sqrt(25 - 4.5 * 4.5), about 2.18, so the circle reaches from 2.82 to 7.18. The
    // pixel centres inside that are 3.5 to 6.5, which gives columns 3 to 6.
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(covered.count({x, 0}) != 0, x >= 3 && x <= 6) << x;
    // The middle row spans the whole box.
    for (int x = 0; x < 16; ++x)
        EXPECT_EQ(covered.count({x, 4}) != 0, x <= 9) << x;

    cKJSpanList list;
    list.SetEllipse(0, 0, 10, 10);
    ASSERT_EQ(list.Spans().size(), 10u);
    // This is the same row 0 as in the pixel check above, now as a half-open record: columns 3 to
    // 6 become {3, 7}.
    EXPECT_EQ(Records(list).front(), (std::pair<int32_t, std::pair<int, int>>{0, {3, 7}}));
}

TEST(KJSpanListTest, DegenerateAndNonFiniteShapesGiveEmptyLists) {
    cKJSpanList list;
    list.SetEllipse(0, 5, 10, 3.9f); // y1 < y0 - 1
    EXPECT_TRUE(list.Spans().empty());
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    for (float bad : {nan, inf, -inf}) {
        // A good ellipse goes in first so that the list holds runs. A setter that rejected the bad
        // value but left the old runs in place would then fail the check.
        list.SetEllipse(0, 0, 10, 10);
        list.SetEllipse(bad, 0, 10, 10);
        EXPECT_TRUE(list.Spans().empty());
        list.SetEllipse(0, 0, 10, bad);
        EXPECT_TRUE(list.Spans().empty());
        // The bad value is the y of the second corner, so the polygon has to be refused for one
        // bad coordinate among good ones.
        const float points[] = {0, 0, 10, bad, 0, 10};
        list.SetEllipse(0, 0, 10, 10);
        list.SetPolygonSimple(points, 3);
        EXPECT_TRUE(list.Spans().empty());
    }
    // Two corners enclose no area. The ellipse set just before makes sure that the old runs are
    // dropped here too.
    const float two[] = {0, 0, 10, 10};
    list.SetEllipse(0, 0, 10, 10);
    list.SetPolygonSimple(two, 2);
    EXPECT_TRUE(list.Spans().empty());

    // Three corners on one row draw nothing.
    auto buffer = MakeBuffer(16, 16);
    DrawTriangle(buffer, 1, 5, 8, 5, 14, 5, kInk);
    EXPECT_TRUE(Covered(buffer).empty());
}

TEST(KJSpanListTest, TriangleFillsAlikeFromAnyStartAndEitherOrientation) {
    // All four rows are the same triangle with its tip at (10, 0) and its base on y = 10. They
    // differ in the corner that comes first and in the direction of travel, and neither may change
    // the pixels.
    const float orders[][6] = {
        {10, 0, 0, 10, 20, 10}, // top first
        {0, 10, 20, 10, 10, 0}, // top last
        {20, 10, 0, 10, 10, 0}, // the other way round
        {10, 0, 20, 10, 0, 10}, // the other way round, top first
    };
    cKJSpanList first;
    first.SetPolygonSimple(orders[0], 3);
    // Without this check, four empty lists would agree with each other and the comparison in the
    // loop would prove nothing.
    ASSERT_FALSE(NonEmpty(first).empty());
    for (const auto& order : orders) {
        cKJSpanList list;
        list.SetPolygonSimple(order, 3);
        EXPECT_EQ(NonEmpty(list), NonEmpty(first));
        auto buffer = MakeBuffer(24, 12);
        DrawTriangle(buffer, order[0], order[1], order[2], order[3], order[4], order[5], kInk);
        // On the centre line of row y the triangle is 2y + 1 wide, and both slanted edges cross
        // pixel centres there, at 9.5 and 10.5 in row 0. The total of 100 therefore needs just one
        // of those two pixels in each row, as two triangles sharing an edge must not both fill it.
        EXPECT_EQ(Covered(buffer).size(), 100u); // rows 0-9 hold 1, 3, ..., 19 pixels
    }
}

TEST(KJSpanListTest, RectanglesOfBothOrientationsFillTheirPixels) {
    // The corners are edges, not pixels: x from 2 to 7 and y from 1 to 4 fill columns 2 to 6 of
    // rows 1 to 3, 15 pixels. Both arrays start at the same corner and run round the rectangle in
    // opposite directions.
    const float clockwise[] = {2, 1, 7, 1, 7, 4, 2, 4};
    const float counter[] = {2, 1, 2, 4, 7, 4, 7, 1};
    for (const float* points : {clockwise, counter}) {
        auto buffer = MakeBuffer(10, 6);
        cKJSpanList list;
        list.SetPolygonSimple(points, 4);
        list.Draw(buffer, kInk);
        std::set<std::pair<int, int>> expected;
        for (int y = 1; y < 4; ++y)
            for (int x = 2; x < 7; ++x)
                expected.insert({x, y});
        EXPECT_EQ(Covered(buffer), expected);
    }
}

TEST(KJSpanListTest, RunsAreCutToTheBufferAndColumnsClampedToSixteenBits) {
    // A rectangle from (-5, -3) to (8, 6) fills columns 0-7 of rows 0-5.
    auto buffer = MakeBuffer(12, 10);
    const float points[] = {-5, -3, 8, -3, 8, 6, -5, 6};
    cKJSpanList list;
    list.SetPolygonSimple(points, 4);
    list.Draw(buffer, kInk);
    std::set<std::pair<int, int>> expected;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 8; ++x)
            expected.insert({x, y});
    EXPECT_EQ(Covered(buffer), expected);

    // Columns far beyond 32,767 are clamped instead of wrapping into view.
    for (float far : {70000.0f, 1e9f, 3e38f}) {
        SCOPED_TRACE(far);
        auto wide = MakeBuffer(12, 4);
        // At 1e9 and 3e38 adding 10 does not change the float, so the rectangle has no width
        // there. The runs must be clamped to the same limit all the same.
        const float beyond[] = {far, 0, far + 10, 0, far + 10, 4, far, 4};
        list.SetPolygonSimple(beyond, 4);
        // A run that starts at the largest 16-bit column has no room for a pixel, since its end is
        // exclusive and cannot go higher.
        for (const auto& s : list.Spans())
            EXPECT_EQ(s.xStart, 32767);
        list.Draw(wide, kInk);
        // The mirror case on the left: the end of each run is clamped to the smallest 16-bit
        // value, so nothing can lie before it.
        list.SetEllipse(-far, 0, -far + 20, 4);
        for (const auto& s : list.Spans())
            EXPECT_EQ(s.xEnd, -32768);
        list.Draw(wide, kInk);
        // Checked before the next polygon is drawn into the same buffer, because the count of 24
        // below relies on it being empty until then.
        EXPECT_TRUE(Covered(wide).empty());
        // A polygon reaching from far left to far right covers the whole row width.
        const float across[] = {-far, 1, far, 1, far, 3, -far, 3};
        list.SetPolygonSimple(across, 4);
        list.Draw(wide, kInk);
        // 24 is 12 columns times the two rows 1 and 2.
        EXPECT_EQ(Covered(wide).size(), 24u);
    }
}

TEST(KJSpanListTest, RectangleOutlineDrawsFourBands) {
    auto buffer = MakeBuffer(16, 12);
    // The bands lie inside the rectangle: rows 1-2 and 8-9, columns 2-3 and 10-11. That is 90
    // pixels less the 6 by 5 inside, so 60 are drawn.
    ASSERT_TRUE(DrawRectangleOutline(buffer, cKJRect{2, 1, 12, 10}, kInk, 2));
    std::set<std::pair<int, int>> expected;
    for (int y = 1; y < 10; ++y)
        for (int x = 2; x < 12; ++x)
            if (y < 3 || y >= 8 || x < 4 || x >= 10)
                expected.insert({x, y});
    EXPECT_EQ(Covered(buffer), expected);
}

TEST(KJSpanListTest, RaisedAndSunkenRectangles) {
    for (bool raised : {true, false}) {
        SCOPED_TRACE(raised);
        auto buffer = MakeBuffer(8, 8);
        // The rectangle is half-open, so its last column is 6 and its last row is 5. The probes
        // below rely on this.
        ASSERT_TRUE(DrawRaisedRect(buffer, cKJRect{1, 1, 7, 6}, 230, 100, 20, raised, true));
        uint8_t r = 0, g = 0, b = 0;
        auto rgb = [&](int x, int y) {
            EXPECT_TRUE(buffer->ConvertNativeValueToRGB(buffer->GetPixel(x, y), r, g, b));
            return std::vector<int>{r, g, b};
        };
        // The light and dark edges are the base colour plus and minus 56, held to 0-255: 230 + 56
        // stops at 255, 100 + 56 is 156, and 20 - 56 stops at 0. Sunken swaps the two.
        const std::vector<int> light = raised ? std::vector<int>{255, 156, 76} : std::vector<int>{174, 44, 0};
        const std::vector<int> dark = raised ? std::vector<int>{174, 44, 0} : std::vector<int>{255, 156, 76};
        EXPECT_EQ(rgb(1, 1), light);           // top-left corner
        EXPECT_EQ(rgb(4, 1), light);           // top
        EXPECT_EQ(rgb(1, 3), light);           // left
        EXPECT_EQ(rgb(6, 3), dark);            // right
        EXPECT_EQ(rgb(3, 5), dark);            // bottom
        EXPECT_EQ(rgb(3, 3), (std::vector<int>{230, 100, 20})); // filled inside
        // (0, 0) lies just outside the top-left corner and (7, 6) just past the bottom-right one,
        // so both must stay untouched.
        EXPECT_EQ(buffer->GetPixel(0, 0), 0u);
        EXPECT_EQ(buffer->GetPixel(7, 6), 0u);
    }
    // Without fill the inside stays.
    auto buffer = MakeBuffer(8, 8);
    ASSERT_TRUE(DrawRaisedRect(buffer, cKJRect{1, 1, 7, 6}, 230, 100, 20, true, false));
    EXPECT_EQ(buffer->GetPixel(3, 3), 0u);
}

// ---- against cairo ----

struct Point {
    double x, y;
};

// Fills one shape with cairo and returns its pixels in the form that Covered uses, so the two sets
// compare directly. A non-null polygon is used and needs at least one point; otherwise ellipse
// must point to left, top, right and bottom.
std::set<std::pair<int, int>> CairoFill(int width, int height, const std::vector<Point>* polygon,
                                        const double* ellipse) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    // Without antialiasing a pixel is either filled or left at 0, so testing for a nonzero value
    // gives a clear answer at the edges.
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    if (polygon != nullptr) {
        cairo_move_to(cr, (*polygon)[0].x, (*polygon)[0].y);
        for (size_t i = 1; i < polygon->size(); ++i)
            cairo_line_to(cr, (*polygon)[i].x, (*polygon)[i].y);
        cairo_close_path(cr);
    } else {
        // A unit circle is moved and stretched to the box. cairo stores the path already
        // transformed, so restoring the matrix before the fill does not change the shape. The box
        // needs a nonzero width and height, as cairo refuses a scale of 0.
        cairo_save(cr);
        cairo_translate(cr, (ellipse[0] + ellipse[2]) / 2, (ellipse[1] + ellipse[3]) / 2);
        cairo_scale(cr, (ellipse[2] - ellipse[0]) / 2, (ellipse[3] - ellipse[1]) / 2);
        cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
        cairo_restore(cr);
    }
    cairo_fill(cr);
    // cairo asks for a flush before the pixel memory is read directly, so that pending drawing has
    // reached it.
    cairo_surface_flush(surface);
    std::set<std::pair<int, int>> out;
    const unsigned char* data = cairo_image_surface_get_data(surface);
    // The stride is in bytes and may exceed width * 4, so the row offset is added to the byte
    // pointer before the cast to 32-bit pixels.
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (reinterpret_cast<const uint32_t*>(data + y * stride)[x] != 0)
                out.insert({x, y});
    // The pixel memory belongs to the surface, which is why the set is filled before the surface
    // is destroyed.
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return out;
}

// Convex hull, counter-clockwise in y-up terms.
std::vector<Point> Hull(std::vector<Point> p) {
    // Builds the hull as two chains over the points sorted by x, then y. A point is popped when
    // the next one makes no left turn, and <= 0 also drops collinear points and duplicates. The
    // corners of a unit square come out as (0,0), (1,0), (1,1), (0,1). The input must not be
    // empty, since p.size() - 1 is unsigned.
    std::sort(p.begin(), p.end(), [](Point a, Point b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });
    auto cross = [](Point o, Point a, Point b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); };
    std::vector<Point> h(2 * p.size());
    size_t k = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0)
            --k;
        h[k++] = p[i];
    }
    // The way back starts at the last but one point, since the last already ends the first chain.
    // t = k + 1 keeps the pops from reaching into that first chain.
    for (size_t i = p.size() - 1, t = k + 1; i > 0; --i) {
        while (k >= t && cross(h[k - 2], h[k - 1], p[i - 1]) <= 0)
            --k;
        h[k++] = p[i - 1];
    }
    // The second chain ends on the starting point again, so the last entry is dropped. Points all
    // on one line leave fewer than three, which the caller skips.
    h.resize(k - 1);
    return h;
}

// Whether the boundary of the convex polygon or ellipse passes through the closed pixel square.
bool PolygonCrosses(const std::vector<Point>& poly, int px, int py) {
    // Returns 1 for a point inside, -1 for one outside and 0 for one on the line through an edge.
    // Only the agreement of the signs counts, so it works for both directions of travel, which the
    // test needs because it reverses every other hull.
    auto inside = [&](double x, double y) {
        int sign = 0;
        for (size_t i = 0; i < poly.size(); ++i) {
            const Point a = poly[i], b = poly[(i + 1) % poly.size()];
            const double c = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
            const int s = c > 0 ? 1 : c < 0 ? -1 : 0;
            if (s == 0)
                return 0; // on the boundary
            if (sign != 0 && s != sign)
                return -1;
            sign = s;
        }
        return 1;
    };
    int in = 0, out = 0;
    // The low bit of corner picks the x side and the high bit the y side: 0 to 3 give (0,0),
    // (1,0), (0,1) and (1,1).
    for (int corner = 0; corner < 4; ++corner) {
        const int r = inside(px + (corner & 1), py + (corner >> 1));
        if (r == 0)
            return true;
        (r > 0 ? in : out)++;
    }
    if (in && out)
        return true;
    for (const Point& v : poly)
        if (v.x >= px && v.x <= px + 1 && v.y >= py && v.y <= py + 1)
            return true;
    // An edge may cut through a corner-free square only when all corners are outside.
    if (out == 4) {
        for (size_t i = 0; i < poly.size(); ++i) {
            const Point a = poly[i], b = poly[(i + 1) % poly.size()];
            // Each edge is probed at 65 evenly spaced points, ends included; an edge 32 long is
            // probed every half pixel.
            for (int step = 0; step <= 64; ++step) {
                const double t = step / 64.0;
                const double x = a.x + t * (b.x - a.x), y = a.y + t * (b.y - a.y);
                if (x >= px && x <= px + 1 && y >= py && y <= py + 1)
                    return true;
            }
        }
    }
    return false;
}

bool EllipseCrosses(const double* e, int px, int py) {
    const double cx = (e[0] + e[2]) / 2, cy = (e[1] + e[3]) / 2, rx = (e[2] - e[0]) / 2, ry = (e[3] - e[1]) / 2;
    // Below 1 inside the ellipse, 1 on the curve and above 1 outside. Both radii must be nonzero,
    // which the caller ensures by skipping boxes with a side under 1.
    auto f = [&](double x, double y) { return (x - cx) * (x - cx) / (rx * rx) + (y - cy) * (y - cy) / (ry * ry); };
    int in = 0, out = 0;
    for (int corner = 0; corner < 4; ++corner)
        (f(px + (corner & 1), py + (corner >> 1)) < 1 ? in : out)++;
    if (in && out)
        return true;
    // The closest point of the square to the centre decides whether the curve enters it.
    const double nx = std::clamp(cx, double(px), double(px + 1)), ny = std::clamp(cy, double(py), double(py + 1));
    return out == 4 && f(nx, ny) <= 1;
}

TEST(KJSpanListTest, ConvexPolygonsAndEllipsesAgreeWithCairoOffTheEdges) {
    constexpr int kSize = 48;
    // The fixed seed makes a failing round repeat on the next run with the same standard library.
    // The coordinates reach 4 pixels past each side, so shapes cut by the buffer are compared as
    // well.
    std::mt19937 rng(2026);
    std::uniform_real_distribution<double> coord(-4, kSize + 4);
    int compared = 0;
    for (int round = 0; round < 200; ++round) {
        std::vector<Point> points(std::uniform_int_distribution<int>(3, 8)(rng));
        for (Point& p : points)
            p = {coord(rng), coord(rng)};
        std::vector<Point> hull = Hull(points);
        if (hull.size() < 3)
            continue;
        if (round & 1)
            std::reverse(hull.begin(), hull.end());
        std::vector<float> flat;
        for (const Point& p : hull) {
            flat.push_back(float(p.x));
            flat.push_back(float(p.y));
        }
        // The vertices were narrowed to float for the span list. Cairo and PolygonCrosses get the
        // same rounded values, or a vertex near a pixel border could make them judge a slightly
        // different shape.
        for (Point& p : hull) // the shape as our list sees it
            p = {double(float(p.x)), double(float(p.y))};
        auto buffer = MakeBuffer(kSize, kSize);
        cKJSpanList list;
        list.SetPolygonSimple(flat.data(), uint32_t(hull.size()));
        list.Draw(buffer, kInk);
        const auto ours = Covered(buffer);
        const auto theirs = CairoFill(kSize, kSize, &hull, nullptr);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (ours.count({x, y}) != theirs.count({x, y})) {
                    // Two fill rules may decide differently about a pixel that the outline passes
                    // through. A difference anywhere else means a wrong run.
                    ASSERT_TRUE(PolygonCrosses(hull, x, y)) << "polygon round " << round << " at " << x << "," << y;
                }
        ++compared;

        double box[4] = {coord(rng), coord(rng), coord(rng), coord(rng)};
        if (box[0] > box[2])
            std::swap(box[0], box[2]);
        if (box[1] > box[3])
            std::swap(box[1], box[3]);
        if (box[2] - box[0] < 1 || box[3] - box[1] < 1)
            continue;
        // Rounded to float and back for the same reason as the hull, so that cairo and
        // EllipseCrosses work on the box SetEllipse receives.
        for (double& v : box)
            v = double(float(v));
        auto ellipseBuffer = MakeBuffer(kSize, kSize);
        list.SetEllipse(float(box[0]), float(box[1]), float(box[2]), float(box[3]));
        list.Draw(ellipseBuffer, kInk);
        const auto oursE = Covered(ellipseBuffer);
        const auto theirsE = CairoFill(kSize, kSize, nullptr, box);
        for (int y = 0; y < kSize; ++y)
            for (int x = 0; x < kSize; ++x)
                if (oursE.count({x, y}) != theirsE.count({x, y})) {
                    ASSERT_TRUE(EllipseCrosses(box, x, y)) << "ellipse round " << round << " at " << x << "," << y;
                }
    }
    // Rounds may be skipped for a hull that is too small, so this makes sure that enough polygons
    // were really compared. Ellipses are not part of the count.
    EXPECT_GT(compared, 150);
}

TEST(KJSpanListTest, IntegerRectanglesMatchCairoExactly) {
    constexpr int kSize = 40;
    std::mt19937 rng(77);
    std::uniform_int_distribution<int> coord(-5, kSize + 5);
    for (int round = 0; round < 100; ++round) {
        int l = coord(rng), r = coord(rng), t = coord(rng), b = coord(rng);
        if (l > r)
            std::swap(l, r);
        if (t > b)
            std::swap(t, b);
        // Whole-number edges run between pixels and cut none of them, so there is no edge pixel to
        // disagree about and the sets must be equal. When l == r or t == b the rectangle has no
        // area and both sides must draw nothing.
        std::vector<Point> rect = {{double(l), double(t)}, {double(r), double(t)}, {double(r), double(b)},
                                   {double(l), double(b)}};
        if (round & 1)
            std::reverse(rect.begin(), rect.end());
        std::vector<float> flat;
        for (const Point& p : rect) {
            flat.push_back(float(p.x));
            flat.push_back(float(p.y));
        }
        auto buffer = MakeBuffer(kSize, kSize);
        cKJSpanList list;
        list.SetPolygonSimple(flat.data(), 4);
        list.Draw(buffer, kInk);
        ASSERT_EQ(Covered(buffer), CairoFill(kSize, kSize, &rect, nullptr))
            << "round " << round << ": " << l << "," << t << " " << r << "," << b;
    }
}

} // namespace
