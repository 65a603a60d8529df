// Per-thread caches of freed small chunks in front of the general allocator's mutex.
//
// Locks, always taken in this order: the registry of bound caches, a cache's own flag, the allocator's
// mutex. The owning thread takes only its cache's flag on a hit, and the mutex after it on a refill or a
// give-back; another thread takes a cache's flag only to take its chunks back (Validate, Shutdown, option
// 0 off). A cached chunk stays in use as far as the heap knows, so a free next to it never merges with it.
#include "system/KJGeneralAllocator.h"

#include <pthread.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <thread>

#include "system/internal/KJGeneralAllocatorChunk.h"
#include "system/internal/KJGeneralAllocatorInline.h"
#include "system/internal/KJGeneralAllocatorRegistry.h"

namespace QB::Allocator {

using namespace nChunk;

namespace {

// Chunks below 1 KiB have a class of their exact size, those up to 4 KiB share classes 256 bytes wide,
// and those up to 32 KiB four classes to each doubling. A freed chunk goes to the class at or below its
// size and a request takes from the class at or above it, so every chunk a class hands out is large enough.
constexpr int kExactClasses = 62; // chunk sizes 32 to 1008
constexpr std::size_t kWideClassStart = 1024;
constexpr std::size_t kWideClassStep = 256;
constexpr int kWideClasses = 12; // 1024 to 3840
constexpr int kGeometricStart = kExactClasses + kWideClasses;
constexpr std::size_t kGeometricClassStart = 4096;
constexpr int kGeometricClasses = 13; // 4096 to 32768
constexpr int kClassCount = kGeometricStart + kGeometricClasses;
constexpr std::size_t kLargestRequestChunk = 32768;
constexpr std::size_t kLargestFreedChunk = 40959;

// The geometric class at or below a size of at least 4 KiB.
int GeometricFloor(std::size_t size) {
    const int log2 = 63 - __builtin_clzll(size);
    return (log2 - 12) * 4 + static_cast<int>((size >> (log2 - 2)) & 3);
}

int ClassOfFreedChunk(std::size_t size) {
    if (size < kWideClassStart) {
        return static_cast<int>((size - GeneralAllocator::kMinChunkSize) / GeneralAllocator::kAlignment);
    }
    if (size < kGeometricClassStart) {
        return kExactClasses + static_cast<int>((size - kWideClassStart) / kWideClassStep);
    }
    return size > kLargestFreedChunk ? -1 : kGeometricStart + GeometricFloor(size);
}

int ClassOfRequest(std::size_t chunkSize) {
    if (chunkSize < kWideClassStart) {
        return static_cast<int>((chunkSize - GeneralAllocator::kMinChunkSize) / GeneralAllocator::kAlignment);
    }
    if (chunkSize <= kGeometricClassStart - kWideClassStep) {
        return kExactClasses +
               static_cast<int>((chunkSize - kWideClassStart + kWideClassStep - 1) / kWideClassStep);
    }
    if (chunkSize <= kGeometricClassStart) {
        return kGeometricStart;
    }
    return chunkSize > kLargestRequestChunk ? -1 : kGeometricStart + GeometricFloor(chunkSize - 1) + 1;
}

std::size_t ClassChunkSize(int index) {
    if (index < kExactClasses) {
        return GeneralAllocator::kMinChunkSize + std::size_t(index) * GeneralAllocator::kAlignment;
    }
    if (index < kGeometricStart) {
        return kWideClassStart + std::size_t(index - kExactClasses) * kWideClassStep;
    }
    const int step = index - kGeometricStart;
    return std::size_t(4 + step % 4) << (10 + step / 4);
}

// About 32 KiB a class, between 4 and 128 chunks: a thread holds at most about 4 MiB.
uint32_t ClassLimit(int index) {
    return std::clamp<uint32_t>(static_cast<uint32_t>(32768 / ClassChunkSize(index)), 4, 128);
}

// Chunks taken from the heap at once when a class is empty.
uint32_t RefillCount(int index) {
    return index >= kGeometricStart ? 1 : std::max<uint32_t>(ClassLimit(index) / 4, 2);
}

} // namespace

struct GeneralAllocator::ThreadCache {
    // Held by the owning thread around every use, and by another thread taking the chunks back.
    std::atomic<bool> mBusy{false};
    // The allocator served, or null. Written under the registry's lock and the flag; read under either.
    GeneralAllocator* mAllocator = nullptr;
    // The arena of that allocator the thread draws on, or null for the allocator's own heap. Written and
    // read like mAllocator. A thread takes one with its first allocation, so one that only frees has none.
    GeneralAllocator* mArena = nullptr;
    bool mArenaRefused = false;
    // Registry links while bound.
    ThreadCache* mNext = nullptr;
    ThreadCache* mPrev = nullptr;
    // Chunks linked through their forward word, which is the first word of the caller's block.
    Chunk* mLists[kClassCount] = {};
    uint16_t mCounts[kClassCount] = {};

    void Lock() {
        while (mBusy.exchange(true, std::memory_order_acquire)) {
            std::this_thread::yield();
        }
    }
    void Unlock() { mBusy.store(false, std::memory_order_release); }
    void Push(int index, Chunk* chunk) {
        chunk->mForward = mLists[index];
        mLists[index] = chunk;
        ++mCounts[index];
    }
    Chunk* Pop(int index) {
        Chunk* const chunk = mLists[index];
        mLists[index] = chunk->mForward;
        --mCounts[index];
        return chunk;
    }
};

namespace {

GeneralAllocator::ThreadCache* sRegistryHead = nullptr;

constinit thread_local GeneralAllocator::ThreadCache tCache;
// Set once the thread's cache was retired at thread end: later calls of that thread take the mutex.
constinit thread_local bool tCacheRetired = false;

} // namespace

std::mutex& CacheRegistryMutex() {
    static std::mutex sMutex;
    return sMutex;
}

void GeneralAllocator::RetireThreadCache(void* pointer) {
    auto* cache = static_cast<ThreadCache*>(pointer);
    std::lock_guard<std::mutex> registry(CacheRegistryMutex());
    cache->Lock();
    if (GeneralAllocator* const allocator = cache->mAllocator) {
        allocator->FlushThreadCache(cache, true);
        (cache->mPrev != nullptr ? cache->mPrev->mNext : sRegistryHead) = cache->mNext;
        if (cache->mNext != nullptr) {
            cache->mNext->mPrev = cache->mPrev;
        }
        cache->mNext = cache->mPrev = nullptr;
        cache->mAllocator = nullptr;
        allocator->ReleaseArena(cache->mArena);
        cache->mArena = nullptr;
        cache->mArenaRefused = false;
        allocator->mBoundCaches.fetch_sub(1, std::memory_order_relaxed);
    }
    tCacheRetired = true;
    cache->Unlock();
}

bool GeneralAllocator::BindThreadCache(ThreadCache* cache) {
    if (tCacheRetired) {
        return false;
    }
    // The key's destructor gives the cache back when the thread ends.
    static const pthread_key_t sKey = [] {
        pthread_key_t key;
        pthread_key_create(&key, &GeneralAllocator::RetireThreadCache);
        return key;
    }();
    std::lock_guard<std::mutex> registry(CacheRegistryMutex());
    cache->Lock();
    const bool bound = cache->mAllocator == nullptr && mInitialised != 0 && mMutex != nullptr;
    if (bound) {
        cache->mAllocator = this;
        cache->mPrev = nullptr;
        cache->mNext = sRegistryHead;
        if (sRegistryHead != nullptr) {
            sRegistryHead->mPrev = cache;
        }
        sRegistryHead = cache;
        mBoundCaches.fetch_add(1, std::memory_order_relaxed);
    }
    cache->Unlock();
    if (bound) {
        pthread_setspecific(sKey, cache);
    }
    return bound;
}

// With the cache's flag held: gives back every chunk (all) or half of every class over its limit, each to
// the heap it came from. The mutex of one heap is held at a time.
void GeneralAllocator::FlushThreadCache(ThreadCache* cache, bool all) {
    GeneralAllocator* held = nullptr;
    for (int index = 0; index < kClassCount; ++index) {
        const uint32_t keep =
            all ? 0u
                : (cache->mCounts[index] > ClassLimit(index) ? ClassLimit(index) / 2 : cache->mCounts[index]);
        while (cache->mCounts[index] > keep) {
            Chunk* const chunk = cache->Pop(index);
            GeneralAllocator* const owner = OwnerOf(chunk);
            if (owner != held) {
                if (held != nullptr && held->mMutex != nullptr) {
                    ZRVMutexUnlock(held->mMutex);
                }
                held = owner;
                if (held->mMutex != nullptr) {
                    ZRVMutexLock(held->mMutex);
                }
            }
            if (mInitialised != 0) {
                owner->FreeLocked(ToBlock(chunk));
            }
        }
    }
    if (held != nullptr && held->mMutex != nullptr) {
        ZRVMutexUnlock(held->mMutex);
    }
}

void GeneralAllocator::FlushThreadCaches(bool detach) {
    if (mBoundCaches.load(std::memory_order_relaxed) == 0) {
        return;
    }
    std::lock_guard<std::mutex> registry(CacheRegistryMutex());
    for (ThreadCache* cache = sRegistryHead; cache != nullptr;) {
        ThreadCache* const next = cache->mNext;
        cache->Lock();
        if (cache->mAllocator == this) {
            FlushThreadCache(cache, true);
            if (detach) {
                (cache->mPrev != nullptr ? cache->mPrev->mNext : sRegistryHead) = cache->mNext;
                if (cache->mNext != nullptr) {
                    cache->mNext->mPrev = cache->mPrev;
                }
                cache->mNext = cache->mPrev = nullptr;
                cache->mAllocator = nullptr;
                ReleaseArena(cache->mArena);
                cache->mArena = nullptr;
                cache->mArenaRefused = false;
                mBoundCaches.fetch_sub(1, std::memory_order_relaxed);
            }
        }
        cache->Unlock();
        cache = next;
    }
}

bool GeneralAllocator::TakeArena(ThreadCache* cache) {
    cache->Unlock();
    {
        std::lock_guard<std::mutex> registry(CacheRegistryMutex());
        cache->Lock();
        if (cache->mAllocator == this && cache->mArena == nullptr && !cache->mArenaRefused) {
            cache->mArena = AcquireArena();
            cache->mArenaRefused = cache->mArena == nullptr;
        }
        cache->Unlock();
    }
    cache->Lock();
    return cache->mAllocator == this;
}

bool GeneralAllocator::SharedByThreads() {
    if (mShared.load(std::memory_order_relaxed)) {
        return true;
    }
    const void* const caller = &tCache;
    const void* first = mFirstCaller.load(std::memory_order_relaxed);
    if (first == caller || (first == nullptr &&
                            mFirstCaller.compare_exchange_strong(first, caller, std::memory_order_relaxed))) {
        return false;
    }
    mShared.store(true, std::memory_order_relaxed);
    return true;
}

void* GeneralAllocator::MallocCached(std::size_t size) {
    if (size > kLargestRequestChunk || !SharedByThreads()) {
        return nullptr;
    }
    const int index = ClassOfRequest(ChunkSizeFor(size));
    if (index < 0) {
        return nullptr;
    }
    ThreadCache* const cache = &tCache;
    cache->Lock();
    if (cache->mAllocator != this) {
        const bool free = cache->mAllocator == nullptr;
        cache->Unlock();
        if (!free || !BindThreadCache(cache)) {
            return nullptr;
        }
        cache->Lock();
        if (cache->mAllocator != this) {
            cache->Unlock();
            return nullptr;
        }
    }
    if (cache->mArena == nullptr && !cache->mArenaRefused && !TakeArena(cache)) {
        cache->Unlock();
        return nullptr;
    }
    void* block = nullptr;
    if (cache->mCounts[index] != 0) {
        block = ToBlock(cache->Pop(index));
    } else {
        // A run of chunks of the class under one lock; they lie together when the heap cuts them fresh.
        const std::size_t request = ClassChunkSize(index) - sizeof(std::size_t);
        GeneralAllocator* const heap = cache->mArena != nullptr ? cache->mArena : this;
        ZRVAutoMutex lock(heap->mMutex);
        block = heap->MallocLocked(request);
        for (uint32_t extra = RefillCount(index) - 1; block != nullptr && extra != 0; --extra) {
            void* const more = heap->MallocLocked(request);
            if (more == nullptr) {
                break;
            }
            const int moreIndex = ClassOfFreedChunk(SizeOf(FromBlock(more)));
            if (moreIndex >= 0 && cache->mCounts[moreIndex] < ClassLimit(moreIndex)) {
                cache->Push(moreIndex, FromBlock(more));
            } else {
                heap->FreeLocked(more);
            }
        }
    }
    cache->Unlock();
    return block;
}

void* GeneralAllocator::ReallocCached(void* block, std::size_t size) {
    if (size > kLargestRequestChunk || tCacheRetired || !SharedByThreads()) {
        return nullptr;
    }
    const std::size_t word = LoadSizeWord(FromBlock(block));
    const std::size_t current = word & ~kFlagBits;
    if ((word & kMapped) != 0 || ClassOfFreedChunk(current) < 0) {
        return nullptr;
    }
    const std::size_t chunkSize = ChunkSizeFor(size);
    // A block that shrinks by less than a wide class keeps its chunk.
    if (chunkSize <= current && current - chunkSize < kWideClassStep) {
        return block;
    }
    void* const fresh = MallocCached(size);
    if (fresh == nullptr) {
        return nullptr;
    }
    std::memcpy(fresh, block, std::min(size, current - sizeof(std::size_t)));
    if (!FreeCached(block)) {
        FreeToOwner(block);
    }
    return fresh;
}

GeneralAllocator* GeneralAllocator::CallerArena(std::size_t chunkSize) {
    if (chunkSize >= kArenaLargestChunk || mArenaCount.load(std::memory_order_relaxed) == 0 ||
        tCacheRetired) {
        return nullptr;
    }
    ThreadCache* const cache = &tCache;
    cache->Lock();
    GeneralAllocator* arena = nullptr;
    if (cache->mAllocator == this && (cache->mArena != nullptr || cache->mArenaRefused || TakeArena(cache))) {
        arena = cache->mArena;
    }
    cache->Unlock();
    return arena;
}

bool GeneralAllocator::FreeCached(void* block) {
    if (tCacheRetired || !SharedByThreads()) {
        return false;
    }
    Chunk* const chunk = FromBlock(block);
    const std::size_t word = LoadSizeWord(chunk);
    if ((word & kMapped) != 0) {
        return false;
    }
    const int index = ClassOfFreedChunk(word & ~kFlagBits);
    if (index < 0) {
        return false;
    }
    ThreadCache* const cache = &tCache;
    cache->Lock();
    if (cache->mAllocator != this) {
        const bool free = cache->mAllocator == nullptr;
        cache->Unlock();
        if (!free || !BindThreadCache(cache)) {
            return false;
        }
        cache->Lock();
        if (cache->mAllocator != this) {
            cache->Unlock();
            return false;
        }
    }
    // A chunk of another thread's heap goes back to that heap, so that no thread's cache holds on to
    // memory that its own heap cannot reuse.
    if (OwnerOf(chunk) != (cache->mArena != nullptr ? cache->mArena : this)) {
        cache->Unlock();
        return false;
    }
    cache->Push(index, chunk);
    if (cache->mCounts[index] > ClassLimit(index)) {
        FlushThreadCache(cache, false);
    }
    cache->Unlock();
    return true;
}

} // namespace QB::Allocator
