#include "family/persist/QVPersistCacheStrategyGenerational.h"

#include <vector>

#include <gtest/gtest.h>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceBase.h"
#include "resdb/VXPersistResourceKeyFilter.h"

namespace {

// A stand-in resource that tells when it is destroyed.
class StandIn : public cVXPersistResource {
public:
    explicit StandIn(int* destroyed) : mDestroyed(destroyed) {}
    ~StandIn() override { ++*mDestroyed; }

private:
    int* mDestroyed;
};

class GenerationalCache : public ::testing::Test {
protected:
    GenerationalCache() : mCache(new cQVPersistCacheStrategyGenerational()) {}
    ~GenerationalCache() override { mCache->Shutdown(); }

    // Caches a new stand-in that only the cache holds.
    void CacheUnheld(const cVXPersistResourceKey& key) {
        // The local reference ends with this function, which leaves the cache's own as the only
        // one.
        cKJAutoRefCount<cIVXPersistResource> resource(new StandIn(&mDestroyed));
        ASSERT_TRUE(mCache->CacheResource(key, resource));
    }

    // Declared before mCache and therefore destroyed after it: resources that the cache drops at
    // the end still write to this counter.
    int mDestroyed = 0;
    cKJAutoRefCount<cQVPersistCacheStrategyGenerational> mCache;
};

TEST_F(GenerationalCache, UnheldResourceGoesOnTheThirdPass) {
    const cVXPersistResourceKey key(1, 2, 3);
    CacheUnheld(key);
    // First pass: the mark is cleared and the entry stamped; second: one pass old, not more than 1.
    EXPECT_FALSE(mCache->GarbageCollect(1, false, 100));
    EXPECT_FALSE(mCache->GarbageCollect(1, false, 100));
    EXPECT_TRUE(mCache->HasCachedResource(key));
    EXPECT_EQ(mDestroyed, 0);
    // Third pass: stamped on pass 1, the entry is now 3 - 1 = 2 passes old, which is more than 1.
    EXPECT_TRUE(mCache->GarbageCollect(1, false, 100));
    EXPECT_FALSE(mCache->HasCachedResource(key));
    EXPECT_EQ(mDestroyed, 1);
    EXPECT_EQ(mCache->GetEntryCount(), 0u);
}

TEST_F(GenerationalCache, NothingMovesUnderTheLimit) {
    mCache->SetResourceLimit(5);
    // Five entries at a limit of 5 do not exceed it, so ticks start no pass: the pass counter
    // stays put and nothing is promoted.
    for (uint32_t i = 0; i < 5; ++i) {
        CacheUnheld({7, 0, i});
    }
    const uint32_t pass = mCache->GetPassCounter();
    for (int tick = 0; tick < 40; ++tick) {
        EXPECT_FALSE(mCache->GarbageCollectTick(false));
    }
    EXPECT_EQ(mCache->GetPassCounter(), pass);
    EXPECT_EQ(mCache->GetEntryCount(), 5u);
    EXPECT_EQ(mCache->GetGeneration({7, 0, 0}), 0);
    // One more entry passes the limit: collection releases down to it and stops there.
    CacheUnheld({7, 0, 5});
    // One tick need not release anything, since an unheld entry must first age, so several are run
    // and their results ignored.
    for (int tick = 0; tick < 10; ++tick) {
        mCache->GarbageCollectTick(false);
    }
    EXPECT_EQ(mCache->GetEntryCount(), 5u);
    EXPECT_EQ(mDestroyed, 1);
}

TEST_F(GenerationalCache, HeldResourceIsNeverFreed) {
    const cVXPersistResourceKey key(1, 2, 3);
    cKJAutoRefCount<cIVXPersistResource> held(new StandIn(&mDestroyed));
    ASSERT_TRUE(mCache->CacheResource(key, held));
    for (int pass = 0; pass < 200; ++pass) {
        mCache->GarbageCollect(4, false, 100);
    }
    // Neither force nor the largest budget may release a resource that the test still holds.
    EXPECT_FALSE(mCache->ForceGarbageCollection());
    EXPECT_FALSE(mCache->GarbageCollect(4, true, 0xFFFFFFFF));
    EXPECT_TRUE(mCache->HasCachedResource(key));
    // It survived long enough to be promoted all the way.
    EXPECT_EQ(mCache->GetGeneration(key), 3);
    EXPECT_EQ(mDestroyed, 0);
    held = nullptr;
    // With the outside reference gone, a forced collection frees the entry at once, even from
    // generation 3.
    EXPECT_TRUE(mCache->ForceGarbageCollection());
    EXPECT_EQ(mDestroyed, 1);
}

// Records the generations each collection is asked for.
class RecordingCache : public cQVPersistCacheStrategyGenerational {
public:
    // The base class's tick calls this override, so the arguments it chose are noted before the
    // real collection runs.
    bool GarbageCollect(uint32_t generations, bool force, uint32_t budget) override {
        mCalls.push_back({generations, force, budget});
        return cQVPersistCacheStrategyGenerational::GarbageCollect(generations, force, budget);
    }
    struct tCall {
        uint32_t generations;
        bool force;
        uint32_t budget;
    };
    std::vector<tCall> mCalls;
};

TEST(GenerationalCacheTicks, LevelsSelectGenerations) {
    struct tBehaviorCase {
        uint32_t behavior;
        std::vector<uint32_t> generations;
    };
    // The generations argument is one more than the highest level due on that tick. With behaviour
    // 0 the second tick asks for 3 and the eighth for 4; with behaviour 2 the fourth asks for 2
    // and the sixteenth for 3. In both rows the last step comes after four steps of the level
    // below.
    const tBehaviorCase cases[] = {
        {0, {2, 3, 2, 3, 2, 3, 2, 4, 2, 3, 2, 3, 2, 3, 2, 4}},
        // Behaviour 2 steps level 1 every fourth tick.
        {2, {1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 2, 1, 1, 1, 3}},
    };
    for (const tBehaviorCase& c : cases) {
        SCOPED_TRACE(c.behavior);
        cKJAutoRefCount<RecordingCache> cache(new RecordingCache());
        cache->SetBehavior(c.behavior);
        for (size_t tick = 0; tick < c.generations.size(); ++tick) {
            cache->GarbageCollectTick(false);
        }
        ASSERT_EQ(cache->mCalls.size(), c.generations.size());
        for (size_t tick = 0; tick < c.generations.size(); ++tick) {
            EXPECT_EQ(cache->mCalls[tick].generations, c.generations[tick]) << "tick " << tick + 1;
            EXPECT_FALSE(cache->mCalls[tick].force);
            EXPECT_EQ(cache->mCalls[tick].budget, 100u);
        }
        cache->Shutdown();
    }
    // Force lifts the level to 1 but carries into no higher counter.
    cKJAutoRefCount<RecordingCache> cache(new RecordingCache());
    // Unforced, the first two ticks of behaviour 2 ask for 1 generation each; forced, both ask for
    // 2.
    cache->SetBehavior(2);
    cache->GarbageCollectTick(true);
    cache->GarbageCollectTick(true);
    EXPECT_EQ(cache->mCalls[0].generations, 2u);
    EXPECT_EQ(cache->mCalls[1].generations, 2u);
    cache->Shutdown();
}

TEST_F(GenerationalCache, LookUpsAndListings) {
    const cVXPersistResourceKey key(5, 6, 7, 8);
    cKJAutoRefCount<cIVXPersistResource> first(new StandIn(&mDestroyed));
    cKJAutoRefCount<cIVXPersistResource> second(new StandIn(&mDestroyed));
    ASSERT_TRUE(mCache->CacheResource(key, first));
    EXPECT_EQ(first->GetKey(), key);
    EXPECT_FALSE(mCache->CacheResource(key, second));
    cKJAutoRefCount<cIVXPersistResource> found;
    ASSERT_TRUE(mCache->GetResource(key, found.AsPPTypeParam()));
    EXPECT_EQ(static_cast<cIVXPersistResource*>(found), static_cast<cIVXPersistResource*>(first));
    // The second instance is part of the key.
    EXPECT_FALSE(mCache->HasCachedResource({5, 6, 7, 9}));
    CacheUnheld({9, 6, 1});
    cVXPersistResourceKeyList keys;
    EXPECT_EQ(mCache->GetCachedResourceListForType(&keys, 5), 1u);
    ASSERT_EQ(keys.size(), 1u);
    EXPECT_EQ(keys[0], key);
    // A null list is allowed and gives just the count, here of both types.
    EXPECT_EQ(mCache->GetCachedResourceList(nullptr, nullptr), 2u);
    // The cache held the sole reference, so uncaching destroys the resource; a second attempt
    // finds nothing.
    EXPECT_TRUE(mCache->UncacheResource({9, 6, 1}));
    EXPECT_FALSE(mCache->UncacheResource({9, 6, 1}));
    EXPECT_EQ(mDestroyed, 1);

    cKJAutoRefCount<cIVXPersistResourceKeyFilter> byType(new cVXPersistResourceKeyFilterByType(5));
    mCache->SetKeyFilter(byType);
    EXPECT_TRUE(mCache->CanCacheResource(key));
    EXPECT_FALSE(mCache->CanCacheResource({6, 0, 0}));
    EXPECT_EQ(mCache->GetKeyFilter(), static_cast<cIVXPersistResourceKeyFilter*>(byType));
}

TEST_F(GenerationalCache, ChangedKeyIsStillReleased) {
    CacheUnheld({1, 1, 1});
    CacheUnheld({1, 1, 2});
    cKJAutoRefCount<cIVXPersistResource> resource;
    ASSERT_TRUE(mCache->GetResource({1, 1, 1}, resource.AsPPTypeParam()));
    // Now the resource reports the other entry's key.
    resource->SetKey({1, 1, 2});
    resource = nullptr;
    // Releasing must go by the key an entry was stored under. Going by the resource's own key, {1,
    // 1, 2} would be looked up for both and the entry {1, 1, 1} would stay.
    EXPECT_TRUE(mCache->ForceGarbageCollection());
    EXPECT_EQ(mCache->GetEntryCount(), 0u);
    EXPECT_FALSE(mCache->HasCachedResource({1, 1, 1}));
    EXPECT_FALSE(mCache->HasCachedResource({1, 1, 2}));
    EXPECT_EQ(mDestroyed, 2);
}

TEST_F(GenerationalCache, BehaviourAndForcedCollection) {
    EXPECT_FALSE(mCache->ForceGarbageCollection());
    mCache->SetBehavior(1);
    // The value 3 leaves behaviour 1 in force: the 30-pass wait below still applies.
    mCache->SetBehavior(3);
    // Behaviour 1 keeps an unused entry for 30 passes.
    CacheUnheld({1, 0, 0});
    // Pass 1 stamps the entry; on pass 31 it is 30 passes old, not more than 30, and on pass 32 it
    // is 31 and goes.
    for (int pass = 0; pass < 31; ++pass) {
        EXPECT_FALSE(mCache->GarbageCollect(1, false, 100));
    }
    EXPECT_TRUE(mCache->GarbageCollect(1, false, 100));
    EXPECT_EQ(mDestroyed, 1);
}

TEST_F(GenerationalCache, BudgetRotatesThroughLongLists) {
    // 250 unheld entries and a budget of 100: each pass goes on where the last one stopped.
    for (uint32_t i = 0; i < 250; ++i) {
        CacheUnheld({2, 0, i});
    }
    // Passes 1 and 2 clear the marks of entries 0-99 and 100-199.
    EXPECT_FALSE(mCache->GarbageCollect(1, false, 100));
    EXPECT_FALSE(mCache->GarbageCollect(1, false, 100));
    // Pass 3 reaches 200-249 for the first time, then 0-49, which are old enough to go.
    EXPECT_TRUE(mCache->GarbageCollect(1, false, 100));
    // Entries 0-49 were stamped on pass 1 and are 2 passes old; 200-249 have just been stamped.
    // The pass spends 50 of its budget on each range, so 250 - 50 = 200 remain.
    EXPECT_EQ(mCache->GetEntryCount(), 200u);
    EXPECT_FALSE(mCache->HasCachedResource({2, 0, 0}));
    EXPECT_FALSE(mCache->HasCachedResource({2, 0, 49}));
    EXPECT_TRUE(mCache->HasCachedResource({2, 0, 50}));
    EXPECT_TRUE(mCache->HasCachedResource({2, 0, 249}));
    EXPECT_EQ(mDestroyed, 50);
}

TEST_F(GenerationalCache, IdleCollectsOnlyWhileActive) {
    CacheUnheld({3, 0, 0});
    mCache->SetGarbageCollectionActive(false);
    EXPECT_FALSE(mCache->IsGarbageCollectionActive());
    for (uint32_t idle = 0; idle < 10; ++idle) {
        EXPECT_TRUE(mCache->OnIdle(idle));
    }
    EXPECT_EQ(mCache->GetPassCounter(), 0u);
    mCache->SetGarbageCollectionActive(true);
    // Three idle calls give the three passes an unheld entry lasts.
    for (uint32_t idle = 0; idle < 3; ++idle) {
        mCache->OnIdle(idle);
    }
    EXPECT_FALSE(mCache->HasCachedResource({3, 0, 0}));
}

} // namespace
