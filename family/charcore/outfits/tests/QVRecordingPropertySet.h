#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "family/charcore/skins/QVSkinEntry.h"
#include "text/VXPropertySet.h"

namespace nQVOutfitTest {

// A real property set that also notes the order in which values are set, and the size of a watched key
// list at each of them.
class RecordingPropertySet : public cVXPropertySetString {
public:
    explicit RecordingPropertySet(const nQVMKRCore::tResourceKeyList* watched = nullptr)
        : mWatched(watched) {}

    bool SetValue(const tKey& key, const cIVXAny& value) override {
        mOrder.emplace_back(key.c_str());
        mListSizes.push_back(mWatched != nullptr ? mWatched->size() : 0);
        return cVXPropertySetString::SetValue(key, value);
    }

    const std::vector<std::string>& Order() const { return mOrder; }
    const std::vector<size_t>& ListSizes() const { return mListSizes; }

private:
    const nQVMKRCore::tResourceKeyList* mWatched;
    std::vector<std::string> mOrder;
    std::vector<size_t> mListSizes;
};

} // namespace nQVOutfitTest
