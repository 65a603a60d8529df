#pragma once

#include <cstdint>
#include <span>

#include "app/screens/previews/JQUIPreviewAgeGenderScreen.h"
#include "framework/VXUnknown.h"

namespace nPendra {

// The full-face preview screen's interface.
class cIJQUIPreviewFullFacePrj : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x0D2CCB11;

    // The screen's window (the object itself), borrowed.
    virtual cIVXWin* AsIVXWin() = 0;

protected:
    ~cIJQUIPreviewFullFacePrj() = default;
};

// The preview screen of UI mode 28, for a full-face project (cIJQProjectTextureOverlay): the face thumbnail
// of the facial-hair screen and the age-and-gender panel of the make-up screen, which starts from what the
// template's family covers in the catalog and gives the project one gender mask per age at Continue.
// Main thread only.
class cJQUIPreviewFullFacePrj final : public cJQUIPreviewAgeGenderScreen<cIJQUIPreviewFullFacePrj> {
public:
    static constexpr uint32_t kGroupID = 0x1800;
    static constexpr uint32_t kAgeGenderGroupID = 0x1D00;
    static constexpr uint32_t kMaskID = 0x1810;
    static constexpr uint32_t kThumbnailID = 0x1811;

    cJQUIPreviewFullFacePrj() = default;

    // The face thumbnail and the preview character's face rebuilt.
    void UpdatePreview() override;

protected:
    ~cJQUIPreviewFullFacePrj() override;

    std::span<const uint32_t> OwnGroups() const override;
};

} // namespace nPendra
