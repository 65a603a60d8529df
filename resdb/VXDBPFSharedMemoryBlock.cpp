/*
 * Allocates the count and data bytes as one piece and frees both when the last reference goes.
 */
#include "resdb/VXDBPFSharedMemoryBlock.h"

#include <new>

#include "system/KJFastAlloc.h"
#include "system/KJThreadSafeAdd.h"

cVXDBPFSharedMemoryBlock* cVXDBPFSharedMemoryBlock::Create(uint32_t size) {
    // Keeps the sum below within 32 bits; a wrapped sum would allocate too little.
    if (size > UINT32_MAX - sizeof(cVXDBPFSharedMemoryBlock))
        return nullptr;
    void* memory = KJFastMalloc(static_cast<uint32_t>(sizeof(cVXDBPFSharedMemoryBlock) + size));
    if (memory == nullptr)
        return nullptr;
    return new (memory) cVXDBPFSharedMemoryBlock();
}

uint32_t cVXDBPFSharedMemoryBlock::AddRef() {
    return KJThreadSafeAdd(mRefCount, 1);
}

uint32_t cVXDBPFSharedMemoryBlock::Release() {
    // Decide on the atomic result: another record may drop its reference at the same moment.
    const uint32_t count = KJThreadSafeAdd(mRefCount, -1);
    if (count == 0) {
        // Memory from KJFastMalloc needs an explicit destructor call before KJFastFree. Afterwards
        // only the local count may be used.
        this->~cVXDBPFSharedMemoryBlock();
        KJFastFree(this);
    }
    return count;
}
