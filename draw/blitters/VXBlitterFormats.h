#pragma once

// The pixel formats of the blitters, as template arguments. A pixel is one unsigned 8-, 16- or
// 32-bit word in the host's byte order; the layouts are bit positions within that word. Every
// conversion between two formats widens the source to 8 bits per channel by bit replication and
// narrows the result by keeping the top bits, which is exact: the direct conversions between two
// layouts give the same pixels.

#include <cstdint>

namespace nVXDrawSoftRender {

namespace nFormatDetail {

constexpr uint32_t LowestBit(uint32_t mask) {
    uint32_t shift = 0;
    while (mask != 0 && (mask & 1u) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

constexpr uint32_t BitCount(uint32_t mask) {
    uint32_t count = 0;
    for (; mask != 0; mask &= mask - 1)
        ++count;
    return count;
}

// Widens a channel of the given width to 8 bits by repeating its bit pattern from the top.
constexpr uint32_t WidenTo8(uint32_t channel, uint32_t bits) {
    switch (bits) {
    case 0:
        return 0xFF;
    case 1:
        return channel != 0 ? 0xFF : 0;
    case 4:
        return channel * 17;
    case 5:
        return (channel << 3) | (channel >> 2);
    case 6:
        return (channel << 2) | (channel >> 4);
    default:
        return channel;
    }
}

template <uint32_t kBytes> struct cPixelWord;
template <> struct cPixelWord<1> { using type = uint8_t; };
template <> struct cPixelWord<2> { using type = uint16_t; };
template <> struct cPixelWord<4> { using type = uint32_t; };

} // namespace nFormatDetail

// Each format gives its pixel word, its size, its colour-key mask (its colour bits without alpha),
// whether it has an alpha channel, the widening to an ARGB8888 word and the narrowing from one.
// Channel maxima are listed red, green, blue, alpha for the formats that blends write into.

struct ARGB4444 {
    using tPixel = uint16_t;
    static constexpr uint32_t kBytesPerPixel = 2;
    static constexpr uint32_t kColorKeyMask = 0x0FFF;
    static constexpr bool kHasAlpha = true;
    static constexpr uint32_t kChannelMaxima[4] = {15, 15, 15, 15};
    static constexpr uint32_t ToARGB8888(uint32_t p) {
        // Spread the nibbles into the upper halves of the bytes, then repeat them into the lower.
        const uint32_t x = ((p & 0xF000) << 16) | ((p & 0x0F00) << 12) | ((p & 0x00F0) << 8) | ((p & 0x000F) << 4);
        return x | (x >> 4);
    }
    static constexpr tPixel FromARGB8888(uint32_t c) {
        return tPixel(((c >> 16) & 0xF000) | ((c >> 12) & 0x0F00) | ((c >> 8) & 0x00F0) | ((c >> 4) & 0x000F));
    }
};

struct ARGB1555 {
    using tPixel = uint16_t;
    static constexpr uint32_t kBytesPerPixel = 2;
    static constexpr uint32_t kColorKeyMask = 0x7FFF;
    static constexpr bool kHasAlpha = true;
    static constexpr uint32_t kChannelMaxima[4] = {31, 31, 31, 1};
    static constexpr uint32_t ToARGB8888(uint32_t p) {
        const uint32_t x = ((p & 0x7C00) << 9) | ((p & 0x03E0) << 6) | ((p & 0x001F) << 3);
        return ((0u - (p >> 15)) << 24) | x | ((x >> 5) & 0x070707);
    }
    static constexpr tPixel FromARGB8888(uint32_t c) {
        return tPixel(((c >> 16) & 0x8000) | ((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F));
    }
};

// Bit 15 carries no channel: it reads as opaque and is written as 1.
struct RGB555 {
    using tPixel = uint16_t;
    static constexpr uint32_t kBytesPerPixel = 2;
    static constexpr uint32_t kColorKeyMask = 0x7FFF;
    static constexpr bool kHasAlpha = false;
    static constexpr uint32_t ToARGB8888(uint32_t p) {
        const uint32_t x = ((p & 0x7C00) << 9) | ((p & 0x03E0) << 6) | ((p & 0x001F) << 3);
        return 0xFF000000u | x | ((x >> 5) & 0x070707);
    }
    static constexpr tPixel FromARGB8888(uint32_t c) {
        return tPixel(0x8000 | ((c >> 9) & 0x7C00) | ((c >> 6) & 0x03E0) | ((c >> 3) & 0x001F));
    }
};

struct RGB565 {
    using tPixel = uint16_t;
    static constexpr uint32_t kBytesPerPixel = 2;
    static constexpr uint32_t kColorKeyMask = 0xFFFF;
    static constexpr bool kHasAlpha = false;
    static constexpr uint32_t kChannelMaxima[4] = {31, 63, 31, 0};
    static constexpr uint32_t ToARGB8888(uint32_t p) {
        const uint32_t x = ((p & 0xF800) << 8) | ((p & 0x07E0) << 5) | ((p & 0x001F) << 3);
        return 0xFF000000u | x | ((x >> 5) & 0x070007) | ((x >> 6) & 0x000300);
    }
    static constexpr tPixel FromARGB8888(uint32_t c) {
        return tPixel(((c >> 8) & 0xF800) | ((c >> 5) & 0x07E0) | ((c >> 3) & 0x001F));
    }
};

struct ARGB8888 {
    using tPixel = uint32_t;
    static constexpr uint32_t kBytesPerPixel = 4;
    static constexpr uint32_t kColorKeyMask = 0x00FFFFFF;
    static constexpr bool kHasAlpha = true;
    static constexpr uint32_t kChannelMaxima[4] = {255, 255, 255, 255};
    static constexpr uint32_t ToARGB8888(uint32_t p) { return p; }
    static constexpr tPixel FromARGB8888(uint32_t c) { return c; }
};

// Bits 31-24 carry no channel: they read as opaque and are written as 0xFF.
struct XRGB8888 {
    using tPixel = uint32_t;
    static constexpr uint32_t kBytesPerPixel = 4;
    static constexpr uint32_t kColorKeyMask = 0x00FFFFFF;
    static constexpr bool kHasAlpha = false;
    static constexpr uint32_t ToARGB8888(uint32_t p) { return p | 0xFF000000u; }
    static constexpr tPixel FromARGB8888(uint32_t c) { return c | 0xFF000000u; }
};

// An alpha byte; as a source it reads as white with that alpha. Never keyed.
struct A8 {
    using tPixel = uint8_t;
    static constexpr uint32_t kBytesPerPixel = 1;
    static constexpr uint32_t kColorKeyMask = 0;
    static constexpr bool kHasAlpha = true;
    static constexpr uint32_t kChannelMaxima[4] = {0, 0, 0, 255};
    static constexpr uint32_t ToARGB8888(uint32_t p) { return (p << 24) | 0x00FFFFFF; }
    static constexpr tPixel FromARGB8888(uint32_t c) { return tPixel(c >> 24); }
};

// A source read through its colour masks only, with opaque alpha: sources of one colour layout share
// the operations that need no source alpha through it. aMask is 0 in every use; bits is the width of
// red and blue. The view without masks reads as white and never looks at its pixels.
template <uint32_t aMask, uint32_t rMask, uint32_t gMask, uint32_t bMask, uint32_t bytesPerPixel, uint32_t bits>
struct RGBFormat {
    static_assert(aMask == 0, "a view is always opaque");
    using tPixel = typename nFormatDetail::cPixelWord<bytesPerPixel>::type;
    static constexpr uint32_t kBytesPerPixel = bytesPerPixel;
    static constexpr uint32_t kColorKeyMask = rMask | gMask | bMask;
    static constexpr bool kHasAlpha = false;
    static constexpr uint32_t ToARGB8888(uint32_t p) {
        using namespace nFormatDetail;
        const uint32_t r = WidenTo8((p & rMask) >> LowestBit(rMask), BitCount(rMask));
        const uint32_t g = WidenTo8((p & gMask) >> LowestBit(gMask), BitCount(gMask));
        const uint32_t b = WidenTo8((p & bMask) >> LowestBit(bMask), BitCount(bMask));
        return 0xFF000000u | (r << 16) | (g << 8) | b;
    }
};

using tView555 = RGBFormat<0, 0x7C00, 0x3E0, 0x1F, 2, 5>;
using tView565 = RGBFormat<0, 0xF800, 0x7E0, 0x1F, 2, 5>;
using tView444 = RGBFormat<0, 0xF00, 0xF0, 0xF, 2, 4>;
using tView888 = RGBFormat<0, 0xFF0000, 0xFF00, 0xFF, 4, 8>;
using tViewA8 = RGBFormat<0, 0, 0, 0, 1, 0>;

} // namespace nVXDrawSoftRender
