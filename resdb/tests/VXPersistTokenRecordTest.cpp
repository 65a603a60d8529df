/*
 * Writes token records into memory records, in binary and in text form, and reads them back, with
 * hand-made bytes and text for layouts and damage. A token is opened with InitRead,
 * InitWriteBinary or InitWriteText; fields are then set or fetched by a definition of id, kind and
 * count plus an index. Setting a field only stores it in the token: Shutdown produces the bytes,
 * so the tests look at the record after that call. The last tests drive the same records through
 * the resource factory, using a small resource with one number.
 */
#include "resdb/VXPersistTokenRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceBase.h"
#include "resdb/WBTokenResourceFactory.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "resdb/tests/VXPersistGraphTestSupport.h"
#include "text/KJString.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Record = cKJAutoRefCount<cVXMemoryRecord>;
using Token = cKJAutoRefCount<cWBTokenRecord>;
using Def = cVXPersistTokenDef;
namespace kind = nVXTokenKind;

// The fixed key 7, 8, 9 is relied on elsewhere: the round trip expects it from GetKey, and the
// failing write expects it in the logged message.
Record MakeRecord(Bytes bytes = {}) {
    return Record(new cVXMemoryRecord(cVXPersistResourceKey(7, 8, 9), nullptr, std::move(bytes)));
}

Bytes BytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Appends the lowest byte first, so 0x11 becomes 11 00 00 00 whatever the byte order of the host.
void PutU32(Bytes& bytes, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<uint8_t>(value >> shift));
    }
}
// Appends the eight-byte header of a binary field: four bytes of id, two of kind, two of count,
// each low byte first. PutDef(bytes, 5, 3, 2) gives 05 00 00 00 03 00 02 00.
void PutDef(Bytes& bytes, uint32_t id, uint16_t valueKind, uint16_t count) {
    PutU32(bytes, id);
    bytes.push_back(static_cast<uint8_t>(valueKind));
    bytes.push_back(static_cast<uint8_t>(valueKind >> 8));
    bytes.push_back(static_cast<uint8_t>(count));
    bytes.push_back(static_cast<uint8_t>(count >> 8));
}

// One field of every kind, with values at the edges of their types.
const Def kU8(10, kind::kUint8, 2), kS8(11, kind::kSint8, 1), kU16(12, kind::kUint16, 1), kS16(13, kind::kSint16, 1),
    kU32(14, kind::kUint32, 2), kS32(15, kind::kSint32, 1), kF32(16, kind::kFloat32, 2), kS64(17, kind::kSint64, 1),
    kStr(18, kind::kString, 2), kKey(19, kind::kResourceKey, 1), kU64(20, kind::kUint64, 1),
    kF64(21, kind::kFloat64, 2), kHighId(0x80000005u, kind::kUint32, 1);

// The token must already be open for writing. ASSERT_TRUE leaves only this helper when a set
// fails, so the caller still goes on to Shutdown; the test is marked as failed all the same.
void FillEveryKind(cWBTokenRecord& token) {
    ASSERT_TRUE(token.SetFieldUint8(kU8, 0, 0));
    ASSERT_TRUE(token.SetFieldUint8(kU8, 255, 1));
    ASSERT_TRUE(token.SetFieldSint8(kS8, -5, 0));
    ASSERT_TRUE(token.SetFieldUint16(kU16, 65535, 0));
    ASSERT_TRUE(token.SetFieldSint16(kS16, -30000, 0));
    ASSERT_TRUE(token.SetFieldUint32(kU32, 0xFFFFFFFFu, 0));
    ASSERT_TRUE(token.SetFieldUint32(kU32, 7, 1));
    ASSERT_TRUE(token.SetFieldSint32(kS32, std::numeric_limits<int32_t>::min(), 0));
    ASSERT_TRUE(token.SetFieldFloat32(kF32, 0.1f, 0));
    // The float of greatest magnitude below zero. Together with 0.1f it requires the text form to
    // print enough digits for an exact read, as the values are later compared with ==.
    ASSERT_TRUE(token.SetFieldFloat32(kF32, -3.4028234e38f, 1));
    ASSERT_TRUE(token.SetFieldSint64(kS64, std::numeric_limits<int64_t>::min(), 0));
    ASSERT_TRUE(token.SetFieldString(kStr, cKJString("hello world"), 0));
    ASSERT_TRUE(token.SetFieldString(kStr, cKJString(""), 1));
    ASSERT_TRUE(token.SetFieldResKey(kKey, cVXPersistResourceKey(0xA, 0xB, 0xC, 0xD), 0));
    ASSERT_TRUE(token.SetFieldUint64(kU64, std::numeric_limits<uint64_t>::max(), 0));
    ASSERT_TRUE(token.SetFieldFloat64(kF64, 0.1, 0));
    ASSERT_TRUE(token.SetFieldFloat64(kF64, 1e-300, 1));
    ASSERT_TRUE(token.SetFieldUint32(kHighId, 42, 0));
}

// Counterpart of FillEveryKind: a value changed there has to be changed here too. EXPECT is used
// throughout, so one wrong kind does not hide the others.
void ExpectEveryKind(cWBTokenRecord& token) {
    // Starts at 1 because the first value expected is 0; a getter that returned true without
    // storing anything would otherwise pass.
    uint8_t u8 = 1;
    int8_t s8 = 0;
    uint16_t u16 = 0;
    int16_t s16 = 0;
    uint32_t u32 = 0;
    int32_t s32 = 0;
    float f32 = 0;
    int64_t s64 = 0;
    uint64_t u64 = 0;
    double f64 = 0;
    cKJString text;
    cVXPersistResourceKey key;
    EXPECT_TRUE(token.GetFieldUint8(kU8, u8, 0));
    EXPECT_EQ(u8, 0);
    EXPECT_TRUE(token.GetFieldUint8(kU8, u8, 1));
    EXPECT_EQ(u8, 255);
    EXPECT_TRUE(token.GetFieldSint8(kS8, s8, 0));
    EXPECT_EQ(s8, -5);
    EXPECT_TRUE(token.GetFieldUint16(kU16, u16, 0));
    EXPECT_EQ(u16, 65535);
    EXPECT_TRUE(token.GetFieldSint16(kS16, s16, 0));
    EXPECT_EQ(s16, -30000);
    EXPECT_TRUE(token.GetFieldUint32(kU32, u32, 0));
    EXPECT_EQ(u32, 0xFFFFFFFFu);
    EXPECT_TRUE(token.GetFieldUint32(kU32, u32, 1));
    EXPECT_EQ(u32, 7u);
    EXPECT_TRUE(token.GetFieldSint32(kS32, s32, 0));
    EXPECT_EQ(s32, std::numeric_limits<int32_t>::min());
    EXPECT_TRUE(token.GetFieldFloat32(kF32, f32, 0));
    EXPECT_EQ(f32, 0.1f);
    EXPECT_TRUE(token.GetFieldFloat32(kF32, f32, 1));
    EXPECT_EQ(f32, -3.4028234e38f);
    EXPECT_TRUE(token.GetFieldSint64(kS64, s64, 0));
    EXPECT_EQ(s64, std::numeric_limits<int64_t>::min());
    EXPECT_TRUE(token.GetFieldString(kStr, text, 0));
    EXPECT_EQ(std::string(text), "hello world");
    // text still holds "hello world" from the call before, so this also shows that an empty string
    // overwrites the output.
    EXPECT_TRUE(token.GetFieldString(kStr, text, 1));
    EXPECT_EQ(std::string(text), "");
    EXPECT_TRUE(token.GetFieldResKey(kKey, key, 0));
    // The fourth number is not stored.
    EXPECT_EQ(key, cVXPersistResourceKey(0xA, 0xB, 0xC, 0));
    EXPECT_TRUE(token.GetFieldUint64(kU64, u64, 0));
    EXPECT_EQ(u64, std::numeric_limits<uint64_t>::max());
    EXPECT_TRUE(token.GetFieldFloat64(kF64, f64, 0));
    EXPECT_EQ(f64, 0.1);
    EXPECT_TRUE(token.GetFieldFloat64(kF64, f64, 1));
    EXPECT_EQ(f64, 1e-300);
    EXPECT_TRUE(token.GetFieldUint32(kHighId, u32, 0));
    EXPECT_EQ(u32, 42u);
}

// Writes a record of every kind in one form and reads it back.
Bytes WriteEveryKind(bool text) {
    // EXPECT rather than ASSERT is needed here, since a fatal assertion can only be used in a
    // function returning void.
    Record record = MakeRecord();
    Token token(new cWBTokenRecord());
    EXPECT_TRUE(text ? token->InitWriteText(record) : token->InitWriteBinary(record));
    FillEveryKind(*token);
    EXPECT_TRUE(token->Shutdown());
    return record->GetBytes();
}

TEST(VXPersistTokenRecord, EveryKindRoundTripsInBothForms) {
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        Bytes bytes = WriteEveryKind(text);
        // Guards the memcpy below, which reads four bytes without looking at the size.
        ASSERT_GE(bytes.size(), 4u);
        uint32_t cookie = 0;
        // The copy takes the bytes in host order, so it matches the cookie constant on a
        // little-endian host, the order in which PutU32 lays it out.
        std::memcpy(&cookie, bytes.data(), 4);
        EXPECT_EQ(cookie, text ? cWBTokenRecord::kTokenTextV1 : cWBTokenRecord::kTokenBinaryV1);
        Record record = MakeRecord(bytes);
        Token token(new cWBTokenRecord());
        // The same call opens both forms; the cookie at the front, not the caller, tells the
        // reader which one it has.
        ASSERT_TRUE(token->InitRead(record));
        EXPECT_EQ(token->IsRecordFormatText(), text);
        EXPECT_EQ(token->GetCookie(), cookie);
        ExpectEveryKind(*token);
        cVXPersistResourceKey key;
        EXPECT_TRUE(token->GetKey(key));
        EXPECT_EQ(key, cVXPersistResourceKey(7, 8, 9));
    }
}

TEST(VXPersistTokenRecord, BinaryLayoutIsIdKindCountValuesAndEndMarker) {
    Record record = MakeRecord();
    Token token(new cWBTokenRecord());
    ASSERT_TRUE(token->InitWriteBinary(record));
    ASSERT_TRUE(token->SetFieldUint32(Def(5, kind::kUint32, 2), 0x11, 0));
    ASSERT_TRUE(token->SetFieldUint32(Def(5, kind::kUint32, 2), 0x22, 1));
    ASSERT_TRUE(token->Shutdown());
    // Kind 3 is kUint32 here. The whole record takes 32 bytes: 4 for the cookie, 8 for the
    // definition, 8 for the two values, 8 for the end marker's definition and 4 for its value of
    // 0.
    Bytes expected;
    PutU32(expected, cWBTokenRecord::kTokenBinaryV1);
    PutDef(expected, 5, 3, 2);
    PutU32(expected, 0x11);
    PutU32(expected, 0x22);
    PutDef(expected, 1, 3, 1);
    PutU32(expected, 0);
    EXPECT_EQ(record->GetBytes(), expected);
}

TEST(VXPersistTokenRecord, TextFormPrintsHighIdsNegativeAndReadsThemBack) {
    Record record = MakeRecord();
    Token token(new cWBTokenRecord());
    ASSERT_TRUE(token->InitWriteText(record));
    ASSERT_TRUE(token->SetFieldUint32(Def(0x80000000u, kind::kUint32, 1), 9, 0));
    // Gives the field the name that the text form prints before its bracket. The reader below
    // never sets a name and still finds the field, so lookup goes by definition alone.
    ASSERT_TRUE(token->SetTokenString(Def(0x80000000u, kind::kUint32, 1), cKJString("Speed")));
    ASSERT_TRUE(token->Shutdown());
    // Skips the four cookie bytes, which come before the text in this form as well.
    const std::string text(record->GetBytes().begin() + 4, record->GetBytes().end());
    // Numbers in the bracket are id, kind and count, with the id printed as a signed 32-bit value:
    // 0x80000000 becomes -2147483648. Each entry starts on a new line and each value is followed
    // by a comma and a blank.
    EXPECT_EQ(text, "\r\nSpeed[ -2147483648, 3, 1 ]= 9, \r\nTK_TKR_End[ 1, 3, 1 ]= 0, ");

    Token reader(new cWBTokenRecord());
    Record again = MakeRecord(record->GetBytes());
    ASSERT_TRUE(reader->InitRead(again));
    uint32_t value = 0;
    EXPECT_TRUE(reader->GetFieldUint32(Def(0x80000000u, kind::kUint32, 1), value, 0));
    EXPECT_EQ(value, 9u);
}

// Puts the text cookie in front of a hand-written body, so that InitRead takes the text path. The
// body is used as given, without an end marker being added.
Bytes TextRecord(const std::string& text) {
    Bytes bytes;
    PutU32(bytes, cWBTokenRecord::kTokenTextV1);
    Bytes body = BytesOf(text);
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

TEST(VXPersistTokenRecord, HandEditedTextWithCommentsTabsAndBlankLinesReads) {
    // The end marker is recognised by its definition 1, 3, 1 and not by its name: here it is
    // called End, while the writer prints TK_TKR_End.
    const std::string text =
        "; a heading comment\r\n"
        "\r\n"
        "\tWidth [ 20 ,\t3 , 2 ] = \t 640 ,  480 , ; trailing comment\n"
        "Name[21,7,1]= some name , ; comment ended by a line feed\n"
        "Ratio[22,12,1]=0.5,\r\n"
        "End[1,3,1]=0,";
    Record record = MakeRecord(TextRecord(text));
    Token token(new cWBTokenRecord());
    ASSERT_TRUE(token->InitRead(record));
    uint32_t width = 0;
    EXPECT_TRUE(token->GetFieldUint32(Def(20, 3, 2), width, 0));
    EXPECT_EQ(width, 640u);
    EXPECT_TRUE(token->GetFieldUint32(Def(20, 3, 2), width, 1));
    EXPECT_EQ(width, 480u);
    cKJString name;
    EXPECT_TRUE(token->GetFieldString(Def(21, 7, 1), name, 0));
    // Blanks around the value are dropped and the one inside it stays, which is why the writer has
    // to refuse strings with a blank at either end.
    EXPECT_EQ(std::string(name), "some name");
    double ratio = 0;
    EXPECT_TRUE(token->GetFieldFloat64(Def(22, 12, 1), ratio, 0));
    EXPECT_EQ(ratio, 0.5);
}

TEST(VXPersistTokenRecord, TextRecordEndingAtTheEndMarkerValueReadsItsLastByte) {
    // The record's last byte is the ',' after the end marker's definition; it is read like any other.
    Record record = MakeRecord(TextRecord("A[5,3,1]=3,End[1,3,1]="));
    Token token(new cWBTokenRecord());
    // The text stops right after the end marker's '=', with no value behind it. The definition
    // alone is enough to finish the read, and field 5 is kept.
    EXPECT_TRUE(token->InitRead(record));
    uint32_t value = 0;
    EXPECT_TRUE(token->GetFieldUint32(Def(5, 3, 1), value, 0));
    EXPECT_EQ(value, 3u);
}

struct BadCase {
    const char* name;
    Bytes bytes;
};

// Collects records that InitRead has to refuse. Apart from the damage its name tells of, a case is
// kept well formed where possible, so that a failure points to that one rule.
std::vector<BadCase> BadRecords() {
    std::vector<BadCase> cases;
    // One complete field with two values, 20 bytes in all, and no end marker. It serves as it
    // stands for the first case and shortened for the second.
    Bytes good;
    PutU32(good, cWBTokenRecord::kTokenBinaryV1);
    PutDef(good, 5, 3, 2);
    PutU32(good, 1);
    PutU32(good, 2);
    {
        cases.push_back({"binary without end marker", good});
    }
    {
        Bytes cut(good.begin(), good.end() - 2);
        PutDef(cut, 1, 3, 1);
        // Leaves 18 of the 20 bytes, so the second value has two of its four bytes.
        cases.push_back({"binary value cut short", Bytes(good.begin(), good.end() - 2)});
    }
    {
        Bytes bytes;
        PutU32(bytes, cWBTokenRecord::kTokenBinaryV1);
        // 13 lies one above kind 12, the highest used in these tests. The value and end marker
        // after it are complete, so the kind is the sole reason to refuse.
        PutDef(bytes, 5, 13, 1);
        PutU32(bytes, 1);
        PutDef(bytes, 1, 3, 1);
        PutU32(bytes, 0);
        cases.push_back({"unknown kind", bytes});
    }
    {
        Bytes bytes;
        PutU32(bytes, cWBTokenRecord::kTokenBinaryV1);
        // No value follows, as a count of zero asks for none; the reader has to refuse the count
        // itself instead of reading on to the end marker.
        PutDef(bytes, 5, 3, 0);
        PutDef(bytes, 1, 3, 1);
        PutU32(bytes, 0);
        cases.push_back({"count zero", bytes});
    }
    {
        Bytes bytes;
        PutU32(bytes, cWBTokenRecord::kTokenBinaryV1);
        PutDef(bytes, 5, 3, 1);
        PutU32(bytes, 1);
        // The second definition equals the first in id, kind and count and differs only in its
        // value, 2 against 1. The reader must refuse it rather than let either value win.
        PutDef(bytes, 5, 3, 1);
        PutU32(bytes, 2);
        PutDef(bytes, 1, 3, 1);
        PutU32(bytes, 0);
        cases.push_back({"same definition twice", bytes});
    }
    {
        Bytes bytes;
        PutU32(bytes, cWBTokenRecord::kTokenBinaryV1);
        PutDef(bytes, 5, 7, 1);
        // For a string the four bytes before the text are its length. This one claims 0x7FFFFFFF
        // bytes with a single character behind it, so the length has to be checked against what
        // the record holds.
        PutU32(bytes, 0x7FFFFFFF);
        bytes.push_back('x');
        PutDef(bytes, 1, 3, 1);
        PutU32(bytes, 0);
        cases.push_back({"string longer than the record", bytes});
    }
    cases.push_back({"unknown cookie", BytesOf("TXT!abcd")});
    cases.push_back({"empty record", {}});
    cases.push_back({"text without end marker", TextRecord("A[5,3,1]=3,")});
    cases.push_back({"text number that does not convert", TextRecord("A[5,3,1]=x,End[1,3,1]=0,")});
    cases.push_back({"text id that does not convert", TextRecord("A[x,3,1]=3,End[1,3,1]=0,")});
    // A comment runs to the next line break. There is none here, so the end marker becomes part of
    // the comment and the record counts as unfinished.
    cases.push_back({"text comment swallowing the rest", TextRecord("A[5,3,1]=3,;End[1,3,1]=0,")});
    return cases;
}

TEST(VXPersistTokenRecord, CorruptRecordsFailAndLeaveNoFields) {
    for (const BadCase& bad : BadRecords()) {
        SCOPED_TRACE(bad.name);
        Record record = MakeRecord(bad.bytes);
        Token token(new cWBTokenRecord());
        EXPECT_FALSE(token->InitRead(record));
        // Both definitions used for id 5 in the cases are tried, because some records hold a
        // complete field before the damage; what was read up to then must be dropped as well.
        EXPECT_FALSE(token->IsTokenAvailable(Def(5, 3, 2)));
        EXPECT_FALSE(token->IsTokenAvailable(Def(5, 3, 1)));
        EXPECT_EQ(token->GetCookie(), 0u);
        // The record is closed again and can be opened anew.
        Record other = MakeRecord(WriteEveryKind(false));
        // Uses the same token again. Opening an already open token is refused, so success here
        // shows that the failed read closed it.
        EXPECT_TRUE(token->InitRead(other));
    }
}

TEST(VXPersistTokenRecord, AccessorsReachOnlyTheirKindsAndIndicesBelowTheCount) {
    Record record = MakeRecord();
    Token token(new cWBTokenRecord());
    ASSERT_TRUE(token->InitWriteBinary(record));
    const Def bytesDef(30, kind::kUint8, 2);
    const Def wordDef(31, kind::kUint32, 1);
    // 0xFB is 251, which is 251 - 256 = -5 as a signed byte. Byte fields can be fetched through
    // either sign, while the 32-bit field below refuses the signed getter.
    ASSERT_TRUE(token->SetFieldUint8(bytesDef, 0xFB, 0));
    int8_t signedByte = 0;
    EXPECT_TRUE(token->GetFieldSint8(bytesDef, signedByte, 0));
    EXPECT_EQ(signedByte, -5);
    ASSERT_TRUE(token->SetFieldUint32(wordDef, 1, 0));
    int32_t signedWord = 0;
    EXPECT_FALSE(token->GetFieldSint32(wordDef, signedWord, 0));
    uint8_t byte = 0;
    // With a count of 2 the valid indices are 0 and 1, so 2 is the first one to be refused, for
    // reading and for writing.
    EXPECT_FALSE(token->GetFieldUint8(bytesDef, byte, 2));
    EXPECT_FALSE(token->SetFieldUint8(bytesDef, 1, 2));
    // Another definition of the same id does not reach the field.
    EXPECT_FALSE(token->GetFieldUint8(Def(30, kind::kUint8, 3), byte, 0));
}

TEST(VXPersistTokenRecord, SettingAnIdWithAnotherCountReplacesTheField) {
    Record record = MakeRecord();
    Token token(new cWBTokenRecord());
    ASSERT_TRUE(token->InitWriteBinary(record));
    ASSERT_TRUE(token->SetFieldUint32(Def(5, kind::kUint32, 1), 1, 0));
    // Only index 1 of the new field is set. A token holds one field for an id, so the field of
    // count 1 is gone at once and is not written by Shutdown either.
    ASSERT_TRUE(token->SetFieldUint32(Def(5, kind::kUint32, 2), 9, 1));
    EXPECT_FALSE(token->IsTokenAvailable(Def(5, kind::kUint32, 1)));
    ASSERT_TRUE(token->Shutdown());
    Token reader(new cWBTokenRecord());
    Record again = MakeRecord(record->GetBytes());
    ASSERT_TRUE(reader->InitRead(again));
    EXPECT_TRUE(reader->IsTokenAvailable(Def(5, kind::kUint32, 2)));
    EXPECT_FALSE(reader->IsTokenAvailable(Def(5, kind::kUint32, 1)));
}

TEST(VXPersistTokenRecord, OpeningTwiceIsRefused) {
    Record record = MakeRecord();
    Token token(new cWBTokenRecord());
    ASSERT_TRUE(token->InitWriteBinary(record));
    // The first call leaves the token open until Shutdown, and a second open of whatever sort must
    // not replace it.
    EXPECT_FALSE(token->InitWriteText(record));
    EXPECT_FALSE(token->InitRead(record, cWBTokenRecord::kTokenBinaryV1));
}

TEST(VXPersistTokenRecord, TextStringsTheGrammarCannotHoldAreRefusedAndNothingIsWritten) {
    // A comma ends a value, a semicolon begins a comment, and blanks at the ends are dropped on
    // reading, so such strings would come back changed.
    const char* values[] = {"a,b", "semi;colon", "line\nfeed", "tab\there", " leading", "trailing "};
    for (const char* value : values) {
        SCOPED_TRACE(value);
        Record record = MakeRecord();
        Token token(new cWBTokenRecord());
        ASSERT_TRUE(token->InitWriteText(record));
        // The set succeeds even for these strings; they are checked when Shutdown produces the
        // text, before the first byte goes out.
        ASSERT_TRUE(token->SetFieldString(Def(5, kind::kString, 1), cKJString(value), 0));
        EXPECT_FALSE(token->Shutdown());
        EXPECT_TRUE(record->GetBytes().empty());
    }
    // The binary form holds any string.
    Record record = MakeRecord();
    Token token(new cWBTokenRecord());
    ASSERT_TRUE(token->InitWriteBinary(record));
    ASSERT_TRUE(token->SetFieldString(Def(5, kind::kString, 1), cKJString("a,b;\r\n\t "), 0));
    EXPECT_TRUE(token->Shutdown());
    Record again = MakeRecord(record->GetBytes());
    // Shutdown has closed the token, so the same object can be opened again, now for reading.
    ASSERT_TRUE(token->InitRead(again));
    cKJString text;
    EXPECT_TRUE(token->GetFieldString(Def(5, kind::kString, 1), text, 0));
    EXPECT_EQ(std::string(text), "a,b;\r\n\t ");
}

TEST(VXPersistTokenRecord, AFailingWriteIsReportedAndLogged) {
    // Has to exist before the failing write, since the logged message is collected through it.
    vx::persisttest::cGraphTestFramework framework;
    Record record = MakeRecord();
    record->SetWriteLimit(10);
    Token token(new cWBTokenRecord());
    ASSERT_TRUE(token->InitWriteBinary(record));
    // Four 32-bit values take 16 bytes after an eight-byte definition and the four-byte cookie,
    // far more than the limit of 10 lets through.
    ASSERT_TRUE(token->SetFieldUint32(Def(5, kind::kUint32, 4), 1, 0));
    EXPECT_FALSE(token->Shutdown());
    EXPECT_NE(framework.ErrorText().find("Writing the token record of type = 7, group = 8, instance = 9 failed"),
              std::string::npos)
        << framework.ErrorText();
}

// A resource stored through token records.
class cTokenThing : public cVXPersistResource, public cIVXPersistTokenResource {
public:
    // Answers the token interface itself and leaves other ids to the base. The cast matters: with
    // two bases the interface pointer can differ from this, and a void pointer carries no type to
    // correct it later. The reference added belongs to the caller.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid == cIVXPersistTokenResource::kIID) {
            *out = static_cast<cIVXPersistTokenResource*>(this);
            AddRef();
            return true;
        }
        return cVXPersistResource::QueryInterface(iid, out);
    }
    // Both bases bring in the counting calls; sending them to cVXPersistResource keeps one count,
    // whichever interface a holder uses.
    uint32_t AddRef() override { return cVXPersistResource::AddRef(); }
    uint32_t Release() override { return cVXPersistResource::Release(); }
    bool ReadFromTokenRecord(cIVXPersistTokenRecord* record) override {
        // A missing field makes this return false, and the getter's result is passed on as the
        // result of the read.
        return record->GetFieldUint32(kValueDef, mValue, 0);
    }
    bool WriteToTokenRecord(cIVXPersistTokenRecord* record) override {
        return record->SetFieldUint32(kValueDef, mValue, 0);
    }
    bool ResetTokenData() override { return true; }
    bool IsTextFormat() override { return mText; }

    // Shared by reading and writing, because a field is found only if id, kind and count all
    // match.
    static constexpr Def kValueDef{40, kind::kUint32, 1};
    uint32_t mValue = 0;
    bool mText = false;
};
using Thing = cKJAutoRefCount<cTokenThing>;

TEST(WBTokenResourceFactory, WritesInTheResourcesFormAndReadsBack) {
    for (bool text : {false, true}) {
        SCOPED_TRACE(text ? "text" : "binary");
        cKJAutoRefCount<cWBTokenResourceFactory> factory(new cWBTokenResourceFactory());
        Thing thing(new cTokenThing());
        thing->mValue = 1234;
        thing->mText = text;
        Record record = MakeRecord();
        ASSERT_TRUE(factory->SerialWrite(thing, record));
        // mText stays false here even in the text round, so reading depends on the record's cookie
        // and not on what the resource answers from IsTextFormat.
        Thing back(new cTokenThing());
        Record again = MakeRecord(record->GetBytes());
        ASSERT_TRUE(factory->SerialRead(back, again));
        EXPECT_EQ(back->mValue, 1234u);
        // An empty record leaves the resource as it is.
        Record empty = MakeRecord();
        EXPECT_TRUE(factory->SerialRead(back, empty));
        EXPECT_EQ(back->mValue, 1234u);
    }
}

TEST(WBTokenResourceFactory, AFailedRecordWriteFailsTheSave) {
    cKJAutoRefCount<cWBTokenResourceFactory> factory(new cWBTokenResourceFactory());
    Thing thing(new cTokenThing());
    Record record = MakeRecord();
    // Six lets the four-byte cookie through and stops within the first field's definition. The
    // factory has to pass that failure on, although the resource itself set its field
    // successfully.
    record->SetWriteLimit(6);
    EXPECT_FALSE(factory->SerialWrite(thing, record));
}

} // namespace
