/*
 * Tests how a record turns numbers, arrays, keys and strings into bytes and back. The byte order
 * belongs to the record and is given when it is built; a setter writes at the current position and
 * moves it on, and a getter reads from there, so a test must seek to 0 between writing and
 * reading. An in-memory record lets the tests inspect the bytes or preset them. Strings are
 * written in one form, a four-byte length and then the characters, but the reader accepts several
 * others and tells them apart by the bytes. The stream interfaces work on the same bytes and
 * position as the field methods.
 */
#include "resdb/VXPersistDBSerialRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "testing/VXQueryInterfaceCases.h"
#include "text/KJString.h"

namespace {

using Bytes = std::vector<uint8_t>;
// The record takes its byte order as a plain bool, true or false, so these names keep the calls
// below readable.
constexpr bool kLittle = cVXPersistDBSerialRecord::kLittleEndian;
constexpr bool kBig = cVXPersistDBSerialRecord::kBigEndian;

TEST(VXPersistDBSerialRecord, TypedFieldsTakeTheRecordsByteOrder) {
    struct Case {
        const char* name;
        std::function<bool(cVXPersistDBSerialRecord&)> write;
        // Reads the field back and tells whether it equals what was written.
        std::function<bool(cVXPersistDBSerialRecord&)> readsBack;
        // The exact bytes the write must produce in each order; comparing them catches an error
        // that a matching setter and getter would cancel out.
        Bytes little;
        Bytes big;
    };
    // Captured by reference in the array case, so it must live as long as the table.
    const uint16_t words[] = {1, 0x0203};
    const Case cases[] = {
        {"uint8",
         [](auto& r) { return r.SetFieldUint8(0xAB); },
         [](auto& r) {
             uint8_t v = 0;
             return r.GetFieldUint8(v) && v == 0xAB;
         },
         {0xAB},
         {0xAB}},
        {"sint8",
         [](auto& r) { return r.SetFieldSint8(-2); },
         [](auto& r) {
             // In two's complement -2 is all ones except the lowest bit, so its low byte is 0xFE
             // and each wider form adds 0xFF bytes above it. Where the 0xFE stands shows the byte
             // order.
             int8_t v = 0;
             return r.GetFieldSint8(v) && v == -2;
         },
         {0xFE},
         {0xFE}},
        {"uint16",
         [](auto& r) { return r.SetFieldUint16(0x1234); },
         [](auto& r) {
             uint16_t v = 0;
             return r.GetFieldUint16(v) && v == 0x1234;
         },
         {0x34, 0x12},
         {0x12, 0x34}},
        {"sint16",
         [](auto& r) { return r.SetFieldSint16(-2); },
         [](auto& r) {
             int16_t v = 0;
             return r.GetFieldSint16(v) && v == -2;
         },
         {0xFE, 0xFF},
         {0xFF, 0xFE}},
        {"uint32",
         [](auto& r) { return r.SetFieldUint32(0x01020304); },
         [](auto& r) {
             uint32_t v = 0;
             return r.GetFieldUint32(v) && v == 0x01020304;
         },
         {4, 3, 2, 1},
         {1, 2, 3, 4}},
        {"sint32",
         [](auto& r) { return r.SetFieldSint32(-2); },
         [](auto& r) {
             int32_t v = 0;
             return r.GetFieldSint32(v) && v == -2;
         },
         {0xFE, 0xFF, 0xFF, 0xFF},
         {0xFF, 0xFF, 0xFF, 0xFE}},
        {"uint64",
         [](auto& r) { return r.SetFieldUint64(0x0102030405060708); },
         [](auto& r) {
             uint64_t v = 0;
             return r.GetFieldUint64(v) && v == 0x0102030405060708;
         },
         {8, 7, 6, 5, 4, 3, 2, 1},
         {1, 2, 3, 4, 5, 6, 7, 8}},
        {"sint64",
         [](auto& r) { return r.SetFieldSint64(-2); },
         [](auto& r) {
             int64_t v = 0;
             return r.GetFieldSint64(v) && v == -2;
         },
         {0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
        {"float32",
         [](auto& r) { return r.SetFieldFloat32(1.5f); },
         [](auto& r) {
             // 1.5f is 0x3FC00000 in IEEE 754 form, and it is exact, so comparing with == is
             // sound.
             float v = 0;
             return r.GetFieldFloat32(v) && v == 1.5f;
         },
         {0x00, 0x00, 0xC0, 0x3F},
         {0x3F, 0xC0, 0x00, 0x00}},
        {"float64",
         [](auto& r) { return r.SetFieldFloat64(1.5); },
         [](auto& r) {
             // The 64-bit form of 1.5 is 0x3FF8000000000000, so just two bytes are non-zero.
             double v = 0;
             return r.GetFieldFloat64(v) && v == 1.5;
         },
         {0, 0, 0, 0, 0, 0, 0xF8, 0x3F},
         {0x3F, 0xF8, 0, 0, 0, 0, 0, 0}},
        {"uint16 array",
         [&](auto& r) { return r.SetFieldUint16(words, 2); },
         [](auto& r) {
             // Bytes are swapped within each element while the elements keep their order: 1 and
             // 0x0203 give 00 01 02 03 in big-endian order.
             uint16_t v[2] = {};
             return r.GetFieldUint16(v, 2) && v[0] == 1 && v[1] == 0x0203;
         },
         {0x01, 0x00, 0x03, 0x02},
         {0x00, 0x01, 0x02, 0x03}},
        {"resource key",
         [](auto& r) { return r.SetFieldResKey(cVXPersistResourceKey(1, 2, 3, 9)); },
         [](auto& r) {
             // Only the key's first three numbers are stored, 3 x 4 = 12 bytes. The resource is
             // not written: the key went in with 9, and the reader must keep the 7 it started
             // with.
             cVXPersistResourceKey key(0, 0, 0, 7);
             return r.GetFieldResKey(key) && key == cVXPersistResourceKey(1, 2, 3, 7);
         },
         {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0},
         {0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool littleEndian : {kLittle, kBig}) {
            SCOPED_TRACE(littleEndian ? "little-endian" : "big-endian");
            // A new empty record for each order, so no bytes or position carry over.
            cVXMemoryRecord record({}, littleEndian);
            ASSERT_TRUE(c.write(record));
            EXPECT_EQ(record.GetBytes(), littleEndian ? c.little : c.big);
            ASSERT_TRUE(record.SeekAbsolute(0));
            EXPECT_TRUE(c.readsBack(record));
            // The read must use up exactly the bytes that were written, no more and no fewer.
            EXPECT_EQ(record.GetPosition(), record.GetSize());
        }
    }
}

// The bytes 1, 0, 0, 0 mean 1 when the lowest byte comes first and 0x01000000 when the highest
// does.
TEST(VXPersistDBSerialRecord, SameBytesReadInEitherOrder) {
    cVXMemoryRecord little({1, 0, 0, 0}, kLittle);
    cVXMemoryRecord big({1, 0, 0, 0}, kBig);
    uint32_t fromLittle = 0;
    uint32_t fromBig = 0;
    ASSERT_TRUE(little.GetFieldUint32(fromLittle));
    ASSERT_TRUE(big.GetFieldUint32(fromBig));
    EXPECT_EQ(fromLittle, 1u);
    EXPECT_EQ(fromBig, 0x01000000u);
}

TEST(VXPersistDBSerialRecord, LongArraysRoundTripInTheNonHostOrder) {
    // More elements than the setters reorder on the stack.
    std::vector<uint32_t> values(300);
    for (uint32_t i = 0; i < values.size(); ++i) {
        // The elements all differ and none reads the same backwards, so a swap that was missed or
        // done twice, or an element out of place, would show.
        values[i] = 0x01000000u + i;
    }
    cVXMemoryRecord record({}, kBig);
    ASSERT_TRUE(record.SetFieldUint32(values.data(), 300));
    ASSERT_EQ(record.GetSize(), 1200u);
    // The last element is 0x01000000 + 299 = 0x0100012B, stored highest byte first. It lies at the
    // far end of the 300 x 4 = 1200 bytes, beyond whatever a first chunk would cover.
    EXPECT_EQ(Bytes(record.GetBytes().end() - 4, record.GetBytes().end()), (Bytes{0x01, 0x00, 0x01, 0x2B}));
    std::vector<uint32_t> read(300);
    ASSERT_TRUE(record.SeekAbsolute(0));
    ASSERT_TRUE(record.GetFieldUint32(read.data(), 300));
    EXPECT_EQ(read, values);
}

TEST(VXPersistDBSerialRecord, ShortRecordsFailReadsAndRefusedWritesFail) {
    // Three bytes are too few for one uint32 or for two uint16, which need four each.
    cVXMemoryRecord record({1, 2, 3});
    uint32_t value = 0;
    EXPECT_FALSE(record.GetFieldUint32(value));
    uint16_t pair[2] = {};
    EXPECT_FALSE(record.GetFieldUint16(pair, 2));
    // Reading no elements succeeds whatever is left in the record.
    EXPECT_TRUE(record.GetFieldUint16(pair, 0));
    cVXPersistResourceKey key(0, 0, 0, 5);
    EXPECT_FALSE(record.GetFieldResKey(key));
    // A failed key read leaves the resource alone as well.
    EXPECT_EQ(key.resource, 5u);

    cVXMemoryRecord limited;
    // The string needs 4 + 3 = 7 bytes, one more than the limit. The length word fits and the text
    // is refused, and what was already written stays: the size is 4, not 0. The two larger fields
    // after it cannot fit either.
    limited.SetWriteLimit(6);
    EXPECT_FALSE(limited.SetFieldString(cKJString("abc")));
    EXPECT_EQ(limited.GetSize(), 4u);
    EXPECT_FALSE(limited.SetFieldUint64(1));
    EXPECT_FALSE(limited.SetFieldResKey(cVXPersistResourceKey(1, 2, 3)));
}

TEST(VXPersistDBSerialRecord, StringFieldRoundTripsAndLeavesThePositionAfterIt) {
    cVXMemoryRecord record;
    ASSERT_TRUE(record.SetFieldString(cKJString("abc")));
    // A second field right behind the string shows up any error in where the string's write or
    // read stops.
    ASSERT_TRUE(record.SetFieldUint16(7));
    EXPECT_EQ(record.GetBytes(), (Bytes{3, 0, 0, 0, 'a', 'b', 'c', 7, 0}));
    ASSERT_TRUE(record.SeekAbsolute(0));
    cKJString text;
    uint16_t after = 0;
    ASSERT_TRUE(record.GetFieldString(text));
    ASSERT_TRUE(record.GetFieldUint16(after));
    EXPECT_EQ(text, "abc");
    EXPECT_EQ(after, 7u);
}

// Builds a little-endian length word followed by the given number of 'x' characters. The two are
// separate arguments, so the claimed length and the real one can be set apart.
Bytes WithLength(uint32_t lengthWord, uint32_t filler) {
    Bytes bytes = {static_cast<uint8_t>(lengthWord), static_cast<uint8_t>(lengthWord >> 8),
                   static_cast<uint8_t>(lengthWord >> 16), static_cast<uint8_t>(lengthWord >> 24)};
    bytes.resize(4 + filler, 'x');
    return bytes;
}

// The first four bytes are tried as a length in the record's byte order, and other readings are
// used where that does not fit. "hello world" would claim 0x6C6C6568 characters, so it is taken as
// plain text, while a leading 3 followed by exactly three bytes is the stream form. A length that
// fits no reading fails.
TEST(VXPersistDBSerialRecord, GetFieldStringReadsEveryForm) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool littleEndian;
        // The result expected from the read, not whether the bytes are in the stored form; the
        // older-looking forms succeed too.
        bool ok;
        std::string text;
    };
    // The stream form's length comes in groups of seven bits, lowest first, with the top bit set
    // when another byte follows: 0x80 gives 0 and 0x01 gives 1 << 7, so the length is 128.
    Bytes streamForm = {0x80, 0x01};
    streamForm.resize(2 + 128, 'q');
    // UTF-16 is marked by 0x10000000 in the length word, whose remainder counts characters:
    // 0x10000002 means two characters in four bytes. Under an unmarked length the count is in
    // bytes, so 4 covers the same "AB". The result is UTF-8, which turns the single character 0xE9
    // into two bytes. The pair at 200,000 and 200,001 pins the longest accepted text, with enough
    // bytes present that only the limit can cause the failure.
    const Case cases[] = {
        {"stored form", {3, 0, 0, 0, 'a', 'b', 'c'}, kLittle, true, "abc"},
        {"stored form, big-endian", {0, 0, 0, 3, 'a', 'b', 'c'}, kBig, true, "abc"},
        {"empty", {0, 0, 0, 0}, kLittle, true, ""},
        {"too short for a length", {'h', 'i'}, kLittle, true, "hi"},
        {"plain text", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'}, kLittle, true, "hello world"},
        {"UTF-16", {2, 0, 0, 0x10, 'A', 0, 'B', 0}, kLittle, true, "AB"},
        {"UTF-16, big-endian", {0x10, 0, 0, 2, 0, 'A', 0, 'B'}, kBig, true, "AB"},
        {"UTF-16 beyond ASCII", {1, 0, 0, 0x10, 0xE9, 0x00}, kLittle, true, "\xC3\xA9"},
        {"UTF-16 under an 8-bit length", {4, 0, 0, 0, 'A', 0, 'B', 0}, kLittle, true, "AB"},
        {"stream form", {0x03, 'x', 'y', 'z'}, kLittle, true, "xyz"},
        {"stream form, two length bytes", streamForm, kLittle, true, std::string(128, 'q')},
        {"200,000 characters", WithLength(200000, 200000), kLittle, true, std::string(200000, 'x')},
        {"200,001 characters", WithLength(200001, 200001), kLittle, false, ""},
        {"length beyond the record", {10, 0, 0, 0, 'a', 'b'}, kLittle, false, ""},
        {"UTF-16 beyond the record", {3, 0, 0, 0x10, 'A', 0, 'B', 0}, kLittle, false, ""},
        {"stream length beyond the record", {0x0A, 1, 2, 3}, kLittle, false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cVXMemoryRecord record(c.bytes, c.littleEndian);
        // A failed read must leave the caller's string as it was. The stream getter tested further
        // down differs: it empties the text.
        cKJString text("unchanged");
        ASSERT_EQ(record.GetFieldString(text), c.ok);
        EXPECT_EQ(text, c.ok ? c.text : std::string("unchanged"));
    }
}

TEST(VXPersistDBSerialRecord, StreamInterfacesUseTheFieldForms) {
    cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord);
    cKJAutoRefCount<cIVXOStream> output;
    ASSERT_TRUE(record->QueryInterface(cIVXOStream::kIID, output.AsPPVoidParam()));
    ASSERT_TRUE(output->SetUint32(0x01020304));
    ASSERT_TRUE(output->SetKJCharStr("ab"));
    ASSERT_TRUE(output->SetVXStr(cKJString("c")));
    *record << "d";
    *record << cKJString("e");
    // All the ways of writing text give the same form, a four-byte length and the characters with
    // no terminator.
    EXPECT_EQ(record->GetBytes(),
              (Bytes{4, 3, 2, 1, 2, 0, 0, 0, 'a', 'b', 1, 0, 0, 0, 'c', 1, 0, 0, 0, 'd', 1, 0, 0, 0, 'e'}));
    EXPECT_FALSE(output->GetError());

    cKJAutoRefCount<cIVXIStream> input;
    ASSERT_TRUE(record->QueryInterface(cIVXIStream::kIID, input.AsPPVoidParam()));
    // Both streams share the record's single position, which the writes left at the end.
    ASSERT_TRUE(record->SeekAbsolute(0));
    uint32_t value = 0;
    cKJString text;
    char buffer[2] = {};
    ASSERT_TRUE(input->GetUint32(value));
    EXPECT_EQ(value, 0x01020304u);
    // The limit of 1 does not count the terminator, so the buffer needs two bytes. The stored "ab"
    // is cut to "a", yet the whole field is consumed, since the next read finds "c".
    ASSERT_TRUE(input->GetKJCharStr(buffer, 1));
    EXPECT_STREQ(buffer, "a");
    ASSERT_TRUE(input->GetVXStr(text));
    EXPECT_EQ(text, "c");
    // Steps over the field holding "d": four length bytes and one character.
    ASSERT_TRUE(input->Skip(5));
    *record >> text;
    EXPECT_EQ(text, "e");

    // At the end a string field is the whole record again; a damaged length fails and empties the text.
    record->SetBytes({10, 0, 0, 0, 'a'});
    EXPECT_FALSE(input->GetVXStr(text));
    EXPECT_EQ(text, "");
}

TEST(VXPersistDBSerialRecord, AnswersItsInterfacesWithOneCount) {
    cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord);
    cVXMemoryRecord* object = record;
    vx::testing::ExpectQueryInterface(object, static_cast<cIVXPersistDBSerialRecord*>(object),
                                      {{"serial record", cIVXPersistDBSerialRecord::kIID, true, true},
                                       {"no out pointer", cIVXPersistDBSerialRecord::kIID, false, false},
                                       {"other", 0x12345678, true, false}});
    // A query for the unknown interface gives the record interface's address, so that is the
    // pointer to compare when checking identity.
    vx::testing::ExpectQueryInterface(
        object, static_cast<cIVXPersistDBRecord*>(object),
        {{"record", cIVXPersistDBRecord::kIID, true, true}, {"unknown", cIVXUnknown::kIID, true, true}});
    // Naming cKJOStream in the cast selects the base whose address the query must return; the
    // input stream below is checked in the same way.
    vx::testing::ExpectQueryInterface(object, static_cast<cIVXOStream*>(static_cast<cKJOStream*>(object)),
                                      {{"output stream", cIVXOStream::kIID, true, true}});
    vx::testing::ExpectQueryInterface(object, static_cast<cIVXIStream*>(static_cast<cKJIStream*>(object)),
                                      {{"input stream", cIVXIStream::kIID, true, true}});
    EXPECT_EQ(object->AsIVXPersistDBRecord(), static_cast<cIVXPersistDBRecord*>(object));
}

} // namespace
