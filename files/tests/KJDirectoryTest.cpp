/*
 * Runs cKJDirectory against real folders and checks what it did with std::filesystem, so the class
 * is not judged by its own answers. The fixture builds a small known tree for its tests; the tests
 * that need a user's home use TempHome instead. Host paths pass through Dos on their way into the
 * class, and listings come back through ToNames or EntryNames as plain vectors whose order counts.
 * Several tests build on their earlier steps, such as a copy that is repeated over its own result,
 * so the statements inside a test can't be reordered freely.
 */
#include "files/KJDirectory.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "files/KJFile.h"
#include "files/tests/KJFileStreamTestSupport.h"
#include "testing/VXTempHome.h"
#include "testing/VXTracedChild.h"

namespace {

namespace fs = std::filesystem;
using Names = std::vector<std::string>;
using vx::testing::ReadWholeFile;
using vx::testing::TempDir;
using vx::testing::TempHome;
using vx::testing::WriteWholeFile;

// Swaps the separators and changes nothing else: /tmp/x/sub/ becomes \tmp\x\sub\, with its
// trailing separator kept and no drive letter added.
cKJString Dos(const std::string& path) {
    std::string dos = path;
    std::replace(dos.begin(), dos.end(), '/', '\\');
    return cKJString(dos);
}

// Keeps the list's order and its duplicates, so a comparison with the result checks both.
Names ToNames(const ilist<cKJString>& list) {
    return Names(list.begin(), list.end());
}

// Goes through the count and GetNthEntry rather than a list of its own, so it also checks that the
// two agree. The entry is used without a null test: an index below the count must have one.
Names EntryNames(cKJDirectory& directory) {
    Names names;
    for (uint32_t i = 0; i < directory.GetDirectoryEntryCount(); ++i)
        names.push_back(directory.GetNthEntry(i)->GetName());
    return names;
}

// a.txt, b.txt, c.dat and the folder sub (holding d.txt and the folder deep with e.txt).
class KJDirectoryTest : public ::testing::Test {
protected:
    // Each file's size differs, from 1 byte for a.txt to 5 for e.txt, so a later size check tells
    // which content a file holds. The folders must be made before the files inside them are
    // written.
    void SetUp() override {
        WriteWholeFile(mDir / "a.txt", std::string("a"));
        WriteWholeFile(mDir / "b.txt", std::string("bb"));
        WriteWholeFile(mDir / "c.dat", std::string("ccc"));
        fs::create_directories(mDir / "sub/deep");
        WriteWholeFile(mDir / "sub/d.txt", std::string("dddd"));
        WriteWholeFile(mDir / "sub/deep/e.txt", std::string("eeeee"));
    }

    // The tests add "\\" themselves before a name, so this path has to come without a separator at
    // its end.
    cKJString Root() const { return Dos(mDir.Path()); }

    // GoogleTest makes a new fixture object for each test, so this member is constructed again
    // before SetUp fills it.
    TempDir mDir;
};

} // namespace

TEST_F(KJDirectoryTest, PathGetsASeparator) {
    // With false as the second argument the constructor leaves the entries unread, which is why
    // the count below is 0 although the folder holds four entries.
    cKJDirectory directory(Root(), false);
    EXPECT_EQ(directory.GetPath(), Root() + "\\");
    EXPECT_EQ(directory.GetDirectoryEntryCount(), 0u);
    // This path already ends in a separator, and the expected text is the same path: a second one
    // must not be added.
    directory.ChangeDirectory(Dos(mDir / "sub/"), false);
    EXPECT_EQ(directory.GetPath(), Dos(mDir / "sub/"));
}

TEST_F(KJDirectoryTest, ListingsFollowFilterAndFlags) {
    struct Case {
        const char* name;
        const char* filter;
        bool dotDot;
        bool dot;
        Names entries;
    };
    // The expected names are in the order the class must give them: dot folders first, then files
    // and folders together by name. "*" lets the folder sub through, while "*.txt" drops it along
    // with the dot folders.
    const Case kCases[] = {
        {"everything", "*", false, false, {"a.txt", "b.txt", "c.dat", "sub"}},
        {"everything with the dot folders", "*", true, true, {".", "..", "a.txt", "b.txt", "c.dat", "sub"}},
        {"only the parent", "*", true, false, {"..", "a.txt", "b.txt", "c.dat", "sub"}},
        {"an empty filter means everything", "", false, false, {"a.txt", "b.txt", "c.dat", "sub"}},
        {"a filter adds no dot folders", "*.txt", true, true, {"a.txt", "b.txt"}},
        {"the host matches without case", "*.DAT", false, false, {"c.dat"}},
        {"one name", "sub", false, false, {"sub"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The flag for ".." comes before the one for ".". The case with true and false, which
        // expects only "..", would catch the two being swapped.
        cKJDirectory directory(Root(), false, c.dotDot, c.dot);
        // Passing true reads the folder at once with the new filter. The constructor was told not
        // to read, so the names compared below can only come from this call.
        EXPECT_TRUE(directory.SetNewDirectoryEntryFilter(cKJString(c.filter), true));
        // An empty filter must read back as "*", the filter it stands for.
        EXPECT_EQ(directory.GetDirectoryEntryFilter(), *c.filter ? c.filter : "*");
        EXPECT_EQ(EntryNames(directory), c.entries);
    }

    cKJDirectory directory(Root());
    // The constructor has already listed four entries here. A filter that matches none must report
    // false and also drop those four, not leave the old list standing.
    EXPECT_FALSE(directory.SetNewDirectoryEntryFilter(cKJString("*.none"), true));
    EXPECT_EQ(directory.GetDirectoryEntryCount(), 0u);
    cKJDirectory missing(Dos(mDir / "missing"));
    // The constructor can't return a result, so a folder that does not exist shows only when its
    // entries are read.
    EXPECT_FALSE(missing.ReadDirectoryEntries());
}

TEST_F(KJDirectoryTest, EntriesKnowTheirKindAndPath) {
    cKJDirectory directory(Root());
    EXPECT_TRUE(directory.DoesDirectoryListContainEntry(cKJString("sub")));
    // Looking a name up in the list minds its case, unlike the filter, where "*.DAT" finds c.dat.
    EXPECT_FALSE(directory.DoesDirectoryListContainEntry(cKJString("SUB")));
    // Index 3 is sub, after a.txt, b.txt and c.dat. The null check has to stop the test, since the
    // pointer is used right after it.
    const cKJDirectoryEntry* sub = directory.GetNthEntry(3);
    ASSERT_NE(sub, nullptr);
    EXPECT_TRUE(sub->IsFolder());
    EXPECT_EQ(sub->GetKind(), cKJDirectoryEntry::kKindFolder);
    cKJString path;
    sub->GetPath(path);
    EXPECT_EQ(path, Root() + "\\sub");
    EXPECT_EQ(directory.GetNthEntry(0)->GetKind(), cKJDirectoryEntry::kKindFile);
    // An entry with no directory behind it has only its name to give. path still holds the text
    // from the call above, so this also shows that GetPath replaces the string and does not append
    // to it.
    cKJDirectoryEntry loose(nullptr, cKJString("x"), cKJDirectoryEntry::kKindFile);
    loose.GetPath(path);
    EXPECT_EQ(path, "x");
}

TEST_F(KJDirectoryTest, NthEntryWalksTheList) {
    cKJDirectory directory(Root());
    const Names all = {"a.txt", "b.txt", "c.dat", "sub"};
    // The order holds steps forward (0 to 3), steps back (3, 2, 1), a jump ahead (1 to 3), a
    // return to the start (3 to 0) and the same index twice, so an answer can't depend on the call
    // before it.
    const uint32_t kOrder[] = {0, 1, 2, 3, 2, 1, 3, 0, 0};
    for (uint32_t index : kOrder) {
        SCOPED_TRACE(index);
        const cKJDirectoryEntry* entry = directory.GetNthEntry(index);
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->GetName(), all[index]);
    }
    // The index equal to the count is the first one out of range and gives null. The lookup after
    // it shows that such a miss does not upset later calls.
    EXPECT_EQ(directory.GetNthEntry(4), nullptr);
    EXPECT_EQ(directory.GetNthEntry(3)->GetName(), "sub");
}

TEST_F(KJDirectoryTest, StringListsFollowTheSelection) {
    struct Case {
        const char* name;
        uint32_t selection;
        Names names;
    };
    // "keep" leads every expected list because the calls append to what the caller passes in. The
    // two dot flags pick nothing by themselves; they only add to a selection that has
    // kSelectFolders.
    const Case kCases[] = {
        {"files", cKJDirectory::kSelectFiles, {"keep", "a.txt", "b.txt", "c.dat"}},
        {"folders", cKJDirectory::kSelectFolders, {"keep", "sub"}},
        {"folders with the dot folders",
         cKJDirectory::kSelectFolders | cKJDirectory::kSelectDot | cKJDirectory::kSelectDotDot,
         {"keep", ".", "..", "sub"}},
        {"dot folders only count with folders",
         cKJDirectory::kSelectDot | cKJDirectory::kSelectDotDot,
         {"keep"}},
        {"everything",
         cKJDirectory::kSelectFolders | cKJDirectory::kSelectFiles | cKJDirectory::kSelectDotDot,
         {"keep", "..", "a.txt", "b.txt", "c.dat", "sub"}},
    };
    // One object serves all the cases, so the selection of one call must not linger into the next.
    cKJDirectory directory(Root(), false);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ilist<cKJString> list;
        list.push_back(cKJString("keep"));
        // True means that the folder could be read, not that something was found: the case with
        // only the dot flags adds no name and still expects true.
        EXPECT_TRUE(directory.ReadDirectorySpecificEntriesIntoStringList(list, c.selection));
        EXPECT_EQ(ToNames(list), c.names);
    }

    ilist<cKJString> list;
    EXPECT_TRUE(directory.ReadDirectoryFileEntriesIntoStringList(list));
    EXPECT_EQ(ToNames(list), Names({"a.txt", "b.txt", "c.dat"}));
    // Needed because the next call appends; the three file names would otherwise stand in front of
    // its result.
    list.clear();
    // This call lists folders whatever the selection says: kSelectFiles brings in no file and
    // kSelectFolders need not be given, while kSelectDot still adds ".".
    EXPECT_TRUE(directory.ReadDirectoryDirectoryEntriesIntoStringList(list, cKJDirectory::kSelectFiles |
                                                                                cKJDirectory::kSelectDot));
    EXPECT_EQ(ToNames(list), Names({".", "sub"}));
}

TEST_F(KJDirectoryTest, RecursiveListingTakesTopFilesOnRequest) {
    struct Case {
        const char* name;
        const char* filter;
        bool includeTopFiles;
        Names paths;
    };
    // A folder's own files come before those of the folders below it, so sub\d.txt precedes
    // sub\deep\e.txt. Without the top files, only what lies in subfolders is listed.
    const Case kCases[] = {
        {"subfolders only", "*", false, {"sub\\d.txt", "sub\\deep\\e.txt"}},
        {"with the top files", "*", true, {"a.txt", "b.txt", "c.dat", "sub\\d.txt", "sub\\deep\\e.txt"}},
        {"the filter picks files", "*.dat", true, {"c.dat"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJDirectory directory(Root(), false);
        // Only stores the filter, since false asks for no read; the recursive call below has to
        // apply it by itself.
        directory.SetNewDirectoryEntryFilter(cKJString(c.filter), false);
        ilist<cKJString> list;
        EXPECT_TRUE(
            directory.ReadDirectoryFileEntriesIntoStringListRecursive(Root(), list, c.includeTopFiles));
        // The recursive listing gives full paths, not bare names: "sub\\d.txt" in the table is
        // expected as Root() + "\\sub\\d.txt".
        Names expected;
        for (const std::string& path : c.paths)
            expected.push_back(Root() + "\\" + path);
        EXPECT_EQ(ToNames(list), expected);
        // The walk must leave the object's filter as the caller set it.
        EXPECT_EQ(directory.GetDirectoryEntryFilter(), c.filter);
    }
}

TEST_F(KJDirectoryTest, ExistenceTests) {
    EXPECT_TRUE(cKJDirectory::DoesDirectoryExist(Root()));
    EXPECT_TRUE(cKJDirectory::DoesDirectoryExist(Dos(mDir / "sub/deep")));
    // An empty folder still exists. A test that looked for an entry inside it would get this one
    // wrong.
    fs::create_directory(mDir / "empty");
    EXPECT_TRUE(cKJDirectory::DoesDirectoryExist(Dos(mDir / "empty")));
    EXPECT_FALSE(cKJDirectory::DoesDirectoryExist(Dos(mDir / "missing")));
    EXPECT_FALSE(cKJDirectory::DoesDirectoryExist(Dos(mDir / "a.txt")));
    // Here the pattern is a whole path with the wildcard in its last part, and one match is
    // enough.
    EXPECT_TRUE(cKJDirectory::DoesAnyEntryExistThatMatchesPattern(cKJString(Root() + "\\*.dat")));
    EXPECT_FALSE(cKJDirectory::DoesAnyEntryExistThatMatchesPattern(cKJString(Root() + "\\*.png")));
}

TEST_F(KJDirectoryTest, CreateDirectoryMakesAChainOrNothing) {
    // Longer than the 255 bytes that common Linux file systems allow for a name, so making this
    // folder fails whatever rights the test runs with.
    const std::string tooLong(300, 'x');
    struct Case {
        const char* name;
        std::string path;
        bool ok;
        std::string mustExist;
        std::string mustNotExist;
    };
    // In the third case the chain can only break at its third folder, after r1 and r2, so r1 must
    // be gone again afterwards. In the fourth, sub stood there before the call and must stay,
    // while r4 must go. The cases share one tree, and the folders of the first are used again
    // after the loop.
    const Case kCases[] = {
        {"a new chain", "n1/n2/n3", true, "n1/n2/n3", ""},
        {"a chain below an existing folder", "sub/deep/n4/n5/", true, "sub/deep/n4/n5", ""},
        {"a failure removes what the call made", "r1/r2/" + tooLong + "/r3", false, "", "r1"},
        {"a failure keeps what was there", "sub/r4/" + tooLong, false, "sub", "sub/r4"},
        {"a file in the way", "a.txt/r5", false, "a.txt", "a.txt/r5"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cKJDirectory::CreateDirectory(Dos(mDir / c.path)), c.ok);
        // An empty name leaves the check out; joined to mDir it would not name an entry of its
        // own.
        if (!c.mustExist.empty()) {
            EXPECT_TRUE(fs::exists(mDir / c.mustExist));
        }
        if (!c.mustNotExist.empty()) {
            // For a.txt/r5 the parent is a file. fs::exists answers false for such a path and does
            // not throw.
            EXPECT_FALSE(fs::exists(mDir / c.mustNotExist));
        }
    }
    EXPECT_TRUE(fs::is_directory(mDir / "sub/deep/n4/n5"));
    EXPECT_FALSE(cKJDirectory::CreateDirectory(cKJString("")));
    // The first call finds its folder already there from the table's first case, and the next has
    // to make a chain of two. Both count as success.
    EXPECT_TRUE(cKJDirectory::EnsureDirectoryExists(Dos(mDir / "n1/n2")));
    EXPECT_TRUE(cKJDirectory::EnsureDirectoryExists(Dos(mDir / "e1/e2")));
    EXPECT_TRUE(fs::is_directory(mDir / "e1/e2"));
}

// Each folder the call makes has its name put on disk: the folder above it is synced after it is made, so
// that what is saved into it later does not vanish with it in a power cut. strace shows the order.
TEST_F(KJDirectoryTest, CreateDirectorySyncsTheFolderAboveEachFolderItMakes) {
    // traceFromHere is called just before CreateDirectory, so the lines to search begin with the
    // work under test. The body returns 0 for success, which is what traced.status is compared
    // with.
    const vx::testing::TracedRun traced = vx::testing::RunTraced(
        [&](const std::function<void()>& traceFromHere) {
            traceFromHere();
            return cKJDirectory::CreateDirectory(Dos(mDir / "s1/s2/s3")) ? 0 : 1;
        },
        "mkdir,mkdirat,fsync", "", mDir / "create.trace");
    ASSERT_EQ(traced.status, 0);
    std::string trace;
    for (const std::string& line : traced.lines) {
        trace += line + "\n";
    }
    // Puts the whole trace into the message of a failed check, since an order of system calls
    // can't be judged from one line.
    SCOPED_TRACE(trace);
    for (const char* made : {"s1", "s1/s2", "s1/s2/s3"}) {
        SCOPED_TRACE(made);
        const std::string folder = mDir / made;
        // For s1 this is the test's own folder, which existed before the call: it too must be
        // synced, because it holds the new name.
        const std::string above = fs::path(folder).parent_path().string();
        // The closing quote makes the match exact: a line for s1/s2 does not count as one for s1.
        // Searching for "mkdir" finds mkdirat as well.
        const auto isMkdir = [&](const std::string& line) {
            return line.find("mkdir") != std::string::npos &&
                   line.find("\"" + folder + "\"") != std::string::npos;
        };
        const auto madeAt = std::find_if(traced.lines.begin(), traced.lines.end(), isMkdir);
        ASSERT_NE(madeAt, traced.lines.end());
        // The search starts at the mkdir line, so a sync of the same folder from before the new
        // one was made does not count. strace shows the path of a descriptor between < and >, and
        // both marks are matched to keep a longer path from passing.
        const auto syncedAt = std::find_if(madeAt, traced.lines.end(), [&](const std::string& line) {
            return line.find("fsync(") != std::string::npos &&
                   line.find("<" + above + ">") != std::string::npos;
        });
        EXPECT_NE(syncedAt, traced.lines.end())
            << "the folder above was not synced after the folder was made";
    }
}

TEST_F(KJDirectoryTest, CreateDirectoryNeverMakesAServerOrShare) {
    EXPECT_FALSE(cKJDirectory::CreateDirectory(cKJString("\\\\vx-no-server\\vx-no-share\\folder")));
    // Turning the separators round would make /vx-no-server/vx-no-share/folder out of that path, a
    // chain at the root of the host's file system. No part of it may appear.
    EXPECT_FALSE(fs::exists("/vx-no-server"));
}

TEST_F(KJDirectoryTest, RemovalClearsOnlyItsFolder) {
    // Outside the folder: a folder and a file that links inside it point to.
    TempDir outside;
    WriteWholeFile(outside / "precious.txt", std::string("keep me"));
    fs::create_directory(outside / "folder");
    WriteWholeFile(outside / "folder/inner.txt", std::string("keep me too"));
    // If removal went through this link, it would delete inner.txt outside the tree.
    fs::create_directory_symlink(outside / "folder", mDir / "sub/link-to-folder");
    fs::create_symlink(outside / "precious.txt", mDir / "sub/deep/link-to-file");
    // Points back to the folder above sub. Following it would lead into sub again without end, and
    // to a.txt, which has to survive.
    fs::create_symlink(mDir.Path(), mDir / "sub/link-to-self");
    // Names with a leading dot are easily left out of a listing. Both have to be found, since a
    // folder that still holds an entry can't be removed.
    WriteWholeFile(mDir / "sub/.hidden", std::string("h"));
    fs::create_directory(mDir / "sub/.hidden-folder");

    // Without the second argument set, a folder with content is refused, and refused before a file
    // in it is deleted.
    EXPECT_FALSE(cKJDirectory::RemoveDirectory(Dos(mDir / "sub"), false));
    EXPECT_TRUE(fs::exists(mDir / "sub/d.txt"));
    // A link to a folder is not a folder to clear.
    EXPECT_FALSE(cKJDirectory::RemoveDirectory(Dos(mDir / "sub/link-to-folder"), true));
    EXPECT_TRUE(fs::exists(outside / "folder/inner.txt"));

    EXPECT_TRUE(cKJDirectory::RemoveDirectory(Dos(mDir / "sub"), true));
    EXPECT_FALSE(fs::exists(mDir / "sub"));
    EXPECT_TRUE(fs::exists(mDir / "a.txt"));
    // The sizes are those of the texts written above: 7 for "keep me" and 11 for "keep me too".
    EXPECT_EQ(ReadWholeFile(outside / "precious.txt").size(), 7u);
    EXPECT_EQ(ReadWholeFile(outside / "folder/inner.txt").size(), 11u);

    fs::create_directory(mDir / "empty");
    // An empty folder goes even without the flag for clearing the content.
    EXPECT_TRUE(cKJDirectory::RemoveDirectory(Dos(mDir / "empty"), false));
    EXPECT_FALSE(fs::exists(mDir / "empty"));
    EXPECT_FALSE(cKJDirectory::RemoveDirectory(Dos(mDir / "missing"), true));
    EXPECT_FALSE(cKJDirectory::RemoveDirectory(cKJString(""), true));
}

TEST_F(KJDirectoryTest, CopyDirectoryCopiesTheTree) {
    TempDir target;
    // Not created here: the copy has to make its own target folder.
    const std::string copy = target / "copy";
    ASSERT_TRUE(cKJDirectory::CopyDirectory(Root(), Dos(copy), false));
    EXPECT_EQ(ReadWholeFile(copy + "/b.txt").size(), 2u);
    EXPECT_EQ(ReadWholeFile(copy + "/sub/deep/e.txt").size(), 5u);

    // Existing files stay without overwrite, and the copy says so.
    WriteWholeFile(copy + "/a.txt", std::string("changed"));
    // A file that already exists makes the whole call report false. a.txt keeps the 7 bytes of
    // "changed" until the call with overwrite brings back its single byte.
    EXPECT_FALSE(cKJDirectory::CopyDirectory(Root(), Dos(copy), false));
    EXPECT_EQ(ReadWholeFile(copy + "/a.txt").size(), 7u);
    EXPECT_TRUE(cKJDirectory::CopyDirectory(Root(), Dos(copy), true));
    EXPECT_EQ(ReadWholeFile(copy + "/a.txt").size(), 1u);

    fs::create_directory(mDir / "empty");
    // A source without entries is a success that makes nothing, not even the target folder; a
    // source that does not exist is a failure.
    EXPECT_TRUE(cKJDirectory::CopyDirectory(Dos(mDir / "empty"), Dos(mDir / "empty-copy"), false));
    EXPECT_FALSE(fs::exists(mDir / "empty-copy"));
    EXPECT_FALSE(cKJDirectory::CopyDirectory(Dos(mDir / "missing"), Dos(mDir / "missing-copy"), false));
}

TEST_F(KJDirectoryTest, AttributesChangeOnEveryFileBelow) {
    // One call on the root has to reach files at all three depths, which the loop samples with one
    // file from each.
    ASSERT_TRUE(cKJDirectory::SetDirectoryEntryAttributes(Root(), cKJFile::kAttributeReadOnly, true));
    for (const char* file : {"a.txt", "sub/d.txt", "sub/deep/e.txt"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(cKJFile::GetAttribute(Dos(mDir / file), cKJFile::kAttributeReadOnly));
    }
    // Only files take the attribute; the folders between them stay writable.
    EXPECT_TRUE(cKJFile::GetAttribute(Dos(mDir / "sub"), cKJFile::kAttributeWritable));
    EXPECT_TRUE(cKJDirectory::SetDirectoryEntryAttributes(Root(), cKJFile::kAttributeReadOnly, false));
    EXPECT_TRUE(cKJFile::GetAttribute(Dos(mDir / "sub/deep/e.txt"), cKJFile::kAttributeWritable));
    // Being a directory is not something that can be switched on, so the call must refuse this
    // attribute.
    EXPECT_FALSE(cKJDirectory::SetDirectoryEntryAttributes(Root(), cKJFile::kAttributeDirectory, true));
}

TEST(cKJDirectorySpecial, SpecialFoldersComeFromTheHost) {
    TempHome home;
    cKJString folder("unchanged");
    // The casts make values that the call has to reject, one too high and one negative. The
    // caller's string must come through both failures untouched.
    EXPECT_FALSE(cKJDirectory::GetSpecialDirectory(static_cast<cKJDirectory::SpecialDirectoryType>(14),
                                                   folder, false));
    EXPECT_FALSE(cKJDirectory::GetSpecialDirectory(static_cast<cKJDirectory::SpecialDirectoryType>(-1),
                                                   folder, false));
    EXPECT_EQ(folder, "unchanged");

    // Found without asking for creation, so the folder is already there in the new home. The
    // result ends in a separator, as the next line expects.
    ASSERT_TRUE(cKJDirectory::GetSpecialDirectory(cKJDirectory::kDocumentsDirectory, folder, false));
    EXPECT_EQ(folder, Dos(home.Path() + "/Documents/"));

    // Documents and the shared documents both missing: found only when asked to create.
    fs::remove(home.Path() + "/Documents");
    EXPECT_FALSE(cKJDirectory::GetSpecialDirectory(cKJDirectory::kDocumentsDirectory, folder, false));
    ASSERT_TRUE(cKJDirectory::GetSpecialDirectory(cKJDirectory::kDocumentsDirectory, folder, true));
    EXPECT_EQ(folder, Dos(home.Path() + "/Documents/"));
    EXPECT_TRUE(fs::is_directory(home.Path() + "/Documents"));

    ASSERT_TRUE(cKJDirectory::GetSpecialDirectory(cKJDirectory::kApplicationDataDirectory, folder, false));
    EXPECT_EQ(folder, Dos(home.Path() + "/.local/share/"));
    // Where the program lies differs from one machine to another, so only the separator at the end
    // of the path is checked.
    ASSERT_TRUE(cKJDirectory::GetSpecialDirectory(cKJDirectory::kApplicationDirectory, folder, false));
    EXPECT_TRUE(folder.back() == '\\' || folder.back() == '/');
    // The recycle bin has no folder on this host, and the call says so instead of naming another
    // one.
    EXPECT_FALSE(cKJDirectory::GetSpecialDirectory(cKJDirectory::kRecycleBinDirectory, folder, false));
}

// The desktop as the user-dirs file or our variable names it, made when missing; the home folder when it
// cannot be made (a file stands where a folder of its path should be).
TEST(cKJDirectorySpecial, AUsersFolderIsMadeOrElseTheHomeFolder) {
    // The home puts back HOME and VX_DESKTOP_DIR when it goes.
    TempHome home;
    // A regular file in the middle of a path makes creating a folder below it fail, for any user.
    WriteWholeFile(home.Path() + "/blocker", "a file");
    struct Case {
        const char* name;
        const char* variable;
        const char* userDirs;
        bool present;
        const char* expected;
    };
    // A null variable is unset and a null userDirs leaves no file behind. In the third case the
    // file holds XDG_DESKTOP_DIR="$HOME/Schreibtisch", so $HOME has to be expanded for the
    // expected /Schreibtisch/. In the last, the fallback is the home folder itself with its
    // separator.
    const Case cases[] = {
        {"present", "/Desktop", nullptr, true, "/Desktop/"},
        {"missing", "/Desktop", nullptr, false, "/Desktop/"},
        {"missing, from the user-dirs file", nullptr, "$HOME/Schreibtisch", false, "/Schreibtisch/"},
        {"missing, no user-dirs entry", nullptr, nullptr, false, "/Desktop/"},
        {"cannot be made", "/blocker/Desktop", nullptr, false, "/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The call under test makes folders itself, so what an earlier case left behind has to go;
        // a later "missing" case would otherwise find its folder present.
        fs::remove_all(home.Path() + "/Desktop");
        fs::remove_all(home.Path() + "/Schreibtisch");
        fs::remove(home.Path() + "/.config/user-dirs.dirs");
        if (c.variable != nullptr) {
            setenv("VX_DESKTOP_DIR", (home.Path() + c.variable).c_str(), 1);
        } else {
            unsetenv("VX_DESKTOP_DIR");
        }
        if (c.userDirs != nullptr) {
            fs::create_directories(home.Path() + "/.config");
            WriteWholeFile(home.Path() + "/.config/user-dirs.dirs",
                           std::string("XDG_DESKTOP_DIR=\"") + c.userDirs + "\"\n");
        }
        if (c.present) {
            // Uses the variable's path, so a case marked present must have one: a null pointer
            // can't be added to a string.
            fs::create_directories(home.Path() + c.variable);
        }
        cKJString folder("unchanged");
        // The fallback to the home folder also counts as success, so the path is what tells the
        // two apart.
        ASSERT_TRUE(cKJDirectory::GetSpecialDirectoryOrHome(cKJDirectory::kDesktopDirectory, folder));
        EXPECT_EQ(folder, Dos(home.Path() + c.expected));
        EXPECT_TRUE(fs::is_directory(home.Path() + c.expected));
    }
    // The failed attempt must not have replaced the file with a folder.
    EXPECT_TRUE(fs::is_regular_file(home.Path() + "/blocker"));

    // Without even a home folder there is nothing to give.
    setenv("HOME", (home.Path() + "/gone").c_str(), 1);
    // The desktop can't be made because of the blocker, and HOME now names a folder that was never
    // created, so both ways out are closed.
    setenv("VX_DESKTOP_DIR", (home.Path() + "/blocker/Desktop").c_str(), 1);
    cKJString folder("unchanged");
    EXPECT_FALSE(cKJDirectory::GetSpecialDirectoryOrHome(cKJDirectory::kDesktopDirectory, folder));
    EXPECT_EQ(folder, "unchanged");
}

TEST(cKJDirectoryLists, DrivesAndSorting) {
    ilist<cKJString> drives;
    // Old content goes into both lists first. The call finds no drives and returns false, and
    // still has to empty them.
    drives.push_back(cKJString("old"));
    ilist<cKJDirectory::DriveType> types;
    types.push_back(cKJDirectory::kDriveFixed);
    EXPECT_FALSE(cKJDirectory::ReadAvailableDrivesIntoStringList(drives, types));
    EXPECT_TRUE(drives.empty());
    EXPECT_TRUE(types.empty());

    ilist<cKJString> list;
    // The order expected below is that of unsigned bytes: "B" (0x42) before "a" (0x61), "a" before
    // the longer "ab", and the UTF-8 letter, which starts with 0xC3, last. Compared as signed
    // bytes, 0xC3 would be negative and come first.
    for (const char* name : {"b", "\xC3\xA9", "B", "a", "ab"})
        list.push_back(cKJString(name));
    cKJDirectory::AlphabetizeEntryList(list);
    EXPECT_EQ(ToNames(list), Names({"B", "a", "ab", "b", "\xC3\xA9"}));
}
