/*
 * Runs the eye-colour project's export and import as jobs of small steps, and keeps its template
 * and swatch in the record's properties. The first call of a job lists one item per texture of the
 * template's material and returns 0; later calls take the items from the end of the list to its
 * start and return the progress. Import goes through BuildImportList, ImportStep and FinishImport,
 * and packaging uses the first two with a final stage of its own. Those two jobs share
 * mImportStep, where -1 means that none is under way, and a set mPackageWriter marks the counter
 * as packaging's.
 */
#include "app/projects/JQProjectEyeColor.h"

#include <cstdio>
#include <string>

#include "app/core/JQAppFW.h"
#include "app/core/JQUIController.h"
#include "app/projects/JQProjectIds.h"
#include "app/projects/JQProjectSkin.h"
#include "app/projects/JQProjectSkinRules.h"
#include "app/projects/JQProjectSystem.h"
#include "app/projects/internal/JQOverlayJobs.h"
#include "app/projects/support/JQFileNames.h"
#include "app/projects/support/JQImageFiles.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQPackageWriter.h"
#include "app/projects/support/JQSupportObjects.h"
#include "app/projects/support/JQSwatch.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVAppCommon.h"
#include "files/KJDirectory.h"
#include "framework/KJSystemService.h"
#include "framework/VXApp.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXDBSegmentPackedFile.h"
#include "resdb/VXPersistDB.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"

namespace nPendra {

using nQVMKRCore::cIQVSkinEntryBase;
using nQVMKRCore::cIQVTextureOverlayEntry;
using nVXSceneGraph::cIImageData;
using nVXSceneGraph::cIMaterialDefinition;

namespace {

constexpr uint32_t kUserDataRoot = 0x2BCFCE83;
// Part of the stored property names: the template's key is saved as "templaterestypeid",
// "templategroupid" and "templateid". Changing this prefix or the next one would leave the keys of
// existing records unread.
constexpr const char* kTemplatePrefix = "template";
constexpr const char* kSwatchPrefix = "swatch";
constexpr const char* kMaterialName = "EyeMaterial";
constexpr int32_t kPackageLocation = 1;
constexpr bool kAppendExtension = true;
// Entry flags of the overlay an import makes; packaging hands its own value, 8, to the same
// set-up.
constexpr uint32_t kImportFlags = 9;
constexpr uint32_t kSwatchUnused = 1;

cKJString Text(const std::string& text) {
    return cKJString(text.c_str());
}

using nOverlayJobs::SkinCatalog;

// The path of a texture's image files: the parameter name is game data and becomes one file-name
// component, the same way on export and import.
cKJString ItemPath(const cKJString& folder, const cKJString& parameter) {
    // The folder already ends in a slash, so the component is appended directly. No extension is
    // added, because one item stands for both the colour file and its "_alpha" partner.
    return Text(std::string(folder.ToChar()) + MakeFileComponent(parameter.ToChar()).ToChar());
}

// Prepares the project's package for reuse: its texture overlays leave the skin catalog (which purges
// their records), every other record is purged, then the package is flushed.
void ClearImportSegment(cIQVPersistDBSegment* package) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (package == nullptr || persist == nullptr) {
        return;
    }
    const cKJAutoRefCount<nQVMKRCore::cIQVSkinCatalog> catalog = SkinCatalog();
    cIVXPersistDBSegment* segment = package->AsIVXPersistDBSegment();
    cVXPersistResourceKeyList keys;
    // The keys are copied into a list first, so the loop does not walk the package's contents
    // while it removes records from them.
    segment->GetResourceKeyList(&keys, nullptr);
    for (const cVXPersistResourceKey& key : keys) {
        if (key.type == nQVMKRCore::kTextureOverlayResourceType) {
            cKJAutoRefCount<cIQVSkinEntryBase> entry;
            // An overlay that cannot be fetched, or that the catalog does not delete, falls
            // through to the plain purge below, as does every overlay when there is no catalog.
            if (catalog != nullptr &&
                persist->GetResource(key, cIQVSkinEntryBase::kIID, entry.AsPPVoidParam(), 0, nullptr) &&
                entry != nullptr && catalog->DeleteEntry(entry)) {
                continue;
            }
        }
        persist->PurgeResource(key);
    }
    segment->Flush();
}

} // namespace

cJQProjectEyeColor::cJQProjectEyeColor() {
    // This is the class's own constant, 0xCCAE1B54, and not the class id 0x6D1BA05D that serves as
    // the record type.
    SetProjectType(kProjectType);
}

cJQProjectEyeColor::~cJQProjectEyeColor() {
    // An unfinished packaging takes its overlay out of the catalog and its package off the disk.
    AbandonPackage();
    mExportItems.clear();
    // Must stay after AbandonPackage, which needs this entry to find the overlay it takes out of
    // the catalog.
    mImportEntry = nullptr;
    mTemplateEntry = nullptr;
}

bool cJQProjectEyeColor::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIJQProjectEyeColor::kIID && out != nullptr) {
        *out = static_cast<cIJQProjectEyeColor*>(this);
        // The pointer handed out carries its own reference, which the caller has to release.
        AddRef();
        return true;
    }
    return cJQProject::QueryInterface(iid, out);
}

uint32_t cJQProjectEyeColor::AddRef() {
    return cJQProject::AddRef();
}

uint32_t cJQProjectEyeColor::Release() {
    return cJQProject::Release();
}

void cJQProjectEyeColor::FillProperties(cIVXPropertySetString& set) {
    cJQProject::FillProperties(set);
    // Without a template nothing is written under its prefix, and ReadProperties then keeps the
    // template it has. The swatch key below is written even when it is all zeros.
    if (mTemplateEntry != nullptr) {
        SetPersistenceKeyInPropertySet(mTemplateEntry->AsIQVSkinEntryBase()->GetKey(), kTemplatePrefix, set);
    }
    SetPersistenceKeyInPropertySet(mSwatchKey, kSwatchPrefix, set);
}

void cJQProjectEyeColor::ReadProperties(cIVXPropertySetString& set) {
    cJQProject::ReadProperties(set);
    // A stored key whose resource no longer exists still counts as read: entry is then null and
    // SetTemplate clears the template. Only a record without a stored key leaves the old one in
    // place.
    if (cKJAutoRefCount<cIQVTextureOverlayEntry> entry; ReadResourceFromPropertySet(entry, kTemplatePrefix, set)) {
        SetTemplate(entry);
    }
    // A record without swatch values leaves an all-zero swatch key.
    cVXPersistResourceKey swatch(0, 0, 0, 0);
    ReadPersistenceKeyFromPropertySet(swatch, kSwatchPrefix, set);
    SetSwatchKey(swatch);
}

void cJQProjectEyeColor::SetTemplate(const cIQVTextureOverlayEntry* entry) {
    // The caller's entry may be a copy that dies with its picker: the project holds the manager's own.
    mTemplateEntry = nSupport::ManagersEntry(entry);
}

bool cJQProjectEyeColor::ProjectFolder(cKJString& folder) {
    return ProjectFolderOf(Name(), folder);
}

int32_t cJQProjectEyeColor::Export() {
    if (mTemplateEntry == nullptr) {
        return kProgressFailed;
    }
    cKJString folder;
    if (!ProjectFolder(folder)) {
        mExportStep = -1;
        return kProgressFailed;
    }
    cKJDirectory::EnsureDirectoryExists(folder);
    // The counter at -1 means that no export is under way, so this call only sets the job up: it
    // lists the textures and writes the swatch, and the images follow one per call.
    if (mExportStep == -1) {
        mExportStep = 0;
        mExportItems.clear();
        const cKJAutoRefCount<cIMaterialDefinition> material = nSkinRules::Material(mTemplateEntry->Material());
        if (material == nullptr) {
            mExportStep = -1;
            return kProgressFailed;
        }
        for (const nSkinRules::tTextureParameter& parameter : nSkinRules::TextureParameters(*material)) {
            cExportItem item;
            item.path = ItemPath(folder, parameter.name);
            item.textureName = parameter.value;
            mExportItems.push_back(std::move(item));
            // Ends equal to the number of items; the later calls count it down and use it as the
            // index.
            ++mExportStep;
        }
        // The user is told to edit the swatch file, so a swatch that cannot be written fails the export.
        if (mSwatchKey.instance != 0 &&
            !ExportSwatch(mSwatchKey, (std::string(folder.ToChar()) + "swatch").c_str())) {
            mExportStep = -1;
            return kProgressFailed;
        }
        return 0;
    }
    // Lowered before use, since the counter stands one past the next item. A material without
    // texture parameters leaves it at 0, so the second call arrives at -1 here and reports the job
    // done.
    --mExportStep;
    if (mExportStep == -1) {
        return kProgressDone;
    }
    const cExportItem& item = mExportItems[static_cast<size_t>(mExportStep)];
    bool hasAlpha = false;
    if (!ExportImage(item.path.ToChar(), item.textureName.ToChar(), item.size, item.size, true, hasAlpha)) {
        mExportStep = -1;
        return kProgressFailed;
    }
    // With four textures the counter runs 3, 2, 1, 0 and the results are 25, 50, 75 and 100.
    const float share = static_cast<float>(mExportStep) / static_cast<float>(mExportItems.size());
    return static_cast<int32_t>((1.0F - share) * 100.0F);
}

bool cJQProjectEyeColor::BuildImportList(cIQVPersistDBSegment* package, uint32_t entryFlags) {
    mExportItems.clear();
    mImportStep = 0;
    cIQVPersistSystem* persist = QV::PersistSystem();
    const cKJAutoRefCount<nQVMKRCore::cIQVSkinCatalog> catalog = SkinCatalog();
    cKJString folder;
    if (package == nullptr || persist == nullptr || catalog == nullptr || mTemplateEntry == nullptr ||
        !ProjectFolder(folder)) {
        mImportStep = -1;
        return false;
    }
    const cQVLID creator = nSupport::CreatorId();
    // Must come before the prefix and group are read: the fresh group keeps the names and keys
    // made below apart from those of earlier set-ups.
    CreateHashValues();
    const std::string prefix = HashPrefix().ToChar();
    cKJAutoRefCount<nQVMKRCore::cQVTextureOverlayEntry> entry(new nQVMKRCore::cQVTextureOverlayEntry());
    // The template's data is copied first, so that the creator, family, flags and key set
    // afterwards replace the copied values.
    entry->CopyData(mTemplateEntry->AsIQVSkinEntryBase());
    entry->SetCreator(creator);
    CreateQVLID(mEyeColourId);
    entry->SetFlags(entryFlags);
    entry->SetFamilyId(mEyeColourId);
    entry->SetGenetic(0.0F);
    mImportEntry = static_cast<cIQVTextureOverlayEntry*>(entry.operator nQVMKRCore::cQVTextureOverlayEntry*());
    // Empties the half-built list and puts the counter back to -1, so the next Import call starts
    // a new set-up instead of stepping through it.
    auto fail = [this]() {
        mExportItems.clear();
        mImportStep = -1;
        return false;
    };
    // An eye colour is nothing without its material: a missing one, or a clone that cannot be made or
    // saved, ends the set-up rather than leaving an overlay of the template's textures.
    const cKJAutoRefCount<cIMaterialDefinition> material = nSkinRules::Material(entry->Material());
    cKJAutoRefCount<cIMaterialDefinition> clone;
    if (material == nullptr || !material->Clone(clone.AsPPTypeParam()) || clone == nullptr) {
        return fail();
    }
    clone->SetMaterialName((prefix + kMaterialName).c_str());
    nVXSceneGraph::cISGResource* resource = clone->AsISGResource();
    cIVXPersistDBSegment* segment = package->AsIVXPersistDBSegment();
    resource->SetNameAndSegment((prefix + kMaterialName + "_txmt").c_str(), segment);
    // Walks the original material's parameters while the clone's are being changed. With group
    // 0x7F000001 and a parameter "iris", the clone refers to "##0x7F000001!iris" and the item's
    // resource is named "##0x7F000001!iris_txtr"; the two must keep matching but for that ending.
    for (const nSkinRules::tTextureParameter& parameter : nSkinRules::TextureParameters(*material)) {
        const std::string texture = prefix + parameter.name.ToChar();
        cExportItem item;
        item.path = ItemPath(folder, parameter.name);
        item.textureName = Text(texture + "_txtr");
        item.segment = package;
        mExportItems.push_back(std::move(item));
        ++mImportStep;
        clone->SetParameter(parameter.name.ToChar(), texture.c_str());
    }
    // The key is taken only after the clone has been given its name and segment, so the overlay
    // points at the new material and not at the template's.
    entry->SetMaterial(resource->ResourceKey());
    resource->SetDirty(true);
    if (!resource->Serialize()) {
        return fail();
    }
    // A fixed instance is enough, because each set-up makes one overlay in a fresh group. The key
    // has to be complete before AddEntry, and the material is saved by then, so a failed save
    // leaves no overlay in the catalog.
    entry->SetInstance(1);
    entry->SetGroup(HashGroup());
    entry->SetType(nQVMKRCore::kTextureOverlayResourceType);
    if (!catalog->AddEntry(entry->AsIQVSkinEntryBase(), segment)) {
        return fail();
    }
    return true;
}

int32_t cJQProjectEyeColor::Import() {
    if (mTemplateEntry == nullptr) {
        return kProgressFailed;
    }
    // A counter other than -1 continues an import only while no package writer exists; otherwise
    // the count belongs to a packaging.
    if (mImportStep != -1 && mPackageWriter == nullptr) {
        const int32_t result = ImportStep();
        return result == kProgressDone ? FinishImport() : result;
    }
    // A packaging under way shares the counter: an import ends it and starts anew.
    AbandonPackage();
    mImportStep = -1;
    cIQVPersistSystem* persist = QV::PersistSystem();
    cKJString folder;
    if (persist == nullptr || !ProjectFolder(folder)) {
        return kProgressFailed;
    }
    // Without the folder there are no edited files to read, so the job ends with its own result
    // before the package is opened or cleared.
    if (!cKJDirectory::DoesDirectoryExist(folder)) {
        return kProgressFileMissing;
    }
    cKJAutoRefCount<cIQVPersistDBSegment> package;
    if (!CreateWritablePackage(*persist, kPackageLocation, folder.ToChar(), Name(), kAppendExtension,
                               package)) {
        return kProgressFailed;
    }
    // The package is the project's own, read only by this program: its records are stored as they are,
    // which spares the import compressing megabytes of pixels at every step.
    cKJAutoRefCount<cIVXDBSegmentPackedFile> packed;
    // A package that does not offer this interface is used as it is; the import does not depend on
    // the setting.
    if (package->QueryInterface(cIVXDBSegmentPackedFile::kIID, packed.AsPPVoidParam()) && packed != nullptr) {
        packed->EnableCompressionForAllRecords(false);
    }
    // The package is reused: what the last import wrote leaves it and the catalog first.
    ClearImportSegment(package);
    return BuildImportList(package, kImportFlags) ? 0 : kProgressFailed;
}

int32_t cJQProjectEyeColor::ImportStep() {
    // A set-up that listed nothing has nothing to read: the job ends there.
    if (mImportStep <= 0 || mExportItems.size() < static_cast<size_t>(mImportStep)) {
        mImportStep = -1;
        return kProgressFailed;
    }
    // Goes from the last item to the first. With three items the counter becomes 2, 1, 0 and the
    // results are 33, 66 and 100.
    --mImportStep;
    const cExportItem& item = mExportItems[static_cast<size_t>(mImportStep)];
    if (const int32_t stored = ImportTextureFiles(item.path.ToChar(), true, item.textureName.ToChar(), item.segment);
        stored < 0) {
        // The negative result is passed on unchanged, so the caller can tell the kinds of error
        // apart; the counter at -1 makes the next Import call start over.
        mImportStep = -1;
        return stored;
    }
    if (mImportStep != 0) {
        const float share = static_cast<float>(mImportStep) / static_cast<float>(mExportItems.size());
        return static_cast<int32_t>((1.0F - share) * 100.0F);
    }
    // The counter stays at 0 here; FinishImport or FinishPackage sets it to -1.
    return kProgressDone;
}

int32_t cJQProjectEyeColor::FinishImport() {
    mImportStep = -1;
    cKJString folder;
    ProjectFolder(folder);
    // Borrowed from the first item. All items of a set-up hold the same package, and the list
    // keeps it referenced until the next job.
    cIQVPersistDBSegment* package = mExportItems.empty() ? nullptr : mExportItems.front().segment;
    cVXPersistResourceKey swatch(0, 0, 0, 0);
    ImportSwatch(swatch, (std::string(folder.ToChar()) + "swatch").c_str(), kSwatchUnused, package, HashGroup());
    // No swatch came out of the folder, so the template's swatch stands in for it.
    if (swatch.instance == 0) {
        swatch = mSwatchKey;
    }
    mImportSwatchKey = swatch;
    const cKJAutoRefCount<cIJQAppFW> app = nSupport::MorpheryApplication();
    if (app == nullptr) {
        return kProgressDone;
    }
    cIJQUIController* controller = app->GetUIController();
    nQVMKRCore::cIQVKivoOutfitData* outfit = controller != nullptr ? controller->GetPreviewKivo() : nullptr;
    // With an application but no preview character the result is an error, although the textures
    // are already stored. SetupPreview therefore merges its character into the preview before it
    // calls Import.
    if (outfit == nullptr) {
        return kProgressFailed;
    }
    // The new colour is chosen by the family id made in BuildImportList, for the character's own
    // age and gender, of which only the low 16 bits are used.
    ApplyEyeColor(outfit, FACEAGE(static_cast<uint16_t>(outfit->Age() & 0xFFFF)),
                  FACEGENDER(static_cast<uint16_t>(outfit->Gender() & 0xFFFF)), mEyeColourId);
    controller->UpdatePreviewKivo(static_cast<int32_t>(outfit->ActiveCategory() & 0xFFFF), true, true);
    return kProgressDone;
}

} // namespace nPendra

cIVXUnknown* VXCOM_nPendra_CreatecJQProjectEyeColor() {
    // The new object has a count of 0, so the caller must take a reference before anything
    // releases it: Release destroys the object at any count below 2.
    return static_cast<nPendra::cIJQProject*>(new nPendra::cJQProjectEyeColor());
}

uint32_t VXCOM_nPendra_cJQProjectEyeColorCLSID() {
    return nPendra::cJQProjectEyeColor::kCLSID;
}
