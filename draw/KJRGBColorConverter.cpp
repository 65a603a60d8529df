/*
 * Converts blocks of pixels between packed RGB layouts by table look-up instead of channel
 * arithmetic on each pixel. SetFormats turns the channel masks of both formats into four tables,
 * one for each byte position of a source pixel, whose entries already sit in the destination's
 * layout and are added to make the result. Convert then picks a row loop for the two pixel sizes,
 * or copies rows when the tables change nothing, so the formats must be set before it runs.
 */
#include "draw/KJRGBColorConverter.h"

#include <bit>
#include <cstring>

namespace {

// A zero mask is singled out because countr_zero gives 32 for it, and shifting a 32-bit value by
// 32 is undefined. The same holds for the leading zeros below.
uint32_t TrailingZeros(uint32_t mask) {
    return mask == 0 ? 0 : static_cast<uint32_t>(std::countr_zero(mask));
}

uint32_t LeadingZeros(uint32_t mask) {
    return mask == 0 ? 0 : static_cast<uint32_t>(std::countl_zero(mask));
}

using Tables = uint32_t[4][256];

// Table 0 belongs to the least significant byte. Adding cannot carry into a neighbouring channel,
// because the rounded-down parts of a channel never add up to more than its mask.
template <uint32_t kSourceBytes> inline uint32_t Translate(const Tables& tables, const uint8_t* pixel) {
    if constexpr (kSourceBytes == 2) {
        uint16_t value;
        std::memcpy(&value, pixel, 2);
        return tables[1][value >> 8] + tables[0][value & 0xFF];
    } else if constexpr (kSourceBytes == 3) {
        // The first byte is the most significant here: 11, 22, 33 is looked up as 0x112233, while
        // Store writes that value as 33, 22, 11.
        return tables[2][pixel[0]] + tables[1][pixel[1]] + tables[0][pixel[2]];
    } else {
        uint32_t value;
        std::memcpy(&value, pixel, 4);
        return tables[3][value >> 24] + tables[2][(value >> 16) & 0xFF] + tables[1][(value >> 8) & 0xFF] +
               tables[0][value & 0xFF];
    }
}

template <uint32_t kDestBytes> inline void Store(uint8_t* pixel, uint32_t value) {
    if constexpr (kDestBytes == 2) {
        const auto word = static_cast<uint16_t>(value);
        std::memcpy(pixel, &word, 2);
    } else if constexpr (kDestBytes == 3) {
        pixel[0] = static_cast<uint8_t>(value);
        pixel[1] = static_cast<uint8_t>(value >> 8);
        pixel[2] = static_cast<uint8_t>(value >> 16);
    } else {
        std::memcpy(pixel, &value, 4);
    }
}

// 16-bit pixels into 32-bit ones, two at a time: one word load gives both pixels' four bytes and one
// double-word store writes both results. Pixels are host-order words, and the first of two lies in the
// low half of a little-endian word.
static_assert(std::endian::native == std::endian::little, "pixel pairs are read as little-endian words");
void ConvertRows16To32(const Tables& tables, uint8_t* dest, int64_t destPitch, const uint8_t* source,
                       int64_t sourcePitch, uint32_t width, uint32_t height) {
    const uint32_t* low = tables[0];
    const uint32_t* high = tables[1];
    for (uint32_t row = 0; row < height; ++row) {
        uint8_t* to = dest;
        const uint8_t* from = source;
        uint32_t left = width;
        for (; left >= 4; left -= 4) {
            // These eight bytes hold four pixels, the first two in a and the last two in b.
            // Leading pixels 0x1122 and 0x3344 make a = 0x33441122.
            uint64_t pair;
            std::memcpy(&pair, from, 8);
            const uint32_t a = static_cast<uint32_t>(pair);
            const uint32_t b = static_cast<uint32_t>(pair >> 32);
            // Each sum is widened before the shift, since shifting a 32-bit value by 32 is
            // undefined. The earlier pixel takes the low half, which is stored at the lower
            // address.
            const uint64_t first = uint64_t{high[(a >> 8) & 0xFF] + low[a & 0xFF]} |
                                   uint64_t{high[a >> 24] + low[(a >> 16) & 0xFF]} << 32;
            const uint64_t second = uint64_t{high[(b >> 8) & 0xFF] + low[b & 0xFF]} |
                                    uint64_t{high[b >> 24] + low[(b >> 16) & 0xFF]} << 32;
            std::memcpy(to, &first, 8);
            std::memcpy(to + 8, &second, 8);
            to += 16;
            from += 8;
        }
        for (; left != 0; --left) {
            Store<4>(to, Translate<2>(tables, from));
            to += 4;
            from += 2;
        }
        // The pitch is added to the start of the row, not to where its pixels ended, so padding is
        // skipped and a negative pitch walks the rows upwards.
        dest += destPitch;
        source += sourcePitch;
    }
}

template <uint32_t kDestBytes, uint32_t kSourceBytes>
void ConvertRows(const Tables& tables, uint8_t* dest, int64_t destPitch, const uint8_t* source, int64_t sourcePitch,
                 uint32_t width, uint32_t height) {
    for (uint32_t row = 0; row < height; ++row) {
        uint8_t* to = dest;
        const uint8_t* from = source;
        uint32_t left = width;
        // Four pixels per step: the look-ups of neighbouring pixels are independent and overlap.
        for (; left >= 4; left -= 4) {
            const uint32_t p0 = Translate<kSourceBytes>(tables, from);
            const uint32_t p1 = Translate<kSourceBytes>(tables, from + kSourceBytes);
            const uint32_t p2 = Translate<kSourceBytes>(tables, from + 2 * kSourceBytes);
            const uint32_t p3 = Translate<kSourceBytes>(tables, from + 3 * kSourceBytes);
            Store<kDestBytes>(to, p0);
            Store<kDestBytes>(to + kDestBytes, p1);
            Store<kDestBytes>(to + 2 * kDestBytes, p2);
            Store<kDestBytes>(to + 3 * kDestBytes, p3);
            to += 4 * kDestBytes;
            from += 4 * kSourceBytes;
        }
        for (; left != 0; --left) {
            Store<kDestBytes>(to, Translate<kSourceBytes>(tables, from));
            to += kDestBytes;
            from += kSourceBytes;
        }
        dest += destPitch;
        source += sourcePitch;
    }
}

// Turns the run-time source size into a template argument, so the row loops do not branch on it.
// Other sizes convert nothing.
template <uint32_t kDestBytes>
void ConvertFrom(uint32_t sourceBytes, const Tables& tables, uint8_t* dest, int64_t destPitch, const uint8_t* source,
                 int64_t sourcePitch, uint32_t width, uint32_t height) {
    switch (sourceBytes) {
    case 2:
        if constexpr (kDestBytes == 4) {
            ConvertRows16To32(tables, dest, destPitch, source, sourcePitch, width, height);
        } else {
            ConvertRows<kDestBytes, 2>(tables, dest, destPitch, source, sourcePitch, width, height);
        }
        break;
    case 3:
        ConvertRows<kDestBytes, 3>(tables, dest, destPitch, source, sourcePitch, width, height);
        break;
    case 4:
        ConvertRows<kDestBytes, 4>(tables, dest, destPitch, source, sourcePitch, width, height);
        break;
    default:
        break;
    }
}

} // namespace

// An alpha mask of 0 marks a layout without alpha. A colour type not listed sets nothing in this
// body.
cKJRGBColorConverter::Format::Format(cVXBufferColorType colorType) {
    switch (colorType.colorType) {
    case cVXBufferColorType::kColorTypeRGB555:
        *this = Format(16, 0, 0x7C00, 0x03E0, 0x001F);
        break;
    case cVXBufferColorType::kColorTypeRGB565:
        *this = Format(16, 0, 0xF800, 0x07E0, 0x001F);
        break;
    case cVXBufferColorType::kColorTypeARGB1555:
        *this = Format(16, 0x8000, 0x7C00, 0x03E0, 0x001F);
        break;
    case cVXBufferColorType::kColorTypeARGB4444:
        *this = Format(16, 0xF000, 0x0F00, 0x00F0, 0x000F);
        break;
    case cVXBufferColorType::kColorTypeXRGB8888:
        *this = Format(32, 0, 0x00FF0000, 0x0000FF00, 0x000000FF);
        break;
    case cVXBufferColorType::kColorTypeARGB8888:
        *this = Format(32, 0xFF000000, 0x00FF0000, 0x0000FF00, 0x000000FF);
        break;
    default:
        break;
    }
}

cKJRGBColorConverter::cKJRGBColorConverter(const Format& dest, const Format& source) {
    SetFormats(dest, source);
}

// Each mask must be one unbroken run of bits, because the mask shifted down to bit 0 serves as the
// channel's top value.
void cKJRGBColorConverter::SetFormats(const Format& dest, const Format& source) {
    const uint32_t sourceMasks[4] = {source.alphaMask, source.redMask, source.greenMask, source.blueMask};
    const uint32_t destMasks[4] = {dest.alphaMask, dest.redMask, dest.greenMask, dest.blueMask};
    uint32_t sourceShift[4];
    uint32_t scale[4];
    uint32_t destShift[4];
    uint32_t fill = 0;
    for (int channel = 0; channel < 4; ++channel) {
        sourceShift[channel] = TrailingZeros(sourceMasks[channel]);
        // The channel's top value times the scale is 0xFFFFFFFF or just below, so the channel spans the
        // whole word and its top bits land under the destination mask.
        scale[channel] =
            sourceMasks[channel] == 0 ? 0 : 0xFFFFFFFFu / (sourceMasks[channel] >> sourceShift[channel]);
        destShift[channel] = LeadingZeros(destMasks[channel]);
        // A channel the source lacks gets its maximum in the destination, so XRGB8888 to ARGB8888
        // comes out with alpha 0xFF.
        if (sourceMasks[channel] == 0) {
            fill += destMasks[channel];
        }
    }
    for (uint32_t table = 0; table < 4; ++table) {
        for (uint32_t byte = 0; byte < 256; ++byte) {
            const uint32_t value = byte << (8 * table);
            // The fill sits in table 0 alone, because a pixel takes exactly one entry from it; in
            // a second table it would be added twice.
            uint32_t entry = table == 0 ? fill : 0;
            for (int channel = 0; channel < 4; ++channel) {
                // Red 16 of RGB565 with scale 0x08421084 spreads to 0x84210840 and, shifted by 8
                // for the mask 0x00FF0000, adds 0x00840000. A channel split over two bytes is
                // added in parts: green 63 gives 0xE3 from the high byte and 0x1C from the low
                // one, together 0xFF.
                const uint32_t field = (value & sourceMasks[channel]) >> sourceShift[channel];
                const uint32_t spread = scale[channel] * field;
                entry += (spread >> destShift[channel]) & destMasks[channel];
            }
            mTables[table][byte] = entry;
        }
    }
    mSourceBytes = source.bitsPerPixel / 8;
    mDestBytes = dest.bitsPerPixel / 8;
    // Three-byte pixels are read and written in opposite byte orders, so they never copy unchanged.
    mIdentity = mSourceBytes == mDestBytes && (mSourceBytes == 2 || mSourceBytes == 4);
    // Checks that each byte maps to itself in place. Equal formats can still fail: with XRGB8888
    // on both sides the top byte maps to 0, so the rows are converted and that byte is cleared.
    for (uint32_t table = 0; table < mSourceBytes && mIdentity; ++table) {
        for (uint32_t byte = 0; byte < 256 && mIdentity; ++byte) {
            mIdentity = mTables[table][byte] == byte << (8 * table);
        }
    }
}

void cKJRGBColorConverter::Convert(void* dest, int32_t destPitch, const void* source, int32_t sourcePitch,
                                   uint32_t width, uint32_t height) const {
    if (width == 0 || height == 0 || dest == nullptr || source == nullptr) {
        return;
    }
    auto* to = static_cast<uint8_t*>(dest);
    const auto* from = static_cast<const uint8_t*>(source);
    if (mIdentity) {
        for (uint32_t row = 0; row < height; ++row) {
            // Copies only the pixels of a row and leaves padding in the destination as it was. The
            // two rows must not overlap, as memcpy requires.
            std::memcpy(to + int64_t{destPitch} * row, from + int64_t{sourcePitch} * row, size_t{width} * mDestBytes);
        }
        return;
    }
    switch (mDestBytes) {
    case 2:
        ConvertFrom<2>(mSourceBytes, mTables, to, destPitch, from, sourcePitch, width, height);
        break;
    case 3:
        ConvertFrom<3>(mSourceBytes, mTables, to, destPitch, from, sourcePitch, width, height);
        break;
    case 4:
        ConvertFrom<4>(mSourceBytes, mTables, to, destPitch, from, sourcePitch, width, height);
        break;
    default:
        break;
    }
}
