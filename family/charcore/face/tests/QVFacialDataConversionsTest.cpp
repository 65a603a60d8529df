/*
 * Checks how facial data turns into positions or deltas against the neutral mesh of its key. Two
 * tests build a record by hand and let the factory read it, where the record's version decides how
 * offsets find their vertices; the other two call the conversions directly. A converted face is a
 * flat list with two vectors per mesh vertex, the value and then the uv, so entry 2 × i belongs to
 * vertex i. The mesh for a key is set before its data is converted.
 */
#include "family/charcore/face/QVFacialDataConversions.h"

#include <gtest/gtest.h>

#include <vector>

#include "family/charcore/face/QVFacialData.h"
#include "family/charcore/face/QVFacialDataFactory.h"
#include "family/charcore/face/tests/QVFaceTestSupport.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/tests/VXMemoryRecord.h"

namespace {

using namespace nQVMKRCore;
using nQVFaceTest::cBytes;
using nQVFaceTest::cKeyedMeshes;
using nVXNumerics::cVector3f;

// Each tag closes a section of a record. Version, key count and keys come before kKeyTag; a
// counted pool of vectors before kTableTag; and, for each key, a counted list of 16-bit indices
// into that pool before kEndTag.
constexpr uint32_t kKeyTag = 0x6B657965;
constexpr uint32_t kTableTag = 0x6D737472;
constexpr uint32_t kEndTag = 0x64617461;

cFaceMeshVertex Vertex(float x, float u, float v) {
    cFaceMeshVertex vertex;
    vertex.basePosition = cVector3f(x, 0.0F, 0.0F);
    vertex.u = u;
    vertex.v = v;
    return vertex;
}

void ExpectNear(const cVector3f& actual, const cVector3f& expected) {
    EXPECT_NEAR(actual[0], expected[0], 1e-6F);
    EXPECT_NEAR(actual[1], expected[1], 1e-6F);
    EXPECT_NEAR(actual[2], expected[2], 1e-6F);
}

TEST(QVFacialDataConversions, RecordVersionsLeaveTheirSkippedAgesAtTheNeutralFace) {
    struct Case {
        uint32_t version, age, gender, lod;
        bool moved;
    };
    // Age 5 stays neutral in versions 3 and 4 and moves in version 5. Version 3 also skips age 4
    // for gender 1 at lod 15; the neighbouring cases with another gender, lod or version do move.
    const Case cases[] = {
        {3, 5, 1, 0, false}, {4, 5, 0, 0, false}, {5, 5, 1, 0, true},   {3, 4, 1, 15, false},
        {3, 4, 1, 0, true},  {3, 4, 0, 15, true}, {4, 4, 1, 15, true}, {3, 3, 1, 0, true},
    };
    cKeyedMeshes meshes;
    // The factory holds a callback to the local meshes, so they must outlive it, and meshes set
    // later in the loop are still seen by Read.
    cKJAutoRefCount<cQVFacialDataFactory> factory(new cQVFacialDataFactory([&meshes] { return &meshes; }));
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "version " << c.version << " age " << c.age << " gender " << c.gender
                                        << " lod " << c.lod);
        const uint32_t key = BuildFacialDataKey(c.age, c.gender, c.lod);
        meshes.Set(key, {Vertex(1.0F, 0.25F, 0.5F), Vertex(2.0F, 0.75F, 0.5F)});
        // Deltas matched by uv: the first vertex moves by (0.01, 0.02, 0.03), the second stays.
        const std::vector<uint8_t> bytes = cBytes()
                                               .U32(c.version).U32(1).U32(key).U32(kKeyTag)
                                               .U16(4).Vec(0.01F, 0.02F, 0.03F).Vec(0.25F, 0.5F, 0).Vec(0, 0, 0)
                                               .Vec(0.75F, 0.5F, 0).U32(kTableTag)
                                               .U16(4).U16(0).U16(1).U16(2).U16(3).U32(kEndTag)
                                               .Get();
        cKJAutoRefCount<cQVFacialData> data(new cQVFacialData());
        ASSERT_TRUE(factory->Read(data, cKJAutoRefCount<cVXMemoryRecord>(new cVXMemoryRecord(bytes))));
        const tFacialVector* face = data->GetFacialData(key);
        ASSERT_NE(face, nullptr);
        ASSERT_EQ(face->size(), 4u);
        // A skipped face is still filled in, with the base position and the mesh's uv, rather than
        // left out.
        ExpectNear((*face)[0], c.moved ? cVector3f(1.01F, 0.02F, 0.03F) : cVector3f(1.0F, 0.0F, 0.0F));
        ExpectNear((*face)[1], cVector3f(0.25F, 0.5F, 0.0F));
        ExpectNear((*face)[2], cVector3f(2.0F, 0.0F, 0.0F));
        ExpectNear((*face)[3], cVector3f(0.75F, 0.5F, 0.0F));
    }
}

TEST(QVFacialDataConversions, UVsMatchOnlyWithinTheToleranceAndOnTheSameSideOfZero) {
    cKeyedMeshes meshes;
    const uint32_t key = BuildFacialDataKey(3, 1, 0);
    meshes.Set(key, {Vertex(0, 0.0F, 0.5F), Vertex(0, 0.00005F, 0.5F), Vertex(0, -0.00002F, 0.5F),
                     Vertex(0, 0.5F, 0.0F), Vertex(0, 0.9F, 0.9F), Vertex(0, 0.00017F, 0.5F),
                     Vertex(0, 0.00027F, 0.5F)});
    // Pairs of (delta, source uv), in the order they are searched.
    const tFacialVector deltas = {
        cVector3f(1, 0, 0), cVector3f(0.00005F, 0.5F, 0),  //
        cVector3f(2, 0, 0), cVector3f(0.0F, 0.5F, 0),      //
        cVector3f(3, 0, 0), cVector3f(0.00003F, 0.5F, 0),  //
        cVector3f(4, 0, 0), cVector3f(-0.00001F, 0.5F, 0), //
        cVector3f(5, 0, 0), cVector3f(0.5F, 0.00001F, 0),  //
        cVector3f(6, 0, 0), cVector3f(0.5F, 0.0F, 0),      //
        cVector3f(7, 0, 0), cVector3f(0.00021F, 0.5F, 0),  //
        cVector3f(8, 0, 0), cVector3f(0.00009F, 0.5F, 0),
    };
    cKJAutoRefCount<cQVFacialData> source(new cQVFacialData());
    cKJAutoRefCount<cQVFacialData> positions(new cQVFacialData());
    source->SetFacialData(key, &deltas);
    ConvertFacialDataToPositionsUVs(meshes, source, positions, 5);
    const tFacialVector& face = *positions->GetFacialData(key);
    // u exactly 0 passes over the nearer 0.00005; a small negative u takes only a negative source u;
    // v exactly 0 likewise; a vertex no pair matches keeps its base position; of two matches on either
    // side of a vertex the first in order wins, also across a boundary of 0.00025.
    const float expected[] = {2, 1, 4, 6, 0, 7, 7};
    // The last two vertices bound the tolerance. u = 0.00017 lies 0.00012 from the first pair yet
    // takes the seventh, 0.00004 away, so 0.00012 is too far; u = 0.00027 still takes the seventh
    // at 0.00006.
    for (size_t i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        // Base positions have x = 0, so x is the number of the pair applied, or 0 for none.
        EXPECT_FLOAT_EQ(face[2 * i][0], expected[i]);
    }
}

TEST(QVFacialDataConversions, OrderedConversionsReadOnlyWhatTheSourceHolds) {
    cKeyedMeshes meshes;
    const uint32_t key = BuildFacialDataKey(0, 0, 1);
    meshes.Set(key, {Vertex(1, 0.1F, 0.2F), Vertex(2, 0.3F, 0.4F), Vertex(3, 0.5F, 0.6F)});
    cKJAutoRefCount<cQVFacialData> source(new cQVFacialData());
    cKJAutoRefCount<cQVFacialData> out(new cQVFacialData());
    const tFacialVector junk = {cVector3f(9, 9, 9)};
    // A face under an unrelated key shows that a conversion empties its target first: afterwards
    // only the source's key is left.
    out->SetFacialData(0x77, &junk);

    // Offsets for two of the three vertices.
    const tFacialVector offsets = {cVector3f(0.5F, 0, 0), cVector3f(0, 0.5F, 0)};
    source->SetFacialData(key, &offsets);
    // Offsets are one vector per vertex and carry no uv, so the uv slots come out zero. Vertex 0
    // moves to 1 + 0.5 = 1.5; vertex 2 has no offset and keeps its base position 3.
    ConvertFacialDataToPositions(meshes, source, out);
    EXPECT_EQ(*out->GetDataKeys(), (std::vector<uint32_t>{key}));
    const tFacialVector expectedPositions = {cVector3f(1.5F, 0, 0), cVector3f(0, 0, 0), cVector3f(2, 0.5F, 0),
                                             cVector3f(0, 0, 0),    cVector3f(3, 0, 0), cVector3f(0, 0, 0)};
    ASSERT_EQ(out->GetFacialData(key)->size(), expectedPositions.size());
    for (size_t i = 0; i < expectedPositions.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectNear((*out->GetFacialData(key))[i], expectedPositions[i]);
    }

    // Positions for one of the three vertices.
    const tFacialVector positions = {cVector3f(1.25F, 1, 0), cVector3f(0, 0, 1)};
    source->SetFacialData(key, &positions);
    // A delta is the position minus the base: 1.25 − 1 = 0.25. The uv is taken from the mesh, not
    // from the source's (0, 0, 1), and the vertices the source does not reach get a zero delta.
    ConvertFacialDataToDeltas(meshes, source, out);
    const tFacialVector expectedDeltas = {cVector3f(0.25F, 1, 0), cVector3f(0.1F, 0.2F, 0), cVector3f(0, 0, 0),
                                          cVector3f(0.3F, 0.4F, 0), cVector3f(0, 0, 0),     cVector3f(0.5F, 0.6F, 0)};
    ASSERT_EQ(out->GetFacialData(key)->size(), expectedDeltas.size());
    for (size_t i = 0; i < expectedDeltas.size(); ++i) {
        SCOPED_TRACE(i);
        ExpectNear((*out->GetFacialData(key))[i], expectedDeltas[i]);
    }
}

TEST(QVFacialDataConversions, AVersion2RecordAddsItsOffsetsInMeshOrder) {
    cKeyedMeshes meshes;
    const uint32_t key = BuildFacialDataKey(2, 1, 0);
    // Equal uvs on both vertices rule out matching by uv, so only the order of the index list can
    // tell the offsets apart.
    meshes.Set(key, {Vertex(1, 0.9F, 0.9F), Vertex(2, 0.9F, 0.9F)});
    cKJAutoRefCount<cQVFacialDataFactory> factory(new cQVFacialDataFactory([&meshes] { return &meshes; }));
    const std::vector<uint8_t> bytes = cBytes()
                                           .U32(2).U32(2).U32(key).U32(BuildFacialDataKey(9, 1, 0)).U32(kKeyTag)
                                           .U16(2).Vec(0, 0.1F, 0).Vec(0, 0, 0.2F).U32(kTableTag)
                                           .U16(2).U16(1).U16(0)
                                           .U16(1).U16(0).U32(kEndTag)
                                           .Get();
    cKJAutoRefCount<cQVFacialData> data(new cQVFacialData());
    // The key of age 9 is dropped without failing the read, though its index list still stands in
    // the record.
    ASSERT_TRUE(factory->Read(data, cKJAutoRefCount<cVXMemoryRecord>(new cVXMemoryRecord(bytes))));
    EXPECT_EQ(*data->GetDataKeys(), (std::vector<uint32_t>{key})) << "age 9 has no face";
    const tFacialVector& face = *data->GetFacialData(key);
    ASSERT_EQ(face.size(), 4u);
    // The key's indices are 1, 0, so vertex 0 gets the second pool vector: (1, 0, 0) + (0, 0,
    // 0.2).
    ExpectNear(face[0], cVector3f(1, 0, 0.2F));
    ExpectNear(face[1], cVector3f(0, 0, 0));
    ExpectNear(face[2], cVector3f(2, 0.1F, 0));
    ExpectNear(face[3], cVector3f(0, 0, 0));
}

} // namespace
