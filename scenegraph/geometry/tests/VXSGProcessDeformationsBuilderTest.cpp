/*
 * Tests the builder that turns sparse per-bone weight arrays and per-target morph deltas into
 * packed per-vertex arrays, and splits skinned primitives so that each uses a limited set of
 * bones. The fixture's helpers build a small container, a test runs either the whole builder or
 * one of its steps, and other helpers read the resulting arrays back by identifier, set and type.
 * Bone and target numbers are packed four to a 32-bit word, lowest byte first. After a split, the
 * bone bytes index the primitive's own bone list instead of the container's poses.
 */
#include "scenegraph/geometry/VXSGProcessDeformationsBuilder.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "scenegraph/geometry/tests/VXSGGeometryTestSupport.h"
#include "scenegraph/util/KJSceneGraphElementAccess.h"
#include "text/VXAny.h"
#include "text/VXPropertyManager.h"

namespace {

using namespace nVXSceneGraph;
using namespace nVXSGGeometryTest;
using tBuilder = cProcessDeformationsBuilder;

// Identifier of the position array. Mesh adds this array first, so the tests can also reach it as
// element array 0.
constexpr uint32_t kPos = 0x5B830781;

// Holds one builder for the test and the helpers that make its input and read its output. A
// property manager exists only once a test calls Set, so the other tests run on the builder's
// default limits.
class VXSGProcessDeformationsBuilder : public cBuilderFixture {
protected:
    // One mesh component of `n` vertices over positions (i, 0, 0) with an explicit position list, and
    // `poses` pose transforms.
    static cKJAutoRefCount<cGeometryDataContainer> Mesh(uint32_t n, uint32_t poses) {
        // Vertex i names position i, and x equals i, so a vertex can still be traced to its origin
        // after a split has renumbered it. The list is 16 bits wide, which bounds n.
        auto container = NewContainer();
        std::vector<float> points;
        std::vector<uint16_t> list;
        for (uint32_t i = 0; i < n; ++i) {
            points.insert(points.end(), {float(i), 0.0f, 0.0f});
            list.push_back(static_cast<uint16_t>(i));
        }
        const uint32_t array = container->AddElementArray(kPos, 0, kGDVector3f, kGDPositionClass);
        container->SetElementArrayData(array, n, points.data(), 4 * uint32_t(points.size()), nullptr, 0);
        const uint32_t component = container->AddMeshComponent();
        container->SetMeshComponentNumVertices(component, n);
        container->SetVertexElementIndices(component, kGDPositionClass, list.data(), n);
        container->AddVertexFormatComponent(component, array);
        // The number of poses selects the path: with none, ProcessGeometryData keeps the component
        // and its primitives in place, and with some it splits the skinned ones.
        for (uint32_t i = 0; i < poses; ++i) {
            container->AddPoseTransform(nVXCompGeom::cOrthogonalTransform());
        }
        return container;
    }
    // A sparse source array of the component: one value per named position.
    static void Sparse(cGeometryDataContainer* container, uint32_t component, uint32_t identifier,
                       uint32_t set, tGDDataType type, const std::vector<float>& values,
                       const std::vector<uint16_t>& at) {
        // The component's vertex count must be set before this call, because it becomes the
        // array's element count. `values` holds one float or three for each entry of `at`,
        // depending on the type, and positions not named in `at` have no value.
        const uint32_t array = container->AddElementArray(identifier, set, type, kGDPositionClass);
        const uint32_t positions = container->MeshComponentInfo(component).numVertices;
        container->SetElementArrayData(array, positions, values.data(), 4 * uint32_t(values.size()),
                                       at.data(), uint32_t(at.size()));
        container->AddVertexFormatComponent(component, array);
    }
    static void Weights(cGeometryDataContainer* container, uint32_t bone, const std::vector<float>& weights,
                        const std::vector<uint16_t>& at, uint32_t component = 0) {
        // The set number of a weight array is its bone, so there is one array per bone.
        Sparse(container, component, tBuilder::kBoneWeightArrayID, bone, kGDFloat, weights, at);
    }
    static void Triangles(cGeometryDataContainer* container, const std::vector<uint16_t>& indices,
                          uint32_t component = 0, const char* name = "body") {
        // The closing 3 is the alpha sort hint, which a later test expects to find unchanged on
        // the split primitive.
        const uint32_t primitive = container->AddPrimitive(kGDTriangleList, name, component, 3);
        container->SetPrimitiveVertexIndices(primitive, indices.data(), uint32_t(indices.size()));
    }
    static cGDElementArrayInfo Array(const cIGeometryDataContainer* container, uint32_t component,
                                     uint32_t identifier, uint32_t set, tGDDataType type) {
        // The type is part of the lookup, so an array stored with another type counts as missing.
        // Words and Floats turn a missing array into an empty vector, which fails any comparison
        // with expected values.
        return nKJSceneGraph::ElementArrayInfoByVertexFormatComponent(container, component, identifier, set,
                                                                      type);
    }
    static std::vector<uint32_t> Words(const cIGeometryDataContainer* container, uint32_t component,
                                       uint32_t identifier) {
        const cGDElementArrayInfo info = Array(container, component, identifier, 0, kGDUInt32);
        return info.index == nKJSceneGraph::kNoElementArray ? std::vector<uint32_t>()
                                                            : Collect(container->IntElements(info.index));
    }
    static std::vector<float> Floats(const cIGeometryDataContainer* container, uint32_t component,
                                     uint32_t identifier, uint32_t set, tGDDataType type) {
        const cGDElementArrayInfo info = Array(container, component, identifier, set, type);
        return info.index == nKJSceneGraph::kNoElementArray ? std::vector<float>()
                                                            : Collect(container->FloatElements(info.index));
    }
    static void ExpectFloats(const std::vector<float>& actual, const std::vector<float>& expected) {
        // The sizes are asserted first because the loop indexes both vectors by the actual size.
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t i = 0; i < actual.size(); ++i) {
            EXPECT_NEAR(actual[i], expected[i], 1e-6f) << "value " << i;
        }
    }
    template <typename Any, typename T> void Set(const char* key, T value) {
        // The manager is made and registered once, and later calls only change values in it. A
        // value stays set for the rest of the test, so a case that needs the default has to run
        // before the first call.
        if (mProperties == nullptr) {
            mProperties = new cVXPropertyManager();
            ASSERT_TRUE(mFramework.AddSystemService(mProperties));
        }
        mProperties->SetValue(ibasic_string<char>(key), Any(value));
    }
    void TearDown() override {
        // The fixture's own reference to the manager is released before the base class tears down.
        mProperties = nullptr;
        cBuilderFixture::TearDown();
    }

    // The five-influence vertex 0 of a triangle whose other two corners follow bone 3 alone.
    static cKJAutoRefCount<cGeometryDataContainer> FiveInfluences() {
        auto container = Mesh(3, 5);
        // The weights of vertex 0 add up to 1. Dropping the smallest, 0.04 of bone 2, leaves 0.96,
        // the divisor that the tests rely on.
        Weights(container, 0, {0.06f}, {0});
        Weights(container, 1, {0.3f}, {0});
        Weights(container, 2, {0.04f}, {0});
        Weights(container, 3, {0.4f, 1.0f, 1.0f}, {0, 1, 2});
        Weights(container, 4, {0.2f}, {0});
        Triangles(container, {0, 1, 2});
        return container;
    }

    cKJAutoRefCount<cVXPropertyManager> mProperties;
    cKJAutoRefCount<tBuilder> mBuilder{new tBuilder()};
};

TEST_F(VXSGProcessDeformationsBuilder, TheSkinningStepKeepsFourInfluencesAndStoresThreeWeights) {
    auto container = FiveInfluences();
    // This runs the skinning step alone, so the words still hold the container's bone numbers and
    // no primitive has been split.
    mBuilder->BuildPerElementInfluences(container);
    // Descending weight: bones 3, 1, 4, 0; the fifth is past the four slots. Each is divided by 0.96.
    const std::vector<uint32_t> words = Words(container, 0, tBuilder::kBoneWordID);
    // Vertex 0 packs bones 3, 1, 4 and 0 from the low byte up: 03, 01, 04, 00. The byte FF marks
    // an empty slot, as in the other two vertices, which have one influence.
    EXPECT_EQ(words, (std::vector<uint32_t>{0x00040103, 0xFFFFFF03, 0xFFFFFF03}));
    // 0.4, 0.3 and 0.2 over 0.96 are stored. The fourth share, 0.06 / 0.96 = 0.0625, is not, but
    // it equals 1 minus the other three.
    ExpectFloats(Floats(container, 0, tBuilder::kWeightsID, 0, kGDVector3f),
                 {0.41666667f, 0.3125f, 0.20833333f, 1, 0, 0, 1, 0, 0});
}

TEST_F(VXSGProcessDeformationsBuilder, TheSplitReplacesTheLastWeightByWhatTheOthersLeave) {
    auto container = FiveInfluences();
    mBuilder->ProcessGeometryData(container);
    ASSERT_EQ(container->NumPrimitives(), 1u);
    ASSERT_EQ(container->NumMeshComponents(), 1u);
    // The third bone gets 1 - 0.41666667 - 0.3125; the fourth is not used. Local bones follow the
    // triangle's bones in ascending order: 1, 3, 4.
    EXPECT_EQ(Collect(container->PrimitiveBoneRemappingIndices(0)), (std::vector<uint16_t>{1, 3, 4}));
    // Bones 3, 1 and 4 sit at places 1, 0 and 2 of the list {1, 3, 4}, which gives the bytes 01,
    // 00, 02 and an empty slot.
    EXPECT_EQ(Words(container, 0, tBuilder::kBoneWordID),
              (std::vector<uint32_t>{0xFF020001, 0xFFFFFF01, 0xFFFFFF01}));
    ExpectFloats(Floats(container, 0, tBuilder::kWeightsID, 0, kGDVector3f),
                 {0.41666667f, 0.3125f, 0.27083333f, 1, 0, 0, 1, 0, 0});
    EXPECT_EQ(container->PrimitiveInfo(0).alphaSortHint, 3);
    EXPECT_STREQ(container->PrimitiveInfo(0).name, "body");
    // The sources are gone; positions are still reached through the component's list.
    EXPECT_EQ(Array(container, 0, tBuilder::kBoneWeightArrayID, 3, kGDFloat).index,
              nKJSceneGraph::kNoElementArray);
    EXPECT_EQ(Collect(container->VertexElementIndices(0, kGDPositionClass)),
              (std::vector<uint16_t>{0, 1, 2}));

    // A stored weight below the threshold is not registered: its share goes to the last influence.
    auto small = FiveInfluences();
    // The format is recorded before the skinning step adds its word and weight arrays to it, so it
    // lists the positions and the five source arrays. SplitMesh takes one such list per component.
    std::vector<std::vector<uint16_t>> formats = {Collect(small->VertexFormatElementArrayIndices(0))};
    mBuilder->BuildPerElementInfluences(small);
    const uint32_t weights = Array(small, 0, tBuilder::kWeightsID, 0, kGDVector3f).index;
    // Only the weights are replaced; the words still name bones 3, 1, 4 and 0 for vertex 0. Bone 1
    // now has 0.005 and drops out, so bone 4 becomes the last influence and gets 1 - 0.6 = 0.4
    // instead of its stored 0.2.
    const float stored[] = {0.6f, 0.005f, 0.2f, 1, 0, 0, 1, 0, 0};
    small->SetElementArrayData(weights, 3, stored, sizeof stored, nullptr, 0);
    auto target = NewContainer();
    mBuilder->SplitMesh(small, formats, target);
    ASSERT_EQ(target->NumPrimitives(), 1u);
    EXPECT_EQ(Collect(target->PrimitiveBoneRemappingIndices(0)), (std::vector<uint16_t>{3, 4}));
    // With the list {3, 4}, bone 3 is local 0 and bone 4 is local 1. Bone 1 leaves no gap: the
    // second slot is taken by bone 4.
    EXPECT_EQ(Words(target, 0, tBuilder::kBoneWordID),
              (std::vector<uint32_t>{0xFFFF0100, 0xFFFFFF00, 0xFFFFFF00}));
    ExpectFloats(Floats(target, 0, tBuilder::kWeightsID, 0, kGDVector3f), {0.6f, 0.4f, 0, 1, 0, 0, 1, 0, 0});
}

TEST_F(VXSGProcessDeformationsBuilder, SkinnedPrimitivesSplitUnderTheBoneBudget) {
    struct Case {
        uint32_t bones;
        uint32_t triangles;
        uint32_t primitives;
    };
    // Vertex i follows bone i % bones alone; each triangle has three vertices of its own.
    const Case cases[] = {{59, 20, 1}, {60, 20, 2}, {100, 34, 2}};
    // A bone list holds at most 59 entries. With 59 bones, 20 triangles fit one list, as vertex 59
    // returns to bone 0. With 60, each triangle brings three bones of its own: 19 triangles use 57
    // and the twentieth would make 60, so a second primitive is needed. With 100 bones, one list
    // cannot hold them, but two can.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bones);
        const uint32_t n = 3 * c.triangles;
        auto container = Mesh(n, c.bones);
        // Turns the rule "vertex v follows bone v % bones" round into one vertex list per bone,
        // the form that the weight arrays need.
        std::vector<std::vector<uint16_t>> at(c.bones);
        for (uint32_t v = 0; v < n; ++v) {
            at[v % c.bones].push_back(static_cast<uint16_t>(v));
        }
        for (uint32_t bone = 0; bone < c.bones; ++bone) {
            Weights(container, bone, std::vector<float>(at[bone].size(), 1.0f), at[bone]);
        }
        std::vector<uint16_t> indices;
        for (uint32_t v = 0; v < n; ++v) {
            indices.push_back(static_cast<uint16_t>(v));
        }
        Triangles(container, indices);
        mBuilder->ProcessGeometryData(container);
        ASSERT_EQ(container->NumPrimitives(), c.primitives);
        std::set<uint16_t> all;
        uint32_t triangles = 0;
        for (uint32_t p = 0; p < container->NumPrimitives(); ++p) {
            const cGDPrimitiveInfo info = container->PrimitiveInfo(p);
            const std::vector<uint16_t> palette = Collect(container->PrimitiveBoneRemappingIndices(p));
            EXPECT_LE(palette.size(), 59u);
            all.insert(palette.begin(), palette.end());
            triangles += info.numVertexIndices / 3;
            // Every split vertex still names its own position and, through the palette, its own bone.
            const std::vector<uint16_t> positions =
                Collect(container->VertexElementIndices(info.meshComponentIndex, kGDPositionClass));
            const std::vector<uint32_t> words =
                Words(container, info.meshComponentIndex, tBuilder::kBoneWordID);
            ASSERT_EQ(words.size(), positions.size());
            // The low byte is the single influence, an index into the primitive's bone list, and
            // the upper three bytes are empty slots. Since a position's number is its original
            // vertex number, position % bones gives the bone it must lead to.
            for (size_t j = 0; j < words.size(); ++j) {
                ASSERT_LT(words[j] & 0xFF, palette.size());
                EXPECT_EQ(palette[words[j] & 0xFF], positions[j] % c.bones);
                EXPECT_EQ(words[j] >> 8, 0xFFFFFFu);
            }
        }
        // The lists together must cover all bones, and the triangle counts must add up to the
        // input, so a triangle lost or doubled by the split shows here.
        EXPECT_EQ(all.size(), c.bones);
        EXPECT_EQ(triangles, c.triangles);
    }
}

TEST_F(VXSGProcessDeformationsBuilder, AVertexWithoutWeightsFollowsTheFirstArraysBone) {
    auto container = Mesh(3, 2);
    Weights(container, 0, {0.5f}, {0});
    Weights(container, 1, {0.5f, 1.0f}, {0, 1});
    mBuilder->BuildPerElementInfluences(container);
    // Vertex 0 has equal weights, and bone 0, whose array was added first, comes first. Vertex 2
    // is in neither array and gets bone 0 with full weight, so its weights still add up to 1.
    EXPECT_EQ(Words(container, 0, tBuilder::kBoneWordID),
              (std::vector<uint32_t>{0xFFFF0100, 0xFFFFFF01, 0xFFFFFF00}));
    // At most two influences per vertex occur here, and the weights are stored as two floats
    // instead of three.
    ExpectFloats(Floats(container, 0, tBuilder::kWeightsID, 0, kGDVector2f), {0.5f, 0.5f, 1, 0, 1, 0});
}

TEST_F(VXSGProcessDeformationsBuilder, NoInfluencesLeaveZeroWeightsAndEmptySlots) {
    Set<AnyUint32>("geomMaxBoneInfluencesPerVertex", uint32_t(0));
    auto container = FiveInfluences();
    mBuilder->BuildPerElementInfluences(container);
    // The arrays are still made under a limit of 0. Expecting three words and nine floats proves
    // this, since a missing array would read back as empty.
    EXPECT_EQ(Words(container, 0, tBuilder::kBoneWordID), (std::vector<uint32_t>(3, 0xFFFFFFFF)));
    ExpectFloats(Floats(container, 0, tBuilder::kWeightsID, 0, kGDVector3f), std::vector<float>(9, 0.0f));
}

TEST_F(VXSGProcessDeformationsBuilder, DeltaLayersKeepTheLargestDeltasUnderTheSetting) {
    struct Case {
        const char* name;
        bool set;
        int32_t maxDeltas;
        uint32_t layers;
    };
    // The default case has to come first, because the property cannot be unset once Set has run.
    // The same builder serves all cases, so a changed setting must take effect on the next run. A
    // negative value acts like the default, and 10 is still held to four layers.
    const Case cases[] = {
        {"default", false, 0, 4}, {"negative", true, -1, 4}, {"ten", true, 10, 4}, {"two", true, 2, 2}};
    // Vertex 0 moves in six targets by 0.5, 3, 1, 6, 2 and 4 along x; vertex 1 moves only in target 2, by
    // less than the threshold, and vertex 2 not at all.
    const float sizes[] = {0.5f, 3.0f, 1.0f, 6.0f, 2.0f, 4.0f};
    // Targets by falling delta: 6, 4, 3 and 2. Targets 2 and 0, with 1 and 0.5, are past the
    // fourth layer.
    const uint32_t order[] = {3, 5, 1, 4};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.set) {
            Set<AnySint32>("geomMaxMorphTargetDeltasPerVertex", c.maxDeltas);
        }
        auto container = Mesh(3, 0);
        for (uint32_t t = 0; t < 6; ++t) {
            container->AddMorphTargetInfo("group", ("t" + std::to_string(t)).c_str());
            if (t == 2) {
                Sparse(container, 0, tBuilder::kMorphPositionDeltaArrayID, t, kGDVector3f,
                       {sizes[t], 0, 0, 0.0005f, 0, 0}, {0, 1});
            } else {
                Sparse(container, 0, tBuilder::kMorphPositionDeltaArrayID, t, kGDVector3f, {sizes[t], 0, 0},
                       {0});
            }
        }
        Triangles(container, {0, 1, 2});
        mBuilder->ProcessGeometryData(container);
        uint32_t expectedWord = 0;
        for (uint32_t k = 0; k < c.layers; ++k) {
            // Layer k puts its target into byte k: four layers give 0x04010503, two give 0x0503.
            expectedWord |= order[k] << (8 * k);
            ExpectFloats(Floats(container, 0, tBuilder::kPositionDeltaID, k, kGDVector3f),
                         {sizes[order[k]], 0, 0, 0, 0, 0, 0, 0, 0});
        }
        EXPECT_EQ(Array(container, 0, tBuilder::kPositionDeltaID, c.layers, kGDVector3f).index,
                  nKJSceneGraph::kNoElementArray);
        // An unused target byte is 0, unlike the FF of an empty bone slot. It reads the same as
        // target 0, but the deltas in those layers are zero.
        EXPECT_EQ(Words(container, 0, tBuilder::kTargetWordID), (std::vector<uint32_t>{expectedWord, 0, 0}));
        // Without poses the component and primitive stay; only the sources go.
        EXPECT_EQ(container->NumElementArrays(), 1 + c.layers + 1);
        EXPECT_EQ(Collect(container->PrimitiveVertexIndices(0)), (std::vector<uint16_t>{0, 1, 2}));
    }
}

TEST_F(VXSGProcessDeformationsBuilder, NormalDeltasFollowTheirLayersAndTinyDeltasAddNothing) {
    auto container = Mesh(2, 0);
    container->AddMorphTargetInfo("g", "a");
    container->AddMorphTargetInfo("g", "b");
    // Target 0 moves vertex 0's normal only, target 1 its position: the position delta is the larger.
    Sparse(container, 0, tBuilder::kMorphNormalDeltaArrayID, 0, kGDVector3f, {0, 0, 100}, {0});
    Sparse(container, 0, tBuilder::kMorphPositionDeltaArrayID, 1, kGDVector3f, {0, 0.2f, 0}, {0});
    mBuilder->ProcessGeometryData(container);
    // Target 1 takes layer 0 and target 0 layer 1, so the low byte is 1 and the next is 0. The
    // normal delta of 100 does not count in this order; the position delta of 0.2 ranks first.
    EXPECT_EQ(Words(container, 0, tBuilder::kTargetWordID), (std::vector<uint32_t>{0x0001, 0}));
    ExpectFloats(Floats(container, 0, tBuilder::kPositionDeltaID, 0, kGDVector3f), {0, 0.2f, 0, 0, 0, 0});
    // The normal delta is found under set 1, the layer of its target, and not under its target
    // number 0.
    ExpectFloats(Floats(container, 0, tBuilder::kNormalDeltaID, 1, kGDVector3f), {0, 0, 100, 0, 0, 0});

    auto tiny = Mesh(2, 0);
    tiny->AddMorphTargetInfo("g", "a");
    Sparse(tiny, 0, tBuilder::kMorphPositionDeltaArrayID, 0, kGDVector3f, {0.0009f, 0, 0, 0, 0.0005f, 0},
           {0, 1});
    mBuilder->ProcessGeometryData(tiny);
    // Both deltas are below the threshold, so neither a layer nor a word array is made. The source
    // array is removed all the same, which leaves the positions.
    EXPECT_EQ(tiny->NumElementArrays(), 1u);
    EXPECT_EQ(Collect(tiny->VertexFormatElementArrayIndices(0)), (std::vector<uint16_t>{0}));
}

TEST_F(VXSGProcessDeformationsBuilder, PlainComponentsAreCopiedOnceAndASecondRunChangesNothing) {
    auto container = Mesh(4, 1);
    Weights(container, 0, {1.0f, 1.0f, 1.0f}, {0, 1, 2});
    container->AddMorphTargetInfo("g", "a");
    Sparse(container, 0, tBuilder::kMorphPositionDeltaArrayID, 0, kGDVector3f, {0, 0, 1}, {1});
    // A second component over the same positions, without weights, used by three primitives.
    const uint32_t plain = container->AddMeshComponent();
    container->SetMeshComponentNumVertices(plain, 4);
    // This component has no position list of its own and shares element array 0 with the skinned
    // one.
    container->AddVertexFormatComponent(plain, 0);
    Triangles(container, {0, 1, 2}, 0, "skin");
    Triangles(container, {0, 1, 3}, plain, "a");
    Triangles(container, {1, 2, 3}, plain, "b");
    Triangles(container, {0, 2, 3}, plain, "c");
    mBuilder->ProcessGeometryData(container);
    ASSERT_EQ(container->NumMeshComponents(), 2u);
    ASSERT_EQ(container->NumPrimitives(), 4u);
    // The skinned primitive comes first, then the copy that all three plain primitives use.
    EXPECT_EQ(container->PrimitiveInfo(0).meshComponentIndex, 0u);
    for (uint32_t p = 1; p < 4; ++p) {
        EXPECT_EQ(container->PrimitiveInfo(p).meshComponentIndex, 1u);
    }
    // Primitive 2 is "b". The plain copy keeps its vertex order, so the indices stay as they were
    // given.
    EXPECT_EQ(Collect(container->PrimitiveVertexIndices(2)), (std::vector<uint16_t>{1, 2, 3}));
    // The split component has three vertices, as "skin" does not use vertex 3. Target 0 packs to
    // the same word as an unused slot, so the position delta of vertex 1 below is what shows that
    // the target was stored.
    EXPECT_EQ(Words(container, 0, tBuilder::kTargetWordID), (std::vector<uint32_t>{0, 0, 0}));
    ExpectFloats(Floats(container, 0, tBuilder::kPositionDeltaID, 0, kGDVector3f),
                 {0, 0, 0, 0, 0, 1, 0, 0, 0});
    EXPECT_TRUE(Words(container, 1, tBuilder::kTargetWordID).empty());

    // The first run removed the source arrays, so the second finds no weights or deltas to work on
    // and must leave the written bytes equal.
    const tBytes once = WrittenBlocks(container);
    mBuilder->ProcessGeometryData(container);
    EXPECT_EQ(WrittenBlocks(container), once);
}

TEST_F(VXSGProcessDeformationsBuilder, CornersAndEntriesPastTheVerticesAreSkipped) {
    auto container = Mesh(3, 1);
    // The weight array names position 5 of a longer list; the primitive names vertex 7 and leaves a
    // trailing pair.
    const uint16_t longList[] = {0, 1, 2, 5, 5, 5};
    container->SetVertexElementIndices(0, kGDPositionClass, longList, 6);
    // The position array grows to six entries of three floats, 72 bytes, so that position 5 exists
    // although the component still has three vertices.
    container->SetElementArrayData(0, 6, std::vector<float>(18, 0.0f).data(), 72, nullptr, 0);
    // Position 5 is named only by list entries 3 to 5, past the component's three vertices, so its
    // weight belongs to no vertex.
    Weights(container, 0, {1.0f, 1.0f}, {1, 5});
    Triangles(container, {0, 1, 2, 0, 7, 1, 2, 1});
    mBuilder->ProcessGeometryData(container);
    ASSERT_EQ(container->NumPrimitives(), 1u);
    // Of the corners 0 1 2, 0 7 1 and 2 1, the second group is dropped for naming vertex 7 and the
    // last for being incomplete.
    EXPECT_EQ(Collect(container->PrimitiveVertexIndices(0)), (std::vector<uint16_t>{0, 1, 2}));

    // A skinned primitive without a whole triangle produces nothing.
    auto empty = Mesh(3, 1);
    Weights(empty, 0, {1.0f}, {1});
    Triangles(empty, {0, 1});
    mBuilder->ProcessGeometryData(empty);
    // The component goes with its only primitive, so the result is an empty mesh and not a
    // component that nothing draws.
    EXPECT_EQ(empty->NumPrimitives(), 0u);
    EXPECT_EQ(empty->NumMeshComponents(), 0u);
}

TEST_F(VXSGProcessDeformationsBuilder, IsMadeByItsClassAndHasABareBlock) {
    cKJAutoRefCount<cIVXUnknown> made(VXCOM_nVXSceneGraph_CreatecProcessDeformationsBuilder());
    EXPECT_EQ(VXCOM_nVXSceneGraph_cProcessDeformationsBuilderCLSID(), 0x5CE7E026u);
    cKJAutoRefCount<cIProcessDeformationsBuilder> builder;
    ASSERT_TRUE(made->QueryInterface(0x7CE7E022, builder.AsPPVoidParam()));
    EXPECT_STREQ(builder->BuilderTypeName(), "ProcessDeformationsBuilder");
    // A null result pointer makes the query fail, even for an interface that the object has just
    // handed out.
    EXPECT_FALSE(made->QueryInterface(0x7CE7E022, nullptr));

    cBlockBytes expected;
    // The block consists of the type entries of the class and its base, with no data of the
    // builder's own.
    expected.TypeInfo("cProcessDeformationsBuilder", 0x5CE7E026, 1).TypeInfo("cGeometryBuilder", 0, 3);
    EXPECT_EQ(BuilderBlock(mBuilder), expected.bytes);
    cBlockBytes other;
    // A block with another name, number and version in its first entry is still read. Writing
    // afterwards gives the class's own entry again, so the values read are not kept.
    other.TypeInfo("other", 7, 9).TypeInfo("cGeometryBuilder", 0, 3);
    EXPECT_TRUE(ReadBuilderBlock(mBuilder, other.bytes));
    EXPECT_EQ(BuilderBlock(mBuilder), expected.bytes);
}

} // namespace
