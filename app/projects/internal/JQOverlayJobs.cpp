/*
 * Carries the steps that the overlay projects share: clearing old resources from a segment,
 * listing and unlisting catalog entries, showing a family on the preview character and driving a
 * packaging job. The job is a small state machine kept in the caller's counter and writer,
 * advanced by one step per call, with the project's own work supplied as callbacks. The other
 * functions keep no state and look up the services they need on each call.
 */
#include "app/projects/internal/JQOverlayJobs.h"

#include <cstdio>

#include "app/core/JQAppFW.h"
#include "app/core/JQUIController.h"
#include "app/projects/JQProjectIds.h"
#include "app/projects/JQProjectSkinRules.h"
#include "app/projects/support/JQSupportObjects.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVAppCommon.h"
#include "family/common/QVContentRegistry.h"
#include "family/persist/QVStringSet.h"
#include "framework/KJSystemService.h"
#include "framework/VXApp.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistDB.h"

namespace nPendra::nOverlayJobs {

namespace {

using nSupport::Service;

} // namespace

cKJAutoRefCount<nQVMKRCore::cIQVSkinCatalog> SkinCatalog() {
    return Service<nQVMKRCore::cIQVSkinCatalog>(nQVMKRCore::cQVSkinCatalog::kServiceID);
}

std::string FamilyText(const cQVLID& id) {
    char text[40];
    // The second and third words are split into halves and the last group joins half of the third
    // word with the fourth: words 1, 0x00020003, 0x00040005 and 6 give
    // 00000001-0002-0003-0004-000500000006. That is 36 characters and the terminator, which fit
    // the buffer.
    std::snprintf(text, sizeof(text), "%08x-%04x-%04x-%04x-%04x%08x", id.Word(0), id.Word(1) >> 16,
                  id.Word(1) & 0xFFFF, id.Word(2) >> 16, id.Word(2) & 0xFFFF, id.Word(3));
    return text;
}

void ClearOverlaySegment(cIQVPersistDBSegment* segment, uint32_t entryType) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (segment == nullptr || persist == nullptr) {
        return;
    }
    cIVXPersistDBSegment* db = segment->AsIVXPersistDBSegment();
    cVXPersistResourceKeyList keys;
    // The keys are collected before anything is deleted or purged, so the loop does not walk a
    // list that its own work changes.
    db->GetResourceKeyList(&keys, nullptr);
    const cKJAutoRefCount<nQVMKRCore::cIQVSkinCatalog> catalog = SkinCatalog();
    for (const cVXPersistResourceKey& key : keys) {
        if (key.type == entryType) {
            cKJAutoRefCount<nQVMKRCore::cIQVSkinEntryBase> entry;
            // An entry that cannot be loaded, or any entry when there is no catalog, is passed
            // over without an error.
            if (catalog != nullptr &&
                persist->GetResource(key, nQVMKRCore::cIQVSkinEntryBase::kIID, entry.AsPPVoidParam(), 0, nullptr) &&
                entry != nullptr) {
                catalog->DeleteEntry(entry);
            }
        } else {
            persist->PurgeResource(key);
        }
    }
    db->Flush();
}

void StoreUncompressed(cIQVPersistDBSegment* segment) {
    cKJAutoRefCount<cIVXDBSegmentPackedFile> packed;
    if (segment != nullptr && segment->QueryInterface(cIVXDBSegmentPackedFile::kIID, packed.AsPPVoidParam()) &&
        packed != nullptr) {
        packed->EnableCompressionForAllRecords(false);
    }
}

void RemoveFromCatalog(nQVMKRCore::cIQVSkinEntryBase* entry) {
    if (const cKJAutoRefCount<nQVMKRCore::cIQVSkinCatalog> catalog = SkinCatalog(); catalog != nullptr && entry != nullptr) {
        catalog->DeleteEntry(entry);
    }
}

int32_t ShowFamilyOnPreview(const cQVLID& family) {
    const cKJAutoRefCount<cIJQAppFW> app = nSupport::MorpheryApplication();
    if (app == nullptr) {
        // Import returns this value as its own progress, so 100 ends the job as done even though
        // there is no character to show it on.
        return 100;
    }
    cIJQUIController* controller = app->GetUIController();
    nQVMKRCore::cIQVKivoOutfitData* outfit = controller != nullptr ? controller->GetPreviewKivo() : nullptr;
    if (outfit == nullptr) {
        return -1;
    }
    if (const auto face = Service<nQVMKRCore::cIQVMKRFaceSystem>(nQVMKRCore::cQVMKRFaceSystem::kServiceID)) {
        face->RemoveAllOperations();
        face->PushOverlayOperation(FamilyText(family).c_str(), true);
    }
    controller->UpdatePreviewKivo(static_cast<uint16_t>(outfit->ActiveCategory()), true, true);
    return 100;
}

// The instance advances only for slots that are served, so the numbers have no gaps: masks 0, 0,
// 0, 3, 1 give age 0x08 female 1, age 0x08 male 2 and age 0x10 female 3.
bool ForEachPackagedSlot(const std::array<uint32_t, 5>& masks,
                         const std::function<bool(uint8_t age, uint8_t gender, uint32_t instance)>& item) {
    constexpr uint8_t kAges[] = {0x01, 0x02, 0x04, 0x08, 0x10};
    uint32_t instance = 1;
    for (size_t index = 0; index < masks.size(); ++index) {
        for (const uint8_t gender : {uint8_t{0x01}, uint8_t{0x02}}) {
            if ((masks[index] & gender) == 0) {
                continue;
            }
            if (!item(kAges[index], gender, instance)) {
                return false;
            }
            ++instance;
        }
    }
    return true;
}

int32_t PackagingCall(int32_t& counter, std::unique_ptr<cJQPackageWriter>& writer, const char* name,
                      const tPackagingSteps& steps) {
    constexpr int32_t kProgressFailed = -1;
    // The finish step is reached only when the convert step returns exactly this value, so the two
    // have to agree.
    constexpr int32_t kProgressDone = 100;
    if (counter != -1 && writer != nullptr) {
        const int32_t result = steps.convert();
        if (result < 0) {
            steps.abandon();
            return result;
        }
        return result == kProgressDone ? steps.finish() : result;
    }
    // An import under way shares the counter: a packaging ends it and starts anew.
    steps.abandon();
    // The counter is the caller's own, and the list step sets it to the number of items, so it has
    // to be reset before that step and not after.
    counter = -1;
    uint32_t id = 0;
    if (!steps.prepare() || !CreateUintGUID(&id)) {
        return kProgressFailed;
    }
    writer = std::make_unique<cJQPackageWriter>();
    if (!writer->BeginInSavedCharacters(id, name)) {
        // Nothing has been listed at this point, so dropping the writer is enough; after the list
        // step the abandon step is needed, as entries may already be in the catalog.
        writer.reset();
        return kProgressFailed;
    }
    if (!steps.list(writer->Package())) {
        counter = -1;
        steps.abandon();
        return kProgressFailed;
    }
    // The counter and the writer are both set now, so the next call goes on to the first
    // conversion.
    return 0;
}

} // namespace nPendra::nOverlayJobs
