/*
 * Runs the folder functions on a real temporary tree with three parts: a template, the user's
 * folder and an outside area that links in the user's folder point to. The outside area is made
 * read-only first, so a call that follows a link and changes modes or deletes there shows up in
 * ExpectOutsideUntouched. That check runs after each step that could reach through a link. The
 * last test needs no tree and only checks which names are accepted as a single folder name.
 */
#include "app/core/application/JQUserFolders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "testing/VXTempHome.h"

// The forced reinstall of a user folder on real trees holding links: nothing outside the folder changes.
namespace {

namespace fs = std::filesystem;
using nPendra::eUserFolderKind;

void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// Reads the mode without following a link at the end of the path.
bool OwnerWritable(const fs::path& path) {
    return (fs::symlink_status(path).permissions() & fs::perms::owner_write) != fs::perms::none;
}

class JQUserFolders : public ::testing::Test {
protected:
    // The files are written before the modes are cut, as nothing can be created in a folder
    // without write permission. The folder keeps read and execute so that the checks can still
    // look inside it.
    void SetUp() override {
        WriteText(Template() + "Lot/Lot.txt", "template");
        // Outside the user's folder: a read-only file and a folder with one.
        WriteText(Outside() + "Keep.txt", "outside");
        WriteText(Outside() + "Folder/Keep.txt", "outside");
        for (const char* file : {"Keep.txt", "Folder/Keep.txt"}) {
            fs::permissions(Outside() + file, fs::perms::owner_read);
        }
        fs::permissions(Outside() + "Folder", fs::perms::owner_read | fs::perms::owner_exec);
    }
    // The temporary folder is removed after this, and deleting the file in "Folder" needs write
    // permission on that folder.
    void TearDown() override { fs::permissions(Outside() + "Folder", fs::perms::owner_all); }
    std::string Template() const { return mDir.Path() + "/Template/"; }
    // The trailing slash matters to the tests: parent_path() of this path removes just the slash
    // and still names "Neighborhoods".
    std::string User() const { return mDir.Path() + "/User/Neighborhoods/"; }
    std::string Outside() const { return mDir.Path() + "/Outside/"; }
    void ExpectOutsideUntouched() {
        for (const char* file : {"Keep.txt", "Folder/Keep.txt"}) {
            SCOPED_TRACE(file);
            EXPECT_TRUE(fs::is_regular_file(Outside() + file));
            EXPECT_FALSE(OwnerWritable(Outside() + file));
        }
        EXPECT_FALSE(OwnerWritable(Outside() + "Folder"));
    }

    vx::testing::TempDir mDir;
};

TEST_F(JQUserFolders, AForcedReinstallRemovesLinksAsLinks) {
    WriteText(User() + "Added/Deep/Added.txt", "the user's");
    fs::create_directory_symlink(Outside() + "Folder", User() + "FolderLink");
    fs::create_symlink(Outside() + "Keep.txt", User() + "Added/FileLink");
    // A read-only folder of the user's still goes.
    fs::permissions(User() + "Added/Deep", fs::perms::owner_read | fs::perms::owner_exec);

    EXPECT_TRUE(nPendra::MakeFolderContentsWritable(cKJString(User())));
    ExpectOutsideUntouched();
    EXPECT_TRUE(OwnerWritable(User() + "Added/Deep"));

    // The call above made this folder writable. It is locked again so that the reinstall has to
    // cope with a read-only folder by itself.
    fs::permissions(User() + "Added/Deep", fs::perms::owner_read | fs::perms::owner_exec);
    nPendra::InstallUserFolder(eUserFolderKind::kFolder, cKJString(Template()), cKJString(User()), true);
    ExpectOutsideUntouched();
    // Asks about the link itself. A plain exists() would follow it and could not tell a removed
    // link from one with a missing target.
    EXPECT_FALSE(fs::exists(fs::symlink_status(User() + "FolderLink")));
    EXPECT_FALSE(fs::exists(User() + "Added"));
    EXPECT_TRUE(fs::is_regular_file(User() + "Lot/Lot.txt"));
}

TEST_F(JQUserFolders, ALinkInTheFoldersPlaceGoesItself) {
    // The first parent_path() drops the slash and the second "Neighborhoods", so just "User" is
    // made and the name stays free for the link.
    fs::create_directories(fs::path(User()).parent_path().parent_path());
    fs::create_directory_symlink(Outside() + "Folder", fs::path(User()).parent_path());
    // Made writable through nothing: the link is no folder of the user's.
    EXPECT_FALSE(nPendra::MakeFolderContentsWritable(cKJString(User())));
    nPendra::InstallUserFolder(eUserFolderKind::kFolder, cKJString(Template()), cKJString(User()), true);
    ExpectOutsideUntouched();
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(User())));
    EXPECT_TRUE(fs::is_regular_file(User() + "Lot/Lot.txt"));
}

TEST_F(JQUserFolders, OneFolderNames) {
    struct Case {
        std::string name;
        bool ok;
    };
    // The limits sit side by side: 255 characters pass and 256 fail, "..." is an ordinary name
    // while "." and ".." are not. Both kinds of slash and control characters, 0x7F included, are
    // refused.
    const Case kCases[] = {{"The Kivos 2", true},
                           {"...", true},
                           {std::string(255, 'x'), true},
                           {std::string(256, 'x'), false},
                           {"", false},
                           {".", false},
                           {"..", false},
                           {"a/b", false},
                           {"a\\b", false},
                           {"a\x7F", false},
                           {"a\tb", false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(nPendra::IsOneFolderName(cKJString(c.name)), c.ok);
    }
}

} // namespace
