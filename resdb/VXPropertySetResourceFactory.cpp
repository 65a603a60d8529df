/*
 * Creates property-set resources and moves their contents to and from database records. A type
 * number is first mapped to a key kind, which picks the traits for the templates that do the work.
 * Those templates reach the set and its serializer through queried interfaces, not through the
 * concrete class. Creating from a record makes the resource, gives it the key, reads it, and only
 * then asks for the caller's interface.
 */
#include "resdb/VXPropertySetResourceFactory.h"

#include "files/VXStream.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPropertySetResource.h"
#include "resdb/VXPropertySetResourceRecordAccess.h"

namespace {

// kNone stands for every type outside the four known ones; each switch over the kind turns it into
// a false return.
enum class tKeyKind { kNone, kString, kUint32 };

tKeyKind KeyKindOf(uint32_t type) {
    switch (type) {
    case kVXPropertySetStringXmlType:
    case kVXPropertySetStringBinaryType:
        return tKeyKind::kString;
    case kVXPropertySetUint32XmlType:
    case kVXPropertySetUint32BinaryType:
        return tKeyKind::kUint32;
    default:
        return tKeyKind::kNone;
    }
}

// False for an unknown type too, so the caller must first have ruled that out through KeyKindOf,
// as Write does.
bool IsBinaryType(uint32_t type) {
    return type == kVXPropertySetStringBinaryType || type == kVXPropertySetUint32BinaryType;
}

// The new object starts with count 0 and the holder takes it to 1 before the query. A successful
// query makes it 2 and the holder's release leaves 1 for the caller; after a refused query that
// release is the last one and destroys the object.
template <typename Traits> bool CreateResource(uint32_t type, uint32_t iid, void** out) {
    cKJAutoRefCount<cIVXPersistResource> resource(new cVXPropertySetResourceT<Traits>());
    resource->SetType(type);
    return resource->QueryInterface(iid, out);
}

// The set and the serializer of the resource for one key kind; empty holders when it lacks either.
template <typename Traits> struct tSetAndSerializer {
    // The serializer is asked for only once the set has been answered, so a resource of the other
    // key kind costs a single query.
    explicit tSetAndSerializer(cIVXPersistResource& resource) {
        if (resource.QueryInterface(Traits::kPropertySetIID, set.AsPPVoidParam())) {
            resource.QueryInterface(cIVXPropertySetSerializerT<Traits>::kIID, serializer.AsPPVoidParam());
        }
    }
    // Must be true before either holder is dereferenced; ReadAs and WriteAs test it first and rely
    // on && to skip the serializer call.
    bool IsComplete() const { return set != nullptr && serializer != nullptr; }

    cKJAutoRefCount<cIVXPropertySetT<Traits>> set;
    cKJAutoRefCount<cIVXPropertySetSerializerT<Traits>> serializer;
};

template <typename Traits> bool ReadAs(cIVXPersistResource& resource, cIVXIStream& stream) {
    tSetAndSerializer<Traits> parts(resource);
    return parts.IsComplete() && parts.serializer->Read(stream, *parts.set);
}

template <typename Traits> bool WriteAs(cIVXPersistResource& resource, cIVXOStream& stream, bool binary) {
    tSetAndSerializer<Traits> parts(resource);
    return parts.IsComplete() && parts.serializer->Write(stream, *parts.set, binary);
}

} // namespace

cVXPropertySetFactory::cVXPropertySetFactory() {
    VXInstallPropertySetRecordAccess();
}

bool cVXPropertySetFactory::QueryInterface(uint32_t iid, void** out) {
    if (iid == cIVXPersistResourceFactory::kIID && out != nullptr) {
        *out = static_cast<cIVXPersistResourceFactory*>(this);
        AddRef();
        return true;
    }
    // A null out pointer also ends up here, so the base decides the answer for it.
    return cKJUnknownMT::QueryInterface(iid, out);
}

uint32_t cVXPropertySetFactory::AddRef() {
    return cKJUnknownMT::AddRef();
}

uint32_t cVXPropertySetFactory::Release() {
    return cKJUnknownMT::Release();
}

// Chooses the template instance by key kind. The type itself is passed on as well, since the XML
// and binary types of one kind share a class and differ only in the stored number.
bool cVXPropertySetFactory::CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t, cIVXUnknown*) {
    if (out == nullptr) {
        return false;
    }
    switch (KeyKindOf(type)) {
    case tKeyKind::kString:
        return CreateResource<tVXPropertyKeyStringTraits>(type, iid, out);
    case tKeyKind::kUint32:
        return CreateResource<tVXPropertyKeyUint32Traits>(type, iid, out);
    case tKeyKind::kNone:
        break;
    }
    return false;
}

bool cVXPropertySetFactory::CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out,
                                           uint32_t creationNumber, cIVXUnknown* outer) {
    if (record == nullptr || out == nullptr) {
        return false;
    }
    // The key serves twice: its type selects the class to make, and the whole key is then given to
    // the resource.
    const cVXPersistResourceKey key = record->GetKey();
    cKJAutoRefCount<cIVXPersistResource> resource;
    // Asks for the plain resource interface rather than the caller's iid, because SetKey and Read
    // need it. The caller's out pointer is not touched until the read has succeeded.
    if (!CreateInstance(key.type, cIVXPersistResource::kIID, resource.AsPPVoidParam(), creationNumber,
                        outer)) {
        return false;
    }
    resource->SetKey(key);
    // A resource that could not be read is dropped here, so a failure hands nothing to the caller.
    return Read(resource, record) && resource->QueryInterface(iid, out);
}

bool cVXPropertySetFactory::Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    // The holder keeps the stream referenced until the read is over and releases it on every
    // return path.
    cKJAutoRefCount<cIVXIStream> stream;
    if (!record->QueryInterface(cIVXIStream::kIID, stream.AsPPVoidParam())) {
        return false;
    }
    // The record's type decides, not the resource's.
    switch (KeyKindOf(record->GetKey().type)) {
    case tKeyKind::kString:
        return ReadAs<tVXPropertyKeyStringTraits>(*resource, *stream);
    case tKeyKind::kUint32:
        return ReadAs<tVXPropertyKeyUint32Traits>(*resource, *stream);
    case tKeyKind::kNone:
        break;
    }
    return false;
}

bool cVXPropertySetFactory::Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXOStream> stream;
    if (!record->QueryInterface(cIVXOStream::kIID, stream.AsPPVoidParam())) {
        return false;
    }
    // The type settles both key kind and form: 0xEBFEE342 gives string keys and binary, 0xEBFEE345
    // gives uint32 keys and XML.
    const uint32_t type = record->GetKey().type;
    switch (KeyKindOf(type)) {
    case tKeyKind::kString:
        return WriteAs<tVXPropertyKeyStringTraits>(*resource, *stream, IsBinaryType(type));
    case tKeyKind::kUint32:
        return WriteAs<tVXPropertyKeyUint32Traits>(*resource, *stream, IsBinaryType(type));
    case tKeyKind::kNone:
        break;
    }
    return false;
}

VXCOM_DEFINE_FACTORY_PAIR(cVXPropertySetFactory, cIVXPersistResourceFactory, cVXPropertySetFactory::kCLSID)
