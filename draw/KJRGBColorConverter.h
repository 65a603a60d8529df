#pragma once

#include <cstdint>

#include "draw/VXBuffer.h"

// Translates blocks of pixels between two RGB layouts described by channel masks, with pixels of 2, 3
// or 4 bytes on either side. For each byte position of a source pixel a table holds, for all 256 byte
// values, that byte's share of the destination pixel, so a pixel costs a few look-ups and additions.
// A channel missing in the source comes out at full intensity. Plain data: copy and keep it freely.
class cKJRGBColorConverter {
public:
    // A layout: bits per pixel and the four channel masks (0: no such channel).
    struct Format {
        uint32_t bitsPerPixel = 0;
        uint32_t alphaMask = 0;
        uint32_t redMask = 0;
        uint32_t greenMask = 0;
        uint32_t blueMask = 0;

        Format() = default;
        Format(uint32_t bits, uint32_t alpha, uint32_t red, uint32_t green, uint32_t blue)
            : bitsPerPixel(bits), alphaMask(alpha), redMask(red), greenMask(green), blueMask(blue) {}
        // The layout of a buffer colour type; all 0 for types without a fixed layout.
        explicit Format(cVXBufferColorType colorType);
    };

    cKJRGBColorConverter(const Format& dest, const Format& source);

    void SetFormats(const Format& dest, const Format& source);
    // Converts width x height pixels; pitches in bytes, may be negative. A 3-byte source pixel is read
    // most significant byte first and a 3-byte destination pixel written least significant byte first.
    // Sizes other than 2, 3 and 4 bytes convert nothing.
    void Convert(void* dest, int32_t destPitch, const void* source, int32_t sourcePitch, uint32_t width,
                 uint32_t height) const;

private:
    uint32_t mTables[4][256] = {};
    uint32_t mSourceBytes = 0;
    uint32_t mDestBytes = 0;
    // The tables give every pixel back unchanged (same layout on both sides): rows are copied.
    bool mIdentity = false;
};
