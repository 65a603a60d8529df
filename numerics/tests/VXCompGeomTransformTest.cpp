/*
 * Tests the rigid and the affine transform on points, directions, linears and planes. Vectors are
 * rows: a point is turned or scaled first and translated last, and in a product the right operand
 * acts after the left. Many checks send a value through a transform and back, since the flags of
 * the affine type choose between several ways to invert it. H1 calls treat their input as a point,
 * and H0 calls as a direction that ignores the translation.
 */
#include "numerics/VXCompGeomTransform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "numerics/VXCompGeomPrimitives.h"

using namespace nVXCompGeom;
using nVXNumerics::cVector4f;

namespace {

// Half of 90 degrees has equal sine and cosine, sqrt(0.5). The turn takes x to y.
tQuaternion QuarterTurnZ() {
    const float s = std::sqrt(0.5f);
    return tQuaternion(cVector4f(0.0f, 0.0f, s, s));
}

void ExpectNear(const tVector3& a, const tVector3& b, float tolerance = 1e-5f) {
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(a[i], b[i], tolerance) << "element " << i;
    }
}

} // namespace

TEST(cOrthogonalTransform, IdentityAndQuarterTurnMapPointsAndDirections) {
    const cOrthogonalTransform identity(cIdentityTag{});
    EXPECT_EQ(identity.TransformH1(cPoint(1.0f, 2.0f, 3.0f)), cPoint(1.0f, 2.0f, 3.0f));
    EXPECT_EQ(identity.AsMatrix(), nVXNumerics::cSqMatrixCreate<4>::Identity());

    const cOrthogonalTransform x(tVector3(1.0f, 0.0f, 0.0f), QuarterTurnZ());
    // The turn takes (1, 0, 0) to (0, 1, 0), and the translation then adds 1 to x.
    ExpectNear(x.TransformH1(cPoint(1.0f, 0.0f, 0.0f)), tVector3(1.0f, 1.0f, 0.0f));
    tVector3 p(1.0f, 1.0f, 0.0f);
    // Undoes the steps in reverse order: the translation is subtracted before the turn is taken
    // back.
    x.ImplInverseTransformH1(p);
    ExpectNear(p, tVector3(1.0f, 0.0f, 0.0f));
    tVector3 d(0.0f, 1.0f, 0.0f);
    // As a direction, (0, 1, 0) is only turned back; subtracting the translation would spoil it.
    x.ImplInverseTransformH0(d);
    ExpectNear(d, tVector3(1.0f, 0.0f, 0.0f));

    // Composed with its inverse in either order, points come back.
    cOrthogonalTransform forward(x);
    forward *= cOrthogonalTransform::Inverse(x);
    ExpectNear(forward.TransformH1(cPoint(3.0f, -2.0f, 5.0f)), tVector3(3.0f, -2.0f, 5.0f));
    cOrthogonalTransform backward = cOrthogonalTransform::Inverse(x);
    backward *= x;
    ExpectNear(backward.TransformH1(cPoint(3.0f, -2.0f, 5.0f)), tVector3(3.0f, -2.0f, 5.0f));

    // The matrix form maps a point as the transform does.
    const tMatrix4 m = x.AsMatrix();
    // The vector stands on the left, and its last element of 1 brings in the translation.
    const cVector4f image = cVector4f(1.0f, 0.0f, 0.0f, 1.0f) * m;
    ExpectNear(tVector3(image[0], image[1], image[2]), tVector3(1.0f, 1.0f, 0.0f));
}

TEST(cAffineTransform, FlagsSelectTheInverseMethod) {
    cAffineTransform scaled;
    scaled.SetTranslation(tVector3(1.0f, 2.0f, 3.0f));
    scaled.SetScale(2.0f, 2.0f, 2.0f);
    EXPECT_EQ(scaled.Flags(), 0x0Du);
    EXPECT_FLOAT_EQ(scaled.Scale(), 2.0f);

    cAffineTransform rotated;
    rotated.SetRotation(QuarterTurnZ());
    EXPECT_EQ(rotated.Flags(), 0x02u);
    cAffineTransform scale;
    scale.SetScale(1.0f, 3.0f, 2.0f);
    rotated *= scale;
    // Flags combine through the product: 0x02 from the rotation joins 0x0C from the scale.
    EXPECT_EQ(rotated.Flags(), 0x0Eu);
    const tVector3 scales = rotated.Scales();
    // These are row lengths of the basis. The quarter turn's first row is (0, 1, 0), which the
    // scale (1, 3, 2) stretches to length 3, so the factors appear as 3, 1, 2.
    ExpectNear(scales, tVector3(3.0f, 1.0f, 2.0f));

    // Every method inverts its own transform.
    const cAffineTransform transforms[] = {
        scaled, rotated,
        cAffineTransform(kAffineAll,
                         nVXNumerics::cSqMatrixCreate<3>::RotateXYZ(0.3f, 0.2f, 0.1f) *
                             nVXNumerics::cSqMatrixCreate<3>::Scale(1.0f, 2.0f, 0.5f),
                         tVector3(4.0f, 5.0f, 6.0f))};
    for (const cAffineTransform& a : transforms) {
        SCOPED_TRACE(a.Flags());
        const cPoint p(0.5f, -1.5f, 2.0f);
        const cPoint image = a.TransformH1(p);
        tVector3 back;
        // Inverts in place of a stored inverse; the check after it builds the inverse as a
        // transform and must land on the same point.
        a.ImplInverseTransformH1(back, image);
        ExpectNear(back, p, 1e-4f);
        const cPoint viaInverse = cAffineTransform::Inverse(a).TransformH1(image);
        ExpectNear(viaInverse, p, 1e-4f);
    }

    // The uniform shortcut: only kAffineScaled (and a rotation) set.
    cAffineTransform uniform(kAffineScaled | kAffineRotated,
                             nVXNumerics::cSqMatrixCreate<3>::RotateZ(0.5f) *
                                 nVXNumerics::cSqMatrixCreate<3>::Scale(3.0f, 3.0f, 3.0f),
                             tVector3(0.0f));
    tVector3 d;
    // The direction form is enough to undo the point here because the translation is zero.
    uniform.ImplInverseTransformH0(d, uniform.TransformH1(cPoint(1.0f, 2.0f, 3.0f)));
    ExpectNear(d, tVector3(1.0f, 2.0f, 3.0f), 1e-4f);

    // Scale ignores the basis without the flag; a singular general basis sends every point to the origin.
    const cAffineTransform unflagged(kAffineGeneral, nVXNumerics::cSqMatrixCreate<3>::Scale(5.0f, 5.0f, 5.0f),
                                     tVector3(0.0f));
    EXPECT_EQ(unflagged.Scale(), 1.0f);
    const cAffineTransform singular(kAffineAll, nVXNumerics::cSqMatrixCreate<3>::Zero(), tVector3(1.0f));
    tVector3 origin;
    singular.ImplInverseTransformH1(origin, tVector3(7.0f, 8.0f, 9.0f));
    // A basis without an inverse must still give a defined result, not a division by zero.
    EXPECT_EQ(origin, tVector3(0.0f));
}

TEST(cAffineTransform, InverseTransformOfLinearsKeepsDirectionsUnnormalised) {
    const cRay ray(cPoint(1.0f, 2.0f, 3.0f), cDirection(0.1f, 0.2f, 0.3f));
    const cRay moved = InverseTransform(ray, cTranslation(tVector3(1.0f, 1.0f, 1.0f)));
    // Compared byte for byte: a translation must pass the direction through without any arithmetic
    // on it.
    EXPECT_EQ(std::memcmp(&moved.Direction(), &ray.Direction(), sizeof(cDirection)), 0);
    ExpectNear(moved.Origin(), tVector3(0.0f, 1.0f, 2.0f));

    cAffineTransform scale;
    scale.SetScale(2.0f, 2.0f, 2.0f);
    const cSegment segment(cPoint(2.0f, 0.0f, 0.0f), cPoint(4.0f, 0.0f, 0.0f));
    const cSegment local = InverseTransform(segment, scale);
    ExpectNear(local.Start(), tVector3(1.0f, 0.0f, 0.0f));
    ExpectNear(local.End(), tVector3(2.0f, 0.0f, 0.0f));
    const cLine line = InverseTransform(cLine(cPoint(0.0f, 0.0f, 0.0f), cDirection(4.0f, 0.0f, 0.0f)), scale);
    // Halved along with the space and not brought to unit length, so a parameter found in the
    // local frame is valid for the original line.
    ExpectNear(line.Direction(), tVector3(2.0f, 0.0f, 0.0f));
}

TEST(cAffineTransform, PlanesMoveWithTheTransposedInverse) {
    // The plane z = 1 (normal (0, 0, 1), offset -1) under a transform that scales z by 2 and moves by
    // (0, 0, 3) becomes z = 5, with its normal scaled by 1 / 2.
    cAffineTransform a;
    a.SetScale(1.0f, 1.0f, 2.0f);
    a.SetTranslation(tVector3(0.0f, 0.0f, 3.0f));
    cVector4f plane;
    a.ImplTransposeInverseTransformH(plane, cVector4f(0.0f, 0.0f, 1.0f, -1.0f));
    EXPECT_FLOAT_EQ(plane[2], 0.5f);
    // Only the ratio is fixed, as scaling all four elements leaves the plane the same: 0.5 * 5 + d
    // = 0 gives d = -2.5, and -2.5 / 0.5 = -5.
    EXPECT_FLOAT_EQ(plane[3] / plane[2], -5.0f);

    const cOrthogonalTransform x(tVector3(1.0f, 0.0f, 0.0f), QuarterTurnZ());
    cVector4f h(1.0f, 0.0f, 0.0f, -2.0f);
    x.ImplTransposeInverseTransformH(h);
    // The plane x = 2 turned a quarter about z and moved by (1, 0, 0): its points (2, t, 0) map to
    // (1 - t, 2, 0), the plane y = 2.
    EXPECT_NEAR(h[0], 0.0f, 1e-6f);
    EXPECT_NEAR(h[1], 1.0f, 1e-6f);
    // The normal now points along y while the move is along x, so the plane slides within itself
    // and its offset stays -2.
    EXPECT_NEAR(h[3], -2.0f, 1e-6f);
}
