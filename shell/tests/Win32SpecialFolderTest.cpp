/*
 * Checks how CSIDL requests become folders of the host, handed out with backslashes, and how
 * KRN::FindFolder picks a folder. The fixture gives each test a temporary home and points some
 * folder variables into it, so expected paths are built with Under. Single tests then change
 * variables or write a user-dirs.dirs file, which shows the order of sources: the VX_ variable,
 * then the file, then a default below the home. Environment variables belong to the whole process,
 * so TearDown removes those that SetUp made.
 */
#include "shell/Win32Process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <cstring>
#include <string>

#include "shell/KRNFolders.h"
#include "testing/VXTempHome.h"

namespace {

// Only the separators change and no drive letter is added: "/home/a" becomes "\home\a".
std::string AsDosPath(std::string path) {
    std::replace(path.begin(), path.end(), '/', '\\');
    return path;
}

// Keeps the environment in step with the temporary home: mHome exists before SetUp builds paths
// from it and is destroyed only after TearDown has removed the variables.
class Win32SpecialFolder : public ::testing::Test {
protected:
    void SetUp() override {
        setenv("VX_MUSIC_DIR", (mHome.Path() + "/Music").c_str(), 1);
        setenv("VX_PUBLICSHARE_DIR", (mHome.Path() + "/Public").c_str(), 1);
        // The first entry of the colon-separated list lies inside the temporary home, so the
        // common folders can be created there without touching /usr/share.
        setenv("XDG_DATA_DIRS", (mHome.Path() + "/machine:/usr/share").c_str(), 1);
    }
    void TearDown() override {
        unsetenv("VX_MUSIC_DIR");
        unsetenv("VX_PUBLICSHARE_DIR");
        unsetenv("XDG_DATA_DIRS");
    }
    // The name is appended as it stands, so it has to begin with a slash; an empty name gives the
    // home itself, as the profile case uses.
    std::string Under(const std::string& name) const { return mHome.Path() + name; }

    vx::testing::TempHome mHome;
};

TEST_F(Win32SpecialFolder, CsidlValuesNameTheHostsFolders) {
    struct Case {
        const char* name;
        int csidl;
        const char* folder;
    };
    // Several ids share a folder: personal and my documents are one, and the common desktop and
    // common music are the user's own. The remaining common folders come from "/machine" or
    // VX_PUBLICSHARE_DIR.
    const Case kCases[] = {
        {"programs", CSIDL_PROGRAMS, "/.local/share/applications"},
        {"personal", CSIDL_PERSONAL, "/Documents"},
        {"my documents", CSIDL_MYDOCUMENTS, "/Documents"},
        {"my music", CSIDL_MYMUSIC, "/Music"},
        {"desktop", CSIDL_DESKTOPDIRECTORY, "/Desktop"},
        {"common programs", CSIDL_COMMON_PROGRAMS, "/machine/applications"},
        {"common desktop", CSIDL_COMMON_DESKTOPDIRECTORY, "/Desktop"},
        {"application data", CSIDL_APPDATA, "/.local/share"},
        {"common application data", CSIDL_COMMON_APPDATA, "/machine"},
        {"common documents", CSIDL_COMMON_DOCUMENTS, "/Public"},
        {"common music", CSIDL_COMMON_MUSIC, "/Music"},
        {"profile", CSIDL_PROFILE, ""},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        char path[MAX_PATH];
        // The create flag makes sure the folder exists; the wide call below goes without the flag
        // and depends on this call having run first.
        EXPECT_EQ(SHGetFolderPathA(nullptr, c.csidl | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
        EXPECT_EQ(std::string(path), AsDosPath(Under(c.folder)));
        EXPECT_TRUE(std::filesystem::is_directory(Under(c.folder)));

        WCHAR wide[MAX_PATH];
        EXPECT_EQ(SHGetFolderPathW(nullptr, c.csidl, nullptr, 0, wide), S_OK);
        // The expected text is widened char by char, which is right only for ASCII paths; a byte
        // of 0x80 or more would not become its proper character.
        EXPECT_EQ(std::u16string(wide), std::u16string(path, path + std::strlen(path)));
    }
}

TEST_F(Win32SpecialFolder, MissingFolderIsMadeOnlyWhenAsked) {
    // Guarantees that the folder is absent, whatever the fixture's home already holds.
    std::filesystem::remove_all(Under("/.local/share"));
    char path[MAX_PATH] = "untouched";
    // An absent folder is S_FALSE in the narrow call, which leaves the caller's buffer alone, but
    // E_FAIL in the wide call. The check on the host's file system shows that merely asking
    // creates nothing.
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, path), S_FALSE);
    EXPECT_STREQ(path, "untouched");
    EXPECT_FALSE(std::filesystem::exists(Under("/.local/share")));
    WCHAR wide[MAX_PATH];
    EXPECT_EQ(SHGetFolderPathW(nullptr, CSIDL_APPDATA, nullptr, 0, wide), E_FAIL);

    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_APPDATA | CSIDL_FLAG_CREATE, nullptr, 0, path), S_OK);
    EXPECT_EQ(std::string(path), AsDosPath(Under("/.local/share")));
    EXPECT_TRUE(std::filesystem::is_directory(Under("/.local/share")));
}

TEST_F(Win32SpecialFolder, BadRequestsAreRefused) {
    char path[MAX_PATH];
    // 99 is no known id, and adding the create flag must not change the answer, so the flag has to
    // be separated from the id before the lookup. The wide call reports the same refusal as
    // E_FAIL.
    EXPECT_EQ(SHGetFolderPathA(nullptr, 99, nullptr, 0, path), E_INVALIDARG);
    EXPECT_EQ(SHGetFolderPathA(nullptr, 99 | CSIDL_FLAG_CREATE, nullptr, 0, path), E_INVALIDARG);
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, nullptr), E_INVALIDARG);
    WCHAR wide[MAX_PATH];
    EXPECT_EQ(SHGetFolderPathW(nullptr, 99, nullptr, 0, wide), E_FAIL);

    // Both variables start with values other than the expected ones, which proves that a refused
    // conversion still overwrites them with the user's documents folder.
    KRN::FolderDomain domain = KRN::FolderDomain::kLocal;
    KRN::FolderKind kind = KRN::FolderKind::kMusic;
    EXPECT_FALSE(ConvertCSIDLToMacFolders(99, &domain, &kind));
    EXPECT_EQ(domain, KRN::FolderDomain::kUser);
    EXPECT_EQ(kind, KRN::FolderKind::kDocuments);
}

TEST_F(Win32SpecialFolder, PathThatDoesNotFitIsNotHandedOut) {
    // The two names and their slashes add 302 characters to the home, more than MAX_PATH. Each
    // name alone stays below the usual limit of 255 bytes for a file name, so the host can still
    // create the folder and only the buffer is too small.
    const std::string deep = Under("/" + std::string(200, 'd') + "/" + std::string(100, 'e'));
    setenv("VX_DOCUMENTS_DIR", deep.c_str(), 1);
    char path[MAX_PATH] = "untouched";
    EXPECT_EQ(SHGetFolderPathA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, path), S_FALSE);
    EXPECT_STREQ(path, "untouched");
}

TEST_F(Win32SpecialFolder, UserDirsFileIsReadWithoutOurVariables) {
    // These variables would win over the file, so they must be gone before the file can be seen to
    // count.
    unsetenv("VX_DOCUMENTS_DIR");
    unsetenv("VX_DESKTOP_DIR");
    unsetenv("VX_MUSIC_DIR");
    {
        // The inner block closes the stream, and so flushes the text to disk, before FindFolder
        // reads it.
        std::ofstream file(Under("/.config/user-dirs.dirs"));
        file << "# written by xdg-user-dirs-update\n"
             << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
             << "XDG_DOCUMENTS_DIR=\"" << Under("/elsewhere/Dokumente") << "\"\n"
             << "XDG_MUSIC_DIR=\"relative/is/ignored\"\n";
    }
    struct Case {
        const char* name;
        KRN::FolderKind kind;
        const char* folder;
    };
    // One row for each form of value: $HOME is replaced by the home, an absolute path is taken as
    // it is, and a relative path is ignored, which leaves the default "/Music".
    const Case kCases[] = {
        {"desktop below home", KRN::FolderKind::kDesktop, "/Schreibtisch"},
        {"documents absolute", KRN::FolderKind::kDocuments, "/elsewhere/Dokumente"},
        {"music falls back", KRN::FolderKind::kMusic, "/Music"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        std::string path;
        ASSERT_TRUE(KRN::FindFolder(KRN::FolderDomain::kUser, c.kind, true, &path));
        EXPECT_EQ(path, Under(c.folder));
    }
}

TEST_F(Win32SpecialFolder, OurVariablesComeFirst) {
    {
        // The file and the variable name different folders, so the result tells which of them was
        // used.
        std::ofstream file(Under("/.config/user-dirs.dirs"));
        file << "XDG_DOCUMENTS_DIR=\"$HOME/FromFile\"\n";
    }
    setenv("VX_DOCUMENTS_DIR", Under("/FromVariable").c_str(), 1);
    std::string path;
    ASSERT_TRUE(KRN::FindFolder(KRN::FolderDomain::kUser, KRN::FolderKind::kDocuments, true, &path));
    EXPECT_EQ(path, Under("/FromVariable"));
}

} // namespace
