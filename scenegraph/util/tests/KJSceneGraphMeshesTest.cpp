/*
 * Checks the procedurally built sphere, rectangle, box and quad meshes by the calls they make on
 * the indexed-mesh builder and by the geometry that builder yields. A subclass of the real builder
 * turns each call into a text entry in a static log and passes it on; a COM director supplies it
 * under the builder's class id, so the mesh functions create it unknowingly. The log is emptied in
 * SetUp and whenever a recording builder is made, so the helpers describe the latest mesh alone.
 * Reading the builder's output also needs its node to be still alive.
 */
#include "scenegraph/util/KJSceneGraphMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "framework/KJCOMDllDirector.h"
#include "framework/VXCOM.h"
#include "numerics/VXCompGeomTransform.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/geometry/VXSGGeometryClasses.h"
#include "scenegraph/geometry/VXSGGeometryNode.h"
#include "scenegraph/geometry/VXSGBoundingVolumeBuilder.h"
#include "scenegraph/geometry/VXSGCompactorBuilder.h"
#include "scenegraph/geometry/VXSGIndexedMeshBuilder.h"
#include "scenegraph/geometry/VXSGProcessDeformationsBuilder.h"
#include "scenegraph/geometry/VXSGTangentSpaceBuilder.h"
#include "scenegraph/geometry/tests/VXSGGeometryTestSupport.h"
#include "scenegraph/util/KJSceneGraphManagers.h"

namespace {

using namespace nKJSceneGraph;
using nVXSceneGraph::cGeometryDataContainer;
using nVXSceneGraph::cIGeometryNode;
using nVXSceneGraph::cIIndexedMeshBuilder;
using nVXSceneGraph::cIndexedMeshBuilder;
using tVector2 = nVXNumerics::cVector2f;
using tVector3 = nVXNumerics::cVector3f;
using tLog = std::vector<std::string>;

// %g keeps six significant digits and drops trailing zeros, so 0.5f reads "0.5" and 1.0f reads
// "1". Expected texts must be written that way, and differences beyond those digits go unnoticed.
std::string Text(const tVector3& v) {
    char text[96];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", v[0], v[1], v[2]);
    return text;
}
std::string Text(const tVector2& v) {
    char text[64];
    std::snprintf(text, sizeof text, "(%g, %g)", v[0], v[1]);
    return text;
}

// The real indexed-mesh builder, every call the meshes make written to the log on its way through. The
// last one made is kept, so the tests read both the calls and what the builder made of them.
class RecordingMeshBuilder : public cIndexedMeshBuilder {
public:
    // Static because the mesh functions return a node, not the builder; the log also outlives a
    // mesh whose node was dropped at once.
    static inline tLog sLog;
    static inline RecordingMeshBuilder* sLast = nullptr;

    // Starting a new mesh wipes the log of the one before, so a test that builds twice must read
    // the first one's entries before the second build.
    RecordingMeshBuilder() {
        sLog.clear();
        sLast = this;
    }
    // The qualified call runs the base version; an unqualified one would come back to this
    // override without end. The same holds for the overrides below.
    void Begin(bool keepData) override {
        Record(keepData ? "Begin true" : "Begin false", [&] { cIndexedMeshBuilder::Begin(keepData); });
    }
    void End() override {
        Record("End", [&] { cIndexedMeshBuilder::End(); });
    }
    void SetSubset(const char* name) override {
        Record(std::string("Subset ") + name, [&] { cIndexedMeshBuilder::SetSubset(name); });
    }
    void SetNumMorphTargets(uint32_t count) override {
        Record("Targets " + std::to_string(count), [&] { cIndexedMeshBuilder::SetNumMorphTargets(count); });
    }
    void SetMorphTargetName(uint32_t target, const char* group, const char* channel) override {
        Record("Name " + std::to_string(target) + " " + group + " " + channel,
               [&] { cIndexedMeshBuilder::SetMorphTargetName(target, group, channel); });
    }
    void AddPosition(const tVector3& point) override {
        Record("P " + Text(point), [&] { cIndexedMeshBuilder::AddPosition(point); });
    }
    void AddNormal(const tVector3& normal) override {
        Record("N " + Text(normal), [&] { cIndexedMeshBuilder::AddNormal(normal); });
    }
    void AddTexCoord(const tVector2& coordinate, uint32_t channel) override {
        Record("T" + std::to_string(channel) + " " + Text(coordinate),
               [&] { cIndexedMeshBuilder::AddTexCoord(coordinate, channel); });
    }
    void AddMorphTargetPosition(uint32_t target, int32_t vertex, const tVector3& point) override {
        Record("MP " + std::to_string(target) + " " + std::to_string(vertex) + " " + Text(point),
               [&] { cIndexedMeshBuilder::AddMorphTargetPosition(target, vertex, point); });
    }
    void AddMorphTargetNormal(uint32_t target, int32_t vertex, const tVector3& normal) override {
        Record("MN " + std::to_string(target) + " " + std::to_string(vertex) + " " + Text(normal),
               [&] { cIndexedMeshBuilder::AddMorphTargetNormal(target, vertex, normal); });
    }
    void BeginPolygon() override {
        Record("[", [&] { cIndexedMeshBuilder::BeginPolygon(); });
    }
    void EndPolygon() override {
        Record("]", [&] { cIndexedMeshBuilder::EndPolygon(); });
    }
    // For elements 7 and index 12 the entry is "E7 12". The tests cut off three characters to get
    // the index, which works while elements is a single digit.
    void AddElementIndex(uint32_t elements, int32_t index) override {
        Record("E" + std::to_string(elements) + " " + std::to_string(index),
               [&] { cIndexedMeshBuilder::AddElementIndex(elements, index); });
    }
    void AddNormalIndex(int32_t index) override {
        Record("NI " + std::to_string(index), [&] { cIndexedMeshBuilder::AddNormalIndex(index); });
    }
    void AddPositionIndices(uint32_t count, const int32_t* indices, int32_t offset) override {
        std::string entry = "PI";
        for (uint32_t i = 0; i < count; ++i) {
            entry += " " + std::to_string(indices[i]);
        }
        Record(entry + " +" + std::to_string(offset),
               [&] { cIndexedMeshBuilder::AddPositionIndices(count, indices, offset); });
    }

    static cIVXUnknown* Create() {
        return static_cast<cIVXUnknown*>(static_cast<cIIndexedMeshBuilder*>(new RecordingMeshBuilder()));
    }

protected:
    // Logs the call unless it is the builder calling itself, then lets the builder do its work.
    template <typename tCall> void Record(const std::string& entry, tCall call) {
        // A base method that calls another virtual method arrives in an override here again, at
        // depth 1 or more. That inner call is carried out but not logged, so the log holds just
        // what the mesh code asked for.
        if (mDepth == 0) {
            sLog.push_back(entry);
        }
        ++mDepth;
        call();
        --mDepth;
    }

    ~RecordingMeshBuilder() override {
        // A second builder can be made before the first is destroyed, as when a test assigns a new
        // mesh to the same node variable; the old one must not clear the pointer to the new one.
        if (sLast == this) {
            sLast = nullptr;
        }
    }

private:
    int mDepth = 0;
};

// The recording builder under the builder's class id, ahead of the library's own classes.
class cMeshTestDirector : public cKJCOMDllDirector {
public:
    cMeshTestDirector() { AddCls(cIndexedMeshBuilder::kCLSID, &RecordingMeshBuilder::Create); }
    uint32_t GetDirectorID() override { return 0x7E5C0D11; }
};

class cGeometryClassesDirector : public cKJCOMDllDirector {
public:
    cGeometryClassesDirector() {
        for (const nVXSceneGraph::tClassEntry& entry : nVXSceneGraph::GeometryClasses()) {
            AddCls(entry.clsid, entry.create);
        }
    }
    uint32_t GetDirectorID() override { return 0x7E5C0D12; }
};

class ProceduralMeshes : public nVXSGGeometryTest::cBuilderFixture {
protected:
    void SetUp() override {
        cBuilderFixture::SetUp();
        // The directors are added once per process, however many tests run this set-up. They are
        // function statics because the chain is handed their addresses and must still find them
        // there after SetUp returns.
        static const bool sChained = [] {
            static cMeshTestDirector sRecording;
            static cGeometryClassesDirector sGeometry;
            // The recording director goes first so that its entry for the mesh builder's class id
            // comes ahead of one from the geometry classes.
            KJGetCOMDllDirector()->AddDirector(&sRecording);
            KJGetCOMDllDirector()->AddDirector(&sGeometry);
            return true;
        }();
        (void)sChained;
        ASSERT_TRUE(mFramework.COM().RealInit());
        // Puts the process pool straight into the accessor caches, so subset and morph-target
        // names can be pooled without a system service being registered.
        nManagerCache::gStringPool.store(nVXSceneGraph::cStringPool::Instance());
        nManagerCache::gProcessPool.store(nVXSceneGraph::cStringPool::Instance());
        RecordingMeshBuilder::sLog.clear();
        RecordingMeshBuilder::sLast = nullptr;
    }
    void TearDown() override {
        // Undone in reverse: COM goes down while the caches still hold the pool, then they are
        // emptied so that no pointer carries over to the next test.
        RecordingMeshBuilder::sLast = nullptr;
        mFramework.COM().RealShutdown();
        nManagerCache::gStringPool.store(nullptr);
        nManagerCache::gProcessPool.store(nullptr);
        cBuilderFixture::TearDown();
    }

    // The recorded calls from `first` (an exact entry) up to but not including `last`.
    static tLog Between(const std::string& first, const std::string& last) {
        const tLog& log = RecordingMeshBuilder::sLog;
        tLog part;
        bool in = false;
        for (const std::string& entry : log) {
            if (entry == first) {
                in = true;
            }
            if (in && entry == last && !part.empty()) {
                break;
            }
            if (in) {
                part.push_back(entry);
            }
        }
        return part;
    }
    // The polygons as recorded: each the entries between "[" and "]".
    static std::vector<tLog> Polygons() {
        std::vector<tLog> polygons;
        bool open = false;
        for (const std::string& entry : RecordingMeshBuilder::sLog) {
            if (entry == "[" || entry == "]") {
                // A polygon is started at "[" even if no corner follows, so an empty one still
                // counts; entries outside the brackets are passed over.
                open = entry == "[";
                if (open) {
                    polygons.emplace_back();
                }
            } else if (open) {
                polygons.back().push_back(entry);
            }
        }
        return polygons;
    }
    static tLog Entries(const char* prefix) {
        tLog entries;
        for (const std::string& entry : RecordingMeshBuilder::sLog) {
            // A starts-with test. The space at the end of a prefix matters: "N " leaves out "NI 0"
            // and "Name 0", and "P " leaves out "PI".
            if (entry.rfind(prefix, 0) == 0) {
                entries.push_back(entry);
            }
        }
        return entries;
    }
    // The triangles the real builder made of the mesh, and its wedge count.
    static void Output(uint32_t* triangles, uint32_t* vertices) {
        // A failed ASSERT leaves this helper only, not the calling test. The callers set both
        // counts to 0 beforehand, so their own comparisons then fail.
        ASSERT_NE(RecordingMeshBuilder::sLast, nullptr);
        cKJAutoRefCount<cGeometryDataContainer> container(new cGeometryDataContainer());
        RecordingMeshBuilder::sLast->ProcessGeometryData(container);
        *triangles = 0;
        *vertices = 0;
        for (uint32_t c = 0; c < container->NumMeshComponents(); ++c) {
            *vertices += container->MeshComponentInfo(c).numVertices;
        }
        for (uint32_t p = 0; p < container->NumPrimitives(); ++p) {
            *triangles += container->PrimitiveInfo(p).numVertexIndices / 3;
        }
    }
};

// Whether the node holds a builder of the interface.
template <typename tInterface> bool HasBuilder(cIGeometryNode* node) {
    cKJAutoRefCount<tInterface> builder;
    return node->QueryGeometryBuilder(tInterface::kIID, builder.AsPPVoidParam());
}

TEST_F(ProceduralMeshes, SphereRingsRunFromTopToBottomWithTrianglesAtThePoles) {
    // The node is kept in a variable because Output later reads the builder through sLast, which
    // is cleared when the builder is destroyed.
    cKJAutoRefCount<cIGeometryNode> node = BuildSphereMesh(2.0f, 4, "ball", false);
    ASSERT_NE(node, nullptr);
    ASSERT_NE(RecordingMeshBuilder::sLast, nullptr);
    const tLog& log = RecordingMeshBuilder::sLog;
    ASSERT_GE(log.size(), 3u);
    EXPECT_EQ(log[0], "Begin false");
    EXPECT_EQ(log[1], "Subset ball") << "the sphere names its subset first";
    EXPECT_EQ(log.back(), "End");
    // Four segments give 4 / 2 + 1 = 3 rings of 4 + 1 = 5 vertices; the extra one repeats the
    // start of the ring with its own texture coordinate.
    EXPECT_EQ(Entries("P ").size(), 15u) << "3 rings of 5 vertices";
    EXPECT_EQ(Entries("N ").size(), 15u);
    // Ring 1 at the equator, step 1 a quarter turn round: position r (0, 1, 0) up to rounding.
    const tLog vertex6 = {log[2 + 6 * 3], log[3 + 6 * 3], log[4 + 6 * 3]};
    // Two entries precede the vertices and each vertex adds three, so vertex 6 (1 · 5 + 1) ends at
    // index 4 + 18 = 22. The 0.25 is step 1 of 4, the 0.5 ring 1 of 2.
    EXPECT_EQ(vertex6[2], "T0 (0.25, 0.5)");
    const tLog polygons = [] {
        tLog corners;
        for (const tLog& polygon : Polygons()) {
            std::string text;
            for (const std::string& entry : polygon) {
                text += entry.substr(3) + " ";
            }
            corners.push_back(text);
        }
        return corners;
    }();
    const tLog expected = {"0 5 6 ",  "1 6 7 ",  "2 7 8 ",  "3 8 9 ",
                           "5 10 6 ", "6 11 7 ", "7 12 8 ", "8 13 9 "};
    // With three rings both bands touch a pole, so no four-cornered polygon appears. In the upper
    // band step j gives j, j + 5, j + 6; in the lower one it gives 5 + j, 10 + j, 6 + j.
    EXPECT_EQ(polygons, expected) << "triangles toward +z, then toward -z";
    for (const tLog& polygon : Polygons()) {
        for (const std::string& entry : polygon) {
            EXPECT_EQ(entry.substr(0, 3), "E7 ");
        }
    }
    uint32_t triangles = 0;
    uint32_t vertices = 0;
    Output(&triangles, &vertices);
    EXPECT_EQ(triangles, 8u);
    EXPECT_EQ(vertices, 13u) << "the last vertex of the first ring and of the last one join no polygon";
}

TEST_F(ProceduralMeshes, SpherePositionsFollowTheAnglesInSinglePrecision) {
    const uint32_t n = 6;
    ASSERT_NE(BuildSphereMesh(1.5f, n, "s", false), nullptr);
    const tLog positions = Entries("P ");
    ASSERT_EQ(positions.size(), (n / 2 + 1) * (n + 1));
    for (uint32_t i = 0; i <= n / 2; ++i) {
        for (uint32_t j = 0; j <= n; ++j) {
            SCOPED_TRACE("ring " + std::to_string(i) + " step " + std::to_string(j));
            const float theta = static_cast<float>(i) / 6.0f * 6.2831855f;
            const float phi = static_cast<float>(j) / 6.0f * 6.2831855f;
            // Sine and cosine are taken in double and rounded to float, and the products keep this
            // order. At i = 3 the sine is about -8.7e-08 rather than zero and is printed as such,
            // so computing it another way could fail the text match.
            const auto s = static_cast<float>(std::sin(static_cast<double>(theta)));
            const tVector3 expected(1.5f * (static_cast<float>(std::cos(static_cast<double>(phi))) * s),
                                    1.5f * (static_cast<float>(std::sin(static_cast<double>(phi))) * s),
                                    1.5f * static_cast<float>(std::cos(static_cast<double>(theta))));
            EXPECT_EQ(positions[i * (n + 1) + j], "P " + Text(expected));
        }
    }
}

TEST_F(ProceduralMeshes, ASphereOfTwoOrThreeSegmentsIsOneBandOfTwoCornerPolygons) {
    for (uint32_t n : {2u, 3u}) {
        SCOPED_TRACE(n);
        ASSERT_NE(BuildSphereMesh(1.0f, n, "s", false), nullptr);
        const std::vector<tLog> polygons = Polygons();
        // 3 / 2 is 1 in whole numbers, so either count gives two rings and one band. That band is
        // first and last at once, loses a corner at both ends, and keeps two of four.
        ASSERT_EQ(polygons.size(), n);
        for (const tLog& polygon : polygons) {
            EXPECT_EQ(polygon.size(), 2u);
        }
    }
}

TEST_F(ProceduralMeshes, TheTangentSpaceBuilderFollowsTheMeshBuilder) {
    cKJAutoRefCount<cIGeometryNode> node = BuildSphereMesh(1.0f, 8, "skin", true);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(HasBuilder<nVXSceneGraph::cITangentSpaceBuilder>(node));
    EXPECT_FALSE(HasBuilder<nVXSceneGraph::cIProcessDeformationsBuilder>(node));
    node = BuildSphereMesh(1.0f, 8, "skin", false);
    EXPECT_FALSE(HasBuilder<nVXSceneGraph::cITangentSpaceBuilder>(node));
}

TEST_F(ProceduralMeshes, AUnitCentredRectangleSpansTheSquareAroundTheOrigin) {
    // The first two arguments count vertices, not cells: 2 by 2 is a single cell. The flags after
    // the morph count ask for vertex normals, unit size and centring.
    cKJAutoRefCount<cIGeometryNode> node = BuildTessellatedRectMesh(2, 2, 0, false, true, true, kTileQuad);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(Entries("P "),
              (tLog{"P (-0.5, -0.5, 0)", "P (0.5, -0.5, 0)", "P (-0.5, 0.5, 0)", "P (0.5, 0.5, 0)"}));
    // The second coordinate runs against y: the row at y = -0.5 gets 1 and the row at y = 0.5 gets
    // 0.
    EXPECT_EQ(Entries("T0 "), (tLog{"T0 (0, 1)", "T0 (1, 1)", "T0 (0, 0)", "T0 (1, 0)"}));
    EXPECT_EQ(Entries("N ").size(), 4u);
    // Vertices are numbered row by row, so going round the cell is 0, 1, 3, 2. Without vertex
    // normals the corners are E5 entries and the polygon names normal 0 once for them all.
    EXPECT_EQ(Polygons(), (std::vector<tLog>{{"E5 0", "E5 1", "E5 3", "E5 2", "NI 0"}}));
    const tLog& log = RecordingMeshBuilder::sLog;
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1], "Targets 0");
    uint32_t triangles = 0;
    uint32_t vertices = 0;
    Output(&triangles, &vertices);
    EXPECT_EQ(triangles, 2u);
    EXPECT_EQ(vertices, 4u);
}

TEST_F(ProceduralMeshes, RectangleSizesAndOffsets) {
    struct Case {
        bool unitSize;
        bool centred;
        const char* last;
    };
    // Three by two vertices are two cells by one. At cell size 1 the last vertex is (2, 1);
    // centring takes off half, giving (1, 0.5); unit size makes both sides 1.
    for (const Case& c : {Case{false, false, "P (2, 1, 0)"}, Case{false, true, "P (1, 0.5, 0)"},
                          Case{true, false, "P (1, 1, 0)"}}) {
        SCOPED_TRACE(std::string(c.unitSize ? "unit " : "") + (c.centred ? "centred" : ""));
        ASSERT_NE(BuildTessellatedRectMesh(3, 2, 0, true, c.unitSize, c.centred, kTileQuad), nullptr);
        const tLog positions = Entries("P ");
        ASSERT_EQ(positions.size(), 6u);
        EXPECT_EQ(positions.back(), c.last);
        for (const tLog& polygon : Polygons()) {
            EXPECT_EQ(polygon.size(), 4u) << "with vertex normals, no shared normal index";
            EXPECT_EQ(polygon[0].substr(0, 3), "E7 ");
        }
    }
}

TEST_F(ProceduralMeshes, TileTypesSplitTheCellsAlongTheirDiagonals) {
    ASSERT_NE(BuildTessellatedRectMesh(3, 3, 0, true, true, false, kTileCheckerboard), nullptr);
    auto corners = [](const tLog& polygon) {
        std::string text;
        for (const std::string& entry : polygon) {
            text += entry.substr(3) + " ";
        }
        return text;
    };
    tLog triangles;
    for (const tLog& polygon : Polygons()) {
        triangles.push_back(corners(polygon));
    }
    // Cells row by row: (0, 0) and (1, 1) split from the second corner to the last, (0, 1) and (1, 0) the
    // other way.
    const tLog expected = {"0 1 3 ", "3 1 4 ", "1 2 5 ", "5 4 1 ", "3 4 7 ", "7 6 3 ", "4 5 7 ", "7 5 8 "};
    // Cell (0, 0) has corners 0, 1, 4, 3 and is cut along 1-3; its neighbour with corners 1, 2, 5,
    // 4 is cut along 1-5. The order of corners matters too, as it sets which way a triangle faces.
    EXPECT_EQ(triangles, expected);

    ASSERT_NE(BuildTessellatedRectMesh(2, 2, 0, true, true, false, kTileSplitBackward), nullptr);
    triangles.clear();
    for (const tLog& polygon : Polygons()) {
        triangles.push_back(corners(polygon));
    }
    EXPECT_EQ(triangles, (tLog{"0 1 3 ", "3 2 0 "}));
}

TEST_F(ProceduralMeshes, MorphTargetsRaiseABumpInTheirCellOfTheGrid) {
    ASSERT_NE(BuildTessellatedRectMesh(5, 5, 5, true, true, false, kTileQuad), nullptr);
    const tLog& log = RecordingMeshBuilder::sLog;
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[1], "Targets 5");
    EXPECT_EQ(Entries("Name ").size(), 25u * 5u) << "named again at every vertex";
    EXPECT_EQ(Entries("Name 4 ")[0], "Name 4 rectMesh bump_4");
    // g = 3, k = sqrt(90): target 4 sits at the middle of the unit square, vertex 12.
    const double k = std::sqrt(90.0);
    const tLog target4 = Entries("MP 4 ");
    ASSERT_EQ(target4.size(), 25u);
    // Index 4 is row 1, column 1 of the 3 by 3 target grid, and vertex 12 is row 2, column 2 of
    // the 5 by 5 vertices; both lie at (0.5, 0.5).
    EXPECT_EQ(target4[12], "MP 4 12 " + Text(tVector3(0.5f, 0.5f, 0.5f)))
        << "the full height 0.5 at the centre";
    // Vertex 13 at (0.75, 0.5): p = k · 0.25, q = 0.
    const auto p = static_cast<float>(k * 0.25);
    // p squared is 90 / 16 = 5.625, so one vertex away from its centre the bump is down to 0.5 /
    // 6.625, about 0.075.
    const float w = 0.5f / (p * p + 1.0f);
    EXPECT_EQ(target4[13], "MP 4 13 " + Text(tVector3(0.75f, 0.5f, w)));
    const tLog normals = Entries("MN 4 ");
    ASSERT_EQ(normals.size(), 25u);
    EXPECT_EQ(normals[12], "MN 4 12 (0, 0, 1)");
    // The height field's normal leans away from the bump.
    float nx = 0;
    float nz = 0;
    // %*g reads the y part without storing it, and sscanf does not count it, hence 2.
    ASSERT_EQ(std::sscanf(normals[13].c_str(), "MN 4 13 (%g, %*g, %g)", &nx, &nz), 2);
    EXPECT_GT(nx, 0.0f);
    // x and z alone already make up unit length, so y is close to zero, as it must be straight
    // along x from the centre.
    EXPECT_NEAR(nx * nx + nz * nz, 1.0f, 1e-5f);

    ASSERT_NE(BuildTessellatedRectMesh(3, 3, 2, false, true, false, kTileQuad), nullptr);
    EXPECT_TRUE(Entries("MN ").empty()) << "no morph normals without vertex normals";
    EXPECT_EQ(Entries("MP ").size(), 18u);
}

TEST_F(ProceduralMeshes, TheRectangleCarriesTheCompactionAndDeformationBuilders) {
    cKJAutoRefCount<cIGeometryNode> node = BuildTessellatedRectMesh(4, 4, 1, true, true, true, kTileQuad);
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(HasBuilder<nVXSceneGraph::cICompactorBuilder>(node));
    EXPECT_TRUE(HasBuilder<nVXSceneGraph::cIBoundingVolumeBuilder>(node));
    EXPECT_TRUE(HasBuilder<nVXSceneGraph::cIProcessDeformationsBuilder>(node));
    EXPECT_FALSE(HasBuilder<nVXSceneGraph::cITangentSpaceBuilder>(node));
    for (const char* box : {"box", "quad"}) {
        SCOPED_TRACE(box);
        cKJAutoRefCount<cIGeometryNode> other =
            box[0] == 'b' ? BuildBoxMesh(nVXCompGeom::cPoint(0, 0, 0), nVXCompGeom::cPoint(1, 1, 1))
                          : BuildTexturedQuadMesh(1.0f, 0.0f, 1.0f, 0.0f, 0.0f);
        ASSERT_NE(other, nullptr);
        EXPECT_TRUE(HasBuilder<nVXSceneGraph::cIIndexedMeshBuilder>(other));
        EXPECT_FALSE(HasBuilder<nVXSceneGraph::cICompactorBuilder>(other)) << "the mesh builder alone";
    }
}

TEST_F(ProceduralMeshes, TheBoxFacesPointOutward) {
    cKJAutoRefCount<cIGeometryNode> node =
        BuildBoxMesh(nVXCompGeom::cPoint(0, 0, 0), nVXCompGeom::cPoint(1, 2, 3));
    ASSERT_NE(node, nullptr);
    const tLog positions = Entries("P ");
    ASSERT_EQ(positions.size(), 8u);
    // A corner's index is a sum of bits, 1 for the far x, 2 for the far y, 4 for the far z: 5 = 4
    // + 1 is far in x and z, 6 = 4 + 2 far in y and z.
    EXPECT_EQ(positions[5], "P (1, 0, 3)");
    EXPECT_EQ(positions[6], "P (0, 2, 3)");
    EXPECT_EQ(Entries("N ").size(), 6u);
    const std::vector<tLog> polygons = Polygons();
    ASSERT_EQ(polygons.size(), 6u);
    // Corners 1, 3, 7, 5 all have the x bit. Going up y and then up z turns counter-clockwise seen
    // from +x, so the face looks outward. The PI entry carries positions, and NI gives the face
    // its normal.
    EXPECT_EQ(polygons[0], (tLog{"NI 0", "PI 1 3 7 5 +0"})) << "face 0 on x = 1";
    EXPECT_EQ(polygons[5], (tLog{"NI 5", "PI 2 3 1 0 +0"}));
    uint32_t triangles = 0;
    uint32_t vertices = 0;
    Output(&triangles, &vertices);
    EXPECT_EQ(triangles, 12u);
    EXPECT_EQ(vertices, 24u) << "each corner once per face, with that face's normal";
}

TEST_F(ProceduralMeshes, TheQuadMapsTheTextureOntoItsCorners) {
    ASSERT_NE(BuildTexturedQuadMesh(0.5f, 0.0f, 1.0f, 0.0f, 0.0f), nullptr);
    EXPECT_EQ(Entries("T0 "), (tLog{"T0 (0, 1)", "T0 (1, 1)", "T0 (1, 0)", "T0 (0, 0)"}));
    EXPECT_EQ(Entries("P "),
              (tLog{"P (-0.5, 0, -0.5)", "P (0.5, 0, -0.5)", "P (0.5, 0, 0.5)", "P (-0.5, 0, 0.5)"}));
    EXPECT_TRUE(Entries("N ").empty());
    EXPECT_EQ(Polygons(), (std::vector<tLog>{{"E5 0", "E5 1", "E5 2", "E5 3"}}));
    EXPECT_EQ(Entries("Subset "), tLog{"Subset layer"});

    // Scale 2 with offsets 0.5 and -1. The offset is added before scaling, so the first coordinate
    // runs from (0 + 0.5) · 2 = 1 to (1 + 0.5) · 2 = 3, and the second from (1 - 1) · 2 = 0 to (0
    // - 1) · 2 = -2.
    ASSERT_NE(BuildTexturedQuadMesh(1.0f, 2.0f, 2.0f, 0.5f, -1.0f), nullptr);
    EXPECT_EQ(Entries("T0 "), (tLog{"T0 (1, 0)", "T0 (3, 0)", "T0 (3, -2)", "T0 (1, -2)"}));
}

TEST_F(ProceduralMeshes, DegenerateGridsAreRefused) {
    EXPECT_EQ(BuildSphereMesh(1.0f, 1, "s", false), nullptr);
    EXPECT_EQ(BuildSphereMesh(1.0f, 0, "s", false), nullptr);
    EXPECT_EQ(BuildTessellatedRectMesh(1, 4, 0, true, true, true, kTileQuad), nullptr);
    EXPECT_EQ(BuildTessellatedRectMesh(4, 1, 0, true, true, true, kTileQuad), nullptr);
    EXPECT_EQ(BuildTessellatedRectMesh(0, 0, 0, true, true, true, kTileQuad), nullptr);
    // This says something because SetUp emptied the log: the refusals above came before any call
    // on a mesh builder.
    EXPECT_TRUE(RecordingMeshBuilder::sLog.empty()) << "nothing was built";
    ASSERT_NE(BuildTessellatedRectMesh(2, 2, -3, true, true, true, kTileQuad), nullptr);
    EXPECT_TRUE(Entries("MP ").empty()) << "a negative morph count is no targets";
}

} // namespace
