// The 72 rectangle copies against the reference model, their row walk (strides of either sign,
// bytes between rows untouched), the forced bits, and the same pixels at any alignment.

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "draw/blitters/VXBlitter.h"
#include "VXBlitterReference.h"
#include "VXBlitterTestSupport.h"

namespace {

using namespace vx_blit_test;
namespace soft = nVXDrawSoftRender;
using soft::cBltInfo;

// The rectangle formats in table order, as reference formats.
const uint32_t kRectFormats[6] = {kRGB555, kRGB565, kARGB1555, kARGB4444, kXRGB8888, kARGB8888};

// Rectangles only copy, so the remaining arguments of the model stay zero. The destination format
// comes before the source format.
uint32_t ReferenceCopy(uint32_t dst, uint32_t src, uint32_t p) { return ReferencePixel(dst, src, 0, p, 0, 0); }

// Runs each pair of formats, keyed and unkeyed, four times on random surfaces. The seed is fixed,
// so a failing round comes back with the same sizes and pixels.
TEST(VXBlitRect, EveryEntryMatchesTheReference) {
    std::mt19937 rng(77);
    for (uint32_t d = 0; d < 6; ++d)
        for (uint32_t s = 0; s < 6; ++s)
            for (uint32_t keyed = 0; keyed < 2; ++keyed)
                for (int round = 0; round < 4; ++round) {
                    const uint32_t df = kRectFormats[d], sf = kRectFormats[s];
                    SCOPED_TRACE(std::string(LayoutOf(df).name) + " from " + LayoutOf(sf).name +
                                 (keyed ? " keyed" : "") + ", round " + std::to_string(round));
                    const uint32_t width = 1 + rng() % 75, height = 1 + rng() % 5;
                    // The low bit of the round turns the source upside down and the next bit the
                    // destination, so four rounds cover the four combinations of stride sign. The
                    // padding of 2 to 10 bytes can be odd, which leaves later rows off their
                    // natural alignment.
                    Surface src(width, height, LayoutOf(sf).bytes, 2 + rng() % 9, round & 1);
                    Surface dst(width, height, LayoutOf(df).bytes, 2 + rng() % 9, round & 2);
                    // The blitter compares the masked pixel with the whole key, so a key with bits
                    // outside the mask would never match and the keyed path would go untested.
                    const uint32_t key = LayoutOf(sf).keyMask & rng();
                    FillRandom(src, rng, sf, key);
                    FillRandom(dst, rng, df, 0);
                    // Copied after the random fill, so keyed pixels and the padding already hold
                    // the values they must still have after the blit.
                    Surface expected = dst;
                    for (uint32_t y = 0; y < height; ++y)
                        for (uint32_t x = 0; x < width; ++x) {
                            const uint32_t p = src.Get(x, y);
                            if (!(keyed && (p & LayoutOf(sf).keyMask) == key))
                                expected.Set(x, y, ReferenceCopy(df, sf, p));
                        }
                    cBltInfo info;
                    info.colorKey = key;
                    // Twelve entries belong to a destination: six sources, each unkeyed then
                    // keyed. RGB565 from keyed ARGB4444 is 1 * 12 + 3 * 2 + 1 = 19, and the last
                    // entry is 71.
                    soft::kPixelBlitterTable[d * 12 + s * 2 + keyed](width, height, dst.Desc(), src.Desc(), info);
                    // Comparing the raw bytes rather than the pixels also catches a write into the
                    // padding between rows.
                    ASSERT_EQ(dst.Bytes(), expected.Bytes());
                }
}

// Checks worked values against both the blitter and the reference model, so an error common to the
// two cannot hide in the random comparison.
TEST(VXBlitRect, GivesThePixelsOfItsConversions) {
    struct Case {
        uint32_t dst, src, srcPixel, expected;
    };
    // Widening repeats bits, so 0x8F3C becomes 88 FF 33 CC. A destination without alpha gets its
    // spare bits set, as 0x1234 becoming 0x9234 shows. Alpha narrows to one bit at the halfway
    // point: 0x80 gives 1 and 0x7F gives 0. From 0x8421 the alpha is dropped, and red 4, green 2
    // and blue 1 become 8, 8 and 2 in RGB565.
    const Case kCases[] = {
        {soft::kRectARGB8888, soft::kRectARGB4444, 0x8F3C, 0x88FF33CC},
        {soft::kRectRGB555, soft::kRectRGB555, 0x1234, 0x9234},
        {soft::kRectRGB555, soft::kRectARGB8888, 0x00FFFFFF, 0xFFFF},
        {soft::kRectXRGB8888, soft::kRectXRGB8888, 0x00123456, 0xFF123456},
        {soft::kRectXRGB8888, soft::kRectARGB8888, 0x12345678, 0xFF345678},
        {soft::kRectARGB1555, soft::kRectARGB8888, 0x80000000, 0x8000},
        {soft::kRectARGB1555, soft::kRectARGB8888, 0x7FFFFFFF, 0x7FFF},
        {soft::kRectARGB4444, soft::kRectARGB8888, 0xC0FFFFFF, 0xCFFF},
        {soft::kRectARGB4444, soft::kRectARGB1555, 0x8000, 0xF000},
        {soft::kRectARGB4444, soft::kRectARGB1555, 0x7FFF, 0x0FFF},
        {soft::kRectARGB8888, soft::kRectARGB1555, 0x8000, 0xFF000000},
        {soft::kRectARGB8888, soft::kRectARGB1555, 0x7FFF, 0x00FFFFFF},
        {soft::kRectRGB565, soft::kRectARGB4444, 0x8421, 0x4102},
        {soft::kRectARGB1555, soft::kRectRGB565, 0x07E0, 0x83E0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << "entry " << c.dst << ", " << c.src << " pixel 0x" << std::hex << c.srcPixel);
        // The kRect values serve both as positions in kRectFormats and as table indices, so that
        // array must keep the table's order.
        const uint32_t df = kRectFormats[c.dst], sf = kRectFormats[c.src];
        Surface src(1, 1, LayoutOf(sf).bytes), dst(1, 1, LayoutOf(df).bytes);
        src.Set(0, 0, c.srcPixel);
        cBltInfo info;
        soft::kPixelBlitterTable[c.dst * 12 + c.src * 2](1, 1, dst.Desc(), src.Desc(), info);
        EXPECT_EQ(dst.Get(0, 0), c.expected);
        EXPECT_EQ(ReferenceCopy(df, sf, c.srcPixel), c.expected);
        // A 1 x 1 copy writes exactly one pixel.
        Surface untouched(1, 1, LayoutOf(df).bytes);
        // The comparison relies on new surfaces of one shape starting with the same bytes, so that
        // the copied pixel is the only difference allowed.
        untouched.Set(0, 0, c.expected);
        EXPECT_EQ(dst.Bytes(), untouched.Bytes());
    }
}

TEST(VXBlitRect, KeyedCopiesSkipTheKeyWhateverTheAlpha) {
    struct Case {
        const char* name;
        uint32_t src, key, skipped1, skipped2, drawn;
    };
    // The two skipped pixels differ only in bits the key ignores, where the format has such bits;
    // RGB565 has none, so its value appears twice. The drawn pixel is one step away in blue, which
    // shows that the lowest colour bit still counts.
    const Case kCases[] = {
        {"ARGB1555 pure red", soft::kRectARGB1555, 0x7C00, 0x7C00, 0xFC00, 0x7C01},
        {"RGB565 exact word", soft::kRectRGB565, 0xF81F, 0xF81F, 0xF81F, 0xF81E},
        {"ARGB4444 any alpha", soft::kRectARGB4444, 0xF3C, 0x0F3C, 0x8F3C, 0x8F3D},
        {"XRGB8888 any top byte", soft::kRectXRGB8888, 0x123456, 0x00123456, 0xAB123456, 0x00123457},
    };
    for (const Case& c : kCases)
        for (uint32_t d = 0; d < 6; ++d) {
            SCOPED_TRACE(std::string(c.name) + " into " + LayoutOf(kRectFormats[d]).name);
            const uint32_t sf = kRectFormats[c.src], df = kRectFormats[d];
            Surface src(3, 1, LayoutOf(sf).bytes), dst(3, 1, LayoutOf(df).bytes);
            src.Set(0, 0, c.skipped1);
            // The drawn pixel sits between two keyed ones, so a skip that lost its place in the
            // row would show up.
            src.Set(1, 0, c.drawn);
            src.Set(2, 0, c.skipped2);
            // The pattern is cut to the pixel size, giving 0x5A5A for two bytes, because Get
            // returns no more than the pixel's own bits.
            const uint32_t before = 0x5A5A5A5A & PixelMask(LayoutOf(df).bytes);
            for (uint32_t x = 0; x < 3; ++x)
                dst.Set(x, 0, before);
            cBltInfo info;
            info.colorKey = c.key;
            // The added 1 selects the keyed entry; the even entry beside it would ignore
            // info.colorKey.
            soft::kPixelBlitterTable[d * 12 + c.src * 2 + 1](3, 1, dst.Desc(), src.Desc(), info);
            EXPECT_EQ(dst.Get(0, 0), before);
            EXPECT_EQ(dst.Get(1, 0), ReferenceCopy(df, sf, c.drawn));
            EXPECT_EQ(dst.Get(2, 0), before);
        }
}

TEST(VXBlitRect, WalksNegativeStridesFromTheGivenRow) {
    // Rows 0..2 stored top-down in the source; the destination is walked bottom-up, so the first
    // source row lands in the destination's last row in memory.
    Surface src(2, 3, 4), dst(2, 3, 4, 4, true);
    // Each pixel encodes its own position, so (1, 2) holds 0xFF000201 and a misplaced row or
    // column can be read from the failing value.
    for (uint32_t y = 0; y < 3; ++y)
        for (uint32_t x = 0; x < 2; ++x)
            src.Set(x, y, 0xFF000000 | (y << 8) | x);
    cBltInfo info;
    soft::kPixelBlitterTable[soft::kRectARGB8888 * 12 + soft::kRectARGB8888 * 2](2, 3, dst.Desc(), src.Desc(), info);
    // A row takes two 4-byte pixels and 4 bytes of padding, 12 bytes in all, so the third row in
    // memory starts at byte 24. Reading the raw buffer proves the direction of the walk, which Get
    // would hide by following the stride itself.
    const uint8_t* lastInMemory = dst.Bytes().data() + 2 * (2 * 4 + 4);
    uint32_t first = 0;
    std::memcpy(&first, lastInMemory, 4);
    EXPECT_EQ(first, 0xFF000000u);
    for (uint32_t y = 0; y < 3; ++y)
        EXPECT_EQ(dst.Get(1, y), 0xFF000001u | (y << 8));
}

// Copies and span operations at every pixel offset of both buffers, with odd widths, give the
// pixels of the aligned run.
TEST(VXBlitterAlignment, OddOffsetsAndWidthsGiveTheAlignedPixels) {
    std::mt19937 rng(5);
    // The widths lie on and around 8, 16, 32 and 64, so vector loops of these sizes meet empty,
    // short and nearly full remainders.
    const uint32_t kWidths[] = {1, 2, 3, 5, 7, 8, 15, 16, 17, 31, 33, 64, 67};
    for (uint32_t d = 0; d < 6; ++d)
        for (uint32_t s = 0; s < 6; ++s)
            for (uint32_t keyed = 0; keyed < 2; ++keyed)
                for (uint32_t width : kWidths) {
                    const uint32_t df = kRectFormats[d], sf = kRectFormats[s];
                    const uint32_t db = LayoutOf(df).bytes, sb = LayoutOf(sf).bytes;
                    const uint32_t key = LayoutOf(sf).keyMask & rng();
                    Surface alignedSrc(width, 2, sb, 16), alignedDst(width, 2, db, 16);
                    FillRandom(alignedSrc, rng, sf, key);
                    FillRandom(alignedDst, rng, df, 0);
                    for (uint32_t shift = 1; shift < 4; ++shift) {
                        SCOPED_TRACE(std::string(LayoutOf(df).name) + " from " + LayoutOf(sf).name +
                                     (keyed ? " keyed" : "") + ", width " + std::to_string(width) + ", shift " +
                                     std::to_string(shift));
                        // The last argument moves the first pixel by whole pixels: shifts 1, 2 and
                        // 3 put the source at 1, 2, 3 and the destination at 3, 2, 1. The padding
                        // changes with the shift as well, so the second row can have another
                        // alignment than the first.
                        Surface src(width, 2, sb, 16 + shift * sb, false, shift * sb);
                        Surface dst(width, 2, db, 16 + (3 - shift) * db, false, ((shift * 3) % 4) * db);
                        Surface expected = alignedDst;
                        for (uint32_t y = 0; y < 2; ++y)
                            for (uint32_t x = 0; x < width; ++x) {
                                src.Set(x, y, alignedSrc.Get(x, y));
                                dst.Set(x, y, alignedDst.Get(x, y));
                            }
                        cBltInfo info;
                        info.colorKey = key;
                        info.color = uint32_t(rng());
                        // The same entry runs on both layouts, so this test shows only that
                        // alignment makes no difference; whether the pixels are right is left to
                        // the tests above.
                        soft::kPixelBlitterTable[d * 12 + s * 2 + keyed](width, 2, expected.Desc(), alignedSrc.Desc(),
                                                                       info);
                        soft::kPixelBlitterTable[d * 12 + s * 2 + keyed](width, 2, dst.Desc(), src.Desc(), info);
                        // Pixels are compared instead of bytes because the two surfaces differ in
                        // padding and in starting offset.
                        for (uint32_t y = 0; y < 2; ++y)
                            for (uint32_t x = 0; x < width; ++x)
                                ASSERT_EQ(dst.Get(x, y), expected.Get(x, y)) << "rectangle pixel " << x;
                        // These two formats have no span tables as destinations here and hold null
                        // in the array below, so the span part must be skipped for them.
                        if (df == kRGB555 || df == kXRGB8888)
                            continue;
                        // The plain span operations of the same pair over the same rows.
                        const soft::tSpanBlitFunction* const* sets[6] = {
                            nullptr, soft::cBlitterSet<soft::RGB565>::sRenderVtbl,
                            soft::cBlitterSet<soft::ARGB1555>::sRenderVtbl,
                            soft::cBlitterSet<soft::ARGB4444>::sRenderVtbl, nullptr,
                            soft::cBlitterSet<soft::ARGB8888>::sRenderVtbl};
                        // Two start and end pairs cover both rows in full; the end word is
                        // exclusive.
                        const uint32_t spans[4] = {SpanWord(0, 0), SpanWord(width, 0), SpanWord(0, 1),
                                                   SpanWord(width, 1)};
                        // Only the first five operations read packed span words. The later ones
                        // expect stretch or tile records and would misread this array.
                        for (uint32_t operation = 0; operation < 5; ++operation) {
                            Surface spanExpected = alignedDst, spanDst = dst;
                            // The rectangle copy has already changed dst, so its copy gets the
                            // starting pixels back while keeping the shifted layout.
                            for (uint32_t y = 0; y < 2; ++y)
                                for (uint32_t x = 0; x < width; ++x)
                                    spanDst.Set(x, y, alignedDst.Get(x, y));
                            // The outer index follows the rectangle order but the inner one needs
                            // sf, because the span tables list their sources in a different order;
                            // using s would pick the wrong format.
                            const auto op = sets[d][sf * 2 + keyed][operation];
                            op(spans, 2, spanExpected.Desc(), alignedSrc.Desc(), info);
                            op(spans, 2, spanDst.Desc(), src.Desc(), info);
                            for (uint32_t y = 0; y < 2; ++y)
                                for (uint32_t x = 0; x < width; ++x)
                                    ASSERT_EQ(spanDst.Get(x, y), spanExpected.Get(x, y))
                                        << "operation " << operation << " pixel " << x;
                        }
                    }
                }
}

} // namespace
