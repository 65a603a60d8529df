/*
 * Checks the array's growth, insertion, refusal of storage and choice of allocator. A counting
 * allocator stands behind the arrays and records block sizes, live blocks and references, so the
 * tests can see leaks and failed growth from outside.
 */
#include "ui/scripts/VXArray.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

// An allocator that counts its blocks and references and can be told to refuse.
class CountingAllocator : public cIVXAllocator {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++references; }
    // The allocator lives on the test's stack, so reaching zero frees nothing, and an extra
    // release stays at zero instead of wrapping round.
    uint32_t Release() override { return references == 0 ? 0 : --references; }
    void* Allocate(uint32_t size) override {
        if (refuse) {
            return nullptr;
        }
        sizes.push_back(size);
        void* block = std::malloc(size);
        blocks.insert(block);
        return block;
    }
    void Deallocate(void* block) override {
        if (block != nullptr) {
            // Erasing exactly one entry shows that the block came from here and was not freed
            // before.
            EXPECT_EQ(blocks.erase(block), 1u);
            std::free(block);
        }
    }
    void* Reallocate(void*, uint32_t) override { return nullptr; }

    uint32_t references = 0;
    bool refuse = false;
    std::set<void*> blocks;
    std::vector<uint32_t> sizes;
};

TEST(cVXArray, DoublesItsCapacityFromOneAndKeepsTheOrder) {
    CountingAllocator allocator;
    {
        cVXArray<uint32_t> array(&allocator);
        EXPECT_EQ(allocator.references, 1u);
        std::vector<uint32_t> capacities;
        for (uint32_t i = 0; i < 9; ++i) {
            ASSERT_TRUE(array.push_back(i));
            capacities.push_back(array.capacity());
        }
        // A full array doubles: the fifth element finds capacity 4 and makes it 8, the ninth makes
        // it 16.
        EXPECT_EQ(capacities, (std::vector<uint32_t>{1, 2, 4, 4, 8, 8, 8, 8, 16}));
        // Byte sizes of the five blocks, capacity times four. This has to be checked before
        // `small` adds its own blocks to the same list.
        EXPECT_EQ(allocator.sizes, (std::vector<uint32_t>{4, 8, 16, 32, 64}));
        // One live block means each growth gave the previous block back.
        EXPECT_EQ(allocator.blocks.size(), 1u);
        EXPECT_EQ(std::vector<uint32_t>(array.begin(), array.end()),
                  (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7, 8}));

        // Inserting into a full array and into one with room puts the element at its place.
        cVXArray<uint32_t> small(&allocator);
        ASSERT_TRUE(small.push_back(1));
        ASSERT_TRUE(small.push_back(3));
        // The array holds 1 and 3 at capacity 2, so this insertion grows it to 4; the next one
        // finds room, and the one at index 4 appends while growing to 8.
        ASSERT_TRUE(small.insert(1, 2));
        ASSERT_TRUE(small.insert(0, 0));
        ASSERT_TRUE(small.insert(4, 4));
        // The size is 5, so index 5 would append and index 6 lies past the end.
        EXPECT_FALSE(small.insert(6, 9));
        EXPECT_EQ(std::vector<uint32_t>(small.begin(), small.end()), (std::vector<uint32_t>{0, 1, 2, 3, 4}));
        // An element of the array itself may be added.
        ASSERT_TRUE(small.insert(0, small[4]));
        EXPECT_EQ(small[0], 4u);

        small.clear();
        EXPECT_TRUE(small.empty());
        EXPECT_EQ(small.capacity(), 8u);
    }
    // Both arrays have left the inner scope by now, so their blocks and references must be gone.
    EXPECT_TRUE(allocator.blocks.empty());
    EXPECT_EQ(allocator.references, 0u);
}

TEST(cVXArray, ReservesAndFailsCleanlyWithoutStorage) {
    CountingAllocator allocator;
    cVXArray<std::string> array(&allocator);
    ASSERT_TRUE(array.reserve(8));
    EXPECT_EQ(array.capacity(), 8u);
    for (int i = 0; i < 8; ++i) {
        // Forty characters exceed the usual inline buffer of std::string, so moving elements
        // wrongly would damage heap storage.
        ASSERT_TRUE(array.push_back(std::string(40, char('a' + i))));
    }
    allocator.refuse = true;
    // Size and capacity are both 8, so one more element needs a new block; the refusal must leave
    // the eight strings as they were.
    EXPECT_FALSE(array.push_back("late"));
    EXPECT_FALSE(array.reserve(9));
    EXPECT_EQ(array.size(), 8u);
    EXPECT_EQ(array[7], std::string(40, 'h'));
    allocator.refuse = false;
    // Growth works again after the refusals, and the former element 7 moves to index 8.
    ASSERT_TRUE(array.insert(0, "first"));
    EXPECT_EQ(array.capacity(), 16u);
    EXPECT_EQ(array[0], "first");
    EXPECT_EQ(array[8], std::string(40, 'h'));
}

TEST(cVXArray, TakesTheDefaultAllocatorUnlessGivenOne) {
    cVXArray<int> array;
    EXPECT_EQ(array.allocator(), cVXStandardSTLAllocator<void>::mAllocator);
    EXPECT_TRUE(array.push_back(5));
    EXPECT_EQ(array[0], 5);
}

} // namespace
