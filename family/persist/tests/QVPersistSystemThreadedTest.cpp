#include "family/persist/QVPersistSystemService.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "family/persist/tests/QVPersistTestSupport.h"
#include "family/persist/tests/QVSampleGamePersistence.h"
#include "framework/KJAutoRefCount.h"
#include "testing/VXFakeFrameWork.h"
#include "text/KJVariant.h"

namespace {

TEST(QVPersistSystemThreaded, ExclusiveAccessHoldsOtherThreadsOut) {
    vx::testing::FakeFrameWork framework;
    cKJAutoRefCount<cQVPersistSystem> system(new cQVPersistSystem());
    ASSERT_TRUE(system->BeginExclusiveAccess());
    std::atomic<bool> entered{false};
    std::thread other([&] {
        system->BeginExclusiveAccess();
        entered = true;
        system->EndExclusiveAccess();
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_FALSE(entered.load());
    EXPECT_TRUE(system->EndExclusiveAccess());
    other.join();
    EXPECT_TRUE(entered.load());
}

// A profiler that counts what it hears, from whichever thread tells it.
class CountingProfiler : public cIQVPersistSystemProfiler {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != cIVXUnknown::kIID) {
            return false;
        }
        *out = static_cast<cIQVPersistSystemProfiler*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override { return --mCount; }
    void OnProfilingEvent(uint32_t, const cVXPersistResourceKey&) override { ++mEvents; }

    std::atomic<uint32_t> mCount{1};
    std::atomic<uint32_t> mEvents{0};
};

// The group map is rebuilt on the main thread (which tells the profilers of its cache flush while it
// holds the segment lock) while another thread stores and reads cached attributes (which need the
// segment lock and the cache lock together); Shutdown then writes the attribute caches. Taken in two
// orders, the two locks could hold each thread waiting for the other.
TEST(QVPersistSystemThreaded, GroupMapBuildsAndAttributeCachesTakeTheLocksInOneOrder) {
    constexpr uint32_t kLotTemplatesScan = 0x0000000F;
    constexpr uint32_t kAttribute = 9;
    constexpr uint32_t kRounds = 20;
    nQVPersistTest::ListFrameWork framework;
    nQVPersistTest::SampleGamePersistence game(framework);
    ASSERT_TRUE(game.StartComponents());
    game.StartApplication();
    ASSERT_TRUE(game.StartPersistence());
    cQVPersistSystem* system = game.Persistence();
    const std::string cachePath = game.Home().Home() + "/segment.cache";
    system->SetSegmentCacheSegment(nQVPersistTest::OpenPackage(cachePath)->AsIVXPersistDBSegment());
    CountingProfiler profiler;
    system->AddProfiler(&profiler);
    ASSERT_TRUE(system->BuildGroupMap(kLotTemplatesScan));
    const cVXPersistResourceKey key(nQVSampleGame::kSampleType, system->GetGroupId("LotTemplates"), 1);

    std::atomic<uint32_t> stored{0};
    std::atomic<uint32_t> served{0};
    std::thread attributes([&] {
        for (uint32_t round = 1; round <= kRounds; ++round) {
            if (system->SetCachedAttribute(kAttribute, key, cKJVariant(round))) {
                ++stored;
            }
            cKJAutoRefCount<cIVXVariant> value;
            if (system->GetCachedAttribute(kAttribute, key, value.AsPPTypeParam()) &&
                value->GetValUint32() == round) {
                ++served;
            }
        }
    });
    uint32_t built = 0;
    for (uint32_t round = 0; round < kRounds; ++round) {
        built += system->BuildGroupMap(kLotTemplatesScan) ? 1 : 0;
    }
    attributes.join();
    EXPECT_EQ(built, kRounds);
    // Each rebuild keeps the segment and its record, so every value stored is served back.
    EXPECT_EQ(stored.load(), kRounds);
    EXPECT_EQ(served.load(), kRounds);
    // Every build's cache flush was heard: a begin and an end event each.
    EXPECT_GE(profiler.mEvents.load(), 2 * (kRounds + 1));

    // Shutdown writes the attribute cache and closes the cache segment with it.
    game.Stop();
    EXPECT_EQ(profiler.mCount.load(), 1u);
    cKJAutoRefCount<cVXDBSegmentPackedFile> cache = nQVPersistTest::OpenPackage(cachePath);
    EXPECT_TRUE(
        cache->TestForRecord(cVXPersistResourceKey(cQVPersistAttributeCache::kRecordType, 0, kAttribute, 0)));
    cache->Shutdown();
}

} // namespace
