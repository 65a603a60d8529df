/*
 * Checks how a resource key list is stored and how group ids are translated. Helpers turn words
 * into bytes, load them into a record and copy a record's bytes out again, so the tests can
 * compare exact contents. The list is read in its current and older forms, written in the current
 * one, and fed broken counts. One test ties both subjects together: a record that belongs to a
 * segment stores keys with the segment's local groups, and reading it turns them back.
 */
#include "family/persist/QVPersistResKeyList.h"

#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "family/persist/QVPersistDBRecord.h"
#include "family/persist/QVPersistDBSegments.h"
#include "family/persist/tests/QVPersistTestSupport.h"
#include "framework/KJAutoRefCount.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Keys = std::vector<cVXPersistResourceKey>;

// Writes each word low byte first whatever the host's byte order, so 0xDEADBEEF becomes EF BE AD
// DE.
Bytes Words(std::initializer_list<uint32_t> words) {
    Bytes bytes;
    for (uint32_t word : words) {
        for (int i = 0; i < 4; ++i) {
            bytes.push_back(uint8_t(word >> (8 * i)));
        }
    }
    return bytes;
}

// Fills a record and rewinds it, ready for Read. Empty input skips SetVoid, since data() may be
// null, and leaves a record with nothing to read.
cKJAutoRefCount<cQVPersistDBRecord> RecordOf(const Bytes& bytes) {
    cKJAutoRefCount<cQVPersistDBRecord> record(new cQVPersistDBRecord(true));
    if (!bytes.empty()) {
        record->SetVoid(bytes.data(), uint32_t(bytes.size()));
    }
    record->SetReadPosition(0);
    return record;
}

// Copies from the start of the data up to its current size, so the read position has no effect on
// the result.
Bytes BytesOf(cQVPersistDBRecord& record) {
    return Bytes(record.GetDataStart(), record.GetDataStart() + record.GetCurrentSize());
}

TEST(ResKeyList, ReadsTheThreeForms) {
    struct tCase {
        const char* name;
        Bytes bytes;
        Keys keys;
    };
    // With the marker, the words are marker, version, count and keys. Without it, the first word
    // is already the count. The older forms hold three words a key, so on a new list the second
    // instance comes out as 0.
    const std::vector<tCase> cases = {
        {"current form", Words({0xDEADBEEF, 2, 2, 1, 2, 3, 4, 5, 6, 7, 8}), {{1, 2, 3, 4}, {5, 6, 7, 8}}},
        {"version 1: three words a key", Words({0xDEADBEEF, 1, 2, 1, 2, 3, 5, 6, 7}), {{1, 2, 3, 0}, {5, 6, 7, 0}}},
        {"no marker", Words({2, 1, 2, 3, 5, 6, 7}), {{1, 2, 3, 0}, {5, 6, 7, 0}}},
        {"empty", Words({0xDEADBEEF, 2, 0}), {}},
    };
    for (const tCase& c : cases) {
        cKJAutoRefCount<cQVPersistResKeyList> list(new cQVPersistResKeyList());
        cKJAutoRefCount<cQVPersistDBRecord> record = RecordOf(c.bytes);
        EXPECT_TRUE(list->Read(*record->AsIVXIStream())) << c.name;
        EXPECT_EQ(list->Data(), c.keys) << c.name;
    }
}

TEST(ResKeyList, OlderFormKeepsEarlierSecondInstances) {
    cKJAutoRefCount<cQVPersistResKeyList> list(new cQVPersistResKeyList());
    // The three-word form carries no second instance, so reading overwrites only the other fields.
    // 44 and 55 stay with the first two slots, and the third key goes because the record's count
    // is 2.
    list->Data() = {{9, 9, 9, 44}, {9, 9, 9, 55}, {9, 9, 9, 66}};
    cKJAutoRefCount<cQVPersistDBRecord> record = RecordOf(Words({2, 1, 2, 3, 5, 6, 7}));
    ASSERT_TRUE(list->Read(*record->AsIVXIStream()));
    EXPECT_EQ(list->Data(), (Keys{{1, 2, 3, 44}, {5, 6, 7, 55}}));
}

TEST(ResKeyList, WritesMarkerVersionAndFourWords) {
    cKJAutoRefCount<cQVPersistResKeyList> list(new cQVPersistResKeyList());
    cKJAutoRefCount<cQVPersistDBRecord> empty(new cQVPersistDBRecord(true));
    ASSERT_TRUE(list->Write(*empty->AsIVXOStream()));
    // An empty list still writes marker, version 2 and count 0, which makes 12 bytes.
    EXPECT_EQ(BytesOf(*empty), Words({0xDEADBEEF, 2, 0}));
    EXPECT_EQ(empty->GetCurrentSize(), 12u);

    list->Data() = {{0x4F424A44, 7, 0x81, 3}};
    cKJAutoRefCount<cQVPersistDBRecord> one(new cQVPersistDBRecord(true));
    ASSERT_TRUE(list->Write(*one->AsIVXOStream()));
    EXPECT_EQ(BytesOf(*one), Words({0xDEADBEEF, 2, 1, 0x4F424A44, 7, 0x81, 3}));
}

TEST(ResKeyList, BadListsFailWithoutAllocatingByTheCount) {
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", {}},
        {"marker only", Words({0xDEADBEEF})},
        {"count 0xFFFFFFFF with one key", Words({0xDEADBEEF, 2, 0xFFFFFFFF, 1, 2, 3, 4})},
        {"count 0xFFFFFFFF without marker", Words({0xFFFFFFFF, 1, 2, 3})},
        {"key cut short", Words({0xDEADBEEF, 2, 1, 1, 2, 3})},
    };
    for (const auto& [name, bytes] : cases) {
        cKJAutoRefCount<cQVPersistResKeyList> list(new cQVPersistResKeyList());
        cKJAutoRefCount<cQVPersistDBRecord> record = RecordOf(bytes);
        EXPECT_FALSE(list->Read(*record->AsIVXIStream())) << name;
        // Allows a key that was read before the data ran out, but no list sized by the stored
        // count.
        EXPECT_LE(list->Data().size(), 1u) << name;
    }
}

TEST(ResKeyList, AnswersItsInterfaces) {
    cKJAutoRefCount<cQVPersistResKeyList> list(new cQVPersistResKeyList());
    for (uint32_t iid : {cIQVPersistResKeyList::kIID, cIVXPersistResource::kIID, cIVXSerializable::kIID, 1u}) {
        cKJAutoRefCount<cIVXUnknown> answer;
        EXPECT_TRUE(static_cast<cIQVPersistResKeyList*>(list)->QueryInterface(iid, answer.AsPPVoidParam())) << iid;
    }
    void* untouched = nullptr;
    EXPECT_FALSE(static_cast<cIQVPersistResKeyList*>(list)->QueryInterface(0x12345678, &untouched));
    // Compared with a literal, so a changed class id shows up here.
    EXPECT_EQ(list->GetVXCLSID(), 0xAC506764u);
}

// The keys a record stores are in its segment's local form, and read back in the global form.
TEST(ResKeyList, SegmentRecordsHoldLocalKeys) {
    vx::testing::TempDir dir;
    cKJAutoRefCount<cQVPersistPackageSegment> segment(new cQVPersistPackageSegment());
    cIVXPersistDBSegment* base = segment->AsIVXPersistDBSegment();
    ASSERT_TRUE(base->Init());
    ASSERT_TRUE(base->SetPath(cKJString(dir.Path() + "/keys.package")));
    ASSERT_TRUE(base->Open(true, true));
    // Globally group 0x7F000005; in this segment 0x1C0532FA.
    cIQVPersistDBSegment* family = segment;
    // The two translations must mirror each other, or keys would not return to their global form
    // on reading.
    family->AddGlobalToLocalKeyTranslation(new nQVPersistTest::cGroupTranslation(0x7F000005, 0x1C0532FA));
    family->AddLocalToGlobalKeyTranslation(new nQVPersistTest::cGroupTranslation(0x1C0532FA, 0x7F000005));

    cKJAutoRefCount<cQVPersistResKeyList> list(new cQVPersistResKeyList());
    list->Data() = {{1, 0x7F000005, 2, 0}, {1, 0x7F000006, 3, 0}};
    cKJAutoRefCount<cQVPersistDBRecord> record(new cQVPersistDBRecord(true));
    // The record's parent segment is what links the list to the translations. It has to be set
    // before Write, as a record without one gets the keys unchanged.
    record->SetParentSegment(base);
    ASSERT_TRUE(list->Write(*record->AsIVXOStream()));
    // Group 0x7F000005 is stored as 0x1C0532FA. The second key's group 0x7F000006 has no
    // translation and is stored as it is.
    EXPECT_EQ(BytesOf(*record), Words({0xDEADBEEF, 2, 2, 1, 0x1C0532FA, 2, 0, 1, 0x7F000006, 3, 0}));

    cKJAutoRefCount<cQVPersistResKeyList> back(new cQVPersistResKeyList());
    record->SetReadPosition(0);
    ASSERT_TRUE(back->Read(*record->AsIVXIStream()));
    EXPECT_EQ(back->Data(), list->Data());
    base->Close();
    base->Shutdown();
}

// Follows one translation through its states: a mapped group, an unmapped group without and with a
// fallback, and a mapping that is replaced.
TEST(GroupIDTranslation, MapsAndUnmappedTarget) {
    cKJAutoRefCount<cQVPersistGroupIDTranslation> translation(new cQVPersistGroupIDTranslation());
    translation->AddGroupTranslation(5, 9);
    cIQVPersistKeyTranslation* keys = translation->AsPersistKeyTranslation();
    cVXPersistResourceKey out;
    EXPECT_TRUE(keys->Translate({1, 5, 2, 3}, out));
    EXPECT_EQ(out, cVXPersistResourceKey(1, 9, 2, 3));
    // False means that no mapping applied, yet the output is still filled with the unchanged key.
    EXPECT_FALSE(keys->Translate({1, 6, 2, 3}, out));
    EXPECT_EQ(out, cVXPersistResourceKey(1, 6, 2, 3));
    // From here a group without a mapping goes to 3, so group 6 now succeeds.
    translation->SetUnmappedGroupTranslation(3);
    EXPECT_TRUE(keys->Translate({1, 6, 2, 3}, out));
    EXPECT_EQ(out, cVXPersistResourceKey(1, 3, 2, 3));
    // A second mapping for group 5 replaces the first, so the result is 11 and not 9. It also wins
    // over the fallback 3.
    translation->AddGroupTranslation(5, 11);
    EXPECT_TRUE(keys->Translate({1, 5, 2, 3}, out));
    EXPECT_EQ(out.group, 11u);

    for (uint32_t iid : {cIQVPersistGroupIDTranslation::kIID, cIQVPersistKeyTranslation::kIID, 1u}) {
        cKJAutoRefCount<cIVXUnknown> answer;
        EXPECT_TRUE(static_cast<cIQVPersistGroupIDTranslation*>(translation)->QueryInterface(iid,
                                                                                            answer.AsPPVoidParam()));
    }
}

} // namespace
