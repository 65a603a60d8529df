/*
 * Checks the host's font look-up and measuring against sources that do not go through that code.
 * The fc-match tool says which file a family should lead to, and a small reader here takes the
 * design measures straight from the font file. The look-up tests compare the face found with
 * fc-match's answer; the measuring test passes a found face to MeasureHostFont and works out the
 * same numbers from the file. The machine needs fc-match and the Liberation and DejaVu fonts.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "host/VXHostFont.h"

namespace {

// What fontconfig's own tool picks for a family: the oracle for the look-up.
std::string FcMatchFile(const std::string& family) {
    // The format prints the bare path without a line end, so the output can be compared as it is.
    // Error text is dropped, and a missing tool yields an empty string.
    const std::string command = "fc-match -f '%{file}' '" + family + "' 2>/dev/null";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        size_t got;
        while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0)
            output.append(buffer, got);
        pclose(pipe);
    }
    return output;
}

// Reads four bytes, highest first: 00 01 00 00 gives 65536. at() throws on a file that is too
// short instead of reading past its end.
uint32_t Big32(const std::vector<uint8_t>& data, size_t at) {
    return (uint32_t{data.at(at)} << 24) | (uint32_t{data.at(at + 1)} << 16) | (uint32_t{data.at(at + 2)} << 8) |
           data.at(at + 3);
}
// The cast keeps the sign: FF 38 gives -200, as a descender needs. Callers cast unsigned fields
// back to uint16_t.
int32_t Big16(const std::vector<uint8_t>& data, size_t at) {
    return static_cast<int16_t>((data.at(at) << 8) | data.at(at + 1));
}

// The design measures a TrueType file states in its "head" and "hhea" tables, read without FreeType.
struct DesignMetrics {
    int32_t unitsPerEm = 0;
    int32_t ascender = 0;
    int32_t descender = 0;
    int32_t advanceWidthMax = 0;
};

DesignMetrics ReadDesignMetrics(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DesignMetrics metrics;
    const size_t tables = static_cast<size_t>(Big16(data, 4));
    for (size_t i = 0; i < tables; ++i) {
        // Table records of 16 bytes follow a 12-byte header, so the third (i = 2) starts at 12 +
        // 32 = 44. Its tag comes first and the table's offset 8 bytes in. This holds for a file
        // with a single font; a collection starts differently.
        const size_t record = 12 + i * 16;
        const std::string tag(data.begin() + static_cast<long>(record), data.begin() + static_cast<long>(record) + 4);
        const size_t offset = Big32(data, record + 8);
        if (tag == "head")
            metrics.unitsPerEm = static_cast<uint16_t>(Big16(data, offset + 18));
        if (tag == "hhea") {
            metrics.ascender = Big16(data, offset + 4);
            metrics.descender = Big16(data, offset + 6);
            metrics.advanceWidthMax = static_cast<uint16_t>(Big16(data, offset + 10));
        }
    }
    return metrics;
}

TEST(VXHostFontTest, MacNamesFindTheirDebianStandIns) {
    struct Case {
        const char* name;
        const char* family;
    };
    for (const Case& c : {Case{"Arial", "Liberation Sans"}, Case{"arial", "Liberation Sans"},
                          Case{"Monaco", "DejaVu Sans Mono"}, Case{"DejaVu Sans", "DejaVu Sans"}}) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vx::host::HostFontFamilyFor(c.name), c.family);
        vx::host::FontFace face;
        ASSERT_TRUE(vx::host::FindHostFont(c.name, false, false, &face));
        EXPECT_EQ(face.family, c.family);
        const std::string expected = FcMatchFile(c.family);
        // Tells a missing tool apart from a look-up that found the wrong file.
        ASSERT_FALSE(expected.empty()) << "fc-match is missing";
        EXPECT_EQ(face.file, expected);
    }
}

TEST(VXHostFontTest, BoldAndItalicFindTheirOwnFiles) {
    vx::host::FontFace regular;
    vx::host::FontFace boldItalic;
    ASSERT_TRUE(vx::host::FindHostFont("Arial", false, false, &regular));
    ASSERT_TRUE(vx::host::FindHostFont("Arial", true, true, &boldItalic));
    // The style is added to the family as part of fontconfig's pattern, so fc-match chooses among
    // bold italic files.
    EXPECT_EQ(boldItalic.file, FcMatchFile("Liberation Sans:bold:italic"));
    EXPECT_NE(boldItalic.file, regular.file);
}

TEST(VXHostFontTest, AFamilyNothingInstalledHasIsNotFound) {
    // fontconfig always offers some fallback; that must not count as the family.
    vx::host::FontFace face;
    EXPECT_FALSE(vx::host::FindHostFont("No Such Family Anywhere", false, false, &face));
    EXPECT_FALSE(vx::host::FindHostFont("", false, false, &face));
}

TEST(VXHostFontTest, MeasuresFollowTheDesignUnits) {
    for (const char* name : {"Arial", "Monaco"}) {
        SCOPED_TRACE(name);
        vx::host::FontFace face;
        ASSERT_TRUE(vx::host::FindHostFont(name, false, false, &face));
        const DesignMetrics design = ReadDesignMetrics(face.file);
        // Stays 0 if no "head" table was found; the scale below divides by it.
        ASSERT_GT(design.unitsPerEm, 0);
        for (int32_t points : {9, 12, 24}) {
            vx::host::FontMetrics metrics;
            ASSERT_TRUE(vx::host::MeasureHostFont(face, points, &metrics));
            // Pixels per design unit, one point counting as one pixel. With 2048 units to the em,
            // an ascender of 1854 at 12 points is 10.86, and the ascent becomes 11.
            const double scale = static_cast<double>(points) / design.unitsPerEm;
            // Ascent and descent round up so that no part is cut off, while the widest advance
            // goes to the nearest whole. The 1e-9 keeps a product such as 9.0000000001, whole but
            // for floating-point error, from becoming 10.
            EXPECT_EQ(metrics.ascent, static_cast<int32_t>(std::ceil(design.ascender * scale - 1e-9)));
            EXPECT_EQ(metrics.descent, static_cast<int32_t>(std::ceil(-design.descender * scale - 1e-9)));
            EXPECT_EQ(metrics.widestAdvance, static_cast<int32_t>(std::lround(design.advanceWidthMax * scale)));
        }
    }
}

TEST(VXHostFontTest, MeasuringRefusesBadSizesAndFiles) {
    vx::host::FontFace face;
    ASSERT_TRUE(vx::host::FindHostFont("Arial", false, false, &face));
    vx::host::FontMetrics metrics;
    EXPECT_FALSE(vx::host::MeasureHostFont(face, 0, &metrics));
    EXPECT_FALSE(vx::host::MeasureHostFont(face, -12, &metrics));
    // The size used with this face is valid, so the refusal must come from the file.
    vx::host::FontFace missing{"Liberation Sans", "/nonexistent/font.ttf", 0};
    EXPECT_FALSE(vx::host::MeasureHostFont(missing, 12, &metrics));
}

} // namespace
