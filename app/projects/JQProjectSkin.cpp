/*
 * Exports the textures of a template skin entry to image files and imports the edited files as a
 * new skin entry with its own material copies. Both jobs are step machines: the first call builds
 * mExportItems and sets a counter to its size, and later calls count down, converting one item per
 * call from the back of the list. A counter of -1 means idle. The two jobs share the item list, so
 * one must end before the other starts. Import also shares its counter with packaging, and a live
 * mPackageWriter tells which of the two owns it.
 */
#include "app/projects/JQProjectSkin.h"

#include <cctype>
#include <cstdio>
#include <string>

#include "app/projects/JQProjectSkinRules.h"
#include "app/projects/JQProjectSystem.h"
#include "app/projects/support/JQFileNames.h"
#include "app/projects/support/JQImageFiles.h"
#include "app/projects/support/JQPackageWriter.h"
#include "app/projects/support/JQSupportObjects.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVAppCommon.h"
#include "files/KJDirectory.h"
#include "files/KJFile.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceManager.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "text/VXAny.h"

namespace nPendra {

using nQVMKRCore::cIQVSkinEntry;
using nQVMKRCore::cIQVSkinEntryBase;
using nVXSceneGraph::cIImageData;
using nVXSceneGraph::cIMaterialDefinition;

namespace {

constexpr uint32_t kUserDataRoot = 0x2BCFCE83;
constexpr const char* kTemplatePrefix = "template";
constexpr const char* kKeyCategory = "category";
constexpr const char* kKeyOutfit = "outfit";
constexpr const char* kKeyGender = "gender";
constexpr const char* kKeyAge = "age";
constexpr int32_t kPackageLocation = 1;
constexpr bool kAppendExtension = true;

// Leaves value untouched and returns false when the key is absent, so a caller can reuse one
// variable for several keys as long as it checks the result.
bool ReadUint32(cIVXPropertySetString& set, const char* key, uint32_t& value) {
    AnyUint32 holder;
    if (!set.Value(ibasic_string<char>(key), &holder)) {
        return false;
    }
    value = holder.Get();
    return true;
}

// Null becomes an empty string, so searches on the result simply find nothing.
std::string Lower(const char* text) {
    std::string lower = text != nullptr ? text : "";
    for (char& c : lower) {
        // The cast to unsigned char is needed because std::tolower is undefined for negative
        // values, which a signed char holds for bytes above 127.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lower;
}

cKJString Text(const std::string& text) {
    return cKJString(text.c_str());
}

// The path of an item's image files, "%s%s~%s" of folder, subset and parameter name: the two names are
// game data and become file-name components, the same way on export and import.
cKJString ItemPath(const cKJString& folder, const char* subset, const char* parameter) {
    // Nothing is put between folder and subset, so the folder has to end in its own separator.
    // With folder "F/", subset "body" and parameter "BaseTextureName" the result is
    // "F/body~BaseTextureName", provided MakeFileComponent leaves both names as they are.
    return Text(std::string(folder.ToChar()) + MakeFileComponent(subset).ToChar() + "~" +
                MakeFileComponent(parameter).ToChar());
}

} // namespace

namespace nSkinRules {

// A parameter counts by its name alone, in any letter case: "BaseTextureName" matches because its
// lower-case form contains "texturename". A null value rules it out, which lets callers build a
// string from the value.
bool IsTextureParameter(const char* name, const char* value) {
    return value != nullptr && Lower(name).find("texturename") != std::string::npos;
}

bool IsBumpMap(const char* name) {
    const std::string lower = Lower(name);
    return lower.find("bump") != std::string::npos || lower.find("normalmap") != std::string::npos;
}

// Keeps the material's own parameter order and copies names and values, so the list stays usable
// while a clone of the material is being changed.
std::vector<tTextureParameter> TextureParameters(const cIMaterialDefinition& material) {
    std::vector<tTextureParameter> found;
    for (uint32_t index = 0; index < material.NumParameters(); ++index) {
        const cIMaterialDefinition::tParameter parameter = material.Parameter(index);
        if (IsTextureParameter(parameter.first, parameter.second)) {
            found.push_back({cKJString(parameter.first), cKJString(parameter.second)});
        }
    }
    return found;
}

// Decides by the stored pixel format of the game's texture, not by its picture: the four
// uncompressed formats listed below give false and the rest give true. A texture that cannot be
// named or loaded also counts as true. The name comes without "_txtr", as material parameters hold
// it, and the suffix is added here for the lookup.
bool IsColourTexture(const char* textureName) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    cVXPersistResourceKey key(0, 0, 0, 0);
    const std::string name = std::string(textureName != nullptr ? textureName : "") + "_txtr";
    cKJAutoRefCount<cIImageData> image;
    if (persist == nullptr || !nKJSceneGraph::CreateKeyFromName(&key, name.c_str(), 0, nullptr) ||
        !persist->GetResource(key, cIImageData::kIID, image.AsPPVoidParam(), 0, nullptr) || image == nullptr) {
        return true;
    }
    switch (image->Format()) {
    case cIImageData::kFormatARGB8888:
    case cIImageData::kFormatRGB888:
    case cIImageData::kFormatL8:
    case cIImageData::kFormatL16:
        return false;
    default:
        return true;
    }
}

// Returns null when there is no persist system or the resource cannot be loaded; Export and
// BuildImportItems both end their job on that.
cKJAutoRefCount<cIMaterialDefinition> Material(const cVXPersistResourceKey& key) {
    cKJAutoRefCount<cIMaterialDefinition> material;
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (persist == nullptr || !persist->GetResource(key, cIMaterialDefinition::kIID, material.AsPPVoidParam(), 0,
                                                    nullptr)) {
        return cKJAutoRefCount<cIMaterialDefinition>();
    }
    return material;
}

// A null entry gives an empty list, which Export and Import treat as a failure before they touch
// the project folder.
nQVMKRCore::tMaterialOverrideList Overrides(const cIQVSkinEntry* entry) {
    nQVMKRCore::tMaterialOverrideList overrides;
    if (entry != nullptr) {
        entry->MaterialOverrides(&overrides);
    }
    return overrides;
}

} // namespace nSkinRules

cJQProjectSkin::cJQProjectSkin() {
    SetProjectType(kProjectType);
}

cJQProjectSkin::~cJQProjectSkin() {
    mPackageWriter.reset();
    mClonedMaterials.clear();
    mExportItems.clear();
    mImportEntry = nullptr;
    mTemplateEntry = nullptr;
}

bool cJQProjectSkin::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIJQProjectSkin::kIID && out != nullptr) {
        *out = static_cast<cIJQProjectSkin*>(this);
        AddRef();
        return true;
    }
    return cJQProject::QueryInterface(iid, out);
}

// Forwards to the base so that references taken through either interface share one count.
uint32_t cJQProjectSkin::AddRef() {
    return cJQProject::AddRef();
}

uint32_t cJQProjectSkin::Release() {
    return cJQProject::Release();
}

void cJQProjectSkin::FillProperties(cIVXPropertySetString& set) {
    cJQProject::FillProperties(set);
    // The template's key is written only when there is a template; on reading, a set without that
    // key leaves the current template in place.
    if (mTemplateEntry != nullptr) {
        SetPersistenceKeyInPropertySet(mTemplateEntry->AsIQVSkinEntryBase()->GetKey(), kTemplatePrefix, set);
    }
    set.SetValue(ibasic_string<char>(kKeyCategory), AnyUint32(mCategory));
    set.SetValue(ibasic_string<char>(kKeyOutfit), AnyUint32(mOutfit));
    set.SetValue(ibasic_string<char>(kKeyGender), AnyUint32(mGender));
    set.SetValue(ibasic_string<char>(kKeyAge), AnyUint32(mAge));
}

void cJQProjectSkin::ReadProperties(cIVXPropertySetString& set) {
    cJQProject::ReadProperties(set);
    uint32_t value = 0;
    // Each setter runs only when its key was found, so a set lacking some keys keeps the project's
    // present values for them.
    if (ReadUint32(set, kKeyCategory, value)) {
        SetCategory(value);
    }
    if (ReadUint32(set, kKeyOutfit, value)) {
        SetOutfit(value);
    }
    if (ReadUint32(set, kKeyGender, value)) {
        SetGender(value);
    }
    if (ReadUint32(set, kKeyAge, value)) {
        SetAge(value);
    }
    if (cKJAutoRefCount<cIQVSkinEntry> entry; ReadResourceFromPropertySet(entry, kTemplatePrefix, set)) {
        SetTemplate(entry);
    }
}

void cJQProjectSkin::SetTemplate(const cIQVSkinEntry* entry) {
    // The caller's entry may be a copy that dies with its picker: the project holds the manager's own.
    mTemplateEntry = nSupport::ManagersEntry(entry);
}

// Percentage finished, rounded down: 3 of 4 remaining gives 25, 2 of 3 gives 33, 0 remaining gives
// 100. The count must not be zero; callers get here only after converting an item, so the list has
// at least one.
int32_t cJQProjectSkin::Progress(int32_t remaining, int32_t count) {
    const float share = static_cast<float>(remaining) / static_cast<float>(count);
    const float done = 1.0F - share;
    const float percent = done * 100.0F;
    return static_cast<int32_t>(percent);
}

bool cJQProjectSkin::ProjectFolder(cKJString& folder) {
    return ProjectFolderOf(Name(), folder);
}

// For a list of four items the calls return 0 (list built), 25, 50, 75, 100 and then
// kProgressDone, so a caller keeps calling until it sees done or a failure. A template without
// texture parameters builds an empty list, and the second call already reports done.
int32_t cJQProjectSkin::Export() {
    if (mTemplateEntry == nullptr) {
        return kProgressFailed;
    }
    if (mExportStep == -1) {
        const nQVMKRCore::tMaterialOverrideList overrides = nSkinRules::Overrides(mTemplateEntry);
        cKJString folder;
        if (overrides.empty() || !ProjectFolder(folder)) {
            return kProgressFailed;
        }
        cKJDirectory::EnsureDirectoryExists(folder);
        mExportStep = 0;
        mExportItems.clear();
        for (const nQVMKRCore::cIQVSkinMaterialOverride* override : overrides) {
            const cKJAutoRefCount<cIMaterialDefinition> material = nSkinRules::Material(override->ResourceKey());
            if (material == nullptr) {
                // Back to idle, so the next call builds a fresh list instead of working through
                // the partly filled one.
                mExportStep = -1;
                return kProgressFailed;
            }
            for (const nSkinRules::tTextureParameter& parameter : nSkinRules::TextureParameters(*material)) {
                cExportItem item;
                item.path = ItemPath(folder, override->Subset(), parameter.name.ToChar());
                item.textureName = parameter.value;
                item.isBumpMap = nSkinRules::IsBumpMap(parameter.name.ToChar());
                mExportItems.push_back(std::move(item));
                // Rises with each item so that it equals the list size when building ends; the
                // decrement on the next call then makes it the index of the last item.
                ++mExportStep;
            }
        }
        return 0;
    }
    --mExportStep;
    // Tested before indexing: the item at index 0 was converted by the previous call and nothing
    // is left.
    if (mExportStep == -1) {
        return kProgressDone;
    }
    cExportItem& item = mExportItems[static_cast<size_t>(mExportStep)];
    if (!ExportImage(item.path.ToChar(), item.textureName.ToChar(), item.size, item.size, !item.isBumpMap,
                     item.isColourTexture)) {
        mExportStep = -1;
        return kProgressFailed;
    }
    return Progress(mExportStep, static_cast<int32_t>(mExportItems.size()));
}

// Fills the item list, saves one cloned material per subset into the package and hands back an
// unsaved skin entry that refers to them. CreateHashValues must have run first, since the prefix
// and group name everything made here. On failure it returns false with the counter at -1 and the
// reason in result.
bool cJQProjectSkin::BuildImportItems(const cKJString& folder, cIQVPersistDBSegment* package,
                                      cKJAutoRefCount<nQVMKRCore::cQVSkinEntry>& made, int32_t& result) {
    result = kProgressFailed;
    const nQVMKRCore::tMaterialOverrideList overrides = nSkinRules::Overrides(mTemplateEntry);
    mImportStep = 0;
    mExportItems.clear();
    mClonedMaterials.clear();
    const cKJString& prefix = HashPrefix();
    for (const nQVMKRCore::cIQVSkinMaterialOverride* override : overrides) {
        const cKJAutoRefCount<cIMaterialDefinition> material = nSkinRules::Material(override->ResourceKey());
        if (material == nullptr) {
            mImportStep = -1;
            return false;
        }
        const cKJString subset(override->Subset());
        // Overrides that share a subset share one clone, taken from the first one's material;
        // later ones only set their texture parameters on it.
        auto cloned = mClonedMaterials.find(subset);
        if (cloned == mClonedMaterials.end()) {
            cKJAutoRefCount<cIMaterialDefinition> clone;
            if (!material->Clone(clone.AsPPTypeParam()) || clone == nullptr) {
                mImportStep = -1;
                return false;
            }
            clone->SetMaterialName((std::string(prefix.ToChar()) + subset.ToChar()).c_str());
            cloned = mClonedMaterials.emplace(subset, clone).first;
        }
        // Reads the original material, not the clone, because IsColourTexture needs the game's
        // texture name and the clone's parameters are being overwritten with new ones.
        for (const nSkinRules::tTextureParameter& parameter : nSkinRules::TextureParameters(*material)) {
            const std::string texture =
                std::string(prefix.ToChar()) + subset.ToChar() + "~" + parameter.name.ToChar();
            cExportItem item;
            item.path = ItemPath(folder, subset.ToChar(), parameter.name.ToChar());
            item.isBumpMap = nSkinRules::IsBumpMap(parameter.name.ToChar());
            item.isColourTexture = nSkinRules::IsColourTexture(parameter.value.ToChar());
            item.subset = subset;
            // The item carries the resource name with "_txtr", while the clone's parameter gets
            // the bare name. With prefix "P", subset "body" and parameter "BaseTextureName", the
            // resource is "Pbody~BaseTextureName_txtr" and the parameter says
            // "Pbody~BaseTextureName".
            item.textureName = Text(texture + "_txtr");
            item.segment = package;
            mExportItems.push_back(std::move(item));
            cloned->second->SetParameter(parameter.name.ToChar(), texture.c_str());
            ++mImportStep;
        }
    }
    // An import without textures is a failure. This also guarantees a counter of at least 1, which
    // ImportStep relies on when it decrements before indexing.
    if (mExportItems.empty()) {
        mImportStep = -1;
        return false;
    }
    // The clones are saved in ascending subset order, each becoming the override of its subset.
    nQVMKRCore::tOwnedOverrides newOverrides;
    // Saving waits for this second loop because overrides sharing a subset may still change a
    // clone until the first loop ends.
    for (auto& [subset, clone] : mClonedMaterials) {
        const cKJString name = Text(std::string(clone->MaterialName()) + "_txmt");
        nVXSceneGraph::cISGResource* resource = clone->AsISGResource();
        resource->SetNameAndSegment(name.ToChar(), package->AsIVXPersistDBSegment());
        resource->SetDirty(true);
        if (!resource->Serialize()) {
            mImportStep = -1;
            return false;
        }
        cKJAutoRefCount<nQVMKRCore::cQVSkinMaterialOverride> override(new nQVMKRCore::cQVSkinMaterialOverride());
        override->SetSubsetName(subset.ToChar());
        // Read only after the clone has its new name and segment and is saved, so the override
        // points at the copy and not at the game's material.
        override->SetResourceKey(resource->ResourceKey());
        newOverrides.push_back(override);
    }
    cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> entry(new nQVMKRCore::cQVSkinEntry());
    entry->CopyData(mTemplateEntry->AsIQVSkinEntryBase());
    // The project holds 32-bit values but the entry takes narrower ones, so the high bits are
    // dropped: category 0x12345 would be stored as 0x2345.
    entry->SetCategory(static_cast<uint16_t>(mCategory & 0xFFFF));
    entry->SetOutfit(static_cast<uint8_t>(mOutfit & 0xFF));
    // Clears whatever overrides the template's data brought along, leaving just the new ones added
    // below.
    entry->ClearOverrides();
    for (const auto& override : newOverrides) {
        entry->AddOverride(override);
    }
    // The instance is fixed at 1, so the hash group alone keeps this entry's key apart from those
    // of other imports.
    entry->SetKey(cVXPersistResourceKey(nQVMKRCore::kSkinResourceType, HashGroup(), 1, 0));
    made = entry;
    result = 0;
    return true;
}

int32_t cJQProjectSkin::Import() {
    if (mTemplateEntry == nullptr) {
        return kProgressFailed;
    }
    // The counter alone cannot tell an import from a packaging; only without a package writer does
    // a running counter belong to an import to be continued.
    if (mImportStep != -1 && mPackageWriter == nullptr) {
        const int32_t result = ImportStep();
        if (result != kProgressDone) {
            return result;
        }
        // The last texture and the preview happen in the same call, so the preview's result stands
        // in for the final progress value.
        return ShowImportOnPreview();
    }
    // A packaging under way shares the counter: an import ends it and starts anew.
    DropPackageWriter();
    mImportStep = -1;
    cIQVPersistSystem* persist = QV::PersistSystem();
    cKJString folder;
    if (nSkinRules::Overrides(mTemplateEntry).empty() || persist == nullptr || !ProjectFolder(folder)) {
        return kProgressFailed;
    }
    if (!cKJDirectory::DoesDirectoryExist(folder)) {
        return kProgressFileMissing;
    }
    auto createPackage = [&](cKJAutoRefCount<cIQVPersistDBSegment>& package) {
        return CreateWritablePackage(*persist, kPackageLocation, folder.ToChar(), Name(), kAppendExtension,
                                     package);
    };
    cKJAutoRefCount<cIQVPersistDBSegment> package;
    if (!createPackage(package)) {
        return kProgressFailed;
    }
    // The project's package holds only what this import writes: it is made anew.
    {
        cIVXPersistDBSegment* segment = package->AsIVXPersistDBSegment();
        // The segment is shut down and unregistered before its file is removed. The package
        // pointer still holds a reference here, which keeps the segment valid for GetPath.
        segment->Shutdown();
        persist->AsIVXPersistResourceManager()->UnregisterDBSegment(segment);
        cKJString path;
        segment->GetPath(path);
        cKJFile::Remove(path);
        package = nullptr;
    }
    if (!createPackage(package)) {
        return kProgressFailed;
    }
    // Has to come before BuildImportItems, which takes the prefix and group from these values for
    // its names and keys.
    CreateHashValues();
    cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> entry;
    int32_t result = kProgressFailed;
    // The counter is already back at -1 when this fails, so only the result has to be passed on.
    if (!BuildImportItems(folder, package, entry, result)) {
        return result;
    }
    // The entry and materials are saved before any texture exists; that works because materials
    // refer to textures by name, and the textures follow one per call.
    if (!persist->SaveResource(entry->AsIQVSkinEntryBase(), package->AsIVXPersistDBSegment())) {
        mImportStep = -1;
        return kProgressFailed;
    }
    // Set only after the save succeeded, so an import that fails to start leaves the previous key
    // and entry in place.
    mImportKey = entry->AsIQVSkinEntryBase()->GetKey();
    mImportEntry = static_cast<cIQVSkinEntry*>(entry.operator nQVMKRCore::cQVSkinEntry*());
    return 0;
}

// Needs a counter of at least 1. Unlike Export it never reports 100: with four items it returns
// 25, 50, 75 and then kProgressDone along with the last conversion.
int32_t cJQProjectSkin::ImportStep() {
    --mImportStep;
    cExportItem& item = mExportItems[static_cast<size_t>(mImportStep)];
    if (const int32_t stored =
            ImportTextureFiles(item.path.ToChar(), item.isColourTexture, item.textureName.ToChar(), item.segment);
        stored < 0) {
        // One failed file ends the whole import with its own negative code; the next Import call
        // starts over with a new package and new hash values.
        mImportStep = -1;
        return stored;
    }
    if (mImportStep != 0) {
        return Progress(mImportStep, static_cast<int32_t>(mExportItems.size()));
    }
    mImportStep = -1;
    return kProgressDone;
}

// Does nothing when no packaging is under way. It leaves mImportStep alone, so the caller resets
// the counter itself, as Import does.
void cJQProjectSkin::DropPackageWriter() {
    mPackageWriter.reset();
}

} // namespace nPendra

// No reference is added here, so the caller has to take the first one.
cIVXUnknown* VXCOM_nPendra_CreatecJQProjectSkin() {
    return static_cast<nPendra::cIJQProject*>(new nPendra::cJQProjectSkin());
}

uint32_t VXCOM_nPendra_cJQProjectSkinCLSID() {
    return nPendra::cJQProjectSkin::kCLSID;
}
