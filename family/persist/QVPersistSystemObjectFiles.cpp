/*
 * Moves records and objects between callers, segments and object files. An object is saved by
 * writing it into a new record and then adding that record to the object file; reading fetches the
 * record by type and id and lets the object parse its stream. ObjectFileKey turns an object file,
 * type and id into a full resource key for resource lookups, new records and profiling events.
 * Failures come back as false or, where a method reports a code, as one of the negative values
 * below.
 */
#include "family/persist/QVCatalogResource.h"
#include "family/persist/QVObjectFileRef.h"
#include "family/persist/QVPersistDBRecord.h"
#include "family/persist/QVPersistSystemService.h"
#include "family/persist/QVStringSet.h"
#include "files/VXStream.h"
#include "framework/VXCOM.h"
#include "text/KJVariant.h"

// Record operations and the resources of object files: opening and copying records, purging a key,
// animation tables, and records and serialisable objects addressed by object file, type and 16-bit id.

namespace {

// Zero is success and each failure is negative. CommitRecord also compares the object file's own
// answer from Add with kOk.
constexpr int32_t kOk = 0;
constexpr int32_t kUnreadable = -1;
constexpr int32_t kReadFailed = -91;
constexpr int32_t kNoInterface = -92;
constexpr int32_t kMissingArgument = -97;
constexpr int32_t kNotFound = -98;

// The group comes from the object file and the 16-bit id becomes the instance, so equal ids in
// files of different groups give different keys.
cVXPersistResourceKey ObjectFileKey(uint32_t type, cIQVObjectFileRef& file, uint16_t id) {
    return cVXPersistResourceKey(type, file.GetGroupId(), id, 0);
}

} // namespace

bool cQVPersistSystem::OpenDBRecord(const cVXPersistResourceKey& key, cIVXPersistDBRecord** record,
                                    bool forWriting) {
    DispatchProfilingEvent(cIQVPersistSystemProfiler::kOpenRecordBegin, key);
    const bool opened = cVXPersistResourceManager::OpenDBRecord(key, record, forWriting);
    // Sent after a failed open too, so each begin event has its end event.
    DispatchProfilingEvent(cIQVPersistSystemProfiler::kOpenRecordEnd, key);
    return opened;
}

bool cQVPersistSystem::PurgeResource(const cVXPersistResourceKey& key) {
    // Stays true when no segment has the key, so purging an absent record succeeds.
    bool gone = true;
    cKJAutoRefCount<cIVXPersistDBSegment> segment;
    if (FindDBSegment(key, segment.AsPPTypeParam()) && segment != nullptr) {
        gone = segment->DeleteRecord(key);
    }
    // Done even when the delete failed or no segment was found, so a resource that exists only in
    // the registry is dropped as well.
    UnregisterResource(key);
    // True when no segment holds the record any more.
    return gone;
}

bool cQVPersistSystem::CopyRecords(cIVXPersistDBSegment& target, cIVXPersistDBSegment& source,
                                   cIQVPersistKeyTranslation* translation, cIVXPersistResourceKeyFilter* filter) {
    cVXPersistResourceKeyList keys;
    // The listing is unfiltered, so false here means an empty source. If the filter then rejects
    // every key, the copy still succeeds with nothing copied.
    source.GetResourceKeyList(&keys, nullptr);
    if (keys.empty()) {
        return false;
    }
    for (const cVXPersistResourceKey& key : keys) {
        if (filter != nullptr && !filter->IsKeyIncluded(key)) {
            continue;
        }
        cVXPersistResourceKey targetKey = key;
        if (translation != nullptr) {
            // Translate starts from a default key, not from the source key, so a field it leaves
            // alone does not carry over the source's value. The filter above has seen the
            // untranslated key.
            targetKey = cVXPersistResourceKey{};
            translation->Translate(key, targetKey);
        }
        // The first failed copy ends the run before the flush; records copied earlier are not
        // taken back.
        if (!CopyRecord(key, source, targetKey, target)) {
            return false;
        }
    }
    target.Flush();
    return true;
}

// A registered table is served by the base class. Otherwise a new table is created, loaded and
// registered, so that later calls can find it registered and skip the load.
bool cQVPersistSystem::GetAnimTable(const cVXPersistResourceKey& key, uint32_t iid, void** out) {
    if (HasRegisteredResource(key)) {
        return cVXPersistResourceManager::GetResource(key, iid, out, 0, nullptr);
    }
    cKJAutoRefCount<cIQVAnimTable> table;
    cIVXCOM* registry = VXCOM();
    if (registry == nullptr ||
        !registry->GetClassObject(cQVAnimTable::kCLSID, cIQVAnimTable::kIID, table.AsPPVoidParam()) ||
        table == nullptr) {
        return false;
    }
    // Load takes a 16-bit id, so only the low half of the instance counts: 0x00012345 loads
    // 0x2345. Zero means success.
    if (table->Load(key.group, static_cast<uint16_t>(key.instance & 0xFFFF)) != 0) {
        return false;
    }
    RegisterResource(table->AsIVXPersistResource());
    return table->QueryInterface(iid, out);
}

// The checks run from missing argument to missing record to missing interface, and the first that
// fails sets the code. The code pointer may be null when the caller needs only true or false.
bool cQVPersistSystem::GetRecord(cIQVObjectFileRef* objectFile, uint32_t type, uint16_t id, uint32_t iid,
                                 void** out, int32_t* code) {
    int32_t result = kOk;
    if (objectFile == nullptr || out == nullptr) {
        result = kMissingArgument;
    } else {
        cKJAutoRefCount<cIQVPersistDBRecord> record;
        if (!objectFile->GetByID(type, id, record.AsPPTypeParam()) || record == nullptr) {
            result = kNotFound;
        } else if (!record->QueryInterface(iid, out)) {
            result = kNoInterface;
        }
    }
    if (code != nullptr) {
        *code = result;
    }
    return result == kOk;
}

bool cQVPersistSystem::CreateRecord(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // The local reference ends with this method, so the record lives on only through the reference
    // QueryInterface gives the caller; if the interface is refused, the record is freed here.
    cKJAutoRefCount<cQVPersistDBRecord> record(new cQVPersistDBRecord(true));
    return static_cast<cIQVPersistDBRecord*>(record)->QueryInterface(iid, out);
}

bool cQVPersistSystem::CommitRecord(cIQVObjectFileRef* objectFile, cIQVPersistDBRecord* record, uint32_t type,
                                    uint16_t id, const cIVXString* name) {
    if (objectFile == nullptr || record == nullptr) {
        return false;
    }
    // One write: Add stores the record whole and leaves the earlier one in place when it fails.
    const cKJString empty;
    return objectFile->Add(record, type, id, name != nullptr ? *name : static_cast<const cIVXString&>(empty), true) ==
           kOk;
}

int32_t cQVPersistSystem::GetResource(uint32_t type, cIQVObjectFileRef* objectFile, uint16_t id, uint32_t iid,
                                      void** out) {
    if (objectFile == nullptr || out == nullptr) {
        return kMissingArgument;
    }
    const cVXPersistResourceKey key = ObjectFileKey(type, *objectFile, id);
    if (GetResource(key, iid, out, 0, nullptr)) {
        return kOk;
    }
    // Tells two failures apart after the lookup: a key that exists but could not be delivered
    // gives -1, an unknown key gives -98.
    return TestForKey(key) ? kUnreadable : kNotFound;
}

// The object file is touched only by the final commit, so an object whose Write fails leaves it
// unchanged. The record's type is the object's own class id, which ReadResource uses again to find
// it.
int32_t cQVPersistSystem::WriteResource(cIVXSerializable& object, cIQVObjectFileRef* objectFile, uint16_t id) {
    if (objectFile == nullptr) {
        return kMissingArgument;
    }
    cKJAutoRefCount<cIQVPersistDBRecord> record;
    if (!CreateRecord(cIQVPersistDBRecord::kIID, record.AsPPVoidParam()) || record == nullptr) {
        return kUnreadable;
    }
    const uint32_t type = object.GetVXCLSID();
    record->SetKey(ObjectFileKey(type, *objectFile, id));
    if (!object.Write(*record->AsIVXOStream())) {
        return kUnreadable;
    }
    return CommitRecord(objectFile, record, type, id, nullptr) ? kOk : kUnreadable;
}

int32_t cQVPersistSystem::ReadResource(cIVXSerializable& object, cIQVObjectFileRef* objectFile, uint16_t id,
                                       uint32_t context) {
    const uint32_t type = object.GetVXCLSID();
    cKJAutoRefCount<cIQVPersistDBRecord> record;
    int32_t code = kOk;
    // Also covers a null object file, which comes back as kMissingArgument; past this point
    // objectFile can be dereferenced.
    if (!GetRecord(objectFile, type, id, cIQVPersistDBRecord::kIID, record.AsPPVoidParam(), &code)) {
        return code;
    }
    cIVXIStream* stream = record->AsIVXIStream();
    // The context must be attached before Read, since the object can fetch it only from the stream
    // while reading. Zero means no context, so no user data is set.
    if (context != 0) {
        cKJAutoRefCount<cKJVariant> value(new cKJVariant(context));
        stream->SetUserData(value);
    }
    const cVXPersistResourceKey key = ObjectFileKey(type, *objectFile, id);
    DispatchProfilingEvent(cIQVPersistSystemProfiler::kReadResourceBegin, key);
    const bool read = object.Read(*stream);
    DispatchProfilingEvent(cIQVPersistSystemProfiler::kReadResourceEnd, key);
    return read ? kOk : kReadFailed;
}

bool cQVPersistSystem::GetStringResource(const cVXPersistResourceKey& key, uint32_t iid, void** out,
                                         uint32_t language, cIVXUnknown* outer, bool privateCopy) {
    constexpr uint32_t kStringType = 0x2026960B;
    // One type goes to the string factory and all others to the description factory. A factory
    // that is not set, or lacks the extended interface, makes the call fail.
    cIVXPersistResourceFactory* factory = key.type == kStringType ? mStringFactory : mStringDescriptionFactory;
    cKJAutoRefCount<cIQVPersistResourceFactory> strings;
    if (factory == nullptr || !factory->QueryInterface(cIQVPersistResourceFactory::kIID, strings.AsPPVoidParam()) ||
        strings == nullptr) {
        return false;
    }
    return privateCopy ? strings->GetPrivateResource(key, iid, out, language, outer)
                       : strings->GetResource(key, iid, out, language, outer);
}
