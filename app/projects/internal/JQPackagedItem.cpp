#include "app/projects/internal/JQPackagedItem.h"

#include "app/core/JQUIController.h"
#include "app/projects/JQProjectSkinRules.h"
#include "app/projects/support/JQPackageWriter.h"
#include "app/projects/support/JQSupportObjects.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/common/QVAppCommon.h"
#include "family/common/QVContentRegistry.h"
#include "family/persist/QVStringSet.h"
#include "framework/KJSystemService.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXPersistDB.h"
#include "text/KJString.h"

namespace nPendra {

namespace {

constexpr uint32_t kStringSetType = 0x53545223;

using nSupport::Service;

} // namespace

bool FinishPackagedItem(cJQPackageWriter& writer, uint32_t group, const char* tooltip,
                        const cVXPersistResourceKey& objectKey, const cVXPersistResourceKey* iconKey,
                        uint32_t binType) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (writer.Package() == nullptr || persist == nullptr) {
        writer.Discard();
        return false;
    }
    auto fail = [&writer]() {
        writer.Discard();
        return false;
    };
    cIVXPersistDBSegment* package = writer.Package()->AsIVXPersistDBSegment();
    const cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> bins =
        Service<nQVMKRCore::cIQVBinCatalog>(nQVMKRCore::cQVBinCatalog::kServiceID);
    cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment> fragment =
        nSupport::Create<nQVMKRCore::cIQVKivoFragment, nQVMKRCore::cQVKivoFragment>(
            nQVMKRCore::cQVKivoFragment::kCLSID);
    cKJAutoRefCount<cIQVStringSet> strings;
    if (VXCOM() == nullptr ||
        !VXCOM()->GetClassObject(cQVStringSet::kCLSID, cIQVStringSet::kIID, strings.AsPPVoidParam()) ||
        strings == nullptr || fragment == nullptr) {
        return fail();
    }
    strings->SetString(cKJString(tooltip != nullptr ? tooltip : ""), 1, 0);
    cIVXPersistResource* text = strings->AsIVXPersistResource();
    text->SetType(kStringSetType);
    text->SetGroup(group);
    text->SetInstance(1);
    if (!persist->SaveResource(text, package)) {
        return fail();
    }
    fragment->SetStringIndex(1);
    if (iconKey != nullptr) {
        fragment->SetIconKey(*iconKey);
    }
    fragment->SetStringSetKey(text->GetKey());
    fragment->SetObjectKey(objectKey);
    nQVMKRCore::cIQVBinInfo* bin = bins != nullptr ? bins->GetUserBin(static_cast<nQVMKRCore::eBITypeFlags>(binType)) : nullptr;
    if (bin == nullptr) {
        return fail();
    }
    const cVXPersistResourceKey binKey = bin->GetKey();
    fragment->SetBinKey(binKey);
    fragment->SetSortIndex(0);
    fragment->SetType(nQVMKRCore::cQVKivoFragment::kCLSID);
    fragment->SetGroup(group);
    fragment->SetInstance(1);
    if (!persist->SaveResource(fragment, package)) {
        return fail();
    }
    // Only a complete package gets its final name, and only then does the running program learn of it.
    cKJAutoRefCount<cIQVPersistDBSegment> finished;
    if (!writer.Commit(finished) || finished == nullptr) {
        return false;
    }
    cIVXPersistDBSegment* segment = finished->AsIVXPersistDBSegment();
    if (cIQVContentRegistry* registry = QV::ContentRegistry()) {
        registry->UpdateOnSegmentAddition(segment);
    }
    const cKJAutoRefCount<nQVMKRCore::cIQVSkinCatalog> skins =
        Service<nQVMKRCore::cIQVSkinCatalog>(nQVMKRCore::cQVSkinCatalog::kServiceID);
    if (skins != nullptr) {
        skins->AddSegment(segment);
    }
    if (bins != nullptr) {
        bins->AddSegment(segment);
    }
    if (cIJQUIController* controller = UIControllerOfApplication()) {
        controller->ClearBinFragmentCache(binKey);
    }
    return true;
}

} // namespace nPendra
