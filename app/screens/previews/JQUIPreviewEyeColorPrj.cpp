/*
 * Shows the imported swatch of an eye-colour project in the masked thumbnail. UpdatePreview looks
 * up the project and its swatch anew on each call and keeps nothing between calls.
 */
#include "app/screens/previews/JQUIPreviewEyeColorPrj.h"

#include "app/projects/JQProjectEyeColor.h"
#include "draw/VXBuffer.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJSysServPtr.h"
#include "restypes/VXPersistBufferResource.h"

namespace nPendra {
namespace {

constexpr uint32_t kOwnGroups[] = {cJQUIPreviewEyeColorPrj::kGroupID};

} // namespace

cJQUIPreviewEyeColorPrj::~cJQUIPreviewEyeColorPrj() = default;

std::span<const uint32_t> cJQUIPreviewEyeColorPrj::OwnGroups() const {
    return kOwnGroups;
}

void cJQUIPreviewEyeColorPrj::UpdatePreview() {
    cJQUIPreviewPrjScript* table = GetControlTable();
    const cKJAutoRefCount<cIJQProjectEyeColor> eyes = CurrentProjectAs<cIJQProjectEyeColor>();
    if (table == nullptr || eyes == nullptr) {
        return;
    }
    const cKJAutoRefCount<cIVXBuffer> image = ImportedSwatch(eyes->ImportSwatchKey());
    // Leaving here, before anything is drawn, is what keeps the earlier thumbnail when no swatch
    // could be had.
    if (image == nullptr) {
        return;
    }
    ShowMaskedPicture(table->mEyeColorMask, table->mEyeColorThumbnail, image, eFit::kResample);
}

} // namespace nPendra
