/*
 * Checks a record that stands for one loose file on disk, from opening it in a given mode to
 * closing or aborting it. Readers get typed fields and seeks inside the file, while writers
 * collect new contents that replace the old file only on close. The tests look at the folder
 * itself after each step, both for the bytes of the file and for temporary files left behind.
 */
#include "resdb/VXDBSDFRecord.h"

#include <gtest/gtest.h>

#include <string>

#include "framework/KJAutoRefCount.h"
#include "resdb/tests/VXLooseFileTestSupport.h"
#include "testing/VXTempHome.h"

namespace {

using vx::testing::ReadHostFile;
using vx::testing::SortedHostFolder;
using vx::testing::WriteHostFile;
using Mode = cIVXPersistDBSDFRecord;

const cVXPersistResourceKey kKey(0x10, 0, 0x2A);

class VXDBSDFRecordTest : public ::testing::Test {
protected:
    // Gives an empty pointer when Init() refuses the file, so a test can check the refusal with a
    // plain EXPECT_FALSE. The record is released on that path.
    cKJAutoRefCount<cVXDBSDFRecord> Open(const std::string& name, int32_t mode) {
        cKJAutoRefCount<cVXDBSDFRecord> record(new cVXDBSDFRecord(nullptr));
        if (!record->Init(kKey, cKJString(mDir / name), mode)) {
            return {};
        }
        return record;
    }

    vx::testing::TempDir mDir;
};

TEST_F(VXDBSDFRecordTest, ReadsTypedFieldsLittleEndianAndRefusesWrites) {
    WriteHostFile(mDir / "a.dat", std::string("\x78\x56\x34\x12\x01\x02", 6));
    auto record = Open("a.dat", Mode::kModeRead);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->GetKey(), kKey);
    EXPECT_EQ(record->GetAccessFlags(), cIVXPersistDBSegment::kAccessRead);
    EXPECT_EQ(record->GetSize(), 6u);
    uint32_t word = 0;
    ASSERT_TRUE(record->GetFieldUint32(word));
    // The bytes 78 56 34 12 are read with the low byte first.
    EXPECT_EQ(word, 0x12345678u);
    EXPECT_FALSE(record->SetFieldUint8(9));
    EXPECT_EQ(record->Write("x", 1), 0u);
    // A typed read needs all four of its bytes and fails as a whole, where Read() further down
    // returns the shorter count.
    EXPECT_FALSE(record->GetFieldUint32(word)) << "only two bytes are left";
    // The end itself, 6, is a valid position, but unlike in the packed-file record nothing beyond
    // it is. The refused seek leaves the position at 6, from where -6 leads back to the start.
    EXPECT_TRUE(record->SeekAbsolute(6));
    EXPECT_FALSE(record->SeekAbsolute(7));
    EXPECT_TRUE(record->SeekRelative(-6));
    uint8_t bytes[8];
    EXPECT_EQ(record->Read(bytes, 8), 6u);

    cIVXString* name = nullptr;
    ASSERT_TRUE(record->GetName(&name));
    EXPECT_STREQ(name->ToChar(), "a.dat");
    // GetName() hands out a reference that the caller must give back.
    name->Release();
    cIVXString* extension = nullptr;
    ASSERT_TRUE(record->GetExtension(&extension));
    EXPECT_STREQ(extension->ToChar(), "dat");
    extension->Release();

    EXPECT_TRUE(record->CloseInternal());
    // A closed record has no size to give and answers with all bits set; 0 would look like an
    // empty file.
    EXPECT_EQ(record->GetSize(), 0xFFFFFFFFu);
    EXPECT_FALSE(record->GetFieldUint8(bytes[0]));
    // `name` still holds the pointer released above. The call fails, so it must not be used or
    // released again.
    EXPECT_FALSE(record->GetName(&name));
    EXPECT_EQ(ReadHostFile(mDir / "a.dat"), std::string("\x78\x56\x34\x12\x01\x02", 6));
}

TEST_F(VXDBSDFRecordTest, ModesNeedTheFileToExistOrNotExist) {
    WriteHostFile(mDir / "there.dat", "old");
    EXPECT_FALSE(Open("missing.dat", Mode::kModeRead));
    EXPECT_FALSE(Open("missing.dat", Mode::kModeWrite));
    EXPECT_FALSE(Open("there.dat", Mode::kModeCreate));
    EXPECT_FALSE(Open("there.dat", Mode::kModeNone));
    // None of the four refused modes may touch the existing file or create the missing one.
    EXPECT_EQ(ReadHostFile(mDir / "there.dat"), "old");
    EXPECT_EQ(SortedHostFolder(mDir.Path()), std::vector<std::string>{"there.dat"});

    auto record = Open("there.dat", Mode::kModeRead);
    ASSERT_TRUE(record);
    EXPECT_FALSE(record->Init(kKey, cKJString(mDir / "there.dat"), Mode::kModeRead)) << "already open";
}

TEST_F(VXDBSDFRecordTest, RewriteReplacesTheFileOnlyWhenClosed) {
    WriteHostFile(mDir / "a.dat", "old bytes");
    auto record = Open("a.dat", Mode::kModeWrite);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->GetAccessFlags(), cIVXPersistDBSegment::kAccessWrite);
    EXPECT_EQ(record->GetSize(), 0u) << "a rewrite starts empty";
    ASSERT_TRUE(record->SetFieldUint32(0xA1B2C3D4));
    EXPECT_EQ(record->Write("!", 1), 1u);
    uint8_t byte = 0;
    // A rewrite is open for writing only, so it cannot read back even its own bytes.
    EXPECT_FALSE(record->GetFieldUint8(byte));
    EXPECT_FALSE(record->SeekAbsolute(0)) << "only readers seek absolutely";
    // The record holds five bytes by now, four of the number and the "!". Position 5 is its end
    // and 6 lies outside.
    EXPECT_TRUE(record->Seek(5, Mode::kSeekFromStart));
    EXPECT_FALSE(record->Seek(6, Mode::kSeekFromStart));
    EXPECT_TRUE(record->Seek(0, Mode::kSeekFromEnd));

    // Until the close the old file is on disk, whole.
    EXPECT_EQ(ReadHostFile(mDir / "a.dat"), "old bytes");
    EXPECT_TRUE(record->CloseInternal());
    EXPECT_EQ(ReadHostFile(mDir / "a.dat"), std::string("\xD4\xC3\xB2\xA1!", 5));
    EXPECT_EQ(SortedHostFolder(mDir.Path()), std::vector<std::string>{"a.dat"});
}

TEST_F(VXDBSDFRecordTest, AbortedRewriteLeavesTheOldBytesAndNoTemporaryFile) {
    WriteHostFile(mDir / "a.dat", "old bytes");
    {
        auto record = Open("a.dat", Mode::kModeWrite);
        ASSERT_TRUE(record);
        ASSERT_TRUE(record->SetFieldVoid("new", 3));
        // Pushes the bytes out before the abort, to show that even flushed data does not reach the
        // old file.
        ASSERT_TRUE(record->Flush());
        EXPECT_TRUE(record->AbortInternal());
    }
    EXPECT_EQ(ReadHostFile(mDir / "a.dat"), "old bytes");
    EXPECT_EQ(SortedHostFolder(mDir.Path()), std::vector<std::string>{"a.dat"});

    // A record dropped while still open is aborted, as if the program had stopped half-way.
    {
        auto record = Open("a.dat", Mode::kModeWrite);
        ASSERT_TRUE(record);
        // The block ends with the record still open, so releasing it is what has to undo the
        // rewrite.
        ASSERT_TRUE(record->SetFieldVoid("half", 4));
    }
    EXPECT_EQ(ReadHostFile(mDir / "a.dat"), "old bytes");
    EXPECT_EQ(SortedHostFolder(mDir.Path()), std::vector<std::string>{"a.dat"});
}

TEST_F(VXDBSDFRecordTest, NewFileIsKeptWhenClosedAndRemovedWhenAborted) {
    auto kept = Open("new.dat", Mode::kModeCreate);
    ASSERT_TRUE(kept);
    ASSERT_TRUE(kept->SetFieldUint16(0x0102));
    EXPECT_TRUE(kept->CloseInternal());
    EXPECT_EQ(ReadHostFile(mDir / "new.dat"), std::string("\x02\x01", 2));

    // With no old file to go back to, aborting a new record must remove the file altogether.
    auto dropped = Open("dropped.dat", Mode::kModeCreate);
    ASSERT_TRUE(dropped);
    ASSERT_TRUE(dropped->SetFieldUint16(0x0102));
    EXPECT_TRUE(dropped->AbortInternal());
    EXPECT_EQ(SortedHostFolder(mDir.Path()), std::vector<std::string>{"new.dat"});
    EXPECT_FALSE(dropped->AbortInternal()) << "nothing left to abort";
}

} // namespace
