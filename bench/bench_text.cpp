// Lines of 60 characters of a 16-pixel DejaVu Sans, antialiased, drawn into a 32-bit ARGB buffer from
// glyphs already cached:
// - BM_FontDrawTextLine: cVXFont::DrawTextLine (conversion to UTF-16, the glyph infos, the buffer
//   renderer's blend) into a cVXBuffer;
// - BM_CairoShowGlyphs, its peer: cairo 1.16 cairo_show_glyphs of the same glyph indexes at the same pen
//   positions with the same FreeType face, into a cairo image surface of the same size.
// Both report glyphs per second.
#include <benchmark/benchmark.h>

#include <cairo-ft.h>
#include <cairo.h>

#include <cstdio>
#include <string>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "draw/VXBuffer.h"
#include "draw/fonts/VXFont.h"

namespace {

const char* const kFontPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr uint32_t kSize = 16;
constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 24;
const std::string kLine = "The quick brown fox jumps over the lazy dog, 0123456789 ABCD";
static_assert(sizeof("The quick brown fox jumps over the lazy dog, 0123456789 ABCD") == 61);

cVXFont* OpenFont() {
    auto* font = new cVXFont();
    font->AddRef();
    font->SetFilePath(cKJString(kFontPath));
    font->SetSize(kSize);
    font->SetCodePage(8);
    font->SetAntialiasing(cIVXFont::kAntialiasAgainstBackground);
    if (!font->Init()) {
        std::fprintf(stderr, "bench_text: %s does not open\n", kFontPath);
        std::abort();
    }
    return font;
}

void BM_FontDrawTextLine(benchmark::State& state) {
    cVXFont* font = OpenFont();
    cKJAutoRefCount<cVXBuffer> target(new cVXBuffer());
    target->Init(kWidth, kHeight, cVXBufferColorType::Standard(cVXBufferColorType::kColorTypeARGB8888));
    target->Fill(0xFFFFFFFF);
    cIVXUnknown* surface = static_cast<cIVXBuffer*>(static_cast<cVXBuffer*>(target));
    const auto length = static_cast<uint32_t>(kLine.size());
    // Warm the cache.
    font->DrawTextLine(surface, 0, 0, kLine.data(), length, 0xFF203040, kDefaultFontColor, nullptr, nullptr);
    for (auto _ : state) {
        font->DrawTextLine(surface, 0, 0, kLine.data(), length, 0xFF203040, kDefaultFontColor, nullptr,
                           nullptr);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * length);
    font->Shutdown();
    font->Release();
}
BENCHMARK(BM_FontDrawTextLine);

void BM_CairoShowGlyphs(benchmark::State& state) {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    if (FT_Init_FreeType(&library) != 0 || FT_New_Face(library, kFontPath, 0, &face) != 0) {
        state.SkipWithError("FreeType cannot open the font");
        return;
    }
    // The same glyph indexes and pen positions as the font's: origins on the baseline.
    cVXFont* font = OpenFont();
    std::vector<cairo_glyph_t> glyphs;
    int32_t pen = 0;
    const double baseline = font->GetSizeAboveBaseline();
    for (char c : kLine) {
        glyphs.push_back(
            {FT_Get_Char_Index(face, FT_ULong(static_cast<unsigned char>(c))), double(pen), baseline});
        pen += font->GetAdvanceWidth(&c, 1);
    }
    font->Shutdown();
    font->Release();

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth, kHeight);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_font_face_t* cairoFace = cairo_ft_font_face_create_for_ft_face(face, 0);
    cairo_set_font_face(cr, cairoFace);
    cairo_set_font_size(cr, kSize);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_set_font_options(cr, options);
    cairo_set_source_rgb(cr, 0x20 / 255.0, 0x30 / 255.0, 0x40 / 255.0);
    // Warm cairo's glyph cache.
    cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
    cairo_surface_flush(surface);
    for (auto _ : state) {
        cairo_show_glyphs(cr, glyphs.data(), int(glyphs.size()));
        cairo_surface_flush(surface);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * int64_t(glyphs.size()));
    if (cairo_status(cr) != CAIRO_STATUS_SUCCESS) {
        state.SkipWithError("cairo failed");
    }
    cairo_font_options_destroy(options);
    cairo_destroy(cr);
    cairo_font_face_destroy(cairoFace);
    cairo_surface_destroy(surface);
    // cairo may keep the face in its font cache until the program ends: the FreeType face stays open.
}
BENCHMARK(BM_CairoShowGlyphs);

} // namespace

BENCHMARK_MAIN();
