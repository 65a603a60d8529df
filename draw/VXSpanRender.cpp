/*
 * Writes horizontal runs of pixels into a locked-down set of destination layouts, as solid colour,
 * gradient, blend or image. A span is decoded into position and length, turned into a pixel
 * pointer, and then walked by a loop for the pixel size. The three 16-bit renderers share one set
 * of loops steered by a layout table, while the 32-bit and 8-bit renderers have their own. For
 * tiled or stretched images the caller first converts the spans to records and then passes those
 * records to RenderBlt. These records live in two arrays of the renderer and are the only object
 * state used here; the fills keep none.
 */
#include "draw/VXSpanRender.h"

#include <cstring>
#include <cwchar>

namespace nVXDrawSoftRender {

namespace {

// A decoded span: its first pixel and its length in pixels.
struct cSpanPos {
    uint32_t x;
    uint32_t y;
    uint32_t count;
};

// Both words carry the same y, so subtracting them cancels the row and leaves the length. Start
// 0x0003000A and end 0x0003000E give x 10, y 3, count 4. An end on another row or before start
// would produce a huge count, as the subtraction is unsigned.
inline cSpanPos DecodeSpan(const uint32_t* spans, uint32_t index) {
    const uint32_t start = spans[2 * index];
    const uint32_t end = spans[2 * index + 1];
    return {start & 0xFFFF, start >> 16, end - start};
}

// The products are formed in pointer width, so a tall or wide surface does not overflow 32 bits on
// a 64-bit platform. With bytesPerPixel 0 the x term drops out and the result is the start of the
// row, which the record conversions below rely on.
inline uint8_t* PixelAt(const cVXBufferSurfaceDesc& desc, uint32_t x, uint32_t y, uint32_t bytesPerPixel) {
    return static_cast<uint8_t*>(desc.pixels) + intptr_t{desc.stride} * static_cast<intptr_t>(y) +
           static_cast<intptr_t>(bytesPerPixel) * static_cast<intptr_t>(x);
}

// Channel k of the gradient at the span's first pixel, in 32-bit wrap-around arithmetic.
inline uint32_t GradientStart(const cGradientInfo& gradient, int k, uint32_t x, uint32_t y) {
    // The casts to unsigned matter: wrap-around is defined for unsigned values but not for signed
    // ones. A negative slope still works, since adding its two's complement pattern subtracts.
    // Value 0x00100000 with dx 0x8000 at x 4, y 0 gives 0x00120000, channel level 18.
    return static_cast<uint32_t>(gradient.value[k]) + x * static_cast<uint32_t>(gradient.dx[k]) +
           y * static_cast<uint32_t>(gradient.dy[k]);
}

// Positive amounts shift left, negative ones right (arithmetic, so falling values keep their sign).
inline uint32_t ShiftBy(uint32_t value, int amount) {
    // The left shift is done on the unsigned value, so bits pushed out at the top are simply lost.
    if (amount >= 0)
        return value << amount;
    return static_cast<uint32_t>(static_cast<int32_t>(value) >> -amount);
}

// (2^s * d + w * (c - d) + 2^(s-1)) >> s, the shift a floor division of the exact product.
inline int32_t BlendField(int32_t d, int32_t c, int32_t w, int s) {
    // Example: d 10, c 20, w 16, s 5 gives (320 + 160 + 16) >> 5 = 15, halfway between the two.
    // The operands are signed because c - d is negative whenever the colour is darker than the
    // destination.
    return ((d << s) + w * (c - d) + (1 << (s - 1))) >> s;
}

// Layout of a 16-bit destination and the arithmetic of its fills.
struct cLayout16 {
    // Each shift moves the top bits of a 16.16 channel to where its field sits in the upper half
    // of a 32-bit word. These fields are initialised by position in the tables below, so their
    // order must not change.
    int shiftB, shiftG, shiftR;          // once-per-span accumulator shifts
    uint32_t maskB, maskG, maskR;        // bits taken from the shifted accumulators
    // Only the 4444 layout uses this: its red mask also covers the alpha nibble above red, so the
    // forced ones travel with the accumulator. They survive the stepping as long as red stays
    // within 0 to 255 along the span.
    uint32_t redForce;                   // ORed into the shifted red accumulator once per span
    uint32_t gradientOr;                 // ORed into every gradient pixel
    // Lowest bit and width of each colour field in the finished 16-bit pixel, used for blending.
    int posR, bitsR, posG, bitsG, posB, bitsB;
    // A weight of 1 << blendShift means the colour fully replaces the destination, so weights run
    // from 0 to 32 or from 0 to 16. Whatever computes the weight must use the same scale.
    int blendShift;                      // 5 or 4
    uint32_t alphaMax;                   // the alpha field at its maximum
    // Scales a 16.16 alpha to the blend weight. With 132 and 26, alpha 255 gives 255 * 132 / 1024
    // = 32 and alpha 128 gives 16; with 136 and 27 they give 16 and 8. The product for alpha 255
    // still fits in 32 unsigned bits.
    uint32_t weightMul;                  // alpha-gradient weight: (acc * weightMul) >> weightShift
    int weightShift;
};

// Blue's top five bits, 19 to 23, move down 3 to bit 16; green's top six, 18 to 23, move up 3 to
// bit 21; red's top five move up 8 to bit 27. There is no alpha field, so nothing is forced.
constexpr cLayout16 kLayout565 = {-3, 3, 8, 0x001F0000, 0x07E00000, 0xF8000000, 0, 0,
                                  11, 5, 5, 6, 0, 5, 5, 0, 132, 26};
// Green keeps five bits here, so green and red move up one place less than in 565, leaving bit 15
// of the pixel to be set by gradientOr or alphaMax.
constexpr cLayout16 kLayout1555 = {-3, 2, 7, 0x001F0000, 0x03E00000, 0x7C000000, 0, 0x8000,
                                   10, 5, 5, 5, 0, 5, 5, 0x8000, 132, 26};
// Green's top four bits, 20 to 23, already sit in the right place, hence shift 0.
constexpr cLayout16 kLayout4444 = {-4, 0, 4, 0x000F0000, 0x00F00000, 0xFF000000, 0xF0000000, 0,
                                   8, 4, 4, 4, 0, 4, 4, 0xF000, 136, 27};

// With a 2-byte wchar_t, wmemset would cover half of each run and cut the value to 16 bits.
static_assert(sizeof(wchar_t) == 4, "the 32-bit fills use wmemset");

// count 32-bit words of value from out (the library's wide fill is the fastest store loop at hand).
inline void Fill32(uint32_t* out, uint32_t value, uint32_t count) {
    std::wmemset(reinterpret_cast<wchar_t*>(out), static_cast<wchar_t>(value), count);
}

// Only the low 16 bits of color are used, and they are stored as given, with no alpha bits added.
// Runs of 8 or more pixels are written mostly as 32-bit words, shorter ones pixel by pixel.
void Solid16(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest, uint32_t color) {
    const uint16_t value = static_cast<uint16_t>(color);
    // Puts the pixel in both halves of a word, 0x1234 becoming 0x12341234, so the byte order of
    // the machine makes no difference.
    const uint32_t pair = uint32_t{value} * 0x10001u;
    for (uint32_t i = 0; i < count; ++i) {
        const cSpanPos s = DecodeSpan(spans, i);
        uint16_t* out = reinterpret_cast<uint16_t*>(PixelAt(dest, s.x, s.y, 2));
        uint32_t n = s.count;
        // The word fill needs a 4-byte aligned start, which a 2-byte pixel address has only half
        // the time.
        if (n >= 8 && (reinterpret_cast<uintptr_t>(out) & 3) == 0) {
            Fill32(reinterpret_cast<uint32_t*>(out), pair, n / 2);
            // Skips the pixels covered by whole words and leaves 0 or 1 for the closing loop.
            out += n & ~1u;
            n &= 1;
        } else if (n >= 8) {
            *out++ = value;
            // The single pixel just written brings out to a word boundary. A misaligned run of 10
            // becomes 1 pixel, 4 words and 1 trailing pixel.
            --n;
            Fill32(reinterpret_cast<uint32_t*>(out), pair, n / 2);
            out += n & ~1u;
            n &= 1;
        }
        for (uint32_t k = 0; k < n; ++k)
            out[k] = value;
    }
}

// The shifted accumulators of one span and their per-pixel steps.
struct cAccum16 {
    uint32_t b, g, r, db, dg, dr;
    // The three masks do not overlap, so OR joins the fields without carries, and the upper half
    // of the word is the pixel. Fraction bits below each field are masked away, so channels are
    // truncated, not rounded.
    uint32_t Pixel(const cLayout16& l) const { return ((r & l.maskR) | (b & l.maskB) | (g & l.maskG)) >> 16; }
    void Step() {
        b += db;
        g += dg;
        r += dr;
    }
};

// Shifts start and step alike once per span, so the pixel loop needs only three additions and the
// masks. Blue, shifted right, gives up its lowest fraction bits in both.
cAccum16 StartAccum16(const cLayout16& l, const cGradientInfo& gradient, const cSpanPos& s) {
    cAccum16 a;
    a.b = ShiftBy(GradientStart(gradient, 0, s.x, s.y), l.shiftB);
    a.g = ShiftBy(GradientStart(gradient, 1, s.x, s.y), l.shiftG);
    a.r = ShiftBy(GradientStart(gradient, 2, s.x, s.y), l.shiftR) | l.redForce;
    a.db = ShiftBy(static_cast<uint32_t>(gradient.dx[0]), l.shiftB);
    a.dg = ShiftBy(static_cast<uint32_t>(gradient.dx[1]), l.shiftG);
    a.dr = ShiftBy(static_cast<uint32_t>(gradient.dx[2]), l.shiftR);
    return a;
}

// Each span starts from the gradient formula at its own x and y, so spans can come in any order
// and stepping differences do not carry from one to the next.
void Gradient16(const cLayout16& l, const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                const cGradientInfo& gradient) {
    for (uint32_t i = 0; i < count; ++i) {
        const cSpanPos s = DecodeSpan(spans, i);
        uint16_t* out = reinterpret_cast<uint16_t*>(PixelAt(dest, s.x, s.y, 2));
        cAccum16 a = StartAccum16(l, gradient, s);
        for (uint32_t n = 0; n < s.count; ++n) {
            out[n] = static_cast<uint16_t>(a.Pixel(l) | l.gradientOr);
            a.Step();
        }
    }
}

// Blends each colour field separately and sets the alpha field to its maximum; the alpha bits of d
// and c are ignored. Masking the blended value keeps a result outside the field's range from
// spilling into its neighbours.
inline uint16_t Blend16(const cLayout16& l, uint32_t d, uint32_t c, int32_t w) {
    auto field = [&](int pos, int bits) {
        const uint32_t mask = (1u << bits) - 1;
        const int32_t df = static_cast<int32_t>((d >> pos) & mask);
        const int32_t cf = static_cast<int32_t>((c >> pos) & mask);
        return (static_cast<uint32_t>(BlendField(df, cf, w, l.blendShift)) & mask) << pos;
    };
    return static_cast<uint16_t>(field(l.posR, l.bitsR) | field(l.posG, l.bitsG) | field(l.posB, l.bitsB) |
                                 l.alphaMax);
}

// The weight must be on the scale of the layout, 0 to 1 << blendShift. Weight 0 keeps the colour
// fields but still writes the maximum alpha.
void Alpha16(const cLayout16& l, int32_t w, const uint32_t* spans, uint32_t count,
             const cVXBufferSurfaceDesc& dest, uint32_t color) {
    for (uint32_t i = 0; i < count; ++i) {
        const cSpanPos s = DecodeSpan(spans, i);
        uint16_t* out = reinterpret_cast<uint16_t*>(PixelAt(dest, s.x, s.y, 2));
        for (uint32_t n = 0; n < s.count; ++n)
            out[n] = Blend16(l, out[n], color, w);
    }
}

void AlphaGradient16(const cLayout16& l, const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                     const cGradientInfo& gradient) {
    for (uint32_t i = 0; i < count; ++i) {
        const cSpanPos s = DecodeSpan(spans, i);
        uint16_t* out = reinterpret_cast<uint16_t*>(PixelAt(dest, s.x, s.y, 2));
        cAccum16 a = StartAccum16(l, gradient, s);
        // Start and step are multiplied by the same factor up front, so the weight advances by
        // addition alone. A falling alpha works too, because the scaled step wraps modulo 2^32
        // just like the sum.
        uint32_t weight = GradientStart(gradient, 3, s.x, s.y) * l.weightMul;
        const uint32_t weightStep = static_cast<uint32_t>(gradient.dx[3]) * l.weightMul;
        for (uint32_t n = 0; n < s.count; ++n) {
            // The gradient pixel goes in without gradientOr, since Blend16 reads only the colour
            // fields and adds the alpha itself.
            out[n] = Blend16(l, out[n], a.Pixel(l), static_cast<int32_t>(weight >> l.weightShift));
            a.Step();
            weight += weightStep;
        }
    }
}

// Maps the alpha byte to 0 to 32: 255 gives 32, 128 gives 16, and values below 8 give 0. The
// product can exceed the signed 32-bit range, so it must stay unsigned until after the shift.
inline int32_t Weight565(uint32_t argb) { return static_cast<int32_t>(((argb >> 24) * 0x818180u) >> 26); }

// Maps the alpha byte to 0 to 16, rounding to the nearest step: 255 gives (31 + 1) >> 1 = 16, 128
// gives 8, and 7 gives 0.
inline int32_t Weight4444(uint32_t argb) { return static_cast<int32_t>((((argb >> 24) >> 3) + 1) >> 1); }

// For weights 0 to 256: 256 d + w (c - d) + 128 = d (256 - w) + c w + 128 is never negative, so red
// and blue share one word (each lane stays below 2^16) and green goes alone.
[[gnu::always_inline]] inline uint32_t Blend8888Pair(uint32_t d, uint32_t c, uint32_t keep, uint32_t take) {
    // keep and take must add up to 256. The constant adds one half to each lane before the shift:
    // d 0 and c 200 at take 128 give (25600 + 128) >> 8 = 100.
    const uint32_t rb = (((d & 0x00FF00FF) * keep + (c & 0x00FF00FF) * take + 0x00800080) >> 8) & 0x00FF00FF;
    const uint32_t g = (((d & 0x0000FF00) * keep + (c & 0x0000FF00) * take + 0x00008000) >> 8) & 0x0000FF00;
    return 0xFF000000 | rb | g;
}

[[gnu::always_inline]] inline uint32_t Blend8888(uint32_t d, uint32_t c, int32_t w) {
    // The unsigned comparison also sends negative weights to the slower path, where the two-lane
    // form would borrow or carry between channels.
    if (static_cast<uint32_t>(w) <= 256) [[likely]]
        return Blend8888Pair(d, c, 256 - static_cast<uint32_t>(w), static_cast<uint32_t>(w));
    uint32_t result = 0xFF000000;
    for (int pos = 0; pos < 24; pos += 8) {
        const int32_t df = static_cast<int32_t>((d >> pos) & 0xFF);
        const int32_t cf = static_cast<int32_t>((c >> pos) & 0xFF);
        // The mask wraps an out-of-range channel to 8 bits instead of clamping it.
        result |= (static_cast<uint32_t>(BlendField(df, cf, w, 8)) & 0xFF) << pos;
    }
    return result;
}

// Dst selects the blitter set of the destination layout. The spans pointer is untyped and passed
// straight through, so the caller must match its kind, raw words or converted records, to the
// operation.
template <class Dst>
void BltThrough(const void* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                const cVXBufferSurfaceDesc& source, const cBltInfo& info, uint32_t operation) {
    const tSpanBlitFunction blit = FindSpanBlitter<Dst>(info.srcFormat, info.useColorKey, operation);
    if (blit == nullptr || count == 0)
        return;
    blit(spans, count, dest, source, info);
}

} // namespace

// This is the one virtual function of the base that is not pure, so under the Itanium C++ ABI its
// definition here also decides where the vtable is emitted.
cSpanRenderBase::~cSpanRenderBase() = default;

// Here info.srcX and info.srcY are whole pixels, unlike in the stretched conversion. Resizing may
// move the array and the loop overwrites it, so a pointer from an earlier call must not be kept.
// The records also point into both surfaces, whose pixels must stay in place until the blit is
// done.
cTileSpan* cSpanRenderBase::ConvertToTileSpans(const uint32_t* spans, uint32_t count,
                                               const cVXBufferSurfaceDesc& dest,
                                               const cVXBufferSurfaceDesc& source, const cBltInfo& info,
                                               uint32_t destBytesPerPixel) {
    mTileSpans.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const cSpanPos s = DecodeSpan(spans, i);
        cTileSpan& record = mTileSpans[i];
        record.dst = PixelAt(dest, s.x, s.y, destBytesPerPixel);
        // Must come before the remainders below, which would divide by zero. The record is still
        // filled in, so the array matches the spans one to one.
        if (source.width == 0 || source.height == 0) {
            record.srcRow = source.pixels;
            record.srcIndex = 0;
            record.count = 0;
            continue;
        }
        // Wraps the row into the tile: y 35 with offset 3 and height 16 gives row 6.
        const uint32_t row = (s.y + info.srcY) % source.height;
        record.srcRow = PixelAt(source, 0, row, 0);
        // Only the starting column is wrapped. The span is not split at the tile's edge, so count
        // may exceed the pixels left in the row.
        record.srcIndex = (s.x + info.srcX) % source.width;
        record.count = s.count;
    }
    return mTileSpans.data();
}

// info.srcX, info.srcY and the steps are 16.16 here, and the offsets are the source position of
// destination pixel (0, 0). A span cut short by clipping therefore samples the same source pixels
// as the whole one.
cStretchSpan* cSpanRenderBase::ConvertToStretchSpans(const uint32_t* spans, uint32_t count,
                                                     const cVXBufferSurfaceDesc& dest,
                                                     const cVXBufferSurfaceDesc& source, const cBltInfo& info,
                                                     uint32_t destBytesPerPixel) {
    mStretchSpans.resize(count);
    for (uint32_t i = 0; i < count; ++i) {
        const cSpanPos s = DecodeSpan(spans, i);
        cStretchSpan& record = mStretchSpans[i];
        record.dst = PixelAt(dest, s.x, s.y, destBytesPerPixel);
        // At stepY 0x8000, a twofold enlargement, destination row 5 reads source row 0x28000 >> 16
        // = 2. Nothing wraps or clamps the row, so offset and step must keep it inside the source.
        record.srcRow = PixelAt(source, 0, (info.srcY + s.y * info.stepY) >> 16, 0);
        record.count = s.count;
        // Stays in 16.16, fraction included, unlike the row above.
        record.srcX = info.srcX + s.x * info.stepX;
    }
    return mStretchSpans.data();
}

// ---- ARGB8888 ----

void cSpanRender8888::RenderSolid(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                                  uint32_t color) {
    // The colour is stored whole, top byte included, whereas the gradient and blended fills below
    // write 0xFF there.
    for (uint32_t i = 0; i < count; ++i) {
        const cSpanPos s = DecodeSpan(spans, i);
        Fill32(reinterpret_cast<uint32_t*>(PixelAt(dest, s.x, s.y, 4)), color, s.count);
    }
}

void cSpanRender8888::RenderGradient(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                                     const cGradientInfo& gradient) {
    const uint32_t db = static_cast<uint32_t>(gradient.dx[0]);
    const uint32_t dg = static_cast<uint32_t>(gradient.dx[1]);
    const uint32_t dr = static_cast<uint32_t>(gradient.dx[2]);
    for (uint32_t i = 0; i < count; ++i) {
        const cSpanPos s = DecodeSpan(spans, i);
        uint32_t* out = reinterpret_cast<uint32_t*>(PixelAt(dest, s.x, s.y, 4));
        uint32_t b = GradientStart(gradient, 0, s.x, s.y);
        uint32_t g = GradientStart(gradient, 1, s.x, s.y);
        // Sets the alpha byte once per span; the mask in the loop takes it along with red. It
        // stays 0xFF only while red keeps within 0 to 255, since a carry or borrow would run into
        // it.
        uint32_t r = GradientStart(gradient, 2, s.x, s.y) | 0xFF000000;
        for (uint32_t n = 0; n < s.count; ++n) {
            out[n] = (r & 0xFFFF0000) | ((g >> 8) & 0xFF00) | ((b >> 16) & 0xFF);
            b += db;
            g += dg;
            r += dr;
        }
    }
}

// Only the alpha byte of argb is used; the colour channels come from color. The weight is
// constant, so this loop does the work of Blend8888Pair with the colour's part computed in
// advance.
void cSpanRender8888::RenderAlpha(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                                  uint32_t color, uint32_t argb) {
    const uint32_t alpha = argb >> 24;
    // Stretches 0 to 255 onto 0 to 256, so that full alpha replaces the destination: 255 gives
    // 256, 128 gives 129, 127 stays 127.
    const uint32_t take = alpha + (alpha >> 7);
    const uint32_t keep = 256 - take;
    // The colour's share and the rounding are the same for every pixel (see Blend8888Pair).
    const uint32_t colorRB = (color & 0x00FF00FF) * take + 0x00800080;
    const uint32_t colorG = (color & 0x0000FF00) * take + 0x00008000;
    for (uint32_t i = 0; i < count; ++i) {
        const cSpanPos s = DecodeSpan(spans, i);
        uint32_t* out = reinterpret_cast<uint32_t*>(PixelAt(dest, s.x, s.y, 4));
        for (uint32_t n = 0; n < s.count; ++n) {
            const uint32_t d = out[n];
            out[n] = 0xFF000000 | ((((d & 0x00FF00FF) * keep + colorRB) >> 8) & 0x00FF00FF) |
                     ((((d & 0x0000FF00) * keep + colorG) >> 8) & 0x0000FF00);
        }
    }
}

void cSpanRender8888::RenderAlphaGradient(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                                          const cGradientInfo& gradient) {
    const uint32_t db = static_cast<uint32_t>(gradient.dx[0]);
    const uint32_t dg = static_cast<uint32_t>(gradient.dx[1]);
    const uint32_t dr = static_cast<uint32_t>(gradient.dx[2]);
    const uint32_t da = static_cast<uint32_t>(gradient.dx[3]);
    for (uint32_t i = 0; i < count; ++i) {
        const cSpanPos s = DecodeSpan(spans, i);
        uint32_t* out = reinterpret_cast<uint32_t*>(PixelAt(dest, s.x, s.y, 4));
        uint32_t b = GradientStart(gradient, 0, s.x, s.y);
        uint32_t g = GradientStart(gradient, 1, s.x, s.y);
        uint32_t r = GradientStart(gradient, 2, s.x, s.y);
        uint32_t a = GradientStart(gradient, 3, s.x, s.y);
        for (uint32_t n = 0; n < s.count; ++n) {
            // Alpha is left out of the colour, since Blend8888 writes 0xFF there itself.
            const uint32_t c = (r & 0x00FF0000) | ((g >> 8) & 0xFF00) | ((b >> 16) & 0xFF);
            // The integer part of alpha is the weight as it stands, without the stretch used in
            // RenderAlpha, so 255 leaves the destination a share of 1/256.
            out[n] = Blend8888(out[n], c, static_cast<int32_t>(a >> 16));
            b += db;
            g += dg;
            r += dr;
            a += da;
        }
    }
}

void cSpanRender8888::RenderBlt(const void* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                                const cVXBufferSurfaceDesc& source, const cBltInfo& info, uint32_t operation) {
    BltThrough<ARGB8888>(spans, count, dest, source, info, operation);
}

// ---- ARGB1555 ----

void cSpanRender1555::RenderSolid(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                                  uint32_t color) {
    // Bit 15 comes from color as passed, while the gradient and blended fills set it.
    Solid16(spans, count, dest, color);
}

void cSpanRender1555::RenderGradient(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                                     const cGradientInfo& gradient) {
    Gradient16(kLayout1555, spans, count, dest, gradient);
}

void cSpanRender1555::RenderAlpha(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                                  uint32_t color, uint32_t argb) {
    // Weight565 fits here as well, because this layout also blends on the scale of 32.
    Alpha16(kLayout1555, Weight565(argb), spans, count, dest, color);
}

void cSpanRender1555::RenderAlphaGradient(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                                          const cGradientInfo& gradient) {
    AlphaGradient16(kLayout1555, spans, count, dest, gradient);
}

void cSpanRender1555::RenderBlt(const void* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                                const cVXBufferSurfaceDesc& source, const cBltInfo& info, uint32_t operation) {
    BltThrough<ARGB1555>(spans, count, dest, source, info, operation);
}

// ---- ARGB4444 ----

void cSpanRender4444::RenderSolid(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                                  uint32_t color) {
    Solid16(spans, count, dest, color);
}

void cSpanRender4444::RenderGradient(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                                     const cGradientInfo& gradient) {
    Gradient16(kLayout4444, spans, count, dest, gradient);
}

void cSpanRender4444::RenderAlpha(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                                  uint32_t color, uint32_t argb) {
    // This layout blends on the scale of 16, so it needs its own weight function; a weight up to
    // 32 would overshoot the colour.
    Alpha16(kLayout4444, Weight4444(argb), spans, count, dest, color);
}

void cSpanRender4444::RenderAlphaGradient(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                                          const cGradientInfo& gradient) {
    AlphaGradient16(kLayout4444, spans, count, dest, gradient);
}

void cSpanRender4444::RenderBlt(const void* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                                const cVXBufferSurfaceDesc& source, const cBltInfo& info, uint32_t operation) {
    BltThrough<ARGB4444>(spans, count, dest, source, info, operation);
}

// ---- RGB565 ----

void cSpanRender565::RenderSolid(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                                 uint32_t color) {
    Solid16(spans, count, dest, color);
}

void cSpanRender565::RenderGradient(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                                    const cGradientInfo& gradient) {
    Gradient16(kLayout565, spans, count, dest, gradient);
}

void cSpanRender565::RenderAlpha(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                                 uint32_t color, uint32_t argb) {
    Alpha16(kLayout565, Weight565(argb), spans, count, dest, color);
}

void cSpanRender565::RenderAlphaGradient(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                                         const cGradientInfo& gradient) {
    AlphaGradient16(kLayout565, spans, count, dest, gradient);
}

void cSpanRender565::RenderBlt(const void* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                               const cVXBufferSurfaceDesc& source, const cBltInfo& info, uint32_t operation) {
    BltThrough<RGB565>(spans, count, dest, source, info, operation);
}

// ---- A8 ----

void cSpanRender8::RenderSolid(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                               uint32_t color) {
    for (uint32_t i = 0; i < count; ++i) {
        const cSpanPos s = DecodeSpan(spans, i);
        // The native colour of an A8 target is its low byte.
        std::memset(PixelAt(dest, s.x, s.y, 1), static_cast<int>(color & 0xFF), s.count);
    }
}

void cSpanRender8::RenderGradient(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                                  const cGradientInfo& gradient) {
    // The colour channels of the gradient are not read, only channel 3, whose integer part becomes
    // the pixel.
    const uint32_t da = static_cast<uint32_t>(gradient.dx[3]);
    for (uint32_t i = 0; i < count; ++i) {
        const cSpanPos s = DecodeSpan(spans, i);
        uint8_t* out = PixelAt(dest, s.x, s.y, 1);
        uint32_t a = GradientStart(gradient, 3, s.x, s.y);
        for (uint32_t n = 0; n < s.count; ++n) {
            out[n] = static_cast<uint8_t>(a >> 16);
            a += da;
        }
    }
}

void cSpanRender8::RenderAlpha(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                               uint32_t color, uint32_t /*argb*/) {
    // Overwrites without reading the destination, even when the alpha in argb is 0.
    RenderSolid(spans, count, dest, color);
}

void cSpanRender8::RenderAlphaGradient(const uint32_t* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                                       const cGradientInfo& gradient) {
    RenderGradient(spans, count, dest, gradient);
}

void cSpanRender8::RenderBlt(const void* spans, uint32_t count, const cVXBufferSurfaceDesc& dest,
                             const cVXBufferSurfaceDesc& source, const cBltInfo& info, uint32_t operation) {
    BltThrough<A8>(spans, count, dest, source, info, operation);
}

} // namespace nVXDrawSoftRender
