#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "app/projects/JQProject.h"
#include "family/common/QVLID.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJContainers.h"
#include "resdb/VXPersistResourceKey.h"
#include "text/KJString.h"

namespace nQVMKRCore {
class cIQVSkinEntry;
class cIQVSkinEntryBase;
class cIQVSkinToneEntry;
} // namespace nQVMKRCore
namespace nVXSceneGraph {
class cIImageData;
class cIMaterialDefinition;
} // namespace nVXSceneGraph

namespace nPendra {

class cJQPackageWriter;

// The skin-tone project's own operations: the template tone and the character it is shown on. The
// setters store the value as given and the getters return it.
class cIJQProjectSkinTone : public virtual cIJQProject {
public:
    static constexpr uint32_t kIID = 0x6CC603F5;

    // Takes the resource manager's own tone of the same key (never the pointer given); null, or a key that
    // names no skin tone, leaves no template.
    virtual void SetTemplate(const nQVMKRCore::cIQVSkinToneEntry* tone) = 0;
    virtual void SetFitness(uint32_t fitness) = 0;
    virtual void SetSwatchKey(const cVXPersistResourceKey& key) = 0;
    virtual void SetTemplateAge(uint32_t age) = 0;
    virtual void SetTemplateGender(uint32_t gender) = 0;
    // Borrowed; null without a template.
    virtual const nQVMKRCore::cIQVSkinToneEntry* Template() = 0;
    virtual uint32_t Fitness() = 0;
    virtual const cVXPersistResourceKey& SwatchKey() = 0;
    // The swatch of the last finished import or packaging (all zeros before one).
    virtual const cVXPersistResourceKey& ImportSwatchKey() = 0;
    virtual uint32_t TemplateAge() = 0;
    virtual uint32_t TemplateGender() = 0;

protected:
    ~cIJQProjectSkinTone() = default;
};

// The short text that names a skin's files and resources: its age letters (b, p, c, t, a, e for the ages
// 0x20, 0x01, 0x02, 0x04, 0x08, 0x10; "u" for none), its gender letters (f, m), a "u" when that makes one
// character, then "hair", "face" or "body" with "normal", "cut" or "soft" for its fitness.
cKJString SkinDescriptor(const nQVMKRCore::cIQVSkinEntry* skin);
// The first skin of the list whose outfit (low 8 bits) holds every bit of `outfit` and whose fitness type
// equals `fitness`; null when none does.
const nQVMKRCore::cIQVSkinEntry* FindSkinByOutfit(const ivector<const nQVMKRCore::cIQVSkinEntry*>& skins,
                                                  int32_t fitness, uint32_t outfit);

// The skin-tone project (class 0x6CC603F8, project type 0xACAE1B3E): one skin tone of the catalog as its
// template. Export writes the naked skin textures of the tone for every age, gender and fitness as BMP
// files ("Projects/<name>/<descriptor>~<subset>~<parameter>.bmp") and the swatch; Import makes a new tone
// with a new family id in the project's own package, a copy of every template skin pointing at cloned
// materials, and stores each edited image once under the prefix + "0x" + its pixel CRC-32, then shows the
// new tone on the preview character; Package does the same into a new package of the saved-characters
// folder with a string set and a bin fragment and registers it with the running program. Each works in
// steps (see cIJQProject). Main thread only.
class cJQProjectSkinTone final : public cJQProject, public cIJQProjectSkinTone {
public:
    static constexpr uint32_t kCLSID = kProjectTypeSkinTone;
    static constexpr uint32_t kProjectType = 0xACAE1B3E;
    static constexpr int32_t kImageSide = 1024;

    // One image file of the job under way.
    struct cExportItem {
        // Full host path in the project folder, without extension.
        cKJString path;
        // The texture exported from, or the texture resource to make on import (ends in "_txtr").
        cKJString textureName;
        uint32_t size = kImageSide;
        // The package that receives the imported image (import and packaging only).
        cKJAutoRefCount<cIQVPersistDBSegment> segment;
    };

    using tSkinMap = std::map<cVXPersistResourceKey, cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry>>;
    using tEntryMap = std::map<cVXPersistResourceKey, cKJAutoRefCount<nQVMKRCore::cIQVSkinEntryBase>>;
    using tMaterialMap = std::map<cKJString, cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition>>;

    cJQProjectSkinTone();
    ~cJQProjectSkinTone() override;

    // Answers cIJQProjectSkinTone::kIID; every other id goes to the base.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    void FillProperties(cIVXPropertySetString& set) override;
    void ReadProperties(cIVXPropertySetString& set) override;
    int32_t Export() override;
    int32_t Import() override;
    int32_t Package() override;
    void SetupPreview() override;

    void SetTemplate(const nQVMKRCore::cIQVSkinToneEntry* tone) override;
    void SetFitness(uint32_t fitness) override { mFitness = fitness; }
    void SetSwatchKey(const cVXPersistResourceKey& key) override { mSwatchKey = key; }
    void SetTemplateAge(uint32_t age) override { mTemplateAge = age; }
    void SetTemplateGender(uint32_t gender) override { mTemplateGender = gender; }
    const nQVMKRCore::cIQVSkinToneEntry* Template() override { return mTemplate; }
    uint32_t Fitness() override { return mFitness; }
    const cVXPersistResourceKey& SwatchKey() override { return mSwatchKey; }
    const cVXPersistResourceKey& ImportSwatchKey() override { return mImportSwatchKey; }
    uint32_t TemplateAge() override { return mTemplateAge; }
    uint32_t TemplateGender() override { return mTemplateGender; }

    // The naked skins of the template's tone for fitness 0, 1, 2, every age and both genders: per query
    // the hair, the face and the body (0x08, else the top 0x04, else the bottom 0x10), each once by key.
    void BuildExportMap();
    // Removes the catalog entries of the segment (skin tones and skins) through the catalog and drops
    // every other record of it, then flushes it.
    void PurgeProjectSegment(cIQVPersistDBSegment* segment);
    // The new tone and its skins in the segment, with `flags` on the tone, the cloned materials and the
    // items of the images to read. False, with the import counter at -1 and what this run made removed
    // again, when a body skin's material cannot be fetched or an entry cannot be added.
    bool BuildImportMap(cIQVPersistDBSegment* segment, uint32_t flags);

    // The stored name of an image whose hash name is `hashName`: the hash name itself when no image is
    // stored under it yet or the one stored there has the same bytes; else the hash name + "_" + a counter
    // (the first name under which no different image is stored). `stored` maps stored names to images.
    static cKJString DistinctHashName(
        const cKJString& hashName, const nVXSceneGraph::cIImageData* image,
        const std::map<cKJString, cKJAutoRefCount<nVXSceneGraph::cIImageData>>& stored);

    // trunc(100 × (1 − remaining ÷ count)) in single precision.
    static int32_t Progress(int32_t remaining, int32_t count);

    // The skeleton resource name (with "_cres") and stretch of the preview character of the age flag.
    struct tSkeleton {
        const char* name;
        float stretch;
    };
    static tSkeleton PreviewSkeleton(uint32_t age);

    const tSkinMap& ExportMap() const { return mExportMap; }
    const std::vector<cExportItem>& Items() const { return mItems; }
    const tEntryMap& CreatedEntries() const { return mCreatedEntries; }
    const tMaterialMap& ClonedMaterials() const { return mClonedMaterials; }
    const std::map<cKJString, cKJString>& TextureNames() const { return mTextureNames; }
    // The tone made by the last import map; borrowed, null before one.
    const nQVMKRCore::cIQVSkinToneEntry* NewTone() const { return mNewTone; }
    const cQVLID& NewFamilyId() const { return mNewFamilyId; }

private:
    bool ProjectFolder(cKJString& folder);
    // One image of the run under way; 100 after the last one (before the finishing steps).
    int32_t ImportStep();
    // Re-points the clones at the stored images, saves them, rebuilds the group map and reads the swatch.
    // False when a clone cannot be saved.
    bool FinishRun(cIQVPersistDBSegment* segment);
    int32_t FinishImport();
    int32_t FinishPackage();
    // Ends a failed run: the counter at -1; a packaging's entries unlisted and its package discarded.
    int32_t FailRun(int32_t result);
    // Clones (or reuses) the template material of `key` under the prefix, descriptor and subset, appends
    // an item per texture parameter and names the new textures in the clone; `key` becomes the clone's.
    // False when the material cannot be fetched.
    bool CloneMaterial(const cKJString& folder, const cKJString& descriptor, const char* subset,
                       cVXPersistResourceKey& key, cIQVPersistDBSegment* segment);
    bool AddCreated(nQVMKRCore::cIQVSkinEntryBase* entry, cIQVPersistDBSegment* segment);

    int32_t mImportCounter = -1;
    int32_t mExportCounter = -1;
    std::vector<cExportItem> mItems;
    tSkinMap mExportMap;
    std::map<cKJString, cKJString> mTextureNames;
    uint32_t mFitness = 0;
    cKJAutoRefCount<nQVMKRCore::cIQVSkinToneEntry> mTemplate;
    tEntryMap mCreatedEntries;
    tMaterialMap mClonedMaterials;
    cKJAutoRefCount<nQVMKRCore::cIQVSkinToneEntry> mNewTone;
    cQVLID mNewFamilyId;
    cVXPersistResourceKey mSwatchKey;
    cVXPersistResourceKey mImportSwatchKey;
    uint32_t mTemplateAge = 8;
    uint32_t mTemplateGender = 1;
    // The images stored by the run under way, by stored name, to tell images of equal CRC-32 apart.
    std::map<cKJString, cKJAutoRefCount<nVXSceneGraph::cIImageData>> mStoredImages;
    // The target package of the run under way.
    cKJAutoRefCount<cIQVPersistDBSegment> mSegment;
    // The packaging under way: its package under the temporary name until the final stage.
    std::unique_ptr<cJQPackageWriter> mPackageWriter;
};

} // namespace nPendra

// The skin-tone project's factory pair: a new project with count 0, as its cIJQProject.
cIVXUnknown* VXCOM_nPendra_CreatecJQProjectSkinTone();
uint32_t VXCOM_nPendra_cJQProjectSkinToneCLSID();
