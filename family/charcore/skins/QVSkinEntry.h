/*
 * Declares the entry model of the skin catalog: one interface for the shared part, one interface
 * for each kind, and concrete classes that implement both. An entry gets its type in its
 * constructor, is filled by setters, ReadProperties or CopyData, and is then read through either
 * interface. QueryInterface and AsIQVSkinEntryBase lead from one interface to the other on the
 * same object. Skin and mesh overlay entries also own copies of material overrides, which are
 * counted separately from the entry. A property set and its key list belong together, since stored
 * positions mean nothing without the list they were written against.
 */
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "family/charcore/skins/QVRecordResource.h"
#include "family/common/QVLID.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistResourceKey.h"
#include "text/VXPropertySet.h"

// Skin catalog entries: every item a character can wear or be made of (skins, skin and hair tones, texture
// and mesh overlays, and four kinds of face data) is one small resource made of a common base part and its
// kind's own fields. An entry is stored as a text-keyed property set; the resource keys it refers to are
// written as positions in a companion key list (see QVSkinEntryFactory.h).
//
// Entries and overrides are used on the main thread only: their reference counts are plain counters, and
// Release destroys the object when it finds a count below 2.
namespace nQVMKRCore {

// The values index the table in SkinEntryResourceType, and IsSkinEntryResourceType walks from
// kSEEntrySkin to kSEEntryFaceModifier, so they must stay contiguous and in table order. A new
// kind needs a value at the end, a table row and a new upper bound for that loop.
enum eSEEntryTypes : uint32_t {
    kSEEntryNone = 0,
    kSEEntrySkin = 1,
    kSEEntrySkinTone = 2,
    kSEEntryHairTone = 3,
    kSEEntryTextureOverlay = 4,
    kSEEntryMeshOverlay = 5,
    kSEEntryFaceNeutral = 6,
    kSEEntryFaceRegionMask = 7,
    kSEEntryFaceArchetype = 8,
    kSEEntryFaceModifier = 9,
};

// One bit per age, so a single byte can name several: teen and adult together are 0x04 | 0x08 =
// 0x0C, and all six give 0x3F. SetAge does not check the byte, so other bits are stored as they
// come.
enum eSEAgeFlags : uint8_t {
    kSEAgeToddler = 0x01,
    kSEAgeChild = 0x02,
    kSEAgeTeen = 0x04,
    kSEAgeAdult = 0x08,
    kSEAgeElder = 0x10,
    kSEAgeSixth = 0x20,
};

// Separate bits again, which lets one byte name both: 0x01 | 0x02 = 0x03.
enum eSEGenderFlags : uint8_t {
    kSEGenderFirst = 0x01,
    kSEGenderSecond = 0x02,
};

// Stored, copied and persisted as they are.
using eSEOverlaySubTypeFlags = uint32_t;
using eSEShoeTypeFlags = uint32_t;
using eSEFitnessFlags = uint32_t;

// The resource keys a property set refers to by position.
using tResourceKeyList = std::vector<cVXPersistResourceKey>;

// The resource type of an entry kind's records, 0 for kSEEntryNone and unknown kinds.
uint32_t SkinEntryResourceType(uint32_t entryType);
// Whether `type` is the resource type of one of the nine entry kinds.
bool IsSkinEntryResourceType(uint32_t type);

// Sets the key's type, group and instance from the properties prefix + "restypeid", prefix + "groupid"
// and prefix + "id", each only when it holds an unsigned 32-bit number; the fourth word is never
// touched. True.
bool ReadPersistenceKeyFromPropertySet(cVXPersistResourceKey& key, const char* prefix,
                                       const cIVXPropertySetString& set);

// Ties a material key to a named subset and a shape index. The text behind Subset belongs to the
// override, so copy it before the override changes or goes away.
class cIQVSkinMaterialOverride : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xABCF3EED;

    virtual uint32_t ShapeIndex() const = 0;
    // Never null.
    virtual const char* Subset() const = 0;
    // The material put on the subset.
    virtual cVXPersistResourceKey ResourceKey() const = 0;

protected:
    // Neither public nor virtual, so deleting through the interface does not compile. An override
    // is given up with Release, which runs in the class that knows the full object.
    ~cIQVSkinMaterialOverride() = default;
};

// The overrides an entry hands out: borrowed, valid while the entry keeps them.
using tMaterialOverrideList = std::vector<const cIQVSkinMaterialOverride*>;

// The view of an entry that is the same for all kinds, enough to store or copy the shared part
// without knowing which kind it is. Code that needs a kind's own fields asks QueryInterface for
// that kind's kIID.
class cIQVSkinEntryBase : public cIVXPersistResource {
public:
    static constexpr uint32_t kIID = 0x8C1571D6;

    virtual eSEEntryTypes EntryType() const = 0;
    // Never null.
    virtual const char* Name() const = 0;
    // Returned by reference, so it follows later changes to the entry and must not be used after
    // the entry is gone. Copy the id to keep it.
    virtual const cQVLID& CreatorId() const = 0;
    virtual uint8_t Age() const = 0;
    virtual uint8_t Gender() const = 0;
    virtual uint8_t Species() const = 0;
    virtual float GeneticValue() const = 0;
    virtual uint32_t Flags() const = 0;
    // Writes the entry into `set`, replacing values stored under the same keys. Keys are written as
    // positions in `keys`: a key not yet in the list is appended; with a null list every position is 0.
    virtual void FillProperties(cIVXPropertySetString& set, tResourceKeyList* keys) const = 0;
    // Reads the entry back. Never fails: a field changes only when its property is present with the
    // expected kind; keys by position need `keys` and a position below its size.
    virtual void ReadProperties(const cIVXPropertySetString& set, const tResourceKeyList* keys) = 0;

protected:
    ~cIQVSkinEntryBase() = default;
};

// The override object that entries own. AddOverride and CopyData in the entries create one of
// these and fill it from the given override, so what a caller later does to its own override does
// not reach the entry.
class cQVSkinMaterialOverride : public cIQVSkinMaterialOverride {
public:
    cQVSkinMaterialOverride() = default;
    // A member-wise copy would also take over mRefCount, which counts the holders of the other
    // object. CopyData carries over the contents alone.
    cQVSkinMaterialOverride(const cQVSkinMaterialOverride&) = delete;
    cQVSkinMaterialOverride& operator=(const cQVSkinMaterialOverride&) = delete;
    // Virtual so that `delete this` in Release also destroys the parts of a derived class.
    virtual ~cQVSkinMaterialOverride() = default;

    // Answers 1 and cIQVSkinMaterialOverride::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    // The result is the new count, so the first call on a fresh override returns 1.
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override;

    uint32_t ShapeIndex() const override { return mShapeIndex; }
    // Points into mSubset: SetSubsetName, CopyData or the end of the override can make the pointer
    // stale.
    const char* Subset() const override { return mSubset.c_str(); }
    cVXPersistResourceKey ResourceKey() const override { return mResourceKey; }

    void SetShapeIndex(uint32_t index) { mShapeIndex = index; }
    // Null empties the name.
    void SetSubsetName(const char* text) { mSubset = text != nullptr ? text : ""; }
    void SetResourceKey(const cVXPersistResourceKey& key) { mResourceKey = key; }
    // Copies shape index, subset name and resource key; null changes nothing.
    void CopyData(const cIQVSkinMaterialOverride* source);

private:
    uint32_t mShapeIndex = 0;
    std::string mSubset;
    cVXPersistResourceKey mResourceKey;
    // Starts at 0 rather than 1, so creating an override does not count as holding it. One AddRef
    // makes it 1, and the matching Release finds 1, which is below 2, and deletes the object.
    uint32_t mRefCount = 0;
};

using tOwnedOverrides = std::vector<cKJAutoRefCount<cQVSkinMaterialOverride>>;

// The common base of the nine kinds; made on its own it is a bare entry of type kSEEntryNone. Its
// QueryInterface answers 1, cIVXPersistResource::kIID and cIQVSkinEntryBase::kIID.
class cQVSkinBase : public cQVRecordResource<cIQVSkinEntryBase> {
public:
    cQVSkinBase() = default;
    // To duplicate an entry, build a new object of the same kind and call CopyData on it; copying
    // the object itself does not compile.
    cQVSkinBase(const cQVSkinBase&) = delete;
    cQVSkinBase& operator=(const cQVSkinBase&) = delete;
    ~cQVSkinBase() override = default;

    // Set by the kind's constructor and replaced by the source's type in CopyData. QueryInterface
    // does not look at it: the interfaces an object answers depend on its class.
    eSEEntryTypes EntryType() const override { return mEntryType; }
    // Points into mName, so the pointer is good until the name changes or the entry is destroyed.
    const char* Name() const override { return mName.c_str(); }
    const cQVLID& CreatorId() const override { return mCreator; }
    uint8_t Age() const override { return mAge; }
    uint8_t Gender() const override { return mGender; }
    uint8_t Species() const override { return mSpecies; }
    float GeneticValue() const override { return mGenetic; }
    uint32_t Flags() const override { return mFlags; }
    void FillProperties(cIVXPropertySetString& set, tResourceKeyList* keys) const override;
    void ReadProperties(const cIVXPropertySetString& set, const tResourceKeyList* keys) override;

    // Copies the base part of any entry and, in a kind, the kind's fields when `source` is of the same kind.
    // Null changes nothing.
    virtual void CopyData(const cIQVSkinEntryBase* source);

    // Changes the stored value and nothing else. The kind interface and kResourceType are fixed by
    // the class, so this call does not turn one kind into another.
    void SetEntryType(eSEEntryTypes type) { mEntryType = type; }
    // Null empties the name.
    void SetName(const char* text) { mName = text != nullptr ? text : ""; }
    void SetCreator(const cQVLID& id) { mCreator = id; }
    void SetAge(uint8_t age) { mAge = age; }
    void SetGender(uint8_t gender) { mGender = gender; }
    void SetSpecies(uint8_t species) { mSpecies = species; }
    void SetFlags(uint32_t flags) { mFlags = flags; }
    void SetGenetic(float value) { mGenetic = value; }

protected:
    // The first step of CopyData in the base and in the kinds. It takes a reference, so the
    // callers test for null beforehand, and it is not virtual, so a kind can call it without
    // coming back into its own CopyData.
    void CopyBaseData(const cIQVSkinEntryBase& source);

private:
    uint8_t mAge = 0;
    uint8_t mGender = 0;
    uint8_t mSpecies = 0;
    uint32_t mFlags = 0;
    float mGenetic = 0.0F;
    std::string mName;
    // Stays kSEEntryNone in a bare cQVSkinBase. The kinds overwrite it in their constructor
    // bodies, which run after the base part is built.
    eSEEntryTypes mEntryType = kSEEntryNone;
    cQVLID mCreator;
};

// ---- kind interfaces ----

class cIQVSkinEntry : public cIVXUnknown {
public:
    // The id under which QueryInterface gives out this interface. It is a different number from
    // the kind's resource type, 0xEBCF3E20 here against 0xEBCF3E27 in kSkinResourceType, so one
    // cannot stand in for the other. The same holds for the other kinds.
    static constexpr uint32_t kIID = 0xEBCF3E20;
    // Leads back to the shared part of the same object. No reference is added, whereas a
    // successful QueryInterface adds one that the caller must release.
    virtual cIQVSkinEntryBase* AsIQVSkinEntryBase() = 0;
    virtual const cQVLID& FamilyId() const = 0;
    virtual const cQVLID& SkinTone() const = 0;
    virtual const cQVLID& HairTone() const = 0;
    virtual uint8_t Outfit() const = 0;
    virtual uint16_t Category() const = 0;
    virtual eSEShoeTypeFlags ShoeType() const = 0;
    virtual eSEFitnessFlags FitnessType() const = 0;
    // Returned by value, so the caller holds a copy that later changes to the entry do not touch.
    virtual cVXPersistResourceKey ResourceKey() const = 0;
    virtual cVXPersistResourceKey ShapeResourceKey() const = 0;
    // Empties `*out` and appends the overrides in list order, adding no references. Null does nothing.
    virtual void MaterialOverrides(tMaterialOverrideList* out) const = 0;

protected:
    ~cIQVSkinEntry() = default;
};

// Not derived from cIQVSkinEntryBase, so the name, age and other shared fields of a tone are
// reached through AsIQVSkinEntryBase.
class cIQVSkinToneEntry : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x4C15807C;
    virtual cIQVSkinEntryBase* AsIQVSkinEntryBase() = 0;
    virtual const cQVLID& FamilyId() const = 0;
    // Never null.
    virtual const char* PreviewImage() const = 0;

protected:
    ~cIQVSkinToneEntry() = default;
};

// Repeats the getters of cIQVSkinToneEntry instead of inheriting them, so a hair tone is not
// accepted where a skin tone interface is expected, and adds the proxy id.
class cIQVHairToneEntry : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x8C1580AE;
    virtual cIQVSkinEntryBase* AsIQVSkinEntryBase() = 0;
    virtual const cQVLID& FamilyId() const = 0;
    // The hair tone that stands in for this one.
    virtual const cQVLID& ProxyId() const = 0;
    // Never null.
    virtual const char* PreviewImage() const = 0;

protected:
    ~cIQVHairToneEntry() = default;
};

// An overlay described by a single material key plus a layer and a bin. Unlike
// cIQVMeshOverlayEntry it has no shape key and no override list.
class cIQVTextureOverlayEntry : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x2C1FD89D;
    virtual cIQVSkinEntryBase* AsIQVSkinEntryBase() = 0;
    virtual eSEOverlaySubTypeFlags SubType() const = 0;
    virtual const cQVLID& FamilyId() const = 0;
    virtual uint32_t LayerIndex() const = 0;
    virtual uint32_t BinIndex() const = 0;
    virtual const cQVLID& SkinTone() const = 0;
    virtual const cQVLID& HairTone() const = 0;
    virtual cVXPersistResourceKey Material() const = 0;
    virtual uint8_t Outfit() const = 0;
    virtual uint16_t Category() const = 0;

protected:
    ~cIQVTextureOverlayEntry() = default;
};

// An overlay with a resource and shape key, a second such pair for the mask, and material
// overrides. It has no outfit and no layer index, so code that handles both overlay kinds must not
// expect them here.
class cIQVMeshOverlayEntry : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x0C1FE23E;
    virtual cIQVSkinEntryBase* AsIQVSkinEntryBase() = 0;
    virtual eSEOverlaySubTypeFlags SubType() const = 0;
    virtual const cQVLID& FamilyId() const = 0;
    virtual uint32_t BinIndex() const = 0;
    virtual const cQVLID& SkinTone() const = 0;
    virtual const cQVLID& HairTone() const = 0;
    virtual uint16_t Category() const = 0;
    virtual cVXPersistResourceKey ResourceKey() const = 0;
    virtual cVXPersistResourceKey ShapeResourceKey() const = 0;
    virtual cVXPersistResourceKey MaskResourceKey() const = 0;
    virtual cVXPersistResourceKey MaskShapeResourceKey() const = 0;
    // As cIQVSkinEntry::MaterialOverrides.
    virtual void MaterialOverrides(tMaterialOverrideList* out) const = 0;

protected:
    ~cIQVMeshOverlayEntry() = default;
};

// The smallest kind: one shape key and no family id, so code that sorts face entries by family has
// to treat this one separately.
class cIQVFaceNeutralEntry : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x6C93B561;
    virtual cIQVSkinEntryBase* AsIQVSkinEntryBase() = 0;
    virtual cVXPersistResourceKey ShapeResourceKey() const = 0;

protected:
    ~cIQVFaceNeutralEntry() = default;
};

class cIQVFaceRegionMaskEntry : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x6C93BF64;
    virtual cIQVSkinEntryBase* AsIQVSkinEntryBase() = 0;
    virtual cVXPersistResourceKey ShapeResourceKey() const = 0;
    virtual const cQVLID& FamilyId() const = 0;

protected:
    ~cIQVFaceRegionMaskEntry() = default;
};

// Offers the same getters as cIQVFaceRegionMaskEntry, yet its own type and kIID keep the two
// apart: CopyData from one to the other carries over the base part alone.
class cIQVFaceArchetypeEntry : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x8C93E358;
    virtual cIQVSkinEntryBase* AsIQVSkinEntryBase() = 0;
    virtual cVXPersistResourceKey ShapeResourceKey() const = 0;
    virtual const cQVLID& FamilyId() const = 0;

protected:
    ~cIQVFaceArchetypeEntry() = default;
};

// The face kind with numbers beside its shape key: a group, two values to compare with, a scale
// and a limit for each direction, and a list of image ids.
class cIQVFaceModifierEntry : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x0C93E3DA;
    virtual cIQVSkinEntryBase* AsIQVSkinEntryBase() = 0;
    virtual cVXPersistResourceKey ShapeResourceKey() const = 0;
    virtual uint32_t GroupIndex() const = 0;
    // 16 bits wide here and in CompareGender, while Age and Gender of the base part have 8, so a
    // value above 0xFF is kept in this field but would be cut off in those.
    virtual uint16_t CompareAge() const = 0;
    virtual uint16_t CompareGender() const = 0;
    virtual const cQVLID& FamilyId() const = 0;
    // Valid positions run from 0 to this count less one. Loop up to the count and not to the first
    // 0, because a position that was skipped when the list was filled also reads 0.
    virtual uint32_t GetImageCount() const = 0;
    // 0 when `position` is not below the count.
    virtual uint32_t GetImageByIndex(uint32_t position) const = 0;
    virtual float PositiveScale() const = 0;
    virtual float NegativeScale() const = 0;
    virtual float PositiveLimit() const = 0;
    virtual float NegativeLimit() const = 0;

protected:
    ~cIQVFaceModifierEntry() = default;
};

// ---- kinds ----

// The parts every kind shares: counting forwards to the base, QueryInterface answers the kind interface
// and hands every other id to the base.
#define QV_SKIN_KIND_COMMON(Kind)                                                                            \
    static constexpr uint32_t kResourceType = Kind##ResourceType;                                            \
    bool QueryInterface(uint32_t iid, void** out) override;                                                  \
    uint32_t AddRef() override {                                                                             \
        return cQVSkinBase::AddRef();                                                                        \
    }                                                                                                        \
    uint32_t Release() override {                                                                            \
        return cQVSkinBase::Release();                                                                       \
    }                                                                                                        \
    cIQVSkinEntryBase* AsIQVSkinEntryBase() override {                                                       \
        return this;                                                                                         \
    }                                                                                                        \
    void FillProperties(cIVXPropertySetString& set, tResourceKeyList* keys) const override;                  \
    void ReadProperties(const cIVXPropertySetString& set, const tResourceKeyList* keys) override;            \
    void CopyData(const cIQVSkinEntryBase* source) override;

// QV_SKIN_KIND_COMMON pastes its argument in front of ResourceType, so kSkin picks up
// kSkinResourceType, and renaming a constant breaks the kind that uses it. Standing after the
// macro is fine, as the names are looked up where it is expanded. The values identify stored
// records: with a changed value, IsSkinEntryResourceType no longer recognises the old ones.
constexpr uint32_t kSkinResourceType = 0xEBCF3E27;
constexpr uint32_t kSkinToneResourceType = 0x4C158081;
constexpr uint32_t kHairToneResourceType = 0x8C1580B5;
constexpr uint32_t kTextureOverlayResourceType = 0x2C1FD8A1;
constexpr uint32_t kMeshOverlayResourceType = 0x0C1FE246;
constexpr uint32_t kFaceNeutralResourceType = 0x6C93B566;
constexpr uint32_t kFaceRegionMaskResourceType = 0x8C93BF6C;
constexpr uint32_t kFaceArchetypeResourceType = 0x8C93E35C;
constexpr uint32_t kFaceModifierResourceType = 0x0C93E3DE;

// Combines two bases: cQVSkinBase holds the shared fields, and cIQVSkinEntry adds the view of this
// kind. The other kinds are built the same way, so a change to this pattern has to be made in all
// of them.
class cQVSkinEntry : public cQVSkinBase, public cIQVSkinEntry {
public:
    // Without this call the entry would report kSEEntryNone, the default of the base part.
    cQVSkinEntry() { SetEntryType(kSEEntrySkin); }
    ~cQVSkinEntry() override = default;
    // AddRef and Release have to be overridden here because cIQVSkinEntry brings its own
    // declarations of them, which the versions in cQVSkinBase do not override. Forwarding both to
    // the base leaves one count for the object, so a reference taken through one interface can be
    // dropped through the other.
    QV_SKIN_KIND_COMMON(kSkin)

    const cQVLID& FamilyId() const override { return mFamilyId; }
    const cQVLID& SkinTone() const override { return mSkinTone; }
    const cQVLID& HairTone() const override { return mHairTone; }
    uint8_t Outfit() const override { return mOutfit; }
    uint16_t Category() const override { return mCategory; }
    eSEShoeTypeFlags ShoeType() const override { return mShoeType; }
    eSEFitnessFlags FitnessType() const override { return mFitness; }
    cVXPersistResourceKey ResourceKey() const override { return mResourceKey; }
    cVXPersistResourceKey ShapeResourceKey() const override { return mShapeKey; }
    void MaterialOverrides(tMaterialOverrideList* out) const override;

    void SetFamilyId(const cQVLID& id) { mFamilyId = id; }
    void SetSkinTone(const cQVLID& id) { mSkinTone = id; }
    void SetHairTone(const cQVLID& id) { mHairTone = id; }
    void SetOutfit(uint8_t outfit) { mOutfit = outfit; }
    void SetCategory(uint16_t category) { mCategory = category; }
    // The shoe and fitness types are plain 32-bit numbers under another name, so the compiler
    // accepts one in place of the other.
    void SetShoeType(eSEShoeTypeFlags type) { mShoeType = type; }
    void SetFitnessType(eSEFitnessFlags type) { mFitness = type; }
    void SetResourceKey(const cVXPersistResourceKey& key) { mResourceKey = key; }
    void SetShapeResourceKey(const cVXPersistResourceKey& key) { mShapeKey = key; }
    // Appends a fresh copy of `source`; the caller keeps its own override. Null adds nothing.
    void AddOverride(const cIQVSkinMaterialOverride* source);
    // Drops every material override.
    void ClearOverrides() { mOverrides.clear(); }

private:
    cQVLID mFamilyId;
    cQVLID mSkinTone;
    cQVLID mHairTone;
    uint8_t mOutfit = 0;
    uint16_t mCategory = 0;
    eSEShoeTypeFlags mShoeType = 0;
    eSEFitnessFlags mFitness = 0;
    cVXPersistResourceKey mResourceKey;
    cVXPersistResourceKey mShapeKey;
    // Owned copies. ClearOverrides, or CopyData from an entry of this kind, drops them and ends
    // the pointers handed out by MaterialOverrides. AddOverride may move the holders inside the
    // vector, but the override objects stay where they are.
    tOwnedOverrides mOverrides;
};

// Has no resource keys or overrides among its own fields, so CopyData needs just the family id and
// the preview after the base part.
class cQVSkinToneEntry : public cQVSkinBase, public cIQVSkinToneEntry {
public:
    cQVSkinToneEntry() { SetEntryType(kSEEntrySkinTone); }
    ~cQVSkinToneEntry() override = default;
    QV_SKIN_KIND_COMMON(kSkinTone)

    const cQVLID& FamilyId() const override { return mFamilyId; }
    // Points into mPreview, so a new preview or the end of the entry makes the pointer stale.
    const char* PreviewImage() const override { return mPreview.c_str(); }

    void SetFamilyId(const cQVLID& id) { mFamilyId = id; }
    // Null empties the name.
    void SetPreview(const char* text) { mPreview = text != nullptr ? text : ""; }

private:
    cQVLID mFamilyId;
    std::string mPreview;
};

class cQVHairToneEntry : public cQVSkinBase, public cIQVHairToneEntry {
public:
    cQVHairToneEntry() { SetEntryType(kSEEntryHairTone); }
    ~cQVHairToneEntry() override = default;
    QV_SKIN_KIND_COMMON(kHairTone)

    const cQVLID& FamilyId() const override { return mFamilyId; }
    const cQVLID& ProxyId() const override { return mProxyId; }
    const char* PreviewImage() const override { return mPreview.c_str(); }

    void SetFamilyId(const cQVLID& id) { mFamilyId = id; }
    void SetProxyId(const cQVLID& id) { mProxyId = id; }
    // Null empties the name.
    void SetPreview(const char* text) { mPreview = text != nullptr ? text : ""; }

private:
    cQVLID mFamilyId;
    // Stored as given: the entry neither looks the proxy up nor follows one proxy to the next.
    cQVLID mProxyId;
    std::string mPreview;
};

// Owns no counted objects: the material is held as a key, so its CopyData has no list to rebuild.
class cQVTextureOverlayEntry : public cQVSkinBase, public cIQVTextureOverlayEntry {
public:
    cQVTextureOverlayEntry() { SetEntryType(kSEEntryTextureOverlay); }
    ~cQVTextureOverlayEntry() override = default;
    QV_SKIN_KIND_COMMON(kTextureOverlay)

    eSEOverlaySubTypeFlags SubType() const override { return mSubType; }
    const cQVLID& FamilyId() const override { return mFamilyId; }
    uint32_t LayerIndex() const override { return mLayer; }
    uint32_t BinIndex() const override { return mBin; }
    const cQVLID& SkinTone() const override { return mSkinTone; }
    const cQVLID& HairTone() const override { return mHairTone; }
    cVXPersistResourceKey Material() const override { return mMaterial; }
    uint8_t Outfit() const override { return mOutfit; }
    uint16_t Category() const override { return mCategory; }

    void SetSubType(eSEOverlaySubTypeFlags type) { mSubType = type; }
    void SetFamilyId(const cQVLID& id) { mFamilyId = id; }
    void SetSkinTone(const cQVLID& id) { mSkinTone = id; }
    void SetHairTone(const cQVLID& id) { mHairTone = id; }
    // Layer and bin are accepted as any 32-bit number, and the setters make no range check. Note
    // that the getters are spelled LayerIndex and BinIndex.
    void SetLayerIdx(uint32_t index) { mLayer = index; }
    void SetBinIdx(uint32_t index) { mBin = index; }
    void SetOutfit(uint8_t outfit) { mOutfit = outfit; }
    void SetCategory(uint16_t category) { mCategory = category; }
    void SetMaterial(const cVXPersistResourceKey& key) { mMaterial = key; }

private:
    cQVLID mFamilyId;
    cQVLID mSkinTone;
    cQVLID mHairTone;
    uint32_t mLayer = 0;
    uint32_t mBin = 0;
    uint8_t mOutfit = 0;
    uint16_t mCategory = 0;
    // The key of a material, not the material itself, so setting it loads nothing.
    cVXPersistResourceKey mMaterial;
    eSEOverlaySubTypeFlags mSubType = 0;
};

// Shares the helpers ListOverrides, AppendCopy and CopiesOf with cQVSkinEntry, so a change to how
// overrides are copied or listed affects both kinds.
class cQVMeshOverlayEntry : public cQVSkinBase, public cIQVMeshOverlayEntry {
public:
    cQVMeshOverlayEntry() { SetEntryType(kSEEntryMeshOverlay); }
    ~cQVMeshOverlayEntry() override = default;
    QV_SKIN_KIND_COMMON(kMeshOverlay)

    eSEOverlaySubTypeFlags SubType() const override { return mSubType; }
    const cQVLID& FamilyId() const override { return mFamilyId; }
    uint32_t BinIndex() const override { return mBin; }
    const cQVLID& SkinTone() const override { return mSkinTone; }
    const cQVLID& HairTone() const override { return mHairTone; }
    uint16_t Category() const override { return mCategory; }
    cVXPersistResourceKey ResourceKey() const override { return mResourceKey; }
    cVXPersistResourceKey ShapeResourceKey() const override { return mShapeKey; }
    cVXPersistResourceKey MaskResourceKey() const override { return mMaskResourceKey; }
    cVXPersistResourceKey MaskShapeResourceKey() const override { return mMaskShapeKey; }
    void MaterialOverrides(tMaterialOverrideList* out) const override;

    void SetSubType(eSEOverlaySubTypeFlags type) { mSubType = type; }
    void SetFamilyId(const cQVLID& id) { mFamilyId = id; }
    void SetSkinTone(const cQVLID& id) { mSkinTone = id; }
    void SetHairTone(const cQVLID& id) { mHairTone = id; }
    void SetBinIdx(uint32_t index) { mBin = index; }
    void SetCategory(uint16_t category) { mCategory = category; }
    void SetResourceKey(const cVXPersistResourceKey& key) { mResourceKey = key; }
    void SetShapeResourceKey(const cVXPersistResourceKey& key) { mShapeKey = key; }
    void SetMaskResourceKey(const cVXPersistResourceKey& key) { mMaskResourceKey = key; }
    void SetMaskShapeResourceKey(const cVXPersistResourceKey& key) { mMaskShapeKey = key; }
    // As cQVSkinEntry::AddOverride.
    void AddOverride(const cIQVSkinMaterialOverride* source);
    // Drops every material override.
    void ClearOverrides() { mOverrides.clear(); }

private:
    cQVLID mFamilyId;
    cQVLID mSkinTone;
    cQVLID mHairTone;
    uint32_t mBin = 0;
    uint16_t mCategory = 0;
    eSEOverlaySubTypeFlags mSubType = 0;
    cVXPersistResourceKey mResourceKey;
    cVXPersistResourceKey mShapeKey;
    // The mask pair is independent of mResourceKey and mShapeKey: setting one key leaves the other
    // three as they are, and CopyData has to name all four.
    cVXPersistResourceKey mMaskResourceKey;
    cVXPersistResourceKey mMaskShapeKey;
    // Grows by appending, with no search for duplicates: adding the same override twice stores two
    // copies. To replace the list, call ClearOverrides first.
    tOwnedOverrides mOverrides;
};

// With one field of its own, a copy from any other kind changes the base part and leaves mShapeKey
// as it was.
class cQVFaceNeutralEntry : public cQVSkinBase, public cIQVFaceNeutralEntry {
public:
    cQVFaceNeutralEntry() { SetEntryType(kSEEntryFaceNeutral); }
    ~cQVFaceNeutralEntry() override = default;
    QV_SKIN_KIND_COMMON(kFaceNeutral)

    cVXPersistResourceKey ShapeResourceKey() const override { return mShapeKey; }
    void SetShapeResourceKey(const cVXPersistResourceKey& key) { mShapeKey = key; }

private:
    cVXPersistResourceKey mShapeKey;
};

// Holds the same two fields as cQVFaceArchetypeEntry but shares no code with it beyond
// cQVSkinBase, so a field added to one does not appear in the other.
class cQVFaceRegionMaskEntry : public cQVSkinBase, public cIQVFaceRegionMaskEntry {
public:
    cQVFaceRegionMaskEntry() { SetEntryType(kSEEntryFaceRegionMask); }
    ~cQVFaceRegionMaskEntry() override = default;
    QV_SKIN_KIND_COMMON(kFaceRegionMask)

    cVXPersistResourceKey ShapeResourceKey() const override { return mShapeKey; }
    const cQVLID& FamilyId() const override { return mFamilyId; }
    void SetShapeResourceKey(const cVXPersistResourceKey& key) { mShapeKey = key; }
    void SetFamilyId(const cQVLID& id) { mFamilyId = id; }

private:
    cVXPersistResourceKey mShapeKey;
    cQVLID mFamilyId;
};

// A kind of its own because of its entry type, interface id and resource type; those, and not the
// fields, tell it from a region mask.
class cQVFaceArchetypeEntry : public cQVSkinBase, public cIQVFaceArchetypeEntry {
public:
    cQVFaceArchetypeEntry() { SetEntryType(kSEEntryFaceArchetype); }
    ~cQVFaceArchetypeEntry() override = default;
    QV_SKIN_KIND_COMMON(kFaceArchetype)

    cVXPersistResourceKey ShapeResourceKey() const override { return mShapeKey; }
    const cQVLID& FamilyId() const override { return mFamilyId; }
    void SetShapeResourceKey(const cVXPersistResourceKey& key) { mShapeKey = key; }
    void SetFamilyId(const cQVLID& id) { mFamilyId = id; }

private:
    cVXPersistResourceKey mShapeKey;
    cQVLID mFamilyId;
};

// A new field here needs a matching line in CopyData, which lists the fields one by one; a
// forgotten one keeps its old value in the target without any error.
class cQVFaceModifierEntry : public cQVSkinBase, public cIQVFaceModifierEntry {
public:
    cQVFaceModifierEntry() { SetEntryType(kSEEntryFaceModifier); }
    ~cQVFaceModifierEntry() override = default;
    QV_SKIN_KIND_COMMON(kFaceModifier)

    cVXPersistResourceKey ShapeResourceKey() const override { return mShapeKey; }
    uint32_t GroupIndex() const override { return mGroupIndex; }
    uint16_t CompareAge() const override { return mCompareAge; }
    uint16_t CompareGender() const override { return mCompareGender; }
    const cQVLID& FamilyId() const override { return mFamilyId; }
    uint32_t GetImageCount() const override { return uint32_t(mImages.size()); }
    uint32_t GetImageByIndex(uint32_t position) const override {
        // The check also covers an empty list, where position 0 already gives 0 and nothing is
        // read.
        return position < mImages.size() ? mImages[position] : 0;
    }
    float PositiveScale() const override { return mPositiveScale; }
    float NegativeScale() const override { return mNegativeScale; }
    float PositiveLimit() const override { return mPositiveLimit; }
    float NegativeLimit() const override { return mNegativeLimit; }

    void SetShapeResourceKey(const cVXPersistResourceKey& key) { mShapeKey = key; }
    void SetFamilyId(const cQVLID& id) { mFamilyId = id; }
    void SetGroupIndex(uint32_t index) { mGroupIndex = index; }
    void SetCompareAge(uint16_t age) { mCompareAge = age; }
    void SetCompareGender(uint16_t gender) { mCompareGender = gender; }
    void SetPositiveScale(float value) { mPositiveScale = value; }
    void SetNegativeScale(float value) { mNegativeScale = value; }
    void SetPositiveLimit(float value) { mPositiveLimit = value; }
    void SetNegativeLimit(float value) { mNegativeLimit = value; }
    // SetImageId does not shorten the list, so start with this call when the new set is smaller:
    // after five images, setting just positions 0 and 1 leaves positions 2 to 4 with their old
    // ids.
    void ClearImages() { mImages.clear(); }
    // Grows the list to position + 1 entries (the new ones 0) when needed, then stores `id` there.
    void SetImageId(uint32_t position, uint32_t id);

private:
    cVXPersistResourceKey mShapeKey;
    cQVLID mFamilyId;
    // Kept without holes: setting position 3 on an empty list stores 0, 0, 0 and the id. A skipped
    // position therefore cannot be told from one that was given the id 0.
    std::vector<uint32_t> mImages;
    uint16_t mCompareAge = 0;
    uint16_t mCompareGender = 0;
    // Both scales start at 1 and not 0, so an entry whose scales are never set multiplies by a
    // neutral value.
    float mPositiveScale = 1.0F;
    float mNegativeScale = 1.0F;
    // The negative limit carries its own sign, so the default range runs from -1.5 to 1.5. The
    // setters neither compare the two limits nor clamp to them; a caller that changes one has to
    // keep the pair in order.
    float mPositiveLimit = 1.5F;
    float mNegativeLimit = -1.5F;
    uint32_t mGroupIndex = 0;
};

#undef QV_SKIN_KIND_COMMON

} // namespace nQVMKRCore
