#pragma once

#include <cstdint>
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
}

namespace nPendra {

class cJQPackageWriter;

// The eye-colour project's own operations: the template eye colour and its swatch.
class cIJQProjectEyeColor : public virtual cIJQProject {
public:
    static constexpr uint32_t kIID = 0x4D1BA059;

    // Takes the resource manager's own entry of the same key (never the pointer given); null, or a key
    // that names no texture overlay, leaves no template.
    virtual void SetTemplate(const nQVMKRCore::cIQVTextureOverlayEntry* entry) = 0;
    virtual void SetSwatchKey(const cVXPersistResourceKey& key) = 0;
    // Borrowed; null without a template.
    virtual const nQVMKRCore::cIQVTextureOverlayEntry* Template() = 0;
    virtual cVXPersistResourceKey SwatchKey() = 0;
    // The swatch made by the last import (the template's swatch when the import found none; all zeros
    // before an import).
    virtual cVXPersistResourceKey ImportSwatchKey() = 0;

protected:
    ~cIJQProjectEyeColor() = default;
};

// The eye-colour project (class 0x6D1BA05D, project type 0xCCAE1B54): an eye colour of the skin catalog
// (a texture overlay whose one material holds the eye textures) as its template. Export writes the
// material's textures as BMP pairs into the project folder ("Projects/<name>/<parameter>.bmp" and
// "_alpha.bmp") with the swatch ("swatch.bmp"); Import reads the edited files back into the project's own
// package ("<name>.package", cleaned and reused) as a new eye-colour family with a cloned material, and
// puts it on the preview character, an adult of gender 0x01; Package writes the same into a new package of
// the saved-characters folder with a string set and a bin fragment in the cosmetics bin. Each works in
// steps (see cIJQProject). Parameter names become file-name components through MakeFileComponent. Main
// thread only.
class cJQProjectEyeColor final : public cJQProject, public cIJQProjectEyeColor {
public:
    static constexpr uint32_t kCLSID = kProjectTypeEyeColor;
    static constexpr uint32_t kProjectType = 0xCCAE1B54;
    static constexpr int32_t kExportSide = 1024;

    // One image file of the job under way.
    struct cExportItem {
        // Full host path in the project folder, without extension.
        cKJString path;
        // Export: the texture written out; import: the new texture resource (ending in "_txtr").
        cKJString textureName;
        int32_t size = kExportSide;
        // Import and packaging: the package receiving the converted texture.
        cKJAutoRefCount<cIQVPersistDBSegment> segment;
    };

    cJQProjectEyeColor();
    ~cJQProjectEyeColor() override;

    // Answers cIJQProjectEyeColor::kIID; every other id goes to the base.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    void FillProperties(cIVXPropertySetString& set) override;
    void ReadProperties(cIVXPropertySetString& set) override;
    int32_t Export() override;
    int32_t Import() override;
    int32_t Package() override;
    void SetupPreview() override;

    void SetTemplate(const nQVMKRCore::cIQVTextureOverlayEntry* entry) override;
    void SetSwatchKey(const cVXPersistResourceKey& key) override { mSwatchKey = key; }
    const nQVMKRCore::cIQVTextureOverlayEntry* Template() override { return mTemplateEntry; }
    cVXPersistResourceKey SwatchKey() override { return mSwatchKey; }
    cVXPersistResourceKey ImportSwatchKey() override { return mImportSwatchKey; }

    // The import's and packaging's set-up in `package`: a new texture overlay of a fresh family with the
    // entry flags, a clone of the template's material naming the new textures, both written into the
    // package, the overlay entered in the skin catalog, and one job item per texture. False, with the
    // step counter at -1, when the template's material is missing, the clone cannot be made or saved, or
    // the catalog refuses the entry.
    bool BuildImportList(cIQVPersistDBSegment* package, uint32_t entryFlags);

    // The texture overlay made by the last import or packaging set-up; borrowed, null before one.
    nQVMKRCore::cIQVTextureOverlayEntry* ImportEntry() const { return mImportEntry; }
    // The family id of that overlay.
    const cQVLID& EyeColourId() const { return mEyeColourId; }
    // The items of the last export, import or packaging job (kept until the next one starts).
    const std::vector<cExportItem>& Items() const { return mExportItems; }

private:
    // "Projects/<name>/" under the user-data root; false when there is no root or the name is not one
    // bare file-name component.
    bool ProjectFolder(cKJString& folder);
    // Reads the next edited file into its package: the progress, 100 after the last item (the counter
    // then 0), or a negative result with the counter at -1. A list without items ends with -1.
    int32_t ImportStep();
    // The import's final stage: the swatch, then the new eye colour on the preview character.
    int32_t FinishImport();
    int32_t FinishPackage();
    // Ends a packaging under way: its overlay leaves the catalog and its package is deleted.
    void AbandonPackage();

    cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> mTemplateEntry;
    cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> mImportEntry;
    int32_t mExportStep = -1;
    int32_t mImportStep = -1;
    std::vector<cExportItem> mExportItems;
    cQVLID mEyeColourId;
    cVXPersistResourceKey mSwatchKey{0, 0, 0, 0};
    cVXPersistResourceKey mImportSwatchKey{0, 0, 0, 0};
    // The packaging under way: its package under the temporary name until the final stage.
    std::unique_ptr<cJQPackageWriter> mPackageWriter;
};

} // namespace nPendra

// The eye-colour project's factory pair: a new project with count 0, as its cIJQProject.
cIVXUnknown* VXCOM_nPendra_CreatecJQProjectEyeColor();
uint32_t VXCOM_nPendra_cJQProjectEyeColorCLSID();
