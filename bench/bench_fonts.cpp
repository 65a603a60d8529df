// Glyphs of a 16-pixel DejaVu Sans, antialiased (blend mode) into a 32-bit buffer:
// - BM_FontCachedGlyphsIntoBuffer: glyphs from the font's warm strip drawn by the buffer renderer;
//   its peer BM_FreeTypeLoadAndRenderGlyphs loads and renders the same glyphs with FreeType
//   (FT_Load_Glyph, FT_Render_Glyph) and draws nothing.
// - BM_FontFirstRendering: the same glyphs rendered into an emptied cache (kit, strip, map); its peers
//   are ftbench's own render and load tests over the same glyphs and size, run once and reported as the
//   time per glyph (manual time).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "draw/VXBuffer.h"
#include "draw/fonts/VXBufferFontRenderer.h"
#include "draw/fonts/VXFont.h"

namespace {

// Compares the font classes' glyph drawing and glyph rendering with FreeType, both called directly
// and through the ftbench tool. OpenFont supplies a ready font to the two benchmarks of the font
// classes: one fills the cache first and times only the drawing, the other empties the cache in
// each iteration and times the filling. The FreeType loop opens the same file at the same size,
// and the ftbench pair replays a figure parsed from the tool's output. All of them count the
// letters of kText as items, so the results compare per glyph.
const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uint32_t kSize = 16;
// Must stay a run of characters whose first and last glyph indexes enclose exactly its own glyphs,
// since FtbenchMicroseconds passes only that range and aborts when its length differs.
const std::string kText = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// Makes cVXFont concrete by stubbing the text measuring and line drawing with zero, false or
// nothing. The benchmarks use only what the base class supplies, such as GetCharData, the cache
// and the renderer, so this font can't serve for laying out text.
class BenchFont final : public cVXFont {
public:
    uint32_t CalculateWordsToFitInWidth(const void*, uint32_t, int32_t, int32_t*, WordWrapMode) override {
        return 0;
    }
    uint32_t CalculateCharsToFitInWidth(const void*, uint32_t, int32_t, int32_t*) override { return 0; }
    uint32_t CalculateNumberOfLines(const void*, uint32_t, int32_t) override { return 0; }
    uint32_t CalculateNumberOfLines(const void*, uint32_t, int32_t, bool, bool*) override { return 0; }
    int32_t CalculateWidthOfLines(const void*, uint32_t, int32_t) override { return 0; }
    void CalculateTextArea(const void*, uint32_t, cKJRect&, bool, bool) override {}
    bool CalculateTextArea(const void*, uint32_t, cKJRect&, int32_t, int32_t, int32_t) override {
        return false;
    }
    void TextArea(const void*, uint32_t, cKJRect&) override {}
    int32_t GetStringWidth(const void*, uint32_t) override { return 0; }
    int32_t GetStringVisibleWidth(const void*, uint32_t, uint32_t&) override { return 0; }
    uint32_t FormatForEllipsis(cIVXString&, const cIVXString&, const cKJRect&, bool) override { return 0; }
    bool DrawTextLine(cIVXUnknown*, int32_t, int32_t, const void*, uint32_t, uint32_t, uint32_t,
                      const cKJRect*, cKJPoint*) override {
        return false;
    }
    bool DrawTextParagraph(cIVXUnknown*, const cKJRect&, const void*, uint32_t, int32_t, uint32_t, uint32_t,
                           const cKJRect*, cKJPoint*) override {
        return false;
    }
    uint32_t FormatForEllipsisParagraph(cIVXString&, const cIVXString&, const cKJRect&) override { return 0; }
};

// Returns a font holding one reference, which the caller must release. Path, size and antialiasing
// are set before Init, and a font that doesn't open ends the program, so callers need no null
// check.
BenchFont* OpenFont() {
    auto* font = new BenchFont();
    font->AddRef();
    font->SetFilePath(cKJString(kFontPath));
    font->SetSize(kSize);
    font->SetAntialiasing(cIVXFont::kAntialiasAgainstBackground);
    if (!font->Init()) {
        std::fprintf(stderr, "bench_fonts: %s does not open\n", kFontPath);
        std::abort();
    }
    return font;
}

void BM_FontCachedGlyphsIntoBuffer(benchmark::State& state) {
    BenchFont* font = OpenFont();
    // Fills the cache ahead of the timed loop. The glyph list built below holds raw pointers into
    // the cache's rows, so the cache must not be cleared while that list is in use.
    font->PreloadChars(kText.data(), uint32_t(kText.size()));
    auto& cache = font->GetAntialiasedCache();
    std::vector<cIVXFontRenderer::sGlyphInfo> glyphs;
    int32_t pen = 0;
    for (char character : kText) {
        const auto* detail = font->GetCharData(uint32_t(character));
        const int32_t width = detail->right - detail->left;
        const int32_t height = detail->bottom - detail->top;
        const int32_t x = pen + detail->xOffset;
        const int32_t y = 4 + detail->yOffset;
        // Pairs the target rectangle with the address of the glyph's first pixel in the strip,
        // which is top rows of stride bytes plus left. With a stride of 256, top 2 and left 10 it
        // lies 2 * 256 + 10 = 522 bytes after row0.
        glyphs.push_back({{x, y, x + width, y + height},
                          cache.row0 + size_t(detail->top) * cache.stride + size_t(detail->left),
                          cache.stride,
                          width,
                          height,
                          uint32_t(character)});
        pen += detail->advance;
    }
    auto* buffer = new cVXBuffer();
    buffer->AddRef();
    // The width comes from the final pen position, so the buffer can only be made after the layout
    // loop; 8 more pixels leave room past the last advance.
    buffer->Init(uint32_t(pen + 8), 32, {cVXBufferColorType::kColorTypeARGB8888, 32});
    cIVXFontRenderer* renderer = font->GetRenderer();
    auto* target = static_cast<cIVXUnknown*>(static_cast<cIVXBuffer*>(buffer));
    // DrawBegin and DrawEnd stand outside the loop, so only DrawChars is timed. The buffer isn't
    // cleared between iterations; each one blends over the pixels of the one before.
    renderer->DrawBegin(font, target, cIVXFontRenderer::kRenderingModeBlend);
    const uint32_t color = 0xFF102030;
    for (auto _ : state) {
        renderer->DrawChars(font, target, glyphs.data(), uint32_t(glyphs.size()),
                            cIVXFontRenderer::kRenderingModeBlend, &color, nullptr);
        benchmark::DoNotOptimize(buffer->GetColorSurfaceBits());
        benchmark::ClobberMemory();
    }
    renderer->DrawEnd(font, target, cIVXFontRenderer::kRenderingModeBlend);
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kText.size()));
    buffer->Release();
    font->Release();
}
BENCHMARK(BM_FontCachedGlyphsIntoBuffer);

void BM_FreeTypeLoadAndRenderGlyphs(benchmark::State& state) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&library);
    FT_New_Face(library, kFontPath, 0, &face);
    // FreeType takes sizes in 1/64 point, and at 72 dpi a point is one pixel: 16 * 64 = 1024 gives
    // 16 pixels.
    FT_Set_Char_Size(face, kSize * 64, kSize * 64, 72, 72);
    std::vector<FT_UInt> indexes;
    for (char character : kText) {
        // Indexes are looked up beforehand, which keeps the character map out of the timed loop.
        indexes.push_back(FT_Get_Char_Index(face, FT_ULong(character)));
    }
    for (auto _ : state) {
        for (FT_UInt index : indexes) {
            // Each load overwrites the face's single glyph slot, so nothing is kept from one glyph
            // to the next and every pass does the full work again.
            FT_Load_Glyph(face, index, FT_LOAD_TARGET_NORMAL);
            FT_Render_Glyph(face->glyph, FT_RENDER_MODE_NORMAL);
            benchmark::DoNotOptimize(face->glyph->bitmap.buffer);
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kText.size()));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
}
BENCHMARK(BM_FreeTypeLoadAndRenderGlyphs);

void BM_FontFirstRendering(benchmark::State& state) {
    BenchFont* font = OpenFont();
    for (auto _ : state) {
        // Without this, only the first iteration would render and the rest would find their glyphs
        // in the cache. The clearing itself is timed too.
        font->GetAntialiasedCache().Clear();
        for (char character : kText) {
            benchmark::DoNotOptimize(font->GetCharData(uint32_t(character)));
        }
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kText.size()));
    font->Release();
}
BENCHMARK(BM_FontFirstRendering);

// ftbench's time per glyph for one test over the glyphs of kText (contiguous indexes in this font).
double FtbenchMicroseconds(char test) {
    // The face is opened only to turn the first and last letters into glyph indexes for ftbench's
    // -i range.
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    FT_Init_FreeType(&library);
    FT_New_Face(library, kFontPath, 0, &face);
    const FT_UInt first = FT_Get_Char_Index(face, FT_ULong(kText.front()));
    const FT_UInt last = FT_Get_Char_Index(face, FT_ULong(kText.back()));
    FT_Done_Face(face);
    FT_Done_FreeType(library);
    // For test 'c' and indexes 36 to 61 this gives "ftbench -b c -s 16 -t 2 -i 36-61" and the font
    // path. Error output joins the pipe, so it is read here and not printed among the results.
    const std::string command = "ftbench -b " + std::string(1, test) + " -s " + std::to_string(kSize) +
                                " -t 2 -i " + std::to_string(first) + "-" + std::to_string(last) + " " +
                                kFontPath + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    double microseconds = -1;
    char line[256];
    while (pipe != nullptr && std::fgets(line, sizeof(line), pipe) != nullptr) {
        char name[64];
        double value = 0;
        // Takes lines that open with a word and a number; if several do, the last one wins.
        if (std::sscanf(line, " %63s %lf us/op", name, &value) == 2) {
            microseconds = value;
        }
    }
    // The starting value of -1 survives when no line matched, so it counts as a failure here.
    // pclose runs only for an opened pipe and also reports a failed command. The last test makes
    // sure the index range is as long as kText, for example 61 - 36 + 1 = 26.
    if (pipe == nullptr || pclose(pipe) != 0 || microseconds <= 0 || last - first + 1 != kText.size()) {
        std::fprintf(stderr, "bench_fonts: ftbench (freetype2-demos) did not run\n");
        std::abort();
    }
    return microseconds;
}

void BM_FtbenchRenderTest(benchmark::State& state) {
    // Holds seconds for one pass over all the letters: 2 us per glyph becomes 2e-6 * 26 = 52e-6.
    // Counting 26 items per iteration below brings the rate back to single glyphs.
    const double perGlyph = FtbenchMicroseconds('c') * 1e-6 * double(kText.size());
    for (auto _ : state) {
        state.SetIterationTime(perGlyph);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kText.size()));
}
// Manual time makes the library use the value from SetIterationTime. The fixed count avoids trial
// runs that would start ftbench again, and more iterations would only repeat the same figure.
BENCHMARK(BM_FtbenchRenderTest)->UseManualTime()->Iterations(3);

void BM_FtbenchLoadTest(benchmark::State& state) {
    // Converted to seconds per pass like the render test, so both can be read side by side.
    const double perGlyph = FtbenchMicroseconds('a') * 1e-6 * double(kText.size());
    for (auto _ : state) {
        state.SetIterationTime(perGlyph);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(kText.size()));
}
BENCHMARK(BM_FtbenchLoadTest)->UseManualTime()->Iterations(3);

} // namespace

BENCHMARK_MAIN();
