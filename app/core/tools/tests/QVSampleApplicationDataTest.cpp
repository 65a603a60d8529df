/*
 * Checks the sample's application data by writing a full installation into a temporary home and
 * reading it back as its users would. One test walks the result in turn: template folders,
 * graphics rules, the resource registration file, the locale package and the UI data package. The
 * layout made at the start supplies the paths, and the component object must be up before the data
 * is written.
 */
#include "app/core/tools/QVSampleApplicationData.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "family/common/tools/QVSampleGame.h"
#include "files/KJIniFile.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "testing/VXFakeFrameWork.h"
#include "testing/VXTempHome.h"

namespace {

using namespace nQVSampleGame::nApplicationData;
using tEntries = std::vector<std::pair<std::string, std::string>>;

// Collects a section through a callback that cannot capture, so the list travels as the context
// pointer. A vector of pairs keeps the order and any repeated keys, which a map would lose.
tEntries Section(const std::string& path, const char* section) {
    tEntries entries;
    cKJIniFile file{cKJString(path.c_str())};
    file.EnumEntries(
        cKJString(section),
        [](const cKJString& key, const cKJString& value, void* context) {
            static_cast<tEntries*>(context)->emplace_back(key.ToChar(), value.ToChar());
        },
        &entries);
    return entries;
}

TEST(QVSampleApplicationData, TemplatesRegistrationFileAndItsPackage) {
    // The thumbnail cameras are written with the scene graph's classes, through a component object.
    vx::testing::FakeFrameWork framework;
    // An assertion that stops the test, since writing the data depends on this start.
    ASSERT_TRUE(framework.COM().RealInit());
    vx::testing::TempHome home;
    const nQVSampleGame::tLayout layout =
        nQVSampleGame::MakeLayout(home.Path() + "/Game", home.Path() + "/Documents");
    ASSERT_TRUE(nQVSampleGame::WriteApplicationData(layout));

    const std::string userData = layout.resDir + "UserData/";
    for (const char* folder : kTemplateFolders) {
        SCOPED_TRACE(folder);
        // is_empty throws when the folder does not exist, so a missing folder fails the test as
        // well as an empty one.
        EXPECT_FALSE(std::filesystem::is_empty(userData + folder));
    }
    EXPECT_TRUE(std::filesystem::is_regular_file(userData + kGroupCacheFile));

    // The editor's own configuration folder holds the game's graphics rules.
    std::ifstream rules(layout.resDir + kConfigFolder + kGraphicsRulesFile, std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(rules), std::istreambuf_iterator<char>()),
              nQVSampleGame::GraphicsRulesScript());

    const std::string ini = layout.gameDataDir + "Sys/VNResources.ini";
    // The whole list is compared, so an extra entry, a changed order or a different spelling of a
    // number fails too.
    EXPECT_EQ(Section(ini, "ResourceFactories"),
              (tEntries{{"0x53414D50", "0x0A63DF8C"}, {"0x856DDBAC", "0xA2FFB5D3"}}));
    EXPECT_EQ(Section(ini, "DBSegments"),
              (tEntries{{"BEGIN_GROUP", "Sample"},
                        {"0x7F5A3101", "086D4A89;%DataDirectory%Res/Locale/%Language%/VNSample.package"},
                        {"END_GROUP", "Sample"}}));
    EXPECT_EQ(Section(ini, "DBSegmentDirectoryFiles"), (tEntries{{"7F5A3101", "53414d50:txt"}}));

    // The segment's path with the sample's folders in: the package holds its record.
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    ASSERT_TRUE(package->Init());
    ASSERT_TRUE(package->SetPath(cKJString((layout.localeDir + kPackageName).c_str())));
    ASSERT_TRUE(package->Open(true, false));
    // The package was opened through the layout's own path, not through the placeholders in the
    // registration file checked above.
    EXPECT_TRUE(package->TestForRecord(cVXPersistResourceKey(kRecordType, kRecordGroup, kRecordInstance)));
    package->Close();
    package->Shutdown();

    // The UI data segment opens as an empty package; the shell's check file is there.
    cKJAutoRefCount<cVXDBSegmentPackedFile> uiData(new cVXDBSegmentPackedFile());
    ASSERT_TRUE(uiData->Init());
    ASSERT_TRUE(uiData->SetPath(cKJString((layout.resDir + kUIDataFile).c_str())));
    ASSERT_TRUE(uiData->Open(true, false));
    // The same key that the locale package must hold is absent here.
    EXPECT_FALSE(uiData->TestForRecord(cVXPersistResourceKey(kRecordType, kRecordGroup, kRecordInstance)));
    uiData->Close();
    uiData->Shutdown();
    EXPECT_TRUE(std::filesystem::is_regular_file(layout.resDir + kGameDataCheckFile));
    framework.COM().RealShutdown();
}

} // namespace
