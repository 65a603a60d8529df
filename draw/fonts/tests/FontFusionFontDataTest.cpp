/*
 * Opens TrueType, OpenType CFF, bare CFF and Type 1 fonts through FontFusionFontData and checks
 * their kind, flags, names, glyph lookup and pixels. Expected results come from three sources:
 * tables in the tests, a second font object opened from another form of the same font, and
 * FreeType called directly for glyph names. Files that do not exist on disk as needed are derived
 * from installed fonts and written to a temporary directory. Init comes first in each path, then
 * NewTransformation to set a size, then RenderGlyph. The in-memory size limit is static state
 * shared by all font objects, so the tests change it through a scope guard.
 */
#include "draw/fonts/FontFusionFontData.h"

#include <gtest/gtest.h>

#include <optional>

#include <ft2build.h>
#include FT_FREETYPE_H

#include "FontTestSupport.h"
#include "testing/VXTempHome.h"

namespace {

using namespace vx::fonttest;
using vx::testing::ReadFileBytes;

// FreeType on its own, as the oracle of glyph names.
class Oracle {
public:
    // A failed open leaves a null face, which the other members test, so a bad path shows up as an
    // empty glyph name instead of a crash.
    explicit Oracle(const std::string& path) {
        FT_Init_FreeType(&mLibrary);
        if (FT_New_Face(mLibrary, path.c_str(), 0, &mFace) != 0) {
            mFace = nullptr;
        }
    }
    // The face has to go first: FT_Done_FreeType also destroys the faces still open in the
    // library, and a later FT_Done_Face would touch freed memory.
    ~Oracle() {
        if (mFace != nullptr) {
            FT_Done_Face(mFace);
        }
        FT_Done_FreeType(mLibrary);
    }
    // FreeType cuts names to the buffer and ends them with a zero. A missing face or an error
    // gives an empty string, which equals none of the names the tests expect.
    std::string GlyphName(uint32_t glyph) {
        char name[64] = {};
        return mFace != nullptr && FT_Get_Glyph_Name(mFace, glyph, name, sizeof(name)) == 0 ? name : "";
    }

private:
    FT_Library mLibrary = nullptr;
    FT_Face mFace = nullptr;
};

// Every sfnt and CFF font read through the file while it lives.
struct ThroughTheFile {
    ThroughTheFile() { FontFusionFontData::SetLargestFontInMemory(0); }
    // Puts back the default constant and not the value found on entry, so two of these guards must
    // not overlap.
    ~ThroughTheFile() {
        FontFusionFontData::SetLargestFontInMemory(FontFusionFontData::kDefaultLargestFontInMemory);
    }
};

// Draws one character at 19 by 19, given as 16.16 fixed point, and returns a copy of the rows plus
// one byte of advance, so a single vector comparison covers both. The checks are EXPECT because
// gtest's ASSERT macros need a function that returns void.
std::vector<uint8_t> Rendered(FontFusionFontData& data, uint16_t character) {
    FontFusionFontData::sMetrics metrics;
    EXPECT_TRUE(data.NewTransformation(19 << 16, 19 << 16, metrics));
    FontFusionFontData::sGlyphBitmap bitmap;
    EXPECT_TRUE(
        data.RenderGlyph(data.GetGlyphIndex(character), FontFusionFontData::kGreyLevelCoverage, bitmap));
    std::vector<uint8_t> bytes(bitmap.bits, bitmap.bits + size_t(bitmap.rowBytes) * size_t(bitmap.height));
    // The shift drops the fraction of the 16.16 advance: 0x000D8000, which is 13.5, is stored as
    // 13.
    bytes.push_back(uint8_t(bitmap.advance >> 16));
    return bytes;
}

TEST(FontFusionFontData, FontsReadThroughTheFileRenderAsInMemory) {
    vx::testing::TempDir dir;
    // The first 4000 payload bytes are scrambled, so reads through the file have to unscramble on
    // the way as well.
    WriteBytes(dir / "dejavu.qdf", Scrambled(ReadFileBytes(kDejaVuSans), 4000, 0x99));
    for (const std::string& path : {kDejaVuSans, dir / "dejavu.qdf", TinyOTF(), TinyCFF(), kIPAGothic}) {
        SCOPED_TRACE(path);
        FontFusionFontData inMemory;
        ASSERT_TRUE(inMemory.Init(cKJString(path)));
        // Rendered before the guard below exists, so this font is opened under the default limit.
        // Moving the guard up would compare streaming with itself.
        const auto expected = Rendered(inMemory, 'A');
        // Declared before `streamed` and therefore destroyed after it, so the limit stays at 0 for
        // the whole life of the streamed font.
        ThroughTheFile file;
        FontFusionFontData streamed;
        ASSERT_TRUE(streamed.Init(cKJString(path)));
        EXPECT_EQ(Rendered(streamed, 'A'), expected);
    }
}

TEST(FontFusionFontData, OpensEachKindOfFontFile) {
    vx::testing::TempDir dir;
    WriteBytes(dir / "nimbus.pfb", AsPFB(ReadFileBytes(kNimbusRoman)));
    struct Case {
        std::string path;
        FontFusionFontData::eKind kind;
        uint16_t flags;
    };
    // Nimbus appears both plain and in PC segments and must report the same kind and flags. The
    // flags follow the container: both sfnt kinds, TrueType and OpenType CFF, share 138, while
    // Type 1 and bare CFF share 11.
    const Case cases[] = {
        {kDejaVuSans, FontFusionFontData::kKindTrueType, 138},
        {kNimbusRoman, FontFusionFontData::kKindType1, 11},
        {dir / "nimbus.pfb", FontFusionFontData::kKindType1, 11},
        {TinyCFF(), FontFusionFontData::kKindCFF, 11},
        {TinyOTF(), FontFusionFontData::kKindOpenTypeCFF, 138},
        {kIPAGothic, FontFusionFontData::kKindTrueType, 138},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FontFusionFontData data;
        ASSERT_TRUE(data.Init(cKJString(c.path)));
        EXPECT_TRUE(data.HasScaler());
        EXPECT_EQ(data.Kind(), c.kind);
        EXPECT_EQ(data.RenderFlags(), c.flags);
        EXPECT_NE(data.GetGlyphIndex('A'), 0u);
    }
}

// Both files hold the same font data, so a difference in pixels or advance can come only from the
// handling of the segment headers.
TEST(FontFusionFontData, APCType1FontAndItsPlainFormHaveTheSameGlyphs) {
    vx::testing::TempDir dir;
    WriteBytes(dir / "nimbus.pfb", AsPFB(ReadFileBytes(kNimbusRoman)));
    FontFusionFontData plain;
    FontFusionFontData segmented;
    ASSERT_TRUE(plain.Init(cKJString(kNimbusRoman)));
    ASSERT_TRUE(segmented.Init(cKJString(dir / "nimbus.pfb")));
    FontFusionFontData::sMetrics metrics;
    ASSERT_TRUE(plain.NewTransformation(20 << 16, 20 << 16, metrics));
    ASSERT_TRUE(segmented.NewTransformation(20 << 16, 20 << 16, metrics));
    // Each font looks up its own glyph index, so the test asks for equal pictures and not for
    // equal glyph numbering.
    for (uint16_t c : {u'a', u'Q', u'&'}) {
        FontFusionFontData::sGlyphBitmap one;
        FontFusionFontData::sGlyphBitmap two;
        ASSERT_TRUE(plain.RenderGlyph(plain.GetGlyphIndex(c), 3, one));
        // Copied before the second render, so the comparison does not depend on how long a
        // bitmap's `bits` stay valid.
        std::vector<uint8_t> first(one.bits, one.bits + size_t(one.rowBytes) * one.height);
        ASSERT_TRUE(segmented.RenderGlyph(segmented.GetGlyphIndex(c), 3, two));
        EXPECT_EQ(std::vector<uint8_t>(two.bits, two.bits + size_t(two.rowBytes) * two.height), first);
        EXPECT_EQ(one.advance, two.advance);
    }
}

TEST(FontFusionFontData, FamilyAndStyleNamesLoseTheirStyleWords) {
    struct Case {
        std::string path;
        int32_t id;
        const char* expected;
    };
    // The styled font shows the difference between the names: its full name keeps all the style
    // words, its family is cut to "Times" and its style to "Bold".
    const Case cases[] = {
        {StyledTTF(), FontFusionFontData::kNameFamily, "Times"},
        {StyledTTF(), FontFusionFontData::kNameStyle, "Bold"},
        {StyledTTF(), FontFusionFontData::kNameFull, "Times Italic Condensed Bold"},
        {kLiberationSans, FontFusionFontData::kNameStyle, "Regular"},
        {kLiberationSans, FontFusionFontData::kNameFamily, "Liberation Sans"},
        {kNimbusRoman, FontFusionFontData::kNameFamily, "Nimbus Roman"},
        {TinyCFF(), FontFusionFontData::kNameFamily, "Tiny CFF"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path + " " + std::to_string(c.id));
        FontFusionFontData data;
        ASSERT_TRUE(data.Init(cKJString(c.path)));
        // Starting from a non-empty string proves that the name replaces the old text and is not
        // appended to it.
        cKJString name("old");
        EXPECT_TRUE(data.GetNameString(name, c.id));
        EXPECT_EQ(std::string(name), c.expected);
    }
    // A font that was never opened reports failure and must leave the caller's string alone.
    FontFusionFontData closed;
    cKJString name("unchanged");
    EXPECT_FALSE(closed.GetNameString(name, 1));
    EXPECT_EQ(std::string(name), "unchanged");
}

TEST(FontFusionFontData, StyleFlagsComeFromTheStyleBitsAndTheStyleName) {
    struct Case {
        std::string path;
        int32_t flags;
    };
    // The cases fix the bits: 1 is bold, 2 is italic or oblique, and BoldOblique gives both, 3.
    const Case cases[] = {
        {kDejaVuSans, 0},
        {"/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf", 3},
        {"/usr/share/fonts/truetype/liberation2/LiberationSerif-Italic.ttf", 2},
        // Its style bits say regular; its style name says bold.
        {StyledTTF(), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        FontFusionFontData data;
        ASSERT_TRUE(data.Init(cKJString(c.path)));
        EXPECT_EQ(data.GetStyleFlags(), c.flags);
    }
    // Without an open font the answer is 0, the same as for a regular face.
    EXPECT_EQ(FontFusionFontData().GetStyleFlags(), 0);
}

TEST(FontFusionFontData, PostscriptNamesReachType1AndBareCFFGlyphs) {
    FontFusionFontData type1;
    ASSERT_TRUE(type1.Init(cKJString(kNimbusRoman)));
    Oracle nimbus(kNimbusRoman);
    // Index 0 means no glyph. The index itself depends on the glyph order of the font, so the test
    // asks FreeType for the name at that index and compares the name.
    const uint32_t quote = type1.GetPostscriptGlyphIndexFromUnicode(0x2019);
    ASSERT_NE(quote, 0u);
    EXPECT_EQ(nimbus.GlyphName(quote), "quoteright");
    EXPECT_EQ(nimbus.GlyphName(type1.GetPostscriptGlyphIndexFromUnicode(0x00B7)), "periodcentered");
    EXPECT_EQ(nimbus.GlyphName(type1.GetPostscriptGlyphIndexFromUnicode(0xFB01)), "fi");
    // Nimbus has no glyph for this Cyrillic letter, so the lookup ends at 0 and does not fall back
    // to some other glyph.
    EXPECT_EQ(type1.GetPostscriptGlyphIndexFromUnicode(0x0416), 0u);

    FontFusionFontData cff;
    ASSERT_TRUE(cff.Init(cKJString(TinyCFF())));
    Oracle tiny(TinyCFF());
    // PostscriptName has no entry for 0x0416, as the last check of this test shows, yet the glyph
    // is found under its "uni0416" name, formed from the four hex digits of the code.
    const uint32_t zhe = cff.GetPostscriptGlyphIndexFromUnicode(0x0416);
    ASSERT_NE(zhe, 0u);
    EXPECT_EQ(tiny.GlyphName(zhe), "uni0416");
    // Asking twice must give the same index, whether the second answer is searched for again or
    // remembered.
    EXPECT_EQ(cff.GetPostscriptGlyphIndexFromUnicode(0x0416), zhe);

    EXPECT_STREQ(FontFusionFontData::PostscriptName(0x0027), "quotesingle");
    EXPECT_STREQ(FontFusionFontData::PostscriptName(0x03A5), "Upsilon");
    EXPECT_STREQ(FontFusionFontData::PostscriptName(0x0326), "commaaccent");
    EXPECT_EQ(FontFusionFontData::PostscriptName(0x0416), nullptr);
}

TEST(FontFusionFontData, ScrambledFontsOpenLikeTheirPlainCopies) {
    vx::testing::TempDir dir;
    // Both prefixes cover the start of the font, where its type is recognised, so Init succeeds
    // only if the bytes are unscrambled before detection. The lengths and keys differ to show that
    // both are taken from the header.
    WriteBytes(dir / "dejavu.qdf", Scrambled(ReadFileBytes(kDejaVuSans), 5000, 0xA7));
    WriteBytes(dir / "nimbus.qdf", Scrambled(ReadFileBytes(kNimbusRoman), 300, 0x3C));
    for (const auto& [plainPath, scrambledPath] :
         {std::pair{kDejaVuSans, dir / "dejavu.qdf"}, std::pair{kNimbusRoman, dir / "nimbus.qdf"}}) {
        SCOPED_TRACE(scrambledPath);
        FontFusionFontData plain;
        FontFusionFontData scrambled;
        ASSERT_TRUE(plain.Init(cKJString(plainPath)));
        ASSERT_TRUE(scrambled.Init(cKJString(scrambledPath)));
        EXPECT_EQ(scrambled.Kind(), plain.Kind());
        cKJString one;
        cKJString two;
        plain.GetNameString(one, 1);
        scrambled.GetNameString(two, 1);
        EXPECT_EQ(std::string(one), std::string(two));
    }
}

TEST(FontFusionFontData, TruncatedAndHostileFilesFailInit) {
    vx::testing::TempDir dir;
    const auto dejavu = ReadFileBytes(kDejaVuSans);
    const auto nimbus = ReadFileBytes(kNimbusRoman);
    auto pfb = AsPFB(nimbus);
    auto longSegment = pfb;
    // Bytes 2 to 5 of a segment header are its length, low byte first. With byte 5 still 0 this
    // makes 0x7FFFFF, or 8388607 bytes, far more than the file holds.
    longSegment[2] = 0xFF;
    longSegment[3] = 0xFF;
    longSegment[4] = 0x7F;
    auto badSegment = pfb;
    // Byte 1 is the segment type; the files built here use 1, 2 and 3.
    badSegment[1] = 9;
    // A 12-byte sfnt header with version 1.0 and a table count of 0xFFFF, with no table directory
    // behind it.
    std::vector<uint8_t> manyTables = {0, 1, 0, 0, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0};
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The cuts fall at different depths. Twelve bytes end right after the sfnt header; 100 bytes
    // leave room for five whole 16-byte directory records and half of the sixth; 1024 bytes reach
    // past the directory but not to the end of the tables.
    const Case cases[] = {
        {"empty", {}},
        {"sfnt header only", std::vector<uint8_t>(dejavu.begin(), dejavu.begin() + 12)},
        {"table directory cut", std::vector<uint8_t>(dejavu.begin(), dejavu.begin() + 100)},
        {"TrueType cut at 1 KiB", std::vector<uint8_t>(dejavu.begin(), dejavu.begin() + 1024)},
        {"sfnt claiming 65535 tables", manyTables},
        {"Type 1 header only", std::vector<uint8_t>(nimbus.begin(), nimbus.begin() + 40)},
        {"segment past the end", longSegment},
        {"unknown segment type", badSegment},
        {"bare CFF header alone", {1, 0, 4, 1}},
        {"text", {'h', 'e', 'l', 'l', 'o', ' ', 'f', 'o', 'n', 't'}},
        {"scrambled header alone", Scrambled({}, 0, 0)},
    };
    for (const bool throughTheFile : {false, true}) {
        // The optional keeps the guard alive for the whole second pass and restores the default
        // limit when that pass ends.
        std::optional<ThroughTheFile> file;
        if (throughTheFile) {
            file.emplace();
        }
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + std::string(throughTheFile ? " through the file" : " in memory"));
            WriteBytes(dir / "bad", c.bytes);
            // A new object for each case, destroyed before the next case overwrites the same path.
            FontFusionFontData data;
            EXPECT_FALSE(data.Init(cKJString(dir / "bad")));
            EXPECT_FALSE(data.HasScaler());
            FontFusionFontData::sMetrics metrics;
            // A failed Init must leave the object in a state where later calls fail cleanly as
            // well.
            EXPECT_FALSE(data.NewTransformation(12 << 16, 12 << 16, metrics));
        }
    }
    FontFusionFontData missing;
    EXPECT_FALSE(missing.Init(cKJString(dir / "none.ttf")));
}

TEST(FontFusionFontData, InitAgainOpensTheNewFileWithAFreshGlyphCache) {
    FontFusionFontData data;
    ASSERT_TRUE(data.Init(cKJString(kNimbusRoman)));
    ASSERT_NE(data.GetPostscriptGlyphIndexFromUnicode(0x2019), 0u);
    ASSERT_TRUE(data.Init(cKJString(TinyCFF())));
    // The tiny font has no such glyph. An index remembered from Nimbus would come back here as
    // non-zero and point into the wrong font.
    EXPECT_EQ(data.GetPostscriptGlyphIndexFromUnicode(0x2019), 0u);
    EXPECT_TRUE(data.Shutdown());
    EXPECT_FALSE(data.HasScaler());
}

} // namespace
