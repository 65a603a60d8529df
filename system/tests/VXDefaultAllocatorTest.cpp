/*
 * Checks the default allocator: which interface ids it answers, that a block keeps its content
 * when it is resized, and that the class-wide instance behind the STL adapter still serves after a
 * holder has let it go.
 */
#include "system/VXDefaultAllocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "testing/VXQueryInterfaceCases.h"

namespace {

TEST(VXDefaultAllocator, AnswersItsInterfaceAndTheBase) {
    cKJAutoRefCount<cVXDefaultAllocator> allocator(new cVXDefaultAllocator());
    vx::testing::ExpectQueryInterface(static_cast<cVXDefaultAllocator*>(allocator),
                                      static_cast<cIVXAllocator*>(allocator),
                                      {
                                          {"allocator", 0x3AE4BEAA, true, true},
                                          {"base", 1, true, true},
                                          {"allocator service", 0x3AE4BEAB, true, false},
                                          {"other", 7, true, false},
                                          {"null out-parameter", 0x3AE4BEAA, false, false},
                                      });
}

TEST(VXDefaultAllocator, AllocatesResizesAndIgnoresFreeingNothing) {
    auto* allocator = new cVXDefaultAllocator();
    void* block = allocator->Allocate(8);
    ASSERT_NE(block, nullptr);
    // Seven letters and the terminating zero fill the 8 bytes exactly, so the string compare after
    // resizing reads terminated text.
    std::memcpy(block, "abcdefg", 8);
    // After a successful resize the old pointer is no longer used; only the new one is freed.
    void* grown = allocator->Reallocate(block, 1 << 16);
    ASSERT_NE(grown, nullptr);
    EXPECT_STREQ(static_cast<const char*>(grown), "abcdefg");
    allocator->Deallocate(grown);
    allocator->Deallocate(nullptr);
    // Never held: the first Release destroys it (LeakSanitizer would report it otherwise).
    EXPECT_EQ(allocator->Release(), 0u);
}

TEST(VXDefaultAllocator, ClassWideAllocatorServesContainersAndSurvivesHolders) {
    cIVXAllocator* shared = cVXStandardSTLAllocator<void>::mAllocator;
    { cKJAutoRefCount<cIVXAllocator> held(shared); }
    std::vector<int, cVXStandardSTLAllocator<int>> numbers(1000, 3);
    // Growing from 1000 to 100000 elements exceeds the first block, so element 999 shows that old
    // content was carried over and the last one shows the new fill value.
    numbers.resize(100000, 4);
    EXPECT_EQ(numbers[999], 3);
    EXPECT_EQ(numbers.back(), 4);
}

} // namespace
