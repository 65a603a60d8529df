/*
 * Carries one set of five gender masks between three places: the skin catalog, the toggle buttons
 * and the project. When the panel opens, ShowForProject passes the project's template through
 * CatalogMasks and presses the matching buttons with Show. At Continue, StoreIntoProject collects
 * the buttons with Read and hands the result to Write. Nothing is kept here in between, so the
 * buttons themselves hold the user's choice.
 */
#include "app/screens/previews/JQAgeGenderPanel.h"

#include <cstring>

#include "app/projects/JQProjectTextureOverlay.h"
#include "app/screens/previews/JQUIPreviewPrjScript.h"
#include "family/charcore/skins/QVSkinCatalog.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "framework/KJSysServPtr.h"
#include "ui/controls/VXWinBtn.h"

namespace nPendra::nAgeGenderPanel {
namespace {

using tCatalog = cKJSysServPtr<nQVMKRCore::cIQVSkinCatalog, nQVMKRCore::cIQVSkinCatalog::kIID,
                               nQVMKRCore::cQVSkinCatalog::kServiceID>;

// The index is the row number used throughout: masks[row], the button pair and the setter order in
// Write all depend on this sequence, so a change here must be made there too.
constexpr uint8_t kRowAges[kRowCount] = {1, 2, 4, 8, 16};
constexpr uint32_t kWindowEnabled = 2;
constexpr uint32_t kFirstGender = 1;
constexpr uint32_t kSecondGender = 2;

// The table holds the buttons in the order 0x1D10, 0x1D20, 0x1D11, 0x1D21 ... 0x1D25: the first row's
// pair, then a pair per age.
cIVXWinBtn* Button(cJQUIPreviewPrjScript& table, size_t row, bool second) {
    // The added 1 skips the leading pair at indexes 0 and 1: row 0 uses indexes 2 and 3, row 4
    // uses 10 and 11.
    return table.mAgeGenderButtons[(row + 1) * 2 + (second ? 1 : 0)];
}

} // namespace

tMasks CatalogMasks(const nQVMKRCore::cIQVTextureOverlayEntry* overlayTemplate) {
    tMasks masks{};
    tCatalog catalog;
    if (overlayTemplate == nullptr || catalog == nullptr) {
        return masks;
    }
    auto* entry = const_cast<nQVMKRCore::cIQVTextureOverlayEntry*>(overlayTemplate);
    const cQVLID family = entry->FamilyId();
    ivector<const nQVMKRCore::cIQVTextureOverlayEntry*> found;
    catalog->QueryTextureOverlays(&found, 0xFF, 0xFF, 1, &entry->SkinTone(), &entry->HairTone(), &family,
                                  0xFF, 0xFFFF);
    for (const nQVMKRCore::cIQVTextureOverlayEntry* one : found) {
        auto* overlay = const_cast<nQVMKRCore::cIQVTextureOverlayEntry*>(one);
        // The family is compared again byte for byte, so an entry of another family in the query's
        // result adds nothing to the masks.
        if (std::memcmp(&overlay->FamilyId(), &family, sizeof family) != 0) {
            continue;
        }
        const nQVMKRCore::cIQVSkinEntryBase* base = overlay->AsIQVSkinEntryBase();
        for (size_t row = 0; row < kRowCount; ++row) {
            // An entry can carry several age flags: age 24 contains 8 and 16, so its genders are
            // merged into rows 3 and 4.
            if ((base->Age() & kRowAges[row]) != 0) {
                masks[row] |= base->Gender() & 0xFFu;
            }
        }
    }
    return masks;
}

void Show(cJQUIPreviewPrjScript& table, const tMasks& masks) {
    for (cIVXWinBtn* first : {static_cast<cIVXWinBtn*>(table.mAgeGenderButtons[0]),
                              static_cast<cIVXWinBtn*>(table.mAgeGenderButtons[1])}) {
        if (first != nullptr && first->AsIVXWin() != nullptr) {
            first->AsIVXWin()->SetFlag(kWindowEnabled, false);
        }
    }
    // All rows are released before any is pressed, so a press left from an earlier showing does
    // not survive.
    for (size_t row = 0; row < kRowCount; ++row) {
        for (const bool second : {false, true}) {
            if (cIVXWinBtn* button = Button(table, row, second)) {
                button->ToggleOff();
            }
        }
    }
    for (size_t row = 0; row < kRowCount; ++row) {
        for (const bool second : {false, true}) {
            cIVXWinBtn* button = Button(table, row, second);
            // Mask 3 presses both buttons of the row; mask bits above 2 have no button and are
            // ignored.
            if (button != nullptr && (masks[row] & (second ? kSecondGender : kFirstGender)) != 0) {
                button->ToggleOn();
            }
        }
    }
}

tMasks Read(cJQUIPreviewPrjScript& table) {
    tMasks masks{};
    for (size_t row = 0; row < kRowCount; ++row) {
        for (const bool second : {false, true}) {
            cIVXWinBtn* button = Button(table, row, second);
            if (button != nullptr && button->IsOn()) {
                masks[row] |= second ? kSecondGender : kFirstGender;
            }
        }
    }
    return masks;
}

void Write(cIJQProjectTextureOverlay& project, const tMasks& masks) {
    // A row with nothing pressed writes 0, which replaces whatever the project held for that age.
    project.SetToddlerGender(masks[0]);
    project.SetChildGender(masks[1]);
    project.SetTeenGender(masks[2]);
    project.SetAdultGender(masks[3]);
    project.SetElderGender(masks[4]);
}

void ShowForProject(cJQUIPreviewPrjScript& table, cIJQProjectTextureOverlay* project) {
    Show(table, CatalogMasks(project != nullptr ? project->Template() : nullptr));
}

bool StoreIntoProject(cJQUIPreviewPrjScript* table, cIJQProjectTextureOverlay* project) {
    // A missing table yields all-zero masks, so it ends in the same refusal as a panel with
    // nothing pressed.
    const tMasks masks = table != nullptr ? Read(*table) : tMasks{};
    bool any = false;
    for (uint32_t mask : masks) {
        any = any || mask != 0;
    }
    if (!any) {
        return false;
    }
    if (project != nullptr && project->Template() != nullptr) {
        Write(*project, masks);
    }
    return true;
}

} // namespace nPendra::nAgeGenderPanel
