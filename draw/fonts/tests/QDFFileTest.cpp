/*
 * Writes small files with known bytes and checks that QDFFile hands back the plain payload,
 * whether or not the file carries a scrambling header. The payloads count upwards, so a wrong
 * offset or a byte left scrambled shows up as a wrong value. Single ranges go through Read, whole
 * or capped payloads through ReadFileIntoBuffer.
 */
#include "draw/fonts/QDFFile.h"

#include <gtest/gtest.h>

#include <numeric>

#include "FontTestSupport.h"
#include "testing/VXTempHome.h"

namespace {

using vx::fonttest::Scrambled;
using vx::fonttest::WriteBytes;

// The values wrap after 255, so a byte identifies its position only in payloads of up to 256
// bytes.
std::vector<uint8_t> Counting(size_t count) {
    std::vector<uint8_t> bytes(count);
    std::iota(bytes.begin(), bytes.end(), uint8_t(0));
    return bytes;
}

TEST(QDFFile, ReadsAcrossTheScrambledPrefixUnscramblingOnlyBelowIt) {
    vx::testing::TempDir dir;
    const auto payload = Counting(64);
    WriteBytes(dir / "f.qdf", Scrambled(payload, 10, 0x5A));
    QDFFile file(cKJString(dir / "f.qdf"));
    EXPECT_EQ(file.HeaderSize(), 9u);
    EXPECT_EQ(file.ScrambledLength(), 10u);
    EXPECT_EQ(file.PayloadLength(), 64u);

    struct Case {
        uint32_t position;
        int32_t count;
    };
    // The prefix ends at 10. Range 6+8 has four bytes on each side, 9+2 has one on each side, 10+5
    // starts just behind the prefix, 0+10 is exactly the prefix, and 63+1 is the last byte.
    for (const Case& c : {Case{0, 64}, Case{6, 8}, Case{9, 2}, Case{10, 5}, Case{0, 10}, Case{63, 1}}) {
        SCOPED_TRACE(testing::Message() << c.position << "+" << c.count);
        // 0xEE does not occur in the payload, whose largest value is 63, so a byte that was not
        // written stands out.
        std::vector<uint8_t> read(size_t(c.count), 0xEE);
        ASSERT_TRUE(file.Read(read.data(), c.position, c.count));
        EXPECT_EQ(read,
                  std::vector<uint8_t>(payload.begin() + c.position, payload.begin() + c.position + c.count));
    }
    std::vector<uint8_t> whole;
    ASSERT_TRUE(file.ReadFileIntoBuffer(whole, 0xFFFFFFFF));
    EXPECT_EQ(whole, payload);
    // The second argument caps the read, and the reused buffer must shrink from 64 bytes to 12.
    ASSERT_TRUE(file.ReadFileIntoBuffer(whole, 12));
    EXPECT_EQ(whole, std::vector<uint8_t>(payload.begin(), payload.begin() + 12));
}

TEST(QDFFile, AScrambledLengthBeyondThePayloadScramblesAllOfIt) {
    vx::testing::TempDir dir;
    const auto payload = Counting(20);
    WriteBytes(dir / "f.qdf", Scrambled(payload, 1000, 0xFF));
    QDFFile file(cKJString(dir / "f.qdf"));
    std::vector<uint8_t> whole;
    ASSERT_TRUE(file.ReadFileIntoBuffer(whole, 0xFFFFFFFF));
    EXPECT_EQ(whole, payload);
}

TEST(QDFFile, SmallFilesAndFilesWithoutTheMagicAreReadWhole) {
    vx::testing::TempDir dir;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    // The first case is a complete header with nothing behind it. It counts as plain data, so its
    // nine bytes come back unchanged.
    const Case cases[] = {
        {"nine bytes with the magic", {'Q', 'D', 'F', 'N', 0, 0, 0, 4, 0x11}},
        {"five bytes", {'Q', 'D', 'F', 'N', 1}},
        {"no magic", {'Q', 'D', 'F', 'X', 0, 0, 0, 4, 0x11, 1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(dir / "f", c.bytes);
        QDFFile file(cKJString(dir / "f"));
        EXPECT_EQ(file.HeaderSize(), 0u);
        std::vector<uint8_t> whole;
        ASSERT_TRUE(file.ReadFileIntoBuffer(whole, 0xFFFFFFFF));
        EXPECT_EQ(whole, c.bytes);
    }
}

TEST(QDFFile, ReadsOutsideThePayloadAndMissingFilesFail) {
    vx::testing::TempDir dir;
    WriteBytes(dir / "f.qdf", Scrambled(Counting(16), 4, 1));
    QDFFile file(cKJString(dir / "f.qdf"));
    uint8_t buffer[32];
    // 10 + 7 is 17, one past the 16-byte payload.
    EXPECT_FALSE(file.Read(buffer, 10, 7));
    // In 32 bits this position plus 16 wraps to 0, so a check on the plain sum would let it
    // through.
    EXPECT_FALSE(file.Read(buffer, 0xFFFFFFF0u, 16));
    EXPECT_FALSE(file.Read(buffer, 0, -1));
    // An empty read exactly at the end is allowed.
    EXPECT_TRUE(file.Read(buffer, 16, 0));

    QDFFile missing(cKJString(dir / "none"));
    // Starts non-empty to show that a failed read clears the buffer.
    std::vector<uint8_t> whole{1};
    EXPECT_EQ(missing.PayloadLength(), 0u);
    EXPECT_FALSE(missing.ReadFileIntoBuffer(whole, 100));
    EXPECT_TRUE(whole.empty());
    EXPECT_FALSE(missing.Read(buffer, 0, 1));
}

} // namespace
