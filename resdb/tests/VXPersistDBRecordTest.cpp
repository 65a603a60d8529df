/*
 * Checks what records inherit from their common base: flags, key, reference count and the link to
 * a parent segment. A stub record without storage covers the base alone, while an in-memory
 * segment shows the whole path: open a record, change its bytes, then end it with Close, which
 * commits, or Abort, which discards. Either call goes through the parent and then releases it, so
 * a record can be ended just once.
 */
#include "resdb/VXPersistDBRecord.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "testing/VXQueryInterfaceCases.h"
#include "testing/VXRefBalance.h"

namespace {

const cVXPersistResourceKey kKey(0x11, 0x22, 0x33, 0x44);

// A record base with no bytes, telling when it is destroyed.
class cTestRecord : public cVXPersistDBRecord {
public:
    // The flag is kept by reference, so it must outlive the record; the tests declare it first for
    // that reason.
    cTestRecord(cIVXPersistDBSegment* segment, bool& destroyed)
        : cVXPersistDBRecord(segment), mDestroyed(destroyed) {}
    ~cTestRecord() override { mDestroyed = true; }
    // The data methods are stubs that fail or return 0, so whatever the tests observe comes from
    // the base class.
    bool GetFieldVoid(void*, uint32_t) override { return false; }
    bool SetFieldVoid(const void*, uint32_t) override { return false; }
    uint32_t GetSize() override { return 0; }
    bool SetSize(uint32_t) override { return false; }
    uint32_t GetPosition() override { return 0; }
    bool SeekAbsolute(uint32_t) override { return false; }
    bool SeekRelative(int32_t) override { return false; }

private:
    bool& mDestroyed;
};

TEST(VXPersistDBRecord, AccessAndUserFlagsShareOneWordWithoutTouchingEachOther) {
    bool destroyed = false;
    // Lives on the stack, so the test takes no counted reference: a release down to zero would
    // delete a local object.
    cTestRecord record(nullptr, destroyed);
    EXPECT_EQ(record.GetAccessFlags(), 0);
    record.SetAccessFlags(cIVXPersistDBSegment::kAccessReadWrite);
    record.SetUserFlags(0x01, true);

    record.SetUserFlags(0x04, true);
    EXPECT_TRUE(record.GetUserFlags(0x04));
    // GetUserFlags requires all bits of the mask. With 0x01 and 0x04 set, 0x05 passes, while 0x06
    // fails because 0x02 is missing.
    EXPECT_TRUE(record.GetUserFlags(0x05));
    EXPECT_FALSE(record.GetUserFlags(0x06));
    EXPECT_EQ(record.GetAccessFlags(), cIVXPersistDBSegment::kAccessReadWrite);
    record.SetUserFlags(0x04, false);
    EXPECT_FALSE(record.GetUserFlags(0x04));
    EXPECT_TRUE(record.GetUserFlags(0x01));
    EXPECT_EQ(record.GetAccessFlags(), cIVXPersistDBSegment::kAccessReadWrite);

    // Only the low 8 bits are access flags.
    record.SetAccessFlags(0x1F2);
    // 0x1F2 & 0xFF = 0xF2, so the bit above the low eight is dropped, and the user flag set
    // earlier stays.
    EXPECT_EQ(record.GetAccessFlags(), 0xF2);
    EXPECT_TRUE(record.GetUserFlags(0x01));
    // An empty mask asks for no bits, so the answer is true.
    EXPECT_TRUE(record.GetUserFlags(0));
}

TEST(VXPersistDBRecord, KeyIsCopiedWhole) {
    cKJAutoRefCount<cVXMemoryRecord> made(new cVXMemoryRecord(kKey, nullptr, {}));
    EXPECT_EQ(made->GetKey(), kKey);
    // All four parts differ from those of kKey, so a part left uncopied would show.
    made->SetKey(cVXPersistResourceKey(1, 2, 3, 4));
    EXPECT_EQ(made->GetKey(), cVXPersistResourceKey(1, 2, 3, 4));
}

TEST(VXPersistDBRecord, LastReleaseDestroysAndCountsFromZero) {
    bool destroyed = false;
    auto* record = new cTestRecord(nullptr, destroyed);
    // Holds a reference before the queries start; otherwise giving back the one from a successful
    // query would bring the count to zero and destroy the record midway.
    EXPECT_EQ(record->AddRef(), 1u);
    // After the name and interface id, a row tells whether an out pointer is passed and whether
    // the query should succeed.
    vx::testing::ExpectQueryInterface(record, static_cast<cIVXPersistDBRecord*>(record),
                                      {{"record", cIVXPersistDBRecord::kIID, true, true},
                                       {"unknown", cIVXUnknown::kIID, true, true},
                                       {"serial record", cIVXPersistDBSerialRecord::kIID, true, false},
                                       {"no out pointer", cIVXPersistDBRecord::kIID, false, false}});
    EXPECT_FALSE(destroyed);
    // Getting 2 here shows that the queries above left no reference behind.
    EXPECT_EQ(record->AddRef(), 2u);
    EXPECT_EQ(record->Release(), 1u);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(record->Release(), 0u);
    EXPECT_TRUE(destroyed);
}

TEST(VXPersistDBRecord, WithoutParentCloseAndAbortFail) {
    bool destroyed = false;
    cTestRecord record(nullptr, destroyed);
    EXPECT_FALSE(record.Close());
    EXPECT_FALSE(record.Abort());
    void* out = nullptr;
    EXPECT_FALSE(record.GetParentSegment(cIVXPersistDBSegment::kIID, &out));
    EXPECT_EQ(out, nullptr);
}

class VXPersistDBRecordWithSegment : public ::testing::Test {
protected:
    VXPersistDBRecordWithSegment() : mSegment(new cVXMemorySegment) { mSegment->PutRecord(kKey, {1, 2, 3}); }

    cKJAutoRefCount<cIVXPersistDBRecord> Open(int32_t access) {
        cKJAutoRefCount<cIVXPersistDBRecord> record;
        // EXPECT rather than ASSERT, because googletest's ASSERT macros need a function that
        // returns void.
        EXPECT_TRUE(mSegment->OpenRecord(kKey, record.AsPPTypeParam(), access));
        return record;
    }
    // Replaces the stored bytes through the record's serial interface.
    static void Rewrite(cIVXPersistDBRecord* record, const std::vector<uint8_t>& bytes) {
        // SetBytes belongs to the concrete class, hence the cast. The new bytes reach the
        // segment's stored copy when the record is closed.
        auto* memory = dynamic_cast<cVXMemoryRecord*>(record);
        ASSERT_NE(memory, nullptr);
        memory->SetBytes(bytes);
    }

    cKJAutoRefCount<cVXMemorySegment> mSegment;
};

TEST_F(VXPersistDBRecordWithSegment, CloseCommitsThroughTheParentAndDropsIt) {
    // Measured rather than assumed, so the later checks concern just the reference that the open
    // record adds.
    const uint32_t before = vx::testing::CurrentRefs(mSegment.operator->());
    auto record = Open(cIVXPersistDBSegment::kAccessReadWrite);
    EXPECT_EQ(vx::testing::CurrentRefs(mSegment.operator->()), before + 1);
    EXPECT_EQ(record->GetKey(), kKey);
    EXPECT_EQ(record->GetAccessFlags(), cIVXPersistDBSegment::kAccessReadWrite);

    cKJAutoRefCount<cIVXPersistDBSegment> parent;
    ASSERT_TRUE(record->GetParentSegment(cIVXPersistDBSegment::kIID, parent.AsPPVoidParam()));
    EXPECT_EQ(parent, static_cast<cIVXPersistDBSegment*>(mSegment));
    // GetParentSegment added a reference of its own. It must go now, or the count after Close
    // would be before + 1.
    parent = nullptr;

    Rewrite(record, {9});
    ASSERT_TRUE(record->Close());
    EXPECT_EQ(vx::testing::CurrentRefs(mSegment.operator->()), before);
    std::vector<uint8_t> stored;
    ASSERT_TRUE(mSegment->GetRecordBytes(kKey, stored));
    EXPECT_EQ(stored, std::vector<uint8_t>{9});
    // The first Close dropped the parent, so neither call has anything left to act on.
    EXPECT_FALSE(record->Close());
    EXPECT_FALSE(record->Abort());
    EXPECT_EQ(mSegment->GetOpenRecordCount(), 0);
}

TEST_F(VXPersistDBRecordWithSegment, AbortDiscardsThroughTheParentAndDropsIt) {
    auto record = Open(cIVXPersistDBSegment::kAccessReadWrite);
    Rewrite(record, {9});
    ASSERT_TRUE(record->Abort());
    std::vector<uint8_t> stored;
    // The stored bytes are still the three from the fixture, since {9} never left the record.
    ASSERT_TRUE(mSegment->GetRecordBytes(kKey, stored));
    EXPECT_EQ(stored, (std::vector<uint8_t>{1, 2, 3}));
    EXPECT_FALSE(record->Abort());
    EXPECT_FALSE(record->Close());
}

TEST_F(VXPersistDBRecordWithSegment, EndedRecordOutlivesItsSegment) {
    auto record = Open(cIVXPersistDBSegment::kAccessRead);
    ASSERT_TRUE(record->Close());
    // The record no longer holds the segment, so this destroys it.
    mSegment = nullptr;
    // The key is the record's own copy, and Close cleared the parent link, so none of these calls
    // reaches for the destroyed segment.
    EXPECT_EQ(record->GetKey(), kKey);
    EXPECT_FALSE(record->Close());
    void* out = nullptr;
    EXPECT_FALSE(record->GetParentSegment(cIVXPersistDBSegment::kIID, &out));
}

TEST_F(VXPersistDBRecordWithSegment, SetParentSegmentMovesTheReference) {
    cKJAutoRefCount<cVXMemorySegment> other(new cVXMemorySegment);
    const uint32_t firstBefore = vx::testing::CurrentRefs(mSegment.operator->());
    const uint32_t otherBefore = vx::testing::CurrentRefs(other.operator->());
    bool destroyed = false;
    {
        // The inner scope ends the record before the last check, which shows that its destructor
        // gives back the reference to the new parent.
        cTestRecord record(mSegment, destroyed);
        EXPECT_EQ(vx::testing::CurrentRefs(mSegment.operator->()), firstBefore + 1);
        // Must release the old parent as well as take the new one; a missed release would keep the
        // first segment alive for good.
        record.SetParentSegment(other);
        EXPECT_EQ(vx::testing::CurrentRefs(mSegment.operator->()), firstBefore);
        EXPECT_EQ(vx::testing::CurrentRefs(other.operator->()), otherBefore + 1);
    }
    EXPECT_EQ(vx::testing::CurrentRefs(other.operator->()), otherBefore);
}

} // namespace
