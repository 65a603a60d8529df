/*
 * Checks the file browser's state, listing, disk operations and child controls, mostly by calling
 * its methods directly. The fixture supplies a folder tree, and Make() returns a browser on it, or
 * on another folder if given one, after running an optional set-up function. Names, Current, Row
 * and List read the browser's state back, owner->heard logs the messages sent to the owner, and
 * OnDisk looks at the files themselves. Paths go to the browser in the backslash form built by
 * Dos(). Some tests delete or add folders, so each relies on starting with the whole tree.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "draw/VXFont.h"
#include "files/KJDirectory.h"
#include "testing/VXChildProcess.h"
#include "ui/controls/VXWinCombo.h"
#include "ui/views/tests/VXWinFileBrowserTestHost.h"

namespace {

using vx::filebrowsertest::Browser;
using vx::filebrowsertest::FileBrowserTest;
using Listing = std::vector<std::string>;

// The parent row, then folders, then files, both by name without regard to ASCII case: "a
// file.txt" precedes "B.TXT" although the byte for B is lower than that for a. The name starting
// with Ü comes last, since its first UTF-8 byte is above the ASCII letters. A link to a folder
// ranks as a folder, and "dangling" stands among the files. The positions matter, as tests below
// use them as row numbers.
const Listing kDefaultListing = {"..",         "Alpha", "beta",  "link-to-alpha", "locked",
                                 "a file.txt", "B.TXT", "c.dat", "dangling",      "Ünïcode ñame.txt"};

// Adds nothing to the fixture; it gives these tests a suite name of their own.
class VXWinFileBrowser : public FileBrowserTest {};

} // namespace

TEST_F(VXWinFileBrowser, InitSizesThePlacesChildrenAndSetsItsDefaults) {
    cVXWinFileBrowser* browser = Make();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->GetW(), 396);
    EXPECT_EQ(browser->GetH(), 236);
    // Walks the whole range of child ids, so a child added within the range is checked too. The
    // one id without a layout rectangle has to be the drive list.
    for (uint32_t id = Browser::kDriveFieldID; id <= Browser::kFileTypeLabelID; ++id) {
        SCOPED_TRACE(id);
        cKJRect rect;
        if (!cVXWinFileBrowser::GetLayoutRect(id, rect)) {
            EXPECT_EQ(id, Browser::kDriveListID);
            EXPECT_EQ(browser->GetChildControl(id), nullptr) << "the drive list exists only while down";
            continue;
        }
        ASSERT_NE(browser->GetChildControl(id), nullptr);
        EXPECT_EQ(browser->GetChildControl(id)->GetArea(), rect);
    }
    EXPECT_EQ(browser->GetChildControl(Browser::kFileListID)->GetArea(), (cKJRect{4, 32, 390, 170}));
    // 13 is 8 + 4 + 1, so the flag of value 2 is the lowest one left clear.
    EXPECT_EQ(browser->GetFlags(), 13u);
    // Browser flag 2 is clear by default: the private buffer, when there is one, is see-through.
    EXPECT_TRUE(browser->GetFlag(0x20000));
    EXPECT_TRUE(browser->GetFlag(0x40000));
    // One browser flag changes three window flags together: 0x10000 comes on while 0x20000 and
    // 0x40000 go off.
    EXPECT_TRUE(browser->SetFlags(13 | Browser::kFlagOpaqueBuffer));
    EXPECT_TRUE(browser->GetFlag(0x10000));
    EXPECT_FALSE(browser->GetFlag(0x20000));
    EXPECT_FALSE(browser->GetFlag(0x40000));
    uint32_t kinds[3] = {};
    EXPECT_TRUE(browser->GetFileListLayout(kinds[0], kinds[1], kinds[2]));
    EXPECT_EQ(std::vector<uint32_t>(kinds, kinds + 3), (std::vector<uint32_t>{0, 5, 1}));
    EXPECT_EQ(browser->GetColumnCount(), 3u);
    cKJColor background;
    EXPECT_TRUE(browser->GetBackgroundColor(background));
    EXPECT_EQ(background.value, 0xFF7C90FFu);
    EXPECT_TRUE(browser->GetBackgroundTransparent());
    // Rows are at least 20 high and grow with a taller system font.
    EXPECT_EQ(browser->GetRowHeight(), std::max(20, SystemFont()->CharHeight(nullptr, 0)));
    uint32_t gutters[3] = {};
    browser->GetGutters(gutters[0], gutters[1], gutters[2]);
    EXPECT_EQ(std::vector<uint32_t>(gutters, gutters + 3), (std::vector<uint32_t>{5, 5, 5}));
    EXPECT_EQ(browser->GetIconColumnWidth(), 20u);
    EXPECT_EQ(browser->GetTypeColumnWidth(), 20u);
    EXPECT_TRUE(browser->GetOutlineUse());
    EXPECT_EQ(browser->IconFormat().mVerticalAlignment, 6);
    EXPECT_EQ(browser->DriveFormat().mVerticalAlignment, 6);
    uint32_t foreground = 0;
    uint32_t highlight = 0;
    browser->GetHighlightColor(foreground, highlight);
    EXPECT_EQ(foreground, browser->MakeFillColor(255, 255, 255));
    EXPECT_EQ(highlight, browser->MakeFillColor(8, 36, 107));
    // This host reports no drives: the drive list and field stay empty and "c:\" is the known folder.
    EXPECT_TRUE(browser->DriveList().empty());
    EXPECT_EQ(std::string(browser->GetKnownInitialDirectory()), "c:\\");
    EXPECT_FALSE(browser->NeedsUpdate());
}

TEST_F(VXWinFileBrowser, ListsTheFolderWithoutDotNamesAndReportsTheFirstRow) {
    cVXWinFileBrowser* browser = Make();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(Names(browser), kDefaultListing);
    // 386 wide, less the outline, the scroll bar's room (ten rows do not fit in 138), icon and spacer.
    EXPECT_EQ(browser->Column(Browser::kColumnName).width, 342);
    // The default layout has three columns, so the names stand in grid column 2, after the icon
    // and the spacer. The grid must agree with the width kept by the browser.
    EXPECT_EQ(List(browser)->GetColumnWidth(2, 1), 342);
    cKJString text;
    // Row 5 is the first file: row 0 is ".." and rows 1 to 4 are the folders.
    EXPECT_TRUE(List(browser)->GetCellTextValue(2, 5, text));
    EXPECT_EQ(std::string(text), "a file.txt");
    // The log is not cleared after Make(), so these are the messages of the start itself: the path
    // first, then the selection made in it.
    ASSERT_EQ(owner->Types(),
              (std::vector<uint32_t>{Browser::kMsgPathUpdated, Browser::kMsgSelectionChanged}));
    EXPECT_EQ(owner->heard[0].id, browser->GetID());
    EXPECT_EQ(owner->heard[0].path, tree);
    EXPECT_EQ(owner->heard[1].selectionType, Browser::kSelectionParent);
    // Folder rows are reported with a closing backslash, and the parent's path is the current
    // folder with "..\" added, not resolved.
    EXPECT_EQ(owner->heard[1].name, "..\\");
    EXPECT_EQ(owner->heard[1].path, tree + "..\\");
}

TEST_F(VXWinFileBrowser, EntersFoldersAndLinksAndClimbsOneLevelWithItsBackslash) {
    cVXWinFileBrowser* browser = Make();
    ASSERT_NE(browser, nullptr);
    // Entering the link lists the folder it leads to.
    EXPECT_TRUE(browser->ChangeDirectory(cKJString(Dos("link-to-alpha\\"))));
    EXPECT_EQ(Names(browser), (Listing{"..", "deep", "inside.txt"}));
    EXPECT_TRUE(browser->ChangeDirectory(cKJString(Dos("Alpha\\deep\\"))));
    // Only the last part is taken off, and the backslash before it stays: "Alpha\deep\" becomes
    // "Alpha\".
    EXPECT_TRUE(browser->GoToParentDirectory());
    EXPECT_EQ(Current(browser), Dos("Alpha\\"));
    EXPECT_TRUE(browser->GetChildControl(Browser::kUpOneLevelButtonID)->IsEnabled());
    // Neither form of root has a parent, so climbing fails and changes nothing, the button is
    // disabled and the list has no ".." row.
    for (const char* root : {"\\", "c:\\"}) {
        SCOPED_TRACE(root);
        EXPECT_TRUE(browser->ChangeDirectory(cKJString(root)));
        EXPECT_FALSE(browser->GoToParentDirectory());
        EXPECT_EQ(Current(browser), root);
        EXPECT_FALSE(browser->GetChildControl(Browser::kUpOneLevelButtonID)->IsEnabled());
        ASSERT_FALSE(browser->FileList().empty());
        EXPECT_NE(browser->FileList()[0].kind, cVXWinFileBrowser::kEntryParent);
    }
    // A failed change keeps the current folder, here the last root of the loop.
    EXPECT_FALSE(browser->ChangeDirectory(cKJString(Dos("missing\\"))));
    EXPECT_EQ(Current(browser), "c:\\");
}

TEST_F(VXWinFileBrowser, AFolderThatCannotBeReadIsNotEntered) {
    cVXWinFileBrowser* browser = Make();
    ASSERT_NE(browser, nullptr);
    const int32_t row = Row(browser, "locked");
    // Row 0 is "..", so a folder that was found lies above it.
    ASSERT_GT(row, 0);
    // Root reads every folder: the check runs as an ordinary user in a child.
    const int status = vx::testing::RunInChild([&] {
        // The group is changed before the user, because a process that has given up root may no
        // longer change its group. Code 2 means that the change failed; the other codes tell which
        // check failed, as a failure recorded inside the child would not reach this process.
        if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) {
            return 2;
        }
        if (browser->ChangeDirectory(cKJString(Dos("locked\\")))) {
            return 3;
        }
        // The double click counts as handled even though the folder cannot be entered; what
        // matters is that the current folder stays.
        if (!browser->HandleFileListDoubleClick(row) || Current(browser) != tree) {
            return 4;
        }
        return 0;
    });
    EXPECT_EQ(status, 0);
}

TEST_F(VXWinFileBrowser, DotFoldersAreOrdinaryFolders) {
    cVXWinFileBrowser* browser = Make();
    ASSERT_NE(browser, nullptr);
    // Names with a leading dot are left out of the listing, but a path can still lead into such a
    // folder.
    EXPECT_TRUE(browser->ChangeDirectory(cKJString(Dos(".hidden\\"))));
    EXPECT_EQ(Names(browser), (Listing{"..", "in.txt"}));
    EXPECT_TRUE(browser->SetDefaultDirectoryLocation(cKJString(Dos(".hidden\\"))));
    EXPECT_TRUE(browser->ChangeDirectory(cKJString(tree)));
    // Started from the parent folder on purpose: a full path has to change the folder first and
    // then set the name, without a listed row for ".hidden" to help.
    EXPECT_TRUE(browser->SetSelection(cKJString(Dos(".hidden\\in.txt"))));
    EXPECT_EQ(Current(browser), Dos(".hidden\\"));
    Browser::Selection selection;
    EXPECT_TRUE(browser->GetSelection(selection));
    EXPECT_EQ(selection.type, Browser::kSelectionFile);
    EXPECT_EQ(std::string(selection.name->ToChar()), "in.txt");
    EXPECT_EQ(std::string(selection.path->ToChar()), Dos(".hidden\\in.txt"));
    // Back to the parent, since only folders below the current one may be deleted.
    EXPECT_TRUE(browser->ChangeDirectory(cKJString(tree)));
    // The folder still holds "in.txt", so its contents have to go with it.
    EXPECT_TRUE(browser->DeleteDirectory(cKJString(Dos(".hidden\\"))));
    EXPECT_FALSE(OnDisk(".hidden"));
}

TEST_F(VXWinFileBrowser, SortsAndFiltersTheListing) {
    struct Case {
        const char* name;
        // Handed to Make(), so that the first listing and the first selection are already made
        // with these settings.
        std::function<void(Browser*)> setUp;
        Listing names;
        int32_t selectedRow;
    };
    const Listing folders = {"Alpha", "beta", "link-to-alpha", "locked"};
    // Takes the first list by value, so that it can grow while the shared lists stay as they are.
    auto with = [](Listing first, const Listing& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    // Sorting files leaves the folders in ascending order. With primary 2 the extensions rule:
    // "dangling" has none and comes first, ".dat" precedes ".txt", and "B.TXT" falls between the
    // other ".txt" names because case is ignored. A filter applies to files only, so the folders
    // stay listed. A pattern added to set 1 leaves the current set 0 empty, and an empty set
    // filters nothing.
    const Case cases[] = {
        {"directory sort 2 lists files first", [](Browser* b) { b->SetDirectorySort(2); },
         with({"..", "a file.txt", "B.TXT", "c.dat", "dangling", "Ünïcode ñame.txt"}, folders), 0},
        {"directory sort 3 lists files first and folders descending",
         [](Browser* b) { b->SetDirectorySort(3); },
         {"..", "a file.txt", "B.TXT", "c.dat", "dangling", "Ünïcode ñame.txt", "locked", "link-to-alpha",
          "beta", "Alpha"},
         0},
        {"primary 1 lists names descending", [](Browser* b) { b->SetFileSort(1, 2); },
         with(with({".."}, folders), {"Ünïcode ñame.txt", "dangling", "c.dat", "B.TXT", "a file.txt"}), 0},
        {"primary 2 falls back to names among equal extensions", [](Browser* b) { b->SetFileSort(2, 0); },
         with(with({".."}, folders), {"dangling", "c.dat", "a file.txt", "B.TXT", "Ünïcode ñame.txt"}), 0},
        {"a capital pattern matches small names",
         [](Browser* b) { b->AddFilter(cKJString("*.TXT"), nullptr, 1, 0); },
         with(with({".."}, folders), {"a file.txt", "B.TXT", "Ünïcode ñame.txt"}), 0},
        {"an empty current set lists every file",
         [](Browser* b) { b->AddFilter(cKJString("*.dat"), nullptr, 1, 1); }, kDefaultListing, 0},
        {"a default file selection without a name takes the first file",
         [](Browser* b) { b->SetDefaultSelection(Browser::kSelectionFile, cKJString(""), cKJString("")); },
         kDefaultListing, 5},
        {"a default file selection matches without regard to case",
         [](Browser* b) {
             // Name and extension are joined to "b.txt", which finds "B.TXT" in row 6.
             b->SetDefaultSelection(Browser::kSelectionFile, cKJString("b"), cKJString(".txt"));
         },
         kDefaultListing, 6},
        {"a default folder selection",
         [](Browser* b) {
             // Finds "locked" in row 4, so folder names are matched without regard to case too.
             b->SetDefaultSelection(Browser::kSelectionDirectory, cKJString("LOCKED"), cKJString(""));
         },
         kDefaultListing, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared before the next browser is made, so that the last message heard is from this
        // case.
        owner->heard.clear();
        cVXWinFileBrowser* browser = Make({}, 10, 10, c.setUp);
        ASSERT_NE(browser, nullptr);
        EXPECT_EQ(Names(browser), c.names);
        int32_t column = -1;
        int32_t row = -1;
        EXPECT_TRUE(List(browser)->GetSelection(column, row));
        EXPECT_EQ(row, c.selectedRow);
        ASSERT_FALSE(owner->heard.empty());
        EXPECT_EQ(owner->heard.back().type, Browser::kMsgSelectionChanged);
        // Only the start of the name is compared, because a folder is reported with a closing
        // backslash: "..\" for the listed "..".
        EXPECT_EQ(owner->heard.back().name.substr(0, c.names[size_t(c.selectedRow)].size()),
                  c.names[size_t(c.selectedRow)]);
        // Each case puts its browser at the same place, so the finished one is hidden before the
        // next is made.
        browser->AsIVXWin()->HideWindow();
    }
}

TEST_F(VXWinFileBrowser, MakesTheNextFreeNewFolderAndScrollsToIt) {
    cVXWinFileBrowser* browser = Make();
    ASSERT_NE(browser, nullptr);
    // Both names are free when asked for, so each folder is made under exactly the name given.
    for (const char* taken : {"New Folder", "New Folder (2)"}) {
        browser->SetNewDirectoryName(cKJString(taken));
        ASSERT_TRUE(browser->CreateNewDirectory());
    }
    browser->SetNewDirectoryName(cKJString("New Folder"));
    // "New Folder" and "New Folder (2)" are taken now, so the number goes on to 3.
    EXPECT_TRUE(browser->CreateNewDirectory());
    EXPECT_TRUE(OnDisk("New Folder (3)"));
    const int32_t row = Row(browser, "New Folder (3)");
    // After "..", the four older folders and the two made above comes row 7; a shorter name sorts
    // before a longer one that begins with it.
    EXPECT_EQ(row, 7);
    EXPECT_EQ(browser->GetRowOfEntryByName(cKJString("New Folder (3)")), row);
    // The list is 138 high and shows fewer than seven rows of 20, so row 7 can be seen only after
    // scrolling.
    EXPECT_TRUE(List(browser)->IsCellVisible(0, row));
    EXPECT_FALSE(List(browser)->IsCellVisible(0, 0)) << "the list scrolled down to the new folder";
}

TEST_F(VXWinFileBrowser, RefusesANewFolderNameThatIsNotOnePlainName) {
    cVXWinFileBrowser* browser = Make();
    ASSERT_NE(browser, nullptr);
    const size_t before = Names(browser).size();
    // Separators, the two special dot names, an empty name, a control character, and 256
    // characters, one more than the 255 bytes that common file systems allow for a name.
    for (const std::string& name :
         {std::string("a\\b"), std::string("x/y"), std::string(".."), std::string("."), std::string(""),
          std::string("bad\x01name"), std::string(256, 'n')}) {
        // Shortened so that the name of 256 characters does not fill the failure text.
        SCOPED_TRACE(name.substr(0, 20));
        browser->SetNewDirectoryName(cKJString(name));
        EXPECT_FALSE(browser->CreateNewDirectory());
    }
    // Refusing "a\b" and "x/y" must not leave their first parts behind as folders.
    EXPECT_FALSE(OnDisk("a"));
    EXPECT_FALSE(OnDisk("x"));
    EXPECT_EQ(Names(browser).size(), before);
}

TEST_F(VXWinFileBrowser, DeletesOnlyFoldersStrictlyBelowTheCurrentOne) {
    cVXWinFileBrowser* browser = Make();
    ASSERT_NE(browser, nullptr);
    // "Alphabet" begins with the letters of "Alpha", which makes it the sibling that a plain
    // comparison of path beginnings would let through.
    browser->SetNewDirectoryName(cKJString("Alphabet"));
    ASSERT_TRUE(browser->CreateNewDirectory());
    EXPECT_TRUE(browser->DeleteDirectory(cKJString(Dos("beta\\"))));
    EXPECT_FALSE(OnDisk("beta"));
    // The current folder itself is not below itself and is refused.
    EXPECT_FALSE(browser->DeleteDirectory(cKJString(tree)));
    // The current folder without its backslash must not let its siblings pass the prefix test.
    ASSERT_TRUE(browser->ChangeDirectory(cKJString(Dos("Alpha"))));
    // The sibling directly and by way of "..", then paths with a "." part or a doubled backslash,
    // and last the current folder. "Alpha\.\deep\" and "Alpha\\deep\" do lead to a folder below,
    // yet they are refused for their form; the plain spelling is accepted further down.
    const std::string refused[] = {
        Dos("Alphabet\\"),       Dos("Alpha\\..\\Alphabet\\"), Dos("Alpha\\deep\\..\\..\\Alphabet\\"),
        Dos("Alpha\\.\\deep\\"), Dos("Alpha\\\\deep\\"),       Dos("Alpha")};
    for (const std::string& path : refused) {
        SCOPED_TRACE(path);
        EXPECT_FALSE(browser->DeleteDirectory(cKJString(path)));
    }
    for (const char* kept : {"Alpha/deep", "Alpha/inside.txt", "Alphabet", ".hidden/in.txt", "locked",
                             "a file.txt", "B.TXT", "c.dat", ".dot.txt", "Ünïcode ñame.txt"}) {
        EXPECT_TRUE(OnDisk(kept)) << kept;
    }
    // symlink_status looks at the link itself; status would follow it and report the folder it
    // leads to.
    EXPECT_TRUE(std::filesystem::is_symlink(
        std::filesystem::symlink_status(std::filesystem::path(PosixRoot() + "/link-to-alpha"))));
    EXPECT_TRUE(browser->DeleteDirectory(cKJString(Dos("Alpha\\deep\\"))));
    EXPECT_FALSE(OnDisk("Alpha/deep"));
}

TEST_F(VXWinFileBrowser, ModelEdgeCases) {
    cVXWinFileBrowser* browser = Make();
    ASSERT_NE(browser, nullptr);
    const uint32_t extensionOnly[] = {Browser::kColumnExtension};
    // The call reports failure because the list lacks what the browser needs, yet it leaves a
    // usable layout: the icon in column 0 and the name in column 1.
    EXPECT_FALSE(browser->SetFileListLayout(extensionOnly, 1));
    EXPECT_EQ(browser->Column(Browser::kColumnIcon).column, 0);
    EXPECT_EQ(browser->Column(Browser::kColumnName).column, 1);
    EXPECT_EQ(browser->GetColumnCount(), 2u);
    uint32_t kinds[6] = {};
    // The count goes in as the room in the array, 6, and comes back as the number of columns, 2.
    uint32_t count = 6;
    EXPECT_TRUE(browser->GetFileListLayout(kinds, count));
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(kinds[1], Browser::kColumnName);

    EXPECT_TRUE(browser->SetFlag(5));
    EXPECT_EQ(browser->GetFlags(), 13u) << "flag 1 was set already";
    // A mask may name several flags at once: 13 without 4 and 1 leaves 8.
    EXPECT_TRUE(browser->ClearFlag(5));
    EXPECT_EQ(browser->GetFlags(), 8u);

    // Sizes 0 and 2 are both raised to 4, while 9 is kept.
    for (const auto& [given, stored] : {std::pair{0u, 4u}, std::pair{2u, 4u}, std::pair{9u, 9u}}) {
        browser->SetDriveListSize(given);
        EXPECT_EQ(browser->GetDriveListSize(), stored);
    }
    // Zero and negative heights become 1, so a row always has some height.
    for (const auto& [given, stored] : {std::pair{0, 1}, std::pair{-3, 1}, std::pair{24, 24}}) {
        browser->SetRowHeight(given);
        EXPECT_EQ(browser->GetRowHeight(), stored);
    }

    const uint32_t color = browser->MakeFillColor(0, 128, 255);
    uint32_t columnColor = 0;
    uint32_t lineColor = 0;
    // True as the first argument takes the row lines away, and false draws them in the given
    // colour.
    EXPECT_TRUE(browser->SetLineGrid(true, color));
    List(browser)->GetGridColors(columnColor, lineColor);
    EXPECT_EQ(lineColor, cIVXWinGrid::kNoColor);
    EXPECT_TRUE(browser->SetLineGrid(false, color));
    List(browser)->GetGridColors(columnColor, lineColor);
    // The grid keeps its line colours packed.
    EXPECT_EQ(lineColor, browser->ConvertNativeToPackedRGB(color));
    EXPECT_EQ(columnColor, 0xFF000000u);
}

TEST_F(VXWinFileBrowser, DisabledChildrenAreNotMadeOrAreRemovedAndSkipped) {
    // Disabled in the set-up, before the children are made, so these three never come into being.
    cVXWinFileBrowser* browser = Make({}, 10, 10, [](Browser* b) {
        for (uint32_t id : {Browser::kFileListID, Browser::kDriveFieldID, Browser::kOKButtonID}) {
            b->EnableChildControl(id, false);
        }
    });
    ASSERT_NE(browser, nullptr);
    for (uint32_t id : {Browser::kFileListID, Browser::kDriveFieldID, Browser::kOKButtonID}) {
        EXPECT_EQ(browser->GetChildControl(id), nullptr) << id;
    }
    EXPECT_NE(browser->GetChildControl(Browser::kCancelButtonID), nullptr);
    // The model goes on without the lists.
    EXPECT_EQ(Names(browser), kDefaultListing);
    // Without the file list there is no grid to change, and the call still succeeds.
    EXPECT_TRUE(browser->SetLineGrid(true, 0));
    // The drive list hangs under the drive field, so without the field it cannot be pulled down.
    EXPECT_FALSE(browser->PullDriveListDown());
    EXPECT_TRUE(browser->CreateNewDirectory());
    EXPECT_TRUE(OnDisk("New Folder"));
    // Disabled later: removed, but for the file list, which keeps its place until the next start.
    EXPECT_TRUE(browser->EnableChildControl(Browser::kFileNameFieldID, false));
    EXPECT_EQ(browser->GetChildControl(Browser::kFileNameFieldID), nullptr);
    // With the name field gone, GetSelection has to take the name from the selected row.
    ASSERT_TRUE(browser->HandleSelectionChange(Row(browser, "c.dat")));
    Browser::Selection selection;
    EXPECT_TRUE(browser->GetSelection(selection));
    EXPECT_EQ(std::string(selection.name->ToChar()), "c.dat");
}

TEST_F(VXWinFileBrowser, TheDriveListHangsUnderTheDriveFieldOnceAtATime) {
    cVXWinFileBrowser* browser = Make();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->PullDriveListDown());
    cIVXWin* list = browser->GetChildControl(Browser::kDriveListID);
    ASSERT_NE(list, nullptr);
    // No drives on this host: no rows, only the outline, one pixel over the field's bottom.
    EXPECT_EQ(list->GetArea(), (cKJRect{64, 25, 310, 27}));
    EXPECT_FALSE(browser->PullDriveListDown()) << "the list is down already";
    // The refused call must leave the open list in place and not put a new one there.
    EXPECT_EQ(browser->GetChildControl(Browser::kDriveListID), list);
    EXPECT_TRUE(browser->PullDriveListUp());
    EXPECT_EQ(browser->GetChildControl(Browser::kDriveListID), nullptr);
    EXPECT_TRUE(browser->PullDriveListUp()) << "nothing to close is no failure";
}

TEST_F(VXWinFileBrowser, RefusesASelectionWhoseFolderTextIsTooLongToSplit) {
    // Each part is an ordinary name of 100 characters. It is the whole text, over 300 characters
    // with its separators, that is too long.
    const std::string part(100, 'p');
    const std::string relative = part + "/" + part + "/" + part + "/";
    std::filesystem::create_directories(PosixRoot() + "/" + relative);
    std::string dos = relative;
    std::replace(dos.begin(), dos.end(), '/', '\\');
    cVXWinFileBrowser* browser = Make();
    ASSERT_NE(browser, nullptr);
    // Makes sure the folder is really there, so that the refusal below cannot come from a missing
    // folder.
    ASSERT_TRUE(cKJDirectory::DoesDirectoryExist(cKJString(Dos(dos))));
    EXPECT_FALSE(browser->SetSelection(cKJString(Dos(dos + "file.txt"))));
    EXPECT_EQ(Current(browser), tree);
    // The refusal leaves the browser usable: a path of normal length is accepted right after it.
    EXPECT_TRUE(browser->SetSelection(cKJString(Dos("Alpha\\inside.txt"))));
}

TEST_F(VXWinFileBrowser, FilterSetsAndDescriptionsGrowApart) {
    cVXWinFileBrowser* browser = Make();
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->GetFilterCount(0), 0u);
    // Filter 0 of set 2, with 7 as its value. Adding to set 2 leaves set 1 empty.
    EXPECT_TRUE(browser->AddFilter(cKJString("*.txt"), browser->GetIconBuffer(2), 7, 2));
    EXPECT_EQ(browser->GetFilterCount(2), 1u);
    EXPECT_EQ(browser->GetFilterCount(1), 0u);
    cKJString pattern;
    cIVXBuffer* icon = nullptr;
    uint32_t value = 0;
    EXPECT_TRUE(browser->GetFilter(0, pattern, icon, value, 2));
    EXPECT_EQ(std::string(pattern), "*.txt");
    // The filter gives back the same buffer object that it was given, not a copy.
    EXPECT_EQ(icon, browser->GetIconBuffer(2));
    EXPECT_EQ(value, 7u);
    // The first call asks for an index past the end of set 2, the second for a set that does not
    // exist.
    EXPECT_FALSE(browser->GetFilter(1, pattern, icon, value, 2));
    EXPECT_FALSE(browser->GetFilter(0, pattern, icon, value, 5));
    EXPECT_TRUE(browser->AddFilterSetDescription(cKJString("Text files"), 4));
    EXPECT_TRUE(browser->SetCurrentFilterSet(4)) << "describing set 4 made it";
    EXPECT_FALSE(browser->SetCurrentFilterSet(5));
    uint32_t itemCount = 0;
    auto* box = dynamic_cast<cIVXWinCombo*>(browser->GetChildControl(Browser::kFileTypeBoxID));
    ASSERT_NE(box, nullptr);
    box->GetCount(itemCount);
    // One description gives one item in the box, although it belongs to set 4; the sets below it,
    // which have none, do not appear.
    EXPECT_EQ(itemCount, 1u);
    // This overload goes by the filter's value. The filter has 7, so 8 finds nothing and that
    // counts as failure.
    EXPECT_FALSE(browser->RemoveFilter(8u, 2));
    EXPECT_TRUE(browser->RemoveFilter(cKJString("*.txt"), 2));
    EXPECT_EQ(browser->GetFilterCount(2), 0u);
    EXPECT_TRUE(browser->RemoveFilters(3, 10, 2)) << "nothing to remove is no failure";
    EXPECT_TRUE(browser->RemoveAllFilters());
    EXPECT_EQ(browser->GetFilterCount(4), 0u);
    EXPECT_FALSE(browser->SetCurrentFilterSet(0)) << "the sets are gone, the descriptions stay";
    // Adding a filter makes set 0 again, and only then can it be chosen.
    EXPECT_TRUE(browser->AddFilter(cKJString("*"), nullptr, 1, 0));
    EXPECT_TRUE(browser->SetCurrentFilterSet(0));
}

namespace {

TEST_F(FileBrowserTest, EndingTheDialogEndsItsModalLoopOrHasItsParentDeleteIt) {
    // With window flag 0x1000 (ends modal), the modal loop running on the browser ends with the result.
    cVXWinFileBrowser* modal = Make();
    ASSERT_NE(modal, nullptr);
    modal->SetFlag(0x1000, true);
    // Called before the loop starts, so the loop finds the result waiting and returns. In the
    // other order DoModalWin would keep this thread, and EndDialog would not be reached.
    ASSERT_TRUE(modal->EndDialog(5));
    EXPECT_EQ(manager->DoModalWin(modal), 5);

    // Without it, the parent is asked to delete the browser.
    cVXWinFileBrowser* child = Make();
    ASSERT_NE(child, nullptr);
    // Shows that the child was there, without which its absence at the end would prove nothing.
    ASSERT_TRUE(owner->ChildExists(child));
    ASSERT_TRUE(child->EndDialog(0));
    // The request to the parent is posted, so the browser goes only when the messages are handled.
    // After this the pointer may be compared but no longer used.
    manager->ProcessPostedMessages();
    EXPECT_FALSE(owner->ChildExists(child));
}

} // namespace
