#pragma once

// Characters saved as the editor saves a new one, and packages of user-made parts, for the character
// screens' tests: each character gets a package of its own in "SavedKivos/" (its default group), the sample
// character's outfit copied into it as outfit 1, its custom-content list (0xAC506764, group, 0x43464B4B)
// and a fragment in the user's own character bin; a part package in "Downloads/" holds catalog entries with
// one bin fragment each. Everything made is taken out of the catalog and the resource manager and deleted
// again by the destructor. Header-only (the benchmarks use it too); main thread.

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/core/JQUIController.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/charcore/tools/QVSampleCharacterData.h"
#include "family/common/QVContentRegistry.h"
#include "family/common/QVPersistSystem.h"
#include "family/persist/QVPersistResKeyList.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJServiceGetters.h"
#include "framework/KJSysServPtr.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"

namespace nPendra::screenstest {

class SavedCharacters {
public:
    static constexpr uint32_t kOutfitType = 0xAC598EAC;
    static constexpr uint32_t kKeyListType = 0xAC506764;
    static constexpr uint32_t kKeyListInstance = 0x43464B4B;
    static constexpr uint32_t kFragmentClass = 0x0C560F39;
    static constexpr uint32_t kFragmentType = 0x0C560F39;
    static constexpr uint32_t kCharacterBinType = 1;

    struct tCharacter {
        cVXPersistResourceKey outfitKey;
        std::string path;
        cKJAutoRefCount<cIVXPersistDBSegment> package;
    };
    struct tPart {
        cVXPersistResourceKey entryKey;
        cVXPersistResourceKey fragmentKey;
    };

    explicit SavedCharacters(const std::string& userDataDir) : mUserData(userDataDir) {}
    SavedCharacters(const SavedCharacters&) = delete;
    SavedCharacters& operator=(const SavedCharacters&) = delete;
    ~SavedCharacters() {
        const tBins bins;
        for (auto& fragment : mFragments) {
            if (bins != nullptr) {
                bins->DeleteFragment(fragment);
            }
        }
        for (auto& bin : mBins) {
            if (bins != nullptr) {
                bins->DeleteBin(bin);
            }
        }
        for (auto& package : mPackages) {
            cKJString path("");
            package->GetPath(path);
            if (bins != nullptr) {
                bins->RemoveSegment(package);
            }
            KJ::RM()->UnregisterDBSegment(package);
            package->Close();
            std::filesystem::remove(path.ToChar());
        }
    }

    // A new empty package in the folder below the user data (or at the absolute folder), registered; null
    // when it cannot be made.
    cKJAutoRefCount<cIVXPersistDBSegment> Package(const std::string& folder, const std::string& name) {
        return PackageAt(mUserData + folder, name);
    }
    cKJAutoRefCount<cIVXPersistDBSegment> PackageAt(const std::string& path, const std::string& name) {
        cKJAutoRefCount<cIVXPersistDBSegment> package;
        std::filesystem::create_directories(path);
        cIQVPersistSystem* persist = QV::PersistSystem();
        if (persist == nullptr ||
            !persist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, package.AsPPVoidParam(), 1,
                                            path.c_str(), name.c_str(),
                                            cIQVPersistSystem::kSegmentTypePackage, true) ||
            package == nullptr) {
            return cKJAutoRefCount<cIVXPersistDBSegment>();
        }
        mPackages.push_back(package);
        return package;
    }

    // A new character bin (type 1) saved into the package and listed; null when it is not.
    cKJAutoRefCount<nQVMKRCore::cIQVBinInfo> Bin(cIVXPersistDBSegment* package, uint32_t sortIndex,
                                                 uint32_t binType = kCharacterBinType) {
        const tBins bins;
        cKJAutoRefCount<nQVMKRCore::cIQVBinInfo> bin;
        if (bins == nullptr ||
            !VXCOM()->GetClassObject(nQVMKRCore::cQVBinInfo::kCLSID, nQVMKRCore::cIQVBinInfo::kIID,
                                     bin.AsPPVoidParam()) ||
            bin == nullptr) {
            return bin;
        }
        bin->SetBinType(binType);
        bin->SetSortIndex(sortIndex);
        bin->SetType(nQVMKRCore::cQVBinInfo::kCLSID);
        bin->SetGroup(DefaultGroup(package));
        bin->SetInstance(0x3000 + sortIndex);
        if (!bins->AddBin(bin, package)) {
            return cKJAutoRefCount<nQVMKRCore::cIQVBinInfo>();
        }
        mBins.push_back(bin);
        return bin;
    }

    // Saves the sample character as a new character named `name` with the custom-content list `parts`;
    // `own` may add parts of the character's own package to the list first. False when something was not
    // written.
    using tOwnParts = std::function<bool(cIVXPersistDBSegment*, std::vector<cVXPersistResourceKey>&)>;
    bool Save(const std::string& name, std::vector<cVXPersistResourceKey> parts, tCharacter& out,
              const tOwnParts& own = nullptr) {
        cIQVPersistSystem* persist = QV::PersistSystem();
        const tBins bins;
        const cKJAutoRefCount<cIVXPersistDBSegment> package =
            characterFolder.empty() ? Package("SavedKivos/", name) : PackageAt(characterFolder, name);
        nQVMKRCore::cIQVBinInfo* userBin =
            bins != nullptr ? bins->GetUserBin(nQVMKRCore::eBITypeFlags(kCharacterBinType)) : nullptr;
        const cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> sample = SampleOutfit();
        if (persist == nullptr || package == nullptr || userBin == nullptr || sample == nullptr) {
            return false;
        }
        const uint32_t group = DefaultGroup(package);
        cKJAutoRefCount<nQVMKRCore::cQVKivoOutfitData> outfit(new nQVMKRCore::cQVKivoOutfitData());
        outfit->SetValidParts(0);
        outfit->MergeOutfits(sample);
        outfit->SetValidParts(0xFFFFFFFF);
        outfit->SetType(kOutfitType);
        outfit->SetInstance(1);
        outfit->SetGroup(group);
        if (!persist->SaveResource(outfit, package)) {
            return false;
        }
        cKJAutoRefCount<cIQVPersistResKeyList> list;
        if (!VXCOM()->GetClassObject(kKeyListType, cIQVPersistResKeyList::kIID, list.AsPPVoidParam()) ||
            list == nullptr) {
            return false;
        }
        if (own && !own(package, parts)) {
            return false;
        }
        list->Data() = parts;
        list->AsIVXPersistResource()->SetKey(cVXPersistResourceKey(kKeyListType, group, kKeyListInstance, 0));
        if (!persist->SaveResource(list->AsIVXPersistResource(), package)) {
            return false;
        }
        out.outfitKey = outfit->GetKey();
        cKJString path("");
        package->GetPath(path);
        out.path = path.ToChar();
        out.package = package;
        if (!AddToUserBin(out)) {
            return false;
        }
        package->Flush();
        bins->AddSegment(package);
        const tRegistry registry;
        if (registry != nullptr) {
            registry->UpdateOnSegmentAddition(package);
        }
        return true;
    }

    // One more fragment of the user bin (or of `bin`) naming the character, saved last (so newest).
    bool AddToUserBin(const tCharacter& character, nQVMKRCore::cIQVBinInfo* bin = nullptr) {
        return AddFragment(character.outfitKey, character.package, bin);
    }
    // A fragment of the bin (the user's own when null) naming the object, saved into the package.
    bool AddFragment(const cVXPersistResourceKey& object, cIVXPersistDBSegment* package,
                     nQVMKRCore::cIQVBinInfo* bin = nullptr) {
        const tBins bins;
        nQVMKRCore::cIQVBinInfo* userBin = bin != nullptr ? bin
                                           : bins != nullptr
                                               ? bins->GetUserBin(nQVMKRCore::eBITypeFlags(kCharacterBinType))
                                               : nullptr;
        cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment> fragment;
        if (userBin == nullptr ||
            !VXCOM()->GetClassObject(kFragmentClass, nQVMKRCore::cIQVKivoFragment::kIID,
                                     fragment.AsPPVoidParam()) ||
            fragment == nullptr) {
            return false;
        }
        fragment->SetBinKey(userBin->GetKey());
        fragment->SetObjectKey(object);
        fragment->SetSortIndex(++mSortIndex);
        fragment->SetGroup(DefaultGroup(package));
        fragment->SetInstance(0x1000 + mSortIndex);
        // The catalog reads bin entries from its own segments only.
        if (!bins->AddFragment(fragment, package) || !bins->AddSegment(package)) {
            return false;
        }
        mFragments.push_back(fragment);
        return true;
    }

    // The entry saved into the package under its default group with a bin fragment for it whose name is the
    // application's string (set, index); the fragment's key goes into a character's custom-content list.
    bool AddPart(cIVXPersistDBSegment* package, nQVMKRCore::cQVSkinBase& entry, uint32_t entryType,
                 uint32_t instance, int16_t set, int16_t index, tPart& out) {
        cIQVPersistSystem* persist = QV::PersistSystem();
        const uint32_t group = DefaultGroup(package);
        entry.SetType(entryType);
        entry.SetGroup(group);
        entry.SetInstance(instance);
        entry.SetName("part");
        cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment> fragment;
        if (persist == nullptr || !persist->SaveResource(&entry, package) ||
            !VXCOM()->GetClassObject(kFragmentClass, nQVMKRCore::cIQVKivoFragment::kIID,
                                     fragment.AsPPVoidParam()) ||
            fragment == nullptr) {
            return false;
        }
        fragment->SetObjectKey(entry.GetKey());
        fragment->SetStringSetKey(cVXPersistResourceKey(0x2026960B, 0x7F8760BB, uint32_t(set), 0));
        fragment->SetStringIndex(uint16_t(index));
        fragment->SetType(kFragmentType);
        fragment->SetGroup(group);
        fragment->SetInstance(0x2000 + instance);
        if (!persist->SaveResource(fragment, package)) {
            return false;
        }
        package->Flush();
        out.entryKey = entry.GetKey();
        out.fragmentKey = fragment->GetKey();
        return true;
    }

    // Where Save puts a character's package instead of "SavedKivos/" when set (an absolute folder).
    std::string characterFolder;

    static uint32_t DefaultGroup(cIVXPersistDBSegment* package) {
        cKJAutoRefCount<cIQVPersistDBSegment> game;
        return package->QueryInterface(cIQVPersistDBSegment::kIID, game.AsPPVoidParam()) && game != nullptr
                   ? game->GetDefaultGroupId()
                   : 0;
    }

    // The sample character (SavedKivos/SampleKivo.package, outfit 1), its package opened when the
    // persistence system does not have it.
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> SampleOutfit() {
        cIQVPersistSystem* persist = QV::PersistSystem();
        const cVXPersistResourceKey key(kOutfitType, nQVSampleGame::kSavedKivoGroup, 1, 0);
        cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> saved;
        if (persist != nullptr && !persist->GetResource(key, nQVMKRCore::cIQVKivoOutfitData::kIID,
                                                        saved.AsPPVoidParam(), 0, nullptr)) {
            cKJAutoRefCount<cIVXPersistDBSegment> package;
            if (persist->CreateGameDataSegment(cIVXPersistDBSegment::kIID, package.AsPPVoidParam(), 1,
                                               (mUserData + "SavedKivos/").c_str(), "SampleKivo",
                                               cIQVPersistSystem::kSegmentTypePackage, true)) {
                persist->GetResource(key, nQVMKRCore::cIQVKivoOutfitData::kIID, saved.AsPPVoidParam(), 0,
                                     nullptr);
            }
        }
        return saved;
    }

private:
    using tBins = cKJSysServPtr<nQVMKRCore::cIQVBinCatalog, nQVMKRCore::cIQVBinCatalog::kIID,
                                nQVMKRCore::cQVBinCatalog::kServiceID>;
    using tRegistry =
        cKJSysServPtr<cIQVContentRegistry, cIQVContentRegistry::kIID, cIQVContentRegistry::kServiceID>;

    std::string mUserData;
    std::vector<cKJAutoRefCount<cIVXPersistDBSegment>> mPackages;
    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment>> mFragments;
    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVBinInfo>> mBins;
    uint32_t mSortIndex = 0x70000000;
};

} // namespace nPendra::screenstest
