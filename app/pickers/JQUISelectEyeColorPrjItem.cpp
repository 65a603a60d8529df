/*
 * Handles the eye-colour screen's controls, its neighbouring pickers, project creation and changes
 * of age or gender. SetupControls puts the shared editor controls into this screen's state,
 * OnPickerCommand leaves for the skin tone or hair screen, and OnCreateProject takes mChosen to
 * the export screen. A catalog change lists the colours again, while a new age or gender alters
 * the preview and keeps the list.
 */
#include "app/pickers/JQUISelectEyeColorPrjItem.h"

#include "app/core/JQUIController.h"
#include "app/pickers/internal/JQPickerSupport.h"
#include "app/projects/JQProjectEyeColor.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "framework/VXCOM.h"

namespace nPendra {

namespace {

using namespace nPickers;

constexpr tPickerLayout kLayout{0xEECA0013, 0x4503, 0x4501, 0x4502, 0x4504, 0x4101, 2, false};
// 0xFFFFFFFF less 0x20 is 0xFFFFFFDF, so the bit of value 32 is the one left out.
constexpr uint32_t kPartsButHair = 0xFFFFFFDF;
constexpr uint32_t kSkinToneButton = 0x4211;
constexpr uint32_t kEyeColorButton = 0x4212;
constexpr uint32_t kHairButton = 0x4213;

} // namespace

cJQUISelectEyeColorPrjItem::cJQUISelectEyeColorPrjItem() : cJQSwatchPicker(kLayout) {}

// The controls are set outright, not toggled, so the result does not depend on the state another
// screen left them in.
void cJQUISelectEyeColorPrjItem::SetupControls() {
    Show(0x4001, true);
    Show(0x4100, true);
    Show(0x4101, true);
    Press(0x4101, true);
    for (uint32_t id : {0x4102u, 0x4103u, 0x4104u, 0x4105u}) {
        Show(id, false);
    }
    Show(0x4200, true);
    Show(0x4210, true);
    for (uint32_t id : {0x4220u, 0x4230u, 0x4240u}) {
        Show(id, false);
    }
    Press(kSkinToneButton, false);
    Press(kEyeColorButton, true);
    Press(kHairButton, false);
    Show(0x4300, true);
    Show(0x4500, true);
    Show(0x4C00, false);
    Show(0x4505, false);
    Show(kCreateButton, true);
    Show(0x4504, false);
    if (GetUIController() != nullptr) {
        GetUIController()->UpdateIndicators();
    }
}

// GetEntries must come first, since it replaces the list from which the thumbnails are drawn. It
// drops the choice too.
void cJQUISelectEyeColorPrjItem::OnCatalogsChanged() {
    GetEntries();
    UpdateThumbnails();
}

// A click on the eye-colour button must not release it, so it is pressed back. The other two
// buttons count as handled even without a controller.
bool cJQUISelectEyeColorPrjItem::OnPickerCommand(uint32_t id) {
    if (id == kEyeColorButton) {
        Press(kEyeColorButton, true);
        return true;
    }
    if (id == kSkinToneButton || id == kHairButton) {
        if (GetUIController() != nullptr) {
            GetUIController()->SetUIMode(id == kSkinToneButton ? cIJQUIController::kUIModeSelectSkinTone
                                                               : cIJQUIController::kUIModeSelectHair);
        }
        return true;
    }
    return false;
}

// Without a controller, a choice or a project object nothing changes. The template and swatch key
// are set before the mode switch, so the export screen starts with a filled project.
void cJQUISelectEyeColorPrjItem::OnCreateProject() {
    cIJQUIController* controller = GetUIController();
    cIVXCOM* com = VXCOM();
    cKJAutoRefCount<cIJQProjectEyeColor> project;
    if (controller == nullptr || mChosen == nullptr || com == nullptr ||
        !com->GetClassObject(cJQProjectEyeColor::kCLSID, cIJQProjectEyeColor::kIID,
                             project.AsPPVoidParam()) ||
        project == nullptr) {
        return;
    }
    controller->SetCurrentProject(project);
    project->SetTemplate(mChosen);
    project->SetSwatchKey(cVXPersistResourceKey(kSwatchType, kSwatchGroup, kSwatchInstance, 0));
    controller->SetUIMode(cIJQUIController::kUIModeExportProject);
}

void cJQUISelectEyeColorPrjItem::AgeGenderChanged(uint32_t age, uint32_t gender, uint32_t, uint32_t) {
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    if (preview == nullptr) {
        return;
    }
    // Must be read before SetAge, after which the ages would match. The skeleton follows age
    // alone: going from 8 to 16 sets it, while a change of gender at age 8 skips it but still
    // redoes the hair and clothes.
    const bool ageChanged = age != preview->Age();
    if (ageChanged) {
        SetSkeletonForAge(*preview, age);
    }
    if (ageChanged || gender != preview->Gender()) {
        preview->SetAge(age);
        preview->SetGender(gender);
        const cQVLID hair =
            GetValidHairColorForAgeGender(uint8_t(age), uint8_t(gender), preview->HairColor());
        preview->SetHairColor(hair);
        ApplyHairColor(preview, FACEAGE(uint16_t(age)), FACEGENDER(uint16_t(gender)), hair);
        if (const auto skins =
                nSupport::Service<nQVMKRCore::cIQVSkinCatalog>(nQVMKRCore::cQVSkinCatalog::kServiceID)) {
            const uint32_t naked = skins->GetNakedCategory();
            for (uint32_t value : skins->GetCategoryValues()) {
                if (value == naked) {
                    continue;
                }
                preview->ClearEntries(4, uint16_t(value));
                preview->ClearEntries(16, uint16_t(value));
                preview->ClearEntries(8, uint16_t(value));
            }
        }
        preview->SetValidParts(kPartsButHair);
        preview->Randomize(4, 0);
        // Holds a reference through the merge, since Preview() gave a plain pointer.
        cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> held(preview);
        GetUIController()->MergeWithPreviewKivo(held);
        GetUIController()->UpdateIndicators();
    }
    // Reached even when neither value changed. The list needs no new fetch because GetEntries does
    // not filter by age or gender.
    UpdateThumbnails();
    UpdateCamera();
}

} // namespace nPendra
