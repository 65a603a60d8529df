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
    cKJSysServPtr<cIQVPersistSystem, cIQVPersistSystem::kIID, cIQVPersistSystem::kServiceID> persist;
    const cKJAutoRefCount<cIJQProjectEyeColor> eyes = CurrentProjectAs<cIJQProjectEyeColor>();
    if (table == nullptr || persist == nullptr || eyes == nullptr) {
        return;
    }
    const cVXPersistResourceKey key = eyes->ImportSwatchKey();
    if (key.instance == 0) {
        return;
    }
    cKJAutoRefCount<cIVXPersistBufferResource> swatch;
    if (!persist->GetResource(key, cIVXPersistBufferResource::kIID, swatch.AsPPVoidParam(), 0, nullptr) ||
        swatch == nullptr) {
        return;
    }
    cKJAutoRefCount<cIVXBuffer> image;
    swatch->GetBuffer(cIVXBuffer::kIID, image.AsPPVoidParam());
    ShowMaskedPicture(table->mEyeColorMask, table->mEyeColorThumbnail, image, eFit::kResample);
}

} // namespace nPendra
