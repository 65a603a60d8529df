#include "family/charcore/outfits/QVKivoOutfitData.h"

#include <algorithm>
#include <utility>

#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/skins/QVSkinCatalog.h"

namespace nQVMKRCore {

namespace {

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
    return cQVCharacterRecord::QueryInterface(iid, out);
}

bool cQVKivoOutfitData::SetKey(const cVXPersistResourceKey& key) {
    cQVCharacterRecord::SetKey(key);
    SetSourceNamespace(SourceNamespaceOf(key.group));
    return true;
}

bool cQVKivoOutfitData::SetGroup(uint32_t group) {
    cQVCharacterRecord::SetGroup(group);
    SetSourceNamespace(SourceNamespaceOf(group));
    return true;
}

void cQVKivoOutfitData::SetSkinColor(const cQVLID& id) {
    if (id == mSkinColor) {
        return;
    }
    mSkinColor = id;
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
    ForEachCategory(category, [&](uint16_t value) { ListFor(EntryKey(part, value)).push_back(key); });
}

void cQVKivoOutfitData::AddOverrideEntry(uint16_t part, uint16_t category, const cVXPersistResourceKey& key) {
    ForEachCategory(category, [&](uint16_t value) { ListFor(OverrideEntryKey(part, value)).push_back(key); });
}

const tResourceKeyList* cQVKivoOutfitData::GetEntryList(uint16_t part, uint16_t category) const {
    const uint32_t entryKey = EntryKey(part, category);
    auto place = std::lower_bound(mEntryKeys.begin(), mEntryKeys.end(), entryKey);
    if (place == mEntryKeys.end() || *place != entryKey) {
        return nullptr;
    }
    return &mEntryLists[size_t(place - mEntryKeys.begin())];
}

void cQVKivoOutfitData::RemoveList(uint32_t entryKey) {
    auto place = std::lower_bound(mEntryKeys.begin(), mEntryKeys.end(), entryKey);
    if (place != mEntryKeys.end() && *place == entryKey) {
        mEntryLists.erase(mEntryLists.begin() + (place - mEntryKeys.begin()));
        mEntryKeys.erase(place);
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
}

tResourceKeyList& cQVKivoOutfitData::ListFor(uint32_t entryKey) {
    auto place = std::lower_bound(mEntryKeys.begin(), mEntryKeys.end(), entryKey);
    const ptrdiff_t position = place - mEntryKeys.begin();
    if (place == mEntryKeys.end() || *place != entryKey) {
        mEntryKeys.insert(place, entryKey);
        mEntryLists.emplace(mEntryLists.begin() + position);
    }
    return mEntryLists[size_t(position)];
}

void cQVKivoOutfitData::SetEntryList(uint32_t entryKey, tResourceKeyList keys) {
    ListFor(entryKey) = std::move(keys);
}

// ---- skeletons, shapes and faces ----

void cQVKivoOutfitData::CreateEmptySkeleton(nVXSceneGraph::cICompositionTreeNode** out) {
    if (out != nullptr) {
        *out = nullptr;
    }
}

// ---- class factory pair ----

cIVXUnknown* VXCOM_nQVMKRCore_CreatecQVKivoOutfitData() {
    return static_cast<cIQVKivoOutfitData*>(new cQVKivoOutfitData());
}

uint32_t VXCOM_nQVMKRCore_cQVKivoOutfitDataCLSID() {
    return cQVKivoOutfitData::kCLSID;
}

} // namespace nQVMKRCore
