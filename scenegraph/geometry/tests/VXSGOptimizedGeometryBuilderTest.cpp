/*
 * Runs the optimised geometry builder over a small hand-made mesh and checks the index lists,
 * element arrays and positions it leaves behind. A graphic system with a predictable face and
 * vertex order is registered first, so the expected indices can be worked out by hand. Each mesh
 * starts with a reversed position class list, which a run has to resolve into one position per
 * vertex besides reordering triangles. The tests add primitives, call ProcessGeometryData and then
 * read the same container back, since the builder changes it in place. The last test also sends
 * the builder's level through a written block.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/resources/VXGraphic4VertexFormat.h"
#include "scenegraph/geometry/VXSGOptimizedGeometryBuilder.h"
#include "scenegraph/geometry/tests/VXSGGeometryTestSupport.h"
#include "testing/VXGraphicsStandIns.h"

using namespace nVXSceneGraph;
using namespace nVXSGGeometryTest;
namespace nID = nVXGraphic4::nVertexElementID;

namespace {

using tIndices = std::vector<uint16_t>;
using tPoint = nVXNumerics::cVector3f;

// A graphic system whose optimisers succeed: the faces come back in reverse order and the vertices in the
// order the reversed faces first use them.
class cOptimisingGraphicSystem : public vx::testing::StandInGraphicSystem {
public:
    // Entry i of remap names the old face that moves to place i. Four faces give 3, 2, 1, 0, and
    // the index list is ignored, so the result depends on the face count alone.
    HRESULT StubD3DXOptimizeFaces(const void*, uint32_t faces, uint32_t, bool,
                                  uint32_t* remap) const override {
        for (uint32_t i = 0; i < faces; ++i) {
            remap[i] = faces - 1 - i;
        }
        return 0;
    }
    // remap[n] is the old vertex that becomes vertex n. The reversed Strip(0) reads 3 4 5, 2 3 4,
    // 1 2 3, 0 1 2, so first use gives 3, 4, 5, 2, 1, 0 and old vertex 3 becomes vertex 0. Indices
    // are read as 16-bit values, and each must be below vertices because it subscripts used.
    HRESULT StubD3DXOptimizeVertices(const void* indices, uint32_t faces, uint32_t vertices, bool,
                                     uint32_t* remap) const override {
        const auto* list = static_cast<const uint16_t*>(indices);
        std::vector<bool> used(vertices, false);
        uint32_t next = 0;
        for (uint32_t i = 0; i < faces * 3; ++i) {
            if (!used[list[i]]) {
                used[list[i]] = true;
                remap[next++] = list[i];
            }
        }
        // Vertices that no face names go to the end in their old relative order. This makes remap
        // a full permutation; without the loop its tail would stay unwritten.
        for (uint32_t v = 0; v < vertices; ++v) {
            if (!used[v]) {
                remap[next++] = v;
            }
        }
        return 0;
    }
};

// Twelve distinct positions on one component (its position class list reversed), and primitives over it.
struct cMesh {
    cKJAutoRefCount<cGeometryDataContainer> data{new cGeometryDataContainer()};
    std::vector<tPoint> points;
    uint32_t component = 0;
    uint32_t positions = 0;

    cMesh() {
        for (uint32_t i = 0; i < 12; ++i) {
            // x alone tells the points apart, so comparing positions shows exactly which source
            // point a vertex holds; point 11 is (11, 121, 1).
            points.emplace_back(static_cast<float>(i), static_cast<float>(i * i), 1.0f);
        }
        positions = data->AddElementArray(nID::kPosition, 0, kGDVector3f, kGDPositionClass);
        data->SetElementArrayData(positions, 12, points.data(), 12 * 12, nullptr, 0);
        component = data->AddMeshComponent();
        data->AddVertexFormatComponent(component, positions);
        data->SetMeshComponentNumVertices(component, 12);
        // Vertex v takes element 11 - v, so vertex 0 holds point 11. With an identity list, a
        // builder that ignored the class list would still produce the right positions.
        tIndices reversed;
        for (uint16_t i = 0; i < 12; ++i) {
            reversed.push_back(static_cast<uint16_t>(11 - i));
        }
        data->SetVertexElementIndices(component, kGDPositionClass, reversed.data(), 12);
    }
    // Every primitive goes to the one component, so all share its twelve vertices and their
    // indices must stay below 12. The default hint of -1 leaves a part free to be reordered, while
    // a hint of 0 makes it alpha-sorted.
    uint32_t Add(const tIndices& indices, int32_t alphaSortHint = -1, tGDPrimType type = kGDTriangleList) {
        const uint32_t p = data->AddPrimitive(type, "a", component, alphaSortHint);
        data->SetPrimitiveVertexIndices(p, indices.data(), static_cast<uint32_t>(indices.size()));
        return p;
    }
    tIndices Indices(uint32_t primitive) const { return Collect(data->PrimitiveVertexIndices(primitive)); }
    // The positions the vertices of the component now have.
    std::vector<tPoint> VertexPositions() const {
        // The first element array is the positions, as nothing else is added to the format. Its
        // elements come back in array order without passing through a class list, so they line up
        // with the vertices only after a run.
        const uint32_t array = Collect(data->VertexFormatElementArrayIndices(component))[0];
        return Collect(data->Vector3fElements(array));
    }
    // The positions a primitive's corners name, before (through the class list) or after a run.
    std::vector<tPoint> Corners(uint32_t primitive, bool before) const {
        // Indices are read at the time of the call, so the corners before a run must be collected
        // before ProcessGeometryData rewrites them.
        std::vector<tPoint> corners;
        const std::vector<tPoint> now = before ? std::vector<tPoint>() : VertexPositions();
        for (uint16_t index : Indices(primitive)) {
            corners.push_back(before ? points[11 - index] : now[index]);
        }
        return corners;
    }
};

// Four triangles over six vertices from `first` on.
tIndices Strip(uint16_t first) {
    // Neighbouring triangles share two vertices: Strip(0) is 0 1 2, 1 2 3, 2 3 4, 3 4 5 and uses
    // vertices 0 to 5. The casts are needed because uint16_t sums are computed as int, which a
    // braced list does not narrow.
    tIndices indices;
    for (uint16_t t = 0; t < 4; ++t) {
        indices.insert(indices.end(), {static_cast<uint16_t>(first + t), static_cast<uint16_t>(first + t + 1),
                                       static_cast<uint16_t>(first + t + 2)});
    }
    return indices;
}

tIndices ReversedTriangles(const tIndices& indices) {
    tIndices reversed;
    // The condition reads t before lowering it, so four triangles run as 3, 2, 1, 0 and an empty
    // list never enters the body. A test for t >= 0 would always hold for an unsigned count.
    for (size_t t = indices.size() / 3; t-- > 0;) {
        reversed.insert(reversed.end(), indices.begin() + static_cast<ptrdiff_t>(3 * t),
                        indices.begin() + static_cast<ptrdiff_t>(3 * t + 3));
    }
    return reversed;
}

class OptimizedGeometryBuilder : public cBuilderFixture {
protected:
    void SetUp() override {
        cBuilderFixture::SetUp();
        ASSERT_TRUE(mFramework.AddSystemService(&mSystem));
        mBuilder = new cOptimizedGeometryBuilder();
    }
    void TearDown() override {
        // The builder is released while the graphic system is still registered. The framework was
        // given the address of a fixture member, so the service has to come out before the fixture
        // is destroyed.
        mBuilder = nullptr;
        mFramework.RemoveSystemService(&mSystem);
        cBuilderFixture::TearDown();
    }

    cOptimisingGraphicSystem mSystem;
    cKJAutoRefCount<cOptimizedGeometryBuilder> mBuilder;
};

} // namespace

// Strip(0) covers vertices 0 to 5 and Strip(4) covers 4 to 9, so both use 4 and 5. Renumbering for
// one part would move vertices the other still names.
TEST_F(OptimizedGeometryBuilder, OverlappingPartsOnlyHaveTheirTrianglesReordered) {
    cMesh mesh;
    const uint32_t first = mesh.Add(Strip(0));
    const uint32_t second = mesh.Add(Strip(4));
    mBuilder->ProcessGeometryData(mesh.data);
    EXPECT_EQ(mesh.Indices(first), ReversedTriangles(Strip(0)));
    EXPECT_EQ(mesh.Indices(second), ReversedTriangles(Strip(4)));
    // The vertex order stays: vertex v keeps the position its class list gave it.
    std::vector<tPoint> expected;
    for (uint32_t v = 0; v < 12; ++v) {
        expected.push_back(mesh.points[11 - v]);
    }
    EXPECT_EQ(mesh.VertexPositions(), expected);
}

TEST_F(OptimizedGeometryBuilder, SeparatePartsHaveTheirVerticesRenumberedInTheirOwnRanges) {
    cMesh mesh;
    const uint32_t first = mesh.Add(Strip(0));
    const uint32_t second = mesh.Add(Strip(6));
    const std::vector<tPoint> firstCorners = mesh.Corners(first, true);
    const std::vector<tPoint> secondCorners = mesh.Corners(second, true);
    mBuilder->ProcessGeometryData(mesh.data);
    // Vertices are numbered in first use of the reversed triangles, each part from its own smallest index.
    EXPECT_EQ(mesh.Indices(first), (tIndices{0, 1, 2, 3, 0, 1, 4, 3, 0, 5, 4, 3}));
    // First use in the order 3 4 5 2 1 0 renames old vertex 3 to 0, 4 to 1, 5 to 2, 2 to 3, 1 to 4
    // and 0 to 5, so the reversed list reads 0 1 2, 3 0 1, 4 3 0, 5 4 3. The second part is the
    // same pattern plus 6.
    EXPECT_EQ(mesh.Indices(second), (tIndices{6, 7, 8, 9, 6, 7, 10, 9, 6, 11, 10, 9}));
    // Every triangle still has its corners: the triangles are reversed, their corner positions kept.
    auto reversedCorners = [](const std::vector<tPoint>& corners) {
        std::vector<tPoint> reversed;
        for (size_t t = corners.size() / 3; t-- > 0;) {
            reversed.insert(reversed.end(), corners.begin() + static_cast<ptrdiff_t>(3 * t),
                            corners.begin() + static_cast<ptrdiff_t>(3 * t + 3));
        }
        return reversed;
    };
    // Positions are compared instead of indices because they match only if the vertex data moved
    // together with the renumbering.
    EXPECT_EQ(mesh.Corners(first, false), reversedCorners(firstCorners));
    EXPECT_EQ(mesh.Corners(second, false), reversedCorners(secondCorners));
}

TEST_F(OptimizedGeometryBuilder, WhatKeepsItsOrderStillGetsPerVertexArrays) {
    struct Case {
        const char* name;
        int32_t level;
        int32_t alphaSortHint;
        tGDPrimType type;
        tIndices indices;
    };
    tIndices lines;
    // Ten segments give 20 indices, more than the twelve of Strip(0), so the primitive type and
    // not the length is what keeps this list in order.
    for (uint16_t i = 0; i < 10; ++i) {
        lines.insert(lines.end(), {i, static_cast<uint16_t>(i + 1)});
    }
    const tIndices strip = Strip(0);
    const Case cases[] = {
        {"alpha-sorted part", 2, 0, kGDTriangleList, Strip(0)},
        {"level none", 0, -1, kGDTriangleList, Strip(0)},
        {"a level below none", -1, -1, kGDTriangleList, Strip(0)},
        {"line list", 2, -1, kGDLineList, lines},
        {"three triangles", 2, -1, kGDTriangleList, tIndices(strip.begin(), strip.begin() + 9)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cMesh mesh;
        const uint32_t p = mesh.Add(c.indices, c.alphaSortHint, c.type);
        // The rows share one builder, so the level is set anew before each run; otherwise the -1
        // of one row would carry over to the next.
        mBuilder->SetOptimizationLevelAllowed(
            static_cast<cIOptimizedGeometryBuilder::tOptimizationLevel>(c.level));
        mBuilder->ProcessGeometryData(mesh.data);
        EXPECT_EQ(mesh.Indices(p), c.indices);
        // The index order is untouched, yet the class list is resolved: the component points at a
        // new vertex-class array, the old array is emptied, and vertex 0 holds point 11 directly.
        EXPECT_FALSE(mesh.data->HasVertexElementIndices(mesh.component, kGDPositionClass));
        const uint32_t array = Collect(mesh.data->VertexFormatElementArrayIndices(mesh.component))[0];
        EXPECT_NE(array, mesh.positions);
        EXPECT_EQ(mesh.data->ElementArrayInfo(array).elementClass, kGDVertexClass);
        EXPECT_EQ(mesh.data->ElementArrayInfo(mesh.positions).numElements, 0u);
        EXPECT_EQ(mesh.VertexPositions()[0], mesh.points[11]);
    }
}

TEST_F(OptimizedGeometryBuilder, AnArrayAnUndrawnComponentSharesKeepsItsData) {
    cMesh mesh;
    mesh.Add(Strip(0));
    // A second component over the same positions, with a primitive that is not drawn.
    const uint32_t other = mesh.data->AddMeshComponent();
    mesh.data->AddVertexFormatComponent(other, mesh.positions);
    mesh.data->SetMeshComponentNumVertices(other, 12);
    const uint32_t undrawn = mesh.data->AddPrimitive(static_cast<tGDPrimType>(1), "b", other, -1);
    const tIndices indices = Strip(0);
    mesh.data->SetPrimitiveVertexIndices(undrawn, indices.data(), static_cast<uint32_t>(indices.size()));
    mBuilder->ProcessGeometryData(mesh.data);
    // In a mesh with one component the old array ends with 0 elements. Here the second component
    // still refers to it, so all twelve must remain in their source order.
    EXPECT_EQ(mesh.data->ElementArrayInfo(mesh.positions).numElements, 12u);
    EXPECT_EQ(Collect(mesh.data->VertexFormatElementArrayIndices(other)),
              (tIndices{static_cast<uint16_t>(mesh.positions)}));
    EXPECT_EQ(Collect(mesh.data->Vector3fElements(mesh.positions)), mesh.points);
}

TEST_F(OptimizedGeometryBuilder, TheLevelIsStoredAsASigned16BitNumber) {
    EXPECT_EQ(mBuilder->OptimizationLevelAllowed(), cIOptimizedGeometryBuilder::kOptimizationLevelVertices);
    EXPECT_EQ(std::string(mBuilder->BuilderTypeName()), "OptimizedGeometryBuilder");
    void* face = nullptr;
    ASSERT_TRUE(mBuilder->QueryInterface(cIOptimizedGeometryBuilder::kIID, &face));
    // Gives back the reference that QueryInterface added.
    static_cast<cIOptimizedGeometryBuilder*>(face)->Release();
    mBuilder->SetOptimizationLevelAllowed(static_cast<cIOptimizedGeometryBuilder::tOptimizationLevel>(-1));
    const tBytes block = BuilderBlock(mBuilder);
    cBlockBytes expected;
    // As a signed 16-bit number -1 has the bit pattern 0xFFFF; it comes after the type records of
    // the class and its base.
    expected.TypeInfo("cOptimizedGeometryBuilder", cOptimizedGeometryBuilder::kCLSID, 1)
        .TypeInfo("cGeometryBuilder", 0, 3)
        .Half(0xFFFF);
    EXPECT_EQ(block, expected.bytes);
    cKJAutoRefCount<cOptimizedGeometryBuilder> read(new cOptimizedGeometryBuilder());
    ASSERT_TRUE(ReadBuilderBlock(read, block));
    // Reading has to extend the sign, since the same two bytes taken as unsigned would come back
    // as 65535.
    EXPECT_EQ(static_cast<int32_t>(read->OptimizationLevelAllowed()), -1);
    // It acts as no optimisation.
    cMesh mesh;
    const uint32_t p = mesh.Add(Strip(0));
    read->ProcessGeometryData(mesh.data);
    EXPECT_EQ(mesh.Indices(p), Strip(0));
}
