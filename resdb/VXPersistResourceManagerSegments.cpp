/*
 * Keeps the registration side of the resource manager: factories by type, segments in search
 * order, cache strategies, and the service start and shutdown. A type leads to a class id and the
 * class id to a factory, while a key is looked up by asking the segments from the front until one
 * holds it. Each container owns a reference on what it stores, and the matching lock guards both
 * the container and that reference. Most segment and strategy calls run under their lock, which is
 * recursive, so a call back into the manager on the same thread does not block. Shutdown gives up
 * the strategies first, then the factories, then the segments.
 */
#include <algorithm>

#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistResourceKeyFilter.h"
#include "resdb/VXPersistResourceManager.h"

// Adds one factory entry and one type entry per call, without looking for duplicates. Registering
// types 1 and 2 for class id 7 with the same factory leaves two entries under 7, each with its own
// reference.
bool cVXPersistResourceManager::RegisterObjectFactory(uint32_t clsid, uint32_t type,
                                                      cIVXPersistResourceFactory* factory) {
    cIVXPersistResourceFactory* held = factory;
    if (held != nullptr) {
        // The map needs a reference of its own here; a factory made by the registry below arrives
        // with one, which the map takes over.
        held->AddRef();
    } else {
        cIVXCOM* registry = VXCOM();
        void* created = nullptr;
        if (registry == nullptr ||
            !registry->GetClassObject(clsid, cIVXPersistResourceFactory::kIID, &created) ||
            created == nullptr) {
            return false;
        }
        held = static_cast<cIVXPersistResourceFactory*>(created);
    }
    cKJLock lock(mFactoryLock);
    mFactories.emplace(clsid, held);
    mTypes.emplace(type, clsid);
    return true;
}

// Collects the factories under the lock but releases them after it, because a last release can run
// the factory's own teardown code. As the type entries stay, registering the class id again makes
// those types resolve again.
bool cVXPersistResourceManager::UnregisterObjectFactory(uint32_t clsid) {
    std::vector<cIVXPersistResourceFactory*> removed;
    {
        cKJLock lock(mFactoryLock);
        auto [first, last] = mFactories.equal_range(clsid);
        for (auto entry = first; entry != last; ++entry) {
            removed.push_back(entry->second);
        }
        mFactories.erase(first, last);
    }
    for (cIVXPersistResourceFactory* factory : removed) {
        factory->Release();
    }
    return !removed.empty();
}

// Resolves in two steps, type to class id and class id to factory. A type whose class id has no
// factory left fails in the second step.
bool cVXPersistResourceManager::FindObjectFactory(uint32_t type, cIVXPersistResourceFactory** factory) {
    cKJLock lock(mFactoryLock);
    auto typeEntry = mTypes.find(type);
    if (typeEntry == mTypes.end() || factory == nullptr) {
        return false;
    }
    auto found = mFactories.find(typeEntry->second);
    if (found == mFactories.end()) {
        return false;
    }
    // The reference is taken while the lock is still held, so another thread cannot unregister and
    // free the factory before the caller owns it.
    found->second->AddRef();
    *factory = found->second;
    return true;
}

bool cVXPersistResourceManager::FindObjectFactory(const cVXPersistResourceKey& key,
                                                  cIVXPersistResourceFactory** factory) {
    return FindObjectFactory(key.type, factory);
}

bool cVXPersistResourceManager::FindObjectFactory(cIVXPersistResource* resource,
                                                  cIVXPersistResourceFactory** factory) {
    return resource != nullptr && FindObjectFactory(resource->GetType(), factory);
}

uint32_t cVXPersistResourceManager::GetFactoryCount() {
    cKJLock lock(mFactoryLock);
    return static_cast<uint32_t>(mFactories.size());
}

cIVXPersistResourceFactory* cVXPersistResourceManager::GetFactoryByIndex(uint32_t index) {
    cKJLock lock(mFactoryLock);
    if (index >= mFactories.size()) {
        return nullptr;
    }
    // Walks the map from its start, so the cost grows with the index. The same index can name
    // another factory once one with a lower class id is added or removed.
    return std::next(mFactories.begin(), index)->second;
}

bool cVXPersistResourceManager::TestForKey(const cVXPersistResourceKey& key) {
    cKJLock lock(mSegmentLock);
    for (cIVXPersistDBSegment* segment : mSegments) {
        if (segment->TestForRecord(key)) {
            return true;
        }
    }
    return false;
}

// Sums what each segment reports, with no merging: segments with 3 and 2 keys that share one key
// give 5.
uint32_t cVXPersistResourceManager::GetAvailableResourceList(cVXPersistResourceKeyList* keys,
                                                             cIVXPersistResourceKeyFilter* filter) {
    cKJLock lock(mSegmentLock);
    uint32_t count = 0;
    for (cIVXPersistDBSegment* segment : mSegments) {
        count += segment->GetResourceKeyList(keys, filter);
    }
    return count;
}

uint32_t cVXPersistResourceManager::GetAvailableResourceListForType(cVXPersistResourceKeyList* keys,
                                                                    uint32_t type) {
    cKJAutoRefCount<cIVXPersistResourceKeyFilter> filter(new cVXPersistResourceKeyFilterByType(type));
    return GetAvailableResourceList(keys, filter);
}

bool cVXPersistResourceManager::RegisterDBSegment(cIVXPersistDBSegment* segment) {
    return RegisterDBSegmentFront(segment);
}

// With segments A, B, C registered, registering C here gives C, A, B, so C is now asked first for
// every key.
bool cVXPersistResourceManager::RegisterDBSegmentFront(cIVXPersistDBSegment* segment) {
    if (segment == nullptr) {
        return false;
    }
    cKJLock lock(mSegmentLock);
    // Must come before the unregistering, which drops the list's old reference; if that were the
    // last one, the segment would be destroyed before it is put back.
    segment->AddRef();
    // A segment registered before moves instead of appearing twice.
    UnregisterDBSegment(segment);
    mSegments.push_front(segment);
    return true;
}

bool cVXPersistResourceManager::RegisterDBSegmentBack(cIVXPersistDBSegment* segment) {
    if (segment == nullptr) {
        return false;
    }
    cKJLock lock(mSegmentLock);
    segment->AddRef();
    // The result is ignored because a segment not registered before is the normal case.
    UnregisterDBSegment(segment);
    mSegments.push_back(segment);
    return true;
}

// Compares pointers, not segment ids. Only the list's reference is dropped; the segment is neither
// flushed nor closed.
bool cVXPersistResourceManager::UnregisterDBSegment(cIVXPersistDBSegment* segment) {
    cKJLock lock(mSegmentLock);
    auto found = std::find(mSegments.begin(), mSegments.end(), segment);
    if (found == mSegments.end()) {
        return false;
    }
    mSegments.erase(found);
    segment->Release();
    return true;
}

bool cVXPersistResourceManager::TestDBSegment(cIVXPersistDBSegment* segment) {
    cKJLock lock(mSegmentLock);
    return std::find(mSegments.begin(), mSegments.end(), segment) != mSegments.end();
}

bool cVXPersistResourceManager::FlushAllSegments() {
    cKJLock lock(mSegmentLock);
    bool all = true;
    for (cIVXPersistDBSegment* segment : mSegments) {
        // Flush stands on the left so that it still runs after an earlier segment has failed; the
        // other way round, the && would skip it.
        all = segment->Flush() && all;
    }
    return all;
}

bool cVXPersistResourceManager::FindDBSegment(const cVXPersistResourceKey& key,
                                              cIVXPersistDBSegment** segment) {
    if (segment == nullptr) {
        return false;
    }
    *segment = nullptr;
    cKJLock lock(mSegmentLock);
    for (cIVXPersistDBSegment* candidate : mSegments) {
        // The first match from the front wins, so a segment in front hides the same key in those
        // behind it.
        if (candidate->TestForRecord(key)) {
            candidate->AddRef();
            *segment = candidate;
            return true;
        }
    }
    return false;
}

// If two segments have the same id, the one nearer the front is returned.
bool cVXPersistResourceManager::FindDBSegment(uint32_t segmentId, cIVXPersistDBSegment** segment) {
    if (segment == nullptr) {
        return false;
    }
    *segment = nullptr;
    cKJLock lock(mSegmentLock);
    for (cIVXPersistDBSegment* candidate : mSegments) {
        if (candidate->GetSegmentID() == segmentId) {
            candidate->AddRef();
            *segment = candidate;
            return true;
        }
    }
    return false;
}

uint32_t cVXPersistResourceManager::GetSegmentCount() {
    cKJLock lock(mSegmentLock);
    return static_cast<uint32_t>(mSegments.size());
}

cIVXPersistDBSegment* cVXPersistResourceManager::GetSegmentByIndex(uint32_t index) {
    cKJLock lock(mSegmentLock);
    return index < mSegments.size() ? mSegments[index] : nullptr;
}

// The caller must hold the segment lock and must release every entry of the copy. The references
// keep the segments alive even if they are unregistered meanwhile.
std::deque<cIVXPersistDBSegment*> cVXPersistResourceManager::CopySegmentsLocked() {
    std::deque<cIVXPersistDBSegment*> copy(mSegments);
    for (cIVXPersistDBSegment* segment : copy) {
        segment->AddRef();
    }
    return copy;
}

uint32_t cVXPersistResourceManager::EnumerateDBSegments(cIVXPersistDBSegment** segments, uint32_t& count) {
    // Under the lock: another thread may register or unregister segments meanwhile.
    cKJLock lock(mSegmentLock);
    const auto total = static_cast<uint32_t>(mSegments.size());
    // Without an array or capacity this only asks for the total, and the count is left as it was.
    if (segments == nullptr || count == 0) {
        return total;
    }
    uint32_t filled = 0;
    for (cIVXPersistDBSegment* segment : mSegments) {
        if (filled == count) {
            break;
        }
        segment->AddRef();
        segments[filled++] = segment;
    }
    // With 3 segments, a capacity of 2 returns 3 and sets the count to 2, while a capacity of 5
    // sets it to 3.
    count = filled;
    return total;
}

void cVXPersistResourceManager::EnumerateDBSegments(SegmentCallback callback, void* context) {
    if (callback == nullptr) {
        return;
    }
    std::deque<cIVXPersistDBSegment*> segments;
    {
        cKJLock lock(mSegmentLock);
        segments = CopySegmentsLocked();
    }
    bool going = true;
    for (cIVXPersistDBSegment* segment : segments) {
        // Once the callback returns false it is not called again, but the loop goes on so that the
        // remaining copied references are released.
        going = going && callback(segment, context);
        segment->Release();
    }
}

// Opens the record in the first segment that holds the key and tries no other if that fails. The
// segment lock is free again by then; the local reference keeps the segment alive during the call.
bool cVXPersistResourceManager::OpenDBRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record,
                                             bool forWriting) {
    cKJAutoRefCount<cIVXPersistDBSegment> segment;
    if (!FindDBSegment(key, segment.AsPPTypeParam())) {
        return false;
    }
    return segment->OpenRecord(
        key, record, forWriting ? cIVXPersistDBSegment::kAccessReadWrite : cIVXPersistDBSegment::kAccessRead);
}

bool cVXPersistResourceManager::CloseDBRecord(const cVXPersistResourceKey&, cIVXPersistDBRecord*& record) {
    if (record == nullptr) {
        return false;
    }
    // The reference is given up and the pointer cleared even when closing fails, so the caller
    // cannot retry with the same record.
    const bool closed = record->Close();
    record->Release();
    record = nullptr;
    return closed;
}

bool cVXPersistResourceManager::AddCacheStrategy(cIVXPersistCacheStrategy* strategy) {
    cKJLock lock(mCacheLock);
    if (strategy == nullptr ||
        std::find(mStrategies.begin(), mStrategies.end(), strategy) != mStrategies.end()) {
        return false;
    }
    strategy->AddRef();
    mStrategies.push_front(strategy);
    return true;
}

bool cVXPersistResourceManager::RemoveCacheStrategy(cIVXPersistCacheStrategy* strategy) {
    cKJLock lock(mCacheLock);
    auto found = std::find(mStrategies.begin(), mStrategies.end(), strategy);
    if (found == mStrategies.end()) {
        return false;
    }
    mStrategies.erase(found);
    strategy->Release();
    return true;
}

// True as soon as one strategy is active, and false when there are none.
bool cVXPersistResourceManager::IsGarbageCollectionActive() {
    cKJLock lock(mCacheLock);
    for (cIVXPersistCacheStrategy* strategy : mStrategies) {
        if (strategy->IsGarbageCollectionActive()) {
            return true;
        }
    }
    return false;
}

void cVXPersistResourceManager::SetGarbageCollectionActive(bool active) {
    cKJLock lock(mCacheLock);
    for (cIVXPersistCacheStrategy* strategy : mStrategies) {
        strategy->SetGarbageCollectionActive(active);
    }
}

bool cVXPersistResourceManager::ForceGarbageCollection() {
    cKJLock lock(mCacheLock);
    bool any = false;
    for (cIVXPersistCacheStrategy* strategy : mStrategies) {
        // The call stands on the left so that every strategy collects, even after one has already
        // reported true.
        any = strategy->ForceGarbageCollection() || any;
    }
    return any;
}

void cVXPersistResourceManager::SetSegmentCacheSegment(cIVXPersistDBSegment* segment) {
    cKJLock lock(mSegmentLock);
    if (segment == mSegmentCacheSegment) {
        return;
    }
    if (segment != nullptr) {
        // The new segment is referenced and stored before the old one is released, so the field
        // never points at a segment whose reference is gone.
        segment->AddRef();
    }
    cIVXPersistDBSegment* old = mSegmentCacheSegment;
    mSegmentCacheSegment = segment;
    if (old != nullptr) {
        old->Release();
    }
}

cIVXPersistDBSegment* cVXPersistResourceManager::GetSegmentCacheSegment() {
    cKJLock lock(mSegmentLock);
    return mSegmentCacheSegment;
}

void cVXPersistResourceManager::CommitSegmentCache() {
    cKJLock lock(mSegmentLock);
    if (mSegmentCacheSegment != nullptr) {
        mSegmentCacheSegment->Flush();
    }
}

bool cVXPersistResourceManager::Init() {
    return true;
}

bool cVXPersistResourceManager::OnIdle(uint32_t idleCall) {
    cKJLock lock(mCacheLock);
    bool any = false;
    for (cIVXPersistCacheStrategy* strategy : mStrategies) {
        // Each strategy gets its idle call whatever the earlier ones returned.
        any = strategy->OnIdle(idleCall) || any;
    }
    return any;
}

bool cVXPersistResourceManager::Shutdown() {
    {
        cKJLock lock(mCacheLock);
        // All strategies are shut down while all are still listed and referenced; only then does
        // the second loop release them.
        for (cIVXPersistCacheStrategy* strategy : mStrategies) {
            strategy->Shutdown();
        }
        while (!mStrategies.empty()) {
            cIVXPersistCacheStrategy* strategy = mStrategies.front();
            mStrategies.pop_front();
            strategy->Release();
        }
    }
    {
        cKJLock lock(mFactoryLock);
        for (auto& [clsid, factory] : mFactories) {
            factory->Release();
        }
        mFactories.clear();
    }
    cKJLock lock(mSegmentLock);
    while (!mSegments.empty()) {
        cIVXPersistDBSegment* segment = mSegments.front();
        // Taken off the list before it is closed, so a segment that unregisters itself while
        // closing is not found and its reference is not released twice.
        mSegments.pop_front();
        segment->Close();
        segment->Shutdown();
        segment->Release();
    }
    // Comes after the registered segments, so they can still reach the cache segment while they
    // close. The field is cleared first, so calls made during its own closing get null.
    if (mSegmentCacheSegment != nullptr) {
        cIVXPersistDBSegment* cache = mSegmentCacheSegment;
        mSegmentCacheSegment = nullptr;
        cache->Flush();
        cache->Close();
        cache->Shutdown();
        cache->Release();
    }
    return true;
}
