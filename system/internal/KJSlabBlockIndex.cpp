#include "system/internal/KJSlabBlockIndex.h"

#include <cstring>

#include "system/KJFastAlloc.h"

namespace nKJSlab {

namespace {

constexpr uint32_t kFirstCapacity = 16;

// Splits a tree into the entries below `address` and those at or above it.
void Split(BlockEntry* node, uintptr_t address, BlockEntry** below, BlockEntry** rest) {
    if (node == nullptr) {
        *below = *rest = nullptr;
    } else if (node->mAddress < address) {
        Split(node->mRight, address, &node->mRight, rest);
        *below = node;
    } else {
        Split(node->mLeft, address, below, &node->mLeft);
        *rest = node;
    }
}

// Joins two trees whose entries are all in order, `low` before `high`.
BlockEntry* Merge(BlockEntry* low, BlockEntry* high) {
    if (low == nullptr) {
        return high;
    }
    if (high == nullptr) {
        return low;
    }
    if (low->mPriority > high->mPriority) {
        low->mRight = Merge(low->mRight, high);
        return low;
    }
    high->mLeft = Merge(low, high->mLeft);
    return high;
}

uint32_t Mix(uint64_t value) {
    value ^= value >> 33;
    value *= 0xFF51AFD7ED558CCDull;
    value ^= value >> 33;
    return static_cast<uint32_t>(value);
}

} // namespace

struct cEntryPool::Chunk {
    Chunk* mNext;
    BlockEntry mEntries[127];
};

cEntryPool::~cEntryPool() {
    while (mChunks != nullptr) {
        Chunk* next = mChunks->mNext;
        KJOSFree(mChunks, sizeof(Chunk));
        mChunks = next;
    }
}

BlockEntry* cEntryPool::New(uintptr_t address) {
    if (mFree == nullptr) {
        auto* chunk = static_cast<Chunk*>(KJOSAlloc(sizeof(Chunk)));
        if (chunk == nullptr) {
            return nullptr;
        }
        chunk->mNext = mChunks;
        mChunks = chunk;
        for (BlockEntry& entry : chunk->mEntries) {
            entry.mLeft = mFree;
            mFree = &entry;
        }
    }
    BlockEntry* entry = mFree;
    mFree = entry->mLeft;
    entry->mAddress = address;
    entry->mMask = 0;
    entry->mPriority = Mix(address) >> 1;
    entry->mFull = 0;
    entry->mLeft = entry->mRight = nullptr;
    return entry;
}

void cEntryPool::Delete(BlockEntry* entry) {
    if (entry != nullptr) {
        entry->mLeft = mFree;
        mFree = entry;
    }
}

cBlockTable::~cBlockTable() {
    KJOSFree(mSlots, mCapacity * sizeof(tSlot));
}

void cBlockTable::Reset() {
    if (mSlots != nullptr) {
        std::memset(mSlots, 0, mCapacity * sizeof(tSlot));
    }
    mCount = 0;
}

void cBlockTable::Place(BlockEntry* entry) {
    const uintptr_t window = entry->mAddress >> mBlockShift;
    uint32_t slot = SlotOf(window);
    while (mSlots[slot].mEntry != nullptr) {
        slot = (slot + 1) & (mCapacity - 1);
    }
    mSlots[slot] = {window, entry};
}

bool cBlockTable::Grow() {
    const uint32_t capacity = mCapacity == 0 ? kFirstCapacity : mCapacity * 2;
    auto* slots = static_cast<tSlot*>(KJOSAlloc(capacity * sizeof(tSlot)));
    if (slots == nullptr) {
        return false;
    }
    std::memset(slots, 0, capacity * sizeof(tSlot));
    tSlot* const old = mSlots;
    const uint32_t oldCapacity = mCapacity;
    mSlots = slots;
    mCapacity = capacity;
    mHashShift = 64 - static_cast<uint32_t>(__builtin_ctz(capacity));
    for (uint32_t slot = 0; slot < oldCapacity; ++slot) {
        if (old[slot].mEntry != nullptr) {
            Place(old[slot].mEntry);
        }
    }
    KJOSFree(old, oldCapacity * sizeof(tSlot));
    return true;
}

bool cBlockTable::Insert(BlockEntry* entry) {
    // At most half full, so that probes stay short.
    if ((mCount + 1) * 2 > mCapacity && !Grow()) {
        return false;
    }
    Place(entry);
    ++mCount;
    return true;
}

void cBlockTable::Erase(BlockEntry* entry) {
    uint32_t slot = SlotOf(entry->mAddress >> mBlockShift);
    while (mSlots[slot].mEntry != entry) {
        slot = (slot + 1) & (mCapacity - 1);
    }
    // Move later entries of the probe run back, so that no search stops at the hole.
    for (uint32_t next = (slot + 1) & (mCapacity - 1); mSlots[next].mEntry != nullptr;
         next = (next + 1) & (mCapacity - 1)) {
        const uint32_t home = SlotOf(mSlots[next].mWindow);
        const bool movable = slot <= next ? (home <= slot || home > next) : (home <= slot && home > next);
        if (movable) {
            mSlots[slot] = mSlots[next];
            slot = next;
        }
    }
    mSlots[slot] = {0, nullptr};
    --mCount;
}

void cOpenBlocks::InsertInTree(BlockEntry* entry) {
    BlockEntry* below = nullptr;
    BlockEntry* rest = nullptr;
    Split(mRoot, entry->mAddress, &below, &rest);
    entry->mLeft = entry->mRight = nullptr;
    mRoot = Merge(Merge(below, entry), rest);
    ++mCount;
}

void cOpenBlocks::EraseFromTree(BlockEntry* entry) {
    BlockEntry** link = &mRoot;
    while (*link != entry) {
        link = entry->mAddress < (*link)->mAddress ? &(*link)->mLeft : &(*link)->mRight;
    }
    *link = Merge(entry->mLeft, entry->mRight);
    entry->mLeft = entry->mRight = nullptr;
    --mCount;
}

BlockEntry* cOpenBlocks::First() const {
    BlockEntry* node = mRoot;
    while (node != nullptr && node->mLeft != nullptr) {
        node = node->mLeft;
    }
    return node;
}

BlockEntry* cOpenBlocks::After(const BlockEntry* entry) const {
    BlockEntry* best = nullptr;
    for (BlockEntry* node = mRoot; node != nullptr;) {
        if (node->mAddress > entry->mAddress) {
            best = node;
            node = node->mLeft;
        } else {
            node = node->mRight;
        }
    }
    return best;
}

} // namespace nKJSlab
