// Arenas: heaps of their own for the threads that call an allocator after its first caller.
//
// An arena is a GeneralAllocator that knows its allocator (mParent). It never maps chunks of its own and
// takes its core in regions of kArenaRegionSize bytes that start at a multiple of that size; a directory
// with one entry per such stretch of address space names the arena of every region, so that a block's
// heap is found from its address. Blocks of the allocator's own regions and its mapped chunks have no
// entry. Arenas live until their allocator shuts down; a thread that ends leaves its arena to the next.
#include "system/KJGeneralAllocator.h"

#include <algorithm>
#include <cstring>
#include <atomic>
#include <new>

#include "shell/Win32Process.h"
#include "system/internal/KJGeneralAllocatorChunk.h"
#include "system/internal/KJGeneralAllocatorInline.h"
#include "system/internal/KJGeneralAllocatorRegistry.h"
#include "system/internal/KJVirtualMemory.h"

namespace QB::Allocator {

using namespace nChunk;

namespace {

// User address space of 47 bits; a region above it (none on this host) would simply have no entry.
constexpr std::size_t kDirectoryEntries = std::size_t(1) << (47 - GeneralAllocator::kArenaRegionShift);

// Entries are read and written atomically in place: the zero-filled pages of a fresh mapping are valid
// null entries, and only pages that an entry was written to take memory.
using DirectoryEntry = GeneralAllocator*;

// Made on the first arena and kept for the process: 16 MiB of address space.
std::atomic<DirectoryEntry*> sDirectory{nullptr};

DirectoryEntry* Directory() {
    DirectoryEntry* directory = sDirectory.load(std::memory_order_acquire);
    if (directory == nullptr) {
        // Only under the registry's lock, so one thread makes it.
        void* memory = nKJVirtualMemory::ReserveAndCommit(kDirectoryEntries * sizeof(DirectoryEntry));
        if (memory != nullptr) {
            directory = static_cast<DirectoryEntry*>(memory);
            sDirectory.store(directory, std::memory_order_release);
        }
    }
    return directory;
}

GeneralAllocator* LoadEntry(DirectoryEntry* directory, std::size_t index) {
    return std::atomic_ref<DirectoryEntry>(directory[index]).load(std::memory_order_acquire);
}

void StoreEntry(DirectoryEntry* directory, std::size_t index, GeneralAllocator* arena) {
    std::atomic_ref<DirectoryEntry>(directory[index]).store(arena, std::memory_order_release);
}

std::size_t DirectoryIndex(const void* address) {
    return reinterpret_cast<uintptr_t>(address) >> GeneralAllocator::kArenaRegionShift;
}

} // namespace

GeneralAllocator* GeneralAllocator::OwnerOf(const void* block) {
    if (mArenaCount.load(std::memory_order_relaxed) == 0) {
        return this;
    }
    DirectoryEntry* const directory = sDirectory.load(std::memory_order_acquire);
    const std::size_t index = DirectoryIndex(block);
    if (directory == nullptr || index >= kDirectoryEntries) {
        return this;
    }
    GeneralAllocator* const arena = LoadEntry(directory, index);
    return arena != nullptr && arena->mParent == this ? arena : this;
}

void GeneralAllocator::FreeToOwner(void* block) {
    GeneralAllocator* const owner = OwnerOf(block);
    ZRVAutoMutex lock(owner == this ? AllocationMutex() : owner->mMutex);
    if (owner->mInitialised != 0) {
        owner->FreeLocked(block);
    }
}

char* GeneralAllocator::ReserveArenaRegion() {
    DirectoryEntry* const directory = sDirectory.load(std::memory_order_acquire);
    if (directory == nullptr) {
        return nullptr;
    }
    // Twice the size, so that an aligned region lies inside; the rest goes back at once.
    char* const wide = static_cast<char*>(nKJVirtualMemory::Reserve(2 * kArenaRegionSize));
    if (wide == nullptr) {
        return nullptr;
    }
    char* const region = AlignUp(wide, kArenaRegionSize);
    if (region != wide) {
        nKJVirtualMemory::Release(wide, static_cast<std::size_t>(region - wide));
    }
    char* const tail = region + kArenaRegionSize;
    if (tail != wide + 2 * kArenaRegionSize) {
        nKJVirtualMemory::Release(tail, static_cast<std::size_t>(wide + 2 * kArenaRegionSize - tail));
    }
    const std::size_t index = DirectoryIndex(region);
    if (index >= kDirectoryEntries) {
        nKJVirtualMemory::Release(region, kArenaRegionSize);
        return nullptr;
    }
    StoreEntry(directory, index, this);
    return region;
}

void GeneralAllocator::ReleaseArenaRegion(char* address) {
    if (DirectoryEntry* const directory = sDirectory.load(std::memory_order_acquire)) {
        StoreEntry(directory, DirectoryIndex(address), nullptr);
    }
    nKJVirtualMemory::Release(address, kArenaRegionSize);
}

GeneralAllocator* GeneralAllocator::AcquireArena() {
    if (mParent != nullptr) {
        return nullptr;
    }
    const uint32_t count = mArenaCount.load(std::memory_order_relaxed);
    GeneralAllocator* chosen = nullptr;
    for (uint32_t index = 0; index < count && chosen == nullptr; ++index) {
        if (mArenas[index]->mArenaUsers == 0) {
            chosen = mArenas[index];
        }
    }
    if (chosen == nullptr && count < kMaxArenas && Directory() != nullptr) {
        if (void* memory = HeapAlloc(GetProcessHeap(), 0, sizeof(GeneralAllocator))) {
            chosen = new (memory) GeneralAllocator();
            chosen->mParent = this;
            chosen->mMapLargeChunks = 0;
            ZRVAutoMutex lock(mMutex);
            chosen->mFastBinLimit = FastBinLimit();
            chosen->mTrimThreshold = mTrimThreshold;
            chosen->mTrimPad = mTrimPad;
            chosen->mCommitSize = mCommitSize;
            mArenas[count] = chosen;
            mArenaCount.store(count + 1, std::memory_order_release);
        }
    }
    if (chosen == nullptr) {
        // With every arena taken, threads share the one fewest threads draw on.
        for (uint32_t index = 0; index < count; ++index) {
            if (chosen == nullptr || mArenas[index]->mArenaUsers < chosen->mArenaUsers) {
                chosen = mArenas[index];
            }
        }
    }
    if (chosen != nullptr && chosen->mArenaUsers++ == 0) {
        ZRVAutoMutex lock(chosen->mMutex);
        chosen->mArenaIdle = false;
    }
    return chosen;
}

void GeneralAllocator::ReleaseArena(GeneralAllocator* arena) {
    if (arena == nullptr || arena->mArenaUsers == 0 || --arena->mArenaUsers != 0) {
        return;
    }
    // The last thread left: the chunks held back for reuse merge, the free tails go back to the host, and
    // until a thread takes the arena again every free merges at once.
    ZRVAutoMutex lock(arena->mMutex);
    arena->mArenaIdle = true;
    if (arena->MayHaveFastChunks()) {
        arena->ClearFastBins();
    }
    arena->ClearQuickLists();
    arena->TrimRegions(arena->mTrimPad);
}

void* GeneralAllocator::ReallocInArena(GeneralAllocator* arena, void* block, std::size_t size) {
    if (size == 0) {
        ZRVAutoMutex lock(arena->mMutex);
        arena->FreeLocked(block);
        return nullptr;
    }
    if (size <= kMaxRequest && ChunkSizeFor(size) < kArenaLargestChunk) {
        ZRVAutoMutex lock(arena->mMutex);
        return arena->ReallocLocked(block, size);
    }
    // Too large for an arena: the block moves to the allocator's own heap.
    void* const fresh = Malloc(size);
    if (fresh == nullptr) {
        return nullptr;
    }
    ZRVAutoMutex lock(arena->mMutex);
    std::memcpy(fresh, block, SizeOf(FromBlock(block)) - sizeof(std::size_t));
    arena->FreeLocked(block);
    return fresh;
}

void GeneralAllocator::DestroyArenas() {
    if (mArenaCount.load(std::memory_order_relaxed) == 0) {
        return;
    }
    std::lock_guard<std::mutex> registry(CacheRegistryMutex());
    const uint32_t count = mArenaCount.load(std::memory_order_relaxed);
    for (uint32_t index = 0; index < count; ++index) {
        GeneralAllocator* const arena = mArenas[index];
        mArenas[index] = nullptr;
        arena->~GeneralAllocator();
        HeapFree(GetProcessHeap(), 0, arena);
    }
    mArenaCount.store(0, std::memory_order_release);
}

bool GeneralAllocator::ValidateArenas() {
    if (mArenaCount.load(std::memory_order_relaxed) == 0) {
        return true;
    }
    std::lock_guard<std::mutex> registry(CacheRegistryMutex());
    const uint32_t count = mArenaCount.load(std::memory_order_relaxed);
    for (uint32_t index = 0; index < count; ++index) {
        GeneralAllocator* const arena = mArenas[index];
        ZRVAutoMutex lock(arena->mMutex);
        std::size_t freeChunkCount = 0;
        if (!arena->ValidateRegions(&freeChunkCount) || !arena->ValidateBins(freeChunkCount) ||
            !arena->ValidateHeldLists() || !arena->ValidateMappedChunks()) {
            return false;
        }
        // Every region of an arena is entered in the directory under that arena.
        for (CoreBlock* block = arena->mCoreListHead.mNext; block != &arena->mCoreListHead;
             block = block->mNext) {
            if (OwnerOf(block->mAddress) != arena) {
                return Fail("arena region missing from the directory");
            }
        }
    }
    return true;
}

std::size_t GeneralAllocator::ArenaLargestFreeChunks() {
    if (mArenaCount.load(std::memory_order_relaxed) == 0) {
        return 0;
    }
    std::lock_guard<std::mutex> registry(CacheRegistryMutex());
    const uint32_t count = mArenaCount.load(std::memory_order_relaxed);
    std::size_t bytes = 0;
    for (uint32_t index = 0; index < count; ++index) {
        ZRVAutoMutex lock(mArenas[index]->mMutex);
        bytes += mArenas[index]->LargestFreeChunkMerged();
    }
    return bytes;
}

std::size_t GeneralAllocator::ArenaTrim(std::size_t pad) {
    if (mArenaCount.load(std::memory_order_relaxed) == 0) {
        return 0;
    }
    std::lock_guard<std::mutex> registry(CacheRegistryMutex());
    const uint32_t count = mArenaCount.load(std::memory_order_relaxed);
    std::size_t bytes = 0;
    for (uint32_t index = 0; index < count; ++index) {
        ZRVAutoMutex lock(mArenas[index]->mMutex);
        bytes += mArenas[index]->TrimRegions(pad);
    }
    return bytes;
}

void GeneralAllocator::SetArenaOption(int32_t option, int32_t value) {
    if (mArenaCount.load(std::memory_order_relaxed) == 0) {
        return;
    }
    std::lock_guard<std::mutex> registry(CacheRegistryMutex());
    const uint32_t count = mArenaCount.load(std::memory_order_relaxed);
    for (uint32_t index = 0; index < count; ++index) {
        ZRVAutoMutex lock(mArenas[index]->mMutex);
        mArenas[index]->SetOption(option, value);
    }
}

std::size_t GeneralAllocator::ArenaSum(eArenaFigure figure) const {
    if (mArenaCount.load(std::memory_order_relaxed) == 0) {
        return 0;
    }
    std::lock_guard<std::mutex> registry(CacheRegistryMutex());
    const uint32_t count = mArenaCount.load(std::memory_order_relaxed);
    std::size_t sum = 0;
    for (uint32_t index = 0; index < count; ++index) {
        const GeneralAllocator* const arena = mArenas[index];
        switch (figure) {
        case eArenaFigure::kCoreBlocks:
            sum += arena->CoreBlockCount();
            break;
        case eArenaFigure::kFootprint:
            sum += arena->Footprint();
            break;
        case eArenaFigure::kResident:
            sum += arena->ResidentFootprint();
            break;
        }
    }
    return sum;
}

} // namespace QB::Allocator
