/*
 * Writes the textures of a mesh overlay family out as image files and builds a new family from the
 * edited images, in the project's own package or in one held by a package writer. The template
 * picks the family, whose members are sorted into ten slots by age and gender; export, import and
 * packaging work from these. The jobs advance by repeated calls: the first builds a list of
 * images, later ones handle them from the back of the list. A counter of -1 means that no job
 * runs. Import and packaging share one counter, and mPackageWriter tells which of them is active.
 */
#include "app/projects/JQProjectMeshOverlay.h"

#include <string>

#include "app/core/JQAppFW.h"
#include "app/core/JQUIController.h"
#include "app/projects/JQProjectIds.h"
#include "app/projects/JQProjectSkin.h"
#include "app/projects/JQProjectSkinRules.h"
#include "app/projects/JQProjectSystem.h"
#include "app/projects/internal/JQOverlayJobs.h"
#include "app/projects/internal/JQPackagedItem.h"
#include "app/projects/support/JQBusyCursor.h"
#include "app/projects/support/JQFileNames.h"
#include "app/projects/support/JQImageFiles.h"
#include "app/projects/support/JQPackageWriter.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "app/projects/support/JQSupportObjects.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVAppCommon.h"
#include "family/common/QVContentRegistry.h"
#include "family/persist/QVPersistResKeyList.h"
#include "family/persist/QVStringSet.h"
#include "files/KJDirectory.h"
#include "framework/KJSystemService.h"
#include "framework/VXApp.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXPersistDB.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "scenegraph/materials/VXSGImageData.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/util/KJSceneGraphNames.h"

namespace nPendra {

using nQVMKRCore::cIQVMeshOverlayEntry;
using nQVMKRCore::cIQVSkinEntryBase;
using nQVMKRCore::cQVMeshOverlayEntry;
using nVXSceneGraph::cIImageData;
using nVXSceneGraph::cIMaterialDefinition;

namespace {

constexpr uint32_t kUserDataRoot = 0x2BCFCE83;
constexpr uint32_t kImportFlags = 9;
constexpr uint32_t kPackageFlags = 8;
constexpr int32_t kPackageLocation = 1;
constexpr const char* kTemplatePrefix = "template";
constexpr uint8_t kAnyAge = 255;
constexpr uint8_t kAnyGender = 255;
constexpr uint8_t kSpecies = 1;
constexpr uint16_t kAnyCategory = 0xFFFF;
// The order is binding: position i here belongs to hairTones[i], mGenderMasks[i] and the slots 2i
// and 2i + 1.
constexpr uint8_t kAges[] = {0x01, 0x02, 0x04, 0x08, 0x10};
constexpr const char* kPreviewHairColour = "00000001-0000-0000-0000-000000000000";
constexpr uint16_t kFaceCategory = 0x40;

using nSupport::Service;

using nOverlayJobs::SkinCatalog;

// The index of an age flag among toddler … elder, or 5 for none of them.
size_t AgeIndex(uint8_t age) {
    for (size_t index = 0; index < 5; ++index) {
        if (kAges[index] == age) {
            return index;
        }
    }
    return 5;
}

// The path of an item's image files, "%s%s~%s" of folder, subset and parameter: both names are game data
// and become file-name components, the same way on export and import.
cKJString ItemPath(const cKJString& folder, const char* subset, const char* parameter) {
    const std::string path = std::string(folder.ToChar()) + MakeFileComponent(subset).ToChar() + "~" +
                             MakeFileComponent(parameter).ToChar();
    return cKJString(path.c_str());
}


} // namespace

// The row number is the slot number, with gender 0x02 on even rows and 0x01 on odd ones. Age 0x04
// has index 2 among the ages, so its rows are 4 (tm) and 5 (tf), the slots that GetTemplateEntries
// fills for it. Rows must not be reordered on their own.
const std::array<cJQProjectMeshOverlay::tCombination, cJQProjectMeshOverlay::kSlots>&
cJQProjectMeshOverlay::Combinations() {
    static const std::array<tCombination, kSlots> combinations = {{
        {0x01, 0x02, "pm"},
        {0x01, 0x01, "pf"},
        {0x02, 0x02, "cm"},
        {0x02, 0x01, "cf"},
        {0x04, 0x02, "tm"},
        {0x04, 0x01, "tf"},
        {0x08, 0x02, "am"},
        {0x08, 0x01, "af"},
        {0x10, 0x02, "em"},
        {0x10, 0x01, "ef"},
    }};
    return combinations;
}

cJQProjectMeshOverlay::cJQProjectMeshOverlay() {
    SetProjectType(kProjectType);
}

cJQProjectMeshOverlay::~cJQProjectMeshOverlay() {
    // An unfinished packaging takes its entries out of the catalog and its package off the disk.
    AbandonPackage();
    for (auto& slot : mSlots) {
        slot = nullptr;
    }
    mNewEntries.clear();
    mCopies.clear();
    mItems.clear();
    mTemplate = nullptr;
}

// Answers for the overlay interface itself and leaves other ids to the base class. A successful
// answer carries a reference that the caller must release.
bool cJQProjectMeshOverlay::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIJQProjectMeshOverlay::kIID && out != nullptr) {
        *out = static_cast<cIJQProjectMeshOverlay*>(this);
        AddRef();
        return true;
    }
    return cJQProject::QueryInterface(iid, out);
}

// Both interface bases declare the counting methods; forwarding to cJQProject keeps a single count
// whichever one a caller holds.
uint32_t cJQProjectMeshOverlay::AddRef() {
    return cJQProject::AddRef();
}

uint32_t cJQProjectMeshOverlay::Release() {
    return cJQProject::Release();
}

// Without a template no template key is written, and ReadProperties then finds none to restore.
void cJQProjectMeshOverlay::FillProperties(cIVXPropertySetString& set) {
    cJQProject::FillProperties(set);
    if (mTemplate != nullptr) {
        SetPersistenceKeyInPropertySet(mTemplate->AsIQVSkinEntryBase()->GetKey(), kTemplatePrefix, set);
    }
}

void cJQProjectMeshOverlay::ReadProperties(cIVXPropertySetString& set) {
    cJQProject::ReadProperties(set);
    if (cKJAutoRefCount<cIQVMeshOverlayEntry> entry; ReadResourceFromPropertySet(entry, kTemplatePrefix, set)) {
        SetTemplate(entry);
    }
    // SetTemplate has already sorted the slots if a template was read. If none was, the project's
    // present template stays and its slots are sorted afresh here.
    GetTemplateEntries();
}

void cJQProjectMeshOverlay::SetTemplate(const cIQVMeshOverlayEntry* entry) {
    // The caller's entry may be a copy that dies with its picker: the project holds the manager's own.
    mTemplate = nSupport::ManagersEntry(entry);
    GetTemplateEntries();
}

// Asks the catalog for the template's whole family, settles which hair tone counts for each age,
// and then places the matching members in mSlots. Slots and masks are emptied first, so an early
// return leaves the project with no variants, which Export reports as a failure.
void cJQProjectMeshOverlay::GetTemplateEntries() {
    for (auto& slot : mSlots) {
        slot = nullptr;
    }
    mGenderMasks.fill(0);
    const cKJAutoRefCount<nQVMKRCore::cIQVSkinCatalog> catalog = SkinCatalog();
    if (mTemplate == nullptr || catalog == nullptr) {
        return;
    }
    const cQVLID family = mTemplate->FamilyId();
    ivector<const cIQVMeshOverlayEntry*> members;
    catalog->QueryMeshOverlays(&members, kAnyAge, kAnyGender, kSpecies, nullptr, nullptr, &family, kAnyCategory);
    if (members.empty()) {
        return;
    }
    // The hair tone each age's variants must have: the template's for its own ages, else that of the
    // family's first member of the age; none when the template has none.
    cQVLID hairTones[5];
    // With a template of ages 0x18 and hair tone T, ages 0x08 and 0x10 ask for T, while 0x04 asks
    // for the tone of the first family member that the catalog returns for 0x04.
    for (size_t index = 0; index < 5; ++index) {
        const uint8_t age = kAges[index];
        if (mTemplate->HairTone() == cQVLID::EmptyId) {
            hairTones[index] = cQVLID::EmptyId;
        } else if ((mTemplate->AsIQVSkinEntryBase()->Age() & age) == age) {
            hairTones[index] = mTemplate->HairTone();
        } else {
            ivector<const cIQVMeshOverlayEntry*> ofAge;
            catalog->QueryMeshOverlays(&ofAge, age, kAnyGender, kSpecies, nullptr, nullptr, &family, kAnyCategory);
            hairTones[index] = ofAge.empty() ? cQVLID::EmptyId : ofAge.front()->HairTone();
        }
    }
    for (const cIQVMeshOverlayEntry* member : members) {
        cIQVMeshOverlayEntry* entry = const_cast<cIQVMeshOverlayEntry*>(member);
        const uint8_t age = entry->AsIQVSkinEntryBase()->Age();
        const uint8_t gender = entry->AsIQVSkinEntryBase()->Gender();
        for (size_t index = 0; index < 5; ++index) {
            // One member can fill several slots: age 0x18 with gender 0x02 lands in slots 6 and 8.
            // Where two members match the same slot, the later one in the catalog's order replaces
            // the earlier.
            if ((age & kAges[index]) == 0 || entry->HairTone() != hairTones[index]) {
                continue;
            }
            if ((gender & 0x01) != 0) {
                mSlots[index * 2 + 1] = entry;
                // The mask bit is set together with the slot, so a set bit means a filled slot.
                // BuildImportList and the packaging go by the masks.
                mGenderMasks[index] |= 0x01;
            }
            if ((gender & 0x02) != 0) {
                mSlots[index * 2] = entry;
                mGenderMasks[index] |= 0x02;
            }
        }
    }
}

std::string cJQProjectMeshOverlay::ImportFamilyText() const {
    return nOverlayJobs::FamilyText(mImportFamilyId);
}

bool cJQProjectMeshOverlay::ProjectFolder(cKJString& folder) {
    return ProjectFolderOf(Name(), folder);
}

// The first call gathers the list and returns 0 without writing an image. With three items the
// next three calls write items 2, 1 and 0, and one more call finds the counter at 0 and returns
// done. The list is mItems, which import and packaging refill, so an export has to end before
// either of them starts.
int32_t cJQProjectMeshOverlay::Export() {
    cKJString folder;
    if (mTemplate == nullptr || !ProjectFolder(folder)) {
        return kProgressFailed;
    }
    cKJDirectory::EnsureDirectoryExists(folder);
    if (mExportCounter == -1) {
        mExportCounter = 0;
        mItems.clear();
        bool anyVariant = false;
        for (const auto& variant : mSlots) {
            if (variant == nullptr) {
                continue;
            }
            anyVariant = true;
            // The lambda returns the list by value, and the range loop keeps that temporary alive
            // until its last pass.
            for (const nQVMKRCore::cIQVSkinMaterialOverride* override : [&] {
                     nQVMKRCore::tMaterialOverrideList list;
                     variant->MaterialOverrides(&list);
                     return list;
                 }()) {
                const cKJAutoRefCount<cIMaterialDefinition> material = nSkinRules::Material(override->ResourceKey());
                if (material == nullptr) {
                    // The counter must go back to -1, or the next call would take the half-built
                    // list for a running job.
                    mExportCounter = -1;
                    return kProgressFailed;
                }
                for (const nSkinRules::tTextureParameter& parameter : nSkinRules::TextureParameters(*material)) {
                    cExportItem item;
                    // The path holds only subset and parameter, not age or gender, so variants
                    // that agree in both names share one image file.
                    item.path = ItemPath(folder, override->Subset(), parameter.name.ToChar());
                    item.textureName = parameter.value;
                    // The flag marks a bump map and is handed on inverted, so that ExportImage and
                    // ImportTextureFiles treat the same texture alike.
                    item.flag = nSkinRules::IsBumpMap(parameter.name.ToChar());
                    mItems.push_back(std::move(item));
                    ++mExportCounter;
                }
            }
        }
        if (!anyVariant) {
            mExportCounter = -1;
            return kProgressFailed;
        }
        // An export that would write nothing ends here, as every failed start does.
        if (mItems.empty()) {
            mExportCounter = -1;
            return kProgressNothingToDo;
        }
        return 0;
    }
    const int32_t remaining = mExportCounter;
    mExportCounter = remaining - 1;
    if (remaining == 0) {
        return kProgressDone;
    }
    const cExportItem& item = mItems[static_cast<size_t>(remaining - 1)];
    bool hadAlpha = false;
    if (!ExportImage(item.path.ToChar(), item.textureName.ToChar(), kSide, kSide, !item.flag, hadAlpha)) {
        mExportCounter = -1;
        return kProgressFailed;
    }
    return cJQProjectSkin::Progress(mExportCounter, static_cast<int32_t>(mItems.size()));
}

// Prepares a whole import or packaging apart from its images: the key list, one new entry per
// filled slot, and the material copies. On success mImportCounter equals the length of mItems.
// That may be 0, which the callers must turn away themselves.
bool cJQProjectMeshOverlay::BuildImportList(cIQVPersistDBSegment* segment, uint32_t flags) {
    mItems.clear();
    mNewEntries.clear();
    mCopies.clear();
    mImportCounter = 0;
    // The group and the name prefix come from here, so this runs before the first key or name is
    // built.
    CreateHashValues();
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (segment == nullptr || persist == nullptr) {
        mImportCounter = -1;
        return false;
    }
    cIVXPersistDBSegment* db = segment->AsIVXPersistDBSegment();
    cKJAutoRefCount<cQVPersistResKeyList> keys(new cQVPersistResKeyList());
    cIVXPersistResource* keyList = keys->AsIVXPersistResource();
    keyList->SetKey(cVXPersistResourceKey(kKeyListType, HashGroup(), HashGroup(), 0));
    if (!persist->SaveResource(keyList, db)) {
        mImportCounter = -1;
        return false;
    }
    db->Flush();
    // One new family for all slots; the preview later finds the imported entries by this id.
    CreateQVLID(mImportFamilyId);
    for (size_t slot = 0; slot < kSlots; ++slot) {
        const tCombination& combination = Combinations()[slot];
        // Age 0x04 with gender 0x02 tests bit 0x02 of mask 2 and then reads slot 4. Slots without
        // a member are skipped.
        if ((mGenderMasks[AgeIndex(combination.age)] & combination.gender) != 0) {
            BuildImportItem(mSlots[slot], combination.suffix, combination.age, combination.gender, segment, flags);
        }
    }
    // The copies are written once all slots are built, because BuildImportItem is still setting
    // their texture parameters until then.
    for (auto& [name, copy] : mCopies) {
        nVXSceneGraph::cISGResource* resource = copy->AsISGResource();
        resource->SetDirty(true);
        if (!resource->Serialize()) {
            mImportCounter = -1;
            return false;
        }
    }
    return true;
}

// Makes one new entry from one slot. Age and gender come from the slot rather than the source, so
// a member that fills slots 6 and 8 yields two entries, one for age 0x08 and one for 0x10. The
// texture images are only listed here; ConvertStep reads them later.
void cJQProjectMeshOverlay::BuildImportItem(const cIQVMeshOverlayEntry* variant, const char* suffix, uint8_t age,
                                            uint8_t gender, cIQVPersistDBSegment* segment, uint32_t flags) {
    if (variant == nullptr || segment == nullptr) {
        return;
    }
    cIQVMeshOverlayEntry* source = const_cast<cIQVMeshOverlayEntry*>(variant);
    cKJAutoRefCount<cQVMeshOverlayEntry> entry(new cQVMeshOverlayEntry());
    entry->CopyData(source->AsIQVSkinEntryBase());
    entry->SetFlags(flags);
    entry->SetAge(age);
    entry->SetGender(gender);
    entry->SetFamilyId(mImportFamilyId);
    // The hair tone that selected this variant is not carried over, so the new entry is tied to no
    // hair colour.
    entry->SetHairTone(cQVLID::EmptyId);
    entry->SetCreator(nOverlayJobs::CreatorId());
    // The copied overrides name the template's materials. They are dropped and rebuilt below from
    // the source, whose own list is left alone.
    entry->ClearOverrides();
    const std::string prefix = HashPrefix().ToChar();
    const std::string family = ImportFamilyText();
    nQVMKRCore::tMaterialOverrideList overrides;
    source->MaterialOverrides(&overrides);
    for (const nQVMKRCore::cIQVSkinMaterialOverride* override : overrides) {
        const std::string subset = override->Subset();
        cVXPersistResourceKey key = override->ResourceKey();
        const cKJAutoRefCount<cIMaterialDefinition> material = nSkinRules::Material(key);
        if (material != nullptr) {
            // The suffix gives each slot its own material copy. A second override of the same slot
            // with the same subset finds the first one's copy again.
            const std::string name = prefix + suffix + "~" + family + "~" + subset;
            auto copy = mCopies.find(name);
            if (copy == mCopies.end()) {
                cKJAutoRefCount<cIMaterialDefinition> clone;
                if (!material->Clone(clone.AsPPTypeParam()) || clone == nullptr) {
                    // An override whose material cannot be cloned is left out of the new entry,
                    // whereas one whose material cannot be fetched is kept with the template's
                    // key.
                    continue;
                }
                clone->SetMaterialName(name.c_str());
                clone->AsISGResource()->SetNameAndSegment((name + "_txmt").c_str(), segment->AsIVXPersistDBSegment());
                copy = mCopies.emplace(name, clone).first;
            }
            for (const nSkinRules::tTextureParameter& parameter : nSkinRules::TextureParameters(*material)) {
                // Unlike the material name, this one has no suffix. The slots tm and tf with the
                // same subset and parameter therefore have two materials but one texture, in line
                // with the image file they share. Each still adds its own item to the list.
                const std::string value = prefix + family + "~" + subset + "~" + parameter.name.ToChar();
                cExportItem item;
                item.path = ItemPath(mJobFolder, subset.c_str(), parameter.name.ToChar());
                // The resource carries the _txtr ending, while the material parameter below is
                // given the name without it.
                item.textureName = cKJString((value + "_txtr").c_str());
                item.flag = nSkinRules::IsBumpMap(parameter.name.ToChar());
                item.segment = segment;
                mItems.push_back(std::move(item));
                // Raised together with the list, because ConvertStep uses the counter as an index
                // into mItems.
                ++mImportCounter;
                copy->second->SetParameter(parameter.name.ToChar(), value.c_str());
            }
            key = copy->second->AsISGResource()->ResourceKey();
        }
        cKJAutoRefCount<nQVMKRCore::cQVSkinMaterialOverride> made(new nQVMKRCore::cQVSkinMaterialOverride());
        made->SetShapeIndex(0);
        made->SetSubsetName(subset.c_str());
        made->SetResourceKey(key);
        entry->AddOverride(made);
    }
    // Age and gender make the instance unique within the group: age 0x08 with gender 0x02 gives 8
    // * 256 + 2 = 2050.
    entry->SetInstance(static_cast<uint32_t>(age) * 256 + gender);
    entry->SetGroup(HashGroup());
    entry->SetType(kEntryType);
    if (const cKJAutoRefCount<nQVMKRCore::cIQVSkinCatalog> catalog = SkinCatalog()) {
        catalog->AddEntry(entry->AsIQVSkinEntryBase(), segment->AsIVXPersistDBSegment());
    }
    // The key is complete only once instance, group and type are set, so listing the entry, in the
    // catalog and here, comes last.
    mNewEntries[entry->AsIQVSkinEntryBase()->GetKey()] = entry;
}

// Stores one image and needs a counter above 0, which both jobs ensure by refusing an empty list.
// The call that stores the last image also reports done, so unlike Export no further call is
// needed. A negative result from the texture import ends the job and is passed on.
int32_t cJQProjectMeshOverlay::ConvertStep() {
    const int32_t remaining = mImportCounter;
    mImportCounter = remaining - 1;
    cExportItem& item = mItems[static_cast<size_t>(remaining - 1)];
    if (const int32_t stored = ImportTextureFiles(item.path.ToChar(), !item.flag, item.textureName.ToChar(),
                                                  item.segment);
        stored < 0) {
        mImportCounter = -1;
        return stored;
    }
    if (mImportCounter != 0) {
        return cJQProjectSkin::Progress(mImportCounter, static_cast<int32_t>(mItems.size()));
    }
    mImportCounter = -1;
    return kProgressDone;
}

int32_t cJQProjectMeshOverlay::Import() {
    if (mTemplate == nullptr) {
        return kProgressFailed;
    }
    if (mImportCounter != -1 && mPackageWriter == nullptr) {
        const int32_t result = ConvertStep();
        // Once the last image is stored, the outcome of showing the family on the preview becomes
        // the result of the import.
        return result == kProgressDone ? ShowOnPreview() : result;
    }
    // A packaging under way shares the counter: an import ends it and starts anew.
    AbandonPackage();
    mImportCounter = -1;
    cIQVPersistSystem* persist = QV::PersistSystem();
    // The folder is kept in a member because BuildImportItem takes the image paths from it.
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
    // Entries left by an earlier import have to go before the list is built; cleared afterwards,
    // the new ones would go as well.
    nOverlayJobs::ClearOverlaySegment(package, kEntryType);
    if (!BuildImportList(package, kImportFlags)) {
        return kProgressFailed;
    }
    if (mItems.empty()) {
        // A successful build without textures leaves the counter at 0. Left so, the next call
        // would enter ConvertStep and index mItems with -1.
        mImportCounter = -1;
        return kProgressFailed;
    }
    return 0;
}

int32_t cJQProjectMeshOverlay::ShowOnPreview() {
    return nOverlayJobs::ShowFamilyOnPreview(mImportFamilyId);
}

// Without a writer this does nothing, so the entries of a plain import stay in the catalog when
// the next job starts or the project is destroyed.
void cJQProjectMeshOverlay::AbandonPackage() {
    if (mPackageWriter == nullptr) {
        return;
    }
    // The entries were listed in the catalog from the package being written: they go with it.
    nOverlayJobs::RemoveAllFromCatalog(mNewEntries);
    mPackageWriter.reset();
}

// The course of the job lies in PackagingCall, which gets the shared counter, the writer and five
// callbacks. These are matched by position: convert one image, finish, abandon, check the
// preconditions, and fill the new package.
int32_t cJQProjectMeshOverlay::Package() {
    if (mTemplate == nullptr) {
        return kProgressFailed;
    }
    return nOverlayJobs::PackagingCall(
        mImportCounter, mPackageWriter, Name(),
        {[this] { return ConvertStep(); }, [this] { return FinishPackage(); }, [this] { AbandonPackage(); },
         [this] { return QV::PersistSystem() != nullptr && ProjectFolder(mJobFolder); },
         [this](cIQVPersistDBSegment* package) {
             nOverlayJobs::ClearOverlaySegment(package, kEntryType);
             // An empty list counts as a failed start, so ConvertStep is not reached with a
             // counter of 0.
             return BuildImportList(package, kPackageFlags) && !mItems.empty();
         }});
}

// Finds the new entry for one slot and writes its fragment. BuildImportItem gave each entry a
// single age and gender, so for single flags at most one entry matches and the order of the map
// does not matter.
bool cJQProjectMeshOverlay::PackageItem(cIQVPersistDBSegment* segment, uint8_t age, uint8_t gender,
                                        const cVXPersistResourceKey& text, const cVXPersistResourceKey& bin,
                                        uint32_t instance) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (segment == nullptr || persist == nullptr) {
        return false;
    }
    const cQVMeshOverlayEntry* shown = nullptr;
    for (const auto& [key, entry] : mNewEntries) {
        if ((entry->Age() & age) != 0 && (entry->Gender() & gender) != 0) {
            shown = entry;
            break;
        }
    }
    if (shown == nullptr) {
        return false;
    }
    return SavePackageFragment(segment, text, const_cast<cQVMeshOverlayEntry*>(shown)->AsIQVSkinEntryBase()->GetKey(),
                               bin, nullptr, HashGroup(), instance);
}

int32_t cJQProjectMeshOverlay::FinishPackage() {
    mImportCounter = -1;
    // The writer is tested first, so it is not dereferenced when absent. The namespace is needed
    // because this member hides the free function of the same name.
    const bool done =
        mPackageWriter != nullptr &&
        nPendra::FinishPackage(
            *mPackageWriter, HashGroup(), ToolTipText(), nQVMKRCore::kBITypeCosmetics,
            [this](cIQVPersistDBSegment* target, const cVXPersistResourceKey& text, const cVXPersistResourceKey& bin) {
                // The masks walked here are the ones BuildImportList built the entries from, so
                // the slots asked for are those that were filled.
                return nOverlayJobs::ForEachPackagedSlot(
                    mGenderMasks, [&](uint8_t age, uint8_t gender, uint32_t instance) {
                        return PackageItem(target, age, gender, text, bin, instance);
                    });
            });
    if (!done) {
        // On failure the entries leave the catalog along with the unfinished package.
        AbandonPackage();
        return kProgressFailed;
    }
    mPackageWriter.reset();
    return kProgressDone;
}

// Builds a character to suit the template, merges it into the controller's preview and then runs a
// complete import in this one call.
void cJQProjectMeshOverlay::SetupPreview() {
    // The wait cursor shows while the character is built; the arrow comes back however this returns.
    const nSupport::cJQBusyCursor busy;
    if (mTemplate == nullptr) {
        return;
    }
    ResetPreviewFace(true);
    cIJQUIController* controller = UIControllerOfApplication();
    if (controller == nullptr) {
        return;
    }
    cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> outfit =
        nSupport::Create<nQVMKRCore::cIQVKivoOutfitData, nQVMKRCore::cQVKivoOutfitData>(
            nQVMKRCore::cQVKivoOutfitData::kCLSID);
    if (outfit == nullptr) {
        return;
    }
    cQVLID hair;
    hair.FromString(kPreviewHairColour);
    cQVLID eyes;
    eyes.FromString(kDefaultEyeColour);
    outfit->SetSpecies(kSpecies);
    outfit->SetValidParts(0xFFFFFFDF);
    outfit->SetSkinColor(controller->GetMannequinTone());
    outfit->SetHairColor(hair);
    outfit->SetEyeColor(eyes);
    struct tAgeRow {
        uint8_t age;
        float stretch;
        const char* skeleton;
    };
    // The first row whose age the template serves: adults before elders, teens, children and toddlers.
    constexpr tAgeRow kRows[] = {{0x08, 1.0F, "auskel_cres"},
                                 {0x10, 1.0F, "auskel_cres"},
                                 {0x04, 0.94F, "auskel_cres"},
                                 {0x02, 1.0F, "cuskel_cres"},
                                 {0x01, 1.0F, "puskel_cres"}};
    const uint8_t templateAge = mTemplate->AsIQVSkinEntryBase()->Age();
    const tAgeRow* row = nullptr;
    // The order of the rows decides for a template of several ages: 0x18 takes the 0x08 row, and
    // 0x06 the 0x04 row with its stretch of 0.94.
    for (const tAgeRow& candidate : kRows) {
        if ((templateAge & candidate.age) != 0) {
            row = &candidate;
            break;
        }
    }
    if (row == nullptr) {
        return;
    }
    cVXPersistResourceKey skeleton(0, 0, 0, 0);
    nKJSceneGraph::CreateKeyFromName(&skeleton, row->skeleton, 0, nullptr);
    outfit->SetAge(row->age);
    outfit->SetStretch(row->stretch);
    outfit->SetSkeletonKey(skeleton);
    // Bit 0x01 wins when the template serves both genders, so a mask of 3 gives 1.
    outfit->SetGender((mTemplate->AsIQVSkinEntryBase()->Gender() & 0x01) != 0 ? 1 : 2);
    // The template's own skin and hair tones replace the mannequin tone and the default colour set
    // above; an empty id leaves those in place.
    if (mTemplate->SkinTone() != cQVLID::EmptyId) {
        outfit->SetSkinColor(mTemplate->SkinTone());
    }
    if (mTemplate->HairTone() != cQVLID::EmptyId) {
        outfit->SetHairColor(mTemplate->HairTone());
    }
    outfit->Randomize(0xFFFFFFFF, 9);
    // Bit 0x20 stays masked out through both Randomize calls and is allowed again right after
    // them.
    outfit->SetValidParts(0xFFFFFFDF);
    outfit->Randomize(4, 0);
    outfit->SetValidParts(0xFFFFFFFF);
    outfit->SetActiveCategory((mTemplate->Category() & kFaceCategory) != 0 ? kFaceCategory : 1);
    // Merged before the import runs, so that ShowOnPreview works on this character at the import's
    // end.
    controller->MergeWithPreviewKivo(outfit);
    // Every call either makes one step or ends the job, so the loop ends after the list's length.
    for (int32_t result = Import(); result >= 0 && result != kProgressDone; result = Import()) {
    }
    controller->UpdateIndicators();
    controller->SetLightingState(true);
    controller->SetLookatTarget(outfit->Age(), outfit->Gender(), 2);
}

} // namespace nPendra

// The cast settles which base the returned cIVXUnknown is reached through, as the class also
// derives from cIJQProjectMeshOverlay.
cIVXUnknown* VXCOM_nPendra_CreatecJQProjectMeshOverlay() {
    return static_cast<nPendra::cIJQProject*>(new nPendra::cJQProjectMeshOverlay());
}

uint32_t VXCOM_nPendra_cJQProjectMeshOverlayCLSID() {
    return nPendra::cJQProjectMeshOverlay::kCLSID;
}
