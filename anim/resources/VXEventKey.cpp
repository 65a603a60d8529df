/*
 * Implements event keys, both the editable counted one and the read-only one over a packed record,
 * and the plain key list, with their storage and creation. A stored list is type information, a
 * count and one object per key; reading passes each key through the virtual AddEventKey, so a
 * derived list decides where it goes. Editable keys and lists start with a count of 0: a new one
 * belongs to nobody until its first AddRef, and the Release that returns the count to 0 deletes
 * it.
 */
#include "anim/resources/VXEventKey.h"

#include <cstring>

#include "files/VXStream.h"
#include "scenegraph/util/KJSceneGraphFields.h"
#include "system/KJFixedSizeAllocator.h"

namespace nVXSceneDBAnim {

namespace {

// Event keys are made one per event of every animation read.
const cKJFastFixedAllocator sAllocator(sizeof(cEventKey));

constexpr char kFieldSeparator = '\n';

// Copies the bytes out instead of casting the pointer, since a byte record promises no alignment
// for T.
template <class T> T ReadAt(const uint8_t* record, uint32_t offset) {
    T value;
    std::memcpy(&value, record + offset, sizeof(T));
    return value;
}

bool AnswersKey(uint32_t iid) {
    return iid == cIVXUnknown::kIID || iid == cIVXPersistSerializable2::kIID || iid == cIEventKey::kIID;
}

} // namespace

bool ReadFailed(cIVXPersistReader* reader) {
    cIVXIStream* stream = reader->InputStream();
    return stream == nullptr || stream->GetError();
}

// Being noexcept, a null block makes the new expression yield null without running the
// constructor. Blocks from either branch go back through the same Delete.
void* cEventKey::operator new(std::size_t size) noexcept {
    return size <= sAllocator.ElementSize() ? sAllocator.New() : KJFastMalloc(static_cast<uint32_t>(size));
}

void cEventKey::operator delete(void* block) noexcept {
    cKJFastFixedAllocator::Delete(block);
}

cEventKey::cEventKey(const cEventKey& other)
    : cIEventKey(), mTicks(other.mTicks), mType(other.mType), mText(other.mText.ToChar()) {}

cEventKey::cEventKey(const cEventKeyConst& other)
    : mTicks(other.Ticks()), mType(other.Type()), mText(other.String()) {}

bool cEventKey::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || !AnswersKey(iid)) {
        return false;
    }
    *out = static_cast<cIEventKey*>(this);
    AddRef();
    return true;
}

// Needs an earlier AddRef: from 0 the unsigned count would wrap to 4294967295 and skip the delete.
// The local keeps the result readable once the members are gone.
uint32_t cEventKey::Release() {
    const uint32_t count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

bool cEventKey::ReadFrom(cIVXPersistReader* reader) {
    // The type information must be consumed to reach the ticks, but its version is not looked at.
    // Ticks and type are set before the text is tried, so a false result can leave them changed.
    reader->ReadTypeInfo();
    mTicks = reader->SReadFloat32();
    mType = static_cast<uint32_t>(reader->SReadSint32());
    return reader->SReadString(mText);
}

cVXPersistTypeInfo cEventKey::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cEventKey")), kCLSID, kVersion};
}

bool cEventKey::WriteTo(cIVXPersistWriter* writer) const {
    return writer->WriteTypeInfo(TypeInfo()) && writer->SWriteFloat32(mTicks) &&
           writer->SWriteSint32(static_cast<int32_t>(mType)) && writer->SWriteString(mText);
}

cIEventKey* cEventKey::Clone() const {
    return new cEventKey(*this);
}

void cEventKey::SetField(const char* name, const char* value) {
    nKJSceneGraph::SetField(mText, name, value, kFieldSeparator);
}

void cEventKey::GetField(const char* name, cIVXString& value) const {
    nKJSceneGraph::GetField(mText.ToChar(), name, value, kFieldSeparator);
}

bool cEventKeyConst::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || !AnswersKey(iid)) {
        return false;
    }
    *out = static_cast<cIEventKey*>(this);
    return true;
}

cVXPersistTypeInfo cEventKeyConst::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cEventKeyConst")), kTypeID, kVersion};
}

cIEventKey* cEventKeyConst::Clone() const {
    cIEventKey* key = new cEventKey(*this);
    key->AddRef();
    return key;
}

uint16_t cEventKeyConst::StoredTicks() const {
    return ReadAt<uint16_t>(mRecord, 4);
}

int16_t cEventKeyConst::StoredType() const {
    return ReadAt<int16_t>(mRecord, 6);
}

float cEventKeyConst::Ticks() const {
    return static_cast<float>(StoredTicks());
}

// A stored 0xFFFF is -1 and comes out as 0xFFFFFFFF, while 0x0005 stays 5; compare against the
// extended value.
uint32_t cEventKeyConst::Type() const {
    return static_cast<uint32_t>(static_cast<int32_t>(StoredType()));
}

void cEventKeyConst::GetField(const char* name, cIVXString& value) const {
    nKJSceneGraph::GetField(String(), name, value, kFieldSeparator);
}

bool cEventKeyList::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr ||
        (iid != cIVXUnknown::kIID && iid != cIVXPersistSerializable2::kIID && iid != cIEventKeyList::kIID)) {
        return false;
    }
    *out = static_cast<cIEventKeyList*>(this);
    AddRef();
    return true;
}

// cEventChannel forwards its Release here; the virtual destructor makes the delete destroy the
// whole derived object.
uint32_t cEventKeyList::Release() {
    const uint32_t count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

// Erasing drops the list's reference, which may delete the key, and moves later keys down by one.
// The index must be below the count.
void cEventKeyList::RemoveEventKey(uint32_t index) {
    mKeys.erase(mKeys.begin() + index);
}

void cEventKeyList::RemoveTailEventKeys(uint32_t index) {
    mKeys.erase(mKeys.begin() + index, mKeys.end());
}

int32_t cEventKeyList::IndexOfEventKey(const cIEventKey* key, uint32_t start) const {
    for (uint32_t i = start; i < mKeys.size(); ++i) {
        if (mKeys[i] == key) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

void cEventKeyList::PushEventKeyList(cIEventKey* key) {
    mKeys.emplace_back(key);
}

void cEventKeyList::InsertEventKeyList(cIEventKey* key, uint32_t index) {
    mKeys.emplace(mKeys.begin() + index, key);
}

bool cEventKeyList::ReadFrom(cIVXPersistReader* reader) {
    return ReadKeyList(reader);
}

cVXPersistTypeInfo cEventKeyList::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cEventKeyList")), kCLSID, kVersion};
}

bool cEventKeyList::WriteTo(cIVXPersistWriter* writer) const {
    return WriteKeyList(writer);
}

// Keys already held stay in the list. If the count is 5 and the stream fails during the third
// object, the loop ends with i at 3 and the result is false.
bool cEventKeyList::ReadKeyList(cIVXPersistReader* reader) {
    reader->ReadTypeInfo();
    const uint32_t count = reader->SReadUint32();
    // The count is outside data: it is walked, never reserved, and a failed read ends the walk.
    for (uint32_t i = 0; i < count && !ReadFailed(reader); ++i) {
        // Made afresh on each pass, so its reference ends there and the list's own keeps the key
        // alive.
        cKJAutoRefCount<cIEventKey> key;
        reader->SReadObject(cIEventKey::kIID, key.AsPPVoidParam());
        if (key != nullptr) {
            AddEventKey(key);
        }
    }
    // Catches a failure in the last object or in the count itself, which the loop test does not
    // report.
    return !ReadFailed(reader);
}

bool cEventKeyList::WriteKeyList(cIVXPersistWriter* writer) const {
    // Spelled out instead of calling TypeInfo(), which is virtual and would name the derived class
    // when a channel writes its nested list block.
    const cVXPersistTypeInfo info{cKJAutoRefCount<cIVXString>(new cKJString("cEventKeyList")), kCLSID, kVersion};
    bool written = writer->WriteTypeInfo(info) && writer->SWriteUint32(NumEventKeys());
    for (uint32_t i = 0; written && i < NumEventKeys(); ++i) {
        written = writer->SWriteObject(EventKey(i));
    }
    return written;
}

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecEventKey() {
    return static_cast<nVXSceneDBAnim::cIEventKey*>(new nVXSceneDBAnim::cEventKey());
}

uint32_t VXCOM_nVXSceneDBAnim_cEventKeyCLSID() {
    return nVXSceneDBAnim::cEventKey::kCLSID;
}

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecEventKeyList() {
    return static_cast<nVXSceneDBAnim::cIEventKeyList*>(new nVXSceneDBAnim::cEventKeyList());
}

uint32_t VXCOM_nVXSceneDBAnim_cEventKeyListCLSID() {
    return nVXSceneDBAnim::cEventKeyList::kCLSID;
}
