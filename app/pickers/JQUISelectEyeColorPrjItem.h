#pragma once

#include <cstdint>

#include "app/pickers/JQPickerInterfaces.h"
#include "app/pickers/JQSwatchPicker.h"
#include "family/charcore/skins/QVSkinEntry.h"

namespace nPendra {

// The eye-colour picker, the screen of UI mode 15: the eye colours of the cosmetics bins made for every
// skin tone (texture overlays of sub-type 3 with no skin tone), each shown as its stored swatch fitted to
// the cell's mask at once. A click puts the colour on the preview character's eyes; the create button makes
// an eye-colour project of it with the picker's swatch and goes to the export screen (mode 9). Init makes
// a fresh mannequin of the preview's age and gender (adult female without one). Main thread only.
class cJQUISelectEyeColorPrjItem
    : public cJQSwatchPicker<cIJQUISelectEyeColorPrjItem, nQVMKRCore::cIQVTextureOverlayEntry> {
public:
    // The swatch a new project gets.
    static constexpr uint32_t kSwatchType = 0x856DDBAC;
    static constexpr uint32_t kSwatchGroup = 0x499DB772;
    static constexpr uint32_t kSwatchInstance = 0xC9877050;

    cJQUISelectEyeColorPrjItem();

    // The preview takes the new age and gender and is dressed anew; the list, the page and the choice stay.
    // Nothing without a preview.
    void AgeGenderChanged(uint32_t age, uint32_t gender, uint32_t previousAge,
                          uint32_t previousGender) override;

    // Lists the eye colours (and drops the choice).
    void GetEntries();

protected:
    void OnControllerFound() override;
    void SetupControls() override;
    void StartListing() override { GetEntries(); }
    void ShowEntry(std::size_t position, cIVXWin* button) override;
    void OnSelect(uint32_t id) override;
    void OnCreateProject() override;
    bool OnPickerCommand(uint32_t id) override;
    void OnCatalogsChanged() override;

private:
    void MakeMannequin();
};

} // namespace nPendra
