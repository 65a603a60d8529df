#include "resdb/VXPersistCacheStrategyBasic.h"

#include <utility>
#include <vector>

#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistResourceKeyFilter.h"

cVXPersistCacheStrategyBasic::~cVXPersistCacheStrategyBasic() {
    SetKeyFilter(nullptr);
}

bool cVXPersistCacheStrategyBasic::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXPersistCacheStrategy::kIID && iid != cIVXUnknown::kIID)) {
        return false;
    }
    *out = static_cast<cIVXPersistCacheStrategy*>(this);
    AddRef();
    return true;
}

uint32_t cVXPersistCacheStrategyBasic::AddRef() {
    return ++mRefCount;
}

uint32_t cVXPersistCacheStrategyBasic::Release() {
    if (mRefCount <= 1) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

void cVXPersistCacheStrategyBasic::Init() {}

void cVXPersistCacheStrategyBasic::Shutdown() {
    FlushCache();
}

void cVXPersistCacheStrategyBasic::SetKeyFilter(cIVXPersistResourceKeyFilter* filter) {
    if (filter == mKeyFilter) {
        return;
    }
    if (filter != nullptr) {
        filter->AddRef();
    }
    cIVXPersistResourceKeyFilter* old = mKeyFilter;
    mKeyFilter = filter;
    if (old != nullptr) {
        old->Release();
    }
}

cIVXPersistResourceKeyFilter* cVXPersistCacheStrategyBasic::GetKeyFilter() {
    return mKeyFilter;
}

bool cVXPersistCacheStrategyBasic::GetResource(const cVXPersistResourceKey& key,
                                               cIVXPersistResource** resource) {
    if (resource == nullptr) {
        return false;
    }
    const auto entry = mCache.find(key);
    if (entry == mCache.end()) {
        return false;
    }
    entry->second->AddRef();
    *resource = entry->second;
    return true;
}

bool cVXPersistCacheStrategyBasic::CacheResource(const cVXPersistResourceKey& key,
                                                 cIVXPersistResource* resource) {
    if (resource == nullptr || mCache.contains(key)) {
        return false;
    }
    resource->AddRef();
    resource->SetKey(key);
    mCache.emplace(key, resource);
    return true;
}

bool cVXPersistCacheStrategyBasic::UncacheResource(const cVXPersistResourceKey& key) {
    const auto entry = mCache.find(key);
    if (entry == mCache.end()) {
        return false;
    }
    // The entry goes first: the release may run a destructor that reaches this cache again.
    cIVXPersistResource* resource = entry->second;
    mCache.erase(entry);
    resource->Release();
    return true;
}

bool cVXPersistCacheStrategyBasic::HasCachedResource(const cVXPersistResourceKey& key) {
    return mCache.contains(key);
}

bool cVXPersistCacheStrategyBasic::CanCacheResource(const cVXPersistResourceKey& key) {
    return mKeyFilter == nullptr || mKeyFilter->IsKeyIncluded(key);
}

uint32_t cVXPersistCacheStrategyBasic::GetCachedResourceList(cVXPersistResourceKeyList* keys,
                                                             cIVXPersistResourceKeyFilter* filter) {
    uint32_t count = 0;
    for (const auto& [cacheKey, resource] : mCache) {
        const cVXPersistResourceKey key = resource->GetKey();
        if ((mKeyFilter != nullptr && !mKeyFilter->IsKeyIncluded(key)) ||
            (filter != nullptr && !filter->IsKeyIncluded(key))) {
            continue;
        }
        ++count;
        if (keys != nullptr) {
            keys->push_back(key);
        }
    }
    return count;
}

uint32_t cVXPersistCacheStrategyBasic::GetCachedResourceListForType(cVXPersistResourceKeyList* keys,
                                                                    uint32_t type) {
    cIVXPersistResourceKeyFilter* filter = new cVXPersistResourceKeyFilterByType(type);
    filter->AddRef();
    const uint32_t count = GetCachedResourceList(keys, filter);
    filter->Release();
    return count;
}

bool cVXPersistCacheStrategyBasic::OnIdle(uint32_t) {
    if (mCollectionActive && ++mIdleCounter > kIdleCallsBeforeCollection) {
        mIdleCounter = 0;
        GarbageCollect();
    }
    return true;
}

bool cVXPersistCacheStrategyBasic::IsGarbageCollectionActive() {
    return mCollectionActive;
}

void cVXPersistCacheStrategyBasic::SetGarbageCollectionActive(bool active) {
    mCollectionActive = active;
}

bool cVXPersistCacheStrategyBasic::ForceGarbageCollection() {
    bool collected = false;
    for (uint32_t pass = 0; pass < kMaxForcedPasses && GarbageCollect(); ++pass) {
        collected = true;
    }
    return collected;
}

void cVXPersistCacheStrategyBasic::FlushCache() {
    // The releases may run destructors that reach this cache again, so they run on a detached copy.
    tCache flushed;
    flushed.swap(mCache);
    for (const auto& [key, resource] : flushed) {
        resource->Release();
    }
}

bool cVXPersistCacheStrategyBasic::GarbageCollect() {
    std::vector<cIVXPersistResource*> collected;
    for (auto entry = mCache.begin(); entry != mCache.end();) {
        // A count above 1 means someone besides the cache holds the resource.
        if (entry->second->GetRefCount() > 1) {
            ++entry;
            continue;
        }
        collected.push_back(entry->second);
        entry = mCache.erase(entry);
    }
    // Releasing may run destructors that reach this cache again; the walk is over by then.
    for (cIVXPersistResource* resource : collected) {
        resource->Release();
    }
    return !collected.empty();
}
