#pragma once

#include <cstddef>
#include <cstdint>

// The blocks of one slab allocator: a record per block, found by address in a hash table, and the
// blocks with free units kept in address order. Records and tables come from the host's process heap.
// One thread at a time.
namespace nKJSlab {

struct BlockEntry {
    uintptr_t mAddress;
    uint32_t mMask;          // bit i set: unit i is taken
    uint32_t mPriority : 31; // heap order of the open-block tree
    uint32_t mFull : 1;
    BlockEntry* mLeft; // open-block tree; the next free record while unused
    BlockEntry* mRight;
};

// Every block, open and full, by address. Blocks are `1 << blockShift` bytes and never overlap, so at
// most one starts in each aligned window of that size.
class cBlockTable {
public:
    explicit cBlockTable(uint32_t blockShift) : mBlockShift(blockShift) {}
    ~cBlockTable();
    cBlockTable(const cBlockTable&) = delete;
    cBlockTable& operator=(const cBlockTable&) = delete;

    // The block that holds `address`, or null.
    BlockEntry* FindContaining(uintptr_t address) const;
    // False when the table cannot grow; nothing changes then.
    bool Insert(BlockEntry* entry);
    void Erase(BlockEntry* entry);
    std::size_t Count() const { return mCount; }
    // Calls `visit` for every entry, in no particular order.
    template <typename Visit> void ForEach(Visit visit) const {
        for (uint32_t slot = 0; slot < mCapacity; ++slot) {
            if (mSlots[slot] != nullptr) {
                visit(mSlots[slot]);
            }
        }
    }
    // Forgets every entry without freeing any.
    void Reset();

private:
    uint32_t SlotOf(uintptr_t window) const;
    BlockEntry* FindWindow(uintptr_t window) const;
    bool Grow();

    uint32_t mBlockShift;
    BlockEntry** mSlots = nullptr;
    uint32_t mCapacity = 0;
    uint32_t mCount = 0;
};

// The open blocks in address order (a tree kept balanced by random priorities).
class cOpenBlocks {
public:
    cOpenBlocks() = default;
    cOpenBlocks(const cOpenBlocks&) = delete;
    cOpenBlocks& operator=(const cOpenBlocks&) = delete;

    void Insert(BlockEntry* entry);
    void Erase(BlockEntry* entry);
    // The first block, or null when there is none.
    BlockEntry* First() const;
    // The next block after `entry` in address order, or null after the last.
    BlockEntry* After(const BlockEntry* entry) const;
    bool IsEmpty() const { return mRoot == nullptr; }
    std::size_t Count() const { return mCount; }
    void Reset() {
        mRoot = nullptr;
        mCount = 0;
    }

private:
    BlockEntry* mRoot = nullptr;
    std::size_t mCount = 0;
};

// Records kept close together, so that looking blocks up touches little memory. Records are reused and
// go back to the host's heap with the pool.
class cEntryPool {
public:
    cEntryPool() = default;
    ~cEntryPool();
    cEntryPool(const cEntryPool&) = delete;
    cEntryPool& operator=(const cEntryPool&) = delete;

    // A zeroed record for the block at `address`, or null when the heap is exhausted.
    BlockEntry* New(uintptr_t address);
    void Delete(BlockEntry* entry);

private:
    struct Chunk;
    Chunk* mChunks = nullptr;
    BlockEntry* mFree = nullptr;
};

} // namespace nKJSlab
