/*
 * Covers file references: FSRef, which holds the path of something that exists, and XFSRef, which
 * holds an existing parent folder and a leaf name that may not exist yet. Tests turn paths into
 * references, then create files, look them up or change the current folder through them. Two
 * further tests cover making nested folders and copying between open descriptors. Relative paths
 * work because the temporary folder is the current one while a test runs.
 */
#include "shell/KRNPathFiles.h"

#include <filesystem>
#include <string>
#include <vector>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/tests/Win32FileTestSupport.h"

namespace {

using KRNPathFiles = vx::shelltest::InTempFolder;

TEST_F(KRNPathFiles, ReferencesNameExistingFiles) {
    std::filesystem::create_directories(Posix("Data"));
    Write(Posix("Data/File.txt"), "x");
    FSRef ref;
    // Starts as true so that the check for false below proves the call wrote it.
    bool isFolder = true;
    EXPECT_EQ(DOSPath2FSRef("data\\FILE.TXT", &ref, &isFolder), kHostNoError);
    // The reference holds the canonical path with the spelling on disk, not FILE.TXT as asked.
    EXPECT_EQ(ref.path, std::filesystem::canonical(Posix("Data/File.txt")).string());
    EXPECT_FALSE(isFolder);
    EXPECT_EQ(MacPath2FSRef(Posix("data").c_str(), &ref, &isFolder), kHostNoError);
    EXPECT_TRUE(isFolder);
    EXPECT_EQ(MacPath2FSRef("missing", &ref, &isFolder), kHostFileNotFound);
    EXPECT_EQ(MacPath2FSRef(nullptr, &ref, &isFolder), kHostParamError);

    EXPECT_EQ(GetMyBundleFSRef(&ref), kHostNoError);
    EXPECT_EQ(ref.path, std::filesystem::canonical("/proc/self/exe").string());
    EXPECT_EQ(GetMyBundleFSRef(nullptr), kHostParamError);
}

TEST_F(KRNPathFiles, CurrentFolderMovesToAFolderReference) {
    std::filesystem::create_directories(Posix("Sub"));
    FSRef sub;
    ASSERT_EQ(MacPath2FSRef("Sub", &sub, nullptr), kHostNoError);
    FSRef previous;
    EXPECT_EQ(FSRefSetCurrentDirectory(sub, &previous), kHostNoError);
    EXPECT_EQ(previous.path, std::filesystem::canonical(mFolder.Path()).string());
    EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(Posix("Sub")));
    Write(Posix("Sub/file"), "");
    // The target has to be a folder, so a reference to a file is refused. Passing null for the
    // previous folder is allowed.
    EXPECT_EQ(FSRefSetCurrentDirectory(FSRef{Posix("Sub/file")}, nullptr), kHostParamError);
}

TEST_F(KRNPathFiles, ExtendedReferencesSplitFolderAndName) {
    std::filesystem::create_directories(Posix("Users/me"));
    struct Case {
        const char* name;
        std::string path;
        int32_t result;
        std::string parent;
        const char* leaf;
    };
    const std::string root = std::filesystem::canonical(mFolder.Path()).string();
    // For Users/me/ the trailing slash is ignored, so the parent is Users and the leaf is me. The
    // parent must exist but the leaf need not, as new.txt shows. A leaf of 256 bytes is one more
    // than the 255 that common Linux file systems allow.
    const Case kCases[] = {
        {"trailing slash names the folder", Posix("Users/me/"), kHostNoError, root + "/Users", "me"},
        {"new file in a folder", Posix("Users/new.txt"), kHostNoError, root + "/Users", "new.txt"},
        {"no slash: the current folder", "x.txt", kHostNoError, root, "x.txt"},
        {"missing folder", Posix("None/x"), kHostFileNotFound, "", ""},
        {"name too long", Posix(std::string(256, 'n')), kHostParamError, "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        XFSRef ref;
        EXPECT_EQ(MacPath2XFSRef(c.path.c_str(), &ref), c.result);
        // After a failure the contents of ref are not checked.
        if (c.result != kHostNoError)
            continue;
        EXPECT_EQ(ref.parent.path, c.parent);
        EXPECT_EQ(ref.name, c.leaf);
    }
    Write(Posix("Users/plain"), "");
    XFSRef underFile;
    // A parent that exists but is a file gives kHostParamError, unlike a missing parent, which
    // gives kHostFileNotFound.
    EXPECT_EQ(MacPath2XFSRef(Posix("Users/plain/x").c_str(), &underFile), kHostParamError);
}

TEST_F(KRNPathFiles, ExtendedReferencesCreateAndFindFiles) {
    XFSRef ref;
    ASSERT_EQ(DOSPath2XFSRef("New.Txt", &ref), kHostNoError);
    char name[8];
    EXPECT_EQ(XFSRefGetFilename(ref, name, sizeof name), kHostNoError);
    EXPECT_STREQ(name, "New.Txt");
    // New.Txt has 7 characters and needs 8 bytes with its terminator, so a size of 7 is refused.
    EXPECT_EQ(XFSRefGetFilename(ref, name, 7), kHostParamError);

    FSRef file;
    // The XFSRef is valid before the file exists; only turning it into an FSRef needs the file.
    EXPECT_EQ(XFSRefGetFSRef(ref, &file), kHostFileNotFound);
    EXPECT_EQ(XFSRefCreateFile(ref, &file, 0600), kHostNoError);
    struct stat info;
    ASSERT_EQ(stat(Posix("New.Txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    EXPECT_EQ(XFSRefCreateFile(ref, nullptr, 0), kHostDuplicateName);

    XFSRef otherCase;
    ASSERT_EQ(DOSPath2XFSRef("NEW.TXT", &otherCase), kHostNoError);
    // The name is kept as asked; the spelling on disk is found later, by XFSRefGetFSRef.
    EXPECT_EQ(otherCase.name, "NEW.TXT");
    EXPECT_EQ(XFSRefGetFSRef(otherCase, &file), kHostNoError);
    EXPECT_EQ(std::filesystem::path(file.path).filename(), "New.Txt");
}

TEST_F(KRNPathFiles, CreateDirectoriesMakesEveryMissingParent) {
    struct Case {
        const char* name;
        std::string path;
        bool result;
    };
    Write(Posix("file"), "");
    // The cases run in order: "existing" relies on the folder a/b left by "nested". An empty path
    // counts as success and is checked as the current folder.
    const Case kCases[] = {
        {"nested", Posix("a/b/c"), true},
        {"trailing slash", Posix("d/e/"), true},
        {"existing", Posix("a/b"), true},
        {"root", "/", true},
        {"empty", "", true},
        {"under a file", Posix("file/x"), false},
        {"a file in the way", Posix("file"), false},
        {"one missing relative component", "x/y", true},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MacCreateDirectories(c.path.c_str()), c.result);
        if (c.result) {
            EXPECT_TRUE(std::filesystem::is_directory(c.path.empty() ? "." : c.path));
        }
    }
    EXPECT_FALSE(MacCreateDirectories(nullptr));
}

TEST_F(KRNPathFiles, CopyForkCopiesTheWholeFile) {
    // The byte pattern repeats every 256 bytes, and the 5000-byte buffer is not a multiple of
    // that, so a block written out of place would show. The destination starts longer, at 500000
    // bytes, so the copy must also cut it to 300000.
    std::string content(300000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    Write(Posix("source"), content);
    Write(Posix("destination"), std::string(500000, 'x'));
    const int in = open(Posix("source").c_str(), O_RDONLY);
    const int out = open(Posix("destination").c_str(), O_RDWR);
    ASSERT_GE(in, 0);
    ASSERT_GE(out, 0);
    // Positions do not matter: the copy starts at the start of both.
    lseek(in, 1000, SEEK_SET);
    std::vector<char> buffer(5000);
    EXPECT_EQ(FSCopyFork(in, out, nullptr, 100), kHostParamError);
    EXPECT_EQ(FSCopyFork(in, out, buffer.data(), 0), kHostParamError);
    EXPECT_EQ(FSCopyFork(in, out, buffer.data(), buffer.size()), kHostNoError);
    close(in);
    close(out);
    EXPECT_EQ(Read(Posix("destination")), content);

    // A source the kernel cannot copy goes through the buffer.
    const int status = open("/proc/self/status", O_RDONLY);
    // Files under /proc report a size of 0, so the copy has to read until the end of the data
    // rather than go by the size.
    const int copy = open(Posix("status").c_str(), O_RDWR | O_CREAT, 0644);
    EXPECT_EQ(FSCopyFork(status, copy, buffer.data(), buffer.size()), kHostNoError);
    close(status);
    close(copy);
    EXPECT_NE(Read(Posix("status")).find("Pid:"), std::string::npos);
}

} // namespace
