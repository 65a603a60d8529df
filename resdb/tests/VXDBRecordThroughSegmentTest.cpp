/*
 * Runs records through a real package segment: created, written, closed, then opened again and
 * compared with the same generated bytes. Store and ReadBack do the round trip in pieces, and
 * ReadBack also reports which kind of record the segment chose. SetUp points VX_TEMP_DIR at a
 * folder of the test's own before the segment is made, so spill files can be counted there;
 * TearDown closes the segment before it restores the variable.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBReadRecordPackedFile.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXDBWriteRecordPackedFile.h"
#include "testing/VXTempHome.h"
#include "text/KJString.h"

namespace {

// Bytes that do not compress, so that the segment stores records as they are.
std::vector<uint8_t> NoiseBytes(uint32_t length, uint32_t seed) {
    std::vector<uint8_t> bytes(length);
    // The same length and seed give the same bytes, so tests can generate the expected data again
    // instead of keeping it.
    uint32_t state = seed * 2654435761u + 1;
    for (uint8_t& byte : bytes) {
        state = state * 1664525u + 1013904223u;
        // Takes the top byte, because the low bits of such a generator repeat after a short
        // period.
        byte = static_cast<uint8_t>(state >> 24);
    }
    return bytes;
}

// Gives null for a record of another class, which ReadBack reports as kind 0.
cVXDBRecordPackedFile* AsPacked(cIVXPersistDBRecord* record) {
    return dynamic_cast<cVXDBRecordPackedFile*>(record);
}

// The records as the package segment hands them out, over a real package in a folder of the test's own;
// spill files go to a temporary folder of its own as well.
class VXDBRecordThroughSegment : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* old = std::getenv("VX_TEMP_DIR"))
            mOldTempDir = old;
        // The folder must exist before use, as SpillFileCount iterates over it and would throw if
        // it were missing.
        std::filesystem::create_directory(mDir / "tmp");
        setenv("VX_TEMP_DIR", (mDir / "tmp").c_str(), 1);
        mSegment = new cVXDBSegmentPackedFile();
        ASSERT_TRUE(mSegment->Init());
        ASSERT_TRUE(mSegment->SetPath(cKJString((mDir / "records.package").c_str())));
        ASSERT_TRUE(mSegment->Open(true, true));
    }
    void TearDown() override {
        // Closes the package while its folder still exists; mDir is destroyed only after TearDown.
        mSegment->Close();
        mSegment = nullptr;
        // An empty saved value stands for a variable that was not set, so it is removed again.
        if (mOldTempDir.empty())
            unsetenv("VX_TEMP_DIR");
        else
            setenv("VX_TEMP_DIR", mOldTempDir.c_str(), 1);
    }

    // The segment through its record interface (the class itself names a nested type OpenRecord).
    cIVXPersistDBSegment* Db() { return mSegment->AsIVXPersistDBSegment(); }
    size_t SpillFileCount() const {
        size_t count = 0;
        // Searching backwards from position 0 can match only at the start of the name, so this
        // counts files with that prefix and ignores others.
        for (const auto& entry : std::filesystem::directory_iterator(mDir / "tmp"))
            count += entry.path().filename().string().rfind("Record_", 0) == 0 ? 1 : 0;
        return count;
    }
    // A failed assertion here leaves only this helper; the calling test goes on and fails later at
    // its comparison.
    void Store(const cVXPersistResourceKey& key, const std::vector<uint8_t>& bytes) {
        cKJAutoRefCount<cIVXPersistDBRecord> record;
        ASSERT_TRUE(Db()->CreateNewRecord(key, record.AsPPTypeParam()));
        // Several writes for large data, with a shorter last one; empty data makes a record
        // without any write.
        for (size_t done = 0; done < bytes.size(); done += 50000) {
            const uint32_t count = static_cast<uint32_t>(std::min<size_t>(50000, bytes.size() - done));
            ASSERT_TRUE(record->SetFieldVoid(bytes.data() + done, count));
        }
        ASSERT_TRUE(record->Close());
    }
    // Returns an empty vector when the open or a read fails, which cannot equal the non-empty data
    // the tests expect. The kind is set only once the record is open, so callers give it a
    // starting value.
    std::vector<uint8_t> ReadBack(const cVXPersistResourceKey& key, uint32_t piece, uint32_t* kind) {
        cKJAutoRefCount<cIVXPersistDBRecord> record;
        if (!Db()->OpenRecord(key, record.AsPPTypeParam(), cIVXPersistDBSegment::kAccessRead))
            return {};
        *kind = AsPacked(record) != nullptr ? AsPacked(record)->GetKind() : 0;
        std::vector<uint8_t> bytes(record->GetSize());
        for (uint32_t done = 0; done < bytes.size(); done += piece) {
            const uint32_t count = std::min<uint32_t>(piece, static_cast<uint32_t>(bytes.size()) - done);
            if (!record->GetFieldVoid(bytes.data() + done, count))
                return {};
        }
        record->Close();
        return bytes;
    }

    vx::testing::TempDir mDir;
    std::string mOldTempDir;
    cKJAutoRefCount<cVXDBSegmentPackedFile> mSegment;
};

TEST_F(VXDBRecordThroughSegment, SmallRecordsAreReadInMemoryAndLargerOnesThroughTheWindow) {
    struct Case {
        const char* name;
        uint32_t size;
        uint32_t piece;
        uint32_t kind;
    };
    // 512 bytes is the largest size here that is read in memory, and 513 the first to use the
    // window. The size also serves as key instance and noise seed, so no two cases share a record
    // or its bytes.
    const Case kCases[] = {
        {"512 in memory", 512, 100, cVXDBRecordPackedFile::kKindRAM},
        {"513 windowed", 513, 100, cVXDBRecordPackedFile::kKindFile},
        {"4095", 4095, 1000, cVXDBRecordPackedFile::kKindFile},
        {"4096", 4096, 4096, cVXDBRecordPackedFile::kKindFile},
        {"4097", 4097, 4095, cVXDBRecordPackedFile::kKindFile},
        {"pieces larger than the window", 30000, 9000, cVXDBRecordPackedFile::kKindFile},
    };
    ASSERT_TRUE(mSegment->EnableCompressionForAllRecords(false));
    for (const Case& c : kCases)
        Store(cVXPersistResourceKey(1, 2, c.size), NoiseBytes(c.size, c.size));
    // Closing and reopening makes the reads below come from the stored package, not from state
    // kept since the writing.
    ASSERT_TRUE(mSegment->Flush());
    ASSERT_TRUE(mSegment->Close());
    ASSERT_TRUE(mSegment->Open(true, false));
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        uint32_t kind = 0;
        EXPECT_EQ(ReadBack(cVXPersistResourceKey(1, 2, c.size), c.piece, &kind), NoiseBytes(c.size, c.size));
        EXPECT_EQ(kind, c.kind);
    }
}

TEST_F(VXDBRecordThroughSegment, LargeRecordsSpillWhileWrittenAndRewritten) {
    const cVXPersistResourceKey key(0xCAFE0001, 0, 1);
    // Passes the spill limit by 300000 bytes in a single write, so the spill file must exist as
    // soon as that write returns.
    const std::vector<uint8_t> bytes = NoiseBytes(cVXDBWriteRecordPackedFile::kSpillSize + 300000, 3);
    {
        cKJAutoRefCount<cIVXPersistDBRecord> record;
        ASSERT_TRUE(Db()->CreateNewRecord(key, record.AsPPTypeParam()));
        ASSERT_TRUE(record->SetFieldVoid(bytes.data(), static_cast<uint32_t>(bytes.size())));
        EXPECT_EQ(SpillFileCount(), 1u);
        ASSERT_TRUE(record->Close());
        EXPECT_EQ(SpillFileCount(), 0u);
    }
    uint32_t kind = 0;
    EXPECT_EQ(ReadBack(key, 100000, &kind), bytes);

    // Opened for writing, the stored record is loaded into a spill file; an abort keeps the stored one.
    cKJAutoRefCount<cIVXPersistDBRecord> rewrite;
    ASSERT_TRUE(Db()->OpenRecord(key, rewrite.AsPPTypeParam(), cIVXPersistDBSegment::kAccessReadWrite));
    auto* writeRecord = dynamic_cast<cVXDBWriteRecordPackedFile*>(rewrite.operator->());
    ASSERT_NE(writeRecord, nullptr);
    EXPECT_TRUE(writeRecord->IsSpilled());
    EXPECT_EQ(SpillFileCount(), 1u);
    // Adding one always changes the byte, since 255 wraps to 0, so a change that survived the
    // abort would show in the final comparison.
    const uint8_t changed = static_cast<uint8_t>(bytes[10] + 1);
    ASSERT_TRUE(rewrite->SeekAbsolute(10));
    ASSERT_TRUE(rewrite->SetFieldVoid(&changed, 1));
    ASSERT_TRUE(rewrite->Abort());
    EXPECT_EQ(SpillFileCount(), 0u);
    EXPECT_EQ(ReadBack(key, 100000, &kind), bytes);
}

TEST_F(VXDBRecordThroughSegment, RecordAsFileWritesAndStores) {
    const cVXPersistResourceKey key(5, 6, 7);
    cKJAutoRefCount<cIVXPersistDBRecord> record;
    ASSERT_TRUE(Db()->CreateNewRecord(key, record.AsPPTypeParam()));
    cKJAutoRefCount<cIVXFile> file;
    // The file object works on the open record, so what is written to it becomes the record's
    // content.
    ASSERT_TRUE(mSegment->GetRecordAsIVXFile(record, file.AsPPTypeParam()));
    const std::vector<uint8_t> bytes = NoiseBytes(3000, 5);
    ASSERT_TRUE(file->Write(bytes.data(), static_cast<uint32_t>(bytes.size())));
    EXPECT_EQ(file->SeekToEnd(), 3000);
    // Closing the file also closes and stores the record, although the test still holds a
    // reference to it. The record itself is not closed separately, and the key must no longer
    // count as open.
    ASSERT_TRUE(file->Close());
    EXPECT_FALSE(mSegment->IsRecordOpen(key));
    uint32_t kind = 0;
    EXPECT_EQ(ReadBack(key, 700, &kind), bytes);
}

} // namespace
