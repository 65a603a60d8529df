/*
 * Checks cVXFont mainly against FreeType: FreeTypeOracle renders a character from the same file at
 * the same size, StripPixels cuts the font's cached copy out of its strip, and the two must agree
 * byte for byte. A font gets its path, size, antialiasing and style first, then Init, and a glyph
 * enters a cache when GetCharData first asks for it. Settings that change the cached result, such
 * as gamma, sharpness or advance scaling, empty the cache. Other tests cover line metrics,
 * decorations, palettes, renderer references and the refusal of oversized strips.
 */
#include "draw/fonts/VXFont.h"

#include <gtest/gtest.h>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "FontTestSupport.h"
#include "draw/fonts/VXBufferFontRenderer.h"
#include "testing/VXScreenColorStandIn.h"
#include "testing/VXTempHome.h"

namespace {

using namespace vx::fonttest;
using vx::testing::ReadFileBytes;

// FreeType's own hinted rendering of a character at a size: the oracle of the glyph caches.
struct FreeTypeGlyph {
    // Rows are packed without padding, top row first, so the size is width times height.
    std::vector<uint8_t> coverage; // one byte per pixel, 0 or 255 for monochrome
    int width = 0;
    int height = 0;
    int left = 0;
    // Counted upwards from the baseline to the top row, the opposite direction to the font's
    // yOffset.
    int top = 0;
    int advance = 0;
};

class FreeTypeOracle {
public:
    // FreeType takes sizes in 64ths of a point, and at 72 dpi a point is a pixel: size 16 is
    // passed as 1024 and gives 16 pixels to the em.
    FreeTypeOracle(const std::string& path, uint32_t size) {
        FT_Init_FreeType(&mLibrary);
        EXPECT_EQ(FT_New_Face(mLibrary, path.c_str(), 0, &mFace), 0) << path;
        FT_Set_Char_Size(mFace, size * 64, size * 64, 72, 72);
    }
    // The face belongs to the library, so it has to go first.
    ~FreeTypeOracle() {
        FT_Done_Face(mFace);
        FT_Done_FreeType(mLibrary);
    }
    // Loads with the hinting target that belongs to the render mode, since hinting for the other
    // mode would give other outlines and advances. The result is a copy, because the face has one
    // glyph slot and the next load overwrites it.
    FreeTypeGlyph Render(uint32_t character, bool monochrome) {
        FreeTypeGlyph glyph;
        const FT_UInt index = FT_Get_Char_Index(mFace, character);
        EXPECT_EQ(FT_Load_Glyph(mFace, index, monochrome ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL), 0);
        EXPECT_EQ(FT_Render_Glyph(mFace->glyph, monochrome ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL), 0);
        const FT_Bitmap& bitmap = mFace->glyph->bitmap;
        glyph.width = int(bitmap.width);
        glyph.height = int(bitmap.rows);
        glyph.left = mFace->glyph->bitmap_left;
        glyph.top = mFace->glyph->bitmap_top;
        // Drops the 6 fraction bits: 704 becomes 11 pixels.
        glyph.advance = int(mFace->glyph->advance.x >> 6);
        for (int y = 0; y < glyph.height; ++y) {
            for (int x = 0; x < glyph.width; ++x) {
                const uint8_t* row = bitmap.buffer + y * bitmap.pitch;
                // Monochrome rows hold eight pixels to a byte, leftmost in the highest bit: x = 10
                // is byte 1, mask 0x20. Set bits become 255, the value the font's own cache uses.
                glyph.coverage.push_back(monochrome ? ((row[x / 8] & (0x80 >> (x % 8))) ? 255 : 0) : row[x]);
            }
        }
        return glyph;
    }
    // Values are in 64ths of a pixel, with the descender negative below the baseline.
    const FT_Size_Metrics& Metrics() const { return mFace->size->metrics; }

private:
    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
};

// Cuts a glyph's rectangle out of the strip, with right and bottom exclusive, and packs it like
// FreeTypeGlyph::coverage so that the vectors compare directly. An empty rectangle, as for a
// space, gives an empty vector.
std::vector<uint8_t> StripPixels(cVXFont::CachedBitmapData& cache,
                                 const cVXFont::CachedBitmapDataDetail& detail) {
    std::vector<uint8_t> pixels;
    for (int y = detail.top; y < detail.bottom; ++y) {
        for (int x = detail.left; x < detail.right; ++x) {
            pixels.push_back(cache.row0[size_t(y) * cache.stride + size_t(x)]);
        }
    }
    return pixels;
}

TEST(VXFont, CachedGlyphsAreFreeTypesHintedBitmapsAndAdvances) {
    struct Case {
        std::string path;
        uint32_t size;
        int32_t antialiasing;
    };
    const Case cases[] = {
        {kDejaVuSans, 9, cIVXFont::kAntialiasNone},
        {kDejaVuSans, 16, cIVXFont::kAntialiasAgainstBackground},
        {kDejaVuSans, 31, cIVXFont::kAntialiasNone},
        {kLiberationSans, 13, cIVXFont::kAntialiasAgainstColor},
        {kNimbusRoman, 20, cIVXFont::kAntialiasNone},
        {kNimbusRoman, 17, cIVXFont::kAntialiasAgainstBackground},
        {TinyOTF(), 24, cIVXFont::kAntialiasAgainstColor},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " at " + std::to_string(c.size) + " mode " + std::to_string(c.antialiasing));
        OpenFont open(c.path, c.size, c.antialiasing);
        ASSERT_TRUE(open.font.Init());
        FreeTypeOracle oracle(c.path, c.size);
        const bool monochrome = c.antialiasing == cIVXFont::kAntialiasNone;
        // Distance from the top of the line to the baseline: the line gap plus the ascender, cut
        // to whole pixels. With height 1280, ascender 960 and descender -256 the gap is 64, and
        // 1024 / 64 gives 16.
        const int32_t top =
            int32_t((oracle.Metrics().height - (oracle.Metrics().ascender - oracle.Metrics().descender) +
                     oracle.Metrics().ascender) /
                    64);
        // Asking for 'A' twice makes the second answer come from the cache, where it must still
        // match. The longer string ends in a space to cover a glyph with an advance but no pixels.
        for (char character : std::string(c.path == TinyOTF() ? "AA" : "AgW@ij%Q ")) {
            SCOPED_TRACE(character);
            const auto* detail = open.font.GetCharData(uint32_t(character));
            const FreeTypeGlyph expected = oracle.Render(uint32_t(character), monochrome);
            EXPECT_EQ(detail->right - detail->left, expected.width);
            EXPECT_EQ(detail->bottom - detail->top, expected.height);
            EXPECT_EQ(StripPixels(open.font.GetAppropriateCachedBitmapData(), *detail), expected.coverage);
            EXPECT_EQ(detail->advance, expected.advance);
            EXPECT_EQ(detail->xOffset, expected.left);
            // yOffset runs down from the top of the line: with the baseline at 16 and a bitmap
            // reaching 12 above it, the glyph starts at 4.
            EXPECT_EQ(detail->yOffset, top - expected.top);
        }
        // The two caches are told apart by address: the mode alone decides which one is in use.
        EXPECT_EQ(&open.font.GetAppropriateCachedBitmapData(),
                  monochrome ? &open.font.GetMonochromeCache() : &open.font.GetAntialiasedCache());
    }
}

TEST(VXFont, SetSizeCapsAtTheMaximumAndIsFixedOnceAGlyphIsCached) {
    OpenFont open(kDejaVuSans, 3000);
    EXPECT_EQ(open.font.GetSize(), 2048u);
    ASSERT_TRUE(open.font.Init());
    // Zero is refused even though no glyph is cached yet, while 12 is still accepted after Init.
    EXPECT_FALSE(open.font.SetSize(0));
    EXPECT_TRUE(open.font.SetSize(12));
    const int32_t lineHeight = open.font.GetLineHeight();
    open.font.GetCharData('x');
    // The cached 'x' was rendered at 12, and a strip cannot mix sizes, so the new size is refused
    // and the line height stays.
    EXPECT_FALSE(open.font.SetSize(40));
    EXPECT_EQ(open.font.GetSize(), 12u);
    EXPECT_EQ(open.font.GetLineHeight(), lineHeight);
}

TEST(VXFont, LineMetricsComeFromTheKitTruncatedAndType1LinesGrow) {
    {
        OpenFont open(kDejaVuSans, 20);
        ASSERT_TRUE(open.font.Init());
        FreeTypeOracle oracle(kDejaVuSans, 20);
        const auto& m = oracle.Metrics();
        // Gap, ascender and descender are each truncated towards zero on their own: a descender of
        // -300 counts as 4 rows, not 5.
        const int32_t gap = int32_t((m.height - (m.ascender - m.descender)) / 64);
        EXPECT_EQ(open.font.GetSizeAboveBaseline(), gap + int32_t(m.ascender / 64));
        EXPECT_EQ(open.font.GetLineHeight(), gap + int32_t(m.ascender / 64) - int32_t(m.descender / 64));
        open.font.SetSpacingAdjustment(1, 3);
        EXPECT_EQ(open.font.GetLineHeight(), gap + int32_t(m.ascender / 64) - int32_t(m.descender / 64) + 3);
        // CharHeight leaves out the vertical spacing of 3 that GetLineHeight now includes.
        EXPECT_EQ(open.font.CharHeight(nullptr, 0), open.font.GetLineHeight() - 3);
        EXPECT_EQ(open.font.GetSizeBelowBaseline(), int32_t(-m.descender / 64));
    }
    // These record that the two special heights really came up between sizes 10 and 40. Without
    // them the loop could pass and never reach those cases.
    bool saw27 = false;
    bool saw28 = false;
    for (uint32_t size = 10; size <= 40; ++size) {
        SCOPED_TRACE(size);
        FontFusionFontData data;
        ASSERT_TRUE(data.Init(cKJString(kNimbusRoman)));
        FontFusionFontData::sMetrics m;
        // Sizes are in 16.16 fixed point here, so 12 is passed as 786432. The metrics come back in
        // the same form, hence the divisions by 65536.
        ASSERT_TRUE(data.NewTransformation(int32_t(size << 16), int32_t(size << 16), m));
        const int32_t kit = m.lineGap / 65536 + m.ascender / 65536 - m.descender / 65536;
        saw27 |= kit == 27;
        saw28 |= kit == 28;
        OpenFont open(kNimbusRoman, size);
        ASSERT_TRUE(open.font.Init());
        // A line grows by 1, and by 1 more if that takes it past 28: 20 becomes 21, 27 becomes 28,
        // 28 becomes 30 and 29 becomes 31. The boundary values 27 and 28 are spelled out.
        EXPECT_EQ(open.font.GetLineHeight(), kit == 27   ? 28
                                             : kit == 28 ? 30
                                                         : kit + 1 + (kit + 1 > 28 ? 1 : 0));
    }
    EXPECT_TRUE(saw27 && saw28);
}

TEST(VXFont, GammaAndSharpnessMapCoverage) {
    OpenFont open(kDejaVuSans, 16, cIVXFont::kAntialiasAgainstBackground);
    ASSERT_TRUE(open.font.Init());
    // An empty table stands for coverage used unchanged, the state at gamma 1 and sharpness 0.
    EXPECT_TRUE(open.font.GetAntialiasingTable().empty());
    open.font.SetAntialiasingGammaCorrection(2.0f);
    ASSERT_EQ(open.font.GetAntialiasingTable().size(), 256u);
    // Gamma 2 squares the coverage: 128 * 128 / 255 is 64.25, cut to 64. The ends 0 and 255 map to
    // themselves.
    EXPECT_EQ(open.font.GetAntialiasingTable()[128], 64);
    EXPECT_EQ(open.font.GetAntialiasingTable()[0], 0);
    EXPECT_EQ(open.font.GetAntialiasingTable()[255], 255);

    FreeTypeOracle oracle(kDejaVuSans, 16);
    const FreeTypeGlyph plain = oracle.Render('g', false);
    std::vector<uint8_t> mapped;
    for (uint8_t v : plain.coverage) {
        mapped.push_back(open.font.GetAntialiasingTable()[v]);
    }
    // The order in which the two arguments are evaluated does not matter: the cache is passed by
    // reference and its row0 is read inside StripPixels, after 'g' has been cached.
    EXPECT_EQ(StripPixels(open.font.GetAntialiasedCache(), *open.font.GetCharData('g')), mapped);

    // Gamma goes back to 1 so that the table shows the effect of sharpness alone, which pushes low
    // coverage down and high coverage up.
    open.font.SetAntialiasingGammaCorrection(1.0f);
    open.font.SetAntialiasingSharpness(0.5f);
    const auto& table = open.font.GetAntialiasingTable();
    ASSERT_EQ(table.size(), 256u);
    EXPECT_LT(table[64], 64);
    EXPECT_GT(table[192], 192);
    // 'g' was cached with the old table, so a change of sharpness has to drop it, or old and new
    // glyphs would stand side by side.
    EXPECT_TRUE(open.font.GetAntialiasedCache().details.empty());
    open.font.SetAntialiasingSharpness(0.0f);
    EXPECT_TRUE(open.font.GetAntialiasingTable().empty());
    EXPECT_EQ(StripPixels(open.font.GetAntialiasedCache(), *open.font.GetCharData('g')), plain.coverage);
    // Values above 10 are capped, not refused.
    open.font.SetAntialiasingGammaCorrection(50.0f);
    EXPECT_EQ(open.font.GetAntialiasingGammaCorrection(), 10.0f);
}

TEST(VXFont, AMissingCharacterIsAHollowSquareAndZeroWidthSpacesDrawNothing) {
    // The styled fixture has no space, so the default glyph is none.
    OpenFont open(StyledTTF(), 20);
    ASSERT_TRUE(open.font.Init());
    const uint32_t side = uint32_t(open.font.CharHeight(nullptr, 0)) / 2;
    // With a side of 2 each pixel would be an edge, and the hollow inside could not be checked.
    ASSERT_GT(side, 2u);
    // The fixture has no glyph for this Cyrillic letter either, so the font draws the square
    // itself: half the character height on a side, outlined one pixel wide, at offset 0.
    const auto* box = open.font.GetCharData(0x0416);
    EXPECT_EQ(uint32_t(box->right - box->left), side);
    EXPECT_EQ(uint32_t(box->bottom - box->top), side);
    EXPECT_EQ(box->xOffset, 0);
    EXPECT_EQ(box->yOffset, 0);
    EXPECT_EQ(uint32_t(box->advance), side);
    const auto pixels = StripPixels(open.font.GetMonochromeCache(), *box);
    for (uint32_t y = 0; y < side; ++y) {
        for (uint32_t x = 0; x < side; ++x) {
            const bool edge = x == 0 || y == 0 || x == side - 1 || y == side - 1;
            ASSERT_EQ(pixels[y * side + x], edge ? 255 : 0) << x << "," << y;
        }
    }
    // Zero width space and zero width no-break space. They get an entry with an empty rectangle
    // and no advance, not the square for missing characters.
    for (uint32_t zeroWidth : {0x200Bu, 0xFEFFu}) {
        const auto* detail = open.font.GetCharData(zeroWidth);
        EXPECT_EQ(detail->advance, 0);
        EXPECT_EQ(detail->right, detail->left);
    }
    const auto* next = open.font.GetCharData('A');
    // `box` is read again after three more characters were cached, so pointers from GetCharData
    // must outlive later insertions. The new glyph lies to the right of the square and does not
    // overwrite it.
    EXPECT_GE(next->left, box->right);
}

TEST(VXFont, UnderlineAndStrikeoutFillTheWholeCellFromTheFirstGlyphOn) {
    OpenFont open(kDejaVuSans, 20, cIVXFont::kAntialiasNone, cIVXFont::kStyleUnderline);
    ASSERT_TRUE(open.font.Init());
    FreeTypeOracle oracle(kDejaVuSans, 20);
    auto& cache = open.font.GetMonochromeCache();
    for (char character : std::string("Tj")) {
        SCOPED_TRACE(character);
        const FreeTypeGlyph glyph = oracle.Render(uint32_t(character), true);
        // Read before GetCharData, which moves nextFreeX on; the new glyph has to begin exactly
        // here.
        const uint32_t start = cache.nextFreeX;
        const auto* detail = open.font.GetCharData(uint32_t(character));
        // The line must fill the whole advance, not just the ink, so the cell takes the larger of
        // the two plus a positive left bearing: width 10, advance 12 and left 1 give 13.
        const int32_t cell = std::max(glyph.width, glyph.advance) + std::max(glyph.left, 0);
        EXPECT_EQ(detail->left, int32_t(start));
        EXPECT_EQ(detail->right, int32_t(start) + cell);
        EXPECT_LE(detail->xOffset, 0);
        // Two rows starting two rows below the baseline, relative to the glyph's top.
        const int32_t first = 2 + open.font.GetSizeAboveBaseline() - detail->yOffset;
        // The rectangle has to reach below the ink to hold the line, as with 'T', which has no
        // descender. For example, with 19 rows above the baseline and a yOffset of 4, the line is
        // in rows 17 and 18.
        ASSERT_GE(detail->bottom, first + 2);
        for (int32_t row = first; row < first + 2; ++row) {
            for (int32_t x = detail->left; x < detail->right; ++x) {
                ASSERT_EQ(cache.row0[size_t(row) * cache.stride + size_t(x)], 255) << x << "," << row;
            }
        }
        const int32_t below = first + 2;
        // The row under the line exists only if the glyph itself reaches further down, and it must
        // not be filled.
        if (below < detail->bottom) {
            EXPECT_EQ(cache.row0[size_t(below) * cache.stride + size_t(detail->left)], 0);
        }
    }

    OpenFont struck(kDejaVuSans, 30, cIVXFont::kAntialiasNone, cIVXFont::kStyleStrikeout);
    ASSERT_TRUE(struck.font.Init());
    const auto* detail = struck.font.GetCharData('o');
    EXPECT_EQ(detail->left, 0);
    // The strikeout lies a quarter of the character height above the baseline: with 28 rows above
    // the baseline, yOffset 11 and height 36, it starts at row 28 - 11 - 9 = 8.
    const int32_t row =
        struck.font.GetSizeAboveBaseline() - detail->yOffset - struck.font.CharHeight(nullptr, 0) / 4;
    auto& strip = struck.font.GetMonochromeCache();
    for (int32_t r = row; r < row + 2; ++r) {
        for (int32_t x = detail->left; x < detail->right; ++x) {
            ASSERT_EQ(strip.row0[size_t(r) * strip.stride + size_t(x)], 255) << x << "," << r;
        }
    }
}

TEST(VXFont, AdvanceScalingAndFixedPitch) {
    OpenFont open(kDejaVuSans, 20);
    ASSERT_TRUE(open.font.Init());
    FreeTypeOracle oracle(kDejaVuSans, 20);
    const FreeTypeGlyph w = oracle.Render('W', true);
    // Caches a glyph first, so that the empty cache below proves the scaling dropped it.
    open.font.GetCharData('W');
    open.font.SetAdvanceScaling(0.5f, 3.0f);
    EXPECT_TRUE(open.font.GetMonochromeCache().details.empty());
    // The advance is scaled in 16.16 and then truncated: 19 pixels at 0.5 are 9.5, which gives 9.
    EXPECT_EQ(open.font.GetAdvanceWidth("W", 1), int32_t(float(w.advance << 16) * 0.5f / 65536.0f));
    float x = 0;
    float y = 0;
    open.font.GetAdvanceScaling(x, y);
    EXPECT_EQ(x, 0.5f);
    // The vertical factor of 3 asked for above was limited to 1.
    EXPECT_EQ(y, 1.0f);
    open.font.SetSpacingAdjustment(2, 0);
    // Spacing is added after scaling, so the 2 is not halved.
    EXPECT_EQ(open.font.GetAdvanceWidth("W", 1), int32_t(float(w.advance << 16) * 0.5f / 65536.0f) + 2);

    OpenFont mono(kDejaVuMono, 20);
    ASSERT_TRUE(mono.font.Init());
    EXPECT_EQ(mono.font.GetType(), cIVXFont::kTypeFixedPitch);
    EXPECT_EQ(open.font.GetType(), cIVXFont::kTypeProportional);
    // A narrow and a wide letter with the same advance confirm the pitch that Init found in the
    // file.
    EXPECT_EQ(mono.font.GetAdvanceWidth("i", 1), mono.font.GetAdvanceWidth("W", 1));
}

TEST(VXFont, AScrambledCopyRendersTheSameGlyphs) {
    vx::testing::TempDir dir;
    WriteBytes(dir / "dejavu.qdf", Scrambled(ReadFileBytes(kDejaVuSans), 20000, 0x6B));
    OpenFont plain(kDejaVuSans, 18, cIVXFont::kAntialiasAgainstBackground);
    // Opened just like the plain file, with no hint that it is scrambled: the font has to find
    // that out from the data.
    OpenFont scrambled(dir / "dejavu.qdf", 18, cIVXFont::kAntialiasAgainstBackground);
    ASSERT_TRUE(plain.font.Init());
    ASSERT_TRUE(scrambled.font.Init());
    for (char character : std::string("Hamburgefonstiv")) {
        const auto* one = plain.font.GetCharData(uint32_t(character));
        const auto* two = scrambled.font.GetCharData(uint32_t(character));
        EXPECT_EQ(StripPixels(plain.font.GetAntialiasedCache(), *one),
                  StripPixels(scrambled.font.GetAntialiasedCache(), *two));
        EXPECT_EQ(one->advance, two->advance);
    }
}

TEST(VXFont, InitFailsOnMissingUnreadableAndNamelessFiles) {
    vx::testing::TempDir dir;
    WriteBytes(dir / "junk.ttf", {0, 1, 0, 0, 0, 9, 0, 0});
    // An empty path, a file that does not exist, and one that has the TrueType signature but no
    // usable tables.
    for (const std::string& path : {std::string(), dir / "none.ttf", dir / "junk.ttf"}) {
        SCOPED_TRACE(path);
        OpenFont open(path);
        EXPECT_FALSE(open.font.Init());
        // A failed Init leaves no default renderer behind, and the calls below must answer 0 or
        // false without an open face.
        EXPECT_EQ(open.font.GetRenderer(), nullptr);
        EXPECT_EQ(open.font.CharWidth("A", 1), 0);
        EXPECT_FALSE(open.font.IsCharAvailable("A", 1));
        EXPECT_FALSE(open.font.PreloadChars("A", 1));
    }
}

TEST(VXFont, InitGivesABufferRendererAndRenderersAreHeldOnce) {
    OpenFont open(kDejaVuSans, 12);
    ASSERT_TRUE(open.font.Init());
    ASSERT_NE(open.font.GetRenderer(), nullptr);
    void* out = nullptr;
    ASSERT_TRUE(open.font.GetRenderer()->QueryInterface(cIVXFontRenderer::kIID, &out));
    // Gives back the reference that QueryInterface added.
    open.font.GetRenderer()->Release();
    cKJString name;
    open.font.GetName(name);
    EXPECT_EQ(std::string(name), "DejaVu Sans");
    EXPECT_TRUE(open.font.Init());

    auto* renderer = new cVXBufferFontRenderer();
    renderer->AddRef();
    EXPECT_TRUE(open.font.SetRenderer(renderer));
    // The test holds one reference, the font one, and this AddRef makes the third.
    EXPECT_EQ(renderer->AddRef(), 3u);
    renderer->Release();
    // Setting the same renderer again must not add a second reference. If it did, Shutdown would
    // leave one behind and the last Release would not reach 0.
    EXPECT_TRUE(open.font.SetRenderer(renderer));
    EXPECT_TRUE(open.font.Shutdown());
    EXPECT_EQ(open.font.GetRenderer(), nullptr);
    EXPECT_EQ(renderer->Release(), 0u);
}

TEST(VXFont, StyleBitsFromTheFileAndTheCaller) {
    OpenFont open(StyledTTF(), 14, cIVXFont::kAntialiasNone,
                  cIVXFont::kStyleUnderline | 0x40 | cIVXFont::kStyleItalic);
    // Of the bits asked for, underline alone is kept. Italic is a matter for the file, and bold
    // appears once Init has read it there.
    EXPECT_EQ(open.font.GetStyle(), cIVXFont::kStyleUnderline);
    ASSERT_TRUE(open.font.Init());
    EXPECT_EQ(open.font.GetStyle(), cIVXFont::kStyleUnderline | cIVXFont::kStyleBold);
    EXPECT_TRUE(open.font.GetStyle(cIVXFont::kStyleBold | cIVXFont::kStyleUnderline));
    EXPECT_FALSE(open.font.GetStyle(cIVXFont::kStyleItalic));
    cKJString name;
    open.font.GetName(name);
    EXPECT_EQ(std::string(name), "Times");
}

TEST(VXFont, PalettesStepFromBackgroundToForegroundAndKeepFour) {
    OpenFont open(kDejaVuSans, 12, cIVXFont::kAntialiasAgainstColor);
    ASSERT_TRUE(open.font.Init());
    EXPECT_FALSE(open.font.SetCurrentPalette(0xFFFF, 0));
    vx::testing::ScreenColorStandIn screen({cVXBufferColorType::kColorTypeRGB565, 16});
    ASSERT_TRUE(open.font.SetCurrentPalette(0xFFFF, 0x0000));
    const auto& palette = *open.font.GetCurrentPalette();
    // The palette has sixteen levels of eight entries: 0 to 7 are the pure background, 120 to 127
    // the pure foreground.
    for (uint32_t k = 0; k < 8; ++k) {
        EXPECT_EQ(palette[k], 0u);
        EXPECT_EQ(palette[120 + k], 0xFFFFu);
    }
    for (int level = 1; level < 15; ++level) {
        // White on black, so the three channels are equal: level 1 gives 0, level 9 gives 127 and
        // level 14 gives 207. Entry 8 * level + 3 is taken from inside the group of eight.
        const auto channel = uint8_t(((level - 1) * 255) / 16);
        EXPECT_EQ(palette[size_t(8 * level + 3)],
                  screen.Screen().ConvertRGBValueToNative(channel, channel, channel))
            << level;
    }
    // The address serves as the palette's identity, so a palette must not move while others are
    // added or dropped.
    const auto* first = open.font.GetCurrentPalette();
    for (uint32_t color : {0x001Fu, 0x07E0u, 0xF800u}) {
        ASSERT_TRUE(open.font.SetCurrentPalette(color, 0));
    }
    EXPECT_EQ(open.font.GetPaletteCount(), 4u);
    // Using the first again makes it the most recent; a fifth then drops the least recent (0x001F).
    ASSERT_TRUE(open.font.SetCurrentPalette(0xFFFF, 0));
    EXPECT_EQ(open.font.GetCurrentPalette(), first);
    ASSERT_TRUE(open.font.SetCurrentPalette(0x1234, 0));
    EXPECT_EQ(open.font.GetPaletteCount(), 4u);
    // 0xFFFF was used just before 0x1234 came in, so it must have survived at the same address.
    ASSERT_TRUE(open.font.SetCurrentPalette(0xFFFF, 0));
    EXPECT_EQ(open.font.GetCurrentPalette(), first);
    ASSERT_TRUE(open.font.SetCurrentPalette(0x07E0, 0));
    EXPECT_EQ((*open.font.GetCurrentPalette())[127], 0x07E0u);
    EXPECT_EQ(open.font.GetPaletteCount(), 4u);
    // This colour was dropped, so it is built anew. By order of use 0xF800 is now the oldest and
    // makes room, which keeps the count at 4.
    ASSERT_TRUE(open.font.SetCurrentPalette(0x001F, 0));
    EXPECT_EQ(open.font.GetPaletteCount(), 4u);
}

TEST(VXFont, PalettesOnA32BitScreenKeepTheWholeColour) {
    OpenFont open(kDejaVuSans, 12, cIVXFont::kAntialiasAgainstColor);
    ASSERT_TRUE(open.font.Init());
    vx::testing::ScreenColorStandIn screen({cVXBufferColorType::kColorTypeXRGB8888, 32});
    // Red text on blue makes two channels move in opposite directions, so a mix-up of foreground
    // and background would show. Entry 72 is the first of level 9, where red has risen to 127 and
    // blue has fallen to 128.
    ASSERT_TRUE(open.font.SetCurrentPalette(0xFFFF0000, 0xFF0000FF));
    const auto& palette = *open.font.GetCurrentPalette();
    // Level 9: red 0 + 8 * 255 / 16, blue 255 - 8 * 255 / 16 (truncating toward zero).
    EXPECT_EQ(palette[72], screen.Screen().ConvertRGBValueToNative(127, 0, 255 - 127));
}

} // namespace

namespace {

TEST(VXFont, AFontThatNeverOpenedGivesItsRendererBack) {
    auto* renderer = new cVXBufferFontRenderer();
    renderer->AddRef();
    {
        vx::fonttest::OpenFont open("/nonexistent/font.ttf");
        open.font.SetRenderer(renderer);
        EXPECT_FALSE(open.font.Init());
        // A renderer set by the caller stays in place when Init fails. Returning its reference is
        // then up to the font's destruction at the end of this block.
        EXPECT_EQ(open.font.GetRenderer(), renderer);
    }
    // The count of 2 is the test's own reference plus this one; a third would mean the font had
    // kept its own.
    EXPECT_EQ(renderer->AddRef(), 2u);
    renderer->Release();
    renderer->Release();
}

} // namespace

namespace {

TEST(VXFont, AStripThatWouldGrowBeyondItsBoundsKeepsTheGlyphWithoutPixels) {
    vx::fonttest::OpenFont open(vx::fonttest::kDejaVuSans, 12);
    ASSERT_TRUE(open.font.Init());
    auto& cache = open.font.GetMonochromeCache();
    open.font.GetCharData('a');
    const uint32_t width = cache.width;
    // The product is 2 to the power of 40, which would wrap to 0 in 32 bits. The refusal has to
    // come before the cache is touched, so its width stays the same.
    EXPECT_FALSE(open.font.ReallocateSourceData(cache, 1u << 20, 1u << 20));
    EXPECT_EQ(cache.width, width);

    cVXFont::CachedBitmapDataDetail detail;
    // This is 255 below the largest int32_t, so the rectangle itself does not overflow; it is the
    // strip needed to hold it that is far too wide.
    detail.left = 0x7FFFFF00;
    detail.right = detail.left + 4;
    detail.bottom = 4;
    const uint8_t pixels[16] = {255};
    EXPECT_FALSE(open.font.CopyGlyphToSourceData(cache, detail, 0x7FFFFF00u, 0, pixels, 4, 4, 4, 256));
    // The refused copy collapses the rectangle to nothing, so that whoever uses the entry later
    // reads no pixels outside the strip.
    EXPECT_EQ(detail.right, detail.left);
    EXPECT_EQ(detail.bottom, detail.top);
    EXPECT_EQ(cache.width, width);
}

} // namespace
