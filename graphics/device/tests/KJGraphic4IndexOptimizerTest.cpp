/*
 * Tests the index-buffer optimiser against a graphic system that merely reverses faces and
 * vertices, so results can be worked out by hand. The fixture puts that system into the
 * environment's framework before each of its tests and takes it out afterwards, while the first
 * test runs on the environment's own system. StripList builds the input, and Triangles turns a
 * list into a form that can be compared whatever order its triangles are in.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <set>
#include <vector>

#include "GraphicsTestEnvironment.h"
#include "graphics/device/KJGraphic4CurrentDevice.h"
#include "graphics/device/KJGraphic4D3DException.h"
#include "graphics/device/KJGraphic4IndexOptimizer.h"

using nKJGraphic4::OptimizeIndexBuffer;

namespace {

// A graphic system whose optimisers work: faces in reverse order, vertices in reverse order, each answer
// or failure as the test sets it.
class OptimizingGraphicSystem : public vx::testing::StandInGraphicSystem {
public:
    HRESULT StubD3DXOptimizeFaces(const void* indices, uint32_t faces, uint32_t vertices, bool index32,
                                  uint32_t* remap) const override {
        // Counted before the throw and before the result is chosen, so a failed call is counted
        // too.
        ++faceCalls;
        CheckInput(indices, faces, vertices, index32);
        if (throwFromFaces) {
            throw nKJGraphic4::cD3DException(static_cast<int32_t>(0x8876086C));
        }
        for (uint32_t i = 0; i < faces; ++i) {
            // Six faces give 5, 4, 3, 2, 1, 0. A reversal is its own inverse, so the table reads
            // the same as old-to-new or new-to-old.
            remap[i] = faces - 1 - i;
        }
        // The table is already filled when a failure is returned, so the caller has to go by the
        // result and not by what the table holds.
        return faceResult;
    }
    HRESULT StubD3DXOptimizeVertices(const void* indices, uint32_t faces, uint32_t vertices, bool index32,
                                     uint32_t* remap) const override {
        ++vertexCalls;
        CheckInput(indices, faces, vertices, index32);
        for (uint32_t i = 0; i < vertices; ++i) {
            remap[i] = vertices - 1 - i;
        }
        return vertexResult;
    }

    // What a real optimiser relies on: 16-bit indices, each below the vertex count it is given.
    static void CheckInput(const void* indices, uint32_t faces, uint32_t vertices, bool index32) {
        EXPECT_FALSE(index32);
        const auto* list = static_cast<const uint16_t*>(indices);
        // This needs at least one face: max_element over an empty list returns its end, which must
        // not be read.
        EXPECT_LT(*std::max_element(list, list + faces * 3), vertices);
    }

    HRESULT faceResult = 0;
    HRESULT vertexResult = 0;
    bool throwFromFaces = false;
    // The counters are mutable because the overridden calls that raise them are const.
    mutable int faceCalls = 0;
    mutable int vertexCalls = 0;
};

// A strip-like list of `triangles` triangles over the vertices first .. first + triangles + 1, or with
// `wrap` over first .. first + wrap - 1 again and again.
std::vector<uint16_t> StripList(int triangles, uint16_t first, int wrap = 0) {
    std::vector<uint16_t> list;
    for (int i = 0; i < triangles; ++i) {
        for (int corner = 0; corner < 3; ++corner) {
            // Each triangle shares two vertices with the one before: 3 triangles from 10 give 10
            // 11 12, 11 12 13, 12 13 14, which is triangles + 2 vertices. With a wrap of 3000,
            // triangle 2999 becomes 2999, 0, 1.
            const int vertex = wrap != 0 ? (i + corner) % wrap : i + corner;
            list.push_back(static_cast<uint16_t>(first + vertex));
        }
    }
    return list;
}

// The triangles of a list as the vertices they name, through an optional renumbering.
std::multiset<std::vector<uint32_t>> Triangles(const std::vector<uint16_t>& list,
                                               const std::vector<uint32_t>* renumbering = nullptr) {
    // A multiset ignores the order of the triangles but still counts repeated ones. Within a
    // triangle the corners keep their order, so a changed winding makes the sets differ.
    std::multiset<std::vector<uint32_t>> triangles;
    for (size_t i = 0; i < list.size(); i += 3) {
        std::vector<uint32_t> triangle;
        for (size_t corner = 0; corner < 3; ++corner) {
            // at() throws on an index beyond the renumbering, so a wrong index fails the test
            // instead of reading past the end.
            triangle.push_back(renumbering ? renumbering->at(list[i + corner]) : list[i + corner]);
        }
        triangles.insert(triangle);
    }
    return triangles;
}

// Puts the optimising graphic system in place of the environment's for the test.
class IndexOptimizer : public ::testing::Test {
protected:
    void SetUp() override {
        GraphicsTestEnvironment& environment = GraphicsTestEnvironment::Get();
        // The helpers keep the first graphic system they find: let that be the environment's.
        nKJGraphic4::CurrentDevice();
        // The environment's system is taken out before the other is added, so lookups made during
        // the test find the optimising one.
        environment.framework.RemoveSystemService(&environment.system);
        environment.framework.AddSystemService(&System());
        // The system object is shared by all tests of the fixture, so results and counts left by
        // an earlier test are cleared here.
        System().faceResult = 0;
        System().vertexResult = 0;
        System().throwFromFaces = false;
        System().faceCalls = 0;
        System().vertexCalls = 0;
    }
    // Restores the environment's system, on which tests outside this fixture depend.
    void TearDown() override {
        GraphicsTestEnvironment& environment = GraphicsTestEnvironment::Get();
        environment.framework.RemoveSystemService(&System());
        environment.framework.AddSystemService(&environment.system);
    }
    static OptimizingGraphicSystem& System() {
        // Created on first use and never deleted, so the pointer given to the framework stays
        // valid until the program ends.
        static auto* system = new OptimizingGraphicSystem();
        return *system;
    }
};

} // namespace

TEST(IndexOptimizerOverStubs, EveryCallFailsAndChangesNothing) {
    GraphicsTestEnvironment::Get();
    // Just 4 and 100 pass the limits and fail in the graphic system itself. 3 and 50001 are
    // refused by count, and 50000 triangles without a wrap span 50002 vertices, which is over the
    // vertex limit.
    for (int triangles : {3, 4, 100, 50000, 50001}) {
        SCOPED_TRACE(triangles);
        std::vector<uint16_t> list = StripList(triangles, 0);
        const std::vector<uint16_t> before = list;
        // The old contents and the -1 counts are values a successful call would not give, so a
        // write to any output before the failure shows up.
        std::vector<uint32_t> renumbering{7, 8};
        int triangleCount = -1;
        int vertexCount = -1;
        EXPECT_FALSE(OptimizeIndexBuffer(triangles, list.data(), &renumbering, triangleCount, vertexCount));
        EXPECT_FALSE(OptimizeIndexBuffer(triangles, list.data()));
        EXPECT_EQ(list, before);
        EXPECT_EQ(renumbering, (std::vector<uint32_t>{7, 8}));
        EXPECT_EQ(triangleCount, -1);
        EXPECT_EQ(vertexCount, -1);
    }
}

TEST_F(IndexOptimizer, RefusesTriangleCountsAndSpansOutsideTheLimits) {
    struct Case {
        const char* name;
        int triangles;
        uint16_t first;
        int wrap;
        bool reachesOptimizer;
    };
    // The wrap of 3000 keeps the vertex span small in the two large-count rows, so the triangle
    // count alone decides them. The last two rows test the span: 49998 triangles from 0 use 0 to
    // 49999, which is 50000 vertices, and 49999 from 10 use 10 to 50010, which is 50001.
    const Case cases[] = {
        {"3 triangles", 3, 0, 0, false},
        {"4 triangles", 4, 0, 0, true},
        {"50,000 triangles", 50000, 0, 3000, true},
        {"50,001 triangles", 50001, 0, 3000, false},
        {"span of 50,000 from 0", 49998, 0, 0, true},
        {"span of 50,001 from 10", 49999, 10, 0, false},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        System().faceCalls = 0;
        std::vector<uint16_t> list = StripList(entry.triangles, entry.first, entry.wrap);
        int triangleCount = 0;
        int vertexCount = 0;
        EXPECT_EQ(OptimizeIndexBuffer(entry.triangles, list.data(), nullptr, triangleCount, vertexCount),
                  entry.reachesOptimizer);
        // A refused list must be turned away before the optimiser is called, and an accepted one
        // must reach it exactly once.
        EXPECT_EQ(System().faceCalls, entry.reachesOptimizer ? 1 : 0);
    }
    EXPECT_FALSE(OptimizeIndexBuffer(4, nullptr));
}

TEST_F(IndexOptimizer, AppliesTheFaceOrderAndTheRenumbering) {
    std::vector<uint16_t> list = StripList(6, 0);
    const std::vector<uint16_t> before = list;
    EXPECT_TRUE(OptimizeIndexBuffer(6, list.data()));
    // Faces reversed, each keeping its corners in order.
    for (int face = 0; face < 6; ++face) {
        EXPECT_TRUE(std::equal(list.begin() + face * 3, list.begin() + face * 3 + 3, before.begin() + (5 - face) * 3));
    }
    // This form hands no renumbering back, so the caller could not move its vertices to match and
    // no vertex order is requested.
    EXPECT_EQ(System().vertexCalls, 0);

    // The first call rewrote the list in place, so the second starts again from the saved copy.
    list = before;
    // Entry n holds the old number of new vertex n: with 8 vertices reversed, entry 2 holds 5.
    std::vector<uint32_t> renumbering;
    int triangleCount = 0;
    int vertexCount = 0;
    ASSERT_TRUE(OptimizeIndexBuffer(6, list.data(), &renumbering, triangleCount, vertexCount));
    EXPECT_EQ(triangleCount, 6);
    // Six strip triangles use 6 + 2 = 8 vertices.
    EXPECT_EQ(vertexCount, 8);
    ASSERT_EQ(renumbering.size(), 8u);
    EXPECT_LT(*std::max_element(list.begin(), list.end()), 8);
    // The same triangles of the same vertices, read through the renumbering.
    EXPECT_EQ(Triangles(list, &renumbering), Triangles(before));
    // The last triangle (5, 6, 7) came first, and the reversed vertex order renumbered it.
    EXPECT_EQ(std::vector<uint16_t>(list.begin(), list.begin() + 3), (std::vector<uint16_t>{2, 1, 0}));
}

TEST_F(IndexOptimizer, RenumbersListsThatDoNotStartAtZero) {
    // Five triangles use vertices 1000 to 1006. CheckInput demands indices below the vertex count
    // of 7, so the list has to be shifted down to start at 0 before the optimiser sees it.
    std::vector<uint16_t> list = StripList(5, 1000);
    const std::vector<uint16_t> before = list;
    std::vector<uint32_t> renumbering;
    int triangleCount = 0;
    int vertexCount = 0;
    ASSERT_TRUE(OptimizeIndexBuffer(5, list.data(), &renumbering, triangleCount, vertexCount));
    EXPECT_EQ(vertexCount, 7);
    // The rewritten list counts from 0, because its indices now refer to positions in the
    // renumbering.
    EXPECT_LT(*std::max_element(list.begin(), list.end()), 7);
    // The renumbering names the caller's own vertices.
    EXPECT_EQ(Triangles(list, &renumbering), Triangles(before));
    EXPECT_EQ(*std::min_element(renumbering.begin(), renumbering.end()), 1000u);

    // Without renumbering, the reordered list keeps the caller's numbers.
    list = before;
    ASSERT_TRUE(OptimizeIndexBuffer(5, list.data()));
    EXPECT_EQ(Triangles(list), Triangles(before));
    // The shift made for the optimiser must not show in the caller's list when no renumbering is
    // returned.
    EXPECT_EQ(*std::min_element(list.begin(), list.end()), 1000);
}

TEST_F(IndexOptimizer, ChangesNothingUnlessEveryOrderItAsksForSucceeds) {
    struct Case {
        const char* name;
        HRESULT faces;
        HRESULT vertices;
        bool throws;
    };
    // The second row is the delicate one: a valid face order is already known when the vertex
    // order fails, so nothing may be written to the caller's list until both have succeeded.
    const Case cases[] = {
        {"faces fail", static_cast<HRESULT>(0x8876086C), 0, false},
        {"vertices fail after the faces succeeded", 0, static_cast<HRESULT>(0x8876086C), false},
        {"the face optimiser throws", 0, 0, true},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        System().faceResult = entry.faces;
        System().vertexResult = entry.vertices;
        System().throwFromFaces = entry.throws;
        std::vector<uint16_t> list = StripList(8, 3);
        const std::vector<uint16_t> before = list;
        std::vector<uint32_t> renumbering{42};
        int triangleCount = -1;
        int vertexCount = -1;
        // An exception from the optimiser has to come back as false as well; if it passed through,
        // this test would end here.
        EXPECT_FALSE(OptimizeIndexBuffer(8, list.data(), &renumbering, triangleCount, vertexCount));
        EXPECT_EQ(list, before);
        EXPECT_EQ(renumbering, std::vector<uint32_t>{42});
        EXPECT_EQ(triangleCount, -1);
        EXPECT_EQ(vertexCount, -1);
    }
}
