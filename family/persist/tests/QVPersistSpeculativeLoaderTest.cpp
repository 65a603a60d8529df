/*
 * Tests the speculative loader on a single thread. A request enters a queue sorted by priority,
 * worker steps read its record and move the item to a waiting or a done list, and a main-thread
 * tick turns done items into cached or privately pooled resources. The first tests drive the
 * queue, the merge rules and the pool directly with hand-built items. The fixture tests call the
 * physical layer's Tick themselves, so they can look at the lists between two steps. The scene
 * test writes a package first and runs in a child process, because it replaces process-wide
 * managers.
 */
#include "family/persist/QVPersistSpeculativeLoader.h"

#include <gtest/gtest.h>

#include <span>

#include "family/persist/tests/QVPersistLoaderTestSupport.h"
#include "framework/KJCOMDllDirector.h"
#include "framework/KJServiceGetters.h"
#include "resdb/VXPersistBinaryReader.h"
#include "resdb/VXResManCOMDirector.h"
#include "scenegraph/core/VXSGClassTable.h"
#include "scenegraph/core/VXSGResourceNodeClass.h"
#include "scenegraph/core/VXSGSceneGraphFactory.h"
#include "scenegraph/core/VXSGStringPool.h"
#include "scenegraph/geometry/VXSGGeometryClasses.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/VXSGShapeRefNodeClass.h"
#include "scenegraph/materials/VXSGMaterialDefinition.h"
#include "scenegraph/materials/VXSGMaterialManagerClass.h"
#include "scenegraph/materials/VXSGMaterialsClasses.h"
#include "scenegraph/util/KJSceneGraphManagers.h"
#include "scenegraph/util/KJSceneGraphNames.h"
#include "testing/VXChildProcess.h"
#include "testing/VXTestEffects.h"
#include "testing/VXTextureHintWorld.h"

using namespace nQVLoaderTest;

namespace {

using tItem = cQVPersistSpeculativeLoaderItem;

// Flattens the queue to instance numbers in serving order, so one vector comparison checks the
// order and also shows a lost or doubled entry.
std::vector<uint32_t> Instances(const cQVPersistSpeculativeLoaderQueue& queue) {
    std::vector<uint32_t> instances;
    for (const tItem& item : queue.Items()) {
        instances.push_back(item.key.instance);
    }
    return instances;
}

// The keys differ in the instance alone, so the instance is enough to identify a request in the
// queue tests.
tItem Request(uint32_t instance, uint32_t priority) {
    tItem item;
    item.key = cVXPersistResourceKey(1, 2, instance, 0);
    item.priority = priority;
    return item;
}

class SpeculativeLoader : public LoaderFixture {
protected:
    // Prepares the loader without calling Init, so the tests take the worker's steps themselves
    // through RunWorker or Tick.
    void SetUp() override {
        LoaderFixture::SetUp();
        mLoader->Prepare();
    }
    // The worker's steps, run here on the test's thread.
    void RunWorker(uint32_t now, int steps = 20) {
        // Every step gets the same time, so lifetimes are judged against one fixed moment. Steps
        // left over after the queue has run empty do not change the counts the tests check.
        for (int i = 0; i < steps; ++i) {
            mLoader->Physical().Tick(now);
        }
    }
    cQVPersistSpeculativeLoaderPhysicalLayer& Physical() { return mLoader->Physical(); }
    // The counter accumulates over a test, so callers take its value before an action and expect
    // that value plus one afterwards.
    uint32_t Misses() {
        uint32_t hits = 0, misses = 0, late = 0, unrequested = 0;
        mLoader->GetPerformanceCounters(hits, misses, late, unrequested);
        return misses;
    }
};

} // namespace

TEST(SpeculativeLoaderQueue, InsertionOrderAndMergesOfQueuedRequests) {
    cQVPersistSpeculativeLoaderQueue queue;
    // Smaller priorities first; of equal priorities the later request is served first.
    for (auto [instance, priority] : {std::pair{1u, 5u}, {2u, 5u}, {3u, 1u}, {4u, 9u}, {5u, 5u}}) {
        queue.RequestPreload(Request(instance, priority));
    }
    // Requests 1 and 2 share priority 5, so 2 goes ahead of 1; 3 with priority 1 goes to the front
    // and 4 with priority 9 to the end; 5 then goes ahead of 2.
    EXPECT_EQ(Instances(queue), (std::vector<uint32_t>{3, 5, 2, 1, 4}));

    // A larger value than the queued one merges into it: the entry keeps its place and priority.
    tItem later = Request(3, 7);
    // A time that differs from the queued entry's makes it visible that the merge takes over the
    // newer request time.
    later.requestTime = 500;
    queue.RequestPreload(later);
    EXPECT_EQ(Instances(queue), (std::vector<uint32_t>{3, 5, 2, 1, 4}));
    // The entry stays at priority 1 although 7 was asked for: a weaker repeat renews the age of a
    // request but does not demote it.
    EXPECT_EQ(queue.Find(later.key)->priority, 1u);
    EXPECT_EQ(queue.Find(later.key)->requestTime, 500u);

    // A smaller or equal value is inserted anew ahead of its priority; the old entry goes.
    queue.RequestPreload(Request(4, 5));
    // Request 4 was queued with 9 and now asks for 5, so it moves ahead of 5, 2 and 1, which have
    // that same priority, but stays behind 3 with its 1.
    EXPECT_EQ(Instances(queue), (std::vector<uint32_t>{3, 4, 5, 2, 1}));
    queue.RequestPreload(Request(1, 1));
    // Equal priorities count as well: request 1 now ties with 3 at priority 1 and goes ahead of
    // it.
    EXPECT_EQ(Instances(queue), (std::vector<uint32_t>{1, 3, 4, 5, 2}));
    EXPECT_TRUE(queue.IsPreloading(later.key));
    EXPECT_TRUE(queue.AbortPreload(later.key));
    // The first abort removed the entry, so the second finds nothing and reports false.
    EXPECT_FALSE(queue.AbortPreload(later.key));
}

TEST(SpeculativeLoaderQueue, MergeRulesOfQueuedAndLoadedItems) {
    // A row holds the lifetime of the existing item, that of the new request, and the results
    // expected from MergeQueued and MergeLoaded.
    struct Case {
        uint32_t oldLifetime, newLifetime, queuedLifetime, loadedLifetime;
    };
    // 0 means unlimited: a new 0 always wins; an old 0 stays 0 in the queue, is replaced once loaded.
    const Case cases[] = {
        {0, 0, 0, 0}, {0, 300, 0, 300}, {300, 0, 0, 0}, {300, 200, 300, 300}, {200, 300, 300, 300}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.oldLifetime << " " << c.newLifetime);
        tItem existing = Request(1, 4);
        // Both lifetimes get the same value, so each row checks that the two fields follow one
        // rule.
        existing.lifetime = existing.handOverLifetime = c.oldLifetime;
        existing.isPrivate = true;
        tItem request = Request(1, 2);
        request.lifetime = request.handOverLifetime = c.newLifetime;
        request.requestTime = 77;
        // Each merge works on its own copy, so the queued result cannot influence the loaded one.
        tItem queued = existing;
        cQVPersistSpeculativeLoaderQueue::MergeQueued(queued, request);
        // Of two limited lifetimes the longer wins whichever side holds it: 300 and 200 give 300
        // in both orders. Zero is no ordinary minimum here, so a plain maximum would break the
        // first rows of the table.
        EXPECT_EQ(queued.lifetime, c.queuedLifetime);
        EXPECT_EQ(queued.handOverLifetime, c.queuedLifetime);
        // MergeQueued leaves the priority at 4 although the request brings 2. In the queue, a
        // smaller value takes effect by inserting the entry anew.
        EXPECT_EQ(queued.priority, 4u);
        EXPECT_EQ(queued.requestTime, 77u);
        tItem loaded = existing;
        cQVPersistSpeculativeLoaderQueue::MergeLoaded(loaded, request);
        EXPECT_EQ(loaded.lifetime, c.loadedLifetime);
        EXPECT_EQ(loaded.handOverLifetime, c.loadedLifetime);
        // A loaded item has no place in the request queue to protect, and MergeLoaded takes over
        // the request's 2.
        EXPECT_EQ(loaded.priority, 2u);
        EXPECT_EQ(loaded.requestTime, 77u);
        // The existing item was private and the request is not; one request that is not private is
        // enough to make the resource shared.
        EXPECT_FALSE(loaded.isPrivate);
    }
    // Private only when both are; follow when either does; a following merge takes the new parent.
    tItem existing = Request(1, 4);
    existing.isPrivate = true;
    tItem request = Request(1, 9);
    request.isPrivate = true;
    request.follow = true;
    request.parentKey = cVXPersistResourceKey(5, 6, 7, 0);
    cQVPersistSpeculativeLoaderQueue::MergeQueued(existing, request);
    EXPECT_TRUE(existing.isPrivate);
    EXPECT_TRUE(existing.follow);
    EXPECT_EQ(existing.parentKey, request.parentKey);
    request.isPrivate = false;
    // The request still follows but now carries a default-constructed parent key. Such a key must
    // not erase the parent recorded by the earlier merge.
    request.parentKey = cVXPersistResourceKey();
    cQVPersistSpeculativeLoaderQueue::MergeQueued(existing, request);
    EXPECT_FALSE(existing.isPrivate);
    EXPECT_EQ(existing.parentKey, cVXPersistResourceKey(5, 6, 7, 0));
}

TEST(SpeculativeLoaderQueue, LifetimesAreIntervalsOfAWrappingClock) {
    // The field order is not the argument order of QVPersistLifetimeOver, which takes the current
    // time first.
    struct Case {
        uint32_t requested, now, lifetime;
        bool over;
    };
    // The end is inclusive: at an age of 999 a lifetime of 1000 still runs, at 1000 it is over.
    // Across the wrap the age is the unsigned difference: 0x100 up to zero plus 0x2E7 is 0x3E7, or
    // 999, and one more makes 1000. A lifetime of 0 does not end.
    const Case cases[] = {
        {1000, 1999, 1000, false},
        {1000, 2000, 1000, true},
        {5, 5000000, 0, false},
        // Across the wrap of the 32-bit millisecond count.
        {0xFFFFFF00u, 0x000002E7u, 1000, false},
        {0xFFFFFF00u, 0x000002E8u, 1000, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(QVPersistLifetimeOver(c.now, c.requested, c.lifetime), c.over)
            << c.requested << " " << c.now;
    }
    cQVPersistSpeculativeLoaderPool pool;
    tItem kept = Request(1, 0);
    kept.requestTime = 0xFFFFFF00u;
    kept.lifetime = 1000;
    tItem gone = Request(2, 0);
    gone.requestTime = 0xFFFFF000u;
    gone.lifetime = 1000;
    pool.RecordUnknown(kept);
    pool.RecordUnknown(gone);
    // At time 0x100 the first item is 0x200, or 512, milliseconds old and stays; the second is
    // 0x1100, or 4352, and goes. Both request times are numerically larger than the current time,
    // so comparing the values instead of their difference would give wrong ages.
    pool.PerformRetention(0x00000100u);
    EXPECT_TRUE(pool.Exists(kept.key));
    EXPECT_FALSE(pool.Exists(gone.key));
}

TEST_F(SpeculativeLoader, WorkerDropsItemsWhoseLifetimeEndedWhileQueued) {
    // Requested at 1000 with a lifetime of 1000, the item ends at 2000. A worker step at 2000
    // drops it without a result, and one at 1999 still loads it.
    tItem early = Item(Key(kSample, 0x101), 0, 1000);
    early.lifetime = 1000;
    ASSERT_TRUE(Physical().RequestPreload(early));
    RunWorker(2000);
    EXPECT_EQ(Physical().DoneCount(), 0u);
    EXPECT_FALSE(mLoader->IsPreloading(early.key));

    ASSERT_TRUE(Physical().RequestPreload(early));
    RunWorker(1999);
    EXPECT_EQ(Physical().DoneCount(), 1u);
    // With the queue empty the worker has nothing to wake up for, so the signal must be off.
    EXPECT_FALSE(Physical().IsSignalled());

    // Handed over only within the hand-over lifetime; later it is a miss.
    tItem handOver = Item(Key(kSample, 0x102), 0, 1000);
    handOver.handOverLifetime = 50;
    ASSERT_TRUE(Physical().RequestPreload(handOver));
    RunWorker(1000);
    tItem out;
    const uint32_t before = Misses();
    // Done items come out in the order they were loaded, so the item for 0x101 is handed out
    // before the one for 0x102.
    ASSERT_TRUE(Physical().GetPreloadedItem(1010, out));
    EXPECT_EQ(out.key, early.key);
    out = tItem();
    // At 1050 the second item is exactly 50 milliseconds old, which ends its hand-over lifetime of
    // 50. The call fails and counts one miss, even though the record had been loaded.
    EXPECT_FALSE(Physical().GetPreloadedItem(1050, out));
    EXPECT_EQ(Misses(), before + 1);
}

TEST_F(SpeculativeLoader, ARequestForADoneItemMergesIntoIt) {
    const cVXPersistResourceKey key = Key(kSample, 0x101);
    // The arguments after the key are the private flag, the follow flag, the priority and two
    // lifetimes, the hand-over lifetime last.
    EXPECT_TRUE(mLoader->RequestPreload(key, true, false, 8, 0, 400));
    RunWorker(QVPersistMonotonicMilliseconds());
    ASSERT_EQ(Physical().DoneCount(), 1u);
    // The merge goes into the done item, so nothing is queued. It clears the private flag, and the
    // new hand-over lifetime of 0 replaces the 400.
    EXPECT_TRUE(mLoader->RequestPreload(key, false, false, 3, 0, 0));
    EXPECT_EQ(Physical().RequestCount(), 0u);
    EXPECT_EQ(Physical().DoneCount(), 1u);
    EXPECT_TRUE(mLoader->IsPreloading(key));
    mLoader->TickAt(QVPersistMonotonicMilliseconds(), 100);
    // No longer private: the resource went into the cache, and with no hand-over lifetime not into the pool.
    EXPECT_TRUE(mManager->HasRegisteredResource(key));
    // The logical layer knows nothing of the key any more, but the loader's own IsPreloaded also
    // counts resources in the manager's cache.
    EXPECT_FALSE(mLoader->Logical().IsPreloaded(key));
    EXPECT_TRUE(mLoader->IsPreloaded(key));
    // A cached key is not queued again.
    EXPECT_TRUE(mLoader->RequestPreload(key, false, false, 0, 0, 0));
    EXPECT_EQ(Physical().RequestCount(), 0u);
    EXPECT_FALSE(mLoader->IsPreloading(key));
}

TEST_F(SpeculativeLoader, PrivateResourceIsHandedOutOnceThenReadSynchronously) {
    const cVXPersistResourceKey key = Key(kSample, 0x102);
    ASSERT_TRUE(mLoader->RequestPreload(key, true, false, 0, 0, 0));
    RunWorker(QVPersistMonotonicMilliseconds());
    mLoader->TickAt(QVPersistMonotonicMilliseconds(), 100);
    // A private resource stays out of the manager's cache, where other callers would share it; it
    // waits in the loader's pool.
    EXPECT_FALSE(mManager->HasRegisteredResource(key));
    EXPECT_TRUE(mLoader->IsPreloaded(key));
    // A second request merges into the pooled item.
    EXPECT_TRUE(mLoader->RequestPreload(key, true, false, 0, 0, 0));
    EXPECT_EQ(Physical().RequestCount(), 0u);

    cKJAutoRefCount<cIVXPersistResource> first;
    bool found = false;
    ASSERT_TRUE(mLoader->GetPrivateResource(key, cIVXPersistResource::kIID, first.AsPPVoidParam(), 0, nullptr,
                                            &found));
    EXPECT_TRUE(found);
    // The expected bytes are the instance 0x102 as a little-endian 32-bit number.
    EXPECT_EQ(static_cast<cBytesResource*>(static_cast<cIVXPersistResource*>(first))->mBytes,
              (std::vector<uint8_t>{0x02, 0x01, 0, 0}));
    cKJAutoRefCount<cIVXPersistResource> second;
    ASSERT_TRUE(mLoader->GetPrivateResource(key, cIVXPersistResource::kIID, second.AsPPVoidParam(), 0,
                                            nullptr, &found));
    // The first call took the pooled resource away. The second still succeeds, but by reading the
    // record anew, which is why found is false and the two pointers differ.
    EXPECT_FALSE(found);
    EXPECT_NE(first, second);
    // A request still queued when the resource is asked for is a late request.
    ASSERT_TRUE(mLoader->RequestPreload(Key(kSample, 0x103), true, false, 0, 0, 0));
    cKJAutoRefCount<cIVXPersistResource> third;
    ASSERT_TRUE(mLoader->GetPrivateResource(Key(kSample, 0x103), cIVXPersistResource::kIID,
                                            third.AsPPVoidParam(), 0, nullptr, &found));
    // The synchronous read also takes the request off the queue; otherwise the worker would load
    // the same record a second time.
    EXPECT_FALSE(mLoader->IsPreloading(Key(kSample, 0x103)));
    uint32_t hits = 0, misses = 0, late = 0, unrequested = 0;
    mLoader->GetPerformanceCounters(hits, misses, late, unrequested);
    // The first call is the hit, the second is the unrequested read because its pooled item was
    // already gone, and the third is the late one.
    EXPECT_EQ(hits, 1u);
    EXPECT_EQ(late, 1u);
    EXPECT_EQ(unrequested, 1u);
}

TEST_F(SpeculativeLoader, AThreeReferenceRecordQueuesItsChildrenAndWaitsForTheLastQueued) {
    const cVXPersistResourceKey parent = Key(kSample, 0x100);
    ASSERT_TRUE(mLoader->RequestPreload(parent, false, true, 4, 0, 0));
    const uint32_t now = QVPersistMonotonicMilliseconds();
    // Exactly one step: the parent is read, its three references are queued, and the parent is
    // held back on the waiting list.
    Physical().Tick(now);
    EXPECT_EQ(Physical().WaitingCount(), 1u);
    // The child queued last is served first.
    std::list<cVXPersistResourceKey> keys = Physical().RequestKeys();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys.front(), Key(kSample, 0x103));
    EXPECT_EQ(keys.back(), Key(kSample, 0x101));
    // Three children are still queued, so the signal has to stay on or a worker would go to sleep
    // with work left.
    EXPECT_TRUE(Physical().IsSignalled());
    Physical().Tick(now);
    EXPECT_EQ(Physical().WaitingCount(), 0u);
    // The second step loads 0x103, and that releases the parent: two items are done while 0x101
    // and 0x102 are still queued. The parent waits for the child queued last, not for all three.
    EXPECT_EQ(Physical().DoneCount(), 2u);
    RunWorker(now);
    // The remaining steps load 0x102 and 0x101, which makes four done items with the parent and
    // 0x103.
    EXPECT_EQ(Physical().DoneCount(), 4u);
    EXPECT_FALSE(Physical().IsSignalled());
    mLoader->TickAt(now, 100);
    for (uint32_t instance : {0x100u, 0x101u, 0x102u, 0x103u}) {
        EXPECT_TRUE(mManager->HasRegisteredResource(Key(kSample, instance))) << instance;
    }
}

TEST_F(SpeculativeLoader, AChildThatNoSegmentHoldsStillReleasesItsParent) {
    // A record whose table names one reference of a key no segment holds.
    std::vector<uint8_t> table = {0x01, 0, 0, 0, 0, 0, 0, 0, 0x99, 0, 0, 0, 0x47, 0x4D, 0x41, 0x44};
    ASSERT_TRUE(mPackage->WriteRecord(Key(kSample, 0x200), table.data(), uint32_t(table.size())));
    ASSERT_TRUE(mLoader->RequestPreload(Key(kSample, 0x200), false, true, 0, 0, 0));
    RunWorker(QVPersistMonotonicMilliseconds());
    // The read of the child fails, and the failure has to end the wait too; otherwise the parent
    // would stay on the waiting list for good.
    EXPECT_EQ(Physical().WaitingCount(), 0u);
    // The one done item is the parent; the child that was not found leaves no item behind.
    ASSERT_EQ(Physical().DoneCount(), 1u);
    EXPECT_FALSE(mLoader->IsPreloading(cVXPersistResourceKey(0x44414D47, kGroup, 0x99, 0)));
}

TEST_F(SpeculativeLoader, LeafRecordsAreReadRawAndDecompressedOnTheMainThread) {
    // Checks the premise first: if these records were not compressed, a raw read could not be told
    // from a normal one. Types and instances go together as texture 1, mesh 2 and mips 3.
    for (uint32_t type : {kTexture, kMesh, kMips}) {
        EXPECT_TRUE(mPackage->GetRecordCompressed(Key(type, type == kTexture ? 1 : type == kMesh ? 2 : 3)));
    }
    // Read raw even when the request follows references.
    ASSERT_TRUE(mLoader->RequestPreload(Key(kTexture, 1), false, true, 0, 0, 0));
    ASSERT_TRUE(mLoader->RequestPreload(Key(kMesh, 2), false, false, 0, 0, 0));
    RunWorker(QVPersistMonotonicMilliseconds());
    // The texture was requested with the follow flag, yet it goes straight to the done list,
    // because a leaf record has no children to wait for.
    EXPECT_EQ(Physical().WaitingCount(), 0u);
    EXPECT_EQ(Physical().DoneCount(), 2u);
    mLoader->TickAt(QVPersistMonotonicMilliseconds(), 100);
    // The factory sees the full leaf size for both records, so decompression has taken place
    // before a factory is called.
    ASSERT_EQ(mFactory.mSizes, (std::vector<uint32_t>{nQVSampleGame::kLeafSize, nQVSampleGame::kLeafSize}));
    cKJAutoRefCount<cIVXPersistResource> texture;
    ASSERT_TRUE(mManager->GetResource(Key(kTexture, 1), cIVXPersistResource::kIID, texture.AsPPVoidParam(), 0,
                                      nullptr));
    const std::vector<uint8_t>& bytes =
        static_cast<cBytesResource*>(static_cast<cIVXPersistResource*>(texture))->mBytes;
    ASSERT_EQ(bytes.size(), nQVSampleGame::kLeafSize);
    // Looks at the first two bytes, one in the middle and the last, so a shifted or cut-off result
    // shows. For k = 999 the value is 6994, whose low byte is 82.
    for (uint32_t k : {0u, 1u, 999u, nQVSampleGame::kLeafSize - 1}) {
        EXPECT_EQ(bytes[k], uint8_t((k * 7 + 1) & 0xFF)) << k;
    }
}

TEST_F(SpeculativeLoader, AFailedDecompressionIsAMissAndNeverReachesAFactory) {
    const cVXPersistResourceKey key = Key(kTexture, 9);
    const std::vector<uint8_t> junk = {0x10, 0,    0,    0,    0x10, 0xFB, 0,    0x10,
                                       0,    0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    ASSERT_TRUE(mPackage->WriteRecordRaw(key, junk.data(), uint32_t(junk.size())));
    // The bytes were written as they are, and the record is then marked as compressed with a size
    // of 4096, so the loader tries to decompress data that does not decompress.
    ASSERT_TRUE(mPackage->SetRecordCompressed(key, true, 4096));
    ASSERT_TRUE(mLoader->RequestPreload(key, false, false, 0, 0, 0));
    RunWorker(QVPersistMonotonicMilliseconds());
    // The worker passes the raw bytes on without unpacking them, so the item still counts as done;
    // the failure appears in the main-thread tick.
    ASSERT_EQ(Physical().DoneCount(), 1u);
    const uint32_t before = Misses();
    mLoader->TickAt(QVPersistMonotonicMilliseconds(), 100);
    EXPECT_EQ(mFactory.Created(), 0u);
    EXPECT_EQ(Misses(), before + 1);
    EXPECT_FALSE(mManager->HasRegisteredResource(key));
}

TEST_F(SpeculativeLoader, KeysOutsideTheirGroupFallBackToTheLocalGroup) {
    const cVXPersistResourceKey local(kSample, 0x1C0532FA, 0x55, 0);
    const uint8_t bytes[] = {1, 2, 3};
    ASSERT_TRUE(mPackage->WriteRecord(local, bytes, 3));
    // Type and instance match the stored record and only the group differs, so the key can be
    // served through the fallback alone.
    const cVXPersistResourceKey asked(kSample, 0x7F123456, 0x55, 0);
    ASSERT_TRUE(mLoader->RequestPreload(asked, false, false, 0, 0, 0));
    RunWorker(QVPersistMonotonicMilliseconds());
    mLoader->TickAt(QVPersistMonotonicMilliseconds(), 100);
    // The resource is registered under the key it was found by, not under the key that was asked
    // for.
    EXPECT_TRUE(mManager->HasRegisteredResource(local));
    EXPECT_FALSE(mManager->HasRegisteredResource(asked));
    // A key that neither group holds comes to nothing.
    ASSERT_TRUE(
        mLoader->RequestPreload(cVXPersistResourceKey(kSample, 0x7F123456, 0x56, 0), false, false, 0, 0, 0));
    RunWorker(QVPersistMonotonicMilliseconds());
    // The tick above already took the first item, so a count of 0 shows that the second request
    // produced nothing.
    EXPECT_EQ(Physical().DoneCount(), 0u);
}

namespace {

// Builds keys from the names the scene is written with, so the test asks for the same records that
// WriteScene stores.
cVXPersistResourceKey KeyOfName(const char* name) {
    cVXPersistResourceKey key;
    nKJSceneGraph::CreateKeyFromName(&key, name, 0, nullptr);
    return key;
}

// The scene graph's classes, creatable and (the persisted ones) readable from records, without the module's
// system service.
class cSceneClassesDirector : public cKJCOMDllDirector {
public:
    // Adds each entry's create function under its class id, and also tells the binary reader about
    // the persisted ones; without that their records could not be turned back into objects.
    cSceneClassesDirector() {
        for (std::span<const nVXSceneGraph::tClassEntry> library :
             {nVXSceneGraph::CoreClasses(), nVXSceneGraph::GeometryClasses(),
              nVXSceneGraph::MaterialsClasses()}) {
            for (const nVXSceneGraph::tClassEntry& entry : library) {
                AddCls(entry.clsid, entry.create);
                if (entry.persisted) {
                    cVXPersistBinaryReader::RegisterPersistableClass(entry.clsid);
                }
            }
        }
    }
    uint32_t GetDirectorID() override { return 0x7E57A5C0; }
};

// The scene utilities' services with the process's material manager.
class cSceneMaterialsSystem : public vx::testing::cHintSceneGraphSystem {
public:
    nVXSceneGraph::cIMaterialManager* MaterialManager() override {
        // WriteScene registers its material with this same instance, so a lookup through the
        // service finds it.
        return nVXSceneGraph::cMaterialManager::Instance();
    }
};

// Writes through the scene graph's factory and drops the resource from the manager's cache.
void Store(cVXPersistResourceManager& manager, nVXSceneGraph::cSGResource* resource) {
    resource->SetDirty(true);
    ASSERT_TRUE(resource->Serialize()) << resource->Name();
    // With the cache entry gone, the next GetResource has to read the record from the package,
    // which is what the loader is meant to do later.
    manager.UnregisterResource(resource->GetKey());
}

// A package written by the scene graph's own writer, behind a resource manager that is the framework's: the
// material "face_txmt" depending on the textures "Eyes" and "skin", taken up by the material manager as it
// takes up a package's material; the scene "loader_scene_cres", a resource node over a shape-reference node;
// and its shape "loader_face_shpe" in a record of its own, whose subset binds the material "face". Nothing
// of the scene stays in memory: the loader has to read both of its records.
void WriteScene(cVXPersistResourceManager& manager, cIVXPersistDBSegment* package) {
    using namespace nVXSceneGraph;
    cKJAutoRefCount<cMaterialDefinition> material(new cMaterialDefinition());
    material->SetMaterialName("face");
    material->SetDefinition("StandardMaterial");
    material->AddDependentTexture("Eyes");
    material->AddDependentTexture("skin");
    ASSERT_TRUE(material->SetNameAndSegment("face_txmt", package));
    Store(manager, material);
    // Store has removed the cache entry, and this drops the local reference, so the GetResource
    // below returns a material built from its record.
    material = nullptr;
    cKJAutoRefCount<cIMaterialDefinition> stored;
    ASSERT_TRUE(manager.GetResource(KeyOfName("face_txmt"), cIMaterialDefinition::kIID,
                                    stored.AsPPVoidParam(), 0, nullptr));
    ASSERT_NE(
        cMaterialManager::Instance()->RegisterMaterialDefinition(stored, cMaterialManager::kPackageFlags),
        cIMaterialManager::kNullHandle);

    cKJAutoRefCount<cShape> shape(new cShape());
    // Neither the subset name "face" nor "loader_face" is a texture of the material; the preload
    // test checks that no texture is requested under these names.
    shape->SetMaterialBinding("face", "loader_face");
    ASSERT_TRUE(shape->SetNameAndSegment("loader_face_shpe", package));
    cKJAutoRefCount<cShapeRefNode> reference(new cShapeRefNode());
    reference->AddShape(shape);
    cKJAutoRefCount<cResourceNode> scene(new cResourceNode());
    scene->AddChild(reference);
    ASSERT_TRUE(scene->AsISGResource()->SetNameAndSegment("loader_scene_cres", package));
    Store(manager, shape);
    Store(manager, scene);
    ASSERT_TRUE(package->Flush());
    // Detached only after both records are written and flushed, so the stored scene still has its
    // child.
    scene->RemoveChild(reference);
}

// The scene written, then preloaded with and without the common system (run in a child process: the scene
// utilities keep the first managers they find).
void PreloadAWrittenScene() {
    // Static because the process-wide director keeps being handed this object's address and
    // nothing here removes it again; a local one would leave a dangling pointer.
    static cSceneClassesDirector sDirector;
    KJGetCOMDllDirector()->AddDirector(GetVXResManCOMDirector());
    KJGetCOMDllDirector()->AddDirector(&sDirector);
    vx::testing::FakeFrameWork framework;
    vx::testing::TempDir dir;
    framework.COM().RealInit();
    cKJAutoRefCount<cSceneMaterialsSystem> sceneGraph(new cSceneMaterialsSystem());
    framework.AddSystemService(sceneGraph);
    nVXSceneGraph::cStringPool::Instance()->Init();
    // Clears the cached manager pointer, so the next lookup goes to the service added above
    // instead of an earlier manager.
    nKJSceneGraph::nManagerCache::gMaterialManager.store(nullptr);
    nVXSceneGraph::cMaterialManager::Instance()->Init();
    cKJAutoRefCount<cVXPersistResourceManager> manager(new cVXPersistResourceManager());
    framework.AddSystemService(manager);
    KJ::ResetServiceCaches();
    cKJAutoRefCount<cVXDBSegmentPackedFile> package(new cVXDBSegmentPackedFile());
    ASSERT_TRUE(package->Init());
    ASSERT_TRUE(package->SetPath(cKJString(dir.Path() + "/Scenes.package")));
    ASSERT_TRUE(package->Open(true, true));
    ASSERT_TRUE(manager->RegisterDBSegment(package->AsIVXPersistDBSegment()));
    const cVXPersistResourceKey sceneKey = KeyOfName("loader_scene_cres");
    const cVXPersistResourceKey shapeKey = KeyOfName("loader_face_shpe");
    for (const cVXPersistResourceKey& key : {sceneKey, shapeKey, KeyOfName("face_txmt")}) {
        // Covers the types of the scene, the shape and the material, since WriteScene reads the
        // material back and the loader reads the other two.
        ASSERT_TRUE(manager->RegisterObjectFactory(
            nVXSceneGraph::cSceneGraphFactory::kCLSID, key.type,
            nVXSceneGraph::cSceneGraphFactory::Instance()->AsIVXResourceFactory()));
    }
    WriteScene(*manager, package->AsIVXPersistDBSegment());
    ASSERT_TRUE(package->TestForRecord(sceneKey));
    ASSERT_TRUE(package->TestForRecord(shapeKey));
    // The records must be in the package and the scene out of the cache; otherwise a leftover
    // object could pass for a preloaded one.
    ASSERT_FALSE(manager->HasRegisteredResource(sceneKey));

    cKJAutoRefCount<cQVPersistSpeculativeLoader> loader(new cQVPersistSpeculativeLoader());
    loader->SetServices(manager, nullptr);
    loader->Prepare();
    // Requests with the follow flag, runs the worker's steps on this thread and then ticks once. A
    // failed ASSERT in here leaves only the lambda, and the caller carries on.
    auto preload = [&](const cVXPersistResourceKey& key) {
        ASSERT_TRUE(loader->RequestPreload(key, false, true, 0, 0, 0));
        for (int step = 0; step < 20; ++step) {
            loader->Physical().Tick(QVPersistMonotonicMilliseconds());
        }
        loader->TickAt(QVPersistMonotonicMilliseconds(), 100);
    };
    const cVXPersistResourceKey textures[] = {KeyOfName("eyes_txtr"), KeyOfName("skin_txtr")};
    {
        // Lives until the end of this block, so the second pass below runs without it.
        vx::testing::CommonSystemWith common(framework, nullptr);
        ASSERT_TRUE(common.started);
        preload(sceneKey);
        // Both records were read through the scene graph's factory; the material the shape binds names the
        // textures, which the common system listed and the loader now preloads.
        EXPECT_TRUE(manager->HasRegisteredResource(shapeKey));
        EXPECT_TRUE(manager->HasRegisteredResource(sceneKey));
        for (const cVXPersistResourceKey& texture : textures) {
            // The textures are asked for during the final tick, after the worker's steps, so they
            // are still pending here rather than loaded or dropped.
            EXPECT_TRUE(loader->IsPreloading(texture)) << texture.instance;
        }
        EXPECT_FALSE(loader->IsPreloading(KeyOfName("face_txtr")));
        EXPECT_FALSE(loader->IsPreloading(KeyOfName("loader_face_txtr")));
    }
    // Throws away the texture requests of the first pass; left in the queue, they would make the
    // second pass's checks fail.
    loader->Flush();
    // Without the common system no texture is asked for.
    for (const cVXPersistResourceKey& key : {sceneKey, shapeKey}) {
        // A cached key is not queued again, so both resources must leave the cache before the
        // second preload can read them.
        manager->UnregisterResource(key);
    }
    preload(sceneKey);
    EXPECT_TRUE(manager->HasRegisteredResource(sceneKey));
    for (const cVXPersistResourceKey& texture : textures) {
        EXPECT_FALSE(loader->IsPreloading(texture)) << texture.instance;
    }

    // The loader is stopped, emptied and released first, while the manager and the package it
    // reads through still exist.
    loader->Shutdown();
    loader->Flush();
    loader = nullptr;
    for (const cVXPersistResourceKey& key : {sceneKey, shapeKey}) {
        manager->UnregisterResource(key);
    }
    manager->UnregisterDBSegment(package->AsIVXPersistDBSegment());
    package->Shutdown();
    nVXSceneGraph::cMaterialManager::Instance()->Shutdown();
    // The cached pointer would outlive the services removed here, so it is cleared again.
    nKJSceneGraph::nManagerCache::gMaterialManager.store(nullptr);
    framework.RemoveSystemService(manager);
    framework.RemoveSystemService(sceneGraph);
    KJ::ResetServiceCaches();
}

} // namespace

TEST(SpeculativeLoaderScenes, TheTexturesOfASceneReadFromAPackageArePreloaded) {
    const int status = vx::testing::RunInChild([] {
        PreloadAWrittenScene();
        // Failures recorded in the child do not reach the parent's test result, so they travel
        // back as the exit status.
        return ::testing::Test::HasFailure() ? 1 : 0;
    });
    EXPECT_EQ(status, 0) << "the child process's failures are listed above";
}

TEST_F(SpeculativeLoader, AbortAndFlushEmptyTheQueuesAndThePool) {
    ASSERT_TRUE(mLoader->RequestPreload(Key(kSample, 0x101), true, false, 0, 0, 0));
    ASSERT_TRUE(mLoader->RequestPreload(Key(kSample, 0x102), true, false, 0, 0, 0));
    EXPECT_TRUE(mLoader->AbortPreload(Key(kSample, 0x102)));
    // The first abort removed the queued request, so there is nothing left to abort and the answer
    // is false.
    EXPECT_FALSE(mLoader->AbortPreload(Key(kSample, 0x102)));
    RunWorker(QVPersistMonotonicMilliseconds());
    mLoader->TickAt(QVPersistMonotonicMilliseconds(), 100);
    EXPECT_TRUE(mLoader->IsPreloaded(Key(kSample, 0x101)));
    // Aborting works on a loaded item as well: by now 0x101 is in the pool, and the abort takes it
    // out.
    EXPECT_TRUE(mLoader->AbortPreload(Key(kSample, 0x101)));
    EXPECT_FALSE(mLoader->IsPreloaded(Key(kSample, 0x101)));
    ASSERT_TRUE(mLoader->RequestPreload(Key(kSample, 0x103), true, false, 0, 0, 0));
    // The request for 0x103 has had no worker step, so this checks that Flush empties the request
    // queue.
    mLoader->Flush();
    EXPECT_FALSE(mLoader->IsPreloading(Key(kSample, 0x103)));
    EXPECT_EQ(mLoader->GetBudget(), 10u);
}
