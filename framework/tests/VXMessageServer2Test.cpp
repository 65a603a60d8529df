/*
 * Checks a server that routes messages in three ways: sent messages reach the registered targets
 * at once, posted ones wait in a queue for the next tick, and general posts go to one given target
 * after that queue. Recording targets write name and type into a shared log, so a test can compare
 * the exact delivery order. Several tests change registrations or post again from inside a
 * delivery, to pin down what a running pass may still see. Others follow reference counts, and the
 * threaded ones run sends against registrations.
 */
#include "framework/VXMessageServer2.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/KJMessage2Standard.h"
#include "framework/tests/VXMessageTestSupport.h"
#include "testing/VXRefBalance.h"

using vx::testing::cRecordingTarget2;
using vx::testing::CurrentRefs;
using vx::testing::DeliveryLog;

namespace {

using HeldMessage = cKJAutoRefCount<cIVXMessage2>;
using HeldTarget = cKJAutoRefCount<cRecordingTarget2>;

HeldMessage Message(uint32_t type) {
    auto* message = new cKJMessage2Standard();
    message->SetType(type);
    return HeldMessage(message);
}

class cVXMessageServer2Test : public ::testing::Test {
protected:
    HeldTarget Target(const char* name) { return HeldTarget(new cRecordingTarget2(name, &mLog)); }
    void Send(uint32_t type) { mServer->MessageSend(Message(type)); }
    void Post(uint32_t type, bool front = false) { mServer->MessagePost(Message(type), front); }
    DeliveryLog TakeLog() { return std::exchange(mLog, {}); }

    // Declared before mServer, so it is destroyed after it: targets write through a pointer to
    // this log, and the server may hold them until its own end.
    DeliveryLog mLog;
    cKJAutoRefCount<cVXMessageServer2> mServer{new cVXMessageServer2()};
};

} // namespace

TEST_F(cVXMessageServer2Test, SendReachesTheTypesTargetsThenTheEveryTypeTargets) {
    HeldTarget a = Target("A");
    HeldTarget b = Target("B");
    HeldTarget c = Target("C");
    mServer->AddNotification(a, 5);
    mServer->AddNotification(b, 0);
    mServer->AddNotification(c, 5);
    mServer->AddNotification(c, 0);
    // Repeats a registration C already has, which adds nothing: the type 5 list stays A, C and the
    // type 0 list is B, C. That is why C hears type 5 twice, once through each list.
    mServer->AddNotification(c, 5);

    Send(5);
    EXPECT_EQ(TakeLog(), (DeliveryLog{"A:5", "C:5", "B:5", "C:5"}));
    // Type 0 means every type in a registration, but a message of type 0 goes through that list
    // only once.
    Send(0);
    EXPECT_EQ(TakeLog(), (DeliveryLog{"B:0", "C:0"}));
    Send(6);
    EXPECT_EQ(TakeLog(), (DeliveryLog{"B:6", "C:6"}));

    mServer->RemoveNotification(c, 0);
    // B is not on type 5, so this changes nothing and B keeps hearing type 5 through its type 0
    // registration.
    mServer->RemoveNotification(b, 5);
    Send(5);
    EXPECT_EQ(TakeLog(), (DeliveryLog{"A:5", "C:5", "B:5"}));
}

TEST_F(cVXMessageServer2Test, ChangesMadeDuringASendApplyToTheNextOne) {
    HeldTarget a = Target("A");
    HeldTarget b = Target("B");
    HeldTarget c = Target("C");
    HeldTarget added = Target("D");
    mServer->AddNotification(a, 5);
    mServer->AddNotification(b, 5);
    mServer->AddNotification(c, 5);
    mServer->AddNotification(c, 0);
    // A takes B off type 5 and C off type 0, and puts D on: B is not called after its removal, C still
    // gets the message through the list it stays on, and D first hears the next send.
    a->mOnMessage = [&](cIVXMessage2*) {
        mServer->RemoveNotification(b, 5);
        mServer->RemoveNotification(c, 0);
        mServer->AddNotification(added, 5);
        a->mOnMessage = nullptr;
    };
    // Without the hook this send would log A, B, C, C. The hook runs at A, the first target, so B
    // and the type 0 entry of C are gone before their turn.
    Send(5);
    EXPECT_EQ(TakeLog(), (DeliveryLog{"A:5", "C:5"}));
    Send(5);
    EXPECT_EQ(TakeLog(), (DeliveryLog{"A:5", "C:5", "D:5"}));
}

TEST_F(cVXMessageServer2Test, RegistrationsFromInsideTheServerAreDeferred) {
    // E's AddRef runs while the server copies its targets, so what it asks for is recorded and applied
    // afterwards: F, added then, first hears the next send; G, removed then, is not called at all.
    HeldTarget e = Target("E");
    HeldTarget f = Target("F");
    HeldTarget g = Target("G");
    mServer->AddNotification(e, 5);
    mServer->AddNotification(g, 5);
    bool asked = false;
    // Set only after E is registered, so the reference taken by that registration does not trigger
    // it. The flag lets it ask once, though AddRef can run again on later sends.
    e->mOnAddRef = [&] {
        if (!asked) {
            asked = true;
            mServer->AddNotification(f, 5);
            mServer->RemoveNotification(g, 5);
        }
    };
    const uint32_t gRefs = CurrentRefs(g.operator->());
    Send(5);
    EXPECT_EQ(TakeLog(), (DeliveryLog{"E:5"}));
    Send(5);
    EXPECT_EQ(TakeLog(), (DeliveryLog{"E:5", "F:5"}));
    EXPECT_EQ(CurrentRefs(g.operator->()), gRefs - 1) << "the removal gave back the table's reference";
    // The hook refers to locals of this test, while the server still holds E and outlives them.
    e->mOnAddRef = nullptr;
}

TEST_F(cVXMessageServer2Test, HoldsOneReferencePerRegistration) {
    HeldTarget a = Target("A");
    EXPECT_TRUE(vx::testing::RefsBalanced(a.operator->(), [&] {
        EXPECT_TRUE(mServer->AddNotification(a, 5));
        // The second registration is accepted but takes no second reference, so a counts 2: its
        // handle and one entry. Another type is a separate entry with its own reference.
        EXPECT_TRUE(mServer->AddNotification(a, 5));
        EXPECT_EQ(CurrentRefs(a.operator->()), 2u);
        EXPECT_TRUE(mServer->AddNotification(a, 6));
        EXPECT_EQ(CurrentRefs(a.operator->()), 3u);
        EXPECT_TRUE(mServer->RemoveNotification(a, 5));
        // Removing what is already gone, or was never there as with type 7, still reports true and
        // must not release anything.
        EXPECT_TRUE(mServer->RemoveNotification(a, 5));
        EXPECT_TRUE(mServer->RemoveNotification(a, 7));
        EXPECT_TRUE(mServer->RemoveNotification(a, 6));
    }));
    mServer->AddNotification(a, 5);
    mServer = nullptr;
    EXPECT_EQ(CurrentRefs(a.operator->()), 1u) << "the server let its targets go";
}

TEST_F(cVXMessageServer2Test, PostedMessagesArriveOnTheNextTick) {
    HeldTarget a = Target("A");
    mServer->AddNotification(a, 0);
    Post(1);
    Post(2);
    // Goes ahead of both earlier posts, so the tick delivers 3, 1, 2.
    Post(3, true);
    EXPECT_TRUE(mLog.empty());
    EXPECT_EQ(mServer->GetMessageQueueSize(), 3u);
    EXPECT_TRUE(mServer->OnTick(0));
    EXPECT_EQ(TakeLog(), (DeliveryLog{"A:3", "A:1", "A:2"}));
    EXPECT_EQ(mServer->GetMessageQueueSize(), 0u);
    mServer->OnTick(1);
    EXPECT_TRUE(mLog.empty());
}

TEST_F(cVXMessageServer2Test, ATargetThatRepostsCannotKeepATickGoing) {
    struct Case {
        const char* name;
        bool alwaysClear;
        bool repostToFront;
        DeliveryLog delivered;
        uint32_t leftQueued;
    };
    const Case kCases[] = {
        {"always clear, posting to the back", true, false, {"A:1", "A:2", "A:3"}, 3},
        {"always clear, posting to the front", true, true, {"A:1", "A:2", "A:3"}, 3},
        {"counted, posting to the back", false, false, {"A:1", "A:2", "A:3"}, 3},
        // A counted tick takes as many messages as were queued: a message pushed to the front takes the
        // place of an older one.
        {"counted, posting to the front", false, true, {"A:1", "A:101", "A:201"}, 3},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // A new server for each case, so the three messages left over from the case before do not
        // carry over.
        mServer = new cVXMessageServer2();
        mServer->SetAlwaysClearQueueOnTick(c.alwaysClear);
        HeldTarget a = Target("A");
        // Reposts a bounded number of times, so that a tick that would never end still ends here.
        int reposts = 0;
        a->mOnMessage = [&](cIVXMessage2* message) {
            if (++reposts <= 50) {
                // The added 100 shows which message a repost came from: 101 is the repost of 1,
                // and 201 the repost of 101.
                mServer->MessagePost(Message(message->GetType() + 100), c.repostToFront);
            }
        };
        mServer->AddNotification(a, 0);
        Post(1);
        Post(2);
        Post(3);
        // In the counted case with front posts the queue goes 1 2 3, then 101 2 3, then 201 2 3,
        // and ends as 301 2 3: three deliveries, with 2 and 3 still waiting. In the other cases
        // each original is delivered once and its repost waits for the next tick.
        mServer->OnTick(0);
        EXPECT_EQ(TakeLog(), c.delivered);
        EXPECT_EQ(mServer->GetMessageQueueSize(), c.leftQueued);
        // The hook refers to locals that end with this pass of the loop.
        a->mOnMessage = nullptr;
        mServer->RemoveNotification(a, 0);
    }
}

TEST_F(cVXMessageServer2Test, GeneralPostsReachTheirTargetAfterTheQueue) {
    HeldTarget a = Target("A");
    HeldTarget listener = Target("L");
    mServer->AddNotification(listener, 0);
    const uint32_t aRefs = CurrentRefs(a.operator->());
    // Goes straight to its target without a registration, so A receives it and the listener for
    // every type does not.
    mServer->GeneralMessagePostToTarget(Message(9), a);
    EXPECT_EQ(CurrentRefs(a.operator->()), aRefs + 1) << "a pending post holds its target";
    Post(1);
    EXPECT_TRUE(mLog.empty());
    mServer->OnTick(0);
    EXPECT_EQ(TakeLog(), (DeliveryLog{"L:1", "A:9"}));
    EXPECT_EQ(CurrentRefs(a.operator->()), aRefs);

    // A post made while posts are handed out waits for the next tick.
    a->mOnMessage = [&](cIVXMessage2* message) {
        // Bounds the chain: 10 posts 11, 11 posts 12, and 12 would post nothing. The ticks below
        // run it as far as 11.
        if (message->GetType() < 12) {
            mServer->GeneralMessagePostToTarget(Message(message->GetType() + 1), a);
        }
    };
    mServer->GeneralMessagePostToTarget(Message(10), a);
    mServer->OnTick(1);
    EXPECT_EQ(TakeLog(), (DeliveryLog{"A:10"}));
    mServer->OnTick(2);
    EXPECT_EQ(TakeLog(), (DeliveryLog{"A:11"}));
    a->mOnMessage = nullptr;
}

TEST_F(cVXMessageServer2Test, CancellingKeepsTheOtherPostsInOrder) {
    HeldTarget a = Target("A");
    HeldTarget b = Target("B");
    mServer->GeneralMessagePostToTarget(Message(1), a);
    mServer->GeneralMessagePostToTarget(Message(2), b);
    mServer->GeneralMessagePostToTarget(Message(3), b);
    mServer->GeneralMessagePostToTarget(Message(4), a);
    mServer->CancelGeneralMessagePostsToTarget(b);
    EXPECT_EQ(CurrentRefs(b.operator->()), 1u);
    mServer->OnTick(0);
    EXPECT_EQ(TakeLog(), (DeliveryLog{"A:1", "A:4"}));

    // A post cancelled during the pass is skipped.
    a->mOnMessage = [&](cIVXMessage2*) { mServer->CancelGeneralMessagePostsToTarget(b); };
    // A's message comes first in the pass, so B's post is still pending when the hook cancels it.
    mServer->GeneralMessagePostToTarget(Message(5), a);
    mServer->GeneralMessagePostToTarget(Message(6), b);
    mServer->OnTick(1);
    EXPECT_EQ(TakeLog(), (DeliveryLog{"A:5"}));
    a->mOnMessage = nullptr;
}

TEST_F(cVXMessageServer2Test, CreatesOnlyStandardMessages) {
    HeldMessage made;
    ASSERT_TRUE(mServer->CreateMessage(0x46DF45E7, cIVXMessage2::kIID, made.AsPPVoidParam()));
    EXPECT_EQ(CurrentRefs(made.operator->()), 1u);
    // Points at itself, a non-null value that makes a write to it visible. Both refusals leave it
    // alone: a different message id, and the accepted id asked for an interface the message does
    // not have.
    void* untouched = &untouched;
    EXPECT_FALSE(mServer->CreateMessage(0xFA198BB2, cIVXMessage2::kIID, &untouched));
    EXPECT_FALSE(mServer->CreateMessage(0x46DF45E7, 0x12345678, &untouched));
    EXPECT_EQ(untouched, &untouched);
}

TEST_F(cVXMessageServer2Test, IsATickingService) {
    EXPECT_EQ(VXCOM_cVXMessageServer2CLSID(), 0x252294E9u);
    EXPECT_EQ(mServer->GetServiceID(), 0x04FA845Bu);
    EXPECT_EQ(mServer->GetServicePriority(), 5000000);
    EXPECT_EQ(mServer->GetServiceTickPriority(), 5000000);
    EXPECT_EQ(mServer->GetRefCount(), 1u);
    cKJAutoRefCount<cIVXMessageServer2> asServer;
    ASSERT_TRUE(mServer->QueryInterface(cIVXMessageServer2::kIID, asServer.AsPPVoidParam()));
    EXPECT_EQ(mServer->GetRefCount(), 2u);

    EXPECT_FALSE(mServer->Init()) << "no framework";
    {
        // The framework exists only inside this block. Init registers the server with it for
        // ticking, and Shutdown takes the server off again.
        vx::testing::cTickingFrameWork framework;
        EXPECT_TRUE(mServer->Init());
        EXPECT_EQ(framework.mTicked, (std::vector<cIVXSystemService*>{mServer.operator->()}));
        EXPECT_TRUE(mServer->Shutdown());
        EXPECT_TRUE(framework.mTicked.empty());
        framework.mAcceptTick = false;
        EXPECT_FALSE(mServer->Init());
    }
}

TEST(cVXMessageServer2MT, ThreadedSendsAndRegistrationsFromSeveralThreads) {
    // Targets with a thread-aware count, since several threads hold them at once.
    class cCountingTarget : public cIVXMessageTarget2, public cKJUnknownMT {
    public:
        // These three overrides send calls made through the target interface to the counter in
        // cKJUnknownMT, so both bases share one count.
        bool QueryInterface(uint32_t iid, void** out) override {
            return cKJUnknownMT::QueryInterface(iid, out);
        }
        uint32_t AddRef() override { return cKJUnknownMT::AddRef(); }
        uint32_t Release() override { return cKJUnknownMT::Release(); }
        bool DoMessage(cIVXMessage2*) override {
            ++mReceived;
            return true;
        }
        std::atomic<int> mReceived{0};
    };
    constexpr int kSends = 2000;
    cKJAutoRefCount<cVXMessageServer2> server(new cVXMessageServer2());
    cKJAutoRefCount<cCountingTarget> steady(new cCountingTarget());
    cKJAutoRefCount<cCountingTarget> coming(new cCountingTarget());
    // Registered before the threads start, so it must hear every send: 3 threads times 2000 is
    // 6000. How many reach coming depends on timing, so only its reference count is checked.
    server->AddNotification(steady, 5);

    std::vector<std::thread> threads;
    for (int t = 0; t < 3; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kSends; ++i) {
                auto* message = new cKJMessage2Standard();
                message->SetType(5);
                HeldMessage held(message);
                server->MessageSend(held);
            }
        });
    }
    threads.emplace_back([&] {
        for (int i = 0; i < kSends; ++i) {
            server->AddNotification(coming, 5);
            server->RemoveNotification(coming, 5);
        }
    });
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(steady->mReceived, 3 * kSends);
    EXPECT_EQ(CurrentRefs(coming.operator->()), 1u);
}

TEST(cVXMessageServer2MT, ThreadedTargetsComeAndGoWhileOthersSend) {
    // Each coming target lives only as long as the references on it: the registering thread lets go of its
    // own right after unregistering, so a send that still walks it, or a reference given back too early,
    // touches freed memory. Every target made must be destroyed by the end, and the steady targets hear
    // every send exactly once.
    static std::atomic<int> sAlive{0};
    class cCountingTarget : public cIVXMessageTarget2, public cKJUnknownMT {
    public:
        cCountingTarget() { ++sAlive; }
        ~cCountingTarget() override { --sAlive; }
        bool QueryInterface(uint32_t iid, void** out) override {
            return cKJUnknownMT::QueryInterface(iid, out);
        }
        uint32_t AddRef() override { return cKJUnknownMT::AddRef(); }
        uint32_t Release() override { return cKJUnknownMT::Release(); }
        bool DoMessage(cIVXMessage2*) override {
            // Relaxed order is enough for a plain count, as the total is read only after the
            // threads are joined.
            mReceived.fetch_add(1, std::memory_order_relaxed);
            return true;
        }
        std::atomic<int> mReceived{0};
    };
    constexpr int kSenders = 3;
    constexpr int kSends = 3000;
    constexpr int kComings = 1500;
    {
        cKJAutoRefCount<cVXMessageServer2> server(new cVXMessageServer2());
        cKJAutoRefCount<cCountingTarget> steady(new cCountingTarget());
        cKJAutoRefCount<cCountingTarget> everything(new cCountingTarget());
        server->AddNotification(steady, 5);
        server->AddNotification(everything, 0);

        std::vector<std::thread> threads;
        for (int t = 0; t < kSenders; ++t) {
            threads.emplace_back([&server, t] {
                for (int i = 0; i < kSends; ++i) {
                    auto* message = new cKJMessage2Standard();
                    // Even rounds use type 5 and odd rounds 6, 7 or 8 by thread. The steady target
                    // hears only the even ones, 1500 per thread and 4500 in all, while everything
                    // hears all 9000.
                    message->SetType(i % 2 == 0 ? 5 : 6 + t);
                    HeldMessage held(message);
                    server->MessageSend(held);
                }
            });
        }
        threads.emplace_back([&server] {
            for (int i = 0; i < kComings; ++i) {
                auto* coming = new cCountingTarget();
                coming->AddRef();
                // Every third target registers for type 0 and the rest for 5 to 8. For i = 4 this
                // is 5, so the next call repeats the registration and the second removal finds
                // nothing left.
                const uint32_t type = i % 3 == 0 ? 0 : 5 + static_cast<uint32_t>(i % 4);
                server->AddNotification(coming, type);
                server->AddNotification(coming, 5);
                // Gives the senders a chance to pick the target up while it is registered.
                std::this_thread::yield();
                server->RemoveNotification(coming, type);
                server->RemoveNotification(coming, 5);
                coming->Release();
            }
        });
        for (std::thread& thread : threads) {
            thread.join();
        }
        EXPECT_EQ(steady->mReceived.load(), kSenders * ((kSends + 1) / 2));
        EXPECT_EQ(everything->mReceived.load(), kSenders * kSends);
        // One reference is the handle and one the registration, so no send has left one behind.
        EXPECT_EQ(CurrentRefs(steady.operator->()), 2u);
        EXPECT_EQ(sAlive.load(), 2) << "every target that left was let go";
    }
    EXPECT_EQ(sAlive.load(), 0);
}
