#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/screens/previews/JQUIPreviewAccessoriesPrj.h"
#include "app/screens/previews/JQUIPreviewClothingPrj.h"
#include "app/projects/JQProjectSkinTone.h"
#include "app/screens/previews/JQUIPreviewEyeColorPrj.h"
#include "app/screens/previews/JQUIPreviewFullFacePrj.h"
#include "app/projects/JQProjectTextureOverlay.h"
#include "app/screens/previews/JQUIPreviewHairPrj.h"
#include "app/projects/JQProjectHair.h"
#include "app/screens/previews/JQUIPreviewSkinTonePrj.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "app/screens/tests/program/JQPreviewTestSupport.h"
#include "testing/VXPictureCheck.h"

namespace nPendra::screenstest {
namespace {

class PreviewPictureTest : public PreviewHost {
protected:
    // Exports the project, edits its files and imports them on the preview screen the export leads to.
    bool ImportEdited(cIJQProject* made, const char* name) {
        const cKJAutoRefCount<cIJQProject> project = ExportedProject(made, name);
        if (project == nullptr || Preview() == nullptr) {
            return false;
        }
        EditFolder(ProjectsFolder() + name + "/");
        DialogRecorder dialogs(cConfirmationDialog::kYesOKButtonID);
        return !HasFatalFailure() && Press(cJQUIPreviewPrj::kImportButtonID) && dialogs.messages.empty();
    }
};

// The face thumbnails are 3D renders: a few pixels may differ between drivers.
constexpr double kRenderAllowedDiffering = 0.01;

TEST_F(PreviewPictureTest, TheClothingPanelAfterAnImport) {
    const cKJAutoRefCount<cJQProjectSkin> skin = ClothingProject();
    ASSERT_NE(skin, nullptr);
    skin->SetCategory(0x011);
    skin->SetOutfit(0x08);
    ASSERT_TRUE(ImportEdited(static_cast<cJQProjectSkin*>(skin), "Picture"));
    ASSERT_NE(dynamic_cast<cJQUIPreviewClothingPrj*>(Screen()), nullptr);
    const vx::testing::BackBufferPicture picture = Picture(cJQUIPreviewClothingPrj::kGroupID);
    ASSERT_GT(picture.width, 0u);
    vx::testing::ExpectPicture(picture, "preview_clothing_imported");
}

TEST_F(PreviewPictureTest, TheEyeColourPanelAfterAnImport) {
    const auto eyes = EyeColorProject();
    ASSERT_NE(eyes, nullptr);
    ASSERT_TRUE(ImportEdited(static_cast<cJQProjectEyeColor*>(eyes), "Eyes"));
    ASSERT_NE(dynamic_cast<cJQUIPreviewEyeColorPrj*>(Screen()), nullptr);
    const vx::testing::BackBufferPicture picture = Picture(cJQUIPreviewEyeColorPrj::kGroupID);
    ASSERT_GT(picture.width, 0u);
    vx::testing::ExpectPicture(picture, "preview_eye_colour_imported");
}

TEST_F(PreviewPictureTest, TheSkinTonePanelAfterAnImport) {
    cKJSysServPtr<nQVMKRCore::cIQVSkinCatalog, nQVMKRCore::cIQVSkinCatalog::kIID,
                  nQVMKRCore::cQVSkinCatalog::kServiceID>
        catalog;
    ASSERT_NE(catalog, nullptr);
    ivector<const nQVMKRCore::cIQVSkinToneEntry*> found;
    catalog->QuerySkinTones(&found, 0xFF, 0xFF, 0, 0, nullptr);
    const cVXPersistResourceKey key(nQVMKRCore::kSkinToneResourceType, nQVSampleGame::kCharacterGroup, 51, 0);
    cKJAutoRefCount<cJQProjectSkinTone> tone(new cJQProjectSkinTone());
    for (const nQVMKRCore::cIQVSkinToneEntry* entry : found) {
        if (const_cast<nQVMKRCore::cIQVSkinToneEntry*>(entry)->AsIQVSkinEntryBase()->GetKey() == key) {
            tone->SetTemplate(entry);
        }
    }
    ASSERT_NE(tone->Template(), nullptr);
    tone->SetSwatchKey(
        cVXPersistResourceKey(nQVSampleGame::kSwatchType, nQVSampleGame::kCharacterGroup, 51, 0));
    tone->SetTemplateAge(16);
    tone->SetTemplateGender(2);
    tone->SetProjectType(0xACAE1B3E);
    ASSERT_TRUE(ImportEdited(static_cast<cJQProjectSkinTone*>(tone), "Skin"));
    ASSERT_NE(dynamic_cast<cJQUIPreviewSkinTonePrj*>(Screen()), nullptr);
    const vx::testing::BackBufferPicture picture = Picture(cJQUIPreviewSkinTonePrj::kGroupID);
    ASSERT_GT(picture.width, 0u);
    vx::testing::ExpectPicture(picture, "preview_skin_tone_imported");
}

TEST_F(PreviewPictureTest, TheHairGridsFirstPageAfterAnImport) {
    cKJSysServPtr<nQVMKRCore::cIQVSkinCatalog, nQVMKRCore::cIQVSkinCatalog::kIID,
                  nQVMKRCore::cQVSkinCatalog::kServiceID>
        catalog;
    ASSERT_NE(catalog, nullptr);
    ivector<const nQVMKRCore::cIQVHairToneEntry*> found;
    catalog->QueryHairTones(&found, 0xFF, 0xFF, 0, 0, nullptr);
    const cVXPersistResourceKey key(nQVMKRCore::kHairToneResourceType, nQVSampleGame::kCharacterGroup, 6, 0);
    cKJAutoRefCount<cJQProjectHair> hair(new cJQProjectHair());
    for (const nQVMKRCore::cIQVHairToneEntry* entry : found) {
        if (const_cast<nQVMKRCore::cIQVHairToneEntry*>(entry)->AsIQVSkinEntryBase()->GetKey() == key) {
            hair->SetTemplateTone(entry);
        }
    }
    ASSERT_NE(hair->TemplateTone(), nullptr);
    hair->SetAge(0x08);
    hair->SetGender(0x01);
    hair->SetTemplateFamilyId(cQVLID(0x7f00c001, 0, 0, 13));
    hair->SetProjectType(0xCCAE1B57);
    ASSERT_TRUE(ImportEdited(static_cast<cJQProjectHair*>(hair), "HairPicture"));
    ASSERT_NE(dynamic_cast<cJQUIPreviewHairPrj*>(Screen()), nullptr);
    const vx::testing::BackBufferPicture picture = Picture(cJQUIPreviewHairPrj::kGridID);
    ASSERT_GT(picture.width, 0u);
    // The thumbnails are 3D renders: a few pixels may differ between drivers.
    constexpr double kAllowedDiffering = 0.01;
    vx::testing::ExpectPicture(picture, "preview_hair_first_page", 0, kAllowedDiffering);
}

TEST_F(PreviewPictureTest, TheFullFacePanelsAndTheAccessoriesPanelAfterAnImport) {
    const auto face = OverlayProject(60, 0x6D2CA972);
    ASSERT_NE(face, nullptr);
    face->SetName("Face");
    ASSERT_NE(dynamic_cast<cJQUIPreviewFullFacePrj*>(EnterPreview(
                  static_cast<cJQProjectTextureOverlay*>(face), cIJQUIController::kUIModePreviewFullFace)),
              nullptr);
    const vx::testing::BackBufferPicture thumbnail = Picture(cJQUIPreviewFullFacePrj::kGroupID);
    ASSERT_GT(thumbnail.width, 0u);
    vx::testing::ExpectPicture(thumbnail, "preview_full_face_thumbnail", 0, kRenderAllowedDiffering);
    const vx::testing::BackBufferPicture panel = Picture(cJQUIPreviewFullFacePrj::kAgeGenderGroupID);
    ASSERT_GT(panel.width, 0u);
    vx::testing::ExpectPicture(panel, "preview_full_face_panel");

    const auto accessory = OverlayProject(60, 0xCCAE1B65);
    ASSERT_NE(accessory, nullptr);
    ASSERT_TRUE(ImportEdited(static_cast<cJQProjectTextureOverlay*>(accessory), "Accessory"));
    ASSERT_NE(dynamic_cast<cJQUIPreviewAccessoriesPrj*>(Screen()), nullptr);
    const vx::testing::BackBufferPicture accessories = Picture(cJQUIPreviewAccessoriesPrj::kGroupID);
    ASSERT_GT(accessories.width, 0u);
    vx::testing::ExpectPicture(accessories, "preview_accessories_imported", 0, kRenderAllowedDiffering);
}

} // namespace
} // namespace nPendra::screenstest
