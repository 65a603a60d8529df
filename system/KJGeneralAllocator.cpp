/*
 * Runs the life of a boundary-tag heap: set-up, tuning, teardown and the figures of the memory it
 * holds. The constructor makes the lists empty and calls Init, which creates the mutex, resets the
 * state and adds a region if one is given. Shutdown gives everything back and clears mInitialised,
 * so that a later Init starts afresh. The counting methods add the arenas' sums to a walk over
 * this heap's own lists, made under the mutex.
 */
#include "system/KJGeneralAllocator.h"

#include <algorithm>

#include "shell/Win32Kernel.h"
#include "shell/Win32Process.h"
#include "system/internal/KJGeneralAllocatorChunk.h"
#include "system/internal/KJVirtualMemory.h"

namespace QB::Allocator {

using namespace nChunk;

namespace {

constexpr uint32_t kLargestPageMultiple = 0xFFFFF000u;

// Works in 64 bits so that a value near 4 GiB cannot wrap to a small size. With 4096-byte pages
// 5000 becomes 8192, while 0xFFFFF001 would round to 0x100000000 and is held at 0xFFFFF000. The
// mask needs a page size that is a power of two.
uint32_t RoundUpToPage32(uint64_t value, uint32_t pageSize) {
    const uint64_t rounded = (value + pageSize - 1) & ~uint64_t(pageSize - 1);
    return rounded > kLargestPageMultiple ? kLargestPageMultiple : static_cast<uint32_t>(rounded);
}

} // namespace

GeneralAllocator::GeneralAllocator(void* core, std::size_t coreSize, bool shouldFree, bool shouldTrim,
                                   CoreFreeFunction freeFunction, void* context) {
    mMappedListHead.mNext = mMappedListHead.mPrev = &mMappedListHead;
    mCoreListHead.mNext = mCoreListHead.mPrev = &mCoreListHead;
    // The unsorted bin's header stands for "no top chunk"; TopChunk compares with it and returns
    // null.
    mTop = BinAt(kUnsortedBin);
    Init(core, coreSize, shouldFree, shouldTrim, freeFunction, context);
}

GeneralAllocator::~GeneralAllocator() {
    Shutdown();
}

bool GeneralAllocator::Init(void* core, std::size_t coreSize, bool shouldFree, bool shouldTrim,
                            CoreFreeFunction freeFunction, void* context) {
    if (mInitialised == 0) {
        mInitialised = 1;
        // The mutex has to exist before the lock below: Shutdown leaves mMutex null, and a null
        // mutex is not locked.
        SetOption(kOptionThreadSafe, 1);
        ZRVAutoMutex lock(mMutex);
        ResetState();
    }
    if (core != nullptr || coreSize != 0) {
        // A refused region does not change the result of Init.
        AddCore(core, coreSize, shouldFree, shouldTrim, freeFunction, context);
    }
    return true;
}

// Forgets chunks and regions without freeing them, so it may run only on a heap that holds none.
// The core increment, commit size, large-chunk mapping and the trace and failure functions are
// left alone and survive a Shutdown followed by Init; the other tuning values return to their
// defaults.
void GeneralAllocator::ResetState() {
    mFastBinLimit = 0;
    std::fill(std::begin(mFastBins), std::end(mFastBins), nullptr);
    std::fill(std::begin(mBinStorage), std::end(mBinStorage), 0);
    for (int index = 1; index < kBinCount; ++index) {
        Chunk* bin = BinAt(index);
        // An empty bin is a ring of its header alone. Bin 0 gets no ring and stays zeroed.
        bin->mForward = bin->mBackward = bin;
    }
    std::fill(std::begin(mBinMap), std::end(mBinMap), 0);
    mTop = BinAt(kUnsortedBin);
    mLastRemainder = nullptr;
    mCoreListHead.mNext = mCoreListHead.mPrev = &mCoreListHead;
    mFirstCoreLatchValue = 0;
    mFirstCoreLatched = 0;
    mFastBinLimit = kDefaultFastBinLimit | (mFastBinLimit & 1);
    mMappedCount = 0;
    mMappedBytes = 0;
    mOption9Value = kDefaultOption9;
    mMapThreshold = kDefaultMapThreshold;
    mAdaptiveMapThreshold = kDefaultMapThreshold;
    mMapThresholdSet = false;
    mMappedListHead.mNext = mMappedListHead.mPrev = &mMappedListHead;
    mTrimThreshold = kDefaultTrimThreshold;
    mTrimPad = kDefaultTrimPad;
    mPageSize = GetPageSize();
    std::fill(std::begin(mQuickLists), std::end(mQuickLists), nullptr);
    std::fill(std::begin(mQuickCounts), std::end(mQuickCounts), 0);
    mHasQuickChunks = false;
}

bool GeneralAllocator::Shutdown() {
    // Cached chunks may belong to arenas, so the caches are emptied before the arenas go.
    FlushThreadCaches(true);
    DestroyArenas();
    ZRVMutex* const mutex = mMutex;
    if (mutex != nullptr) {
        ZRVMutexLock(mutex);
    }
    if (mInitialised != 0) {
        mInitialised = 0;
        if ((mFastBinLimit & 1) != 0) {
            ClearFastBins();
        }
        while (mMappedListHead.mPrev != &mMappedListHead) {
            MappedNode* node = mMappedListHead.mPrev;
            // The node lies at the end of its chunk: going back mDistance gives the chunk, and 16
            // bytes more the caller's block. The loop ends only because freeing the chunk takes
            // its node off the list.
            FreeInternal(reinterpret_cast<char*>(node) - node->mDistance + kChunkHeaderSize);
        }
        while (mCoreListHead.mPrev != &mCoreListHead) {
            CoreBlock* oldest = mCoreListHead.mPrev;
            // The record describes the region and carries the list links, so it is freed only
            // after both steps that read it.
            FreeCore(oldest, true);
            UnlinkCoreBlock(oldest);
            HeapFree(GetProcessHeap(), 0, oldest);
        }
        mTop = BinAt(kUnsortedBin);
        mFirstCoreLatchValue = 0;
        mFirstCoreLatched = 0;
        // The held chunks lay in the regions just given back.
        std::fill(std::begin(mQuickLists), std::end(mQuickLists), nullptr);
        std::fill(std::begin(mQuickCounts), std::end(mQuickCounts), 0);
        mHasQuickChunks = false;
    }
    if (mMutex != nullptr) {
        // The field is cleared while the mutex is still held; the local copy then serves to leave
        // and destroy it, as no thread may hold a mutex that is destroyed.
        mMutex = nullptr;
        ZRVMutexUnlock(mutex);
        ZRVMutexDestroy(mutex);
    }
    return true;
}

void GeneralAllocator::SetOption(int32_t option, int32_t value) {
    // A negative value reads as a large size: -1 becomes 4294967295, which option 3 rounds to
    // 0xFFFFF000.
    const auto unsignedValue = static_cast<uint32_t>(value);
    switch (option) {
    case kOptionThreadSafe:
        if (value != 0) {
            if (mMutex == nullptr) {
                mMutex = ZRVMutexCreate(mMutexStorage);
            }
        } else if (mMutex != nullptr) {
            // Without the mutex no thread may keep chunks of its own.
            FlushThreadCaches(true);
            ZRVMutex* const mutex = mMutex;
            ZRVMutexLock(mutex);
            mMutex = nullptr;
            ZRVMutexUnlock(mutex);
            ZRVMutexDestroy(mutex);
        }
        break;
    case kOptionFirstCoreLatch:
        if (value == 0) {
            mFirstCoreLatchValue = 0;
        } else if (mFirstCoreLatched == 0 && mFirstCoreLatchValue == 0) {
            mFirstCoreLatchValue = 1;
        }
        break;
    case kOptionMapLargeChunks:
        mMapLargeChunks = value != 0 ? 1 : 0;
        break;
    case kOptionCoreIncrement:
        mCoreIncrement = value == 0 ? kDefaultCoreIncrement
                                    : RoundUpToPage32(std::max(unsignedValue, mPageSize), mPageSize);
        break;
    case kOptionCommitSize:
        mCommitSize =
            value == 0 ? kDefaultCommitSize : RoundUpToPage32(std::max(unsignedValue, mPageSize), mPageSize);
        // The cap uses the increment in force now, so to raise both, set option 3 before option 4.
        mCommitSize = std::min(mCommitSize, mCoreIncrement);
        break;
    case kOptionMaxFastRequest: {
        // Empties the bins first, so that no chunk waits in one that the new limit excludes. A
        // value of 64 gives a limit of 80 and 4096 is held at 176; 0 gives 16, below the smallest
        // chunk of 32, so no chunk qualifies.
        ClearFastBins();
        // The table has ten bins, so a larger limit is held at the largest of them.
        const std::size_t limit =
            value == 0
                ? kAlignment
                : std::min(ChunkSizeFor(std::min<std::size_t>(unsignedValue, 4096)), kMaxFastChunkSize);
        // Bit 0 is not part of the size: it tells whether a fast bin may hold a chunk, and is
        // carried over.
        mFastBinLimit = limit | (mFastBinLimit & 1);
        break;
    }
    case kOptionTrimThreshold:
        mTrimThreshold = unsignedValue;
        break;
    case kOptionTrimPad:
        mTrimPad = unsignedValue;
        break;
    case kOptionMapThreshold:
        mMapThreshold = unsignedValue;
        mAdaptiveMapThreshold = unsignedValue;
        mMapThresholdSet = true;
        break;
    case kOptionReserved9:
        mOption9Value = unsignedValue;
        break;
    default:
        break;
    }
    // The arenas follow the options that shape their heaps; they never map chunks of their own.
    if (option >= kOptionCoreIncrement && option <= kOptionTrimPad) {
        SetArenaOption(option, value);
    }
}

uint32_t GeneralAllocator::GetPageSize() {
    SYSTEM_INFO information;
    GetSystemInfo(&information);
    return information.dwPageSize;
}

std::size_t GeneralAllocator::RoundUpToPage(std::size_t size) const {
    return AlignUp(size, mPageSize);
}

std::size_t GeneralAllocator::CoreBlockCount() const {
    // The arenas are summed before the mutex is taken, so with other threads running the total is
    // not a snapshot of one moment.
    std::size_t count = ArenaSum(eArenaFigure::kCoreBlocks);
    ZRVAutoMutex lock(AllocationMutex());
    for (const CoreBlock* block = mCoreListHead.mNext; block != &mCoreListHead; block = block->mNext) {
        ++count;
    }
    return count;
}

std::size_t GeneralAllocator::Footprint() const {
    std::size_t bytes = ArenaSum(eArenaFigure::kFootprint);
    ZRVAutoMutex lock(AllocationMutex());
    bytes += mMappedBytes;
    for (const CoreBlock* block = mCoreListHead.mNext; block != &mCoreListHead; block = block->mNext) {
        // Regions supplied by a caller are left out. Only committed bytes count: 4 MiB committed
        // in a 16 MiB reservation adds 4 MiB.
        if (block->mOwned != 0) {
            bytes += block->mSize;
        }
    }
    return bytes;
}

std::size_t GeneralAllocator::ResidentFootprint() const {
    std::size_t bytes = ArenaSum(eArenaFigure::kResident);
    ZRVAutoMutex lock(AllocationMutex());
    for (const CoreBlock* block = mCoreListHead.mNext; block != &mCoreListHead; block = block->mNext) {
        if (block->mOwned != 0) {
            bytes += nKJVirtualMemory::ResidentBytes(block->mAddress, block->mSize);
        }
    }
    for (const MappedNode* node = mMappedListHead.mNext; node != &mMappedListHead; node = node->mNext) {
        const Chunk* chunk = At(node, -static_cast<std::ptrdiff_t>(node->mDistance));
        // For a mapped chunk mPrevSize is the gap between the start of the mapping and the chunk.
        // With a gap of 16, a distance of 200000 and a 32-byte node, the range is 200048 bytes
        // long.
        bytes += nKJVirtualMemory::ResidentBytes(reinterpret_cast<const char*>(chunk) - chunk->mPrevSize,
                                                 node->mDistance + chunk->mPrevSize + sizeof(MappedNode));
    }
    return bytes;
}

void GeneralAllocator::SetTraceFunction(TraceFunction function, void* context) {
    mTraceFunction = function != nullptr ? function : TraceFunctionDefault;
    mTraceContext = function != nullptr ? context : this;
}

void GeneralAllocator::SetAssertionFailureFunction(AssertionFailureFunction function, void* context) {
    mAssertionFailureFunction = function != nullptr ? function : AssertionFailureFunctionDefault;
    // The default function casts its context to the allocator, so a null function must bring back
    // `this` too, whatever context was passed.
    mAssertionFailureContext = function != nullptr ? context : this;
}

void GeneralAllocator::Trace(const char* text) {
    mTraceFunction(text, mTraceContext);
}

void GeneralAllocator::AssertionFailureFunctionDefault(const char* text, void* context) {
    static_cast<GeneralAllocator*>(context)->Trace(text);
}

void GeneralAllocator::TraceFunctionDefault(const char* text, void*) {
    OutputDebugStringA(text);
}

} // namespace QB::Allocator
