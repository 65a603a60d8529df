#pragma once

// A slow model of the blitters written channel by channel from the format tables and the per-pixel
// rules, sharing no code with the library: formats as runtime field lists, widening by repeating
// the bit pattern, narrowing by truncation, blends and sums on single channels.

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "draw/blitters/VXBlitterRecords.h"

namespace vx_blit_test {

// Formats in source-index order, then the two that only rectangle copies write.
enum Format : uint32_t { kARGB4444, kARGB1555, kRGB555, kRGB565, kARGB8888, kXRGB8888, kA8, kFormatCount };

struct Field {
    uint32_t bits, shift;
};

struct Layout {
    const char* name;
    uint32_t bytes;
    Field a, r, g, b;
    uint32_t keyMask;   // colour bits of the key test
    uint32_t forcedOnes; // bits without a channel, written as ones
};

inline const Layout& LayoutOf(uint32_t format) {
    static const Layout kLayouts[kFormatCount] = {
        {"ARGB4444", 2, {4, 12}, {4, 8}, {4, 4}, {4, 0}, 0x0FFF, 0},
        {"ARGB1555", 2, {1, 15}, {5, 10}, {5, 5}, {5, 0}, 0x7FFF, 0},
        {"RGB555", 2, {0, 0}, {5, 10}, {5, 5}, {5, 0}, 0x7FFF, 0x8000},
        {"RGB565", 2, {0, 0}, {5, 11}, {6, 5}, {5, 0}, 0xFFFF, 0},
        {"ARGB8888", 4, {8, 24}, {8, 16}, {8, 8}, {8, 0}, 0xFFFFFF, 0},
        {"XRGB8888", 4, {0, 0}, {8, 16}, {8, 8}, {8, 0}, 0xFFFFFF, 0xFF000000},
        {"A8", 1, {8, 0}, {0, 0}, {0, 0}, {0, 0}, 0, 0},
    };
    return kLayouts[format];
}

struct Channels {
    uint32_t a, r, g, b;
};

inline uint32_t FieldOf(uint32_t pixel, Field f) { return (pixel >> f.shift) & ((1u << f.bits) - 1); }

// Widens by writing the channel's bits again and again from the top; an absent channel is full.
inline uint32_t Widen(uint32_t value, uint32_t bits) {
    if (bits == 0)
        return 255;
    uint32_t out = 0, filled = 0;
    while (filled < 8) {
        out = (out << bits) | value;
        filled += bits;
    }
    return out >> (filled - 8);
}

inline Channels Decode(uint32_t format, uint32_t pixel) {
    const Layout& l = LayoutOf(format);
    return {Widen(FieldOf(pixel, l.a), l.a.bits), Widen(FieldOf(pixel, l.r), l.r.bits),
            Widen(FieldOf(pixel, l.g), l.g.bits), Widen(FieldOf(pixel, l.b), l.b.bits)};
}

inline uint32_t Narrow(uint32_t value8, uint32_t bits) { return bits == 0 ? 0 : value8 >> (8 - bits); }

inline uint32_t Place(uint32_t value, Field f) { return f.bits == 0 ? 0 : value << f.shift; }

inline uint32_t Encode(uint32_t format, Channels c) {
    const Layout& l = LayoutOf(format);
    return l.forcedOnes | Place(Narrow(c.a, l.a.bits), l.a) | Place(Narrow(c.r, l.r.bits), l.r) |
           Place(Narrow(c.g, l.g.bits), l.g) | Place(Narrow(c.b, l.b.bits), l.b);
}

inline uint32_t ModulateChannel(uint32_t s, uint32_t c) { return (s * c + 128) / 256; }

// The variants: 0 copy, 1 constant alpha, 2 modulate, 3 modulate-alpha, 4 pre-multiplied.
inline uint32_t ReferencePixel(uint32_t dstFormat, uint32_t srcFormat, uint32_t variant, uint32_t srcPixel,
                               uint32_t dstPixel, uint32_t color) {
    const Layout& dl = LayoutOf(dstFormat);
    const Channels s = Decode(srcFormat, srcPixel);
    const Channels c = {color >> 24, (color >> 16) & 255, (color >> 8) & 255, color & 255};
    const Channels m = {ModulateChannel(s.a, c.a), ModulateChannel(s.r, c.r), ModulateChannel(s.g, c.g),
                        ModulateChannel(s.b, c.b)};
    if (variant == 0)
        return Encode(dstFormat, s);
    if (variant == 2)
        return Encode(dstFormat, m);
    if (dstFormat == kA8)
        return variant == 4 ? m.a : dstPixel; // the opaque blends leave an alpha buffer alone
    // Blends compute in channels of b bits: 5 for ARGB1555 and RGB565 (green too), 4, or 8.
    const uint32_t b = dstFormat == kARGB4444 ? 4 : dstFormat == kARGB8888 ? 8 : 5;
    const uint32_t full = 1u << b;
    auto weight = [&](uint32_t alpha) { return (alpha >> (8 - b)) + (alpha >> 7); };
    const Field fields[4] = {dl.a, dl.r, dl.g, dl.b};
    const Channels target = variant == 1 ? s : m;
    const uint32_t k = variant == 1 ? weight(c.a) : weight(m.a);
    uint32_t out = dl.forcedOnes;
    const uint32_t targets8[4] = {target.a, target.r, target.g, target.b};
    for (int i = 0; i < 4; ++i) {
        const Field f = fields[i];
        if (f.bits == 0)
            continue;
        const uint32_t d = FieldOf(dstPixel, f);
        const uint32_t maximum = (1u << f.bits) - 1;
        uint32_t v;
        if (variant == 4) {
            const uint32_t sum = Narrow(targets8[i], f.bits) + (d * (full - k)) / full;
            v = sum < maximum ? sum : maximum;
        } else {
            // The blends treat the source as opaque: alpha moves toward full.
            const uint32_t toward = i == 0 ? maximum : Narrow(targets8[i], f.bits);
            v = ((full - k) * d + k * toward + full / 2) / full;
        }
        out |= v << f.shift;
    }
    return out;
}

} // namespace vx_blit_test
