#include "scenegraph/util/KJSceneGraphExtents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>

namespace {

using namespace nKJSceneGraph;
using nVXCompGeom::cBoundingBox;
using nVXNumerics::cSqMatrix4f;
using nVXNumerics::cVector3f;

// Rows as written: element (r, c) is rows[r][c].
cSqMatrix4f Matrix(std::initializer_list<std::initializer_list<float>> rows) {
    cSqMatrix4f m;
    int r = 0;
    for (const auto& row : rows) {
        int c = 0;
        for (float value : row) {
            m(r, c++) = value;
        }
        ++r;
    }
    return m;
}

// Row vectors times the matrix: x and y kept, z' = z - 1 and w' the depth z, so every corner in front of
// the viewer divides by its z.
const cSqMatrix4f kPerspective = Matrix({{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 1}, {0, 0, -1, 0}});
// Scales and offsets with no perspective part (w' = 1): x' = 2x, y' = 3y, z' = z / 2 + 1.
const cSqMatrix4f kOrthographic = Matrix({{2, 0, 0, 0}, {0, 3, 0, 0}, {0, 0, 0.5f, 0}, {0, 0, 1, 1}});

cBoundingBox Box(float x0, float y0, float z0, float x1, float y1, float z1) {
    return cBoundingBox(nVXCompGeom::cPoint(x0, y0, z0), nVXCompGeom::cPoint(x1, y1, z1));
}

void ExpectVector(const cVector3f& got, const cVector3f& want, float tolerance) {
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(got[k], want[k], tolerance) << "component " << k;
    }
}

TEST(PostClipSpaceExtents, ABoxInFrontGivesTheBoxOfItsProjectedCorners) {
    const cBoundingBox box = Box(-1, -2, 2, 3, 1, 4);
    cVector3f low;
    cVector3f high;
    ASSERT_TRUE(ComputePostClipSpaceExtents(&low, &high, box, kPerspective));
    // The corners divided by their depth: x from -1/2 to 3/2, y from -1 to 1/2, z from 1/2 to 3/4.
    ExpectVector(low, cVector3f(-0.5f, -1.0f, 0.5f), 1e-6f);
    ExpectVector(high, cVector3f(1.5f, 0.5f, 0.75f), 1e-6f);
}

TEST(PostClipSpaceExtents, ABoxAcrossTheNearPlaneTakesTheScaledEdgeCrossings) {
    struct Case {
        const char* name;
        cBoundingBox box;
        cVector3f low, high;
    };
    // The four edges along z cross w = 0.00001 near the corners' own x and y, which the crossing scales
    // by 100000; z there is about 0.00001 - 1, so -100000 after scaling. In front, the far corners give
    // x / 1 and z 0.
    const Case cases[] = {
        {"within the limit", Box(-1, -2, -1, 3, 1, 1), {-100000, -200000, -100000}, {300000, 100000, 0}},
        {"clamped", Box(-20, -30, -1, 15, 1, 1), {-1000000, -1000000, -100000}, {1000000, 100000, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cVector3f low;
        cVector3f high;
        ASSERT_TRUE(ComputePostClipSpaceExtents(&low, &high, c.box, kPerspective));
        ExpectVector(low, c.low, 2.0f);
        ExpectVector(high, c.high, 2.0f);
    }
}

TEST(PostClipSpaceExtents, ABoxBehindTheViewerAnswersFalseWithMinusOnes) {
    for (const cBoundingBox& box : {Box(-1, -1, -4, 1, 1, -2), Box(-1, -1, -4, 1, 1, kNearW)}) {
        cVector3f low(5, 5, 5);
        cVector3f high(5, 5, 5);
        EXPECT_FALSE(ComputePostClipSpaceExtents(&low, &high, box, kPerspective));
        ExpectVector(low, cVector3f(-1, -1, -1), 0.0f);
        ExpectVector(high, cVector3f(-1, -1, -1), 0.0f);
    }
}

TEST(PostClipSpaceExtents, AnOrthographicMatrixTakesDepthFromColumnTwoUndivided) {
    cVector3f low;
    cVector3f high;
    // Behind the viewer is no matter without perspective.
    ASSERT_TRUE(ComputePostClipSpaceExtents(&low, &high, Box(-1, -1, -5, 1, 2, 3), kOrthographic));
    ExpectVector(low, cVector3f(-2, -3, -1.5f), 0.0f);
    ExpectVector(high, cVector3f(2, 6, 2.5f), 0.0f);

    cKJExtentCalculator calculator(true);
    ASSERT_TRUE(calculator.TransformBoxImpl(Box(0, 0, 2, 1, 1, 4), kOrthographic));
    EXPECT_EQ(calculator.MinimumDepth(), 2.0f);
    EXPECT_EQ(calculator.MaximumDepth(), 3.0f);
    // The same matrix taken as a perspective one divides by its w', which is 1 here.
    cKJExtentCalculator perspective(false);
    ASSERT_TRUE(perspective.TransformBoxImpl(Box(0, 0, 2, 1, 1, 4), kOrthographic));
    EXPECT_EQ(perspective.MinimumDepth(), 1.0f);
    ExpectVector(perspective.Maximum(), cVector3f(2, 3, 3), 0.0f);
}

TEST(PostClipSpaceExtents, AddPointScalesAndGrowsTheRunningBox) {
    cKJExtentCalculator calculator(false);
    calculator.AddPoint(1, -2, 3, 1.0f);
    calculator.AddPoint(1, 1, 1, -4.0f);
    ExpectVector(calculator.Minimum(), cVector3f(-4, -4, -4), 0.0f);
    ExpectVector(calculator.Maximum(), cVector3f(1, -2, 3), 0.0f);
}

TEST(PostClipSpaceExtents, DepthsOfTheNearestCornerAndOfTheCentre) {
    struct Case {
        const char* name;
        cBoundingBox box;
        float nearest, centre;
    };
    const Case cases[] = {
        // (z - 1) / z over z = 2 .. 4: nearest 1/2, centre 2/3.
        {"in front", Box(-1, -1, 2, 1, 1, 4), 0.5f, 2.0f / 3.0f},
        // The near corners count 0; the far ones (z - 1) / z = -1 at z = 1/2.
        {"a corner behind", Box(-1, -1, -1, 1, 1, 0.5f), -1.0f, 0.0f},
        {"behind", Box(-1, -1, -3, 1, 1, -1), 0.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float nearest = 7.0f;
        float centre = 7.0f;
        ComputePostClipSpaceMinZExtent(&nearest, c.box, kPerspective);
        ComputePostClipSpaceCenterZExtent(&centre, c.box, kPerspective);
        EXPECT_FLOAT_EQ(nearest, c.nearest);
        EXPECT_FLOAT_EQ(centre, c.centre);
    }
    float nearest = 7.0f;
    ComputePostClipSpaceMinZExtent(&nearest, Box(-1, -1, -1, 1, 1, 5), kPerspective);
    EXPECT_LE(nearest, 0.0f);
}

} // namespace
