#pragma once

#include <cstdint>
#include <span>

#include "app/screens/previews/JQUIPreviewPrj.h"
#include "framework/VXUnknown.h"

namespace nPendra {

// The accessories preview screen's interface.
class cIJQUIPreviewAccessoriesPrj : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xED2DF0DA;

    // The screen's window (the object itself), borrowed.
    virtual cIVXWin* AsIVXWin() = 0;

protected:
    ~cIJQUIPreviewAccessoriesPrj() = default;
};

// The preview screen of UI mode 30, for an accessory project (texture-overlay or mesh-overlay): the face
// thumbnail of the facial-hair screen in its own group, and the eye overlay pushed before the preview
// character's face material is rebuilt. Main thread only.
class cJQUIPreviewAccessoriesPrj final : public cJQUIPreviewScreen<cIJQUIPreviewAccessoriesPrj> {
public:
    static constexpr uint32_t kGroupID = 0x1C00;
    static constexpr uint32_t kMaskID = 0x1C10;
    static constexpr uint32_t kThumbnailID = 0x1C11;

    cJQUIPreviewAccessoriesPrj() = default;

    // The face thumbnail and the preview character's face rebuilt.
    void UpdatePreview() override;

protected:
    ~cJQUIPreviewAccessoriesPrj() override;

    std::span<const uint32_t> OwnGroups() const override;
};

} // namespace nPendra
