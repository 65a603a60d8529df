#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "family/charcore/skins/QVRecordResource.h"
#include "family/charcore/skins/QVSkinEntry.h"
#include "family/common/QVLID.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistResourceKey.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"
#include "scenegraph/core/VXSGExtension.h"
#include "scenegraph/core/VXSGObjectGraphNode.h"
#include "scenegraph/core/VXSGSkinExtension.h"
#include "text/VXPropertySet.h"

class cIVXPersistDBSegment;
class cKJString;

namespace nVXSceneGraph {
class cIResourceNode;
class cIShape;
} // namespace nVXSceneGraph

// The outfit data of one character at one age: age, gender, species, stretch, fitness, skin, hair and eye
// colour, skeleton, creator, and per outfit category and body part the lists of skin-catalog entries the
// character wears. Stored as a string-keyed property set whose keys are positions in a key list kept
// beside it (see QVBinInfoFactory.h).
//
// Entry lists. The list of (part, category) lies under the entry key category << 16 | part, the override
// list of (part, category) under category << 16 | (part << 8 & 0xFF00); the part of an override list p
// can therefore be read as the part p << 8. Keys keep their order and may repeat.
//
// Main thread only: the count is plain, and Release destroys the record when it finds a count below 2.
namespace nQVMKRCore {

// Valid-part bits: which aspects of a record are set.
enum eOutfitValidParts : uint16_t {
    kValidSkinColor = 0x001,
    kValidHairColor = 0x002,
    kValidHair = 0x004,
    kValidFace = 0x008,
    kValidEyeColor = 0x010,
    kValidClothing = 0x020,
    kValidFitness = 0x040,
    kValidAge = 0x080,
    kValidGender = 0x100,
    kValidSpecies = 0x200,
};

using tSkeletonList = std::vector<cKJAutoRefCount<nVXSceneGraph::cIResourceNode>>;

class cIQVKivoOutfitData : public cIVXPersistResource {
public:
    static constexpr uint32_t kIID = 0xAC598EA8;
    // The group of records whose key has group 0.
    static constexpr uint32_t kDefaultSourceNamespace = 0x1C0532FA;

    // Each stores the low 8 bits.
    virtual void SetAge(uint32_t age) = 0;
    virtual void SetGender(uint32_t gender) = 0;
    virtual void SetSpecies(uint32_t species) = 0;
    virtual void SetStretch(float stretch) = 0;
    virtual void SetSkinColor(const cQVLID& id) = 0;
    virtual void SetHairColor(const cQVLID& id) = 0;
    virtual void SetEyeColor(const cQVLID& id) = 0;
    virtual void SetSkeletonKey(const cVXPersistResourceKey& key) = 0;
    virtual void SetFitnessLevel(eSEFitnessFlags fitness) = 0;
    // Stores the low 16 bits.
    virtual void SetValidParts(uint32_t parts) = 0;
    virtual void SetUseSkinOverrides(bool use) = 0;
    virtual bool UseSkinOverrides() const = 0;

    // Whether the seven low valid-part bits are all set.
    virtual bool CompleteOutfit() const = 0;
    virtual uint16_t ValidParts() const = 0;
    virtual uint8_t Age() const = 0;
    virtual uint8_t Gender() const = 0;
    virtual uint8_t Species() const = 0;
    virtual float Stretch() const = 0;
    virtual const cQVLID& SkinColor() const = 0;
    virtual const cQVLID& HairColor() const = 0;
    virtual const cQVLID& EyeColor() const = 0;
    virtual const cVXPersistResourceKey& SkeletonKey() const = 0;
    virtual eSEFitnessFlags FitnessLevel() const = 0;
    virtual uint16_t ActiveCategory() const = 0;
    virtual void SetActiveCategory(uint16_t category) = 0;

    // The category is masked with the skin catalog's valid categories. When it is one of the catalog's
    // category values, the key is appended to that list (made when absent); otherwise the operation is
    // repeated for every category value that shares a bit with it. Without a catalog nothing changes.
    virtual void AddEntry(uint16_t part, uint16_t category, const cVXPersistResourceKey& key) = 0;
    virtual void AddOverrideEntry(uint16_t part, uint16_t category, const cVXPersistResourceKey& key) = 0;
    // The list under category << 16 | part exactly, or null; valid until the lists change.
    virtual const tResourceKeyList* GetEntryList(uint16_t part, uint16_t category) const = 0;
    // Remove lists, with the category masked and spread as for AddEntry; an absent list is no error.
    virtual void ClearEntries(uint16_t part, uint16_t category) = 0;
    virtual void ClearOverrideEntries(uint16_t part, uint16_t category) = 0;
    virtual void ClearAllEntries() = 0;

    // Writes the record into `set`, replacing values under the same keys; keys go into `keys` as
    // positions (appended when missing; every position 0 with a null list).
    virtual void FillProperties(cIVXPropertySetString& set, tResourceKeyList* keys) const = 0;
    // Reads what the set holds over the record's fields; fields and lists the set does not name keep
    // their values. Never fails: what is missing, of another kind or outside the key list is left out.
    virtual void ReadProperties(const cIVXPropertySetString& set, const tResourceKeyList* keys) = 0;

    // Skeletons, shapes and faces.
    virtual void CreateEmptySkeleton(nVXSceneGraph::cICompositionTreeNode** out) = 0;
    // `category` 0xFFFFFFFF is the default clothing category; `part` 0 or 0xFFFFFFFF all parts.
    virtual void SetupShapes(nVXSceneGraph::cICompositionTreeNode* skeleton, uint32_t category, uint32_t part,
                             bool parkOldSkins, bool refresh) = 0;
    virtual void SetupMorphs(nVXSceneGraph::cICompositionTreeNode* node) = 0;
    // `age` is the face system's person age (0 toddler to 5 baby), `gender` its person gender (1 female).
    virtual void PrepareHeadSkeleton(uint32_t age, uint32_t gender, tSkeletonList& out) = 0;
    // The segment's flush result.
    virtual bool SaveSkeletons(const tSkeletonList& skeletons, cIVXPersistDBSegment* segment,
                               const char* name, uint32_t group) = 0;

    virtual bool MergeOutfits(const cIQVKivoOutfitData* other) = 0;
    virtual void SetupNakedEntries() = 0;
    virtual void SkinShape(nVXSceneGraph::cICompositionTreeNode* target,
                           nVXSceneGraph::cICompositionTreeNode* shapeTree, nVXSceneGraph::cIShape* shape,
                           uint32_t skinType, const char* skinName, bool removeOldSkinsOfType) = 0;
    // `required`: what to choose at random (0xFFFFFFFF for all); `excluded`: what to leave as it is.
    virtual void Randomize(uint32_t required, uint32_t excluded) = 0;
    virtual bool SaveAllFaces(cIVXPersistDBSegment* segment, uint32_t group, bool fromFaceEntry,
                              bool currentAgeOnly, const cQVLID* hairTone, const cQVLID* skinTone) = 0;
    // `age` is one age bit.
    virtual bool MakeNewAge(uint32_t age, cIQVKivoOutfitData* target, bool randomizeClothing) = 0;

    virtual bool IsOutfitKeyListValid(const tResourceKeyList& keys) = 0;
    virtual void SetCacheEnable(bool enable) = 0;
    virtual void SetCacheSkeleton(nVXSceneGraph::cICompositionTreeNode* node) = 0;
    // Borrowed.
    virtual nVXSceneGraph::cICompositionTreeNode* CacheSkeleton() = 0;
    virtual void PreloadShapes(uint32_t category, uint32_t part) = 0;
    virtual void CopyCacheData(cIQVKivoOutfitData* other) = 0;
    virtual bool ResourcesLoaded(uint32_t category, uint32_t part) = 0;
    virtual void CacheSkinByType(nVXSceneGraph::cICompositionTreeNode* node, uint32_t skinType) = 0;
    virtual void ResetSkeleton(nVXSceneGraph::cICompositionTreeNode* node) = 0;

    virtual void SetSourceNamespace(uint32_t group) = 0;
    virtual void SetCreatorId(const cQVLID& id) = 0;
    virtual const cQVLID& CreatorId() const = 0;

    virtual bool GetOutfitKeysByCategory(uint32_t category, uint32_t part, tResourceKeyList& keys,
                                         bool allowDefaults, bool& usedDefault) = 0;
    virtual bool GetDefaultOutfitKeysByCategory(uint32_t category, uint32_t part, tResourceKeyList& keys) = 0;

protected:
    ~cIQVKivoOutfitData() = default;
};

// A skin parked in the skin cache: taken off its skeleton with its shapes and bound extensions, kept to
// be put back when the same entry is worn again.
struct cSkinCacheEntry {
    // The cache skeleton when the entry was made; not held.
    nVXSceneGraph::cICompositionTreeNode* skeleton = nullptr;
    cKJAutoRefCount<nVXSceneGraph::cISkinExtension> skin;
    // While the skin is parked: its bound extensions with the nodes they were taken from.
    std::vector<std::pair<cKJAutoRefCount<nVXSceneGraph::cIObjectGraphNode>,
                          cKJAutoRefCount<nVXSceneGraph::cIExtension>>>
        boundExtensions;
    // Milliseconds of the system clock at the last use.
    uint32_t lastUse = 0;
};
using tSkinCache = std::map<cVXPersistResourceKey, cSkinCacheEntry>;

class cQVKivoOutfitData final : public cQVRecordResource<cIQVKivoOutfitData> {
public:
    static constexpr uint32_t kCLSID = 0xAC598EAC;
    // Answered by QueryInterface with the record itself and no reference added, so that another record
    // reaches this one's internals; never released.
    static constexpr uint32_t kImplementationID = 0x8CEACD31;

    cQVKivoOutfitData();
    cQVKivoOutfitData(const cQVKivoOutfitData&) = delete;
    cQVKivoOutfitData& operator=(const cQVKivoOutfitData&) = delete;

    // Answers 1, cIVXPersistResource::kIID and cIQVKivoOutfitData::kIID, and kImplementationID.
    bool QueryInterface(uint32_t iid, void** out) override;
    // Both also set the source namespace to the new group (kDefaultSourceNamespace for group 0).
    bool SetKey(const cVXPersistResourceKey& key) override;
    bool SetGroup(uint32_t group) override;

    void SetAge(uint32_t age) override { mAge = uint8_t(age); }
    void SetGender(uint32_t gender) override { mGender = uint8_t(gender); }
    void SetSpecies(uint32_t species) override { mSpecies = uint8_t(species); }
    void SetStretch(float stretch) override { mStretch = stretch; }
    void SetSkinColor(const cQVLID& id) override;
    void SetHairColor(const cQVLID& id) override { mHairColor = id; }
    void SetEyeColor(const cQVLID& id) override { mEyeColor = id; }
    void SetSkeletonKey(const cVXPersistResourceKey& key) override { mSkeletonKey = key; }
    void SetFitnessLevel(eSEFitnessFlags fitness) override { mFitness = fitness; }
    void SetValidParts(uint32_t parts) override { mValidParts = uint16_t(parts); }
    void SetUseSkinOverrides(bool use) override { mUseSkinOverrides = use; }
    bool UseSkinOverrides() const override { return mUseSkinOverrides; }

    bool CompleteOutfit() const override { return (mValidParts & 0x7F) == 0x7F; }
    uint16_t ValidParts() const override { return mValidParts; }
    uint8_t Age() const override { return mAge; }
    uint8_t Gender() const override { return mGender; }
    uint8_t Species() const override { return mSpecies; }
    float Stretch() const override { return mStretch; }
    const cQVLID& SkinColor() const override { return mSkinColor; }
    const cQVLID& HairColor() const override { return mHairColor; }
    const cQVLID& EyeColor() const override { return mEyeColor; }
    const cVXPersistResourceKey& SkeletonKey() const override { return mSkeletonKey; }
    eSEFitnessFlags FitnessLevel() const override { return mFitness; }
    uint16_t ActiveCategory() const override { return mActiveCategory; }
    void SetActiveCategory(uint16_t category) override { mActiveCategory = category; }

    void AddEntry(uint16_t part, uint16_t category, const cVXPersistResourceKey& key) override;
    void AddOverrideEntry(uint16_t part, uint16_t category, const cVXPersistResourceKey& key) override;
    const tResourceKeyList* GetEntryList(uint16_t part, uint16_t category) const override;
    void ClearEntries(uint16_t part, uint16_t category) override;
    void ClearOverrideEntries(uint16_t part, uint16_t category) override;
    void ClearAllEntries() override;

    void FillProperties(cIVXPropertySetString& set, tResourceKeyList* keys) const override;
    void ReadProperties(const cIVXPropertySetString& set, const tResourceKeyList* keys) override;

    // A deep copy of the skeleton resource with every shape taken off (a teen's upper arms stretching along
    // y); null when the skeleton does not load.
    void CreateEmptySkeleton(nVXSceneGraph::cICompositionTreeNode** out) override;
    // Dresses the skeleton with the skins of the part's entries in the category (the default clothing
    // category for 0xFFFFFFFF; every part for 0 or 0xFFFFFFFF, else each part bit), parking the part's old
    // skins first when asked; a part without usable keys falls back to the catalog's defaults.
    void SetupShapes(nVXSceneGraph::cICompositionTreeNode* skeleton, uint32_t category, uint32_t part,
                     bool parkOldSkins, bool refresh) override;
    // Sets the "MorphWeight" entries ("topmorphs", "fattop") and ("botmorphs", "fatbot") in the branch to 1
    // for fitness level 2, else 0.
    void SetupMorphs(nVXSceneGraph::cICompositionTreeNode* node) override;
    // Appends the face skeleton (the neutral face on an emptied copy of the skeleton, skin type 0, with the
    // mouth and glasses grips' "bone_adjust" lists) and one skeleton per locked shape. Without a face
    // system, a skeleton or a node below the skeleton's root nothing is appended.
    void PrepareHeadSkeleton(uint32_t age, uint32_t gender, tSkeletonList& out) override;
    // Saves skeleton i as name + "_" + i into the segment (names relocated into `group`); the flush's result.
    bool SaveSkeletons(const tSkeletonList& skeletons, cIVXPersistDBSegment* segment, const char* name,
                       uint32_t group) override;
    // Copies what `other`'s valid parts mark, keeps this record's key and or-s the valid parts; true.
    bool MergeOutfits(const cIQVKivoOutfitData* other) override;
    void SetupNakedEntries() override;
    void SkinShape(nVXSceneGraph::cICompositionTreeNode* target,
                   nVXSceneGraph::cICompositionTreeNode* shapeTree, nVXSceneGraph::cIShape* shape,
                   uint32_t skinType, const char* skinName, bool removeOldSkinsOfType) override;
    void Randomize(uint32_t required, uint32_t excluded) override;
    // Saves the facial data (type 0xCCCEF852, `group`, 1) and, for the current age and every later one
    // (only the current with `currentAgeOnly`), head skeletons "age<n>" with a skin entry each into the
    // segment. The age, stretch, skeleton key and hair colour are restored and "tempArch" leaves the face
    // system whatever the outcome; false when the facial data, a neutral shape or an entry is missing.
    bool SaveAllFaces(cIVXPersistDBSegment* segment, uint32_t group, bool fromFaceEntry, bool currentAgeOnly,
                      const cQVLID* hairTone, const cQVLID* skinTone) override;
    // Makes `target` this character at the age (1, 2, 4, 8 or 16): everything copied, the character's own
    // faces of that age (saved when missing), naked entries and one hair entry per category, no clothing.
    // False for a null target, another age, a missing segment or no hair entry; target keeps what was
    // done before the failing step.
    bool MakeNewAge(uint32_t age, cIQVKivoOutfitData* target, bool randomizeClothing) override;
    bool IsOutfitKeyListValid(const tResourceKeyList& keys) override;
    // Switching the cache off empties it.
    void SetCacheEnable(bool enable) override;
    // A new skeleton (held) empties the cache.
    void SetCacheSkeleton(nVXSceneGraph::cICompositionTreeNode* node) override;
    nVXSceneGraph::cICompositionTreeNode* CacheSkeleton() override { return mCacheSkeleton; }
    // Asks the persistence system to load the entries' meshes and materials in the background.
    void PreloadShapes(uint32_t category, uint32_t part) override;
    void CopyCacheData(cIQVKivoOutfitData* other) override;
    // Whether the meshes and materials of the part's entries in the category are in memory (true without
    // a list); asks for their textures meanwhile.
    bool ResourcesLoaded(uint32_t category, uint32_t part) override;
    // Parks (or, when uncached, removes) every skin of the type on the node.
    void CacheSkinByType(nVXSceneGraph::cICompositionTreeNode* node, uint32_t skinType) override;
    void ResetSkeleton(nVXSceneGraph::cICompositionTreeNode* node) override;

    void SetSourceNamespace(uint32_t group) override { mSourceNamespace = group; }
    void SetCreatorId(const cQVLID& id) override { mCreatorId = id; }
    const cQVLID& CreatorId() const override { return mCreatorId; }

    bool GetOutfitKeysByCategory(uint32_t category, uint32_t part, tResourceKeyList& keys, bool allowDefaults,
                                 bool& usedDefault) override;
    bool GetDefaultOutfitKeysByCategory(uint32_t category, uint32_t part, tResourceKeyList& keys) override;

    uint32_t SourceNamespace() const { return mSourceNamespace; }

    // Copies the aspects `other`'s valid parts mark, with its valid parts, active category and creator;
    // a skin colour the catalog offers no tone of for the copied age becomes the default tone with fresh
    // naked entries, and hair entries of another hair colour become those of this record's colour.
    void CopyData(const cIQVKivoOutfitData* other);

    // The base texture of the naked face for the character's age, gender and species, found once per
    // combination and kept; "uuface-mannequin-uu" (not kept) when the catalog has none.
    const char* GetDefaultSkinTone();
    // The names kept by GetDefaultSkinTone, under age << 16 | gender << 8 | species.
    const std::map<uint32_t, std::string>& DefaultSkinTextureNames() const { return mDefaultSkinTextures; }

    bool CacheEnabled() const { return mCacheEnabled; }
    const tSkinCache& SkinCache() const { return mSkinCache; }
    // Notes the skin as the cached one of the key (with the cache skeleton and the time now) when a cache
    // skeleton is set and the cache is on; a new key in a cache of more than 10 entries first removes the
    // entry of another key used least recently.
    void CacheSkin(const cVXPersistResourceKey& key, nVXSceneGraph::cISkinExtension* skin);
    // Parks the skin: its cache entry keeps its shapes and bound extensions while all are taken off. A skin
    // that no entry holds is removed for good.
    void UpdateSkinCache(nVXSceneGraph::cISkinExtension* skin);
    // Puts a parked skin back on the node; nothing changes while the skin is still attached.
    void SkinCachedEntry(nVXSceneGraph::cICompositionTreeNode* node, cSkinCacheEntry& entry);
    // Puts the skin entries of the keys on the skeleton (from the skin cache where it holds them, unless
    // `refresh`), each skin named by the
    // decimal (signed) instance of its entry key, and sets their
    // materials: skin-coloured ones ("KivoSkin") of one subset are composited over the naked base skin,
    // "bottom" going with "top". Entries of other categories are passed over unless the category has bit
    // 0x400. The number of keys skinned.
    int SkinEntryList(const tResourceKeyList& keys, nVXSceneGraph::cICompositionTreeNode* skeleton,
                      uint32_t category, uint32_t part, bool refresh);
    // Adds the shape to the skeleton's first shape-reference node (none: nothing changes).
    void AddShapeToSkeleton(nVXSceneGraph::cIResourceNode* skeleton, nVXSceneGraph::cIShape* shape);
    // Removes the first skin extension of that name (without regard to case); the walk stops at the
    // first extension of another kind. False when none was removed.
    bool RemoveSkinExtension(nVXSceneGraph::cIResourceNode* node, const cKJString& name);
    // Writes the skeleton as N_cres, its shapes as N<i>_shpe and their geometry as N_gmnd and NLOD<L>_gmnd
    // (shape i > 0: N<i>_gmnd and N<i>LOD<L>_gmnd), every name relocated into `group`; "face" materials are
    // saved as custom face skins first. The saved resources are unregistered so later look-ups read them.
    void SaveSkeleton(nVXSceneGraph::cIResourceNode* skeleton, cIVXPersistDBSegment* segment,
                      const char* name, uint32_t group);
    // The entry keys of the lists, ascending, with their lists in the same order.
    const std::vector<uint32_t>& EntryKeys() const { return mEntryKeys; }
    // Puts `keys` under the entry key, replacing a list there.
    void SetEntryList(uint32_t entryKey, tResourceKeyList keys);
    // Puts each list under its entry key in one pass, as ReadProperties does: a list replaces the one
    // there, and of two lists with one entry key the later wins. The lists are indexed once.
    void SetEntryLists(std::vector<std::pair<uint32_t, tResourceKeyList>> lists);

    static uint32_t EntryKey(uint16_t part, uint16_t category) { return uint32_t(category) << 16 | part; }
    static uint32_t OverrideEntryKey(uint16_t part, uint16_t category) {
        return uint32_t(category) << 16 | ((uint32_t(part) << 8) & 0xFF00);
    }

private:
    // Runs `apply` for the masked category itself when it is one of the catalog's values, else for every
    // value sharing a bit with it.
    template <typename Apply> void ForEachCategory(uint16_t category, Apply&& apply);
    // The list under the entry key, made empty when absent.
    tResourceKeyList& ListFor(uint32_t entryKey);
    void RemoveList(uint32_t entryKey);
    // The position of the entry key's list, or mEntryKeys.size() when there is none.
    size_t FindList(uint32_t entryKey) const;
    // Fills mSlots again after the lists changed.
    void IndexLists();
    // The list under the entry key, or null.
    const tResourceKeyList* ListAt(uint32_t entryKey) const;
    // The face step of Randomize, through the face system service (nothing without it).
    void RandomizeFace(uint32_t required, uint32_t excluded);
    // The hair category stands in for the naked one for parts whose outfit flags have bit 0x1.
    uint32_t ShownCategory(uint32_t category, uint32_t part);
    // The material override of the naked skin that lies under `subset` of the part, or false.
    bool NakedBaseMaterial(uint32_t part, const char* subset, cVXPersistResourceKey& material);
    // The first entry of the part's naked list (for a top, bottom or full body the first of the three that
    // exists), loaded; null when there is none.
    cKJAutoRefCount<cIQVSkinEntry> NakedBaseEntry(uint32_t part);
    // The skin cache's clock: the processor time, read once per dressing (SetupShapes with its parts)
    // and used for every skin parked and put back during it, since reading it costs a system call.
    uint32_t CacheClock() const;
    // The material name the skin-coloured materials of the subset are composited over: the naked entry's
    // (its naked lists made once when there are none), else that of the catalog's first naked skin of
    // the base tone; empty when neither gives one.
    std::string BaseSkinMaterial(uint32_t part, const std::string& subset);

    cVXPersistResourceKey mSkeletonKey;
    eSEFitnessFlags mFitness = 0;
    uint16_t mValidParts = 0xFFFF;
    uint8_t mAge = 0;
    uint8_t mGender = 0;
    uint8_t mSpecies = 0;
    float mStretch = 1.0F;
    cQVLID mSkinColor;
    cQVLID mHairColor;
    cQVLID mEyeColor;
    // The entry map, kept as two arrays in ascending entry-key order, the order the lists are written in.
    std::vector<uint32_t> mEntryKeys;
    std::vector<tResourceKeyList> mEntryLists;
    // A hash of the entry keys for GetEntryList: open addressing, each slot a position plus one (0 for an
    // empty slot), the size a power of two above twice the number of lists; empty while there are none.
    std::vector<uint32_t> mSlots;
    uint32_t mSlotShift = 32;
    uint16_t mActiveCategory = 1;
    uint32_t mSourceNamespace = kDefaultSourceNamespace;
    cQVLID mCreatorId;
    bool mUseSkinOverrides = true;
    cKJAutoRefCount<nVXSceneGraph::cICompositionTreeNode> mCacheSkeleton;
    bool mCacheEnabled = false;
    tSkinCache mSkinCache;
    std::map<uint32_t, std::string> mDefaultSkinTextures;
    // While SetupShapes runs (depth above 0): the cache clock read when it began.
    uint32_t mDressingDepth = 0;
    uint32_t mDressingClock = 0;
};

cIVXUnknown* VXCOM_nQVMKRCore_CreatecQVKivoOutfitData();
uint32_t VXCOM_nQVMKRCore_cQVKivoOutfitDataCLSID();

} // namespace nQVMKRCore
