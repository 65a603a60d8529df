/*
 * Exercises the allocation entry points, the container allocators built on them and the global
 * allocators that exist from start-up. The entry points are checked for alignment, kept contents
 * and null handling, the containers by growing them to a thousand elements. The last test follows
 * one small unit through the two slab allocators, where the small one takes its blocks from the
 * large one.
 */
#include "system/KJFastAlloc.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "system/KJFastAllocGlobals.h"

namespace {

TEST(KJFastAlloc, EntryPointsKeepContentsAndAcceptNull) {
    KJFastFree(nullptr);
    KJOSFree(nullptr, 0);
    auto* block = static_cast<unsigned char*>(KJFastMalloc(100));
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % alignof(std::max_align_t), 0u);
    std::memset(block, 0x5A, 100);
    // Growing from 100 to 100000 bytes may move the block, so the old pointer is replaced and the
    // first 100 bytes are checked again.
    block = static_cast<unsigned char*>(KJFastRealloc(block, 100000));
    ASSERT_NE(block, nullptr);
    for (int index = 0; index < 100; ++index) {
        ASSERT_EQ(block[index], 0x5A);
    }
    KJFastFree(block);
    void* fresh = KJFastRealloc(nullptr, 16);
    EXPECT_NE(fresh, nullptr);
    KJFastFree(fresh);
    void* os = KJOSAlloc(64);
    ASSERT_NE(os, nullptr);
    std::memset(os, 1, 64);
    KJOSFree(os, 64);
}

TEST(KJFastAlloc, ContainersRunOnBothHeaps) {
    std::vector<std::string, cKJFastSTLAllocator<std::string>> strings;
    std::map<int, int, std::less<int>, cKJOSHeapSTLAllocator<std::pair<const int, int>>> map;
    std::vector<int, cKJFastSTLAllocatorThreadSafe<int>> numbers;
    for (int index = 0; index < 1000; ++index) {
        strings.push_back(std::to_string(index) + " is a number long enough to leave the inline buffer");
        map[index] = index * 3;
        numbers.push_back(index);
    }
    EXPECT_EQ(strings[999].substr(0, 4), "999 ");
    EXPECT_EQ(map[500], 1500);
    EXPECT_EQ(numbers.back(), 999);
    // Equal allocators may free each other's blocks, and this must hold across element types
    // because containers rebind them.
    EXPECT_TRUE(cKJFastSTLAllocator<int>() == cKJFastSTLAllocator<double>());
}

TEST(KJFastAllocGlobals, StartUpObjectsAreBuiltAndLinked) {
    EXPECT_EQ(gpQBGeneralAllocator, &gAllocatorGeneralThreadSafe.mAllocator);
    EXPECT_TRUE(gpQBGeneralAllocator->IsInitialised());
    EXPECT_TRUE(gpQBGeneralAllocator->IsThreadSafe());
    // The allocator is ready but holds no memory yet. This and the zero counts below hold only
    // while nothing earlier in the process has drawn on these globals.
    EXPECT_EQ(gpQBGeneralAllocator->CoreBlockCount(), 0u);
    EXPECT_EQ(gpQBGeneralAllocator->TopChunk(), nullptr);
    EXPECT_EQ(gSlabAllocatorLarge.OpenBlockCount() + gSlabAllocatorLarge.FullBlockCount(), 0u);
    EXPECT_EQ(gSlabAllocatorSmall.OpenBlockCount() + gSlabAllocatorSmall.FullBlockCount(), 0u);
    EXPECT_EQ(gSlabAllocatorLock.IsLocked(), 0u);

    void* unit = gSlabAllocatorSmall.Alloc(9);
    ASSERT_NE(unit, nullptr);
    // The first small unit makes the small allocator fetch a block, which shows up as one open
    // block in the large one.
    EXPECT_EQ(gSlabAllocatorLarge.OpenBlockCount(), 1u);
    gSlabAllocatorSmall.Free(unit, 9);
    // The small allocator keeps its emptied block in reserve, still a unit of the large one; clearing
    // hands it back.
    EXPECT_NE(gSlabAllocatorSmall.ReserveBlock(), nullptr);
    EXPECT_EQ(gSlabAllocatorLarge.OpenBlockCount(), 1u);
    gSlabAllocatorSmall.Clear();
    EXPECT_EQ(gSlabAllocatorLarge.OpenBlockCount(), 0u);
}

} // namespace
