/*
 * Checks how a choreography queue stores and drives its requests, handlers and channel outlets.
 * Most tests build a bare queue and attach recording handlers and counting outlets that append to
 * one shared log, then call AnimUpdate with a tick and a pass number and compare the log. Pass
 * zero advances the requests, runs the handlers and updates the outlets, while pass one reruns the
 * handlers and updates just the outlets listed for the second pass. Tests about registration use a
 * test character, whose queue reports to an animation manager. Logs are cleared after setup, so a
 * comparison sees the calls of one update alone.
 */
#include "anim/runtime/VXChoreoQueue.h"

#include <gtest/gtest.h>

#include "anim/resources/VXChannelUber.h"
#include "anim/resources/VXChannelUberOutletTyped.h"
#include "anim/runtime/tests/RuntimeRecorders.h"
#include "anim/runtime/tests/TestCharacter.h"
#include "scenegraph/core/VXSGObjectGraphNode.h"

namespace {

using namespace nVXSceneDBAnim;
using runtimetest::cCountingOutlet;
using runtimetest::cOrderedAnim;
using runtimetest::Count;
using runtimetest::Create;
using runtimetest::cRecordingHandler;
using runtimetest::tLog;

// Shares the setup of CharacterFixture and adds a factory for plain requests, which are enough
// wherever a test needs something in the queue but no animation behind it.
class ChoreoQueue : public runtimetest::CharacterFixture {
protected:
    // Goes through the class id instead of a constructor, so callers hold the request by its
    // interface. Each call gives a separate object, which is why a fresh one can serve as a
    // reference for untouched default values.
    static cKJAutoRefCount<cIChoreoRequest> NewRequest() {
        return Create<cIChoreoRequest>(0xC9DE69B6, cIChoreoRequest::kIID);
    }
};

// The queue here belongs to no scene object, so these are the answers of a detached, empty queue:
// -1 for the mask bit, 1.0 for the stretch factor, an empty bone map and no active object
// transform. Clone answers null, so a queue cannot be duplicated through its extension interface.
TEST_F(ChoreoQueue, IsMadeByClassIDAndIsAnExtensionNamedChoreoQueue) {
    cKJAutoRefCount<cIChoreoQueue> queue = Create<cIChoreoQueue>(cChoreoQueue::kCLSID, cIChoreoQueue::kIID);
    ASSERT_NE(queue, nullptr);
    EXPECT_STREQ(queue->ExtensionName(), "choreo_queue");
    EXPECT_TRUE(queue->Supports(cIChoreoQueue::kIID));
    EXPECT_EQ(queue->Clone(), nullptr);
    EXPECT_EQ(queue->MaskBitPosition(), -1);
    EXPECT_EQ(queue->StretchFactor(), 1.0f);
    EXPECT_FALSE(queue->AnimDisplayBillboardStatus());
    EXPECT_TRUE(queue->IsBoneMapEmpty());
    EXPECT_FALSE(queue->IsObjectTransformActive());
    // The type info is reached through the persistence interface; its name, id and version are
    // pinned here as literals, so a change to any of them fails this test.
    const cVXPersistTypeInfo info = queue->AsIVXPersistSerializableReferent()->TypeInfo();
    EXPECT_STREQ(info.name->ToChar(), "cChoreoQueue");
    EXPECT_EQ(info.typeId, 0xDAFF3BDAu);
    EXPECT_EQ(info.version, 1u);
    // Element getters answer null and removers do nothing out of range.
    EXPECT_EQ(queue->ChoreoRequest(0u), nullptr);
    EXPECT_EQ(queue->ChoreoHandler(3u), nullptr);
    EXPECT_EQ(queue->ChannelOutlet(0u), nullptr);
    EXPECT_EQ(queue->EventHandler(0u), nullptr);
    EXPECT_EQ(queue->MorphBone(0), nullptr);
    // The removers are called here without a result to compare, so the check is that index 2 on an
    // empty list passes without harm.
    queue->RemoveChoreoHandler(2);
    queue->RemoveChannelOutlet(2);
    queue->RemoveEventHandler(2);
    queue->RemoveChannelFunction(2);
}

// Handlers are added out of order on purpose. The queue must sort them by UpdateOrder on
// insertion, because that order decides which handler runs first in an update.
TEST_F(ChoreoQueue, HandlersSitByUpdateOrder) {
    cKJAutoRefCount<cChoreoQueue> queue(new cChoreoQueue());
    const uint32_t added[] = {cChoreoHandlerEvent::kCLSID, cChoreoHandlerIK::kCLSID,
                              cChoreoHandlerAnim::kCLSID, cChoreoHandlerLoco::kCLSID,
                              cChoreoHandlerAnim::kCLSID};
    // The vector keeps its own references, so a handler can still be inspected after the queue has
    // let go of it.
    std::vector<cKJAutoRefCount<cIChoreoHandler>> handlers;
    for (uint32_t clsid : added) {
        handlers.push_back(Create<cIChoreoHandler>(clsid, cIChoreoHandler::kIID));
        queue->AddChoreoHandler(handlers.back());
        EXPECT_EQ(handlers.back()->ChoreoQueue(), static_cast<cIChoreoQueue*>(queue.operator->()));
    }
    ASSERT_EQ(queue->NumChoreoHandlers(), 5u);
    // The five additions sort to 1, 2, 2, 3, 4. The value 2 occurs twice because the anim handler
    // was added twice.
    const uint32_t orders[] = {1, 2, 2, 3, 4};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(queue->ChoreoHandler(i)->UpdateOrder(), orders[i]);
    }
    // Handlers of equal order keep the order in which they were added: handlers[2] was added
    // before handlers[4], so they sit at 1 and 2. An insertion in front of equals would swap them.
    EXPECT_EQ(queue->ChoreoHandler(1u), handlers[2].operator->());
    EXPECT_EQ(queue->ChoreoHandler(2u), handlers[4].operator->());
    cKJAutoRefCount<cIChoreoHandlerIK> ik;
    EXPECT_TRUE(queue->QIChoreoHandler(cIChoreoHandlerIK::kIID, ik.AsPPVoidParam(), 0));
    // There is one loco handler and it sits at index 0, so asking with 1 finds none.
    EXPECT_FALSE(queue->QIChoreoHandler(cIChoreoHandlerLoco::kIID, ik.AsPPVoidParam(), 1));
    // Index 0 is a position in the sorted list, not in the order of adding. The loco handler,
    // added fourth, has the lowest order, so handlers[3] is the one that loses its queue pointer.
    queue->RemoveChoreoHandler(0);
    EXPECT_EQ(handlers[3]->ChoreoQueue(), nullptr);
}

// Registration with the manager follows the number of requests. The first request puts the queue
// into pass zero, the second must not add another entry, and the queue asks to leave when the last
// request goes.
TEST_F(ChoreoQueue, TheFirstRequestRegistersInPassZeroOnceAndTheLastAsksToLeave) {
    runtimetest::cTestCharacter character(false);
    cAnimManager* manager = character.manager;
    cChoreoQueue* queue = character.queue;
    cKJAutoRefCount<cIChoreoRequest> a = NewRequest(), b = NewRequest();
    queue->AddChoreoRequest(a);
    queue->AddChoreoRequest(b);
    EXPECT_EQ(a->ChoreoQueue(), static_cast<cIChoreoQueue*>(queue));
    EXPECT_EQ(manager->NumChoreoQueuesInPass(0), 1u);
    EXPECT_EQ(manager->IndexOfChoreoQueueInPass(queue, 0), 0);
    // Marking alone leaves the request in the queue; the sweep on the next line takes it out. As b
    // is still queued, the removal list of the manager has to stay empty.
    a->MarkForRemoval();
    queue->RemoveMarkedChoreoRequests();
    EXPECT_EQ(manager->NumInPassRemovalList(0), 0u);
    EXPECT_EQ(a->ChoreoQueue(), nullptr);
    b->MarkForRemoval();
    queue->RemoveMarkedChoreoRequests();
    EXPECT_EQ(queue->NumChoreoRequests(), 0u);
    // The queue is placed on a removal list instead of being checked for immediate absence from
    // the pass. Pass one stays at zero entries because this queue was not registered there.
    EXPECT_EQ(manager->NumInPassRemovalList(0), 1u);
    EXPECT_EQ(manager->NumInPassRemovalList(1), 0u);
}

// A queue can be registered in both passes, so dropping its requests has to produce one removal
// entry for each pass, not for pass zero alone.
TEST_F(ChoreoQueue, RemoveAllRequestsAlsoAsksToLeavePassOneWhenRegisteredThere) {
    tLog log;
    runtimetest::cTestCharacter character(false);
    cAnimManager* manager = character.manager;
    cChoreoQueue* queue = character.queue;
    cKJAutoRefCount<cCountingOutlet> outlet(new cCountingOutlet("o", &log));
    queue->AddChannelOutlet(outlet);
    // Listing an outlet for the second pass is enough to register the queue in pass one, at index
    // 0, before it holds a single request.
    queue->AddToSecondPass(outlet);
    EXPECT_EQ(manager->IndexOfChoreoQueueInPass(queue, 1), 0);
    cKJAutoRefCount<cIChoreoRequest> a = NewRequest();
    queue->AddChoreoRequest(a);
    queue->RemoveAllChoreoRequests();
    EXPECT_EQ(manager->NumInPassRemovalList(0), 1u);
    EXPECT_EQ(manager->NumInPassRemovalList(1), 1u);
    // RemoveAllChannelOutlets empties the second pass without telling the manager.
    queue->RemoveAllChannelOutlets(false);
    EXPECT_EQ(queue->NumSecondPassOutlets(), 0u);
    EXPECT_EQ(outlet->ChoreoQueue(), nullptr);
}

// A handler, an outlet and a request are all present, yet pass one has to leave them untouched,
// because its work depends on the second pass list and that list is empty.
TEST_F(ChoreoQueue, PassOneWithAnEmptySecondPassDoesNothing) {
    tLog log;
    cKJAutoRefCount<cChoreoQueue> queue(new cChoreoQueue());
    cKJAutoRefCount<cRecordingHandler> handler(new cRecordingHandler(2, "h", &log));
    queue->AddChoreoHandler(handler);
    cKJAutoRefCount<cCountingOutlet> outlet(new cCountingOutlet("o", &log));
    queue->AddChannelOutlet(outlet);
    cKJAutoRefCount<cIChoreoRequest> request = NewRequest();
    queue->AddChoreoRequest(request);
    queue->SetAnimDisplayBillboardStatus(true);
    log.clear();
    queue->AnimUpdate(10, 1, true, true, 0);
    EXPECT_TRUE(log.empty());
    // A fresh request supplies the value that ticks have before a first update, so equality shows
    // that tick 10 did not reach the queued request.
    EXPECT_EQ(request->CurrentTicks(), NewRequest()->CurrentTicks());
}

// Runs the same queue through pass one and then pass zero at the same tick, to show which parts
// belong to which pass.
TEST_F(ChoreoQueue, PassOneUpdatesTheHandlersAndOnlyTheSecondPassOutlets) {
    tLog log;
    cKJAutoRefCount<cChoreoQueue> queue(new cChoreoQueue());
    cKJAutoRefCount<cRecordingHandler> handler(new cRecordingHandler(2, "h", &log));
    queue->AddChoreoHandler(handler);
    cKJAutoRefCount<cCountingOutlet> first(new cCountingOutlet("first", &log));
    cKJAutoRefCount<cCountingOutlet> second(new cCountingOutlet("second", &log));
    queue->AddChannelOutlet(first);
    queue->AddChannelOutlet(second);
    queue->AddToSecondPass(second);
    cKJAutoRefCount<cIChoreoRequest> request = NewRequest();
    queue->AddChoreoRequest(request);
    const int32_t before = request->CurrentTicks();
    log.clear();
    queue->AnimUpdate(10, 1, true, false, 0);
    // The first outlet is in the queue but not in the second pass list, so it is absent from this
    // log. The handler still runs, and runs before the outlet.
    EXPECT_EQ(log, (tLog{"h.AnimUpdate", "second.AnimUpdate"}));
    EXPECT_EQ(request->CurrentTicks(), before);
    log.clear();
    queue->AnimUpdate(10, 0, true, false, 0);
    // Being listed for the second pass does not exclude an outlet from pass zero. In a frame that
    // runs both passes, the second outlet is therefore updated twice.
    EXPECT_EQ(log, (tLog{"h.AnimUpdate", "first.AnimUpdate", "second.AnimUpdate"}));
    // Only now does the request move to tick 10; pass one had left it at its earlier value.
    EXPECT_EQ(request->CurrentTicks(), 10);
}

// Handlers may append requests while the queue is updating. The queue then repeats the sweep over
// its handlers, so those that ran before the addition also meet the new request, and a limit stops
// a handler that adds on every call.
TEST_F(ChoreoQueue, AHandlerThatAddsARequestCausesASecondSweepAndAtMostSixteen) {
    tLog log;
    cKJAutoRefCount<cChoreoQueue> queue(new cChoreoQueue());
    cKJAutoRefCount<cRecordingHandler> adder(new cRecordingHandler(1, "adder", &log));
    cKJAutoRefCount<cRecordingHandler> other(new cRecordingHandler(2, "other", &log));
    queue->AddChoreoHandler(other);
    queue->AddChoreoHandler(adder);
    std::vector<cKJAutoRefCount<cIChoreoRequest>> added;
    bool always = false;
    // The callback captures locals by reference. With always false it adds one request in the
    // first sweep and none in the second, so the update settles after two sweeps and both handlers
    // are counted twice.
    adder->onUpdate = [&](int32_t) {
        if (always || added.empty()) {
            added.push_back(NewRequest());
            queue->AddChoreoRequest(added.back());
        }
    };
    cKJAutoRefCount<cIChoreoRequest> request = NewRequest();
    queue->AddChoreoRequest(request);
    log.clear();
    queue->AnimUpdate(5, 0, false, false, 0);
    EXPECT_EQ(Count(log, "adder.AnimUpdate"), 2);
    EXPECT_EQ(Count(log, "other.AnimUpdate"), 2);
    EXPECT_EQ(added[0]->CurrentTicks(), 5); // appended requests are updated in the same tick
    always = true;
    log.clear();
    queue->AnimUpdate(6, 0, false, false, 0);
    // Now every sweep adds a request and so calls for another one. The limit ends this after
    // sixteen sweeps, by which time added holds 17 requests: one from the first update and sixteen
    // from this one.
    EXPECT_EQ(Count(log, "adder.AnimUpdate"), 16);
    // Empties the queue, handlers included, while the locals that onUpdate refers to are still
    // alive.
    queue->Shutdown(true);
}

// A request that expires halfway through an update must not vanish between two handlers. It stays
// queued until each handler has had its turn and is removed afterwards.
TEST_F(ChoreoQueue, ARequestExpiredDuringTheUpdateLeavesAfterEveryHandlerSawIt) {
    tLog log;
    cKJAutoRefCount<cChoreoQueue> queue(new cChoreoQueue());
    cKJAutoRefCount<cRecordingHandler> h1(new cRecordingHandler(1, "h1", &log));
    cKJAutoRefCount<cRecordingHandler> h2(new cRecordingHandler(3, "h2", &log));
    queue->AddChoreoHandler(h2);
    queue->AddChoreoHandler(h1);
    cKJAutoRefCount<cIChoreoRequest> keep = NewRequest();
    cKJAutoRefCount<cIChoreoRequest> expire = NewRequest();
    queue->AddChoreoRequest(keep);
    queue->AddChoreoRequest(expire);
    // The lower order makes h1 run first, so the request is already set to expire when h2 is
    // updated.
    h1->onUpdate = [&](int32_t) { expire->SetExpirationRule(cIChoreoRequest::kExpireNow); };
    log.clear();
    queue->AnimUpdate(20, 0, true, true, 0);
    ASSERT_EQ(queue->NumChoreoRequests(), 1u);
    EXPECT_EQ(queue->ChoreoRequest(0u), keep.operator->());
    // Both updates come before both Handle calls. Removing the request straight after h1 would
    // change this sequence.
    EXPECT_EQ(log, (tLog{"h1.AnimUpdate", "h2.AnimUpdate", "h1.Handle(false)", "h2.Handle(false)"}));
    EXPECT_EQ(expire->ChoreoQueue(), nullptr);
}

// The second pass list accepts duplicates, and each entry is one update. Its order is the order of
// adding, which the log a, b, a shows.
TEST_F(ChoreoQueue, AnOutletTwiceInTheSecondPassUpdatesTwiceAndTheLaterEntryLeavesFirst) {
    tLog log;
    cKJAutoRefCount<cChoreoQueue> queue(new cChoreoQueue());
    cKJAutoRefCount<cCountingOutlet> a(new cCountingOutlet("a", &log));
    cKJAutoRefCount<cCountingOutlet> b(new cCountingOutlet("b", &log));
    queue->AddChannelOutlet(a);
    queue->AddChannelOutlet(b);
    queue->AddToSecondPass(a);
    queue->AddToSecondPass(b);
    queue->AddToSecondPass(a);
    cKJAutoRefCount<cIChoreoRequest> request = NewRequest();
    queue->AddChoreoRequest(request);
    log.clear();
    queue->AnimUpdate(1, 1, true, false, 0);
    EXPECT_EQ(log, (tLog{"a.AnimUpdate", "b.AnimUpdate", "a.AnimUpdate"}));
    // Takes out one entry, searching from the end: a, b, a becomes a, b. Removing the first match
    // instead would leave b, a, which the next two checks would reject.
    queue->RemoveFromSecondPass(a);
    ASSERT_EQ(queue->NumSecondPassOutlets(), 2u);
    EXPECT_EQ(queue->SecondPassOutlet(0), static_cast<cIChannelUberOutlet*>(a.operator->()));
    EXPECT_EQ(queue->SecondPassOutlet(1), static_cast<cIChannelUberOutlet*>(b.operator->()));
    // Removing an outlet takes it out of the second pass too.
    queue->RemoveChannelOutlet(static_cast<uint32_t>(queue->IndexOfChannelOutlet(a)));
    ASSERT_EQ(queue->NumSecondPassOutlets(), 1u);
    EXPECT_EQ(queue->SecondPassOutlet(0), static_cast<cIChannelUberOutlet*>(b.operator->()));
}

// The attached objects hold a pointer back to their queue, and they can outlive it when someone
// else references them. The destructor has to reset those pointers, or they would dangle.
TEST_F(ChoreoQueue, TheDestructorClearsTheQueuePointersItLeaves) {
    tLog log;
    cKJAutoRefCount<cRecordingHandler> handler(new cRecordingHandler(2, "h", &log));
    cKJAutoRefCount<cCountingOutlet> outlet(new cCountingOutlet("o", &log));
    cKJAutoRefCount<cIChoreoRequest> request = NewRequest();
    {
        // This block holds the queue's reference, so the queue is destroyed at the closing brace
        // while the outer references keep handler, outlet and request alive for the checks below.
        cKJAutoRefCount<cChoreoQueue> queue(new cChoreoQueue());
        queue->AddChoreoHandler(handler);
        queue->AddChannelOutlet(outlet);
        queue->AddChoreoRequest(request);
        EXPECT_NE(request->ChoreoQueue(), nullptr);
    }
    EXPECT_EQ(request->ChoreoQueue(), nullptr);
    EXPECT_EQ(handler->ChoreoQueue(), nullptr);
    EXPECT_EQ(outlet->ChoreoQueue(), nullptr);
}

// An adjustment shifts the clock of everything in the queue by a signed amount: 100 with -50 gives
// 50 for the handler and for the request alike. Shifting only one of them would put the two out of
// step.
TEST_F(ChoreoQueue, TimeAdjustmentReachesRequestsAndHandlers) {
    cKJAutoRefCount<cChoreoQueue> queue(new cChoreoQueue());
    cKJAutoRefCount<cIChoreoHandler> handler =
        Create<cIChoreoHandler>(cChoreoHandlerAnim::kCLSID, cIChoreoHandler::kIID);
    queue->AddChoreoHandler(handler);
    cKJAutoRefCount<cIChoreoRequest> request = NewRequest();
    request->SetStartTicks(0);
    queue->AddChoreoRequest(request);
    queue->AnimUpdate(100, 0, true, false, 0);
    EXPECT_EQ(handler->CurrentTicks(), 100);
    queue->TimeAdjustment(-50);
    EXPECT_EQ(handler->CurrentTicks(), 50);
    EXPECT_EQ(request->CurrentTicks(), 50);
}

// The status is a plain flag that works without a scene object. On a character it also governs a
// child node under the object, so the test counts children before and after.
TEST_F(ChoreoQueue, TheBillboardStatusHangsAndTakesTheAnimBillboard) {
    cKJAutoRefCount<cChoreoQueue> detached(new cChoreoQueue());
    detached->SetAnimDisplayBillboardStatus(true);
    EXPECT_TRUE(detached->AnimDisplayBillboardStatus());
    detached->AnimUpdate(1, 0, true, true, 0);

    runtimetest::cTestCharacter character(false);
    cChoreoQueue* queue = character.queue;
    nVXSceneGraph::cTransformNode* object = character.object;
    // Walks the sibling chain and counts direct children only, not deeper descendants.
    auto children = [&] {
        int n = 0;
        for (nVXSceneGraph::cICompositionTreeNode* child = object->FirstChild(); child != nullptr;
             child = child->NextSibling()) {
            ++n;
        }
        return n;
    };
    // Without the material and texture managers no billboard can be made: only the status changes.
    queue->SetAnimDisplayBillboardStatus(true);
    EXPECT_TRUE(queue->AnimDisplayBillboardStatus());
    // The one child belongs to the character itself; a second one would mean that a billboard had
    // been made.
    EXPECT_EQ(children(), 1);
    queue->AnimUpdate(1, 0, true, true, 0); // the text of a missing billboard is left alone
    // A billboard of that name under the node is taken away when the status goes off.
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> billboard(new nVXSceneGraph::cTransformNode());
    // The test makes this node itself, so the queue has no earlier record of it and must find it
    // among the children by its tag.
    billboard->SetTag("@@TextOutput_AnimBillboard");
    object->AddChild(billboard);
    EXPECT_EQ(children(), 2);
    queue->SetAnimDisplayBillboardStatus(false);
    EXPECT_FALSE(queue->AnimDisplayBillboardStatus());
    EXPECT_EQ(children(), 1);
    // The local reference keeps the node alive after it is detached, so its cleared parent can be
    // checked.
    EXPECT_EQ(billboard->Parent(), nullptr);
}

// ---- the running-animation base, in a real handler on the test character ----

TEST_F(ChoreoQueue, RunningAnimationBaseCountsItsRequestAndShutsItsNetworkDown) {
    runtimetest::cTestCharacter character;
    cChoreoQueue* queue = character.queue;
    cKJAutoRefCount<cOrderedAnim> anim(new cOrderedAnim(0, "anim"));
    EXPECT_EQ(anim->NumAssociatedChoreoRequests(), 0u);
    // The stored 5 is hidden while the animation has a request of its own, when the count reads 1.
    // It reappears at the end of the test, once the request is set to null.
    anim->SetNumAssociatedChoreoRequests(5);
    cKJAutoRefCount<cIChoreoRequest> request = NewRequest();
    anim->SetChoreoRequest(request);
    EXPECT_EQ(anim->NumAssociatedChoreoRequests(), 1u);
    ASSERT_NE(anim->EventKeyList(), nullptr);
    EXPECT_EQ(anim->NumEventKeys(), 0u);

    // A real rotation outlet on the head bone, in the queue, fed by one uber channel of the animation.
    cKJAutoRefCount<cIChannelUberOutletQ> outlet =
        Create<cIChannelUberOutletQ>(0x2BB6BFB3, cIChannelUberOutletQ::kIID);
    cKJAutoRefCount<cChannelUber> channel;
    VXCOM()->GetClassObject(0x0BB543A3, cChannelUber::kIID, channel.AsPPVoidParam());
    ASSERT_NE(outlet, nullptr);
    ASSERT_NE(channel, nullptr);
    nVXSceneGraph::cITransformNode* head = character.Bone("head");
    // The outlet is registered in two places, as an extension of the head bone and in the queue.
    // Full shutdown has to undo both.
    head->AddExtension(outlet->AsIExtension());
    queue->AddChannelOutlet(outlet);
    outlet->AddBaseChannel(channel, 3, kInputChannelShared);
    anim->AddUberChannel(channel);
    EXPECT_EQ(channel->mActiveAnim, static_cast<cIActiveAnim*>(anim.operator->()));
    EXPECT_EQ(anim->IndexOfUberChannel(channel), 0);
    EXPECT_EQ(anim->IndexOfUberChannel(nullptr), -1);

    // With false, the animation loses its channel and the outlet its input, but the outlet keeps
    // its bone and its place in the queue.
    anim->ShutdownChannelNetwork(false);
    EXPECT_EQ(anim->NumUberChannels(), 0u);
    EXPECT_EQ(channel->mActiveAnim, nullptr);
    EXPECT_EQ(outlet->NumBaseChannels(), 0u);
    EXPECT_EQ(outlet->AsIExtension()->ExtensionOwner(), static_cast<nVXSceneGraph::cIObjectGraphNode*>(head));
    EXPECT_NE(queue->IndexOfChannelOutlet(outlet), -1);

    // The first shutdown took the connections apart, so they are made again before the second.
    // With true, the outlet that is left without inputs is removed from queue and bone as well.
    outlet->AddBaseChannel(channel, 3, kInputChannelShared);
    anim->AddUberChannelToHead(channel);
    anim->ShutdownChannelNetwork(true);
    EXPECT_EQ(queue->IndexOfChannelOutlet(outlet), -1);
    EXPECT_EQ(outlet->AsIExtension()->ExtensionOwner(), nullptr);
    EXPECT_EQ(outlet->ChoreoQueue(), nullptr);
    anim->SetChoreoRequest(nullptr);
    EXPECT_EQ(anim->NumAssociatedChoreoRequests(), 5u);
}

// Two animations share a third. Each shutdown of an owner lowers the count of the shared one, and
// its channel is released only when the count reaches zero: 2, then 1 with the channel kept, then
// 0 without it.
TEST_F(ChoreoQueue, AnAssociatedAnimationWithTwoRequestsSurvivesTheFirstShutdown) {
    cKJAutoRefCount<cOrderedAnim> shared(new cOrderedAnim(2, "shared"));
    cKJAutoRefCount<cOrderedAnim> first(new cOrderedAnim(0, "first"));
    cKJAutoRefCount<cOrderedAnim> second(new cOrderedAnim(0, "second"));
    cKJAutoRefCount<cChannelUber> channel;
    VXCOM()->GetClassObject(0x0BB543A3, cChannelUber::kIID, channel.AsPPVoidParam());
    shared->AddUberChannel(channel);
    // The count is set by hand to match the two owners. Linking the shared animation to them does
    // not raise it, as the 1 after the first shutdown shows.
    shared->SetNumAssociatedChoreoRequests(2);
    first->AddAssociatedActiveAnim(shared);
    second->AddAssociatedActiveAnim(shared);
    first->ShutdownChannelNetwork(false);
    EXPECT_EQ(shared->NumAssociatedChoreoRequests(), 1u);
    EXPECT_EQ(shared->NumUberChannels(), 1u);
    EXPECT_EQ(first->NumAssociatedActiveAnims(), 0u);
    second->ShutdownChannelNetwork(false);
    EXPECT_EQ(shared->NumAssociatedChoreoRequests(), 0u);
    EXPECT_EQ(shared->NumUberChannels(), 0u);
}

// The flag of Shutdown decides about the handlers alone. With false the four handlers of the
// character stay while requests, morph values, bones and the object transform go; with true the
// handlers go too.
TEST_F(ChoreoQueue, ShutdownEmptiesRequestsOutletsAndBones) {
    runtimetest::cTestCharacter character;
    cChoreoQueue* queue = character.queue;
    EXPECT_EQ(queue->NumBones(), 20u);
    EXPECT_TRUE(queue->IsObjectTransformActive());
    cKJAutoRefCount<cIChoreoRequest> request = NewRequest();
    queue->AddChoreoRequest(request);
    queue->SetMorphValue("smile", 0.5f, false);
    queue->Shutdown(false);
    EXPECT_EQ(queue->NumChoreoRequests(), 0u);
    EXPECT_EQ(queue->NumChoreoHandlers(), 4u);
    EXPECT_EQ(queue->NumMorphValues(), 0u);
    EXPECT_TRUE(queue->IsBoneMapEmpty());
    EXPECT_FALSE(queue->IsObjectTransformActive());
    queue->Shutdown(true);
    EXPECT_EQ(queue->NumChoreoHandlers(), 0u);
}

} // namespace
