#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistDB.h"
#include "system/KJCriticalSection.h"

// The base of every segment kind.
//
// Reference counting: the count starts at 0 and changes atomically, so a segment may be shared between
// threads. The Release that brings it to 0 sets it to 1 and calls FinalRelease, which destroys the
// segment; references the destructor adds and drops on its own never destroy it a second time.
//
// Every public record operation (GetRecordCount to GetNamespace) enters the segment's recursive lock,
// calls the protected Do operation of the same name and leaves the lock; a segment kind implements the
// Do operations and may assume the lock is held while they run. Lock and Unlock hold the lock across
// several calls. SetSegmentCache takes no lock: segments are given their cache while being set up.
//
// Init, Open, AutoOpen, IsOpen, IsWritable, Close, Flush, GetPath, SetPath, GetSegmentID and
// SetSegmentID belong to each segment kind. A kind's Shutdown ends with the base's Shutdown, which drops
// the namespace and the segment cache; the destructor drops them too when Shutdown was not called.
class cVXPersistDBSegment : public cIVXPersistDBSegment {
public:
    cVXPersistDBSegment();
    cVXPersistDBSegment(const cVXPersistDBSegment&) = delete;
    cVXPersistDBSegment& operator=(const cVXPersistDBSegment&) = delete;

    // Answers cIVXPersistDBSegment::kIID and 1; segment kinds add their own interfaces.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // Releases the namespace and the segment cache; true.
    bool Shutdown() override;
    // Enter and leave the segment's lock; true.
    bool Lock() override;
    bool Unlock() override;
    void SetSegmentCache(cIVXPersistDBSegment* cacheSegment) override;

    uint32_t GetRecordCount(cIVXPersistResourceKeyFilter* filter) override;
    uint32_t GetResourceKeyList(cVXPersistResourceKeyList* keys,
                                cIVXPersistResourceKeyFilter* filter) override;
    bool TestForRecord(const cVXPersistResourceKey& key) override;
    uint32_t GetRecordSize(const cVXPersistResourceKey& key) override;
    bool OpenRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record,
                    int32_t accessFlags) override;
    bool CreateNewRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record) override;
    bool CloseRecord(cIVXPersistDBRecord* record) override;
    bool AbortRecord(cIVXPersistDBRecord* record) override;
    bool DeleteRecord(const cVXPersistResourceKey& key) override;
    uint32_t ReadRecord(const cVXPersistResourceKey& key, void* buffer, uint32_t& size) override;
    bool WriteRecord(const cVXPersistResourceKey& key, const void* buffer, uint32_t size) override;
    uint32_t GetSegmentChangeID() override;
    bool GetRecordChangeID(const cVXPersistResourceKey& key, uint32_t& changeId) override;
    bool SetNamespace(cIVXPersistDBSegmentNamespace* keyNamespace) override;
    // On success `*keyNamespace` holds a new reference; false, untouched, when the segment has none.
    bool GetNamespace(cIVXPersistDBSegmentNamespace** keyNamespace) override;

protected:
    virtual ~cVXPersistDBSegment();
    // Called once, by the Release that dropped the last reference: destroys the segment.
    virtual void FinalRelease();

    // The record operations of the segment kind, called under the segment's lock with the arguments of
    // the public operation of the same name.
    virtual bool DoTestForRecord(const cVXPersistResourceKey& key) = 0;
    virtual uint32_t DoGetRecordSize(const cVXPersistResourceKey& key) = 0;
    // On success `*record` holds one reference for the caller, and the record one to this segment.
    virtual bool DoOpenRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record,
                              int32_t accessFlags) = 0;
    virtual bool DoCreateNewRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record) = 0;
    virtual bool DoCloseRecord(cIVXPersistDBRecord* record) = 0;
    virtual bool DoAbortRecord(cIVXPersistDBRecord* record) = 0;
    virtual bool DoDeleteRecord(const cVXPersistResourceKey& key) = 0;
    virtual uint32_t DoReadRecord(const cVXPersistResourceKey& key, void* buffer, uint32_t& size) = 0;
    virtual bool DoWriteRecord(const cVXPersistResourceKey& key, const void* buffer, uint32_t size) = 0;
    virtual uint32_t DoGetRecordCount(cIVXPersistResourceKeyFilter* filter) = 0;
    virtual uint32_t DoGetResourceKeyList(cVXPersistResourceKeyList* keys,
                                          cIVXPersistResourceKeyFilter* filter) = 0;
    // 0: a segment that never changes.
    virtual uint32_t DoGetSegmentChangeID();
    // 0 for every key DoTestForRecord finds; false, with `changeId` untouched, for any other key.
    virtual bool DoGetRecordChangeID(const cVXPersistResourceKey& key, uint32_t& changeId);
    virtual bool DoSetNamespace(cIVXPersistDBSegmentNamespace* keyNamespace);
    virtual bool DoGetNamespace(cIVXPersistDBSegmentNamespace** keyNamespace);

    // Borrowed: valid while the segment holds them (until Shutdown or the next setter).
    cIVXPersistDBSegment* GetSegmentCache() const { return mSegmentCache; }
    cIVXPersistDBSegmentNamespace* GetKeyNamespace() const { return mNamespace; }
    cKJCriticalSection& GetSegmentLock() { return mLock; }

private:
    volatile uint32_t mRefCount = 0;
    cKJCriticalSection mLock;
    cKJAutoRefCount<cIVXPersistDBSegment> mSegmentCache;
    cKJAutoRefCount<cIVXPersistDBSegmentNamespace> mNamespace;
};
