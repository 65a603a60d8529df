/*
 * Exercises the framework's registries directly: the service table, the tick list, the idle list
 * and the hooks. No start-up takes place; the tests call OnTick(), OnIdle() and the hook stages
 * themselves and compare the shared event log with an exact order. Much of the effort goes into
 * changes made from inside a callback, where a list is altered while it is being walked. Those
 * tests give the framework the only reference to a service, so that its lifetime shows when the
 * framework lets go.
 */
#include "framework/VXFrameworkObject.h"

#include <gtest/gtest.h>

#include "framework/tests/VXFrameworkObjectTestSupport.h"
#include "testing/VXRefBalance.h"

using vx::testing::cLoggingHook;
using vx::testing::cLoggingService;
using vx::testing::EventLog;
using vx::testing::NewService;

namespace {

class cVXFrameworkRegistries : public ::testing::Test {
protected:
    // A service held by the test as well as by whatever the framework keeps.
    cKJAutoRefCount<cLoggingService> Make(const char* name, uint32_t serviceId, int32_t tickPriority) {
        // The fixed 0 is the start priority, which these tests don't depend on; the last argument
        // sets the place in the tick list.
        return cKJAutoRefCount<cLoggingService>(NewService(name, serviceId, 0, &mLog, tickPriority));
    }

    // Declared before the framework, so it is destroyed after it. Services that the framework lets
    // go of in its destructor can still reach their log.
    EventLog mLog;
    cVXFramework mFramework;
};

// Looks a service up and asks it for a tick: refuses every interface while it adds or removes services.
class cMeddlingService : public cKJSystemService {
public:
    cMeddlingService(cVXFramework* framework, cIVXSystemService* victim)
        : cKJSystemService(0x3E, 0), mFramework(framework), mVictim(victim) {}
    bool QueryInterface(uint32_t iid, void** out) override {
        // Runs while GetSystemService() is still in the middle of its look-up, which is the moment
        // when the table must not change.
        mAddResult = mFramework->AddSystemService(mVictim);
        mRemoveResult = mFramework->RemoveSystemService(this);
        // The query itself is answered normally, so the look-up succeeds even though both changes
        // were refused.
        return cKJSystemService::QueryInterface(iid, out);
    }
    cVXFramework* mFramework;
    cIVXSystemService* mVictim;
    // Both results start as true, so a false afterwards proves that the call was made and refused.
    bool mAddResult = true;
    bool mRemoveResult = true;
};

// Leaves the idle list from its own idle call and then touches itself, which a service ended too early
// would not survive.
class cLeavingIdler : public cLoggingService {
public:
    cLeavingIdler(cVXFramework& framework, EventLog* log, bool* removed)
        : cLoggingService("Leaving", 0x73, 0, log), mFramework(framework), mRemoved(removed) {}
    bool OnIdle(uint32_t idleCall) override {
        cLoggingService::OnIdle(idleCall);
        *mRemoved = mFramework.RemoveFromOnIdle(this);
        mName = "Leaving";
        return true;
    }

private:
    cVXFramework& mFramework;
    bool* mRemoved;
};

// Both bases declare the three interface methods, so each one is forwarded to cKJUnknown and a
// single count serves both sides.
class cCollectingEnumerator : public cIVXUnknownEnumerator, public cKJUnknown {
public:
    bool QueryInterface(uint32_t iid, void** out) override { return cKJUnknown::QueryInterface(iid, out); }
    uint32_t AddRef() override { return cKJUnknown::AddRef(); }
    uint32_t Release() override { return cKJUnknown::Release(); }
    bool Enumerate(cIVXUnknown* service, void* context, uint32_t number) override {
        // Kept without AddRef(), so the pointers are good only while the services themselves are
        // held elsewhere.
        mSeen.push_back(service);
        // Once false it stays false, so a single wrong call among several is still noticed at the
        // end.
        mContextsMatch = mContextsMatch && context == this && number == 77;
        return true;
    }
    std::vector<cIVXUnknown*> mSeen;
    bool mContextsMatch = true;
};

} // namespace

TEST_F(cVXFrameworkRegistries, ServiceTableRefusesNullDuplicatesAndUnknownLookups) {
    auto first = Make("First", 0x10, 0);
    auto sameId = Make("SameId", 0x10, 0);
    EXPECT_FALSE(mFramework.AddSystemService(nullptr));
    EXPECT_TRUE(mFramework.AddSystemService(first));
    EXPECT_FALSE(mFramework.AddSystemService(sameId));

    // Starts out as a known address, which lets the test show that a failed look-up leaves the
    // output alone.
    void* out = &mLog;
    EXPECT_FALSE(mFramework.GetSystemService(0x99, cIVXSystemService::kIID, &out));
    // The id is registered, but the service doesn't offer this interface, so the look-up fails
    // just as it does for an unknown id.
    EXPECT_FALSE(mFramework.GetSystemService(0x10, cIVXApp::kIID, &out));
    EXPECT_EQ(out, &mLog);
    ASSERT_TRUE(mFramework.GetSystemService(0x10, cIVXSystemService::kIID, &out));
    EXPECT_EQ(out, static_cast<cIVXSystemService*>(first));
    // A successful look-up hands over a reference that the caller must give back.
    static_cast<cIVXSystemService*>(out)->Release();

    // Never added: true, nothing changes.
    EXPECT_TRUE(mFramework.RemoveSystemService(sameId));
    // The removed object shares id 0x10 with the registered one. That this look-up still succeeds
    // shows that removal goes by the object and not by its id.
    EXPECT_TRUE(mFramework.GetSystemService(0x10, cIVXSystemService::kIID, &out));
    static_cast<cIVXSystemService*>(out)->Release();
}

TEST_F(cVXFrameworkRegistries, RemovedServiceLeavesTheTickAndIdleLists) {
    auto service = Make("S", 0x20, 0);
    ASSERT_TRUE(mFramework.AddSystemService(service));
    ASSERT_TRUE(mFramework.AddToTick(service));
    ASSERT_TRUE(mFramework.AddToOnIdle(service));
    // With an interval of 1 the idle list is called on each pass, so a single OnIdle() covers both
    // lists, and an empty log shows that the service has left both.
    mFramework.SetOnIdleInterval(1);
    EXPECT_TRUE(mFramework.RemoveSystemService(service));
    mFramework.OnIdle();
    EXPECT_TRUE(mLog.empty());
    void* out = nullptr;
    EXPECT_FALSE(mFramework.GetSystemService(0x20, cIVXSystemService::kIID, &out));
    // Only the test's reference is left.
    EXPECT_EQ(vx::testing::CurrentRefs(static_cast<cIVXSystemService*>(service)), 1u);
}

TEST_F(cVXFrameworkRegistries, LookupRefusesChangesMadeFromTheServicesQueryInterface) {
    auto victim = Make("Victim", 0x40, 0);
    cKJAutoRefCount<cMeddlingService> meddler(new cMeddlingService(&mFramework, victim));
    ASSERT_TRUE(mFramework.AddSystemService(meddler));
    cKJAutoRefCount<cIVXSystemService> found;
    ASSERT_TRUE(mFramework.GetSystemService(0x3E, cIVXSystemService::kIID, found.AsPPVoidParam()));
    EXPECT_FALSE(meddler->mAddResult);
    EXPECT_FALSE(meddler->mRemoveResult);
    // Outside a look-up the same calls work.
    EXPECT_TRUE(mFramework.AddSystemService(victim));
    EXPECT_TRUE(mFramework.RemoveSystemService(meddler));
}

TEST_F(cVXFrameworkRegistries, EnumeratesHighestPriorityFirst) {
    cKJAutoRefCount<cIVXSystemService> low(new cKJSystemService(0x51, -5));
    cKJAutoRefCount<cIVXSystemService> high(new cKJSystemService(0x52, 5));
    // The lower priority goes in first, so plain order of addition would give the opposite result.
    mFramework.AddSystemService(low);
    mFramework.AddSystemService(high);
    cCollectingEnumerator enumerator;
    EXPECT_TRUE(mFramework.EnumSystemServices(enumerator, &enumerator, 77));
    ASSERT_EQ(enumerator.mSeen.size(), 2u);
    EXPECT_TRUE(enumerator.mContextsMatch);
    // Each service as its id-1 interface.
    for (size_t i = 0; i < 2; ++i) {
        cIVXSystemService* service = i == 0 ? high : low;
        void* unknown = nullptr;
        // The pointer for the id-1 interface may differ from the one held here, so it is asked for
        // rather than cast. The query adds a reference, which is released after the comparison.
        ASSERT_TRUE(service->QueryInterface(cIVXUnknown::kIID, &unknown));
        EXPECT_EQ(enumerator.mSeen[i], unknown);
        static_cast<cIVXUnknown*>(unknown)->Release();
    }
}

TEST_F(cVXFrameworkRegistries, TickListFollowsTickPriorityAndTakesEachIdOnce) {
    auto a = Make("A", 0xA, 5);
    auto b = Make("B", 0xB, 10);
    auto c = Make("C", 0xC, 5);
    EXPECT_FALSE(mFramework.AddToTick(nullptr));
    EXPECT_TRUE(mFramework.AddToTick(a));
    EXPECT_TRUE(mFramework.AddToTick(b));
    EXPECT_TRUE(mFramework.AddToTick(c));
    // Adding a service twice reports success but must not tick it twice: the log below has A once.
    // B leads with priority 10, while A and C tie at 5 and keep the order in which they were
    // added.
    EXPECT_TRUE(mFramework.AddToTick(a));
    mFramework.OnTick(9);
    EXPECT_EQ(mLog, (EventLog{"tick B 9", "tick A 9", "tick C 9"}));

    mLog.clear();
    EXPECT_TRUE(mFramework.RemoveFromTick(b));
    // Unlike RemoveSystemService(), which returns true for a service it doesn't hold, this reports
    // false when there was nothing to take off.
    EXPECT_FALSE(mFramework.RemoveFromTick(b));
    mFramework.OnTick(10);
    EXPECT_EQ(mLog, (EventLog{"tick A 10", "tick C 10"}));
}

TEST_F(cVXFrameworkRegistries, IdleListTakesEachServiceOnce) {
    auto a = Make("A", 0xA, 0);
    auto b = Make("B", 0xB, 0);
    EXPECT_TRUE(mFramework.AddToOnIdle(a));
    // The idle list refuses a repeat with false, where the tick list returns true for one.
    EXPECT_FALSE(mFramework.AddToOnIdle(a));
    EXPECT_TRUE(mFramework.AddToOnIdle(b));
    mFramework.SetOnIdleInterval(1);
    mFramework.OnIdle();
    // The number is the count of idle calls, which starts at 1, while frames start at 0.
    EXPECT_EQ(mLog, (EventLog{"idle A 1", "idle B 1"}));
    EXPECT_TRUE(mFramework.RemoveFromOnIdle(a));
    EXPECT_FALSE(mFramework.RemoveFromOnIdle(a));
}

TEST_F(cVXFrameworkRegistries, FramesCountFromZeroAndIdleCallsFollowTheInterval) {
    struct Case {
        const char* name;
        int32_t interval;
        int32_t stored;
        EventLog idle; // Over eight passes, each entry "pass idleCall".
    };
    // 0x7FFFFFFF is a marker meaning that the setter is not called, so the first row shows the
    // built-in interval of 4. Values below 1 are stored as 1.
    const Case kCases[] = {
        {"default", 0x7FFFFFFF, 4, {"4 1", "8 2"}},
        {"three", 3, 3, {"3 1", "6 2"}},
        {"zero is one", 0, 1, {"1 1", "2 2", "3 3", "4 4", "5 5", "6 6", "7 7", "8 8"}},
        {"negative is one", -5, 1, {"1 1", "2 2", "3 3", "4 4", "5 5", "6 6", "7 7", "8 8"}},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cVXFramework framework;
        if (c.interval != 0x7FFFFFFF) {
            framework.SetOnIdleInterval(c.interval);
        }
        EXPECT_EQ(framework.GetOnIdleInterval(), c.stored);
        EventLog log;
        cKJAutoRefCount<cLoggingService> service(NewService("S", 1, 0, &log));
        framework.AddToTick(service);
        framework.AddToOnIdle(service);
        EventLog ticks;
        EventLog idle;
        for (int pass = 1; pass <= 8; ++pass) {
            log.clear();
            // One call is one pass: it ticks the next frame and, on each pass that is a multiple
            // of the interval, makes an idle call. With interval 3 the idle calls 1 and 2 fall on
            // passes 3 and 6, and pass 9 is never reached.
            framework.OnIdle();
            for (const std::string& entry : log) {
                // Searching backwards from position 0 can match only at the start, so this tests
                // for a prefix. Both "tick S " and "idle S " are seven characters long, so
                // substr(7) leaves just the number.
                if (entry.rfind("tick S ", 0) == 0) {
                    ticks.push_back(entry.substr(7));
                } else {
                    idle.push_back(std::to_string(pass) + " " + entry.substr(7));
                }
            }
        }
        // The same for each interval: ticking doesn't wait for idle calls.
        EXPECT_EQ(ticks, (EventLog{"0", "1", "2", "3", "4", "5", "6", "7"}));
        EXPECT_EQ(idle, c.idle);
    }
}

// A service that takes itself off during its own tick stays alive for the rest of the walk (a later
// service of the same walk sees it alive) and is not ticked again; the framework's reference was the
// only one, so it ends when the walk does.
TEST_F(cVXFrameworkRegistries, ServiceRemovingItselfDuringItsTickIsSafe) {
    struct Case {
        const char* name;
        bool registered;
        std::function<bool(cVXFramework&, cIVXSystemService*)> remove;
    };
    // The first case has the service on the tick list alone. In the second it is in the service
    // table too, so one removal has to drop the framework's references from both places.
    const Case kCases[] = {
        {"RemoveFromTick", false,
         [](cVXFramework& framework, cIVXSystemService* self) { return framework.RemoveFromTick(self); }},
        {"RemoveSystemService", true,
         [](cVXFramework& framework, cIVXSystemService* self) {
             return framework.RemoveSystemService(self);
         }},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        mLog.clear();
        cVXFramework framework;
        bool quitterAlive = true;
        bool removeResult = false;
        // The test takes no reference of its own, and the flag set on the next line turns false
        // when the object ends. After the walk the pointer must not be used again.
        cLoggingService* quitter = NewService("Quitter", 0x51, 0, &mLog, 10);
        quitter->mAlive = &quitterAlive;
        quitter->mOnTick = [&, quitter](uint32_t) {
            removeResult = c.remove(framework, quitter);
            // Touches the object after its removal: a service ended too early would show up here.
            quitter->mName = "Quitter";
        };
        if (c.registered) {
            framework.AddSystemService(quitter);
        }
        framework.AddToTick(quitter);
        // Tick priority 5 against the quitter's 10 puts the witness later in the same walk, where
        // it can see whether the quitter is still alive.
        auto witness = Make("Witness", 0x52, 5);
        bool aliveDuringWalk = false;
        witness->mOnTick = [&](uint32_t) { aliveDuringWalk = quitterAlive; };
        framework.AddToTick(witness);

        framework.OnTick(0);
        EXPECT_TRUE(removeResult);
        EXPECT_TRUE(aliveDuringWalk);
        EXPECT_FALSE(quitterAlive);
        framework.OnTick(1);
        EXPECT_EQ(mLog, (EventLog{"tick Quitter 0", "tick Witness 0", "tick Witness 1"}));
        // The framework still holds the witness here, so the callback that refers to locals of
        // this round is taken off before they go out of scope.
        witness->mOnTick = nullptr;
    }
}

TEST_F(cVXFrameworkRegistries, ServiceAddedDuringATickIsTickedFromTheNextFrame) {
    auto adder = Make("Adder", 0x61, 0);
    // Priority 100 would place it ahead of the adder, yet frame 0 leaves it out because that walk
    // had already begun. In frame 1 the priority counts, and it is ticked first.
    auto added = Make("Added", 0x62, 100);
    adder->mOnTick = [&](uint32_t frame) {
        if (frame == 0) {
            EXPECT_TRUE(mFramework.AddToTick(added));
        }
    };
    mFramework.AddToTick(adder);
    mFramework.OnTick(0);
    mFramework.OnTick(1);
    EXPECT_EQ(mLog, (EventLog{"tick Adder 0", "tick Added 1", "tick Adder 1"}));
    adder->mOnTick = nullptr;
}

TEST_F(cVXFrameworkRegistries, IdleServiceRemovingItselfDuringItsIdleCallIsSafe) {
    bool alive = true;
    bool removed = false;
    auto* leaving = new cLeavingIdler(mFramework, &mLog, &removed);
    leaving->mAlive = &alive;
    // This gives the framework the only reference, so the service ends once it has left the list
    // and the walk is over.
    mFramework.AddToOnIdle(leaving);
    auto witness = Make("Witness", 0x72, 0);
    mFramework.AddToOnIdle(witness);
    mFramework.SetOnIdleInterval(1);
    mFramework.OnIdle();
    mFramework.OnIdle();
    EXPECT_TRUE(removed);
    EXPECT_FALSE(alive);
    // The second pass reaches the witness alone, and its number goes on to 2.
    EXPECT_EQ(mLog, (EventLog{"idle Leaving 1", "idle Witness 1", "idle Witness 2"}));
}

TEST_F(cVXFrameworkRegistries, HooksAreCalledInOrderAndEachOnce) {
    cKJAutoRefCount<cLoggingHook> first(new cLoggingHook("1", &mLog));
    cKJAutoRefCount<cLoggingHook> second(new cLoggingHook("2", &mLog));
    EXPECT_FALSE(mFramework.AddHook(nullptr));
    EXPECT_TRUE(mFramework.AddHook(first));
    EXPECT_FALSE(mFramework.AddHook(first));
    EXPECT_TRUE(mFramework.AddHook(second));
    // A hook that leaves during a stage: the stage still reaches the rest of the copy.
    first->mOnStage = [&](const char*) { EXPECT_TRUE(mFramework.RemoveHook(first)); };
    EXPECT_TRUE(mFramework.HookPreAppInit());
    EXPECT_TRUE(mFramework.HookPostAppInit());
    // The hook went during the first stage, so a further removal finds nothing. Had it also been
    // called for PostAppInit, the removal inside its callback would have failed the test there.
    EXPECT_FALSE(mFramework.RemoveHook(first));
    EXPECT_EQ(mLog, (EventLog{"hook 1 PreAppInit", "hook 2 PreAppInit", "hook 2 PostAppInit"}));
}
