/*
 * Checks the character classes and the word finder that line breaking rests on. Each test holds a
 * table of rows and runs the functions on every row under SCOPED_TRACE, so a failure names its row
 * and the later rows still run. The first two tables pin down single characters, and the third
 * shows those rules combined in UTF16GetWord, which returns how many UTF-16 units belong to the
 * first word.
 */
#include "text/KJUTF16.h"

#include <cstdint>
#include <string>

#include <gtest/gtest.h>

TEST(KJUTF16LineBreak, ClassifiesEastAsianCharactersAsTable) {
    struct Case {
        const char* name;
        uint32_t character;
        bool asian;
        bool korean;
    };
    // Rows come in pairs around the range edges: 0x2E80 is in and 0x2E7F is out, 0xE000 is in and
    // 0xE001 is out. The Korean rows are also Asian, so the second flag narrows the first rather
    // than excluding it.
    const Case kCases[] = {
        {"ideograph", 0x4E00, true, false},
        {"hiragana", 0x3042, true, false},
        {"first of the range", 0x2E80, true, false},
        {"before the range", 0x2E7F, false, false},
        {"end of the first range", 0xE000, true, false},
        {"private use after it", 0xE001, false, false},
        {"compatibility ideograph", 0xF900, true, false},
        {"vertical form", 0xFE30, true, false},
        {"full-width letter", 0xFF21, true, false},
        {"half-width sign at the end", 0xFFEE, true, false},
        {"after the last range", 0xFFEF, false, false},
        {"hangul syllable", 0xAC00, true, true},
        {"last hangul syllable", 0xD7A3, true, true},
        {"compatibility jamo", 0x3131, true, true},
        {"before the jamo", 0x312F, true, false},
        {"Latin letter", 'a', false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UTF16IsAsianCJKVChar(c.character), c.asian);
        EXPECT_EQ(UTF16IsKoreanChar(c.character), c.korean);
    }
}

TEST(KJUTF16LineBreak, KnowsWhatMayBeginAndEndALineAsTable) {
    struct Case {
        const char* name;
        uint32_t character;
        bool mayBegin;
        bool mayEnd;
    };
    // The two flags are independent. Closing marks may end a line but not begin one, opening marks
    // and currency signs the reverse. A hangul syllable may not begin a line, which keeps Korean
    // words whole.
    const Case kCases[] = {
        {"letter", 'a', true, true},
        {"ideographic full stop", 0x3002, false, true},
        {"opening corner bracket", 0x300C, true, false},
        {"closing corner bracket", 0x300D, false, true},
        {"small hiragana tsu", 0x3063, false, true},
        {"middle dot, Chinese rules", 0x00B7, false, true},
        {"box drawing, traditional Chinese rules", 0x2566, false, true},
        {"hangul syllable, Korean rules", 0xC774, false, true},
        {"comma", ',', false, true},
        {"closing brace", '}', false, true},
        {"opening parenthesis", '(', true, false},
        {"dollar sign", '$', true, false},
        {"yen sign", 0x00A5, true, false},
        {"left single quotation mark", 0x2018, true, false},
        {"reversed prime", 0x2035, true, false},
        {"ideograph", 0x4E00, true, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UTF16IsAllowedToBeginLine(c.character), c.mayBegin);
        EXPECT_EQ(UTF16IsAllowedToEndLine(c.character), c.mayEnd);
    }
}

TEST(KJUTF16LineBreak, FindsTheFirstWordAsTable) {
    struct Case {
        const char* name;
        std::u16string text;
        uint32_t expected;
    };
    // Trailing spaces and tabs count towards the word, but a line feed after text does not: "ab\n"
    // gives 2, while a leading line feed is a word of 1. The corner bracket row gives 3 because
    // the opening mark may not end a line and the closing mark may not begin one.
    const Case kCases[] = {
        {"empty", u"", 0},
        {"word with its space", u"hello world", 6},
        {"word with all its spaces", u"ab   cd", 5},
        {"whole text", u"hello", 5},
        {"after a hyphen", u"a-b", 2},
        {"after a tab", u"a\tb", 2},
        {"punctuation stays with the word", u"end. Next", 5},
        {"a closing mark may not begin the next word", u"a !", 3},
        {"one ideograph", u"\u4E00\u4E8C\u4E09", 1},
        {"ideograph and full stop", u"\u4E00\u3002\u4E8C", 2},
        {"opening mark joins the next ideograph", u"\u300C\u4E00\u300D\u4E8C", 3},
        {"ideograph then Latin", u"\u4E00ab", 1},
        {"Latin then ideograph", u"ab\u4E00", 2},
        {"Korean breaks like Latin", u"\uD55C\uAD6D \uC5B4", 3},
        {"line feed alone", u"\na", 1},
        {"line feed ends a word", u"ab\n", 2},
        {"carriage return and line feed are two words", u"\r\n", 1},
        {"line separator", u"ab\u2028cd", 2},
        {"mai yamok ends a word", u"\u0E01\u0E46\u0E01", 2},
        {"Thai runs on", u"\u0E01\u0E32\u0E23", 3},
        {"ideographic space", u"\u4E00\u3000\u4E8C", 1},
        {"em space", u"ab\u2003cd", 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UTF16GetWord(c.text.data(), static_cast<uint32_t>(c.text.size())), c.expected);
    }
    // The length, not the text, sets the limit: with 3 units visible the word is "hel", although
    // the string goes on.
    const std::u16string cut = u"hello world";
    EXPECT_EQ(UTF16GetWord(cut.data(), 3), 3u);
}
