/*
 * Turns a filled package into an item of the user's bin. The tooltip is saved first as a string
 * set, then the caller's callback writes the fragments that tie text, object, icon and bin
 * together by their keys, and only then is the package committed and announced to the registry and
 * catalogs. Projects with several fragments supply their own callback, while those with a single
 * one use the ready-made wrapper, which also discards the package on failure.
 */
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

// Writes one fragment and returns whether it was saved. Fragments of one package share the group,
// so each needs an instance of its own, or they would have the same key.
bool SavePackageFragment(cIQVPersistDBSegment* package, const cVXPersistResourceKey& stringsKey,
                         const cVXPersistResourceKey& objectKey, const cVXPersistResourceKey& binKey,
                         const cVXPersistResourceKey* iconKey, uint32_t group, uint32_t instance) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment> fragment =
        nSupport::Create<nQVMKRCore::cIQVKivoFragment, nQVMKRCore::cQVKivoFragment>(
            nQVMKRCore::cQVKivoFragment::kCLSID);
    if (package == nullptr || persist == nullptr || fragment == nullptr) {
        return false;
    }
    fragment->SetStringIndex(1);
    // The icon is optional; a null pointer leaves the fragment's icon key as it was created.
    if (iconKey != nullptr) {
        fragment->SetIconKey(*iconKey);
    }
    fragment->SetStringSetKey(stringsKey);
    fragment->SetObjectKey(objectKey);
    fragment->SetBinKey(binKey);
    fragment->SetSortIndex(0);
    fragment->SetType(nQVMKRCore::cQVKivoFragment::kCLSID);
    fragment->SetGroup(group);
    fragment->SetInstance(instance);
    return persist->SaveResource(fragment, package->AsIVXPersistDBSegment());
}

// Returns false at the first step that fails and does not discard the package, so the caller has
// to do that. Once the commit has succeeded nothing below can make it fail.
bool FinishPackage(cJQPackageWriter& writer, uint32_t group, const char* tooltip, uint32_t binType,
                   const tFragmentWriter& fragments) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    cIQVPersistDBSegment* package = writer.Package();
    cKJAutoRefCount<cIQVStringSet> strings;
    if (package == nullptr || persist == nullptr || VXCOM() == nullptr ||
        !VXCOM()->GetClassObject(cQVStringSet::kCLSID, cIQVStringSet::kIID, strings.AsPPVoidParam()) ||
        strings == nullptr) {
        return false;
    }
    // A missing tooltip is stored as an empty text, so the fragments still have a string set to
    // refer to.
    strings->SetString(cKJString(tooltip != nullptr ? tooltip : ""), 1, 0);
    cIVXPersistResource* text = strings->AsIVXPersistResource();
    text->SetType(kStringSetType);
    // The key has to be complete before the save, as the fragments refer to the text by that same
    // key.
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
    // The key is copied because it is needed twice: by the fragments now and by the controller's
    // cache after the commit.
    const cVXPersistResourceKey binKey = bin->GetKey();
    if (!fragments(package, text->GetKey(), binKey)) {
        return false;
    }
    // Only a complete package gets its final name, and only then does the running program learn of it.
    cKJAutoRefCount<cIQVPersistDBSegment> finished;
    if (!writer.Commit(finished) || finished == nullptr) {
        return false;
    }
    cIVXPersistDBSegment* segment = finished->AsIVXPersistDBSegment();
    // The registry, the skin catalog and the controller are each optional here; one that is absent
    // is skipped.
    if (cIQVContentRegistry* registry = QV::ContentRegistry()) {
        registry->UpdateOnSegmentAddition(segment);
    }
    if (const cKJAutoRefCount<nQVMKRCore::cIQVSkinCatalog> skins =
            Service<nQVMKRCore::cIQVSkinCatalog>(nQVMKRCore::cQVSkinCatalog::kServiceID)) {
        skins->AddSegment(segment);
    }
    // The bin catalog needs no check, as the bin found above came from it.
    bins->AddSegment(segment);
    if (cIJQUIController* controller = UIControllerOfApplication()) {
        // The bin has just gained fragments, so what the controller holds for it is out of date.
        controller->ClearBinFragmentCache(binKey);
    }
    return true;
}

bool FinishPackagedItem(cJQPackageWriter& writer, uint32_t group, const char* tooltip,
                        const cVXPersistResourceKey& objectKey, const cVXPersistResourceKey* iconKey,
                        uint32_t binType) {
    const bool finished = FinishPackage(
        writer, group, tooltip, binType,
        [&](cIQVPersistDBSegment* package, const cVXPersistResourceKey& strings, const cVXPersistResourceKey& bin) {
            // There is a single fragment, so its instance is fixed at 1.
            return SavePackageFragment(package, strings, objectKey, bin, iconKey, group, 1);
        });
    // A package that was committed is closed already: discarding it then does nothing.
    if (!finished) {
        writer.Discard();
    }
    return finished;
}

} // namespace nPendra
