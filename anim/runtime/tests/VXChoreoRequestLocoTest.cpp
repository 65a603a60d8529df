/*
 * Tests the locomotion request, which turns ticks into a distance along a path and derives its
 * location, heading, remaining time and expiry from that. The helpers build a straight path, a
 * request walking it from tick 0, and blend functions for velocity or weight. Most tests then call
 * AnimUpdate with rising ticks and compare the result with a value worked out by hand. Others
 * cover turning on the spot, stopping, the stored stream and the scene node that displays the
 * path.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "anim/runtime/VXBlendFunction.h"
#include "anim/runtime/VXChoreoRequestLoco.h"
#include "anim/runtime/VXPathStrategy.h"
#include "anim/runtime/tests/RuntimeTestSupport.h"
#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGTransformNodeT.h"
#include "scenegraph/geometry/VXSGShapeRefNodeClass.h"
#include "testing/VXRefBalance.h"

namespace {

using namespace nVXSceneDBAnim;
using nVXNumerics::cVector3f;
using runtimetest::RuntimeFixture;

// Shorthand for the value that remaining and end ticks take when no end can be worked out, for
// example at velocity 0.
constexpr int32_t kNever = cIChoreoRequest::kNeverEndingTicks;

class ChoreoRequestLoco : public RuntimeFixture {
protected:
    // A straight path along +x of that length (a single way point for 0).
    static cKJAutoRefCount<cIPath> StraightPath(float length) {
        cKJAutoRefCount<cIPath> path;
        EXPECT_TRUE(VXCOM()->GetClassObject(cPath::kCLSID, cIPath::kIID, path.AsPPVoidParam()));
        path->AddWayPoint(cVector3f(0.0f), 0, 0);
        if (length > 0.0f) {
            path->AddWayPoint(cVector3f(length, 0.0f, 0.0f), 0, 0);
        }
        path->SetPathStrategy(cKJAutoRefCount<cIPathStrategy>(cPathStrategyLinear::GetPathStrategy()));
        // Comes after the way points and the strategy are in place, since the path data is worked
        // out from them.
        path->UpdatePathData();
        return path;
    }

    // A request made by class id walking such a path from tick 0.
    static cKJAutoRefCount<cIChoreoRequestLoco> Make(float length, float velocity, float speed = 1.0f,
                                                     uint32_t loops = 1) {
        cKJAutoRefCount<cIChoreoRequestLoco> request;
        EXPECT_TRUE(VXCOM()->GetClassObject(cChoreoRequestLoco::kCLSID, cIChoreoRequestLoco::kIID,
                                            request.AsPPVoidParam()));
        request->SetPath(StraightPath(length));
        // The velocity is distance per tick: 0.002 covers 2 units in 1000 ticks, so a path of
        // length 10 takes 5000 ticks at speed 1.
        request->SetVelocityMPT(velocity);
        request->SetSpeed(speed);
        request->SetNumLoops(loops);
        request->SetStartTicks(0);
        return request;
    }

    // Constant at `value` per tick for `duration` ticks.
    static cKJAutoRefCount<cIBlendFunction2> Velocity(float value, float duration) {
        cKJAutoRefCount<cIBlendFunction2> function(new cBlendFunction2());
        // The start, middle and end values are equal and both ramps last 0 ticks, so nothing is
        // left to blend and the integral is simply value times ticks.
        function->Init(kBlendDataVelocity, kBlendTypeInside, value, value, value, 0.0f, 0.0f, duration, false,
                       0.0f, 0.0f, 0.0f, 0.0f);
        return function;
    }

    // Rising from 0 to `value` over 100 ticks, falling back over the last 100 of `duration`.
    static cKJAutoRefCount<cIBlendFunction2> Ramp(tBlendData data, float value, float duration) {
        cKJAutoRefCount<cIBlendFunction2> function(new cBlendFunction2());
        // The ramps take 100 ticks at each end, so the fall begins at duration - 100: a duration
        // of 1000 starts falling at tick 900.
        function->Init(data, kBlendTypeInside, 0.0f, value, 0.0f, 100.0f, 100.0f, duration, false, 0.0f, 0.0f,
                       0.0f, 0.0f);
        return function;
    }
};

TEST_F(ChoreoRequestLoco, ANewRequestHasTheLocomotionDefaults) {
    cKJAutoRefCount<cIChoreoRequestLoco> request;
    ASSERT_TRUE(VXCOM()->GetClassObject(cChoreoRequestLoco::kCLSID, cIChoreoRequestLoco::kIID,
                                        request.AsPPVoidParam()));
    EXPECT_EQ(request->ChoreoType(), cIChoreoRequest::kChoreoTypeLoco);
    EXPECT_EQ(request->Path(), nullptr);
    EXPECT_EQ(request->CycleWeight(), -1.0f);
    EXPECT_EQ(request->EndCycleWeight(), -1.0f);
    EXPECT_EQ(request->FinalCyclePortionCompleted(), 0.5f);
    EXPECT_EQ(request->CycleRemainingTicks(), kNever);
    EXPECT_EQ(request->ForwardLocoWeight(0), 1.0f);
    for (uint32_t i = 1; i < cIChoreoRequestLoco::kNumForwardLocoWeights; ++i) {
        EXPECT_EQ(request->ForwardLocoWeight(i), 0.0f) << i;
    }
    // This index is one past the weights checked in the loop. The call has to be harmless, and the
    // write to index 19 after it must still take effect.
    request->SetForwardLocoWeight(cIChoreoRequestLoco::kNumForwardLocoWeights, 5.0f);
    request->SetForwardLocoWeight(19, 0.25f);
    EXPECT_EQ(request->ForwardLocoWeight(19), 0.25f);

    // There are 1000 ticks in a second, so 1.5 per second is stored as 0.0015 per tick and
    // converts back to 1.5.
    request->SetVelocityMPS(1.5f);
    EXPECT_FLOAT_EQ(request->VelocityMPT(), 0.0015f);
    EXPECT_FLOAT_EQ(request->VelocityMPS(), 1.5f);
    // Locomotion cannot be mirrored: the setter is accepted but has no effect.
    request->SetMirrored(true);
    EXPECT_FALSE(request->IsMirrored());
    void* out = nullptr;
    // A locomotion request is not an animation request, so code that asks for that interface must
    // be ready for a refusal.
    EXPECT_FALSE(request->QueryInterface(cIChoreoRequestAnim::kIID, &out));
}

// With length 10 and velocity 0.002, 6000 ticks give a distance of 12. A single loop clamps that
// to 10, while three loops wrap it to 2 and leave two. 12000 ticks give 24: four loops wrap twice
// to 4 and leave two, but two loops can wrap only once, to 14, and then clamp to 10 on the last
// loop. An endless request at 51000 ticks goes from 102 to 2 and its loop count stays as it was.
TEST_F(ChoreoRequestLoco, UpdatesTurnTicksIntoDistanceAlongThePath) {
    struct Case {
        const char* name;
        uint32_t loops;
        int32_t ticks;
        float param;
        float portion;
        uint32_t loopsAfter;
    };
    const Case cases[] = {
        {"partway", 1, 1000, 2.0f, 0.2f, 1},
        {"past the end", 1, 6000, 10.0f, 1.0f, 1},
        {"wrapped", 3, 6000, 2.0f, 0.2f, 2},
        {"wrapped twice", 4, 12000, 4.0f, 0.4f, 2},
        {"out of loops", 2, 12000, 10.0f, 1.0f, 1},
        {"forever", cIChoreoRequest::kLoopForever, 51000, 2.0f, 0.2f, cIChoreoRequest::kLoopForever},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cIChoreoRequestLoco> request = Make(10.0f, 0.002f, 1.0f, c.loops);
        // A shift without rotation: the location must come out as the path position plus (1, 2,
        // 3), and the heading must stay that of the path.
        const nVXCompGeom::cOrthogonalTransform place(
            cVector3f(1.0f, 2.0f, 3.0f),
            nVXCompGeom::tQuaternion(nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f)));
        request->SetObjectTransform(place, nullptr);
        request->AnimUpdate(0);
        // One update covers the whole span, so it may have to wrap several times within a single
        // call.
        request->AnimUpdate(c.ticks);
        EXPECT_NEAR(request->CurrentDataSourceParam(), c.param, 1e-4f);
        EXPECT_NEAR(request->PortionCompleted(), c.portion, 1e-5f);
        EXPECT_EQ(request->NumLoops(), c.loopsAfter);
        const cVector3f& location = request->CurrentPathLocation();
        EXPECT_NEAR(location[0], c.param + 1.0f, 1e-4f);
        EXPECT_FLOAT_EQ(location[1], 2.0f);
        EXPECT_FLOAT_EQ(location[2], 3.0f);
        // Walking along +x is a heading of minus a quarter turn, so heading 0 does not point along
        // +x.
        EXPECT_FLOAT_EQ(request->CurrentLocoHeading(), -1.5707964f);
    }
}

// The distance is speed times the integral of the function, not the current velocity times the
// elapsed ticks. Tick 50 lies inside the rise and tick 500 on the plateau, so multiplying each
// step by its latest velocity would give a different sum. The constant velocity is 0 here, which
// shows that the function replaces it and that VelocityMPT then reports the function's value at
// the current tick.
TEST_F(ChoreoRequestLoco, AVelocityFunctionGivesTheDistanceByItsIntegral) {
    cKJAutoRefCount<cIChoreoRequestLoco> request = Make(10.0f, 0.0f, 2.0f);
    cKJAutoRefCount<cIBlendFunction2> velocity = Ramp(kBlendDataVelocity, 0.002f, 2000.0f);
    request->SetVelocityBlendFunction(velocity);
    request->AnimUpdate(0);
    request->AnimUpdate(50);
    request->AnimUpdate(500);
    EXPECT_NEAR(request->CurrentDataSourceParam(), 2.0f * velocity->Integral(0.0f, 500.0f), 1e-5f);
    EXPECT_FLOAT_EQ(request->VelocityMPT(), velocity->Value(500.0f));
    EXPECT_NEAR(request->PortionCompleted(), request->CurrentDataSourceParam() / 10.0f, 1e-6f);
}

// A path of one way point has no length to wrap by or divide by. Even with endless loops, and
// walking forwards or backwards, the position must stay at 0 and the portion must read as
// complete.
TEST_F(ChoreoRequestLoco, NoLengthHoldsThePositionAtZero) {
    for (float speed : {1.0f, -1.0f}) {
        SCOPED_TRACE(speed);
        cKJAutoRefCount<cIChoreoRequestLoco> request =
            Make(0.0f, 0.002f, speed, cIChoreoRequest::kLoopForever);
        request->AnimUpdate(0);
        request->AnimUpdate(5000);
        EXPECT_EQ(request->CurrentDataSourceParam(), 0.0f);
        EXPECT_EQ(request->PortionCompleted(), 1.0f);
    }
}

// In this sequence the walking cycle decides the timing and the path distance does not advance:
// 1000 ticks at 0.002 would otherwise give a position of 2.
TEST_F(ChoreoRequestLoco, SequenceOneFollowsTheWalkingCycle) {
    cKJAutoRefCount<cIChoreoRequestLoco> request = Make(10.0f, 0.002f);
    request->SetLocoSequence(1);
    request->SetCycleRemainingTicks(1234);
    request->AnimUpdate(0);
    request->AnimUpdate(1000);
    EXPECT_EQ(request->PortionCompleted(), 0.0f);
    EXPECT_EQ(request->CurrentDataSourceParam(), 0.0f);
    // The cycle's 1234 ticks are the answer for both flags and also for a given distance. The end
    // is the current tick plus that, 1000 + 1234 = 2234.
    EXPECT_EQ(request->RemainingTicks(true), 1234);
    EXPECT_EQ(request->RemainingTicks(false), 1234);
    EXPECT_EQ(request->RemainingTicks(3.0f), 1234);
    EXPECT_EQ(request->EndTicks(true), 2234);
    // Expiry looks at the cycle's portion and global weight, not the request's.
    EXPECT_FALSE(request->IsExpired());
    request->SetCycleGlobalWeight(0.0f);
    request->SetCyclePortionCompleted(1.0f);
    EXPECT_TRUE(request->IsExpired());
    EXPECT_EQ(request->Status(), cIChoreoRequest::kStatusFinished);
    // The request's own portion and weight still read 0 and 1, so neither of them can have caused
    // the expiry.
    EXPECT_EQ(request->PortionCompleted(), 0.0f);
    EXPECT_EQ(request->Weight(), 1.0f);
}

// Sequence 0 is the control case and takes its heading from the path. Sequences 2 and 3 hold the
// start heading of 0.5 even though the path runs in another direction.
TEST_F(ChoreoRequestLoco, SequencesTwoAndThreeKeepTheStartHeading) {
    for (uint32_t sequence : {0u, 2u, 3u}) {
        SCOPED_TRACE(sequence);
        cKJAutoRefCount<cIChoreoRequestLoco> request = Make(10.0f, 0.002f);
        request->SetLocoSequence(sequence);
        request->SetStartHeading(0.5f);
        request->SetEndHeading(1.0f);
        request->AnimUpdate(0);
        request->AnimUpdate(1000);
        EXPECT_FLOAT_EQ(request->CurrentLocoHeading(), sequence == 0 ? -1.5707964f : 0.5f);
        EXPECT_FLOAT_EQ(request->CurrentPlacementHeading(), request->CurrentLocoHeading());
        // At the end of a request that does not loop the object is placed at its end heading.
        request->AnimUpdate(5000);
        EXPECT_FLOAT_EQ(request->CurrentPlacementHeading(), 1.0f);
    }
}

// On a path without length the heading moves from the start heading, 0 here, towards the end
// heading in proportion to the elapsed ticks. An end heading of 3.0 becomes 3.0 - 2 pi =
// -3.2831853, so halfway through 1000 ticks the heading is -1.6415927. After the end tick the
// heading stays at the full turn, as the row at 4000 ticks shows. For -3.5 the turn is -3.5 + 2 pi
// = 2.7831853, and half of that is 1.3915927.
TEST_F(ChoreoRequestLoco, TurnsOnTheSpotTowardsTheEndHeading) {
    struct Case {
        float endHeading;
        int32_t endTicks;
        int32_t ticks;
        float heading;
    };
    const Case cases[] = {
        // 3.0 is above 171 degrees, so the turn goes the other way.
        {3.0f, 1000, 0, 0.0f},
        {3.0f, 1000, 500, -1.6415927f},
        {3.0f, 1000, 1000, -3.2831853f},
        {3.0f, 1000, 4000, -3.2831853f},
        {2.9f, 1000, 500, 1.45f},
        {-3.5f, 1000, 500, 1.3915927f},
        // An end at the start: the turn is complete at once.
        {1.0f, 0, 0, 1.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.endHeading << " " << c.ticks);
        // Two loops keep the request from counting as one that does not loop, which would be
        // placed at its end heading once complete and would no longer match the turning heading.
        cKJAutoRefCount<cIChoreoRequestLoco> request = Make(0.0f, 0.001f, 1.0f, 2);
        request->SetEndHeading(c.endHeading);
        // The end tick is set on the concrete class. Casting to a reference throws if the class id
        // ever yields another type, so a mismatch cannot pass as a null pointer.
        dynamic_cast<cChoreoRequestLoco&>(*request).SetActualEndTicks(c.endTicks);
        request->AnimUpdate(c.ticks);
        EXPECT_NEAR(request->CurrentLocoHeading(), c.heading, 2e-6f);
        EXPECT_EQ(request->CurrentPlacementHeading(), request->CurrentLocoHeading());
    }
    // Without a known end the request keeps its start heading.
    cKJAutoRefCount<cIChoreoRequestLoco> unknown = Make(0.0f, 0.0f, 1.0f, 2);
    unknown->SetStartHeading(0.25f);
    unknown->SetEndHeading(2.0f);
    unknown->AnimUpdate(100);
    EXPECT_EQ(unknown->CurrentLocoHeading(), 0.25f);
}

// The result lies in a window of one full turn whose upper edge is kLargestTurn, not pi. That is
// why 2.9 and -3.1415927 stay as they are while 3.0 moves down by 2 pi. Larger changes drop
// several turns at once: -10 + 4 pi = 2.5663706. NaN and infinity have no meaningful angle and
// give 0.
TEST_F(ChoreoRequestLoco, HeadingChangesWrapWithoutStepping) {
    struct Case {
        float change;
        float wrapped;
    };
    const Case cases[] = {{3.0f, -3.2831853f},
                          {2.9f, 2.9f},
                          {-3.5f, 2.7831853f},
                          {7.0f, 0.7168147f},
                          {-10.0f, 2.5663706f},
                          {-3.1415927f, -3.1415927f},
                          {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                          {std::numeric_limits<float>::infinity(), 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        EXPECT_NEAR(WrappedHeadingChange(c.change, cChoreoRequestLoco::kLargestTurn), c.wrapped, 2e-6f);
    }
    // At this size neighbouring floats are much further apart than 2 pi, so subtracting one turn
    // at a time would leave the value unchanged and never finish. Rounding also makes the exact
    // angle meaningless, so only the window is checked.
    for (float huge : {1e30f, -1e30f, 3.0e38f}) {
        SCOPED_TRACE(huge);
        const float wrapped = WrappedHeadingChange(huge, cChoreoRequestLoco::kLargestTurn);
        EXPECT_GE(wrapped, cChoreoRequestLoco::kLargestTurn - 6.2831855f);
        EXPECT_LE(wrapped, cChoreoRequestLoco::kLargestTurn);
    }
}

// After 1000 ticks 2 of the 10 units are done. The remaining 8 at 0.002 per tick take 4000 ticks,
// which puts the end at 5000. The overload with a float takes a distance: 2.0 needs 1000 ticks. A
// constant function must agree with the plain velocity, and standing still must give the
// never-ending value instead of dividing by 0.
TEST_F(ChoreoRequestLoco, RemainingTicksFollowTheVelocity) {
    struct Case {
        const char* name;
        bool function;
        float velocity;
        int32_t remainingLoop;
        int32_t endLoop;
        int32_t remainingTwo;
    };
    const Case cases[] = {
        {"velocity", false, 0.002f, 4000, 5000, 1000},
        {"function", true, 0.002f, 4000, 5000, 1000},
        {"standing", false, 0.0f, kNever, kNever, kNever},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cIChoreoRequestLoco> request = Make(10.0f, c.function ? 0.0f : c.velocity);
        if (c.function) {
            request->SetVelocityBlendFunction(Velocity(c.velocity, 10000.0f));
        }
        request->AnimUpdate(0);
        request->AnimUpdate(1000);
        EXPECT_EQ(request->RemainingTicks(true), c.remainingLoop);
        EXPECT_EQ(request->EndTicks(true), c.endLoop);
        EXPECT_EQ(request->RemainingTicks(2.0f), c.remainingTwo);
    }
}

// The stop at tick 600 comes before the start at 1000, so there is no walk to bring to an end. The
// request finishes at the tick of the stop, drops both blend functions and its extra loops, and
// keeps a weight of 0.001 instead of 0.
TEST_F(ChoreoRequestLoco, StoppingBeforeTheStartAbortsAtOnce) {
    cKJAutoRefCount<cIChoreoRequestLoco> request = Make(10.0f, 0.002f, 1.0f, 5);
    request->SetStartTicks(1000);
    request->SetWeightBlendFunction(Ramp(kBlendDataWeight, 1.0f, 2000.0f));
    request->SetVelocityBlendFunction(Velocity(0.002f, 2000.0f));
    request->AnimUpdate(500);
    request->StopLocomotion(600, true, false);
    EXPECT_EQ(request->Status(), cIChoreoRequest::kStatusFinished);
    EXPECT_TRUE(request->IsAborted());
    EXPECT_FLOAT_EQ(request->Weight(), 0.001f);
    EXPECT_EQ(request->WeightBlendFunction(), nullptr);
    EXPECT_EQ(request->VelocityBlendFunction(), nullptr);
    EXPECT_EQ(request->NumLoops(), 1u);
    EXPECT_EQ(request->ActualEndTicks(), 600);
}

// The update jumps from 0 to 950 and passes the fade start at 900, so the position at 900 has to
// be worked back from the current one. At constant velocity that is 1.9 - 50 * 0.002 = 1.8. With a
// velocity function the integral from 900 to 950 is subtracted instead.
TEST_F(ChoreoRequestLoco, FadeOutBeginsWhereTheWalkWasWhenTheWeightFellAway) {
    for (bool function : {false, true}) {
        SCOPED_TRACE(function);
        cKJAutoRefCount<cIChoreoRequestLoco> request = Make(10.0f, 0.002f, 1.0f, 2);
        if (function) {
            request->SetVelocityBlendFunction(Ramp(kBlendDataVelocity, 0.002f, 2000.0f));
        }
        cKJAutoRefCount<cIBlendFunction2> weight = Ramp(kBlendDataWeight, 1.0f, 1000.0f);
        request->SetWeightBlendFunction(weight);
        request->AnimUpdate(0);
        request->AnimUpdate(950);
        ASSERT_EQ(request->ActualFadeOutStart(), 900);
        const float progress =
            function ? request->VelocityBlendFunction()->Integral(900.0f, 950.0f) : 50.0f * 0.002f;
        EXPECT_NEAR(request->ActualFadeOutDataSourceParam(), request->CurrentDataSourceParam() - progress,
                    1e-5f);
        EXPECT_EQ(request->Status(), cIChoreoRequest::kStatusFading);
    }
}

// The block is 8 bytes of tag and version followed by the 188 bytes of the base request, whose own
// tag is therefore the third word. A change to either size or to the order breaks the reading of
// stored data.
TEST_F(ChoreoRequestLoco, TheStreamIsTagVersionAndTheBaseBlock) {
    cKJAutoRefCount<cIChoreoRequestLoco> request = Make(10.0f, 0.002f, 0.5f, 3);
    request->SetStartTicks(250);
    cKJAutoRefCount<cKJSerializableStream> out = runtimetest::NewStream();
    ASSERT_TRUE(request->SaveToStream(*out->AsIVXOStream()));
    const std::vector<uint8_t> bytes = runtimetest::Bytes(*out);
    ASSERT_EQ(bytes.size(), 8u + 188u);

    cKJAutoRefCount<cKJSerializableStream> in = runtimetest::Reader(bytes);
    uint32_t words[3] = {};
    for (uint32_t& word : words) {
        ASSERT_TRUE(in->AsIVXIStream()->GetUint32(word));
    }
    EXPECT_EQ(words[0], 0x9C1D008Cu);
    EXPECT_EQ(words[1], 1u);
    EXPECT_EQ(words[2], cChoreoRequest::kStreamTag);

    cKJAutoRefCount<cIChoreoRequestLoco> loaded;
    ASSERT_TRUE(VXCOM()->GetClassObject(cChoreoRequestLoco::kCLSID, cIChoreoRequestLoco::kIID,
                                        loaded.AsPPVoidParam()));
    // The temporary reader lives until the end of this full expression, which is long enough for
    // the load but not for keeping the stream pointer.
    ASSERT_TRUE(loaded->LoadFromStream(*runtimetest::Reader(bytes)->AsIVXIStream()));
    EXPECT_EQ(loaded->StartTicks(), 250);
    EXPECT_EQ(loaded->Speed(), 0.5f);
    EXPECT_EQ(loaded->NumLoops(), 3u);
    // The locomotion fields are not stored.
    EXPECT_EQ(loaded->Path(), nullptr);
    EXPECT_EQ(loaded->VelocityMPT(), 0.0f);
    // A block cut short is refused.
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + 100);
    EXPECT_FALSE(loaded->LoadFromStream(*runtimetest::Reader(cut)->AsIVXIStream()));
}

} // namespace

namespace {

// Collects the direct children in sibling order. The pointers are plain ones that hold no
// reference, so they are valid only while the nodes live.
std::vector<nVXSceneGraph::cICompositionTreeNode*> ChildrenOf(nVXSceneGraph::cICompositionTreeNode* parent) {
    std::vector<nVXSceneGraph::cICompositionTreeNode*> children;
    for (nVXSceneGraph::cICompositionTreeNode* child = parent->FirstChild(); child != nullptr;
         child = child->NextSibling()) {
        children.push_back(child);
    }
    return children;
}

// Setting a displayed path takes the previously displayed node out of its parent, while the new
// node is left where it is. The caller is the one who puts nodes into the scene.
TEST_F(ChoreoRequestLoco, ADisplayedPathIsTakenOutOfItsSceneWhenReplaced) {
    cKJAutoRefCount<cIChoreoRequestLoco> request = Make(10.0f, 0.01f);
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> scene(new nVXSceneGraph::cTransformNode());
    cKJAutoRefCount<nVXSceneGraph::cShapeRefNode> first(new nVXSceneGraph::cShapeRefNode());
    cKJAutoRefCount<nVXSceneGraph::cShapeRefNode> second(new nVXSceneGraph::cShapeRefNode());
    scene->AddChild(first);
    scene->AddChild(second);

    request->SetDisplayedPath(first);
    EXPECT_EQ(request->DisplayedPath(), static_cast<nVXSceneGraph::cIShapeRefNode*>(first));
    EXPECT_EQ(ChildrenOf(scene).size(), 2u) << "showing a path leaves it where it is";
    request->SetDisplayedPath(second);
    EXPECT_EQ(ChildrenOf(scene), (std::vector<nVXSceneGraph::cICompositionTreeNode*>{second}));
    EXPECT_EQ(first->Parent(), nullptr);
    // The same node again leaves the scene too, and stays the request's.
    request->SetDisplayedPath(second);
    EXPECT_TRUE(ChildrenOf(scene).empty());
    EXPECT_EQ(request->DisplayedPath(), static_cast<nVXSceneGraph::cIShapeRefNode*>(second));
    request->SetDisplayedPath(nullptr);
    EXPECT_EQ(request->DisplayedPath(), nullptr);
    // The scene dropped its reference when the node was removed, so the single one left is the
    // local variable's.
    EXPECT_EQ(vx::testing::CurrentRefs(
                  static_cast<cIVXUnknown*>(static_cast<nVXSceneGraph::cIShapeRefNode*>(second))),
              1u)
        << "the request let the node go";
}

} // namespace
