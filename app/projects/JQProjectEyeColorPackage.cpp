// The eye-colour project's packaging into the saved-characters folder and its preview character.

#include <string>

#include "app/core/JQUIController.h"
#include "app/projects/JQProjectEyeColor.h"
#include "app/projects/JQProjectIds.h"
#include "app/projects/JQProjectSkin.h"
#include "app/projects/JQProjectSkinRules.h"
#include "app/projects/JQProjectSystem.h"
#include "app/projects/internal/JQOverlayJobs.h"
#include "app/projects/internal/JQPackagedItem.h"
#include "app/projects/support/JQBusyCursor.h"
#include "app/projects/support/JQPackageWriter.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "app/projects/support/JQSupportObjects.h"
#include "app/projects/support/JQSwatch.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVAppCommon.h"
#include "framework/KJSystemService.h"
#include "framework/VXFrameWork.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace nPendra {

namespace {

constexpr uint32_t kPackagedFlags = 8;
constexpr uint32_t kSwatchUnused = 1;
constexpr uint32_t kSpecies = 1;
constexpr uint32_t kAllPartsButSixth = 0xFFFFFFDF;
constexpr uint32_t kAllParts = 0xFFFFFFFF;
constexpr uint32_t kRandomizeParts = 4;
constexpr uint32_t kPreviewAge = 0x08;
constexpr uint32_t kPreviewGender = 0x01;
constexpr uint16_t kPreviewCategory = 0x40;
constexpr uint32_t kLookAtFace = 0x02;
constexpr const char* kPreviewSkeleton = "auskel_cres";

} // namespace

void cJQProjectEyeColor::AbandonPackage() {
    if (mPackageWriter == nullptr) {
        return;
    }
    // The unfinished package's overlay is in the catalog since the set-up; it goes with the package.
    if (mImportEntry != nullptr) {
        nOverlayJobs::RemoveFromCatalog(mImportEntry->AsIQVSkinEntryBase());
    }
    mPackageWriter.reset();
}

int32_t cJQProjectEyeColor::Package() {
    if (mTemplateEntry == nullptr) {
        return kProgressFailed;
    }
    return nOverlayJobs::PackagingCall(
        mImportStep, mPackageWriter, Name(),
        {[this] { return ImportStep(); }, [this] { return FinishPackage(); }, [this] { AbandonPackage(); },
         [this] { return IsProjectFolderName(Name()); },
         // The writer's package is new and empty: nothing of an earlier packaging is in it.
         [this](cIQVPersistDBSegment* package) { return BuildImportList(package, kPackagedFlags); }});
}

int32_t cJQProjectEyeColor::FinishPackage() {
    mImportStep = -1;
    if (mPackageWriter == nullptr || mPackageWriter->Package() == nullptr || mImportEntry == nullptr) {
        AbandonPackage();
        return kProgressFailed;
    }
    cKJString folder;
    ProjectFolder(folder);
    cVXPersistResourceKey swatch(0, 0, 0, 0);
    ImportSwatch(swatch, (std::string(folder.ToChar()) + "swatch").c_str(), kSwatchUnused, mPackageWriter->Package(),
                 HashGroup());
    if (swatch.instance == 0) {
        swatch = mSwatchKey;
    }
    const cVXPersistResourceKey entryKey = mImportEntry->AsIQVSkinEntryBase()->GetKey();
    if (!FinishPackagedItem(*mPackageWriter, HashGroup(), ToolTipText(), entryKey, &swatch,
                            nQVMKRCore::kBITypeCosmetics)) {
        AbandonPackage();
        return kProgressFailed;
    }
    mPackageWriter.reset();
    return kProgressDone;
}

void cJQProjectEyeColor::SetupPreview() {
    // The wait cursor shows while the character is built; the arrow comes back however this returns.
    const nSupport::cJQBusyCursor busy;
    // No eye colour is pushed: the import's last step puts the new one on.
    ResetPreviewFace(false);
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
    cVXPersistResourceKey skeleton(0, 0, 0, 0);
    nKJSceneGraph::CreateKeyFromName(&skeleton, kPreviewSkeleton, 0, nullptr);
    outfit->SetSpecies(kSpecies);
    outfit->SetValidParts(kAllPartsButSixth);
    outfit->SetAge(kPreviewAge);
    outfit->SetSkinColor(controller->GetMannequinTone());
    outfit->SetStretch(1.0F);
    outfit->SetSkeletonKey(skeleton);
    outfit->SetGender(kPreviewGender);
    outfit->Randomize(kRandomizeParts, 0);
    outfit->SetValidParts(kAllParts);
    outfit->SetActiveCategory(kPreviewCategory);
    controller->MergeWithPreviewKivo(outfit);
    // Every call either makes one step or ends the job, so the loop ends after the list's length.
    for (int32_t result = Import(); result >= 0 && result != kProgressDone; result = Import()) {
    }
    controller->UpdateIndicators();
    controller->SetLightingState(true);
    controller->SetLookatTarget(kPreviewAge, kPreviewGender, kLookAtFace);
}

} // namespace nPendra
