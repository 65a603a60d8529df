/*
 * Pins down the lowest layer of the command language: which bytes belong to which character class,
 * how names are folded for comparison, and how the name heap hands out memory. The class table is
 * checked against rules spelled out in the test. Folding works in place on the caller's buffer,
 * while the heap makes copies that stay valid until Clear.
 */
#include "cmdparser/VXCommandParserNames.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace nVXCommandParser;

TEST(VXCommandParserNames, CharacterClassesMarkExactlyTheLanguageSets) {
    for (int byte = 0; byte < 256; ++byte) {
        SCOPED_TRACE(byte);
        // Bytes outside the three sets must have no class at all, including '_' and everything
        // above 127.
        uint8_t expected = 0;
        if (byte == 9 || byte == 10 || byte == 13 || byte == 32) {
            expected = kCharWhiteSpace;
        } else if ((byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z')) {
            expected = kCharLetter;
        } else if (byte >= '0' && byte <= '9') {
            expected = kCharDigit;
        }
        // Compared for equality, not by bit, so a byte that carried a second class would fail.
        EXPECT_EQ(kCharInfoTable[byte], expected);
    }
    // The C library's isspace accepts these two; this language does not.
    EXPECT_FALSE(IsWhiteSpace('\v'));
    EXPECT_FALSE(IsWhiteSpace('\f'));
    // '_' has no class in the table, so the name test has to admit it separately.
    EXPECT_TRUE(IsNameStart('_'));
    EXPECT_FALSE(IsNameStart('1'));
    EXPECT_TRUE(IsNameChar('1'));
}

TEST(VXCommandParserNames, FoldingClearsBitFiveOfEveryByte) {
    std::string lower = "set";
    std::string upper = "SET";
    cSubString a(lower.data(), 3);
    cSubString b(upper.data(), 3);
    MakeCaseInsensitiveName(a);
    MakeCaseInsensitiveName(b);
    EXPECT_EQ(a, b);
    // The fold wrote through the substring into the string itself: 's' (0x73) became 'S' (0x53).
    EXPECT_EQ(lower, "SET");
    std::string digit = "1";
    MakeCaseInsensitiveName(digit.data(), 1);
    // The fold is not limited to letters: '1' is 0x31, and without bit 0x20 it is 0x11.
    EXPECT_EQ(digit[0], 0x11);
}

TEST(VXCommandParserNames, HeapAllocatesBlocksOnDemandAndClearFreesThem) {
    cSubStringHeap heap;
    EXPECT_EQ(heap.BlockCount(), 0u);
    EXPECT_EQ(heap.Clone("", 0).mLength, 0u);
    EXPECT_EQ(heap.BlockCount(), 0u) << "an empty name takes no room";
    std::string text = "name";
    cSubString copy = heap.Clone(text.data(), 4);
    EXPECT_EQ(heap.BlockCount(), 1u);
    text[0] = 'x';
    EXPECT_EQ(copy.View(), "name") << "the heap keeps its own copy";
    // A block holds 4,096 bytes: names that fill it share it, the next one opens a new block.
    std::string chunk(1023, 'c');
    // "name" took 4 bytes and these take 4 x 1023 = 4092, exactly 4096 together, so no terminator
    // or padding is counted.
    for (int i = 0; i < 4; ++i) {
        heap.Clone(chunk.data(), 1023);
    }
    EXPECT_EQ(heap.BlockCount(), 1u);
    heap.Clone(chunk.data(), 1023);
    EXPECT_EQ(heap.BlockCount(), 2u);
    // A name bigger than a block gets a block of its own and keeps the newest block in use.
    std::string huge(5000, 'h');
    cSubString big = heap.Clone(huge.data(), 5000);
    EXPECT_EQ(big.View(), huge);
    EXPECT_EQ(heap.BlockCount(), 3u);
    // The second block holds 1023 bytes, so "ab" still fits there despite the big block made in
    // between.
    heap.Clone("ab", 2);
    EXPECT_EQ(heap.BlockCount(), 3u);
    heap.Clear();
    EXPECT_EQ(heap.BlockCount(), 0u);
    heap.Clone("again", 5);
    EXPECT_EQ(heap.BlockCount(), 1u);
}

} // namespace
