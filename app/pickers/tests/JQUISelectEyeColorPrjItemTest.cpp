/*
 * Drives the eye colour picker and checks its list, its swatches and what a click does to the
 * mannequin. Entering the screen makes the preview and fills the list, so unlike the clothing
 * tests no category has to be pressed first. A click on a cell sets the choice and the preview's
 * eyes at once, while the create button follows at the next paint. The worn colour is checked
 * twice, in the preview's data and through the face system.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "app/pickers/JQUISelectEyeColorPrjItem.h"
#include "app/pickers/tests/JQPickerTestHost.h"
#include "app/projects/JQProjectEyeColor.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "framework/KJSysServPtr.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXPictureCheck.h"
#include "ui/controls/VXWinCtrlInterfaces.h"

namespace nPendra::pickerstest {
namespace {

using nQVMKRCore::cIQVMKRFaceSystem;
using tFaceSystem =
    cKJSysServPtr<cIQVMKRFaceSystem, cIQVMKRFaceSystem::kIID, nQVMKRCore::cQVMKRFaceSystem::kServiceID>;

constexpr uint32_t kCreate = 0x4E00;
constexpr uint32_t kCell = 0xF0000000;
constexpr const char* kDefaultEyes = "e43f3360-3a08-4755-8b83-a0d37a6c424b";

// Family id of a sample item. The number matches the instance in the item's key, so the cell with
// instance 59 belongs to family C(59).
cQVLID C(uint32_t number) {
    return cQVLID(nQVSampleGame::kCharacterGroup, 0, 0, number);
}

class EyeColorTest : public PickerHost {
protected:
    cJQUISelectEyeColorPrjItem* EnterPicker() {
        return EnterAs<cJQUISelectEyeColorPrjItem>(cIJQUIController::kUIModeSelectEyeColor);
    }
    static std::vector<uint32_t> Listed(const cJQUISelectEyeColorPrjItem& picker) {
        std::vector<uint32_t> instances;
        for (std::size_t position = 0; position < picker.GetEntryCount(); ++position) {
            instances.push_back(picker.EntryKey(position).instance);
        }
        return instances;
    }
    bool Wears(const cQVLID& family) {
        tFaceSystem face;
        // The null checks come first, so a missing service or preview gives false and is not
        // dereferenced. The overlay is looked up for the age and gender that the preview has now,
        // so the answer follows an age change.
        return face != nullptr && Preview() != nullptr &&
               face->OverlayOperation(FACEAGE(Preview()->Age()), FACEGENDER(Preview()->Gender()),
                                      family.ToString().c_str());
    }
    // Whether both bitmaps of the cell (the mask and the picture) hold an image.
    static bool HasSwatch(const cJQUISelectEyeColorPrjItem& picker, std::size_t cell) {
        cIVXWin* window = picker.ThumbnailButtons()[cell]->GetParentWin();
        for (uint32_t child : {3u, 4u}) {
            // Declared inside the loop, so each bitmap starts with empty holders and an image
            // found for the first child cannot pass for the second.
            cKJAutoRefCount<cIVXWinBMP> picture;
            cKJAutoRefCount<cIVXBuffer> image;
            if (!window->GetChildAsRecursive(child, cIVXWinBMP::kIID, picture.AsPPVoidParam()) ||
                !picture->GetBMP(cIVXBuffer::kIID, image.AsPPVoidParam()) || image == nullptr) {
                return false;
            }
        }
        return true;
    }
};

TEST_F(EyeColorTest, MakesTheMannequinAndListsTheColoursForEveryTone) {
    // Nothing has made a preview yet, so the one found after entering comes from the picker.
    ASSERT_EQ(Preview(), nullptr);
    cJQUISelectEyeColorPrjItem* picker = EnterPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_NE(Preview(), nullptr);
    EXPECT_EQ(Preview()->Age(), 8);
    EXPECT_EQ(Preview()->Gender(), 1);
    EXPECT_EQ(Preview()->EyeColor().ToString(), kDefaultEyes);
    // 70 is made for one skin tone; the second fragment of 21 lists nothing new.
    EXPECT_EQ(Listed(*picker), (std::vector<uint32_t>{21, 22, 58, 59}));
    EXPECT_TRUE(HasSwatch(*picker, 0));
    // The second entry, 22, is listed although it has no swatch: a missing picture does not keep a
    // colour out of the list.
    EXPECT_FALSE(HasSwatch(*picker, 1));
    EXPECT_TRUE(HasSwatch(*picker, 3));
    EXPECT_TRUE(ShowsMaskedSwatch(*picker, 0));
    EXPECT_TRUE(ShowsMaskedSwatch(*picker, 3));
    Paint();
    EXPECT_FALSE(IsEnabled(kCreate));
    for (bool on : CellStates(*picker)) {
        EXPECT_FALSE(on);
    }
    vx::testing::ExpectPicture(Picture(0x4503, 336, 100), "eyecolor_grid", 2);
}

TEST_F(EyeColorTest, AClickPutsTheColourOnTheEyesAndResetsASkinOfAnotherTone) {
    cJQUISelectEyeColorPrjItem* picker = EnterPicker();
    ASSERT_NE(picker, nullptr);
    Paint();
    // Both counts are taken before the click, so the checks below measure what the click adds.
    const int fades = controller->fades;
    const size_t updates = controller->previewUpdates.size();
    // The fourth cell, which holds 59, the last entry of the list {21, 22, 58, 59}.
    ASSERT_TRUE(Click(kCell | 3));
    EXPECT_EQ(picker->ChosenKey().instance, 59u);
    std::vector<bool> states = CellStates(*picker);
    for (std::size_t cell = 0; cell < states.size(); ++cell) {
        EXPECT_EQ(states[cell], cell == 3) << cell;
    }
    EXPECT_FALSE(IsEnabled(kCreate));
    Paint();
    EXPECT_TRUE(IsEnabled(kCreate));
    EXPECT_EQ(Preview()->EyeColor(), C(59));
    EXPECT_TRUE(Wears(C(59)));
    EXPECT_EQ(controller->fades, fades + 1);
    // A new eye colour fades the view but sends no preview update; that comes with the change of
    // skin below.
    EXPECT_EQ(controller->previewUpdates.size(), updates);

    // The same cell is clicked again, so the eye colour stays. The mannequin's tone is now C(3)
    // and the preview's skin is not, so this click resets the skin and sends the one update that
    // the first click did not need.
    controller->SetMannequinTone(C(3));
    ASSERT_TRUE(Click(kCell | 3));
    EXPECT_EQ(Preview()->SkinColor(), C(3));
    EXPECT_EQ(controller->previewUpdates.size(), updates + 1);
    const nQVMKRCore::tResourceKeyList* face = Preview()->GetEntryList(2, 0x080);
    EXPECT_TRUE(face != nullptr && !face->empty()) << "the naked entries were not set up";

    // Cleared first, so that the project read below is the one made by the click.
    controller->SetCurrentProject(nullptr);
    ASSERT_TRUE(Click(kCreate));
    cKJAutoRefCount<cIJQProjectEyeColor> project;
    ASSERT_NE(controller->GetCurrentProject(), nullptr);
    ASSERT_TRUE(
        controller->GetCurrentProject()->QueryInterface(cIJQProjectEyeColor::kIID, project.AsPPVoidParam()));
    ASSERT_NE(project->Template(), nullptr);
    EXPECT_EQ(project->Template()->FamilyId(), C(59));
    EXPECT_EQ(project->SwatchKey(), cVXPersistResourceKey(0x856DDBAC, 0x499DB772, 0xC9877050, 0));
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeExportProject);
}

// In contrast to the clothing picker, an age change keeps the choice here, since the same colours
// stay listed on the page. A message about changed catalogs does drop it.
TEST_F(EyeColorTest, AnAgeChangeKeepsThePageAndTheChoiceAndNewContentDropsIt) {
    cJQUISelectEyeColorPrjItem* picker = EnterPicker();
    ASSERT_NE(picker, nullptr);
    ASSERT_TRUE(Click(kCell | 3));
    controller->SetAgeGender(4, 1, false);
    cVXPersistResourceKey skeleton;
    nKJSceneGraph::CreateKeyFromName(&skeleton, "auskel_cres", 0, nullptr);
    EXPECT_EQ(Preview()->SkeletonKey(), skeleton);
    // Age 4 uses the skeleton of age 8, scaled to 0.94.
    EXPECT_FLOAT_EQ(Preview()->Stretch(), 0.94F);
    EXPECT_EQ(picker->PageStart(), 0u);
    EXPECT_EQ(picker->ChosenKey().instance, 59u);
    EXPECT_TRUE(CellStates(*picker)[3]);

    cVXMessage message;
    message.mType = cJQPickerFrame::kCatalogsChangedMessage;
    picker->DoMessage(message);
    // A default key stands for no choice.
    EXPECT_EQ(picker->ChosenKey(), cVXPersistResourceKey());
    for (bool on : CellStates(*picker)) {
        EXPECT_FALSE(on);
    }
}

} // namespace
} // namespace nPendra::pickerstest
