/*
 * Moves a clothing project's category to and from six toggle buttons and shows a picture of the
 * item. SetUIState turns the stored category into pressed buttons, and CheckContinue turns pressed
 * buttons back into a stored category. UpdatePreview fills a request through ImageRequest and
 * passes the controller's picture on to be masked. The picture uses the category stored in the
 * project, so a button press has no effect on it until CheckContinue has saved the choice.
 */
#include "app/screens/previews/JQUIPreviewClothingPrj.h"

#include <algorithm>

#include "app/core/JQImageGenData.h"
#include "app/core/JQUIController.h"
#include "app/projects/JQProjectSkin.h"
#include "draw/VXBuffer.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"

namespace nPendra {
namespace {

constexpr uint32_t kOwnGroups[] = {cJQUIPreviewClothingPrj::kGroupID};
constexpr uint32_t kWindowEnabled = 2;
constexpr uint32_t kAgeToddler = 0x01;
constexpr uint32_t kAgeChild = 0x02;
constexpr uint32_t kOutfitBody = 0x08;
constexpr int16_t kNoCategoryIndex = 14;
constexpr int32_t kLargeMaskSide = 100;
constexpr uint16_t kLargePicture = 256;
constexpr uint16_t kSmallPicture = 128;
// The order in which the buttons are set from the category.
constexpr uint32_t kToggleOrder[] = {0x1B20, 0x1B25, 0x1B21, 0x1B23, 0x1B22, 0x1B24};

// The picture's camera by the outfit the item is worn as: top, bottom, body, anything else.
uint8_t CameraOfOutfit(uint32_t outfit) {
    // Whole values are compared, so a combined outfit such as 0x14 gets camera 3, not that of the
    // top or the bottom.
    switch (outfit) {
    case 0x04:
        return 0;
    case 0x10:
        return 1;
    case 0x08:
        return 2;
    default:
        return 3;
    }
}

} // namespace

cJQUIPreviewClothingPrj::~cJQUIPreviewClothingPrj() = default;

std::span<const uint32_t> cJQUIPreviewClothingPrj::OwnGroups() const {
    return kOwnGroups;
}

void cJQUIPreviewClothingPrj::SetUIState(int32_t state) {
    cJQUIPreviewPrj::SetUIState(state);
    cJQUIPreviewPrjScript* table = GetControlTable();
    const cKJAutoRefCount<cIJQProjectSkin> skin = CurrentProjectAs<cIJQProjectSkin>();
    if (table == nullptr || skin == nullptr) {
        return;
    }
    const uint32_t category = skin->Category();
    const uint32_t outfit = skin->Outfit();
    const uint32_t age = skin->Age();
    const auto button = [table](uint32_t id) -> cIVXWinBtn* {
        // Buttons are stored by their distance from the first identifier: 0x1B23 is at index 3. An
        // entry can be null, which the callers check.
        return table->mCategoryButtons[id - kFirstCategoryButtonID];
    };
    const auto disable = [&](uint32_t id) {
        if (cIVXWinBtn* found = button(id); found != nullptr && found->AsIVXWin() != nullptr) {
            found->AsIVXWin()->SetFlag(kWindowEnabled, false);
        }
    };
    // Equality, not a bit test: a project for both ages (0x03) matches neither this case nor the
    // next, and loses no button to its age.
    if (age == kAgeToddler) {
        disable(0x1B21);
        disable(0x1B22);
        disable(0x1B25);
    }
    if (age == kAgeChild) {
        disable(0x1B25);
    }
    // Without the body bit only 0x1B20 can stay enabled, whatever the age.
    if ((outfit & kOutfitBody) == 0) {
        for (uint32_t id = 0x1B21; id <= 0x1B25; ++id) {
            disable(id);
        }
    }
    for (const uint32_t id : kToggleOrder) {
        cIVXWinBtn* found = button(id);
        // The result is used without an end check, which holds because each identifier in
        // kToggleOrder also has a row in kCategoryButtons. Add a new button to both.
        const auto row = std::find_if(std::begin(kCategoryButtons), std::end(kCategoryButtons),
                                      [id](const tCategoryButton& entry) { return entry.id == id; });
        if (found == nullptr) {
            continue;
        }
        // Only the shown bit counts: 0x1B20 writes 0x007 but is pressed by 0x001, so a category of
        // 0x002 alone leaves it released.
        if ((category & row->shownBit) != 0) {
            found->ToggleOn();
        } else {
            found->ToggleOff();
        }
    }
}

uint32_t cJQUIPreviewClothingPrj::PressedCategory() {
    cJQUIPreviewPrjScript* table = GetControlTable();
    uint32_t bits = 0;
    for (const tCategoryButton& row : kCategoryButtons) {
        cIVXWinBtn* found =
            table != nullptr ? table->mCategoryButtons[row.id - kFirstCategoryButtonID] : nullptr;
        // A disabled button that is pressed still counts.
        if (found != nullptr && found->IsOn()) {
            // Several buttons add up: 0x1B20 and 0x1B24 together give 0x047.
            bits |= row.writtenBits;
        }
    }
    return bits;
}

bool cJQUIPreviewClothingPrj::CheckContinue() {
    const cKJAutoRefCount<cIJQProjectSkin> skin = CurrentProjectAs<cIJQProjectSkin>();
    const uint32_t bits = PressedCategory();
    // Tested before the project is looked at, so an empty choice is refused even when the current
    // project is not a clothing project.
    if (bits == 0) {
        ShowMessage(8, kNoCategoryIndex);
        return false;
    }
    if (skin != nullptr) {
        // Replaces the category as a whole: a stored bit that no pressed button writes is lost.
        skin->SetCategory(bits);
    }
    return true;
}

cJQImageGenData cJQUIPreviewClothingPrj::ImageRequest(cIJQProjectSkin& project, int32_t maskSide, uint8_t age,
                                                      uint8_t gender) {
    cJQImageGenData request;
    request.cameraSetting = CameraOfOutfit(project.Outfit());
    request.imageKind = 1;
    request.itemKey = project.ImportKey();
    // The picture is square whatever the mask's shape, and a larger side of exactly 100 already
    // gets 256.
    const uint16_t size = maskSide >= kLargeMaskSide ? kLargePicture : kSmallPicture;
    request.width = size;
    request.height = size;
    request.age = age;
    request.gender = gender;
    request.categoryFlags = project.Category();
    // Only the low eight bits of the outfit fit into the request, whereas the camera above is
    // chosen from the full value.
    request.outfitPart = uint8_t(project.Outfit());
    return request;
}

void cJQUIPreviewClothingPrj::UpdatePreview() {
    cJQUIPreviewPrjScript* table = GetControlTable();
    cIJQUIController* controller = GetUIController();
    const cKJAutoRefCount<cIJQProjectSkin> skin = CurrentProjectAs<cIJQProjectSkin>();
    if (table == nullptr || controller == nullptr || skin == nullptr || table->mClothingMask == nullptr) {
        return;
    }
    cIVXWin* maskWindow = table->mClothingMask->AsIVXWin();
    // A mask control without a window counts as side 0 and so asks for the small picture.
    const int32_t maskSide = maskWindow != nullptr ? std::max(maskWindow->GetW(), maskWindow->GetH()) : 0;
    // Without a preview character there is no age and gender to draw at: the thumbnail stays.
    nQVMKRCore::cIQVKivoOutfitData* preview = controller->GetPreviewKivo();
    if (preview == nullptr) {
        return;
    }
    cJQImageGenData request =
        ImageRequest(*skin, maskSide, uint8_t(preview->Age()), uint8_t(preview->Gender()));
    constexpr bool kRefresh = true;
    cKJAutoRefCount<cIVXBuffer> picture;
    controller->GetImage(request, kRefresh, picture.AsPPTypeParam(), 0);
    ShowMaskedPicture(table->mClothingMask, table->mClothingThumbnail, picture, eFit::kCenter);
}

} // namespace nPendra
