/*
 * Checks the single-triangle routines: intersection with lines, rays, segments, boxes and other
 * triangles, and the closest point to a given point. The first test runs a Python script that
 * works in exact fractions, reads one case per output line and compares the answers. The others
 * are tables of hand-made cases for the borders that random input rarely meets, such as touching
 * corners, coplanar pairs and triangles without area. Most of them use kUnit, so the expected
 * values can be checked by hand.
 */
#include "numerics/VXCompGeomTriangle.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "testing/VXTestData.h"

using namespace nVXCompGeom;

namespace {

// Floats travel as the hexadecimal digits of their bits, so none is changed by decimal printing
// and parsing: 3f800000 becomes exactly 1. Text that is not hexadecimal makes stoul throw, which
// fails the test.
float FromBits(const std::string& hex) {
    return std::bit_cast<float>(static_cast<uint32_t>(std::stoul(hex, nullptr, 16)));
}

cPoint ReadPoint(std::istringstream& in) {
    std::string x;
    std::string y;
    std::string z;
    in >> x >> y >> z;
    return cPoint(FromBits(x), FromBits(y), FromBits(z));
}

cTriangle3 ReadTriangle(std::istringstream& in) {
    // The points are read into named variables because the evaluation order of constructor
    // arguments is unspecified; reading them inside the call could swap corners.
    const cPoint p0 = ReadPoint(in);
    const cPoint p1 = ReadPoint(in);
    const cPoint p2 = ReadPoint(in);
    return cTriangle3(p0, p1, p2);
}

// The cases of the exact rational oracle (python3 fractions), decided by a margin far wider than the
// tests' tolerance, so single-precision rounding cannot change them.
std::vector<std::string> OracleCases() {
    const std::string command = "python3 " + vx::testing::DataPath("triangle_oracle.py") + " 20261227 1500";
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    // This catches only a failure to start the pipe. A missing python3 or script shows up later,
    // as a nonzero status from pclose.
    if (pipe == nullptr) {
        return lines;
    }
    char buffer[512];
    // Each entry keeps its newline, which the stream extraction later skips. A line of more than
    // 511 characters would be split in two and upset the case count.
    while (std::fgets(buffer, sizeof(buffer), pipe) != nullptr) {
        lines.emplace_back(buffer);
    }
    EXPECT_EQ(pclose(pipe), 0) << command;
    return lines;
}

// Right triangle in the plane z = 0, covering the points with x >= 0, y >= 0 and x + y <= 1.
const cTriangle3 kUnit(cPoint(0.0f, 0.0f, 0.0f), cPoint(1.0f, 0.0f, 0.0f), cPoint(0.0f, 1.0f, 0.0f));

} // namespace

TEST(TriangleIntersect, AgreesWithTheExactOracle) {
    const std::vector<std::string> cases = OracleCases();
    // An empty list from a failed start stops the test here; without this check the loop would run
    // zero times and compare nothing.
    ASSERT_EQ(cases.size(), 4500u) << "python3 and the oracle script are needed";
    int lineHits = 0;
    int boxOverlaps = 0;
    int triangleHits = 0;
    for (size_t i = 0; i < cases.size(); ++i) {
        // A line starts with its kind and the triangle's nine coordinates. What follows depends on
        // the kind, with the expected answers at the end.
        std::istringstream in(cases[i]);
        std::string kind;
        in >> kind;
        const cTriangle3 triangle = ReadTriangle(in);
        SCOPED_TRACE(cases[i]);
        if (kind == "line") {
            const cPoint origin = ReadPoint(in);
            const cPoint direction = ReadPoint(in);
            int line = 0;
            int ray = 0;
            int segment = 0;
            std::string tBits;
            in >> line >> ray >> segment >> tBits;
            const cLine l(origin, cDirection(direction));
            EXPECT_EQ(Intersect(triangle, l), line == 1);
            EXPECT_EQ(Intersect(triangle, cRay(origin, cDirection(direction))), ray == 1);
            // The segment runs from the origin to origin + direction, so its range 0 to 1 is
            // measured in the same units as the line's t.
            EXPECT_EQ(Intersect(triangle, cSegment(origin, origin + direction)), segment == 1);
            // An unlikely value that must still be there after a miss, which shows that a miss
            // does not write t.
            float t = -1234.0f;
            ASSERT_EQ(Intersection(&t, triangle, l), line == 1);
            if (line == 1) {
                const float expected = FromBits(tBits);
                // The allowance is relative plus a small absolute part, because a purely relative
                // one would shrink to nothing near t = 0. For an expected 10 it comes to 0.0101.
                EXPECT_NEAR(t, expected, 1e-3f * std::fabs(expected) + 1e-4f);
                ++lineHits;
            } else {
                EXPECT_EQ(t, -1234.0f);
            }
        } else if (kind == "box") {
            const cPoint h = ReadPoint(in);
            int overlap = 0;
            in >> overlap;
            EXPECT_EQ(Intersect(triangle, cCuboid(h)), overlap == 1);
            boxOverlaps += overlap;
        } else {
            // Anything that is neither a line nor a box must be a triangle pair; an unknown kind
            // stops the test before its fields are misread.
            ASSERT_EQ(kind, "tri");
            const cTriangle3 other = ReadTriangle(in);
            int intersect = 0;
            in >> intersect;
            EXPECT_EQ(Intersect(triangle, other), intersect == 1);
            // Asked both ways round, because the answer must not depend on which triangle comes
            // first.
            EXPECT_EQ(Intersect(other, triangle), intersect == 1);
            triangleHits += intersect;
        }
    }
    // Both answers occur often enough to matter.
    EXPECT_GT(lineHits, 150);
    EXPECT_GT(boxOverlaps, 300);
    EXPECT_GT(triangleHits, 200);
}

TEST(TriangleIntersect, EdgesCornersAndPlanesOfTheLineTest) {
    struct Case {
        const char* name;
        cPoint origin;
        cDirection direction;
        bool hit;
        float t;
    };
    // t counts direction lengths: from z = 4 along -8 the plane is reached at 0.5. Corners and
    // edges belong to the triangle. The point (0.6, 0.6) is outside since its sum is 1.2. A line
    // lying in the plane counts as a miss even where it crosses the triangle, and so does a
    // direction of zero.
    const Case cases[] = {
        {"through a corner", cPoint(1.0f, 0.0f, 1.0f), cDirection(0.0f, 0.0f, -1.0f), true, 1.0f},
        {"through an edge", cPoint(0.5f, 0.5f, -2.0f), cDirection(0.0f, 0.0f, 1.0f), true, 2.0f},
        {"through the inside, long direction", cPoint(0.25f, 0.25f, 4.0f), cDirection(0.0f, 0.0f, -8.0f),
         true, 0.5f},
        {"outside", cPoint(0.6f, 0.6f, 1.0f), cDirection(0.0f, 0.0f, -1.0f), false, 0.0f},
        {"in the plane, across the triangle", cPoint(-1.0f, 0.25f, 0.0f), cDirection(1.0f, 0.0f, 0.0f), false,
         0.0f},
        {"zero direction", cPoint(0.25f, 0.25f, 0.0f), cDirection(0.0f, 0.0f, 0.0f), false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float t = 99.0f;
        EXPECT_EQ(Intersect(kUnit, cLine(c.origin, c.direction)), c.hit);
        EXPECT_EQ(Intersection(&t, kUnit, cLine(c.origin, c.direction)), c.hit);
        EXPECT_EQ(t, c.hit ? c.t : 99.0f);
    }
    // A degenerate triangle meets no line.
    const cTriangle3 flat(cPoint(0.0f, 0.0f, 0.0f), cPoint(1.0f, 0.0f, 0.0f), cPoint(2.0f, 0.0f, 0.0f));
    // The three corners lie on one line, so there is no area and no normal. The line passes
    // straight through (0.5, 0, 0) on it and still misses.
    EXPECT_FALSE(Intersect(flat, cLine(cPoint(0.5f, 0.0f, 1.0f), cDirection(0.0f, 0.0f, -1.0f))));

    // A ray starting on the triangle hits at 0; segments hit at either end and not behind.
    float t = -1.0f;
    EXPECT_TRUE(Intersect(kUnit, cRay(cPoint(0.25f, 0.25f, 0.0f), cDirection(0.0f, 0.0f, 1.0f))));
    EXPECT_TRUE(Intersection(&t, kUnit, cLine(cPoint(0.25f, 0.25f, 0.0f), cDirection(0.0f, 0.0f, 1.0f))));
    EXPECT_EQ(t, 0.0f);
    // The ray starts above the triangle and points away, so the plane is at t = -1, behind it.
    EXPECT_FALSE(Intersect(kUnit, cRay(cPoint(0.25f, 0.25f, 1.0f), cDirection(0.0f, 0.0f, 1.0f))));
    EXPECT_TRUE(Intersect(kUnit, cSegment(cPoint(0.25f, 0.25f, 1.0f), cPoint(0.25f, 0.25f, 0.0f))));
    EXPECT_TRUE(Intersect(kUnit, cSegment(cPoint(0.25f, 0.25f, 0.0f), cPoint(0.25f, 0.25f, -1.0f))));
    // The plane would be reached at t = 2, past the segment's end at 1.
    EXPECT_FALSE(Intersect(kUnit, cSegment(cPoint(0.25f, 0.25f, 2.0f), cPoint(0.25f, 0.25f, 1.0f))));
}

TEST(TriangleIntersect, BoxTouchingAndApart) {
    const cCuboid box(tVector3(1.0f, 1.0f, 1.0f));
    struct Case {
        const char* name;
        cTriangle3 triangle;
        bool overlap;
    };
    // The box reaches from -1 to 1 on each axis and includes its surface, so a triangle lying in
    // the top face or sharing only the corner (1, 1, 1) overlaps. A gap of 0.001 already
    // separates, so any tolerance in the routine has to stay below that.
    const Case cases[] = {
        {"on the top face from outside",
         cTriangle3(cPoint(-0.5f, -0.5f, 1.0f), cPoint(0.5f, -0.5f, 1.0f), cPoint(0.0f, 0.5f, 1.0f)), true},
        {"just above the top face",
         cTriangle3(cPoint(-0.5f, -0.5f, 1.001f), cPoint(0.5f, -0.5f, 1.001f), cPoint(0.0f, 0.5f, 1.001f)),
         false},
        {"large, cutting through",
         cTriangle3(cPoint(-10.0f, -10.0f, 0.0f), cPoint(10.0f, -10.0f, 0.0f), cPoint(0.0f, 10.0f, 0.0f)),
         true},
        {"inside", cTriangle3(cPoint(-0.1f, 0.0f, 0.0f), cPoint(0.1f, 0.0f, 0.0f), cPoint(0.0f, 0.1f, 0.0f)),
         true},
        {"beyond an edge, slanted",
         cTriangle3(cPoint(1.5f, 0.0f, 2.0f), cPoint(2.0f, 0.0f, 1.5f), cPoint(1.75f, 1.0f, 1.75f)), false},
        {"corner touching a corner",
         cTriangle3(cPoint(1.0f, 1.0f, 1.0f), cPoint(2.0f, 1.0f, 1.0f), cPoint(1.0f, 2.0f, 3.0f)), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Intersect(c.triangle, box), c.overlap);
    }
}

TEST(TriangleIntersect, TrianglePairsIncludingCoplanar) {
    struct Case {
        const char* name;
        cTriangle3 other;
        bool intersect;
    };
    // For coplanar triangles, one inside the other has no crossing edges, so comparing edges alone
    // would miss it; a corner has to be tested for lying inside, in both directions. Planes 1e-11
    // apart are treated as one plane and give a hit, although exactly parallel triangles never
    // meet. Planes 0.5 apart do not.
    const Case cases[] = {
        {"sharing one corner, other plane",
         cTriangle3(cPoint(1.0f, 0.0f, 0.0f), cPoint(2.0f, 0.0f, 1.0f), cPoint(2.0f, 1.0f, 1.0f)), true},
        {"parallel plane",
         cTriangle3(cPoint(0.0f, 0.0f, 0.5f), cPoint(1.0f, 0.0f, 0.5f), cPoint(0.0f, 1.0f, 0.5f)), false},
        {"piercing",
         cTriangle3(cPoint(0.2f, 0.2f, -1.0f), cPoint(0.3f, 0.2f, 1.0f), cPoint(0.2f, 0.3f, 1.0f)), true},
        {"coplanar, inside",
         cTriangle3(cPoint(0.1f, 0.1f, 0.0f), cPoint(0.3f, 0.1f, 0.0f), cPoint(0.1f, 0.3f, 0.0f)), true},
        {"coplanar, containing",
         cTriangle3(cPoint(-1.0f, -1.0f, 0.0f), cPoint(3.0f, -1.0f, 0.0f), cPoint(-1.0f, 3.0f, 0.0f)), true},
        {"coplanar, edges crossing",
         cTriangle3(cPoint(0.5f, -0.5f, 0.0f), cPoint(0.5f, 0.5f, 0.0f), cPoint(1.5f, 0.0f, 0.0f)), true},
        {"coplanar, apart",
         cTriangle3(cPoint(2.0f, 2.0f, 0.0f), cPoint(3.0f, 2.0f, 0.0f), cPoint(2.0f, 3.0f, 0.0f)), false},
        {"nearly coplanar (within epsilon)",
         cTriangle3(cPoint(0.1f, 0.1f, 1e-11f), cPoint(0.3f, 0.1f, 1e-11f), cPoint(0.1f, 0.3f, 1e-11f)),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Intersect(kUnit, c.other), c.intersect);
        EXPECT_EQ(Intersect(c.other, kUnit), c.intersect);
    }
}

TEST(TriangleClosestPoint, RegionsOfTheTriangle) {
    // In turn the closest point lies inside, at a corner, on the slanted edge and on the edge
    // along x. The point (1, 1, 0) lands on the middle of the slanted edge, (0.5, 0.5, 0).
    EXPECT_EQ(ClosestPoint(kUnit, cPoint(0.25f, 0.25f, 3.0f)), cPoint(0.25f, 0.25f, 0.0f));
    EXPECT_EQ(ClosestPoint(kUnit, cPoint(-1.0f, -1.0f, 0.0f)), cPoint(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(ClosestPoint(kUnit, cPoint(1.0f, 1.0f, 0.0f)), cPoint(0.5f, 0.5f, 0.0f));
    EXPECT_EQ(ClosestPoint(kUnit, cPoint(0.5f, -2.0f, 1.0f)), cPoint(0.5f, 0.0f, 0.0f));
    const cTriangle3 point(cPoint(1.0f, 1.0f, 1.0f), cPoint(1.0f, 1.0f, 1.0f), cPoint(1.0f, 1.0f, 1.0f));
    // All corners coincide, so every edge has length 0 and the routine must return that point
    // without dividing by a length.
    EXPECT_EQ(ClosestPoint(point, cPoint(0.0f, 0.0f, 0.0f)), cPoint(1.0f, 1.0f, 1.0f));
}
