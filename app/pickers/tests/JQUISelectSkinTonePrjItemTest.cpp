/*
 * Checks the skin tone picker: the order of its list, the swatches and badges in its cells, and
 * the path from a clicked tone to the preview and the new project. The picker takes its first
 * choice from the mannequin's tone if that tone is listed, so a test that needs a choice at the
 * start sets the tone before entering. Later choices come from clicks on cells. They survive a
 * change of age, but a catalog message builds the list and the choice anew.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/pickers/JQUISelectSkinTonePrjItem.h"
#include "app/pickers/tests/JQPickerTestHost.h"
#include "app/projects/JQProjectSkinTone.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/tools/QVSampleEditorContent.h"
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

cQVLID C(uint32_t number) {
    return cQVLID(nQVSampleGame::kCharacterGroup, 0, 0, number);
}

class SkinToneTest : public PickerHost {
protected:
    cJQUISelectSkinTonePrjItem* EnterPicker() {
        return EnterAs<cJQUISelectSkinTonePrjItem>(cIJQUIController::kUIModeSelectSkinTone);
    }
    // (group, instance) of the listed tones, in order.
    static std::vector<std::pair<uint32_t, uint32_t>> Listed(const cJQUISelectSkinTonePrjItem& picker) {
        // The group is kept beside the instance because the instance alone is not unique: both the
        // editor and the sample group have a tone with instance 3.
        std::vector<std::pair<uint32_t, uint32_t>> listed;
        for (std::size_t position = 0; position < picker.GetEntryCount(); ++position) {
            listed.emplace_back(picker.EntryKey(position).group, picker.EntryKey(position).instance);
        }
        return listed;
    }
    static bool HasSwatch(const cJQUISelectSkinTonePrjItem& picker, std::size_t cell) {
        cIVXWin* window = picker.ThumbnailButtons()[cell]->GetParentWin();
        // A swatch is made of two pictures, children 3 and 4 of the cell window. The first one
        // that is missing or has no image ends the search with false.
        for (uint32_t child : {3u, 4u}) {
            cKJAutoRefCount<cIVXWinBMP> picture;
            cKJAutoRefCount<cIVXBuffer> image;
            if (!window->GetChildAsRecursive(child, cIVXWinBMP::kIID, picture.AsPPVoidParam()) ||
                !picture->GetBMP(cIVXBuffer::kIID, image.AsPPVoidParam()) || image == nullptr) {
                return false;
            }
        }
        return true;
    }
    static bool BadgeShown(const cJQUISelectSkinTonePrjItem& picker, std::size_t cell) {
        cIVXWin* badge = picker.ThumbnailButtons()[cell]->GetParentWin()->GetChildWindowFromIDRecursive(5);
        return badge != nullptr && badge->IsVisible();
    }
};

TEST_F(SkinToneTest, ListsTheBuiltInTonesThenTheBinTones) {
    cJQUISelectSkinTonePrjItem* picker = EnterPicker();
    ASSERT_NE(picker, nullptr);
    const uint32_t editor = nQVSampleGame::kEditorGroup;
    const uint32_t sample = nQVSampleGame::kCharacterGroup;
    // The sample's tone 2 has flag bit 0; its tone 1 (family (2, 0, 0, 0)) is listed once, at its built-in
    // place.
    const std::vector<std::pair<uint32_t, uint32_t>> expected = {
        {editor, 0x01}, {sample, 1}, {editor, 0x03}, {editor, 0x04}, {sample, 3}, {sample, 51}, {sample, 40}};
    EXPECT_EQ(Listed(*picker), expected);
    // The loops below index the buttons without a check of their own, so a shorter vector has to
    // end the test here.
    ASSERT_GE(picker->ThumbnailButtons().size(), 7u);
    // The first four places are the built-in ones. The second of them is filled by the sample's
    // tone 1, and it must have a swatch like the others.
    for (std::size_t cell = 0; cell < 4; ++cell) {
        EXPECT_TRUE(HasSwatch(*picker, cell)) << cell;
        EXPECT_TRUE(ShowsMaskedSwatch(*picker, cell)) << cell;
    }
    for (std::size_t cell = 0; cell < 7; ++cell) {
        // Cell 6 is the sample's tone 40, the last in the list and the one expected to carry a
        // badge.
        EXPECT_EQ(BadgeShown(*picker, cell), cell == 6) << cell;
    }
    // The mannequin's tone is not listed: nothing is chosen.
    EXPECT_EQ(picker->ChosenKey(), cVXPersistResourceKey());
    Paint();
    EXPECT_FALSE(IsEnabled(kCreate));
    vx::testing::ExpectPicture(Picture(0x4403, 400, 100), "skintone_grid", 2);
}

TEST_F(SkinToneTest, TheMannequinsToneIsChosenFromTheStart) {
    // This must come before EnterPicker, which builds the picker and with it the first choice.
    controller->SetMannequinTone(cQVLID(2, 0, 0, 0));
    cJQUISelectSkinTonePrjItem* picker = EnterPicker();
    ASSERT_NE(picker, nullptr);
    // Family (2, 0, 0, 0) belongs to the sample's tone 1, which is listed at position 1, after the
    // editor's first tone.
    EXPECT_EQ(picker->ChosenKey(), picker->EntryKey(1));
    const std::vector<bool> states = CellStates(*picker);
    for (std::size_t cell = 0; cell < states.size(); ++cell) {
        EXPECT_EQ(states[cell], cell == 1) << cell;
    }
    Paint();
    EXPECT_TRUE(IsEnabled(kCreate));
}

TEST_F(SkinToneTest, AClickDressesThePreviewAndTheProjectTakesItsAgeAndGender) {
    cJQUISelectSkinTonePrjItem* picker = EnterPicker();
    ASSERT_NE(picker, nullptr);
    tFaceSystem face;
    ASSERT_NE(face, nullptr);
    // Cell 4 is the sample's tone 3. The editor's tone at cell 2 has instance 3 too, so the
    // instance check below cannot tell them apart; the skin colour C(3) does.
    ASSERT_TRUE(Click(kCell | 4));
    EXPECT_EQ(picker->ChosenKey().instance, 3u);
    EXPECT_EQ(Preview()->SkinColor(), C(3));
    EXPECT_TRUE(face->OverlayOperation(FACEAGE(8), FACEGENDER(1), kDefaultEyes));
    EXPECT_TRUE(CellStates(*picker)[4]);

    // An age change keeps the list and the choice.
    controller->SetAgeGender(2, 1, false);
    cVXPersistResourceKey skeleton;
    // The expected skeleton key is made from its scene graph name, so the test does not depend on
    // the hashed numbers.
    nKJSceneGraph::CreateKeyFromName(&skeleton, "cuskel_cres", 0, nullptr);
    EXPECT_EQ(Preview()->SkeletonKey(), skeleton);
    EXPECT_FLOAT_EQ(Preview()->Stretch(), 1.0F);
    EXPECT_EQ(picker->GetEntryCount(), 7u);
    EXPECT_EQ(picker->ChosenKey().instance, 3u);
    // Back to age 8 before the project is created, as the template age checked below is the
    // mannequin's age at that moment.
    controller->SetAgeGender(8, 1, false);

    // With no project set, the one read after the click must be new.
    controller->SetCurrentProject(nullptr);
    ASSERT_TRUE(Click(kCreate));
    cKJAutoRefCount<cIJQProjectSkinTone> project;
    ASSERT_NE(controller->GetCurrentProject(), nullptr);
    ASSERT_TRUE(
        controller->GetCurrentProject()->QueryInterface(cIJQProjectSkinTone::kIID, project.AsPPVoidParam()));
    ASSERT_NE(project->Template(), nullptr);
    EXPECT_EQ(project->Template()->FamilyId(), C(3));
    EXPECT_EQ(project->Fitness(), 0u);
    EXPECT_EQ(project->TemplateAge(), 8u);
    EXPECT_EQ(project->TemplateGender(), 1u);
    EXPECT_EQ(project->SwatchKey(), cVXPersistResourceKey(0x856DDBAC, 0x499DB772, 0xC9877050, 0));
    EXPECT_EQ(controller->RequestedMode(), cIJQUIController::kUIModeExportProject);

    // New content lists again: the mannequin's tone is not listed, so nothing stays chosen.
    cVXMessage message;
    // The message goes straight to the picker, with no new package behind it: listing again is
    // enough to drop the clicked choice.
    message.mType = cJQPickerFrame::kCatalogsChangedMessage;
    picker->DoMessage(message);
    EXPECT_EQ(picker->ChosenKey(), cVXPersistResourceKey());
}

} // namespace
} // namespace nPendra::pickerstest
