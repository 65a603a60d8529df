/*
 * Checks how a packed segment reacts when the bytes of its package were altered on disk. The
 * fixture builds one good package and keeps its bytes in mGood; the tests patch a copy, write it
 * back to the same path and open it with a fresh segment. Patches go through Word and SetWord, at
 * fixed header positions or at an index entry found by EntryOf. The outcomes covered are refusal
 * with the bytes left alone, clearing or forced opening when the segment was told so before Open,
 * and a damaged compressed record that fails while its neighbours stay readable.
 */
#include "resdb/VXDBSegmentPackedFile.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "files/KJByteOrder.h"
#include "framework/KJAutoRefCount.h"
#include "testing/VXTempHome.h"
#include "resdb/tests/VXDBPackageTestBytes.h"

namespace {

using Key = cVXPersistResourceKey;
using nVXDBPackageTestBytes::Bytes;
using nVXDBPackageTestBytes::Noise;
using nVXDBPackageTestBytes::ReadFile;
using nVXDBPackageTestBytes::WriteFile;
using Segment = cKJAutoRefCount<cVXDBSegmentPackedFile>;

// Reads four bytes as little-endian whatever the host's order is. The range is not checked here,
// so at + 4 must not pass the end of bytes.
uint32_t Word(const Bytes& bytes, size_t at) {
    return nKJByteOrder::LoadLittleEndian<uint32_t>(bytes.data() + at);
}

void SetWord(Bytes& bytes, size_t at, uint32_t value) {
    nKJByteOrder::StoreLittleEndian(value, bytes.data() + at);
}

// Byte positions of 32-bit header words: 36, 40 and 44 describe the index, 48, 52 and 56 the hole
// table.
constexpr size_t kIndexCount = 36;
constexpr size_t kIndexOffset = 40;
constexpr size_t kIndexSize = 44;
constexpr size_t kHoleCount = 48;
constexpr size_t kHoleOffset = 52;
constexpr size_t kHoleSize = 56;
// An index entry is five words: type at 0, group at 4, instance at 8, record offset at 12 and
// record size at 16. The keys written here carry no resource number, so the entry has no word for
// one.
constexpr size_t kEntrySize = 20;

// A package of three uncompressed records and one compressed record, with one hole where a fourth
// uncompressed record was deleted.
class VXDBSegmentPackedFileDamageTest : public ::testing::Test {
protected:
    void SetUp() override {
        Segment segment = Make();
        ASSERT_TRUE(segment->Open(true, true));
        // No compaction: the package keeps the hole of its deleted record.
        segment->SetHoleUseFlags(cIVXDBSegmentPackedFile::kHoleUseDefault &
                                 ~cIVXDBSegmentPackedFile::kHoleUseCompactOnFlush);
        // Record i holds 100 * i bytes made from seed i, so record 3 is 300 bytes. Tests get the
        // expected contents back by calling Noise with the same two numbers.
        for (uint32_t i = 1; i <= 4; ++i) {
            const Bytes data = Noise(100 * i, i);
            ASSERT_TRUE(segment->WriteRecord(Key(1, 1, i), data.data(), static_cast<uint32_t>(data.size())));
        }
        const Bytes repeated(3000, 'r');
        ASSERT_TRUE(segment->WriteRecord(kCompressed, repeated.data(), 3000));
        ASSERT_TRUE(segment->Flush());
        // Record 2 already has its place in the package after the flush, so deleting it is what
        // leaves the hole.
        ASSERT_TRUE(segment->DeleteRecord(Key(1, 1, 2)));
        ASSERT_TRUE(segment->Close());
        mGood = ReadFile(mPath);
        // The hole cases patch the first hole entry; without a hole they would overwrite unrelated
        // bytes and prove nothing.
        ASSERT_GT(Word(mGood, kHoleCount), 0u);
    }
    Segment Make() {
        Segment segment(new cVXDBSegmentPackedFile);
        segment->Init();
        segment->SetPath(cKJString(mPath.c_str()));
        return segment;
    }
    // The index entry of the record with the given instance.
    size_t EntryOf(const Bytes& bytes, uint32_t instance, uint32_t type = 1) {
        const uint32_t offset = Word(bytes, kIndexOffset);
        for (uint32_t i = 0; i < Word(bytes, kIndexCount); ++i) {
            const size_t at = offset + i * kEntrySize;
            // The group is not compared. Type and instance are enough here: instance 3 exists as
            // (1, 1, 3) and (3, 3, 3), and the default type of 1 picks the first.
            if (Word(bytes, at) == type && Word(bytes, at + 8) == instance) {
                return at;
            }
        }
        // ADD_FAILURE marks the test as failed but lets it run on, so the start of the index is
        // returned to keep the caller's patch inside the buffer.
        ADD_FAILURE() << "no entry";
        return offset;
    }

    const Key kCompressed{3, 3, 3};
    // Must stay above mPath, whose initializer uses it; members are initialized in the order of
    // declaration.
    vx::testing::TempDir mDir;
    std::string mPath = mDir / "damaged.package";
    Bytes mGood;
};

TEST_F(VXDBSegmentPackedFileDamageTest, DamagedPackagesAreRefusedAndLeftAsTheyWere) {
    struct Case {
        const char* name;
        std::function<void(Bytes&)> damage;
    };
    // Each case breaks one rule and leaves the other bytes alone. A hole entry is an offset word
    // and a size word: "hole over a record" gives the hole the offset of record 1, while "hole
    // past the end" sets its size to the whole file length, so offset plus size runs over the end.
    // "A key listed twice" changes instance 3 to 1, which makes two entries for (1, 1, 1).
    const Case cases[] = {
        {"stamped busy", [](Bytes& b) { std::memcpy(b.data(), "BUSY", 4); }},
        {"wrong magic", [](Bytes& b) { std::memcpy(b.data(), "DBPX", 4); }},
        {"unknown major version", [](Bytes& b) { SetWord(b, 4, 2); }},
        {"unknown key type", [](Bytes& b) { SetWord(b, 60, 3); }},
        {"truncated header", [](Bytes& b) { b.resize(60); }},
        {"truncated index", [](Bytes& b) { b.resize(Word(b, kIndexOffset) + 10); }},
        {"index count beyond the index size",
         [](Bytes& b) { SetWord(b, kIndexCount, Word(b, kIndexCount) + 1); }},
        {"index offset past the end",
         [](Bytes& b) { SetWord(b, kIndexOffset, static_cast<uint32_t>(b.size())); }},
        {"hole table past the end", [](Bytes& b) { SetWord(b, kHoleSize, static_cast<uint32_t>(b.size())); }},
        {"hole table inside the header", [](Bytes& b) { SetWord(b, kHoleOffset, 50); }},
        {"hole count not matching the size", [](Bytes& b) { SetWord(b, kHoleSize, Word(b, kHoleSize) + 8); }},
        {"hole past the end",
         [](Bytes& b) { SetWord(b, Word(b, kHoleOffset) + 4, static_cast<uint32_t>(b.size())); }},
        {"hole over a record",
         [this](Bytes& b) { SetWord(b, Word(b, kHoleOffset), Word(b, EntryOf(b, 1) + 12)); }},
        {"record past the end",
         [this](Bytes& b) { SetWord(b, EntryOf(b, 4) + 16, static_cast<uint32_t>(b.size())); }},
        {"record inside the header", [this](Bytes& b) { SetWord(b, EntryOf(b, 1) + 12, 40); }},
        {"a key listed twice", [this](Bytes& b) { SetWord(b, EntryOf(b, 3) + 8, 1); }},
        {"overlapping records",
         [this](Bytes& b) { SetWord(b, EntryOf(b, 3) + 12, Word(b, EntryOf(b, 1) + 12) + 1); }},
    };
    // Messages are sent to a file so the test can look for the text of the refusal. The loop uses
    // only EXPECT checks, which do not return early, so the two variables are unset again even
    // when a case fails.
    const std::string messages = mDir / "messages.txt";
    setenv("VXFRAMEWORK_DEBUG_LEVEL", "1", 1);
    setenv("KJSTD_OUTPUT_FILE_PATH", messages.c_str(), 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes damaged = mGood;
        c.damage(damaged);
        WriteFile(mPath, damaged);
        // Emptied for each case, so a message found below cannot come from an earlier one.
        WriteFile(messages, {});
        Segment writable = Make();
        EXPECT_FALSE(writable->Open(true, true));
        EXPECT_FALSE(writable->IsOpen());
        Segment readable = Make();
        EXPECT_FALSE(readable->Open(true, false));
        // Compared after both the writable and the read-only attempt, so a write by either one
        // shows up.
        EXPECT_EQ(ReadFile(mPath), damaged) << "nothing was written";
        const Bytes text = ReadFile(messages);
        EXPECT_NE(std::string(text.begin(), text.end()).find("cannot be read"), std::string::npos);
    }
    unsetenv("KJSTD_OUTPUT_FILE_PATH");
    unsetenv("VXFRAMEWORK_DEBUG_LEVEL");
}

TEST_F(VXDBSegmentPackedFileDamageTest, AutoClearIsTheOwnersChoice) {
    Bytes damaged = mGood;
    // The same damage that the "stamped busy" case above expects to be refused; the flag set
    // before Open is the only difference.
    std::memcpy(damaged.data(), "BUSY", 4);
    WriteFile(mPath, damaged);
    Segment segment = Make();
    segment->SetAutoClearOnCorruptFile(true);
    ASSERT_TRUE(segment->Open(true, true));
    EXPECT_EQ(segment->GetRecordCount(nullptr), 0u);
    EXPECT_TRUE(segment->Close());
    const Bytes cleared = ReadFile(mPath);
    // An empty package is 96 bytes long and starts with the regular magic again, so the old
    // records are gone from the file too.
    ASSERT_EQ(cleared.size(), 96u);
    EXPECT_EQ(std::memcmp(cleared.data(), "DBPF", 4), 0);
}

TEST_F(VXDBSegmentPackedFileDamageTest, ForceOpenDropsUntrustedHolesOnly) {
    Bytes damaged = mGood;
    // Moves the first hole onto record 1, so space listed as free is really in use.
    SetWord(damaged, Word(damaged, kHoleOffset), Word(damaged, EntryOf(damaged, 1) + 12));
    WriteFile(mPath, damaged);
    Segment segment = Make();
    segment->SetForceOpenOnCorruptFile(true);
    ASSERT_TRUE(segment->Open(true, true));
    // Both start at 1 so that the zero checked below must have been stored by GetFreeSpaceMetrics.
    uint32_t count = 1;
    uint32_t bytes = 1;
    ASSERT_TRUE(segment->GetFreeSpaceMetrics(count, bytes));
    EXPECT_EQ(count, 0u) << "a hole over a record is never handed out";
    const Bytes fresh = Noise(100, 9);
    // Had the hole been kept, this write could have landed on the bytes of record 1, which are
    // read back next.
    ASSERT_TRUE(segment->WriteRecord(Key(5, 5, 5), fresh.data(), 100));
    uint32_t size = 100;
    Bytes first(100);
    EXPECT_EQ(segment->ReadRecord(Key(1, 1, 1), first.data(), size), 100u);
    EXPECT_EQ(first, Noise(100, 1));
    EXPECT_TRUE(segment->Close());

    // A hole table inside the header is dropped the same way.
    damaged = mGood;
    SetWord(damaged, kHoleOffset, 50);
    WriteFile(mPath, damaged);
    Segment misplaced = Make();
    misplaced->SetForceOpenOnCorruptFile(true);
    ASSERT_TRUE(misplaced->Open(true, true));
    size = 100;
    EXPECT_EQ(misplaced->ReadRecord(Key(1, 1, 1), first.data(), size), 100u);
    EXPECT_TRUE(misplaced->Close());
    // Opened without force-open, so it succeeds only if the package on disk is sound again.
    Segment reopened = Make();
    EXPECT_TRUE(reopened->Open(true, false)) << "the next flush wrote a sound hole table";
    reopened->Close();

    // Records that overlap fail even with force-open.
    damaged = mGood;
    // Records 1 and 3 now start at the same offset. A hole table can be dropped without losing
    // data, but here two index entries claim the same bytes.
    SetWord(damaged, EntryOf(damaged, 3) + 12, Word(damaged, EntryOf(damaged, 1) + 12));
    WriteFile(mPath, damaged);
    Segment overlapping = Make();
    overlapping->SetForceOpenOnCorruptFile(true);
    EXPECT_FALSE(overlapping->Open(true, true));
}

TEST_F(VXDBSegmentPackedFileDamageTest, ACompressedRecordThatDoesNotExpandIsRefused) {
    Segment probe = Make();
    ASSERT_TRUE(probe->Open(true, false));
    // Makes sure the record is really stored compressed; otherwise the patched size below would
    // not test expansion.
    ASSERT_TRUE(probe->GetRecordCompressed(kCompressed));
    probe->Close();
    // Find the compressed-set entry (type, group, instance, size) and claim one byte more.
    Bytes damaged = mGood;
    // The compressed set is itself a record of the package, found through the index by its own
    // type and instance.
    const size_t setEntry = EntryOf(damaged, 0x286B1F03, 0xE86B1EEF);
    const size_t setStart = Word(damaged, setEntry + 12);
    const size_t setEnd = setStart + Word(damaged, setEntry + 16);
    bool changed = false;
    // Entries are 16 bytes, and the loop condition keeps the last word read inside the set's
    // record.
    for (size_t at = setStart; at + 16 <= setEnd && !changed; at += 16) {
        if (Word(damaged, at) == 3 && Word(damaged, at + 4) == 3 && Word(damaged, at + 8) == 3 &&
            Word(damaged, at + 12) == 3000) {
            // The record expands to 3000 bytes but is now listed with 3001, so the sizes cannot
            // agree.
            SetWord(damaged, at + 12, 3001);
            changed = true;
        }
    }
    ASSERT_TRUE(changed);
    WriteFile(mPath, damaged);
    Segment segment = Make();
    ASSERT_TRUE(segment->Open(true, true)) << "the rest of the package stays readable";
    Bytes buffer(4000);
    uint32_t size = 4000;
    EXPECT_EQ(segment->ReadRecord(kCompressed, buffer.data(), size), 0u);
    cIVXPersistDBRecord* record = nullptr;
    EXPECT_FALSE(segment->OpenRecord(kCompressed, &record, cIVXPersistDBSegment::kAccessRead));
    EXPECT_FALSE(segment->OpenRecord(kCompressed, &record, cIVXPersistDBSegment::kAccessReadWrite));
    size = 100;
    EXPECT_EQ(segment->ReadRecord(Key(1, 1, 1), buffer.data(), size), 100u);
    EXPECT_TRUE(segment->Close());
    // The segment was open for writing, yet neither the failed reads nor Close changed a byte.
    EXPECT_EQ(ReadFile(mPath), damaged);
}

} // namespace
