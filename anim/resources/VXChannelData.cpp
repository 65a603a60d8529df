/*
 * Keeps the float values of one channel in a heap block sized by its channel type, inside a
 * reference-counted object that can be saved and loaded. The type given to Init decides how many
 * floats there are, and value access relies on that block. WriteTo and ReadFrom follow the same
 * sequence of type info, type object, count, floats and flag, so a change to one needs the
 * matching change in the other.
 */
#include "anim/resources/VXChannelData.h"

#include <algorithm>
#include <cstring>

#include "anim/resources/VXChannelType.h"
#include "system/KJFixedSizeAllocator.h"
#include "text/KJString.h"

namespace nVXSceneDBAnim {

namespace {

// Channel data objects are made in large numbers by resources and the channel network.
const cKJFastFixedAllocator sAllocator(sizeof(cChannelData));

} // namespace

// Because this operator is noexcept, a null result makes the new expression skip the constructor
// and yield null.
void* cChannelData::operator new(std::size_t size) noexcept {
    return size <= sAllocator.ElementSize() ? sAllocator.New() : KJFastMalloc(static_cast<uint32_t>(size));
}

void cChannelData::operator delete(void* block) noexcept {
    cKJFastFixedAllocator::Delete(block);
}

cChannelData::~cChannelData() {
    delete[] mValues;
}

bool cChannelData::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr ||
        (iid != cIVXUnknown::kIID && iid != cIVXPersistSerializable2::kIID && iid != cIChannelData::kIID)) {
        return false;
    }
    *out = static_cast<cIChannelData*>(this);
    AddRef();
    return true;
}

uint32_t cChannelData::Release() {
    // Copied to a local because the member is gone once the object has deleted itself.
    const uint32_t count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

void cChannelData::Init(cIChannelType* type) {
    mChannelType = type;
    delete[] mValues;
    // Cleared before the allocation so that a null type or a throwing new leaves no dangling
    // pointer for the destructor.
    mValues = nullptr;
    if (type != nullptr) {
        mValues = new float[type->NumFloats()]();
    }
}

void cChannelData::SetData(const float* values) {
    std::memcpy(mValues, values, mChannelType->NumBytes());
}

cVXPersistTypeInfo cChannelData::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cChannelData")), kCLSID, kVersion};
}

bool cChannelData::WriteTo(cIVXPersistWriter* writer) const {
    const uint32_t count = mChannelType != nullptr ? mChannelType->NumFloats() : 0;
    bool written = writer->WriteTypeInfo(TypeInfo()) && writer->SWriteObject(mChannelType.operator->()) &&
                   writer->SWriteUint32(count);
    for (uint32_t i = 0; written && i < count; ++i) {
        written = writer->SWriteFloat32(mValues[i]);
    }
    return written && writer->SWriteUint32(mBaseDataEnabled ? 1 : 0);
}

bool cChannelData::ReadFrom(cIVXPersistReader* reader) {
    reader->ReadTypeInfo();
    cKJAutoRefCount<cIChannelType> type;
    // False for a stored null as well; a failed read has already failed the graph.
    reader->SReadObject(cIChannelType::kIID, type.AsPPVoidParam());
    Init(type);
    const uint32_t count = reader->SReadUint32();
    // With 5 stored values and a type of 3, kept is 3 and 2 are dropped; with 2 stored, the third
    // keeps the 0.0 from Init.
    const uint32_t kept = type != nullptr ? std::min(count, type->NumFloats()) : 0;
    if (kept > 0 && !reader->SReadFloat32Array(mValues, kept)) {
        return false;
    }
    // Values beyond the type's are dropped, a few at a time, so that a bad count ends at the stream's end.
    float dropped[16];
    for (uint32_t left = count - kept; left > 0;) {
        const uint32_t chunk = std::min<uint32_t>(left, 16);
        if (!reader->SReadFloat32Array(dropped, chunk)) {
            return false;
        }
        left -= chunk;
    }
    mBaseDataEnabled = reader->SReadUint32() != 0;
    return true;
}

} // namespace nVXSceneDBAnim

// The new object has a count of 0, so the caller has to take the first reference.
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelData() {
    return static_cast<nVXSceneDBAnim::cIChannelData*>(new nVXSceneDBAnim::cChannelData());
}

uint32_t VXCOM_nVXSceneDBAnim_cChannelDataCLSID() {
    return nVXSceneDBAnim::cChannelData::kCLSID;
}
