/*
 * Exercises a record that collects written bytes in memory and moves them into a temporary file
 * once their number reaches kSpillSize. Each test writes, seeks or loads through the record, then
 * reads everything back with Contents() and compares it with a byte vector built alongside.
 * Closing hands the bytes to the test segment, which stores them in a package file at the offset
 * given beforehand; aborting or releasing the record drops them. The fixture sends temporary files
 * to a folder that starts out empty, so a test can tell from the folder listing whether a spill
 * file exists.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBWriteRecordPackedFile.h"
#include "resdb/tests/VXDBRecordTestSegment.h"
#include "testing/VXTempHome.h"

namespace {

constexpr uint32_t kSpill = cVXDBWriteRecordPackedFile::kSpillSize;
// The first number matters to the spill test: it appears in lower-case hexadecimal in the spill
// file's name, as in "Record_1234abcd_".
const cVXPersistResourceKey kKey(0x1234ABCD, 2, 3);

// Fills a vector so that misplaced bytes show up. The factor 167 is odd, so neighbouring bytes run
// through all 256 values, and the shifted index adds 1 after every 2048 bytes, which breaks the
// repetition. With seed 1, index 0 gives 167 and index 2048 gives 168. Different seeds tell the
// old contents from the new ones in a test that overwrites.
std::vector<uint8_t> Pattern(uint32_t length, uint32_t seed) {
    std::vector<uint8_t> bytes(length);
    for (uint32_t index = 0; index < length; ++index)
        bytes[index] = static_cast<uint8_t>((index + seed) * 167 + (index >> 11));
    return bytes;
}

// Points the temporary folder at a folder of the test's own, so that spill files can be found there.
class VXDBWriteRecordPackedFile : public ::testing::Test {
protected:
    void SetUp() override {
        // The value is copied into a string because the pointer from getenv may no longer hold
        // once setenv changes the variable.
        if (const char* old = std::getenv("VX_TEMP_DIR"))
            mOldTempDir = old;
        std::filesystem::create_directory(mTemp / "tmp");
        // Set before a test makes its first record, so that no spill file lands in the real
        // temporary folder. setenv copies the text, so the path string may be a temporary.
        setenv("VX_TEMP_DIR", (mTemp / "tmp").c_str(), 1);
        mSegment = new cVXDBRecordTestSegment(mPackage / "test.package", cVXDBRecordTestSegment::kWritable);
    }
    void TearDown() override {
        if (mOldTempDir.empty())
            unsetenv("VX_TEMP_DIR");
        else
            setenv("VX_TEMP_DIR", mOldTempDir.c_str(), 1);
    }

    // Without an argument the record belongs to the fixture's writable segment; the store test
    // passes a read-only one instead.
    cKJAutoRefCount<cVXDBWriteRecordPackedFile> MakeRecord(cIVXPersistDBSegment* segment = nullptr) {
        return cKJAutoRefCount<cVXDBWriteRecordPackedFile>(
            new cVXDBWriteRecordPackedFile(kKey, segment != nullptr ? segment : mSegment.operator->(),
                                           cVXDBRecordPackedFile::kLittleEndian));
    }
    // Lists only the "tmp" folder. The package file lives under mPackage, so it is never counted
    // as a spill file.
    std::vector<std::string> SpillFiles() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(mTemp / "tmp"))
            names.push_back(entry.path().filename().string());
        return names;
    }
    // Reads the whole record from the start and then puts the position back, so a check in the
    // middle of a test does not disturb the steps after it. A failed seek or read gives an empty
    // vector, which no comparison against expected bytes can match.
    static std::vector<uint8_t> Contents(cVXDBWriteRecordPackedFile& record) {
        std::vector<uint8_t> bytes(record.GetSize());
        const uint32_t position = record.GetPosition();
        if (!record.SeekAbsolute(0) ||
            !record.GetFieldVoid(bytes.data(), static_cast<uint32_t>(bytes.size())))
            bytes.clear();
        record.SeekAbsolute(position);
        return bytes;
    }
    // Writes `bytes` at the position in pieces of `piece` bytes.
    static bool WriteInPieces(cVXDBWriteRecordPackedFile& record, const std::vector<uint8_t>& bytes,
                              uint32_t piece) {
        // `piece` must not be 0, or the loop would not advance.
        for (size_t done = 0; done < bytes.size(); done += piece) {
            // The last piece is only what remains: 1000000 bytes in pieces of 65536 make 15 full
            // pieces, 983040 bytes, and one of 16960.
            const uint32_t count = static_cast<uint32_t>(std::min<size_t>(piece, bytes.size() - done));
            if (!record.SetFieldVoid(bytes.data() + done, count))
                return false;
        }
        return true;
    }

    vx::testing::TempDir mTemp;
    vx::testing::TempDir mPackage;
    std::string mOldTempDir;
    cKJAutoRefCount<cVXDBRecordTestSegment> mSegment;
};

TEST_F(VXDBWriteRecordPackedFile, KeepsItsContentsInMemoryLikeAFile) {
    auto record = MakeRecord();
    EXPECT_EQ(record->GetKind(), cVXDBRecordPackedFile::kKindWrite);
    EXPECT_EQ(record->GetAccessFlags(), cIVXPersistDBSegment::kAccessReadWrite);
    EXPECT_EQ(record->GetSize(), 0u);

    // Little-endian order puts the low byte first, so the record starts with 01 02 03 04.
    ASSERT_TRUE(record->SetFieldUint32(0x04030201));
    ASSERT_TRUE(record->SetFieldVoid("abc", 3));
    const std::vector<uint8_t> large = Pattern(300, 1);
    ASSERT_TRUE(record->SetFieldVoid(large.data(), 300));
    // 4 bytes of the number, 3 of the text and 300 of the pattern.
    EXPECT_EQ(record->GetSize(), 307u);
    EXPECT_EQ(record->GetPosition(), 307u);

    // Overwrite inside, then write beyond the end: the gap reads as zero bytes.
    ASSERT_TRUE(record->SeekAbsolute(1));
    ASSERT_TRUE(record->SetFieldUint8(0xEE));
    ASSERT_TRUE(record->SeekAbsolute(310));
    // Seeking past the end is allowed and does not grow the record. Only the write at 310 does:
    // the size becomes 311 and bytes 307 to 309 are the zero gap.
    EXPECT_EQ(record->GetSize(), 307u);
    ASSERT_TRUE(record->SetFieldUint8(0x77));
    std::vector<uint8_t> expected = {0x01, 0xEE, 0x03, 0x04, 'a', 'b', 'c'};
    expected.insert(expected.end(), large.begin(), large.end());
    expected.insert(expected.end(), {0, 0, 0, 0x77});
    EXPECT_EQ(Contents(*record), expected);

    uint8_t bytes[8];
    // Of the 311 bytes three are left from 308, so the first read ends exactly at the end and one
    // more byte is refused.
    ASSERT_TRUE(record->SeekAbsolute(308));
    EXPECT_TRUE(record->GetFieldVoid(bytes, 3));
    EXPECT_FALSE(record->GetFieldVoid(bytes, 1));
    // The failed read left the position at 311. Going back 312 would end at -1 and is refused
    // without moving; going back 311 reaches 0.
    EXPECT_FALSE(record->SeekRelative(-312));
    EXPECT_TRUE(record->SeekRelative(-311));
    EXPECT_EQ(record->GetPosition(), 0u);

    ASSERT_TRUE(record->SetSize(2));
    EXPECT_EQ(Contents(*record), (std::vector<uint8_t>{0x01, 0xEE}));
    // Growing again must add zero bytes and not bring back the 0x03 and 0x04 that were cut off.
    ASSERT_TRUE(record->SetSize(4));
    EXPECT_EQ(Contents(*record), (std::vector<uint8_t>{0x01, 0xEE, 0, 0}));
}

TEST_F(VXDBWriteRecordPackedFile, CopyConstructorAndLoadTakeTheContents) {
    const std::vector<uint8_t> bytes = Pattern(1000, 5);
    cKJAutoRefCount<cVXDBWriteRecordPackedFile> copy(new cVXDBWriteRecordPackedFile(
        bytes.data(), 1000, kKey, mSegment, cVXDBRecordPackedFile::kLittleEndian));
    EXPECT_TRUE(copy->HasContents());
    // Contents given to the constructor are there to be read, so the position is at the start and
    // not behind them.
    EXPECT_EQ(copy->GetPosition(), 0u);
    EXPECT_EQ(Contents(*copy), bytes);

    std::vector<uint8_t> package = Pattern(5000, 9);
    ASSERT_TRUE(mSegment->Fill(package));
    auto loaded = MakeRecord();
    ASSERT_TRUE(loaded->LoadFromParent(1000, 3000));
    EXPECT_FALSE(loaded->IsSpilled());
    EXPECT_EQ(Contents(*loaded), std::vector<uint8_t>(package.begin() + 1000, package.begin() + 4000));

    // Bytes the package does not have are no contents.
    auto failed = MakeRecord();
    // The range 4000 to 7000 runs past the 5000 bytes of the package. The load fails as a whole:
    // the 1000 bytes that do exist are not kept either.
    EXPECT_FALSE(failed->LoadFromParent(4000, 3000));
    EXPECT_EQ(failed->GetSize(), 0u);
}

TEST_F(VXDBWriteRecordPackedFile, StoresItsContentsIntoThePackage) {
    auto record = MakeRecord();
    const std::vector<uint8_t> bytes = Pattern(5000, 3);
    ASSERT_TRUE(record->SetFieldVoid(bytes.data(), 5000));
    // Has to be set before Close(), because closing is what makes the segment store the bytes.
    mSegment->SetStoreOffset(64);
    EXPECT_TRUE(record->Close());
    EXPECT_TRUE(mSegment->LastStoreResult());
    EXPECT_EQ(mSegment->FileBytes(64, 5000), bytes);
    // After the close the record is an empty shell: no access, no size, and writes, seeks,
    // resizing and storing are all refused.
    EXPECT_EQ(record->GetAccessFlags(), 0);
    EXPECT_EQ(record->GetSize(), 0u);
    EXPECT_FALSE(record->SetFieldVoid(bytes.data(), 1));
    EXPECT_FALSE(record->SeekAbsolute(0));
    EXPECT_FALSE(record->SetSize(1));
    EXPECT_FALSE(record->WriteRecordToParent(0, 1));

    // A package that cannot be written makes the store fail.
    cKJAutoRefCount<cVXDBRecordTestSegment> readOnly(
        new cVXDBRecordTestSegment(mPackage / "test.package", cVXDBRecordTestSegment::kReadOnly));
    auto refused = MakeRecord(readOnly);
    ASSERT_TRUE(refused->SetFieldVoid(bytes.data(), 10));
    // Close() reports success even though nothing could be stored. Only the segment's own result
    // tells that the store failed.
    EXPECT_TRUE(refused->Close());
    EXPECT_FALSE(readOnly->LastStoreResult());
}

TEST_F(VXDBWriteRecordPackedFile, SpillsIntoATemporaryFileRemovedWhenTheRecordEnds) {
    enum class End { kClose, kAbort, kRelease };
    struct Case {
        const char* name;
        End end;
    };
    const Case kCases[] = {{"close", End::kClose}, {"abort", End::kAbort}, {"release", End::kRelease}};
    const std::vector<uint8_t> bytes = Pattern(kSpill + 100000, 7);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto record = MakeRecord();
        // One byte short of the limit, so the record must still be in memory and the folder empty.
        const std::vector<uint8_t> before(bytes.begin(), bytes.begin() + kSpill - 1);
        ASSERT_TRUE(WriteInPieces(*record, before, 10000));
        EXPECT_FALSE(record->IsSpilled());
        EXPECT_TRUE(SpillFiles().empty());
        ASSERT_TRUE(record->SetFieldVoid(bytes.data() + before.size(), 1))
            << "the write that reaches the limit";
        ASSERT_TRUE(record->IsSpilled());
        // The single byte above was number kSpill - 1, so the rest goes on at kSpill. These writes
        // go to the file.
        const std::vector<uint8_t> after(bytes.begin() + kSpill, bytes.end());
        ASSERT_TRUE(WriteInPieces(*record, after, 9999));

        const std::vector<std::string> files = SpillFiles();
        ASSERT_EQ(files.size(), 1u);
        // rfind with start position 0 can only match at the beginning, which makes this a test for
        // the prefix.
        EXPECT_EQ(files[0].rfind("Record_1234abcd_", 0), 0u) << files[0];
        EXPECT_EQ(record->GetSize(), bytes.size());
        EXPECT_EQ(record->GetPosition(), bytes.size());
        EXPECT_EQ(Contents(*record), bytes);

        mSegment->SetStoreOffset(16);
        if (c.end == End::kClose) {
            EXPECT_TRUE(record->Close());
            EXPECT_TRUE(mSegment->LastStoreResult());
            EXPECT_EQ(mSegment->FileBytes(16, static_cast<uint32_t>(bytes.size())), bytes);
        } else if (c.end == End::kAbort) {
            EXPECT_TRUE(record->Abort());
        } else {
            // Drops the test's reference without closing or aborting; the end of the record has to
            // remove the file too.
            record = nullptr;
        }
        EXPECT_TRUE(SpillFiles().empty());
    }
}

TEST_F(VXDBWriteRecordPackedFile, SpilledRecordBehavesAsInMemory) {
    auto record = MakeRecord();
    std::vector<uint8_t> expected = Pattern(1000000, 11);
    ASSERT_TRUE(WriteInPieces(*record, expected, 65536));

    // The write that spills starts inside the contents: its bytes land at the position.
    const std::vector<uint8_t> second = Pattern(1600000, 13);
    // The 1600000 new bytes start at 500000 and cover the 500000 old bytes behind it, so the
    // record ends at 2100000 with only the first 500000 bytes of the old pattern left.
    ASSERT_TRUE(record->SeekAbsolute(500000));
    ASSERT_TRUE(record->SetFieldVoid(second.data(), static_cast<uint32_t>(second.size())));
    ASSERT_TRUE(record->IsSpilled());
    expected.resize(500000);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(record->GetPosition(), 2100000u);
    EXPECT_EQ(Contents(*record), expected);

    // Seeks, reads, resizing and writing beyond the end, now in the file.
    ASSERT_TRUE(record->SeekAbsolute(10));
    uint32_t value = 0;
    ASSERT_TRUE(record->GetFieldUint32(value));
    // Assembles the number from the low byte up. The top byte is widened to unsigned first, since
    // shifting 0x80 or more by 24 does not fit in a signed int.
    EXPECT_EQ(value, expected[10] | expected[11] << 8 | expected[12] << 16 |
                         static_cast<uint32_t>(expected[13]) << 24);
    // The read moved the position from 10 to 14, and the step of -10 leads to 4.
    EXPECT_TRUE(record->SeekRelative(-14 + 4));
    EXPECT_EQ(record->GetPosition(), 4u);
    EXPECT_FALSE(record->SeekRelative(-5));
    ASSERT_TRUE(record->SetSize(2000000));
    EXPECT_EQ(record->GetPosition(), 4u) << "resizing moved the position";
    expected.resize(2000000);
    // Four bytes past the new end. The gap must read as zeros, not as the bytes that the file held
    // there before it was cut.
    ASSERT_TRUE(record->SeekAbsolute(2000004));
    ASSERT_TRUE(record->SetFieldUint8(0x5A));
    expected.insert(expected.end(), {0, 0, 0, 0, 0x5A});
    EXPECT_EQ(Contents(*record), expected);
    uint8_t byte = 0;
    // A seek to exactly the end succeeds, but there is nothing to read there.
    ASSERT_TRUE(record->SeekAbsolute(static_cast<uint32_t>(expected.size())));
    EXPECT_FALSE(record->GetFieldVoid(&byte, 1));
    EXPECT_TRUE(record->Abort());
}

TEST_F(VXDBWriteRecordPackedFile, LoadingALargeRecordSpills) {
    const std::vector<uint8_t> package = Pattern(kSpill + 50000, 17);
    ASSERT_TRUE(mSegment->Fill(package));
    auto record = MakeRecord();
    // The load passes the limit in one step, without a write call. The package has kSpill + 50000
    // bytes, so the range from 20000 fits inside it.
    ASSERT_TRUE(record->LoadFromParent(20000, kSpill + 1));
    EXPECT_TRUE(record->IsSpilled());
    EXPECT_EQ(record->GetPosition(), 0u);
    EXPECT_EQ(Contents(*record),
              std::vector<uint8_t>(package.begin() + 20000, package.begin() + 20000 + kSpill + 1));
    EXPECT_EQ(SpillFiles().size(), 1u);
    EXPECT_TRUE(record->Abort());
    EXPECT_TRUE(SpillFiles().empty());
}

TEST_F(VXDBWriteRecordPackedFile, FailedSpillKeepsWorkingInMemory) {
    // A temporary folder that is a plain file: no spill file can be made there.
    const std::string notAFolder = mTemp / "plain";
    std::FILE* file = std::fopen(notAFolder.c_str(), "w");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    // Replaces the folder set in SetUp(); TearDown() still restores the value from before the
    // test.
    setenv("VX_TEMP_DIR", notAFolder.c_str(), 1);

    auto record = MakeRecord();
    const std::vector<uint8_t> bytes = Pattern(kSpill + 20000, 19);
    // The writes that reach and pass the limit succeed although no spill file can be made: the
    // record grows on in memory, and closing it stores all the bytes.
    ASSERT_TRUE(WriteInPieces(*record, bytes, 100000));
    EXPECT_FALSE(record->IsSpilled());
    EXPECT_EQ(Contents(*record), bytes);
    mSegment->SetStoreOffset(0);
    EXPECT_TRUE(record->Close());
    EXPECT_TRUE(mSegment->LastStoreResult());
    EXPECT_EQ(mSegment->FileBytes(0, static_cast<uint32_t>(bytes.size())), bytes);
}

} // namespace
