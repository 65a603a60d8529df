/*
 * Checks the tangents that cTangentSpaceBuilder adds to a geometry container, the per-triangle
 * arithmetic behind them, and the block in which the builder saves its subset names. The fixture
 * helpers fill a container with arrays, a component and named primitives; the builder is then
 * given subset names and run over the container. A processed component gains one tangent array,
 * appended after its existing ones. Expected values come from triangles small enough to be worked
 * out by hand.
 */
#include "scenegraph/geometry/VXSGTangentSpaceBuilder.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "scenegraph/geometry/tests/VXSGGeometryTestSupport.h"

namespace {

using namespace nVXSceneGraph;
using namespace nVXSGGeometryTest;
using tV3 = std::array<float, 3>;
using tV2 = std::array<float, 2>;

constexpr uint32_t kPos = 0x5B830781;
constexpr uint32_t kNorm = 0x3B83078B;
constexpr uint32_t kTc = 0xBB8307AB;

// A component has to exist before its primitives, because Triangles refers to it by number. Tests
// call Component first and count on the first one being number 0.
class VXSGTangentSpaceBuilder : public cBuilderFixture {
protected:
    template <size_t N>
    static uint32_t AddArray(cGeometryDataContainer* container, uint32_t id, tGDDataType type,
                             tGDElementClass elementClass, const std::vector<std::array<float, N>>& values) {
        std::vector<float> flat;
        for (const auto& value : values) {
            flat.insert(flat.end(), value.begin(), value.end());
        }
        const uint32_t array = container->AddElementArray(id, 0, type, elementClass);
        // The size is given in bytes, 4 per float: four vectors of three floats make 12 floats and
        // 48 bytes.
        container->SetElementArrayData(array, uint32_t(values.size()), flat.data(), 4 * uint32_t(flat.size()),
                                       nullptr, 0);
        return array;
    }
    // A component whose positions are reached through a reversed position list; normals and texture
    // coordinates are per vertex. Without `uvs` it has no texture coordinates.
    static uint32_t Component(cGeometryDataContainer* container, std::vector<tV3> points,
                              const std::vector<tV3>& normals, const std::vector<tV2>& uvs) {
        const auto n = static_cast<uint32_t>(points.size());
        std::vector<uint16_t> reversed;
        for (uint32_t i = 0; i < n; ++i) {
            // For four vertices the list is {3, 2, 1, 0} and the stored positions run from the
            // last point to the first, so vertex 0 reaches stored entry 3, which is points[0].
            // Tests can number vertices as in points, while code that ignored the list would pick
            // up the wrong positions.
            reversed.push_back(static_cast<uint16_t>(n - 1 - i));
        }
        std::vector<tV3> stored(points.rbegin(), points.rend());
        const uint32_t c = container->AddMeshComponent();
        container->SetMeshComponentNumVertices(c, n);
        // The list applies to the position class alone. Normals and texture coordinates belong to
        // the vertex class and are read by vertex number.
        container->SetVertexElementIndices(c, kGDPositionClass, reversed.data(), n);
        // Arrays are added in the order positions, normals, texture coordinates. In a fresh
        // container they get the indices 0, 1 and 2, which the first test relies on when it looks
        // for the tangents at 3.
        container->AddVertexFormatComponent(
            c, AddArray<3>(container, kPos, kGDVector3f, kGDPositionClass, stored));
        container->AddVertexFormatComponent(
            c, AddArray<3>(container, kNorm, kGDVector3f, kGDVertexClass, normals));
        if (!uvs.empty()) {
            container->AddVertexFormatComponent(
                c, AddArray<2>(container, kTc, kGDVector2f, kGDVertexClass, uvs));
        }
        return c;
    }
    // Several primitives may carry the same name or differ in case alone; the tests use this to
    // see which ones the builder picks up.
    static void Triangles(cGeometryDataContainer* container, uint32_t component, const char* name,
                          const std::vector<uint16_t>& indices, tGDPrimType type = kGDTriangleList) {
        const uint32_t p = container->AddPrimitive(type, name, component, -1);
        container->SetPrimitiveVertexIndices(p, indices.data(), uint32_t(indices.size()));
    }
    // The tangents of the array at `array`, which must be a tangent array of `n` vertices.
    static std::vector<nVXNumerics::cVector3f> Tangents(const cGeometryDataContainer* container,
                                                        uint32_t array) {
        // These are EXPECT checks, so the elements are returned even when one fails. Callers
        // should assert the size before indexing the result.
        const cGDElementArrayInfo info = container->ElementArrayInfo(array);
        EXPECT_EQ(info.identifier, cTangentSpaceBuilder::kTangentID);
        EXPECT_EQ(info.dataType, kGDVector3f);
        EXPECT_EQ(info.elementClass, kGDVertexClass);
        return Collect(container->Vector3fElements(array));
    }
    static void Expect(const nVXNumerics::cVector3f& actual, const tV3& expected) {
        for (int k = 0; k < 3; ++k) {
            // The tolerance leaves room for rounding in the projection and the normalisation.
            EXPECT_NEAR(actual[k], expected[k], 1e-5f) << "component " << k;
        }
    }

    // The framework constructs the fixture anew for each test, so subset names held by the builder
    // do not pass from one test to another.
    cKJAutoRefCount<cTangentSpaceBuilder> mBuilder{new cTangentSpaceBuilder()};
};

TEST_F(VXSGTangentSpaceBuilder, TangentsFollowGrowingUPerpendicularToTheNormal) {
    struct Case {
        const char* name;
        tV3 normal;
        std::vector<tV2> uvs;
        tV3 tangent;
    };
    // The triangle (0,0,0), (1,0,0), (0,1,0) in z = 0; the fourth vertex is used by no triangle.
    const std::vector<tV2> alongX = {tV2{0, 0}, tV2{1, 0}, tV2{0, 1}, tV2{0, 0}};
    // Here u is 0 at the first two corners and 1 at (0,1,0), so it grows along +y.
    const std::vector<tV2> alongY = {tV2{0, 0}, tV2{0, 1}, tV2{1, 0}, tV2{0, 0}};
    // With one coordinate at all three corners u has no direction, and the tangent has to come
    // from the normal alone.
    const std::vector<tV2> equal = {tV2{0.5f, 0.5f}, tV2{0.5f, 0.5f}, tV2{0.5f, 0.5f}, tV2{0, 0}};
    // For the tilted normal, (1,0,0) minus 0.6 times the normal is (0.64, 0, -0.48); its length is
    // 0.8, which gives (0.8, 0, -0.6). The fallback is (N.y, -N.x, 0) when x or y is largest and
    // (N.z, 0, -N.x) when z is: (0.6, 0.8, 0) gives (0.8, -0.6, 0). Both are perpendicular to the
    // normal.
    const Case cases[] = {
        {"u along +x", {0, 0, 1}, alongX, {1, 0, 0}},
        {"u along +y", {0, 0, 1}, alongY, {0, 1, 0}},
        {"tilted normal", {0.6f, 0, 0.8f}, alongX, {0.8f, 0, -0.6f}},
        {"equal coordinates fall back, x largest", {1, 0, 0}, equal, {0, -1, 0}},
        // Growing u along the normal leaves nothing after the projection: the tangent falls back too.
        {"u along the normal", {1, 0, 0}, alongX, {0, -1, 0}},
        {"equal coordinates fall back, y largest", {0.6f, 0.8f, 0}, equal, {0.8f, -0.6f, 0}},
        {"equal coordinates fall back, z largest", {0.6f, 0, -0.8f}, equal, {-1, 0, -0.6f / 0.8f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto container = NewContainer();
        const std::vector<tV3> points = {tV3{0, 0, 0}, tV3{1, 0, 0}, tV3{0, 1, 0}, tV3{5, 5, 5}};
        // The fourth normal differs from (0,0,1) on purpose of the last check: if it were used,
        // the fallback would give (0,-1,0) and not (1,0,0).
        Component(container, points, {c.normal, c.normal, c.normal, tV3{1, 0, 0}}, c.uvs);
        Triangles(container, 0, "skin", {0, 1, 2});
        // The builder is shared by the cases, and adding the same name again leaves a single
        // entry.
        mBuilder->AddSubsetToProcess("skin");
        mBuilder->ProcessGeometryData(container);
        // Three arrays from Component plus the tangents, which therefore have index 3 and must
        // also be listed last in the vertex format.
        ASSERT_EQ(container->NumElementArrays(), 4u);
        EXPECT_EQ(Collect(container->VertexFormatElementArrayIndices(0)),
                  (std::vector<uint16_t>{0, 1, 2, 3}));
        const auto tangents = Tangents(container, 3);
        ASSERT_EQ(tangents.size(), 4u);
        // Normalise the expectation of the z-largest fallback, (N.z, 0, -N.x) / |.|.
        tV3 expected = c.tangent;
        const float length =
            std::sqrt(expected[0] * expected[0] + expected[1] * expected[1] + expected[2] * expected[2]);
        for (float& e : expected) {
            // The z-largest expectation (-1, 0, -0.75) has length 1.25 and becomes (-0.8, 0,
            // -0.6). The other expectations already have length 1 and stay as they are.
            e /= length;
        }
        // The three corners share one triangle and one normal, so they must end up with the same
        // tangent.
        for (int v = 0; v < 3; ++v) {
            Expect(tangents[v], expected);
        }
        // The unused vertex takes (0, 0, 1) as its normal, whatever its own.
        Expect(tangents[3], {1, 0, 0});
    }
}

TEST_F(VXSGTangentSpaceBuilder, TrianglesAddByAreaAndSubsetsShareTheirComponentsArray) {
    auto container = NewContainer();
    // Vertex 0 is shared: a triangle of area 2 with u along +x (subset "Big") and one of area 0.5 with u
    // along +y (subset "small").
    const std::vector<tV3> points = {tV3{0, 0, 0}, tV3{2, 0, 0}, tV3{0, 2, 0}, tV3{0, 1, 0}, tV3{-1, 0, 0}};
    const std::vector<tV2> uvs = {tV2{0, 0}, tV2{2, 0}, tV2{0, 2}, tV2{1, 0}, tV2{0, 1}};
    Component(container, points, std::vector<tV3>(5, tV3{0, 0, 1}), uvs);
    // A component without texture coordinates is passed over.
    Component(container, points, std::vector<tV3>(5, tV3{0, 0, 1}), {});
    // The primitive names differ in case from the names given to the builder below, so matching
    // has to ignore case for either triangle to count.
    Triangles(container, 0, "Big", {0, 1, 2});
    Triangles(container, 0, "SMALL", {0, 3, 4});
    Triangles(container, 1, "big", {0, 1, 2});
    // A line list of the name, a corner past the arrays and a trailing pair add nothing.
    Triangles(container, 0, "big", {0, 3}, kGDLineList);
    // The first three indices include 9, but there are five vertices, so that triangle is skipped
    // whole. The remaining 0 and 4 do not make a triangle.
    Triangles(container, 0, "big", {0, 3, 9, 0, 4});
    mBuilder->AddSubsetToProcess("big");
    mBuilder->AddSubsetToProcess("Small");
    // The two components bring 3 and 2 arrays, so this is 5, which is also the index the new
    // tangent array will have.
    const uint32_t before = container->NumElementArrays();
    mBuilder->ProcessGeometryData(container);
    // Two subsets of component 0 were processed, yet one array is added, because they write into
    // the same one.
    ASSERT_EQ(container->NumElementArrays(), before + 1);
    // The second component keeps just its positions and normals, although its primitive matches a
    // requested name.
    EXPECT_EQ(container->MeshComponentInfo(1).numVertexFormatComponents, 2u);
    const auto tangents = Tangents(container, before);
    ASSERT_EQ(tangents.size(), 5u);
    // Vertex 0 sums (2,0,0) and (0,0.5,0), weighted by area, and the result is normalised to about
    // (0.970, 0.243, 0). Equal weights would give (0.707, 0.707, 0).
    const float length = std::sqrt(2.0f * 2.0f + 0.5f * 0.5f);
    Expect(tangents[0], {2.0f / length, 0.5f / length, 0});
    // Vertices 1 and 3 each belong to a single counted triangle, so they show the plain direction
    // of that triangle.
    Expect(tangents[1], {1, 0, 0});
    Expect(tangents[3], {0, 1, 0});
}

TEST_F(VXSGTangentSpaceBuilder, TheFrameOfATriangle) {
    const float p0[] = {1, 1, 0};
    const float p1[] = {3, 1, 0};
    const float p2[] = {1, 5, 0};
    const float t0[] = {0, 0};
    const float t1[] = {1, 0};
    const float t2[] = {0, 1};
    // Nine floats in three groups: the direction of u, the direction of v, and the normal. The
    // edges are (2,0,0) and (0,4,0), and their cross product is (0,0,8).
    float frame[9];
    TriangleTangentFrame(frame, p0, p1, p2, t0, t1, t2);
    // u grows by 1 over 2 along x, v by 1 over 4 along y; the normal is twice the area along z.
    const float expected[] = {2, 0, 0, 0, 4, 0, 0, 0, 8};
    for (int e = 0; e < 9; ++e) {
        EXPECT_FLOAT_EQ(frame[e], expected[e]) << "entry " << e;
    }
    // The same coordinate at the three corners spans no texture area. The first two groups must
    // then be zero, not infinite, while the normal is unchanged because it depends on the
    // positions alone.
    TriangleTangentFrame(frame, p0, p1, p2, t0, t0, t0);
    const float flat[] = {0, 0, 0, 0, 0, 0, 0, 0, 8};
    for (int e = 0; e < 9; ++e) {
        EXPECT_FLOAT_EQ(frame[e], flat[e]) << "entry " << e;
    }
}

TEST_F(VXSGTangentSpaceBuilder, NamesIgnoreCaseAndTheBlockAddsToTheHeldNames) {
    mBuilder->AddSubsetToProcess("Hair");
    mBuilder->AddSubsetToProcess("hair");
    ASSERT_EQ(mBuilder->SubsetsToProcess().size(), 1u);
    // The spelling added first is kept; the later "hair" counts as the same name.
    EXPECT_EQ(*mBuilder->SubsetsToProcess().begin(), "Hair");
    mBuilder->AddSubsetToProcess("body");
    mBuilder->AddSubsetToProcess("Arm");
    cBlockBytes expected;
    expected.TypeInfo("cTangentSpaceBuilder", 0x5D054225, 2).TypeInfo("cGeometryBuilder", 0, 3);
    // Names are written sorted without regard to case, not in the order of adding. A
    // case-sensitive sort would put "Hair" before "body".
    expected.Word(3).Text("Arm").Text("body").Text("Hair");
    EXPECT_EQ(BuilderBlock(mBuilder), expected.bytes);

    cKJAutoRefCount<cTangentSpaceBuilder> read(new cTangentSpaceBuilder());
    // Held before the block is read, so the "body" of the block meets an equal name. The held
    // spelling "BODY" stays, and the merged count is 3 and not 4.
    read->AddSubsetToProcess("BODY");
    ASSERT_TRUE(ReadBuilderBlock(read, expected.bytes));
    cBlockBytes merged;
    merged.TypeInfo("cTangentSpaceBuilder", 0x5D054225, 2).TypeInfo("cGeometryBuilder", 0, 3);
    merged.Word(3).Text("Arm").Text("BODY").Text("Hair");
    EXPECT_EQ(BuilderBlock(read), merged.bytes);

    // A block cut inside its names is refused.
    cBlockBytes cut;
    // The count promises two names but the bytes end after the first.
    cut.TypeInfo("cTangentSpaceBuilder", 0x5D054225, 2).TypeInfo("cGeometryBuilder", 0, 3).Word(2).Text("x");
    cKJAutoRefCount<cTangentSpaceBuilder> partial(new cTangentSpaceBuilder());
    EXPECT_FALSE(ReadBuilderBlock(partial, cut.bytes));
    // Even "x", which could be read in full, must not be left in the builder after the refusal.
    EXPECT_TRUE(partial->SubsetsToProcess().empty());
}

TEST_F(VXSGTangentSpaceBuilder, IsMadeByItsClassAndAnswersItsInterface) {
    cKJAutoRefCount<cIVXUnknown> made(VXCOM_nVXSceneGraph_CreatecTangentSpaceBuilder());
    EXPECT_EQ(VXCOM_nVXSceneGraph_cTangentSpaceBuilderCLSID(), 0x5D054225u);
    cKJAutoRefCount<cITangentSpaceBuilder> builder;
    // The interface is requested by its number, so this checks the ID that callers depend on as
    // well as the cast behind it.
    ASSERT_TRUE(made->QueryInterface(0xDD054220, builder.AsPPVoidParam()));
    EXPECT_STREQ(builder->BuilderTypeName(), "TangentSpaceBuilder");
    // A null output pointer has to be refused even for an interface the object does support.
    EXPECT_FALSE(made->QueryInterface(0xDD054220, nullptr));
}

} // namespace
