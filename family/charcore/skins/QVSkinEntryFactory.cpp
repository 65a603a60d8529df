/*
 * Makes the entry object for a resource type, fills entries from stored records and fills the
 * property set from which a record is written. Reading goes from the record's stream through a
 * serializer into a property set, and from there into the entry, so the entry never sees the
 * stored bytes. Reads share one kept set under a lock, and it must be empty again before the lock
 * is given up.
 */
#include "family/charcore/skins/QVSkinEntryFactory.h"

#include "family/charcore/skins/internal/QVSkinEntryRecordSet.h"
#include "files/VXStream.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistDB.h"

namespace nQVMKRCore {

using nSkinEntryRecord::tRecordSet;

namespace {

// The new entry has no owner and no resource type yet; the caller must take hold of it and set the
// type.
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

} // namespace

cQVSkinEntryFactory::cQVSkinEntryFactory() = default;

cQVSkinEntryFactory::~cQVSkinEntryFactory() = default;

bool cQVSkinEntryFactory::CreateInstance(uint32_t type, uint32_t iid, void** out, uint32_t, cIVXUnknown*) {
    cQVSkinBase* made = NewEntry(type);
    if (made == nullptr) {
        return false;
    }
    // The holder drops its reference on return: a refused `iid` destroys the entry, while on
    // success the reference taken by QueryInterface keeps it alive.
    cKJAutoRefCount<cQVSkinBase> entry(made);
    entry->SetType(type);
    return entry->QueryInterface(iid, out);
}

bool cQVSkinEntryFactory::Read(cIVXPersistResource* resource, cIVXPersistDBRecord* record) {
    if (resource == nullptr || record == nullptr) {
        return false;
    }
    cKJAutoRefCount<cIVXIStream> stream = ViewOf<cIVXIStream>(*record);
    if (stream == nullptr) {
        return false;
    }
    // A busy lock is not waited for. A lock that is obtained lasts until return, so it also covers
    // the clearing at the end.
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
    // Both tests come before the entry is touched, so a record that fails either leaves the entry
    // unchanged.
    bool read = parts->serializer->Read(*stream, *parts->set) && IsSkinEntryResourceType(key.type);
    if (read) {
        cKJAutoRefCount<cIQVSkinEntryBase> entry = ViewOf<cIQVSkinEntryBase>(*resource);
        read = entry != nullptr && WithStoredKeys(key, [&](const tResourceKeyList* keys) {
                   entry->ReadProperties(*parts->set, keys);
                   return true;
               });
    }
    // Runs after failed reads too; properties left in the kept set would pass for those of the
    // next record.
    parts->set->ClearAll();
    return read;
}

bool cQVSkinEntryFactory::FillRecord(cIVXPersistResource& resource, uint32_t, cIVXPropertySetString& set,
                                     tResourceKeyList& keys) {
    cKJAutoRefCount<cIQVSkinEntryBase> entry = ViewOf<cIQVSkinEntryBase>(resource);
    if (entry == nullptr) {
        return false;
    }
    entry->FillProperties(set, &keys);
    return true;
}

} // namespace nQVMKRCore
