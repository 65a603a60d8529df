// The steps that the skin-tone and hair projects share.

#include "app/projects/internal/JQToneProjectSteps.h"

#include <cstdio>
#include <iterator>
#include <string>

#include "app/core/JQAppFW.h"
#include "app/core/JQUIController.h"
#include "app/projects/JQProjectIds.h"
#include "app/projects/JQProjectSkinRules.h"
#include "app/projects/JQProjectSkinTone.h"
#include "app/projects/support/JQImageFiles.h"
#include "app/projects/support/JQPackageWriter.h"
#include "app/projects/support/JQSupportObjects.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVAppCommon.h"
#include "family/common/QVContentRegistry.h"
#include "family/persist/QVStringSet.h"
#include "files/KJDirectory.h"
#include "framework/VXApp.h"
#include "resdb/VXPersistDB.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"

namespace nPendra::nToneSteps {

namespace {
constexpr uint32_t kSavedCharactersFolder = 0xAD58CE39;
constexpr int32_t kPackageLocation = 1;
} // namespace

// The entry is recorded in `created` only after the catalog has accepted it, so that map lists
// just the entries that were really added. The map holds a counted reference, and a later entry
// with the same key replaces the earlier one.
bool AddToCatalog(nQVMKRCore::cIQVSkinEntryBase* entry, cIQVPersistDBSegment* segment,
                  std::map<cVXPersistResourceKey, cKJAutoRefCount<nQVMKRCore::cIQVSkinEntryBase>>& created) {
    const cKJAutoRefCount<nQVMKRCore::cIQVSkinCatalog> catalog =
        Service<nQVMKRCore::cIQVSkinCatalog>(nQVMKRCore::cQVSkinCatalog::kServiceID);
    if (catalog == nullptr || !catalog->AddEntry(entry, segment->AsIVXPersistDBSegment())) {
        return false;
    }
    created[entry->GetKey()] = entry;
    return true;
}

cKJAutoRefCount<cIQVPersistDBSegment> OpenProjectPackage(const cKJString& folder, const char* name) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    cKJAutoRefCount<cIQVPersistDBSegment> segment;
    if (persist == nullptr ||
        !CreateWritablePackage(*persist, kPackageLocation, folder.ToChar(), name, true, segment)) {
        // A fresh null reference is returned rather than `segment`, so the caller gets null
        // whatever the failed call left in it.
        return cKJAutoRefCount<cIQVPersistDBSegment>();
    }
    return segment;
}

std::unique_ptr<cJQPackageWriter> BeginSavedPackage(const char* name) {
    cKJString saved;
    uint32_t id = 0;
    // The folder path and the id are both needed before anything is created, so a failure here
    // leaves no package behind.
    if (!QV::Dir(kSavedCharactersFolder, &saved, true, false) || !CreateUintGUID(&id)) {
        return nullptr;
    }
    cKJDirectory::EnsureDirectoryExists(saved);
    // A 32-bit id takes at most eight hex digits, which with the underscore and the terminator
    // makes 10 bytes. An id of 0x1A2B gives the prefix "1a2b_".
    char prefix[16];
    std::snprintf(prefix, sizeof(prefix), "%x_", id);
    // The package is written under a temporary name and takes its final name only when complete.
    auto writer = std::make_unique<cJQPackageWriter>();
    if (!writer->Begin(saved.ToChar(), std::string(prefix) + name)) {
        return nullptr;
    }
    return writer;
}

cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> NewPreviewOutfit() {
    return nSupport::Create<nQVMKRCore::cIQVKivoOutfitData, nQVMKRCore::cQVKivoOutfitData>(
        nQVMKRCore::cQVKivoOutfitData::kCLSID);
}

void RunPreviewImport(cIJQUIController* controller, const std::function<int32_t()>& step, uint32_t age,
                      uint32_t gender, uint32_t parts) {
    // Every call either makes one step or ends the run, so the loop ends after the list's length.
    for (int32_t result = step(); result >= 0 && result != 100; result = step()) {
    }
    // These calls follow a failed import as well as a finished one, because a negative result
    // leaves the loop just as 100 does. `controller` is not tested for null, so the caller must
    // pass a valid one.
    controller->UpdateIndicators();
    controller->SetLightingState(true);
    controller->SetLookatTarget(age, gender, parts);
}

std::string DescriptorAgeGender(const nQVMKRCore::cIQVSkinEntry* skin) {
    // The two arrays run in parallel, and their order sets the order of the letters: 0x20 comes
    // first although it is the highest bit. Age 0x18 with gender 0x01 gives "a", then "e", then
    // "f", so "aef".
    static constexpr uint32_t kAges[] = {0x20, 0x01, 0x02, 0x04, 0x08, 0x10};
    static constexpr const char* kAgeLetters[] = {"b", "p", "c", "t", "a", "e"};
    nQVMKRCore::cIQVSkinEntry* entry = const_cast<nQVMKRCore::cIQVSkinEntry*>(skin);
    const uint32_t age = entry->AsIQVSkinEntryBase()->Age();
    const uint32_t gender = entry->AsIQVSkinEntryBase()->Gender();
    std::string text;
    for (size_t index = 0; index < std::size(kAges); ++index) {
        if ((age & kAges[index]) != 0) {
            text += kAgeLetters[index];
        }
    }
    if (text.empty()) {
        text = "u";
    }
    if ((gender & 0x01) != 0) {
        text += "f";
    }
    if ((gender & 0x02) != 0) {
        text += "m";
    }
    // A length of one means a single age letter, or the "u" for no age, with no gender letter
    // after it. Age 0x08 without gender becomes "au", while ages 0x18 without gender stay "ae".
    if (text.size() == 1) {
        text += "u";
    }
    return text;
}

void PurgeSegment(cIQVPersistDBSegment* segment, std::initializer_list<uint32_t> entryTypes) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (segment == nullptr || persist == nullptr) {
        return;
    }
    cIVXPersistDBSegment* db = segment->AsIVXPersistDBSegment();
    const cKJAutoRefCount<nQVMKRCore::cIQVSkinCatalog> catalog =
        Service<nQVMKRCore::cIQVSkinCatalog>(nQVMKRCore::cQVSkinCatalog::kServiceID);
    cVXPersistResourceKeyList keys;
    // The keys are collected before the loop, so deleting entries does not disturb the walk over
    // them.
    db->GetResourceKeyList(&keys, nullptr);
    for (const cVXPersistResourceKey& key : keys) {
        bool entryType = false;
        for (const uint32_t type : entryTypes) {
            entryType = entryType || key.type == type;
        }
        // Entries of the listed types must be loaded first, because the catalog deletes by entry
        // and not by key. When the entry does not load or there is no catalog, the key is passed
        // over; it does not fall through to PurgeResource.
        if (entryType) {
            cKJAutoRefCount<nQVMKRCore::cIQVSkinEntryBase> entry;
            if (persist->GetResource(key, nQVMKRCore::cIQVSkinEntryBase::kIID, entry.AsPPVoidParam(), 0, nullptr) &&
                entry != nullptr && catalog != nullptr) {
                catalog->DeleteEntry(entry);
            }
        } else {
            persist->PurgeResource(key);
        }
    }
    db->Flush();
}

bool StoreImage(nVXSceneGraph::cIImageData* image, const cKJString& prefix, const cKJString& itemTexture,
                cIQVPersistDBSegment* segment, std::map<cKJString, cKJString>& textureNames,
                std::map<cKJString, cKJAutoRefCount<nVXSceneGraph::cIImageData>>& stored) {
    // "0x" with at most eight hex digits and the terminator needs 11 bytes.
    char hash[16];
    std::snprintf(hash, sizeof(hash), "0x%x", ComputeImageHash(image));
    const cKJString hashName((std::string(prefix.ToChar()) + hash).c_str());
    // Drops the five characters of "_txtr", so "body_txtr" becomes "body". The name must have at
    // least five characters, since the subtraction is unsigned.
    const std::string textureName(itemTexture.ToChar(), itemTexture.Strlen() - 5);
    const cKJString name = cJQProjectSkinTone::DistinctHashName(hashName, image, stored);
    // The mapping is entered before the test for a stored image, so a second texture with the same
    // image still gets its name and shares the one resource.
    textureNames[cKJString(textureName.c_str())] = name;
    if (stored.find(name) != stored.end()) {
        return true;
    }
    nVXSceneGraph::cISGResource* resource = image->AsISGResource();
    // The "_txtr" suffix goes back on for the resource name only; both maps use the name without
    // it. Name, segment and dirty flag are set before Serialize, which writes the image.
    resource->SetNameAndSegment((std::string(name.ToChar()) + "_txtr").c_str(), segment->AsIVXPersistDBSegment());
    resource->SetDirty(true);
    if (!resource->Serialize()) {
        return false;
    }
    // Entered only after a successful write, so a later call cannot take a failed image for a
    // stored one.
    stored[name] = image;
    return true;
}

bool SaveClones(const std::map<cKJString, cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition>>& clones,
                const std::map<cKJString, cKJString>& textureNames, cIQVPersistDBSegment* segment) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (persist == nullptr || segment == nullptr) {
        return false;
    }
    for (const auto& [name, clone] : clones) {
        for (const nSkinRules::tTextureParameter& parameter : nSkinRules::TextureParameters(*clone)) {
            // Parameter values are looked up as texture names without "_txtr", the form StoreImage
            // uses for its keys. A parameter with no match keeps its value, so textures that were
            // not edited stay as they were in the clone.
            const auto mapped = textureNames.find(parameter.value);
            if (mapped != textureNames.end()) {
                clone->SetParameter(parameter.name.ToChar(), mapped->second.ToChar());
            }
        }
        nVXSceneGraph::cISGResource* resource = clone->AsISGResource();
        resource->SetDirty(true);
        // A material that is not saved would leave its skins without textures in the package.
        if (!resource->Serialize()) {
            return false;
        }
    }
    // The flush and the group map rebuild run once, after the last clone is written. An early
    // false return skips both.
    cIVXPersistDBSegment* db = segment->AsIVXPersistDBSegment();
    db->Flush();
    persist->RebuildGroupMapForSegment(*db);
    return true;
}

} // namespace nPendra::nToneSteps
