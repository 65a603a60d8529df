// The clothing project's packaging: the edited clothing as a new package of the saved-characters folder.

#include <string>

#include "app/core/JQAppFW.h"
#include "app/core/JQUIController.h"
#include "app/projects/JQProjectSkin.h"
#include "app/projects/JQProjectSkinRules.h"
#include "app/projects/internal/JQPackagedItem.h"
#include "app/projects/internal/JQToneProjectSteps.h"
#include "app/projects/support/JQPackageWriter.h"
#include "app/projects/support/JQSupportObjects.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVAppCommon.h"
#include "family/common/QVContentRegistry.h"
#include "family/persist/QVStringSet.h"
#include "files/KJDirectory.h"
#include "framework/KJSystemService.h"
#include "framework/VXApp.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXPersistDB.h"

namespace nPendra {

using nToneSteps::Service;

namespace {

constexpr uint32_t kSkinEntryFlagBit1 = 0x1;
constexpr uint32_t kSkinEntryFlagBit4 = 0x4;
constexpr uint32_t kSkinEntryFlagPackaged = 0x8;

} // namespace

int32_t cJQProjectSkin::Package() {
    if (mTemplateEntry == nullptr) {
        return kProgressFailed;
    }
    if (mImportStep != -1 && mPackageWriter != nullptr) {
        const int32_t result = ImportStep();
        if (result < 0) {
            DropPackageWriter();
            return result;
        }
        return result == kProgressDone ? FinishPackage() : result;
    }
    // An import under way shares the counter: a packaging ends it and starts anew.
    mImportStep = -1;
    cIQVPersistSystem* persist = QV::PersistSystem();
    cKJString folder;
    if (nSkinRules::Overrides(mTemplateEntry).empty() || persist == nullptr || !ProjectFolder(folder)) {
        return kProgressFailed;
    }
    if (!cKJDirectory::DoesDirectoryExist(folder)) {
        return kProgressFileMissing;
    }
    CreateHashValues();
    DropPackageWriter();
    mPackageWriter = std::make_unique<cJQPackageWriter>();
    if (!mPackageWriter->BeginInSavedCharacters(HashGroup(), Name())) {
        DropPackageWriter();
        return kProgressFailed;
    }
    // The writer's package is new and empty, so nothing of an earlier packaging has to be cleared out.
    cIQVPersistDBSegment* package = mPackageWriter->Package();
    cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> entry;
    int32_t result = kProgressFailed;
    if (!BuildImportItems(folder, package, entry, result)) {
        DropPackageWriter();
        return result;
    }
    const cQVLID creator = nSupport::CreatorId();
    // The packaged item is the user's own content, whatever the template was.
    entry->SetFlags(entry->Flags() & ~kSkinEntryFlagBit4);
    entry->SetFlags(entry->Flags() & ~kSkinEntryFlagBit1);
    entry->SetFlags(entry->Flags() | kSkinEntryFlagPackaged);
    entry->SetCreator(creator);
    if (!persist->SaveResource(entry->AsIQVSkinEntryBase(), package->AsIVXPersistDBSegment())) {
        mImportStep = -1;
        DropPackageWriter();
        return kProgressFailed;
    }
    mImportEntry = static_cast<nQVMKRCore::cIQVSkinEntry*>(entry.operator nQVMKRCore::cQVSkinEntry*());
    return 0;
}

int32_t cJQProjectSkin::FinishPackage() {
    mImportStep = -1;
    if (mPackageWriter == nullptr || mPackageWriter->Package() == nullptr || QV::PersistSystem() == nullptr ||
        mImportEntry == nullptr) {
        DropPackageWriter();
        return kProgressFailed;
    }
    // Only a complete package gets its final name, and only then does the running program learn of it.
    const bool done = FinishPackagedItem(*mPackageWriter, HashGroup(), ToolTipText(),
                                         mImportEntry->AsIQVSkinEntryBase()->GetKey(), nullptr,
                                         nQVMKRCore::kBITypeClothing);
    DropPackageWriter();
    return done ? kProgressDone : kProgressFailed;
}

} // namespace nPendra
