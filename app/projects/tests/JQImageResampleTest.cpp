/*
 * Checks a bicubic image resampler that weighs pixels in whole numbers. The tests climb from the
 * parts to the whole: the filter curve, the rounding of weights to integers, the start and step of
 * one axis, then complete images against worked values and a slow reference. Positions are 16.16
 * fixed-point numbers; the top four fraction bits pick one of 16 weight sets, and the weights of a
 * set sum to 16384, which stands for 1. The last tests cover masking by alpha and the centred cut,
 * which is compared with a window of a resampled square.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <algorithm>
#include <numeric>
#include <string>
#include <random>
#include <vector>

#include "app/projects/support/JQImageResample.h"
#include "draw/VXBuffer.h"
#include "framework/KJAutoRefCount.h"

namespace {

using nPendra::sResampleAxis;

constexpr cVXBufferColorType kARGB{cVXBufferColorType::kColorTypeARGB8888, 32};

cKJAutoRefCount<cIVXBuffer> MakeBuffer(uint32_t width, uint32_t height, cVXBufferColorType type = kARGB) {
    cKJAutoRefCount<cIVXBuffer> buffer(new cVXBuffer());
    EXPECT_TRUE(buffer->Init(width, height, type));
    return buffer;
}

uint32_t Grey(uint32_t value, uint32_t alpha = 255) {
    return alpha << 24 | value << 16 | value << 8 | value;
}

// Builds the weights of one axis for 16 positions between two source pixels. They lie phase after
// phase, taps entries each, which is the layout that Phase and Reference index.
std::vector<int32_t> Table(const sResampleAxis& axis) {
    std::vector<int32_t> table(16 * axis.taps);
    nPendra::GenerateKernelArray(16, axis.taps, axis.scale, table.data(), nPendra::BicubicFilter);
    return table;
}

std::vector<int32_t> Phase(const std::vector<int32_t>& table, uint32_t taps, uint32_t phase) {
    return std::vector<int32_t>(table.begin() + phase * taps, table.begin() + (phase + 1) * taps);
}

// The same size and seed give the same pixels on each call, since the standard fixes the sequence
// of mt19937. The alpha mask test relies on this to get an untouched second copy.
cKJAutoRefCount<cIVXBuffer> RandomBuffer(uint32_t width, uint32_t height, uint32_t seed) {
    cKJAutoRefCount<cIVXBuffer> buffer = MakeBuffer(width, height);
    std::mt19937 random(seed);
    for (uint32_t y = 0; y < height; ++y) {
        for (uint32_t x = 0; x < width; ++x) {
            buffer->SetPixel(int32_t(x), int32_t(y), random());
        }
    }
    return buffer;
}

cKJAutoRefCount<cIVXBuffer> Resampled(cIVXBuffer* source, uint32_t width, uint32_t height,
                                      bool clear = false) {
    cKJAutoRefCount<cIVXBuffer> out;
    EXPECT_TRUE(nPendra::Resample(source, width, height, cIVXBuffer::kIID, out.AsPPVoidParam(), clear));
    return out;
}

// For distances up to 1 the curve is 1.5x^3 - 2.5x^2 + 1, from 1 to 2 it is -0.5x^3 + 2.5x^2 - 4x
// + 2, and beyond that 0. At 0.5 this gives 0.1875 - 0.625 + 1 = 0.5625. The expected values are
// exact in binary, so plain equality works.
TEST(JQImageResample, BicubicFilterIsTheCubicConvolutionKernel) {
    EXPECT_EQ(nPendra::BicubicFilter(0.0), 1.0);
    EXPECT_EQ(nPendra::BicubicFilter(1.0), 0.0);
    EXPECT_EQ(nPendra::BicubicFilter(-1.0), 0.0);
    EXPECT_EQ(nPendra::BicubicFilter(2.0), 0.0);
    EXPECT_EQ(nPendra::BicubicFilter(7.5), 0.0);
    EXPECT_EQ(nPendra::BicubicFilter(0.5), 0.5625);
    EXPECT_EQ(nPendra::BicubicFilter(-0.5), 0.5625);
    EXPECT_EQ(nPendra::BicubicFilter(1.5), -0.0625);
    EXPECT_EQ(nPendra::BicubicFilter(1.75), -0.0234375);
}

TEST(JQImageResample, IntegerKernelsSpreadTheErrorAwayFromZeroLeadingFirst) {
    const float up[] = {1.5f, 1.5f, 1.5f};
    int32_t out[3] = {};
    // Each 1.5 is cut to 1, which makes 3 and leaves 7 to hand out: 2 for each entry and the odd
    // one for the first, so 4, 3, 3.
    nPendra::ConvertKernelToInteger(up, up + 3, out, 10);
    EXPECT_EQ(std::vector<int32_t>(out, out + 3), (std::vector<int32_t>{4, 3, 3}));
    const float down[] = {5.5f, 5.5f};
    nPendra::ConvertKernelToInteger(down, down + 2, out, 8);
    EXPECT_EQ(std::vector<int32_t>(out, out + 2), (std::vector<int32_t>{4, 4}));
    // Truncation goes towards zero for negative entries too.
    const float mixed[] = {-1.9f, 3.9f};
    // -1.9 becomes -1 and 3.9 becomes 3, one short of the total, and the first entry takes the
    // missing 1. Rounding down to -2 would give -1, 4 instead.
    nPendra::ConvertKernelToInteger(mixed, mixed + 2, out, 3);
    EXPECT_EQ(std::vector<int32_t>(out, out + 2), (std::vector<int32_t>{0, 3}));
}

TEST(JQImageResample, GeneratedKernelSumsToTheTotal) {
    float kernel[4] = {};
    // The four taps sit at -1, 0, 1 and 2, where the curve is 0 except at 0, so the whole total
    // lands on the second.
    nPendra::GenerateKernel(-1.0f, 1.0f, kernel, kernel + 4, nPendra::BicubicFilter, 16384.0f);
    EXPECT_EQ(kernel[0], 0.0f);
    EXPECT_EQ(kernel[1], 16384.0f);
    EXPECT_EQ(kernel[2], 0.0f);
    EXPECT_EQ(kernel[3], 0.0f);
}

TEST(JQImageResample, EqualSizesUseFourTapsAndCopyExactly) {
    const sResampleAxis axis(37, 37);
    EXPECT_EQ(axis.taps, 4u);
    EXPECT_EQ(axis.step, 65536);
    // This is -1.0 in 16.16: the first of the four taps lies one pixel before the target. The
    // second then falls on the pixel itself and takes the full 16384, so that (16384 * v + 8192)
    // >> 14 gives v back.
    EXPECT_EQ(axis.start, -65536);
    EXPECT_EQ(Phase(Table(axis), 4, 0), (std::vector<int32_t>{0, 16384, 0, 0}));

    cKJAutoRefCount<cIVXBuffer> source = RandomBuffer(37, 23, 5);
    cKJAutoRefCount<cIVXBuffer> copy = Resampled(source, 37, 23);
    ASSERT_NE(copy, nullptr);
    for (int32_t y = 0; y < 23; ++y) {
        for (int32_t x = 0; x < 37; ++x) {
            ASSERT_EQ(copy->GetPixel(x, y), source->GetPixel(x, y)) << x << ", " << y;
        }
    }
    // Cleared: only the fully transparent pixels change, to 0.
    source->SetPixel(3, 4, 0x00ABCDEF);
    source->SetPixel(36, 22, 0x01ABCDEF);
    cKJAutoRefCount<cIVXBuffer> cleared = Resampled(source, 37, 23, true);
    ASSERT_NE(cleared, nullptr);
    for (int32_t y = 0; y < 23; ++y) {
        for (int32_t x = 0; x < 37; ++x) {
            const uint32_t pixel = source->GetPixel(x, y);
            ASSERT_EQ(cleared->GetPixel(x, y), (pixel >> 24) == 0 ? 0u : pixel) << x << ", " << y;
        }
    }
    EXPECT_EQ(cleared->GetPixel(3, 4), 0u);
    EXPECT_EQ(cleared->GetPixel(36, 22), 0x01ABCDEFu);
}

TEST(JQImageResample, AxisKernelsOfTheSpecifiedRatios) {
    const sResampleAxis twice(1, 2);
    EXPECT_EQ(twice.taps, 4u);
    EXPECT_EQ(twice.step, 32768);
    // The centre of the first target pixel lies at 0.25 - 0.5 = -0.25 in the source, and the taps
    // begin one pixel earlier: -1.25 * 65536 = -81920. Shifting right rounds down to pixel -2,
    // which leaves a fraction of 0.75, phase 12 of 16.
    EXPECT_EQ(twice.start, -81920);
    EXPECT_EQ((twice.start >> 12) & 15, 12);
    EXPECT_EQ(twice.start >> 16, -2);
    EXPECT_EQ(Phase(Table(twice), 4, 12), (std::vector<int32_t>{-384, 3712, 14208, -1152}));

    const sResampleAxis twoThirds(3, 2);
    EXPECT_EQ(twoThirds.taps, 6u);
    EXPECT_EQ(twoThirds.step, 98304);
    // Cut to integers, the weights begin with -799 as well and sum to 16383. The missing 1 goes to
    // the first entry, which makes it -798.
    EXPECT_EQ(Phase(Table(twoThirds), 6, 0), (std::vector<int32_t>{-798, 3596, 10789, 3596, -799, 0}));

    const sResampleAxis quarter(4, 1);
    EXPECT_EQ(quarter.taps, 16u);
    EXPECT_EQ(quarter.scale, 0.25f);
    const std::vector<int32_t> table = Table(quarter);
    for (uint32_t phase = 0; phase < 16; ++phase) {
        const std::vector<int32_t> weights = Phase(table, 16, phase);
        EXPECT_EQ(std::accumulate(weights.begin(), weights.end(), 0), 16384) << phase;
    }
    // The curve reaches 2 target pixels to each side, which is 2.2 source pixels at this ratio;
    // rounded up to 3 per side that makes 6 taps.
    EXPECT_EQ(sResampleAxis(11, 10).taps, 6u); // s = 1.1
    EXPECT_EQ(sResampleAxis(2, 1).taps, 8u);
}

TEST(JQImageResample, GreyRowsScaleAsSpecified) {
    cKJAutoRefCount<cIVXBuffer> pair = MakeBuffer(2, 1);
    pair->SetPixel(0, 0, Grey(100));
    pair->SetPixel(1, 0, Grey(200));
    cKJAutoRefCount<cIVXBuffer> four = Resampled(pair, 4, 1);
    ASSERT_NE(four, nullptr);
    // For x = 0 clamping makes the taps read 100, 100, 100, 200, so the result is 100 - 100 * 1152
    // / 16384 = 92.97, rounded to 93. Falling below 100 is the work of the negative weight, and
    // the other end mirrors it: 93 + 207 = 300.
    const uint32_t expected[] = {93, 120, 180, 207};
    for (int32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(four->GetPixel(x, 0), Grey(expected[x])) << x;
    }

    cKJAutoRefCount<cIVXBuffer> three = MakeBuffer(3, 1);
    three->SetPixel(0, 0, Grey(0));
    three->SetPixel(1, 0, Grey(255));
    three->SetPixel(2, 0, Grey(0));
    cKJAutoRefCount<cIVXBuffer> two = Resampled(three, 2, 1);
    ASSERT_NE(two, nullptr);
    // White is 0.75 pixels from the target centre, or 0.5 after scaling by 2/3. Its weight 0.5625
    // is divided by 1.5, the sum of the six weights, and 0.375 * 255 = 95.6 rounds to 96.
    EXPECT_EQ(two->GetPixel(0, 0), Grey(96));
    EXPECT_EQ(two->GetPixel(1, 0), Grey(96));
}

TEST(JQImageResample, EachAxisKeepsItsOwnScale) {
    // Rows differ, columns within a row do not: halving the width only must give every row back.
    cKJAutoRefCount<cIVXBuffer> source = MakeBuffer(512, 512);
    for (int32_t y = 0; y < 512; ++y) {
        for (int32_t x = 0; x < 512; ++x) {
            // The value jumps back each time it passes 255, so a filter that used the scale of the
            // width for the height as well would smear the rows around these jumps.
            source->SetPixel(x, y, Grey(static_cast<uint32_t>(y * 7 % 256)));
        }
    }
    cKJAutoRefCount<cIVXBuffer> half = Resampled(source, 256, 512);
    ASSERT_NE(half, nullptr);
    for (int32_t y = 0; y < 512; ++y) {
        for (int32_t x = 0; x < 256; x += 51) {
            ASSERT_EQ(half->GetPixel(x, y), source->GetPixel(0, y)) << x << ", " << y;
        }
    }
}

TEST(JQImageResample, OnePixelWideSourceIsClampedToThatPixel) {
    cKJAutoRefCount<cIVXBuffer> source = MakeBuffer(1, 3);
    for (int32_t y = 0; y < 3; ++y) {
        source->SetPixel(0, y, 0x80402010);
    }
    // However many taps fall outside, they read the one column there is, and as their weights sum
    // to 16384 the pixel comes back unchanged.
    cKJAutoRefCount<cIVXBuffer> wide = Resampled(source, 9, 5);
    ASSERT_NE(wide, nullptr);
    for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 9; ++x) {
            EXPECT_EQ(wide->GetPixel(x, y), 0x80402010u);
        }
    }
}

TEST(JQImageResample, SharpEdgesClampInsteadOfWrapping) {
    cKJAutoRefCount<cIVXBuffer> source = MakeBuffer(4, 1);
    source->SetPixel(0, 0, Grey(0));
    source->SetPixel(1, 0, Grey(0));
    source->SetPixel(2, 0, Grey(255));
    source->SetPixel(3, 0, Grey(255));
    // Beside the step the negative weights push the sums below 0 and above 255. Kept to 8 bits
    // without clamping, a slightly negative dark pixel would turn almost white.
    cKJAutoRefCount<cIVXBuffer> wide = Resampled(source, 16, 1);
    ASSERT_NE(wide, nullptr);
    uint32_t lowest = 255;
    uint32_t highest = 0;
    for (int32_t x = 0; x < 16; ++x) {
        const uint32_t value = wide->GetPixel(x, 0) & 0xFF;
        lowest = std::min(lowest, value);
        highest = std::max(highest, value);
        EXPECT_EQ(wide->GetPixel(x, 0) >> 24, 255u);
    }
    EXPECT_EQ(lowest, 0u);
    EXPECT_EQ(highest, 255u);
}

TEST(JQImageResample, ClearTransparentKeepsInvisibleColourOut) {
    cKJAutoRefCount<cIVXBuffer> source = MakeBuffer(2, 1);
    source->SetPixel(0, 0, 0x00FF0000); // red, fully transparent
    source->SetPixel(1, 0, 0xFF0000FF); // blue, opaque
    // Channels are filtered separately, so the red of a transparent pixel spreads to its
    // neighbours unless that pixel is set to 0 beforehand. The plain run shows that this image
    // really has such red to lose.
    cKJAutoRefCount<cIVXBuffer> cleared = Resampled(source, 4, 1, true);
    cKJAutoRefCount<cIVXBuffer> plain = Resampled(source, 4, 1, false);
    ASSERT_NE(cleared, nullptr);
    ASSERT_NE(plain, nullptr);
    bool plainHasRed = false;
    for (int32_t x = 0; x < 4; ++x) {
        EXPECT_EQ((cleared->GetPixel(x, 0) >> 16) & 0xFF, 0u) << x;
        plainHasRed = plainHasRed || ((plain->GetPixel(x, 0) >> 16) & 0xFF) != 0;
    }
    EXPECT_TRUE(plainHasRed);
}

TEST(JQImageResample, ConvertsThroughTheBuffersColourTypes) {
    const cVXBufferColorType rgb565{cVXBufferColorType::kColorTypeRGB565, 16};
    cKJAutoRefCount<cIVXBuffer> source = MakeBuffer(3, 3, rgb565);
    source->Fill(0xF800); // red
    cKJAutoRefCount<cIVXBuffer> out = Resampled(source, 6, 6);
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->GetColorType().colorType, cVXBufferColorType::kColorTypeRGB565);
    EXPECT_EQ(out->GetPixel(2, 3), 0xF800u);

    cKJAutoRefCount<cIVXBuffer> argb = MakeBuffer(6, 6);
    // This form takes the destination first and converts to its type: full red in 5 bits becomes
    // 0xFF, and the missing alpha becomes opaque.
    ASSERT_TRUE(nPendra::Resample(argb, source, false));
    EXPECT_EQ(argb->GetPixel(4, 1), 0xFFFF0000u);
}

// The two resampling passes written out plainly: every ring row refilled for every destination row, every
// channel summed on its own.
std::vector<uint32_t> Reference(const std::vector<uint32_t>& source, uint32_t sw, uint32_t sh, uint32_t dw,
                                uint32_t dh) {
    // Axes and weights come from the tested code itself, so this reference checks the passes over
    // the pixels and not the weights, which have their own tests.
    const sResampleAxis ax(sw, dw);
    const sResampleAxis ay(sh, dh);
    const std::vector<int32_t> tx = Table(ax);
    const std::vector<int32_t> ty = Table(ay);
    auto clampIndex = [](int64_t i, uint32_t n) {
        return uint32_t(std::clamp<int64_t>(i, 0, int64_t(n) - 1));
    };
    auto channels = [](const int32_t* w, uint32_t taps, auto pixel) {
        uint32_t out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            int32_t sum = 0;
            for (uint32_t j = 0; j < taps; ++j) {
                sum += w[j] * int32_t((pixel(j) >> shift) & 0xFF);
            }
            // Adding 8192, half of 16384, rounds to nearest before the shift. Each pass rounds and
            // clamps to 8 bits, so the vertical pass works on rounded rows; rounding once at the
            // end could give other values.
            out |= uint32_t(std::clamp((sum + 8192) >> 14, 0, 255)) << shift;
        }
        return out;
    };
    std::vector<uint32_t> out(size_t{dw} * dh);
    int32_t fy = ay.start;
    for (uint32_t r = 0; r < dh; ++r, fy += ay.step) {
        std::vector<std::vector<uint32_t>> ring(ay.taps, std::vector<uint32_t>(dw));
        for (uint32_t j = 0; j < ay.taps; ++j) {
            // The shift rounds negative positions down, so fy = -81920 starts at row -2, which
            // clampIndex turns into row 0.
            const uint32_t row = clampIndex(int64_t(fy >> 16) + j, sh);
            int32_t c = ax.start;
            for (uint32_t i = 0; i < dw; ++i, c += ax.step) {
                const int32_t* w = tx.data() + ax.taps * ((c >> 12) & 15);
                ring[j][i] = channels(w, ax.taps, [&](uint32_t k) {
                    return source[size_t{row} * sw + clampIndex(int64_t(c >> 16) + k, sw)];
                });
            }
        }
        const int32_t* w = ty.data() + ay.taps * ((fy >> 12) & 15);
        for (uint32_t i = 0; i < dw; ++i) {
            out[size_t{r} * dw + i] = channels(w, ay.taps, [&](uint32_t k) { return ring[k][i]; });
        }
    }
    return out;
}

TEST(JQImageResample, MatchesThePartsArithmeticBitForBit) {
    struct Case {
        uint32_t sw, sh, dw, dh;
    };
    // The pairs mix enlarging and shrinking between the axes and include source sides of 1 and 2
    // pixels, fewer than the taps that read them.
    for (const Case& c : {Case{37, 23, 37, 23}, Case{16, 16, 37, 9}, Case{64, 48, 13, 17}, Case{5, 40, 41, 3},
                          Case{1, 7, 6, 6}, Case{33, 2, 8, 15}}) {
        SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " to " + std::to_string(c.dw) + "x" +
                     std::to_string(c.dh));
        cKJAutoRefCount<cIVXBuffer> source = RandomBuffer(c.sw, c.sh, c.sw * 31 + c.dh);
        std::vector<uint32_t> words(size_t{c.sw} * c.sh);
        for (uint32_t y = 0; y < c.sh; ++y) {
            for (uint32_t x = 0; x < c.sw; ++x) {
                words[size_t{y} * c.sw + x] = source->GetPixel(int32_t(x), int32_t(y));
            }
        }
        const std::vector<uint32_t> expected = Reference(words, c.sw, c.sh, c.dw, c.dh);
        cKJAutoRefCount<cIVXBuffer> out = Resampled(source, c.dw, c.dh);
        ASSERT_NE(out, nullptr);
        for (uint32_t y = 0; y < c.dh; ++y) {
            for (uint32_t x = 0; x < c.dw; ++x) {
                ASSERT_EQ(out->GetPixel(int32_t(x), int32_t(y)), expected[size_t{y} * c.dw + x])
                    << x << ", " << y;
            }
        }
    }
}

TEST(JQImageResample, RefusedSizesAndArguments) {
    cKJAutoRefCount<cIVXBuffer> source = MakeBuffer(4, 4);
    cKJAutoRefCount<cIVXBuffer> out;
    EXPECT_FALSE(nPendra::Resample(source, 0, 4, cIVXBuffer::kIID, out.AsPPVoidParam(), false));
    // 32768 shifted left by 16 no longer fits in the signed 32 bits that hold a 16.16 position.
    EXPECT_FALSE(nPendra::Resample(source, 32768, 1, cIVXBuffer::kIID, out.AsPPVoidParam(), false));
    EXPECT_FALSE(nPendra::Resample(nullptr, 4, 4, cIVXBuffer::kIID, out.AsPPVoidParam(), false));
    EXPECT_FALSE(nPendra::Resample(source, 4, 4, cIVXBuffer::kIID, nullptr, false));
    EXPECT_EQ(out, nullptr);
    // An interface the buffer does not answer: nothing handed out.
    EXPECT_FALSE(nPendra::Resample(source, 4, 4, 0x12345678, out.AsPPVoidParam(), false));
    EXPECT_EQ(out, nullptr);

    const cKJRGBColorConverter same(nPendra::WorkingFormat(), nPendra::WorkingFormat());
    uint32_t pixel = 0x11223344;
    uint32_t dest = 0;
    EXPECT_FALSE(nPendra::Resample(&dest, 4, &pixel, 4, 1, 1, 0, 1, same, same, false));
    EXPECT_FALSE(nPendra::Resample(&dest, 4, &pixel, 4, 1, 40000, 1, 1, same, same, false));
    EXPECT_EQ(dest, 0u);
    EXPECT_TRUE(nPendra::Resample(&dest, 4, &pixel, 4, 1, 1, 1, 1, same, same, false));
    EXPECT_EQ(dest, pixel);
}

TEST(JQImageResample, AlphaMaskScalesEveryChannel) {
    cKJAutoRefCount<cIVXBuffer> mask = MakeBuffer(3, 1);
    mask->SetPixel(0, 0, 0x80000000); // alpha 128
    mask->SetPixel(1, 0, 0x00FFFFFF); // alpha 0
    mask->SetPixel(2, 0, 0xFF000000); // alpha 255
    cKJAutoRefCount<cIVXBuffer> target = MakeBuffer(3, 1);
    target->SetPixel(0, 0, 0xFFFF01FF);
    target->SetPixel(1, 0, 0xFFFFFFFF);
    target->SetPixel(2, 0, 0x12345678);
    ASSERT_TRUE(nPendra::ApplyAlphaMask(mask, target));
    // Alpha is scaled like the colours, and the division cuts off: 255 * 128 / 255 = 128, but the
    // green byte gives 1 * 128 / 255 = 0.
    EXPECT_EQ(target->GetPixel(0, 0), 0x80800080u);
    EXPECT_EQ(target->GetPixel(1, 0), 0u);
    EXPECT_EQ(target->GetPixel(2, 0), 0x12345678u);

    // Every alpha over random pixels, against the rule written per channel.
    cKJAutoRefCount<cIVXBuffer> alphas = MakeBuffer(16, 16);
    cKJAutoRefCount<cIVXBuffer> pixels = RandomBuffer(16, 16, 3);
    cKJAutoRefCount<cIVXBuffer> original = RandomBuffer(16, 16, 3);
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            // 16 x 16 pixels give each alpha from 0 to 255 once. The colour 0x123456 in the mask
            // must not affect the result.
            alphas->SetPixel(x, y, uint32_t(y * 16 + x) << 24 | 0x123456);
        }
    }
    ASSERT_TRUE(nPendra::ApplyAlphaMask(alphas, pixels));
    for (int32_t y = 0; y < 16; ++y) {
        for (int32_t x = 0; x < 16; ++x) {
            const uint32_t a = uint32_t(y * 16 + x);
            uint32_t expected = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                expected |= (((original->GetPixel(x, y) >> shift) & 0xFF) * a / 255) << shift;
            }
            ASSERT_EQ(pixels->GetPixel(x, y), expected) << "alpha " << a;
        }
    }

    cKJAutoRefCount<cIVXBuffer> other = MakeBuffer(3, 2);
    EXPECT_FALSE(nPendra::ApplyAlphaMask(mask, other));
    EXPECT_FALSE(nPendra::ApplyAlphaMask(nullptr, target));
    EXPECT_FALSE(nPendra::ApplyAlphaMask(mask, nullptr));
}

// The window of the resampled square that CenterBlt keeps.
void ExpectCentredWindow(cIVXBuffer* source, uint32_t width, uint32_t height, int32_t left, int32_t top) {
    const uint32_t side = std::max(width, height);
    // The source is stretched to a square of the longer side, whatever its own proportions, and
    // its transparent pixels are cleared; the expected picture is a window of that square.
    cKJAutoRefCount<cIVXBuffer> square = Resampled(source, side, side, true);
    cKJAutoRefCount<cIVXBuffer> fitted;
    ASSERT_TRUE(nPendra::CenterBlt(source, width, height, cIVXBuffer::kIID, fitted.AsPPVoidParam()));
    ASSERT_NE(fitted, nullptr);
    ASSERT_EQ(fitted->Width(), width);
    ASSERT_EQ(fitted->Height(), height);
    for (int32_t y = 0; y < int32_t(height); ++y) {
        for (int32_t x = 0; x < int32_t(width); ++x) {
            ASSERT_EQ(fitted->GetPixel(x, y), square->GetPixel(x + left, y + top)) << x << ", " << y;
        }
    }
}

TEST(JQImageResample, CenterBltKeepsTheCentredWindowOfTheSquare) {
    cKJAutoRefCount<cIVXBuffer> source = RandomBuffer(40, 30, 9);
    ExpectCentredWindow(source, 64, 32, 0, 16);
    // (64 - 33) / 2 cuts off to 15, which leaves 15 columns out on the left and 16 on the right.
    ExpectCentredWindow(source, 33, 64, 15, 0);
    ExpectCentredWindow(source, 20, 20, 0, 0);
    cKJAutoRefCount<cIVXBuffer> out;
    EXPECT_FALSE(nPendra::CenterBlt(nullptr, 4, 4, cIVXBuffer::kIID, out.AsPPVoidParam()));
    EXPECT_FALSE(nPendra::CenterBlt(source, 0, 4, cIVXBuffer::kIID, out.AsPPVoidParam()));
}

} // namespace
