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
// most one starts in each aligned window of that size; a slot keeps the window with the record so that
// a search reads only the table until it finds the one record it wants.
class cBlockTable {
public:
    explicit cBlockTable(uint32_t blockShift) : mBlockShift(blockShift) {}
    ~cBlockTable();
    cBlockTable(const cBlockTable&) = delete;
    cBlockTable& operator=(const cBlockTable&) = delete;

    // The block that holds `address`, or null.
    BlockEntry* FindContaining(uintptr_t address) const {
        if (mCount == 0) {
            return nullptr;
        }
        // The block holding an address starts in the address's window or in the one before it.
        const uintptr_t window = address >> mBlockShift;
        BlockEntry* entry = FindWindow(window);
        if (entry != nullptr && entry->mAddress <= address) {
            return entry;
        }
        entry = FindWindow(window - 1);
        if (entry != nullptr && address - entry->mAddress < (uintptr_t(1) << mBlockShift)) {
            return entry;
        }
        return nullptr;
    }
    // False when the table cannot grow; nothing changes then.
    bool Insert(BlockEntry* entry);
    void Erase(BlockEntry* entry);
    std::size_t Count() const { return mCount; }
    // Calls `visit` for every entry, in no particular order.
    template <typename Visit> void ForEach(Visit visit) const {
        for (uint32_t slot = 0; slot < mCapacity; ++slot) {
            if (mSlots[slot].mEntry != nullptr) {
                visit(mSlots[slot].mEntry);
            }
        }
    }
    // Forgets every entry without freeing any.
    void Reset();

private:
    struct tSlot {
        uintptr_t mWindow;
        BlockEntry* mEntry; // null: an empty slot
    };

    uint32_t SlotOf(uintptr_t window) const {
        return static_cast<uint32_t>((window * 0x9E3779B97F4A7C15ull) >> mHashShift);
    }
    BlockEntry* FindWindow(uintptr_t window) const {
        for (uint32_t slot = SlotOf(window);; slot = (slot + 1) & (mCapacity - 1)) {
            const tSlot& entry = mSlots[slot];
            if (entry.mEntry == nullptr || entry.mWindow == window) {
                return entry.mEntry;
            }
        }
    }
    void Place(BlockEntry* entry);
    bool Grow();

    uint32_t mBlockShift;
    tSlot* mSlots = nullptr;
    uint32_t mCapacity = 0;
    uint32_t mHashShift = 64; // 64 - log2(capacity): the top bits of the product pick the slot
    uint32_t mCount = 0;
};

// The open blocks in address order (a tree kept balanced by random priorities).
class cOpenBlocks {
public:
    cOpenBlocks() = default;
    cOpenBlocks(const cOpenBlocks&) = delete;
    cOpenBlocks& operator=(const cOpenBlocks&) = delete;

    // A block that is the only open one is the common case: it needs no tree work.
    void Insert(BlockEntry* entry) {
        if (mRoot == nullptr) {
            entry->mLeft = entry->mRight = nullptr;
            mRoot = entry;
            mCount = 1;
        } else {
            InsertInTree(entry);
        }
    }
    void Erase(BlockEntry* entry) {
        if (entry == mRoot && entry->mLeft == nullptr && entry->mRight == nullptr) {
            mRoot = nullptr;
            mCount = 0;
        } else {
            EraseFromTree(entry);
        }
    }
    // The first block, or null when there is none.
    BlockEntry* First() const;
    // The next block after `entry` in address order, or null after the last.
    BlockEntry* After(const BlockEntry* entry) const;
    bool IsEmpty() const { return mRoot == nullptr; }
    // The first block when it is the root (so found without a walk), else null.
    BlockEntry* FirstIfRoot() const { return mRoot != nullptr && mRoot->mLeft == nullptr ? mRoot : nullptr; }
    bool IsOnly(const BlockEntry* entry) const { return entry == mRoot && mCount == 1; }
    std::size_t Count() const { return mCount; }
    void Reset() {
        mRoot = nullptr;
        mCount = 0;
    }

private:
    void InsertInTree(BlockEntry* entry);
    void EraseFromTree(BlockEntry* entry);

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
