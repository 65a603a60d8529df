#include "system/KJSlabAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

constexpr uint32_t kUnit = 512;
constexpr uint32_t kBlockBytes = 32 * kUnit;

// Units of 512 bytes in blocks from the C library heap; records the block traffic and can refuse blocks.
class cRecordingSlab final : public cKJSlabAllocator<9, 14> {
public:
    ~cRecordingSlab() { Clear(); }

    void* AllocBlock(Block& block) override {
        EXPECT_EQ(block.mMask, 0u);
        if (mRefuse) {
            return nullptr;
        }
        void* address = std::aligned_alloc(kBlockBytes, kBlockBytes);
        mAllocated.push_back(address);
        return address;
    }
    void FreeBlock(Block&, void* address) override {
        mFreed.push_back(address);
        std::free(address);
    }

    bool mRefuse = false;
    std::vector<void*> mAllocated;
    std::vector<void*> mFreed;
};

char* At(void* block, uint32_t units) {
    return static_cast<char*>(block) + units * kUnit;
}

bool IsFull(const cKJSlabAllocatorBase& slab, void* block) {
    bool full = false;
    return slab.FindBlock(block, &full, nullptr) && full;
}

bool IsOpen(const cKJSlabAllocatorBase& slab, void* block) {
    bool full = true;
    return slab.FindBlock(block, &full, nullptr) && !full;
}

TEST(KJSlabAllocator, LargeAllocatorStepsThroughItsFirstBlock) {
    cKJSlabAllocatorLarge large;
    char* first = static_cast<char*>(large.Alloc(14));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(large.OpenBlockCount(), 1u);
    EXPECT_TRUE(IsOpen(large, first));
    EXPECT_EQ(large.BlockSize(), 512u * 1024u);
    EXPECT_EQ(large.Alloc(14), first + 16 * 1024);
    // Four units at a multiple of four: the first free run after the two taken units.
    EXPECT_EQ(large.Alloc(16), first + 64 * 1024);
    uint32_t mask = 0;
    ASSERT_TRUE(large.FindBlock(first, nullptr, &mask));
    EXPECT_EQ(mask, 0xF3u);
    EXPECT_EQ(large.Hint(), 8u);
}

TEST(KJSlabAllocator, ThirtySecondUnitFillsTheBlockAndTheNextTakesANewOne) {
    cRecordingSlab slab;
    std::vector<char*> units;
    for (int index = 0; index < 32; ++index) {
        units.push_back(static_cast<char*>(slab.Alloc(9)));
    }
    ASSERT_EQ(slab.mAllocated.size(), 1u);
    void* block = slab.mAllocated[0];
    for (uint32_t index = 0; index < 32; ++index) {
        EXPECT_EQ(units[index], At(block, index));
    }
    EXPECT_TRUE(IsFull(slab, block));
    EXPECT_EQ(slab.OpenBlockCount(), 0u);
    EXPECT_EQ(slab.FullBlockCount(), 1u);
    EXPECT_EQ(slab.CursorBlock(), nullptr);

    void* next = slab.Alloc(9);
    ASSERT_EQ(slab.mAllocated.size(), 2u);
    EXPECT_EQ(next, slab.mAllocated[1]);
    EXPECT_TRUE(IsOpen(slab, slab.mAllocated[1]));
    EXPECT_EQ(slab.CursorBlock(), slab.mAllocated[1]);
}

TEST(KJSlabAllocator, BlocksMoveBetweenFullAndOpenAndGoBackWhenEmpty) {
    cRecordingSlab slab;
    std::vector<void*> units;
    for (int index = 0; index < 33; ++index) {
        units.push_back(slab.Alloc(9));
    }
    void* full = slab.mAllocated[0];
    void* open = slab.mAllocated[1];

    slab.Free(units[5], 9);
    EXPECT_TRUE(IsOpen(slab, full));
    EXPECT_EQ(slab.OpenBlockCount(), 2u);
    EXPECT_TRUE(slab.mFreed.empty());
    // The cursor stays on the block it was filling; the freed unit waits until the search comes round.
    EXPECT_EQ(slab.Alloc(9), At(open, 1));

    slab.Free(units[32], 9);
    slab.Free(At(open, 1), 9);
    ASSERT_EQ(slab.mFreed.size(), 1u);
    EXPECT_EQ(slab.mFreed[0], open);
    EXPECT_FALSE(slab.FindBlock(open, nullptr, nullptr));
    // The cursor moved on from the released block to the next open one in address order.
    EXPECT_EQ(slab.CursorBlock(), full > open ? full : nullptr);
    // With only the first block open, the search finds its free unit.
    EXPECT_EQ(slab.Alloc(9), units[5]);
    EXPECT_TRUE(IsFull(slab, full));
}

TEST(KJSlabAllocator, SearchWrapsAcrossOpenBlocksInAddressOrder) {
    cRecordingSlab slab;
    std::vector<void*> units;
    for (int index = 0; index < 96; ++index) {
        units.push_back(slab.Alloc(9));
    }
    ASSERT_EQ(slab.mAllocated.size(), 3u);
    std::vector<void*> blocks = slab.mAllocated;
    std::sort(blocks.begin(), blocks.end());
    // Open the lowest and the highest block; the cursor is at the end, so the lowest comes first.
    slab.Free(At(blocks[2], 7), 9);
    slab.Free(At(blocks[0], 3), 9);
    EXPECT_EQ(slab.Alloc(9), At(blocks[0], 3));
    EXPECT_EQ(slab.Alloc(9), At(blocks[2], 7));
    EXPECT_EQ(slab.OpenBlockCount(), 0u);
    EXPECT_EQ(slab.FullBlockCount(), 3u);
}

TEST(KJSlabAllocator, LargerAllocationsKeepTheirAlignment) {
    cRecordingSlab slab;
    struct Case {
        const char* name;
        uint32_t shift;
    };
    const Case kCases[] = {{"one unit", 9}, {"two units", 10}, {"eight units", 12}, {"whole block", 14}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        void* first = slab.Alloc(9);
        void* wide = slab.Alloc(c.shift);
        ASSERT_NE(wide, nullptr);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(wide) % (uintptr_t(1) << c.shift), 0u);
        EXPECT_NE(wide, first);
        slab.Free(wide, c.shift);
        slab.Free(first, 9);
    }
    EXPECT_EQ(slab.OpenBlockCount() + slab.FullBlockCount(), 0u);
    EXPECT_EQ(slab.mAllocated.size(), slab.mFreed.size());
}

TEST(KJSlabAllocator, WholeBlockAllocationGoesBackWhenFreed) {
    cRecordingSlab slab;
    void* whole = slab.Alloc(14);
    ASSERT_NE(whole, nullptr);
    EXPECT_TRUE(IsFull(slab, whole));
    slab.Free(whole, 14);
    ASSERT_EQ(slab.mFreed.size(), 1u);
    EXPECT_EQ(slab.mFreed[0], whole);
    EXPECT_EQ(slab.OpenBlockCount() + slab.FullBlockCount(), 0u);
}

TEST(KJSlabAllocator, FreeOfWhatWasNotHandedOutChangesNothing) {
    cRecordingSlab slab;
    void* first = slab.Alloc(9);
    void* second = slab.Alloc(9);
    int outside = 0;
    struct Case {
        const char* name;
        void* pointer;
        uint32_t shift;
    };
    const Case kCases[] = {
        {"in no block", &outside, 9},      {"inside a unit", At(first, 0) + 8, 9},
        {"a free unit", At(first, 5), 9},  {"not on a boundary of the shift", second, 10},
        {"shift out of range", first, 15},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        slab.Free(c.pointer, c.shift);
        uint32_t mask = 0;
        ASSERT_TRUE(slab.FindBlock(first, nullptr, &mask));
        EXPECT_EQ(mask, 0x3u);
    }
    EXPECT_TRUE(slab.mFreed.empty());
}

TEST(KJSlabAllocator, RefusedBlockGivesNullAndOutOfRangeShiftsAreRefused) {
    cRecordingSlab slab;
    slab.mRefuse = true;
    EXPECT_EQ(slab.Alloc(9), nullptr);
    EXPECT_EQ(slab.OpenBlockCount(), 0u);
    slab.mRefuse = false;
    EXPECT_EQ(slab.Alloc(8), nullptr);
    EXPECT_EQ(slab.Alloc(15), nullptr);
    EXPECT_TRUE(slab.mAllocated.empty());
}

TEST(KJSlabAllocator, FreeFromBlockClearsOneAllocationAndReturnsThePreviousMask) {
    cRecordingSlab slab;
    cKJSlabAllocatorBase::Block block{0xFFu};
    EXPECT_EQ(slab.FreeFromBlock(block, 4 * kUnit, 10), 0xFFu);
    EXPECT_EQ(block.mMask, 0xCFu);
}

TEST(KJSlabAllocator, ClearHandsBackEveryBlockAndForgetsThem) {
    cRecordingSlab slab;
    for (int index = 0; index < 40; ++index) {
        slab.Alloc(9);
    }
    slab.Clear();
    EXPECT_EQ(slab.mFreed.size(), 2u);
    EXPECT_EQ(slab.OpenBlockCount() + slab.FullBlockCount(), 0u);
    // A later allocation takes a fresh block instead of a unit of a block already handed back.
    auto* fresh = static_cast<char*>(slab.Alloc(9));
    ASSERT_EQ(slab.mAllocated.size(), 3u);
    auto* block = static_cast<char*>(slab.mAllocated.back());
    EXPECT_TRUE(fresh >= block && fresh < block + kBlockBytes);
}

TEST(KJSlabAllocator, SmallAllocatorTakesItsBlocksFromTheLargeOne) {
    cKJSlabAllocatorLarge large;
    {
        cKJSlabAllocatorSmall small(&large);
        std::vector<void*> units;
        for (int index = 0; index < 33; ++index) {
            units.push_back(small.Alloc(9));
        }
        EXPECT_EQ(small.FullBlockCount(), 1u);
        EXPECT_EQ(small.OpenBlockCount(), 1u);
        uint32_t mask = 0;
        ASSERT_EQ(large.OpenBlockCount(), 1u);
        ASSERT_TRUE(large.FindBlock(units[0], nullptr, &mask));
        EXPECT_EQ(mask, 0x3u);
        small.Free(units[32], 9);
        EXPECT_EQ(small.OpenBlockCount(), 0u);
        EXPECT_TRUE(large.FindBlock(units[0], nullptr, &mask));
        EXPECT_EQ(mask, 0x1u);
    }
    // The small allocator handed its last unit back as it went; the large one released its block.
    EXPECT_EQ(large.OpenBlockCount() + large.FullBlockCount(), 0u);
}

TEST(KJSlabAllocator, RandomTrafficKeepsEveryAllocationDistinct) {
    cRecordingSlab slab;
    struct Live {
        unsigned char* pointer;
        uint32_t shift;
        unsigned char tag;
    };
    std::vector<Live> live;
    uint32_t state = 12345;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int step = 0; step < 20000; ++step) {
        if (live.size() < 300 && next() % 3 != 0) {
            const uint32_t shift = 9 + next() % 6;
            auto* pointer = static_cast<unsigned char*>(slab.Alloc(shift));
            ASSERT_NE(pointer, nullptr);
            ASSERT_EQ(reinterpret_cast<uintptr_t>(pointer) % (uintptr_t(1) << shift), 0u);
            const auto tag = static_cast<unsigned char>(step);
            std::memset(pointer, tag, std::size_t(1) << shift);
            live.push_back({pointer, shift, tag});
        } else if (!live.empty()) {
            const std::size_t index = next() % live.size();
            const Live victim = live[index];
            for (std::size_t byte = 0; byte < (std::size_t(1) << victim.shift); byte += 61) {
                ASSERT_EQ(victim.pointer[byte], victim.tag);
            }
            slab.Free(victim.pointer, victim.shift);
            live[index] = live.back();
            live.pop_back();
        }
    }
    for (const Live& entry : live) {
        slab.Free(entry.pointer, entry.shift);
    }
    EXPECT_EQ(slab.OpenBlockCount() + slab.FullBlockCount(), 0u);
    EXPECT_EQ(slab.mAllocated.size(), slab.mFreed.size());
}

} // namespace
