// Facial data records read and written through memory records, against meshes set per key.

#include "family/charcore/face/QVFacialDataFactory.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <vector>

#include "family/charcore/face/QVFacialData.h"
#include "family/charcore/face/tests/QVFaceTestSupport.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "testing/VXQueryInterfaceCases.h"

namespace {

using namespace nQVMKRCore;
using nQVFaceTest::cBytes;
using nQVFaceTest::cKeyedMeshes;
using nQVFaceTest::GridCorners;
using nVXNumerics::cVector3f;

// Each tag closes one section of a record. In version 5 the layout is version, key count, keys,
// key tag, a 16-bit table count with its vectors, table tag, then for each key a 16-bit index
// count with its 16-bit indices, and last the end tag. Version 1 has no table: after the key tag
// each key holds a 32-bit count followed by its vectors.
constexpr uint32_t kKeyTag = 0x6B657965;
constexpr uint32_t kTableTag = 0x6D737472;
constexpr uint32_t kEndTag = 0x64617461;
const cVXPersistResourceKey kRecordKey(0xCCCEF852, 0x7F00D001, 1);

// The mesh set is declared before the factory, so it is built first and destroyed last, and the
// callback that hands out its address stays valid for the factory's whole life. Because the
// callback gives a pointer and not a copy, meshes set in a test body after construction are seen
// too.
class FacialDataFactory : public ::testing::Test {
protected:
    FacialDataFactory() : mFactory(new cQVFacialDataFactory([this] { return &mMeshes; })) {}

    cKJAutoRefCount<cVXMemoryRecord> Record(const std::vector<uint8_t>& bytes = {}) {
        return cKJAutoRefCount<cVXMemoryRecord>(new cVXMemoryRecord(kRecordKey, nullptr, bytes));
    }

    bool Read(const std::vector<uint8_t>& bytes, cQVFacialData* into) {
        return mFactory->Read(into, Record(bytes));
    }

    // Writes `face` and reads it into a new object; null when either fails.
    cKJAutoRefCount<cQVFacialData> RoundTrip(cQVFacialData* face, std::vector<uint8_t>* bytes = nullptr) {
        cKJAutoRefCount<cVXMemoryRecord> record = Record();
        if (!mFactory->Write(face, record)) {
            return {};
        }
        // The bytes are copied out before the read, so a test can still look at them when reading
        // back fails.
        if (bytes != nullptr) {
            *bytes = record->GetBytes();
        }
        cKJAutoRefCount<cQVFacialData> back(new cQVFacialData());
        if (!Read(record->GetBytes(), back)) {
            return {};
        }
        return back;
    }

    // The positions layout of `mesh` with every vertex moved by `offset(i)`; normals (0, 0, 1).
    template <typename Offset> static tFacialVector Positions(const std::vector<cFaceMeshVertex>& mesh, Offset offset) {
        // The layout is interleaved: entry 2i is the position of vertex i and entry 2i + 1 its
        // normal. A mesh of n vertices therefore gives 2n vectors, which the size cases further
        // down rely on.
        tFacialVector out;
        for (size_t i = 0; i < mesh.size(); ++i) {
            cVector3f p = mesh[i].basePosition;
            p += offset(i);
            out.push_back(p);
            out.emplace_back(0.0F, 0.0F, 1.0F);
        }
        return out;
    }

    cKeyedMeshes mMeshes;
    cKJAutoRefCount<cQVFacialDataFactory> mFactory;
};

void ExpectNear(const cVector3f& actual, const cVector3f& expected, float tolerance = 1e-6F) {
    EXPECT_NEAR(actual[0], expected[0], tolerance);
    EXPECT_NEAR(actual[1], expected[1], tolerance);
    EXPECT_NEAR(actual[2], expected[2], tolerance);
}

TEST_F(FacialDataFactory, MakesFacialDataOfItsOwnTypeOnly) {
    cIVXPersistResourceFactory* factory = mFactory;
    vx::testing::ExpectQueryInterface(factory, factory,
                                      {{"factory", cIVXPersistResourceFactory::kIID, true, true},
                                       {"no out", cIVXPersistResourceFactory::kIID, false, false},
                                       {"other", 0x12345678, true, false}});
    cKJAutoRefCount<cIQVFacialData> data;
    ASSERT_TRUE(mFactory->CreateInstance(0xCCCEF852, cIQVFacialData::kIID, data.AsPPVoidParam(), 0, nullptr));
    EXPECT_EQ(data->GetType(), 0xCCCEF852u);
    // The out pointer starts at a known address, so a failed creation that wrote anything to it,
    // even null, would show.
    int sentinel = 0;
    void* out = &sentinel;
    EXPECT_FALSE(mFactory->CreateInstance(0xCCCEF853, cIQVFacialData::kIID, &out, 0, nullptr));
    EXPECT_EQ(out, &sentinel);
    // A record that does not read hands out nothing.
    EXPECT_FALSE(mFactory->CreateInstance(Record(cBytes().U32(6).Get()), cIQVFacialData::kIID, &out, 0, nullptr));
    EXPECT_EQ(out, &sentinel);
}

TEST_F(FacialDataFactory, RecordsOfUnknownVersionsOrBrokenTagsDoNotLoad) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The version 5 cases follow the full layout up to one fault each. In the last one the table
    // holds a single vector but the key lists the indices 0 and 1, so index 1 points past the end.
    // A reader has to check counts and indices against what it has really read, not against what
    // the record claims.
    const Case cases[] = {
        {"version 0", cBytes().U32(0).U32(0).U32(kKeyTag).U32(kEndTag).Get()},
        {"version 6", cBytes().U32(6).U32(0).U32(kKeyTag).U16(0).U32(kTableTag).U32(kEndTag).Get()},
        {"empty record", {}},
        {"wrong key tag", cBytes().U32(5).U32(0).U32(kTableTag).U16(0).U32(kTableTag).U32(kEndTag).Get()},
        {"wrong table tag", cBytes().U32(5).U32(0).U32(kKeyTag).U16(0).U32(kKeyTag).U32(kEndTag).Get()},
        {"no end tag", cBytes().U32(5).U32(0).U32(kKeyTag).U16(0).U32(kTableTag).Get()},
        // Counts larger than the record are followed only as far as the bytes go.
        {"huge key count", cBytes().U32(5).U32(0xFFFFFFFF).U32(1).Get()},
        {"huge version 1 count", cBytes().U32(1).U32(1).U32(0x3).U32(kKeyTag).U32(0xFFFFFFFF).Get()},
        {"index outside the table",
         cBytes().U32(5).U32(1).U32(0x3).U32(kKeyTag).U16(1).Vec(0, 0, 0).U32(kTableTag).U16(2).U16(0).U16(1)
             .U32(kEndTag).Get()},
    };
    // The cases that name a key use 0x3, so a missing mesh is not what makes them fail.
    mMeshes.Set(0x3, GridCorners(2));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cQVFacialData> data(new cQVFacialData());
        EXPECT_FALSE(Read(c.bytes, data));
    }
}

TEST_F(FacialDataFactory, AFailedTableRecordLeavesTheResourceEmptyOnlyOnceItsTableIsRead) {
    const tFacialVector old = {cVector3f(1, 2, 3)};
    cKJAutoRefCount<cQVFacialData> data(new cQVFacialData());
    // Key 0x7 appears in neither record, so its presence afterwards tells whether the old contents
    // were dropped.
    data->SetFacialData(0x7, &old);
    // The table claims two vectors and the bytes end after the first, so the table tag is not
    // reached and the old data must survive.
    EXPECT_FALSE(Read(cBytes().U32(5).U32(1).U32(0x3).U32(kKeyTag).U16(2).Vec(0, 0, 0).Get(), data));
    EXPECT_EQ(*data->GetDataKeys(), (std::vector<uint32_t>{0x7})) << "failed before the table tag";
    // Here the one-vector table and its tag are complete, and the bytes run out in the index list,
    // which claims three indices and gives one. By then the old data is gone, so a caller can't
    // take a failed read to mean that the object is unchanged.
    EXPECT_FALSE(Read(cBytes().U32(5).U32(1).U32(0x3).U32(kKeyTag).U16(1).Vec(0, 0, 0).U32(kTableTag).U16(3)
                          .U16(0).Get(),
                      data));
    EXPECT_TRUE(data->GetDataKeys()->empty()) << "failed after the table tag";
}

TEST_F(FacialDataFactory, AVersion1RecordIsReadAsItIsAndKeepsWhatItReadWithoutItsEndTag) {
    // Three keys with 2, 0 and 1 vectors. The middle key, 0x103, has a count of zero and must be
    // skipped without shifting the vectors read for 0x5. No mesh is set in this test, since
    // version 1 vectors are stored as they are.
    const cBytes body = cBytes().U32(1).U32(3).U32(0x3).U32(0x103).U32(0x5).U32(kKeyTag)
                            .U32(2).Vec(1, 2, 3).Vec(4, 5, 6)
                            .U32(0)
                            .U32(1).Vec(7, 8, 9);
    cKJAutoRefCount<cQVFacialData> data(new cQVFacialData());
    ASSERT_TRUE(Read(cBytes(body).U32(kEndTag).Get(), data));
    EXPECT_EQ(*data->GetDataKeys(), (std::vector<uint32_t>{0x3, 0x5})) << "an empty key stores nothing";
    ASSERT_EQ(data->GetFacialData(0x3)->size(), 2u);
    ExpectNear((*data->GetFacialData(0x3))[1], cVector3f(4, 5, 6));

    cKJAutoRefCount<cQVFacialData> cut(new cQVFacialData());
    // With a wrong end tag the read reports failure, yet both keys are already stored and stay.
    // This differs from the table records, which end up empty when they fail this late.
    EXPECT_FALSE(Read(cBytes(body).U32(0x12345678).Get(), cut));
    EXPECT_EQ(*cut->GetDataKeys(), (std::vector<uint32_t>{0x3, 0x5}));
    ExpectNear((*cut->GetFacialData(0x5))[0], cVector3f(7, 8, 9));
}

TEST_F(FacialDataFactory, AFaceWrittenAndReadBackStaysWithinTheTableTolerance) {
    const std::vector<cFaceMeshVertex> female = GridCorners(5);
    const std::vector<cFaceMeshVertex> male = GridCorners(3, 1.1F);
    const uint32_t femaleKey = BuildFacialDataKey(3, 1, 0);
    const uint32_t maleKey = BuildFacialDataKey(3, 0, 1);
    mMeshes.Set(femaleKey, female);
    mMeshes.Set(maleKey, male);
    cKJAutoRefCount<cQVFacialData> face(new cQVFacialData());
    // The shift grows with height: z moves by one hundredth of the base y. Vertices in one row
    // thus share an offset while rows differ, which gives the table both repeats and distinct
    // entries.
    const tFacialVector femaleFace =
        Positions(female, [&](size_t i) { return cVector3f(0.0F, 0.0F, 0.01F * female[i].basePosition[1]); });
    // Corners of one grid vertex share its uv, so they move together.
    const tFacialVector maleFace =
        Positions(male, [&](size_t i) { return cVector3f(0.003F * male[i].u, -0.002F * male[i].v, 0.0F); });
    // The male key is set first on purpose: the keys read back are compared in order, so the
    // record has to keep the order of setting and not sort them.
    face->SetFacialData(maleKey, &maleFace);
    face->SetFacialData(femaleKey, &femaleFace);
    const tFacialVector empty;
    // An empty vector does count as a key in the object, but it must not come back from the
    // record.
    face->SetFacialData(BuildFacialDataKey(2, 1, 0), &empty);
    // Ages and genders that no face is kept for stay out of the record.
    face->SetFacialData(BuildFacialDataKey(6, 1, 0), &femaleFace);
    face->SetFacialData(BuildFacialDataKey(3, 2, 0), &femaleFace);

    cKJAutoRefCount<cQVFacialData> back = RoundTrip(face);
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(*back->GetDataKeys(), (std::vector<uint32_t>{maleKey, femaleKey}));
    for (const auto& [key, expected] : {std::pair{maleKey, &maleFace}, std::pair{femaleKey, &femaleFace}}) {
        SCOPED_TRACE(key);
        const tFacialVector& read = *back->GetFacialData(key);
        ASSERT_EQ(read.size(), expected->size());
        const std::vector<cFaceMeshVertex>& mesh = key == maleKey ? male : female;
        for (size_t i = 0; i < mesh.size(); ++i) {
            // Positions may be off by up to the 0.0001 within which vectors share a table entry.
            // The uvs are held to the tighter default, because here they come back as the mesh has
            // them.
            ExpectNear(read[2 * i], (*expected)[2 * i], 0.0001F);
            // Read back, the normal places hold the vertex's uv.
            ExpectNear(read[2 * i + 1], cVector3f(mesh[i].u, mesh[i].v, 0.0F));
        }
    }
}

TEST_F(FacialDataFactory, VectorsCloserThanTheToleranceShareTheFirstTableEntryTheyMatch) {
    // Vertices at the origin whose uvs lie far from the offsets and from each other; the offsets are
    // spread so that a later vector matches two entries, or an entry just across a boundary of 0.00025.
    std::vector<cFaceMeshVertex> mesh(8);
    for (size_t i = 0; i < mesh.size(); ++i) {
        mesh[i].u = 0.1F * float(i + 1);
        mesh[i].v = 0.5F;
    }
    mMeshes.Set(0x3, mesh);
    // The first vector within 0.0001 wins, not the nearest. 0.00009 and 0.00021 lie 0.00012 apart
    // and become two entries; 0.00015 is within reach of both and takes 0.00009. 0.00020 is
    // 0.00011 from the first, so it takes the second. 0.00027 matches 0.00021 across the boundary
    // at 0.00025, and 0.00098 matches 0.00101 across the one at 0.001.
    const float xs[] = {0.00009F, 0.00021F, 0.00015F, 0.00020F, 0.00003F, 0.00027F, 0.00101F, 0.00098F};
    tFacialVector positions;
    for (const float x : xs) {
        positions.emplace_back(x, 0.0F, 0.0F);
        positions.emplace_back(0.0F, 0.0F, 1.0F);
    }
    cKJAutoRefCount<cQVFacialData> face(new cQVFacialData());
    face->SetFacialData(0x3, &positions);
    std::vector<uint8_t> bytes;
    cKJAutoRefCount<cQVFacialData> back = RoundTrip(face, &bytes);
    ASSERT_NE(back, nullptr);
    // version, key count, key, key tag, then the 16-bit table count.
    ASSERT_GT(bytes.size(), 18u);
    // The four 32-bit fields before the count take 16 bytes, so it sits at bytes 16 and 17, low
    // byte first. The stored normals (0, 0, 1) add no entry of their own, as the uvs take their
    // places.
    EXPECT_EQ(bytes[16] | (bytes[17] << 8), 11) << "0.00009, 0.00021, 0.00101 and the eight uvs";
    const float expected[] = {0.00009F, 0.00021F, 0.00009F, 0.00021F, 0.00009F, 0.00021F, 0.00101F, 0.00101F};
    const tFacialVector& read = *back->GetFacialData(0x3);
    for (size_t i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(read[2 * i][0], expected[i]);
    }
}

TEST_F(FacialDataFactory, AFaceTooLargeForTheRecordWritesNothing) {
    struct Case {
        const char* name;
        int keys;
        size_t vertices;
        bool distinct;
        bool written;
    };
    // Each vertex needs two indices, and counts are 16 bits wide, so 65,535 is the limit. 32,768
    // vertices give 65,536 indices and are refused; 32,767 give 65,534 and fit. In the last case
    // each list has only 48,000 indices, but three meshes of 24,000 different uvs push the shared
    // table past the limit.
    const Case cases[] = {
        {"one index list of 65,536", 1, 32768, false, false},
        {"index lists of 65,534", 1, 32767, false, true},
        {"a table of 72,001 entries", 3, 24000, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cQVFacialData> face(new cQVFacialData());
        for (int k = 0; k < c.keys; ++k) {
            const uint32_t key = BuildFacialDataKey(uint32_t(k), 0, 0);
            std::vector<cFaceMeshVertex> mesh(c.vertices);
            for (size_t i = 0; c.distinct && i < mesh.size(); ++i) {
                // Adding k times the vertex count keeps the uvs of one key apart from those of the
                // others. The step of 0.001 is ten times the sharing tolerance, so neighbours
                // don't merge either.
                mesh[i].u = float(i + k * c.vertices) * 0.001F;
                mesh[i].basePosition = cVector3f(-mesh[i].u, 0.0F, 0.0F);
            }
            mMeshes.Set(key, mesh);
            const tFacialVector positions = Positions(mesh, [](size_t) { return cVector3f(0, 0, 0); });
            face->SetFacialData(key, &positions);
        }
        cKJAutoRefCount<cVXMemoryRecord> record = Record();
        EXPECT_EQ(mFactory->Write(face, record), c.written);
        // A refused face must leave the record empty, so the limits have to be found out before
        // the first byte is written.
        EXPECT_EQ(record->GetBytes().empty(), !c.written);
    }
}

TEST_F(FacialDataFactory, WithoutMeshesOnlyVersion1RecordsAreRead) {
    cKJAutoRefCount<cQVFacialDataFactory> bare(new cQVFacialDataFactory());
    cKJAutoRefCount<cQVFacialData> data(new cQVFacialData());
    // Writing needs the meshes even for an object without any keys, and so does reading version 5
    // with a key count of zero. The version 1 record below is just as empty and does load.
    EXPECT_FALSE(bare->Write(data, Record()));
    EXPECT_FALSE(bare->Read(data, Record(cBytes().U32(5).U32(0).U32(kKeyTag).U16(0).U32(kTableTag).U32(kEndTag).Get())));
    EXPECT_TRUE(bare->Read(data, Record(cBytes().U32(1).U32(0).U32(kKeyTag).U32(kEndTag).Get())));
}

} // namespace
