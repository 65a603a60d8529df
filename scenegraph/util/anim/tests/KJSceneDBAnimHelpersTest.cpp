/*
 * Checks the makers of weight and velocity blend functions, the setup of animation requests and
 * the joint-limit clamp against values worked out by hand. The blend tests share one pattern: a
 * maker fills a raw pointer and reports whether the requested ramps fitted, Adopt takes over the
 * reference, and the function is then asked for its ramps and duration. A false result still comes
 * with a usable function whose ramps or layout were adjusted, so the tests check the flag and the
 * pointer separately. Times are in milliseconds unless a parameter is in seconds, and velocities
 * go in per second but are kept per tick.
 */
#include "scenegraph/util/anim/KJSceneDBAnimHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimTarget.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/tests/AnimResourceTestSupport.h"
#include "anim/runtime/tests/RuntimeTestSupport.h"
#include "numerics/VXCompGeomTransform.h"
#include "scenegraph/core/VXSGTransformNodeT.h"

namespace {

using namespace nKJSceneDBAnim;
using nVXSceneDBAnim::cIBlendFunction2;
using nVXSceneDBAnim::cIChoreoRequestAnim;
using nVXSceneDBAnim::kBlendTypeCentered;
using nVXSceneDBAnim::kBlendTypeInside;
using nVXSceneDBAnim::kBlendTypeOutside;
using nVXSceneDBAnim::tBlendType;

class AnimHelpers : public runtimetest::RuntimeFixture {
protected:
    // Takes the reference a creator hands out.
    static cKJAutoRefCount<cIBlendFunction2> Adopt(cIBlendFunction2* function) {
        // The holder takes its own reference before the creator's is given back. In the other
        // order the count could reach zero and the function would be gone before it is held.
        cKJAutoRefCount<cIBlendFunction2> held(function);
        if (function != nullptr) {
            function->Release();
        }
        return held;
    }
};

// The expected playing time is (loops − 1 + end − start) × resource ticks / |speed|. Three loops
// from the middle give (3 − 1 + 1 − 0.5) × 1000 = 2500 ticks. A resource of no length counts one
// tick per loop instead, so three loops ending at portion 0 last 2 ticks.
TEST_F(AnimHelpers, WeightBlendsShrinkToTheAnimationsPlayingTime) {
    struct Case {
        const char* name;
        float resourceTicks;
        float speed;
        uint32_t loops;
        float start;
        float end;
        tBlendType type;
        float blendIn;
        float blendOut;
        float duration;
        float fittedIn;
        float fittedOut;
        bool fits;
    };
    // Ramps that are too long are scaled to the playing time and then by 0.9999, which keeps their
    // sum just below it: 400 + 400 in 500 ticks gives 400 × 500 / 800 × 0.9999 = 249.975. A ramp
    // shorter than one tick becomes 0, even where the pair fits, as with 0.5 and 1.5 in 2 ticks.
    const Case cases[] = {
        {"endless", 1000.0f, 1.0f, kEndlessLoops, 0.0f, 1.0f, kBlendTypeInside, 400.0f, 400.0f, kEndlessTicks,
         400.0f, 400.0f, true},
        {"twice as fast", 1000.0f, 2.0f, 1, 0.0f, 1.0f, kBlendTypeInside, 400.0f, 400.0f, 500.0f, 249.975f,
         249.975f, false},
        {"backwards", 1000.0f, -2.0f, 1, 0.0f, 1.0f, kBlendTypeInside, 100.0f, 200.0f, 500.0f, 100.0f, 200.0f,
         true},
        {"three loops from the middle", 1000.0f, 1.0f, 3, 0.5f, 1.0f, kBlendTypeInside, 100.0f, 100.0f, 2500.0f,
         100.0f, 100.0f, true},
        {"centred takes half the sum", 1000.0f, 1.0f, 1, 0.0f, 0.5f, kBlendTypeCentered, 600.0f, 400.0f, 500.0f,
         600.0f, 400.0f, true},
        {"outside never shrinks", 1000.0f, 1.0f, 1, 0.0f, 0.5f, kBlendTypeOutside, 600.0f, 400.0f, 500.0f,
         600.0f, 400.0f, true},
        // Two ticks for two loops of a timeless resource; the shrunk times fall below one tick.
        {"within the small tolerance", 0.0f, 1.0f, 2, 0.0f, 1.0f, kBlendTypeInside, 1.0f, 1.000005f, 2.0f, 0.0f,
         0.0f, true},
        {"a timeless resource counts loops", 0.0f, 1.0f, 3, 0.0f, 0.0f, kBlendTypeInside, 0.5f, 1.5f, 2.0f, 0.0f,
         1.5f, true},
        {"a still animation never ends", 1000.0f, 0.0f, 1, 0.0f, 1.0f, kBlendTypeInside, 400.0f, 400.0f,
         kEndlessTicks, 400.0f, 400.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cIBlendFunction2* raw = nullptr;
        const bool fits = CreateWeightBlendFunction(&raw, Resource(c.resourceTicks), c.speed, c.loops, c.start,
                                                    c.end, c.type, c.blendIn, c.blendOut, 0.0f, 1.0f, 0.0f);
        cKJAutoRefCount<cIBlendFunction2> function = Adopt(raw);
        // Asserted before the flag is looked at, because a function is expected even when the
        // ramps did not fit.
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(fits, c.fits);
        EXPECT_EQ(function->BlendData(), nVXSceneDBAnim::kBlendDataWeight);
        EXPECT_FLOAT_EQ(function->BlendInDurationTicks(), c.fittedIn);
        EXPECT_FLOAT_EQ(function->BlendOutDurationTicks(), c.fittedOut);
        // The centred and outside rows give the playing time in `duration`, but it is not compared
        // for them: those layouts begin before tick 0, as the start ticks in the next test show.
        if (c.type == kBlendTypeInside) {
            EXPECT_FLOAT_EQ(function->DurationTicks(), c.duration);
        }
        EXPECT_FLOAT_EQ(function->TargetValue(), 1.0f);
    }
}

// Here the length comes in seconds or from another function instead of from a resource, and is
// divided by the product of both rates. Rates 2 and 0.5 cancel out and leave 500 ticks, while 2
// and 1 leave 250.
TEST_F(AnimHelpers, TheDurationFormFitsExplicitDurations) {
    struct Case {
        const char* name;
        float seconds;
        bool fromFunction;
        float rate1;
        float rate2;
        uint32_t loops;
        tBlendType type;
        float blendIn;
        float blendOut;
        // Where the function starts: −blend-in for the outside layout, −half of it centred, 0 inside.
        float startTicks;
        float fittedIn;
        bool fits;
    };
    // A centred blend needs half the sum of its ramps. With 600 + 600 that is 600 ticks against
    // 500, so it does not fit; the ramps keep their length and the layout turns to outside,
    // starting at −600 rather than −300. With 400 + 400 it needs 400, fits, and starts at −200.
    const Case cases[] = {
        {"inside shrinks", 0.5f, false, 1.0f, 1.0f, 1, kBlendTypeInside, 400.0f, 400.0f, 0.0f, 249.975f, false},
        {"centred beyond the duration turns outside", 0.5f, false, 1.0f, 1.0f, 1, kBlendTypeCentered, 600.0f,
         600.0f, -600.0f, 600.0f, false},
        {"centred within it stays", 0.5f, false, 2.0f, 0.5f, 1, kBlendTypeCentered, 400.0f, 400.0f, -200.0f,
         400.0f, true},
        {"double rate halves the time", 0.5f, false, 2.0f, 1.0f, 1, kBlendTypeInside, 100.0f, 50.0f, 0.0f, 100.0f,
         true},
        {"beyond a quarter second", 0.5f, false, 2.0f, 1.0f, 1, kBlendTypeInside, 200.0f, 100.0f, 0.0f,
         200.0f * 250.0f / 300.0f * 0.9999f, false},
        {"the other function's duration", 0.5f, true, 1.0f, 1.0f, 1, kBlendTypeInside, 400.0f, 400.0f, 0.0f,
         400.0f, true},
        {"no duration is endless", 0.0f, false, 1.0f, 1.0f, 1, kBlendTypeInside, 400.0f, 400.0f, 0.0f, 400.0f,
         true},
        {"a rate of 0 is endless", 0.5f, false, 0.0f, 1.0f, 1, kBlendTypeInside, 400.0f, 400.0f, 0.0f, 400.0f,
         true},
        {"fractions are kept", 0.5f, false, 1.0f, 1.0f, 1, kBlendTypeInside, 0.5f, 0.25f, 0.0f, 0.5f, true},
    };
    // Lasts 10000 ticks, far more than the 500 in the table. Ramps of 400 + 400 fit only if this
    // duration is the one used, so the row that passes it shows that it takes precedence over the
    // seconds.
    cIBlendFunction2* longRaw = nullptr;
    CreateWeightBlendFunction(&longRaw, Resource(10000.0f), 1.0f, 1, 0.0f, 1.0f, kBlendTypeInside, 0.0f, 0.0f,
                              0.0f, 1.0f, 0.0f);
    cKJAutoRefCount<cIBlendFunction2> longFunction = Adopt(longRaw);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cIBlendFunction2* raw = nullptr;
        const bool fits = CreateWeightBlendFunction(&raw, c.seconds, c.fromFunction ? longFunction : nullptr,
                                                    c.rate1, c.rate2, c.loops, 0.0f, 1.0f, c.type, c.blendIn,
                                                    c.blendOut, 0.0f, 1.0f, 0.0f);
        cKJAutoRefCount<cIBlendFunction2> function = Adopt(raw);
        ASSERT_NE(function, nullptr);
        EXPECT_EQ(fits, c.fits);
        EXPECT_FLOAT_EQ(function->StartTicks(), c.startTicks);
        EXPECT_FLOAT_EQ(function->BlendInDurationTicks(), c.fittedIn);
    }
    cIBlendFunction2* raw = nullptr;
    CreateWeightBlendFunction(&raw, 0.5f, nullptr, 2.0f, 1.0f, 3, 0.0f, 1.0f, kBlendTypeInside, 0.0f, 0.0f, 0.0f,
                              1.0f, 0.0f);
    // Adopt's temporary holder lives to the end of the full expression, so the function is still
    // there when its duration is read, and `raw` is free for the next call.
    EXPECT_FLOAT_EQ(Adopt(raw)->DurationTicks(), 750.0f) << "three half-second loops at twice the rate";
    // Endless loops win even over the 10000 ticks of the function passed in.
    CreateWeightBlendFunction(&raw, 0.5f, longFunction, 1.0f, 1.0f, kEndlessLoops, 0.0f, 1.0f, kBlendTypeInside,
                              0.0f, 0.0f, 0.0f, 1.0f, 0.0f);
    EXPECT_FLOAT_EQ(Adopt(raw)->DurationTicks(), kEndlessTicks);
}

// The cruising time is what remains after the ramps: distance minus ramp areas plus a margin of
// 0.01 m, divided by the cruising speed. The whole therefore covers slightly more than the
// distance asked for.
TEST_F(AnimHelpers, VelocityBlendsCoverTheDistance) {
    cIBlendFunction2* raw = nullptr;
    // Two metres per second after a one-second ramp from standing, and a one-second ramp back down.
    EXPECT_TRUE(CreateVelocityBlendFunction(&raw, 10.0f, 1, 0.0f, 1.0f, 1.0f, 1000.0f, 1000.0f, 0.0f, 2.0f, 0.0f,
                                            false, 0.0f, 0.0f, 0.0f, 0.0f));
    cKJAutoRefCount<cIBlendFunction2> function = Adopt(raw);
    ASSERT_NE(function, nullptr);
    EXPECT_EQ(function->BlendData(), nVXSceneDBAnim::kBlendDataVelocity);
    // 2 m/s is 0.002 m per tick of one millisecond.
    EXPECT_FLOAT_EQ(function->TargetValue(), 0.002f);
    EXPECT_FLOAT_EQ(function->BlendInDurationTicks(), 1000.0f);
    // The ramps cover 1 m each; the 8.01 m between take 4005 ticks.
    EXPECT_NEAR(function->DurationTicks(), 6005.0f, 0.01f);
    // The area under the velocity curve is the distance travelled: 10 m and the margin.
    EXPECT_NEAR(function->Integral(0.0f, function->DurationTicks()), 10.01f, 0.001f);

    // Half the time scale stretches the ramps and the whole.
    EXPECT_TRUE(CreateVelocityBlendFunction(&raw, 10.0f, 1, 0.0f, 1.0f, -0.5f, 1000.0f, 1000.0f, 0.0f, 2.0f, 0.0f,
                                            false, 0.0f, 0.0f, 0.0f, 0.0f));
    // Assigning drops the previous function. The time scale counts by its size, so −0.5 acts as
    // one half: ramps of 2000 ticks, and 6005 × 2 = 12010 in all.
    function = Adopt(raw);
    EXPECT_FLOAT_EQ(function->BlendInDurationTicks(), 2000.0f);
    EXPECT_NEAR(function->DurationTicks(), 12010.0f, 0.02f);

    // One metre cannot hold both ramps: they shrink by √½, the cruising speed by a further 0.98.
    EXPECT_FALSE(CreateVelocityBlendFunction(&raw, 1.0f, 1, 0.0f, 1.0f, 1.0f, 1000.0f, 1000.0f, 0.0f, 2.0f, 0.0f,
                                             false, 0.0f, 0.0f, 0.0f, 0.0f));
    function = Adopt(raw);
    // The two ramps would cover 2 m where 1 m is available. Shortening the ramps and lowering the
    // speed by the same factor s scales the area by s², so s² = 1 / 2.
    const auto s = static_cast<float>(std::sqrt(0.5));
    EXPECT_FLOAT_EQ(function->BlendInDurationTicks(), 1000.0f * s);
    // 0.002 × 0.7071 × 0.98 is about 0.001386 m per tick.
    EXPECT_FLOAT_EQ(function->TargetValue(), 0.002f * s * 0.98f);
}

// Besides the start and finish stretches at constant speed there are two separate transitions to
// and from cruising, each passed with its own duration.
TEST_F(AnimHelpers, FiveSegmentVelocitiesAddTheirRampAreas) {
    cIBlendFunction2* raw = nullptr;
    // Start at 1 m/s for 500 ticks, ramp to cruise over 1000, cruise at 2, ramp down over 1000, finish at
    // 1 m/s for 500: 0.5 + 1.5 + 1.5 + 0.5 = 4 m of the 10 in segments.
    EXPECT_TRUE(CreateVelocityBlendFunction(&raw, 10.0f, 1, 0.0f, 1.0f, 1.0f, 500.0f, 500.0f, 1.0f, 2.0f, 1.0f,
                                            true, 1000.0f, 1000.0f, 1.0f, 1.0f));
    cKJAutoRefCount<cIBlendFunction2> function = Adopt(raw);
    ASSERT_NE(function, nullptr);
    EXPECT_FLOAT_EQ(function->RampedStartDurationTicks(), 1000.0f);
    EXPECT_FLOAT_EQ(function->MidEndTransitionDuration(), 1000.0f);
    // (10 − 4 + 0.01) / 0.002 = 3005 ticks of cruising.
    EXPECT_NEAR(function->DurationTicks(), 6005.0f, 0.01f);
}

// Each row takes away one thing the duration is computed from. The result has to be the endless
// duration, not a division by zero or a negative time.
TEST_F(AnimHelpers, VelocitiesThatCannotCoverTheDistanceNeverEnd) {
    struct Case {
        const char* name;
        float distance;
        uint32_t loops;
        float timeScale;
        float cruise;
    };
    for (const Case& c : {Case{"endless loops", 10.0f, kEndlessLoops, 1.0f, 2.0f},
                          Case{"no distance", 0.0f, 1, 1.0f, 2.0f}, Case{"time stands still", 10.0f, 1, 0.0f, 2.0f},
                          Case{"no cruising speed", 10.0f, 1, 1.0f, 0.0f}}) {
        SCOPED_TRACE(c.name);
        cIBlendFunction2* raw = nullptr;
        CreateVelocityBlendFunction(&raw, c.distance, c.loops, 0.0f, 1.0f, c.timeScale, 1000.0f, 1000.0f, 0.0f,
                                    c.cruise, 0.0f, false, 0.0f, 0.0f, 0.0f, 0.0f);
        cKJAutoRefCount<cIBlendFunction2> function = Adopt(raw);
        ASSERT_NE(function, nullptr);
        EXPECT_FLOAT_EQ(function->DurationTicks(), kEndlessTicks);
        // Ramps are stretched by the inverse of the time scale, so a scale of 0 used as a plain
        // divisor would make them infinite.
        EXPECT_TRUE(std::isfinite(function->BlendInDurationTicks()));
    }
}

// Nearly all parameters get a value of their own, so a field that is dropped or swapped with
// another shows up. The first request runs backwards at a known time, the second forwards at an
// unknown one.
TEST_F(AnimHelpers, AnimationRequestsAreSetUpFromTheirParameters) {
    cKJAutoRefCount<nVXSceneDBAnim::cIAnimResource> anim = Resource(1000.0f);
    cIBlendFunction2* rawWeight = nullptr;
    CreateWeightBlendFunction(&rawWeight, anim, 1.0f, 1, 0.0f, 1.0f, kBlendTypeInside, 400.0f, 100.0f, 0.0f, 1.0f,
                              0.0f);
    cKJAutoRefCount<cIBlendFunction2> weight = Adopt(rawWeight);
    cKJAutoRefCount<nVXSceneGraph::cTransformNode> other(new nVXSceneGraph::cTransformNode());
    nVXCompGeom::cOrthogonalTransform offset;
    offset.Translation() = nVXNumerics::cVector3f(1.0f, 2.0f, 3.0f);

    cAnimRequestParams params;
    params.otherObject = other;
    params.otherObjectOffset = &offset;
    params.anim = anim;
    // 200 ticks after the start. With the current time known, the weight is read from the blend
    // function and replaces the 0.9 given above.
    params.currentTicks = 300;
    params.startTicks = 100;
    params.startPortion = 0.25f;
    params.endPortion = 0.75f;
    params.priority = 7;
    params.weight = 0.9f;
    params.weightBlendFunction = weight;
    params.mirrored = true;
    params.loops = 2;
    params.speed = -1.0f;
    params.headingOffset = 0.5f;
    params.externalRequest = true;
    cIChoreoRequestAnim* raw = nullptr;
    ASSERT_TRUE(CreateChoreoAnimRequest(&raw, nullptr, params));
    cKJAutoRefCount<cIChoreoRequestAnim> request(raw);
    // Gives back the creator's reference now that `request` holds its own.
    raw->Release();

    // 200 ticks into a 400-tick blend-in from 0 to 1.
    EXPECT_FLOAT_EQ(request->Weight(), 0.5f);
    ASSERT_EQ(request->NumOtherObjects(), 1u);
    EXPECT_EQ(request->OtherObject(0), static_cast<nVXSceneGraph::cITransformNode*>(other));
    // Checking the y component of 2 shows that the offset was taken along with the other object.
    EXPECT_EQ(request->OffsetTransform(0).Translation()[1], 2.0f);
    EXPECT_EQ(request->AnimResource(), anim.operator->());
    EXPECT_EQ(request->StartTicks(), 100);
    EXPECT_FLOAT_EQ(request->EndPortionCompleted(), 0.75f);
    EXPECT_EQ(request->Priority(), 7u);
    EXPECT_EQ(request->WeightBlendFunction(), weight.operator->());
    EXPECT_TRUE(request->IsMirrored());
    EXPECT_EQ(request->NumLoops(), 2u);
    EXPECT_FLOAT_EQ(request->Speed(), -1.0f);
    EXPECT_FLOAT_EQ(request->HeadingOffset(), 0.5f);
    EXPECT_TRUE(request->IsExternalRequest());
    // Negative speed starts at the end portion, 0.75 × 1000 ticks. The position is still that of
    // the start although 200 ticks have passed: creating a request does not advance it.
    EXPECT_FLOAT_EQ(request->CurrentDataSourceParam(), 750.0f) << "played backwards from three quarters";

    params.currentTicks = kUnknownTicks;
    params.speed = 1.0f;
    // The offset stays set in the parameters; without an object to go with it, no entry is made.
    params.otherObject = nullptr;
    ASSERT_TRUE(CreateChoreoAnimRequest(&raw, nullptr, params));
    // Replaces the first request, whose last reference held here goes with the assignment.
    request = raw;
    raw->Release();
    EXPECT_FLOAT_EQ(request->Weight(), 0.9f) << "unknown current ticks keep the given weight";
    // Forward play starts at the start portion, 0.25 × 1000.
    EXPECT_FLOAT_EQ(request->CurrentDataSourceParam(), 250.0f);
    EXPECT_EQ(request->NumOtherObjects(), 0u);
}

// Both resources have one target with one keyed channel of the same type and differ in the
// channel's name. The name is thus what decides whether the given transform is taken over.
TEST_F(AnimHelpers, TheObjectTransformIsSetOnlyForAnimationsThatMoveTheObject) {
    nVXCompGeom::cOrthogonalTransform placed;
    placed.Translation() = nVXNumerics::cVector3f(4.0f, 0.0f, 0.0f);
    // Returns the x translation the new request ended up with: 4 if `placed` was taken over, 0 if
    // the request kept its own transform.
    auto transformOf = [&](nVXSceneDBAnim::cIAnimResource* anim) {
        cAnimRequestParams params;
        params.anim = anim;
        params.objectTransform = &placed;
        cIChoreoRequestAnim* raw = nullptr;
        EXPECT_TRUE(CreateChoreoAnimRequest(&raw, nullptr, params));
        cKJAutoRefCount<cIChoreoRequestAnim> request(raw);
        raw->Release();
        return request->ObjectTransform().Translation()[0];
    };
    cKJAutoRefCount<nVXSceneDBAnim::cAnimResource> still(new nVXSceneDBAnim::cAnimResource());
    cKJAutoRefCount<nVXSceneDBAnim::cAnimTarget> body = animtest::Target(1);
    body->AddSharedChannel(animtest::KeyedChannel(nVXSceneDBAnim::cChannelTypeXYZ::GetChannelType(), "spine",
                                                  0xFB5B3383));
    still->AddAnimTarget(body);
    EXPECT_EQ(transformOf(still), 0.0f) << "no object-motion channel";

    cKJAutoRefCount<nVXSceneDBAnim::cAnimResource> moving(new nVXSceneDBAnim::cAnimResource());
    cKJAutoRefCount<nVXSceneDBAnim::cAnimTarget> root = animtest::Target(1);
    root->AddSharedChannel(animtest::KeyedChannel(nVXSceneDBAnim::cChannelTypeXYZ::GetChannelType(),
                                                  "ROOT_TRANS", 0xFB5B3383));
    moving->AddAnimTarget(root);
    EXPECT_EQ(transformOf(moving), 4.0f);
}

// The rows show the range of each axis: x from −0.89011788 to 0.62831855, which is not symmetric,
// y within ±1.2217305 and z within ±0.6981317. The last row lies exactly on three limits and must
// not count as clamped.
TEST_F(AnimHelpers, JointLimitsClampEachAxis) {
    struct Case {
        nVXNumerics::cVector3f in;
        nVXNumerics::cVector3f out;
        bool clamped;
    };
    const float nan = std::numeric_limits<float>::quiet_NaN();
    for (const Case& c : {Case{{1.0f, 0.0f, 0.0f}, {0.62831855f, 0.0f, 0.0f}, true},
                          Case{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}, false},
                          Case{{-1.0f, -2.0f, 2.0f}, {-0.89011788f, -1.2217305f, 0.6981317f}, true},
                          Case{{0.62831855f, 1.2217305f, -0.6981317f}, {0.62831855f, 1.2217305f, -0.6981317f}, false}}) {
        SCOPED_TRACE(c.in[0]);
        nVXNumerics::cVector3f out;
        EXPECT_EQ(ClampToJointLimits(c.in, &out), c.clamped);
        for (int axis = 0; axis < 3; ++axis) {
            // Compared exactly, since a clamped angle is the limit itself and any other angle is
            // passed through unchanged.
            EXPECT_EQ(out[axis], c.out[axis]);
        }
    }
    nVXNumerics::cVector3f out;
    // The result is true because of y, where 5 is cut to its limit. NaN compares false with both
    // limits, and it must not keep the remaining axes from being clamped.
    EXPECT_TRUE(ClampToJointLimits(nVXNumerics::cVector3f(nan, 5.0f, 0.0f), &out));
    EXPECT_TRUE(std::isnan(out[0])) << "a NaN angle is left as it is";
    EXPECT_EQ(out[1], 1.2217305f);
}

} // namespace
