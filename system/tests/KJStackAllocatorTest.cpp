#include "system/KJStackAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace {

using cIndexArray = cKJStackAllocator<int32_t, 900, 1>;

TEST(KJStackAllocator, ArraysBelowTheCapacityStayInside) {
    struct Case {
        const char* name;
        int32_t count;
        bool inside;
    };
    const Case kCases[] = {{"empty", 0, true},
                           {"one", 1, true},
                           {"899", 899, true},
                           {"900", 900, false},
                           {"large", 5000, false}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cIndexArray arrays;
        int32_t* array = arrays.Allocate(c.count);
        ASSERT_NE(array, nullptr);
        EXPECT_EQ(arrays.IsInline(array), c.inside);
        EXPECT_EQ(arrays.Count(), c.count);
        for (int32_t index = 0; index < c.count; ++index) {
            array[index] = index;
        }
        arrays.Deallocate(array);
        EXPECT_EQ(arrays.Count(), -1);
    }
}

TEST(KJStackAllocator, SecondRequestWhileTheFirstIsOutUsesTheHeap) {
    cKJStackAllocator<uint8_t, 2048, 0> bytes;
    uint8_t* first = bytes.Allocate(10);
    uint8_t* second = bytes.Allocate(10);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(bytes.IsInline(first));
    EXPECT_FALSE(bytes.IsInline(second));
    EXPECT_EQ(bytes.Count(), 10);
    bytes.Deallocate(second);
    EXPECT_EQ(bytes.Count(), 10);
    bytes.Deallocate(first);
    EXPECT_EQ(bytes.Allocate(20), first);
    bytes.Deallocate(first);
}

TEST(KJStackAllocator, HeapArrayStillHeldIsFreedWithTheObjectAndNegativeCountsFail) {
    cIndexArray arrays;
    EXPECT_EQ(arrays.Allocate(-1), nullptr);
    EXPECT_EQ(arrays.Count(), -1);
    int32_t* array = arrays.Allocate(4000);
    ASSERT_NE(array, nullptr);
    array[3999] = 1;
    // The leak check of the sanitiser run finds the array if the destructor does not free it.
}

} // namespace
