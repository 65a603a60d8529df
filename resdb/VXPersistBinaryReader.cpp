/*
 * Reads a resource's object graph from a stream in two steps: the dependent and object tables,
 * then the data of each object in table order, root first. ReadRoot opens a frame, ReadTables
 * fills it, and each object's ReadFrom calls back into the SRead methods, which work on the top
 * frame. Stream reads pass through Check, so a failed one reaches Fail and marks the frame. Nested
 * ReadRoot calls stack further frames; SetCurrentFrame must follow each push or pop, since the
 * cached frame, stream and record pointers are borrowed from the top one.
 */
#include "resdb/VXPersistBinaryReader.h"

#include <limits>
#include <mutex>
#include <new>
#include <unordered_set>

#include "files/VXStream.h"
#include "framework/VXCOM.h"
#include "framework/VXFrameWork.h"
#include "resdb/VXPersistDB.h"
#include "resdb/VXPersistResource.h"
#include "resdb/VXPersistResourceManager.h"
#include "resdb/internal/VXPersistFrameStream.h"
#include "system/KJStd.h"

namespace {

constexpr const char* kLogGroup = "VXPersist";
constexpr const char* kSourceName = "VXPersistSerializer";
constexpr int32_t kLogError = 2;
constexpr uint32_t kNoGroup = 0x1C0532FA;
constexpr uint32_t kUnsetNamespace = 0xFFFFFFFF;
// Larger than any table size computed here, so with an unknown size the table checks pass and an
// oversized count shows only when a read fails.
constexpr uint64_t kUnknownSize = std::numeric_limits<uint64_t>::max();

struct PersistableClasses {
    std::mutex lock;
    std::unordered_set<uint32_t> ids;
};

// The local static is built on the first call, so a class can register from a global object's
// constructor, whatever the order of initialization between source files.
PersistableClasses& Persistable() {
    static PersistableClasses sClasses;
    return sClasses;
}

} // namespace

cIVXUnknown* CreateBinaryReader() {
    return static_cast<cIVXPersistReader*>(new (std::nothrow) cVXPersistBinaryReader());
}

// An id must be in the set before a record naming it is read, or that read fails. The root's own
// class needs no entry: its id is read but not looked up. Registering twice changes nothing.
void cVXPersistBinaryReader::RegisterPersistableClass(uint32_t clsid) {
    PersistableClasses& classes = Persistable();
    std::lock_guard<std::mutex> guard(classes.lock);
    classes.ids.insert(clsid);
}

bool cVXPersistBinaryReader::IsPersistableClass(uint32_t clsid) {
    PersistableClasses& classes = Persistable();
    std::lock_guard<std::mutex> guard(classes.lock);
    return classes.ids.count(clsid) != 0;
}

bool cVXPersistBinaryReader::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIVXPersistReader::kIID)) {
        return false;
    }
    *out = static_cast<cIVXPersistReader*>(this);
    AddRef();
    return true;
}

uint32_t cVXPersistBinaryReader::AddRef() {
    return static_cast<uint32_t>(++mRefCount);
}

// A reader that never got a reference goes from 0 to -1 here and is deleted as well.
uint32_t cVXPersistBinaryReader::Release() {
    if (--mRefCount <= 0) {
        delete this;
        return 0;
    }
    return static_cast<uint32_t>(mRefCount);
}

// With no frame left all three pointers are null, which makes the SRead methods return 0 or false.
// mRecord is also null when the frame's stream is not a record.
void cVXPersistBinaryReader::SetCurrentFrame() {
    mFrame = mFrames.empty() ? nullptr : mFrames.back().get();
    mStream = mFrame != nullptr ? mFrame->stream.operator->() : nullptr;
    mRecord = mFrame != nullptr ? mFrame->record.operator->() : nullptr;
}

// Callers can report on their way out without hiding the cause: when an embedded object's read
// runs short, that reason is logged, and the object's refusal, reported afterwards, adds nothing.
void cVXPersistBinaryReader::Fail(const char* reason) {
    if (mFrame == nullptr || mFrame->failed) {
        return;
    }
    mFrame->failed = true;
    mFrame->guard->Stop();
    cKJStd(cKJStd::kLogMessageType, kSourceName, __LINE__)
        .LogSprintf(kLogGroup, kLogError,
                    "Cannot read the object graph of type = %x, group = %x, instance = %x: %s\n",
                    mRootKey.type, mRootKey.group, mRootKey.instance, reason);
}

bool cVXPersistBinaryReader::Check(bool read) {
    if (!read) {
        Fail("the record ends early or cannot be read");
    }
    return read;
}

// Lets ReadTables reject a count before it loops over it. A record of 100 bytes at position 60
// gives 40; a position past the end gives 0 instead of wrapping to a huge unsigned number.
uint64_t cVXPersistBinaryReader::RemainingBytes() const {
    if (mRecord == nullptr) {
        return kUnknownSize;
    }
    cIVXPersistDBRecord* record = mRecord->AsIVXPersistDBRecord();
    const uint32_t size = record->GetSize();
    const uint32_t position = record->GetPosition();
    return position <= size ? size - position : 0;
}

// The checks up to the depth limit come before any member changes, so their returns have nothing
// to undo. After that there is a single way out, which unregisters the root, drops the frame and
// puts back the outer key and the segment's namespace; a return added in between would skip this.
bool cVXPersistBinaryReader::ReadRoot(cIVXPersistResource2* resource, cIVXIStream* stream,
                                      cIVXPersistDBSegment* segment) {
    if (resource == nullptr || stream == nullptr) {
        return false;
    }
    cIVXPersistResource* asResource = resource->AsIVXPersistResource();
    if (asResource == nullptr) {
        return false;
    }
    const cVXPersistResourceKey key = asResource->GetKey();
    const cVXPersistResourceKey outerKey = mRootKey;
    if (mFrames.size() >= kMaxRootDepth) {
        cKJStd(cKJStd::kLogMessageType, kSourceName, __LINE__)
            .LogSprintf(
                kLogGroup, kLogError,
                "Cannot read the object graph of type = %x, group = %x, instance = %x: resources nest "
                "more than %u deep\n",
                key.type, key.group, key.instance, kMaxRootDepth);
        return false;
    }
    mRootKey = key;

    mNamespaceId = 0;
    bool restoreNamespace = false;
    cKJAutoRefCount<cIVXPersistDBSegmentNamespace> keyNamespace;
    if (segment != nullptr &&
        segment->QueryInterface(cIVXPersistDBSegmentNamespace::kIID, keyNamespace.AsPPVoidParam())) {
        mNamespaceId = keyNamespace->GetNamespaceID();
        // For a root in group 7, the reader and the segment both use 7 as the namespace during the
        // read; the segment gets its unset value back at the end.
        if (mNamespaceId == kUnsetNamespace) {
            mNamespaceId = key.group;
            keyNamespace->SetNamespaceID(key.group);
            restoreNamespace = true;
        }
    }

    auto frame = std::make_unique<cResourceInfo>();
    frame->guard = new cVXPersistFrameStream(stream);
    frame->stream = frame->guard;
    // A stream without the record interface can still be read: while record is null, the table
    // size checks are off and arrays of wider types are read value by value.
    stream->QueryInterface(cIVXPersistDBSerialRecord::kIID, frame->record.AsPPVoidParam());
    mFrames.push_back(std::move(frame));
    SetCurrentFrame();
    // Stays valid across nested ReadRoot calls: a growing mFrames moves the unique_ptrs, not the
    // frames they own.
    cResourceInfo& current = *mFrame;

    cKJAutoRefCount<cIVXPersistResourceManager> manager;
    if (cIVXFrameWork* framework = KJGetFramework()) {
        framework->GetSystemService(cVXPersistResourceManager::kServiceID, cIVXPersistResourceManager::kIID,
                                    manager.AsPPVoidParam());
    }
    // Stays false when the key was registered already, so the cleanup removes only an entry made
    // here.
    bool registered = false;
    if (manager != nullptr && !manager->HasRegisteredResource(key)) {
        // References back to the root then resolve to the object being read.
        registered = manager->RegisterResource(key, asResource);
    }

    if (ReadTables(current, resource, manager, keyNamespace, segment != nullptr)) {
        // The whole object table exists before the first ReadFrom, so a reference may point
        // forward to an object whose data are still unread. An object may keep such a pointer but
        // must not rely on the contents behind it yet.
        for (auto& object : current.objects) {
            if (object != nullptr && !object->ReadFrom(this)) {
                Fail("an object refused its data");
            }
            // An object may return true although one of its reads failed, so the frame's flag
            // decides.
            if (current.failed) {
                break;
            }
        }
    }
    // Taken before pop_back destroys the frame that current refers to.
    const bool result = !current.failed;

    if (registered) {
        manager->UnregisterResource(key);
    }
    mFrames.pop_back();
    SetCurrentFrame();
    mRootKey = outerKey;
    if (restoreNamespace) {
        keyNamespace->SetNamespaceID(kUnsetNamespace);
    }
    return result;
}

// The layout is an optional marker word, the dependent count and keys, the object count, then one
// class id per object. Both tables keep a slot for every entry, null ones included, because
// SReadObjectRef finds its target by position.
bool cVXPersistBinaryReader::ReadTables(cResourceInfo& frame, cIVXPersistResource2* root,
                                        cIVXPersistResourceManager* manager,
                                        cIVXPersistDBSegmentNamespace* keyNamespace, bool haveSegment) {
    uint32_t first = 0;
    if (!Check(mStream->GetUint32(first))) {
        return false;
    }
    uint32_t keyVersion = 0;
    uint32_t dependentCount = first;
    // A first word of 0xFFFF0001 gives key version 1, with the count in the next word. A first
    // word of 3 is itself the count, and three older keys follow.
    if ((first >> 16) == 0xFFFF) {
        keyVersion = first & 0xFFFF;
        if (!Check(mStream->GetUint32(dependentCount))) {
            return false;
        }
    }
    // Three keys with the extra resource word need 3 * 16 + 4 = 52 bytes, the last 4 being the
    // object count. The 64-bit entrySize keeps the product from wrapping even for the largest
    // count.
    const uint64_t entrySize = keyVersion != 0 ? 16 : 12;
    if (dependentCount * entrySize + 4 > RemainingBytes()) {
        Fail("the dependent table is larger than the record");
        return false;
    }
    for (uint32_t i = 0; i < dependentCount; ++i) {
        cVXPersistResourceKey key;
        if (!Check(mStream->GetUint32(key.group)) || !Check(mStream->GetUint32(key.instance)) ||
            (keyVersion != 0 && !Check(mStream->GetUint32(key.resource))) ||
            !Check(mStream->GetUint32(key.type))) {
            return false;
        }
        cVXPersistResourceKey global;
        if (keyNamespace != nullptr && keyNamespace->TranslateToGlobalKey(key, global)) {
            key = global;
        }
        // Loading a dependent may run a nested ReadRoot on this reader; it sets mStream back
        // before returning, so the loop continues in this record.
        ResolveDependent(frame, key, manager, haveSegment);
    }

    uint32_t objectCount = 0;
    if (!Check(mStream->GetUint32(objectCount))) {
        return false;
    }
    if (objectCount == 0) {
        Fail("the object table is empty");
        return false;
    }
    if (uint64_t{objectCount} * 4 > RemainingBytes()) {
        Fail("the object table is larger than the record");
        return false;
    }
    // Slot 0 is the caller's object, not a new one; its class id is read only to move past it.
    frame.objects.emplace_back(root);
    uint32_t rootClass = 0;
    if (!Check(mStream->GetUint32(rootClass))) {
        return false;
    }
    cIVXCOM* com = VXCOM();
    for (uint32_t i = 1; i < objectCount; ++i) {
        uint32_t clsid = 0;
        if (!Check(mStream->GetUint32(clsid))) {
            return false;
        }
        if (clsid == 0) {
            frame.objects.emplace_back(nullptr);
            continue;
        }
        // The record holds no object lengths: an object that cannot be made leaves the rest unreadable.
        if (!IsPersistableClass(clsid)) {
            Fail("the object table names a class that is not persistable");
            return false;
        }
        cKJAutoRefCount<cIVXPersistSerializableReferent> object;
        if (com == nullptr ||
            !com->GetClassObject(clsid, cIVXPersistSerializableReferent::kIID, object.AsPPVoidParam())) {
            Fail("an object of the object table cannot be created");
            return false;
        }
        frame.objects.push_back(object);
    }
    return true;
}

// Appends one entry on every path, null when the key has no type or no group yields the resource;
// a missing dependent does not fail the frame. With a segment, namespace 5 and key group 7, the
// groups tried are 5, 7 and kNoGroup, and the first hit wins.
void cVXPersistBinaryReader::ResolveDependent(cResourceInfo& frame, const cVXPersistResourceKey& key,
                                              cIVXPersistResourceManager* manager, bool haveSegment) {
    if (key.type == 0) {
        cKJStd log(cKJStd::kLogMessageType, kSourceName, __LINE__);
        if (key.resource != 0) {
            log.LogSprintf(kLogGroup, kLogError,
                           "Null dependent resource with group ID = %xu, instance ID = %x%08xu, type = %xu\n",
                           key.group, key.resource, key.instance, key.type);
        } else {
            log.LogSprintf(kLogGroup, kLogError,
                           "Null dependent resource with group ID = %xu, instance ID = %xu, type = %xu\n",
                           key.group, key.instance, key.type);
        }
        frame.dependents.emplace_back(nullptr);
        return;
    }
    uint32_t groups[3];
    uint32_t groupCount = 0;
    auto addGroup = [&groups, &groupCount](uint32_t group) {
        for (uint32_t i = 0; i < groupCount; ++i) {
            if (groups[i] == group) {
                return;
            }
        }
        groups[groupCount++] = group;
    };
    if (mNamespaceId != 0 && mNamespaceId != key.group && haveSegment) {
        addGroup(mNamespaceId);
    }
    if (key.group != kNoGroup) {
        addGroup(key.group);
    }
    addGroup(kNoGroup);

    cKJAutoRefCount<cIVXPersistResource2> found;
    for (uint32_t i = 0; i < groupCount && manager != nullptr && found == nullptr; ++i) {
        cVXPersistResourceKey tried = key;
        tried.group = groups[i];
        manager->GetResource(tried, cIVXPersistResource2::kIID, found.AsPPVoidParam(), 0, nullptr);
    }
    if (found == nullptr) {
        cKJStd log(cKJStd::kLogMessageType, kSourceName, __LINE__);
        if (key.resource != 0) {
            log.LogSprintf(
                kLogGroup, kLogError,
                "Cannot load dependent resource with group ID = %xu, instance ID = %x%08xu, type = %xu\n",
                key.group, key.resource, key.instance, key.type);
        } else {
            log.LogSprintf(
                kLogGroup, kLogError,
                "Cannot load dependent resource with group ID = %xu, instance ID = %xu, type = %xu\n",
                key.group, key.instance, key.type);
        }
    }
    frame.dependents.push_back(found);
}

bool cVXPersistBinaryReader::SReadBool() {
    uint8_t value = 0;
    if (mStream != nullptr) {
        Check(mStream->GetUint8(value));
    }
    return value != 0;
}

// Generates the single-value readers. A returned 0 may be stored data or a failed read; the error
// state of InputStream tells them apart.
#define VX_READ_VALUE(Type, Name, Get)                                                                       \
    Type cVXPersistBinaryReader::Name() {                                                                    \
        Type value{};                                                                                        \
        if (mStream != nullptr) {                                                                            \
            Check(mStream->Get(value));                                                                      \
        }                                                                                                    \
        return value;                                                                                        \
    }

VX_READ_VALUE(int8_t, SReadSint8, GetSint8)
VX_READ_VALUE(uint8_t, SReadUint8, GetUint8)
VX_READ_VALUE(int16_t, SReadSint16, GetSint16)
VX_READ_VALUE(uint16_t, SReadUint16, GetUint16)
VX_READ_VALUE(int32_t, SReadSint32, GetSint32)
VX_READ_VALUE(uint32_t, SReadUint32, GetUint32)
VX_READ_VALUE(float, SReadFloat32, GetFloat32)
VX_READ_VALUE(double, SReadFloat64, GetFloat64)

#undef VX_READ_VALUE

template <typename T, typename Get>
bool cVXPersistBinaryReader::ReadEach(T* values, uint32_t count, Get get) {
    if (mStream == nullptr || (count != 0 && values == nullptr)) {
        return false;
    }
    for (uint32_t i = 0; i < count; ++i) {
        if (!Check(get(values[i]))) {
            return false;
        }
    }
    return true;
}

// Each byte goes through a uint8_t, since using a bool whose memory holds something other than 0
// or 1 is undefined behaviour.
bool cVXPersistBinaryReader::SReadBoolArray(bool* values, uint32_t count) {
    cIVXIStream* stream = mStream;
    return ReadEach(values, count, [stream](bool& value) {
        uint8_t byte = 0;
        const bool read = stream->GetUint8(byte);
        value = byte != 0;
        return read;
    });
}

bool cVXPersistBinaryReader::SReadSint8Array(int8_t* values, uint32_t count) {
    if (mStream == nullptr || (count != 0 && values == nullptr)) {
        return false;
    }
    return count == 0 || Check(mStream->GetVoid(values, count));
}

bool cVXPersistBinaryReader::SReadUint8Array(uint8_t* values, uint32_t count) {
    if (mStream == nullptr || (count != 0 && values == nullptr)) {
        return false;
    }
    return count == 0 || Check(mStream->GetVoid(values, count));
}

// Generates the readers for wider types. A record takes the whole array in one call, which goes
// around the guard stream, so the failed flag must be tested here or arrays would go on reading
// after a failure. Other streams are read value by value through the guard. On a record, an empty
// array succeeds even in a failed frame.
#define VX_READ_ARRAY(Type, Name, FieldGet, StreamGet)                                                       \
    bool cVXPersistBinaryReader::Name(Type* values, uint32_t count) {                                        \
        if (mRecord != nullptr) {                                                                            \
            if (count != 0 && values == nullptr) {                                                           \
                return false;                                                                                \
            }                                                                                                \
            if (mFrame->failed) {                                                                            \
                return count == 0;                                                                           \
            }                                                                                                \
            return count == 0 || Check(mRecord->FieldGet(values, count));                                    \
        }                                                                                                    \
        cIVXIStream* stream = mStream;                                                                       \
        return ReadEach(values, count, [stream](Type& value) { return stream->StreamGet(value); });          \
    }

VX_READ_ARRAY(int16_t, SReadSint16Array, GetFieldSint16, GetSint16)
VX_READ_ARRAY(uint16_t, SReadUint16Array, GetFieldUint16, GetUint16)
VX_READ_ARRAY(int32_t, SReadSint32Array, GetFieldSint32, GetSint32)
VX_READ_ARRAY(uint32_t, SReadUint32Array, GetFieldUint32, GetUint32)
VX_READ_ARRAY(float, SReadFloat32Array, GetFieldFloat32, GetFloat32)
VX_READ_ARRAY(double, SReadFloat64Array, GetFieldFloat64, GetFloat64)

#undef VX_READ_ARRAY

bool cVXPersistBinaryReader::SReadString(cIVXString& text) {
    return mStream != nullptr && Check(mStream->GetVXStr(text));
}

bool cVXPersistBinaryReader::SSkipBytes(uint32_t count) {
    return mStream != nullptr && Check(mStream->Skip(count));
}

// False does not always mean a broken record. A stored class id of 0 (a null object) and an object
// that does not answer iid also give it, and reading can go on after both because their bytes are
// consumed.
bool cVXPersistBinaryReader::SReadObject(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    *out = nullptr;
    if (mStream == nullptr) {
        return false;
    }
    uint32_t clsid = 0;
    if (!Check(mStream->GetUint32(clsid)) || clsid == 0) {
        return false;
    }
    if (!IsPersistableClass(clsid)) {
        Fail("an embedded object names a class that is not persistable");
        return false;
    }
    // Counts the objects still being read, not all embedded ones: neighbours return to the same
    // depth, while a chain is cut at its sixty-fifth level.
    if (mFrame->embeddedDepth >= kMaxEmbeddedDepth) {
        Fail("embedded objects nest too deep");
        return false;
    }
    cKJAutoRefCount<cIVXPersistSerializable2> object;
    cIVXCOM* com = VXCOM();
    if (com == nullptr ||
        !com->GetClassObject(clsid, cIVXPersistSerializable2::kIID, object.AsPPVoidParam())) {
        Fail("an embedded object cannot be created");
        return false;
    }
    cResourceInfo* frame = mFrame;
    ++frame->embeddedDepth;
    const bool read = object->ReadFrom(this);
    --frame->embeddedDepth;
    if (!read) {
        Fail("an embedded object refused its data");
        return false;
    }
    return object->QueryInterface(iid, out);
}

// A null reference is a single 0 byte; others are a present byte, a byte choosing the table and a
// 32-bit index. Bytes 1 and 1 with index 2 name dependents[2]; bytes 1 and 0 with index 0 name the
// root.
bool cVXPersistBinaryReader::SReadObjectRef(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    *out = nullptr;
    if (mStream == nullptr) {
        return false;
    }
    uint8_t present = 0;
    if (!Check(mStream->GetUint8(present)) || present == 0) {
        return false;
    }
    uint8_t foreign = 0;
    uint32_t index = 0;
    if (!Check(mStream->GetUint8(foreign)) || !Check(mStream->GetUint32(index))) {
        return false;
    }
    cIVXUnknown* entry = nullptr;
    if (foreign != 0) {
        if (index >= mFrame->dependents.size()) {
            Fail("a reference names an entry beyond the dependent table");
            return false;
        }
        entry = mFrame->dependents[index];
    } else {
        if (index >= mFrame->objects.size()) {
            Fail("a reference names an entry beyond the object table");
            return false;
        }
        entry = mFrame->objects[index];
    }
    // A null slot gives false without failing the frame, so objects must cope with a dependent
    // that was not found.
    return entry != nullptr && entry->QueryInterface(iid, out);
}

// The name is allocated before any read, so callers get a string object even when nothing could be
// read. The chain stops at the first failure and leaves the later fields as constructed.
cVXPersistTypeInfo cVXPersistBinaryReader::ReadTypeInfo() {
    cVXPersistTypeInfo info;
    info.name = new cKJString();
    if (mStream != nullptr) {
        Check(mStream->GetVXStr(*info.name)) && Check(mStream->GetUint32(info.typeId)) &&
            Check(mStream->GetUint32(info.version));
    }
    return info;
}

cIVXIStream* cVXPersistBinaryReader::InputStream() {
    return mStream;
}

uint32_t cVXPersistBinaryReader::GetNamespaceID() {
    return mNamespaceId;
}
