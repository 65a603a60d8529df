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

// The make-up picker, the screen of UI mode 17: the face make-up of the cosmetics bins that fits the
// preview character's age and gender, in four categories (0x4A07 sub-type 6, 0x4A08 sub-type 7 in bin 7,
// 0x4A06 sub-type 2, 0x4A09 sub-type 7 in bin 6), as swatches drawn at once. A category button is enabled
// when an item of it also fits the preview's skin and hair tones. A click puts the item alone on the face,
// in the item's skin tone when it has one; the create button makes a texture-overlay project of it and
// goes to the export screen (mode 9); the tabs lead to the full-face picker's modes. Init makes a fresh
// mannequin. Without a preview character the lists are empty and a click records the choice only.
// Main thread only.
class cJQUISelectMakeupPrjItem : public cJQPickerFrame, public cIJQUISelectMakeupPrjItem {
public:
    // The category buttons in category order (1 to 4).
    static constexpr uint32_t kCategories[4] = {0x4A07, 0x4A08, 0x4A06, 0x4A09};

    cJQUISelectMakeupPrjItem();
    ~cJQUISelectMakeupPrjItem() override;

    // 0x6D2B2BF0 and 0x6D126520 give the picker's interface; every other id goes to the window.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    cIVXWin* AsIVXWin() override { return this; }
    void AgeGenderChanged(uint32_t age, uint32_t gender, uint32_t previousAge,
                          uint32_t previousGender) override;
    void FitnessChanged(uint32_t) override {}

    // Whether an item of the category (1 to 4) of the controller's kept bin fragments fits the preview's
    // age, gender, skin and hair tones.
    bool HasEntriesForBin(int32_t category) const;
    // Lists the pressed category's items that fit the preview's age and gender.
    void GetEntries();
    std::size_t GetEntryCount() const { return mEntries.size(); }
    cVXPersistResourceKey EntryKey(std::size_t position) const;
    cVXPersistResourceKey ChosenKey() const;

protected:
    void OnControllerFound() override;
    void SetupControls() override;
    void StartListing() override;
    std::size_t EntryCount() const override { return mEntries.size(); }
    void ResetCell(cIVXWin* button) override;
    void ShowEntry(std::size_t position, cIVXWin* button) override;
    void OnSelect(uint32_t id) override;
    bool HasChosenEntry() const override { return mChosen != nullptr; }
    void OnCreateProject() override;
    bool OnPickerCommand(uint32_t id) override;
    void OnCatalogsChanged() override;

private:
    void EnableCategories();
    void UpdateCosmetics();

    std::map<cVXPersistResourceKey, cVXPersistResourceKey> mIcons;
    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry>> mEntries;
    std::vector<cVXPersistResourceKey> mKeys;
    cKJAutoRefCount<nQVMKRCore::cIQVTextureOverlayEntry> mChosen;
    cVXPersistResourceKey mChosenKey;
    std::map<cVXPersistResourceKey, cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment>> mFragments;
};

} // namespace nPendra
