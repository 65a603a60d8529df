#include "app/projects/internal/JQOverlayJobs.h"

#include <cstdio>

#include "app/core/JQAppFW.h"
#include "app/core/JQUIController.h"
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

constexpr uint32_t kStringSetType = 0x53545223;

using nSupport::Service;

} // namespace

cKJAutoRefCount<nQVMKRCore::cIQVSkinCatalog> SkinCatalog() {
    return Service<nQVMKRCore::cIQVSkinCatalog>(nQVMKRCore::cQVSkinCatalog::kServiceID);
}

std::string FamilyText(const cQVLID& id) {
    char text[40];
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
    db->GetResourceKeyList(&keys, nullptr);
    const cKJAutoRefCount<nQVMKRCore::cIQVSkinCatalog> catalog = SkinCatalog();
    for (const cVXPersistResourceKey& key : keys) {
        if (key.type == entryType) {
            cKJAutoRefCount<nQVMKRCore::cIQVSkinEntryBase> entry;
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

bool SaveFragment(cIQVPersistDBSegment* segment, const cVXPersistResourceKey* icon, const cVXPersistResourceKey& text,
                  const cVXPersistResourceKey& object, const cVXPersistResourceKey& bin, uint32_t group,
                  uint32_t instance) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment> fragment =
        nSupport::Create<nQVMKRCore::cIQVKivoFragment, nQVMKRCore::cQVKivoFragment>(nQVMKRCore::cQVKivoFragment::kCLSID);
    if (segment == nullptr || persist == nullptr || fragment == nullptr) {
        return false;
    }
    fragment->SetStringIndex(1);
    if (icon != nullptr) {
        fragment->SetIconKey(*icon);
    }
    fragment->SetStringSetKey(text);
    fragment->SetObjectKey(object);
    fragment->SetBinKey(bin);
    fragment->SetSortIndex(0);
    fragment->SetType(nQVMKRCore::cQVKivoFragment::kCLSID);
    fragment->SetGroup(group);
    fragment->SetInstance(instance);
    return persist->SaveResource(fragment, segment->AsIVXPersistDBSegment());
}

bool FinishPackage(cIQVPersistDBSegment* package, uint32_t group, const char* tooltip, uint32_t binType,
                   const tFragmentWriter& fragments, const std::function<cIQVPersistDBSegment*()>& commit) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    cKJAutoRefCount<cIQVStringSet> strings;
    if (package == nullptr || persist == nullptr || VXCOM() == nullptr ||
        !VXCOM()->GetClassObject(cQVStringSet::kCLSID, cIQVStringSet::kIID, strings.AsPPVoidParam()) ||
        strings == nullptr) {
        return false;
    }
    strings->SetString(cKJString(tooltip != nullptr ? tooltip : ""), 1, 0);
    cIVXPersistResource* text = strings->AsIVXPersistResource();
    text->SetType(kStringSetType);
    text->SetGroup(group);
    text->SetInstance(1);
    if (!persist->SaveResource(text, package->AsIVXPersistDBSegment())) {
        return false;
    }
    const cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> bins =
        Service<nQVMKRCore::cIQVBinCatalog>(nQVMKRCore::cQVBinCatalog::kServiceID);
    nQVMKRCore::cIQVBinInfo* bin =
        bins != nullptr ? bins->GetUserBin(static_cast<nQVMKRCore::eBITypeFlags>(binType)) : nullptr;
    if (bin == nullptr) {
        return false;
    }
    const cVXPersistResourceKey binKey = bin->GetKey();
    if (!fragments(package, text->GetKey(), binKey)) {
        return false;
    }
    // Only a complete package gets its final name, and only then does the running program learn of it.
    cIQVPersistDBSegment* finished = commit();
    if (finished == nullptr) {
        return false;
    }
    cIVXPersistDBSegment* segment = finished->AsIVXPersistDBSegment();
    if (cIQVContentRegistry* registry = QV::ContentRegistry()) {
        registry->UpdateOnSegmentAddition(segment);
    }
    if (const cKJAutoRefCount<nQVMKRCore::cIQVSkinCatalog> catalog = SkinCatalog()) {
        catalog->AddSegment(segment);
    }
    bins->AddSegment(segment);
    if (cIJQUIController* controller = UIControllerOfApplication()) {
        controller->ClearBinFragmentCache(binKey);
    }
    return true;
}

} // namespace nPendra::nOverlayJobs
