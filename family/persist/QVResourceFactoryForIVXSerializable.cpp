/*
 * Makes resources through the framework's class registry and moves their contents between objects
 * and database records. The resource type doubles as the class id, so one factory serves every
 * type whose class is registered. Creating from a record makes the object, gets the requested
 * interface and then fills the object through Read. Read and Write pair the resource's
 * serializable interface with the record's stream interface and leave the data format to the
 * object.
 */
#include "family/persist/QVResourceFactoryForIVXSerializable.h"

#include <new>

#include "files/VXStream.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistDB.h"

bool cQVResourceFactoryForIVXSerializable::QueryInterface(uint32_t iid, void** out) {
    // Both accepted ids yield the same base pointer with one added reference; for another id `out`
    // is left untouched.
    if (iid != cIVXUnknown::kIID && iid != cIVXPersistResourceFactory::kIID) {
        return false;
    }
    *out = static_cast<cIVXPersistResourceFactory*>(this);
    AddRef();
    return true;
}

uint32_t cQVResourceFactoryForIVXSerializable::AddRef() {
    return ++mRefCount;
}

uint32_t cQVResourceFactoryForIVXSerializable::Release() {
    // A count of 2 drops to 1 and the object stays; at 1, or at 0 when no reference was ever
    // taken, the object is deleted and 0 is returned.
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool cQVResourceFactoryForIVXSerializable::CreateInstance(uint32_t type, uint32_t iid, void** out,
                                                          uint32_t /*creationNumber*/,
                                                          cIVXUnknown* /*outer*/) {
    cIVXCOM* registry = VXCOM();
    return registry != nullptr && registry->GetClassObject(type, iid, out);
}

bool cQVResourceFactoryForIVXSerializable::CreateInstance(cIVXPersistDBRecord* record, uint32_t iid,
                                                          void** out, uint32_t /*creationNumber*/,
                                                          cIVXUnknown* /*outer*/) {
    cIVXCOM* registry = VXCOM();
    if (record == nullptr || out == nullptr || registry == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistResource> resource;
    if (!registry->GetClassObject(record->GetKey().type, cIVXPersistResource::kIID,
                                  resource.AsPPVoidParam()) ||
        resource == nullptr) {
        return false;
    }
    // The interface is requested before reading, so an unsupported `iid` fails without touching
    // the record's data. The result stays in a local until the read succeeds, which keeps `out`
    // unchanged on every failure.
    void* answer = nullptr;
    if (!resource->QueryInterface(iid, &answer)) {
        return false;
    }
    if (!Read(resource, record)) {
        // Nothing is handed out for a resource that could not read itself.
        static_cast<cIVXUnknown*>(answer)->Release();
        return false;
    }
    *out = answer;
    return true;
}

bool cQVResourceFactoryForIVXSerializable::Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXSerializable> object;
    cKJAutoRefCount<cIVXIStream> stream;
    if (!resource->QueryInterface(cIVXSerializable::kIID, object.AsPPVoidParam()) ||
        !record->QueryInterface(cIVXIStream::kIID, stream.AsPPVoidParam())) {
        return false;
    }
    return object->Read(*stream);
}

bool cQVResourceFactoryForIVXSerializable::Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXSerializable> object;
    cKJAutoRefCount<cIVXOStream> stream;
    // Both interfaces are obtained before anything is written, so a resource that is not
    // serializable leaves the record's contents alone.
    if (!resource->QueryInterface(cIVXSerializable::kIID, object.AsPPVoidParam()) ||
        !record->QueryInterface(cIVXOStream::kIID, stream.AsPPVoidParam())) {
        return false;
    }
    return object->Write(*stream);
}

cIVXUnknown* VXCOM_CreatecQVResourceFactoryForIVXSerializable() {
    // A failed allocation gives null, and no reference is added here, so the caller must take the
    // first one.
    return static_cast<cIVXPersistResourceFactory*>(new (std::nothrow)
                                                        cQVResourceFactoryForIVXSerializable());
}

uint32_t VXCOM_cQVResourceFactoryForIVXSerializableCLSID() {
    return cQVResourceFactoryForIVXSerializable::kCLSID;
}
