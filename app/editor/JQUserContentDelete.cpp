/*
 * Removes a user-made package from the running game and from disk, and separately asks the user
 * whether to do so. The deletion finds the package through one resource key and refuses, before
 * changing anything, unless the file lies in the user-data folder and the package's own key list
 * holds that key. It then works outwards: content registry, the records by type, the two catalogs,
 * the resource manager and last the file. The registry and the catalogs may be absent; their steps
 * are then skipped. The question does not start the deletion, so a caller has to join the two.
 */
#include "app/editor/JQUserContentDelete.h"

#include <filesystem>
#include <string>
#include <system_error>

#include "app/core/JQUIController.h"
#include "app/screens/JQConfirmationDialog.h"
#include "app/screens/JQTextMessageDialog.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVAppCommon.h"
#include "family/common/QVContentRegistry.h"
#include "family/common/QVPersistSystem.h"
#include "family/common/QVString.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "text/KJString.h"

namespace nPendra {

namespace {

constexpr uint32_t kUserDataDirectory = 0x2BCFCE83;
constexpr uint32_t kFragmentType = 0x0C560F39;

template <typename Interface> cKJAutoRefCount<Interface> Service(uint32_t serviceId) {
    cKJAutoRefCount<Interface> service;
    if (cIVXFrameWork* framework = KJGetFramework()) {
        // The call's result is not looked at: the pointer stays null when there is no framework or
        // nothing was handed out, and callers test for that.
        framework->GetSystemService(serviceId, Interface::kIID, service.AsPPVoidParam());
    }
    return service;
}

// Whether the file lies inside the user-data folder (a path outside it, or no folder, never does).
bool InUserData(const std::string& file) {
    cKJString folder;
    if (!QV::Dir(kUserDataDirectory, &folder, true, false) || folder.Strlen() == 0 || file.empty()) {
        return false;
    }
    std::error_code error;
    const std::filesystem::path root = std::filesystem::weakly_canonical(std::string(folder), error);
    const std::filesystem::path path = std::filesystem::weakly_canonical(file, error);
    // The second call resets the error code, so a failure on the folder alone would be lost; it
    // shows as an empty root instead, since a failed weakly_canonical returns an empty path.
    if (error || root.empty()) {
        return false;
    }
    // Compares whole path elements, not characters: for the folder /u/Data, /u/Data/x.package is
    // inside but /u/Data2/x.package is not. The folder itself is not inside either, because the
    // path must have an element left over.
    auto [rootEnd, pathAt] = std::mismatch(root.begin(), root.end(), path.begin(), path.end());
    // A trailing separator leaves an empty last element on the folder.
    return (rootEnd == root.end() || (std::next(rootEnd) == root.end() && rootEnd->empty())) &&
           pathAt != path.end();
}

// Reads the segment's own list, so the answer does not rest on the lookup that found the segment.
bool HoldsKey(cIVXPersistDBSegment* segment, const cVXPersistResourceKey& key) {
    cVXPersistResourceKeyList keys;
    segment->GetResourceKeyList(&keys, nullptr);
    for (const cVXPersistResourceKey& held : keys) {
        if (held == key) {
            return true;
        }
    }
    return false;
}

bool IsEntryType(std::span<const uint32_t> types, uint32_t type) {
    for (uint32_t entryType : types) {
        if (entryType == type) {
            return true;
        }
    }
    return false;
}

} // namespace

bool DeleteUserContent(const cVXPersistResourceKey& selected, std::span<const uint32_t> entryTypes,
                       cIJQUIController* controller) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    cKJAutoRefCount<cIQVPersistDBSegment> package;
    if (persist == nullptr ||
        !persist->FindPreferredGameSegment(selected, cIQVPersistDBSegment::kIID, package.AsPPVoidParam()) ||
        package == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistDBSegment> segment(package->AsIVXPersistDBSegment());
    cKJString path;
    // Game data and packages elsewhere stay, whatever the key said.
    if (segment == nullptr || !segment->GetPath(path) || !InUserData(std::string(path)) ||
        !HoldsKey(segment, selected)) {
        // Last point at which nothing has been changed yet; from here on the steps run through
        // without a way back.
        return false;
    }
    if (cKJAutoRefCount<cIQVContentRegistry> registry =
            Service<cIQVContentRegistry>(cIQVContentRegistry::kServiceID);
        registry != nullptr) {
        // Told first, while the segment is still open and its records are still in the catalogs.
        registry->UpdateOnSegmentRemoval(segment);
    }
    nQVMKRCore::cIQVSkinCatalog* skins = nQVMKRCore::OutfitSkinCatalog();
    cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> bins =
        Service<nQVMKRCore::cIQVBinCatalog>(nQVMKRCore::cQVBinCatalog::kServiceID);
    cVXPersistResourceKeyList keys;
    // The loop walks this local list of keys, so the deletions below do not change what is being
    // iterated.
    segment->GetResourceKeyList(&keys, nullptr);
    for (const cVXPersistResourceKey& key : keys) {
        // A fragment or an entry goes out through its catalog and is not purged here; one that
        // cannot be loaded, or whose catalog is absent, is passed over and the loop goes on.
        if (key.type == kFragmentType) {
            cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment> fragment;
            if (persist->GetResource(key, nQVMKRCore::cIQVKivoFragment::kIID, fragment.AsPPVoidParam(), 0,
                                     nullptr) &&
                fragment != nullptr && bins != nullptr) {
                bins->DeleteFragment(fragment);
                if (controller != nullptr) {
                    // The fragment has already left the catalog, but the counted reference held
                    // here keeps it alive for reading its bin key.
                    controller->ClearBinFragmentCache(fragment->BinKey());
                }
            }
        } else if (IsEntryType(entryTypes, key.type)) {
            cKJAutoRefCount<nQVMKRCore::cIQVSkinEntryBase> entry;
            if (persist->GetResource(key, nQVMKRCore::cIQVSkinEntryBase::kIID, entry.AsPPVoidParam(), 0,
                                     nullptr) &&
                entry != nullptr && skins != nullptr) {
                skins->DeleteEntry(entry);
            }
        } else {
            persist->PurgeResource(key);
        }
    }
    if (skins != nullptr) {
        skins->RemoveSegment(segment);
    }
    if (bins != nullptr) {
        bins->RemoveSegment(segment);
    }
    segment->Shutdown();
    if (cIVXPersistResourceManager* manager = persist->AsIVXPersistResourceManager()) {
        manager->UnregisterDBSegment(segment);
    }
    std::error_code error;
    // True only when a file was there and went: remove gives false without an error for a missing
    // file. The path was read before the segment was shut down, so it is still at hand.
    return std::filesystem::remove(std::string(path), error) && !error;
}

bool AskDeleteUserContent(cIJQUIController* controller) {
    constexpr uint32_t kDeleteQuestionScript = 0xEECA0021;
    constexpr int16_t kDeleteQuestionSet = 5;
    constexpr int16_t kDeleteQuestionIndex = 29;
    constexpr uint32_t kDeleteQuestionGroup = 0x7F8760BB;
    cIVXWin* owner = controller != nullptr ? controller->AsIVXWin() : nullptr;
    if (owner == nullptr) {
        return false;
    }
    cKJAutoRefCount<cTextMessageDialog> dialog(new cTextMessageDialog(kDeleteQuestionScript));
    dialog->SetMessageText(
        cQVString(kDeleteQuestionSet, kDeleteQuestionIndex, kDeleteQuestionGroup, cQVString::kStringType));
    // Any result other than Yes, whatever way the dialog ended, counts as a refusal.
    return dialog->DoDialog(owner, true) == cConfirmationDialog::kResultYesOK;
}

} // namespace nPendra
