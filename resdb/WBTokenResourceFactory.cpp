/*
 * Moves a resource's fields between the resource and a serial record, with a temporary token
 * record in between. Both directions first ask the resource for cIVXPersistTokenResource and fail
 * if it is null or lacks that interface. Reading takes the cookie from the record and opens the
 * token record with it; writing opens the token record in the chosen form, lets the resource fill
 * it, and finishes with Shutdown.
 */
#include "resdb/WBTokenResourceFactory.h"

#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistTokenRecord.h"

const uint32_t cWBTokenResourceFactory::kTokenTextV1 = cWBTokenRecord::kTokenTextV1;
const uint32_t cWBTokenResourceFactory::kTokenBinaryV1 = cWBTokenRecord::kTokenBinaryV1;
const uint32_t cWBTokenResourceFactory::kSerialText = 0x54585421;
const uint32_t cWBTokenResourceFactory::kSerialBinary = 0x42494E21;

bool cWBTokenResourceFactory::CreateInstance(uint32_t type, uint32_t iid, void** out) {
    cIVXCOM* com = VXCOM();
    return com != nullptr && com->GetClassObject(type, iid, out);
}

uint32_t cWBTokenResourceFactory::ReadCookie(cIVXPersistDBSerialRecord* record) {
    return cWBTokenRecord::ReadCookieFromSerialRecord(record);
}

bool cWBTokenResourceFactory::SerialRead(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) {
    cKJAutoRefCount<cIVXPersistTokenResource> tokenResource;
    if (resource == nullptr ||
        !resource->QueryInterface(cIVXPersistTokenResource::kIID, tokenResource.AsPPVoidParam())) {
        return false;
    }
    // The cookie is taken from the record first, because InitRead needs it to open the token
    // record.
    const uint32_t cookie = ReadCookie(record);
    if (cookie == 0) {
        return true;
    }
    cKJAutoRefCount<cWBTokenRecord> tokenRecord(new cWBTokenRecord());
    bool result = tokenRecord->InitRead(record, cookie);
    // The resource is touched only once the token record has opened, so a failed InitRead leaves
    // it unchanged.
    if (result) {
        result = tokenResource->ReadFromTokenRecord(tokenRecord);
    }
    return result;
}

bool cWBTokenResourceFactory::SerialWrite(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) {
    cKJAutoRefCount<cIVXPersistTokenResource> tokenResource;
    if (resource == nullptr ||
        !resource->QueryInterface(cIVXPersistTokenResource::kIID, tokenResource.AsPPVoidParam())) {
        return false;
    }
    cKJAutoRefCount<cWBTokenRecord> tokenRecord(new cWBTokenRecord());
    const bool opened = tokenResource->IsTextFormat() ? tokenRecord->InitWriteText(record)
                                                      : tokenRecord->InitWriteBinary(record);
    if (!opened) {
        return false;
    }
    // The result is kept instead of returned at once, so that Shutdown also runs after a failed
    // write.
    const bool written = tokenResource->WriteToTokenRecord(tokenRecord);
    // The record's bytes are produced here; their failure is the caller's to know as well.
    const bool stored = tokenRecord->Shutdown();
    return written && stored;
}
