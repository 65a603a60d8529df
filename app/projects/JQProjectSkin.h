#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "app/projects/JQProject.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceKey.h"
#include "text/KJString.h"

namespace nQVMKRCore {
class cIQVSkinEntry;
class cQVSkinEntry;
}
namespace nVXSceneGraph {
class cIMaterialDefinition;
}

namespace nPendra {

class cJQPackageWriter;

// Result of a step whose image file could not be read, or of a job whose project folder is gone.
constexpr int32_t kProgressFileMissing = -5;

// The clothing project's own operations: the template skin entry and the character flags it is made for.
// The setters store the value as given and the getters return it.
class cIJQProjectSkin : public virtual cIJQProject {
public:
    static constexpr uint32_t kIID = 0x6CC631BA;

    // Takes the resource manager's own entry of the same key (never the pointer given); null, or a key
    // that names no skin entry, leaves no template.
    virtual void SetTemplate(const nQVMKRCore::cIQVSkinEntry* entry) = 0;
    virtual void SetCategory(uint32_t category) = 0;
    virtual void SetOutfit(uint32_t outfit) = 0;
    virtual void SetAge(uint32_t age) = 0;
    virtual void SetGender(uint32_t gender) = 0;
    // Borrowed; null without a template.
    virtual const nQVMKRCore::cIQVSkinEntry* Template() = 0;
    virtual uint32_t Category() = 0;
    virtual uint32_t Outfit() = 0;
    virtual uint32_t Gender() = 0;
    virtual uint32_t Age() = 0;
    // The key of the skin entry made by the last import (all zeros before one).
    virtual const cVXPersistResourceKey& ImportKey() = 0;

protected:
    ~cIJQProjectSkin() = default;
};

// The clothing project (class 0x6CC631BF, project type 0xECAE1B68): one clothing skin entry of the
// catalog as its template. Export writes the template's textures as BMP pairs into the project folder
// ("Projects/<name>/<subset>~<parameter>.bmp"); Import reads the edited files back into the project's own
// package as a new skin entry with cloned materials and shows it on the preview character; Package writes
// the same into a new package of the saved-characters folder, with a string set and a bin fragment, and
// registers it with the running program. Each works in steps (see cIJQProject). Subset and parameter names
// become file-name components through MakeFileComponent, so game data never leaves the project folder.
// Main thread only.
class cJQProjectSkin final : public cJQProject, public cIJQProjectSkin {
public:
    static constexpr uint32_t kCLSID = kProjectTypeSkin;
    static constexpr uint32_t kProjectType = 0xECAE1B68;
    // Every exported image is handed to ExportImage with this side.
    static constexpr int32_t kExportSide = 1024;

    // One image file of the job under way.
    struct cExportItem {
        // Full host path in the project folder, without extension.
        cKJString path;
        // The texture resource exported from or imported into (ends in "_txtr" on import).
        cKJString textureName;
        // The subset of the override the texture belongs to (import and packaging only).
        cKJString subset;
        bool isBumpMap = false;
        bool isColourTexture = true;
        int32_t size = kExportSide;
        // The package that receives the imported texture (import and packaging only).
        cKJAutoRefCount<cIQVPersistDBSegment> segment;
    };

    cJQProjectSkin();
    ~cJQProjectSkin() override;

    // Answers cIJQProjectSkin::kIID; every other id goes to the base.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    void FillProperties(cIVXPropertySetString& set) override;
    void ReadProperties(cIVXPropertySetString& set) override;
    int32_t Export() override;
    int32_t Import() override;
    int32_t Package() override;
    void SetupPreview() override;

    void SetTemplate(const nQVMKRCore::cIQVSkinEntry* entry) override;
    void SetCategory(uint32_t category) override { mCategory = category; }
    void SetOutfit(uint32_t outfit) override { mOutfit = outfit; }
    void SetAge(uint32_t age) override { mAge = age; }
    void SetGender(uint32_t gender) override { mGender = gender; }
    const nQVMKRCore::cIQVSkinEntry* Template() override { return mTemplateEntry; }
    uint32_t Category() override { return mCategory; }
    uint32_t Outfit() override { return mOutfit; }
    uint32_t Gender() override { return mGender; }
    uint32_t Age() override { return mAge; }
    const cVXPersistResourceKey& ImportKey() override { return mImportKey; }

    // The skin entry made by the last import or packaging set-up; borrowed, null before one.
    nQVMKRCore::cIQVSkinEntry* ImportEntry() const { return mImportEntry; }
    // The items of the last export, import or packaging job (kept until the next one starts).
    const std::vector<cExportItem>& Items() const { return mExportItems; }

    // The character the preview starts from: one age, gender and category flag chosen from the
    // project's flags, the skeleton resource name and stretch of that age.
    struct tPreviewCharacter {
        uint32_t age = 0;
        uint32_t gender = 0;
        uint32_t category = 0;
        const char* skeleton = "";
        float stretch = 1.0F;
    };
    static tPreviewCharacter PreviewCharacter(uint32_t age, uint32_t gender, uint32_t category);

    // trunc(100 × (1 − remaining ÷ count)) in single precision: the progress of a step that leaves
    // `remaining` of `count` items to do.
    static int32_t Progress(int32_t remaining, int32_t count);

private:
    // "Projects/<name>/" under the user-data root; false when there is no root or the name is not one
    // bare file-name component.
    bool ProjectFolder(cKJString& folder);
    // The import's and packaging's common set-up: items for every texture parameter of every override
    // with the package as their segment, one clone per subset naming the new textures, the clones saved
    // into the package and the new entry made (not saved). False on failure, with the step counter at -1.
    bool BuildImportItems(const cKJString& folder, cIQVPersistDBSegment* package,
                          cKJAutoRefCount<nQVMKRCore::cQVSkinEntry>& entry, int32_t& result);
    // Reads the next edited file into its package; the progress, or a negative result with the counter
    // at -1.
    int32_t ImportStep();
    // The import's final stage: the new entry on the preview character (100 when there is no
    // application to show it; -1 without a UI controller or preview character).
    int32_t ShowImportOnPreview();
    int32_t FinishPackage();
    void DropPackageWriter();

    uint32_t mAge = 0;
    uint32_t mGender = 0;
    uint32_t mOutfit = 0;
    uint32_t mCategory = 0;
    cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> mTemplateEntry;
    cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> mImportEntry;
    int32_t mExportStep = -1;
    int32_t mImportStep = -1;
    std::vector<cExportItem> mExportItems;
    std::map<cKJString, cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition>> mClonedMaterials;
    cVXPersistResourceKey mImportKey;
    // The packaging under way: its package under the temporary name until the final stage.
    std::unique_ptr<cJQPackageWriter> mPackageWriter;
};

} // namespace nPendra

// The clothing project's factory pair: a new project with count 0, as its cIJQProject.
cIVXUnknown* VXCOM_nPendra_CreatecJQProjectSkin();
uint32_t VXCOM_nPendra_cJQProjectSkinCLSID();
