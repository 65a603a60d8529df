/*
 * Checks the in-memory byte stream, which appends typed values at its end and reads them back from
 * a separate position, in either byte order. Contents and Fill move raw bytes out and in, so the
 * cases can compare exact layouts and feed in damaged data. Successful reads and skips move the
 * same position, so the order of calls within a case matters. The stream can also write itself
 * into another stream as a 4-byte count followed by its bytes. The last cases cover its
 * interfaces, which share one reference count, and the user data held for reading and for writing.
 */
#include "files/KJSerializableStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "testing/VXRefBalance.h"
#include "text/KJString.h"
#include "text/KJVariant.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A stream that holds no buffer has a null data start, which counts as empty here.
Bytes Contents(const cKJSerializableStream& stream) {
    const uint8_t* data = stream.GetDataStart();
    return data == nullptr ? Bytes() : Bytes(data, data + stream.GetCurrentSize());
}

// Appends the bytes as they are, with no count in front. The ASSERT ends only this helper and not
// the calling test. For an empty vector the stream is asked to append zero bytes, which must
// succeed too.
void Fill(cKJSerializableStream& stream, const Bytes& bytes) {
    ASSERT_TRUE(stream.SetVoid(bytes.data(), static_cast<uint32_t>(bytes.size())));
}

// True when nothing is left to read.
bool AtEnd(cKJSerializableStream& stream) {
    uint8_t byte = 0;
    const bool more = stream.GetUint8(byte);
    // The failed probe sets the error flag, which is cleared so that the check leaves no trace. A
    // byte that was still there has been consumed, though, so use this only after the reads that
    // matter.
    stream.SetError(false);
    return !more;
}

// A small object of the kind messages and resources are: a name and a count.
class cNamedCount : public cIVXSerializable {
public:
    // The reference count is a constant, because these objects live on the stack and must not be
    // deleted by a Release.
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }

    // The name goes first and the count second, and Read has to take them in the same order. A
    // failure in the first stops the second from being tried.
    bool Write(cIVXOStream& stream) const override {
        return stream.SetVXStr(mName) && stream.SetSint32(mCount);
    }
    bool Read(cIVXIStream& stream) override { return stream.GetVXStr(mName) && stream.GetSint32(mCount); }
    uint32_t GetVXCLSID() const override { return 0x12345678; }

    cKJString mName;
    int32_t mCount = 0;
};

} // namespace

// Each row is written and read through the interface pointers, once per byte order, and its exact
// bytes are compared in between. Single bytes and strings look the same in both orders, since a
// string is a length followed by its characters.
TEST(cKJSerializableStream, TypedValuesHaveTheirBytesInBothOrdersAndReadBack) {
    struct Case {
        const char* name;
        std::function<bool(cIVXOStream&)> write;
        std::function<bool(cIVXIStream&)> readBack;
        Bytes little;
        Bytes big;
    };
    const Case kCases[] = {
        {"uint8",
         [](cIVXOStream& s) { return s.SetUint8(0xA5); },
         [](cIVXIStream& s) {
             uint8_t v = 0;
             return s.GetUint8(v) && v == 0xA5;
         },
         {0xA5},
         {0xA5}},
        {"sint8",
         [](cIVXOStream& s) { return s.SetSint8(-2); },
         [](cIVXIStream& s) {
             int8_t v = 0;
             return s.GetSint8(v) && v == -2;
         },
         {0xFE},
         {0xFE}},
        {"uint16",
         [](cIVXOStream& s) { return s.SetUint16(0x1234); },
         [](cIVXIStream& s) {
             uint16_t v = 0;
             return s.GetUint16(v) && v == 0x1234;
         },
         {0x34, 0x12},
         {0x12, 0x34}},
        {"sint16",
         [](cIVXOStream& s) { return s.SetSint16(-300); },
         [](cIVXIStream& s) {
             // -300 is 0xFED4 in two's complement, so the little-endian bytes are D4 FE.
             int16_t v = 0;
             return s.GetSint16(v) && v == -300;
         },
         {0xD4, 0xFE},
         {0xFE, 0xD4}},
        {"uint32",
         [](cIVXOStream& s) { return s.SetUint32(0x11223344); },
         [](cIVXIStream& s) {
             uint32_t v = 0;
             return s.GetUint32(v) && v == 0x11223344;
         },
         {0x44, 0x33, 0x22, 0x11},
         {0x11, 0x22, 0x33, 0x44}},
        {"sint32",
         [](cIVXOStream& s) { return s.SetSint32(-2); },
         [](cIVXIStream& s) {
             int32_t v = 0;
             return s.GetSint32(v) && v == -2;
         },
         {0xFE, 0xFF, 0xFF, 0xFF},
         {0xFF, 0xFF, 0xFF, 0xFE}},
        {"uint64",
         [](cIVXOStream& s) { return s.SetUint64(0x0102030405060708ull); },
         [](cIVXIStream& s) {
             uint64_t v = 0;
             return s.GetUint64(v) && v == 0x0102030405060708ull;
         },
         {0x08, 0x07, 0x06, 0x05, 0x04, 0x03, 0x02, 0x01},
         {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08}},
        {"sint64",
         [](cIVXOStream& s) { return s.SetSint64(-0x0102030405060708ll); },
         [](cIVXIStream& s) {
             // The negated value is 0xFEFDFCFBFAF9F8F8. Its lowest byte is 0x100 - 0x08 = 0xF8,
             // and each higher one is 0xFF less the original byte.
             int64_t v = 0;
             return s.GetSint64(v) && v == -0x0102030405060708ll;
         },
         {0xF8, 0xF8, 0xF9, 0xFA, 0xFB, 0xFC, 0xFD, 0xFE},
         {0xFE, 0xFD, 0xFC, 0xFB, 0xFA, 0xF9, 0xF8, 0xF8}},
        {"float32",
         [](cIVXOStream& s) { return s.SetFloat32(1.0f); },
         [](cIVXIStream& s) {
             // 1.0f has the IEEE 754 bit pattern 0x3F800000, which is put in order like a 32-bit
             // integer.
             float v = 0;
             return s.GetFloat32(v) && v == 1.0f;
         },
         {0x00, 0x00, 0x80, 0x3F},
         {0x3F, 0x80, 0x00, 0x00}},
        {"float64",
         [](cIVXOStream& s) { return s.SetFloat64(-2.5); },
         [](cIVXIStream& s) {
             // -2.5 is 0xC004000000000000 as a double: the sign bit, an exponent of 1 and the
             // fraction of 1.25.
             double v = 0;
             return s.GetFloat64(v) && v == -2.5;
         },
         {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0},
         {0xC0, 0x04, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00}},
        {"char string",
         [](cIVXOStream& s) { return s.SetKJCharStr("hi"); },
         [](cIVXIStream& s) {
             // The size passed is the longest text allowed, without the terminator, so the buffer
             // needs one byte more.
             char b[3];
             return s.GetKJCharStr(b, 2) && std::string(b) == "hi";
         },
         {0x02, 'h', 'i'},
         {0x02, 'h', 'i'}},
        {"empty char string",
         [](cIVXOStream& s) { return s.SetKJCharStr(""); },
         [](cIVXIStream& s) {
             // The buffer starts as "x" to show that reading an empty string still writes the
             // terminator.
             char b[2] = "x";
             return s.GetKJCharStr(b, 1) && b[0] == '\0';
         },
         {0x00},
         {0x00}},
        {"framework string with a NUL inside",
         [](cIVXOStream& s) { return s.SetVXStr(cKJString("a\0b", 3)); },
         [](cIVXIStream& s) {
             // The length in front, and not a terminator, ends the string, so the NUL inside
             // survives.
             cKJString t;
             return s.GetVXStr(t) && t == std::string("a\0b", 3);
         },
         {0x03, 'a', 0x00, 'b'},
         {0x03, 'a', 0x00, 'b'}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        for (bool littleEndian : {true, false}) {
            SCOPED_TRACE(littleEndian ? "little-endian" : "big-endian");
            cKJSerializableStream stream(littleEndian);
            ASSERT_TRUE(c.write(*stream.AsIVXOStream()));
            EXPECT_EQ(Contents(stream), littleEndian ? c.little : c.big);
            EXPECT_TRUE(c.readBack(*stream.AsIVXIStream()));
            // Shows that the read consumed exactly the bytes that the write produced.
            EXPECT_TRUE(AtEnd(stream));
        }
    }
}

TEST(cKJSerializableStream, StringsOfEveryLengthClassRoundTrip) {
    // The length is stored in groups of 7 bits, so it takes one byte up to 127, two up to 16383
    // and three from 16384. The list holds both sides of each step, and 70000 also goes beyond 16
    // bits.
    for (size_t length : {0u, 1u, 127u, 128u, 300u, 16383u, 16384u, 70000u}) {
        SCOPED_TRACE(length);
        std::string text(length, '\0');
        for (size_t i = 0; i < length; ++i) {
            text[i] = static_cast<char>('a' + i % 26);
        }
        cKJSerializableStream stream;
        ASSERT_TRUE(stream.SetKJCharStr(text.c_str()));
        ASSERT_TRUE(stream.SetVXStr(cKJString(text)));

        std::vector<char> buffer(length + 1, '#');
        ASSERT_TRUE(stream.GetKJCharStr(buffer.data(), static_cast<uint32_t>(length)));
        EXPECT_EQ(std::string(buffer.data()), text);
        // The old text must be replaced, even by a string of length 0.
        cKJString back("old");
        ASSERT_TRUE(stream.GetVXStr(back));
        EXPECT_EQ(back, text);
        EXPECT_TRUE(AtEnd(stream));
    }
}

TEST(cKJSerializableStream, AReadPastTheEndFailsInPlaceAndTheNextGoodReadClearsTheError) {
    cKJSerializableStream stream;
    Fill(stream, {0x01, 0x02, 0x03});
    uint32_t value = 0xAAAAAAAA;
    // Four bytes are wanted and three are there. Nothing may be consumed and value must stay as it
    // was, so the single-byte read further down still finds the first byte.
    EXPECT_FALSE(stream.GetUint32(value));
    EXPECT_EQ(value, 0xAAAAAAAAu);
    EXPECT_TRUE(stream.GetError());
    EXPECT_FALSE(stream.Skip(4));
    uint8_t first = 0;
    EXPECT_TRUE(stream.GetUint8(first));
    EXPECT_EQ(first, 0x01);
    EXPECT_FALSE(stream.GetError());
    // A failed read does not make a later write look failed.
    EXPECT_FALSE(stream.Skip(3));
    EXPECT_TRUE(stream.SetUint8(0x04));
    // One byte has been read, so 0x02 and 0x03 come next and the newly written 0x04 lies behind
    // them. The failed Skip(3) must not have moved the position, or the last read would miss it.
    EXPECT_TRUE(stream.Skip(2));
    EXPECT_TRUE(stream.GetUint8(first));
    EXPECT_EQ(first, 0x04);
}

// In a length, the high bit of a byte says that another follows. The fifth byte has room for only
// four more bits of a 32-bit value, so 0x1F there is too large, while 0x0F gives 4294967295. That
// length is valid in itself but far exceeds the three bytes present, and adding it to the position
// must not wrap around.
TEST(cKJSerializableStream, BadStringsFailWithoutReadingOutsideTheBuffer) {
    struct Case {
        const char* name;
        Bytes bytes;
    };
    const Case kCases[] = {
        {"empty", {}},
        {"length cut off", {0x80}},
        {"length that never ends", {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80}},
        {"length beyond 32 bits", {0xFF, 0xFF, 0xFF, 0xFF, 0x1F, 'a'}},
        {"length longer than the data", {0x05, 'a', 'b'}},
        {"huge length", {0xFF, 0xFF, 0xFF, 0xFF, 0x0F, 'a', 'b', 'c'}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJSerializableStream stream;
        Fill(stream, c.bytes);
        cKJString text("old");
        EXPECT_FALSE(stream.GetVXStr(text));
        // A failed read clears the target, so the old text cannot be mistaken for a result.
        EXPECT_TRUE(text.empty());

        // A second stream lets this read start at the first byte again, wherever the failed one
        // left its position.
        cKJSerializableStream charStream;
        Fill(charStream, c.bytes);
        char buffer[9] = "previous";
        EXPECT_FALSE(charStream.GetKJCharStr(buffer, 8));
        EXPECT_STREQ(buffer, "");
    }
}

TEST(cKJSerializableStream, WritesAndReadsItselfAsACountedRecord) {
    struct Case {
        const char* name;
        bool targetLittleEndian;
        Bytes contents;
        Bytes record;
    };
    const Case kCases[] = {
        {"little-endian target", true, {'x', 'y', 'z'}, {0x03, 0x00, 0x00, 0x00, 'x', 'y', 'z'}},
        {"big-endian target", false, {'x', 'y', 'z'}, {0x00, 0x00, 0x00, 0x03, 'x', 'y', 'z'}},
        {"empty stream", true, {}, {0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJSerializableStream inner;
        Fill(inner, c.contents);
        cKJSerializableStream outer(c.targetLittleEndian);
        // The count is written in the byte order of the outer stream, while the contents are
        // copied unchanged. An empty stream gives the count of 0 alone.
        ASSERT_TRUE(outer.SetVXSerializable(inner));
        EXPECT_EQ(Contents(outer), c.record);

        cKJSerializableStream back;
        ASSERT_TRUE(outer.GetVXSerializable(back));
        EXPECT_EQ(back.GetCurrentSize(), c.contents.size());
        EXPECT_EQ(Contents(back), c.contents);
    }
}

TEST(cKJSerializableStream, ReadOfABrokenRecordLeavesTheStreamAsItWas) {
    struct Case {
        const char* name;
        Bytes record;
    };
    const Case kCases[] = {
        {"count cut off", {0x03, 0x00}},
        {"fewer bytes than counted", {0x05, 0x00, 0x00, 0x00, 'a', 'b'}},
        // Nothing near 4 GiB may be set aside for bytes that never come.
        {"count near 4 GiB", {0xFF, 0xFF, 0xFF, 0xFF, 'a', 'b', 'c', 'd'}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJSerializableStream source;
        Fill(source, c.record);
        cKJSerializableStream target;
        Fill(target, {'k', 'e', 'p', 't'});
        // Compared again after the failed read, to show that no buffer was set aside on the
        // strength of a count the data does not back up.
        const uint32_t allocated = target.GetAllocatedSize();
        // The error flag is raised on the stream being read from, and the target keeps its
        // contents.
        EXPECT_FALSE(target.Read(source));
        EXPECT_TRUE(source.GetError());
        EXPECT_EQ(Contents(target), (Bytes{'k', 'e', 'p', 't'}));
        EXPECT_EQ(target.GetAllocatedSize(), allocated);
    }
}

TEST(cKJSerializableStream, ReadKeepsTheBufferAndTheReadPositionInsideTheNewData) {
    cKJSerializableStream target;
    Fill(target, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9});
    // Puts the read position at 8, beyond the two bytes that the record below brings.
    ASSERT_TRUE(target.Skip(8));
    const uint32_t allocated = target.GetAllocatedSize();

    cKJSerializableStream source;
    Fill(source, {0x02, 0x00, 0x00, 0x00, 'a', 'b'});
    ASSERT_TRUE(target.Read(source));
    EXPECT_EQ(Contents(target), (Bytes{'a', 'b'}));
    // The smaller record goes into the existing buffer, which is not shrunk.
    EXPECT_EQ(target.GetAllocatedSize(), allocated);
    // The old position lay beyond the new end; reading must stop at the end, not past it.
    EXPECT_TRUE(AtEnd(target));

    // A larger record grows the buffer to exactly its size.
    cKJSerializableStream large;
    // In little-endian order these bytes are the count 0x100, or 256.
    Bytes record = {0x00, 0x01, 0x00, 0x00};
    record.insert(record.end(), 256, 0x5A);
    Fill(large, record);
    ASSERT_TRUE(target.Read(large));
    EXPECT_EQ(target.GetCurrentSize(), 256u);
    EXPECT_EQ(target.GetAllocatedSize(), 256u);
}

TEST(cKJSerializableStream, GrowthIsGeometric) {
    cKJSerializableStream stream;
    ASSERT_TRUE(stream.SetUint8(0));
    // The first growth keeps the 128 bytes of slack.
    EXPECT_EQ(stream.GetAllocatedSize(), 129u);

    constexpr uint32_t kCount = 1000000;
    uint32_t reallocations = 0;
    uint32_t allocated = stream.GetAllocatedSize();
    for (uint32_t i = 1; i < kCount; ++i) {
        // Neighbouring bytes differ in this pattern, so the comparison at the end finds bytes that
        // were lost or moved while the buffer grew.
        ASSERT_TRUE(stream.SetUint8(static_cast<uint8_t>(i * 7)));
        if (stream.GetAllocatedSize() != allocated) {
            ++reallocations;
            allocated = stream.GetAllocatedSize();
        }
    }
    // Doubling from 129 bytes reaches a million in 13 steps; growing by the write size plus a fixed
    // slack would take thousands, each copying the whole buffer.
    EXPECT_LE(reallocations, 14u);
    ASSERT_EQ(stream.GetCurrentSize(), kCount);
    const uint8_t* data = stream.GetDataStart();
    for (uint32_t i = 0; i < kCount; ++i) {
        ASSERT_EQ(data[i], static_cast<uint8_t>(i * 7)) << i;
    }
}

TEST(cKJSerializableStream, ByteOrderIsFixedOnceDataExists) {
    cKJSerializableStream stream(cKJOStream::kLittleEndian);
    // Nothing has been written yet, so this call still changes the order chosen in the
    // constructor.
    ASSERT_TRUE(stream.Init(cKJOStream::kBigEndian));
    ASSERT_TRUE(stream.SetUint16(0x0102));
    // Init answers true here although the order no longer changes, so the result does not tell a
    // caller whether it did. A mix of orders within one stream could not be read back.
    ASSERT_TRUE(stream.Init(cKJOStream::kLittleEndian));
    ASSERT_TRUE(stream.SetUint16(0x0102));
    EXPECT_EQ(Contents(stream), (Bytes{0x01, 0x02, 0x01, 0x02}));
    uint16_t value = 0;
    ASSERT_TRUE(stream.GetUint16(value));
    EXPECT_EQ(value, 0x0102);
}

TEST(cKJSerializableStream, ShutdownEmptiesTheStreamForReuse) {
    cKJSerializableStream stream;
    EXPECT_EQ(stream.GetDataStart(), nullptr);
    Fill(stream, {1, 2, 3});
    ASSERT_TRUE(stream.Skip(1));
    // Shutdown must also put the read position back to the start. If it stayed at 1, the single
    // byte written below could not be read.
    ASSERT_TRUE(stream.Shutdown());
    EXPECT_EQ(stream.GetDataStart(), nullptr);
    EXPECT_EQ(stream.GetCurrentSize(), 0u);
    EXPECT_EQ(stream.GetAllocatedSize(), 0u);
    EXPECT_TRUE(AtEnd(stream));
    Fill(stream, {9});
    uint8_t value = 0;
    ASSERT_TRUE(stream.GetUint8(value));
    EXPECT_EQ(value, 9);
}

TEST(cKJSerializableStream, SerializableObjectsRoundTrip) {
    cNamedCount original;
    original.mName = "Kivo";
    original.mCount = -42;
    for (bool littleEndian : {true, false}) {
        SCOPED_TRACE(littleEndian ? "little-endian" : "big-endian");
        cKJSerializableStream stream(littleEndian);
        ASSERT_TRUE(stream.SetVXSerializable(original));
        ASSERT_TRUE(stream.SetVXSerializable(original));
        // The layout is the name's length, the name and the count, with -42 as 0xFFFFFFD6. The
        // class id is not written, so the reader has to know which type comes next.
        const Bytes oneObject = littleEndian ? Bytes{0x04, 'K', 'i', 'v', 'o', 0xD6, 0xFF, 0xFF, 0xFF}
                                             : Bytes{0x04, 'K', 'i', 'v', 'o', 0xFF, 0xFF, 0xFF, 0xD6};
        Bytes twoObjects = oneObject;
        twoObjects.insert(twoObjects.end(), oneObject.begin(), oneObject.end());
        EXPECT_EQ(Contents(stream), twoObjects);
        for (int copy = 0; copy < 2; ++copy) {
            cNamedCount back;
            // Nothing separates the two objects, so the second comes out right only if the first
            // read consumed exactly its own nine bytes.
            ASSERT_TRUE(stream.GetVXSerializable(back));
            EXPECT_EQ(back.mName, "Kivo");
            EXPECT_EQ(back.mCount, -42);
        }
        cNamedCount beyond;
        EXPECT_FALSE(stream.GetVXSerializable(beyond));
    }
}

TEST(cKJSerializableStream, OneCountServesEveryInterface) {
    // Counts its living instances in the caller's variable, so the test can tell when the stream
    // has deleted itself.
    struct cCounted : cKJSerializableStream {
        explicit cCounted(int* alive) : mAlive(alive) { ++*mAlive; }
        ~cCounted() override { --*mAlive; }
        int* mAlive;
    };
    int alive = 0;
    // The new stream starts with no references: the first QueryInterface below brings the count to
    // 1. It is deleted by its last Release, so it must live on the heap.
    auto* stream = new cCounted(&alive);
    struct Case {
        uint32_t iid;
        void* expected;
    };
    const Case kCases[] = {
        {cIVXUnknown::kIID, static_cast<cIVXOStream*>(stream)},
        {cIVXOStream::kIID, static_cast<cIVXOStream*>(stream)},
        {cIVXIStream::kIID, static_cast<cIVXIStream*>(stream)},
        {cIVXSerializable::kIID, static_cast<cIVXSerializable*>(stream)},
        {cIVXSerializableStream::kIID, static_cast<cIVXSerializableStream*>(stream)},
    };
    uint32_t expectedCount = 0;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.iid);
        void* out = nullptr;
        ASSERT_TRUE(stream->QueryInterface(c.iid, &out));
        // Each interface is a different base of the object and may lie at its own address, so the
        // pointer must be the exact base asked for. The request for cIVXUnknown is answered with
        // the output stream base.
        EXPECT_EQ(out, c.expected);
        EXPECT_EQ(vx::testing::CurrentRefs(stream), ++expectedCount);
    }
    void* untouched = &alive;
    // An interface that is not supported gives false and leaves the caller's pointer alone.
    EXPECT_FALSE(stream->QueryInterface(cIVXVariant::kIID, &untouched));
    EXPECT_EQ(untouched, &alive);
    EXPECT_EQ(stream->AsIVXIStream(), static_cast<cIVXIStream*>(stream));
    EXPECT_EQ(stream->AsIVXOStream(), static_cast<cIVXOStream*>(stream));
    EXPECT_EQ(stream->GetVXCLSID(), 0u);

    // Releases through the other interfaces count down the same number.
    static_cast<cIVXIStream*>(stream)->Release();
    static_cast<cIVXSerializableStream*>(stream)->Release();
    static_cast<cIVXOStream*>(stream)->Release();
    static_cast<cIVXIStream*>(stream)->Release();
    EXPECT_EQ(alive, 1);
    EXPECT_EQ(static_cast<cIVXSerializableStream*>(stream)->Release(), 0u);
    EXPECT_EQ(alive, 0);
}

TEST(cKJSerializableStream, UserDataIsHeldButNeverWritten) {
    cKJSerializableStream stream;
    cKJAutoRefCount<cIVXVariant> context(new cKJVariant(uint32_t{7}));
    cKJAutoRefCount<cIVXVariant> other(new cKJVariant(uint32_t{8}));
    cIVXOStream* output = stream.AsIVXOStream();
    cIVXIStream* input = stream.AsIVXIStream();

    input->SetUserData(context);
    // One reference is held by context and one by the stream.
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXVariant*>(context)), 2u);
    // Setting the same object again must leave the count unchanged.
    input->SetUserData(context);
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXVariant*>(context)), 2u);
    EXPECT_EQ(input->GetUserData(), context);
    // The reading and the writing side each keep their own user data, so setting one does not show
    // in the other.
    EXPECT_EQ(output->GetUserData(), nullptr);

    output->SetUserData(other);
    ASSERT_TRUE(output->SetUint8(1));
    // Only the byte just written counts towards the size.
    EXPECT_EQ(stream.GetCurrentSize(), 1u);

    input->SetUserData(other);
    // Replacing the user data gives up the reference to the old object, and setting null below
    // does the same for the new one.
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXVariant*>(context)), 1u);
    input->SetUserData(nullptr);
    output->SetUserData(nullptr);
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXVariant*>(other)), 1u);
}

TEST(cKJSerializableStream, UserDataIsReleasedWithTheStream) {
    cKJAutoRefCount<cIVXVariant> context(new cKJVariant(uint32_t{7}));
    {
        cKJSerializableStream stream;
        stream.AsIVXOStream()->SetUserData(context);
        stream.AsIVXIStream()->SetUserData(context);
        // The same object is held once for each side, besides the reference in context. Leaving
        // the block destroys the stream, which has to release both.
        EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXVariant*>(context)), 3u);
    }
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXVariant*>(context)), 1u);
}
