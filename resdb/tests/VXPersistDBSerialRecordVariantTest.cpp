/*
 * Checks how variants are stored in a serial record: a four-byte type word, then either the
 * scalar's bytes or, for an array, a four-byte element count and the data. The first test pins the
 * numbers that framework types map to, and the round trip compares the type word with such numbers
 * before it reads the value back. The later tests fix exact bytes, types that cannot be stored or
 * read, and records that end too early. Writing and reading share one position, so a test must
 * seek to the start before it reads what it has just written.
 */
#include "resdb/VXPersistDBSerialRecord.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "text/KJString.h"
#include "text/KJVariant.h"

namespace {

using Bytes = std::vector<uint8_t>;

TEST(VXPersistDBSerialRecordVariant, MapsFrameworkTypesToStoredTypes) {
    // The index is the framework's type number and the entry is its stored number, so framework
    // type 2 is stored as 1. The entries are a permutation of 0 to 19, so no two types share a
    // stored number.
    const uint32_t expected[] = {0, 11, 1, 5, 2, 6, 3, 7, 4, 8, 9, 10, 17, 16, 12, 18, 13, 14, 15, 19};
    for (uint32_t type = 0; type < std::size(expected); ++type) {
        SCOPED_TRACE(type);
        EXPECT_EQ(KJVariantTypeToDBPersistVariantType(type), expected[type]);
        // The array flag 0x8000 passes through the mapping unchanged: 0x8002 becomes 0x8001.
        EXPECT_EQ(KJVariantTypeToDBPersistVariantType(type | 0x8000), expected[type] | 0x8000);
    }
    EXPECT_EQ(KJVariantTypeToDBPersistVariantType(tagKJVariant::kText), 0x800Cu);
    // Twenty is the first number past the table. With or without the array flag (0x8014 is 0x8000
    // | 20) the answer is all ones.
    EXPECT_EQ(KJVariantTypeToDBPersistVariantType(20), 0xFFFFFFFFu);
    EXPECT_EQ(KJVariantTypeToDBPersistVariantType(0x8014), 0xFFFFFFFFu);
}

// The length is in bytes, not elements: two uint16_t values are passed as 4. `element` is the
// scalar type, which ArrayOf turns into the array type.
cKJVariant MakeArray(tagKJVariant::Type element, const void* data, uint32_t bytes) {
    return cKJVariant(data, bytes, tagKJVariant::ArrayOf(element));
}

TEST(VXPersistDBSerialRecordVariant, EveryStoredTypeRoundTrips) {
    struct Case {
        const char* name;
        cKJVariant value;
        uint32_t storedType;
        uint32_t byteCount;
    };
    // The top bits are set so that the same data gives negative elements in the signed cases: as
    // sint8, 0x80 is -128 and 0xFF is -1.
    const uint8_t bytes[] = {1, 0x80, 0xFF};
    const uint16_t words[] = {1, 0xFFFF};
    const uint32_t longs[] = {1, 0xFFFFFFFF};
    const uint64_t quads[] = {1, 0xFFFFFFFFFFFFFFFF};
    const float floats[] = {1.5f, -2.25f};
    const double doubles[] = {1.5, -2.25};
    const bool bools[] = {true, false, true};
    const char16_t units[] = {u'A', 0x20AC};
    cKJVariant kjChar;
    kjChar.SetValKJChar('k');
    cKJVariant unicodeChar;
    unicodeChar.SetValKJUnicodeChar(0x20AC);
    cKJVariant plainChar;
    plainChar.SetValChar('c');
    cKJVariant byteBlock;
    byteBlock.SetValVoid(bytes, 3);
    // The byte count is 4 for the type word plus the scalar's size, so a uint16 takes 6. An array
    // adds 4 for its count: two uint16 elements take 4 + 4 + 4 = 12, and an empty array still
    // takes 8.
    const Case cases[] = {
        {"empty", cKJVariant(), 0, 4},
        {"bool", cKJVariant(true), 11, 5},
        {"uint8", cKJVariant(uint8_t{0xFE}), 1, 5},
        {"sint8", cKJVariant(int8_t{-3}), 5, 5},
        {"uint16", cKJVariant(uint16_t{0xFEDC}), 2, 6},
        {"sint16", cKJVariant(int16_t{-300}), 6, 6},
        {"uint32", cKJVariant(uint32_t{0xFEDCBA98}), 3, 8},
        {"sint32", cKJVariant(int32_t{-70000}), 7, 8},
        {"uint64", cKJVariant(uint64_t{0xFEDCBA9876543210}), 4, 12},
        {"sint64", cKJVariant(int64_t{-5000000000}), 8, 12},
        {"float32", cKJVariant(1.5f), 9, 8},
        {"float64", cKJVariant(-2.25), 10, 12},
        {"framework character", kjChar, 12, 5},
        {"unicode character", unicodeChar, 16, 6},
        {"character", plainChar, 17, 5},
        {"byte block", byteBlock, 0x8000, 11},
        {"uint8 array", MakeArray(tagKJVariant::kUint8, bytes, 3), 0x8001, 11},
        {"sint8 array", MakeArray(tagKJVariant::kSint8, bytes, 3), 0x8005, 11},
        {"uint16 array", MakeArray(tagKJVariant::kUint16, words, 4), 0x8002, 12},
        {"sint16 array", MakeArray(tagKJVariant::kSint16, words, 4), 0x8006, 12},
        {"uint32 array", MakeArray(tagKJVariant::kUint32, longs, 8), 0x8003, 16},
        {"sint32 array", MakeArray(tagKJVariant::kSint32, longs, 8), 0x8007, 16},
        {"uint64 array", MakeArray(tagKJVariant::kUint64, quads, 16), 0x8004, 24},
        {"sint64 array", MakeArray(tagKJVariant::kSint64, quads, 16), 0x8008, 24},
        {"float32 array", MakeArray(tagKJVariant::kFloat32, floats, 8), 0x8009, 16},
        {"float64 array", MakeArray(tagKJVariant::kFloat64, doubles, 16), 0x800A, 24},
        {"bool array", MakeArray(tagKJVariant::kBool, bools, 3), 0x800B, 11},
        {"text", cKJVariant(cKJString("text")), 0x800C, 12},
        {"unicode array", MakeArray(tagKJVariant::kKJUnicodeChar, units, 4), 0x8010, 12},
        {"character array", cKJVariant("chars"), 0x8011, 13},
        {"empty uint32 array", MakeArray(tagKJVariant::kUint32, nullptr, 0), 0x8003, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool littleEndian : {cVXMemoryRecord::kLittleEndian, cVXMemoryRecord::kBigEndian}) {
            SCOPED_TRACE(littleEndian ? "little-endian" : "big-endian");
            cVXMemoryRecord record({}, littleEndian);
            ASSERT_TRUE(record.SetFieldVariant(c.value));
            ASSERT_EQ(record.GetSize(), c.byteCount);
            uint32_t storedType = 0;
            // The write left the position at the end, so go back to look at the type word alone.
            ASSERT_TRUE(record.SeekAbsolute(0));
            ASSERT_TRUE(record.GetFieldUint32(storedType));
            EXPECT_EQ(storedType, c.storedType);

            // GetFieldVariant reads the type word itself, so the position must return to 0 once
            // more.
            ASSERT_TRUE(record.SeekAbsolute(0));
            cKJAutoRefCount<cIVXVariant> read;
            ASSERT_TRUE(record.GetFieldVariant(read.AsPPTypeParam()));
            ASSERT_NE(read, nullptr);
            EXPECT_EQ(read->GetType(), c.value.GetType());
            EXPECT_EQ(read->GetCount(), c.value.GetCount());
            if (c.value.GetType() != tagKJVariant::kByteBlock) {
                EXPECT_TRUE(c.value == *read);
            } else {
                EXPECT_EQ(0, std::memcmp(read->RefVoid(), bytes, 3));
            }
            // The read must consume exactly what the write produced, or a field stored after the
            // variant would be read from the wrong place.
            EXPECT_EQ(record.GetPosition(), record.GetSize());
        }
    }
}

TEST(VXPersistDBSerialRecordVariant, StoredBytesOfEmptyAndBool) {
    cVXMemoryRecord record;
    ASSERT_TRUE(record.SetFieldVariant(cKJVariant()));
    ASSERT_TRUE(record.SetFieldVariant(cKJVariant(true)));
    // The two values lie back to back without padding, low byte first: an empty variant is only
    // its type word, and true is type 11 followed by one byte.
    EXPECT_EQ(record.GetBytes(), (Bytes{0, 0, 0, 0, 11, 0, 0, 0, 1}));

    // Any non-zero byte of a stored bool is true.
    record.SetBytes({11, 0, 0, 0, 2});
    cKJAutoRefCount<cIVXVariant> read;
    // There is no seek here, so SetBytes has to leave the position at the start of the new bytes.
    ASSERT_TRUE(record.GetFieldVariant(read.AsPPTypeParam()));
    EXPECT_EQ(read->GetType(), tagKJVariant::kBool);
    EXPECT_TRUE(read->GetValBool());
}

TEST(VXPersistDBSerialRecordVariant, TypesWithoutAStoredFormFail) {
    int object = 0;
    cKJVariant pointer(static_cast<const void*>(&object));
    cVXMemoryRecord written;
    EXPECT_FALSE(written.SetFieldVariant(pointer));
    // The type word is written before the type is found to have no stored form.
    EXPECT_EQ(written.GetBytes(), (Bytes{18, 0, 0, 0}));

    // 18 is the number a pointer variant leaves behind, and 0x8012 is its array form. The low half
    // of 0x10000 is zero, so a reader that dropped the high bits would take it for the empty type.
    const uint32_t unreadable[] = {13,     14,     15,     18,     19,      20,
                                   0x800D, 0x800E, 0x800F, 0x8012, 0x10000, 0xFFFFFFFF};
    for (const uint32_t storedType : unreadable) {
        SCOPED_TRACE(storedType);
        cVXMemoryRecord record;
        ASSERT_TRUE(record.SetFieldUint32(storedType));
        // A zero word follows the type, which an array type would read as a count of 0, so the
        // failure comes from the type and not from a short record.
        ASSERT_TRUE(record.SetFieldUint32(0));
        ASSERT_TRUE(record.SeekAbsolute(0));
        // A marker address that is only compared, never dereferenced. It shows that a failed read
        // leaves the caller's pointer alone.
        cIVXVariant* untouched = reinterpret_cast<cIVXVariant*>(&object);
        cIVXVariant* read = untouched;
        EXPECT_FALSE(record.GetFieldVariant(&read));
        EXPECT_EQ(read, untouched);
    }
}

TEST(VXPersistDBSerialRecordVariant, DamagedValuesFailWithoutAllocatingBeyondTheRecord) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    // Each record ends before its type or count is satisfied. The uint64 array claims 0x7FFFFFFF
    // elements, which is 0x3FFFFFFF8 bytes and does not fit in 32 bits, while 4 bytes remain. The
    // unicode array needs 2 * 2 = 4 bytes and has 3.
    const Case cases[] = {
        {"no type word", {1, 0}},
        {"scalar cut short", {3, 0, 0, 0, 1, 2}},
        {"array count cut short", {0x03, 0x80, 0, 0, 1}},
        {"huge uint64 array count", {0x04, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3, 4}},
        {"byte block beyond the record", {0x00, 0x80, 0, 0, 5, 0, 0, 0, 1, 2, 3, 4}},
        {"bool array beyond the record", {0x0B, 0x80, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}},
        {"unicode array one unit short", {0x10, 0x80, 0, 0, 2, 0, 0, 0, 'A', 0, 'B'}},
        {"text beyond the record", {0x0C, 0x80, 0, 0, 9, 0, 0, 0, 'a'}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cVXMemoryRecord record(c.bytes);
        cIVXVariant* read = nullptr;
        EXPECT_FALSE(record.GetFieldVariant(&read));
        EXPECT_EQ(read, nullptr);
    }
}

} // namespace
