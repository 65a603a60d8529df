#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "resdb/VXPersistResourceKey.h"

class cIVXPersistResource;

// Keeps loaded resources by key for the resource manager: says which keys it accepts, hands out and
// lists what it holds, and collects, on idle calls, resources that nobody but the cache still uses.
//
// A strategy has no lock and a plain reference count: its owner (the resource manager, under its cache
// lock) is the only caller, one thread at a time.
class cIVXPersistCacheStrategy : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x6BB923E4;

    virtual void Init() = 0;
    // Empties the cache, releasing what it holds. Call it before the last Release.
    virtual void Shutdown() = 0;

    // Holds a reference to the filter (or none with null). The filter only answers CanCacheResource and
    // narrows the listings; CacheResource does not consult it.
    virtual void SetKeyFilter(cIVXPersistResourceKeyFilter* filter) = 0;
    // Borrowed (no reference added); null when none is set.
    virtual cIVXPersistResourceKeyFilter* GetKeyFilter() = 0;

    // When the key is cached, `*resource` holds a new reference for the caller.
    virtual bool GetResource(const cVXPersistResourceKey& key, cIVXPersistResource** resource) = 0;
    // Adds a reference and gives the resource the key. False when the key is already cached (nothing
    // changes then).
    virtual bool CacheResource(const cVXPersistResourceKey& key, cIVXPersistResource* resource) = 0;
    // Releases the cache's reference. False when the key is not cached.
    virtual bool UncacheResource(const cVXPersistResourceKey& key) = 0;
    virtual bool HasCachedResource(const cVXPersistResourceKey& key) = 0;
    // True when no key filter is set or the filter includes the key.
    virtual bool CanCacheResource(const cVXPersistResourceKey& key) = 0;

    // Counts the keys of the cached resources (each resource's own key) that both the strategy's filter
    // and `filter` include (null includes every key) and appends them to `keys` when it is given.
    virtual uint32_t GetCachedResourceList(cVXPersistResourceKeyList* keys,
                                           cIVXPersistResourceKeyFilter* filter) = 0;
    virtual uint32_t GetCachedResourceListForType(cVXPersistResourceKeyList* keys, uint32_t type) = 0;

    // Called on the framework's idle calls; collects unused resources from time to time while collection
    // is active. The result says whether the strategy wants further idle calls.
    virtual bool OnIdle(uint32_t idleCall) = 0;
    virtual bool IsGarbageCollectionActive() = 0;
    virtual void SetGarbageCollectionActive(bool active) = 0;
    // Collects at once, pass after pass while a pass collects something, up to a bound. True when
    // anything was collected.
    virtual bool ForceGarbageCollection() = 0;
    // Releases every cached resource and empties the cache.
    virtual void FlushCache() = 0;

protected:
    ~cIVXPersistCacheStrategy() = default;
};
