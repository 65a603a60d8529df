/*
 * Converts single pixels between the packed units a shape file stores and 8-bit alpha, red, green
 * and blue. The read converters take a unit whose bytes are already in order, split its fields,
 * widen them through Expand and join them with Word. The write converters turn four ARGB bytes
 * into a unit in the low bits of the result and leave its byte order to the caller. Two YUY2
 * routines work on pixel pairs, and a grey test scans a palette or a picture. Nothing here keeps
 * state between calls.
 */
#include "imagelib/PixovShape.h"

#include <algorithm>
#include <cmath>

// The packed-pixel converters of the shape file's types. ARGB words hold alpha in bits 31-24; ARGB pixels
// in memory are the bytes alpha, red, green, blue.

namespace {

// Widens a field to 0 to 255 with rounding, so the largest field value gives exactly 255; the
// 5-bit value 16 gives (16 * 255 + 16) / 31 = 132. Widened 5- and 6-bit fields return to their old
// value when a writer divides them by 8 or 4.
uint32_t Expand(uint32_t component, uint32_t bits) {
    const uint32_t most = (1u << bits) - 1;
    return (component * 255 + (most + 1) / 2) / most;
}

uint32_t Word(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
    return a << 24 | r << 16 | g << 8 | b;
}

uint32_t To4(uint32_t x) {
    return (x * 15 + 128) / 255;
}

uint32_t To6(uint32_t x) {
    return (x * 63 + 128) / 255;
}

} // namespace

uint32_t FSHRpixel5To8(uint32_t v) {
    return Word((v & 0x8000) != 0 ? 255 : 0, Expand((v >> 10) & 31, 5), Expand((v >> 5) & 31, 5), Expand(v & 31, 5));
}

uint32_t SSHRpixel5To8(uint32_t v) {
    return Word((v & 0x8000) != 0 ? 255 : 0, Expand(v & 31, 5), Expand((v >> 5) & 31, 5), Expand((v >> 10) & 31, 5));
}

// The zero unit means transparent, so it is tested before the fields are split. Black with bit 15
// set, 0x8000, still reads as alpha 128.
uint32_t PSHRpixel5To8(uint32_t v) {
    if ((v & 0xFFFF) == 0) {
        return 0;
    }
    return Word((v & 0x8000) != 0 ? 128 : 255, Expand(v & 31, 5), Expand((v >> 5) & 31, 5), Expand((v >> 10) & 31, 5));
}

// Bit 15 picks the layout: set is opaque 5:5:5, clear is 3 bits of alpha with 4:4:4 colour.
uint32_t GSHRpixel5To8(uint32_t v) {
    if ((v & 0x8000) != 0) {
        return Word(255, Expand((v >> 10) & 31, 5), Expand((v >> 5) & 31, 5), Expand(v & 31, 5));
    }
    return Word(Expand((v >> 12) & 7, 3), Expand((v >> 8) & 15, 4), Expand((v >> 4) & 15, 4), Expand(v & 15, 4));
}

uint32_t FSHRpixel565To8(uint32_t v) {
    return Word(255, Expand((v >> 11) & 31, 5), Expand((v >> 5) & 63, 6), Expand(v & 31, 5));
}

uint32_t FSHRpixel655To8(uint32_t v) {
    return Word(255, Expand((v >> 10) & 63, 6), Expand((v >> 5) & 31, 5), Expand(v & 31, 5));
}

uint32_t FSHRpixel4444To8(uint32_t v) {
    return Word(Expand((v >> 12) & 15, 4), Expand((v >> 8) & 15, 4), Expand((v >> 4) & 15, 4), Expand(v & 15, 4));
}

uint32_t FSHRpixel6666To8(uint32_t v) {
    return Word(Expand((v >> 18) & 63, 6), Expand((v >> 12) & 63, 6), Expand((v >> 6) & 63, 6), Expand(v & 63, 6));
}

uint32_t FSHRpixel2101010To8(uint32_t v) {
    return Word(Expand((v >> 30) & 3, 2), Expand((v >> 20) & 1023, 10), Expand((v >> 10) & 1023, 10),
                Expand(v & 1023, 10));
}

uint32_t GSHRpixelIATo8(uint32_t v) {
    const uint32_t i = v & 255;
    return Word((v >> 8) & 255, i, i, i);
}

uint32_t FSHWpixel8To5(const uint8_t* p) {
    return uint32_t{p[0] >= 128} << 15 | uint32_t{p[1] / 8u} << 10 | uint32_t{p[2] / 8u} << 5 | p[3] / 8u;
}

uint32_t FSHWpixel8To565(const uint8_t* p) {
    return uint32_t{p[1] / 8u} << 11 | uint32_t{p[2] / 4u} << 5 | p[3] / 8u;
}

uint32_t FSHWpixel8To655(const uint8_t* p) {
    return uint32_t{p[1] / 4u} << 10 | uint32_t{p[2] / 8u} << 5 | p[3] / 8u;
}

// Alpha sets bit 15 from 127 up, as (127 + 128) / 255 is 1; FSHWpixel8To5 starts at 128.
uint32_t SSHWpixel8To5(const uint8_t* p) {
    return ((p[0] + 128u) / 255u) << 15 | uint32_t{p[3] / 8u} << 10 | uint32_t{p[2] / 8u} << 5 | p[1] / 8u;
}

// Alpha falls into three bands: below 63, 63 to 190, and 191 up, which PSHRpixel5To8 reads back as
// 0, 128 and 255. The substitute for opaque black is one step of blue and reads back as blue 8.
uint32_t PSHWpixel8To5(const uint8_t* p) {
    if (p[0] < 63) {
        return 0;
    }
    uint32_t v = uint32_t{p[3] / 8u} << 10 | uint32_t{p[2] / 8u} << 5 | p[1] / 8u;
    if (p[0] < 191) {
        v |= 0x8000;
    } else if (v == 0) {
        // An opaque black would read back as transparent.
        v = 0x400;
    }
    return v;
}

uint32_t NSHWpixel8To5(const uint8_t* p) {
    if (p[0] < 63) {
        return 0;
    }
    return uint32_t{p[1] / 8u} << 11 | uint32_t{p[2] / 8u} << 6 | uint32_t{p[3] / 8u} << 1 | 1;
}

uint32_t GSHWpixel8To5(const uint8_t* p) {
    // From 237 up the 3-bit alpha would round to 7, full opacity, so those pixels take the opaque
    // layout with its finer colours; 236 gives 1780 / 255 = 6.
    if (p[0] > 236) {
        return 0x8000 | uint32_t{p[1] / 8u} << 10 | uint32_t{p[2] / 8u} << 5 | p[3] / 8u;
    }
    return ((p[0] * 7u + 128) / 255) << 12 | To4(p[1]) << 8 | To4(p[2]) << 4 | To4(p[3]);
}

uint32_t FSHWpixel8To4444(const uint8_t* p) {
    uint32_t a = To4(p[0]);
    // Alpha 1 to 8 rounds to 0 here; raising it to 1 keeps a faint pixel from becoming fully
    // transparent.
    if (a == 0 && p[0] != 0) {
        a = 1;
    }
    return a << 12 | To4(p[1]) << 8 | To4(p[2]) << 4 | To4(p[3]);
}

uint32_t FSHWpixel8To6666(const uint8_t* p) {
    uint32_t a = To6(p[0]);
    if (a == 0 && p[0] != 0) {
        a = 1;
    }
    return a << 18 | To6(p[1]) << 12 | To6(p[2]) << 6 | To6(p[3]);
}

uint32_t FSHWpixel8To2101010(const uint8_t* p) {
    const auto to10 = [](uint32_t x) { return (x * 1023 + 128) / 255; };
    return ((p[0] * 3u + 128) / 255) << 30 | to10(p[1]) << 20 | to10(p[2]) << 10 | to10(p[3]);
}

uint32_t GSHWpixel8ToI(const uint8_t* p) {
    const double i = 0.299 * p[1] + 0.587 * p[2] + 0.114 * p[3];
    return static_cast<uint32_t>(std::min(std::floor(i + 0.5), 255.0));
}

uint32_t GSHWpixel8ToIA(const uint8_t* p) {
    return uint32_t{p[0]} << 8 | GSHWpixel8ToI(p);
}

uint32_t GSHWpixel4ToIA(const uint8_t* p) {
    // Both nibbles are cut, not rounded: alpha 0x9C with intensity 0x7F gives 0x97.
    return (p[0] & 0xF0u) | (GSHWpixel8ToI(p) >> 4);
}

namespace {

uint8_t ClampRound(float value) {
    // The cast cuts toward zero, which could misround only negative values, and the clamp takes
    // those to 0.
    const int32_t v = static_cast<int32_t>(value + 0.5f);
    return static_cast<uint8_t>(std::clamp(v, 0, 255));
}

uint8_t ClampRound(double value) {
    const int64_t v = static_cast<int64_t>(value + 0.5);
    return static_cast<uint8_t>(std::clamp<int64_t>(v, 0, 255));
}

} // namespace

// The bytes are luma, U, luma, V, so both pixels share one chroma pair. Luma 16 maps to 0 and 235
// to 255; results outside the range are clamped.
void yuy2toargb32(uint8_t* output, const uint8_t* yuy2) {
    const float u = static_cast<float>(yuy2[1]) - 128.0f;
    const float v = static_cast<float>(yuy2[3]) - 128.0f;
    for (int32_t i = 0; i < 2; ++i) {
        const float a = 1.164383f * (static_cast<float>(yuy2[i * 2]) - 16.0f);
        uint8_t* out = output + 4 * i;
        out[0] = 255;
        out[1] = ClampRound(a + 1.596027f * v);
        out[2] = ClampRound(a - 0.391762f * u - 0.812968f * v);
        out[3] = ClampRound(a + 2.017232f * u);
    }
}

namespace {

double YuyY(const uint8_t* p) {
    return 16 + 0.25678843 * p[1] + 0.50412965 * p[2] + 0.09790586 * p[3];
}
double YuyU(const uint8_t* p) {
    return 128 - 0.14822295 * p[1] - 0.2909928 * p[2] + 0.43921576 * p[3];
}
double YuyV(const uint8_t* p) {
    return 128 + 0.43921557 * p[1] - 0.36778826 * p[2] - 0.07142731 * p[3];
}

} // namespace

void argb32toyuy2(uint8_t* output, const uint8_t*, const uint8_t* pixel, const uint8_t* next, const uint8_t*) {
    output[0] = ClampRound(YuyY(pixel));
    // The pair's chroma is averaged before rounding, so the result is rounded once.
    output[1] = ClampRound((YuyU(pixel) + YuyU(next)) / 2);
    output[2] = ClampRound(YuyY(next));
    output[3] = ClampRound((YuyV(pixel) + YuyV(next)) / 2);
}

int32_t isShapeIntensityTexture(const uint8_t* pixels, const GINFO* info) {
    if (info->bitsPerPixel <= 8) {
        // Up to 8 bits the palette decides and the pixels are not read. An empty range of entries
        // counts as grey, as does an empty picture below; alpha is ignored in both.
        for (uint32_t i = info->reserved1; i < info->colorCount && i < 256; ++i) {
            const uint8_t* e = info->palette[i];
            if (e[1] != e[2] || e[2] != e[3]) {
                return 0;
            }
        }
        return 1;
    }
    const uint64_t count = uint64_t{static_cast<uint32_t>(std::max(info->width, 0))} *
                           static_cast<uint32_t>(std::max(info->height, 0));
    for (uint64_t i = 0; i < count; ++i) {
        const uint8_t* p = pixels + 4 * i;
        if (p[1] != p[2] || p[2] != p[3]) {
            return 0;
        }
    }
    return 1;
}
