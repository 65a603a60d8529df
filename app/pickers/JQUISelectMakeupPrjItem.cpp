/*
 * Sets up the make-up screen's buttons and turns commands, catalog changes and age or gender
 * changes into a new listing, another UI mode or a texture-overlay project. The pressed category
 * button is the state that ties these together: StartListing and OnPickerCommand set it, and
 * GetEntries reads it, so buttons must be settled before entries are listed, and thumbnails are
 * renewed after that. The chosen item is what OnCreateProject hands to the new project.
 */
#include "app/pickers/JQUISelectMakeupPrjItem.h"

#include "app/core/JQUIController.h"
#include "app/pickers/internal/JQPickerSupport.h"
#include "app/projects/JQProjectTextureOverlay.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "framework/VXCOM.h"

namespace nPendra {

namespace {

using namespace nPickers;

constexpr tPickerLayout kLayout{0xEECA0013, 0x4A03, 0x4A01, 0x4A02, 0x4A04, 0x4104, 2, false};
constexpr uint32_t kPartsButHair = 0xFFFFFFDF;
constexpr uint32_t kAllParts = 0xFFFFFFFF;
constexpr uint32_t kMakeupTab = 0x4231;
constexpr uint32_t kSwatchType = 0x856DDBAC;
constexpr uint32_t kSwatchGroup = 0x499DB772;
constexpr uint32_t kSwatchInstance = 0xC9877050;

// The full-face picker's tabs and the modes they lead to.
struct tTab {
    uint32_t id;
    cIJQUIController::eUIModes mode;
};
// Searched by id in OnPickerCommand. The mode numbers don't follow the ids: 0x4234 leads to
// kUIModeSelectFullFace4 and 0x4236 to kUIModeSelectFullFace3.
constexpr tTab kTabs[] = {
    {0x4232, cIJQUIController::kUIModeSelectFullFace1}, {0x4233, cIJQUIController::kUIModeSelectFullFace2},
    {0x4234, cIJQUIController::kUIModeSelectFullFace4}, {0x4235, cIJQUIController::kUIModeSelectFullFace5},
    {0x4236, cIJQUIController::kUIModeSelectFullFace3},
};

} // namespace

cJQUISelectMakeupPrjItem::cJQUISelectMakeupPrjItem() : cJQSwatchPicker(kLayout) {}

void cJQUISelectMakeupPrjItem::SetupControls() {
    Show(0x4001, true);
    Show(0x4100, true);
    for (uint32_t id : {0x4101u, 0x4102u, 0x4103u}) {
        Show(id, false);
    }
    Show(0x4104, true);
    Show(0x4105, false);
    Press(0x4104, true);
    Show(0x4200, true);
    Show(0x4210, false);
    Show(0x4220, false);
    Show(0x4230, true);
    Show(0x4240, false);
    Press(kMakeupTab, true);
    for (uint32_t id : {0x4233u, 0x4236u, 0x4232u}) {
        Press(id, false);
    }
    Show(0x4300, true);
    Show(0x4A00, true);
    Show(0x4C00, false);
    Show(0x4A05, false);
    Show(kCreateButton, true);
    Show(0x4A04, false);
    // No category is pressed at this point; StartListing picks one once it knows which are
    // enabled.
    for (uint32_t id : kCategories) {
        Press(id, false);
    }
    if (GetUIController() != nullptr) {
        GetUIController()->UpdateIndicators();
    }
}

// Categories count from 1 and the array from 0, so the button at index 0 stands for category 1.
// HasEntriesForBin reads the preview, which must already have its final age, gender and tones.
void cJQUISelectMakeupPrjItem::EnableCategories() {
    for (int32_t index = 0; index < 4; ++index) {
        Enable(kCategories[index], HasEntriesForBin(index + 1));
    }
}

void cJQUISelectMakeupPrjItem::UpdateCosmetics() {
    cJQUISelectParts* controls = GetControls();
    if (controls == nullptr) {
        return;
    }
    tCosmeticButtons buttons;
    controls->GetCosmeticButtons(buttons);
    UpdateCosmeticsOptions(GetUIController(), &buttons, Preview(), true);
}

// Enabling comes first because the first enabled button is the one pressed, and pressing comes
// before GetEntries, which reads it. If 0x4A07 is disabled and 0x4A08 enabled, category 2 is
// listed; if none is enabled, the list is empty.
void cJQUISelectMakeupPrjItem::StartListing() {
    EnableCategories();
    bool pressed = false;
    for (uint32_t id : kCategories) {
        Press(id, false);
    }
    for (uint32_t id : kCategories) {
        cIVXWin* window = Control(id);
        if (!pressed && window != nullptr && window->IsEnabled()) {
            Press(id, true);
            pressed = true;
        }
    }
    UpdateCosmetics();
    GetEntries();
}

// Keeps the user's pressed category instead of choosing one again as StartListing does.
void cJQUISelectMakeupPrjItem::OnCatalogsChanged() {
    UpdateCosmetics();
    EnableCategories();
    GetEntries();
    UpdateThumbnails();
}

// Returns true for an id handled here: the current tab, a full-face tab or a category button. A
// tab's id counts as handled even when there is no controller to switch modes.
bool cJQUISelectMakeupPrjItem::OnPickerCommand(uint32_t id) {
    if (id == kMakeupTab) {
        Press(kMakeupTab, true);
        return true;
    }
    for (const tTab& tab : kTabs) {
        if (tab.id == id) {
            if (GetUIController() != nullptr) {
                GetUIController()->SetUIMode(tab.mode);
            }
            return true;
        }
    }
    for (uint32_t category : kCategories) {
        if (category == id) {
            // Releases the other three buttons before listing, since GetEntries takes the first
            // pressed one it meets.
            for (uint32_t other : kCategories) {
                Press(other, other == id);
            }
            GetEntries();
            UpdateThumbnails();
            return true;
        }
    }
    return false;
}

// Everything that can be missing is checked first, so a failure leaves the controller's current
// project and UI mode as they were.
void cJQUISelectMakeupPrjItem::OnCreateProject() {
    cIJQUIController* controller = GetUIController();
    cIVXCOM* com = VXCOM();
    cKJAutoRefCount<cIJQProjectTextureOverlay> project;
    if (controller == nullptr || mChosen == nullptr || com == nullptr ||
        !com->GetClassObject(cJQProjectTextureOverlay::kCLSID, cIJQProjectTextureOverlay::kIID,
                             project.AsPPVoidParam()) ||
        project == nullptr) {
        return;
    }
    controller->SetCurrentProject(project);
    project->SetTemplate(mChosen);
    project->SetSwatchKey(cVXPersistResourceKey(kSwatchType, kSwatchGroup, kSwatchInstance, 0));
    controller->SetUIMode(cIJQUIController::kUIModeExportProject);
}

// Compares with the preview's own age and gender and ignores the previous values passed in. When
// neither differs, it returns with the face, the choice and the list untouched.
void cJQUISelectMakeupPrjItem::AgeGenderChanged(uint32_t age, uint32_t gender, uint32_t, uint32_t) {
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    if (preview == nullptr) {
        return;
    }
    const bool ageChanged = age != preview->Age();
    if (ageChanged) {
        SetSkeletonForAge(*preview, age);
    }
    if (!ageChanged && gender == preview->Gender()) {
        return;
    }
    ResetFace();
    Unchoose();
    preview->SetAge(age);
    preview->SetGender(gender);
    // The present hair colour is first put through the check for the new age and gender; the
    // result goes both to the outfit record and to ApplyHairColor.
    const cQVLID hair = GetValidHairColorForAgeGender(uint8_t(age), uint8_t(gender), preview->HairColor());
    preview->SetHairColor(hair);
    ApplyHairColor(preview, FACEAGE(uint16_t(age)), FACEGENDER(uint16_t(gender)), hair);
    // Clears the entries of 4, 8 and 16 in the categories other than the naked one before the
    // outfit is randomized again. Without the skin catalog this step is skipped and the rest goes
    // on.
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
    preview->Randomize(kAllParts, 9);
    preview->SetValidParts(kPartsButHair);
    preview->Randomize(4, 0);
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> held(preview);
    GetUIController()->MergeWithPreviewKivo(held);
    GetUIController()->UpdateIndicators();
    // Runs after the merge because the buttons and the list are both worked out from the preview's
    // new age, gender and tones.
    EnableCategories();
    UpdateCosmetics();
    GetEntries();
    UpdateThumbnails();
    UpdateCamera();
}

} // namespace nPendra
