// The ten alternate outfits of the edited character and the randomize button.
#include <string>

#include "app/core/JQUIController.h"
#include "app/editor/JQHairFitting.h"
#include "app/editor/JQUICreateKivo.h"
#include "app/editor/internal/JQEditorOutfits.h"
#include "app/projects/support/JQBusyCursor.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVPersistSystem.h"
#include "framework/VXCOM.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace nPendra {

namespace {

// Five ages by two genders make the ten outfits. The genders are single bits, as the test against
// a hair's gender bits needs.
constexpr uint32_t kAges[5] = {1, 2, 4, 8, 16};
constexpr uint32_t kGenders[2] = {1, 2};
constexpr uint32_t kOutfitRecordClass = 0xAC598EAC;
constexpr uint16_t kHairPart = 1;
// Clears just bit 0x20, the one bit that kClothingOnly sets, so the two masks divide the parts
// between them without overlap.
constexpr uint32_t kAllButClothing = 0xFFFFFFDF;
constexpr uint32_t kAllButFace = 0xFFFFFFF7;
constexpr uint32_t kClothingOnly = 0x20;
constexpr uint32_t kRandomStart = 0x3E0;

// The worn hair of the preview's active category: the first hair entry when it loads as a skin entry.
cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> WornHair(const nQVMKRCore::cIQVKivoOutfitData& preview) {
    cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> hair;
    const nQVMKRCore::tResourceKeyList* keys = preview.GetEntryList(kHairPart, preview.ActiveCategory());
    cIQVPersistSystem* persist = QV::PersistSystem();
    // Each failure, from an empty list to an entry that is no skin entry, gives null, and
    // SetupOutfits then leaves the outfits with the hair they have.
    if (keys == nullptr || keys->empty() || persist == nullptr ||
        !persist->GetResource(keys->front(), nQVMKRCore::cIQVSkinEntry::kIID, hair.AsPPVoidParam(), 0,
                              nullptr)) {
        return cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry>();
    }
    return hair;
}

} // namespace

// Categories an age does not have fall back to 0x1. For example 0x20 becomes 0x1 at age 1 but
// stays 0x20 at age 2. The excluded categories have to agree with the buttons that
// ApplyOutfitCategoryRule disables for ages 1 and 2.
uint32_t FitCategoryToAge(uint32_t category, uint32_t age) {
    if (age == 1 && (category == 0x8 || category == 0x20 || category == 0x200)) {
        return 0x1;
    }
    if (age == 2 && category == 0x200) {
        return 0x1;
    }
    return category;
}

void SetSkeletonForAge(nQVMKRCore::cIQVKivoOutfitData& outfit, uint32_t age, bool sixthAge) {
    const char* base = "auskel";
    float stretch = 1.0F;
    // Ages not named here keep the default skeleton at full size. Age 4 shares that skeleton at a
    // stretch of 0.94, so its key is made from "auskel_cres"; age 32 gets its own only when the
    // caller allows it.
    if (age == 1) {
        base = "puskel";
    } else if (age == 2) {
        base = "cuskel";
    } else if (age == 4) {
        stretch = 0.94F;
    } else if (age == 32 && sixthAge) {
        base = "buskel";
    }
    cVXPersistResourceKey key;
    nKJSceneGraph::CreateKeyFromName(&key, (std::string(base) + "_cres").c_str(), 0, nullptr);
    outfit.SetSkeletonKey(key);
    outfit.SetStretch(stretch);
}

cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> CreateOutfitRecord() {
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> outfit;
    cIVXCOM* com = VXCOM();
    // The new record's reference goes straight into the held pointer; a missing COM object or a
    // failed request gives null, which callers must test.
    if (com == nullptr || !com->GetClassObject(kOutfitRecordClass, nQVMKRCore::cIQVKivoOutfitData::kIID,
                                               outfit.AsPPVoidParam())) {
        return cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData>();
    }
    return outfit;
}

void cJQUICreateKivo::SetupOutfits() {
    // Emptied before the preview is checked, so without a preview no outfits of an earlier
    // character remain.
    mAlternateOutfits.clear();
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    if (preview == nullptr) {
        return;
    }
    const cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> hair = WornHair(*preview);
    for (uint32_t age : kAges) {
        for (uint32_t gender : kGenders) {
            const cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> outfit = CreateOutfitRecord();
            if (outfit == nullptr) {
                // A record that cannot be made is skipped, so the list may be shorter than ten and
                // its positions mean nothing; outfits are found by age and gender.
                continue;
            }
            outfit->SetSpecies(1);
            outfit->SetAge(age);
            outfit->SetGender(gender);
            outfit->SetFitnessLevel(preview->FitnessLevel());
            outfit->SetEyeColor(preview->EyeColor());
            outfit->SetHairColor(preview->HairColor());
            outfit->SetSkinColor(preview->SkinColor());
            outfit->SetActiveCategory(preview->ActiveCategory());
            SetSkeletonForAge(*outfit, age, false);
            outfit->SetValidParts(kAllButClothing);
            // The pair on show keeps the clothes the preview is wearing, while the others are
            // filled at random.
            if (age == preview->Age() && gender == preview->Gender()) {
                // Only the clothing comes from the preview; its own valid parts are put back after.
                const uint16_t valid = preview->ValidParts();
                preview->SetValidParts(kClothingOnly);
                outfit->MergeOutfits(preview);
                preview->SetValidParts(valid);
            } else {
                // RandomizeKivo ends with these same two passes in the same order, so a change
                // here probably belongs there too.
                outfit->Randomize(4, 0);
                outfit->SetValidParts(kAllButClothing);
                outfit->Randomize(0xFFFFFFFF, 9);
            }
            // Applied after the random passes, so the worn hair replaces whatever they picked.
            if (hair != nullptr) {
                ApplyHairToOutfit(outfit, hair);
            }
            // The mask left on the outfit is the one later merges into the preview work with: it
            // has the clothing bit back and leaves out bit 0x8.
            outfit->SetValidParts(kAllButFace);
            mAlternateOutfits.push_back(outfit);
        }
    }
}

void cJQUICreateKivo::RandomizeKivo() {
    nQVMKRCore::cIQVKivoOutfitData* preview = Preview();
    if (preview == nullptr) {
        return;
    }
    const cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> random = CreateOutfitRecord();
    if (random == nullptr) {
        return;
    }
    const nSupport::cJQBusyCursor busy;
    // Copied before the merge below, after which the preview pointer may no longer be the
    // controller's. Age, gender, fitness and category stay as they were; the rest is drawn anew.
    const uint16_t category = preview->ActiveCategory();
    const uint32_t age = preview->Age();
    const uint32_t gender = preview->Gender();
    random->SetSpecies(1);
    random->SetFitnessLevel(preview->FitnessLevel());
    random->SetValidParts(kRandomStart);
    random->SetAge(age);
    random->SetGender(gender);
    SetSkeletonForAge(*random, age, true);
    random->Randomize(0xFFFFFFFF, 9);
    random->SetValidParts(kAllButClothing);
    random->Randomize(4, 0);
    random->SetValidParts(kAllButClothing);
    random->Randomize(0xFFFFFFFF, 9);

    mController->MergeWithPreviewKivo(random);
    // Must follow the merge: it reads the colours and hair of the new character from the preview.
    SetupOutfits();
    for (nQVMKRCore::cIQVKivoOutfitData* outfit : mAlternateOutfits) {
        outfit->SetActiveCategory(category);
        // Asked for again in each round rather than reusing the pointer from before the merge.
        nQVMKRCore::cIQVKivoOutfitData* shown = Preview();
        if (shown != nullptr && outfit->Age() == age && outfit->Gender() == gender) {
            shown->MergeOutfits(outfit);
            mController->UpdatePreviewKivo(int32_t(outfit->ActiveCategory()), true, true);
        }
    }
    mController->UpdateIndicators();

    // AddAction never drops the first element, so the history is emptied here, old check point
    // included.
    while (!mHistory.empty()) {
        mHistory.pop_back();
    }
    mPosition = 0;
    // With the list empty and the position at 0, the check point becomes the first and only entry.
    // Undo and redo are then both disabled, and no step leads back to the earlier character.
    AddAction(new cJQActionCheckPoint());
    NotifyTask();
    UpdateCamera();
}

} // namespace nPendra
