/*
 * Converts bin information records and fragments to and from string-keyed property sets. When a
 * record is filled in, its resource keys become positions in a key list and its bin type becomes a
 * word. Reading reverses this, so it needs the key list that was built along with the set. It also
 * accepts an older form in which the key's numbers stand in the set itself. Properties that are
 * absent leave their fields as they were, except for the bin type.
 */
#include "family/charcore/outfits/QVBinInfo.h"

#include <cstring>
#include <string>

#include "family/charcore/outfits/QVOutfitHelpers.h"
#include "family/charcore/outfits/internal/QVRecordProperties.h"

namespace nQVMKRCore {

using namespace nRecordProperties;

namespace {

struct tBinTypeWord {
    uint32_t binType;
    const char* word;
};

// Serves both directions of the lookup, so each word and each value may appear only once: the
// first match wins. Changing a word here makes sets already written with it read back as type 0.
constexpr tBinTypeWord kBinTypeWords[] = {
    {kBITypeNone, "none"},
    {kBITypeGameKivo, "gamekivo"},
    {kBITypeGameHead, "gamehead"},
    {kBITypeToolKivo, "toolkivo"},
    {kBITypeGenetics, "genetics"},
    {kBITypeCosmetics, "cosmetics"},
    {kBITypeArchetype, "archetype"},
    {kBITypeModifier, "modifier"},
    {kBITypeClothing, "clothing"},
    {kBITypeCollection, "collection"},
    {kBITypeGameNPCKivo, "gamenpckivo"},
    {kBITypeCommunityLotCollection, "communitylotcollection"},
    {kBITypeToolModifier, "toolmodifier"},
};

// A key in the older form: three numbers under the prefix's names. Parts that are absent stay 0.
cVXPersistResourceKey OlderKey(const cIVXPropertySetString& set, const char* prefix) {
    cVXPersistResourceKey key;
    ReadPersistenceKeyFromPropertySet(key, prefix, set);
    return key;
}

// The older form of a key is marked by its type number.
bool HasOlderKey(const cIVXPropertySetString& set, const char* prefix) {
    // For the prefix "icon" the property looked for is "iconrestypeid".
    return set.HasValue(tKey((std::string(prefix) + "restypeid").c_str()));
}

// A key by its list position: needs a list, the property and a position below the list's size.
void ReadKeyAt(const cIVXPropertySetString& set, const char* name, const tResourceKeyList* keys,
               cVXPersistResourceKey& key) {
    // On a miss the key keeps its value, which lets a key read earlier from the older form
    // survive. With two keys in the list, positions 0 and 1 are taken and 2 is ignored.
    uint32_t position = 0;
    if (keys != nullptr && GetUint32(set, name, position) && position < keys->size()) {
        key = (*keys)[position];
    }
}

// Creator, sort index and string index, read alike by bins and fragments.
template <typename Record> void ReadCommonFields(const cIVXPropertySetString& set, Record& record) {
    // A template because the two record interfaces each declare these setters separately.
    cQVLID creator;
    if (GetId(set, "creatorid", creator)) {
        record.SetCreatorId(creator);
    }
    uint32_t number = 0;
    if (GetUint32(set, "sortindex", number)) {
        record.SetSortIndex(number);
    }
    if (GetUint32(set, "stringindex", number)) {
        // Only the low 16 bits are kept: 65537 becomes 1.
        record.SetStringIndex(uint16_t(number));
    }
}

} // namespace

const char* BinTypeWord(uint32_t binType) {
    // The whole value is compared, not single bits: 0x0003 gives "none" although 0x0001 and 0x0002
    // both have words, and so reads back as 0.
    for (const tBinTypeWord& entry : kBinTypeWords) {
        if (entry.binType == binType) {
            return entry.word;
        }
    }
    return "none";
}

uint32_t BinTypeFromWord(const char* word) {
    // strcmp must not be given null, and the caller passes on the result of GetText unchecked.
    if (word == nullptr) {
        return kBITypeNone;
    }
    for (const tBinTypeWord& entry : kBinTypeWords) {
        if (std::strcmp(entry.word, word) == 0) {
            return entry.binType;
        }
    }
    return kBITypeNone;
}

// ---- bin information ----

void cQVBinInfo::FillProperties(cIVXPropertySetString& set, tResourceKeyList* keys) const {
    cQVKeyIndex index(keys);
    PutText(set, "type", BinTypeWord(mBinType));
    // The order of the IndexOf calls fixes the order in which missing keys are appended. Starting
    // from an empty list, the icon gets 0 and a different string set key gets 1.
    PutUint32(set, "iconidx", index.IndexOf(mIconKey));
    PutUint32(set, "stringsetidx", index.IndexOf(mStringSetKey));
    PutId(set, "creatorid", mCreatorId);
    PutUint32(set, "sortindex", mSortIndex);
    PutUint32(set, "flags", mFlags);
    PutUint32(set, "stringindex", mStringIndex);
}

void cQVBinInfo::ReadProperties(const cIVXPropertySetString& set, const tResourceKeyList* keys) {
    // Assigned without a presence check, so a set without a known type word resets the bin type.
    mBinType = BinTypeFromWord(GetText(set, "type"));
    if (HasOlderKey(set, "icon")) {
        mIconKey = OlderKey(set, "icon");
    }
    if (HasOlderKey(set, "stringset")) {
        mStringSetKey = OlderKey(set, "stringset");
    }
    // Must follow the older form, as a valid position overwrites what that left.
    ReadKeyAt(set, "iconidx", keys, mIconKey);
    ReadKeyAt(set, "stringsetidx", keys, mStringSetKey);
    ReadCommonFields(set, *this);
    uint32_t flags = 0;
    if (GetUint32(set, "flags", flags)) {
        mFlags = flags;
    }
}

// ---- fragment ----

void cQVKivoFragment::FillProperties(cIVXPropertySetString& set, tResourceKeyList* keys) const {
    cQVKeyIndex index(keys);
    const uint32_t icon = index.IndexOf(mIconKey);
    const uint32_t stringSet = index.IndexOf(mStringSetKey);
    const uint32_t bin = index.IndexOf(mBinKey);
    const uint32_t object = index.IndexOf(mObjectKey);
    PutUint32(set, "iconidx", icon);
    PutUint32(set, "stringsetidx", stringSet);
    PutUint32(set, "binidx", bin);
    PutUint32(set, "objectidx", object);
    PutId(set, "creatorid", mCreatorId);
    PutUint32(set, "sortindex", mSortIndex);
    PutUint32(set, "stringindex", mStringIndex);
}

void cQVKivoFragment::ReadProperties(const cIVXPropertySetString& set, const tResourceKeyList* keys) {
    // Pairs the two property names of each key with the member they fill, so that both passes
    // below treat all four keys alike.
    const struct {
        const char* prefix;
        const char* positionName;
        cVXPersistResourceKey* field;
    } sources[] = {{"icon", "iconidx", &mIconKey},
                   {"stringset", "stringsetidx", &mStringSetKey},
                   {"bin", "binidx", &mBinKey},
                   {"object", "objectidx", &mObjectKey}};
    for (const auto& source : sources) {
        if (HasOlderKey(set, source.prefix)) {
            *source.field = OlderKey(set, source.prefix);
        }
    }
    // The positions come second, so that they win over the older form.
    for (const auto& source : sources) {
        ReadKeyAt(set, source.positionName, keys, *source.field);
    }
    ReadCommonFields(set, *this);
}

// ---- class factory pairs ----

cIVXUnknown* VXCOM_nQVMKRCore_CreatecQVBinInfo() {
    return static_cast<cIQVBinInfo*>(new cQVBinInfo());
}

uint32_t VXCOM_nQVMKRCore_cQVBinInfoCLSID() {
    return cQVBinInfo::kCLSID;
}

cIVXUnknown* VXCOM_nQVMKRCore_CreatecQVKivoFragment() {
    return static_cast<cIQVKivoFragment*>(new cQVKivoFragment());
}

uint32_t VXCOM_nQVMKRCore_cQVKivoFragmentCLSID() {
    return cQVKivoFragment::kCLSID;
}

} // namespace nQVMKRCore
