#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "app/projects/JQProject.h"
#include "family/common/QVLID.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceKey.h"
#include "text/KJString.h"

namespace nQVMKRCore {
class cIQVHairToneEntry;
class cIQVSkinEntry;
class cIQVSkinEntryBase;
} // namespace nQVMKRCore
namespace nVXSceneGraph {
class cIImageData;
class cIMaterialDefinition;
} // namespace nVXSceneGraph

namespace nPendra {

class cJQPackageWriter;

// The hair project's own operations: the template style family in its colour and the character it was
// started for. The setters store the value as given and the getters return it.
class cIJQProjectHair : public virtual cIJQProject {
public:
    static constexpr uint32_t kIID = 0xCCC63138;

    // Takes the resource manager's own hair tone of the same key (never the pointer given); null, or a key
    // that names no hair tone, leaves no template tone.
    virtual void SetTemplateTone(const nQVMKRCore::cIQVHairToneEntry* tone) = 0;
    virtual void SetTemplateFamilyId(const cQVLID& id) = 0;
    virtual void SetAge(uint32_t age) = 0;
    virtual void SetGender(uint32_t gender) = 0;
    // Borrowed; null without a template tone.
    virtual const nQVMKRCore::cIQVHairToneEntry* TemplateTone() = 0;
    virtual const cQVLID& TemplateFamilyId() = 0;
    virtual uint32_t Age() = 0;
    virtual uint32_t Gender() = 0;
    // Empties `out`, then appends the hair skins made by the last import, in key order.
    virtual void GetPreviewList(std::vector<cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry>>& out) = 0;

protected:
    ~cIJQProjectHair() = default;
};

// The hair project (class 0xECC6313D, project type 0xCCAE1B57): one hair style family in one hair colour.
// Export writes that family's hair textures in that colour for every age and clothing category in which
// the family has a hair skin ("Projects/<name>/<descriptor>~<subset>~<parameter>.bmp", with an "_alpha"
// file for colour images); Import makes a new hair tone and a copy of every exported hair skin in it,
// storing each edited image once under the prefix + "0x" + its pixel CRC-32, and dresses the preview
// character; Package does the same into a new package of the saved-characters folder, offered in the
// clothing bin. Each works in steps (see cIJQProject). Main thread only.
class cJQProjectHair : public cJQProject, public cIJQProjectHair {
public:
    static constexpr uint32_t kCLSID = kProjectTypeHair;
    static constexpr uint32_t kProjectType = 0xCCAE1B57;
    static constexpr int32_t kImageSide = 1024;

    // One image file of the job under way.
    struct cExportItem {
        // Full host path in the project folder, without extension.
        cKJString path;
        // The texture exported from, or the texture resource to make on import (ends in "_txtr").
        cKJString textureName;
        // A bump or normal map: no alpha file, and read back without the colour flag.
        bool bump = false;
        uint32_t size = kImageSide;
        // The package that receives the imported image (import and packaging only).
        cKJAutoRefCount<cIQVPersistDBSegment> segment;
    };

    // Key age | ((category << 8) & 0xFFFF00) → (age, skin).
    using tExportMap = std::map<uint32_t, std::pair<uint32_t, cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry>>>;
    using tEntryMap = std::map<cVXPersistResourceKey, cKJAutoRefCount<nQVMKRCore::cIQVSkinEntryBase>>;
    using tMaterialMap = std::map<cKJString, cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition>>;

    cJQProjectHair();
    ~cJQProjectHair() override;

    // Answers cIJQProjectHair::kIID; every other id goes to the base.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    void FillProperties(cIVXPropertySetString& set) override;
    void ReadProperties(cIVXPropertySetString& set) override;
    int32_t Export() override;
    int32_t Import() override;
    int32_t Package() override;
    void SetupPreview() override;

    void SetTemplateTone(const nQVMKRCore::cIQVHairToneEntry* tone) override;
    void SetTemplateFamilyId(const cQVLID& id) override { mTemplateFamilyId = id; }
    void SetAge(uint32_t age) override { mAge = age; }
    void SetGender(uint32_t gender) override { mGender = gender; }
    const nQVMKRCore::cIQVHairToneEntry* TemplateTone() override { return mTemplateTone; }
    const cQVLID& TemplateFamilyId() override { return mTemplateFamilyId; }
    uint32_t Age() override { return mAge; }
    uint32_t Gender() override { return mGender; }
    void GetPreviewList(std::vector<cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry>>& out) override;

    // The descriptor of a hair skin: age and gender letters, "hair", "face" or "body", then "_" and the
    // name of the catalog's first category whose bits all lie in the skin's category (nothing without one).
    static cKJString SkinDescriptor(const nQVMKRCore::cIQVSkinEntry* skin);
    // For every age (toddler to elder) and clothing category the family's last skin in the template colour
    // or the default colour, else the first skin of any family in one of them with entry flag 0x04.
    void BuildExportMap();
    // Removes the segment's skins and hair tones through the catalog, drops every other record of it and
    // flushes it.
    void PurgeProjectSegment(cIQVPersistDBSegment* segment);
    // The new hair tone and its skins in the segment, the cloned materials and the items of the images to
    // read. False, with the counter at -1 and what this run made removed again, when the catalog refuses
    // an entry.
    bool BuildImportMap(cIQVPersistDBSegment* segment, uint32_t flags);

    const tExportMap& ExportMap() const { return mExportMap; }
    const std::vector<cExportItem>& Items() const { return mItems; }
    const tEntryMap& CreatedEntries() const { return mCreatedEntries; }
    const tMaterialMap& ClonedMaterials() const { return mClonedMaterials; }
    const std::map<cKJString, cKJString>& TextureNames() const { return mTextureNames; }
    // The hair tone made by the last import map; borrowed, null before one.
    const nQVMKRCore::cIQVHairToneEntry* NewTone() const { return mNewTone; }
    const cQVLID& NewToneFamilyId() const { return mNewToneFamilyId; }

private:
    bool ProjectFolder(cKJString& folder);
    // Starts an import or packaging into `segment`; 0, or -1 with the run taken back.
    int32_t StartRun(cIQVPersistDBSegment* segment, uint32_t flags);
    int32_t ImportStep();
    int32_t FinishImport();
    int32_t FinishPackage();
    int32_t FailRun(int32_t result);
    // Appends an item per texture parameter that names a usable texture, for the file of `descriptor`.
    void AppendTextureItems(const nVXSceneGraph::cIMaterialDefinition& material, const cKJString& folder,
                            const cKJString& descriptor, const char* subset, const std::string& textureBase,
                            cIQVPersistDBSegment* segment, nVXSceneGraph::cIMaterialDefinition* clone);
    bool AddCreated(nQVMKRCore::cIQVSkinEntryBase* entry, cIQVPersistDBSegment* segment);

    uint32_t mAge = 8;
    uint32_t mGender = 1;
    cKJAutoRefCount<nQVMKRCore::cIQVHairToneEntry> mTemplateTone;
    cQVLID mTemplateFamilyId;
    int32_t mExportCounter = -1;
    int32_t mImportCounter = -1;
    std::vector<cExportItem> mItems;
    tExportMap mExportMap;
    tEntryMap mCreatedEntries;
    std::map<cKJString, cKJString> mTextureNames;
    tMaterialMap mClonedMaterials;
    cKJAutoRefCount<nQVMKRCore::cIQVHairToneEntry> mNewTone;
    cQVLID mNewToneFamilyId;
    // The images stored by the run under way, by stored name, to tell images of equal CRC-32 apart.
    std::map<cKJString, cKJAutoRefCount<nVXSceneGraph::cIImageData>> mStoredImages;
    cKJAutoRefCount<cIQVPersistDBSegment> mSegment;
    std::unique_ptr<cJQPackageWriter> mPackageWriter;
};

} // namespace nPendra

// The hair project's factory pair: a new project with count 0, as its cIJQProject.
cIVXUnknown* VXCOM_nPendra_CreatecJQProjectHair();
uint32_t VXCOM_nPendra_cJQProjectHairCLSID();
