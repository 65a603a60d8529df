/*
 * Checks the three steps of Thai text layout: classifying a character, choosing the level at which
 * a mark is drawn, and measuring how many units form one cluster. The tests share the named
 * characters below and are otherwise independent. Classification looks at one character alone, the
 * level also depends on both neighbours, and the cluster length depends on a run of units bounded
 * by an explicit length.
 */
#include "text/KJUTF16.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kKoKai = 0x0E01; // consonant
constexpr uint32_t kSaraAm = 0x0E33;
constexpr uint32_t kSaraI = 0x0E34; // upper vowel
constexpr uint32_t kSaraU = 0x0E38; // below mark
constexpr uint32_t kSaraE = 0x0E40; // leading vowel
constexpr uint32_t kMaiEk = 0x0E48; // tone mark
constexpr uint32_t kMaiTaiKhu = 0x0E47;

} // namespace

// The type, the block test and the decoration test are checked together because they can disagree:
// an unassigned character such as 0x0E5C is Thai but has no type, and sara am has a vowel type but
// is not a decoration.
TEST(KJUTF16Thai, ClassifiesCharactersAsTable) {
    struct Case {
        const char* name;
        uint32_t character;
        int32_t type;
        bool thai;
        bool decoration;
    };
    // The last row guards against cutting the character to 16 bits. 0x10E01 would then become
    // 0x0E01, the first consonant, and pass as Thai.
    const Case kCases[] = {
        {"first consonant", 0x0E01, kThaiTypeConsonant, true, false},
        {"last consonant", 0x0E2E, kThaiTypeConsonant, true, false},
        {"ru", 0x0E24, 5, true, false},
        {"lu", 0x0E26, 5, true, false},
        {"leading vowel", 0x0E44, kThaiTypeLeadingVowel, true, false},
        {"sara am follows but does not decorate", kSaraAm, kThaiTypeFollowingVowel, true, false},
        {"mai han-akat", 0x0E31, 14, true, true},
        {"sara i", kSaraI, 13, true, true},
        {"phinthu", 0x0E3A, 8, true, true},
        {"baht sign", 0x0E3F, kThaiTypeSign, true, false},
        {"maitaikhu", kMaiTaiKhu, 11, true, true},
        {"tone mark", 0x0E4B, kThaiTypeToneMark, true, true},
        {"yamakkan", 0x0E4E, 12, true, true},
        {"fongman", 0x0E4F, kThaiTypeSign, true, false},
        {"digit", 0x0E55, kThaiTypeDigit, true, false},
        {"last sign", 0x0E5B, kThaiTypeSign, true, false},
        {"unassigned in the block", 0x0E5C, kThaiTypeNone, true, false},
        {"block start", 0x0E00, kThaiTypeNone, true, false},
        {"block end", 0x0E7F, kThaiTypeNone, true, false},
        {"after the block", 0x0E80, kThaiTypeNone, false, false},
        {"Latin letter", 'A', kThaiTypeNone, false, false},
        {"beyond 16 bits keeps nothing of the block", 0x10E01, kThaiTypeNone, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UTF16GetThaiCharType(c.character), c.type);
        EXPECT_EQ(UTF16IsThaiChar(c.character), c.thai);
        EXPECT_EQ(UTF16IsThaiDecorationChar(c.character), c.decoration);
    }
}

// A mark's level follows from the character before it. The character after it matters where a tone
// mark precedes sara am, which lifts the tone mark from above the base to above the vowel.
TEST(KJUTF16Thai, PlacesMarksAtTheirLevelsAsTable) {
    struct Case {
        const char* name;
        uint32_t character;
        uint32_t previous;
        uint32_t next;
        int32_t level;
    };
    // A below mark leaves the space over the consonant free, so a tone mark after it stays at
    // kThaiLevelAboveBase, while an upper vowel pushes it up to kThaiLevelAboveVowel. Marks that
    // find no consonant to sit on get kThaiLevelNoBase. Characters that are not marks stay on the
    // base line whatever precedes them, except sara am, which needs a consonant or a tone mark
    // before it.
    const Case kCases[] = {
        {"tone mark on a consonant", kMaiEk, kKoKai, 'a', kThaiLevelAboveBase},
        {"tone mark before sara am", kMaiEk, kKoKai, kSaraAm, kThaiLevelAboveVowel},
        {"tone mark on an upper vowel", kMaiEk, kSaraI, 'a', kThaiLevelAboveVowel},
        {"tone mark on a below mark", kMaiEk, kSaraU, 'a', kThaiLevelAboveBase},
        {"tone mark without a base", kMaiEk, kSaraE, 'a', kThaiLevelNoBase},
        {"below mark on a consonant", kSaraU, kKoKai, 'a', kThaiLevelBelowBase},
        {"below mark without a consonant", kSaraU, kSaraE, 'a', kThaiLevelNoBase},
        {"maitaikhu on a consonant", kMaiTaiKhu, kKoKai, 'a', kThaiLevelAboveBase},
        {"maitaikhu on an upper vowel", kMaiTaiKhu, 0x0E37, 'a', kThaiLevelAboveVowel},
        {"thanthakhat after a leading vowel", 0x0E4C, kSaraE, 'a', kThaiLevelNoBase},
        {"upper vowel on a consonant", kSaraI, kKoKai, 'a', kThaiLevelAboveBase},
        {"upper vowel on a below mark", kSaraI, kSaraU, 'a', kThaiLevelNoBase},
        {"sara am after a consonant", kSaraAm, kKoKai, 'a', kThaiLevelBaseLine},
        {"sara am after a tone mark", kSaraAm, kMaiEk, 'a', kThaiLevelBaseLine},
        {"sara am after a leading vowel", kSaraAm, kSaraE, 'a', kThaiLevelNoBase},
        {"consonant", kKoKai, 'a', 'a', kThaiLevelBaseLine},
        {"digit", 0x0E51, kKoKai, 'a', kThaiLevelBaseLine},
        {"Latin letter", 'a', kKoKai, 'a', kThaiLevelBaseLine},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UTF16GetThaiCharLevel(c.character, c.previous, c.next), c.level);
    }
}

// A cluster is a consonant, up to two marks and an optional sara am, so the longest one here is 4
// units. A third mark is left for the next cluster: consonant, sara i and two tone marks give 3,
// not 4.
TEST(KJUTF16Thai, MeasuresClustersAsTable) {
    struct Case {
        const char* name;
        std::u16string text;
        uint32_t length; // may be below the text's, which must then not be read
        uint32_t expected;
    };
    // The rows where the length cuts the text hide a sara am that would have joined the cluster.
    // With length 2, consonant and mark give 2 although the whole text would give 3.
    const Case kCases[] = {
        {"empty", u"", 0, 0},
        {"one unit", u"\u0E01", 1, 1},
        {"consonant and a letter", u"\u0E01a", 2, 1},
        {"consonant and sara am", u"\u0E01\u0E33", 2, 2},
        {"consonant and a mark", u"\u0E01\u0E48", 2, 2},
        {"consonant, mark and sara am", u"\u0E01\u0E48\u0E33", 3, 3},
        {"consonant, mark and consonant", u"\u0E01\u0E48\u0E01", 3, 2},
        {"consonant and two marks", u"\u0E01\u0E34\u0E48", 3, 3},
        {"two marks then a consonant", u"\u0E01\u0E34\u0E48\u0E01", 4, 3},
        {"two marks and sara am", u"\u0E01\u0E34\u0E48\u0E33", 4, 4},
        {"a third mark stays out", u"\u0E01\u0E34\u0E48\u0E48", 4, 3},
        {"length cuts before sara am", u"\u0E01\u0E33", 1, 1},
        {"length cuts after a mark", u"\u0E01\u0E48\u0E33", 2, 2},
        {"length cuts after two marks", u"\u0E01\u0E34\u0E48\u0E33", 3, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Only the first `length` units are copied, so AddressSanitizer catches a read beyond them.
        const std::u16string visible = c.text.substr(0, c.length);
        // The units go to the heap at their exact count because a std::u16string keeps a
        // terminator after its text, and a read one unit too far would land on it unnoticed. An
        // empty row still gets one unit.
        auto* units = new KJUnicodeChar[c.length > 0 ? c.length : 1];
        visible.copy(units, c.length);
        // EXPECT_EQ lets the loop go on after a failure, so delete[] is reached; an ASSERT would
        // return from the test first and leak the buffer.
        EXPECT_EQ(UTF16ThaiCharGroupLength(units, c.length), c.expected);
        delete[] units;
    }
}
