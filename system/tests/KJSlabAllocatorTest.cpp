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
        if (mOnFree) {
            mOnFree(address);
        } else {
            mFreed.push_back(address);
        }
        std::free(address);
    }

    bool mRefuse = false;
    std::function<void(void*)> mOnFree;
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

TEST(KJSlabAllocator, BlocksMoveBetweenFullAndOpenAndLeaveWhenEmpty) {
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
    // The emptied block leaves the allocator's blocks at once and is kept as the reserve.
    EXPECT_TRUE(slab.mFreed.empty());
    EXPECT_EQ(slab.ReserveBlock(), open);
    EXPECT_FALSE(slab.FindBlock(open, nullptr, nullptr));
    EXPECT_EQ(slab.OpenBlockCount(), 1u);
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
    // Every block but the reserve went back.
    EXPECT_EQ(slab.mAllocated.size(), slab.mFreed.size() + 1);
    EXPECT_NE(slab.ReserveBlock(), nullptr);
}

// The first emptied block is kept and serves the next block needed; a second emptied block goes back
// at once; Clear and destruction hand the reserve back.
TEST(KJSlabAllocator, OneEmptiedBlockIsKeptInReserve) {
    std::vector<void*> freedAtDestruction;
    {
        cRecordingSlab slab;
        void* whole = slab.Alloc(14);
        ASSERT_NE(whole, nullptr);
        EXPECT_TRUE(IsFull(slab, whole));
        slab.Free(whole, 14);
        EXPECT_TRUE(slab.mFreed.empty());
        EXPECT_EQ(slab.ReserveBlock(), whole);
        EXPECT_EQ(slab.OpenBlockCount() + slab.FullBlockCount(), 0u);
        // The reserve holds nothing: freeing into it again changes nothing.
        slab.Free(whole, 14);
        EXPECT_EQ(slab.ReserveBlock(), whole);

        // The reserve serves the next block needed, with no new block taken.
        EXPECT_EQ(slab.Alloc(14), whole);
        EXPECT_EQ(slab.ReserveBlock(), nullptr);
        void* second = slab.Alloc(14);
        ASSERT_EQ(slab.mAllocated.size(), 2u);
        EXPECT_EQ(second, slab.mAllocated[1]);
        slab.Free(whole, 14);
        slab.Free(second, 14);
        ASSERT_EQ(slab.mFreed.size(), 1u);
        EXPECT_EQ(slab.mFreed[0], second);
        EXPECT_EQ(slab.ReserveBlock(), whole);
        EXPECT_EQ(slab.BlocksObtained(), 2u);
        EXPECT_EQ(slab.BlocksReleased(), 1u);

        // Clear hands back the reserve after the blocks in use.
        void* unit = slab.Alloc(9);
        EXPECT_EQ(unit, whole);
        slab.Alloc(14);
        ASSERT_EQ(slab.mAllocated.size(), 3u);
        slab.Free(slab.mAllocated[2], 14);
        EXPECT_EQ(slab.ReserveBlock(), slab.mAllocated[2]);
        slab.Clear();
        ASSERT_EQ(slab.mFreed.size(), 3u);
        EXPECT_EQ(slab.mFreed[1], whole);
        EXPECT_EQ(slab.mFreed[2], slab.mAllocated[2]);
        EXPECT_EQ(slab.ReserveBlock(), nullptr);

        // Destruction, which clears, hands back a reserve as well.
        slab.Free(slab.Alloc(9), 9);
        ASSERT_EQ(slab.mAllocated.size(), 4u);
        EXPECT_EQ(slab.ReserveBlock(), slab.mAllocated[3]);
        freedAtDestruction.push_back(slab.mAllocated[3]);
        slab.mFreed.clear();
        // The destructor's Clear reports into a vector about to go; keep what it frees here instead.
        slab.mOnFree = [&](void* address) { freedAtDestruction.push_back(address); };
    }
    ASSERT_EQ(freedAtDestruction.size(), 2u);
    EXPECT_EQ(freedAtDestruction[1], freedAtDestruction[0]);
}

// Patterns of allocate/free pairs that once cost a block from the host per pair take none after the
// first round, on the host-backed allocators themselves.
TEST(KJSlabAllocator, RepeatedPairsTakeNoBlockFromTheHost) {
    struct Case {
        const char* name;
        uint32_t liveUnits; // single units held live while the pairs run
        uint32_t shift;     // of each pair
        uint32_t burst;     // allocations per round, freed last first
    };
    const Case kCases[] = {
        {"one unit with nothing else live", 0, 14, 1},
        {"a whole block beside one live unit", 1, 19, 1},
        {"a burst of 32 units on a full block", 32, 14, 32},
        {"a burst of four-unit runs", 0, 16, 8},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cKJSlabAllocatorLarge large;
        std::vector<void*> live;
        for (uint32_t index = 0; index < c.liveUnits; ++index) {
            live.push_back(large.Alloc(14));
        }
        std::vector<void*> burst(c.burst);
        auto round = [&] {
            for (void*& pointer : burst) {
                pointer = large.Alloc(c.shift);
                ASSERT_NE(pointer, nullptr);
                std::memset(pointer, 0x5A, 64);
            }
            for (std::size_t index = burst.size(); index-- > 0;) {
                large.Free(burst[index], c.shift);
            }
        };
        round();
        const uint64_t obtained = large.BlocksObtained();
        const uint64_t released = large.BlocksReleased();
        for (int repeat = 0; repeat < 2000; ++repeat) {
            round();
        }
        EXPECT_EQ(large.BlocksObtained(), obtained);
        EXPECT_EQ(large.BlocksReleased(), released);
        for (void* pointer : live) {
            large.Free(pointer, 14);
        }
    }

    // A small allocator over the large one: neither takes a block per pair.
    cKJSlabAllocatorLarge large;
    cKJSlabAllocatorSmall small(&large);
    small.Free(small.Alloc(9), 9);
    for (int repeat = 0; repeat < 2000; ++repeat) {
        small.Free(small.Alloc(repeat % 2 == 0 ? 9 : 14), repeat % 2 == 0 ? 9 : 14);
    }
    EXPECT_EQ(small.BlocksObtained(), 1u);
    EXPECT_EQ(small.BlocksReleased(), 0u);
    EXPECT_EQ(large.BlocksObtained(), 1u);
    EXPECT_EQ(large.BlocksReleased(), 0u);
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
        // The small allocator's emptied block is its reserve, still a unit of the large one.
        small.Free(units[32], 9);
        EXPECT_EQ(small.OpenBlockCount(), 0u);
        EXPECT_EQ(small.ReserveBlock(), units[32]);
        EXPECT_TRUE(large.FindBlock(units[0], nullptr, &mask));
        EXPECT_EQ(mask, 0x3u);
        // A second emptied block goes back to the large allocator at once.
        for (int index = 0; index < 32; ++index) {
            small.Free(units[index], 9);
        }
        EXPECT_EQ(small.ReserveBlock(), units[32]);
        EXPECT_TRUE(large.FindBlock(units[0], nullptr, &mask));
        EXPECT_EQ(mask, 0x2u);
    }
    // The small allocator handed back its reserve as it went; the large one keeps its emptied block as
    // its own reserve.
    EXPECT_EQ(large.OpenBlockCount() + large.FullBlockCount(), 0u);
    EXPECT_NE(large.ReserveBlock(), nullptr);
    EXPECT_EQ(large.BlocksReleased(), 0u);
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
    EXPECT_EQ(slab.mAllocated.size(), slab.mFreed.size() + 1);
}

// The search and the bookkeeping in their plain form, with sorted maps and an iterator for the cursor,
// for units of 512 bytes. A block emptied by a free leaves the maps at once; the first is kept as the
// reserve, which serves the next new block, and others go back.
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
            const uintptr_t address = mReserve != 0 ? mReserve : newBlock();
            if (address == 0) {
                return 0;
            }
            mReserve = 0;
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
                Empty(block->first);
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
            Empty(block->first);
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
    uintptr_t mReserve = 0;

private:
    void Empty(uintptr_t address) {
        if (mReserve == 0) {
            mReserve = address;
        } else {
            mReleased.push_back(address);
        }
    }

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
            const bool reserveHeld = model.mReserve != 0;
            const uintptr_t expected = model.Alloc(shift, [&] {
                EXPECT_EQ(slab.mAllocated.size(), blocksBefore + 1);
                return reinterpret_cast<uintptr_t>(slab.mAllocated.back());
            });
            if (reserveHeld && model.mReserve == 0) {
                ASSERT_EQ(slab.mAllocated.size(), blocksBefore);
            }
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
        ASSERT_EQ(reinterpret_cast<uintptr_t>(slab.ReserveBlock()), model.mReserve);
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
