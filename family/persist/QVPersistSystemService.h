#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "family/common/QVPersistSystem.h"
#include "family/persist/QVPersistAttributeCache.h"
#include "family/persist/QVPersistRecordFormats.h"
#include "family/persist/QVPersistSpeculativeLoader.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXFrameWorkHooks.h"
#include "resdb/VXPersistCacheStrategyBasic.h"
#include "resdb/VXPersistResourceManager.h"
#include "system/KJThread.h"
#include "system/KJTimer.h"
#include "text/KJString.h"

class cQVPersistCacheStrategyGenerational;

// The game family's resource database service: a resource manager under the resource manager's own
// service id (0x056B906E), so that every component asking for the resource manager gets it, with the
// game family's operations of cIQVPersistSystem on top. It runs four cache strategies (general,
// long-term, small-object and Kivo), registers the factories of the family's resource types, flushes its
// segments periodically when asked to, and tells profilers about its work.
//
// The segments it makes itself (packages, folders of loose files, folders of fixed kind) are grouped by
// the group ids of their keys in a group map, whose segment lists are cached in "Groups.cache" in the
// user-data folder; look-ups by key ask only the segments of the key's group. Background loading,
// attribute caches and object files answer false or 0 here.
//
// Threads: the main thread constructs the service and runs Init, the ticks and the hooks. The
// exclusive-access lock is the resource manager's recursive segment lock; profilers are called under the
// cache lock. Where both locks are held, the segment lock is taken first: a caller holding exclusive access,
// or a group-map build, may reach the cache lock (the profilers, the caches), so nothing that holds the
// cache lock may then wait for the segment lock.
class cQVPersistSystem : public cVXPersistResourceManager,
                         public cIQVPersistSystem,
                         public cIVXFrameWorkHooks {
public:
    static constexpr int32_t kServicePriority = 1750001;
    static constexpr uint32_t kFirstSegmentID = 5000;
    // The registered directory of the game data's "Sys/" folders.
    static constexpr uint32_t kGameSysDirectory = 0xEC43275C;
    static constexpr const char* kSignatureFileName = "Version.sig";
    static constexpr uint32_t kSmallObjectLimit = 100;

    // Regions of a group-map scan and where a group lives.
    static constexpr uint32_t kLocalGroup = 0x1C0532FA;
    static constexpr uint32_t kUserDataRoot = 0x2BCFCE83;
    static constexpr uint32_t kGameDataRoot = 0x4BCFCE5E;
    static constexpr uint32_t kGroupsCacheFile = 0xCD93CB0D;
    static constexpr uint32_t kNeighborhoodsDirectory = 0x4C4324C5;
    static constexpr const char* kGroupsCacheName = "Groups.cache";
    // Below this many free bytes a commit backs up each changed package first.
    static constexpr uint64_t kLowDiskSpace = 104857600;
    // A descending scan goes no deeper than this many folders.
    static constexpr uint32_t kMaxScanDepth = 32;

    using tGroupMapCacheEntry = nQVPersistRecordFormats::tGroupMapCacheEntry;
    using tGroupMapCache = std::unordered_map<std::string, tGroupMapCacheEntry>;
    using tStopList = std::vector<std::string>;

    cQVPersistSystem();

    // 0x9AF5E924 and 0x03FA40BF, then the resource manager's answers.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;
    int32_t GetServicePriority() override;

    // The service.
    bool PreInit();
    // Always true: a strategy or factory that cannot be made is left out.
    bool Init() override;
    bool Shutdown() override;
    bool OnTick(uint32_t frame) override;
    bool OnIdle(uint32_t idleCall) override;

    // Framework hooks; only PreAppShutdown does work. All answer true.
    bool PreFrameWorkInit() override;
    bool PreAppInit() override;
    bool PostAppInit() override;
    bool PreAppShutdown() override;
    bool PostAppShutdown() override;
    bool PostSystemServiceShutdown() override;
    bool AbortiveQuit() override;
    bool OnInstall() override;

    // cIQVPersistSystem.
    cIVXPersistResourceManager* AsIVXPersistResourceManager() override;
    bool GetResource(const cVXPersistResourceKey& key, uint32_t iid, void** out, uint32_t creationNumber,
                     cIVXUnknown* outer) override;
    bool RequestPreload(const cVXPersistResourceKey& key, uint32_t first, uint32_t second, bool firstFlag,
                        bool secondFlag) override;
    bool GetPrivateResourcePreloaded(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                                     bool* found) override;
    bool IsPreloaded(const cVXPersistResourceKey& key) override;
    bool IsPreloading(const cVXPersistResourceKey& key) override;
    uint32_t GetGroupId(const cIVXString& name) override;
    uint32_t GetGroupId(const char* name) override;
    bool GetNameForTypeId(uint32_t type, cIVXString& name) override;
    using cVXPersistResourceManager::SaveResource;
    bool SaveResource(cIVXPersistResource* resource, cIVXPersistDBSegment* segment) override;
    bool PurgeResource(const cVXPersistResourceKey& key) override;
    bool GameDataSegmentExists(const cIVXString& folder, const cIVXString& name,
                               int32_t segmentType) override;
    void SetDefaultSegmentType(int32_t segmentType) override;
    bool CreateGameDataSegment(uint32_t iid, void** out, int32_t location, const cIVXString& folder,
                               const cIVXString& name, int32_t segmentType, bool addExtension) override;
    bool CreateGameDataSegment(uint32_t iid, void** out, int32_t location, const char* folder,
                               const char* name, int32_t segmentType, bool addExtension) override;
    bool DeleteGroupSegments(const cIVXString& name) override;
    void MakeSegmentWritable(const cIVXString& name) override;
    void MakeSegmentWritable(cIVXPersistDBSegment& segment) override;
    bool IsDataSegmentWritable(cIVXPersistDBSegment& segment) override;
    void GetWritableSegmentList(tSegmentList& segments) override;
    bool DoesDataSegmentContainGroup(cIVXPersistDBSegment& segment, uint32_t group) override;
    bool GetDataSegmentComponentName(cIVXPersistDBSegment& segment, cIVXString& name) override;
    uint32_t GetDataSegmentKeyAffinityScore(cIVXPersistDBSegment& segment,
                                            const cVXPersistResourceKey& key) override;
    bool FindPreferredGameSegment(const cVXPersistResourceKey& key, uint32_t iid, void** out) override;
    bool FindPreferredGameSegmentByGroup(const cVXPersistResourceKey& key, uint32_t iid, void** out) override;
    uint32_t GetAvailableResourceListByGroup(cVXPersistResourceKeyList& keys, uint32_t group) override;
    using cVXPersistResourceManager::GetAvailableResourceList;
    uint32_t GetAvailableResourceList(cVXPersistResourceKeyList& keys, uint32_t group,
                                      uint32_t type) override;
    bool CopyRecord(const cVXPersistResourceKey& sourceKey, cIVXPersistDBSegment& source,
                    const cVXPersistResourceKey& targetKey, cIVXPersistDBSegment& target) override;
    bool CopyRecords(cIVXPersistDBSegment& target, cIVXPersistDBSegment& source,
                     cIQVPersistKeyTranslation* translation, cIVXPersistResourceKeyFilter* filter) override;
    // Forced collections of the long-term, small-object and general caches.
    void FlushCache() override;
    // One collection pass of generation 0 of the small-object, long-term and general caches.
    void GC() override;
    void EndInitialLoadStage() override;
    void ClearSegmentList() override;
    bool BuildGroupMap(uint32_t scanClasses) override;
    void AddBuildGroupMapRecurseStopDir(tDirType scanClass, const char* folderName) override;
    bool RebuildGroupMapForSegment(cIVXPersistDBSegment& segment) override;
    bool RebuildGroupMapForFile(const cIVXString& path) override;
    bool AddDirToGroupMap(const cIVXString& folder) override;
    void GetGroupSegmentList(uint32_t group, tSegmentList& segments) override;
    bool SetCheckpointOnSegmentList(const tSegmentList& segments) override;
    bool CommitChangesOnSegmentList(const tSegmentList& segments, bool diskCheck) override;
    bool DiscardChangesOnSegmentList(const tSegmentList& segments) override;
    bool BeginExclusiveAccess() override;
    bool EndExclusiveAccess() override;
    bool SetKeyToName(cIVXPersistDBSegment* segment, const cVXPersistResourceKey& key,
                      const cIVXString& name) override;
    bool KeyToName(cIVXPersistDBSegment* segment, const cVXPersistResourceKey& key,
                   cIVXString** name) override;
    bool SaveKeyToNameMap(cIVXPersistDBSegment* segment) override;
    bool NotifyKeyStateChanged(cIVXPersistDBSegment& segment, const cVXPersistResourceKey& key,
                               bool exists) override;
    bool GetCachedAttribute(uint32_t attribute, const cVXPersistResourceKey& key,
                            cIVXVariant** value) override;
    bool SetCachedAttribute(uint32_t attribute, const cVXPersistResourceKey& key,
                            const cIVXVariant& value) override;
    bool IsSignedDataSet() override;
    void AddProfiler(cIQVPersistSystemProfiler* profiler) override;
    void RemoveProfiler(cIQVPersistSystemProfiler* profiler) override;
    void SetFlushInterval(uint32_t milliseconds) override;
    uint32_t GetFlushInterval() override;
    bool OpenResourcesInBackground() override;
    uint32_t WaitForOpenResources() override;
    bool GetRecord(cIQVObjectFileRef* objectFile, uint32_t type, uint16_t id, uint32_t iid, void** out,
                   int32_t* code) override;
    bool CreateRecord(uint32_t iid, void** out) override;
    bool CommitRecord(cIQVObjectFileRef* objectFile, cIQVPersistDBRecord* record, uint32_t type, uint16_t id,
                      const cIVXString* name) override;
    int32_t GetResource(uint32_t type, cIQVObjectFileRef* objectFile, uint16_t id, uint32_t iid,
                        void** out) override;
    int32_t WriteResource(cIVXSerializable& object, cIQVObjectFileRef* objectFile, uint16_t id) override;
    int32_t ReadResource(cIVXSerializable& object, cIQVObjectFileRef* objectFile, uint16_t id,
                         uint32_t context) override;
    bool GetAnimTable(const cVXPersistResourceKey& key, uint32_t iid, void** out) override;

    // Resource-manager operations that go through the group map.
    bool GetResourceWithSegmentHint(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                                    uint32_t creationNumber, cIVXUnknown* outer,
                                    cIVXPersistDBSegment* segment) override;
    bool GetPrivateResource(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                            uint32_t creationNumber, cIVXUnknown* outer) override;
    bool TestForKey(const cVXPersistResourceKey& key) override;
    bool RegisterDBSegment(cIVXPersistDBSegment* segment) override;
    bool RegisterDBSegmentFront(cIVXPersistDBSegment* segment) override;
    // Registers at the front too.
    bool RegisterDBSegmentBack(cIVXPersistDBSegment* segment) override;
    // False, changing nothing, for a segment this system did not register.
    bool UnregisterDBSegment(cIVXPersistDBSegment* segment) override;
    // Asks only the segments of the key's group (of its type for the local group); `segment` is left
    // untouched when none has the record.
    bool FindDBSegment(const cVXPersistResourceKey& key, cIVXPersistDBSegment** segment) override;
    // Tells the profilers before and after (events 4 and 5).
    bool OpenDBRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record,
                      bool forWriting) override;
    using cVXPersistResourceManager::FindDBSegment;

    void FlushPreloadQueue();
    bool GetRecordChangeID(const cVXPersistResourceKey& key, uint32_t& changeId);
    // Unregisters every segment whose lower-cased path begins with `prefix`.
    void ClearSegmentsAtPath(const char* prefix);
    // Always true. `stops` (lower-cased names) and `created` may be null.
    bool ScanLocationForGameDataSegment(int32_t location, const cIVXString& folder, bool descend,
                                        const tStopList* stops, tSegmentList* created);

    // The canonical form of a path: ASCII lower case, "/" separators, no trailing "/".
    static std::string CanonicalizePath(const std::string& path);
    // The canonical form with the user-data or game-data folder written as a marker.
    std::string AdjustPath(const std::string& path);
    // The segments this system registered, in registration order, and the group-map cache (for tests and
    // diagnostics; under the segment lock).
    std::vector<cKJAutoRefCount<cIVXPersistDBSegment>> GetRegisteredSegments();
    tGroupMapCache GetGroupMapCache();

    // Calls every profiler, in the order they were added, under the cache lock.
    void DispatchProfilingEvent(uint32_t eventType, const cVXPersistResourceKey& key);

    // For tests and diagnostics (borrowed; null before Init and after Shutdown).
    cQVPersistCacheStrategyGenerational* GetGeneralCache() const { return mGeneralCache; }
    cQVPersistCacheStrategyGenerational* GetLongTermCache() const { return mLongTermCache; }
    cQVPersistCacheStrategyGenerational* GetSmallObjectCache() const { return mSmallObjectCache; }
    cVXPersistCacheStrategyBasic* GetKivoCache() const { return mKivoCache; }
    int32_t GetDefaultSegmentType() const { return mDefaultSegmentType; }
    uint32_t GetProfilerCount();

protected:
    ~cQVPersistSystem() override;

    bool GetCachedResource(const cVXPersistResourceKey& key, uint32_t iid, void** out) override;
    bool CreateAndSerialize(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                            uint32_t creationNumber, cIVXUnknown* outer,
                            cIVXPersistDBSegment* segment) override;

    // Free bytes on the volume of `path` (a test may pretend a fuller disk).
    virtual uint64_t GetFreeDiskSpace(const cIVXString& path);
    // Every listing of a segment's keys that the group bookkeeping makes goes through here.
    virtual uint32_t ListSegmentKeys(cIVXPersistDBSegment& segment, cVXPersistResourceKeyList* keys,
                                     cIVXPersistResourceKeyFilter* filter);
    // Writes one record of "Groups.cache" whole (its old bytes go); false when a write fails.
    virtual bool WriteGroupsCacheRecord(cIVXPersistDBSegment& file, const cVXPersistResourceKey& key,
                                        const std::vector<uint8_t>& bytes);

private:
    void RegisterFactories();
    // A single string or description of a string set, from the string factories (`language` is the
    // framework language, 0 the current one).
    bool GetStringResource(const cVXPersistResourceKey& key, uint32_t iid, void** out, uint32_t language,
                           cIVXUnknown* outer, bool privateCopy);
    void RegisterStringFactory(uint32_t clsid, uint32_t type,
                               cKJAutoRefCount<cIVXPersistResourceFactory>& slot);
    void ShutdownResourceCaches();
    void ReadSignedData();

    // Segments.
    bool IsRegistered(cIVXPersistDBSegment* segment) const;
    static std::string PathKey(const std::string& path);
    void AddPackageTranslations(cIQVPersistDBSegment& segment);
    bool IsInsideUserData(const std::string& path);
    void store_segment(const std::string& path, cIVXPersistDBSegment* segment);
    void store_segment_secondary(const std::string& path, cIVXPersistDBSegment* segment);
    bool restore_segment(const std::string& path, cKJAutoRefCount<cIVXPersistDBSegment>& segment);
    bool is_in_secondary_storage(const std::string& path);
    void store_all_segments();
    void reset_segment_storage();
    void AppendRegistered(cIVXPersistDBSegment* segment, bool writable);
    void AddRegistered(cIVXPersistDBSegment* segment);
    void RemoveRegistered(cIVXPersistDBSegment* segment);
    void ClearRegistered();
    std::string CanonicalRoot(uint32_t id);

    // Group map.
    std::vector<uint32_t>& register_groupmap(const std::string& path, uint32_t defaultGroup);
    std::vector<uint32_t>* get_groupmap(const std::string& path, uint32_t defaultGroup);
    std::vector<uint32_t>* rescan_segment(cIVXPersistDBSegment& segment);
    void reset_segment(cIVXPersistDBSegment& segment);
    tSegmentList& rescan_group(uint32_t group);
    tSegmentList& GroupList(uint32_t group);
    // Under the segment lock: calls `visit` with each segment of the key's group (of its type for the
    // local group) in list order until it returns true; true when one did. The segments are held for the
    // walk, since a segment asked for a record may change the group map; the usual few on the stack.
    // A walk that finds nothing is taken again when the group lists taken from "Groups.cache" for packages
    // opened since were not their own (CheckCachedGroupLists).
    template <typename Visit> bool WalkKeyGroup(const cVXPersistResourceKey& key, Visit&& visit);
    template <typename Visit> bool WalkKeyGroupOnce(const cVXPersistResourceKey& key, Visit&& visit);
    // Under the segment lock, when packages were opened since the last look: compares the group list of each
    // open segment whose list came from "Groups.cache" with the groups of its keys; a list that differs is
    // replaced by the segment's own in the cache entry, the groups of both are looked up again, and
    // "Groups.cache" is written. True when a list was replaced.
    bool CheckCachedGroupLists();
    // Under the segment lock: GetRecordChangeID's look-up.
    bool FindRecordChangeID(const cVXPersistResourceKey& key, uint32_t& changeId);
    void reset_groups();
    void reset_groups_and_segments();
    void AppendKeyGroups(cIVXPersistDBSegment& segment, std::vector<uint32_t>& groups);
    void load_groupmap_cache();
    void save_groupmap_cache();
    void FlushCacheOnOwnerThread();
    bool IsOwnerThread();

    // Scan.
    bool ScanFolder(int32_t location, const std::string& folder, bool descend, const tStopList* stops,
                    tSegmentList* created, uint32_t depth);
    void assign_segment_data(const std::string& path, const std::string& name, int32_t location,
                             int32_t segmentType, cIQVPersistDBSegment& segment);

    // Name maps.
    bool load_segment_key_to_name_map(cIVXPersistDBSegment& segment);
    bool save_segment_key_to_name_map(cIVXPersistDBSegment& segment);

    bool mSignedData = false;
    uint32_t mNextSegmentID = kFirstSegmentID;
    cKJAutoRefCount<cIVXPersistResourceFactory> mStringFactory;
    cKJAutoRefCount<cIVXPersistResourceFactory> mStringDescriptionFactory;
    std::vector<cKJAutoRefCount<cIVXPersistDBSegment>> mRegisteredSegments;
    cKJAutoRefCount<cQVPersistCacheStrategyGenerational> mSmallObjectCache;
    cKJAutoRefCount<cQVPersistCacheStrategyGenerational> mLongTermCache;
    cKJAutoRefCount<cQVPersistCacheStrategyGenerational> mGeneralCache;
    cKJAutoRefCount<cVXPersistCacheStrategyBasic> mKivoCache;
    int32_t mDefaultSegmentType = kSegmentTypePackage;
    cKJTimer mFlushTimer{cKJTimer::kMilliseconds};
    uint32_t mFlushInterval = 0;
    bool mInitialLoad = false;
    std::vector<cKJAutoRefCount<cIQVPersistSystemProfiler>> mProfilers;
    uint32_t mOwnerThreadID = 0;

    // Segment bookkeeping: the path index holds no references; group lists point into the cache.
    std::unordered_multimap<std::string, cIVXPersistDBSegment*> mPathIndex;
    // The registered segments again, for membership tests.
    std::unordered_set<cIVXPersistDBSegment*> mRegisteredSet;
    // The canonical user-data and game-data folders while a build runs (empty otherwise).
    std::string mBuildUserRoot;
    std::string mBuildGameRoot;
    std::unordered_map<uint32_t, tSegmentList> mGroupMap;
    std::unordered_map<uint32_t, std::vector<uint32_t>*> mSegmentGroupLists;
    // The segments (by id) whose group list came from the cache and was not compared with their keys yet,
    // and the package open count at the last comparison.
    std::unordered_set<uint32_t> mUncheckedGroupLists;
    uint32_t mOpensChecked = 0;
    tGroupMapCache mGroupMapCache;
    bool mBuilding = false;
    std::unordered_map<std::string, cKJAutoRefCount<cIVXPersistDBSegment>> mPrimaryStore;
    std::unordered_map<std::string, cKJAutoRefCount<cIVXPersistDBSegment>> mSecondaryStore;
    std::map<uint32_t, tStopList> mRecurseStopDirs;
    std::map<uint32_t, std::map<uint32_t, std::map<std::pair<uint32_t, uint32_t>, cKJString>>> mKeyToNames;

    // Background opening, the speculative loader and the attribute caches (QVPersistSystemBackground.cpp).
public:
    // Borrowed; null before Init and after Shutdown.
    cIQVPersistSpeculativeLoader* GetSpeculativeLoader() const { return mLoader; }
    // Writes every changed attribute cache into the segment-cache segment.
    void FlushAttributeCaches();
    // The background thread's body: the recurse-stop folders, the group map, then every segment opened.
    static uint32_t ForceOpenResources(void* system);

private:
    void StartSpeculativeLoader();
    void StopSpeculativeLoader();
    // Under the segment and cache locks: the attribute id's cache, read from its record on first use (null
    // when the record does not open).
    cQVPersistAttributeCache* LoadAttributeCache(uint32_t attribute);

    cKJAutoRefCount<cIQVPersistSpeculativeLoader> mLoader;
    std::unique_ptr<cKJThread> mBackgroundThread;
    std::map<uint32_t, std::unique_ptr<cQVPersistAttributeCache>> mAttributeCaches;
    bool mAttributeCachesDirty = false;
};
