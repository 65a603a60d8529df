#pragma once

#include <cstdint>
#include <span>

#include "app/screens/previews/JQUIPreviewAgeGenderScreen.h"
#include "framework/VXUnknown.h"

namespace nPendra {

// The make-up preview screen's interface.
class cIJQUIPreviewMakeupPrj : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x2D2B5391;

    // The screen's window (the object itself), borrowed.
    virtual cIVXWin* AsIVXWin() = 0;

protected:
    ~cIJQUIPreviewMakeupPrj() = default;
};

// The preview screen of UI mode 27, for a make-up project (cIJQProjectTextureOverlay): the thumbnail is the
// project's imported swatch resampled to the mask image's size and masked; the age-and-gender panel starts
// from what the template's family covers in the catalog and gives the project one gender mask per age at
// Continue, which refuses to go on while no button is pressed. The preview character is dressed once, by
// the project's preview set-up when the screen starts. Main thread only.
class cJQUIPreviewMakeupPrj final : public cJQUIPreviewAgeGenderScreen<cIJQUIPreviewMakeupPrj> {
public:
    static constexpr uint32_t kGroupID = 0x1A00;
    static constexpr uint32_t kAgeGenderGroupID = 0x1D00;
    static constexpr uint32_t kMaskID = 0x1A10;
    static constexpr uint32_t kThumbnailID = 0x1A11;

    cJQUIPreviewMakeupPrj() = default;

    // The imported swatch into the thumbnail. A project without one (instance 0), a swatch that does not
    // load or a mask without an image leave the thumbnail as it is.
    void UpdatePreview() override;

protected:
    ~cJQUIPreviewMakeupPrj() override;

    std::span<const uint32_t> OwnGroups() const override;
};

} // namespace nPendra
