/*
 * Runs the resource manager against in-memory segments and one folder on disk. A lookup asks the
 * cache strategies first, then the registered segments from front to back, and has the factory for
 * the key's type build the object, which is then cached. Private lookups skip the cache, so tests
 * use them to see which segment answers. The remaining tests cover saving, garbage collection,
 * shutdown and lookups on several threads while the segment list changes.
 */
#include "resdb/VXPersistResourceManager.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXDBSegmentDirectoryFiles.h"
#include "resdb/VXPersistBinaryResource.h"
#include "resdb/VXPersistBinaryResourceFactory.h"
#include "resdb/VXPersistCacheStrategyBasic.h"
#include "resdb/VXPersistResourceBase.h"
#include "resdb/tests/VXLooseFileTestSupport.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "testing/VXTempHome.h"

namespace {

using Key = cVXPersistResourceKey;
using Bytes = std::vector<uint8_t>;
using Segment = cKJAutoRefCount<cVXMemorySegment>;
using Binary = cKJAutoRefCount<cIVXPersistBinaryResource>;

constexpr uint32_t kType = 0x10;
constexpr uint32_t kFactoryClass = 0xF00D;
// MemorySegment stores its record under this key, and its type is the one the fixture registers a
// factory for.
const Key kKey(kType, 1, 0x2A);

Bytes BytesOf(const std::string& text) {
    return Bytes(text.begin(), text.end());
}

// Returns an empty string for a resource without data, whose pointer is null. A null resource is
// not allowed, so tests that might get one check it first.
std::string TextOf(cIVXPersistBinaryResource* resource) {
    const uint8_t* data = resource->GetData();
    return data == nullptr ? std::string() : std::string(data, data + resource->GetDataLength());
}

// Returns an open segment with at most one record, under kKey. Empty content means no record at
// all, not an empty one, which gives the tests a segment that lacks the key.
Segment MemorySegment(const std::string& content, uint32_t id = 0) {
    Segment segment(new cVXMemorySegment());
    segment->Open(true, true);
    segment->SetSegmentID(id);
    if (!content.empty()) {
        segment->PutRecord(kKey, BytesOf(content));
    }
    return segment;
}

// Holds a manager that can already build binary resources of kType. Segments are left for each
// test to add.
class VXPersistResourceManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        mFactory = new cVXPersistBinaryResourceFactory();
        ASSERT_TRUE(mManager->RegisterObjectFactory(kFactoryClass, kType, mFactory));
    }
    // Some tests call Shutdown themselves, so this may be the second call on the same manager.
    void TearDown() override { mManager->Shutdown(); }

    // Normal lookup, which may use and fill the cache. The success flag is dropped, since a failed
    // lookup leaves the returned pointer null. With a hint, that segment takes the place of the
    // registered list.
    Binary Get(const Key& key, cIVXPersistDBSegment* hint = nullptr) {
        Binary resource;
        mManager->GetResourceWithSegmentHint(key, cIVXPersistBinaryResource::kIID, resource.AsPPVoidParam(),
                                             0, nullptr, hint);
        return resource;
    }
    // Builds a new object on each call and leaves the cache alone, so the text shows what the
    // segments hold now.
    Binary GetPrivate(const Key& key) {
        Binary resource;
        mManager->GetPrivateResource(key, cIVXPersistBinaryResource::kIID, resource.AsPPVoidParam(), 0,
                                     nullptr);
        return resource;
    }

    cKJAutoRefCount<cVXPersistResourceManager> mManager{new cVXPersistResourceManager()};
    cKJAutoRefCount<cVXPersistBinaryResourceFactory> mFactory;
};

TEST_F(VXPersistResourceManagerTest, FrontSegmentWinsAndRegisteringAgainMovesIt) {
    Segment a = MemorySegment("from A");
    Segment b = MemorySegment("from B");
    mManager->RegisterDBSegmentFront(a);
    // The order is now b, a. Registering a at the front again makes it a, b, and moving b to the
    // back changes nothing, so "from A" is expected both times.
    mManager->RegisterDBSegmentFront(b);
    EXPECT_EQ(TextOf(GetPrivate(kKey)), "from B");

    mManager->RegisterDBSegmentFront(a);
    EXPECT_EQ(TextOf(GetPrivate(kKey)), "from A");
    mManager->RegisterDBSegmentBack(b);
    EXPECT_EQ(TextOf(GetPrivate(kKey)), "from A");

    // Registering a segment again moves its entry and does not add another, so four more or less
    // repeated calls still leave two.
    EXPECT_EQ(mManager->GetSegmentCount(), 2u);
    uint32_t count = 0;
    // Without an array the call just returns the total, and count stays at 0.
    EXPECT_EQ(mManager->EnumerateDBSegments(nullptr, count), 2u);
    EXPECT_EQ(count, 0u);
    cIVXPersistDBSegment* listed[3] = {};
    // On input count is the room in the array, 3; on output it is the number of entries filled, 2.
    count = 3;
    EXPECT_EQ(mManager->EnumerateDBSegments(listed, count), 2u);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(listed[0], static_cast<cIVXPersistDBSegment*>(a));
    EXPECT_EQ(listed[1], static_cast<cIVXPersistDBSegment*>(b));
    // Each listed segment came with a reference of its own, which the caller has to give back.
    listed[0]->Release();
    listed[1]->Release();

    std::vector<cIVXPersistDBSegment*> walked;
    mManager->EnumerateDBSegments(
        [](cIVXPersistDBSegment* segment, void* context) {
            static_cast<std::vector<cIVXPersistDBSegment*>*>(context)->push_back(segment);
            // Returning false ends the walk, so only the first segment, a, is recorded. No
            // reference is released here, unlike with the array form.
            return false;
        },
        &walked);
    EXPECT_EQ(walked, std::vector<cIVXPersistDBSegment*>{a});

    EXPECT_TRUE(mManager->UnregisterDBSegment(a));
    EXPECT_FALSE(mManager->UnregisterDBSegment(a));
    EXPECT_FALSE(mManager->TestDBSegment(a));
    EXPECT_EQ(TextOf(GetPrivate(kKey)), "from B");
}

TEST_F(VXPersistResourceManagerTest, CachedResourceIsHandedOutAgainWithoutTheSegments) {
    Segment segment = MemorySegment("cached");
    mManager->RegisterDBSegment(segment);
    Binary first = Get(kKey);
    ASSERT_TRUE(first);
    EXPECT_TRUE(mManager->HasRegisteredResource(kKey));
    // The record was closed again once the resource had been read from it.
    EXPECT_EQ(segment->GetOpenRecordCount(), 0);

    // With the record gone, the next lookup can succeed only through the cache, and it must return
    // the very same object.
    ASSERT_TRUE(segment->DeleteRecord(kKey));
    Binary second = Get(kKey);
    EXPECT_EQ(static_cast<cIVXPersistBinaryResource*>(second),
              static_cast<cIVXPersistBinaryResource*>(first));

    cVXPersistResourceKeyList keys;
    EXPECT_EQ(mManager->GetResourceList(&keys, nullptr), 1u);
    // A null list is allowed when just the number is wanted.
    EXPECT_EQ(mManager->GetResourceListForType(nullptr, kType + 1), 0u);
    EXPECT_TRUE(mManager->UnregisterResource(kKey));
    EXPECT_FALSE(mManager->UnregisterResource(kKey));
    // The variables first and second still hold the object, but the manager no longer knows it and
    // no segment has a record for it.
    EXPECT_FALSE(Get(kKey)) << "gone from cache and segment";
}

TEST_F(VXPersistResourceManagerTest, CachedObjectWithoutTheInterfaceGivesAFreshUncachedCopy) {
    // A plain resource does not offer the binary interface, so the cached object cannot answer the
    // lookups below.
    cKJAutoRefCount<cVXPersistResource> plain(new cVXPersistResource());
    ASSERT_TRUE(mManager->RegisterResource(kKey, plain));
    // The temporary smart pointer ends with this statement, so the manager must keep a reference
    // of its own.
    mManager->RegisterDBSegment(MemorySegment("fresh"));
    Binary first = Get(kKey);
    Binary second = Get(kKey);
    ASSERT_TRUE(first);
    EXPECT_EQ(TextOf(first), "fresh");
    // Two lookups give two objects, because the fresh copy is not put in the cache, where the
    // plain object keeps its place.
    EXPECT_NE(static_cast<cIVXPersistBinaryResource*>(first),
              static_cast<cIVXPersistBinaryResource*>(second));
    cKJAutoRefCount<cIVXPersistResource> cached;
    // Asking for an interface the cached object does have returns that object, which shows that it
    // was not replaced.
    ASSERT_TRUE(mManager->GetResource(kKey, cIVXPersistResource::kIID, cached.AsPPVoidParam(), 0, nullptr));
    EXPECT_EQ(static_cast<cIVXPersistResource*>(cached), static_cast<cIVXPersistResource*>(plain));
}

TEST_F(VXPersistResourceManagerTest, PrivateResourcesAreNeverCached) {
    mManager->RegisterDBSegment(MemorySegment("private"));
    Binary first = GetPrivate(kKey);
    Binary second = GetPrivate(kKey);
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(static_cast<cIVXPersistBinaryResource*>(first),
              static_cast<cIVXPersistBinaryResource*>(second));
    // Neither of the two lookups left an entry behind.
    EXPECT_FALSE(mManager->HasRegisteredResource(kKey));
    EXPECT_EQ(TextOf(first), "private");
}

TEST_F(VXPersistResourceManagerTest, SegmentHintIsTheOnlySegmentAsked) {
    Segment holder = MemorySegment("held");
    Segment other = MemorySegment("");
    mManager->RegisterDBSegment(holder);
    mManager->RegisterDBSegment(other);
    // The holder is registered and has the key, yet it is not consulted, because the hint names
    // the other segment. The miss must not leave a cache entry either.
    EXPECT_FALSE(Get(kKey, other));
    EXPECT_FALSE(mManager->HasRegisteredResource(kKey));
    // This lookup succeeds and caches the resource, which the next line depends on.
    EXPECT_EQ(TextOf(Get(kKey, holder)), "held");
    EXPECT_TRUE(Get(kKey, other)) << "a cached resource wins over the hint";
}

TEST_F(VXPersistResourceManagerTest, NewResourcesAreNumberedFrom0xFFFF) {
    std::vector<Key> keys;
    for (int i = 0; i < 3; ++i) {
        // The smart pointer ends with each round, but the manager still caches the object under
        // its new key.
        cKJAutoRefCount<cIVXPersistResource> resource;
        ASSERT_TRUE(
            mManager->GetNewResource(kType, cIVXPersistResource::kIID, resource.AsPPVoidParam(), 0, nullptr));
        keys.push_back(resource->GetKey());
        EXPECT_TRUE(mManager->HasRegisteredResource(resource->GetKey()));
    }
    EXPECT_EQ(keys,
              (std::vector<Key>{Key(kType, 0, 0xFFFF), Key(kType, 0, 0x10000), Key(kType, 0, 0x10001)}));

    // A type without a factory uses up its instance id all the same.
    void* none = nullptr;
    // The three resources took 0xFFFF to 0x10001. This failing call uses up 0x10002, so the next
    // id is 0x10003.
    EXPECT_FALSE(mManager->GetNewResource(kType + 1, cIVXPersistResource::kIID, &none, 0, nullptr));
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(mManager->GetNewInstanceID(), 0x10003u);
}

// Finding a factory takes two steps: the type leads to a class id, and the class id leads to the
// factory. Unregistering removes the second step and leaves the first.
TEST_F(VXPersistResourceManagerTest, FactoriesByClassAndType) {
    void* out = nullptr;
    EXPECT_FALSE(mManager->RegisterObjectFactory(0xBEEF, kType + 5, nullptr)) << "no component registry";
    // The refused registration must not leave a factory that can be found for its type.
    EXPECT_FALSE(
        mManager->FindObjectFactory(kType + 5, reinterpret_cast<cIVXPersistResourceFactory**>(&out)));
    EXPECT_EQ(mManager->GetFactoryCount(), 1u);
    EXPECT_EQ(mManager->GetFactoryByIndex(0), static_cast<cIVXPersistResourceFactory*>(mFactory));
    // An index past the end gives null, not an error.
    EXPECT_EQ(mManager->GetFactoryByIndex(1), nullptr);

    cKJAutoRefCount<cIVXPersistResourceFactory> found;
    ASSERT_TRUE(mManager->FindObjectFactory(kKey, found.AsPPTypeParam()));
    EXPECT_EQ(static_cast<cIVXPersistResourceFactory*>(found),
              static_cast<cIVXPersistResourceFactory*>(mFactory));

    EXPECT_TRUE(mManager->UnregisterObjectFactory(kFactoryClass));
    EXPECT_FALSE(mManager->UnregisterObjectFactory(kFactoryClass));
    EXPECT_FALSE(mManager->FindObjectFactory(kType, found.AsPPTypeParam()));
    // The type still names the class: registering the class again serves it.
    cKJAutoRefCount<cVXPersistBinaryResourceFactory> again(new cVXPersistBinaryResourceFactory());
    // The class is registered with another type, kType + 7. The lookup by kType still reaches the
    // new factory, because that type was tied to the same class id in SetUp.
    ASSERT_TRUE(mManager->RegisterObjectFactory(kFactoryClass, kType + 7, again));
    ASSERT_TRUE(mManager->FindObjectFactory(kType, found.AsPPTypeParam()));
    EXPECT_EQ(static_cast<cIVXPersistResourceFactory*>(found),
              static_cast<cIVXPersistResourceFactory*>(again));
}

TEST_F(VXPersistResourceManagerTest, RegisteringASecondObjectUnderACachedKeyKeepsTheFirst) {
    cKJAutoRefCount<cVXPersistBinaryResource> first(new cVXPersistBinaryResource());
    cKJAutoRefCount<cVXPersistBinaryResource> second(new cVXPersistBinaryResource());
    EXPECT_TRUE(mManager->RegisterResource(kKey, first));
    // Registering writes the key into the object, which had none before.
    EXPECT_EQ(first->GetKey(), kKey);
    // The second call reports success although its object is not taken into the cache, so true
    // does not mean that this object will be handed out.
    EXPECT_TRUE(mManager->RegisterResource(kKey, second));
    EXPECT_EQ(static_cast<cIVXPersistBinaryResource*>(Get(kKey)),
              static_cast<cIVXPersistBinaryResource*>(first));
    EXPECT_FALSE(mManager->RegisterResource(nullptr));
}

TEST_F(VXPersistResourceManagerTest, LaterStrategiesAnswerFirst) {
    cKJAutoRefCount<cVXPersistCacheStrategyBasic> strategy(new cVXPersistCacheStrategyBasic());
    EXPECT_TRUE(mManager->AddCacheStrategy(strategy));
    EXPECT_FALSE(mManager->AddCacheStrategy(strategy));
    EXPECT_FALSE(mManager->AddCacheStrategy(nullptr));

    cKJAutoRefCount<cVXPersistBinaryResource> inStrategy(new cVXPersistBinaryResource());
    // The object goes straight into the added strategy, not through the manager, so a lookup that
    // returns it must have asked that strategy.
    ASSERT_TRUE(strategy->CacheResource(kKey, inStrategy));
    mManager->RegisterDBSegment(MemorySegment("from the segment"));
    // The segment holds a record for the same key, but the strategy's answer comes first.
    EXPECT_EQ(static_cast<cIVXPersistBinaryResource*>(Get(kKey)),
              static_cast<cIVXPersistBinaryResource*>(inStrategy.operator->()));
    EXPECT_TRUE(mManager->RemoveCacheStrategy(strategy));
    EXPECT_FALSE(mManager->RemoveCacheStrategy(strategy));
    // The segment's text also shows that the earlier lookup did not copy the strategy's object
    // into the manager's own cache; otherwise that object would be returned here.
    EXPECT_EQ(TextOf(Get(kKey)), "from the segment");
    // The manager no longer lists this strategy, so the test shuts it down itself.
    strategy->Shutdown();
}

TEST_F(VXPersistResourceManagerTest, IdleCollectionDropsWhatOnlyTheCacheHolds) {
    mManager->RegisterDBSegment(MemorySegment("collected"));
    // The returned pointer is a temporary that is released at the end of the statement. From then
    // on the cache is the sole holder.
    EXPECT_TRUE(Get(kKey));
    EXPECT_FALSE(mManager->IsGarbageCollectionActive());
    mManager->SetGarbageCollectionActive(true);
    EXPECT_TRUE(mManager->IsGarbageCollectionActive());
    // These calls use up the whole waiting count, and the resource must still be there afterwards.
    // The next OnIdle is the one that collects.
    for (uint32_t call = 0; call < cVXPersistCacheStrategyBasic::kIdleCallsBeforeCollection; ++call) {
        mManager->OnIdle(call);
    }
    EXPECT_TRUE(mManager->HasRegisteredResource(kKey));
    mManager->OnIdle(129);
    EXPECT_FALSE(mManager->HasRegisteredResource(kKey));

    // The lookup loads the resource again from the segment. While held refers to it, a forced
    // collection cannot drop it and returns false; after the release it returns true.
    Binary held = Get(kKey);
    EXPECT_FALSE(mManager->ForceGarbageCollection()) << "still held by the caller";
    held = nullptr;
    EXPECT_TRUE(mManager->ForceGarbageCollection());
}

TEST_F(VXPersistResourceManagerTest, RecordsOnlyOfKeysASegmentHolds) {
    Segment segment = MemorySegment("record");
    mManager->RegisterDBSegment(segment);
    cIVXPersistDBRecord* record = nullptr;
    // Opening does not create a missing record. It fails and leaves the pointer null.
    EXPECT_FALSE(mManager->OpenDBRecord(Key(kType, 1, 0x99), &record, true));
    EXPECT_EQ(record, nullptr);
    ASSERT_TRUE(mManager->OpenDBRecord(kKey, &record, false));
    EXPECT_EQ(segment->GetOpenRecordCount(), 1);
    // Closing also clears the caller's pointer, so the closed record cannot be used by mistake.
    EXPECT_TRUE(mManager->CloseDBRecord(kKey, record));
    EXPECT_EQ(record, nullptr);
    EXPECT_EQ(segment->GetOpenRecordCount(), 0);

    cIVXPersistDBSegment* found = nullptr;
    EXPECT_FALSE(mManager->FindDBSegment(Key(kType, 1, 0x99), &found));
    EXPECT_TRUE(mManager->TestForKey(kKey));
    cVXPersistResourceKeyList keys;
    // Counts the keys the segments offer. No resource has been loaded in this test, so the number
    // cannot come from the cache.
    EXPECT_EQ(mManager->GetAvailableResourceListForType(&keys, kType), 1u);
    EXPECT_EQ(mManager->GetAvailableResourceListForType(nullptr, kType + 1), 0u);
}

TEST_F(VXPersistResourceManagerTest, SavingCreatesTheRecordThenRewritesItFromEmpty) {
    vx::testing::TempDir dir;
    cKJAutoRefCount<cVXDBSegmentDirectoryFiles> folder(new cVXDBSegmentDirectoryFiles());
    folder->Init();
    folder->SetPath(cKJString(dir.Path()));
    // The keys used below have the same number, 0x55, as their group.
    folder->SetSegmentID(0x55);
    folder->AddExtensionAssociation(kType, cKJString("bin"));
    ASSERT_TRUE(folder->Open(true, true));
    mManager->RegisterDBSegment(folder);

    Binary resource;
    // With a full key the manager uses that key and does not number the instance itself.
    ASSERT_TRUE(mManager->GetNewResource(Key(kType, 0x55, 0x2A), cIVXPersistBinaryResource::kIID,
                                         resource.AsPPVoidParam(), 0, nullptr));
    // 20 is the length of the text without its terminating zero.
    resource->SetData("a long first version", 20);
    EXPECT_TRUE(mManager->Save(Key(kType, 0x55, 0x2A), folder));
    // The file name is the instance 0x2A as eight hex digits, plus the extension tied to kType.
    EXPECT_EQ(vx::testing::ReadHostFile(dir / "0000002a.bin"), "a long first version");
    // The shorter text checks that old bytes do not survive. Overwriting in place would leave
    // "shortg first version" in the file.
    resource->SetData("short", 5);
    EXPECT_TRUE(mManager->Save(Key(kType, 0x55, 0x2A), folder));
    EXPECT_EQ(vx::testing::ReadHostFile(dir / "0000002a.bin"), "short");
    // Saving twice leaves one file, with no temporary or backup file beside it.
    EXPECT_EQ(vx::testing::SortedHostFolder(dir.Path()), std::vector<std::string>{"0000002a.bin"});
    // A private lookup skips the cached object and so reads back what was saved.
    EXPECT_EQ(TextOf(GetPrivate(Key(kType, 0x55, 0x2A))), "short");

    cIVXPersistDBSegment* byId = nullptr;
    // Finding a segment by its id hands out a reference, which the Release below gives back.
    ASSERT_TRUE(mManager->FindDBSegment(0x55u, &byId));
    EXPECT_EQ(byId, static_cast<cIVXPersistDBSegment*>(folder));
    byId->Release();
    EXPECT_FALSE(mManager->Save(Key(kType, 0x55, 0x99), folder)) << "no such resource";

    // Shutdown closes and shuts down every registered segment.
    mManager->Shutdown();
    EXPECT_FALSE(folder->IsOpen());
    EXPECT_EQ(mManager->GetSegmentCount(), 0u);
    EXPECT_EQ(mManager->GetFactoryCount(), 0u);
}

TEST_F(VXPersistResourceManagerTest, SegmentCacheSegmentIsHeldFlushedAndShutDown) {
    Segment cache = MemorySegment("");
    mManager->SetSegmentCacheSegment(cache);
    EXPECT_EQ(mManager->GetSegmentCacheSegment(), static_cast<cIVXPersistDBSegment*>(cache));
    mManager->CommitSegmentCache();
    Segment other = MemorySegment("");
    // Replacing the cache segment drops the manager's reference to the old one without closing it.
    // Shutdown, in contrast, closes the one that is current.
    mManager->SetSegmentCacheSegment(other);
    EXPECT_TRUE(cache->IsOpen()) << "a replaced cache segment is only released";
    mManager->Shutdown();
    EXPECT_EQ(mManager->GetSegmentCacheSegment(), nullptr);
    EXPECT_FALSE(other->IsOpen());
}

TEST(VXPersistResourceManagerThreaded, LookUpsWhileSegmentsComeAndGo) {
    cKJAutoRefCount<cVXPersistResourceManager> manager(new cVXPersistResourceManager());
    cKJAutoRefCount<cVXPersistBinaryResourceFactory> factory(new cVXPersistBinaryResourceFactory());
    manager->RegisterObjectFactory(kFactoryClass, kType, factory);
    Segment base(new cVXMemorySegment());
    // Fills instances 0 to 63 in group 0, the full range of keys the readers ask for.
    for (uint32_t i = 0; i < 64; ++i) {
        base->PutRecord(Key(kType, 0, i), BytesOf("base"));
    }
    manager->RegisterDBSegmentBack(base);
    // Its single record is under kKey, in group 1, so it never answers a reader. The expected
    // number of hits thus does not depend on whether it is registered at that moment.
    Segment front = MemorySegment("front");

    std::atomic<bool> done{false};
    std::atomic<uint32_t> found{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 4; ++t) {
        // The thread number is captured by value, because the loop variable changes while the
        // threads run.
        readers.emplace_back([&, t] {
            for (uint32_t round = 0; round < 2000; ++round) {
                // 7 and 64 have no common factor, so each thread passes through all 64 keys every
                // 64 rounds. Adding t starts each thread at another key.
                const Key key(kType, 0, (round * 7 + t) % 64);
                cKJAutoRefCount<cIVXPersistResource> resource;
                if (manager->GetResource(key, cIVXPersistResource::kIID, resource.AsPPVoidParam(), 0,
                                         nullptr)) {
                    ++found;
                }
                if (round % 50 == 0) {
                    // Dropping a key now and then sends later lookups back to the segments instead
                    // of the cache. The result is ignored, since another thread may have removed
                    // the key already.
                    manager->UnregisterResource(key);
                }
            }
        });
    }
    std::thread registrar([&] {
        while (!done.load()) {
            manager->RegisterDBSegmentFront(front);
            uint32_t count = 0;
            manager->EnumerateDBSegments(nullptr, count);
            // The callback returns true, so the walk covers the whole list while the readers are
            // using it.
            manager->EnumerateDBSegments([](cIVXPersistDBSegment*, void*) { return true; }, nullptr);
            manager->UnregisterDBSegment(front);
        }
    });
    for (std::thread& reader : readers) {
        reader.join();
    }
    // Set after the readers have finished, so the segment list can keep changing for as long as
    // they run.
    done = true;
    registrar.join();
    // 4 threads with 2000 rounds each make 8000 lookups, and not one may miss.
    EXPECT_EQ(found.load(), 4u * 2000u) << "every key is held by the base segment";
    // Called after every thread has been joined, so no lookup runs during shutdown.
    manager->Shutdown();
}

} // namespace
