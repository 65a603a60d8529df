/*
 * Acts on a temporary folder through calls that take DOS paths, then checks the outcome on disk
 * through POSIX paths. The steps within a test build on one another: a file made by one call is
 * what the next one measures, finds or deletes, so their order matters. Names are asked for in
 * another letter case than on disk.
 */
#include "shell/KRNPathCalls.h"

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "shell/tests/Win32FileTestSupport.h"

namespace {

using KRNPathCalls = vx::shelltest::InTempFolder;

TEST_F(KRNPathCalls, CallsTakeDosPaths) {
    std::filesystem::create_directories(Posix("Logs"));
    const std::string dos = Dos("LOGS\\a.txt");

    // The folder on disk is Logs, so LOGS has to be matched to it before the file can be made.
    const int descriptor = open_DOS(dos.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    ASSERT_GE(descriptor, 0);
    EXPECT_EQ(write(descriptor, "abc", 3), 3);
    close(descriptor);
    EXPECT_EQ(Read(Posix("Logs/a.txt")), "abc");

    struct stat info;
    EXPECT_EQ(stat_DOS("logs\\A.TXT", &info), 0);
    EXPECT_EQ(info.st_size, 3);
    EXPECT_EQ(access_DOS("logs\\a.txt", R_OK), 0);
    EXPECT_EQ(mkdir_DOS("logs\\Sub", 0755), 0);
    EXPECT_TRUE(std::filesystem::is_directory(Posix("Logs/Sub")));

    EXPECT_EQ(unlink_DOS("LOGS\\A.txt"), 0);
    EXPECT_FALSE(std::filesystem::exists(Posix("Logs/a.txt")));
    EXPECT_EQ(unlink_DOS("logs\\a.txt"), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(remove_DOS("logs\\sub"), 0);
    EXPECT_EQ(remove_DOS("logs\\sub"), -1);

    EXPECT_EQ(stat_DOS(nullptr, &info), -1);
    EXPECT_EQ(errno, EINVAL);
    const std::string tooLong(2000, 'a');
    EXPECT_EQ(access_DOS(tooLong.c_str(), F_OK), -1);
    EXPECT_EQ(errno, ENAMETOOLONG);
}

TEST_F(KRNPathCalls, FopenForWritingMakesTheMissingFolders) {
    struct Case {
        const char* name;
        const char* mode;
        bool opens;
    };
    const Case kCases[] = {
        {"write", "w", true},
        {"append", "a", true},
        {"read", "r", false},
        {"read and update", "r+", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Without this, the file left by the "w" case would let the later "r" and "r+" cases open.
        std::filesystem::remove_all(Posix("Logs"));
        FILE* file = fopen_DOS("Logs\\new\\x.txt", c.mode);
        EXPECT_EQ(file != nullptr, c.opens);
        // A mode that needs an existing file must not leave new folders behind when it fails.
        EXPECT_EQ(std::filesystem::is_directory(Posix("Logs/new")), c.opens);
        if (file)
            fclose(file);
    }
    // An existing folder in another letter case is used, not made a second time.
    FILE* file = fopen_DOS("Logs\\new\\x.txt", "w");
    // The last case left no Logs folder, so this open makes Logs/new again for the LOGS\NEW
    // spelling to match.
    ASSERT_NE(file, nullptr);
    fclose(file);
    file = fopen_DOS("LOGS\\NEW\\y.txt", "w");
    ASSERT_NE(file, nullptr);
    fclose(file);
    EXPECT_TRUE(std::filesystem::exists(Posix("Logs/new/y.txt")));
}

TEST_F(KRNPathCalls, ChdirTakesThePosixPathAsItIs) {
    std::filesystem::create_directories(Posix("Sub"));
    EXPECT_EQ(internal_chdir("Sub"), 0);
    char here[4096];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    // getcwd returns a path with links resolved, so the expected path is made canonical too.
    EXPECT_EQ(std::string(here), std::filesystem::canonical(Posix("Sub")).string());
    EXPECT_EQ(internal_chdir("..\\x"), -1);
    EXPECT_EQ(internal_chdir(nullptr), -1);
}

} // namespace
