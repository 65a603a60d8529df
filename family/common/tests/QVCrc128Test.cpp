/*
 * Checks the text form of the checksum in both directions: eight lower-case digits per word when
 * formatting, and a parser that fills the words from the last character backwards.
 */
#include "family/common/QVCrc128.h"

#include <gtest/gtest.h>

TEST(QVCrc128, FormatsWordsFirstWordFirst) {
    cKJString text;
    FormatCrc128(cQVCrc128(1, 2, 3, 0xABCDEF), text);
    EXPECT_EQ(text, "00000001000000020000000300abcdef");
}

TEST(QVCrc128, ParsesFromTheEndBackwards) {
    struct Case {
        const char* text;
        uint32_t words[4];
    };
    // Extra leading digits are dropped and missing ones count as zero. The last eight characters
    // of 12345678zz are 345678zz, giving 0x345678, and 12 goes to the word before.
    const Case cases[] = {
        {"00000001000000020000000300abcdef", {1, 2, 3, 0xABCDEF}},
        {"ABCDEF", {0, 0, 0, 0xABCDEF}},
        {"ff00000001000000020000000300abcdef", {1, 2, 3, 0xABCDEF}},
        {"", {0, 0, 0, 0}},
        {"12345678zz", {0, 0, 0x12, 0x345678}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        cQVCrc128 crc(9, 9, 9, 9);
        ParseCrc128(cKJString(c.text), crc);
        for (uint32_t i = 0; i < 4; ++i) {
            EXPECT_EQ(crc.Word(i), c.words[i]) << "word " << i;
        }
    }
}
