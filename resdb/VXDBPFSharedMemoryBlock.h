#pragma once

#include <cstdint>

// Bytes shared by the memory read records of one package record: one allocation of a 32-bit reference
// count followed by the data bytes. The block does not know its own size; the records that share it do.
//
// A new block has count 0: the creator adds the first reference. AddRef and Release change the count
// atomically, because records over the same block may be released on different threads; the data bytes
// themselves are not locked.
class cVXDBPFSharedMemoryBlock {
public:
    // A new block of `size` data bytes (not cleared), count 0; null when the allocation fails.
    static cVXDBPFSharedMemoryBlock* Create(uint32_t size);

    cVXDBPFSharedMemoryBlock(const cVXDBPFSharedMemoryBlock&) = delete;
    cVXDBPFSharedMemoryBlock& operator=(const cVXDBPFSharedMemoryBlock&) = delete;

    // Both return the new count; Release frees the block when the count reaches 0.
    uint32_t AddRef();
    uint32_t Release();

    uint8_t* GetData() { return reinterpret_cast<uint8_t*>(this) + sizeof(*this); }

private:
    cVXDBPFSharedMemoryBlock() = default;
    ~cVXDBPFSharedMemoryBlock() = default;

    volatile uint32_t mRefCount = 0;
};

static_assert(sizeof(cVXDBPFSharedMemoryBlock) == 4, "the data bytes follow the 32-bit count directly");
