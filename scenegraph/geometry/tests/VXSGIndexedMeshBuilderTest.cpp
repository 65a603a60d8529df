/*
 * Drives the indexed mesh builder through its public calls and compares the arrays it stores with
 * hand-worked values. Positions, normals, colours and texture coordinates go in first; polygons
 * then refer to them by index, and ending a polygon turns its corners into wedges and triangles of
 * a mesh component, plus a primitive tying a range of triangle indices to a subset. Ending the
 * whole build regroups those primitives, so some tests look at the builder both before and after
 * that step. Morph targets, the vertex transform, restarting with kept data and rejected input are
 * covered as well.
 */
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "scenegraph/geometry/tests/VXSGIndexedMeshTestSupport.h"

namespace {

using namespace nVXSceneGraph;
using namespace nVXSGGeometryTest;

// Shared helpers for the tests below. They add only positions and polygons, so a test that wants
// normals, colours or a subset must set those up before the polygon that uses them.
class VXSGIndexedMeshBuilder : public cIndexedMeshFixture {
protected:
    // Positions (i, 0, 0) for i below `count`.
    static void AddPositions(cIndexedMeshBuilder* builder, int count) {
        for (int i = 0; i < count; ++i) {
            builder->AddPosition(tVector3(static_cast<float>(i), 0.0f, 0.0f));
        }
    }
    // Feeds one whole polygon. An empty normal list gives a component without normals, a single
    // index is one flat normal for the polygon, and otherwise there must be one index per corner
    // or the polygon is dropped.
    static void Polygon(cIndexedMeshBuilder* builder, const tList& positions, const tList& normals = {}) {
        builder->BeginPolygon();
        builder->AddPositionIndices(static_cast<uint32_t>(positions.size()), positions.data(), 0);
        builder->AddNormalIndices(static_cast<uint32_t>(normals.size()), normals.data(), 0);
        builder->EndPolygon();
    }
    // Compares with a small tolerance because transformed and normalised vectors, such as those
    // divided by the root of 5, are not exact in float.
    static void ExpectVector(const tVector3& actual, const tVector3& expected) {
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "element " << i;
        }
    }
};

// A polygon of n corners becomes n - 2 triangles (0, i, i + 1). The quad therefore gives 0 1 2 and
// 0 2 3, and the pentagon adds 0 3 4.
TEST_F(VXSGIndexedMeshBuilder, EndPolygonFansEveryPolygonAroundItsFirstCorner) {
    struct Case {
        const char* name;
        tList positions;
        tList normals;
        tList wedgeNormals;
        tList triangles;
    };
    // Triangle indices name wedges, not positions: the pentagon lists its positions backwards, yet
    // its triangles still start 0 1 2. A lone normal index is repeated for each corner. Two
    // corners leave a component with two vertices and no triangles, which is not the same as a
    // dropped polygon.
    const Case cases[] = {
        {"quad with a flat normal", {0, 1, 2, 3}, {1}, {1, 1, 1, 1}, {0, 1, 2, 0, 2, 3}},
        {"five corners with one normal each",
         {4, 3, 2, 1, 0},
         {0, 1, 2, 3, 4},
         {0, 1, 2, 3, 4},
         {0, 1, 2, 0, 2, 3, 0, 3, 4}},
        {"two corners", {0, 1}, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh builder per case keeps wedges of the previous case out of component 0.
        auto builder = NewBuilder();
        AddPositions(builder, 5);
        for (int i = 0; i < 5; ++i) {
            builder->AddNormal(tVector3(0.0f, 0.0f, 1.0f));
        }
        builder->SetSubset("subset0");
        builder->BeginPolygon();
        EXPECT_TRUE(builder->InPolygon());
        builder->AddPositionIndices(static_cast<uint32_t>(c.positions.size()), c.positions.data(), 0);
        builder->AddNormalIndices(static_cast<uint32_t>(c.normals.size()), c.normals.data(), 0);
        builder->EndPolygon();
        EXPECT_FALSE(builder->InPolygon());
        // Must stop the test on failure, since the next line takes a reference to element 0.
        ASSERT_EQ(builder->MeshComponents().size(), 1u);
        const cIndexedMeshBuilder::cMeshComponent& component = builder->MeshComponents()[0];
        EXPECT_EQ(component.mNumVertices, c.positions.size());
        EXPECT_EQ(component.mPositionIndices, c.positions);
        EXPECT_EQ(component.mNormalIndices, c.wedgeNormals);
        EXPECT_EQ(component.mFlags, c.normals.empty() ? 0u : cIndexedMeshBuilder::kHasNormals);
        EXPECT_EQ(component.mTriangleIndices, c.triangles);
    }
}

// The polygons alternate between two vertex formats and several spellings of one subset, so that
// the primitives are fragmented before End and can be seen to merge afterwards.
TEST_F(VXSGIndexedMeshBuilder, SubsetsIgnoreCaseAndPrimitivesFollowComponentAndSubset) {
    auto builder = NewBuilder();
    AddPositions(builder, 3);
    builder->AddNormal(tVector3(0.0f, 0.0f, 1.0f));
    // Before any subset: a primitive that End drops with its triangle.
    Polygon(builder, {0, 1, 2});
    builder->SetSubset("subset0");
    Polygon(builder, {0, 1, 2}, {0});
    Polygon(builder, {0, 1, 2});
    builder->SetSubset("Subset0");
    Polygon(builder, {0, 1, 2}, {0});
    builder->SetSubset("other");
    Polygon(builder, {0, 1, 2});
    builder->SetSubset("SUBSET0");
    Polygon(builder, {0, 1, 2});
    // The first spelling is the one kept, and subsets are numbered in order of first use;
    // "Subset0" and "SUBSET0" both find index 0.
    EXPECT_EQ(builder->Subsets(), (std::vector<std::string>{"subset0", "other"}));

    // Component 0 has no normals, component 1 has; every change opens a primitive.
    struct Open {
        int32_t subset, component, first, end;
    };
    // First and end count within the component's own triangle indices, which is why component 1
    // starts again at 0. Subset -1 means none was set yet. An end of -1 marks the primitive still
    // open; the earlier ones were closed when the next one opened.
    const Open opened[] = {{-1, 0, 0, 3}, {0, 1, 0, 3}, {0, 0, 3, 6},
                           {0, 1, 3, 6},  {1, 0, 6, 9}, {0, 0, 9, -1}};
    ASSERT_EQ(builder->Primitives().size(), std::size(opened));
    for (size_t p = 0; p < std::size(opened); ++p) {
        SCOPED_TRACE(p);
        const cIndexedMeshBuilder::cPrimitive& primitive = builder->Primitives()[p];
        EXPECT_EQ(primitive.mSubset, opened[p].subset);
        EXPECT_EQ(primitive.mMeshComponent, opened[p].component);
        EXPECT_EQ(primitive.mFirstIndex, opened[p].first);
        EXPECT_EQ(primitive.mEndIndex, opened[p].end);
    }

    builder->End();
    EXPECT_FALSE(builder->InBegin());
    // Ordered by component, then subset. In component 0, the subset 0 ranges 3-6 and 9-12 join
    // into 0-6, the "other" triangle moves behind them to 6-9, and the range 0-3 without a subset
    // disappears. In component 1 the ranges 0-3 and 3-6 become one.
    const Open regrouped[] = {{0, 0, 0, 6}, {1, 0, 6, 9}, {0, 1, 0, 6}};
    ASSERT_EQ(builder->Primitives().size(), std::size(regrouped));
    for (size_t p = 0; p < std::size(regrouped); ++p) {
        SCOPED_TRACE(p);
        const cIndexedMeshBuilder::cPrimitive& primitive = builder->Primitives()[p];
        EXPECT_EQ(primitive.mSubset, regrouped[p].subset);
        EXPECT_EQ(primitive.mMeshComponent, regrouped[p].component);
        EXPECT_EQ(primitive.mFirstIndex, regrouped[p].first);
        EXPECT_EQ(primitive.mEndIndex, regrouped[p].end);
    }
    // The triangle before any subset is gone; equal corners became one wedge per component.
    EXPECT_EQ(builder->MeshComponents()[0].mTriangleIndices.size(), 9u);
    // Three polygons over the same three positions remain here, so nine triangle indices share
    // three wedges.
    EXPECT_EQ(builder->MeshComponents()[0].mNumVertices, 3u);
}

// The initialisers run alpha, red, green, blue, while the packed word runs red, green, blue, alpha
// from the top byte down.
TEST_F(VXSGIndexedMeshBuilder, ColoursPackToTheNearestStepClampedRedInTheTopByte) {
    struct Case {
        nVXGraphic4::cColorARGB color;
        uint32_t packed;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // A channel is scaled by 256, rounded, then clamped to 0-255: 1.0 gives 256 and is cut to FF,
    // 0.25 gives 64 or 40 hex. In the last case red 127.5 rounds to 80 hex, blue 0.5 to 01 and
    // alpha 254.4 to FE. A scale of 255 would turn that red into 7F.
    const Case cases[] = {
        {{1.0f, 1.0f, 0.5f, 0.0f}, 0xFF8000FF},
        {{0.0f, 2.0f, -1.0f, 0.25f}, 0xFF004000},
        // Halves round away from zero; NaN packs as 0.
        {{254.4f / 256.0f, 127.5f / 256.0f, nan, 1.0f / 512.0f}, 0x800001FE},
    };
    auto builder = NewBuilder();
    for (const Case& c : cases) {
        builder->AddColor(c.color, 1);
    }
    ASSERT_EQ(builder->Colors(1).size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(builder->Colors(1)[i], cases[i].packed) << std::hex << builder->Colors(1)[i];
    }
    // Colours are counted per channel, so filling channel 1 leaves channel 0 empty.
    EXPECT_EQ(builder->NumColors(1), 3u);
    EXPECT_EQ(builder->NumColors(0), 0u);
    // A channel past the last is ignored.
    builder->AddColor(cases[0].color, 2);
    builder->AddTexCoord(tVector2(1.0f, 1.0f), 4);
    EXPECT_EQ(builder->NumColors(2), 0u);
    EXPECT_EQ(builder->NumTexCoords(4), 0u);
}

// After Begin(true) the counts and indices seen by the caller start at the new data, while the
// stored arrays keep growing behind them.
TEST_F(VXSGIndexedMeshBuilder, BeginKeepingDataCountsAndIndexesFromTheNewData) {
    auto builder = NewBuilder();
    AddPositions(builder, 3);
    builder->SetSubset("a");
    Polygon(builder, {0, 1, 2});
    builder->End();
    builder->Begin(true);
    EXPECT_TRUE(builder->InBegin());
    EXPECT_EQ(builder->NumPositions(), 0u);
    builder->AddPosition(tVector3(7.0f, 0.0f, 0.0f));
    builder->AddPosition(tVector3(8.0f, 0.0f, 0.0f));
    EXPECT_EQ(builder->NumPositions(), 2u);
    builder->BeginPolygon();
    // Three positions were kept, so 3 is added to each index: 0 and 1 become 3 and 4, and -3
    // reaches back to the kept position 0.
    builder->AddElementIndex(cIIndexedMeshBuilder::kPositionElement, 0);
    builder->AddElementIndex(cIIndexedMeshBuilder::kPositionElement, 1);
    builder->AddPositionIndex(-3);
    builder->EndPolygon();
    // A new component since Begin, even of the same format.
    ASSERT_EQ(builder->MeshComponents().size(), 2u);
    EXPECT_EQ(builder->MeshComponents()[1].mPositionIndices, (tList{3, 4, 0}));
    builder->End();
    // Merged with the first component by format; wedges are shared only within one Begin.
    ASSERT_EQ(builder->MeshComponents().size(), 1u);
    // Position 0 appears twice because the wedge from the first Begin is not reused. The second
    // group also comes out as 0, 3, 4 instead of its corner order 3, 4, 0, so code must not rely
    // on wedge order surviving End.
    EXPECT_EQ(builder->MeshComponents()[0].mPositionIndices, (tList{0, 1, 2, 0, 3, 4}));
    EXPECT_EQ(builder->Positions().size(), 5u);

    // Dropping the data keeps the current subset: a polygon right after it still gets a primitive.
    builder->Begin(false);
    EXPECT_EQ(builder->Positions().size(), 0u);
    EXPECT_TRUE(builder->Subsets().empty());
    AddPositions(builder, 3);
    Polygon(builder, {0, 1, 2});
    ASSERT_EQ(builder->Primitives().size(), 1u);
    EXPECT_EQ(builder->Primitives()[0].mSubset, 0);
}

// The transform must be set before the data is added, as values are stored already transformed.
TEST_F(VXSGIndexedMeshBuilder, TheVertexTransformMovesPositionsNormalsAndDeltas) {
    auto builder = NewBuilder();
    nVXCompGeom::cAffineTransform transform;
    transform.SetScale(2.0f, 1.0f, 1.0f);
    transform.SetTranslation(tVector3(0.0f, 0.0f, 5.0f));
    builder->SetVertexTransform(transform);
    builder->AddPosition(tVector3(1.0f, 1.0f, 1.0f));
    // The plane x = y stretched along x becomes 2y = x: its normal turns towards y.
    builder->AddNormal(tVector3(1.0f, -1.0f, 0.0f));
    ExpectVector(builder->Positions()[0], tVector3(2.0f, 1.0f, 6.0f));
    // Normals use the inverse transpose: (1, -1, 0) becomes (0.5, -1, 0), and normalising that
    // gives (1, -2, 0) over the root of 5.
    const float root5 = std::sqrt(5.0f);
    ExpectVector(builder->Normals()[0], tVector3(1.0f / root5, -2.0f / root5, 0.0f));

    builder->SetNumMorphTargets(1);
    // An absolute target position is transformed and then stored as a delta from the base vertex:
    // (1, 2, 1) moves to (2, 2, 6), less the stored (2, 1, 6) leaves (0, 1, 0).
    builder->AddMorphTargetPosition(0, 0, tVector3(1.0f, 2.0f, 1.0f));
    builder->AddMorphTargetPositionDelta(0, 0, tVector3(1.0f, 1.0f, 0.0f));
    const cIndexedMeshBuilder::cMorphTarget& target = builder->MorphTargets()[0];
    ASSERT_EQ(target.mPositionDeltas.size(), 2u);
    ExpectVector(target.mPositionDeltas[0], tVector3(0.0f, 1.0f, 0.0f));
    // A delta moves by the linear part only.
    ExpectVector(target.mPositionDeltas[1], tVector3(2.0f, 1.0f, 0.0f));

    // Normal deltas go through the normal transform; the plural form divides by the length of its first
    // column (here 0.5), the singular form does not.
    const tVector3 delta[] = {tVector3(1.0f, 0.0f, 0.0f)};
    const int32_t vertex[] = {0};
    // The plural call comes first because it replaces the target's list; after the singular call
    // it would wipe that entry. Argument order differs too: count, deltas, vertices here, but
    // vertex then delta in the singular form.
    builder->AddMorphTargetNormalDeltas(0, 1, delta, vertex);
    builder->AddMorphTargetNormalDelta(0, 0, delta[0]);
    ASSERT_EQ(target.mNormalDeltas.size(), 2u);
    ExpectVector(target.mNormalDeltas[0], tVector3(1.0f, 0.0f, 0.0f));
    ExpectVector(target.mNormalDeltas[1], tVector3(0.5f, 0.0f, 0.0f));
}

// A builder straight from its creation function has not begun, so Begin has to be called on it
// before building.
TEST_F(VXSGIndexedMeshBuilder, IsMadeByItsClassAndAnswersItsInterface) {
    cKJAutoRefCount<cIVXUnknown> made(VXCOM_nVXSceneGraph_CreatecIndexedMeshBuilder());
    EXPECT_EQ(VXCOM_nVXSceneGraph_cIndexedMeshBuilderCLSID(), 0x9BFFC10Du);
    cKJAutoRefCount<cIIndexedMeshBuilder> builder;
    ASSERT_TRUE(made->QueryInterface(cIIndexedMeshBuilder::kIID, builder.AsPPVoidParam()));
    EXPECT_STREQ(builder->BuilderTypeName(), "IndexedMeshBuilder");
    EXPECT_FALSE(builder->InBegin());
    builder->Begin(false);
    EXPECT_TRUE(builder->InBegin());
    cKJAutoRefCount<cIGeometryBuilder> base;
    ASSERT_TRUE(builder->QueryInterface(cIGeometryBuilder::kIID, base.AsPPVoidParam()));
    // Querying for the base interface must yield the same pointer as the static cast, so that both
    // routes reach one base subobject.
    EXPECT_EQ(static_cast<cIGeometryBuilder*>(builder.operator->()), base.operator->());
}

TEST_F(VXSGIndexedMeshBuilder, PluralDeltasReplaceAndSingularDeltasAppend) {
    auto builder = NewBuilder();
    AddPositions(builder, 4);
    builder->AddNormal(tVector3(0.0f, 0.0f, 1.0f));
    builder->SetNumMorphTargets(2);
    builder->SetMorphTargetName(1, "group", "channel");
    const tVector3 first[] = {tVector3(1.0f, 0.0f, 0.0f), tVector3(2.0f, 0.0f, 0.0f)};
    const int32_t firstVertices[] = {0, 1};
    const tVector3 second[] = {tVector3(0.0f, 3.0f, 0.0f)};
    const int32_t secondVertices[] = {3};
    builder->AddMorphTargetPositionDeltas(1, 2, first, firstVertices);
    builder->AddMorphTargetPositionDeltas(1, 1, second, secondVertices);
    builder->AddMorphTargetPositionDelta(1, 2, tVector3(0.0f, 0.0f, 4.0f));
    builder->AddMorphTargetNormalDeltas(1, 1, second, firstVertices);
    builder->AddMorphTargetNormalDeltas(1, 1, first, firstVertices);
    builder->AddMorphTargetNormalDelta(1, 0, tVector3(0.0f, 1.0f, 0.0f));
    const cIndexedMeshBuilder::cMorphTarget& target = builder->MorphTargets()[1];
    EXPECT_EQ(target.mGroupName, "group");
    EXPECT_EQ(target.mChannelName, "channel");
    // Vertices 0 and 1 were replaced by 3, then the singular call appended 2.
    EXPECT_EQ(target.mPositionIndices, (tList{3, 2}));
    ASSERT_EQ(target.mPositionDeltas.size(), 2u);
    ExpectVector(target.mPositionDeltas[0], tVector3(0.0f, 3.0f, 0.0f));
    ExpectVector(target.mPositionDeltas[1], tVector3(0.0f, 0.0f, 4.0f));
    // Vertex 0 is listed twice: appending does not look for an existing delta of the same vertex.
    EXPECT_EQ(target.mNormalIndices, (tList{0, 0}));
    ASSERT_EQ(target.mNormalDeltas.size(), 2u);
    ExpectVector(target.mNormalDeltas[0], tVector3(1.0f, 0.0f, 0.0f));
    EXPECT_TRUE(builder->MorphTargets()[0].mPositionIndices.empty());
    // Targets and bones past their counts are ignored.
    builder->AddMorphTargetPositionDelta(2, 0, tVector3(1.0f, 0.0f, 0.0f));
    builder->AddBoneInfluence(0, 0, 1.0f);
    EXPECT_EQ(builder->NumMorphTargets(), 2u);
    EXPECT_EQ(builder->NumPoseTransforms(), 0u);
}

// Covers both ways to fail, a list whose length fits neither one-for-all nor one-per-corner, and
// an index outside its array. Either way the whole polygon is discarded, not just the bad corner.
TEST_F(VXSGIndexedMeshBuilder, EndPolygonDropsAPolygonWhoseListsDoNotFit) {
    struct Case {
        const char* name;
        tList positions;
        tList normals;
        tList texCoords;
    };
    // Valid indices here are 0 to 3 for positions, 0 and 1 for normals, and 0 for texture
    // coordinates. With no data kept from an earlier Begin, -1 has nothing to reach back to.
    const Case cases[] = {
        {"two normals for three corners", {0, 1, 2}, {0, 1}, {}},
        {"a position past the array", {0, 1, 4}, {}, {}},
        {"a position before the array", {0, -1, 2}, {}, {}},
        {"a normal past the array", {0, 1, 2}, {0, 0, 2}, {}},
        {"a texture index past the array", {0, 1, 2}, {}, {1}},
        {"four texture indices for three corners", {0, 1, 2}, {}, {0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto builder = NewBuilder();
        AddPositions(builder, 4);
        builder->AddNormal(tVector3(0.0f, 0.0f, 1.0f));
        builder->AddNormal(tVector3(0.0f, 1.0f, 0.0f));
        builder->AddTexCoord(tVector2(0.0f, 0.0f), 0);
        builder->SetSubset("s");
        builder->BeginPolygon();
        builder->AddPositionIndices(static_cast<uint32_t>(c.positions.size()), c.positions.data(), 0);
        builder->AddNormalIndices(static_cast<uint32_t>(c.normals.size()), c.normals.data(), 0);
        builder->AddTexCoordIndices(static_cast<uint32_t>(c.texCoords.size()), c.texCoords.data(), 0, 0);
        builder->EndPolygon();
        EXPECT_FALSE(builder->InPolygon());
        // Nothing may be left behind, not even an empty component or primitive, so the checks have
        // to pass before either is created.
        EXPECT_TRUE(builder->MeshComponents().empty());
        EXPECT_TRUE(builder->Primitives().empty());
        // The dropped polygon's indices do not leak into the next one.
        Polygon(builder, {1, 2, 3});
        ASSERT_EQ(builder->MeshComponents().size(), 1u);
        EXPECT_EQ(builder->MeshComponents()[0].mPositionIndices, (tList{1, 2, 3}));
        // Zero flags show that the rejected normal and texture indices were cleared along with the
        // positions.
        EXPECT_EQ(builder->MeshComponents()[0].mFlags, 0u);
    }
}

} // namespace
