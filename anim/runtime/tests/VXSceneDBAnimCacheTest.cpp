// The animation system's resource caches, follower lists and the predictive-map stream.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "anim/resources/VXAnimResourceConst.h"
#include "anim/runtime/VXSceneDBAnimSystem.h"
#include "anim/runtime/tests/RuntimeTestSupport.h"
#include "anim/runtime/tests/TestCharacter.h"
#include "resdb/tests/VXMemoryRecord.h"

namespace {

using namespace nVXSceneDBAnim;

// The tests count on the cache charging 50 for one editable animation, so the totals they check
// are multiples of it, such as 122 × 50 = 6100.
constexpr uint32_t kEditableSize = 50;

// Gives each test its own system, built directly with new, so caches, counters and follower lists
// start empty every time. The helpers build resources with predictable ids and read the cache back
// through its public links and look-ups.
class AnimCaches : public runtimetest::CharacterFixture {
protected:
    // An editable animation (size 50) whose id is {instance, instance + 0x100}.
    static cKJAutoRefCount<cIAnimResource> Animation(uint32_t instance, const char* name = nullptr) {
        cKJAutoRefCount<cAnimResource> resource(new cAnimResource());
        if (name != nullptr) {
            resource->SetNameAndSegment(name, nullptr);
        }
        // The last two key words become the animation id that the caches look up, so ID() has to
        // build the same pair: instance 7 gives {7, 0x107}.
        resource->SetKey(cVXPersistResourceKey(cAnimResource::kCLSID, 0, instance, instance + 0x100));
        return cKJAutoRefCount<cIAnimResource>(static_cast<cIAnimResource*>(resource.operator->()));
    }
    // A compact animation that holds no data, so its size is 0.
    static cKJAutoRefCount<cIAnimResource> EmptyCompact(uint32_t instance) {
        cKJAutoRefCount<cAnimResourceConst> resource(new cAnimResourceConst());
        // The second id word is 1 here and not instance + 0x100, so ID() does not match these
        // resources; a look-up for one must spell out {instance, 1}.
        resource->SetKey(cVXPersistResourceKey(cAnimResourceConst::kCLSID, 0, instance, 1));
        return cKJAutoRefCount<cIAnimResource>(static_cast<cIAnimResource*>(resource.operator->()));
    }
    static tAnimID ID(uint32_t instance) { return {instance, instance + 0x100}; }

    // The LRU list from the head, checking the back links on the way.
    std::vector<cIAnimResource*> LRUOrder() {
        std::vector<cIAnimResource*> order;
        // Null to begin with, because the head must have no predecessor.
        cIAnimResource* previous = nullptr;
        for (cIAnimResource* at = mSystem->LRUCacheHead(); at != nullptr;
             at = at->NextAnimationResourceInCache()) {
            EXPECT_EQ(at->PreviousAnimationResourceInCache(), previous);
            order.push_back(at);
            previous = at;
        }
        // After the loop previous is the last node visited, or null if there was none, so this one
        // check covers both the tail pointer and the empty list.
        EXPECT_EQ(mSystem->LRUCacheTail(), previous);
        return order;
    }
    // True means that the system has an answer for the id, not that it holds a resource: an id
    // marked missing gives true as well, with a null result. The smart pointer gives back the
    // reference that a hit hands out.
    bool IsKnown(const tAnimID& id) {
        cKJAutoRefCount<cIAnimResource> found;
        return mSystem->CachedAnimResource(id, nullptr, found.AsPPTypeParam());
    }

    cKJAutoRefCount<cSceneDBAnimSystem> mSystem{new cSceneDBAnimSystem()};
};

TEST_F(AnimCaches, TheLRUCacheIsBoundedByTheSizesAndEvictsTheLeastRecentlyUsed) {
    // The vector keeps its own references, so an evicted animation stays alive and can still be
    // asked whether it is cached.
    std::vector<cKJAutoRefCount<cIAnimResource>> animations;
    // 122 animations take 6100 of the 6144 allowed. The 123rd would bring the total to 6150, so
    // the tail has to go, which is instance 1 at index 0.
    for (uint32_t i = 1; i <= 123; ++i) {
        animations.push_back(Animation(i));
        mSystem->UpdateCache(animations.back(), false);
    }
    // 123 × 50 is above 6144: the first one left.
    EXPECT_EQ(mSystem->LRUCacheSize(), 6100u);
    EXPECT_EQ(mSystem->NumLRUAnimResources(), 122u);
    EXPECT_FALSE(animations[0]->IsCached());
    EXPECT_FALSE(IsKnown(ID(1)));
    EXPECT_TRUE(animations[1]->IsInLRUCache());
    const std::vector<cIAnimResource*> order = LRUOrder();
    ASSERT_EQ(order.size(), 122u);
    EXPECT_EQ(order.front(), animations[122].operator->());
    EXPECT_EQ(order.back(), animations[1].operator->());

    // Lowering the maximum trims from the tail at once; touches afterwards only reorder.
    mSystem->SetLRUCacheMaxSize(3 * kEditableSize + 10);
    EXPECT_EQ(LRUOrder(), (std::vector<cIAnimResource*>{animations[122], animations[121], animations[120]}));
    // From 122, 121, 120 the touch of 120 gives 120, 122, 121, and the touch of 121 gives 121,
    // 120, 122. The second touch of 121 finds it at the head already and must leave order, count
    // and size alone.
    for (size_t touched : {120u, 121u, 121u}) {
        mSystem->UpdateCache(animations[touched], true);
    }
    EXPECT_EQ(LRUOrder(), (std::vector<cIAnimResource*>{animations[121], animations[120], animations[122]}));
    EXPECT_EQ(mSystem->LRUCacheSize(), 3 * kEditableSize);
    EXPECT_EQ(mSystem->NumLRUAnimResources(), 3u);

    // A resource larger than the maximum by itself leaves again at once.
    mSystem->SetLRUCacheMaxSize(kEditableSize - 1);
    EXPECT_EQ(mSystem->NumLRUAnimResources(), 0u);
    cKJAutoRefCount<cIAnimResource> large = Animation(500);
    mSystem->UpdateCache(large, false);
    EXPECT_EQ(mSystem->NumLRUAnimResources(), 0u);
    EXPECT_EQ(mSystem->LRUCacheHead(), nullptr);
    EXPECT_FALSE(large->IsCached());
    EXPECT_FALSE(IsKnown(ID(500)));
}

TEST_F(AnimCaches, ThePermanentCacheTakesResourcesOverFromTheLRUCache) {
    cKJAutoRefCount<cIAnimResource> a = Animation(1);
    cKJAutoRefCount<cIAnimResource> b = Animation(2);
    mSystem->UpdateCache(a, false);
    mSystem->UpdateCache(b, false);
    // The 50 units move from one total to the other: the LRU list is left with b alone, and a is
    // counted once, in the permanent cache. The id stays known across the move.
    mSystem->AddToPermanentCache(a);
    EXPECT_TRUE(a->IsInPermanentCache());
    EXPECT_FALSE(a->IsInLRUCache());
    EXPECT_EQ(mSystem->LRUCacheSize(), kEditableSize);
    EXPECT_EQ(mSystem->NumLRUAnimResources(), 1u);
    EXPECT_EQ(mSystem->PermanentCacheSize(), kEditableSize);
    EXPECT_EQ(mSystem->NumPermanentAnimResources(), 1u);
    EXPECT_EQ(LRUOrder(), (std::vector<cIAnimResource*>{b}));
    cKJAutoRefCount<cIAnimResource> found;
    ASSERT_TRUE(mSystem->CachedAnimResource(ID(1), nullptr, found.AsPPTypeParam()));
    EXPECT_EQ(found.operator->(), a.operator->());

    // Touching a permanent resource, or adding it again, changes nothing.
    mSystem->UpdateCache(a, false);
    mSystem->AddToPermanentCache(a);
    EXPECT_EQ(mSystem->NumLRUAnimResources(), 1u);
    EXPECT_EQ(mSystem->NumPermanentAnimResources(), 1u);
    EXPECT_EQ(mSystem->PermanentCacheSize(), kEditableSize);
    EXPECT_EQ(LRUOrder(), (std::vector<cIAnimResource*>{b}));

    // Removal takes it out of whichever list holds it and forgets its id.
    mSystem->RemoveFromCache(a);
    EXPECT_FALSE(a->IsCached());
    // The link is cleared along with the flags, so a removed resource does not lead back into a
    // list it has left.
    EXPECT_EQ(a->NextAnimationResourceInCache(), nullptr);
    EXPECT_EQ(mSystem->NumPermanentAnimResources(), 0u);
    EXPECT_EQ(mSystem->PermanentCacheSize(), 0u);
    EXPECT_FALSE(IsKnown(ID(1)));
    EXPECT_TRUE(IsKnown(ID(2)));
}

TEST_F(AnimCaches, LookUpsTellUnknownMissingAndMismatchedNamesApart) {
    cKJAutoRefCount<cIAnimResource> walk = Animation(7, "Walk_Cycle");
    mSystem->UpdateCache(walk, false);
    // The two flags separate the two results of a look-up: known is the return value, found tells
    // whether a resource comes out. Known without found is the answer for an id that is cached
    // under a different name.
    struct Case {
        const char* name;
        tAnimID id;
        const char* asked;
        bool known;
        bool found;
    };
    const Case cases[] = {
        {"never seen", ID(8), nullptr, false, false},
        {"any name", ID(7), nullptr, true, true},
        {"the name in another case", ID(7), "WALK_cycle", true, true},
        {"another name", ID(7), "run_cycle", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as a valid pointer, so a null afterwards proves that the look-up wrote it and did
        // not just leave the argument alone.
        cIAnimResource* out = walk;
        EXPECT_EQ(mSystem->CachedAnimResource(c.id, c.asked, &out), c.known);
        EXPECT_EQ(out, c.found ? walk.operator->() : nullptr);
        // A raw pointer does not release itself, and a hit carries a reference that the caller
        // must give back.
        if (out != nullptr) {
            out->Release();
        }
    }

    // A known-missing id answers true and null, and a cached id cannot be marked missing.
    mSystem->AddToMissingAnimCache(ID(9));
    mSystem->AddToMissingAnimCache(ID(7));
    cIAnimResource* out = walk;
    EXPECT_TRUE(mSystem->CachedAnimResource(ID(9), nullptr, &out));
    EXPECT_EQ(out, nullptr);
    EXPECT_TRUE(mSystem->CachedAnimResource(ID(7), nullptr, &out));
    EXPECT_EQ(out, walk.operator->());
    out->Release();

    // A resource of a missing id that is cached later leaves the missing entry in place until the resource
    // leaves the cache, which drops the id altogether.
    cKJAutoRefCount<cIAnimResource> late = Animation(9);
    mSystem->UpdateCache(late, false);
    // Being in the list and being reachable by id are separate here: late is linked, yet the
    // missing entry still answers for {9, 0x109} with null.
    EXPECT_TRUE(late->IsInLRUCache());
    EXPECT_TRUE(mSystem->CachedAnimResource(ID(9), nullptr, &out));
    EXPECT_EQ(out, nullptr);
    mSystem->RemoveFromCache(late);
    EXPECT_FALSE(IsKnown(ID(9)));
}

TEST_F(AnimCaches, ClearingEmptiesTheListsEvenOfResourcesWithoutSize) {
    std::vector<cKJAutoRefCount<cIAnimResource>> resources = {EmptyCompact(1), EmptyCompact(2), Animation(3)};
    // Two resources of size 0 give the permanent cache a total of 0 while it is not empty. A clear
    // that went by the size and not by the links or the count would leave both behind.
    std::vector<cKJAutoRefCount<cIAnimResource>> permanent = {EmptyCompact(4), EmptyCompact(5)};
    for (cIAnimResource* resource : resources) {
        mSystem->UpdateCache(resource, false);
    }
    for (cIAnimResource* resource : permanent) {
        mSystem->AddToPermanentCache(resource);
    }
    // The rest of the test means something only if the compact resources really count as 0, so it
    // stops here otherwise.
    ASSERT_EQ(resources[0]->Size(), 0u);
    EXPECT_EQ(mSystem->NumLRUAnimResources(), 3u);
    EXPECT_EQ(mSystem->PermanentCacheSize(), 0u);

    mSystem->ClearLRUCache();
    mSystem->ClearPermanentCache();
    EXPECT_EQ(mSystem->LRUCacheHead(), nullptr);
    EXPECT_EQ(mSystem->LRUCacheTail(), nullptr);
    EXPECT_EQ(mSystem->NumLRUAnimResources(), 0u);
    EXPECT_EQ(mSystem->LRUCacheSize(), 0u);
    EXPECT_EQ(mSystem->NumPermanentAnimResources(), 0u);
    // The outer vectors still own the resources after the clear, which is why their flags and
    // links can be checked one by one.
    for (const auto& list : {resources, permanent}) {
        for (cIAnimResource* resource : list) {
            EXPECT_FALSE(resource->IsCached());
            EXPECT_EQ(resource->NextAnimationResourceInCache(), nullptr);
        }
    }
    // One id from each list, written with the second word 1 that EmptyCompact uses. Both must be
    // forgotten, not just unlinked.
    for (uint32_t instance : {1u, 4u}) {
        cKJAutoRefCount<cIAnimResource> found;
        EXPECT_FALSE(mSystem->CachedAnimResource({instance, 1}, nullptr, found.AsPPTypeParam()));
    }
    // A clear of an empty list ends at once.
    mSystem->ClearLRUCache();
    EXPECT_EQ(mSystem->NumLRUAnimResources(), 0u);
}

// Replays a sequence of additions for one leader and compares the whole list and both counters
// after each. The list is ordered by recency, holds no follower twice and has eight places.
TEST_F(AnimCaches, FollowerListsKeepTheEightLatestFollowers) {
    const tAnimID leader{1, 2};
    struct Step {
        uint32_t follower;
        std::vector<uint32_t> list; // first words, most recent first
        uint32_t purges;
    };
    // Each row builds on the state left by the rows before it, so the order matters and a new row
    // changes what the later ones must expect.
    const Step steps[] = {
        {10, {10}, 0},
        {10, {10}, 0},
        {11, {11, 10}, 0},
        {12, {12, 11, 10}, 0},
        {10, {10, 12, 11}, 0},
        {13, {13, 10, 12, 11}, 0},
        {14, {14, 13, 10, 12, 11}, 0},
        {15, {15, 14, 13, 10, 12, 11}, 0},
        {16, {16, 15, 14, 13, 10, 12, 11}, 0},
        {17, {17, 16, 15, 14, 13, 10, 12, 11}, 0},
        // The ninth distinct one pushes the oldest out.
        {18, {18, 17, 16, 15, 14, 13, 10, 12}, 1},
        // Found in the middle: moved to the front.
        {15, {15, 18, 17, 16, 14, 13, 10, 12}, 1},
        // At the last place it counts as new, and as a purge.
        {12, {12, 15, 18, 17, 16, 14, 13, 10}, 2},
    };
    // Every call counts as a touch, also one that repeats the follower at the front, so the
    // thirteen steps end with thirteen touches.
    uint32_t touches = 0;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.follower);
        mSystem->AddFollowerAnim(leader, {step.follower, 5}, "leader", "follower");
        ++touches;
        const tAnimID* list = mSystem->FollowerAnimList(leader);
        std::vector<uint32_t> words;
        // Unused places hold the empty id, so the first zero instance marks the end of a list with
        // fewer than eight followers.
        for (uint32_t i = 0; i < 8 && list[i].instance != 0; ++i) {
            EXPECT_EQ(list[i].secondInstance, 5u);
            words.push_back(list[i].instance);
        }
        EXPECT_EQ(words, step.list);
        EXPECT_EQ(mSystem->NumPredictivePurges(), step.purges);
    }
    EXPECT_EQ(mSystem->NumPredictiveTouches(), touches);

    // Three leaders now have lists of different lengths: {1, 2} has eight followers, {3, 3} two
    // and {4, 4} one.
    mSystem->AddFollowerAnim({3, 3}, {20, 1}, nullptr, nullptr);
    mSystem->AddFollowerAnim({3, 3}, {21, 1}, nullptr, nullptr);
    mSystem->AddFollowerAnim({4, 4}, {22, 1}, nullptr, nullptr);
    uint32_t counts[8];
    // The result is the number of leaders, and counts[i] is how many of them have i + 1 followers:
    // one leader each at index 0, 1 and 7.
    EXPECT_EQ(mSystem->NumFollowerAnimStats(counts), 3u);
    EXPECT_EQ(std::vector<uint32_t>(counts, counts + 8), (std::vector<uint32_t>{1, 1, 0, 0, 0, 0, 0, 1}));
    EXPECT_EQ(mSystem->NumPredictiveMapEntries(), 3u);

    // A leader without a list has eight empty ids.
    const tAnimID* none = mSystem->FollowerAnimList({99, 99});
    for (uint32_t i = 0; i < 8; ++i) {
        EXPECT_EQ(none[i], tAnimID{});
    }
    // Clearing one leader removes its map entry as well, so the entry count falls from three to
    // two and the look-up gives the empty list again.
    mSystem->ClearFollowerAnimList(leader);
    EXPECT_EQ(mSystem->FollowerAnimList(leader)[0], tAnimID{});
    EXPECT_EQ(mSystem->NumPredictiveMapEntries(), 2u);
    mSystem->ResetPredictiveStats();
    EXPECT_EQ(mSystem->NumPredictiveTouches(), 0u);
    EXPECT_EQ(mSystem->NumPredictivePurges(), 0u);
    mSystem->ClearAllFollowerAnimLists();
    EXPECT_EQ(mSystem->NumPredictiveMapEntries(), 0u);
}

// The stream of one leader {1, 2} with the followers {3, 4}, {5, 6}, {7, 8} added in that order.
std::vector<uint8_t> OneLeaderStream() {
    // Four signature bytes, then version 2 as a 32-bit word with the lowest byte first, then a
    // single length byte: 0x20 is 32, the length of the tag, which is written without a closing
    // zero.
    std::vector<uint8_t> bytes = {0x4B, 0xA1, 0xC0, 0x8C, 0x02, 0x00, 0x00, 0x00, 0x20};
    for (char c : std::string("cSceneDBAnimSystem_PredictiveMap")) {
        bytes.push_back(static_cast<uint8_t>(c));
    }
    // Appends a 32-bit value lowest byte first, independent of the byte order of the machine that
    // runs the test.
    const auto word = [&](uint32_t value) {
        for (int shift = 0; shift < 32; shift += 8) {
            bytes.push_back(static_cast<uint8_t>(value >> shift));
        }
    };
    // One entry with eight followers, then the leader {1, 2}. All eight places are written, used
    // or not, so the ten zero words are the five empty ids.
    word(1);
    word(8);
    word(1);
    word(2);
    for (int i = 0; i < 10; ++i) {
        word(0);
    }
    // The list in memory runs {7, 8}, {5, 6}, {3, 4} and then the empty places. It is written from
    // its end, which puts the oldest follower first and the latest one last.
    for (uint32_t value : {3u, 4u, 5u, 6u, 7u, 8u}) {
        word(value);
    }
    return bytes;
}

TEST_F(AnimCaches, ThePredictiveMapSavesLastFollowerFirstAndLoadsBackInOrder) {
    for (tAnimID follower : {tAnimID{3, 4}, tAnimID{5, 6}, tAnimID{7, 8}}) {
        mSystem->AddFollowerAnim({1, 2}, follower, nullptr, nullptr);
    }
    cKJAutoRefCount<cKJSerializableStream> out = runtimetest::NewStream();
    ASSERT_TRUE(mSystem->SavePredictiveMapToStream(*out->AsIVXOStream()));
    const std::vector<uint8_t> bytes = runtimetest::Bytes(*out);
    // 4 for the signature, 4 for the version, 33 for the tag, 8 for the two counts, 8 for the
    // leader and 8 × 8 for the followers.
    EXPECT_EQ(bytes.size(), 121u);
    EXPECT_EQ(bytes, OneLeaderStream());

    cKJAutoRefCount<cSceneDBAnimSystem> fresh(new cSceneDBAnimSystem());
    fresh->AddFollowerAnim({9, 9}, {10, 10}, nullptr, nullptr);
    ASSERT_TRUE(fresh->LoadPredictiveMapFromStream(*runtimetest::Reader(bytes)->AsIVXIStream()));
    // Merged into what was there; one touch per follower read.
    EXPECT_EQ(fresh->NumPredictiveMapEntries(), 2u);
    EXPECT_EQ(fresh->FollowerAnimList({9, 9})[0], (tAnimID{10, 10}));
    // One touch from the line that added {10, 10}, and eight from the load, because the five empty
    // places are counted like the three real followers.
    EXPECT_EQ(fresh->NumPredictiveTouches(), 1u + 8u);
    // Loading puts each follower at the front as it is read, so the stream's oldest-first order
    // comes out as most recent first.
    const tAnimID* list = fresh->FollowerAnimList({1, 2});
    EXPECT_EQ(std::vector<tAnimID>(list, list + 8),
              (std::vector<tAnimID>{{7, 8}, {5, 6}, {3, 4}, {}, {}, {}, {}, {}}));
}

TEST_F(AnimCaches, ABrokenPredictiveMapStreamIsRefusedAndMergesNothing) {
    const std::vector<uint8_t> good = OneLeaderStream();
    // Offset 41, where the entry count starts: signature, version, and the tag with its one length
    // byte and 32 characters. The follower count follows four bytes later.
    const size_t countAt = 4 + 4 + 33;
    // Overwrites bytes in a copy of the good stream without changing its length, so the replaced
    // range has to lie inside it.
    const auto with = [&](size_t at, std::vector<uint8_t> replaced) {
        std::vector<uint8_t> bytes = good;
        std::copy(replaced.begin(), replaced.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
        return bytes;
    };
    // Version 1: one word per id; read and dropped.
    std::vector<uint8_t> versionOne(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(countAt));
    versionOne[4] = 1;
    // After the shared header come one entry, two followers, leader 7 and two empty followers,
    // each id as a single word.
    for (uint32_t value : {1u, 2u, 7u, 0u, 0u}) {
        for (int shift = 0; shift < 32; shift += 8) {
            versionOne.push_back(static_cast<uint8_t>(value >> shift));
        }
    }
    // Leaves half of the last word, so even data that would be dropped must be there in full.
    std::vector<uint8_t> versionOneShort(versionOne.begin(), versionOne.end() - 2);
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
        uint32_t entries;
    };
    // Each system starts with one entry of its own. Two entries therefore mean that the stream was
    // merged, and one means that nothing was added, whether the load failed or read version 1. The
    // 0x70 in the highest byte claims 0x70000000 entries, far more than the 121 bytes can hold.
    const Case cases[] = {
        {"whole", good, true, 2},
        {"ends inside the last follower", std::vector<uint8_t>(good.begin(), good.end() - 3), false, 1},
        {"ends after the header", std::vector<uint8_t>(good.begin(), good.begin() + countAt + 8), false, 1},
        {"ends inside the tag", std::vector<uint8_t>(good.begin(), good.begin() + 20), false, 1},
        {"negative entry count", with(countAt, {0xFF, 0xFF, 0xFF, 0xFF}), false, 1},
        {"negative follower count", with(countAt + 4, {0xFE, 0xFF, 0xFF, 0xFF}), false, 1},
        {"more entries than bytes", with(countAt, {0x00, 0x00, 0x00, 0x70}), false, 1},
        {"version 1", versionOne, true, 1},
        {"version 1 cut short", versionOneShort, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cSceneDBAnimSystem> system(new cSceneDBAnimSystem());
        system->AddFollowerAnim({9, 9}, {10, 10}, nullptr, nullptr);
        EXPECT_EQ(system->LoadPredictiveMapFromStream(*runtimetest::Reader(c.bytes)->AsIVXIStream()), c.ok);
        EXPECT_EQ(system->NumPredictiveMapEntries(), c.entries);
        // The touch counter shows a partial merge that the entry count could hide: it is 1 + 8
        // after a full load and stays at 1 otherwise, even if seven followers were readable.
        EXPECT_EQ(system->NumPredictiveTouches(), c.entries == 2 ? 9u : 1u);
    }
}

TEST_F(AnimCaches, InARecordTheCountsAreBoundByTheBytesLeft) {
    mSystem->AddFollowerAnim({1, 2}, {3, 4}, nullptr, nullptr);
    cKJAutoRefCount<cVXMemoryRecord> written(new cVXMemoryRecord());
    ASSERT_TRUE(mSystem->SavePredictiveMapToStream(*written));
    // Records keep strings with a 32-bit length: the entry count follows the signature, the version and
    // the tag's 4 + 32 bytes.
    const std::vector<uint8_t> good = written->GetBytes();
    // The last 72 bytes are the leader's 8 and eight followers of 8. The tag takes 36 bytes here
    // and not 33, so the entry count sits at offset 44.
    ASSERT_EQ(good.size(), 4 + 4 + 36 + 4 + 4 + 72u);
    std::vector<uint8_t> tooMany = good;
    // Sets the highest byte of the entry count, which turns 1 into 0x01000001, or 16777217
    // entries, while the record still holds the bytes of one.
    tooMany[4 + 4 + 36 + 3] = 0x01;
    for (const auto& [bytes, ok] : {std::pair{good, true}, std::pair{tooMany, false}}) {
        SCOPED_TRACE(ok);
        cKJAutoRefCount<cSceneDBAnimSystem> system(new cSceneDBAnimSystem());
        cKJAutoRefCount<cVXMemoryRecord> record(new cVXMemoryRecord(bytes));
        EXPECT_EQ(system->LoadPredictiveMapFromStream(*static_cast<cIVXIStream*>(record.operator->())), ok);
        EXPECT_EQ(system->NumPredictiveMapEntries(), ok ? 1u : 0u);
        // A refused record leaves no list behind for the leader, so the look-up gives the empty
        // id.
        EXPECT_EQ(system->FollowerAnimList({1, 2})[0], (ok ? tAnimID{3, 4} : tAnimID{}));
    }
}

} // namespace
