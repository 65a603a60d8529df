/*
 * Applies an age, gender or fitness level to the preview character and keeps the current screen's
 * buttons in step with it. SetAge and SetGender add the character's other value and pass both to
 * SetAgeGender. A screen that answers the age and gender callback gets the request instead, and
 * the character is left alone. Otherwise the character is changed first, then UpdatePreviewKivo
 * runs, and UpdateIndicators comes last because it reads the values back from the character.
 */
#include "app/core/application/JQUIController.h"

#include "app/projects/support/JQOutfitHelpers.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "framework/KJSysServPtr.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "ui/core/library/VXWinUtils.h"

// The preview character's age, gender and fitness, and the current screen's buttons that show them.
namespace nPendra {
namespace {

using tCatalog = cKJSysServPtr<nQVMKRCore::cIQVSkinCatalog, nQVMKRCore::cIQVSkinCatalog::kIID,
                               nQVMKRCore::cQVSkinCatalog::kServiceID>;

// Position i in the step, toggle and value arrays describes one choice: gender 2 goes with buttons
// 0x212 and 0x202. A new choice needs an entry in all three.
constexpr uint32_t kGenderSteps[] = {0x211, 0x212};
constexpr uint32_t kGenderToggles[] = {0x201, 0x202};
constexpr uint32_t kGenders[] = {1, 2};
constexpr uint32_t kAgeSteps[] = {0x311, 0x312, 0x313, 0x314, 0x315};
constexpr uint32_t kAgeToggles[] = {0x301, 0x302, 0x303, 0x304, 0x305};
constexpr uint32_t kAges[] = {1, 2, 4, 8, 16};
constexpr uint32_t kFitnessSteps[] = {0x411, 0x412};
constexpr uint32_t kFitnessToggles[] = {0x401, 0x402};
constexpr uint32_t kFitnessLevels[] = {0, 2};
constexpr uint16_t kClothingParts[] = {4, 16, 8};
constexpr uint32_t kClothingValidParts = 0xFFFFFFDF;
constexpr uint32_t kTeenAge = 4;
// Age 4 falls to the default case of SkeletonName, like 8 and 16, so it shares their skeleton and
// is set apart by this stretch.
constexpr float kTeenStretch = 0.94F;

const char* SkeletonName(uint32_t age) {
    switch (age) {
    case 1:
        return "puskel_cres";
    case 2:
        return "cuskel_cres";
    case 32:
        return "buskel_cres";
    default:
        return "auskel_cres";
    }
}

template <size_t N> void EnableAll(cIVXWin* screen, const uint32_t (&ids)[N], bool enable) {
    for (uint32_t id : ids) {
        nsVXWinUtils::SetWindowEnabled(screen, id, enable);
    }
}

// Shows the stepping button of the value and toggles on its toggle button, the others hidden and off.
template <size_t N>
void Indicate(cIVXWin* screen, const uint32_t (&steps)[N], const uint32_t (&toggles)[N],
              const uint32_t (&values)[N], uint32_t current) {
    // The values are distinct, so at most one choice matches. A value missing from the array, such
    // as age 32, leaves the stepping buttons hidden and the toggles off.
    for (size_t i = 0; i < N; ++i) {
        nsVXWinUtils::SetWindowVisible(screen, steps[i], values[i] == current, false);
        nsVXWinUtils::SetButtonToggleState(screen, toggles[i], values[i] == current);
    }
}

} // namespace

// Gives an empty reference when no screen is held or the screen lacks the interface, so callers
// test the reference itself.
cKJAutoRefCount<cIJQAgeGenderCallback> cJQUIController::AgeGenderCallback() const {
    cKJAutoRefCount<cIJQAgeGenderCallback> callback;
    if (mScreen != nullptr) {
        mScreen->QueryInterface(cIJQAgeGenderCallback::kIID, callback.AsPPVoidParam());
    }
    return callback;
}

void cJQUIController::SetAgeGender(uint32_t age, uint32_t gender, bool force) {
    nQVMKRCore::cIQVKivoOutfitData* preview = mPreviewKivo;
    // Without a preview character the old values equal the new ones, so the callback sees no
    // change.
    const uint32_t oldAge = preview != nullptr ? preview->Age() : age;
    const uint32_t oldGender = preview != nullptr ? preview->Gender() : gender;
    if (cKJAutoRefCount<cIJQAgeGenderCallback> callback = AgeGenderCallback()) {
        callback->AgeGenderChanged(age, gender, oldAge, oldGender);
        return;
    }
    if (preview == nullptr) {
        return;
    }
    // Compared before SetAge below overwrites the old value. Stretch and skeleton depend on age
    // alone, so a forced call at the same age leaves both as they are.
    const bool ageChanged = age != preview->Age();
    if (ageChanged) {
        preview->SetStretch(age == kTeenAge ? kTeenStretch : 1.0F);
        cVXPersistResourceKey skeleton;
        nKJSceneGraph::CreateKeyFromName(&skeleton, SkeletonName(age), 0, nullptr);
        preview->SetSkeletonKey(skeleton);
    }
    if (!ageChanged && gender == preview->Gender() && !force) {
        return;
    }
    preview->SetAge(age);
    preview->SetGender(gender);
    const cQVLID hair = GetValidHairColorForAgeGender(static_cast<uint8_t>(age), static_cast<uint8_t>(gender),
                                                      preview->HairColor());
    preview->SetHairColor(hair);
    ApplyHairColor(preview, FACEAGE(static_cast<uint16_t>(age)), FACEGENDER(static_cast<uint16_t>(gender)),
                   hair);
    tCatalog catalog;
    if (catalog != nullptr) {
        for (uint32_t value : catalog->GetCategoryValues()) {
            // Entries of the naked category stay; in the others, parts 4, 16 and 8 are cleared
            // before Randomize runs. Without a catalog nothing is cleared, but the steps below
            // still run.
            if (value == catalog->GetNakedCategory()) {
                continue;
            }
            for (uint16_t part : kClothingParts) {
                preview->ClearEntries(part, static_cast<uint16_t>(value));
            }
        }
    }
    preview->SetValidParts(kClothingValidParts);
    preview->Randomize(0xFFFFFFFF, 9);
    preview->SetValidParts(kClothingValidParts);
    preview->Randomize(4, 0);
    UpdatePreviewKivo(-1, false, true);
    UpdateIndicators();
}

// SetAgeGender returns without refreshing the buttons when a callback took the request or nothing
// changed, so the refresh here covers those cases. With no preview character the call does
// nothing, and the callback is not reached either.
void cJQUIController::SetAge(uint32_t age) {
    if (mPreviewKivo != nullptr) {
        SetAgeGender(age, mPreviewKivo->Gender(), false);
        UpdateIndicators();
    }
}

void cJQUIController::SetGender(uint32_t gender) {
    if (mPreviewKivo != nullptr) {
        SetAgeGender(mPreviewKivo->Age(), gender, false);
        UpdateIndicators();
    }
}

// The callback is asked before the character is checked, so a screen can take the level with no
// preview character held. The same level given twice updates the character twice.
void cJQUIController::SetFitnessLevel(uint32_t level) {
    if (cKJAutoRefCount<cIJQAgeGenderCallback> callback = AgeGenderCallback()) {
        callback->FitnessChanged(level);
        return;
    }
    if (mPreviewKivo == nullptr) {
        return;
    }
    mPreviewKivo->SetFitnessLevel(static_cast<nQVMKRCore::eSEFitnessFlags>(level));
    UpdatePreviewKivo(-1, false, true);
    UpdateIndicators();
}

void cJQUIController::EnableAgeButtons(bool enable) {
    EnableAll(mScreen, kAgeSteps, enable);
    EnableAll(mScreen, kAgeToggles, enable);
}

void cJQUIController::EnableGenderButtons(bool enable) {
    EnableAll(mScreen, kGenderSteps, enable);
    EnableAll(mScreen, kGenderToggles, enable);
}

void cJQUIController::EnableFitnessButtons(bool enable) {
    EnableAll(mScreen, kFitnessSteps, enable);
    EnableAll(mScreen, kFitnessToggles, enable);
}

void cJQUIController::EnableAgeGenderButtons(bool enable) {
    EnableAgeButtons(enable);
    EnableGenderButtons(enable);
    EnableFitnessButtons(enable);
}

void cJQUIController::UpdateIndicators() {
    if (mScreen == nullptr || mPreviewKivo == nullptr) {
        return;
    }
    Indicate(mScreen, kGenderSteps, kGenderToggles, kGenders, mPreviewKivo->Gender());
    Indicate(mScreen, kAgeSteps, kAgeToggles, kAges, mPreviewKivo->Age());
    // Every fitness level but 2 shows as level 0.
    Indicate(mScreen, kFitnessSteps, kFitnessToggles, kFitnessLevels,
             mPreviewKivo->FitnessLevel() == 2 ? 2u : 0u);
}

} // namespace nPendra
