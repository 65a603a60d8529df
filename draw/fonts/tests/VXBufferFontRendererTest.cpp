/*
 * Draws hand-made coverage through cVXBufferFontRenderer and reads the pixels back from the
 * buffer's memory. Target holds a buffer and a renderer between DrawBegin and DrawEnd, so a test
 * only draws and compares. The tests cover the monochrome, blend and palette modes at several
 * pixel depths, then clipping, skipped glyphs and the locking done by DrawBegin and DrawEnd.
 * Expected values are raw pixel values in the layout of the target, not converted colours.
 */
#include "draw/fonts/VXBufferFontRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "draw/VXBuffer.h"

namespace {

using Mode = cIVXFontRenderer::eRenderingMode;

// The step through cIVXBuffer selects the base through which the buffer is seen as a cIVXUnknown.
cIVXUnknown* AsTarget(cVXBuffer* buffer) {
    return static_cast<cIVXBuffer*>(buffer);
}

// A target buffer of one colour type, filled with one value, locked for the renderer while it lives.
class Target {
public:
    // The order matters: DrawBegin refuses a buffer before Init, and the fill writes straight into
    // the surface that DrawBegin has locked. The fill value is a raw pixel and is cut to the depth
    // of the target.
    Target(uint32_t width, uint32_t height, cVXBufferColorType type, uint32_t fill) {
        mBuffer = new cVXBuffer();
        mBuffer->AddRef();
        EXPECT_TRUE(mBuffer->Init(width, height, type));
        mRenderer = new cVXBufferFontRenderer();
        mRenderer->AddRef();
        EXPECT_TRUE(mRenderer->DrawBegin(nullptr, AsTarget(mBuffer), Mode::kRenderingModeMonochrome));
        for (uint32_t y = 0; y < height; ++y) {
            for (uint32_t x = 0; x < width; ++x) {
                Set(x, y, fill);
            }
        }
    }
    // DrawEnd comes while both objects are still referenced, and the lock is checked before the
    // buffer is released. Begin and end both pass the monochrome mode, whatever modes the draws in
    // between use.
    ~Target() {
        EXPECT_TRUE(mRenderer->DrawEnd(nullptr, AsTarget(mBuffer), Mode::kRenderingModeMonochrome));
        EXPECT_FALSE(mBuffer->IsLocked());
        mRenderer->Release();
        mBuffer->Release();
    }
    // Rows are found by the stride in bytes, which may be larger than the pixels of a row. The
    // signed product also holds for a negative stride.
    uint8_t* Row(uint32_t y) {
        return static_cast<uint8_t*>(mBuffer->GetColorSurfaceBits()) +
               ptrdiff_t(y) * mBuffer->GetColorSurfaceStride();
    }
    // 24-bit pixels are put together with the low byte first, so EF CD AB in memory reads as
    // 0xABCDEF. There is no 8-bit case here: the default reads four bytes, so 8-bit targets are
    // read through Row.
    uint32_t Get(uint32_t x, uint32_t y) {
        switch (mBuffer->GetBitsPerPixel()) {
        case 16:
            return reinterpret_cast<uint16_t*>(Row(y))[x];
        case 24:
            return uint32_t(Row(y)[3 * x]) | (uint32_t(Row(y)[3 * x + 1]) << 8) |
                   (uint32_t(Row(y)[3 * x + 2]) << 16);
        default:
            return reinterpret_cast<uint32_t*>(Row(y))[x];
        }
    }
    void Set(uint32_t x, uint32_t y, uint32_t value) {
        switch (mBuffer->GetBitsPerPixel()) {
        case 16:
            reinterpret_cast<uint16_t*>(Row(y))[x] = uint16_t(value);
            break;
        case 24:
            Row(y)[3 * x] = uint8_t(value);
            Row(y)[3 * x + 1] = uint8_t(value >> 8);
            Row(y)[3 * x + 2] = uint8_t(value >> 16);
            break;
        // Needed because the constructor also fills 8-bit targets; the 32-bit default would write
        // over the neighbouring pixels and past the last one.
        case 8:
            Row(y)[x] = uint8_t(value);
            break;
        default:
            reinterpret_cast<uint32_t*>(Row(y))[x] = value;
        }
    }
    // Draws one glyph of the given coverage rows at (x, y).
    void Draw(const std::vector<std::vector<uint8_t>>& rows, int32_t x, int32_t y, Mode mode,
              const uint32_t* color, const cKJRect* clip = nullptr, uint32_t character = 'a') {
        // Packs the rows without padding, which is why the row step passed below equals the width.
        // All rows must be as long as the first. The vector outlives the DrawChars call that reads
        // it.
        std::vector<uint8_t> coverage;
        for (const auto& row : rows) {
            coverage.insert(coverage.end(), row.begin(), row.end());
        }
        const auto width = int32_t(rows[0].size());
        const auto height = int32_t(rows.size());
        cIVXFontRenderer::sGlyphInfo glyph{
            {x, y, x + width, y + height}, coverage.data(), uint32_t(width), width, height, character};
        // Success is expected even when nothing is drawn, as for control characters and
        // unsupported depths.
        EXPECT_TRUE(mRenderer->DrawChars(nullptr, AsTarget(mBuffer), &glyph, 1, mode, color, clip));
    }
    cVXBuffer& Buffer() { return *mBuffer; }

private:
    cVXBuffer* mBuffer = nullptr;
    cVXBufferFontRenderer* mRenderer = nullptr;
};

constexpr cVXBufferColorType kRGB565{cVXBufferColorType::kColorTypeRGB565, 16};
constexpr cVXBufferColorType kRGB555{cVXBufferColorType::kColorTypeRGB555, 16};
constexpr cVXBufferColorType kARGB1555{cVXBufferColorType::kColorTypeARGB1555, 16};
constexpr cVXBufferColorType kARGB4444{cVXBufferColorType::kColorTypeARGB4444, 16};
constexpr cVXBufferColorType kARGB8888{cVXBufferColorType::kColorTypeARGB8888, 32};
// Has the same colour type value as a 32-bit XRGB target would; only the bit count makes it three
// bytes per pixel.
constexpr cVXBufferColorType kRGB24{cVXBufferColorType::kColorTypeXRGB8888, 24};

// The weight counts 32nds and the result is cut, not rounded: 31 over 0 at weight 16 is 15.5 and
// gives 15. Weights are coverage / 8 and so end at 31, which means that full coverage of 31 over 0
// gives 30 and not 31.
int Blended(int foreground, int destination, int weight) {
    return int(float(foreground) * (float(weight) / 32.0f) +
               float(destination) * (1.0f - float(weight) / 32.0f));
}

TEST(VXBufferFontRenderer, MonochromeDrawsCoverageFrom128On) {
    for (const cVXBufferColorType type : {kRGB565, kARGB8888, kRGB24}) {
        SCOPED_TRACE(type.bitsPerPixel);
        Target target(4, 1, type, 0);
        const uint32_t color = 0x123456;
        target.Draw({{127, 128, 255, 0}}, 0, 0, Mode::kRenderingModeMonochrome, &color);
        // The colour is written as a raw pixel, so a 16-bit target keeps just its low 16 bits and
        // no channel conversion takes place.
        const uint32_t drawn = type.bitsPerPixel == 16 ? 0x3456u : 0x123456u;
        EXPECT_EQ(target.Get(0, 0), 0u);
        EXPECT_EQ(target.Get(1, 0), drawn);
        EXPECT_EQ(target.Get(2, 0), drawn);
        EXPECT_EQ(target.Get(3, 0), 0u);
    }
}

TEST(VXBufferFontRenderer, BlendOn32BitTargetsMixesEachChannel) {
    Target target(4, 1, kARGB8888, 0xFFFFFFFF);
    const uint32_t black = 0xFF000000;
    target.Draw({{255, 0, 128, 64}}, 0, 0, Mode::kRenderingModeBlend, &black);
    // Full coverage is 255 of 256, so one part of the white remains: (255 * 1 + 128) >> 8 = 1.
    // Alpha is 255 on both sides and stays 255.
    EXPECT_EQ(target.Get(0, 0), 0xFF010101u);
    EXPECT_EQ(target.Get(1, 0), 0xFFFFFFFFu);
    // 32768 >> 8 = 128.
    const uint32_t half = (255u * 128 + 128) >> 8;
    EXPECT_EQ(target.Get(2, 0), 0xFF000000u | half << 16 | half << 8 | half);
    // Coverage 64 leaves a weight of 192 for the destination: 49088 >> 8 = 191.
    const uint32_t quarter = (255u * 192 + 128) >> 8;
    EXPECT_EQ(target.Get(3, 0), 0xFF000000u | quarter << 16 | quarter << 8 | quarter);
}

TEST(VXBufferFontRenderer, BlendOn16BitTargetsGoesThroughTheTable) {
    struct Case {
        const char* name;
        cVXBufferColorType type;
        uint32_t color;
        uint32_t pixel;
        uint32_t coverage;
        uint32_t expected;
    };
    // Coverage 200 becomes weight 25. Black over white then leaves 31 * 7 / 32 = 6.78, cut to 6 in
    // each channel. Green is shifted by 6 and not 5, so its lowest bit is 0 and the 565 pixel is
    // 0x3186.
    const int w = 200 / 8;
    const Case cases[] = {
        {"565 green keeps five bits", kRGB565, 0x0000, 0xFFFF, 200,
         uint32_t(Blended(0, 31, w) << 11 | Blended(0, 31, w) << 6 | Blended(0, 31, w))},
        {"565 full", kRGB565, 0xF800, 0x001F, 255, uint32_t(Blended(31, 0, 31) << 11 | Blended(0, 31, 31))},
        {"555", kRGB555, 0x7C00, 0x03E0, 128, uint32_t(Blended(31, 0, 16) << 10 | Blended(0, 31, 16) << 5)},
        {"1555 loses its top bit", kARGB1555, 0xFC00, 0x801F, 128,
         uint32_t(Blended(31, 0, 16) << 10 | Blended(0, 31, 16))},
        {"4444 ends opaque", kARGB4444, 0x0F00, 0x000F, 128,
         uint32_t(0xF000 | Blended(15, 0, 16) << 8 | Blended(0, 15, 16))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Target target(2, 1, c.type, c.pixel);
        target.Draw({{uint8_t(c.coverage), 0}}, 0, 0, Mode::kRenderingModeBlend, &c.color);
        EXPECT_EQ(target.Get(0, 0), c.expected);
        // Zero coverage skips the pixel. In the 1555 case this shows, because 0x801F keeps the top
        // bit that a blend would clear.
        EXPECT_EQ(target.Get(1, 0), c.pixel);
    }
    EXPECT_EQ(cVXBufferFontRenderer::Blend(31, 0, 16), 15);
    // 31 / 32 is 0.97 and is cut to 0, so the destination vanishes at the highest weight.
    EXPECT_EQ(cVXBufferFontRenderer::Blend(0, 31, 31), 0);
}

TEST(VXBufferFontRenderer, PaletteModePicksTheEntryOfHalfTheCoverage) {
    uint32_t palette[128];
    for (uint32_t k = 0; k < 128; ++k) {
        palette[k] = 0xFF000000 | k;
    }
    for (const cVXBufferColorType type : {kRGB565, kARGB8888}) {
        SCOPED_TRACE(type.bitsPerPixel);
        Target target(4, 1, type, 0xAAAA);
        target.Draw({{255, 1, 0, 100}}, 0, 0, Mode::kRenderingModePalette, palette);
        const uint32_t mask = type.bitsPerPixel == 16 ? 0xFFFF : 0xFFFFFFFF;
        // The entry is coverage / 2: 255 picks 127, 1 picks 0 and 100 picks 50. 16-bit targets
        // take the low half of the entry.
        EXPECT_EQ(target.Get(0, 0), palette[127] & mask);
        EXPECT_EQ(target.Get(1, 0), palette[0] & mask);
        // Coverage 0 leaves the pixel alone, although coverage 1 does draw entry 0.
        EXPECT_EQ(target.Get(2, 0), 0xAAAAu);
        EXPECT_EQ(target.Get(3, 0), palette[50] & mask);
    }
}

TEST(VXBufferFontRenderer, TwentyFourBitTargetsGetThreeBytePixels) {
    // Four pixels fill a 12-byte row exactly: a 32-bit write at the last one would reach the next row.
    Target target(4, 2, kRGB24, 0x777777);
    // The test depends on rows without padding; with spare bytes at the end an overlong write
    // would go unnoticed.
    ASSERT_EQ(target.Buffer().GetColorSurfaceStride(), 12);
    const uint32_t color = 0x00ABCDEF;
    const uint32_t black = 0;
    target.Draw({{255, 255, 255, 255}}, 0, 0, Mode::kRenderingModeMonochrome, &color);
    target.Draw({{0, 0, 0, 255}}, 0, 1, Mode::kRenderingModeBlend, &black);
    for (uint32_t x = 0; x < 4; ++x) {
        EXPECT_EQ(target.Get(x, 0), 0xABCDEFu) << x;
    }
    // This pixel directly follows the last one of row 0 in memory and is drawn with zero coverage,
    // so it must still hold the fill.
    EXPECT_EQ(target.Get(0, 1), 0x777777u);
    EXPECT_EQ(target.Get(3, 1), 0u); // (0x77 + 128) >> 8
}

TEST(VXBufferFontRenderer, GlyphsAreCutAtTheClipAndTheTargetEdges) {
    Target target(4, 4, kARGB8888, 0);
    const uint32_t color = 0xFFFFFFFF;
    // Coverage is its column + 10 * its row + 128, so every drawn pixel tells where it came from.
    std::vector<std::vector<uint8_t>> rows(3, std::vector<uint8_t>(3));
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            rows[size_t(y)][size_t(x)] = uint8_t(128 + x + 10 * y);
        }
    }
    // Column 0 falls off the left edge and row 2 below the bottom, so only columns 1 and 2 of rows
    // 0 and 1 are drawn. The coverage pointer has to move along with the cut, or column 0 would
    // appear at x = 0.
    target.Draw(rows, -1, 2, Mode::kRenderingModeBlend, &color);
    const uint32_t lit = (255u * 129 + 128) >> 8;
    EXPECT_EQ(target.Get(0, 2) & 0xFF, lit);                     // column 1 of row 0
    EXPECT_EQ(target.Get(1, 3) & 0xFF, (255u * 140 + 128) >> 8); // column 2 of row 1
    // Would be column 3 of a glyph that has three columns.
    EXPECT_EQ(target.Get(2, 2), 0u);

    Target clipped(4, 4, kARGB8888, 0);
    // Right and bottom are exclusive, so the clip lets through pixels 1 and 2 in each direction.
    const cKJRect clip{1, 1, 3, 3};
    clipped.Draw({{255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}, {255, 255, 255, 255}}, 0,
                 0, Mode::kRenderingModeMonochrome, &color, &clip);
    for (uint32_t y = 0; y < 4; ++y) {
        for (uint32_t x = 0; x < 4; ++x) {
            const bool inside = x >= 1 && x < 3 && y >= 1 && y < 3;
            EXPECT_EQ(clipped.Get(x, y), inside ? color : 0u) << x << "," << y;
        }
    }
}

TEST(VXBufferFontRenderer, ControlCharactersAndOtherDepthsDrawNothing) {
    const uint32_t color = 0xFFFFFFFF;
    Target target(2, 1, kARGB8888, 0);
    // The coverage is full, so only the character code can be what stops the drawing.
    target.Draw({{255, 255}}, 0, 0, Mode::kRenderingModeMonochrome, &color, nullptr, '\n');
    EXPECT_EQ(target.Get(0, 0), 0u);
    Target alpha(2, 1, {cVXBufferColorType::kColorTypeA8, 8}, 0);
    alpha.Draw({{255, 255}}, 0, 0, Mode::kRenderingModeMonochrome, &color);
    EXPECT_EQ(alpha.Row(0)[0], 0);
}

TEST(VXBufferFontRenderer, DrawBeginLocksBuffersAndRefusesOtherTargets) {
    auto* renderer = new cVXBufferFontRenderer();
    renderer->AddRef();
    cVXBuffer buffer;
    // The buffer lives on the stack; this extra reference keeps its count from falling to 0 when
    // the renderer drops any reference of its own.
    buffer.AddRef();
    // Before Init there are no pixels to lock.
    EXPECT_FALSE(renderer->DrawBegin(nullptr, AsTarget(&buffer), Mode::kRenderingModeMonochrome));
    ASSERT_TRUE(buffer.Init(2, 2, kRGB565));
    EXPECT_TRUE(renderer->DrawBegin(nullptr, AsTarget(&buffer), Mode::kRenderingModeMonochrome));
    EXPECT_TRUE(buffer.IsLocked());
    EXPECT_TRUE(renderer->DrawEnd(nullptr, AsTarget(&buffer), Mode::kRenderingModeMonochrome));
    EXPECT_FALSE(buffer.IsLocked());
    // The renderer itself stands for a valid COM object that is not a buffer.
    EXPECT_FALSE(renderer->DrawBegin(nullptr, renderer, Mode::kRenderingModeMonochrome));
    EXPECT_FALSE(renderer->DrawBegin(nullptr, nullptr, Mode::kRenderingModeMonochrome));
    void* out = nullptr;
    EXPECT_TRUE(renderer->QueryInterface(cIVXFontRenderer::kIID, &out));
    // The successful QueryInterface added a reference, which this release gives back, leaving the
    // one taken at the start. The failed query that follows adds none, so one last Release is
    // enough.
    EXPECT_EQ(renderer->Release(), 1u);
    EXPECT_FALSE(renderer->QueryInterface(cIVXBuffer::kIID, &out));
    EXPECT_EQ(VXCOM_cVXBufferFontRendererCLSID(), 0x08CDA30Bu);
    renderer->Release();
}

} // namespace
