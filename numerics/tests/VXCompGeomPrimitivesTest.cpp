/*
 * Checks the geometric primitives against results worked out by hand: bounding boxes, support
 * points of solids, points and directions, lines, planes and frustum culling. Results that pass
 * through roots or rotations are compared within a tolerance, while chosen corners, flags and
 * masks are compared with EXPECT_EQ. Several tests push one placement through different transform
 * types and require the same answer from each. The tests share only the small helpers below and
 * keep no state between them.
 */
#include "numerics/VXCompGeomPrimitives.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>

using namespace nVXCompGeom;
using nVXNumerics::cVector4f;

namespace {

// A tolerance of 0 demands equal values yet still accepts -0 for 0, which the frustum test relies
// on.
void ExpectNear(const tVector3& a, const tVector3& b, float tolerance = 1e-5f) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
    }
}

void ExpectBox(const cBoundingBox& box, const tVector3& minimum, const tVector3& maximum,
               float tolerance = 1e-5f) {
    ExpectNear(box.Minimum(), minimum, tolerance);
    ExpectNear(box.Maximum(), maximum, tolerance);
}

// A unit quaternion in x, y, z, w order, which is why the sine and cosine take half the angle.
tQuaternion TurnZ(float angle) {
    return tQuaternion(cVector4f(0.0f, 0.0f, std::sin(angle / 2.0f), std::cos(angle / 2.0f)));
}

// Steps through neighbouring floats by adding to the bit pattern. A negative offset works through
// unsigned wraparound: from 1.0, -1 gives the largest float below 1. This holds for a positive
// base as long as the step does not cross zero.
float FloatAtKeyOffset(float base, int offset) {
    return std::bit_cast<float>(std::bit_cast<uint32_t>(base) + static_cast<uint32_t>(offset));
}

} // namespace

TEST(cBoundingBox, GrowContainsCornerAndTheEmptyBox) {
    cBoundingBox box{cEmptyBBoxTag()};
    EXPECT_TRUE(box.IsEmpty());
    box.Grow(tVector3(1.0f, 2.0f, 3.0f));
    ExpectBox(box, tVector3(1.0f, 2.0f, 3.0f), tVector3(1.0f, 2.0f, 3.0f));
    box.Grow(cBoundingBox(cPoint(-1.0f, 0.0f, 0.0f), cPoint(0.0f, 4.0f, 5.0f)));
    const cBoundingBox before = box;
    // Growing by an empty box must change nothing; containment in both directions proves the
    // bounds are the same.
    box.Grow(cBoundingBox(cEmptyBBoxTag()));
    EXPECT_TRUE(box.Contains(before) && before.Contains(box));
    EXPECT_TRUE(box.Contains(box));
    // Bits 0, 1 and 2 of the index pick the maximum in x, y and z. The box is now (-1, 0, 0) to
    // (1, 4, 5), and 5 = 101 in binary takes the maximum x and z but the minimum y.
    EXPECT_EQ(box.Corner(5), cPoint(1.0f, 0.0f, 5.0f));
    EXPECT_EQ(box.Corner(0), box.Minimum());
    EXPECT_EQ(box.Corner(7), box.Maximum());
    EXPECT_FALSE(cBoundingBox(cPoint(0.0f, 0.0f, 0.0f), cPoint(1.0f, 1.0f, 1.0f)).Contains(box));
}

TEST(cBoundingBox, TransformByCornersAndByCentreExtentAgree) {
    const cBoundingBox box(cPoint(-1.0f, -2.0f, 0.0f), cPoint(1.0f, 2.0f, 3.0f));
    cAffineTransform rigid;
    rigid.SetTranslation(tVector3(5.0f, 0.0f, 0.0f));
    rigid.SetRotation(TurnZ(0.7f));
    // Same basis and translation as rigid with the non-uniform flag forced on, so only the flags
    // differ and both boxes must match.
    const cAffineTransform corners(rigid.Flags() | kAffineNonUniform, rigid.Basis(), rigid.Translation());
    cBoundingBox a = box;
    a.TransformInplace(rigid);
    cBoundingBox b = box;
    b.TransformInplace(corners);
    ExpectBox(a, b.Minimum(), b.Maximum(), 1e-4f);

    // The same placement once more as a translation and a quaternion, held to the same box.
    const cOrthogonalTransform x(tVector3(5.0f, 0.0f, 0.0f), TurnZ(0.7f));
    cBoundingBox c = box;
    c.TransformInplace(x);
    ExpectBox(c, b.Minimum(), b.Maximum(), 1e-4f);

    // The empty box stays empty rather than overflowing to infinities.
    cBoundingBox empty{cEmptyBBoxTag()};
    empty.TransformInplace(rigid);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(std::isfinite(empty.Minimum()[0]) && std::isfinite(empty.Maximum()[0]));
    empty.TransformInplace(x);
    // The minimum must still be exactly the largest value of the traits, so that a later Grow can
    // take any point as the new minimum.
    EXPECT_EQ(empty.Minimum()[1], tTraits::Max());
}

TEST(cSolids, SupportPoints) {
    const cCuboid cuboid(tVector3(1.0f, 2.0f, 3.0f));
    // A zero component counts as positive, so a zero direction gives the corner with all
    // coordinates positive.
    EXPECT_EQ(cuboid.SupportPoint(tVector3(0.0f)), cPoint(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(cuboid.SupportPoint(tVector3(-1.0f, 0.0f, -0.5f)), cPoint(-1.0f, 2.0f, -3.0f));

    const cSphere sphere(2.0f);
    EXPECT_EQ(sphere.SupportPoint(tVector3(0.0f)), cPoint(2.0f, 0.0f, 0.0f));
    // The direction has length 5, so it is scaled by 2 / 5 to reach the surface.
    ExpectNear(sphere.SupportPoint(tVector3(0.0f, 3.0f, 4.0f)), tVector3(0.0f, 1.2f, 1.6f));

    const cCone cone(1.0f, 2.0f);
    // The apex is at z = 2 and the base at z = -2. A zero direction answers with the centre of the
    // base.
    EXPECT_EQ(cone.SupportPoint(tVector3(0.0f)), cPoint(0.0f, 0.0f, -2.0f));
    EXPECT_EQ(cone.SupportPoint(tVector3(0.0f, 0.0f, 1.0f)), cPoint(0.0f, 0.0f, 2.0f));
    EXPECT_EQ(cone.SupportPoint(tVector3(1.0f, 0.0f, 0.0f)), cPoint(1.0f, 0.0f, -2.0f));
    // Exactly on the slope (z^2 = r^2 (s + z^2) / (r^2 + H^2) with r = 1, H = 4: s = 16 z^2): the rim.
    EXPECT_EQ(cone.SupportPoint(tVector3(4.0f, 0.0f, 1.0f)), cPoint(1.0f, 0.0f, -2.0f));
    // Just past the tie the apex wins: its dot product with the direction is 2, against 3.9 - 2 =
    // 1.9 for the rim. With x = 4 both are 2.
    EXPECT_EQ(cone.SupportPoint(tVector3(3.9f, 0.0f, 1.0f)), cPoint(0.0f, 0.0f, 2.0f));
}

TEST(cSolids, BoundingBoxesUnderEachPlacement) {
    const cSphere sphere(1.0f);
    cAffineTransform uniform(kAffineScaled | kAffineTranslated,
                             nVXNumerics::cSqMatrixCreate<3>::Scale(2.0f, 2.0f, 2.0f),
                             tVector3(1.0f, 0.0f, 0.0f));
    // The radius doubles to 2 around x = 1, hence -1 to 3 along x.
    ExpectBox(sphere.BoundingBox(uniform), tVector3(-1.0f, -2.0f, -2.0f), tVector3(3.0f, 2.0f, 2.0f));
    cAffineTransform stretched;
    stretched.SetScale(2.0f, 1.0f, 3.0f);
    ExpectBox(sphere.BoundingBox(stretched), tVector3(-2.0f, -1.0f, -3.0f), tVector3(2.0f, 1.0f, 3.0f));

    const cCuboid cuboid(tVector3(1.0f, 1.0f, 1.0f));
    const cOrthogonalTransform turn(tVector3(0.0f), TurnZ(nVXNumerics::kPi / 4.0f));
    const float r = std::sqrt(2.0f);
    // Turned by 45 degrees about z, the unit half-extents reach cos 45 + sin 45 = sqrt(2) in x and
    // y, while z keeps its 1.
    ExpectBox(cuboid.BoundingBox(turn), tVector3(-r, -r, -1.0f), tVector3(r, r, 1.0f));
    ExpectBox(cuboid.BoundingBox(cTranslation(tVector3(1.0f, 2.0f, 3.0f))), tVector3(0.0f, 1.0f, 2.0f),
              tVector3(2.0f, 3.0f, 4.0f));

    const cCone cone(1.0f, 2.0f);
    ExpectBox(cone.BoundingBox(cTranslation(tVector3(0.0f))), tVector3(-1.0f, -1.0f, -2.0f),
              tVector3(1.0f, 1.0f, 2.0f));
}

TEST(cPoint, NearlyEqualWindowAndDirections) {
    const float base = 1.0f;
    struct Case {
        int offset;
        bool equal;
    };
    // The first operand's key minus the second's must lie in [-32, 31].
    const Case cases[] = {{31, true}, {32, false}, {-32, true}, {-33, false}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        // The shifted value must be the first operand, because the window is not symmetric: an
        // offset of -32 passes, but with the operands exchanged it would be 32 and fail.
        const cPoint a(FloatAtKeyOffset(base, c.offset), 0.0f, 0.0f);
        EXPECT_EQ(a == cPoint(base, 0.0f, 0.0f), c.equal);
    }
    // Directions compare without regard to length but with regard to sign. The zero direction
    // equals nothing, not even itself.
    EXPECT_TRUE(cDirection(1.0f, 1.0f, 0.0f) == cDirection(2.0f, 2.0f, 0.0f));
    EXPECT_FALSE(cDirection(1.0f, 1.0f, 0.0f) == cDirection(-1.0f, -1.0f, 0.0f));
    EXPECT_FALSE(cDirection(0.0f, 0.0f, 0.0f) == cDirection(0.0f, 0.0f, 0.0f));
}

TEST(cLine, HasPointAndPointFromParam) {
    const cLine line(cPoint(0.0f, 0.0f, 0.0f), cDirection(1.0f, 1.0f, 0.0f));
    const cRay ray(cPoint(0.0f, 0.0f, 0.0f), cDirection(1.0f, 1.0f, 0.0f));
    const cSegment segment(cPoint(0.0f, 0.0f, 0.0f), cPoint(2.0f, 2.0f, 0.0f));
    EXPECT_TRUE(line.HasPoint(cPoint(-3.0f, -3.0f, 0.0f)));
    EXPECT_TRUE(line.HasPoint(cPoint(0.0f, 0.0f, 0.0f)));
    EXPECT_FALSE(line.HasPoint(cPoint(1.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(ray.HasPoint(cPoint(0.0f, 0.0f, 0.0f)));
    EXPECT_TRUE(ray.HasPoint(cPoint(3.0f, 3.0f, 0.0f)));
    EXPECT_FALSE(ray.HasPoint(cPoint(-1.0f, -1.0f, 0.0f)));
    EXPECT_TRUE(segment.HasPoint(cPoint(2.0f, 2.0f, 0.0f)));
    EXPECT_FALSE(segment.HasPoint(cPoint(3.0f, 3.0f, 0.0f)));
    // A segment whose ends coincide still contains that one point.
    EXPECT_TRUE(
        cSegment(cPoint(1.0f, 1.0f, 1.0f), cPoint(1.0f, 1.0f, 1.0f)).HasPoint(cPoint(1.0f, 1.0f, 1.0f)));
    // The parameter is not clamped to the extent of the ray or segment, and it counts in lengths
    // of the direction: 1.5 times (2, 2, 0) is (3, 3, 0).
    EXPECT_EQ(ray.PointFromParam(-1.0f), cPoint(-1.0f, -1.0f, 0.0f));
    EXPECT_EQ(segment.PointFromParam(1.5f), cPoint(3.0f, 3.0f, 0.0f));
    EXPECT_EQ(segment.Direction(), cDirection(2.0f, 2.0f, 0.0f));
}

TEST(cPlane, ThroughThreePointsAndSideOfHyperplane) {
    const cPlane plane(cPoint(0.0f, 0.0f, 1.0f), cPoint(1.0f, 0.0f, 1.0f), cPoint(0.0f, 1.0f, 1.0f));
    // (p1 - p3) x (p2 - p3) = (0, -1, 0) x (1, -1, 0) = (0, 0, 1).
    ExpectNear(plane.Normal(), tVector3(0.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(plane.Offset(), -1.0f);

    const cCuboid cube(tVector3(1.0f, 1.0f, 1.0f));
    struct Case {
        float z;
        int side;
    };
    // The cube spans z - 1 to z + 1 against the plane z = 1. Merely touching counts as crossing,
    // from below at z = 0 and from above at z = 2.
    const Case cases[] = {{0.0f, 0}, {2.5f, 1}, {-0.5f, -1}, {2.0f, 0}, {1.5f, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.z);
        const cTranslation t(tVector3(0.0f, 0.0f, c.z));
        EXPECT_EQ(SideOfHyperplane(plane, cube, t), c.side);
        // Scaling normal and offset together describes the same plane, so the side must not depend
        // on a unit normal.
        const cPlane scaled(plane.Normal() * 3.0f, plane.Offset() * 3.0f);
        EXPECT_EQ(SideOfHyperplane(scaled, cube, t), c.side);
        cAffineTransform a;
        a.SetTranslation(t.Translation());
        EXPECT_EQ(SideOfHyperplane(plane, cube, a), c.side);
    }
    // A turned and scaled cube reaches farther along the normal.
    cAffineTransform turned(kAffineAll,
                            nVXNumerics::cSqMatrixCreate<3>::RotateX(nVXNumerics::kPi / 4.0f) *
                                nVXNumerics::cSqMatrixCreate<3>::Scale(2.0f, 2.0f, 2.0f),
                            tVector3(0.0f, 0.0f, 3.7f));
    // The reach is 2 * sqrt(2) = 2.83, so the lowest edge lies at 3.7 - 2.83 = 0.87, below the
    // plane. Without the turn it would be at 1.7 and the answer 1.
    EXPECT_EQ(SideOfHyperplane(plane, cube, turned), 0);
}

TEST(cFrustum, PlanesOfTheIdentityAndCulling) {
    cFrustum frustum;
    frustum.ExtractPlanesFromMatrix(nVXNumerics::cSqMatrixCreate<4>::Identity());
    // Normals point outwards: a point is inside where normal . p + offset is negative. The planes
    // bound x and y to [-1, 1] and z to [0, 1].
    const float expected[6][4] = {{0, 0, -1, 0}, {0, 0, 1, -1}, {-1, 0, 0, -1},
                                  {1, 0, 0, -1}, {0, 1, 0, -1}, {0, -1, 0, -1}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ExpectNear(frustum.Plane(i).Normal(), tVector3(expected[i][0], expected[i][1], expected[i][2]), 0.0f);
        EXPECT_EQ(frustum.Plane(i).Offset(), expected[i][3]);
    }

    const cAffineTransform identity;
    const cCuboid small(tVector3(0.1f, 0.1f, 0.1f));
    // A set bit marks a plane the box is known to be inside, which needs no test. Starting from 0
    // tests all six, and a box inside them all comes back with 63.
    uint8_t mask = 0;
    EXPECT_EQ(frustum.Cull(&mask, small, cTranslation(tVector3(0.0f, 0.0f, 0.5f))), -1);
    EXPECT_EQ(mask, 63);

    // Mask 63 tests nothing: even a box far outside answers -1.
    mask = 63;
    EXPECT_EQ(frustum.Cull(&mask, small, cTranslation(tVector3(50.0f, 0.0f, 0.5f))), -1);
    EXPECT_EQ(mask, 63);

    // A turned cube beyond the edge x = 1, y = 1: wholly outside the frustum (its face towards the edge
    // lies on x + y = 2.18) but not wholly outside either plane, so it counts as crossing.
    mask = 0;
    cAffineTransform placed;
    placed.SetRotation(tQuaternion(
        cVector4f(0.0f, 0.0f, std::sin(nVXNumerics::kPi / 8.0f), std::cos(nVXNumerics::kPi / 8.0f))));
    placed.SetTranslation(tVector3(1.3f, 1.3f, 0.5f));
    // The half-diagonal is 0.3 * sqrt(2) = 0.42, so x and y each run from 0.88 to 1.72 across
    // planes 3 and 4, whose bits stay clear.
    EXPECT_EQ(frustum.Cull(&mask, cCuboid(tVector3(0.3f, 0.3f, 0.1f)), placed), 0);
    EXPECT_EQ(mask, 63 & ~((1 << 3) | (1 << 4)));

    // Inside the near plane but wholly beyond the far one: 1, the mask as it came in.
    mask = 0;
    const cBoundingBox behind(cPoint(-0.5f, -0.5f, 2.0f), cPoint(0.5f, 0.5f, 3.0f));
    EXPECT_EQ(frustum.Cull(&mask, behind, identity), 1);
    // The box is inside plane 0, so a set bit here would mean that a partly updated mask was
    // stored.
    EXPECT_EQ(mask & 1, 0);

    // A box crossing the right plane keeps the bits of the planes it is inside.
    mask = 0;
    EXPECT_EQ(
        frustum.Cull(&mask, cBoundingBox(cPoint(0.5f, -0.5f, 0.2f), cPoint(1.5f, 0.5f, 0.8f)), identity), 0);
    // Only plane 3, x = 1, cuts the box, which runs from 0.5 to 1.5 in x, so the mask is 63 - 8 =
    // 55.
    EXPECT_EQ(mask, 63 & ~(1 << 3));
}
