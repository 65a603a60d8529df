#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <unordered_map>
#include <vector>

#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceKey.h"

namespace nPendra {

class cIJQUIController;
class cJQUISelectParts;

// The clothing of the game's bins that fits the preview character, as the clothing panel and the clothing
// picker list it: the category and outfit part read from the editor screen's toggle buttons, the categories
// the character's age may wear, and one list per age class, gender class, outfit part and category, built on
// first use and kept until ResetCache. Each owner holds one listing; the variant gives the owner's four
// differences (the panel takes the fragments from the controller's cache, lets entries with part or category
// 0 through, shows the preview in category 1 when the age rules clear the category and records the listing
// parameters; the picker reads the bin catalog, tests part and category strictly and does neither). Main
// thread only.
class cJQClothingListing {
public:
    enum class eVariant { kPanel, kPicker };

    using tEntry = cKJAutoRefCount<nQVMKRCore::cIQVSkinEntry>;
    using tEntryList = std::vector<tEntry>;
    using tFragmentMap = std::map<cVXPersistResourceKey, cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment>>;

    // The category buttons and their values, in the order the selected one is read.
    struct tChoice {
        uint32_t button;
        uint32_t value;
    };
    static constexpr tChoice kCategories[6] = {{0x4241, 1}, {0x4242, 32}, {0x4244, 16},
                                               {0x4243, 8}, {0x4245, 64}, {0x4246, 512}};
    static constexpr tChoice kOutfits[3] = {{0x4B07, 4}, {0x4B08, 16}, {0x4B09, 8}};
    static constexpr uint32_t kCasual = 1;
    static constexpr uint32_t kTop = 4;
    static constexpr uint32_t kFullBody = 8;
    static constexpr uint32_t kBottom = 16;
    static constexpr uint32_t kClothingBins = 0x80;
    static constexpr std::size_t kListCount = 10;

    explicit cJQClothingListing(eVariant variant) : mVariant(variant) {}

    // The owner's control record and UI controller (both borrowed; either may be null, which lists and reads
    // nothing). Set once the owner's Init has them.
    void Attach(const cJQUISelectParts* parts, cIJQUIController* controller) {
        mParts = parts;
        mController = controller;
    }
    eVariant Variant() const { return mVariant; }

    // The selected category and outfit part: the value of the first pressed button in reading order, 0 when
    // none is pressed.
    uint32_t Category() const;
    uint32_t Outfit() const;

    // The index of the age and gender among the ten lists, and the key of the part and category in it.
    static std::size_t ListIndex(uint32_t age, uint32_t gender);
    static uint32_t ListKey(uint32_t outfit, uint32_t category) { return outfit | (category << 8); }
    // The list for these values; a missing one is made empty.
    tEntryList& GetEntryList(uint32_t age, uint32_t gender, uint32_t outfit, uint32_t category);
    // GetEntryList for the preview character's age and gender and the selected part and category (age and
    // gender 0 without a preview character).
    tEntryList& CurrentEntryList();

    // Applies the age rules to the category and part buttons and makes sure the current list is filled
    // (under the busy cursor while it fills); the page start and last shown go to its first entry. A list
    // that comes out empty is filled again next time. Without the bin catalog or the persistence system the
    // list stays empty.
    void GetClothingEntries();

    // Whether the entry a cell shows is to be pressed. The panel: the selected category is the preview's
    // active one and the preview wears the entry for the selected part in it. The picker: the entry is the
    // chosen one (SetChosen). False for a null entry.
    bool IsOutfitOn(nQVMKRCore::cIQVSkinEntry* shown) const;
    // The picker's chosen entry (null for none); held.
    void SetChosen(nQVMKRCore::cIQVSkinEntry* chosen);
    nQVMKRCore::cIQVSkinEntry* Chosen() const;

    // The button states of the category and part choice, shared by both owners: 1 to 9 show the windows
    // 0x4300 and 0x4B00, press one category and one part button and release the others (1 and 2 "Casual1"
    // full body, 3 top, 4 bottom, 5 to 9 "Formal", "Swim", "Sleep", "Underwear", "Gym" full body only, top
    // and bottom disabled there); any other state changes nothing.
    void SetChoiceState(uint32_t state) const;
    // The thumbnail camera of an outfit part: 0 top, 1 bottom, 2 full body, 3 any other.
    static uint8_t ThumbnailCamera(uint32_t outfit) {
        return outfit == kTop ? 0 : outfit == kBottom ? 1 : outfit == kFullBody ? 2 : 3;
    }
    // Whether the id is one of the six category or three part buttons.
    static bool IsChoiceButton(uint32_t id);
    // The state a click on a choice button selects: a category button its own, top 3, bottom 4, full body
    // that of the pressed category (tested "Casual1", "Formal", "Sleep", "Swim", "Underwear", "Gym"); 0 for
    // full body with no category pressed and for any other id.
    uint32_t StateOfButton(uint32_t id) const;

    // Drops all ten lists (the fragment map stays).
    void ResetCache();

    // The fragment each listed entry was found through, by the entry's key; only grows.
    const tFragmentMap& Fragments() const { return mFragments; }
    // The owner's positions in the current list (indexes; a listing puts both at 0).
    std::size_t PageStart() const { return mPageStart; }
    std::size_t LastShown() const { return mLastShown; }
    void SetPageStart(std::size_t position) { mPageStart = position; }
    void SetLastShown(std::size_t position) { mLastShown = position; }

    // The panel's listing parameters: the values the current list was made for by the last listing.
    struct tParameters {
        uint32_t age = 0;
        uint32_t gender = 0;
        uint32_t category = 0;
        uint32_t outfit = 0;
        friend bool operator==(const tParameters&, const tParameters&) = default;
    };
    const tParameters& Parameters() const { return mParameters; }
    // How many times a list was filled (listings that walked the bins).
    uint32_t Fillings() const { return mFillings; }

private:
    void ApplyAgeRules(uint32_t age);
    void Fill(tEntryList& list, uint32_t age, uint32_t gender, uint32_t outfit, uint32_t category);
    void SetEnabled(uint32_t id, bool enabled) const;
    void Release(uint32_t id) const;
    void Press(uint32_t id) const;
    void Hide(uint32_t id) const;

    eVariant mVariant;
    const cJQUISelectParts* mParts = nullptr;
    cIJQUIController* mController = nullptr;
    std::array<std::unordered_map<uint32_t, tEntryList>, kListCount> mLists;
    tFragmentMap mFragments;
    tEntry mChosen;
    std::size_t mPageStart = 0;
    std::size_t mLastShown = 0;
    tParameters mParameters;
    uint32_t mFillings = 0;
};

} // namespace nPendra
