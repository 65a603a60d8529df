#include "system/KJFixedSizeAllocator.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <algorithm>
#include <cstring>
#include <thread>
#include <vector>

namespace {

cKJFastFixedAllocator2<76> sBufferAllocator;

class cIterator : public cKJFastFixedAllocated<16> {
public:
    virtual ~cIterator() = default;
    uint64_t mPosition[2] = {1, 2};
};

class cWideIterator final : public cIterator {
public:
    uint64_t mMore[8] = {};
};

TEST(KJFixedSizeAllocator, NewGivesStorageOfTheFixedSize) {
    cIVXFastFixedAllocator2* allocator = &sBufferAllocator;
    void* block = allocator->New();
    ASSERT_NE(block, nullptr);
    EXPECT_GE(malloc_usable_size(block), 76u);
    std::memset(block, 0xAB, 76);
    allocator->Delete(block);
    allocator->Delete(nullptr);

    const cKJFastFixedAllocator messages(28);
    EXPECT_EQ(messages.ElementSize(), 28u);
    void* message = messages.New();
    ASSERT_NE(message, nullptr);
    EXPECT_GE(malloc_usable_size(message), 28u);
    cKJFastFixedAllocator::Delete(message);
}

TEST(KJFixedSizeAllocator, ClassOperatorsServeDerivedObjectsAtTheirOwnSize) {
    cIterator* plain = new cIterator;
    EXPECT_GE(malloc_usable_size(plain), sizeof(cIterator));
    delete plain;
    // A derived object is larger than the fixed size; it must get room for all of itself.
    cIterator* wide = new cWideIterator;
    EXPECT_GE(malloc_usable_size(wide), sizeof(cWideIterator));
    static_cast<cWideIterator*>(wide)->mMore[7] = 7;
    delete wide;
    cIterator* none = nullptr;
    delete none;
}

TEST(KJFixedSizeAllocator, DeletedBlocksAreReusedUpToTheSpareLimit) {
    using cAllocator = cKJFastFixedAllocator2<64>;
    cAllocator allocator;
    const uint32_t spareBefore = cAllocator::SpareCount();
    void* first = allocator.New();
    ASSERT_NE(first, nullptr);
    allocator.Delete(first);
    EXPECT_EQ(cAllocator::SpareCount(), spareBefore + 1);
    EXPECT_EQ(allocator.New(), first);
    EXPECT_EQ(cAllocator::SpareCount(), spareBefore);

    // More blocks than the limit: the excess goes back to the heap, and the rest come back from New.
    std::vector<void*> blocks(cAllocator::kMaxSpare + 40);
    for (void*& block : blocks) {
        block = allocator.New();
        ASSERT_NE(block, nullptr);
        std::memset(block, 0x3C, 64);
    }
    blocks.push_back(first);
    for (void* block : blocks) {
        allocator.Delete(block);
    }
    EXPECT_EQ(cAllocator::SpareCount(), cAllocator::kMaxSpare);
    std::vector<void*> again(cAllocator::kMaxSpare);
    for (void*& block : again) {
        block = allocator.New();
        ASSERT_NE(std::find(blocks.begin(), blocks.end(), block), blocks.end());
        std::memset(block, 0x5D, 64);
    }
    EXPECT_EQ(cAllocator::SpareCount(), 0u);
    // Blocks are heap blocks: the C library's free takes them.
    for (void* block : again) {
        std::free(block);
    }
}

// A spare block is kept for reuse, so a second Delete would hand it out twice; the address sanitizer
// catches it.
TEST(KJFixedSizeAllocatorDeathTest, SecondDeleteIsReportedUnderTheAddressSanitizer) {
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_DEATH(
        {
            cKJFastFixedAllocator2<40> allocator;
            void* block = allocator.New();
            allocator.Delete(block);
            allocator.Delete(block);
        },
        "use-after-poison");
#else
    GTEST_SKIP() << "needs the address sanitizer";
#endif
}

// Spare blocks belong to the thread that deleted them and go back to the heap when it ends; the leak
// checker reports any that are lost.
TEST(KJFixedSizeAllocator, ThreadedBlocksDeletedOnAnotherThreadAreReleasedWhenItEnds) {
    using cAllocator = cKJFastFixedAllocator2<24>;
    cAllocator allocator;
    std::vector<void*> blocks(100);
    for (void*& block : blocks) {
        block = allocator.New();
        ASSERT_NE(block, nullptr);
    }
    const uint32_t mainSpare = cAllocator::SpareCount();
    uint32_t workerSpare = 0;
    void* reused = nullptr;
    std::thread worker([&] {
        for (void* block : blocks) {
            allocator.Delete(block);
        }
        workerSpare = cAllocator::SpareCount();
        reused = allocator.New();
        allocator.Delete(reused);
    });
    worker.join();
    EXPECT_EQ(workerSpare, 100u);
    EXPECT_EQ(reused, blocks.back());
    EXPECT_EQ(cAllocator::SpareCount(), mainSpare);
}

} // namespace
