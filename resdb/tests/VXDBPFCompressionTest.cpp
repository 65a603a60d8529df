/*
 * Checks which records are chosen for compression, when a compressed result is kept, and that
 * blocks expand to the original bytes or are refused. The settings tests decide from key and
 * length alone, while the rest compress repeatable data made by the helpers below. Output blocks
 * belong to the caller and go back through KJFastFree, which Block does on leaving scope. The
 * expansion tests also check that a failed call leaves the caller's pointer and length unchanged.
 */
#include "resdb/VXDBPFCompression.h"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <vector>

#include "resdb/VXDBPFFormat.h"
#include "system/KJFastAlloc.h"

namespace {

using Key = cVXPersistResourceKey;

// Repeats a phrase of 15 characters; the modulus leaves out the literal's terminating NUL. The
// short period makes even 50 bytes shrink enough to be kept.
std::vector<uint8_t> Compressible(uint32_t length) {
    std::vector<uint8_t> data(length);
    for (uint32_t i = 0; i < length; ++i)
        data[i] = static_cast<uint8_t>("package record "[i % 15]);
    return data;
}

// The fixed seed gives the same bytes on every run, so a result that depends on their compressed
// size can be repeated. The cast keeps the low 8 bits of each number.
std::vector<uint8_t> Noise(uint32_t length, uint32_t seed) {
    std::mt19937 random(seed);
    std::vector<uint8_t> data(length);
    for (uint8_t& byte : data)
        byte = static_cast<uint8_t>(random());
    return data;
}

// Frees a block handed out by the compression functions.
struct Block {
    // A null pointer asks the expansion functions to allocate the output. It stays null when a
    // result is refused, and the destructor then passes that null on.
    uint8_t* bytes = nullptr;
    uint32_t length = 0;
    ~Block() { KJFastFree(bytes); }
};

TEST(VXDBPFCompression, CandidatesByLengthAndKey) {
    // Fresh settings accept any type and group, so only the limits decide here. Both ends are
    // inclusive: 50 and 16,000,000 pass, one byte less or more does not. The compressed-set record
    // is refused by its key although its 5000 bytes are in range.
    cVXDBPFCompressionSettings settings;
    struct Case {
        const char* name;
        Key key;
        uint32_t length;
        bool candidate;
    };
    const Case kCases[] = {
        {"49 bytes", Key(1, 2, 3), 49, false},
        {"50 bytes", Key(1, 2, 3), 50, true},
        {"16,000,000 bytes", Key(1, 2, 3), 16000000, true},
        {"16,000,001 bytes", Key(1, 2, 3), 16000001, false},
        {"the compressed-set record", nVXDBPFFormat::kCompressedSetKey, 5000, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.candidate, settings.ShouldRecordBeCompressed(c.key, c.length));
    }
}

TEST(VXDBPFCompression, SelectionByTypeAndGroup) {
    cVXDBPFCompressionSettings settings;
    // With the general switch off, a record qualifies only through its type or its group, which
    // the rest of this test turns on and off.
    EXPECT_TRUE(settings.EnableCompressionForAllRecords(false));
    EXPECT_FALSE(settings.ShouldRecordBeCompressed(Key(7, 1, 1), 100));
    EXPECT_FALSE(settings.HasCompressedTypes());

    EXPECT_FALSE(settings.EnableCompressionByType(7, true));
    EXPECT_TRUE(settings.HasCompressedTypes());
    EXPECT_TRUE(settings.ShouldRecordBeCompressed(Key(7, 1, 1), 100));
    EXPECT_FALSE(settings.ShouldRecordBeCompressed(Key(8, 1, 1), 100));
    // Selecting a type does not lift the length limits: 49 bytes are still too few.
    EXPECT_FALSE(settings.ShouldRecordBeCompressed(Key(7, 1, 1), 49));
    EXPECT_FALSE(settings.EnableCompressionByType(7, false));
    EXPECT_FALSE(settings.HasCompressedTypes());
    EXPECT_FALSE(settings.ShouldRecordBeCompressed(Key(7, 1, 1), 100));
    // Switching off a type that was never selected must not leave an entry behind.
    EXPECT_FALSE(settings.EnableCompressionByType(9, false));
    EXPECT_FALSE(settings.HasCompressedTypes());

    settings.EnableCompressionByGroup(0x55, true);
    // A second group keeps the selection non-empty when the first is removed, so the check below
    // can tell one removal from clearing them all.
    settings.EnableCompressionByGroup(0x56, true);
    // Type 8 was never selected, so the group alone is enough.
    EXPECT_TRUE(settings.ShouldRecordBeCompressed(Key(8, 0x55, 1), 100));
    settings.EnableCompressionByGroup(0x55, false);
    EXPECT_TRUE(settings.HasCompressedGroups());
    EXPECT_FALSE(settings.ShouldRecordBeCompressed(Key(8, 0x55, 1), 100));
    settings.EnableCompressionByGroup(0x56, false);
    EXPECT_FALSE(settings.HasCompressedGroups());

    settings.EnableCompressionByType(7, true);
    settings.DropSelections();
    EXPECT_FALSE(settings.HasCompressedTypes());
    // Dropping the selections does not turn the general switch back on, otherwise this record
    // would qualify.
    EXPECT_FALSE(settings.ShouldRecordBeCompressed(Key(7, 1, 1), 100));
}

TEST(VXDBPFCompression, RatioThresholdInFloat) {
    // The block must be strictly below 0.8 of the input: 4000 of 5000 is exactly 0.8 and is
    // refused, 3999 of 5000 is 0.7998 and is kept. Zero of zero has no ratio and must be refused
    // too.
    EXPECT_FALSE(nVXDBPFCompression::IsWorthKeeping(80, 100));
    EXPECT_TRUE(nVXDBPFCompression::IsWorthKeeping(79, 100));
    EXPECT_FALSE(nVXDBPFCompression::IsWorthKeeping(4000, 5000));
    EXPECT_TRUE(nVXDBPFCompression::IsWorthKeeping(3999, 5000));
    EXPECT_FALSE(nVXDBPFCompression::IsWorthKeeping(0, 0));
}

// Noise followed by a run of one byte: each byte more of the run lowers the ratio a little, so some
// lengths give a block of exactly the wanted share of the input.
bool FindDataCompressingTo(uint32_t percent, std::vector<uint8_t>& found, uint32_t& blockLength) {
    // The ratio falls in steps and can jump over the wanted share, so each noise length is a fresh
    // try. The length also serves as the seed, which gives every try its own noise.
    for (uint32_t noiseLength = 300; noiseLength < 400; ++noiseLength) {
        const std::vector<uint8_t> noise = Noise(noiseLength, noiseLength);
        for (uint32_t run = 0; run < 1000; ++run) {
            std::vector<uint8_t> data = noise;
            data.resize(noise.size() + run, 0x41);
            Block block;
            // CompressData applies no ratio limit, unlike ShouldRecordBeCompressed. The search
            // depends on that, because the first blocks of each try are well above the wanted
            // share.
            if (!nVXDBPFCompression::CompressData(data.data(), static_cast<uint32_t>(data.size()),
                                                  block.bytes, block.length)) {
                return false;
            }
            // Cross-multiplying tests block / size == percent / 100 without rounding: 320 of 400
            // bytes at 80 percent gives 32000 on both sides. A match at 79 percent needs a size
            // divisible by 100. The products are 64-bit.
            const uint64_t scaledBlock = uint64_t{block.length} * 100;
            const uint64_t scaledTarget = uint64_t{data.size()} * percent;
            if (scaledBlock == scaledTarget) {
                found = data;
                blockLength = block.length;
                return true;
            }
            // The ratio is already too low and a longer run only lowers it further, so the next
            // noise length is tried.
            if (scaledBlock < scaledTarget) {
                break;
            }
        }
    }
    return false;
}

TEST(VXDBPFCompression, KeepsOnlyResultsBelowEightyPercent) {
    struct Case {
        uint32_t percent;
        bool kept;
    };
    for (const Case& c : {Case{80, false}, Case{79, true}}) {
        SCOPED_TRACE(c.percent);
        std::vector<uint8_t> data;
        uint32_t blockLength = 0;
        ASSERT_TRUE(FindDataCompressingTo(c.percent, data, blockLength));
        Block block;
        EXPECT_EQ(c.kept, nVXDBPFCompression::ShouldRecordBeCompressed(
                              data.data(), static_cast<uint32_t>(data.size()), block.bytes, block.length));
        // The block length found by the search is expected again for the same data. A refused
        // result must give neither a pointer nor a length, so the caller has nothing to free or
        // store.
        EXPECT_EQ(c.kept ? blockLength : 0u, block.length);
        EXPECT_EQ(c.kept, block.bytes != nullptr);
    }
}

TEST(VXDBPFCompression, CompressedDataExpandsBackEqual) {
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        bool kept;
    };
    // The 49 byte text and the block of zeros would shrink well and are refused for their length
    // alone. The noise has a permitted length and is refused for its ratio. Together they cover
    // both reasons for storing a record as it is.
    const Case kCases[] = {
        {"49 bytes are never compressed", Compressible(49), false},
        {"50 compressible bytes", Compressible(50), true},
        {"text", Compressible(20000), true},
        {"quick search above 250,000 bytes", Compressible(300000), true},
        {"noise does not shrink", Noise(5000, 1), false},
        {"16,000,001 bytes", std::vector<uint8_t>(16000001, 0), false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const uint32_t length = static_cast<uint32_t>(c.data.size());
        Block block;
        ASSERT_EQ(c.kept, nVXDBPFCompression::ShouldRecordBeCompressed(c.data.data(), length, block.bytes,
                                                                       block.length));
        if (!c.kept)
            continue;
        EXPECT_LT(block.length, length);
        Block expanded;
        // The original length has to be supplied by the caller, here from the source data, and
        // expansion succeeds only when the block yields exactly that many bytes.
        ASSERT_TRUE(nVXDBPFCompression::DecompressData(block.bytes, block.length, length, expanded.bytes,
                                                       expanded.length));
        ASSERT_EQ(length, expanded.length);
        EXPECT_EQ(0, std::memcmp(c.data.data(), expanded.bytes, length));
    }
}

TEST(VXDBPFCompression, ExpansionRefusesWrongSizesAndDamage) {
    const std::vector<uint8_t> data = Compressible(1000);
    Block block;
    ASSERT_TRUE(nVXDBPFCompression::CompressData(data.data(), 1000, block.bytes, block.length));
    std::vector<uint8_t> buffer(1000);
    struct Case {
        const char* name;
        std::vector<uint8_t> stored;
        uint32_t expected;
        uint32_t capacity; // 0: let the function allocate
        bool ok;
    };
    // A copy of the intact block, from which the damaged variants are made: one loses its last 5
    // bytes, the other has every bit of its sixth byte inverted.
    std::vector<uint8_t> good(block.bytes, block.bytes + block.length);
    std::vector<uint8_t> cut(good.begin(), good.end() - 5);
    std::vector<uint8_t> scrambled = good;
    scrambled[5] ^= 0xFF;
    // The true size is 1000. Stated sizes of 999 and 1001 must both fail, so a wrong size is never
    // met by cutting or padding the output. A capacity of 999 fails even though the stated size is
    // right.
    const Case kCases[] = {
        {"into a buffer", good, 1000, 1000, true},
        {"allocated", good, 1000, 0, true},
        {"stated size too small", good, 999, 0, false},
        {"stated size too large, allocated", good, 1001, 0, false},
        {"stated size too large, buffer", good, 1001, 1001, false},
        {"buffer too small", good, 1000, 999, false},
        {"cut short", cut, 1000, 0, false},
        {"damaged header", scrambled, 1000, 0, false},
        {"not a block", std::vector<uint8_t>(40, 0x33), 1000, 0, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        uint8_t* out = c.capacity == 0 ? nullptr : buffer.data();
        // Goes in as the capacity of the buffer and comes out as the number of bytes written.
        uint32_t outLength = c.capacity;
        const bool ok = nVXDBPFCompression::DecompressData(
            c.stored.data(), static_cast<uint32_t>(c.stored.size()), c.expected, out, outLength);
        EXPECT_EQ(c.ok, ok);
        if (!ok) {
            // On failure both arguments keep their values, so a caller with its own buffer can use
            // it again and one that passed null has nothing to free.
            EXPECT_EQ(c.capacity == 0 ? nullptr : buffer.data(), out);
            EXPECT_EQ(c.capacity, outLength);
            continue;
        }
        EXPECT_EQ(1000u, outLength);
        EXPECT_EQ(0, std::memcmp(data.data(), out, 1000));
        // Only the allocated output is freed here; in the other case it points into the vector's
        // storage.
        if (c.capacity == 0)
            KJFastFree(out);
    }
}

TEST(VXDBPFCompression, DecompressRecordReadsTheStoredSpan) {
    for (uint32_t length : {2000u, 200000u}) {
        SCOPED_TRACE(length);
        // The noise does not shrink by itself, so the gain has to come from the second half
        // repeating the first. For the larger length the match lies 100,000 bytes back.
        const std::vector<uint8_t> data = Noise(length / 2, 3);
        std::vector<uint8_t> doubled = data;
        doubled.insert(doubled.end(), data.begin(), data.end());
        Block block;
        ASSERT_TRUE(nVXDBPFCompression::CompressData(doubled.data(), length, block.bytes, block.length));
        // The stored block sits at offset 500 of a fake package.
        std::vector<uint8_t> package(500 + block.length);
        std::memcpy(package.data() + 500, block.bytes, block.length);
        bool readFails = false;
        auto readSpan = [&](void* buffer, uint32_t position, uint32_t count) {
            // The sum is taken in 64 bits so that a large position cannot wrap round and pass the
            // check. The flag is captured by reference, so setting it later makes the same reader
            // fail.
            if (readFails || position + uint64_t{count} > package.size())
                return false;
            std::memcpy(buffer, package.data() + position, count);
            return true;
        };
        Block expanded;
        ASSERT_TRUE(nVXDBPFCompression::DecompressRecord(readSpan, 500, block.length, length, expanded.bytes,
                                                         expanded.length));
        EXPECT_EQ(doubled, std::vector<uint8_t>(expanded.bytes, expanded.bytes + expanded.length));
        uint8_t* out = nullptr;
        uint32_t outLength = 0;
        // The first 500 bytes of the package are zeros, so this read succeeds but the span does
        // not start with a block, and the expansion has to refuse it.
        EXPECT_FALSE(nVXDBPFCompression::DecompressRecord(readSpan, 0, block.length, length, out, outLength));
        EXPECT_FALSE(
            nVXDBPFCompression::DecompressRecord(readSpan, 500, block.length, length + 1, out, outLength));
        // Position and sizes are right in the last call, which leaves the failing read as its only
        // reason to fail.
        readFails = true;
        EXPECT_FALSE(
            nVXDBPFCompression::DecompressRecord(readSpan, 500, block.length, length, out, outLength));
        // Still null after three failed calls, so none of them left an allocation with the caller.
        EXPECT_EQ(nullptr, out);
    }
}

} // namespace
