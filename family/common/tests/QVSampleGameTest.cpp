/*
 * Checks a sample game installation in two ways: built in-process by SampleGameHome, and built by
 * running the vx_sample_game program through the shell. The in-process tests read the registry,
 * probe paths below the layout's folders, and open packages and an archive to compare their
 * contents. The program tests run a command against a temporary home, then judge it by its exit
 * status and the files it leaves. The registry helpers return a marker value instead of failing,
 * so a missing entry shows up as an ordinary mismatch in the calling test.
 */
#include "family/common/tools/QVSampleGame.h"

#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

#include "family/common/QVArchiveReader.h"
#include "family/common/tests/QVCommonTestSupport.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "testing/VXSampleGameHome.h"
#include "testing/VXTestData.h"

using namespace nQVCommonTest;

namespace {

// A null name reads the key's default value. An absent value, a type other than REG_SZ and text
// too long for the 300 bytes each end in "<missing>".
std::string ReadString(HKEY key, const char* name) {
    char buffer[300] = {};
    DWORD size = sizeof buffer;
    DWORD type = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size) != 0 ||
        type != REG_SZ) {
        return "<missing>";
    }
    return buffer;
}

// The query's result is not looked at. The type starts at 0 and becomes REG_DWORD only when a
// value of that type is found, so an absent or differently typed value gives 0xDEAD.
uint32_t ReadNumber(HKEY key, const char* name) {
    uint32_t value = 0xDEAD;
    DWORD size = 4;
    DWORD type = 0;
    RegQueryValueExA(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size);
    return type == REG_DWORD ? value : 0xDEAD;
}

// Uses lstat, so a symbolic link counts as existing even if its target does not. Files and folders
// are accepted alike.
bool Exists(const std::string& path) {
    struct stat status {};
    return ::lstat(path.c_str(), &status) == 0;
}

// Adds nothing to Components; it gives these tests their own suite name while they keep the base
// fixture's members.
class QVSampleGame : public Components {};

} // namespace

TEST_F(QVSampleGame, RegistryHoldsTheGameEntries) {
    vx::testing::SampleGameHome home;
    ASSERT_TRUE(home.Ok());
    HKEY appPaths = nullptr;
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, nQVSampleGame::kAppPathsKey, 0, KEY_READ, &appPaths), 0);
    EXPECT_EQ(ReadString(appPaths, "Game Registry"), "Software\\VE Rovev\\The Kivos 2");
    EXPECT_EQ(ReadString(appPaths, "Path"), home.Layout().installDir);
    // The null name asks for the key's default value, which holds the full path of the executable.
    EXPECT_EQ(ReadString(appPaths, nullptr), home.Layout().installDir + "Kivos2.exe");
    EXPECT_EQ(ReadNumber(appPaths, "Installed"), 1u);
    HKEY game = nullptr;
    // The same path that the "Game Registry" value was just checked to hold, so the pointer and
    // the key it points to are known to agree.
    ASSERT_EQ(RegOpenKeyExA(HKEY_LOCAL_MACHINE, "Software\\VE Rovev\\The Kivos 2", 0, KEY_READ, &game), 0);
    EXPECT_EQ(ReadString(game, "DisplayName"), "The Kivos 2");
    EXPECT_EQ(ReadString(game, "Region"), nQVSampleGame::kRegion);
    HKEY version = nullptr;
    // Opened relative to the game's key, not to HKEY_LOCAL_MACHINE.
    ASSERT_EQ(RegOpenKeyExA(game, "1.0", 0, KEY_READ, &version), 0);
    EXPECT_EQ(ReadNumber(version, "Language"), 1u);
}

TEST_F(QVSampleGame, GameAndUserDataHaveTheirFolders) {
    nQVSampleGame::tOptions options;
    // Needed for Sys/Version.sig in the list below; the program test further down expects that
    // file to be absent from a default build.
    options.signedData = true;
    vx::testing::SampleGameHome home(options);
    ASSERT_TRUE(home.Ok());
    const auto& layout = home.Layout();
    // The layout's folder strings end in a slash, so names are appended directly. The list mixes
    // files and folders.
    for (const std::string& path :
         {layout.gameDataDir + "Sys/Version.sig", layout.resDir + "Objects/Objects.package",
          layout.resDir + "Catalog/Bins/Catalog_Bins.package", layout.resDir + "Materials/Objects/sample.5sc",
          layout.resDir + "UI/Panels.files/00000001.SAMP", layout.localeDir + "Sound/Locale_Sound.package",
          layout.besideDownloadsDir + "Downloaded.package", layout.userDataDir + "Downloads/Custom.package",
          layout.userDataDir + "Thumbnails", layout.userDataDir + "Neighborhoods",
          layout.userDataDir + "Config"}) {
        EXPECT_TRUE(Exists(path)) << path;
    }
    EXPECT_EQ(layout.userDataDir, home.Home() + "/Documents/VE Rovev/The Kivos 2/");
    // The folder link leads back to its own folder.
    char target[64] = {};
    ASSERT_GT(::readlink((layout.resDir + "Objects/Loop").c_str(), target, sizeof target - 1), 0);
    // A relative target is resolved from the folder holding the link, so Objects/Loop leads to
    // Objects/../Objects, which is Objects again. Code that follows links while walking this tree
    // would never reach an end.
    EXPECT_STREQ(target, "../Objects");
    // The damaged package does not open.
    cKJAutoRefCount<cVXDBSegmentPackedFile> damaged(new cVXDBSegmentPackedFile());
    // Init and SetPath must succeed first, so that the failure expected next can only come from
    // Open.
    ASSERT_TRUE(damaged->Init() && damaged->SetPath(cKJString(layout.resDir + "Objects/Damaged.package")));
    EXPECT_FALSE(damaged->Open(true, false));
    damaged->Shutdown();
    // The string package holds the four string tables.
    cKJAutoRefCount<cVXDBSegmentPackedFile> strings(new cVXDBSegmentPackedFile());
    ASSERT_TRUE(strings->Init() && strings->SetPath(cKJString(layout.resDir + "Text/Game.string.package")) &&
                strings->Open(true, false));
    cVXPersistResourceKeyList keys;
    strings->AsIVXPersistDBSegment()->GetResourceKeyList(&keys, nullptr);
    std::vector<uint32_t> instances;
    for (const cVXPersistResourceKey& key : keys) {
        EXPECT_EQ(key.type, nQVSampleGame::kStringTableType);
        instances.push_back(key.instance);
    }
    // Sorting makes the check independent of the order in which the package lists its keys. The
    // comparison is exact, so an extra, missing or repeated instance fails it.
    std::sort(instances.begin(), instances.end());
    EXPECT_EQ(instances, (std::vector<uint32_t>{147, 300, 301, 302}));
    strings->Shutdown();
}

TEST_F(QVSampleGame, DownloadedArchiveExtractsItsCheckedPackage) {
    vx::testing::SampleGameHome home;
    ASSERT_TRUE(home.Ok());
    const std::string downloads = home.Layout().userDataDir + "Downloads/";
    auto reader = NewReader(downloads + "Custom.Kivos2Pack");
    uint32_t count = 0;
    ASSERT_TRUE(reader->GetPackageFileCount(count));
    EXPECT_EQ(count, 1u);
    // Index 0 is the only package, as the count of 1 has just shown. It is extracted into the
    // test's own folder, so the loose copy in Downloads stays intact for the comparison.
    ASSERT_TRUE(reader->ExtractPackage(0, cKJString(mDir.Path() + "/")));
    EXPECT_EQ(ReadFile(mDir / "Custom.package"), ReadFile(downloads + "Custom.package"));
}

TEST(QVSampleGameProgram, BuildsTheInstallationAndTheProgramsRegistries) {
    vx::testing::TempHome home;
    // The program is looked for in a tools folder beside the test binary: a binary at /b/tests
    // gives /b/tools/vx_sample_game. It must be built before this test runs.
    const std::string program = std::string(vx::testing::TestBinaryPath())
                                    .substr(0, std::string(vx::testing::TestBinaryPath()).rfind('/')) +
                                "/tools/vx_sample_game";
    // The single quotes keep paths with spaces as one argument. Only standard output is dropped,
    // so the program's error messages still reach the test log.
    const std::string command = "'" + program + "' '" + home.Path() + "/Game' --documents '" + home.Path() +
                                "/Docs' --registry-domain SampleOne > /dev/null";
    ASSERT_EQ(std::system(command.c_str()), 0);
    EXPECT_TRUE(Exists(home.Path() + "/Game/QVData/Res/Text/Game.string.package"));
    EXPECT_TRUE(Exists(home.Path() + "/Docs/VE Rovev/The Kivos 2/Downloads/Custom.Kivos2Pack"));
    EXPECT_FALSE(Exists(home.Path() + "/Game/QVData/Sys/Version.sig"));
    // The registry went into the named program's preferences.
    const Bytes preferences = ReadFile(home.Path() + "/.config/SampleOne.xml");
    const std::string text(preferences.begin(), preferences.end());
    // A plain text search is enough here; the XML structure and the values are not checked.
    EXPECT_NE(text.find("Game Registry"), std::string::npos);
    EXPECT_NE(text.find("DisplayName"), std::string::npos);
    // A missing folder argument is refused.
    EXPECT_NE(std::system(("'" + program + "' 2> /dev/null").c_str()), 0);
}

TEST(QVSampleGameProgram, WritesTheCharacterDataUnlessToldNotTo) {
    const std::string program = std::string(vx::testing::TestBinaryPath())
                                    .substr(0, std::string(vx::testing::TestBinaryPath()).rfind('/')) +
                                "/tools/vx_sample_game";
    // One command-line option and which groups of files should exist after a run with it.
    struct Case {
        const char* option;
        bool written;
        bool projectContent;
        bool previewEdition;
        // The options are not independent: --no-character-data also removes the project and editor
        // content but leaves the preview edition, whereas each of the other three switches off
        // only its own group.
        bool editorContent;
    } const cases[] = {{"", true, true, true, true},
                       {"--no-character-data", false, false, true, false},
                       {"--no-project-content", true, false, true, false},
                       {"--no-editor-content", true, true, true, false},
                       {"--no-preview-edition", true, true, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.option);
        // A new home for each case, so files written by an earlier run cannot satisfy a later
        // check.
        vx::testing::TempHome home;
        const std::string command = "'" + program + "' '" + home.Path() + "/Game' --documents '" +
                                    home.Path() + "/Docs' --registry-domain SampleTwo " + c.option +
                                    " > /dev/null";
        ASSERT_EQ(std::system(command.c_str()), 0);
        // Comparing with the flag checks both directions: the file must be there when the flag is
        // true and must be absent when it is false.
        EXPECT_EQ(Exists(home.Path() + "/Game/QVData/Res/Catalog/Skins/Skins.package"), c.written);
        EXPECT_EQ(Exists(home.Path() + "/Game/QVData/Res/Kivos3D/KivoFaces.package"), c.written);
        EXPECT_EQ(Exists(home.Path() + "/Docs/VE Rovev/The Kivos 2/Downloads/KivoExtras.package"), c.written);
        EXPECT_EQ(Exists(home.Path() + "/Game/QVData/Res/Locale/English/Skins/ProjectSamples.package"),
                  c.projectContent);
        EXPECT_EQ(Exists(home.Path() + "/Game/QVData/Res/Kivos3D/ProjectSamples.package"), c.projectContent);
        EXPECT_EQ(Exists(home.Path() + "/Game/QVData/Res/Locale/English/Skins/EditorSamples.package"),
                  c.editorContent);
        EXPECT_EQ(Exists(home.Path() + "/Docs/VE Rovev/The Kivos 2/Downloads/EditorTones.package"),
                  c.editorContent);
        // Does not depend on the options, which shows that the run still built the rest of the
        // installation.
        EXPECT_TRUE(Exists(home.Path() + "/Game/QVData/Res/Text/Game.string.package"));
        const std::string preview = home.Path() + "/Docs/VE Rovev/The Kivos 2 Morphery Preview/";
        EXPECT_EQ(Exists(preview + "SavedKivos/PreviewKivo.package"), c.previewEdition);
        EXPECT_EQ(Exists(preview + "Projects/7f00e001.sknprj"), c.previewEdition);
    }
}
