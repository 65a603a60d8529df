/*
 * Pins down point distances, the crossing of lines, rays and segments with cuboids, spheres and
 * cones, and the overlap of two cuboids. A solid is given in its own frame along with a transform
 * that places it, and returned parameters refer to the caller's line, counted in lengths of its
 * direction. The cases concentrate on limits: touching, zero directions, segments that end inside,
 * and lines lying in a face. Placed solids are then compared with the same solid under a composed
 * transform, so both routes must agree exactly.
 */
#include "numerics/VXCompGeomSolidIntersect.h"

#include <gtest/gtest.h>

#include <cmath>

#include "numerics/VXCompGeomDistance.h"

using namespace nVXCompGeom;
using nVXNumerics::cVector4f;

namespace {

// The arguments are half extents, so the box runs from -1 to 1 on every axis and is 2 wide.
const cCuboid kUnitBox(tVector3(1.0f, 1.0f, 1.0f));
// Leaves a solid at the origin; the numbers expected below depend on that.
const cTranslation kHere;

// The axis may have any nonzero length, as it is normalised before being scaled by the sine of
// half the angle.
tQuaternion Turn(const tVector3& axis, float angle) {
    const tVector3 n = nVXNumerics::Normalized(axis) * std::sin(angle / 2.0f);
    return tQuaternion(cVector4f(n[0], n[1], n[2], std::cos(angle / 2.0f)));
}

// The result turns about the origin first and then moves by t, so t is where the solid's centre
// ends up.
cAffineTransform Rigid(const tQuaternion& q, const tVector3& t) {
    cAffineTransform a;
    a.SetTranslation(t);
    a.SetRotation(q);
    return a;
}

} // namespace

TEST(SquaredDistance, PointToLinearsAndBox) {
    const cLine line(cPoint(0.0f, 0.0f, 0.0f), cDirection(2.0f, 0.0f, 0.0f));
    const cRay ray(cPoint(0.0f, 0.0f, 0.0f), cDirection(2.0f, 0.0f, 0.0f));
    const cSegment segment(cPoint(0.0f, 0.0f, 0.0f), cPoint(2.0f, 0.0f, 0.0f));
    EXPECT_FLOAT_EQ(SquaredDistance(cPoint(5.0f, 3.0f, 0.0f), line), 9.0f);
    // A direction twenty times longer names the same line, so the projection must divide its
    // length out.
    EXPECT_FLOAT_EQ(
        SquaredDistance(cPoint(5.0f, 3.0f, 0.0f), cLine(line.Origin(), cDirection(40.0f, 0.0f, 0.0f))), 9.0f);
    // The nearest point of the full line lies behind the ray's start, so the ray falls back to its
    // origin: 4 squared. The line itself passes through the point and gives 0.
    EXPECT_FLOAT_EQ(SquaredDistance(cPoint(-4.0f, 0.0f, 0.0f), ray), 16.0f);
    EXPECT_FLOAT_EQ(SquaredDistance(cPoint(-4.0f, 0.0f, 0.0f), line), 0.0f);
    EXPECT_FLOAT_EQ(SquaredDistance(cPoint(2.0f, 1.0f, 0.0f), segment), 1.0f);
    // The projection falls beyond the end at (2, 0, 0) and is clamped there: 3 * 3 + 4 * 4 = 25.
    EXPECT_FLOAT_EQ(SquaredDistance(cPoint(5.0f, 4.0f, 0.0f), segment), 25.0f);
    EXPECT_FLOAT_EQ(SquaredDistance(cPoint(1.0f, 0.0f, 0.0f), segment), 0.0f);
    // A segment of no length acts as a single point; dividing by its squared length would give no
    // usable number.
    EXPECT_FLOAT_EQ(SquaredDistance(cPoint(1.0f, 1.0f, 1.0f),
                                    cSegment(cPoint(0.0f, 0.0f, 0.0f), cPoint(0.0f, 0.0f, 0.0f))),
                    3.0f);
    // Points inside the box or on its faces are at distance 0, not at a negative depth.
    EXPECT_FLOAT_EQ(SquaredDistance(kUnitBox, cPoint(0.5f, 1.0f, -1.0f)), 0.0f);
    // The excess over the box on each axis is 1, 2 and 3, and only these excesses are squared and
    // added.
    EXPECT_FLOAT_EQ(SquaredDistance(kUnitBox, cPoint(2.0f, -3.0f, 4.0f)), 1.0f + 4.0f + 9.0f);
}

TEST(IntersectsSolid, CuboidSolverCases) {
    // The edge graze at t = 1.
    const cLine graze(cPoint(0.0f, 2.0f, 0.0f), cDirection(1.0f, -1.0f, 0.0f));
    EXPECT_TRUE(IntersectsSolid(kUnitBox, kHere, graze));
    float t0 = -1.0f;
    float t1 = -1.0f;
    // Inside the y range for t from 1 to 3 and the x range for t from -1 to 1, the line shares
    // only t = 1 with the box. The touch is still reported as two crossings with equal parameters.
    EXPECT_EQ(SurfaceIntersections(&t0, &t1, kUnitBox, kHere, graze), 2);
    EXPECT_EQ(t0, 1.0f);
    EXPECT_EQ(t1, 1.0f);
    EXPECT_EQ(SurfaceIntersections(&t0, &t1, kUnitBox, kHere,
                                   cLine(cPoint(0.0f, 3.0f, 0.0f), cDirection(1.0f, 0.0f, 0.0f))),
              0);

    // The box scaled by 2 along x: the face at x = -2 in the caller's frame.
    cAffineTransform scaleX;
    scaleX.SetScale(2.0f, 1.0f, 1.0f);
    float t = 0.0f;
    EXPECT_TRUE(SurfaceIntersection(&t, kUnitBox, scaleX,
                                    cLine(cPoint(-10.0f, 0.0f, 0.0f), cDirection(1.0f, 0.0f, 0.0f))));
    // In the box's frame the line starts at -5 with direction 0.5 and reaches -1 after 4 / 0.5 =
    // 8. The parameter carries over because the direction is not normalised on the way.
    EXPECT_FLOAT_EQ(t, 8.0f);

    // A zero direction misses every box, from inside too.
    for (const cPoint& origin : {cPoint(0.0f, 0.0f, 0.0f), cPoint(5.0f, 0.0f, 0.0f)}) {
        const cDirection zero(0.0f, 0.0f, 0.0f);
        EXPECT_FALSE(IntersectsSolid(kUnitBox, kHere, cLine(origin, zero)));
        EXPECT_FALSE(IntersectsSolid(kUnitBox, kHere, cRay(origin, zero)));
        EXPECT_FALSE(SurfaceIntersection(&t, kUnitBox, kHere, cRay(origin, zero)));
    }

    // A ray from inside gives the exit; one pointing away misses; a line from beyond gives a negative entry.
    EXPECT_TRUE(
        IntersectsSolid(kUnitBox, kHere, cRay(cPoint(0.0f, 0.0f, 0.0f), cDirection(1.0f, 0.0f, 0.0f))));
    EXPECT_TRUE(SurfaceIntersection(&t, kUnitBox, kHere,
                                    cRay(cPoint(0.0f, 0.0f, 0.0f), cDirection(0.5f, 0.0f, 0.0f))));
    // The exit at x = 1 is two direction lengths of 0.5 away.
    EXPECT_FLOAT_EQ(t, 2.0f);
    const cRay away(cPoint(3.0f, 0.0f, 0.0f), cDirection(1.0f, 0.0f, 0.0f));
    EXPECT_FALSE(IntersectsSolid(kUnitBox, kHere, away));
    EXPECT_FALSE(SurfaceIntersection(&t, kUnitBox, kHere, away));
    // The full line enters at x = -1, four units behind its origin. The ray over the same points
    // has to drop that result because its parameters start at 0.
    EXPECT_TRUE(SurfaceIntersection(&t, kUnitBox, kHere, cLine(away.Origin(), away.Direction())));
    EXPECT_FLOAT_EQ(t, -4.0f);

    // In the face plane x = 1 and parallel to it: a hit.
    EXPECT_TRUE(
        IntersectsSolid(kUnitBox, kHere, cLine(cPoint(1.0f, -5.0f, 0.0f), cDirection(0.0f, 1.0f, 0.0f))));

    // Segments: wholly inside meets but has no surface crossing; ending short misses.
    const cSegment inside(cPoint(-0.5f, 0.0f, 0.0f), cPoint(0.5f, 0.0f, 0.0f));
    EXPECT_TRUE(IntersectsSolid(kUnitBox, kHere, inside));
    // The faces would be crossed at t = -0.5 and t = 1.5, both outside the segment's range of 0 to
    // 1.
    EXPECT_FALSE(SurfaceIntersection(&t, kUnitBox, kHere, inside));
    EXPECT_FALSE(
        IntersectsSolid(kUnitBox, kHere, cSegment(cPoint(-5.0f, 0.0f, 0.0f), cPoint(-2.0f, 0.0f, 0.0f))));
    EXPECT_TRUE(SurfaceIntersection(&t, kUnitBox, kHere,
                                    cSegment(cPoint(-3.0f, 0.0f, 0.0f), cPoint(1.0f, 0.0f, 0.0f))));
    // The segment is 4 long and meets the face at x = -1 after 2, so t is a fraction of its
    // length.
    EXPECT_FLOAT_EQ(t, 0.5f);
}

TEST(IntersectsSolid, SphereAndZeroLeadingCoefficient) {
    const cSphere sphere(1.0f);
    const cLine tangent(cPoint(-5.0f, 1.0f, 0.0f), cDirection(1.0f, 0.0f, 0.0f));
    float t = 0.0f;
    // A tangent counts as a hit for a sphere: both roots fall together at t = 5. The cone test
    // below treats a touch of its side differently.
    EXPECT_TRUE(IntersectsSolid(sphere, kHere, tangent));
    EXPECT_TRUE(SurfaceIntersection(&t, sphere, kHere, tangent));
    EXPECT_EQ(t, 5.0f);

    const cSegment inside(cPoint(-0.2f, 0.0f, 0.0f), cPoint(0.3f, 0.0f, 0.0f));
    EXPECT_TRUE(IntersectsSolid(sphere, kHere, inside));
    // The roots are t = -1.6 and t = 2.4, both outside the segment, although the segment itself
    // lies in the ball.
    EXPECT_FALSE(SurfaceIntersection(&t, sphere, kHere, inside));
    // Starting at the centre, the first root is negative, so the exit at x = 1 must be returned.
    // The next segment runs inward and returns its entry at x = -1.
    EXPECT_TRUE(
        SurfaceIntersection(&t, sphere, kHere, cSegment(cPoint(0.0f, 0.0f, 0.0f), cPoint(2.0f, 0.0f, 0.0f))));
    EXPECT_FLOAT_EQ(t, 0.5f);
    EXPECT_TRUE(SurfaceIntersection(&t, sphere, kHere,
                                    cSegment(cPoint(-2.0f, 0.0f, 0.0f), cPoint(0.0f, 0.0f, 0.0f))));
    EXPECT_FLOAT_EQ(t, 0.5f);

    // A zero direction gives a defined miss, never a not-a-number parameter.
    t = 123.0f;
    EXPECT_FALSE(SurfaceIntersection(&t, sphere, kHere,
                                     cLine(cPoint(0.0f, 0.0f, 0.0f), cDirection(0.0f, 0.0f, 0.0f))));
    EXPECT_FALSE(
        SurfaceIntersection(&t, sphere, kHere, cRay(cPoint(0.0f, 0.0f, 0.0f), cDirection(0.0f, 0.0f, 0.0f))));
    // A miss may leave t alone or write to it, but the value left must still be a number, as
    // callers may read it.
    EXPECT_FALSE(std::isnan(t));

    // Under a uniform scale of 2 the sphere reaches x = -2.
    cAffineTransform scale(kAffineScaled, nVXNumerics::cSqMatrixCreate<3>::Scale(2.0f, 2.0f, 2.0f),
                           tVector3(0.0f));
    EXPECT_TRUE(SurfaceIntersection(&t, sphere, scale,
                                    cRay(cPoint(-10.0f, 0.0f, 0.0f), cDirection(2.0f, 0.0f, 0.0f))));
    // From -10 to -2 is 8 units, covered in steps of 2.
    EXPECT_FLOAT_EQ(t, 4.0f);
}

TEST(IntersectsSolid, ConeLateralCapsAndDegenerateLines) {
    // Radius 1, half height 1: apex (0, 0, 1), base disc at z = -1; the radius at z is (1 - z) / 2.
    const cCone cone(1.0f, 1.0f);
    float t = 0.0f;
    struct Case {
        const char* name;
        cPoint origin;
        cDirection direction;
        bool hit;
        float entry;
    };
    // At z = 0 the radius is 0.5, so the line across enters at x = -0.5, after 4.5. Above the apex
    // the cone's equation has a mirrored second half that must be rejected. The steep line meets
    // the base at t = 2 with x = 0.2, inside the disc. Along a generator the squared term
    // vanishes, so the equation is no longer quadratic. Touching the side is a miss, while lying
    // in the base plane is a hit.
    const Case cases[] = {
        {"through the axis from below", cPoint(0.0f, 0.0f, -5.0f), cDirection(0.0f, 0.0f, 1.0f), true, 4.0f},
        {"across at z = 0", cPoint(-5.0f, 0.0f, 0.0f), cDirection(1.0f, 0.0f, 0.0f), true, 4.5f},
        {"above the apex plane", cPoint(-5.0f, 0.0f, 1.5f), cDirection(1.0f, 0.0f, 0.0f), false, 0.0f},
        {"below the base plane", cPoint(-5.0f, 0.0f, -1.5f), cDirection(1.0f, 0.0f, 0.0f), false, 0.0f},
        {"touching the side", cPoint(-5.0f, 0.5f, 0.0f), cDirection(1.0f, 0.0f, 0.0f), false, 0.0f},
        {"through the upper nappe only", cPoint(-5.0f, 0.0f, 1.8f), cDirection(1.0f, 0.0f, 0.0f), false,
         0.0f},
        {"steep, through base and side", cPoint(0.0f, 0.0f, -3.0f), cDirection(0.1f, 0.0f, 1.0f), true, 2.0f},
        {"parallel to a generator", cPoint(-1.0f, 0.0f, -2.0f), cDirection(1.0f, 0.0f, -2.0f), false, 0.0f},
        {"zero direction", cPoint(0.0f, 0.0f, 0.0f), cDirection(0.0f, 0.0f, 0.0f), false, 0.0f},
        {"in the base plane", cPoint(-5.0f, 0.0f, -1.0f), cDirection(1.0f, 0.0f, 0.0f), true, 4.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const cLine line(c.origin, c.direction);
        EXPECT_EQ(IntersectsSolid(cone, kHere, line), c.hit);
        // Reset so that a parameter from the case before cannot influence the checks on this one.
        t = 0.0f;
        EXPECT_EQ(SurfaceIntersection(&t, cone, kHere, line), c.hit);
        EXPECT_FALSE(std::isnan(t));
        // The entry column only means something for a hit; the misses carry a filler 0.
        if (c.hit) {
            EXPECT_NEAR(t, c.entry, 1e-5f);
        }
    }
    // A ray from inside gives the exit through the side.
    EXPECT_TRUE(
        SurfaceIntersection(&t, cone, kHere, cRay(cPoint(0.0f, 0.0f, 0.0f), cDirection(1.0f, 0.0f, 0.0f))));
    EXPECT_NEAR(t, 0.5f, 1e-6f);
}

TEST(IntersectsSolid, PlacedSolidFormsEqualTheComposedBareForm) {
    const cOrientedCuboid oriented(
        kUnitBox, cOrthogonalTransform(tVector3(3.0f, 0.0f, 0.0f), Turn(tVector3(0.0f, 0.0f, 1.0f), 0.5f)));
    cAffineTransform xf;
    xf.SetScale(2.0f, 1.0f, 1.0f);
    xf.SetTranslation(tVector3(0.0f, 1.0f, 0.0f));
    // The solid's own placement comes first and xf is applied after it, the order the placed form
    // must follow. Swapped, the scale would act before the turn and give another shape.
    cAffineTransform composed = AffineFrom(oriented.Transform());
    composed *= xf;
    // Steps of 0.25 are exact in binary, so the loop does reach y = 2 and runs 17 times.
    for (float y = -2.0f; y <= 2.0f; y += 0.25f) {
        const cRay ray(cPoint(-10.0f, y, 0.0f), cDirection(1.0f, 0.0f, 0.0f));
        float a = 0.0f;
        float b = 0.0f;
        EXPECT_EQ(IntersectsSolid(oriented, xf, ray), IntersectsSolid(kUnitBox, composed, ray));
        EXPECT_EQ(SurfaceIntersection(&a, oriented, xf, ray),
                  SurfaceIntersection(&b, kUnitBox, composed, ray));
        // Compared exactly: both routes have to do the same arithmetic, and on a miss both must
        // leave the same value behind.
        EXPECT_EQ(a, b);
    }
    const cTranslatedSphere sphere(cSphere(1.0f), cTranslation(tVector3(0.0f, 0.0f, 5.0f)));
    // The sphere's nearest point is at z = 5 - 1 = 4, so a segment ending there touches it and one
    // ending at 3.9 falls short.
    EXPECT_TRUE(IntersectsSolid(sphere, cSegment(cPoint(0.0f, 0.0f, 0.0f), cPoint(0.0f, 0.0f, 4.0f))));
    EXPECT_FALSE(IntersectsSolid(sphere, cSegment(cPoint(0.0f, 0.0f, 0.0f), cPoint(0.0f, 0.0f, 3.9f))));
}

TEST(IntersectCuboids, SeparatingAxes) {
    const cAffineTransform identity;
    cAffineTransform apart;
    apart.SetTranslation(tVector3(2.0001f, 0.0f, 0.0f));
    // Two half extents of 1 reach 2, so 2.0001 leaves a gap and exactly 2 counts as touching.
    EXPECT_FALSE(Intersect(kUnitBox, identity, kUnitBox, apart));
    cAffineTransform touching;
    touching.SetTranslation(tVector3(2.0f, 0.0f, 0.0f));
    EXPECT_TRUE(Intersect(kUnitBox, identity, kUnitBox, touching));
    // Both boxes in one place, so the vector between their centres is zero and no axis can
    // separate them.
    EXPECT_TRUE(Intersect(kUnitBox, apart, kUnitBox, apart));

    // Two bars turned edge-on, one along x with an edge on top, one along y above it with an edge below:
    // no face normal separates them, only the cross product of their long edges (the z axis).
    const cCuboid barX(tVector3(3.0f, 0.2f, 0.2f));
    const cCuboid barY(tVector3(0.2f, 3.0f, 0.2f));
    const cAffineTransform lower =
        Rigid(Turn(tVector3(1.0f, 0.0f, 0.0f), nVXNumerics::kPi / 4.0f), tVector3(0.0f));
    for (const float height : {0.5f, 0.7f}) {
        SCOPED_TRACE(height);
        const cAffineTransform upper =
            Rigid(Turn(tVector3(0.0f, 1.0f, 0.0f), nVXNumerics::kPi / 4.0f), tVector3(0.0f, 0.0f, height));
        // Turned by 45 degrees, each bar reaches 0.2 * sqrt(2), about 0.283, along z, so they part
        // at a height of about 0.566. The limit of 0.56 only sorts the two heights: 0.5 meets and
        // 0.7 does not.
        EXPECT_EQ(Intersect(barX, lower, barY, upper), height < 0.56f);
        // Swapping the two bars must not change the answer.
        EXPECT_EQ(Intersect(barY, upper, barX, lower), height < 0.56f);
    }

    // A uniform scale of 2 behaves like doubled half extents.
    cAffineTransform scaled(kAffineScaled | kAffineTranslated,
                            nVXNumerics::cSqMatrixCreate<3>::Scale(2.0f, 2.0f, 2.0f),
                            tVector3(2.9f, 0.0f, 0.0f));
    cAffineTransform doubledAt;
    doubledAt.SetTranslation(tVector3(2.9f, 0.0f, 0.0f));
    const cCuboid doubled(tVector3(2.0f, 2.0f, 2.0f));
    // Either way the reach is 2 + 1 = 3, more than the distance of 2.9. Moving to 3.01 below opens
    // the gap.
    EXPECT_EQ(Intersect(kUnitBox, scaled, kUnitBox, identity),
              Intersect(doubled, doubledAt, kUnitBox, identity));
    EXPECT_TRUE(Intersect(kUnitBox, scaled, kUnitBox, identity));
    scaled.Translation()[0] = 3.01f;
    EXPECT_FALSE(Intersect(kUnitBox, scaled, kUnitBox, identity));
}
