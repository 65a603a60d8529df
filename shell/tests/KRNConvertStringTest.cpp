/*
 * Checks the shell's small text helpers: version numbers as text, the search for the last
 * character of a set, and the in-place change between terminated and length-prefixed strings.
 */
#include "shell/KRNConvertString.h"

#include <string>

#include <gtest/gtest.h>

TEST(KRNConvertString, VersionsAsText) {
    struct Case {
        uint32_t version;
        const char* text;
    };
    // Each hex digit is read as a decimal one: 0x1038 gives 10, 3 and 8. A zero third part is
    // dropped, a zero second part is kept ("4.0"), and the low 16 bits have no effect.
    const Case kCases[] = {
        {0x10380000, "10.3.8"}, {0x03400000, "3.4"},    {0x04000000, "4.0"},
        {0x01230000, "1.2.3"},  {0x10390000, "10.3.9"}, {0x10398012, "10.3.9"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        // Filled with x so that a missing terminator would show.
        char out[8] = "xxxxxxx";
        NumVersion2Str(c.version, out);
        EXPECT_STREQ(out, c.text);
    }
}

TEST(KRNConvertString, LastCharacterOfASet) {
    const char* path = "a/b\\c/d";
    EXPECT_EQ(strrpbrk(path, "/\\"), path + 5);
    EXPECT_EQ(strrpbrk(path, "\\"), path + 3);
    EXPECT_EQ(strrpbrk(path, "xyz"), nullptr);
    EXPECT_EQ(strrpbrk(path, ""), nullptr);
    const char* high = "x\xE9y\xE9z";
    EXPECT_EQ(strrpbrk(high, "\xE9"), high + 3) << "bytes above 0x7F are members too";
    EXPECT_EQ(strrpbrk(static_cast<const char*>(nullptr), "/"), nullptr);
}

TEST(KRNConvertString, TextsBecomeLengthPrefixedAndBack) {
    char text[16] = "Kivos";
    // The text moves up one byte to make room for the length, in the same buffer; p2cstr moves it
    // back.
    unsigned char* pascal = c2pstr(text);
    ASSERT_EQ(pascal, reinterpret_cast<unsigned char*>(text));
    EXPECT_EQ(pascal[0], 5);
    EXPECT_EQ(std::string(text + 1, 5), "Kivos");
    EXPECT_STREQ(p2cstr(pascal), "Kivos");

    char empty[4] = "";
    EXPECT_EQ(c2pstr(empty)[0], 0);
    EXPECT_STREQ(p2cstr(reinterpret_cast<unsigned char*>(empty)), "");
}

TEST(KRNConvertString, LongTextKeepsItsFirst255Characters) {
    std::string text(300, 'k');
    // Marks the 255th character, the last one that a one-byte length can count; it lands at index
    // 255 behind the length byte.
    text[254] = 'E';
    unsigned char* pascal = c2pstr(text.data());
    EXPECT_EQ(pascal[0], 255);
    EXPECT_EQ(pascal[255], 'E');
    EXPECT_EQ(std::string(p2cstr(pascal)), std::string(254, 'k') + "E");
}
