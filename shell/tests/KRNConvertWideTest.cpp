/*
 * Checks the copies between wide, 16-bit and Mac Roman strings, including their return values and
 * what happens to characters the target cannot hold. Going to 16 bits such a character is
 * replaced, whereas going to Mac Roman it makes the whole copy fail.
 */
#include "shell/KRNConvertWide.h"

#include <cstring>
#include <string>

#include <gtest/gtest.h>

TEST(KRNConvertWide, WideTo16BitReplacesCharactersBeyondTheFirstPlane) {
    // 0x1F600 does not fit 16 bits and becomes a single U+FFFD, not a surrogate pair, so four
    // characters give a count of 4. 0xFFFF still fits and is kept.
    const wchar_t in[] = {L'a', 0x00E9, 0x1F600, 0xFFFF, 0};
    char16_t out[8];
    // No byte is zero beforehand, so the string ends correctly only if the copy writes a
    // terminator.
    std::memset(out, 0x55, sizeof out);
    EXPECT_EQ(strcpyWtoUniChar(out, in), 4);
    EXPECT_EQ(std::u16string(out), (std::u16string{u'a', u'\u00E9', u'\uFFFD', u'\uFFFF'}));
    EXPECT_EQ(strcpyWtoUniChar(nullptr, in), 0);
}

TEST(KRNConvertWide, SixteenBitToWideReturnsTheEnd) {
    const char16_t in[] = u"ab\u00E9";
    wchar_t out[8];
    wchar_t* end = strcpyUniChartoW(out, in);
    // The end is the position of the terminator, so another text could be appended there.
    EXPECT_EQ(end, out + 3);
    EXPECT_EQ(*end, 0);
    EXPECT_EQ(std::wstring(out), L"ab\u00E9");
    EXPECT_EQ(strcpyUniChartoW(out, nullptr), nullptr);
}

TEST(KRNConvertWide, WideToMacRoman) {
    struct Case {
        const char* name;
        std::wstring in;
        bool converts;
        std::string out;
    };
    const Case kCases[] = {
        {"ASCII", L"Kivo", true, "Kivo"},
        {"accents", L"Caf\u00E9 \u00FC", true, "Caf\x8E \x9F"},
        {"empty", L"", true, ""},
        {"no Mac Roman form", L"\u0416", false, ""},
        {"beyond the first plane", L"x\U0001F600", false, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A failed copy must leave this text whole, even when, as with "x" before U+1F600, the
        // first character could be converted.
        char out[16] = "untouched";
        strcpyWtoA(out, c.in.c_str());
        EXPECT_EQ(std::string(out), c.converts ? c.out : std::string("untouched"));
    }
}

TEST(KRNConvertWide, MacRomanToWide) {
    wchar_t out[16];
    strcpyAtoW(out, "Caf\x8E \xA5");
    EXPECT_EQ(std::wstring(out), L"Caf\u00E9 \u2022");
    // Makes the terminator written for an empty text visible.
    out[0] = L'x';
    strcpyAtoW(out, "");
    EXPECT_EQ(out[0], 0);
    strcpyAtoW(out, nullptr);
    EXPECT_EQ(out[0], 0) << "null does nothing";
}
