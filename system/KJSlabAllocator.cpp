/*
 * Carves power-of-two allocations out of blocks of 32 units, with one mask bit per unit. The
 * header's inline code serves the simple cases; Search takes over otherwise, walks the open blocks
 * in a circle from the cursor and then asks AddBlock for another. Release takes out a block whose
 * last allocation is freed. A block's record stays in mBlocks until the block is handed back, but
 * is in mOpenBlocks only while it has a free unit and is not the reserve. The small allocator
 * takes its blocks from the large one, which must therefore outlive it.
 */
#include "system/KJSlabAllocator.h"

#include <algorithm>

#include "shell/Win32Process.h"
#include "system/KJFastAlloc.h"

using nKJSlab::BlockEntry;

namespace {

// Must equal the large allocator's BlockSize(): 32 units of 2^14 bytes are 0x80000.
constexpr uint32_t kLargeBlockBytes = 0x80000;
constexpr uint32_t kLargeUnitShift = 14;

// Shifting a 32-bit value by 32 is undefined, so a whole block is a separate case; 4 units give
// 0xF.
uint32_t UnitBits(uint32_t unitCount) {
    return unitCount == 32 ? 0xFFFFFFFFu : (1u << unitCount) - 1;
}

} // namespace

cKJSlabAllocatorBase::cKJSlabAllocatorBase(uint32_t minShift) : mMinShift(minShift), mBlocks(minShift + 5) {}

cKJSlabAllocatorBase::~cKJSlabAllocatorBase() = default;

void* cKJSlabAllocatorBase::Search(uint32_t shift) {
    if (shift < mMinShift || shift > mMinShift + 5) {
        return nullptr;
    }
    const uint32_t k = shift - mMinShift;
    const uint32_t units = 1u << k;
    // The hint rounded down to a multiple of the run.
    const uint32_t start = mHint & (31 & (31u << k));
    for (;;) {
        if (mCursor == nullptr) {
            mCursor = mOpenBlocks.First();
        }
        BlockEntry* entry = mCursor;
        while (entry != nullptr) {
            const int distance = FindRun(entry->mMask, k, start);
            if (distance >= 0) {
                // With k 1, hint 5 and mask 0xF0, start is 4 and the distance 4, so position is 8:
                // bits 8 and 9 are set and the hint becomes 10. After a wrap the position passes
                // 31, and 34 means unit 2.
                const uint32_t position = start + static_cast<uint32_t>(distance);
                const uint32_t unit = position & 31;
                entry->mMask |= UnitBits(units) << unit;
                mHint = position + units;
                mCursor = entry;
                void* result = reinterpret_cast<void*>(entry->mAddress + (uintptr_t(unit) << mMinShift));
                if (entry->mMask == 0xFFFFFFFFu) {
                    // Steps the cursor on while the block still has its place among the open
                    // blocks; null after the last one makes the next search begin at the first.
                    mCursor = mOpenBlocks.After(entry);
                    mOpenBlocks.Erase(entry);
                    entry->mFull = 1;
                }
                return result;
            }
            BlockEntry* next = mOpenBlocks.After(entry);
            // The walk ends on coming back to the cursor, so the cursor must itself be an open
            // block.
            entry = next != nullptr ? next : mOpenBlocks.First();
            if (entry == mCursor) {
                break;
            }
        }
        BlockEntry* added = AddBlock();
        if (added == nullptr) {
            return nullptr;
        }
        mCursor = added;
    }
}

BlockEntry* cKJSlabAllocatorBase::AddBlock() {
    // The reserve serves first, so a block emptied and needed again costs no block traffic.
    if (mReserve != nullptr) {
        BlockEntry* entry = mReserve;
        mReserve = nullptr;
        mOpenBlocks.Insert(entry);
        return entry;
    }
    Block block;
    void* address = AllocBlock(block);
    if (address == nullptr) {
        return nullptr;
    }
    ++mBlocksObtained;
    BlockEntry* entry = mEntries.New(reinterpret_cast<uintptr_t>(address));
    // Without a record or a place in the table the block goes straight back, and counts as both
    // obtained and released.
    if (entry == nullptr || !mBlocks.Insert(entry)) {
        mEntries.Delete(entry);
        ++mBlocksReleased;
        FreeBlock(block, address);
        return nullptr;
    }
    entry->mMask = block.mMask;
    mOpenBlocks.Insert(entry);
    return entry;
}

void cKJSlabAllocatorBase::ForgetBlock(BlockEntry* entry) {
    // FreeWith uses mRecent without asking the table, so it must not outlast the record.
    if (mRecent == entry) {
        mRecent = nullptr;
    }
    mBlocks.Erase(entry);
    mEntries.Delete(entry);
}

uint32_t cKJSlabAllocatorBase::FreeFromBlock(Block& block, uint32_t offset, uint32_t shift) const {
    const uint32_t previous = block.mMask;
    if (shift < mMinShift || shift > mMinShift + 5 || (offset >> mMinShift) >= kUnitsPerBlock) {
        return previous;
    }
    // With 512-byte units, offset 2048 and shift 10 clear bits 4 and 5. Whether those units were
    // taken is not checked, unlike in Free.
    block.mMask &= ~(UnitBits(1u << (shift - mMinShift)) << (offset >> mMinShift));
    return previous;
}

void cKJSlabAllocatorBase::Release(BlockEntry* entry) {
    entry->mMask = 0;
    // A full block emptied by one free held a whole-block allocation and is not among the open blocks.
    if (entry->mFull) {
        entry->mFull = 0;
    } else {
        // The cursor must leave the block before it is erased, or the next search would start in a
        // block that is no longer open.
        if (mCursor == entry) {
            mCursor = mOpenBlocks.After(entry);
        }
        mOpenBlocks.Erase(entry);
    }
    if (mReserve == nullptr) {
        mReserve = entry;
        return;
    }
    Block released{0};
    ++mBlocksReleased;
    // The address is read from the record, so the block goes back before ForgetBlock deletes the
    // record.
    FreeBlock(released, reinterpret_cast<void*>(entry->mAddress));
    ForgetBlock(entry);
}

void cKJSlabAllocatorBase::Clear() {
    for (BlockEntry* entry = mOpenBlocks.First(); entry != nullptr; entry = mOpenBlocks.After(entry)) {
        Block block{entry->mMask};
        ++mBlocksReleased;
        FreeBlock(block, reinterpret_cast<void*>(entry->mAddress));
    }
    const std::size_t fullCount = FullBlockCount();
    // The extra byte keeps the request above zero when no block is full.
    auto** full =
        static_cast<BlockEntry**>(KJOSAlloc(static_cast<uint32_t>(fullCount * sizeof(BlockEntry*) + 1)));
    std::size_t count = 0;
    if (full != nullptr) {
        mBlocks.ForEach([&](BlockEntry* entry) {
            if (entry->mFull) {
                full[count++] = entry;
            }
        });
        // Full blocks go back in address order, whatever their order in the table.
        std::sort(full, full + count, [](BlockEntry* a, BlockEntry* b) { return a->mAddress < b->mAddress; });
    } else {
        // Without room to sort them the full blocks still go back, in table order.
        mBlocks.ForEach([&](BlockEntry* entry) {
            if (entry->mFull) {
                Block block{entry->mMask};
                ++mBlocksReleased;
                FreeBlock(block, reinterpret_cast<void*>(entry->mAddress));
            }
        });
    }
    for (std::size_t index = 0; index < count; ++index) {
        Block block{full[index]->mMask};
        ++mBlocksReleased;
        FreeBlock(block, reinterpret_cast<void*>(full[index]->mAddress));
    }
    KJOSFree(full, 0);
    // The reserve is neither open nor marked full, so both passes above skip it.
    if (mReserve != nullptr) {
        Block block{0};
        ++mBlocksReleased;
        FreeBlock(block, reinterpret_cast<void*>(mReserve->mAddress));
        mReserve = nullptr;
    }
    // The blocks are gone, so no later Alloc may hand out their units.
    mBlocks.ForEach([this](BlockEntry* entry) { mEntries.Delete(entry); });
    // The hint and the block counters are kept, and the allocator stays usable: the next Alloc
    // finds no open block and asks for a new one.
    mBlocks.Reset();
    mOpenBlocks.Reset();
    mCursor = nullptr;
    mRecent = nullptr;
}

bool cKJSlabAllocatorBase::FindBlock(const void* block, bool* full, uint32_t* mask) const {
    const auto address = reinterpret_cast<uintptr_t>(block);
    BlockEntry* entry = mBlocks.FindContaining(address);
    // The reserve's record is still in the table, so it is ruled out by hand; an address inside a
    // block but not at its start is refused too.
    if (entry == nullptr || entry == mReserve || entry->mAddress != address) {
        return false;
    }
    if (full != nullptr) {
        *full = entry->mFull;
    }
    if (mask != nullptr) {
        *mask = entry->mMask;
    }
    return true;
}

const void* cKJSlabAllocatorBase::CursorBlock() const {
    return mCursor == nullptr ? nullptr : reinterpret_cast<const void*>(mCursor->mAddress);
}

cKJSlabAllocatorLarge::~cKJSlabAllocatorLarge() {
    // Has to happen here, because Clear calls the virtual FreeBlock and this class's override is
    // gone once the base destructor runs.
    Clear();
}

void* cKJSlabAllocatorLarge::AllocBlock(Block&) {
    return VirtualAlloc(nullptr, kLargeBlockBytes, MEM_COMMIT, PAGE_READWRITE);
}

void cKJSlabAllocatorLarge::FreeBlock(Block&, void* address) {
    VirtualFree(address, 0, MEM_RELEASE);
}

cKJSlabAllocatorSmall::~cKJSlabAllocatorSmall() {
    Clear();
}

void* cKJSlabAllocatorSmall::AllocBlock(Block&) {
    // One large unit of 2^14 bytes is exactly a small block of 32 units of 512 bytes.
    return mLarge->Alloc(kLargeUnitShift);
}

void cKJSlabAllocatorSmall::FreeBlock(Block&, void* address) {
    mLarge->Free(address, kLargeUnitShift);
}
