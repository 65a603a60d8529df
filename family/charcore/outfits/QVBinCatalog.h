#pragma once

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "family/charcore/outfits/QVBinInfo.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "framework/KJAutoRefCount.h"
#include "family/charcore/skins/QVSegmentList.h"
#include "framework/KJSystemService.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceKey.h"
#include "text/KJString.h"

namespace nVXSceneGraph {
class cIShape;
} // namespace nVXSceneGraph

// The bin catalog: the bins (bin information records) of the game's, the downloaded, the saved and the
// user's segments, kept sorted by sort index, the fragments in them, one user bin per bin type in the
// user's "Collections/CustomCollections.package", and a small queue of outfit records assembled into
// characters a step per tick.
//
// The catalog prepares itself on first use (CheckInit): the segment operations, GetUserBin, RemoveAllBins
// and the outfit-cache operations never do. Main thread only; no locks.
namespace nQVMKRCore {

// The group of bins and fragments whose key has group 0.
constexpr uint32_t kDefaultBinGroup = 0x0C4F4019;

using tBinList = std::vector<cKJAutoRefCount<cIQVBinInfo>>;
using tFragmentList = std::vector<cKJAutoRefCount<cIQVKivoFragment>>;

class cIQVBinCatalog : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x2C4F2954;

    // The user bin whose bin type is exactly `binType` (no reference added), or null; null as well before
    // the catalog has prepared itself.
    virtual cIQVBinInfo* GetUserBin(eBITypeFlags binType) = 0;
    // Saves the bin under the bin type (group 0 becomes kDefaultBinGroup, instance 0 a fresh one) into
    // `segment`, else the segment holding its key, else the catalog's first segment, and lists it. False
    // when there is no segment or the save fails.
    virtual bool AddBin(cIQVBinInfo* bin, cIVXPersistDBSegment* segment) = 0;
    // Saves the fragment (group 0 becomes its bin's group, then kDefaultBinGroup; instance 0 a fresh one)
    // into `segment`, else the segment holding its key or its bin's key, else the first one. Fragments are
    // not kept in memory. False when there is no segment or the save fails.
    virtual bool AddFragment(cIQVKivoFragment* fragment, cIVXPersistDBSegment* segment) = 0;
    // Saves every bin into the segment that holds its key (`segment` is not consulted); false when any
    // bin had no segment or failed to save, after trying all.
    virtual bool SaveAllBins(cIVXPersistDBSegment* segment) = 0;
    // Forgets bins, segments, user bins and the outfit cache; the next use prepares the catalog again.
    virtual void RemoveAllBins() = 0;
    // Unlists the bin and deletes its record (and its key list when nothing else uses it); the result is
    // the record deletion's. False when no segment holds the key.
    virtual bool DeleteBin(cIQVBinInfo* bin) = 0;
    // Deletes the fragment's record and flushes its segment; false when either fails or no segment holds
    // the key.
    virtual bool DeleteFragment(cIQVKivoFragment* fragment) = 0;
    // Loads every bin of the catalog's segments into the bins (earlier ones stay); the number loaded.
    virtual uint32_t ParseCatalog() = 0;
    // The number of bins in sort order.
    virtual uint32_t NumBins() = 0;
    // Empties `bins` and fills it with every bin in sort order.
    virtual void GetSortedBins(tBinList& bins) = 0;
    // Empties `bins` and fills it, in sort order, with the bins whose type shares a bit with `mask`.
    virtual void GetSortedBins(tBinList& bins, uint32_t mask) = 0;
    // Sorts the bins by sort index as unsigned numbers; the order of equal indexes is not defined.
    virtual void SortBins() = 0;
    // Empties `fragments` and fills it, in segment and key order, with the fragments of `bin` (every
    // fragment for a null bin). A null list returns at once.
    virtual void GetFragments(tFragmentList* fragments, cIQVBinInfo* bin) = 0;
    // GetFragments, then sorted by sort index as unsigned numbers (equal indexes in no defined order).
    virtual void GetSortedFragments(cIQVBinInfo* bin, tFragmentList& fragments) = 0;
    // Segments are told apart by segment id. AddSegment is true for a segment already listed; none of the
    // three parses.
    virtual bool AddSegment(cIVXPersistDBSegment* segment) = 0;
    virtual bool RemoveSegment(cIVXPersistDBSegment* segment) = 0;
    virtual bool IsSegmentInCatalog(cIVXPersistDBSegment* segment) = 0;

    // The outfit cache. Records are held from CacheOutfit until they are cleared; `out` receives the
    // record with a reference for the caller, or null.
    virtual void ClearOutfitCache() = 0;
    // Hands out and forgets the record. With `finish` its assembly is completed first, with one wait per
    // set-up step. False for an id not cached, and for an unfinished assembly left unfinished.
    virtual bool ClearOutfitEntry(uint32_t id, cIQVKivoOutfitData** out, bool finish) = 0;
    // Hands out the record. False for an id not cached, and for an unfinished assembly when `finish` is
    // false (it stays queued); with `finish` the assembly is completed at once.
    virtual bool GetOutfitEntry(uint32_t id, cIQVKivoOutfitData** out, bool finish) = 0;
    // Whether the id's assembly is finished; without a queued assembly, whether the id is cached.
    virtual bool OutfitEntryComplete(uint32_t id) = 0;
    // Queues the record for assembly in the low 16 bits of `category`; the same record again changes
    // nothing, another one restarts the assembly.
    virtual void CacheOutfit(uint32_t id, cIQVKivoOutfitData* record, uint32_t category) = 0;

protected:
    ~cIQVBinCatalog() = default;
};

// Deletes the resource-key list (type 0xAC506764, the key's group, instance and fourth word) of a deleted
// record: see family/charcore/skins/QVSkinCatalog.h, where it is declared for the skin catalog as well.

class cQVBinCatalog : public cKJSystemService, public cIQVBinCatalog {
public:
    static constexpr uint32_t kCLSID = 0x2C4F295B;
    static constexpr uint32_t kServiceID = 0x0C4F252F;
    static constexpr int32_t kPriority = -3000000;
    // The registered directories the catalog takes its segments from.
    static constexpr uint32_t kBinsDir = 0x8C4F2DBA;
    static constexpr uint32_t kDownloadsDir = 0x2C900C4C;
    static constexpr uint32_t kSavedKivosDir = 0xAD58CE39;
    static constexpr uint32_t kCollectionsDir = 0x8D470E6B;
    // The persistence system's attribute cache of a fragment's bin key (type, group, instance).
    static constexpr uint32_t kBinKeyAttribute = 0x6D754FF5;
    static constexpr uint32_t kUserBinGroup = 0x0FFEFEFE;
    static constexpr uint32_t kUserBinInstanceBase = 0x0FFE0000;
    // Waits of an assembly step (see NextCacheStep); 0 while a forced finish runs.
    static constexpr uint32_t kNormalWaitLimit = 9;
    // The state word of a finished assembly.
    static constexpr int32_t kFinished = -1;

    cQVBinCatalog();
    ~cQVBinCatalog() override;
    cQVBinCatalog(const cQVBinCatalog&) = delete;
    cQVBinCatalog& operator=(const cQVBinCatalog&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    // Registers the record factory for the outfit, bin and fragment types and joins the tick list.
    bool Init() override;
    bool Shutdown() override;
    // Advances the outfit queue by at most one step of one entry.
    bool OnTick(uint32_t frame) override;

    cIQVBinInfo* GetUserBin(eBITypeFlags binType) override;
    bool AddBin(cIQVBinInfo* bin, cIVXPersistDBSegment* segment) override;
    bool AddFragment(cIQVKivoFragment* fragment, cIVXPersistDBSegment* segment) override;
    bool SaveAllBins(cIVXPersistDBSegment* segment) override;
    void RemoveAllBins() override;
    bool DeleteBin(cIQVBinInfo* bin) override;
    bool DeleteFragment(cIQVKivoFragment* fragment) override;
    uint32_t ParseCatalog() override;
    uint32_t NumBins() override;
    void GetSortedBins(tBinList& bins) override;
    void GetSortedBins(tBinList& bins, uint32_t mask) override;
    void SortBins() override;
    void GetFragments(tFragmentList* fragments, cIQVBinInfo* bin) override;
    void GetSortedFragments(cIQVBinInfo* bin, tFragmentList& fragments) override;
    bool AddSegment(cIVXPersistDBSegment* segment) override;
    bool RemoveSegment(cIVXPersistDBSegment* segment) override;
    bool IsSegmentInCatalog(cIVXPersistDBSegment* segment) override;

    void ClearOutfitCache() override;
    bool ClearOutfitEntry(uint32_t id, cIQVKivoOutfitData** out, bool finish) override;
    bool GetOutfitEntry(uint32_t id, cIQVKivoOutfitData** out, bool finish) override;
    bool OutfitEntryComplete(uint32_t id) override;
    void CacheOutfit(uint32_t id, cIQVKivoOutfitData* record, uint32_t category) override;

    // Prepares the catalog on first use: the instance counter, the "Collections/" folder with the user
    // bins' package, the segments of the registered directories, the parse.
    void CheckInit();
    // Adds the resource manager's segments that lie directly in the folders of the registered directory.
    void RegisterSegments(uint32_t dirId);

    bool IsInitialised() const { return mInitialised != 0; }
    uint32_t BinCount() const { return mBinCount; }
    const std::vector<cKJAutoRefCount<cIVXPersistDBSegment>>& Segments() const { return mSegments; }
    const tBinList& UserBins() const { return mUserBins; }

    // The state word: bits 0-7 the step, 8-23 the category, 24-31 the wait counter.
    static uint32_t StepOf(int32_t state) { return uint32_t(state) & 0xFF; }
    static uint32_t CategoryOf(int32_t state) { return (uint32_t(state) >> 8) & 0xFFFF; }
    static uint32_t WaitsOf(int32_t state) { return uint32_t(state) >> 24; }
    using tOutfitQueue = std::vector<std::pair<uint32_t, int32_t>>;
    const tOutfitQueue& OutfitQueue() const { return mOutfitQueue; }
    // Sets the state word of the id's queued entry (none: nothing changes), for tests and measurements.
    void SetOutfitState(uint32_t id, int32_t state);
    // Runs one assembly step of the queued entry (see the steps in QVBinCatalogOutfitCache.cpp).
    void NextCacheStep(std::pair<uint32_t, int32_t>& entry);
    static uint32_t WaitLimit() { return sWaitLimit; }
    // How many assembly steps have run since the catalog was made (for tests and measurements).
    uint64_t StepsRun() const { return mStepsRun; }

private:
    void CacheUserBins(cIVXPersistDBSegment* segment);
    // A key of `type` in `group` whose instance the resource manager does not know, from the counter.
    uint32_t FreshInstance(cVXPersistResourceKey key);
    void WalkFolders(const std::vector<cKJString>& folders);
    void ProcessOutfitQueue();
    // Runs the entry's steps until it is finished.
    void Finish(std::pair<uint32_t, int32_t>& entry);
    tOutfitQueue::iterator FindQueued(uint32_t id);

    static uint32_t sWaitLimit;

    uint32_t mInitialised = 0;
    uint32_t mBinCount = 0;
    tCatalogSegments mSegments;
    bool mNeedsSorting = true;
    uint32_t mNextInstance = 0;
    // Whether mNextInstance holds the id taken since the catalog was last prepared.
    bool mNextInstanceTaken = false;
    tBinList mSortedBins;
    std::map<uint32_t, std::map<uint32_t, cKJAutoRefCount<cIQVBinInfo>>> mBins;
    tBinList mUserBins;
    tOutfitQueue mOutfitQueue;
    std::map<uint32_t, cKJAutoRefCount<cIQVKivoOutfitData>> mOutfitCache;
    std::map<uint32_t, std::vector<nVXSceneGraph::cIShape*>> mCachedOutfitShapes;
    uint64_t mStepsRun = 0;
};

cIVXUnknown* VXCOM_nQVMKRCore_CreatecQVBinCatalog();
uint32_t VXCOM_nQVMKRCore_cQVBinCatalogCLSID();

} // namespace nQVMKRCore
