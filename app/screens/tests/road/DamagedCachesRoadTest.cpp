// The character road's first steps in the real program on a run home whose user bins package
// ("Collections/CustomCollections.package") was damaged between two runs: the character bin lists the
// saved character as on a sound home, and the damaged package is kept beside the one made anew.
// Every input a real X event into Morphery's window, every step a settled capture.
// Run under xvfb-run -a.

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/screens/tests/road/JQProgramRoad.h"
#include "testing/VXTestFiles.h"

namespace nPendra::roadtest {
namespace {

constexpr uint32_t kBinButton = 0xD003;
constexpr const char* kUserBinsPackage = "CustomCollections.package";

class DamagedCachesRoad : public ProgramRoad {
protected:
    // From the main menu through Build to the character bin, which shows as reviewed.
    void CharacterBin(const std::string& run) {
        Click(0, nQVSampleGame::kFrameBuildButtonID);
        Step("build-" + run);
        Click(nQVSampleGame::kBuildScreenScript, kBinButton);
        Expect(Halved(Step("character-bin-" + run)), "character_bin", kRendered);
    }
    // The user bins package of the run home; empty when there is none.
    std::string UserBinsPackage() const {
        const std::vector<std::string> found = FilesBelow(driver->Documents(), kUserBinsPackage);
        return found.size() == 1 ? found.front() : std::string();
    }
};

TEST_F(DamagedCachesRoad, TheCharacterBinListsTheSavedCharacterWhenItsBinsPackageWasCutToHalf) {
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(CharacterBin("first"));
    ASSERT_NO_FATAL_FAILURE(QuitThroughTheQuestion());
    const std::string package = UserBinsPackage();
    ASSERT_FALSE(package.empty()) << "the first run made no " << kUserBinsPackage;

    // The image-generation cache goes too, so that the second run draws the character as the first did
    // rather than from its stored picture, which is compressed with loss.
    const std::vector<std::string> imageCache = FilesBelow(driver->Documents(), "cigen.package");
    ASSERT_EQ(imageCache.size(), 1u);
    ASSERT_TRUE(std::filesystem::remove(imageCache.front()));
    vx::testing::DamageFile(package, vx::testing::tFileDamage::kCutToHalf);
    const std::vector<uint8_t> damaged = vx::testing::ReadFileBytes(package);
    ASSERT_NO_FATAL_FAILURE(StartProgram());
    ASSERT_NO_FATAL_FAILURE(CharacterBin("after-damage"));
    ASSERT_NO_FATAL_FAILURE(QuitThroughTheQuestion());

    EXPECT_EQ(vx::testing::ReadFileBytes(package + ".corrupt"), damaged);
    EXPECT_GT(vx::testing::ReadFileBytes(package).size(), damaged.size()) << "the package made anew";
}

} // namespace
} // namespace nPendra::roadtest
