#include "app/screens/previews/JQUIPreviewAccessoriesPrj.h"

namespace nPendra {
namespace {

constexpr uint32_t kOwnGroups[] = {cJQUIPreviewAccessoriesPrj::kGroupID};
// The eye overlay the preview character's face gets back after each rendering.
constexpr const char* kEyeOverlay = "e43f3360-3a08-4755-8b83-a0d37a6c424b";

} // namespace

cJQUIPreviewAccessoriesPrj::~cJQUIPreviewAccessoriesPrj() = default;

std::span<const uint32_t> cJQUIPreviewAccessoriesPrj::OwnGroups() const {
    return kOwnGroups;
}

void cJQUIPreviewAccessoriesPrj::UpdatePreview() {
    if (cJQUIPreviewPrjScript* table = GetControlTable()) {
        UpdateFaceThumbnail(table->mAccessoriesMask, table->mAccessoriesThumbnail, kEyeOverlay);
    }
}

} // namespace nPendra
