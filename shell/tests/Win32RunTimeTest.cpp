/*
 * Checks the run-time and kernel string calls of the shell layer against literal results:
 * comparison with and without case, case change and reversal in place, integers to text, bounded
 * and plain copies, and the Unicode test. The comparison and conversion tests walk a table of
 * cases, and SCOPED_TRACE names the failing row. No state is shared; each test works on its own
 * local buffers.
 */
#include "shell/Win32RunTime.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

namespace {

// Reduces a comparison result to -1, 0 or 1, because only the sign of lstrcmpA is checked. The two
// truth values subtract as integers, so 5 gives 1 - 0 = 1.
int Sign(int value) {
    return (value > 0) - (value < 0);
}

TEST(Win32RunTime, CaseInsensitiveComparisons) {
    struct Case {
        const char* first;
        const char* second;
        int result;
    };
    const Case kCases[] = {
        {"Hello", "hELLO", 0},
        {"abc", "ABD", -1},
        {"b", "A", 1},
        {"ab", "abc", -1},
        {"", "", 0},
        // Bytes 0x80-0xFF are negative, so they order before ASCII; case folds ASCII only.
        {"\xC9", "a", -1},
        {"\xC9", "\xE9", -1},
        {"[", "a", -1},
        // Letters fold to lower case, so "_" (0x5F) orders before "A".
        {"_", "A", -1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.first) + " / " + c.second);
        EXPECT_EQ(stricmp(c.first, c.second), c.result);
        EXPECT_EQ(lstrcmpiA(c.first, c.second), c.result);
    }
    // A count of 3 stops before the differing letters, 4 reaches X against Y and gives -1, and 0
    // compares nothing and so reports equality.
    EXPECT_EQ(strnicmp("abcX", "ABCY", 3), 0);
    EXPECT_EQ(strnicmp("abcX", "ABCY", 4), -1);
    EXPECT_EQ(strnicmp("a", "b", 0), 0);
    EXPECT_EQ(Sign(lstrcmpA("a", "b")), -1);
}

TEST(Win32RunTime, WideComparisonGivesTheDifference) {
    EXPECT_EQ(_wcsicmp(u"Stra\u00DFe", u"STRA\u00DFE"), 0);
    EXPECT_EQ(_wcsicmp(u"\u00C9t\u00E9", u"\u00E9T\u00C9"), 0);
    // Here the size of the result matters, not just its sign: 'a' - 'c' is -2, and where one text
    // ends first the other's unit is compared with the terminator, 'b' - 0.
    EXPECT_EQ(_wcsicmp(u"a", u"c"), 'a' - 'c');
    EXPECT_EQ(_wcsicmp(u"ab", u"a"), 'b');
}

TEST(Win32RunTime, InPlaceChanges) {
    char text[] = "Kivo \xE9 2";
    EXPECT_EQ(strupr(text), text);
    EXPECT_STREQ(text, "KIVO \xE9 2");
    EXPECT_STREQ(strlwr(text), "kivo \xE9 2");
    EXPECT_STREQ(strrev(text), "2 \xE9 ovik");
    char unchanged[] = "abc";
    // Both buffer calls must report 0 characters and leave the text alone. The text is lower case
    // so that a change by CharUpperBuffA would show.
    EXPECT_EQ(CharUpperBuffA(unchanged, 3), 0u);
    EXPECT_EQ(CharLowerBuffA(unchanged, 3), 0u);
    EXPECT_STREQ(unchanged, "abc");
}

TEST(Win32RunTime, IntegerToText) {
    struct Case {
        int value;
        int radix;
        const char* text;
    };
    // A negative value is a minus sign before its magnitude in every radix here, so -255 in base
    // 16 is "-FF" and not a two's complement pattern. INT_MIN is the edge case, as its magnitude
    // 2147483648 does not fit an int. Radix 1 and 37 lie just outside the range and give an empty
    // text.
    const Case kCases[] = {
        {0, 10, "0"},
        {-255, 16, "-FF"},
        {255, 2, "11111111"},
        {35, 36, "Z"},
        {-7, 8, "-7"},
        {INT_MAX, 10, "2147483647"},
        {INT_MIN, 10, "-2147483648"},
        {INT_MIN, 16, "-80000000"},
        {12, 1, ""},
        {12, 37, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::to_string(c.value) + " radix " + std::to_string(c.radix));
        // The longest possible result is INT_MIN in radix 2: a sign, 32 digits and the terminator,
        // 34 bytes.
        char text[40];
        EXPECT_EQ(itoa(c.value, text, c.radix), text);
        EXPECT_STREQ(text, c.text);
    }
}

TEST(Win32RunTime, BoundedCopyFillsAllPositions) {
    char text[6];
    std::memset(text, 'x', sizeof text);
    // The count includes the terminator: 3 leaves room for "ab" and a zero at index 2, so index 3
    // keeps its filler.
    EXPECT_EQ(lstrcpynA(text, "abcde", 3), text);
    EXPECT_STREQ(text, "ab");
    EXPECT_EQ(text[3], 'x');
    std::memset(text, 'x', sizeof text);
    // When the source is shorter than the count, zeros fill the rest: indexes 2 to 4 become zero
    // and index 5 is beyond the count.
    lstrcpynA(text, "ab", 5);
    EXPECT_EQ(std::string(text, 5), std::string("ab\0\0\0", 5));
    EXPECT_EQ(text[5], 'x');
    // A count of 0 must write nothing, not even a terminator, so the 'a' of the copy before
    // survives.
    lstrcpynA(text, "ab", 0);
    EXPECT_EQ(text[0], 'a');

    WCHAR wide[4] = {u'x', u'x', u'x', u'x'};
    lstrcpynW(wide, u"wide", 3);
    EXPECT_EQ(std::u16string(wide), u"wi");
    EXPECT_EQ(wide[3], u'x');
}

TEST(Win32RunTime, KernelStringFunctions) {
    char text[16];
    lstrcpyA(text, "Kivo");
    lstrcatA(text, "s 2");
    EXPECT_STREQ(text, "Kivos 2");
    EXPECT_EQ(lstrlenA(text), 7);
    EXPECT_EQ(lstrlenA(nullptr), 0);
    WCHAR wide[16];
    lstrcpyW(wide, u"Kivo");
    lstrcatW(wide, u"s");
    EXPECT_EQ(std::u16string(wide), u"Kivos");
    EXPECT_EQ(lstrlenW(wide), 5);
    EXPECT_EQ(lstrlenW(nullptr), 0);
}

TEST(Win32RunTime, TextIsUnicodeWhenItsUnitCountMatches) {
    const char16_t wide[] = u"abc";
    // The count has to equal the number of 16-bit units before the terminator: three units match 3
    // but not 2.
    EXPECT_TRUE(IsTextUnicode(wide, 3, nullptr));
    EXPECT_FALSE(IsTextUnicode(wide, 2, nullptr));
    EXPECT_FALSE(IsTextUnicode("abc", 3, nullptr));
    EXPECT_FALSE(IsTextUnicode(nullptr, 3, nullptr));
}

} // namespace
