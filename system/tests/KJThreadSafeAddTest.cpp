/*
 * Checks that KJThreadSafeAdd adds a signed delta to an unsigned 32-bit value, returns the new
 * value rather than the old one, and loses no update when two threads add to the same variable.
 */
#include "system/KJThreadSafeAdd.h"

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

TEST(KJThreadSafeAdd, ReturnsAndStoresTheNewValue) {
    struct Case {
        const char* name;
        uint32_t before;
        int32_t delta;
        uint32_t after;
    };
    const Case kCases[] = {
        {"release of the last reference", 1, -1, 0},
        {"first reference", 0, 1, 1},
        {"below zero wraps", 0, -1, 0xFFFFFFFF},
        {"into the top bit", 0x7FFFFFFF, 1, 0x80000000},
        {"flag bit", 5, INT32_MIN, 0x80000005},
        {"flag bit cleared again", 0x80000005, INT32_MIN, 5},
        {"no change", 7, 0, 7},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        volatile uint32_t value = c.before;
        // The sum is taken modulo 2^32: 5 plus INT32_MIN gives 0x80000005, and adding INT32_MIN
        // again carries out of the top bit and gives 5 back.
        EXPECT_EQ(KJThreadSafeAdd(value, c.delta), c.after);
        EXPECT_EQ(value, c.after);
    }
}

TEST(KJThreadSafeAddMT, ThreadedAddsAreNotLost) {
    constexpr int kAdds = 1000;
    volatile uint32_t value = 100;
    std::atomic<int> ready{0};
    auto adder = [&] {
        // Start together, so the two loops overlap.
        ready.fetch_add(1);
        while (ready.load() < 2) {
        }
        for (int i = 0; i < kAdds; ++i)
            KJThreadSafeAdd(value, 1);
    };
    std::thread first(adder);
    std::thread second(adder);
    first.join();
    second.join();
    // Two threads with 1000 adds each, on top of 100, give 2100; a lost update would leave less.
    EXPECT_EQ(value, 100u + 2 * kAdds);
}
