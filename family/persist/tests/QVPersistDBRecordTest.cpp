/*
 * Exercises the in-memory record, a growable byte buffer that is written and read as a stream and
 * can set aside its first bytes as a header. Once a header size is set, sizes and positions count
 * from the end of the header, and the header bytes can hold the record's name. Single behaviours
 * are written as a table of named checks; separate tests cover copying a record through a stream
 * and reaching it through its interfaces.
 */
#include "family/persist/QVPersistDBRecord.h"

#include <cstring>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "text/KJString.h"

namespace {

// A record held by a counted holder, as every user holds one.
struct RecordFixture {
    RecordFixture() : record(new cQVPersistDBRecord(cKJOStream::kLittleEndian)) {}
    cQVPersistDBRecord* operator->() { return record; }
    cKJAutoRefCount<cQVPersistDBRecord> record;
};

// Appends raw bytes at the write position, without a length. The zero byte is added only on
// request, so that a check can build text that runs to the end of the record unterminated.
void AppendText(cQVPersistDBRecord& record, const std::string& text, bool terminate) {
    record.SetVoid(text.data(), static_cast<uint32_t>(text.size()));
    if (terminate) {
        record.Fill(0, 1);
    }
}

struct tRecordCase {
    const char* name;
    std::function<void(cQVPersistDBRecord&)> check;
};

TEST(QVPersistDBRecord, BehaviourTable) {
    const tRecordCase cases[] = {
        {"a 64-byte header leaves 36 of 100 bytes and seeks from its end",
         [](cQVPersistDBRecord& r) {
             // The 100 bytes are in place before the header is declared, so the header takes the
             // first 64 of them and 100 - 64 = 36 are left as data.
             r.Fill(0x41, 100);
             r.SetHeaderSize(64);
             EXPECT_EQ(r.GetCurrentSize(), 36u);
             EXPECT_EQ(r.GetSize(), 36u);
             EXPECT_EQ(r.GetWritePosition(), 36u);
             EXPECT_EQ(r.GetDataStart(), r.GetHeaderStart() + 64);
             EXPECT_TRUE(r.SeekAbsolute(0));
             EXPECT_EQ(r.GetReadPosition(), 0u);
             uint8_t byte = 0;
             EXPECT_TRUE(r.GetFieldVoid(&byte, 1));
             EXPECT_EQ(r.GetPosition(), 1u);
             EXPECT_TRUE(r.SeekRelative(9));
             EXPECT_EQ(r.GetPosition(), 10u);
         }},
        {"SetSize changes nothing and fails",
         [](cQVPersistDBRecord& r) {
             r.Fill(1, 10);
             EXPECT_FALSE(r.SetSize(4));
             EXPECT_EQ(r.GetSize(), 10u);
         }},
        {"a three-byte legacy string ends at 4",
         [](cQVPersistDBRecord& r) {
             // Three letters and the terminator make 4 bytes, already a multiple of 4, so no
             // padding is skipped. The further zero bytes show that reading stops there.
             AppendText(r, "abc", true);
             r.Fill(0, 4);
             cKJString text;
             EXPECT_TRUE(r.ReadLegacyString(text));
             EXPECT_EQ(std::string(text), "abc");
             EXPECT_EQ(r.GetReadPosition(), 4u);
         }},
        {"a two-byte legacy string is padded to 4",
         [](cQVPersistDBRecord& r) {
             // Two letters and the terminator end at 3; reading goes on to the next multiple of 4.
             AppendText(r, "ab", true);
             r.Fill(0, 4);
             cKJString text;
             EXPECT_TRUE(r.ReadLegacyString(text));
             EXPECT_EQ(std::string(text), "ab");
             EXPECT_EQ(r.GetReadPosition(), 4u);
             EXPECT_FALSE(r.GetError());
         }},
        {"a legacy string without terminator fails and leaves the text",
         [](cQVPersistDBRecord& r) {
             AppendText(r, "abcdef", false);
             cKJString text("kept");
             EXPECT_FALSE(r.ReadLegacyString(text));
             EXPECT_EQ(std::string(text), "kept");
             EXPECT_TRUE(r.GetError());
             // After the failure the read position lies past the end of the 6 bytes, unlike a
             // failed integer read, which leaves it alone.
             EXPECT_GT(r.GetReadPosition(), r.GetSize());
         }},
        {"a header starting with a zero byte holds no name",
         [](cQVPersistDBRecord& r) {
             r.Fill(0, 64);
             r.SetHeaderSize(64);
             cKJString name;
             EXPECT_FALSE(r.GetRecordName(name));
         }},
        {"a header full of name bytes gives a 64-byte name",
         [](cQVPersistDBRecord& r) {
             // No zero byte stands inside the header, so the name is cut at the header's 64 bytes.
             // The zeros after it belong to the data.
             r.Fill('n', 64);
             r.Fill(0, 8);
             r.SetHeaderSize(64);
             cKJString name;
             EXPECT_TRUE(r.GetRecordName(name));
             EXPECT_EQ(std::string(name), std::string(64, 'n'));
         }},
        {"a header name ends at its zero byte and a set name wins",
         [](cQVPersistDBRecord& r) {
             // 6 letters, 1 zero and 57 fillers make exactly the 64 header bytes; the fillers must
             // not turn up in the name.
             AppendText(r, "legacy", true);
             r.Fill('x', 57);
             r.SetHeaderSize(64);
             cKJString name;
             EXPECT_TRUE(r.GetRecordName(name));
             EXPECT_EQ(std::string(name), "legacy");
             EXPECT_TRUE(r.SetRecordName(cKJString("given")));
             EXPECT_TRUE(r.GetRecordName(name));
             EXPECT_EQ(std::string(name), "given");
         }},
        {"user flags need every bit of the mask",
         [](cQVPersistDBRecord& r) {
             // An empty mask asks for no bit, so it holds even with no flags set.
             EXPECT_TRUE(r.GetUserFlags(0));
             r.SetUserFlags(0x01, true);
             EXPECT_TRUE(r.GetUserFlags(0x01));
             EXPECT_FALSE(r.GetUserFlags(0x03));
             r.SetUserFlags(0x02, true);
             EXPECT_TRUE(r.GetUserFlags(0x03));
             r.SetUserFlags(0x01, false);
             EXPECT_FALSE(r.GetUserFlags(0x01));
         }},
        {"a record shorter than its header has size 0 and fails reads",
         [](cQVPersistDBRecord& r) {
             // The header is 54 bytes longer than the buffer. A plain unsigned 32-bit 10 - 64
             // would wrap to 4294967242, so sizes and positions have to stop at 0.
             r.Fill(7, 10);
             r.SetHeaderSize(64);
             EXPECT_EQ(r.GetCurrentSize(), 0u);
             EXPECT_EQ(r.GetSize(), 0u);
             EXPECT_EQ(r.GetWritePosition(), 0u);
             EXPECT_TRUE(r.SeekAbsolute(0));
             uint8_t byte = 0;
             EXPECT_FALSE(r.GetFieldVoid(&byte, 1));
             uint32_t word = 0;
             EXPECT_FALSE(r.AsIVXIStream()->GetUint32(word));
             cKJString text;
             EXPECT_FALSE(r.ReadLegacyString(text));
         }},
        {"positions and sizes count from the header",
         [](cQVPersistDBRecord& r) {
             r.SetHeaderSize(8);
             EXPECT_TRUE(r.Allocate(16));
             EXPECT_EQ(r.GetCurrentSize(), 16u);
             EXPECT_TRUE(r.SetWritePosition(4));
             EXPECT_EQ(r.GetWritePosition(), 4u);
             // The write at 4 covers 4 to 7 and the size becomes 8, not the 16 allocated: data
             // ends where the last write ended.
             EXPECT_TRUE(r.AsIVXOStream()->SetUint32(0x11223344));
             EXPECT_EQ(r.GetCurrentSize(), 8u);
             r.SetReadPosition(4);
             uint32_t word = 0;
             EXPECT_TRUE(r.AsIVXIStream()->GetUint32(word));
             EXPECT_EQ(word, 0x11223344u);
         }},
        {"values are little-endian",
         [](cQVPersistDBRecord& r) {
             EXPECT_TRUE(r.AsIVXOStream()->SetUint32(0x01020304));
             const uint8_t expected[] = {4, 3, 2, 1};
             ASSERT_EQ(r.GetCurrentSize(), 4u);
             EXPECT_EQ(std::memcmp(r.GetDataStart(), expected, 4), 0);
         }},
        {"a read past the end fails and sets the error flag",
         [](cQVPersistDBRecord& r) {
             // Three bytes cannot fill a 4-byte integer; the position stays at 0 rather than
             // moving past what was there.
             r.Fill(1, 3);
             uint32_t word = 0;
             EXPECT_FALSE(r.AsIVXIStream()->GetUint32(word));
             EXPECT_TRUE(r.GetError());
             EXPECT_EQ(r.GetPosition(), 0u);
         }},
        {"the access flags are always 3 and close frees the buffer",
         [](cQVPersistDBRecord& r) {
             r.SetAccessFlags(1);
             EXPECT_EQ(r.GetAccessFlags(), 3);
             r.Fill(1, 20);
             EXPECT_TRUE(r.Close());
             EXPECT_EQ(r.GetSize(), 0u);
             EXPECT_EQ(r.GetAllocatedSize(), 0u);
         }},
    };
    for (const tRecordCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each check gets its own record, so none depends on the flags or positions another left.
        RecordFixture record;
        c.check(*record.record);
    }
}

TEST(QVPersistDBRecord, SerialisesTheWholeBuffer) {
    RecordFixture source;
    // 4 header bytes and 2 data bytes. The target is given no header size, so after the read all 6
    // count as its data.
    source->Fill('h', 4);
    source->SetHeaderSize(4);
    source->AsIVXOStream()->SetUint16(0xBEEF);
    RecordFixture copy;
    ASSERT_TRUE(source->Write(*copy->AsIVXOStream()));
    RecordFixture target;
    ASSERT_TRUE(target->Read(*copy->AsIVXIStream()));
    ASSERT_EQ(target->GetCurrentSize(), 6u);
    EXPECT_EQ(std::memcmp(target->GetHeaderStart(), source->GetHeaderStart(), 6), 0);

    // A size word that promises more than the source holds fails and leaves the record as it was.
    RecordFixture liar;
    liar->AsIVXOStream()->SetUint32(0x7FFFFFFF);
    liar->Fill(1, 10);
    EXPECT_FALSE(target->Read(*liar->AsIVXIStream()));
    EXPECT_EQ(target->GetCurrentSize(), 6u);
}

TEST(QVPersistDBRecord, InterfacesAndParent) {
    RecordFixture record;
    cKJAutoRefCount<cIQVPersistDBRecord> game;
    cKJAutoRefCount<cIVXPersistDBRecord> framework;
    cKJAutoRefCount<cIVXIStream> input;
    cKJAutoRefCount<cIVXOStream> output;
    ASSERT_TRUE(record->QueryInterface(cIQVPersistDBRecord::kIID, game.AsPPVoidParam()));
    ASSERT_TRUE(record->QueryInterface(cIVXPersistDBRecord::kIID, framework.AsPPVoidParam()));
    ASSERT_TRUE(record->QueryInterface(cIVXIStream::kIID, input.AsPPVoidParam()));
    ASSERT_TRUE(record->QueryInterface(cIVXOStream::kIID, output.AsPPVoidParam()));
    EXPECT_EQ(game->AsIVXPersistDBRecord(), static_cast<cIVXPersistDBRecord*>(framework));
    EXPECT_EQ(game->AsIVXIStream(), static_cast<cIVXIStream*>(input));
    // An unknown interface id leaves the out pointer alone, whereas GetParentSegment below sets it
    // to null when it fails. A null out pointer is allowed there too.
    void* untouched = &record;
    EXPECT_FALSE(record->QueryInterface(0x12345678, &untouched));
    EXPECT_EQ(untouched, &record);

    void* parent = &record;
    EXPECT_FALSE(framework->GetParentSegment(cIVXPersistDBSegment::kIID, &parent));
    EXPECT_EQ(parent, nullptr);
    EXPECT_FALSE(framework->GetParentSegment(cIVXPersistDBSegment::kIID, nullptr));

    const cVXPersistResourceKey key(1, 2, 3, 4);
    framework->SetKey(key);
    EXPECT_EQ(game->GetKey(), key);
    // Changing the group replaces that one part of the key; the resource number set above stays 4.
    EXPECT_TRUE(record->SetGroup(9));
    EXPECT_EQ(record->GetGroup(), 9u);
    EXPECT_EQ(record->GetKey().resource, 4u);
}

} // namespace
