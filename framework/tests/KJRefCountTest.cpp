#include "framework/KJRefCount.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

namespace {

template <typename Base> class Counted : public Base {
public:
    explicit Counted(int* destroyed) : mDestroyed(destroyed) {}
    ~Counted() override { ++*mDestroyed; }

private:
    int* mDestroyed;
};

} // namespace

TEST(cKJRefCount, ReleaseDestroysWhenItFindsCountBelowTwo) {
    struct Case {
        const char* name;
        int addRefs;
        uint32_t released;
        bool destroyed;
    };
    const Case kCases[] = {
        {"never referenced", 0, 0, true},
        {"last reference", 1, 0, true},
        {"two references", 2, 1, false},
        {"three references", 3, 2, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        int destroyed = 0;
        auto* object = new Counted<cKJRefCount>(&destroyed);
        for (int i = 0; i < c.addRefs; ++i) {
            object->AddRef();
        }
        EXPECT_EQ(object->Release(), c.released);
        EXPECT_EQ(destroyed, c.destroyed ? 1 : 0);
        if (!c.destroyed) {
            EXPECT_EQ(object->RefCount(), c.released);
            delete object;
        }
    }
}

TEST(cKJRefCount, RemoveRefLowersWithoutDestroying) {
    int destroyed = 0;
    auto* object = new Counted<cKJRefCount>(&destroyed);
    EXPECT_EQ(object->RemoveRef(), 0u);
    EXPECT_EQ(object->AddRef(), 1u);
    EXPECT_EQ(object->RemoveRef(), 0u);
    EXPECT_EQ(object->RemoveRef(), 0u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(cKJRefCountMT, ReleaseDestroysAtZeroAndWrapsFromZero) {
    int destroyed = 0;
    auto* object = new Counted<cKJRefCountMT>(&destroyed);
    // Nobody holds it yet: the release wraps the count and the object stays.
    EXPECT_EQ(object->Release(), 4294967295u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->AddRef(), 0u);
    EXPECT_EQ(object->AddRef(), 1u);
    EXPECT_EQ(object->AddRef(), 2u);
    EXPECT_EQ(object->Release(), 1u);
    EXPECT_EQ(destroyed, 0);
    EXPECT_EQ(object->Release(), 0u);
    EXPECT_EQ(destroyed, 1);
}

TEST(cKJRefCountMT, ThreadedSharedObjectIsDestroyedOnce) {
    constexpr int kThreads = 8;
    constexpr int kPairs = 2000;
    for (int round = 0; round < 20; ++round) {
        std::atomic<int> destroyed{0};
        struct Shared : cKJRefCountMT {
            explicit Shared(std::atomic<int>* count) : mCount(count) {}
            ~Shared() override { mCount->fetch_add(1); }
            std::atomic<int>* mCount;
        };
        auto* object = new Shared(&destroyed);
        for (int i = 0; i < kThreads; ++i) {
            object->AddRef();
        }
        std::atomic<int> ready{0};
        std::atomic<int> zeros{0};
        std::vector<std::thread> threads;
        for (int i = 0; i < kThreads; ++i) {
            threads.emplace_back([&] {
                ready.fetch_add(1);
                while (ready.load() < kThreads) {
                }
                for (int pair = 0; pair < kPairs; ++pair) {
                    object->AddRef();
                    object->Release();
                }
                if (object->Release() == 0) {
                    zeros.fetch_add(1);
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(destroyed.load(), 1);
        EXPECT_EQ(zeros.load(), 1);
    }
}
