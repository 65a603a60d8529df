#include "system/KJFixedSizeAllocator.h"

#include <gtest/gtest.h>

#include <malloc.h>

#include <cstdint>
#include <cstring>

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

} // namespace
