#include "family/charcore/skins/QVSkinEntryFactory.h"

#include "family/charcore/skins/internal/QVSkinEntryRecordSet.h"
#include "family/common/QVPersistSystem.h"
#include "family/persist/QVPersistResKeyList.h"
#include "files/VXStream.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPropertySetResourceRecordAccess.h"

namespace nQVMKRCore {

using nSkinEntryRecord::tRecordSet;

namespace {

template <typename Kind> cKJAutoRefCount<Kind> ViewOf(cIVXUnknown& object) {
    cKJAutoRefCount<Kind> view;
    object.QueryInterface(Kind::kIID, view.AsPPVoidParam());
    return view;
}

cQVSkinBase* NewEntry(uint32_t type) {
    switch (type) {
    case kSkinResourceType:
        return new cQVSkinEntry();
    case kSkinToneResourceType:
        return new cQVSkinToneEntry();
    case kHairToneResourceType:
        return new cQVHairToneEntry();
    case kTextureOverlayResourceType:
        return new cQVTextureOverlayEntry();
    case kMeshOverlayResourceType:
        return new cQVMeshOverlayEntry();
    case kFaceNeutralResourceType:
        return new cQVFaceNeutralEntry();
    case kFaceRegionMaskResourceType:
        return new cQVFaceRegionMaskEntry();
    case kFaceArchetypeResourceType:
        return new cQVFaceArchetypeEntry();
    case kFaceModifierResourceType:
        return new cQVFaceModifierEntry();
    default:
        return nullptr;
    }
}

cKJAutoRefCount<cIQVPersistResKeyList> StoredKeyList(cIQVPersistSystem* system,
                                                     const cVXPersistResourceKey& key) {
    cKJAutoRefCount<cIQVPersistResKeyList> list;
    if (system != nullptr) {
        system->GetResource(key, cIQVPersistResKeyList::kIID, list.AsPPVoidParam(), 0, nullptr);
    }
    return list;
}

} // namespace

cQVSkinEntryFactory::cQVSkinEntryFactory() {
    // The serializer tells the binary form from the XML form only in records it can rewind.
    VXInstallPropertySetRecordAccess();
}

cQVSkinEntryFactory::~cQVSkinEntryFactory() = default;

cVXPersistResourceKey cQVSkinEntryFactory::KeyListKey(const cVXPersistResourceKey& key) {
    cVXPersistResourceKey listKey = key;
    listKey.type = kKeyListType;
    return listKey;
}

bool cQVSkinEntryFactory::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIVXPersistResourceFactory::kIID) {
        *out = static_cast<cIVXPersistResourceFactory*>(this);
        AddRef();
        return true;
    }
    return cKJUnknown::QueryInterface(iid, out);
}

bool cQVSkinEntryFactory::CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t, cIVXUnknown*) {
    cQVSkinBase* made = NewEntry(type);
    if (made == nullptr) {
        return false;
    }
    cKJAutoRefCount<cQVSkinBase> entry(made);
    entry->SetType(type);
    return entry->QueryInterface(iid, out);
}

bool cQVSkinEntryFactory::CreateInstance(cIVXPersistDBRecord* record, uint32_t iid, void** out,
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

bool cQVSkinEntryFactory::Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXIStream> stream = ViewOf<cIVXIStream>(*record);
    if (stream == nullptr) {
        return false;
    }
    std::unique_lock<std::mutex> kept(mReadSetLock, std::try_to_lock);
    std::unique_ptr<tRecordSet> own;
    tRecordSet* parts = nullptr;
    if (kept.owns_lock()) {
        if (mReadSet == nullptr || !mReadSet->IsComplete()) {
            mReadSet = std::make_unique<tRecordSet>();
        }
        parts = mReadSet.get();
    } else {
        own = std::make_unique<tRecordSet>();
        parts = own.get();
    }
    if (!parts->IsComplete()) {
        return false;
    }
    const cVXPersistResourceKey key = record->GetKey();
    bool read = parts->serializer->Read(*stream, *parts->set) && IsSkinEntryResourceType(key.type);
    if (read) {
        cKJAutoRefCount<cIQVSkinEntryBase> entry = ViewOf<cIQVSkinEntryBase>(*resource);
        read = entry != nullptr;
        if (read) {
            // Without a key list the keys given only by position keep their values.
            cKJAutoRefCount<cIQVPersistResKeyList> list = StoredKeyList(QV::PersistSystem(), KeyListKey(key));
            entry->ReadProperties(*parts->set, list != nullptr ? &list->Data() : nullptr);
        }
    }
    parts->set->ClearAll();
    return read;
}

bool cQVSkinEntryFactory::Write(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    const cVXPersistResourceKey key = record->GetKey();
    if (!IsSkinEntryResourceType(key.type)) {
        return false;
    }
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
    cKJAutoRefCount<cIQVSkinEntryBase> entry = ViewOf<cIQVSkinEntryBase>(*resource);
    if (entry == nullptr) {
        return false;
    }
    entry->FillProperties(*parts.set, &list->Data());
    if (!system->SaveResource(list->AsIVXPersistResource(), segment)) {
        return false;
    }
    return parts.serializer->Write(*stream, *parts.set, !mWriteAsText);
}

// ---- filter ----

bool cSkinBaseFilter::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != 1 && iid != cIVXPersistResourceKeyFilter::kIID)) {
        return false;
    }
    *out = static_cast<cIVXPersistResourceKeyFilter*>(this);
    AddRef();
    return true;
}

uint32_t cSkinBaseFilter::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

} // namespace nQVMKRCore
