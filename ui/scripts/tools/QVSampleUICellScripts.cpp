#include "ui/scripts/tools/QVSampleUIScreenScripts.h"

#include <cstdint>
#include <initializer_list>

#include "framework/KJWinProcInterfaces.h"
#include "ui/scripts/tools/QVUIScriptBuilding.h"
#include "ui/scripts/tools/internal/QVUIScriptWidgets.h"

// The cells the panels, pickers and bins fill their grids with, one window tree each with top window 1,
// and the load list's row. The screens renumber the children they keep, so only the child ids are fixed.
namespace nQVSampleGame {
namespace {

using namespace nUIScripts;

constexpr uint32_t kCellColour = 0x30384E;
constexpr uint32_t kBadgeColour = 0xF0C040;
constexpr bool kToggle = true;

// A thumbnail cell: the toggle button 2 filling it, the bitmaps 3 and 4 over it (the mask, whose picture
// shapes and sizes the thumbnail, and the thumbnail) and the user-content badge 5 in its corner, shown by
// the screens. The thumbnail pickers and panels take their mask from child 3; the bins and the swatch cells
// from child 4. The mask is made first, so that the thumbnail is drawn over it whichever child it is. The
// bitmaps and the badge let the pointer through, so that a click anywhere on the cell takes the button.
constexpr uint32_t kMaskIsThree = 3;
constexpr uint32_t kMaskIsFour = 4;

bool ThumbnailCell(cUIScriptBuilder& builder, int32_t width, int32_t height, uint32_t mask,
                   uint32_t picture) {
    cIVXWin* cell = Panel(builder, nullptr, kCellID, {0, 0, width, height}, kCellColour);
    Button(builder, cell, 2, {2, 2, width - 2, height - 2}, "", kToggle);
    cIVXWin* over[3] = {};
    over[0] = Picture(builder, cell, mask, 6, 6, picture);
    const uint32_t thumbnail = mask == kMaskIsThree ? kMaskIsFour : kMaskIsThree;
    over[1] = Picture(builder, cell, thumbnail, {6, 6, width - 6, height - 6});
    cIVXWin* badge = Panel(builder, cell, 5, {width - 18, 4, width - 4, 18}, kBadgeColour);
    over[2] = badge;
    for (cIVXWin* window : over) {
        if (window != nullptr) {
            window->SetFlag(cIVXWin::kWinFlagIgnoreMouse, true);
        }
    }
    if (badge != nullptr) {
        badge->HideWindow();
    }
    return !builder.Failed();
}

} // namespace

bool BuildPickerCell(cUIScriptBuilder& builder) {
    return ThumbnailCell(builder, 80, 96, kMaskIsFour, kSwatchMaskPicture);
}

bool BuildHairCell(cUIScriptBuilder& builder) {
    return ThumbnailCell(builder, 80, 96, kMaskIsThree, kThumbnailMaskPicture);
}

bool BuildClothingCell(cUIScriptBuilder& builder) {
    return ThumbnailCell(builder, 80, 104, kMaskIsThree, kClothingMaskPicture);
}

bool BuildCharacterCell(cUIScriptBuilder& builder) {
    return ThumbnailCell(builder, 96, 112, kMaskIsFour, kCharacterMaskPicture);
}

// An archetype: its thumbnail (mask 3, image 5), the button 2 that sets it to full and its amount on the
// slider 4, 0 to 100.
bool BuildArchetypeCell(cUIScriptBuilder& builder) {
    cIVXWin* cell = Panel(builder, nullptr, kCellID, {0, 0, 124, 104}, kCellColour);
    Button(builder, cell, 2, {80, 8, 120, 72}, "Full");
    Picture(builder, cell, 3, 8, 8, kArchetypeMaskPicture);
    Slider(builder, cell, 4, {4, 80, 120, 96}, 0, 100);
    Picture(builder, cell, 5, {8, 8, 72, 72});
    return !builder.Failed();
}

// A modifier: minus 2 and plus 3 either side of its slider 4, 0 to 100 with 50 unchanged.
bool BuildModifierCell(cUIScriptBuilder& builder) {
    cIVXWin* cell = Panel(builder, nullptr, kCellID, {0, 0, 124, 40}, kCellColour);
    Button(builder, cell, 2, {4, 8, 28, 32}, "-");
    Button(builder, cell, 3, {96, 8, 120, 32}, "+");
    Slider(builder, cell, 4, {32, 12, 92, 28}, 0, 100);
    return !builder.Failed();
}

// A row of the load list: a toggle button with the project's name 10 and date 11.
bool BuildLoadRow(cUIScriptBuilder& builder) {
    cIVXWin* row = Button(builder, nullptr, kLoadRowID, {0, 0, 560, 32}, "", kToggle);
    // The labels lie over the button: they let the pointer through, so that a click on them takes the row.
    for (cIVXWin* label : {Text(builder, row, 10, {8, 4, 340, 28}, "Project"),
                           Text(builder, row, 11, {348, 4, 552, 28}, "Date")}) {
        if (label != nullptr) {
            label->SetFlag(cIVXWin::kWinFlagIgnoreMouse, true);
        }
    }
    return !builder.Failed();
}

} // namespace nQVSampleGame
