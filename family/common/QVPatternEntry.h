/*
 * Declares the catalog entries as two interface branches that meet in one object: the shared entry
 * interface, implemented by cQVPatternBase, and a smaller interface for the members of one kind.
 * The concrete classes at the end inherit both, so identity, reference count and common properties
 * are held once, in the base part. A caller moves from the shared branch to a kind through
 * QueryInterface and back through AsIQVPatternEntryBase. Data enters and leaves an entry through
 * the setters, CopyData, and the ReadProperties and FillProperties pair, which the kinds override
 * to cover their own members.
 */
#pragma once

#include <cstdint>
#include <string>

#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistResourceKey.h"
#include "text/VXPropertySet.h"

// Catalog entries for buildable and paintable surfaces and objects: product patterns (floor and wall
// coverings), roof patterns, fences, canh products (placeable models) and terrain paints. Every kind is a
// common base part plus its own members; an entry is a resource whose record holds its properties as a
// text-keyed property set. Entries are used on one thread; the reference count is plain.
class cIQVPatternEntryBase : public cIVXPersistResource {
public:
    static constexpr uint32_t kIID = 0xAC8CE8F0;

    // Floor and wall have separate values but share the product class, so the class of an entry
    // does not tell the two apart; only Type() does.
    enum ePatternTypes : uint32_t {
        kPatternNone = 0,
        kPatternFloor = 1,
        kPatternWall = 2,
        kPatternRoof = 3,
        kPatternFence = 4,
        kPatternCanh = 5,
        kPatternTerrainPaint = 6,
    };

    virtual cVXPersistResourceKey GetStringSetKey() = 0;
    virtual ePatternTypes Type() const = 0;
    virtual const char* Name() const = 0;
    virtual const char* Description() const = 0;
    virtual float NicenessMultiplier() const = 0;
    virtual float CrapScore() const = 0;
    virtual uint32_t ID() const = 0;
    virtual uint32_t Version() const = 0;
    virtual uint32_t Deprecated() const = 0;
    virtual uint32_t Cost() const = 0;
    // The direction is seen from the set: FillProperties writes the entry into it and leaves the
    // entry unchanged, while ReadProperties loads the entry from it.
    virtual void FillProperties(cIVXPropertySetString& set) const = 0;
    virtual void ReadProperties(const cIVXPropertySetString& set) = 0;
    virtual ~cIQVPatternEntryBase() = default;
    // The parameter is the shared interface, so the compiler accepts a source of a different kind.
    // An override can reach kind members of the source only after finding out that it has them.
    virtual void CopyData(const cIQVPatternEntryBase* other) = 0;
    virtual bool SetStringSetKey(const cVXPersistResourceKey& key) = 0;
};

// Writes the key's type, group and instance as three unsigned numbers under name + "restypeid",
// name + "groupid" and name + "id"; the key's fourth word is not stored. True.
bool SetPersistenceKeyInPropertySet(const cVXPersistResourceKey& key, const char* name, cIVXPropertySetString& set);
// Reads the same three numbers; each one present replaces its part of `key`. True.
bool ReadPersistenceKeyFromPropertySet(cVXPersistResourceKey& key, const char* name, const cIVXPropertySetString& set);

class cQVPatternBase : public cIQVPatternEntryBase {
public:
    cQVPatternBase() = default;
    // Copying is disabled because a member-wise copy would also duplicate the reference count,
    // which belongs to the holders of one particular object. CopyData is the way to transfer
    // contents.
    cQVPatternBase(const cQVPatternBase&) = delete;
    cQVPatternBase& operator=(const cQVPatternBase&) = delete;
    ~cQVPatternBase() override = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    // The key is returned by value, so editing the result does not touch the entry; a change has
    // to go back through SetKey or the setters for the single parts.
    cVXPersistResourceKey GetKey() override { return mKey; }
    bool SetKey(const cVXPersistResourceKey& key) override;
    // This is the type word of the resource key, not the pattern type. A new roof entry answers
    // kPatternRoof (3) from Type(), while GetType() still gives whatever a default key holds.
    uint32_t GetType() override { return mKey.type; }
    uint32_t GetGroup() override { return mKey.group; }
    uint32_t GetInstance() override { return mKey.instance; }
    bool SetType(uint32_t type) override;
    bool SetGroup(uint32_t group) override;
    bool SetInstance(uint32_t instance) override;
    uint32_t GetRefCount() override { return mRefCount; }
    cVXPersistResourceKey GetStringSetKey() override { return mStringSetKey; }
    ePatternTypes Type() const override { return mPatternType; }
    // The pointer refers to the entry's own string buffer. It stops being valid when the name is
    // set again or the entry is destroyed, so copy the text if it must last longer.
    const char* Name() const override { return mName.c_str(); }
    const char* Description() const override { return mDescription.c_str(); }
    float NicenessMultiplier() const override { return mNicenessMultiplier; }
    float CrapScore() const override { return mCrapScore; }
    uint32_t ID() const override { return mID; }
    uint32_t Version() const override { return mVersion; }
    uint32_t Deprecated() const override { return mDeprecated; }
    uint32_t Cost() const override { return mCost; }
    void FillProperties(cIVXPropertySetString& set) const override;
    void ReadProperties(const cIVXPropertySetString& set) override;
    void CopyData(const cIQVPatternEntryBase* other) override;
    bool SetStringSetKey(const cVXPersistResourceKey& key) override;

    // Overloads the resource-type setter, and the argument's static type decides which one runs.
    // SetType(kPatternRoof) matches the enum exactly and lands here, but SetType(3) goes to the
    // uint32_t version, because an integer does not convert to an enum implicitly. Cast a number
    // to ePatternTypes before passing it.
    void SetType(ePatternTypes type) { mPatternType = type; }
    void SetVersion(uint32_t version) { mVersion = version; }
    // Null is turned into an empty string because assigning a null pointer to std::string is
    // undefined. As a result Name() never returns null, and a reader cannot tell a null name from
    // an empty one.
    void SetName(const char* text) { mName = text != nullptr ? text : ""; }
    void SetDescription(const char* text) { mDescription = text != nullptr ? text : ""; }
    void SetCost(uint32_t cost) { mCost = cost; }
    void SetDeprecated(uint32_t deprecated) { mDeprecated = deprecated; }
    void SetNicenessMultiplier(float value) { mNicenessMultiplier = value; }
    void SetCrapScore(float value) { mCrapScore = value; }
    void SetID(uint32_t id) { mID = id; }

protected:
    // These three helpers are not virtual, so a kind's override can call them for the shared
    // members without being dispatched back into itself.
    void FillBaseProperties(cIVXPropertySetString& set) const;
    void ReadBaseProperties(const cIVXPropertySetString& set);
    void CopyBaseData(const cIQVPatternEntryBase* other);

private:
    // A new entry starts without a reference, so whoever creates it must call AddRef, directly or
    // through a counting pointer, before any matching Release.
    uint32_t mRefCount = 0;
    // The roof, fence, canh and terrain paint constructors replace this value. The product
    // constructor does not, so a product entry stays kPatternNone until its type is set to floor
    // or wall.
    ePatternTypes mPatternType = kPatternNone;
    std::string mName;
    std::string mDescription;
    uint32_t mID = 0;
    uint32_t mVersion = 0;
    uint32_t mCost = 0;
    uint32_t mDeprecated = 0;
    // Starts at 1, the neutral value for a factor, whereas the score below starts at 0.
    float mNicenessMultiplier = 1.0F;
    float mCrapScore = 0.0F;
    cVXPersistResourceKey mKey;
    // Independent of mKey: changing the entry's own key leaves this one as it was, and the
    // reverse.
    cVXPersistResourceKey mStringSetKey;
};

// The common start of every kind interface.
#define QV_PATTERN_KIND_INTERFACE_START                                                                      \
    virtual cIQVPatternEntryBase* AsIQVPatternEntryBase() = 0;

// Does not derive from the shared entry interface, so a pointer of this type and a
// cIQVPatternEntryBase pointer to the same object hold different addresses. Never reinterpret one
// as the other through a void pointer; ask QueryInterface for the matching id.
class cIQVProductPatternEntry : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xCCA8E918;
    // The concrete classes answer this with their own base part and add no reference, so the
    // result is valid only while the caller's existing reference keeps the entry alive.
    QV_PATTERN_KIND_INTERFACE_START
    virtual const char* MaterialName() const = 0;
    virtual const char* FileName() const = 0;
    virtual uint32_t ShowInCatalog() const = 0;
    virtual const char* Subsort() const = 0;
    virtual const char* SurfaceType() const = 0;
    virtual uint32_t Brightness() const = 0;
    virtual float RoutingCost() const = 0;

protected:
    // Protected and not virtual, so deleting an entry through a kind pointer does not compile.
    // Holders of such a pointer give it up with Release.
    ~cIQVProductPatternEntry() = default;
};

class cIQVRoofPatternEntry : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xACA8EA02;
    QV_PATTERN_KIND_INTERFACE_START
    virtual uint32_t MayUseBump() const = 0;
    virtual const char* TextureTop() const = 0;
    virtual const char* TextureTopBump() const = 0;
    virtual const char* TextureUnder() const = 0;
    virtual const char* TextureEdges() const = 0;
    virtual const char* TextureTrim() const = 0;

protected:
    ~cIQVRoofPatternEntry() = default;
};

class cIQVFenceEntry : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x2CB230AA;
    QV_PATTERN_KIND_INTERFACE_START
    virtual const char* Rail() const = 0;
    virtual const char* DiagRail() const = 0;
    virtual const char* Post() const = 0;
    virtual uint32_t ShowInCatalog() const = 0;
    virtual float Height() const = 0;
    virtual uint32_t MayWalkOver() const = 0;

protected:
    ~cIQVFenceEntry() = default;
};

class cIQVCANHEntry : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x6D619371;
    QV_PATTERN_KIND_INTERFACE_START
    virtual const char* ModelName() const = 0;
    virtual uint32_t AllowedInLot() const = 0;
    virtual uint32_t RemoveOnLotPlop() const = 0;
    virtual uint32_t PlacementSurface() const = 0;
    virtual uint32_t ShowInCatalog() const = 0;
    virtual uint32_t AllowedOnRoad() const = 0;
    virtual const char* Sort() const = 0;
    virtual uint32_t ThumbnailGroupID() const = 0;
    virtual uint32_t ThumbnailInstanceID() const = 0;

protected:
    ~cIQVCANHEntry() = default;
};

class cIQVTerrainPaintEntry : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x4DCADB79;
    QV_PATTERN_KIND_INTERFACE_START
    virtual const char* TextureName() const = 0;
    virtual const char* SoundSuffix() const = 0;
    virtual uint32_t ShowInCatalog() const = 0;
    virtual uint32_t BrushWidth() const = 0;

protected:
    ~cIQVTerrainPaintEntry() = default;
};

#undef QV_PATTERN_KIND_INTERFACE_START

// The counting operations of a kind forward to the base part; QueryInterface answers the kind's own
// interface id and hands every other id to the base part.
#define QV_PATTERN_KIND_COMMON(KindInterface)                                                                \
    bool QueryInterface(uint32_t iid, void** out) override;                                                  \
    uint32_t AddRef() override { return cQVPatternBase::AddRef(); }                                          \
    uint32_t Release() override { return cQVPatternBase::Release(); }                                        \
    cIQVPatternEntryBase* AsIQVPatternEntryBase() override { return this; }                                  \
    void FillProperties(cIVXPropertySetString& set) const override;                                          \
    void ReadProperties(const cIVXPropertySetString& set) override;                                          \
    void CopyData(const cIQVPatternEntryBase* other) override;

class cQVProductPatternEntry : public cQVPatternBase, public cIQVProductPatternEntry {
public:
    // The resource type, distinct from the interface id of the kind: 0xCCA8E925 here against
    // 0xCCA8E918 for kIID. Constructing an entry does not write it into the key.
    static constexpr uint32_t kResourceType = 0xCCA8E925;
    // AddRef and Release arrive from both base branches, and a single override serves both. A
    // reference taken through the product interface can therefore be released through the shared
    // one: both calls work on the same mRefCount.
    QV_PATTERN_KIND_COMMON(cIQVProductPatternEntry)
    ~cQVProductPatternEntry() override = default;

    const char* MaterialName() const override { return mMaterialName.c_str(); }
    const char* FileName() const override { return mFileName.c_str(); }
    uint32_t ShowInCatalog() const override { return mShowInCatalog; }
    const char* Subsort() const override { return mSubsort.c_str(); }
    const char* SurfaceType() const override { return mSurfaceType.c_str(); }
    uint32_t Brightness() const override { return mBrightness; }
    float RoutingCost() const override { return mRoutingCost; }

    void SetMaterialName(const char* text) { mMaterialName = text != nullptr ? text : ""; }
    void SetFileName(const char* text) { mFileName = text != nullptr ? text : ""; }
    void SetShowInCatalog(uint32_t value) { mShowInCatalog = value; }
    void SetSubsort(const char* text) { mSubsort = text != nullptr ? text : ""; }
    void SetSurfaceType(const char* text) { mSurfaceType = text != nullptr ? text : ""; }
    void SetBrightness(uint32_t value) { mBrightness = value; }
    void SetRoutingCost(float value) { mRoutingCost = value; }

private:
    std::string mMaterialName;
    std::string mSurfaceType;
    std::string mSubsort;
    std::string mFileName;
    // Starts at 1, while the brightness and routing cost of a new product start at 0.
    uint32_t mShowInCatalog = 1;
    uint32_t mBrightness = 0;
    float mRoutingCost = 0.0F;
};

class cQVRoofPatternEntry : public cQVPatternBase, public cIQVRoofPatternEntry {
public:
    static constexpr uint32_t kResourceType = 0xACA8EA06;
    // The enum argument selects the pattern-type overload, so only mPatternType changes; the
    // resource key still has to be set separately.
    cQVRoofPatternEntry() { cQVPatternBase::SetType(kPatternRoof); }
    QV_PATTERN_KIND_COMMON(cIQVRoofPatternEntry)
    ~cQVRoofPatternEntry() override = default;

    uint32_t MayUseBump() const override { return mMayUseBump; }
    const char* TextureTop() const override { return mTextureTop.c_str(); }
    const char* TextureTopBump() const override { return mTextureTopBump.c_str(); }
    const char* TextureUnder() const override { return mTextureUnder.c_str(); }
    const char* TextureEdges() const override { return mTextureEdges.c_str(); }
    const char* TextureTrim() const override { return mTextureTrim.c_str(); }

    void SetMayUseBump(uint32_t value) { mMayUseBump = value; }
    void SetTextureTop(const char* text) { mTextureTop = text != nullptr ? text : ""; }
    void SetTextureTopBump(const char* text) { mTextureTopBump = text != nullptr ? text : ""; }
    void SetTextureUnder(const char* text) { mTextureUnder = text != nullptr ? text : ""; }
    void SetTextureEdges(const char* text) { mTextureEdges = text != nullptr ? text : ""; }
    void SetTextureTrim(const char* text) { mTextureTrim = text != nullptr ? text : ""; }

private:
    std::string mTextureTop;
    std::string mTextureTopBump;
    std::string mTextureUnder;
    std::string mTextureEdges;
    std::string mTextureTrim;
    // Not tied to the bump texture: a new roof answers 1 here while TextureTopBump() is still
    // empty, so code that uses bump must check both.
    uint32_t mMayUseBump = 1;
};

class cQVFenceEntry : public cQVPatternBase, public cIQVFenceEntry {
public:
    static constexpr uint32_t kResourceType = 0x2CB230B8;
    cQVFenceEntry() { cQVPatternBase::SetType(kPatternFence); }
    QV_PATTERN_KIND_COMMON(cIQVFenceEntry)
    ~cQVFenceEntry() override = default;

    const char* Rail() const override { return mRail.c_str(); }
    const char* DiagRail() const override { return mDiagRail.c_str(); }
    const char* Post() const override { return mPost.c_str(); }
    uint32_t ShowInCatalog() const override { return mShowInCatalog; }
    float Height() const override { return mHeight; }
    uint32_t MayWalkOver() const override { return mMayWalkOver; }

    void SetRail(const char* text) { mRail = text != nullptr ? text : ""; }
    // Setting the straight rail does not fill this one in; each of the three model names is stored
    // separately and stays empty until set.
    void SetDiagRail(const char* text) { mDiagRail = text != nullptr ? text : ""; }
    void SetPost(const char* text) { mPost = text != nullptr ? text : ""; }
    void SetShowInCatalog(uint32_t value) { mShowInCatalog = value; }
    // Stored as given, with no range check, so negative or non-finite heights reach the readers of
    // Height().
    void SetHeight(float value) { mHeight = value; }
    void SetMayWalkOver(uint32_t value) { mMayWalkOver = value; }

private:
    std::string mRail;
    std::string mDiagRail;
    std::string mPost;
    uint32_t mShowInCatalog = 1;
    uint32_t mMayWalkOver = 0;
    float mHeight = 0.0F;
};

class cQVCANHEntry : public cQVPatternBase, public cIQVCANHEntry {
public:
    // Differs from the interface id 0x6D619371 only in its last digit, so take care not to swap
    // the two constants.
    static constexpr uint32_t kResourceType = 0x6D619378;
    cQVCANHEntry() { cQVPatternBase::SetType(kPatternCanh); }
    QV_PATTERN_KIND_COMMON(cIQVCANHEntry)
    ~cQVCANHEntry() override = default;

    const char* ModelName() const override { return mModelName.c_str(); }
    uint32_t AllowedInLot() const override { return mAllowedInLot; }
    uint32_t RemoveOnLotPlop() const override { return mRemoveOnLotPlop; }
    uint32_t PlacementSurface() const override { return mPlacementSurface; }
    uint32_t ShowInCatalog() const override { return mShowInCatalog; }
    uint32_t AllowedOnRoad() const override { return mAllowedOnRoad; }
    const char* Sort() const override { return mSort.c_str(); }
    // Gives the group part of a key, with the instance part in ThumbnailInstanceID(). The entry
    // keeps no type for the thumbnail, so the user of the pair must supply one.
    uint32_t ThumbnailGroupID() const override { return mThumbnailGroupID; }
    uint32_t ThumbnailInstanceID() const override { return mThumbnailInstanceID; }

    void SetModelName(const char* text) { mModelName = text != nullptr ? text : ""; }
    void SetSort(const char* text) { mSort = text != nullptr ? text : ""; }
    void SetPlacementSurface(uint32_t value) { mPlacementSurface = value; }
    void SetShowInCatalog(uint32_t value) { mShowInCatalog = value; }
    void SetAllowedInLot(uint32_t value) { mAllowedInLot = value; }
    void SetRemoveOnLotPlop(uint32_t value) { mRemoveOnLotPlop = value; }
    void SetAllowedOnRoad(uint32_t value) { mAllowedOnRoad = value; }
    void SetThumbnailGroupID(uint32_t value) { mThumbnailGroupID = value; }
    void SetThumbnailInstanceID(uint32_t value) { mThumbnailInstanceID = value; }

private:
    std::string mModelName;
    std::string mSort;
    uint32_t mPlacementSurface = 0;
    // The three placement flags below start at 0, so a new entry carries none of them until set,
    // while mShowInCatalog starts at 1.
    uint32_t mAllowedInLot = 0;
    uint32_t mAllowedOnRoad = 0;
    uint32_t mRemoveOnLotPlop = 0;
    uint32_t mShowInCatalog = 1;
    uint32_t mThumbnailGroupID = 0;
    uint32_t mThumbnailInstanceID = 0;
};

class cQVTerrainPaintEntry : public cQVPatternBase, public cIQVTerrainPaintEntry {
public:
    static constexpr uint32_t kResourceType = 0x4DCADB7E;
    // Runs after the base part is built, so it replaces the kPatternNone that the base initializer
    // stored.
    cQVTerrainPaintEntry() { cQVPatternBase::SetType(kPatternTerrainPaint); }
    QV_PATTERN_KIND_COMMON(cIQVTerrainPaintEntry)
    ~cQVTerrainPaintEntry() override = default;

    const char* TextureName() const override { return mTextureName.c_str(); }
    const char* SoundSuffix() const override { return mSoundSuffix.c_str(); }
    uint32_t ShowInCatalog() const override { return mShowInCatalog; }
    uint32_t BrushWidth() const override { return mBrushWidth; }

    void SetTextureName(const char* text) { mTextureName = text != nullptr ? text : ""; }
    void SetSoundSuffix(const char* text) { mSoundSuffix = text != nullptr ? text : ""; }
    void SetShowInCatalog(uint32_t value) { mShowInCatalog = value; }
    // Any value is accepted, including 0, which a reader of BrushWidth() then receives unchanged.
    void SetBrushWidth(uint32_t value) { mBrushWidth = value; }

private:
    std::string mTextureName;
    std::string mSoundSuffix;
    uint32_t mShowInCatalog = 1;
    // A new paint has width 3 rather than 0, so BrushWidth() gives a usable size even if nothing
    // sets it.
    uint32_t mBrushWidth = 3;
};

#undef QV_PATTERN_KIND_COMMON
