/*
 * Copies skin catalog entries and their material overrides, answers interface queries on them, and
 * maps entry kinds to resource types. A kind's CopyData runs CopyBaseData for the shared fields
 * first, then asks KindOf whether the source offers the same kind interface, and reads the kind's
 * fields through that interface's getters if it does. Override lists are duplicated by CopiesOf
 * and AppendCopy and lent out as raw pointers by ListOverrides. QueryInterface in the kinds goes
 * through AnswerKind, which falls back to the base part.
 */
#include "family/charcore/skins/QVSkinEntry.h"

#include <utility>

namespace nQVMKRCore {

namespace {

// The kind interface of another entry, without touching its count: an entry being copied may hold no
// reference of its own, and a QueryInterface and Release pair would destroy it.
template <typename Kind> const Kind* KindOf(const cIQVSkinEntryBase& source) {
    // The two interfaces are sibling bases of an entry class, so the cast must look at the real
    // object: a skin tone entry asked for cIQVSkinEntry gives null, which CopyData takes as
    // another kind.
    return dynamic_cast<const Kind*>(&source);
}

// Null pointers in `sources` are skipped, so the result can be shorter than the input: three
// pointers with one null give two copies. The others keep their order.
tOwnedOverrides CopiesOf(const tMaterialOverrideList& sources) {
    tOwnedOverrides copies;
    copies.reserve(sources.size());
    for (const cIQVSkinMaterialOverride* source : sources) {
        if (source != nullptr) {
            cKJAutoRefCount<cQVSkinMaterialOverride> copy(new cQVSkinMaterialOverride());
            copy->CopyData(source);
            copies.push_back(std::move(copy));
        }
    }
    return copies;
}

void AppendCopy(tOwnedOverrides& list, const cIQVSkinMaterialOverride* source) {
    if (source != nullptr) {
        cKJAutoRefCount<cQVSkinMaterialOverride> copy(new cQVSkinMaterialOverride());
        copy->CopyData(source);
        list.push_back(std::move(copy));
    }
}

void ListOverrides(const tOwnedOverrides& list, tMaterialOverrideList* out) {
    if (out == nullptr) {
        return;
    }
    // What the caller left in the vector goes first, so one vector can serve several entries in
    // turn without mixing their overrides.
    out->clear();
    for (const cKJAutoRefCount<cQVSkinMaterialOverride>& entry : list) {
        out->push_back(static_cast<const cQVSkinMaterialOverride*>(entry));
    }
}

// Answers the kind interface `Kind` of `entry`, or hands the id to the base part.
template <typename Kind, typename Entry> bool AnswerKind(Entry* entry, uint32_t iid, void** out) {
    // The cast to Kind must come before the pointer is stored as void: the kind interface is a
    // second base at its own address inside the entry, and the caller will use `*out` as a Kind
    // pointer. A null `out` skips this branch.
    if (out != nullptr && iid == Kind::kIID) {
        *out = static_cast<Kind*>(entry);
        // This reference belongs to the caller, who has to match it with one Release.
        entry->AddRef();
        return true;
    }
    // The qualified name switches off virtual dispatch. A plain entry->QueryInterface would land
    // in the kind's override, which calls AnswerKind again without end.
    return entry->cQVSkinBase::QueryInterface(iid, out);
}

} // namespace

uint32_t SkinEntryResourceType(uint32_t entryType) {
    // Indexed by eSEEntryTypes, so the rows must keep the enum's order, with 0 in the slot of
    // kSEEntryNone.
    static constexpr uint32_t kTypes[] = {0,
                                          kSkinResourceType,
                                          kSkinToneResourceType,
                                          kHairToneResourceType,
                                          kTextureOverlayResourceType,
                                          kMeshOverlayResourceType,
                                          kFaceNeutralResourceType,
                                          kFaceRegionMaskResourceType,
                                          kFaceArchetypeResourceType,
                                          kFaceModifierResourceType};
    // The ten rows cover 0 to 9: entry type 5 gives kMeshOverlayResourceType, while 10 fails the
    // bound check and gives 0.
    return entryType < sizeof(kTypes) / sizeof(kTypes[0]) ? kTypes[entryType] : 0;
}

bool IsSkinEntryResourceType(uint32_t type) {
    // Starting at kSEEntrySkin leaves out the 0 stored for kSEEntryNone, so a `type` of 0 is
    // answered with false.
    for (uint32_t entryType = kSEEntrySkin; entryType <= kSEEntryFaceModifier; ++entryType) {
        if (SkinEntryResourceType(entryType) == type) {
            return true;
        }
    }
    return false;
}

// ---- material override ----

bool cQVSkinMaterialOverride::QueryInterface(uint32_t iid, void** out) {
    // On refusal `*out` keeps its old value, so callers must go by the return value.
    if (out == nullptr || (iid != 1 && iid != cIQVSkinMaterialOverride::kIID)) {
        return false;
    }
    *out = static_cast<cIQVSkinMaterialOverride*>(this);
    AddRef();
    return true;
}

uint32_t cQVSkinMaterialOverride::Release() {
    // Counts 0 and 1 both end here, so an override that never saw AddRef is destroyed by its first
    // Release. A count of 2 drops to 1 and the object lives on.
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

void cQVSkinMaterialOverride::CopyData(const cIQVSkinMaterialOverride* source) {
    if (source == nullptr) {
        return;
    }
    // The reference count is left alone, as it belongs to the holders of this object and not to
    // its contents.
    mShapeIndex = source->ShapeIndex();
    SetSubsetName(source->Subset());
    mResourceKey = source->ResourceKey();
}

// ---- base ----

void cQVSkinBase::CopyBaseData(const cIQVSkinEntryBase& source) {
    mAge = source.Age();
    mGender = source.Gender();
    mSpecies = source.Species();
    mFlags = source.Flags();
    mGenetic = source.GeneticValue();
    SetName(source.Name());
    // The type comes from the source too and replaces the one set by the kind's constructor.
    mEntryType = source.EntryType();
    mCreator = source.CreatorId();
    // GetKey cannot be called through a const reference, so the const is cast away for this one
    // read.
    SetKey(const_cast<cIQVSkinEntryBase&>(source).GetKey());
}

void cQVSkinBase::CopyData(const cIQVSkinEntryBase* source) {
    if (source != nullptr) {
        CopyBaseData(*source);
    }
}

// ---- kinds ----

bool cQVSkinEntry::QueryInterface(uint32_t iid, void** out) {
    return AnswerKind<cIQVSkinEntry>(this, iid, out);
}

void cQVSkinEntry::MaterialOverrides(tMaterialOverrideList* out) const {
    ListOverrides(mOverrides, out);
}

void cQVSkinEntry::AddOverride(const cIQVSkinMaterialOverride* source) {
    AppendCopy(mOverrides, source);
}

void cQVSkinEntry::CopyData(const cIQVSkinEntryBase* source) {
    if (source == nullptr) {
        return;
    }
    CopyBaseData(*source);
    const cIQVSkinEntry* kind = KindOf<cIQVSkinEntry>(*source);
    // The base part is already copied here, so a source of another kind still changes those fields
    // but leaves the kind's own fields and overrides as they were.
    if (kind == nullptr) {
        return;
    }
    mFamilyId = kind->FamilyId();
    mSkinTone = kind->SkinTone();
    mHairTone = kind->HairTone();
    mOutfit = kind->Outfit();
    mCategory = kind->Category();
    mShoeType = kind->ShoeType();
    mFitness = kind->FitnessType();
    mResourceKey = kind->ResourceKey();
    mShapeKey = kind->ShapeResourceKey();
    // `overrides` borrows the source's objects. CopiesOf duplicates them before the assignment
    // drops the old list, so an entry copied onto itself does not read destroyed overrides.
    tMaterialOverrideList overrides;
    kind->MaterialOverrides(&overrides);
    mOverrides = CopiesOf(overrides);
}

bool cQVSkinToneEntry::QueryInterface(uint32_t iid, void** out) {
    return AnswerKind<cIQVSkinToneEntry>(this, iid, out);
}

void cQVSkinToneEntry::CopyData(const cIQVSkinEntryBase* source) {
    if (source == nullptr) {
        return;
    }
    CopyBaseData(*source);
    if (const cIQVSkinToneEntry* kind = KindOf<cIQVSkinToneEntry>(*source)) {
        mFamilyId = kind->FamilyId();
        SetPreview(kind->PreviewImage());
    }
}

bool cQVHairToneEntry::QueryInterface(uint32_t iid, void** out) {
    return AnswerKind<cIQVHairToneEntry>(this, iid, out);
}

void cQVHairToneEntry::CopyData(const cIQVSkinEntryBase* source) {
    if (source == nullptr) {
        return;
    }
    CopyBaseData(*source);
    if (const cIQVHairToneEntry* kind = KindOf<cIQVHairToneEntry>(*source)) {
        mFamilyId = kind->FamilyId();
        SetPreview(kind->PreviewImage());
        mProxyId = kind->ProxyId();
    }
}

bool cQVTextureOverlayEntry::QueryInterface(uint32_t iid, void** out) {
    return AnswerKind<cIQVTextureOverlayEntry>(this, iid, out);
}

void cQVTextureOverlayEntry::CopyData(const cIQVSkinEntryBase* source) {
    if (source == nullptr) {
        return;
    }
    CopyBaseData(*source);
    if (const cIQVTextureOverlayEntry* kind = KindOf<cIQVTextureOverlayEntry>(*source)) {
        mSubType = kind->SubType();
        mFamilyId = kind->FamilyId();
        mSkinTone = kind->SkinTone();
        mHairTone = kind->HairTone();
        mLayer = kind->LayerIndex();
        mBin = kind->BinIndex();
        mOutfit = kind->Outfit();
        mCategory = kind->Category();
        mMaterial = kind->Material();
    }
}

bool cQVMeshOverlayEntry::QueryInterface(uint32_t iid, void** out) {
    return AnswerKind<cIQVMeshOverlayEntry>(this, iid, out);
}

void cQVMeshOverlayEntry::MaterialOverrides(tMaterialOverrideList* out) const {
    ListOverrides(mOverrides, out);
}

void cQVMeshOverlayEntry::AddOverride(const cIQVSkinMaterialOverride* source) {
    AppendCopy(mOverrides, source);
}

void cQVMeshOverlayEntry::CopyData(const cIQVSkinEntryBase* source) {
    if (source == nullptr) {
        return;
    }
    CopyBaseData(*source);
    const cIQVMeshOverlayEntry* kind = KindOf<cIQVMeshOverlayEntry>(*source);
    if (kind == nullptr) {
        return;
    }
    mSubType = kind->SubType();
    mFamilyId = kind->FamilyId();
    mSkinTone = kind->SkinTone();
    mHairTone = kind->HairTone();
    mBin = kind->BinIndex();
    mCategory = kind->Category();
    mResourceKey = kind->ResourceKey();
    mShapeKey = kind->ShapeResourceKey();
    mMaskResourceKey = kind->MaskResourceKey();
    mMaskShapeKey = kind->MaskShapeResourceKey();
    // Borrow, duplicate, then replace, in the same order as in cQVSkinEntry::CopyData and for the
    // same reason.
    tMaterialOverrideList overrides;
    kind->MaterialOverrides(&overrides);
    mOverrides = CopiesOf(overrides);
}

bool cQVFaceNeutralEntry::QueryInterface(uint32_t iid, void** out) {
    return AnswerKind<cIQVFaceNeutralEntry>(this, iid, out);
}

void cQVFaceNeutralEntry::CopyData(const cIQVSkinEntryBase* source) {
    if (source == nullptr) {
        return;
    }
    CopyBaseData(*source);
    if (const cIQVFaceNeutralEntry* kind = KindOf<cIQVFaceNeutralEntry>(*source)) {
        mShapeKey = kind->ShapeResourceKey();
    }
}

bool cQVFaceRegionMaskEntry::QueryInterface(uint32_t iid, void** out) {
    return AnswerKind<cIQVFaceRegionMaskEntry>(this, iid, out);
}

void cQVFaceRegionMaskEntry::CopyData(const cIQVSkinEntryBase* source) {
    if (source == nullptr) {
        return;
    }
    CopyBaseData(*source);
    // An archetype source has the same two getters but another interface, so it fails this cast
    // and contributes its base part alone.
    if (const cIQVFaceRegionMaskEntry* kind = KindOf<cIQVFaceRegionMaskEntry>(*source)) {
        mShapeKey = kind->ShapeResourceKey();
        mFamilyId = kind->FamilyId();
    }
}

bool cQVFaceArchetypeEntry::QueryInterface(uint32_t iid, void** out) {
    return AnswerKind<cIQVFaceArchetypeEntry>(this, iid, out);
}

void cQVFaceArchetypeEntry::CopyData(const cIQVSkinEntryBase* source) {
    if (source == nullptr) {
        return;
    }
    CopyBaseData(*source);
    if (const cIQVFaceArchetypeEntry* kind = KindOf<cIQVFaceArchetypeEntry>(*source)) {
        mShapeKey = kind->ShapeResourceKey();
        mFamilyId = kind->FamilyId();
    }
}

bool cQVFaceModifierEntry::QueryInterface(uint32_t iid, void** out) {
    return AnswerKind<cIQVFaceModifierEntry>(this, iid, out);
}

void cQVFaceModifierEntry::SetImageId(uint32_t position, uint32_t id) {
    if (position >= mImages.size()) {
        // With two images stored, position 4 resizes the list to 5: positions 2 and 3 read 0 until
        // they are set, and 4 gets `id` below.
        mImages.resize(size_t(position) + 1, 0);
    }
    mImages[position] = id;
}

void cQVFaceModifierEntry::CopyData(const cIQVSkinEntryBase* source) {
    if (source == nullptr) {
        return;
    }
    CopyBaseData(*source);
    const cIQVFaceModifierEntry* kind = KindOf<cIQVFaceModifierEntry>(*source);
    if (kind == nullptr) {
        return;
    }
    mShapeKey = kind->ShapeResourceKey();
    mFamilyId = kind->FamilyId();
    mCompareAge = kind->CompareAge();
    mCompareGender = kind->CompareGender();
    mPositiveScale = kind->PositiveScale();
    mNegativeScale = kind->NegativeScale();
    mPositiveLimit = kind->PositiveLimit();
    mNegativeLimit = kind->NegativeLimit();
    mGroupIndex = kind->GroupIndex();
    // The ids are gathered in a local vector and mImages is replaced in one step, so the old list
    // goes entirely: five images here and two in the source leave two.
    std::vector<uint32_t> images(kind->GetImageCount());
    for (uint32_t position = 0; position < images.size(); ++position) {
        images[position] = kind->GetImageByIndex(position);
    }
    mImages = std::move(images);
}

} // namespace nQVMKRCore
