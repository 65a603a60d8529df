#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "app/editor/JQClothingListing.h"
#include "app/editor/JQTaskPanel.h"

namespace nPendra {

// The clothing panel of modes 40 and 44 to 48 (interface 0x8D238B36): six category buttons, three outfit-part
// buttons and a paged strip of the clothing that fits the preview character, category and part
// (cJQClothingListing, the panel's variant). The items the character wears in the shown category are
// pressed; a click on another dresses it through one cJQActionChangeClothing, and a worn user-made item can
// be deleted with its package. Thumbnails are queued and drawn one every second Paint. Main thread only.
class cJQUICreateKivoTaskClothing final : public cJQTaskPanel {
public:
    static constexpr uint32_t kIID = 0x8D238B36;
    static constexpr uint32_t kStepButton = 0x4105;
    static constexpr uint32_t kDeleteButton = 0x4B05;
    static constexpr uint32_t kGrid = 0x4B01;

    cJQUICreateKivoTaskClothing();
    ~cJQUICreateKivoTaskClothing() override;
    // Drops every kept list, then lists and shows the page again.
    virtual void ResetCache();

    static cIJQUICreateKivoTask* Make() { return new cJQUICreateKivoTaskClothing(); }

    bool OnCommand(cIJQUICreateKivo* editor, uint32_t type, uint32_t data) override;
    // With the preview's age, gender and active category and the selected part those of the listing, only
    // the pressed states and the delete button are refreshed; otherwise the list and page are made again.
    void OnChange(cIJQUICreateKivo* editor) override;

    // The button states of the category and part choice: 1 to 9 (1 and 2 "Casual1" full body, 3 top, 4
    // bottom, 5 to 9 "Formal", "Swim", "Sleep", "Underwear", "Gym" full body only); any other changes
    // nothing.
    void SetUIState(uint32_t state);

    cJQClothingListing& Listing() { return mListing; }
    uint32_t Category() const { return mListing.Category(); }
    uint32_t Outfit() const { return mListing.Outfit(); }
    // Whether the cell of the button id shows an item the character wears in the shown category.
    bool IsOutfitOn(uint32_t id) const;
    // The entry shown in the cell of the button id; null for none.
    nQVMKRCore::cIQVSkinEntry* CellEntry(uint32_t id) const;

protected:
    uint32_t OwnIID() const override { return kIID; }
    void Prepare() override;
    // Nothing is shown while no category or no part is chosen.
    std::size_t EntryCount() const override;
    // The lists are kept: a listing fills only a missing one.
    void ClearEntries() override {}
    void ListEntries() override { mListing.GetClothingEntries(); }
    void ShowEntry(std::size_t position, cIVXWin* button) override;

private:
    void OnCell(cIJQUICreateKivo* editor, uint32_t id);
    void OnDelete(cIJQUICreateKivo* editor);
    void RefreshPressed();
    void Relist();

    // The listing is asked for its list through a const panel (EntryCount).
    mutable cJQClothingListing mListing{cJQClothingListing::eVariant::kPanel};
    // The entry each cell of the page shows; valid for the cells the task mechanics map (FindCell).
    std::unordered_map<uint32_t, cJQClothingListing::tEntry> mCells;
};

} // namespace nPendra
