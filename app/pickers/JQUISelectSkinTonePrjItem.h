#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "app/pickers/JQPickerFrame.h"
#include "app/pickers/JQPickerInterfaces.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceKey.h"

namespace nPendra {

// The skin-tone picker, the screen of UI mode 14: the four built-in skin tones with their stored
// thumbnails, then the tones of the skin-tone bins (type 8) the controller keeps, as swatches drawn at
// once. The mannequin's tone, when listed, is chosen from the start. A click dresses the preview character
// in the tone; the create button makes a skin-tone project of it (fitness 0, the preview's age and gender)
// and goes to the export screen (mode 9). Init makes a fresh mannequin as the eye-colour picker does.
// Main thread only.
class cJQUISelectSkinTonePrjItem : public cJQPickerFrame, public cIJQUISelectSkinTonePrjItem {
public:
    cJQUISelectSkinTonePrjItem();
    ~cJQUISelectSkinTonePrjItem() override;

    // 0x8D18F11D and 0x6D126520 give the picker's interface; every other id goes to the window.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    cIVXWin* AsIVXWin() override { return this; }
    // The preview takes the new age and gender and is dressed anew; the list and the choice stay. Nothing
    // without a preview.
    void AgeGenderChanged(uint32_t age, uint32_t gender, uint32_t previousAge,
                          uint32_t previousGender) override;
    void FitnessChanged(uint32_t) override {}

    // Lists the tones; the mannequin's tone (the last listed of its family) becomes the choice.
    void GetEntries();
    std::size_t GetEntryCount() const { return mEntries.size(); }
    cVXPersistResourceKey EntryKey(std::size_t position) const;
    const nQVMKRCore::cIQVSkinToneEntry* Entry(std::size_t position) const;
    cVXPersistResourceKey ChosenKey() const;

protected:
    void OnControllerFound() override;
    void SetupControls() override;
    void StartListing() override { GetEntries(); }
    std::size_t EntryCount() const override { return mEntries.size(); }
    void ResetCell(cIVXWin* button) override;
    void ShowEntry(std::size_t position, cIVXWin* button) override;
    void OnSelect(uint32_t id) override;
    bool HasChosenEntry() const override { return mChosen != nullptr; }
    void OnCreateProject() override;
    bool OnPickerCommand(uint32_t id) override;
    void OnCatalogsChanged() override;

private:
    void Append(nQVMKRCore::cIQVSkinToneEntry* tone, const cVXPersistResourceKey& key,
                const cVXPersistResourceKey& icon);

    std::map<cVXPersistResourceKey, cVXPersistResourceKey> mIcons;
    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVSkinToneEntry>> mEntries;
    std::vector<cVXPersistResourceKey> mKeys;
    cKJAutoRefCount<nQVMKRCore::cIQVSkinToneEntry> mChosen;
    cVXPersistResourceKey mChosenKey;
    std::map<cVXPersistResourceKey, cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment>> mFragments;
};

} // namespace nPendra
