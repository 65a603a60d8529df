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
    cIVXPersistResource* const cached = mCache.Find(key);
    if (cached == nullptr) {
        return false;
    }
    cached->AddRef();
    *resource = cached;
    return true;
}

bool cVXPersistCacheStrategyBasic::CacheResource(const cVXPersistResourceKey& key,
                                                 cIVXPersistResource* resource) {
    if (resource == nullptr || mCache.Find(key) != nullptr) {
        return false;
    }
    resource->AddRef();
    resource->SetKey(key);
    mCache.Insert(key, resource);
    return true;
}

bool cVXPersistCacheStrategyBasic::UncacheResource(const cVXPersistResourceKey& key) {
    // The entry goes first: the release may run a destructor that reaches this cache again.
    cIVXPersistResource* const resource = mCache.Erase(key);
    if (resource == nullptr) {
        return false;
    }
    resource->Release();
    return true;
}

bool cVXPersistCacheStrategyBasic::HasCachedResource(const cVXPersistResourceKey& key) {
    return mCache.Find(key) != nullptr;
}

bool cVXPersistCacheStrategyBasic::CanCacheResource(const cVXPersistResourceKey& key) {
    return mKeyFilter == nullptr || mKeyFilter->IsKeyIncluded(key);
}

uint32_t cVXPersistCacheStrategyBasic::GetCachedResourceList(cVXPersistResourceKeyList* keys,
                                                             cIVXPersistResourceKeyFilter* filter) {
    uint32_t count = 0;
    mCache.ForEach([&](const cVXPersistResourceKey&, cIVXPersistResource* resource) {
        const cVXPersistResourceKey key = resource->GetKey();
        if ((mKeyFilter != nullptr && !mKeyFilter->IsKeyIncluded(key)) ||
            (filter != nullptr && !filter->IsKeyIncluded(key))) {
            return;
        }
        ++count;
        if (keys != nullptr) {
            keys->push_back(key);
        }
    });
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
    cVXResourceKeyTable flushed;
    flushed.Swap(mCache);
    flushed.ForEach([](const cVXPersistResourceKey&, cIVXPersistResource* resource) { resource->Release(); });
}

bool cVXPersistCacheStrategyBasic::GarbageCollect() {
    // A count above 1 means someone besides the cache holds the resource.
    std::vector<std::pair<cVXPersistResourceKey, cIVXPersistResource*>> collected;
    mCache.ForEach([&](const cVXPersistResourceKey& key, cIVXPersistResource* resource) {
        if (resource->GetRefCount() <= 1) {
            collected.emplace_back(key, resource);
        }
    });
    for (const auto& [key, resource] : collected) {
        mCache.Erase(key);
    }
    // Releasing may run destructors that reach this cache again; the walk is over by then.
    for (const auto& [key, resource] : collected) {
        resource->Release();
    }
    return !collected.empty();
}
