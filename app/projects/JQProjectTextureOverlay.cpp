#include "app/projects/JQProjectTextureOverlay.h"

#include <string>

#include "app/projects/JQProjectSkinRules.h"
#include "app/projects/JQProjectSystem.h"
#include "app/projects/internal/JQOverlayJobs.h"
#include "app/projects/support/JQFileNames.h"
#include "app/projects/support/JQImageFiles.h"
#include "app/projects/support/JQSupportObjects.h"
#include "app/projects/support/JQSwatch.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVAppCommon.h"
#include "files/KJDirectory.h"
#include "framework/KJSystemService.h"
#include "framework/VXFrameWork.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"

namespace nPendra {

using nQVMKRCore::cIQVTextureOverlayEntry;
using nVXSceneGraph::cIMaterialDefinition;

namespace {

constexpr uint32_t kUserDataRoot = 0x2BCFCE83;
constexpr const char* kTemplatePrefix = "template";
constexpr const char* kSwatchPrefix = "swatch";
constexpr uint8_t kAnyAge = 0xFF;
constexpr uint8_t kAnyGender = 0xFF;
constexpr uint8_t kSpecies = 1;
constexpr uint8_t kAnyOutfit = 0xFF;
constexpr uint16_t kAnyCategory = 0xFFFF;

using tOverlayList = ivector<const cIQVTextureOverlayEntry*>;

using nOverlayJobs::SkinCatalog;

// The overlays of the family serving any of `age`, for any gender, species 1, any tone, outfit and
// category, in the catalog's order.
void QueryFamily(nQVMKRCore::cIQVSkinCatalog& catalog, const cQVLID& family, uint8_t age, tOverlayList& out) {
    catalog.QueryTextureOverlays(&out, age, kAnyGender, kSpecies, nullptr, nullptr, &family, kAnyOutfit,
                                 kAnyCategory);
}

// The hair tone the family's variants of `age` must have: none when the template has none; the template's
// own when it serves the whole of `age`; otherwise that of the family's first overlay for `age`, or none.
// `family` is the family's overlays for every age in the catalog's order, so its first member serving `age`
// is the first answer the catalog gives for the family and `age` alone: no further query is needed.
cQVLID GetAgeHairTone(const cIQVTextureOverlayEntry& templateEntry, uint8_t age, const tOverlayList& family) {
    const cQVLID& hairTone = templateEntry.HairTone();
    if (hairTone == cQVLID::EmptyId) {
        return cQVLID::EmptyId;
    }
    const uint8_t templateAge = const_cast<cIQVTextureOverlayEntry&>(templateEntry).AsIQVSkinEntryBase()->Age();
    if ((templateAge & age) == age) {
        return hairTone;
    }
    for (const cIQVTextureOverlayEntry* member : family) {
        if (member != nullptr && (const_cast<cIQVTextureOverlayEntry*>(member)->AsIQVSkinEntryBase()->Age() & age) != 0) {
            return member->HairTone();
        }
    }
    return cQVLID::EmptyId;
}

} // namespace

cJQProjectTextureOverlay::cJQProjectTextureOverlay() {
    SetProjectType(kProjectType);
}

cJQProjectTextureOverlay::~cJQProjectTextureOverlay() {
    // An unfinished packaging takes its entries out of the catalog and its package off the disk.
    AbandonPackage();
    for (auto& variant : mVariants) {
        variant = nullptr;
    }
    mNewEntries.clear();
    mJobItems.clear();
    mTemplate = nullptr;
}

bool cJQProjectTextureOverlay::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIJQProjectTextureOverlay::kIID && out != nullptr) {
        *out = static_cast<cIJQProjectTextureOverlay*>(this);
        AddRef();
        return true;
    }
    return cJQProject::QueryInterface(iid, out);
}

uint32_t cJQProjectTextureOverlay::AddRef() {
    return cJQProject::AddRef();
}

uint32_t cJQProjectTextureOverlay::Release() {
    return cJQProject::Release();
}

void cJQProjectTextureOverlay::FillProperties(cIVXPropertySetString& set) {
    cJQProject::FillProperties(set);
    if (mTemplate != nullptr) {
        SetPersistenceKeyInPropertySet(mTemplate->AsIQVSkinEntryBase()->GetKey(), kTemplatePrefix, set);
    }
    SetPersistenceKeyInPropertySet(mSwatchKey, kSwatchPrefix, set);
}

void cJQProjectTextureOverlay::ReadProperties(cIVXPropertySetString& set) {
    cJQProject::ReadProperties(set);
    if (cKJAutoRefCount<cIQVTextureOverlayEntry> entry; ReadResourceFromPropertySet(entry, kTemplatePrefix, set)) {
        SetTemplate(entry);
    }
    // The slots are rebuilt from the catalog in every case: they are never stored.
    GetTemplateEntries();
    cVXPersistResourceKey swatch(0, 0, 0, 0);
    ReadPersistenceKeyFromPropertySet(swatch, kSwatchPrefix, set);
    SetSwatchKey(swatch);
}

void cJQProjectTextureOverlay::SetTemplate(const cIQVTextureOverlayEntry* entry) {
    // The caller's entry may be a copy that dies with its picker: the project holds the manager's own.
    mTemplate = nSupport::ManagersEntry(entry);
    GetTemplateEntries();
}

void cJQProjectTextureOverlay::GetTemplateEntries() {
    for (auto& variant : mVariants) {
        variant = nullptr;
    }
    mGenderMasks.fill(0);
    const cKJAutoRefCount<nQVMKRCore::cIQVSkinCatalog> catalog = SkinCatalog();
    if (mTemplate == nullptr || catalog == nullptr) {
        return;
    }
    tOverlayList family;
    QueryFamily(*catalog, mTemplate->FamilyId(), kAnyAge, family);
    if (family.empty()) {
        return;
    }
    std::array<cQVLID, kAgeCount> hairTones;
    for (size_t age = 0; age < kAgeCount; ++age) {
        hairTones[age] = GetAgeHairTone(*mTemplate, kAges[age], family);
    }
    for (const cIQVTextureOverlayEntry* member : family) {
        if (member == nullptr) {
            continue;
        }
        cIQVTextureOverlayEntry* entry = const_cast<cIQVTextureOverlayEntry*>(member);
        const uint8_t entryAge = entry->AsIQVSkinEntryBase()->Age();
        const uint8_t entryGender = entry->AsIQVSkinEntryBase()->Gender();
        for (size_t age = 0; age < kAgeCount; ++age) {
            if ((entryAge & kAges[age]) == 0 || entry->HairTone() != hairTones[age]) {
                continue;
            }
            // Slot 2 × age holds the male variant, the slot after it the female one.
            if ((entryGender & 0x01) != 0) {
                mVariants[age * 2 + 1] = entry;
                mGenderMasks[age] |= 0x01;
            }
            if ((entryGender & 0x02) != 0) {
                mVariants[age * 2] = entry;
                mGenderMasks[age] |= 0x02;
            }
        }
    }
}

const cIQVTextureOverlayEntry* cJQProjectTextureOverlay::FindBestTarget(const cIQVTextureOverlayEntry* entry) const {
    if (entry != nullptr) {
        return entry;
    }
    for (const auto& variant : mVariants) {
        if (variant != nullptr) {
            return variant;
        }
    }
    return nullptr;
}

const cIQVTextureOverlayEntry* cJQProjectTextureOverlay::Variant(size_t index) const {
    return index < kVariantCount ? static_cast<const cIQVTextureOverlayEntry*>(mVariants[index]) : nullptr;
}

bool cJQProjectTextureOverlay::ProjectFolder(cKJString& folder) {
    return ProjectFolderOf(Name(), folder);
}

int32_t cJQProjectTextureOverlay::StartExport(const cKJString& folder) {
    mExportCounter = 0;
    mJobItems.clear();
    bool anyVariant = false;
    for (const auto& variant : mVariants) {
        if (variant == nullptr) {
            continue;
        }
        anyVariant = true;
        const cKJAutoRefCount<cIMaterialDefinition> material = nSkinRules::Material(variant->Material());
        if (material == nullptr) {
            mExportCounter = -1;
            return kProgressFailed;
        }
        for (const nSkinRules::tTextureParameter& parameter : nSkinRules::TextureParameters(*material)) {
            // The texture's name is game data: it names a file only as one component of the folder.
            cExportItem item;
            item.filePath = cKJString(
                (std::string(folder.ToChar()) + MakeFileComponent(parameter.value.ToChar()).ToChar()).c_str());
            item.textureName = parameter.value;
            mJobItems.push_back(std::move(item));
            ++mExportCounter;
        }
    }
    if (!anyVariant) {
        mExportCounter = -1;
        return kProgressFailed;
    }
    // The user is told to edit the swatch file, so a swatch that cannot be written fails the export.
    if (mSwatchKey.instance != 0 &&
        !ExportSwatch(mSwatchKey, (std::string(folder.ToChar()) + "swatch").c_str())) {
        mExportCounter = -1;
        return kProgressFailed;
    }
    return 0;
}

int32_t cJQProjectTextureOverlay::Export() {
    if (mTemplate == nullptr) {
        return kProgressFailed;
    }
    cKJString folder;
    if (!ProjectFolder(folder)) {
        mExportCounter = -1;
        return kProgressFailed;
    }
    cKJDirectory::EnsureDirectoryExists(folder);
    if (mExportCounter == -1) {
        return StartExport(folder);
    }
    const int32_t remaining = mExportCounter;
    mExportCounter = remaining - 1;
    if (remaining == 0) {
        return kProgressDone;
    }
    cExportItem& item = mJobItems[static_cast<size_t>(remaining - 1)];
    if (!ExportImage(item.filePath.ToChar(), item.textureName.ToChar(), static_cast<int32_t>(item.size),
                     static_cast<int32_t>(item.size), true, item.flag)) {
        mExportCounter = -1;
        return kProgressFailed;
    }
    const float share = static_cast<float>(mExportCounter) / static_cast<float>(mJobItems.size());
    return static_cast<int32_t>((1.0F - share) * 100.0F);
}

} // namespace nPendra

cIVXUnknown* VXCOM_nPendra_CreatecJQProjectTextureOverlay() {
    return static_cast<nPendra::cIJQProject*>(new nPendra::cJQProjectTextureOverlay());
}

uint32_t VXCOM_nPendra_cJQProjectTextureOverlayCLSID() {
    return nPendra::cJQProjectTextureOverlay::kCLSID;
}
