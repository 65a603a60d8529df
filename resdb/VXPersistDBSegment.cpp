#include "resdb/VXPersistDBSegment.h"

#include "system/KJThreadSafeAdd.h"

cVXPersistDBSegment::cVXPersistDBSegment() = default;

cVXPersistDBSegment::~cVXPersistDBSegment() = default;

bool cVXPersistDBSegment::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXPersistDBSegment::kIID && iid != cIVXUnknown::kIID)) {
        return false;
    }
    *out = static_cast<cIVXPersistDBSegment*>(this);
    AddRef();
    return true;
}

uint32_t cVXPersistDBSegment::AddRef() {
    return KJThreadSafeAdd(mRefCount, 1);
}

uint32_t cVXPersistDBSegment::Release() {
    // The last reference may be dropped on another thread; decide on the atomic result alone.
    const uint32_t count = KJThreadSafeAdd(mRefCount, -1);
    if (count == 0) {
        // A count of 1 keeps references taken during destruction from reaching 0 a second time.
        mRefCount = 1;
        FinalRelease();
    }
    return count;
}

void cVXPersistDBSegment::FinalRelease() {
    delete this;
}

bool cVXPersistDBSegment::Shutdown() {
    mNamespace = nullptr;
    mSegmentCache = nullptr;
    return true;
}

bool cVXPersistDBSegment::Lock() {
    mLock.Lock();
    return true;
}

bool cVXPersistDBSegment::Unlock() {
    mLock.Unlock();
    return true;
}

void cVXPersistDBSegment::SetSegmentCache(cIVXPersistDBSegment* cacheSegment) {
    mSegmentCache = cacheSegment;
}

uint32_t cVXPersistDBSegment::GetRecordCount(cIVXPersistResourceKeyFilter* filter) {
    cKJLock lock(mLock);
    return DoGetRecordCount(filter);
}

uint32_t cVXPersistDBSegment::GetResourceKeyList(cVXPersistResourceKeyList* keys,
                                                 cIVXPersistResourceKeyFilter* filter) {
    cKJLock lock(mLock);
    return DoGetResourceKeyList(keys, filter);
}

bool cVXPersistDBSegment::TestForRecord(const cVXPersistResourceKey& key) {
    cKJLock lock(mLock);
    return DoTestForRecord(key);
}

uint32_t cVXPersistDBSegment::GetRecordSize(const cVXPersistResourceKey& key) {
    cKJLock lock(mLock);
    return DoGetRecordSize(key);
}

bool cVXPersistDBSegment::OpenRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record,
                                     int32_t accessFlags) {
    cKJLock lock(mLock);
    return DoOpenRecord(key, record, accessFlags);
}

bool cVXPersistDBSegment::CreateNewRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record) {
    cKJLock lock(mLock);
    return DoCreateNewRecord(key, record);
}

bool cVXPersistDBSegment::CloseRecord(cIVXPersistDBRecord* record) {
    cKJLock lock(mLock);
    return DoCloseRecord(record);
}

bool cVXPersistDBSegment::AbortRecord(cIVXPersistDBRecord* record) {
    cKJLock lock(mLock);
    return DoAbortRecord(record);
}

bool cVXPersistDBSegment::DeleteRecord(const cVXPersistResourceKey& key) {
    cKJLock lock(mLock);
    return DoDeleteRecord(key);
}

uint32_t cVXPersistDBSegment::ReadRecord(const cVXPersistResourceKey& key, void* buffer, uint32_t& size) {
    cKJLock lock(mLock);
    return DoReadRecord(key, buffer, size);
}

bool cVXPersistDBSegment::WriteRecord(const cVXPersistResourceKey& key, const void* buffer, uint32_t size) {
    cKJLock lock(mLock);
    return DoWriteRecord(key, buffer, size);
}

uint32_t cVXPersistDBSegment::GetSegmentChangeID() {
    cKJLock lock(mLock);
    return DoGetSegmentChangeID();
}

bool cVXPersistDBSegment::GetRecordChangeID(const cVXPersistResourceKey& key, uint32_t& changeId) {
    cKJLock lock(mLock);
    return DoGetRecordChangeID(key, changeId);
}

bool cVXPersistDBSegment::SetNamespace(cIVXPersistDBSegmentNamespace* keyNamespace) {
    cKJLock lock(mLock);
    return DoSetNamespace(keyNamespace);
}

bool cVXPersistDBSegment::GetNamespace(cIVXPersistDBSegmentNamespace** keyNamespace) {
    cKJLock lock(mLock);
    return DoGetNamespace(keyNamespace);
}

uint32_t cVXPersistDBSegment::DoGetSegmentChangeID() {
    return 0;
}

bool cVXPersistDBSegment::DoGetRecordChangeID(const cVXPersistResourceKey& key, uint32_t& changeId) {
    if (!DoTestForRecord(key)) {
        return false;
    }
    changeId = 0;
    return true;
}

bool cVXPersistDBSegment::DoSetNamespace(cIVXPersistDBSegmentNamespace* keyNamespace) {
    mNamespace = keyNamespace;
    return true;
}

bool cVXPersistDBSegment::DoGetNamespace(cIVXPersistDBSegmentNamespace** keyNamespace) {
    if (mNamespace == nullptr || keyNamespace == nullptr) {
        return false;
    }
    // A new reference: another thread may replace the namespace as soon as the lock is left.
    mNamespace->AddRef();
    *keyNamespace = mNamespace;
    return true;
}
