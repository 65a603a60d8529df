/*
 * Checks how a font turns incoming text into Unicode before glyphs are looked up: Thai marks
 * replaced by positioned forms, legacy code pages decoded, and characters or whole code pages
 * reported as available or not. The tests open real fonts, set the code page that tells the font
 * how to read the bytes, and then query it. Expected encodings come from iconv, so the font's own
 * decoding is compared with an independent one. Code page 16 is used here for text passed as
 * UTF-16 units and 8 for UTF-8.
 */
#include "draw/fonts/VXFont.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "FontTestSupport.h"
#include "testing/VXCommandOutput.h"

namespace {

using namespace vx::fonttest;

// The text in another encoding, converted by iconv.
std::string Iconv(const std::string& utf8, const std::string& to) {
    // The text goes to the shell inside single quotes, so it must not contain one. The '%s' format
    // keeps percent signs and backslashes in the text as they are and adds no newline that would
    // show up as an extra character.
    return vx::testing::RunCommandPumping("printf '%s' '" + utf8 + "' | iconv -f UTF-8 -t " + to, [] {});
}

std::u16string UTF16(const std::string& utf8) {
    // Naming the byte order makes iconv leave out a byte order mark, which would otherwise become
    // the first unit. The copy below then relies on a little-endian machine.
    const std::string bytes = Iconv(utf8, "UTF-16LE");
    std::u16string units(bytes.size() / 2, u'\0');
    std::memcpy(units.data(), bytes.data(), units.size() * 2);
    return units;
}

// Runs the font's conversion and returns a copy of the units. The copy is needed because the
// returned pointer can point at the caller's own text, as the in-place test below shows. With
// withMap set, the font also fills the index map that GetIndexMap returns.
std::u16string Substituted(cVXFont& font, const std::u16string& text, bool withMap = false) {
    font.SetCodePage(16);
    const KJUnicodeChar* units = nullptr;
    uint32_t count = 0;
    font.GetTextAsUnicode(text.data(), uint32_t(text.size()), units, count, cVXFont::kSlotLine, withMap);
    return std::u16string(units, units + count);
}

// Expected values from U+F700 on are private-use codes, under which Thai fonts keep shifted or
// lowered variants of the marks. Which variant is chosen depends on the neighbours: the same
// U+0E48 becomes F713, F70A or F705, or stays as it is.
TEST(VXFontText, ThaiMarksBecomeThePositionedGlyphsOfThaiFonts) {
    OpenFont open(kGaruda, 16);
    ASSERT_TRUE(open.font.Init());
    struct Case {
        std::u16string text;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"\u0E1B\u0E34\u0E48", u"\u0E1B\uF701\uF713"}, // po pla, sara i, mai ek: both move left
        {u"\u0E01\u0E48", u"\u0E01\uF70A"},             // a tone mark without an upper vowel is lowered
        {u"\u0E1B\u0E48", u"\u0E1B\uF705"},             // lowered and moved left
        {u"\u0E01\u0E34\u0E48", u"\u0E01\u0E34\u0E48"}, // over an upper vowel it stays
        {u"\u0E0D\u0E38", u"\uF70F\u0E38"},             // yo ying loses its tail over sara u
        {u"\u0E1D\u0E31", u"\u0E1D\uF710"},
        {u"\u0E01\u0E33", u"\u0E01\u0E4D\u0E32"}, // sara am decomposes
        {u"\u0E01\u0E48\u0E33", u"\u0E01\u0E4D\u0E48\u0E32"},
        {u"\u0E1B\u0E38\u0E48", u"\u0E1B\u0E38\uF705"}, // below marks pass the tall state on
    };
    for (const Case& c : cases) {
        // Units are traced and compared as ints so that a failure prints readable numbers.
        SCOPED_TRACE(testing::PrintToString(std::vector<int>(c.text.begin(), c.text.end())));
        const auto result = Substituted(open.font, c.text);
        EXPECT_EQ(std::vector<int>(result.begin(), result.end()),
                  std::vector<int>(c.expected.begin(), c.expected.end()));
    }
}

TEST(VXFontText, SaraAmFillsTheIndexMapBackToTheSource) {
    OpenFont open(kGaruda, 16);
    ASSERT_TRUE(open.font.Init());
    const auto result = Substituted(open.font, u"\u0E01\u0E48\u0E33", true);
    EXPECT_EQ(result, u"\u0E01\u0E4D\u0E48\u0E32");
    // One entry for each result unit gives its source index, plus a last one for the end. The
    // source is 0E01, 0E48, 0E33 at 0, 1 and 2. The split sara am yields 0E4D and 0E32, both from
    // index 2, with the tone mark from index 1 between them, and the final 3 is the source length.
    EXPECT_EQ(open.font.GetIndexMap(), (std::vector<uint32_t>{0, 2, 1, 2, 3}));
}

// Thai letters alone do not force a copy: U+0E01 and U+0E32 need no substitution, so the result is
// the caller's own pointer. The map stays empty even though it was asked for, and an empty map
// then stands for unchanged indexes.
TEST(VXFontText, UTF16WithoutMarksIsUsedInPlace) {
    OpenFont open(kDejaVuSans, 12);
    ASSERT_TRUE(open.font.Init());
    open.font.SetCodePage(16);
    const std::u16string text = u"Plain \u0E01\u0E32 text";
    const KJUnicodeChar* units = nullptr;
    uint32_t count = 0;
    open.font.GetTextAsUnicode(text.data(), uint32_t(text.size()), units, count, cVXFont::kSlotLine, true);
    EXPECT_EQ(units, text.data());
    EXPECT_EQ(count, text.size());
    EXPECT_TRUE(open.font.GetIndexMap().empty());
}

// Code pages 932 and 874 depend on the font's glyphs, so the Latin font refuses both while the
// Japanese and Thai fonts accept their own. Pages 8, 16 and 437 are accepted without looking at
// glyphs.
TEST(VXFontText, CodePagesAreAvailableWhenTheFontHasTheirSampleCharacters) {
    OpenFont latin(kDejaVuSans, 12);
    OpenFont thai(kGaruda, 12);
    OpenFont japanese(kIPAGothic, 12);
    ASSERT_TRUE(latin.font.Init());
    ASSERT_TRUE(thai.font.Init());
    ASSERT_TRUE(japanese.font.Init());
    EXPECT_FALSE(latin.font.IsCodePageAvailable(932));
    EXPECT_FALSE(latin.font.IsCodePageAvailable(874));
    EXPECT_TRUE(latin.font.IsCodePageAvailable(1250));
    EXPECT_TRUE(latin.font.IsCodePageAvailable(1251));
    EXPECT_TRUE(thai.font.IsCodePageAvailable(874));
    EXPECT_TRUE(japanese.font.IsCodePageAvailable(932));
    for (int32_t always : {8, 16, 437}) {
        EXPECT_TRUE(latin.font.IsCodePageAvailable(always)) << always;
    }
    // This font is never initialised, so it has no glyphs to look at: 874 is refused and 437 is
    // still accepted.
    OpenFont closed(kDejaVuSans, 12);
    EXPECT_FALSE(closed.font.IsCodePageAvailable(874));
    EXPECT_TRUE(closed.font.IsCodePageAvailable(437));
    EXPECT_TRUE(latin.font.IsCharEncodingAvailable(2));
    EXPECT_FALSE(latin.font.IsCharEncodingAvailable(1));
}

// The Thai string is one that gets replaced by positioned forms, so the Thai font must have those
// forms for the answer to be true. Empty text counts as available, even with a null pointer.
TEST(VXFontText, CharacterAvailabilityLooksAtTheSubstitutedText) {
    OpenFont thai(kGaruda, 12);
    OpenFont latin(kDejaVuSans, 12);
    ASSERT_TRUE(thai.font.Init());
    ASSERT_TRUE(latin.font.Init());
    thai.font.SetCodePage(16);
    latin.font.SetCodePage(16);
    const std::u16string text = u"\u0E1B\u0E34\u0E48";
    EXPECT_TRUE(thai.font.IsCharAvailable(text.data(), uint32_t(text.size())));
    EXPECT_FALSE(latin.font.IsCharAvailable(text.data(), uint32_t(text.size())));
    EXPECT_TRUE(latin.font.IsCharAvailable(u"Ab", 2));
    EXPECT_TRUE(latin.font.IsCharAvailable(nullptr, 0));
}

// Loads the same text into two fonts, once as code page bytes and once as UTF-16, and expects the
// same cached glyphs and the same total width. The samples mix one-byte and multi-byte characters.
TEST(VXFontText, TextInACodePageCachesAndMeasuresAsItsUTF16Form) {
    struct Case {
        const char* utf8;
        int32_t codePage;
        const char* iconvName;
        std::string font;
    };
    const Case cases[] = {
        {"Zażółć gęślą jaźń", 1250, "CP1250", kDejaVuSans},
        {"Déjà vu — “quoted” €5", 1252, "CP1252", kDejaVuSans},
        {"こんにちは、世界 ｶﾀｶﾅ", 932, "CP932", kIPAGothic},
        {"Café ÷ ∞ ≠ ﬁ", 10000, "MACINTOSH", kDejaVuSans},
        {"Привет, ☃ ok", 8, "UTF-8", kDejaVuSans},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.iconvName);
        const std::string bytes = Iconv(c.utf8, c.iconvName);
        const std::u16string units = UTF16(c.utf8);
        // A failed iconv run gives no bytes, and the comparisons below would then say nothing
        // about the font.
        ASSERT_FALSE(bytes.empty());

        OpenFont coded(c.font, 15, cIVXFont::kAntialiasAgainstBackground);
        OpenFont wide(c.font, 15, cIVXFont::kAntialiasAgainstBackground);
        ASSERT_TRUE(coded.font.Init());
        ASSERT_TRUE(wide.font.Init());
        coded.font.SetCodePage(c.codePage);
        wide.font.SetCodePage(16);
        ASSERT_TRUE(coded.font.PreloadChars(bytes.data(), uint32_t(bytes.size())));
        ASSERT_TRUE(wide.font.PreloadChars(units.data(), uint32_t(units.size())));

        std::set<uint32_t> codedKeys;
        std::set<uint32_t> wideKeys;
        for (const auto& [key, detail] : coded.font.GetAntialiasedCache().details) {
            codedKeys.insert(key);
        }
        for (const auto& [key, detail] : wide.font.GetAntialiasedCache().details) {
            wideKeys.insert(key);
        }
        EXPECT_EQ(codedKeys, wideKeys);
        // Cache keys are Unicode values. They can be compared with plain UTF-16 units because the
        // samples hold no surrogate pairs, and the set folds repeated letters into one key.
        EXPECT_EQ(codedKeys, std::set<uint32_t>(units.begin(), units.end()));

        int32_t codedWidth = 0;
        int32_t characters = 0;
        // Walks the bytes one character at a time, moving on by the length the conversion reports.
        // In CP932 a kanji moves it by two bytes and a half-width kana by one.
        for (uint32_t offset = 0; offset < bytes.size();) {
            uint32_t used = 0;
            coded.font.ConvertCharToUnicode(bytes.data() + offset, uint32_t(bytes.size()) - offset, &used);
            // A length of zero would leave the offset where it is and the loop would never end.
            ASSERT_GT(used, 0u);
            codedWidth += coded.font.GetAdvanceWidth(bytes.data() + offset, uint32_t(bytes.size()) - offset);
            offset += used;
            ++characters;
        }
        int32_t wideWidth = 0;
        for (size_t k = 0; k < units.size(); ++k) {
            wideWidth += wide.font.GetAdvanceWidth(units.data() + k, 1);
        }
        // The counts agree because each sample character takes exactly one UTF-16 unit.
        EXPECT_EQ(characters, int32_t(units.size()));
        EXPECT_EQ(codedWidth, wideWidth);
        EXPECT_GT(codedWidth, 0);
    }
}

TEST(VXFontText, CodePagesResolveAndFindStepsByCharacters) {
    OpenFont open(kIPAGothic, 12);
    ASSERT_TRUE(open.font.Init());
    int32_t codePage = 0;
    // The negative values are not stored as given: both -2 and -1 read back as 8.
    open.font.SetCodePage(-2);
    open.font.GetCodePage(codePage);
    EXPECT_EQ(codePage, 8);
    open.font.SetCodePage(-1);
    open.font.GetCodePage(codePage);
    EXPECT_EQ(codePage, 8);
    open.font.SetCodePage(932);
    const std::string text = Iconv("日本a語b", "CP932");
    // Find returns a byte offset, not a character index: the two kanji before 'a' take two bytes
    // each, hence 4, and the next kanji starts at 5. It must step by whole characters because the
    // second byte of a CP932 character can have the value of an ASCII letter.
    EXPECT_EQ(open.font.Find(text.data(), uint32_t(text.size()), 'a'), 4);
    EXPECT_EQ(open.font.Find(text.data(), uint32_t(text.size()), u'語'), 5);
    EXPECT_EQ(open.font.Find(text.data(), uint32_t(text.size()), 'z'), -1);
    // A byte on its own in code page 0 is itself.
    open.font.SetCodePage(0);
    const char high[] = "\xE9";
    uint32_t used = 0;
    EXPECT_EQ(open.font.ConvertCharToUnicode(high, 1, &used), 0xE9u);
    EXPECT_EQ(used, 1u);
    // With no bytes to read the result is 0, and nothing may be taken from the buffer.
    EXPECT_EQ(open.font.ConvertCharToUnicode(high, 0, &used), 0u);
}

// The tables are static and need no open font. A character without a replacement in the requested
// column comes back unchanged, as 0x0E4D does for column 2 and 'a' for column 1, so callers need
// not check the count first.
TEST(VXFontText, SubstitutionTables) {
    EXPECT_EQ(cVXFont::GetSubstitutionChar(0x0E4C, 3), 0xF709u);
    EXPECT_EQ(cVXFont::GetSubstitutionChar(0x0E4D, 2), 0x0E4Du);
    EXPECT_EQ(cVXFont::GetSubstitutionChar('a', 1), uint32_t('a'));
    EXPECT_EQ(cVXFont::GetSubstitutionCharCount(0x0E33), 1u);
    EXPECT_EQ(cVXFont::GetSubstitutionCharCount(0x0E4A), 3u);
    EXPECT_EQ(cVXFont::GetSubstitutionCharCount(0x0E32), 0u);
}

} // namespace
