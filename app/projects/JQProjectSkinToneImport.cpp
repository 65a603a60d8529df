// The skin-tone project's import, packaging and preview: the edited images become a new skin tone with
// copies of the template's skins, in the project's own package or in a new package of the saved-characters
// folder.

#include <cstdio>
#include <cstring>
#include <string>

#include "app/core/JQAppFW.h"
#include "app/core/JQUIController.h"
#include "app/projects/JQProjectIds.h"
#include "app/projects/JQProjectSkin.h"
#include "app/projects/JQProjectSkinRules.h"
#include "app/projects/JQProjectSkinTone.h"
#include "app/projects/internal/JQPackagedItem.h"
#include "app/projects/internal/JQToneProjectSteps.h"
#include "app/projects/support/JQBusyCursor.h"
#include "app/projects/support/JQFileNames.h"
#include "app/projects/support/JQImageFiles.h"
#include "app/projects/support/JQOutfitHelpers.h"
#include "app/projects/support/JQPackageWriter.h"
#include "app/projects/support/JQSceneHelpers.h"
#include "app/projects/support/JQSupportObjects.h"
#include "app/projects/support/JQSwatch.h"
#include "family/charcore/face/QVMKRFaceSystem.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVAppCommon.h"
#include "family/common/QVContentRegistry.h"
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

using nQVMKRCore::cIQVSkinEntry;
using nQVMKRCore::cIQVSkinEntryBase;
using nVXSceneGraph::cIImageData;
using nVXSceneGraph::cIMaterialDefinition;

using nToneSteps::MorpheryApplication;
using nToneSteps::Service;

namespace {

constexpr uint32_t kUserDataRoot = 0x2BCFCE83;
// kFlagsImport is kFlagsPackage with bit 0 set as well (9 = 8 + 1). This is the one difference
// between the tone entry an import makes and the one a packaging makes.
constexpr uint32_t kFlagsImport = 9;
constexpr uint32_t kFlagsPackage = 8;
constexpr uint8_t kSpecies = 1;
// 0xFFFFFFDF is all bits set except 0x20, the sixth bit counted from one.
constexpr uint32_t kAllPartsButSixth = 0xFFFFFFDF;
constexpr uint32_t kAllParts = 0xFFFFFFFF;
constexpr uint16_t kPreviewCategory = 0x40;
constexpr uint32_t kLookAtBody = 8;

// A body part: the top, the bottom or the one-piece body.
bool IsBodyOutfit(uint32_t outfit) {
    // Only the low byte counts, and it must equal one of the three values exactly: 0x0104 is a
    // body, while 0x14, which has two of the bits, is not.
    const uint32_t part = outfit & 0xFF;
    return part == 0x04 || part == 0x10 || part == 0x08;
}

bool SameBytes(const cIImageData* a, const cIImageData* b) {
    // Level 0 alone is compared. The equal data sizes checked here let the memcmp below use one
    // length for both buffers.
    if (a == nullptr || b == nullptr || a->Format() != b->Format() || a->Width(0) != b->Width(0) ||
        a->Height(0) != b->Height(0) || a->LevelDataSize(0) != b->LevelDataSize(0)) {
        return false;
    }
    const uint8_t* left = a->PixelData(0);
    const uint8_t* right = b->PixelData(0);
    return left != nullptr && right != nullptr && std::memcmp(left, right, a->LevelDataSize(0)) == 0;
}

} // namespace

// Gives the name under which an image may be stored: the plain hash name, or that name with "_1",
// "_2" and so on. If "H" already holds other bytes and "H_1" is free, the result is "H_1". The
// loop ends because the map is finite, so some suffix is free in the end.
cKJString cJQProjectSkinTone::DistinctHashName(const cKJString& hashName, const cIImageData* image,
                                               const std::map<cKJString, cKJAutoRefCount<cIImageData>>& stored) {
    // Images of equal CRC-32 share a texture only when their bytes are equal too.
    for (uint32_t counter = 0;; ++counter) {
        const cKJString name =
            counter == 0 ? hashName
                         : cKJString((std::string(hashName.ToChar()) + "_" + std::to_string(counter)).c_str());
        const auto found = stored.find(name);
        // A name that is taken by an identical image is returned as well, so the result may be a
        // name that is already in the map.
        if (found == stored.end() || SameBytes(found->second, image)) {
            return name;
        }
    }
}

// Gives the skeleton name and the stretch for the preview character. The age must match a case
// exactly; a value with several bits set, such as 0x03, goes to the default.
cJQProjectSkinTone::tSkeleton cJQProjectSkinTone::PreviewSkeleton(uint32_t age) {
    switch (age) {
    case 0x01:
        return {"puskel_cres", 1.0F};
    case 0x02:
        return {"cuskel_cres", 1.0F};
    case 0x04:
        // Age 0x04 shares its skeleton with the default case and differs from it only in the
        // stretch, 0.94 against 1.0.
        return {"auskel_cres", 0.94F};
    case 0x20:
        return {"buskel_cres", 1.0F};
    default:
        return {"auskel_cres", 1.0F};
    }
}

void cJQProjectSkinTone::PurgeProjectSegment(cIQVPersistDBSegment* segment) {
    nToneSteps::PurgeSegment(segment, {nQVMKRCore::kSkinToneResourceType, nQVMKRCore::kSkinResourceType});
}

bool cJQProjectSkinTone::AddCreated(cIQVSkinEntryBase* entry, cIQVPersistDBSegment* segment) {
    return nToneSteps::AddToCatalog(entry, segment, mCreatedEntries);
}

// Replaces the material in key by a clone that belongs to this project, and queues one image for
// each texture parameter of the material. The key is changed only on success, so after a false
// return the caller still holds the template's key.
bool cJQProjectSkinTone::CloneMaterial(const cKJString& folder, const cKJString& descriptor, const char* subset,
                                       cVXPersistResourceKey& key, cIQVPersistDBSegment* segment) {
    const cKJAutoRefCount<cIMaterialDefinition> material = nSkinRules::Material(key);
    if (material == nullptr) {
        return false;
    }
    const std::string prefix = HashPrefix().ToChar();
    const std::string name = prefix + descriptor.ToChar() + "~" + subset;
    // Clones are kept by their full name, so a later call with the same descriptor and subset gets
    // the clone already made instead of a second material of the same name.
    auto cloned = mClonedMaterials.find(cKJString(name.c_str()));
    if (cloned == mClonedMaterials.end()) {
        cKJAutoRefCount<cIMaterialDefinition> clone;
        if (!material->Clone(clone.AsPPTypeParam()) || clone == nullptr) {
            return false;
        }
        // The material carries the plain name, its resource the same name with "_txmt" added. The
        // segment given here is the one the run writes to.
        clone->SetMaterialName(name.c_str());
        clone->AsISGResource()->SetNameAndSegment((name + "_txmt").c_str(), segment->AsIVXPersistDBSegment());
        cloned = mClonedMaterials.emplace(cKJString(name.c_str()), clone).first;
    }
    for (const nSkinRules::tTextureParameter& parameter : nSkinRules::TextureParameters(*material)) {
        // For descriptor "d", subset "s" and parameter "p" the texture is called prefix + "d~s~p",
        // the resource adds "_txtr", and the file is looked for as folder + "d~s~p". Only the file
        // path has its parts passed through MakeFileComponent, so the resource names keep the
        // original spelling.
        const std::string texture = name + "~" + parameter.name.ToChar();
        cExportItem item;
        // The file the export wrote: subset and parameter names as file-name components.
        item.path = cKJString((std::string(folder.ToChar()) + descriptor.ToChar() + "~" +
                               MakeFileComponent(subset).ToChar() + "~" +
                               MakeFileComponent(parameter.name.ToChar()).ToChar())
                                  .c_str());
        item.textureName = cKJString((texture + "_txtr").c_str());
        item.segment = segment;
        mItems.push_back(std::move(item));
        // The counter grows together with mItems, so after the build it equals the number of
        // queued images. ImportStep relies on this when it uses the counter as an index.
        ++mImportCounter;
        // The clone refers to the texture by the name without "_txtr", and does so before any
        // image has been read.
        cloned->second->SetParameter(parameter.name.ToChar(), texture.c_str());
    }
    key = cloned->second->AsISGResource()->ResourceKey();
    return true;
}

// Makes the new tone entry and its skins in the segment and queues the images that ImportStep will
// read later. It walks mExportMap, so BuildExportMap must have run first, as both callers see to.
// On failure it returns false and leaves the counter at -1.
bool cJQProjectSkinTone::BuildImportMap(cIQVPersistDBSegment* segment, uint32_t flags) {
    mCreatedEntries.clear();
    mClonedMaterials.clear();
    mItems.clear();
    mTextureNames.clear();
    mStoredImages.clear();
    mImportCounter = 0;
    cKJString folder;
    const cKJAutoRefCount<nQVMKRCore::cIQVSkinCatalog> catalog =
        Service<nQVMKRCore::cIQVSkinCatalog>(nQVMKRCore::cQVSkinCatalog::kServiceID);
    if (segment == nullptr || mTemplate == nullptr || catalog == nullptr || !ProjectFolder(folder)) {
        // A counter of -1 means that no run is under way; Import and Package test for it to choose
        // between a new run and the next step.
        mImportCounter = -1;
        return false;
    }
    // The hash values are made before HashGroup() and HashPrefix() give the keys and names below,
    // so the whole run shares one set.
    CreateHashValues();
    const cQVLID creator = nToneSteps::CreatorId();
    // A run that cannot be completed takes back what it has made, so no half-made tone stays listed.
    auto fail = [&]() {
        // The purge goes by resource type over the whole segment, so it also reaches entries added
        // before the step that failed. The lists are emptied afterwards.
        PurgeProjectSegment(segment);
        mCreatedEntries.clear();
        mClonedMaterials.clear();
        mItems.clear();
        mNewTone = nullptr;
        mImportCounter = -1;
        return false;
    };

    cKJAutoRefCount<nQVMKRCore::cQVSkinToneEntry> tone(new nQVMKRCore::cQVSkinToneEntry());
    // The template's data is copied first and the fields that must differ are set after it; in the
    // other order the copy would overwrite them.
    tone->CopyData(mTemplate->AsIQVSkinEntryBase());
    // The new family id is what ties the parts together: the tone carries it here, and newSkin
    // writes it into each skin as its skin tone.
    CreateQVLID(mNewFamilyId);
    tone->SetFlags(flags);
    tone->SetFamilyId(mNewFamilyId);
    tone->SetGenetic(0.0F);
    tone->SetKey(cVXPersistResourceKey(nQVMKRCore::kSkinToneResourceType, HashGroup(), 1, 0));
    tone->SetCreator(creator);
    if (!AddCreated(tone->AsIQVSkinEntryBase(), segment)) {
        return fail();
    }
    // Kept so that FinishPackage can read the tone's key once the images are stored.
    mNewTone = static_cast<nQVMKRCore::cIQVSkinToneEntry*>(tone.operator nQVMKRCore::cQVSkinToneEntry*());
    // The skins count their instances from 1, the instance the tone uses too. The keys still
    // differ, because the resource types do.
    uint32_t instance = 1;
    auto newSkin = [&](const cIQVSkinEntry* from) {
        cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> skin(new nQVMKRCore::cQVSkinEntry());
        skin->CopyData(const_cast<cIQVSkinEntry*>(from)->AsIQVSkinEntryBase());
        skin->SetCreator(creator);
        skin->SetSkinTone(mNewFamilyId);
        // CopyData brings the template's overrides along. They are cleared so that the skin ends
        // up with only those added by the caller.
        skin->ClearOverrides();
        return skin;
    };
    auto addSkin = [&](nQVMKRCore::cQVSkinEntry* skin) {
        skin->SetKey(cVXPersistResourceKey(nQVMKRCore::kSkinResourceType, HashGroup(), instance, 0));
        // Each skin takes the next instance number, which keeps the keys within the group apart.
        ++instance;
        return AddCreated(skin->AsIQVSkinEntryBase(), segment);
    };
    auto override = [](const char* subset, const cVXPersistResourceKey& key) {
        cKJAutoRefCount<nQVMKRCore::cQVSkinMaterialOverride> made(new nQVMKRCore::cQVSkinMaterialOverride());
        made->SetSubsetName(subset);
        made->SetResourceKey(key);
        return made;
    };

    // The hair and faces: each override gets its own clone (one per descriptor and subset).
    for (const auto& [key, templateSkin] : mExportMap) {
        // Bodies wait for the second loop, where several variants share one material.
        if (IsBodyOutfit(templateSkin->Outfit())) {
            continue;
        }
        cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> skin = newSkin(templateSkin);
        const cKJString descriptor = SkinDescriptor(templateSkin);
        for (const nQVMKRCore::cIQVSkinMaterialOverride* templateOverride : nSkinRules::Overrides(templateSkin)) {
            // A copy of the template's key, which CloneMaterial overwrites when it succeeds. The
            // override below is added in either case.
            cVXPersistResourceKey material = templateOverride->ResourceKey();
            // A material that cannot be fetched keeps the template's key and gives no images.
            CloneMaterial(folder, descriptor, templateOverride->Subset(), material, segment);
            skin->AddOverride(override(templateOverride->Subset(), material));
        }
        if (!addSkin(skin)) {
            return fail();
        }
    }

    // The bodies: the top, bottom and one-piece variants of each body skin share one new body material.
    const uint16_t naked = static_cast<uint16_t>(catalog->GetNakedCategory());
    ivector<const cIQVSkinEntry*> found;
    for (const auto& [key, templateSkin] : mExportMap) {
        if (!IsBodyOutfit(templateSkin->Outfit())) {
            continue;
        }
        cIQVSkinEntryBase* base = templateSkin->AsIQVSkinEntryBase();
        const cQVLID tone = templateSkin->SkinTone();
        // Asks for skins of the same age, gender and tone as the template skin, in the naked
        // category, from which the three part variants are then picked.
        catalog->QuerySkins(&found, base->Age(), base->Gender(), &tone, nullptr, kSpecies, 0, naked, nullptr);
        const int32_t fitness = static_cast<int32_t>(templateSkin->FitnessType());
        // The variants must match the fitness of the template skin. Some of the three may not
        // exist, hence the null test in the loop below.
        const cIQVSkinEntry* variants[] = {FindSkinByOutfit(found, fitness, 0x04),
                                           FindSkinByOutfit(found, fitness, 0x10),
                                           FindSkinByOutfit(found, fitness, 0x08)};
        const nQVMKRCore::tMaterialOverrideList overrides = nSkinRules::Overrides(templateSkin);
        // Without an override there is no material to clone, so this body skin adds nothing to the
        // new tone.
        if (overrides.empty()) {
            continue;
        }
        // A body uses its first override only. The clone is made once, before the variants, so its
        // images are queued once however many variants share it.
        cVXPersistResourceKey material = overrides.front()->ResourceKey();
        // Unlike hair and faces, a body whose material cannot be cloned ends the whole run.
        if (!CloneMaterial(folder, SkinDescriptor(templateSkin), overrides.front()->Subset(), material, segment)) {
            return fail();
        }
        for (const cIQVSkinEntry* variant : variants) {
            if (variant == nullptr) {
                continue;
            }
            // The copy is taken from the variant and not from the template skin, so each new skin
            // keeps the outfit part of its own variant.
            cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> skin = newSkin(variant);
            const nQVMKRCore::tMaterialOverrideList own = nSkinRules::Overrides(variant);
            // A variant without an override of its own takes the body skin's subset.
            skin->AddOverride(override(own.empty() ? overrides.front()->Subset() : own.front()->Subset(), material));
            if (!addSkin(skin)) {
                return fail();
            }
        }
    }
    return true;
}

// Ends whatever run is under way and hands back the given result, so callers can return it
// directly. Import and Package also call it to clear old state before a new run, and then ignore
// the result.
int32_t cJQProjectSkinTone::FailRun(int32_t result) {
    mImportCounter = -1;
    if (mPackageWriter != nullptr) {
        // The catalog forgets the entries of the package before the package goes.
        PurgeProjectSegment(mPackageWriter->Package());
        mPackageWriter.reset();
    }
    mSegment = nullptr;
    return result;
}

// Does one step per call, so the caller must call again until it gets kProgressDone or a failure.
// The first call prepares the run and returns 0. With three images, the second and third calls
// store items 2 and 1 and report progress, and the fourth stores item 0 and goes on to
// FinishImport.
int32_t cJQProjectSkinTone::Import() {
    if (mTemplate == nullptr) {
        return kProgressFailed;
    }
    // The run under way is an import only while there is no package writer; with one, the counter
    // belongs to a packaging.
    if (mImportCounter != -1 && mPackageWriter == nullptr) {
        const int32_t result = ImportStep();
        return result == kProgressDone ? FinishImport() : result;
    }
    // A packaging under way shares the counter: an import ends it and starts anew.
    FailRun(kProgressFailed);
    cKJString folder;
    if (!ProjectFolder(folder)) {
        return kProgressFailed;
    }
    if (!cKJDirectory::DoesDirectoryExist(folder)) {
        return kProgressFileMissing;
    }
    const cKJAutoRefCount<cIQVPersistDBSegment> segment = nToneSteps::OpenProjectPackage(folder, Name());
    if (segment == nullptr) {
        return kProgressFailed;
    }
    // Clears the tone and skins of an earlier import out of the project's package, so that they do
    // not stay beside the new ones.
    PurgeProjectSegment(segment);
    BuildExportMap();
    // A run without images fails too: with a counter of 0 the next ImportStep would index mItems
    // at -1.
    if (!BuildImportMap(segment, kFlagsImport) || mImportCounter <= 0) {
        return FailRun(kProgressFailed);
    }
    mSegment = segment;
    return 0;
}

// Runs in the same steps as Import, but writes to a new package in the saved-characters folder and
// ends in FinishPackage.
int32_t cJQProjectSkinTone::Package() {
    if (mTemplate == nullptr) {
        return kProgressFailed;
    }
    if (mImportCounter != -1 && mPackageWriter != nullptr) {
        const int32_t result = ImportStep();
        return result == kProgressDone ? FinishPackage() : result;
    }
    // An import under way shares the counter: a packaging ends it and starts anew.
    FailRun(kProgressFailed);
    cKJString folder;
    if (!ProjectFolder(folder)) {
        return kProgressFailed;
    }
    // From here on the writer marks the run as a packaging. FailRun purges and drops it if a later
    // step goes wrong.
    mPackageWriter = nToneSteps::BeginSavedPackage(Name());
    if (mPackageWriter == nullptr) {
        return kProgressFailed;
    }
    cIQVPersistDBSegment* segment = mPackageWriter->Package();
    PurgeProjectSegment(segment);
    BuildExportMap();
    if (!BuildImportMap(segment, kFlagsPackage) || mImportCounter <= 0) {
        return FailRun(kProgressFailed);
    }
    mSegment = segment;
    return 0;
}

// Reads and stores one queued image. It returns a progress value while images remain,
// kProgressDone after the last one, or the failure that ended the run.
int32_t cJQProjectSkinTone::ImportStep() {
    // The counter starts at the number of items, so it is lowered before use: with three items the
    // indexes are 2, 1 and 0.
    --mImportCounter;
    const cExportItem& item = mItems[static_cast<size_t>(mImportCounter)];
    cKJAutoRefCount<cIImageData> image;
    // Any failure to load the picture is reported as a missing file, also when the file exists but
    // cannot be read as an image.
    if (!ImportImage(item.path.ToChar(), image.AsPPTypeParam(), true) || image == nullptr) {
        return FailRun(kProgressFileMissing);
    }
    // mTextureNames and mStoredImages are passed to every step of a run, so what is noted for one
    // image is there for the next. BuildImportMap empties both at the start.
    if (!nToneSteps::StoreImage(image, HashPrefix(), item.textureName, item.segment, mTextureNames,
                                mStoredImages)) {
        return FailRun(kProgressFailed);
    }
    if (mImportCounter != 0) {
        return Progress(mImportCounter, static_cast<int32_t>(mItems.size()));
    }
    return kProgressDone;
}

// The closing work that import and packaging share. It leaves the counter at -1 only on success;
// on failure the callers reset it through FailRun.
bool cJQProjectSkinTone::FinishRun(cIQVPersistDBSegment* segment) {
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (persist == nullptr || segment == nullptr) {
        return false;
    }
    // The clones are saved after the last image because SaveClones takes mTextureNames, which the
    // storing steps were given to work with.
    if (!nToneSteps::SaveClones(mClonedMaterials, mTextureNames, segment)) {
        return false;
    }
    cKJString folder;
    ProjectFolder(folder);
    cVXPersistResourceKey swatch;
    ImportSwatch(swatch, (std::string(folder.ToChar()) + "swatch").c_str(), 0, segment, HashGroup());
    // Instance 0 means that no swatch was imported, and the project's existing swatch key is used
    // instead.
    mImportSwatchKey = swatch.instance != 0 ? swatch : mSwatchKey;
    mImportCounter = -1;
    return true;
}

int32_t cJQProjectSkinTone::FinishImport() {
    if (!FinishRun(mSegment)) {
        return FailRun(kProgressFailed);
    }
    mSegment = nullptr;
    // The tone is already stored at this point; what follows only puts it on the preview
    // character. Without an application there is no preview to update, and the import still counts
    // as done.
    const cKJAutoRefCount<cIJQAppFW> app = MorpheryApplication();
    if (app == nullptr) {
        return kProgressDone;
    }
    cIJQUIController* controller = app->GetUIController();
    nQVMKRCore::cIQVKivoOutfitData* outfit = controller != nullptr ? controller->GetPreviewKivo() : nullptr;
    if (outfit == nullptr) {
        return kProgressFailed;
    }
    ApplySkinTone(outfit, FACEAGE(static_cast<uint16_t>(outfit->Age())),
                  FACEGENDER(static_cast<uint16_t>(outfit->Gender())), mNewFamilyId);
    controller->UpdatePreviewKivo(outfit->ActiveCategory(), true, true);
    return kProgressDone;
}

int32_t cJQProjectSkinTone::FinishPackage() {
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (mPackageWriter == nullptr || persist == nullptr || mNewTone == nullptr || !FinishRun(mSegment)) {
        return FailRun(kProgressFailed);
    }
    const cVXPersistResourceKey toneKey =
        const_cast<nQVMKRCore::cIQVSkinToneEntry*>(mNewTone.operator nQVMKRCore::cIQVSkinToneEntry*())
            ->AsIQVSkinEntryBase()
            ->GetKey();
    // The tone's fragment shows the swatch, or the template's when none was edited.
    const cVXPersistResourceKey* icon = mImportSwatchKey.instance != 0 ? &mImportSwatchKey : nullptr;
    // The namespace is needed: inside this method the plain name FinishPackage would find the
    // member, not the free function.
    const bool done = nPendra::FinishPackage(
        *mPackageWriter, HashGroup(), ToolTipText(), nQVMKRCore::kBITypeGenetics,
        [&](cIQVPersistDBSegment* package, const cVXPersistResourceKey& strings, const cVXPersistResourceKey& bin) {
            return SavePackageFragment(package, strings, toneKey, bin, icon, HashGroup(), 1);
        });
    if (!done) {
        return FailRun(kProgressFailed);
    }
    // The writer is dropped directly and not through FailRun, which would purge the tone and skins
    // from the finished package.
    mPackageWriter.reset();
    mSegment = nullptr;
    return kProgressDone;
}

// Builds a random character of the template's age and gender, merges it into the preview, and then
// runs the import so that the new tone appears on it.
void cJQProjectSkinTone::SetupPreview() {
    // The wait cursor shows while the character is built; the arrow comes back however this returns.
    const nSupport::cJQBusyCursor busy;
    const uint32_t age = TemplateAge();
    const uint32_t gender = TemplateGender();
    ResetPreviewFace(true);
    cIJQUIController* controller = UIControllerOfApplication();
    const cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> outfit = nToneSteps::NewPreviewOutfit();
    if (controller == nullptr || outfit == nullptr) {
        return;
    }
    const tSkeleton skeleton = PreviewSkeleton(age);
    cQVLID eyeColour;
    eyeColour.FromString(kDefaultEyeColour);
    cVXPersistResourceKey skeletonKey;
    nKJSceneGraph::CreateKeyFromName(&skeletonKey, skeleton.name, 0, nullptr);
    outfit->SetSpecies(kSpecies);
    // The mask is set again before each Randomize call, so both run with part bit 0x20 excluded.
    // It is opened to all parts only after the last one.
    outfit->SetValidParts(kAllPartsButSixth);
    outfit->SetAge(age);
    outfit->SetSkinColor(controller->GetMannequinTone());
    outfit->SetEyeColor(eyeColour);
    outfit->SetStretch(skeleton.stretch);
    outfit->SetSkeletonKey(skeletonKey);
    outfit->SetGender(gender);
    outfit->SetValidParts(kAllPartsButSixth);
    outfit->Randomize(0xFFFFFFFF, 9);
    outfit->SetValidParts(kAllPartsButSixth);
    outfit->Randomize(4, 0);
    outfit->SetValidParts(kAllParts);
    outfit->SetActiveCategory(kPreviewCategory);
    controller->MergeWithPreviewKivo(outfit);
    // Import is passed as a callable because it does only one step per call and has to be repeated
    // until it ends.
    nToneSteps::RunPreviewImport(controller, [this] { return Import(); }, age, gender, kLookAtBody);
}

} // namespace nPendra
