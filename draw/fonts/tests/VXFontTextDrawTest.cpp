/*
 * Checks text drawing pixel by pixel: the case list gives the font, colours, position and text,
 * and an image with the same name holds the expected result. The test reads the list, then for
 * each case unpacks the image, makes a target buffer of its size filled with the background, sets
 * up a font and draws a line or a paragraph. It then compares the two pixel sets channel by
 * channel. The colours are raw pixel values in the target's format, so they can be compared
 * directly with the stored pixels.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "FontTestSupport.h"
#include "draw/VXBuffer.h"
#include "draw/fonts/VXFont.h"

// Lines and paragraphs drawn by the font against the images that make_text_refs.py draws from FreeType's
// glyphs by the same pen rules (data/textrefs).

namespace {

// One row of the case list. The paragraph call takes right and bottom as the far edges of its
// rectangle and also uses alignment; the line call uses x and y alone.
struct RefCase {
    std::string name;
    std::string font;
    uint32_t size = 0;
    int32_t mode = 0;
    std::string format;
    bool underline = false;
    std::string kind;
    int32_t x = 0, y = 0, right = 0, bottom = 0, alignment = 0;
    uint32_t foreground = 0, background = 0;
    std::u16string text;
};

struct RefImage {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bits = 0;
    std::vector<uint32_t> pixels;
};

// Empty fields in the middle are kept but a trailing one is not: "a||b" gives three fields, while
// "a|" gives one, because getline finds nothing after the last delimiter.
std::vector<std::string> Split(const std::string& line, char delimiter) {
    std::vector<std::string> fields;
    std::stringstream stream(line);
    std::string field;
    while (std::getline(stream, field, delimiter)) {
        fields.push_back(field);
    }
    return fields;
}

std::vector<RefCase> ReadCases() {
    std::vector<RefCase> cases;
    std::stringstream stream(vx::testing::ReadFileText(vx::testing::DataPath("textrefs/cases.txt")));
    std::string line;
    while (std::getline(stream, line)) {
        const auto f = Split(line, '|');
        // Rows without exactly 15 fields are skipped silently, which lets the list hold blank
        // lines. The minimum case count in the test keeps a badly split list from passing with
        // nothing drawn.
        if (f.size() != 15) {
            continue;
        }
        RefCase c;
        c.name = f[0];
        c.font = f[1];
        c.size = uint32_t(std::stoul(f[2]));
        c.mode = std::stoi(f[3]);
        c.format = f[4];
        c.underline = f[5] == "1";
        c.kind = f[6];
        c.x = std::stoi(f[7]);
        c.y = std::stoi(f[8]);
        c.right = std::stoi(f[9]);
        c.bottom = std::stoi(f[10]);
        c.alignment = std::stoi(f[11]);
        // Colours are hexadecimal while the size and coordinates are decimal. A field that does
        // not start with a number makes stoul or stoi throw, which fails the test.
        c.foreground = uint32_t(std::stoul(f[12], nullptr, 16));
        c.background = uint32_t(std::stoul(f[13], nullptr, 16));
        // The text is stored as four hex digits per UTF-16 unit, so "00410E01" becomes U+0041 and
        // U+0E01. Fewer than four digits left at the end are ignored.
        for (size_t k = 0; k + 4 <= f[14].size(); k += 4) {
            c.text.push_back(char16_t(std::stoul(f[14].substr(k, 4), nullptr, 16)));
        }
        cases.push_back(c);
    }
    return cases;
}

// Inflates a zlib stream that holds a 16-byte header (the tag "VXTR", then width, height and bits
// per pixel) and the tightly packed pixels. Returns false for an empty file, a broken stream, a
// wrong tag or a size that does not fit the header.
bool ReadImage(const std::string& name, RefImage& image) {
    const auto packed = vx::testing::ReadFileBytes(vx::testing::DataPath("textrefs/" + name + ".ref"));
    std::vector<uint8_t> bytes(1 << 16);
    z_stream z{};
    if (packed.empty() || inflateInit(&z) != Z_OK) {
        return false;
    }
    z.next_in = const_cast<Bytef*>(packed.data());
    z.avail_in = uInt(packed.size());
    int result = Z_OK;
    // The loop ends on any result but Z_OK. A truncated file runs out of input, inflate can make
    // no more progress and returns Z_BUF_ERROR, and the check for Z_STREAM_END below then rejects
    // it.
    while (result == Z_OK) {
        if (z.total_out == bytes.size()) {
            bytes.resize(bytes.size() * 2);
        }
        // The output pointer is set again on each pass because the resize above may have moved the
        // storage.
        z.next_out = bytes.data() + z.total_out;
        z.avail_out = uInt(bytes.size() - z.total_out);
        result = inflate(&z, Z_NO_FLUSH);
    }
    bytes.resize(z.total_out);
    inflateEnd(&z);
    if (result != Z_STREAM_END || bytes.size() < 16 || std::memcmp(bytes.data(), "VXTR", 4) != 0) {
        return false;
    }
    std::memcpy(&image.width, bytes.data() + 4, 4);
    std::memcpy(&image.height, bytes.data() + 8, 4);
    std::memcpy(&image.bits, bytes.data() + 12, 4);
    const size_t bytesPerPixel = image.bits / 8;
    // Demanding the exact size keeps the pixel loop below inside the inflated bytes.
    if (bytes.size() != 16 + size_t(image.width) * image.height * bytesPerPixel) {
        return false;
    }
    image.pixels.resize(size_t(image.width) * image.height);
    for (size_t k = 0; k < image.pixels.size(); ++k) {
        // Starting from zero leaves the upper half clear for two-byte pixels: on a little-endian
        // machine the bytes 1F F8 become 0x0000F81F.
        uint32_t value = 0;
        std::memcpy(&value, bytes.data() + 16 + k * bytesPerPixel, bytesPerPixel);
        image.pixels[k] = value;
    }
    return true;
}

// The largest difference of one channel between two pixels of the format.
int32_t ChannelDifference(uint32_t a, uint32_t b, bool wide) {
    struct Field {
        int shift;
        uint32_t mask;
    };
    static constexpr Field kWide[] = {{0, 0xFF}, {8, 0xFF}, {16, 0xFF}, {24, 0xFF}};
    // Blue, green and red of RGB565. Comparing by channel matters: 0xF800 and 0xF000 are 2048
    // apart as numbers, but their reds, 31 and 30, differ by one step.
    static constexpr Field kNarrow[] = {{0, 0x1F}, {5, 0x3F}, {11, 0x1F}};
    int32_t most = 0;
    auto compare = [&](const Field& field) {
        const int32_t left = int32_t((a >> field.shift) & field.mask);
        const int32_t right = int32_t((b >> field.shift) & field.mask);
        most = std::max(most, std::abs(left - right));
    };
    if (wide) {
        for (const Field& field : kWide) {
            compare(field);
        }
    } else {
        for (const Field& field : kNarrow) {
            compare(field);
        }
    }
    return most;
}

TEST(VXFontTextDraw, LinesAndParagraphsMatchFreeTypesGlyphsPlacedByThePenRules) {
    const auto cases = ReadCases();
    // An unreadable or nearly empty list would otherwise let the loop pass without drawing enough.
    ASSERT_GE(cases.size(), 16u);
    for (const RefCase& c : cases) {
        SCOPED_TRACE(c.name);
        RefImage reference;
        ASSERT_TRUE(ReadImage(c.name, reference));
        const bool wide = c.format == "argb8888";
        cKJAutoRefCount<cVXBuffer> target(new cVXBuffer());
        // The target takes the reference's size, so one pair of loop bounds serves both images
        // below.
        ASSERT_TRUE(target->Init(reference.width, reference.height,
                                 cVXBufferColorType::Standard(wide ? cVXBufferColorType::kColorTypeARGB8888
                                                                   : cVXBufferColorType::kColorTypeRGB565)));
        target->Fill(c.background);

        cVXFont font;
        font.SetFilePath(cKJString(c.font));
        font.SetSize(c.size);
        font.SetStyle(cIVXFont::kStyleUnderline, c.underline);
        font.SetAntialiasing(c.mode == 1 ? cIVXFont::kAntialiasNone : cIVXFont::kAntialiasAgainstBackground);
        font.SetCodePage(16);
        ASSERT_TRUE(font.Init());
        // The smart pointer first gives up its raw cVXBuffer pointer, and the interface pointer is
        // taken from that. The target keeps ownership for the whole case.
        cIVXUnknown* surface = static_cast<cIVXBuffer*>(static_cast<cVXBuffer*>(target));
        if (c.kind == "line") {
            ASSERT_TRUE(font.DrawTextLine(surface, c.x, c.y, c.text.data(), uint32_t(c.text.size()),
                                          c.foreground, kDefaultFontColor, nullptr, nullptr));
        } else {
            ASSERT_TRUE(font.DrawTextParagraph(surface, cKJRect{c.x, c.y, c.right, c.bottom}, c.text.data(),
                                               uint32_t(c.text.size()), c.alignment, c.foreground,
                                               kDefaultFontColor, nullptr, nullptr));
        }

        // Without antialiasing no colours are blended, so pixels must match exactly. Blended
        // pixels may be one step off in a channel.
        const int32_t allowed = c.mode == 1 ? 0 : 1;
        int inked = 0;
        int mismatches = 0;
        for (uint32_t y = 0; y < reference.height; ++y) {
            for (uint32_t x = 0; x < reference.width; ++x) {
                const uint32_t expected = reference.pixels[size_t(y) * reference.width + x];
                const uint32_t actual = target->GetPixel(int32_t(x), int32_t(y));
                // Counts pixels of the reference, not of the drawn result, so that a blank
                // reference cannot pass by matching a blank drawing.
                inked += expected != c.background;
                // The short circuit raises the count only for a real mismatch. The first three are
                // printed, and the rest still add to the total checked below.
                if (ChannelDifference(actual, expected, wide) > allowed && ++mismatches <= 3) {
                    ADD_FAILURE() << "pixel " << x << "," << y << ": " << std::hex << actual << " instead of "
                                  << expected;
                }
            }
        }
        EXPECT_EQ(mismatches, 0);
        EXPECT_GT(inked, 40);
        font.Shutdown();
    }
}

} // namespace
