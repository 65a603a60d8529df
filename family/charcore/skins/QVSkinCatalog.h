#pragma once

#include <cstdint>
#include <map>
#include <vector>

#include "family/charcore/skins/QVSkinEntry.h"
#include "framework/KJAutoRefCount.h"
#include "framework/KJContainers.h"
#include "framework/KJSystemService.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceKey.h"
#include "text/KJString.h"

// The skin catalog: every skin, tone, overlay and face entry of the game's, the downloaded, the saved and
// the user's packages, held in ten tables ordered by resource key and queried by age, gender, tones,
// outfit and category. It prepares itself on first use (see Initialise); the category table is fixed.
//
// Query results carry no references: they stay valid while the catalog keeps the entries (until the next
// ParseCatalog, the DeleteEntry of that entry or RemoveAllEntries). Main thread only; no locks.
namespace nQVMKRCore {

// After the record `key` was deleted from `segment`: purges the resource-key list of the key's group,
// instance and fourth word unless another record of those three words in the segment still uses it (a
// skin-catalog entry, an outfit record, a fragment or a bin). False for a null segment, for instance
// 0x486D (whose key list is never removed), while the list is in use, and when the purge fails.
bool RemoveAssociatedQVResKeyList(const cVXPersistResourceKey& key, cIVXPersistDBSegment* segment);

class cIQVSkinCatalog : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x0BCF1B58;

    virtual uint32_t GetCategoryCount() = 0;
    // 0 until the first initialisation; never initialises.
    virtual uint32_t GetValidCategoryMask() = 0;
    virtual uint32_t GetNakedCategory() = 0;
    virtual uint32_t GetClothingDefaultCategory() = 0;
    virtual uint32_t GetHairDefaultCategory() = 0;
    virtual const std::vector<uint32_t>& GetCategoryValues() = 0;
    // 1 for outfits 1 and 2, else 0.
    virtual uint32_t GetOutfitFlags(uint32_t outfit) = 0;
    // 0 for a value not in the table.
    virtual uint32_t GetCategoryFlags(uint32_t category) = 0;
    virtual const std::vector<const char*>& GetCategoryNames() = 0;

    // Gives the entry its type from its kind, the default group when it has none and a fresh instance
    // when it has none, saves it into `segment`, else the segment holding its key, else the first listed
    // segment, and lists it. False when no segment is found, the type is 0, no free instance is left or
    // the save fails.
    virtual bool AddEntry(cIQVSkinEntryBase* entry, cIVXPersistDBSegment* segment) = 0;
    // Purges the entry's record and unlists it. False for null, group 0 or instance 0.
    virtual bool DeleteEntry(cIQVSkinEntryBase* entry) = 0;
    // Rebuilds the tables from the listed segments; the number of entries put into tables (an entry met
    // twice counts twice).
    virtual uint32_t ParseCatalog() = 0;
    // Forgets tables and segments; the next operation that needs them discovers them again.
    virtual void RemoveAllEntries() = 0;

    // Each empties `out`, then appends the entries that pass in key order. Age and gender must overlap the
    // entry's flags; species, flags, outfit and category pass when either side is 0 or they overlap; a
    // given tone passes an entry whose tone is empty or equal; a given family or creator must be equal.
    virtual void QuerySkins(ivector<const cIQVSkinEntry*>* out, uint8_t age, uint8_t gender,
                            const cQVLID* skinTone, const cQVLID* hairTone, uint8_t species, uint8_t outfit,
                            uint16_t category, const cQVLID* creator) = 0;
    virtual void QuerySkinTones(ivector<const cIQVSkinToneEntry*>* out, uint8_t age, uint8_t gender,
                                uint8_t species, uint32_t flags, const cQVLID* creator) = 0;
    virtual void QueryHairTones(ivector<const cIQVHairToneEntry*>* out, uint8_t age, uint8_t gender,
                                uint8_t species, uint32_t flags, const cQVLID* creator) = 0;
    // Mesh overlays first, then texture overlays.
    virtual void QueryOverlays(ivector<const cIQVSkinEntryBase*>* out, uint8_t age, uint8_t gender,
                               uint8_t species, const cQVLID* skinTone, const cQVLID* hairTone,
                               const cQVLID* family, uint16_t category) = 0;
    virtual void QueryMeshOverlays(ivector<const cIQVMeshOverlayEntry*>* out, uint8_t age, uint8_t gender,
                                   uint8_t species, const cQVLID* skinTone, const cQVLID* hairTone,
                                   const cQVLID* family, uint16_t category) = 0;
    virtual void QueryTextureOverlays(ivector<const cIQVTextureOverlayEntry*>* out, uint8_t age,
                                      uint8_t gender, uint8_t species, const cQVLID* skinTone,
                                      const cQVLID* hairTone, const cQVLID* family, uint8_t outfit,
                                      uint16_t category) = 0;
    virtual void QueryFaceNeutralShapes(ivector<const cIQVFaceNeutralEntry*>* out, uint8_t age,
                                        uint8_t gender, uint8_t species) = 0;
    virtual void QueryFaceRegionMasks(ivector<const cIQVFaceRegionMaskEntry*>* out, uint8_t age,
                                      uint8_t gender, uint8_t species) = 0;
    virtual void QueryFaceArchetypes(ivector<const cIQVFaceArchetypeEntry*>* out, uint8_t age,
                                     uint8_t gender, uint8_t species) = 0;
    virtual void QueryFaceModifiers(ivector<const cIQVFaceModifierEntry*>* out, uint8_t age, uint8_t gender,
                                    uint8_t species) = 0;

    // Segments are told apart by segment id. None of the three parses.
    virtual bool AddSegment(cIVXPersistDBSegment* segment) = 0;
    virtual bool RemoveSegment(cIVXPersistDBSegment* segment) = 0;
    virtual bool IsSegmentInCatalog(cIVXPersistDBSegment* segment) = 0;

protected:
    ~cIQVSkinCatalog() = default;
};

class cQVSkinCatalog : public cKJSystemService, public cIQVSkinCatalog {
public:
    static constexpr uint32_t kCLSID = 0x0BCF1B60;
    static constexpr uint32_t kServiceID = 0x4BCF1BB0;
    static constexpr int32_t kPriority = -3000000;
    static constexpr uint32_t kDefaultGroup = 0x2C17B74A;
    static constexpr uint32_t kFolderSegmentCLSID = 0xA079CE1B;
    static constexpr uint32_t kSkinsDir = 0xCBE2F142;
    static constexpr uint32_t kDownloadsDir = 0x2C900C4C;
    static constexpr uint32_t kSavedKivosDir = 0xAD58CE39;

    cQVSkinCatalog();
    ~cQVSkinCatalog() override;
    cQVSkinCatalog(const cQVSkinCatalog&) = delete;
    cQVSkinCatalog& operator=(const cQVSkinCatalog&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    // Registers one entry factory for the nine entry types.
    bool Init() override;
    bool Shutdown() override;

    uint32_t GetCategoryCount() override;
    uint32_t GetValidCategoryMask() override { return mValidCategoryMask; }
    uint32_t GetNakedCategory() override;
    uint32_t GetClothingDefaultCategory() override;
    uint32_t GetHairDefaultCategory() override;
    const std::vector<uint32_t>& GetCategoryValues() override;
    uint32_t GetOutfitFlags(uint32_t outfit) override;
    uint32_t GetCategoryFlags(uint32_t category) override;
    const std::vector<const char*>& GetCategoryNames() override;
    bool AddEntry(cIQVSkinEntryBase* entry, cIVXPersistDBSegment* segment) override;
    bool DeleteEntry(cIQVSkinEntryBase* entry) override;
    uint32_t ParseCatalog() override;
    void RemoveAllEntries() override;
    void QuerySkins(ivector<const cIQVSkinEntry*>* out, uint8_t age, uint8_t gender, const cQVLID* skinTone,
                    const cQVLID* hairTone, uint8_t species, uint8_t outfit, uint16_t category,
                    const cQVLID* creator) override;
    void QuerySkinTones(ivector<const cIQVSkinToneEntry*>* out, uint8_t age, uint8_t gender, uint8_t species,
                        uint32_t flags, const cQVLID* creator) override;
    void QueryHairTones(ivector<const cIQVHairToneEntry*>* out, uint8_t age, uint8_t gender, uint8_t species,
                        uint32_t flags, const cQVLID* creator) override;
    void QueryOverlays(ivector<const cIQVSkinEntryBase*>* out, uint8_t age, uint8_t gender, uint8_t species,
                       const cQVLID* skinTone, const cQVLID* hairTone, const cQVLID* family,
                       uint16_t category) override;
    void QueryMeshOverlays(ivector<const cIQVMeshOverlayEntry*>* out, uint8_t age, uint8_t gender,
                           uint8_t species, const cQVLID* skinTone, const cQVLID* hairTone, const cQVLID* family,
                           uint16_t category) override;
    void QueryTextureOverlays(ivector<const cIQVTextureOverlayEntry*>* out, uint8_t age, uint8_t gender,
                              uint8_t species, const cQVLID* skinTone, const cQVLID* hairTone,
                              const cQVLID* family, uint8_t outfit, uint16_t category) override;
    void QueryFaceNeutralShapes(ivector<const cIQVFaceNeutralEntry*>* out, uint8_t age, uint8_t gender,
                                uint8_t species) override;
    void QueryFaceRegionMasks(ivector<const cIQVFaceRegionMaskEntry*>* out, uint8_t age, uint8_t gender,
                              uint8_t species) override;
    void QueryFaceArchetypes(ivector<const cIQVFaceArchetypeEntry*>* out, uint8_t age, uint8_t gender,
                             uint8_t species) override;
    void QueryFaceModifiers(ivector<const cIQVFaceModifierEntry*>* out, uint8_t age, uint8_t gender,
                            uint8_t species) override;
    bool AddSegment(cIVXPersistDBSegment* segment) override;
    bool RemoveSegment(cIVXPersistDBSegment* segment) override;
    bool IsSegmentInCatalog(cIVXPersistDBSegment* segment) override;

    bool IsInitialised() const { return mInitialised; }
    uint32_t EntryCount() const { return mEntryCount; }
    // The table sizes, in table order: texture overlays, mesh overlays, skin tones, hair tones, skins, face
    // neutral shapes, region masks, archetypes, modifiers.
    std::vector<size_t> TableSizes() const;
    // The listed segments, in order.
    const std::vector<cKJAutoRefCount<cIVXPersistDBSegment>>& Segments() const { return mSegments; }

private:
    template <typename Kind> using tTable = std::map<cVXPersistResourceKey, cKJAutoRefCount<Kind>>;

    void CheckInit();
    void Initialise();
    void SetUpCategories();
    bool SetUpFolderSegment(const cKJString& folder);
    void AddGameSkinSegments();
    void AddSegmentsInFolder(uint32_t dirId);
    void AddLocaleSkinSegments();
    void ClearTables();
    void AddByType(cIQVSkinEntryBase* entry);
    template <typename Kind> bool AddTo(tTable<Kind>& table, cIQVSkinEntryBase* entry);
    void Unlist(const cVXPersistResourceKey& key);
    // The skins QuerySkins walks for an outfit: those of the outfit's table when there is one, else all,
    // in key order. Flat copies of the tables, made again after any change to them.
    const std::vector<const cIQVSkinEntry*>& SkinWalk(uint32_t outfit);

    bool mInitialised = false;
    uint32_t mEntryCount = 0;
    uint32_t mInstanceCounter = 0;
    // Whether mInstanceCounter holds the id taken since the catalog was last prepared.
    bool mInstanceCounterTaken = false;
    std::vector<cKJAutoRefCount<cIVXPersistDBSegment>> mSegments;
    tTable<cIQVTextureOverlayEntry> mTextureOverlays;
    tTable<cIQVMeshOverlayEntry> mMeshOverlays;
    tTable<cIQVSkinToneEntry> mSkinTones;
    tTable<cIQVHairToneEntry> mHairTones;
    tTable<cIQVSkinEntry> mSkins;
    std::map<uint32_t, tTable<cIQVSkinEntry>> mSkinsByOutfit;
    // SkinWalk's copies (the tables hold the references), and whether the tables changed since.
    std::vector<const cIQVSkinEntry*> mSkinWalk;
    std::map<uint32_t, std::vector<const cIQVSkinEntry*>> mSkinWalksByOutfit;
    bool mSkinWalksStale = true;
    tTable<cIQVFaceNeutralEntry> mFaceNeutrals;
    tTable<cIQVFaceRegionMaskEntry> mFaceRegionMasks;
    tTable<cIQVFaceArchetypeEntry> mFaceArchetypes;
    tTable<cIQVFaceModifierEntry> mFaceModifiers;
    std::vector<uint32_t> mCategoryValues;
    std::vector<cKJString> mCategoryNames;
    std::vector<const char*> mCategoryNameTexts;
    std::map<uint32_t, uint32_t> mOutfitFlags;
    std::map<uint32_t, uint32_t> mCategoryFlags;
    uint32_t mNakedCategory = 0;
    uint32_t mHairDefaultCategory = 0;
    uint32_t mClothingDefaultCategory = 0;
    uint32_t mValidCategoryMask = 0;
};

cIVXUnknown* VXCOM_nQVMKRCore_CreatecQVSkinCatalog();
uint32_t VXCOM_nQVMKRCore_cQVSkinCatalogCLSID();

} // namespace nQVMKRCore
