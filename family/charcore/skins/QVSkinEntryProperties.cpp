/*
 * Moves the fields of the nine entry kinds to and from a property set, under fixed property names,
 * each FillProperties having a matching ReadProperties. The version of each kind runs the base
 * version first and then handles its own properties. Resource keys are written in two parts: the
 * key goes into a separate list and the set gets its position there, so set and list belong
 * together. Reading also takes an older form, in which the set itself holds the parts of the key.
 * In general a property that is absent or of another kind leaves its field as it was.
 */
#include "family/charcore/skins/QVSkinEntry.h"

#include <cstdio>
#include <initializer_list>
#include <string>

#include "family/common/QVPatternEntry.h"
#include "text/KJString.h"
#include "text/VXAny.h"

namespace nQVMKRCore {

namespace {

using tKey = tVXPropertyKeyStringTraits::tKey;

// Counts read from a record drive loops that build one override or grow the image list per position. No
// real entry comes near this many, so a forged count cannot exhaust memory.
constexpr uint32_t kMaxPositions = 4096;

// A key name made from a format with one decimal position.
class cPositionName {
public:
    cPositionName(const char* format, uint32_t position) {
        std::snprintf(mText, sizeof mText, format, position);
    }
    // The pointer leads into this object. A name made as a call argument lasts until the end of
    // that full expression, so it must not be kept for later.
    operator const char*() const { return mText; }

private:
    // The longest name made here, "override%uresourcekeyidx" with a position of ten digits, takes
    // 32 characters and the closing zero. A longer format would be cut short by snprintf, and two
    // positions could then share a name.
    char mText[48];
};

void PutUint32(cIVXPropertySetString& set, const char* key, uint32_t value) {
    set.SetValue(tKey(key), AnyUint32(value));
}

void PutFloat32(cIVXPropertySetString& set, const char* key, float value) {
    set.SetValue(tKey(key), AnyFloat32(value));
}

void PutText(cIVXPropertySetString& set, const char* key, const char* text) {
    set.SetValue(tKey(key), AnyString(text));
}

// Ids are kept as text, which GetId turns back with FromString. The temporary string lives until
// PutText has returned.
void PutId(cIVXPropertySetString& set, const char* key, const cQVLID& id) {
    PutText(set, key, id.ToString().c_str());
}

// The key's position in the list, appending it when it is not there yet; 0 with no list.
uint32_t KeyPosition(tResourceKeyList* keys, const cVXPersistResourceKey& key) {
    if (keys == nullptr) {
        return 0;
    }
    // Equal keys share one position. With the list A, B, asking for B gives 1 and leaves the list
    // alone; asking for C appends it and gives 2.
    for (size_t position = 0; position < keys->size(); ++position) {
        if ((*keys)[position] == key) {
            return uint32_t(position);
        }
    }
    keys->push_back(key);
    return uint32_t(keys->size() - 1);
}

void PutKey(cIVXPropertySetString& set, const char* name, tResourceKeyList* keys,
            const cVXPersistResourceKey& key) {
    PutUint32(set, name, KeyPosition(keys, key));
}

// A property with the right name but another kind counts as absent. The comparison of type ids is
// what makes the static_cast valid, so it must come first.
template <typename Kind> const Kind* Stored(const cIVXPropertySetString& set, const char* key) {
    const cIVXAny* value = set.Value(tKey(key));
    return value != nullptr && value->TypeID() == Kind::kTypeID ? static_cast<const Kind*>(value) : nullptr;
}

// The cast lets one function fill integer and enum fields alike. It checks no range; the stored
// number is taken as it is.
template <typename Field> void GetNumber(const cIVXPropertySetString& set, const char* key, Field& field) {
    if (const AnyUint32* value = Stored<AnyUint32>(set, key)) {
        field = static_cast<Field>(value->Get());
    }
}

// Unlike GetNumber, this tells the caller whether the number was there. Counts and positions need
// that, because 0 is a proper value for them.
bool ReadNumber(const cIVXPropertySetString& set, const char* key, uint32_t& number) {
    const AnyUint32* value = Stored<AnyUint32>(set, key);
    if (value != nullptr) {
        number = value->Get();
    }
    return value != nullptr;
}

void GetFloat(const cIVXPropertySetString& set, const char* key, float& field) {
    if (const AnyFloat32* value = Stored<AnyFloat32>(set, key)) {
        field = value->Get();
    }
}

// The stored text, or null when the key is absent or holds another kind.
const char* GetText(const cIVXPropertySetString& set, const char* key) {
    const AnyString* value = Stored<AnyString>(set, key);
    if (value == nullptr) {
        return nullptr;
    }
    // A stored string without data becomes "", so that null keeps its one meaning of no text
    // property. The pointer belongs to the stored value and must be used before the set is changed
    // or cleared.
    const char* text = value->String().Data();
    return text != nullptr ? text : "";
}

// True means that a text was found, not that it was a well-formed id.
bool GetId(const cIVXPropertySetString& set, const char* key, cQVLID& id) {
    const char* text = GetText(set, key);
    if (text != nullptr) {
        id.FromString(text);
    }
    return text != nullptr;
}

// A key by its list position: needs a list, the property and a position below the list's size.
bool GetKeyAt(const cIVXPropertySetString& set, const char* name, const tResourceKeyList* keys,
              cVXPersistResourceKey& key) {
    uint32_t position = 0;
    // The tests run from left to right, so `position` is compared only once it has been read. With
    // a list of two keys, positions 0 and 1 are taken, while 2 is refused and leaves `key`
    // untouched.
    if (keys == nullptr || !ReadNumber(set, name, position) || position >= keys->size()) {
        return false;
    }
    key = (*keys)[position];
    return true;
}

// Only the type part is looked for: the prefix "resource" tests for "resourcerestypeid". The other
// parts may still be missing when this is true.
bool HasOlderKey(const cIVXPropertySetString& set, const char* prefix) {
    const std::string name = std::string(prefix) + "restypeid";
    return set.HasValue(tKey(name.c_str()));
}

// Keys in the older form share one key value across prefixes, so a part missing for a later prefix keeps
// the value read for the prefix before it.
struct tKeySource {
    const char* prefix;
    const char* positionName;
    cVXPersistResourceKey* field;
};

void ReadKeys(const cIVXPropertySetString& set, const tResourceKeyList* keys, const char* olderMarker,
              std::initializer_list<tKeySource> sources) {
    // The form is chosen once for all the sources, by the marker alone. A set that has the marker
    // is read wholly in the older form, even if it holds list positions as well.
    if (HasOlderKey(set, olderMarker)) {
        cVXPersistResourceKey key;
        for (const tKeySource& source : sources) {
            nQVMKRCore::ReadPersistenceKeyFromPropertySet(key, source.prefix, set);
            *source.field = key;
        }
    } else if (keys != nullptr) {
        for (const tKeySource& source : sources) {
            // Each position stands by itself: a missing or too large one leaves its own field
            // alone and the remaining keys are still read.
            GetKeyAt(set, source.positionName, keys, *source.field);
        }
    }
}

// Called after the entry's own keys, so that the override keys take their positions after them.
void FillOverrides(cIVXPropertySetString& set, tResourceKeyList* keys, const tOwnedOverrides& overrides) {
    PutUint32(set, "numoverrides", uint32_t(overrides.size()));
    for (uint32_t position = 0; position < overrides.size(); ++position) {
        const cQVSkinMaterialOverride& entry = *overrides[position];
        PutUint32(set, cPositionName("override%ushape", position), entry.ShapeIndex());
        PutText(set, cPositionName("override%usubset", position), entry.Subset());
        // An override whose key is already in the list, from the entry itself or from an earlier
        // override, gets that same position instead of a second copy.
        PutKey(set, cPositionName("override%uresourcekeyidx", position), keys, entry.ResourceKey());
    }
}

void ReadOverrides(const cIVXPropertySetString& set, const tResourceKeyList* keys,
                   tOwnedOverrides& overrides) {
    uint32_t count = 0;
    if (!ReadNumber(set, "numoverrides", count)) {
        return;
    }
    // Both limits hold: a count of 2 reads positions 0 and 1, and a count of 5000 stops after
    // position 4095. The names must match those made in FillOverrides, such as "override0shape".
    for (uint32_t position = 0; position < count && position < kMaxPositions; ++position) {
        cKJAutoRefCount<cQVSkinMaterialOverride> entry(new cQVSkinMaterialOverride());
        uint32_t shape = 0;
        if (ReadNumber(set, cPositionName("override%ushape", position), shape)) {
            entry->SetShapeIndex(shape);
        }
        if (const char* subset = GetText(set, cPositionName("override%usubset", position))) {
            entry->SetSubsetName(subset);
        }
        // Made anew for each override, so that, unlike in ReadKeys, no part of a key carries over
        // from the one before.
        cVXPersistResourceKey key;
        // Here the list position is tried first and the older form is the fallback, the reverse of
        // ReadKeys. For position 0 the older prefix is "override0resource".
        if (!GetKeyAt(set, cPositionName("override%uresourcekeyidx", position), keys, key)) {
            nQVMKRCore::ReadPersistenceKeyFromPropertySet(key, cPositionName("override%uresource", position),
                                                          set);
        }
        entry->SetResourceKey(key);
        // An override with missing parts is added all the same, keeping what its constructor gave
        // it, so the stored order is kept without gaps.
        overrides.push_back(entry);
    }
}

// The face kinds' shape key: the older form when present, else its list position.
void ReadShapeKey(const cIVXPropertySetString& set, const tResourceKeyList* keys,
                  cVXPersistResourceKey& shape) {
    // The marker is the shape's own "shaperestypeid", since these kinds have no resource key to
    // test for.
    ReadKeys(set, keys, "shape", {{"shape", "shapekeyidx", &shape}});
}

// Writes the tag only when the entry's type is the one that belongs to the calling class. For any
// other type this leaves "type" as it is, including the "none" that the base may have written.
void PutTag(cIVXPropertySetString& set, eSEEntryTypes type, eSEEntryTypes own, const char* tag) {
    if (type == own) {
        PutText(set, "type", tag);
    }
}

} // namespace

bool ReadPersistenceKeyFromPropertySet(cVXPersistResourceKey& key, const char* prefix,
                                       const cIVXPropertySetString& set) {
    // The leading :: is needed: without it the name would find this function again and recurse
    // without end. Callers above write the namespace out for a like reason, to pick this function
    // and not the global one of the same name.
    return ::ReadPersistenceKeyFromPropertySet(key, prefix, set);
}

// ---- base ----

void cQVSkinBase::FillProperties(cIVXPropertySetString& set, tResourceKeyList*) const {
    // Only the entry without a type is tagged here; the others get their tag from PutTag in the
    // derived versions. The key list goes unused because the base has no resource keys.
    if (mEntryType == kSEEntryNone) {
        PutText(set, "type", "none");
    }
    PutUint32(set, "age", mAge);
    PutUint32(set, "gender", mGender);
    PutUint32(set, "species", mSpecies);
    PutUint32(set, "flags", mFlags);
    PutText(set, "name", mName.c_str());
    PutId(set, "creator", mCreator);
    PutFloat32(set, "genetic", mGenetic);
}

// The "type" property is not read back, here or in the derived versions. An entry's kind is
// settled when it is created, and reading a set does not change it.
void cQVSkinBase::ReadProperties(const cIVXPropertySetString& set, const tResourceKeyList*) {
    GetNumber(set, "age", mAge);
    GetNumber(set, "gender", mGender);
    GetNumber(set, "species", mSpecies);
    GetNumber(set, "flags", mFlags);
    // An empty stored name empties mName, while an absent one leaves it alone.
    if (const char* name = GetText(set, "name")) {
        mName = name;
    }
    GetId(set, "creator", mCreator);
    GetFloat(set, "genetic", mGenetic);
}

// ---- skin ----

void cQVSkinEntry::FillProperties(cIVXPropertySetString& set, tResourceKeyList* keys) const {
    cQVSkinBase::FillProperties(set, keys);
    PutTag(set, EntryType(), kSEEntrySkin, "skin");
    PutId(set, "family", mFamilyId);
    PutId(set, "skintone", mSkinTone);
    PutId(set, "hairtone", mHairTone);
    PutUint32(set, "outfit", mOutfit);
    PutUint32(set, "category", mCategory);
    PutUint32(set, "shoe", mShoeType);
    PutUint32(set, "fitness", mFitness);
    PutKey(set, "resourcekeyidx", keys, mResourceKey);
    PutKey(set, "shapekeyidx", keys, mShapeKey);
    // Starting from an empty list, with resource key A, shape key B and two overrides with keys C
    // and A, the positions written are 0, 1, 2 and 0, and the list ends as A, B, C.
    FillOverrides(set, keys, mOverrides);
}

void cQVSkinEntry::ReadProperties(const cIVXPropertySetString& set, const tResourceKeyList* keys) {
    cQVSkinBase::ReadProperties(set, keys);
    GetId(set, "family", mFamilyId);
    GetId(set, "skintone", mSkinTone);
    GetId(set, "hairtone", mHairTone);
    GetNumber(set, "outfit", mOutfit);
    GetNumber(set, "category", mCategory);
    GetNumber(set, "shoe", mShoeType);
    GetNumber(set, "fitness", mFitness);
    // The resource key's marker decides for the shape key too: a set with older shape parts but no
    // "resourcerestypeid" is read by list positions.
    ReadKeys(set, keys, "resource",
             {{"resource", "resourcekeyidx", &mResourceKey}, {"shape", "shapekeyidx", &mShapeKey}});
    ReadOverrides(set, keys, mOverrides);
}

// ---- tones ----

void cQVSkinToneEntry::FillProperties(cIVXPropertySetString& set, tResourceKeyList* keys) const {
    cQVSkinBase::FillProperties(set, keys);
    PutTag(set, EntryType(), kSEEntrySkinTone, "skintone");
    PutText(set, "preview", mPreview.c_str());
    PutId(set, "family", mFamilyId);
}

void cQVSkinToneEntry::ReadProperties(const cIVXPropertySetString& set, const tResourceKeyList* keys) {
    cQVSkinBase::ReadProperties(set, keys);
    if (const char* preview = GetText(set, "preview")) {
        mPreview = preview;
    }
    GetId(set, "family", mFamilyId);
}

void cQVHairToneEntry::FillProperties(cIVXPropertySetString& set, tResourceKeyList* keys) const {
    cQVSkinBase::FillProperties(set, keys);
    PutTag(set, EntryType(), kSEEntryHairTone, "hairtone");
    PutText(set, "preview", mPreview.c_str());
    PutId(set, "family", mFamilyId);
    PutId(set, "proxy", mProxyId);
}

void cQVHairToneEntry::ReadProperties(const cIVXPropertySetString& set, const tResourceKeyList* keys) {
    cQVSkinBase::ReadProperties(set, keys);
    if (const char* preview = GetText(set, "preview")) {
        mPreview = preview;
    }
    GetId(set, "family", mFamilyId);
    // A set without a proxy makes the tone its own proxy. The family must be read before this, or
    // the proxy would take the id the entry held earlier.
    if (!GetId(set, "proxy", mProxyId)) {
        mProxyId = mFamilyId;
    }
}

// ---- overlays ----

void cQVTextureOverlayEntry::FillProperties(cIVXPropertySetString& set, tResourceKeyList* keys) const {
    cQVSkinBase::FillProperties(set, keys);
    PutTag(set, EntryType(), kSEEntryTextureOverlay, "textureoverlay");
    PutUint32(set, "subtype", mSubType);
    PutUint32(set, "layer", mLayer);
    PutUint32(set, "bin", mBin);
    PutId(set, "family", mFamilyId);
    PutId(set, "skintone", mSkinTone);
    PutId(set, "hairtone", mHairTone);
    PutUint32(set, "outfit", mOutfit);
    PutUint32(set, "category", mCategory);
    PutKey(set, "materialkeyidx", keys, mMaterial);
}

void cQVTextureOverlayEntry::ReadProperties(const cIVXPropertySetString& set, const tResourceKeyList* keys) {
    cQVSkinBase::ReadProperties(set, keys);
    GetNumber(set, "subtype", mSubType);
    GetNumber(set, "layer", mLayer);
    GetNumber(set, "bin", mBin);
    GetId(set, "family", mFamilyId);
    GetId(set, "skintone", mSkinTone);
    GetId(set, "hairtone", mHairTone);
    GetNumber(set, "outfit", mOutfit);
    GetNumber(set, "category", mCategory);
    // Without this test a set that has only a list position, and an unusable one, would replace
    // mMaterial with an empty key. This kind does not go through ReadKeys because there the older
    // form wins, while here it is only the fallback.
    if (HasOlderKey(set, "material")) {
        cVXPersistResourceKey key;
        nQVMKRCore::ReadPersistenceKeyFromPropertySet(key, "material", set);
        mMaterial = key;
    }
    // A valid list position wins over the older form.
    GetKeyAt(set, "materialkeyidx", keys, mMaterial);
}

void cQVMeshOverlayEntry::FillProperties(cIVXPropertySetString& set, tResourceKeyList* keys) const {
    cQVSkinBase::FillProperties(set, keys);
    PutTag(set, EntryType(), kSEEntryMeshOverlay, "meshoverlay");
    PutUint32(set, "subtype", mSubType);
    PutUint32(set, "bin", mBin);
    PutUint32(set, "category", mCategory);
    PutId(set, "family", mFamilyId);
    PutId(set, "skintone", mSkinTone);
    PutId(set, "hairtone", mHairTone);
    // The four keys enter the list in this order, ahead of the override keys. Reading relies on
    // the stored positions and not on the order, so equal keys, such as a mask shape that is also
    // the shape, may share one.
    PutKey(set, "resourcekeyidx", keys, mResourceKey);
    PutKey(set, "shapekeyidx", keys, mShapeKey);
    PutKey(set, "maskresourcekeyidx", keys, mMaskResourceKey);
    PutKey(set, "maskshapekeyidx", keys, mMaskShapeKey);
    FillOverrides(set, keys, mOverrides);
}

void cQVMeshOverlayEntry::ReadProperties(const cIVXPropertySetString& set, const tResourceKeyList* keys) {
    cQVSkinBase::ReadProperties(set, keys);
    GetNumber(set, "subtype", mSubType);
    GetNumber(set, "bin", mBin);
    GetNumber(set, "category", mCategory);
    GetId(set, "family", mFamilyId);
    GetId(set, "skintone", mSkinTone);
    GetId(set, "hairtone", mHairTone);
    // One marker settles the form for all four keys. In the older form the order of the sources
    // counts, since a part missing for one prefix is taken from the prefix before it.
    ReadKeys(set, keys, "resource",
             {{"resource", "resourcekeyidx", &mResourceKey},
              {"shape", "shapekeyidx", &mShapeKey},
              {"maskresource", "maskresourcekeyidx", &mMaskResourceKey},
              {"maskshape", "maskshapekeyidx", &mMaskShapeKey}});
    ReadOverrides(set, keys, mOverrides);
}

// ---- face kinds ----

void cQVFaceNeutralEntry::FillProperties(cIVXPropertySetString& set, tResourceKeyList* keys) const {
    cQVSkinBase::FillProperties(set, keys);
    PutTag(set, EntryType(), kSEEntryFaceNeutral, "faceneutral");
    PutKey(set, "shapekeyidx", keys, mShapeKey);
}

void cQVFaceNeutralEntry::ReadProperties(const cIVXPropertySetString& set, const tResourceKeyList* keys) {
    cQVSkinBase::ReadProperties(set, keys);
    ReadShapeKey(set, keys, mShapeKey);
}

void cQVFaceRegionMaskEntry::FillProperties(cIVXPropertySetString& set, tResourceKeyList* keys) const {
    cQVSkinBase::FillProperties(set, keys);
    PutTag(set, EntryType(), kSEEntryFaceRegionMask, "faceregion");
    PutKey(set, "shapekeyidx", keys, mShapeKey);
    PutId(set, "family", mFamilyId);
}

void cQVFaceRegionMaskEntry::ReadProperties(const cIVXPropertySetString& set, const tResourceKeyList* keys) {
    cQVSkinBase::ReadProperties(set, keys);
    ReadShapeKey(set, keys, mShapeKey);
    GetId(set, "family", mFamilyId);
}

void cQVFaceArchetypeEntry::FillProperties(cIVXPropertySetString& set, tResourceKeyList* keys) const {
    cQVSkinBase::FillProperties(set, keys);
    // Apart from this tag the set has the same properties as that of a face region mask. As the
    // tag is not read back, only the resource type tells the two apart when an entry is made.
    PutTag(set, EntryType(), kSEEntryFaceArchetype, "facearchetype");
    PutKey(set, "shapekeyidx", keys, mShapeKey);
    PutId(set, "family", mFamilyId);
}

void cQVFaceArchetypeEntry::ReadProperties(const cIVXPropertySetString& set, const tResourceKeyList* keys) {
    cQVSkinBase::ReadProperties(set, keys);
    ReadShapeKey(set, keys, mShapeKey);
    GetId(set, "family", mFamilyId);
}

void cQVFaceModifierEntry::FillProperties(cIVXPropertySetString& set, tResourceKeyList* keys) const {
    cQVSkinBase::FillProperties(set, keys);
    PutTag(set, EntryType(), kSEEntryFaceModifier, "facemodifier");
    PutKey(set, "shapekeyidx", keys, mShapeKey);
    PutId(set, "family", mFamilyId);
    // The count lets the reader know where to stop. Three images give "numimages" 3 and the names
    // "image0id", "image1id" and "image2id".
    PutUint32(set, "numimages", uint32_t(mImages.size()));
    for (uint32_t position = 0; position < mImages.size(); ++position) {
        PutUint32(set, cPositionName("image%uid", position), mImages[position]);
    }
    PutUint32(set, "groupindex", mGroupIndex);
    PutUint32(set, "compareage", mCompareAge);
    PutUint32(set, "comparegender", mCompareGender);
    PutFloat32(set, "positivescale", mPositiveScale);
    PutFloat32(set, "negativescale", mNegativeScale);
    PutFloat32(set, "positivelimit", mPositiveLimit);
    PutFloat32(set, "negativelimit", mNegativeLimit);
}

void cQVFaceModifierEntry::ReadProperties(const cIVXPropertySetString& set, const tResourceKeyList* keys) {
    cQVSkinBase::ReadProperties(set, keys);
    ReadShapeKey(set, keys, mShapeKey);
    GetId(set, "family", mFamilyId);
    // Emptied before the count is looked for, so a set without "numimages" leaves no images, and a
    // shorter list leaves none of the former ones behind.
    mImages.clear();
    uint32_t count = 0;
    if (ReadNumber(set, "numimages", count)) {
        for (uint32_t position = 0; position < count && position < kMaxPositions; ++position) {
            uint32_t id = 0;
            // A missing id is skipped without shifting the others: if "image1id" is absent,
            // "image2id" is still set at position 2.
            if (ReadNumber(set, cPositionName("image%uid", position), id)) {
                SetImageId(position, id);
            }
        }
    }
    // From here on an absent property again keeps the entry's present value, unlike the image list
    // above.
    GetNumber(set, "groupindex", mGroupIndex);
    GetNumber(set, "compareage", mCompareAge);
    GetNumber(set, "comparegender", mCompareGender);
    GetFloat(set, "positivescale", mPositiveScale);
    GetFloat(set, "negativescale", mNegativeScale);
    GetFloat(set, "positivelimit", mPositiveLimit);
    GetFloat(set, "negativelimit", mNegativeLimit);
}

} // namespace nQVMKRCore
