/*
 * Tests an adapter that lets a database serial record be used through the file interface cIVXFile.
 * The fixture opens a writable test segment in a temporary folder and builds the two kinds of
 * record the tests wrap: a read record over a block of memory and a write record for a packed
 * file. Calls go through the adapter to the record, and the tests compare results, positions and
 * reference counts. Ownership runs through the tests: the adapter holds its own reference while a
 * record is set, and gives it up on Close, on a switch to another record and when it is destroyed.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBPFSharedMemoryBlock.h"
#include "resdb/VXDBReadRecordRAM.h"
#include "resdb/VXDBSerialRecordAsIVXFile.h"
#include "resdb/VXDBWriteRecordPackedFile.h"
#include "resdb/tests/VXDBRecordTestSegment.h"
#include "testing/VXQueryInterfaceCases.h"
#include "testing/VXRefBalance.h"
#include "testing/VXTempHome.h"

namespace {

const cVXPersistResourceKey kKey(7, 8, 9);

class VXDBSerialRecordAsIVXFile : public ::testing::Test {
protected:
    void SetUp() override {
        mSegment = new cVXDBRecordTestSegment(mDir / "test.package", cVXDBRecordTestSegment::kWritable);
    }

    // A read record over `size` bytes 0, 1, 2, ...
    cKJAutoRefCount<cVXDBReadRecordRAM> MakeReadRecord(uint32_t size) {
        cVXDBPFSharedMemoryBlock* block = cVXDBPFSharedMemoryBlock::Create(size);
        // This reference belongs to the helper. It keeps the block alive while it is filled and
        // handed to the record, and the Release below ends it, so the block then lives as long as
        // the record needs it.
        block->AddRef();
        for (uint32_t index = 0; index < size; ++index)
            block->GetData()[index] = static_cast<uint8_t>(index);
        cKJAutoRefCount<cVXDBReadRecordRAM> record(
            new cVXDBReadRecordRAM(block, size, kKey, mSegment, cVXDBRecordPackedFile::kLittleEndian));
        block->Release();
        return record;
    }
    cKJAutoRefCount<cVXDBWriteRecordPackedFile> MakeWriteRecord() {
        return cKJAutoRefCount<cVXDBWriteRecordPackedFile>(
            new cVXDBWriteRecordPackedFile(kKey, mSegment, cVXDBRecordPackedFile::kLittleEndian));
    }
    // A null record is allowed and gives an adapter with nothing behind it. Otherwise the caller
    // keeps its own reference to the record, so a wrapped record counts 2.
    static cKJAutoRefCount<cVXDBSerialRecordAsIVXFile> MakeFile(cIVXPersistDBSerialRecord* record) {
        return cKJAutoRefCount<cVXDBSerialRecordAsIVXFile>(new cVXDBSerialRecordAsIVXFile(record));
    }

    // Declared before the segment, so it is destroyed after it: the segment's package file lies in
    // this folder.
    vx::testing::TempDir mDir;
    cKJAutoRefCount<cVXDBRecordTestSegment> mSegment;
};

TEST_F(VXDBSerialRecordAsIVXFile, AnswersItsInterfaces) {
    auto file = MakeFile(nullptr);
    vx::testing::ExpectQueryInterface(file.operator->(), static_cast<cIVXDBSerialRecordAsIVXFile*>(file),
                                      {{"unknown", cIVXUnknown::kIID, true, true},
                                       {"adapter", cIVXDBSerialRecordAsIVXFile::kIID, true, true}});
    vx::testing::ExpectQueryInterface(file.operator->(), static_cast<cIVXFile*>(file),
                                      {{"file", cIVXFile::kIID, true, true}});
    vx::testing::ExpectQueryInterface(file.operator->(), nullptr,
                                      {{"record", cIVXPersistDBSerialRecord::kIID, true, false}});
    EXPECT_EQ(file->AsIVXFile(), static_cast<cIVXFile*>(file));

    // The creating function hands out an object with no reference counted yet. The QueryInterface
    // below adds the first one, which is why a single Release brings the count to 0.
    cIVXUnknown* made = VXCOM_CreatecVXDBSerialRecordAsIVXFile();
    EXPECT_EQ(VXCOM_cVXDBSerialRecordAsIVXFileCLSID(), 0x0A32C0DAu);
    void* adapter = nullptr;
    ASSERT_TRUE(made->QueryInterface(cIVXDBSerialRecordAsIVXFile::kIID, &adapter));
    EXPECT_EQ(static_cast<cIVXDBSerialRecordAsIVXFile*>(adapter)->GetDBSerialRecord(), nullptr);
    EXPECT_EQ(made->Release(), 0u);
}

TEST_F(VXDBSerialRecordAsIVXFile, WithoutARecordEverythingFails) {
    auto file = MakeFile(nullptr);
    uint8_t bytes[4] = {};
    uint32_t count = 4;
    // The 7s are markers: a failing GetOpenModes must leave its outputs alone, which the last
    // check confirms for the access mode.
    int32_t access = 7, creation = 7, share = 7;
    EXPECT_FALSE(file->IsOpen());
    EXPECT_FALSE(file->Exists());
    EXPECT_FALSE(file->Close());
    EXPECT_EQ(file->Position(), -1);
    EXPECT_EQ(file->Length(), 0);
    EXPECT_FALSE(file->SetLength(1));
    EXPECT_EQ(file->SeekToBegin(), -1);
    EXPECT_EQ(file->SeekToEnd(), -1);
    EXPECT_EQ(file->Seek(0, cIVXFile::kSeekBegin), -1);
    EXPECT_FALSE(file->Read(bytes, 1));
    EXPECT_FALSE(file->ReadWithCount(bytes, count));
    EXPECT_FALSE(file->Write(bytes, 1));
    EXPECT_FALSE(file->WriteWithCount(bytes, count));
    // The counted calls fail before touching the count, so it still holds the 4 that was
    // requested.
    EXPECT_EQ(count, 4u);
    EXPECT_FALSE(file->GetOpenModes(access, creation, share));
    EXPECT_EQ(access, 7);
}

TEST_F(VXDBSerialRecordAsIVXFile, ReadsARecordLikeAFile) {
    auto record = MakeReadRecord(10);
    auto file = MakeFile(record);
    EXPECT_EQ(vx::testing::CurrentRefs(record.operator->()), 2u);
    EXPECT_EQ(file->GetDBSerialRecord(), static_cast<cIVXPersistDBSerialRecord*>(record));
    EXPECT_TRUE(file->IsOpen());
    EXPECT_EQ(file->Length(), 10);
    EXPECT_EQ(file->SeekToEnd(), -1) << "a read record refuses a position equal to its size";

    struct Case {
        const char* name;
        int32_t offset;
        int32_t origin;
        int32_t result;
    };
    // Results for a record of 10 bytes, whose valid positions are 0 to 9. The kSeekCurrent rows
    // start from 3, so 2 gives 5, -3 gives 0 and -4 would be -1 and is refused. From the end, -1
    // gives 10 - 1 = 9, while 0 gives 10 and is refused.
    const Case kCases[] = {
        {"begin", 3, cIVXFile::kSeekBegin, 3},
        {"begin at size", 10, cIVXFile::kSeekBegin, -1},
        {"begin negative", -1, cIVXFile::kSeekBegin, -1},
        {"current", 2, cIVXFile::kSeekCurrent, 5},
        {"current back", -3, cIVXFile::kSeekCurrent, 0},
        {"current before start", -4, cIVXFile::kSeekCurrent, -1},
        {"end back one", -1, cIVXFile::kSeekEnd, 9},
        {"end", 0, cIVXFile::kSeekEnd, -1},
        {"unknown origin", 0, 3, -1},
    };
    ASSERT_EQ(file->SeekToPosition(3), 3);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Each successful seek moves the position, so relative rows are put back to 3 first.
        // Without this, "current back" would start at the 5 left by the row before it and end at
        // 2.
        if (c.origin == cIVXFile::kSeekCurrent) {
            ASSERT_EQ(file->SeekToPosition(3), 3);
        }
        EXPECT_EQ(file->Seek(c.offset, c.origin), c.result);
    }

    cIVXFile* view = file->AsIVXFile();
    ASSERT_EQ(view->SeekToBegin(), 0);
    uint8_t bytes[16] = {};
    ASSERT_TRUE(view->Read(bytes, 4));
    EXPECT_EQ(bytes[3], 3);
    EXPECT_EQ(view->Position(), 4);
    // Four of the 10 bytes are consumed, so a request for 16 is cut to the remaining 6. They are
    // the values 4 to 9, which puts 9 in bytes[5].
    uint32_t count = 16;
    ASSERT_TRUE(view->ReadWithCount(bytes, count));
    EXPECT_EQ(count, 6u);
    EXPECT_EQ(bytes[5], 9);
    // At the end the two read calls differ: the counted one succeeds with a count of 0, the plain
    // one fails because it cannot deliver the full size.
    count = 1;
    EXPECT_TRUE(view->ReadWithCount(bytes, count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(view->Read(bytes, 1));

    int32_t access = 0, creation = 0, share = 0;
    ASSERT_TRUE(view->GetOpenModes(access, creation, share));
    EXPECT_EQ(access, cIVXFile::kAccessRead);
    EXPECT_EQ(creation, cIVXFile::kOpenAlways);
    EXPECT_EQ(share, cIVXFile::kShareRead);
    // The adapter has no file of its own behind it, so it refuses to open or remove one and
    // reports no path.
    EXPECT_FALSE(view->Open(cIVXFile::kAccessRead, cIVXFile::kOpenExisting, cIVXFile::kShareRead));
    EXPECT_FALSE(view->Remove());
    EXPECT_EQ(view->GetPathCStr(), nullptr);
    EXPECT_EQ(view->GetPath().Strlen(), 0u);

    // A read record refuses the bytes; WriteWithCount still answers true.
    count = 10;
    EXPECT_FALSE(view->Write(bytes, 10));
    EXPECT_TRUE(view->WriteWithCount(bytes, count));
    EXPECT_EQ(count, 0u);

    // Letting the adapter go lets the record go without ending it: its owner still holds it.
    file = nullptr;
    // The access flag is still set, which shows that the record was released but not closed.
    EXPECT_EQ(record->GetAccessFlags(), cIVXPersistDBSegment::kAccessRead);
    EXPECT_EQ(vx::testing::CurrentRefs(record.operator->()), 1u);
}

TEST_F(VXDBSerialRecordAsIVXFile, WritesARecordAndClosingStoresIt) {
    auto record = MakeWriteRecord();
    auto file = MakeFile(record);
    cIVXFile* view = file->AsIVXFile();
    EXPECT_EQ(view->SeekToEnd(), -1) << "an empty record has no end to seek to";
    ASSERT_TRUE(view->Write("hello ", 6));
    uint32_t count = 5;
    ASSERT_TRUE(view->WriteWithCount("world", count));
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(view->Length(), 11);
    EXPECT_EQ(view->SeekToEnd(), 11);
    // Counted from the length of 6 + 5 = 11, so -5 leads to 6.
    EXPECT_EQ(view->Seek(-5, cIVXFile::kSeekEnd), 6);
    EXPECT_EQ(view->SeekToPosition(20), 20) << "a write record accepts positions beyond its end";
    EXPECT_EQ(view->SeekToPosition(-1), -1);
    // The refused seek to -1 leaves the position at the 20 set before it.
    EXPECT_EQ(view->Position(), 20);
    // Sets the length to the 11 bytes written, now that the position has been beyond them, so that
    // the stored content is exactly the text compared below.
    ASSERT_TRUE(view->SetLength(11));
    EXPECT_FALSE(view->SetLength(-1));
    int32_t access = 0, creation = 0, share = 0;
    ASSERT_TRUE(view->GetOpenModes(access, creation, share));
    EXPECT_EQ(access, cIVXFile::kAccessReadWrite);

    // Must come before Close, because closing is what makes the segment store the record. The
    // bytes are read back from the same offset, 32.
    mSegment->SetStoreOffset(32);
    EXPECT_TRUE(view->Close());
    EXPECT_FALSE(view->IsOpen());
    EXPECT_EQ(file->GetDBSerialRecord(), nullptr);
    const std::vector<uint8_t> stored = mSegment->FileBytes(32, 11);
    EXPECT_EQ(std::string(stored.begin(), stored.end()), "hello world");
    EXPECT_EQ(vx::testing::CurrentRefs(record.operator->()), 1u);
}

TEST_F(VXDBSerialRecordAsIVXFile, SwitchingRecordsMovesTheReference) {
    auto first = MakeReadRecord(4);
    auto second = MakeWriteRecord();
    auto file = MakeFile(first);
    // The first record goes from 2 references back to 1, and the second from 1 to 2.
    file->SetDBSerialRecord(second);
    EXPECT_EQ(vx::testing::CurrentRefs(first.operator->()), 1u);
    EXPECT_EQ(vx::testing::CurrentRefs(second.operator->()), 2u);
    // Setting the record that is already held must neither add a reference nor lose one.
    file->SetDBSerialRecord(second);
    EXPECT_EQ(vx::testing::CurrentRefs(second.operator->()), 2u);
    file->SetDBSerialRecord(nullptr);
    EXPECT_EQ(vx::testing::CurrentRefs(second.operator->()), 1u);
    EXPECT_FALSE(file->IsOpen());
}

} // namespace
