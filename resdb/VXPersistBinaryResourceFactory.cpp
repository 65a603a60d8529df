/*
 * Creates binary resources and copies their bytes between resource and record as one untyped
 * block. Read and Write hold the factory's lock while they work and reach the bytes through the
 * binary interface, so a resource of another kind is turned away before its record is touched.
 */
#include "resdb/VXPersistBinaryResourceFactory.h"

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistBinaryResource.h"
#include "resdb/VXPersistDB.h"
#include "system/KJFastAlloc.h"

bool cVXPersistBinaryResourceFactory::CreateInstance(uint32_t, uint32_t iid, void** out) {
    // The holder's reference keeps the new object alive during the query. If the id is refused,
    // dropping that reference deletes the object.
    cKJAutoRefCount<cIVXPersistResource> resource(new cVXPersistBinaryResource());
    return resource->QueryInterface(iid, out);
}

bool cVXPersistBinaryResourceFactory::Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    cKJLock lock(GetLock());
    cKJAutoRefCount<cIVXPersistBinaryResource> binary;
    if (!resource->QueryInterface(cIVXPersistBinaryResource::kIID, binary.AsPPVoidParam())) {
        return false;
    }
    const uint32_t size = record->GetSize();
    if (size == 0) {
        return binary->SetData(nullptr, 0);
    }
    // The size comes from the stored record, so an allocation that fails is bad input, not a bug.
    void* bytes = KJFastMalloc(size);
    if (bytes == nullptr) {
        return false;
    }
    // Reading into a temporary block first means a failed record read leaves the resource's old
    // bytes in place. SetData makes its own copy, so the block is freed either way.
    const bool result = record->GetFieldVoid(bytes, size) && binary->SetData(bytes, size);
    KJFastFree(bytes);
    return result;
}

bool cVXPersistBinaryResourceFactory::Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    cKJLock lock(GetLock());
    cKJAutoRefCount<cIVXPersistBinaryResource> binary;
    if (!resource->QueryInterface(cIVXPersistBinaryResource::kIID, binary.AsPPVoidParam())) {
        return false;
    }
    // Borrowed from the resource, so binary must stay referenced until the record has taken the
    // bytes.
    const uint8_t* data = binary->GetData();
    const uint32_t length = binary->GetDataLength();
    if (data == nullptr || length == 0) {
        return true;
    }
    return record->SetFieldVoid(data, length);
}

bool cVXPersistBinaryResourceFactory::SerialRead(cIVXPersistResource*, cIVXPersistDBSerialRecord*) {
    return false;
}

bool cVXPersistBinaryResourceFactory::SerialWrite(cIVXPersistResource*, cIVXPersistDBSerialRecord*) {
    return false;
}
