// Font files as the font system meets them: raw or behind the scrambled "QDFN" header. Each input is
// written to a file, opened by the font data (kind, names, style bits, PostScript names) and by a font,
// which caches a few glyphs in both the monochrome and the antialiased strip.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "draw/fonts/FontFusionFontData.h"
#include "draw/fonts/VXFont.h"

namespace {

// A font without its layout operations, which this target does not reach.
class FuzzFont final : public cVXFont {
public:
    // These overrides return zero or false, or do nothing, and leave their output parameters
    // unwritten.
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

// The process id keeps parallel fuzzing processes from overwriting each other's file, while runs
// within one process reuse the same path.
const std::string& FontPath() {
    static const std::string path = "/tmp/font_fuzz_" + std::to_string(getpid()) + ".font";
    return path;
}

} // namespace

// Writes the input to the file first, because both the font data and the fonts below are given a
// path rather than bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs above 1 MiB (1,048,576 bytes) are skipped before any file is written.
    if (size > (1 << 20)) {
        return 0;
    }
    // Mode wb truncates the file, so a short input keeps no tail from a longer earlier one.
    FILE* out = std::fopen(FontPath().c_str(), "wb");
    if (out == nullptr) {
        return 0;
    }
    std::fwrite(data, 1, size, out);
    // Closing flushes the buffered bytes, which must happen before anything opens the path.
    std::fclose(out);

    FontFusionFontData data_;
    // Names, style flags and glyph indexes are queried only after Init accepts the file.
    if (data_.Init(cKJString(FontPath()))) {
        cKJString name;
        for (int32_t id : {1, 2, 4}) {
            data_.GetNameString(name, id);
        }
        data_.GetStyleFlags();
        // Both lookups are outside ASCII: a right single quotation mark and a Cyrillic capital
        // letter.
        data_.GetPostscriptGlyphIndexFromUnicode(0x2019);
        data_.GetPostscriptGlyphIndexFromUnicode(0x0416);
    }

    // Each mode gets its own font object, so no glyphs cached by the first pass serve the second.
    for (int32_t antialiasing : {cIVXFont::kAntialiasNone, cIVXFont::kAntialiasAgainstBackground}) {
        auto* font = new FuzzFont();
        font->AddRef();
        font->SetFilePath(cKJString(FontPath()));
        // Input length parity picks the size, 11 for odd and 24 for even, so both passes over an
        // input use the same one.
        font->SetSize(size % 2 ? 11 : 24);
        // Size, style and antialiasing are all set before Init; the underline argument is true
        // only on the antialiased pass.
        font->SetStyle(cIVXFont::kStyleUnderline, antialiasing != cIVXFont::kAntialiasNone);
        font->SetAntialiasing(antialiasing);
        if (font->Init()) {
            // The characters cover Latin, a plain space, Cyrillic, punctuation, Thai and a
            // zero-width space.
            for (uint32_t character : {0x41u, 0x67u, 0x20u, 0x416u, 0x2019u, 0xE01u, 0x200Bu}) {
                font->GetCharData(character);
            }
            // 874 is the Windows Thai code page, matching the Thai letter 0xE01 above.
            font->IsCodePageAvailable(874);
        }
        // Balances the AddRef above and runs whether or not Init succeeded.
        font->Release();
    }
    return 0;
}
