#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "system/internal/KJSlabBlockIndex.h"

// A buddy-like allocator of power-of-two sizes carved out of blocks of 32 units of 2^minShift bytes. An
// allocation of 2^shift bytes (minShift <= shift <= minShift + 5) takes 2^(shift - minShift) consecutive
// units at a multiple of that count, so it is aligned to 2^shift within its block. A subclass supplies
// the blocks (AllocBlock) and takes them back (FreeBlock). A block whose last allocation is freed leaves
// the allocator's blocks at once, but the first such block is kept aside as a reserve instead of going
// back through FreeBlock, and the next block the allocator needs is the reserve: a pattern that empties
// and refills a block costs no block traffic. A further emptied block goes back at once while a reserve
// is held; Clear (and so destruction) hands the reserve back too. Not thread-safe: one thread at a
// time.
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
    void* Alloc(uint32_t shift) { return AllocWith(mMinShift, shift); }
    // Gives back what Alloc with the same shift returned. A pointer that is no allocation of this
    // allocator (in no block, not on a unit boundary of the shift, or not taken) changes nothing.
    void Free(void* pointer, uint32_t shift) { FreeWith(mMinShift, pointer, shift); }
    // Clears the units of one allocation at byte `offset` of a block and returns the mask as it was.
    uint32_t FreeFromBlock(Block& block, uint32_t offset, uint32_t shift) const;
    // Hands every block, open and full, and the reserve back through FreeBlock and forgets them.
    void Clear();

    uint32_t UnitShift() const { return mMinShift; }
    std::size_t BlockSize() const { return std::size_t(kUnitsPerBlock) << mMinShift; }
    // Blocks with at least one free unit, and blocks whose units are all taken.
    std::size_t OpenBlockCount() const { return mOpenBlocks.Count(); }
    std::size_t FullBlockCount() const {
        return mBlocks.Count() - mOpenBlocks.Count() - (mReserve != nullptr ? 1 : 0);
    }
    // Whether `block` is the address of a block of this allocator, and if so whether it is full; the
    // mask goes to `mask` (optional).
    bool FindBlock(const void* block, bool* full, uint32_t* mask) const;
    // The unit where the next search starts, and the block searched first (null: the first open block).
    uint32_t Hint() const { return mHint; }
    const void* CursorBlock() const;
    // The empty block kept for the next block needed, or null. It holds no allocation and is none of
    // the blocks that FindBlock and the counts know.
    const void* ReserveBlock() const {
        return mReserve == nullptr ? nullptr : reinterpret_cast<const void*>(mReserve->mAddress);
    }
    // Blocks taken through AllocBlock and handed back through FreeBlock since construction.
    uint64_t BlocksObtained() const { return mBlocksObtained; }
    uint64_t BlocksReleased() const { return mBlocksReleased; }

protected:
    explicit cKJSlabAllocatorBase(uint32_t minShift);
    // Forgets the blocks without handing them back: a subclass's destructor calls Clear first.
    ~cKJSlabAllocatorBase();

    // Alloc and Free, with the unit shift given as a compile-time constant where the caller knows it.
    template <typename UnitShift> void* AllocWith(UnitShift unitShift, uint32_t shift) {
        const uint32_t minShift = unitShift;
        const uint32_t k = shift - minShift;
        // A run in the block searched first is what the search would take. Only a block that fills
        // while others are open, or none with room, needs the search's bookkeeping.
        nKJSlab::BlockEntry* entry = mCursor != nullptr ? mCursor : mOpenBlocks.FirstIfRoot();
        // With no open block the reserve is the new block, and the search starts in it.
        if (entry == nullptr && mReserve != nullptr && k <= 5 && mOpenBlocks.IsEmpty()) {
            entry = mReserve;
            mReserve = nullptr;
            mOpenBlocks.Insert(entry);
        }
        if (k <= 5 && entry != nullptr) {
            const uint32_t start = mHint & (31 & (31u << k));
            const uint32_t mask = entry->mMask;
            const int distance = FindRun(mask, k, start);
            if (distance >= 0) {
                const uint32_t position = start + static_cast<uint32_t>(distance);
                const uint32_t unit = position & 31;
                const uint32_t taken = mask | (RunBits(k) << unit);
                if (taken != kAllUnits || mOpenBlocks.IsOnly(entry)) {
                    entry->mMask = taken;
                    mHint = position + (1u << k);
                    mCursor = entry;
                    if (taken == kAllUnits) {
                        entry->mFull = 1;
                        mOpenBlocks.Reset();
                        mCursor = nullptr;
                    }
                    return reinterpret_cast<void*>(entry->mAddress + (uintptr_t(unit) << minShift));
                }
            }
        }
        return Search(shift);
    }
    template <typename UnitShift> void FreeWith(UnitShift unitShift, void* pointer, uint32_t shift) {
        const uint32_t minShift = unitShift;
        const uint32_t k = shift - minShift;
        if (k > 5) {
            return;
        }
        // Frees tend to follow one another in one block, which is then found without the table.
        const auto address = reinterpret_cast<uintptr_t>(pointer);
        nKJSlab::BlockEntry* entry = mRecent;
        if (entry == nullptr || address - entry->mAddress >= (uintptr_t(kUnitsPerBlock) << minShift)) {
            entry = mBlocks.FindContaining(address);
            if (entry == nullptr) {
                return;
            }
            mRecent = entry;
        }
        const auto offset = static_cast<uint32_t>(address - entry->mAddress);
        const uint32_t bits = RunBits(k) << (offset >> minShift);
        const uint32_t mask = entry->mMask;
        // Only what Alloc handed out is cleared, so a stray pointer cannot free another allocation's
        // units.
        if ((offset & ((1u << shift) - 1)) != 0 || (mask & bits) != bits) {
            return;
        }
        if (mask == bits) {
            // The only open block emptied becomes the reserve without a walk of the open blocks.
            if (mReserve == nullptr && !entry->mFull && mOpenBlocks.IsOnly(entry)) {
                entry->mMask = 0;
                mOpenBlocks.Reset();
                mCursor = nullptr;
                mReserve = entry;
                return;
            }
            Release(entry);
            return;
        }
        entry->mMask = mask & ~bits;
        if (entry->mFull) {
            entry->mFull = 0;
            mOpenBlocks.Insert(entry);
        }
    }

private:
    static constexpr uint32_t kAllUnits = 0xFFFFFFFFu;
    // The mask of 2^k units.
    static uint32_t RunBits(uint32_t k) { return k == 5 ? kAllUnits : (1u << (1u << k)) - 1; }
    // The first free run of 2^k units at or after unit `start` (a multiple of the run), trying the
    // positions in order and wrapping at the end of the block: the distance from `start`, or -1.
    static int FindRun(uint32_t mask, uint32_t k, uint32_t start) {
        // The unit positions where a run of 2^k units may start.
        static constexpr uint32_t kAlignedStarts[] = {0xFFFFFFFFu, 0x55555555u, 0x11111111u,
                                                      0x01010101u, 0x00010001u, 0x00000001u};
        uint32_t free = ~mask;
        for (uint32_t width = 1; width < (1u << k); width <<= 1) {
            free &= free >> width;
        }
        const uint32_t starts = std::rotr(free & kAlignedStarts[k], static_cast<int>(start & 31));
        return starts == 0 ? -1 : __builtin_ctz(starts);
    }

    void* Search(uint32_t shift);
    // Takes out a block whose last allocation is being freed: it becomes the reserve, or goes back when
    // a reserve is already held.
    void Release(nKJSlab::BlockEntry* entry);
    nKJSlab::BlockEntry* AddBlock();
    void ForgetBlock(nKJSlab::BlockEntry* entry);

    uint32_t mMinShift;
    nKJSlab::cEntryPool mEntries;
    nKJSlab::cBlockTable mBlocks;
    nKJSlab::cOpenBlocks mOpenBlocks;
    uint32_t mHint = 0;
    nKJSlab::BlockEntry* mCursor = nullptr; // null: the end of the open blocks
    nKJSlab::BlockEntry* mRecent = nullptr; // the block of a recent free, if still held
    // An emptied block not yet handed back. Its record stays in the table with an empty mask, so a free
    // into it finds nothing taken, and taking it up again costs no table work.
    nKJSlab::BlockEntry* mReserve = nullptr;
    uint64_t mBlocksObtained = 0;
    uint64_t mBlocksReleased = 0;
};

// The allocator for units of 2^MinShift bytes. MaxShift is the largest size its users take; nothing
// reads it.
template <int MinShift, int MaxShift> class cKJSlabAllocator : public cKJSlabAllocatorBase {
    static_assert(MinShift >= 4 && MinShift <= 24 && MaxShift >= MinShift);

public:
    // The base's Alloc and Free, with the unit size known at compile time.
    void* Alloc(uint32_t shift) { return AllocWith(kMinShift, shift); }
    void Free(void* pointer, uint32_t shift) { FreeWith(kMinShift, pointer, shift); }

protected:
    static constexpr std::integral_constant<uint32_t, MinShift> kMinShift{};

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
