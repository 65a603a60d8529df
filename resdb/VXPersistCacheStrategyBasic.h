#pragma once

#include <cstdint>

#include "resdb/VXPersistCacheStrategy.h"
#include "resdb/VXResourceKeyTable.h"

// The resource manager's own cache: a hash table from key to resource (one flat array, so a look-up
// reads one slot), each entry holding one reference to a resource that is never null.
//
// Collection starts inactive. While it is active every 129th OnIdle runs one collection pass; the idle
// counter stands still while collection is inactive. A pass drops every resource that only the cache
// still holds (GetRefCount of 1 or less). ForceGarbageCollection runs passes while they collect, at most
// kMaxForcedPasses of them.
//
// The count is a plain counter that starts at 0; Release destroys the strategy when it finds the count
// at 1 or less and returns 0. Destruction releases the key filter but not the cached resources: the
// owner calls Shutdown first. No lock: one caller at a time (the manager, under its cache lock).
class cVXPersistCacheStrategyBasic : public cIVXPersistCacheStrategy {
public:
    // The idle counter runs a pass when it rises above this value, then starts again at 0.
    static constexpr int32_t kIdleCallsBeforeCollection = 128;
    static constexpr uint32_t kMaxForcedPasses = 8;

    cVXPersistCacheStrategyBasic() = default;
    virtual ~cVXPersistCacheStrategyBasic();
    cVXPersistCacheStrategyBasic(const cVXPersistCacheStrategyBasic&) = delete;
    cVXPersistCacheStrategyBasic& operator=(const cVXPersistCacheStrategyBasic&) = delete;

    // Answers cIVXPersistCacheStrategy::kIID and 1.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // Does nothing.
    void Init() override;
    void Shutdown() override;
    void SetKeyFilter(cIVXPersistResourceKeyFilter* filter) override;
    cIVXPersistResourceKeyFilter* GetKeyFilter() override;
    bool GetResource(const cVXPersistResourceKey& key, cIVXPersistResource** resource) override;
    // Also false for a null resource.
    bool CacheResource(const cVXPersistResourceKey& key, cIVXPersistResource* resource) override;
    bool UncacheResource(const cVXPersistResourceKey& key) override;
    bool HasCachedResource(const cVXPersistResourceKey& key) override;
    bool CanCacheResource(const cVXPersistResourceKey& key) override;
    // In the cache's iteration order.
    uint32_t GetCachedResourceList(cVXPersistResourceKeyList* keys,
                                   cIVXPersistResourceKeyFilter* filter) override;
    uint32_t GetCachedResourceListForType(cVXPersistResourceKeyList* keys, uint32_t type) override;
    // The idle call number is not used. Always true.
    bool OnIdle(uint32_t idleCall) override;
    bool IsGarbageCollectionActive() override;
    void SetGarbageCollectionActive(bool active) override;
    bool ForceGarbageCollection() override;
    void FlushCache() override;

    // One collection pass; true when it collected at least one resource. The collected resources are
    // released after the pass has removed their entries, so what their release frees in turn is left for
    // the next pass.
    virtual bool GarbageCollect();

private:
    cVXResourceKeyTable mCache;
    int32_t mIdleCounter = 0;
    bool mCollectionActive = false;
    cIVXPersistResourceKeyFilter* mKeyFilter = nullptr;
    uint32_t mRefCount = 0;
};
