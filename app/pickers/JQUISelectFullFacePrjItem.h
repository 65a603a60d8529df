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

// The full-face picker, the screen of UI modes 18 to 22: the face overlays of the cosmetics bins (bin
// type 16) that fit the preview character, in five lists chosen by five tabs (0x4233 sub-type 5, 0x4236
// sub-type 0 in bin 1, 0x4232 sub-type 4, 0x4235 sub-type 0 in bin 2, 0x4234 sub-type 1). A click puts
// the overlay alone on the preview face; the create button makes a texture-overlay or mesh-overlay
// project of the tab's type from it and goes to the export screen (mode 9). Thumbnails are rendered one
// every second paint.
//
// The UI controller constructs it, calls SetMode with the UI mode (which only chooses the tab pressed
// first) and then Init. Main thread only.
class cJQUISelectFullFacePrjItem : public cJQPickerFrame, public cIJQUISelectFullFacePrjItem {
public:
    // The tabs in the order the picker tests them (sub-modes 1 to 5).
    static constexpr uint32_t kTabs[5] = {0x4233, 0x4236, 0x4232, 0x4235, 0x4234};
    static constexpr uint32_t kMakeupTab = 0x4231;

    cJQUISelectFullFacePrjItem();
    ~cJQUISelectFullFacePrjItem() override;

    // 0x8D2CADA1 and 0x6D126520 give the picker's interface; every other id goes to the window.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    cIVXWin* AsIVXWin() override { return this; }
    // cIJQAgeGenderCallback: the preview character takes the new age and gender, is dressed anew and the
    // list is made again; nothing when both are the preview's or without a preview.
    void AgeGenderChanged(uint32_t age, uint32_t gender, uint32_t previousAge,
                          uint32_t previousGender) override;
    void FitnessChanged(uint32_t) override {}
    // The UI mode the picker was made for (18 to 22); before Init.
    void SetMode(uint32_t mode);

    // A fresh preview character: the face reset, a new outfit of the preview's age and gender (adult
    // female without one) in the mannequin's skin tone, dressed at random and merged into the preview.
    // Without an outfit record the preview stays as it is. Then the camera.
    void ResetKivo();
    // Lists the overlays of the pressed tab that fit the preview (nothing without a pressed tab).
    void GetEntries();

    uint32_t GetMode() const { return mMode; }
    // The pressed tab (kTabs order), or 0.
    uint32_t PressedTab() const;
    std::size_t GetEntryCount() const { return mEntries.size(); }
    // The key of the listed entry at `position`.
    cVXPersistResourceKey EntryKey(std::size_t position) const;
    // The chosen entry's key; the zero key without one.
    cVXPersistResourceKey ChosenKey() const;

protected:
    void PrepareKivo() override;
    void SetupControls() override;
    void StartListing() override;
    std::size_t EntryCount() const override { return mEntries.size(); }
    void ShowEntry(std::size_t position, cIVXWin* button) override;
    void OnSelect(uint32_t id) override;
    bool HasChosenEntry() const override { return mChosen != nullptr; }
    void OnCreateProject() override;
    bool OnPickerCommand(uint32_t id) override;
    void OnCatalogsChanged() override;

private:
    void UpdateCosmetics();
    // The preview face restored after a listing or a click.
    void RefreshPreview();

    uint32_t mMode = 18;
    std::map<cVXPersistResourceKey, cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment>> mFragments;
    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVSkinEntryBase>> mEntries;
    std::vector<cVXPersistResourceKey> mKeys;
    cKJAutoRefCount<nQVMKRCore::cIQVSkinEntryBase> mChosen;
};

} // namespace nPendra
