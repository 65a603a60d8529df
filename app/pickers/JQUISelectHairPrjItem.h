#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "app/core/JQAgeGenderCallback.h"
#include "app/pickers/JQPickerFrame.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceKey.h"

namespace nPendra {

// The hair picker as the UI controller sees it (UI mode 16).
class cIJQUISelectHairPrjItem : public cIJQAgeGenderCallback {
public:
    static constexpr uint32_t kIID = 0x8D1F5710;

    virtual cIVXWin* AsIVXWin() = 0;

protected:
    ~cIJQUISelectHairPrjItem() = default;
};

// The hair picker, the screen of UI mode 16: the preview becomes a dressed mannequin without chosen hair;
// the hair panel's six tone buttons (JQHairTones.h) filter the strip of the hair bins' styles that fit
// the mannequin's age and gender (category bit 0x1, whatever its skin tone); a click puts the hair alone
// on the mannequin, and the create button makes a hair project of its style with the hair-tone entry of
// its tone (tone 1 for an elder), then goes to the export screen (mode 9). Leaving the screen strips the
// preview's hair outside the naked category. Thumbnails are rendered one every second paint. Main thread
// only.
class cJQUISelectHairPrjItem : public cJQPickerFrame, public cIJQUISelectHairPrjItem {
public:
    static constexpr uint32_t kGrid = 0x4603;
    static constexpr uint32_t kSectionButton = 0x4101;

    cJQUISelectHairPrjItem();
    ~cJQUISelectHairPrjItem() override;

    // 0x8D1F5710 and 0x6D126520 give the picker's interface; every other id goes to the window.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    cIVXWin* AsIVXWin() override { return this; }
    // A new mannequin of the age and gender (grey hair for elders) replaces the preview; the chosen hair is
    // cleared and the tone buttons and strip made again. Without a new outfit record the preview stays as
    // it is, and the choice is cleared and the strip made again all the same.
    void AgeGenderChanged(uint32_t age, uint32_t gender, uint32_t previousAge,
                          uint32_t previousGender) override;
    void FitnessChanged(uint32_t) override {}
    // Strips the preview's hair in every category but the naked one, then as the frame.
    bool Shutdown() override;
    // The tone buttons act (state, listing, strip) and answer false; the rest as the frame.
    bool VXOnCommand(uintptr_t type, uintptr_t id) override;

    // The picker's controls, then the hair panel's tone buttons for the state (SetHairToneState).
    void SetUIState(int state);
    // The hairs of the bins that fit the preview and the pressed tone, each once, in bin and fragment
    // order; empty without a pressed tone. The chosen hair stays.
    void GetHairEntries();
    int ActiveTone() const;
    // Whether the cell of the button id shows the chosen hair.
    bool IsOutfitOn(uint32_t id) const;

    std::size_t GetEntryCount() const { return mEntries.size(); }
    cVXPersistResourceKey EntryKey(std::size_t position) const;
    nQVMKRCore::cIQVSkinEntry* Chosen() const { return mChosen; }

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
    nQVMKRCore::cIQVSkinEntry* CellEntry(uint32_t id) const;

    std::vector<cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry>> mEntries;
    std::unordered_map<uint32_t, cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry>> mCells;
    cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry> mChosen;
    // The fragment each listed hair was first found through in its latest listing; only grows.
    std::map<cVXPersistResourceKey, cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment>> mFragments;
};

} // namespace nPendra
