/*
 * Feeds small synthetic images to the S3TC encoder and judges the blocks it writes byte by byte,
 * through DXT_decode, and through libsquish as an independent decoder. Pixels are four bytes,
 * alpha first, then red, green and blue. The first tests go through Encode and Decode, which wrap
 * the stream calls: pixels in block order, 64 bytes to a block, and an 8-byte header ahead of the
 * blocks. The picture tests call S3TCencode instead, with row-order pixels, a stride and no
 * header, and compare checksums or block-by-block results. Random content comes from fixed seeds,
 * so failures repeat.
 */
#include "imagelib/PixovS3TC.h"

#include <gtest/gtest.h>
#include <squish.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <random>
#include <thread>
#include <vector>

#include "imagelib/PixovDXT.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Pixel = std::array<uint8_t, 4>;

// Red, green and blue weights, applied before squaring: an error in green counts (0.4 / 0.3)^2,
// about 1.8 times, as much as the same error in red or blue. The values match kDefault in the
// picture tests.
constexpr double kWeights[3] = {0.3, 0.4, 0.3};

// Fills one 4 x 4 block by cycling through the given colours: with three of them, pixels 0, 3, 6
// and so on take the first. The list must not be empty, since its size is the divisor.
Bytes Block(const std::vector<Pixel>& colours) {
    Bytes pixels;
    for (size_t i = 0; i < 16; ++i) {
        const Pixel& c = colours[i % colours.size()];
        pixels.insert(pixels.end(), c.begin(), c.end());
    }
    return pixels;
}

// The buffer is sized by S3TC_streamSize and the encoder must report exactly that many bytes
// written. `flags` is a copy, so passing its address lets no change reach the caller. EXPECT
// rather than ASSERT, because ASSERT can't be used in a function that returns a value.
Bytes Encode(const Bytes& pixels, uint32_t flags) {
    Bytes stream(S3TC_streamSize(static_cast<uint32_t>(pixels.size()), flags));
    EXPECT_EQ(S3TC_encode(stream.data(), pixels.data(), static_cast<uint32_t>(pixels.size()), &flags), stream.size());
    return stream;
}

// `size` is the number of pixel bytes wanted, 64 for one block; the decoder must return the same
// number, so a short decode fails here and not in the caller's comparison.
Bytes Decode(const Bytes& stream, size_t size) {
    Bytes pixels(size);
    EXPECT_EQ(DXT_decode(pixels.data(), size, stream.data(), stream.size()), int64_t(size));
    return pixels;
}

// Weighted squared colour error of block-order pixels against libsquish's (thirds) decoding of DXT1
// blocks.
double WeightedError(const Bytes& pixels, const uint8_t* blocks) {
    double total = 0;
    // One 64-byte group of pixels goes with one 8-byte block, so `blocks` has to point behind the
    // 8-byte stream header and the stream must be plain DXT1.
    for (size_t b = 0; b < pixels.size() / 64; ++b) {
        uint8_t rgba[64];
        squish::Decompress(rgba, blocks + b * 8, squish::kDxt1);
        for (int i = 0; i < 16; ++i) {
            for (int c = 0; c < 3; ++c) {
                // The source has alpha first and libsquish writes red first, hence the extra 1 on
                // one side only. Alpha plays no part in the error.
                const double d = (int(pixels[b * 64 + i * 4 + 1 + c]) - int(rgba[i * 4 + c])) * kWeights[c];
                total += d * d;
            }
        }
    }
    return total;
}

// Block-order pixels of a few kinds of picture content.
Bytes Picture(int kind, int blocks, uint32_t seed) {
    std::mt19937 random(seed);
    Bytes pixels;
    for (int b = 0; b < blocks; ++b) {
        const int base[3] = {int(random() % 256), int(random() % 256), int(random() % 256)};
        // Slopes run from -10 to 10 per pixel step. Base and slope are drawn for every kind, also
        // where the switch below ignores them, so removing a draw would change the pictures that
        // follow from the same seed.
        const int slope[3] = {int(random() % 21) - 10, int(random() % 21) - 10, int(random() % 21) - 10};
        for (int i = 0; i < 16; ++i) {
            pixels.push_back(255);
            for (int c = 0; c < 3; ++c) {
                int v;
                switch (kind) {
                case 0:  // smooth gradient
                    // Column plus row reaches 6 at the last pixel, so a base of 250 with slope 10
                    // climbs to 310 and relies on the clamp below.
                    v = base[c] + slope[c] * (i % 4 + i / 4);
                    break;
                case 1:  // gradient with noise
                    v = base[c] + slope[c] * (i % 4) + int(random() % 17) - 8;
                    break;
                case 2:  // edge between two colours with noise
                    // Column plus row exceeds 3 for six of the sixteen pixels; these take the base
                    // colour and the other ten its complement, which makes a diagonal edge. The
                    // noise runs from -4 to 4.
                    v = ((i % 4) + (i / 4) > 3 ? base[c] : 255 - base[c]) + int(random() % 9) - 4;
                    break;
                default:  // unrelated colours
                    v = int(random() % 256);
                }
                // The clamp has to come before the narrowing: without it -4 would turn into 252
                // and put a bright speck into a dark area.
                pixels.push_back(static_cast<uint8_t>(std::clamp(v, 0, 255)));
            }
        }
    }
    return pixels;
}

TEST(PixovS3TC, OneColourBlockTakesOneIndex) {
    std::mt19937 random(1);
    for (int trial = 0; trial < 200; ++trial) {
        const Pixel colour = {255, uint8_t(random()), uint8_t(random()), uint8_t(random())};
        SCOPED_TRACE(testing::Message() << int(colour[1]) << "," << int(colour[2]) << "," << int(colour[3]));
        const Bytes stream = Encode(Block({colour}), 0);
        // Skips the stream header. In the block itself bytes 0 to 3 are the two end points and
        // bytes 4 to 7 the indices.
        const uint8_t* block = &stream[8];
        const int first = block[4] & 3;
        for (int i = 0; i < 16; ++i) {
            // Each index byte holds one row, the leftmost pixel in the lowest two bits: pixel 6 is
            // in byte 5, shifted by 4. Which index is used is left open; the sixteen just have to
            // agree, and that is why looking at the first decoded pixel is enough below.
            ASSERT_EQ((block[4 + i / 4] >> (2 * (i % 4))) & 3, first);
        }
        uint8_t rgba[64];
        squish::Decompress(rgba, block, squish::kDxt1);
        for (int c = 0; c < 3; ++c) {
            // The tables reach every value within a few steps of the 5- or 6-bit grid.
            EXPECT_LE(std::abs(int(rgba[c]) - int(colour[1 + c])), c == 1 ? 1 : 2);
        }
    }
    // A value the grid holds exactly comes back exactly.
    const Bytes white = Decode(Encode(Block({{255, 255, 255, 255}}), 0), 64);
    EXPECT_EQ(Bytes(white.begin(), white.begin() + 4), (Bytes{255, 255, 255, 255}));
}

// Blocks whose packed end points come out equal: the second end point is the first plus one, wrapping
// round at the top value, and the pair is then put into three-colour order with the indices following.
TEST(PixovS3TC, EqualEndPointsGoThreeColour) {
    const Pixel white = {255, 255, 255, 255};
    const Pixel clear = {0, 255, 255, 255};
    // Fifteen pixels stay clear and pixel 0 alone becomes opaque white, so one block needs both a
    // colour and the transparent index.
    Bytes punchThrough = Block({clear});
    std::copy(white.begin(), white.end(), punchThrough.begin());
    struct Case {
        const char* name;
        Bytes pixels;
        uint32_t flags;
        Bytes colourBlock;
    };
    // White packs to 0xFFFF; plus one wraps to 0x0000, and in ascending order white is the second
    // end point, so the indices are 1 throughout: 0x55 is 01 four times. With punch-through the
    // first index byte is 0xFD, pixel 0 on index 1 and the rest on 3, the transparent one. Black
    // packs to 0 and gets 1 as its partner, already ascending, so its indices stay 0. The white
    // bytes read the same in either byte and bit order, so the big-endian row looks like the plain
    // one.
    const Case cases[] = {
        {"white", Block({white}), 0, {0x00, 0x00, 0xFF, 0xFF, 0x55, 0x55, 0x55, 0x55}},
        {"white with punch-through",
         punchThrough,
         kS3tcSelectOpaque,
         {0x00, 0x00, 0xFF, 0xFF, 0xFD, 0xFF, 0xFF, 0xFF}},
        {"white in 1:5:5:5", Block({white}), kDxtFlag1555, {0x00, 0x00, 0xFF, 0xFF, 0x55, 0x55, 0x55, 0x55}},
        {"white big-endian",
         Block({white}),
         kDxtFlagBigEndian,
         {0x00, 0x00, 0xFF, 0xFF, 0x55, 0x55, 0x55, 0x55}},
        {"white under interpolated alpha",
         Block({white}),
         kDxtFlagDxt5,
         {0x00, 0x00, 0xFF, 0xFF, 0x55, 0x55, 0x55, 0x55}},
        {"black", Block({{255, 0, 0, 0}}), 0, {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Bytes stream = Encode(c.pixels, c.flags);
        // A DXT5 block starts with 8 bytes of alpha, which moves the colour half from offset 8 to
        // 16.
        const size_t at = (c.flags & kDxtFlagDxt5) != 0 ? 16 : 8;
        EXPECT_EQ(Bytes(stream.begin() + at, stream.begin() + at + 8), c.colourBlock);
        // The colours decode as they were; pixels left out decode transparent.
        Bytes expected = c.pixels;
        for (size_t i = 0; i < expected.size(); i += 4) {
            // Under selection an alpha of 64 or less means left out, and such a pixel decodes to
            // four zero bytes whatever its colour was.
            if (c.flags == kS3tcSelectOpaque && expected[i] <= 64) {
                std::fill_n(expected.begin() + i, 4, 0);
            }
        }
        EXPECT_EQ(Decode(stream, 64), expected);
        // libsquish is asked for plain DXT1 only, so the cases with 1:5:5:5 colours, the other
        // byte order or 16-byte blocks are left to DXT_decode.
        if (c.flags == 0 || c.flags == kS3tcSelectOpaque) {
            uint8_t rgba[64];
            squish::Decompress(rgba, &stream[8], squish::kDxt1);
            for (int i = 0; i < 16; ++i) {
                const Bytes pixel(expected.begin() + i * 4, expected.begin() + i * 4 + 4);
                // libsquish returns red, green, blue, alpha, so the expected pixel is turned round
                // from alpha first.
                EXPECT_EQ(Bytes(rgba + i * 4, rgba + i * 4 + 4),
                          (Bytes{pixel[1], pixel[2], pixel[3], pixel[0]}))
                    << i;
            }
        }
    }
}

TEST(PixovS3TC, FullAlphaStaysFull) {
    // Picture gives every pixel an alpha of 255, while its colours are noisy; the alpha half must
    // not be disturbed by them.
    const Bytes stream = Encode(Picture(1, 4, 2), kDxtFlagDxt5);
    ASSERT_EQ(stream.size(), 8u + 4 * 16);
    EXPECT_EQ(stream[0], 0x1C);
    for (int b = 0; b < 4; ++b) {
        const uint8_t* alpha = &stream[8 + b * 16];
        EXPECT_EQ(alpha[0], 255);
        EXPECT_EQ(alpha[1], 0);
        // Code 0 selects the first end point, which is 255, so 48 zero bits mean full alpha for
        // sixteen pixels. Both decoders then have to return exactly 255, not a value near it.
        EXPECT_TRUE(std::all_of(alpha + 2, alpha + 8, [](uint8_t v) { return v == 0; }));
        uint8_t rgba[64];
        squish::Decompress(rgba, alpha, squish::kDxt5);
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(rgba[i * 4 + 3], 255);
        }
    }
    const Bytes decoded = Decode(stream, 4 * 64);
    for (size_t i = 0; i < decoded.size(); i += 4) {
        EXPECT_EQ(decoded[i], 255);
    }
}

TEST(PixovS3TC, SizesAndHeadersFollowTheFlags) {
    const Bytes pixels = Picture(3, 5, 3);
    // One row per flag combination. Asking for DXT3 and DXT5 together gives DXT3, and the 1:5:5:5
    // request leaves 0x04 in the header's flag byte for the DXT5 stream but nothing for the
    // big-endian one.
    const struct {
        uint32_t flags;
        uint8_t kind;
        uint8_t streamFlags;
        size_t blockBytes;
    } cases[] = {
        {0, 0x18, 0, 8},
        {kDxtFlagDxt3, 0x1A, 0x01, 16},
        {kDxtFlagDxt5, 0x1C, 0, 16},
        {kDxtFlagDxt5 | kDxtFlag1555, 0x1C, 0x04, 16},
        {kDxtFlagBigEndian, 0x28, 0, 8},
        {kDxtFlagBigEndian | kDxtFlag1555, 0x28, 0, 8},
        {kDxtFlagDxt3 | kDxtFlagDxt5, 0x1A, 0x01, 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        const Bytes stream = Encode(pixels, c.flags);
        // Five blocks behind the header: 8 + 5 * 8 = 48 bytes for DXT1, 8 + 5 * 16 = 88 with an
        // alpha half.
        EXPECT_EQ(stream.size(), 8 + 5 * c.blockBytes);
        EXPECT_EQ(stream[0], c.kind);
        EXPECT_EQ(stream[5], c.streamFlags);
        // Whatever the layout, the decoded colours stay near the picture.
        const Bytes decoded = Decode(stream, pixels.size());
        double error = 0;
        for (size_t i = 0; i < pixels.size(); ++i) {
            if (i % 4 != 0) {
                error += std::pow(int(decoded[i]) - int(pixels[i]), 2);
            }
        }
        // Root mean square over the colour bytes, three of every four: 240 of the 320 here. The
        // limit is wide because sixteen unrelated colours can't lie near the one line that a block
        // offers.
        EXPECT_LT(std::sqrt(error / (pixels.size() * 3 / 4)), 60.0);
    }
    // DXT1B holds the same blocks as DXT1 in its own byte and bit order.
    EXPECT_EQ(Decode(Encode(pixels, kDxtFlagBigEndian), pixels.size()), Decode(Encode(pixels, 0), pixels.size()));
}

// Over a picture the weighted fit is never worse than the pairs of existing colours that the simple
// encoder tries (single blocks of a smooth ramp can be slightly worse).
TEST(PixovS3TC, NeverWorseThanTheSimpleEncoder) {
    for (int kind = 0; kind < 4; ++kind) {
        SCOPED_TRACE(kind);
        const Bytes pixels = Picture(kind, 300, 10 + kind);
        const Bytes best = Encode(pixels, 0);
        // Laid out like the stream encoder's output, an 8-byte header and 300 DXT1 blocks, so both
        // can be handed to WeightedError from offset 8.
        Bytes simple(8 + 8 * 300);
        DXT_encode(simple.data(), pixels.data(), static_cast<uint32_t>(pixels.size()), nullptr);
        // The errors are summed over 300 blocks before they are compared; the same check on each
        // block would fail on some ramps.
        EXPECT_LE(WeightedError(pixels, &best[8]), WeightedError(pixels, &simple[8]));
    }
}

TEST(PixovS3TC, SelectionMakesLowAlphaTransparent) {
    const uint32_t select = kS3tcSelectOpaque;
    // Every alpha at 64 or below: transparent black throughout.
    const Bytes clear = Block({{64, 200, 10, 10}, {0, 5, 200, 5}});
    const Bytes allClear = Decode(Encode(clear, select), 64);
    EXPECT_TRUE(std::all_of(allClear.begin(), allClear.end(), [](uint8_t v) { return v == 0; }));
    // One pixel at 65: a three-colour block with that pixel's colour.
    Bytes one = clear;
    // Byte 20 is the alpha of pixel 5. 65 is the lowest alpha that takes part, and its pixel comes
    // back fully opaque, since DXT1 has no levels between. Yellow is used because 255 and 0
    // survive packing exactly.
    one[20] = 65;
    one[21] = 255;
    one[22] = 255;
    one[23] = 0;
    const Bytes stream = Encode(one, select);
    // The end points are little-endian. The first not above the second selects the three-colour
    // form, the one in which index 3 is transparent; the other order would turn the fifteen clear
    // pixels into a blended colour.
    EXPECT_LE(stream[8] | stream[9] << 8, stream[10] | stream[11] << 8);
    const Bytes decoded = Decode(stream, 64);
    for (int i = 0; i < 16; ++i) {
        const Bytes expected = i == 5 ? Bytes{255, 255, 255, 0} : Bytes{0, 0, 0, 0};
        EXPECT_EQ(Bytes(decoded.begin() + i * 4, decoded.begin() + i * 4 + 4), expected) << i;
    }
    // Without selection every pixel takes part and nothing is transparent.
    const Bytes opaque = Decode(Encode(clear, 0), 64);
    for (size_t i = 0; i < opaque.size(); i += 4) {
        EXPECT_EQ(opaque[i], 255);
    }
}

TEST(PixovS3TC, TwoColoursComeBackExactly) {
    // Six red and ten blue pixels. Both colours are exact on the packed grid, so the fit must put
    // its end points on them despite the uneven counts; an average pulled towards blue would not
    // decode equal.
    const Bytes pixels = Block({{255, 255, 0, 0}, {255, 0, 0, 255}, {255, 0, 0, 255}});
    const Bytes decoded = Decode(Encode(pixels, 0), 64);
    EXPECT_EQ(decoded, pixels);
}

TEST(PixovS3TC, AlphaBlocks) {
    Bytes pixels = Block({{0, 10, 10, 10}});
    for (int i = 0; i < 16; ++i) {
        // 17 is 0x11, so pixel i gets an alpha whose two nibbles are both i. Cutting it to four
        // bits loses nothing, and the stored values can be stated exactly: pixels 0 and 1 make
        // 0x10, pixels 14 and 15 make 0xFE.
        pixels[i * 4] = static_cast<uint8_t>(i * 17);
    }
    // Explicit: 4-bit values, left pixel in the low nibble.
    const Bytes explicitStream = Encode(pixels, kDxtFlagDxt3);
    EXPECT_EQ(Bytes(explicitStream.begin() + 8, explicitStream.begin() + 16),
              (Bytes{0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE}));
    // Interpolated: a ramp with both ends, with and without the exactness requests.
    for (const uint32_t requests : {0u, kS3tcKeepZeroAlpha | kS3tcKeepFullAlpha}) {
        SCOPED_TRACE(requests);
        Bytes ramp = pixels;
        for (int i = 0; i < 16; ++i) {
            // Gives 0, then 69, 78 and on up to 186, then 255: an even middle with a jump at
            // either end. A fit that follows the middle would miss the ends, which is the
            // situation the two requests are for.
            ramp[i * 4] = static_cast<uint8_t>(i == 0 ? 0 : i == 15 ? 255 : 60 + i * 9);
        }
        const Bytes decoded = Decode(Encode(ramp, kDxtFlagDxt5 | requests), 64);
        double error = 0;
        for (int i = 0; i < 16; ++i) {
            error += std::pow(int(decoded[i * 4]) - int(ramp[i * 4]), 2);
        }
        EXPECT_LT(std::sqrt(error / 16), 8.0);
        // Exact ends are demanded only when they were asked for; otherwise the error limit above
        // is enough. Byte 60 is the alpha of pixel 15.
        if (requests != 0) {
            EXPECT_EQ(decoded[0], 0);
            EXPECT_EQ(decoded[60], 255);
        }
    }
    // Zeros and ones set aside keep their values when the rest is one value.
    Bytes mixed = pixels;
    for (int i = 0; i < 16; ++i) {
        // Cycles 0, 255, 128. DXT5 has a form with fixed codes for 0 and 255, which leaves both
        // end points free for 128, so an exact result is possible.
        mixed[i * 4] = static_cast<uint8_t>(i % 3 == 0 ? 0 : i % 3 == 1 ? 255 : 128);
    }
    const Bytes mixedDecoded = Decode(Encode(mixed, kDxtFlagDxt5), 64);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(mixedDecoded[i * 4], mixed[i * 4]) << i;
    }
}

TEST(PixovS3TC, PartialBlocksMarkMissingPixels) {
    // Two rows of four pixels: the missing rows get index 3, alpha code 0 and zero explicit rows.
    Bytes pixels;
    for (int i = 0; i < 8; ++i) {
        pixels.insert(pixels.end(), {uint8_t(100 + i * 10), uint8_t(i * 30), uint8_t(200 - i * 20), 50});
    }
    uint32_t flags = kDxtFlagDxt5;
    // Filled with 0xEE so that a byte the encoder skips shows. 32 bytes of pixels are half a
    // block, yet take a whole one: 8 + 16 = 24 bytes.
    Bytes stream(8 + 16, 0xEE);
    EXPECT_EQ(S3TC_encode(stream.data(), pixels.data(), 32, &flags), 24u);
    // Alpha codes take three bits each from byte 10 on. The eight pixels present use 24 bits,
    // bytes 10 to 12, so bytes 13 to 15 belong to the missing rows.
    const uint32_t high = stream[13] | stream[14] << 8 | stream[15] << 16;
    EXPECT_EQ(high, 0u);  // codes of pixels 8 to 15
    // The colour half starts at 16 and its index rows at 20, so bytes 22 and 23 are rows 2 and 3;
    // 0xFF is index 3 four times.
    EXPECT_EQ(stream[22], 0xFF);
    EXPECT_EQ(stream[23], 0xFF);
    flags = kDxtFlagDxt3;
    EXPECT_EQ(S3TC_encode(stream.data(), pixels.data(), 32, &flags), 24u);
    // Explicit alpha takes two bytes per row from byte 8, which puts the missing rows at 12 to 15.
    EXPECT_EQ(Bytes(stream.begin() + 12, stream.begin() + 16), (Bytes{0, 0, 0, 0}));
}

TEST(PixovS3TC, ThreadedEncodesAgree) {
    const Bytes pixels = Picture(1, 400, 21);
    const Bytes expected = Encode(pixels, kDxtFlagDxt5);
    // Sized before any thread starts, because each thread keeps a reference to its own element and
    // growing the vector would move it. The pixels are shared but only read.
    std::vector<Bytes> results(4);
    std::vector<std::thread> threads;
    for (auto& result : results) {
        threads.emplace_back([&pixels, &result] { result = Encode(pixels, kDxtFlagDxt5); });
    }
    // Joining first makes the results complete before they are compared.
    for (auto& thread : threads) {
        thread.join();
    }
    for (const Bytes& result : results) {
        EXPECT_EQ(result, expected);
    }
}


// ---- Known pictures ---------------------------------------------------------------------------------

// A row-order picture of 4-byte pixels (alpha, red, green, blue).
struct sPicture {
    int32_t width;
    int32_t height;
    // Rows follow each other without padding, so the stride is width * 4.
    Bytes pixels;
};

uint32_t Mix(uint32_t x, uint32_t y, uint32_t seed) {
    // Unsigned arithmetic wraps the same way on every platform. Each input has its own multiplier,
    // so swapping x and y gives another value, and the seed keeps colour channels apart at one
    // position.
    uint32_t h = x * 0x9E3779B1u ^ (y + 0x7F4A7C15u) * 0x85EBCA77u ^ seed * 0xC2B2AE3Du;
    // The shifts carry high bits down, which matters because callers take the low byte or a small
    // remainder.
    h ^= h >> 15;
    h *= 0x2C1B3C6Du;
    h ^= h >> 12;
    h *= 0x297A2D39u;
    return h ^ (h >> 15);
}

// Pictures made with integer arithmetic only, so they are the same in every build; each kind has a size
// of its own unless one is given.
sPicture KnownPicture(int kind, int32_t width = 0, int32_t height = 0) {
    // 67 x 45 and 61 x 33 are not multiples of four and so cover partial blocks at the right and
    // bottom edges; the other three divide into whole blocks.
    static constexpr int32_t kSizes[5][2] = {{67, 45}, {64, 64}, {128, 96}, {36, 28}, {61, 33}};
    sPicture picture{width > 0 ? width : kSizes[kind][0], height > 0 ? height : kSizes[kind][1], {}};
    const int32_t w = picture.width;
    const int32_t h = picture.height;
    for (int32_t y = 0; y < h; ++y) {
        for (int32_t x = 0; x < w; ++x) {
            int32_t argb[4];
            switch (kind) {
            case 0:  // gradients, the alpha rising left to right
                // Dividing by w - 1 lets the last column reach exactly 255, but the picture must
                // be at least two pixels wide. The same holds for the height in the green line.
                argb[0] = x * 255 / (w - 1);
                argb[1] = x * 255 / (w - 1);
                argb[2] = y * 255 / (h - 1);
                argb[3] = (x + y) * 255 / (w + h - 2);
                break;
            case 1:  // noise in every channel
                for (int32_t c = 0; c < 4; ++c) {
                    argb[c] = static_cast<int32_t>(Mix(x, y, 11 + c) & 0xFF);
                }
                break;
            case 2: {  // photo-like: smooth shapes (a bilinear value field), grain and a transparent disc
                // gx and gy number a 16-pixel cell, fx and fy the place within it.
                const int32_t gx = x / 16, gy = y / 16, fx = x % 16, fy = y % 16;
                for (int32_t c = 1; c < 4; ++c) {
                    auto at = [&](int32_t i, int32_t j) { return static_cast<int32_t>(Mix(i, j, 40 + c) & 0xFF); };
                    // The weights add up to 16 across and 16 down, so dividing by 256 restores the
                    // range: four corners of 200 give 3200 per row, 51200 together and 200 again.
                    // Corners past the edge need no bounds check because they are hashed, not
                    // stored.
                    const int32_t top = at(gx, gy) * (16 - fx) + at(gx + 1, gy) * fx;
                    const int32_t bottom = at(gx, gy + 1) * (16 - fx) + at(gx + 1, gy + 1) * fx;
                    // From -6 to 6. The cast comes before the subtraction, which would otherwise
                    // be unsigned and wrap.
                    const int32_t grain = static_cast<int32_t>(Mix(x, y, 50 + c) % 13) - 6;
                    argb[c] = std::clamp((top * (16 - fy) + bottom * fy) / 256 + grain, 0, 255);
                }
                const int32_t d = (x - 80) * (x - 80) + (y - 40) * (y - 40);
                // Squared distances from (80, 40): fully clear within radius 20, alpha 128 out to
                // 30, opaque beyond. The rings cross block borders, so some blocks mix two alphas.
                argb[0] = d < 400 ? 0 : d < 900 ? 128 : 255;
                break;
            }
            case 3: {  // flat blocks of a small palette, one in four split into two colours
                static constexpr int32_t kPalette[6][4] = {{255, 200, 30, 30},  {255, 20, 180, 60}, {0, 0, 0, 0},
                                                           {77, 250, 250, 250}, {255, 8, 8, 8},     {255, 128, 64, 200}};
                // Dividing by 4 gives the sixteen pixels of a block one pick. Two zero bits in it,
                // one chance in four, give the right two columns a second pick from higher bits,
                // which may hit the same colour.
                const uint32_t pick = Mix(x / 4, y / 4, 60);
                const bool split = (pick & 0x300) == 0 && x % 4 >= 2;
                const int32_t* colour = kPalette[(split ? pick >> 12 : pick) % 6];
                std::copy_n(colour, 4, argb);
                break;
            }
            default:  // alpha ramp from exactly 0 to exactly 255 over rows of slowly changing colour
                argb[0] = x * 255 / (w - 1);
                // At 61 x 33 this needs no clamp: y * 7 ends at 224, the next channel at 149 and
                // the last falls to 31.
                argb[1] = y * 7;
                argb[2] = 128 + (x / 8) * 3;
                argb[3] = 255 - y * 7;
            }
            for (int32_t c = 0; c < 4; ++c) {
                picture.pixels.push_back(static_cast<uint8_t>(argb[c]));
            }
        }
    }
    return picture;
}

// Folds the bytes in one after another, so order matters as well as content. The product wraps at
// 64 bits on purpose.
uint64_t Checksum(const Bytes& bytes) {
    uint64_t hash = 0xCBF29CE484222325u;
    for (const uint8_t b : bytes) {
        hash = (hash ^ b) * 0x100000001B3u;
    }
    return hash;
}

Bytes EncodePicture(const sPicture& picture, uint32_t mode, const float* weights, bool colours1555, bool bigEndian) {
    // Rounds both sides up to whole blocks: 67 x 45 gives 17 * 12 = 204. Either bit of 0x300 in
    // the mode doubles the block from 8 to 16 bytes, so mode 0 makes 1632 bytes here.
    const size_t blocks = size_t((picture.width + 3) / 4) * size_t((picture.height + 3) / 4);
    Bytes out(blocks * ((mode & 0x300) != 0 ? 16 : 8), 0xEE);
    EXPECT_EQ(S3TCencode(picture.width, picture.height, picture.width * 4, picture.pixels.data(), out.data(), mode,
                         weights, colours1555, bigEndian),
              out.size());
    return out;
}

// The encoder's output for known pictures: any change to the fit, however small, shows as another
// checksum. A change that is meant to alter the output must come with new, reviewed checksums.
TEST(PixovS3TC, KnownPicturesGiveKnownBlocks) {
    constexpr float kDefault[3] = {0.3f, 0.4f, 0.3f};
    constexpr float kEven[3] = {1.0f, 1.0f, 1.0f};
    // Neither this set nor kEven adds up to 1, and one weight here is negative; the checksums pin
    // how the encoder treats such input.
    constexpr float kNoBlue[3] = {0.5f, 1.0f, -1.0f};
    struct sCase {
        int picture;
        uint32_t mode;
        const float* weights;
        bool colours1555;
        bool bigEndian;
        uint64_t checksum;
    };
    // Adding the keep-alpha requests changes the checksum for the noise picture only. The other
    // four pictures repeat their plain DXT5 value, which pins that the requests make no difference
    // there.
    const sCase cases[] = {
        // gradients
        {0, 0, kDefault, false, false, 0x726c748267d66009u},
        {0, kS3tcSelectOpaque, kDefault, false, false, 0xaf6eb3782b935e2cu},
        {0, kDxtFlagDxt3, kDefault, false, false, 0xd226fb431c7ce842u},
        {0, kDxtFlagDxt5, kDefault, false, false, 0x9f7b975b4ce6d2d8u},
        {0, kDxtFlagDxt5 | kS3tcKeepZeroAlpha | kS3tcKeepFullAlpha, kDefault, false, false, 0x9f7b975b4ce6d2d8u},
        {0, 0, kDefault, true, false, 0x4f502fa0cc37a993u},
        {0, 0, kDefault, false, true, 0x1ea2fff0c218aae4u},
        // noise
        {1, 0, kDefault, false, false, 0x9b6dfe729948f61du},
        {1, 0, kEven, false, false, 0xc076d71314ae8969u},
        {1, kS3tcSelectOpaque, kDefault, false, false, 0x4ad108d9f692672fu},
        {1, kDxtFlagDxt3, kDefault, false, false, 0x159643f438b1ee25u},
        {1, kDxtFlagDxt5, kDefault, false, false, 0x1000d8a75c088edcu},
        {1, kDxtFlagDxt5 | kS3tcKeepZeroAlpha | kS3tcKeepFullAlpha, kDefault, false, false, 0xb9dbf242b2e04cbdu},
        // photo-like
        {2, 0, kDefault, false, false, 0xb6b9e014cb571b6eu},
        {2, 0, kNoBlue, false, false, 0x62424dc4404694cau},
        {2, kS3tcSelectOpaque, kDefault, false, false, 0x8c2d6bf5e530711au},
        {2, kDxtFlagDxt3, kDefault, false, false, 0x57019c5ee1b66725u},
        {2, kDxtFlagDxt5, kDefault, false, false, 0x151914b541ea5fc8u},
        {2, kDxtFlagDxt5 | kS3tcKeepZeroAlpha, kDefault, false, false, 0x151914b541ea5fc8u},
        {2, 0, kDefault, true, true, 0x5718d5e8563d9921u},
        // flat blocks
        {3, 0, kDefault, false, false, 0xae48876dd01955u},
        {3, kS3tcSelectOpaque, kDefault, false, false, 0x74d8bf44c1f9f9u},
        {3, kDxtFlagDxt3, kDefault, false, false, 0x2afed2b8b4b471adu},
        {3, kDxtFlagDxt5, kDefault, false, false, 0x1047d64be19898b2u},
        {3, kDxtFlagDxt5 | kS3tcKeepFullAlpha, kDefault, false, false, 0x1047d64be19898b2u},
        // alpha ramp
        {4, 0, kDefault, false, false, 0x2d516b40de3932fdu},
        {4, kS3tcSelectOpaque, kDefault, false, false, 0x998acbebaa54fad1u},
        {4, kDxtFlagDxt3, kDefault, false, false, 0x7f73193160dce0c8u},
        {4, kDxtFlagDxt5, kDefault, false, false, 0x627f0f3ed0125f2du},
        {4, kDxtFlagDxt5 | kS3tcKeepZeroAlpha | kS3tcKeepFullAlpha, kDefault, false, false, 0x627f0f3ed0125f2du},
    };
    sPicture pictures[5];
    for (int kind = 0; kind < 5; ++kind) {
        pictures[kind] = KnownPicture(kind);
    }
    for (const sCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "picture " << c.picture << " mode 0x" << std::hex << c.mode << " weights "
                                        << c.weights[0] << " 1555 " << c.colours1555 << " big-endian " << c.bigEndian);
        const Bytes out = EncodePicture(pictures[c.picture], c.mode, c.weights, c.colours1555, c.bigEndian);
        // Prints the checksum that came out, in the form used in the table.
        EXPECT_EQ(Checksum(out), c.checksum) << "0x" << std::hex << Checksum(out);
    }
}


// A picture large enough to be shared out over threads (with partial blocks at the right and bottom)
// gives the blocks that encoding it one block at a time gives.
TEST(PixovS3TC, ThreadedPictureMatchesBlockByBlock) {
    constexpr float kDefault[3] = {0.3f, 0.4f, 0.3f};
    // 190 x 126 makes 48 x 32 blocks, the last column and the last row two pixels short.
    const sPicture picture = KnownPicture(2, 190, 126);
    for (const uint32_t mode : {0u, uint32_t{kDxtFlagDxt5}}) {
        SCOPED_TRACE(mode);
        const Bytes whole = EncodePicture(picture, mode, kDefault, false, false);
        const size_t blockBytes = mode != 0 ? 16 : 8;
        Bytes single(whole.size(), 0xEE);
        size_t at = 0;
        for (int32_t by = 0; by < picture.height; by += 4) {
            for (int32_t bx = 0; bx < picture.width; bx += 4) {
                // Points into the full picture, so the stride stays that of the picture even
                // though a single block is encoded. Walking by rows of blocks matches the order in
                // which the whole picture is written.
                const uint8_t* corner = picture.pixels.data() + (size_t(by) * picture.width + bx) * 4;
                // ASSERT, because another size would put `at` out of step and make every later
                // block differ.
                ASSERT_EQ(S3TCencode(std::min(4, picture.width - bx), std::min(4, picture.height - by),
                                     picture.width * 4, corner, single.data() + at, mode, kDefault, false, false),
                          blockBytes);
                at += blockBytes;
            }
        }
        EXPECT_EQ(whole, single);
    }
}

} // namespace
