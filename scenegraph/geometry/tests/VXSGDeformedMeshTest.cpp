/*
 * Checks that a skinned and morphed tube mesh comes through the deformation and tangent builders
 * with consistent per-vertex data. ArmMesh makes the source, whose bone, normal and target values
 * follow from the ring number, so a test can recompute the expected result from a vertex position
 * alone. One test runs the builders by hand on a single container that they change in place, then
 * reads the arrays back through the bone palettes. The other gives the same builders to a geometry
 * node and compares the node's parts with a container from the same builders. The first needs no
 * device fixture, the second does.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "scenegraph/geometry/VXSGGeometryNodeClass.h"
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"
#include "scenegraph/geometry/VXSGProcessDeformationsBuilder.h"
#include "scenegraph/geometry/VXSGTangentSpaceBuilder.h"
#include "scenegraph/geometry/tests/VXSGGeometryDeviceSupport.h"
#include "scenegraph/geometry/tests/VXSGGeometryTestSupport.h"
#include "scenegraph/util/KJSceneGraphElementAccess.h"

namespace {

using namespace nVXSceneGraph;
using namespace nVXSGGeometryTest;
using tVector3 = nVXNumerics::cVector3f;
using tVector2 = nVXNumerics::cVector2f;
using tDeform = cProcessDeformationsBuilder;

// With 70 rings the arm has 71 bones, more than the 59 the tests allow in one palette, so the mesh
// cannot stay in one primitive. Lowering this below 59 would make the checks for at least two
// primitives fail.
constexpr int kRings = 70;
constexpr int kSegments = 8;
// Component ID used to look positions up again after the builders ran; the ring of a vertex is
// worked out from them.
constexpr uint32_t kPos = 0x5B830781;

// An arm along x: a tube of kRings + 1 rings, ring r following bone r by 0.7 and bone r + 1 by 0.3 (the
// last ring bone r alone), u running along the arm; target 0 lifts the far half, target 1 stretches the near
// rings and turns their normals.
cKJAutoRefCount<cIndexedMeshBuilder> ArmMesh() {
    cKJAutoRefCount<cIndexedMeshBuilder> mesh(new cIndexedMeshBuilder());
    mesh->Begin(false);
    const float pi = 3.14159265f;
    for (int r = 0; r <= kRings; ++r) {
        // The last column repeats the position of the first, at angle 2 pi instead of 0, but with
        // texture v 1 instead of 0. That gives 9 vertices a ring and 71 * 9 = 639 in total.
        for (int s = 0; s <= kSegments; ++s) {
            const float phi = 2.0f * pi * float(s) / kSegments;
            // Ring r sits at x = r / 70, so multiplying x by 70 and rounding gives the ring back.
            // The same value serves as texture u, which makes the expected tangent point along x.
            const float x = float(r) / kRings;
            mesh->AddPosition(tVector3(x, std::cos(phi), std::sin(phi)));
            mesh->AddNormal(tVector3(0.0f, std::cos(phi), std::sin(phi)));
            mesh->AddTexCoord(tVector2(x, float(s) / kSegments), 0);
        }
    }
    const int columns = kSegments + 1;
    // One transform per ring, the last ring included.
    mesh->SetNumPoseTransforms(kRings + 1);
    mesh->SetNumMorphTargets(2);
    mesh->SetMorphTargetName(0, "arm", "lift");
    mesh->SetMorphTargetName(1, "arm", "swell");
    for (int r = 0; r <= kRings; ++r) {
        for (int s = 0; s < columns; ++s) {
            const int v = r * columns + s;
            // The last ring has no bone r + 1 to share with, so it gives its own bone the full
            // weight and the weights of a vertex still add up to 1.
            mesh->AddBoneInfluence(r, v, r < kRings ? 0.7f : 1.0f);
            if (r < kRings) {
                mesh->AddBoneInfluence(r + 1, v, 0.3f);
            }
            // Rings 36 to 70 move in target 0 and rings 0 to 3 in target 1. The ranges do not
            // overlap, so a vertex needs one delta layer at most, and rings 4 to 35 stay still.
            if (r > kRings / 2) {
                mesh->AddMorphTargetPositionDelta(0, v, tVector3(0.0f, 0.0f, 0.1f));
            }
            if (r < 4) {
                mesh->AddMorphTargetPositionDelta(1, v, tVector3(0.02f, 0.0f, 0.0f));
                mesh->AddMorphTargetNormalDelta(1, v, tVector3(0.0f, 0.05f, 0.0f));
            }
        }
    }
    mesh->SetSubset("arm");
    // Stops one ring short because a quad joins ring r to ring r + 1: 70 * 8 = 560 quads, or 1120
    // triangles.
    for (int r = 0; r < kRings; ++r) {
        for (int s = 0; s < kSegments; ++s) {
            // Position, normal and texture coordinate were added together for each vertex, so one
            // number names the same vertex in all three. The quad at r = 0, s = 0 has corners 0,
            // 9, 10, 1.
            const int32_t corners[] = {r * columns + s, (r + 1) * columns + s, (r + 1) * columns + s + 1,
                                       r * columns + s + 1};
            mesh->BeginPolygon();
            mesh->AddElementIndices(7, 4, corners, 0);
            mesh->EndPolygon();
        }
    }
    mesh->End();
    return mesh;
}

class VXSGDeformedMesh : public cBuilderFixture {
protected:
    // Makes a new mesh and container on each call, so a test may let builders rewrite the result
    // without affecting another test.
    static cKJAutoRefCount<cGeometryDataContainer> Arm() {
        auto container = NewContainer();
        ArmMesh()->ProcessGeometryData(container);
        return container;
    }
};

// The arm built by a geometry node on the device of the graphics module (run under xvfb-run).
class VXSGDeformedMeshNode : public cDeviceFixture {};

TEST_F(VXSGDeformedMesh, ASkinnedMorphedArmGetsPalettesDeltasAndTangentsAndSurvivesItsBlock) {
    auto container = Arm();
    cKJAutoRefCount<tDeform> deform(new tDeform());
    cKJAutoRefCount<cTangentSpaceBuilder> tangents(new cTangentSpaceBuilder());
    // Spelled in capitals while the mesh names its subset "arm": the tangents found further down
    // show that the names match without regard to case.
    tangents->AddSubsetToProcess("ARM");
    deform->ProcessGeometryData(container);
    tangents->ProcessGeometryData(container);

    ASSERT_GE(container->NumPrimitives(), 2u);
    // One component per primitive means that the vertex arrays read below belong to a single
    // palette.
    ASSERT_EQ(container->NumMeshComponents(), container->NumPrimitives());
    std::set<uint16_t> bones;
    uint32_t triangles = 0;
    for (uint32_t p = 0; p < container->NumPrimitives(); ++p) {
        SCOPED_TRACE(p);
        const cGDPrimitiveInfo info = container->PrimitiveInfo(p);
        EXPECT_STREQ(info.name, "arm");
        triangles += info.numVertexIndices / 3;
        const uint32_t c = info.meshComponentIndex;
        const std::vector<uint16_t> palette = Collect(container->PrimitiveBoneRemappingIndices(p));
        EXPECT_LE(palette.size(), 59u);
        // Palettes may share bones where the arm is cut, so a set collects them and the total is
        // compared after the loop.
        bones.insert(palette.begin(), palette.end());

        // Each vertex's first slot names, through the palette, the bone of its own ring.
        const cGDElementArrayInfo words = nKJSceneGraph::ElementArrayInfoByVertexFormatComponent(
            container, c, tDeform::kBoneWordID, 0, kGDUInt32);
        const cGDElementArrayInfo positions =
            nKJSceneGraph::ElementArrayInfoByVertexFormatComponent(container, c, kPos, 0, kGDVector3f);
        const cGDElementArrayInfo tangent = nKJSceneGraph::ElementArrayInfoByVertexFormatComponent(
            container, c, cTangentSpaceBuilder::kTangentID, 0, kGDVector3f);
        const cGDElementArrayInfo lift = nKJSceneGraph::ElementArrayInfoByVertexFormatComponent(
            container, c, tDeform::kPositionDeltaID, 0, kGDVector3f);
        const cGDElementArrayInfo targets = nKJSceneGraph::ElementArrayInfoByVertexFormatComponent(
            container, c, tDeform::kTargetWordID, 0, kGDUInt32);
        // A lookup that finds nothing answers kNoElementArray, which must not be used as an index
        // in the reads that follow.
        ASSERT_NE(words.index, nKJSceneGraph::kNoElementArray);
        ASSERT_NE(positions.index, nKJSceneGraph::kNoElementArray);
        ASSERT_NE(tangent.index, nKJSceneGraph::kNoElementArray);
        ASSERT_NE(lift.index, nKJSceneGraph::kNoElementArray);
        ASSERT_NE(targets.index, nKJSceneGraph::kNoElementArray);
        const std::vector<uint32_t> word = Collect(container->IntElements(words.index));
        const std::vector<nVXNumerics::cVector3f> point = Collect(nKJSceneGraph::VertexVector3fElements(
            container, c,
            nKJSceneGraph::VertexFormatComponentIndexByType(container, c, kPos, 0, kGDVector3f)));
        const std::vector<nVXNumerics::cVector3f> along = Collect(container->Vector3fElements(tangent.index));
        const std::vector<nVXNumerics::cVector3f> delta = Collect(container->Vector3fElements(lift.index));
        const std::vector<uint32_t> target = Collect(container->IntElements(targets.index));
        const uint32_t n = container->MeshComponentInfo(c).numVertices;
        ASSERT_EQ(word.size(), n);
        ASSERT_EQ(point.size(), n);
        ASSERT_EQ(along.size(), n);
        for (uint32_t j = 0; j < n; ++j) {
            // Recovers the ring from the position, since splitting the mesh may renumber vertices.
            // For x = 0.5 this gives 35.
            const int ring = int(std::lround(point[j][0] * kRings));
            // The low byte of the bone word is a palette slot, not a bone number. It is asserted
            // to be in range because the next line indexes the palette with it.
            ASSERT_LT(word[j] & 0xFF, palette.size());
            EXPECT_EQ(palette[word[j] & 0xFF], ring);
            EXPECT_NEAR(along[j][0], 1.0f, 1e-4f);
            // Each ring moves in one target at most; its delta is in layer 0.
            if (ring > kRings / 2) {
                EXPECT_NEAR(delta[j][2], 0.1f, 1e-6f);
                EXPECT_EQ(target[j], 0u);
            } else if (ring < 4) {
                EXPECT_NEAR(delta[j][0], 0.02f, 1e-6f);
                EXPECT_EQ(target[j], 1u);
            } else {
                EXPECT_EQ(delta[j][0], 0.0f);
            }
        }
    }
    // Taken together, the palettes must name all 71 bones, so no bone was lost in the split.
    EXPECT_EQ(bones.size(), size_t(kRings + 1));
    // Splitting may copy vertices but must keep the triangle count at 2 * 70 * 8 = 1120.
    EXPECT_EQ(triangles, uint32_t(2 * kRings * kSegments));
    // The sources are gone.
    EXPECT_EQ(nKJSceneGraph::cElementArraySelectionSet(container, tDeform::kBoneWeightArrayID,
                                                       nKJSceneGraph::kAnyValue, nKJSceneGraph::kAnyValue,
                                                       nKJSceneGraph::kAnyValue)
                  .NumSelected(),
              0u);

    // Writes the container out and reads it back; equal blocks show that the arrays made by the
    // builders are kept too.
    auto copy = RoundTrip(container);
    EXPECT_EQ(WrittenBlocks(copy), WrittenBlocks(container));
    EXPECT_EQ(copy->NumPrimitives(), container->NumPrimitives());
}

TEST_F(VXSGDeformedMeshNode, TheArmBuildsIntoANodeWhosePartsCarryTheBonePalettes) {
    cKJAutoRefCount<cGeometryNode> node(new cGeometryNode());
    cKJAutoRefCount<tDeform> deform(new tDeform());
    cKJAutoRefCount<cTangentSpaceBuilder> tangents(new cTangentSpaceBuilder());
    tangents->AddSubsetToProcess("arm");
    // The mesh goes in first because the two builders after it work on the data it supplies.
    node->AddGeometryBuilder(ArmMesh());
    node->AddGeometryBuilder(deform);
    node->AddGeometryBuilder(tangents);
    node->BuildGeometry();
    // The container the builders make again, to compare the parts with.
    cKJAutoRefCount<cIGeometryDataContainer> container;
    ASSERT_TRUE(node->GeometryDataContainer(container.AsPPTypeParam()));
    ASSERT_NE(container, nullptr);
    ASSERT_GE(container->NumPrimitives(), 2u);

    // The loop below uses one index for both the node's parts and the container's primitives, so
    // the counts have to agree first.
    ASSERT_EQ(node->Info()->numParts, container->NumPrimitives());
    EXPECT_EQ(node->Info()->numPoseTransforms, uint32_t(kRings + 1));
    EXPECT_EQ(node->NumPartsInSubset("arm"), int32_t(container->NumPrimitives()));
    std::set<uint32_t> bones;
    uint32_t triangles = 0;
    for (uint32_t part = 0; part < node->Info()->numParts; ++part) {
        SCOPED_TRACE(part);
        const cGeomPartInfo* info = node->PartInfo(part);
        const std::vector<uint16_t> palette = Collect(container->PrimitiveBoneRemappingIndices(part));
        ASSERT_EQ(info->numBoneIndices, palette.size());
        ASSERT_NE(info->boneIndices, nullptr);
        EXPECT_LE(info->numBoneIndices, 59u);
        // The node stores bone indices in 32 bits and the container in 16, so both are widened
        // before they are compared.
        EXPECT_EQ(std::vector<uint32_t>(info->boneIndices, info->boneIndices + info->numBoneIndices),
                  std::vector<uint32_t>(palette.begin(), palette.end()));
        bones.insert(info->boneIndices, info->boneIndices + info->numBoneIndices);
        triangles += info->numPrimitives;
        // The vertices carry the bone words, weights and target words the palettes and targets apply to.
        const auto noType = nVXGraphic4::cVertexElement::kNoType;
        ASSERT_NE(info->vertexFormat, nullptr);
        EXPECT_NE(info->vertexFormat->ElementByType(nVXGraphic4::nVertexElementID::kBlendIndices, 0).dataType,
                  noType);
        EXPECT_NE(info->vertexFormat->ElementByType(nVXGraphic4::nVertexElementID::kWeights, 0).dataType,
                  noType);
        EXPECT_EQ(info->numMorphTargets, 2u);
    }
    EXPECT_EQ(bones.size(), size_t(kRings + 1));
    // With 71 different unsigned numbers and 70 as the highest, the set can only be 0 to 70
    // without a gap.
    EXPECT_EQ(*bones.rbegin(), uint32_t(kRings));
    EXPECT_EQ(triangles, uint32_t(2 * kRings * kSegments));
}

} // namespace
