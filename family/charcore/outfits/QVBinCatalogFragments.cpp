#include "family/charcore/outfits/QVBinCatalog.h"

#include <algorithm>

#include "family/charcore/outfits/QVBinInfoFactory.h"
#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/common/QVPersistSystem.h"
#include "resdb/VXPersistResourceManager.h"
#include "text/KJVariant.h"

namespace nQVMKRCore {

namespace {

// The bin key the attribute cache holds for a fragment: true with the three words when the cached value
// is an array of exactly three unsigned 32-bit words. Any other value (left by another writer or a
// damaged cache) counts as absent, so that the fragment is loaded and the attribute written again.
bool CachedBinKey(cIQVPersistSystem& persist, const cVXPersistResourceKey& key, uint32_t (&words)[3]) {
    cKJAutoRefCount<cIVXVariant> value;
    if (!persist.GetCachedAttribute(cQVBinCatalog::kBinKeyAttribute, key, value.AsPPTypeParam()) ||
        value == nullptr) {
        return false;
    }
    if (value->GetType() != tagKJVariant::ArrayOf(tagKJVariant::kUint32) || value->GetCount() != 3) {
        return false;
    }
    const uint32_t* stored = static_cast<const cIVXVariant&>(*value).RefUint32();
    if (stored == nullptr) {
        return false;
    }
    std::copy(stored, stored + 3, words);
    return true;
}

} // namespace

void cQVBinCatalog::GetFragments(tFragmentList* fragments, cIQVBinInfo* bin) {
    if (fragments == nullptr) {
        return;
    }
    fragments->clear();
    CheckInit();
    cIQVPersistSystem* persist = OutfitPersistSystem();
    cIVXPersistResourceManager* manager =
        persist != nullptr ? persist->AsIVXPersistResourceManager() : nullptr;
    if (manager == nullptr) {
        return;
    }
    const cVXPersistResourceKey binKey = bin != nullptr ? bin->GetKey() : cVXPersistResourceKey();
    // Only the fragments' keys are listed: the segments hold as many key lists besides.
    cKJAutoRefCount<cFragmentFilter> filter(new cFragmentFilter());
    // A copy: loading may not change the list being walked.
    const std::vector<cKJAutoRefCount<cIVXPersistDBSegment>> segments = mSegments;
    cVXPersistResourceKeyList keys;
    for (const cKJAutoRefCount<cIVXPersistDBSegment>& segment : segments) {
        keys.clear();
        segment->GetResourceKeyList(&keys, filter);
        for (const cVXPersistResourceKey& key : keys) {
            bool cached = false;
            if (bin != nullptr) {
                uint32_t words[3] = {};
                if (CachedBinKey(*persist, key, words)) {
                    if (words[0] != binKey.type || words[1] != binKey.group || words[2] != binKey.instance ||
                        binKey.resource != 0) {
                        continue;
                    }
                    cached = true;
                }
            }
            cKJAutoRefCount<cIQVKivoFragment> fragment;
            if (!manager->GetResourceWithSegmentHint(key, cIQVKivoFragment::kIID, fragment.AsPPVoidParam(), 0,
                                                     nullptr, segment) ||
                fragment == nullptr) {
                continue;
            }
            if (bin != nullptr) {
                const cVXPersistResourceKey& fragmentBin = fragment->BinKey();
                if (!cached) {
                    const uint32_t words[3] = {fragmentBin.type, fragmentBin.group, fragmentBin.instance};
                    cKJVariant value;
                    value.RefUint32(words, 3);
                    persist->SetCachedAttribute(kBinKeyAttribute, key, value);
                }
                if (!(fragmentBin == binKey)) {
                    continue;
                }
            }
            fragments->push_back(fragment);
        }
    }
}

void cQVBinCatalog::GetSortedFragments(cIQVBinInfo* bin, tFragmentList& fragments) {
    GetFragments(&fragments, bin);
    if (!fragments.empty()) {
        std::sort(fragments.begin(), fragments.end(), SortFragmentsByIndex);
    }
}

} // namespace nQVMKRCore
