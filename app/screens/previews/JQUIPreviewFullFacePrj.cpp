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
    nAgeGenderPanel::ShowForProject(*table, overlay);
}

bool cJQUIPreviewFullFacePrj::CheckContinue() {
    const cKJAutoRefCount<cIJQProjectTextureOverlay> overlay = CurrentProjectAs<cIJQProjectTextureOverlay>();
    if (!nAgeGenderPanel::StoreIntoProject(GetControlTable(), overlay)) {
        ShowMessage(kMessageSet, kNoAgeGenderIndex);
        return false;
    }
    return true;
}

void cJQUIPreviewFullFacePrj::UpdatePreview() {
    if (cJQUIPreviewPrjScript* table = GetControlTable()) {
        UpdateFaceThumbnail(table->mFaceMask, table->mFaceThumbnail, nullptr);
    }
}

} // namespace nPendra
