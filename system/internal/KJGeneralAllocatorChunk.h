#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "system/KJGeneralAllocator.h"

// Boundary-tag arithmetic of the general allocator's chunks.
namespace QB::Allocator::nChunk {

using Chunk = GeneralAllocator::Chunk;

constexpr std::size_t kFlagBits = 7;
constexpr std::size_t kFenceBytes = 2 * GeneralAllocator::kFencePostSize;
// Larger requests would overflow the size arithmetic; no host grants them anyway.
constexpr std::size_t kMaxRequest = std::size_t(1) << 46;

inline std::size_t SizeOf(const Chunk* chunk) {
    return chunk->mSize & ~kFlagBits;
}

inline Chunk* At(const void* base, std::ptrdiff_t offset) {
    return reinterpret_cast<Chunk*>(const_cast<char*>(static_cast<const char*>(base)) + offset);
}

inline Chunk* Next(const Chunk* chunk) {
    return At(chunk, static_cast<std::ptrdiff_t>(SizeOf(chunk)));
}

inline void* ToBlock(Chunk* chunk) {
    return reinterpret_cast<char*>(chunk) + GeneralAllocator::kChunkHeaderSize;
}

inline Chunk* FromBlock(const void* block) {
    return At(block, -static_cast<std::ptrdiff_t>(GeneralAllocator::kChunkHeaderSize));
}

// A chunk is in use when the chunk after it says so.
inline bool IsInUse(const Chunk* chunk) {
    return (Next(chunk)->mSize & GeneralAllocator::kPrevInUse) != 0;
}

// The size word of a chunk in use is read without the mutex by the thread caches of other threads, while
// the heap, under the mutex, flips the in-use bit that the word holds for the chunk before it. Both sides
// touch the word atomically; the heap's stores need no read-modify-write, as only its holder writes.
inline std::size_t LoadSizeWord(const Chunk* chunk) {
    return std::atomic_ref<std::size_t>(const_cast<Chunk*>(chunk)->mSize).load(std::memory_order_relaxed);
}

inline void StorePrevInUse(Chunk* chunk, bool inUse) {
    std::atomic_ref<std::size_t> word(chunk->mSize);
    const std::size_t value = word.load(std::memory_order_relaxed);
    word.store(inUse ? value | GeneralAllocator::kPrevInUse
                     : value & ~std::size_t(GeneralAllocator::kPrevInUse),
               std::memory_order_relaxed);
}

inline void SetInUseAt(Chunk* chunk, std::size_t size) {
    StorePrevInUse(At(chunk, static_cast<std::ptrdiff_t>(size)), true);
}

// The chunk of a request: the request and one size word, rounded up to the alignment; the next chunk's
// previous-size word belongs to the caller while the chunk is in use.
inline std::size_t ChunkSizeFor(std::size_t request) {
    const std::size_t size = (request + sizeof(std::size_t) + GeneralAllocator::kAlignment - 1) &
                             ~(GeneralAllocator::kAlignment - 1);
    return size < GeneralAllocator::kMinChunkSize ? GeneralAllocator::kMinChunkSize : size;
}

inline std::size_t AlignUp(std::size_t value, std::size_t alignment) {
    return (value + alignment - 1) & ~(alignment - 1);
}

inline char* AlignUp(char* address, std::size_t alignment) {
    return reinterpret_cast<char*>(AlignUp(reinterpret_cast<uintptr_t>(address), alignment));
}

inline char* AlignDown(char* address, std::size_t alignment) {
    return reinterpret_cast<char*>(reinterpret_cast<uintptr_t>(address) & ~(alignment - 1));
}

// Shrinks a chunk by the two fence posts and writes them behind it. `flags` go into the first post: 0
// says that the chunk before it is free.
inline void AddDoubleFencePost(Chunk* chunk, uint32_t flags) {
    const std::size_t size = SizeOf(chunk) - kFenceBytes;
    chunk->mSize = size | (chunk->mSize & kFlagBits);
    Chunk* first = At(chunk, static_cast<std::ptrdiff_t>(size));
    first->mPrevSize = size;
    first->mSize = GeneralAllocator::kFencePostSize | flags;
    Chunk* second = At(first, GeneralAllocator::kFencePostSize);
    second->mPrevSize = GeneralAllocator::kFencePostSize;
    second->mSize = GeneralAllocator::kFencePostSize | GeneralAllocator::kPrevInUse;
}

// Small chunks have a bin of their exact size; larger ones share a bin with eight per power of two.
inline int BinIndex(std::size_t size) {
    if (size < GeneralAllocator::kMinLargeChunkSize) {
        return static_cast<int>(size >> 4);
    }
    const int log2 = 63 - __builtin_clzll(size);
    const int index = 64 + (log2 - 10) * 8 + static_cast<int>((size >> (log2 - 3)) & 7);
    return index < GeneralAllocator::kBinCount ? index : GeneralAllocator::kBinCount - 1;
}

} // namespace QB::Allocator::nChunk
