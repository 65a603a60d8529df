/*
 * Checks the free functions that split, join, resolve, compare and wildcard-match paths whose
 * separators may be backslashes or slashes. Most cases are rows of a table run in a loop, with
 * SCOPED_TRACE naming the row, and where a function has a char form and a cKJString form a row
 * usually goes through both. Expected results are mostly literal texts; the current-directory
 * cases build theirs from getcwd, and the random wildcard case compares against a recursive
 * matcher kept here. The cases that call chdir change state shared by the whole process, so they
 * first put a guard on the stack that goes back when the test body ends, even by a failed ASSERT.
 */
#include "files/KJPathFunctions.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "testing/VXTempHome.h"
#include "text/KJString.h"

namespace {

// Restores the process's current directory, which some cases change.
class cCurrentDirectoryGuard {
public:
    // If getcwd fails, mSaved stays empty and the destructor leaves the directory alone.
    cCurrentDirectoryGuard() {
        char buffer[4096];
        if (getcwd(buffer, sizeof(buffer)) != nullptr)
            mSaved = buffer;
    }
    // ADD_FAILURE records the failure without returning, so it can be used in a destructor. In the
    // cases below the guard is declared before the temporary folder and is therefore destroyed
    // after it.
    ~cCurrentDirectoryGuard() {
        if (!mSaved.empty() && chdir(mSaved.c_str()) != 0)
            ADD_FAILURE() << "could not return to " << mSaved;
    }

private:
    std::string mSaved;
};

// Gives the text that a relative path is expected to be completed with: "/tmp/x" becomes
// "\tmp\x\".
std::string CurrentDirectoryAsDOSText() {
    char buffer[4096];
    std::string text = getcwd(buffer, sizeof(buffer)) != nullptr ? buffer : "";
    for (char& c : text) {
        if (c == '/')
            c = '\\';
    }
    // The root directory is already a lone backslash here and must not get a second one. An empty
    // text, left by a failed getcwd, becomes the root.
    if (text.empty() || text.back() != '\\')
        text += '\\';
    return text;
}

// The matching rules written as the plain recursion, to hold the linear matcher to them.
bool ReferenceMatch(const char* name, const char* pattern) {
    // This test has to come before the end-of-name test: a single last star is the only pattern
    // rest, besides an empty one, that matches an empty name rest.
    if (std::strcmp(pattern, "*") == 0)
        return true;
    // With the name used up, "a" against "a**" arrives here with "**" left and fails, while "a"
    // against "a*" was already accepted above.
    if (*name == 0)
        return *pattern == 0;
    // A star either stands for nothing, or takes one byte and stays in place for the next. Trying
    // both makes the cost grow steeply with the number of stars, so this matcher is fit only for
    // short inputs.
    if (*pattern == '*')
        return ReferenceMatch(name, pattern + 1) || ReferenceMatch(name + 1, pattern);
    // If the pattern ends before the name does, *pattern is 0 and equals no remaining name byte,
    // so the match fails below.
    if (*pattern == '?' || *pattern == *name)
        return ReferenceMatch(name + 1, pattern + 1);
    return false;
}

// Returns the filled slots as strings. The count goes in as the number of slots that may be used
// and comes back as the number filled, so slotCount must not exceed the 8 slots declared here.
std::vector<std::string> SplitDirectoryPieces(const char* text, uint32_t slotCount, bool* ok) {
    char slots[8][kKJSplitDirectorySlotSize];
    uint32_t count = slotCount;
    *ok = SplitDirectory(text, slots, count);
    return std::vector<std::string>(slots, slots + count);
}

} // namespace

// The directory runs through the last separator of either kind, and the extension starts at the
// last dot after it. So "a.b\c" has no extension, ".profile" is all extension, and a drive such as
// "C:" stays part of the directory.
TEST(KJPathFunctions, SplitpathSplitsAtLastSeparatorAndLastDot) {
    struct Case {
        const char* path;
        const char* directory;
        const char* name;
        const char* extension;
    };
    const Case kCases[] = {
        {"dir\\sub/notes.old.txt", "dir\\sub/", "notes.old", ".txt"},
        {"C:\\x.txt", "C:\\", "x", ".txt"},
        {".profile", "", "", ".profile"},
        {"a.b\\c", "a.b\\", "c", ""},
        {"\\folder\\", "\\folder\\", "", ""},
        {"name", "", "name", ""},
        {"", "", "", ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        // Starting from "x" shows that the drive piece is overwritten with an empty text and not
        // merely left alone.
        char drive[kKJPathPieceSize] = "x";
        char directory[kKJPathPieceSize];
        char name[kKJPathPieceSize];
        char extension[kKJPathPieceSize];
        Splitpath(c.path, drive, directory, name, extension);
        EXPECT_STREQ(drive, "");
        EXPECT_STREQ(directory, c.directory);
        EXPECT_STREQ(name, c.name);
        EXPECT_STREQ(extension, c.extension);

        cKJString stringDrive("x"), stringDirectory, stringName, stringExtension;
        Splitpath(cKJString(c.path), &stringDrive, &stringDirectory, &stringName, &stringExtension);
        EXPECT_EQ(stringDrive, "");
        EXPECT_EQ(stringDirectory, c.directory);
        EXPECT_EQ(stringName, c.name);
        EXPECT_EQ(stringExtension, c.extension);
    }
}

TEST(KJPathFunctions, SplitpathCutsLongPiecesAndSkipsUnwantedOnes) {
    const std::string longName(300, 'n');
    char name[kKJPathPieceSize];
    char drive[kKJPathPieceSize];
    // A null pointer means the piece is not wanted. The 300-byte name is cut to the piece size
    // less one byte for the terminator.
    Splitpath(("\\d\\" + longName + ".e").c_str(), drive, nullptr, name, nullptr);
    EXPECT_EQ(std::string(name), longName.substr(0, kKJPathPieceSize - 1));

    // The string form has no fixed buffers: a cut piece would name another folder or file.
    const std::string longFolder = "\\" + std::string(150, 'a') + "\\" + std::string(150, 'b') + "\\";
    cKJString stringDirectory, stringName, stringExtension;
    Splitpath(cKJString((longFolder + longName + "." + longName).c_str()), nullptr, &stringDirectory,
              &stringName, &stringExtension);
    EXPECT_EQ(std::string(stringDirectory.ToChar()), longFolder);
    EXPECT_EQ(std::string(stringName.ToChar()), longName);
    EXPECT_EQ(std::string(stringExtension.ToChar()), "." + longName);

    cKJString extension;
    Splitpath(cKJString("a\\b.c"), nullptr, nullptr, nullptr, &extension);
    EXPECT_EQ(extension, ".c");
}

// A separator is added only after a directory that is not empty and lacks one, and a dot only
// before an extension that is not empty and lacks one. The drive "Z:" is passed in every row and
// appears in no result.
TEST(KJPathFunctions, MakepathJoinsPieces) {
    struct Case {
        const char* directory;
        const char* name;
        const char* extension;
        const char* result;
    };
    const Case kCases[] = {
        {"a", "b", "txt", "a\\b.txt"},    {"a/", "b", "txt", "a/b.txt"},
        {"a\\", "b", ".txt", "a\\b.txt"}, {"", "b", "", "b"},
        {nullptr, "b", nullptr, "b"},     {"\\d", nullptr, "e", "\\d\\.e"},
        {nullptr, nullptr, nullptr, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.result);
        char out[kKJMakepathSize];
        EXPECT_EQ(Makepath(out, "Z:", c.directory, c.name, c.extension), out);
        EXPECT_STREQ(out, c.result);

        // The strings are built even where the row holds null, so the constructor is handed a null
        // pointer there. The function itself gets a null string pointer for such a piece.
        const cKJString drive("Z:"), directory(c.directory), name(c.name), extension(c.extension);
        // The old text shows that the target is replaced, even in the last row, where the result
        // is empty.
        cKJString joined("old");
        Makepath(joined, &drive, c.directory ? &directory : nullptr, c.name ? &name : nullptr,
                 c.extension ? &extension : nullptr);
        EXPECT_EQ(joined, c.result);
    }
}

// The full join would take 409 bytes: 400 for the directory, a separator, 4 for the name, a dot
// and 3 for the extension. It is cut to fit and still terminated, and the first byte behind the
// buffer keeps its '#'.
TEST(KJPathFunctions, MakepathNeverWritesPastItsBuffer) {
    const std::string directory(400, 'd');
    std::vector<char> out(kKJMakepathSize + 16, '#');
    Makepath(out.data(), nullptr, directory.c_str(), "name", "ext");
    EXPECT_EQ(std::strlen(out.data()), kKJMakepathSize - 1);
    EXPECT_EQ(out[kKJMakepathSize], '#');
}

// The base and the path are joined and the dot components then resolved, so "\root" with
// "x\..\y\.\z" gives "\root\y\z". Without a root, leading dots have nothing to remove and stay, as
// in "..\..\a". With one, stepping above it fails, as ".." does on "C:\". Doubled separators are
// kept.
TEST(KJPathFunctions, FullpathResolvesDotsAgainstBase) {
    struct Case {
        const char* base;
        const char* path;
        const char* result; // null: the call fails
    };
    const Case kCases[] = {
        {"\\root", "x\\..\\y\\.\\z", "\\root\\y\\z"},
        {"\\root", "y\\", "\\root\\y\\"},
        {"\\root\\", "a", "\\root\\a"},
        {"\\root", "", "\\root\\"},
        {"\\root", "a\\b/", "\\root\\a\\b\\"},
        {"/root/", "a/./b", "/root/a/b"},
        {"", "\\a\\\\b", "\\a\\\\b"},
        {"", "a/b/../c", "a/c"},
        {"", "a\\..\\b", "b"},
        {"", "..\\..\\a", "..\\..\\a"},
        {"", ".\\a", ".\\a"},
        {"", "\\a\\..", "\\"},
        {"", "\\a\\..\\b", "\\b"},
        {"", "\\.", "\\"},
        {"X:\\", "a\\..\\b", "X:\\b"},
        {"X:\\a", ".", "X:\\a"},
        {"X:\\a", "..", "X:\\"},
        {"C:\\", "..", nullptr},
        {"", "\\..", nullptr},
        {"\\a", "..\\..", nullptr},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.path);
        char out[kKJFullpathLength + 1];
        const char* result = Fullpath(out, c.path, sizeof(out), c.base);
        if (c.result == nullptr) {
            // The char buffer is not looked at after a failure, and the string form is not tried
            // for these rows; the next test covers its failure.
            EXPECT_EQ(result, nullptr);
            continue;
        }
        // An ASSERT, because out has no defined content to compare unless the call succeeded.
        ASSERT_EQ(result, out);
        EXPECT_STREQ(out, c.result);

        cKJString stringResult("old");
        // An empty base is not the same as no base: the char form without one turns to the current
        // directory, as a later test shows.
        const cKJString base(c.base);
        EXPECT_TRUE(Fullpath(stringResult, cKJString(c.path), &base));
        EXPECT_EQ(stringResult, c.result);
    }
}

TEST(KJPathFunctions, FullpathLimitsAndAllocation) {
    char out[16];
    EXPECT_EQ(Fullpath(out, nullptr, sizeof(out), "\\"), nullptr);
    // "\root\y\z" is 9 bytes: it needs room for its terminator.
    EXPECT_EQ(Fullpath(out, "y\\z", 9, "\\root"), nullptr);
    EXPECT_EQ(Fullpath(out, "y\\z", 10, "\\root"), out);

    // With a null buffer the function allocates the result itself, whatever the size of 0 says,
    // and the caller has to release it with free.
    char* allocated = Fullpath(nullptr, "b\\..\\c", 0, "\\a");
    ASSERT_NE(allocated, nullptr);
    EXPECT_STREQ(allocated, "\\a\\c");
    std::free(allocated);

    // The joined text may have at most kKJFullpathLength bytes, the added separator included.
    const std::string base = "\\" + std::string(kKJFullpathLength - 3, 'b');
    // The base has kKJFullpathLength - 2 bytes. With the added separator and "x" the joined text
    // is exactly at the limit, and with "xy" it is one byte over.
    std::vector<char> big(kKJFullpathLength + 1);
    EXPECT_NE(Fullpath(big.data(), "x", static_cast<uint32_t>(big.size()), base.c_str()), nullptr);
    EXPECT_EQ(Fullpath(big.data(), "xy", static_cast<uint32_t>(big.size()), base.c_str()), nullptr);
    const std::string tooLongBase(kKJFullpathLength + 1, 'b');
    EXPECT_EQ(Fullpath(big.data(), "", static_cast<uint32_t>(big.size()), tooLongBase.c_str()), nullptr);

    cKJString kept("kept");
    const cKJString driveRoot("C:\\");
    // A failed call must leave the target string as it was, so callers can go on using the old
    // path.
    EXPECT_FALSE(Fullpath(kept, cKJString(".."), &driveRoot));
    EXPECT_EQ(kept, "kept");
}

TEST(KJPathFunctions, FullpathWithoutBaseUsesCurrentDirectoryOrRoot) {
    cCurrentDirectoryGuard guard;
    vx::testing::TempDir folder;
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    const std::string current = CurrentDirectoryAsDOSText();

    char out[kKJFullpathLength + 1];
    // Neither "sub" nor "file.txt" is ever created, so the function has to work on the text alone
    // and not ask the file system.
    ASSERT_NE(Fullpath(out, "sub\\..\\file.txt", sizeof(out)), nullptr);
    EXPECT_EQ(std::string(out), current + "file.txt");
    // A path that starts with a separator is completed with the root, written as a backslash,
    // while the later slash is kept.
    ASSERT_NE(Fullpath(out, "/a/./b", sizeof(out)), nullptr);
    EXPECT_STREQ(out, "\\a/b");

    // The string form without a base keeps a relative text relative.
    cKJString relative;
    EXPECT_TRUE(Fullpath(relative, cKJString("a\\.\\b")));
    EXPECT_EQ(relative, "a\\b");
}

// A text that IsFullPath accepts comes back byte for byte, doubled and mixed separators included.
// "\a\..\b" starts at the root but has a dot component, so it is still resolved. Other texts are
// completed from the base, or from the current directory if the base is null.
TEST(KJPathFunctions, ResolvePathKeepsFullPathsAndCompletesOthers) {
    cCurrentDirectoryGuard guard;
    vx::testing::TempDir folder;
    ASSERT_EQ(chdir(folder.Path().c_str()), 0);
    const std::string current = CurrentDirectoryAsDOSText();
    const cKJString base("\\base");
    struct Case {
        const char* name;
        const char* path;
        const cIVXString* base;
        // A std::string, unlike the other columns, because the last row's result is put together
        // at run time.
        std::string result;
    };
    const Case kCases[] = {
        {"full path unchanged", "\\a/b\\\\c", nullptr, "\\a/b\\\\c"},
        {"full path ignores base", "\\a\\b", &base, "\\a\\b"},
        {"dot folder is resolved", "\\a\\..\\b", nullptr, "\\b"},
        {"relative against base", "c\\d", &base, "\\base\\c\\d"},
        {"relative against current", "c\\d", nullptr, current + "c\\d"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJString out;
        EXPECT_TRUE(ResolvePath(out, cKJString(c.path), c.base));
        EXPECT_EQ(out, c.result);
    }
    cKJString same("x\\..\\y");
    // Input and output are the same object here, so the function must be done with reading the
    // path before it writes the result.
    EXPECT_TRUE(ResolvePath(same, same, &base));
    EXPECT_EQ(same, "\\base\\y");
    cKJString untouched("untouched");
    EXPECT_FALSE(ResolvePath(untouched, cKJString("\\..\\x")));
    EXPECT_EQ(untouched, "untouched");
}

// A path must begin with a separator, so "C:\a" is not full. Components are then compared whole:
// "..." and ". " are ordinary names, while "." and ".." count wherever they stand, also at the end
// without a separator.
TEST(KJPathFunctions, IsFullPathNeedsLeadingSeparatorAndNoDotComponent) {
    struct Case {
        const char* name;
        const char* path;
        bool full;
    };
    // Only the components "." and ".." make a path not full; a name that merely begins with a dot is
    // an ordinary folder or file, as ~/.config and ~/.profile are.
    const Case kCases[] = {
        {"plain", "\\a\\b", true},
        {"slashes", "/a/b", true},
        {"root", "\\", true},
        {"repeated separators", "\\\\a//b", true},
        {"dot-folder", "\\home\\u\\.config\\app\\x.cfg", true},
        {"dot-folder, slashes", "/home/u/.local/share/x", true},
        {"dot-folder, mixed separators", "/home\\u/.cache\\x", true},
        {"dot-folder first", "/.cache/x", true},
        {"dot-folder last", "\\a\\.b\\", true},
        {"dot-file", "\\a\\.b", true},
        {"dot-file, slash", "/home/u/.profile", true},
        {"three dots", "\\a\\...\\b", true},
        {"three dots last", "/a/...", true},
        {"two dots and a name", "/a/..b/c", true},
        {"name ending in dots", "/a/b../c", true},
        {"dot and a space", "/a/. /b", true},
        {"dot first", "/./a", false},
        {"dot in the middle", "\\a/./b", false},
        {"dot last", "\\a\\.", false},
        {"dot last with a separator", "/a/./", false},
        {"dot alone", "\\.", false},
        {"dots first", "\\..\\a", false},
        {"dots in the middle", "/a/../b", false},
        {"dots in the middle, mixed", "\\a/..\\b", false},
        {"dots last", "/a/..", false},
        {"dots alone", "/..", false},
        {"relative", "a\\b", false},
        {"relative dot-folder", ".config\\x", false},
        {"relative dot", ".", false},
        {"drive", "C:\\a", false},
        {"empty", "", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsFullPath(c.path), c.full);
        EXPECT_EQ(IsFullPath(cKJString(c.path)), c.full);
    }
    // The cast picks the overload for char pointers, which answers false for null.
    EXPECT_FALSE(IsFullPath(static_cast<const char*>(nullptr)));
}

// The text is changed in place. Every separator becomes the given kind and one is added at the end
// if missing, so an empty text turns into a lone separator and "\x\" stays as it is.
TEST(KJPathFunctions, CanonicalizeDirectoryUnifiesSeparators) {
    struct Case {
        const char* text;
        char separator;
        const char* result;
    };
    const Case kCases[] = {
        {"a/b", '\\', "a\\b\\"},
        {"", '\\', "\\"},
        {"a\\b/", '/', "a/b/"},
        {"\\x\\", '\\', "\\x\\"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        cKJString text(c.text);
        CanonicalizeDirectory(text, c.separator);
        EXPECT_EQ(text, c.result);
    }
}

// A folder holds itself, letter case and the kind of separator do not matter, and an empty parent
// holds "\x". The match must end where a component ends, which keeps "\ab" out of "\a". A parent
// with a trailing separator does not hold the same folder written without it.
TEST(KJPathFunctions, IsSubdirectoryMatchesWholeFolders) {
    struct Case {
        const char* parent;
        const char* path;
        bool inside;
    };
    const Case kCases[] = {
        {"\\a", "\\a", true},      {"\\a", "\\a\\b", true},  {"\\a", "\\A/b", true}, {"\\a", "\\ab", false},
        {"\\a\\", "\\a\\b", true}, {"\\a\\b", "\\a", false}, {"", "\\x", true},      {"\\a\\", "\\a", false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.parent) + " holds " + c.path);
        EXPECT_EQ(IsSubdirectory(cKJString(c.parent), cKJString(c.path)), c.inside);
    }
}

// Each piece keeps its separator, and a last folder without one gets a backslash. A leading
// separator is no piece of its own unless it is the whole text, but a doubled one gives an extra
// "\" piece. When the slots run out, the last takes all that remains: "\a\b\c" in 2 slots gives
// "c\" and then "\a\b\", leading separator included.
TEST(KJPathFunctions, SplitDirectoryGivesFoldersLastFirst) {
    struct Case {
        const char* text;
        uint32_t slots;
        std::vector<std::string> pieces;
    };
    const Case kCases[] = {
        {"abc", 8, {"abc\\"}},
        {"a\\\\b", 8, {"b\\", "\\", "a\\"}},
        {"\\ab\\cd", 8, {"cd\\", "ab\\"}},
        {"\\ab\\cd\\", 8, {"cd\\", "ab\\"}},
        {"a/b", 8, {"b\\", "a/"}},
        {"\\", 8, {"\\"}},
        {"\\ab\\cd", 1, {"\\ab\\cd\\"}},
        {"\\a\\b\\c", 2, {"c\\", "\\a\\b\\"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.text << " in " << c.slots << " slots");
        bool ok = false;
        EXPECT_EQ(SplitDirectoryPieces(c.text, c.slots, &ok), c.pieces);
        EXPECT_TRUE(ok);
    }
}

TEST(KJPathFunctions, SplitDirectoryRefusesEmptyTextsAndLongPieces) {
    // With its separator this piece has 254 bytes and passes; one more 'p' makes 255 and fails. A
    // last piece that has no separator in the text is counted without one, so there 254 bytes pass
    // and 255 fail.
    const std::string longest(253, 'p');
    struct Case {
        const char* name;
        std::string text;
        uint32_t slots;
        bool ok;
    };
    const Case kCases[] = {
        {"empty", "", 8, false},
        {"no slots", "a\\b", 0, false},
        {"254 bytes with its separator", "\\" + longest + "\\x", 8, true},
        {"255 bytes with its separator", "\\" + longest + "p\\x", 8, false},
        {"254 bytes without a separator", longest + "p", 8, true},
        {"255 bytes without a separator", longest + "pp", 8, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char slots[8][kKJSplitDirectorySlotSize];
        uint32_t count = c.slots;
        EXPECT_EQ(SplitDirectory(c.text.c_str(), slots, count), c.ok);
        if (!c.ok) {
            // The count must be zero after a failure, so that a caller looping over it reads no
            // slot.
            EXPECT_EQ(count, 0u);
        }
    }
}

// A last single star may match nothing, but "a**" needs at least one more byte after the 'a'. In
// "abcabd" the star must give up its first try at "abc" and move on. Ignoring case covers ASCII
// letters only: the bytes 0xC9 and 0xE9, a capital and a small letter in Latin-1, stay different.
TEST(KJPathFunctions, WildcardMatchCases) {
    struct Case {
        const char* name;
        const char* pattern;
        bool caseSensitive;
        bool match;
    };
    const Case kCases[] = {
        {"Readme.TXT", "*.txt", kWildcardIgnoreCase, true},
        {"Readme.TXT", "*.txt", kWildcardCaseSensitive, false},
        {"abc", "a?c", kWildcardCaseSensitive, true},
        {"ab", "a?c", kWildcardCaseSensitive, false},
        {"", "*", kWildcardCaseSensitive, true},
        {"", "**", kWildcardCaseSensitive, false},
        {"a", "a*b", kWildcardCaseSensitive, false},
        {"a", "a*", kWildcardCaseSensitive, true},
        {"a", "a**", kWildcardCaseSensitive, false},
        {"ab", "a**", kWildcardCaseSensitive, true},
        {"dir\\file.cpp", "*\\*.cpp", kWildcardCaseSensitive, true},
        {"abcabd", "*abd", kWildcardCaseSensitive, true},
        {"abc", "", kWildcardCaseSensitive, false},
        {"\xC9t\xC9", "\xE9t\xE9", kWildcardIgnoreCase, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.name) + " ~ " + c.pattern);
        EXPECT_EQ(WildcardMatch(c.name, c.pattern, c.caseSensitive), c.match);
        EXPECT_EQ(WildcardMatch(cKJString(c.name), cKJString(c.pattern), c.caseSensitive), c.match);
    }
}

TEST(KJPathFunctions, WildcardMatchAgreesWithTheRecursiveRules) {
    // The seed is fixed and the standard defines the numbers this generator yields. Using them by
    // remainder, not through a library distribution, keeps the cases the same on every platform.
    // Names and patterns have at most 5 bytes, which keeps the recursive matcher quick.
    std::mt19937 random(11);
    const char kAlphabet[] = "ab*?";
    for (int round = 0; round < 20000; ++round) {
        std::string name, pattern;
        for (int i = static_cast<int>(random() % 6); i > 0; --i)
            name += "ab"[random() % 2];
        for (int i = static_cast<int>(random() % 6); i > 0; --i)
            pattern += kAlphabet[random() % 4];
        ASSERT_EQ(WildcardMatch(name.c_str(), pattern.c_str(), kWildcardCaseSensitive),
                  ReferenceMatch(name.c_str(), pattern.c_str()))
            << name << " ~ " << pattern;
    }
}

TEST(KJPathFunctions, WildcardMatchStaysFastOnManyStars) {
    // Backtracking over every star would take on the order of 2^40 steps here.
    const std::string name(5000, 'a');
    std::string pattern;
    for (int i = 0; i < 40; ++i)
        pattern += "*a";
    // The name holds no 'b', so the match can only fail, and only after the matcher has ruled out
    // every way to place the stars. No time is measured: a slow matcher shows up as a test that
    // does not finish.
    pattern += "*b";
    EXPECT_FALSE(WildcardMatch(name.c_str(), pattern.c_str(), kWildcardCaseSensitive));
}

// Device names are refused in any letter case, with or without an extension, when the file system
// is null or FAT, but allowed for "ext4". Texts made only of dots and spaces are refused there
// too. The longest valid name has 256 bytes.
TEST(KJPathFunctions, FileNameValidity) {
    const cKJString fat("FAT");
    const cKJString posix("ext4");
    struct Case {
        const char* name;
        // A std::string with an explicit length, so that the row with a NUL inside reaches the
        // function whole.
        std::string text;
        const cIVXString* fileSystem;
        bool valid;
    };
    const Case kCases[] = {
        {"device with extension", "nul.txt", nullptr, false},
        {"longer than a device", "null.txt", nullptr, true},
        {"device in capitals", "CON.txt", &fat, false},
        {"numbered device", "lpt3", nullptr, false},
        {"clock device", "Clock$", nullptr, false},
        {"devices allowed elsewhere", "con", &posix, true},
        {"only dots", "...", nullptr, false},
        {"dots and spaces", ". .", &posix, false},
        {"empty", "", nullptr, false},
        {"256 bytes", std::string(256, 'n'), nullptr, true},
        {"257 bytes", std::string(257, 'n'), nullptr, false},
        {"colon", "a:b", nullptr, false},
        {"separator", "a\\b", nullptr, false},
        {"question mark", "why?", nullptr, false},
        {"control and high bytes", "a\x01\xC3\xA9", nullptr, true},
        {"embedded NUL", std::string("a\0b", 3), nullptr, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsFileNameValid(cKJString(c.text), c.fileSystem), c.valid);
    }
    for (char c : std::string("\"*/:<>?\\|"))
        EXPECT_FALSE(IsValidFileNameChar(c)) << c;
    // The NUL character passes on its own, although a name containing one is refused above, so the
    // name check must look for it separately.
    EXPECT_TRUE(IsValidFileNameChar('\0'));
    EXPECT_TRUE(IsValidFileNameChar('\x7F'));
    // Where char is signed this value is negative, which a table lookup or range test has to allow
    // for.
    EXPECT_TRUE(IsValidFileNameChar('\xFF'));
}
