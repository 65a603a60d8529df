/*
 * Prepares segments on a background thread, creates and shuts down the preloading service, and
 * keeps attribute values in records of a cache segment. An attribute's record is read into memory
 * on the first look-up, entries are matched against the change id of their resource, and a flush
 * writes the changed caches back. The map of caches and its dirty flag are shared state: look-up,
 * store and flush each take the segment lock before the cache lock.
 */
#include "family/persist/QVPersistSystemService.h"

#include "family/persist/QVPersistAttributeCache.h"
#include "family/persist/QVPersistSpeculativeLoader.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistDB.h"
#include "system/KJCriticalSection.h"
#include "system/KJThread.h"

// Background opening, the speculative loader's entry points and the attribute caches.

namespace {

constexpr const char* kBackgroundThreadName = "cQVPersistSystem_OpenResourcesInBackground";
constexpr uint32_t kBackgroundThreadPriority = 2;
constexpr uint32_t kAllScanClasses = 0xFFFF00FF;

// One record per attribute: only the attribute number varies in the key, so loading and flushing
// reach the same record.
cVXPersistResourceKey AttributeCacheKey(uint32_t attribute) {
    return cVXPersistResourceKey(cQVPersistAttributeCache::kRecordType, 0, attribute, 0);
}

} // namespace

// Does nothing when the thread is already valid. The thread receives a bare pointer to this
// system, so the system must outlive it; WaitForOpenResources is the way to join it.
bool cQVPersistSystem::OpenResourcesInBackground() {
    if (mBackgroundThread != nullptr && mBackgroundThread->IsValid()) {
        return true;
    }
    if (mBackgroundThread == nullptr) {
        mBackgroundThread = std::make_unique<cKJThread>();
        mBackgroundThread->SetThreadName(kBackgroundThreadName);
        mBackgroundThread->SetPriority(kBackgroundThreadPriority);
    }
    return mBackgroundThread->Begin(ForceOpenResources, this);
}

// Returns 0 at once when there is no valid thread. Don't call it while holding the segment lock:
// the thread takes that lock to list the segments, and the two would wait for each other.
uint32_t cQVPersistSystem::WaitForOpenResources() {
    if (mBackgroundThread != nullptr && mBackgroundThread->IsValid()) {
        return uint32_t(mBackgroundThread->Join(0xFFFFFFFF));
    }
    return 0;
}

uint32_t cQVPersistSystem::ForceOpenResources(void* context) {
    auto* system = static_cast<cQVPersistSystem*>(context);
    // The stop directories must be registered before BuildGroupMap runs, or that scan could not
    // take them into account.
    system->AddBuildGroupMapRecurseStopDir(kDirType2, "Characters");
    system->AddBuildGroupMapRecurseStopDir(kDirType2, "LotCatalog");
    system->AddBuildGroupMapRecurseStopDir(kDirType2, "Lots");
    system->BuildGroupMap(kAllScanClasses);
    // The list is copied under the lock into counted pointers, so the slow pass below can run with
    // the lock released.
    std::vector<cKJAutoRefCount<cIVXPersistDBSegment>> segments;
    {
        cKJLock lock(system->GetSegmentLock());
        const uint32_t count = system->GetSegmentCount();
        for (uint32_t i = 0; i < count; ++i) {
            segments.emplace_back(system->GetSegmentByIndex(i));
        }
    }
    for (cIVXPersistDBSegment* segment : segments) {
        if (segment != nullptr) {
            // The count is discarded; the call is made for the work a segment does to answer it.
            segment->GetRecordCount(nullptr);
        }
    }
    return 0;
}

void cQVPersistSystem::StartSpeculativeLoader() {
    mLoader = nullptr;
    cIVXCOM* com = VXCOM();
    if (com == nullptr || !com->GetClassObject(cQVPersistSpeculativeLoader::kCLSID,
                                               cIQVPersistSpeculativeLoader::kIID, mLoader.AsPPVoidParam())) {
        return;
    }
    // The loader is ours: it works with this system without holding it.
    static_cast<cQVPersistSpeculativeLoader*>(static_cast<cIQVPersistSpeculativeLoader*>(mLoader))
        ->SetServices(static_cast<cIVXPersistResourceManager*>(this), static_cast<cIQVPersistSystem*>(this));
    // A loader that fails to start is dropped, so mLoader is left null and its users have to test
    // for that.
    if (!mLoader->Init()) {
        mLoader = nullptr;
    }
}

void cQVPersistSystem::StopSpeculativeLoader() {
    if (mLoader != nullptr) {
        // Shutdown precedes the release because another holder could keep the loader alive, and it
        // only borrows its pointers to this system.
        mLoader->Shutdown();
        mLoader = nullptr;
    }
}

// Takes no lock itself, so the caller must hold both. The result is borrowed from the map, and
// null means no cache segment or no record; that outcome isn't remembered, so the next call tries
// the record again.
cQVPersistAttributeCache* cQVPersistSystem::LoadAttributeCache(uint32_t attribute) {
    auto found = mAttributeCaches.find(attribute);
    if (found != mAttributeCaches.end()) {
        return found->second.get();
    }
    cIVXPersistDBSegment* cacheSegment = GetSegmentCacheSegmentLocked();
    cIVXPersistDBRecord* record = nullptr;
    if (cacheSegment == nullptr ||
        !cacheSegment->OpenRecord(AttributeCacheKey(attribute), &record, cIVXPersistDBSegment::kAccessRead) ||
        record == nullptr) {
        return nullptr;
    }
    auto cache = std::make_unique<cQVPersistAttributeCache>();
    cKJAutoRefCount<cIVXPersistDBSerialRecord> serial;
    if (!record->QueryInterface(cIVXPersistDBSerialRecord::kIID, serial.AsPPVoidParam()) ||
        !cache->Read(*serial)) {
        // An unreadable cache counts as empty and is written again at the next flush.
        cache->Clear();
        // Both flags are needed: the flush returns early on the system's flag, then skips each
        // cache whose own flag is clear.
        cache->SetDirty(true);
        mAttributeCachesDirty = true;
    }
    // The serial interface is let go before the record is closed, and the reference from
    // OpenRecord last.
    serial = nullptr;
    record->Close();
    record->Release();
    cQVPersistAttributeCache* loaded = cache.get();
    mAttributeCaches[attribute] = std::move(cache);
    return loaded;
}

bool cQVPersistSystem::GetCachedAttribute(uint32_t attribute, const cVXPersistResourceKey& key,
                                          cIVXVariant** value) {
    // The segment lock first, as wherever both are held. Both are held for the whole look-up, so the change
    // id and the entry compared with it are of one moment.
    cKJLock segments(GetSegmentLock());
    cKJLock lock(GetCacheLock());
    if (GetSegmentCacheSegmentLocked() == nullptr) {
        return false;
    }
    uint32_t changeId = 0;
    // A change id of 0 counts as none, since an entry could not be checked against it.
    const bool current = FindRecordChangeID(key, changeId) && changeId != 0;
    cQVPersistAttributeCache* cache = LoadAttributeCache(attribute);
    if (cache == nullptr) {
        return false;
    }
    // Without a usable id the entry can't be verified, so it is deleted instead of being served.
    if (!current) {
        cache->DeleteAttribute(key);
        return false;
    }
    const bool found = cache->GetAttribute(key, changeId, value);
    // A failed look-up can leave the cache changed, so its flag is passed up for the next flush to
    // notice.
    if (!found && cache->IsDirty()) {
        mAttributeCachesDirty = true;
    }
    return found;
}

bool cQVPersistSystem::SetCachedAttribute(uint32_t attribute, const cVXPersistResourceKey& key,
                                          const cIVXVariant& value) {
    cKJLock segments(GetSegmentLock());
    cKJLock lock(GetCacheLock());
    uint32_t changeId = 0;
    // Tested before the map is touched, so a refused value leaves no empty slot behind.
    if (GetSegmentCacheSegmentLocked() == nullptr || !FindRecordChangeID(key, changeId) || changeId == 0) {
        return false;
    }
    // Indexing inserts a null pointer for a new attribute. It must be filled at once, because the
    // flush dereferences every slot unchecked.
    std::unique_ptr<cQVPersistAttributeCache>& cache = mAttributeCaches[attribute];
    if (cache == nullptr) {
        cache = std::make_unique<cQVPersistAttributeCache>();
    }
    cache->SetAttribute(key, changeId, value);
    mAttributeCachesDirty = true;
    return true;
}

void cQVPersistSystem::FlushAttributeCaches() {
    cKJLock segments(GetSegmentLock());
    cKJLock lock(GetCacheLock());
    cIVXPersistDBSegment* cacheSegment = GetSegmentCacheSegmentLocked();
    // With no cache segment the dirty flag stays set, so a later flush can still write.
    if (!mAttributeCachesDirty || cacheSegment == nullptr) {
        return;
    }
    for (auto& [attribute, cache] : mAttributeCaches) {
        if (!cache->IsDirty()) {
            continue;
        }
        cIVXPersistDBRecord* record = nullptr;
        const cVXPersistResourceKey key = AttributeCacheKey(attribute);
        // An existing record is reused; a new one is created only when opening fails.
        if ((cacheSegment->OpenRecord(key, &record, cIVXPersistDBSegment::kAccessWrite) ||
             cacheSegment->CreateNewRecord(key, &record)) &&
            record != nullptr) {
            cKJAutoRefCount<cIVXPersistDBSerialRecord> serial;
            if (record->QueryInterface(cIVXPersistDBSerialRecord::kIID, serial.AsPPVoidParam()) &&
                cache->Write(*serial)) {
                // Cuts off what a longer earlier version left behind: if the old record had 400
                // bytes and this write ends at 250, the last 150 would otherwise remain.
                record->SetSize(record->GetPosition());
                serial = nullptr;
                record->Close();
            } else {
                serial = nullptr;
                // A partly written record is aborted, not closed like a finished one.
                record->Abort();
            }
            record->Release();
        }
        cache->SetDirty(false);
    }
    mAttributeCachesDirty = false;
}
