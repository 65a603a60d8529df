// The exact pixels the rules give for chosen source and destination values, one table per
// destination. Each case runs through the table entry in its plain, stretched and tiled form and
// through the reference model, so the model is held to the same values.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "draw/blitters/VXBlitter.h"
#include "VXBlitterReference.h"
#include "VXBlitterTestSupport.h"

namespace {

using namespace vx_blit_test;
using nVXDrawSoftRender::cBltInfo;
using nVXDrawSoftRender::cStretchSpan;
using nVXDrawSoftRender::cTileSpan;
using nVXDrawSoftRender::tSpanBlitFunction;

// Column numbers of the blit table, not just labels: RunForms adds 5 * form to them, so plain
// entries are columns 0 to 4, stretched 5 to 9 and tiled 10 to 14. The order must match the table,
// and a sixth value would break that arithmetic. ReferencePixel takes the same numbers.
enum Variant : uint32_t { kCopy, kConstantAlpha, kModulate, kModulateAlpha, kPreMul };

// One pixel blended once. Pixels are raw values in their own format, held in the low bytes. The
// copy cases give color as 0, and a nonzero dstPixel matters where the destination must show
// through or be overwritten.
struct Case {
    uint32_t source; // source format
    uint32_t variant;
    uint32_t color;
    uint32_t srcPixel;
    uint32_t dstPixel;
    uint32_t expected;
};

// Runs one pixel through the entry in all three forms; returns the three results.
void RunForms(uint32_t dstFormat, const tSpanBlitFunction* const* set, const Case& c, uint32_t results[3]) {
    const Layout& dl = LayoutOf(dstFormat);
    const Layout& sl = LayoutOf(c.source);
    for (uint32_t form = 0; form < 3; ++form) {
        // Fresh surfaces for each form, so that a blend never starts from the pixel the previous
        // form wrote. Set copies only the format's own bytes, so an A8 value such as 0x80 fills
        // one byte and the padding keeps its fill.
        Surface src(1, 1, sl.bytes), dst(1, 1, dl.bytes);
        src.Set(0, 0, c.srcPixel);
        dst.Set(0, 0, c.dstPixel);
        cBltInfo info;
        info.color = c.color;
        info.stepX = 0x10000;
        // The table has two rows for each source format and this takes the even one; the odd rows
        // are not exercised here. A tiled kModulate, for instance, is column 2 + 5 * 2 = 12.
        const tSpanBlitFunction op = set[c.source * 2][c.variant + 5 * form];
        // The plain form takes its run as two packed words, first pixel and end, with the end
        // exclusive: 0x00000000 and 0x00000001 cover just x = 0 of row 0.
        const uint32_t span[2] = {SpanWord(0, 0), SpanWord(1, 0)};
        // The last two values stand in opposite order here and in the tile record below, 1, 0
        // against 0, 1, so the two initialisers cannot be swapped for one another.
        const cStretchSpan stretch = {dst.PixelAddress(0, 0), src.PixelAddress(0, 0), 1, 0};
        const cTileSpan tile = {dst.PixelAddress(0, 0), src.PixelAddress(0, 0), 0, 1};
        // Indexed by form, so the order has to follow the column groups: an entry reads its record
        // through a bare pointer, and the compiler cannot catch a span handed to a stretched blit.
        const void* records[3] = {span, &stretch, &tile};
        // The count is in records, not words: the two words of span make one record.
        op(records[form], 1, dst.Desc(), src.Desc(), info);
        results[form] = dst.Get(0, 0);
    }
}

// Uses EXPECT rather than ASSERT throughout, so one wrong case does not hide the results of those
// after it.
void CheckCases(uint32_t dstFormat, const tSpanBlitFunction* const* set, const Case* cases, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        const Case& c = cases[i];
        // Lives until the end of this iteration and tags every failure below with the case's index
        // in its table and the source format's name.
        SCOPED_TRACE("case " + std::to_string(i) + " from " + LayoutOf(c.source).name);
        uint32_t results[3];
        RunForms(dstFormat, set, c, results);
        // The assertion itself prints integers in decimal; the hex text lets a failure be compared
        // with the table directly.
        EXPECT_EQ(results[0], c.expected) << std::hex << "plain: 0x" << results[0];
        EXPECT_EQ(results[1], c.expected) << std::hex << "stretched: 0x" << results[1];
        EXPECT_EQ(results[2], c.expected) << std::hex << "tiled: 0x" << results[2];
        // The model works on the bare values, with no surface or record, so a failure here alone
        // points at the model or the table and not at the blitters.
        EXPECT_EQ(ReferencePixel(dstFormat, c.source, c.variant, c.srcPixel, c.dstPixel, c.color), c.expected)
            << "reference model";
    }
}

// White is not neutral for 8-bit fields, because products are divided by 256: 0xFF * 0xFF / 256
// gives 0xFE. Fields of five or six bits mostly hide this, as 0xABCD in 1555 comes through
// unchanged.
constexpr uint32_t kWhite = 0xFFFFFFFF;

// Narrow fields widen by repeating their top bits: 0x8421 from 4444 has red 4, which becomes 4 * 2
// + 0 = 8, and the result is 0xA082. Alpha becomes one bit, set from 0x80 upwards. Modulating
// shows its loss before narrowing: 0x8888 copies to 0xC631 with fields of 17, but under white 0x88
// falls to 0x87 and the fields to 16, giving 0xC210.
TEST(VXBlitterInto1555, GivesThePixelsOfItsRules) {
    // The constant alpha cases sit on the edges of its five-bit steps: 0x07 still gives nothing,
    // 0x08 gives 1 in each field, and 0xF8 already gives full white. In the premultiplied cases an
    // all-zero source leaves 0xFFFF whole, while 0x40000000 over it gives 0x5EF7, whose alpha bit
    // is clear.
    static const Case kCases[] = {
        {kARGB4444, kCopy, 0, 0x8421, 0, 0xA082},        {kARGB4444, kCopy, 0, 0x8888, 0, 0xC631},
        {kARGB4444, kCopy, 0, 0x7FFF, 0, 0x7FFF},        {kARGB4444, kCopy, 0, 0xF000, 0, 0x8000},
        {kARGB1555, kCopy, 0, 0x1234, 0, 0x1234},        {kARGB1555, kCopy, 0, 0x9234, 0, 0x9234},
        {kRGB555, kCopy, 0, 0x0000, 0, 0x8000},          {kRGB555, kCopy, 0, 0x7FFF, 0, 0xFFFF},
        {kRGB555, kCopy, 0, 0xFFFF, 0, 0xFFFF},          {kRGB565, kCopy, 0, 0x07E0, 0, 0x83E0},
        {kRGB565, kCopy, 0, 0x0020, 0, 0x8000},          {kRGB565, kCopy, 0, 0xF800, 0, 0xFC00},
        {kARGB8888, kCopy, 0, 0x80FFFFFF, 0, 0xFFFF},    {kARGB8888, kCopy, 0, 0x7FFFFFFF, 0, 0x7FFF},
        {kXRGB8888, kCopy, 0, 0x00070707, 0, 0x8000},    {kA8, kCopy, 0, 0x7F, 0, 0x7FFF},
        {kA8, kCopy, 0, 0x80, 0, 0xFFFF},
        // Constant alpha of white with its alpha bit clear, over black.
        {kARGB1555, kConstantAlpha, 0x00000000, 0x7FFF, 0, 0x0000},
        {kARGB1555, kConstantAlpha, 0x07000000, 0x7FFF, 0, 0x0000},
        {kARGB1555, kConstantAlpha, 0x08000000, 0x7FFF, 0, 0x0421},
        {kARGB1555, kConstantAlpha, 0x7F000000, 0x7FFF, 0, 0x3DEF},
        {kARGB1555, kConstantAlpha, 0x80000000, 0x7FFF, 0, 0xC210},
        {kARGB1555, kConstantAlpha, 0xF7000000, 0x7FFF, 0, 0xFBDE},
        {kARGB1555, kConstantAlpha, 0xF8000000, 0x7FFF, 0, 0xFFFF},
        {kARGB1555, kConstantAlpha, 0xFF000000, 0x7FFF, 0, 0xFFFF},
        {kARGB1555, kConstantAlpha, 0xFF000000, 0x0000, 0xFFFF, 0x8000},
        {kA8, kConstantAlpha, 0x80000000, 0x00, 0, 0xC210}, {kA8, kConstantAlpha, 0x80000000, 0xFF, 0, 0xC210},
        {kA8, kModulate, 0xFF80FF40, 0x00, 0, 0x43E8},   {kA8, kModulate, 0xFF80FF40, 0x80, 0, 0xC3E8},
        {kA8, kModulate, 0xFF80FF40, 0xFF, 0, 0xC3E8},   {kARGB1555, kModulate, kWhite, 0xABCD, 0, 0xABCD},
        {kARGB4444, kModulate, kWhite, 0x8888, 0, 0xC210}, {kARGB8888, kModulate, kWhite, 0xFF888888, 0, 0xC210},
        {kARGB1555, kModulateAlpha, kWhite, 0xFFFF, 0x0000, 0xFFFF},
        {kARGB1555, kModulateAlpha, kWhite, 0x7FFF, 0x1234, 0x1234},
        {kARGB8888, kModulateAlpha, kWhite, 0x80FFFFFF, 0x0000, 0xC210},
        {kARGB1555, kPreMul, kWhite, 0x0000, 0xFFFF, 0xFFFF}, {kARGB1555, kPreMul, kWhite, 0x0000, 0x4210, 0x4210},
        {kARGB1555, kPreMul, kWhite, 0x7FFF, 0x7FFF, 0x7FFF}, {kARGB1555, kPreMul, kWhite, 0x8421, 0x7FFF, 0x8421},
        {kARGB8888, kPreMul, kWhite, 0x80000000, 0x7FFF, 0xB9CE},
        {kARGB8888, kPreMul, kWhite, 0x40000000, 0xFFFF, 0x5EF7},
    };
    // The format constant and the set's template argument must name the same destination: the
    // first sizes the surface and drives the model, the second picks the code under test.
    CheckCases(kARGB1555, nVXDrawSoftRender::cBlitterSet<nVXDrawSoftRender::ARGB1555>::sRenderVtbl, kCases,
               std::size(kCases));
}

// Constant alpha works in steps of 16 here, so 0x0F leaves 0xABCD as it was and 0x7F over black
// gives 0x7777. Premultiplied sums stop at the top of each field: 0x0888 over 0x8888 gives 0x8FFF,
// with no carry from one nibble into the next. 0xFF909090 copies to 0xF999 but modulates by white
// to 0xF888, since 0x90 drops to 0x8F first.
TEST(VXBlitterInto4444, GivesThePixelsOfItsRules) {
    static const Case kCases[] = {
        {kARGB4444, kConstantAlpha, 0xFF000000, 0x1234, 0xABCD, 0xF234},
        {kARGB4444, kConstantAlpha, 0x0F000000, 0x1234, 0xABCD, 0xABCD},
        {kARGB4444, kConstantAlpha, 0x7F000000, 0x0FFF, 0x0000, 0x7777},
        {kARGB4444, kConstantAlpha, 0x80000000, 0x0FFF, 0x0000, 0x8888},
        {kARGB4444, kModulate, kWhite, 0x1234, 0, 0x1234}, {kARGB8888, kModulate, kWhite, 0xFF909090, 0, 0xF888},
        {kARGB8888, kCopy, 0, 0xFF909090, 0, 0xF999},    {kARGB4444, kPreMul, kWhite, 0x0888, 0x8888, 0x8FFF},
        {kARGB4444, kModulateAlpha, kWhite, 0x8FFF, 0x0000, 0x8888},
        {kARGB1555, kCopy, 0, 0x7FFF, 0, 0x0FFF},        {kARGB1555, kCopy, 0, 0x8000, 0, 0xF000},
        {kARGB1555, kCopy, 0, 0x0421, 0, 0x0000},        {kRGB565, kCopy, 0, 0x0821, 0, 0xF000},
        {kRGB565, kCopy, 0, 0xF800, 0, 0xFF00},          {kRGB565, kCopy, 0, 0x07E0, 0, 0xF0F0},
        {kRGB555, kCopy, 0, 0x7FFF, 0, 0xFFFF},          {kRGB555, kCopy, 0, 0xFFFF, 0, 0xFFFF},
        {kARGB8888, kCopy, 0, 0x80FF7F10, 0, 0x8F71},    {kXRGB8888, kCopy, 0, 0x00FF7F10, 0, 0xFF71},
        {kA8, kCopy, 0, 0x80, 0, 0x8FFF},                {kA8, kCopy, 0, 0x0F, 0, 0x0FFF},
        {kA8, kConstantAlpha, 0x80000000, 0x00, 0, 0x8888}, {kA8, kConstantAlpha, 0x80000000, 0xFF, 0, 0x8888},
        {kA8, kModulate, 0xFF80FF40, 0x00, 0, 0x08F4},   {kA8, kModulate, 0xFF80FF40, 0x80, 0, 0x88F4},
        {kA8, kModulate, 0xFF80FF40, 0xFF, 0, 0xF8F4},   {kRGB555, kCopy, 0, 0x4211, 0, 0xF888},
    };
    CheckCases(kARGB4444, nVXDrawSoftRender::cBlitterSet<nVXDrawSoftRender::ARGB4444>::sRenderVtbl, kCases,
               std::size(kCases));
}

// Green has six bits, so it widens differently from its neighbours: 0x4210 from 1555 has 16 in
// each field, and green becomes 16 * 2 + 1 = 33, giving 0x8430. There is no alpha to store, so a
// copy from A8 is white whatever its value. Source alpha still steers the blends: 0x7FFF leaves
// 0x1234 alone when read as ARGB1555 but covers it as RGB555, which counts as opaque.
TEST(VXBlitterInto565, GivesThePixelsOfItsRules) {
    static const Case kCases[] = {
        {kARGB4444, kCopy, 0, 0x8421, 0, 0x4102},        {kARGB4444, kCopy, 0, 0x0888, 0, 0x8C51},
        {kARGB4444, kCopy, 0, 0x0FFF, 0, 0xFFFF},        {kARGB4444, kCopy, 0, 0xF000, 0, 0x0000},
        {kARGB1555, kCopy, 0, 0x7FFF, 0, 0xFFFF},        {kRGB555, kCopy, 0, 0xFFFF, 0, 0xFFFF},
        {kARGB1555, kCopy, 0, 0x8000, 0, 0x0000},        {kRGB555, kCopy, 0, 0x0200, 0, 0x0420},
        {kARGB1555, kCopy, 0, 0x4210, 0, 0x8430},        {kRGB565, kCopy, 0, 0x1234, 0, 0x1234},
        {kARGB8888, kCopy, 0, 0x80FF7F10, 0, 0xFBE2},    {kXRGB8888, kCopy, 0, 0x00FF7F10, 0, 0xFBE2},
        {kARGB8888, kCopy, 0, 0x00070303, 0, 0x0000},    {kA8, kCopy, 0, 0x00, 0, 0xFFFF},
        {kA8, kCopy, 0, 0x80, 0x1234, 0xFFFF},
        {kRGB565, kConstantAlpha, 0x00000000, 0xFFFF, 0, 0x0000},
        {kRGB565, kConstantAlpha, 0x07000000, 0xFFFF, 0, 0x0000},
        {kRGB565, kConstantAlpha, 0x08000000, 0xFFFF, 0, 0x0841},
        {kRGB565, kConstantAlpha, 0x7F000000, 0xFFFF, 0, 0x7BCF},
        {kRGB565, kConstantAlpha, 0x80000000, 0xFFFF, 0, 0x8430},
        {kRGB565, kConstantAlpha, 0xF7000000, 0xFFFF, 0, 0xF7BE},
        {kRGB565, kConstantAlpha, 0xF8000000, 0xFFFF, 0, 0xFFFF},
        {kRGB565, kConstantAlpha, 0xFF000000, 0xFFFF, 0, 0xFFFF},
        {kRGB565, kConstantAlpha, 0xFF000000, 0x0000, 0xFFFF, 0x0000},
        {kARGB1555, kConstantAlpha, 0x80000000, 0x7FFF, 0, 0x8430},
        {kA8, kConstantAlpha, 0x80000000, 0x3C, 0, 0x8430}, {kA8, kModulate, 0xFF80FF40, 0x00, 0, 0x87E8},
        {kA8, kModulate, 0xFF80FF40, 0xC1, 0, 0x87E8},   {kA8, kModulateAlpha, kWhite, 0x00, 0, 0x0000},
        {kA8, kModulateAlpha, kWhite, 0x80, 0, 0x8430},  {kA8, kModulateAlpha, kWhite, 0xFF, 0, 0xFFFF},
        {kRGB565, kModulate, kWhite, 0x1234, 0, 0x1234}, {kARGB8888, kModulate, kWhite, 0xFF888888, 0, 0x8430},
        {kARGB4444, kModulate, kWhite, 0x8888, 0, 0x8430},
        {kARGB1555, kModulateAlpha, kWhite, 0xFFFF, 0x0000, 0xFFFF},
        {kARGB1555, kModulateAlpha, kWhite, 0x7FFF, 0x1234, 0x1234},
        {kRGB555, kModulateAlpha, kWhite, 0x7FFF, 0x1234, 0xFFFF},
        {kARGB8888, kModulateAlpha, kWhite, 0x80FFFFFF, 0x0000, 0x8430},
        {kARGB8888, kModulateAlpha, kWhite, 0x7FFFFFFF, 0x0000, 0x7BCF},
        {kARGB1555, kPreMul, kWhite, 0x0000, 0x4210, 0x4210}, {kARGB8888, kPreMul, kWhite, 0x0, 0x1234, 0x1234},
        {kARGB1555, kPreMul, kWhite, 0x7FFF, 0x1234, 0xFFFF}, {kARGB1555, kPreMul, kWhite, 0x0421, 0x8410, 0x8C51},
        {kARGB1555, kPreMul, kWhite, 0x8421, 0xFFFF, 0x0841},
        {kARGB8888, kPreMul, kWhite, 0x80000000, 0xFFFF, 0x73AE},
        {kARGB8888, kPreMul, kWhite, 0x40000000, 0xFFFF, 0xBDF7},
        {kARGB8888, kPreMul, kWhite, 0x80808080, 0x8410, 0xBDF7},
        {kRGB565, kPreMul, 0x80FFFFFF, 0x8410, 0x8410, 0xBDF7}, {kRGB565, kPreMul, 0x80FFFFFF, 0xFFFF, 0xFFFF, 0xFFFF},
        {kRGB555, kCopy, 0, 0x4211, 0, 0x8431},
    };
    CheckCases(kRGB565, nVXDrawSoftRender::cBlitterSet<nVXDrawSoftRender::RGB565>::sRenderVtbl, kCases,
               std::size(kCases));
}

// Only alpha survives, and formats without it count as 0xFF. Products round to nearest: 0x80 *
// 0xFF / 256 is 127.5 and gives 0x80, and 0x01 stays 0x01 instead of vanishing. The premultiplied
// cases replace the destination and do not blend with it: 0xC8 becomes 0x00 under a source of
// alpha 0.
TEST(VXBlitterIntoA8, GivesThePixelsOfItsRules) {
    static const Case kCases[] = {
        {kARGB4444, kCopy, 0, 0x8123, 0, 0x88},          {kARGB4444, kCopy, 0, 0xF000, 0, 0xFF},
        {kARGB4444, kCopy, 0, 0x0FFF, 0, 0x00},          {kARGB1555, kCopy, 0, 0x7FFF, 0, 0x00},
        {kARGB1555, kCopy, 0, 0x8000, 0, 0xFF},          {kRGB555, kCopy, 0, 0x0000, 0, 0xFF},
        {kRGB555, kCopy, 0, 0xFFFF, 0, 0xFF},            {kRGB565, kCopy, 0, 0x1234, 0, 0xFF},
        {kXRGB8888, kCopy, 0, 0x00123456, 0, 0xFF},      {kARGB8888, kCopy, 0, 0x80123456, 0, 0x80},
        {kARGB8888, kCopy, 0, 0x80FFFFFF, 0, 0x80},      {kA8, kCopy, 0, 0x5A, 0, 0x5A},
        {kARGB8888, kModulate, 0xFF000000, 0xFF123456, 0, 0xFE},
        {kARGB8888, kModulate, 0xFF000000, 0x81123456, 0, 0x80},
        {kARGB8888, kModulate, 0xFF000000, 0x80123456, 0, 0x80},
        {kARGB8888, kModulate, 0xFF000000, 0x01123456, 0, 0x01},
        {kRGB565, kModulate, 0x80000000, 0x1234, 0, 0x80}, {kRGB565, kModulate, 0x80FFFFFF, 0x1234, 0, 0x80},
        {kRGB565, kModulate, 0x00FFFFFF, 0x1234, 0x33, 0x00},
        {kARGB8888, kPreMul, 0x80000000, 0x00FFFFFF, 0xC8, 0x00},
        {kXRGB8888, kPreMul, 0x80000000, 0x00FFFFFF, 0xC8, 0x80},
        // The two opaque blends leave an alpha buffer as it was.
        {kARGB8888, kConstantAlpha, 0xFF000000, 0xFF000000, 0x37, 0x37},
        {kA8, kModulateAlpha, kWhite, 0xFF, 0x37, 0x37},
    };
    CheckCases(kA8, nVXDrawSoftRender::cBlitterSet<nVXDrawSoftRender::A8>::sRenderVtbl, kCases, std::size(kCases));
}

// Nothing is narrowed here, so rounding shows in full. Modulating 0x80FF4020 by 0xFF808080 gives
// 0x80802010, where red is 0xFF * 0x80 / 256 = 127.5, rounded up to 0x80. Constant alpha replaces
// the source's own: 0x12345678 at 0xFF becomes 0xFF345678. Premultiplied sums saturate, as 0x80 +
// 0x80 does at 0xFF.
TEST(VXBlitterInto8888, GivesThePixelsOfItsRules) {
    static const Case kCases[] = {
        {kARGB4444, kCopy, 0, 0x8F0A, 0, 0x88FF00AA},    {kARGB1555, kCopy, 0, 0x7C1F, 0, 0x00FF00FF},
        {kARGB1555, kCopy, 0, 0xFC1F, 0, 0xFFFF00FF},    {kARGB1555, kCopy, 0, 0x0421, 0, 0x00080808},
        {kRGB555, kCopy, 0, 0x7C1F, 0, 0xFFFF00FF},      {kRGB555, kCopy, 0, 0xFC1F, 0, 0xFFFF00FF},
        {kRGB565, kCopy, 0, 0x07E0, 0, 0xFF00FF00},      {kRGB565, kCopy, 0, 0x0841, 0, 0xFF080808},
        {kRGB565, kCopy, 0, 0xFFFF, 0, 0xFFFFFFFF},      {kXRGB8888, kCopy, 0, 0x00123456, 0, 0xFF123456},
        {kARGB8888, kCopy, 0, 0x12345678, 0, 0x12345678}, {kA8, kCopy, 0, 0x40, 0, 0x40FFFFFF},
        {kARGB8888, kConstantAlpha, 0xFF000000, 0x12345678, 0xCAFEBABE, 0xFF345678},
        {kARGB8888, kConstantAlpha, 0x00FFFFFF, 0x12345678, 0xCAFEBABE, 0xCAFEBABE},
        {kARGB8888, kConstantAlpha, 0x80000000, 0xFF0000FF, 0x00FF0000, 0x807F0080},
        {kARGB8888, kConstantAlpha, 0x80000000, 0xFF000000, 0xFFFFFFFF, 0xFF7F7F7F},
        {kARGB8888, kConstantAlpha, 0x7F000000, 0xFF000000, 0xFFFFFFFF, 0xFF808080},
        {kARGB8888, kModulate, kWhite, 0xFFFFFFFF, 0, 0xFEFEFEFE},
        {kARGB8888, kModulate, 0xFF808080, 0x80FF4020, 0, 0x80802010},
        {kARGB8888, kModulateAlpha, kWhite, 0x80FFFFFF, 0, 0x80808080},
        {kRGB565, kModulateAlpha, kWhite, 0xFFFF, 0, 0xFEFDFDFD},
        {kARGB8888, kPreMul, kWhite, 0x00808080, 0xFF808080, 0xFFFFFFFF},
        {kARGB8888, kPreMul, kWhite, 0x80404040, 0xFF808080, 0xFE7F7F7F},
        {kARGB8888, kPreMul, kWhite, 0xFFFFFFFF, 0x12345678, 0xFEFEFEFE},
        {kARGB8888, kPreMul, kWhite, 0x00000000, 0x12345678, 0x12345678},
        {kA8, kModulate, 0xFF336699, 0x80, 0, 0x80336698},
        {kARGB1555, kModulateAlpha, kWhite, 0x7FFF, 0x12345678, 0x12345678},
    };
    CheckCases(kARGB8888, nVXDrawSoftRender::cBlitterSet<nVXDrawSoftRender::ARGB8888>::sRenderVtbl, kCases,
               std::size(kCases));
}

} // namespace
