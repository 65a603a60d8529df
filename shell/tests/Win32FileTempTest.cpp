/*
 * Tests how temporary file names are built and where the temporary folder lies. GetTempFileNameA
 * joins a folder, a prefix and a hexadecimal number: a number from the caller is only formatted,
 * while zero makes the function search for a free name and create an empty file under it. Zero as
 * the result means failure.
 */
#include "shell/Win32File.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "shell/tests/Win32FileTestSupport.h"

namespace {

using Win32FileTemp = vx::shelltest::InTempFolder;

TEST_F(Win32FileTemp, NamesHaveThePrefixANumberAndTMP) {
    std::filesystem::create_directories(Posix("T"));
    const std::string folder = Dos("T");
    struct Case {
        const char* name;
        std::string path;
        const char* prefix;
        UINT unique;
        std::string result;
    };
    // The prefix is cut to three characters, so "abcd" gives "abc". The number is written in
    // capital hexadecimal digits, padded to at least four: 0x12 becomes 0012, while 0xABCDE keeps
    // its five digits.
    const Case kCases[] = {
        {"separator added", folder, "abcd", 0x12, folder + "\\abc0012.TMP"},
        {"path ends in a separator", folder + "\\", "ab", 0xBEEF, folder + "\\abBEEF.TMP"},
        {"every digit of a number above 0xFFFF", folder, "pre", 0xABCDE, folder + "\\preABCDE.TMP"},
        {"the largest number", folder, "x", 0xFFFFFFFF, folder + "\\xFFFFFFFF.TMP"},
        {"empty prefix", folder, "", 1, folder + "\\0001.TMP"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char buffer[MAX_PATH];
        EXPECT_EQ(GetTempFileNameA(c.path.c_str(), c.prefix, c.unique, buffer), c.unique);
        EXPECT_EQ(std::string(buffer), c.result);
    }
    // A number given by the caller creates nothing.
    EXPECT_TRUE(std::filesystem::is_empty(Posix("T")));
}

TEST_F(Win32FileTemp, ZeroCreatesTheFirstFreeName) {
    std::filesystem::create_directories(Posix("T"));
    const std::string folder = Dos("T") + "\\";
    char buffer[MAX_PATH];
    EXPECT_EQ(GetTempFileNameA(folder.c_str(), "abcd", 0, buffer), 1u);
    EXPECT_EQ(std::string(buffer), folder + "abc0001.TMP");
    EXPECT_TRUE(std::filesystem::is_regular_file(Posix("T/abc0001.TMP")));
    EXPECT_EQ(std::filesystem::file_size(Posix("T/abc0001.TMP")), 0u);
    EXPECT_EQ(GetTempFileNameA(folder.c_str(), "abcd", 0, buffer), 2u);
    // A name taken in another letter case counts as taken.
    Write(Posix("T/ABC0003.tmp"), "");
    // Numbers 1 and 2 were created above and 3 is taken by ABC0003.tmp, so the search stops at 4.
    EXPECT_EQ(GetTempFileNameA(folder.c_str(), "abc", 0, buffer), 4u);
    EXPECT_EQ(std::string(buffer), folder + "abc0004.TMP");

    EXPECT_EQ(GetTempFileNameA("None", "abc", 0, buffer), 0u);
    EXPECT_EQ(GetTempFileNameA(nullptr, "abc", 0, buffer), 0u);
    EXPECT_EQ(GetTempFileNameA(folder.c_str(), nullptr, 0, buffer), 0u);
    // A name longer than the buffer is refused, not cut.
    const std::string deep(MAX_PATH, 'd');
    // The folder name alone has MAX_PATH characters, which leaves no room for the file name or the
    // terminator.
    EXPECT_EQ(GetTempFileNameA(deep.c_str(), "abc", 7, buffer), 0u);
}

TEST_F(Win32FileTemp, TempPathIsTheTemporaryFolder) {
    setenv("VX_TEMP_DIR", Posix("Temporary").c_str(), 1);
    char buffer[MAX_PATH];
    // The expected path goes without the first two characters that Dos returns.
    const std::string expected = Dos("Temporary").substr(2) + "\\";
    EXPECT_EQ(GetTempPathA(sizeof buffer, buffer), expected.size());
    EXPECT_EQ(std::string(buffer), expected);
    EXPECT_TRUE(std::filesystem::is_directory(Posix("Temporary")));
    EXPECT_EQ(GetTempPathA(3, buffer), expected.size() + 1);
    // Keeps the setting from reaching later tests in the same process.
    unsetenv("VX_TEMP_DIR");
}

} // namespace
