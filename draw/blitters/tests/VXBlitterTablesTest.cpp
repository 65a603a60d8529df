// The walks (which source pixel each destination pixel reads), the colour-key rule, the shape of the
// tables, the checked look-ups and the debug checks of the callers' promises.

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "draw/blitters/VXBlitter.h"
#include "VXBlitterReference.h"
#include "VXBlitterTestSupport.h"

namespace {

using namespace vx_blit_test;
namespace soft = nVXDrawSoftRender;
using soft::cBltInfo;
using soft::cStretchSpan;
using soft::cTileSpan;
using soft::tSpanBlitFunction;

// Each destination with a source of its own format, whose copy keeps small values, so the
// destination shows which source column every pixel read.
struct Destination {
    const char* name;
    uint32_t format;
    const tSpanBlitFunction* const* set;
};
const Destination kDestinations[] = {
    {"ARGB1555", kARGB1555, soft::cBlitterSet<soft::ARGB1555>::sRenderVtbl},
    {"ARGB4444", kARGB4444, soft::cBlitterSet<soft::ARGB4444>::sRenderVtbl},
    {"RGB565", kRGB565, soft::cBlitterSet<soft::RGB565>::sRenderVtbl},
    {"A8", kA8, soft::cBlitterSet<soft::A8>::sRenderVtbl},
    {"ARGB8888", kARGB8888, soft::cBlitterSet<soft::ARGB8888>::sRenderVtbl},
};

// Fits in one byte, so an A8 pixel can hold it, and lies above the column numbers used below, so
// it cannot be mistaken for a pixel that was drawn.
constexpr uint32_t kUntouched = 0x3F;

std::vector<uint32_t> ReadRow(const Surface& s, uint32_t count) {
    std::vector<uint32_t> row;
    for (uint32_t x = 0; x < count; ++x)
        row.push_back(s.Get(x, 0));
    return row;
}

// Each source pixel holds its own column number, so the destination row reads as the list of
// columns visited. Stretch positions lose their fraction: a step of 1.5 visits 0, 1.5, 3, 4.5 and
// 6 and so reads 0, 1, 3, 4 and 6.
TEST(VXBlitterWalks, ReadTheSourceColumnsOfTheirForm) {
    struct Case {
        const char* name;
        bool tiled;
        // start is a 16.16 position for a stretch and a plain column index for a tile; step does
        // not affect the columns expected of a tile.
        uint32_t sourceWidth, start, step, count;
        std::vector<uint32_t> columns;
    };
    const Case kCases[] = {
        {"half step", false, 8, 0, 0x8000, 8, {0, 0, 1, 1, 2, 2, 3, 3}},
        {"step and a half", false, 8, 0, 0x18000, 5, {0, 1, 3, 4, 6}},
        {"double step", false, 8, 0, 0x20000, 4, {0, 2, 4, 6}},
        {"no step", false, 8, 0x38000, 0, 4, {3, 3, 3, 3}},
        {"from column 5 of 7", true, 7, 5, 0, 10, {5, 6, 0, 1, 2, 3, 4, 5, 6, 0}},
        {"from the last column of 4", true, 4, 3, 0, 6, {3, 0, 1, 2, 3, 0}},
        {"width 1", true, 1, 0, 0, 4, {0, 0, 0, 0}},
    };
    for (const Destination& d : kDestinations) {
        const uint32_t bytes = LayoutOf(d.format).bytes;
        for (const Case& c : kCases) {
            SCOPED_TRACE(std::string(d.name) + ", " + c.name);
            Surface src(c.sourceWidth, 1, bytes), dst(12, 1, bytes);
            for (uint32_t x = 0; x < c.sourceWidth; ++x)
                src.Set(x, 0, x);
            for (uint32_t x = 0; x < 12; ++x)
                dst.Set(x, 0, kUntouched);
            cBltInfo info;
            info.stepX = c.step;
            const uint32_t sourceIndex = d.format == kA8 ? kA8 : d.format;
            if (c.tiled) {
                const cTileSpan record = {dst.PixelAddress(0, 0), src.PixelAddress(0, 0), c.start, c.count};
                d.set[sourceIndex * 2][soft::kBltTiled](&record, 1, dst.Desc(), src.Desc(), info);
            } else {
                const cStretchSpan record = {dst.PixelAddress(0, 0), src.PixelAddress(0, 0), c.count, c.start};
                d.set[sourceIndex * 2][soft::kBltStretch](&record, 1, dst.Desc(), src.Desc(), info);
            }
            std::vector<uint32_t> expected = c.columns;
            // Pixels past the count must keep their old value, so the expected row is filled up to
            // all twelve.
            expected.resize(12, kUntouched);
            EXPECT_EQ(ReadRow(dst, 12), expected);
        }
    }
}

// An empty first record must neither write nor end the loop over the records: the second still
// fills pixels 2 and 3 from columns 2 and 3. The source holds column + 1, so these become 3 and 4.
TEST(VXBlitterWalks, SkipEmptySpansAndDrawTheNext) {
    for (const Destination& d : kDestinations) {
        SCOPED_TRACE(d.name);
        const uint32_t bytes = LayoutOf(d.format).bytes;
        for (uint32_t form = 0; form < 3; ++form) {
            Surface src(4, 1, bytes), dst(4, 1, bytes);
            for (uint32_t x = 0; x < 4; ++x) {
                src.Set(x, 0, x + 1);
                dst.Set(x, 0, kUntouched);
            }
            cBltInfo info;
            info.stepX = 0x10000;
            const uint32_t spans[4] = {SpanWord(1, 0), SpanWord(1, 0), SpanWord(2, 0), SpanWord(4, 0)};
            const cStretchSpan stretches[2] = {{dst.PixelAddress(1, 0), src.PixelAddress(0, 0), 0, 0x10000},
                                               {dst.PixelAddress(2, 0), src.PixelAddress(0, 0), 2, 0x20000}};
            const cTileSpan tiles[2] = {{dst.PixelAddress(1, 0), src.PixelAddress(0, 0), 1, 0},
                                        {dst.PixelAddress(2, 0), src.PixelAddress(0, 0), 2, 2}};
            const void* records[3] = {spans, stretches, tiles};
            d.set[d.format * 2][5 * form](records[form], 2, dst.Desc(), src.Desc(), info);
            EXPECT_EQ(ReadRow(dst, 4), (std::vector<uint32_t>{kUntouched, kUntouched, 3, 4})) << "form " << form;
        }
    }
}

// Runs entry [source, keyed][operation] over one pixel and returns the destination pixel.
uint32_t RunOne(const Destination& d, uint32_t source, uint8_t useKey, uint32_t key, uint32_t operation,
                uint32_t srcPixel, uint32_t dstPixel) {
    Surface src(1, 1, LayoutOf(source).bytes), dst(1, 1, LayoutOf(d.format).bytes);
    src.Set(0, 0, srcPixel);
    dst.Set(0, 0, dstPixel);
    cBltInfo info;
    info.color = 0x80C0A060;
    info.stepX = 0x10000;
    info.colorKey = key;
    info.useColorKey = useKey;
    const uint32_t span[2] = {SpanWord(0, 0), SpanWord(1, 0)};
    const cStretchSpan stretch = {dst.PixelAddress(0, 0), src.PixelAddress(0, 0), 1, 0};
    const cTileSpan tile = {dst.PixelAddress(0, 0), src.PixelAddress(0, 0), 0, 1};
    // All three record kinds describe the same single pixel, and operation / 5 picks the one the
    // entry expects. The pointers are untyped, so the compiler would not catch a wrong pairing.
    const void* records[3] = {span, &stretch, &tile};
    d.set[source * 2 + useKey][operation](records[operation / 5], 1, dst.Desc(), src.Desc(), info);
    return dst.Get(0, 0);
}

// The source pixel is masked but the key is not: 0x8123 & 0x0FFF equals 0x123 and is skipped,
// while 0xFFFF & 0x7FFF is 0x7FFF and does not meet the key 0xFFFF. A key with bits outside the
// mask therefore skips nothing.
TEST(VXBlitterColorKey, ComparesTheSourceColourBitsOnly) {
    struct Case {
        const char* name;
        uint32_t source, key, pixel;
        bool skipped;
    };
    const Case kCases[] = {
        {"ARGB4444 with alpha 8", kARGB4444, 0x123, 0x8123, true},
        {"ARGB4444 with alpha 15", kARGB4444, 0x123, 0xF123, true},
        {"ARGB4444 other colour", kARGB4444, 0x123, 0x8124, false},
        {"RGB555 key 0xFFFF on 0xFFFF", kRGB555, 0xFFFF, 0xFFFF, false},
        {"RGB555 key 0xFFFF on 0x7FFF", kRGB555, 0xFFFF, 0x7FFF, false},
        {"RGB555 bit 15 ignored", kRGB555, 0x4210, 0xC210, true},
        {"ARGB1555 alpha ignored", kARGB1555, 0x7C00, 0xFC00, true},
        {"RGB565 all sixteen bits", kRGB565, 0x07E0, 0x07E0, true},
        {"RGB565 near miss", kRGB565, 0x07E0, 0x07E1, false},
        {"ARGB8888 alpha ignored", kARGB8888, 0x00FF0000, 0x80FF0000, true},
        {"XRGB8888 top byte ignored", kXRGB8888, 0x123456, 0xFF123456, true},
        {"ARGB8888 key with a top byte", kARGB8888, 0xFF123456, 0xFF123456, false},
    };
    for (const Destination& d : kDestinations)
        for (const Case& c : kCases)
            for (uint32_t operation = 0; operation < 15; ++operation) {
                SCOPED_TRACE(std::string(d.name) + ", " + c.name + ", operation " + std::to_string(operation));
                const uint32_t before = 0x5A5A5A5A & PixelMask(LayoutOf(d.format).bytes);
                const uint32_t keyed = RunOne(d, c.source, 1, c.key, operation, c.pixel, before);
                const uint32_t unkeyed = RunOne(d, c.source, 0, c.key, operation, c.pixel, before);
                // A pixel that is not skipped must come out exactly as the unkeyed entry draws it,
                // so this test needs no model of the blends.
                EXPECT_EQ(keyed, c.skipped ? before : unkeyed);
            }
}

TEST(VXBlitterColorKey, AnA8SourceIgnoresTheKeyFlag) {
    for (const Destination& d : kDestinations) {
        SCOPED_TRACE(d.name);
        EXPECT_EQ(d.set[kA8 * 2], d.set[kA8 * 2 + 1]);
        // The pixel equals the key, 0x80, so a key test, if one were made, would leave 0x21 in
        // place where the unkeyed copy writes.
        for (uint32_t operation = 0; operation < 15; ++operation)
            EXPECT_EQ(RunOne(d, kA8, 1, 0x80, operation, 0x80, 0x21), RunOne(d, kA8, 0, 0, operation, 0x80, 0x21));
    }
}

TEST(VXBlitterTables, HoldOneInstancePerSourceAndKeying) {
    for (const Destination& d : kDestinations) {
        SCOPED_TRACE(d.name);
        // Fourteen slots but thirteen tables, because both A8 slots point at the same one and the
        // set keeps each address once.
        std::set<const tSpanBlitFunction*> tables(d.set, d.set + 14);
        EXPECT_EQ(tables.size(), 13u);
        for (uint32_t slot = 0; slot < 14; ++slot)
            for (uint32_t operation = 0; operation < 15; ++operation)
                EXPECT_NE(d.set[slot][operation], nullptr);
    }
}

TEST(VXBlitterTables, ShareTheOpaqueEntriesOfRGB565BetweenSourcesOfOneLayout) {
    const auto* set = soft::cBlitterSet<soft::RGB565>::sRenderVtbl;
    // Copy and modulate in each of the three forms. RGB565 stores no alpha, so for these two a
    // source with alpha and one without give equal results when their colour bits lie alike.
    // Modulate-alpha and pre-multiplied weigh by the source alpha, which counts as 255 where the
    // format has none.
    const std::set<uint32_t> opaque = {0, 2, 5, 7, 10, 12};
    for (uint32_t keyed = 0; keyed < 2; ++keyed)
        for (uint32_t operation = 0; operation < 15; ++operation) {
            SCOPED_TRACE("operation " + std::to_string(operation));
            const bool shared = opaque.count(operation) != 0;
            EXPECT_EQ(set[kRGB555 * 2 + keyed][operation] == set[kARGB1555 * 2 + keyed][operation], shared);
            EXPECT_EQ(set[kXRGB8888 * 2 + keyed][operation] == set[kARGB8888 * 2 + keyed][operation], shared);
            EXPECT_NE(set[kRGB565 * 2 + keyed][operation], set[kRGB555 * 2 + keyed][operation]);
        }
    // Other destinations give every source its own operations.
    const auto* other = soft::cBlitterSet<soft::ARGB1555>::sRenderVtbl;
    EXPECT_NE(other[kRGB555 * 2][soft::kBlt], other[kARGB1555 * 2][soft::kBlt]);
}

// Each index needs its own bound, since an overrun of one can land inside the flat table:
// destination 0 with source 6 would be entry 12, which belongs to destination 1.
TEST(VXBlitterTables, LookUpsRejectIndexesOutsideTheTables) {
    using soft::FindRectBlitter;
    using soft::FindSpanBlitter;
    EXPECT_EQ(FindSpanBlitter<soft::ARGB8888>(6, 1, 14), soft::cBlitterSet<soft::ARGB8888>::sRenderVtbl[13][14]);
    EXPECT_EQ(FindSpanBlitter<soft::RGB565>(2, 1, 3), soft::cBlitterSet<soft::RGB565>::sRenderVtbl[5][3]);
    EXPECT_EQ(FindSpanBlitter<soft::ARGB1555>(7, 0, 0), nullptr);
    EXPECT_EQ(FindSpanBlitter<soft::ARGB4444>(0xFFFFFFFF, 0, 0), nullptr);
    EXPECT_EQ(FindSpanBlitter<soft::A8>(0, 2, 0), nullptr);
    EXPECT_EQ(FindSpanBlitter<soft::RGB565>(0, 0, 15), nullptr);
    // The last entry, 5 * 12 + 5 * 2 + 1 = 71; the look-up after it gives 12 + 0 + 1 = 13.
    EXPECT_EQ(FindRectBlitter(5, 5, 1), soft::kPixelBlitterTable[71]);
    EXPECT_EQ(FindRectBlitter(1, 0, 1), soft::kPixelBlitterTable[13]);
    EXPECT_EQ(FindRectBlitter(6, 0, 0), nullptr);
    EXPECT_EQ(FindRectBlitter(0, 6, 0), nullptr);
    EXPECT_EQ(FindRectBlitter(0, 0, 2), nullptr);
}

// With a width of 0 there is no column to wrap to, so the tiled operations must return without
// drawing although the record asks for four pixels. Only the descriptor is narrowed; the source
// memory is still there.
TEST(VXBlitterTiled, WritesNothingOverASourceWithoutColumns) {
    for (const Destination& d : kDestinations)
        for (uint32_t operation = soft::kBltTiled; operation < soft::kBltOperationCount; ++operation) {
            SCOPED_TRACE(std::string(d.name) + ", operation " + std::to_string(operation));
            const uint32_t bytes = LayoutOf(d.format).bytes;
            Surface src(4, 1, bytes), dst(4, 1, bytes);
            for (uint32_t x = 0; x < 4; ++x)
                dst.Set(x, 0, kUntouched);
            const std::vector<uint8_t> before = dst.Bytes();
            cVXBufferSurfaceDesc empty = src.Desc();
            empty.width = 0;
            cBltInfo info;
            info.color = 0xFFFFFFFF;
            const cTileSpan record = {dst.PixelAddress(0, 0), src.PixelAddress(0, 0), 0, 4};
            d.set[d.format * 2][operation](&record, 1, dst.Desc(), empty, info);
            EXPECT_EQ(dst.Bytes(), before);
        }
}

#ifndef NDEBUG
// Debug builds stop on a broken promise of the caller instead of reading or writing outside.
TEST(VXBlitterDebugChecksDeathTest, StopOnPositionsOutsideTheBuffers) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    Surface src(4, 2, 4), dst(4, 2, 4);
    cBltInfo info;
    info.stepX = 0x10000;
    const auto* ops = soft::cBlitterSet<soft::ARGB8888>::sRenderVtbl[kARGB8888 * 2];
    // The exclusive end is 5 where the width allows at most 4. The span after it fits in x but
    // names row 2 of a buffer with rows 0 and 1.
    const uint32_t wide[2] = {SpanWord(1, 0), SpanWord(5, 0)};
    const uint32_t low[2] = {SpanWord(0, 2), SpanWord(1, 2)};
    // The last argument is a pattern looked for in the dying process's error output, so rewording
    // the library's messages means changing these strings too.
    EXPECT_DEATH(ops[soft::kBlt](wide, 1, dst.Desc(), src.Desc(), info), "span outside the destination");
    EXPECT_DEATH(ops[soft::kBlt](low, 1, dst.Desc(), src.Desc(), info), "span outside the destination");
    // Four unit steps from column 1 read columns 1, 2, 3 and 4, and the last is outside; the
    // destination itself fits.
    const cStretchSpan pastEnd = {dst.PixelAddress(0, 0), src.PixelAddress(0, 1), 4, 0x10000};
    EXPECT_DEATH(ops[soft::kBltStretch](&pastEnd, 1, dst.Desc(), src.Desc(), info), "stretch position");
    // Source columns 0 to 3 are valid here, so only the destination, pixels 1 to 4 of a row four
    // wide, breaks the promise.
    const cStretchSpan tooLong = {dst.PixelAddress(1, 1), src.PixelAddress(0, 0), 4, 0};
    EXPECT_DEATH(ops[soft::kBltStretch](&tooLong, 1, dst.Desc(), src.Desc(), info), "stretch span outside");
    // An index equal to the width is already too large; 0 to 3 are allowed.
    const cTileSpan badIndex = {dst.PixelAddress(0, 0), src.PixelAddress(0, 0), 4, 2};
    EXPECT_DEATH(ops[soft::kBltTiled](&badIndex, 1, dst.Desc(), src.Desc(), info), "tile index");
    // The two pixels would read columns 1 and 2, which exist, but a tile row four wide that starts
    // at column 1 runs past the edge. The whole row must lie inside the buffer, not just the
    // columns read.
    const cTileSpan badRow = {dst.PixelAddress(0, 0), src.PixelAddress(1, 0), 0, 2};
    EXPECT_DEATH(ops[soft::kBltTiled](&badRow, 1, dst.Desc(), src.Desc(), info), "tile row");
}
#endif

} // namespace
