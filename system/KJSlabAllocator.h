#pragma once

#include <cstddef>
#include <cstdint>

#include "system/internal/KJSlabBlockIndex.h"

// A buddy-like allocator of power-of-two sizes carved out of blocks of 32 units of 2^minShift bytes. An
// allocation of 2^shift bytes (minShift <= shift <= minShift + 5) takes 2^(shift - minShift) consecutive
// units at a multiple of that count, so it is aligned to 2^shift within its block. A subclass supplies
// the blocks (AllocBlock) and takes them back (FreeBlock); a block goes back as soon as its last
// allocation is freed. Not thread-safe: one thread at a time.
class cKJSlabAllocatorBase {
public:
    // A block's occupancy: bit i set means unit i is taken.
    struct Block {
        uint32_t mMask = 0;
    };

    static constexpr uint32_t kUnitsPerBlock = 32;

    cKJSlabAllocatorBase(const cKJSlabAllocatorBase&) = delete;
    cKJSlabAllocatorBase& operator=(const cKJSlabAllocatorBase&) = delete;

    // The address of a new block of BlockSize() bytes for `block`, or null when none can be had.
    virtual void* AllocBlock(Block& block) = 0;
    // Takes back a block that AllocBlock returned.
    virtual void FreeBlock(Block& block, void* address) = 0;

    // 2^shift bytes, or null when no new block can be had or the shift is out of range; then nothing
    // changes.
    void* Alloc(uint32_t shift);
    // Gives back what Alloc with the same shift returned. A pointer that is no allocation of this
    // allocator (in no block, not on a unit boundary of the shift, or not taken) changes nothing.
    void Free(void* pointer, uint32_t shift);
    // Clears the units of one allocation at byte `offset` of a block and returns the mask as it was.
    uint32_t FreeFromBlock(Block& block, uint32_t offset, uint32_t shift) const;
    // Hands every block, open and full, back through FreeBlock and forgets them.
    void Clear();

    uint32_t UnitShift() const { return mMinShift; }
    std::size_t BlockSize() const { return std::size_t(kUnitsPerBlock) << mMinShift; }
    // Blocks with at least one free unit, and blocks whose units are all taken.
    std::size_t OpenBlockCount() const { return mOpenBlocks.Count(); }
    std::size_t FullBlockCount() const { return mBlocks.Count() - mOpenBlocks.Count(); }
    // Whether `block` is the address of a block of this allocator, and if so whether it is full; the
    // mask goes to `mask` (optional).
    bool FindBlock(const void* block, bool* full, uint32_t* mask) const;
    // The unit where the next search starts, and the block searched first (null: the first open block).
    uint32_t Hint() const { return mHint; }
    const void* CursorBlock() const;

protected:
    explicit cKJSlabAllocatorBase(uint32_t minShift);
    // Forgets the blocks without handing them back: a subclass's destructor calls Clear first.
    ~cKJSlabAllocatorBase();

private:
    nKJSlab::BlockEntry* AddBlock();
    void ForgetBlock(nKJSlab::BlockEntry* entry);

    uint32_t mMinShift;
    nKJSlab::cEntryPool mEntries;
    nKJSlab::cBlockTable mBlocks;
    nKJSlab::cOpenBlocks mOpenBlocks;
    uint32_t mHint = 0;
    nKJSlab::BlockEntry* mCursor = nullptr; // null: the end of the open blocks
};

// The allocator for units of 2^MinShift bytes. MaxShift is the largest size its users take; nothing
// reads it.
template <int MinShift, int MaxShift> class cKJSlabAllocator : public cKJSlabAllocatorBase {
    static_assert(MinShift >= 4 && MinShift <= 24 && MaxShift >= MinShift);

protected:
    cKJSlabAllocator() : cKJSlabAllocatorBase(MinShift) {}
    ~cKJSlabAllocator() = default;
};

// Units of 16 KiB in blocks of 512 KiB from the host's virtual memory.
class cKJSlabAllocatorLarge final : public cKJSlabAllocator<14, 16> {
public:
    cKJSlabAllocatorLarge() = default;
    ~cKJSlabAllocatorLarge();

    void* AllocBlock(Block& block) override;
    void FreeBlock(Block& block, void* address) override;
};

// Units of 512 bytes in blocks of 16 KiB, each one unit of the large allocator.
class cKJSlabAllocatorSmall final : public cKJSlabAllocator<9, 14> {
public:
    explicit cKJSlabAllocatorSmall(cKJSlabAllocatorLarge* large) : mLarge(large) {}
    ~cKJSlabAllocatorSmall();

    void* AllocBlock(Block& block) override;
    void FreeBlock(Block& block, void* address) override;

private:
    cKJSlabAllocatorLarge* mLarge;
};
