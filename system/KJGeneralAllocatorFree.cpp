// Freeing chunks, merging them and giving core back.
#include "system/KJGeneralAllocator.h"

#include "system/internal/KJGeneralAllocatorChunk.h"
#include "system/internal/KJGeneralAllocatorInline.h"
#include "system/internal/KJVirtualMemory.h"

namespace QB::Allocator {

using namespace nChunk;

namespace {

// Takes blocks back, merges them with free neighbours and returns spare memory to the host. Free
// chooses the lock or the owning arena; below it, small chunks wait unmerged in the fast bins,
// mapped ones are unmapped, and the rest go through ReleaseChunk into the top or the unsorted bin.
// Merging relies on boundary tags: a free chunk's size is repeated in the next chunk's mPrevSize,
// and that chunk's kPrevInUse is clear. A large free chunk at a region's end leads to TrimRegions,
// which decommits whole steps from the tail.
constexpr std::size_t kTrimCandidateSize = 65536;
constexpr std::size_t kTrimStepGranularity = 65536;

} // namespace

// The chunk's own links stay stale, so it must be relinked or handed out next.
void GeneralAllocator::Unlink(Chunk* chunk) {
    chunk->mForward->mBackward = chunk->mBackward;
    chunk->mBackward->mForward = chunk->mForward;
}

// MallocFromBins takes from mBackward, so the chunk added last is looked at first. Size and flags
// must be set by the caller.
void GeneralAllocator::AppendUnsorted(Chunk* chunk) {
    Chunk* const bin = BinAt(kUnsortedBin);
    chunk->mForward = bin;
    chunk->mBackward = bin->mBackward;
    bin->mBackward->mForward = chunk;
    bin->mBackward = chunk;
}

// kPrevInUse can be set outright, since a free chunk before the top would have been merged into
// it. The size is repeated in the fence behind, where TrimRegions reads it to find the tail.
void GeneralAllocator::AdjustTopChunk(Chunk* chunk, std::size_t size) {
    mTop = chunk;
    chunk->mForward = chunk->mBackward = chunk;
    chunk->mSize = size | kPrevInUse;
    At(chunk, static_cast<std::ptrdiff_t>(size))->mPrevSize = size;
}

// Freeing 64 bytes between a free 32 and a free 96 gives one chunk of 192 at the address of the
// first.
GeneralAllocator::Chunk* GeneralAllocator::ReleaseChunk(Chunk* chunk, std::size_t size) {
    // mPrevSize means something only while this flag is clear; otherwise the word belongs to the
    // previous block's data.
    if ((chunk->mSize & kPrevInUse) == 0) {
        const std::size_t previousSize = chunk->mPrevSize;
        chunk = At(chunk, -static_cast<std::ptrdiff_t>(previousSize));
        size += previousSize;
        Unlink(chunk);
    }
    Chunk* const next = At(chunk, static_cast<std::ptrdiff_t>(size));
    const bool nextWasTop = next == mTop;
    const std::size_t nextSize = SizeOf(next);
    // Whether the next chunk is in use is recorded in the one after it. For the last chunk of a
    // region both of these are fences, which is why there are two. A free next chunk needs no flag
    // stored, as its follower's flag is already clear.
    if ((At(next, static_cast<std::ptrdiff_t>(nextSize))->mSize & kPrevInUse) != 0) {
        StorePrevInUse(next, false);
    } else {
        // The top's links point at itself, so unlinking it changes nothing.
        Unlink(next);
        size += nextSize;
    }
    // The merged chunk's size goes in its header and its last word in either case.
    if (chunk == mTop || nextWasTop) {
        AdjustTopChunk(chunk, size);
        return chunk;
    }
    chunk->mSize = size | kPrevInUse;
    At(chunk, static_cast<std::ptrdiff_t>(size))->mPrevSize = size;
    AppendUnsorted(chunk);
    return chunk;
}

void GeneralAllocator::FreeMappedChunk(Chunk* chunk, std::size_t size) {
    auto* node = reinterpret_cast<MappedNode*>(At(chunk, static_cast<std::ptrdiff_t>(size)));
    node->mPrev->mNext = node->mNext;
    node->mNext->mPrev = node->mPrev;
    const std::size_t total = size + chunk->mPrevSize + sizeof(MappedNode);
    mMappedBytes -= total;
    --mMappedCount;
    // Freeing a mapping of 200704 bytes with a threshold of 131072 raises it to 200704, if the
    // maximum allows. The same request then falls below the threshold and is served from core
    // instead of a new mapping.
    if (!mMapThresholdSet && total > mAdaptiveMapThreshold && total <= kMaxAdaptiveMapThreshold) {
        mAdaptiveMapThreshold = total;
    }
    // This may let the mutex go during the host call, so the list and the counters must be settled
    // before it.
    UnmapChunkMemory(reinterpret_cast<char*>(chunk) - chunk->mPrevSize, total);
}

void GeneralAllocator::FreeInternal(void* block) {
    if (block == nullptr) {
        return;
    }
    Chunk* chunk = FromBlock(block);
    std::size_t size = SizeOf(chunk);
    // Chunk sizes are multiples of kAlignment, so bit 0 of the limit is free to record that chunks
    // may be waiting, without changing this comparison.
    if (size <= mFastBinLimit) {
        mFastBinLimit |= 1;
        // The smallest chunk, twice kAlignment, lands at index 0. Its neighbours' flags stay
        // untouched, so it still looks in use and is not merged until ClearFastBins.
        Chunk*& head = mFastBins[size / kAlignment - 2];
        chunk->mBackward = head;
        head = chunk;
        return;
    }
    if ((chunk->mSize & kMapped) != 0) {
        FreeMappedChunk(chunk, size);
        return;
    }
    MergeAndTrim(chunk, size);
}

void GeneralAllocator::MergeAndTrim(Chunk* chunk, std::size_t size) {
    Chunk* const merged = ReleaseChunk(chunk, size);
    size = SizeOf(merged);
    // A next chunk below the minimum size can only be a fence, so the merged chunk ends its region
    // and may be trimmed.
    if (size >= kTrimCandidateSize && SizeOf(Next(merged)) < kMinChunkSize && size >= mTrimThreshold) {
        TrimRegions(mTrimPad);
    }
}

void GeneralAllocator::Free(void* block) {
    if (block == nullptr) {
        return;
    }
    ZRVMutex* const mutex = AllocationMutex();
    if (mutex != nullptr && !SharedByThreads()) {
        // The favoured thread works without entering the mutex, and must call ZRVBiasLeave before
        // returning because a revoking thread spins until it does.
        if (ZRVBiasEnter(mutex)) {
            if (mInitialised != 0) {
                FreeLocked(block);
            }
            ZRVBiasLeave(mutex);
            return;
        }
        ZRVAutoMutex lock(mutex);
        ZRVBiasOffer(mutex);
        if (mInitialised != 0) {
            FreeLocked(block);
        }
        return;
    }
    if (mutex != nullptr && FreeCached(block)) {
        return;
    }
    if (mArenaCount.load(std::memory_order_relaxed) != 0) {
        // A block must go back to the heap it was cut from, under that heap's mutex; this heap's
        // mutex is not taken.
        GeneralAllocator* const owner = OwnerOf(block);
        if (owner != this) {
            ZRVAutoMutex lock(owner->mMutex);
            owner->FreeLocked(block);
            return;
        }
    }
    ZRVAutoMutex lock(mutex);
    if (mInitialised != 0) {
        FreeLocked(block);
    }
}

void GeneralAllocator::ClearFastBins() {
    // A limit of zero stands for a heap that is not set up yet, so there is nothing to merge.
    if (mFastBinLimit == 0) {
        Init(nullptr, 0, true, false, nullptr, nullptr);
        return;
    }
    // The division drops bit 0: a limit of 8 * kAlignment + 1 gives 6 as the last index.
    const int last = static_cast<int>(mFastBinLimit / kAlignment) - 2;
    for (int index = 0; index <= last && index < kFastBinCount; ++index) {
        Chunk* chunk = mFastBins[index];
        mFastBins[index] = nullptr;
        while (chunk != nullptr) {
            // Read before the merge, because ReleaseChunk may overwrite the link when it files the
            // chunk.
            Chunk* const next = chunk->mBackward;
            ReleaseChunk(chunk, SizeOf(chunk));
            chunk = next;
        }
    }
    mFastBinLimit &= ~std::size_t(1);
}

void GeneralAllocator::ClearQuickLists() {
    for (int index = 0; index < kQuickListCount; ++index) {
        Chunk* chunk = mQuickLists[index];
        mQuickLists[index] = nullptr;
        mQuickCounts[index] = 0;
        while (chunk != nullptr) {
            Chunk* const next = chunk->mBackward;
            ReleaseChunk(chunk, SizeOf(chunk));
            chunk = next;
        }
    }
    mHasQuickChunks = false;
}

std::size_t GeneralAllocator::TrimCore(std::size_t pad) {
    return ArenaTrim(pad) + TrimRegions(pad);
}

std::size_t GeneralAllocator::TrimRegions(std::size_t pad) {
    // Every free that grows a large free tail comes here, so it skips the mutex like the allocation calls.
    ZRVAutoMutex lock(AllocationMutex());
    // A commit size of 262144 gives a step of 131072; one of 100000 gives 65536.
    const std::size_t step = AlignUp(mCommitSize / 2, kTrimStepGranularity);
    const std::size_t keep = pad + kMinChunkSize + kFenceBytes;
    std::size_t released = 0;
    for (CoreBlock* block = mCoreListHead.mNext; block != &mCoreListHead; block = block->mNext) {
        // Memory the allocator did not map itself is never decommitted: it need not be a mapping.
        if (block->mShouldFree == 0 || block->mShouldTrim == 0 || block->mOwned == 0 || block->mSize == 0) {
            continue;
        }
        char* const end = block->mAddress + block->mSize;
        Chunk* const fence = At(end, -static_cast<std::ptrdiff_t>(kFenceBytes));
        // The first fence tells whether the region's last chunk is in use; if it is, nothing at
        // the end can go.
        if ((fence->mSize & kPrevInUse) != 0) {
            continue;
        }
        Chunk* const tail = At(fence, -static_cast<std::ptrdiff_t>(fence->mPrevSize));
        const std::size_t size = SizeOf(tail);
        if (size <= keep) {
            continue;
        }
        const std::size_t excess = size - keep;
        if (excess <= step) {
            continue;
        }
        // With a step of 65536, an excess of 200000 releases 196608, and an excess of exactly
        // 131072 releases 65536, so the tail always keeps more than the minimum.
        const std::size_t release = (excess - 1) / step * step;
        if (!nKJVirtualMemory::Decommit(end - release, release)) {
            continue;
        }
        // mReservedSize stays as it was, so GrowTopInPlace can commit these pages again.
        block->mSize -= release;
        // A free tail in a bin is sorted by its size; it goes back through the unsorted bin.
        const bool isTop = tail == mTop;
        if (!isTop) {
            Unlink(tail);
        }
        // The old fences went with the released pages. Their bytes are added here because
        // AddDoubleFencePost takes them off again, leaving a chunk of size - release.
        tail->mSize = (size - release + kFenceBytes) | (tail->mSize & kFlagBits);
        AddDoubleFencePost(tail, 0);
        if (!isTop) {
            AppendUnsorted(tail);
        }
        released += release;
    }
    return released;
}

} // namespace QB::Allocator
