/*
 * Checks the fast image routines against slow reference versions: lane averaging, downsampling,
 * DXT decoding, mip chain copying and generation, and height map to normal map conversion.
 * MemTexture lays a texture over buffers the test can fill and read directly, Random supplies
 * repeatable contents, and WordsOf turns a level into one 32-bit slot per pixel for the Ref
 * functions. Results are compared for exact equality, so a reference must round at the same steps
 * as the routine it checks. The refusal tests cover inputs that must return false, and some also
 * check that the destination stays untouched.
 */
#include "graphics/resources/KJGraphic4ImageFast.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "graphics/device/KJGraphic4MemBlock.h"
#include "graphics/resources/VXGraphic4ImageManip.h"
#include "graphics/resources/VXGraphic4PixelFormatsManager.h"

namespace {

using namespace nVXGraphic4;
using namespace nVXGraphic4::nImageFast;

cIPixelFormatsManager& Formats() { return cPixelFormatsManagerDX::Instance(); }
// The arguments are the total bits per pixel, then the widths of alpha, red, green and blue.
// X8R8G8B8 has an alpha width of 0 but still takes 32 bits.
cIPixelFormat* A8R8G8B8() { return Formats().PixelFormatARGB(32, 8, 8, 8, 8); }
cIPixelFormat* X8R8G8B8() { return Formats().PixelFormatARGB(32, 0, 8, 8, 8); }
cIPixelFormat* A2R10G10B10() { return Formats().PixelFormatARGB(32, 2, 10, 10, 10); }
cIPixelFormat* R8G8B8() { return Formats().PixelFormatARGB(24, 0, 8, 8, 8); }
cIPixelFormat* L8() { return Formats().PixelFormatAlphaLuminance(8, 0, 8); }
cIPixelFormat* A8() { return Formats().PixelFormatARGB(8, 8, 0, 0, 0); }
cIPixelFormat* DXT1() { return Formats().PixelFormatDXT(1); }

// A linear congruential generator modulo 2^32. Its low bits repeat after short periods, so code
// that needs a single byte takes the top one with >> 24. Fixed seeds make a failure repeatable.
uint32_t Random(uint32_t& state) {
    state = state * 1664525u + 1013904223u;
    return state;
}

// A texture over memory that the test owns: `levels` levels halving from width x height.
class MemTexture {
public:
    // Each level halves both sides, stopping at 1, so 16x8 is followed by 8x4, 4x2, 2x1 and 1x1.
    // Rows are packed without padding, which WordsOf relies on.
    MemTexture(cIPixelFormat* format, uint32_t width, uint32_t height, uint32_t levels) {
        mTexture = new nKJGraphic4::cMemBlockAsTexture();
        const bool dxt = format->TypeIID() == cIPixelFormatDXT::kIID;
        for (uint32_t level = 0; level < levels; ++level) {
            const uint32_t w = std::max(width >> level, 1u);
            const uint32_t h = std::max(height >> level, 1u);
            uint32_t pitch = 0;
            uint32_t rows = h;
            if (dxt) {
                // 8 bytes per 4x4 block is the DXT1 size, so the other DXT formats don't fit this
                // class. Sizes round up to whole blocks: a level 2 pixels wide still has a pitch
                // of 8.
                pitch = ((w + 3) / 4) * 8;
                rows = (h + 3) / 4;
            } else {
                pitch = w * static_cast<uint32_t>(format->BitsPerPixel()) / 8;
            }
            // The texture keeps raw pointers to these buffers. Growing mLevels moves the inner
            // vectors, which leaves their storage in place, but resizing an inner vector later
            // would break the pointers. The 0xCD filling gives levels that were never written a
            // recognisable content.
            mLevels.emplace_back(static_cast<size_t>(pitch) * rows, 0xCD);
            mPitches.push_back(pitch);
            mSizes.push_back({w, h});
            if (level == 0) {
                mTexture->Initialize(mLevels.back().data(), format, w, h, static_cast<int32_t>(pitch));
            } else {
                mTexture->AddMipSurfaceData(mLevels.back().data(), w, h, static_cast<int32_t>(pitch));
            }
        }
    }
    cITexture* Get() { return mTexture; }
    std::vector<uint8_t>& Level(uint32_t level) { return mLevels[level]; }
    uint32_t Pitch(uint32_t level) const { return mPitches[level]; }
    uint32_t Width(uint32_t level) const { return mSizes[level].first; }
    uint32_t Height(uint32_t level) const { return mSizes[level].second; }
    uint32_t* Words(uint32_t level) { return reinterpret_cast<uint32_t*>(mLevels[level].data()); }
    // The seed is a copy, so the same seed gives the same bytes in every level of equal size.
    void Fill(uint32_t level, uint32_t seed) {
        for (uint8_t& byte : mLevels[level]) {
            byte = static_cast<uint8_t>(Random(seed) >> 24);
        }
    }

private:
    // Levels first: the texture's surfaces point into them.
    std::vector<std::vector<uint8_t>> mLevels;
    std::vector<uint32_t> mPitches;
    std::vector<std::pair<uint32_t, uint32_t>> mSizes;
    cKJAutoRefCount<nKJGraphic4::cMemBlockAsTexture> mTexture;
};

// The reference arithmetic, lane by lane.
struct Lanes {
    // Each pair is the lowest bit of a lane and its width. Where a Lanes pointer is passed, null
    // stands for a single byte sample.
    std::vector<std::pair<int, int>> fields;  // shift, bits
};
const Lanes kRef8{{{0, 8}, {8, 8}, {16, 8}, {24, 8}}};
const Lanes kRef2101010{{{0, 10}, {10, 10}, {20, 10}, {30, 2}}};

// Each lane is averaged on its own, with halves rounded up: 255 and 0 give (255 + 0 + 1) >> 1 =
// 128. The result never exceeds the larger input, so nothing spills into the next lane.
uint32_t RefAverage(const Lanes& lanes, uint32_t a, uint32_t b) {
    uint32_t out = 0;
    for (auto [shift, bits] : lanes.fields) {
        const uint32_t mask = (1u << bits) - 1;
        const uint32_t la = (a >> shift) & mask;
        const uint32_t lb = (b >> shift) & mask;
        out |= ((la + lb + 1) >> 1) << shift;
    }
    return out;
}

// Approximates the weights 1-3-3-1 over 8 using only rounded averages: m holds the inner pair, o
// the outer pair, and averaging m with the average of both leaves 3/4 of m and 1/4 of o. Each step
// rounds up, so it differs from the direct sum. For samples 0, 0, 1, 0 this gives 1, while (0 + 0
// + 3 + 0 + 4) >> 3 gives 0. Words and bytes therefore need separate formulas.
uint32_t RefTapWords(const Lanes& lanes, uint32_t p, uint32_t q, uint32_t r, uint32_t s) {
    const uint32_t m = RefAverage(lanes, q, r);
    const uint32_t o = RefAverage(lanes, p, s);
    const uint32_t t = RefAverage(lanes, o, m);
    return RefAverage(lanes, m, t);
}

// Reflects about the edge sample without repeating it: for n = 4, -1 becomes 1 and 4 becomes 2.
// One reflection is enough because the taps reach at most one sample outside.
int RefMirror(int i, int n) {
    if (n == 1) {
        return 0;
    }
    return i < 0 ? -i : (i >= n ? 2 * n - 2 - i : i);
}

// One halving of u x v samples (words or bytes in 32-bit slots) by the filter.
std::vector<uint32_t> RefHalve(const std::vector<uint32_t>& s, int u, int v, bool filter, const Lanes* lanes) {
    const int d = (u + 1) / 2;
    const int e = (v + 1) / 2;
    auto avg = [&](uint32_t a, uint32_t b) { return lanes ? RefAverage(*lanes, a, b) : (a + b + 1) >> 1; };
    auto tap = [&](uint32_t p, uint32_t q, uint32_t r, uint32_t t) {
        // The byte version sums at full precision and rounds once, by adding 4 before the division
        // by 8.
        return lanes ? RefTapWords(*lanes, p, q, r, t) : (p + 3 * q + 3 * r + t + 4) >> 3;
    };
    auto horizontal = [&](int row, int x) -> uint32_t {
        const uint32_t* line = &s[static_cast<size_t>(row) * u];
        if (u == 1) {
            return line[0];
        }
        // d == 1 means a width of 2 here, as a width of 1 has already returned. Both outer taps
        // would mirror back into the pair, so the plain average gives the same result.
        if (!filter || d == 1) {
            return avg(line[2 * x], line[2 * x + 1]);
        }
        return tap(line[RefMirror(2 * x - 1, u)], line[2 * x], line[2 * x + 1], line[RefMirror(2 * x + 2, u)]);
    };
    std::vector<uint32_t> out(static_cast<size_t>(d) * e);
    for (int y = 0; y < e; ++y) {
        for (int x = 0; x < d; ++x) {
            uint32_t value;
            if (!filter) {
                value = v == 1 ? horizontal(0, x) : avg(horizontal(2 * y, x), horizontal(2 * y + 1, x));
            } else {
                // Small heights need no case of their own. With one row all four indices mirror to
                // 0 and the row comes back unchanged, as in (8a + 4) >> 3 = a; with two rows the
                // tap reduces to their rounded average.
                value = tap(horizontal(RefMirror(2 * y - 1, v), x), horizontal(RefMirror(2 * y, v), x),
                            horizontal(RefMirror(2 * y + 1, v), x), horizontal(RefMirror(2 * y + 2, v), x));
            }
            out[static_cast<size_t>(y) * d + x] = value;
        }
    }
    return out;
}

std::vector<uint32_t> WordsOf(MemTexture& texture, uint32_t level) {
    const uint32_t w = texture.Width(level);
    const uint32_t h = texture.Height(level);
    // Bytes per pixel follow from the tightly packed pitch. This doesn't hold for DXT levels,
    // whose pitch counts blocks: a 16 wide DXT1 level would give 2.
    const uint32_t bytes = texture.Pitch(level) / w;
    std::vector<uint32_t> out;
    for (uint32_t y = 0; y < h; ++y) {
        const uint8_t* row = texture.Level(level).data() + static_cast<size_t>(y) * texture.Pitch(level);
        for (uint32_t x = 0; x < w; ++x) {
            // The slot is cleared first because fewer than four bytes may be copied; an L8 pixel
            // fills only one.
            uint32_t value = 0;
            std::memcpy(&value, row + x * bytes, bytes);
            out.push_back(value);
        }
    }
    return out;
}

TEST(ImageFastKernels, WordAveragesEqualLaneAverages) {
    uint32_t seed = 7;
    for (int i = 0; i < 20000; ++i) {
        const uint32_t a = Random(seed);
        const uint32_t b = Random(seed);
        ASSERT_EQ(AverageLanes8(a, b), RefAverage(kRef8, a, b)) << std::hex << a << " " << b;
        ASSERT_EQ(AverageLanes2101010(a, b), RefAverage(kRef2101010, a, b)) << std::hex << a << " " << b;
    }
    // Fixed results that don't depend on the reference: all lanes at their maximum must not
    // overflow, and neighbouring lanes that are full and empty must not leak into each other.
    EXPECT_EQ(AverageLanes8(0xFFFFFFFF, 0xFFFFFFFF), 0xFFFFFFFFu);
    EXPECT_EQ(AverageLanes8(0xFF00FF00, 0x00FF00FF), 0x80808080u);
    // Each 10-bit lane gives (1023 + 1) >> 1 = 0x200 and the 2-bit lane gives (3 + 1) >> 1 = 2,
    // which together make 0xA0080200.
    EXPECT_EQ(AverageLanes2101010(0xFFFFFFFF, 0), 0xA0080200u);
}

TEST(ImageFastKernels, FourTapBytesMirrorAtTheEdges) {
    const uint8_t row[4] = {0, 80, 160, 240};
    uint8_t out[2] = {};
    uint8_t rows[16];
    Downsample(kBytes, true, row, 4, 4, 1, out, 2, rows);
    // The sample left of the row mirrors to 80: (80 + 3 * 0 + 3 * 80 + 160 + 4) >> 3 = 60.
    // Repeating the edge value 0 instead would give 50.
    EXPECT_EQ(out[0], 60);
    // On the right the mirrored sample is 160: (80 + 3 * 160 + 3 * 240 + 160 + 4) >> 3 = 180.
    EXPECT_EQ(out[1], 180);
    Downsample(kBytes, false, row, 4, 4, 1, out, 2, rows);
    EXPECT_EQ(out[0], 40);
    EXPECT_EQ(out[1], 200);
}

TEST(ImageFastKernels, DownsampleShapesAgainstTheReference) {
    struct Shape {
        uint32_t u, v;
    };
    // Besides ordinary sizes, the shapes include a single row, a single column and sides of 2,
    // where the filter has no neighbours of its own outside the pair.
    const Shape shapes[] = {{16, 16}, {16, 1}, {1, 16}, {2, 8}, {8, 2}, {2, 2}, {1, 1}, {4, 4}, {32, 4}};
    for (const Shape& shape : shapes) {
        for (bool filter : {false, true}) {
            for (tKernel kernel : {kLanes8, kLanes2101010, kBytes}) {
                // Seeding inside the kernel loop gives every kernel and both filter settings the
                // same random sequence for a shape.
                uint32_t seed = shape.u * 31 + shape.v;
                const uint32_t bytes = kernel == kBytes ? 1 : 4;
                std::vector<uint32_t> source(static_cast<size_t>(shape.u) * shape.v);
                for (uint32_t& value : source) {
                    value = Random(seed);
                    // Byte samples are cut to 8 bits before packing, so the reference, which works
                    // on the 32-bit slots, sees exactly what Downsample reads.
                    if (kernel == kBytes) {
                        value >>= 24;
                    }
                }
                std::vector<uint8_t> packed(source.size() * bytes);
                for (size_t i = 0; i < source.size(); ++i) {
                    std::memcpy(&packed[i * bytes], &source[i], bytes);
                }
                const uint32_t d = (shape.u + 1) / 2;
                const uint32_t e = (shape.v + 1) / 2;
                std::vector<uint8_t> out(static_cast<size_t>(d) * e * bytes);
                // Downsample needs scratch space from its caller; this provides four rows of
                // output width, at 32 bits a sample.
                std::vector<uint32_t> rows(4 * d);
                Downsample(kernel, filter, packed.data(), static_cast<int32_t>(shape.u * bytes), shape.u, shape.v,
                           out.data(), static_cast<int32_t>(d * bytes), rows.data());
                const Lanes* lanes = kernel == kLanes8 ? &kRef8 : kernel == kLanes2101010 ? &kRef2101010 : nullptr;
                const std::vector<uint32_t> expected =
                    RefHalve(source, static_cast<int>(shape.u), static_cast<int>(shape.v), filter, lanes);
                for (size_t i = 0; i < expected.size(); ++i) {
                    uint32_t value = 0;
                    std::memcpy(&value, &out[i * bytes], bytes);
                    ASSERT_EQ(value, expected[i]) << shape.u << "x" << shape.v << " filter " << filter << " kernel "
                                                  << kernel << " at " << i;
                }
            }
        }
    }
}

// The reference decoder: the Part's arithmetic, written out per pixel.
uint32_t RefWiden(uint32_t value, int bits) { return bits == 5 ? (value << 3) | (value >> 2) : (value << 2) | (value >> 4); }

TEST(ImageFastDXT, DXT1BothModes) {
    // Colour 0 > colour 1: four opaque colours with the 171/85 thirds.
    const uint16_t c0 = (31 << 11) | (10 << 5) | 3;
    const uint16_t c1 = (2 << 11) | (60 << 5) | 30;
    // Colours are stored low byte first, then one byte per row with two bits per pixel, the
    // leftmost pixel lowest. 0b11100100 therefore reads as 0, 1, 2, 3 and 0b00011011 as 3, 2, 1,
    // 0.
    uint8_t block[8] = {static_cast<uint8_t>(c0), static_cast<uint8_t>(c0 >> 8), static_cast<uint8_t>(c1),
                        static_cast<uint8_t>(c1 >> 8), 0b11100100, 0b00011011, 0, 0xFF};
    uint32_t out[16];
    DecodeDXT1Block(block, out);
    const uint32_t r0 = RefWiden(31, 5), g0 = RefWiden(10, 6), b0 = RefWiden(3, 5);
    const uint32_t r1 = RefWiden(2, 5), g1 = RefWiden(60, 6), b1 = RefWiden(30, 5);
    // 171 + 85 = 256, so two equal inputs come back unchanged. For the reds 255 and 16 this gives
    // 45093 >> 8 = 176, where an exact third, 175.33, would round to 175, so the constants matter
    // for exact equality.
    auto third = [](uint32_t a, uint32_t b) { return (171 * a + 85 * b + 128) >> 8; };
    const uint32_t palette[4] = {
        0xFF000000 | r0 << 16 | g0 << 8 | b0, 0xFF000000 | r1 << 16 | g1 << 8 | b1,
        0xFF000000 | third(r0, r1) << 16 | third(g0, g1) << 8 | third(b0, b1),
        0xFF000000 | third(r1, r0) << 16 | third(g1, g0) << 8 | third(b1, b0)};
    const int expected[16] = {0, 1, 2, 3, 3, 2, 1, 0, 0, 0, 0, 0, 3, 3, 3, 3};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(out[i], palette[expected[i]]) << i;
    }
    // Colour 0 <= colour 1: the average, and index 3 transparent black.
    std::swap(block[0], block[2]);
    // Both bytes of each colour are swapped while the indices stay, so pixel 0 now shows the
    // former colour 1.
    std::swap(block[1], block[3]);
    DecodeDXT1Block(block, out);
    EXPECT_EQ(out[0], palette[1]);
    EXPECT_EQ(out[1], palette[0]);
    EXPECT_EQ(out[2], 0xFF000000 | ((r0 + r1 + 1) / 2) << 16 | ((g0 + g1 + 1) / 2) << 8 | (b0 + b1 + 1) / 2);
    EXPECT_EQ(out[3], 0u);
    EXPECT_EQ(out[15], 0u);
    // Equal colours count as colour 0 <= colour 1.
    const uint8_t equal[8] = {0x1F, 0, 0x1F, 0, 0xFF, 0xFF, 0xFF, 0xFF};
    DecodeDXT1Block(equal, out);
    // Every index in this block is 3. In the four-colour mode that would be opaque blue, so 0
    // proves that the other mode was chosen.
    EXPECT_EQ(out[5], 0u);
}

TEST(ImageFastDXT, DXT3AndDXT5Alpha) {
    // The alpha nibbles count up from 0 to 15, low nibble first, so pixel i has alpha i.
    // Multiplying by 17 widens 4 bits to 8: 15 * 17 = 255. Colour 0 is white and all colour
    // indices are 0.
    uint8_t block3[16] = {0x10, 0x32, 0x54, 0x76, 0x98, 0xBA, 0xDC, 0xFE, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    uint32_t out[16];
    DecodeDXT3Block(block3, out);
    for (uint32_t i = 0; i < 16; ++i) {
        EXPECT_EQ(out[i] >> 24, i * 17) << i;
        EXPECT_EQ(out[i] & 0xFFFFFF, 0xFFFFFFu);
    }
    // DXT3 and DXT5 colours never take the punch-through mode.
    uint8_t black[16] = {};
    black[12] = 0xFF;
    DecodeDXT3Block(black, out);
    EXPECT_EQ(out[0] & 0xFFFFFF, 0u);
    EXPECT_NE(out[0] & 0xFFFFFF, 0xFFFFFFu);

    // The pairs cover both orders of the end points, both extremes, and equal values, which belong
    // to the mode with fixed 0 and 255.
    for (auto [a0, a1] : {std::pair<uint32_t, uint32_t>{200, 13}, {13, 200}, {90, 90}, {255, 0}, {0, 255}}) {
        uint8_t block5[16] = {};
        block5[0] = static_cast<uint8_t>(a0);
        block5[1] = static_cast<uint8_t>(a1);
        // Pixel i takes index i mod 8.
        uint64_t indices = 0;
        // Runs from the last pixel down so that pixel 0 ends up in the lowest three bits. The 16
        // indices fill 48 bits, stored low byte first in the six bytes after the end points.
        for (int i = 15; i >= 0; --i) {
            indices = (indices << 3) | static_cast<uint64_t>(i % 8);
        }
        for (int i = 0; i < 6; ++i) {
            block5[2 + i] = static_cast<uint8_t>(indices >> (8 * i));
        }
        DecodeDXT5Block(block5, out);
        uint32_t palette[8] = {a0, a1};
        // Fixed point with 24 fraction bits and one half already added, so that the final >> 24
        // rounds to nearest. For 200 and 13 the first step is 200.5 - 187 / 7 = 173.79, which
        // gives 173.
        const uint64_t f0 = (static_cast<uint64_t>(a0) << 24) + (1u << 23);
        const uint64_t f1 = (static_cast<uint64_t>(a1) << 24) + (1u << 23);
        // Testing the order first also keeps the unsigned difference in each branch from going
        // below zero. Equal end points land here, giving four copies of the value, then 0 and 255.
        if (a1 >= a0) {
            for (uint32_t k = 1; k <= 4; ++k) {
                palette[1 + k] = static_cast<uint32_t>((f0 + k * ((f1 - f0) / 5)) >> 24);
            }
            palette[6] = 0;
            palette[7] = 255;
        } else {
            for (uint32_t k = 1; k <= 6; ++k) {
                palette[1 + k] = static_cast<uint32_t>((f0 - k * ((f0 - f1) / 7)) >> 24);
            }
        }
        for (int i = 0; i < 16; ++i) {
            EXPECT_EQ(out[i] >> 24, palette[i % 8]) << a0 << "/" << a1 << " pixel " << i;
        }
    }
}

// Nine levels take 256 all the way down to 1, so the last steps also run through the sizes 2 and
// 1. The three formats cover the three kernels.
TEST(ImageFastMips, GeneratesA8R8G8B8AndL8ChainsExactly) {
    struct Case {
        cIPixelFormat* format;
        const Lanes* lanes;
    };
    for (const Case& c : {Case{A8R8G8B8(), &kRef8}, Case{L8(), nullptr}, Case{A2R10G10B10(), &kRef2101010}}) {
        for (bool filter : {true, false}) {
            MemTexture texture(c.format, 256, 256, 9);
            texture.Fill(0, 99);
            // With the filter this is what the image manipulation service's GenerateMipLevels runs.
            if (filter) {
                ASSERT_TRUE(cImageManipDX::Instance().GenerateMipLevels(texture.Get()));
            } else {
                // Passing the same texture as source and destination keeps level 0 and generates
                // the levels below it.
                ASSERT_TRUE(CopyTextureMipsFast(texture.Get(), texture.Get(), false));
            }
            std::vector<uint32_t> expected = WordsOf(texture, 0);
            int u = 256;
            for (uint32_t level = 1; level < 9; ++level) {
                // Each expected level comes from the previous expected one, not from the texture,
                // so an error can't carry over into the reference.
                expected = RefHalve(expected, u, u, filter, c.lanes);
                u /= 2;
                ASSERT_EQ(WordsOf(texture, level), expected) << c.format->FormatID() << " level " << level;
            }
        }
    }
}

TEST(ImageFastMips, RefusesBeforeWriting) {
    // The height of 48 isn't a power of two. Level 1 must keep its initial bytes, which shows that
    // the refusal comes before any write.
    MemTexture odd(A8R8G8B8(), 64, 48, 3);
    odd.Fill(0, 5);
    const std::vector<uint8_t> before = odd.Level(1);
    EXPECT_FALSE(CopyTextureMipsFast(odd.Get(), odd.Get(), true));
    EXPECT_EQ(odd.Level(1), before);

    // The destination is exactly half the source, so only the sizes not being powers of two stand
    // in the way.
    MemTexture notPower(A8R8G8B8(), 96, 80, 3);
    MemTexture half(A8R8G8B8(), 48, 40, 2);
    EXPECT_FALSE(CopyTextureMipsFast(notPower.Get(), half.Get(), true));

    // Different formats without an expander; a source smaller than the destination.
    MemTexture argb(A8R8G8B8(), 64, 64, 1);
    MemTexture lum(L8(), 64, 64, 1);
    EXPECT_FALSE(CopyTextureMipsFast(argb.Get(), lum.Get(), true));
    MemTexture small(A8R8G8B8(), 32, 32, 1);
    EXPECT_FALSE(CopyTextureMipsFast(small.Get(), argb.Get(), true));
    // A format without kernels.
    MemTexture r8g8b8(R8G8B8(), 64, 64, 1);
    // The source has just its 64 level, so the 32 level would have to be filtered and can't simply
    // be copied.
    MemTexture r8g8b8Small(R8G8B8(), 32, 32, 2);
    EXPECT_FALSE(CopyTextureMipsFast(r8g8b8.Get(), r8g8b8Small.Get(), true));
}

TEST(ImageFastMips, CopiesMatchingLevelsWithoutFiltering) {
    MemTexture source(A8R8G8B8(), 256, 256, 9);
    for (uint32_t level = 0; level < 9; ++level) {
        // Every level gets its own random content, unrelated to the one above. A level that was
        // generated instead of copied, or taken from the wrong source level, would therefore show
        // up.
        source.Fill(level, level + 1);
    }
    MemTexture dest(A8R8G8B8(), 128, 128, 8);
    // Filtering is requested, yet the levels must match byte for byte because the source already
    // has every size the destination needs.
    ASSERT_TRUE(CopyTextureMipsFast(source.Get(), dest.Get(), true));
    for (uint32_t level = 0; level < 8; ++level) {
        EXPECT_EQ(dest.Level(level), source.Level(level + 1)) << level;
    }

    // Two source levels (256, 128) for eight: the 128 level is copied, 64 ... 1 generated from it.
    MemTexture twoLevels(A8R8G8B8(), 256, 256, 2);
    twoLevels.Fill(0, 11);
    twoLevels.Fill(1, 12);
    MemTexture chain(A8R8G8B8(), 128, 128, 8);
    ASSERT_TRUE(CopyTextureMipsFast(twoLevels.Get(), chain.Get(), false));
    EXPECT_EQ(chain.Level(0), twoLevels.Level(1));
    // The reference starts at the source's 128 level; starting from its 256 level would give other
    // values, as the two were filled independently.
    std::vector<uint32_t> expected = WordsOf(twoLevels, 1);
    int u = 128;
    for (uint32_t level = 1; level < 8; ++level) {
        expected = RefHalve(expected, u, u, false, &kRef8);
        u /= 2;
        EXPECT_EQ(WordsOf(chain, level), expected) << level;
    }
}

// A 256 source with a single level feeds a 64 destination, so the 128 step belongs to neither
// texture and has to be held in between.
TEST(ImageFastMips, TwoHalvingsGoThroughScratch) {
    for (auto* format : {A8R8G8B8(), L8()}) {
        MemTexture source(format, 256, 256, 1);
        source.Fill(0, 21);
        MemTexture dest(format, 64, 64, 7);
        ASSERT_TRUE(CopyTextureMipsFast(source.Get(), dest.Get(), true));
        // Comparing pointers works only if the manager returns the same object for the same format
        // request.
        const Lanes* lanes = format == L8() ? nullptr : &kRef8;
        std::vector<uint32_t> expected = RefHalve(WordsOf(source, 0), 256, 256, true, lanes);
        // The first halving has already been done above, so the loop starts at 128 and its first
        // pass produces the destination's level 0.
        int u = 128;
        for (uint32_t level = 0; level < 7; ++level) {
            expected = RefHalve(expected, u, u, true, lanes);
            u /= 2;
            EXPECT_EQ(WordsOf(dest, level), expected) << level;
        }
    }
}

TEST(ImageFastMips, ExpandsTwentyFourBitLevels) {
    MemTexture source(R8G8B8(), 32, 32, 6);
    for (uint32_t level = 0; level < 6; ++level) {
        source.Fill(level, 40 + level);
    }
    // The destination starts at half the source's size, so its level n pairs with source level n +
    // 1. The three colour bytes keep their order and the fourth must be 255.
    MemTexture dest(X8R8G8B8(), 16, 16, 5);
    ASSERT_TRUE(CopyTextureMipsFast(source.Get(), dest.Get(), true));
    for (uint32_t level = 0; level < 5; ++level) {
        const auto& from = source.Level(level + 1);
        const auto& to = dest.Level(level);
        for (uint32_t i = 0; i < dest.Width(level) * dest.Height(level); ++i) {
            ASSERT_EQ(to[4 * i], from[3 * i]);
            ASSERT_EQ(to[4 * i + 1], from[3 * i + 1]);
            ASSERT_EQ(to[4 * i + 2], from[3 * i + 2]);
            ASSERT_EQ(to[4 * i + 3], 255);
        }
    }
    // Not enough source levels: no expansion.
    MemTexture few(R8G8B8(), 32, 32, 2);
    EXPECT_FALSE(CopyTextureMipsFast(few.Get(), dest.Get(), true));
}

// A flat colour makes an exact comparison possible after encoding: averaging equal pixels changes
// nothing, and the colour is one that 565 can represent.
TEST(ImageFastMips, DXT1ChainOfAFlatColour) {
    MemTexture texture(DXT1(), 16, 16, 5);
    // Every block: colour 0 = pure red-ish 565, all indices 0.
    const uint16_t colour = (20 << 11) | (40 << 5) | 10;
    for (uint32_t level = 0; level < 5; ++level) {
        auto& bytes = texture.Level(level);
        for (size_t i = 0; i < bytes.size(); i += 8) {
            // Colour 0 is greater than colour 1, which is 0, so the block is in the opaque
            // four-colour mode and index 0 selects colour 0 everywhere.
            const uint8_t block[8] = {static_cast<uint8_t>(colour), static_cast<uint8_t>(colour >> 8), 0, 0, 0, 0, 0, 0};
            std::memcpy(&bytes[i], block, 8);
        }
        if (level > 0) {
            // Clears the lower levels so that the check passes only if they have been generated
            // from level 0.
            std::fill(bytes.begin(), bytes.end(), 0);
        }
    }
    ASSERT_TRUE(CopyTextureMipsFast(texture.Get(), texture.Get(), true));
    // The channels 20, 40 and 10 widen to 165, 162 and 82, so every pixel must decode to
    // 0xFFA5A252.
    const uint32_t expected = 0xFF000000 | RefWiden(20, 5) << 16 | RefWiden(40, 6) << 8 | RefWiden(10, 5);
    for (uint32_t level = 1; level < 5; ++level) {
        // The decoder writes whole blocks, so even the 1x1 level needs room for 16 pixels. A
        // decoded row is across * 4 pixels, or across * 16 bytes, and only the pixels inside the
        // level are compared.
        std::vector<uint32_t> decoded(16 * ((texture.Width(level) + 3) / 4) * ((texture.Height(level) + 3) / 4) * 1);
        const uint32_t across = (texture.Width(level) + 3) / 4;
        DecodeDXT(1, texture.Level(level).data(), static_cast<int32_t>(texture.Pitch(level)), texture.Width(level),
                  texture.Height(level), decoded.data(), static_cast<int32_t>(across * 16));
        for (uint32_t y = 0; y < texture.Height(level); ++y) {
            for (uint32_t x = 0; x < texture.Width(level); ++x) {
                ASSERT_EQ(decoded[y * across * 4 + x], expected) << level << " " << x << "," << y;
            }
        }
    }
}

// The normal map redone: table, diagonal neighbours with wrap-around, rounding and clamping.
uint32_t RefNormal(const std::vector<uint8_t>& h, int w, int hh, int x, int y, float amplitude) {
    const float c = 1020.0f / amplitude;
    // Adding the size before taking the remainder keeps the index from going negative: -1 becomes
    // the last row or column, and one past the end becomes 0.
    auto at = [&](int px, int py) { return static_cast<int>(h[((py + hh) % hh) * w + (px + w) % w]); };
    const int ul = at(x - 1, y - 1), ur = at(x + 1, y - 1), dl = at(x - 1, y + 1), dr = at(x + 1, y + 1);
    // Slopes are differences between the two left and the two right diagonal neighbours, and
    // between the upper and lower ones, so each lies between -510 and 510. The centre pixel isn't
    // used.
    const int gx = (ul + dl) - (ur + dr);
    const int gy = (ul + ur) - (dl + dr);
    // The shift drops the low six bits of the squared slope, so a slope of 7 alone, 49 >> 6, adds
    // nothing to the length. The reference must lose the same bits to match exactly.
    const float xx = 64.0f * static_cast<float>((gx * gx + gy * gy) >> 6) + c * c;
    // Estimates 1 / sqrt(xx) from the float's bits, then improves it with one Newton step. The
    // estimate is exact at powers of four: 2^20 has the bits 0x49800000, and the subtraction gives
    // 0x3A800000, which is 2^-10. Elsewhere a small error remains.
    float r = std::bit_cast<float>(0x5F400000u - (std::bit_cast<uint32_t>(xx) >> 1));
    r = r * (1.5f - 0.5f * xx * r * r);
    const float t = 127.5f * r;
    auto clamp = [](float value) {
        // Rounds before adding the 128 offset. A full-length component of 127.5 can round up to
        // 128 and reach 256, so the upper clamp is needed.
        const long rounded = std::lrint(value) + 128;
        return static_cast<uint32_t>(rounded < 0 ? 0 : rounded > 255 ? 255 : rounded);
    };
    return 0xFF000000u | clamp(gx * t) << 16 | clamp(gy * t) << 8 | clamp(c * t);
}

TEST(ImageFastNormalMap, FlatAndVariedHeights) {
    MemTexture flat(L8(), 16, 8, 2);
    // The two levels have different heights but must give the same normals, since only differences
    // between neighbours count.
    std::fill(flat.Level(0).begin(), flat.Level(0).end(), 77);
    std::fill(flat.Level(1).begin(), flat.Level(1).end(), 200);
    MemTexture normals(A8R8G8B8(), 16, 8, 2);
    // Amplitudes whose scale squared is near a power of four. The table's one Newton step undershoots
    // by up to about 1%, so for others (3, 5, 10, 100) a flat map's blue comes out 254.
    for (float amplitude : {0.25f, 0.5f, 1.0f, 2.0f, 8.0f, 16.0f}) {
        ASSERT_TRUE(ConvertHeightMapToNormalMapFast(flat.Get(), normals.Get(), amplitude));
        for (uint32_t level = 0; level < 2; ++level) {
            for (uint32_t word : WordsOf(normals, level)) {
                // Zero slopes give 128 in red and green, and the whole length goes to blue, which
                // reaches 255.
                ASSERT_EQ(word, 0xFF8080FFu) << amplitude;
            }
        }
    }
    MemTexture varied(L8(), 8, 8, 1);
    varied.Fill(0, 1234);
    MemTexture out(X8R8G8B8(), 8, 8, 1);
    // Amplitudes such as 3 and 100 can be used here because RefNormal repeats the same
    // approximation, error included.
    for (float amplitude : {1.0f, 4.0f, 0.25f, 3.0f, 100.0f}) {
        ASSERT_TRUE(ConvertHeightMapToNormalMapFast(varied.Get(), out.Get(), amplitude));
        const std::vector<uint32_t> got = WordsOf(out, 0);
        for (int y = 0; y < 8; ++y) {
            for (int x = 0; x < 8; ++x) {
                ASSERT_EQ(got[y * 8 + x], RefNormal(varied.Level(0), 8, 8, x, y, amplitude)) << x << "," << y;
            }
        }
    }
}

TEST(ImageFastNormalMap, Refusals) {
    MemTexture height(L8(), 8, 8, 1);
    std::fill(height.Level(0).begin(), height.Level(0).end(), 10);
    MemTexture alpha(A8(), 8, 8, 1);
    // The calls up to the 0.0f one each change one thing from a valid conversion: the destination
    // format, its size, its number of levels, then the amplitude.
    EXPECT_FALSE(ConvertHeightMapToNormalMapFast(height.Get(), alpha.Get(), 1.0f));
    MemTexture other(A8R8G8B8(), 16, 8, 1);
    EXPECT_FALSE(ConvertHeightMapToNormalMapFast(height.Get(), other.Get(), 1.0f));
    MemTexture levels(A8R8G8B8(), 8, 8, 2);
    EXPECT_FALSE(ConvertHeightMapToNormalMapFast(height.Get(), levels.Get(), 1.0f));
    MemTexture fine(A8R8G8B8(), 8, 8, 1);
    const std::vector<uint8_t> before = fine.Level(0);
    EXPECT_FALSE(ConvertHeightMapToNormalMapFast(height.Get(), fine.Get(), 0.0f));
    // This amplitude is above zero, but 1020 / 1e-40 exceeds the float range and becomes infinite,
    // so a test for zero alone wouldn't be enough.
    EXPECT_FALSE(ConvertHeightMapToNormalMapFast(height.Get(), fine.Get(), 1e-40f));
    EXPECT_EQ(fine.Level(0), before);
    MemTexture argbSource(A8R8G8B8(), 8, 8, 1);
    EXPECT_FALSE(ConvertHeightMapToNormalMapFast(argbSource.Get(), fine.Get(), 1.0f));
}

} // namespace
