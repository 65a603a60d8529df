/*
 * Tests the arithmetic behind animation channels: blending, adding, negating and zeroing values,
 * turning Euler angles into quaternions, sampling rotation curves and clamping a stretch of a
 * curve to zero. Most tests take the strategy from a channel type and run it on small value
 * objects; the sampling tests go through a cubic-key channel, whose ChannelData uses the rotation
 * strategy. That strategy is one shared instance, and its frame sampling switch outlasts a call,
 * so tests set the switch before they sample and leave it off at the end.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <vector>

#include "anim/resources/VXChannelData.h"
#include "anim/resources/VXChannelStrategy.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXSharedChannelCubicKeys.h"
#include "anim/resources/tests/AnimTestSupport.h"

namespace {

using namespace nVXSceneDBAnim;
using animtest::Value;
using animtest::Values;
using Data = cKJAutoRefCount<cIChannelData>;

using ChannelStrategies = animtest::AnimFixture;

void ExpectNear(const std::vector<float>& actual, const std::vector<float>& expected, float tolerance = 1e-6f) {
    // A size mismatch leaves this helper before the loop can read past the shorter vector.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < actual.size(); ++i) {
        EXPECT_NEAR(actual[i], expected[i], tolerance) << "float " << i;
    }
}

TEST_F(ChannelStrategies, ScalarInterpAndAddWeighTheirInputsAndTheFlag) {
    cIChannelType* f2 = cChannelTypeF2::GetChannelType();
    const cIChannelStrategy* s = f2->ChannelStrategy();
    Data out = Value(f2, {9, 9});
    struct Case {
        float wa;
        float wb;
        bool baseA;
        bool baseB;
        std::vector<float> expected;
        bool flag;
    };
    // Row one: (1 * 1 + 3 * 3) / 4 = 2.5 and (1 * 2 + 3 * 4) / 4 = 3.5. In the other rows the
    // weights cancel, so the plain sums 1 - 3 and 2 - 4 remain. The flag follows the input of
    // positive weight: in the last row the input that has it weighs -1, and the result goes
    // without.
    const Case cases[] = {
        {1, 3, false, true, {2.5f, 3.5f}, true},
        // A zero sum is not normalised.
        {1, -1, true, true, {-2, -2}, true},
        {1, -1, false, true, {-2, -2}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wb);
        s->Interp(out, Value(f2, {1, 2}, c.baseA), c.wa, Value(f2, {3, 4}, c.baseB), c.wb, true);
        ExpectNear(Values(out), c.expected);
        EXPECT_EQ(out->IsBaseDataEnabled(), c.flag);
    }

    // The n-input form: a zero sum with normalisation gives zeros and no flag; one input is copied.
    Data inputs[] = {Value(f2, {1, 2}), Value(f2, {3, 4})};
    // The same values and weights gave -2 and -2 in the two-input form, so the two forms differ
    // when the sum is zero.
    const float opposite[] = {1, -1};
    s->Interp(out, 2, inputs, opposite, true);
    ExpectNear(Values(out), {0, 0});
    EXPECT_FALSE(out->IsBaseDataEnabled());
    // A single input is copied without looking at its weight, so even a weight of 0 gives 1 and 2
    // and not zeros.
    const float none[] = {0};
    s->Interp(out, 1, inputs, none, true);
    ExpectNear(Values(out), {1, 2});
    EXPECT_FALSE(out->IsBaseDataEnabled()) << "the copy leaves the flag";

    cIChannelType* f1 = cChannelTypeF1::GetChannelType();
    Data one = Value(f1, {0});
    // 0.5 * 2 + 0.5 * 4 = 3. The third input would bring both a value of 8 and the flag, and its
    // weight of 0 must keep out both.
    Data addends[] = {Value(f1, {2}, false), Value(f1, {4}, false), Value(f1, {8}, true)};
    const float weights[] = {0.5f, 0.5f, 0.0f};
    f1->ChannelStrategy()->Add(one, 3, addends, weights);
    ExpectNear(Values(one), {3});
    EXPECT_FALSE(one->IsBaseDataEnabled()) << "a zero-weight input adds no flag";
}

TEST_F(ChannelStrategies, NegateAndZeroOfBothKinds) {
    cIChannelType* q = cChannelTypeQ::GetChannelType();
    cIChannelType* xyz = cChannelTypeXYZ::GetChannelType();
    // The target starts with the flag set and the source has it clear, so the check below shows
    // that Negate takes the flag from its source.
    Data rotation = Value(q, {0, 0, 0, 0}, true);
    q->ChannelStrategy()->Negate(rotation, Value(q, {0.1f, 0.2f, 0.3f, 0.9f}, false));
    // Negating a rotation gives its inverse: x, y and z change sign and w stays. Flipping all four
    // would describe the same rotation again.
    ExpectNear(Values(rotation), {-0.1f, -0.2f, -0.3f, 0.9f});
    EXPECT_FALSE(rotation->IsBaseDataEnabled());
    q->ChannelStrategy()->Zero(rotation);
    // Zero means no change, which is the identity for a rotation and not four zeros.
    ExpectNear(Values(rotation), {0, 0, 0, 1});

    Data move = Value(xyz, {0, 0, 0});
    xyz->ChannelStrategy()->Negate(move, Value(xyz, {1, -2, 3}));
    ExpectNear(Values(move), {-1, 2, -3});
    xyz->ChannelStrategy()->Zero(move);
    ExpectNear(Values(move), {0, 0, 0});
}

TEST_F(ChannelStrategies, QuaternionBlendsScaleAnglesAndAverage) {
    cIChannelType* q = cChannelTypeQ::GetChannelType();
    const cIChannelStrategy* s = q->ChannelStrategy();
    Data out = Value(q, {0, 0, 0, 1});
    Data quarter[] = {Value(q, {0, 0, 0.7071068f, 0.7071068f})};
    const float half[] = {0.5f};
    // The weight scales the angle, not the elements: half of 90 degrees is 45, and sin(22.5) =
    // 0.3826834, cos(22.5) = 0.9238795.
    s->Add(out, 1, quarter, half);
    ExpectNear(Values(out), {0, 0, 0.3826834f, 0.9238795f});

    // Two half turns about z add up to the quarter turn.
    Data eighths[] = {Value(q, {0, 0, 0.3826834f, 0.9238795f}), Value(q, {0, 0, 0.3826834f, 0.9238795f})};
    const float ones[] = {1, 1};
    // Each input turns by 45 degrees, so with weights of 1 the angles sum to 90.
    s->Add(out, 2, eighths, ones);
    ExpectNear(Values(out), {0, 0, 0.7071068f, 0.7071068f}, 1e-5f);

    // Halfway between the identity and the quarter turn, by both forms.
    Data identity = Value(q, {0, 0, 0, 1});
    // Weights of 1 and 1 put the result midway, at 45 degrees. The call with many inputs has to
    // agree even though it passes false for normalising.
    s->Interp(out, identity, 1, quarter[0], 1, true);
    ExpectNear(Values(out), {0, 0, 0.3826834f, 0.9238795f}, 1e-5f);
    Data both[] = {identity, quarter[0]};
    s->Interp(out, 2, both, ones, false);
    ExpectNear(Values(out), {0, 0, 0.3826834f, 0.9238795f}, 1e-5f);

    // A leading input without weight is passed over instead of dividing by a zero sum.
    Data leading[] = {identity, identity, quarter[0]};
    // Blending step by step divides by the sum of the weights so far, which is 0 / 0 for the first
    // two inputs. The result has to be the third input alone.
    const float laterWeights[] = {0, 0, 1};
    s->Interp(out, 3, leading, laterWeights, false);
    for (float v : Values(out)) {
        EXPECT_FALSE(std::isnan(v));
    }
    ExpectNear(Values(out), {0, 0, 0.7071068f, 0.7071068f}, 1e-5f);
}

TEST_F(ChannelStrategies, EulerDegreesBecomeQuaternions) {
    struct Case {
        std::vector<float> degrees;
        std::vector<float> quaternion;
    };
    // The last row pins down the order. Multiplying the other way round, qx qz, would give y =
    // -0.5 instead of 0.5, while rows with a single angle come out the same in either order.
    const Case cases[] = {
        {{0, 0, 90}, {0, 0, 0.7071068f, 0.7071068f}},
        {{90, 0, 0}, {0.7071068f, 0, 0, 0.7071068f}},
        {{0, 90, 0}, {0, 0.7071068f, 0, 0.7071068f}},
        // X first, then Z: qz qx.
        {{90, 0, 90}, {0.5f, 0.5f, 0.5f, 0.5f}},
    };
    for (const Case& c : cases) {
        // The label differs for each row: 90000, 90, 0 and 90090.
        SCOPED_TRACE(c.degrees[0] + 1000 * c.degrees[2]);
        std::vector<float> q(4);
        cChannelStrategyQ::EulerDegreesToQuaternion(c.degrees.data(), q.data());
        ExpectNear(q, c.quaternion, 1e-6f);
    }
}

// A rotation channel whose X angle rises by one degree per tick, keyed at every tick from 0 to 100.
cKJAutoRefCount<cSharedChannelCubicKeys> RisingRotation() {
    cKJAutoRefCount<cSharedChannelCubicKeys> keys(new cSharedChannelCubicKeys());
    keys->Init(cChannelTypeQ::GetChannelType(), 0x9B5B3506);
    // Two keys are enough. The tangents are the rise over the whole interval, 100, which makes the
    // cubic a straight line whose value at tick t is t degrees. The other two components need keys
    // as well and get a constant 0.
    keys->AddKeyFrame(0, 0, 100, 100, 0, true);
    keys->AddKeyFrame(100, 100, 100, 100, 0, true);
    for (uint32_t c = 1; c < 3; ++c) {
        keys->AddKeyFrame(0, 0, 0, 0, c, true);
    }
    return keys;
}

// Holds for turns about x alone, where x = sin(angle / 2) and w = cos(angle / 2).
float AngleXDegrees(const float* q) {
    return 2.0f * std::atan2(q[0], q[3]) * 57.29578f;
}

TEST_F(ChannelStrategies, RotationsAreSampledAtTheNearestFrameOrBetweenTwoFrames) {
    cChannelStrategyQ* strategy = cChannelStrategyQ::GetChannelStrategy();
    cKJAutoRefCount<cSharedChannelCubicKeys> keys = RisingRotation();
    Data out = Value(cChannelTypeQ::GetChannelType(), {0, 0, 0, 1});

    // With the switch on, tick 40 gives 33.5 degrees. As the curve rises one degree per tick, it
    // was sampled at tick 33.5.
    strategy->SetFrameSamplingEnabled(true);
    uint32_t hints[3] = {0, 0, 0};
    ASSERT_TRUE(keys->ChannelData(40, hints, out));
    EXPECT_NEAR(AngleXDegrees(out->Data()), 33.5f, 1e-3f);
    cRotationTemporalCoherencyData record;
    float q[4] = {0, 0, 0, 1};
    ASSERT_TRUE(keys->ChannelData(40, hints, &record, q));
    EXPECT_NEAR(AngleXDegrees(q), 33.5f, 1e-3f);
    // Within the same frame nothing changes, so nothing is written.
    float untouched[4] = {7, 7, 7, 7};
    // The call returns true without writing, so a caller that keeps a record must also keep the
    // quaternion from the call before.
    ASSERT_TRUE(keys->ChannelData(45, hints, &record, untouched));
    EXPECT_EQ(untouched[0], 7.0f);

    strategy->SetFrameSamplingEnabled(false);
    ASSERT_TRUE(keys->ChannelData(40, hints, out));
    // Frames at 33 and 66, weight 7/33; the slerp of two x rotations moves the angle linearly.
    EXPECT_NEAR(AngleXDegrees(out->Data()), 33.0f + 33.0f * 7.0f / 33.0f, 1e-3f);
    // A new record has nothing to reuse, so both frames are computed and can be checked below.
    cRotationTemporalCoherencyData fresh;
    ASSERT_TRUE(keys->ChannelData(40, hints, &fresh, q));
    EXPECT_NEAR(AngleXDegrees(q), 40.0f, 1e-3f);
    // The record keeps the earlier frame in a and the later one in b, with angles in radians.
    EXPECT_FLOAT_EQ(fresh.a.angles[0], 33.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(fresh.b.angles[0], 66.0f * 0.017453292f);
}

// A record kept from tick to tick reuses what it computed before; the result must be the one a fresh
// record gives, bit for bit: frames moving on by one, staying, jumping back, a jump in the keys, a flat
// stretch (only the earlier frame changes as it enters) and a spell of nearest-frame sampling in between.
TEST_F(ChannelStrategies, AKeptCoherencyRecordGivesWhatAFreshOneGives) {
    cChannelStrategyQ* strategy = cChannelStrategyQ::GetChannelStrategy();
    cKJAutoRefCount<cSharedChannelCubicKeys> keys(new cSharedChannelCubicKeys());
    keys->Init(cChannelTypeQ::GetChannelType(), 0x9B5B3506);
    for (uint32_t c = 0; c < 3; ++c) {
        // From key 21 on the curve stays flat.
        for (int k = 0; k <= 30; ++k) {
            // The keys lie 33 ticks apart, the same spacing as the frames, so the last one is at
            // 990.
            const float ticks = 33.0f * static_cast<float>(k);
            const float phase = 0.7f * (static_cast<float>(std::min(k, 21)) + static_cast<float>(c));
            const float value = 3.0f + static_cast<float>(c) + 40.0f * std::sin(phase);
            const float slope = k < 21 ? 0.5f * std::cos(phase) : 0.0f;
            keys->AddKeyFrame(ticks, value, slope, slope, c, false);
            // The jump lies at tick 165 and in the first component alone, so the components need
            // separate hints.
            if (c == 0 && k == 5) {
                // A jump: a second key at the same ticks.
                keys->AddKeyFrame(ticks, value + 25.0f, slope, slope, c, false);
            }
        }
    }
    std::vector<float> ticks;
    // The steps of 7 run to 994, a little past the last key.
    for (float t = 0.0f; t < 1000.0f; t += 7.0f) {
        ticks.push_back(t);
    }
    // 400 twice stays in place, 20 jumps back, 160 to 166 crosses the doubled key at 165, and 130
    // to 134 crosses the frame at 132.
    for (float t : {400.0f, 400.0f, 20.0f, 21.0f, 160.0f, 166.0f, 170.0f, 130.0f, 133.0f, 134.0f, 101.0f}) {
        ticks.push_back(t);
    }
    cRotationTemporalCoherencyData kept;
    uint32_t keptHints[3] = {0, 0, 0};
    // Kept across calls together with the record, since a call may leave the output untouched when
    // nothing has changed.
    float keptQ[4] = {0, 0, 0, 1};
    for (int pass = 0; pass < 2; ++pass) {
        for (size_t i = 0; i < ticks.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "pass " << pass << " ticks " << ticks[i]);
            // The second pass samples whole frames at every third tick, disturbing the kept record.
            const bool sampling = pass == 1 && i % 3 == 0;
            strategy->SetFrameSamplingEnabled(sampling);
            ASSERT_TRUE(keys->ChannelData(ticks[i], keptHints, &kept, keptQ));
            // Sampled results are not compared; these calls serve to leave the record in a
            // different state for the next interpolated one.
            if (sampling) {
                continue;
            }
            cRotationTemporalCoherencyData fresh;
            uint32_t freshHints[3] = {0, 0, 0};
            float freshQ[4] = {0, 0, 0, 1};
            ASSERT_TRUE(keys->ChannelData(ticks[i], freshHints, &fresh, freshQ));
            for (int e = 0; e < 4; ++e) {
                // Comparing bits is stricter than comparing floats, since it tells -0 from 0.
                EXPECT_EQ(std::bit_cast<uint32_t>(keptQ[e]), std::bit_cast<uint32_t>(freshQ[e]))
                    << "element " << e;
            }
        }
    }
    // Other tests use the same strategy instance, so the switch is put back.
    strategy->SetFrameSamplingEnabled(false);
}

TEST_F(ChannelStrategies, ClampSetsARangeToZeroWithAJumpAtEachEnd) {
    struct Key {
        float ticks;
        float value;
    };
    struct Case {
        float start;
        float end;
        std::vector<Key> keys;
        bool noBake;
    };
    // The curve is a constant 10 from 0 to 1000. A range inside it gets two keys at each end, one
    // on either side of the jump: 10 then 0 at 500, 0 then 10 at 800. A range starting at 0 needs
    // no jump there, and one that covers the whole curve shrinks to a single zero key. The no-bake
    // flag is expected where a jump remains.
    const Case cases[] = {
        {500, 800, {{0, 10}, {500, 10}, {500, 0}, {800, 0}, {800, 10}, {1000, 10}}, true},
        {0, 1000, {{0, 0}}, false},
        {0, 800, {{0, 0}, {800, 0}, {800, 10}, {1000, 10}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.start + c.end);
        cKJAutoRefCount<cSharedChannelCubicKeys> keys(new cSharedChannelCubicKeys());
        keys->Init(cChannelTypeF1::GetChannelType(), 0x69C7EB40);
        keys->AddKeyFrame(0, 10, 0, 0, 0, true);
        keys->AddKeyFrame(1000, 10, 0, 0, 0, true);
        keys->ClampToZero(c.start, c.end, 1000, false);
        // Stops the test on a wrong count, so the loop does not ask for keys that do not exist.
        ASSERT_EQ(keys->NumKeyFrames(0), c.keys.size());
        for (uint32_t k = 0; k < c.keys.size(); ++k) {
            EXPECT_EQ(keys->KeyFrameTicks(k, 0), c.keys[k].ticks) << k;
            EXPECT_EQ(keys->KeyFrameData(k, 0), c.keys[k].value) << k;
        }
        EXPECT_EQ(keys->IsNoBakeEnabled(), c.noBake);
    }
}

TEST_F(ChannelStrategies, ClampKeepsTheCurveOutsideTheRange) {
    cKJAutoRefCount<cSharedChannelCubicKeys> keys(new cSharedChannelCubicKeys());
    keys->Init(cChannelTypeF1::GetChannelType(), 0x69C7EB40);
    // A straight rise from 0 to 10 over 1000 ticks, tangents per interval.
    keys->AddKeyFrame(0, 0, 10, 10, 0, true);
    keys->AddKeyFrame(1000, 10, 10, 10, 0, true);
    // Cutting the interval means rescaling its tangents: the piece from 0 to 400 needs 10 * 0.4 =
    // 4. With the old tangents of 10, tick 300 would give 2.4375 instead of 3.
    keys->ClampToZero(400, 600, 1000, false);
    for (float t : {100.0f, 300.0f, 399.0f, 700.0f, 900.0f}) {
        uint32_t hint = 0;
        float value = 0;
        keys->HermiteCubicInterpolation(t, &hint, 0, &value);
        EXPECT_NEAR(value, t / 100.0f, 1e-4f) << t;
    }
    uint32_t hint = 0;
    // Starts at 1 so that the 0 must have been written by the call.
    float value = 1;
    keys->HermiteCubicInterpolation(500, &hint, 0, &value);
    EXPECT_EQ(value, 0.0f);
}

TEST_F(ChannelStrategies, SharedInstancesAreTheOnesTheTypesHold) {
    EXPECT_EQ(cChannelStrategyQ::GetChannelStrategy(), cChannelStrategyQ::GetChannelStrategy());
    // The type must hold the same instance, or a switch set through one would not reach the
    // rotations sampled through the other.
    EXPECT_EQ(cChannelStrategyQ::GetChannelStrategy(), cChannelTypeQ::GetChannelType()->ChannelStrategy());
    void* out = nullptr;
    ASSERT_TRUE(VXCOM()->GetClassObject(0x3B11AF68, cIChannelStrategyXYZ::kIID, &out));
    EXPECT_EQ(out, static_cast<cIChannelStrategy*>(cChannelStrategyXYZ::GetChannelStrategy()));
    // Gives back the reference that GetClassObject handed out.
    static_cast<cIVXUnknown*>(out)->Release();
    EXPECT_FALSE(cChannelStrategy::GetChannelStrategy()->QueryInterface(0xBBD60393, &out));
}

} // namespace
