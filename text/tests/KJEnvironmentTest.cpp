/*
 * Checks the environment-variable helpers, the running program's path, the locale wrapper and the
 * memset8, memset16 and memset32 fills against what the host itself reports or a byte-by-byte
 * model. Calls that take a size are tried on both sides of the exact fit. Buffers are prefilled,
 * so a rejected call can be seen to have written nothing. The environment tests share one
 * process-wide variable, which their fixture removes after each test.
 */
#include "text/KJEnvironment.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "text/KJString.h"
#include "text/KJTextEncoding.h"
#include "testing/VXTestData.h"

namespace {

constexpr const char* kVariable = "VX_KJENVIRONMENT_TEST";

class KJEnvironment : public ::testing::Test {
protected:
    // Runs even when an ASSERT ends the test early, so the variable cannot leak into a later test.
    void TearDown() override { unsetenv(kVariable); }
};

TEST_F(KJEnvironment, ReadsAndWritesTheProcessEnvironment) {
    ASSERT_TRUE(KJSetEnvironmentVariable(kVariable, "value"));
    EXPECT_STREQ(std::getenv(kVariable), "value");

    struct Case {
        const char* name;
        uint32_t size;
        // The length without the terminator on success, or the size needed with it when the buffer
        // is too small: "value" gives 5 for size 6, but 6 for size 5.
        uint32_t expected;
        const char* buffer;
    };
    const Case kCases[] = {
        {"room for the value and its terminator", 6, 5, "value"},
        {"larger buffer", 64, 5, "value"},
        {"no room for the terminator", 5, 6, "untouched"},
        {"no buffer size", 0, 6, "untouched"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char buffer[64] = "untouched";
        EXPECT_EQ(KJGetEnvironmentVariable(kVariable, buffer, c.size), c.expected);
        EXPECT_STREQ(buffer, c.buffer);
    }
    // A null buffer with size 0 serves as a size query.
    EXPECT_EQ(KJGetEnvironmentVariable(kVariable, nullptr, 0), 6u);

    // A value set outside these functions, as a launcher does for the framework's debug level.
    setenv(kVariable, "3", 1);
    char buffer[8] = {};
    EXPECT_EQ(KJGetEnvironmentVariable(kVariable, buffer, sizeof(buffer)), 1u);
    EXPECT_STREQ(buffer, "3");

    // A null value removes the variable instead of storing an empty one.
    ASSERT_TRUE(KJSetEnvironmentVariable(kVariable, nullptr));
    EXPECT_EQ(std::getenv(kVariable), nullptr);
    EXPECT_EQ(KJGetEnvironmentVariable(kVariable, buffer, sizeof(buffer)), 0u);
}

TEST_F(KJEnvironment, RejectsNamesTheEnvironmentCannotHold) {
    EXPECT_FALSE(KJSetEnvironmentVariable(nullptr, "x"));
    EXPECT_FALSE(KJSetEnvironmentVariable("", "x"));
    // The first '=' ends the name in an environment entry, so a name cannot contain one.
    EXPECT_FALSE(KJSetEnvironmentVariable("A=B", "x"));
    char buffer[8] = "same";
    EXPECT_EQ(KJGetEnvironmentVariable(nullptr, buffer, sizeof(buffer)), 0u);
    EXPECT_STREQ(buffer, "same");
}

TEST(KJAppPath, NamesTheRunningProgram) {
    char expected[PATH_MAX];
    ASSERT_NE(realpath(VX_TEST_BINARY, expected), nullptr);

    cKJString path;
    EXPECT_EQ(KJGetCurrentAppPath(path), std::strlen(expected));
    EXPECT_EQ(std::string(path), expected);

    const uint32_t length = static_cast<uint32_t>(std::strlen(expected));
    // Exactly the path's length leaves no room for the terminator. Unlike the environment getter,
    // this call then returns 0 and not the size needed.
    std::vector<char> exact(length, 'x');
    EXPECT_EQ(KJGetCurrentAppPath(exact.data(), length), 0u);
    EXPECT_EQ(std::string(exact.begin(), exact.end()), std::string(length, 'x'));

    std::vector<char> roomy(length + 1, 'x');
    EXPECT_EQ(KJGetCurrentAppPath(roomy.data(), length + 1), length);
    EXPECT_STREQ(roomy.data(), expected);
}

TEST(KJSetlocale, SetsTheLocaleAndRecomputesTheSystemCodePage) {
    EXPECT_EQ(GetCurrentSystemCodePage(), kEncodingUTF8);
    const char* result = KJSetlocaleA(LC_NUMERIC, "C");
    ASSERT_NE(result, nullptr);
    EXPECT_STREQ(result, "C");
    EXPECT_EQ(GetCurrentSystemCodePage(), kEncodingUTF8);
    EXPECT_EQ(KJSetlocaleA(LC_NUMERIC, "no-such-locale"), nullptr);
}

TEST(KJMemset, FillsExactlyTheGivenUnits) {
    struct Case {
        const char* name;
        uint32_t unitSize;
        uint32_t count;
        // Shifts the start address to vary its alignment, and leaves that many guard bytes in
        // front.
        uint32_t offset;
    };
    const Case kCases[] = {
        {"no bytes", 1, 0, 0},
        {"bytes", 1, 13, 3},
        {"no units", 2, 0, 1},
        {"one unit", 2, 1, 1},
        {"one block", 2, 8, 2},
        {"33 units, address not a multiple of 4", 2, 33, 2},
        {"34 units, address not a multiple of 4", 2, 34, 2},
        {"34 units, unaligned", 2, 34, 1},
        {"one word", 4, 1, 3},
        {"a block and a bit", 4, 9, 2},
        {"33 words, unaligned", 4, 33, 1},
    };
    constexpr uint8_t kGuard = 0xEE;
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::vector<uint8_t> memory(c.offset + c.count * c.unitSize + 16, kGuard);
        uint8_t* start = memory.data() + c.offset;
        if (c.unitSize == 1) {
            memset8(start, 0xA5, c.count);
        } else if (c.unitSize == 2) {
            memset16(start, 0xA5B6, c.count);
        } else {
            memset32(start, 0xA5B6C7D8, c.count);
        }
        const uint8_t kPattern[] = {0xD8, 0xC7, 0xB6, 0xA5}; // 0xA5B6C7D8 in host (little-endian) order.
        // Takes the tail of the pattern: a unit size of 2 starts at index 2 and gives B6 A5, the
        // bytes of 0xA5B6 in memory; a size of 1 gives A5.
        const uint8_t* unit = kPattern + 4 - c.unitSize;
        for (size_t at = 0; at < memory.size(); ++at) {
            // For nine 4-byte units at offset 2, bytes 2 to 37 must hold the pattern and the rest
            // of the 54 bytes the guard.
            const bool inside = at >= c.offset && at < c.offset + c.count * c.unitSize;
            const uint8_t expected = inside ? unit[(at - c.offset) % c.unitSize] : kGuard;
            ASSERT_EQ(memory[at], expected) << "byte " << at;
        }
    }
}

} // namespace
