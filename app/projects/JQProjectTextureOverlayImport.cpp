// The texture-overlay project's import and packaging: the edited files of the project folder as new
// overlay entries of a fresh family, in the project's own package or in a new package of the
// saved-characters folder.

#include <string>

#include "app/projects/JQProjectIds.h"
#include "app/projects/JQProjectSkin.h"
#include "app/projects/JQProjectSkinRules.h"
#include "app/projects/JQProjectTextureOverlay.h"
#include "app/projects/internal/JQOverlayJobs.h"
#include "app/projects/internal/JQPackagedItem.h"
#include "app/projects/support/JQFileNames.h"
#include "app/projects/support/JQImageFiles.h"
#include "app/projects/support/JQPackageWriter.h"
#include "app/projects/support/JQSwatch.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVAppCommon.h"
#include "files/KJDirectory.h"
#include "framework/KJSystemService.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXPersistDB.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"

namespace nPendra {

using nQVMKRCore::cIQVTextureOverlayEntry;
using nQVMKRCore::cQVTextureOverlayEntry;
using nVXSceneGraph::cIImageData;
using nVXSceneGraph::cIMaterialDefinition;

namespace {

constexpr uint32_t kEntryType = nQVMKRCore::kTextureOverlayResourceType;
// The flag values differ by job: BuildImportList passes 9 from Import and 8 from Package, and each
// new entry is stamped with the one it is given.
constexpr uint32_t kImportFlags = 9;
constexpr uint32_t kPackageFlags = 8;
constexpr int32_t kPackageLocation = 1;
constexpr int32_t kProgressMissing = -5;
constexpr const char* kMaterialSuffix = "OverlayMaterial";

// An age that is not in kAges yields kAgeCount, one past the last index. BuildImportList uses the
// result as an index without a check, so every age in kVariants has to occur in kAges.
size_t AgeIndex(uint8_t age) {
    for (size_t index = 0; index < cJQProjectTextureOverlay::kAgeCount; ++index) {
        if (cJQProjectTextureOverlay::kAges[index] == age) {
            return index;
        }
    }
    return cJQProjectTextureOverlay::kAgeCount;
}

using nOverlayJobs::SkinCatalog;

} // namespace

// Picks the entry that stands for one age and gender, both read as bit masks. The first entry in
// key order that fits both wins at once; failing that the first of the same age, then the first of
// the same gender, then the first of all. With entries for 0x08 female and 0x10 male, a request
// for 0x08 male gets the 0x08 female one, since age goes before gender. The result is null only
// for an empty map, and the map keeps ownership of it.
const cQVTextureOverlayEntry* cJQProjectTextureOverlay::ChooseShownEntry(const tNewEntries& entries, uint8_t age,
                                                                        uint8_t gender) {
    const cQVTextureOverlayEntry* sameAge = nullptr;
    const cQVTextureOverlayEntry* sameGender = nullptr;
    for (const auto& [key, entry] : entries) {
        const bool ageFits = (entry->Age() & age) != 0;
        const bool genderFits = (entry->Gender() & gender) != 0;
        if (ageFits && genderFits) {
            return entry;
        }
        if (ageFits && sameAge == nullptr) {
            sameAge = entry;
        }
        if (genderFits && sameGender == nullptr) {
            sameGender = entry;
        }
    }
    if (sameAge != nullptr) {
        return sameAge;
    }
    if (sameGender != nullptr) {
        return sameGender;
    }
    return entries.empty() ? nullptr : entries.begin()->second.operator cQVTextureOverlayEntry*();
}

// Starts a run: new hash values and a new family id come first, because the names, groups and
// entries made below are built from them. On success mImportCounter equals the number of files in
// mJobItems, which ConvertStep then counts down. The map is emptied here without touching the
// catalog, so entries that must leave the catalog have to be taken out before this call.
bool cJQProjectTextureOverlay::BuildImportList(cIQVPersistDBSegment* segment, uint32_t flags) {
    mJobItems.clear();
    mNewEntries.clear();
    mImportCounter = 0;
    CreateHashValues();
    CreateQVLID(mImportFamilyId);
    for (size_t slot = 0; slot < kVariantCount; ++slot) {
        const tVariant& combination = kVariants[slot];
        // Combinations whose gender bit is not set in the age's mask are passed over; the
        // packaging walks the same masks.
        if ((mGenderMasks[AgeIndex(combination.age)] & combination.gender) == 0) {
            continue;
        }
        // A combination without a target gives a null variant, which BuildImportItem accepts as
        // nothing to do, so it does not end the run.
        if (!BuildImportItem(FindBestTarget(mVariants[slot]), combination.suffix, combination.age,
                             combination.gender, segment, flags)) {
            mImportCounter = -1;
            return false;
        }
    }
    return true;
}

// Makes one new overlay entry from the variant, with a cloned material whose texture parameters
// point to names under this run's prefix. The textures themselves are not made here: each is
// queued in mJobItems for ConvertStep, so the saved material refers to textures that are stored
// later.
bool cJQProjectTextureOverlay::BuildImportItem(const cIQVTextureOverlayEntry* variant, const char* suffix,
                                               uint8_t age, uint8_t gender, cIQVPersistDBSegment* segment,
                                               uint32_t flags) {
    if (variant == nullptr) {
        return true;
    }
    if (segment == nullptr) {
        return false;
    }
    cKJAutoRefCount<cQVTextureOverlayEntry> entry(new cQVTextureOverlayEntry());
    // The copy comes first, as the setters after it replace copied values with those of this run.
    entry->CopyData(const_cast<cIQVTextureOverlayEntry*>(variant)->AsIQVSkinEntryBase());
    entry->SetFlags(flags);
    entry->SetAge(age);
    entry->SetGender(gender);
    entry->SetFamilyId(mImportFamilyId);
    entry->SetHairTone(cQVLID::EmptyId);
    entry->SetCreator(nOverlayJobs::CreatorId());
    // A variant whose material is missing keeps it, and adds no file to convert.
    if (const cKJAutoRefCount<cIMaterialDefinition> material = nSkinRules::Material(entry->Material())) {
        cKJAutoRefCount<cIMaterialDefinition> copy;
        if (!material->Clone(copy.AsPPTypeParam()) || copy == nullptr) {
            return false;
        }
        const std::string prefix = HashPrefix().ToChar();
        const std::string name = prefix + suffix + "~" + kMaterialSuffix;
        copy->SetMaterialName(name.c_str());
        nVXSceneGraph::cISGResource* resource = copy->AsISGResource();
        resource->SetNameAndSegment((name + "_txmt").c_str(), segment->AsIVXPersistDBSegment());
        // The parameters are read from the source material, so renaming them in the copy does not
        // affect the loop. A texture used by two variants is queued once for each.
        for (const nSkinRules::tTextureParameter& parameter : nSkinRules::TextureParameters(*material)) {
            const char* texture = parameter.value.ToChar();
            cExportItem item;
            // Folder and file name are joined without a separator, so mJobFolder has to end in
            // one.
            item.filePath = cKJString((std::string(mJobFolder.ToChar()) + MakeFileComponent(texture).ToChar()).c_str());
            item.textureName = cKJString((prefix + texture + "_txtr").c_str());
            item.flag = nSkinRules::IsColourTexture(texture);
            item.segment = segment;
            mJobItems.push_back(std::move(item));
            ++mImportCounter;
            // The material parameter takes the name without the "_txtr" ending that the stored
            // texture's resource name carries.
            copy->SetParameter(parameter.name.ToChar(), (prefix + texture).c_str());
        }
        // The key is asked for only now that the resource has its final name and segment, and the
        // material is written only after all its parameters are renamed.
        entry->SetMaterial(resource->ResourceKey());
        resource->SetDirty(true);
        if (!resource->Serialize()) {
            return false;
        }
    }
    // Age and gender together make the instance, so the slots of one group stay apart: age 0x10
    // and gender 0x02 give 16 * 256 + 2 = 4098.
    entry->SetInstance(static_cast<uint32_t>(age) * 256 + gender);
    entry->SetGroup(HashGroup());
    entry->SetType(kEntryType);
    if (const cKJAutoRefCount<nQVMKRCore::cIQVSkinCatalog> catalog = SkinCatalog()) {
        catalog->AddEntry(entry->AsIQVSkinEntryBase(), segment->AsIVXPersistDBSegment());
    }
    // The map key is the entry's resource key, which is complete only once instance, group and
    // type are set above.
    mNewEntries[entry->AsIQVSkinEntryBase()->GetKey()] = entry;
    return true;
}

// Converts one file and returns the progress, kProgressDone after the last, or the negative code
// of a failure. The list is worked from its end: with three items the counter goes from 3 to 2 and
// item 2 is converted, then items 1 and 0. The counter must be at least 1 on entry. Both the last
// item and a failure set it to -1, which means that no job is under way.
int32_t cJQProjectTextureOverlay::ConvertStep() {
    const int32_t remaining = mImportCounter;
    mImportCounter = remaining - 1;
    cExportItem& item = mJobItems[static_cast<size_t>(remaining - 1)];
    if (const int32_t stored = ImportTextureFiles(item.filePath.ToChar(), item.flag, item.textureName.ToChar(),
                                                  item.segment);
        stored < 0) {
        mImportCounter = -1;
        return stored;
    }
    if (mImportCounter != 0) {
        return cJQProjectSkin::Progress(mImportCounter, static_cast<int32_t>(mJobItems.size()));
    }
    mImportCounter = -1;
    return kProgressDone;
}

// Advances the import by one step per call. The first call prepares the package and the list and
// returns 0; each later one converts a file, until the last shows the new family on the preview
// character and returns that call's result.
int32_t cJQProjectTextureOverlay::Import() {
    if (mTemplate == nullptr) {
        return kProgressFailed;
    }
    // A counter other than -1 alone does not tell an import from a packaging; the missing writer
    // does.
    if (mImportCounter != -1 && mPackageWriter == nullptr) {
        const int32_t result = ConvertStep();
        return result == kProgressDone ? nOverlayJobs::ShowFamilyOnPreview(mImportFamilyId) : result;
    }
    // A packaging under way shares the counter: an import ends it and starts anew.
    AbandonPackage();
    mImportCounter = -1;
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (persist == nullptr || !ProjectFolder(mJobFolder)) {
        return kProgressFailed;
    }
    if (!cKJDirectory::DoesDirectoryExist(mJobFolder)) {
        return kProgressMissing;
    }
    cKJAutoRefCount<cIQVPersistDBSegment> package;
    if (!CreateWritablePackage(*persist, kPackageLocation, mJobFolder.ToChar(), Name(), true, package)) {
        return kProgressFailed;
    }
    nOverlayJobs::StoreUncompressed(package);
    // The clearing must come before the list is built, or it would take the new entries out of the
    // catalog again.
    nOverlayJobs::ClearOverlaySegment(package, kEntryType);
    if (!BuildImportList(package, kImportFlags)) {
        return kProgressFailed;
    }
    if (mJobItems.empty()) {
        // An empty list leaves the counter at 0, which the next call would take for a job under
        // way and ConvertStep would turn into index -1.
        mImportCounter = -1;
        return kProgressFailed;
    }
    // The swatch is taken in under this run's hash group, with the run's other resources.
    cVXPersistResourceKey swatch(0, 0, 0, 0);
    ImportSwatch(swatch, (std::string(mJobFolder.ToChar()) + "swatch").c_str(), 1, package, HashGroup());
    // The swatch key starts as zeros, and an instance still 0 means that no swatch was taken in;
    // the project's existing swatch key is used then.
    mImportSwatchKey = swatch.instance != 0 ? swatch : mSwatchKey;
    return 0;
}

// Does nothing without a writer, so the entries of an import stay listed. The counter is left
// alone, and callers reset it themselves.
void cJQProjectTextureOverlay::AbandonPackage() {
    if (mPackageWriter == nullptr) {
        return;
    }
    // The entries were listed in the catalog from the package being written: they go with it.
    nOverlayJobs::RemoveAllFromCatalog(mNewEntries);
    mPackageWriter.reset();
}

// Hands the shared call its own steps. The lambdas capture this and are used only during the call,
// while the counter and the writer are passed by reference, so the state lasts from one call to
// the next. A list without any texture to convert counts as a failure.
int32_t cJQProjectTextureOverlay::Package() {
    if (mTemplate == nullptr) {
        return kProgressFailed;
    }
    return nOverlayJobs::PackagingCall(
        mImportCounter, mPackageWriter, Name(),
        {[this] { return ConvertStep(); }, [this] { return FinishPackage(); }, [this] { AbandonPackage(); },
         [this] { return QV::PersistSystem() != nullptr && ProjectFolder(mJobFolder); },
         [this](cIQVPersistDBSegment* package) {
             nOverlayJobs::ClearOverlaySegment(package, kEntryType);
             return BuildImportList(package, kPackageFlags) && !mJobItems.empty();
         }});
}

// Writes the fragment for one age and gender slot, pointing it at the entry chosen for that slot.
// The instance given is the fragment's own, not the entry's.
bool cJQProjectTextureOverlay::PackageItem(cIQVPersistDBSegment* segment, uint8_t age, uint8_t gender,
                                           const cVXPersistResourceKey& icon, const cVXPersistResourceKey& text,
                                           const cVXPersistResourceKey& bin, uint32_t instance) {
    const cQVTextureOverlayEntry* chosen = ChooseShownEntry(mNewEntries, age, gender);
    if (chosen == nullptr || segment == nullptr) {
        return false;
    }
    cKJAutoRefCount<cQVTextureOverlayEntry> shown(const_cast<cQVTextureOverlayEntry*>(chosen));
    // An age and gender the list did not cover gets a copy of the nearest entry of its own.
    if ((shown->Age() & age) == 0 || (shown->Gender() & gender) == 0) {
        // For example, when only 0x08 female was listed, the slot 0x10 female gets a copy of it
        // with instance 16 * 256 + 1 = 4097.
        cKJAutoRefCount<cQVTextureOverlayEntry> copy(new cQVTextureOverlayEntry());
        copy->CopyData(shown->AsIQVSkinEntryBase());
        copy->SetAge(age);
        copy->SetGender(gender);
        copy->SetInstance(static_cast<uint32_t>(age) * 256 + gender);
        copy->SetGroup(HashGroup());
        copy->SetType(kEntryType);
        copy->SetCreator(nOverlayJobs::CreatorId());
        const cKJAutoRefCount<nQVMKRCore::cIQVSkinCatalog> catalog = SkinCatalog();
        if (catalog == nullptr || !catalog->AddEntry(copy->AsIQVSkinEntryBase(), segment->AsIVXPersistDBSegment())) {
            return false;
        }
        // Once in the map, the copy can be chosen for later slots, and AbandonPackage takes it out
        // of the catalog with the others.
        mNewEntries[copy->AsIQVSkinEntryBase()->GetKey()] = copy;
        shown = copy;
    }
    return SavePackageFragment(segment, text, shown->AsIQVSkinEntryBase()->GetKey(), bin, &icon, HashGroup(),
                               instance);
}

// Runs after the last conversion. Each failure abandons the package here, because PackagingCall
// returns this result without cleaning up.
int32_t cJQProjectTextureOverlay::FinishPackage() {
    mImportCounter = -1;
    cIQVPersistDBSegment* package = mPackageWriter != nullptr ? mPackageWriter->Package() : nullptr;
    if (package == nullptr) {
        AbandonPackage();
        return kProgressFailed;
    }
    cVXPersistResourceKey swatch(0, 0, 0, 0);
    // The swatch goes into the package before the shared finish below, which commits it; the
    // fragments written there use its key as their icon.
    ImportSwatch(swatch, (std::string(mJobFolder.ToChar()) + "swatch").c_str(), 1, package, HashGroup());
    mImportSwatchKey = swatch.instance != 0 ? swatch : mSwatchKey;
    // The namespace is needed because this member function hides the free function of the same
    // name.
    const bool done = nPendra::FinishPackage(
        *mPackageWriter, HashGroup(), ToolTipText(), nQVMKRCore::kBITypeCosmetics,
        [this](cIQVPersistDBSegment* target, const cVXPersistResourceKey& text, const cVXPersistResourceKey& bin) {
            return nOverlayJobs::ForEachPackagedSlot(mGenderMasks, [&](uint8_t age, uint8_t gender, uint32_t instance) {
                return PackageItem(target, age, gender, mImportSwatchKey, text, bin, instance);
            });
        });
    if (!done) {
        AbandonPackage();
        return kProgressFailed;
    }
    // Only the writer is released on success; the new entries stay in the catalog and in the map.
    mPackageWriter.reset();
    return kProgressDone;
}

} // namespace nPendra
