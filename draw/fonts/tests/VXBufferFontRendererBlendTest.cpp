/*
 * Draws one large glyph in blend mode onto a 32-bit buffer and compares each pixel with the blend
 * formula worked out one channel at a time. The destination is filled first and a copy kept in
 * `before`, because drawing overwrites the values the formula needs.
 */
#include <gtest/gtest.h>

#include <vector>

#include "draw/VXBuffer.h"
#include "draw/fonts/VXBufferFontRenderer.h"

namespace {

// Every coverage value over many destination values, in rows whose widths are and are not multiples of
// four, against the per-channel formula (c * v + d * (256 - v) + 128) >> 8.
TEST(VXBufferFontRendererBlend, WideRowsBlendEveryChannelByTheFormula) {
    for (const int32_t width : {1, 3, 4, 7, 16, 29}) {
        // Gives at least 256 pixels at each width: 29 columns get 9 rows, 261 pixels.
        const int32_t height = 256 / width + 1;
        cKJAutoRefCount<cVXBuffer> target(new cVXBuffer());
        // One spare column on each side stays 0 and reveals writes outside the glyph.
        ASSERT_TRUE(target->Init(uint32_t(width) + 2, uint32_t(height),
                                 cVXBufferColorType::Standard(cVXBufferColorType::kColorTypeARGB8888)));
        target->Fill(0);
        std::vector<uint8_t> coverage(size_t(width) * height);
        std::vector<uint32_t> before(coverage.size());
        for (size_t k = 0; k < coverage.size(); ++k) {
            // 7 shares no factor with 256, so 256 pixels in a row take each coverage value once.
            coverage[k] = uint8_t(k * 7 % 256);
            before[k] = uint32_t(k * 2654435761u) | 0x01000000;
            target->SetPixel(int32_t(k % width) + 1, int32_t(k / width), before[k]);
        }
        cVXBufferFontRenderer renderer;
        const uint32_t color = 0xC0407F11;
        cIVXUnknown* surface = static_cast<cIVXBuffer*>(static_cast<cVXBuffer*>(target));
        ASSERT_TRUE(renderer.DrawBegin(nullptr, surface, cIVXFontRenderer::kRenderingModeBlend));
        cIVXFontRenderer::sGlyphInfo glyph;
        glyph.destination = cKJRect{1, 0, 1 + width, height};
        glyph.coverage = coverage.data();
        glyph.rowStep = uint32_t(width);
        glyph.width = width;
        glyph.height = height;
        glyph.character = 'x';
        renderer.DrawChars(nullptr, surface, &glyph, 1, cIVXFontRenderer::kRenderingModeBlend, &color,
                           nullptr);
        renderer.DrawEnd(nullptr, surface, cIVXFontRenderer::kRenderingModeBlend);
        for (size_t k = 0; k < coverage.size(); ++k) {
            const uint32_t v = coverage[k];
            uint32_t expected = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const uint32_t c = (color >> shift) & 0xFF;
                const uint32_t d = (before[k] >> shift) & 0xFF;
                // The weights add up to 256, so a channel reaches at most (255 * 256 + 128) >> 8 =
                // 255 and cannot spill into the next. For c = 192, d = 0 and v = 128 the result is
                // 24704 >> 8 = 96.
                expected |= ((c * v + d * (256 - v) + 128) >> 8) << shift;
            }
            ASSERT_EQ(target->GetPixel(int32_t(k % width) + 1, int32_t(k / width)), expected)
                << "width " << width << " pixel " << k << " coverage " << v;
        }
        for (int32_t y = 0; y < height; ++y) {
            EXPECT_EQ(target->GetPixel(0, y), 0u);
            EXPECT_EQ(target->GetPixel(width + 1, y), 0u);
        }
    }
}

} // namespace
