/*
 * Checks an iterator that walks raw memory with a stride given in bytes, so it can pick one field
 * out of an array of records. The iterator only points into memory owned by the test, which has to
 * outlive it. Clones copy the place and then move separately. Comparison and interface queries are
 * checked against other classes and ids.
 */
#include "framework/KJMemPtrIterator.h"

#include <gtest/gtest.h>

#include "testing/VXQueryInterfaceCases.h"

#include <cstdint>
#include <cstring>

#include "framework/KJAutoRefCount.h"
#include "framework/KJNullRandomAccessIterator.h"

namespace {

struct Record {
    float x;
    float y;
    float z;
};

TEST(KJMemPtrIterator, StrideWalksOneRecordPerStep) {
    const Record records[] = {{1, 2, 3}, {4, 5, 6}, {7, 8, 9}};
    // The stride below is written as 12, which is right only while the record has no padding.
    static_assert(sizeof(Record) == 12);
    // Starting at y of the first record, each 12-byte step lands on y of the next: 2, 5, 8.
    cKJAutoRefCount<cIVXRandomAccessIterator<float>> ys(new cKJMemPtrIterator<float>(&records[0].y, 12));
    EXPECT_EQ(ys->Current(), 2.0f);
    ys->Next();
    EXPECT_EQ(ys->Current(), 5.0f);
    EXPECT_EQ(ys->Element(-1), 2.0f);
    EXPECT_EQ(ys->Element(1), 8.0f);
    ys->Advance(1);
    EXPECT_EQ(ys->Current(), 8.0f);
    // From the third record, two steps back reach the first, so negative distances are scaled by
    // the stride too.
    ys->Advance(-2);
    EXPECT_EQ(ys->Current(), 2.0f);
    ys->Next();
    ys->Prev();
    EXPECT_EQ(ys->Current(), 2.0f);
}

TEST(KJMemPtrIterator, ReadsElementsThatAStrideLeavesUnaligned) {
    // Records of one byte and one 16-bit number, packed.
    const unsigned char bytes[] = {0xAA, 0x34, 0x12, 0xBB, 0x78, 0x56};
    uint16_t first = 0;
    // The expected numbers are copied from the same bytes, so the test holds for either byte
    // order.
    std::memcpy(&first, bytes + 1, sizeof(first));
    cKJAutoRefCount<cIVXRandomAccessIterator<uint16_t>> numbers(
        new cKJMemPtrIterator<uint16_t>(reinterpret_cast<const uint16_t*>(bytes + 1), 3));
    EXPECT_EQ(numbers->Current(), first);
    uint16_t second = 0;
    std::memcpy(&second, bytes + 4, sizeof(second));
    EXPECT_EQ(numbers->Element(1), second);
}

TEST(KJMemPtrIterator, ClonesStandAtTheSamePlaceAndMoveOnTheirOwn) {
    const uint32_t values[] = {10, 20, 30};
    cKJAutoRefCount<cIVXRandomAccessIterator<uint32_t>> first(new cKJMemPtrIterator<uint32_t>(values, 4));
    first->Next();
    cKJAutoRefCount<cIVXRandomAccessIterator<uint32_t>> clone(first->Clone());
    EXPECT_TRUE(first->Equal(clone));
    clone->Next();
    EXPECT_FALSE(first->Equal(clone));
    EXPECT_EQ(first->Current(), 20u);
    EXPECT_EQ(clone->Current(), 30u);
}

TEST(KJMemPtrIterator, NeverEqualsAnIteratorOfAnotherClass) {
    const uint32_t values[] = {1};
    cKJAutoRefCount<cIVXRandomAccessIterator<uint32_t>> memory(new cKJMemPtrIterator<uint32_t>(values, 4));
    cKJAutoRefCount<cIVXRandomAccessIterator<uint32_t>> null(new cKJNullRandomAccessIterator<uint32_t>());
    EXPECT_FALSE(memory->Equal(null));
    // Equality is not symmetric here: the memory iterator compares the class, while the null
    // iterator accepts whatever it is given.
    EXPECT_TRUE(null->Equal(memory));
}

TEST(KJMemPtrIterator, AnswersOnlyTheBaseInterface) {
    const uint16_t values[] = {1};
    auto* iterator = new cKJMemPtrIterator<uint16_t>(values, 2);
    cKJAutoRefCount<cIVXRandomAccessIterator<uint16_t>> holder(iterator);
    vx::testing::ExpectQueryInterface(iterator, static_cast<cIVXUnknown*>(iterator),
                                      {
                                          {"base id", 1, true, true},
                                          {"other id", 2, true, false},
                                          {"system service id", 0x287FB697, true, false},
                                          {"null out-parameter", 1, false, false},
                                      });
    // The count goes from 1 to 2, which shows that the queries above left no reference behind.
    EXPECT_EQ(iterator->AddRef(), 2u);
    EXPECT_EQ(iterator->Release(), 1u);
}

} // namespace
