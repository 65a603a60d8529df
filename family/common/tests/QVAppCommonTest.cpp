/*
 * Tests how numeric directory ids turn into paths, by asking the QV free functions and the
 * application itself about a sample installation. The fixture starts the components, creates the
 * sample home, builds the application from its layout and hands it to the fake framework. Tests
 * then call SetUpDirectories themselves, so that one of them can change the command line first.
 * Expected paths are put together from the same layout the application was given. The last test
 * runs with no application set.
 */
#include "family/common/QVAppCommon.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "system/KJCmdLine.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXSampleGameHome.h"

namespace {

using namespace nQVDirectoryIds;

// A framework with a command line, for the "logDir" switch.
class CommandLineFrameWork : public vx::testing::FakeFrameWork {
public:
    cKJCmdLine* CommandLine() override { return &mCommandLine; }
    cKJCmdLine mCommandLine;
};

// Members are destroyed in reverse order, so the application goes before the home whose layout it
// was built from, and the framework goes last. SetUp does not register the directories.
class QVAppCommon : public ::testing::Test {
protected:
    void SetUp() override {
        nQVSampleGame::AddComponentDirectors();
        ASSERT_TRUE(mFramework.COM().RealInit());
        mHome = std::make_unique<vx::testing::SampleGameHome>();
        ASSERT_TRUE(mHome->Ok());
        mApp = std::make_unique<cQVSampleGameApp>(mHome->Layout());
        mFramework.SetApplication(mApp.get());
    }
    void TearDown() override {
        // The framework was given a bare pointer, so the application is detached while mApp still
        // owns it.
        mFramework.SetApplication(nullptr);
        QV::ResetServiceCaches();
    }

    const nQVSampleGame::tLayout& Layout() const { return mHome->Layout(); }
    // A failed lookup is recorded without ending the test, and the id is printed in hex to match
    // the tables; the caller still compares whatever path came back.
    std::string Dir(uint32_t id, bool generalOnly) {
        cKJString path;
        EXPECT_TRUE(QV::Dir(id, &path, true, generalOnly)) << std::hex << id;
        return path;
    }
    std::vector<cKJString> List(uint32_t id, bool generalOnly) {
        std::vector<cKJString> paths;
        EXPECT_TRUE(QV::DirList(id, &paths, true, generalOnly)) << std::hex << id;
        return paths;
    }

    CommandLineFrameWork mFramework;
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
    std::unique_ptr<cQVSampleGameApp> mApp;
};

bool IsFolder(const std::string& path) {
    struct stat status {};
    return ::stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

} // namespace

TEST_F(QVAppCommon, ResolvesTheRegisteredDirectoriesOfTheSampleInstallation) {
    mApp->SetUpDirectories();
    const std::string game = Layout().gameDataDir;
    const std::string user = Layout().userDataDir;
    const std::string locale = Layout().localeDir;
    struct Case {
        uint32_t id;
        bool generalOnly;
        std::string path;
        bool existsInSample;
    };
    // With generalOnly false, an id that has a locale entry resolves to it, and with true to the
    // general one: 0xCCBE1C05 gives Sound/ under the locale folder, then under Res/. 0x6CED4870
    // comes out as a bare "Characters/" because its unregistered parent adds nothing in front. A
    // false last field just skips the folder check, as some entries name files; it does not claim
    // that the path is absent.
    const Case cases[] = {
        {kAppDir, false, Layout().installDir, true},
        {kGameDataDir, false, game, true},
        {kDownloadsBesideGameData, false, Layout().besideDownloadsDir, true},
        {kGameSys, false, game + "Sys/", true},
        {kUserDownloads, false, user + "Downloads/", true},
        {0x0BE3CA74, false, user + "Thumbnails/", true},
        {0x4C4324C5, false, user + "Neighborhoods/", true},
        {0xADE2E3BA, false, user + "Config/", true},
        {kLogs, false, user + "Logs/", false},
        {0xCCBE1C05, false, locale + "Sound/", true},
        {0xCCBE1C05, true, game + "Res/Sound/", true},
        {0xCC4368F3, false, locale + "Kivos3D/", true},
        {0xCC4368F3, true, game + "Res/Kivos3D/", true},
        {0x8C4F2DBA, true, game + "Res/Catalog/Bins/", true},
        {0x8C4F2DBA, false, locale + "Bins/", true},
        {0x2BE2F3A3, true, game + "Res/Kivos3D/MKRFace/", false},
        {0xCDD17ED5, false, game + "Res/Materials/", true},
        {0x0C9F79C6, false, game + "Res/Materials/config.matShad", false},
        {0x6CED4870, false, "Characters/", false},
        {0xEDB70C55, false, game + "Res/ContentRegistry", false},
        {0x4BD040BC, false, user + "Config/userStartup.cheat", false},
        {0x6C9F7A1F, false, game + "Res/Lights/Lighting.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.id << (c.generalOnly ? " general" : ""));
        EXPECT_EQ(Dir(c.id, c.generalOnly), c.path);
        if (c.existsInSample) {
            EXPECT_TRUE(IsFolder(c.path));
        }
    }
    // Parents of a list prefer their locale entry whatever the caller asks.
    EXPECT_EQ(List(0x2BE2F3A3, true), std::vector<cKJString>{cKJString(locale + "Kivos3D/MKRFace/")});
    // 0x2CED4743 is registered by nobody: its children list nothing.
    EXPECT_TRUE(List(0x6CED4870, false).empty());
    EXPECT_TRUE(QV::IsLocaleSpecific(0xCCBE1C05));
    EXPECT_FALSE(QV::IsLocaleSpecific(0x2C900C4C));
    EXPECT_STREQ(QV::GameDataDir(), game.c_str());
}

TEST_F(QVAppCommon, UnknownIdsAndNullOutputs) {
    mApp->SetUpDirectories();
    // Stale contents show that a failed lookup clears its output instead of leaving an old value
    // for the caller to use.
    cKJString path("stale");
    EXPECT_FALSE(QV::Dir(0x12345678, &path, true, false));
    EXPECT_TRUE(path.empty());
    std::vector<cKJString> list{cKJString("stale")};
    EXPECT_FALSE(QV::DirList(0x12345678, &list, true, false));
    EXPECT_TRUE(list.empty());
    // This id is registered, so the null output alone causes the failure.
    EXPECT_FALSE(QV::Dir(kGameDataDir, nullptr, true, false));
    EXPECT_FALSE(QV::DirList(kGameDataDir, nullptr, true, false));
    EXPECT_TRUE(mApp->IsLocaleSafe(0x12345678));
}

TEST_F(QVAppCommon, ReregistrationKeepsTheParentAndListsNewestFirst) {
    mApp->SetUpDirectories();
    // The id already has a parent that leads to the user data folder, so the kGameRes passed here
    // has no effect. The older path is kept too: a single lookup takes the newest, a list gives
    // both.
    QV::RegisterDir(kUserDownloads, kGameRes, "Fresh/", false);
    EXPECT_EQ(Dir(kUserDownloads, false), Layout().userDataDir + "Fresh/");
    EXPECT_EQ(List(kUserDownloads, false),
              (std::vector<cKJString>{cKJString(Layout().userDataDir + "Fresh/"),
                                      cKJString(Layout().userDataDir + "Downloads/")}));
    // A null path with the locale flag removes only the locale entry.
    QV::RegisterDir(0xCCBE1C05, 0, nullptr, true);
    EXPECT_FALSE(QV::IsLocaleSpecific(0xCCBE1C05));
    // With the locale entry gone, the same call falls back to the general path although
    // generalOnly is still false.
    EXPECT_EQ(Dir(0xCCBE1C05, false), Layout().resDir + "Sound/");
}

TEST_F(QVAppCommon, LocaleSafetyOfFolders) {
    mApp->SetUpDirectories();
    EXPECT_FALSE(mApp->IsLocaleSafe(cKJString(Layout().gameDataDir)));
    // The closing separator is cut off here; the answer must not depend on it.
    EXPECT_FALSE(mApp->IsLocaleSafe(cKJString(Layout().resDir.substr(0, Layout().resDir.size() - 1))));
    EXPECT_TRUE(mApp->IsLocaleSafe(cKJString(Layout().localeDir + "Sound/Voices")));
    EXPECT_TRUE(mApp->IsLocaleSafe(cKJString(Layout().userDataDir)));
    // "Sound/" of "Res/" holds no locale folder; the id's general path is tested.
    EXPECT_TRUE(mApp->IsLocaleSafe(0xCCBE1C05));
    EXPECT_FALSE(mApp->IsLocaleSafe(kGameRes));
}

TEST_F(QVAppCommon, LogFolderFromTheCommandLine) {
    // The switch has to be on the command line before the directories are set up. Its backslash
    // comes out as a slash, and a closing separator is added.
    mFramework.mCommandLine.InsertArgument(cKJString("Sample"), 0);
    mFramework.mCommandLine.InsertArgument(cKJString("-logDir:/var/tmp\\logs"), 1);
    mApp->SetUpDirectories();
    EXPECT_EQ(Dir(kLogs, false), "/var/tmp/logs/");
}

TEST_F(QVAppCommon, ParentCyclesStopAtTheDepthLimit) {
    mApp->SetUpDirectories();
    // Each id names the other as its parent, so a walk up the parents would never end without a
    // limit.
    QV::RegisterDir(0x1000, 0x1001, "a/", false);
    QV::RegisterDir(0x1001, 0x1000, "b/", false);
    cKJString path;
    ASSERT_TRUE(QV::Dir(0x1000, &path, true, false));
    // Each step adds two bytes, one step for the id itself and one for each parent allowed. A
    // limit of 3 would give four pieces, 8 bytes.
    EXPECT_EQ(path.size(), 2u * (cQVAppCommonImpl::kMaxParentDepth + 1));
    std::vector<cKJString> list;
    EXPECT_TRUE(QV::DirList(0x1000, &list, true, false));
    EXPECT_TRUE(mApp->IsLocaleSafe(0x1000));
}

TEST(QVAppCommonWithoutApplication, GivesDefinedFailures) {
    vx::testing::FakeFrameWork framework;
    cKJString path("stale");
    EXPECT_FALSE(QV::Dir(kGameDataDir, &path, true, false));
    EXPECT_TRUE(path.empty());
    EXPECT_EQ(QV::GameDataDir(), nullptr);
    EXPECT_FALSE(QV::IsLocaleSpecific(kLocale));
    QV::ResetServiceCaches();
}
