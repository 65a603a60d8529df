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

// The eye-colour picker, the screen of UI mode 15: the eye colours of the cosmetics bins made for every
// skin tone (texture overlays of sub-type 3 with no skin tone), each shown as its stored swatch fitted to
// the cell's mask at once. A click puts the colour on the preview character's eyes; the create button makes
// an eye-colour project of it with the picker's swatch and goes to the export screen (mode 9). Init makes
// a fresh mannequin of the preview's age and gender (adult female without one). Main thread only.
class cJQUISelectEyeColorPrjItem : public cJQPickerFrame, public cIJQUISelectEyeColorPrjItem {
public:
    // The swatch a new project gets.
    static constexpr uint32_t kSwatchType = 0x856DDBAC;
    static constexpr uint32_t kSwatchGroup = 0x499DB772;
    static constexpr uint32_t kSwatchInstance = 0xC9877050;

    cJQUISelectEyeColorPrjItem();
    ~cJQUISelectEyeColorPrjItem() override;

    // 0x6D1BB859 and 0x6D126520 give the picker's interface; every other id goes to the window.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    cIVXWin* AsIVXWin() override { return this; }
    // The preview takes the new age and gender and is dressed anew; the list, the page and the choice stay.
    // Nothing without a preview.
    void AgeGenderChanged(uint32_t age, uint32_t gender, uint32_t previousAge,
                          uint32_t previousGender) override;
    void FitnessChanged(uint32_t) override {}

    // Lists the eye colours (and drops the choice).
    void GetEntries();
    std::size_t GetEntryCount() const { return mEntries.size(); }
    cVXPersistResourceKey EntryKey(std::size_t position) const;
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
    void MakeMannequin();

    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry>> mEntries;
    std::vector<cVXPersistResourceKey> mKeys;
    std::map<cVXPersistResourceKey, cVXPersistResourceKey> mIcons;
    std::map<cVXPersistResourceKey, cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment>> mFragments;
    cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> mChosen;
    cVXPersistResourceKey mChosenKey;
};

} // namespace nPendra
