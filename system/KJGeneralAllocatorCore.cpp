// Core regions: adding them, cutting their first chunk and giving them back.
#include "system/KJGeneralAllocator.h"

#include <algorithm>

#include "shell/Win32Process.h"
#include "system/internal/KJGeneralAllocatorChunk.h"
#include "system/internal/KJVirtualMemory.h"

namespace QB::Allocator {

using namespace nChunk;

namespace {

// Keeps the circular list of memory regions behind a heap and turns new memory into its top chunk.
// AddCore takes a region from the caller or, given no address, has AddCoreInternal get one from
// the host, or from the arena regions when the heap has a parent. The region's record is made
// first, then filled and linked, and the chunk cut by MakeChunkFromCore goes to SetNewTopChunk. A
// record's mSize covers the usable part and mReservedSize the whole range, so GrowTopInPlace can
// commit the difference later and FreeCore can give back the whole.
constexpr std::size_t kReservationGranularity = 65536;

} // namespace

// Records come from the process heap, so adding core needs no chunk from the heap that is being
// grown. They arrive zeroed, and the callers rely on that for the fields they leave unset, such as
// mFreeFunction in AddCoreInternal.
GeneralAllocator::CoreBlock* GeneralAllocator::NewCoreBlock() {
    return static_cast<CoreBlock*>(HeapAlloc(GetProcessHeap(), HEAP_ZERO_MEMORY, sizeof(CoreBlock)));
}

// The new region goes to the front because GrowTopInPlace looks only at the first record. The head
// is a sentinel that points at itself when the list is empty, so no null checks are needed.
void GeneralAllocator::LinkCoreBlock(CoreBlock* block) {
    block->mNext = mCoreListHead.mNext;
    block->mPrev = &mCoreListHead;
    mCoreListHead.mNext->mPrev = block;
    mCoreListHead.mNext = block;
}

void GeneralAllocator::UnlinkCoreBlock(CoreBlock* block) {
    block->mPrev->mNext = block->mNext;
    block->mNext->mPrev = block->mPrev;
}

bool GeneralAllocator::AddCore(void* core, std::size_t coreSize, bool shouldFree, bool shouldTrim,
                               CoreFreeFunction freeFunction, void* context) {
    ZRVAutoMutex lock(mMutex);
    if (core == nullptr) {
        // On this path the flags, the free function and the context are not used; AddCoreInternal
        // decides them.
        if (coreSize == 0 || coreSize > kMaxRequest) {
            return false;
        }
        Chunk* chunk = AddCoreInternal(RoundUpToPage(coreSize));
        if (chunk == nullptr) {
            return false;
        }
        SetNewTopChunk(chunk, true);
        return true;
    }
    char* const address = static_cast<char*>(core);
    char* const chunks = AlignUp(address, kAlignment);
    // Aligning the start up and the end down can eat into the region, so what is left must still
    // hold one minimal chunk and the fences. A refusal here leaves no record behind.
    if (coreSize < 64 || AlignDown(address + coreSize, kAlignment) < chunks + kMinChunkSize + kFenceBytes) {
        return false;
    }
    CoreBlock* block = NewCoreBlock();
    if (block == nullptr) {
        return false;
    }
    block->mAddress = address;
    block->mChunks = chunks;
    block->mSize = coreSize;
    block->mShouldFree = shouldFree ? 1 : 0;
    block->mShouldTrim = shouldTrim ? 1 : 0;
    block->mFreeFunction = freeFunction;
    block->mContext = context;
    block->mReservedSize = coreSize;
    LinkCoreBlock(block);
    if (freeFunction == nullptr && nKJVirtualMemory::IsReservedOnly(address)) {
        // Chunks over pages that are not committed would fault; they are made as the pages are committed.
        block->mSize = 0;
        block->mChunks = AlignUp(address, mPageSize);
        return true;
    }
    SetNewTopChunk(MakeChunkFromCore(chunks, address + coreSize - chunks, kPrevInUse), true);
    return true;
}

// The returned chunk is not yet the top; the caller must pass it to SetNewTopChunk.
GeneralAllocator::Chunk* GeneralAllocator::AddCoreInternal(std::size_t size) {
    CoreBlock* block = NewCoreBlock();
    if (block == nullptr) {
        return nullptr;
    }
    if (mParent != nullptr) {
        return AddArenaCore(block, size);
    }
    // With a core increment of 65536 or less, a request of 69632 bytes reserves 131072. A commit
    // size of 262144 would then be capped at those 131072.
    std::size_t reservation = AlignUp(std::max(size, RoundUpToPage(mCoreIncrement)), kReservationGranularity);
    std::size_t committed = std::min(std::max(size, RoundUpToPage(mCommitSize)), reservation);
    bool mapped = false;
    char* address = static_cast<char*>(nKJVirtualMemory::Reserve(reservation));
    bool commitFailed = false;
    if (address != nullptr && !nKJVirtualMemory::Commit(address, committed)) {
        nKJVirtualMemory::Release(address, reservation);
        address = nullptr;
        commitFailed = true;
    }
    if (address == nullptr) {
        // After a failed commit the fallback asks only for the bytes that were to be committed,
        // not for the whole reservation.
        const std::size_t wanted = commitFailed ? committed : std::max(size, RoundUpToPage(mCoreIncrement));
        address = static_cast<char*>(MMapAlloc(wanted, &committed));
        if (address == nullptr) {
            HeapFree(GetProcessHeap(), 0, block);
            return nullptr;
        }
        mapped = true;
        // A mapped fallback is committed in full; equal sizes tell GrowTopInPlace that there is
        // nothing left to grow into.
        reservation = committed;
    }
    // Must be read before the record is linked. The first region gets neither flag, so TrimRegions
    // skips it and FreeCore keeps it unless forced.
    const bool first = mCoreListHead.mNext == &mCoreListHead;
    block->mAddress = address;
    block->mChunks = address;
    block->mSize = committed;
    block->mMapped = mapped ? 1 : 0;
    block->mShouldFree = block->mShouldTrim = first ? 0 : 1;
    block->mOwned = 1;
    LinkCoreBlock(block);
    block->mReservedSize = reservation;
    // True only while the list holds exactly one record; clearing the value makes the latch fire
    // once.
    if (mFirstCoreLatchValue != 0 && mCoreListHead.mNext->mNext == &mCoreListHead) {
        mFirstCoreLatchValue = 0;
        mFirstCoreLatched = 1;
    }
    return MakeChunkFromCore(address, committed, mapped ? kPrevInUse | kMapped : kPrevInUse);
}

// Takes over the record: it is linked on success and freed on failure. A size above one region
// fails before anything is reserved.
GeneralAllocator::Chunk* GeneralAllocator::AddArenaCore(CoreBlock* block, std::size_t size) {
    // An arena serves chunks below 1 MiB, so one region always holds what it asks for.
    const std::size_t committed = std::min(std::max(size, RoundUpToPage(mCommitSize)), kArenaRegionSize);
    char* const address = size <= kArenaRegionSize ? ReserveArenaRegion() : nullptr;
    if (address == nullptr || !nKJVirtualMemory::Commit(address, committed)) {
        if (address != nullptr) {
            ReleaseArenaRegion(address);
        }
        HeapFree(GetProcessHeap(), 0, block);
        return nullptr;
    }
    block->mAddress = address;
    block->mChunks = address;
    block->mSize = committed;
    // Every region of an arena may be trimmed, the first as well: the arena outlives the thread.
    block->mShouldFree = block->mShouldTrim = 1;
    block->mOwned = 1;
    LinkCoreBlock(block);
    block->mReservedSize = kArenaRegionSize;
    return MakeChunkFromCore(address, committed, kPrevInUse);
}

// The address must already be aligned, as only the end is rounded here. The size covers the fences
// too, which AddDoubleFencePost takes from the end. Callers pass kPrevInUse so that ReleaseChunk
// never merges backwards past the start of the region.
GeneralAllocator::Chunk* GeneralAllocator::MakeChunkFromCore(char* address, std::size_t size,
                                                             uint32_t flags) {
    char* const end = AlignDown(address + size, kAlignment);
    Chunk* chunk = reinterpret_cast<Chunk*>(address);
    chunk->mPrevSize = 0;
    chunk->mSize = static_cast<std::size_t>(end - address) | flags;
    AddDoubleFencePost(chunk, 0);
    return chunk;
}

void GeneralAllocator::SetNewTopChunk(Chunk* chunk, bool handOver) {
    Chunk* const old = mTop;
    // A region's record says whether it is mapped; the chunks cut from it are ordinary chunks.
    chunk->mSize &= ~std::size_t(kMapped);
    mTop = chunk;
    chunk->mForward = chunk->mBackward = chunk;
    // While there is no top yet, mTop is the unsorted bin itself, which must not be put into its
    // own list. A real old top goes there so that its free space can still be handed out.
    if (old != BinAt(kUnsortedBin) && handOver) {
        AppendUnsorted(old);
    }
}

// Neither unlinks nor frees the record; true only tells the caller that the region is done with.
bool GeneralAllocator::FreeCore(CoreBlock* block, bool forced) {
    if (block->mShouldFree == 0 && !forced) {
        return false;
    }
    if (block->mFreeFunction != nullptr) {
        block->mFreeFunction(this, block->mAddress, block->mReservedSize, block->mContext);
    } else if (mParent != nullptr) {
        ReleaseArenaRegion(block->mAddress);
    } else if (block->mOwned != 0) {
        // The reserved size is used because the range also holds pages that were never committed
        // or were trimmed away.
        nKJVirtualMemory::Release(block->mAddress, block->mReservedSize);
    }
    // A caller's region without a free function stays the caller's: it need not be a mapping at all.
    return true;
}

// Matches the half-open range of mSize bytes: a region at 0x10000 with size 0x1000 owns 0x10FFF
// but not 0x11000. Reserved pages beyond mSize give null.
GeneralAllocator::CoreBlock* GeneralAllocator::FindCoreBlockForAddress(const void* address) {
    const char* const wanted = static_cast<const char*>(address);
    for (CoreBlock* block = mCoreListHead.mNext; block != &mCoreListHead; block = block->mNext) {
        if (block->mAddress <= wanted && wanted < block->mAddress + block->mSize) {
            return block;
        }
    }
    return nullptr;
}

// Writes the size only on success, so AddCoreInternal's committed value survives a failure.
void* GeneralAllocator::MMapAlloc(std::size_t size, std::size_t* outSize) {
    void* address = nKJVirtualMemory::ReserveAndCommit(size);
    if (address != nullptr) {
        *outSize = size;
    }
    return address;
}

void GeneralAllocator::MMapFree(void* address, std::size_t size) {
    nKJVirtualMemory::Release(address, size);
}

} // namespace QB::Allocator
