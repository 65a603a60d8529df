/*
 * Checks the binary form of property sets mostly against bytes assembled by hand, so a layout
 * change shows even when writer and reader change together. The small helpers build headers, texts
 * and numbers, and the fixture's read check feeds such a form to the serializer in two ways,
 * comparing the answer and a dump of the set. That check empties the fixture's set first, so tests
 * that need values in place beforehand call the serializer directly.
 */
#include "text/VXPropertySetSerializerBinary.h"

#include <string>

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "text/VXPropertySetSerializer.h"
#include "text/tests/VXPropertySetTestSupport.h"

using vx::testing::cTestRecord;
using vx::testing::cTestRecordAccess;
using vx::testing::Dump;

namespace {

using tStringSerializer = cVXPropertySetSerializerBinaryT<tVXPropertyKeyStringTraits>;
using tNumberSerializer = cVXPropertySetSerializerBinaryT<tVXPropertyKeyUint32Traits>;

// Little-endian bytes of a 32-bit number.
std::string U32(uint32_t value) {
    std::string bytes;
    // The lowest byte goes first: 0x1234 becomes 34 12 00 00. The zero bytes stay in the string
    // because push_back counts them like others.
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
    return bytes;
}

std::string Text(const std::string& text) {
    // The length counts bytes and no terminator follows, so "n" becomes 01 00 00 00 6E.
    return U32(static_cast<uint32_t>(text.size())) + text;
}

// Magic number, version and entry count of a text-key form.
std::string Header(uint32_t count, uint16_t version = 2, uint32_t magic = 0xCBE750E0) {
    // The braces make a string of exactly these two bytes; parentheses would mean a repeat count
    // and a character. The header is 4 + 2 + 4 = 10 bytes.
    return U32(magic) + std::string{static_cast<char>(version & 0xFF), static_cast<char>(version >> 8)} +
           U32(count);
}

class PropertySetBinaryTest : public ::testing::Test {
protected:
    PropertySetBinaryTest()
        : mSet(new cVXPropertySetString()), mSerializer(new tStringSerializer()),
          mDispatcher(new cVXPropertySetSerializerString()) {}

    // Reads `bytes` into mSet from a plain stream and from a record.
    // A record knows its size, so it refuses a count beyond the data before reading entries (`recordDump`).
    void ExpectRead(const std::string& bytes, bool ok, const std::string& dump,
                    const char* recordDump = nullptr) {
        for (bool asRecord : {false, true}) {
            SCOPED_TRACE(asRecord ? "record" : "plain stream");
            // Reading merges into the set, so values from the first pass would otherwise show up
            // in the second dump.
            mSet->ClearAll();
            bool answer = false;
            if (asRecord) {
                cTestRecordAccess access;
                cTestRecord record(bytes);
                answer = mSerializer->Read(record, *mSet);
            } else {
                auto stream = vx::testing::PlainStream(bytes);
                answer = mSerializer->Read(*stream->AsIVXIStream(), *mSet);
            }
            EXPECT_EQ(answer, ok);
            // A null `recordDump` means both passes expect `dump`, while "" is an expectation of
            // its own: no entry was stored.
            EXPECT_EQ(Dump(*mSet), asRecord && recordDump != nullptr ? recordDump : dump);
        }
    }

    cKJAutoRefCount<cVXPropertySetString> mSet;
    cKJAutoRefCount<tStringSerializer> mSerializer;
    cKJAutoRefCount<cVXPropertySetSerializerString> mDispatcher;
};

} // namespace

TEST_F(PropertySetBinaryTest, WritesTheDocumentedExampleByteForByte) {
    // Stored in the order b, A, but the expected bytes hold A (0x41) before b (0x62): entries are
    // written in key order, not in order of insertion.
    mSet->SetValue("b", AnyUint32(7));
    mSet->SetValue("A", AnyBoolean(true));
    auto stream = vx::testing::PlainStream();
    ASSERT_TRUE(mDispatcher->Write(*stream->AsIVXOStream(), *mSet, true));
    // The 33 bytes are the header (10), then A with type id, key length, key and one byte for the
    // boolean (4 + 4 + 1 + 1), then b with a four-byte number (4 + 4 + 1 + 4).
    const uint8_t kExpected[] = {0xE0, 0x50, 0xE7, 0xCB, 0x02, 0x00, 0x02, 0x00, 0x00, 0x00, 0xE1,
                                 0x08, 0xA9, 0xCB, 0x01, 0x00, 0x00, 0x00, 0x41, 0x01, 0xF7, 0xE4,
                                 0x61, 0xEB, 0x01, 0x00, 0x00, 0x00, 0x62, 0x07, 0x00, 0x00, 0x00};
    const std::string expected(reinterpret_cast<const char*>(kExpected), sizeof(kExpected));
    ASSERT_EQ(expected.size(), 33u);
    EXPECT_EQ(vx::testing::PlainBytes(*stream), expected);
}

TEST_F(PropertySetBinaryTest, NumberKeysAreFourBytes) {
    cKJAutoRefCount<cVXPropertySetUint32> numbers(new cVXPropertySetUint32());
    numbers->SetValue(0x1234, AnySint32(-2));
    cKJAutoRefCount<tNumberSerializer> serializer(new tNumberSerializer());
    auto stream = vx::testing::PlainStream();
    ASSERT_TRUE(serializer->Write(*stream->AsIVXOStream(), *numbers, true));
    // This key kind has its own magic number, and the key stands without a length before it. The
    // value -2 is stored in two's complement as 0xFFFFFFFE.
    EXPECT_EQ(vx::testing::PlainBytes(*stream),
              Header(1, 2, 0x2BEA4862) + U32(0x0C264712) + U32(0x1234) + U32(0xFFFFFFFE));
}

TEST_F(PropertySetBinaryTest, ReadsVersionsBelowThreeAndRefusesOthers) {
    const std::string entry = U32(0xEB61E4F7) + Text("n") + U32(5);
    for (uint16_t version : {0, 1, 2}) {
        SCOPED_TRACE(version);
        ExpectRead(Header(1, version) + entry, true, "n:AnyUint32=5");
        EXPECT_EQ(mSerializer->Version(), version);
    }
    ExpectRead(Header(1, 3) + entry, false, "");
    // The version from the header is kept even when the read is refused because of it.
    EXPECT_EQ(mSerializer->Version(), 3);
    ExpectRead(Header(1, 2, 0x2BEA4862) + entry, false, "");
}

// Damaged input fails cleanly; lengths and counts beyond the data are refused before any large
// allocation (the sanitizer would stop a multi-gigabyte one), and entries read before stay.
TEST_F(PropertySetBinaryTest, RefusesDamagedInput) {
    // 28 bytes: header 10, type id 4, key 5, value 9. The cut to 7 bytes below therefore ends
    // inside the entry count, after its first byte.
    const std::string good = Header(1) + U32(0x0B8BEA18) + Text("s") + Text("value");
    struct Case {
        const char* name;
        std::string bytes;
        std::string dump;
        const char* recordDump;
    };
    // In the member count case the plain stream yields "x" before the data ends, and the set keeps
    // that partial value although the read fails. An unknown type id ends the read, since an entry
    // carries no total size by which to skip it.
    const Case kCases[] = {
        {"empty input", "", "", nullptr},
        {"header cut", good.substr(0, 7), "", nullptr},
        {"string length beyond the data", Header(1) + U32(0x0B8BEA18) + Text("s") + U32(0xFFFFFFF0) + "abc",
         "", nullptr},
        {"key length beyond the data", Header(1) + U32(0x0B8BEA18) + U32(0x7FFFFFFF) + "k", "", nullptr},
        {"entry count beyond the data", Header(0xFFFFFFFF) + U32(0xEB61E4F7) + Text("n") + U32(1),
         "n:AnyUint32=1", ""},
        {"member count beyond the data",
         Header(1) + U32(0xAD9A861E) + Text("m") + U32(0x40000000) + Text("x"), "m:AnyStringSet={x}", ""},
        {"unknown type id", Header(2) + U32(0xEB61E4F7) + Text("n") + U32(1) + U32(0x12345678) + Text("x"),
         "n:AnyUint32=1", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ExpectRead(c.bytes, false, c.dump, c.recordDump);
    }
    // Every cut of a good form fails; the whole form reads.
    for (size_t length = 0; length < good.size(); ++length) {
        SCOPED_TRACE(length);
        // The dump stays empty even when only the last byte of the value is missing: a text entry
        // is stored only once it has been read whole.
        ExpectRead(good.substr(0, length), false, "");
    }
    ExpectRead(good, true, "s:AnyString=value");
}

TEST_F(PropertySetBinaryTest, ReadMergesIntoTheSet) {
    // Both entries for "a" differ in kind from the stored number, yet their values must still be
    // consumed, or "B" would be read from the wrong position.
    const std::string form = Header(3) + U32(0xCBA908E1) + Text("a") + std::string(1, '\x02') +
                             U32(0xEB61E4F7) + Text("B") + U32(9) + U32(0xAD9A861E) + Text("a") + U32(1) +
                             Text("dropped");
    mSet->SetValue("A", AnyUint32(1));
    mSet->SetValue("b", AnyUint32(2));
    mSet->SetValue("keep", AnyString("k"));
    auto stream = vx::testing::PlainStream(form);
    EXPECT_TRUE(mSerializer->Read(*stream->AsIVXIStream(), *mSet));
    // Values of another kind leave the stored one alone; the same kind replaces it under the first spelling.
    EXPECT_EQ(Dump(*mSet), "A:AnyUint32=1; b:AnyUint32=9; keep:AnyString=k");
}

// An emptied set is stored as an empty form, so the record no longer holds the old entries.
TEST_F(PropertySetBinaryTest, EmptySetReplacesWhatARecordHeld) {
    cTestRecordAccess access;
    cTestRecord record;
    mSet->SetValue("long key", AnyString("a long value"));
    ASSERT_TRUE(mSerializer->Write(record, *mSet, true));
    const uint32_t fullSize = record.Size();
    mSet->ClearAll();
    // Writing starts at the current position, so without this the empty form would land after the
    // old one. The record must shrink from 42 bytes to the 10 of a bare header.
    ASSERT_TRUE(record.Seek(0));
    ASSERT_TRUE(mSerializer->Write(record, *mSet, true));
    EXPECT_LT(record.Size(), fullSize);
    EXPECT_EQ(record.Bytes(), Header(0));
    // A form without entries reads successfully and removes nothing, so this value must survive.
    mSet->SetValue("x", AnyUint32(1));
    ASSERT_TRUE(record.Seek(0));
    EXPECT_TRUE(mSerializer->Read(record, *mSet));
    EXPECT_EQ(Dump(*mSet), "x:AnyUint32=1");
    EXPECT_EQ(record.Refs(), 0u);
}

TEST_F(PropertySetBinaryTest, FailedWriteAnswersFalse) {
    cTestRecord record;
    record.FailWrites();
    mSet->SetValue("x", AnyUint32(1));
    EXPECT_FALSE(mSerializer->Write(record, *mSet, true));
    EXPECT_FALSE(mDispatcher->Write(record, *mSet, true));
}

TEST_F(PropertySetBinaryTest, StringValuesWithNulBytesAreWrittenWhole) {
    // The explicit length keeps all three bytes; the literal alone would end at the NUL and give
    // "a".
    const std::string value("a\0b", 3);
    const std::string stored = Header(1) + U32(0x0B8BEA18) + Text("s") + Text(value);
    auto input = vx::testing::PlainStream(stored);
    ASSERT_TRUE(mSerializer->Read(*input->AsIVXIStream(), *mSet));
    auto output = vx::testing::PlainStream();
    ASSERT_TRUE(mSerializer->Write(*output->AsIVXOStream(), *mSet, true));
    // Comparing with the bytes that were read covers both directions: a value cut at the NUL on
    // reading or on writing would change the length field from 3 to 1.
    EXPECT_EQ(vx::testing::PlainBytes(*output), stored);
}
