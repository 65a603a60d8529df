/*
 * Checks a pool that turns texts into small integer handles and finds them again through hash
 * buckets. HandleFromString enters a text but takes no reference; DuplicateHandle and
 * ReleaseHandle do the counting, and the release that brings a count down to zero frees the slot
 * for another text. The fixture gives each of its tests a newly initialised pool, so handles start
 * at 0 and exact values can be expected. The last test uses the shared instance, whose lifetime
 * doesn't depend on references.
 */
#include "scenegraph/core/VXSGStringPool.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/VXQueryInterfaceCases.h"

namespace {

using nVXSceneGraph::cIStringPool;
using nVXSceneGraph::cStringPool;

// Zero can't serve as the null handle, because the first text entered gets handle 0.
constexpr uint32_t kNull = cIStringPool::kNullHandle;
constexpr bool kSensitive = cIStringPool::kCaseSensitive;
constexpr bool kFolded = cIStringPool::kCaseInsensitive;

class VXSGStringPool : public ::testing::Test {
protected:
    // A failed assertion here makes gtest skip the test body, so no test runs on a pool that
    // didn't start.
    void SetUp() override { ASSERT_TRUE(mPool.Init()); }

    std::vector<uint32_t> LiveHandles() const {
        std::vector<uint32_t> handles;
        // AtEnd has to be asked before Current. The walk goes up through the slots, which is why
        // the expected lists are in ascending order.
        for (cIStringPool::tHandleSequence live = mPool.AllocatedHandles(); !live.AtEnd(); live.Next()) {
            handles.push_back(live.Current());
        }
        return handles;
    }
    // A held entry, as a handle reference holds it.
    uint32_t Held(const char* text) {
        const uint32_t handle = mPool.HandleFromString(text, kSensitive);
        // The lookup leaves the count at zero, so this is the first reference and a single
        // ReleaseHandle frees the entry. Without it that release would be ignored.
        mPool.DuplicateHandle(handle);
        return handle;
    }
    // Length tells live from free because the pool refuses texts of length zero: a live entry has
    // at least one character, and any other handle answers 0.
    bool IsLive(uint32_t handle) const { return mPool.StringLengthFromHandle(handle) != 0; }

    cStringPool mPool;
};

TEST_F(VXSGStringPool, RefusesNullAndEmptyTextsAndEverythingBeforeInit) {
    cStringPool uninitialised;
    struct Case {
        const char* name;
        cStringPool* pool;
        const char* text;
    };
    const Case cases[] = {
        {"null text", &mPool, nullptr},
        {"empty text", &mPool, ""},
        {"before Init", &uninitialised, "bone"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.pool->HandleFromString(c.text, kSensitive), kNull);
        EXPECT_EQ(c.pool->HandleFromString(c.text, kFolded), kNull);
    }
    // Refused texts must not leave an entry behind either.
    EXPECT_TRUE(LiveHandles().empty());
    EXPECT_TRUE(uninitialised.AllocatedHandles().AtEnd());
}

TEST_F(VXSGStringPool, OneTextIsOneEntryThatNoLookupHolds) {
    const uint32_t first = mPool.HandleFromString("bone", kSensitive);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(mPool.HandleFromString("bone", kSensitive), first);
    EXPECT_EQ(LiveHandles(), std::vector<uint32_t>{0});
    // The two look-ups took no reference: one duplicate and one release free the entry.
    mPool.DuplicateHandle(first);
    mPool.ReleaseHandle(first);
    EXPECT_FALSE(IsLive(first));
    // The next new text gets slot 0, so the entry was really given up and not just hidden.
    EXPECT_EQ(mPool.HandleFromString("other", kSensitive), first);
}

TEST_F(VXSGStringPool, FoldedTextsAreStoredInLowerCase) {
    const uint32_t folded = mPool.HandleFromString("Bone", kFolded);
    EXPECT_STREQ(mPool.StringFromHandle(folded), "bone");
    EXPECT_EQ(mPool.StringLengthFromHandle(folded), 4u);
    // The hash is taken from the text as stored, so "bone" here and the unfolded "Bone" further
    // down have different values.
    EXPECT_EQ(mPool.StringHashFromHandle(folded), 0x2E0E4892u);
    // A case-sensitive look-up of the lower-case text finds the folded entry, and every spelling folds to
    // it; the text as written is an entry of its own.
    EXPECT_EQ(mPool.HandleFromString("bone", kSensitive), folded);
    EXPECT_EQ(mPool.HandleFromString("BONE", kFolded), folded);
    const uint32_t sensitive = mPool.HandleFromString("Bone", kSensitive);
    EXPECT_NE(sensitive, folded);
    EXPECT_STREQ(mPool.StringFromHandle(sensitive), "Bone");
    EXPECT_EQ(mPool.StringHashFromHandle(sensitive), 0x581F8114u);
    // Bytes above 0x7F are not folded.
    EXPECT_STREQ(mPool.StringFromHandle(mPool.HandleFromString("\xC3\x89T\xC3\xA9", kFolded)),
                 "\xC3\x89t\xC3\xA9");
}

TEST_F(VXSGStringPool, FreedHandlesAreReusedNewestFirst) {
    std::vector<uint32_t> handles;
    for (const char* text : {"h0", "h1", "h2", "h3", "h4", "h5"}) {
        // The entries have to be held, or the releases below would free nothing.
        handles.push_back(Held(text));
    }
    EXPECT_EQ(handles, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
    mPool.ReleaseHandle(3);
    mPool.ReleaseHandle(5);
    // Free slots work as a stack: 3 and then 5 were released, so 5 is handed out first, then 3,
    // and only then the unused slot 6.
    EXPECT_EQ(mPool.HandleFromString("new one", kSensitive), 5u);
    EXPECT_EQ(mPool.HandleFromString("new two", kSensitive), 3u);
    EXPECT_EQ(mPool.HandleFromString("new three", kSensitive), 6u);
    // The freed texts are gone: entering one again makes a new entry.
    EXPECT_EQ(mPool.HandleFromString("h3", kSensitive), 7u);
}

TEST_F(VXSGStringPool, EntriesLiveUntilTheirLastReleaseAndNoFurther) {
    const uint32_t handle = mPool.HandleFromString("tag", kSensitive);
    // Releasing an entry that nobody holds is ignored, so its count can never go below zero.
    mPool.ReleaseHandle(handle);
    EXPECT_TRUE(IsLive(handle));
    // Two duplicates need two releases: the count goes 2, 1 with the entry still live, then 0,
    // which frees it.
    mPool.DuplicateHandle(handle);
    mPool.DuplicateHandle(handle);
    mPool.ReleaseHandle(handle);
    EXPECT_TRUE(IsLive(handle));
    mPool.ReleaseHandle(handle);
    EXPECT_FALSE(IsLive(handle));
    // Null, out-of-range and free handles are ignored by every operation.
    for (uint32_t stale : {kNull, handle, 99u}) {
        SCOPED_TRACE(stale);
        // Duplicating a freed handle must not bring the entry back; the empty list after the loop
        // confirms it.
        mPool.DuplicateHandle(stale);
        mPool.ReleaseHandle(stale);
        EXPECT_STREQ(mPool.StringFromHandle(stale), "");
        EXPECT_EQ(mPool.StringLengthFromHandle(stale), 0u);
        EXPECT_EQ(mPool.StringHashFromHandle(stale), 0u);
        EXPECT_EQ(mPool.StringHashCRC32FromHandle_DEPRECATED(stale), 0u);
    }
    EXPECT_TRUE(LiveHandles().empty());
}

TEST_F(VXSGStringPool, AllocatedHandlesSkipFreeSlots) {
    Held("zero");
    const uint32_t one = Held("one");
    Held("two");
    mPool.ReleaseHandle(one);
    EXPECT_EQ(LiveHandles(), (std::vector<uint32_t>{0, 2}));
    // A walk that starts on a free slot begins at the next live handle; copies walk on their own.
    mPool.ReleaseHandle(0);
    cIStringPool::tHandleSequence live = mPool.AllocatedHandles();
    ASSERT_FALSE(live.AtEnd());
    EXPECT_EQ(live.Current(), 2u);
    // The copy is taken while the walk stands on 2 and keeps that position when the original moves
    // on to the end.
    cIStringPool::tHandleSequence copy = live;
    live.Next();
    EXPECT_TRUE(live.AtEnd());
    EXPECT_FALSE(copy.AtEnd());
}

TEST_F(VXSGStringPool, DeprecatedChecksumIsTheFoldedCRC) {
    const uint32_t lower = mPool.HandleFromString("abc", kSensitive);
    const uint32_t upper = mPool.HandleFromString("ABC", kSensitive);
    // Only the checksum ignores case; "abc" and "ABC" remain two entries with two handles.
    EXPECT_EQ(mPool.StringHashCRC32FromHandle_DEPRECATED(lower), 0x9B73448Cu);
    EXPECT_EQ(mPool.StringHashCRC32FromHandle_DEPRECATED(upper), 0x9B73448Cu);
    // A repeated call must give the same answer, whether the value is computed again or kept.
    EXPECT_EQ(mPool.StringHashCRC32FromHandle_DEPRECATED(lower), 0x9B73448Cu);
}

TEST_F(VXSGStringPool, ShutdownEmptiesThePoolAndInitStartsAgainAtZero) {
    Held("a");
    Held("b");
    // Entries that are still held don't stop the shutdown.
    ASSERT_TRUE(mPool.Shutdown());
    EXPECT_EQ(mPool.HandleFromString("c", kSensitive), kNull);
    EXPECT_STREQ(mPool.StringFromHandle(0), "");
    EXPECT_TRUE(mPool.AllocatedHandles().AtEnd());
    ASSERT_TRUE(mPool.Init());
    // "b" had handle 1 before. Handles must not be kept across a shutdown, since 0 meant "a" then
    // and means "b" now.
    EXPECT_EQ(mPool.HandleFromString("b", kSensitive), 0u);
    EXPECT_EQ(mPool.BucketCount(), 2u);
}

TEST_F(VXSGStringPool, GrowsToPrimesAtMostTwoEntriesPerBucketAndFindsEveryEntry) {
    // Init alone makes no buckets; the first text does.
    EXPECT_EQ(mPool.BucketCount(), 0u);
    std::vector<uint32_t> bucketCounts;
    std::vector<std::string> texts;
    for (int i = 0; i < 3000; ++i) {
        texts.push_back("name_" + std::to_string(i * 7919));
        // No entry is held here, yet none is freed: an entry with a count of zero stays until a
        // release follows a duplicate. The handles therefore run from 0 to 2999 without a gap.
        EXPECT_EQ(mPool.HandleFromString(texts.back().c_str(), kSensitive), static_cast<uint32_t>(i));
        EXPECT_LE(static_cast<uint32_t>(i + 1), 2 * mPool.BucketCount());
        // Only changes are recorded, so the list is the history of growth. For example 2 * 4 = 8
        // leads to 11, and 11 * 4 = 44 leads to 47. At two per bucket 769 buckets take 1538
        // entries, so 3000 need the step to 3079.
        if (bucketCounts.empty() || bucketCounts.back() != mPool.BucketCount()) {
            bucketCounts.push_back(mPool.BucketCount());
        }
    }
    // Each growth goes to the next prime at least four times the bucket count.
    EXPECT_EQ(bucketCounts, (std::vector<uint32_t>{2, 11, 47, 191, 769, 3079}));
    for (size_t i = 0; i < texts.size(); ++i) {
        // Getting the first handle back shows that growing the table carried the entry over and
        // didn't enter the text again.
        ASSERT_EQ(mPool.HandleFromString(texts[i].c_str(), kSensitive), i) << texts[i];
        ASSERT_EQ(mPool.StringFromHandle(static_cast<uint32_t>(i)), texts[i]);
    }
    // Freeing every second entry keeps the others findable.
    for (uint32_t handle = 0; handle < texts.size(); handle += 2) {
        // The pair is needed because these entries are unheld and a release alone would be
        // ignored.
        mPool.DuplicateHandle(handle);
        mPool.ReleaseHandle(handle);
    }
    for (uint32_t handle = 1; handle < texts.size(); handle += 2) {
        // These odd handles were never released, so taking their neighbours out of the buckets
        // must not cut them off.
        ASSERT_EQ(mPool.HandleFromString(texts[handle].c_str(), kSensitive), handle);
    }
}

TEST(VXSGStringPoolInstance, IsOneObjectThatReferencesNeverDestroy) {
    cStringPool* pool = cStringPool::Instance();
    EXPECT_EQ(pool, cStringPool::Instance());
    cIStringPool* asInterface = pool;
    // Each row gives a name, an interface id, whether an out pointer is passed, and whether the
    // query should succeed.
    vx::testing::ExpectQueryInterface(asInterface, asInterface,
                                      {{"pool", 0x4CAA9810, true, true},
                                       {"unknown", 1, true, true},
                                       {"null out", 0x4CAA9810, false, false},
                                       {"other", 0x25074B4D, true, false}});
    // The count is a constant 1: two releases after one AddRef would have used up the references
    // of an ordinary counted object.
    EXPECT_EQ(pool->AddRef(), 1u);
    EXPECT_EQ(pool->Release(), 1u);
    EXPECT_EQ(pool->Release(), 1u);
}

} // namespace
