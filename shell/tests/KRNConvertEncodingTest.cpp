/*
 * Checks conversion of C strings between Mac Roman, Latin-1 and UTF-8 through a table of cases,
 * then with one buffer as both source and destination. A conversion either succeeds as a whole or
 * returns false and leaves the destination as it was.
 */
#include "shell/KRNConvertEncoding.h"

#include <string>

#include <gtest/gtest.h>

TEST(KRNConvertEncoding, ConvertsBetweenTheShellsEncodings) {
    struct Case {
        const char* name;
        std::string source;
        uint32_t from;
        uint32_t to;
        size_t size;
        bool converts;
        std::string result;
    };
    // The size counts the terminator: "abc" needs 4 bytes, so 3 fails rather than cutting the
    // text. In the malformed case 0xC3 announces a second byte of the range 0x80 to 0xBF, which
    // "(" is not.
    const Case kCases[] = {
        {"Mac Roman to Latin-1", "Caf\x8E", kTextEncodingMacRoman, kTextEncodingWindowsLatin1, 16, true,
         "Caf\xE9"},
        {"Mac Roman to UTF-8", "\x8E\xA5", kTextEncodingMacRoman, kTextEncodingUTF8, 16, true,
         "\xC3\xA9\xE2\x80\xA2"},
        {"UTF-8 to Mac Roman", "\xC3\xA9", kTextEncodingUTF8, kTextEncodingMacRoman, 16, true, "\x8E"},
        {"fits exactly", "abc", kTextEncodingUTF8, kTextEncodingMacRoman, 4, true, "abc"},
        {"one byte short", "abc", kTextEncodingUTF8, kTextEncodingMacRoman, 3, false, ""},
        {"character Latin-1 lacks", "\xF0", kTextEncodingMacRoman, kTextEncodingWindowsLatin1, 16, false, ""},
        {"malformed UTF-8", "\xC3(", kTextEncodingUTF8, kTextEncodingMacRoman, 16, false, ""},
        {"unknown encoding", "abc", 0x7777, kTextEncodingUTF8, 16, false, ""},
        {"same encoding copies", "abc", kTextEncodingUTF8, kTextEncodingUTF8, 16, true, "abc"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The preset text reveals a partial write by a failing conversion.
        char destination[16] = "untouched";
        EXPECT_EQ(ConvertEncodedCString(c.source.c_str(), destination, c.size, c.from, c.to), c.converts);
        EXPECT_EQ(std::string(destination), c.converts ? c.result : std::string("untouched"));
    }
}

TEST(KRNConvertEncoding, ConvertsInPlace) {
    // The text grows from two characters to three bytes plus terminator, so writing straight over
    // the source would destroy the "!" before it is read.
    char text[8] = "\x8E!";
    EXPECT_TRUE(ConvertEncodedCString(text, text, sizeof text, kTextEncodingMacRoman, kTextEncodingUTF8));
    EXPECT_STREQ(text, "\xC3\xA9!");
    EXPECT_TRUE(ConvertEncodedCString(text, text, sizeof text, kTextEncodingUTF8, kTextEncodingUTF8));
    EXPECT_STREQ(text, "\xC3\xA9!") << "same buffer and encoding: nothing to do";
    EXPECT_FALSE(ConvertEncodedCString(nullptr, text, sizeof text, kTextEncodingUTF8, kTextEncodingUTF8));
    EXPECT_FALSE(ConvertEncodedCString(text, text, 0, kTextEncodingUTF8, kTextEncodingMacRoman));
}
