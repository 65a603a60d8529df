/*
 * Checks text conversion between UTF-8, UTF-16, UTF-32, code pages and encodings whose bytes are
 * copied as they are. Many tests go through Convert, which calls ConvertStringEncoding on a marked
 * buffer and hands back the units written and the source units consumed. Between Unicode
 * encodings, conversion stops before the first character that is malformed or doesn't fit, and
 * keeps what came before. Code pages follow stricter rules, tested near the end. MakeMixedText
 * supplies one text in three encodings for the round trip and capacity tests, and other tests
 * cover the overloads that take cKJString.
 */
#include "text/KJTextEncoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "text/KJString.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Units16 = std::u16string;
using Units32 = std::u32string;

// The terminator is left out, and so is anything after an embedded NUL.
Bytes BytesOf(const char* text) {
    return Bytes(text, text + std::strlen(text));
}
// A u8 literal has the distinct type char8_t in C++20, so it needs its own overload and length
// function.
Bytes BytesOf(const char8_t* text) {
    return Bytes(reinterpret_cast<const uint8_t*>(text),
                 reinterpret_cast<const uint8_t*>(text) + std::char_traits<char8_t>::length(text));
}

// Converts into a destination of `capacity` units, pre-filled with a marker so that writes past the
// reported length show.
template <typename Out, typename In>
std::basic_string<Out> Convert(const std::basic_string<In>& source, int32_t from, int32_t to,
                               uint32_t capacity, uint32_t& consumed,
                               std::basic_string<Out>* whole = nullptr) {
    std::basic_string<Out> destination(capacity, static_cast<Out>(0x5A));
    // Goes in as the capacity and comes back as the number of units written, both in destination
    // units.
    uint32_t length = capacity;
    consumed = ConvertStringEncoding(source.data(), static_cast<uint32_t>(source.size()), from,
                                     destination.data(), length, to);
    // The copy has to be taken before the resize below cuts off the units past the reported
    // length.
    if (whole != nullptr) {
        *whole = destination;
    }
    // A reported length above the capacity would add NUL units here and so show up in the
    // comparison.
    destination.resize(length);
    return destination;
}

// The tables hold uint8_t because a value such as 0xC3 in braces would be a narrowing error for a
// signed char. Convert takes strings, so the bytes are changed over here.
std::string Str(const Bytes& bytes) {
    return {bytes.begin(), bytes.end()};
}

// Capacity counts UTF-16 units, while `consumed` counts UTF-8 bytes, so the two can't be compared
// directly.
TEST(KJTextEncoding, DecodesUTF8IntoUTF16) {
    struct Case {
        const char* name;
        Bytes utf8;
        uint32_t capacity;
        Units16 expected;
        uint32_t consumed;
    };
    // Malformed input and values out of range are treated differently. An overlong form such as C1
    // 81, which would decode to 0x41, stops the conversion and is not consumed. A sequence that is
    // well built but lies beyond U+10FFFF, such as F4 90 80 80 for 0x110000, is consumed whole and
    // becomes U+FFFD. For a pair, F0 9F 98 80 is 0x1F600; less 0x10000 that leaves 0xF600, which
    // splits into D83D and DE00. The long runs check that a fast path for ASCII stops at the same
    // place as the slow one.
    const Case kCases[] = {
        {"plain ASCII", BytesOf("abc"), 8, u"abc", 3},
        {"two-byte sequence", {0xC3, 0xA9}, 8, u"\u00E9", 2},
        {"smallest three-byte sequence", {0xE0, 0xA0, 0x80}, 8, u"\u0800", 3},
        {"euro sign", {0xE2, 0x82, 0xAC}, 8, u"\u20AC", 3},
        {"overlong two-byte C0 80", {0xC0, 0x80}, 8, u"", 0},
        {"overlong two-byte C1 81", {0xC1, 0x81}, 8, u"", 0},
        {"overlong three-byte E0 80 80", {0xE0, 0x80, 0x80}, 8, u"", 0},
        {"overlong four-byte F0 80 80 80", {0xF0, 0x80, 0x80, 0x80}, 8, u"", 0},
        {"overlong five-byte F8 87 BF BF BF", {0xF8, 0x87, 0xBF, 0xBF, 0xBF}, 8, u"", 0},
        {"overlong six-byte FC 83 BF BF BF BF", {0xFC, 0x83, 0xBF, 0xBF, 0xBF, 0xBF}, 8, u"", 0},
        {"lone lead byte at the end", {'a', 0xE9}, 8, u"a", 1},
        {"truncated three-byte sequence", {0xE2, 0x82}, 8, u"", 0},
        {"trail byte out of range", {0xE2, 0x28, 0xA1}, 8, u"", 0},
        {"lone trail byte", {0x80}, 8, u"", 0},
        {"byte FE", {0xFE}, 8, u"", 0},
        {"byte FF", {'x', 0xFF}, 8, u"x", 1},
        {"malformed sequence keeps what came before", {'a', 'b', 0xC0, 'c'}, 8, u"ab", 2},
        {"encoded surrogate passes through", {0xED, 0xA0, 0x80}, 8, u"\xD800", 3},
        {"astral code point becomes a pair", {0xF0, 0x9F, 0x98, 0x80}, 8, u"\U0001F600", 4},
        {"smallest astral code point", {0xF0, 0x90, 0x80, 0x80}, 8, u"\U00010000", 4},
        {"last code point", {0xF4, 0x8F, 0xBF, 0xBF}, 8, u"\U0010FFFF", 4},
        {"beyond the last code point", {0xF4, 0x90, 0x80, 0x80}, 8, u"\uFFFD", 4},
        {"five-byte sequence", {0xF8, 0x88, 0x80, 0x80, 0x80}, 8, u"\uFFFD", 5},
        {"six-byte sequence", {0xFC, 0x84, 0x80, 0x80, 0x80, 0x80}, 8, u"\uFFFD", 6},
        {"pair does not fit one unit", {0xF0, 0x9F, 0x98, 0x80}, 1, u"", 0},
        {"pair stops after ASCII", {'a', 0xF0, 0x9F, 0x98, 0x80}, 2, u"a", 1},
        {"full destination", BytesOf("abcdef"), 4, u"abcd", 4},
        {"long ASCII run then a sequence", BytesOf(u8"abcdefghijklmnopqrstuvwxyz\u00E9!"), 40,
         u"abcdefghijklmnopqrstuvwxyz\u00E9!", 29},
        {"long ASCII run cut by the capacity", BytesOf("abcdefghijklmnopqrstuvwxyz0123456789"), 20,
         u"abcdefghijklmnopqrst", 20},
        {"long ASCII run cut by a bad byte", BytesOf("abcdefghijklmnopqrstu\xC0vwxyz"), 40,
         u"abcdefghijklmnopqrstu", 21},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        uint32_t consumed = 0;
        Units16 whole;
        EXPECT_EQ(Convert<char16_t>(Str(c.utf8), kEncodingUTF8, kEncodingUTF16, c.capacity, consumed, &whole),
                  c.expected);
        EXPECT_EQ(consumed, c.consumed);
        // When a pair meets a capacity of one, nothing is expected, so even the first unit must
        // still hold the marker. Writing half a pair would be caught here.
        for (size_t k = c.expected.size(); k < whole.size(); ++k) {
            EXPECT_EQ(whole[k], 0x5A) << "unit " << k << " written beyond the reported length";
        }
    }
}

TEST(KJTextEncoding, EncodesUTF16IntoUTF8) {
    struct Case {
        const char* name;
        Units16 utf16;
        uint32_t capacity;
        Bytes expected;
        uint32_t consumed;
    };
    // The capacity is in bytes. "a" and a pair need 1 + 4 = 5, so with room for 4 only the "a" is
    // written and one unit consumed. A surrogate without its partner is encoded by itself in three
    // bytes, D800 as ED A0 80, which mirrors the decoding test. The literal in that row is split
    // because a hex escape would otherwise take the following "a" as another digit.
    const Case kCases[] = {
        {"euro sign", u"\u20AC", 8, {0xE2, 0x82, 0xAC}, 1},
        {"euro sign without room", u"\u20AC", 2, {}, 0},
        {"two-byte boundaries", u"\u0080\u07FF", 8, {0xC2, 0x80, 0xDF, 0xBF}, 2},
        {"three-byte boundary", u"\u0800\uFFFF", 8, {0xE0, 0xA0, 0x80, 0xEF, 0xBF, 0xBF}, 2},
        {"pair becomes one four-byte sequence", u"\U0001F600", 8, {0xF0, 0x9F, 0x98, 0x80}, 2},
        {"pair without room", u"a\U0001F600", 4, {'a'}, 1},
        {"lone high surrogate",
         u"\xD800"
         u"a",
         8,
         {0xED, 0xA0, 0x80, 'a'},
         2},
        {"lone low surrogate", u"\xDC00", 8, {0xED, 0xB0, 0x80}, 1},
        {"high surrogate at the end", u"\xD83D", 8, {0xED, 0xA0, 0xBD}, 1},
        {"reversed pair stays two units", u"\xDE00\xD83D", 8, {0xED, 0xB8, 0x80, 0xED, 0xA0, 0xBD}, 2},
        {"full destination", u"abc", 2, {'a', 'b'}, 2},
        {"long ASCII run cut by the capacity", u"abcdefghijklmnopqrstuvwxyz0123456789", 18,
         BytesOf("abcdefghijklmnopqr"), 18},
        {"long ASCII run then a sequence", u"abcdefghijklmnopqrstuvwxyz\u00E9", 40,
         BytesOf(u8"abcdefghijklmnopqrstuvwxyz\u00E9"), 27},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        uint32_t consumed = 0;
        // The result is a char string, so the expected bytes are changed to one as well.
        EXPECT_EQ(Convert<char>(c.utf16, kEncodingUTF16, kEncodingUTF8, c.capacity, consumed),
                  Str(c.expected));
        EXPECT_EQ(consumed, c.consumed);
    }
}

TEST(KJTextEncoding, ConvertsUTF32) {
    uint32_t consumed = 0;
    // UTF-32 into UTF-16 and UTF-8: astral code points keep all their bits.
    EXPECT_EQ(Convert<char16_t>(Units32(U"a\U0001F600"), kEncodingUTF32, kEncodingUTF16, 8, consumed),
              u"a\U0001F600");
    EXPECT_EQ(consumed, 2u);
    // After the "a", one unit is free but the pair needs two, so only the "a" is consumed.
    EXPECT_EQ(Convert<char16_t>(Units32(U"a\U0001F600"), kEncodingUTF32, kEncodingUTF16, 2, consumed), u"a");
    EXPECT_EQ(consumed, 1u);
    EXPECT_EQ(Convert<char>(Units32(U"\U0001F600"), kEncodingUTF32, kEncodingUTF8, 8, consumed),
              Str({0xF0, 0x9F, 0x98, 0x80}));
    EXPECT_EQ(consumed, 1u);
    // 0x110000 is the first value past the Unicode range. It becomes U+FFFD, which is EF BF BD in
    // UTF-8, and the conversion goes on to the 0x41 behind it.
    const Units32 outOfRange = {0x110000, 0x41};
    EXPECT_EQ(Convert<char16_t>(outOfRange, kEncodingUTF32, kEncodingUTF16, 8, consumed), u"\uFFFDA");
    EXPECT_EQ(Convert<char>(outOfRange, kEncodingUTF32, kEncodingUTF8, 8, consumed),
              Str({0xEF, 0xBF, 0xBD, 0x41}));
    // Into UTF-32: a pair becomes one unit, a lone surrogate stays as it is.
    EXPECT_EQ(Convert<char32_t>(Units16(u"\U0001F600\xD800"), kEncodingUTF16, kEncodingUTF32, 8, consumed),
              U"\U0001F600\xD800");
    // Three source units are used for two results: two for the pair and one for the lone
    // surrogate.
    EXPECT_EQ(consumed, 3u);
    EXPECT_EQ(
        Convert<char32_t>(Str({0xF0, 0x9F, 0x98, 0x80, 0xC0}), kEncodingUTF8, kEncodingUTF32, 8, consumed),
        U"\U0001F600");
    // The trailing C0 can't start a valid sequence, so only the four bytes before it count as
    // consumed.
    EXPECT_EQ(consumed, 4u);
    EXPECT_EQ(Convert<char32_t>(Units16(u"abc"), kEncodingUTF16, kEncodingUTF32, 2, consumed), U"ab");
    EXPECT_EQ(consumed, 2u);
}

// Text with runs of every length around the fast paths' block sizes and characters of every UTF-8 length.
struct sMixedText {
    // The three fields hold the same characters and must be extended together, since the tests
    // compare conversions of one field with another.
    Bytes utf8;
    Units16 utf16;
    Units32 utf32;
};

// Builds runs of 0 to 39 letters, each followed by a piece that is not ASCII. That places the
// switch from ASCII to longer characters at many different offsets within a block.
sMixedText MakeMixedText() {
    struct Piece {
        const char8_t* utf8;
        const char16_t* utf16;
        const char32_t* utf32;
    };
    const Piece kPieces[] = {
        {u8"\u00E9", u"\u00E9", U"\u00E9"},
        {u8"\u0416", u"\u0416", U"\u0416"},
        {u8"\u20AC", u"\u20AC", U"\u20AC"},
        {u8"\u65E5\u672C", u"\u65E5\u672C", U"\u65E5\u672C"},
        {u8"\U0001F600", u"\U0001F600", U"\U0001F600"},
        {u8"\U0010FFFF", u"\U0010FFFF", U"\U0010FFFF"},
        {u8"\u0E01\u0E34", u"\u0E01\u0E34", U"\u0E01\u0E34"},
    };
    sMixedText text;
    for (uint32_t run = 0; run < 40; ++run) {
        for (uint32_t k = 0; k < run; ++k) {
            // Adding the run number makes each run start at a different letter from the one
            // before, so a block copied to the wrong place doesn't happen to match.
            const char letter = static_cast<char>('a' + (run + k) % 26);
            text.utf8.push_back(static_cast<uint8_t>(letter));
            text.utf16.push_back(static_cast<char16_t>(letter));
            text.utf32.push_back(static_cast<char32_t>(letter));
        }
        // The pieces repeat in turn, so run 8 takes 8 % 7 = 1, the second piece.
        const Piece& piece = kPieces[run % std::size(kPieces)];
        const Bytes bytes = BytesOf(piece.utf8);
        text.utf8.insert(text.utf8.end(), bytes.begin(), bytes.end());
        text.utf16 += piece.utf16;
        text.utf32 += piece.utf32;
    }
    return text;
}

TEST(KJTextEncoding, RoundTripsMixedTextThroughEveryUnicodeEncoding) {
    const sMixedText text = MakeMixedText();
    const auto utf8 = Str(text.utf8);
    // No character takes fewer bytes in UTF-8 than it takes units in UTF-16 or UTF-32, so the
    // UTF-8 size is enough for all three. The extra 16 keep room from ever being the reason to
    // stop.
    const uint32_t roomy = static_cast<uint32_t>(text.utf8.size() + 16);
    uint32_t consumed = 0;

    EXPECT_EQ(Convert<char16_t>(utf8, kEncodingUTF8, kEncodingUTF16, roomy, consumed), text.utf16);
    EXPECT_EQ(consumed, utf8.size());
    EXPECT_EQ(Convert<char32_t>(utf8, kEncodingUTF8, kEncodingUTF32, roomy, consumed), text.utf32);
    EXPECT_EQ(consumed, utf8.size());
    EXPECT_EQ(Convert<char>(text.utf16, kEncodingUTF16, kEncodingUTF8, roomy, consumed), utf8);
    EXPECT_EQ(consumed, text.utf16.size());
    EXPECT_EQ(Convert<char>(text.utf32, kEncodingUTF32, kEncodingUTF8, roomy, consumed), utf8);
    EXPECT_EQ(consumed, text.utf32.size());
    EXPECT_EQ(Convert<char32_t>(text.utf16, kEncodingUTF16, kEncodingUTF32, roomy, consumed), text.utf32);
    EXPECT_EQ(Convert<char16_t>(text.utf32, kEncodingUTF32, kEncodingUTF16, roomy, consumed), text.utf16);
}

TEST(KJTextEncoding, StopsAtEveryCapacityOnACharacterBoundary) {
    const sMixedText text = MakeMixedText();
    const auto utf8 = Str(text.utf8);
    // Every capacity must give a prefix of the whole text that ends on a character boundary, and the
    // units consumed must convert back to exactly that prefix.
    for (uint32_t capacity = 0; capacity < 200; ++capacity) {
        SCOPED_TRACE(capacity);
        uint32_t consumed = 0;
        const Units16 utf16 = Convert<char16_t>(utf8, kEncodingUTF8, kEncodingUTF16, capacity, consumed);
        // The checks below rely on this prefix, so a mismatch ends the test instead of repeating
        // itself for every capacity.
        ASSERT_EQ(utf16, text.utf16.substr(0, utf16.size()));
        // A character takes at most two UTF-16 units, so at most one may be left unused. The text
        // has 780 letters alone, so it can't run out before the largest capacity of 199.
        EXPECT_GE(utf16.size() + 1, capacity) << "stopped early";
        uint32_t back = 0;
        // The consumed byte count serves as the capacity for the way back, so the result has to
        // fit it exactly.
        EXPECT_EQ(Convert<char>(utf16, kEncodingUTF16, kEncodingUTF8, consumed, back),
                  utf8.substr(0, consumed));

        const auto bytes = Convert<char>(text.utf16, kEncodingUTF16, kEncodingUTF8, capacity, consumed);
        ASSERT_EQ(bytes, utf8.substr(0, bytes.size()));
        // A UTF-8 character takes up to four bytes, so up to three may be left unused.
        EXPECT_GE(bytes.size() + 3, capacity) << "stopped early";
        EXPECT_EQ(Convert<char16_t>(bytes, kEncodingUTF8, kEncodingUTF16, capacity, back),
                  text.utf16.substr(0, consumed));
    }
}

TEST(KJTextEncoding, AppliesTheCopyAndRefusalRules) {
    struct Case {
        const char* name;
        Bytes source;
        int32_t from;
        int32_t to;
        uint32_t capacity;
        Bytes expected;
        uint32_t consumed;
    };
    // Bytes are copied unchecked when both encodings count as the same, as framework and system
    // do, so even 0xFF gets through. Between two different code pages only pure ASCII is copied; a
    // single 0xE9 refuses the whole call, with nothing written or consumed. The ASCII marker as
    // target copies every byte, including those above 0x7F.
    const Case kCases[] = {
        {"ASCII from the system code page", BytesOf("abc"), kEncodingSystem, kEncodingUTF8, 8, BytesOf("abc"),
         3},
        {"framework to system code page copies bytes as they are",
         {0xC3, 0xA9, 0xFF},
         kEncodingFramework,
         kEncodingSystem,
         8,
         {0xC3, 0xA9, 0xFF},
         3},
        {"copy cut to the capacity", BytesOf("abcdef"), kEncodingUTF8, kEncodingUTF8, 4, BytesOf("abcd"), 4},
        {"ASCII between two code pages is a copy", BytesOf("abc"), 1252, 932, 8, BytesOf("abc"), 3},
        {"non-ASCII between two code pages is refused", {0xE9}, 1252, 932, 8, {}, 0},
        {"into the ASCII marker copies bytes", {0xE9, 'a'}, 1252, kEncodingASCII, 8, {0xE9, 'a'}, 2},
        {"empty source", {}, kEncodingUTF8, kEncodingUTF8, 8, {}, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        uint32_t consumed = 0;
        EXPECT_EQ(Convert<char>(Str(c.source), c.from, c.to, c.capacity, consumed), Str(c.expected));
        EXPECT_EQ(consumed, c.consumed);
    }

    uint32_t consumed = 0;
    // UTF-16 into the ASCII marker keeps each unit's low byte; the marker into UTF-16 widens each byte.
    EXPECT_EQ(Convert<char>(Units16(u"a\u0142"), kEncodingUTF16, kEncodingASCII, 8, consumed),
              Str({'a', 0x42}));
    EXPECT_EQ(Convert<char16_t>(Str(BytesOf("abc")), kEncodingASCII, kEncodingUTF16, 2, consumed), u"ab");
    EXPECT_EQ(consumed, 2u);
}

TEST(KJTextEncoding, RefusesToConvertInPlaceBetweenDifferentEncodings) {
    char buffer[16] = "abc\xC3\xA9";
    uint32_t length = sizeof(buffer);
    // Widening in place would overwrite source bytes that haven't been read: the unit for 'a'
    // takes two bytes and would cover the 'b'. The call therefore refuses and leaves the buffer
    // alone.
    EXPECT_EQ(ConvertStringEncoding(buffer, 5, kEncodingUTF8, buffer, length, kEncodingUTF16), 0u);
    // The refusal also clears the length, which is why it is set again before the next call.
    EXPECT_EQ(length, 0u);
    EXPECT_STREQ(buffer, "abc\xC3\xA9");

    // The same encoding in place is a copy that leaves the text as it is.
    length = sizeof(buffer);
    // The framework encoding is UTF-8, so this pair counts as the same encoding and may share one
    // buffer.
    EXPECT_EQ(ConvertStringEncoding(buffer, 5, kEncodingUTF8, buffer, length, kEncodingFramework), 5u);
    EXPECT_EQ(length, 5u);
    EXPECT_STREQ(buffer, "abc\xC3\xA9");
}

// Other tests depend on both being UTF-8, for they expect conversions among UTF-8, framework and
// system text to be plain copies.
TEST(KJTextEncoding, ReportsTheFrameworkAndSystemCodePages) {
    EXPECT_EQ(GetCurrentFrameworkCodePage(), kEncodingUTF8);
    EXPECT_EQ(GetCurrentSystemCodePage(), kEncodingUTF8);
}

TEST(KJTextEncoding, ConvertsBuffersAndFrameworkStrings) {
    cKJString text;
    const Units16 wide = u"\u00E9\u20AC\U0001F600";
    // The four units consumed are one for each of the first two characters and two for the pair.
    EXPECT_EQ(ConvertStringEncoding(wide.data(), static_cast<uint32_t>(wide.size()), kEncodingUTF16, text),
              4u);
    EXPECT_EQ(std::string(text), std::string(reinterpret_cast<const char*>(u8"\u00E9\u20AC\U0001F600")));

    // Framework text is taken as it stands, even when it is not well-formed.
    const char raw[] = "x\xFF\xC0y";
    // The length of 4 leaves out the terminator of the array.
    EXPECT_EQ(ConvertStringEncoding(raw, 4, kEncodingFramework, text), 4u);
    EXPECT_EQ(std::string(text), std::string(raw, 4));

    char16_t out[8] = {};
    uint32_t length = 8;
    const cKJString framework(reinterpret_cast<const char*>(u8"a\U0001F600"));
    // The return value counts source bytes, one for the "a" and four for the other character,
    // while `length` comes back as three UTF-16 units.
    EXPECT_EQ(ConvertStringEncoding(framework, out, length, kEncodingUTF16), 5u);
    EXPECT_EQ(Units16(out, length), u"a\U0001F600");

    char bytes[4] = {};
    length = 3;
    // A plain copy stops at the capacity even inside a character. The source has five bytes, and
    // the three copied end in the middle of the four-byte sequence.
    EXPECT_EQ(ConvertStringEncoding(framework, bytes, length, kEncodingFramework), 3u);
    EXPECT_EQ(length, 3u);
    EXPECT_EQ(std::string(bytes, 3), std::string(framework.data(), 3));
}

TEST(KJTextEncoding, ConvertsBetweenStringsOfByteEncodings) {
    cKJString result("unchanged");
    // A byte string cannot hold UTF-16 or UTF-32 text.
    EXPECT_FALSE(ConvertStringEncoding(cKJString("ab"), kEncodingUTF16, result));
    EXPECT_FALSE(ConvertStringEncoding(cKJString("ab"), kEncodingUTF32, result));
    // The argument order gives the direction. An encoding before the result describes the source,
    // and the result is framework text; an encoding after the result is the target, and the source
    // is framework text.
    EXPECT_FALSE(ConvertStringEncoding(cKJString("ab"), result, kEncodingUTF16));
    EXPECT_EQ(std::string(result), "unchanged");

    cKJString same(reinterpret_cast<const char*>(u8"caf\u00E9"));
    // The source and the result are the same object here, which must work when the conversion is a
    // copy.
    EXPECT_TRUE(ConvertStringEncoding(same, kEncodingSystem, same));
    EXPECT_EQ(std::string(same), std::string(reinterpret_cast<const char*>(u8"caf\u00E9")));
    EXPECT_TRUE(ConvertStringEncoding(same, result, kEncodingFramework));
    EXPECT_EQ(std::string(result), std::string(same));
    // Empty text is a success, not a refusal, and it clears the old result.
    EXPECT_TRUE(ConvertStringEncoding(cKJString(), result, 1252));
    EXPECT_EQ(std::string(result), "");
}

// The code pages go through the emulated Win32 conversion functions.
TEST(KJTextEncoding, ConvertsHostCodePages) {
    uint32_t consumed = 0;
    // Only the fourth unit is looked at: the byte 0xE9 of code page 1252 becomes U+00E9.
    EXPECT_EQ(Convert<char16_t>(Str({'c', 'a', 'f', 0xE9}), 1252, kEncodingUTF16, 8, consumed)[3], u'\u00E9');
    EXPECT_EQ(consumed, 4u);
    EXPECT_EQ(Convert<char>(Str({0xE9}), 1252, kEncodingUTF8, 8, consumed), Str({0xC3, 0xA9}));
    EXPECT_EQ(consumed, 1u);
    // The code page decides the meaning of the byte: in page 10000, 0x83 is U+00C9, which is C3 89
    // in UTF-8.
    EXPECT_EQ(Convert<char>(Str({0x83}), 10000, kEncodingUTF8, 8, consumed), Str({0xC3, 0x89}));
    EXPECT_EQ(Convert<char32_t>(Str({0xE9}), 1252, kEncodingUTF32, 8, consumed), U"\u00E9");
    EXPECT_EQ(Convert<char>(Str({0xC3, 0xA9}), kEncodingUTF8, 1252, 8, consumed), Str({0xE9}));
    EXPECT_EQ(consumed, 2u);
    EXPECT_EQ(Convert<char>(Units16(u"\u00E9"), kEncodingUTF16, 1252, 8, consumed), Str({0xE9}));
    EXPECT_EQ(Convert<char>(Units32(U"\u00E9"), kEncodingUTF32, 1252, 8, consumed), Str({0xE9}));
    // A character that the code page lacks becomes a space.
    EXPECT_EQ(Convert<char>(Units16(u"a\u65E5b"), kEncodingUTF16, 1252, 8, consumed), Str(BytesOf("a b")));
    EXPECT_EQ(consumed, 3u);

    // The rest of a UTF-16 destination is cleared.
    Units16 whole;
    // This differs from the Unicode conversions, where unused units keep the marker: here the
    // three units after the result must be zero.
    EXPECT_EQ(Convert<char16_t>(Str({0xE9}), 1252, kEncodingUTF16, 4, consumed, &whole), u"\u00E9");
    EXPECT_EQ(whole, Units16(u"\u00E9\0\0\0", 4));

    // Through UTF-16, either step falling short fails the whole conversion.
    EXPECT_EQ(Convert<char>(Str({0xE9, 0xE9}), 1252, kEncodingUTF8, 3, consumed), Str({}));
    EXPECT_EQ(consumed, 0u);
    // The malformed C0 makes the step into UTF-16 fall short, so even the valid "a" before it is
    // dropped.
    EXPECT_EQ(Convert<char>(Str({'a', 0xC0}), kEncodingUTF8, 1252, 8, consumed), Str({}));
    EXPECT_EQ(consumed, 0u);
    EXPECT_EQ(Convert<char>(Str({0xC3, 0xA9}), kEncodingUTF8, 1252, 0, consumed), Str({}));
    EXPECT_EQ(consumed, 0u);
}

TEST(KJTextEncoding, ConvertsCodePageStrings) {
    cKJString result;
    // Here the result is framework text, so the single byte E9 grows to the two bytes of UTF-8;
    // the call after it goes the opposite way.
    EXPECT_TRUE(ConvertStringEncoding(cKJString("caf\xE9"), 1252, result));
    EXPECT_EQ(std::string(result), std::string(reinterpret_cast<const char*>(u8"caf\u00E9")));
    EXPECT_TRUE(ConvertStringEncoding(cKJString(reinterpret_cast<const char*>(u8"caf\u00E9")), result, 1252));
    EXPECT_EQ(std::string(result), "caf\xE9");
    // Malformed framework text is refused when it must really be converted, although a copy to the
    // framework encoding accepts it as it is.
    EXPECT_FALSE(ConvertStringEncoding(cKJString("ab\xC0"), result, 1252));
}

} // namespace
