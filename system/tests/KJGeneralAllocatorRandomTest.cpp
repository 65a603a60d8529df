// Random traffic against a shadow model: every block keeps its contents and alignment, and the heap's
// own check passes throughout.
#include "system/KJGeneralAllocator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace {

using QB::Allocator::GeneralAllocator;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
// Sanitizer builds run a fifth of the steps. The tests divide this count by 4, 16 and 20, and
// RunTraffic switches its live-block target at step 50000, so with 200000 here a quarter run of
// 50000 steps stays in the first phase throughout.
constexpr int kOperations = 200000;
#else
constexpr int kOperations = 1000000;
#endif

// A 64-bit xorshift generator. The same seed gives the same sequence, so a failing step of a
// single-threaded run can be reached again. It has no lock; each thread that draws numbers here
// builds its own.
class cRandom {
public:
    explicit cRandom(uint64_t seed) : mState(seed) {}
    uint32_t Next() {
        // Shifting and xoring turns a zero state into zero again, so the seed must not be 0.
        mState ^= mState << 13;
        mState ^= mState >> 7;
        mState ^= mState << 17;
        return static_cast<uint32_t>(mState >> 16);
    }
    // Gives 0 to bound - 1. A bound of 0 would divide by zero, which is one reason RunTraffic
    // allocates first when its list is empty.
    uint32_t Below(uint32_t bound) { return Next() % bound; }

private:
    uint64_t mState;
};

// Mostly small blocks, some medium, a few large enough for mappings of their own.
std::size_t PickSize(cRandom& random) {
    // The roll is 0 to 999: 60% of requests are 0 to 128 bytes, 33% up to 2048, 6.5% up to 65536,
    // and the last 0.5% run from 131072 to 531071. A size of 0 can come up, and the allocator must
    // return a block for it too.
    const uint32_t kind = random.Below(1000);
    if (kind < 600) {
        return random.Below(129);
    }
    if (kind < 930) {
        return random.Below(2049);
    }
    if (kind < 995) {
        return random.Below(65537);
    }
    return 131072 + random.Below(400000);
}

// The shadow record of one allocation. The expected bytes are not stored but computed from seed
// and size, so a change to either field must be followed by a Fill, or the next Intact reports
// damage.
struct Block {
    unsigned char* data;
    std::size_t size;
    uint64_t seed;
};

uint64_t WordAt(uint64_t seed, std::size_t index) {
    // The multiplier is odd, so two different sums never give the same product modulo 2^64, and a
    // word that ended up at another index of its block does not match.
    return (seed + index) * 0x9E3779B97F4A7C15ull;
}

void Fill(const Block& block) {
    // Whole words come first, then a tail of at most 7 bytes with a simpler pattern. A 20-byte
    // block gets words 0 and 1, then bytes 16 to 19 from the low byte of seed + index. With size 0
    // neither loop runs.
    const std::size_t words = block.size / 8;
    for (std::size_t index = 0; index < words; ++index) {
        const uint64_t word = WordAt(block.seed, index);
        std::memcpy(block.data + index * 8, &word, 8);
    }
    for (std::size_t index = words * 8; index < block.size; ++index) {
        block.data[index] = static_cast<unsigned char>(block.seed + index);
    }
}

// Checks the first `size` bytes of a block against its pattern.
bool Intact(const Block& block, std::size_t size) {
    // The size may be smaller than block.size, as after a shrinking Realloc, but must not be
    // larger: the bytes beyond block.size were not filled.
    const std::size_t words = size / 8;
    for (std::size_t index = 0; index < words; ++index) {
        uint64_t word;
        std::memcpy(&word, block.data + index * 8, 8);
        if (word != WordAt(block.seed, index)) {
            return false;
        }
    }
    for (std::size_t index = words * 8; index < size; ++index) {
        // A shortened check can end inside a word that Fill wrote whole. For a 100-byte block
        // checked over 20 bytes, bytes 16 to 19 lie below 96 and so belong to word 2; the shift
        // picks the byte out of it, lowest first as on a little-endian machine. Over the full 100
        // bytes, 96 to 99 follow the tail pattern instead.
        const auto expected =
            index < (block.size / 8) * 8
                ? static_cast<unsigned char>(WordAt(block.seed, index / 8) >> (8 * (index % 8)))
                : static_cast<unsigned char>(block.seed + index);
        if (block.data[index] != expected) {
            return false;
        }
    }
    return true;
}

// Callers test for null first, since a null address would pass the alignment test.
bool WellPlaced(GeneralAllocator& allocator, const Block& block) {
    return reinterpret_cast<uintptr_t>(block.data) % 16 == 0 &&
           allocator.UsableSize(block.data) >= block.size;
}

// Runs `operations` random allocations, reallocations and frees; false with a message on the first fault.
::testing::AssertionResult RunTraffic(GeneralAllocator& allocator, cRandom& random, int operations,
                                      std::size_t maxLive, bool validate) {
    std::vector<Block> live;
    // The seed goes up by one for each fill, so a block that is refilled or placed in reused
    // memory does not expect the pattern that was there before.
    uint64_t nextSeed = random.Next();
    for (int step = 0; step < operations; ++step) {
        const uint32_t choice = random.Below(100);
        // The live count drifts between a few blocks and the most, so that the heap grows and shrinks.
        const bool grow = live.size() < (step / 50000 % 2 == 0 ? maxLive : maxLive / 8);
        // While the list may grow, 45% of steps allocate, 30% free and 25% reallocate; at the
        // target, 75% free and 25% reallocate. With maxLive 3000 the target alternates between
        // 3000 and 375. An empty list forces an allocation, as the other branches need a block to
        // pick.
        if (live.empty() || (grow && choice < 45)) {
            Block block{nullptr, PickSize(random), ++nextSeed};
            block.data = static_cast<unsigned char*>(allocator.Malloc(block.size));
            if (block.data == nullptr || !WellPlaced(allocator, block)) {
                return ::testing::AssertionFailure() << "malloc of " << block.size << " at step " << step;
            }
            Fill(block);
            live.push_back(block);
        } else if (choice < 75) {
            const std::size_t index = random.Below(static_cast<uint32_t>(live.size()));
            // The contents are checked before the free, because afterwards the memory belongs to
            // the allocator again.
            if (!Intact(live[index], live[index].size)) {
                return ::testing::AssertionFailure() << "block damaged before free at step " << step;
            }
            allocator.Free(live[index].data);
            // The last entry fills the gap, which keeps removal cheap; the order of the list has
            // no meaning.
            live[index] = live.back();
            live.pop_back();
        } else {
            Block& block = live[random.Below(static_cast<uint32_t>(live.size()))];
            // Adding 1 rules out size 0, for which Realloc returns null even when nothing went
            // wrong.
            const std::size_t size = PickSize(random) + 1;
            auto* data = static_cast<unsigned char*>(allocator.Realloc(block.data, size));
            if (data == nullptr) {
                return ::testing::AssertionFailure() << "realloc to " << size << " at step " << step;
            }
            block.data = data;
            // This check needs the old size and seed, so it comes before both are updated. Going
            // from 100 bytes to 40 checks 40 bytes; going from 100 to 200 checks the 100 that
            // existed.
            if (!Intact(block, std::min(size, block.size))) {
                return ::testing::AssertionFailure() << "realloc lost contents at step " << step;
            }
            block.size = size;
            block.seed = ++nextSeed;
            if (!WellPlaced(allocator, block)) {
                return ::testing::AssertionFailure() << "realloc result misplaced at step " << step;
            }
            Fill(block);
        }
        // The heap check runs at step 0 and then every 25000 steps, which makes 40 checks in a run
        // of a million steps.
        if (validate && step % 25000 == 0 && !allocator.Validate()) {
            return ::testing::AssertionFailure() << "heap check failed at step " << step;
        }
    }
    // Whatever is still live is checked and freed here, so after a success the caller may expect a
    // heap without blocks from this run.
    for (const Block& block : live) {
        if (!Intact(block, block.size)) {
            return ::testing::AssertionFailure() << "block damaged at the end";
        }
        allocator.Free(block.data);
    }
    return ::testing::AssertionSuccess();
}

TEST(KJGeneralAllocatorRandom, MixedTrafficKeepsEveryBlockIntact) {
    GeneralAllocator allocator;
    cRandom random(0x5EED1234ABCDull);
    EXPECT_TRUE(RunTraffic(allocator, random, kOperations, 3000, true));
    EXPECT_TRUE(allocator.Validate());
    // RunTraffic has freed its blocks by now, including the large ones, so no mapping may be left.
    EXPECT_EQ(allocator.MappedChunkCount(), 0u);
}

TEST(KJGeneralAllocatorRandom, TrafficWithoutFastBinsAndWithSmallCoreSteps) {
    GeneralAllocator allocator;
    // A largest fast request of 0 sets the limit below the smallest chunk, so freed chunks bypass
    // the fast bins. The other options shrink the defaults of 16 MiB, 4 MiB, 131072 and 65536, so
    // the heap extends and trims in much smaller portions. They are set before the first
    // allocation brings in core.
    allocator.SetOption(GeneralAllocator::kOptionMaxFastRequest, 0);
    allocator.SetOption(GeneralAllocator::kOptionCoreIncrement, 65536);
    allocator.SetOption(GeneralAllocator::kOptionCommitSize, 16384);
    allocator.SetOption(GeneralAllocator::kOptionTrimThreshold, 65536);
    allocator.SetOption(GeneralAllocator::kOptionTrimPad, 0);
    cRandom random(0xFEEDull);
    EXPECT_TRUE(RunTraffic(allocator, random, kOperations / 4, 1000, true));
    EXPECT_TRUE(allocator.Validate());
}

TEST(KJGeneralAllocatorRandom, ThreadedTrafficKeepsEveryBlockIntact) {
    GeneralAllocator allocator;
    // Worker threads count their failures here, and the test thread makes the assertion after the
    // joins.
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([&allocator, &failures, thread] {
            // Each thread has a seed of its own, so its sequence of requests repeats from run to
            // run even though the interleaving does not.
            cRandom random(0xABCDEFull + static_cast<uint64_t>(thread) * 7919);
            // The threads share the allocator but not their blocks, so damage found here comes
            // from the heap and not from another test thread writing its pattern. Thread 0 alone
            // runs the heap check during traffic.
            if (!RunTraffic(allocator, random, kOperations / 20, 500, thread == 0)) {
                failures.fetch_add(1);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(allocator.Validate());
}

// One thread runs the heap alone, without taking the mutex while nobody else calls; a second thread then
// checks the heap and joins with traffic of its own while the first goes on.
TEST(KJGeneralAllocatorRandom, ThreadedSecondThreadJoinsAHeapThatOneThreadRanAlone) {
    GeneralAllocator allocator;
    // Set after a quarter of the first thread's steps: at 62500 of 250000, or at 12500 of 50000 in
    // a sanitizer build.
    std::atomic<bool> halfway{false};
    std::atomic<int> failures{0};
    std::thread alone([&] {
        cRandom random(0xA1011Eull);
        std::vector<Block> ring(64, Block{nullptr, 0, 0});
        for (uint64_t step = 0; step < uint64_t(kOperations) / 4; ++step) {
            // The ring makes a block live for 64 steps before its slot comes round again; in the
            // first 64 steps the slots are still empty.
            Block& block = ring[step % ring.size()];
            if (block.data != nullptr) {
                if (!Intact(block, block.size)) {
                    failures.fetch_add(1);
                }
                allocator.Free(block.data);
            }
            block = Block{nullptr, PickSize(random), step + 1};
            block.data = static_cast<unsigned char*>(allocator.Malloc(block.size));
            if (block.data == nullptr) {
                failures.fetch_add(1);
                return;
            }
            Fill(block);
            // As 7 and 64 have no common factor, the reallocations reach every slot over time. The
            // temporary Block pairs the new address with the old size and seed, which describe the
            // bytes that were carried over.
            if (step % 7 == 0) {
                const std::size_t size = PickSize(random) + 1;
                auto* data = static_cast<unsigned char*>(allocator.Realloc(block.data, size));
                if (data == nullptr ||
                    !Intact(Block{data, block.size, block.seed}, std::min(size, block.size))) {
                    failures.fetch_add(1);
                    return;
                }
                block.data = data;
                block.size = size;
                // The seed stays the same, but the boundary between whole words and tail moves
                // with the size, so the block must be filled again.
                Fill(block);
            }
            if (step == uint64_t(kOperations) / 16) {
                halfway = true;
            }
        }
        for (const Block& block : ring) {
            allocator.Free(block.data);
        }
    });
    // Until the flag is set, the test thread makes no call into the allocator.
    while (!halfway.load()) {
        std::this_thread::yield();
    }
    EXPECT_TRUE(allocator.Validate());
    cRandom random(0xB2022Full);
    EXPECT_TRUE(RunTraffic(allocator, random, kOperations / 20, 300, false));
    alone.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_TRUE(allocator.Validate());
}

// Blocks travel between four threads: each thread frees the blocks another one allocated, so chunks go
// into the caches of threads that never allocated them, while one thread checks the heap now and then.
TEST(KJGeneralAllocatorRandom, ThreadedFreesOfOtherThreadsBlocksKeepTheHeapSound) {
    constexpr int kThreads = 4;
    constexpr int kRounds = 60;
    constexpr int kBatch = 200;
    GeneralAllocator allocator;
    // Inbox i is filled by the thread before i and emptied by thread i; the mutex guards the
    // vector during both.
    struct Inbox {
        std::mutex mutex;
        std::vector<Block> blocks;
    };
    Inbox inboxes[kThreads];
    std::atomic<int> failures{0};
    std::atomic<bool> validateFailed{false};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([&, thread] {
            cRandom random(0x1234ull + static_cast<uint64_t>(thread) * 104729);
            // The thread number sits above bit 40 and a thread makes at most 12000 blocks, so no
            // two threads use the same seed.
            uint64_t seed = static_cast<uint64_t>(thread) << 40;
            for (int round = 0; round < kRounds; ++round) {
                std::vector<Block> made;
                for (int index = 0; index < kBatch; ++index) {
                    // Mostly sizes the caches hold, some beyond them.
                    const std::size_t size = random.Below(10) < 8 ? random.Below(1025) : random.Below(9000);
                    Block block{static_cast<unsigned char*>(allocator.Malloc(size)), size, ++seed};
                    if (block.data == nullptr || !WellPlaced(allocator, block)) {
                        failures.fetch_add(1);
                        return;
                    }
                    Fill(block);
                    made.push_back(block);
                }
                {
                    // This lock is released before the thread's own inbox is locked below. Holding
                    // both could deadlock, since the threads pass blocks round in a ring.
                    Inbox& next = inboxes[(thread + 1) % kThreads];
                    std::lock_guard<std::mutex> lock(next.mutex);
                    next.blocks.insert(next.blocks.end(), made.begin(), made.end());
                }
                std::vector<Block> received;
                {
                    std::lock_guard<std::mutex> lock(inboxes[thread].mutex);
                    // Swapping keeps the lock short: the checks and frees run after it is
                    // released, on a vector that belongs to this thread.
                    received.swap(inboxes[thread].blocks);
                }
                for (const Block& block : received) {
                    if (!Intact(block, block.size)) {
                        failures.fetch_add(1);
                    }
                    allocator.Free(block.data);
                }
                // Thread 0 checks the heap in rounds 5, 15, 25, 35, 45 and 55, while the others
                // may be allocating and freeing.
                if (thread == 0 && round % 10 == 5 && !allocator.Validate()) {
                    validateFailed = true;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
    EXPECT_FALSE(validateFailed.load());
    // A batch delivered after its receiver's last round is still here. The threads are joined, so
    // no lock is needed.
    for (Inbox& inbox : inboxes) {
        for (const Block& block : inbox.blocks) {
            EXPECT_TRUE(Intact(block, block.size));
            allocator.Free(block.data);
        }
    }
    EXPECT_TRUE(allocator.Validate());
    // With every block freed and every cache given back, the chunks merged again: most of the committed
    // core of each heap lies in one free chunk.
    const std::size_t footprint = allocator.Footprint();
    EXPECT_GE(allocator.MergedFreeBytes(), footprint / 4 * 3);
    EXPECT_EQ(allocator.Footprint(), footprint);
    EXPECT_TRUE(allocator.Validate());
}

// A thread that keeps chunks of an allocator in its cache outlives that allocator: the shutdown takes the
// cache back, and the same thread then serves a new allocator with it.
TEST(KJGeneralAllocatorRandom, ThreadedCacheOutlivesItsAllocator) {
    std::mutex mutex;
    std::condition_variable wake;
    int stage = 0;
    GeneralAllocator* current = nullptr;
    bool intact = true;
    // Hands the turn to the worker and waits for it to finish. Odd stages belong to the worker and
    // even ones to the test thread, so the stages run 1, 2, 3, 4. The wait releases the mutex,
    // without which the worker could not start.
    auto advance = [&](int to) {
        std::unique_lock<std::mutex> lock(mutex);
        stage = to;
        wake.notify_all();
        wake.wait(lock, [&] { return stage != to; });
    };
    std::thread worker([&] {
        for (int round = 1; round <= 2; ++round) {
            // The lock is held for the whole round, so current and intact need no atomics: the
            // test thread leaves advance only once the worker has let go of the mutex.
            std::unique_lock<std::mutex> lock(mutex);
            wake.wait(lock, [&] { return stage == round * 2 - 1; });
            // Blocks freed here stay in this thread's cache.
            std::vector<void*> blocks;
            for (int index = 0; index < 300; ++index) {
                // Sizes run from 16 to 215 bytes.
                blocks.push_back(current->Malloc(16 + index % 200));
                intact = intact && blocks.back() != nullptr;
            }
            for (void* block : blocks) {
                current->Free(block);
            }
            stage = round * 2;
            wake.notify_all();
        }
    });
    for (int round = 1; round <= 2; ++round) {
        auto allocator = std::make_unique<GeneralAllocator>();
        // The first caller alone gets no cache; the worker is the second.
        allocator->Free(allocator->Malloc(100));
        current = allocator.get();
        advance(round * 2 - 1);
        EXPECT_TRUE(allocator->Validate());
        void* const block = allocator->Malloc(64);
        EXPECT_NE(block, nullptr);
        allocator->Free(block);
        // In the first round the worker is still alive here, waiting for stage 3, with the chunks
        // it freed in its cache.
        allocator.reset();
    }
    worker.join();
    EXPECT_TRUE(intact);
}

} // namespace
