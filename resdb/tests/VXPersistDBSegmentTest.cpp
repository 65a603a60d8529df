/*
 * Tests what a segment does on top of its storage kind: counting references, holding a recursive
 * lock around record operations, and owning a namespace and a cache. An in-memory segment serves
 * as the kind, and small subclasses count destructions or note the lock's state. Public calls such
 * as ReadRecord take the lock and then run the kind's matching Do method, so the tests call the
 * public side and observe from the Do side. Namespaces and caches are handed over with no
 * reference of the test's own, which lets a flag or counter show exactly when the segment lets go.
 * The last test covers the in-memory segment itself, on which the others rely.
 */
#include "resdb/VXPersistDBSegment.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistResourceKeyFilter.h"
#include "resdb/tests/VXMemoryRecord.h"
#include "testing/VXQueryInterfaceCases.h"
#include "testing/VXRefBalance.h"

namespace {

using Key = cVXPersistResourceKey;
const Key kKey(1, 2, 3);

// A segment whose destructor takes and drops references to itself, as a kind's clean-up may.
class cCountedSegment : public cVXMemorySegment {
public:
    // The counter belongs to the test and must outlive the segment, whose destructor still writes
    // to it.
    explicit cCountedSegment(std::atomic<int>& destructions) : mDestructions(destructions) {}

protected:
    // Being protected, it cannot be reached by a delete in a test; the segment goes away through
    // Release.
    ~cCountedSegment() override {
        // The count is already zero when the destructor runs. This pair raises it to one and drops
        // it again, so a Release that deleted on every drop to zero would enter the destructor a
        // second time.
        AddRef();
        Release();
        ++mDestructions;
    }

private:
    // Atomic because the last Release may come from a worker thread, and kept outside the segment
    // because it is read after the segment is gone.
    std::atomic<int>& mDestructions;
};

// A namespace with a plain count that tells when it is destroyed.
class cTestNamespace : public cIVXPersistDBSegmentNamespace {
public:
    explicit cTestNamespace(bool& destroyed) : mDestroyed(destroyed) {}
    virtual ~cTestNamespace() { mDestroyed = true; }
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++mRefCount; }
    uint32_t Release() override {
        // A count of 0 or 1 destroys the object, so a single Release is enough even if AddRef was
        // never called. From 2, the count falls to 1 and 1 is returned.
        if (mRefCount < 2) {
            delete this;
            return 0;
        }
        return --mRefCount;
    }
    // The tests only need something to hold and release, so translation in either direction just
    // reports failure.
    bool TranslateToLocalKey(const Key&, Key&) override { return false; }
    bool TranslateToGlobalKey(const Key&, Key&) override { return false; }
    uint32_t GetNamespaceID() override { return 0xFFFFFFFF; }
    void SetNamespaceID(uint32_t) override {}

private:
    // Starts at 0, so a new object can go straight to SetNamespace, whose reference is then the
    // only one.
    uint32_t mRefCount = 0;
    // Refers to a flag in the test, since the object cannot be asked once it is gone.
    bool& mDestroyed;
};

TEST(VXPersistDBSegment, LastReleaseDestroysOnceEvenWhenTheDestructorTakesReferences) {
    std::atomic<int> destructions = 0;
    cIVXPersistDBSegment* segment = new cCountedSegment(destructions);
    // A new segment starts with a count of 0, so the first AddRef gives 1.
    EXPECT_EQ(segment->AddRef(), 1u);
    // The two flags of a case say whether an out pointer is passed and whether the query should
    // succeed.
    vx::testing::ExpectQueryInterface(segment, segment,
                                      {{"segment", cIVXPersistDBSegment::kIID, true, true},
                                       {"unknown", cIVXUnknown::kIID, true, true},
                                       {"record", cIVXPersistDBRecord::kIID, true, false},
                                       {"no out pointer", cIVXPersistDBSegment::kIID, false, false}});
    // Getting 2 here shows that the queries above left no reference behind.
    EXPECT_EQ(segment->AddRef(), 2u);
    EXPECT_EQ(segment->Release(), 1u);
    EXPECT_EQ(destructions, 0);
    EXPECT_EQ(segment->Release(), 0u);
    EXPECT_EQ(destructions, 1);
}

TEST(VXPersistDBSegment, ThreadedAddRefAndReleaseDestroyOnce) {
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::atomic<int> destructions = 0;
    cIVXPersistDBSegment* segment = new cCountedSegment(destructions);
    // One reference for this thread and one for each worker, which drops it last.
    for (int i = 0; i <= kThreads; ++i) {
        segment->AddRef();
    }
    std::vector<std::thread> workers;
    for (int i = 0; i < kThreads; ++i) {
        workers.emplace_back([segment] {
            for (int round = 0; round < kRounds; ++round) {
                // The worker still holds its own reference during the loop, so no round can bring
                // the count to zero. The pairs only make the threads compete for the counter.
                segment->AddRef();
                segment->Release();
            }
            segment->Release();
        });
    }
    // Dropped before the joins, so the final reference may fall to this thread or to any worker.
    // The raw pointer must not be used after this line.
    segment->Release();
    for (std::thread& worker : workers) {
        worker.join();
    }
    // Read after every worker has ended, so no Release can still be running.
    EXPECT_EQ(destructions, 1);
}

TEST(VXPersistDBSegment, ThreadedLockHoldsOffRecordOperations) {
    cKJAutoRefCount<cVXMemorySegment> segment(new cVXMemorySegment);
    segment->PutRecord(kKey, {1});
    std::atomic<bool> found = false;
    // Taken before the other thread starts, so that thread is certain to meet a held lock.
    ASSERT_TRUE(segment->Lock());
    // The lock is recursive: its holder may still call record operations.
    EXPECT_TRUE(segment->TestForRecord(kKey));
    std::thread other([&] { found = segment->TestForRecord(kKey); });
    // Gives the other thread time to reach the lock. If it starts late, found is still false, so
    // slow scheduling cannot make the check fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(found);
    // Has to come before the join: the other thread cannot finish while the lock is held, and
    // joining first would wait for ever.
    ASSERT_TRUE(segment->Unlock());
    other.join();
    EXPECT_TRUE(found);
}

// Notes whether the segment's lock was held whenever a record operation of the kind ran.
class cLockCheckingSegment : public cVXMemorySegment {
public:
    int mCalls = 0;
    bool mAlwaysLocked = true;
    // Lets a test ask from outside, between calls, whether the lock was given back.
    bool IsHeld() { return GetSegmentLock().IsLocked() != 0; }

protected:
    void Note() {
        ++mCalls;
        // Once false it stays false, so a single call without the lock is still visible at the end
        // of the test.
        mAlwaysLocked = mAlwaysLocked && GetSegmentLock().IsLocked() != 0;
    }
    // The comma operator runs Note first and then returns the kind's own result. The overrides
    // below use the same form, so they observe the lock without changing what an operation does.
    bool DoTestForRecord(const Key& key) override { return Note(), cVXMemorySegment::DoTestForRecord(key); }
    uint32_t DoGetRecordSize(const Key& key) override {
        return Note(), cVXMemorySegment::DoGetRecordSize(key);
    }
    bool DoOpenRecord(const Key& key, cIVXPersistDBRecord** record, int32_t access) override {
        return Note(), cVXMemorySegment::DoOpenRecord(key, record, access);
    }
    bool DoCreateNewRecord(const Key& key, cIVXPersistDBRecord** record) override {
        return Note(), cVXMemorySegment::DoCreateNewRecord(key, record);
    }
    bool DoCloseRecord(cIVXPersistDBRecord* record) override {
        return Note(), cVXMemorySegment::DoCloseRecord(record);
    }
    bool DoAbortRecord(cIVXPersistDBRecord* record) override {
        return Note(), cVXMemorySegment::DoAbortRecord(record);
    }
    bool DoDeleteRecord(const Key& key) override { return Note(), cVXMemorySegment::DoDeleteRecord(key); }
    uint32_t DoReadRecord(const Key& key, void* buffer, uint32_t& size) override {
        return Note(), cVXMemorySegment::DoReadRecord(key, buffer, size);
    }
    bool DoWriteRecord(const Key& key, const void* buffer, uint32_t size) override {
        return Note(), cVXMemorySegment::DoWriteRecord(key, buffer, size);
    }
    uint32_t DoGetRecordCount(cIVXPersistResourceKeyFilter* filter) override {
        return Note(), cVXMemorySegment::DoGetRecordCount(filter);
    }
    uint32_t DoGetResourceKeyList(cVXPersistResourceKeyList* keys,
                                  cIVXPersistResourceKeyFilter* filter) override {
        return Note(), cVXMemorySegment::DoGetResourceKeyList(keys, filter);
    }
    uint32_t DoGetSegmentChangeID() override { return Note(), cVXMemorySegment::DoGetSegmentChangeID(); }
    bool DoSetNamespace(cIVXPersistDBSegmentNamespace* keyNamespace) override {
        return Note(), cVXMemorySegment::DoSetNamespace(keyNamespace);
    }
    bool DoGetNamespace(cIVXPersistDBSegmentNamespace** keyNamespace) override {
        return Note(), cVXMemorySegment::DoGetNamespace(keyNamespace);
    }
};

TEST(VXPersistDBSegment, RecordOperationsRunTheKindsOperationUnderTheLock) {
    cKJAutoRefCount<cLockCheckingSegment> segment(new cLockCheckingSegment);
    // Calls go through the public interface, as a user of the segment would make them; the smart
    // pointer remains for the counters and the lock.
    cIVXPersistDBSegment* s = segment;
    segment->PutRecord(kKey, {1, 2});
    uint8_t buffer[4] = {};
    uint32_t size = sizeof buffer;
    // Starts at 7 so that the 0 expected later must have been written by the call.
    uint32_t changeId = 7;
    cKJAutoRefCount<cIVXPersistDBRecord> record;
    cIVXPersistDBSegmentNamespace* keyNamespace = nullptr;
    struct Case {
        const char* name;
        // Tells whether the operation behaved as expected, which is not the same as the
        // operation's own result: the GetNamespace case expects a failure and negates it.
        std::function<bool()> call;
    };
    // The order matters, because the cases share one segment and one record. WriteRecord adds a
    // second key, so the record count and key list after it both give 2. OpenRecord fills the
    // record that CloseRecord takes, and CreateNewRecord the one that AbortRecord takes.
    // DeleteRecord needs the first key to have survived that abort. GetNamespace finds nothing
    // because the case before it set null.
    const Case cases[] = {
        {"TestForRecord", [&] { return s->TestForRecord(kKey); }},
        {"GetRecordSize", [&] { return s->GetRecordSize(kKey) == 2; }},
        {"ReadRecord", [&] { return s->ReadRecord(kKey, buffer, size) == 2 && size == 2 && buffer[1] == 2; }},
        {"WriteRecord", [&] { return s->WriteRecord(Key(9, 9, 9), buffer, 2); }},
        {"GetRecordCount", [&] { return s->GetRecordCount(nullptr) == 2; }},
        {"GetResourceKeyList", [&] { return s->GetResourceKeyList(nullptr, nullptr) == 2; }},
        {"GetSegmentChangeID", [&] { return s->GetSegmentChangeID() == 0; }},
        {"GetRecordChangeID", [&] { return s->GetRecordChangeID(kKey, changeId) && changeId == 0; }},
        {"OpenRecord", [&] { return s->OpenRecord(kKey, record.AsPPTypeParam(), 1); }},
        {"CloseRecord", [&] { return s->CloseRecord(record); }},
        {"CreateNewRecord", [&] { return s->CreateNewRecord(kKey, record.AsPPTypeParam()); }},
        {"AbortRecord", [&] { return s->AbortRecord(record); }},
        {"DeleteRecord", [&] { return s->DeleteRecord(kKey); }},
        {"SetNamespace", [&] { return s->SetNamespace(nullptr); }},
        {"GetNamespace", [&] { return !s->GetNamespace(&keyNamespace); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int callsBefore = segment->mCalls;
        EXPECT_TRUE(c.call());
        // The test asks for more calls, not exactly one, since an operation may use several Do
        // methods. GetRecordChangeID has no override of its own here and counts through the ones
        // it reaches.
        EXPECT_GT(segment->mCalls, callsBefore);
        // The lock must be free again after each call, including the one whose operation fails.
        EXPECT_FALSE(segment->IsHeld());
    }
    EXPECT_TRUE(segment->mAlwaysLocked);
}

TEST(VXPersistDBSegment, RecordChangeIdIsZeroForHeldKeysOnly) {
    cKJAutoRefCount<cVXMemorySegment> segment(new cVXMemorySegment);
    // An empty record still makes its key a held one: presence decides, not size.
    segment->PutRecord(kKey, {});
    // With 5 as the start value, the unknown key can be seen to leave the variable alone and the
    // known key to set it to 0.
    uint32_t changeId = 5;
    EXPECT_FALSE(segment->GetRecordChangeID(Key(7, 7, 7), changeId));
    EXPECT_EQ(changeId, 5u);
    EXPECT_TRUE(segment->GetRecordChangeID(kKey, changeId));
    EXPECT_EQ(changeId, 0u);
}

TEST(VXPersistDBSegment, HoldsNamespaceAndCacheUntilShutdown) {
    bool namespaceDestroyed = false;
    std::atomic<int> cacheDestructions = 0;
    cKJAutoRefCount<cVXMemorySegment> segment(new cVXMemorySegment);
    auto* keyNamespace = new cTestNamespace(namespaceDestroyed);
    auto* cache = new cCountedSegment(cacheDestructions);

    cIVXPersistDBSegmentNamespace* out = nullptr;
    EXPECT_FALSE(segment->GetNamespace(&out));
    EXPECT_EQ(out, nullptr);
    ASSERT_TRUE(segment->SetNamespace(keyNamespace));
    // Setting the same object again must neither leak nor destroy it. Releasing the old pointer
    // before taking the new one would drop its count from 1 to 0 and delete the namespace just
    // passed in. The repeated cache call below checks the same rule.
    ASSERT_TRUE(segment->SetNamespace(keyNamespace));
    segment->SetSegmentCache(cache);
    segment->SetSegmentCache(cache);
    EXPECT_EQ(vx::testing::CurrentRefs(cache), 1u);
    EXPECT_EQ(vx::testing::CurrentRefs(keyNamespace), 1u);

    ASSERT_TRUE(segment->GetNamespace(&out));
    EXPECT_EQ(out, keyNamespace);
    // GetNamespace gave the caller a reference, raising the count from 1 to 2, so this Release
    // goes back to the segment's own 1.
    EXPECT_EQ(out->Release(), 1u);

    // The segment holds the last reference to both objects, so letting go of them destroys them
    // here, while the segment itself lives on.
    ASSERT_TRUE(segment->Shutdown());
    EXPECT_TRUE(namespaceDestroyed);
    EXPECT_EQ(cacheDestructions, 1);
    EXPECT_FALSE(segment->GetNamespace(&out));
}

TEST(VXPersistDBSegment, ReplacingOrDestroyingReleasesWhatItHeld) {
    std::atomic<int> destructions = 0;
    bool firstDestroyed = false;
    bool secondDestroyed = false;
    {
        // The inner scope ends the segment's life without a Shutdown, so the checks after it show
        // what the destructor releases.
        cKJAutoRefCount<cVXMemorySegment> segment(new cVXMemorySegment);
        segment->SetNamespace(new cTestNamespace(firstDestroyed));
        segment->SetNamespace(new cTestNamespace(secondDestroyed));
        // The replaced namespace goes at once and does not wait for the segment's end.
        EXPECT_TRUE(firstDestroyed);
        segment->SetSegmentCache(new cCountedSegment(destructions));
        // Null is a valid cache and simply drops the current one, which brings the counter to 1;
        // the cache set next is the second, released with the segment.
        segment->SetSegmentCache(nullptr);
        EXPECT_EQ(destructions, 1);
        segment->SetSegmentCache(new cCountedSegment(destructions));
    }
    EXPECT_TRUE(secondDestroyed);
    EXPECT_EQ(destructions, 2);
}

TEST(VXPersistDBSegment, MemorySegmentCommitsClosedRecordsAndListsKeys) {
    cKJAutoRefCount<cVXMemorySegment> segment(new cVXMemorySegment);
    segment->PutRecord(Key(5, 1, 1), {1});
    segment->PutRecord(Key(6, 1, 2), {2});
    cKJAutoRefCount<cIVXPersistDBRecord> record;
    ASSERT_TRUE(segment->CreateNewRecord(Key(5, 2, 3), record.AsPPTypeParam()));
    cKJAutoRefCount<cIVXPersistDBSerialRecord> serial;
    // The record's serial interface offers the typed setters that the plain record pointer does
    // not.
    ASSERT_TRUE(record->QueryInterface(cIVXPersistDBSerialRecord::kIID, serial.AsPPVoidParam()));
    ASSERT_TRUE(serial->SetFieldUint16(0x0102));
    // A new record stays invisible to the segment until it is closed; only then do its two bytes
    // count as stored.
    EXPECT_FALSE(segment->TestForRecord(Key(5, 2, 3)));
    ASSERT_TRUE(record->Close());
    EXPECT_EQ(segment->GetRecordSize(Key(5, 2, 3)), 2u);

    cIVXPersistDBRecord* missing = nullptr;
    // Opening an unknown key fails without creating a record, and the out pointer stays null.
    EXPECT_FALSE(segment->OpenRecord(Key(7, 7, 7), &missing, cIVXPersistDBSegment::kAccessRead));
    EXPECT_EQ(missing, nullptr);

    cKJAutoRefCount<cVXPersistResourceKeyFilterByType> byType(new cVXPersistResourceKeyFilterByType(5));
    cVXPersistResourceKeyList keys;
    // An entry already in the list shows that keys are appended. The call returns the 2 keys it
    // added, while the list grows from 1 to 3.
    keys.push_back(Key(0, 0, 0));
    EXPECT_EQ(segment->GetResourceKeyList(&keys, byType), 2u);
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[1], Key(5, 1, 1));
    EXPECT_EQ(keys[2], Key(5, 2, 3));
    EXPECT_EQ(segment->GetRecordCount(nullptr), 3u);
    EXPECT_TRUE(segment->DeleteRecord(Key(6, 1, 2)));
    // The key is already gone, so a second delete reports failure.
    EXPECT_FALSE(segment->DeleteRecord(Key(6, 1, 2)));
    // The smart pointers still hold the record at this point. It is Close that ends its time as an
    // open record, not the last Release.
    EXPECT_EQ(segment->GetOpenRecordCount(), 0);
}

} // namespace
