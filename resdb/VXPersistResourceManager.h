#pragma once

#include <cstdint>
#include <deque>
#include <list>
#include <map>
#include <unordered_map>

#include "framework/KJSystemService.h"
#include "framework/VXCOMFactory.h"
#include "resdb/VXPersistCacheStrategy.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResource.h"
#include "system/KJCriticalSection.h"

// The system service through which resources are found: registered segments in a search order, factories
// by resource type, and cache strategies. It does not open segments; their owners open and register them.
//
// Out pointers hold a new reference for the caller on success and are left untouched on failure (except
// FindDBSegment, which clears its out pointer first). The two creation arguments (a number and an outer
// object) are only passed on to the factory.
class cIVXPersistResourceManager : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x656B8EFC;

    // Called with every registered segment; false stops the walk.
    using SegmentCallback = bool (*)(cIVXPersistDBSegment* segment, void* context);

    // A cached resource, or one read from the first segment, front first, that holds the key; the read
    // one is cached.
    virtual bool GetResource(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                             uint32_t creationNumber, cIVXUnknown* outer) = 0;
    // As GetResource, but only `segment` (when given) is read from.
    virtual bool GetResourceWithSegmentHint(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                                            uint32_t creationNumber, cIVXUnknown* outer,
                                            cIVXPersistDBSegment* segment) = 0;
    // A fresh copy read from the segments, never cached and never taken from the cache.
    virtual bool GetPrivateResource(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                                    uint32_t creationNumber, cIVXUnknown* outer) = 0;
    // A new, empty resource of the key's type, cached under the key.
    virtual bool GetNewResource(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                                uint32_t creationNumber, cIVXUnknown* outer) = 0;
    // The same under a new key: the type, the default group and the next instance id (0xFFFF first).
    virtual bool GetNewResource(uint32_t type, uint32_t iid, void** out, uint32_t creationNumber,
                                cIVXUnknown* outer) = 0;
    // Caches the resource under the key (which it gets); true also when the key was cached already.
    virtual bool RegisterResource(const cVXPersistResourceKey& key, cIVXPersistResource* resource) = 0;
    virtual bool RegisterResource(cIVXPersistResource* resource) = 0;
    virtual bool UnregisterResource(const cVXPersistResourceKey& key) = 0;
    virtual bool HasRegisteredResource(const cVXPersistResourceKey& key) = 0;
    // Writes the resource of the key into the segment.
    virtual bool Save(const cVXPersistResourceKey& key, cIVXPersistDBSegment* segment) = 0;
    // Every key in order, each tried even after a failure; true when all succeeded.
    virtual bool Save(const cVXPersistResourceKeyList& keys, cIVXPersistDBSegment* segment) = 0;
    virtual bool SaveResource(cIVXPersistResource* resource, const cVXPersistResourceKey& key,
                              cIVXPersistDBSegment* segment) = 0;
    virtual bool TestForKey(const cVXPersistResourceKey& key) = 0;
    // Keys of cached resources (appended when `keys` is given); the count.
    virtual uint32_t GetResourceList(cVXPersistResourceKeyList* keys,
                                     cIVXPersistResourceKeyFilter* filter) = 0;
    virtual uint32_t GetResourceListForType(cVXPersistResourceKeyList* keys, uint32_t type) = 0;
    // Keys of the registered segments, front first, a key once per segment that holds it; the count.
    virtual uint32_t GetAvailableResourceList(cVXPersistResourceKeyList* keys,
                                              cIVXPersistResourceKeyFilter* filter) = 0;
    virtual uint32_t GetAvailableResourceListForType(cVXPersistResourceKeyList* keys, uint32_t type) = 0;
    // With no factory one is made through the component registry by class id. Nothing is replaced.
    virtual bool RegisterObjectFactory(uint32_t clsid, uint32_t type,
                                       cIVXPersistResourceFactory* factory) = 0;
    // Removes the factories of the class id; the types that name it stay.
    virtual bool UnregisterObjectFactory(uint32_t clsid) = 0;
    virtual bool FindObjectFactory(cIVXPersistResource* resource, cIVXPersistResourceFactory** factory) = 0;
    virtual bool FindObjectFactory(const cVXPersistResourceKey& key,
                                   cIVXPersistResourceFactory** factory) = 0;
    virtual bool FindObjectFactory(uint32_t type, cIVXPersistResourceFactory** factory) = 0;
    virtual uint32_t GetFactoryCount() = 0;
    // Borrowed; null beyond the count.
    virtual cIVXPersistResourceFactory* GetFactoryByIndex(uint32_t index) = 0;
    // Front registration; a registered segment moves instead of appearing twice.
    virtual bool RegisterDBSegment(cIVXPersistDBSegment* segment) = 0;
    virtual bool RegisterDBSegmentFront(cIVXPersistDBSegment* segment) = 0;
    virtual bool RegisterDBSegmentBack(cIVXPersistDBSegment* segment) = 0;
    virtual bool UnregisterDBSegment(cIVXPersistDBSegment* segment) = 0;
    virtual bool TestDBSegment(cIVXPersistDBSegment* segment) = 0;
    virtual bool FlushAllSegments() = 0;
    virtual bool FindDBSegment(const cVXPersistResourceKey& key, cIVXPersistDBSegment** segment) = 0;
    virtual bool FindDBSegment(uint32_t segmentId, cIVXPersistDBSegment** segment) = 0;
    virtual uint32_t GetSegmentCount() = 0;
    // Borrowed; null beyond the count.
    virtual cIVXPersistDBSegment* GetSegmentByIndex(uint32_t index) = 0;
    // Returns the number of segments; with an array and a capacity in `count`, fills it front first with
    // new references and sets `count` to the number filled.
    virtual uint32_t EnumerateDBSegments(cIVXPersistDBSegment** segments, uint32_t& count) = 0;
    // The callback runs outside the segment lock, over the list as it was when the walk began.
    virtual void EnumerateDBSegments(SegmentCallback callback, void* context) = 0;
    // Only keys that a registered segment holds, also for writing.
    virtual bool OpenDBRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record,
                              bool forWriting) = 0;
    // Closes the record and releases the caller's reference; the pointer must not be used afterwards.
    virtual bool CloseDBRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord*& record) = 0;
    // Added strategies are asked before those added earlier; false for null or one already added.
    virtual bool AddCacheStrategy(cIVXPersistCacheStrategy* strategy) = 0;
    virtual bool RemoveCacheStrategy(cIVXPersistCacheStrategy* strategy) = 0;
    virtual bool IsGarbageCollectionActive() = 0;
    virtual void SetGarbageCollectionActive(bool active) = 0;
    virtual bool ForceGarbageCollection() = 0;
    // The segment in which other segments keep data about themselves (held with a reference).
    virtual void SetSegmentCacheSegment(cIVXPersistDBSegment* segment) = 0;
    // Borrowed.
    virtual cIVXPersistDBSegment* GetSegmentCacheSegment() = 0;
    virtual void CommitSegmentCache() = 0;

protected:
    ~cIVXPersistResourceManager() = default;
};

// The resource manager. Built to be derived from: a subclass may override the resolving, registration,
// record and service operations and call the base ones, and may take the segment lock around its own
// segment bookkeeping and the id lock around state of its own.
//
// Threads: any thread may call it. Four recursive locks nest only as cache lock before factory or id lock,
// and this segment lock before a segment's own lock. Resolving a key takes no lock of its own: two threads
// asking for the same uncached key may both read it, and only the first to reach the cache is cached.
class cVXPersistResourceManager : public cIVXPersistResourceManager, public cKJSystemService {
public:
    static constexpr uint32_t kCLSID = 0x656B8F27;
    static constexpr uint32_t kServiceID = 0x056B906E;
    static constexpr int32_t kServicePriority = 1000000;
    static constexpr uint32_t kFirstInstanceID = 0xFFFF;

    cVXPersistResourceManager();
    cVXPersistResourceManager(const cVXPersistResourceManager&) = delete;
    cVXPersistResourceManager& operator=(const cVXPersistResourceManager&) = delete;

    // Answers cIVXPersistResourceManager::kIID, then what the system-service base answers.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    bool GetResource(const cVXPersistResourceKey& key, uint32_t iid, void** out, uint32_t creationNumber,
                     cIVXUnknown* outer) override;
    bool GetResourceWithSegmentHint(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                                    uint32_t creationNumber, cIVXUnknown* outer,
                                    cIVXPersistDBSegment* segment) override;
    bool GetPrivateResource(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                            uint32_t creationNumber, cIVXUnknown* outer) override;
    bool GetNewResource(const cVXPersistResourceKey& key, uint32_t iid, void** out, uint32_t creationNumber,
                        cIVXUnknown* outer) override;
    bool GetNewResource(uint32_t type, uint32_t iid, void** out, uint32_t creationNumber,
                        cIVXUnknown* outer) override;
    bool RegisterResource(const cVXPersistResourceKey& key, cIVXPersistResource* resource) override;
    bool RegisterResource(cIVXPersistResource* resource) override;
    bool UnregisterResource(const cVXPersistResourceKey& key) override;
    bool HasRegisteredResource(const cVXPersistResourceKey& key) override;
    bool Save(const cVXPersistResourceKey& key, cIVXPersistDBSegment* segment) override;
    bool Save(const cVXPersistResourceKeyList& keys, cIVXPersistDBSegment* segment) override;
    bool SaveResource(cIVXPersistResource* resource, const cVXPersistResourceKey& key,
                      cIVXPersistDBSegment* segment) override;
    bool TestForKey(const cVXPersistResourceKey& key) override;
    uint32_t GetResourceList(cVXPersistResourceKeyList* keys, cIVXPersistResourceKeyFilter* filter) override;
    uint32_t GetResourceListForType(cVXPersistResourceKeyList* keys, uint32_t type) override;
    uint32_t GetAvailableResourceList(cVXPersistResourceKeyList* keys,
                                      cIVXPersistResourceKeyFilter* filter) override;
    uint32_t GetAvailableResourceListForType(cVXPersistResourceKeyList* keys, uint32_t type) override;
    bool RegisterObjectFactory(uint32_t clsid, uint32_t type, cIVXPersistResourceFactory* factory) override;
    bool UnregisterObjectFactory(uint32_t clsid) override;
    bool FindObjectFactory(cIVXPersistResource* resource, cIVXPersistResourceFactory** factory) override;
    bool FindObjectFactory(const cVXPersistResourceKey& key, cIVXPersistResourceFactory** factory) override;
    bool FindObjectFactory(uint32_t type, cIVXPersistResourceFactory** factory) override;
    uint32_t GetFactoryCount() override;
    cIVXPersistResourceFactory* GetFactoryByIndex(uint32_t index) override;
    bool RegisterDBSegment(cIVXPersistDBSegment* segment) override;
    bool RegisterDBSegmentFront(cIVXPersistDBSegment* segment) override;
    bool RegisterDBSegmentBack(cIVXPersistDBSegment* segment) override;
    bool UnregisterDBSegment(cIVXPersistDBSegment* segment) override;
    bool TestDBSegment(cIVXPersistDBSegment* segment) override;
    bool FlushAllSegments() override;
    bool FindDBSegment(const cVXPersistResourceKey& key, cIVXPersistDBSegment** segment) override;
    bool FindDBSegment(uint32_t segmentId, cIVXPersistDBSegment** segment) override;
    uint32_t GetSegmentCount() override;
    cIVXPersistDBSegment* GetSegmentByIndex(uint32_t index) override;
    uint32_t EnumerateDBSegments(cIVXPersistDBSegment** segments, uint32_t& count) override;
    void EnumerateDBSegments(SegmentCallback callback, void* context) override;
    bool OpenDBRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record,
                      bool forWriting) override;
    bool CloseDBRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord*& record) override;
    bool AddCacheStrategy(cIVXPersistCacheStrategy* strategy) override;
    bool RemoveCacheStrategy(cIVXPersistCacheStrategy* strategy) override;
    bool IsGarbageCollectionActive() override;
    void SetGarbageCollectionActive(bool active) override;
    bool ForceGarbageCollection() override;
    void SetSegmentCacheSegment(cIVXPersistDBSegment* segment) override;
    cIVXPersistDBSegment* GetSegmentCacheSegment() override;
    void CommitSegmentCache() override;

    // The service operations. Init has nothing to do; Shutdown empties the caches, factories and segments
    // (closing and shutting down each segment); OnIdle passes the idle call to every strategy.
    bool Init() override;
    bool Shutdown() override;
    bool OnIdle(uint32_t idleCall) override;

    // The next instance id (counting from 0xFFFF), under the id lock.
    uint32_t GetNewInstanceID();
    uint32_t GetDefaultGroupID();

protected:
    ~cVXPersistResourceManager() override;

    virtual bool GetCachedResource(const cVXPersistResourceKey& key, uint32_t iid, void** out);
    virtual bool AddResourceToCache(const cVXPersistResourceKey& key, cIVXPersistResource* resource);
    virtual bool CreateNewResource(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                                   uint32_t creationNumber, cIVXUnknown* outer);
    virtual bool CreateAndSerialize(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                                    uint32_t creationNumber, cIVXUnknown* outer,
                                    cIVXPersistDBSegment* segment);
    virtual bool ReadRecord(const cVXPersistResourceKey& key, cIVXPersistResourceFactory* factory,
                            cIVXPersistDBSegment* segment, uint32_t iid, void** out, uint32_t creationNumber,
                            cIVXUnknown* outer);

    cKJCriticalSection& GetFactoryLock() { return mFactoryLock; }
    cKJCriticalSection& GetSegmentLock() { return mSegmentLock; }
    cKJCriticalSection& GetCacheLock() { return mCacheLock; }
    cKJCriticalSection& GetIdLock() { return mIdLock; }
    // GetSegmentCacheSegment for a caller that holds the segment lock already.
    cIVXPersistDBSegment* GetSegmentCacheSegmentLocked() const { return mSegmentCacheSegment; }

private:
    // A copy of the segment list with a reference on each, for calls made outside the lock.
    std::deque<cIVXPersistDBSegment*> CopySegmentsLocked();

    cKJCriticalSection mFactoryLock;
    // Ordered by class id, so GetFactoryByIndex is stable; each entry holds a reference.
    std::multimap<uint32_t, cIVXPersistResourceFactory*> mFactories;
    std::unordered_multimap<uint32_t, uint32_t> mTypes;
    cKJCriticalSection mSegmentLock;
    // Front first; each entry holds a reference.
    std::deque<cIVXPersistDBSegment*> mSegments;
    cIVXPersistDBSegment* mSegmentCacheSegment = nullptr;
    cKJCriticalSection mCacheLock;
    // Front first; each entry holds a reference.
    std::list<cIVXPersistCacheStrategy*> mStrategies;
    cKJCriticalSection mIdLock;
    uint32_t mNextInstanceID = kFirstInstanceID;
    uint32_t mDefaultGroupID = 0;
};

VXCOM_DECLARE_FACTORY_PAIR(cVXPersistResourceManager);
