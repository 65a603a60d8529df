/*
 * Builds mip chains and normal maps on the CPU for a fixed set of pixel formats.
 * CopyTextureMipsFast copies the levels that already exist in the source and generates the rest by
 * repeated halving. It does so either straight between locked levels or through scratch memory
 * when blocks must be decoded or sizes skipped. The halving is one template, DownsampleT, which
 * takes its pixel arithmetic from a small lane type chosen by Downsample. Both texture functions
 * return false for input they do not handle, and after a failed lock or copy some destination
 * levels may already have been written.
 */
#include "graphics/resources/KJGraphic4ImageFast.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "d3demu/D3DX.h"
#include "graphics/device/KJGraphic4MemBlock.h"
#include "graphics/device/VXGraphic4DeviceStateResources.h"
#include "graphics/resources/VXGraphic4ImageManip.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"
#include "graphics/resources/VXGraphic4TextureDX.h"

namespace nVXGraphic4 {

namespace nImageFast {

namespace {

// Supplies DownsampleT with a pixel type, a two-pixel average and a four-tap filter. Tap4 nests
// averages: m counts for three quarters and o for one quarter, which gives p, q, r and s the
// weights 1/8, 3/8, 3/8 and 1/8 without unpacking the lanes.
struct tLanes8 {
    using T = uint32_t;
    static T Average(T a, T b) { return AverageLanes8(a, b); }
    static T Tap4(T p, T q, T r, T s) {
        const T m = Average(q, r);
        const T o = Average(p, s);
        const T t = Average(o, m);
        return Average(m, t);
    }
};

// Same weights on 10-bit fields. It stays on the scalar loops, since a bytewise vector average
// would cut across the field borders.
struct tLanes2101010 {
    using T = uint32_t;
    static T Average(T a, T b) { return AverageLanes2101010(a, b); }
    static T Tap4(T p, T q, T r, T s) {
        const T m = Average(q, r);
        const T o = Average(p, s);
        const T t = Average(o, m);
        return Average(m, t);
    }
};

// Single bytes have room to widen to int, so this rounds once at the end. The largest sum is 8 *
// 255 + 4 = 2044, which shifts down to 255 and cannot overflow.
struct tBytes {
    using T = uint8_t;
    static T Average(T a, T b) { return static_cast<T>((a + b + 1) >> 1); }
    static T Tap4(T p, T q, T r, T s) { return static_cast<T>((p + 3 * q + 3 * r + s + 4) >> 3); }
};

// Index i of n samples with the edges mirrored without repeating the edge sample.
inline int32_t Mirror(int32_t i, int32_t n) {
    if (n == 1) {
        return 0;
    }
    if (i < 0) {
        return -i;
    }
    if (i >= n) {
        return 2 * n - 2 - i;
    }
    return i;
}

// Averages neighbouring pairs. A width of 1 is copied, so a 1-wide texture can keep halving its
// height. Other widths must be even or the last pixel would be dropped; the power-of-two check in
// CopyTextureMipsFast ensures that.
template <class K> void ReduceBox(const typename K::T* source, uint32_t u, typename K::T* out) {
    if (u == 1) {
        out[0] = source[0];
        return;
    }
    const uint32_t d = u >> 1;
    for (uint32_t x = 0; x < d; ++x) {
        out[x] = K::Average(source[2 * x], source[2 * x + 1]);
    }
}

#if defined(__SSE2__)
// Four 8-bit-lane words at once: the byte average of SSE2 is exactly (a + b + 1) >> 1.
inline __m128i Tap4Vector(__m128i p, __m128i q, __m128i r, __m128i s) {
    const __m128i m = _mm_avg_epu8(q, r);
    const __m128i o = _mm_avg_epu8(p, s);
    const __m128i t = _mm_avg_epu8(o, m);
    return _mm_avg_epu8(m, t);
}
// Unaligned load, needed because rows may start anywhere and the taps read at offsets such as s -
// 2.
inline __m128i Load(const uint32_t* at) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(at)); }
// Picks words 0 and 2 of a, then of b. The casts to float only relabel the bits for the shuffle
// and convert nothing. Odd does the same with words 1 and 3.
inline __m128i Even(__m128i a, __m128i b) {
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(2, 0, 2, 0)));
}
inline __m128i Odd(__m128i a, __m128i b) {
    return _mm_castps_si128(_mm_shuffle_ps(_mm_castsi128_ps(a), _mm_castsi128_ps(b), _MM_SHUFFLE(3, 1, 3, 1)));
}
#endif

// The inner outputs [first, last) of a 4-tap row, whose taps need no mirroring.
template <class K>
void Reduce4TapInside(const typename K::T* source, uint32_t first, uint32_t last, typename K::T* out) {
    uint32_t x = first;
#if defined(__SSE2__)
    if constexpr (std::is_same_v<K, tLanes8>) {
        // The widest load ends at source[2x + 9]. As `last` is d - 1 at most, x is at most d - 5
        // here and that index is at most 2d - 1, the last pixel of the row. The lowest load starts
        // at 2x - 2, so `first` must be at least 1.
        for (; x + 4 <= last; x += 4) {
            const uint32_t* s = source + 2 * x;
            const __m128i low = Load(s);       // s[2x] ... s[2x + 3]
            const __m128i high = Load(s + 4);  // s[2x + 4] ... s[2x + 7]
            const __m128i q = Even(low, high);
            const __m128i r = Odd(low, high);
            // Output x needs source[2x - 1] to source[2x + 2]. These two loads, shifted by two
            // words either way, supply the outer taps for four outputs at once.
            const __m128i p = Odd(Load(s - 2), Load(s + 2));
            const __m128i t = Even(Load(s + 2), Load(s + 6));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), Tap4Vector(p, q, r, t));
        }
    }
#endif
    // Finishes what the vector loop left over, or the whole range for the other lane types.
    for (; x < last; ++x) {
        const typename K::T* s = source + 2 * x - 1;
        out[x] = K::Tap4(s[0], s[1], s[2], s[3]);
    }
}

// The vertical half of the filter: the same four taps applied down the columns of four rows that
// were already reduced in width.
template <class K>
void Combine4(const typename K::T* p, const typename K::T* q, const typename K::T* r, const typename K::T* s,
              uint32_t count, typename K::T* out) {
    uint32_t x = 0;
#if defined(__SSE2__)
    if constexpr (std::is_same_v<K, tLanes8>) {
        for (; x + 4 <= count; x += 4) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                             Tap4Vector(Load(p + x), Load(q + x), Load(r + x), Load(s + x)));
        }
    }
#endif
    for (; x < count; ++x) {
        out[x] = K::Tap4(p[x], q[x], r[x], s[x]);
    }
}

template <class K> void Reduce4Tap(const typename K::T* source, uint32_t u, typename K::T* out) {
    if (u == 1) {
        out[0] = source[0];
        return;
    }
    // Mirrored taps would be pixels 1, 0, 1, 0, with weights adding up to one half each, so a
    // plain average stands in. The general code below would read source[2], past the row.
    if (u == 2) {
        out[0] = K::Average(source[0], source[1]);
        return;
    }
    const uint32_t d = u >> 1;
    const int32_t n = static_cast<int32_t>(u);
    // The edges mirror; the inside needs no index checks.
    out[0] = K::Tap4(source[1], source[0], source[1], source[2]);
    Reduce4TapInside<K>(source, 1, d - 1, out);
    // For u = 8 the last output is 3 and reads pixels 5, 6, 7 and Mirror(8, 8) = 6. For u = 4 the
    // inside range is empty and the two edge outputs cover the row.
    const int32_t last = static_cast<int32_t>(d) - 1;
    out[last] = K::Tap4(source[2 * last - 1], source[2 * last], source[2 * last + 1],
                        source[Mirror(2 * last + 2, n)]);
}

// Halves a u by v image in both directions, rounding up so that 1 stays 1. `rowMemory` must hold
// two reduced rows for the box filter and four for the 4-tap filter, in the pixel type of K. Each
// row is reduced in width first and the reduced rows are then combined vertically.
template <class K>
void DownsampleT(bool filter, const uint8_t* source, int32_t sourcePitch, uint32_t u, uint32_t v, uint8_t* dest,
                 int32_t destPitch, void* rowMemory) {
    using T = typename K::T;
    const uint32_t d = (u + 1) >> 1;
    const uint32_t e = (v + 1) >> 1;
    T* rows = static_cast<T*>(rowMemory);
    auto sourceRow = [&](int32_t y) { return reinterpret_cast<const T*>(source + static_cast<intptr_t>(y) * sourcePitch); };
    auto destRow = [&](uint32_t y) { return reinterpret_cast<T*>(dest + static_cast<intptr_t>(y) * destPitch); };
    if (!filter) {
        // A single row has no partner at 2y + 1, so it is reduced in width only.
        if (v == 1) {
            ReduceBox<K>(sourceRow(0), u, destRow(0));
            return;
        }
        T* first = rows;
        T* second = rows + d;
        for (uint32_t y = 0; y < e; ++y) {
            ReduceBox<K>(sourceRow(static_cast<int32_t>(2 * y)), u, first);
            ReduceBox<K>(sourceRow(static_cast<int32_t>(2 * y + 1)), u, second);
            T* out = destRow(y);
            for (uint32_t x = 0; x < d; ++x) {
                out[x] = K::Average(first[x], second[x]);
            }
        }
        return;
    }
    // Reduced source rows enter a ring of four slots, each reduced once.
    int32_t tags[4] = {-1, -1, -1, -1};
    const int32_t n = static_cast<int32_t>(v);
    auto reduced = [&](int32_t y) -> const T* {
        const int32_t row = Mirror(y, n);
        // The rows needed for one output differ by less than four, so distinct rows fall into
        // distinct slots and the pointers p to s stay valid together. Output 0 uses rows 1, 0, 1,
        // 2 and output 1 uses 1, 2, 3, 4, where row 4 replaces row 0 and only 3 and 4 are newly
        // reduced.
        const int32_t slot = row & 3;
        T* line = rows + static_cast<size_t>(slot) * d;
        if (tags[slot] != row) {
            Reduce4Tap<K>(sourceRow(row), u, line);
            tags[slot] = row;
        }
        return line;
    };
    for (uint32_t y = 0; y < e; ++y) {
        const int32_t top = static_cast<int32_t>(2 * y) - 1;
        const T* p = reduced(top);
        const T* q = reduced(top + 1);
        const T* r = reduced(top + 2);
        const T* s = reduced(top + 3);
        Combine4<K>(p, q, r, s, d, destRow(y));
    }
}

// Assembles little-endian values byte by byte, so block data needs no alignment.
inline uint16_t Read16(const uint8_t* bytes) { return static_cast<uint16_t>(bytes[0] | (bytes[1] << 8)); }
inline uint32_t Read32(const uint8_t* bytes) {
    return static_cast<uint32_t>(bytes[0]) | (static_cast<uint32_t>(bytes[1]) << 8) |
           (static_cast<uint32_t>(bytes[2]) << 16) | (static_cast<uint32_t>(bytes[3]) << 24);
}

struct tRGB {
    uint32_t r, g, b;
};

// Copies the top bits of each field into the freed low bits, so the full range is reached: 31
// becomes 248 | 7 = 255 and 0 stays 0.
tRGB Widen565(uint16_t c) {
    const uint32_t r5 = (c >> 11) & 31;
    const uint32_t g6 = (c >> 5) & 63;
    const uint32_t b5 = c & 31;
    return {(r5 << 3) | (r5 >> 2), (g6 << 2) | (g6 >> 4), (b5 << 3) | (b5 >> 2)};
}

inline uint32_t Pack(uint32_t a, tRGB c) { return (a << 24) | (c.r << 16) | (c.g << 8) | c.b; }

// Two thirds of `near` plus one third of `far` in 8-bit fixed point. The weights 171 and 85 add up
// to 256, so two equal inputs come back unchanged.
inline uint32_t Third(uint32_t near, uint32_t far) { return (171 * near + 85 * far + 128) >> 8; }

// The four colours of a colour block; `threeColour` allows DXT1's punch-through mode.
void ColourPalette(const uint8_t* block, bool threeColour, uint32_t palette[4]) {
    const uint16_t raw0 = Read16(block);
    const uint16_t raw1 = Read16(block + 2);
    const tRGB c0 = Widen565(raw0);
    const tRGB c1 = Widen565(raw1);
    palette[0] = Pack(255, c0);
    palette[1] = Pack(255, c1);
    // The order of the two raw 16-bit colours selects the mode, so they are compared before
    // widening. Equal colours take the three-colour branch, whose fourth entry is transparent
    // black.
    if (!threeColour || raw1 < raw0) {
        palette[2] = Pack(255, {Third(c0.r, c1.r), Third(c0.g, c1.g), Third(c0.b, c1.b)});
        palette[3] = Pack(255, {Third(c1.r, c0.r), Third(c1.g, c0.g), Third(c1.b, c0.b)});
    } else {
        palette[2] = Pack(255, {(c0.r + c1.r + 1) >> 1, (c0.g + c1.g + 1) >> 1, (c0.b + c1.b + 1) >> 1});
        palette[3] = 0;
    }
}

void ColourBlock(const uint8_t* block, bool threeColour, uint32_t* out) {
    uint32_t palette[4];
    ColourPalette(block, threeColour, palette);
    // Two bits per pixel, with the first pixel in the lowest bits.
    const uint32_t indices = Read32(block + 4);
    for (uint32_t i = 0; i < 16; ++i) {
        out[i] = palette[(indices >> (2 * i)) & 3];
    }
}

} // namespace

void DecodeDXT1Block(const uint8_t* block, uint32_t* out) { ColourBlock(block, true, out); }

// The first 8 bytes hold the alpha and the last 8 the colours. The colour block runs first because
// it writes whole pixels, whose alpha is then replaced.
void DecodeDXT3Block(const uint8_t* block, uint32_t* out) {
    ColourBlock(block + 8, false, out);
    const uint64_t alpha = static_cast<uint64_t>(Read32(block)) | (static_cast<uint64_t>(Read32(block + 4)) << 32);
    for (uint32_t i = 0; i < 16; ++i) {
        // Multiplying by 17 repeats the four bits, so 15 gives 255 and 8 gives 136.
        const uint32_t a = static_cast<uint32_t>((alpha >> (4 * i)) & 15) * 17;
        out[i] = (out[i] & 0x00FFFFFF) | (a << 24);
    }
}

void DecodeDXT5Block(const uint8_t* block, uint32_t* out) {
    ColourBlock(block + 8, false, out);
    const uint32_t a0 = block[0];
    const uint32_t a1 = block[1];
    // The interpolated entries in 8.24 fixed point; each entry's alpha is its top byte.
    const uint32_t fixed0 = (a0 << 24) + (1u << 23);
    const uint32_t fixed1 = (a1 << 24) + (1u << 23);
    uint32_t palette[8] = {a0, a1, 0, 0, 0, 0, 0, 255};
    // With a1 >= a0 the palette has four steps between the ends, plus fixed 0 and 255. For a0 = 0
    // and a1 = 255 the step is 51, giving 51, 102, 153 and 204. The comparison also keeps both
    // unsigned subtractions from wrapping.
    if (a1 >= a0) {
        const uint32_t step = (fixed1 - fixed0) / 5;
        for (uint32_t k = 1; k <= 4; ++k) {
            palette[1 + k] = (fixed0 + k * step) >> 24;
        }
        palette[6] = 0;
        palette[7] = 255;
    } else {
        // Six steps between the ends. For a0 = 255 and a1 = 0 the entries begin 219, 182, 146.
        const uint32_t step = (fixed0 - fixed1) / 7;
        uint32_t value = fixed0;
        for (uint32_t k = 2; k < 8; ++k) {
            value -= step;
            palette[k] = value >> 24;
        }
    }
    uint64_t indices = 0;
    // Reads the six index bytes from the highest down into one 48-bit number, from which each
    // pixel takes three bits.
    for (int i = 5; i >= 0; --i) {
        indices = (indices << 8) | block[2 + i];
    }
    for (uint32_t i = 0; i < 16; ++i) {
        const uint32_t a = palette[(indices >> (3 * i)) & 7];
        out[i] = (out[i] & 0x00FFFFFF) | (a << 24);
    }
}

// Writes whole 4 by 4 blocks, so `dest` needs room for both sizes rounded up to a multiple of 4: a
// width of 6 fills 8 pixels per row. Techniques other than 1 and 3 are decoded as DXT5.
void DecodeDXT(uint32_t technique, const uint8_t* blocks, int32_t blockPitch, uint32_t width, uint32_t height,
               uint32_t* dest, int32_t destPitch) {
    const uint32_t across = (width + 3) >> 2;
    const uint32_t down = (height + 3) >> 2;
    const uint32_t blockSize = technique == 1 ? 8 : 16;
    uint32_t pixels[16];
    for (uint32_t by = 0; by < down; ++by) {
        const uint8_t* block = blocks + static_cast<intptr_t>(by) * blockPitch;
        for (uint32_t bx = 0; bx < across; ++bx, block += blockSize) {
            switch (technique) {
            case 1: DecodeDXT1Block(block, pixels); break;
            case 3: DecodeDXT3Block(block, pixels); break;
            default: DecodeDXT5Block(block, pixels); break;
            }
            for (uint32_t y = 0; y < 4; ++y) {
                uint32_t* row = OffsetPointer(dest, static_cast<intptr_t>(by * 4 + y) * destPitch) + bx * 4;
                std::memcpy(row, pixels + 4 * y, 16);
            }
        }
    }
}

// Turns the runtime kernel into the matching template. `rows` is passed through as row memory, so
// it must be large enough and aligned for that kernel's pixel type.
void Downsample(tKernel kernel, bool filter, const uint8_t* source, int32_t sourcePitch, uint32_t u, uint32_t v,
                uint8_t* dest, int32_t destPitch, void* rows) {
    switch (kernel) {
    case kLanes8: DownsampleT<tLanes8>(filter, source, sourcePitch, u, v, dest, destPitch, rows); break;
    case kLanes2101010: DownsampleT<tLanes2101010>(filter, source, sourcePitch, u, v, dest, destPitch, rows); break;
    case kBytes: DownsampleT<tBytes>(filter, source, sourcePitch, u, v, dest, destPitch, rows); break;
    }
}

// Writes for each height the unit vector along (gx, gy, c), packed into bytes. Since c is 1020 /
// amplitude, a larger amplitude shrinks the blue part and tilts the normals more. Neighbours wrap
// around at the edges, so the result tiles as the height map does.
bool NormalMapKernel(const uint8_t* heights, int32_t heightPitch, uint32_t width, uint32_t height, uint32_t* dest,
                     int32_t destPitch, float amplitude) {
    if (amplitude == 0.0f || width == 0 || height == 0) {
        return false;
    }
    const float c = 1020.0f / amplitude;
    // A tiny amplitude can make c * c overflow even when c is finite, and the table needs the
    // square. A NaN amplitude is refused here too.
    if (!std::isfinite(c) || !std::isfinite(c * c)) {
        return false;
    }
    // 127.5 / sqrt(64k + c^2) by the approximate reciprocal square root and one Newton step; the
    // squared gradient length / 64 never passes 8,128.
    constexpr uint32_t kTableSize = 16384;
    // gx and gy each lie within -510 to 510, so the sum of squares is at most 520,200 and the
    // index after >> 6 at most 8,128. Entries from kUsed on are left unset and must not be read.
    constexpr uint32_t kUsed = 8129;
    float table[kTableSize];
    const float c2 = c * c;
    for (uint32_t k = 0; k < kUsed; ++k) {
        const float x = 64.0f * static_cast<float>(k) + c2;
        float y = std::bit_cast<float>(0x5F400000u - (std::bit_cast<uint32_t>(x) >> 1));
        y = y * (1.5f - 0.5f * x * y * y);
        table[k] = 127.5f * y;
    }
    // Moves -127.5 to 127.5 into the byte range and clamps. A zero gradient gives 128. The negated
    // comparison sends NaN to 0 as well, before the conversion to an integer.
    auto channel = [](float value) -> uint32_t {
        const float rounded = std::nearbyint(value) + 128.0f;
        if (!(rounded > 0.0f)) {
            return 0;
        }
        return rounded > 255.0f ? 255u : static_cast<uint32_t>(rounded);
    };
    for (uint32_t y = 0; y < height; ++y) {
        const uint32_t up = y == 0 ? height - 1 : y - 1;
        const uint32_t down = y + 1 == height ? 0 : y + 1;
        const uint8_t* rowUp = heights + static_cast<intptr_t>(up) * heightPitch;
        const uint8_t* rowDown = heights + static_cast<intptr_t>(down) * heightPitch;
        uint32_t* out = OffsetPointer(dest, static_cast<intptr_t>(y) * destPitch);
        for (uint32_t x = 0; x < width; ++x) {
            const uint32_t left = x == 0 ? width - 1 : x - 1;
            const uint32_t right = x + 1 == width ? 0 : x + 1;
            const int32_t ul = rowUp[left];
            const int32_t ur = rowUp[right];
            const int32_t dl = rowDown[left];
            const int32_t dr = rowDown[right];
            // Uses the four diagonal neighbours. gx is positive where the left side is higher and
            // gy where the upper side is.
            const int32_t gx = (ul + dl) - (ur + dr);
            const int32_t gy = (ul + ur) - (dl + dr);
            const float t = table[static_cast<uint32_t>(gx * gx + gy * gy) >> 6];
            const uint32_t red = channel(static_cast<float>(gx) * t);
            const uint32_t green = channel(static_cast<float>(gy) * t);
            const uint32_t blue = channel(c * t);
            out[x] = 0xFF000000u | (red << 16) | (green << 8) | blue;
        }
    }
    return true;
}

} // namespace nImageFast

namespace {

using nImageFast::tKernel;

// Rejects 0, which the bit test alone would accept.
bool PowerOfTwoOrOne(uint32_t x) { return x != 0 && (x & (x - 1)) == 0; }

cIPixelFormatsManager& Formats() { return cPixelFormatsManagerDX::Instance(); }

uint32_t IDOf(const cIPixelFormat* format) { return format != nullptr ? format->FormatID() : 0; }

// The format identifiers the fast paths know.
struct tKnownFormats {
    uint32_t x8r8g8b8, a8r8g8b8, a2r10g10b10, a8, l8, dxt1, dxt3, dxt5;
};

// Looks the identifiers up once, on the first call, and keeps them for the life of the process.
const tKnownFormats& Known() {
    static const tKnownFormats known = [] {
        cIPixelFormatsManager& formats = Formats();
        return tKnownFormats{IDOf(formats.PixelFormatARGB(32, 0, 8, 8, 8)),
                             IDOf(formats.PixelFormatARGB(32, 8, 8, 8, 8)),
                             IDOf(formats.PixelFormatARGB(32, 2, 10, 10, 10)),
                             IDOf(formats.PixelFormatARGB(8, 8, 0, 0, 0)),
                             IDOf(formats.PixelFormatAlphaLuminance(8, 0, 8)),
                             IDOf(formats.PixelFormatDXT(1)),
                             IDOf(formats.PixelFormatDXT(3)),
                             IDOf(formats.PixelFormatDXT(5))};
    }();
    return known;
}

// The type identifier is checked before the cast, so other kinds of format come back as null.
const cIPixelFormatARGB* AsARGB(const cIPixelFormat* format) {
    return format != nullptr && format->TypeIID() == cIPixelFormatARGB::kIID
               ? static_cast<const cIPixelFormatARGB*>(format)
               : nullptr;
}

bool IsRGB888(const cIPixelFormat* format, int32_t bitsPerPixel, bool noAlpha) {
    const cIPixelFormatARGB* argb = AsARGB(format);
    return argb != nullptr && argb->NumRedBits() == 8 && argb->NumGreenBits() == 8 && argb->NumBlueBits() == 8 &&
           argb->BitsPerPixel() == bitsPerPixel && (!noAlpha || argb->NumAlphaBits() == 0);
}

// A locked level, unlocked when it goes.
class cLevelLock {
public:
    cLevelLock(cITexture* texture, uint32_t level, bool readOnly) {
        cILockableSurface* surface = texture->LockableMipSurface(static_cast<int32_t>(level));
        if (surface != nullptr && surface->Lock(mLock, readOnly)) {
            mSurface = surface;
        }
    }
    cLevelLock(cILockableSurface* surface, bool readOnly) {
        if (surface != nullptr && surface->Lock(mLock, readOnly)) {
            mSurface = surface;
        }
    }
    ~cLevelLock() {
        if (mSurface != nullptr && mLock.surface != nullptr) {
            mSurface->Unlock(mLock);
        }
    }
    cLevelLock(const cLevelLock&) = delete;
    cLevelLock& operator=(const cLevelLock&) = delete;

    bool Ok() const { return mSurface != nullptr && mLock.pixels != nullptr; }
    uint8_t* Pixels() const { return mLock.pixels; }
    int32_t Pitch() const { return mLock.pitch; }
    uint32_t BytesPerRow() const { return mLock.bytesPerRow; }
    uint32_t MemoryRows() const { return mLock.memoryRows; }

private:
    cILockableSurface* mSurface = nullptr;
    cSurfaceLock mLock;
};

// Row count and row length come from the destination, so the source level must have the same size
// and format. Each side advances by its own pitch, since the padding may differ.
bool CopyRows(cITexture* source, uint32_t sourceLevel, cITexture* dest, uint32_t destLevel) {
    cLevelLock from(source, sourceLevel, true);
    cLevelLock to(dest, destLevel, false);
    if (!from.Ok() || !to.Ok()) {
        return false;
    }
    const uint8_t* s = from.Pixels();
    uint8_t* d = to.Pixels();
    for (uint32_t row = 0; row < to.MemoryRows(); ++row) {
        std::memcpy(d, s, to.BytesPerRow());
        s += from.Pitch();
        d += to.Pitch();
    }
    return true;
}

// Goes pixel by pixel from 3 bytes to 4, filling in opaque alpha. The width is taken from the
// destination level and must match the source level.
bool Expand24To32(cITexture* source, uint32_t sourceLevel, cITexture* dest, uint32_t destLevel) {
    cLevelLock from(source, sourceLevel, true);
    cLevelLock to(dest, destLevel, false);
    if (!from.Ok() || !to.Ok()) {
        return false;
    }
    const uint32_t width = static_cast<uint32_t>(dest->Width(destLevel));
    const uint8_t* s = from.Pixels();
    uint8_t* d = to.Pixels();
    for (uint32_t row = 0; row < to.MemoryRows(); ++row) {
        for (uint32_t x = 0; x < width; ++x) {
            // The word 0xFFRRGGBB in memory order: blue, green, red, then alpha.
            d[4 * x] = s[3 * x];
            d[4 * x + 1] = s[3 * x + 1];
            d[4 * x + 2] = s[3 * x + 2];
            d[4 * x + 3] = 255;
        }
        s += from.Pitch();
        d += to.Pitch();
    }
    return true;
}

// The scratch-to-level copy that compresses into a DXT level, through the image manipulation service.
bool CompressInto(nKJGraphic4::cMemBlockAsSurface& scratch, cILockableSurface* level, uint32_t width,
                  uint32_t height) {
    // The scratch surface may be larger than the level, so the rectangle limits the copy: for a 2
    // by 1 level only the top-left 2 by 1 pixels of a 4 by 4 scratch are used.
    const cKJRect rect{0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
    return level != nullptr &&
           cImageManipDX::Instance().CopySurfaceToSurface(&scratch, rect, level, rect, cColorARGBPacked{});
}

} // namespace

// Works in three stages: find the source level that has the size of the top destination level,
// copy what can be copied, then generate the remaining levels from the last one available. With no
// such level, generation starts from the smallest source level. Source and destination may be the
// same texture, in which case levels 1 and up are rebuilt from level 0.
bool CopyTextureMipsFast(cITexture* source, cITexture* dest, bool filter) {
    if (source == nullptr || dest == nullptr) {
        return false;
    }
    cILockableSurface* sourceTop = source->LockableMipSurface(0);
    cILockableSurface* destTop = dest->LockableMipSurface(0);
    if (sourceTop == nullptr || destTop == nullptr) {
        return false;
    }
    const cIPixelFormat* sourceFormat = sourceTop->Format();
    const cIPixelFormat* destFormat = destTop->Format();
    const uint32_t sourceID = IDOf(sourceFormat);
    const uint32_t destID = IDOf(destFormat);
    const uint32_t sourceLevels = source->NumLevels();
    const uint32_t destLevels = dest->NumLevels();
    if (sourceLevels == 0 || destLevels == 0) {
        return false;
    }
    const uint32_t width = static_cast<uint32_t>(dest->Width(0));
    const uint32_t height = static_cast<uint32_t>(dest->Height(0));

    // Equal to sourceLevels as long as no level of the right size has been found.
    uint32_t match = sourceLevels;
    for (uint32_t level = 0; level < sourceLevels; ++level) {
        if (static_cast<uint32_t>(source->Width(level)) == width &&
            static_cast<uint32_t>(source->Height(level)) == height) {
            match = level;
            break;
        }
    }
    const uint32_t sizeLevel = match < sourceLevels ? match : sourceLevels - 1;
    uint32_t u = static_cast<uint32_t>(source->Width(sizeLevel));
    uint32_t v = static_cast<uint32_t>(source->Height(sizeLevel));
    // Halving relies on sizes being even until they reach 1, which powers of two guarantee.
    if (!PowerOfTwoOrOne(u) || !PowerOfTwoOrOne(v)) {
        return false;
    }

    // Where generation reads from, the next level to write and the halvings to its size.
    cITexture* generationTexture = nullptr;
    uint32_t generationLevel = 0;
    uint32_t next = 0;
    // One halving is right for the matched case, where the next level lies directly below the one
    // generation reads. The unmatched case counts its own.
    uint32_t halvings = 1;
    if (match < sourceLevels) {
        if (source == dest) {
            generationTexture = dest;
            generationLevel = 0;
            next = 1;
        } else {
            // True when the source can fill the whole destination. Otherwise only the top level is
            // copied and the rest generated: with 3 source levels, a match at 1 and 8 destination
            // levels, level 0 is copied and 1 to 7 are generated.
            const bool enough = sourceLevels - match >= destLevels;
            bool (*copier)(cITexture*, uint32_t, cITexture*, uint32_t) = nullptr;
            if (sourceID == destID) {
                copier = CopyRows;
            } else if (enough && IsRGB888(sourceFormat, 24, true) && IsRGB888(destFormat, 32, false)) {
                copier = Expand24To32;
            } else {
                return false;
            }
            uint32_t copied = 0;
            for (uint32_t d = 0; match + d < sourceLevels && d < destLevels; ++d) {
                if (!copier(source, match + d, dest, d)) {
                    return false;
                }
                copied = d + 1;
                if (!enough) {
                    break;
                }
            }
            if (copied == destLevels) {
                return true;
            }
            generationTexture = dest;
            generationLevel = copied - 1;
            next = copied;
        }
        // The size must now be that of the level generation reads, which may be further down than
        // the matched one.
        u = static_cast<uint32_t>(generationTexture->Width(generationLevel));
        v = static_cast<uint32_t>(generationTexture->Height(generationLevel));
    } else {
        uint32_t x = u;
        uint32_t y = v;
        halvings = 0;
        // Counts the halvings from the smallest source level to the top destination size: 64 to 16
        // takes two. It gives up when a step falls below the target, which also refuses a
        // destination larger than the source on the first step, or when the size stops changing at
        // 1 by 1.
        while (x != width || y != height) {
            const uint32_t nx = (x + 1) >> 1;
            const uint32_t ny = (y + 1) >> 1;
            if (nx < width || ny < height || (nx == x && ny == y)) {
                return false;
            }
            x = nx;
            y = ny;
            ++halvings;
        }
        generationTexture = source;
        generationLevel = sourceLevels - 1;
        next = 0;
    }
    // From here on a single kernel both reads and writes the pixels, so the formats must agree.
    if (sourceID != destID) {
        return false;
    }

    const tKnownFormats& known = Known();
    tKernel kernel = nImageFast::kLanes8;
    uint32_t bytesPerPixel = 4;
    uint32_t dxt = 0;
    if (sourceID == known.a8r8g8b8 || sourceID == known.x8r8g8b8) {
        kernel = nImageFast::kLanes8;
    } else if (sourceID == known.a2r10g10b10) {
        kernel = nImageFast::kLanes2101010;
    } else if (sourceID == known.a8 || sourceID == known.l8) {
        kernel = nImageFast::kBytes;
        bytesPerPixel = 1;
    } else if (sourceID == known.dxt1 || sourceID == known.dxt3 || sourceID == known.dxt5) {
        dxt = sourceID == known.dxt1 ? 1 : sourceID == known.dxt3 ? 3 : 5;
    } else {
        return false;
    }

    uint32_t d = (u + 1) >> 1;
    uint32_t e = (v + 1) >> 1;
    // Every pass yields a destination level here, so no scratch pixels are needed. The row buffer
    // is sized for the first pass, the widest, and in 32-bit words, which covers the byte kernel
    // too.
    if (dxt == 0 && halvings <= 1) {
        std::vector<uint32_t> rows(4 * static_cast<size_t>(d));
        cITexture* sTexture = generationTexture;
        uint32_t sLevel = generationLevel;
        for (uint32_t j = next; j < destLevels; ++j) {
            if (!(sTexture == dest && sLevel == j)) {
                // Both locks end with this block, so the level just written is unlocked before the
                // next pass locks it for reading.
                cLevelLock from(sTexture, sLevel, true);
                cLevelLock to(dest, j, false);
                if (!from.Ok() || !to.Ok()) {
                    return false;
                }
                nImageFast::Downsample(kernel, filter, from.Pixels(), from.Pitch(), u, v, to.Pixels(), to.Pitch(),
                                       rows.data());
            }
            sTexture = dest;
            sLevel = j;
            u = d;
            v = e;
            d = (d + 1) >> 1;
            e = (e + 1) >> 1;
        }
        return true;
    }

    // Scratch path: two A8R8G8B8 surfaces over one buffer, then the row buffer.
    cIPixelFormat* scratchFormat = Formats().PixelFormatARGB(32, 8, 8, 8, 8);
    // At least 4 each way, because DecodeDXT writes whole blocks even for a 1 by 1 level.
    const uint32_t aWidth = std::max(u, 4u);
    const uint32_t aHeight = std::max(v, 4u);
    const uint32_t bWidth = std::max(d, 4u);
    const uint32_t bHeight = std::max(e, 4u);
    const size_t aBytes = static_cast<size_t>(aWidth) * aHeight * bytesPerPixel;
    const size_t bBytes = static_cast<size_t>(bWidth) * bHeight * bytesPerPixel;
    // Room for A, B and four rows of d words, rounded up to whole words. For an 8 by 8 DXT level
    // that is 256 + 64 + 64 = 384 bytes, held in 97 words.
    std::vector<uint32_t> buffer((aBytes + bBytes + 4 * static_cast<size_t>(d) * 4 + 3) / 4 + 1);
    uint8_t* base = reinterpret_cast<uint8_t*>(buffer.data());
    uint8_t* aPixels = base;
    uint8_t* bPixels = base + aBytes;
    void* rows = base + aBytes + bBytes;
    // The surfaces only point into `buffer`, which is declared before them and so outlives them.
    // Their format matters for DXT alone, where the compressor reads them; the other formats use
    // just the raw pixel pointers.
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsSurface> scratchA = new nKJGraphic4::cMemBlockAsSurface(
        aPixels, scratchFormat, aWidth, aHeight, static_cast<int32_t>(aWidth * bytesPerPixel));
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsSurface> scratchB = new nKJGraphic4::cMemBlockAsSurface(
        bPixels, scratchFormat, bWidth, bHeight, static_cast<int32_t>(bWidth * bytesPerPixel));
    const int32_t aPitch = static_cast<int32_t>(aWidth * bytesPerPixel);
    const int32_t bPitch = static_cast<int32_t>(bWidth * bytesPerPixel);

    // S: the pixels generation reads, in a locked level or a scratch surface.
    const uint8_t* sPixels = nullptr;
    int32_t sPitch = 0;
    std::unique_ptr<cLevelLock> sLock;
    if (dxt != 0) {
        // This lock ends with the branch, once the pixels have been decoded into A. Later passes
        // read the decoded copy, so the compressed level need not stay locked.
        cLevelLock from(generationTexture, generationLevel, true);
        if (!from.Ok()) {
            return false;
        }
        nImageFast::DecodeDXT(dxt, from.Pixels(), from.Pitch(), u, v, reinterpret_cast<uint32_t*>(aPixels), aPitch);
        sPixels = aPixels;
        sPitch = aPitch;
    } else {
        sLock = std::make_unique<cLevelLock>(generationTexture, generationLevel, true);
        if (!sLock->Ok()) {
            return false;
        }
        sPixels = sLock->Pixels();
        sPitch = sLock->Pitch();
    }
    const tKernel passKernel = dxt != 0 ? nImageFast::kLanes8 : kernel;
    // A may hold the decoded source, so the first scratch output has to go to B. After that the
    // two alternate and a pass does not overwrite its own input. Each later size is smaller, so it
    // fits in either.
    bool useB = true;
    uint32_t j = next;
    while (j < destLevels) {
        // Passes on the way down to the top destination size have no level to fill. From 64 to 16,
        // the 32 by 32 pass stays in scratch and the 16 by 16 pass becomes level 0.
        const bool used = static_cast<uint32_t>(dest->Width(j)) == d && static_cast<uint32_t>(dest->Height(j)) == e;
        const uint32_t level = j;
        if (used) {
            ++j;
        }
        std::unique_ptr<cLevelLock> out;
        uint8_t* pPixels = nullptr;
        int32_t pPitch = 0;
        nKJGraphic4::cMemBlockAsSurface* scratch = nullptr;
        if (used && dxt == 0) {
            out = std::make_unique<cLevelLock>(dest, level, false);
            if (!out->Ok()) {
                return false;
            }
            pPixels = out->Pixels();
            pPitch = out->Pitch();
        } else {
            scratch = useB ? scratchB.operator->() : scratchA.operator->();
            pPixels = useB ? bPixels : aPixels;
            pPitch = useB ? bPitch : aPitch;
            useB = !useB;
        }
        nImageFast::Downsample(passKernel, filter, sPixels, sPitch, u, v, pPixels, pPitch, rows);
        // Only DXT gets here, as a used pass in another format wrote straight into its level. The
        // next pass reads the uncompressed scratch, so compression losses do not build up from
        // level to level.
        if (used && scratch != nullptr) {
            if (!CompressInto(*scratch, dest->LockableMipSurface(static_cast<int32_t>(level)), d, e)) {
                return false;
            }
        }
        // The pass's output is the next pass's source; the level locked for it stays locked.
        sLock = std::move(out);
        sPixels = pPixels;
        sPitch = pPitch;
        u = d;
        v = e;
        d = (d + 1) >> 1;
        e = (e + 1) >> 1;
    }
    return true;
}

// Converts each level from the source level of the same index instead of shrinking the normals of
// the level above. It therefore needs matching sizes and level counts, an L8 source and a 32-bit
// destination with 8 bits per colour.
bool ConvertHeightMapToNormalMapFast(cITexture* source, cITexture* dest, float amplitude) {
    if (source == nullptr || dest == nullptr) {
        return false;
    }
    cILockableSurface* sourceTop = source->LockableMipSurface(0);
    cILockableSurface* destTop = dest->LockableMipSurface(0);
    if (sourceTop == nullptr || destTop == nullptr) {
        return false;
    }
    const tKnownFormats& known = Known();
    const uint32_t sourceID = IDOf(sourceTop->Format());
    const uint32_t destID = IDOf(destTop->Format());
    if (sourceID != known.l8 || (destID != known.x8r8g8b8 && destID != known.a8r8g8b8)) {
        return false;
    }
    if (source->Width(0) != dest->Width(0) || source->Height(0) != dest->Height(0) ||
        source->NumLevels() != dest->NumLevels()) {
        return false;
    }
    // An amplitude of 0 has no normal map; refuse it before anything is written.
    const float scale = 1020.0f / amplitude;
    if (amplitude == 0.0f || !std::isfinite(scale) || !std::isfinite(scale * scale)) {
        return false;
    }
    for (uint32_t level = 0; level < source->NumLevels(); ++level) {
        cLevelLock from(source, level, true);
        cLevelLock to(dest, level, false);
        if (!from.Ok() || !to.Ok()) {
            return false;
        }
        nImageFast::NormalMapKernel(from.Pixels(), from.Pitch(), static_cast<uint32_t>(source->Width(level)),
                                    static_cast<uint32_t>(source->Height(level)),
                                    reinterpret_cast<uint32_t*>(to.Pixels()), to.Pitch(), amplitude);
    }
    return true;
}

} // namespace nVXGraphic4
