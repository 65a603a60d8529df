// Resizing blocks in place where the neighbours allow it.
#include "system/KJGeneralAllocator.h"

#include <cstring>

#include "system/internal/KJGeneralAllocatorChunk.h"
#include "system/internal/KJGeneralAllocatorInline.h"

namespace QB::Allocator {

using namespace nChunk;

// Until a second thread calls in, the bias path or the plain lock leads straight to ReallocLocked.
// Once threads share the allocator, the thread cache, the heap owning the block and this heap's
// own lock are tried in turn.
void* GeneralAllocator::Realloc(void* block, std::size_t size) {
    ZRVMutex* const mutex = AllocationMutex();
    if (mutex != nullptr && !SharedByThreads()) {
        if (ZRVBiasEnter(mutex)) {
            void* const moved = ReallocLocked(block, size);
            ZRVBiasLeave(mutex);
            return moved;
        }
        ZRVAutoMutex lock(mutex);
        ZRVBiasOffer(mutex);
        return ReallocLocked(block, size);
    }
    // A null result means the cache declined and the block is untouched, so the slower routes can
    // still use it. Null blocks stay out because ReallocCached reads the block's size word, and
    // zero sizes because they must reach the free in ReallocLocked.
    if (mutex != nullptr && block != nullptr && size != 0) {
        if (void* moved = ReallocCached(block, size)) {
            return moved;
        }
    }
    if (block == nullptr) {
        return Malloc(size);
    }
    if (mArenaCount.load(std::memory_order_relaxed) != 0) {
        // ReallocLocked works on this heap's top and free chunks, so a block from another heap
        // goes through its owner.
        GeneralAllocator* const owner = OwnerOf(block);
        if (owner != this) {
            return ReallocInArena(owner, block, size);
        }
    }
    ZRVAutoMutex lock(mutex);
    return ReallocLocked(block, size);
}

std::size_t GeneralAllocator::UsableSize(const void* block) {
    if (block == nullptr) {
        return 0;
    }
    // The size word also holds the in-use flag of the chunk before, which a free next door rewrites.
    GeneralAllocator* const owner = OwnerOf(block);
    ZRVAutoMutex lock(owner == this ? AllocationMutex() : owner->mMutex);
    const Chunk* chunk = FromBlock(block);
    // A mapped chunk ends in its list node; an ordinary one may also use the next chunk's first word.
    return (chunk->mSize & kMapped) != 0 ? SizeOf(chunk) - kChunkHeaderSize
                                         : SizeOf(chunk) - sizeof(std::size_t);
}

// The whole chunk's size must be at least chunkSize, or the subtraction wraps. Cutting 128 to 112
// leaves 16, under the 32-byte minimum, so the chunk stays whole; cutting it to 64 frees the other
// 64.
void GeneralAllocator::ShrinkInPlace(Chunk* chunk, std::size_t size, std::size_t chunkSize) {
    const std::size_t remainderSize = size - chunkSize;
    if (remainderSize < kMinChunkSize) {
        return;
    }
    chunk->mSize = chunkSize | (chunk->mSize & kPrevInUse);
    Chunk* const remainder = At(chunk, static_cast<std::ptrdiff_t>(chunkSize));
    // The chunk after the remainder already marks it in use; freeing it merges it with that chunk if free.
    remainder->mSize = remainderSize | kPrevInUse;
    FreeInternal(ToBlock(remainder));
}

void* GeneralAllocator::ReallocMapped(Chunk* chunk, void* block, std::size_t size) {
    const std::size_t usable = SizeOf(chunk) - kChunkHeaderSize;
    // Keep the mapping while the block still fills at least half of it.
    if (size <= usable && size >= usable / 2) {
        return block;
    }
    void* fresh = MallocLocked(size);
    if (fresh == nullptr) {
        return nullptr;
    }
    std::memcpy(fresh, block, size < usable ? size : usable);
    FreeMappedChunk(chunk, SizeOf(chunk));
    return fresh;
}

// The caller holds the heap's mutex. Null comes back both after the free for size zero and on
// failure; a failure leaves the old block valid.
void* GeneralAllocator::ReallocLocked(void* block, std::size_t size) {
    if (mInitialised == 0) {
        return nullptr;
    }
    if (block == nullptr) {
        return MallocLocked(size);
    }
    if (size == 0) {
        FreeLocked(block);
        return nullptr;
    }
    if (size > kMaxRequest) {
        return nullptr;
    }
    const std::size_t chunkSize = ChunkSizeFor(size);
    Chunk* const chunk = FromBlock(block);
    std::size_t current = SizeOf(chunk);
    if ((chunk->mSize & kMapped) != 0) {
        return ReallocMapped(chunk, block, size);
    }
    if (current >= chunkSize) {
        ShrinkInPlace(chunk, current, chunkSize);
        return block;
    }
    Chunk* const next = At(chunk, static_cast<std::ptrdiff_t>(current));
    const std::size_t nextSize = SizeOf(next);
    if (next == mTop) {
        // The top must keep a minimum chunk after the cut: 64 bytes before a top of 96 can grow to
        // 128, leaving 32, but not to 144.
        if (current + nextSize >= chunkSize + kMinChunkSize) {
            chunk->mSize = chunkSize | (chunk->mSize & kPrevInUse);
            AdjustTopChunk(At(chunk, static_cast<std::ptrdiff_t>(chunkSize)), current + nextSize - chunkSize);
            return block;
        }
    } else if (nextSize >= kMinChunkSize && !IsInUse(next) && current + nextSize >= chunkSize) {
        Unlink(next);
        current += nextSize;
        chunk->mSize = current | (chunk->mSize & kPrevInUse);
        // Otherwise the following chunk would still mark this memory as free, and ShrinkInPlace
        // counts on that flag for the remainder it cuts.
        SetInUseAt(chunk, current);
        ShrinkInPlace(chunk, current, chunkSize);
        return block;
    }
    void* fresh = MallocLocked(size);
    if (fresh == nullptr) {
        return nullptr;
    }
    // Reached only when growing, so all the old usable bytes fit, including the word shared with
    // the next chunk.
    std::memcpy(fresh, block, current - sizeof(std::size_t));
    FreeLocked(block);
    return fresh;
}

} // namespace QB::Allocator
