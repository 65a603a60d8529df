/*
 * Checks the draw library's font renderer by drawing text through a font and reading pixels back.
 * The fixture starts a draw system, registers it with the framework, asks for the renderer by
 * class and hands it to a font before that font is initialised. Drawing to memory is compared
 * pixel by pixel with the same line from a font that was given no renderer. Drawing to a target
 * that cannot be locked is judged by the glyph images on the renderer's page and by how often that
 * page was emptied.
 */
#include "draw/VXDrawFontRenderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "FontTestSupport.h"
#include "TextTestSupport.h"
#include "draw/VXBuffer.h"
#include "draw/VXDrawContext.h"
#include "draw/VXDrawContextAsBuffer.h"
#include "draw/VXDrawSystem.h"
#include "draw/fonts/VXBufferFontRenderer.h"
#include "draw/fonts/VXFont.h"
#include "framework/VXCOM.h"

namespace {

using namespace vx::fonttest;

// Opaque white, so a test can count a pixel as ink when it differs from 0xFFFFFFFF. The check is
// an EXPECT because gtest's ASSERT macros return without a value and do not compile in a function
// that returns one.
cKJAutoRefCount<cVXBuffer> White(int32_t width, int32_t height) {
    cKJAutoRefCount<cVXBuffer> buffer(new cVXBuffer());
    EXPECT_TRUE(buffer->Init(uint32_t(width), uint32_t(height),
                             cVXBufferColorType::Standard(cVXBufferColorType::kColorTypeARGB8888)));
    buffer->Fill(0xFFFFFFFF);
    return buffer;
}

// The raw pointer parameter lets an auto pointer convert at the call. The result is borrowed, so
// the caller's pointer has to stay alive while it is used.
cIVXBuffer* B(cVXBuffer* buffer) {
    return static_cast<cIVXBuffer*>(buffer);
}

// The font system's draw renderer, made by the draw library's director, with the draw system running.
class DrawFontRenderer : public ::testing::Test {
protected:
    void SetUp() override {
        system = cKJAutoRefCount<cVXDrawSystem>(new cVXDrawSystem());
        ASSERT_TRUE(system->Init());
        ASSERT_TRUE(host.framework.AddSystemService(system));
        // The call writes through a raw pointer, so the reference it hands over belongs to the
        // fixture and is given back by the Release in TearDown.
        ASSERT_TRUE(VXCOM()->GetClassObject(cVXDrawFontRenderer::kCLSID, cIVXFontRenderer::kIID,
                                            reinterpret_cast<void**>(&renderer)));
        font.SetFilePath(cKJString(kDejaVuSans));
        font.SetSize(15);
        font.SetAntialiasing(cIVXFont::kAntialiasAgainstBackground);
        font.SetRenderer(renderer);
        ASSERT_TRUE(font.Init());
    }
    void TearDown() override {
        // Runs backwards from SetUp: the font that draws through the renderer shuts down first,
        // then the renderer's reference goes, and the draw system is unregistered and stopped
        // last.
        font.Shutdown();
        renderer->Release();
        host.framework.RemoveSystemService(system);
        system->Shutdown();
    }
    // The same line drawn by a font of its own with a buffer renderer, at an offset.
    cKJAutoRefCount<cVXBuffer> Expected(int32_t width, int32_t height, int32_t x, int32_t y,
                                        const cKJRect* clip) {
        // Path, size and antialiasing repeat those of the fixture's font, and SetRenderer is left
        // out, so a differing pixel can only come from the way the line was drawn. A change to the
        // font in SetUp has to be repeated here.
        auto expected = White(width, height);
        cVXFont plain;
        plain.SetFilePath(cKJString(kDejaVuSans));
        plain.SetSize(15);
        plain.SetAntialiasing(cIVXFont::kAntialiasAgainstBackground);
        EXPECT_TRUE(plain.Init());
        EXPECT_TRUE(plain.DrawTextLine(B(expected), x, y, "Ragged text", 11, 0xFF103070, kDefaultFontColor,
                                       clip, nullptr));
        return expected;
    }

    FontFramework host;
    cKJAutoRefCount<cVXDrawSystem> system;
    cIVXFontRenderer* renderer = nullptr;
    cVXFont font;
};

TEST_F(DrawFontRenderer, AnswersItsInterfaceAndHasABufferRendererBehindIt) {
    // The downcast holds because SetUp asked for the object by this class's own kCLSID.
    auto* draw = static_cast<cVXDrawFontRenderer*>(renderer);
    ASSERT_NE(draw->GetFallback(), nullptr);
    void* out = nullptr;
    EXPECT_TRUE(draw->QueryInterface(cIVXFontRenderer::kIID, &out));
    // A query that succeeds adds a reference, which has to be given back here; the refused query
    // below leaves nothing to release.
    static_cast<cIVXFontRenderer*>(out)->Release();
    EXPECT_FALSE(draw->QueryInterface(cIVXBuffer::kIID, &out));
    EXPECT_EQ(draw->GetPageWidth(), 256u);
    // The hint replaces the page size at once: the height reads 128 with no draw in between.
    draw->SetGlyphCacheDimensionsHint(512, 128);
    EXPECT_EQ(draw->GetPageHeight(), 128u);
    EXPECT_TRUE(draw->PrepChar('a', nullptr, cKJRect{}, 0));
}

TEST_F(DrawFontRenderer, APlainBufferIsDrawnByTheBufferRenderer) {
    auto target = White(140, 30);
    EXPECT_TRUE(font.DrawTextLine(B(target), 4, 3, "Ragged text", 11, 0xFF103070, kDefaultFontColor, nullptr,
                                  nullptr));
    auto expected = Expected(140, 30, 4, 3, nullptr);
    for (int32_t y = 0; y < 30; ++y) {
        for (int32_t x = 0; x < 140; ++x) {
            ASSERT_EQ(target->GetPixel(x, y), expected->GetPixel(x, y)) << x << "," << y;
        }
    }
}

TEST_F(DrawFontRenderer, AContextOverMemoryDrawsAtItsOriginWithTheClipMoved) {
    auto target = White(150, 40);
    cKJAutoRefCount<cVXDrawContext> context(new cVXDrawContext());
    cKJAutoRefCount<cVXDrawContextAsBuffer> face(new cVXDrawContextAsBuffer());
    // The face lets the context stand where a buffer is expected, so the font can take it as its
    // drawing target.
    ASSERT_TRUE(face->Init(context, B(target)));
    // The face attaches its context to the target; the caller then moves its origin.
    face->GetContext()->OffsetAbsolute(cKJPoint{9, 6});
    const cKJRect clip{20, 0, 70, 40};
    EXPECT_TRUE(font.DrawTextLine(static_cast<cIVXBuffer*>(static_cast<cVXDrawContextAsBuffer*>(face)), 4, 3,
                                  "Ragged text", 11, 0xFF103070, kDefaultFontColor, &clip, nullptr));
    // Position and clip both shift by the origin (9, 6): the clip's left 20 becomes 29 and its
    // right 70 becomes 79, while the text moves from (4, 3) to (13, 9). The bottom of 46 lies
    // below the buffer's 40 rows, so the buffer's own edge must limit the draw as well.
    const cKJRect moved{29, 6, 79, 46};
    auto expected = Expected(150, 40, 13, 9, &moved);
    // Two blank images would also be equal, so the ink count proves that something was drawn
    // inside the clip.
    int inked = 0;
    for (int32_t y = 0; y < 40; ++y) {
        for (int32_t x = 0; x < 150; ++x) {
            ASSERT_EQ(target->GetPixel(x, y), expected->GetPixel(x, y)) << x << "," << y;
            inked += target->GetPixel(x, y) != 0xFFFFFFFF;
        }
    }
    EXPECT_GT(inked, 30);
}

TEST_F(DrawFontRenderer, FontsOfTheFontSystemGetItAsTheirDefault) {
    cKJAutoRefCount<cVXFontSys> sys(new cVXFontSys());
    sys->Init();
    sys->AddFont(cKJString(kDejaVuSans));
    // Set before the font is acquired, since the test expects the acquired font to come with this
    // renderer already in place.
    sys->SetDefaultFontRenderer(renderer);
    cIVXFont* shared = sys->FontAcquire(cKJString("DejaVu Sans"), 1, 15, 0, true);
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(shared->GetRenderer(), renderer);
    auto target = White(60, 20);
    EXPECT_TRUE(
        shared->DrawTextLine(B(target), 0, 0, "Hi", 2, 0xFF000000, kDefaultFontColor, nullptr, nullptr));
    int inked = 0;
    for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 60; ++x) {
            // Counts pixels of the full text colour and leaves out blended edge pixels.
            inked += target->GetPixel(x, y) == 0xFF000000;
        }
    }
    EXPECT_GT(inked, 20);
    // The acquired font goes back to the font system before that system shuts down.
    sys->FontRelease(shared);
    sys->Shutdown();
}

} // namespace

namespace {

// A context whose target cannot be locked as memory (a buffer without pixels gives its context no engine,
// so its draws go nowhere) takes the texture path: the glyph images land on the renderer's page.
class DrawFontRendererPage : public DrawFontRenderer {
protected:
    void SetUp() override {
        DrawFontRenderer::SetUp();
        context = cKJAutoRefCount<cVXDrawContext>(new cVXDrawContext());
        face = cKJAutoRefCount<cVXDrawContextAsBuffer>(new cVXDrawContextAsBuffer());
        // The buffer was constructed but never initialised, which is what leaves it without
        // pixels.
        ASSERT_TRUE(face->Init(context, B(empty)));
    }
    cIVXUnknown* Target() { return static_cast<cIVXBuffer*>(static_cast<cVXDrawContextAsBuffer*>(face)); }
    cVXDrawFontRenderer* Draw() { return static_cast<cVXDrawFontRenderer*>(renderer); }
    // Page pixels by value: 0 transparent, 0xFFFF full coverage.
    std::vector<uint32_t> PagePixels() {
        std::vector<uint32_t> pixels;
        cIVXBuffer* page = Draw()->GetPage();
        // Without a page the list stays empty and a loop over it checks nothing, so a test that
        // depends on the pixels should also assert the page or count ink.
        for (uint32_t y = 0; page != nullptr && y < page->Height(); ++y) {
            for (uint32_t x = 0; x < page->Width(); ++x) {
                pixels.push_back(page->GetPixel(int32_t(x), int32_t(y)));
            }
        }
        return pixels;
    }

    cKJAutoRefCount<cVXBuffer> empty{new cVXBuffer()};
    cKJAutoRefCount<cVXDrawContext> context;
    cKJAutoRefCount<cVXDrawContextAsBuffer> face;
};

TEST_F(DrawFontRendererPage, GlyphImagesAreWhiteWithTheirCoverageInAlpha) {
    EXPECT_TRUE(font.DrawTextLine(Target(), 0, 0, "abc", 3, 0xFF000000, kDefaultFontColor, nullptr, nullptr));
    EXPECT_FALSE(Draw()->IsSurfacePath());
    cIVXBuffer* page = Draw()->GetPage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Width(), 256u);
    EXPECT_EQ(page->GetColorType().colorType, cVXBufferColorType::kColorTypeARGB4444);
    int full = 0, partial = 0;
    for (uint32_t pixel : PagePixels()) {
        if (pixel != 0) {
            // In ARGB4444 the low twelve bits are the three colour channels and the top four are
            // alpha. A half covered pixel such as 0x8FFF passes, while 0x8888, with its colour
            // scaled by coverage, would fail.
            ASSERT_EQ(pixel & 0x0FFF, 0x0FFFu) << std::hex << pixel;
            full += pixel == 0xFFFF;
            partial += pixel != 0xFFFF;
        }
    }
    EXPECT_GT(full, 20);
    EXPECT_GT(partial, 5);
    // The next memory target goes the surface way again.
    auto memory = White(20, 20);
    EXPECT_TRUE(
        font.DrawTextLine(B(memory), 0, 0, "abc", 3, 0xFF000000, kDefaultFontColor, nullptr, nullptr));
    EXPECT_TRUE(Draw()->IsSurfacePath());
}

TEST_F(DrawFontRendererPage, MoreDistinctGlyphsThanThePageHoldsEmptyItOnceAndKeepTheLastOnes) {
    // At size 15 a glyph takes about 10 by 16 pixels with its gaps: a 64 by 64 page holds some 20.
    Draw()->SetGlyphCacheDimensionsHint(64, 64);
    // Read after the hint, so an emptying caused by the resize itself does not enter the
    // comparison.
    const uint32_t created = Draw()->GetFlushCount();
    // These are 33 different glyphs. With room for about 20, the page fills once, is emptied, and
    // takes the remaining 13 or so.
    const char* text = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456";
    EXPECT_TRUE(font.DrawTextLine(Target(), 0, 0, text, int32_t(strlen(text)), 0xFF000000, kDefaultFontColor,
                                  nullptr, nullptr));
    EXPECT_EQ(Draw()->GetFlushCount(), created + 1);
    // Ink left on the page shows that the glyphs placed after the emptying were kept.
    int inked = 0;
    for (uint32_t pixel : PagePixels()) {
        inked += pixel != 0;
    }
    EXPECT_GT(inked, 50);
    // Drawn again, the glyphs still on the page are drawn first and the rest need one more emptying.
    EXPECT_TRUE(font.DrawTextLine(Target(), 0, 0, text, int32_t(strlen(text)), 0xFF000000, kDefaultFontColor,
                                  nullptr, nullptr));
    EXPECT_EQ(Draw()->GetFlushCount(), created + 2);
}

TEST_F(DrawFontRendererPage, GlyphsLargerThanThePageAreRefusedAndTheDrawEnds) {
    struct Case {
        const char* name;
        uint32_t width;
        uint32_t height;
    };
    // Too narrow (the height would pass) and too low.
    for (const Case& c : {Case{"narrow", 4, 256}, Case{"low", 256, 4}}) {
        SCOPED_TRACE(c.name);
        Draw()->SetGlyphCacheDimensionsHint(c.width, c.height);
        const uint32_t created = Draw()->GetFlushCount();
        // A refused glyph is skipped and does not make the draw fail, so the call still returns
        // true.
        EXPECT_TRUE(
            font.DrawTextLine(Target(), 0, 0, "MWM", 3, 0xFF000000, kDefaultFontColor, nullptr, nullptr));
        // Emptying the page cannot make room for a glyph larger than the page, so the count must
        // not move.
        EXPECT_EQ(Draw()->GetFlushCount(), created);
        for (uint32_t pixel : PagePixels()) {
            ASSERT_EQ(pixel, 0u);
        }
    }
}

} // namespace
