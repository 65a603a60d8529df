/*
 * Checks records that read from a package file through a buffer window, using a file whose bytes
 * can be computed from their offset. SetUp fills the file, MakeRecord lays a record over part of
 * it, and the tests compare what they read with PackageBytes for the same package offset. The
 * segment counts its read calls, which shows whether bytes came from the window or the file. Tests
 * that need a fresh count reset it just before the read they measure.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBReadRecordPackedFile.h"
#include "resdb/tests/VXDBRecordTestSegment.h"
#include "testing/VXTempHome.h"

namespace {

constexpr uint32_t kPackageSize = 24000;
constexpr uint32_t kRecordOffset = 100;
const cVXPersistResourceKey kKey(0x6B6579AA, 2, 3);

// The product alone repeats after 256 bytes, so the shifted term adds one for every 512. Offset 0
// gives 7 and offset 512 gives 8; bytes 4096 apart differ by 8, so data from a wrongly placed
// window does not match.
uint8_t PackageByte(uint32_t offset) {
    return static_cast<uint8_t>(offset * 131 + 7 + (offset >> 9));
}

std::vector<uint8_t> PackageBytes(uint32_t offset, uint32_t length) {
    std::vector<uint8_t> bytes(length);
    for (uint32_t index = 0; index < length; ++index)
        bytes[index] = PackageByte(offset + index);
    return bytes;
}

class VXDBReadRecordPackedFile : public ::testing::Test {
protected:
    void SetUp() override {
        mSegment = new cVXDBRecordTestSegment(mDir / "test.package", cVXDBRecordTestSegment::kWritable);
        ASSERT_TRUE(mSegment->Fill(PackageBytes(0, kPackageSize)));
        mSegment->ResetCounts();
    }

    // The default offset is not zero, so a record position mistaken for a package offset yields
    // wrong bytes. The span is not checked against the file size, which the failure test relies
    // on.
    cKJAutoRefCount<cVXDBReadRecordPackedFile> MakeRecord(uint32_t size, uint32_t offset = kRecordOffset) {
        return cKJAutoRefCount<cVXDBReadRecordPackedFile>(new cVXDBReadRecordPackedFile(
            offset, size, kKey, mSegment, cVXDBRecordPackedFile::kLittleEndian));
    }

    // Declared before the segment and so destroyed after it, since the segment holds a file open
    // in this folder.
    vx::testing::TempDir mDir;
    cKJAutoRefCount<cVXDBRecordTestSegment> mSegment;
};

TEST_F(VXDBReadRecordPackedFile, SeeksAndReadsStayInsideTheRecord) {
    struct Case {
        const char* name;
        uint32_t start;
        int32_t distance; // applied with SeekRelative after SeekAbsolute(start)
        bool seekOk;
    };
    // A record of 10 bytes has the seek positions 0 to 9; the end itself is refused. From 5, a
    // distance of -6 would give -1. INT32_MIN has no positive counterpart in 32 bits, so a check
    // that negates the distance would go wrong there.
    const Case kCases[] = {
        {"last byte", 9, 0, true},
        {"end", 10, 0, false},
        {"far beyond", 0xFFFFFFFF, 0, false},
        {"forward to last", 0, 9, true},
        {"forward to end", 0, 10, false},
        {"back to start", 9, -9, true},
        {"back before start", 5, -6, false},
        {"large negative", 5, INT32_MIN, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto record = MakeRecord(10);
        bool ok = record->SeekAbsolute(c.start);
        if (ok && c.distance != 0)
            ok = record->SeekRelative(c.distance);
        EXPECT_EQ(ok, c.seekOk);
        // Only refused relative seeks are checked here, because the absolute seek before them has
        // already put the record at the start position.
        if (!c.seekOk && c.distance != 0) {
            EXPECT_EQ(record->GetPosition(), c.start) << "a refused seek moved the position";
        }
    }

    auto record = MakeRecord(10);
    // One byte more than the record holds, so the refused read of 11 still has a buffer of the
    // size it claims.
    uint8_t bytes[11] = {};
    EXPECT_FALSE(record->GetError());
    EXPECT_TRUE(record->GetFieldVoid(bytes, 10));
    EXPECT_EQ(std::vector<uint8_t>(bytes, bytes + 10), PackageBytes(kRecordOffset, 10));
    EXPECT_FALSE(record->GetError());
    // Reading 10 bytes left the position at the end. From 0, a read of 11 is too long by one byte
    // and must fail as a whole, without delivering the 10 that exist.
    ASSERT_TRUE(record->SeekAbsolute(0));
    EXPECT_FALSE(record->GetFieldVoid(bytes, 11));
    EXPECT_TRUE(record->GetError());
    EXPECT_EQ(record->GetPosition(), 0u);
    EXPECT_EQ(mSegment->ReadCalls(), 1u) << "a refused read reached the package";
}

TEST_F(VXDBReadRecordPackedFile, IsNeitherWritableNorResizable) {
    auto record = MakeRecord(600);
    const uint8_t byte = 1;
    EXPECT_FALSE(record->SetFieldVoid(&byte, 1));
    EXPECT_FALSE(record->SetSize(10));
    EXPECT_EQ(record->GetSize(), 600u);
    EXPECT_EQ(record->GetAccessFlags(), cIVXPersistDBSegment::kAccessRead);
    EXPECT_EQ(record->GetKind(), cVXDBRecordPackedFile::kKindFile);
}

TEST_F(VXDBReadRecordPackedFile, LargeReadsGoStraightToThePackageAndSmallOnesFillTheWindow) {
    std::vector<uint8_t> bytes(8000);
    auto direct = MakeRecord(8000);
    // With an empty window, a read larger than the window goes directly into the caller's buffer,
    // so one call of exactly 5000 bytes is seen and nothing stays buffered.
    ASSERT_TRUE(direct->GetFieldVoid(bytes.data(), 5000));
    EXPECT_EQ(mSegment->ReadCalls(), 1u);
    EXPECT_EQ(mSegment->LastReadLength(), 5000u);
    EXPECT_EQ(direct->BytesInBuffer(), 0u);
    bytes.resize(5000);
    EXPECT_EQ(bytes, PackageBytes(kRecordOffset, 5000));

    mSegment->ResetCounts();
    auto windowed = MakeRecord(20000);
    bytes.assign(4000, 0);
    ASSERT_TRUE(windowed->GetFieldVoid(bytes.data(), 4000));
    EXPECT_EQ(mSegment->ReadCalls(), 1u);
    // The request was for 4000 bytes, but a whole window is fetched; the surplus stays for the
    // next reads.
    EXPECT_EQ(mSegment->LastReadLength(), kVXDBReadRecordPackedFileBufferSize);
    EXPECT_EQ(windowed->BytesInBuffer(), kVXDBReadRecordPackedFileBufferSize - 4000);
    EXPECT_EQ(bytes, PackageBytes(kRecordOffset, 4000));
    // These bytes take the position from 4000 to 4096, and the count of one shows that they came
    // from the surplus.
    uint8_t rest[96];
    ASSERT_TRUE(windowed->GetFieldVoid(rest, sizeof(rest)));
    EXPECT_EQ(mSegment->ReadCalls(), 1u) << "bytes already in the window were read again";

    // The window's bytes first, then the remainder in one package read.
    bytes.assign(10000, 0);
    // The window still starts at record position 0, so seeking back to 100 must keep it. It then
    // supplies all but its first 100 bytes, and the package read covers only what is left of the
    // 10000.
    ASSERT_TRUE(windowed->SeekAbsolute(100));
    mSegment->ResetCounts();
    ASSERT_TRUE(windowed->GetFieldVoid(bytes.data(), 10000));
    EXPECT_EQ(mSegment->ReadCalls(), 1u);
    EXPECT_EQ(mSegment->LastReadLength(), 10000u - (kVXDBReadRecordPackedFileBufferSize - 100));
    EXPECT_EQ(bytes, PackageBytes(kRecordOffset + 100, 10000));
    EXPECT_EQ(windowed->GetPosition(), 10100u);

    // Window bytes plus at most one window more still go through the window.
    ASSERT_TRUE(windowed->SeekAbsolute(100));
    bytes.assign(7000, 0);
    ASSERT_TRUE(windowed->GetFieldVoid(bytes.data(), 7000));
    // A full window as the last read length tells a refill from a direct read, which would ask
    // only for the bytes still wanted.
    EXPECT_EQ(mSegment->LastReadLength(), kVXDBReadRecordPackedFileBufferSize);
    EXPECT_EQ(bytes, PackageBytes(kRecordOffset + 100, 7000));
}

TEST_F(VXDBReadRecordPackedFile, ReadsAreRightAcrossWindowBoundaries) {
    struct Step {
        uint32_t seekTo; // 0xFFFFFFFF: no seek
        uint32_t length;
    };
    struct Case {
        const char* name;
        uint32_t size;
        std::vector<Step> steps;
    };
    constexpr uint32_t kStay = 0xFFFFFFFF;
    // The sizes lie around 4096, and the pieces cross that boundary at different points. The odd
    // pieces end at 7, 4100, 8197 and 9001, the last being the record's end. Seeking back into the
    // window reads 50 to 4050, then 10 to 4210, then the final byte.
    const Case kCases[] = {
        {"whole 4095", 4095, {{kStay, 4095}}},
        {"whole 4096", 4096, {{kStay, 4096}}},
        {"whole 4097", 4097, {{kStay, 4097}}},
        {"4096 then 1", 4097, {{kStay, 4096}, {kStay, 1}}},
        {"1 then 4096", 4097, {{kStay, 1}, {kStay, 4096}}},
        {"straddling pieces", 12000, {{kStay, 3000}, {kStay, 3000}, {kStay, 3000}, {kStay, 3000}}},
        {"odd pieces", 9001, {{kStay, 7}, {kStay, 4093}, {kStay, 4097}, {kStay, 804}}},
        {"window then beyond", 20000, {{kStay, 10}, {kStay, 8000}, {kStay, 5}, {kStay, 11985}}},
        {"one larger than window", 20000, {{kStay, 4097}, {kStay, 4097}}},
        {"seek back into window", 9000, {{kStay, 100}, {50, 4000}, {10, 4200}, {8999, 1}}},
        {"seek beyond window", 9000, {{kStay, 100}, {6000, 3000}, {4095, 2}, {0, 9000}}},
        {"tail of record", 4500, {{4400, 100}, {4000, 500}}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto record = MakeRecord(c.size);
        // Tracked apart from the record, so both the bytes and the position it reports are checked
        // against an independent count.
        uint32_t position = 0;
        for (const Step& step : c.steps) {
            if (step.seekTo != kStay) {
                ASSERT_TRUE(record->SeekAbsolute(step.seekTo));
                position = step.seekTo;
            }
            std::vector<uint8_t> bytes(step.length);
            ASSERT_TRUE(record->GetFieldVoid(bytes.data(), step.length)) << "at " << position;
            EXPECT_EQ(bytes, PackageBytes(kRecordOffset + position, step.length)) << "at " << position;
            position += step.length;
            EXPECT_EQ(record->GetPosition(), position);
        }
        EXPECT_FALSE(record->GetError());
    }
}

TEST_F(VXDBReadRecordPackedFile, TypedFieldsReadAcrossTheWindowEdge) {
    auto record = MakeRecord(5000);
    // Starts two bytes before the window size. The one-byte field uses the first, which leaves the
    // four-byte field to begin one byte before that boundary and end three bytes after it.
    ASSERT_TRUE(record->SeekAbsolute(kVXDBReadRecordPackedFileBufferSize - 2));
    uint8_t first = 0;
    ASSERT_TRUE(record->GetFieldUint8(first));
    uint32_t value = 0;
    ASSERT_TRUE(record->GetFieldUint32(value));
    const std::vector<uint8_t> expected =
        PackageBytes(kRecordOffset + kVXDBReadRecordPackedFileBufferSize - 1, 4);
    // Puts the value together with the low byte first, matching the record's byte order. The cast
    // keeps the shift into the top bit unsigned.
    EXPECT_EQ(value,
              expected[0] | expected[1] << 8 | expected[2] << 16 | static_cast<uint32_t>(expected[3]) << 24);
}

TEST_F(VXDBReadRecordPackedFile, FailedPackageReadSetsTheError) {
    // The record claims bytes beyond the end of the package file.
    auto windowed = MakeRecord(5000, kPackageSize - 1000);
    // The 100 bytes asked for exist, at 23000 to 23099. The read fails because the refill asks for
    // a whole window and only 1000 bytes are left in the file.
    uint8_t bytes[100];
    EXPECT_FALSE(windowed->GetFieldVoid(bytes, sizeof(bytes)));
    EXPECT_TRUE(windowed->GetError());
    EXPECT_EQ(windowed->BytesInBuffer(), 0u) << "a failed refill left window bytes";

    auto direct = MakeRecord(5000, kPackageSize - 1000);
    // Larger than the window, so this failure comes from the direct path instead of a refill.
    std::vector<uint8_t> large(4500);
    EXPECT_FALSE(direct->GetFieldVoid(large.data(), 4500));
    EXPECT_TRUE(direct->GetError());
}

TEST_F(VXDBReadRecordPackedFile, EndedRecordRefusesEverything) {
    auto record = MakeRecord(1000);
    uint8_t bytes[10];
    // Moves away from 0 first, so that the position of 0 after the close shows a real reset.
    ASSERT_TRUE(record->SeekAbsolute(20));
    EXPECT_TRUE(record->Close());
    EXPECT_EQ(record->GetAccessFlags(), 0);
    EXPECT_EQ(record->GetPosition(), 0u);
    EXPECT_FALSE(record->GetFieldVoid(bytes, 10));
    EXPECT_FALSE(record->SeekAbsolute(0));
    EXPECT_FALSE(record->SeekRelative(1));
    EXPECT_FALSE(record->Close());
    void* access = nullptr;
    EXPECT_FALSE(record->GetParentSegment(cIVXDBPackedFileAccess::kIID, &access));
}

} // namespace
