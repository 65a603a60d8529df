/*
 * Checks the builder that renumbers the vertices of each mesh component so that only those used by
 * primitives remain. Old vertex v is given the class entries 100 + v and 200 + v, so after
 * compaction the lists themselves tell which old vertex stands behind each new number. With
 * splitting on, primitives of one component get separate vertices, and with it off they share
 * them. Further tests cover components that are left alone, the limit of 16-bit indices and the
 * stored block.
 */
#include "scenegraph/geometry/VXSGCompactorBuilder.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "scenegraph/geometry/tests/VXSGGeometryTestSupport.h"

namespace {

using namespace nVXSceneGraph;
using namespace nVXSGGeometryTest;
using tIndices = std::vector<uint16_t>;

class VXSGCompactorBuilder : public cBuilderFixture {
protected:
    // A component of `vertices` vertices whose position list is 100 + v and material list 200 + v; the
    // surface list is empty.
    static uint32_t AddComponent(cGeometryDataContainer* container, uint32_t vertices) {
        const uint32_t component = container->AddMeshComponent();
        container->SetMeshComponentNumVertices(component, vertices);
        tIndices positions(vertices);
        tIndices materials(vertices);
        for (uint32_t v = 0; v < vertices; ++v) {
            positions[v] = static_cast<uint16_t>(100 + v);
            materials[v] = static_cast<uint16_t>(200 + v);
        }
        // The two lists start from different bases, so an entry copied into the wrong class would
        // show. The surface class gets no list, which leaves it to mean the vertex numbers
        // themselves.
        container->SetVertexElementIndices(component, kGDPositionClass, positions.data(), vertices);
        container->SetVertexElementIndices(component, kGDMaterialClass, materials.data(), vertices);
        return component;
    }
    static void AddPrimitive(cGeometryDataContainer* container, uint32_t component, const tIndices& indices) {
        const uint32_t primitive = container->AddPrimitive(kGDTriangleList, "s", component, -1);
        container->SetPrimitiveVertexIndices(primitive, indices.data(), static_cast<uint32_t>(indices.size()));
    }
    static void Compact(cGeometryDataContainer* container, bool split) {
        // A new compactor with the setting given outright keeps the cases independent of each
        // other and of the default.
        cKJAutoRefCount<cCompactorBuilder> compactor(new cCompactorBuilder());
        compactor->SetSplitPrimitives(split);
        compactor->ProcessGeometryData(container);
    }
    // Gives the class list expected after compaction: old vertices 7, 3, 5 with base 100 become
    // 107, 103, 105.
    static tIndices Offset(const tIndices& old, uint16_t base) {
        tIndices values;
        for (uint16_t v : old) {
            values.push_back(static_cast<uint16_t>(base + v));
        }
        return values;
    }
};

TEST_F(VXSGCompactorBuilder, VerticesAreNumberedByFirstUseAndCarryTheirClassEntries) {
    auto container = NewContainer();
    AddPrimitive(container, AddComponent(container, 8), {7, 3, 7, 5});
    Compact(container, true);
    // Vertex 7 is met first and becomes 0, 3 becomes 1, the second 7 is 0 again and 5 becomes 2.
    // Three vertices of eight remain.
    EXPECT_EQ(Collect(container->PrimitiveVertexIndices(0)), (tIndices{0, 1, 0, 2}));
    EXPECT_EQ(container->MeshComponentInfo(0).numVertices, 3u);
    EXPECT_EQ(Collect(container->VertexElementIndices(0, kGDPositionClass)), Offset({7, 3, 5}, 100));
    EXPECT_EQ(Collect(container->VertexElementIndices(0, kGDMaterialClass)), Offset({7, 3, 5}, 200));
    // The empty surface list became an explicit one of the old vertex numbers.
    EXPECT_TRUE(container->HasVertexElementIndices(0, kGDSurfaceClass));
    // An empty list would now mean 0, 1, 2, which are the new numbers. The old ones have to be
    // written out to keep each vertex tied to its surface entry.
    EXPECT_EQ(Collect(container->VertexElementIndices(0, kGDSurfaceClass)), (tIndices{7, 3, 5}));
}

TEST_F(VXSGCompactorBuilder, SplittingGivesEachPrimitiveItsOwnVertices) {
    struct Case {
        bool split;
        tIndices first;
        tIndices second;
        tIndices oldVertices;
    };
    const Case cases[] = {
        {false, {0, 1}, {0, 2}, {5, 1, 2}},
        {true, {0, 1}, {2, 3}, {5, 1, 5, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.split);
        auto container = NewContainer();
        const uint32_t component = AddComponent(container, 6);
        // Both primitives use vertex 5. Shared, it stays one vertex and the component ends with
        // three. Split, it is copied for the second primitive, whose numbers then start at 2, and
        // the component ends with four.
        AddPrimitive(container, component, {5, 1});
        AddPrimitive(container, component, {5, 2});
        Compact(container, c.split);
        EXPECT_EQ(Collect(container->PrimitiveVertexIndices(0)), c.first);
        EXPECT_EQ(Collect(container->PrimitiveVertexIndices(1)), c.second);
        EXPECT_EQ(Collect(container->VertexElementIndices(0, kGDPositionClass)), Offset(c.oldVertices, 100));
    }
}

TEST_F(VXSGCompactorBuilder, ComponentsItCannotOrNeedNotRenumber) {
    // No index anywhere: nothing changes, not even the empty class lists.
    auto bare = NewContainer();
    AddComponent(bare, 4);
    bare->AddPrimitive(kGDTriangleList, "s", 0, -1);
    // Comparing the written bytes catches a change in any stored part of the container, not just
    // in the lists looked at elsewhere.
    const tBytes before = WrittenBlocks(bare);
    Compact(bare, true);
    EXPECT_EQ(WrittenBlocks(bare), before);

    auto container = NewContainer();
    const uint32_t used = AddComponent(container, 4);
    const uint32_t unused = AddComponent(container, 5);
    const uint32_t broken = AddComponent(container, 3);
    const uint32_t empty = container->AddMeshComponent();
    AddPrimitive(container, used, {3, 2, 1});
    // Index 3 is just past the end of a component with vertices 0 to 2, the smallest index that is
    // out of range.
    AddPrimitive(container, broken, {0, 1, 3});
    AddPrimitive(container, empty, {0, 0, 0});
    Compact(container, true);
    EXPECT_EQ(Collect(container->PrimitiveVertexIndices(0)), (tIndices{0, 1, 2}));
    // A component no primitive uses keeps its old vertex 0.
    EXPECT_EQ(container->MeshComponentInfo(unused).numVertices, 1u);
    EXPECT_EQ(Collect(container->VertexElementIndices(unused, kGDPositionClass)), (tIndices{100}));
    // A vertex past the count, or no vertices at all: the component and its primitives stay as they were.
    EXPECT_EQ(container->MeshComponentInfo(broken).numVertices, 3u);
    EXPECT_EQ(Collect(container->PrimitiveVertexIndices(1)), (tIndices{0, 1, 3}));
    EXPECT_FALSE(container->HasVertexElementIndices(broken, kGDSurfaceClass));
    EXPECT_EQ(container->MeshComponentInfo(empty).numVertices, 0u);
    EXPECT_EQ(Collect(container->PrimitiveVertexIndices(2)), (tIndices{0, 0, 0}));
}

TEST_F(VXSGCompactorBuilder, SplittingPastSixteenBitsFallsBackToSharing) {
    auto container = NewContainer();
    const uint32_t component = container->AddMeshComponent();
    // This is the largest count whose vertices can all be named by 16-bit indices, 0 to 65535.
    container->SetMeshComponentNumVertices(component, 65536);
    tIndices first(40000);
    // The two lists cover 0 to 39999 and 20000 to 59999. Split they would need 80000 vertices,
    // more than 16 bits can number, but shared they need only 60000.
    std::iota(first.begin(), first.end(), uint16_t{0});
    tIndices second(40000);
    std::iota(second.begin(), second.end(), uint16_t{20000});
    AddPrimitive(container, component, first);
    AddPrimitive(container, component, second);
    Compact(container, true);
    EXPECT_EQ(container->MeshComponentInfo(component).numVertices, 60000u);
    const tIndices renumbered = Collect(container->PrimitiveVertexIndices(1));
    ASSERT_EQ(renumbered.size(), 40000u);
    // Numbering by first use gives 0 to 39999 to the first primitive in order and carries on with
    // 40000 for the second, so each vertex happens to keep its old number.
    EXPECT_EQ(renumbered.front(), 20000);
    EXPECT_EQ(renumbered.back(), 59999);
}

TEST_F(VXSGCompactorBuilder, TheBlockHoldsNoSettingAndAReadCompactorSplits) {
    cKJAutoRefCount<cCompactorBuilder> compactor(new cCompactorBuilder());
    EXPECT_STREQ(compactor->BuilderTypeName(), "CompactorBuilder");
    void* face = nullptr;
    ASSERT_TRUE(compactor->QueryInterface(cICompactorBuilder::kIID, &face));
    EXPECT_EQ(face, static_cast<cICompactorBuilder*>(compactor.operator->()));
    // QueryInterface added a reference for the raw pointer in `face`, which no holder will
    // release, so it is given back by hand.
    compactor->Release();
    // Splitting is turned off before writing to show that the block does not record it: it holds
    // the two type entries and nothing else.
    compactor->SetSplitPrimitives(false);
    cBlockBytes expected;
    expected.TypeInfo("cCompactorBuilder", 0xDCDDA078, 1).TypeInfo("cGeometryBuilder", 0, 3);
    EXPECT_EQ(BuilderBlock(compactor), expected.bytes);
    cKJAutoRefCount<cCompactorBuilder> read(new cCompactorBuilder());
    ASSERT_TRUE(ReadBuilderBlock(read, expected.bytes));
    auto container = NewContainer();
    const uint32_t component = AddComponent(container, 6);
    AddPrimitive(container, component, {5, 1});
    AddPrimitive(container, component, {5, 2});
    read->ProcessGeometryData(container);
    // The reader splits although the writer had it turned off. With sharing the second primitive
    // would be 0, 2.
    EXPECT_EQ(Collect(container->PrimitiveVertexIndices(1)), (tIndices{2, 3}));
}

} // namespace
