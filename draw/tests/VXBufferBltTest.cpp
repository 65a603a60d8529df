/*
 * Checks how pixel buffers clip, copy, convert and draw lines, using buffers small enough to
 * compare pixel by pixel. Buffers start out as all 0, get distinct or marker values, go through
 * one operation and are then read back whole or at chosen pixels. Where a result is hard to write
 * down, the test builds it by a simpler route, such as a copy through a second buffer or a plain
 * fill, and compares the two. The change counter shows whether an operation counted as a
 * modification, and the lock state whether a copy let go of its source.
 */
#include "draw/VXBuffer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <vector>

#include "framework/KJAutoRefCount.h"

namespace {

// bits = 0 stands for the standard depth of the colour type. The checks here are EXPECT because
// gtest's ASSERT macros cannot be used in a function that returns a value.
cKJAutoRefCount<cVXBuffer> MakeBuffer(uint32_t width, uint32_t height, cVXBufferColorType::eColorType type,
                                      uint32_t bits = 0) {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    EXPECT_TRUE(
        buffer->Init(width, height, {type, bits != 0 ? bits : cVXBufferColorType::StandardDepth(type)}));
    buffer->Fill(0, nullptr);
    return buffer;
}

// Pixel (x, y) holds y * 16 + x + 1, so every pixel is distinct and none is 0.
void Number(cIVXBuffer* buffer) {
    // The values stay distinct only up to a width of 16, where the last pixel of a row holds y *
    // 16 + 16 and the next row starts one higher. They are written as raw pixel values, so in an 8
    // by 8 buffer pixel (6, 6) holds 103.
    for (int32_t y = 0; y < static_cast<int32_t>(buffer->Height()); ++y) {
        for (int32_t x = 0; x < static_cast<int32_t>(buffer->Width()); ++x) {
            buffer->SetPixel(x, y, static_cast<uint32_t>(y * 16 + x + 1));
        }
    }
}

// Row by row from the top, so that whole buffers compare with one ==. The width is not part of the
// result, so compare only buffers of the same shape.
std::vector<uint32_t> Pixels(cIVXBuffer* buffer) {
    std::vector<uint32_t> pixels;
    for (int32_t y = 0; y < static_cast<int32_t>(buffer->Height()); ++y) {
        for (int32_t x = 0; x < static_cast<int32_t>(buffer->Width()); ++x) {
            pixels.push_back(buffer->GetPixel(x, y));
        }
    }
    return pixels;
}

TEST(VXBufferClip, CutsTheDestinationAndMovesTheSourceEdges) {
    auto buffer = MakeBuffer(10, 10, cVXBufferColorType::kColorTypeRGB565);
    struct Case {
        const char* name;
        cKJRect source, dest;
        bool withClip;
        cKJRect clip;
        bool kept;
        cKJRect clippedSource, clippedDest;
    };
    // In "above left" the destination loses 5 columns and 5 rows at its start, so the source's
    // left and top move from 0 to 5. In "below right" it loses 4 columns and 5 rows at its end, so
    // the source's right goes from 9 to 5 and its bottom from 9 to 4.
    const Case cases[] = {
        {"inside", {0, 0, 4, 4}, {2, 2, 6, 6}, false, {}, true, {0, 0, 4, 4}, {2, 2, 6, 6}},
        {"above left", {0, 0, 8, 8}, {-5, -5, 3, 3}, false, {}, true, {5, 5, 8, 8}, {0, 0, 3, 3}},
        {"below right", {1, 1, 9, 9}, {6, 7, 14, 15}, false, {}, true, {1, 1, 5, 4}, {6, 7, 10, 10}},
        {"wholly right", {0, 0, 4, 4}, {10, 0, 14, 4}, false, {}, false, {}, {}},
        {"inverted", {0, 0, 4, 4}, {3, 3, 3, 6}, false, {}, false, {}, {}},
        {"clip", {0, 0, 10, 10}, {0, 0, 10, 10}, true, {2, 3, 5, 7}, true, {2, 3, 5, 7}, {2, 3, 5, 7}},
        {"clip misses", {0, 0, 4, 4}, {0, 0, 4, 4}, true, {6, 6, 8, 8}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJRect source = c.source;
        cKJRect dest = c.dest;
        const bool kept = buffer->GenericBufferClip(buffer, source, dest, c.withClip ? &c.clip : nullptr);
        EXPECT_EQ(kept, c.kept);
        // A refused clip makes no promise about the two rectangles, so they are compared only when
        // something is left.
        if (kept) {
            EXPECT_EQ(source, c.clippedSource);
            EXPECT_EQ(dest, c.clippedDest);
        }
    }
}

TEST(VXBufferBlt, CopiesFromTheSourceOffsetByWhatWasCut) {
    auto source = MakeBuffer(8, 8, cVXBufferColorType::kColorTypeARGB8888);
    Number(source);
    auto dest = MakeBuffer(4, 4, cVXBufferColorType::kColorTypeARGB8888);
    const uint32_t changes = dest->GetChangeCounter();
    // Only the top-left corner of the destination counts here; the size comes from the source. The
    // 7 by 7 block would land on columns and rows -5 to 1, so 5 of each are cut and the source
    // starts at 1 + 5 = 6. Two by two pixels remain, which is why (2, 0) stays 0.
    ASSERT_TRUE(dest->Blt(source, cKJRect{1, 1, 8, 8}, cKJRect{-5, -5, 0, 0}));
    EXPECT_EQ(dest->GetChangeCounter(), changes + 1);
    EXPECT_EQ(dest->GetPixel(0, 0), source->GetPixel(6, 6));
    EXPECT_EQ(dest->GetPixel(1, 1), source->GetPixel(7, 7));
    EXPECT_EQ(dest->GetPixel(2, 0), 0u);
    EXPECT_FALSE(source->IsLocked());

    // The first destination starts just past the right edge and the second source has no width.
    // Both calls must return false and leave the change counter as it was.
    EXPECT_FALSE(dest->Blt(source, cKJRect{0, 0, 2, 2}, cKJRect{4, 0, 6, 2}));
    EXPECT_FALSE(dest->Blt(source, cKJRect{2, 2, 2, 4}, cKJRect{0, 0, 4, 4}));
    EXPECT_EQ(dest->GetChangeCounter(), changes + 1);
}

TEST(VXBufferBlt, ConvertsBetweenColourTypes) {
    auto source = MakeBuffer(2, 1, cVXBufferColorType::kColorTypeRGB565);
    // 0xF800 has all five red bits set and 0x001F all five blue bits. Full 5-bit channels must
    // widen to 0xFF, not 0xF8, and the missing alpha must become opaque.
    source->SetPixel(0, 0, 0xF800);
    source->SetPixel(1, 0, 0x001F);
    auto dest = MakeBuffer(2, 1, cVXBufferColorType::kColorTypeARGB8888);
    ASSERT_TRUE(dest->Blt(source, source->GetBufferArea(), dest->GetBufferArea()));
    EXPECT_EQ(dest->GetPixel(0, 0), 0xFFFF0000u);
    EXPECT_EQ(dest->GetPixel(1, 0), 0xFF0000FFu);
}

TEST(VXBufferBlt, ColourKeyedSourceSkipsPixelsEqualToTheKeyWithoutAlpha) {
    auto source = MakeBuffer(3, 1, cVXBufferColorType::kColorTypeARGB8888);
    // The first and third pixels match the key 0xFFFF00FF in their lower 24 bits and differ only
    // in the top byte. Both must be skipped, which shows that alpha plays no part in the
    // comparison.
    source->SetPixel(0, 0, 0x00FF00FF);
    source->SetPixel(1, 0, 0xFF00FF00);
    source->SetPixel(2, 0, 0x80FF00FF);
    source->SetTransparency(0xFFFF00FF);
    auto dest = MakeBuffer(3, 1, cVXBufferColorType::kColorTypeARGB8888);
    // A nonzero background tells a skipped pixel from one that was written as 0.
    dest->Fill(0x11111111, nullptr);
    ASSERT_TRUE(dest->Blt(source, source->GetBufferArea(), dest->GetBufferArea()));
    EXPECT_EQ(Pixels(dest), (std::vector<uint32_t>{0x11111111, 0xFF00FF00, 0x11111111}));
}

TEST(VXBufferBlt, CopiesWithinOneBufferAsThroughATemporary) {
    // Rows 1 to 4 move onto rows 2 to 5 or 0 to 3, so source and destination overlap. Moving down
    // by one in top-down order would overwrite row 2 before it is read, and moving up has the same
    // trouble in bottom-up order, so both directions are tried.
    for (int32_t shift : {1, -1}) {
        SCOPED_TRACE(shift);
        auto buffer = MakeBuffer(6, 6, cVXBufferColorType::kColorTypeRGB565);
        Number(buffer);
        auto copy = MakeBuffer(6, 6, cVXBufferColorType::kColorTypeRGB565);
        ASSERT_TRUE(copy->Blt(buffer, buffer->GetBufferArea(), copy->GetBufferArea()));
        auto expected = MakeBuffer(6, 6, cVXBufferColorType::kColorTypeRGB565);
        // The expected buffer first takes the whole picture, so the rows outside the move keep
        // their old pixels, and then takes the block from the separate copy, where no overlap can
        // occur.
        ASSERT_TRUE(expected->Blt(buffer, buffer->GetBufferArea(), expected->GetBufferArea()));
        ASSERT_TRUE(expected->Blt(copy, cKJRect{0, 1, 6, 5}, cKJRect{0, 1 + shift, 6, 5 + shift}));
        ASSERT_TRUE(buffer->Blt(buffer, cKJRect{0, 1, 6, 5}, cKJRect{0, 1 + shift, 6, 5 + shift}));
        EXPECT_EQ(Pixels(buffer), Pixels(expected));
    }
}

TEST(VXBufferBlt, MovesWithinRowsAsThroughATemporary) {
    // (source rectangle, destination top-left) on one 7 x 5 buffer: moves right, left, and right and
    // down by less than a row.
    struct Case {
        const char* name;
        cKJRect source;
        int32_t x, y;
    };
    // In "right" columns 0 to 4 go to 2 to 6, so columns 2 to 4 are both read and written. Copying
    // such a row from left to right would repeat its first pixels, and "left" has the same trouble
    // the other way round.
    const Case cases[] = {
        {"right", {0, 0, 5, 5}, 2, 0},
        {"right by one", {0, 1, 6, 4}, 1, 1},
        {"left", {2, 0, 7, 5}, 0, 0},
        {"right and down", {0, 0, 6, 4}, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto buffer = MakeBuffer(7, 5, cVXBufferColorType::kColorTypeARGB8888);
        Number(buffer);
        auto copy = MakeBuffer(7, 5, cVXBufferColorType::kColorTypeARGB8888);
        ASSERT_TRUE(copy->Blt(buffer, buffer->GetBufferArea(), copy->GetBufferArea()));
        auto expected = MakeBuffer(7, 5, cVXBufferColorType::kColorTypeARGB8888);
        ASSERT_TRUE(expected->Blt(buffer, buffer->GetBufferArea(), expected->GetBufferArea()));
        // The destination's right and bottom are 0 because only its top-left corner is used; the
        // block keeps the size of the source rectangle.
        ASSERT_TRUE(expected->Blt(copy, c.source, cKJRect{c.x, c.y, 0, 0}));
        ASSERT_TRUE(buffer->Blt(buffer, c.source, cKJRect{c.x, c.y, 0, 0}));
        EXPECT_EQ(Pixels(buffer), Pixels(expected));
    }
    // Pixels of different sizes over the same memory: 16-bit pixels widened in place.
    uint32_t memory[8] = {};
    auto* narrow = reinterpret_cast<uint16_t*>(memory);
    for (uint16_t i = 0; i < 8; ++i) {
        narrow[i] = static_cast<uint16_t>(0xF800 | i);
    }
    uint16_t original[8];
    // Saved before the conversion in place, because that overwrites the narrow pixels. Widening
    // this copy into separate memory gives the reference result.
    std::copy(narrow, narrow + 8, original);
    uint32_t wide[8] = {};
    ASSERT_TRUE(cVXBuffer::StaticBlt(wide, 32, cVXBufferColorType::kColorTypeARGB8888, original, 16,
                                     cVXBufferColorType::kColorTypeRGB565, 8, 1, nullptr));
    // Strides are in bytes: 8 pixels take 32 bytes at the destination and 16 at the source.
    ASSERT_TRUE(cVXBuffer::StaticBlt(memory, 32, cVXBufferColorType::kColorTypeARGB8888, memory, 16,
                                     cVXBufferColorType::kColorTypeRGB565, 8, 1, nullptr));
    EXPECT_TRUE(std::equal(memory, memory + 8, wide));
}

TEST(VXBufferBlt, SourceRectanglesAreCutToTheSourceBuffer) {
    auto source = MakeBuffer(4, 4, cVXBufferColorType::kColorTypeARGB8888);
    Number(source);
    struct Case {
        const char* name;
        cKJRect source;
        cKJRect dest;
        bool copies;
        cKJRect landed; // where the source's (0, 0) ... lands, as the copied rectangle of the destination
        int32_t fromX, fromY;
    };
    // In "beyond every edge" the source is cut to (0, 0, 4, 4), which takes 2 columns and 1 row
    // off its start. The destination moves on by the same amount, from (1, 1) to (3, 2), and 4 by
    // 4 pixels land on (3, 2, 7, 6). In "beyond right and bottom" only 2 by 1 pixels are left and
    // the destination stays put.
    const Case cases[] = {
        {"beyond every edge", {-2, -1, 6, 5}, {1, 1, 0, 0}, true, {3, 2, 7, 6}, 0, 0},
        {"beyond right and bottom", {2, 3, 9, 9}, {0, 0, 0, 0}, true, {0, 0, 2, 1}, 2, 3},
        {"wholly outside", {5, 0, 9, 4}, {0, 0, 0, 0}, false, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto dest = MakeBuffer(8, 8, cVXBufferColorType::kColorTypeARGB8888);
        // A marker that is not in the source, whose largest value is 52, so each pixel outside the
        // landed rectangle is shown to be untouched.
        dest->Fill(0xDEAD, nullptr);
        const uint32_t changes = dest->GetChangeCounter();
        EXPECT_EQ(dest->Blt(source, c.source, c.dest), c.copies);
        EXPECT_EQ(dest->GetChangeCounter(), changes + (c.copies ? 1 : 0));
        // The source must be unlocked again whether or not anything was copied.
        EXPECT_FALSE(source->IsLocked());
        for (int32_t y = 0; y < 8; ++y) {
            for (int32_t x = 0; x < 8; ++x) {
                const bool inside =
                    x >= c.landed.left && x < c.landed.right && y >= c.landed.top && y < c.landed.bottom;
                // Maps a destination pixel back to the source: in "beyond right and bottom" (1, 0)
                // comes from (2 + 1, 3 + 0).
                const uint32_t want =
                    inside ? source->GetPixel(c.fromX + x - c.landed.left, c.fromY + y - c.landed.top)
                           : 0xDEADu;
                EXPECT_EQ(dest->GetPixel(x, y), want) << x << "," << y;
            }
        }
    }
}

TEST(VXBufferBlt, StaticBltRefusesTypesWithoutABlitSize) {
    uint16_t from[4] = {1, 2, 3, 4};
    uint16_t to[4] = {};
    // Each type is tried as the source and as the destination, with a valid type on the other
    // side, so a check on one side alone would not pass.
    for (int32_t type : std::initializer_list<int32_t>{
             cVXBufferColorType::kColorTypeA8, cVXBufferColorType::kColorTypeAny16,
             cVXBufferColorType::kColorTypeAny, cVXBufferColorType::kColorTypeUnknown, 10}) {
        EXPECT_FALSE(
            cVXBuffer::StaticBlt(to, 8, cVXBufferColorType::kColorTypeRGB565, from, 8, type, 4, 1, nullptr));
        EXPECT_FALSE(
            cVXBuffer::StaticBlt(to, 8, type, from, 8, cVXBufferColorType::kColorTypeRGB565, 4, 1, nullptr));
    }
    // The refused calls must not have written anything; a copy of from would have put 1 here.
    EXPECT_EQ(to[0], 0);
    // A width of 0 with valid types is a success with nothing to do, not a refusal.
    EXPECT_TRUE(cVXBuffer::StaticBlt(to, 8, cVXBufferColorType::kColorTypeRGB565, from, 8,
                                     cVXBufferColorType::kColorTypeRGB565, 0, 1, nullptr));
    // A negative stride walks the rows bottom-up.
    uint16_t rows[2][2] = {{1, 2}, {3, 4}};
    uint16_t flipped[2][2] = {};
    // The source pointer has to be at the last row, as a stride of -4 bytes then steps back to the
    // one before it. The rows arrive as {3, 4} and {1, 2}.
    ASSERT_TRUE(cVXBuffer::StaticBlt(flipped, 4, cVXBufferColorType::kColorTypeRGB565, &rows[1][0], -4,
                                     cVXBufferColorType::kColorTypeRGB565, 2, 2, nullptr));
    EXPECT_EQ(flipped[0][0], 3);
    EXPECT_EQ(flipped[1][1], 2);
}

TEST(VXBufferBlt, BlitTablesAndMasks) {
    const int32_t types[] = {4, 5, 6, 7, 8, 9};
    // For the types with 4-byte pixels the mask leaves out the top byte, which is why the colour
    // key test above skips pixels that differ from the key only there.
    const uint32_t masks[] = {0x7FFF, 0xFFFF, 0x7FFF, 0x0FFF, 0x00FFFFFF, 0x00FFFFFF};
    for (int i = 0; i < 6; ++i) {
        EXPECT_EQ(cVXBuffer::GetPixelCopyIndex(types[i]), static_cast<uint32_t>(i));
        EXPECT_EQ(cVXBuffer::GetBPPFixed(types[i]), i < 4 ? 2u : 4u);
        EXPECT_EQ(cVXBuffer::GetColorKeyMask(types[i]), masks[i]);
        EXPECT_NE(cVXBuffer::GetPixelBlitter(types[i], 5), nullptr);
        // A colour-keyed copy must get its own routine, as the plain one would write the pixels
        // that match the key.
        EXPECT_NE(cVXBuffer::GetPixelBlitter(types[i], 5), cVXBuffer::GetPixelBlitterColorKey(types[i], 5));
    }
    // An index of 0 does not show that a type can be copied: type 2 gets 0 just as type 4 does.
    // The missing blitter below is what tells them apart.
    EXPECT_EQ(cVXBuffer::GetPixelCopyIndex(2), 0u);
    EXPECT_EQ(cVXBuffer::GetBPPFixed(3), 0u);
    EXPECT_EQ(cVXBuffer::GetColorKeyMask(2), 0xFFFFFFFFu);
    EXPECT_EQ(cVXBuffer::GetPixelBlitter(2, 5), nullptr);
}

// The rows of `buffer` as strings, '#' for pixels that hold `color`.
std::vector<std::string> Picture(cIVXBuffer* buffer, uint32_t color) {
    // The comparison is with the stored value, so color has to be given as the buffer keeps it,
    // cut to the pixel size.
    std::vector<std::string> rows;
    for (int32_t y = 0; y < static_cast<int32_t>(buffer->Height()); ++y) {
        std::string row;
        for (int32_t x = 0; x < static_cast<int32_t>(buffer->Width()); ++x) {
            row += buffer->GetPixel(x, y) == color ? '#' : '.';
        }
        rows.push_back(row);
    }
    return rows;
}

TEST(VXBufferLine, StraightLinesBecomeFillsThatGrowDownAndRight) {
    auto big = MakeBuffer(20, 20, cVXBufferColorType::kColorTypeRGB565);
    // The line is given from right to left and must come out as if drawn from left to right. The
    // thickness of 3 adds rows below it, and the length stays at the 10 columns 0 to 9.
    ASSERT_TRUE(big->DrawLine(9, 0, 0, 0, 7, 3));
    auto expected = MakeBuffer(20, 20, cVXBufferColorType::kColorTypeRGB565);
    expected->Fill(7, 0, 0, 10, 3);
    EXPECT_EQ(Pixels(big), Pixels(expected));

    auto small = MakeBuffer(10, 10, cVXBufferColorType::kColorTypeRGB565);
    ASSERT_TRUE(small->DrawLine(9, 0, 0, 0, 7, 3));
    auto cut = MakeBuffer(10, 10, cVXBufferColorType::kColorTypeRGB565);
    // The end at x = 9 is cut to 10 - 3 = 7, the last place where a block 3 wide still fits, so
    // the fill is 8 columns wide instead of 10.
    cut->Fill(7, 0, 0, 8, 3);
    EXPECT_EQ(Pixels(small), Pixels(cut));

    auto vertical = MakeBuffer(4, 4, cVXBufferColorType::kColorTypeRGB565);
    // The same cut in the vertical direction: the end at y = 3 moves to 4 - 2 = 2, leaving rows 0
    // to 2, and the thickness grows to the right into column 2.
    ASSERT_TRUE(vertical->DrawLine(1, 3, 1, 0, 7, 2));
    EXPECT_EQ(Picture(vertical, 7), (std::vector<std::string>{".##.", ".##.", ".##.", "...."}));
}

TEST(VXBufferLine, ThinDiagonalsPlotBothEndsAndOutsideLinesDrawNothing) {
    auto buffer = MakeBuffer(5, 3, cVXBufferColorType::kColorTypeARGB8888);
    ASSERT_TRUE(buffer->DrawLine(0, 0, 3, 1, 0xFF123456, 1));
    // The line rises one row over three columns, so the step falls halfway: columns 0 and 1 lie in
    // row 0, columns 2 and 3 in row 1.
    EXPECT_EQ(Picture(buffer, 0xFF123456), (std::vector<std::string>{"##...", "..##.", "....."}));
    auto eight = MakeBuffer(3, 3, cVXBufferColorType::kColorTypeA8);
    // An 8-bit pixel keeps only the low byte of the colour, so 0x1FF is read back as 0xFF.
    ASSERT_TRUE(eight->DrawLine(2, 0, 0, 2, 0x1FF, 1));
    EXPECT_EQ(Picture(eight, 0xFF), (std::vector<std::string>{"..#", ".#.", "#.."}));
    const uint32_t changes = buffer->GetChangeCounter();
    // A line wholly outside is a success that draws nothing. The change counter must stay the
    // same, so that nobody takes the buffer for modified.
    EXPECT_TRUE(buffer->DrawLine(-10, -5, -1, -9, 1, 1));
    EXPECT_TRUE(buffer->DrawLine(0, 10, 4, 12, 1, 2));
    EXPECT_EQ(buffer->GetChangeCounter(), changes);
}

TEST(VXBufferLine, ThickDiagonalsStayInsideTheBuffer) {
    auto buffer = MakeBuffer(10, 10, cVXBufferColorType::kColorTypeRGB565);
    // The far end is cut to x = 7 (10 - 3), so its block just reaches the last column.
    ASSERT_TRUE(buffer->DrawLine(0, 0, 30, 9, 5, 3));
    EXPECT_EQ(buffer->GetPixel(0, 0), 5u);
    // At x = 7 the line has come down 7 * 9 / 30 = 2.1 rows, so the last block starts in row 2 and
    // covers columns 7 to 9 of rows 2 to 4. Its lowest corner is (9, 4), and rows 5 to 9 have to
    // stay clear.
    EXPECT_EQ(buffer->GetPixel(9, 4), 5u);
    for (int32_t y = 5; y < 10; ++y) {
        for (int32_t x = 0; x < 10; ++x) {
            EXPECT_NE(buffer->GetPixel(x, y), 5u) << x << "," << y;
        }
    }
    auto wide = MakeBuffer(6, 6, cVXBufferColorType::kColorTypeARGB8888);
    ASSERT_TRUE(wide->DrawLine(5, 0, 0, 5, 0xAABBCCDD, 2));
    // (4, 1) and (0, 5) both lie on the line x + y = 5 and must take the colour, while (5, 1), one
    // column to the right of it, must stay 0.
    EXPECT_EQ(wide->GetPixel(4, 1), 0xAABBCCDDu);
    EXPECT_EQ(wide->GetPixel(0, 5), 0xAABBCCDDu);
    EXPECT_EQ(wide->GetPixel(5, 1), 0u);
}

} // namespace
