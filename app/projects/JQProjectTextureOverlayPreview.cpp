// The texture-overlay project on the preview character: a character of the template's age and gender,
// dressed at random, and the imported overlay put on it by the import's last step.

#include "app/core/JQUIController.h"
#include "app/projects/JQProjectSkinRules.h"
#include "app/projects/JQProjectTextureOverlay.h"
#include "app/projects/support/JQBusyCursor.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "app/projects/support/JQSupportObjects.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVLID.h"
#include "framework/VXFrameWork.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace nPendra {

namespace {

constexpr const char* kDefaultHairColour = "00000001-0000-0000-0000-000000000000";
constexpr uint32_t kSpecies = 1;
constexpr uint32_t kAllPartsButSixth = 0xFFFFFFDF;
constexpr uint32_t kAllParts = 0xFFFFFFFF;
constexpr uint32_t kRandomizeEverything = 0xFFFFFFFF;
constexpr uint32_t kRandomizeKeep = 9;
constexpr uint32_t kRandomizeParts = 4;
constexpr uint16_t kPreviewCategory = 0x40;
constexpr uint32_t kLookAtFace = 2;

// The preview character's age, stretch and skeleton for the template's ages: the first row whose age the
// template serves.
struct tAgeRow {
    uint8_t age;
    float stretch;
    const char* skeleton;
};
constexpr tAgeRow kAgeRows[] = {
    {0x08, 1.0F, "auskel_cres"}, {0x10, 1.0F, "auskel_cres"}, {0x04, 0.94F, "auskel_cres"},
    {0x02, 1.0F, "cuskel_cres"}, {0x01, 1.0F, "puskel_cres"},
};

cQVLID IdOf(const char* text) {
    cQVLID id;
    id.FromString(text);
    return id;
}

} // namespace

void cJQProjectTextureOverlay::SetupPreview() {
    // The wait cursor shows while the character is built; the arrow comes back however this returns.
    const nSupport::cJQBusyCursor busy;
    if (mTemplate == nullptr) {
        return;
    }
    // The face starts from no operations but the preview's default eye colour.
    ResetPreviewFace(true);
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
    outfit->SetSpecies(kSpecies);
    outfit->SetValidParts(kAllPartsButSixth);
    outfit->SetSkinColor(controller->GetMannequinTone());
    outfit->SetHairColor(IdOf(kDefaultHairColour));
    outfit->SetEyeColor(IdOf(kDefaultEyeColour));
    nQVMKRCore::cIQVSkinEntryBase* base = mTemplate->AsIQVSkinEntryBase();
    const tAgeRow* row = nullptr;
    for (const tAgeRow& candidate : kAgeRows) {
        if ((base->Age() & candidate.age) != 0) {
            row = &candidate;
            break;
        }
    }
    // A template of no age the preview knows leaves the preview character as it was.
    if (row == nullptr) {
        return;
    }
    cVXPersistResourceKey skeleton(0, 0, 0, 0);
    nKJSceneGraph::CreateKeyFromName(&skeleton, row->skeleton, 0, nullptr);
    outfit->SetAge(row->age);
    outfit->SetStretch(row->stretch);
    outfit->SetSkeletonKey(skeleton);
    outfit->SetGender((base->Gender() & 0x01) != 0 ? 0x01 : 0x02);
    if (mTemplate->SkinTone() != cQVLID::EmptyId) {
        outfit->SetSkinColor(mTemplate->SkinTone());
    }
    if (mTemplate->HairTone() != cQVLID::EmptyId) {
        outfit->SetHairColor(mTemplate->HairTone());
    }
    outfit->Randomize(kRandomizeEverything, kRandomizeKeep);
    outfit->SetValidParts(kAllPartsButSixth);
    outfit->Randomize(kRandomizeParts, 0);
    outfit->SetValidParts(kAllParts);
    outfit->SetActiveCategory(kPreviewCategory);
    controller->MergeWithPreviewKivo(outfit);
    // Every call either makes one step or ends the job; the import's last step shows the new overlay.
    for (int32_t result = Import(); result >= 0 && result != kProgressDone; result = Import()) {
    }
    controller->UpdateIndicators();
    controller->SetLightingState(true);
    controller->SetLookatTarget(outfit->Age(), outfit->Gender(), kLookAtFace);
}

} // namespace nPendra
