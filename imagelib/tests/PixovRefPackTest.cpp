/*
 * Tests the RefPack compressor and decompressor both as a pair and against blocks written out byte
 * by byte. Encode produces a block, REF_decode must restore the input, and Matches parses the same
 * block separately to show which commands the encoder chose. Hand-made blocks cover header forms
 * and damage that the encoder tests don't produce. Sizes are checked along with the data: the
 * decoder must report how much of the block it consumed, and guard bytes after the output show
 * whether it wrote too far.
 */
#include "imagelib/PixovRefPack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// The buffer is allocated at the bound from REF_maxEncodedSize and cut to the size returned, so
// callers can treat block.size() as the true end. Even empty input must give a non-empty block,
// because header and stop command are still written.
Bytes Encode(const Bytes& input) {
    Bytes block(REF_maxEncodedSize(input.size()));
    const uint32_t size = REF_encode(block.data(), input.data(), static_cast<uint32_t>(input.size()));
    EXPECT_GT(size, 0u);
    EXPECT_LE(size, block.size());
    block.resize(size);
    return block;
}

// One match command of an encoded block.
struct sMatch {
    // Size of the command itself, 2, 3 or 4, without the literals that follow it.
    size_t commandBytes;
    size_t length;
    // Counted back from the write position, so 1 means the byte just written. It may be smaller
    // than length, in which case the match repeats its own output.
    size_t distance;
};

// Walks the commands of a well-formed block and lists its matches.
std::vector<sMatch> Matches(const Bytes& block) {
    std::vector<sMatch> matches;
    // Bit 0x80 marks a 4-byte size field instead of 3 bytes, after two header bytes. The extra
    // size field of headers 0x11 and 0x91 isn't skipped, so this works only for blocks without
    // one.
    size_t at = (block[0] & 0x80) ? 6 : 5;
    while (at < block.size()) {
        const uint8_t b = block[at];
        if (b < 0x80) {
            // Length 3 to 10, distance 1 to 1024, up to 3 literals. Bytes 0x13 0x02 give length 4
            // + 3 = 7, distance 2 + 1 = 3 and 3 literals.
            matches.push_back({2, size_t((b >> 2) & 7) + 3, (size_t(b & 0x60) << 3 | block[at + 1]) + 1});
            at += 2 + (b & 3);
        } else if (b < 0xC0) {
            // Length 4 to 67, distance 1 to 16384. The literal count sits in the top two bits of
            // the second byte, not in the first.
            matches.push_back({3, size_t(b & 0x3F) + 4, (size_t(block[at + 1] & 0x3F) << 8 | block[at + 2]) + 1});
            at += 3 + (block[at + 1] >> 6);
        } else if (b < 0xE0) {
            // Length 5 to 1028, from 10 bits split between the first and fourth byte. Bit 0x10 is
            // bit 16 of the distance, which can therefore reach 131072.
            matches.push_back({4, (size_t(b & 0x0C) << 6 | block[at + 3]) + 5,
                               (size_t(b & 0x10) << 12 | size_t(block[at + 1]) << 8 | block[at + 2]) + 1});
            at += 4 + (b & 3);
        } else if (b < 0xFC) {
            // A pure literal run holds multiples of 4 bytes, from 4 for 0xE0 to 112 for 0xFB. It
            // adds no match.
            at += 1 + ((b & 0x1F) + 1) * 4;
        } else {
            at += 1 + (b & 3);
            EXPECT_EQ(at, block.size()) << "stop command before the end";
            break;
        }
    }
    return matches;
}

Bytes ShapeLikePixels(uint32_t seed, size_t side) {
    // 32-bit pixels of a sprite: flat transparent border, a shaded body with a few noisy bits.
    std::mt19937 random(seed);
    Bytes bytes;
    for (size_t y = 0; y < side; ++y) {
        for (size_t x = 0; x < side; ++x) {
            // x - side / 2 wraps around for the left half, but unsigned arithmetic still gives the
            // right square: for side 96 and x = 0 it is 48 * 48 = 2304, above the limit of 9216 /
            // 5 = 1843, so the pixel is border.
            const bool inside = (x - side / 2) * (x - side / 2) + (y - side / 2) * (y - side / 2) < side * side / 5;
            const uint8_t noise = static_cast<uint8_t>(random() % 4);
            bytes.push_back(inside ? 255 : 0);
            bytes.push_back(inside ? static_cast<uint8_t>(x * 2 + noise) : 0);
            bytes.push_back(inside ? static_cast<uint8_t>(y * 3) : 0);
            bytes.push_back(inside ? static_cast<uint8_t>(90 + (x ^ y) % 8) : 0);
        }
    }
    return bytes;
}

TEST(PixovRefPack, ShortInputIsLiteralsOnly) {
    const Bytes input = {'a', 'b', 'c', 'd', 'e'};
    // Literal runs come in fours, so five bytes split into a run of 4 (0xE0) and a stop command
    // carrying the last one (0xFC + 1).
    const Bytes expected = {0x10, 0xFB, 0x00, 0x00, 0x05, 0xE0, 'a', 'b', 'c', 'd', 0xFD, 'e'};
    EXPECT_EQ(Encode(input), expected);
}

TEST(PixovRefPack, RunOfEqualBytesIsOneLongMatch) {
    // 1 + 95 + 4 = 100. A length of 95 exceeds the 67 of the 3-byte command, hence the 4-byte
    // form.
    const Bytes input(100, 0x5A);
    const Bytes expected = {0x10, 0xFB, 0x00, 0x00, 0x64,                // header, 100 bytes
                            0xC1, 0x00, 0x00, 95 - 5, 0x5A,              // 1 literal, 95 bytes at distance 1
                            0xE0, 0x5A, 0x5A, 0x5A, 0x5A,                // the last 4 bytes as literals
                            0xFC};
    EXPECT_EQ(Encode(input), expected);
}

TEST(PixovRefPack, TinyInputsHaveNoMatches) {
    for (size_t size = 0; size <= 7; ++size) {
        SCOPED_TRACE(size);
        const Bytes input(size, 7);
        const Bytes block = Encode(input);
        EXPECT_TRUE(Matches(block).empty());
        // The extra byte is a guard: the decoder is told only size, so 0xEE must survive.
        Bytes output(size + 1, 0xEE);
        uint32_t consumed = 0;
        EXPECT_EQ(REF_decode(output.data(), size, block.data(), block.size(), &consumed), int64_t(size));
        EXPECT_EQ(consumed, block.size());
        EXPECT_EQ(Bytes(output.begin(), output.begin() + size), input);
        EXPECT_EQ(output[size], 0xEE);
    }
}

TEST(PixovRefPack, CorpusRoundTripsWithShortestCommands) {
    std::mt19937 random(3);
    // Random bytes hardly compress, which puts the bound from REF_maxEncodedSize to the test.
    Bytes randomBytes(70000);
    for (auto& byte : randomBytes) {
        byte = static_cast<uint8_t>(random());
    }
    std::string text;
    for (int i = 0; i < 3000; ++i) {
        text += "<key>Shape" + std::to_string(i % 37) + "</key><integer>" + std::to_string(i * 7 % 1000) + "</integer>\n";
    }
    // Far repeats: a random stretch repeated beyond 16 KiB and near the 131071-byte window.
    Bytes far(randomBytes.begin(), randomBytes.begin() + 20000);
    far.resize(140000, 0);
    // This copy lies 37000 bytes after its source, beyond the 16384 reach of the 3-byte command,
    // so matching it takes 4-byte commands.
    std::copy(randomBytes.begin(), randomBytes.begin() + 3000, far.begin() + 20000 + 17000);
    // The source at offset 100 is 130900 bytes back, and its earlier copy at 37100 is 93900 back.
    // The 1100 bytes also exceed the 1028 that one match can carry.
    std::copy(randomBytes.begin() + 100, randomBytes.begin() + 1200, far.begin() + 131000);
    Bytes periodic;
    for (int i = 0; i < 5000; ++i) {
        periodic.push_back(static_cast<uint8_t>("abcab"[i % 5]));
    }
    const struct {
        const char* name;
        Bytes input;
    } cases[] = {
        {"pixels", ShapeLikePixels(1, 96)},
        {"large pixels", ShapeLikePixels(2, 300)},
        {"random", randomBytes},
        {"text", Bytes(text.begin(), text.end())},
        {"far repeats", far},
        {"periodic", periodic},
        {"zeros", Bytes(300000, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes block = Encode(c.input);
        ASSERT_EQ(REF_is(block.data(), block.size()), 1);
        Bytes output(c.input.size());
        uint32_t consumed = 0;
        ASSERT_EQ(REF_decode(output.data(), output.size(), block.data(), block.size(), &consumed),
                  int64_t(c.input.size()));
        EXPECT_EQ(consumed, block.size());
        EXPECT_EQ(output, c.input);
        for (const sMatch& match : Matches(block)) {
            // Each match uses the shortest command that can carry it.
            const size_t shortest = (match.distance <= 1024 && match.length <= 10)    ? 2
                                    : (match.distance <= 16384 && match.length <= 67) ? 3
                                                                                      : 4;
            ASSERT_EQ(match.commandBytes, shortest) << match.length << " at " << match.distance;
            // One less than the 131072 the distance field could express; the encoder is held to
            // this smaller window.
            ASSERT_LE(match.distance, 131071u);
        }
    }
}

TEST(PixovRefPack, InputAboveThreeByteSizesUsesLongHeader) {
    // 16777216 is 0x01000000, the first size that doesn't fit three bytes. One byte less must
    // still give the short header, as the last check shows.
    const Bytes input(16777216, 1);
    const Bytes block = Encode(input);
    EXPECT_EQ(block[0], 0x90);
    EXPECT_EQ(block[1], 0xFB);
    EXPECT_EQ(Bytes(block.begin() + 2, block.begin() + 6), (Bytes{0x01, 0x00, 0x00, 0x00}));
    Bytes output(input.size());
    ASSERT_EQ(REF_decode(output.data(), output.size(), block.data(), block.size()), int64_t(input.size()));
    EXPECT_EQ(output, input);
    EXPECT_EQ(Encode(Bytes(16777215, 1))[0], 0x10);
}

TEST(PixovRefPack, DecodesEveryHeaderAndCommandForm) {
    // "xyz" with 7 bytes at distance 3 (2-byte command), a 4-byte literal run, 6 bytes at distance 4
    // (3-byte command), one literal with 5 bytes at distance 8 (4-byte command), the stop command with 2
    // literals.
    const Bytes body = {0x13, 0x02, 'x', 'y', 'z',  // 3 literals, 7 bytes at distance 3
                        0xE0, '1', '2', '3', '4',                // literal run of 4
                        0x80 | (6 - 4), 0x00, 0x03,              // 6 bytes at distance 4
                        0xC1, 0x00, 0x07, 0x00, '!',             // 1 literal, 5 bytes at distance 8
                        0xFE, '.', '.'};
    // After "xyzxyzxyzx", "1234", "123412" and "!" there are 21 bytes. Distance 8 then points at
    // offset 13, the 4 that ends the literal run, and copies "41234". The two stop literals bring
    // the total to 28.
    const std::string expected = "xyzxyzxyzx1234123412!41234..";
    const struct {
        const char* name;
        Bytes header;
    } headers[] = {
        {"short", {0x10, 0xFB, 0x00, 0x00, 28}},
        {"short with extra size", {0x11, 0xFB, 0xAA, 0xBB, 0xCC, 0x00, 0x00, 28}},
        {"long", {0x90, 0xFB, 0x00, 0x00, 0x00, 28}},
        {"long with extra size", {0x91, 0xFB, 1, 2, 3, 4, 0x00, 0x00, 0x00, 28}},
    };
    for (const auto& h : headers) {
        SCOPED_TRACE(h.name);
        Bytes block = h.header;
        block.insert(block.end(), body.begin(), body.end());
        EXPECT_EQ(REF_is(block.data(), block.size()), 1);
        // Larger than the 28 decoded bytes, so the result must come from the header's size and not
        // from the room available.
        Bytes output(64, 0);
        uint32_t consumed = 0;
        ASSERT_EQ(REF_decode(output.data(), output.size(), block.data(), block.size(), &consumed), 28);
        EXPECT_EQ(consumed, block.size());
        EXPECT_EQ(std::string(output.begin(), output.begin() + 28), expected);
        EXPECT_EQ(output[28], 0) << "wrote past the decoded size";
    }
}

TEST(PixovRefPack, RecognisesOnlyTheFourHeaders) {
    const struct {
        Bytes bytes;
        int32_t expected;
    } cases[] = {
        {{0x10, 0xFB}, 1}, {{0x11, 0xFB}, 1}, {{0x90, 0xFB}, 1}, {{0x91, 0xFB}, 1},
        {{0x12, 0xFB}, 0}, {{0x10, 0xFA}, 0}, {{0xFB, 0x10}, 0}, {{0x10}, 0}, {{}, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(REF_is(c.bytes.data(), c.bytes.size()), c.expected);
    }
    // A null block must give 0 even when the size claims two bytes.
    EXPECT_EQ(REF_is(nullptr, 2), 0);
}

TEST(PixovRefPack, RefusesDamagedBlocks) {
    // Each block breaks one rule. In "match before the output", 0x01 0x01 asks for distance 2 when
    // a single literal has been written. In "long match past the output", the length is 255 + 5 =
    // 260 against a declared size of 9 and 16 bytes of room.
    const struct {
        const char* name;
        Bytes block;
        size_t outputSize;
    } cases[] = {
        {"not a header", {0x12, 0xFB, 0, 0, 1, 0xFD, 'a'}, 16},
        {"header cut short", {0x10, 0xFB, 0, 0}, 16},
        {"no stop command", {0x10, 0xFB, 0, 0, 4, 0xE0, 'a', 'b', 'c', 'd'}, 16},
        {"literals past the block", {0x10, 0xFB, 0, 0, 3, 0xFF, 'a', 'b'}, 16},
        {"command cut short", {0x10, 0xFB, 0, 0, 10, 0xC0, 0x00}, 16},
        {"match before the output", {0x10, 0xFB, 0, 0, 5, 0x01, 0x01, 'a', 0xFC}, 16},
        {"more than the header says", {0x10, 0xFB, 0, 0, 2, 0xFF, 'a', 'b', 'c'}, 16},
        {"fewer than the header says", {0x10, 0xFB, 0, 0, 5, 0xFD, 'a'}, 16},
        {"size above the output", {0x10, 0xFB, 0, 0, 20, 0xFC}, 16},
        {"long match past the output", {0x10, 0xFB, 0, 0, 9, 0xC1, 0x00, 0x00, 0xFF, 'a', 0xFC}, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes output(c.outputSize, 0);
        // An arbitrary marker: on failure the decoder must leave the caller's value untouched.
        uint32_t consumed = 12345;
        EXPECT_EQ(REF_decode(output.data(), output.size(), c.block.data(), c.block.size(), &consumed),
                  kRefDamaged);
        EXPECT_EQ(consumed, 12345u);
    }
    uint32_t consumed = 99;
    // An empty block isn't damaged: it decodes to 0 bytes, and consumed is set to 0, replacing the
    // 99.
    EXPECT_EQ(REF_decode(nullptr, 0, nullptr, 0, &consumed), 0);
    EXPECT_EQ(consumed, 0u);
}

} // namespace
