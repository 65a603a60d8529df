#include "text/KJTextEncoding.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

enum class eMeasure { kCharLength, kPreviousCharLength, kComposed, kPreviousComposed, kGlyphCount };

uint32_t Measure(eMeasure measure, const void* start, const void* end, uint32_t length, int32_t encoding) {
    switch (measure) {
    case eMeasure::kCharLength:
        return GetCharLength(start, length, encoding);
    case eMeasure::kPreviousCharLength:
        return GetPreviousCharLength(end, length, encoding);
    case eMeasure::kComposed:
        return GetComposedCharLength(start, length, encoding);
    case eMeasure::kPreviousComposed:
        return GetPreviousComposedCharLength(end, length, encoding);
    case eMeasure::kGlyphCount:
        return GetGlyphCountFromString(start, length, encoding);
    }
    return 0;
}

// Thai ko kai, sara i and mai ek (a consonant and two marks), and sara am, in UTF-8.
#define KO_KAI 0xE0, 0xB8, 0x81
#define SARA_I 0xE0, 0xB8, 0xB4
#define MAI_EK 0xE0, 0xB9, 0x88
#define SARA_AM 0xE0, 0xB8, 0xB3

TEST(KJCharLength, MeasuresByteEncodings) {
    using enum eMeasure;
    struct Case {
        const char* name;
        eMeasure measure;
        Bytes bytes;
        int32_t encoding;
        uint32_t expected;
    };
    const Case kCases[] = {
        {"two-byte character", kCharLength, {0xC3, 0xA9}, kEncodingUTF8, 2},
        {"lead byte without a trail byte", kCharLength, {0xC3, 0x41}, kEncodingUTF8, 1},
        {"cut sequence is capped at the length", kCharLength, {0xE2, 0x82}, kEncodingUTF8, 2},
        {"four-byte character", kCharLength, {0xF0, 0x9F, 0x98, 0x80}, kEncodingUTF8, 4},
        {"six-byte lead capped", kCharLength, {0xFC, 0x80}, kEncodingUTF8, 2},
        {"lone trail byte", kCharLength, {0x80, 0x80}, kEncodingUTF8, 1},
        {"byte FE", kCharLength, {0xFE, 0x80}, kEncodingUTF8, 1},
        {"system code page is UTF-8", kCharLength, {0xC3, 0xA9}, kEncodingSystem, 2},
        {"empty text", kCharLength, {}, kEncodingUTF8, 0},
        {"932 double byte", kCharLength, {0x82, 0xA0}, 932, 2},
        {"932 lead byte at the end", kCharLength, {0x82}, 932, 1},
        {"936 does not lead with 82", kCharLength, {0x82, 0xA0}, 936, 1},
        {"1252 is single byte", kCharLength, {0xE9, 0x41}, 1252, 1},

        {"previous three-byte character", kPreviousCharLength, {0xE2, 0x82, 0xAC}, kEncodingUTF8, 3},
        {"previous after ASCII", kPreviousCharLength, {0x41, 0xE2, 0x82, 0xAC}, kEncodingUTF8, 3},
        {"previous ASCII", kPreviousCharLength, {0xE2, 0x82, 0xAC, 0x41}, kEncodingUTF8, 1},
        {"previous trail bytes only", kPreviousCharLength, {0x80, 0x80}, kEncodingUTF8, 2},
        {"previous 932 pair", kPreviousCharLength, {0x41, 0x82, 0xA0}, 932, 2},
        {"previous 932 lead byte alone", kPreviousCharLength, {0x41, 0x82}, 932, 1},
        {"previous 932 trail that looks like a lead", kPreviousCharLength, {0x82, 0x82}, 932, 2},
        {"previous 932 lead after a pair", kPreviousCharLength, {0x82, 0x82, 0x82}, 932, 1},

        {"ASCII composes alone", kComposed, {'a', 0xCC, 0x81}, kEncodingUTF8, 1},
        {"non-Thai character", kComposed, {0xC3, 0xA9, KO_KAI}, kEncodingUTF8, 2},
        {"Thai consonant and two marks", kComposed, {KO_KAI, SARA_I, MAI_EK, KO_KAI}, kEncodingUTF8, 9},
        {"Thai consonant, two marks and sara am",
         kComposed,
         {KO_KAI, SARA_I, MAI_EK, SARA_AM},
         kEncodingUTF8,
         12},
        {"Thai consonant and sara am", kComposed, {KO_KAI, SARA_AM, 'a'}, kEncodingUTF8, 6},
        {"Thai consonant alone", kComposed, {KO_KAI, 'a'}, kEncodingUTF8, 3},
        {"Thai cluster cut by the length", kComposed, {KO_KAI, SARA_I}, kEncodingUTF8, 6},
        {"composed in a code page is a character", kComposed, {0x82, 0xA0}, 932, 2},

        {"previous consonant and two marks",
         kPreviousComposed,
         {'a', KO_KAI, SARA_I, MAI_EK},
         kEncodingUTF8,
         9},
        {"previous marks without a base", kPreviousComposed, {SARA_I, MAI_EK}, kEncodingUTF8, 6},
        {"previous sara am is not a mark", kPreviousComposed, {KO_KAI, SARA_AM}, kEncodingUTF8, 3},
        {"previous ASCII", kPreviousComposed, {KO_KAI, 'a'}, kEncodingUTF8, 1},
        {"previous non-Thai", kPreviousComposed, {0xC3, 0xA9}, kEncodingUTF8, 2},

        {"glyphs of UTF-8",
         kGlyphCount,
         {'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80},
         kEncodingUTF8,
         4},
        {"glyphs of 932", kGlyphCount, {0x82, 0xA0, 0x41, 0x82, 0x82}, 932, 3},
        {"glyphs of 1252", kGlyphCount, {0x82, 0xA0, 0x41}, 1252, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const uint8_t* start = c.bytes.data();
        EXPECT_EQ(Measure(c.measure, start, start + c.bytes.size(), static_cast<uint32_t>(c.bytes.size()),
                          c.encoding),
                  c.expected);
    }
}

TEST(KJCharLength, MeasuresUTF16WithSurrogatePairs) {
    using enum eMeasure;
    struct Case {
        const char* name;
        eMeasure measure;
        std::u16string units;
        uint32_t expected;
    };
    const Case kCases[] = {
        {"pair", kCharLength, u"\U0001F600", 2},
        {"lone high surrogate", kCharLength,
         u"\xD83D"
         u"a",
         1},
        {"BMP character", kCharLength, u"\u20AC\u20AC", 1},
        {"previous pair", kPreviousCharLength, u"a\U0001F600", 2},
        {"previous lone low surrogate", kPreviousCharLength, u"a\xDE00", 1},
        {"Thai cluster", kComposed, u"\u0E01\u0E34\u0E48\u0E01", 3},
        {"Thai cluster with sara am", kComposed, u"\u0E01\u0E48\u0E33", 3},
        {"composed pair", kComposed, u"\U0001F600", 2},
        {"previous Thai cluster", kPreviousComposed, u"a\u0E01\u0E34\u0E48", 3},
        {"previous ASCII", kPreviousComposed, u"\u0E01a", 1},
        {"previous pair", kPreviousComposed, u"\u0E01\U0001F600", 2},
        {"glyphs count a pair once", kGlyphCount, u"a\U0001F600b\xD800", 4},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const char16_t* start = c.units.data();
        EXPECT_EQ(Measure(c.measure, start, start + c.units.size(), static_cast<uint32_t>(c.units.size()),
                          kEncodingUTF16),
                  c.expected);
    }
}

TEST(KJCharLength, FindsTheLengthOfAGlyphCount) {
    const Bytes utf8 = {'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80};
    EXPECT_EQ(LengthFromGlyphCount(utf8.data(), 0, kEncodingUTF8), 0u);
    EXPECT_EQ(LengthFromGlyphCount(utf8.data(), 3, kEncodingUTF8), 6u);
    EXPECT_EQ(LengthFromGlyphCount(utf8.data(), 4, kEncodingUTF8), 10u);
    // With the length given, a count beyond the text stops at its end.
    EXPECT_EQ(LengthFromGlyphCount(utf8.data(), 9, kEncodingUTF8, 10), 10u);
    EXPECT_EQ(LengthFromGlyphCount(utf8.data(), 9, kEncodingUTF8, 8), 8u);
    const std::u16string utf16 = u"a\U0001F600b";
    EXPECT_EQ(LengthFromGlyphCount(utf16.data(), 2, kEncodingUTF16, 4), 3u);
    const Bytes shiftJIS = {0x82, 0xA0, 0x41};
    EXPECT_EQ(LengthFromGlyphCount(shiftJIS.data(), 2, 932, 3), 3u);
}

TEST(KJCharLength, ReadsOneCharacterAsAUTF16Unit) {
    struct Case {
        const char* name;
        bool previous;
        Bytes bytes;
        int32_t encoding;
        KJUnicodeChar expected;
        uint32_t length;
    };
    const Case kCases[] = {
        {"ASCII", false, {'a', 0xC3}, kEncodingUTF8, u'a', 1},
        {"two-byte character", false, {0xC3, 0xA9, 'a'}, kEncodingUTF8, u'\u00E9', 2},
        {"astral character", false, {0xF0, 0x9F, 0x98, 0x80}, kEncodingUTF8, u'\uFFFD', 4},
        {"overlong form", false, {0xC0, 0x80}, kEncodingUTF8, 0, 0},
        {"cut sequence", false, {0xE2, 0x82}, kEncodingUTF8, 0, 0},
        {"empty text", false, {}, kEncodingUTF8, 0, 0},
        {"1252 with text after it", false, {0xE9, 0xE9, 'a'}, 1252, u'\u00E9', 1},
        {"Mac Roman", false, {0x83, 'a'}, 10000, u'\u00C9', 1},
        {"previous ASCII", true, {0xC3, 0xA9, 'a'}, kEncodingUTF8, u'a', 1},
        {"previous two-byte character", true, {'a', 0xC3, 0xA9}, kEncodingUTF8, u'\u00E9', 2},
        {"previous euro sign", true, {0xE2, 0x82, 0xAC}, kEncodingUTF8, u'\u20AC', 3},
        {"previous cut sequence", true, {'a', 0xE2, 0x82}, kEncodingUTF8, 0, 0},
        {"previous 1252", true, {'a', 0xE9}, 1252, u'\u00E9', 1},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        uint32_t length = static_cast<uint32_t>(c.bytes.size());
        const uint8_t* start = c.bytes.data();
        const KJUnicodeChar unit = c.previous ? GetPreviousUTF16Character(start + length, length, c.encoding)
                                              : GetUTF16Character(start, length, c.encoding);
        EXPECT_EQ(unit, c.expected);
        EXPECT_EQ(length, c.length);
    }

    const std::u16string utf16 = u"\U0001F600a";
    uint32_t length = 3;
    EXPECT_EQ(GetUTF16Character(utf16.data(), length, kEncodingUTF16), u'\uFFFD');
    EXPECT_EQ(length, 2u);
    length = 2;
    EXPECT_EQ(GetPreviousUTF16Character(utf16.data() + 2, length, kEncodingUTF16), u'\uFFFD');
    EXPECT_EQ(length, 2u);
    length = 3;
    EXPECT_EQ(GetPreviousUTF16Character(utf16.data() + 3, length, kEncodingUTF16), u'a');
    EXPECT_EQ(length, 1u);
    const std::u32string utf32 = U"\U0001F600\u00E9";
    length = 2;
    EXPECT_EQ(GetUTF16Character(utf32.data(), length, kEncodingUTF32), u'\uFFFD');
    EXPECT_EQ(length, 1u);
    length = 2;
    EXPECT_EQ(GetPreviousUTF16Character(utf32.data() + 2, length, kEncodingUTF32), u'\u00E9');
    EXPECT_EQ(length, 1u);
}

TEST(KJCharLength, ClassifiesLeadBytes) {
    struct Case {
        const char* name;
        uint8_t byte;
        int32_t encoding;
        bool lead;
        uint32_t followBytes;
    };
    const Case kCases[] = {
        {"UTF-8 ASCII", 0x41, kEncodingUTF8, false, 0},
        {"UTF-8 trail byte", 0xBF, kEncodingUTF8, false, 0},
        {"UTF-8 C0 leads but has no valid sequence", 0xC0, kEncodingUTF8, true, 0},
        {"UTF-8 C2", 0xC2, kEncodingUTF8, true, 1},
        {"UTF-8 E0", 0xE0, kEncodingUTF8, true, 2},
        {"UTF-8 F4", 0xF4, kEncodingUTF8, true, 3},
        {"UTF-8 F8", 0xF8, kEncodingUTF8, true, 4},
        {"UTF-8 FD", 0xFD, kEncodingUTF8, true, 5},
        {"UTF-8 FE", 0xFE, kEncodingUTF8, false, 0},
        {"system code page", 0xE2, kEncodingSystem, true, 2},
        {"932 82", 0x82, 932, true, 1},
        {"932 A0", 0xA0, 932, false, 0},
        {"932 E0", 0xE0, 932, true, 1},
        {"932 FC", 0xFC, 932, true, 1},
        {"932 FD", 0xFD, 932, false, 0},
        {"936 82", 0x82, 936, false, 0},
        {"936 A1", 0xA1, 936, true, 1},
        {"949 B0", 0xB0, 949, true, 1},
        {"949 C9", 0xC9, 949, false, 0},
        {"950 81", 0x81, 950, true, 1},
        {"950 FF", 0xFF, 950, false, 0},
        {"1252", 0xE9, 1252, false, 0},
        {"UTF-16", 0xC3, kEncodingUTF16, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsLeadByte(static_cast<char>(c.byte), c.encoding), c.lead);
        EXPECT_EQ(GetFollowByteCount(static_cast<char>(c.byte), c.encoding), c.followBytes);
    }
    EXPECT_TRUE(MBCSIsLeadByte(static_cast<char>(0x82), 932));
    EXPECT_FALSE(MBCSIsLeadByte(static_cast<char>(0x82), 936));
    EXPECT_EQ(MBCSGetFollowByteCount(static_cast<char>(0x82), 932), 1u);
    // Below code page 100 no byte leads, whatever the table of that number would say.
    EXPECT_FALSE(IsLeadByte(static_cast<char>(0x82), 32));

    const uint32_t kFollow[][2] = {{0x00, 0}, {0x80, 0}, {0xC1, 0}, {0xC2, 1}, {0xDF, 1},
                                   {0xE0, 2}, {0xEF, 2}, {0xF0, 3}, {0xF7, 3}, {0xF8, 4},
                                   {0xFB, 4}, {0xFC, 5}, {0xFD, 5}, {0xFE, 0}, {0xFF, 0}};
    for (const auto& [byte, follow] : kFollow) {
        EXPECT_EQ(UTF8GetFollowByteCount(static_cast<unsigned char>(byte)), follow) << "byte " << byte;
    }
}

TEST(KJCharLength, ValidatesUTF8) {
    struct Case {
        const char* name;
        Bytes bytes;
        bool valid;
    };
    const Case kCases[] = {
        {"empty", {}, true},
        {"mixed text", {'a', 0xC3, 0xA9, 0xE2, 0x82, 0xAC, 0xF0, 0x9F, 0x98, 0x80}, true},
        {"encoded surrogate", {0xED, 0xA0, 0x80}, true},
        {"five-byte sequence", {0xF8, 0x88, 0x80, 0x80, 0x80}, true},
        {"overlong C1 81", {0xC1, 0x81}, false},
        {"overlong E0 80 80", {0xE0, 0x80, 0x80}, false},
        {"overlong F0 8F BF BF", {0xF0, 0x8F, 0xBF, 0xBF}, false},
        {"cut at the end", {'a', 0xE2, 0x82}, false},
        {"trail byte out of range", {0xC3, 0xC3}, false},
        {"lone trail byte", {'a', 0x80}, false},
        {"byte FF", {0xFF}, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(UTF8IsStringValid(c.bytes.data(), static_cast<uint32_t>(c.bytes.size())), c.valid);
    }
}

} // namespace
