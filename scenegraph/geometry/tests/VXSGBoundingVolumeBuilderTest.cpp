/*
 * Checks the builder that turns a geometry container's triangles into triangle sets for ray tests.
 * A mesh without bone weights gets one rigid bound, whereas a weighted mesh gets a bound per bone
 * that its triangles follow, placed by that bone's pose transform. Each test fills a container
 * with a unit quad, adds triangles and perhaps weights, runs ProcessGeometryData and then looks at
 * the stored bounds, partly by shooting rays at them. The choice of subsets by name and the
 * reading and writing of the settings block are covered as well.
 */
#include "scenegraph/geometry/VXSGBoundingVolumeBuilder.h"

#include <gtest/gtest.h>

#include <vector>

#include "numerics/VXCompGeomTriangleSetIntersect.h"
#include "scenegraph/geometry/tests/VXSGGeometryTestSupport.h"

namespace {

using namespace nVXSceneGraph;
using namespace nVXSGGeometryTest;
using nVXCompGeom::cITriangleSetShape;
using nVXCompGeom::cPoint;

constexpr uint32_t kPos = 0x5B830781;

class VXSGBoundingVolumeBuilder : public cBuilderFixture {
protected:
    // A unit quad in the z = 0 plane over positions 0 to 3, with `poses` identity pose transforms.
    static cKJAutoRefCount<cGeometryDataContainer> Quad(uint32_t poses) {
        auto container = NewContainer();
        const float points[] = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0};
        const uint32_t array = container->AddElementArray(kPos, 0, kGDVector3f, kGDPositionClass);
        container->SetElementArrayData(array, 4, points, sizeof points, nullptr, 0);
        const uint32_t component = container->AddMeshComponent();
        container->SetMeshComponentNumVertices(component, 4);
        container->AddVertexFormatComponent(component, array);
        for (uint32_t i = 0; i < poses; ++i) {
            // Poses are numbered in the order they are added, and that number is the bone they
            // belong to.
            container->AddPoseTransform(nVXCompGeom::cOrthogonalTransform());
        }
        return container;
    }
    static void AddTriangles(cGeometryDataContainer* container, const char* subset, std::vector<uint16_t> indices,
                             tGDPrimType type = kGDTriangleList) {
        const uint32_t primitive = container->AddPrimitive(type, subset, 0, -1);
        container->SetPrimitiveVertexIndices(primitive, indices.data(), static_cast<uint32_t>(indices.size()));
    }
    static void AddWeights(cGeometryDataContainer* container, uint32_t bone, uint32_t positions,
                           std::vector<float> weights, std::vector<uint16_t> at) {
        // The bone number is given as the second argument, which tells apart the weight arrays
        // that share one identifier.
        const uint32_t array =
            container->AddElementArray(cBoundingVolumeBuilder::kBoneWeightArrayID, bone, kGDFloat, kGDPositionClass);
        // The weights are sparse: weights[i] belongs to position at[i], and `positions` is the
        // length of the array they describe. With length 3, {0.8f} at {2} gives a weight to
        // position 2 alone.
        container->SetElementArrayData(array, positions, weights.data(), static_cast<uint32_t>(4 * weights.size()),
                                       at.data(), static_cast<uint32_t>(at.size()));
    }
    static bool Hits(const cITriangleSetShape* shape, float x, float y) {
        // The ray starts at z = 5 and runs straight down, so for the flat shapes used here it hits
        // exactly when (x, y) lies within a triangle.
        return nVXCompGeom::Intersect(shape->DataRef(),
                                      nVXCompGeom::cRay(cPoint(x, y, 5), nVXCompGeom::cDirection(0, 0, -1)));
    }

    cKJAutoRefCount<cBoundingVolumeBuilder> mBuilder{new cBoundingVolumeBuilder()};
};

TEST_F(VXSGBoundingVolumeBuilder, ARigidMeshGetsOneBoundThatAnswersRays) {
    // Two poses but no weights: having poses alone must not make a mesh count as skinned.
    auto container = Quad(2);
    AddTriangles(container, "body", {0, 1, 2, 2, 1, 3});
    mBuilder->ProcessGeometryData(container);
    const cITriangleSetShape* rigid = container->RigidBound();
    ASSERT_NE(rigid, nullptr);
    EXPECT_EQ(rigid->DataRef().VertexCount(), 4u);
    EXPECT_EQ(rigid->DataRef().TriangleCount(), 2u);
    EXPECT_EQ(container->BoneBound(0), nullptr);
    EXPECT_EQ(container->BoneBound(1), nullptr);
    // The quad is cut along x + y = 1, so this point tests the first triangle and the next one the
    // second. The third lies outside the quad.
    EXPECT_TRUE(Hits(rigid, 0.25f, 0.25f));
    EXPECT_TRUE(Hits(rigid, 0.75f, 0.75f));
    EXPECT_FALSE(Hits(rigid, 1.5f, 0.5f));
}

TEST_F(VXSGBoundingVolumeBuilder, ASkinnedTriangleGoesToEachOfItsBonesInTheirPoseSpaces) {
    auto container = Quad(0);
    container->AddPoseTransform(nVXCompGeom::cOrthogonalTransform());
    container->AddPoseTransform(nVXCompGeom::cOrthogonalTransform());
    // Bone 2 is moved by 10 along x with no rotation, so its bound can be told from that of bone 0
    // by position alone.
    container->AddPoseTransform(nVXCompGeom::cOrthogonalTransform(
        nVXCompGeom::tVector3(10, 0, 0), nVXCompGeom::tQuaternion(nVXNumerics::cVector4f(0, 0, 0, 1))));
    // Position 0 follows bone 0; position 1 carries no weight but that of a bone without a pose; position 2
    // follows bone 2, whose array is longer than the first.
    AddWeights(container, 0, 1, {0.9f}, {0});
    AddWeights(container, 7, 3, {1.0f}, {1});
    AddWeights(container, 2, 3, {0.8f}, {2});
    AddTriangles(container, "body", {0, 1, 2});
    mBuilder->ProcessGeometryData(container);
    // Once triangles are given to bones there is no rigid bound. Bone 1 has a pose but no weight,
    // so it gets nothing either.
    EXPECT_EQ(container->RigidBound(), nullptr);
    EXPECT_EQ(container->BoneBound(1), nullptr);
    const cITriangleSetShape* rest = container->BoneBound(0);
    const cITriangleSetShape* moved = container->BoneBound(2);
    ASSERT_NE(rest, nullptr);
    ASSERT_NE(moved, nullptr);
    // The triangle is not cut up among its bones: each bone with a pose that moves one of its
    // corners receives all of it.
    EXPECT_EQ(rest->DataRef().TriangleCount(), 1u);
    EXPECT_EQ(moved->DataRef().TriangleCount(), 1u);
    EXPECT_EQ(rest->DataRef().Vertex(1), cPoint(1, 0, 0));
    // Vertex 1 has no weight for bone 2, yet it is placed by that bone's pose with the rest of the
    // triangle: (1, 0, 0) becomes (11, 0, 0).
    EXPECT_EQ(moved->DataRef().Vertex(1), cPoint(11, 0, 0));
    EXPECT_TRUE(Hits(rest, 0.2f, 0.2f));
    EXPECT_FALSE(Hits(moved, 0.2f, 0.2f));
    EXPECT_TRUE(Hits(moved, 10.2f, 0.2f));
}

TEST_F(VXSGBoundingVolumeBuilder, SubsetsChooseThePrimitivesWithoutRegardToCase) {
    // Only added subsets, none added: every bound is null.
    auto none = Quad(1);
    AddTriangles(none, "layer_0", {0, 1, 2});
    none->SetRigidBound(nullptr);
    // With no names added, the setting decides: when it is on nothing is processed, while the
    // first test shows that the default takes every subset.
    mBuilder->UseExplicitlyAddedSubsetsOnly(true);
    mBuilder->ProcessGeometryData(none);
    EXPECT_EQ(none->RigidBound(), nullptr);
    EXPECT_EQ(none->BoneBound(0), nullptr);

    mBuilder->AddSubsetToProcess("LAYER_0");
    mBuilder->AddSubsetToProcess("layer_0");
    EXPECT_TRUE(mBuilder->IsSubsetProcessed("Layer_0"));
    auto layered = Quad(0);
    AddTriangles(layered, "layer_0", {0, 1, 2});
    AddTriangles(layered, "layer_1", {2, 1, 3});
    mBuilder->ProcessGeometryData(layered);
    ASSERT_NE(layered->RigidBound(), nullptr);
    // One triangle of the two is in the bound, and the ray through the other half of the quad
    // misses, so it is the triangle of "layer_0".
    EXPECT_EQ(layered->RigidBound()->DataRef().TriangleCount(), 1u);
    EXPECT_FALSE(Hits(layered->RigidBound(), 0.75f, 0.75f));

    // The setting does not change what was added.
    mBuilder->UseExplicitlyAddedSubsetsOnly(false);
    // Names that were added go on restricting the choice when the setting is off, so a subset not
    // among them stays out.
    EXPECT_FALSE(mBuilder->IsSubsetProcessed("layer_1"));

    // Line lists add nothing.
    auto lines = Quad(0);
    AddTriangles(lines, "body", {0, 1, 1, 2, 2, 3}, kGDLineList);
    mBuilder->ProcessGeometryData(lines);
    EXPECT_EQ(lines->RigidBound(), nullptr);
}

TEST_F(VXSGBoundingVolumeBuilder, TheBlockHoldsTheSettingAndTheNamesInSetOrder) {
    mBuilder->UseExplicitlyAddedSubsetsOnly(true);
    mBuilder->AddSubsetToProcess("b");
    mBuilder->AddSubsetToProcess("A");
    cBlockBytes expected;
    expected.TypeInfo("cBoundingVolumeBuilder", 0x1CFECEB8, 2).TypeInfo("cGeometryBuilder", 0, 3);
    // The setting takes a single byte, unlike the count after it, which is a full word.
    expected.bytes.push_back(1);
    expected.Word(2).Text("A").Text("b");
    EXPECT_EQ(BuilderBlock(mBuilder), expected.bytes);

    cKJAutoRefCount<cBoundingVolumeBuilder> read(new cBoundingVolumeBuilder());
    // This name equals the stored "A" apart from case, so reading must merge the two instead of
    // holding both.
    read->AddSubsetToProcess("a");
    ASSERT_TRUE(ReadBuilderBlock(read, expected.bytes));
    EXPECT_TRUE(read->IsSubsetProcessed("B"));
    // The name already present stays as it was.
    cBlockBytes kept = expected;
    // The last four bytes are the two one-letter names. They are replaced by the names in the
    // spelling the reader should hold, while the count stays 2.
    kept.bytes.resize(kept.bytes.size() - 4);
    kept.Text("a").Text("b");
    EXPECT_EQ(BuilderBlock(read), kept.bytes);

    // A version-1 block ends after the base block and changes nothing.
    cBlockBytes first;
    // The last argument is the class version. Version 2 added the setting and the names, so an
    // older block has nothing after the base part to read.
    first.TypeInfo("cBoundingVolumeBuilder", 0x1CFECEB8, 1).TypeInfo("cGeometryBuilder", 0, 3);
    ASSERT_TRUE(ReadBuilderBlock(read, first.bytes));
    EXPECT_EQ(BuilderBlock(read), kept.bytes);
}

} // namespace
