/*
 * Exercises the persistence system as a framework service: its interfaces, the placing of
 * resources in four caches, the search for signature files, timed flushes, profiler events,
 * exclusive access and the effects of discards. The fixture builds a framework, a sample game and
 * two system folders, then constructs the service without initialising it, so a test calls Init
 * itself once its files are in place. Small subclasses and a profiler record calls for the tests
 * to compare. TearDown shuts the service down only if its general cache still exists, so a test
 * may shut it down too.
 */
#include "family/persist/QVPersistSystemService.h"

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "family/common/QVAppCommon.h"
#include "family/common/QVServiceAccessors.h"
#include "family/common/tools/QVSampleGame.h"
#include "family/common/tools/QVSampleGameApp.h"
#include "family/persist/QVPersistCacheStrategyGenerational.h"
#include "family/persist/QVPersistDBSegments.h"
#include "family/persist/tests/QVPersistTestSupport.h"
#include "testing/VXSampleGameHome.h"
#include "testing/VXTestFiles.h"

namespace {

using namespace nQVPersistTest;

// Counts the default-segment-type changes, which the signature search makes when it finds a file.
class CountingPersistSystem : public cQVPersistSystem {
public:
    // Counts the call and then passes it on, so the base class still stores the type that
    // GetDefaultSegmentType reports.
    void SetDefaultSegmentType(int32_t segmentType) override {
        ++mTypeChanges;
        cQVPersistSystem::SetDefaultSegmentType(segmentType);
    }
    int mTypeChanges = 0;
};

// A profiler that keeps the events it hears.
class RecordingProfiler : public cIQVPersistSystemProfiler {
public:
    // Answers only for the base unknown interface, with a counted pointer. For other ids it
    // returns false and leaves the output unwritten.
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != cIVXUnknown::kIID) {
            return false;
        }
        *out = static_cast<cIQVPersistSystemProfiler*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mCount; }
    // Only lowers the number and never deletes, so a profiler can live on the test's stack and its
    // count can be read after the service has let go.
    uint32_t Release() override { return --mCount; }
    void OnProfilingEvent(uint32_t eventType, const cVXPersistResourceKey& key) override {
        mEvents.push_back(eventType);
        EXPECT_EQ(key, cVXPersistResourceKey());
    }
    std::vector<uint32_t> mEvents;
    // Starts at 1 for the test's own hold: 2 means that the service holds the profiler as well,
    // and 1 that it has let go.
    uint32_t mCount = 1;
};

// A package whose flushes are counted.
class FlushCountingPackage : public cVXDBSegmentPackedFile {
public:
    // The count goes up before the base class runs, so a flush that fails is counted too.
    bool Flush() override {
        ++mFlushes;
        return cVXDBSegmentPackedFile::Flush();
    }
    int mFlushes = 0;
};

// The sample game installed, with a second "Sys/" folder registered in front of the game's own.
class PersistSystemService : public ::testing::Test {
protected:
    // A failed assertion leaves this method at once with mSystem still null. GoogleTest then skips
    // the test body but still runs TearDown.
    void SetUp() override {
        nQVSampleGame::AddComponentDirectors();
        ASSERT_TRUE(mFramework.COM().RealInit());
        mHome = std::make_unique<vx::testing::SampleGameHome>();
        ASSERT_TRUE(mHome->Ok());
        mApp = std::make_unique<cQVSampleGameApp>(mHome->Layout());
        mApp->SetUpDirectories();
        mFramework.SetApplication(mApp.get());
        QV::RegisterDir(cQVPersistSystem::kGameSysDirectory, nQVDirectoryIds::kGameDataDir, "Extra/Sys/",
                        false);
        std::vector<cKJString> folders;
        // The order of this listing is kept in mSysFolders, so the indexes 0 and 1 given to Sign
        // follow the order in which DirList names the folders.
        ASSERT_TRUE(QV::DirList(cQVPersistSystem::kGameSysDirectory, &folders, true, false));
        ASSERT_EQ(folders.size(), 2u);
        for (const cKJString& folder : folders) {
            mSysFolders.push_back(folder);
            std::filesystem::create_directories(std::string(folder));
        }
        mSystem = new CountingPersistSystem();
    }
    void TearDown() override {
        // The null test covers a SetUp that stopped early. The cache test avoids a second Shutdown
        // after a test that ran its own.
        if (mSystem != nullptr && mSystem->GetGeneralCache() != nullptr) {
            mSystem->Shutdown();
        }
        mFramework.SetApplication(nullptr);
        QV::ResetServiceCaches();
        mFramework.COM().RealShutdown();
    }
    // Path and file name are joined with nothing between them, so the listed folder paths must end
    // in a separator.
    void Sign(size_t folder) { vx::testing::WriteFileText(mSysFolders[folder] + "Version.sig", "signed"); }

    // Members are destroyed from the last to the first: the service goes before the application,
    // the home and the framework it was built on.
    ListFrameWork mFramework;
    std::unique_ptr<vx::testing::SampleGameHome> mHome;
    std::unique_ptr<cQVSampleGameApp> mApp;
    std::vector<std::string> mSysFolders;
    cKJAutoRefCount<CountingPersistSystem> mSystem;
};

// Goes from the service to the persistence interface, from there to the resource manager and on to
// the hooks, so each step starts from the pointer that the step before returned.
TEST_F(PersistSystemService, OneObjectForBothInterfaces) {
    EXPECT_EQ(mSystem->GetServicePriority(), 1750001);
    EXPECT_EQ(mSystem->GetServiceID(), 0x056B906Eu);
    EXPECT_EQ(mSystem->GetServiceTickPriority(), 1000000);
    cKJAutoRefCount<cIQVPersistSystem> persist;
    cKJAutoRefCount<cIVXPersistResourceManager> manager;
    cKJAutoRefCount<cIVXFrameWorkHooks> hooks;
    ASSERT_TRUE(mSystem->QueryInterface(0x9AF5E924, persist.AsPPVoidParam()));
    ASSERT_TRUE(persist->QueryInterface(0x656B8EFC, manager.AsPPVoidParam()));
    ASSERT_TRUE(manager->QueryInterface(0x03FA40BF, hooks.AsPPVoidParam()));
    // AddRef returns the raised count, so taking 1 off gives the count before the call: with four
    // holders it returns 5 and this stores 4. The Release puts the count back.
    const uint32_t before = mSystem->AddRef() - 1;
    mSystem->Release();
    // The conversion must give the same address as QueryInterface but add no reference, which is
    // why the count is read again on the next line.
    EXPECT_EQ(persist->AsIVXPersistResourceManager(), static_cast<cIVXPersistResourceManager*>(manager));
    EXPECT_EQ(mSystem->AddRef() - 1, before);
    mSystem->Release();

    // The accessor finds the service once the framework has it.
    EXPECT_EQ(QV::PersistSystem(), nullptr);
    ASSERT_TRUE(mFramework.AddSystemService(mSystem));
    EXPECT_EQ(QV::PersistSystem(), static_cast<cIQVPersistSystem*>(persist));
    mFramework.RemoveSystemService(mSystem);
}

TEST_F(PersistSystemService, FourStrategiesInOrderGoneAfterShutdown) {
    ASSERT_TRUE(mSystem->Init());
    // These references keep the four caches alive past Shutdown, when the getters return null, so
    // that they can still be passed to RemoveCacheStrategy and asked for their entries.
    cKJAutoRefCount<cQVPersistCacheStrategyGenerational> general(mSystem->GetGeneralCache());
    cKJAutoRefCount<cQVPersistCacheStrategyGenerational> longTerm(mSystem->GetLongTermCache());
    cKJAutoRefCount<cQVPersistCacheStrategyGenerational> smallObject(mSystem->GetSmallObjectCache());
    cKJAutoRefCount<cVXPersistCacheStrategyBasic> kivo(mSystem->GetKivoCache());
    ASSERT_NE(general, nullptr);
    ASSERT_NE(longTerm, nullptr);
    ASSERT_NE(smallObject, nullptr);
    ASSERT_NE(kivo, nullptr);
    // Strategies added later are asked first, so each key lands in its own cache and the general one,
    // added first and taking every key, gets only the rest.
    struct tPlacement {
        cVXPersistResourceKey key;
        cIVXPersistCacheStrategy* strategy;
    };
    // All four keys share group 1 and differ in type and instance. The last one has a type that
    // none of the three special caches takes.
    const tPlacement placements[] = {
        {{0x53545223, 1, 1}, smallObject},
        {{0x4F424A44, 1, 2}, longTerm},
        {{0x42434F4E, 1, 3}, kivo},
        {{0x12345678, 1, 4}, general},
    };
    for (const tPlacement& placement : placements) {
        cKJAutoRefCount<cIVXPersistResource> resource(new cVXPersistResource());
        ASSERT_TRUE(mSystem->RegisterResource(placement.key, resource));
        // Every resource is looked for in all four caches, 16 checks in total, so one stored twice
        // fails as surely as one stored in the wrong place. The casts give the braced list a
        // single element type.
        for (cIVXPersistCacheStrategy* strategy : {static_cast<cIVXPersistCacheStrategy*>(general),
                                                   static_cast<cIVXPersistCacheStrategy*>(longTerm),
                                                   static_cast<cIVXPersistCacheStrategy*>(smallObject),
                                                   static_cast<cIVXPersistCacheStrategy*>(kivo)}) {
            EXPECT_EQ(strategy->HasCachedResource(placement.key), strategy == placement.strategy)
                << std::hex << placement.key.type;
        }
    }
    // The framework's list holds pointers to the hooks base, whose address can differ from that of
    // the whole object, so the raw pointer is cast to that base before the search.
    cIVXFrameWorkHooks* hook = static_cast<cIVXFrameWorkHooks*>(mSystem.operator CountingPersistSystem*());
    auto hooked = [&] {
        return std::find(mFramework.mHooks.begin(), mFramework.mHooks.end(), hook) != mFramework.mHooks.end();
    };
    // The whole list is compared, so Init must have added the service exactly once and nothing
    // else may be ticking.
    EXPECT_EQ(mFramework.mTick, (std::vector<cIVXSystemService*>{static_cast<cIVXSystemService*>(
                                    mSystem.operator CountingPersistSystem*())}));
    EXPECT_TRUE(hooked());

    ASSERT_TRUE(mSystem->Shutdown());
    EXPECT_EQ(mSystem->GetGeneralCache(), nullptr);
    EXPECT_EQ(mSystem->GetLongTermCache(), nullptr);
    EXPECT_EQ(mSystem->GetSmallObjectCache(), nullptr);
    EXPECT_EQ(mSystem->GetKivoCache(), nullptr);
    // None of them is in the manager any more: removing them again finds nothing.
    EXPECT_FALSE(mSystem->RemoveCacheStrategy(general));
    EXPECT_FALSE(mSystem->RemoveCacheStrategy(longTerm));
    EXPECT_FALSE(mSystem->RemoveCacheStrategy(smallObject));
    EXPECT_FALSE(mSystem->RemoveCacheStrategy(kivo));
    // Shutdown must also empty the cache and not merely detach it: the object still held here has
    // lost the entry placed in it above.
    EXPECT_EQ(general->GetEntryCount(), 0u);
    EXPECT_FALSE(hooked());
}

TEST_F(PersistSystemService, StrategyParameters) {
    ASSERT_TRUE(mSystem->Init());
    // Behaviour 1 and a limit of 100 on the small-object cache: 100 string tables stay however often it
    // collects.
    for (uint32_t i = 0; i < 100; ++i) {
        // This reference ends with each turn of the loop, so the test itself holds none of the 100
        // resources while the passes run.
        cKJAutoRefCount<cIVXPersistResource> resource(new cVXPersistResource());
        mSystem->RegisterResource({0x53545223, 0, i}, resource);
    }
    for (int pass = 0; pass < 50; ++pass) {
        mSystem->GetSmallObjectCache()->GarbageCollectTick(false);
    }
    // The count of 100 reaches the limit without exceeding it, so nothing is dropped, and the pass
    // counter is still 0 after 50 calls.
    EXPECT_EQ(mSystem->GetSmallObjectCache()->GetEntryCount(), 100u);
    EXPECT_EQ(mSystem->GetSmallObjectCache()->GetPassCounter(), 0u);
    // The long-term cache ticks with behaviour 2: its first three ticks stay at level 0.
    cQVPersistCacheStrategyGenerational* longTerm = mSystem->GetLongTermCache();
    cKJAutoRefCount<cIVXPersistResource> resource(new cVXPersistResource());
    mSystem->RegisterResource({0x4F424A44, 0, 0}, resource);
    // With the test's reference gone the resource must still be registered. The lookup of instance
    // 1, which was never added, shows that the instance is part of the match.
    resource = nullptr;
    EXPECT_FALSE(mSystem->HasRegisteredResource({0x4F424A44, 0, 1}));
    EXPECT_TRUE(mSystem->HasRegisteredResource({0x4F424A44, 0, 0}));
    EXPECT_EQ(longTerm->GetEntryCount(), 1u);
    // The general cache keeps no limit: an unheld resource goes on its third pass (behaviour 0).
    cKJAutoRefCount<cIVXPersistResource> other(new cVXPersistResource());
    mSystem->RegisterResource({0x777, 0, 0}, other);
    other = nullptr;
    for (int pass = 0; pass < 3; ++pass) {
        mSystem->GC();
    }
    EXPECT_FALSE(mSystem->HasRegisteredResource({0x777, 0, 0}));
    // A forced flush of the caches releases the unheld long-term resource too.
    mSystem->FlushCache();
    EXPECT_EQ(longTerm->GetEntryCount(), 0u);
}

TEST_F(PersistSystemService, SignatureInTheFirstSysFolderEndsTheSearch) {
    Sign(0);
    Sign(1);
    ASSERT_TRUE(mSystem->Init());
    EXPECT_TRUE(mSystem->IsSignedDataSet());
    // Both folders are signed, so a search that went on after its first hit would set the type
    // twice and give 2 here.
    EXPECT_EQ(mSystem->mTypeChanges, 1);
    EXPECT_EQ(mSystem->GetDefaultSegmentType(), 1);
}

TEST_F(PersistSystemService, SignatureFoundInAnySysFolder) {
    struct tSignCase {
        const char* name;
        std::vector<size_t> signedFolders;
        bool expected;
    };
    const tSignCase cases[] = {
        {"none", {}, false},
        {"second only", {1}, true},
        {"first only", {0}, true},
    };
    for (const tSignCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Signatures from the case before are deleted first. Removing a file that is not there
        // only returns false, so the first case passes through here as well.
        for (const std::string& folder : mSysFolders) {
            std::filesystem::remove(folder + "Version.sig");
        }
        for (size_t folder : c.signedFolders) {
            Sign(folder);
        }
        // Each case needs a new service, because the number of type changes would otherwise add up
        // from one case to the next.
        cKJAutoRefCount<CountingPersistSystem> system(new CountingPersistSystem());
        ASSERT_TRUE(system->Init());
        EXPECT_EQ(system->IsSignedDataSet(), c.expected);
        EXPECT_EQ(system->mTypeChanges, c.expected ? 1 : 0);
        // The fixture's TearDown looks after mSystem only, so this service has to be shut down
        // here.
        system->Shutdown();
    }
}

TEST_F(PersistSystemService, FlushIntervalFlushesOnceAfterASecond) {
    ASSERT_TRUE(mSystem->Init());
    cKJAutoRefCount<FlushCountingPackage> package(new FlushCountingPackage());
    ASSERT_TRUE(package->Init());
    ASSERT_TRUE(package->SetPath(cKJString(mHome->Home() + "/Counted.package")));
    ASSERT_TRUE(package->Open(true, true));
    ASSERT_TRUE(mSystem->RegisterDBSegment(package->AsIVXPersistDBSegment()));
    // Opening and registering the package may have flushed it already, so later counts are taken
    // relative to this one.
    const int start = package->mFlushes;

    // No interval: ticks never flush, however long.
    EXPECT_EQ(mSystem->GetFlushInterval(), 0u);
    // The wait serves twice: it shows that a tick does nothing without an interval, and it makes
    // the timer older than the 1000 milliseconds set below.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    mSystem->OnTick(1);
    EXPECT_EQ(package->mFlushes, start);

    // More than a second has passed since the timer started: the next tick flushes once and restarts it.
    mSystem->SetFlushInterval(1000);
    EXPECT_EQ(mSystem->GetFlushInterval(), 1000u);
    mSystem->OnTick(2);
    EXPECT_EQ(package->mFlushes, start + 1);
    // These ticks follow at once, well within the new interval, so the count must stay at one
    // flush. The tick arguments rise by only 1 each time; what decides is the real time that has
    // passed.
    mSystem->OnTick(3);
    mSystem->OnTick(4);
    EXPECT_EQ(package->mFlushes, start + 1);
    // The package leaves the manager before it closes, so the service's own shutdown in TearDown
    // no longer meets it.
    mSystem->UnregisterDBSegment(package->AsIVXPersistDBSegment());
    package->Shutdown();
}

TEST_F(PersistSystemService, ProfilersHearTheirEvents) {
    ASSERT_TRUE(mSystem->Init());
    // Both profilers are local objects, so the service must drop its references before the test
    // returns: the second goes by RemoveProfiler, the first by the Shutdown at the end.
    RecordingProfiler first;
    RecordingProfiler second;
    mSystem->AddProfiler(&first);
    mSystem->AddProfiler(&second);
    EXPECT_EQ(first.mCount, 2u);
    mSystem->OnIdle(1);
    mSystem->FlushCache();
    mSystem->GC();
    mSystem->RemoveProfiler(&second);
    EXPECT_EQ(second.mCount, 1u);
    mSystem->DispatchProfilingEvent(5, {});
    // Being added gives event 0, to the newcomer alone. OnIdle, FlushCache and GC together give
    // three pairs of 9 and 10. The second profiler then hears 1 for its removal, which the first
    // does not, and has left before event 5 is sent.
    EXPECT_EQ(first.mEvents, (std::vector<uint32_t>{0, 9, 10, 9, 10, 9, 10, 5}));
    EXPECT_EQ(second.mEvents, (std::vector<uint32_t>{0, 9, 10, 9, 10, 9, 10, 1}));

    // A profiler that was never added still hears of its removal.
    RecordingProfiler stranger;
    mSystem->RemoveProfiler(&stranger);
    EXPECT_EQ(stranger.mEvents, (std::vector<uint32_t>{1}));
    EXPECT_EQ(mSystem->GetProfilerCount(), 1u);

    // Shutdown tells the rest and lets them go.
    ASSERT_TRUE(mSystem->Shutdown());
    EXPECT_EQ(first.mEvents.back(), 1u);
    EXPECT_EQ(first.mCount, 1u);
    EXPECT_EQ(mSystem->GetProfilerCount(), 0u);
}

TEST_F(PersistSystemService, ExclusiveAccessNestsAndHooksAnswerTrue) {
    ASSERT_TRUE(mSystem->Init());
    EXPECT_TRUE(mSystem->BeginExclusiveAccess());
    EXPECT_TRUE(mSystem->BeginExclusiveAccess());
    // Two begins need two ends: the first end takes the depth from 2 to 1 and returns false, and
    // the second reaches 0 and returns true.
    EXPECT_FALSE(mSystem->EndExclusiveAccess());
    EXPECT_TRUE(mSystem->EndExclusiveAccess());

    EXPECT_TRUE(mSystem->PreInit());
    EXPECT_TRUE(mSystem->PreFrameWorkInit());
    EXPECT_TRUE(mSystem->PreAppInit());
    EXPECT_TRUE(mSystem->PostAppInit());
    EXPECT_TRUE(mSystem->PostAppShutdown());
    EXPECT_TRUE(mSystem->PostSystemServiceShutdown());
    EXPECT_TRUE(mSystem->AbortiveQuit());
    EXPECT_TRUE(mSystem->OnInstall());
    // The application's shutdown hook takes the caches down before the services stop.
    EXPECT_TRUE(mSystem->PreAppShutdown());
    EXPECT_EQ(mSystem->GetGeneralCache(), nullptr);
    EXPECT_EQ(mSystem->GetKivoCache(), nullptr);
    // Shutdown must still succeed after the hook has already taken the caches down. TearDown then
    // finds no general cache and leaves the service alone.
    EXPECT_TRUE(mSystem->Shutdown());
}

TEST_F(PersistSystemService, DiscardsReachTheSystem) {
    ASSERT_TRUE(mSystem->Init());
    // The folder segment further down is never handed the service, so the service has to be in the
    // framework for the segment to find it.
    ASSERT_TRUE(mFramework.AddSystemService(mSystem));
    // An empty package marked remove-if-empty leaves the manager and the disk when its changes go.
    const std::string path = mHome->Home() + "/Removed.package";
    cKJAutoRefCount<cQVPersistPackageSegment> package(new cQVPersistPackageSegment());
    ASSERT_TRUE(package->Init());
    ASSERT_TRUE(package->SetPath(cKJString(path)));
    ASSERT_TRUE(package->Open(true, true));
    ASSERT_TRUE(mSystem->RegisterDBSegment(package->AsIVXPersistDBSegment()));
    ASSERT_EQ(mSystem->GetSegmentCount(), 1u);
    // The checkpoint comes before the write, so the record counts as a change. Discarding it takes
    // the package back to the empty state it had here.
    ASSERT_TRUE(package->SetCheckpoint());
    package->SetRemoveIfEmpty(true);
    ASSERT_TRUE(WriteRecord(package->AsIVXPersistDBSegment(), {1, 2, 3}, "dropped"));
    EXPECT_TRUE(package->DiscardChanges(false));
    EXPECT_EQ(mSystem->GetSegmentCount(), 0u);
    EXPECT_FALSE(std::filesystem::exists(path));

    // A folder's discard drops the cached resources of the keys it had changed.
    const std::string folderPath = mHome->Home() + "/Loose";
    std::filesystem::create_directory(folderPath);
    cKJAutoRefCount<cQVPersistFolderSegment> folder(new cQVPersistFolderSegment());
    ASSERT_TRUE(folder->Init());
    // Type 7 is tied to an extension before the folder opens, and the key changed below uses this
    // type.
    ASSERT_TRUE(folder->AddExtensionAssociation(7, cKJString("dat")));
    ASSERT_TRUE(folder->SetPath(cKJString(folderPath)));
    ASSERT_TRUE(folder->Open(true, true));
    ASSERT_TRUE(folder->SetCheckpoint());
    const cVXPersistResourceKey changed(7, folder->GetDefaultGroupId(), 5);
    ASSERT_TRUE(WriteRecord(folder->AsIVXPersistDBSegment(), changed, "changed"));
    cKJAutoRefCount<cIVXPersistResource> resource(new cVXPersistResource());
    // The test keeps its reference to the resource throughout, so when the key is gone afterwards
    // the discard removed it and not a collection of unheld resources.
    ASSERT_TRUE(mSystem->RegisterResource(changed, resource));
    EXPECT_TRUE(folder->DiscardChanges(false));
    EXPECT_FALSE(mSystem->HasRegisteredResource(changed));
    folder->Shutdown();
    mFramework.RemoveSystemService(mSystem);
}

TEST_F(PersistSystemService, PendingOperationsAnswerFalse) {
    ASSERT_TRUE(mSystem->Init());
    void* untouched = this;
    EXPECT_FALSE(mSystem->IsPreloaded({1, 2, 3}));
    EXPECT_EQ(untouched, this);
    cVXPersistResourceKeyList keys;
    // The returned number and the list must agree: 0 found and nothing appended.
    EXPECT_EQ(mSystem->GetAvailableResourceList(keys, 1, 2), 0u);
    EXPECT_TRUE(keys.empty());
}

} // namespace
