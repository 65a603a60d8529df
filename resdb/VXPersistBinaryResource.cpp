/*
 * Keeps a private copy of a block of bytes and offers it through a second interface beside the
 * base resource's. SetData does all the allocating and freeing, the destructor's included.
 */
#include "resdb/VXPersistBinaryResource.h"

#include <cstring>

#include "system/KJFastAlloc.h"

cVXPersistBinaryResource::~cVXPersistBinaryResource() {
    SetData(nullptr, 0);
}

bool cVXPersistBinaryResource::QueryInterface(uint32_t iid, void** out) {
    if (iid != cIVXPersistBinaryResource::kIID) {
        return cVXPersistResource::QueryInterface(iid, out);
    }
    if (out == nullptr) {
        return false;
    }
    *out = static_cast<cIVXPersistBinaryResource*>(this);
    AddRef();
    return true;
}

// Calls through either base class reach the one count kept by cVXPersistResource.
uint32_t cVXPersistBinaryResource::AddRef() {
    return cVXPersistResource::AddRef();
}

uint32_t cVXPersistBinaryResource::Release() {
    return cVXPersistResource::Release();
}

bool cVXPersistBinaryResource::SetData(const void* bytes, uint32_t length) {
    if (bytes == nullptr || length == 0) {
        KJFastFree(mData);
        mData = nullptr;
        mCapacity = 0;
        mLength = 0;
        return true;
    }
    if (mCapacity < length) {
        uint8_t* grown = static_cast<uint8_t*>(KJFastMalloc(length));
        if (grown == nullptr) {
            return false;
        }
        std::memcpy(grown, bytes, length);
        // Freed only after the copy, because the source bytes may lie inside the old buffer. An
        // allocation that fails has returned before this point, with the old data intact.
        KJFastFree(mData);
        mData = grown;
        mCapacity = length;
    } else {
        // The bytes may lie inside the buffer being reused.
        std::memmove(mData, bytes, length);
    }
    mLength = length;
    return true;
}

// The pointer is borrowed and goes stale when a later SetData replaces or frees the buffer.
const uint8_t* cVXPersistBinaryResource::GetData() {
    return mData;
}

uint32_t cVXPersistBinaryResource::GetDataLength() {
    return mLength;
}

VXCOM_DEFINE_FACTORY_PAIR(cVXPersistBinaryResource, cIVXPersistBinaryResource,
                          cVXPersistBinaryResource::kCLSID)
