/*
 * Checks the reference counting of cKJUnknown and cKJUnknownMT, then puts the second one under
 * threads. The typed tests run the same cases on both bases through a wrapper whose destructor
 * bumps a counter on the test's stack, so a destruction can still be seen once the object is gone.
 * The threaded tests share one heap object between eight threads. A new object starts at count
 * zero and has no owner until AddRef or a granted QueryInterface.
 */
#include "framework/KJUnknown.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

template <typename Base> class Counted : public Base {
public:
    explicit Counted(int* destroyed) : mDestroyed(destroyed) {}
    // The override compiles only while Base has a virtual destructor, which is also what lets a
    // Release written in Base reach this counter.
    ~Counted() override { ++*mDestroyed; }

private:
    int* mDestroyed;
};

template <typename Base> class UnknownBaseTest : public ::testing::Test {};
using UnknownBases = ::testing::Types<cKJUnknown, cKJUnknownMT>;
TYPED_TEST_SUITE(UnknownBaseTest, UnknownBases);

} // namespace

TYPED_TEST(UnknownBaseTest, ReleaseDestroysWhenItFindsCountBelowTwo) {
    int destroyed = 0;
    auto* fresh = new Counted<TypeParam>(&destroyed);
    // The count is still 0 here. Release treats 0 like 1, so an object nobody ever referenced can
    // be dropped with a single call.
    EXPECT_EQ(fresh->Release(), 0u);
    EXPECT_EQ(destroyed, 1);

    destroyed = 0;
    auto* held = new Counted<TypeParam>(&destroyed);
    held->AddRef();
    held->AddRef();
    held->AddRef();
    EXPECT_EQ(held->Release(), 2u);
    EXPECT_EQ(held->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(held->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TYPED_TEST(UnknownBaseTest, QueryInterfaceAnswersOnlyTheBaseId) {
    int destroyed = 0;
    auto* object = new Counted<TypeParam>(&destroyed);
    void* out = nullptr;
    EXPECT_TRUE(object->QueryInterface(cIVXUnknown::kIID, &out));
    EXPECT_EQ(out, static_cast<cIVXUnknown*>(object));
    // The granted answer already carries its reference.
    EXPECT_EQ(object->RefCount(), 1u);

    // Preset to a real address, so a refusal that wrote anything at all, even null, would show.
    void* untouched = &destroyed;
    EXPECT_FALSE(object->QueryInterface(2, &untouched));
    EXPECT_EQ(untouched, &destroyed);
    EXPECT_EQ(object->RefCount(), 1u);

    EXPECT_EQ(static_cast<cIVXUnknown*>(out)->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TYPED_TEST(UnknownBaseTest, RemoveRefNeverDestroys) {
    int destroyed = 0;
    auto* object = new Counted<TypeParam>(&destroyed);
    EXPECT_EQ(object->RemoveRef(), 0u);
    object->AddRef();
    object->AddRef();
    EXPECT_EQ(object->RemoveRef(), 1u);
    EXPECT_EQ(object->RemoveRef(), 0u);
    EXPECT_EQ(object->RemoveRef(), 0u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->RefCount(), 0u);
    // RemoveRef left the count at 0 with the object alive, so this Release is what frees it.
    object->Release();
    EXPECT_EQ(destroyed, 1);
}

namespace {

struct SharedObject : cKJUnknownMT {
    explicit SharedObject(std::atomic<int>* destroyed) : mDestroyed(destroyed) {}
    // Runs on whichever thread lets go last, hence the atomic counter.
    ~SharedObject() override { mDestroyed->fetch_add(1); }
    std::atomic<int>* mDestroyed;
};

// Runs `body(index)` on `threadCount` threads that start together.
template <typename Body> void RunTogether(int threadCount, Body body) {
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int index = 0; index < threadCount; ++index) {
        // The index is copied because the loop variable moves on while the thread starts; the rest
        // is captured by reference and stays valid until the joins below.
        threads.emplace_back([&, index] {
            ready.fetch_add(1);
            while (ready.load() < threadCount) {
            }
            body(index);
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
}

} // namespace

TEST(cKJUnknownMT, ThreadedLastReleasesDestroyOnce) {
    constexpr int kThreads = 8;
    for (int round = 0; round < 50; ++round) {
        std::atomic<int> destroyed{0};
        auto* object = new SharedObject(&destroyed);
        // One reference per thread, taken before any thread starts. Each AddRef/Release pair below
        // then moves a count that is at least 8, so no pair can destroy the object.
        for (int i = 0; i < kThreads; ++i) {
            object->AddRef();
        }
        std::vector<uint32_t> results(kThreads);
        std::atomic<int> churned{0};
        RunTogether(kThreads, [&](int index) {
            for (int pair = 0; pair < 500; ++pair) {
                object->AddRef();
                object->Release();
            }
            // The last references go together, once every thread is done with its pairs.
            churned.fetch_add(1);
            // Without this second gate a fast thread could give up its reference while others
            // still run pairs, and the final counts would no longer be 7 down to 0.
            while (churned.load() < kThreads) {
            }
            results[index] = object->Release();
        });
        EXPECT_EQ(destroyed.load(), 1);
        // Every release saw a count of its own: 7 down to 1, and the one that found 1 returned 0.
        std::sort(results.begin(), results.end());
        EXPECT_EQ(results, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5, 6, 7}));
    }
}

TEST(cKJUnknownMT, ThreadedRemoveRefStopsAtZero) {
    constexpr int kThreads = 8;
    std::atomic<int> destroyed{0};
    auto* object = new SharedObject(&destroyed);
    for (int round = 0; round < 200; ++round) {
        for (int i = 0; i < kThreads / 2; ++i) {
            object->AddRef();
        }
        // Twice as many removals as references: the count must stop at 0, never wrap.
        RunTogether(kThreads, [&](int) { object->RemoveRef(); });
        // Four removals find a reference and four find zero. A removal that subtracted from 0
        // would leave 4294967295 here. The next round reuses the object and counts on starting
        // from 0.
        ASSERT_EQ(object->RefCount(), 0u);
    }
    EXPECT_EQ(destroyed.load(), 0);
    object->Release();
    EXPECT_EQ(destroyed.load(), 1);
}
