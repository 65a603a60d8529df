#pragma once

#include <cstdint>
#include <vector>

#include "family/common/QVServiceAccessors.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResourceKey.h"

class cIVXPersistResource;
class cIVXPersistResourceManager;
class cIVXSerializable;
class cIVXString;
class cIVXVariant;
class cIQVObjectFileRef;
class cIQVPersistDBRecord;

// The game family's view of the persistence system and of its segments. The persistence library
// (family/persist) implements these; everything else reaches them through this header, so nothing here
// includes that library.

// Turns one key into another (a group id into another one, say). False when the translation does not
// apply to the key.
class cIQVPersistKeyTranslation : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xCDBF327C;

    virtual bool Translate(const cVXPersistResourceKey& key, cVXPersistResourceKey& out) = 0;

protected:
    ~cIQVPersistKeyTranslation() = default;
};

// Checkpoint, commit and discard of a writable segment.
class cIQVPersistDBSegmentWithRollback : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x8CEEC300;

    // Borrowed (no reference added).
    virtual cIVXPersistDBSegment* AsIVXPersistDBSegment() = 0;
    virtual bool SetCheckpoint() = 0;
    virtual bool IsCheckpointSet() = 0;
    // True when nothing was written since the checkpoint.
    virtual bool AreChangesTrivial() = 0;
    virtual bool CommitChanges() = 0;
    // `afterCommit` true changes nothing and answers true; false drops everything since the checkpoint.
    virtual bool DiscardChanges(bool afterCommit) = 0;
    virtual void SetRemoveIfEmpty(bool remove) = 0;

protected:
    ~cIQVPersistDBSegmentWithRollback() = default;
};

// A segment of the game's data: its default group, key translation between the keys it stores (local)
// and those the rest of the system uses (global), and type affinities (scores by resource type; -1 for
// none).
class cIQVPersistDBSegment : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x3B2271BB;
    static constexpr int32_t kNoAffinity = -1;

    // Borrowed (no reference added).
    virtual cIVXPersistDBSegment* AsIVXPersistDBSegment() = 0;
    virtual uint32_t GetDefaultGroupId() = 0;
    virtual void SetDefaultGroupId(uint32_t group) = 0;
    virtual uint32_t GetLocation_DEPRECATED() = 0;
    virtual void SetLocation_DEPRECATED(uint32_t location) = 0;
    // The segment holds a reference to the translation until it shuts down.
    virtual void AddLocalToGlobalKeyTranslation(cIQVPersistKeyTranslation* translation) = 0;
    virtual void AddGlobalToLocalKeyTranslation(cIQVPersistKeyTranslation* translation) = 0;
    // `out` (may be null) receives the translated key, or the key itself when nothing translated it.
    virtual bool TranslateToLocalKey(const cVXPersistResourceKey& key, cVXPersistResourceKey* out) = 0;
    virtual bool TranslateToGlobalKey(const cVXPersistResourceKey& key, cVXPersistResourceKey* out) = 0;
    // A score of kNoAffinity removes the type's entry (false when there was none).
    virtual bool AddTypeAffinity(uint32_t type, int32_t score) = 0;
    // kNoAffinity when the type has no entry.
    virtual int32_t QueryTypeAffinity(uint32_t type) = 0;

protected:
    ~cIQVPersistDBSegment() = default;
};

// An observer of the persistence system's work. Events come on the thread that causes them, under the
// system's cache lock: a profiler must not call back into the persistence system.
class cIQVPersistSystemProfiler : public cIVXUnknown {
public:
    enum EventType : uint32_t {
        kProfilerAdded = 0,
        kProfilerRemoved = 1,
        kReadResourceBegin = 2,
        kReadResourceEnd = 3,
        kOpenRecordBegin = 4,
        kOpenRecordEnd = 5,
        kCacheLookupBegin = 6,
        kCacheLookupFound = 7,
        kCacheLookupMissed = 8,
        kCacheCollectBegin = 9,
        kCacheCollectEnd = 10,
    };

    virtual void OnProfilingEvent(uint32_t eventType, const cVXPersistResourceKey& key) = 0;

protected:
    ~cIQVPersistSystemProfiler() = default;
};

// The persistence system's own operations. Out pointers carry a new reference for the caller and are
// left untouched on failure.
class cIQVPersistSystem : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x9AF5E924;
    static constexpr uint32_t kServiceID = 0x056B906E;

    // Scan classes of BuildGroupMap, as bit masks.
    enum tDirType : uint32_t {
        kDirType0 = 0x0000000F,
        kDirType1 = 0x000000F0,
        kDirType2 = 0x00000F00,
        kDirType3 = 0x0000F000,
        kDirType4 = 0x000F0000,
        kDirType5 = 0x00F00000,
    };

    // Segment types of CreateGameDataSegment and GameDataSegmentExists.
    static constexpr int32_t kSegmentTypeDefault = 0;
    static constexpr int32_t kSegmentTypePackage = 1;
    static constexpr int32_t kSegmentTypeFolder = 2;
    static constexpr int32_t kSegmentTypeFixedFolder = 3;

    using tSegmentList = std::vector<cKJAutoRefCount<cIVXPersistDBSegment>>;

    // Borrowed (no reference added).
    virtual cIVXPersistResourceManager* AsIVXPersistResourceManager() = 0;
    virtual bool GetResource(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                             uint32_t creationNumber, cIVXUnknown* outer) = 0;
    virtual bool RequestPreload(const cVXPersistResourceKey& key, uint32_t first, uint32_t second,
                                bool firstFlag, bool secondFlag) = 0;
    virtual bool GetPrivateResourcePreloaded(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                                             bool* found) = 0;
    virtual bool IsPreloaded(const cVXPersistResourceKey& key) = 0;
    virtual bool IsPreloading(const cVXPersistResourceKey& key) = 0;
    virtual uint32_t GetGroupId(const cIVXString& name) = 0;
    virtual uint32_t GetGroupId(const char* name) = 0;
    virtual bool GetNameForTypeId(uint32_t type, cIVXString& name) = 0;
    virtual bool SaveResource(cIVXPersistResource* resource, cIVXPersistDBSegment* segment) = 0;
    virtual bool PurgeResource(const cVXPersistResourceKey& key) = 0;
    virtual bool GameDataSegmentExists(const cIVXString& folder, const cIVXString& name,
                                       int32_t segmentType) = 0;
    virtual void SetDefaultSegmentType(int32_t segmentType) = 0;
    virtual bool CreateGameDataSegment(uint32_t iid, void** out, int32_t location, const cIVXString& folder,
                                       const cIVXString& name, int32_t segmentType, bool addExtension) = 0;
    virtual bool CreateGameDataSegment(uint32_t iid, void** out, int32_t location, const char* folder,
                                       const char* name, int32_t segmentType, bool addExtension) = 0;
    virtual bool DeleteGroupSegments(const cIVXString& name) = 0;
    virtual void MakeSegmentWritable(const cIVXString& name) = 0;
    virtual void MakeSegmentWritable(cIVXPersistDBSegment& segment) = 0;
    virtual bool IsDataSegmentWritable(cIVXPersistDBSegment& segment) = 0;
    // Appends.
    virtual void GetWritableSegmentList(tSegmentList& segments) = 0;
    virtual bool DoesDataSegmentContainGroup(cIVXPersistDBSegment& segment, uint32_t group) = 0;
    virtual bool GetDataSegmentComponentName(cIVXPersistDBSegment& segment, cIVXString& name) = 0;
    virtual uint32_t GetDataSegmentKeyAffinityScore(cIVXPersistDBSegment& segment,
                                                    const cVXPersistResourceKey& key) = 0;
    virtual bool FindPreferredGameSegment(const cVXPersistResourceKey& key, uint32_t iid, void** out) = 0;
    virtual bool FindPreferredGameSegmentByGroup(const cVXPersistResourceKey& key, uint32_t iid,
                                                 void** out) = 0;
    // Both append and answer the number of keys in `keys` afterwards.
    virtual uint32_t GetAvailableResourceListByGroup(cVXPersistResourceKeyList& keys, uint32_t group) = 0;
    virtual uint32_t GetAvailableResourceList(cVXPersistResourceKeyList& keys, uint32_t group,
                                              uint32_t type) = 0;
    virtual bool CopyRecord(const cVXPersistResourceKey& sourceKey, cIVXPersistDBSegment& source,
                            const cVXPersistResourceKey& targetKey, cIVXPersistDBSegment& target) = 0;
    virtual bool CopyRecords(cIVXPersistDBSegment& target, cIVXPersistDBSegment& source,
                             cIQVPersistKeyTranslation* translation,
                             cIVXPersistResourceKeyFilter* filter) = 0;
    virtual void FlushCache() = 0;
    virtual void GC() = 0;
    virtual void EndInitialLoadStage() = 0;
    virtual void ClearSegmentList() = 0;
    virtual bool BuildGroupMap(uint32_t scanClasses) = 0;
    virtual void AddBuildGroupMapRecurseStopDir(tDirType scanClass, const char* folderName) = 0;
    virtual bool RebuildGroupMapForSegment(cIVXPersistDBSegment& segment) = 0;
    virtual bool RebuildGroupMapForFile(const cIVXString& path) = 0;
    virtual bool AddDirToGroupMap(const cIVXString& folder) = 0;
    // Appends.
    virtual void GetGroupSegmentList(uint32_t group, tSegmentList& segments) = 0;
    virtual bool SetCheckpointOnSegmentList(const tSegmentList& segments) = 0;
    virtual bool CommitChangesOnSegmentList(const tSegmentList& segments, bool diskCheck) = 0;
    virtual bool DiscardChangesOnSegmentList(const tSegmentList& segments) = 0;
    // Hold the segment lock between the two calls: the segment lists and the group map stay as they are.
    virtual bool BeginExclusiveAccess() = 0;
    // True when the calling thread no longer holds the lock.
    virtual bool EndExclusiveAccess() = 0;
    virtual bool SetKeyToName(cIVXPersistDBSegment* segment, const cVXPersistResourceKey& key,
                              const cIVXString& name) = 0;
    virtual bool KeyToName(cIVXPersistDBSegment* segment, const cVXPersistResourceKey& key,
                           cIVXString** name) = 0;
    virtual bool SaveKeyToNameMap(cIVXPersistDBSegment* segment) = 0;
    virtual bool NotifyKeyStateChanged(cIVXPersistDBSegment& segment, const cVXPersistResourceKey& key,
                                       bool exists) = 0;
    virtual bool GetCachedAttribute(uint32_t attribute, const cVXPersistResourceKey& key,
                                    cIVXVariant** value) = 0;
    virtual bool SetCachedAttribute(uint32_t attribute, const cVXPersistResourceKey& key,
                                    const cIVXVariant& value) = 0;
    virtual bool IsSignedDataSet() = 0;
    // The system holds a reference to each profiler it was given until RemoveProfiler or Shutdown.
    virtual void AddProfiler(cIQVPersistSystemProfiler* profiler) = 0;
    virtual void RemoveProfiler(cIQVPersistSystemProfiler* profiler) = 0;
    // 0: no periodic flush.
    virtual void SetFlushInterval(uint32_t milliseconds) = 0;
    virtual uint32_t GetFlushInterval() = 0;
    virtual bool OpenResourcesInBackground() = 0;
    // 0 when the wait succeeded or there was nothing to wait for.
    virtual uint32_t WaitForOpenResources() = 0;
    virtual bool GetRecord(cIQVObjectFileRef* objectFile, uint32_t type, uint16_t id, uint32_t iid,
                           void** out, int32_t* code) = 0;
    virtual bool CreateRecord(uint32_t iid, void** out) = 0;
    virtual bool CommitRecord(cIQVObjectFileRef* objectFile, cIQVPersistDBRecord* record, uint32_t type,
                              uint16_t id, const cIVXString* name) = 0;
    // Object-file results: 0 success, negative codes for failures.
    virtual int32_t GetResource(uint32_t type, cIQVObjectFileRef* objectFile, uint16_t id, uint32_t iid,
                                void** out) = 0;
    virtual int32_t WriteResource(cIVXSerializable& object, cIQVObjectFileRef* objectFile, uint16_t id) = 0;
    virtual int32_t ReadResource(cIVXSerializable& object, cIQVObjectFileRef* objectFile, uint16_t id,
                                 uint32_t context) = 0;
    virtual bool GetAnimTable(const cVXPersistResourceKey& key, uint32_t iid, void** out) = 0;

protected:
    ~cIQVPersistSystem() = default;
};

namespace QV {

// The persistence system (service 0x056B906E as cIQVPersistSystem), or null while there is none. The
// pointer is borrowed, under the rules of the other accessors.
inline cIQVPersistSystem* PersistSystem() {
    static void* sPersistSystem = nullptr;
    return static_cast<cIQVPersistSystem*>(
        nQVServiceAccessors::Find(&sPersistSystem, cIQVPersistSystem::kServiceID, cIQVPersistSystem::kIID));
}

} // namespace QV
