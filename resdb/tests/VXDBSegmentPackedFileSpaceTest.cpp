/*
 * Checks how a packed-file segment hands out ranges of its file and takes them back. The fixture
 * lays a new package out to a chosen length and frees chosen ranges, after which the tests
 * allocate and compare the offsets, the free totals and the file length with numbers worked out by
 * hand. The last test goes through records instead and shows that a flush decides when a deleted
 * record's space can be used again.
 */
#include "resdb/VXDBSegmentPackedFile.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/KJAutoRefCount.h"
#include "testing/VXTempHome.h"

namespace {

using Segment = cKJAutoRefCount<cVXDBSegmentPackedFile>;

struct Range {
    uint32_t offset;
    uint32_t size;
};

// A writable package of `length` bytes whose free ranges are exactly `holes`.
class VXDBSegmentPackedFileSpaceTest : public ::testing::Test {
protected:
    void OpenWithHoles(uint32_t length, const std::vector<Range>& holes) {
        mSegment = Segment(new cVXDBSegmentPackedFile);
        mSegment->Init();
        mSegment->SetPath(cKJString((mDir / "space.package").c_str()));
        ASSERT_TRUE(mSegment->Open(true, true));
        mSegment->SetHoleUseFlags(cIVXDBSegmentPackedFile::kHoleUseReuseHoles);
        uint32_t offset = 0;
        // The new package already has its 96-byte header, so for a length of 1000 this takes the
        // 904 bytes from 96 to 1000 and leaves nothing free until the loop below frees the holes.
        ASSERT_TRUE(mSegment->AllocateSpace(offset, length - 96));
        ASSERT_EQ(offset, 96u);
        for (const Range& hole : holes) {
            ASSERT_TRUE(mSegment->FreeSpace(hole.offset, hole.size));
        }
    }
    uint32_t Allocate(uint32_t size) {
        uint32_t offset = 0;
        EXPECT_TRUE(mSegment->AllocateSpace(offset, size));
        return offset;
    }
    uint32_t Length() { return static_cast<uint32_t>(mSegment->GetSegmentFile()->Length()); }
    // The two numbers are not a range here: offset receives the count of free ranges and size
    // their total in bytes.
    Range Free() {
        Range range{};
        mSegment->GetFreeSpaceMetrics(range.offset, range.size);
        return range;
    }

    vx::testing::TempDir mDir;
    Segment mSegment;
};

TEST_F(VXDBSegmentPackedFileSpaceTest, BestFitTakesTheSmallestHoleThatFits) {
    OpenWithHoles(1000, {{100, 100}, {300, 60}, {500, 60}});
    EXPECT_EQ(Allocate(50), 300u) << "the smallest fitting hole, the lower of two equal ones";
    EXPECT_EQ(Free().offset, 3u);
    EXPECT_EQ(Free().size, 100u + 10 + 60);
    EXPECT_EQ(Allocate(60), 500u);
    EXPECT_EQ(Allocate(100), 100u);
    // The first allocation took 50 of the 60 bytes at 300, so 10 remained at 350 and this takes
    // them exactly.
    EXPECT_EQ(Allocate(10), 350u);
    EXPECT_EQ(Free().offset, 0u);
    EXPECT_EQ(Length(), 1000u);
}

TEST_F(VXDBSegmentPackedFileSpaceTest, AHoleAtTheEndGrowsTheFileOnlyByTheRest) {
    OpenWithHoles(1000, {{900, 100}});
    // The hole covers 900 to 1000 and touches the end, so 100 of the 200 bytes come from it and
    // the file grows by 100.
    EXPECT_EQ(Allocate(200), 900u);
    EXPECT_EQ(Length(), 1100u);
    EXPECT_EQ(Allocate(5), 1100u) << "no holes left: the end of the file";
    EXPECT_EQ(Length(), 1105u);
}

TEST_F(VXDBSegmentPackedFileSpaceTest, ReleasedNeighboursJoin) {
    OpenWithHoles(1000, {{200, 50}, {300, 50}});
    mSegment->FreeSpace(250, 50);
    EXPECT_EQ(Free().offset, 1u);
    EXPECT_EQ(Free().size, 150u);
    EXPECT_EQ(Allocate(150), 200u);
}

TEST_F(VXDBSegmentPackedFileSpaceTest, WithoutHoleReuseEveryAllocationExtendsTheFile) {
    OpenWithHoles(1000, {{200, 50}});
    mSegment->SetHoleUseFlags(0);
    EXPECT_EQ(Allocate(10), 1000u);
    // An unusual start value shows that the refused call leaves the offset alone.
    uint32_t offset = 123;
    EXPECT_FALSE(mSegment->ReallocateSpace(cVXPersistResourceKey(1, 1, 1), offset, 5));
    EXPECT_EQ(offset, 123u);
}

TEST_F(VXDBSegmentPackedFileSpaceTest, DeferredReleaseIsReusedOnlyAfterAFlush) {
    OpenWithHoles(96 + 1, {});
    mSegment->SetHoleUseFlags(cIVXDBSegmentPackedFile::kHoleUseDefault &
                              ~cIVXDBSegmentPackedFile::kHoleUseCompactOnFlush);
    const std::vector<uint8_t> data(300, 7);
    const cVXPersistResourceKey key(1, 2, 3);
    // 45 bytes are below the 50 at which compression is tried, so the stored size equals the data
    // size and can be compared with the free total at the end.
    ASSERT_TRUE(mSegment->WriteRecord(key, data.data(), 45));
    ASSERT_TRUE(mSegment->Flush());
    const uint32_t lengthAfterFirst = Length();
    // The committed record's space stays out of reach until the index that drops it is written.
    ASSERT_TRUE(mSegment->DeleteRecord(key));
    ASSERT_TRUE(mSegment->WriteRecord(cVXPersistResourceKey(1, 2, 4), data.data(), 45));
    EXPECT_GT(Length(), lengthAfterFirst);
    ASSERT_TRUE(mSegment->Flush());
    uint32_t count = 0;
    uint32_t bytes = 0;
    ASSERT_TRUE(mSegment->GetFreeSpaceMetrics(count, bytes));
    EXPECT_GE(bytes, 45u) << "the released record is free after the flush";
}

} // namespace
