#include "system/KJSlabAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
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

// The search and the bookkeeping in their plain form, with sorted maps and an iterator for the cursor,
// for units of 512 bytes. A whole-block allocation emptied by its free goes back at once, as in the
// allocator.
class cModelSlab {
public:
    using cBlocks = std::map<uintptr_t, uint32_t>;

    uintptr_t Alloc(uint32_t shift, const std::function<uintptr_t()>& newBlock) {
        const uint32_t k = shift - 9;
        const uint32_t units = 1u << k;
        const uint32_t bits = units == 32 ? ~0u : (1u << units) - 1;
        for (;;) {
            if (mCursor == mOpen.end()) {
                mCursor = mOpen.begin();
            }
            if (!mOpen.empty()) {
                auto block = mCursor;
                do {
                    uint32_t position = mHint & (31 & (31u << k));
                    for (uint32_t tries = 0; tries < 32 / units; ++tries, position += units) {
                        if ((block->second & (bits << (position % 32))) == 0) {
                            return Take(block, bits, position, units);
                        }
                    }
                    if (++block == mOpen.end()) {
                        block = mOpen.begin();
                    }
                } while (block != mCursor);
            }
            const uintptr_t address = newBlock();
            if (address == 0) {
                return 0;
            }
            mCursor = mOpen.emplace(address, 0u).first;
        }
    }

    void Free(uintptr_t pointer, uint32_t shift) {
        const uint32_t units = 1u << (shift - 9);
        const uint32_t bits = units == 32 ? ~0u : (1u << units) - 1;
        auto block = Containing(mOpen, pointer);
        if (block != mOpen.end()) {
            block->second &= ~(bits << ((pointer - block->first) / kUnit));
            if (block->second == 0) {
                mReleased.push_back(block->first);
                if (mCursor == block) {
                    ++mCursor;
                }
                mOpen.erase(block);
            }
            return;
        }
        block = Containing(mFull, pointer);
        if (block == mFull.end()) {
            return;
        }
        block->second &= ~(bits << ((pointer - block->first) / kUnit));
        if (block->second == 0) {
            mReleased.push_back(block->first);
        } else {
            mOpen.insert(*block);
        }
        mFull.erase(block);
    }

    const void* CursorBlock() const {
        return mCursor == mOpen.end() ? nullptr : reinterpret_cast<const void*>(mCursor->first);
    }

    cBlocks mOpen;
    cBlocks mFull;
    uint32_t mHint = 0;
    cBlocks::iterator mCursor = mOpen.end();
    std::vector<uintptr_t> mReleased;

private:
    uintptr_t Take(cBlocks::iterator block, uint32_t bits, uint32_t position, uint32_t units) {
        block->second |= bits << (position % 32);
        mHint = position + units;
        mCursor = block;
        const uintptr_t result = block->first + uintptr_t(position % 32) * kUnit;
        if (block->second == ~0u) {
            mCursor = std::next(block);
            mFull.insert(*block);
            mOpen.erase(block);
        }
        return result;
    }

    static cBlocks::iterator Containing(cBlocks& blocks, uintptr_t pointer) {
        auto block = blocks.upper_bound(pointer);
        if (block == blocks.begin()) {
            return blocks.end();
        }
        --block;
        return pointer - block->first < kBlockBytes ? block : blocks.end();
    }
};

// Every address, every block taken and handed back, the cursor and the hint follow the plain search,
// through phases that fill many blocks and empty them again with allocations of every size.
TEST(KJSlabAllocator, RandomTrafficFollowsThePlainSearch) {
    cRecordingSlab slab;
    cModelSlab model;
    struct Live {
        uintptr_t pointer;
        uint32_t shift;
    };
    std::vector<Live> live;
    uint32_t state = 987654321;
    auto next = [&state] {
        state = state * 1664525u + 1013904223u;
        return state >> 8;
    };
    for (int step = 0; step < 40000; ++step) {
        SCOPED_TRACE(step);
        const std::size_t target = (step / 2500) % 2 == 0 ? 400 : 0;
        const bool grow = live.empty() || (live.size() < target ? next() % 4 != 0 : next() % 4 == 0);
        if (grow) {
            // Mostly single units, so that blocks fill; now and then wider runs up to a whole block.
            const uint32_t roll = next() % 16;
            const uint32_t shift = roll < 10 ? 9 : 9 + roll % 6;
            const std::size_t blocksBefore = slab.mAllocated.size();
            const auto pointer = reinterpret_cast<uintptr_t>(slab.Alloc(shift));
            const uintptr_t expected = model.Alloc(shift, [&] {
                EXPECT_EQ(slab.mAllocated.size(), blocksBefore + 1);
                return reinterpret_cast<uintptr_t>(slab.mAllocated.back());
            });
            ASSERT_EQ(pointer, expected);
            live.push_back({pointer, shift});
        } else {
            const std::size_t index = next() % live.size();
            slab.Free(reinterpret_cast<void*>(live[index].pointer), live[index].shift);
            model.Free(live[index].pointer, live[index].shift);
            live[index] = live.back();
            live.pop_back();
        }
        ASSERT_EQ(slab.OpenBlockCount(), model.mOpen.size());
        ASSERT_EQ(slab.FullBlockCount(), model.mFull.size());
        ASSERT_EQ(slab.CursorBlock(), model.CursorBlock());
        ASSERT_EQ(slab.Hint(), model.mHint);
        ASSERT_EQ(slab.mFreed.size(), model.mReleased.size());
    }
    // The phases took many blocks and gave most of them back.
    EXPECT_GT(model.mReleased.size(), 50u);
    for (std::size_t index = 0; index < model.mReleased.size(); ++index) {
        ASSERT_EQ(reinterpret_cast<uintptr_t>(slab.mFreed[index]), model.mReleased[index]);
    }
    for (const Live& entry : live) {
        slab.Free(reinterpret_cast<void*>(entry.pointer), entry.shift);
    }
    EXPECT_EQ(slab.OpenBlockCount() + slab.FullBlockCount(), 0u);
}

} // namespace
