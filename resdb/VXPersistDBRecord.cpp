#include "resdb/VXPersistDBRecord.h"

#include "framework/KJAutoRefCount.h"

namespace {

constexpr uint16_t kAccessFlagsMask = 0x00FF;
constexpr int kUserFlagsShift = 8;

} // namespace

cVXPersistDBRecord::cVXPersistDBRecord(cIVXPersistDBSegment* segment) : cVXPersistDBRecord({}, segment) {}

cVXPersistDBRecord::cVXPersistDBRecord(const cVXPersistResourceKey& key, cIVXPersistDBSegment* segment)
    : mKey(key), mParent(segment) {
    if (mParent != nullptr) {
        mParent->AddRef();
    }
}

cVXPersistDBRecord::~cVXPersistDBRecord() {
    SetParentSegment(nullptr);
}

bool cVXPersistDBRecord::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXPersistDBRecord::kIID && iid != cIVXUnknown::kIID)) {
        return false;
    }
    *out = static_cast<cIVXPersistDBRecord*>(this);
    AddRef();
    return true;
}

uint32_t cVXPersistDBRecord::AddRef() {
    return ++mRefCount;
}

uint32_t cVXPersistDBRecord::Release() {
    if (mRefCount < 2) {
        delete this;
        return 0;
    }
    return --mRefCount;
}

cVXPersistResourceKey cVXPersistDBRecord::GetKey() {
    return mKey;
}

void cVXPersistDBRecord::SetKey(const cVXPersistResourceKey& key) {
    mKey = key;
}

int32_t cVXPersistDBRecord::GetAccessFlags() {
    return mFlags & kAccessFlagsMask;
}

void cVXPersistDBRecord::SetAccessFlags(int32_t accessFlags) {
    mFlags =
        static_cast<uint16_t>((mFlags & ~kAccessFlagsMask) | (static_cast<uint32_t>(accessFlags) & 0xFF));
}

bool cVXPersistDBRecord::GetUserFlags(uint8_t mask) {
    const uint8_t userFlags = static_cast<uint8_t>(mFlags >> kUserFlagsShift);
    return (userFlags & mask) == mask;
}

void cVXPersistDBRecord::SetUserFlags(uint8_t mask, bool on) {
    const auto bits = static_cast<uint16_t>(mask << kUserFlagsShift);
    mFlags = static_cast<uint16_t>(on ? (mFlags | bits) : (mFlags & ~bits));
}

bool cVXPersistDBRecord::Close() {
    return EndThroughParent(true);
}

bool cVXPersistDBRecord::Abort() {
    return EndThroughParent(false);
}

bool cVXPersistDBRecord::EndThroughParent(bool commit) {
    if (mParent == nullptr) {
        return false;
    }
    // The segment may change the record's parent while ending it; keep it alive through the call.
    cKJAutoRefCount<cIVXPersistDBSegment> parent(mParent);
    const bool result = commit ? parent->CloseRecord(this) : parent->AbortRecord(this);
    SetParentSegment(nullptr);
    return result;
}

bool cVXPersistDBRecord::GetParentSegment(uint32_t iid, void** out) {
    if (mParent == nullptr) {
        return false;
    }
    return mParent->QueryInterface(iid, out);
}

void cVXPersistDBRecord::SetParentSegment(cIVXPersistDBSegment* segment) {
    if (segment != nullptr) {
        segment->AddRef();
    }
    cIVXPersistDBSegment* old = mParent;
    mParent = segment;
    if (old != nullptr) {
        old->Release();
    }
}
