/*
 * Drives a message server through registration, immediate sends and queued posts, and checks what
 * reaches its targets. The recording targets append "name:type" to one log owned by the fixture,
 * and the tests compare that log with the deliveries they expect. A send delivers before it
 * returns, while a post waits for OnTick, so the tests tick the server before they look for posted
 * messages. Some tests also measure how registrations and posts change a target's reference count.
 */
#include "framework/VXMessageServer.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/tests/VXMessageTestSupport.h"
#include "testing/VXRefBalance.h"

using vx::testing::cRecordingTarget;
using vx::testing::CurrentRefs;
using vx::testing::DeliveryLog;

namespace {

using HeldTarget = cKJAutoRefCount<cRecordingTarget>;

class cVXMessageServerTest : public ::testing::Test {
protected:
    HeldTarget Target(const std::string& name) { return HeldTarget(new cRecordingTarget(name, &mLog)); }
    void Send(uint32_t type) {
        cVXMessage message{type};
        mServer->MessageSend(message);
    }
    // Empties the log as it returns it, so a later check sees just the deliveries made since this
    // call.
    DeliveryLog TakeLog() { return std::exchange(mLog, {}); }

    // Targets keep a plain pointer to this log. It is declared before the server so that it is
    // destroyed after it.
    DeliveryLog mLog;
    cKJAutoRefCount<cVXMessageServer> mServer{new cVXMessageServer()};
};

} // namespace

TEST_F(cVXMessageServerTest, DeliversExactlyTheRegisteredTypeAndNeverTypeZero) {
    HeldTarget a = Target("A");
    HeldTarget b = Target("B");
    mServer->AddNotification(a, 5);
    mServer->AddNotification(b, 0);
    Send(5);
    EXPECT_EQ(TakeLog(), (DeliveryLog{"A:5"}));
    Send(0);
    EXPECT_TRUE(TakeLog().empty());

    // Type 0 is tried through the queue as well, since a post takes another path than a send.
    cVXMessage posted{0, 1};
    mServer->MessagePost(posted, false);
    mServer->OnTick(0);
    EXPECT_TRUE(TakeLog().empty());
}

TEST_F(cVXMessageServerTest, TargetsGetTheSendersMessageAndPostsACopy) {
    HeldTarget a = Target("A");
    a->mOnMessage = [](cVXMessage& message) { message.mData1 += 1; };
    mServer->AddNotification(a, 5);
    cVXMessage sent{5, 10};
    mServer->MessageSend(sent);
    EXPECT_EQ(sent.mData1, 11u) << "a send lends the sender's own message";

    // The handler raises the queued copy from 11 to 12, and the sender's message stays at 11. The
    // two posts pass different flags, yet one tick delivers both.
    mServer->MessagePost(sent, false);
    mServer->MessagePost(cVXMessage{5, 1}, true);
    mServer->OnTick(0);
    EXPECT_EQ(TakeLog(), (DeliveryLog{"A:5", "A:5", "A:5"}));
    EXPECT_EQ(sent.mData1, 11u);
    a->mOnMessage = nullptr;
}

TEST_F(cVXMessageServerTest, ManyTargetsOfOneTypeAllHearIt) {
    // Far more than a fixed table of a few hundred targets would hold.
    std::vector<HeldTarget> targets;
    for (int i = 0; i < 1000; ++i) {
        targets.push_back(Target(std::to_string(i)));
        mServer->AddNotification(targets.back(), 5);
    }
    Send(5);
    ASSERT_EQ(mLog.size(), 1000u);
    // With the count, the first and last entries show that delivery starts and ends in
    // registration order.
    EXPECT_EQ(mLog.front(), "0:5");
    EXPECT_EQ(mLog.back(), "999:5");
}

TEST_F(cVXMessageServerTest, RemovalDuringASendStopsLaterCalls) {
    HeldTarget a = Target("A");
    HeldTarget b = Target("B");
    mServer->AddNotification(a, 5);
    mServer->AddNotification(b, 5);
    // A was registered first, so it runs first and removes B while the send is still under way.
    a->mOnMessage = [&](cVXMessage&) { mServer->RemoveNotification(b, 5); };
    Send(5);
    EXPECT_EQ(TakeLog(), (DeliveryLog{"A:5"}));
    // The test's own handle is the one reference left, so the removal also gave up the server's.
    EXPECT_EQ(CurrentRefs(b.operator->()), 1u);
    // A is still registered when the body ends, and its callback refers to the local b.
    a->mOnMessage = nullptr;
}

TEST_F(cVXMessageServerTest, ADoubleRegistrationIsHeardOnceAndBalancesItsReferences) {
    HeldTarget a = Target("A");
    HeldTarget trigger = Target("T");
    mServer->AddNotification(trigger, 5);
    EXPECT_TRUE(vx::testing::RefsBalanced(a.operator->(), [&] {
        // T's AddRef runs while the server copies its targets, so this registration is deferred.
        bool asked = false;
        trigger->mOnAddRef = [&] {
            if (!asked) {
                // Set before the call, so that an AddRef of T made inside AddNotification cannot
                // ask again.
                asked = true;
                mServer->AddNotification(a, 5);
            }
        };
        Send(5);
        // A was asked for during this very send and does not hear it.
        EXPECT_EQ(TakeLog(), (DeliveryLog{"T:5"}));
        trigger->mOnAddRef = nullptr;
        // This comes on top of the deferred registration, yet the next send reaches A once.
        mServer->AddNotification(a, 5);
        Send(5);
        EXPECT_EQ(TakeLog(), (DeliveryLog{"T:5", "A:5"}));
        // One removal undoes both requests, as the send after this block reaches T alone.
        mServer->RemoveNotification(a, 5);
    }));
    Send(5);
    EXPECT_EQ(TakeLog(), (DeliveryLog{"T:5"}));
}

TEST_F(cVXMessageServerTest, GeneralPostsHoldNoReferenceAndCanBeCancelled) {
    HeldTarget a = Target("A");
    HeldTarget b = Target("B");
    const uint32_t aRefs = CurrentRefs(a.operator->());
    mServer->GeneralMessagePostToTarget(cVXMessage{1}, a);
    mServer->GeneralMessagePostToTarget(cVXMessage{2}, b);
    mServer->GeneralMessagePostToTarget(cVXMessage{3}, b);
    mServer->GeneralMessagePostToTarget(cVXMessage{4}, a);
    // Two posts to A are queued here and its count has not moved. A caller must therefore keep the
    // target alive until the tick, or cancel its posts first.
    EXPECT_EQ(CurrentRefs(a.operator->()), aRefs);
    mServer->CancelGeneralMessagePostsToTarget(b);
    mServer->OnTick(0);
    // Neither target was registered: these posts name their receiver. Cancelling B drops 2 and 3
    // and keeps the order of the rest.
    EXPECT_EQ(TakeLog(), (DeliveryLog{"A:1", "A:4"}));
}

TEST_F(cVXMessageServerTest, ATargetThatRepostsCannotKeepATickGoing) {
    for (bool alwaysClear : {true, false}) {
        SCOPED_TRACE(alwaysClear);
        mServer = new cVXMessageServer();
        mServer->SetAlwaysClearQueueOnTick(alwaysClear);
        HeldTarget a = Target("A");
        // Reposts a bounded number of times, so that a tick that would never end still ends here.
        int reposts = 0;
        a->mOnMessage = [&](cVXMessage& message) {
            if (++reposts <= 50) {
                mServer->MessagePost(message, false);
            }
        };
        mServer->AddNotification(a, 5);
        for (int i = 0; i < 3; ++i) {
            mServer->MessagePost(cVXMessage{5}, false);
        }
        mServer->OnTick(0);
        // The three posts are delivered and their three reposts wait for the next tick. A tick
        // that also served reposts would log 3 + 50 = 53 deliveries.
        EXPECT_EQ(TakeLog().size(), 3u);
        EXPECT_EQ(mServer->GetMessageQueueSize(), 3u);
        a->mOnMessage = nullptr;
        mServer->RemoveNotification(a, 5);
    }
}

TEST_F(cVXMessageServerTest, IsATickingService) {
    EXPECT_EQ(VXCOM_cVXMessageServerCLSID(), 0x04063236u);
    EXPECT_EQ(mServer->GetServiceID(), 0x64063387u);
    EXPECT_EQ(mServer->GetServicePriority(), 5000000);
    cKJAutoRefCount<cIVXMessageServer> asServer;
    ASSERT_TRUE(mServer->QueryInterface(cIVXMessageServer::kIID, asServer.AsPPVoidParam()));
    // Init fails until a framework exists, and Shutdown still succeeds after that failure.
    EXPECT_FALSE(mServer->Init()) << "no framework";
    EXPECT_TRUE(mServer->Shutdown());
    vx::testing::cTickingFrameWork framework;
    EXPECT_TRUE(mServer->Init());
    // Init put the server on the tick list, and Shutdown must take it off again.
    EXPECT_EQ(framework.mTicked.size(), 1u);
    EXPECT_TRUE(mServer->Shutdown());
    EXPECT_TRUE(framework.mTicked.empty());
}
