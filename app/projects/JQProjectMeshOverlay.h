#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/projects/JQProject.h"
#include "family/common/QVLID.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceKey.h"
#include "text/KJString.h"

namespace nQVMKRCore {
class cIQVMeshOverlayEntry;
class cQVMeshOverlayEntry;
}
namespace nVXSceneGraph {
class cIMaterialDefinition;
}

namespace nPendra {

class cJQPackageWriter;

// The mesh-overlay project's own operations: the template and what its family covers. The gender masks
// are found from the catalog and have no setters.
class cIJQProjectMeshOverlay : public virtual cIJQProject {
public:
    static constexpr uint32_t kIID = 0xACC63200;

    // Takes the resource manager's own entry of the same key (never the pointer given) and gathers the
    // variants of its family; null leaves no template.
    virtual void SetTemplate(const nQVMKRCore::cIQVMeshOverlayEntry* entry) = 0;
    // Borrowed; null without a template.
    virtual const nQVMKRCore::cIQVMeshOverlayEntry* Template() = 0;
    // Per age: bit 1 when a female variant was found, bit 2 when a male one was.
    virtual uint32_t ToddlerGender() = 0;
    virtual uint32_t ChildGender() = 0;
    virtual uint32_t TeenGender() = 0;
    virtual uint32_t AdultGender() = 0;
    virtual uint32_t ElderGender() = 0;
    // The family id of the entries made by the last import list (all zero before one).
    virtual const cQVLID* ImportFamilyId() = 0;

protected:
    ~cIJQProjectMeshOverlay() = default;
};

// The mesh-overlay project (class 0xACC63204, project type 0xCCAE1B65): one of the game's face mesh
// overlays (glasses, facial hair) as its template. The template's family gives one variant per age and
// gender; each variant carries one material override per mesh subset. Export writes the textures of every
// override as BMP pairs "Projects/<name>/<subset>~<parameter>.bmp" (no alpha file for bump and normal
// maps), so variants sharing a subset and parameter share a file. Import builds one new entry per covered
// age and gender with copies of the materials naming new textures, converts the edited files into the
// project's own package and shows the new overlay on the preview face; Package writes the same into a new
// package of the saved-characters folder with a string set and one bin fragment per entry, and registers
// it with the running program. Each works in steps (see cIJQProject); export, import and packaging share
// one job list, so a caller runs one job to its end before starting another. Main thread only.
class cJQProjectMeshOverlay final : public cJQProject, public cIJQProjectMeshOverlay {
public:
    static constexpr uint32_t kCLSID = kProjectTypeMeshOverlay;
    static constexpr uint32_t kProjectType = 0xCCAE1B65;
    static constexpr uint32_t kEntryType = 0x0C1FE246;
    static constexpr uint32_t kKeyListType = 0xAC506764;
    static constexpr uint32_t kSide = 1024;
    // Result of an export whose variants list no texture.
    static constexpr int32_t kProgressNothingToDo = -2;
    // Result of a step whose image file cannot be read, or of an import whose project folder is gone.
    static constexpr int32_t kProgressMissing = -5;
    // The ten age and gender combinations, toddler male first.
    static constexpr size_t kSlots = 10;

    // One image file of the job under way.
    struct cExportItem {
        // Host path in the project folder, without extension.
        cKJString path;
        // Export: the template's texture; import: the new texture's resource name (ends in "_txtr").
        cKJString textureName;
        uint32_t size = kSide;
        // Set for a bump or normal map: exported without alpha file, imported with the colour flag clear.
        bool flag = false;
        // The package receiving the converted texture (import and packaging only).
        cKJAutoRefCount<cIQVPersistDBSegment> segment;
    };

    // Age flag, gender flag and name suffix of a slot.
    struct tCombination {
        uint8_t age;
        uint8_t gender;
        const char* suffix;
    };
    static const std::array<tCombination, kSlots>& Combinations();

    cJQProjectMeshOverlay();
    ~cJQProjectMeshOverlay() override;

    // Answers cIJQProjectMeshOverlay::kIID; every other id goes to the base.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    void FillProperties(cIVXPropertySetString& set) override;
    void ReadProperties(cIVXPropertySetString& set) override;
    int32_t Export() override;
    int32_t Import() override;
    int32_t Package() override;
    void SetupPreview() override;

    void SetTemplate(const nQVMKRCore::cIQVMeshOverlayEntry* entry) override;
    const nQVMKRCore::cIQVMeshOverlayEntry* Template() override { return mTemplate; }
    uint32_t ToddlerGender() override { return mGenderMasks[0]; }
    uint32_t ChildGender() override { return mGenderMasks[1]; }
    uint32_t TeenGender() override { return mGenderMasks[2]; }
    uint32_t AdultGender() override { return mGenderMasks[3]; }
    uint32_t ElderGender() override { return mGenderMasks[4]; }
    const cQVLID* ImportFamilyId() override { return &mImportFamilyId; }

    // Fills the variant slots and gender masks from the template's family in the skin catalog.
    void GetTemplateEntries();
    // A new job list into `segment`: a new hash group, an empty key list saved under (group, group), a new
    // family id, one entry per covered combination and the material copies written once each. False when
    // the key list or a copy cannot be written (the job is then idle).
    bool BuildImportList(cIQVPersistDBSegment* segment, uint32_t flags);
    void BuildImportItem(const nQVMKRCore::cIQVMeshOverlayEntry* variant, const char* suffix, uint8_t age,
                         uint8_t gender, cIQVPersistDBSegment* segment, uint32_t flags);
    // A bin fragment (instance `instance`) for the first new entry, in key order, serving the age and the
    // gender; false when none does or the fragment cannot be saved.
    bool PackageItem(cIQVPersistDBSegment* segment, uint8_t age, uint8_t gender, const cVXPersistResourceKey& text,
                     const cVXPersistResourceKey& bin, uint32_t instance);

    // Borrowed views for callers that check a job.
    const std::vector<cExportItem>& JobItems() const { return mItems; }
    const std::map<cVXPersistResourceKey, cKJAutoRefCount<nQVMKRCore::cQVMeshOverlayEntry>>& NewEntries() const {
        return mNewEntries;
    }
    const std::map<std::string, cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition>>& MaterialCopies() const {
        return mCopies;
    }
    const nQVMKRCore::cIQVMeshOverlayEntry* Variant(size_t slot) const {
        return slot < kSlots ? mSlots[slot].operator nQVMKRCore::cIQVMeshOverlayEntry*() : nullptr;
    }
    // The import family id in the text form of hash ids (8-4-4-4-12).
    std::string ImportFamilyText() const;

private:
    bool ProjectFolder(cKJString& folder);
    // Converts the next job item; the progress, or a negative result with the job idle.
    int32_t ConvertStep();
    int32_t ShowOnPreview();
    int32_t FinishPackage();
    // Ends a packaging under way: its entries leave the catalog and its package file is removed.
    void AbandonPackage();

    cKJAutoRefCount<nQVMKRCore::cIQVMeshOverlayEntry> mTemplate;
    int32_t mExportCounter = -1;
    int32_t mImportCounter = -1;
    std::vector<cExportItem> mItems;
    std::map<cVXPersistResourceKey, cKJAutoRefCount<nQVMKRCore::cQVMeshOverlayEntry>> mNewEntries;
    cQVLID mImportFamilyId;
    // Ordered by byte-wise comparison of the material names.
    std::map<std::string, cKJAutoRefCount<nVXSceneGraph::cIMaterialDefinition>> mCopies;
    std::array<cKJAutoRefCount<nQVMKRCore::cIQVMeshOverlayEntry>, kSlots> mSlots;
    std::array<uint32_t, 5> mGenderMasks{};
    // The project folder of the job under way.
    cKJString mJobFolder;
    // The packaging under way, under its temporary name until the final stage.
    std::unique_ptr<cJQPackageWriter> mPackageWriter;
};

} // namespace nPendra

// The mesh-overlay project's factory pair: a new project with count 0, as its cIJQProject.
cIVXUnknown* VXCOM_nPendra_CreatecJQProjectMeshOverlay();
uint32_t VXCOM_nPendra_cJQProjectMeshOverlayCLSID();
