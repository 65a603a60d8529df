// The clothing project on the preview character: a fresh character dressed for the project's flags, and
// the imported clothing put on it.

#include "app/core/JQAppFW.h"
#include "app/core/JQUIController.h"
#include "app/projects/JQProjectSkin.h"
#include "app/projects/JQProjectSkinRules.h"
#include "app/projects/support/JQBusyCursor.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "app/projects/support/JQSupportObjects.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVLID.h"
#include "framework/VXApp.h"
#include "framework/VXFrameWork.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace nPendra {

namespace {

// Picks one age, gender and category out of the project's flags, builds a random character from
// them and runs the import that puts the edited clothing on it. SetupPreview merges the new
// character into the UI controller's preview and then calls Import step by step; the import's
// final stage, ShowImportOnPreview, asks the controller for its preview character and dresses
// that. The controller's preview is the state the two share, so the merge has to come before the
// import loop.
constexpr uint32_t kSpecies = 1;
constexpr uint32_t kAllPartsButSixth = 0xFFFFFFDF;
constexpr uint32_t kAllParts = 0xFFFFFFFF;
constexpr uint32_t kRandomizeParts = 4;
constexpr uint32_t kLookAtTop = 8;

// The list order decides, not the numeric value: age flags 0x0C tested in the order 0x20, 0x01,
// 0x02, 0x04, 0x08 give 0x04. Flags with no listed bit give `none`.
uint32_t FirstSet(uint32_t flags, std::initializer_list<uint32_t> order, uint32_t none) {
    for (uint32_t flag : order) {
        if ((flags & flag) != 0) {
            return flag;
        }
    }
    return none;
}

} // namespace

cJQProjectSkin::tPreviewCharacter cJQProjectSkin::PreviewCharacter(uint32_t age, uint32_t gender,
                                                                  uint32_t category) {
    tPreviewCharacter chosen;
    chosen.age = FirstSet(age, {0x20, 0x01, 0x02, 0x04, 0x08, 0x10}, 0x08);
    // With both flags set, or neither, the result is 0x01.
    chosen.gender = (gender & 0x01) != 0 ? 0x01 : (gender & 0x02) != 0 ? 0x02 : 0x01;
    chosen.category = FirstSet(category, {0x01, 0x200, 0x20, 0x10, 0x08, 0x40}, 0x01);
    switch (chosen.age) {
    case 0x01:
        chosen.skeleton = "puskel_cres";
        break;
    case 0x02:
        chosen.skeleton = "cuskel_cres";
        break;
    case 0x20:
        chosen.skeleton = "buskel_cres";
        break;
    default:
        chosen.skeleton = "auskel_cres";
        break;
    }
    // Age 0x04 uses the same skeleton as 0x08 and 0x10, so only the stretch of 0.94 sets it apart.
    chosen.stretch = chosen.age == 0x04 ? 0.94F : 1.0F;
    return chosen;
}

void cJQProjectSkin::SetupPreview() {
    // The wait cursor shows while the character is built; the arrow comes back however this returns.
    const nSupport::cJQBusyCursor busy;
    // The eye colour starts as the default one on the face as on the character.
    ResetPreviewFace(true);
    const tPreviewCharacter chosen = PreviewCharacter(mAge, mGender, mCategory);
    cIJQUIController* controller = UIControllerOfApplication();
    if (controller == nullptr) {
        return;
    }
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> outfit =
        nSupport::Create<nQVMKRCore::cIQVKivoOutfitData, nQVMKRCore::cQVKivoOutfitData>(
            nQVMKRCore::cQVKivoOutfitData::kCLSID);
    if (outfit == nullptr) {
        return;
    }
    cQVLID eyeColour;
    eyeColour.FromString(kDefaultEyeColour);
    cVXPersistResourceKey skeleton(0, 0, 0, 0);
    nKJSceneGraph::CreateKeyFromName(&skeleton, chosen.skeleton, 0, nullptr);
    outfit->SetSpecies(kSpecies);
    // The mask leaves out bit 0x20 while Randomize runs; all parts become valid again right after
    // it.
    outfit->SetValidParts(kAllPartsButSixth);
    outfit->SetAge(chosen.age);
    outfit->SetSkinColor(controller->GetMannequinTone());
    outfit->SetEyeColor(eyeColour);
    outfit->SetStretch(chosen.stretch);
    outfit->SetSkeletonKey(skeleton);
    outfit->SetGender(chosen.gender);
    outfit->Randomize(kRandomizeParts, 0);
    outfit->SetValidParts(kAllParts);
    // One single category flag is active here, while ShowImportOnPreview later activates all of
    // the project's category flags.
    outfit->SetActiveCategory(static_cast<uint16_t>(chosen.category));
    controller->MergeWithPreviewKivo(outfit);
    // Every call either makes one step or ends the job, so the loop ends after the list's length.
    for (int32_t result = Import(); result >= 0 && result != kProgressDone; result = Import()) {
    }
    // Reached after a failed import too: its result is dropped, and the merged character stays in
    // the preview without an error.
    controller->UpdateIndicators();
    controller->SetLightingState(true);
    controller->SetLookatTarget(chosen.age, chosen.gender, kLookAtTop);
}

int32_t cJQProjectSkin::ShowImportOnPreview() {
    const cKJAutoRefCount<cIJQAppFW> app = nSupport::MorpheryApplication();
    if (app == nullptr) {
        return kProgressDone;
    }
    cIJQUIController* controller = app->GetUIController();
    nQVMKRCore::cIQVKivoOutfitData* outfit = controller != nullptr ? controller->GetPreviewKivo() : nullptr;
    if (outfit == nullptr || mImportEntry == nullptr) {
        return kProgressFailed;
    }
    // The outfit takes 16-bit categories, so higher bits are cut off: 0x10201 becomes 0x0201.
    const uint16_t category = static_cast<uint16_t>(mCategory & 0xFFFF);
    // Age and gender come from the character on show, not from mAge and mGender, which may hold
    // several flags at once.
    ApplyHairClothing(outfit, mImportEntry, FACEAGE(static_cast<uint16_t>(outfit->Age())),
                      FACEGENDER(static_cast<uint16_t>(outfit->Gender())), static_cast<uint8_t>(mOutfit & 0xFF),
                      category);
    outfit->SetActiveCategory(category);
    controller->UpdatePreviewKivo(category, true, true);
    return kProgressDone;
}

} // namespace nPendra
