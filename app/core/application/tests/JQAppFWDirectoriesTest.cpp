/*
 * Starts the application's directory set-up in temporary homes and checks what the ids resolve to
 * and what is on disk afterwards. Each test arranges its files, registry value or command line
 * first, because a DirectoryFrame is ready to be asked as soon as it is constructed. One fixture
 * begins with an almost empty home, the other with a sample installation that has templates and
 * user data. Web addresses and the resources folder outlive a frame, so the tests that change them
 * put them back.
 */
#include "app/core/application/JQAppFW.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/core/application/JQUserFolders.h"
#include "app/core/application/tests/JQAppFWDirectoryFrame.h"
#include "app/core/tools/QVSampleApplicationData.h"
#include "family/common/tools/QVSampleGame.h"
#include "net/web/QVWebService.h"
#include "shell/KRNStringFile.h"
#include "shell/MorpheryStartup.h"
#include "shell/Win32Registry.h"
#include "testing/VXSampleGameHome.h"
#include "testing/VXTempHome.h"

// The application's directory set-up on real temporary trees: the base folders from "vantu.ini" or the
// defaults, the registered ids, the user-data folder named after the game, and the first-run copies of
// the default user data with their switches.
namespace {

namespace fs = std::filesystem;
using nPendra::testing::DirectoryFrame;
using namespace nQVSampleGame::nApplicationData;

// Two of these ids, kGameDataDir and kAppDataDir, are expected to give the same folder.
constexpr uint32_t kAppDir = 0x6BCFCE93;
constexpr uint32_t kGameDataDir = 0x4BCFCE5E;
constexpr uint32_t kViewerDataDir = 0x2BCFCE75;
constexpr uint32_t kAppDataDir = 0xABCFCE7E;
constexpr uint32_t kUserDataRoot = 0x2BCFCE83;
constexpr uint32_t kSharedDataRoot = 0xEBCFCE8E;

// Replaces an existing file and makes missing parent folders. The stream is a temporary, so the
// text is flushed and the file closed before the next statement starts a frame.
void WriteText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A missing file reads as an empty string, so comparing with non-empty text also proves that the
// file exists.
std::string ReadText(const fs::path& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

// The program name is element 0; a framework without a command line gives an empty list.
std::vector<std::string> Arguments(cVXFramework& framework) {
    std::vector<std::string> arguments;
    cKJCmdLine* commandLine = framework.CommandLine();
    for (int32_t i = 0; commandLine != nullptr && i < commandLine->argc(); ++i) {
        arguments.emplace_back(commandLine->argv(i));
    }
    return arguments;
}

// Sets the name that the user-data folder is taken from, so it has to run before the frame starts.
bool SetDisplayName(const std::string& name) {
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, nQVSampleGame::kGameRegistryKey, 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key, &disposition) != 0) {
        return false;
    }
    // The size counts the terminating NUL, which REG_SZ data includes: "The Kivos 2" is written as
    // 12 bytes.
    const bool written =
        RegSetValueExA(key, "DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(name.c_str()),
                       DWORD(name.size() + 1)) == 0;
    // Closing comes first in the condition, so the key is closed even when the write failed.
    return RegCloseKey(key) == 0 && written;
}

// Program() ends in a separator and is only a path: each test makes the folder itself, directly or
// through WriteText.
class JQAppFWBaseFolders : public ::testing::Test {
protected:
    std::string Program() const { return mHome.Path() + "/Program/"; }
    vx::testing::TempHome mHome;
};

TEST_F(JQAppFWBaseFolders, FromTheSettingsFileOrTheDefaults) {
    const std::string elsewhere = mHome.Path() + "/Elsewhere/";
    struct Case {
        const char* name;
        std::string settings;
        bool hasGameData;
        std::string app;
        std::string gameData;
        std::string viewer;
    };
    const std::string program = Program();
    // GameDataDir counts only together with ViewerDataDir: alone it is passed over, and "QVData/"
    // under the program folder stays. Where there is no "QVData/", the application folder itself
    // is the game data, which is why AppDir alone moves both to "Elsewhere/". Empty values act
    // like absent ones. The folders written without a final separator are expected back with one.
    const Case kCases[] = {
        {"no settings file", "", true, program, program + "QVData/", program + "Viewer/Res/"},
        {"no game data", "", false, program, program, program + "Viewer/Res/"},
        {"game data alone", "[Directories]\nGameDataDir=" + elsewhere + "Game\n", true, program,
         program + "QVData/", program + "Viewer/Res/"},
        {"both folders",
         "[Directories]\nGameDataDir=" + elsewhere + "Game\nViewerDataDir=" + elsewhere + "View\n", true,
         program, elsewhere + "Game/", elsewhere + "View/"},
        {"application folder", "[Directories]\nAppDir=" + elsewhere + "\n", false, elsewhere, elsewhere,
         elsewhere + "Viewer/Res/"},
        {"empty values", "[Directories]\nAppDir=\nGameDataDir=\nViewerDataDir=\n", true, program,
         program + "QVData/", program + "Viewer/Res/"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both trees are rebuilt for each case; a "QVData" or "vantu.ini" left from the case
        // before would change the result.
        fs::remove_all(program);
        fs::remove_all(elsewhere);
        fs::create_directories(program);
        // The named folders exist in every case, so a setting that is passed over is not passed
        // over because its folder is missing.
        fs::create_directories(elsewhere + "Game");
        fs::create_directories(elsewhere + "View");
        if (c.hasGameData) {
            fs::create_directories(program + "QVData");
        }
        if (!c.settings.empty()) {
            WriteText(program + "vantu.ini", c.settings);
        }
        DirectoryFrame frame(program, "Morphery.exe");
        EXPECT_EQ(frame.Dir(kAppDir), c.app);
        EXPECT_EQ(frame.Dir(kGameDataDir), c.gameData);
        EXPECT_EQ(frame.Dir(kAppDataDir), c.gameData);
        EXPECT_EQ(frame.Dir(kViewerDataDir), c.viewer);
        EXPECT_EQ(std::string(frame.Files().AppDirectory()), c.app);
        EXPECT_EQ(std::string(frame.Files().DataDirectory()), c.gameData);
    }
}

// The web service's settings file and connection check come from the settings file when it names them;
// an empty value leaves the one before.
TEST_F(JQAppFWBaseFolders, TheWebServiceSettingsComeFromTheSettingsFile) {
    // Kept for the end of the test, and also the values that the empty settings must leave in
    // place.
    const std::string iniURL = nQVWeb::IniFileURL().ToChar();
    const std::string ping = nQVWeb::PingAddress().ToChar();
    fs::create_directories(Program() + "QVData");
    WriteText(Program() + "vantu.ini", "[WebService]\nIniFileURL=\nPingAddress=\n");
    {
        DirectoryFrame frame(Program(), "Morphery.exe");
        EXPECT_EQ(std::string(nQVWeb::IniFileURL().ToChar()), iniURL);
        EXPECT_EQ(std::string(nQVWeb::PingAddress().ToChar()), ping);
    }
    WriteText(Program() + "vantu.ini",
              "[WebService]\nIniFileURL=https://localhost:4433/QVWebService.ini\nPingAddress=127.0.0.1:4433\n");
    {
        DirectoryFrame frame(Program(), "Morphery.exe");
        EXPECT_EQ(std::string(nQVWeb::IniFileURL().ToChar()), "https://localhost:4433/QVWebService.ini");
        EXPECT_EQ(std::string(nQVWeb::PingAddress().ToChar()), "127.0.0.1:4433");
    }
    // Without this, later tests in the same process would go on with the local addresses.
    nQVWeb::SetIniFileURL(cKJString(iniURL.c_str()));
    nQVWeb::SetPingAddress(cKJString(ping.c_str()));
}

TEST_F(JQAppFWBaseFolders, ThePreviewEditionsDataIsTheGameData) {
    const std::string resources = mHome.Path() + "/Resources";
    fs::create_directories(resources + "/MRData");
    // "QVData" exists as well, so the result shows that "MRData" in the resources folder goes
    // before it.
    fs::create_directories(Program() + "QVData");
    const std::string previous = KRN::ResourcesFolder();
    KRN::SetResourcesFolder(resources);
    // Follows the change of the resources folder, here and at the end of the test, so that an
    // answer found for the previous folder is not used for the new one.
    Morphery::ForgetPreviewForTesting();
    {
        DirectoryFrame frame(Program(), "Morphery.exe");
        EXPECT_EQ(frame.Dir(kGameDataDir), resources + "/MRData/");
        // Without a "DisplayName" the preview edition has a folder of its own.
        EXPECT_EQ(frame.Dir(kUserDataRoot),
                  mHome.Path() + "/Documents/VE Rovev/The Kivos 2 Morphery Preview/");
    }
    KRN::SetResourcesFolder(previous);
    Morphery::ForgetPreviewForTesting();
}

TEST_F(JQAppFWBaseFolders, AppendAddsOneArgumentPerPieceBetweenSpaces) {
    struct Case {
        const char* append;
        std::vector<std::string> arguments;
    };
    // Runs of spaces and those at the ends make no empty arguments, and quotes stay part of their
    // piece: the second case gives -a and "-b" with its quotes. The pieces come after the
    // arguments already on the command line.
    const Case kCases[] = {
        {"-a -b", {"Morphery.exe", "-first", "-a", "-b"}},
        {"  -a   \"-b\" ", {"Morphery.exe", "-first", "-a", "\"-b\""}},
        {"", {"Morphery.exe", "-first"}},
        {"  ", {"Morphery.exe", "-first"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.append);
        WriteText(Program() + "vantu.ini", std::string("[CommandLine]\nAppend=") + c.append + "\n");
        DirectoryFrame frame(Program(), "Morphery.exe -first");
        EXPECT_EQ(Arguments(frame.Framework()), c.arguments);
    }
}

// The sample installation with the application's data, and the program folder it was installed in.
class JQAppFWUserData : public ::testing::Test {
protected:
    // A failed assertion here keeps the test body from running, so the helpers below can use mHome
    // without a check.
    void SetUp() override { ASSERT_NE(mHome, nullptr); }
    const nQVSampleGame::tLayout& Layout() const { return mHome->Layout(); }
    std::string Documents() const { return Layout().documentsDir; }
    std::string UserData() const { return Layout().userDataDir; }
    std::string Templates() const { return Layout().resDir + "UserData/"; }
    // A call whose result is dropped runs the set-up and destroys the frame within that statement,
    // which is how several tests make one complete start after another.
    std::unique_ptr<DirectoryFrame> Start(const std::string& switches = {}) {
        return std::make_unique<DirectoryFrame>(Layout().installDir, "Morphery.exe " + switches);
    }

    // GoogleTest makes a new fixture object for each test, so every test changes an installation
    // of its own.
    std::unique_ptr<vx::testing::SampleGameHome> mHome = nPendra::testing::MakeSampleGame();
};

TEST_F(JQAppFWUserData, TheApplicationsIdsResolveInTheGameDataAndTheUserData) {
    const std::string game = Layout().gameDataDir;
    const std::string shared = mHome->Home() + "/Public/VE Rovev/The Kivos 2/";
    auto frame = Start();
    struct Case {
        uint32_t id;
        std::string path;
    };
    // The "Res/UserData/" rows are the templates in the game data; the last three rows are the
    // roots and the log folder that the program writes to.
    const Case kCases[] = {
        {0xCC9F7591, game + "Res/VNConfig/"},
        {0x4BE75253, game + "Sys/VNResources.ini"},
        {0x0BE7523C, game + "Sys/VNReleaseResources.ini"},
        {0xCCE45144, game + "Res/UserData/"},
        {0x8CE453ED, game + "Res/UserData/Neighborhoods/"},
        {0x2D4852CE, game + "Res/UserData/Collections/"},
        {0xAD62B375, game + "Res/UserData/Storytelling/"},
        {0x6D93ABE7, game + "Res/UserData/Thumbnails/"},
        {0x4DBDDA90, game + "Res/UserData/QX4Terrains/"},
        {0x8DD48787, game + "Res/UserData/Cameras/"},
        {0xCDE2E39B, game + "Res/UserData/Config/"},
        {kUserDataRoot, UserData()},
        {kSharedDataRoot, shared},
        {0x4D4896BA, UserData() + "Logs/"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(frame->Dir(c.id), c.path);
        // The same through the framework's application object.
        cKJString path;
        EXPECT_TRUE(QV::Dir(c.id, &path, true, false));
        EXPECT_EQ(std::string(path.ToChar()), c.path);
    }
    // A resolved path alone would not show this: both folders must also exist after the start.
    EXPECT_TRUE(fs::is_directory(shared));
    EXPECT_TRUE(fs::is_directory(UserData() + "Logs/"));
}

TEST_F(JQAppFWUserData, TheUserFolderIsNamedAfterTheGameWhenThatIsOneFolderName) {
    struct Case {
        std::string displayName;
        std::string folder;
    };
    const std::string longest(255, 'n');
    // The accepted names are those that IsOneFolderName takes. Its limit is in bytes: 255 pass and
    // 256 fall back to the default name. The two bytes of the UTF-8 letter are above 0x7F and
    // pass, while 0x01 is below 0x20 and is refused.
    const Case kCases[] = {
        {"The Kivos 2", "The Kivos 2"},
        {"Die Kivos 2 \xC3\xA4", "Die Kivos 2 \xC3\xA4"},
        {longest, longest},
        {longest + "n", "The Kivos 2"},
        {"../../Elsewhere", "The Kivos 2"},
        {"..", "The Kivos 2"},
        {".", "The Kivos 2"},
        {"", "The Kivos 2"},
        {"Kivos/Sub", "The Kivos 2"},
        {"Kivos\\Sub", "The Kivos 2"},
        {"Kivos\x01", "The Kivos 2"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.displayName);
        ASSERT_TRUE(SetDisplayName(c.displayName));
        auto frame = Start();
        const std::string expected = Documents() + "VE Rovev/" + c.folder + "/";
        EXPECT_EQ(frame->Dir(kUserDataRoot), expected);
        EXPECT_TRUE(fs::is_directory(expected));
    }
    // Two levels up from "Documents/VE Rovev/" is the home, so "../../Elsewhere" taken as it
    // stands would have made this folder.
    EXPECT_FALSE(fs::exists(mHome->Home() + "/Elsewhere"));
}

// No game is installed and no DisplayName is written here, so the folder gets the built-in name.
TEST(JQAppFWUserDataWithoutTheGame, TheFolderIsTheGamesName) {
    vx::testing::TempHome home;
    fs::create_directories(home.Path() + "/Program");
    DirectoryFrame frame(home.Path() + "/Program/", "Morphery.exe");
    EXPECT_EQ(frame.Dir(kUserDataRoot), home.Path() + "/Documents/VE Rovev/The Kivos 2/");
}

TEST_F(JQAppFWUserData, TheActiveUserDataSwitchChoosesTheRootUnlessItNamesTheDefaults) {
    // None of these three levels exists yet, so the start has to make the whole path.
    const std::string chosen = mHome->Home() + "/Chosen/Deep/Users/";
    {
        auto frame =
            Start("-activeUserDataDir:" + chosen + " -activeAllUsersDataDir:" + mHome->Home() + "/AllUsers");
        EXPECT_EQ(frame->Dir(kUserDataRoot), chosen);
        // The switch gave this path without a final separator; the registered folder has one.
        EXPECT_EQ(frame->Dir(kSharedDataRoot), mHome->Home() + "/AllUsers/");
        // This file comes from the templates, so the first-run copies follow the chosen root too.
        EXPECT_TRUE(fs::is_regular_file(chosen + "Neighborhoods/Neighborhoods.txt"));
        EXPECT_TRUE(fs::is_directory(mHome->Home() + "/AllUsers"));
    }
    // With the templates as user data, source and target of the first-run copies would be the same
    // folders, so the switch is passed over.
    auto frame = Start("-activeUserDataDir:" + Templates());
    EXPECT_EQ(frame->Dir(kUserDataRoot), UserData());
    // A start makes "Logs/" under the root it uses, so its absence shows that the templates were
    // not taken as the root.
    EXPECT_FALSE(fs::exists(Templates() + "Logs"));
}

TEST_F(JQAppFWUserData, AMissingFolderIsCopiedAndAnExistingOneLeftAlone) {
    // The sample's user data has a "Neighborhoods/" of its own; "Collections/" is missing.
    const std::string neighborhoods = UserData() + "Neighborhoods/";
    fs::remove_all(neighborhoods);
    // One subfolder is enough: the rule asks only whether the folder exists, not whether it holds
    // the template's files.
    fs::create_directories(neighborhoods + "Mine");
    // The game's data may be read-only; the user's copy never is.
    const std::string readOnly = Templates() + "Neighborhoods/N001/Neighborhood.txt";
    fs::permissions(readOnly, fs::perms::owner_read);
    {
        auto frame = Start();
        EXPECT_TRUE(fs::is_directory(neighborhoods + "Mine"));
        EXPECT_FALSE(fs::exists(neighborhoods + "Neighborhoods.txt"));
        for (const char* folder : {"Collections/", "Storytelling/", "QX4Terrains/", "Cameras/"}) {
            SCOPED_TRACE(folder);
            // Drops the separator: "Cameras/" has 8 characters and the first 7 are kept, which
            // gives "Cameras/Cameras.txt".
            const std::string name(folder, std::string(folder).size() - 1);
            EXPECT_EQ(ReadText(UserData() + folder + name + ".txt"), "template of " + name + "\n");
        }
    }
    // With the folder itself gone, the next start takes the copying path.
    fs::remove_all(neighborhoods);
    auto frame = Start();
    EXPECT_EQ(ReadText(neighborhoods + "N001/Neighborhood.txt"), "neighbourhood N001\n");
    // The template has mode 0400; the copy adds the owner's write bit and makes the file with
    // 0600.
    EXPECT_TRUE((fs::status(neighborhoods + "N001/Neighborhood.txt").permissions() &
                 fs::perms::owner_write) != fs::perms::none);
    EXPECT_TRUE(fs::is_regular_file(neighborhoods + "Neighborhoods.txt"));
}

TEST_F(JQAppFWUserData, TheForceSwitchReplacesTheUsersFolderWithWritableTemplates) {
    const std::string neighborhoods = UserData() + "Neighborhoods/";
    // A file that no template has tells a replacement from a merge: copying over the old folder
    // would leave it there.
    WriteText(neighborhoods + "Added.txt", "the user's");
    fs::permissions(Templates() + "Neighborhoods/N001/Neighborhood.txt", fs::perms::owner_read);
    auto frame = Start("-forceNeighborhoodReInstall");
    EXPECT_FALSE(fs::exists(neighborhoods + "Added.txt"));
    const std::string copied = neighborhoods + "N001/Neighborhood.txt";
    EXPECT_EQ(ReadText(copied), "neighbourhood N001\n");
    EXPECT_TRUE((fs::status(copied).permissions() & fs::perms::owner_write) != fs::perms::none);
    EXPECT_TRUE(fs::is_regular_file(neighborhoods + "Neighborhoods.txt"));
}

TEST_F(JQAppFWUserData, TheGroupCacheIsCopiedOnlyWhereThereIsNone) {
    const std::string cache = UserData() + kGroupCacheFile;
    // Removed first so that the next start has to copy, whatever the sample came with.
    fs::remove(cache);
    Start();
    EXPECT_EQ(ReadText(cache), "group cache template\n");
    WriteText(cache, "the user's cache");
    Start();
    EXPECT_EQ(ReadText(cache), "the user's cache");
    // The copy never overwrites, so the switch works by deleting the user's file before it.
    Start("-forceGroupsCacheReInstall");
    EXPECT_EQ(ReadText(cache), "group cache template\n");
}

TEST_F(JQAppFWUserData, ConfigurationFilesComeBackAndChangedOnesStay) {
    const std::string config = UserData() + "Config/";
    Start();
    // An assertion, because the steps below change this file and mean nothing if the first start
    // did not install it.
    ASSERT_TRUE(fs::is_regular_file(config + "Options.ini"));
    // Sets up the three cases the next start must tell apart: a template file that was removed,
    // one that was changed, and a file no template has.
    fs::remove(config + "Config.txt");
    WriteText(config + "Options.ini", "[Options]\nSample=2\n");
    WriteText(config + "Mine.ini", "the user's");
    Start();
    EXPECT_EQ(ReadText(config + "Config.txt"), "template of Config\n");
    EXPECT_EQ(ReadText(config + "Options.ini"), "[Options]\nSample=2\n");
    EXPECT_TRUE(fs::exists(config + "Mine.ini"));
    // The switch removes the whole folder before filling it, so the changed value goes back from 2
    // to 1 and the user's own file is lost.
    Start("-forceConfigInstall");
    EXPECT_EQ(ReadText(config + "Options.ini"), "[Options]\nSample=1\n");
    EXPECT_FALSE(fs::exists(config + "Mine.ini"));
}

} // namespace
