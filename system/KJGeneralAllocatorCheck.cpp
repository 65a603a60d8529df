// The allocator's consistency check.
#include "system/KJGeneralAllocator.h"

#include <algorithm>
#include <cstdio>

#include "system/internal/KJGeneralAllocatorChunk.h"

namespace QB::Allocator {

using namespace nChunk;

namespace {

// The mask test works because kAlignment is a power of two; were it 16, an address ending in 0x8
// would leave 8 and fail.
bool IsAligned(const void* address) {
    return (reinterpret_cast<uintptr_t>(address) & (GeneralAllocator::kAlignment - 1)) == 0;
}

} // namespace

// An arena hands the report to its parent, so the parent's handler hears of arena damage too. The
// result is false even when the handler returns, which lets a check end with "return Fail(...)".
// The handler runs while the check still holds the heap's mutex, and its text lives on this stack
// frame only.
bool GeneralAllocator::Fail(const char* text) {
    if (mParent != nullptr) {
        return mParent->Fail(text);
    }
    char message[160];
    std::snprintf(message, sizeof message, "GeneralAllocator: %s\n", text);
    mAssertionFailureFunction(message, mAssertionFailureContext);
    return false;
}

// Checks the allocator's own heap first and its arenas after. The inner block ends before
// ValidateArenas because that takes the registry mutex, and AcquireArena locks a heap's mutex
// inside the registry's lock; holding both here would reverse that order.
bool GeneralAllocator::Validate() {
    // Chunks that thread caches hold are checked as free chunks of the heap.
    FlushThreadCaches(false);
    {
        ZRVAutoMutex lock(AllocationMutex());
        if (mInitialised == 0) {
            return true;
        }
        // ValidateRegions counts free chunks by walking memory, and ValidateBins must then find
        // exactly that many in its lists, so the order of the calls matters.
        std::size_t freeChunkCount = 0;
        if (!ValidateRegions(&freeChunkCount) || !ValidateBins(freeChunkCount) || !ValidateHeldLists() ||
            !ValidateMappedChunks()) {
            return false;
        }
    }
    return ValidateArenas();
}

// Adds up the largest free chunk of each heap, not all free bytes: 4096 here and 1024 and 512 in
// two arenas give 5632. The call changes the heaps, since held chunks are merged first.
std::size_t GeneralAllocator::MergedFreeBytes() {
    FlushThreadCaches(false);
    std::size_t bytes = 0;
    {
        ZRVAutoMutex lock(AllocationMutex());
        bytes = LargestFreeChunkMerged();
    }
    return bytes + ArenaLargestFreeChunks();
}

// The caller holds this heap's mutex. Held chunks are still marked in use, so the walk would pass
// over them if both kinds of list were not emptied first. The top chunk counts as well.
std::size_t GeneralAllocator::LargestFreeChunkMerged() {
    if (mInitialised == 0) {
        return 0;
    }
    if (MayHaveFastChunks()) {
        ClearFastBins();
    }
    ClearQuickLists();
    std::size_t largest = 0;
    for (CoreBlock* block = mCoreListHead.mNext; block != &mCoreListHead; block = block->mNext) {
        // With a size of zero the fence would be computed to lie before the region's start.
        if (block->mSize == 0) {
            continue;
        }
        const Chunk* const fence = At(AlignDown(block->mAddress + block->mSize, kAlignment),
                                      -static_cast<std::ptrdiff_t>(kFenceBytes));
        for (const Chunk* chunk = reinterpret_cast<const Chunk*>(block->mChunks); chunk != fence;
             chunk = Next(chunk)) {
            if (!IsInUse(chunk)) {
                largest = std::max(largest, SizeOf(chunk));
            }
        }
    }
    return largest;
}

// Walks every region chunk by chunk up to its fence. It adds to the caller's count without
// clearing it, so the count must start at zero.
bool GeneralAllocator::ValidateRegions(std::size_t* freeChunkCount) {
    // A top that points at the unsorted bin stands for no top chunk, and then none has to be
    // found.
    bool topSeen = mTop == BinAt(kUnsortedBin);
    for (CoreBlock* block = mCoreListHead.mNext; block != &mCoreListHead; block = block->mNext) {
        if (block->mNext->mPrev != block || block->mSize > block->mReservedSize) {
            return Fail("core list broken");
        }
        if (block->mSize == 0) {
            continue;
        }
        char* const end = AlignDown(block->mAddress + block->mSize, kAlignment);
        const Chunk* const fence = At(end, -static_cast<std::ptrdiff_t>(kFenceBytes));
        const Chunk* chunk = reinterpret_cast<const Chunk*>(block->mChunks);
        // Nothing lies before the first chunk, so a clear flag would send a backward merge out of
        // the region.
        if ((chunk->mSize & kPrevInUse) == 0) {
            return Fail("first chunk of a region says its predecessor is free");
        }
        bool previousFree = false;
        std::size_t previousSize = 0;
        while (chunk != fence) {
            const std::size_t size = SizeOf(chunk);
            // Rejecting small sizes also keeps a zero size from looping forever, and the last test
            // makes the walk land on the fence: with 64 bytes left, a chunk of 80 fails.
            if (size < kMinChunkSize || size % kAlignment != 0 || Next(chunk) > fence) {
                return Fail("chunk size out of range");
            }
            if (((chunk->mSize & kPrevInUse) == 0) != previousFree) {
                return Fail("in-use flag disagrees with the previous chunk");
            }
            if (previousFree && chunk->mPrevSize != previousSize) {
                return Fail("free chunk's last word disagrees with its size");
            }
            if ((chunk->mSize & kMapped) != 0) {
                return Fail("mapped flag inside a region");
            }
            const bool isFree = !IsInUse(chunk);
            // Top belongs to no bin, so its links point to itself and it stays out of the count
            // that ValidateBins must match.
            if (chunk == mTop) {
                if (Next(chunk) != fence || !isFree || chunk->mForward != chunk ||
                    chunk->mBackward != chunk) {
                    return Fail("top chunk is not the free tail of its region");
                }
                topSeen = true;
            } else if (isFree) {
                if (previousFree) {
                    return Fail("two free chunks side by side");
                }
                ++*freeChunkCount;
            }
            previousFree = isFree;
            previousSize = size;
            chunk = Next(chunk);
        }
        const Chunk* const second = At(fence, kFencePostSize);
        if (SizeOf(fence) != kFencePostSize || second->mPrevSize != kFencePostSize ||
            second->mSize != (kFencePostSize | kPrevInUse)) {
            return Fail("fence posts damaged");
        }
        // The loop stops at the fence, so the size word behind the last chunk is compared here.
        if (previousFree && fence->mPrevSize != previousSize) {
            return Fail("free tail's last word disagrees with its size");
        }
    }
    return topSeen ? true : Fail("top chunk lies in no region");
}

bool GeneralAllocator::ValidateBins(std::size_t freeChunkCount) {
    std::size_t binned = 0;
    for (int index = kUnsortedBin; index < kBinCount; ++index) {
        Chunk* const bin = BinAt(index);
        const Chunk* previous = bin;
        std::size_t previousSize = 0;
        for (const Chunk* chunk = bin->mForward; chunk != bin; chunk = chunk->mForward) {
            // The count also bounds the walk: with three free chunks, a list that loops fails at
            // its fourth step.
            if (chunk->mBackward != previous || ++binned > freeChunkCount) {
                return Fail("bin list broken or holding chunks that are not free");
            }
            if (!IsAligned(chunk) || FindCoreBlockForAddress(chunk) == nullptr || chunk == mTop ||
                IsInUse(chunk)) {
                return Fail("bin holds a chunk that is not a free chunk of a region");
            }
            const std::size_t size = SizeOf(chunk);
            // The unsorted bin takes any size in any order and needs no map bit.
            if (index != kUnsortedBin) {
                if (BinIndex(size) != index) {
                    return Fail("chunk in the wrong bin");
                }
                // Bin 70 is bit 6 of word 2. Only a clear bit over a filled bin is an error; a set
                // bit over an empty one passes.
                if ((mBinMap[index >> 5] & (1u << (index & 31))) == 0) {
                    return Fail("bin map misses a bin that holds chunks");
                }
                if (size < previousSize) {
                    return Fail("bin out of order");
                }
            }
            previous = chunk;
            previousSize = size;
        }
        // For an empty bin this demands that it link back to itself.
        if (bin->mBackward != previous) {
            return Fail("bin's last link broken");
        }
    }
    return binned == freeChunkCount ? true : Fail("free chunk in no bin");
}

// Fast bins and quick lists hold chunks of one size per slot, linked through mBackward up to null
// and still marked in use, so they are no part of the free chunk count.
bool GeneralAllocator::ValidateHeldLists() {
    struct List {
        Chunk* head;
        std::size_t size;
        std::size_t count;
    };
    bool anyFast = false;
    for (int index = 0; index < kFastBinCount + kQuickListCount; ++index) {
        const bool fast = index < kFastBinCount;
        const int slot = fast ? index : index - kFastBinCount;
        const List list = {fast ? mFastBins[slot] : mQuickLists[slot], kMinChunkSize + slot * kAlignment,
                           fast ? 0u : std::size_t(mQuickCounts[slot])};
        std::size_t count = 0;
        for (const Chunk* chunk = list.head; chunk != nullptr; chunk = chunk->mBackward) {
            // The cap ends the walk if a damaged list loops.
            if (++count > (1u << 30) || !IsAligned(chunk) || SizeOf(chunk) != list.size ||
                FindCoreBlockForAddress(chunk) == nullptr || !IsInUse(chunk)) {
                return Fail("held chunk damaged");
            }
        }
        if (!fast && count != list.count) {
            return Fail("held list count wrong");
        }
        anyFast = anyFast || (fast && count != 0);
    }
    // The bit may be set with every fast bin empty, but not the other way round.
    return !anyFast || MayHaveFastChunks() ? true : Fail("fast chunks without the fast-chunk bit");
}

bool GeneralAllocator::ValidateMappedChunks() {
    uint32_t count = 0;
    std::size_t bytes = 0;
    for (MappedNode* node = mMappedListHead.mNext; node != &mMappedListHead; node = node->mNext) {
        // The node lies directly behind its chunk, so stepping back mDistance bytes finds the
        // chunk, whose size must equal that distance.
        const Chunk* chunk = At(node, -static_cast<std::ptrdiff_t>(node->mDistance));
        if (node->mNext->mPrev != node || ++count > mMappedCount || (chunk->mSize & kMapped) == 0 ||
            SizeOf(chunk) != node->mDistance || !IsAligned(chunk)) {
            return Fail("mapped chunk list broken");
        }
        // A mapped chunk's mPrevSize counts towards the total: a distance of 4096, 16 there and a
        // 32-byte node would make 4144.
        bytes += node->mDistance + chunk->mPrevSize + sizeof(MappedNode);
    }
    return count == mMappedCount && bytes == mMappedBytes ? true : Fail("mapped chunk totals wrong");
}

} // namespace QB::Allocator
