/*
 * Tests the typed layer of the byte streams through two in-memory streams, one gathering the bytes
 * written and one serving bytes from a vector. The tests fix the byte order of numbers, the length
 * prefix of strings, what remains after data runs out, and the reference count. Reader and writer
 * have to be given the same byte order, since the bytes carry no sign of it.
 */
#include "files/KJStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "text/KJString.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Collects what the base writes, so the bytes of each typed value can be checked.
class cMemoryOStream : public cKJOStream {
public:
    explicit cMemoryOStream(bool littleEndian) : cKJOStream(littleEndian) {}

    bool Flush() override { return true; }
    bool SetVoid(const void* bytes, uint32_t count) override {
        const auto* first = static_cast<const uint8_t*>(bytes);
        mBytes.insert(mBytes.end(), first, first + count);
        return true;
    }
    bool GetError() override { return false; }

    Bytes mBytes;
};

// Reads from a byte vector; a read past the end fails without moving, sets the error flag, and the next
// successful read clears it. Records the size of every GetVoid.
class cMemoryIStream : public cKJIStream {
public:
    cMemoryIStream(Bytes bytes, bool littleEndian) : cKJIStream(littleEndian), mBytes(std::move(bytes)) {}

    // With a null target GetVoid makes the same bounds check and moves the position, but copies
    // and records nothing.
    bool Skip(uint32_t count) override { return GetVoid(nullptr, count); }
    bool GetVoid(void* bytes, uint32_t count) override {
        // Comparing count with the bytes left, rather than adding it to the position, keeps a huge
        // count from wrapping. The difference can't go below zero because the position only
        // advances after this check.
        mError = mBytes.size() - mPosition < count;
        if (mError) {
            return false;
        }
        if (bytes != nullptr) {
            std::memcpy(bytes, mBytes.data() + mPosition, count);
            mReadSizes.push_back(count);
        }
        mPosition += count;
        return true;
    }
    bool GetError() override { return mError; }

    Bytes mBytes;
    size_t mPosition = 0;
    bool mError = false;
    std::vector<uint32_t> mReadSizes;
};

// Joins ready-made length bytes and a repeated character. The prefix is not derived from size, so
// a test can announce more text than it supplies, such as a prefix for 300 followed by 260 bytes.
Bytes StringRecord(const Bytes& length, size_t size, char fill) {
    Bytes record = length;
    record.insert(record.end(), size, static_cast<uint8_t>(fill));
    return record;
}

} // namespace

TEST(cKJOStream, WritesTypedValuesInTheStreamsByteOrder) {
    struct Case {
        const char* name;
        bool littleEndian;
        std::function<bool(cKJOStream&)> write;
        Bytes bytes;
    };
    // Values such as 0x11223344 have a different byte at each place, so any wrong swap shows. 1.0f
    // has the bits 0x3F800000 and is therefore 00 00 80 3F in little-endian order; -2 in two's
    // complement is all ones but for the lowest bit.
    const Case kCases[] = {
        {"uint32 little",
         true,
         [](cKJOStream& s) { return s.SetUint32(0x11223344); },
         {0x44, 0x33, 0x22, 0x11}},
        {"uint32 big",
         false,
         [](cKJOStream& s) { return s.SetUint32(0x11223344); },
         {0x11, 0x22, 0x33, 0x44}},
        {"uint64 little, all eight bytes reversed",
         true,
         [](cKJOStream& s) { return s.SetUint64(0x0102030405060708ull); },
         {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
        {"sint64 big",
         false,
         [](cKJOStream& s) { return s.SetSint64(-2); },
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE}},
        {"float32 little", true, [](cKJOStream& s) { return s.SetFloat32(1.0f); }, {0x00, 0x00, 0x80, 0x3F}},
        {"float64 big",
         false,
         [](cKJOStream& s) { return s.SetFloat64(1.0); },
         {0x3F, 0xF0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"sint16 little", true, [](cKJOStream& s) { return s.SetSint16(-2); }, {0xFE, 0xFF}},
        {"uint16 big", false, [](cKJOStream& s) { return s.SetUint16(0xABCD); }, {0xAB, 0xCD}},
        {"single bytes are never reordered",
         true,
         [](cKJOStream& s) { return s.SetSint8(-1) && s.SetUint8(0x7F); },
         {0xFF, 0x7F}},
        {"empty text is one zero byte", true, [](cKJOStream& s) { return s.SetKJCharStr(""); }, {0x00}},
        {"framework string",
         false,
         [](cKJOStream& s) { return s.SetVXStr(cKJString("abc")); },
         {0x03, 'a', 'b', 'c'}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cMemoryOStream stream(c.littleEndian);
        EXPECT_TRUE(c.write(stream));
        EXPECT_EQ(stream.mBytes, c.bytes);
    }
}

TEST(cKJOStream, WritesStringLengthsAsBase128Groups) {
    struct Case {
        size_t length;
        Bytes prefix;
    };
    // Each byte holds seven bits, lowest group first, and its top bit says that another follows.
    // 300 is 2 * 128 + 44, so the first byte is 0x2C with 0x80 added, 0xAC, and the second is
    // 0x02. The other lengths sit at the edges: 127 is the last to fit one byte, and 16384 the
    // first to need three.
    const Case kCases[] = {
        {5, {0x05}}, {127, {0x7F}}, {128, {0x80, 0x01}}, {300, {0xAC, 0x02}}, {16384, {0x80, 0x80, 0x01}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.length);
        const std::string text(c.length, 'x');
        cMemoryOStream stream(cKJOStream::kLittleEndian);
        ASSERT_TRUE(stream.SetKJCharStr(text.c_str()));
        EXPECT_EQ(stream.mBytes, StringRecord(c.prefix, c.length, 'x'));

        cMemoryIStream reader(stream.mBytes, cKJIStream::kLittleEndian);
        cKJString back;
        EXPECT_TRUE(reader.GetVXStr(back));
        EXPECT_EQ(back, text);
    }
}

TEST(cKJIStream, ReadsBackWhatTheWriterWroteInBothOrders) {
    for (bool littleEndian : {true, false}) {
        SCOPED_TRACE(littleEndian ? "little" : "big");
        cMemoryOStream writer(littleEndian);
        // Nothing in the stream tells one value from the next, so the reads below must repeat
        // these types in this order. Together they take 1 + 2 + 4 + 8 + 4 + 8 = 27 bytes.
        writer.SetSint8(-7);
        writer.SetUint16(0xBEEF);
        writer.SetSint32(-123456789);
        writer.SetUint64(0xFEDCBA9876543210ull);
        writer.SetFloat32(-0.5f);
        writer.SetFloat64(3.25);

        cMemoryIStream reader(writer.mBytes, littleEndian);
        int8_t s8 = 0;
        uint16_t u16 = 0;
        int32_t s32 = 0;
        uint64_t u64 = 0;
        float f32 = 0;
        double f64 = 0;
        ASSERT_TRUE(reader.GetSint8(s8) && reader.GetUint16(u16) && reader.GetSint32(s32) &&
                    reader.GetUint64(u64) && reader.GetFloat32(f32) && reader.GetFloat64(f64));
        EXPECT_EQ(s8, -7);
        EXPECT_EQ(u16, 0xBEEF);
        EXPECT_EQ(s32, -123456789);
        EXPECT_EQ(u64, 0xFEDCBA9876543210ull);
        // Both fractions are exact in binary, so they can be compared without a tolerance.
        EXPECT_EQ(f32, -0.5f);
        EXPECT_EQ(f64, 3.25);
    }
}

TEST(cKJIStream, ShortDataFailsAndLeavesTheValue) {
    // Three bytes are one too few for a uint32, so the read has to fail as a whole instead of
    // delivering a partly filled value.
    cMemoryIStream reader({0x01, 0x02, 0x03}, cKJIStream::kLittleEndian);
    uint32_t value = 0xAAAAAAAA;
    EXPECT_FALSE(reader.GetUint32(value));
    EXPECT_EQ(value, 0xAAAAAAAAu);
    EXPECT_TRUE(reader.GetError());
    // The failed read consumed nothing, so 0x01 is still the next byte, and reading it clears the
    // error.
    uint8_t first = 0;
    EXPECT_TRUE(reader.GetUint8(first));
    EXPECT_EQ(first, 0x01);
    EXPECT_FALSE(reader.GetError());
}

TEST(cKJIStream, CharStringKeepsCapacityAndSkipsTheRest) {
    Bytes bytes = {0x06, 'a', 'b', 'c', 'd', 'e', 'f', 'Z'};
    cMemoryIStream reader(bytes, cKJIStream::kLittleEndian);
    // The capacity of 4 passed below does not count the terminator, hence five bytes. Filling them
    // with '#' proves that the call itself writes the zero. Of the six stored characters 'e' and
    // 'f' don't fit, yet they must be consumed, or the next read would return 'e' instead of 'Z'.
    char buffer[5];
    std::memset(buffer, '#', sizeof(buffer));
    ASSERT_TRUE(reader.GetKJCharStr(buffer, 4));
    EXPECT_STREQ(buffer, "abcd");
    uint8_t next = 0;
    ASSERT_TRUE(reader.GetUint8(next));
    EXPECT_EQ(next, 'Z');
}

TEST(cKJIStream, FrameworkStringArrivesInPiecesOf255) {
    // The prefix decodes as 0x58 + 4 * 128 = 88 + 512 = 600, which is read as 255 + 255 + 90. The
    // old text must be replaced, not extended.
    cMemoryIStream reader(StringRecord({0xD8, 0x04}, 600, 'q'), cKJIStream::kLittleEndian);
    cKJString text("old");
    ASSERT_TRUE(reader.GetVXStr(text));
    EXPECT_EQ(text, std::string(600, 'q'));
    // Two length bytes, then the text.
    EXPECT_EQ(reader.mReadSizes, (std::vector<uint32_t>{1, 1, 255, 255, 90}));
}

TEST(cKJIStream, BadStringsLeaveEmptyText) {
    struct Case {
        const char* name;
        Bytes bytes;
        size_t positionAfter;
    };
    // The position tells how far a read got before it gave up, as a failing GetVoid does not move
    // it. Four groups carry 28 bits and leave four for the fifth, so 0x0F is its largest value and
    // 0x10 would already set bit 32. In the last case 300 bytes are announced and 260 present:
    // after the first 255, the remaining 45 are asked for and only 5 are left.
    const Case kCases[] = {
        {"no length at all", {}, 0},
        {"length cut off", {0x80}, 1},
        // Five groups hold 32 bits; a sixth group is no length any writer makes.
        {"length longer than five groups", {0x80, 0x80, 0x80, 0x80, 0x80, 0x01, 'a'}, 5},
        {"fifth group beyond 32 bits", {0xFF, 0xFF, 0xFF, 0xFF, 0x10, 'a'}, 5},
        {"text shorter than its length", {0x05, 'a', 'b'}, 1},
        // The first piece of 255 bytes arrives; the string is still not there.
        {"text cut off after a whole piece", StringRecord({0xAC, 0x02}, 260, 'p'), 2 + 255},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cMemoryIStream reader(c.bytes, cKJIStream::kLittleEndian);
        cKJString text("old");
        EXPECT_FALSE(reader.GetVXStr(text));
        EXPECT_TRUE(text.empty());
        EXPECT_EQ(reader.mPosition, c.positionAfter);

        cMemoryIStream charReader(c.bytes, cKJIStream::kLittleEndian);
        // The old text fills the array, eight characters and the terminator, so any of it left
        // behind by a failed read would be seen.
        char buffer[9] = "previous";
        EXPECT_FALSE(charReader.GetKJCharStr(buffer, 8));
        EXPECT_STREQ(buffer, "");
    }
}

TEST(cKJOStream, ReleaseDestroysAtTheLastReference) {
    // Keeps its count in a variable outside the object, so the test can still read it after the
    // object is destroyed.
    struct cCounted : cMemoryOStream {
        explicit cCounted(int* alive) : cMemoryOStream(true), mAlive(alive) { ++*mAlive; }
        ~cCounted() override { --*mAlive; }
        int* mAlive;
    };
    int alive = 0;
    auto* stream = new cCounted(&alive);
    void* asStream = nullptr;
    ASSERT_TRUE(stream->QueryInterface(cIVXOStream::kIID, &asStream));
    // A caller casts the void pointer straight back to the interface it asked for, so it must hold
    // the address of that base.
    EXPECT_EQ(asStream, static_cast<cIVXOStream*>(stream));
    // Starting from a pointer that is not null shows that a refused query does not write to it,
    // not even a null.
    void* untouched = &alive;
    EXPECT_FALSE(stream->QueryInterface(cIVXIStream::kIID, &untouched));
    EXPECT_EQ(untouched, &alive);
    // The count stands at one after the queries, so AddRef gives 2 and the two releases give 1 and
    // 0. The last one destroys the object, which is why it is created with new and no delete
    // follows.
    EXPECT_EQ(stream->AddRef(), 2u);
    EXPECT_EQ(stream->Release(), 1u);
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(stream->Release(), 0u);
    EXPECT_EQ(alive, 0);
}
