#pragma once

#include <cstdint>
#include <unordered_map>

#include "framework/KJAutoRefCount.h"
#include "framework/KJRefCount.h"
#include "resdb/VXPersistCacheStrategy.h"
#include "resdb/VXPersistResourceKey.h"

class cIVXPersistResource;

// A cache strategy that keeps resources in four generations. New entries start in generation 0; an entry
// that survives enough collection passes moves to the next generation, and older generations are examined
// ever more rarely. A collection releases an entry once the cache is the only holder of its resource and
// it has gone unused for more than the behaviour's idle age; a resource held elsewhere is never released.
//
// Three behaviour tables (0, 1, 2) tune the ages and rates. The strategy takes no lock: its callers
// serialise their calls (the resource manager calls it under its cache lock). The reference count is
// thread-aware.
class cQVPersistCacheStrategyGenerational : public cIVXPersistCacheStrategy, public cKJRefCountMT {
public:
    static constexpr uint32_t kGenerations = 4;
    static constexpr uint32_t kUnlimited = 0xFFFFFFFF;

    cQVPersistCacheStrategyGenerational();
    cQVPersistCacheStrategyGenerational(const cQVPersistCacheStrategyGenerational&) = delete;
    cQVPersistCacheStrategyGenerational& operator=(const cQVPersistCacheStrategyGenerational&) = delete;

    // Ids 1 and cIVXPersistCacheStrategy::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    void Init() override;
    // A forced collection of every generation, then FlushCache.
    void Shutdown() override;
    void SetKeyFilter(cIVXPersistResourceKeyFilter* filter) override;
    cIVXPersistResourceKeyFilter* GetKeyFilter() override;
    bool GetResource(const cVXPersistResourceKey& key, cIVXPersistResource** resource) override;
    bool CacheResource(const cVXPersistResourceKey& key, cIVXPersistResource* resource) override;
    bool UncacheResource(const cVXPersistResourceKey& key) override;
    bool HasCachedResource(const cVXPersistResourceKey& key) override;
    bool CanCacheResource(const cVXPersistResourceKey& key) override;
    uint32_t GetCachedResourceList(cVXPersistResourceKeyList* keys,
                                   cIVXPersistResourceKeyFilter* filter) override;
    uint32_t GetCachedResourceListForType(cVXPersistResourceKeyList* keys, uint32_t type) override;
    // One GarbageCollectTick while collection is active; true.
    bool OnIdle(uint32_t idleCall) override;
    bool IsGarbageCollectionActive() override;
    void SetGarbageCollectionActive(bool active) override;
    bool ForceGarbageCollection() override;
    // Releases every entry; the pass counter stays.
    void FlushCache() override;

    // The text is kept, not copied.
    virtual void SetDebugName(const char* name);
    // Collections release nothing while the entry count does not exceed the limit.
    virtual void SetResourceLimit(uint32_t limit);
    // 0, 1 or 2; any other value keeps the current behaviour.
    virtual void SetBehavior(uint32_t behavior);
    // Advances the tick counters and collects the generations their level selects. True when something
    // was released.
    virtual bool GarbageCollectTick(bool force);
    // Collects the first `generations` generations, examining at most `budget` entries of each.
    virtual bool GarbageCollect(uint32_t generations, bool force, uint32_t budget);

    // For tests and diagnostics.
    uint32_t GetEntryCount() const { return mEntryCount; }
    uint32_t GetPassCounter() const { return mPassCounter; }
    // The generation of a cached key, or -1.
    int32_t GetGeneration(const cVXPersistResourceKey& key) const;
    const char* GetDebugName() const { return mDebugName; }

protected:
    // The owner calls Shutdown first: resources still held are not released here.
    ~cQVPersistCacheStrategyGenerational() override;

private:
    // Type, group and instance added up; the second instance takes no part.
    struct tKeySumHash {
        size_t operator()(const cVXPersistResourceKey& key) const {
            return static_cast<uint32_t>(key.type + key.group + key.instance);
        }
    };

    // An entry lives in the index; the generation lists link the entries in place, so an entry never moves
    // in memory and a look-up costs one hash search.
    struct tEntry {
        cVXPersistResourceKey key;
        cIVXPersistResource* resource = nullptr; // one reference, held by the cache
        uint8_t generation = 0;
        uint8_t age = 0;
        bool referenced = true;
        uint32_t stamp = 0;
        tEntry* previous = nullptr;
        tEntry* next = nullptr;
    };

    struct tList {
        tEntry* front = nullptr;
        tEntry* back = nullptr;
    };

    using tIndex = std::unordered_map<cVXPersistResourceKey, tEntry, tKeySumHash>;

    static void Unlink(tList& list, tEntry* entry);
    static void PushBack(tList& list, tEntry* entry);
    // Moves the entries from the front up to (not including) `stop` to the back, in their order.
    static void RotateFront(tList& list, tEntry* stop);
    // Releases the entry's resource and removes it from its list and the index.
    void ReleaseEntry(tEntry* entry);

    tList mGenerations[kGenerations];
    tIndex mIndex;
    cKJAutoRefCount<cIVXPersistResourceKeyFilter> mFilter;
    uint32_t mPassCounter = 0;
    uint32_t mEntryCount = 0;
    uint32_t mResourceLimit = 0;
    const uint32_t* mBehavior;
    uint32_t mTickCounters[kGenerations] = {};
    bool mCollectionActive = true;
    const char* mDebugName = nullptr;
};
