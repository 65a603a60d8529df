/*
 * Checks the reference count, the interface queries and the key of the persistent resource base
 * class. A new resource starts with a count of 0, so the first AddRef or successful query gives it
 * its first owner, and the Release that brings the count back to 0 deletes it. The last test
 * repeats this from several threads at once.
 */
#include "resdb/VXPersistResourceBase.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "text/KJString.h"

namespace {

using Key = cVXPersistResourceKey;

// Reports its destruction through a counter outside the object, which can still be read once the
// resource is gone. The counter must outlive the resource.
class cCountedResource : public cVXPersistResource {
public:
    explicit cCountedResource(std::atomic<int>* destroyed) : mDestroyed(destroyed) {}
    ~cCountedResource() override { mDestroyed->fetch_add(1); }

private:
    std::atomic<int>* mDestroyed;
};

TEST(VXPersistResource, ReleaseOfTheLastReferenceDestroysAndReturnsZero) {
    std::atomic<int> destroyed{0};
    cIVXPersistResource* resource = new cCountedResource(&destroyed);
    EXPECT_EQ(resource->GetRefCount(), 0u);
    EXPECT_EQ(resource->AddRef(), 1u);
    EXPECT_EQ(resource->AddRef(), 2u);
    EXPECT_EQ(resource->Release(), 1u);
    EXPECT_EQ(resource->GetRefCount(), 1u);
    EXPECT_EQ(destroyed.load(), 0);
    EXPECT_EQ(resource->Release(), 0u);
    EXPECT_EQ(destroyed.load(), 1);
}

TEST(VXPersistResource, AnswersItsInterfaceAndTheBaseOnly) {
    std::atomic<int> destroyed{0};
    auto* resource = new cCountedResource(&destroyed);
    for (uint32_t iid : {cIVXPersistResource::kIID, cIVXUnknown::kIID}) {
        SCOPED_TRACE(iid);
        void* out = nullptr;
        ASSERT_TRUE(resource->QueryInterface(iid, &out));
        EXPECT_EQ(out, static_cast<cIVXPersistResource*>(resource));
    }
    void* untouched = &destroyed;
    EXPECT_FALSE(resource->QueryInterface(0xCA63D8E9, &untouched));
    EXPECT_EQ(untouched, &destroyed);
    // Each of the two successful queries added a reference and the failed one added none, so the
    // count goes from 2 to 1 and then to 0.
    EXPECT_EQ(resource->Release(), 1u);
    EXPECT_EQ(resource->Release(), 0u);
    EXPECT_EQ(destroyed.load(), 1);
}

TEST(VXPersistResource, KeyFieldsAreSetTogetherOrOneByOne) {
    std::atomic<int> destroyed{0};
    // This one lives on the stack, so it must never be released: the last Release would delete it.
    cCountedResource resource(&destroyed);
    EXPECT_EQ(resource.GetKey(), Key());
    EXPECT_TRUE(resource.SetKey(Key(1, 2, 3, 4)));
    EXPECT_EQ(resource.GetType(), 1u);
    EXPECT_EQ(resource.GetGroup(), 2u);
    EXPECT_EQ(resource.GetInstance(), 3u);
    EXPECT_TRUE(resource.SetType(10));
    EXPECT_TRUE(resource.SetGroup(20));
    EXPECT_TRUE(resource.SetInstance(30));
    EXPECT_EQ(resource.GetKey(), Key(10, 20, 30, 4)) << "the resource number goes only with the whole key";
    cKJString tag("kept");
    EXPECT_FALSE(resource.DebugInstanceTag(tag));
    EXPECT_FALSE(resource.DebugTypeTag(tag));
    EXPECT_EQ(tag, "kept");
}

TEST(VXPersistResourceMT, ThreadedReferencesFromSeveralThreadsDestroyOnce) {
    constexpr int kThreads = 8;
    constexpr int kPairs = 2000;
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> destroyed{0};
        cIVXPersistResource* resource = new cCountedResource(&destroyed);
        // One reference for each thread, taken before any of them starts. The main thread keeps
        // none, so it must not touch the resource after the threads begin.
        for (int i = 0; i < kThreads; ++i) {
            resource->AddRef();
        }
        std::atomic<int> ready{0};
        std::atomic<int> zeros{0};
        std::atomic<bool> countSeenBelowTwo{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&] {
                ready.fetch_add(1);
                // Spin until all the threads are running, so that their counting overlaps.
                while (ready.load() < kThreads) {
                }
                for (int pair = 0; pair < kPairs; ++pair) {
                    resource->AddRef();
                    // This thread holds its original reference and the one just added, so the
                    // count cannot be below 2, whatever the others do. It lies between 2 and 16.
                    if (resource->GetRefCount() < 2) {
                        countSeenBelowTwo = true;
                    }
                    resource->Release();
                }
                // Gives up the thread's original reference. Exactly one of the eight threads may
                // see 0, and that call destroys the resource.
                if (resource->Release() == 0) {
                    zeros.fetch_add(1);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_FALSE(countSeenBelowTwo.load());
        EXPECT_EQ(destroyed.load(), 1);
        EXPECT_EQ(zeros.load(), 1);
    }
}

} // namespace
