/*
 * Lists skin tones as swatches, shows a clicked one on the preview and makes a skin-tone project
 * from it. GetEntries gathers the built-in tones and then those of the genetics bins, passing each
 * through AppendTone, which also chooses the one that matches the mannequin's tone. That choice is
 * shared state: ShowEntry marks its cell, OnSelect replaces it and OnCreateProject uses it as the
 * template. The list does not depend on age or gender, so a change of either alters the preview
 * and leaves entries and choice alone.
 */
#include "app/pickers/JQUISelectSkinTonePrjItem.h"

#include <unordered_set>

#include "app/core/JQUIController.h"
#include "app/pickers/internal/JQPickerSupport.h"
#include "app/projects/JQProjectSkinTone.h"
#include "app/projects/support/JQBusyCursor.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "framework/VXCOM.h"

namespace nPendra {

namespace {

using namespace nPickers;
using nQVMKRCore::cIQVSkinToneEntry;

constexpr tPickerLayout kLayout{0xEECA0013, 0x4403, 0x4401, 0x4402, 0x4404, 0x4101, 8, false};
constexpr uint32_t kGeneticsBins = 8;
constexpr uint32_t kPartsButHair = 0xFFFFFFDF;
constexpr uint32_t kAllParts = 0xFFFFFFFF;
constexpr uint32_t kSkinToneButton = 0x4211;
constexpr uint32_t kEyeColorButton = 0x4212;
constexpr uint32_t kHairButton = 0x4213;
constexpr uint32_t kBuiltInSwatchType = 0x856DDBAC;
constexpr uint32_t kBuiltInSwatchGroup = 0x499DB772;
// Indexed by the same place as the built-in tone families in GetEntries: family 1 takes 0xCA2A0240
// and family 4 takes 0xCA2A0225.
constexpr uint32_t kBuiltInSwatches[4] = {0xCA2A0240, 0xCA2A0235, 0xCA2A0230, 0xCA2A0225};
constexpr uint32_t kSwatchInstance = 0xC9877050;

} // namespace

cJQUISelectSkinTonePrjItem::cJQUISelectSkinTonePrjItem() : cJQSwatchPicker(kLayout) {}

// Gives null for a position past the end of the list, so callers can probe without asking for the
// count first.
const nQVMKRCore::cIQVSkinToneEntry* cJQUISelectSkinTonePrjItem::Entry(std::size_t position) const {
    return position < mEntries.size() ? static_cast<const cIQVSkinToneEntry*>(mEntries[position]) : nullptr;
}

void cJQUISelectSkinTonePrjItem::OnControllerFound() {
    MakeSwatchMannequin(GetUIController());
    UpdateCamera();
}

void cJQUISelectSkinTonePrjItem::SetupControls() {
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
    // The three tab buttons act as one group: the skin tone tab is pressed and the other two are
    // released to match this screen.
    Press(kSkinToneButton, true);
    Press(kEyeColorButton, false);
    Press(kHairButton, false);
    Show(0x4300, true);
    Show(0x4400, true);
    Show(0x4C00, false);
    Show(0x4405, false);
    Show(kCreateButton, true);
    Show(0x4404, false);
    if (GetUIController() != nullptr) {
        GetUIController()->UpdateIndicators();
    }
}

// Chooses the tone before appending it if its family is the mannequin's, so a new listing starts
// with the current tone marked. The tone must not be null. Without a controller it is listed but
// not chosen.
void cJQUISelectSkinTonePrjItem::AppendTone(cIQVSkinToneEntry* tone, const cVXPersistResourceKey& key,
                                            const cVXPersistResourceKey& icon) {
    cIJQUIController* controller = GetUIController();
    if (controller != nullptr && tone->FamilyId() == controller->GetMannequinTone()) {
        Choose(tone, key);
    }
    Append(tone, key, icon);
}

// The choice is dropped along with the entries and made again by AppendTone; if no listed tone has
// the mannequin's family, nothing is chosen afterwards.
void cJQUISelectSkinTonePrjItem::GetEntries() {
    Unchoose();
    ClearEntries();
    {
        const nSupport::cJQBusyCursor busy;
        std::unordered_set<cVXPersistResourceKey, cVXPersistResourceKeyHash> listed;
        if (const auto skins =
                nSupport::Service<nQVMKRCore::cIQVSkinCatalog>(nQVMKRCore::cQVSkinCatalog::kServiceID)) {
            ivector<const cIQVSkinToneEntry*> tones;
            skins->QuerySkinTones(&tones, 255, 255, 255, 0xFFFFFFFF, nullptr);
            // Gives the built-in tones a fixed order, whatever order the catalog returns: place 0
            // looks for family (1, 0, 0, 0), place 3 for (4, 0, 0, 0). A family that is not found
            // leaves no gap in the list.
            for (uint32_t place = 0; place < 4; ++place) {
                const cQVLID family(place + 1, 0, 0, 0);
                for (const cIQVSkinToneEntry* tone : tones) {
                    if (tone == nullptr || tone->FamilyId() != family) {
                        continue;
                    }
                    // The catalog hands out const pointers, while AppendTone takes a non-const
                    // one.
                    auto* held = const_cast<cIQVSkinToneEntry*>(tone);
                    const cVXPersistResourceKey key = held->AsIQVSkinEntryBase()->GetKey();
                    if (listed.insert(key).second) {
                        AppendTone(held, key,
                                   cVXPersistResourceKey(kBuiltInSwatchType, kBuiltInSwatchGroup,
                                                         kBuiltInSwatches[place], 0));
                    }
                    // One tone stands for each built-in family; further tones of the same family
                    // are passed over here.
                    break;
                }
            }
        }
        const auto bins =
            nSupport::Service<nQVMKRCore::cIQVBinCatalog>(nQVMKRCore::cQVBinCatalog::kServiceID);
        cIJQUIController* controller = GetUIController();
        if (bins != nullptr && controller != nullptr) {
            nQVMKRCore::tBinList sorted;
            bins->GetSortedBins(sorted, kGeneticsBins);
            for (const cKJAutoRefCount<nQVMKRCore::cIQVBinInfo>& bin : sorted) {
                // Uses the controller's fragments for the bin, as HasEntriesForBin of the make-up
                // picker does, rather than asking the catalog for them.
                for (const cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment>& fragment :
                     controller->GetBinFragments(bin->GetKey())) {
                    if (fragment == nullptr) {
                        continue;
                    }
                    const cVXPersistResourceKey key = fragment->ObjectKey();
                    cKJAutoRefCount<cIQVSkinToneEntry> tone = Load<cIQVSkinToneEntry>(key);
                    // Tones with bit 0 of their flags set are left out: flags 3 are skipped, flags
                    // 2 are listed. The set already holds the built-in keys, so a bin fragment
                    // that points to one of those tones adds no second cell and the built-in
                    // swatch stays.
                    if (tone == nullptr || (tone->AsIQVSkinEntryBase()->Flags() & 1) != 0 ||
                        !listed.insert(key).second) {
                        continue;
                    }
                    // Tones from the bins get a fragment stored here; the built-in ones above are
                    // listed without one.
                    mFragments.insert_or_assign(key, fragment);
                    AppendTone(tone, key, fragment->IconKey());
                }
            }
        }
    }
    RewindPage();
}

// The pressed cell is found by comparing resource keys with the choice, not by asking the preview.
// The position must be within mKeys.
void cJQUISelectSkinTonePrjItem::ShowEntry(std::size_t position, cIVXWin* button) {
    DrawCell(position, button, IsChosen(mKeys[position]));
}

// The cell's tone must be chosen before mChosen is read. Without a preview the choice is still
// recorded and the cell pressed, and OnCreateProject can use it.
void cJQUISelectSkinTonePrjItem::OnSelect(uint32_t id) {
    ChooseCell(id);
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    if (mChosen != nullptr && preview != nullptr) {
        // Applies the tone by its family id, the same id that AppendTone compares with the
        // mannequin's tone, and then has the controller update the preview.
        ApplySkinTone(preview, FACEAGE(preview->Age()), FACEGENDER(preview->Gender()), mChosen->FamilyId());
        GetUIController()->UpdatePreviewKivo(int32_t(0xFFFFFFFF), false, true);
    }
    PressCellAlone(id);
}

// Returns true for the three tab ids and false for others. Clicking the skin tone tab presses it
// again, as this screen is already showing.
bool cJQUISelectSkinTonePrjItem::OnPickerCommand(uint32_t id) {
    if (id == kSkinToneButton) {
        Press(kSkinToneButton, true);
        return true;
    }
    if (id == kEyeColorButton || id == kHairButton) {
        if (GetUIController() != nullptr) {
            GetUIController()->SetUIMode(id == kEyeColorButton ? cIJQUIController::kUIModeSelectEyeColor
                                                               : cIJQUIController::kUIModeSelectHair);
        }
        return true;
    }
    return false;
}

// Nothing is changed until the controller, the choice and the new project are all there. The
// project is made current and filled in before the mode switches to the export screen.
void cJQUISelectSkinTonePrjItem::OnCreateProject() {
    cIJQUIController* controller = GetUIController();
    cIVXCOM* com = VXCOM();
    cKJAutoRefCount<cIJQProjectSkinTone> project;
    if (controller == nullptr || mChosen == nullptr || com == nullptr ||
        !com->GetClassObject(cJQProjectSkinTone::kCLSID, cIJQProjectSkinTone::kIID,
                             project.AsPPVoidParam()) ||
        project == nullptr) {
        return;
    }
    // Without a preview the template is the adult female of Init's mannequin.
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    controller->SetCurrentProject(project);
    project->SetTemplate(mChosen);
    project->SetFitness(0);
    // Age and gender come from the preview as it stands now, so a change made after the tone was
    // chosen counts.
    project->SetTemplateAge(preview != nullptr ? preview->Age() : 0x08);
    project->SetTemplateGender(preview != nullptr ? preview->Gender() : 0x01);
    // The project's swatch key is the same for each tone; the icon shown in the list is not
    // carried over.
    project->SetSwatchKey(cVXPersistResourceKey(kBuiltInSwatchType, kBuiltInSwatchGroup, kSwatchInstance, 0));
    controller->SetUIMode(cIJQUIController::kUIModeExportProject);
}

// The full listing runs again, so the choice goes back to the tone that matches the mannequin's,
// if one is listed.
void cJQUISelectSkinTonePrjItem::OnCatalogsChanged() {
    GetEntries();
    UpdateThumbnails();
}

// Without a preview nothing happens at all. With one, the thumbnails and camera are renewed even
// when age and gender are unchanged, while the entries are not listed again because GetEntries
// filters on neither.
void cJQUISelectSkinTonePrjItem::AgeGenderChanged(uint32_t age, uint32_t gender, uint32_t, uint32_t) {
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    if (preview == nullptr) {
        return;
    }
    const bool ageChanged = age != preview->Age();
    if (ageChanged) {
        SetSkeletonForAge(*preview, age);
    }
    // A change of gender alone takes this path too, but keeps the skeleton, which is set above for
    // a new age.
    if (ageChanged || gender != preview->Gender()) {
        preview->SetAge(age);
        preview->SetGender(gender);
        // The old hair colour may not suit the new age or gender, so the checked colour replaces
        // it in the record and is then applied.
        const cQVLID hair =
            GetValidHairColorForAgeGender(uint8_t(age), uint8_t(gender), preview->HairColor());
        preview->SetHairColor(hair);
        ApplyHairColor(preview, FACEAGE(uint16_t(age)), FACEGENDER(uint16_t(gender)), hair);
        // Entries of 4, 8 and 16 are removed from each category but the naked one, so that clothes
        // of the former age or gender are gone before the outfit is randomized.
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
        // The mask without bit 0x20 is set ahead of both Randomize calls, so each starts with that
        // part shut out.
        preview->SetValidParts(kPartsButHair);
        preview->Randomize(kAllParts, 9);
        preview->SetValidParts(kPartsButHair);
        preview->Randomize(4, 0);
        cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> held(preview);
        GetUIController()->MergeWithPreviewKivo(held);
        GetUIController()->UpdateIndicators();
    }
    UpdateThumbnails();
    UpdateCamera();
}

} // namespace nPendra
