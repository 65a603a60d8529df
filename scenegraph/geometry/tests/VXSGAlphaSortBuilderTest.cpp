/*
 * Checks the builder that reorders a primitive's triangles so that they can be drawn in a fixed
 * order, and that stamps the primitive with an alpha sort hint. Small meshes are built in which
 * vertex i is position i, run through ProcessGeometryData, and the new order is read back from the
 * rewritten index list. The two halves of the sort are also called directly: the test of one
 * triangle's corners against another's plane, and the ordering of a table in which a cell (row,
 * column) means that row waits for column. The rest covers the choice of primitives, the size
 * limit, the stored block and creation by class.
 */
#include "scenegraph/geometry/VXSGAlphaSortBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "scenegraph/geometry/tests/VXSGGeometryTestSupport.h"

namespace {

using namespace nVXSceneGraph;
using namespace nVXSGGeometryTest;
using nVXCompGeom::cPoint;
using tV3 = std::array<float, 3>;
using tOrder = std::vector<uint32_t>;

constexpr uint32_t kPos = 0x5B830781;

class VXSGAlphaSortBuilder : public cBuilderFixture {
protected:
    // One mesh component over the points (vertex i is position i) and a primitive of `indices`.
    static cKJAutoRefCount<cGeometryDataContainer> Mesh(const std::vector<tV3>& points,
                                                        const std::vector<uint16_t>& indices,
                                                        tGDDataType type = kGDVector3f) {
        // The order of calls matters here: the array must exist before its data is set, and both
        // the array and the component before the component can refer to the array by number.
        auto container = NewContainer();
        std::vector<float> flat;
        for (const tV3& p : points) {
            flat.insert(flat.end(), p.begin(), p.end());
            if (type == kGDVector4f) {
                // The fourth component changes only the data type, so a mesh of four-float
                // positions has the same corners as its three-float twin and any difference in the
                // result comes from the type.
                flat.push_back(1.0f);
            }
        }
        const uint32_t array = container->AddElementArray(kPos, 0, type, kGDPositionClass);
        // The size is given in bytes, four per float. With a null list of zero entries the values
        // stand for the positions in order, so value i belongs to position i.
        container->SetElementArrayData(array, uint32_t(points.size()), flat.data(), 4 * uint32_t(flat.size()),
                                       nullptr, 0);
        const uint32_t c = container->AddMeshComponent();
        container->SetMeshComponentNumVertices(c, uint32_t(points.size()));
        container->AddVertexFormatComponent(c, array);
        AddPrimitive(container, "Glass", indices);
        return container;
    }
    static void AddPrimitive(cGeometryDataContainer* container, const char* name,
                             const std::vector<uint16_t>& indices, tGDPrimType type = kGDTriangleList) {
        // The hint 7 marks a primitive the builder has not touched: no test here asks for 7, so
        // finding it afterwards shows that the primitive was passed over.
        const uint32_t p = container->AddPrimitive(type, name, 0, 7);
        container->SetPrimitiveVertexIndices(p, indices.data(), uint32_t(indices.size()));
    }
    // A triangle in the plane z = height whose plane faces +z (up) or -z.
    static std::vector<tV3> Flat(float height, bool up, float shift = 0.0f) {
        // The corners run counterclockwise seen from +z: the edges (1, 0, 0) and (0, 1, 0) have
        // the cross product (0, 0, 1). Swapping the last two corners turns the normal to -z
        // without moving the triangle.
        std::vector<tV3> corners = {tV3{shift, 0, height}, tV3{shift + 1, 0, height}, tV3{shift, 1, height}};
        if (!up) {
            std::swap(corners[1], corners[2]);
        }
        return corners;
    }
    static std::vector<tV3> Join(const std::vector<std::vector<tV3>>& triangles) {
        // Triangle t ends up at points 3t to 3t + 2, which is the numbering that InOrder lists and
        // TriangleOrder relies on.
        std::vector<tV3> points;
        for (const auto& triangle : triangles) {
            points.insert(points.end(), triangle.begin(), triangle.end());
        }
        return points;
    }
    static std::vector<uint16_t> InOrder(uint32_t triangles) {
        std::vector<uint16_t> indices;
        for (uint32_t i = 0; i < 3 * triangles; ++i) {
            indices.push_back(static_cast<uint16_t>(i));
        }
        return indices;
    }
    // The triangle order of primitive 0 when each triangle t was written as 3t, 3t + 1, 3t + 2.
    static tOrder TriangleOrder(const cGeometryDataContainer* container, uint32_t primitive = 0) {
        tOrder order;
        const std::vector<uint16_t> indices = Collect(container->PrimitiveVertexIndices(primitive));
        for (size_t i = 0; i + 3 <= indices.size(); i += 3) {
            // Only the first corner identifies a triangle, so its other corners may be stray. For
            // example the indices 6, 7, 8, 0, 1, 2 give the order 2, 0. Indices after the last
            // whole triangle are not looked at.
            order.push_back(indices[i] / 3);
        }
        return order;
    }

    // The fixture is made anew for each test, so entries do not pass from one test to the next,
    // but within a test they stay in force for every later ProcessGeometryData call.
    cKJAutoRefCount<cAlphaSortBuilder> mBuilder{new cAlphaSortBuilder()};
};

TEST_F(VXSGAlphaSortBuilder, PairsAreOrderedByTheirPlanes) {
    struct Case {
        const char* name;
        std::vector<tV3> points;
        std::vector<uint16_t> indices;
        tOrder order;
    };
    const Case cases[] = {
        // Triangle 0 in front of 1's plane, 1 behind 0's: statuses 1 and 0, the cell (0, 1).
        {"in front, behind", Join({Flat(1, true), Flat(0, true)}), InOrder(2), {1, 0}},
        {"behind, in front", Join({Flat(0, true), Flat(1, true)}), InOrder(2), {0, 1}},
        // The bottom and top of a box, facing out: each is behind the other's plane.
        {"closed convex", Join({Flat(0, false), Flat(1, true)}), InOrder(2), {0, 1}},
        {"coplanar", Join({Flat(0, true, 5), Flat(0, false)}), InOrder(2), {0, 1}},
        // Two triangles folded along the shared edge 1-2: only corners 0 and 3 are tested; 3 lies in front
        // of triangle 0's plane and 0 behind triangle 1's.
        {"shared edge", {tV3{0, 0, 0}, tV3{1, 0, 0}, tV3{0, 1, 0}, tV3{1, 1, 1}}, {0, 1, 2, 1, 2, 3}, {0, 1}},
        {"shared edge, listed the other way",
         {tV3{0, 0, 0}, tV3{1, 0, 0}, tV3{0, 1, 0}, tV3{1, 1, 1}},
         {1, 2, 3, 0, 1, 2},
         {1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto container = Mesh(c.points, c.indices);
        // The primitive is called "Glass", so this also needs a match without regard to case.
        // Later passes of the loop add the same name with the same hint, which leaves the
        // builder's entries as they were.
        mBuilder->AddSubsetToProcess("glass", 4);
        mBuilder->ProcessGeometryData(container);
        const std::vector<uint16_t> indices = Collect(container->PrimitiveVertexIndices(0));
        ASSERT_EQ(indices.size(), 6u);
        tOrder order;
        for (uint32_t t : c.order) {
            order.push_back(t);
        }
        // TriangleOrder does not serve here, because the shared-edge cases do not number their
        // corners 3t. The two triangles of each case start with different indices, so the first
        // index tells them apart: the list 1, 2, 3, 0, 1, 2 turned into 0, 1, 2, 1, 2, 3 reads as
        // 1, 0.
        const tOrder actual = {indices[0] == c.indices[0] ? 0u : 1u, indices[3] == c.indices[0] ? 0u : 1u};
        EXPECT_EQ(actual, order);
        EXPECT_EQ(container->PrimitiveInfo(0).alphaSortHint, 4);
    }
}

TEST_F(VXSGAlphaSortBuilder, CornersSharedThroughTheirIdsAreNotTested) {
    // The plane of this triangle is z = 0 and faces +z, so the sign of a corner's z tells its
    // side.
    const cAlphaSortBuilder::tTriangle ground = {cPoint(0, 0, 0), cPoint(1, 0, 0), cPoint(0, 1, 0)};
    const cAlphaSortBuilder::tTriangle crossing = {cPoint(0, 0, 1), cPoint(0, 0, -1), cPoint(5, 5, 2)};
    const cAlphaSortBuilder::tIds groundIds = {7, 8, 1};
    const cAlphaSortBuilder::tIds apart = {2, 3, 4};
    const cAlphaSortBuilder::tIds sharing = {7, 8, 9};
    // No identifiers in common, so all three corners count: z = 1 and z = 2 lie in front, z = -1
    // behind, and status 2 stands for corners on both sides.
    EXPECT_EQ(cAlphaSortBuilder::Tri1VertsStatusWRTTri2(crossing, ground, apart, groundIds), 2u);
    // Identifiers 7 and 8 occur in both triangles, which takes out the corners at z = 1 and z = -1
    // although their coordinates differ from the ground's. Only z = 2 is left, in front, hence
    // status 1.
    EXPECT_EQ(cAlphaSortBuilder::Tri1VertsStatusWRTTri2(crossing, ground, sharing, groundIds), 1u);
    const cAlphaSortBuilder::tIds all = {8, 1, 7};
    // The identifiers match in another order, so each corner is looked up among all three of the
    // other triangle. With no corner left to test the status is 3.
    EXPECT_EQ(cAlphaSortBuilder::Tri1VertsStatusWRTTri2(crossing, ground, all, groundIds), 3u);
    const cAlphaSortBuilder::tTriangle below = {cPoint(0, 0, -1), cPoint(1, 0, -2), cPoint(0, 1, -1)};
    EXPECT_EQ(cAlphaSortBuilder::Tri1VertsStatusWRTTri2(below, ground, apart, groundIds), 0u);
}

TEST_F(VXSGAlphaSortBuilder, CyclesAreBrokenByTheFewestWaits) {
    struct Case {
        const char* name;
        uint32_t count;
        std::vector<std::pair<uint32_t, uint32_t>> cells;
        tOrder order;
    };
    const Case cases[] = {
        {"three in a cycle", 3, {{0, 1}, {1, 2}, {2, 0}}, {0, 2, 1}},
        {"a chain", 3, {{0, 1}, {1, 2}}, {2, 1, 0}},
        {"none", 3, {}, {0, 1, 2}},
        // Triangle 3 waits for nobody and goes first. Then 0 and 1 wait for one each and are the candidates
        // (2 waits for two); among them 1 waits for no candidate and goes before 0.
        {"a cycle and a free triangle", 4, {{0, 1}, {1, 2}, {2, 0}, {2, 1}, {1, 3}}, {3, 1, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs its own table, since sorting uses up the cells.
        cAlphaSortBuilder::cPrecedenceTable table(c.count);
        for (const auto& [row, column] : c.cells) {
            table.Set(row, column);
        }
        EXPECT_EQ(cAlphaSortBuilder::SortedOrder(table), c.order);
        // SortedOrder works on the caller's table: a triangle that has been placed no longer holds
        // up others, and once all are placed no cell is left.
        EXPECT_EQ(table.CellCount(), 0u);
    }
}

TEST_F(VXSGAlphaSortBuilder, OnlyMatchingTriangleListsWithPositionsAreSorted) {
    // Triangle t at height t facing down: each lies in front of the planes of those above it, so the
    // sorted order is the reverse of the list.
    const std::vector<tV3> points = Join({Flat(0, false), Flat(1, false), Flat(2, false)});
    std::vector<uint16_t> indices = InOrder(3);
    // A tenth index makes an incomplete fourth triangle. The sorted list is written back with
    // whole triangles only, which is why nine indices are expected below.
    indices.push_back(0);
    auto container = Mesh(points, indices);
    AddPrimitive(container, "glass", InOrder(3), kGDLineList);
    AddPrimitive(container, "other", InOrder(3));
    mBuilder->AddSubsetToProcess("GLASS", 1);
    // Adding a name again replaces its hint, so 2 is expected and not 1.
    mBuilder->AddSubsetToProcess("GLASS", 2);
    mBuilder->ProcessGeometryData(container);
    EXPECT_EQ(TriangleOrder(container, 0), (tOrder{2, 1, 0}));
    EXPECT_EQ(container->PrimitiveInfo(0).numVertexIndices, 9u);
    EXPECT_EQ(container->PrimitiveInfo(0).alphaSortHint, 2);
    // Primitive 1 has the right name but is a line list, primitive 2 is a triangle list with
    // another name. Either mismatch keeps both the order and the hint.
    for (uint32_t p = 1; p < 3; ++p) {
        EXPECT_EQ(TriangleOrder(container, p), (tOrder{0, 1, 2}));
        EXPECT_EQ(container->PrimitiveInfo(p).alphaSortHint, 7);
    }

    // Positions of four floats are not positions to sort by: the primitive keeps its order and hint.
    auto wide = Mesh(points, InOrder(3), kGDVector4f);
    // The entry for "GLASS" is still in the builder and the name matches, so the type of the
    // positions is the only reason for leaving this primitive alone.
    mBuilder->ProcessGeometryData(wide);
    EXPECT_EQ(TriangleOrder(wide), (tOrder{0, 1, 2}));
    EXPECT_EQ(wide->PrimitiveInfo(0).alphaSortHint, 7);

    // A corner past the positions leaves its triangle unconstrained.
    std::vector<uint16_t> strays = InOrder(3);
    // Index 4 is the second corner of triangle 1, and the mesh has only positions 0 to 8.
    strays[4] = 40;
    auto stray = Mesh(points, strays);
    mBuilder->ProcessGeometryData(stray);
    // Without triangle 1 the one wait left is that of 0 for 2. Triangles 1 and 2 are free and go
    // in list order, then 0 follows.
    EXPECT_EQ(TriangleOrder(stray), (tOrder{1, 2, 0}));
}

TEST_F(VXSGAlphaSortBuilder, APrimitiveTooLargeToSortKeepsItsOrderAndGetsItsHint) {
    std::vector<std::vector<tV3>> triangles;
    // The bound is inclusive, which gives one triangle more than the limit. Facing down at rising
    // heights they would come out reversed if sorted, so an unchanged order proves that sorting
    // was skipped. Indices have 16 bits, so 3 * (kMostTriangles + 1) must not exceed 65536 for the
    // numbering to hold.
    for (uint32_t t = 0; t <= cAlphaSortBuilder::kMostTriangles; ++t) {
        triangles.push_back(Flat(float(t), false));
    }
    auto container = Mesh(Join(triangles), InOrder(uint32_t(triangles.size())));
    mBuilder->AddSubsetToProcess("Glass", 9);
    mBuilder->ProcessGeometryData(container);
    const tOrder order = TriangleOrder(container);
    ASSERT_EQ(order.size(), triangles.size());
    for (uint32_t t = 0; t < order.size(); ++t) {
        ASSERT_EQ(order[t], t);
    }
    EXPECT_EQ(container->PrimitiveInfo(0).alphaSortHint, 9);
}

TEST_F(VXSGAlphaSortBuilder, TheBlockHoldsTheEntriesInNameOrder) {
    mBuilder->AddSubsetToProcess("lashes", 2);
    // A negative hint is stored as its 32-bit pattern, 0xFFFFFFFF for -1.
    mBuilder->AddSubsetToProcess("Hair", -1);
    mBuilder->AddSubsetToProcess("lashes", 5);
    cBlockBytes expected;
    expected.TypeInfo("cAlphaSortBuilder", 0xAC689A41, 1).TypeInfo("cGeometryBuilder", 0, 3);
    // The block holds the number of entries, then a name and a hint for each. "Hair" comes first
    // although it was added second, and "lashes" appears once with its later hint.
    expected.Word(2).Text("Hair").Word(0xFFFFFFFF).Text("lashes").Word(5);
    EXPECT_EQ(BuilderBlock(mBuilder), expected.bytes);

    cKJAutoRefCount<cAlphaSortBuilder> read(new cAlphaSortBuilder());
    ASSERT_TRUE(ReadBuilderBlock(read, expected.bytes));
    EXPECT_EQ(read->SubsetsToProcess(), mBuilder->SubsetsToProcess());

    cBlockBytes empty;
    empty.TypeInfo("cAlphaSortBuilder", 0xAC689A41, 1).TypeInfo("cGeometryBuilder", 0, 3).Word(0);
    cKJAutoRefCount<cAlphaSortBuilder> none(new cAlphaSortBuilder());
    ASSERT_TRUE(ReadBuilderBlock(none, empty.bytes));
    EXPECT_TRUE(none->SubsetsToProcess().empty());
    EXPECT_EQ(BuilderBlock(none), empty.bytes);

    cBlockBytes cut;
    // The count promises two entries, but the data ends after the second name, where its hint is
    // due. The first entry is complete and still must not be kept.
    cut.TypeInfo("cAlphaSortBuilder", 0xAC689A41, 1).TypeInfo("cGeometryBuilder", 0, 3).Word(2).Text("x");
    cut.Word(3).Text("y");
    EXPECT_FALSE(ReadBuilderBlock(none, cut.bytes));
    // Nothing of a refused block is taken.
    EXPECT_TRUE(none->SubsetsToProcess().empty());
}

TEST_F(VXSGAlphaSortBuilder, IsMadeByItsClassAndAnswersItsInterface) {
    cKJAutoRefCount<cIVXUnknown> made(VXCOM_nVXSceneGraph_CreatecAlphaSortBuilder());
    EXPECT_EQ(VXCOM_nVXSceneGraph_cAlphaSortBuilderCLSID(), 0xAC689A41u);
    cKJAutoRefCount<cIAlphaSortBuilder> builder;
    // The query goes through the base interface pointer, as a caller who knows only the class and
    // interface numbers would do it.
    ASSERT_TRUE(made->QueryInterface(0xAC689A34, builder.AsPPVoidParam()));
    EXPECT_STREQ(builder->BuilderTypeName(), "AlphaSortBuilder");
    // The interface is one the object has, so only the null result pointer can make this query
    // fail.
    EXPECT_FALSE(made->QueryInterface(0xAC689A34, nullptr));
}

} // namespace
