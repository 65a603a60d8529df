/*
 * Checks that the containers take their memory from the allocator service registered with the
 * framework, and that they survive its shutdown and destruction. A counting service writes to a
 * ledger owned by the fixture, and the tests compare the ledger's figures before and after
 * container work. The service has to be registered and started before containers reach it; once it
 * is gone, a fallback serves them and also frees blocks the service had handed out. The death
 * tests cover failed allocation and destruction at process exit.
 */
#include "framework/KJContainers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/VXAllocatorServiceSTLAllocator.h"
#include "testing/VXFakeFrameWork.h"
#include "system/VXAllocatorService.h"

namespace {

// What a counting service saw; it outlives the service so that a test can read it afterwards.
struct Ledger {
    // Guards the set and the two counters while several threads allocate. The tests read them
    // without the lock, at points where no other thread is running.
    std::mutex mutex;
    // Blocks handed out and not yet returned, so an empty set means that nothing leaked.
    std::set<void*> live;
    int allocations = 0;
    int deallocations = 0;
    bool destroyed = false;
};

class cCountingAllocatorService : public cVXAllocatorService {
public:
    explicit cCountingAllocatorService(Ledger& ledger) : mLedger(ledger) {}
    ~cCountingAllocatorService() override { mLedger.destroyed = true; }

    void* Allocate(uint32_t size) override {
        void* block = cVXAllocatorService::Allocate(size);
        std::lock_guard<std::mutex> lock(mLedger.mutex);
        mLedger.live.insert(block);
        ++mLedger.allocations;
        return block;
    }
    void Deallocate(void* block) override {
        std::lock_guard<std::mutex> lock(mLedger.mutex);
        // The address leaves the set before the block is freed. In the opposite order, and without
        // the lock, another thread could receive the same address and have its new entry erased.
        mLedger.live.erase(block);
        ++mLedger.deallocations;
        cVXAllocatorService::Deallocate(block);
    }

private:
    Ledger& mLedger;
};

// A framework with a counting allocator service registered and started, as the application has it.
class KJContainers : public ::testing::Test {
protected:
    void SetUp() override {
        // The framework ends up owning the service: RemoveSystemService destroys it, and this raw
        // pointer dangles from then on.
        mService = new cCountingAllocatorService(mLedger);
        ASSERT_TRUE(mFramework.AddSystemService(mService));
        ASSERT_TRUE(mService->Init());
    }
    void TearDown() override {
        // A test may have removed the service already; the ledger is the only way to tell, as the
        // pointer itself cannot be checked.
        if (!mLedger.destroyed) {
            mService->Shutdown();
            mFramework.RemoveSystemService(mService);
        }
    }

    // Shuts the service down and lets the framework destroy it, as the framework's shutdown does.
    void StopService() {
        ASSERT_TRUE(mService->Shutdown());
        mFramework.RemoveSystemService(mService);
        ASSERT_TRUE(mLedger.destroyed);
    }

    // Declared before the framework and so destroyed after it, because a service that ends with
    // the framework still writes its destroyed flag here.
    Ledger mLedger;
    vx::testing::FakeFrameWork mFramework;
    cCountingAllocatorService* mService = nullptr;
};

TEST_F(KJContainers, EveryContainerAllocatesThroughTheRegisteredService) {
    EXPECT_EQ(cVXAllocatorServiceSTLAllocator<void>::AS(), static_cast<cIVXAllocatorService*>(mService));
    struct Case {
        const char* name;
        std::function<void()> use;
    };
    const Case kCases[] = {
        {"vector of floats", [] { ivector<float>(100, 1.5f).push_back(2.0f); }},
        {"vector of text pointers",
         [] {
             // Reserving 64 places outgrows the block for three elements, so a second block is
             // taken and the first is freed.
             ivector<const char*>{"a", "b", "c"}.reserve(64);
         }},
        {"list of strings",
         [] {
             ilist<ibasic_string<char>> texts;
             texts.emplace_back("a text long enough to leave the string's own small buffer");
             texts.emplace_back("b");
         }},
        {"map of numbers",
         [] {
             imap<uint32_t, float> weights;
             for (uint32_t key = 0; key < 20; ++key) {
                 weights[key] = static_cast<float>(key) / 2;
             }
         }},
        {"string",
         [] {
             ibasic_string<char> text("a text long enough to leave the string's own small buffer");
             text += text;
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        const int allocationsBefore = mLedger.allocations;
        const int deallocationsBefore = mLedger.deallocations;
        // Each case builds and destroys its container inside the call, so allocations and frees
        // must match by the time it returns.
        c.use();
        const int made = mLedger.allocations - allocationsBefore;
        EXPECT_GT(made, 0);
        EXPECT_EQ(mLedger.deallocations - deallocationsBefore, made);
        EXPECT_TRUE(mLedger.live.empty());
    }
}

TEST_F(KJContainers, ContainersBehaveAsTheStandardOnes) {
    ibasic_string<char> text("key");
    ibasic_string<char> joined = text + "/value";
    EXPECT_EQ(joined, "key/value");
    ivector<int> numbers{3, 1, 2};
    ivector<int> copy = numbers;
    copy.push_back(4);
    EXPECT_EQ(numbers.size(), 3u);
    EXPECT_EQ(copy.back(), 4);
    imap<uint32_t, float> weights{{2, 0.5f}};
    EXPECT_EQ(weights.at(2), 0.5f);
    // Parentheses select the count and value constructor, giving two nines; braces would give the
    // elements 2 and 9.
    ilist<int> items(2, 9);
    EXPECT_EQ(items.front(), 9);
}

TEST_F(KJContainers, ContainersOutliveTheServiceAndFreeThroughTheFallback) {
    // Held by pointer so that the test can destroy the containers at a chosen moment after the
    // service has ended.
    auto numbers = std::make_unique<ivector<int>>(1000, 7);
    auto texts = std::make_unique<ilist<ibasic_string<char>>>();
    texts->emplace_back("a text long enough to leave the string's own small buffer");
    const int allocations = mLedger.allocations;
    const int deallocations = mLedger.deallocations;
    // Blocks of the service must still be in use when it stops, or the frees below would prove
    // nothing.
    ASSERT_FALSE(mLedger.live.empty());

    StopService();
    EXPECT_NE(KJGetAllocatorService(), nullptr);

    // Growing frees the old block and takes a new one; then everything is freed. None of it may reach the
    // destroyed service (AddressSanitizer reports a call into it).
    numbers->resize(100000, 8);
    texts->emplace_back("another text long enough to leave the string's own small buffer");
    numbers.reset();
    texts.reset();
    EXPECT_EQ(mLedger.allocations, allocations);
    EXPECT_EQ(mLedger.deallocations, deallocations);
}

TEST_F(KJContainers, ServiceThatShutDownIsNoLongerFound) {
    ivector<int> numbers(10, 1);
    ASSERT_TRUE(mService->Shutdown());
    EXPECT_NE(KJGetAllocatorService(), static_cast<cIVXAllocatorService*>(mService));
    EXPECT_NE(cVXAllocatorServiceSTLAllocator<void>::AS(), static_cast<cIVXAllocatorService*>(mService));
    const int allocations = mLedger.allocations;
    // Growing from 10 to 1000 elements needs a new block; the unchanged count shows that the
    // fallback supplied it.
    numbers.resize(1000);
    EXPECT_EQ(mLedger.allocations, allocations);

    // Started again, it serves the containers again.
    ASSERT_TRUE(mService->Init());
    numbers.resize(100000);
    // Exactly one new block is taken from the service for 100000 elements. The block being
    // replaced came from the fallback and is freed while the service is current again.
    EXPECT_EQ(mLedger.allocations, allocations + 1);
}

TEST_F(KJContainers, ServiceRemovedWithoutShutdownIsNotCalledAfterItsEnd) {
    ivector<int> numbers(10, 1);
    // The service is destroyed without Shutdown, so the lookup has to forget it on this path too.
    mFramework.RemoveSystemService(mService);
    ASSERT_TRUE(mLedger.destroyed);
    numbers.resize(100000);
    numbers.clear();
    // Clearing keeps the capacity; this call is what asks for the last block to be given up.
    numbers.shrink_to_fit();
}

TEST_F(KJContainers, ThreadedContainersShareOneServiceFromTheFirstUse) {
    // Every thread may be the first to look the service up after a reset.
    cVXAllocatorServiceSTLAllocator<void>::sResetAS();
    // Threads only count mismatches here, and the main thread checks the total after joining them.
    std::atomic<int> foreign{0};
    std::vector<std::thread> threads;
    for (int thread = 0; thread < 4; ++thread) {
        threads.emplace_back([this, &foreign] {
            for (int round = 0; round < 200; ++round) {
                if (cVXAllocatorServiceSTLAllocator<void>::AS() !=
                    static_cast<cIVXAllocatorService*>(mService)) {
                    ++foreign;
                }
                ivector<int> numbers(64, round);
                // One element beyond the initial 64 normally forces a growth, so each round both
                // allocates and frees while the other threads do the same.
                numbers.push_back(round);
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(foreign.load(), 0);
}

class cExhaustedAllocatorService : public cVXAllocatorService {
public:
    void* Allocate(uint32_t) override { return nullptr; }
};

TEST(KJContainersDeathTest, FailedAllocationEndsTheProcess) {
    struct Case {
        const char* name;
        std::function<void()> use;
    };
    // The second case asks for 2^30 elements of 8 bytes, which is 2^33 bytes and does not fit the
    // 32-bit size that Allocate takes.
    const Case kCases[] = {
        {"heap exhausted", [] { ivector<int>(10, 1); }},
        {"size beyond 32 bits", [] { ivector<uint64_t>().reserve(uint64_t{1} << 30); }},
    };
    vx::testing::FakeFrameWork framework;
    // This holder keeps its own reference, so the service stays valid through the shutdown and
    // removal at the end.
    cKJAutoRefCount<cExhaustedAllocatorService> service(new cExhaustedAllocatorService());
    ASSERT_TRUE(framework.AddSystemService(service));
    ASSERT_TRUE(service->Init());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // The statement runs in a child process, so the parent survives and can go on to the next
        // case. The text is matched against the child's error output.
        EXPECT_DEATH(c.use(), "Out of memory");
    }
    service->Shutdown();
    framework.RemoveSystemService(service);
}

// Fills a container with static storage, made before the fallback allocator exists, and ends
// the process normally, so that the container's destructor runs among the exit-time destructors.
void FillStaticContainerAndExit() {
    static ivector<int> early;
    // This is the first allocation, made with no framework installed, so it brings the fallback
    // into being after the container.
    early.assign(100, 1);
    std::exit(0);
}

TEST(KJContainersDeathTest, StaticContainerMadeBeforeTheFallbackFreesSafelyAtExit) {
    // A fresh process, so that the container exists before anything has made the fallback service and
    // is therefore destroyed after it would have been.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(FillStaticContainerAndExit(), ::testing::ExitedWithCode(0), "");
}

} // namespace
