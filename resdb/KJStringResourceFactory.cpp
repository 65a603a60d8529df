/*
 * Creates empty string resources and moves their text to and from a record. Reading and writing
 * first ask the resource for its cIVXString interface, so another kind of resource is refused
 * before the record is touched.
 */
#include "resdb/KJStringResourceFactory.h"

#include "framework/KJAutoRefCount.h"
#include "resdb/KJStringResource.h"
#include "resdb/VXPersistDB.h"

bool cKJStringResourceFactory::CreateInstance(uint32_t, uint32_t iid, void** out) {
    // The holder's reference ends on return, so an answered object lives on by the reference the
    // query took.
    cKJAutoRefCount<cIVXPersistResource> resource(new cKJStringResource());
    return resource->QueryInterface(iid, out);
}

bool cKJStringResourceFactory::SerialRead(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXString> text;
    if (!resource->QueryInterface(cIVXString::kIID, text.AsPPVoidParam())) {
        return false;
    }
    return record->GetFieldString(*text);
}

bool cKJStringResourceFactory::SerialWrite(cIVXPersistResource* resource, cIVXPersistDBSerialRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXString> text;
    if (!resource->QueryInterface(cIVXString::kIID, text.AsPPVoidParam())) {
        return false;
    }
    return record->SetFieldString(*text);
}
