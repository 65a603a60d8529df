#pragma once

#include <cstddef>
#include <cstdint>

#include "app/pickers/JQPickerInterfaces.h"
#include "app/pickers/JQSwatchPicker.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "resdb/VXPersistResourceKey.h"

namespace nPendra {

// The skin-tone picker, the screen of UI mode 14: the four built-in skin tones with their stored
// thumbnails, then the tones of the skin-tone bins (type 8) the controller keeps, as swatches drawn at
// once. The mannequin's tone, when listed, is chosen from the start. A click dresses the preview character
// in the tone; the create button makes a skin-tone project of it (fitness 0, the preview's age and gender)
// and goes to the export screen (mode 9). Init makes a fresh mannequin as the eye-colour picker does.
// Main thread only.
class cJQUISelectSkinTonePrjItem
    : public cJQSwatchPicker<cIJQUISelectSkinTonePrjItem, nQVMKRCore::cIQVSkinToneEntry> {
public:
    cJQUISelectSkinTonePrjItem();

    // The preview takes the new age and gender and is dressed anew; the list and the choice stay. Nothing
    // without a preview.
    void AgeGenderChanged(uint32_t age, uint32_t gender, uint32_t previousAge,
                          uint32_t previousGender) override;

    // Lists the tones; the mannequin's tone (the last listed of its family) becomes the choice.
    void GetEntries();
    const nQVMKRCore::cIQVSkinToneEntry* Entry(std::size_t position) const;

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
    // Appends the tone, chosen when it is the mannequin's.
    void AppendTone(nQVMKRCore::cIQVSkinToneEntry* tone, const cVXPersistResourceKey& key,
                    const cVXPersistResourceKey& icon);
};

} // namespace nPendra
