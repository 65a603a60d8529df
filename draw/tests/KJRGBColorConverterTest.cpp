/*
 * Checks the conversion of pixel rows between layouts described by a bit count and four channel
 * masks. A converter is built from a destination and a source format, in that order, and Convert
 * then takes a pointer and a pitch in bytes for each side, followed by width and height. Small
 * cases pin down single values, byte order, empty input and upward rows. Larger images are
 * compared with pixman as an independent reference.
 */
#include "draw/KJRGBColorConverter.h"

#include <gtest/gtest.h>
#include <pixman.h>

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Format = cKJRGBColorConverter::Format;

// Converts a single pixel. Output starts at zero, so a 16-bit result fills the low half on a
// little-endian machine and compares as a plain number.
uint32_t ConvertOne(const Format& dest, const Format& source, uint32_t value) {
    cKJRGBColorConverter converter(dest, source);
    uint32_t out = 0;
    converter.Convert(&out, 4, &value, 4, 1, 1);
    return out;
}

Format Of(cVXBufferColorType::eColorType type) {
    return Format(cVXBufferColorType::Standard(type));
}

TEST(KJRGBColorConverter, PixelsBetweenBufferLayouts) {
    struct Case {
        cVXBufferColorType::eColorType dest, source;
        uint32_t value, expected;
    };
    // A source without alpha gives full alpha, and the single alpha bit of 0x8000 widens to 0xFF.
    // Narrowing keeps the top bits: 0x12FF8040 has red 31, green 32 and blue 8, which pack to
    // 0xF800 + 0x0400 + 0x08 = 0xFC08, and its alpha is dropped.
    const Case cases[] = {
        {cVXBufferColorType::kColorTypeARGB8888, cVXBufferColorType::kColorTypeRGB565, 0xFFFF, 0xFFFFFFFF},
        {cVXBufferColorType::kColorTypeARGB8888, cVXBufferColorType::kColorTypeRGB565, 0x0000, 0xFF000000},
        {cVXBufferColorType::kColorTypeARGB4444, cVXBufferColorType::kColorTypeARGB8888, 0x80FF0000, 0x8F00},
        {cVXBufferColorType::kColorTypeARGB8888, cVXBufferColorType::kColorTypeARGB1555, 0x8000, 0xFF000000},
        {cVXBufferColorType::kColorTypeARGB8888, cVXBufferColorType::kColorTypeARGB1555, 0x0000, 0x00000000},
        // A 5-bit 16 becomes 132 and 31 becomes 255, as by bit replication.
        {cVXBufferColorType::kColorTypeXRGB8888, cVXBufferColorType::kColorTypeRGB555, 0x401F, 0x008400FF},
        {cVXBufferColorType::kColorTypeRGB565, cVXBufferColorType::kColorTypeARGB8888, 0x12FF8040, 0xFC08},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(ConvertOne(Of(c.dest), Of(c.source), c.value), c.expected);
    }
}

TEST(KJRGBColorConverter, FormatsOfTheColourTypes) {
    const Format rgb565 = Of(cVXBufferColorType::kColorTypeRGB565);
    EXPECT_EQ(rgb565.bitsPerPixel, 16u);
    EXPECT_EQ(rgb565.greenMask, 0x07E0u);
    EXPECT_EQ(rgb565.alphaMask, 0u);
    const Format argb4444 = Of(cVXBufferColorType::kColorTypeARGB4444);
    EXPECT_EQ(argb4444.alphaMask, 0xF000u);
    for (auto type : {cVXBufferColorType::kColorTypeA8, cVXBufferColorType::kColorTypeAny16,
                      cVXBufferColorType::kColorTypeUnknown}) {
        const Format none = Of(type);
        // Joined with OR, the fields give zero only if all of them are zero. These types have no
        // colour channels to describe and so yield the empty format.
        EXPECT_EQ(none.bitsPerPixel | none.alphaMask | none.redMask | none.greenMask | none.blueMask, 0u);
    }
}

// The two directions use opposite byte orders: 11 22 33 is read as 0x112233, but that value is
// written back as 33 22 11. A round trip through 32 bits therefore reverses the three bytes of
// each pixel.
TEST(KJRGBColorConverter, ThreeBytePixelsReadMostSignificantFirstAndWriteLeastFirst) {
    const Format rgb24(24, 0, 0xFF0000, 0xFF00, 0xFF);
    const uint8_t source[6] = {0x11, 0x22, 0x33, 0xAA, 0xBB, 0xCC};
    uint32_t out[2] = {};
    cKJRGBColorConverter(Of(cVXBufferColorType::kColorTypeARGB8888), rgb24).Convert(out, 8, source, 6, 2, 1);
    EXPECT_EQ(out[0], 0xFF112233u);
    EXPECT_EQ(out[1], 0xFFAABBCCu);
    uint8_t back[6] = {};
    cKJRGBColorConverter(rgb24, Of(cVXBufferColorType::kColorTypeARGB8888)).Convert(back, 6, out, 8, 2, 1);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 6), (std::vector<uint8_t>{0x33, 0x22, 0x11, 0xCC, 0xBB, 0xAA}));
}

// The sevens mark memory that must not be written. An empty destination format and an 8-bit one
// both make Convert do nothing, and so do a zero width and a zero height between equal layouts.
TEST(KJRGBColorConverter, EmptyFormatsAndSizesChangeNothing) {
    uint32_t out[4] = {7, 7, 7, 7};
    const uint32_t source[4] = {1, 2, 3, 4};
    cKJRGBColorConverter none(Format(), Of(cVXBufferColorType::kColorTypeARGB8888));
    none.Convert(out, 16, source, 16, 4, 1);
    cKJRGBColorConverter odd(Format(8, 0, 0xE0, 0x1C, 0x03), Of(cVXBufferColorType::kColorTypeARGB8888));
    odd.Convert(out, 16, source, 16, 4, 1);
    cKJRGBColorConverter copy(Of(cVXBufferColorType::kColorTypeARGB8888), Of(cVXBufferColorType::kColorTypeARGB8888));
    copy.Convert(out, 16, source, 16, 0, 1);
    copy.Convert(out, 16, source, 16, 4, 0);
    EXPECT_EQ(std::vector<uint32_t>(out, out + 4), (std::vector<uint32_t>{7, 7, 7, 7}));
}

TEST(KJRGBColorConverter, NegativePitchesWalkRowsUpward) {
    const uint16_t source[2][3] = {{0xF800, 0xF800, 0xF800}, {0x001F, 0x001F, 0x001F}};
    uint32_t out[2][3] = {};
    cKJRGBColorConverter converter(Of(cVXBufferColorType::kColorTypeARGB8888), Of(cVXBufferColorType::kColorTypeRGB565));
    // The destination starts at its last row and moves 12 bytes back for each row, so the red
    // first source row lands in out[1] and the blue second one in out[0].
    converter.Convert(&out[1][0], -12, &source[0][0], 6, 3, 2);
    EXPECT_EQ(out[1][2], 0xFFFF0000u);
    EXPECT_EQ(out[0][0], 0xFF0000FFu);
}

// pixman's SRC composite is the reference for the two conversions the image code uses most; only the
// lowest bit of a channel that straddles two source bytes may differ.
TEST(KJRGBColorConverter, AgreesWithPixmanWithinTheLowestBit) {
    constexpr int kWidth = 256;
    constexpr int kHeight = 256;
    // 256 * 256 is 65536, so the image holds each possible RGB565 value exactly once.
    std::vector<uint16_t> rgb565(kWidth * kHeight);
    for (size_t i = 0; i < rgb565.size(); ++i) {
        rgb565[i] = static_cast<uint16_t>(i);
    }
    std::vector<uint32_t> ours(kWidth * kHeight);
    std::vector<uint32_t> theirs(kWidth * kHeight);
    cKJRGBColorConverter(Of(cVXBufferColorType::kColorTypeARGB8888), Of(cVXBufferColorType::kColorTypeRGB565))
        .Convert(ours.data(), kWidth * 4, rgb565.data(), kWidth * 2, kWidth, kHeight);
    // pixman takes the pixels as uint32_t pointers whatever the format, and its stride in bytes
    // must be a multiple of four, which 256 * 2 is.
    pixman_image_t* source = pixman_image_create_bits(PIXMAN_r5g6b5, kWidth, kHeight,
                                                      reinterpret_cast<uint32_t*>(rgb565.data()), kWidth * 2);
    pixman_image_t* dest = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, theirs.data(), kWidth * 4);
    // The SRC operator replaces the destination without blending, so this is a plain format
    // conversion.
    pixman_image_composite32(PIXMAN_OP_SRC, source, nullptr, dest, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    for (size_t i = 0; i < ours.size(); ++i) {
        for (int shift = 0; shift < 32; shift += 8) {
            const int a = static_cast<int>((ours[i] >> shift) & 0xFF);
            const int b = static_cast<int>((theirs[i] >> shift) & 0xFF);
            ASSERT_LE(std::abs(a - b), 1) << std::hex << rgb565[i] << " byte " << shift / 8;
        }
    }

    std::vector<uint32_t> argb(kWidth * kHeight);
    // A fixed seed gives the same pixels on each run, so a failure can be repeated. The unsigned
    // arithmetic wraps around by definition.
    uint32_t seed = 12345;
    for (uint32_t& pixel : argb) {
        seed = seed * 1103515245 + 12345;
        pixel = seed;
    }
    std::vector<uint16_t> ours4444(kWidth * kHeight);
    std::vector<uint16_t> theirs4444(kWidth * kHeight);
    cKJRGBColorConverter(Of(cVXBufferColorType::kColorTypeARGB4444), Of(cVXBufferColorType::kColorTypeARGB8888))
        .Convert(ours4444.data(), kWidth * 2, argb.data(), kWidth * 4, kWidth, kHeight);
    pixman_image_t* source8888 = pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, argb.data(), kWidth * 4);
    pixman_image_t* dest4444 = pixman_image_create_bits(PIXMAN_a4r4g4b4, kWidth, kHeight,
                                                        reinterpret_cast<uint32_t*>(theirs4444.data()), kWidth * 2);
    pixman_image_composite32(PIXMAN_OP_SRC, source8888, nullptr, dest4444, 0, 0, 0, 0, 0, 0, kWidth, kHeight);
    // No tolerance is needed in this direction: each 4-bit channel comes from a single source
    // byte.
    EXPECT_EQ(ours4444, theirs4444);
    // The images were created over the vectors' memory, so releasing them leaves the pixels to the
    // vectors.
    pixman_image_unref(source);
    pixman_image_unref(dest);
    pixman_image_unref(source8888);
    pixman_image_unref(dest4444);
}

} // namespace

namespace {

// Equal layouts copy; layouts that differ only in a channel the source lacks do not.
TEST(KJRGBColorConverter, EqualLayoutsGiveEveryPixelBack) {
    const std::vector<uint32_t> source = {0x00000000, 0x80FF0010, 0xFFFFFFFF, 0x12345678};
    std::vector<uint32_t> out(4);
    const Format argb = Of(cVXBufferColorType::kColorTypeARGB8888);
    cKJRGBColorConverter(argb, argb).Convert(out.data(), 16, source.data(), 16, 4, 1);
    // Alpha values such as 0x00 and 0x80 must survive, which shows that equal layouts do not force
    // pixels to be opaque.
    EXPECT_EQ(out, source);
    cKJRGBColorConverter(argb, Of(cVXBufferColorType::kColorTypeXRGB8888)).Convert(out.data(), 16, source.data(), 16, 4, 1);
    // The source layout has no alpha, so its top byte is ignored and full alpha is written:
    // 0x12345678 becomes 0xFF345678.
    EXPECT_EQ(out, (std::vector<uint32_t>{0xFF000000, 0xFFFF0010, 0xFFFFFFFF, 0xFF345678}));
}

} // namespace
