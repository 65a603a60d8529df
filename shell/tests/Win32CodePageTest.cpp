/*
 * Checks the Win32 text conversions against iconv, then pins down by literal values what iconv
 * cannot tell. In the comparison a UTF-8 text goes through Iconv to the code page's bytes and from
 * there to UTF-16LE, which FromUtf16Le turns into units; Widen must produce those units from the
 * same bytes, and Narrow must lead back to the bytes. The later tests call the conversions
 * directly for terminators, buffer sizes, default characters and error codes. The last error is
 * shared state, so it is read before another call can replace it.
 */
#include "shell/Win32CodePage.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include <iconv.h>

#include "shell/Win32Process.h"

namespace {

// The reference: glibc's iconv, which the conversions must agree with.
bool Iconv(const char* to, const char* from, const std::string& input, std::string* output) {
    iconv_t converter = iconv_open(to, from);
    // iconv_open reports an unknown pair with -1 cast to its handle type, not with null, and there
    // is nothing to close then.
    if (converter == reinterpret_cast<iconv_t>(-1))
        return false;
    // Four bytes per input byte leave room for every pair used here: one single-byte character
    // becomes one 2-byte UTF-16 unit, and UTF-8 at most doubles.
    std::string result(input.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(input.data());
    char* out = result.data();
    size_t inLeft = input.size();
    size_t outLeft = result.size();
    // An unconvertible character or a sequence cut short gives -1. A positive result only counts
    // inexact conversions and passes.
    const bool ok = iconv(converter, &in, &inLeft, &out, &outLeft) != static_cast<size_t>(-1) && inLeft == 0;
    iconv_close(converter);
    if (!ok)
        return false;
    // iconv lowered outLeft by what it wrote, so the difference is the length of the output.
    // *output is set only on success.
    result.resize(result.size() - outLeft);
    *output = result;
    return true;
}

// Joins byte pairs, low byte first: AC 20 gives 0x20AC. The casts to unsigned char matter, since a
// negative char would fill the high bits with ones. An odd last byte is dropped.
std::u16string FromUtf16Le(const std::string& bytes) {
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units += static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                       static_cast<unsigned char>(bytes[i + 1]) << 8);
    return units;
}

// Asks for the size with a null buffer, then converts into exactly that many units. The length is
// passed explicitly, so no terminator is added to the count. *ok is true only if both calls agree;
// when the sizing call fails, the result is empty and its last error is still there for the
// caller.
std::u16string Widen(UINT codePage, const std::string& bytes, bool* ok) {
    const int needed =
        MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
    *ok = needed > 0;
    if (needed <= 0)
        return {};
    std::u16string units(static_cast<size_t>(needed), u'\0');
    const int written =
        MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), units.data(), needed);
    *ok = written == needed;
    return units;
}

// The same two steps in the other direction, but without a status: a failed sizing call gives an
// empty string, which shows up as a mismatch in the caller's comparison.
std::string Narrow(UINT codePage, const std::u16string& units) {
    const int needed = WideCharToMultiByte(codePage, 0, units.data(), static_cast<int>(units.size()), nullptr,
                                           0, nullptr, nullptr);
    std::string bytes(static_cast<size_t>(needed > 0 ? needed : 0), '\0');
    WideCharToMultiByte(codePage, 0, units.data(), static_cast<int>(units.size()), bytes.data(), needed,
                        nullptr, nullptr);
    return bytes;
}

// Pairs the number passed to the Win32 calls with the iconv encoding that must give the same
// result.
struct CodePage {
    UINT number;
    const char* iconvName;
};
// Several numbers may share one encoding. Every entry not named "UTF-8" must be a single-byte code
// page, because the byte-by-byte test below feeds it lone bytes.
const CodePage kCodePages[] = {
    {1252, "CP1252"},   {28591, "ISO-8859-1"}, {10000, "MACINTOSH"}, {CP_MACCP, "MACINTOSH"},
    {CP_UTF8, "UTF-8"}, {CP_ACP, "UTF-8"},     {8, "UTF-8"},
};

// Texts as UTF-8; each code page is tried with those it can hold.
const char* const kTexts[] = {
    "plain ASCII text",
    "caf\xC3\xA9 cr\xC3\xA8me br\xC3\xBBl\xC3\xA9"
    "e",
    "\xE2\x82\xAC 5 \xE2\x80\x94 \xE2\x80\x9Cquoted\xE2\x80\x9D \xE2\x84\xA2",
    "\xC3\x84rger \xC3\x96l \xC3\x9C\x62\x65l \xC3\x9F",
    "\xCF\x80 \xE2\x88\x9E \xE2\x89\xA0 \xEF\xA3\xBF",
    "\xC2\xA0\xC2\xA9\xC2\xAE\xC2\xB5\xC3\xBF",
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E",
    "\xF0\x9F\x98\x80 and \xF0\x90\x90\xB7",
};

TEST(Win32CodePage, ConversionsAgreeWithIconv) {
    for (const CodePage& page : kCodePages) {
        for (const char* text : kTexts) {
            SCOPED_TRACE(std::string(page.iconvName) + " " + std::to_string(page.number) + ": " + text);
            std::string bytes;
            // iconv fails for a text outside the code page, such as the Japanese one with CP1252,
            // and that pair is skipped. The UTF-8 entries skip nothing.
            if (!Iconv(page.iconvName, "UTF-8", text, &bytes))
                continue;
            std::string utf16;
            ASSERT_TRUE(Iconv("UTF-16LE", page.iconvName, bytes, &utf16));
            const std::u16string expected = FromUtf16Le(utf16);
            bool ok = false;
            EXPECT_EQ(Widen(page.number, bytes, &ok), expected);
            EXPECT_TRUE(ok);
            EXPECT_EQ(Narrow(page.number, expected), bytes);
        }
    }
}

TEST(Win32CodePage, EveryByteOfTheSingleByteCodePagesAgreesWithIconv) {
    for (const CodePage& page : kCodePages) {
        // In UTF-8 a lone byte from 0x80 up is no character, so the test makes sense only for
        // single-byte pages.
        if (std::string(page.iconvName) == "UTF-8")
            continue;
        SCOPED_TRACE(page.number);
        for (int byte = 1; byte < 256; ++byte) {
            SCOPED_TRACE(byte);
            const std::string bytes(1, static_cast<char>(byte));
            std::string utf16;
            // A byte without a character in the page, such as 0x81 in CP1252, makes iconv fail,
            // and Widen must fail with it.
            const bool defined = Iconv("UTF-16LE", page.iconvName, bytes, &utf16);
            bool ok = false;
            const std::u16string units = Widen(page.number, bytes, &ok);
            EXPECT_EQ(ok, defined);
            if (defined) {
                EXPECT_EQ(units, FromUtf16Le(utf16));
            } else {
                EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
            }
        }
    }
}

TEST(Win32CodePage, MalformedUtf8IsRefusedAsIconvRefusesIt) {
    const char* const kMalformed[] = {
        "\xED\xA0\x80",     // an encoded surrogate
        "\xC0\x80",         // overlong
        "\xE0\x80\xAF",     // overlong
        "\xF4\x90\x80\x80", // above U+10FFFF
        "\xE2\x82",         // cut short
        "\x80",             // continuation without a lead
        "ok\xFF",
    };
    for (const char* text : kMalformed) {
        SCOPED_TRACE(testing::PrintToString(std::string(text)));
        std::string ignored;
        // iconv gets the text without its terminator, so "\xE2\x82" simply ends early. The Win32
        // call below is given -1 and sees a zero byte after the cut sequence. Both must refuse it.
        EXPECT_FALSE(Iconv("UTF-16LE", "UTF-8", text, &ignored));
        WCHAR units[8];
        // Cleared so that the code left by the previous case cannot satisfy the check.
        SetLastError(0);
        EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, text, -1, units, 8), 0);
        EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    }
}

TEST(Win32CodePage, CharactersAboveTheBmpBecomeSurrogatePairs) {
    WCHAR units[4] = {};
    // U+1F600 minus 0x10000 is 0xF600. Its upper ten bits, 0x3D, give 0xD83D and its lower ten,
    // 0x200, give 0xDE00; the terminator makes it 3 units.
    ASSERT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xF0\x9F\x98\x80", -1, units, 4), 3);
    EXPECT_EQ(units[0], 0xD83D);
    EXPECT_EQ(units[1], 0xDE00);
    EXPECT_EQ(units[2], 0);
    char bytes[8] = {};
    ASSERT_EQ(WideCharToMultiByte(CP_UTF8, 0, units, -1, bytes, 8, nullptr, nullptr), 5);
    EXPECT_STREQ(bytes, "\xF0\x9F\x98\x80");
}

TEST(Win32CodePage, TerminatorAndLengthRules) {
    // -1: the whole string and its terminator.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 4);
    // A counted text is converted as it stands; a last byte 0 counts as its terminator.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 4, nullptr, 0), 4);

    WCHAR units[4] = {u'x', u'x', u'x', u'x'};
    // A counted text gets no terminator, so the unit after the result keeps its 'x'.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "\xE9", 1, units, 4), 1);
    EXPECT_EQ(units[0], 0x00E9);
    EXPECT_EQ(units[1], u'x');
    // Mac Roman has E-grave at 0xE9 and E-acute at 0x83.
    EXPECT_EQ(MultiByteToWideChar(CP_MACCP, 0, "\xE9\x83", 2, units, 4), 2);
    EXPECT_EQ(units[0], 0x00C8);
    EXPECT_EQ(units[1], 0x00C9);

    // One unit short: what fits is written, and the call fails.
    WCHAR three[3] = {};
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, three, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(three[2], u'c');

    const WCHAR accented[] = {0x00E9, 0};
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, accented, -1, nullptr, 0, nullptr, nullptr), 3);
    char bytes[2] = {'k', 'k'};
    // Three bytes are needed: C3, A9 and the terminator. Unlike the widening call above, this one
    // leaves the first byte alone although C3 A9 would fit.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, accented, -1, bytes, 2, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(bytes[0], 'k');
    char utf8[3];
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, accented, 1, utf8, 3, nullptr, nullptr), 2);
    EXPECT_EQ(static_cast<unsigned char>(utf8[0]), 0xC3);
    EXPECT_EQ(static_cast<unsigned char>(utf8[1]), 0xA9);
}

TEST(Win32CodePage, MissingCharactersBecomeTheDefault) {
    // Holds a character outside the single-byte pages, a surrogate pair and a lone low surrogate.
    // The pair is one character and so gives one default, not two.
    const WCHAR text[] = {u'a', 0x65E5, u'b', 0xD83D, 0xDE00, u'c', 0xDC00, 0};
    struct Case {
        const char* name;
        UINT codePage;
        const char* defaultChar;
        const char* expected;
        BOOL used;
    };
    // The UTF-8 text is split because b and c are hex digits: written in one literal, they would
    // be read as part of the escape before them.
    const Case kCases[] = {
        {"Latin 1 with a default", 1252, "*", "a*b*c*", TRUE},
        {"Latin 1 without one", 28591, nullptr, "a?b?c?", TRUE},
        {"Mac Roman", 10000, "#", "a#b#c#", TRUE},
        {"UTF-8 keeps all but the lone surrogate", CP_UTF8, "_",
         "a\xE6\x97\xA5"
         "b\xF0\x9F\x98\x80"
         "c_",
         TRUE},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char bytes[32] = {};
        BOOL used = FALSE;
        const int length =
            WideCharToMultiByte(c.codePage, 0, text, -1, bytes, sizeof bytes, c.defaultChar, &used);
        EXPECT_EQ(length, static_cast<int>(std::strlen(c.expected)) + 1);
        EXPECT_STREQ(bytes, c.expected);
        EXPECT_EQ(used, c.used);
    }
    // Starts as TRUE here and as FALSE above, so the call has to write the flag in both
    // directions.
    BOOL used = TRUE;
    char plain[4];
    WideCharToMultiByte(1252, 0, u"ok", -1, plain, 4, nullptr, &used);
    EXPECT_FALSE(used);
}

TEST(Win32CodePage, BadArgumentsFail) {
    struct Case {
        const char* name;
        int result;
    };
    WCHAR units[4];
    char bytes[4];
    // The calls run while the table is being filled, so only their results are kept; the last
    // error is checked once, afterwards.
    const Case kCases[] = {
        {"null source", MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, units, 4)},
        {"empty source", MultiByteToWideChar(CP_UTF8, 0, "abc", 0, units, 4)},
        {"null destination", MultiByteToWideChar(CP_UTF8, 0, "abc", 3, nullptr, 4)},
        {"wide null source", WideCharToMultiByte(CP_UTF8, 0, nullptr, 3, bytes, 4, nullptr, nullptr)},
        {"wide empty source", WideCharToMultiByte(CP_UTF8, 0, u"abc", 0, bytes, 4, nullptr, nullptr)},
        {"wide null destination", WideCharToMultiByte(CP_UTF8, 0, u"abc", 3, nullptr, 4, nullptr, nullptr)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.result, 0);
    }
    SetLastError(0);
    MultiByteToWideChar(CP_UTF8, 0, nullptr, 3, units, 4);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

TEST(Win32CodePage, TheAnsiCodePageIsUtf8) {
    // The CP_ACP entry in kCodePages relies on this: if the ANSI code page changes, its iconv name
    // must change too.
    EXPECT_EQ(GetACP(), CP_UTF8);
}

} // namespace
