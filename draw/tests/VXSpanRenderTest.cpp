// The span renderers against a reference written out pixel by pixel from their arithmetic, over every
// destination layout and fill, random spans, colours, gradients and every alpha; the prepared records
// of tiled and stretched blits; and the blit dispatch against the blitters called directly.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <vector>

#include "draw/VXSpanRender.h"

namespace {

using namespace nVXDrawSoftRender;

constexpr uint32_t kWidth = 64;
constexpr uint32_t kHeight = 24;
constexpr uint32_t kPad = 8; // bytes after each row, checked too

enum eFormat { kF8888, kF1555, kF4444, kF565, kF8 };

struct FormatCase {
    const char* name;
    eFormat format;
    uint32_t bytes;
};

const FormatCase kFormats[] = {
    {"8888", kF8888, 4}, {"1555", kF1555, 2}, {"4444", kF4444, 2}, {"565", kF565, 2}, {"8", kF8, 1},
};

std::unique_ptr<cSpanRenderBase> MakeRenderer(eFormat format) {
    switch (format) {
    case kF8888:
        return std::make_unique<cSpanRender8888>();
    case kF1555:
        return std::make_unique<cSpanRender1555>();
    case kF4444:
        return std::make_unique<cSpanRender4444>();
    case kF565:
        return std::make_unique<cSpanRender565>();
    case kF8:
        return std::make_unique<cSpanRender8>();
    }
    return nullptr;
}

// A destination in plain memory: rows of width pixels and a padding tail.
struct Surface {
    // Member order matters: `stride` is set before `memory`, whose size uses it. A row of 64
    // pixels at 4 bytes plus the padding gives a stride of 264. The vector starts out zeroed,
    // which OnePixel relies on. Copying a Surface copies `desc` as it is, so the copy's pixels
    // pointer still leads to the original's memory and has to be reset.
    Surface(uint32_t bytes, uint32_t width = kWidth, uint32_t height = kHeight)
        : bytesPerPixel(bytes), stride(width * bytes + kPad), memory(size_t{stride} * height) {
        desc.pixels = memory.data();
        desc.stride = static_cast<int32_t>(stride);
        desc.width = width;
        desc.height = height;
        desc.bytesPerPixel = bytes;
    }
    uint32_t Get(uint32_t x, uint32_t y) const {
        uint32_t v = 0;
        // Copies only the bytes of one pixel into a zeroed value, which puts them at the low end
        // on a little-endian machine; memcpy also makes no demand on alignment.
        std::memcpy(&v, &memory[size_t{y} * stride + size_t{x} * bytesPerPixel], bytesPerPixel);
        return v;
    }
    void Set(uint32_t x, uint32_t y, uint32_t v) {
        std::memcpy(&memory[size_t{y} * stride + size_t{x} * bytesPerPixel], &v, bytesPerPixel);
    }
    uint32_t bytesPerPixel;
    uint32_t stride;
    std::vector<uint8_t> memory;
    cVXBufferSurfaceDesc desc;
};

// Row in the upper 16 bits, column in the lower, so on one row the end minus the start is the
// pixel count: Pack(10, 6) - Pack(4, 6) = 6. The end column is exclusive.
uint32_t Pack(uint32_t x, uint32_t y) { return (y << 16) + x; }

// ---- the reference: each pixel computed on its own ----

// floor((2^s d + w (c - d) + 2^(s-1)) / 2^s), as a real division.
uint32_t RefBlend(uint32_t d, uint32_t c, int64_t w, int s, uint32_t mask) {
    const double one = std::ldexp(1.0, s);
    // Doubles hold all of these values exactly, so the floor is the true one even when the
    // difference is negative. With d = 0, c = 31, w = 1 and s = 5 this is (31 + 16) / 32, which
    // floors to 1.
    const double v = std::floor((one * d + double(w) * (double(c) - double(d)) + one / 2) / one);
    // Goes through a signed 64-bit integer because converting a negative double straight to an
    // unsigned type is undefined; the mask then wraps the result into its field.
    return static_cast<uint32_t>(static_cast<int64_t>(v)) & mask;
}

uint32_t Channel(const cGradientInfo& g, int k, uint32_t x, uint32_t y) {
    // Unsigned arithmetic wraps modulo 2^32, where the signed sum could overflow with the random
    // gradients further down. Values are 16.16 fixed point; channels 0 to 3 are blue, green, red
    // and alpha.
    return uint32_t(g.value[k]) + x * uint32_t(g.dx[k]) + y * uint32_t(g.dy[k]);
}

// Shift once, then step by the shifted per-pixel change: the value at pixel i of a span from x0.
uint32_t ShiftedAt(const cGradientInfo& g, int k, uint32_t x0, uint32_t y, uint32_t i, int shift) {
    const uint32_t start = Channel(g, k, x0, y);
    if (shift >= 0)
        return (start << shift) + i * (uint32_t(g.dx[k]) << shift);
    // Start and step lose their low bits separately, so this is not the shifted sum: with start 7,
    // step 7 and shift -3, pixel 1 gets 0 + 0 = 0, where (7 + 7) >> 3 would be 1. The signed
    // shifts keep falling steps negative.
    return uint32_t(int32_t(start) >> -shift) + i * uint32_t(g.dx[k] >> -shift);
}

struct Fields {
    uint32_t r, g, b;
};

// The colour fields the gradient gives at pixel i of a span from (x0, y), and the gradient pixel.
uint32_t RefGradientPixel(eFormat f, const cGradientInfo& g, uint32_t x0, uint32_t y, uint32_t i, Fields* out) {
    switch (f) {
    case kF8888: {
        // The opaque alpha is set once at the span start and red is stepped with it in one word,
        // so red running past 255 carries into the alpha byte that the return value takes from
        // `r`. Green and blue are cut to their 8 bits and cannot spill.
        const uint32_t r = ((Channel(g, 2, x0, y) | 0xFF000000) + i * uint32_t(g.dx[2]));
        const uint32_t gg = Channel(g, 1, x0, y) + i * uint32_t(g.dx[1]);
        const uint32_t b = Channel(g, 0, x0, y) + i * uint32_t(g.dx[0]);
        *out = {(r >> 16) & 0xFF, (gg >> 16) & 0xFF, (b >> 16) & 0xFF};
        return (r & 0xFFFF0000) | (out->g << 8) | out->b;
    }
    // The first shift lines up the wanted top bits, the second isolates them. For 128 (0x800000):
    // red 0x80000000 >> 27 = 16, green 0x4000000 >> 21 = 32, blue 0x100000 >> 16 = 16, packed as
    // 0x8410.
    case kF565: {
        *out = {ShiftedAt(g, 2, x0, y, i, 8) >> 27, (ShiftedAt(g, 1, x0, y, i, 3) >> 21) & 63,
                (ShiftedAt(g, 0, x0, y, i, -3) >> 16) & 31};
        return (out->r << 11) | (out->g << 5) | out->b;
    }
    case kF1555: {
        *out = {(ShiftedAt(g, 2, x0, y, i, 7) >> 26) & 31, (ShiftedAt(g, 1, x0, y, i, 2) >> 21) & 31,
                (ShiftedAt(g, 0, x0, y, i, -3) >> 16) & 31};
        return 0x8000 | (out->r << 10) | (out->g << 5) | out->b;
    }
    case kF4444: {
        // The top nibble is forced once per span; a red channel beyond 255 carries into it.
        const uint32_t r = ((Channel(g, 2, x0, y) << 4) | 0xF0000000) + i * (uint32_t(g.dx[2]) << 4);
        *out = {(r >> 24) & 15, (ShiftedAt(g, 1, x0, y, i, 0) >> 20) & 15, (ShiftedAt(g, 0, x0, y, i, -4) >> 16) & 15};
        // Shifting `r` by 16 leaves the forced nibble in bits 12 to 15 and red in bits 8 to 11, so
        // one mask takes both: 0xF8000000 becomes 0xF800.
        return (r >> 16 & 0xFF00) | (out->g << 4) | out->b;
    }
    case kF8:
        *out = {0, 0, 0};
        return ((Channel(g, 3, x0, y) + i * uint32_t(g.dx[3])) >> 16) & 0xFF;
    }
    return 0;
}

// Where each colour field sits in a pixel and how wide it is. `blendShift` is the precision of the
// weight: full weight is 2^blendShift, so 256, 32 or 16. `alphaMax` is ORed into each blended
// pixel, which makes the result opaque whatever the destination held.
struct Layout {
    int posR, bitsR, posG, bitsG, posB, bitsB, blendShift;
    uint32_t alphaMax;
};

Layout LayoutOf(eFormat f) {
    switch (f) {
    case kF8888:
        return {16, 8, 8, 8, 0, 8, 8, 0xFF000000};
    case kF565:
        return {11, 5, 5, 6, 0, 5, 5, 0};
    case kF1555:
        return {10, 5, 5, 5, 0, 5, 5, 0x8000};
    case kF4444:
        return {8, 4, 4, 4, 0, 4, 4, 0xF000};
    case kF8:
        break;
    }
    return {};
}

uint32_t RefBlendPixel(eFormat f, uint32_t d, Fields c, int64_t w) {
    const Layout l = LayoutOf(f);
    auto field = [&](int pos, int bits, uint32_t cf) {
        const uint32_t mask = (1u << bits) - 1;
        // Each field is cut out, blended on its own and moved back; the mask in RefBlend keeps an
        // oversized weight from reaching a neighbour.
        return RefBlend((d >> pos) & mask, cf, w, l.blendShift, mask) << pos;
    };
    return l.alphaMax | field(l.posR, l.bitsR, c.r) | field(l.posG, l.bitsG, c.g) | field(l.posB, l.bitsB, c.b);
}

Fields FieldsOf(eFormat f, uint32_t native) {
    const Layout l = LayoutOf(f);
    return {(native >> l.posR) & ((1u << l.bitsR) - 1), (native >> l.posG) & ((1u << l.bitsG) - 1),
            (native >> l.posB) & ((1u << l.bitsB) - 1)};
}

int64_t RefAlphaWeight(eFormat f, uint32_t alpha) {
    switch (f) {
    case kF8888:
        // Adds 1 from 128 upwards so that 255 becomes the full weight 256 while 0 stays 0; 127
        // stays 127 and 128 becomes 129.
        return alpha + (alpha >> 7);
    case kF565:
    case kF1555:
        // Scales 0 to 255 onto 0 to 32: alpha 7 gives 0, 8 gives 1 and 254 already gives 32. At
        // 255 the product passes 2^31, which the 64-bit type holds.
        return (int64_t(alpha) * 0x818180) >> 26;
    case kF4444:
        // Rounds to sixteenths: 7 gives (0 + 1) >> 1 = 0, 8 gives (1 + 1) >> 1 = 1 and 255 gives
        // (31 + 1) >> 1 = 16.
        return ((alpha >> 3) + 1) >> 1;
    case kF8:
        break;
    }
    return 0;
}

int64_t RefGradientWeight(eFormat f, uint32_t alphaAcc) {
    switch (f) {
    case kF8888:
        // The whole part of the 16.16 alpha, without the extra 1 of the constant alpha fill, so
        // 255 stays 255, just short of the full 256.
        return alphaAcc >> 16;
    case kF565:
    case kF1555:
        // The product is cut to 32 bits before the shift, so alphas out of range wrap. In range,
        // 255 << 16 times 132, shifted right by 26, is 32, the full weight.
        return uint32_t(alphaAcc * 132u) >> 26;
    case kF4444:
        // The threshold differs from the constant alpha fill: 15 << 16 times 136 is just below
        // 2^27 and gives 0, while 16 << 16 gives 1.
        return uint32_t(alphaAcc * 136u) >> 27;
    case kF8:
        break;
    }
    return 0;
}

enum eFill { kSolid, kGradient, kAlpha, kAlphaGradient };

// The alpha-gradient weight must follow the Part's "product once per span, advanced per pixel": in
// 32-bit wrap-around that equals the product at each pixel, which is what this reference uses.
void RefRender(eFill fill, eFormat f, Surface& s, const std::vector<uint32_t>& spans, uint32_t native,
               uint32_t argb, const cGradientInfo& g) {
    // Cuts the native value to the pixel size, so 0x1234 on A8 writes 0x34.
    const uint32_t fieldMask = s.bytesPerPixel == 4 ? 0xFFFFFFFF : s.bytesPerPixel == 2 ? 0xFFFF : 0xFF;
    for (size_t n = 0; n + 1 < spans.size(); n += 2) {
        const uint32_t x0 = spans[n] & 0xFFFF;
        const uint32_t y = spans[n] >> 16;
        const uint32_t count = spans[n + 1] - spans[n];
        for (uint32_t i = 0; i < count; ++i) {
            // Read inside the loop because random spans may overlap: a later span blends over what
            // an earlier one wrote, so the renderer has to draw them in the same order.
            const uint32_t d = s.Get(x0 + i, y);
            Fields c{};
            uint32_t out = 0;
            // A8 has no colour to blend, so its alpha fill is a plain write and its alpha gradient
            // a plain gradient.
            if (fill == kSolid || (f == kF8 && fill == kAlpha)) {
                out = native & fieldMask;
            } else if (fill == kGradient || (f == kF8 && fill == kAlphaGradient)) {
                out = RefGradientPixel(f, g, x0, y, i, &c);
            } else if (fill == kAlpha) {
                out = RefBlendPixel(f, d, FieldsOf(f, native), RefAlphaWeight(f, argb >> 24));
            } else {
                RefGradientPixel(f, g, x0, y, i, &c);
                const uint32_t alphaAcc = Channel(g, 3, x0, y) + i * uint32_t(g.dx[3]);
                out = RefBlendPixel(f, d, c, RefGradientWeight(f, alphaAcc));
            }
            s.Set(x0 + i, y, out);
        }
    }
}

void Render(eFill fill, cSpanRenderBase& r, Surface& s, const std::vector<uint32_t>& spans, uint32_t native,
            uint32_t argb, const cGradientInfo& g) {
    const uint32_t count = static_cast<uint32_t>(spans.size() / 2);
    switch (fill) {
    case kSolid:
        r.RenderSolid(spans.data(), count, s.desc, native);
        break;
    case kGradient:
        r.RenderGradient(spans.data(), count, s.desc, g);
        break;
    case kAlpha:
        r.RenderAlpha(spans.data(), count, s.desc, native, argb);
        break;
    case kAlphaGradient:
        r.RenderAlphaGradient(spans.data(), count, s.desc, g);
        break;
    }
}

// A gradient whose channels stay within 0 to 255 over the whole surface.
cGradientInfo RandomGradient(std::mt19937& rng) {
    // At most 63 + 23 steps of half a unit add up to 43, so values starting between 64 and 192
    // stay between 21 and 235.
    cGradientInfo g;
    std::uniform_int_distribution<int32_t> start(64 << 16, (192 << 16) - 1);
    std::uniform_int_distribution<int32_t> step(-32768, 32768);
    for (int k = 0; k < 4; ++k) {
        g.value[k] = start(rng);
        g.dx[k] = step(rng);
        g.dy[k] = step(rng);
    }
    return g;
}

std::vector<uint32_t> RandomSpans(std::mt19937& rng, uint32_t width, uint32_t height) {
    std::vector<uint32_t> spans;
    const int count = std::uniform_int_distribution<int>(1, 12)(rng);
    for (int i = 0; i < count; ++i) {
        const uint32_t y = std::uniform_int_distribution<uint32_t>(0, height - 1)(rng);
        // Both ends are drawn from 0 to width inclusive and then ordered: an end before its start
        // would turn the unsigned count into a huge number. Equal ends give an empty span, which
        // has to draw nothing.
        const uint32_t a = std::uniform_int_distribution<uint32_t>(0, width)(rng);
        const uint32_t b = std::uniform_int_distribution<uint32_t>(0, width)(rng);
        spans.push_back(Pack(std::min(a, b), y));
        spans.push_back(Pack(std::max(a, b), y));
    }
    return spans;
}

// Fills the padding too, so a write past the row end shows up in the comparison.
void Randomise(std::mt19937& rng, Surface& s) {
    for (auto& byte : s.memory)
        byte = static_cast<uint8_t>(rng());
}

struct FillCase {
    const char* name;
    eFill fill;
};

const FillCase kFills[] = {
    {"Solid", kSolid}, {"Gradient", kGradient}, {"Alpha", kAlpha}, {"AlphaGradient", kAlphaGradient}};

TEST(VXSpanRenderTest, EveryFillOfEveryLayoutMatchesTheReference) {
    std::mt19937 rng(311);
    for (const FormatCase& fc : kFormats) {
        auto renderer = MakeRenderer(fc.format);
        for (const FillCase& fill : kFills) {
            // 256 rounds, round n blending at alpha n: every alpha is reached.
            for (uint32_t round = 0; round < 256; ++round) {
                SCOPED_TRACE(testing::Message() << fc.name << " " << fill.name << " round " << round);
                Surface actual(fc.bytes);
                Randomise(rng, actual);
                Surface expected = actual;
                expected.desc.pixels = expected.memory.data();
                const std::vector<uint32_t> spans = RandomSpans(rng, kWidth, kHeight);
                const uint32_t native = rng();
                const uint32_t argb = (round << 24) | (rng() & 0xFFFFFF);
                cGradientInfo g = RandomGradient(rng);
                if (fill.fill == kAlphaGradient && (round & 1)) {
                    // Odd rounds hold alpha constant at the round number plus a random fraction,
                    // which reaches values outside the 21 to 235 of the sloping gradient.
                    g.value[3] = int32_t(round << 16) | int32_t(rng() & 0xFFFF); // constant alpha
                    g.dx[3] = g.dy[3] = 0;
                }
                Render(fill.fill, *renderer, actual, spans, native, argb, g);
                RefRender(fill.fill, fc.format, expected, spans, native, argb, g);
                ASSERT_EQ(actual.memory, expected.memory);
            }
        }
    }
}

// Falling gradients and gradients that leave the channel range: the shifted steps keep their sign and
// out-of-range values touch no other field.
TEST(VXSpanRenderTest, FallingAndOutOfRangeGradientsMatchTheReference) {
    std::mt19937 rng(17);
    for (const FormatCase& fc : kFormats) {
        auto renderer = MakeRenderer(fc.format);
        for (const FillCase& fill : {kFills[1], kFills[3]}) {
            for (int round = 0; round < 64; ++round) {
                SCOPED_TRACE(testing::Message() << fc.name << " " << fill.name << " round " << round);
                Surface actual(fc.bytes);
                Randomise(rng, actual);
                Surface expected = actual;
                expected.desc.pixels = expected.memory.data();
                cGradientInfo g;
                for (int k = 0; k < 4; ++k) {
                    // Rounds 32 to 63 keep these values: starts anywhere in 32 bits and steps of
                    // up to 128 units a pixel either way.
                    g.value[k] = int32_t(rng());
                    g.dx[k] = int32_t(rng()) >> 8;
                    g.dy[k] = int32_t(rng()) >> 8;
                }
                if (round < 32) {
                    for (int k = 0; k < 3; ++k) { // channels that stay in range but fall
                        g.value[k] = 250 << 16;
                        // Falls by 3 to just under 4 units a pixel, so the steps are negative
                        // numbers that the right shifts must not turn into positive ones.
                        g.dx[k] = -(3 << 16) - int32_t(rng() & 0xFFFF);
                        g.dy[k] = 0;
                    }
                    g.value[3] = int32_t(rng() & 0xFFFFFF);
                    g.dx[3] = g.dy[3] = 0;
                }
                // One span covers a whole row and ends right before the padding, the other starts
                // and ends inside a row.
                const std::vector<uint32_t> spans = {Pack(0, 3), Pack(kWidth, 3), Pack(5, 7), Pack(60, 7)};
                Render(fill.fill, *renderer, actual, spans, 0, 0, g);
                RefRender(fill.fill, fc.format, expected, spans, 0, 0, g);
                ASSERT_EQ(actual.memory, expected.memory);
            }
        }
    }
}

// One pixel written with the given destination value and fill; returns the result.
uint32_t OnePixel(eFormat f, uint32_t bytes, eFill fill, uint32_t dest, uint32_t native, uint32_t argb,
                  const cGradientInfo& g = {}) {
    // Draws pixel 1 of a zeroed row of four, then checks that its neighbours on both sides are
    // still 0.
    Surface s(bytes, 4, 1);
    s.Set(1, 0, dest);
    auto renderer = MakeRenderer(f);
    Render(fill, *renderer, s, {Pack(1, 0), Pack(2, 0)}, native, argb, g);
    EXPECT_EQ(s.Get(0, 0), 0u);
    EXPECT_EQ(s.Get(2, 0), 0u);
    return s.Get(1, 0);
}

// Arguments follow the channel order blue, green, red, alpha and are shifted into 16.16. The steps
// are left at the type's defaults.
cGradientInfo Constant(uint32_t b, uint32_t g, uint32_t r, uint32_t a) {
    cGradientInfo info;
    info.value[0] = int32_t(b << 16);
    info.value[1] = int32_t(g << 16);
    info.value[2] = int32_t(r << 16);
    info.value[3] = int32_t(a << 16);
    return info;
}

TEST(VXSpanRenderTest, AlphaWeightsAtTheirThresholds) {
    // RGB565: from black towards white, the blue field shows the weight (32 d + w (31 - d) + 16) >> 5.
    EXPECT_EQ(OnePixel(kF565, 2, kAlpha, 0x0000, 0xFFFF, 0x07000000), 0x0000u); // weight 0
    EXPECT_EQ(OnePixel(kF565, 2, kAlpha, 0x0000, 0x001F, 0x08000000), 0x0001u); // weight 1: (31 + 16) >> 5
    EXPECT_EQ(OnePixel(kF565, 2, kAlpha, 0x1234, 0xABCD, 0xFE000000), 0xABCDu); // weight 32
    EXPECT_EQ(OnePixel(kF565, 2, kAlpha, 0x1234, 0xABCD, 0xFF000000), 0xABCDu);
    // ARGB4444: weight 0 at 7 and 1 at 8; the alpha nibble is 0xF either way.
    EXPECT_EQ(OnePixel(kF4444, 2, kAlpha, 0x0123, 0x0FFF, 0x07000000), 0xF123u);
    EXPECT_EQ(OnePixel(kF4444, 2, kAlpha, 0x0000, 0x000F, 0x08000000), 0xF001u); // (15 + 8) >> 4
    // ARGB8888: A = 255 writes the colour exactly, A = 0 keeps the pixel; alpha 255 in both.
    EXPECT_EQ(OnePixel(kF8888, 4, kAlpha, 0x00102030, 0x00ABCDEF, 0xFF000000), 0xFFABCDEFu);
    // The weight is 0 but the pixel is still rewritten, which raises its alpha byte from 0 to 255.
    EXPECT_EQ(OnePixel(kF8888, 4, kAlpha, 0x00102030, 0x00ABCDEF, 0x00000000), 0xFF102030u);
    // A8 ignores the alpha and writes the low byte.
    EXPECT_EQ(OnePixel(kF8, 1, kAlpha, 0x00, 0x1234, 0x00000000), 0x34u);
}

TEST(VXSpanRenderTest, GradientEdgeValues) {
    const cGradientInfo grey = Constant(128, 128, 128, 77);
    EXPECT_EQ(OnePixel(kF565, 2, kGradient, 0, 0, 0, grey), 0x8410u);
    EXPECT_EQ(OnePixel(kF1555, 2, kGradient, 0, 0, 0, grey), 0xC210u);
    EXPECT_EQ(OnePixel(kF4444, 2, kGradient, 0, 0, 0, grey), 0xF888u);
    EXPECT_EQ(OnePixel(kF8888, 4, kGradient, 0, 0, 0, grey), 0xFF808080u);
    EXPECT_EQ(OnePixel(kF8, 1, kGradient, 0, 0, 0, grey), 77u);
    EXPECT_EQ(OnePixel(kF8, 1, kAlphaGradient, 0, 0, 0, grey), 77u);
    // A constant alpha of 255 blends 255/256: white over black ends at 254.
    EXPECT_EQ(OnePixel(kF8888, 4, kAlphaGradient, 0x00000000, 0, 0, Constant(255, 255, 255, 255)),
              0xFFFEFEFEu);
    // ARGB4444 alpha gradient at a constant 15 has weight 0, unlike the alpha fill at 15 (weight 1).
    EXPECT_EQ(OnePixel(kF4444, 2, kAlphaGradient, 0x0000, 0, 0, Constant(255, 255, 255, 15)), 0xF000u);
    EXPECT_EQ(OnePixel(kF4444, 2, kAlpha, 0x0000, 0x0FFF, 0x0F000000), 0xF111u);
}

// ---- prepared records ----

TEST(VXSpanRenderTest, TiledRecordsWrapIntoTheTile) {
    cSpanRender565 renderer;
    Surface dest(2, 32, 16);
    Surface tile(4, 7, 5);
    cBltInfo info;
    info.srcX = 5;
    info.srcY = 3;
    const uint32_t spans[] = {Pack(4, 6), Pack(10, 6), Pack(0, 0), Pack(2, 0), Pack(9, 9), Pack(9, 9)};
    // The last argument is the destination's bytes per pixel. In the records, `srcIndex` counts
    // pixels, not bytes, even though this tile has 4 bytes a pixel.
    const cTileSpan* records = renderer.ConvertToTileSpans(spans, 3, dest.desc, tile.desc, info, 2);
    EXPECT_EQ(records[0].dst, dest.memory.data() + 6 * dest.stride + 4 * 2);
    EXPECT_EQ(records[0].srcRow, tile.memory.data() + ((6 + 3) % 5) * tile.stride);
    EXPECT_EQ(records[0].srcIndex, 2u); // (4 + 5) mod 7
    EXPECT_EQ(records[0].count, 6u);
    // (0 + 5) mod 7; the row below is (0 + 3) mod 5 = 3.
    EXPECT_EQ(records[1].srcIndex, 5u);
    EXPECT_EQ(records[1].srcRow, tile.memory.data() + 3 * tile.stride);
    EXPECT_EQ(records[2].count, 0u); // an empty span
}

TEST(VXSpanRenderTest, StretchedRecordsStepInFixedPoint) {
    cSpanRender8888 renderer;
    Surface dest(4, 32, 16);
    Surface source(2, 8, 8);
    cBltInfo info;
    info.srcX = 0x8000;
    info.srcY = 0x4000;
    info.stepX = 0x3000;
    info.stepY = 0x6000;
    const uint32_t spans[] = {Pack(3, 9), Pack(8, 9)};
    const cStretchSpan* records = renderer.ConvertToStretchSpans(spans, 1, dest.desc, source.desc, info, 4);
    EXPECT_EQ(records[0].dst, dest.memory.data() + 9 * dest.stride + 3 * 4);
    EXPECT_EQ(records[0].srcRow, source.memory.data() + 3 * source.stride); // (0x4000 + 9 * 0x6000) >> 16
    EXPECT_EQ(records[0].count, 5u);
    // Stays in fixed point: 0x8000 + 0x9000 = 0x11000, which is source pixel 1 and a sixteenth.
    EXPECT_EQ(records[0].srcX, 0x8000u + 3 * 0x3000u);
}

TEST(VXSpanRenderTest, ScratchArraysAreCutWithoutFreeingAndGrownAgain) {
    cSpanRender8 renderer;
    Surface dest(1, 32, 16);
    Surface source(1, 8, 8);
    cBltInfo info;
    info.stepX = info.stepY = 0x10000;
    std::vector<uint32_t> spans;
    for (uint32_t i = 0; i < 10; ++i) {
        spans.push_back(Pack(i, i));
        spans.push_back(Pack(i + 1, i));
    }
    const cTileSpan* tile10 = renderer.ConvertToTileSpans(spans.data(), 10, dest.desc, source.desc, info, 1);
    const cStretchSpan* stretch10 =
        renderer.ConvertToStretchSpans(spans.data(), 10, dest.desc, source.desc, info, 1);
    const size_t tileCapacity = renderer.TileSpans().capacity();
    // The shorter request reuses the same array, so the pointers are equal and the earlier ten
    // records no longer stand: a result is good only until the next conversion of its kind on the
    // same renderer.
    EXPECT_EQ(renderer.ConvertToTileSpans(spans.data(), 3, dest.desc, source.desc, info, 1), tile10);
    EXPECT_EQ(renderer.ConvertToStretchSpans(spans.data(), 3, dest.desc, source.desc, info, 1), stretch10);
    EXPECT_EQ(renderer.TileSpans().size(), 3u);
    EXPECT_EQ(renderer.StretchSpans().size(), 3u);
    EXPECT_EQ(renderer.TileSpans().capacity(), tileCapacity);
    const cTileSpan* again = renderer.ConvertToTileSpans(spans.data(), 10, dest.desc, source.desc, info, 1);
    EXPECT_EQ(again, tile10);
    ASSERT_EQ(renderer.TileSpans().size(), 10u);
    EXPECT_EQ(again[9].dst, dest.memory.data() + 9 * dest.stride + 9);
    EXPECT_EQ(again[9].srcIndex, 1u);
}

// ---- blit dispatch ----

// The operation table of one blitter instance, read from the instance itself rather than through a
// destination's set table.
template <class D, class S, bool K> std::vector<tSpanBlitFunction> Direct() {
    // The table has kBltOperationCount entries, indexed by operation; copying it gives a list that
    // DirectSet can arrange by format and key.
    const tSpanBlitFunction* table = cBlitter<D, S, K>::sRenderVtbl;
    return std::vector<tSpanBlitFunction>(table, table + kBltOperationCount);
}

// The operations of destination D per source format and key, A8 keyed as unkeyed.
template <class D> std::vector<std::vector<tSpanBlitFunction>> DirectSet() {
    // The order has to match the selectors of RenderBlt: entry 2 * format + key, unkeyed before
    // keyed, formats in the order of kSourceBytes. The last two entries are equal, so asking for a
    // key on A8 must draw the unkeyed result.
    return {Direct<D, ARGB4444, false>(), Direct<D, ARGB4444, true>(), Direct<D, ARGB1555, false>(),
            Direct<D, ARGB1555, true>(),  Direct<D, RGB555, false>(),  Direct<D, RGB555, true>(),
            Direct<D, RGB565, false>(),   Direct<D, RGB565, true>(),   Direct<D, ARGB8888, false>(),
            Direct<D, ARGB8888, true>(),  Direct<D, XRGB8888, false>(), Direct<D, XRGB8888, true>(),
            Direct<D, A8, false>(),       Direct<D, A8, false>()};
}

const uint32_t kSourceBytes[] = {2, 2, 2, 2, 4, 4, 1};

TEST(VXSpanRenderTest, RenderBltMatchesTheBlittersCalledDirectly) {
    struct DestCase {
        eFormat format;
        uint32_t bytes;
        std::vector<std::vector<tSpanBlitFunction>> direct;
    };
    const DestCase dests[] = {{kF8888, 4, DirectSet<ARGB8888>()},
                              {kF1555, 2, DirectSet<ARGB1555>()},
                              {kF4444, 2, DirectSet<ARGB4444>()},
                              {kF565, 2, DirectSet<RGB565>()},
                              {kF8, 1, DirectSet<A8>()}};
    std::mt19937 rng(5);
    for (const DestCase& dc : dests) {
        auto renderer = MakeRenderer(dc.format);
        for (uint32_t format = 0; format < 7; ++format) {
            Surface source(kSourceBytes[format], 16, 16);
            Randomise(rng, source);
            for (uint32_t key = 0; key < 2; ++key) {
                for (uint32_t op = 0; op < 15; ++op) {
                    SCOPED_TRACE(testing::Message() << dc.bytes << " format " << format << " key " << key
                                                    << " op " << op);
                    cBltInfo info;
                    info.srcFormat = format;
                    info.useColorKey = static_cast<uint8_t>(key);
                    info.color = rng();
                    // Taken from a real source pixel, without the top byte of a 4-byte format or
                    // the bits above the low 12 of a smaller one.
                    info.colorKey = source.Get(3, 3) & (kSourceBytes[format] == 4 ? 0xFFFFFF : 0x0FFF);
                    // Tiled operations, 10 to 14, take whole pixels as the origin; the stretched
                    // ones, 5 to 9, take 16.16, so 0x8000 is half a pixel. With a step of half a
                    // pixel the last column reads at 0.5 + 15 * 0.5 = 8, inside the 16 pixel
                    // source.
                    info.srcX = op >= 10 ? 3 : 0x8000;
                    info.srcY = op >= 10 ? 5 : 0x4000;
                    info.stepX = info.stepY = 0x8000;
                    // Spans within 16 x 16 of the destination, so that plain spans read inside the source.
                    std::vector<uint32_t> spans = RandomSpans(rng, 16, 16);
                    const uint32_t count = static_cast<uint32_t>(spans.size() / 2);
                    Surface actual(dc.bytes, 32, 16);
                    Randomise(rng, actual);
                    Surface expected = actual;
                    expected.desc.pixels = expected.memory.data();
                    const void* records = spans.data();
                    const void* expectedRecords = spans.data();
                    cSpanRender8888 other; // a second renderer prepares the records of the direct call
                    if (op >= 10) {
                        records = renderer->ConvertToTileSpans(spans.data(), count, actual.desc, source.desc,
                                                               info, dc.bytes);
                        // Records hold destination addresses, so the direct call needs its own set
                        // made for `expected`; using the tested renderer again would overwrite the
                        // first set in its scratch array.
                        expectedRecords = other.ConvertToTileSpans(spans.data(), count, expected.desc,
                                                                   source.desc, info, dc.bytes);
                    } else if (op >= 5) {
                        records = renderer->ConvertToStretchSpans(spans.data(), count, actual.desc, source.desc,
                                                                  info, dc.bytes);
                        expectedRecords = other.ConvertToStretchSpans(spans.data(), count, expected.desc,
                                                                      source.desc, info, dc.bytes);
                    }
                    renderer->RenderBlt(records, count, actual.desc, source.desc, info, op);
                    dc.direct[2 * format + key][op](expectedRecords, count, expected.desc, source.desc, info);
                    ASSERT_EQ(actual.memory, expected.memory);
                }
            }
        }
    }
}

TEST(VXSpanRenderTest, RenderBltDrawsNothingForOutOfRangeSelectorsOrEmptyRecords) {
    cSpanRender565 renderer;
    Surface dest(2, 16, 4);
    Surface source(2, 16, 4);
    std::mt19937 rng(9);
    Randomise(rng, source);
    const std::vector<uint8_t> before = dest.memory;
    const uint32_t spans[] = {Pack(0, 1), Pack(16, 1)};
    struct Bad {
        uint32_t format, key, op;
    };
    // The first values past the valid ranges (format 7, key 2, operation 15) and some far beyond;
    // each case has one bad selector.
    for (const Bad& bad : {Bad{7, 0, 0}, Bad{0xFFFFFFFF, 0, 0}, Bad{3, 2, 0}, Bad{3, 255, 0}, Bad{3, 0, 15},
                           Bad{3, 1, 0x80000000}}) {
        cBltInfo info;
        info.srcFormat = bad.format;
        info.useColorKey = static_cast<uint8_t>(bad.key);
        renderer.RenderBlt(spans, 1, dest.desc, source.desc, info, bad.op);
        EXPECT_EQ(dest.memory, before) << bad.format << " " << bad.key << " " << bad.op;
    }
    // A span with end equal to start becomes a record of count 0 and writes nothing.
    cBltInfo info;
    info.srcFormat = kSourceRGB565;
    const uint32_t empty[] = {Pack(4, 2), Pack(4, 2)};
    const cTileSpan* tiles = renderer.ConvertToTileSpans(empty, 1, dest.desc, source.desc, info, 2);
    EXPECT_EQ(tiles[0].count, 0u);
    renderer.RenderBlt(tiles, 1, dest.desc, source.desc, info, kBltTiled);
    renderer.RenderBlt(empty, 1, dest.desc, source.desc, info, kBlt);
    EXPECT_EQ(dest.memory, before);
}

// A tile of width 0 gives empty records instead of dividing by zero.
TEST(VXSpanRenderTest, EmptyTileGivesEmptyRecords) {
    cSpanRender8 renderer;
    Surface dest(1, 8, 2);
    cVXBufferSurfaceDesc tile = dest.desc;
    // Only the width is 0; the span has 4 pixels and the memory is valid, so the count of 0 comes
    // from the tile alone.
    tile.width = 0;
    const uint32_t spans[] = {Pack(1, 1), Pack(5, 1)};
    const cTileSpan* records = renderer.ConvertToTileSpans(spans, 1, dest.desc, tile, cBltInfo{}, 1);
    EXPECT_EQ(records[0].count, 0u);
}

} // namespace
