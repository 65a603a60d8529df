/*
 * Checks that the bitmap header swaps leave the bytes in little-endian file order and that a
 * second swap restores the header. Headers are compared as raw bytes, which shows the layout as
 * well as the values.
 */
#include "shell/KRNConvertBitmap.h"

#include <cstdint>
#include <cstring>

#include <gtest/gtest.h>

namespace {

template <typename T> std::vector<uint8_t> BytesOf(const T& value) {
    // The full object size is copied, so padding between fields would show up as extra bytes.
    std::vector<uint8_t> bytes(sizeof(T));
    std::memcpy(bytes.data(), &value, sizeof(T));
    return bytes;
}

} // namespace

TEST(KRNConvertBitmap, FileHeaderIsWrittenLittleEndianAndSwapsBack) {
    BITMAPFILEHEADER header;
    header.bfType = 0x4D42;
    header.bfSize = 0x11223344;
    header.bfReserved1 = 0x5566;
    header.bfReserved2 = 0x7788;
    header.bfOffBits = 0x00000036;
    const std::vector<uint8_t> original = BytesOf(header);

    EXPECT_EQ(SwapBMPFileHeader(&header), &header);
    // Fourteen bytes without a gap: the four-byte size 0x11223344 follows the two-byte type
    // directly and starts with its lowest byte, 0x44.
    const std::vector<uint8_t> expected = {'B',  'M',  0x44, 0x33, 0x22, 0x11, 0x66,
                                           0x55, 0x88, 0x77, 0x36, 0,    0,    0};
    EXPECT_EQ(BytesOf(header), expected);
    SwapBMPFileHeader(&header);
    EXPECT_EQ(BytesOf(header), original);
}

TEST(KRNConvertBitmap, InfoHeaderIsWrittenLittleEndianAndSwapsBack) {
    BITMAPINFOHEADER header{40, 640, -480, 1, 24, 0, 0x00E10000, 2835, 2835, 0, 0};
    const std::vector<uint8_t> original = BytesOf(header);
    SwapBMPInfoHeader(&header);
    const std::vector<uint8_t> bytes = BytesOf(header);
    // Fields are picked by offset: size at 0, height at 8, bit count at 14, image size at 20. The
    // height -480 is 0xFFFFFE20, stored as 20 FE FF FF.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 4), (std::vector<uint8_t>{40, 0, 0, 0}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 12),
              (std::vector<uint8_t>{0x20, 0xFE, 0xFF, 0xFF}))
        << "the height -480";
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 14, bytes.begin() + 16), (std::vector<uint8_t>{24, 0}));
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 20, bytes.begin() + 24),
              (std::vector<uint8_t>{0, 0, 0xE1, 0}));
    SwapBMPInfoHeader(&header);
    EXPECT_EQ(BytesOf(header), original);
    EXPECT_EQ(SwapBMPInfoHeader(nullptr), nullptr);
}
