/*
 * Runs WriteUIData into a temporary home and checks its results: the font files, the font style
 * list, and the package with the texts and images. The expected values come from the same tables
 * the nUIData namespace declares, so a new table row is checked without a change here. A second
 * run over the same folder then has to leave the package at its first size.
 */
#include "app/core/tools/QVSampleUIData.h"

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
#include "testing/VXTempHome.h"

// What the sample's UI data holds; the fonts and styles on the real font system and control factory are
// tested with the application (app/core/application/tests/program).
namespace {

using namespace nQVSampleGame::nUIData;

std::string Bytes(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

TEST(QVSampleUIData, FontsStylesTextsAndImages) {
    vx::testing::TempHome home;
    const nQVSampleGame::tLayout layout =
        nQVSampleGame::MakeLayout(home.Path() + "/Game", home.Path() + "/Documents");
    ASSERT_TRUE(nQVSampleGame::WriteUIData(layout));
    const std::string fonts = layout.gameDataDir + kFontFolder;
    for (const char* name : kDejaVuFonts) {
        SCOPED_TRACE(name);
        EXPECT_EQ(Bytes(fonts + name), Bytes(std::string(kDebianFontFolder) + name));
    }
    EXPECT_GT(Bytes(fonts + kPasswordFontFile).size(), 1000u);

    std::vector<std::pair<std::string, std::string>> entries;
    cKJIniFile styles(cKJString((fonts + kFontStyleFile).c_str()));
    // The callback captures nothing; the vector reaches it through the context pointer. Entries
    // are kept in the order they are enumerated, which the loop below compares with the order of
    // kFontStyles.
    ASSERT_TRUE(styles.EnumEntries(
        cKJString("Font Styles"),
        [](const cKJString& name, const cKJString& value, void* context) {
            static_cast<std::vector<std::pair<std::string, std::string>>*>(context)->emplace_back(
                name.ToChar(), value.ToChar());
        },
        &entries));
    // This has to stop the test on a mismatch, because the loop uses the entries' indexes on
    // kFontStyles.
    ASSERT_EQ(entries.size(), std::size(kFontStyles));
    for (size_t i = 0; i < entries.size(); ++i) {
        EXPECT_EQ(entries[i].first, kFontStyles[i].name);
        EXPECT_EQ(entries[i].second, kFontStyles[i].styleLine);
    }

    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    ASSERT_TRUE(package->Init());
    ASSERT_TRUE(package->SetPath(cKJString((layout.gameDataDir + kUITextPackage).c_str())));
    ASSERT_TRUE(package->Open(true, false));
    for (const tText& text : kTexts) {
        SCOPED_TRACE(text.text);
        EXPECT_TRUE(package->TestForRecord(
            cVXPersistResourceKey(nQVSampleGame::kStringTableType, text.group, text.set)));
    }
    for (const tImage& image : kImages) {
        SCOPED_TRACE(image.instance);
        const cVXPersistResourceKey key(kImageType, kImageGroup, image.instance);
        // The size of a 24-bit bitmap: a 54-byte header and rows padded to four bytes. A width of
        // 5 would give 15 bytes, stored as 16.
        EXPECT_EQ(package->GetRecordSize(key), 54u + ((image.width * 3u + 3u) & ~3u) * image.height);
    }
    package->Close();
    package->Shutdown();
    // Written again over itself, the package is replaced, not added to.
    const std::string first = Bytes(layout.gameDataDir + kUITextPackage);
    // The package was closed and shut down above, so this run does not write to a file the test
    // still holds open.
    ASSERT_TRUE(nQVSampleGame::WriteUIData(layout));
    EXPECT_EQ(Bytes(layout.gameDataDir + kUITextPackage).size(), first.size());
}

} // namespace
