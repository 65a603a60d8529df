// The bin catalog's outfit cache: the queue, the state word, the steps per tick and the forced finish.

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "family/charcore/outfits/QVBinCatalog.h"
#include "family/charcore/outfits/QVKivoOutfitData.h"
#include "family/charcore/outfits/tests/QVOutfitTestSupport.h"
#include "framework/KJAutoRefCount.h"

namespace {

using namespace nQVMKRCore;

// Runs the catalog's outfit cache as a registered service and moves it by hand, one numbered tick
// at a time. Each test caches records under an id, ticks, and reads the queued state word, which
// packs the step in the low 8 bits, the category in the next 16 and the wait counter above them.
// An entry leaves the queue when its last step has run but stays cached until it is cleared. The
// wait limit is read through the class, not an instance, so the tests also check that a forced
// finish puts it back.
class OutfitCache : public nQVOutfitTest::CharacterServices {
protected:
    void SetUp() override {
        // A fatal assertion inside a helper returns only from that helper, so the failure has to
        // be asked for before the services are used.
        StartServices(true);
        if (HasFatalFailure()) {
            return;
        }
        mBinCatalog = new cQVBinCatalog();
        ASSERT_TRUE(mBinCatalog->Init());
        ASSERT_TRUE(mFramework.AddSystemService(mBinCatalog));
    }

    void TearDown() override {
        // TearDown runs even when SetUp stopped early, in which case there is no catalog.
        // Otherwise it is shut down and taken out of the framework before the base class ends the
        // services.
        if (mBinCatalog != nullptr) {
            mBinCatalog->Shutdown();
            mFramework.RemoveSystemService(mBinCatalog);
            mBinCatalog = nullptr;
        }
        nQVOutfitTest::CharacterServices::TearDown();
    }

    // A record without entries or skeleton: its resources count as loaded at once.
    static cKJAutoRefCount<cIQVKivoOutfitData> EmptyRecord() {
        return cKJAutoRefCount<cIQVKivoOutfitData>(new cQVKivoOutfitData());
    }

    // Searches the queue by id and returns a copy of the state word, so it has to be called again
    // after each tick. For an id that is not queued it records a failure and returns 0, which
    // would otherwise read as step 0 without waits.
    int32_t StateOf(uint32_t id) const {
        for (const auto& [queued, state] : mBinCatalog->OutfitQueue()) {
            if (queued == id) {
                return state;
            }
        }
        ADD_FAILURE() << "not queued: " << id;
        return 0;
    }

    // Counts the frame up first, so the first tick is frame 1 and no frame number comes twice
    // within a test.
    void Tick() { mBinCatalog->OnTick(++mFrame); }

    cKJAutoRefCount<cQVBinCatalog> mBinCatalog;
    uint32_t mFrame = 0;
};

TEST_F(OutfitCache, CachingTheSameRecordKeepsItsEntryAndANewRecordRestarts) {
    cKJAutoRefCount<cIQVKivoOutfitData> first = EmptyRecord();
    mBinCatalog->CacheOutfit(7, first, 0x001);
    Tick();
    Tick();
    mBinCatalog->CacheOutfit(7, first, 0x001);
    ASSERT_EQ(mBinCatalog->OutfitQueue().size(), 1u);
    // Two ticks brought the entry from step 0 to step 2. A restart by the second CacheOutfit call
    // would show step 0 here.
    EXPECT_EQ(cQVBinCatalog::StepOf(StateOf(7)), 2u) << "the same record changes nothing";

    cKJAutoRefCount<cIQVKivoOutfitData> second = EmptyRecord();
    mBinCatalog->CacheOutfit(7, second, 0x020);
    ASSERT_EQ(mBinCatalog->OutfitQueue().size(), 1u);
    // The whole word is compared: 0x020 << 8 is 0x2000, so the new category is in and both the
    // step and the counter are back to 0.
    EXPECT_EQ(StateOf(7), 0x020 << 8) << "step 0, wait counter 0";
    cKJAutoRefCount<cIQVKivoOutfitData> out;
    // False means that the assembly is unfinished, yet the record is handed out all the same.
    EXPECT_FALSE(mBinCatalog->GetOutfitEntry(7, out.AsPPTypeParam(), false));
    EXPECT_EQ(static_cast<cIQVKivoOutfitData*>(out), static_cast<cIQVKivoOutfitData*>(second));
    EXPECT_EQ(first->GetRefCount(), 1u) << "the old record is no longer held";
}

TEST_F(OutfitCache, TheStateWordKeepsSixteenBitsOfCategory) {
    // Shifted by 8 unmasked, 0x12345 would be 0x1234500, whose top bit lands in the wait counter
    // as a count of 1. Cut to 16 bits it is 0x2345 and the state word is 0x234500.
    mBinCatalog->CacheOutfit(1, EmptyRecord(), 0x12345);
    const int32_t state = StateOf(1);
    EXPECT_EQ(cQVBinCatalog::StepOf(state), 0u);
    EXPECT_EQ(cQVBinCatalog::CategoryOf(state), 0x2345u);
    EXPECT_EQ(cQVBinCatalog::WaitsOf(state), 0u) << "the category does not spill into the counter";
    // The category survives the steps.
    for (int tick = 0; tick < 5; ++tick) {
        Tick();
    }
    EXPECT_EQ(cQVBinCatalog::CategoryOf(StateOf(1)), 0x2345u);
}

// Notes the step before each tick, so visits[step] is the number of ticks the entry began in that
// step. The set-up steps let ten visits pass and act on the eleventh: 14 * 1 + 5 * 11 = 69 ticks
// for the whole assembly.
TEST_F(OutfitCache, EachSetUpStepActsOnItsEleventhVisit) {
    mBinCatalog->CacheOutfit(3, EmptyRecord(), 0x001);
    std::map<uint32_t, int> visits;
    int ticks = 0;
    while (!mBinCatalog->OutfitQueue().empty() && ticks < 1000) {
        ++visits[cQVBinCatalog::StepOf(StateOf(3))];
        Tick();
        ++ticks;
    }
    ASSERT_TRUE(mBinCatalog->OutfitQueue().empty()) << "finished entries leave the queue";
    for (uint32_t step = 0; step <= 18; ++step) {
        SCOPED_TRACE(step);
        const bool setUp = step == 3 || step == 6 || step == 9 || step == 12 || step == 15;
        EXPECT_EQ(visits[step], setUp ? 11 : 1);
    }
    EXPECT_TRUE(mBinCatalog->OutfitEntryComplete(3)) << "cached, no longer queued";
}

// A tick walks the queue from the front: an entry that only waits has its counter raised and the
// walk goes on, while an entry that advances ends the tick. So the second entry gets its turns
// exactly while the first one waits.
TEST_F(OutfitCache, AWaitingEntryLetsTheNextOneAdvance) {
    mBinCatalog->CacheOutfit(1, EmptyRecord(), 0x001);
    mBinCatalog->CacheOutfit(2, EmptyRecord(), 0x001);
    for (int tick = 0; tick < 3; ++tick) {
        Tick();
    }
    // Ticks 1 to 3 take the first entry through steps 0, 1 and 2 to the first set-up step.
    EXPECT_EQ(StateOf(1), 3 | 0x001 << 8) << "one step per tick for the first";
    EXPECT_EQ(StateOf(2), 0x001 << 8) << "the second has not had a turn";
    for (int tick = 0; tick < 3; ++tick) {
        Tick();
    }
    // Ticks 4 to 6 each add a wait to the first entry and move the second on by one step, from 0
    // to 3.
    EXPECT_EQ(cQVBinCatalog::StepOf(StateOf(1)), 3u);
    EXPECT_EQ(cQVBinCatalog::WaitsOf(StateOf(1)), 3u);
    EXPECT_EQ(StateOf(2), 3 | 0x001 << 8);
    // Both wait now: one tick counts a wait for each.
    Tick();
    EXPECT_EQ(cQVBinCatalog::WaitsOf(StateOf(1)), 4u);
    EXPECT_EQ(cQVBinCatalog::WaitsOf(StateOf(2)), 1u);
}

TEST_F(OutfitCache, HandingOutEntriesWhileAndAfterAssembling) {
    cKJAutoRefCount<cIQVKivoOutfitData> record = EmptyRecord();
    mBinCatalog->CacheOutfit(5, record, 0x001);
    Tick();

    cKJAutoRefCount<cIQVKivoOutfitData> out;
    EXPECT_FALSE(mBinCatalog->GetOutfitEntry(5, out.AsPPTypeParam(), false)) << "still assembling";
    EXPECT_EQ(static_cast<cIQVKivoOutfitData*>(out), static_cast<cIQVKivoOutfitData*>(record));
    EXPECT_FALSE(mBinCatalog->OutfitEntryComplete(5));
    EXPECT_EQ(mBinCatalog->OutfitQueue().size(), 1u) << "it stays queued";

    // Emptied so that the comparison below cannot pass on the pointer left from the call before.
    out = nullptr;
    EXPECT_TRUE(mBinCatalog->GetOutfitEntry(5, out.AsPPTypeParam(), true)) << "finished on the spot";
    EXPECT_EQ(static_cast<cIQVKivoOutfitData*>(out), static_cast<cIQVKivoOutfitData*>(record));
    EXPECT_TRUE(mBinCatalog->OutfitQueue().empty());
    EXPECT_TRUE(mBinCatalog->OutfitEntryComplete(5));
    EXPECT_EQ(cQVBinCatalog::WaitLimit(), cQVBinCatalog::kNormalWaitLimit);

    // An id that is not cached.
    EXPECT_FALSE(mBinCatalog->GetOutfitEntry(6, out.AsPPTypeParam(), true));
    // The variable still held record 5 before the call, so null shows that a miss clears the
    // result as well as returning false.
    EXPECT_EQ(static_cast<cIQVKivoOutfitData*>(out), nullptr);
    EXPECT_FALSE(mBinCatalog->ClearOutfitEntry(6, out.AsPPTypeParam(), true));
    EXPECT_EQ(static_cast<cIQVKivoOutfitData*>(out), nullptr);
    EXPECT_FALSE(mBinCatalog->OutfitEntryComplete(6));
}

TEST_F(OutfitCache, AForcedFinishWaitsOncePerSetUpStep) {
    // Each of the 19 steps runs once (an empty record's resources are loaded at once and it has no shapes),
    // and each of the five set-up steps waits until the counter passes the limit.
    struct Case {
        const char* name;
        bool clear;
        // With the limit at 0 each set-up step waits once and then acts: 19 + 5 = 24 visits. With
        // the normal limit it waits ten times: 19 + 50 = 69, the same number that single ticks
        // need.
        uint64_t visits;
    } cases[] = {
        {"cleared: the limit is 0 meanwhile", true, 19 + 5 * 1},
        {"handed out: the normal limit", false, 19 + 5 * 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mBinCatalog->CacheOutfit(11, EmptyRecord(), 0x001);
        // Both cases use one catalog whose count keeps running, so only the difference belongs to
        // this case.
        const uint64_t before = mBinCatalog->StepsRun();
        cKJAutoRefCount<cIQVKivoOutfitData> out;
        EXPECT_TRUE(c.clear ? mBinCatalog->ClearOutfitEntry(11, out.AsPPTypeParam(), true)
                            : mBinCatalog->GetOutfitEntry(11, out.AsPPTypeParam(), true));
        EXPECT_EQ(mBinCatalog->StepsRun() - before, c.visits);
        EXPECT_TRUE(mBinCatalog->OutfitQueue().empty());
        // The handed-out record is still cached under id 11 and has to go before the next case.
        mBinCatalog->ClearOutfitCache();
    }
}

// The result tells whether the record handed out is complete, not whether an entry was found: both
// cases get the record, and both lose it from the queue and the cache.
TEST_F(OutfitCache, ClearingAnEntryFinishesItOnlyWhenAsked) {
    struct Case {
        const char* name;
        bool finish;
        bool result;
    } cases[] = {{"forced finish", true, true}, {"left unfinished", false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cIQVKivoOutfitData> record = EmptyRecord();
        mBinCatalog->CacheOutfit(9, record, 0x001);
        Tick();
        cKJAutoRefCount<cIQVKivoOutfitData> out;
        EXPECT_EQ(mBinCatalog->ClearOutfitEntry(9, out.AsPPTypeParam(), c.finish), c.result);
        EXPECT_EQ(static_cast<cIQVKivoOutfitData*>(out), static_cast<cIQVKivoOutfitData*>(record));
        EXPECT_TRUE(mBinCatalog->OutfitQueue().empty());
        EXPECT_FALSE(mBinCatalog->OutfitEntryComplete(9)) << "no longer cached";
        EXPECT_EQ(cQVBinCatalog::WaitLimit(), cQVBinCatalog::kNormalWaitLimit) << "the limit is back";
    }

    // Without a queued assembly the record is simply handed out and forgotten.
    cKJAutoRefCount<cIQVKivoOutfitData> record = EmptyRecord();
    mBinCatalog->CacheOutfit(4, record, 0x001);
    cKJAutoRefCount<cIQVKivoOutfitData> out;
    // Finishing it first takes the entry out of the queue but leaves it cached. The clear below
    // then returns true without being asked to finish, as there is nothing left to assemble.
    ASSERT_TRUE(mBinCatalog->GetOutfitEntry(4, out.AsPPTypeParam(), true));
    out = nullptr;
    EXPECT_TRUE(mBinCatalog->ClearOutfitEntry(4, out.AsPPTypeParam(), false));
    EXPECT_EQ(static_cast<cIQVKivoOutfitData*>(out), static_cast<cIQVKivoOutfitData*>(record));

    // RemoveAllBins empties the cache too.
    mBinCatalog->CacheOutfit(8, EmptyRecord(), 0x001);
    mBinCatalog->RemoveAllBins();
    EXPECT_TRUE(mBinCatalog->OutfitQueue().empty());
    EXPECT_FALSE(mBinCatalog->OutfitEntryComplete(8));
}

} // namespace
