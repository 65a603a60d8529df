/*
 * Checks the null iterator, which ignores movement, reads a default element at any offset and
 * compares equal to whatever it is given. It needs no memory behind it.
 */
#include "framework/KJNullRandomAccessIterator.h"

#include <gtest/gtest.h>

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/KJMemPtrIterator.h"

namespace {

struct Pair {
    uint32_t first;
    uint32_t second;
};

TEST(KJNullRandomAccessIterator, StaysPutAndReadsTheDefaultElement) {
    cKJAutoRefCount<cIVXRandomAccessIterator<float>> null(new cKJNullRandomAccessIterator<float>());
    null->Next();
    null->Advance(-5);
    null->Prev();
    EXPECT_EQ(null->Current(), 0.0f);
    EXPECT_EQ(null->Element(1000), 0.0f);

    cKJAutoRefCount<cIVXRandomAccessIterator<Pair>> pairs(new cKJNullRandomAccessIterator<Pair>());
    // The default element of a struct has its fields zeroed, not left uninitialized.
    EXPECT_EQ(pairs->Current().first, 0u);
    EXPECT_EQ(pairs->Element(-3).second, 0u);
}

TEST(KJNullRandomAccessIterator, EqualsAnythingAndClonesAnotherNull) {
    const uint16_t values[] = {3};
    cKJAutoRefCount<cIVXRandomAccessIterator<uint16_t>> null(new cKJNullRandomAccessIterator<uint16_t>());
    cKJAutoRefCount<cIVXRandomAccessIterator<uint16_t>> memory(new cKJMemPtrIterator<uint16_t>(values, 2));
    cKJAutoRefCount<cIVXRandomAccessIterator<uint16_t>> clone(null->Clone());
    // Addresses are compared because Equal would be true for the same object as well.
    EXPECT_NE(static_cast<cIVXRandomAccessIterator<uint16_t>*>(clone), null.operator->());
    EXPECT_TRUE(null->Equal(clone));
    EXPECT_TRUE(null->Equal(memory));
    // A null argument counts as equal too, so Equal must not use its argument.
    EXPECT_TRUE(null->Equal(nullptr));
}

} // namespace
