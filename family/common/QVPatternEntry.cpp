/*
 * Implements the pattern entries and their exchange with text-keyed property sets. cQVPatternBase
 * holds what the kinds share: the key, the string set key, names, cost and reference count. Each
 * kind adds its own members and repeats one pattern: FillProperties writes the shared part and
 * then its own, ReadProperties takes them back, and CopyData copies the shared part and, if the
 * other entry is of the same kind, the rest. A value that is missing or of the wrong kind never
 * fails a read; depending on the property, the member keeps its value or takes a fixed default.
 */
#include "family/common/QVPatternEntry.h"


#include "text/KJString.h"
#include "text/VXAny.h"

namespace {

using tKey = tVXPropertyKeyStringTraits::tKey;

// Every entry writes this one version, whatever its own version member holds.
const AnyUint32& WrittenVersion() {
    // Built on the first call and shared by all entries afterwards.
    static const AnyUint32 version(2);
    return version;
}

// The order is part of the format: the text at index i stands for pattern type i + 1, so "floor"
// is 1 and "terrainPaint" is 6. FillBaseProperties and ReadBaseProperties both rely on this, and
// the latter loops over exactly six texts.
const char* const kPatternTypeTexts[] = {"floor", "wall", "roof", "fence", "canh", "terrainPaint"};

void PutString(cIVXPropertySetString& set, const char* key, const std::string& text) {
    // Passed as a C string, so a text with a zero character inside is stored only up to it.
    set.SetValue(tKey(key), AnyString(text.c_str()));
}

void PutUint32(cIVXPropertySetString& set, const char* key, uint32_t value) {
    set.SetValue(tKey(key), AnyUint32(value));
}

void PutFloat32(cIVXPropertySetString& set, const char* key, float value) {
    set.SetValue(tKey(key), AnyFloat32(value));
}

// Longest text a catalog entry takes from a record.
constexpr uint32_t kMaxTextLength = 65535;

// The stored value of `key` when it is of the kind `Kind`, read where it stands; null otherwise.
template <typename Kind> const Kind* StoredValue(const cIVXPropertySetString& set, const char* key) {
    const cIVXAny* stored = set.Value(tKey(key));
    // The cast is valid only because the type id was compared first. A number stored as text, for
    // instance, counts as absent and is not converted. The pointer leads into the set and must not
    // be kept beyond it.
    return stored != nullptr && stored->TypeID() == Kind::kTypeID ? static_cast<const Kind*>(stored) : nullptr;
}

// Returns false without touching `text` when the key is absent, of another kind or too long, which
// lets callers pass a member directly and keep its old value.
bool GetString(const cIVXPropertySetString& set, const char* key, std::string& text) {
    const AnyString* value = StoredValue<AnyString>(set, key);
    if (value == nullptr) {
        return false;
    }
    const cIVXString& string = value->String();
    // A text of 65535 characters is still taken; one of 65536 is not.
    if (string.Strlen() > kMaxTextLength) {
        // An overlong text counts as absent: the member keeps its value.
        return false;
    }
    // A stored string without data reads as an empty text and returns true, so it does overwrite
    // the member, unlike an absent key.
    text.assign(string.Data() != nullptr ? string.Data() : "", string.Data() != nullptr ? string.Strlen() : 0);
    return true;
}

// `number` changes only on success; ReadPersistenceKeyFromPropertySet and the ReadProperties
// methods count on that to keep earlier values.
bool GetUint32(const cIVXPropertySetString& set, const char* key, uint32_t& number) {
    const AnyUint32* value = StoredValue<AnyUint32>(set, key);
    if (value == nullptr) {
        return false;
    }
    number = value->Get();
    return true;
}

bool GetFloat32(const cIVXPropertySetString& set, const char* key, float& number) {
    const AnyFloat32* value = StoredValue<AnyFloat32>(set, key);
    if (value == nullptr) {
        return false;
    }
    number = value->Get();
    return true;
}

// Reads a number that falls back to `absent` when the key is missing or holds another kind.
uint32_t Uint32Or(const cIVXPropertySetString& set, const char* key, uint32_t absent) {
    // Unlike a plain GetUint32 into a member, this cannot leave a value from an earlier read
    // standing.
    uint32_t number = absent;
    return GetUint32(set, key, number) ? number : absent;
}

std::string KeyName(const char* name, const char* suffix) {
    // Keys stay within the 255 characters they always had.
    std::string text(name != nullptr ? name : "");
    // "resource" and "groupid" give "resourcegroupid"; a null name gives the suffix alone.
    text += suffix;
    if (text.size() > 255) {
        text.resize(255);
    }
    return text;
}

// Gives the view of `other` as the interface `Kind`, or null when it is null or of another kind.
// The CopyData methods use it to decide whether their own members can be copied.
template <typename Kind> const Kind* KindOf(const cIQVPatternEntryBase* other) {
    if (other == nullptr) {
        return nullptr;
    }
    void* view = nullptr;
    // QueryInterface has to store exactly a Kind pointer in `view`, as the kinds' QueryInterface
    // does, because the cast back from void* adjusts nothing.
    if (!const_cast<cIQVPatternEntryBase*>(other)->QueryInterface(Kind::kIID, &view) || view == nullptr) {
        return nullptr;
    }
    auto* kind = static_cast<Kind*>(view);
    // Gives back the reference QueryInterface added, so the result is borrowed and lasts only as
    // long as the caller keeps `other` alive.
    kind->Release();
    return kind;
}

} // namespace

// Spreads a key over three number properties: the name "stringset" gives "stringsetrestypeid",
// "stringsetgroupid" and "stringsetid". The result is always true.
bool SetPersistenceKeyInPropertySet(const cVXPersistResourceKey& key, const char* name, cIVXPropertySetString& set) {
    set.SetValue(tKey(KeyName(name, "restypeid").c_str()), AnyUint32(key.type));
    set.SetValue(tKey(KeyName(name, "groupid").c_str()), AnyUint32(key.group));
    set.SetValue(tKey(KeyName(name, "id").c_str()), AnyUint32(key.instance));
    return true;
}

// Counterpart of SetPersistenceKeyInPropertySet. Each part is read on its own, and a missing one
// keeps what `key` held; the result is true even when none was found.
bool ReadPersistenceKeyFromPropertySet(cVXPersistResourceKey& key, const char* name,
                                       const cIVXPropertySetString& set) {
    GetUint32(set, KeyName(name, "restypeid").c_str(), key.type);
    GetUint32(set, KeyName(name, "groupid").c_str(), key.group);
    GetUint32(set, KeyName(name, "id").c_str(), key.instance);
    return true;
}

// ---- base part ----

bool cQVPatternBase::QueryInterface(uint32_t iid, void** out) {
    // The three ids get the same pointer, so the entry's base interface must be usable as a
    // cIVXPersistResource at that address. The kinds answer their own id before coming here.
    if (out == nullptr || (iid != 1 && iid != cIVXPersistResource::kIID && iid != cIQVPatternEntryBase::kIID)) {
        return false;
    }
    *out = static_cast<cIQVPatternEntryBase*>(this);
    AddRef();
    return true;
}

uint32_t cQVPatternBase::AddRef() {
    return ++mRefCount;
}

uint32_t cQVPatternBase::Release() {
    // The last reference is not counted down but ends the object: at 2 the count drops to 1 and 1
    // is returned, at 1 the entry is deleted and 0 is returned. Nothing may touch the members
    // after the delete.
    if (mRefCount > 1) {
        return --mRefCount;
    }
    delete this;
    return 0;
}

bool cQVPatternBase::SetKey(const cVXPersistResourceKey& key) {
    mKey = key;
    return true;
}

// The factory calls this right after creation, so an entry has its resource type before any record
// is read into it.
bool cQVPatternBase::SetType(uint32_t type) {
    mKey.type = type;
    return true;
}

bool cQVPatternBase::SetGroup(uint32_t group) {
    mKey.group = group;
    return true;
}

bool cQVPatternBase::SetInstance(uint32_t instance) {
    mKey.instance = instance;
    return true;
}

bool cQVPatternBase::SetStringSetKey(const cVXPersistResourceKey& key) {
    mStringSetKey = key;
    return true;
}

void cQVPatternBase::FillProperties(cIVXPropertySetString& set) const {
    // The base versions of these three methods handle the shared properties only; the kinds
    // override them and call the same helpers before their own part.
    FillBaseProperties(set);
}

void cQVPatternBase::ReadProperties(const cIVXPropertySetString& set) {
    ReadBaseProperties(set);
}

void cQVPatternBase::CopyData(const cIQVPatternEntryBase* other) {
    CopyBaseData(other);
}

void cQVPatternBase::FillBaseProperties(cIVXPropertySetString& set) const {
    // An entry outside the range 1 to 6, such as kPatternNone, writes no "type" at all. A fence,
    // type 4, writes the text at index 3.
    if (mPatternType >= kPatternFloor && mPatternType <= kPatternTerrainPaint) {
        set.SetValue(tKey("type"), AnyString(kPatternTypeTexts[mPatternType - 1]));
    }
    PutString(set, "name", mName);
    PutString(set, "description", mDescription);
    PutUint32(set, "guid", mID);
    PutUint32(set, "cost", mCost);
    PutUint32(set, "deprecated", mDeprecated);
    set.SetValue(tKey("version"), WrittenVersion());
    PutFloat32(set, "nicenessmultiplier", mNicenessMultiplier);
    PutFloat32(set, "crapscore", mCrapScore);
    // The entry's own key is part of its record, which is why AddEntry sets the completed key
    // before it saves.
    SetPersistenceKeyInPropertySet(mKey, "resource", set);
    SetPersistenceKeyInPropertySet(mStringSetKey, "stringset", set);
}

// Follows two rules for absent values. Name, description, id, cost and pattern type keep what the
// entry had, while version, deprecated, the two scores and both keys are set on every read.
void cQVPatternBase::ReadBaseProperties(const cIVXPropertySetString& set) {
    GetString(set, "name", mName);
    GetString(set, "description", mDescription);
    GetUint32(set, "guid", mID);
    GetUint32(set, "cost", mCost);
    std::string typeText;
    // "wall" is found at index 1 and gives type 2, which later sends the entry to the catalog's
    // wall map. The comparison is case-sensitive, and an unknown text leaves the type as it was.
    if (GetString(set, "type", typeText)) {
        for (uint32_t index = 0; index < 6; ++index) {
            if (typeText == kPatternTypeTexts[index]) {
                mPatternType = static_cast<ePatternTypes>(index + 1);
                break;
            }
        }
    }
    // Kept for callers to see; FillBaseProperties writes the fixed version and not this member.
    mVersion = Uint32Or(set, "version", 0);
    mDeprecated = Uint32Or(set, "deprecated", 0);
    float number = 1.0F;
    // The neutral multiplier is 1, so a record without the property does not scale anything to
    // zero; the score below falls back to 0.
    mNicenessMultiplier = GetFloat32(set, "nicenessmultiplier", number) ? number : 1.0F;
    number = 0.0F;
    mCrapScore = GetFloat32(set, "crapscore", number) ? number : 0.0F;
    // Starts from a fresh key, so parts missing in the record take the key's default values and
    // not those the entry had before, including the type set by the factory.
    cVXPersistResourceKey key;
    ReadPersistenceKeyFromPropertySet(key, "resource", set);
    SetKey(key);
    cVXPersistResourceKey stringSetKey;
    ReadPersistenceKeyFromPropertySet(stringSetKey, "stringset", set);
    SetStringSetKey(stringSetKey);
}

// Copies the shared data but not the reference count, which belongs to each object. A null source
// changes nothing.
void cQVPatternBase::CopyBaseData(const cIQVPatternEntryBase* other) {
    if (other == nullptr) {
        return;
    }
    // The const is dropped only to call the interface's getters; the source is not written to.
    auto* source = const_cast<cIQVPatternEntryBase*>(other);
    SetName(source->Name());
    mPatternType = source->Type();
    SetDescription(source->Description());
    mID = source->ID();
    mVersion = source->Version();
    mCost = source->Cost();
    mNicenessMultiplier = source->NicenessMultiplier();
    mCrapScore = source->CrapScore();
    mDeprecated = source->Deprecated();
    // The copy takes over the source's identity as well. To save it as a separate record, its
    // instance has to be set to 0 first, since AddEntry draws a new instance only then.
    SetKey(source->GetKey());
    SetStringSetKey(source->GetStringSetKey());
}

// ---- kinds ----

#define QV_PATTERN_KIND_QUERY(Class, KindInterface)                                                          \
    bool Class::QueryInterface(uint32_t iid, void** out) {                                                   \
        if (out != nullptr && iid == KindInterface::kIID) {                                                  \
            *out = static_cast<KindInterface*>(this);                                                        \
            AddRef();                                                                                        \
            return true;                                                                                     \
        }                                                                                                    \
        return cQVPatternBase::QueryInterface(iid, out);                                                     \
    }

// Each kind answers its own interface id with a pointer to that interface and leaves other ids to
// the base. ParseCatalog and CopyData both find the kind's members through this answer.
QV_PATTERN_KIND_QUERY(cQVProductPatternEntry, cIQVProductPatternEntry)
QV_PATTERN_KIND_QUERY(cQVRoofPatternEntry, cIQVRoofPatternEntry)
QV_PATTERN_KIND_QUERY(cQVFenceEntry, cIQVFenceEntry)
QV_PATTERN_KIND_QUERY(cQVCANHEntry, cIQVCANHEntry)
QV_PATTERN_KIND_QUERY(cQVTerrainPaintEntry, cIQVTerrainPaintEntry)

#undef QV_PATTERN_KIND_QUERY

void cQVProductPatternEntry::FillProperties(cIVXPropertySetString& set) const {
    // The shared properties use the same flat set, so a kind's own key names must differ from
    // those of the base, such as "name", "type" or "cost".
    FillBaseProperties(set);
    PutString(set, "material", mMaterialName);
    PutString(set, "subsort", mSubsort);
    PutString(set, "surfacetype", mSurfaceType);
    PutFloat32(set, "routingcost", mRoutingCost);
    PutUint32(set, "brightness", mBrightness);
    PutUint32(set, "showincatalog", mShowInCatalog);
    PutString(set, "filename", mFileName);
}

// Values missing from the record keep the members' present contents, except the file name.
void cQVProductPatternEntry::ReadProperties(const cIVXPropertySetString& set) {
    ReadBaseProperties(set);
    GetString(set, "material", mMaterialName);
    GetString(set, "subsort", mSubsort);
    GetString(set, "surfacetype", mSurfaceType);
    GetFloat32(set, "routingcost", mRoutingCost);
    GetUint32(set, "brightness", mBrightness);
    GetUint32(set, "showincatalog", mShowInCatalog);
    // An absent file name empties the member, so an entry read a second time does not hold on to
    // the earlier record's file.
    if (!GetString(set, "filename", mFileName)) {
        mFileName.clear();
    }
}

// An entry of another kind, or null, ends the copy after the shared part; the members declared by
// this class then stay as they were.
void cQVProductPatternEntry::CopyData(const cIQVPatternEntryBase* other) {
    CopyBaseData(other);
    const auto* kind = KindOf<cIQVProductPatternEntry>(other);
    if (kind == nullptr) {
        return;
    }
    SetMaterialName(kind->MaterialName());
    SetFileName(kind->FileName());
    mShowInCatalog = kind->ShowInCatalog();
    SetSubsort(kind->Subsort());
    SetSurfaceType(kind->SurfaceType());
    mBrightness = kind->Brightness();
    mRoutingCost = kind->RoutingCost();
}

// Stores five texture texts and the bump switch. The texts are written even when empty, and an
// empty text overwrites the member when it is read back.
void cQVRoofPatternEntry::FillProperties(cIVXPropertySetString& set) const {
    FillBaseProperties(set);
    PutString(set, "texturetop", mTextureTop);
    PutString(set, "texturetopbump", mTextureTopBump);
    PutString(set, "textureunder", mTextureUnder);
    PutString(set, "textureedges", mTextureEdges);
    PutString(set, "texturetrim", mTextureTrim);
    PutUint32(set, "mayusebump", mMayUseBump);
}

// All six roof properties are optional: a record with only "texturetop" changes that texture and
// leaves the other four and the bump switch alone.
void cQVRoofPatternEntry::ReadProperties(const cIVXPropertySetString& set) {
    ReadBaseProperties(set);
    GetString(set, "texturetop", mTextureTop);
    GetString(set, "texturetopbump", mTextureTopBump);
    GetString(set, "textureunder", mTextureUnder);
    GetString(set, "textureedges", mTextureEdges);
    GetString(set, "texturetrim", mTextureTrim);
    GetUint32(set, "mayusebump", mMayUseBump);
}

void cQVRoofPatternEntry::CopyData(const cIQVPatternEntryBase* other) {
    CopyBaseData(other);
    // Only another roof entry supplies textures; for a fence, KindOf gives null and the method
    // ends with the shared data copied.
    const auto* kind = KindOf<cIQVRoofPatternEntry>(other);
    if (kind == nullptr) {
        return;
    }
    mMayUseBump = kind->MayUseBump();
    SetTextureTop(kind->TextureTop());
    SetTextureTopBump(kind->TextureTopBump());
    SetTextureUnder(kind->TextureUnder());
    SetTextureEdges(kind->TextureEdges());
    SetTextureTrim(kind->TextureTrim());
}

// The height is the one fraction among the fence's own values. It has to stay a 32-bit float here,
// because the reader accepts no other stored kind for it.
void cQVFenceEntry::FillProperties(cIVXPropertySetString& set) const {
    FillBaseProperties(set);
    PutString(set, "rail", mRail);
    PutString(set, "diagrail", mDiagRail);
    PutString(set, "post", mPost);
    PutFloat32(set, "height", mHeight);
    PutUint32(set, "showincatalog", mShowInCatalog);
    PutUint32(set, "maywalkover", mMayWalkOver);
}

void cQVFenceEntry::ReadProperties(const cIVXPropertySetString& set) {
    ReadBaseProperties(set);
    GetString(set, "rail", mRail);
    GetString(set, "diagrail", mDiagRail);
    GetString(set, "post", mPost);
    GetFloat32(set, "height", mHeight);
    GetUint32(set, "showincatalog", mShowInCatalog);
    // Treated differently from "showincatalog" above: without the property the member becomes 0,
    // even if it was 1 before the read.
    mMayWalkOver = Uint32Or(set, "maywalkover", 0);
}

void cQVFenceEntry::CopyData(const cIQVPatternEntryBase* other) {
    CopyBaseData(other);
    // Rails, post, height and the two switches come only from another fence entry.
    const auto* kind = KindOf<cIQVFenceEntry>(other);
    if (kind == nullptr) {
        return;
    }
    SetRail(kind->Rail());
    SetDiagRail(kind->DiagRail());
    SetPost(kind->Post());
    mShowInCatalog = kind->ShowInCatalog();
    mHeight = kind->Height();
    mMayWalkOver = kind->MayWalkOver();
}

void cQVCANHEntry::FillProperties(cIVXPropertySetString& set) const {
    FillBaseProperties(set);
    PutString(set, "modelname", mModelName);
    PutString(set, "sort", mSort);
    PutUint32(set, "placementsurface", mPlacementSurface);
    PutUint32(set, "showincatalog", mShowInCatalog);
    PutUint32(set, "allowedinlot", mAllowedInLot);
    PutUint32(set, "removeonlotplop", mRemoveOnLotPlop);
    PutUint32(set, "allowedonroad", mAllowedOnRoad);
    // The thumbnail is stored as two plain numbers, a group and an instance, and not through
    // SetPersistenceKeyInPropertySet, so no resource type is kept for it.
    PutUint32(set, "thumbnailgroupid", mThumbnailGroupID);
    PutUint32(set, "thumbnailinstanceid", mThumbnailInstanceID);
}

// The lot switches and the thumbnail ids keep their present values when the record lacks them.
void cQVCANHEntry::ReadProperties(const cIVXPropertySetString& set) {
    ReadBaseProperties(set);
    GetString(set, "modelname", mModelName);
    GetString(set, "sort", mSort);
    GetUint32(set, "placementSurface", mPlacementSurface);
    GetUint32(set, "showincatalog", mShowInCatalog);
    GetUint32(set, "allowedinlot", mAllowedInLot);
    GetUint32(set, "removeonlotplop", mRemoveOnLotPlop);
    // A record without this property means 0 and not the member's earlier value, in contrast to
    // "allowedinlot" two lines up.
    mAllowedOnRoad = Uint32Or(set, "allowedonroad", 0);
    GetUint32(set, "thumbnailgroupid", mThumbnailGroupID);
    GetUint32(set, "thumbnailinstanceid", mThumbnailInstanceID);
}

void cQVCANHEntry::CopyData(const cIQVPatternEntryBase* other) {
    CopyBaseData(other);
    // Everything below comes from the other entry's own interface, so it is copied only between
    // two entries of this kind.
    const auto* kind = KindOf<cIQVCANHEntry>(other);
    if (kind == nullptr) {
        return;
    }
    SetModelName(kind->ModelName());
    mAllowedInLot = kind->AllowedInLot();
    mRemoveOnLotPlop = kind->RemoveOnLotPlop();
    mPlacementSurface = kind->PlacementSurface();
    mShowInCatalog = kind->ShowInCatalog();
    mAllowedOnRoad = kind->AllowedOnRoad();
    SetSort(kind->Sort());
    mThumbnailGroupID = kind->ThumbnailGroupID();
    mThumbnailInstanceID = kind->ThumbnailInstanceID();
}

void cQVTerrainPaintEntry::FillProperties(cIVXPropertySetString& set) const {
    FillBaseProperties(set);
    // The key is "texturetname" in writing and in reading alike. Changing it in one place only
    // would make the reader miss the texture and leave the member as it was, and records already
    // stored carry this spelling.
    PutString(set, "texturetname", mTextureName);
    PutString(set, "soundsuffix", mSoundSuffix);
    PutUint32(set, "showincatalog", mShowInCatalog);
    PutUint32(set, "brushwidth", mBrushWidth);
}

// The four own properties are optional and keep the member's value when absent; none of them has a
// fallback here.
void cQVTerrainPaintEntry::ReadProperties(const cIVXPropertySetString& set) {
    ReadBaseProperties(set);
    GetString(set, "texturetname", mTextureName);
    GetString(set, "soundsuffix", mSoundSuffix);
    GetUint32(set, "showincatalog", mShowInCatalog);
    GetUint32(set, "brushwidth", mBrushWidth);
}

void cQVTerrainPaintEntry::CopyData(const cIQVPatternEntryBase* other) {
    CopyBaseData(other);
    // As with the other kinds, the check comes after the shared copy, so a mismatch still leaves
    // this entry with the other's name, cost and key.
    const auto* kind = KindOf<cIQVTerrainPaintEntry>(other);
    if (kind == nullptr) {
        return;
    }
    SetTextureName(kind->TextureName());
    SetSoundSuffix(kind->SoundSuffix());
    mShowInCatalog = kind->ShowInCatalog();
    mBrushWidth = kind->BrushWidth();
}
