/*
 * Tests path names, folders, file attributes and disk space, with the fixture's temporary folder
 * as the current folder. The functions that fill a text buffer share one rule: they return the
 * length without the terminator when the text fits, and otherwise the size needed with the
 * terminator. Several tests start by filling a variable or the last error with a known value, so
 * that a call that leaves it alone can be told from one that writes it.
 */
#include "shell/Win32File.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "shell/Win32Process.h"
#include "shell/tests/Win32FileTestSupport.h"

namespace {

using Win32FileFolders = vx::shelltest::InTempFolder;

// Changes the separators of its own copy and adds no drive, so the expected full paths of relative
// names have none either.
std::string DosForm(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

TEST_F(Win32FileFolders, FullPathNamesPutRelativeNamesInTheCurrentFolder) {
    const std::string here = DosForm(std::filesystem::current_path().string());
    struct Case {
        const char* name;
        const char* input;
        std::string full;
        const char* filePart;
    };
    // A leading separator, a drive followed by a separator, or a folder token in braces makes a
    // path absolute, and it comes back unchanged. "C:g.txt" has no separator after the drive, so
    // it is treated as a plain name: it goes behind the current folder, and the file part keeps
    // its "C:".
    const Case kCases[] = {
        {"plain name", "a.txt", here + "\\a.txt", "a.txt"},
        {"relative folders", "Sub\\b.txt", here + "\\Sub\\b.txt", "b.txt"},
        {"absolute with a drive", "C:\\Data\\c.txt", "C:\\Data\\c.txt", "c.txt"},
        {"absolute without a drive", "\\Data\\d.txt", "\\Data\\d.txt", "d.txt"},
        {"forward slashes", "/Data/e.txt", "/Data/e.txt", "e.txt"},
        {"folder token", "{kDocumentsFolderType}\\f.txt", "{kDocumentsFolderType}\\f.txt", "f.txt"},
        {"drive without separator", "C:g.txt", here + "\\C:g.txt", "C:g.txt"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char buffer[1024];
        LPSTR filePart = nullptr;
        EXPECT_EQ(GetFullPathNameA(c.input, sizeof buffer, buffer, &filePart), c.full.size());
        EXPECT_EQ(std::string(buffer), c.full);
        ASSERT_NE(filePart, nullptr);
        EXPECT_STREQ(filePart, c.filePart);
    }
    // A buffer too small gets nothing and learns the size needed.
    char small[4] = "abc";
    const std::string full = here + "\\a.txt";
    EXPECT_EQ(GetFullPathNameA("a.txt", sizeof small, small, nullptr), full.size() + 1);
    EXPECT_STREQ(small, "abc");
    EXPECT_EQ(GetFullPathNameA(nullptr, sizeof small, small, nullptr), 0u);

    char current[1024];
    EXPECT_EQ(GetCurrentDirectoryA(sizeof current, current), here.size());
    EXPECT_EQ(std::string(current), here);
    // The size passed has room for the text but not for its terminator, so the call reports one
    // more than the length.
    EXPECT_EQ(GetCurrentDirectoryA(static_cast<DWORD>(here.size()), current), here.size() + 1);
}

TEST_F(Win32FileFolders, FoldersAreMadeAndRemoved) {
    // None of the three folders exists yet, so the call has to make the missing parents as well.
    EXPECT_TRUE(CreateDirectoryA("One\\Two\\Three", nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(Posix("One/Two/Three")));
    EXPECT_TRUE(CreateDirectoryA("ONE\\two", nullptr)) << "an existing folder counts as made";
    EXPECT_TRUE(CreateDirectoryW(u"one\\Wide", nullptr));
    EXPECT_TRUE(std::filesystem::is_directory(Posix("One/Wide")));
    EXPECT_FALSE(CreateDirectoryA(nullptr, nullptr));
    Write(Posix("file"), "");
    EXPECT_FALSE(CreateDirectoryA("file\\x", nullptr));

    struct Case {
        const char* name;
        const char* path;
        BOOL removed;
        DWORD error;
    };
    // The order matters: "One\Two" is not empty while Three is still inside it, and the last case
    // removes Three.
    const Case kCases[] = {
        {"not empty", "one\\two", FALSE, ERROR_ACCESS_DENIED},
        {"a file", "file", FALSE, ERROR_INVALID_PARAMETER},
        {"missing", "none", FALSE, ERROR_INVALID_PARAMETER},
        {"null", nullptr, FALSE, ERROR_PATH_NOT_FOUND},
        {"empty", "ONE\\TWO\\THREE", TRUE, ERROR_SUCCESS},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A value that no case expects, so even ERROR_SUCCESS has to be set by the call itself.
        SetLastError(0xBAD);
        EXPECT_EQ(RemoveDirectoryA(c.path), c.removed);
        EXPECT_EQ(GetLastError(), c.error);
    }
    EXPECT_FALSE(std::filesystem::exists(Posix("One/Two/Three")));
    EXPECT_FALSE(RemoveDirectoryW(u"one\\wide"));
}

TEST_F(Win32FileFolders, AttributesReflectModeNameAndKind) {
    std::filesystem::create_directories(Posix("Folder"));
    Write(Posix("plain"), "");
    Write(Posix(".secret"), "");
    struct Case {
        const char* name;
        const char* path;
        DWORD attributes;
    };
    // FILE_ATTRIBUTE_NORMAL stands alone, for a file with nothing else to report. A leading dot
    // means hidden, but "." itself is reported as a plain folder.
    const Case kCases[] = {
        {"plain file", "PLAIN", FILE_ATTRIBUTE_NORMAL}, {"folder", "folder", FILE_ATTRIBUTE_DIRECTORY},
        {"dot name", ".secret", FILE_ATTRIBUTE_HIDDEN}, {"current folder", ".", FILE_ATTRIBUTE_DIRECTORY},
        {"missing", "none", INVALID_FILE_ATTRIBUTES},   {"null", nullptr, INVALID_FILE_ATTRIBUTES},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(GetFileAttributesA(c.path), c.attributes);
    }

    // The hidden flag is accepted but does not stick, since that attribute follows from the name;
    // the read-only flag clears the write bits of owner, group and others.
    EXPECT_TRUE(SetFileAttributesA("plain", FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN));
    EXPECT_EQ(GetFileAttributesA("plain"), FILE_ATTRIBUTE_READONLY);
    struct stat info;
    ASSERT_EQ(stat(Posix("plain").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0222, 0u);
    EXPECT_TRUE(SetFileAttributesA("plain", FILE_ATTRIBUTE_NORMAL));
    EXPECT_EQ(GetFileAttributesA("plain"), FILE_ATTRIBUTE_NORMAL);
    EXPECT_FALSE(SetFileAttributesA("none", FILE_ATTRIBUTE_NORMAL));
}

TEST_F(Win32FileFolders, LongAndShortNames) {
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(GetLongPathNameA("a\\b", buffer, sizeof buffer), 3u);
    EXPECT_STREQ(buffer, "a\\b");
    // Nine characters and a terminator need ten bytes, but the buffer has eight, so it keeps the
    // text of the call before.
    EXPECT_EQ(GetLongPathNameA("a\\bcdefgh", buffer, sizeof buffer), 10u);
    EXPECT_STREQ(buffer, "a\\b");
    EXPECT_EQ(GetLongPathNameA(nullptr, buffer, sizeof buffer), 0u);
    EXPECT_EQ(GetShortPathNameA("a", buffer, sizeof buffer), 0u);
}

TEST_F(Win32FileFolders, DiskSpaceOfTheVolume) {
    DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, totalClusters = 0;
    ASSERT_TRUE(GetDiskFreeSpaceA(Dos("").c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                                  &totalClusters));
    // With one sector to a cluster, bytesPerSector is the size of a whole cluster, and the cluster
    // counts are in that unit.
    EXPECT_EQ(sectorsPerCluster, 1u);
    EXPECT_GT(bytesPerSector, 0u);
    EXPECT_GT(totalClusters, 0u);
    EXPECT_LE(freeClusters, totalClusters);
    // A path that does not exist measures the current folder's volume.
    DWORD again = 0;
    EXPECT_TRUE(GetDiskFreeSpaceA("none\\x", &sectorsPerCluster, &again, &freeClusters, &totalClusters));
    EXPECT_EQ(again, bytesPerSector);
    EXPECT_FALSE(GetDiskFreeSpaceA(nullptr, nullptr, &bytesPerSector, &freeClusters, &totalClusters));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    ULARGE_INTEGER freeToCaller{}, total{}, totalFree{};
    // Unlike GetDiskFreeSpaceA above, this form accepts a null path, and the last call below shows
    // that results the caller does not want may be null.
    ASSERT_TRUE(GetDiskFreeSpaceExA(nullptr, &freeToCaller, &total, &totalFree));
    EXPECT_GT(total.QuadPart, 0u);
    EXPECT_EQ(freeToCaller.QuadPart, totalFree.QuadPart);
    EXPECT_LE(totalFree.QuadPart, total.QuadPart);
    EXPECT_TRUE(GetDiskFreeSpaceExA("none", nullptr, &total, nullptr));

    // Zero or FALSE from these three calls means that callers get no drive type, drive list or
    // volume details.
    EXPECT_EQ(GetDriveTypeA("C:\\"), 0u);
    char buffer[8];
    EXPECT_EQ(GetLogicalDriveStringsA(sizeof buffer, buffer), 0u);
    EXPECT_FALSE(GetVolumeInformationA("C:\\", nullptr, 0, nullptr, nullptr, nullptr, nullptr, 0));
}

} // namespace
