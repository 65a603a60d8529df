/*
 * Tests the screen that picks the mannequin's skin tone: which tones it lists, which one it
 * selects on entry, and what its buttons do to the controller's tone. The fixture adds a bin with
 * two more tone entries and keeps the controller's tone so that it can be put back. Pressing a
 * cell changes only the selection and the preview; the controller takes the tone on OK. The last
 * test needs no program and checks how a thumbnail's size is chosen.
 */
#include <gtest/gtest.h>

#include <vector>

#include "app/screens/JQUIMannequinBin.h"
#include "app/screens/tests/program/JQPackageKivoHost.h"
#include "family/charcore/skins/QVSkinEntry.h"

namespace nPendra::screenstest {
namespace {

using Mannequin = cJQUIMannequinBin;

const cQVLID kStandardFirst(0xB9A94827, 0x7544450C, 0xA8F46F64, 0x3AE89A71);
const cQVLID kStandardTwo(2, 0, 0, 0);
// The sample catalog's tones 2 (the first standard one), 1 (the standard 2) and 3 (no standard one).
cVXPersistResourceKey ToneKey(uint32_t number) {
    return cVXPersistResourceKey(nQVMKRCore::kSkinToneResourceType, nQVSampleGame::kCharacterGroup, number,
                                 0);
}

class MannequinBinTest : public PackageKivoTest {
protected:
    void SetUp() override {
        PackageKivoTest::SetUp();
        // A fatal failure in the base SetUp ends only that function, so this one has to stop by
        // itself before it uses the host's objects.
        if (HasFatalFailure()) {
            return;
        }
        // A skin-tone bin naming tone 3 and, again, tone 2.
        const cKJAutoRefCount<cIVXPersistDBSegment> package = saved->Package("Downloads/", "ToneBin");
        toneBin = saved->Bin(package, 0x70, Mannequin::kToneBinType);
        ASSERT_NE(toneBin, nullptr);
        ASSERT_TRUE(saved->AddFragment(ToneKey(3), package, toneBin));
        ASSERT_TRUE(saved->AddFragment(ToneKey(2), package, toneBin));
        startTone = controller->GetMannequinTone();
    }
    void TearDown() override {
        // TearDown runs even when SetUp failed, so there may be no controller. The tone is put
        // back before the base class takes its own parts down.
        if (controller != nullptr) {
            controller->SetMannequinTone(startTone);
        }
        PackageKivoTest::TearDown();
    }
    // The bin entered from the parts menu.
    Mannequin* EnterMannequin() {
        // Entering from the parts menu each time fixes the mode the screen returns to.
        Enter(cIJQUIController::kUIModeParts);
        return dynamic_cast<Mannequin*>(Enter(cIJQUIController::kUIModeMannequinBin));
    }
    static std::vector<cQVLID> Families(Mannequin* screen) {
        std::vector<cQVLID> ids;
        for (const auto& tone : screen->Tones()) {
            ids.push_back(tone->FamilyId());
        }
        return ids;
    }

    cKJAutoRefCount<nQVMKRCore::cIQVBinInfo> toneBin;
    cQVLID startTone;
};

TEST_F(MannequinBinTest, ListsTheStandardTonesThenTheBinTonesEachOnce) {
    controller->SetMannequinTone(kStandardTwo);
    Mannequin* screen = EnterMannequin();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->ReturnMode(), cIJQUIController::kUIModeParts) << "it goes back where it came from";
    // The bin names tones 3 and 2, but tone 2 is already there as the first standard one, so only
    // tone 3 is added. Having no standard family, it goes by an ID made of its group and number.
    EXPECT_EQ(Families(screen), (std::vector<cQVLID>{kStandardFirst, kStandardTwo,
                                                     cQVLID(nQVSampleGame::kCharacterGroup, 0, 0, 3)}));
    ASSERT_NE(screen->SelectedTone(), nullptr);
    EXPECT_EQ(screen->SelectedTone()->FamilyId(), kStandardTwo) << "the controller's tone is selected";
    // No cell is reserved here: cell k shows tone k, so the second standard tone is in cell 1.
    EXPECT_TRUE(cJQThumbnailGrid::IsToggledOn(screen->Grid().Buttons()[1]));
    ASSERT_NE(controller->GetPreviewKivo(), nullptr);
    EXPECT_EQ(controller->GetPreviewKivo()->SkinColor(), kStandardTwo) << "the mannequin wears it";
    EXPECT_EQ(screen->QueuedThumbnails(), 3u);
    EXPECT_FALSE(Control(Mannequin::kScrollBarID)->IsVisible()) << "every tone fits on one page";

    // OK keeps a clicked tone.
    ASSERT_TRUE(Press(Mannequin::kFirstCellID + 2));
    EXPECT_EQ(controller->GetPreviewKivo()->SkinColor(), cQVLID(nQVSampleGame::kCharacterGroup, 0, 0, 3));
    ASSERT_TRUE(Press(Mannequin::kOKID));
    EXPECT_EQ(controller->GetMannequinTone(), cQVLID(nQVSampleGame::kCharacterGroup, 0, 0, 3));
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeParts);
}

TEST_F(MannequinBinTest, CancelAndAToneTheListLacksKeepTheControllersTone) {
    // No listed tone has this ID, so nothing is selected on entry.
    const cQVLID unknown(9, 9, 9, 9);
    controller->SetMannequinTone(unknown);
    Mannequin* screen = EnterMannequin();
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->SelectedTone(), nullptr);
    ASSERT_TRUE(Press(Mannequin::kOKID));
    EXPECT_EQ(controller->GetMannequinTone(), unknown) << "OK without a selection keeps the tone";

    controller->SetMannequinTone(kStandardTwo);
    screen = EnterMannequin();
    ASSERT_NE(screen, nullptr);
    // Cell 1 is selected on entry. After two more clicks only the last one, cell 2, may be on.
    ASSERT_TRUE(Press(Mannequin::kFirstCellID + 0));
    ASSERT_TRUE(Press(Mannequin::kFirstCellID + 2));
    EXPECT_TRUE(cJQThumbnailGrid::IsToggledOn(screen->Grid().Buttons()[2]));
    EXPECT_FALSE(cJQThumbnailGrid::IsToggledOn(screen->Grid().Buttons()[1]));
    ASSERT_TRUE(Press(Mannequin::kCancelID));
    EXPECT_EQ(controller->GetMannequinTone(), kStandardTwo) << "Cancel keeps the tone";
}

TEST(MannequinThumbnails, TheMaskGivesTheThumbnailSize) {
    // The longer side decides: 100 gives 256 whether it is the width or the height, while 99 by 99
    // still gives 128.
    EXPECT_EQ(nProjectScreens::cJQThumbnailQueue::ThumbnailSide(100, 60), 256);
    EXPECT_EQ(nProjectScreens::cJQThumbnailQueue::ThumbnailSide(99, 99), 128);
    EXPECT_EQ(nProjectScreens::cJQThumbnailQueue::ThumbnailSide(60, 100), 256);
}

} // namespace
} // namespace nPendra::screenstest
