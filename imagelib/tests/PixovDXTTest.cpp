/*
 * Exercises the DXT coder on streams built byte by byte, on random blocks compared with libsquish,
 * and on the encoder's own output. The helpers fix the layout the cases rely on: an 8-byte header,
 * then compressed blocks, against four-byte pixels (alpha, red, green, blue) stored block after
 * block, 64 bytes each. Decoding cases append block bytes to a header and decode the result;
 * encoding cases inspect header and colour bytes and mostly decode the stream back. The cases
 * share no state, so their order does not matter.
 */
#include "imagelib/PixovDXT.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Builds the small header form, whose size is three big-endian bytes: 80 becomes 00 00 50. A size
// of 16777216 or more would lose its top bits here.
Bytes Header(uint8_t kind, uint32_t size, uint8_t flags) {
    return {kind, 0xFB, uint8_t(size >> 16), uint8_t(size >> 8), uint8_t(size), flags, 0, 0};
}

// The buffer starts zeroed and the check does not stop the test, so after a failed decode the
// caller still gets size bytes to compare.
Bytes Decode(const Bytes& stream, size_t size, uint32_t* consumed = nullptr) {
    Bytes pixels(size);
    EXPECT_EQ(DXT_decode(pixels.data(), pixels.size(), stream.data(), stream.size(), consumed), int64_t(size));
    return pixels;
}

// Block-order pixels of one block with the given colours (alpha, red, green, blue).
Bytes Block(const std::vector<std::array<uint8_t, 4>>& colours) {
    Bytes pixels;
    for (size_t i = 0; i < 16; ++i) {
        // The list repeats over the sixteen pixels, so two colours alternate between even and odd
        // pixels. An empty list would divide by zero.
        const auto& c = colours[i % colours.size()];
        pixels.insert(pixels.end(), c.begin(), c.end());
    }
    return pixels;
}

// Both colour readers look just past the header, at the first block, and take the low byte first,
// so they suit kind 0x18 but not the big-endian kind 0x28.
uint16_t Colour0(const Bytes& stream) { return uint16_t(stream[8] | stream[9] << 8); }
uint16_t Colour1(const Bytes& stream) { return uint16_t(stream[10] | stream[11] << 8); }

// The high bit of the first byte marks the large header form, so 0x18 and 0x98 name the same kind
// of block. The last three rows fail for a wrong second byte or an unknown first byte. The
// kind-specific checks answer 100 on a match, not 1.
TEST(PixovDXT, RecognisesTheEightIds) {
    const struct {
        uint8_t first;
        uint8_t second;
        int32_t any, dxt3, dxt5, dxt1b;
    } cases[] = {
        {0x18, 0xFB, 1, 0, 0, 0},   {0x98, 0xFB, 1, 0, 0, 0},   {0x1A, 0xFB, 1, 100, 0, 0},
        {0x9A, 0xFB, 1, 100, 0, 0}, {0x1C, 0xFB, 1, 0, 100, 0}, {0x9C, 0xFB, 1, 0, 100, 0},
        {0x28, 0xFB, 1, 0, 0, 100}, {0xA8, 0xFB, 1, 0, 0, 100}, {0x1A, 0xFA, 0, 0, 0, 0},
        {0x1B, 0xFB, 0, 0, 0, 0},   {0x10, 0xFB, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.first));
        const uint8_t id[2] = {c.first, c.second};
        EXPECT_EQ(DXT_is(id, 2), c.any);
        EXPECT_EQ(DXT3_is(id, 2), c.dxt3);
        EXPECT_EQ(DXT5_is(id, 2), c.dxt5);
        EXPECT_EQ(DXT1B_is(id, 2), c.dxt1b);
        EXPECT_EQ(DXT_is(id, 1), 0);
    }
}

TEST(PixovDXT, EqualColoursDecodeInThreeColourMode) {
    // colour0 = colour1 = pure red; indices 0, 1, 2, 3 in each row.
    Bytes stream = Header(0x18, 64, 0);
    // 0xE4 is 11 10 01 00 in binary and the leftmost pixel uses the lowest two bits. Equal colours
    // select the three-colour mode, where index 2 is the mean of the two, here red again, and
    // index 3 is black with alpha 0.
    const Bytes block = {0x00, 0xF8, 0x00, 0xF8, 0xE4, 0xE4, 0xE4, 0xE4};
    stream.insert(stream.end(), block.begin(), block.end());
    const Bytes pixels = Decode(stream, 64);
    for (int row = 0; row < 4; ++row) {
        for (int x = 0; x < 3; ++x) {
            EXPECT_EQ(Bytes(pixels.begin() + row * 16 + x * 4, pixels.begin() + row * 16 + x * 4 + 4),
                      (Bytes{255, 255, 0, 0}));
        }
        EXPECT_EQ(Bytes(pixels.begin() + row * 16 + 12, pixels.begin() + row * 16 + 16), (Bytes{0, 0, 0, 0}));
    }
}

TEST(PixovDXT, DecodesLayoutsAndInterpolationsOfEachKind) {
    // colour0 = 5:6:5 (31, 0, 0), colour1 = (0, 63, 0); the first row holds indices 0, 1, 2, 3.
    const Bytes colour = {0x00, 0xF8, 0xE0, 0x07, 0xE4, 0, 0, 0};
    // The big-endian kind swaps the bytes of each colour and takes the leftmost pixel from the top
    // bits, so the same row of indices is 0x1B (00 01 10 11) instead of 0xE4.
    const Bytes colourBig = {0xF8, 0x00, 0x07, 0xE0, 0x1B, 0, 0, 0};
    // Indices 2 and 3 mix the colours in eighths, 5 to 3 and 3 to 5: 255 x 5 / 8 gives 159 and 255
    // x 3 / 8 gives 95, both rounded down.
    const Bytes expectedRow = {255, 255, 0, 0, 255, 0, 255, 0, 255, 159, 95, 0, 255, 95, 159, 0};
    Bytes dxt1 = Header(0x18, 64, 0);
    dxt1.insert(dxt1.end(), colour.begin(), colour.end());
    Bytes dxt1b = Header(0x28, 64, 0);
    dxt1b.insert(dxt1b.end(), colourBig.begin(), colourBig.end());
    for (const Bytes* stream : {&dxt1, &dxt1b}) {
        const Bytes pixels = Decode(*stream, 64);
        EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 16), expectedRow);
    }
    // 1:5:5:5 colours: bits 0-4 red, 5-9 green, 10-14 blue; 0x7C00 is pure blue, 0x001F pure red.
    Bytes dxt1555 = Header(0x18, 64, 0x04);
    dxt1555.insert(dxt1555.end(), {0x00, 0x7C, 0x1F, 0x00, 0x04, 0, 0, 0});
    const Bytes pixels1555 = Decode(dxt1555, 64);
    EXPECT_EQ(Bytes(pixels1555.begin(), pixels1555.begin() + 8), (Bytes{255, 0, 0, 255, 255, 255, 0, 0}));

    // DXT3: alpha nibbles 0..15 in pixel order; DXT5: 0 and 255 with codes 0..7 in the first 8 pixels.
    Bytes dxt3 = Header(0x1A, 64, 0);
    // The low nibble belongs to the earlier pixel, so 0x10 holds 0 and then 1. Multiplying a
    // nibble by 17 takes 15 to 255.
    dxt3.insert(dxt3.end(), {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE});
    dxt3.insert(dxt3.end(), colour.begin(), colour.end());
    const Bytes pixels3 = Decode(dxt3, 64);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(pixels3[i * 4], i * 17);
    }
    Bytes dxt5 = Header(0x1C, 64, 0);
    dxt5.insert(dxt5.end(), {255, 0, 0x88, 0xC6, 0xFA, 0, 0, 0});  // codes 0, 1, ..., 7, then 0
    dxt5.insert(dxt5.end(), colour.begin(), colour.end());
    const Bytes pixels5 = Decode(dxt5, 64);
    // With the first alpha above the second, codes 2 to 7 step down in sevenths, rounded to
    // nearest: code 2 is 6 x 255 / 7 = 218.6, so 219, and code 7 is 255 / 7 = 36.4, so 36.
    const int alphas[8] = {255, 0, 219, 182, 146, 109, 73, 36};
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(pixels5[i * 4], alphas[i]) << i;
    }
    EXPECT_EQ(Bytes(pixels5.begin() + 1, pixels5.begin() + 4), (Bytes{255, 0, 0}));
}

TEST(PixovDXT, AgreesWithLibsquishOnRandomBlocks) {
    std::mt19937 random(5);
    const struct {
        uint8_t kind;
        int squishFlags;
        size_t blockBytes;
    } kinds[] = {{0x18, squish::kDxt1, 8}, {0x1A, squish::kDxt3, 16}, {0x1C, squish::kDxt5, 16}};
    for (const auto& kind : kinds) {
        SCOPED_TRACE(int(kind.kind));
        constexpr size_t kBlocks = 2000;
        Bytes stream = Header(kind.kind, kBlocks * 64, 0);
        for (size_t i = 0; i < kBlocks * kind.blockBytes; ++i) {
            stream.push_back(static_cast<uint8_t>(random()));
        }
        uint32_t consumed = 0;
        const Bytes pixels = Decode(stream, kBlocks * 64, &consumed);
        EXPECT_EQ(consumed, kBlocks * kind.blockBytes);
        for (size_t b = 0; b < kBlocks; ++b) {
            const uint8_t* block = &stream[8 + b * kind.blockBytes];
            const uint8_t* colourBlock = block + kind.blockBytes - 8;
            uint8_t rgba[64];
            squish::Decompress(rgba, block, kind.squishFlags);
            const uint16_t c0 = uint16_t(colourBlock[0] | colourBlock[1] << 8);
            const uint16_t c1 = uint16_t(colourBlock[2] | colourBlock[3] << 8);
            for (int i = 0; i < 16; ++i) {
                // Each index byte covers one row, two bits per pixel from the low end: pixel 6 is
                // bits 4 and 5 of the second index byte.
                const int index = (colourBlock[4 + i / 4] >> (2 * (i % 4))) & 3;
                // libsquish interpolates in thirds and reads DXT3 and DXT5 colours in four-colour mode:
                // only the endpoints, and the three-colour mode of DXT1, are the same computation.
                const bool comparable = index < 2 || (kind.kind == 0x18 && c0 <= c1);
                const uint8_t* ours = &pixels[b * 64 + i * 4];
                for (int c = 0; c < 3 && comparable; ++c) {
                    // Alpha comes first here and last in libsquish, hence the shifted offsets. A
                    // difference of 1 is allowed for rounding.
                    ASSERT_LE(std::abs(int(ours[1 + c]) - int(rgba[i * 4 + c])), 1) << "block " << b << " pixel " << i;
                }
                // Alpha in the 16-byte kinds has its own 8 bytes and does not depend on the colour
                // interpolation, so it is compared at every pixel.
                if (comparable || kind.kind != 0x18) {
                    ASSERT_LE(std::abs(int(ours[0]) - int(rgba[i * 4 + 3])), 1) << "block " << b << " pixel " << i;
                }
            }
        }
    }
}

TEST(PixovDXT, WritesOnlyTheDecodedSizeAndCountsBlockBytes) {
    // 80 bytes: one whole block and 16 bytes of the next.
    for (const uint8_t kind : {uint8_t{0x18}, uint8_t{0x1C}}) {
        SCOPED_TRACE(int(kind));
        const size_t blockBytes = kind == 0x18 ? 8 : 16;
        Bytes stream = Header(kind, 80, 0);
        stream.resize(8 + 2 * blockBytes, 0x55);
        // The buffer is larger than the 80 bytes passed as its size, so a write past the end shows
        // up as a changed 0xEE.
        Bytes pixels(128, 0xEE);
        uint32_t consumed = 0;
        EXPECT_EQ(DXT_decode(pixels.data(), 80, stream.data(), stream.size(), &consumed), 80);
        // The partial second block counts in full, without the header: 16 bytes in total for 0x18
        // and 32 for 0x1C, although only its first row of pixels is written.
        EXPECT_EQ(consumed, 2 * blockBytes);
        EXPECT_NE(pixels[79], 0xEE);
        EXPECT_TRUE(std::all_of(pixels.begin() + 80, pixels.end(), [](uint8_t v) { return v == 0xEE; }));
    }
    // Starting from 7 shows that an empty picture stores a 0 and does not leave the count alone. A
    // null output is accepted when the size is 0.
    uint32_t consumed = 7;
    EXPECT_EQ(DXT_decode(nullptr, 0, Header(0x18, 0, 0).data(), 8, &consumed), 0);
    EXPECT_EQ(consumed, 0u);
}

TEST(PixovDXT, RefusesShortStreamsAndSmallOutputs) {
    Bytes full = Header(0x1A, 128, 0);
    full.resize(8 + 32, 0);
    Bytes large = {0x98, 0xFB, 0x00, 0x00, 0x00, 0x40, 0, 0};
    large.resize(16, 0);
    Bytes pixels(256);
    // This accepted call is the baseline for the refusals after it: one byte missing from the
    // second block, one byte of output too few, a header cut at 7 bytes, and no stream at all.
    EXPECT_EQ(DXT_decode(pixels.data(), 128, full.data(), full.size()), 128);
    EXPECT_EQ(DXT_decode(pixels.data(), 128, full.data(), full.size() - 1), kDxtDamaged);
    EXPECT_EQ(DXT_decode(pixels.data(), 127, full.data(), full.size()), kDxtDamaged);
    EXPECT_EQ(DXT_decode(pixels.data(), 128, full.data(), 7), kDxtDamaged);
    EXPECT_EQ(DXT_decode(pixels.data(), 128, nullptr, 0), kDxtDamaged);
    // In the large form bytes 2 to 5 hold the size, so 0x40 in byte 5 means 64 bytes and is not a
    // flag.
    EXPECT_EQ(DXT_decode(pixels.data(), 64, large.data(), large.size()), 64);
}

TEST(PixovDXT, UnpremultipliesWithClampAndSkipsClearPixels) {
    // Colour (255, 0, 0) for index 0, transparent black for index 3 (three-colour mode); DXT5 alpha
    // codes give 128 (index 0) and 0 (code 6).
    Bytes stream = Header(0x1C, 64, 0x08);
    // Two equal alphas select the mode in which code 6 is 0. 0x30 is 110 000 in binary: the lowest
    // three bits are pixel 0's code and the next three pixel 1's.
    stream.insert(stream.end(), {128, 128, 0x30, 0, 0, 0, 0, 0});  // pixel 0 code 0, pixel 1 code 6
    stream.insert(stream.end(), {0x00, 0xF8, 0x00, 0xF8, 0x0C, 0, 0, 0});  // pixel 1 index 3
    const Bytes pixels = Decode(stream, 64);
    EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 4), (Bytes{128, 255, 0, 0}));  // 255 x 255 / 128 clamps
    EXPECT_EQ(Bytes(pixels.begin() + 4, pixels.begin() + 8), (Bytes{0, 0, 0, 0}));
    // Without the flag the same stream keeps the stored colour.
    stream[5] = 0;
    EXPECT_EQ(Decode(stream, 64)[1], 255);
    // A colour below alpha scales up: 64 -> 64 x 255 / 128.
    Bytes grey = Header(0x1C, 64, 0x08);
    grey.insert(grey.end(), {128, 128, 0, 0, 0, 0, 0, 0});
    grey.insert(grey.end(), {0x08, 0x42, 0x08, 0x42, 0, 0, 0, 0});  // (8, 16, 8) -> 66, 65, 66
    const Bytes greyPixels = Decode(grey, 64);
    // 66 x 255 / 128 is 131.48 and 65 x 255 / 128 is 129.49.
    EXPECT_EQ(Bytes(greyPixels.begin() + 1, greyPixels.begin() + 4), (Bytes{131, 129, 131}));
    // Colour 0 stays 0 at low alpha.
    Bytes dark = Header(0x1C, 64, 0x08);
    dark.insert(dark.end(), {1, 1, 0, 0, 0, 0, 0, 0});
    dark.insert(dark.end(), {0x00, 0x00, 0x00, 0x00, 0, 0, 0, 0});
    const Bytes darkPixels = Decode(dark, 64);
    EXPECT_EQ(Bytes(darkPixels.begin(), darkPixels.begin() + 4), (Bytes{1, 0, 0, 0}));
}

TEST(PixovDXT, EncodesOneAndTwoColourBlocks) {
    const uint32_t none = 0;
    Bytes stream(16);
    // One colour: that colour and 0, all indices 0; black gives 0 and 0.
    EXPECT_EQ(DXT_encode(stream.data(), Block({{255, 255, 128, 0}}).data(), 64, &none), 16u);
    // Red 255 becomes 31 and green 128 becomes 32, so the colour is 31 << 11 | 32 << 5 = 0xFC00.
    EXPECT_EQ(Colour0(stream), 0xFC00);
    EXPECT_EQ(Colour1(stream), 0);
    EXPECT_EQ(Bytes(stream.begin() + 12, stream.end()), (Bytes{0, 0, 0, 0}));
    DXT_encode(stream.data(), Block({{255, 0, 0, 0}}).data(), 64, nullptr);
    EXPECT_EQ(Colour0(stream), 0);
    EXPECT_EQ(Colour1(stream), 0);
    // Equal colours put the block in three-colour mode, where index 3 would be transparent; index
    // 0 keeps black opaque.
    const Bytes black = Decode(stream, 64);
    EXPECT_EQ(Bytes(black.begin(), black.begin() + 4), (Bytes{255, 0, 0, 0}));

    // Two colours: alpha 63 marks transparency (three-colour mode, colour0 <= colour1), 64 does not.
    for (const uint8_t alpha : {uint8_t{63}, uint8_t{64}}) {
        SCOPED_TRACE(int(alpha));
        const Bytes pixels = Block({{255, 0, 0, 255}, {alpha, 255, 0, 0}});
        DXT_encode(stream.data(), pixels.data(), 64, nullptr);
        EXPECT_EQ(alpha < 64, Colour0(stream) <= Colour1(stream));
        const Bytes decoded = Decode(stream, 64);
        for (int i = 0; i < 16; ++i) {
            // The pixel with alpha 63 comes back opaque and in its own colour: here alpha only
            // decides the order of the two stored colours.
            const Bytes expected = i % 2 == 0 ? Bytes{255, 0, 0, 255} : Bytes{255, 255, 0, 0};
            EXPECT_EQ(Bytes(decoded.begin() + i * 4, decoded.begin() + i * 4 + 4), expected);
        }
    }
    // Three or more colours: alpha 63 keeps to the three-colour mode too.
    const Bytes ramp = Block({{63, 0, 0, 0}, {255, 80, 80, 80}, {255, 160, 160, 160}, {255, 248, 252, 248}});
    DXT_encode(stream.data(), ramp.data(), 64, nullptr);
    EXPECT_LE(Colour0(stream), Colour1(stream));
}

TEST(PixovDXT, EncodedRampStaysClose) {
    std::vector<std::array<uint8_t, 4>> colours;
    for (int i = 0; i < 16; ++i) {
        colours.push_back({255, uint8_t(40 + i * 8), uint8_t(200 - i * 6), uint8_t(90)});
    }
    const Bytes pixels = Block(colours);
    Bytes stream(16);
    DXT_encode(stream.data(), pixels.data(), 64, nullptr);
    EXPECT_GT(Colour0(stream), Colour1(stream));
    uint8_t rgba[64];
    squish::Decompress(rgba, stream.data() + 8, squish::kDxt1);
    for (int i = 0; i < 16; ++i) {
        for (int c = 0; c < 3; ++c) {
            // libsquish mixes in thirds, unlike this decoder, so the limit is loose. Red spans
            // 120, so four evenly spaced colours already leave up to 20 between a pixel and the
            // nearest one.
            EXPECT_LE(std::abs(int(rgba[i * 4 + c]) - int(pixels[i * 4 + 1 + c])), 24) << i;
        }
    }
}

TEST(PixovDXT, EncoderIdsLayoutsAndPartialBlocks) {
    std::mt19937 random(9);
    // 6 rows of 4 pixels: a whole block and a block of 2 rows.
    Bytes pixels(6 * 16);
    for (auto& v : pixels) {
        v = static_cast<uint8_t>(random());
    }
    // The 0xFF filling makes the zeros expected at bytes 22 and 23 prove a write. The second block
    // starts at byte 16, so its index bytes are 20 to 23, one per row.
    Bytes little(8 + 16, 0xFF);
    const uint32_t asked3 = kDxtFlagDxt3;
    EXPECT_EQ(DXT_encode(little.data(), pixels.data(), 96, &asked3), 24u);
    EXPECT_EQ(little[0], 0x18);  // the blocks written are DXT1 blocks
    EXPECT_EQ(little[5], 0x01);
    EXPECT_EQ(little[22], 0);  // the index bytes of the two missing rows
    EXPECT_EQ(little[23], 0);
    const uint32_t asked5 = kDxtFlagDxt5 | kDxtFlag1555;
    Bytes five(24);
    DXT_encode(five.data(), pixels.data(), 96, &asked5);
    EXPECT_EQ(five[0], 0x18);
    EXPECT_EQ(five[5], 0x00);  // the colours are 5:6:5 whatever was asked

    const uint32_t big = kDxtFlagBigEndian;
    Bytes bigStream(24);
    DXT_encode(bigStream.data(), pixels.data(), 96, &big);
    EXPECT_EQ(bigStream[0], 0x28);
    EXPECT_EQ(bigStream[5], 0x00);
    EXPECT_EQ(Decode(bigStream, 96), Decode(little, 96));
    EXPECT_EQ(bigStream[8], little[9]);
    EXPECT_EQ(bigStream[9], little[8]);
}

TEST(PixovDXT, HeaderFormDependsOnSize) {
    // The switch to the large form comes above 16000000, below the 16777215 that three bytes could
    // hold, so both sides of it are tried.
    for (const uint32_t size : {16000000u, 16000001u}) {
        SCOPED_TRACE(size);
        const Bytes pixels(size, 0x80);
        Bytes stream(8 + 8 * DXT_blockCount(size));
        EXPECT_EQ(DXT_encode(stream.data(), pixels.data(), size, nullptr), stream.size());
        const bool large = size > 16000000;
        EXPECT_EQ(stream[0], large ? 0x98 : 0x18);
        EXPECT_EQ(stream[1], 0xFB);
        const uint32_t stored = large ? uint32_t(stream[2]) << 24 | stream[3] << 16 | stream[4] << 8 | stream[5]
                                      : uint32_t(stream[2]) << 16 | stream[3] << 8 | stream[4];
        EXPECT_EQ(stored, size);
        if (!large) {
            Bytes decoded(size);
            EXPECT_EQ(DXT_decode(decoded.data(), decoded.size(), stream.data(), stream.size()), int64_t(size));
            // 0x80 is cut to 5 bits, 16, and widens to 16 x 255 / 31 = 131.6, which gives 132 or
            // 0x84.
            EXPECT_EQ(decoded[size - 1], 0x84);
        }
    }
    // A large-form header decodes like a small one.
    Bytes large = {0x98, 0xFB, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00, 0xF8, 0x00, 0x00, 0, 0, 0, 0};
    const Bytes red = Decode(large, 64);
    EXPECT_EQ(Bytes(red.begin(), red.begin() + 4), (Bytes{255, 255, 0, 0}));
}

} // namespace
