/*
 * Shows a full-face project through the same shared face renderer as the facial-hair screen, while
 * also claiming the age-and-gender group, so that the base class's SetUIState leaves both panel
 * groups visible.
 */
#include "app/screens/previews/JQUIPreviewFullFacePrj.h"

namespace nPendra {
namespace {

constexpr uint32_t kOwnGroups[] = {cJQUIPreviewFullFacePrj::kGroupID,
                                   cJQUIPreviewFullFacePrj::kAgeGenderGroupID};

} // namespace

cJQUIPreviewFullFacePrj::~cJQUIPreviewFullFacePrj() = default;

std::span<const uint32_t> cJQUIPreviewFullFacePrj::OwnGroups() const {
    return kOwnGroups;
}

void cJQUIPreviewFullFacePrj::UpdatePreview() {
    if (cJQUIPreviewPrjScript* table = GetControlTable()) {
        UpdateFaceThumbnail(table->mFaceMask, table->mFaceThumbnail, nullptr);
    }
}

} // namespace nPendra
