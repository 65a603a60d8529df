#include "family/charcore/outfits/QVBinInfoFactory.h"

#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/common/QVPersistSystem.h"
#include "family/persist/QVPersistResKeyList.h"
#include "files/VXStream.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPropertySetResource.h"
#include "resdb/VXPropertySetResourceRecordAccess.h"
#include "text/VXPropertySetSerializer.h"

namespace nQVMKRCore {

namespace {

using tSerializer = cIVXPropertySetSerializerT<tVXPropertyKeyStringTraits>;

template <typename Kind> cKJAutoRefCount<Kind> ViewOf(cIVXUnknown& object) {
    cKJAutoRefCount<Kind> view;
    object.QueryInterface(Kind::kIID, view.AsPPVoidParam());
    return view;
}

// An empty property-set resource seen as its set and its serializer.
struct tRecordSet {
    tRecordSet() {
        cKJAutoRefCount<cIVXPersistResource> resource(new cVXPropertySetResourceString());
        resource->QueryInterface(cIVXPropertySetString::kIID, set.AsPPVoidParam());
        resource->QueryInterface(tSerializer::kIID, serializer.AsPPVoidParam());
    }
    bool IsComplete() const { return set != nullptr && serializer != nullptr; }

    cKJAutoRefCount<cIVXPropertySetString> set;
    cKJAutoRefCount<tSerializer> serializer;
};

cKJAutoRefCount<cIQVPersistResKeyList> StoredKeyList(cIQVPersistSystem* system,
                                                     const cVXPersistResourceKey& key) {
    cKJAutoRefCount<cIQVPersistResKeyList> list;
    if (system != nullptr) {
        system->GetResource(key, cIQVPersistResKeyList::kIID, list.AsPPVoidParam(), 0, nullptr);
    }
    return list;
}

// Runs `use` with the record object's interface for `type`; false when the type is none of the three or
// the object lacks that interface.
template <typename Use> bool WithRecordInterface(cIVXPersistResource& resource, uint32_t type, Use&& use) {
    switch (type) {
    case cQVKivoFragment::kCLSID:
        if (cKJAutoRefCount<cIQVKivoFragment> fragment = ViewOf<cIQVKivoFragment>(resource)) {
            use(*fragment.operator cIQVKivoFragment*());
            return true;
        }
        return false;
    case cQVBinInfo::kCLSID:
        if (cKJAutoRefCount<cIQVBinInfo> bin = ViewOf<cIQVBinInfo>(resource)) {
            use(*bin.operator cIQVBinInfo*());
            return true;
        }
        return false;
    case cQVKivoOutfitData::kCLSID:
        if (cKJAutoRefCount<cIQVKivoOutfitData> outfit = ViewOf<cIQVKivoOutfitData>(resource)) {
            use(*outfit.operator cIQVKivoOutfitData*());
            return true;
        }
        return false;
    default:
        return false;
    }
}

} // namespace

cQVBinInfoFactory::cQVBinInfoFactory() {
    // The serializer tells the binary form from the XML form only in records it can rewind.
    VXInstallPropertySetRecordAccess();
}

cQVBinInfoFactory::~cQVBinInfoFactory() = default;

cVXPersistResourceKey cQVBinInfoFactory::KeyListKey(const cVXPersistResourceKey& key) {
    cVXPersistResourceKey listKey = key;
    listKey.type = kKeyListType;
    return listKey;
}

bool cQVBinInfoFactory::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIVXPersistResourceFactory::kIID) {
        *out = static_cast<cIVXPersistResourceFactory*>(this);
        AddRef();
        return true;
    }
    return cKJUnknown::QueryInterface(iid, out);
}

bool cQVBinInfoFactory::CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t, cIVXUnknown*) {
    cKJAutoRefCount<cIVXPersistResource> made;
    switch (type) {
    case cQVKivoFragment::kCLSID:
        made = static_cast<cIQVKivoFragment*>(new cQVKivoFragment());
        break;
    case cQVBinInfo::kCLSID:
        made = static_cast<cIQVBinInfo*>(new cQVBinInfo());
        break;
    case cQVKivoOutfitData::kCLSID:
        made = static_cast<cIQVKivoOutfitData*>(new cQVKivoOutfitData());
        break;
    default:
        return false;
    }
    made->SetType(type);
    return made->QueryInterface(iid, out);
}

bool cQVBinInfoFactory::CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out,
                                       uint32_t creationNumber, cIVXUnknown* outer) {
    if (record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXPersistResource> resource;
    if (!CreateInstance(record->GetKey().type, cIVXPersistResource::kIID, resource.AsPPVoidParam(),
                        creationNumber, outer) ||
        !Read(resource, record)) {
        return false;
    }
    return resource->QueryInterface(iid, out);
}

bool cQVBinInfoFactory::Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXIStream> stream = ViewOf<cIVXIStream>(*record);
    tRecordSet parts;
    if (stream == nullptr || !parts.IsComplete() || !parts.serializer->Read(*stream, *parts.set)) {
        return false;
    }
    const cVXPersistResourceKey key = record->GetKey();
    // Without a key list the keys given only by position keep their values.
    cKJAutoRefCount<cIQVPersistResKeyList> list = StoredKeyList(QV::PersistSystem(), KeyListKey(key));
    const tResourceKeyList* keys = list != nullptr ? &list->Data() : nullptr;
    return WithRecordInterface(*resource, key.type,
                               [&](auto& object) { object.ReadProperties(*parts.set, keys); });
}

bool cQVBinInfoFactory::Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    const cVXPersistResourceKey key = record->GetKey();
    cKJAutoRefCount<cIVXOStream> stream = ViewOf<cIVXOStream>(*record);
    tRecordSet parts;
    if (stream == nullptr || !parts.IsComplete()) {
        return false;
    }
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
    cKJAutoRefCount<cIQVPersistResKeyList> list = StoredKeyList(system, listKey);
    if (list == nullptr) {
        cIVXCOM* com = VXCOM();
        if (com == nullptr ||
            !com->GetClassObject(cQVPersistResKeyList::kCLSID, cIQVPersistResKeyList::kIID,
                                 list.AsPPVoidParam()) ||
            list == nullptr) {
            return false;
        }
        list->AsIVXPersistResource()->SetKey(listKey);
    }
    if (!WithRecordInterface(*resource, key.type,
                             [&](auto& object) { object.FillProperties(*parts.set, &list->Data()); })) {
        return false;
    }
    // A record whose positions point into a list that was not saved would read back other keys, or none.
    if (!system->SaveResource(list->AsIVXPersistResource(), segment)) {
        return false;
    }
    return parts.serializer->Write(*stream, *parts.set, true);
}

// ---- filter and order ----

bool cBinInfoFilter::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != 1 && iid != cIVXPersistResourceKeyFilter::kIID)) {
        return false;
    }
    *out = static_cast<cIVXPersistResourceKeyFilter*>(this);
    AddRef();
    return true;
}

uint32_t cBinInfoFilter::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

bool SortFragmentsByIndex(const cKJAutoRefCount<cIQVKivoFragment>& first,
                          const cKJAutoRefCount<cIQVKivoFragment>& second) {
    return first->SortIndex() < second->SortIndex();
}

} // namespace nQVMKRCore
