/*
 * Runs a packed segment through large random workloads and compares it with a std::map that is
 * changed in step with it. MakeRecord supplies the contents, Open gives a new segment on the same
 * path, and Verify checks the segment against the map. The first test writes, deletes, replaces
 * and adds records over several sessions, and each block releases its segment before the next one
 * opens the package. The second test writes one record in pieces until it spills and reads it back
 * through a new segment.
 */
#include "resdb/VXDBSegmentPackedFile.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBWriteRecordPackedFile.h"
#include "testing/VXTempHome.h"

namespace {

using Key = cVXPersistResourceKey;
using Bytes = std::vector<uint8_t>;
using Segment = cKJAutoRefCount<cVXDBSegmentPackedFile>;
using Contents = std::map<Key, Bytes>;

// Random sizes from empty to 64 KiB, mostly small; about a third of the records compress well.
Bytes MakeRecord(std::mt19937& random) {
    // Of 100 draws, 5 give an empty record, 75 up to 1500 bytes, 17 up to 20000 and 3 up to 65536.
    std::uniform_int_distribution<int> kind(0, 99);
    const int k = kind(random);
    const uint32_t size = k < 5    ? 0
                          : k < 80 ? std::uniform_int_distribution<uint32_t>(1, 1500)(random)
                          : k < 97 ? std::uniform_int_distribution<uint32_t>(1501, 20000)(random)
                                   : std::uniform_int_distribution<uint32_t>(20001, 65536)(random);
    Bytes bytes(size);
    if (random() % 3 == 0) {
        const uint8_t fill = static_cast<uint8_t>(random());
        for (size_t i = 0; i < bytes.size(); ++i) {
            // Runs of 64 equal bytes, each one higher than the last and wrapping at 256. With a
            // fill of 250 and 200 bytes, the last 8 bytes are 253.
            bytes[i] = static_cast<uint8_t>(fill + i / 64);
        }
    } else {
        for (auto& byte : bytes) {
            byte = static_cast<uint8_t>(random());
        }
    }
    return bytes;
}

class VXDBSegmentPackedFileIntegrationTest : public ::testing::Test {
protected:
    Segment Open(bool writable) {
        Segment segment(new cVXDBSegmentPackedFile);
        segment->Init();
        segment->SetPath(cKJString(mPath.c_str()));
        // EXPECT, since a function returning a value cannot use ASSERT; after a failure the caller
        // still gets the unopened segment.
        EXPECT_TRUE(segment->Open(true, writable));
        return segment;
    }
    // Every expected record reads back byte for byte, through ReadRecord and through a record object, and the
    // package holds nothing else.
    void Verify(cVXDBSegmentPackedFile& segment, const Contents& expected) {
        cVXPersistResourceKeyList keys;
        // Comparing the counts catches leftover records, which the loop over the expected keys
        // would not notice.
        ASSERT_EQ(segment.GetResourceKeyList(&keys, nullptr), expected.size());
        size_t checked = 0;
        for (const auto& [key, bytes] : expected) {
            uint32_t size = 0;
            // With a null buffer the call reports the record's size without copying anything.
            ASSERT_EQ(segment.ReadRecord(key, nullptr, size), bytes.size());
            Bytes back(bytes.size());
            size = static_cast<uint32_t>(back.size());
            ASSERT_EQ(segment.ReadRecord(key, back.data(), size), bytes.size());
            ASSERT_TRUE(back == bytes) << "record " << key.instance;
            // The slower route through a record object is taken for one record in seven, starting
            // with the first.
            if (checked++ % 7 == 0) {
                cIVXPersistDBRecord* record = nullptr;
                ASSERT_TRUE(segment.OpenRecord(key, &record, cIVXPersistDBSegment::kAccessRead));
                Bytes viaRecord(bytes.size());
                // An empty record has no bytes to fetch, so GetFieldVoid is skipped for it.
                ASSERT_TRUE(bytes.empty() ||
                            record->GetFieldVoid(viaRecord.data(), static_cast<uint32_t>(bytes.size())));
                EXPECT_TRUE(record->Close());
                // Close ends the use of the record, but the reference handed out by OpenRecord
                // still has to be released.
                record->Release();
                ASSERT_TRUE(viaRecord == bytes) << "record " << key.instance;
            }
        }
    }

    vx::testing::TempDir mDir;
    std::string mPath = mDir / "big.package";
};

TEST_F(VXDBSegmentPackedFileIntegrationTest, TenThousandRecordsWrittenRewrittenAndReadBack) {
    // A fixed seed makes a failing run repeatable with the same standard library.
    std::mt19937 random(20261221);
    Contents expected;
    {
        Segment segment = Open(true);
        for (uint32_t i = 0; i < 10000; ++i) {
            // Some keys carry a resource number, so the index is written with key type 2.
            const Key key(0x1000 + i % 7, i % 13, i, i % 50 == 0 ? 1 : 0);
            Bytes bytes = MakeRecord(random);
            ASSERT_TRUE(segment->WriteRecord(key, bytes.data(), static_cast<uint32_t>(bytes.size())));
            // Moved into the map only after the write, which still needs the data.
            expected[key] = std::move(bytes);
        }
        ASSERT_TRUE(segment->Flush());
        EXPECT_EQ(segment->GetKeyType(), 2u);
    }
    {
        Segment segment = Open(false);
        Verify(*segment, expected);
    }
    {
        // Delete, replace through write records and whole writes, and add; then close (which flushes).
        // Compaction stays off here, so the package keeps its free space for the next open to reuse.
        Segment segment = Open(true);
        segment->SetHoleUseFlags(cIVXDBSegmentPackedFile::kHoleUseDefault &
                                 ~cIVXDBSegmentPackedFile::kHoleUseCompactOnFlush);
        auto it = expected.begin();
        // Of every five records in key order, the first is deleted, the second rewritten through a
        // record object, the third overwritten whole, and the last two stay as they are. That
        // leaves 8000 of the 10000.
        for (uint32_t i = 0; it != expected.end(); ++i) {
            if (i % 5 == 0) {
                ASSERT_TRUE(segment->DeleteRecord(it->first));
                // The key lives in the map node, so the record is deleted before the node is
                // erased. erase returns the next position, and continue skips the ++it below,
                // which would otherwise pass over a record.
                it = expected.erase(it);
                continue;
            }
            if (i % 5 == 1) {
                Bytes bytes = MakeRecord(random);
                cIVXPersistDBRecord* record = nullptr;
                ASSERT_TRUE(segment->OpenRecord(it->first, &record, cIVXPersistDBSegment::kAccessReadWrite));
                // Cut to empty first. When the new contents are empty too, no SetFieldVoid
                // follows, and this call alone must bring the record to size 0.
                ASSERT_TRUE(record->SetSize(0));
                ASSERT_TRUE(bytes.empty() ||
                            record->SetFieldVoid(bytes.data(), static_cast<uint32_t>(bytes.size())));
                ASSERT_TRUE(record->Close());
                record->Release();
                it->second = std::move(bytes);
            } else if (i % 5 == 2) {
                Bytes bytes = MakeRecord(random);
                ASSERT_TRUE(
                    segment->WriteRecord(it->first, bytes.data(), static_cast<uint32_t>(bytes.size())));
                it->second = std::move(bytes);
            }
            ++it;
        }
        for (uint32_t i = 0; i < 1000; ++i) {
            // Type 0x2000 lies outside 0x1000 to 0x1006 used above, so these are 1000 new records
            // and the total becomes 9000.
            const Key key(0x2000, 1, i);
            Bytes bytes = MakeRecord(random);
            ASSERT_TRUE(segment->WriteRecord(key, bytes.data(), static_cast<uint32_t>(bytes.size())));
            expected[key] = std::move(bytes);
        }
        // Checked before Close, so the segment must serve the changes of its own session as well
        // as the older records.
        Verify(*segment, expected);
        ASSERT_TRUE(segment->Close());
    }
    {
        Segment segment = Open(true);
        Verify(*segment, expected);
        uint32_t holes = 0;
        uint32_t freeBytes = 0;
        ASSERT_TRUE(segment->GetFreeSpaceMetrics(holes, freeBytes));
        EXPECT_GT(holes, 0u) << "deleted and replaced records left reusable space";
        EXPECT_LT(freeBytes, static_cast<uint32_t>(segment->GetSegmentFile()->Length()));
        // With the default flags the next flush may compact the package; its records stay the same.
        ASSERT_TRUE(segment->DeleteRecord(expected.begin()->first));
        expected.erase(expected.begin());
        ASSERT_TRUE(segment->Close());
    }
    Segment segment = Open(false);
    Verify(*segment, expected);
}

TEST_F(VXDBSegmentPackedFileIntegrationTest, AWriteRecordPastTheSpillSizeIsStoredWhole) {
    const Key key(9, 9, 9);
    // Larger than the spill size by a fixed margin, so the record must spill whatever the constant
    // is set to.
    Bytes bytes(cVXDBWriteRecordPackedFile::kSpillSize + 500000);
    std::mt19937 random(7);
    for (auto& byte : bytes) {
        byte = static_cast<uint8_t>(random());
    }
    {
        Segment segment = Open(true);
        cIVXPersistDBRecord* record = nullptr;
        ASSERT_TRUE(segment->CreateNewRecord(key, &record));
        for (size_t at = 0; at < bytes.size(); at += 100000) {
            // The last piece may be shorter than 100000 bytes, and min keeps it from reading past
            // the end of bytes.
            const size_t piece = std::min<size_t>(100000, bytes.size() - at);
            ASSERT_TRUE(record->SetFieldVoid(bytes.data() + at, static_cast<uint32_t>(piece)));
        }
        // IsSpilled belongs to the concrete class, so the interface pointer is cast. It is asked
        // before Close and Release, after which the pointer must not be used.
        auto* writeRecord = dynamic_cast<cVXDBWriteRecordPackedFile*>(record);
        ASSERT_NE(writeRecord, nullptr);
        EXPECT_TRUE(writeRecord->IsSpilled());
        ASSERT_TRUE(record->Close());
        record->Release();
    }
    Segment segment = Open(false);
    // The segment above was neither flushed nor closed by hand, so this passes only if closing the
    // record and letting go of the segment got it into the package.
    Verify(*segment, {{key, bytes}});
}

} // namespace
