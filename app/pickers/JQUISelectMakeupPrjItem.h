#pragma once

#include <cstddef>
#include <cstdint>

#include "app/pickers/JQPickerInterfaces.h"
#include "app/pickers/JQSwatchPicker.h"
#include "family/charcore/skins/QVSkinEntry.h"

namespace nPendra {

// The make-up picker, the screen of UI mode 17: the face make-up of the cosmetics bins that fits the
// preview character's age and gender, in four categories (0x4A07 sub-type 6, 0x4A08 sub-type 7 in bin 7,
// 0x4A06 sub-type 2, 0x4A09 sub-type 7 in bin 6), as swatches drawn at once. A category button is enabled
// when an item of it also fits the preview's skin and hair tones. A click puts the item alone on the face,
// in the item's skin tone when it has one; the create button makes a texture-overlay project of it and
// goes to the export screen (mode 9); the tabs lead to the full-face picker's modes. Init makes a fresh
// mannequin. Without a preview character the lists are empty and a click records the choice only.
// Main thread only.
class cJQUISelectMakeupPrjItem
    : public cJQSwatchPicker<cIJQUISelectMakeupPrjItem, nQVMKRCore::cIQVTextureOverlayEntry> {
public:
    // The category buttons in category order (1 to 4).
    static constexpr uint32_t kCategories[4] = {0x4A07, 0x4A08, 0x4A06, 0x4A09};

    cJQUISelectMakeupPrjItem();

    void AgeGenderChanged(uint32_t age, uint32_t gender, uint32_t previousAge,
                          uint32_t previousGender) override;

    // Whether an item of the category (1 to 4) of the controller's kept bin fragments fits the preview's
    // age, gender, skin and hair tones.
    bool HasEntriesForBin(int32_t category) const;
    // Lists the pressed category's items that fit the preview's age and gender.
    void GetEntries();

protected:
    void OnControllerFound() override;
    void SetupControls() override;
    void StartListing() override;
    void ShowEntry(std::size_t position, cIVXWin* button) override;
    void OnSelect(uint32_t id) override;
    void OnCreateProject() override;
    bool OnPickerCommand(uint32_t id) override;
    void OnCatalogsChanged() override;

private:
    void EnableCategories();
    void UpdateCosmetics();
};

} // namespace nPendra
