/*
 * Checks the path object that holds a path as drive, directory, name and extension pieces together
 * with a buffer for the joined text. Text given to the constructor is resolved and split into the
 * pieces, the setters change single pieces, and GetPath gives them joined again. After the buffer
 * is edited through Path(), SplitPath carries the change back into the pieces. One case changes
 * the current directory of the process, and another creates a real file in a temporary folder.
 */
#include "files/KJPath.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>

#include "testing/VXTempHome.h"

namespace {

// The expected pieces in the form the getters give them: the directory ends with its separator and
// the extension starts with its dot.
struct Pieces {
    const char* drive;
    const char* directory;
    const char* name;
    const char* extension;
};

// A failure is reported at a line of this helper, so callers set a SCOPED_TRACE to tell which row
// it came from.
void ExpectPieces(const cKJPath& path, const Pieces& expected) {
    EXPECT_EQ(path.GetDrive(), expected.drive);
    EXPECT_EQ(path.GetDirectory(), expected.directory);
    EXPECT_EQ(path.GetFileName(), expected.name);
    EXPECT_EQ(path.GetExtension(), expected.extension);
}

} // namespace

// Dot components are resolved before the split, so "\a\..\b\c.d" has the directory "\b\".
// Separators keep the kind they were written with.
TEST(cKJPath, SetPathResolvesAndSplits) {
    struct Case {
        const char* text;
        Pieces pieces;
        const char* whole;
    };
    const Case kCases[] = {
        {"\\dir\\sub/notes.old.txt", {"", "\\dir\\sub/", "notes.old", ".txt"}, "\\dir\\sub/notes.old.txt"},
        {"\\a\\..\\b\\c.d", {"", "\\b\\", "c", ".d"}, "\\b\\c.d"},
        {"/folder/", {"", "/folder/", "", ""}, "/folder/"},
        {"\\.profile", {"", "\\", "", ".profile"}, "\\.profile"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const cKJPath path(c.text);
        ExpectPieces(path, c.pieces);
        EXPECT_EQ(path.GetPath(), c.whole);
    }
}

TEST(cKJPath, RelativeTextResolvesAgainstCurrentDirectory) {
    char saved[4096];
    ASSERT_NE(getcwd(saved, sizeof(saved)), nullptr);
    vx::testing::TempDir folder;
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    std::string expected = folder.Path() + "/";
    for (char& c : expected) {
        if (c == '/')
            c = '\\';
    }
    // The checks up to the second chdir are EXPECTs, which do not return, so a failure among them
    // still leads back to the saved directory.
    const cKJPath path("sub\\file.txt");
    EXPECT_EQ(path.GetDriveAndDirectory(), expected + "sub\\");
    EXPECT_TRUE(path.IsFullFilePath());
    ASSERT_EQ(chdir(saved), 0);
}

TEST(cKJPath, FailedResolutionKeepsThePreviousPath) {
    cKJPath path("\\keep\\me.txt");
    // The call answers true although the path steps above the root; that the old path is still
    // there is what shows the failure.
    EXPECT_TRUE(path.SetPath("\\..\\above"));
    EXPECT_EQ(path.GetPath(), "\\keep\\me.txt");
    path.FullPath(cKJString("\\..\\above"));
    EXPECT_EQ(path.GetFileName(), "me");
}

TEST(cKJPath, AccessorsRepairPieces) {
    struct Case {
        const char* name;
        const char* drive;
        const char* directory;
        const char* extension;
        Pieces repaired;
    };
    const Case kCases[] = {
        {"letter drive", "x", "", "", {"x:", "", "", ""}},
        {"digit drive cut", "1abc", "", "", {"C:", "", "", ""}},
        {"bare directory", "", "a\\b", "", {"", "\\a\\b\\", "", ""}},
        {"slash directory", "", "/a/", "", {"", "/a/", "", ""}},
        {"extension without dot", "", "", "txt", {"", "", "", ".txt"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJPath path;
        // Drive() and Directory() give direct access to the pieces, so unfinished text can be
        // stored here. It is put right when read: "x" becomes "x:", "1abc" becomes "C:", and "a\b"
        // gains both its separators.
        path.Drive() = c.drive;
        path.Directory() = c.directory;
        path.SetExtension(cKJString(c.extension), cKJPath::kTakeAsGiven);
        ExpectPieces(path, c.repaired);
        // Unlike the free function Makepath, this join keeps the drive.
        EXPECT_EQ(path.GetPath(),
                  std::string(c.repaired.drive) + c.repaired.directory + c.repaired.extension);
    }
}

TEST(cKJPath, SettersSplitWhenAsked) {
    cKJPath path("\\d\\name.ext");
    // With kSplitText the text is split like a path and only the wanted piece is used. "txt" has
    // no dot, so it is all name and the extension becomes empty. Taken as given, "md" below
    // becomes ".md".
    path.SetExtension(cKJString("txt"), cKJPath::kSplitText);
    EXPECT_EQ(path.GetExtension(), "");
    path.SetExtension(cKJString("a.txt"), cKJPath::kSplitText);
    EXPECT_EQ(path.GetExtension(), ".txt");
    path.SetExtension(cKJString("md"), cKJPath::kTakeAsGiven);
    EXPECT_EQ(path.GetExtension(), ".md");

    path.SetFileName(cKJString("x\\other.bin"), cKJPath::kSplitText);
    EXPECT_EQ(path.GetFileName(), "other");
    // Taken as given, the dot stays in the name and nothing moves into the extension.
    path.SetFileName(cKJString("as.given"), cKJPath::kTakeAsGiven);
    EXPECT_EQ(path.GetFileName(), "as.given");

    path.SetFileNameAndExtension(cKJString("b.tar.gz"));
    EXPECT_EQ(path.GetFileNameAndExtension(), "b.tar.gz");
    EXPECT_EQ(path.GetExtension(), ".gz");

    // The last component has no trailing separator, so it is a file name and is dropped.
    path.SetDriveAndDirectory(cKJString("\\new\\folder\\file"));
    EXPECT_EQ(path.GetPath(), "\\new\\folder\\b.tar.gz");
}

TEST(cKJPath, PartialJoinsLeaveTheBufferWhole) {
    cKJPath path("\\dir\\file.txt");
    EXPECT_EQ(path.GetFileNameAndExtension(), "file.txt");
    EXPECT_EQ(path.GetDriveAndDirectory(), "\\dir\\");
    // Splitting again shows that the two partial joins left the whole path in the buffer. Had
    // "\dir\" remained there, the file name would now be lost.
    path.SplitPath();
    EXPECT_EQ(path.GetDirectory(), "\\dir\\");
    EXPECT_EQ(path.GetFileName(), "file");
}

TEST(cKJPath, EditableBufferAndPieces) {
    cKJPath path("\\dir\\file.txt");
    path.Path() = "\\other\\name.bin";
    path.SplitPath();
    EXPECT_EQ(path.GetDirectory(), "\\other\\");
    EXPECT_EQ(path.GetFileNameAndExtension(), "name.bin");

    // An emptied piece is taken again from the buffer.
    path.SetFileName(cKJString(""), cKJPath::kTakeAsGiven);
    EXPECT_EQ(path.GetFileName(), "");
    // The read getter reports the emptied piece as it is, while the editing accessor fills it from
    // the buffer first.
    EXPECT_EQ(path.FileName(), "name");
    path.Directory().clear();
    EXPECT_EQ(path.Directory(), "\\other\\");
}

// "\a\.ext" is neither kind: it splits into an empty name and the extension ".ext", so it lacks a
// file name but is not a bare folder either.
TEST(cKJPath, FullPathKinds) {
    struct Case {
        const char* text;
        bool fullFile;
        bool fullDirectory;
    };
    const Case kCases[] = {
        {"\\a\\b.txt", true, false},
        {"\\a\\", false, true},
        // A folder or file whose name begins with a dot is as full as any other.
        {"\\a\\.hidden\\", false, true},
        {"\\a\\.config\\b.txt", true, false},
        {"\\a\\.ext", false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const cKJPath path(c.text);
        EXPECT_EQ(path.IsFullFilePath(), c.fullFile);
        EXPECT_EQ(path.IsFullDirectoryPath(), c.fullDirectory);
    }
    EXPECT_FALSE(cKJPath().IsFullDirectoryPath());
}

// Comparing by parts ignores case in the file name and extension but tells the directories "\A\"
// and "\a\" apart, while comparing whole paths treats them as equal. "\A/b\", which mixes
// separators, still equals "\a\b\" in both ways.
TEST(cKJPath, Comparisons) {
    struct Case {
        const char* name;
        const char* a;
        const char* b;
        bool sameDirectory;
        bool samePathByParts;
        bool sameWholePath;
    };
    const Case kCases[] = {
        {"case of file name", "\\a\\File.TXT", "\\a\\file.txt", true, true, true},
        {"case of directory", "\\A\\f.txt", "\\a\\f.txt", false, false, true},
        {"mixed separators", "\\A/b\\f", "\\a\\b\\f", true, true, true},
        {"one kind each", "/a/f", "\\a\\f", true, true, true},
        {"other name", "\\a\\f.txt", "\\a\\g.txt", true, false, false},
        {"other folder", "\\a\\f", "\\b\\f", false, false, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const cKJPath a(c.a);
        const cKJPath b(c.b);
        EXPECT_EQ(a.CompareDirectory(b) == 0, c.sameDirectory);
        EXPECT_EQ(a.ComparePath(b, cKJPath::kCompareByParts) == 0, c.samePathByParts);
        EXPECT_EQ(a.ComparePath(b, cKJPath::kCompareWholePaths) == 0, c.sameWholePath);
        EXPECT_EQ(a.CompareDriveAndDirectory(b, cKJPath::kCompareByParts) == 0, c.sameDirectory);
    }
    // Orders are consistent in both directions.
    const cKJPath first("\\a\\abc.txt");
    const cKJPath second("\\a\\abd.txt");
    EXPECT_LT(first.CompareFileName(second), 0);
    EXPECT_GT(second.CompareFileName(first), 0);
    // A name that is the beginning of another sorts before it.
    EXPECT_LT(cKJPath("\\a\\ab").CompareFileName(first), 0);
}

TEST(cKJPath, AsksTheHostWhetherFilesAndFoldersExist) {
    vx::testing::TempDir folder;
    const std::string file = folder / "present.txt";
    std::FILE* created = std::fopen(file.c_str(), "w");
    ASSERT_NE(created, nullptr);
    std::fclose(created);

    EXPECT_TRUE(cKJPath(file.c_str()).FileExists());
    EXPECT_FALSE(cKJPath(file.c_str()).DirectoryExists());
    EXPECT_FALSE(cKJPath((folder / "absent.txt").c_str()).FileExists());
    // The added slash makes the last component a folder, where it would otherwise be split off as
    // a file name. The static form takes the folder without it.
    EXPECT_TRUE(cKJPath((folder.Path() + "/").c_str()).DirectoryExists());
    EXPECT_TRUE(cKJPath::DirectoryExists(cKJString(folder.Path())));
    EXPECT_FALSE(cKJPath::DirectoryExists(cKJString(folder / "absent")));
}
