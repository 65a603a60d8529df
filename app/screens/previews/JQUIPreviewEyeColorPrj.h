#pragma once

#include <cstdint>
#include <span>

#include "app/screens/previews/JQUIPreviewPrj.h"
#include "framework/VXUnknown.h"

namespace nPendra {

// The eye-colour preview screen's interface.
class cIJQUIPreviewEyeColorPrj : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xAD1BCB80;

    // The screen's window (the object itself), borrowed.
    virtual cIVXWin* AsIVXWin() = 0;

protected:
    ~cIJQUIPreviewEyeColorPrj() = default;
};

// The preview screen of UI mode 24, for an eye-colour project (cIJQProjectEyeColor): the thumbnail is the
// project's imported swatch resampled to the mask image's size and masked. The preview character is dressed
// once, by the project's preview set-up when the screen starts. Main thread only.
class cJQUIPreviewEyeColorPrj final : public cJQUIPreviewScreen<cIJQUIPreviewEyeColorPrj> {
public:
    static constexpr uint32_t kGroupID = 0x1900;
    static constexpr uint32_t kMaskID = 0x1910;
    static constexpr uint32_t kThumbnailID = 0x1911;

    cJQUIPreviewEyeColorPrj() = default;

    // The imported swatch into the thumbnail. A project without one (instance 0), a swatch that does not
    // load or a mask without an image leave the thumbnail as it is.
    void UpdatePreview() override;

protected:
    ~cJQUIPreviewEyeColorPrj() override;

    std::span<const uint32_t> OwnGroups() const override;
};

} // namespace nPendra
