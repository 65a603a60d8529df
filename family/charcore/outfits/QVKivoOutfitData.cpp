/*
 * Stores an outfit record's resource keys in lists, one for each pair of part and category, with
 * override lists under keys of their own. mEntryKeys is sorted and free of duplicates, and
 * mEntryLists runs parallel to it by position. Changes find their place by binary search and, when
 * a list comes or goes, rebuild the hash table mSlots; GetEntryList reads through that table.
 * Adding and clearing pass through ForEachCategory, which turns one category argument into the
 * catalog's single values, so they do nothing without a catalog.
 */
#include "family/charcore/outfits/QVKivoOutfitData.h"

#include <algorithm>
#include <utility>

#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/skins/QVSkinCatalog.h"

namespace nQVMKRCore {

namespace {

// The position of the first entry key not below `key`, where a new list goes. The steps do not branch on
// the comparisons.
size_t LowerBound(const std::vector<uint32_t>& keys, uint32_t key) {
    size_t count = keys.size();
    // The last line reads *base, which needs at least one key.
    if (count == 0) {
        return 0;
    }
    const uint32_t* base = keys.data();
    // For keys {2, 5, 9} and key 6, the first step moves base to 5 and leaves 2 to search, the
    // second stays because 9 is not below 6, and the final comparison adds 1, giving position 2.
    while (count > 1) {
        const size_t half = count / 2;
        base = base[half] < key ? base + half : base;
        count -= half;
    }
    return size_t(base - keys.data()) + (*base < key ? 1 : 0);
}

// Fibonacci hashing: the high bits of the product select the slot.
size_t SlotOf(uint32_t entryKey, uint32_t shift) {
    // The shift is 32 minus the table's bit count: with 16 slots it is 28, which leaves 0 to 15.
    // For an empty table it would be 32, an undefined shift, so FindList checks for that first.
    return size_t((entryKey * 0x9E3779B1u) >> shift);
}

uint32_t SourceNamespaceOf(uint32_t group) {
    return group != 0 ? group : cIQVKivoOutfitData::kDefaultSourceNamespace;
}

} // namespace

cQVKivoOutfitData::cQVKivoOutfitData() {
    SetSourceNamespace(kDefaultSourceNamespace);
}

bool cQVKivoOutfitData::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == kImplementationID) {
        *out = this;
        return true;
    }
    return cQVRecordResource::QueryInterface(iid, out);
}

bool cQVKivoOutfitData::SetKey(const cVXPersistResourceKey& key) {
    cQVRecordResource::SetKey(key);
    // The source namespace follows the group, with the default standing in for group 0. SetGroup
    // does the same, so the two stay in step whichever is called.
    SetSourceNamespace(SourceNamespaceOf(key.group));
    return true;
}

bool cQVKivoOutfitData::SetGroup(uint32_t group) {
    cQVRecordResource::SetGroup(group);
    SetSourceNamespace(SourceNamespaceOf(group));
    return true;
}

void cQVKivoOutfitData::SetSkinColor(const cQVLID& id) {
    // The skin cache is dropped only when the colour really changes; setting the same one again
    // keeps it.
    if (id == mSkinColor) {
        return;
    }
    mSkinColor = id;
    mSkinCache.clear();
}

// ---- entry lists ----

template <typename Apply> void cQVKivoOutfitData::ForEachCategory(uint16_t category, Apply&& apply) {
    cIQVSkinCatalog* catalog = OutfitSkinCatalog();
    if (catalog == nullptr) {
        return;
    }
    // The values are asked for first: that sets up a catalog not used yet, whose mask is 0 until then.
    // They are copied, since the operations applied may reach the catalog again.
    const std::vector<uint32_t> values = catalog->GetCategoryValues();
    const uint16_t masked = uint16_t(category & catalog->GetValidCategoryMask());
    // An exact value is applied once, before any bits are compared, so a catalog value made of
    // several bits does not spread to others that overlap it. With values 1, 2 and 4 and a mask of
    // 7, category 2 reaches only 2, category 6 reaches 2 and 4, and category 8 is masked to 0 and
    // reaches none.
    if (std::find(values.begin(), values.end(), masked) != values.end()) {
        apply(masked);
        return;
    }
    for (uint32_t value : values) {
        if ((value & masked) != 0) {
            apply(uint16_t(value));
        }
    }
}

void cQVKivoOutfitData::AddEntry(uint16_t part, uint16_t category, const cVXPersistResourceKey& key) {
    // The key is appended without a check for duplicates, and a combined category puts a copy in
    // each list it covers.
    ForEachCategory(category, [&](uint16_t value) { ListFor(EntryKey(part, value)).push_back(key); });
}

void cQVKivoOutfitData::AddOverrideEntry(uint16_t part, uint16_t category, const cVXPersistResourceKey& key) {
    ForEachCategory(category, [&](uint16_t value) { ListFor(OverrideEntryKey(part, value)).push_back(key); });
}

const tResourceKeyList* cQVKivoOutfitData::GetEntryList(uint16_t part, uint16_t category) const {
    const size_t position = FindList(EntryKey(part, category));
    // Points into mEntryLists, so adding or removing a list can invalidate it. Callers that change
    // the record while reading have to copy the list first.
    return position < mEntryLists.size() ? &mEntryLists[position] : nullptr;
}

size_t cQVKivoOutfitData::FindList(uint32_t entryKey) const {
    if (mSlots.empty()) {
        return mEntryKeys.size();
    }
    const size_t mask = mSlots.size() - 1;
    // Probes slot by slot and wraps at the end. The search ends because IndexLists leaves more
    // than half of the slots empty. A slot holds the position plus 1, so that 0 can mean empty,
    // and a missing key gives mEntryKeys.size().
    for (size_t slot = SlotOf(entryKey, mSlotShift);; slot = (slot + 1) & mask) {
        const uint32_t held = mSlots[slot];
        if (held == 0) {
            return mEntryKeys.size();
        }
        if (mEntryKeys[held - 1] == entryKey) {
            return held - 1;
        }
    }
}

void cQVKivoOutfitData::IndexLists() {
    if (mEntryKeys.empty()) {
        mSlots.clear();
        mSlotShift = 32;
        return;
    }
    uint32_t bits = 4;
    // Keeps at least 2n + 2 slots for n lists, in a power of two so that the mask works: 7 lists
    // fit in 16 slots, 8 need 18 and get 32.
    while ((size_t(1) << bits) < mEntryKeys.size() * 2 + 2) {
        ++bits;
    }
    mSlots.assign(size_t(1) << bits, 0);
    mSlotShift = 32 - bits;
    const size_t mask = mSlots.size() - 1;
    // Rebuilt in full because inserting or erasing a list shifts the positions of all those after
    // it.
    for (size_t position = 0; position < mEntryKeys.size(); ++position) {
        size_t slot = SlotOf(mEntryKeys[position], mSlotShift);
        while (mSlots[slot] != 0) {
            slot = (slot + 1) & mask;
        }
        mSlots[slot] = uint32_t(position + 1);
    }
}

void cQVKivoOutfitData::RemoveList(uint32_t entryKey) {
    const size_t position = LowerBound(mEntryKeys, entryKey);
    if (position < mEntryKeys.size() && mEntryKeys[position] == entryKey) {
        // Both vectors lose the same position, and the table is rebuilt at once because its
        // positions are out of date.
        mEntryLists.erase(mEntryLists.begin() + ptrdiff_t(position));
        mEntryKeys.erase(mEntryKeys.begin() + ptrdiff_t(position));
        IndexLists();
    }
}

void cQVKivoOutfitData::ClearEntries(uint16_t part, uint16_t category) {
    ForEachCategory(category, [&](uint16_t value) { RemoveList(EntryKey(part, value)); });
}

void cQVKivoOutfitData::ClearOverrideEntries(uint16_t part, uint16_t category) {
    ForEachCategory(category, [&](uint16_t value) { RemoveList(OverrideEntryKey(part, value)); });
}

void cQVKivoOutfitData::ClearAllEntries() {
    mEntryKeys.clear();
    mEntryLists.clear();
    // Empties the table too; otherwise FindList would follow old positions into the cleared
    // vectors.
    IndexLists();
}

tResourceKeyList& cQVKivoOutfitData::ListFor(uint32_t entryKey) {
    const size_t position = LowerBound(mEntryKeys, entryKey);
    // A missing list is created empty in its sorted place. The reference returned holds only until
    // the next list is added or removed.
    if (position == mEntryKeys.size() || mEntryKeys[position] != entryKey) {
        mEntryKeys.insert(mEntryKeys.begin() + ptrdiff_t(position), entryKey);
        mEntryLists.emplace(mEntryLists.begin() + ptrdiff_t(position));
        IndexLists();
    }
    return mEntryLists[position];
}

void cQVKivoOutfitData::SetEntryList(uint32_t entryKey, tResourceKeyList keys) {
    ListFor(entryKey) = std::move(keys);
}

void cQVKivoOutfitData::SetEntryLists(std::vector<std::pair<uint32_t, tResourceKeyList>> lists) {
    if (lists.empty()) {
        return;
    }
    // Sorted by entry key with the order of equal keys kept, so the last of a run is the one that wins;
    // then merged with the lists held, so that a record of many lists costs no more than sorting them.
    std::stable_sort(lists.begin(), lists.end(),
                     [](const auto& left, const auto& right) { return left.first < right.first; });
    std::vector<uint32_t> keys;
    std::vector<tResourceKeyList> entryLists;
    keys.reserve(mEntryKeys.size() + lists.size());
    entryLists.reserve(mEntryKeys.size() + lists.size());
    size_t held = 0;
    for (size_t i = 0; i < lists.size(); ++i) {
        const uint32_t entryKey = lists[i].first;
        // Only the last of a run of equal keys gets past this. With lists held for 1 and 3, and 3,
        // 2, 3 passed in, the result is 1, 2 and 3, the last holding the final list given.
        if (i + 1 < lists.size() && lists[i + 1].first == entryKey) {
            continue;
        }
        for (; held < mEntryKeys.size() && mEntryKeys[held] < entryKey; ++held) {
            keys.push_back(mEntryKeys[held]);
            entryLists.push_back(std::move(mEntryLists[held]));
        }
        // The held list for this key is passed over without being moved, so the new one replaces
        // it.
        if (held < mEntryKeys.size() && mEntryKeys[held] == entryKey) {
            ++held;
        }
        keys.push_back(entryKey);
        entryLists.push_back(std::move(lists[i].second));
    }
    for (; held < mEntryKeys.size(); ++held) {
        keys.push_back(mEntryKeys[held]);
        entryLists.push_back(std::move(mEntryLists[held]));
    }
    mEntryKeys = std::move(keys);
    mEntryLists = std::move(entryLists);
    // One rebuild serves the whole batch, where ListFor would do one for each new list.
    IndexLists();
}

// ---- class factory pair ----

cIVXUnknown* VXCOM_nQVMKRCore_CreatecQVKivoOutfitData() {
    // Cast by way of the same interface as in cQVBinInfoFactory::CreateInstance, but without
    // setting a resource type.
    return static_cast<cIQVKivoOutfitData*>(new cQVKivoOutfitData());
}

uint32_t VXCOM_nQVMKRCore_cQVKivoOutfitDataCLSID() {
    return cQVKivoOutfitData::kCLSID;
}

} // namespace nQVMKRCore
