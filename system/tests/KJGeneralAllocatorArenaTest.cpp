// The heaps that threads draw on once an allocator is shared: each thread's blocks come from a heap of its
// own, any thread may free them, the heap of an ended thread serves the next one and gives its memory
// back, and the allocator's checks, reports and shutdown take every heap in.
#include "system/KJGeneralAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <thread>
#include <vector>

namespace {

using QB::Allocator::GeneralAllocator;

constexpr std::size_t kMiB = 1 << 20;

void RunOnThread(const std::function<void()>& work) {
    std::thread thread(work);
    thread.join();
}

// While the process has never had a second thread, calls take no lock and name no first caller, so the
// first thread started would count as the allocator's only caller. A thread started and ended first makes
// the test's own calls the first caller's, whatever ran before the test in this process.
void LeaveSingleThreadedStart() {
    RunOnThread([] {});
}

// The stretch of address space, in arena regions, that a block lies in.
uintptr_t RegionOf(const void* block) {
    return reinterpret_cast<uintptr_t>(block) >> GeneralAllocator::kArenaRegionShift;
}

struct Made {
    std::vector<unsigned char*> blocks;
    std::vector<std::size_t> sizes;
};

// Blocks of mixed sizes, each filled with its own byte.
Made MakeBlocks(GeneralAllocator& allocator, int count, unsigned seed) {
    Made made;
    for (int index = 0; index < count; ++index) {
        const std::size_t size = 16 + (index * 7919u + seed * 104729u) % 20000;
        auto* block = static_cast<unsigned char*>(allocator.Malloc(size));
        if (block == nullptr) {
            break;
        }
        std::memset(block, static_cast<int>((seed + index) & 0xFF), size);
        made.blocks.push_back(block);
        made.sizes.push_back(size);
    }
    return made;
}

bool Intact(const Made& made, unsigned seed) {
    for (std::size_t index = 0; index < made.blocks.size(); ++index) {
        const auto expected = static_cast<unsigned char>((seed + index) & 0xFF);
        if (made.blocks[index][0] != expected || made.blocks[index][made.sizes[index] - 1] != expected) {
            return false;
        }
    }
    return true;
}

TEST(KJGeneralAllocatorArena, ThreadedEachThreadDrawsOnAHeapOfItsOwnAndAnyThreadFreesItsBlocks) {
    LeaveSingleThreadedStart();
    GeneralAllocator allocator;
    // The test's thread calls first, so the threads below share the allocator.
    void* own = allocator.Malloc(100);
    ASSERT_NE(own, nullptr);
    constexpr int kThreads = 4;
    Made made[kThreads];
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] { made[thread] = MakeBlocks(allocator, 2000, thread); });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    // Each thread's blocks lie in regions that no other thread's blocks share.
    std::set<uintptr_t> regions[kThreads];
    for (int thread = 0; thread < kThreads; ++thread) {
        ASSERT_EQ(made[thread].blocks.size(), 2000u);
        for (unsigned char* block : made[thread].blocks) {
            regions[thread].insert(RegionOf(block));
        }
    }
    for (int first = 0; first < kThreads; ++first) {
        for (int second = first + 1; second < kThreads; ++second) {
            for (uintptr_t region : regions[first]) {
                EXPECT_EQ(regions[second].count(region), 0u) << "threads " << first << " and " << second;
            }
        }
    }
    EXPECT_TRUE(allocator.Validate());
    EXPECT_GT(allocator.CoreBlockCount(), std::size_t(kThreads));
    // The test's thread frees every block; each goes back to the heap it came from.
    for (int thread = 0; thread < kThreads; ++thread) {
        EXPECT_TRUE(Intact(made[thread], thread));
        for (unsigned char* block : made[thread].blocks) {
            allocator.Free(block);
        }
    }
    allocator.Free(own);
    EXPECT_TRUE(allocator.Validate());
    const std::size_t footprint = allocator.Footprint();
    EXPECT_GE(allocator.MergedFreeBytes(), footprint / 4 * 3);
}

TEST(KJGeneralAllocatorArena, ThreadedHeapOfAnEndedThreadServesTheNextAndGivesItsMemoryBack) {
    LeaveSingleThreadedStart();
    GeneralAllocator allocator;
    ASSERT_NE(allocator.Malloc(100), nullptr);
    // A thread fills its heap with 16 MiB and hands the blocks over before it ends.
    Made made;
    RunOnThread([&] { made = MakeBlocks(allocator, 1600, 1); });
    ASSERT_EQ(made.blocks.size(), 1600u);
    const std::size_t regions = allocator.CoreBlockCount();
    const std::size_t peak = allocator.Footprint();
    EXPECT_GE(peak, 16 * kMiB);
    // No thread draws on that heap now, so freeing its blocks merges them at once and its free tail goes
    // back to the host.
    for (unsigned char* block : made.blocks) {
        allocator.Free(block);
    }
    EXPECT_LE(allocator.Footprint(), peak - 8 * kMiB);
    EXPECT_TRUE(allocator.Validate());
    // Threads that come later draw on the same heap: the allocator takes no further region.
    for (unsigned seed = 2; seed < 6; ++seed) {
        RunOnThread([&, seed] {
            Made mine = MakeBlocks(allocator, 300, seed);
            EXPECT_TRUE(Intact(mine, seed));
            for (unsigned char* block : mine.blocks) {
                allocator.Free(block);
            }
        });
    }
    EXPECT_EQ(allocator.CoreBlockCount(), regions);
    EXPECT_TRUE(allocator.Validate());
}

TEST(KJGeneralAllocatorArena, ThreadedReallocKeepsContentsWithinAndBeyondAThreadsHeap) {
    LeaveSingleThreadedStart();
    GeneralAllocator allocator;
    ASSERT_NE(allocator.Malloc(100), nullptr);
    RunOnThread([&] {
        auto* block = static_cast<unsigned char*>(allocator.Malloc(3000));
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x5A, 3000);
        // Within the thread's heap, then past the largest request a thread's heap serves.
        block = static_cast<unsigned char*>(allocator.Realloc(block, 200000));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block[2999], 0x5A);
        std::memset(block, 0x6B, 200000);
        const uintptr_t region = RegionOf(block);
        block = static_cast<unsigned char*>(allocator.Realloc(block, 2 * kMiB));
        ASSERT_NE(block, nullptr);
        EXPECT_NE(RegionOf(block), region);
        EXPECT_EQ(block[0], 0x6B);
        EXPECT_EQ(block[199999], 0x6B);
        block = static_cast<unsigned char*>(allocator.Realloc(block, 10));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block[9], 0x6B);
        EXPECT_EQ(allocator.Realloc(block, 0), nullptr);
        EXPECT_TRUE(allocator.Validate());
    });
    EXPECT_TRUE(allocator.Validate());
}

TEST(KJGeneralAllocatorArena, ThreadedShutdownGivesBackEveryHeap) {
    LeaveSingleThreadedStart();
    GeneralAllocator allocator;
    ASSERT_NE(allocator.Malloc(100), nullptr);
    Made made;
    RunOnThread([&] { made = MakeBlocks(allocator, 500, 3); });
    ASSERT_GT(allocator.CoreBlockCount(), 1u);
    // Options that shape the heaps reach the threads' heaps too; they stay sound.
    allocator.SetOption(GeneralAllocator::kOptionTrimThreshold, 65536);
    allocator.SetOption(GeneralAllocator::kOptionMaxFastRequest, 0);
    EXPECT_TRUE(allocator.Validate());
    // Without the mutex the blocks still go back to the thread's heap.
    allocator.SetOption(GeneralAllocator::kOptionThreadSafe, 0);
    EXPECT_FALSE(allocator.IsThreadSafe());
    EXPECT_TRUE(Intact(made, 3));
    for (std::size_t index = 0; index < made.blocks.size(); index += 2) {
        allocator.Free(made.blocks[index]);
    }
    EXPECT_TRUE(allocator.Validate());
    allocator.SetOption(GeneralAllocator::kOptionThreadSafe, 1);
    allocator.Shutdown();
    EXPECT_EQ(allocator.CoreBlockCount(), 0u);
    EXPECT_EQ(allocator.Footprint(), 0u);
    EXPECT_EQ(allocator.ResidentFootprint(), 0u);
    // Started again, the allocator serves threads again.
    allocator.Init();
    RunOnThread([&] {
        Made again = MakeBlocks(allocator, 200, 4);
        EXPECT_TRUE(Intact(again, 4));
        for (unsigned char* block : again.blocks) {
            allocator.Free(block);
        }
    });
    EXPECT_TRUE(allocator.Validate());
}

} // namespace
