// The road of a character across the two programs on one sample installation: the sample character packed
// in the real Morphery from the package-character screen into an archive on the desktop, which names the
// installed game's version as the product it needs; then that archive installed by the real Parcelor,
// clicked through its confirmation and success windows, which puts the character's package into the game's
// downloads and the user's content registry.
// Every input a real X event into the program's window. Run under xvfb-run -a.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/screens/tests/road/JQProgramRoad.h"
#include "family/common/QVArchiveReader.h"
#include "framework/KJAutoRefCount.h"
#include "installer/InstallerWindows.h"
#include "installer/tools/ui/ParcelorUIPackage.h"
#include "text/KJString.h"

namespace nPendra::roadtest {
namespace {

using nQVSampleGame::kFilteredNameDialogScript;
using nQVSampleGame::kPackagedMessageScript;
using nQVSampleGame::kPackageScreenScript;

using namespace nPackageRoad;

// The sample game's product, as its content registry gives it.
constexpr const char* kGameVersion = "1.0.0";

class InstalledCharacterRoad : public ProgramRoad {
protected:
    std::string UserData() const { return driver->Documents() + "/VE Rovev/The Kivos 2/"; }

    // Until the installer's log (its standard error) says that the window of `script` is shown, at most 60 s;
    // then a moment for it to be painted.
    bool InstallerShows(uint32_t script) {
        char line[64];
        std::snprintf(line, sizeof line, "window 0x%08X shown", unsigned(script));
        for (const auto end = ProgramDriver::Clock::now() + std::chrono::seconds(60);
             ProgramDriver::Clock::now() < end;) {
            if (driver->ErrorText().find(line) != std::string::npos) {
                std::this_thread::sleep_for(std::chrono::milliseconds(700));
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        return false;
    }
    void ClickInstaller(const cKJRect& area) {
        ASSERT_TRUE(driver->Click((area.left + area.right) / 2, (area.top + area.bottom) / 2));
    }
};

TEST_F(InstalledCharacterRoad, TheCharacterPackedInMorpheryIsInstalledByParcelorIntoTheDownloads) {
    // A fresh home has no desktop folder: the packaging makes it.
    std::filesystem::remove_all(Desktop());
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    // Build, the package-character screen, the sample character, the name dialog.
    Click(0, nQVSampleGame::kFrameBuildButtonID);
    Step("build");
    Click(nQVSampleGame::kBuildScreenScript, kPackageButton);
    Step("package-screen");
    Click(layout->CellCentre(kPackageScreenScript, kCharacterGrid, nQVSampleGame::kCharacterCellScript,
                             kCellButton));
    Step("package-chosen", false);
    Click(kPackageScreenScript, kPackCharacter);
    Step("name-dialog");
    Click(layout->DialogCentre(kFilteredNameDialogScript, kNameField, kOverScreen));
    ASSERT_TRUE(driver->Type("Road check"));
    Step("name-typed");
    Click(layout->DialogCentre(kFilteredNameDialogScript, kDescriptionField, kOverScreen));
    ASSERT_TRUE(driver->Type("The sample character on the road"));
    Step("named");
    ClickInDialog(kFilteredNameDialogScript, nQVSampleGame::kDialogYesOKID, kOverScreen);
    const std::string archive = Desktop() + "Road check.Kivos2Pack";
    for (const auto end = ProgramDriver::Clock::now() + std::chrono::seconds(60);
         !std::filesystem::exists(archive) && ProgramDriver::Clock::now() < end;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    Step("packaged");
    ClickInDialog(kPackagedMessageScript, nQVSampleGame::kDialogYesOKID, kOverScreen);
    Step("package-screen-again");
    ASSERT_NO_FATAL_FAILURE(QuitThroughTheQuestion());

    // The archive needs the installed game and holds the character's package first.
    ASSERT_TRUE(std::filesystem::is_regular_file(archive)) << driver->ErrorText();
    cKJAutoRefCount<cQVArchiveReader> reader(new cQVArchiveReader());
    ASSERT_TRUE(reader->SetArchivePath(cKJString(archive.c_str())));
    uint32_t products = 0;
    ASSERT_TRUE(reader->GetRequiredProductCount(products));
    ASSERT_EQ(products, 1u);
    cKJString product("");
    ASSERT_TRUE(reader->GetRequiredProductInfo(0, product));
    EXPECT_STREQ(product.ToChar(), kGameVersion);
    uint32_t count = 0;
    ASSERT_TRUE(reader->GetPackageFileCount(count));
    ASSERT_GE(count, 1u);
    const std::string character = driver->Home() + "/character.package";
    ASSERT_TRUE(reader->ExtractPackage(0, cKJString(character.c_str())));
    reader = nullptr;
    const std::vector<std::string> before = FilesBelow(UserData() + "Downloads", ".package");
    for (const std::string& path : before) {
        EXPECT_FALSE(SameBytes(path, character)) << path << " is there before the installation";
    }

    // Parcelor on the same installation: the confirmation, Install, the success window, Close.
    ASSERT_TRUE(driver->StartProgram(VX_PARCELOR_PROGRAM, {archive})) << driver->ErrorText();
    ASSERT_TRUE(InstallerShows(nInstallerWindows::kConfirmScript))
        << "no confirmation window; the installer said:\n"
        << driver->ErrorText();
    ClickInstaller(nParcelorUI::kInstallButtonArea);
    ASSERT_TRUE(InstallerShows(nInstallerWindows::kSuccessScript))
        << "no success window; the installer said:\n"
        << driver->ErrorText();
    ClickInstaller(nParcelorUI::kCloseButtonArea);
    EXPECT_EQ(driver->WaitForExit(std::chrono::seconds(30)), 0) << driver->ErrorText();
    for (const char* report : {"ERROR: AddressSanitizer", "runtime error:", "ERROR: LeakSanitizer"}) {
        EXPECT_EQ(driver->ErrorText().find(report), std::string::npos) << driver->ErrorText();
    }

    // The character's package is in the game's downloads, as a new file.
    std::vector<std::string> installed;
    for (const std::string& path : FilesBelow(UserData() + "Downloads", ".package")) {
        if (SameBytes(path, character)) {
            installed.push_back(path);
        }
    }
    ASSERT_EQ(installed.size(), 1u) << driver->ErrorText();
    EXPECT_EQ(std::find(before.begin(), before.end(), installed.front()), before.end());
}

} // namespace
} // namespace nPendra::roadtest
