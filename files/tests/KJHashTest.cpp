/*
 * Checks the nKJHash functions against references that do not share their code: fixed values for
 * three short texts, a second CRC-32 worked out bit by bit, and the checksum gpg writes when it
 * armours a file. BitwiseCRC32 judges the buffer form of CRC32, while Base64OfCRC24 turns a CRC24
 * result into the four characters that GpgArmorChecksum cuts out of gpg's output. Random data
 * comes from fixed seeds, so a failure repeats.
 */
#include "files/KJHash.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "testing/VXTempHome.h"

namespace {

// A bit-at-a-time CRC-32/MPEG-2, independent of the tables, to check the sliced loop at every offset.
uint32_t BitwiseCRC32(const uint8_t* bytes, size_t length) {
    // Starts from all ones and returns without a final inversion, so zero bytes give 0xFFFFFFFF,
    // as the table below expects for the empty text.
    uint32_t crc = 0xFFFFFFFF;
    for (size_t i = 0; i < length; ++i) {
        crc ^= uint32_t{bytes[i]} << 24;
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc & 0x80000000u) ? (crc << 1) ^ 0x04C11DB7 : crc << 1;
    }
    return crc;
}

// Four groups of six bits, highest first, use up the 24 bits, so no padding is needed. The
// empty-text value 0xB704CE splits into 45, 48, 19 and 14, which gives "twTO".
std::string Base64OfCRC24(uint32_t crc) {
    static const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string text;
    for (int shift = 18; shift >= 0; shift -= 6)
        text += kAlphabet[(crc >> shift) & 0x3F];
    return text;
}

// The "=XXXX" checksum line that gpg writes when it armours the file, without the '='.
std::string GpgArmorChecksum(const std::string& homeFolder, const std::string& file) {
    const std::string command =
        "gpg --batch --quiet --homedir '" + homeFolder + "' --enarmor -o - < '" + file + "' 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return {};
    std::string output;
    char chunk[4096];
    size_t count;
    while ((count = fread(chunk, 1, sizeof(chunk), pipe)) > 0)
        output.append(chunk, count);
    // A shell that cannot find gpg also ends with a non-zero status, so the caller then gets an
    // empty string.
    if (pclose(pipe) != 0)
        return {};
    // Padding in the base64 body follows other characters on its line, so the first line that
    // begins with '=' is the checksum.
    const size_t line = output.find("\n=");
    return line == std::string::npos ? std::string() : output.substr(line + 2, 4);
}

} // namespace

TEST(nKJHash, CheckValuesOfTheNamedVariants) {
    struct Case {
        const char* name;
        const char* text;
        uint32_t crc24;
        uint32_t crc32;
        uint32_t times33;
    };
    // Times33 starts from 0 and multiplies by 33 before adding each character: "abc" gives 97,
    // then 97 * 33 + 98 = 3299, then 3299 * 33 + 99 = 108966.
    const Case kCases[] = {
        {"check text", "123456789", 0x21CF02, 0x0376E6E7, 0x43B130DD},
        {"empty", "", 0xB704CE, 0xFFFFFFFF, 0},
        {"abc", "abc", 0xBA1C7B, 0x9B73448C, 108966},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nKJHash::CRC24(c.text, nKJHash::kKeepCase), c.crc24);
        EXPECT_EQ(nKJHash::CRC32(c.text, nKJHash::kKeepCase), c.crc32);
        EXPECT_EQ(nKJHash::CRC32(c.text, std::char_traits<char>::length(c.text)), c.crc32);
        EXPECT_EQ(nKJHash::Times33(c.text), c.times33);
    }
}

TEST(nKJHash, FoldingLowersOnlyASCII) {
    EXPECT_EQ(nKJHash::CRC24("ABC", nKJHash::kFoldCase), nKJHash::CRC24("abc", nKJHash::kKeepCase));
    EXPECT_EQ(nKJHash::CRC32("ABC", nKJHash::kFoldCase), nKJHash::CRC32("abc", nKJHash::kKeepCase));
    EXPECT_NE(nKJHash::CRC32("ABC", nKJHash::kKeepCase), nKJHash::CRC32("abc", nKJHash::kKeepCase));
    // 0xC9 and 0xE9 are upper and lower E-acute in Latin-1; folding must leave them apart.
    EXPECT_EQ(nKJHash::CRC24("\xC9", nKJHash::kFoldCase), nKJHash::CRC24("\xC9", nKJHash::kKeepCase));
    EXPECT_EQ(nKJHash::CRC32("\xC9", nKJHash::kFoldCase), nKJHash::CRC32("\xC9", nKJHash::kKeepCase));
    // If folding treated 0xC9 as a letter it would become 0xE9, and these two values would be
    // equal.
    EXPECT_NE(nKJHash::CRC32("\xC9", nKJHash::kFoldCase), nKJHash::CRC32("\xE9", nKJHash::kKeepCase));
}

TEST(nKJHash, Times33TakesBytesAsSigned) {
    // 0xE9 is 233 unsigned but 233 - 256 = -23 as a signed char. An unsigned reading would give
    // 3201 + 233 for the second text instead of 3201 - 23.
    EXPECT_EQ(nKJHash::Times33("\xE9"), static_cast<uint32_t>(-23));
    EXPECT_EQ(nKJHash::Times33("a\xE9"), 97u * 33u - 23u);
}

TEST(nKJHash, BufferCRC32CoversZerosAndEveryLength) {
    EXPECT_EQ(nKJHash::CRC32(static_cast<const void*>(nullptr), 0u), 0xFFFFFFFFu);
    const uint8_t withZero[] = {'a', 0, 'b'};
    // The length decides where the buffer form stops; a form that stopped at the zero would hash
    // just "a".
    EXPECT_NE(nKJHash::CRC32(withZero, 3u), nKJHash::CRC32("a", nKJHash::kKeepCase));
    EXPECT_EQ(nKJHash::CRC32(withZero, 3u), BitwiseCRC32(withZero, 3));

    std::mt19937 random(7);
    std::vector<uint8_t> bytes(300);
    for (uint8_t& byte : bytes)
        byte = static_cast<uint8_t>(random());
    // Every start offset and length up to a few rounds, so the sliced loop and the tail meet everywhere.
    for (size_t start = 0; start < 9; ++start) {
        for (size_t length = 0; length + start <= 40; ++length) {
            SCOPED_TRACE(testing::Message() << "start " << start << " length " << length);
            ASSERT_EQ(nKJHash::CRC32(bytes.data() + start, static_cast<uint32_t>(length)),
                      BitwiseCRC32(bytes.data() + start, length));
        }
    }
    EXPECT_EQ(nKJHash::CRC32(bytes.data(), static_cast<uint32_t>(bytes.size())),
              BitwiseCRC32(bytes.data(), bytes.size()));
}

TEST(nKJHash, CRC24AgreesWithGpgArmorChecksum) {
    vx::testing::TempDir folder;
    const std::string home = folder / "gnupg";
    ASSERT_EQ(std::system(("mkdir -m 700 '" + home + "'").c_str()), 0);
    std::mt19937 random(2024);
    // The remainders by 3 are 1, 0, 1 and 2, so the armoured body ends with each kind of base64
    // padding, and the last length needs several reads of the pipe.
    const size_t kLengths[] = {1, 57, 1000, 65537};
    for (size_t length : kLengths) {
        SCOPED_TRACE(testing::Message() << "length " << length);
        // The CRC24 form reads a text, so the random bytes avoid NUL.
        std::string data(length, '\0');
        for (char& byte : data)
            byte = static_cast<char>(1 + random() % 255);
        const std::string file = folder / ("random" + std::to_string(length) + ".bin");
        // The temporary stream closes at the end of this statement, so gpg finds the whole file.
        std::ofstream(file, std::ios::binary) << data;
        const std::string checksum = GpgArmorChecksum(home, file);
        ASSERT_EQ(checksum.size(), 4u) << "gpg --enarmor gave no checksum line";
        EXPECT_EQ(Base64OfCRC24(nKJHash::CRC24(data.c_str(), nKJHash::kKeepCase)), checksum);
    }
}
