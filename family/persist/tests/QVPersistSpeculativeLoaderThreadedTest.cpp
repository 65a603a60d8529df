/*
 * Runs the loader with its own worker thread, and the persistence system with its resources being
 * opened in the background. The loader tests hold the worker at a gate in the resource manager
 * while they merge or abort a request, then open the gate and tick from the test's thread. The
 * system tests block the group-map scan in a subclass until Open is called, which has to happen
 * before the scan can finish. Results that depend on another thread are polled with a deadline.
 */
#include "family/persist/QVPersistSpeculativeLoader.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <gtest/gtest.h>

#include "family/common/tools/QVSampleGameApp.h"
#include "family/persist/QVPersistCOMDirector.h"
#include "family/persist/QVPersistSystemService.h"
#include "framework/KJCOMDllDirector.h"
#include "family/persist/tests/QVPersistLoaderTestSupport.h"
#include "family/persist/tests/QVPersistTestSupport.h"
#include "testing/VXSampleGameHome.h"
#include "text/KJVariant.h"

using namespace nQVLoaderTest;

namespace {

// Checks the condition before the deadline, so one that already holds returns at once; the default
// of ten seconds is a ceiling, not a delay. It returns false on a timeout and leaves the failure
// to the caller's assertion.
bool WaitFor(const std::function<bool()>& condition, int milliseconds = 10000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Does not prepare the loader in SetUp: each test first sets up its gate or records and then calls
// Init itself.
class SpeculativeLoaderThreaded : public LoaderFixture {};

} // namespace

TEST_F(SpeculativeLoaderThreaded, RequestsForTheInFlightKeyMergeAndAnAbortDiscardsItsResult) {
    const cVXPersistResourceKey key = Key(kSample, 0x101);
    // Set before Init, so the worker cannot run past this key before the gate is in place.
    mManager->mGatedKey = key;
    ASSERT_TRUE(mLoader->Init());
    ASSERT_TRUE(mLoader->RequestPreload(key, true, false, 5, 0, 0));
    // Returns once the worker has reached the gate, so the merge and the abort below meet an item
    // in flight, not a queued one.
    mManager->WaitUntilArrived();
    ASSERT_TRUE(mLoader->Physical().IsInFlight(key));
    // Merged into the item being loaded: nothing is queued a second time.
    EXPECT_TRUE(mLoader->RequestPreload(key, false, false, 1, 0, 0));
    EXPECT_EQ(mLoader->Physical().RequestCount(), 0u);
    EXPECT_TRUE(mLoader->IsPreloading(key));
    // Aborted while in flight: the worker throws its result away.
    EXPECT_TRUE(mLoader->AbortPreload(key));
    EXPECT_FALSE(mLoader->IsPreloading(key));
    ASSERT_TRUE(mLoader->RequestPreload(Key(kSample, 0x102), false, false, 9, 0, 0));
    mManager->Open();
    // The request for 0x102 serves as a marker: when it is done, the worker is past the aborted
    // key, and a count of exactly 1 shows that the aborted result was thrown away.
    ASSERT_TRUE(WaitFor([&] { return mLoader->Physical().DoneCount() == 1; }));
    mLoader->TickAt(QVPersistMonotonicMilliseconds(), 100);
    EXPECT_FALSE(mManager->HasRegisteredResource(key));
    EXPECT_FALSE(mLoader->IsPreloaded(key));
    EXPECT_TRUE(mManager->HasRegisteredResource(Key(kSample, 0x102)));
}

TEST_F(SpeculativeLoaderThreaded, MergedInFlightRequestKeepsTheLaterFlags) {
    const cVXPersistResourceKey key = Key(kSample, 0x103);
    mManager->mGatedKey = key;
    ASSERT_TRUE(mLoader->Init());
    // The first request is private and the one merged into it is not, so the cache check at the
    // end tells whether the merged flag reached the item already being read.
    ASSERT_TRUE(mLoader->RequestPreload(key, true, false, 5, 0, 0));
    mManager->WaitUntilArrived();
    EXPECT_TRUE(mLoader->RequestPreload(key, false, false, 1, 0, 0));
    mManager->Open();
    ASSERT_TRUE(WaitFor([&] { return mLoader->Physical().DoneCount() == 1; }));
    mLoader->TickAt(QVPersistMonotonicMilliseconds(), 100);
    // No longer private after the merge: the resource is in the cache.
    EXPECT_TRUE(mManager->HasRegisteredResource(key));
}

TEST_F(SpeculativeLoaderThreaded, RequestsFromFourThreadsWhileTheMainThreadTicksAllFinish) {
    // Records for every thread's keys.
    for (uint32_t instance = 0x1000; instance < 0x1000 + 4 * 50; ++instance) {
        const uint32_t value = instance;
        ASSERT_TRUE(mPackage->WriteRecord(Key(kSample, instance), &value, 4));
    }
    ASSERT_TRUE(mLoader->Init());
    std::atomic<int> finished{0};
    std::vector<std::thread> threads;
    for (uint32_t t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (uint32_t i = 0; i < 50; ++i) {
                // Each thread has its own 50 keys, from 0x1000 for the first thread to 0x1000 +
                // 199 for the last key of the fourth, so no two threads ask for the same one.
                const cVXPersistResourceKey key = Key(kSample, 0x1000 + t * 50 + i);
                mLoader->RequestPreload(key, false, i % 3 == 0, i % 4, 0, 0);
                if (i % 10 == 0) {
                    mLoader->IsPreloading(key);
                }
            }
            ++finished;
        });
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool all = false;
    while (!all && std::chrono::steady_clock::now() < deadline) {
        mLoader->Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        all = finished == 4;
        // Looks at the cache only once all four threads have finished, and stops at the first key
        // that is missing; the outer loop then ticks again.
        for (uint32_t instance = 0x1000; all && instance < 0x1000 + 200; ++instance) {
            all = mManager->HasRegisteredResource(Key(kSample, instance));
        }
    }
    // The threads use the loader, so they are joined before Shutdown, whether or not the deadline
    // has passed.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_TRUE(all);
    EXPECT_TRUE(mLoader->Shutdown());
    // A loader started again serves requests again.
    ASSERT_TRUE(mLoader->Init());
    ASSERT_TRUE(mLoader->RequestPreload(Key(kSample, 0x101), false, false, 0, 0, 0));
    EXPECT_TRUE(WaitFor([&] {
        // Ticks inside the condition, because loaded items reach the cache through the main-thread
        // tick and not from the worker.
        mLoader->Tick();
        return mManager->HasRegisteredResource(Key(kSample, 0x101));
    }));
}

namespace {

// The persistence system over the sample installation, with its preload package, whose scan can be
// held at a gate.
class GatedSystem : public cQVPersistSystem {
public:
    // Counts the call and notifies before it blocks, so a test can see that a scan has begun while
    // it is held. The lock is released before the base class scans, so Builds and Stops stay
    // callable meanwhile.
    bool BuildGroupMap(uint32_t scanClasses) override {
        {
            std::unique_lock<std::mutex> lock(mLock);
            ++mBuilds;
            mChanged.notify_all();
            mChanged.wait(lock, [&] { return mOpen; });
        }
        const bool built = cQVPersistSystem::BuildGroupMap(scanClasses);
        // Set after the base call has returned, so it tells a finished scan from one that has
        // merely started.
        mBuilt = true;
        return built;
    }
    void AddBuildGroupMapRecurseStopDir(tDirType scanClass, const char* folderName) override {
        {
            std::lock_guard<std::mutex> lock(mLock);
            mStops.push_back(folderName);
        }
        cQVPersistSystem::AddBuildGroupMapRecurseStopDir(scanClass, folderName);
    }
    // The gate is not closed again, so later scans pass straight through.
    void Open() {
        std::lock_guard<std::mutex> lock(mLock);
        mOpen = true;
        mChanged.notify_all();
    }
    int Builds() {
        std::lock_guard<std::mutex> lock(mLock);
        return mBuilds;
    }
    std::vector<std::string> Stops() {
        std::lock_guard<std::mutex> lock(mLock);
        return mStops;
    }

    std::mutex mLock;
    std::condition_variable mChanged;
    bool mOpen = false;
    int mBuilds = 0;
    std::atomic<bool> mBuilt{false};
    std::vector<std::string> mStops;
};

class PersistSystemThreaded : public ::testing::Test {
protected:
    void SetUp() override {
        nQVSampleGame::AddComponentDirectors();
        // SetUp runs for each test, but the static initializer adds the director once per process.
        static const bool sAdded = (KJGetCOMDllDirector()->AddDirector(GetQVPersistCOMDirector()), true);
        (void)sAdded;
        ASSERT_TRUE(mFramework.COM().RealInit());
        nQVSampleGame::tOptions options;
        options.preloadPackage = true;
        mHome = std::make_unique<vx::testing::SampleGameHome>(options);
        ASSERT_TRUE(mHome->Ok());
        mApp = std::make_unique<cQVSampleGameApp>(mHome->Layout());
        mApp->SetUpDirectories();
        mFramework.SetApplication(mApp.get());
        mSystem = new GatedSystem();
        ASSERT_TRUE(mSystem->Init());
        ASSERT_NE(mSystem->GetSpeculativeLoader(), nullptr);
        ASSERT_TRUE(mSystem->RegisterObjectFactory(0x7E570050, kSample, &mFactory));
        mFramework.AddSystemService(mSystem);
    }
    void TearDown() override {
        if (mSystem != nullptr) {
            // Opened first because Shutdown waits for a running scan; a test that failed with the
            // gate closed would hang here otherwise.
            mSystem->Open();
            mSystem->Shutdown();
            mFramework.RemoveSystemService(mSystem);
        }
        mSystem = nullptr;
        mFramework.SetApplication(nullptr);
        QV::ResetServiceCaches();
        mFramework.COM().RealShutdown();
    }

    nQVPersistTest::ListFrameWork mFramework;
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
    std::unique_ptr<cQVSampleGameApp> mApp;
    cBytesFactory mFactory;
    // Declared last and so destroyed first, before the factory and the application it works with.
    cKJAutoRefCount<GatedSystem> mSystem;
};

} // namespace

TEST_F(PersistSystemThreaded, BackgroundOpeningRunsOnceAtATimeAndAgainAfterTheWait) {
    ASSERT_TRUE(mSystem->OpenResourcesInBackground());
    ASSERT_TRUE(WaitFor([&] { return mSystem->Builds() == 1; }));
    // Succeeds while the first opening is held at the gate but starts no second scan, as the count
    // of 1 below confirms.
    EXPECT_TRUE(mSystem->OpenResourcesInBackground());
    mSystem->Open();
    EXPECT_EQ(mSystem->WaitForOpenResources(), 0u);
    EXPECT_EQ(mSystem->Builds(), 1);
    EXPECT_EQ(mSystem->Stops(), (std::vector<std::string>{"Characters", "LotCatalog", "Lots"}));
    EXPECT_GT(mSystem->GetSegmentCount(), 0u);
    EXPECT_EQ(mSystem->WaitForOpenResources(), 0u);
    // After the wait a new opening may start, and it reports the same three stop folders again,
    // which brings the list to six.
    ASSERT_TRUE(mSystem->OpenResourcesInBackground());
    EXPECT_EQ(mSystem->WaitForOpenResources(), 0u);
    EXPECT_EQ(mSystem->Builds(), 2);
    EXPECT_EQ(mSystem->Stops().size(), 6u);
}

TEST_F(PersistSystemThreaded, ShutdownWaitsForARunningBackgroundOpening) {
    ASSERT_TRUE(mSystem->OpenResourcesInBackground());
    ASSERT_TRUE(WaitFor([&] { return mSystem->Builds() == 1; }));
    // Opens the gate from another thread after a delay, since this thread is blocked in Shutdown
    // until the scan ends.
    std::thread opener([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        mSystem->Open();
    });
    mSystem->Shutdown();
    EXPECT_TRUE(mSystem->mBuilt);
    opener.join();
    // Removed and released here, so TearDown finds a null pointer and does not shut the system
    // down twice.
    mFramework.RemoveSystemService(mSystem);
    mSystem = nullptr;
}

TEST_F(PersistSystemThreaded, OpeningPreloadingAndAttributesTogether) {
    mSystem->Open();
    cKJAutoRefCount<cVXDBSegmentPackedFile> cache = nQVPersistTest::OpenPackage(mHome->Home() + "/segment.cache");
    mSystem->SetSegmentCacheSegment(cache->AsIVXPersistDBSegment());
    ASSERT_TRUE(mSystem->OpenResourcesInBackground());
    const cVXPersistResourceKey references(kSample, kGroup, 0x100, 0);
    std::atomic<bool> done{false};
    std::thread attributes([&] {
        uint32_t i = 0;
        while (!done) {
            cKJAutoRefCount<cIVXVariant> value;
            mSystem->SetCachedAttribute(3, references, cKJVariant(i));
            mSystem->GetCachedAttribute(3, references, value.AsPPTypeParam());
            ++i;
            std::this_thread::yield();
        }
    });
    std::thread requester([&] {
        for (uint32_t i = 0; i < 200 && !done; ++i) {
            // Cycles through 0x101, 0x102 and 0x103, so these requests compete with the ones that
            // follow the references of 0x100.
            mSystem->RequestPreload(cVXPersistResourceKey(kSample, kGroup, 0x101 + i % 3, 0), 0, 0, false, false);
            mSystem->IsPreloading(references);
        }
    });
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    bool loaded = false;
    while (!loaded && std::chrono::steady_clock::now() < deadline) {
        // Repeated on each pass, because an earlier request may be served before the package
        // holding the record is open and then come to nothing.
        mSystem->RequestPreload(references, 1, 0, false, true);
        mSystem->OnTick(0);
        loaded = mSystem->HasRegisteredResource(references) &&
                 mSystem->HasRegisteredResource(cVXPersistResourceKey(kSample, kGroup, 0x103, 0));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(mSystem->WaitForOpenResources(), 0u);
    // Set before the joins: the attribute thread runs until it sees this flag.
    done = true;
    attributes.join();
    requester.join();
    EXPECT_TRUE(loaded);
    // The system lets go of the cache segment before the segment is shut down.
    mSystem->SetSegmentCacheSegment(nullptr);
    cache->Shutdown();
}
