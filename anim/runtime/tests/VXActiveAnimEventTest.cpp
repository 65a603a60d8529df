/*
 * Drives event animations through a character's queue and compares the keys an event handler
 * receives with exact expected lists. Events and EventAnimation build the channel,
 * runtimetest::Play queues a request for it, and Run steps the queue through a list of ticks.
 * During an update the animation passes the collected keys to cRecordingEventHandler, which copies
 * them so that the tests can compare them later. An update that finds no key makes no call, so the
 * number of recorded calls is itself part of what is checked. The last test replaces the clip by a
 * walk along a path, where keys are placed by distance.
 */
#include "anim/runtime/VXActiveAnimEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "anim/resources/VXAnimServices.h"
#include "anim/resources/VXEventChannel.h"
#include "anim/resources/VXEventKey.h"
#include "anim/runtime/VXBlendFunction.h"
#include "anim/runtime/VXChoreoRequestLoco.h"
#include "anim/runtime/VXPath.h"
#include "anim/runtime/VXPathStrategy.h"
#include "anim/runtime/tests/RunningAnimTestSupport.h"
#include "anim/runtime/tests/TestCharacter.h"

namespace {

using namespace nVXSceneDBAnim;
using runtimetest::cTestCharacter;
using runtimetest::tPlay;

// Type given to the keys that Events builds; the four constants below name keys that the animation
// adds itself.
constexpr uint32_t kKeyType = 20;
constexpr uint32_t kEnd = cActiveAnimEvent::kEventTypeRequestEnd;
constexpr uint32_t kBoundary = cActiveAnimEvent::kEventTypeBoundary;
constexpr uint32_t kFade = cActiveAnimEvent::kEventTypeFadeOutStart;
constexpr uint32_t kAbort = cActiveAnimEvent::kEventTypeAborted;

using tKeys = std::vector<std::pair<uint32_t, float>>;

// One HandleEvents call as received: the new keys (type, ticks) and the figures passed with them.
struct tCall {
    int32_t ticks;
    // Ticks since the previous update: 300 when an update at 1150 follows one at 850.
    int32_t elapsed;
    float position;
    // Distance moved since the previous update, positive in backward play too; the direction is in
    // the backward flag.
    float delta;
    float duration;
    bool backward;
    // Index of the first key in the list that is new to this call; HandleEvents starts copying
    // there.
    uint32_t firstIndex;
    tKeys keys;
};

// Reference counted from 0, so the first cKJAutoRefCount that takes it brings the count to 1 and
// the last Release deletes it. The private destructor keeps it off the stack, where that delete
// would be wrong.
class cRecordingEventHandler final : public cIEventHandler {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (out == nullptr || (iid != 1 && iid != cIEventHandler::kIID)) {
            return false;
        }
        *out = static_cast<cIEventHandler*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override {
        if (--mCount == 0) {
            delete this;
            // Written out as a constant because mCount is gone once the object is deleted.
            return 0;
        }
        return mCount;
    }
    void HandleEvents(int32_t ticks, int32_t elapsed, float position, float delta, float duration,
                      bool backward, cIEventKeyList* keys, uint32_t firstIndex, cIChoreoRequest*) override {
        tCall call{ticks, elapsed, position, delta, duration, backward, firstIndex, {}};
        // Copies type and ticks by value, since the animation's list is empty again after the
        // update, as Run checks.
        for (uint32_t i = firstIndex; i < keys->NumEventKeys(); ++i) {
            call.keys.emplace_back(keys->EventKey(i)->Type(), keys->EventKey(i)->Ticks());
        }
        calls.push_back(call);
    }

    std::vector<tCall> calls;

private:
    ~cRecordingEventHandler() = default;
    uint32_t mCount = 0;
};

// Keys go into the channel in the order given; the tests list them in ascending order.
cKJAutoRefCount<cIEventChannel> Events(const std::vector<float>& ticks) {
    cKJAutoRefCount<cIEventChannel> channel(new cEventChannel());
    for (float t : ticks) {
        cKJAutoRefCount<cIEventKey> key(new cEventKey());
        key->SetTicks(t);
        key->SetType(kKeyType);
        channel->AddEventKey(key);
    }
    return channel;
}

// The animation gets an empty target list, so its event channel is all it has to play.
cKJAutoRefCount<cIAnimResource> EventAnimation(float duration, const std::vector<float>& ticks) {
    cKJAutoRefCount<cIAnimResource> resource = runtimetest::Animation(duration, {});
    resource->SetEventChannel(Events(ticks));
    return resource;
}

// Finds the event animation that the queue runs for the request. The result is a borrowed pointer,
// held by the queue's handler and not by the caller, so Run looks it up afresh after every update.
// Null means that the queue has no handler of this kind, that the request has no running animation
// there, or that the animation is of another class.
cActiveAnimEvent* EventAnim(cTestCharacter& character, const cIChoreoRequest* request) {
    cKJAutoRefCount<cIChoreoHandlerEvent> events;
    if (!character.queue->QIChoreoHandler(cIChoreoHandlerEvent::kIID, events.AsPPVoidParam(), 0)) {
        return nullptr;
    }
    cIActiveAnim* animation = events->ActiveAnim(request);
    return animation != nullptr ? dynamic_cast<cActiveAnimEvent*>(animation) : nullptr;
}

class ActiveAnimEvent : public runtimetest::CharacterFixture {
protected:
    // Updates the queue at each tick; after every update the running animation's list is empty again.
    void Run(cTestCharacter& character, const cIChoreoRequest* request,
             std::initializer_list<int32_t> ticks) {
        for (int32_t t : ticks) {
            character.queue->AnimUpdate(t, 0, false, false, 0);
            cActiveAnimEvent* animation = EventAnim(character, request);
            // When the request has lost its animation, the assertion leaves Run but not the
            // calling test: the remaining ticks are skipped and the test's own checks still run.
            ASSERT_NE(animation, nullptr);
            EXPECT_EQ(animation->NumEventKeys(), 0u) << "after the update at " << t;
        }
    }

    // GoogleTest builds a new fixture for each test, so recorded calls do not carry over from one
    // test to the next.
    cKJAutoRefCount<cRecordingEventHandler> mHandler{new cRecordingEventHandler()};
};

TEST_F(ActiveAnimEvent, AnsweredIdsBuiltInKeysAndTimeAdjustment) {
    cKJAutoRefCount<cIActiveAnimEvent> animation =
        runtimetest::Create<cIActiveAnimEvent>(cActiveAnimEvent::kCLSID, cIActiveAnimEvent::kIID);
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->UpdateOrder(), 0u);
    cActiveAnimEvent* events = dynamic_cast<cActiveAnimEvent*>(animation.operator->());
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(events->LastUpdateTicks(), cIChoreoRequest::kUnsetTicks);
    // Shifting a time that was never set must leave the unset mark in place, or it would pass for
    // a real tick.
    events->TimeAdjustment(50);
    EXPECT_EQ(events->LastUpdateTicks(), cIChoreoRequest::kUnsetTicks);
    events->AnimUpdate(100); // without a request only the ticks are kept
    EXPECT_EQ(events->LastUpdateTicks(), 100);
    // Once set, the time moves with the adjustment: 100 - 30 = 70.
    events->TimeAdjustment(-30);
    EXPECT_EQ(events->LastUpdateTicks(), 70);
}

TEST_F(ActiveAnimEvent, WrappingForwardReportsTheTailTheBoundaryAndTheHeadInOrder) {
    cTestCharacter character;
    auto resource = EventAnimation(1000.0f, {100.0f, 900.0f});
    tPlay play;
    play.loops = 2;
    play.eventHandler = mHandler;
    auto request = runtimetest::Play(character.queue, resource, play);
    Run(character, request, {0, 850, 1150});
    // The update at 0 passes no key and makes no call, so the three updates give two calls.
    ASSERT_EQ(mHandler->calls.size(), 2u);
    const tCall& before = mHandler->calls[0];
    EXPECT_EQ(before.keys, (tKeys{{kKeyType, 100.0f}}));
    EXPECT_FLOAT_EQ(before.position, 850.0f);
    EXPECT_EQ(before.elapsed, 850);
    const tCall& wrap = mHandler->calls[1];
    // From 850 the clip runs 150 to its end and 150 on from its start: 900 lies in the first part,
    // 100 in the second, and the boundary key between them carries the clip's length. The position
    // is 1150 - 1000 = 150, while delta keeps the full 300.
    EXPECT_EQ(wrap.keys, (tKeys{{kKeyType, 900.0f}, {kBoundary, 1000.0f}, {kKeyType, 100.0f}}));
    EXPECT_EQ(wrap.firstIndex, 0u);
    EXPECT_FLOAT_EQ(wrap.position, 150.0f);
    EXPECT_FLOAT_EQ(wrap.delta, 300.0f);
    EXPECT_FLOAT_EQ(wrap.duration, 1000.0f);
    EXPECT_FALSE(wrap.backward);
    EXPECT_EQ(wrap.ticks, 1150);
    EXPECT_EQ(wrap.elapsed, 300);
}

TEST_F(ActiveAnimEvent, WrappingBackwardReportsTheHeadTheBoundaryAtZeroAndTheTail) {
    cTestCharacter character;
    auto resource = EventAnimation(1000.0f, {100.0f, 900.0f});
    tPlay play;
    play.loops = 2;
    play.speed = -1.0f;
    play.eventHandler = mHandler;
    auto request = runtimetest::Play(character.queue, resource, play);
    // At speed -1 the clip starts at its end: tick 150 stands at 850 and has passed 900, tick 850
    // stands at 150 with no key passed, and tick 1150 has run through 0 and stands at 850 again.
    Run(character, request, {0, 150, 850, 1150});
    ASSERT_EQ(mHandler->calls.size(), 2u);
    EXPECT_EQ(mHandler->calls[0].keys, (tKeys{{kKeyType, 900.0f}}));
    EXPECT_FLOAT_EQ(mHandler->calls[0].position, 850.0f);
    const tCall& wrap = mHandler->calls[1];
    EXPECT_EQ(wrap.keys, (tKeys{{kKeyType, 100.0f}, {kBoundary, 0.0f}, {kKeyType, 900.0f}}));
    EXPECT_TRUE(wrap.backward);
    EXPECT_FLOAT_EQ(wrap.position, 850.0f);
    EXPECT_FLOAT_EQ(wrap.delta, 300.0f);
}

TEST_F(ActiveAnimEvent, AKeyAtTheStartFiresOnceAndOneAtThePreviousPositionBelongsToThePreviousUpdate) {
    cTestCharacter character;
    auto resource = EventAnimation(1000.0f, {0.0f, 300.0f});
    tPlay play;
    play.eventHandler = mHandler;
    auto request = runtimetest::Play(character.queue, resource, play);
    // An update covers the span after the previous position up to and including the new one. The
    // update that lands on 300 reports that key, and the one from 300 to 500 must not repeat it.
    // The first update has no previous position, so the key at 0 is counted in.
    Run(character, request, {0, 300, 500, 600});
    ASSERT_EQ(mHandler->calls.size(), 2u);
    EXPECT_EQ(mHandler->calls[0].keys, (tKeys{{kKeyType, 0.0f}}));
    EXPECT_EQ(mHandler->calls[0].ticks, 0);
    EXPECT_EQ(mHandler->calls[1].keys, (tKeys{{kKeyType, 300.0f}}));
    EXPECT_EQ(mHandler->calls[1].ticks, 300);
}

TEST_F(ActiveAnimEvent, TheEndIsReportedOnceAtTheEndPositionOrWhereTheRequestWasAborted) {
    struct Case {
        const char* name;
        bool abort;
    };
    for (const Case& c : {Case{"played to its end", false}, Case{"aborted", true}}) {
        SCOPED_TRACE(c.name);
        cTestCharacter character;
        // A handler of its own per case, as calls from the first case would spoil the count in the
        // second.
        cKJAutoRefCount<cRecordingEventHandler> handler(new cRecordingEventHandler());
        auto resource = EventAnimation(1000.0f, {410.0f, 450.0f, 600.0f});
        tPlay play;
        // Half of 1000 ends the play at 500, so the key at 600 is out of reach.
        play.endPortion = 0.5f;
        play.rule = cIChoreoRequest::kExpireAtEnd;
        play.eventHandler = handler;
        auto request = runtimetest::Play(character.queue, resource, play);
        Run(character, request, {0, 400});
        if (c.abort) {
            request->Abort(430, cIChoreoRequest::kStatusFinished, false);
            // Run asserts that the animation is still there, so the aborted request must outlast
            // the update that reports its end.
            Run(character, request, {430});
            // The queue drops the expired request in that tick; its events end with it.
            character.queue->AnimUpdate(430, 0, false, true, 0);
            EXPECT_EQ(character.queue->NumChoreoRequests(), 0u);
        } else {
            // The end falls on the update at 500; those at 600 and 700 must not report it again.
            Run(character, request, {500, 600, 700});
        }
        ASSERT_EQ(handler->calls.size(), 1u);
        const tCall& call = handler->calls[0];
        if (c.abort) {
            // The abort and end keys carry the position of the call. The abort comes first, then
            // the key at 410, which lies between 400 and the abort, then the end; 450 is no longer
            // reached.
            const float at = call.position;
            EXPECT_EQ(call.ticks, 430);
            EXPECT_EQ(call.keys, (tKeys{{kAbort, at}, {kKeyType, 410.0f}, {kEnd, at}}));
        } else {
            EXPECT_EQ(call.ticks, 500);
            EXPECT_FLOAT_EQ(call.position, 500.0f);
            EXPECT_EQ(call.keys, (tKeys{{kKeyType, 410.0f}, {kKeyType, 450.0f}, {kEnd, 500.0f}}));
        }
    }
}

TEST_F(ActiveAnimEvent, TheFadeOutComesOnceInTimeOrder) {
    cTestCharacter character;
    auto resource = EventAnimation(1000.0f, {850.0f, 920.0f, 960.0f});
    cKJAutoRefCount<cIBlendFunction2> weight(new cBlendFunction2());
    // These figures put the start of the fade-out at 1000 - 100 = 900, between the channel's keys
    // at 850 and 920.
    weight->Init(kBlendDataWeight, kBlendTypeInside, 0.0f, 1.0f, 0.0f, 100.0f, 100.0f, 1000.0f, false, 0.0f,
                 0.0f, 0.0f, 0.0f);
    tPlay play;
    play.eventHandler = mHandler;
    auto request = runtimetest::Play(character.queue, resource, play);
    request->SetWeightBlendFunction(weight);
    Run(character, request, {0, 800, 950, 980});
    ASSERT_EQ(mHandler->calls.size(), 2u);
    // The fade-out key has to be sorted in among the channel's keys, not appended after them.
    EXPECT_EQ(mHandler->calls[0].keys, (tKeys{{kKeyType, 850.0f}, {kFade, 900.0f}, {kKeyType, 920.0f}}));
    EXPECT_EQ(mHandler->calls[1].keys, (tKeys{{kKeyType, 960.0f}}));
}

TEST_F(ActiveAnimEvent, WithoutHandlersNothingIsCollectedAndQueueHandlersEachGetTheKeys) {
    cTestCharacter character;
    auto resource = EventAnimation(1000.0f, {100.0f, 300.0f});
    // No handler is given here and the queue has none yet, so the key at 100 passes unheard and is
    // missing from the calls below.
    auto request = runtimetest::Play(character.queue, resource);
    Run(character, request, {0, 150});
    request->Abort(160, cIChoreoRequest::kStatusPlaying, false);
    Run(character, request, {170});
    // The abort was not taken while nobody listened: the queue's handlers receive it now, in turn.
    cKJAutoRefCount<cRecordingEventHandler> second(new cRecordingEventHandler());
    character.queue->AddEventHandler(mHandler);
    character.queue->AddEventHandler(second);
    Run(character, request, {350});
    for (cRecordingEventHandler* handler : {mHandler.operator->(), second.operator->()}) {
        ASSERT_EQ(handler->calls.size(), 1u);
        const tCall& call = handler->calls[0];
        EXPECT_EQ(call.keys, (tKeys{{kAbort, call.position}, {kKeyType, 300.0f}}));
        // 180 is 350 - 170: the update time is kept current even while nobody listens, so the span
        // begins at 170 and brings in 300 but not 100.
        EXPECT_EQ(call.elapsed, 180);
    }
}

TEST_F(ActiveAnimEvent, ElapsedTicksAreZeroWhenNeitherTheLastUpdateNorTheStartIsSet) {
    cTestCharacter character(false);
    auto resource = EventAnimation(1000.0f, {});
    tPlay play;
    play.startTicks = cIChoreoRequest::kUnsetTicks;
    play.eventHandler = mHandler;
    auto request = runtimetest::Play(nullptr, resource, play);
    // The animation is built by hand and not by a queue, so the test itself attaches the request,
    // calls InitChannelNetwork before the update, and detaches the request at the end.
    cKJAutoRefCount<cActiveAnimEvent> animation(new cActiveAnimEvent());
    animation->SetChoreoRequest(request);
    animation->InitChannelNetwork();
    // The channel is empty, so the abort supplies the key without which there would be no call to
    // inspect.
    request->Abort(2000000000, cIChoreoRequest::kStatusPlaying, false);
    animation->AnimUpdate(2000000000);
    ASSERT_EQ(mHandler->calls.size(), 1u);
    EXPECT_EQ(mHandler->calls[0].keys[0].first, kAbort);
    // With both times unset there is nothing to subtract from 2000000000; taking the unset mark
    // for a tick would give a meaningless difference.
    EXPECT_EQ(mHandler->calls[0].elapsed, 0);
    EXPECT_EQ(animation->NumEventKeys(), 0u);
    animation->SetChoreoRequest(nullptr);
}

} // namespace

namespace {

TEST_F(ActiveAnimEvent, LocomotionEventsAreKeyedByDistanceAndStopAtTheEndPortionOfThePath) {
    cTestCharacter character;
    cKJAutoRefCount<cIPath> path;
    ASSERT_TRUE(VXCOM()->GetClassObject(cPath::kCLSID, cIPath::kIID, path.AsPPVoidParam()));
    path->AddWayPoint(nVXNumerics::cVector3f(0.0f), 0, 0);
    path->AddWayPoint(nVXNumerics::cVector3f(10.0f, 0.0f, 0.0f), 0, 0);
    path->SetPathStrategy(cKJAutoRefCount<cIPathStrategy>(cPathStrategyLinear::GetPathStrategy()));
    // Has to follow the way points and the strategy, from which the path data is computed.
    path->UpdatePathData();
    cKJAutoRefCount<cIChoreoRequestLoco> request;
    ASSERT_TRUE(VXCOM()->GetClassObject(cChoreoRequestLoco::kCLSID, cIChoreoRequestLoco::kIID,
                                        request.AsPPVoidParam()));
    request->SetPath(path);
    // 0.01 per tick turns 300 ticks into a distance of 3, so the updates below stand at 0, 3, 6, 9
    // and 9.8 on a path of length 10.
    request->SetVelocityMPT(0.01f);
    request->SetStartTicks(0);
    request->SetEndPortionCompleted(0.9f);
    // Two loops: the first walks the whole path.
    request->SetNumLoops(2);
    // The ticks of these keys are read as distances along the path, not as times.
    request->SetEventChannel(Events({0.0f, 2.0f, 5.0f, 8.5f, 9.5f}));
    request->SetEventHandler(mHandler);
    character.queue->AddChoreoRequest(request);
    Run(character, request, {0, 300, 600, 900, 980});
    // Stops the test before the first three calls are read if fewer were recorded.
    ASSERT_GE(mHandler->calls.size(), 3u);
    EXPECT_EQ(mHandler->calls[0].keys, (tKeys{{kKeyType, 0.0f}}));
    EXPECT_EQ(mHandler->calls[1].keys, (tKeys{{kKeyType, 2.0f}}));
    EXPECT_FLOAT_EQ(mHandler->calls[1].position, 3.0f);
    EXPECT_FLOAT_EQ(mHandler->calls[1].delta, 3.0f);
    EXPECT_FLOAT_EQ(mHandler->calls[1].duration, 10.0f);
    EXPECT_EQ(mHandler->calls[2].keys, (tKeys{{kKeyType, 5.0f}}));
    // The key beyond 9 metres (the path length times the end portion) is never reported.
    ASSERT_EQ(mHandler->calls.size(), 4u);
    EXPECT_EQ(mHandler->calls[3].keys, (tKeys{{kKeyType, 8.5f}}));
    EXPECT_FLOAT_EQ(request->CurrentDataSourceParam(), 9.8f) << "the walk itself went past the last key";
    // In the sequence state without events nothing more is reported.
    request->SetLocoSequence(cIChoreoRequestLoco::kLocoSequenceNoEvents);
    Run(character, request, {1000});
    EXPECT_EQ(mHandler->calls.size(), 4u);
}

} // namespace
