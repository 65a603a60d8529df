#include "resdb/VXPersistResourceFactory.h"

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistDB.h"

bool cVXPersistResourceFactory::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXPersistResourceFactory::kIID && iid != cIVXUnknown::kIID)) {
        return false;
    }
    *out = static_cast<cIVXPersistResourceFactory*>(this);
    AddRef();
    return true;
}

uint32_t cVXPersistResourceFactory::AddRef() {
    cKJLock lock(mLock);
    return ++mRefCount;
}

uint32_t cVXPersistResourceFactory::Release() {
    {
        cKJLock lock(mLock);
        if (mRefCount >= 2) {
            return --mRefCount;
        }
    }
    // The lock is a member, so it is left before the factory destroys itself.
    delete this;
    return 0;
}

bool cVXPersistResourceFactory::CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t,
                                               cIVXUnknown*) {
    return CreateInstance(type, iid, out);
}

bool cVXPersistResourceFactory::CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out,
                                               uint32_t creationNumber, cIVXUnknown* outer) {
    if (record == nullptr || out == nullptr) {
        return false;
    }
    cKJLock lock(mLock);
    const cVXPersistResourceKey key = record->GetKey();
    cKJAutoRefCount<cIVXPersistResource> resource;
    const bool created = (creationNumber != 0 || outer != nullptr)
                             ? CreateInstance(key.type, cIVXPersistResource::kIID, resource.AsPPVoidParam(),
                                              creationNumber, outer)
                             : CreateInstance(key.type, cIVXPersistResource::kIID, resource.AsPPVoidParam());
    if (!created) {
        return false;
    }
    resource->SetKey(key);
    if (!Read(resource, record)) {
        return false;
    }
    return resource->QueryInterface(iid, out);
}

bool cVXPersistResourceFactory::CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out) {
    return CreateInstance(record, iid, out, 0, nullptr);
}

bool cVXPersistResourceFactory::Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    cKJLock lock(mLock);
    cKJAutoRefCount<cIVXPersistDBSerialRecord> serial;
    if (!record->QueryInterface(cIVXPersistDBSerialRecord::kIID, serial.AsPPVoidParam())) {
        return false;
    }
    return SerialRead(resource, serial);
}

bool cVXPersistResourceFactory::Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    cKJLock lock(mLock);
    cKJAutoRefCount<cIVXPersistDBSerialRecord> serial;
    if (!record->QueryInterface(cIVXPersistDBSerialRecord::kIID, serial.AsPPVoidParam())) {
        return false;
    }
    return SerialWrite(resource, serial);
}
