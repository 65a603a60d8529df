/*
 * Shows a facial-hair project by handing the screen's mask and thumbnail bitmaps to the shared
 * face renderer, which draws the thumbnail and then rebuilds the preview character with no pushed
 * overlay.
 */
#include "app/screens/previews/JQUIPreviewFacialHairPrj.h"

namespace nPendra {
namespace {

constexpr uint32_t kOwnGroups[] = {cJQUIPreviewFacialHairPrj::kGroupID};

} // namespace

cJQUIPreviewFacialHairPrj::~cJQUIPreviewFacialHairPrj() = default;

std::span<const uint32_t> cJQUIPreviewFacialHairPrj::OwnGroups() const {
    return kOwnGroups;
}

void cJQUIPreviewFacialHairPrj::UpdatePreview() {
    if (cJQUIPreviewPrjScript* table = GetControlTable()) {
        UpdateFaceThumbnail(table->mFaceMask, table->mFaceThumbnail, nullptr);
    }
}

} // namespace nPendra
