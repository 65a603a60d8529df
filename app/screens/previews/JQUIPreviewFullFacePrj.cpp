#include "app/screens/previews/JQUIPreviewFullFacePrj.h"

#include "app/projects/JQProjectTextureOverlay.h"
#include "app/screens/previews/JQAgeGenderPanel.h"

namespace nPendra {
namespace {

constexpr uint32_t kOwnGroups[] = {cJQUIPreviewFullFacePrj::kGroupID,
                                   cJQUIPreviewFullFacePrj::kAgeGenderGroupID};
constexpr int16_t kMessageSet = 8;
constexpr int16_t kNoAgeGenderIndex = 13;

} // namespace

cJQUIPreviewFullFacePrj::~cJQUIPreviewFullFacePrj() = default;

std::span<const uint32_t> cJQUIPreviewFullFacePrj::OwnGroups() const {
    return kOwnGroups;
}

void cJQUIPreviewFullFacePrj::SetUIState(int32_t state) {
    cJQUIPreviewPrj::SetUIState(state);
    cJQUIPreviewPrjScript* table = GetControlTable();
    if (table == nullptr) {
        return;
    }
    const cKJAutoRefCount<cIJQProjectTextureOverlay> overlay = CurrentProjectAs<cIJQProjectTextureOverlay>();
    nAgeGenderPanel::Show(*table,
                          nAgeGenderPanel::CatalogMasks(overlay != nullptr ? overlay->Template() : nullptr));
}

bool cJQUIPreviewFullFacePrj::CheckContinue() {
    cJQUIPreviewPrjScript* table = GetControlTable();
    const cKJAutoRefCount<cIJQProjectTextureOverlay> overlay = CurrentProjectAs<cIJQProjectTextureOverlay>();
    const nAgeGenderPanel::tMasks masks =
        table != nullptr ? nAgeGenderPanel::Read(*table) : nAgeGenderPanel::tMasks{};
    bool any = false;
    for (uint32_t mask : masks) {
        any = any || mask != 0;
    }
    if (!any) {
        ShowMessage(kMessageSet, kNoAgeGenderIndex);
        return false;
    }
    // A project without its template item offers nothing to write the masks for.
    if (overlay != nullptr && overlay->Template() != nullptr) {
        nAgeGenderPanel::Write(*overlay, masks);
    }
    return true;
}

void cJQUIPreviewFullFacePrj::UpdatePreview() {
    if (cJQUIPreviewPrjScript* table = GetControlTable()) {
        UpdateFaceThumbnail(table->mFaceMask, table->mFaceThumbnail, nullptr);
    }
}

} // namespace nPendra
