/*
 * Compresses generated and fixed inputs and checks the resulting blocks, sizes and failure
 * results. A block is a four-byte little-endian total that counts itself, followed by a stream
 * that opens with 0x10 0xFB and a big-endian length of the original data. The fixture's Compress
 * helper produces blocks that the tests compare with a reference stream, hand back to the
 * decompressor or damage on purpose. The quick setting is state in the fixture's compressor, so it
 * stays in force for later calls in the same test until it is switched off.
 */
#include "files/KJFastCompression3.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "files/KJFastCompressRef.h"
#include "files/tests/KJFastCompressTestSupport.h"
#include "framework/KJAutoRefCount.h"
#include "testing/VXRefBalance.h"
#include "text/KJString.h"

using namespace nKJFastCompressTest;

namespace {

class cFastCompression3Test : public ::testing::Test {
protected:
    Bytes Compress(const Bytes& in) {
        // The compressor is given no capacity, so the buffer must already have the worst-case
        // length it asks for.
        Bytes block(mCompressor.GetMaxLengthRequiredForCompressedData(static_cast<uint32_t>(in.size())));
        uint32_t blockLength = 0;
        EXPECT_TRUE(
            mCompressor.CompressData(in.data(), static_cast<uint32_t>(in.size()), block.data(), blockLength));
        // Trimming to the reported length lets callers compare whole blocks and use size() as the
        // block length.
        block.resize(blockLength);
        return block;
    }

    cKJFastCompression3 mCompressor;
};

// A count that destroys the object when the last holder lets go.
class cCountedCompression3 : public cKJFastCompression3 {
public:
    // The flag is held by reference and must outlive the object, because it is read after the
    // object is gone.
    explicit cCountedCompression3(bool& destroyed) : mDestroyed(destroyed) {}
    ~cCountedCompression3() override { mDestroyed = true; }

private:
    bool& mDestroyed;
};

} // namespace

// A new object starts with no references: two successful queries bring the count to 2, and the
// second Release brings it to 0 and destroys the object. It therefore has to live on the heap and
// must not be touched after that call.
TEST_F(cFastCompression3Test, AnswersItsInterfacesAndDiesWithItsLastReference) {
    bool destroyed = false;
    auto* object = new cCountedCompression3(destroyed);
    void* compressor = nullptr;
    ASSERT_TRUE(object->QueryInterface(cIVXCompressor::kIID, &compressor));
    EXPECT_EQ(compressor, static_cast<cIVXCompressor*>(object));
    void* unknown = nullptr;
    ASSERT_TRUE(object->QueryInterface(cIVXUnknown::kIID, &unknown));
    // The pointer starts at a known address so that a refused query can be seen to leave it alone.
    void* other = &destroyed;
    EXPECT_FALSE(object->QueryInterface(0x12345678, &other));
    EXPECT_EQ(other, &destroyed);
    EXPECT_EQ(vx::testing::CurrentRefs(object), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_TRUE(destroyed);
}

TEST_F(cFastCompression3Test, WritesTheBlockAroundTheStream) {
    const Bytes empty = Compress({});
    // The total is 10: four bytes for itself, five for the stream header with length 0, and the
    // closing 0xFC.
    EXPECT_EQ(empty, (Bytes{0x0A, 0x00, 0x00, 0x00, 0x10, 0xFB, 0x00, 0x00, 0x00, 0xFC}));
    EXPECT_EQ(mCompressor.GetLengthOfCompressedData(empty.data()), 10u);
    EXPECT_EQ(mCompressor.GetLengthOfDecompressedData(empty.data()), 0u);

    std::mt19937 random(8);
    const Bytes in = Text(random, 70000);
    const Bytes block = Compress(in);
    EXPECT_EQ(mCompressor.GetLengthOfCompressedData(block.data()), block.size());
    EXPECT_EQ(mCompressor.GetLengthOfDecompressedData(block.data()), in.size());
    // The first four bytes are the block's total, which the reference stream does not have.
    EXPECT_EQ(Bytes(block.begin() + 4, block.end()), ReferenceStream(in, false));
}

TEST_F(cFastCompression3Test, QuickCompressionUsesTheQuickSearch) {
    std::mt19937 random(4);
    const Bytes in = Generate(eKind::kMixed, random, 120000);
    const Bytes full = Compress(in);
    mCompressor.EnableQuickCompression(true);
    const Bytes quick = Compress(in);
    // If both searches gave the same bytes for this input, the comparison with the quick reference
    // would not show which one ran.
    EXPECT_NE(quick, full);
    EXPECT_EQ(Bytes(quick.begin() + 4, quick.end()), ReferenceStream(in, true));
    mCompressor.EnableQuickCompression(false);
    EXPECT_EQ(Compress(in), full);
}

TEST_F(cFastCompression3Test, RefusesInputsTooLongForTheHeader) {
    // The header stores the length in three bytes, so 16777215 is the largest it can hold and this
    // input is one byte longer.
    const Bytes in(16777216, 1);
    Bytes block(64);
    uint32_t blockLength = 99;
    EXPECT_FALSE(
        mCompressor.CompressData(in.data(), static_cast<uint32_t>(in.size()), block.data(), blockLength));
    // A refused compression sets the length to 0 instead of leaving the caller's 99.
    EXPECT_EQ(blockLength, 0u);
}

TEST_F(cFastCompression3Test, ExpandsItsBlocks) {
    std::mt19937 random(2);
    const Bytes in = Generate(eKind::kMixed, random, 300000);
    const Bytes block = Compress(in);
    Bytes out(in.size());
    uint32_t length = 0;
    ASSERT_TRUE(mCompressor.DecompressData(block.data(), static_cast<uint32_t>(block.size()), out.data(),
                                           static_cast<uint32_t>(out.size()), length));
    EXPECT_EQ(length, in.size());
    EXPECT_EQ(out, in);

    // A buffer longer than the block is fine; the stored total bounds the stream.
    Bytes padded = block;
    padded.resize(block.size() + 100, 0xFC);
    // The old length is cleared so that the next check cannot pass on the value left by the first
    // call.
    length = 0;
    EXPECT_TRUE(mCompressor.DecompressData(padded.data(), static_cast<uint32_t>(padded.size()), out.data(),
                                           static_cast<uint32_t>(out.size()), length));
    EXPECT_EQ(length, in.size());
}

// Each case breaks one condition for expanding a block. A failed call must return false and leave
// the caller's length as it was, here 77.
TEST_F(cFastCompression3Test, RefusesDamagedBlocksAndShortBuffers) {
    std::mt19937 random(6);
    const Bytes in = Text(random, 3000);
    const Bytes block = Compress(in);
    const auto blockLength = static_cast<uint32_t>(block.size());
    Bytes longer = block;
    // Only the low byte of the total changes; the stream behind it stays intact, so the refusal
    // comes from the total alone.
    longer[0] = static_cast<uint8_t>(longer[0] + 1);
    Bytes shorter = block;
    shorter[0] = static_cast<uint8_t>(shorter[0] - 1);
    struct Case {
        const char* name;
        Bytes block;
        uint32_t blockLength;
        uint32_t capacity;
    };
    const Case kCases[] = {
        {"capacity one byte short", block, blockLength, 2999},
        {"block cut short", block, blockLength - 1, 3000},
        {"total beyond the block", longer, blockLength, 3000},
        {"total cutting the stream", shorter, blockLength, 3000},
        {"no room for the total", Bytes{0x0A, 0x00}, 2, 3000},
        {"total below its own size", Bytes{0x02, 0x00, 0x00, 0x00, 0x10, 0xFB}, 6, 3000},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The copy ends exactly where blockLength says, so a memory checker can catch a read
        // beyond it.
        Bytes exact(c.block.begin(), c.block.begin() + std::min<size_t>(c.blockLength, c.block.size()));
        Bytes out(c.capacity);
        uint32_t length = 77;
        EXPECT_FALSE(mCompressor.DecompressData(exact.data(), c.blockLength, out.data(), c.capacity, length));
        EXPECT_EQ(length, 77u);
    }
}

// The worst case is one and a half times the input plus 1024: for 1000 bytes that is 1500 + 1024 =
// 2524.
TEST_F(cFastCompression3Test, ReportsSizesAndVersion) {
    EXPECT_EQ(mCompressor.GetMaxLengthRequiredForCompressedData(0), 1024u);
    EXPECT_EQ(mCompressor.GetMaxLengthRequiredForCompressedData(1000), 2524u);
    EXPECT_EQ(mCompressor.GetMaxLengthRequiredForCompressedData(16000000), 24001024u);
    cKJString version;
    mCompressor.GetCompressionVersionString(version);
    EXPECT_STREQ(version.ToChar(), "0.90");
}

// In this table only the exact pair 0x10 0xFB takes its size from bytes 2 to 4. The other rows
// take it from bytes 5 to 7, even where isref returns 0, so a size means nothing until isref has
// accepted the header.
TEST_F(cFastCompression3Test, RecognisesStreamHeaders) {
    struct Case {
        const char* name;
        Bytes stream;
        int32_t isref;
        uint32_t sizeref;
    };
    const Case kCases[] = {
        {"plain header", {0x10, 0xFB, 0x01, 0x02, 0x03, 0, 0, 0}, 100, 0x010203},
        {"long header", {0x11, 0xFB, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, 100, 0x040506},
        {"flags 0x90", {0x90, 0xFB, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, 0, 0x040506},
        {"wrong marker", {0x10, 0xFA, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06}, 0, 0x040506},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cKJFastCompression3::isref(c.stream.data()), c.isref);
        EXPECT_EQ(cKJFastCompression3::sizeref(c.stream.data()), c.sizeref);
    }
}

// Validation looks at the headers and not at the commands behind them. The total may be at most
// 16777216, which the largest row meets exactly, and it is not checked against the length passed
// in: 65535 passes for a ten-byte block. A short header needs 4 + 5 = 9 bytes and a long one 4 + 8
// = 12, so eight and eleven bytes are refused.
TEST_F(cFastCompression3Test, ValidatesBlocksByTheirHeaders) {
    struct Case {
        const char* name;
        Bytes block;
        bool valid;
    };
    const Case kCases[] = {
        {"empty stream", {0x0A, 0, 0, 0, 0x10, 0xFB, 0, 0, 0, 0xFC}, true},
        {"total not compared", {0xFF, 0xFF, 0, 0, 0x10, 0xFB, 0, 0, 5, 0xFC}, true},
        {"long header", {0x0D, 0, 0, 0, 0x11, 0xFB, 9, 9, 9, 0, 0, 1, 0xFC}, true},
        {"largest lengths", {0, 0, 0, 1, 0x10, 0xFB, 0xFF, 0xFF, 0xFF}, true},
        {"total above 16 MiB", {1, 0, 0, 1, 0x10, 0xFB, 0, 0, 0, 0xFC}, false},
        {"flags 0x90", {0x0A, 0, 0, 0, 0x90, 0xFB, 0, 0, 0, 0xFC}, false},
        {"wrong marker", {0x0A, 0, 0, 0, 0x10, 0xFA, 0, 0, 0, 0xFC}, false},
        {"six bytes", {0x0A, 0, 0, 0, 0x10, 0xFB}, false},
        {"header cut", {0x0A, 0, 0, 0, 0x10, 0xFB, 0, 0}, false},
        {"long header cut", {0x0D, 0, 0, 0, 0x11, 0xFB, 9, 9, 9, 0, 0}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // An exactly sized copy, so reading past it would be caught.
        std::unique_ptr<uint8_t[]> block(new uint8_t[c.block.size()]);
        std::copy(c.block.begin(), c.block.end(), block.get());
        EXPECT_EQ(mCompressor.ValidateCompressedData(block.get(), static_cast<uint32_t>(c.block.size())),
                  c.valid);
    }
}

// The encoder's output is a five-byte header followed by the commands that refpack writes by
// itself, so the two are compared from offset 5. Decoding must also report that it consumed the
// whole stream.
TEST_F(cFastCompression3Test, StaticFormsMatchTheFreeFunctions) {
    std::mt19937 random(10);
    const Bytes in = Generate(eKind::kMixed, random, 90000);
    Bytes a(in.size() * 2);
    Bytes b(in.size() * 2);
    for (const int32_t quick : {0, 1, 2, 3}) {
        // The values 2 and 3 separate a bit test from a zero test: 2 has bit 0 clear and means
        // full search here, while 3 means quick.
        SCOPED_TRACE(quick);
        // The component looks at bit 0 only, the free function at any bit.
        const int32_t freeQuick = quick & 1;
        const uint32_t lengthA = cKJFastCompression3::encoderef(in.data(), 90000, a.data(), &quick);
        const uint32_t lengthB = encoderef(in.data(), 90000, b.data(), &freeQuick);
        ASSERT_EQ(lengthA, lengthB);
        EXPECT_EQ(Bytes(a.begin(), a.begin() + lengthA), Bytes(b.begin(), b.begin() + lengthB));
        Bytes commands(in.size() * 2);
        const uint32_t commandLength =
            cKJFastCompression3::refpack(in.data(), 90000, commands.data(), freeQuick != 0);
        EXPECT_EQ(Bytes(commands.begin(), commands.begin() + commandLength),
                  Bytes(a.begin() + 5, a.begin() + lengthA));
        Bytes out(in.size());
        uint32_t consumed = 0;
        EXPECT_EQ(cKJFastCompression3::decoderef(a.data(), lengthA, &consumed, out.data(), 90000), 90000);
        EXPECT_EQ(consumed, lengthA);
        EXPECT_EQ(out, in);
    }
}
