#pragma once

#include <cstdint>
#include <span>

#include "app/screens/previews/JQUIPreviewPrj.h"
#include "framework/VXUnknown.h"

namespace nPendra {

struct cJQImageGenData;
class cIJQProjectSkin;

// The clothing preview screen's interface.
class cIJQUIPreviewClothingPrj : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x2D166201;

    // The screen's window (the object itself), borrowed.
    virtual cIVXWin* AsIVXWin() = 0;

protected:
    ~cIJQUIPreviewClothingPrj() = default;
};

// The preview screen of UI mode 25, for a clothing project (cIJQProjectSkin): six toggle buttons set the
// project's category bits at Continue, which refuses to go on while none is pressed; the thumbnail is the
// controller's picture of the imported skin at the preview character's age and gender, masked. Main
// thread only.
class cJQUIPreviewClothingPrj final : public cJQUIPreviewScreen<cIJQUIPreviewClothingPrj> {
public:
    static constexpr uint32_t kGroupID = 0x1B00;
    static constexpr uint32_t kMaskID = 0x1B10;
    static constexpr uint32_t kThumbnailID = 0x1B11;
    static constexpr uint32_t kFirstCategoryButtonID = 0x1B20;

    // A category button: the bit that shows it pressed and the bits it writes when pressed at Continue.
    struct tCategoryButton {
        uint32_t id;
        uint32_t shownBit;
        uint32_t writtenBits;
    };
    static constexpr tCategoryButton kCategoryButtons[] = {
        {0x1B20, 0x001, 0x007}, {0x1B21, 0x020, 0x020}, {0x1B22, 0x008, 0x008},
        {0x1B23, 0x010, 0x010}, {0x1B24, 0x040, 0x040}, {0x1B25, 0x200, 0x200},
    };

    cJQUIPreviewClothingPrj() = default;

    // The common part, then the buttons disabled by the project's age and outfit and pressed from its
    // category.
    void SetUIState(int32_t state) override;
    // The controller's picture of the project's imported skin (rendered, or from its cache) into the
    // thumbnail; without a picture the thumbnail keeps its image.
    void UpdatePreview() override;

    // The request the thumbnail sends to the controller for a mask window whose larger side is
    // `maskSide`, with the preview character's age and gender.
    static cJQImageGenData ImageRequest(cIJQProjectSkin& project, int32_t maskSide, uint8_t age,
                                        uint8_t gender);
    // The category bits of the pressed buttons; 0 when none is pressed.
    uint32_t PressedCategory();

protected:
    ~cJQUIPreviewClothingPrj() override;

    std::span<const uint32_t> OwnGroups() const override;
    // At least one category button pressed: the project's category replaced by their bits. None: message
    // 8/14, and the screen stays with the category as it was.
    bool CheckContinue() override;
};

} // namespace nPendra
