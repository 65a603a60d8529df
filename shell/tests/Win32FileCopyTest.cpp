/*
 * Tests copying, moving and deleting files by DOS-style names inside a temporary folder, then
 * looks at the folder through the host's own file functions to see what really happened. Names
 * given to the calls often differ in letter case from those on disk, since lookups are expected to
 * ignore case. Failures are checked for side effects as well as for their result: old contents
 * must survive and EntryCount must show no extra entries.
 */
#include "shell/Win32File.h"

#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "shell/tests/Win32FileTestSupport.h"

namespace {

using Win32FileCopy = vx::shelltest::InTempFolder;

// Names in the folder other than those the test made, such as a temporary file left behind.
size_t EntryCount(const std::string& folder) {
    size_t count = 0;
    // The iterator leaves out "." and ".." but counts subfolders and names that start with a dot,
    // so callers compare with the total they expect.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder))
        ++count;
    return count;
}

TEST_F(Win32FileCopy, CopyReplacesOrKeepsTheDestination) {
    struct Case {
        const char* name;
        bool destinationExists;
        BOOL failIfExists;
        bool copies;
    };
    const Case kCases[] = {
        {"new destination", false, FALSE, true},
        {"new destination, fail if exists", false, TRUE, true},
        {"replaced", true, FALSE, true},
        {"kept", true, TRUE, false},
    };
    const std::string content(200000, 'c');
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Starts over with an empty folder, so that a copy made by one case cannot count as an
        // existing destination in the next.
        std::filesystem::remove_all(Posix("Out"));
        std::filesystem::create_directories(Posix("Out"));
        Write(Posix("source.bin"), content);
        if (c.destinationExists)
            Write(Posix("Out/copy.bin"), "old");
        EXPECT_EQ(CopyFileA(Dos("SOURCE.BIN").c_str(), "out\\copy.bin", c.failIfExists) != FALSE, c.copies);
        EXPECT_EQ(Read(Posix("Out/copy.bin")), c.copies ? content : "old");
        EXPECT_EQ(EntryCount(Posix("Out")), 1u);
    }
    // The copy keeps the source's permissions.
    chmod(Posix("source.bin").c_str(), 0640);
    ASSERT_TRUE(CopyFileA("source.bin", "perm.bin", FALSE));
    struct stat info;
    ASSERT_EQ(stat(Posix("perm.bin").c_str(), &info), 0);
    // The mask drops the file type bits that st_mode also holds.
    EXPECT_EQ(info.st_mode & 0777, 0640u);
    // A file copied onto itself stays whole.
    EXPECT_TRUE(CopyFileA("source.bin", "SOURCE.bin", FALSE));
    EXPECT_EQ(Read(Posix("source.bin")), content);
}

TEST_F(Win32FileCopy, FailedCopyLeavesTheOldDestination) {
    Write(Posix("keep.bin"), "precious");
    // Reading the process's memory at its start fails after the file has opened.
    EXPECT_FALSE(CopyFileA("\\proc\\self\\mem", "keep.bin", FALSE));
    EXPECT_EQ(Read(Posix("keep.bin")), "precious");
    EXPECT_EQ(EntryCount(mFolder.Path()), 1u);

    std::filesystem::create_directories(Posix("Folder"));
    struct Case {
        const char* name;
        const char* source;
        const char* destination;
    };
    const Case kCases[] = {
        {"missing source", "missing", "x"},
        {"folder as source", "Folder", "x"},
        {"folder as destination", "keep.bin", "folder"},
        {"missing destination folder", "keep.bin", "None\\x"},
        {"null source", nullptr, "x"},
        {"null destination", "keep.bin", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(CopyFileA(c.source, c.destination, FALSE));
    }
    // The two entries are keep.bin and Folder, so the failed copies left neither an "x" nor a
    // temporary file behind.
    EXPECT_EQ(EntryCount(mFolder.Path()), 2u);
}

TEST_F(Win32FileCopy, MoveRenamesFilesAndFolders) {
    std::filesystem::create_directories(Posix("A/B"));
    Write(Posix("A/file.txt"), "data");
    Write(Posix("taken"), "other");

    EXPECT_TRUE(MoveFileA("a\\FILE.TXT", "a\\renamed.txt"));
    EXPECT_EQ(Read(Posix("A/renamed.txt")), "data");
    // The moves build on one another: the file renamed above goes into A/B, and moving B to C then
    // carries it along as C/moved.txt.
    EXPECT_TRUE(MoveFileA("a\\renamed.txt", "a\\b\\moved.txt"));
    EXPECT_EQ(Read(Posix("A/B/moved.txt")), "data");
    EXPECT_TRUE(MoveFileA("A\\B", "C"));
    EXPECT_EQ(Read(Posix("C/moved.txt")), "data");

    // Another letter case of the same name changes only the spelling.
    EXPECT_TRUE(MoveFileA("c\\moved.txt", "C\\Moved.TXT"));
    EXPECT_TRUE(std::filesystem::exists(Posix("C/Moved.TXT")));
    // Needs a file system that tells letter cases apart; on one that ignores case this path would
    // also find the renamed file.
    EXPECT_FALSE(std::filesystem::exists(Posix("C/moved.txt")));

    struct Case {
        const char* name;
        const char* source;
        const char* destination;
    };
    // MoveFileA takes no flag for replacing a file: "TAKEN" matches "taken" without regard to
    // case, and the move is refused.
    const Case kCases[] = {
        {"destination exists", "C\\Moved.TXT", "TAKEN"},
        {"missing source", "none", "x"},
        {"missing destination folder", "C\\Moved.TXT", "None\\x"},
        {"null", nullptr, "x"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(MoveFileA(c.source, c.destination));
    }
    EXPECT_EQ(Read(Posix("taken")), "other");
    EXPECT_EQ(Read(Posix("C/Moved.TXT")), "data");
}

TEST_F(Win32FileCopy, DeleteRemovesFiles) {
    Write(Posix("gone.txt"), "");
    EXPECT_TRUE(DeleteFileA("GONE.txt"));
    EXPECT_FALSE(std::filesystem::exists(Posix("gone.txt")));
    EXPECT_FALSE(DeleteFileA("gone.txt"));
    EXPECT_FALSE(DeleteFileA(nullptr));
}

} // namespace
