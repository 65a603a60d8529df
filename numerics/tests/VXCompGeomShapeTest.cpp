/*
 * Checks the reference-counted shape objects against the plain geometry values they wrap. The
 * first test chains the module's class director into the framework, creates the classes by id and
 * probes which interface ids they answer. The later tests build objects directly, fill them
 * through DataRef() or assignment, and question them through cIBound, cILinear3 and cIConvex
 * references. Expected answers come from the free functions run on the same data, or from small
 * cases worked out by hand. Objects from GetClassObject, Clone or new carry a count that the test
 * must release; those on the stack do not.
 */
#include "numerics/VXCompGeomShapeObjects.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "framework/VXCOM.h"
#include "numerics/VXCompGeomCOMDirector.h"
#include "numerics/VXCompGeomSolidIntersect.h"
#include "numerics/VXCompGeomTriangleSetIntersect.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXRefBalance.h"

using namespace nVXCompGeom;
using nVXNumerics::cVector4f;

namespace {

// The union of the ids in Classes(), plus a last one that no row lists, so a refusal is probed for
// every class. An id added to a row but not here would go untested.
constexpr uint32_t kAllIds[] = {1,          0x1CE54FD0, 0xFCE591CB, 0x3CE57CC0, 0x7CE57EFF, 0x3CE57F31,
                                0x5CE57549, 0xBD166DD5, 0x3CE553FA, 0x7CE6D2E1, 0x7CE57A3C, 0xBD18B3F9,
                                0x7D18B3EB, 0xFCFE5320, 0x0A6E6298, 0x0BADF00D};

// One creatable class: the id it is made by and the full set of interface ids it must answer. The
// set has to contain clsid itself, because the test asks for the object by that same id.
struct ClassCase {
    const char* name;
    uint32_t clsid;
    std::set<uint32_t> answers;
};

// The expected interface table. Ids missing from a row count as much as those present: an object
// that answers one of them fails the test too.
const std::vector<ClassCase>& Classes() {
    static const std::vector<ClassCase> sClasses = {
        {"cLine3", 0x3CE57CC0, {1, 0x1CE54FD0, 0xFCE591CB, 0x3CE57CC0}},
        {"cRay3", 0x7CE57EFF, {1, 0x1CE54FD0, 0xFCE591CB, 0x7CE57EFF}},
        {"cSegment3", 0x3CE57F31, {1, 0x1CE54FD0, 0xFCE591CB, 0x3CE57F31}},
        {"cTranslatedCuboidShape", 0x3CE553FA, {1, 0x1CE54FD0, 0x5CE57549, 0xBD166DD5, 0x3CE553FA}},
        {"cOrientedCuboidShape", 0x7CE6D2E1, {1, 0x1CE54FD0, 0x5CE57549, 0xBD166DD5, 0x7CE6D2E1}},
        {"cTranslatedSphereShape", 0x7CE57A3C, {1, 0x1CE54FD0, 0x5CE57549, 0xBD166DD5, 0x7CE57A3C}},
        {"cTranslatedConeShape", 0xBD18B3F9, {1, 0x1CE54FD0, 0x5CE57549, 0xBD166DD5, 0xBD18B3F9}},
        {"cOrientedConeShape", 0x7D18B3EB, {1, 0x1CE54FD0, 0x5CE57549, 0xBD166DD5, 0x7D18B3EB}},
        {"cTriangleSetShape", 0xFCFE5320, {1, 0x1CE54FD0, 0x5CE57549, 0xFCFE5320}},
        {"cFrustumShape", 0x0A6E6298, {1, 0x1CE54FD0, 0x0A6E6298}},
    };
    return sClasses;
}

// Builds the quaternion from half the angle, with the scalar part last. An angle of 0 gives (0, 0,
// 0, 1), the identity written out by hand in SupportPointsAndBoundingBoxes.
tQuaternion TurnZ(float angle) {
    return tQuaternion(cVector4f(0.0f, 0.0f, std::sin(angle / 2.0f), std::cos(angle / 2.0f)));
}

void ExpectNear(const tVector3& a, const tVector3& b, float tolerance = 1e-5f) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
    }
}

// A closed unit cube (corners at -1 and +1) of twelve triangles.
void FillCube(cTriangleSet& set, float half = 1.0f) {
    // The counts must match the loops below: eight corners, and two triangles for each of six
    // faces. A failed ASSERT leaves only this helper, so the calling test still runs on.
    ASSERT_TRUE(set.AllocateMemory(8, 12));
    for (uint16_t i = 0; i < 8; ++i) {
        // The three low bits of i pick the signs of x, y and z: i = 5 is binary 101 and gives
        // (+half, -half, +half).
        set.SetVertex(i, cPoint((i & 1) ? half : -half, (i & 2) ? half : -half, (i & 4) ? half : -half));
    }
    // Corners run round the rim of a face, so that 0-1-3 and 0-3-2 cut it along one diagonal.
    // Opposite faces are listed in the same sense, so one of each pair winds inward; checks on
    // this cube must not depend on triangle orientation.
    const uint16_t faces[6][4] = {{0, 1, 3, 2}, {4, 5, 7, 6}, {0, 1, 5, 4},
                                  {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 3, 7, 5}};
    for (uint32_t f = 0; f < 6; ++f) {
        set.SetTriangle(2 * f, faces[f][0], faces[f][1], faces[f][2]);
        set.SetTriangle(2 * f + 1, faces[f][0], faces[f][2], faces[f][3]);
    }
    // Built last, because the hierarchy is made from the vertices and triangles set above.
    ASSERT_TRUE(set.BuildHierarchy());
}

} // namespace

TEST(cDllCOMDirector, TheTenClassesAreCreatableThroughVXCOMWithExactlyTheirInterfaces) {
    nVXCompGeom::cDllCOMDirector* director = GetKJCompGeomCOMDllDirector();
    // Two calls must give the same director, since it is fetched again below when it is chained.
    ASSERT_EQ(director, GetKJCompGeomCOMDllDirector());
    EXPECT_EQ(director->GetDirectorID(), 0xDCE48EC2u);
    std::set<uint32_t> registered;
    // The lambda captures nothing; the set reaches it through the context pointer.
    director->EnumClassObjects(
        [](uint32_t clsid, uint32_t, void* context) {
            static_cast<std::set<uint32_t>*>(context)->insert(clsid);
        },
        &registered);
    std::set<uint32_t> expected;
    for (const ClassCase& c : Classes()) {
        expected.insert(c.clsid);
    }
    EXPECT_EQ(registered, expected);

    vx::testing::FakeFrameWork framework;
    // The static initialiser runs once per process, so repeating the test does not add the
    // director a second time. It stands before RealInit() so that the classes are chained by the
    // time the framework starts.
    static const bool sChained = (KJGetCOMDllDirector()->AddDirector(GetKJCompGeomCOMDllDirector()), true);
    (void)sChained;
    ASSERT_TRUE(framework.COM().RealInit());
    for (const ClassCase& c : Classes()) {
        SCOPED_TRACE(c.name);
        void* out = nullptr;
        // The class id doubles as the interface id, so the pointer that comes back is for the
        // concrete class.
        ASSERT_TRUE(VXCOM()->GetClassObject(c.clsid, c.clsid, &out));
        // Casting the void pointer straight to cIShape works only while the interfaces of an
        // object share one address, which the comparison of answer with out below checks.
        cIShape* shape = static_cast<cIShape*>(out);
        EXPECT_EQ(shape->IID(), c.clsid);
        EXPECT_EQ(vx::testing::CurrentRefs(shape), 1u);
        for (const uint32_t iid : kAllIds) {
            SCOPED_TRACE(iid);
            // Starts as an address no query would return, so a refused query that writes to its
            // output is caught in the else branch.
            void* answer = &out;
            const bool answered = shape->QueryInterface(iid, &answer);
            EXPECT_EQ(answered, c.answers.count(iid) == 1);
            if (answered) {
                EXPECT_EQ(answer, out);
                // A successful query adds a reference. Giving it back here keeps the count at 1
                // for the final Release() to bring to 0.
                shape->Release();
            } else {
                EXPECT_EQ(answer, &out);
            }
        }
        // Id 1 is in every row, so only the null output can cause the refusal. The refusal must
        // not add a reference either, or the next line would not see 0.
        EXPECT_FALSE(shape->QueryInterface(1, nullptr));
        EXPECT_EQ(shape->Release(), 0u);
    }
    framework.COM().RealShutdown();
}

TEST(cShapeObjects, CloneReleaseAndCounts) {
    // A new object starts at a count of 0, so the AddRef() below returns 1 and makes the test its
    // owner.
    cSegment3* segment = new cSegment3();
    segment->DataRef() = cSegment(cPoint(1.0f, 2.0f, 3.0f), cPoint(4.0f, 5.0f, 6.0f));
    EXPECT_EQ(segment->AddRef(), 1u);

    // A copy that does not answer the id is destroyed again (the leak check would see it otherwise).
    void* untouched = &segment;
    void* out = untouched;
    // A segment does not answer cIBound, so the clone fails and must leave out as it was.
    EXPECT_FALSE(segment->Clone(cIBound::kIID, &out));
    EXPECT_EQ(out, untouched);

    ASSERT_TRUE(segment->Clone(cILinear3::kIID, &out));
    cILinear3* copy = static_cast<cILinear3*>(out);
    // The clone arrives with one reference that belongs to the caller; it does not take over the
    // count of its source.
    EXPECT_EQ(vx::testing::CurrentRefs(copy), 1u);
    EXPECT_EQ(copy->Source(), cPoint(1.0f, 2.0f, 3.0f));
    // End minus start, (4, 5, 6) - (1, 2, 3), left at its full length rather than normalised.
    EXPECT_EQ(copy->Direction(), cDirection(3.0f, 3.0f, 3.0f));
    cAffineTransform move;
    move.SetTranslation(tVector3(10.0f, 0.0f, 0.0f));
    copy->TransformInplace(move);
    // The copy moved by 10 along x while the source kept its start, so the two share no data.
    EXPECT_EQ(segment->DataRef().Start(), cPoint(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(copy->Release(), 0u);

    EXPECT_EQ(segment->Release(), 0u);

    // Release on a count of 0 gives -1 and destroys nothing.
    cRay3 member;
    EXPECT_EQ(member.Release(), 0xFFFFFFFFu);
    // Shows that the Release() above did lower the count: it stood at -1, and one AddRef() brings
    // it to 0.
    EXPECT_EQ(member.AddRef(), 0u);
}

TEST(cLinear3T, TransformsMovePointsAndDirections) {
    cAffineTransform a;
    a.SetRotation(TurnZ(0.6f));
    cAffineTransform scale;
    scale.SetScale(2.0f, 2.0f, 2.0f);
    // The right operand is applied after the left, so a rotates first and then scales.
    a *= scale;
    // Set after the product on purpose: a translation already present would have been doubled by
    // the scale.
    a.SetTranslation(tVector3(1.0f, 2.0f, 3.0f));

    cLine3 line;
    line.DataRef() = cLine(cPoint(1.0f, 0.0f, 0.0f), cDirection(0.0f, 1.0f, 0.0f));
    // With the same transform in both places the two-argument form must cancel out and leave the
    // line where it was.
    line.TransformInplace(a, a);
    ExpectNear(line.DataRef().Origin(), tVector3(1.0f, 0.0f, 0.0f), 1e-5f);
    ExpectNear(line.DataRef().Direction(), tVector3(0.0f, 1.0f, 0.0f), 1e-5f);
    line.TransformInplace(a);
    // The same round trip in two separate steps, forward and then back.
    line.InverseTransformInplace(a);
    ExpectNear(line.DataRef().Origin(), tVector3(1.0f, 0.0f, 0.0f), 1e-5f);

    cAffineTransform translate;
    translate.SetTranslation(tVector3(5.0f, 0.0f, 0.0f));
    cRay3 ray;
    ray.DataRef() = cRay(cPoint(0.0f, 0.0f, 0.0f), cDirection(1.0f, 0.0f, 0.0f));
    ray.TransformInplace(translate);
    EXPECT_EQ(ray.DataRef().Origin(), cPoint(5.0f, 0.0f, 0.0f));
    // A translation moves the origin only; a direction has no position to shift.
    EXPECT_EQ(ray.DataRef().Direction(), cDirection(1.0f, 0.0f, 0.0f));

    cSegment3 segment;
    segment.DataRef() = cSegment(cPoint(0.0f, 0.0f, 0.0f), cPoint(1.0f, 0.0f, 0.0f));
    segment.TransformInplace(translate);
    // Order matters here: the start goes 0 to 5 to 10 and the end 1 to 6 to 12. Scaling first
    // would give 5 and 7.
    segment.TransformInplace(scale);
    EXPECT_EQ(segment.DataRef().Start(), cPoint(10.0f, 0.0f, 0.0f));
    EXPECT_EQ(segment.DataRef().End(), cPoint(12.0f, 0.0f, 0.0f));
    EXPECT_TRUE(segment.HasPoint(cPoint(11.0f, 0.0f, 0.0f)));
    EXPECT_EQ(segment.PointFromParam(0.5f), cPoint(11.0f, 0.0f, 0.0f));
}

TEST(cConvexT, DispatchThroughInterfacesGivesTheConcreteAnswers) {
    cOrientedCuboidShape box;
    box.DataRef() = cOrientedCuboid(cCuboid(tVector3(1.0f, 2.0f, 0.5f)),
                                    cOrthogonalTransform(tVector3(3.0f, 0.0f, 0.0f), TurnZ(0.4f)));
    cTranslatedConeShape cone;
    // Assigns a plain value to the shape object, the other way to fill it besides DataRef().
    cone = cTranslatedCone(cCone(1.0f, 1.0f), cTranslation(tVector3(0.0f, 0.0f, 4.0f)));
    cRay3 ray;
    cSegment3 segment;
    cAffineTransform a;
    a.SetScale(1.0f, 2.0f, 1.0f);
    a.SetTranslation(tVector3(0.0f, 1.0f, 0.0f));
    // Calls through these references can only reach the answers by interface dispatch, which is
    // what gets compared with the free functions.
    const cIBound& boxBound = box;
    const cIBound& coneBound = cone;
    const cILinear3& rayLinear = ray;
    int hits = 0;
    for (int i = 0; i < 60; ++i) {
        SCOPED_TRACE(i);
        const float y = -3.0f + 0.1f * static_cast<float>(i);
        // Sweeps y from -3 to 2.9 while z cycles through 0 to 3.8 in steps of 0.2, so the rays
        // pass the solids at different heights.
        ray.DataRef() =
            cRay(cPoint(-5.0f, y, 0.2f * static_cast<float>(i % 20)), cDirection(1.0f, 0.05f, 0.0f));
        // Parameter 9 lies at x = -5 + 9 = 4, so the segment is the first part of the same ray and
        // ends at a finite point.
        segment.DataRef() = cSegment(ray.DataRef().Origin(), ray.DataRef().PointFromParam(9.0f));
        const bool concrete = IntersectsSolid(box.DataRef(), ray.DataRef());
        EXPECT_EQ(boxBound.IntersectsWith(rayLinear), concrete);
        // The question put from the linear's side must agree with the one put from the solid's
        // side.
        EXPECT_EQ(rayLinear.IntersectsWith(boxBound), concrete);
        hits += concrete;

        // The two start values differ, so an output that was not written cannot pass as equal.
        float viaInterface = -1.0f;
        float direct = -2.0f;
        const bool surface = SurfaceIntersection(&direct, box.DataRef(), ray.DataRef());
        EXPECT_EQ(boxBound.SurfaceIntersection(&viaInterface, rayLinear), surface);
        if (surface) {
            EXPECT_EQ(viaInterface, direct);
        }
        EXPECT_EQ(boxBound.IntersectsWith(a, rayLinear), IntersectsSolid(box.DataRef(), a, ray.DataRef()));
        // The transform places the solid in both forms, although it comes first in one call and
        // last in the other.
        EXPECT_EQ(rayLinear.IntersectsWith(boxBound, a), IntersectsSolid(box.DataRef(), a, ray.DataRef()));
        EXPECT_EQ(coneBound.IntersectsWith(static_cast<const cILinear3&>(segment)),
                  IntersectsSolid(cone.DataRef(), segment.DataRef()));
        EXPECT_EQ(segment.IntersectsWith(cone.DataRef()), IntersectsSolid(cone.DataRef(), segment.DataRef()));
        EXPECT_EQ(segment.IntersectsWith(cCuboid(tVector3(1.0f)), a),
                  IntersectsSolid(cCuboid(tVector3(1.0f)), a, segment.DataRef()));
    }
    // These bounds keep the comparisons from passing on hits alone or misses alone. The box
    // reaches 0.5 in z, so only i % 20 of 0, 1 or 2 can hit: nine rays at most, which leaves
    // little room to change the sweep.
    EXPECT_GT(hits, 5);
    EXPECT_LT(hits, 55);
}

TEST(cConvexT, PairTestsBetweenSolids) {
    const cAffineTransform identity;
    cTranslatedSphereShape sphere;
    sphere = cTranslatedSphere(cSphere(1.0f), cTranslation(tVector3(0.0f, 0.0f, 0.0f)));
    cTranslatedSphereShape other;
    other = cTranslatedSphere(cSphere(2.0f), cTranslation(tVector3(3.0f, 0.0f, 0.0f)));
    // Radii 1 and 2 with centres 3 apart: touching counts as meeting. At 3.001 below they are
    // clear.
    EXPECT_TRUE(sphere.IntersectsWith(identity, static_cast<const cIConvex&>(other)));
    other.DataRef().Transform().Translation()[0] = 3.001f;
    EXPECT_FALSE(sphere.IntersectsWith(identity, static_cast<const cIConvex&>(other)));

    // A sphere touching a cuboid's face, and one of radius 0 inside it.
    const cTranslatedCuboidShape cuboid(tVector3(2.0f, 2.0f, 2.0f), tVector3(0.0f, 0.0f, 0.0f));
    // The contact at x = 1 shows that the shape's constructor takes full sizes: (2, 2, 2) reaches
    // 1 from the centre, while cCuboid takes half extents.
    EXPECT_TRUE(cuboid.IntersectsWith(
        identity, cTranslatedSphere(cSphere(1.0f), cTranslation(tVector3(2.0f, 0.0f, 0.0f)))));
    EXPECT_FALSE(cuboid.IntersectsWith(
        identity, cTranslatedSphere(cSphere(1.0f), cTranslation(tVector3(2.01f, 0.0f, 0.0f)))));
    EXPECT_TRUE(cuboid.IntersectsWith(cSphere(0.0f), identity));
    EXPECT_TRUE(static_cast<const cIBound&>(sphere).IntersectsWith(cCuboid(tVector3(1.0f)), identity));

    // A translated cuboid against a placed cuboid of the same size and place, then moved apart.
    cTranslatedCuboid placed(cCuboid(tVector3(1.0f)), cTranslation(tVector3(0.0f)));
    EXPECT_TRUE(cuboid.IntersectsWith(identity, placed));
    // Half extents of 1 and 1 leave a gap once the centres are more than 2 apart.
    placed.Transform().Translation()[0] = 2.01f;
    EXPECT_FALSE(cuboid.IntersectsWith(identity, placed));

    // Cones give real answers against every solid (the distance method).
    cOrientedConeShape cone;
    // The cone has its apex at z = 1 and its base at z = -1. It is round about z, so the turn must
    // not change any answer.
    cone.DataRef() = cOrientedCone(cCone(1.0f, 1.0f), cOrthogonalTransform(tVector3(0.0f), TurnZ(0.3f)));
    struct Case {
        const char* name;
        tVector3 centre;
        bool meets;
    };
    // All spheres have radius 0.9. Over the rim, the nearest cone point is (1, 0, -1): from (1.85,
    // 0, -0.9) that is sqrt(0.7225 + 0.01), about 0.856, a hit; from (1.9, 0, -0.9) it is about
    // 0.906, a miss. Beside the side, the distance to the slanted surface is about 1.03.
    const Case cases[] = {
        {"sphere at the apex", tVector3(0.0f, 0.0f, 1.9f), true},
        {"sphere above the apex", tVector3(0.0f, 0.0f, 2.1f), false},
        {"sphere reaching the axis below the apex", tVector3(0.9f, 0.0f, 0.9f), true},
        {"sphere beside the side", tVector3(1.2f, 0.0f, 0.9f), false},
        {"sphere over the rim", tVector3(1.85f, 0.0f, -0.9f), true},
        {"sphere just beyond the rim", tVector3(1.9f, 0.0f, -0.9f), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cone.IntersectsWith(identity, cTranslatedSphere(cSphere(0.9f), cTranslation(c.centre))),
                  c.meets);
        // The same sphere is put to the test by three routes: as a plain value, with the sphere
        // object asking about the cone, and with the cone asking through cIBound.
        other.DataRef() = cTranslatedSphere(cSphere(0.9f), cTranslation(c.centre));
        EXPECT_EQ(
            static_cast<const cIBound&>(other).IntersectsWith(identity, static_cast<const cIConvex&>(cone)),
            c.meets);
        EXPECT_EQ(cone.IntersectsWith(identity, static_cast<const cIBound&>(other), identity), c.meets);
    }
    const cCuboid unit(tVector3(0.5f));
    cAffineTransform at;
    // The cuboid's top is at -1.4 + 0.5 = -0.9, just above the base at -1. At 1.6 below, its
    // underside is at 1.1, past the apex at 1.
    at.SetTranslation(tVector3(0.0f, 0.0f, -1.4f));
    EXPECT_TRUE(cone.IntersectsWith(unit, at));
    at.SetTranslation(tVector3(0.0f, 0.0f, 1.6f));
    EXPECT_FALSE(cone.IntersectsWith(unit, at));
    EXPECT_TRUE(cone.IntersectsWith(identity, static_cast<const cIConvex&>(cone)));
}

TEST(cConvexT, SupportPointsAndBoundingBoxes) {
    cOrientedCuboidShape box;
    const cOrthogonalTransform placement(tVector3(1.0f, 2.0f, 3.0f), TurnZ(0.5f));
    box.DataRef() = cOrientedCuboid(cCuboid(tVector3(1.0f, 2.0f, 3.0f)), placement);
    const tVector3 v(0.3f, -1.0f, 0.5f);
    tVector3 local(v);
    // The direction goes into the box's own frame without the translation, the corner is picked
    // there, and the point is then placed back with the translation.
    placement.ImplInverseTransformH0(local);
    ExpectNear(box.SupportPoint(v),
               placement.TransformH1(cCuboid(tVector3(1.0f, 2.0f, 3.0f)).SupportPoint(local)));
    box.DataRef().Transform() =
        cOrthogonalTransform(tVector3(1.0f, 2.0f, 3.0f), tQuaternion(cVector4f(0.0f, 0.0f, 0.0f, 1.0f)));
    // Without a turn the signs of v choose the corner: (1 + 1, 2 - 2, 3 + 3).
    ExpectNear(box.SupportPoint(v), tVector3(2.0f, 0.0f, 6.0f));

    cTranslatedSphereShape sphere;
    sphere = cTranslatedSphere(cSphere(1.0f), cTranslation(tVector3(1.0f, 0.0f, 0.0f)));
    const cAffineTransform uniform(kAffineScaled, nVXNumerics::cSqMatrixCreate<3>::Scale(2.0f, 2.0f, 2.0f),
                                   tVector3(0.0f));
    const cBoundingBox scaled = sphere.BoundingBox(uniform);
    // The centre moves from x = 1 to 2 and the radius grows to 2, so x runs from 0 to 4.
    ExpectNear(scaled.Minimum(), tVector3(0.0f, -2.0f, -2.0f));
    ExpectNear(scaled.Maximum(), tVector3(4.0f, 2.0f, 2.0f));
    cAffineTransform stretched;
    stretched.SetScale(2.0f, 1.0f, 1.0f);
    const cBoundingBox corners = sphere.BoundingBox(stretched);
    // Stretching x alone doubles its range from 0..2 to 0..4 and leaves y and z at -1..1.
    ExpectNear(corners.Minimum(), tVector3(0.0f, -1.0f, -1.0f));
    ExpectNear(corners.Maximum(), tVector3(4.0f, 1.0f, 1.0f));
    const cBoundingBox rotated =
        sphere.BoundingBox(cOrthogonalTransform(tVector3(0.0f), TurnZ(nVXNumerics::kHalfPi)));
    // A quarter turn carries the centre from (1, 0, 0) to (0, 1, 0), so the lowest y is 0.
    ExpectNear(rotated.Minimum(), tVector3(-1.0f, 0.0f, -1.0f));
}

TEST(cTriangleSetShape, AnswersThroughTheSetQueries) {
    cTriangleSetShape shape;
    FillCube(shape.DataRef());
    const cIBound& bound = shape;
    const cAffineTransform identity;

    const cBoundingBox box = shape.BoundingBox();
    EXPECT_EQ(box.Minimum(), cPoint(-1.0f, -1.0f, -1.0f));
    EXPECT_EQ(box.Maximum(), cPoint(1.0f, 1.0f, 1.0f));
    const cBoundingBox turned =
        shape.BoundingBox(cOrthogonalTransform(tVector3(5.0f, 0.0f, 0.0f), TurnZ(nVXNumerics::kPi / 4.0f)));
    // Turned by 45 degrees, the square section reaches its half diagonal, sqrt(2), along x and y;
    // z keeps its range.
    const float r = std::sqrt(2.0f);
    ExpectNear(turned.Minimum(), tVector3(5.0f - r, -r, -1.0f));
    ExpectNear(turned.Maximum(), tVector3(5.0f + r, r, 1.0f));

    // A ray object asks the shape through the interface and gets the first hit of the set.
    cRay3 ray;
    ray.DataRef() = cRay(cPoint(-5.0f, 0.2f, 0.3f), cDirection(2.0f, 0.0f, 0.0f));
    float t = 0.0f;
    EXPECT_TRUE(bound.SurfaceIntersection(&t, static_cast<const cILinear3&>(ray)));
    // The face is 4 away and the direction has length 2, so the parameter is 2: it counts
    // direction lengths, not distance.
    EXPECT_FLOAT_EQ(t, 2.0f);
    EXPECT_TRUE(ray.SurfaceIntersection(&t, bound, identity));
    EXPECT_FLOAT_EQ(t, 2.0f);

    // The mended sphere and cone answers: the cube's surface only, not its inside.
    EXPECT_TRUE(bound.IntersectsWith(
        cSphere(0.5f), cAffineTransform(kAffineTranslated, nVXNumerics::cSqMatrixCreate<3>::Identity(),
                                        tVector3(1.4f, 0.0f, 0.0f))));
    // The centre is 1 away from the nearest face, so a radius of 0.3 touches no triangle.
    EXPECT_FALSE(bound.IntersectsWith(cSphere(0.3f), identity));
    cTranslatedSphereShape sphere;
    sphere = cTranslatedSphere(cSphere(0.5f), cTranslation(tVector3(0.0f, 0.0f, 1.2f)));
    EXPECT_TRUE(bound.IntersectsWith(identity, static_cast<const cIConvex&>(sphere)));
    EXPECT_TRUE(sphere.IntersectsWith(shape.DataRef(), identity));
    cTranslatedConeShape cone;
    // The base lies at 1.4 - 0.5 = 0.9, below the top face at 1. Moved to 1.6 it lies at 1.1 and
    // clears the cube.
    cone = cTranslatedCone(cCone(0.5f, 0.5f), cTranslation(tVector3(0.0f, 0.0f, 1.4f)));
    EXPECT_TRUE(bound.IntersectsWith(identity, static_cast<const cIConvex&>(cone)));
    cone.DataRef().Transform().Translation()[2] = 1.6f;
    EXPECT_FALSE(bound.IntersectsWith(identity, static_cast<const cIConvex&>(cone)));

    // Against another triangle-set shape through cIBound: the set-against-set query.
    cTriangleSetShape small;
    FillCube(small.DataRef(), 0.25f);
    cAffineTransform inside;
    inside.SetTranslation(tVector3(0.2f, 0.0f, 0.0f));
    cAffineTransform crossing;
    crossing.SetTranslation(tVector3(1.0f, 0.3f, 0.0f));
    // The small cube spans x from -0.05 to 0.45, wholly inside, so no surfaces cross. At the
    // crossing place it spans 0.75 to 1.25 and cuts the face at x = 1.
    EXPECT_FALSE(bound.IntersectsWith(static_cast<const cIBound&>(small), inside));
    EXPECT_EQ(bound.IntersectsWith(static_cast<const cIBound&>(small), crossing),
              Intersect(shape.DataRef(), identity, small.DataRef(), crossing));
    EXPECT_TRUE(bound.IntersectsWith(static_cast<const cIBound&>(small), crossing));

    // A clone answers as its source and keeps its own data.
    void* out = nullptr;
    ASSERT_TRUE(shape.Clone(cIBound::kIID, &out));
    cIBound* copy = static_cast<cIBound*>(out);
    EXPECT_TRUE(copy->SurfaceIntersection(&t, ray.DataRef()));
    EXPECT_FLOAT_EQ(t, 2.0f);
    // Refilling the source with a larger cube would show up in the copy's box below if the two
    // shared vertices.
    FillCube(shape.DataRef(), 3.0f);
    EXPECT_EQ(copy->BoundingBox().Maximum(), cPoint(1.0f, 1.0f, 1.0f));
    EXPECT_EQ(copy->Release(), 0u);

    // The empty shape answers nothing and has the empty box.
    cTriangleSetShape empty;
    EXPECT_FALSE(empty.IntersectsWith(ray.DataRef()));
    EXPECT_TRUE(empty.BoundingBox().IsEmpty());
    // Moving an empty box must leave it empty, not turn it into a box with real corners.
    EXPECT_TRUE(empty.BoundingBox(identity).IsEmpty());
}
