#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include <sys/single_threaded.h>

namespace QB::Allocator {

// The mutex record of the allocator library: a host critical section and a signed lock count.
struct ZRVMutex;

// Room that a mutex record needs, for storage placed inside another object.
constexpr std::size_t kZRVMutexStorageSize = 64;

// Builds a mutex record in `storage` (kZRVMutexStorageSize bytes, aligned for pointers) with a count of 0
// and returns it; null storage gives null. ZRVMutexDestroy ends it, while no thread holds it.
ZRVMutex* ZRVMutexCreate(void* storage);
void ZRVMutexDestroy(ZRVMutex* mutex);
// Enters the (recursive) mutex and returns the raised count.
int32_t ZRVMutexLock(ZRVMutex* mutex);
// Lowers the count, leaves the mutex and returns the lowered count. Only the holder may call it.
int32_t ZRVMutexUnlock(ZRVMutex* mutex);

// The allocator's bias of its mutex towards the one thread that calls it (see ZRVMutex). ZRVBiasEnter
// starts a spell of the favoured thread without the section and is false for any other thread or once
// the bias is revoked; ZRVBiasLeave ends the spell. ZRVBiasOffer, with the mutex held, favours the
// calling thread unless the mutex was favoured before. tZRVInsideBias is set during a spell.
bool ZRVBiasEnter(ZRVMutex* mutex);
void ZRVBiasLeave(ZRVMutex* mutex);
void ZRVBiasOffer(ZRVMutex* mutex);
extern constinit thread_local bool tZRVInsideBias;

// Holds a mutex for the lifetime of a local object; a null mutex is not locked.
class ZRVAutoMutex {
public:
    explicit ZRVAutoMutex(ZRVMutex* mutex) : mMutex(mutex) {
        if (mMutex != nullptr) {
            ZRVMutexLock(mMutex);
        }
    }
    ~ZRVAutoMutex() {
        if (mMutex != nullptr) {
            ZRVMutexUnlock(mMutex);
        }
    }
    ZRVAutoMutex(const ZRVAutoMutex&) = delete;
    ZRVAutoMutex& operator=(const ZRVAutoMutex&) = delete;

private:
    ZRVMutex* mMutex;
};

// A boundary-tag heap over large regions of memory ("core") taken from the host's virtual memory. Chunks
// carry their size in a header word; freed small chunks wait in fast bins, others merge with free
// neighbours and go to the unsorted bin, from where allocation sorts them into 128 bins. Core it no longer
// needs is decommitted or given back.
//
// Chunk words are pointer-sized: a chunk starts 16 bytes before the caller's block, every block is aligned
// to 16 bytes, and a chunk is a multiple of 16 bytes and at least 32.
//
// Threads: after Init the allocator is thread-safe (option 0 on): Init, Shutdown, AddCore, TrimCore,
// Malloc, Free, Realloc, UsableSize and Validate hold its recursive mutex. While the process has a single
// thread all of them but Init, Shutdown and AddCore skip the mutex; nothing can contend for it then.
// While other threads exist but only one thread calls the allocator, that thread's Malloc, Free and
// Realloc skip it as well: the mutex is biased towards that thread until another thread enters it.
// SetOption, FreeInternal and ClearFastBins take no lock: the caller holds the mutex or owns the allocator
// alone. Option 0 turned off removes the mutex and all locking.
//
// While other threads exist, each thread keeps a small cache of freed chunks up to 32 KiB by size class in
// front of the mutex, for one allocator at a time: most Malloc and Free calls then take no lock. A class
// that grows past its limit gives half back; a thread that ends gives all back; Validate, Shutdown and
// option 0 turned off take every thread's cached chunks back first. An allocator only one thread
// calls is served without caches. To the heap a cached chunk is in use.
//
// Behind the caches, each thread draws on an arena of its own: a heap of the same kind with its own mutex
// and its own regions, made once the allocator is shared and handed to the next thread when its thread
// ends; an arena that no thread draws on merges every chunk it gets back and trims its free tails. A block
// goes back to the heap it came from, whichever thread frees it, and only the calling thread's own blocks
// enter its cache. Requests of 1 MiB and more are always the allocator's own. Validate, TrimCore,
// Footprint, ResidentFootprint and CoreBlockCount take the arenas in; Shutdown gives them back with
// everything else.
class GeneralAllocator {
public:
    struct Chunk {
        std::size_t mPrevSize; // size of the previous chunk while it is free
        std::size_t mSize;     // size OR kPrevInUse OR kMapped
        Chunk* mForward;       // free chunks in a bin
        Chunk* mBackward;      // free chunks in a bin; the next chunk of a fast bin
    };

    // Releases a region that AddCore was given: (allocator, address, reserved size, context).
    using CoreFreeFunction = uint32_t (*)(GeneralAllocator* allocator, void* core, std::size_t size,
                                          void* context);
    using TraceFunction = void (*)(const char* text, void* context);
    using AssertionFailureFunction = void (*)(const char* text, void* context);
    // A thread's cache of freed chunks; defined with the allocator's code.
    struct ThreadCache;

    // One record per core region, newest first in a circular list.
    struct CoreBlock {
        char* mAddress;
        std::size_t mSize; // bytes at the start of the region that are committed and cut into chunks
        char* mChunks;     // where the first chunk begins: the address aligned for chunks
        uint8_t mMapped;   // the region came from MMapAlloc
        uint8_t mShouldFree;
        uint8_t mShouldTrim;
        uint8_t mOwned; // the allocator reserved the region itself (else the caller gave it)
        CoreFreeFunction mFreeFunction;
        void* mContext;
        CoreBlock* mNext;
        CoreBlock* mPrev;
        std::size_t mReservedSize; // bytes reserved for the region: what is released
    };

    static constexpr uint32_t kPrevInUse = 1;
    static constexpr uint32_t kMapped = 2;
    static constexpr std::size_t kAlignment = 16;
    static constexpr std::size_t kChunkHeaderSize = 16;
    static constexpr std::size_t kMinChunkSize = 32;
    // Each of the two fence posts at the end of a core region.
    static constexpr std::size_t kFencePostSize = 16;
    static constexpr int kFastBinCount = 10;
    static constexpr std::size_t kMaxFastChunkSize = kMinChunkSize + (kFastBinCount - 1) * kAlignment;
    static constexpr int kBinCount = 128;
    static constexpr int kUnsortedBin = 1;
    // Chunks below this size have a bin of their exact size.
    static constexpr std::size_t kMinLargeChunkSize = 1024;
    // Arena regions are this large and start at a multiple of their size, so that the region of a block is
    // found from its address alone.
    static constexpr int kArenaRegionShift = 26;
    static constexpr std::size_t kArenaRegionSize = std::size_t(1) << kArenaRegionShift;

    enum Option : int32_t {
        kOptionThreadSafe = 0,
        kOptionFirstCoreLatch = 1, // a one-shot value the first region of the allocator latches
        kOptionMapLargeChunks = 2, // large requests may get mappings of their own
        kOptionCoreIncrement = 3,
        kOptionCommitSize = 4,
        kOptionMaxFastRequest = 5,
        kOptionTrimThreshold = 6,
        kOptionTrimPad = 7,
        // A chunk of at least this size that the top cannot serve gets a mapping of its own.
        kOptionMapThreshold = 8,
        kOptionReserved9 = 9, // stored; controls nothing
    };

    static constexpr uint32_t kDefaultFastBinLimit = 80; // the chunk of a 64-byte request
    static constexpr uint32_t kDefaultTrimThreshold = 131072;
    static constexpr uint32_t kDefaultTrimPad = 65536;
    static constexpr uint32_t kDefaultMapThreshold = 131072;
    static constexpr uint32_t kDefaultOption9 = 65536;
    static constexpr uint32_t kDefaultCoreIncrement = 16777216;
    static constexpr uint32_t kDefaultCommitSize = 4194304;
    static constexpr uint32_t kDefaultPageSize = 4096;
    // The map threshold rises with freed mapped chunks no further than this.
    static constexpr std::size_t kMaxAdaptiveMapThreshold = 4194304;

    // Sets the defaults and calls Init with the same arguments.
    explicit GeneralAllocator(void* core = nullptr, std::size_t coreSize = 0, bool shouldFree = true,
                              bool shouldTrim = false, CoreFreeFunction freeFunction = nullptr,
                              void* context = nullptr);
    // Shutdown. Every block handed out is gone with it.
    ~GeneralAllocator();
    GeneralAllocator(const GeneralAllocator&) = delete;
    GeneralAllocator& operator=(const GeneralAllocator&) = delete;

    // Initialises the allocator once (again after Shutdown) and then, when a core or a size is given,
    // adds it with AddCore. True.
    bool Init(void* core = nullptr, std::size_t coreSize = 0, bool shouldFree = true, bool shouldTrim = false,
              CoreFreeFunction freeFunction = nullptr, void* context = nullptr);
    // Gives every region back (a caller's region through its free function) and removes the mutex. True.
    bool Shutdown();
    // Options 0 to 9 (see Option); other ids do nothing.
    void SetOption(int32_t option, int32_t value);
    static uint32_t GetPageSize();

    // Adds a region. With `core`: at least 64 bytes; the region becomes the top chunk and the old top
    // goes to the unsorted bin; `shouldFree` lets the allocator give it back before Shutdown,
    // `shouldTrim` lets TrimCore decommit its tail, `freeFunction` (with `context`) releases it. A
    // region only reserved gets chunks as the allocator commits it. Without `core`, reserves and commits
    // `coreSize` bytes (rounded up to pages) of the allocator's own. False when refused or out of memory.
    bool AddCore(void* core, std::size_t coreSize, bool shouldFree, bool shouldTrim,
                 CoreFreeFunction freeFunction, void* context);
    // Decommits free tails of regions (the arenas' too), keeping `pad` bytes in each; returns the bytes
    // given back.
    std::size_t TrimCore(std::size_t pad);
    // Frees the chunk of a block from Malloc or Realloc (null is ignored), without the mutex.
    void FreeInternal(void* block);
    // Merges every chunk of the fast bins into the normal bins.
    void ClearFastBins();
    // A read-write mapping of `size` bytes (whole pages); `*outSize` receives the size. Null on failure.
    void* MMapAlloc(std::size_t size, std::size_t* outSize);
    void MMapFree(void* address, std::size_t size);

    // A block of at least `size` bytes aligned to 16, or null when the host refuses memory or the
    // allocator is shut down.
    void* Malloc(std::size_t size);
    // Frees a block from Malloc or Realloc of this allocator; null is ignored.
    void Free(void* block);
    // Resizes a block, keeping its contents up to the smaller size. Null block: Malloc. Size 0: frees the
    // block and returns null. Null on failure, the block then staying as it was.
    void* Realloc(void* block, std::size_t size);
    // Bytes the caller may use in a block from Malloc or Realloc.
    std::size_t UsableSize(const void* block);
    // Checks every region, bin and list. On the first fault it reports the fault through the assertion
    // failure function and returns false.
    bool Validate();
    // Merges every chunk that waits in a thread cache, a fast bin or a held list with its free neighbours,
    // then returns the size of the largest free chunk of each heap (the allocator's own and each arena's),
    // summed: how much of the core lies in one piece.
    std::size_t MergedFreeBytes();

    void SetTraceFunction(TraceFunction function, void* context);
    void SetAssertionFailureFunction(AssertionFailureFunction function, void* context);
    // Sends a text to the trace function.
    void Trace(const char* text);

    // State, for callers that tune or watch the allocator. CoreBlockCount and the footprints hold the
    // mutex; the others read one field, for an allocator that no other thread is changing.
    bool IsInitialised() const { return mInitialised != 0; }
    bool IsThreadSafe() const { return mMutex != nullptr; }
    std::size_t FastBinLimit() const { return mFastBinLimit & ~std::size_t(1); }
    bool MayHaveFastChunks() const { return (mFastBinLimit & 1) != 0; }
    uint32_t TrimThreshold() const { return mTrimThreshold; }
    uint32_t TrimPad() const { return mTrimPad; }
    uint32_t PageSize() const { return mPageSize; }
    uint32_t CoreIncrement() const { return mCoreIncrement; }
    uint32_t CommitSize() const { return mCommitSize; }
    uint32_t MapThreshold() const { return mMapThreshold; }
    uint32_t Option9Value() const { return mOption9Value; }
    uint32_t FirstCoreLatchValue() const { return mFirstCoreLatchValue; }
    bool FirstCoreLatched() const { return mFirstCoreLatched != 0; }
    bool MapLargeChunks() const { return mMapLargeChunks != 0; }
    // The top chunk, or null while there is none.
    const Chunk* TopChunk() const { return mTop == NoTop() ? nullptr : mTop; }
    std::size_t CoreBlockCount() const;
    uint32_t MappedChunkCount() const { return mMappedCount; }
    std::size_t MappedBytes() const { return mMappedBytes; }
    // Bytes taken from the host: the committed part of every region and every separately mapped chunk.
    std::size_t Footprint() const;
    // The part of Footprint that the host backs with memory: the pages touched and not given back.
    std::size_t ResidentFootprint() const;

private:
    // The end of a separately mapped chunk: its distance from the chunk and the list links.
    struct MappedNode {
        std::size_t mDistance;
        std::size_t mUnused;
        MappedNode* mNext;
        MappedNode* mPrev;
    };

    // Freed chunks held in use, by size, so that the next request of that size is served at once. Only a
    // few per size: held chunks cannot merge with their neighbours, so more would fragment the heap.
    static constexpr int kQuickListCount = 64;
    static constexpr std::size_t kMaxQuickChunkSize = kMinChunkSize + (kQuickListCount - 1) * kAlignment;
    static constexpr uint32_t kQuickListDepth = 4;

    Chunk* BinAt(int index) {
        return reinterpret_cast<Chunk*>(mBinStorage + index * 2 * sizeof(Chunk*) - 2 * sizeof(std::size_t));
    }
    const Chunk* NoTop() const {
        return reinterpret_cast<const Chunk*>(mBinStorage + kUnsortedBin * 2 * sizeof(Chunk*) -
                                              2 * sizeof(std::size_t));
    }
    // A second thread can only appear through the one thread that runs now, and never while that thread is
    // inside the allocator, so a single-threaded process has nobody to exclude.
    // Nor inside a spell of the thread that the mutex favours: no other thread is in the heap then.
    ZRVMutex* AllocationMutex() const { return __libc_single_threaded || tZRVInsideBias ? nullptr : mMutex; }

    // KJGeneralAllocatorThreadCache.cpp
    // True once threads other than the first caller use the allocator; until then no cache serves it.
    bool SharedByThreads();
    // Null when the calling thread's cache serves another allocator or the request is too large for it;
    // the caller then takes the mutex.
    void* MallocCached(std::size_t size);
    // False when the chunk is not for the calling thread's cache.
    bool FreeCached(void* block);
    // Realloc without the mutex, for blocks and sizes the calling thread's cache serves: a block that still
    // fits is kept, another moves through the cache. Null when not served so.
    void* ReallocCached(void* block, std::size_t size);
    bool BindThreadCache(ThreadCache* cache);
    void FlushThreadCache(ThreadCache* cache, bool all);
    // Takes back the chunks of every thread's cache; `detach` also ends the caches' service.
    void FlushThreadCaches(bool detach);
    static void RetireThreadCache(void* cache);

    // KJGeneralAllocatorArena.cpp
    // Arenas serve chunks below this size; larger requests stay with the allocator itself.
    static constexpr std::size_t kArenaLargestChunk = 1048576;
    static constexpr int kMaxArenas = 64;
    // The heap a block came from: an arena of this allocator, or the allocator itself.
    GeneralAllocator* OwnerOf(const void* block);
    // Frees a block of any of this allocator's heaps under that heap's mutex.
    void FreeToOwner(void* block);
    // With the registry's lock held: an arena for a thread that starts to use the allocator's caches, or
    // null (the thread then draws on the allocator itself).
    GeneralAllocator* AcquireArena();
    void ReleaseArena(GeneralAllocator* arena);
    // With the cache's flag held and the cache bound here: gives its thread an arena. The flag is let go
    // meanwhile and held again on return; false when the cache no longer serves this allocator then.
    bool TakeArena(ThreadCache* cache);
    // The calling thread's arena for a request of `chunkSize`, or null.
    GeneralAllocator* CallerArena(std::size_t chunkSize);
    void* ReallocInArena(GeneralAllocator* arena, void* block, std::size_t size);
    // A region for an arena: kArenaRegionSize bytes reserved at a multiple of that size and entered in
    // the directory of arena regions. Null when the host refuses.
    char* ReserveArenaRegion();
    void ReleaseArenaRegion(char* address);
    void DestroyArenas();
    bool ValidateArenas();
    std::size_t ArenaLargestFreeChunks();
    std::size_t ArenaTrim(std::size_t pad);
    // TrimCore of the allocator's own regions: what a free that leaves a large free tail calls.
    std::size_t TrimRegions(std::size_t pad);
    void SetArenaOption(int32_t option, int32_t value);
    enum class eArenaFigure { kCoreBlocks, kFootprint, kResident };
    // The figure summed over the arenas.
    std::size_t ArenaSum(eArenaFigure figure) const;

    // KJGeneralAllocator.cpp
    // The host's mapping calls of separately mapped chunks, made with the mutex let go when the caller
    // holds it once: the heap is consistent around them and other threads need not wait for the host.
    void* MapChunkMemory(std::size_t size, std::size_t* outSize);
    void UnmapChunkMemory(void* address, std::size_t size);
    void ResetState();
    CoreBlock* NewCoreBlock();
    void LinkCoreBlock(CoreBlock* block);
    void UnlinkCoreBlock(CoreBlock* block);
    Chunk* AddCoreInternal(std::size_t size);
    Chunk* AddArenaCore(CoreBlock* block, std::size_t size);
    Chunk* MakeChunkFromCore(char* address, std::size_t size, uint32_t flags);
    void SetNewTopChunk(Chunk* chunk, bool handOver);
    bool FreeCore(CoreBlock* block, bool forced);
    CoreBlock* FindCoreBlockForAddress(const void* address);
    std::size_t RoundUpToPage(std::size_t size) const;

    // KJGeneralAllocatorFree.cpp
    void AdjustTopChunk(Chunk* chunk, std::size_t size);
    // Merges a chunk with its free neighbours and files it; returns the merged chunk.
    Chunk* ReleaseChunk(Chunk* chunk, std::size_t size);
    // Merges a chunk in use with its free neighbours and trims a large free tail that results.
    void MergeAndTrim(Chunk* chunk, std::size_t size);
    void FreeMappedChunk(Chunk* chunk, std::size_t size);
    inline void FreeLocked(void* block);
    void ClearQuickLists();
    void Unlink(Chunk* chunk);
    void AppendUnsorted(Chunk* chunk);

    // KJGeneralAllocatorMalloc.cpp
    inline void* MallocLocked(std::size_t size);
    void* MallocFromBins(std::size_t chunkSize);
    void* SplitTop(std::size_t chunkSize);
    void* SplitChunk(Chunk* chunk, std::size_t size, std::size_t chunkSize, bool keepRemainder);
    void* MallocFromSystem(std::size_t chunkSize);
    void* MallocMapped(std::size_t chunkSize);
    bool GrowTopInPlace(std::size_t chunkSize);
    void PlaceInBin(Chunk* chunk, std::size_t size);
    void MarkBin(int index) { mBinMap[index >> 5] |= 1u << (index & 31); }
    void UnmarkBin(int index) { mBinMap[index >> 5] &= ~(1u << (index & 31)); }
    void* ReallocLocked(void* block, std::size_t size);
    void* ReallocMapped(Chunk* chunk, void* block, std::size_t size);
    void ShrinkInPlace(Chunk* chunk, std::size_t size, std::size_t chunkSize);

    // KJGeneralAllocatorCheck.cpp
    bool Fail(const char* text);
    bool ValidateRegions(std::size_t* freeChunkCount);
    bool ValidateBins(std::size_t freeChunkCount);
    bool ValidateHeldLists();
    bool ValidateMappedChunks();
    // With the mutex held: merges the held chunks and returns the largest free chunk's size.
    std::size_t LargestFreeChunkMerged();

    static void AssertionFailureFunctionDefault(const char* text, void* context);
    static void TraceFunctionDefault(const char* text, void* context);

    uint8_t mInitialised = 0;
    std::size_t mFastBinLimit = 0; // bit 0: some fast bin may hold a chunk
    Chunk* mFastBins[kFastBinCount] = {};
    // Bin i is the pair of links at index 2i; its header is a pseudo-chunk two words before the pair.
    alignas(Chunk*) unsigned char mBinStorage[kBinCount * 2 * sizeof(Chunk*)] = {};
    uint32_t mBinMap[kBinCount / 32] = {};
    Chunk* mTop = nullptr;
    Chunk* mLastRemainder = nullptr;
    CoreBlock mCoreListHead = {};
    uint32_t mFirstCoreLatchValue = 0;
    uint8_t mFirstCoreLatched = 0;
    uint8_t mMapLargeChunks = 1;
    uint32_t mMappedCount = 0;
    std::size_t mMappedBytes = 0;
    uint32_t mOption9Value = kDefaultOption9;
    uint32_t mMapThreshold = kDefaultMapThreshold;
    // The size from which a request gets a mapping of its own. It follows option 8 once that is set;
    // until then it rises to the size of each larger mapped chunk freed, so that sizes the program keeps
    // asking for come from the core instead of a map and unmap each.
    std::size_t mAdaptiveMapThreshold = kDefaultMapThreshold;
    bool mMapThresholdSet = false;
    MappedNode mMappedListHead = {};
    AssertionFailureFunction mAssertionFailureFunction = AssertionFailureFunctionDefault;
    void* mAssertionFailureContext = this;
    TraceFunction mTraceFunction = TraceFunctionDefault;
    void* mTraceContext = this;
    uint32_t mTrimThreshold = kDefaultTrimThreshold;
    uint32_t mTrimPad = kDefaultTrimPad;
    uint32_t mPageSize = kDefaultPageSize;
    uint32_t mCoreIncrement = kDefaultCoreIncrement;
    uint32_t mCommitSize = kDefaultCommitSize;
    ZRVMutex* mMutex = nullptr;
    alignas(16) unsigned char mMutexStorage[kZRVMutexStorageSize] = {};
    uint8_t mFillBytes[5] = {0xDD, 0xDE, 0xCD, 0xAB, 0xFE};
    Chunk* mQuickLists[kQuickListCount] = {};
    uint8_t mQuickCounts[kQuickListCount] = {};
    bool mHasQuickChunks = false;
    // Thread caches serving this allocator: changed under the cache registry's lock, read as a hint.
    std::atomic<uint32_t> mBoundCaches{0};
    // The arenas, changed under the cache registry's lock; the count is read without it as a hint that
    // blocks may belong to an arena. An arena knows its allocator and how many threads draw on it.
    GeneralAllocator* mArenas[kMaxArenas] = {};
    std::atomic<uint32_t> mArenaCount{0};
    GeneralAllocator* mParent = nullptr;
    // Threads drawing on an arena: changed under the registry's lock.
    uint32_t mArenaUsers = 0;
    // An arena that no thread draws on: set and read under the arena's mutex.
    bool mArenaIdle = false;
    std::atomic<const void*> mFirstCaller{nullptr};
    std::atomic<bool> mShared{false};
};

} // namespace QB::Allocator

// Holds the system's general allocator and destroys it with itself.
class cKJFastAllocatorGeneral {
public:
    cKJFastAllocatorGeneral() = default;
    QB::Allocator::GeneralAllocator mAllocator{nullptr, 0, true, false, nullptr, nullptr};
};
