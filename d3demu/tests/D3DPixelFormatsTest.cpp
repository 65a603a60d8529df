/*
 * Checks the pixel conversions between Direct3D formats and 32-bit ARGB, the DXT decoders and
 * encoder, the box and triangle filters, and the byte swap. Small inputs with results worked out
 * by hand pin the exact rounding, which mostly truncates. Random blocks are then compared with
 * libsquish as an independent decoder, within a tolerance. The encoder is judged by decoding its
 * output again, so those tests rely on the decoders being right.
 */
#include "d3demu/D3DPixelFormats.h"

#include <gtest/gtest.h>

#include <squish.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace d3demu;

namespace {

// Alpha is the top byte and blue the lowest, so Argb(1, 2, 3, 4) is 0x01020304. The channels are
// not masked: a value above 255 would spill into its neighbour.
uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

// One pixel and its result. The bytes are in memory order, low byte first, so {0x34, 0x12} is the
// 16-bit value 0x1234.
struct ConvertCase {
    const char* name;
    D3DFORMAT format;
    std::vector<uint8_t> bytes;
    uint32_t expected;
};

} // namespace

// Short channels are shifted up and the low bits stay zero, so full intensity falls short of 255:
// 31 << 3 = 248, 63 << 2 = 252, 3 << 6 = 192. Ten-bit channels are shifted down, 1023 >> 2 = 255.
// R5G6B5, R8G8B8 and R3G3B2, which have no alpha, come out opaque, but X4R4G4B4 passes its unused
// bits through as alpha 0xF0.
TEST(D3DPixelFormats, ConvertTo8888WidensByShifting) {
    const ConvertCase cases[] = {
        {"R5G6B5 all set", D3DFMT_R5G6B5, {0xFF, 0xFF}, Argb(255, 248, 252, 248)},
        {"A1R5G5B5 all but alpha", D3DFMT_A1R5G5B5, {0xFF, 0x7F}, Argb(0, 248, 248, 248)},
        {"X1R5G5B5 keeps its X bit", D3DFMT_X1R5G5B5, {0x00, 0x80}, Argb(255, 0, 0, 0)},
        {"A4R4G4B4", D3DFMT_A4R4G4B4, {0x34, 0x12}, Argb(0x10, 0x20, 0x30, 0x40)},
        {"X4R4G4B4", D3DFMT_X4R4G4B4, {0xFF, 0xFF}, Argb(0xF0, 0xF0, 0xF0, 0xF0)},
        {"R8G8B8 blue first in memory", D3DFMT_R8G8B8, {1, 2, 3}, Argb(255, 3, 2, 1)},
        {"R3G3B2", D3DFMT_R3G3B2, {0xFF}, Argb(255, 224, 224, 192)},
        {"A8", D3DFMT_A8, {0x7B}, Argb(0x7B, 0, 0, 0)},
        {"A8R3G3B2", D3DFMT_A8R3G3B2, {0xFF, 0x80}, Argb(0x80, 224, 224, 192)},
        {"A8B8G8R8", D3DFMT_A8B8G8R8, {1, 2, 3, 4}, Argb(4, 1, 2, 3)},
        {"A2R10G10B10", D3DFMT_A2R10G10B10, {0xFF, 0xFF, 0xFF, 0xFF}, Argb(192, 255, 255, 255)},
        {"A2B10G10R10 red low", D3DFMT_A2B10G10R10, {0xFC, 0x03, 0x00, 0x00}, Argb(0, 255, 0, 0)},
    };
    for (const ConvertCase& c : cases) {
        SCOPED_TRACE(c.name);
        auto out = ConvertTo8888(c.format, nullptr, c.bytes.data(), 0, 1, 1);
        ASSERT_TRUE(out);
        EXPECT_EQ(out[0], c.expected);
    }
}

TEST(D3DPixelFormats, PalettedFormatsReadTheirEntry) {
    PALETTEENTRY palette[256] = {};
    // The fourth member of a PALETTEENTRY is its flags byte. It is 255 here, so the A8P8 case can
    // show that alpha comes from the pixel's own high byte, 0x40.
    palette[7] = {10, 20, 30, 255};
    const uint8_t index = 7;
    auto p8 = ConvertTo8888(D3DFMT_P8, palette, &index, 0, 1, 1);
    ASSERT_TRUE(p8);
    EXPECT_EQ(p8[0], Argb(255, 10, 20, 30));
    const uint8_t a8p8[2] = {7, 0x40}; // index low, alpha high
    auto withAlpha = ConvertTo8888(D3DFMT_A8P8, palette, a8p8, 0, 1, 1);
    ASSERT_TRUE(withAlpha);
    EXPECT_EQ(withAlpha[0], Argb(0x40, 10, 20, 30));
    // A paletted format without a palette gives no image.
    EXPECT_FALSE(ConvertTo8888(D3DFMT_P8, nullptr, &index, 0, 1, 1));
}

TEST(D3DPixelFormats, ConvertTo8888FollowsThePitch) {
    // Rows are 6 bytes apart although two pixels fill only 4. The third value in each row is
    // padding and must not reach the output, which is packed tightly: out[2] is the first pixel of
    // the second row.
    const uint16_t rows[2][3] = {{0xF800, 0, 0xDEAD}, {0x001F, 0, 0xBEEF}};
    auto out = ConvertTo8888(D3DFMT_R5G6B5, nullptr, rows, sizeof rows[0], 2, 2);
    ASSERT_TRUE(out);
    EXPECT_EQ(out[0], Argb(255, 248, 0, 0));
    EXPECT_EQ(out[2], Argb(255, 0, 0, 248));
}

TEST(D3DPixelFormats, ConvertFrom8888To1555Truncates) {
    const uint32_t pixel = Argb(128, 255, 128, 64);
    auto out = ConvertFrom8888(D3DFMT_A1R5G5B5, &pixel, 1, 1);
    ASSERT_TRUE(out);
    uint16_t v;
    std::memcpy(&v, out.get(), 2);
    // The low bits are cut off, not rounded: 255 >> 3 = 31, 128 >> 3 = 16, 64 >> 3 = 8, and alpha
    // 128 >> 7 = 1.
    EXPECT_EQ(v, 1u << 15 | 31u << 10 | 16u << 5 | 8u);
    // R5G6B5 can be read but not written, so the result is empty.
    EXPECT_FALSE(ConvertFrom8888(D3DFMT_R5G6B5, &pixel, 1, 1));
}

TEST(D3DPixelFormats, ColourBlockRules) {
    // Index 2 in every pixel of row 0, index 3 in row 1.
    uint8_t block[8] = {0x00, 0x00, 0xFF, 0xFF, 0xAA, 0xFF, 0, 0};
    auto image = DecompressDXT1_8888(block, 4, 4);
    // Colour 0 (0x0000) is not above colour 1 (0xFFFF), which selects the three-colour mode. Index
    // 2 is the midpoint, 248 / 2 = 124 and 252 / 2 = 126, and index 3 is transparent but still
    // carries a colour.
    EXPECT_EQ(image[0], Argb(255, 124, 126, 124));
    EXPECT_EQ(image[4], Argb(0, 40, 96, 40));
    auto packed = DecompressDXT1_1555(block, 4, 4);
    // The same transparent colour in 1555: 40 >> 3 = 5, 96 >> 3 = 12 and 5 again give 0x1585, with
    // the alpha bit clear.
    EXPECT_EQ(packed[4], 0x1585);

    // With the larger colour first the block has four opaque colours. Index 2 is two thirds of
    // white, 248 * 2 / 3 = 165, and index 3 is one third, 82, both truncated.
    uint8_t swapped[8] = {0xFF, 0xFF, 0x00, 0x00, 0xAA, 0xFF, 0, 0};
    image = DecompressDXT1_8888(swapped, 4, 4);
    EXPECT_EQ(image[0], Argb(255, 165, 168, 165));
    EXPECT_EQ(image[4], Argb(255, 82, 84, 82));
}

TEST(D3DPixelFormats, AlphaBlockRules) {
    // DXT5: alpha 0 = 255, alpha 1 = 0, pixel 0 index 2, pixel 1 index 6, pixel 2 index 7.
    uint8_t dxt5[16] = {255, 0};
    // Alpha indices take 3 bits per pixel, the first pixel lowest. The loop below stores them low
    // byte first in the six bytes after the two alpha endpoints.
    const uint64_t indices = 2u | 6u << 3 | 7u << 6;
    for (int i = 0; i < 6; ++i)
        dxt5[2 + i] = static_cast<uint8_t>(indices >> (8 * i));
    auto image = DecompressDXT5_8888(dxt5, 4, 4);
    // With alpha 0 above alpha 1, index 2 is six sevenths of the way to alpha 0: 6 * 255 / 7 =
    // 218, truncated.
    EXPECT_EQ(image[0] >> 24, 218u);
    // Swapping the endpoints selects the other mode, in which index 6 means 0 and index 7 means
    // 255 whatever the endpoints are.
    dxt5[0] = 0;
    dxt5[1] = 255;
    image = DecompressDXT5_8888(dxt5, 4, 4);
    EXPECT_EQ(image[1] >> 24, 0u);
    EXPECT_EQ(image[2] >> 24, 255u);

    // DXT3 stores 4 bits of alpha per pixel, low half first. Alpha is scaled up to the full range,
    // unlike the shifted colours: 10 * 17 = 170, where a shift would give 160.
    uint8_t dxt3[16] = {0x0A};
    image = DecompressDXT3_8888(dxt3, 4, 4);
    EXPECT_EQ(image[0] >> 24, 170u);
    EXPECT_EQ(image[1] >> 24, 0u);
}

TEST(D3DPixelFormats, DecodersFillPartialBlocks) {
    // A 6 x 6 image: 2 x 2 blocks, the right and bottom ones partial; every pixel gets colour 1.
    std::vector<uint8_t> blocks(4 * 8);
    for (int b = 0; b < 4; ++b) {
        uint8_t* block = &blocks[b * 8];
        block[0] = 0xFF;
        block[1] = 0xFF; // colour 0 white
        block[2] = static_cast<uint8_t>(b);
        block[3] = 0; // colour 1 a distinct blue
        // 0x55 is index 1 in all sixteen pixels. Each block thus shows its own number as blue, b
        // << 3, and the corner pixels tell which block they came from.
        std::memset(block + 4, 0x55, 4);
    }
    auto image = DecompressDXT1_8888(blocks.data(), 6, 6);
    EXPECT_EQ(image[5 * 6 + 5], Argb(255, 0, 0, 3u << 3));
    EXPECT_EQ(image[0 * 6 + 5], Argb(255, 0, 0, 1u << 3));
    EXPECT_EQ(image[5 * 6 + 0], Argb(255, 0, 0, 2u << 3));
}

TEST(D3DPixelFormats, DecodingMatchesLibsquish) {
    // A fixed seed gives the same blocks on each run, so a failure can be repeated.
    std::mt19937 random(7);
    const int width = 16;
    const int height = 8;
    struct Kind {
        D3DFORMAT format;
        int flags;
        size_t blockSize;
    };
    for (const Kind kind : {Kind{D3DFMT_DXT1, squish::kDxt1, 8}, Kind{D3DFMT_DXT3, squish::kDxt3, 16},
                            Kind{D3DFMT_DXT5, squish::kDxt5, 16}}) {
        SCOPED_TRACE(kind.format);
        std::vector<uint8_t> blocks((width / 4) * (height / 4) * kind.blockSize);
        for (uint8_t& byte : blocks)
            byte = static_cast<uint8_t>(random());
        // Pitch 0 here means tightly packed blocks. The image has two rows of blocks, so taking
        // the 0 literally would decode the first row twice.
        auto ours = ConvertTo8888(kind.format, nullptr, blocks.data(), 0, width, height);
        std::vector<uint8_t> theirs(width * height * 4);
        squish::DecompressImage(theirs.data(), width, height, blocks.data(), kind.flags);
        for (int i = 0; i < width * height; ++i) {
            const uint32_t p = ours[i];
            const uint8_t* q = &theirs[i * 4];
            // Reorders our ARGB word into the red, green, blue, alpha byte order that libsquish
            // writes.
            const int ours4[4] = {static_cast<int>(p >> 16 & 255), static_cast<int>(p >> 8 & 255),
                                  static_cast<int>(p & 255), static_cast<int>(p >> 24)};
            // Our widening shifts (libsquish copies high bits down), our thirds truncate, and our
            // transparent colour is not black.
            const bool transparent = ours4[3] == 0 && kind.format == D3DFMT_DXT1;
            // The colour limit is 9 because shifting alone can lose 7 (248 against 255), and
            // truncated thirds add a little. Transparent DXT1 pixels are skipped entirely.
            for (int c = 0; c < (transparent ? 0 : 4); ++c)
                ASSERT_LE(std::abs(ours4[c] - q[c]), c == 3 ? 1 : 9) << "pixel " << i << " channel " << c;
        }
    }
}

TEST(D3DPixelFormats, EncodingRoundTripsAndPadsEdges) {
    // A 6 x 5 image, colours on one line: the partial blocks repeat the last column and row, so a round trip
    // stays close.
    const uint32_t width = 6;
    const uint32_t height = 5;
    std::vector<uint32_t> pixels(width * height);
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x)
            pixels[y * width + x] = Argb(y * 50 + 15, x * 40, x * 40, 200);
    for (D3DFORMAT format : {D3DFMT_DXT3, D3DFMT_DXT5}) {
        SCOPED_TRACE(format);
        // Two by two blocks of 16 bytes, hence the pitch of 32. The filler makes a block the
        // encoder skipped decode to wrong colours.
        std::vector<uint8_t> blocks(4 * 16, 0xCD);
        ASSERT_TRUE(
            Compress8888ToDXTn(format, pixels.data(), width * 4, blocks.data(), 32, width, height, true));
        auto back = ConvertTo8888(format, nullptr, blocks.data(), 32, width, height);
        for (uint32_t i = 0; i < width * height; ++i)
            for (int shift = 0; shift < 32; shift += 8)
                ASSERT_LE(std::abs(int(pixels[i] >> shift & 255) - int(back[i] >> shift & 255)), 20) << i;
        // The edge block is fitted to the image's pixels: padding with repeats keeps its endpoints.
        uint32_t colors[4];
        // Block 1 is the top right one, and its colours follow 8 bytes of alpha. Its two real
        // columns differ, 160 against 200, so its endpoints must differ too.
        GetColorBlockColors(&blocks[16 + 8], false, colors);
        EXPECT_NE(colors[0], colors[1]);
    }
    // DXT2 has to be refused before anything is written, as the destination is null.
    EXPECT_FALSE(Compress8888ToDXTn(D3DFMT_DXT2, pixels.data(), width * 4, nullptr, 0, width, height, true));
}

TEST(D3DPixelFormats, DXT1KeepsOneBitAlphaWhenAsked) {
    std::vector<uint32_t> pixels(16, Argb(255, 200, 10, 10));
    // One fully transparent pixel in an opaque block forces the encoder to use the DXT1 mode that
    // has a transparent index.
    pixels[5] = 0;
    auto blocks = ConvertFrom8888(D3DFMT_DXT1, pixels.data(), 4, 4);
    ASSERT_TRUE(blocks);
    auto back = DecompressDXT1_8888(blocks.get(), 4, 4);
    EXPECT_EQ(back[5] >> 24, 0u);
    EXPECT_EQ(back[0] >> 24, 255u);
    uint8_t opaque[8];
    // The same pixels with the last argument false; the pitches are 16 bytes for four pixels and 8
    // for one block.
    Compress8888ToDXTn(D3DFMT_DXT1, pixels.data(), 16, opaque, 8, 4, 4, false);
    back = DecompressDXT1_8888(opaque, 4, 4);
    EXPECT_EQ(back[0] >> 24, 255u);

    std::vector<uint16_t> wide(16, 0xFC00); // red, alpha bit set
    wide[3] = 0x7C00;                       // red, transparent
    auto fromWide = Convert5551ToDXT1(wide.data(), 4, 4);
    back = DecompressDXT1_8888(fromWide.get(), 4, 4);
    EXPECT_EQ(back[3] >> 24, 0u);
    EXPECT_EQ(back[0] >> 24, 255u);
    // Full red decodes to 31 << 3 = 248. The bound leaves the encoder one step of 8, while green
    // and blue must stay exactly 0.
    EXPECT_GE(back[0] >> 16 & 255, 240u);
    EXPECT_EQ(back[0] & 0xFFFF, 0u);
}

TEST(D3DPixelFormats, BoxFilterTruncatesAndReusesSingleRows) {
    uint8_t source[2] = {10, 21};
    uint8_t dest[1] = {};
    BoxFilter8BitCmp(1, D3DLOCKED_RECT{2, source}, D3DLOCKED_RECT{1, dest}, 2, 1);
    // (10 + 21) / 2 is 15.5 and truncates to 15. With one source row there is no second row to
    // average, so nothing beyond the two bytes may be read.
    EXPECT_EQ(dest[0], 15);

    uint32_t square[2][2] = {{Argb(1, 2, 3, 4), Argb(2, 3, 4, 5)}, {Argb(3, 4, 5, 6), Argb(4, 5, 6, 7)}};
    uint32_t out = 0;
    BoxFilter8BitCmp(4, D3DLOCKED_RECT{8, square}, D3DLOCKED_RECT{4, &out}, 2, 2);
    // Channels are averaged separately and truncated: alpha (1 + 2 + 3 + 4) / 4 = 2.5 becomes 2. A
    // carry from one channel into the next would show here.
    EXPECT_EQ(out, Argb(2, 3, 4, 5));
}

TEST(D3DPixelFormats, ZoomWithTheTriangleFilter) {
    uint8_t source[4][4];
    for (int x = 0; x < 4; ++x)
        std::memset(source[x], x < 2 ? 0 : 255, 4);
    uint8_t dest[2][4] = {};
    TriangleFilter_8888(D3DLOCKED_RECT{16, source}, D3DLOCKED_RECT{8, dest}, 4, 1, 2, 1);
    EXPECT_EQ(dest[0][0], 0);
    // Three quarters of 255 is 191.25, truncated to 191. A plain average of the two bright pixels
    // would give 255, so the filter must reach further than its own pair.
    EXPECT_EQ(dest[1][0], 191);
    EXPECT_EQ(dest[1][3], 191);
}

TEST(D3DPixelFormats, ZoomKeepsUniformImagesExact) {
    const uint32_t colour = Argb(17, 99, 200, 3);
    struct Size {
        uint32_t sw, sh, dw, dh;
    };
    // The sizes cover enlarging, strong shrinking, a single source pixel, and a change of height
    // alone. Weights that do not add up to exactly one would turn 99 into 98 somewhere.
    for (const Size s : {Size{5, 3, 17, 11}, Size{64, 64, 3, 7}, Size{1, 1, 8, 8}, Size{7, 2, 7, 1}}) {
        std::vector<uint32_t> in(s.sw * s.sh, colour);
        std::vector<uint32_t> out(s.dw * s.dh, 0);
        TriangleFilter_8888(D3DLOCKED_RECT{static_cast<INT>(s.sw * 4), in.data()},
                            D3DLOCKED_RECT{static_cast<INT>(s.dw * 4), out.data()}, s.sw, s.sh, s.dw, s.dh);
        for (uint32_t p : out)
            ASSERT_EQ(p, colour) << s.sw << "x" << s.sh << " -> " << s.dw << "x" << s.dh;
    }
}

TEST(D3DPixelFormats, SwapR8G8B8toRGBLeavesTheTail) {
    uint8_t bytes[7] = {1, 2, 3, 4, 5, 6, 7};
    // Seven bytes hold two whole pixels and one spare byte. The function returns the address just
    // past the last swapped pixel, here the untouched seventh byte.
    EXPECT_EQ(SwapR8G8B8toRGB(bytes, 7), bytes + 6);
    const uint8_t expected[7] = {3, 2, 1, 6, 5, 4, 7};
    EXPECT_EQ(0, std::memcmp(bytes, expected, 7));
}
