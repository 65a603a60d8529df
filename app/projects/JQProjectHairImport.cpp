// The hair project's import, packaging and preview: the edited images become a new hair colour with its
// own copies of the exported hair skins, in the project's own package or in a new package of the
// saved-characters folder.

#include <cstdio>
#include <string>

#include "app/core/JQAppFW.h"
#include "app/core/JQUIController.h"
#include "app/projects/JQProjectHair.h"
#include "app/projects/JQProjectIds.h"
#include "app/projects/JQProjectSkin.h"
#include "app/projects/JQProjectSkinRules.h"
#include "app/projects/JQProjectSkinTone.h"
#include "app/projects/internal/JQPackagedItem.h"
#include "app/projects/internal/JQToneProjectSteps.h"
#include "app/projects/support/JQBusyCursor.h"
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
#include "files/KJDirectory.h"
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

namespace {

// The hair tone takes these flags whole. The skins have bit 0x08 masked out, so an import leaves
// them 9 & ~8 = 1 and a packaging 8 & ~8 = 0, before the template's own 0x02 bit is added back.
constexpr uint32_t kFlagsImport = 9;
constexpr uint32_t kFlagsPackage = 8;
constexpr uint32_t kAllHairAges = 0x1F;
constexpr uint32_t kSkinFlagDropped = 0x08;
constexpr uint32_t kSkinFlagKept = 0x02;
constexpr uint16_t kHairPart = 1;
constexpr uint16_t kHairCategory = 1;
constexpr uint32_t kLookAtHair = 1;


} // namespace

// Two resource types are named here, skins and hair tones, the same two that BuildImportMap lists
// in the catalog.
void cJQProjectHair::PurgeProjectSegment(cIQVPersistDBSegment* segment) {
    nToneSteps::PurgeSegment(segment, {nQVMKRCore::kSkinResourceType, nQVMKRCore::kHairToneResourceType});
}

// mCreatedEntries is handed along because the later steps work from it: the preview picks its skin
// there and the packaging writes its fragments from it.
bool cJQProjectHair::AddCreated(cIQVSkinEntryBase* entry, cIQVPersistDBSegment* segment) {
    return nToneSteps::AddToCatalog(entry, segment, mCreatedEntries);
}

// Builds the new colour in two stages: one hair tone copied from the template, then one skin for
// each entry of mExportMap, so BuildExportMap has to run first. The images are not read here; the
// texture items gathered on the way are left for ImportStep. A false return leaves mImportCounter
// at -1, the mark for no run under way.
bool cJQProjectHair::BuildImportMap(cIQVPersistDBSegment* segment, uint32_t flags) {
    mTextureNames.clear();
    mCreatedEntries.clear();
    mClonedMaterials.clear();
    mItems.clear();
    mStoredImages.clear();
    mImportCounter = 0;
    cKJString folder;
    if (segment == nullptr || mTemplateTone == nullptr || !ProjectFolder(folder)) {
        mImportCounter = -1;
        return false;
    }
    CreateHashValues();
    const cQVLID creator = nToneSteps::CreatorId();
    // An entry the catalog refuses ends the run: no images are read for an item that is not listed.
    auto refused = [&]() {
        // What this call has listed so far lies in the same segment, so one purge takes out the
        // tone and the earlier skins together. The lists are emptied as well, so that no later
        // step meets entries of an ended run.
        PurgeProjectSegment(segment);
        mCreatedEntries.clear();
        mClonedMaterials.clear();
        mItems.clear();
        mNewTone = nullptr;
        mImportCounter = -1;
        return false;
    };

    cKJAutoRefCount<nQVMKRCore::cQVHairToneEntry> tone(new nQVMKRCore::cQVHairToneEntry());
    tone->CopyData(mTemplateTone->AsIQVSkinEntryBase());
    // This id ties the new colour together: the tone carries it as its family, the skins as their
    // hair tone, and FinishImport sets it as the preview character's hair colour.
    CreateQVLID(mNewToneFamilyId);
    tone->SetAge(kAllHairAges);
    tone->SetCreator(creator);
    tone->SetGender(static_cast<uint8_t>(mGender));
    tone->SetFlags(flags);
    tone->SetFamilyId(mNewToneFamilyId);
    tone->SetGenetic(0.0F);
    // The tone and the first skin both use instance 1 in the same group; the resource type keeps
    // their keys apart.
    tone->SetKey(cVXPersistResourceKey(nQVMKRCore::kHairToneResourceType, HashGroup(), 1, 0));
    if (!AddCreated(tone->AsIQVSkinEntryBase(), segment)) {
        return refused();
    }
    mNewTone = static_cast<nQVMKRCore::cIQVHairToneEntry*>(tone.operator nQVMKRCore::cQVHairToneEntry*());

    // All skins of the run share this one family, which is separate from the tone's.
    cQVLID skinFamily;
    CreateQVLID(skinFamily);
    const uint32_t skinFlags = flags & ~kSkinFlagDropped;
    const std::string prefix = HashPrefix().ToChar();
    uint32_t instance = 1;
    // The first half of a map value is the age and the second the exported skin. The age is
    // written over the copied one, so a skin that served several ages ends up as one new skin per
    // map entry.
    for (const auto& [mapKey, entry] : mExportMap) {
        const cIQVSkinEntry* from = entry.second;
        cKJAutoRefCount<nQVMKRCore::cQVSkinEntry> skin(new nQVMKRCore::cQVSkinEntry());
        skin->CopyData(const_cast<cIQVSkinEntry*>(from)->AsIQVSkinEntryBase());
        skin->SetAge(static_cast<uint8_t>(entry.first));
        skin->SetCreator(creator);
        skin->SetHairTone(mNewToneFamilyId);
        skin->SetFamilyId(skinFamily);
        // The flags are read back from the copy, so CopyData has to come before this. An import of
        // a template skin with bit 0x02 set gives 1 | 2 = 3, and without it 1.
        skin->SetFlags(skinFlags | (skin->Flags() & kSkinFlagKept));
        // Overrides that came with the copy would still point at the template's materials; the
        // loop below builds the list again from the source skin.
        skin->ClearOverrides();
        const cKJString descriptor = SkinDescriptor(skin);
        for (const nQVMKRCore::cIQVSkinMaterialOverride* source : nSkinRules::Overrides(from)) {
            cVXPersistResourceKey materialKey = source->ResourceKey();
            // A material that cannot be fetched keeps the template's key and gives no images.
            if (const cKJAutoRefCount<cIMaterialDefinition> material = nSkinRules::Material(materialKey)) {
                // The name is also the key for sharing: two skins with the same descriptor and
                // subset get one clone. AppendTextureItems stands outside the branch that makes
                // the clone, so it runs for a shared one too.
                const std::string name = prefix + descriptor.ToChar() + "~" + source->Subset();
                auto cloned = mClonedMaterials.find(cKJString(name.c_str()));
                if (cloned == mClonedMaterials.end()) {
                    cKJAutoRefCount<cIMaterialDefinition> clone;
                    // If cloning fails nothing enters the map, and the override below is still
                    // made, with the template's material key and without images.
                    if (material->Clone(clone.AsPPTypeParam()) && clone != nullptr) {
                        clone->SetMaterialName(name.c_str());
                        clone->AsISGResource()->SetNameAndSegment((name + "_txmt").c_str(),
                                                                  segment->AsIVXPersistDBSegment());
                        cloned = mClonedMaterials.emplace(cKJString(name.c_str()), clone).first;
                    }
                }
                if (cloned != mClonedMaterials.end()) {
                    AppendTextureItems(*material, folder, descriptor, source->Subset(), name, segment, cloned->second);
                    // The key is taken after the clone has been given its name and segment, and it
                    // is what points the new skin at the clone instead of the template's material.
                    materialKey = cloned->second->AsISGResource()->ResourceKey();
                }
            }
            cKJAutoRefCount<nQVMKRCore::cQVSkinMaterialOverride> made(new nQVMKRCore::cQVSkinMaterialOverride());
            made->SetSubsetName(source->Subset());
            made->SetResourceKey(materialKey);
            skin->AddOverride(made);
        }
        // Skins are numbered 1, 2, 3 and so on in the order of mExportMap. The key is set before
        // the entry is listed, because mCreatedEntries is ordered by it.
        skin->SetKey(cVXPersistResourceKey(nQVMKRCore::kSkinResourceType, HashGroup(), instance++, 0));
        if (!AddCreated(skin->AsIQVSkinEntryBase(), segment)) {
            return refused();
        }
    }
    return true;
}

// Ends whatever run is under way and hands the given result back, so callers can return it
// directly. Import and Package also use it as a plain reset and ignore the result. Without a
// package writer it purges nothing; an import's entries are cleared by StartRun when the next
// import begins.
int32_t cJQProjectHair::FailRun(int32_t result) {
    mImportCounter = -1;
    if (mPackageWriter != nullptr) {
        // The catalog forgets the package's entries before the package goes.
        PurgeProjectSegment(mPackageWriter->Package());
        mPackageWriter.reset();
    }
    mSegment = nullptr;
    return result;
}

// The purge must come first, since run after BuildImportMap it would take out the new entries too.
// BuildExportMap then supplies the skins to copy. A map without images counts as a failure, which
// also guarantees ImportStep a counter above 0. The 0 returned on success means started; the
// images follow on later calls.
int32_t cJQProjectHair::StartRun(cIQVPersistDBSegment* segment, uint32_t flags) {
    PurgeProjectSegment(segment);
    BuildExportMap();
    if (!BuildImportMap(segment, flags) || mImportCounter <= 0) {
        return FailRun(kProgressFailed);
    }
    mSegment = segment;
    return 0;
}

// Works one image per call. A call with no import running only prepares the run, later calls each
// store one image, and the call that stores the last one also finishes the import.
int32_t cJQProjectHair::Import() {
    if (mTemplateTone == nullptr) {
        return kProgressFailed;
    }
    if (mImportCounter != -1 && mPackageWriter == nullptr) {
        const int32_t step = ImportStep();
        return step == kProgressDone ? FinishImport() : step;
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
    const cKJAutoRefCount<cIQVPersistDBSegment> own = nToneSteps::OpenProjectPackage(folder, Name());
    return own != nullptr ? StartRun(own, kFlagsImport) : kProgressFailed;
}

// Runs like Import, with mPackageWriter telling the two apart while they share the counter. The
// folder is not tested for existence here, so a missing one shows up as a missing image in
// ImportStep.
int32_t cJQProjectHair::Package() {
    if (mTemplateTone == nullptr) {
        return kProgressFailed;
    }
    if (mImportCounter != -1 && mPackageWriter != nullptr) {
        const int32_t step = ImportStep();
        return step == kProgressDone ? FinishPackage() : step;
    }
    // An import under way shares the counter: a packaging ends it and starts anew.
    FailRun(kProgressFailed);
    cKJString folder;
    if (!ProjectFolder(folder)) {
        return kProgressFailed;
    }
    mPackageWriter = nToneSteps::BeginSavedPackage(Name());
    // The writer is already in place when StartRun begins, so a failure in there reaches FailRun
    // with the package still known and removes it.
    return mPackageWriter != nullptr ? StartRun(mPackageWriter->Package(), kFlagsPackage) : kProgressFailed;
}

// Needs a counter above 0. It is lowered before use and so serves as the index: three items are
// handled as 2, 1, 0, and the step that reaches 0 reports done.
int32_t cJQProjectHair::ImportStep() {
    --mImportCounter;
    const cExportItem& item = mItems[static_cast<size_t>(mImportCounter)];
    cKJAutoRefCount<cIImageData> image;
    // A bump or normal map is read without the colour flag: the file decides which of the two it is.
    if (!ImportImage(item.path.ToChar(), image.AsPPTypeParam(), !item.bump) || image == nullptr) {
        return FailRun(kProgressFileMissing);
    }
    if (!nToneSteps::StoreImage(image, HashPrefix(), item.textureName, item.segment, mTextureNames, mStoredImages)) {
        return FailRun(kProgressFailed);
    }
    return mImportCounter == 0 ? kProgressDone
                               : cJQProjectSkin::Progress(mImportCounter, static_cast<int32_t>(mItems.size()));
}

int32_t cJQProjectHair::FinishImport() {
    // A clone that cannot be saved would leave the new skins without their textures.
    if (!nToneSteps::SaveClones(mClonedMaterials, mTextureNames, mSegment)) {
        return FailRun(kProgressFailed);
    }
    // The run is closed before the preview is touched. If no preview character is found the result
    // is a failure, but the clones are saved and the next Import starts a new run.
    mImportCounter = -1;
    mSegment = nullptr;
    if (nToneSteps::MorpheryApplication() == nullptr) {
        return kProgressDone;
    }
    cIJQUIController* controller = UIControllerOfApplication();
    nQVMKRCore::cIQVKivoOutfitData* outfit = controller != nullptr ? controller->GetPreviewKivo() : nullptr;
    if (outfit == nullptr) {
        return kProgressFailed;
    }
    outfit->SetHairColor(mNewToneFamilyId);
    const uint16_t category = outfit->ActiveCategory();
    for (const auto& [key, entry] : mCreatedEntries) {
        cKJAutoRefCount<cIQVSkinEntry> skin;
        // mCreatedEntries holds the tone beside the skins; whatever does not answer as a
        // cIQVSkinEntry is passed over.
        if (!entry->QueryInterface(cIQVSkinEntry::kIID, skin.AsPPVoidParam()) || skin == nullptr) {
            continue;
        }
        // The skin must cover all of the outfit's bits, not just some: for an outfit of age 0x08 a
        // skin of age 0x18 fits and one of age 0x04 does not.
        const bool fits = (entry->Age() & outfit->Age()) == outfit->Age() &&
                          (entry->Gender() & outfit->Gender()) == outfit->Gender() &&
                          (skin->Category() & category) == category;
        if (fits) {
            // The old hair is cleared before the new is added so that the two do not stand side by
            // side; the first fitting skin ends the search.
            outfit->ClearEntries(kHairPart, category);
            outfit->AddEntry(kHairPart, category, key);
            break;
        }
    }
    controller->UpdatePreviewKivo(category, true, true);
    return kProgressDone;
}

int32_t cJQProjectHair::FinishPackage() {
    if (mPackageWriter == nullptr || !nToneSteps::SaveClones(mClonedMaterials, mTextureNames, mSegment)) {
        return FailRun(kProgressFailed);
    }
    // The namespace is spelled out in the call below because the member of the same name would
    // otherwise hide the free function.
    mImportCounter = -1;
    // One fragment per new entry, the tone first, numbered from 1; they have no icon.
    const bool done = nPendra::FinishPackage(
        *mPackageWriter, HashGroup(), ToolTipText(), nQVMKRCore::kBITypeClothing,
        [this](cIQVPersistDBSegment* package, const cVXPersistResourceKey& strings, const cVXPersistResourceKey& bin) {
            uint32_t instance = 1;
            for (const auto& [key, entry] : mCreatedEntries) {
                if (!SavePackageFragment(package, strings, key, bin, nullptr, HashGroup(), instance++)) {
                    return false;
                }
            }
            return true;
        });
    if (!done) {
        return FailRun(kProgressFailed);
    }
    mPackageWriter.reset();
    mSegment = nullptr;
    return kProgressDone;
}

// Builds a character of the project's age and gender, merges it into the controller's preview, and
// then runs the import, whose last step puts the new hair on it.
void cJQProjectHair::SetupPreview() {
    // The wait cursor shows while the character is built; the arrow comes back however this returns.
    const nSupport::cJQBusyCursor busy;
    const uint32_t age = Age();
    const uint32_t gender = Gender();
    ResetPreviewFace(true);
    cIJQUIController* controller = UIControllerOfApplication();
    const cKJAutoRefCount<nQVMKRCore::cIQVKivoOutfitData> outfit = nToneSteps::NewPreviewOutfit();
    if (controller == nullptr || outfit == nullptr) {
        return;
    }
    const cJQProjectSkinTone::tSkeleton skeleton = cJQProjectSkinTone::PreviewSkeleton(age);
    cVXPersistResourceKey skeletonKey;
    nKJSceneGraph::CreateKeyFromName(&skeletonKey, skeleton.name, 0, nullptr);
    cQVLID eyes;
    eyes.FromString(kDefaultEyeColour);
    const cQVLID mannequin = controller->GetMannequinTone();
    outfit->SetSpecies(1);
    // The mask leaves out bit 0x20 while Randomize runs; the full mask is restored straight after
    // it.
    outfit->SetValidParts(0xFFFFFFDF);
    outfit->SetAge(age);
    outfit->SetSkinColor(mannequin);
    if (const cKJAutoRefCount<nQVMKRCore::cIQVMKRFaceSystem> face =
            nToneSteps::Service<nQVMKRCore::cIQVMKRFaceSystem>(nQVMKRCore::cQVMKRFaceSystem::kServiceID)) {
        face->SetSkinTone(mannequin);
    }
    outfit->SetStretch(skeleton.stretch);
    outfit->SetSkeletonKey(skeletonKey);
    outfit->SetGender(gender);
    outfit->Randomize(4, 0);
    outfit->SetValidParts(0xFFFFFFFF);
    // Set after Randomize, so the fixed eye colour stands whatever that call picked.
    outfit->SetEyeColor(eyes);
    outfit->SetActiveCategory(kHairCategory);
    // The merge has to precede the import: FinishImport sets the hair on the controller's preview
    // character and reads its active category, not this local outfit's.
    controller->MergeWithPreviewKivo(outfit);
    nToneSteps::RunPreviewImport(controller, [this] { return Import(); }, age, gender, kLookAtHair);
}

} // namespace nPendra
