/*
 * Copies pictures between codec rows, which are packed without padding, and a buffer surface whose
 * rows lie a stride apart. Going to the buffer, 32-bit pictures are packed to 16 bits, repacked as
 * 32-bit words or dithered, while 8-bit pictures go through a helper picked by the buffer's pixel
 * size. The way back widens 16-bit pixels to four bytes. Colour types are compared as plain
 * numbers: 4 to 7 are handled as 16-bit layouts, 8 and 9 as 32-bit ones.
 */
#include "imagelib/VXPixov.h"

#include <algorithm>
#include <cstring>

// Conversions between codec rows (8-bit palette indices, or alpha, red, green, blue bytes) and buffer
// pixels, row by row over the locked surface.

namespace {

// Packs by dropping low bits without rounding, so 0xFF in five bits is 31 and 0x07 is 0. Every
// type other than 4, 5 and 6 falls to the 4:4:4:4 layout, so the caller must first check that the
// type is 4 to 7.
uint16_t To16(int32_t type, const uint8_t* p) {
    const uint32_t a = p[0], r = p[1], g = p[2], b = p[3];
    switch (type) {
    case 4:
        return static_cast<uint16_t>(0x8000 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    case 5:
        return static_cast<uint16_t>((r >> 3) << 11 | (g >> 2) << 5 | (b >> 3));
    case 6:
        return static_cast<uint16_t>((a >> 7) << 15 | (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3));
    default:
        return static_cast<uint16_t>((a >> 4) << 12 | (r >> 4) << 8 | (g >> 4) << 4 | (b >> 4));
    }
}

// A palette entry as a 16-bit pixel of the type; 0xFFFF for types without a 16-bit form.
uint16_t Palette16(int32_t type, const uint8_t* entry) {
    // entry[0] is not read: types 6 and 7 get full alpha, and type 4 leaves bit 15 clear.
    const uint32_t r = entry[1], g = entry[2], b = entry[3];
    switch (type) {
    case 4:
        return static_cast<uint16_t>((r / 8) << 10 | (g / 8) << 5 | b >> 3);
    case 6:
        return static_cast<uint16_t>(0x8000 | (r / 8) << 10 | (g / 8) << 5 | b >> 3);
    case 5:
        return static_cast<uint16_t>((r / 8) << 11 | (g / 4) << 5 | b >> 3);
    case 7:
        // The green nibble already sits in bits 4 to 7, so a mask is enough: 0xAB gives 0xA0.
        return static_cast<uint16_t>(0xF000 | (r / 16) << 8 | (g & 0xF0) | b >> 4);
    default:
        return 0xFFFF;
    }
}

bool TranslatePixov8ToVXBuffer8(const GINFO* info, const uint8_t* pixels, uint8_t* bits, int32_t stride) {
    for (int32_t y = 0; y < info->height; ++y) {
        // Indices are copied as they are, without applying the palette. Row offsets are computed
        // in 64 bits so that a large picture cannot overflow them.
        std::memcpy(bits + static_cast<int64_t>(stride) * y, pixels + static_cast<int64_t>(info->width) * y,
                    static_cast<size_t>(info->width));
    }
    return true;
}

bool TranslatePixov8ToVXBuffer16(const GINFO* info, const uint8_t* pixels, uint8_t* bits, int32_t stride,
                                 int32_t type) {
    int32_t cache[256];
    // -1 marks an index not converted yet. The cells are 32 bits wide so that every 16-bit pixel,
    // 0xFFFF included, stays non-negative and distinct from the mark.
    std::fill(std::begin(cache), std::end(cache), -1);
    for (int32_t y = 0; y < info->height; ++y) {
        const uint8_t* in = pixels + static_cast<int64_t>(info->width) * y;
        auto* out = reinterpret_cast<uint16_t*>(bits + static_cast<int64_t>(stride) * y);
        for (int32_t x = 0; x < info->width; ++x) {
            int32_t& value = cache[in[x]];
            if (value < 0) {
                value = Palette16(type, info->palette[in[x]]);
            }
            out[x] = static_cast<uint16_t>(value);
        }
    }
    return true;
}

bool TranslatePixov8ToVXBuffer32(const GINFO* info, const uint8_t* pixels, uint8_t* bits, int32_t stride) {
    uint32_t colours[256];
    for (int i = 0; i < 256; ++i) {
        const uint8_t* e = info->palette[i];
        // Byte 0 of the entry is replaced by full alpha: red 0x12, green 0x34, blue 0x56 become
        // 0xFF123456.
        colours[i] = 0xFF000000u | uint32_t{e[1]} << 16 | uint32_t{e[2]} << 8 | e[3];
    }
    for (int32_t y = 0; y < info->height; ++y) {
        const uint8_t* in = pixels + static_cast<int64_t>(info->width) * y;
        auto* out = reinterpret_cast<uint32_t*>(bits + static_cast<int64_t>(stride) * y);
        for (int32_t x = 0; x < info->width; ++x) {
            out[x] = colours[in[x]];
        }
    }
    return true;
}

} // namespace

bool cVXPixovFactory::TranslatePixovToVXBuffer(const GINFO* info, const uint8_t* pixels, cIVXBuffer* buffer) {
    if (info == nullptr || pixels == nullptr || buffer == nullptr) {
        return false;
    }
    // The signs are checked first, so the casts to unsigned cannot turn a negative size into a
    // huge one. A larger buffer is accepted, and only its top left part is written.
    if (info->width <= 0 || info->height <= 0 || buffer->Width() < static_cast<uint32_t>(info->width) ||
        buffer->Height() < static_cast<uint32_t>(info->height)) {
        return false;
    }
    const int32_t type = buffer->GetColorType().colorType;
    if (info->bitsPerPixel == 32) {
        if (!buffer->Lock(0x8040)) {
            return false;
        }
        auto* bits = static_cast<uint8_t*>(buffer->GetColorSurfaceBits());
        const int32_t stride = buffer->GetColorSurfaceStride();
        bool done = true;
        if (mDithering && mDefaultColorType == 1 && type == cVXBufferColorType::kColorTypeARGB4444) {
            done = TranslatePixov24ToVXBufferARGB4444Dither(info, pixels, bits, stride);
        } else if (type >= 4 && type <= 7) {
            for (int32_t y = 0; y < info->height; ++y) {
                const uint8_t* in = pixels + static_cast<int64_t>(info->width) * 4 * y;
                auto* out = reinterpret_cast<uint16_t*>(bits + static_cast<int64_t>(stride) * y);
                for (int32_t x = 0; x < info->width; ++x) {
                    out[x] = To16(type, in + x * 4);
                }
            }
        } else if (type == 8 || type == 9) {
            for (int32_t y = 0; y < info->height; ++y) {
                const uint8_t* in = pixels + static_cast<int64_t>(info->width) * 4 * y;
                auto* out = reinterpret_cast<uint32_t*>(bits + static_cast<int64_t>(stride) * y);
                for (int32_t x = 0; x < info->width; ++x) {
                    const uint8_t* p = in + x * 4;
                    out[x] = uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
                }
            }
        } else {
            // The surface is locked here, so the failure is recorded and still passes through the
            // Unlock below.
            done = false;
        }
        buffer->Unlock(0x8040);
        return done;
    }
    if (info->bitsPerPixel != 8) {
        return false;
    }
    auto* bits = static_cast<uint8_t*>(buffer->GetColorSurfaceBits());
    if (bits == nullptr) {
        return false;
    }
    const int32_t stride = buffer->GetColorSurfaceStride();
    switch (buffer->GetBitsPerPixel()) {
    case 8:
        return TranslatePixov8ToVXBuffer8(info, pixels, bits, stride);
    case 16:
        return TranslatePixov8ToVXBuffer16(info, pixels, bits, stride, type);
    case 32:
        return TranslatePixov8ToVXBuffer32(info, pixels, bits, stride);
    default:
        return false;
    }
}

// Diffuses the error of rounding to four bits per channel, with rows running in alternating
// directions. Each 32-bit work word holds four 8-bit lanes, channel 0 lowest, which collect
// residuals in sixteenths. A residual is the low nibble a channel loses: 7 parts go to the next
// pixel of the row, and 1, 5 and 3 parts to the row after. Four full shares come to 16 * 15 = 240,
// which fits a lane.
bool cVXPixovFactory::TranslatePixov24ToVXBufferARGB4444Dither(const GINFO* info, const uint8_t* pixels,
                                                               uint8_t* bits, int32_t stride) {
    const int32_t width = info->width;
    const size_t rowWords = static_cast<size_t>(width) + 2;
    mDitherWork.resize(2 * rowWords, 0);
    // Each row keeps one spare word before position 0 and one after the last position.
    uint32_t* current = mDitherWork.data() + 1;
    uint32_t* next = mDitherWork.data() + rowWords + 1;
    for (int32_t x = 0; x < width; ++x) {
        current[x] = 0x48484848u;
        next[x] = 0;
    }
    int32_t direction = 1;
    int32_t first = 0;
    int32_t end = width;
    for (int32_t y = 0; y < info->height; ++y) {
        const uint8_t* in = pixels + static_cast<int64_t>(width) * 4 * y;
        auto* out = reinterpret_cast<uint16_t*>(bits + static_cast<int64_t>(stride) * y);
        // No pixel precedes the first one in the row's direction, so the low nibble of its own
        // alpha stands in for the missing residual, in lane 0 only.
        const uint32_t seed = in[first * 4] & 0x0F;
        current[first] += 7 * seed;
        next[first] += seed;
        uint32_t residual = 0;
        for (int32_t x = first; x != end; x += direction) {
            const uint32_t accumulated = current[x];
            const uint8_t* p = in + x * 4;
            uint32_t v[4];
            for (int channel = 0; channel < 4; ++channel) {
                // The lane's high nibble is its sum divided by 16, and taking off 8 centres it on
                // -8 to 7. A channel of 90 with lane 0x48 gives 90 + 4 - 8 = 86, written as 5 with
                // residual 6.
                const int32_t error = static_cast<int32_t>((accumulated >> (8 * channel + 4)) & 0x0F);
                v[channel] = static_cast<uint32_t>(std::clamp(int32_t{p[channel]} + error - 8, 0, 255));
            }
            out[x] =
                static_cast<uint16_t>((v[0] >> 4) << 12 | (v[1] >> 4) << 8 | (v[2] >> 4) << 4 | (v[3] >> 4));
            residual = (v[0] & 15) | (v[1] & 15) << 8 | (v[2] & 15) << 16 | (v[3] & 15) << 24;
            current[x + direction] += 7 * residual;
            // This is the first share to reach that word during the row, so it is assigned, which
            // also wipes what the word held before. The shares below must add to it.
            next[x + direction] = residual;
            next[x] += 5 * residual;
            next[x - direction] += 3 * residual;
        }
        // No pixel follows the last position to give it the 3 part, so its own residual fills in.
        next[end - direction] += 3 * residual;
        std::swap(current, next);
        // The next row starts where this one ended and runs back. With width 4, first 0, end 4 and
        // direction 1 become 3, -1 and -1, and then return to the starting values.
        const int32_t newFirst = end - direction;
        end = first - direction;
        first = newFirst;
        direction = -direction;
    }
    return true;
}

// Only the left and top of the rect are used; the size comes from info. The output must have room
// for width * height * 4 bytes.
bool cVXPixovFactory::TranslateVXBufferToPixov(cIVXBuffer* buffer, const cKJRect& rect, const GINFO* info,
                                               uint8_t* pixels) {
    if (buffer == nullptr || info == nullptr || pixels == nullptr) {
        return false;
    }
    const int32_t type = buffer->GetColorType().colorType;
    if (type < 4 || type > 9) {
        return false;
    }
    if (rect.left < 0 || rect.top < 0 || info->width <= 0 || info->height <= 0 ||
        static_cast<int64_t>(rect.left) + info->width > buffer->Width() ||
        static_cast<int64_t>(rect.top) + info->height > buffer->Height()) {
        return false;
    }
    if (!buffer->Lock(0x8040)) {
        return false;
    }
    const auto* bits = static_cast<const uint8_t*>(buffer->GetColorSurfaceBits());
    const int32_t stride = buffer->GetColorSurfaceStride();
    const uint32_t bytesPerPixel = buffer->GetBitsPerPixel() / 8;
    for (int32_t y = 0; y < info->height; ++y) {
        const uint8_t* row =
            bits + static_cast<int64_t>(stride) * (rect.top + y) + int64_t{rect.left} * bytesPerPixel;
        uint8_t* out = pixels + static_cast<int64_t>(info->width) * 4 * y;
        // out advances in the loop header, so the continue in the 32-bit branch still moves on by
        // one pixel.
        for (int32_t x = 0; x < info->width; ++x, out += 4) {
            if (type == 8 || type == 9) {
                uint32_t value;
                std::memcpy(&value, row + x * 4, 4);
                out[0] = static_cast<uint8_t>(value >> 24);
                out[1] = static_cast<uint8_t>(value >> 16);
                out[2] = static_cast<uint8_t>(value >> 8);
                out[3] = static_cast<uint8_t>(value);
                continue;
            }
            uint16_t value;
            std::memcpy(&value, row + x * 2, 2);
            if (type == 7) {
                // Multiplying by 17 repeats the nibble: 0xA becomes 0xAA and 15 becomes 255.
                out[0] = static_cast<uint8_t>((value >> 12) * 17);
                out[1] = static_cast<uint8_t>(((value >> 8) & 15) * 17);
                out[2] = static_cast<uint8_t>(((value >> 4) & 15) * 17);
                out[3] = static_cast<uint8_t>((value & 15) * 17);
            } else if (type == 5) {
                out[0] = 255;
                // The product is formed before the division, so 31 maps to 255 and 16 to 131;
                // dividing 255 by 31 first would lose the fraction.
                out[1] = static_cast<uint8_t>((value >> 11) * 255 / 31);
                out[2] = static_cast<uint8_t>(((value >> 5) & 63) * 255 / 63);
                out[3] = static_cast<uint8_t>((value & 31) * 255 / 31);
            } else {
                // Type 6 turns its single alpha bit into 255 or 0; type 4 ignores bit 15 and comes
                // out opaque.
                out[0] = type == 6 ? ((value & 0x8000) != 0 ? 255 : 0) : 255;
                out[1] = static_cast<uint8_t>(((value >> 10) & 31) * 255 / 31);
                out[2] = static_cast<uint8_t>(((value >> 5) & 31) * 255 / 31);
                out[3] = static_cast<uint8_t>((value & 31) * 255 / 31);
            }
        }
    }
    buffer->Unlock(0x8040);
    return true;
}
