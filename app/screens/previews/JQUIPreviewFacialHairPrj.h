#pragma once

#include <cstdint>
#include <span>

#include "app/screens/previews/JQUIPreviewPrj.h"
#include "framework/VXUnknown.h"

namespace nPendra {

// The facial-hair preview screen's interface.
class cIJQUIPreviewFacialHairPrj : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xED2CDECD;

    // The screen's window (the object itself), borrowed.
    virtual cIVXWin* AsIVXWin() = 0;

protected:
    ~cIJQUIPreviewFacialHairPrj() = default;
};

// The preview screen of UI mode 29, for the three facial-hair kinds (a texture-overlay or a mesh-overlay
// project): the thumbnail is a figure of the preview character's age and gender wearing the project's
// imported overlay, and after each rendering the preview character's face is rebuilt. Main thread only.
class cJQUIPreviewFacialHairPrj final : public cJQUIPreviewScreen<cIJQUIPreviewFacialHairPrj> {
public:
    static constexpr uint32_t kGroupID = 0x1800;
    static constexpr uint32_t kMaskID = 0x1810;
    static constexpr uint32_t kThumbnailID = 0x1811;

    cJQUIPreviewFacialHairPrj() = default;

    // The face thumbnail and the preview character's face rebuilt.
    void UpdatePreview() override;

protected:
    ~cJQUIPreviewFacialHairPrj() override;

    std::span<const uint32_t> OwnGroups() const override;
};

} // namespace nPendra
