/*
 * Checks the functions that turn text into numbers and numbers into text, split delimited text,
 * and convert bytes to hexadecimal digits and back. Rows of input and expected output go through
 * the C-style calls, and the helpers Fixed() and General() supply the output buffers for the two
 * number writers. Besides values, the tests pin how far a reader gets in its text, what is left in
 * a buffer that is too small, and that a process locale with a decimal comma changes nothing.
 */
#include "text/KJNumberText.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "text/KJString.h"
#include "text/tests/KJNumberTextTestLocale.h"

namespace {

constexpr double kInfinity = std::numeric_limits<double>::infinity();

// The buffer is one byte longer than the size passed on and filled with '#', so the returned text
// ends correctly only if the function writes its own terminator. The size must be at least 1: with
// 0 nothing is written and there would be no terminator to stop at. The default of 400 holds the
// 309 digits of the largest double.
std::string Fixed(double value, int maxDecimals, int size = 400, bool* ok = nullptr) {
    std::vector<char> buffer(static_cast<size_t>(size) + 1, '#');
    const bool written = KJFtoaEnglishA(value, buffer.data(), size, maxDecimals);
    if (ok != nullptr) {
        *ok = written;
    }
    return buffer.data();
}

std::string General(double value, int precision, int size = 64, bool* ok = nullptr) {
    std::vector<char> buffer(static_cast<size_t>(size) + 1, '#');
    const bool written = KJFtoaGeneralEnglishA(value, buffer.data(), size, precision);
    if (ok != nullptr) {
        *ok = written;
    }
    return buffer.data();
}

} // namespace

TEST(KJNumberText, StrtodEnglishReadsDecimalTextAsTable) {
    struct Case {
        const char* name;
        const char* text;
        double value;
        // Bytes consumed up to the end pointer, leading blanks included: "  -2.5e2" takes 8. It is
        // 0 when no number is found.
        size_t used;
    };
    // The syntax is narrower than that of the C library's strtod: "0x10" reads as 0 and stops at
    // the x, and "inf" is no number. In one place it takes more: "1e" consumes the mark although
    // no digits follow. Overflow gives infinity, and underflow gives a zero that keeps the sign.
    const Case kCases[] = {
        {"plain", "1.5", 1.5, 3},
        {"blanks, sign and exponent", "  -2.5e2", -250.0, 8},
        {"exponent mark without digits is taken", "1e", 1.0, 2},
        {"sign and point only", "+.5", 0.5, 3},
        {"no number", "abc", 0.0, 0},
        {"upper-case mark and signed exponent", "1E+3x", 1000.0, 4},
        {"no hexadecimal form", "0x10", 0.0, 1},
        {"second point ends it", "1.5.5", 1.5, 3},
        {"C white space", "\t\n\v\f\r 7", 7.0, 7},
        {"byte 0xA0 is no white space", "\xA0 1", 0.0, 0},
        {"no infinity word", "inf", 0.0, 0},
        {"overflow", "1e400", kInfinity, 5},
        {"underflow", "-1e-400", -0.0, 7},
        {"correctly rounded, not summed digit by digit", "0.3", 0.3, 3},
        {"the written form of 0.1 reads back", "0.100000000000000005551115", 0.1, 26},
        {"long mantissa", "123456789012345678901234567890", 1.2345678901234568e29, 30},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char* end = nullptr;
        const double value = KJStrtodEnglishA(c.text, &end);
        EXPECT_EQ(value, c.value);
        // 0.0 and -0.0 compare equal, so the sign needs a check of its own for the underflow row.
        EXPECT_EQ(std::signbit(value), std::signbit(c.value));
        EXPECT_EQ(static_cast<size_t>(end - c.text), c.used);
        EXPECT_EQ(KJAtofEnglishA(c.text), value);
    }
}

TEST(KJNumberText, AtofReadsTheCLibrarySyntax) {
    EXPECT_EQ(KJAtofA(" 2.5"), 2.5);
    // Unlike the English reader, this one takes the hexadecimal form: 0x1p4 is 1 times 2 to the
    // 4th, 16.
    EXPECT_EQ(KJAtofA("0x1p4"), 16.0);
    EXPECT_EQ(KJAtofA("-inf"), -kInfinity);
    EXPECT_EQ(KJAtofA("1,5"), 1.0);
}

TEST(KJNumberText, FtoaEnglishWritesExactDigitsAsTable) {
    struct Case {
        const char* name;
        double value;
        // Limits the decimals, but for a value below 1 the zeros right after the point do not
        // count: 0.00125 with 3 keeps "125". With a non-zero integer part they do count, so 1.0001
        // with 3 is cut to 1.000 and written as "1".
        int maxDecimals;
        const char* text;
    };
    // Digits beyond the limit are cut, not rounded, so two thirds with 4 is "0.6666", and the
    // result is still true. Negative zero loses its sign. 1e-70 becomes "0" even though leading
    // zeros are not counted, because the digits themselves end at the 64th decimal.
    const Case kCases[] = {
        {"half", 0.5, 24, "0.5"},
        {"integer", 100.0, 24, "100"},
        {"negative", -0.25, 24, "-0.25"},
        {"0.1 to 24 decimals", 0.1, 24, "0.100000000000000005551115"},
        {"0.1 to all its decimals", 0.1, 64, "0.1000000000000000055511151231257827021181583404541015625"},
        {"one third is cut", 1.0 / 3.0, 4, "0.3333"},
        {"two thirds are cut, not rounded", 2.0 / 3.0, 4, "0.6666"},
        {"leading zeros are not counted", 0.00125, 3, "0.00125"},
        {"leading zeros of a small value", 1e-7, 24, "0.0000000999999999999999954748111"},
        {"zero", 0.0, 24, "0"},
        {"negative zero", -0.0, 24, "0"},
        {"no decimals", 2.75, 0, "2"},
        {"cut zeros do not end the text", 1.0001, 3, "1"},
        {"integer beyond 17 digits", 1180591620717411303424.0, 24, "1180591620717411303424"},
        {"the largest double", std::numeric_limits<double>::max(), 24,
         "179769313486231570814527423731704356798070567525844996598917476803157260780028538760589558632766878"
         "1"
         "715404589535143824642343213268894641827684675467035375169860499105765512820762454900903893289440758"
         "6"
         "850845513394230458323690322294816580855933212334827479782620414472316873817718091929988125040402618"
         "4"
         "124858368"},
        {"rounds to zero at the 64th decimal", 1e-70, 24, "0"},
        {"nines after the kept digits", 4292.008908963485, 24, "4292.008908963484827836509793"},
        {"nines after the kept digits below 1", 5.897633712619398e-06, 24, "0.00000589763371261939832430149"},
        {"zeros after the kept digits", 0.06489745531369243, 24, "0.0648974553136924259266749"},
        {"zeros after the kept digits of a small value", 7.817062969240562e-08, 24,
         "0.0000000781706296924056234304767"},
        {"more decimals than the digits hold", 0.1, 1000,
         "0.1000000000000000055511151231257827021181583404541015625"},
        {"infinity", kInfinity, 24, "inf"},
        {"negative infinity", -kInfinity, 24, "-inf"},
        {"not a number", std::nan(""), 24, "nan"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        bool ok = false;
        EXPECT_EQ(Fixed(c.value, c.maxDecimals, 400, &ok), c.text);
        EXPECT_TRUE(ok);
    }
}

TEST(KJNumberText, FtoaEnglishCutsAtTheBufferAsTable) {
    struct Case {
        const char* name;
        double value;
        int size;
        const char* text;
        bool ok;
    };
    // The size includes the terminator, so 4 leaves room for three characters: 12345 becomes
    // "123". For 1.05 those would be "1.0", and the trailing zero and point are dropped, leaving
    // "1". Here the cut returns false, unlike one made by maxDecimals.
    const Case kCases[] = {
        {"integer digits cut", 12345.0, 4, "123", false},
        {"exact fit", 12345.0, 6, "12345", true},
        {"cut after a zero decimal", 1.05, 4, "1", false},
        {"cut inside the decimals", 0.125, 4, "0.1", false},
        {"room for the terminator only", 7.0, 1, "", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected value, so a result that is not passed on cannot
        // match by chance.
        bool ok = !c.ok;
        EXPECT_EQ(Fixed(c.value, 24, c.size, &ok), c.text);
        EXPECT_EQ(ok, c.ok);
    }
    char untouched[2] = {'#', '\0'};
    EXPECT_FALSE(KJFtoaEnglishA(1.0, untouched, 0, 24));
    EXPECT_EQ(untouched[0], '#');
}

TEST(KJNumberText, FtoaGeneralEnglishAsTable) {
    struct Case {
        const char* name;
        double value;
        int precision;
        int size;
        const char* text;
        bool ok;
    };
    // The exponent form starts when the decimal exponent reaches the precision: 1234567 has
    // exponent 6, so precision 6 gives "1.23456e+6", with the 7 cut off. Downwards, 0.0001 is
    // still fixed and 1e-5 is not. That text needs 11 bytes with its terminator; with 10 the
    // exponent is left out and "1.2345" remains, so a caller must check the result before using
    // the text.
    const Case kCases[] = {
        {"fixed form", 1234.5, 6, 64, "1234.5", true},
        {"fixed below 1", 0.5, 6, 64, "0.5", true},
        {"exponent at the precision", 1234567.0, 6, 64, "1.23456e+6", true},
        {"smallest fixed exponent", 0.0001, 6, 64, "0.0001", true},
        {"negative exponent", 1e-5, 6, 64, "1e-5", true},
        {"negative with a negative exponent", -2.5e-7, 6, 64, "-2.5e-7", true},
        {"three exponent digits", 1e100, 6, 64, "1e+100", true},
        {"subnormal", 5e-324, 6, 64, "4.94065e-324", true},
        {"zero", 0.0, 6, 64, "0", true},
        {"infinity", kInfinity, 6, 64, "inf", true},
        {"exponent fits exactly", 1234567.0, 6, 11, "1.23456e+6", true},
        {"mantissa does not fit", 1234567.0, 6, 10, "1.2345", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        bool ok = !c.ok;
        EXPECT_EQ(General(c.value, c.precision, c.size, &ok), c.text);
        EXPECT_EQ(ok, c.ok);
    }
}

TEST(KJNumberText, ReadsIntegersAsTable) {
    struct Case {
        const char* name;
        const char* text;
        int64_t atoi64;
        uint32_t hex32;
        uint64_t hex64;
        uint32_t convert32;
    };
    // The four readers treat the same text differently. KJAtoi64A takes the base from the prefix,
    // so "017" is octal 15, and it wraps: 2^64 + 1 gives 1. The hexadecimal readers stop after 8
    // or 16 digits and return 0 at a sign. KJConvertToUint32A reads hexadecimal only if "0x" comes
    // first, otherwise decimal, and gives 0xFFFFFFFF for values too large; with a blank before the
    // prefix it stops at the x and returns 0.
    const Case kCases[] = {
        {"decimal", "42", 42, 0x42, 0x42, 42},
        {"negative hexadecimal", "-0x10", -16, 0, 0, 0},
        {"octal after a leading zero", "017", 15, 0x17, 0x17, 17},
        {"8 is no octal digit", "08", 0, 8, 8, 8},
        {"upper-case prefix", "0X1f", 31, 0x1F, 0x1F, 31},
        {"2^64 + 1 wraps", "18446744073709551617", 1, 0x18446744, 0x1844674407370955, 0xFFFFFFFF},
        {"blanks and plus", "  +7", 7, 0, 0, 7},
        {"blank before the prefix", " 0x10", 16, 0x10, 0x10, 0},
        {"mixed-case hexadecimal", "0xDEADbeef", 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF, 0xDEADBEEF},
        {"more digits than read", "0x0123456789abcdef0", 0x123456789abcdef0, 0x01234567, 0x0123456789ABCDEF,
         0xFFFFFFFF},
        {"nine decimal digits", "123456789", 123456789, 0x12345678, 0x123456789, 123456789},
        {"minus one", "-1", -1, 0, 0, 0xFFFFFFFF},
        {"no digits", "zz", 0, 0, 0, 0},
        {"smallest signed", "-9223372036854775808", INT64_MIN, 0, 0, 0xFFFFFFFF},
        {"decimal after the prefix check", "010", 8, 0x10, 0x10, 10},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(KJAtoi64A(c.text), c.atoi64);
        EXPECT_EQ(KJAtoUint32HexA(c.text), c.hex32);
        EXPECT_EQ(KJAtoUint64HexA(c.text), c.hex64);
        EXPECT_EQ(KJConvertToUint32A(c.text), c.convert32);
    }
}

TEST(KJNumberText, ParsesDelimitedTextAsTable) {
    struct Case {
        const char* name;
        std::string text;
        char delimiter;
        unsigned capacity;
        bool ok;
        std::vector<std::string> fields;
    };
    // A delimiter at the start makes an empty field, but one at the end does not. With a space
    // delimiter, tabs delimit too and a run of blanks counts once. Quotes keep delimiters and can
    // make an empty field. Too many fields give false, with the earlier ones still stored.
    const Case kCases[] = {
        {"blanks around fields", "a, b ,c", ',', 4, true, {"a", "b", "c"}},
        {"quoted delimiter", "\"x,y\",z", ',', 4, true, {"x,y", "z"}},
        {"delimiter at the end", "a,", ',', 4, true, {"a"}},
        {"delimiter at the start", ",a", ',', 4, true, {"", "a"}},
        {"more fields than room", "a,b,c", ',', 2, false, {"a", "b"}},
        {"fields fill the room", "a,b", ',', 2, true, {"a", "b"}},
        {"blanks and a tab between fields", "a  \tb", ' ', 4, true, {"a", "b"}},
        {"tabs delimit with a space delimiter", "a\tb", ' ', 1, false, {"a"}},
        {"quoted blank with a space delimiter", "\"a b\" c", ' ', 4, true, {"a b", "c"}},
        {"only blanks", " \t ", ',', 4, true, {}},
        {"empty quotes", "\"\"", ',', 4, true, {""}},
        {"lone quote", "\"", ',', 4, true, {""}},
        {"blanks around quotes", " a , \"b c\" ", ',', 4, true, {"a", "b c"}},
        {"no room at all", "a", ',', 0, false, {}},
        {"last field keeps its blanks inside", "a,b \t c", ',', 4, true, {"a", "b \t c"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<cKJString> fields(c.capacity);
        // Goes in as the room available and comes back as the number of fields stored.
        unsigned count = c.capacity;
        EXPECT_EQ(KJParseDelimitedText(c.text.data(), static_cast<unsigned>(c.text.size()), c.delimiter,
                                       fields.data(), count),
                  c.ok);
        // Has to stop the test on a mismatch, because the loop below indexes the expected fields
        // up to count.
        ASSERT_EQ(count, c.fields.size());
        for (unsigned i = 0; i < count; ++i) {
            EXPECT_EQ(std::string(fields[i]), c.fields[i]) << "field " << i;
        }
    }
}

TEST(KJNumberText, DelimitedTextReadsOnlyTheGivenLength) {
    const char text[] = "a,b";
    cKJString fields[2];
    unsigned count = 2;
    EXPECT_TRUE(KJParseDelimitedText(text, 1, ',', fields, count));
    ASSERT_EQ(count, 1u);
    EXPECT_EQ(std::string(fields[0]), "a");
}

TEST(KJNumberText, ConvertsBytesToHexadecimalTextAndBack) {
    const unsigned char bytes[] = {0x01, 0xAB};
    // Two digits for each of the two bytes, plus the terminator.
    char text[5];
    ConvertBinaryDataToASCIIArray(bytes, 2, text);
    EXPECT_STREQ(text, "01AB");

    struct Case {
        const char* name;
        const char* text;
        uint32_t length;
        std::vector<unsigned char> bytes;
        bool ok;
    };
    // An odd length fills the missing low digit with zero: "abc" gives AB and C0. A bad digit
    // counts as zero and makes the result false, but decoding goes on, so "x1ff" still gives 01
    // and FF.
    const Case kCases[] = {
        {"either case", "01ab", 4, {0x01, 0xAB}, true},
        {"not a digit counts as zero", "0g", 2, {0x00}, false},
        {"odd length ends in a high digit", "abc", 3, {0xAB, 0xC0}, true},
        {"goes on after a bad digit", "x1ff", 4, {0x01, 0xFF}, false},
        {"reads no further than the length", "1234", 2, {0x12}, true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The extra last byte is a guard: it must still be 0xEE afterwards, which shows that
        // nothing was written past the expected bytes.
        std::vector<unsigned char> decoded(c.bytes.size() + 1, 0xEE);
        EXPECT_EQ(ConvertASCIIArrayToBinaryData(c.text, c.length, decoded.data()), c.ok);
        EXPECT_EQ(std::vector<unsigned char>(decoded.begin(), decoded.end() - 1), c.bytes);
        EXPECT_EQ(decoded.back(), 0xEE);
    }
}

TEST(KJNumberText, IgnoresTheProcessLocale) {
    vx::testing::ScopedCommaLocale locale;
    if (!locale.Active()) {
        FAIL() << "localedef could not build the test locale with a decimal comma";
    }
    // Proves that the locale is in force: the C library itself now reads "1,5" as 1.5. Otherwise
    // the checks below would pass without meaning anything.
    ASSERT_EQ(std::strtod("1,5", nullptr), 1.5);

    EXPECT_EQ(KJAtofEnglishA("1.5"), 1.5);
    EXPECT_EQ(KJAtofA("1.5"), 1.5);
    EXPECT_EQ(KJAtofA("1,5"), 1.0);
    EXPECT_EQ(Fixed(1.5, 24), "1.5");
    EXPECT_EQ(General(1234567.0, 6), "1.23456e+6");
}
