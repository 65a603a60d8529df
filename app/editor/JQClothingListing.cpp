/*
 * Finds and caches the clothing entries for an age, gender, part and category. GetClothingEntries
 * takes age and gender from the controller's preview, adjusts the buttons to the age, reads the
 * choice from the pressed buttons, and calls Fill only when the cached list for that combination
 * is empty. The panel and picker variants differ in where fragments come from, how strictly they
 * are filtered and what counts as worn. SetChoiceState and StateOfButton translate between buttons
 * and nine numbered states, counted from 1.
 */
#include "app/editor/JQClothingListing.h"

#include <unordered_set>

#include "app/core/JQUIController.h"
#include "app/editor/JQUISelectParts.h"
#include "app/projects/support/JQBusyCursor.h"
#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVPersistSystem.h"
#include "framework/VXFrameWork.h"

namespace nPendra {

namespace {

// Ages and genders are single bits, so Fill can test them against an entry's masks.
constexpr uint32_t kToddler = 1;
constexpr uint32_t kChild = 2;
constexpr uint32_t kFemale = 1;
constexpr uint32_t kFrameWindow = 0x4300;
constexpr uint32_t kClothingArea = 0x4B00;
constexpr uint32_t kCasualButton = 0x4241;
constexpr uint32_t kFormalButton = 0x4242;
constexpr uint32_t kSwimButton = 0x4243;
constexpr uint32_t kSleepButton = 0x4244;
constexpr uint32_t kUnderwearButton = 0x4245;
constexpr uint32_t kGymButton = 0x4246;
constexpr uint32_t kTopButton = 0x4B07;
constexpr uint32_t kBottomButton = 0x4B08;
constexpr uint32_t kFullBodyButton = 0x4B09;

// Each multiplication carries the earlier fields forward before the next is mixed in, so keys with
// group and instance exchanged hash differently in general. The last step folds high bits into the
// low ones.
struct tKeyHash {
    std::size_t operator()(const cVXPersistResourceKey& key) const {
        uint64_t hash = key.type;
        hash = hash * 0x9E3779B97F4A7C15ull ^ key.group;
        hash = hash * 0x9E3779B97F4A7C15ull ^ key.instance;
        hash = hash * 0x9E3779B97F4A7C15ull ^ key.resource;
        return std::size_t(hash ^ (hash >> 29));
    }
};

// A state of the category and part choice: the pressed category button, the pressed part button, and
// whether top and bottom are offered.
struct tChoiceState {
    uint32_t category;
    uint32_t part;
    bool separates;
};

// Indexed by state minus one: state 5 is kStates[4], formal with the full-body button pressed and
// no separate parts. States 1 and 2 press the same buttons.
constexpr tChoiceState kStates[9] = {
    {kCasualButton, kFullBodyButton, true},  {kCasualButton, kFullBodyButton, true},
    {kCasualButton, kTopButton, true},       {kCasualButton, kBottomButton, true},
    {kFormalButton, kFullBodyButton, false}, {kSwimButton, kFullBodyButton, false},
    {kSleepButton, kFullBodyButton, false},  {kUnderwearButton, kFullBodyButton, false},
    {kGymButton, kFullBodyButton, false},
};

// The state a category button selects, and the full-body state of the pressed category in the order the
// part button reads them.
struct tCategoryState {
    uint32_t button;
    uint32_t state;
    uint32_t fullBodyState;
};
// Casual is the one category whose two states differ: its own button selects 1, the full-body
// button 2.
constexpr tCategoryState kCategoryStates[6] = {{kCasualButton, 1, 2},    {kFormalButton, 5, 5},
                                               {kSleepButton, 7, 7},     {kSwimButton, 6, 6},
                                               {kUnderwearButton, 8, 8}, {kGymButton, 9, 9}};

// Zero shares nothing, not even with zero, so a filter that treats 0 as "no restriction" has to
// test for it separately.
bool Shares(uint32_t left, uint32_t right) {
    return (left & right) != 0;
}

bool Holds(const nQVMKRCore::tResourceKeyList* keys, const cVXPersistResourceKey& key) {
    if (keys == nullptr) {
        return false;
    }
    for (const cVXPersistResourceKey& held : *keys) {
        if (held == key) {
            return true;
        }
    }
    return false;
}

} // namespace

// The first pressed button in the order of kCategories decides; 0 means that none is pressed or
// that there are no parts.
uint32_t cJQClothingListing::Category() const {
    if (mParts == nullptr) {
        return 0;
    }
    for (const tChoice& choice : kCategories) {
        if (mParts->IsOn(choice.button)) {
            return choice.value;
        }
    }
    return 0;
}

uint32_t cJQClothingListing::Outfit() const {
    if (mParts == nullptr) {
        return 0;
    }
    for (const tChoice& choice : kOutfits) {
        if (mParts->IsOn(choice.button)) {
            return choice.value;
        }
    }
    return 0;
}

// Ages 1, 2, 4, 8 and 16 map to 0 to 4, and female adds 5, so age 8 and female give 3 + 5 = 8. Any
// other age, such as the 0 used without a preview, falls to index 0 of its half.
std::size_t cJQClothingListing::ListIndex(uint32_t age, uint32_t gender) {
    std::size_t index = 0;
    switch (age) {
    case 2:
        index = 1;
        break;
    case 4:
        index = 2;
        break;
    case 8:
        index = 3;
        break;
    case 16:
        index = 4;
        break;
    default:
        break;
    }
    return gender == kFemale ? index + 5 : index;
}

// The reference leads into the cache itself, so what Fill appends through it is still there on the
// next request.
cJQClothingListing::tEntryList& cJQClothingListing::GetEntryList(uint32_t age, uint32_t gender,
                                                                 uint32_t outfit, uint32_t category) {
    return mLists[ListIndex(age, gender)][ListKey(outfit, category)];
}

// Looks the list up for the present buttons and preview but does not fill it; GetClothingEntries
// does that.
cJQClothingListing::tEntryList& cJQClothingListing::CurrentEntryList() {
    nQVMKRCore::cIQVKivoOutfitData* preview =
        mController != nullptr ? mController->GetPreviewKivo() : nullptr;
    const uint32_t age = preview != nullptr ? preview->Age() : 0;
    const uint32_t gender = preview != nullptr ? preview->Gender() : 0;
    return GetEntryList(age, gender, Outfit(), Category());
}

// This helper and the three after it use mParts unchecked, so callers must make sure it is set. An
// id without a window or button is skipped.
void cJQClothingListing::SetEnabled(uint32_t id, bool enabled) const {
    if (cIVXWin* window = mParts->Window(id)) {
        window->SetFlag(cIVXWin::kWinFlagEnabled, enabled);
    }
}

void cJQClothingListing::Release(uint32_t id) const {
    if (cIVXWinBtn* button = mParts->Button(id)) {
        button->ToggleOff();
    }
}

void cJQClothingListing::Press(uint32_t id) const {
    if (cIVXWinBtn* button = mParts->Button(id)) {
        button->ToggleOn();
    }
}

void cJQClothingListing::Hide(uint32_t id) const {
    if (cIVXWin* window = mParts->Window(id)) {
        window->HideWindow();
    }
}

// Requires mParts. The hiding and the preview update at the end happen only if a pressed category
// button had to be released because the age does not offer it.
void cJQClothingListing::ApplyAgeRules(uint32_t age) {
    bool cleared = false;
    if (age == kToddler) {
        SetEnabled(kCasualButton, true);
        SetEnabled(kSwimButton, false);
        SetEnabled(kFormalButton, false);
        SetEnabled(kSleepButton, true);
        SetEnabled(kUnderwearButton, true);
        SetEnabled(kGymButton, false);
        // Disabling is not enough: Category() goes by the pressed state, so a button left pressed
        // would still select a category this age does not offer.
        if (mParts->IsOn(kSwimButton) || mParts->IsOn(kFormalButton) || mParts->IsOn(kGymButton)) {
            Release(kSwimButton);
            Release(kFormalButton);
            Release(kGymButton);
            cleared = true;
        }
    } else if (age == kChild) {
        for (uint32_t id : {kCasualButton, kSwimButton, kFormalButton, kSleepButton, kUnderwearButton}) {
            SetEnabled(id, true);
        }
        SetEnabled(kGymButton, false);
        if (mParts->IsOn(kGymButton)) {
            Release(kGymButton);
            cleared = true;
        }
    } else {
        for (const tChoice& choice : kCategories) {
            SetEnabled(choice.button, true);
        }
    }
    if (!cleared) {
        return;
    }
    // The two windows stay hidden until SetChoiceState shows them again for a new choice.
    Hide(kFrameWindow);
    Hide(kClothingArea);
    if (mVariant == eVariant::kPanel && mController != nullptr) {
        mController->UpdatePreviewKivo(int32_t(kCasual), false, false);
    }
}

// The age rules must run before the buttons are read, since they may release the pressed category.
// Without a preview, age and gender are 0 and the rules enable every category.
void cJQClothingListing::GetClothingEntries() {
    nQVMKRCore::cIQVKivoOutfitData* preview =
        mController != nullptr ? mController->GetPreviewKivo() : nullptr;
    const uint32_t age = preview != nullptr ? preview->Age() : 0;
    const uint32_t gender = preview != nullptr ? preview->Gender() : 0;
    if (mParts != nullptr) {
        ApplyAgeRules(age);
    }
    uint32_t outfit = Outfit();
    const uint32_t category = Category();
    if (mParts != nullptr && category == kCasual) {
        const bool separates = age != kToddler;
        SetEnabled(kTopButton, separates);
        SetEnabled(kBottomButton, separates);
        // Toddlers have no separate top and bottom, so a pressed one is exchanged for full body.
        // The local outfit was read before the exchange and has to follow it, or the wrong list
        // would be looked up.
        if (!separates && (outfit == kTop || outfit == kBottom)) {
            Release(kTopButton);
            Release(kBottomButton);
            Press(kFullBodyButton);
            outfit = kFullBody;
        }
    }
    tEntryList& list = GetEntryList(age, gender, outfit, category);
    // Paging starts over on every call, also when the list comes from the cache.
    mPageStart = 0;
    mLastShown = 0;
    if (mVariant == eVariant::kPanel) {
        mParameters = tParameters{age, gender, category, outfit};
    }
    // Emptiness is the only sign of an unfilled list, so a combination without any matching entry
    // is searched again on each call.
    if (list.empty()) {
        Fill(list, age, gender, outfit, category);
        mPageStart = 0;
        mLastShown = 0;
    }
}

// Returns with the list untouched if the framework, the catalog, the persistence system or, for
// the panel, the controller is missing. The list then stays empty and a later call tries again.
void cJQClothingListing::Fill(tEntryList& list, uint32_t age, uint32_t gender, uint32_t outfit,
                              uint32_t category) {
    cKJAutoRefCount<nQVMKRCore::cIQVBinCatalog> catalog;
    cIVXFrameWork* framework = KJGetFramework();
    if (framework == nullptr ||
        !framework->GetSystemService(nQVMKRCore::cQVBinCatalog::kServiceID, nQVMKRCore::cIQVBinCatalog::kIID,
                                     catalog.AsPPVoidParam()) ||
        catalog == nullptr) {
        return;
    }
    cIQVPersistSystem* persist = QV::PersistSystem();
    if (persist == nullptr || (mVariant == eVariant::kPanel && mController == nullptr)) {
        return;
    }
    // Held until the function returns, so it spans the whole search.
    const nSupport::cJQBusyCursor busy;
    // Counts searches that really start; the early returns above do not reach it.
    ++mFillings;
    const bool panel = mVariant == eVariant::kPanel;
    std::unordered_set<cVXPersistResourceKey, tKeyHash> listed;
    nQVMKRCore::tBinList bins;
    catalog->GetSortedBins(bins, kClothingBins);
    nQVMKRCore::tFragmentList fragments;
    for (const cKJAutoRefCount<nQVMKRCore::cIQVBinInfo>& bin : bins) {
        if (bin == nullptr) {
            continue;
        }
        // The panel asks the controller for the bin's fragments, the picker takes them sorted from
        // the catalog.
        if (panel) {
            fragments = mController->GetBinFragments(bin->GetKey());
        } else {
            catalog->GetSortedFragments(bin, fragments);
        }
        for (const cKJAutoRefCount<nQVMKRCore::cIQVKivoFragment>& fragment : fragments) {
            if (fragment == nullptr) {
                continue;
            }
            tEntry entry;
            if (!persist->GetResource(fragment->ObjectKey(), nQVMKRCore::cIQVSkinEntry::kIID,
                                      entry.AsPPVoidParam(), 0, nullptr) ||
                entry == nullptr) {
                continue;
            }
            nQVMKRCore::cIQVSkinEntryBase* base = entry->AsIQVSkinEntryBase();
            const uint32_t species = base->Species();
            const uint32_t parts = entry->Outfit();
            const uint32_t categories = entry->Category();
            // Age and gender are masks on the entry: one made for ages 4 and 8 holds 12 and fits
            // age 8, as 12 & 8 is not 0. A species of 0 passes as unrestricted, otherwise bit 0
            // must be set; bit 0 of the flags excludes the entry.
            const bool fits = Shares(base->Age(), age) && Shares(base->Gender(), gender) &&
                              (species == 0 || (species & 1) != 0) && (base->Flags() & 1) == 0;
            // For the panel, 0 on either side means no restriction, so with no part or category
            // pressed everything that fits is listed. The picker needs a common bit in both, so a
            // choice of 0 lists nothing.
            const bool wears = panel ? (outfit == 0 || parts == 0 || Shares(parts, outfit)) &&
                                           (category == 0 || categories == 0 || Shares(categories, category))
                                     : Shares(parts, outfit) && Shares(categories, category);
            if (!fits || !wears) {
                continue;
            }
            const cVXPersistResourceKey key = base->GetKey();
            // The first occurrence wins: bins in sort order, then fragments in theirs.
            if (!listed.insert(key).second) {
                continue;
            }
            // The map is shared by all lists, so a later fill that meets the same key replaces the
            // fragment stored for it.
            mFragments.insert_or_assign(key, fragment);
            // The move comes last because base was obtained from this entry and the key had to be
            // read through it first.
            list.push_back(std::move(entry));
        }
    }
}

// The picker compares keys with its one chosen entry. The panel looks in what the preview wears
// for the pressed part and category.
bool cJQClothingListing::IsOutfitOn(nQVMKRCore::cIQVSkinEntry* shown) const {
    if (shown == nullptr) {
        return false;
    }
    const cVXPersistResourceKey key = shown->AsIQVSkinEntryBase()->GetKey();
    if (mVariant == eVariant::kPicker) {
        return mChosen != nullptr && mChosen->AsIQVSkinEntryBase()->GetKey() == key;
    }
    nQVMKRCore::cIQVKivoOutfitData* preview =
        mController != nullptr ? mController->GetPreviewKivo() : nullptr;
    const uint32_t category = Category();
    // While another category than the preview's active one is pressed, nothing is marked as worn.
    if (preview == nullptr || category != preview->ActiveCategory()) {
        return false;
    }
    return Holds(preview->GetEntryList(uint16_t(Outfit()), uint16_t(category)), key);
}

void cJQClothingListing::SetChosen(nQVMKRCore::cIQVSkinEntry* chosen) {
    mChosen = chosen;
}

nQVMKRCore::cIQVSkinEntry* cJQClothingListing::Chosen() const {
    return mChosen;
}

// States outside 1 to 9 are ignored, which includes the 0 that StateOfButton returns for an
// unknown button.
void cJQClothingListing::SetChoiceState(uint32_t state) const {
    if (state < 1 || state > 9 || mParts == nullptr) {
        return;
    }
    for (uint32_t id : {kFrameWindow, kClothingArea}) {
        if (cIVXWin* window = mParts->Window(id)) {
            window->ShowWindow();
        }
    }
    const tChoiceState& chosen = kStates[state - 1];
    for (uint32_t id : {kTopButton, kBottomButton, kFullBodyButton}) {
        // Full body can be chosen in every state; top and bottom only where the state offers
        // separates.
        SetEnabled(id, chosen.separates || id == kFullBodyButton);
        id == chosen.part ? Press(id) : Release(id);
    }
    // Releases every category button except the chosen one, so Category() finds a single pressed
    // button afterwards.
    for (const tChoice& category : kCategories) {
        category.button == chosen.category ? Press(category.button) : Release(category.button);
    }
}

// Accepts the buttons StateOfButton can translate. Full body is among them even though its state
// is 0 while no category is pressed.
bool cJQClothingListing::IsChoiceButton(uint32_t id) {
    for (const tCategoryState& category : kCategoryStates) {
        if (category.button == id) {
            return true;
        }
    }
    return id == kTopButton || id == kBottomButton || id == kFullBodyButton;
}

uint32_t cJQClothingListing::StateOfButton(uint32_t id) const {
    if (id == kTopButton) {
        return 3;
    }
    if (id == kBottomButton) {
        return 4;
    }
    // The full-body button takes its state from the pressed category: with the sleep button on,
    // the loop reaches the sleep row and returns 7. With no category on, no row matches and the
    // result is 0.
    for (const tCategoryState& category : kCategoryStates) {
        if (id == kFullBodyButton && mParts != nullptr && mParts->IsOn(category.button)) {
            return category.fullBodyState;
        }
        if (id == category.button) {
            return category.state;
        }
    }
    return 0;
}

// Destroys the cached lists, so references from GetEntryList must not be kept across this call.
// The next GetClothingEntries searches again; mFragments keeps its contents.
void cJQClothingListing::ResetCache() {
    for (auto& lists : mLists) {
        lists.clear();
    }
}

} // namespace nPendra
