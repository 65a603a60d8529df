#include "family/charcore/outfits/QVKivoOutfitData.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/outfits/internal/QVRecordProperties.h"

namespace nQVMKRCore {

using namespace nRecordProperties;

namespace {

uint32_t ParseDecimal(const char* text) {
    return uint32_t(std::strtoull(text, nullptr, 10));
}

// The older form of a list element: "type:group:instance" in hexadecimal; parts after a missing ":" are 0.
cVXPersistResourceKey ParseOlderKey(const char* text) {
    cVXPersistResourceKey key;
    key.type = uint32_t(std::strtoull(text, nullptr, 16));
    const char* group = std::strchr(text, ':');
    if (group != nullptr) {
        key.group = uint32_t(std::strtoull(group + 1, nullptr, 16));
        const char* instance = std::strchr(group + 1, ':');
        if (instance != nullptr) {
            key.instance = uint32_t(std::strtoull(instance + 1, nullptr, 16));
        }
    }
    return key;
}

} // namespace

void cQVKivoOutfitData::FillProperties(cIVXPropertySetString& set, tResourceKeyList* keys) const {
    cQVKeyIndex index(keys);
    PutUint32(set, "age", mAge);
    PutUint32(set, "gender", mGender);
    PutUint32(set, "species", mSpecies);
    PutFloat32(set, "stretch", mStretch);
    PutId(set, "skincolor", mSkinColor);
    PutId(set, "haircolor", mHairColor);
    PutId(set, "eyecolor", mEyeColor);
    PutUint32(set, "skeletonkeyidx", index.IndexOf(mSkeletonKey));
    PutUint32(set, "fitness", mFitness);
    PutUint32(set, "validparts", mValidParts);
    PutUint32(set, "activecat", mActiveCategory);
    PutUint32(set, "listcnt", uint32_t(mEntryKeys.size()));
    for (size_t list = 0; list < mEntryKeys.size(); ++list) {
        const tResourceKeyList& entries = mEntryLists[list];
        // The names of the format, "ls%d", "lk%d" and "le%d_%d"; no count comes near the sign bit.
        const uint32_t i = uint32_t(list);
        PutText(set, cName("ls", i), cDecimal(uint32_t(entries.size())));
        PutText(set, cName("lk", i), cDecimal(mEntryKeys[list]));
        for (size_t j = 0; j < entries.size(); ++j) {
            PutUint32(set, cName("le", i, uint32_t(j)), index.IndexOf(entries[j]));
        }
    }
    PutId(set, "creatorid", mCreatorId);
}

void cQVKivoOutfitData::ReadProperties(const cIVXPropertySetString& set, const tResourceKeyList* keys) {
    uint32_t number = 0;
    float stretch = 0.0F;
    if (GetUint32(set, "age", number)) {
        SetAge(number);
    }
    if (GetUint32(set, "gender", number)) {
        SetGender(number);
    }
    if (GetUint32(set, "species", number)) {
        SetSpecies(number);
    }
    if (GetFloat32(set, "stretch", stretch)) {
        SetStretch(stretch);
    }
    if (GetUint32(set, "fitness", number)) {
        SetFitnessLevel(number);
    }
    if (GetUint32(set, "validparts", number)) {
        // Records from before the valid parts grew past eight bits mark everything set with 255.
        SetValidParts(number == 255 ? 0xFFFF : number);
    }
    cQVLID id;
    if (GetId(set, "skincolor", id)) {
        SetSkinColor(id);
    }
    if (GetId(set, "haircolor", id)) {
        SetHairColor(id);
    }
    if (GetId(set, "eyecolor", id)) {
        SetEyeColor(id);
    }

    // The older form names the skeleton by its numbers and its list elements by their texts; its
    // positions, if any, do not refer to a key list.
    const bool olderForm = set.HasValue(tKey("skeltype"));
    const struct {
        const char* name;
        uint32_t cVXPersistResourceKey::*part;
    } skeletonParts[] = {{"skeltype", &cVXPersistResourceKey::type},
                         {"skelgroup", &cVXPersistResourceKey::group},
                         {"skelinst", &cVXPersistResourceKey::instance}};
    for (const auto& part : skeletonParts) {
        if (GetUint32(set, part.name, number)) {
            cVXPersistResourceKey skeleton = SkeletonKey();
            skeleton.*part.part = number;
            SetSkeletonKey(skeleton);
        }
    }
    if (olderForm) {
        keys = nullptr;
    }
    if (keys != nullptr && GetUint32(set, "skeletonkeyidx", number) && number < keys->size()) {
        SetSkeletonKey((*keys)[number]);
    }
    if (GetUint32(set, "activecat", number)) {
        SetActiveCategory(uint16_t(number));
    }

    uint32_t listCount = 0;
    if (GetUint32(set, "listcnt", listCount)) {
        // Every list and element is a property of its own, so no true count exceeds the set's size; a
        // larger one would only make the loops below run on for nothing.
        const uint32_t properties = set.NumValues();
        listCount = std::min(listCount, properties);
        // A written list never lacks an element, but sizes may claim more than the set holds. Missing
        // elements are passed over up to the set's size in all; after that a list ends at its first
        // missing one, so the look-ups stay within a few times the set's size.
        uint32_t missesLeft = properties;
        std::vector<std::pair<uint32_t, tResourceKeyList>> lists;
        for (uint32_t i = 0; i < listCount; ++i) {
            const char* sizeText = GetText(set, cName("ls", i));
            const char* entryKeyText = GetText(set, cName("lk", i));
            if (sizeText == nullptr || entryKeyText == nullptr) {
                continue;
            }
            const uint32_t size = std::min(ParseDecimal(sizeText), properties);
            tResourceKeyList entries;
            for (uint32_t j = 0; j < size; ++j) {
                const cName element("le", i, j);
                bool present = false;
                if (keys != nullptr) {
                    uint32_t position = 0;
                    present = GetUint32(set, element, position);
                    if (present && position < keys->size()) {
                        entries.push_back((*keys)[position]);
                    }
                } else if (const char* text = GetText(set, element)) {
                    present = true;
                    entries.push_back(ParseOlderKey(text));
                }
                if (!present) {
                    if (missesLeft == 0) {
                        break;
                    }
                    --missesLeft;
                }
            }
            lists.emplace_back(ParseDecimal(entryKeyText), std::move(entries));
        }
        SetEntryLists(std::move(lists));
    }
    if (GetId(set, "creatorid", id)) {
        SetCreatorId(id);
    }
}

} // namespace nQVMKRCore
