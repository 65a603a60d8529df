#pragma once

#include <cstddef>

#include "system/KJGeneralAllocator.h"
#include "system/internal/KJGeneralAllocatorChunk.h"

// The general allocator's fast paths, inline where Malloc, Free and Realloc call them.
namespace QB::Allocator {

inline void* GeneralAllocator::MallocLocked(std::size_t size) {
    if (size > nChunk::kMaxRequest || mInitialised == 0) {
        return nullptr;
    }
    const std::size_t chunkSize = nChunk::ChunkSizeFor(size);
    if (chunkSize <= mFastBinLimit) {
        Chunk*& head = mFastBins[chunkSize / kAlignment - 2];
        if (Chunk* chunk = head) {
            head = chunk->mBackward;
            return nChunk::ToBlock(chunk);
        }
    }
    if (chunkSize <= kMaxQuickChunkSize) {
        const std::size_t index = chunkSize / kAlignment - 2;
        if (Chunk* chunk = mQuickLists[index]) {
            mQuickLists[index] = chunk->mBackward;
            --mQuickCounts[index];
            return nChunk::ToBlock(chunk);
        }
    }
    if (chunkSize < kMinLargeChunkSize) {
        Chunk* const bin = BinAt(static_cast<int>(chunkSize >> 4));
        Chunk* const chunk = bin->mBackward;
        if (chunk != bin) {
            Unlink(chunk);
            nChunk::SetInUseAt(chunk, chunkSize);
            return nChunk::ToBlock(chunk);
        }
    }
    return MallocFromBins(chunkSize);
}

inline void GeneralAllocator::FreeLocked(void* block) {
    Chunk* chunk = nChunk::FromBlock(block);
    const std::size_t size = nChunk::SizeOf(chunk);
    if (mArenaIdle) {
        // No thread draws on this arena now: nothing is held back, so that its core can be given back.
        MergeAndTrim(chunk, size);
        return;
    }
    if (size > mFastBinLimit && size <= kMaxQuickChunkSize && (chunk->mSize & kMapped) == 0) {
        const std::size_t index = size / kAlignment - 2;
        if (mQuickCounts[index] < kQuickListDepth) {
            chunk->mBackward = mQuickLists[index];
            mQuickLists[index] = chunk;
            ++mQuickCounts[index];
            mHasQuickChunks = true;
            return;
        }
    }
    FreeInternal(block);
}

} // namespace QB::Allocator
