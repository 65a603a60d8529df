// Handing out chunks: the held lists, the bins, the top chunk and new core.
#include "system/KJGeneralAllocator.h"

#include <algorithm>
#include <cstring>

#include "system/internal/KJGeneralAllocatorChunk.h"
#include "system/internal/KJGeneralAllocatorInline.h"
#include "system/internal/KJVirtualMemory.h"

namespace QB::Allocator {

using namespace nChunk;

void* GeneralAllocator::Malloc(std::size_t size) {
    ZRVMutex* const mutex = AllocationMutex();
    if (mutex == nullptr) {
        return MallocLocked(size);
    }
    if (!SharedByThreads()) {
        // The one thread that calls: a spell of the mutex's bias, or the mutex, which it then favours.
        if (ZRVBiasEnter(mutex)) {
            void* const block = MallocLocked(size);
            ZRVBiasLeave(mutex);
            return block;
        }
        ZRVAutoMutex lock(mutex);
        ZRVBiasOffer(mutex);
        return MallocLocked(size);
    }
    if (void* block = MallocCached(size)) {
        return block;
    }
    if (size <= kMaxRequest) {
        if (GeneralAllocator* const arena = CallerArena(ChunkSizeFor(size))) {
            ZRVAutoMutex lock(arena->mMutex);
            return arena->MallocLocked(size);
        }
    }
    ZRVAutoMutex lock(mutex);
    return MallocLocked(size);
}

void GeneralAllocator::PlaceInBin(Chunk* chunk, std::size_t size) {
    const int index = BinIndex(size);
    Chunk* const bin = BinAt(index);
    Chunk* before = bin;
    if (size >= kMinLargeChunkSize && bin->mForward != bin && size < SizeOf(bin->mBackward)) {
        // Large bins are kept in ascending order, so the first chunk that fits is the best fit.
        before = bin->mForward;
        while (SizeOf(before) <= size) {
            before = before->mForward;
        }
    }
    chunk->mForward = before;
    chunk->mBackward = before->mBackward;
    before->mBackward->mForward = chunk;
    before->mBackward = chunk;
    MarkBin(index);
}

void* GeneralAllocator::SplitChunk(Chunk* chunk, std::size_t size, std::size_t chunkSize,
                                   bool keepRemainder) {
    const std::size_t remainderSize = size - chunkSize;
    if (remainderSize < kMinChunkSize) {
        SetInUseAt(chunk, size);
        return ToBlock(chunk);
    }
    chunk->mSize = chunkSize | (chunk->mSize & kPrevInUse);
    Chunk* const remainder = At(chunk, static_cast<std::ptrdiff_t>(chunkSize));
    remainder->mSize = remainderSize | kPrevInUse;
    At(remainder, static_cast<std::ptrdiff_t>(remainderSize))->mPrevSize = remainderSize;
    AppendUnsorted(remainder);
    if (keepRemainder) {
        mLastRemainder = remainder;
    }
    return ToBlock(chunk);
}

void* GeneralAllocator::SplitTop(std::size_t chunkSize) {
    Chunk* const top = mTop;
    const std::size_t topSize = SizeOf(top);
    top->mSize = chunkSize | kPrevInUse;
    AdjustTopChunk(At(top, static_cast<std::ptrdiff_t>(chunkSize)), topSize - chunkSize);
    return ToBlock(top);
}

void* GeneralAllocator::MallocFromBins(std::size_t chunkSize) {
    const bool small = chunkSize < kMinLargeChunkSize;
    const int wantedBin = BinIndex(chunkSize);
    Chunk* const unsorted = BinAt(kUnsortedBin);
    // A large request is where fragmentation shows: small chunks waiting in the fast bins merge first.
    if (!small && MayHaveFastChunks()) {
        ClearFastBins();
    }
    for (bool merged = false;; merged = true) {
        // The newest chunks come first: their memory is the most likely to be in the cache.
        while (unsorted->mBackward != unsorted) {
            Chunk* const chunk = unsorted->mBackward;
            const std::size_t size = SizeOf(chunk);
            if (small && chunk == mLastRemainder && chunk->mBackward == unsorted &&
                chunk->mForward == unsorted && size >= chunkSize + kMinChunkSize) {
                // Consecutive small requests are cut from one remainder, so that they lie together.
                Unlink(chunk);
                return SplitChunk(chunk, size, chunkSize, true);
            }
            Unlink(chunk);
            if (size == chunkSize) {
                SetInUseAt(chunk, size);
                return ToBlock(chunk);
            }
            PlaceInBin(chunk, size);
        }
        if (!small) {
            Chunk* const bin = BinAt(wantedBin);
            if (bin->mForward != bin && SizeOf(bin->mBackward) >= chunkSize) {
                Chunk* chunk = bin->mForward;
                while (SizeOf(chunk) < chunkSize) {
                    chunk = chunk->mForward;
                }
                Unlink(chunk);
                return SplitChunk(chunk, SizeOf(chunk), chunkSize, false);
            }
        }
        // The smallest chunk of the first larger bin that holds any is the best fit.
        for (int index = wantedBin + 1; index < kBinCount;) {
            const int word = index >> 5;
            const uint32_t bits = mBinMap[word] & (~0u << (index & 31));
            if (bits == 0) {
                index = (word + 1) << 5;
                continue;
            }
            index = (word << 5) + __builtin_ctz(bits);
            Chunk* const bin = BinAt(index);
            Chunk* const chunk = bin->mForward;
            if (chunk == bin) {
                UnmarkBin(index);
                ++index;
                continue;
            }
            Unlink(chunk);
            return SplitChunk(chunk, SizeOf(chunk), chunkSize, small);
        }
        if (SizeOf(mTop) >= chunkSize + kMinChunkSize) {
            return SplitTop(chunkSize);
        }
        if (merged || (!MayHaveFastChunks() && !mHasQuickChunks)) {
            return MallocFromSystem(chunkSize);
        }
        // Before the heap grows, held chunks merge with their neighbours and are tried again.
        ClearFastBins();
        ClearQuickLists();
    }
}

void* GeneralAllocator::MallocMapped(std::size_t chunkSize) {
    // The node takes the word that an ordinary chunk borrows from the chunk after it.
    std::size_t mappedSize = 0;
    const std::size_t wanted = RoundUpToPage(chunkSize + sizeof(std::size_t) + sizeof(MappedNode));
    char* const address = static_cast<char*>(MapChunkMemory(wanted, &mappedSize));
    if (address == nullptr) {
        return nullptr;
    }
    Chunk* const chunk = reinterpret_cast<Chunk*>(address);
    const std::size_t size = mappedSize - sizeof(MappedNode);
    chunk->mPrevSize = 0;
    chunk->mSize = size | kMapped | kPrevInUse;
    auto* node = reinterpret_cast<MappedNode*>(address + size);
    node->mDistance = size;
    node->mNext = &mMappedListHead;
    node->mPrev = mMappedListHead.mPrev;
    mMappedListHead.mPrev->mNext = node;
    mMappedListHead.mPrev = node;
    ++mMappedCount;
    mMappedBytes += mappedSize;
    return ToBlock(chunk);
}

bool GeneralAllocator::GrowTopInPlace(std::size_t chunkSize) {
    CoreBlock* const block = mCoreListHead.mNext;
    if (block == &mCoreListHead || block->mSize >= block->mReservedSize) {
        return false;
    }
    char* const committedEnd = block->mSize == 0 ? block->mChunks : block->mAddress + block->mSize;
    char* const reservedEnd = AlignDown(block->mAddress + block->mReservedSize, mPageSize);
    const bool topHere = mTop != BinAt(kUnsortedBin) && block->mSize != 0 &&
                         reinterpret_cast<char*>(Next(mTop)) + kFenceBytes == committedEnd;
    if (!topHere && block->mSize != 0) {
        return false;
    }
    const std::size_t have = topHere ? SizeOf(mTop) : 0;
    const std::size_t need = chunkSize + kMinChunkSize + (topHere ? 0 : kFenceBytes) - have;
    // Core is committed in steps of the commit size; the host backs only the pages that are touched.
    std::size_t grow = RoundUpToPage(std::max<std::size_t>(need, mCommitSize));
    grow = std::min<std::size_t>(grow, reservedEnd > committedEnd ? reservedEnd - committedEnd : 0);
    if (grow < need || !nKJVirtualMemory::Commit(committedEnd, grow)) {
        return false;
    }
    block->mSize = static_cast<std::size_t>(committedEnd + grow - block->mAddress);
    if (topHere) {
        mTop->mSize = (have + grow + kFenceBytes) | (mTop->mSize & kFlagBits);
        AddDoubleFencePost(mTop, 0);
    } else {
        SetNewTopChunk(MakeChunkFromCore(committedEnd, grow, kPrevInUse), true);
    }
    return true;
}

void* GeneralAllocator::MallocFromSystem(std::size_t chunkSize) {
    if (mMapLargeChunks != 0 && chunkSize >= mAdaptiveMapThreshold) {
        if (void* block = MallocMapped(chunkSize)) {
            return block;
        }
    }
    if (!GrowTopInPlace(chunkSize)) {
        Chunk* const chunk = AddCoreInternal(RoundUpToPage(chunkSize + kMinChunkSize + kFenceBytes));
        if (chunk == nullptr) {
            return nullptr;
        }
        SetNewTopChunk(chunk, true);
    }
    return SplitTop(chunkSize);
}

} // namespace QB::Allocator
