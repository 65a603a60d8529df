#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "app/projects/JQProject.h"
#include "family/common/QVLID.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceKey.h"
#include "text/KJString.h"

namespace nQVMKRCore {
class cIQVTextureOverlayEntry;
class cQVTextureOverlayEntry;
}

namespace nPendra {

class cJQPackageWriter;

// The texture-overlay project's own operations: the template overlay, its swatch and, per age, which
// genders the project covers (bit 0x1 female, bit 0x2 male). The setters store the value as given.
class cIJQProjectTextureOverlay : public virtual cIJQProject {
public:
    static constexpr uint32_t kIID = 0x8CC631DF;

    // Takes the resource manager's own entry of the same key (never the pointer given) and gathers the
    // variants of its family; null, or a key that names no overlay, leaves no template and no variants.
    virtual void SetTemplate(const nQVMKRCore::cIQVTextureOverlayEntry* entry) = 0;
    virtual void SetSwatchKey(cVXPersistResourceKey key) = 0;
    virtual void SetToddlerGender(uint32_t mask) = 0;
    virtual void SetChildGender(uint32_t mask) = 0;
    virtual void SetTeenGender(uint32_t mask) = 0;
    virtual void SetAdultGender(uint32_t mask) = 0;
    virtual void SetElderGender(uint32_t mask) = 0;
    // Borrowed; null without a template.
    virtual const nQVMKRCore::cIQVTextureOverlayEntry* Template() = 0;
    virtual cVXPersistResourceKey SwatchKey() = 0;
    // The swatch taken in by the last import or packaging (all zeros before one).
    virtual cVXPersistResourceKey ImportSwatchKey() = 0;
    virtual uint32_t ToddlerGender() = 0;
    virtual uint32_t ChildGender() = 0;
    virtual uint32_t TeenGender() = 0;
    virtual uint32_t AdultGender() = 0;
    virtual uint32_t ElderGender() = 0;
    // The family id of the entries the last import list made (all zeros before one); never null.
    virtual const cQVLID* ImportFamilyId() = 0;

protected:
    ~cIJQProjectTextureOverlay() = default;
};

// The texture-overlay project (class 0x8CC631E2, project type 0xCCAE1B63): a face texture overlay of the
// skin catalog (make-up and the like) as its template. The game keeps such an overlay as a family of
// entries, one per set of ages and genders; the project gathers the family's variant for each of the ten
// age-and-gender combinations (the variant slots, in kVariants order), exports the variants' textures as
// BMP pairs into the project folder ("Projects/<name>/<texture>.bmp"), with the template's swatch, and
// dresses the preview character with the template's age and gender. Export works in steps (see
// cIJQProject). Texture names become file-name components through MakeFileComponent, so game data never
// leaves the project folder. Main thread only.
class cJQProjectTextureOverlay final : public cJQProject, public cIJQProjectTextureOverlay {
public:
    static constexpr uint32_t kCLSID = kProjectTypeTextureOverlay;
    static constexpr uint32_t kProjectType = 0xCCAE1B63;
    // Every exported image is handed to ExportImage with this side.
    static constexpr uint32_t kExportSide = 1024;

    // The ten age-and-gender combinations in slot order: age bit, gender bit (0x1 female, 0x2 male) and
    // the two-letter suffix of the names made for that combination.
    struct tVariant {
        uint8_t age;
        uint8_t gender;
        const char* suffix;
    };
    static constexpr size_t kVariantCount = 10;
    static constexpr std::array<tVariant, kVariantCount> kVariants = {{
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
    // The five ages of the gender masks, in mask order: toddler, child, teen, adult, elder.
    static constexpr size_t kAgeCount = 5;
    static constexpr std::array<uint8_t, kAgeCount> kAges = {0x01, 0x02, 0x04, 0x08, 0x10};

    // One image file of the job under way.
    struct cExportItem {
        // Full host path in the project folder, without extension.
        cKJString filePath;
        // Export: the texture written out; import: the new texture resource (ending in "_txtr").
        cKJString textureName;
        uint32_t size = kExportSide;
        // Import: the colour flag handed to ImportImage; export: receives ExportImage's alpha flag.
        bool flag = false;
        // Import and packaging: the package receiving the converted texture; null for the export.
        cKJAutoRefCount<cIQVPersistDBSegment> segment;
    };

    cJQProjectTextureOverlay();
    ~cJQProjectTextureOverlay() override;

    // Answers cIJQProjectTextureOverlay::kIID; every other id goes to the base.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    void FillProperties(cIVXPropertySetString& set) override;
    void ReadProperties(cIVXPropertySetString& set) override;
    int32_t Export() override;
    // Import and Package (JQProjectTextureOverlayImport.cpp) build one new overlay entry per age and gender
    // the masks cover, each with a copy of its variant's material naming the new textures, and convert the
    // edited files one per call: Import into the project's own package, shown on the preview face; Package
    // into a new package of the saved-characters folder with the swatch, a string set and one bin fragment
    // per age and gender, registered with the running program once complete.
    int32_t Import() override;
    int32_t Package() override;
    void SetupPreview() override;

    void SetTemplate(const nQVMKRCore::cIQVTextureOverlayEntry* entry) override;
    void SetSwatchKey(cVXPersistResourceKey key) override { mSwatchKey = key; }
    void SetToddlerGender(uint32_t mask) override { mGenderMasks[0] = mask; }
    void SetChildGender(uint32_t mask) override { mGenderMasks[1] = mask; }
    void SetTeenGender(uint32_t mask) override { mGenderMasks[2] = mask; }
    void SetAdultGender(uint32_t mask) override { mGenderMasks[3] = mask; }
    void SetElderGender(uint32_t mask) override { mGenderMasks[4] = mask; }
    const nQVMKRCore::cIQVTextureOverlayEntry* Template() override { return mTemplate; }
    cVXPersistResourceKey SwatchKey() override { return mSwatchKey; }
    cVXPersistResourceKey ImportSwatchKey() override { return mImportSwatchKey; }
    uint32_t ToddlerGender() override { return mGenderMasks[0]; }
    uint32_t ChildGender() override { return mGenderMasks[1]; }
    uint32_t TeenGender() override { return mGenderMasks[2]; }
    uint32_t AdultGender() override { return mGenderMasks[3]; }
    uint32_t ElderGender() override { return mGenderMasks[4]; }
    const cQVLID* ImportFamilyId() override { return &mImportFamilyId; }

    // Fills the variant slots and gender masks from the template's family in the skin catalog: an entry
    // of the family fills the slots of every age and gender it serves, for an age only when its hair tone
    // is that age's hair tone (see the source). Empties them first; without a template they stay empty.
    void GetTemplateEntries();
    // `entry` when it is not null, else the first filled variant slot in slot order, else null. Borrowed.
    const nQVMKRCore::cIQVTextureOverlayEntry* FindBestTarget(const nQVMKRCore::cIQVTextureOverlayEntry* entry) const;
    // The variant in slot `index` (kVariants order); borrowed, null when empty or out of range.
    const nQVMKRCore::cIQVTextureOverlayEntry* Variant(size_t index) const;

    // The items of the job under way (export, import or packaging).
    const std::vector<cExportItem>& JobItems() const { return mJobItems; }

    // A new job list into `segment`: a new hash group and family id, and one entry per covered age and
    // gender made from the nearest variant. False when a material copy cannot be written (job idle).
    bool BuildImportList(cIQVPersistDBSegment* segment, uint32_t flags);
    bool BuildImportItem(const nQVMKRCore::cIQVTextureOverlayEntry* variant, const char* suffix, uint8_t age,
                         uint8_t gender, cIQVPersistDBSegment* segment, uint32_t flags);
    // A bin fragment (instance `instance`) showing the new entry nearest to the age and gender (an entry
    // copied for them when none serves both); false without new entries or when a record cannot be saved.
    bool PackageItem(cIQVPersistDBSegment* segment, uint8_t age, uint8_t gender, const cVXPersistResourceKey& icon,
                     const cVXPersistResourceKey& text, const cVXPersistResourceKey& bin, uint32_t instance);
    // The entries made by the current job list, by key.
    using tNewEntries = std::map<cVXPersistResourceKey, cKJAutoRefCount<nQVMKRCore::cQVTextureOverlayEntry>>;
    const tNewEntries& NewEntries() const { return mNewEntries; }
    // The entry a fragment for the age and gender shows, in ascending key order: the first serving both,
    // else the first of the same age, else the first of the same gender, else the first; null for none.
    static const nQVMKRCore::cQVTextureOverlayEntry* ChooseShownEntry(const tNewEntries& entries, uint8_t age,
                                                                     uint8_t gender);

private:
    // "Projects/<name>/" under the user-data root; false when there is no root or the name is not one
    // bare file-name component.
    bool ProjectFolder(cKJString& folder);
    // The export's set-up: the job items of every filled slot and the swatch; 0, or -1 with the export
    // idle.
    int32_t StartExport(const cKJString& folder);
    // Converts the next job item; the progress, or a negative result with the job idle.
    int32_t ConvertStep();
    int32_t FinishPackage();
    // Ends a packaging under way: its entries leave the catalog and its package file is removed.
    void AbandonPackage();

    cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> mTemplate;
    int32_t mExportCounter = -1;
    int32_t mImportCounter = -1;
    std::vector<cExportItem> mJobItems;
    std::map<cVXPersistResourceKey, cKJAutoRefCount<nQVMKRCore::cQVTextureOverlayEntry>> mNewEntries;
    cQVLID mImportFamilyId;
    cVXPersistResourceKey mSwatchKey{0, 0, 0, 0};
    cVXPersistResourceKey mImportSwatchKey{0, 0, 0, 0};
    std::array<cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry>, kVariantCount> mVariants;
    std::array<uint32_t, kAgeCount> mGenderMasks = {0, 0, 0, 0, 0};
    // The project folder of the import or packaging under way.
    cKJString mJobFolder;
    // The packaging under way, under its temporary name until the final stage.
    std::unique_ptr<cJQPackageWriter> mPackageWriter;
};

} // namespace nPendra

// The texture-overlay project's factory pair: a new project with count 0, as its cIJQProject.
cIVXUnknown* VXCOM_nPendra_CreatecJQProjectTextureOverlay();
uint32_t VXCOM_nPendra_cJQProjectTextureOverlayCLSID();
