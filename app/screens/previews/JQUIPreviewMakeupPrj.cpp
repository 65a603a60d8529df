/*
 * Shows a make-up project's imported swatch by loading it through the base class and passing it on
 * to be resampled and masked. Unlike the face screens, it renders no character when it redraws.
 */
#include "app/screens/previews/JQUIPreviewMakeupPrj.h"

#include "app/projects/JQProjectTextureOverlay.h"
#include "draw/VXBuffer.h"
#include "family/common/QVPersistSystem.h"
#include "framework/KJSysServPtr.h"
#include "restypes/VXPersistBufferResource.h"

namespace nPendra {
namespace {

constexpr uint32_t kOwnGroups[] = {cJQUIPreviewMakeupPrj::kGroupID, cJQUIPreviewMakeupPrj::kAgeGenderGroupID};

// The bitmaps' order in the control table.
constexpr size_t kThumbnailEntry = 0;
// These index mMakeupBitmaps, so they must follow the order in which the control table fills it;
// swapped, the picture would be drawn into the mask.
constexpr size_t kMaskEntry = 1;

} // namespace

cJQUIPreviewMakeupPrj::~cJQUIPreviewMakeupPrj() = default;

std::span<const uint32_t> cJQUIPreviewMakeupPrj::OwnGroups() const {
    return kOwnGroups;
}

void cJQUIPreviewMakeupPrj::UpdatePreview() {
    cJQUIPreviewPrjScript* table = GetControlTable();
    const cKJAutoRefCount<cIJQProjectTextureOverlay> overlay = CurrentProjectAs<cIJQProjectTextureOverlay>();
    if (table == nullptr || overlay == nullptr) {
        return;
    }
    const cKJAutoRefCount<cIVXBuffer> image = ImportedSwatch(overlay->ImportSwatchKey());
    // Also reached when the key has instance 0, for which ImportedSwatch returns null without a
    // lookup.
    if (image == nullptr) {
        return;
    }
    ShowMaskedPicture(table->mMakeupBitmaps[kMaskEntry], table->mMakeupBitmaps[kThumbnailEntry], image,
                      eFit::kResample);
}

} // namespace nPendra
