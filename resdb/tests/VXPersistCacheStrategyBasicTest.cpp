/*
 * Exercises a reference-counted resource cache through its public calls: caching, lookup,
 * filtering, idle and forced collection, flush and shutdown. The fixture owns a strategy that
 * counts its collection passes, and fake resources raise a shared counter when destroyed, so a
 * test can tell a dropped cache entry from a destroyed resource. Reference counts start at zero,
 * the cache adds one, and collection takes an entry when the cache's reference is the last one
 * left.
 */
#include "resdb/VXPersistCacheStrategyBasic.h"

#include <gtest/gtest.h>

#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceBase.h"
#include "resdb/VXPersistResourceKeyFilter.h"
#include "testing/VXRefBalance.h"

namespace {

using Key = cVXPersistResourceKey;

// A resource that counts its destruction and may hold a reference to another resource.
class cTrackedResource : public cVXPersistResource {
public:
    // The counter is borrowed and must outlive the resource. `held` keeps its reference for as
    // long as this resource lives, which is how one resource protects another from collection.
    explicit cTrackedResource(int* destroyed, cIVXPersistResource* held = nullptr)
        : mDestroyed(destroyed), mHeld(held) {}
    // Runs before mHeld is released, so a resource is counted ahead of the one it holds.
    ~cTrackedResource() override { ++*mDestroyed; }

private:
    int* mDestroyed;
    cKJAutoRefCount<cIVXPersistResource> mHeld;
};

// Counts the collection passes so the bound of a forced collection shows.
class cCountingStrategy : public cVXPersistCacheStrategyBasic {
public:
    // Relies on the idle and forced paths of the base class calling this method virtually;
    // otherwise the passes they run would not be counted.
    bool GarbageCollect() override {
        ++mPasses;
        return cVXPersistCacheStrategyBasic::GarbageCollect();
    }
    int mPasses = 0;
};

class VXPersistCacheStrategyBasic : public ::testing::Test {
protected:
    VXPersistCacheStrategyBasic() : mStrategy(new cCountingStrategy()) {}
    ~VXPersistCacheStrategyBasic() override {
        // One test drops the strategy itself, so it may be null here. Shutdown belongs in the
        // destructor body, while mDestroyed still exists, because the resources it destroys write
        // to that counter.
        if (mStrategy != nullptr) {
            mStrategy->Shutdown();
        }
    }

    // Caches a new resource that only the cache holds.
    void CacheNew(const Key& key) {
        // The new resource starts with no references, so the cache's own brings the count to 1 and
        // a collection may take it. A failed ASSERT leaves just this helper, not the calling test.
        ASSERT_TRUE(mStrategy->CacheResource(key, new cTrackedResource(&mDestroyed)));
    }

    // Caches a chain of `length` resources, each held by the cache and by the one before it.
    void CacheChain(int length) {
        cIVXPersistResource* next = nullptr;
        // Built from the tail, since the constructor needs the pointer to the next resource, which
        // stays valid because the cache already holds it. With length 3, resource 0 ends with a
        // count of 1 and resources 1 and 2 with a count of 2, so just the head can be collected at
        // first.
        for (int i = length - 1; i >= 0; --i) {
            cIVXPersistResource* resource = new cTrackedResource(&mDestroyed, next);
            ASSERT_TRUE(mStrategy->CacheResource(Key(1, 1, static_cast<uint32_t>(i)), resource));
            next = resource;
        }
    }

    cKJAutoRefCount<cCountingStrategy> mStrategy;
    int mDestroyed = 0;
};

TEST_F(VXPersistCacheStrategyBasic, IdleCollectsOnEvery129thCallWhileActive) {
    EXPECT_FALSE(mStrategy->IsGarbageCollectionActive());
    CacheNew(Key(1, 2, 3));
    // 1000 calls span seven intervals of 129 (903 calls), so a strategy that collected while
    // inactive would be caught.
    for (int call = 0; call < 1000; ++call) {
        EXPECT_TRUE(mStrategy->OnIdle(static_cast<uint32_t>(call)));
    }
    EXPECT_TRUE(mStrategy->HasCachedResource(Key(1, 2, 3))) << "collection starts inactive";

    mStrategy->SetGarbageCollectionActive(true);
    // The inactive calls above did not count, so the first round still collects on its 129th call.
    // The second round shows that the counter starts again after a collection.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        for (int call = 0; call < 128; ++call) {
            mStrategy->OnIdle(0);
        }
        EXPECT_TRUE(mStrategy->HasCachedResource(Key(1, 2, 3)));
        EXPECT_EQ(mDestroyed, round - 1);
        mStrategy->OnIdle(0);
        EXPECT_FALSE(mStrategy->HasCachedResource(Key(1, 2, 3)));
        EXPECT_EQ(mDestroyed, round);
        // Collection freed the key, so the next round has a fresh resource to collect. The one
        // cached after the last round is released by the fixture's Shutdown.
        CacheNew(Key(1, 2, 3));
    }
}

TEST_F(VXPersistCacheStrategyBasic, InactiveCollectionKeepsTheIdleCounter) {
    CacheNew(Key(1, 2, 3));
    mStrategy->SetGarbageCollectionActive(true);
    // 100 active calls leave the counter 29 short of a collection: 100 + 28 = 128 still keeps the
    // resource, and one more reaches 129. The 500 inactive calls in between neither advance nor
    // reset it.
    for (int call = 0; call < 100; ++call) {
        mStrategy->OnIdle(0);
    }
    mStrategy->SetGarbageCollectionActive(false);
    for (int call = 0; call < 500; ++call) {
        mStrategy->OnIdle(0);
    }
    EXPECT_TRUE(mStrategy->HasCachedResource(Key(1, 2, 3)));

    mStrategy->SetGarbageCollectionActive(true);
    for (int call = 0; call < 28; ++call) {
        mStrategy->OnIdle(0);
    }
    EXPECT_TRUE(mStrategy->HasCachedResource(Key(1, 2, 3)));
    mStrategy->OnIdle(0);
    EXPECT_FALSE(mStrategy->HasCachedResource(Key(1, 2, 3)));
    EXPECT_EQ(mStrategy->mPasses, 1);
}

TEST_F(VXPersistCacheStrategyBasic, ResourceHeldByACallerSurvivesUntilReleased) {
    cKJAutoRefCount<cIVXPersistResource> held(new cTrackedResource(&mDestroyed));
    ASSERT_TRUE(mStrategy->CacheResource(Key(4, 0, 1), held));
    EXPECT_EQ(held->GetRefCount(), 2u);
    mStrategy->SetGarbageCollectionActive(true);
    // Three full intervals, 387 calls, so idle collection passes over the resource three times.
    // The forced collection then returns false because it found nothing to take.
    for (int call = 0; call < 129 * 3; ++call) {
        mStrategy->OnIdle(0);
    }
    EXPECT_FALSE(mStrategy->ForceGarbageCollection());
    EXPECT_TRUE(mStrategy->HasCachedResource(Key(4, 0, 1)));

    // The raw pointer is taken before `held` is cleared. The cache's reference keeps it valid up
    // to the GarbageCollect call, after which it must not be used.
    cIVXPersistResource* cachedOnly = held;
    held = nullptr;
    EXPECT_EQ(cachedOnly->GetRefCount(), 1u) << "only the cache holds it";
    EXPECT_EQ(mDestroyed, 0);
    EXPECT_TRUE(mStrategy->GarbageCollect());
    EXPECT_EQ(mDestroyed, 1);
    EXPECT_FALSE(mStrategy->HasCachedResource(Key(4, 0, 1)));
}

TEST_F(VXPersistCacheStrategyBasic, ForcedCollectionRunsPassesWhileTheyCollectAtMostEight) {
    struct Case {
        const char* name;
        int chainLength;
        bool collected;
        int passes;
        int destroyed;
    };
    // A pass removes one link: releasing the head brings the next count down to 1, but that link
    // waits for another pass. Passes repeat until one collects nothing or eight have run. A chain
    // of 3 takes three collecting passes and an empty fourth, a chain of 8 stops at the limit
    // without an empty pass, and a chain of 12 leaves four links.
    const Case cases[] = {
        {"empty cache", 0, false, 1, 0},
        {"chain of 3", 3, true, 4, 3},
        {"chain of 8", 8, true, 8, 8},
        {"chain of 12", 12, true, 8, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays referenced by the test, so even the "empty cache" case has one entry, which no
        // pass may take.
        cKJAutoRefCount<cIVXPersistResource> held(new cTrackedResource(&mDestroyed));
        ASSERT_TRUE(mStrategy->CacheResource(Key(9, 9, 9), held));
        CacheChain(c.chainLength);
        // Reset after the setup, because the previous iteration's `held` and any links freed by
        // its flush were counted too.
        mDestroyed = 0;
        mStrategy->mPasses = 0;

        // The result tells whether any pass collected, not whether the last one did: the chain of
        // 3 ends on an empty pass and still returns true.
        EXPECT_EQ(mStrategy->ForceGarbageCollection(), c.collected);
        EXPECT_EQ(mStrategy->mPasses, c.passes);
        EXPECT_EQ(mDestroyed, c.destroyed);
        // The 1 is the entry kept alive by `held`; for the chain of 12 this gives 1 + 12 - 8 = 5.
        // A null list asks for the count alone.
        EXPECT_EQ(mStrategy->GetCachedResourceList(nullptr, nullptr),
                  static_cast<uint32_t>(1 + c.chainLength - c.destroyed));
        // Frees Key(9, 9, 9) and any links left over, since a key still in use would make the next
        // case's CacheResource call fail.
        mStrategy->FlushCache();
    }
}

TEST_F(VXPersistCacheStrategyBasic, SecondForcedCollectionFinishesALongChain) {
    CacheChain(12);
    EXPECT_TRUE(mStrategy->ForceGarbageCollection());
    EXPECT_EQ(mDestroyed, 8);
    // The limit of eight passes applies per call, so this one takes the remaining four links and
    // ends on an empty pass.
    EXPECT_TRUE(mStrategy->ForceGarbageCollection());
    EXPECT_EQ(mDestroyed, 12);
    EXPECT_EQ(mStrategy->GetCachedResourceList(nullptr, nullptr), 0u);
    EXPECT_FALSE(mStrategy->ForceGarbageCollection());
}

TEST_F(VXPersistCacheStrategyBasic, CachedKeyRefusesASecondResource) {
    cKJAutoRefCount<cIVXPersistResource> first(new cTrackedResource(&mDestroyed));
    cKJAutoRefCount<cIVXPersistResource> second(new cTrackedResource(&mDestroyed));
    ASSERT_TRUE(mStrategy->CacheResource(Key(1, 1, 1), first));
    EXPECT_FALSE(mStrategy->CacheResource(Key(1, 1, 1), second));
    EXPECT_FALSE(mStrategy->CacheResource(Key(1, 1, 2), nullptr));
    // A refused resource must not keep a reference from the attempt.
    EXPECT_EQ(second->GetRefCount(), 1u);

    cIVXPersistResource* found = nullptr;
    ASSERT_TRUE(mStrategy->GetResource(Key(1, 1, 1), &found));
    EXPECT_EQ(found, first);
    // `first`, the cache and `found` hold one reference each. GetResource leaves its reference to
    // the caller, so without the Release below the resource would never be destroyed.
    EXPECT_EQ(first->GetRefCount(), 3u);
    found->Release();

    // Starts non-null so that a failed lookup writing null to the out pointer would show.
    cIVXPersistResource* untouched = second;
    EXPECT_FALSE(mStrategy->GetResource(Key(1, 1, 2), &untouched));
    EXPECT_EQ(untouched, second);
}

TEST_F(VXPersistCacheStrategyBasic, CachingGivesTheResourceTheCacheKey) {
    cIVXPersistResource* resource = new cTrackedResource(&mDestroyed);
    // A different key set beforehand shows that caching overwrites all four parts.
    resource->SetKey(Key(7, 7, 7, 7));
    ASSERT_TRUE(mStrategy->CacheResource(Key(2, 3, 4, 5), resource));
    EXPECT_EQ(resource->GetKey(), Key(2, 3, 4, 5));
    cVXPersistResourceKeyList keys;
    EXPECT_EQ(mStrategy->GetCachedResourceList(&keys, nullptr), 1u);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], Key(2, 3, 4, 5));
}

TEST_F(VXPersistCacheStrategyBasic, KeyFilterDecidesCanCacheAndNarrowsListsButNotCaching) {
    cKJAutoRefCount<cIVXPersistResourceKeyFilter> onlyType5(new cVXPersistResourceKeyFilterByType(5));
    mStrategy->SetKeyFilter(onlyType5);
    EXPECT_EQ(mStrategy->GetKeyFilter(), onlyType5);
    EXPECT_TRUE(mStrategy->CanCacheResource(Key(5, 1, 1)));
    EXPECT_FALSE(mStrategy->CanCacheResource(Key(6, 1, 1)));

    // CacheResource does not consult the filter, so the type 6 resource goes in although
    // CanCacheResource just refused its key. A caller that wants the filter applied must ask
    // first.
    CacheNew(Key(5, 1, 1));
    CacheNew(Key(5, 2, 2));
    CacheNew(Key(6, 1, 1));
    EXPECT_TRUE(mStrategy->HasCachedResource(Key(6, 1, 1)));

    struct Case {
        const char* name;
        cIVXPersistResourceKeyFilter* filter;
        uint32_t count;
    };
    cKJAutoRefCount<cIVXPersistResourceKeyFilter> group1(new cVXPersistResourceKeyFilterByGroup(1));
    // A null filter leaves the strategy's own in force, giving the two type 5 keys. A filter
    // passed in is combined with it, so group 1 leaves Key(5, 1, 1) while Key(6, 1, 1) still fails
    // on its type.
    const Case cases[] = {
        {"strategy filter alone", nullptr, 2},
        {"and group 1", group1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cVXPersistResourceKeyList keys;
        EXPECT_EQ(mStrategy->GetCachedResourceList(&keys, c.filter), c.count);
        EXPECT_EQ(keys.size(), c.count);
        for (const Key& key : keys) {
            EXPECT_EQ(key.type, 5u);
        }
    }
    // Starts with one entry to tell appending from replacing: type 6 adds none, type 5 adds two
    // and makes the size 3. The return value counts the matches of that call, not the list.
    cVXPersistResourceKeyList keys{Key(0, 0, 0)};
    EXPECT_EQ(mStrategy->GetCachedResourceListForType(&keys, 6), 0u);
    EXPECT_EQ(keys.size(), 1u) << "the list is appended to";
    EXPECT_EQ(mStrategy->GetCachedResourceListForType(&keys, 5), 2u);
    EXPECT_EQ(keys.size(), 3u);

    mStrategy->SetKeyFilter(nullptr);
    EXPECT_TRUE(mStrategy->CanCacheResource(Key(6, 1, 1)));
    EXPECT_EQ(mStrategy->GetCachedResourceListForType(nullptr, 6), 1u);
}

TEST_F(VXPersistCacheStrategyBasic, KeyFilterReferencesBalance) {
    cKJAutoRefCount<cIVXPersistResourceKeyFilter> first(new cVXPersistResourceKeyFilter());
    cKJAutoRefCount<cIVXPersistResourceKeyFilter> second(new cVXPersistResourceKeyFilter());
    mStrategy->SetKeyFilter(first);
    EXPECT_EQ(vx::testing::CurrentRefs(first.operator->()), 2u);
    EXPECT_TRUE(vx::testing::RefsBalanced(first.operator->(), [&] { mStrategy->SetKeyFilter(first); }));
    mStrategy->SetKeyFilter(second);
    EXPECT_EQ(vx::testing::CurrentRefs(first.operator->()), 1u);
    EXPECT_EQ(vx::testing::CurrentRefs(second.operator->()), 2u);
    // Drops the last reference without a Shutdown call, so the filter must be released by the
    // destructor alone.
    mStrategy = nullptr;
    EXPECT_EQ(vx::testing::CurrentRefs(second.operator->()), 1u) << "destruction releases the filter";
}

TEST_F(VXPersistCacheStrategyBasic, UncacheFlushAndShutdownReleaseTheCacheReferences) {
    cKJAutoRefCount<cIVXPersistResource> held(new cTrackedResource(&mDestroyed));
    ASSERT_TRUE(mStrategy->CacheResource(Key(1, 0, 1), held));
    EXPECT_TRUE(mStrategy->UncacheResource(Key(1, 0, 1)));
    EXPECT_FALSE(mStrategy->UncacheResource(Key(1, 0, 1)));
    EXPECT_FALSE(mStrategy->HasCachedResource(Key(1, 0, 1)));
    EXPECT_EQ(held->GetRefCount(), 1u);

    CacheNew(Key(1, 0, 2));
    CacheNew(Key(1, 0, 3));
    mStrategy->FlushCache();
    EXPECT_EQ(mDestroyed, 2);
    CacheNew(Key(1, 0, 4));
    // Caching still works after a flush, so there is one more resource to release here. The
    // fixture calls Shutdown again later, so a repeated call must be accepted.
    mStrategy->Shutdown();
    EXPECT_EQ(mDestroyed, 3);
    EXPECT_EQ(mStrategy->GetCachedResourceList(nullptr, nullptr), 0u);
}

// Destroying this resource uncaches another key, as a resource that unregisters a companion would.
class cUncachingResource : public cVXPersistResource {
public:
    cUncachingResource(cIVXPersistCacheStrategy* strategy, const Key& other)
        : mStrategy(strategy), mOther(other) {}
    ~cUncachingResource() override { mStrategy->UncacheResource(mOther); }

private:
    // Not a counted reference: the strategy holds this resource, and a reference back would form a
    // cycle. The strategy must therefore outlive it.
    cIVXPersistCacheStrategy* mStrategy;
    Key mOther;
};

TEST_F(VXPersistCacheStrategyBasic, DestructorsThatReachTheCacheDuringCollectionOrFlushAreSafe) {
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "collection" : "flush");
        // 7 and 16 share no factor, so the links form one ring through all the keys: 0, 7, 14, 5
        // and on until 9 leads back to 0. Targets lie both later and earlier in key order, and
        // removing one entry can set off the removal of the next while the cache is still busy.
        for (uint32_t i = 0; i < 16; ++i) {
            ASSERT_TRUE(mStrategy->CacheResource(Key(1, 0, i),
                                                 new cUncachingResource(mStrategy, Key(1, 0, (i + 7) % 16))));
        }
        if (round == 0) {
            // One forced call is limited to eight passes, so it is repeated until a call collects
            // nothing.
            while (mStrategy->ForceGarbageCollection()) {
            }
        } else {
            mStrategy->FlushCache();
        }
        EXPECT_EQ(mStrategy->GetCachedResourceList(nullptr, nullptr), 0u);
    }
}

// Has its own suite name because googletest does not allow TEST and TEST_F in the same suite.
TEST(VXPersistCacheStrategyBasicRefs, AnswersItsInterfaceAndDiesOnLastRelease) {
    auto* strategy = new cVXPersistCacheStrategyBasic();
    void* out = nullptr;
    EXPECT_FALSE(strategy->QueryInterface(0x12345678, &out));
    EXPECT_EQ(out, nullptr);
    // Each successful query adds a reference to an object that started at zero. `out` may be
    // overwritten because both references are given back below, taking the count from 2 to 1 to 0.
    ASSERT_TRUE(strategy->QueryInterface(cIVXPersistCacheStrategy::kIID, &out));
    EXPECT_EQ(out, static_cast<cIVXPersistCacheStrategy*>(strategy));
    ASSERT_TRUE(strategy->QueryInterface(cIVXUnknown::kIID, &out));
    EXPECT_EQ(strategy->Release(), 1u);
    EXPECT_EQ(strategy->Release(), 0u);
}

} // namespace
