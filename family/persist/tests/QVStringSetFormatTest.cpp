/*
 * Checks the string-set codec against records built byte by byte. Small builders produce the
 * stored forms, told apart by a leading 16-bit code (-1, -2, -3 or -10), while the oldest form has
 * no code and begins with its count. Tables of cases then run through Decode and Normalise,
 * covering language selection, text clean-up and malformed input. The writer tests compare
 * EncodeMultilingual's output with expected bytes, read it back through Decode, and probe the
 * largest count it accepts.
 */
#include "family/persist/QVStringSetFormat.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace format = nQVStringSetFormat;
using Bytes = std::vector<uint8_t>;
using Strings = std::vector<std::string>;

// Takes ints so that values above 127 and computed bytes can be listed without a cast for each.
Bytes B(std::initializer_list<int> values) {
    Bytes bytes;
    for (int value : values) {
        bytes.push_back(uint8_t(value));
    }
    return bytes;
}

// Zero-terminated text suits the -1, -2 and -3 forms; the stream form passes false because a
// length precedes its text.
void Append(Bytes& bytes, const std::string& text, bool terminate = true) {
    bytes.insert(bytes.end(), text.begin(), text.end());
    if (terminate) {
        bytes.push_back(0);
    }
}

// Builds a -3 record: the code, a count with the low byte first, then for each entry a language
// byte, the text and its description. A non-negative count overrides the real number of entries,
// so a record can claim more than it holds.
Bytes Multilingual(std::initializer_list<std::tuple<int, std::string, std::string>> entries, int count = -1) {
    Bytes bytes = B({0xFD, 0xFF});
    const int n = count >= 0 ? count : int(entries.size());
    bytes.push_back(uint8_t(n));
    bytes.push_back(uint8_t(n >> 8));
    for (const auto& [language, text, description] : entries) {
        bytes.push_back(uint8_t(language));
        Append(bytes, text);
        Append(bytes, description);
    }
    return bytes;
}

struct tDecoded {
    bool ok;
    Strings strings;
    Strings descriptions;
};

tDecoded Decode(const Bytes& bytes, int8_t language) {
    tDecoded result;
    result.ok = format::Decode(bytes.data(), uint32_t(bytes.size()), language, &result.strings, &result.descriptions);
    return result;
}

struct tFormCase {
    const char* name;
    Bytes record;
    int8_t language;
    Strings strings;
    Strings descriptions;
};

// After its language and count, a block stores each entry as two bytes, a length and the text,
// then a length and the description. The two bytes, 0xAA 0xBB in the first entry, do not show in
// the decoded result.
Bytes StreamForm() {
    // Code, two blocks: language 0 with one entry, language 2 with two.
    Bytes bytes = B({0xF6, 0xFF, 2, 0, 0, 1, 0, 0xAA, 0xBB, 4});
    Append(bytes, "zero", false);
    bytes.push_back(1);
    Append(bytes, "z", false);
    bytes.insert(bytes.end(), {2, 2, 0, 0, 0, 3});
    Append(bytes, "two", false);
    bytes.push_back(0);
    bytes.insert(bytes.end(), {0, 0, 4});
    Append(bytes, "deux", false);
    bytes.push_back(2);
    Append(bytes, "dd", false);
    return bytes;
}

Bytes WithDescriptions() {
    Bytes bytes = B({0xFE, 0xFF, 2, 0});
    Append(bytes, "a");
    Append(bytes, "da");
    Append(bytes, "b");
    Append(bytes, "db");
    return bytes;
}

// The data is two strings whatever the count says, so StringsOnly(3) claims one string too many.
Bytes StringsOnly(int count) {
    Bytes bytes = B({0xFF, 0xFF, count & 0xFF, (count >> 8) & 0xFF});
    Append(bytes, "one");
    Append(bytes, "two");
    return bytes;
}

TEST(StringSetFormat, EachFormDecodesItsLanguages) {
    // Languages in a -3 record are one higher than those passed to Decode: stored 3 is asked for
    // as 2. The oldest form puts the high byte of its count first, so 00 02 means two strings,
    // each after a length byte. Asking a well-formed record for a language it lacks succeeds with
    // empty lists.
    const std::vector<tFormCase> cases = {
        {"-3, framework language 1 is set language 0",
         Multilingual({{1, "en", "den"}, {3, "fr", "dfr"}, {1, "en2", ""}}), 0, {"en", "en2"}, {"den", ""}},
        {"-3, framework language 3 is set language 2", Multilingual({{1, "en", "den"}, {3, "fr", "dfr"}}), 2,
         {"fr"}, {"dfr"}},
        {"-3, a language with no entries", Multilingual({{1, "en", ""}, {3, "fr", ""}}), 1, {}, {}},
        {"-2 has language 0", WithDescriptions(), 0, {"a", "b"}, {"da", "db"}},
        {"-2 has no other language", WithDescriptions(), 1, {}, {}},
        {"-1 has language 0", StringsOnly(2), 0, {"one", "two"}, {}},
        {"-1 has no other language", StringsOnly(2), 3, {}, {}},
        {"-10 block of language 0", StreamForm(), 0, {"zero"}, {"z"}},
        {"-10 block of language 2", StreamForm(), 2, {"two", "deux"}, {"", "dd"}},
        {"-10 language without a block", StreamForm(), 5, {}, {}},
        {"oldest form, count bytes 00 02", B({0x00, 0x02, 3, 'a', 'b', 'c', 0}), 0, {"abc", ""}, {}},
        {"oldest form, other language", B({0x00, 0x01, 1, 'a'}), 1, {}, {}},
    };
    for (const tFormCase& c : cases) {
        const tDecoded decoded = Decode(c.record, c.language);
        EXPECT_TRUE(decoded.ok) << c.name;
        EXPECT_EQ(decoded.strings, c.strings) << c.name;
        EXPECT_EQ(decoded.descriptions, c.descriptions) << c.name;
    }
}

struct tNormaliseCase {
    const char* name;
    int16_t form;
    int8_t language;
    std::string in;
    std::string out;
};

TEST(StringSetFormat, NormalisationSteps) {
    // The steps depend on form and language. Text that is not valid UTF-8 is converted from Mac
    // Roman, so 8E becomes C3 A9, but the oldest form replaces only D5 and A1 and keeps 8E. The
    // bullet is replaced for language 18 in the -3 and -10 forms, not in -1. Literals such as
    // "\xA2" "b" are split because a hex escape would swallow the b.
    const std::vector<tNormaliseCase> cases = {
        {"CR LF becomes CR", format::kFormMultilingual, 0, "a\r\nb\r\n", "a\rb\r"},
        {"a lone LF stays", format::kFormStringsOnly, 0, "a\nb", "a\nb"},
        {"years are stored text", format::kFormMultilingual, 0, "Class of 2004, 2004", "Class of 2004, 2004"},
        {"Mac Roman e acute", format::kFormStringsOnly, 0, "caf\x8E", "caf\xC3\xA9"},
        {"Mac Roman curly quote", format::kFormWithDescriptions, 0, "\xD2hi\xD3", "\xE2\x80\x9Chi\xE2\x80\x9D"},
        {"valid UTF-8 stays", format::kFormMultilingual, 0, "\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"Thai bullet in -3", format::kFormMultilingual, 18, "a\xE2\x80\xA2" "b", "a\xE2\x80\x8B" "b"},
        {"Thai bullet in -10", format::kFormStream, 18, "\xE2\x80\xA2", "\xE2\x80\x8B"},
        {"bullet of another language stays", format::kFormMultilingual, 0, "\xE2\x80\xA2", "\xE2\x80\xA2"},
        {"bullet of the -1 form stays", format::kFormStringsOnly, 18, "\xE2\x80\xA2", "\xE2\x80\xA2"},
        {"oldest: D5 and A1", format::kFormOldest, 0, "don\xD5t g\xA1", "don't go"},
        {"oldest: no conversion of other bytes", format::kFormOldest, 0, "\x8E\r\n", "\x8E\r"},
    };
    for (const tNormaliseCase& c : cases) {
        std::string text = c.in;
        format::Normalise(c.form, c.language, text);
        EXPECT_EQ(text, c.out) << c.name;
    }
}

TEST(StringSetFormat, NegativeCountReadsAsUnsigned) {
    // A count of 0x8001 (negative as a signed number) with the data for that many entries.
    Bytes bytes = B({0xFF, 0xFF, 0x01, 0x80});
    // 0x8001 is 32769 unsigned but -32767 as a signed 16-bit value, and a loop up to a negative
    // count would read nothing.
    for (int i = 0; i < 0x8001; ++i) {
        Append(bytes, "s");
    }
    const tDecoded decoded = Decode(bytes, 0);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.strings.size(), 0x8001u);
}

TEST(StringSetFormat, BadRecordsFailCleanly) {
    Bytes unterminated = B({0xFF, 0xFF, 1, 0, 'a', 'b'});
    Bytes countPastData = StringsOnly(3);
    // Three strings are claimed; the second gives a length of 5 with one byte left.
    Bytes oldestShort = B({0x00, 0x03, 1, 'a', 5, 'b'});
    // The length is spread over bytes of seven bits each, low bits first: FF FF FF FF 0F gives
    // 0xFFFFFFFF. Added to a 32-bit position it would wrap, so it has to be compared with the
    // bytes remaining.
    Bytes streamHuge = B({0xF6, 0xFF, 1, 0, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
    // The sixth byte would set bit 35, beyond a 32-bit length.
    Bytes streamLongLength = B({0xF6, 0xFF, 1, 0, 0, 1, 0, 0, 0, 0x80, 0x80, 0x80, 0x80, 0x80, 0x01});
    Bytes multiTruncated = Multilingual({{1, "a", "b"}}, 2);
    Bytes missingDescription = B({0xFE, 0xFF, 1, 0, 'a', 0, 'b'});
    const std::vector<std::pair<const char*, Bytes>> cases = {
        {"empty", {}},
        {"one byte", B({0xFD})},
        {"no count", B({0xFD, 0xFF, 1})},
        {"unterminated string", unterminated},
        {"count past the data", countPastData},
        {"oldest form past the data", oldestShort},
        {"stream string longer than the record", streamHuge},
        {"stream length of six bytes", streamLongLength},
        {"-3 count past the data", multiTruncated},
        {"unterminated description", missingDescription},
    };
    for (const auto& [name, bytes] : cases) {
        // The lists start filled to show that failure empties them, even when the record ends
        // before its count. Nothing partial survives either: the record counting three strings
        // holds two good ones before it fails.
        Strings strings = {"left over"};
        Strings descriptions = {"left over"};
        EXPECT_FALSE(format::Decode(bytes.data(), uint32_t(bytes.size()), 0, &strings, &descriptions)) << name;
        EXPECT_TRUE(strings.empty()) << name;
        EXPECT_TRUE(descriptions.empty()) << name;
    }
}

TEST(StringSetFormat, WriterBytes) {
    format::tLanguageMap strings = {{0, {"Hi", "Yo"}}, {2, {"Salut"}}};
    format::tLanguageMap descriptions = {{0, {"greet"}}};
    Bytes out;
    ASSERT_TRUE(format::EncodeMultilingual(strings, descriptions, out));
    // The count of 3 covers the entries of both languages together.
    Bytes expected = B({0xFD, 0xFF, 3, 0});
    expected.push_back(1);
    Append(expected, "Hi");
    Append(expected, "greet");
    expected.push_back(1);
    Append(expected, "Yo");
    // Language 0 has one description for two strings, so "Yo" gets an empty one, just its
    // terminator.
    expected.push_back(0);
    // Language 2 has no descriptions of its own and takes those of language 0.
    expected.push_back(3);
    Append(expected, "Salut");
    Append(expected, "greet");
    EXPECT_EQ(out, expected);

    // What is written reads back.
    EXPECT_EQ(Decode(out, 0).strings, (Strings{"Hi", "Yo"}));
    EXPECT_EQ(Decode(out, 2).strings, (Strings{"Salut"}));
}

TEST(StringSetFormat, WriterRefusesMoreThanTheSignedCount) {
    format::tLanguageMap strings;
    strings[0].assign(20000, "x");
    // 20000 + 12767 = 32767, the largest signed 16-bit count. The reader accepts larger counts,
    // but the writer stops here.
    strings[1].assign(12767, "y");
    Bytes out = {42};
    ASSERT_TRUE(format::EncodeMultilingual(strings, {}, out));
    // This also shows that the old content is replaced: had the record been appended after 42,
    // these two bytes would be FF FF instead of FF 7F.
    EXPECT_EQ(out[2] | (out[3] << 8), 32767);
    strings[1].push_back("z");
    out = {42};
    EXPECT_FALSE(format::EncodeMultilingual(strings, {}, out));
    // A refused write leaves the caller's buffer as it was.
    EXPECT_EQ(out, Bytes({42}));
}

} // namespace
