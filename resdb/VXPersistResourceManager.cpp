#include "resdb/VXPersistResourceManager.h"

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistCacheStrategyBasic.h"
#include "resdb/VXPersistResourceKeyFilter.h"

VXCOM_DEFINE_FACTORY_PAIR(cVXPersistResourceManager, cIVXPersistResourceManager,
                          cVXPersistResourceManager::kCLSID);

cVXPersistResourceManager::cVXPersistResourceManager() : cKJSystemService(kServiceID, kServicePriority) {
    auto* basic = new cVXPersistCacheStrategyBasic();
    basic->AddRef();
    mStrategies.push_back(basic);
}

cVXPersistResourceManager::~cVXPersistResourceManager() {
    for (cIVXPersistCacheStrategy* strategy : mStrategies) {
        strategy->Shutdown();
        strategy->Release();
    }
    if (mSegmentCacheSegment != nullptr) {
        mSegmentCacheSegment->Release();
    }
}

bool cVXPersistResourceManager::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXPersistResourceManager::kIID && out != nullptr) {
        *out = static_cast<cIVXPersistResourceManager*>(this);
        AddRef();
        return true;
    }
    return cKJSystemService::QueryInterface(iid, out);
}

uint32_t cVXPersistResourceManager::AddRef() {
    return cKJSystemService::AddRef();
}

uint32_t cVXPersistResourceManager::Release() {
    return cKJSystemService::Release();
}

bool cVXPersistResourceManager::GetResource(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                                            uint32_t creationNumber, cIVXUnknown* outer) {
    return GetResourceWithSegmentHint(key, iid, out, creationNumber, outer, nullptr);
}

bool cVXPersistResourceManager::GetResourceWithSegmentHint(const cVXPersistResourceKey& key, uint32_t iid,
                                                           void** out, uint32_t creationNumber,
                                                           cIVXUnknown* outer,
                                                           cIVXPersistDBSegment* segment) {
    if (GetCachedResource(key, iid, out)) {
        return true;
    }
    cIVXPersistResource* resource = nullptr;
    if (!CreateAndSerialize(key, cIVXPersistResource::kIID, reinterpret_cast<void**>(&resource),
                            creationNumber, outer, segment)) {
        return false;
    }
    AddResourceToCache(key, resource);
    const bool answered = resource->QueryInterface(iid, out);
    resource->Release();
    return answered;
}

bool cVXPersistResourceManager::GetPrivateResource(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                                                   uint32_t creationNumber, cIVXUnknown* outer) {
    cIVXPersistResource* resource = nullptr;
    if (!CreateAndSerialize(key, cIVXPersistResource::kIID, reinterpret_cast<void**>(&resource),
                            creationNumber, outer, nullptr)) {
        return false;
    }
    const bool answered = resource->QueryInterface(iid, out);
    resource->Release();
    return answered;
}

bool cVXPersistResourceManager::GetCachedResource(const cVXPersistResourceKey& key, uint32_t iid,
                                                  void** out) {
    cKJLock lock(mCacheLock);
    for (cIVXPersistCacheStrategy* strategy : mStrategies) {
        cKJAutoRefCount<cIVXPersistCacheStrategy> held(strategy);
        cIVXPersistResource* resource = nullptr;
        if (strategy->GetResource(key, &resource)) {
            // Asked for as a resource: the strategy's new reference is the caller's.
            if (iid == cIVXPersistResource::kIID && out != nullptr) {
                *out = resource;
                return true;
            }
            const bool answered = resource->QueryInterface(iid, out);
            resource->Release();
            return answered;
        }
    }
    return false;
}

bool cVXPersistResourceManager::AddResourceToCache(const cVXPersistResourceKey& key,
                                                   cIVXPersistResource* resource) {
    cKJLock lock(mCacheLock);
    for (cIVXPersistCacheStrategy* strategy : mStrategies) {
        if (strategy->CanCacheResource(key)) {
            strategy->CacheResource(key, resource);
            return true;
        }
    }
    return false;
}

bool cVXPersistResourceManager::CreateNewResource(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                                                  uint32_t creationNumber, cIVXUnknown* outer) {
    cKJAutoRefCount<cIVXPersistResourceFactory> factory;
    if (!FindObjectFactory(key, factory.AsPPTypeParam())) {
        return false;
    }
    return factory->CreateInstance(key.type, iid, out, creationNumber, outer);
}

bool cVXPersistResourceManager::GetNewResource(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                                               uint32_t creationNumber, cIVXUnknown* outer) {
    cKJLock lock(mCacheLock);
    cIVXPersistResource* resource = nullptr;
    if (!CreateNewResource(key, cIVXPersistResource::kIID, reinterpret_cast<void**>(&resource),
                           creationNumber, outer)) {
        return false;
    }
    resource->SetKey(key);
    const bool answered = resource->QueryInterface(iid, out);
    if (answered) {
        AddResourceToCache(key, resource);
    }
    resource->Release();
    return answered;
}

bool cVXPersistResourceManager::GetNewResource(uint32_t type, uint32_t iid, void** out,
                                               uint32_t creationNumber, cIVXUnknown* outer) {
    cKJLock lock(mCacheLock);
    const cVXPersistResourceKey key(type, GetDefaultGroupID(), GetNewInstanceID(), 0);
    return GetNewResource(key, iid, out, creationNumber, outer);
}

uint32_t cVXPersistResourceManager::GetNewInstanceID() {
    cKJLock lock(mIdLock);
    return mNextInstanceID++;
}

uint32_t cVXPersistResourceManager::GetDefaultGroupID() {
    cKJLock lock(mIdLock);
    return mDefaultGroupID;
}

bool cVXPersistResourceManager::RegisterResource(const cVXPersistResourceKey& key,
                                                 cIVXPersistResource* resource) {
    if (resource == nullptr) {
        return false;
    }
    resource->SetKey(key);
    return RegisterResource(resource);
}

bool cVXPersistResourceManager::RegisterResource(cIVXPersistResource* resource) {
    if (resource == nullptr) {
        return false;
    }
    cKJLock lock(mCacheLock);
    const cVXPersistResourceKey key = resource->GetKey();
    if (HasRegisteredResource(key)) {
        return true;
    }
    return AddResourceToCache(key, resource);
}

bool cVXPersistResourceManager::UnregisterResource(const cVXPersistResourceKey& key) {
    cKJLock lock(mCacheLock);
    for (cIVXPersistCacheStrategy* strategy : mStrategies) {
        if (strategy->HasCachedResource(key)) {
            return strategy->UncacheResource(key);
        }
    }
    return false;
}

bool cVXPersistResourceManager::HasRegisteredResource(const cVXPersistResourceKey& key) {
    cKJLock lock(mCacheLock);
    for (cIVXPersistCacheStrategy* strategy : mStrategies) {
        if (strategy->HasCachedResource(key)) {
            return true;
        }
    }
    return false;
}

uint32_t cVXPersistResourceManager::GetResourceList(cVXPersistResourceKeyList* keys,
                                                    cIVXPersistResourceKeyFilter* filter) {
    cKJLock lock(mCacheLock);
    uint32_t count = 0;
    for (cIVXPersistCacheStrategy* strategy : mStrategies) {
        count += strategy->GetCachedResourceList(keys, filter);
    }
    return count;
}

uint32_t cVXPersistResourceManager::GetResourceListForType(cVXPersistResourceKeyList* keys, uint32_t type) {
    cKJAutoRefCount<cIVXPersistResourceKeyFilter> filter(new cVXPersistResourceKeyFilterByType(type));
    return GetResourceList(keys, filter);
}

bool cVXPersistResourceManager::CreateAndSerialize(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                                                   uint32_t creationNumber, cIVXUnknown* outer,
                                                   cIVXPersistDBSegment* segment) {
    cKJAutoRefCount<cIVXPersistResourceFactory> factory;
    if (!FindObjectFactory(key, factory.AsPPTypeParam())) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistDBSegment> source;
    if (segment != nullptr) {
        source = segment;
    } else if (!FindDBSegment(key, source.AsPPTypeParam())) {
        return false;
    }
    return ReadRecord(key, factory, source, iid, out, creationNumber, outer);
}

bool cVXPersistResourceManager::ReadRecord(const cVXPersistResourceKey& key,
                                           cIVXPersistResourceFactory* factory, cIVXPersistDBSegment* segment,
                                           uint32_t iid, void** out, uint32_t creationNumber,
                                           cIVXUnknown* outer) {
    cIVXPersistDBRecord* record = nullptr;
    if (!segment->OpenRecord(key, &record, cIVXPersistDBSegment::kAccessRead)) {
        if (record != nullptr) {
            segment->AbortRecord(record);
            record->Release();
        }
        return false;
    }
    cIVXPersistResource* resource = nullptr;
    if (!factory->CreateInstance(record, cIVXPersistResource::kIID, reinterpret_cast<void**>(&resource),
                                 creationNumber, outer)) {
        segment->AbortRecord(record);
        record->Release();
        return false;
    }
    // The resource carries the key asked for, not the one the segment stored.
    resource->SetKey(key);
    const bool answered = resource->QueryInterface(iid, out);
    segment->CloseRecord(record);
    resource->Release();
    record->Release();
    return answered;
}

bool cVXPersistResourceManager::Save(const cVXPersistResourceKey& key, cIVXPersistDBSegment* segment) {
    cIVXPersistResource* resource = nullptr;
    if (!GetResource(key, cIVXPersistResource::kIID, reinterpret_cast<void**>(&resource), 0, nullptr)) {
        return false;
    }
    const bool saved = SaveResource(resource, key, segment);
    resource->Release();
    return saved;
}

bool cVXPersistResourceManager::Save(const cVXPersistResourceKeyList& keys, cIVXPersistDBSegment* segment) {
    bool all = true;
    for (const cVXPersistResourceKey& key : keys) {
        all = Save(key, segment) && all;
    }
    return all;
}

bool cVXPersistResourceManager::SaveResource(cIVXPersistResource* resource, const cVXPersistResourceKey& key,
                                             cIVXPersistDBSegment* segment) {
    if (resource == nullptr || segment == nullptr) {
        return false;
    }
    const cVXPersistResourceKey ownKey = resource->GetKey();
    cIVXPersistDBRecord* record = nullptr;
    if (segment->TestForRecord(ownKey)) {
        if (segment->OpenRecord(ownKey, &record, cIVXPersistDBSegment::kAccessReadWrite) &&
            record != nullptr && !record->SetSize(0)) {
            // A record that keeps its old bytes would be written over only in part.
            segment->AbortRecord(record);
            record->Release();
            return false;
        }
    } else {
        segment->CreateNewRecord(key, &record);
    }
    if (record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistResourceFactory> factory;
    if (FindObjectFactory(resource, factory.AsPPTypeParam()) && factory->Write(resource, record) &&
        segment->CloseRecord(record)) {
        record->Release();
        return true;
    }
    segment->AbortRecord(record);
    record->Release();
    return false;
}
