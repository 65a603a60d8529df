/*
 * Checks the life of an animation request: how AnimUpdate turns ticks into a position in the
 * resource, counts loops, applies the weight function and decides when the request fades, ends and
 * expires. Requests are made by class id, set up by a helper and then driven by increasing ticks,
 * since position and status result from the steps between updates. Saved bytes double as a
 * snapshot of the stored state, which lets several tests prove that nothing changed. Tables of
 * cases hold the arithmetic for loops, remaining ticks and expiry.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "anim/runtime/VXBlendFunction.h"
#include "anim/runtime/VXChoreoRequestAnim.h"
#include "anim/runtime/tests/RuntimeTestSupport.h"
#include "framework/VXCOM.h"

namespace {

using namespace nVXSceneDBAnim;
using runtimetest::RuntimeFixture;

// Marks start and current ticks that have no value yet. It is a marker and not a time, so
// arithmetic such as a time adjustment must leave it alone.
constexpr int32_t kUnset = cIChoreoRequest::kUnsetTicks;
// Stands for an end or a fade that has not been fixed, and is also the answer when a remaining
// time is unlimited or too large for a tick count.
constexpr int32_t kNever = cIChoreoRequest::kNeverEndingTicks;

// Holds the helpers that build, drive and save a request. Tests that look at untouched defaults
// create their request directly, because Make sets start, speed and loops.
class ChoreoRequestAnim : public RuntimeFixture {
protected:
    // A request created by class id, playing a resource of `duration` ticks (none for 0) from tick 0.
    cKJAutoRefCount<cIChoreoRequestAnim> Make(float duration, float speed = 1.0f, uint32_t loops = 1) {
        cKJAutoRefCount<cIChoreoRequestAnim> request;
        // EXPECT is used since ASSERT returns without a value and so cannot stand in a function
        // that returns the request.
        EXPECT_TRUE(VXCOM()->GetClassObject(cChoreoRequestAnim::kCLSID, cIChoreoRequestAnim::kIID,
                                            request.AsPPVoidParam()));
        if (duration > 0.0f) {
            request->SetAnimResource(Resource(duration));
        }
        request->SetStartTicks(0);
        request->SetSpeed(speed);
        request->SetNumLoops(loops);
        return request;
    }

    // Gives a weight that climbs from 0 to 1 over the first 100 ticks and falls back to 0 over the
    // 100 ticks before 1000. So tick 50 gives 0.5, the fade-out starts at 1000 - 100 = 900, and
    // tick 950 gives 0.5 again.
    static cKJAutoRefCount<cIBlendFunction2> WeightFunction() {
        cKJAutoRefCount<cIBlendFunction2> function(new cBlendFunction2());
        function->Init(kBlendDataWeight, kBlendTypeInside, 0.0f, 1.0f, 0.0f, 100.0f, 100.0f, 1000.0f, false,
                       0.0f, 0.0f, 0.0f, 0.0f);
        return function;
    }

    // Updates at from and then at each step up to and including to. A last tick that the step does
    // not hit exactly is not played, and step must be positive for the loop to end. Play(request,
    // 0, 920, 920) makes two updates, at 0 and at 920.
    static void Play(cIChoreoRequest& request, int32_t from, int32_t to, int32_t step) {
        for (int32_t ticks = from; ticks <= to; ticks += step) {
            request.AnimUpdate(ticks);
        }
    }

    // Comparing two results compares every stored field at once, including those without a check
    // of their own.
    static std::vector<uint8_t> Save(const cIChoreoRequest& request) {
        cKJAutoRefCount<cKJSerializableStream> out = runtimetest::NewStream();
        EXPECT_TRUE(request.SaveToStream(*out->AsIVXOStream()));
        return runtimetest::Bytes(*out);
    }
};

// Pins the defaults of a request that has had no setter called and no update, so that changed
// initial values are noticed.
TEST_F(ChoreoRequestAnim, ANewRequestStartsUnsetAndSavesItsBlock) {
    cKJAutoRefCount<cIChoreoRequestAnim> request;
    ASSERT_TRUE(VXCOM()->GetClassObject(cChoreoRequestAnim::kCLSID, cIChoreoRequestAnim::kIID,
                                        request.AsPPVoidParam()));
    EXPECT_EQ(request->ChoreoType(), cIChoreoRequest::kChoreoTypeAnim);
    EXPECT_EQ(request->Status(), cIChoreoRequest::kStatusWaiting);
    EXPECT_EQ(request->StartTicks(), kUnset);
    EXPECT_EQ(request->CurrentTicks(), kUnset);
    EXPECT_EQ(request->ActualEndTicks(), kNever);
    EXPECT_EQ(request->ActualFadeOutStart(), kNever);
    EXPECT_EQ(request->ActualFadeOutDataSourceParam(), kForeverTicks);
    EXPECT_EQ(request->ExpirationRule(), cIChoreoRequest::kExpireWhenFadedOutAtEnd);
    EXPECT_EQ(request->NumLoops(), 1u);
    EXPECT_FALSE(request->IsLooping());
    EXPECT_EQ(request->Weight(), 1.0f);
    EXPECT_EQ(request->EndPortionCompleted(), 1.0f);
    EXPECT_TRUE(request->IsExternalRequest());
    EXPECT_EQ(request->ObjectTransform().Rotation()[3], 1.0f);
    // Without start ticks there is nothing to count from, so the remaining time is unlimited.
    EXPECT_EQ(request->RemainingTicks(true), kNever);

    const std::vector<uint8_t> bytes = Save(*request);
    ASSERT_EQ(bytes.size(), 196u);
    const std::vector<uint8_t> head = {0xB6, 0x69, 0xDE, 0xC9, 0x01, 0x00, 0x00, 0x00,
                                       0xDB, 0x30, 0xFF, 0x3A, 0x07, 0x00, 0x00, 0x00};
    // The expected bytes are written out because a round trip through the same save and load code
    // would not notice a changed header or byte order.
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 16), head);
}

// Gives the stored fields values that differ from the defaults, so a field that is skipped or
// swapped while loading shows up. The request is also played into its fade, to cover the state
// that updates produce.
TEST_F(ChoreoRequestAnim, ALoadedCopyKeepsTheStoredFields) {
    cKJAutoRefCount<cIChoreoRequestAnim> request = Make(1000.0f, 2.0f, 3);
    request->SetWeightBlendFunction(WeightFunction());
    request->SetPriority(6);
    request->SetMirrored(true);
    request->SetHeadingOffset(0.75f);
    request->SetEndPortionCompleted(0.8f);
    request->SetExpirationRule(cIChoreoRequest::kExpireAtEnd);
    nVXCompGeom::cOrthogonalTransform object;
    object.Translation() = nVXNumerics::cVector3f(1.0f, 2.0f, 3.0f);
    // Both rotations stay unit quaternions, here 0.36 + 0.64 = 1. Each of the three transforms
    // differs from identity in components of its own, so a mix-up between them would be seen.
    object.Rotation()[0] = 0.6f;
    object.Rotation()[3] = 0.8f;
    nVXCompGeom::cOrthogonalTransform trans;
    trans.Translation()[1] = -4.0f;
    nVXCompGeom::cOrthogonalTransform rot;
    rot.Rotation()[2] = 1.0f;
    rot.Rotation()[3] = 0.0f;
    request->SetObjectTransform(object, nullptr);
    request->SetRootTransDeltaTransform(trans);
    request->SetRootRotDeltaTransform(rot);
    // At speed 2, tick 960 is 1920 into the resource, which means one wrap and position 920. The
    // fade still starts at tick 900, so the weight function runs on elapsed ticks and not on the
    // position.
    Play(*request, 0, 960, 60);

    const std::vector<uint8_t> bytes = Save(*request);
    cKJAutoRefCount<cIChoreoRequestAnim> copy;
    ASSERT_TRUE(
        VXCOM()->GetClassObject(cChoreoRequestAnim::kCLSID, cIChoreoRequestAnim::kIID, copy.AsPPVoidParam()));
    ASSERT_TRUE(copy->LoadFromStream(*runtimetest::Reader(bytes)->AsIVXIStream()));
    // Equal bytes show that nothing stored was lost. The getters are checked as well, because they
    // prove that each value landed in the right field.
    EXPECT_EQ(Save(*copy), bytes);
    EXPECT_EQ(copy->Status(), cIChoreoRequest::kStatusFading);
    EXPECT_EQ(copy->StartTicks(), 0);
    EXPECT_EQ(copy->CurrentTicks(), 960);
    EXPECT_EQ(copy->ActualFadeOutStart(), 900);
    EXPECT_EQ(copy->ActualFadeOutDataSourceParam(), request->ActualFadeOutDataSourceParam());
    EXPECT_FLOAT_EQ(copy->Weight(), request->Weight());
    EXPECT_EQ(copy->PortionCompleted(), request->PortionCompleted());
    EXPECT_EQ(copy->CurrentDataSourceParam(), request->CurrentDataSourceParam());
    EXPECT_EQ(copy->NumLoops(), request->NumLoops());
    EXPECT_EQ(copy->Speed(), 2.0f);
    EXPECT_EQ(copy->Priority(), 6u);
    EXPECT_TRUE(copy->IsMirrored());
    EXPECT_EQ(copy->ExpirationRule(), cIChoreoRequest::kExpireAtEnd);
    ASSERT_NE(copy->WeightBlendFunction(), nullptr);
    EXPECT_EQ(copy->WeightBlendFunction()->NumBlendIntervals(), 3u);
    EXPECT_EQ(copy->ObjectTransform().Translation()[2], 3.0f);
    EXPECT_EQ(copy->ObjectTransform().Rotation()[0], 0.6f);
    EXPECT_EQ(copy->RootTransDeltaTransform().Translation()[1], -4.0f);
    EXPECT_EQ(copy->RootRotDeltaTransform().Rotation()[2], 1.0f);
    // The resource and the parent node are not stored.
    EXPECT_EQ(copy->AnimResource(), nullptr);
}

// Loading is all or nothing: a block that ends early is refused, and the request must keep every
// earlier value instead of a mix of old and new.
TEST_F(ChoreoRequestAnim, AShortBlockLeavesTheRequestUnchanged) {
    cKJAutoRefCount<cIChoreoRequestAnim> request = Make(1000.0f, 1.0f, 2);
    request->SetWeightBlendFunction(WeightFunction());
    Play(*request, 0, 300, 100);
    const std::vector<uint8_t> bytes = Save(*request);
    // A weight function adds 68 bytes to the 196 of a bare request, 264 in all. The longest cut
    // below is 263 bytes, so one missing byte is enough for a refusal.
    ASSERT_EQ(bytes.size(), 196u + 68u);
    for (size_t length :
         {size_t{0}, size_t{6}, size_t{40}, size_t{56}, size_t{90}, size_t{150}, bytes.size() - 1}) {
        SCOPED_TRACE(length);
        // The target differs from the saved request in duration, direction, loops and weight, so
        // even a partly applied load would alter its bytes.
        cKJAutoRefCount<cIChoreoRequestAnim> target = Make(500.0f, -1.0f, 1);
        target->SetWeight(0.25f);
        const std::vector<uint8_t> before = Save(*target);
        const std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(length));
        EXPECT_FALSE(target->LoadFromStream(*runtimetest::Reader(cut)->AsIVXIStream()));
        EXPECT_EQ(Save(*target), before);
        // The source had a weight function and the target had none, so one appearing here would be
        // a leftover of the failed load.
        EXPECT_EQ(target->WeightBlendFunction(), nullptr);
    }
}

TEST_F(ChoreoRequestAnim, LoopsWrapThePositionAndCountDown) {
    // One row sets up a request, plays it to lastTicks and states the result. The position is
    // given twice: param is the place in the resource, portion the share completed in the playing
    // direction, so the two run opposite ways at negative speed.
    struct Case {
        const char* name;
        float duration;
        float speed;
        uint32_t loops;
        float endPortion;
        float startParam;
        int32_t lastTicks;
        int32_t step;
        uint32_t loopsAfter;
        float portion;
        float param;
        int32_t actualEnd;
    };
    // Three loops: 2500 ticks wrap twice, so 3 loops become 1 at position 500. Backwards loops:
    // 900 ticks at -2 travel 1800 down from 0, wrap twice to 200, and 0.8 is done. End portion:
    // 0.5 stops the request at tick 500 and later updates do not move it. Forever: 5200 leaves 200
    // and the loop count is not lowered. Without a resource each tick uses up a loop, so 900 - 500
    // = 400.
    const Case cases[] = {
        {"three loops", 1000.0f, 1.0f, 3, 1.0f, 0.0f, 2500, 100, 1, 0.5f, 500.0f, kNever},
        {"backwards", 1000.0f, -1.0f, 1, 1.0f, 1000.0f, 100, 100, 1, 0.1f, 900.0f, kNever},
        {"end portion", 1000.0f, 1.0f, 1, 0.5f, 0.0f, 700, 100, 1, 0.5f, 500.0f, 500},
        // Three wraps in one step use up two loops: the request ends at its end.
        {"loops used up", 33.0f, 1.0f, 2, 1.0f, 0.0f, 100, 100, 1, 1.0f, 33.0f, 100},
        {"forever", 1000.0f, 1.0f, cIChoreoRequest::kLoopForever, 1.0f, 0.0f, 5200, 400,
         cIChoreoRequest::kLoopForever, 0.2f, 200.0f, kNever},
        {"backwards loops", 1000.0f, -2.0f, 3, 1.0f, 0.0f, 900, 300, 1, 0.8f, 200.0f, kNever},
        {"no resource", 0.0f, 1.0f, 900, 1.0f, 0.0f, 500, 100, 400, 1.0f, 0.0f, kNever},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cIChoreoRequestAnim> request = Make(c.duration, c.speed, c.loops);
        request->SetEndPortionCompleted(c.endPortion);
        request->SetCurrentDataSourceParam(c.startParam);
        // Keeps the status at playing even in rows that reach their end, so a single status check
        // fits the whole table.
        request->SetExpirationRule(cIChoreoRequest::kExpireNever);
        Play(*request, 0, c.lastTicks, c.step);
        EXPECT_EQ(request->NumLoops(), c.loopsAfter);
        EXPECT_FLOAT_EQ(request->PortionCompleted(), c.portion);
        EXPECT_FLOAT_EQ(request->CurrentDataSourceParam(), c.param);
        EXPECT_EQ(request->ActualEndTicks(), c.actualEnd);
        EXPECT_EQ(request->Status(), cIChoreoRequest::kStatusPlaying);
    }
}

// An infinite speed yields a position that is not a finite number. Such a result is dropped: the
// position stays at 250 and no loop is counted, where storing it would spoil every later update.
TEST_F(ChoreoRequestAnim, ANonFinitePositionStaysAsItWas) {
    cKJAutoRefCount<cIChoreoRequestAnim> request = Make(1000.0f, std::numeric_limits<float>::infinity(), 3);
    request->SetCurrentDataSourceParam(250.0f);
    Play(*request, 0, 200, 100);
    EXPECT_EQ(request->CurrentDataSourceParam(), 250.0f);
    EXPECT_EQ(request->NumLoops(), 3u);
}

// The follower gives up its own speed and keeps the same completed portion as the leader, so
// resources of different length stay aligned.
TEST_F(ChoreoRequestAnim, ASynchronisingRequestSetsThePace) {
    cKJAutoRefCount<cIChoreoRequestAnim> leader = Make(2000.0f);
    cKJAutoRefCount<cIChoreoRequestAnim> follower = Make(1000.0f);
    follower->SetChoreoRequestSync(leader);
    follower->AnimUpdate(0);
    follower->AnimUpdate(500);
    // The speed is the ratio of the durations, 1000 / 2000 = 0.5. After 500 ticks the leader is at
    // 500 / 2000 = 0.25, and the follower at 0.25 * 1000 = 250.
    EXPECT_FLOAT_EQ(follower->Speed(), 0.5f);
    EXPECT_FLOAT_EQ(leader->PortionCompleted(), 0.25f);
    EXPECT_FLOAT_EQ(follower->PortionCompleted(), 0.25f);
    EXPECT_FLOAT_EQ(follower->CurrentDataSourceParam(), 250.0f);
    // The test does not update the leader itself; updating the follower carried it along to tick
    // 500.
    EXPECT_EQ(leader->CurrentTicks(), 500);
}

// Remaining time is counted in ticks, so the distance left in the resource is divided by the
// speed. The bool form chooses between the current loop and all loops, and the float form takes a
// distance in the resource.
TEST_F(ChoreoRequestAnim, RemainingAndEndTicks) {
    cKJAutoRefCount<cIChoreoRequestAnim> request = Make(1000.0f, 2.0f, 3);
    request->AnimUpdate(0);
    request->SetPortionCompleted(0.25f);
    // Three quarters of 1000 are left, and 750 / 2 = 375 ticks. The two further loops take 500
    // ticks each, which makes 1375.
    EXPECT_EQ(request->RemainingTicks(true), 375);
    EXPECT_EQ(request->RemainingTicks(false), 1375);
    EXPECT_EQ(request->EndTicks(true), 375);
    EXPECT_EQ(request->EndTicks(false), 1375);
    // Two loops and three quarters are left; an amount beyond them is cut to them.
    EXPECT_EQ(request->RemainingTicks(500.0f), 250);
    EXPECT_EQ(request->RemainingTicks(9000.0f), 1375);
    EXPECT_EQ(request->RemainingTicks(-1.0f), 0);

    request->SetStartTicks(40);
    // The current tick is still 0 while the start is now 40, so the wait comes on top: 40 + 375 =
    // 415.
    EXPECT_EQ(request->RemainingTicks(true), 415);

    struct Case {
        const char* name;
        float speed;
        uint32_t loops;
        int32_t currentLoop;
        int32_t all;
        int32_t amount;
    };
    // A speed of zero does not reach any end. Looping forever still has a current loop with 750
    // left, but no total, so the amount of 1000 is not cut. The crawling row needs 750 /
    // 0.0000001, about 7.5 billion ticks, which a 32-bit count cannot hold.
    const Case cases[] = {
        {"stopped", 0.0f, 3, kNever, kNever, kNever},
        {"forever", 1.0f, cIChoreoRequest::kLoopForever, 750, kNever, 1000},
        // Far beyond the range of a tick count: the count saturates instead of overflowing.
        {"crawling", 0.0000001f, 3, kNever, kNever, kNever},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cIChoreoRequestAnim> other = Make(1000.0f, c.speed, c.loops);
        other->AnimUpdate(0);
        other->SetPortionCompleted(0.25f);
        EXPECT_EQ(other->RemainingTicks(true), c.currentLoop);
        EXPECT_EQ(other->RemainingTicks(false), c.all);
        EXPECT_EQ(other->EndTicks(false), c.all);
        EXPECT_EQ(other->RemainingTicks(1000.0f), c.amount);
    }

    cKJAutoRefCount<cIChoreoRequestAnim> bare = Make(0.0f);
    bare->SetStartTicks(300);
    bare->AnimUpdate(100);
    // Without a resource there is nothing to play, so only the wait from 100 to the start at 300
    // remains.
    EXPECT_EQ(bare->RemainingTicks(false), 200);
    EXPECT_EQ(bare->EndTicks(false), 300);
    bare->Abort(150, cIChoreoRequest::kStatusFinished, false);
    EXPECT_EQ(bare->RemainingTicks(false), 0);
    // An abort replaces the computed end with the tick it was given, even though that lies before
    // the start.
    EXPECT_EQ(bare->EndTicks(false), 150);
}

// Follows one request with the default expiration rule through fade-in, fade-out and end. That
// rule needs both the end of the animation and a faded weight, so fading alone is not enough to
// expire.
TEST_F(ChoreoRequestAnim, TheWeightFunctionFadesTheRequestOut) {
    cKJAutoRefCount<cIChoreoRequestAnim> request = Make(1000.0f, 1.0f, 1);
    request->SetWeightBlendFunction(WeightFunction());
    request->AnimUpdate(0);
    EXPECT_EQ(request->Status(), cIChoreoRequest::kStatusPlaying);
    EXPECT_TRUE(request->HasStartTicksPassed());
    EXPECT_EQ(request->Weight(), 0.0f);
    request->AnimUpdate(50);
    EXPECT_FLOAT_EQ(request->Weight(), 0.5f);
    // The update jumps from 50 to 950, past the start of the fade. The recorded start is
    // nevertheless 900, as it comes from the weight function and not from the tick at which the
    // fade was noticed.
    request->AnimUpdate(950);
    EXPECT_TRUE(request->IsFading());
    EXPECT_TRUE(request->HasFadeOutStartTicksPassed());
    EXPECT_EQ(request->ActualFadeOutStart(), 900);
    EXPECT_FLOAT_EQ(request->ActualFadeOutDataSourceParam(), 900.0f);
    EXPECT_FLOAT_EQ(request->Weight(), 0.5f);
    EXPECT_FALSE(request->IsExpired());
    request->AnimUpdate(1000);
    // Tick 1000 is the end of the single loop and the weight has come down to 0, so both
    // conditions hold in the same update.
    EXPECT_TRUE(request->IsExpired());
    EXPECT_EQ(request->Status(), cIChoreoRequest::kStatusFinished);
    EXPECT_EQ(request->ActualEndTicks(), 1000);
}

TEST_F(ChoreoRequestAnim, ExpiryAbortAndStatus) {
    struct Case {
        const char* name;
        float weight;
        bool expired;
    };
    // Without a resource the request is complete at once, which leaves the weight to decide. A
    // weight counts as faded out somewhere between 0.0005 and 0.002, not only at exactly zero.
    const Case cases[] = {{"faded out", 0.0005f, true}, {"still weighted", 0.002f, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cIChoreoRequestAnim> request = Make(0.0f);
        request->SetWeight(c.weight);
        request->AnimUpdate(10);
        EXPECT_EQ(request->PortionCompleted(), 1.0f);
        EXPECT_EQ(request->IsExpired(), c.expired);
        EXPECT_EQ(request->Status() == cIChoreoRequest::kStatusFinished, c.expired);
    }

    // Endless looping has no end, so even the rule to expire now and a weight of zero do not
    // finish the request. The abort is what fixes its end, at 3100.
    cKJAutoRefCount<cIChoreoRequestAnim> forever = Make(1000.0f, 1.0f, cIChoreoRequest::kLoopForever);
    forever->SetExpirationRule(cIChoreoRequest::kExpireNow);
    forever->SetWeight(0.0f);
    Play(*forever, 0, 3000, 250);
    EXPECT_FALSE(forever->IsExpired());
    EXPECT_EQ(forever->ActualEndTicks(), kNever);
    forever->Abort(3100, cIChoreoRequest::kStatusFinished, false);
    EXPECT_TRUE(forever->IsAborted());
    EXPECT_TRUE(forever->IsExpired());
    EXPECT_EQ(forever->ActualEndTicks(), 3100);
    // An update after the end must not bring a finished request back to playing.
    forever->AnimUpdate(3200);
    EXPECT_EQ(forever->Status(), cIChoreoRequest::kStatusFinished);

    cKJAutoRefCount<cIChoreoRequestAnim> fading = Make(1000.0f);
    fading->SetWeightBlendFunction(WeightFunction());
    Play(*fading, 0, 920, 920);
    ASSERT_TRUE(fading->IsFading());
    // With true as the last argument, the abort lets the running fade go on: the status stays
    // fading although playing was passed, and no end ticks are set. The current tick still moves
    // to 930.
    fading->Abort(930, cIChoreoRequest::kStatusPlaying, true);
    EXPECT_TRUE(fading->IsAborted());
    EXPECT_TRUE(fading->IsFading());
    EXPECT_EQ(fading->CurrentTicks(), 930);
    EXPECT_EQ(fading->ActualEndTicks(), kNever);

    // Marking sets the weight to zero and drops the weight function along with it.
    fading->MarkForRemoval();
    EXPECT_TRUE(fading->IsMarkedForRemoval());
    EXPECT_EQ(fading->Weight(), 0.0f);
    EXPECT_EQ(fading->WeightBlendFunction(), nullptr);
}

// Adjusting shifts real tick values and skips the markers. Adding -1000 to a marker would turn it
// into an ordinary number that later comparisons take for a time.
TEST_F(ChoreoRequestAnim, TimeAdjustmentLeavesUnsetTicksAlone) {
    cKJAutoRefCount<cIChoreoRequestAnim> request;
    ASSERT_TRUE(VXCOM()->GetClassObject(cChoreoRequestAnim::kCLSID, cIChoreoRequestAnim::kIID,
                                        request.AsPPVoidParam()));
    request->TimeAdjustment(-1000);
    EXPECT_EQ(request->StartTicks(), kUnset);
    EXPECT_EQ(request->CurrentTicks(), kUnset);
    EXPECT_EQ(request->ActualEndTicks(), kNever);
    EXPECT_EQ(request->ActualFadeOutStart(), kNever);

    cKJAutoRefCount<cIChoreoRequestAnim> playing = Make(1000.0f);
    playing->SetWeightBlendFunction(WeightFunction());
    // Playing to 1000 fixes the fade start and the end, so all four tick values are real here.
    // Each moves by the same -1000, and the fade start becomes 900 - 1000 = -100, so negative
    // ticks are valid.
    Play(*playing, 0, 1000, 500);
    ASSERT_EQ(playing->ActualEndTicks(), 1000);
    playing->TimeAdjustment(-1000);
    EXPECT_EQ(playing->StartTicks(), -1000);
    EXPECT_EQ(playing->CurrentTicks(), 0);
    EXPECT_EQ(playing->ActualEndTicks(), 0);
    EXPECT_EQ(playing->ActualFadeOutStart(), -100);
}

// Progress depends on the difference to the last tick, so repeating a tick must not advance the
// position, use up a loop or alter the weight.
TEST_F(ChoreoRequestAnim, TheSameTickTwiceChangesNothing) {
    cKJAutoRefCount<cIChoreoRequestAnim> request = Make(1000.0f, 1.0f, 2);
    request->SetWeightBlendFunction(WeightFunction());
    Play(*request, 0, 400, 200);
    const std::vector<uint8_t> before = Save(*request);
    request->AnimUpdate(400);
    request->UpdateStatusAndHandleEvents(400);
    EXPECT_EQ(Save(*request), before);

    cKJAutoRefCount<cIChoreoRequestAnim> waiting = Make(1000.0f);
    waiting->SetStartTicks(500);
    // Before its start a request records the current tick but makes no progress, so its portion
    // stays at 0.
    waiting->AnimUpdate(100);
    EXPECT_EQ(waiting->Status(), cIChoreoRequest::kStatusWaiting);
    EXPECT_FALSE(waiting->HasStartTicksPassed());
    EXPECT_EQ(waiting->CurrentTicks(), 100);
    EXPECT_EQ(waiting->PortionCompleted(), 0.0f);
}

TEST_F(ChoreoRequestAnim, OtherObjectsAndInterfaces) {
    cKJAutoRefCount<cIChoreoRequestAnim> request = Make(1000.0f);
    nVXCompGeom::cOrthogonalTransform offset;
    offset.Translation()[0] = 5.0f;
    // A null object is accepted and still takes an entry, and a null offset stands for the
    // identity transform.
    request->AddOtherObject(nullptr, &offset);
    request->AddOtherObject(nullptr, nullptr);
    ASSERT_EQ(request->NumOtherObjects(), 2u);
    EXPECT_EQ(request->OffsetTransform(0).Translation()[0], 5.0f);
    EXPECT_EQ(request->OffsetTransform(1).Translation()[0], 0.0f);
    request->RemoveOtherObject(0);
    ASSERT_EQ(request->NumOtherObjects(), 1u);
    // Entries close up after a removal, so indices held from before are out of date: the former
    // entry 1, with the identity rotation, is now entry 0.
    EXPECT_EQ(request->OffsetTransform(0).Rotation()[3], 1.0f);
    // The position is now left to the caller. Without this, the 100 ticks below would move it from
    // 123 to 223.
    request->SetExternalSyncEnabled(true);
    request->SetCurrentDataSourceParam(123.0f);
    request->AnimUpdate(0);
    request->AnimUpdate(100);
    EXPECT_EQ(request->CurrentDataSourceParam(), 123.0f);

    // Each id answers the pointer of its own interface, which the multiple virtual bases keep apart.
    cKJAutoRefCount<cIVXUnknown> unknown;
    ASSERT_TRUE(request->QueryInterface(cIVXUnknown::kIID, unknown.AsPPVoidParam()));
    EXPECT_EQ(unknown.operator->(), static_cast<cIVXUnknown*>(request.operator->()));
    // The three references are request, unknown and this call, so the query added one of its own.
    // The Release on the next line balances the explicit AddRef.
    EXPECT_EQ(unknown->AddRef(), 3u);
    unknown->Release();
    cKJAutoRefCount<cIChoreoRequest> base;
    ASSERT_TRUE(request->QueryInterface(cIChoreoRequest::kIID, base.AsPPVoidParam()));
    EXPECT_EQ(base.operator->(), static_cast<cIChoreoRequest*>(request.operator->()));
    EXPECT_EQ(base->ChoreoType(), cIChoreoRequest::kChoreoTypeAnim);
    cKJAutoRefCount<cIChoreoRequestAnim> anim;
    // A static_cast cannot lead from a virtual base down to the derived interface, so the query is
    // the way back, and it must arrive at the same pointer.
    ASSERT_TRUE(base->QueryInterface(cIChoreoRequestAnim::kIID, anim.AsPPVoidParam()));
    EXPECT_EQ(anim.operator->(), request.operator->());
    // The variable starts with its own address, a recognisable value other than null. A refused
    // query has to leave it as it is and not reset it.
    void* out = &out;
    EXPECT_FALSE(request->QueryInterface(cIChoreoRequestLoco::kIID, &out));
    EXPECT_EQ(out, &out);
    EXPECT_FALSE(request->QueryInterface(cIChoreoRequestAnim::kIID, nullptr));
}

} // namespace
