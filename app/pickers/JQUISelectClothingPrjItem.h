#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "app/core/JQAgeGenderCallback.h"
#include "app/editor/JQClothingListing.h"
#include "app/pickers/JQPickerFrame.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "framework/KJAutoRefCount.h"

namespace nPendra {

// The clothing picker as the UI controller sees it (UI mode 12).
class cIJQUISelectClothingPrjItem : public cIJQAgeGenderCallback {
public:
    static constexpr uint32_t kIID = 0x0D125FAA;

    virtual cIVXWin* AsIVXWin() = 0;

protected:
    ~cIJQUISelectClothingPrjItem() = default;
};

// The clothing picker, the screen of UI mode 12: the preview becomes an adult female mannequin in
// underwear; the six category and three part buttons of the editor's clothing panel choose what the
// strip lists (cJQClothingListing, the picker's variant: nothing until a category and part are pressed);
// a click dresses the mannequin in the item alone pressed, and the create button makes a clothing (skin)
// project of it with the mannequin's age and gender and the chosen part and category, then goes to the
// export screen (mode 9). Thumbnails are rendered one every fourth paint. Main thread only.
class cJQUISelectClothingPrjItem : public cJQPickerFrame, public cIJQUISelectClothingPrjItem {
public:
    static constexpr uint32_t kGrid = 0x4B01;
    static constexpr uint32_t kStepButton = 0x4105;

    cJQUISelectClothingPrjItem();
    ~cJQUISelectClothingPrjItem() override;

    // 0x0D125FAA and 0x6D126520 give the picker's interface; every other id goes to the window.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    cIVXWin* AsIVXWin() override { return this; }
    // A new age takes its skeleton and stretch; a new age or gender gives the preview a valid hair colour,
    // empties its clothes outside the naked category and dresses it anew. The choice is cleared and the
    // strip listed again either way. Nothing without a preview.
    void AgeGenderChanged(uint32_t age, uint32_t gender, uint32_t previousAge,
                          uint32_t previousGender) override;
    void FitnessChanged(uint32_t) override {}
    // The catalogs-changed message drops the ten lists, lists again and is answered true; the rest as the
    // frame.
    bool DoMessage(cVXMessage& message) override;
    bool Shutdown() override;

    // The picker's controls first (editor bars shown, the other steps and bars hidden, 0x4105 pressed, no
    // delete, scroll bar or save), then for 0 every category released and 0x4300 hidden, for 1 to 9 the
    // clothing panel's choice states.
    void SetUIState(uint32_t state);
    void GetClothingEntries() { mListing.GetClothingEntries(); }
    // Whether the cell of the button id shows the chosen entry.
    bool IsOutfitOn(uint32_t id) const;

    cJQClothingListing& Listing() { return mListing; }
    uint32_t Category() const { return mListing.Category(); }
    uint32_t Outfit() const { return mListing.Outfit(); }
    // The entry shown on the cell of the button id; null for none.
    nQVMKRCore::cIQVSkinEntry* CellEntry(uint32_t id) const;
    nQVMKRCore::cIQVSkinEntry* Chosen() const { return mListing.Chosen(); }
    uint32_t ChosenPart() const { return mChosenPart; }
    uint32_t ChosenCategory() const { return mChosenCategory; }

protected:
    void PrepareKivo() override;
    void SetupControls() override;
    void StartListing() override;
    // Nothing is shown while no category or no part is pressed.
    std::size_t EntryCount() const override;
    void ShowEntry(std::size_t position, cIVXWin* button) override;
    void OnSelect(uint32_t id) override;
    bool HasChosenEntry() const override { return mListing.Chosen() != nullptr; }
    void OnCreateProject() override;
    bool OnPickerCommand(uint32_t id) override;

private:
    void Relist();

    // The listing is asked for its list through a const picker (EntryCount).
    mutable cJQClothingListing mListing{cJQClothingListing::eVariant::kPicker};
    // The entry each cell of the page shows; valid for the cells the frame maps (IsMapped).
    std::unordered_map<uint32_t, cJQClothingListing::tEntry> mCells;
    uint32_t mChosenPart = 0;
    uint32_t mChosenCategory = 0;
};

} // namespace nPendra
