// Every entry of every destination's set table against the reference model: all sources, both
// keyings, all fifteen operations, over plain spans, stretch records and tile records, with the
// bytes around the spans checked untouched.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "draw/blitters/VXBlitter.h"
#include "VXBlitterReference.h"
#include "VXBlitterTestSupport.h"

namespace {

using namespace vx_blit_test;
using nVXDrawSoftRender::cBltInfo;
using nVXDrawSoftRender::cStretchSpan;
using nVXDrawSoftRender::cTileSpan;
using nVXDrawSoftRender::tSpanBlitFunction;

// The tile is a window on columns 3 to 9 of the 72-column source, so a walk that wraps one column
// early or late reads pixels that the model does not.
constexpr uint32_t kWidth = 72, kHeight = 6, kTileX = 3, kTileWidth = 7;

// srcX is a 16.16 fixed-point position: 0x28000 starts at column 2.5 and reads column 2 first.
struct Stretch {
    uint32_t x, y, count, srcX, srcRow;
};
// srcIndex counts from the left edge of the tile, so it must stay below kTileWidth.
struct Tile {
    uint32_t x, y, count, srcIndex, srcRow;
};

// Plain spans in any order, one empty; stretch and tile records covering starts, wraps and steps.
const uint32_t kSpans[][2] = {{SpanWord(5, 1), SpanWord(20, 1)}, {SpanWord(3, 2), SpanWord(3, 2)},
                              {SpanWord(0, 0), SpanWord(24, 0)}, {SpanWord(0, 3), SpanWord(1, 3)},
                              {SpanWord(7, 5), SpanWord(72, 5)}, {SpanWord(2, 2), SpanWord(13, 2)},
                              {SpanWord(0, 4), SpanWord(72, 4)}};
const Stretch kStretches[] = {{0, 0, 16, 0, 0},       {2, 1, 0, 0x30000, 1},   {4, 2, 20, 0x10000, 4},
                              {0, 3, 15, 0x8000, 3}, {9, 4, 12, 0x28000, 2}, {1, 5, 9, 0x4000, 5}};
// Steps of 1.5, 1, 0.5, 0 and 1.25 source columns per pixel.
const uint32_t kStretchSteps[] = {0x18000, 0x10000, 0x8000, 0, 0x14000};
const Tile kTiles[] = {{0, 0, 20, 5, 0}, {4, 1, 0, 2, 1}, {3, 2, 60, 0, 2},
                       {1, 3, 9, 6, 3},  {10, 4, 14, 3, 4}, {0, 5, 1, 6, 5}};

// Alpha 0x80 and 0x7F lie on either side of the point where the blend weight gains its extra one:
// in 8-bit channels they weigh 129 and 127 of 256. White is no shortcut for a copy, as modulating
// 255 by 255 gives (65025 + 128) / 256 = 254.
uint32_t RandomColor(std::mt19937& rng, int which) {
    static const uint32_t kColors[] = {0xFFFFFFFF, 0x80FFFFFF, 0x00000000, 0x7F808080, 0xFF80FF40};
    return which < 5 ? kColors[which] : uint32_t(rng());
}

// Runs one table entry and the reference over the same buffers and compares every byte.
void CheckEntry(uint32_t dstFormat, const tSpanBlitFunction* const* set, uint32_t srcFormat, uint32_t keyed,
                uint32_t operation, uint32_t color, uint32_t stepX, std::mt19937& rng) {
    const Layout& dl = LayoutOf(dstFormat);
    const Layout& sl = LayoutOf(srcFormat);
    // Operations are numbered form by form, five variants each: 7 is form 1, stretch, with variant
    // 2, modulate.
    const uint32_t form = operation / 5, variant = operation % 5;
    Surface src(kWidth, kHeight, sl.bytes, 6, rng() % 2 == 0);
    Surface dst(kWidth, kHeight, dl.bytes, 4, rng() % 2 == 0);
    // A key with bits outside the colour mask would match no pixel, so the random value is cut to
    // the mask.
    const uint32_t key = sl.keyMask & rng();
    FillRandom(src, rng, srcFormat, key);
    if (rng() % 2 == 0)
        MakeAlphaRuns(src, srcFormat);
    FillRandom(dst, rng, dstFormat, 0);
    Surface expected = dst;

    cBltInfo info;
    info.srcFormat = srcFormat;
    info.useColorKey = uint8_t(keyed);
    info.colorKey = key;
    info.color = color;
    info.stepX = stepX;
    // The key mask of A8 is 0, so the comparison below would match every pixel; the model
    // therefore never keys an A8 source.
    const bool keyTest = keyed && srcFormat != kA8;
    auto reference = [&](uint32_t dx, uint32_t dy, uint32_t p) {
        if (keyTest && (p & sl.keyMask) == key)
            return;
        expected.Set(dx, dy, ReferencePixel(dstFormat, srcFormat, variant, p, expected.Get(dx, dy), color));
    };

    const tSpanBlitFunction operationFunction = set[srcFormat * 2 + keyed][operation];
    ASSERT_NE(operationFunction, nullptr);
    if (form == 0) {
        std::vector<uint32_t> words;
        for (const auto& span : kSpans) {
            words.push_back(span[0]);
            words.push_back(span[1]);
            for (uint32_t x = span[0] & 0xFFFF; x < (span[1] & 0xFFFF); ++x)
                reference(x, span[0] >> 16, src.Get(x, span[0] >> 16));
        }
        operationFunction(words.data(), uint32_t(words.size() / 2), dst.Desc(), src.Desc(), info);
    } else if (form == 1) {
        std::vector<cStretchSpan> records;
        for (const Stretch& s : kStretches) {
            uint32_t count = s.count;
            // Shortens a record until its last column lies inside the source. The sum is 64-bit so
            // that it cannot wrap, and count > 1 keeps count - 1 from underflowing on an empty
            // record. The furthest position in the present tables is 1 + 19 * 1.5 = 29.5, so
            // column 29 of 72.
            while (count > 1 && ((s.srcX + uint64_t(count - 1) * stepX) >> 16) >= kWidth)
                --count;
            records.push_back({dst.PixelAddress(s.x, s.y), src.PixelAddress(0, s.srcRow), count, s.srcX});
            uint32_t fx = s.srcX;
            for (uint32_t i = 0; i < count; ++i, fx += stepX)
                reference(s.x + i, s.y, src.Get(fx >> 16, s.srcRow));
        }
        operationFunction(records.data(), uint32_t(records.size()), dst.Desc(), src.Desc(), info);
    } else {
        std::vector<cTileSpan> records;
        for (const Tile& t : kTiles) {
            // The source address is the tile's first column, not column 0 of the row. The record
            // with index 6 and count 9 reads columns 9, 3, 4, 5, 6, 7, 8, 9, 3.
            records.push_back({dst.PixelAddress(t.x, t.y), src.PixelAddress(kTileX, t.srcRow), t.srcIndex, t.count});
            for (uint32_t i = 0; i < t.count; ++i)
                reference(t.x + i, t.y, src.Get(kTileX + (t.srcIndex + i) % kTileWidth, t.srcRow));
        }
        // The record holds no tile width; the walk takes it from the source descriptor, which is
        // therefore narrowed to seven columns.
        operationFunction(records.data(), uint32_t(records.size()), dst.Desc(),
                          src.Narrowed(kTileX, 0, kTileWidth, kHeight), info);
    }
    if (dst.Bytes() == expected.Bytes())
        return;
    // The buffers are already known to differ here; the loop only looks for a pixel to name.
    for (uint32_t y = 0; y < kHeight; ++y)
        for (uint32_t x = 0; x < kWidth; ++x)
            if (dst.Get(x, y) != expected.Get(x, y)) {
                ADD_FAILURE() << "pixel (" << x << ", " << y << ") is 0x" << std::hex << dst.Get(x, y)
                              << ", expected 0x" << expected.Get(x, y);
                return;
            }
    ADD_FAILURE() << "bytes outside the spans changed";
}

void CheckDestination(uint32_t dstFormat, const tSpanBlitFunction* const* set) {
    std::mt19937 rng(1234 + dstFormat);
    for (uint32_t srcFormat = 0; srcFormat < kA8 + 1; ++srcFormat)
        for (uint32_t keyed = 0; keyed < 2; ++keyed)
            for (uint32_t operation = 0; operation < 15; ++operation)
                for (int colorCase = 0; colorCase < 7; ++colorCase) {
                    const uint32_t step = kStretchSteps[colorCase % 5];
                    SCOPED_TRACE(std::string("source ") + LayoutOf(srcFormat).name + (keyed ? " keyed" : "") +
                                 ", operation " + std::to_string(operation) + ", colour case " +
                                 std::to_string(colorCase));
                    CheckEntry(dstFormat, set, srcFormat, keyed, operation, RandomColor(rng, colorCase), step, rng);
                    // A failed ASSERT leaves only CheckEntry, so the loops have to stop themselves
                    // after the first bad entry.
                    if (::testing::Test::HasFailure())
                        return;
                }
}

TEST(VXBlitterInto1555, EveryEntryMatchesTheReference) {
    CheckDestination(kARGB1555, nVXDrawSoftRender::cBlitterSet<nVXDrawSoftRender::ARGB1555>::sRenderVtbl);
}

TEST(VXBlitterInto4444, EveryEntryMatchesTheReference) {
    CheckDestination(kARGB4444, nVXDrawSoftRender::cBlitterSet<nVXDrawSoftRender::ARGB4444>::sRenderVtbl);
}

TEST(VXBlitterInto565, EveryEntryMatchesTheReference) {
    CheckDestination(kRGB565, nVXDrawSoftRender::cBlitterSet<nVXDrawSoftRender::RGB565>::sRenderVtbl);
}

// For variants 1 and 3 the model returns the old pixel, so those entries must leave the whole
// buffer as it was; the other three variants write alpha.
TEST(VXBlitterIntoA8, EveryEntryMatchesTheReference) {
    CheckDestination(kA8, nVXDrawSoftRender::cBlitterSet<nVXDrawSoftRender::A8>::sRenderVtbl);
}

TEST(VXBlitterInto8888, EveryEntryMatchesTheReference) {
    CheckDestination(kARGB8888, nVXDrawSoftRender::cBlitterSet<nVXDrawSoftRender::ARGB8888>::sRenderVtbl);
}

} // namespace
