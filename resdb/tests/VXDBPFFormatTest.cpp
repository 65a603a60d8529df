/*
 * Pins the byte layout of a package header and its hole table, the entry sizes per key type, and
 * the rules by which headers are refused. The tests build a header in memory, encode it into 96
 * bytes and read little-endian words at fixed offsets, so encoder and decoder cannot agree on a
 * wrong layout unnoticed. The case tables start from a fresh header, change it and compare both
 * the verdict and the reported problem.
 */
#include "resdb/VXDBPFFormat.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>

#include "files/KJByteOrder.h"

namespace {

using nKJByteOrder::LoadLittleEndian;
using nKJByteOrder::StoreLittleEndian;
using P = eVXDBPFHeaderProblem;

std::array<uint8_t, 96> Encode(const tVXDBPFHeader& header) {
    std::array<uint8_t, 96> bytes{};
    nVXDBPFFormat::EncodeHeader(header, bytes.data());
    return bytes;
}

uint32_t WordAt(const std::array<uint8_t, 96>& bytes, uint32_t at) {
    return LoadLittleEndian<uint32_t>(bytes.data() + at);
}

TEST(VXDBPFFormat, NewHeaderIsTheEmptyPackageLayout) {
    const auto bytes = Encode(nVXDBPFFormat::MakeNewHeader(3, 4));
    EXPECT_EQ(0, std::memcmp(bytes.data(), "DBPF", 4));
    // These words cover bytes 4 to 63: version 1.1 first, then the two arguments, 7 at +32 and key
    // type 1 at +60, with zero elsewhere. Entry i belongs at 4 + 4 * i, so the 7 at i = 7 lands on
    // +32.
    const uint32_t expected[] = {1, 1, 3, 4, 0, 0, 0, 7, 0, 0, 0, 0, 0, 0, 1};
    for (uint32_t i = 0; i < 15; ++i) {
        SCOPED_TRACE(4 + 4 * i);
        EXPECT_EQ(expected[i], WordAt(bytes, 4 + 4 * i));
    }
    for (uint32_t at = 64; at < 96; ++at) {
        EXPECT_EQ(0, bytes[at]);
    }
    EXPECT_TRUE(nVXDBPFFormat::VerifyHeaderRecordIntegrity(nVXDBPFFormat::MakeNewHeader(0, 0), 96));
}

TEST(VXDBPFFormat, DecodeReadsEveryFieldAndKeepsReservedBytes) {
    std::array<uint8_t, 96> bytes{};
    for (uint32_t i = 0; i < 16; ++i) {
        // Every word gets its own value, so a field read from a neighbour's offset shows up: word
        // 5 sits at +20 and holds 0x01020305.
        StoreLittleEndian(0x01020300u + i, bytes.data() + 4 * i);
    }
    // The version has to be above 1.0, or the decoder would ignore the word at +60 and report key
    // type 1 instead of 0x0102030F.
    StoreLittleEndian(1u, bytes.data() + 4);
    StoreLittleEndian(1u, bytes.data() + 8);
    for (uint32_t at = 64; at < 96; ++at) {
        // The odd factor gives 32 different bytes even after the cut to 8 bits (64 * 7 = 448
        // becomes 192), so a shifted reserved byte breaks the round trip.
        bytes[at] = static_cast<uint8_t>(at * 7);
    }
    tVXDBPFHeader header;
    nVXDBPFFormat::DecodeHeader(bytes.data(), header);
    EXPECT_EQ(0x01020300u, header.magic);
    EXPECT_EQ(0x01020305u, header.spareWord20);
    EXPECT_EQ(0x01020308u, header.spareWord32);
    EXPECT_EQ(0x01020309u, header.indexEntryCount);
    EXPECT_EQ(0x0102030Eu, header.holeTableSize);
    EXPECT_EQ(0x0102030Fu, header.keyType);
    EXPECT_EQ(bytes, Encode(header));
}

TEST(VXDBPFFormat, KeyTypeWordIsReadOnlyAboveVersionOneZero) {
    struct Case {
        const char* name;
        uint32_t major;
        uint32_t minor;
        uint32_t expectedKeyType;
    };
    const Case kCases[] = {
        {"1.0 ignores +60", 1, 0, 1},
        {"0.5 ignores +60", 0, 5, 1},
        {"1.1 reads +60", 1, 1, 2},
        {"2.0 reads +60", 2, 0, 2},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tVXDBPFHeader written = nVXDBPFFormat::MakeNewHeader(0, 0);
        written.majorVersion = c.major;
        written.minorVersion = c.minor;
        // 2 differs from the fallback of 1, so the result shows whether the stored word was used.
        written.keyType = 2;
        tVXDBPFHeader read;
        nVXDBPFFormat::DecodeHeader(Encode(written).data(), read);
        EXPECT_EQ(c.expectedKeyType, read.keyType);
    }
}

TEST(VXDBPFFormat, HeaderCheckRefusesEachBadField) {
    constexpr uint64_t kLength = 1000;
    struct Case {
        const char* name;
        void (*change)(tVXDBPFHeader&);
        P problem;
    };
    // The count limit lies between 134217726 and 134217727, which is 2^27 - 1. An offset equal to
    // the file length is refused even with size 0, while a table may end exactly there: 900 + 100
    // = 1000 passes and 900 + 101 does not.
    const Case kCases[] = {
        {"new header", [](tVXDBPFHeader&) {}, P::kNone},
        {"BUSY stamp", [](tVXDBPFHeader& h) { h.magic = nVXDBPFFormat::kBusyMagic; }, P::kBadMagic},
        {"major 2", [](tVXDBPFHeader& h) { h.majorVersion = 2; }, P::kBadMajorVersion},
        {"major 0", [](tVXDBPFHeader& h) { h.majorVersion = 0; }, P::kNone},
        {"index count 134217726", [](tVXDBPFHeader& h) { h.indexEntryCount = 134217726; }, P::kNone},
        {"index count 134217727", [](tVXDBPFHeader& h) { h.indexEntryCount = 134217727; },
         P::kIndexCountTooLarge},
        {"index offset at the end", [](tVXDBPFHeader& h) { h.indexOffset = 1000; }, P::kIndexOffsetPastEnd},
        {"index ending at the end",
         [](tVXDBPFHeader& h) {
             h.indexOffset = 900;
             h.indexSize = 100;
         },
         P::kNone},
        {"index ending past the end",
         [](tVXDBPFHeader& h) {
             h.indexOffset = 900;
             h.indexSize = 101;
         },
         P::kIndexEndPastEnd},
        {"index size that wraps",
         [](tVXDBPFHeader& h) {
             // In 32 bits 100 + 0xFFFFFFF0 wraps to 84, which would look well inside 1000 bytes,
             // so the end must be computed in a wider type.
             h.indexOffset = 100;
             h.indexSize = 0xFFFFFFF0;
         },
         P::kIndexEndPastEnd},
        {"hole count 134217727", [](tVXDBPFHeader& h) { h.holeCount = 134217727; }, P::kHoleCountTooLarge},
        {"hole table at the end", [](tVXDBPFHeader& h) { h.holeTableOffset = 1000; },
         P::kHoleTableOffsetPastEnd},
        {"hole table past the end",
         [](tVXDBPFHeader& h) {
             h.holeTableOffset = 996;
             h.holeTableSize = 8;
         },
         P::kHoleTableEndPastEnd},
        {"key type 0", [](tVXDBPFHeader& h) { h.keyType = 0; }, P::kBadKeyType},
        {"key type 3", [](tVXDBPFHeader& h) { h.keyType = 3; }, P::kBadKeyType},
        {"key type 2", [](tVXDBPFHeader& h) { h.keyType = 2; }, P::kNone},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tVXDBPFHeader header = nVXDBPFFormat::MakeNewHeader(0, 0);
        c.change(header);
        // Seeded with a problem, so a passing header shows that the check writes kNone and does
        // not just leave the output alone.
        P problem = P::kBadMagic;
        EXPECT_EQ(c.problem == P::kNone,
                  nVXDBPFFormat::VerifyHeaderRecordIntegrity(header, kLength, &problem));
        EXPECT_EQ(c.problem, problem);
    }
}

TEST(VXDBPFFormat, BusyStampOnDiskFailsTheCheck) {
    auto bytes = Encode(nVXDBPFFormat::MakeNewHeader(0, 0));
    std::memcpy(bytes.data(), "BUSY", 4);
    tVXDBPFHeader header;
    nVXDBPFFormat::DecodeHeader(bytes.data(), header);
    EXPECT_EQ(nVXDBPFFormat::kBusyMagic, header.magic);
    EXPECT_FALSE(nVXDBPFFormat::VerifyHeaderRecordIntegrity(header, 96));
}

TEST(VXDBPFFormat, HoleTableCheckAfterReading) {
    constexpr uint64_t kLength = 1000;
    struct Case {
        const char* name;
        uint32_t count;
        uint32_t offset;
        uint32_t size;
        P problem;
    };
    // Offset 0 is accepted with no holes, but a table with entries may not start inside the
    // 96-byte header. The count is held against whole entries of 8 bytes: 16 / 8 = 2 is too few
    // for 3 holes, while 23 / 8 rounds down to 2 and matches.
    const Case kCases[] = {
        {"no holes, offset 0", 0, 0, 0, P::kNone},
        {"two holes after the header", 2, 96, 16, P::kNone},
        {"table at offset 1", 1, 1, 8, P::kHoleTableInHeader},
        {"table at offset 95", 1, 95, 8, P::kHoleTableInHeader},
        {"entries at offset 0", 1, 0, 8, P::kHoleTableInHeader},
        {"table at the end", 1, 1000, 8, P::kHoleTableOffsetPastEnd},
        {"count above size / 8", 3, 200, 16, P::kHoleCountMismatch},
        {"size rounded down", 2, 200, 23, P::kNone},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        tVXDBPFHeader header = nVXDBPFFormat::MakeNewHeader(0, 0);
        header.holeCount = c.count;
        header.holeTableOffset = c.offset;
        header.holeTableSize = c.size;
        P problem = P::kBadMagic;
        EXPECT_EQ(c.problem == P::kNone, nVXDBPFFormat::VerifyHoleTableIntegrity(header, kLength, &problem));
        EXPECT_EQ(c.problem, problem);
    }
}

TEST(VXDBPFFormat, RewriteClearsTimeStampsAndKeepsSpareWords) {
    tVXDBPFHeader header = nVXDBPFFormat::MakeNewHeader(0, 0);
    header.majorVersion = 0;
    header.firstTimeStamp = 111;
    header.secondTimeStamp = 222;
    header.spareWord20 = 5;
    header.spareWord32 = 9;
    header.reserved[3] = 0xAB;
    header.indexEntryCount = 12;
    // The call raises the version to 1.1, stores 7, 8 and key type 2, and zeroes the words at +24
    // and +28. The index count, spare words and reserved bytes stay as they were set above.
    nVXDBPFFormat::PrepareHeaderForWrite(header, 7, 8, 2);
    const auto bytes = Encode(header);
    EXPECT_EQ(1u, WordAt(bytes, 4));
    EXPECT_EQ(1u, WordAt(bytes, 8));
    EXPECT_EQ(7u, WordAt(bytes, 12));
    EXPECT_EQ(8u, WordAt(bytes, 16));
    EXPECT_EQ(5u, WordAt(bytes, 20));
    EXPECT_EQ(0u, WordAt(bytes, 24));
    EXPECT_EQ(0u, WordAt(bytes, 28));
    EXPECT_EQ(9u, WordAt(bytes, 32));
    EXPECT_EQ(12u, WordAt(bytes, 36));
    EXPECT_EQ(2u, WordAt(bytes, 60));
    EXPECT_EQ(0xAB, bytes[67]);
}

TEST(VXDBPFFormat, HoleTableRoundTripsLittleEndian) {
    const tVXDBPFHole holes[] = {{100, 8}, {0x01020304, 0x0A0B0C0D}};
    ivector<uint8_t> bytes;
    nVXDBPFFormat::EncodeHoleTable(std::begin(holes), std::end(holes), bytes);
    ASSERT_EQ(16u, bytes.size());
    // The second hole starts at byte 8 with its offset, and its size follows at byte 12, each with
    // the lowest byte first.
    EXPECT_EQ(0x04, bytes[8]);
    EXPECT_EQ(0x0D, bytes[12]);
    ivector<tVXDBPFHole> read;
    nVXDBPFFormat::DecodeHoleTable(bytes.data(), 2, read);
    ASSERT_EQ(2u, read.size());
    EXPECT_EQ(holes[0], read[0]);
    EXPECT_EQ(holes[1], read[1]);
}

// Key type 2 adds four bytes to an entry in both tables. An unsupported key type gives 0, so a
// caller must test for that before dividing by the size.
TEST(VXDBPFFormat, EntrySizesByKeyType) {
    EXPECT_EQ(20u, nVXDBPFFormat::IndexEntrySize(1));
    EXPECT_EQ(24u, nVXDBPFFormat::IndexEntrySize(2));
    EXPECT_EQ(0u, nVXDBPFFormat::IndexEntrySize(3));
    EXPECT_EQ(16u, nVXDBPFFormat::CompressedSetEntrySize(1));
    EXPECT_EQ(20u, nVXDBPFFormat::CompressedSetEntrySize(2));
    EXPECT_EQ(0u, nVXDBPFFormat::CompressedSetEntrySize(0));
}

} // namespace
