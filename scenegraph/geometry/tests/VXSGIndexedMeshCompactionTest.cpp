/*
 * Builds small meshes through the indexed mesh builder and checks the merged result: wedges,
 * material elements, components by format, primitives and deformation flags. Each test adds vertex
 * data, selects a subset, records polygons as index lists and calls End before it looks at the
 * results. A wedge is one distinct combination of position, normal and material index; a material
 * element is one distinct combination of texture coordinate and colour indices. The expected lists
 * are exact, so they fix the sort order as well as the merging.
 */
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"
#include "scenegraph/geometry/tests/VXSGIndexedMeshTestSupport.h"

namespace {

using namespace nVXSceneGraph;
using namespace nVXSGGeometryTest;

// Hides the base fixture's NewBuilder with one that also adds vertices. Tests that need other
// vertex data call the base version by its qualified name.
class VXSGIndexedMeshCompaction : public cIndexedMeshFixture {
protected:
    // Positions (i, 0, 0) with texture coordinates (i, i) in channel 0, and one normal.
    static cKJAutoRefCount<cIndexedMeshBuilder> NewBuilder(int positions) {
        cKJAutoRefCount<cIndexedMeshBuilder> builder = cIndexedMeshFixture::NewBuilder();
        AddVertices(builder, positions);
        return builder;
    }
    static void AddVertices(cIndexedMeshBuilder* builder, int positions) {
        for (int i = 0; i < positions; ++i) {
            // Counting from the positions already present keeps x equal to the position's own
            // index across calls: a second call for four vertices yields 4 to 7.
            const auto x = static_cast<float>(builder->Positions().size());
            builder->AddPosition(tVector3(x, 0.0f, 0.0f));
            builder->AddTexCoord(tVector2(x, x), 0);
        }
        // One normal per call whatever the count, so NewBuilder(0) still leaves a normal behind.
        builder->AddNormal(tVector3(0.0f, 0.0f, 1.0f));
    }
    static void Polygon(cIndexedMeshBuilder* builder, const tList& positions, const tList& normals,
                        const tList& texCoords) {
        // A list with one index serves all corners: three positions with normals {0} give each
        // corner normal 0. An empty list leaves that index out of the polygon, which changes its
        // format and with it the component it lands in.
        builder->BeginPolygon();
        builder->AddPositionIndices(static_cast<uint32_t>(positions.size()), positions.data(), 0);
        builder->AddNormalIndices(static_cast<uint32_t>(normals.size()), normals.data(), 0);
        builder->AddTexCoordIndices(static_cast<uint32_t>(texCoords.size()), texCoords.data(), 0, 0);
        builder->EndPolygon();
    }
};

TEST_F(VXSGIndexedMeshCompaction, CornersWithEqualIndicesShareOneWedge) {
    auto builder = NewBuilder(4);
    builder->SetSubset("s");
    Polygon(builder, {2, 1, 0}, {0}, {2, 1, 0});
    Polygon(builder, {0, 3, 2}, {0}, {0, 3, 2});
    // Position 0 again, with another texture coordinate: a wedge of its own.
    Polygon(builder, {0, 1, 3}, {0}, {1, 1, 3});
    builder->End();
    ASSERT_EQ(builder->MeshComponents().size(), 1u);
    const cIndexedMeshBuilder::cMeshComponent& component = builder->MeshComponents()[0];
    EXPECT_EQ(component.mNumVertices, 5u);
    // Ordered by position, then material element.
    EXPECT_EQ(component.mPositionIndices, (tList{0, 0, 1, 2, 3}));
    EXPECT_EQ(component.mNormalIndices, (tList{0, 0, 0, 0, 0}));
    // As (position, coordinate) the wedges 0 to 4 are (0, 0), (0, 1), (1, 1), (2, 2) and (3, 3),
    // so the third polygon becomes 1, 2, 4. The corners keep their order within each triangle.
    EXPECT_EQ(component.mTriangleIndices, (tList{3, 2, 0, 0, 4, 3, 1, 2, 4}));
    // Four elements serve five wedges: the second wedge of position 0 and the wedge of position 1
    // both use element 1.
    EXPECT_EQ(builder->NumMaterialElements(), 4u);
    EXPECT_EQ(component.mMaterialIndices, (tList{0, 1, 1, 2, 3}));
    ASSERT_EQ(builder->TexCoords(0).size(), 4u);
    EXPECT_EQ(builder->TexCoords(0)[3][1], 3.0f);
}

TEST_F(VXSGIndexedMeshCompaction, MaterialElementsCompareIndicesAndFillChannelsWithoutThem) {
    cKJAutoRefCount<cIndexedMeshBuilder> builder = cIndexedMeshFixture::NewBuilder();
    for (int i = 0; i < 3; ++i) {
        builder->AddPosition(tVector3(static_cast<float>(i), 0.0f, 0.0f));
    }
    // Entries 3 and 7 of channel 0 hold the same coordinate; channel 1 has data but no polygon uses it.
    for (int i = 0; i < 8; ++i) {
        builder->AddTexCoord(i == 3 || i == 7 ? tVector2(0.5f, 0.5f) : tVector2(0.0f, 1.0f), 0);
    }
    builder->AddTexCoord(tVector2(9.0f, 9.0f), 1);
    builder->AddTexCoord(tVector2(8.0f, 8.0f), 1);
    builder->SetSubset("s");
    Polygon(builder, {0, 1, 2}, {}, {3, 7, 0});
    builder->End();

    EXPECT_EQ(builder->NumMaterialElements(), 3u);
    const cIndexedMeshBuilder::cMeshComponent& component = builder->MeshComponents()[0];
    // Elements are numbered by ascending coordinate index, so 0, 3 and 7 become 0, 1 and 2.
    // Entries 3 and 7 stay apart because the indices are compared, not the values.
    EXPECT_EQ(component.mMaterialIndices, (tList{1, 2, 0}));
    ASSERT_EQ(builder->TexCoords(0).size(), 3u);
    EXPECT_EQ(builder->TexCoords(0)[0][1], 1.0f);
    EXPECT_EQ(builder->TexCoords(0)[1][0], 0.5f);
    EXPECT_EQ(builder->TexCoords(0)[2][0], 0.5f);
    // One material index addresses every filled channel, so channel 1 must have an entry per
    // element too. Its two values are replaced by three zero pairs.
    ASSERT_EQ(builder->TexCoords(1).size(), 3u);
    for (const tVector2& coordinate : builder->TexCoords(1)) {
        EXPECT_EQ(coordinate[0], 0.0f);
        EXPECT_EQ(coordinate[1], 0.0f);
    }
    // Channels without data stay empty.
    EXPECT_TRUE(builder->TexCoords(2).empty());
    EXPECT_TRUE(builder->Colors(0).empty());
}

TEST_F(VXSGIndexedMeshCompaction, ElementsOrderByTheirFieldsWithAMissingChannelLast) {
    auto builder = NewBuilder(3);
    builder->AddTexCoord(tVector2(5.0f, 5.0f), 0);
    // The first value ends up in the low byte and the other three follow from the top byte down:
    // {1, 1, 0, 0} is stored as 0xFF0000FF.
    builder->AddColor({1.0f, 1.0f, 0.0f, 0.0f}, 0);
    builder->AddColor({1.0f, 0.0f, 1.0f, 0.0f}, 0);
    builder->SetSubset("s");
    // Texture and colour: the elements (1, 0), (0, 1), (0, 0); texture only: (0, none).
    const int32_t colors[] = {0, 1, 0};
    builder->BeginPolygon();
    // The temporary lists live until the end of the call expression, so their pointers may be used
    // during the call but not kept.
    builder->AddElementIndices(cIIndexedMeshBuilder::kPositionElement, 3, tList{0, 1, 2}.data(), 0);
    builder->AddTexCoordIndices(3, tList{1, 0, 0}.data(), 0, 0);
    builder->AddColorIndices(3, colors, 0, 0);
    builder->EndPolygon();
    Polygon(builder, {0, 1, 2}, {}, {0});
    builder->End();

    // (0, 0) < (0, 1) < (0, none) < (1, 0): a missing channel counts as the largest index.
    EXPECT_EQ(builder->NumMaterialElements(), 4u);
    ASSERT_EQ(builder->MeshComponents().size(), 2u);
    // The texture-only component comes first although its polygon was added second: components are
    // ordered by format, not by arrival.
    EXPECT_EQ(builder->MeshComponents()[0].mMaterialIndices, (tList{2, 2, 2}));
    EXPECT_EQ(builder->MeshComponents()[1].mMaterialIndices, (tList{3, 1, 0}));
    // Element 2 has no colour and gets 0. Colour 0 appears twice because elements 0 and 3 both
    // refer to it.
    EXPECT_EQ(builder->Colors(0), (std::vector<uint32_t>{0xFF0000FF, 0x00FF00FF, 0, 0xFF0000FF}));
    ASSERT_EQ(builder->TexCoords(0).size(), 4u);
    EXPECT_EQ(builder->TexCoords(0)[3][0], 1.0f);
    EXPECT_EQ(builder->TexCoords(0)[2][0], 0.0f);
}

TEST_F(VXSGIndexedMeshCompaction, DeformationBitsFollowWeightsAndDeltasAboveTheirBounds) {
    struct Case {
        const char* name;
        std::function<void(cIndexedMeshBuilder*)> deform;
        uint32_t flags;
    };
    const auto weight = [](int32_t vertex, float value) {
        // Captured by value, because the returned function runs after this helper has returned and
        // its parameters are gone.
        return [vertex, value](cIndexedMeshBuilder* builder) {
            // The count is set first so that bone 1 exists when its influence is added.
            builder->SetNumPoseTransforms(2);
            builder->AddBoneInfluence(1, vertex, value);
        };
    };
    const auto positionDelta = [](int32_t vertex, tVector3 delta) {
        return [vertex, delta](cIndexedMeshBuilder* builder) {
            builder->SetNumMorphTargets(1);
            builder->AddMorphTargetPositionDelta(0, vertex, delta);
        };
    };
    const uint32_t normals = cIndexedMeshBuilder::kHasNormals;
    // Only a deformation that reaches a wedge of polygon {0, 1, 2} counts, and only above the
    // bound: weight 1.0 on position 3 sets nothing, while 0.0002 on position 1 sets kSkinned.
    // Indices outside the array are accepted and leave the flags alone.
    const Case cases[] = {
        {"a weight of exactly 0.0001", weight(1, 0.0001f), normals},
        {"a weight of 0.0002", weight(1, 0.0002f), normals | cIndexedMeshBuilder::kSkinned},
        {"a weight of a position no wedge uses", weight(3, 1.0f), normals},
        {"a weight of a position outside the array", weight(40, 1.0f), normals},
        {"a weight of a negative position", weight(-8, 1.0f), normals},
        {"an all-zero target", positionDelta(0, tVector3(0.0f, 0.0f, 0.0f)), normals},
        {"a delta just under the bound", positionDelta(0, tVector3(9.9e-5f, 0.0f, 0.0f)), normals},
        {"a delta above the bound", positionDelta(0, tVector3(0.0f, 1.01e-4f, 0.0f)),
         normals | cIndexedMeshBuilder::kPositionsMorph},
        {"a delta of a position outside the array", positionDelta(1000, tVector3(1.0f, 0.0f, 0.0f)), normals},
        {"a moving normal",
         [](cIndexedMeshBuilder* builder) {
             builder->SetNumMorphTargets(1);
             builder->AddMorphTargetNormalDelta(0, 0, tVector3(0.0f, 0.5f, 0.0f));
         },
         normals | cIndexedMeshBuilder::kNormalsMorph},
        {"everything",
         [&](cIndexedMeshBuilder* builder) {
             weight(2, 0.5f)(builder);
             positionDelta(2, tVector3(0.0f, 0.0f, 1.0f))(builder);
             // Relies on the call before it, which has set the number of morph targets to 1.
             builder->AddMorphTargetNormalDelta(0, 0, tVector3(0.0f, 0.5f, 0.0f));
         },
         normals | cIndexedMeshBuilder::kDeformationBits},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto builder = NewBuilder(4);
        builder->SetSubset("s");
        Polygon(builder, {0, 1, 2}, {0}, {});
        // The polygon is already closed when the deformation arrives, so its format at EndPolygon
        // cannot settle these bits.
        c.deform(builder);
        builder->End();
        ASSERT_EQ(builder->MeshComponents().size(), 1u);
        EXPECT_EQ(builder->MeshComponents()[0].mFlags, c.flags);
    }
}

TEST_F(VXSGIndexedMeshCompaction, BuildsThatKeepTheirDataMergeComponentsByFormat) {
    auto builder = NewBuilder(0);
    const char* subsets[] = {"a", "b", "c"};
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        if (round > 0) {
            builder->Begin(true);
        }
        AddVertices(builder, 4);
        builder->SetSubset(subsets[round]);
        Polygon(builder, {0, 1, 2}, {0}, {0, 1, 2});
        // The only polygon without normals goes to component 0. The polygons before and after it
        // share component 1 and, despite the interruption, one primitive of six indices.
        Polygon(builder, {0, 2, 3}, {}, {0, 2, 3});
        Polygon(builder, {3, 2, 1}, {0}, {3, 2, 1});
        builder->End();

        ASSERT_EQ(builder->MeshComponents().size(), 2u);
        EXPECT_EQ(builder->MeshComponents()[0].mFlags, cIndexedMeshBuilder::kHasTexCoord0);
        EXPECT_EQ(builder->MeshComponents()[1].mFlags,
                  cIndexedMeshBuilder::kHasTexCoord0 | cIndexedMeshBuilder::kHasNormals);
        // Every wedge still reaches its own coordinate, also through the elements of earlier builds.
        for (const cIndexedMeshBuilder::cMeshComponent& component : builder->MeshComponents()) {
            ASSERT_EQ(component.mMaterialIndices.size(), component.mNumVertices);
            for (uint32_t w = 0; w < component.mNumVertices; ++w) {
                const tVector2& coordinate = builder->TexCoords(0)[component.mMaterialIndices[w]];
                // AddVertices gave both the same x, so this holds for any numbering of wedges and
                // elements.
                EXPECT_EQ(coordinate[0], builder->Positions()[component.mPositionIndices[w]][0]);
            }
        }
    }
    // One primitive per component and subset, by component, then subset.
    struct Expected {
        int32_t subset, component;
    };
    const Expected expected[] = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}};
    ASSERT_EQ(builder->Primitives().size(), std::size(expected));
    // Tracks where the last primitive of each component stopped, since the ranges must join
    // without gaps: 0-3, 3-6, 6-9 in component 0 and 0-6, 6-12, 12-18 in component 1.
    int32_t end[2] = {0, 0};
    for (size_t p = 0; p < std::size(expected); ++p) {
        SCOPED_TRACE(p);
        const cIndexedMeshBuilder::cPrimitive& primitive = builder->Primitives()[p];
        EXPECT_EQ(primitive.mSubset, expected[p].subset);
        EXPECT_EQ(primitive.mMeshComponent, expected[p].component);
        EXPECT_EQ(primitive.mFirstIndex, end[primitive.mMeshComponent]);
        end[primitive.mMeshComponent] = primitive.mEndIndex;
    }
    EXPECT_EQ(end[0], 9);
    EXPECT_EQ(end[1], 18);
}

TEST_F(VXSGIndexedMeshCompaction, AComponentWithoutWedgesIsDroppedAndThePrimitivesRenumbered) {
    auto builder = NewBuilder(3);
    builder->SetSubset("s");
    // No index at all: a component of format 0 without wedges, sorted before the one with normals.
    builder->BeginPolygon();
    builder->EndPolygon();
    Polygon(builder, {0, 1, 2}, {0}, {});
    builder->End();
    ASSERT_EQ(builder->MeshComponents().size(), 1u);
    EXPECT_EQ(builder->MeshComponents()[0].mFlags, cIndexedMeshBuilder::kHasNormals);
    ASSERT_EQ(builder->Primitives().size(), 1u);
    // The component with normals moves from number 1 to 0 and its primitive must follow, or it
    // would point past the end of the list. The empty component's own primitive disappears with
    // it.
    EXPECT_EQ(builder->Primitives()[0].mMeshComponent, 0);
    EXPECT_EQ(builder->Primitives()[0].mEndIndex, 3);
}

} // namespace
