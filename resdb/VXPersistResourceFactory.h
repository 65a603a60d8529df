#pragma once

#include <cstdint>

#include "resdb/VXPersistResource.h"
#include "system/KJCriticalSection.h"

class cIVXPersistDBSerialRecord;

// The base of every resource factory kind. A kind supplies the three-argument CreateInstance with a
// type, SerialRead and SerialWrite (or overrides Read and Write when it reads the plain record).
//
// The count starts at 0 and changes under the factory's recursive lock; Release destroys the factory
// when it finds the count below 2 and returns 0. AddRef, Release, Read, Write and the record-based
// CreateInstance run under that lock, so one factory may serve several threads.
//
// Out pointers hold a new reference for the caller on success and are left untouched on failure.
class cVXPersistResourceFactory : public cIVXPersistResourceFactory {
public:
    cVXPersistResourceFactory() = default;
    virtual ~cVXPersistResourceFactory() = default;
    cVXPersistResourceFactory(const cVXPersistResourceFactory&) = delete;
    cVXPersistResourceFactory& operator=(const cVXPersistResourceFactory&) = delete;

    // Answers cIVXPersistResourceFactory::kIID and 1.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    uint32_t Release() override;

    // Ignores the creation number and the outer object and calls the three-argument form; a kind that
    // uses them overrides this form.
    bool CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t creationNumber,
                        cIVXUnknown* outer) override;
    // Creates a resource of the record's key type, gives it the record's key and reads it from the record.
    // False when the resource cannot be made, read or does not answer `iid`; no resource is left behind.
    bool CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out, uint32_t creationNumber,
                        cIVXUnknown* outer) override;
    // Through SerialRead and SerialWrite when the record answers cIVXPersistDBSerialRecord; false when it
    // does not.
    bool Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;
    bool Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) override;

    // A new resource of the kind (count 1, the caller's) answering `iid`.
    virtual bool CreateInstance(uint32_t type, uint32_t iid, void** out) = 0;
    // The record-based form with creation number 0 and no outer object.
    virtual bool CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out);
    virtual bool SerialRead(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) = 0;
    // The resource is not changed.
    virtual bool SerialWrite(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) = 0;

protected:
    // Held by AddRef, Release, Read, Write and the record-based CreateInstance; kinds that override Read
    // or Write take it themselves.
    cKJCriticalSection& GetLock() { return mLock; }

private:
    uint32_t mRefCount = 0;
    cKJCriticalSection mLock;
};
