/*
 * Moves resources between their objects and stored records, keeping each property set together
 * with the key list that its positions refer to. For reading, ReadRecord parses the set and passes
 * it with the stored keys to a callback. For writing, Write lets the derived factory fill a set
 * and extend the key list, then saves the list before the record. Both paths find the list through
 * KeyListKey and the persistence system; reading goes on without a list, while writing needs the
 * system and a list it can save.
 */
#include "family/charcore/skins/QVKeyedRecordFactory.h"

#include "family/charcore/skins/internal/QVSkinEntryRecordSet.h"
#include "family/common/QVPersistSystem.h"
#include "family/persist/QVPersistResKeyList.h"
#include "files/VXStream.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPropertySetResourceRecordAccess.h"

namespace nQVMKRCore {

using nSkinEntryRecord::tRecordSet;

namespace {

// Null stands both for no persistence system and for no stored list; callers treat the two alike.
cKJAutoRefCount<cIQVPersistResKeyList> StoredKeyList(cIQVPersistSystem* system,
                                                     const cVXPersistResourceKey& key) {
    cKJAutoRefCount<cIQVPersistResKeyList> list;
    if (system != nullptr) {
        system->GetResource(key, cIQVPersistResKeyList::kIID, list.AsPPVoidParam(), 0, nullptr);
    }
    return list;
}

} // namespace

cQVKeyedRecordFactory::cQVKeyedRecordFactory() {
    // The serializer tells the binary form from the XML form only in records it can rewind.
    VXInstallPropertySetRecordAccess();
}

cQVKeyedRecordFactory::~cQVKeyedRecordFactory() = default;

// Changes the type alone, so records of different types with equal group, instance and fourth word
// arrive at the same list.
cVXPersistResourceKey cQVKeyedRecordFactory::KeyListKey(const cVXPersistResourceKey& key) {
    cVXPersistResourceKey listKey = key;
    listKey.type = kKeyListType;
    return listKey;
}

bool cQVKeyedRecordFactory::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIVXPersistResourceFactory::kIID) {
        *out = static_cast<cIVXPersistResourceFactory*>(this);
        AddRef();
        return true;
    }
    return cKJUnknown::QueryInterface(iid, out);
}

bool cQVKeyedRecordFactory::CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out,
                                           uint32_t creationNumber, cIVXUnknown* outer) {
    if (record == nullptr) {
        return false;
    }
    // Holds the new object during the read, so that a failed Read releases it on return.
    cKJAutoRefCount<cIVXPersistResource> resource;
    if (!CreateInstance(record->GetKey().type, cIVXPersistResource::kIID, resource.AsPPVoidParam(),
                        creationNumber, outer) ||
        !Read(resource, record)) {
        return false;
    }
    // Gives the caller a reference of its own; the local one ends with this call. An interface the
    // resource does not answer makes the whole creation fail.
    return resource->QueryInterface(iid, out);
}

bool cQVKeyedRecordFactory::WithStoredKeys(const cVXPersistResourceKey& key,
                                           const std::function<bool(const tResourceKeyList*)>& use) {
    cKJAutoRefCount<cIQVPersistResKeyList> list = StoredKeyList(QV::PersistSystem(), KeyListKey(key));
    // The pointer leads into a list that is released on return, so `use` must not keep it.
    return use(list != nullptr ? &list->Data() : nullptr);
}

bool cQVKeyedRecordFactory::ReadRecord(
    cIVXPersistDBRecord& record,
    const std::function<bool(const cIVXPropertySetString&, const tResourceKeyList*)>& use) {
    cKJAutoRefCount<cIVXIStream> stream = ViewOf<cIVXIStream>(record);
    // A fresh set for each call, so nothing from an earlier record can remain in it.
    tRecordSet parts;
    if (stream == nullptr || !parts.IsComplete() || !parts.serializer->Read(*stream, *parts.set)) {
        return false;
    }
    return WithStoredKeys(record.GetKey(), [&](const tResourceKeyList* keys) { return use(*parts.set, keys); });
}

bool cQVKeyedRecordFactory::Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    const cVXPersistResourceKey key = record->GetKey();
    // Refused before anything is looked up or saved, so an unsuitable type leaves no key list
    // behind.
    if (!KeepsType(key.type)) {
        return false;
    }
    cKJAutoRefCount<cIVXOStream> stream = ViewOf<cIVXOStream>(*record);
    tRecordSet parts;
    if (stream == nullptr || !parts.IsComplete()) {
        return false;
    }
    // The key list is saved into the segment the record belongs to, so that the two stay together.
    cKJAutoRefCount<cIVXPersistDBSegment> segment;
    if (!record->GetParentSegment(cIVXPersistDBSegment::kIID, segment.AsPPVoidParam()) ||
        segment == nullptr) {
        return false;
    }
    cIQVPersistSystem* system = QV::PersistSystem();
    if (system == nullptr) {
        return false;
    }
    const cVXPersistResourceKey listKey = KeyListKey(key);
    // A stored list is extended rather than replaced, because other records that share it still
    // refer to its positions.
    cKJAutoRefCount<cIQVPersistResKeyList> list = StoredKeyList(system, listKey);
    if (list == nullptr) {
        cIVXCOM* com = VXCOM();
        if (com == nullptr ||
            !com->GetClassObject(cQVPersistResKeyList::kCLSID, cIQVPersistResKeyList::kIID,
                                 list.AsPPVoidParam()) ||
            list == nullptr) {
            return false;
        }
        // A new list must get its key before SaveResource, which is given no key of its own.
        list->AsIVXPersistResource()->SetKey(listKey);
    }
    // Fills the set and the list together: the positions written into the set count on the keys
    // appended here.
    if (!FillRecord(*resource, key.type, *parts.set, list->Data())) {
        return false;
    }
    // A record whose positions point into a list that was not saved would read back other keys, or none.
    if (!system->SaveResource(list->AsIVXPersistResource(), segment)) {
        return false;
    }
    return parts.serializer->Write(*stream, *parts.set, WritesBinary());
}

// ---- filter ----

bool cQVCountedKeyFilter::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != 1 && iid != cIVXPersistResourceKeyFilter::kIID)) {
        return false;
    }
    *out = static_cast<cIVXPersistResourceKeyFilter*>(this);
    AddRef();
    return true;
}

// The count starts at 0 and the first holder raises it to 1. Release at 2 leaves 1; Release at 1
// destroys the filter and answers 0.
uint32_t cQVCountedKeyFilter::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

} // namespace nQVMKRCore
