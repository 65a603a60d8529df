/*
 * Covers the framework's life from sInit() through the three start-up bands to sShutdown(), and
 * the Main() call that joins them. Services are registered from the application's callback, start
 * in falling order of priority and shut down in the reverse order, and the log records the
 * framework state at each step. Separate tests make a single step fail to show whether start-up
 * stops there or carries on. The last ones look at the framework object itself: its count, its
 * interfaces and what Main() returns. The framework pointer, application pointer and return code
 * are static, so tests without the fixture set those they rely on.
 */
#include "framework/VXFrameworkObject.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "framework/tests/VXFrameworkObjectTestSupport.h"
#include "shell/Win32Process.h"
#include "testing/VXRefBalance.h"

using vx::testing::cLoggingHook;
using vx::testing::cLoggingService;
using vx::testing::EventLog;
using vx::testing::NewService;

namespace {

class cVXFrameworkStartup : public vx::testing::FrameworkTest {
protected:
    cLoggingService* Add(const char* name, uint32_t serviceId, int32_t priority) {
        // One number serves as both start priority and tick priority, so a service that starts
        // earlier is also ticked earlier.
        cLoggingService* service = NewService(name, serviceId, priority, &mLog, priority);
        service->mNoteStage = true;
        EXPECT_TRUE(mFramework->AddSystemService(service));
        return service;
    }
};

} // namespace

// A headless program: services in all three bands, a hook, a loop that ticks until a service quits, and
// the shutdown. The log shows the whole order of events.
TEST_F(cVXFrameworkStartup, StartsBandsTicksAndShutsDownInReverse) {
    cKJAutoRefCount<cLoggingHook> hook(new cLoggingHook("H", &mLog));
    cLoggingService* first = nullptr;
    cLoggingService* ticker = nullptr;
    mApp.mAddServices = [&] {
        // The priority picks the band. Here 10 and -1999999 fall in the first, -2500000 in the
        // second, and -3000000 and below in the third. Ticker at -3000001 therefore starts between
        // Third and Last.
        first = Add("A", 0xA1, 10);
        Add("B", 0xB1, 10);
        Add("Timer", 0x68E9565A, -1999999);
        Add("Second", 0x5E, -2500000);
        Add("Third", 0x3A, -3000000);
        Add("Last", 0x3B, -3500000);
        ticker = Add("Ticker", 0x7C, -3000001);
        // Frame 2 is the third tick, and quitting with code 0 is what lets sRun() return true.
        ticker->mOnTick = [this](uint32_t frame) {
            if (frame == 2) {
                mFramework->Quit(0);
            }
        };
        mFramework->AddHook(hook);
    };
    ASSERT_TRUE(Start());
    EXPECT_EQ(mFramework->GetState(), 6u);
    EXPECT_TRUE(mFramework->IsTickEnabled());
    mFramework->AddToTick(ticker);
    mFramework->AddToTick(first);
    EXPECT_TRUE(cVXFramework::sRun());
    // The state numbers follow the life of the framework: 3, 4 and 5 while the bands start, 6 once
    // started, 7 after the loop, and 10, 11 and 12 while the bands shut down from the last to the
    // first.
    EXPECT_EQ(mFramework->GetState(), 7u);
    EXPECT_TRUE(cVXFramework::sShutdown());

    const EventLog expected = {
        "app AddApplicationServicesHere", "app AddCOMDirectorsHere", "app AddDynamicLibrariesHere",
        "app PreFrameWorkInit", "hook H PreFrameWorkInit",
        // First band: equal priorities, the one added last first; ticking still off.
        "init B state 3", "init A state 3", "init Timer state 3", "hook H PreAppInit",
        // Second band: the application object, then the rest of the band.
        "init App state 4", "init Second state 4",
        // Ticking is on for the third band.
        "init Third state 5 ticking", "init Ticker state 5 ticking", "init Last state 5 ticking",
        "app PostFrameWorkInit state 6", "hook H PostAppInit",
        // The loop ticks frames 0, 1, 2, the higher tick priority first, and ends on the quit message.
        "tick A 0", "tick Ticker 0", "tick A 1", "tick Ticker 1", "tick A 2", "tick Ticker 2",
        // Shutdown: lowest priority first, equal ones in the order of addition.
        "hook H PreAppShutdown", "app PreFrameWorkShutdown", "shutdown Last state 10 ticking",
        "shutdown Ticker state 10 ticking", "shutdown Third state 10 ticking",
        "shutdown Second state 11 ticking", "shutdown App", "hook H PostAppShutdown",
        "shutdown Timer state 12 ticking", "shutdown A state 12 ticking", "shutdown B state 12 ticking",
        "hook H PostSystemServiceShutdown"};
    EXPECT_EQ(mLog, expected);

    // Uninstalled, but the services stay registered until the framework object goes.
    EXPECT_EQ(cVXFramework::FrameWork(), nullptr);
    EXPECT_EQ(KJGetFramework(), nullptr);
    EXPECT_FALSE(mFramework->IsTickEnabled());
    cKJAutoRefCount<cIVXSystemService> found;
    EXPECT_TRUE(mFramework->GetSystemService(0xA1, cIVXSystemService::kIID, found.AsPPVoidParam()));
    EXPECT_FALSE(found->IsServiceRunning());
}

TEST_F(cVXFrameworkStartup, RefusedPreFrameWorkInitStopsBeforeAnyBand) {
    mApp.mPreFrameWorkInitResult = false;
    cLoggingService* service = nullptr;
    // Services are added before PreFrameWorkInit is asked, so this one is registered although no
    // band ever starts.
    mApp.mAddServices = [&] { service = Add("A", 0xA1, 10); };
    EXPECT_FALSE(Start());
    EXPECT_EQ(mFramework->GetState(), 1u);
    EXPECT_EQ(cVXFramework::mnReturnCode, -1);
    // The COM object was initialised by sInit and shut down again.
    EXPECT_EQ(mFramework->GetCOMObject()->FrameWork(), nullptr);
    EXPECT_FALSE(service->IsServiceRunning());
    EXPECT_EQ(std::count(mLog.begin(), mLog.end(), "init A state 3"), 0);

    // The shutdown still runs over what was added, and reports the failed start.
    EXPECT_FALSE(cVXFramework::sShutdown());
    // It was never started, but the shutdown still visits it. The entry lacks "ticking" because
    // ticking was never switched on.
    EXPECT_EQ(mLog.back(), "shutdown A state 12");
}

TEST_F(cVXFrameworkStartup, FailedApplicationInitLeavesOnlyTheFirstBandRunning) {
    mApp.mInitResult = false;
    cLoggingService* first = nullptr;
    cLoggingService* sameBand = nullptr;
    cLoggingService* third = nullptr;
    mApp.mAddServices = [&] {
        first = Add("A", 0xA1, 10);
        // Falls in the same band as the application object but after it, so it shows that a failed
        // application init stops the rest of that band as well as the next one.
        sameBand = Add("Other", 0x0E, -2100000);
        third = Add("Third", 0x3A, -3000000);
    };
    EXPECT_FALSE(Start());
    EXPECT_EQ(mFramework->GetState(), 4u);
    EXPECT_EQ(cVXFramework::mnReturnCode, -1);
    EXPECT_FALSE(mFramework->IsTickEnabled());
    EXPECT_TRUE(first->IsServiceRunning());
    EXPECT_FALSE(mApp.IsServiceRunning());
    EXPECT_FALSE(sameBand->IsServiceRunning());
    EXPECT_FALSE(third->IsServiceRunning());
    // Skips the four application entries that come before the first band: the three Add...Here
    // calls and PreFrameWorkInit.
    const EventLog started(mLog.begin() + 4, mLog.end());
    EXPECT_EQ(started, (EventLog{"init A state 3", "init App state 4"}));
    EXPECT_FALSE(cVXFramework::sShutdown());
}

TEST_F(cVXFrameworkStartup, OtherFailuresLeaveTheServiceStoppedAndStartUpGoesOn) {
    struct Case {
        const char* name;
        int32_t priority;
    };
    const Case kCases[] = {{"first band", 500}, {"second band", -2500000}, {"third band", -3000000}};
    std::vector<cLoggingService*> failing;
    cLoggingService* stubborn = nullptr;
    mApp.mAddServices = [&] {
        // Counts up so that each service gets its own id (0xF0, 0xF1, 0xF2); the table refuses an
        // id it already holds.
        uint32_t serviceId = 0xF0;
        for (const Case& c : kCases) {
            failing.push_back(Add(c.name, serviceId++, c.priority));
            failing.back()->mInitResult = false;
        }
        stubborn = Add("Stubborn", 0x5B, 0);
        // This service starts normally and fails only later, when it is asked to shut down.
        stubborn->mShutdownResult = false;
    };
    ASSERT_TRUE(Start());
    for (size_t i = 0; i < failing.size(); ++i) {
        SCOPED_TRACE(kCases[i].name);
        EXPECT_FALSE(failing[i]->IsServiceRunning());
    }
    EXPECT_TRUE(mApp.IsServiceRunning());
    EXPECT_TRUE(stubborn->IsServiceRunning());
    // A failed Shutdown keeps the running flag but does not fail the shutdown.
    EXPECT_TRUE(cVXFramework::sShutdown());
    EXPECT_TRUE(stubborn->IsServiceRunning());
    EXPECT_FALSE(mApp.IsServiceRunning());
}

TEST_F(cVXFrameworkStartup, ServiceAddedDuringABandStartsOnlyInALaterBand) {
    cLoggingService* late = nullptr;
    cLoggingService* missed = nullptr;
    mApp.mAddServices = [&] {
        cLoggingService* adder = Add("Adder", 0xAD, 100);
        // Runs while the first band is being started. Late belongs to the third band and is picked
        // up when that begins. Missed has priority 200, which belongs to the band already under
        // way, so it is registered but never started.
        adder->mOnInit = [&] {
            late = Add("Late", 0x1A, -3000000);
            missed = Add("Missed", 0x1B, 200);
        };
    };
    ASSERT_TRUE(Start());
    EXPECT_TRUE(late->IsServiceRunning());
    EXPECT_FALSE(missed->IsServiceRunning());
    EXPECT_EQ(std::count(mLog.begin(), mLog.end(), "init Late state 5 ticking"), 1);
}

TEST_F(cVXFrameworkStartup, CopiesTheCommandLineWithTheProgramFirst) {
    // Installs the framework and the application by hand, because this test needs its own command
    // line passed to sInit().
    cVXFramework::sSetFrameWork(mFramework.get());
    cVXFramework::sSetApplication(&mApp);
    cKJCmdLine commandLine("-w \"two words\" -l:English");
    ASSERT_TRUE(cVXFramework::sInit(commandLine, false));
    cKJCmdLine* kept = mFramework->CommandLine();
    // Three arguments become four, because the program is put in front at index 0. The quoted
    // words stay together as one argument, and the caller's object keeps its own three.
    ASSERT_EQ(kept->argc(), 4);
    EXPECT_STREQ(kept->argv(1), "-w");
    EXPECT_STREQ(kept->argv(2), "two words");
    EXPECT_STREQ(kept->argv(3), "-l:English");
    EXPECT_NE(kept->argv(0)[0], '\0');
    EXPECT_EQ(commandLine.argc(), 3);

    // Copying the framework's own command line onto itself keeps it.
    mFramework->SetCommandLine(*kept);
    EXPECT_EQ(kept->argc(), 4);
    EXPECT_STREQ(kept->argv(2), "two words");
}

TEST(cVXFramework, IsCountedButNeverEndedByItsCount) {
    cVXFramework framework;
    // The object lives on the stack, so reaching zero must not delete it. The calls that follow
    // use it again and find the count still working.
    EXPECT_EQ(framework.Release(), 0u);
    EXPECT_EQ(framework.AddRef(), 1u);
    EXPECT_EQ(framework.Release(), 0u);
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXFrameWork*>(&framework)), 1u);

    // Left over from whichever test ran before, so it is cleared; the shutdown below has to manage
    // without an application.
    cVXFramework::mpApp = nullptr;
    cVXFramework::sSetFrameWork(&framework);
    // Up from 1 to 3: installing the framework takes two references.
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXFrameWork*>(&framework)), 3u);
    EXPECT_EQ(KJGetFramework(), &framework);
    // Also kept between tests. An earlier failure code could make sShutdown() report false.
    cVXFramework::mnReturnCode = 0;
    EXPECT_TRUE(cVXFramework::sShutdown());
    EXPECT_EQ(KJGetFramework(), nullptr);
}

TEST(cVXFramework, AnswersItsTwoInterfaces) {
    cVXFramework framework;
    struct Case {
        uint32_t iid;
        void* expected;
    };
    // The two interfaces are separate bases and so have different addresses, and the casts pick
    // the exact one expected. A request for cIVXUnknown must lead to the cIVXFrameWork side.
    const Case kCases[] = {
        {cIVXUnknown::kIID, static_cast<cIVXFrameWork*>(&framework)},
        {cIVXFrameWork::kIID, static_cast<cIVXFrameWork*>(&framework)},
        {cIVXFrameWorkW32::kIID, static_cast<cIVXFrameWorkW32*>(&framework)},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.iid);
        void* out = nullptr;
        ASSERT_TRUE(framework.QueryInterface(c.iid, &out));
        EXPECT_EQ(out, c.expected);
        // Balances the reference that the successful query added.
        framework.Release();
    }
    // Holds a known address, so the check can show that a refused query doesn't write to the
    // output.
    void* untouched = &framework;
    EXPECT_FALSE(framework.QueryInterface(cIVXApp::kIID, &untouched));
    EXPECT_EQ(untouched, &framework);

    cIVXFrameWorkW32* host = &framework;
    EXPECT_EQ(host->AsIVXFrameWork(), static_cast<cIVXFrameWork*>(&framework));
    EXPECT_EQ(host->GetWindowsInstance(), GetModuleHandleA(nullptr));
    EXPECT_EQ(host->GetMainHWND(), nullptr);
    // Not a real window, just a non-null value that can be recognised when it is read back.
    HWND window = reinterpret_cast<HWND>(&framework);
    host->SetMainHWND(window);
    EXPECT_EQ(host->GetMainHWND(), window);
    EXPECT_EQ(framework.GetState(), 0u);
    EXPECT_FALSE(framework.IsInstall());
    EXPECT_FALSE(framework.IsTickEnabled());
    EXPECT_NE(framework.ExceptionNotificationObj(), nullptr);
}

namespace {

class InstallerFormFramework : public cVXFrameworkStartup {
protected:
    // Only installs the two objects and leaves starting, running and shutting down to Main(), so
    // its result is what a program would return.
    int32_t RunMain() {
        cVXFramework::sSetFrameWork(mFramework.get());
        cVXFramework::sSetApplication(&mApp);
        const cKJCmdLine commandLine("\"/p/Parcelor\" -l:German");
        return cVXFramework::Main(commandLine, false);
    }
};

} // namespace

TEST_F(InstallerFormFramework, MainWithAFailedStartShutsDownWithoutRunning) {
    // A third-band service records its own code; the start reports failure, the loop never ticks.
    cLoggingService* ticker = nullptr;
    mApp.mAddServices = [&] {
        ticker = Add("Ticker", 0x7C, -3000001);
        // The init itself succeeds; only the recorded code makes Main() treat the start as failed,
        // and that code is kept as the result and not replaced by -1.
        ticker->mOnInit = [] { cVXFramework::mnReturnCode = 7; };
        // Already on the tick list, so a loop that ran by mistake would leave "tick" entries for
        // the count below to find.
        mFramework->AddToTick(ticker);
    };
    EXPECT_EQ(RunMain(), 7);
    EXPECT_EQ(cVXFramework::FrameWork(), nullptr) << "sShutdown ran";
    EXPECT_EQ(
        std::count_if(mLog.begin(), mLog.end(), [](const std::string& e) { return e.rfind("tick", 0) == 0; }),
        0);
    EXPECT_EQ(std::count(mLog.begin(), mLog.end(), "shutdown App"), 1);
    EXPECT_FALSE(mApp.IsServiceRunning());
}

TEST_F(InstallerFormFramework, MainRunsTheLoopAfterAGoodStartAndReturnsTheQuitCode) {
    cLoggingService* ticker = nullptr;
    mApp.mAddServices = [&] {
        ticker = Add("Ticker", 0x7C, -3000001);
        ticker->mOnTick = [this](uint32_t frame) {
            if (frame == 1)
                mFramework->Quit(3);
        };
        mFramework->AddToTick(ticker);
    };
    EXPECT_EQ(RunMain(), 3);
    EXPECT_EQ(cVXFramework::FrameWork(), nullptr) << "sShutdown ran";
    EXPECT_EQ(std::count(mLog.begin(), mLog.end(), "tick Ticker 1"), 1);
    EXPECT_EQ(std::count(mLog.begin(), mLog.end(), "shutdown App"), 1);
}

TEST_F(InstallerFormFramework, MainWithoutAFrameworkReportsTheFailedStart) {
    // Goes round RunMain(), so nothing is installed by this test before Main() is called. The
    // result is the same -1 that a refused start records.
    const cKJCmdLine commandLine("prog");
    EXPECT_EQ(cVXFramework::Main(commandLine, false), -1);
}
