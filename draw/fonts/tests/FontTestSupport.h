/*
 * Supplies the font tests with font paths, altered copies of font files and a concrete font class.
 * Scrambled and AsPFB turn plain font bytes into the two wrapped forms the readers must undo, and
 * WriteBytes puts the result on disk for a test to open. OpenFont sets up a TestFont in one step
 * and shuts it down at the end of the scope. Everything is inline, so several test sources can
 * include the header.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "draw/fonts/VXFont.h"
#include "testing/VXTestData.h"
#include "testing/VXTestFiles.h"

namespace vx::fonttest {

// Fonts of Debian packages (see scripts/packages.txt) and the tiny ones of tests/data.
inline const std::string kDejaVuSans = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
inline const std::string kDejaVuMono = "/usr/share/fonts/truetype/dejavu/DejaVuSansMono.ttf";
inline const std::string kLiberationSans = "/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf";
inline const std::string kNimbusRoman = "/usr/share/fonts/type1/urw-base35/NimbusRoman-Regular.t1";
inline const std::string kGaruda = "/usr/share/fonts/truetype/tlwg/Garuda.ttf";
inline const std::string kIPAGothic = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
// As functions, these resolve the data path when a test asks for it and not during static
// initialisation, where the order across sources is not fixed.
inline std::string StyledTTF() {
    return vx::testing::DataPath("styled.ttf");
}
inline std::string TinyOTF() {
    return vx::testing::DataPath("tiny.otf");
}
inline std::string TinyCFF() {
    return vx::testing::DataPath("tiny.cff");
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    // Built from a range, so the string keeps zero bytes and its full length; building it from a
    // char pointer would stop at the first zero.
    vx::testing::WriteFileText(path, std::string(bytes.begin(), bytes.end()));
}

// A copy of `payload` behind a 9-byte header whose first `scrambled` bytes are exclusive-or `key`.
inline std::vector<uint8_t> Scrambled(const std::vector<uint8_t>& payload, uint32_t scrambled, uint8_t key) {
    // The header is the four magic bytes, the scrambled length with its high byte first, and the
    // key. A length of 4000, or 0x0FA0, is stored as 00 00 0F A0.
    std::vector<uint8_t> file = {'Q',
                                 'D',
                                 'F',
                                 'N',
                                 uint8_t(scrambled >> 24),
                                 uint8_t(scrambled >> 16),
                                 uint8_t(scrambled >> 8),
                                 uint8_t(scrambled),
                                 key};
    for (size_t k = 0; k < payload.size(); ++k) {
        // The index counts from the start of the payload, so the header itself stays readable. A
        // length beyond the payload scrambles all of it, while the header still carries the larger
        // number.
        file.push_back(k < scrambled ? uint8_t(payload[k] ^ key) : payload[k]);
    }
    return file;
}

// The plain Type 1 font in PC segments: the clear text up to eexec, the binary part, the zeros trailer.
inline std::vector<uint8_t> AsPFB(const std::vector<uint8_t>& font) {
    const std::string text(font.begin(), font.end());
    // The font must contain both "eexec" and "cleartomark", since neither search result is
    // checked. The first "eexec" ends the clear text.
    size_t binary = text.find("eexec");
    binary += 5;
    // The line end after the word belongs to the clear text, so the binary segment starts at the
    // first encrypted byte.
    while (text[binary] == '\r' || text[binary] == '\n') {
        ++binary;
    }
    size_t trailer = text.rfind("cleartomark");
    // Walks back from the last "cleartomark" over the zeros and line ends before it, so that they
    // land in the closing text segment. The bound keeps the walk from entering the clear text.
    while (trailer > binary &&
           (text[trailer - 1] == '0' || text[trailer - 1] == '\r' || text[trailer - 1] == '\n')) {
        --trailer;
    }
    std::vector<uint8_t> out;
    // Writes 0x80, the type and the length with its low byte first, then the bytes themselves. A
    // size of 0x1234 is stored as 34 12 00 00.
    auto segment = [&](uint8_t type, size_t from, size_t to) {
        const uint32_t size = uint32_t(to - from);
        out.insert(out.end(),
                   {0x80, type, uint8_t(size), uint8_t(size >> 8), uint8_t(size >> 16), uint8_t(size >> 24)});
        out.insert(out.end(), font.begin() + long(from), font.begin() + long(to));
    };
    // The three ranges meet without a gap or overlap, so taking the headers out again gives back
    // exactly the input font.
    segment(1, 0, binary);
    segment(2, binary, trailer);
    segment(1, trailer, font.size());
    // The end marker has a type but no length and no data.
    out.insert(out.end(), {0x80, 3});
    return out;
}

// cVXFont with the layout operations that another class completes; these answer nothing.
class TestFont final : public cVXFont {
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

// A font on the stack: opened at a size, shut down when it goes.
struct OpenFont {
    TestFont font;
    explicit OpenFont(const std::string& path, uint32_t size = 16,
                      int32_t antialiasing = cIVXFont::kAntialiasNone, uint32_t style = 0) {
        font.SetFilePath(cKJString(path));
        font.SetSize(size);
        font.SetStyle(style, true);
        font.SetAntialiasing(antialiasing);
    }
    // Runs before the member `font` is destroyed, so the font is shut down while it is still a
    // complete object.
    ~OpenFont() { font.Shutdown(); }
};

} // namespace vx::fonttest
