/*
 * Tests the handlers that turn choreography requests into running animations, keep those sorted by
 * update order and advance them by ticks. The early tests drive handlers directly, with recording
 * animations that log their updates, to pin down ordering, the clock and reference counts. The
 * last one goes through a character's queue, where adding a single request reaches several
 * handlers and each makes the running animations it is responsible for.
 */
#include "anim/runtime/VXChoreoHandler.h"

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimTarget.h"

#include <gtest/gtest.h>

#include "anim/runtime/tests/RuntimeRecorders.h"
#include "anim/runtime/tests/TestCharacter.h"
#include "anim/runtime/VXChoreoRequestLoco.h"
#include "anim/runtime/VXPath.h"
#include "anim/runtime/tests/RunningAnimTestSupport.h"
#include "framework/VXFrameWork.h"

namespace {

using namespace nVXSceneDBAnim;
using runtimetest::cOrderedAnim;
using runtimetest::Create;
using runtimetest::cRecordingHandler;
using runtimetest::tLog;

class ChoreoHandlers : public runtimetest::CharacterFixture {};

TEST_F(ChoreoHandlers, EachKindAnswersItsIdsAndOrder) {
    // Each row pairs a class id with the interface id that only needs to be answered by that kind,
    // and with its update order. The four orders differ, so no two kinds share a place.
    const struct {
        uint32_t clsid, iid, order;
    } kinds[] = {{0x7C152DC7, 0xDC152DBF, 1},
                 {0xA9DE6C9C, 0xA9DE6C97, 2},
                 {0x68ECE76A, 0x48ECE762, 3},
                 {0xC8EBF859, 0xC8EBF854, 4}};
    for (const auto& kind : kinds) {
        cKJAutoRefCount<cIChoreoHandler> handler = Create<cIChoreoHandler>(kind.clsid, cIChoreoHandler::kIID);
        ASSERT_NE(handler, nullptr) << std::hex << kind.clsid;
        EXPECT_EQ(handler->UpdateOrder(), kind.order);
        // A new handler has no time yet; kUnsetTicks marks that state until the first AnimUpdate.
        EXPECT_EQ(handler->CurrentTicks(), kUnsetTicks);
        void* own = nullptr;
        EXPECT_TRUE(handler->QueryInterface(kind.iid, &own));
        EXPECT_NE(own, nullptr);
        handler->Release(); // the reference the answer added
        void* other = nullptr;
        EXPECT_FALSE(handler->QueryInterface(0x12345678, &other));
        // The failed query must also clear the output, so a caller that tests only the pointer is
        // not misled.
        EXPECT_EQ(other, nullptr);
    }
}

TEST_F(ChoreoHandlers, RunningAnimationsSitByOrderEqualOrdersInTheOrderAdded) {
    cKJAutoRefCount<cChoreoHandlerAnim> handler(new cChoreoHandlerAnim());
    // Added as a(2), b(0), c(1), d(0), they end up as b, d, c, a: lower orders come first, and d
    // stays behind b because it was added later.
    cKJAutoRefCount<cOrderedAnim> a(new cOrderedAnim(2, "a")), b(new cOrderedAnim(0, "b")),
        c(new cOrderedAnim(1, "c")), d(new cOrderedAnim(0, "d"));
    for (cOrderedAnim* anim : {a.operator->(), b.operator->(), c.operator->(), d.operator->()}) {
        handler->AddActiveAnim(anim, nullptr);
        EXPECT_EQ(anim->ChoreoHandler(), static_cast<cIChoreoHandler*>(handler.operator->()));
        EXPECT_EQ(anim->inits, 1);
    }
    ASSERT_EQ(handler->NumActiveAnims(), 4u);
    // The u suffix matters: ActiveAnim is also overloaded for a request pointer, and a plain 0
    // would fit both overloads equally well.
    EXPECT_EQ(handler->ActiveAnim(0u), static_cast<cIActiveAnim*>(b.operator->()));
    EXPECT_EQ(handler->ActiveAnim(1u), static_cast<cIActiveAnim*>(d.operator->()));
    EXPECT_EQ(handler->ActiveAnim(2u), static_cast<cIActiveAnim*>(c.operator->()));
    EXPECT_EQ(handler->ActiveAnim(3u), static_cast<cIActiveAnim*>(a.operator->()));
    // Out of range: null, and removal does nothing.
    EXPECT_EQ(handler->ActiveAnim(4u), nullptr);
    handler->RemoveActiveAnim(9);
    EXPECT_EQ(handler->NumActiveAnims(), 4u);
    handler->RemoveActiveAnim(0);
    // Removal cuts the link back to the handler. The test's own reference keeps b alive, so it can
    // still be asked.
    EXPECT_EQ(b->ChoreoHandler(), nullptr);
    EXPECT_EQ(handler->IndexOfActiveAnim(b), -1);
}

TEST_F(ChoreoHandlers, OneStartedDuringAnUpdateRunsInTheSameTickAfterItsStarter) {
    tLog log;
    cKJAutoRefCount<cChoreoHandlerAnim> handler(new cChoreoHandlerAnim());
    cKJAutoRefCount<cOrderedAnim> starter(new cOrderedAnim(0, "starter", &log));
    cKJAutoRefCount<cOrderedAnim> late(new cOrderedAnim(1, "late", &log));
    int32_t ticksSeenInside = 0;
    starter->onUpdate = [&](int32_t ticks) {
        // The guard lets the starter add the second animation only once; without it, each update
        // would add it again and call AnimUpdate again.
        if (handler->IndexOfActiveAnim(late) == -1) {
            handler->AddActiveAnim(late, nullptr);
            handler->AnimUpdate(ticks); // the inner call only lines the new one up
            ticksSeenInside = handler->CurrentTicks();
        }
    };
    handler->AddActiveAnim(starter, nullptr);
    handler->AnimUpdate(40);
    // Each animation logs one update at 40. Had the inner call run the list itself, a second entry
    // would appear.
    EXPECT_EQ(log, (tLog{"starter.AnimUpdate(40)", "late.AnimUpdate(40)"}));
    // The handler's clock still has its old value while animations are being updated and reads 40
    // only after the outer call. Code inside an update should use the ticks it is handed.
    EXPECT_EQ(ticksSeenInside, kUnsetTicks);
    EXPECT_EQ(handler->CurrentTicks(), 40);
}

TEST_F(ChoreoHandlers, TimeAdjustmentBeforeTheFirstUpdateLeavesTheTicksUnset) {
    cKJAutoRefCount<cChoreoHandlerIK> handler(new cChoreoHandlerIK());
    // kUnsetTicks is a marker and not a time. Adding 500 to it would give a number that looks like
    // a real clock value.
    handler->TimeAdjustment(500);
    EXPECT_EQ(handler->CurrentTicks(), kUnsetTicks);
    handler->AnimUpdate(10);
    handler->TimeAdjustment(-4);
    // 10 ticks from the update, less the adjustment of 4.
    EXPECT_EQ(handler->CurrentTicks(), 6);
}

TEST_F(ChoreoHandlers, KindsRefuseRequestsTheyCannotPlayAndSkipAnimationsVXCOMCannotCreate) {
    cKJAutoRefCount<cIChoreoRequest> request = Create<cIChoreoRequest>(0xC9DE69B6, cIChoreoRequest::kIID);
    ASSERT_NE(request, nullptr);
    cKJAutoRefCount<cChoreoHandlerAnim> anim(new cChoreoHandlerAnim());
    cKJAutoRefCount<cChoreoHandlerEvent> event(new cChoreoHandlerEvent());
    cKJAutoRefCount<cChoreoHandlerLoco> loco(new cChoreoHandlerLoco());
    cKJAutoRefCount<cChoreoHandlerIK> ik(new cChoreoHandlerIK());
    // Without a resource every kind refuses.
    for (cIChoreoHandler* handler : std::initializer_list<cIChoreoHandler*>{anim, event, loco, ik}) {
        EXPECT_FALSE(handler->HandleChoreoRequest(request, true));
        EXPECT_EQ(handler->NumActiveAnims(), 0u);
        // With false as the second argument the same request is accepted even without a resource,
        // so the refusal depends on that flag.
        EXPECT_TRUE(handler->HandleChoreoRequest(request, false));
    }
    // With a resource of one skeletal target, while VXCOM can make nothing (no framework, so the director
    // tree has no COM object): each kind is skipped and the request refused.
    cKJAutoRefCount<cIAnimResource> resource = Create<cIAnimResource>(0xFB00791D, cIAnimResource::kIID);
    cKJAutoRefCount<cIAnimTarget> target = Create<cIAnimTarget>(0xA9DE45BA, cIAnimTarget::kIID);
    ASSERT_NE(resource, nullptr);
    ASSERT_NE(target, nullptr);
    // Type 1 counts as skeletal, which the check on NumSkeletalAnimTargets below confirms before
    // the result is relied on.
    target->SetAnimType(1);
    resource->AddAnimTarget(target);
    request->SetAnimResource(resource);
    EXPECT_EQ(resource->NumSkeletalAnimTargets(), 1u);
    KJSetFramework(nullptr);
    // Clearing the framework is not enough, since the director still knows the COM object. Both
    // have to go before VXCOM() returns null, and the assertion makes sure the refusals below have
    // that cause.
    KJGetCOMDllDirector()->ForgetCOMObject(&mFramework.COM());
    ASSERT_EQ(VXCOM(), nullptr);
    EXPECT_FALSE(anim->HandleChoreoRequest(request, true));
    EXPECT_FALSE(event->HandleChoreoRequest(request, true));
    // The framework is put back before the last check, so the releases at the end of the test find
    // it in place.
    KJSetFramework(&mFramework);
    EXPECT_EQ(anim->NumActiveAnims() + event->NumActiveAnims(), 0u);
}

TEST_F(ChoreoHandlers, LocoSetsAreFoundByIDAndNullForOthers) {
    cKJAutoRefCount<cLocoSet> a(new cLocoSet());
    cKJAutoRefCount<cLocoSet> b(new cLocoSet());
    a->SetID(7);
    b->SetID(9);
    // Plain counts: one held here, plus what the handler holds.
    auto count = [](cLocoSet* set) {
        set->AddRef();
        return set->Release();
    };
    {
        cKJAutoRefCount<cChoreoHandlerLoco> handler(new cChoreoHandlerLoco());
        handler->AddLocoSet(a);
        handler->AddLocoSet(b);
        handler->SetCurrentLocoSet(b);
        EXPECT_EQ(handler->LocoSetByID(9), static_cast<cILocoSet*>(b.operator->()));
        EXPECT_EQ(handler->LocoSetByID(8), nullptr);
        EXPECT_EQ(handler->IndexOfLocoSet(b), 1);
        EXPECT_EQ(handler->LocoSet(2), nullptr);
        handler->RemoveLocoSet(5);
        EXPECT_EQ(handler->NumLocoSets(), 2u);
        // One reference from the test, one from the handler's list and one for being the current
        // set. The inner scope then destroys the handler, and both sets must fall back to the
        // test's single reference.
        EXPECT_EQ(count(b), 3u);
    }
    EXPECT_EQ(count(a), 1u);
    EXPECT_EQ(count(b), 1u);
}

} // namespace

namespace {

// Tells whether an animation offers an interface. A successful query adds a reference, which is
// given back at once, so asking does not change the count; a null animation simply answers false.
bool Answers(cIActiveAnim* animation, uint32_t iid) {
    void* answer = nullptr;
    if (animation == nullptr || !animation->QueryInterface(iid, &answer) || answer == nullptr) {
        return false;
    }
    animation->Release();
    return true;
}

TEST_F(ChoreoHandlers, TheAnimationAndEventHandlersMakeTheModulesRunningAnimations) {
    runtimetest::cTestCharacter character;
    cKJAutoRefCount<cIChoreoHandlerAnim> anim;
    cKJAutoRefCount<cIChoreoHandlerEvent> events;
    ASSERT_TRUE(character.queue->QIChoreoHandler(cIChoreoHandlerAnim::kIID, anim.AsPPVoidParam(), 0));
    ASSERT_TRUE(character.queue->QIChoreoHandler(cIChoreoHandlerEvent::kIID, events.AsPPVoidParam(), 0));
    // Three skeletal targets, one camera target and two others: one running animation of each kind, in
    // the order skeletal, camera, attribute.
    std::vector<cKJAutoRefCount<cIAnimTarget>> targets;
    // Six targets give only three running animations, because targets of one kind share one. The
    // types are mixed to show that the resulting order follows the kinds and not the order of the
    // targets.
    for (uint32_t type : {7u, 1u, 10u, 2u, 8u, 3u}) {
        targets.push_back(runtimetest::Target(type, "*", {}));
    }
    auto resource = runtimetest::Animation(
        1000.0f, {targets[0], targets[1], targets[2], targets[3], targets[4], targets[5]});
    auto request = runtimetest::Play(character.queue, resource);
    ASSERT_EQ(anim->NumActiveAnims(), 3u);
    EXPECT_TRUE(Answers(anim->ActiveAnim(0u), cIActiveAnimSkeletal::kIID));
    EXPECT_TRUE(Answers(anim->ActiveAnim(1u), cIActiveAnimCamera::kIID));
    EXPECT_TRUE(Answers(anim->ActiveAnim(2u), cIActiveAnimAttribute::kIID));
    for (uint32_t i = 0; i < 3; ++i) {
        // Every running animation points back to the request it was made for, which is what allows
        // the lookup by request used below.
        EXPECT_EQ(anim->ActiveAnim(i)->ChoreoRequest(), static_cast<cIChoreoRequest*>(request.operator->()));
    }
    // The event handler gives the animation request one event running animation.
    ASSERT_EQ(events->NumActiveAnims(), 1u);
    // The cast selects the ActiveAnim overload that searches by request instead of by index.
    EXPECT_TRUE(Answers(events->ActiveAnim(static_cast<const cIChoreoRequest*>(request.operator->())),
                        cIActiveAnimEvent::kIID));

    // And a locomotion request one when it has a path, none without.
    cKJAutoRefCount<cIChoreoRequestLoco> walk =
        Create<cIChoreoRequestLoco>(cChoreoRequestLoco::kCLSID, cIChoreoRequestLoco::kIID);
    cKJAutoRefCount<cIChoreoRequestLoco> lost =
        Create<cIChoreoRequestLoco>(cChoreoRequestLoco::kCLSID, cIChoreoRequestLoco::kIID);
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(lost, nullptr);
    cKJAutoRefCount<cIPath> path = Create<cIPath>(cPath::kCLSID, cIPath::kIID);
    ASSERT_NE(path, nullptr);
    // The path has to be set before the request is added, since the event handler decides at that
    // moment whether to make a running animation.
    walk->SetPath(path);
    character.queue->AddChoreoRequest(walk);
    character.queue->AddChoreoRequest(lost);
    // One from the animation request and one from the walk; the request without a path adds none.
    EXPECT_EQ(events->NumActiveAnims(), 2u);
    EXPECT_TRUE(Answers(events->ActiveAnim(static_cast<const cIChoreoRequest*>(walk.operator->())),
                        cIActiveAnimEvent::kIID));
    EXPECT_EQ(events->ActiveAnim(static_cast<const cIChoreoRequest*>(lost.operator->())), nullptr);
    // Neither locomotion request reaches the list of the animation handler, which still holds its
    // three from before.
    EXPECT_EQ(anim->NumActiveAnims(), 3u);
}

} // namespace
