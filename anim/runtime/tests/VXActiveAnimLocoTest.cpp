/*
 * Plans walks, steps and turns in place on a test character and checks the cycles, blend functions
 * and distances that come out. A test describes its animations as `tLoco` entries; `Walk` turns
 * them into a set, installs it, queues a request on a path and returns the running locomotion,
 * which is already planned by then. Tests that need a walk under way advance the queue with
 * `WalkTo`, then call a stop and compare the cycles left over with those planned. The set, the
 * request and the clock live in the fixture, so a later `Walk` replaces the request that the
 * checks read. A few tests build a `cActiveAnimLoco` without a queue and push cycles or call its
 * fitting helpers directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

#include "anim/runtime/VXBlendFunction.h"
#include "anim/runtime/tests/LocoTestSupport.h"
#include "numerics/VXCompGeomTransform.h"
#include "scenegraph/core/VXSGBoneDataExtension.h"

namespace {

using namespace nVXSceneDBAnim;
using nVXNumerics::cVector3f;
using runtimetest::HeadCycles;
using runtimetest::LocoAnimation;
using runtimetest::tLoco;
using runtimetest::TypeOf;

constexpr float kPi = 3.14159265f;
// Handed to `PushLocoCycle` by the tests that push cycles by hand, and the value expected back
// from `RampedCycleOrigin` on a planned turn blend.
constexpr float kFloatMax = std::numeric_limits<float>::max();

// A start turn, a stop and a forward cycle of one metre each.
const std::vector<tLoco> kWalkSet = {{.type = 6, .distance = 1.0f, .velocity = 0.001f},
                                     {.type = 7, .distance = 1.0f, .velocity = 0.001f},
                                     {.type = 11, .distance = 1.0f, .velocity = 0.0015f}};

// Holds what one walk needs beyond the character: the set, the request and the time. The character
// is a local of each test and is passed in, so a test can run several cases on fresh characters
// with one fixture.
class RunningLoco : public runtimetest::LocoFixture {
protected:
    // Plays a locomotion request on the character with the set: the request gets the path and whatever
    // `prepare` sets before it goes into the queue, which plans the walk at once.
    cActiveAnimLoco* Walk(runtimetest::cTestCharacter& character, const std::vector<tLoco>& entries,
                          cIPath* path, const std::function<void(cIChoreoRequestLoco*)>& prepare = {},
                          bool moving = false) {
        // The set goes onto the character before the request is queued, because queueing plans the
        // walk from whatever set is in use at that moment.
        set = runtimetest::LocoSet(entries, moving);
        UseSet(character, set);
        // Assigning the member lets go of the request of an earlier case, so after each `Walk` the
        // checks on `loco` concern the newest request.
        loco = runtimetest::LocoRequest(path);
        // An empty `std::function` throws when called, and most tests pass none, hence the check.
        if (prepare) {
            prepare(loco);
        }
        // Whatever `prepare` changes must be in place by here: headings, cycle portion or start
        // ticks set afterwards would miss the planning.
        character.queue->AddChoreoRequest(loco);
        // The namespace is spelled out because inside this class the plain name means the class
        // itself, not the helper function.
        return runtimetest::RunningLoco(character.queue, loco);
    }

    // Ticks the queue by 20 until the request has walked `distance`; false if it never does.
    bool WalkTo(runtimetest::cTestCharacter& character, float distance) {
        // The cap of 3000 steps is 60000 ticks, so a walk that stalls fails the test instead of
        // hanging it.
        for (int i = 0; i < 3000; ++i) {
            // The clock is a member and goes on from where an earlier call left it, so a second
            // call never hands the queue an older time.
            ticks += 20;
            character.queue->AnimUpdate(ticks, 0, true, false, 0);
            // The distance is read after the step and can overshoot by up to one step of walking.
            // Tests that need the exact place read `CurrentDataSourceParam` again rather than rely
            // on the distance they asked for.
            if (loco->CurrentDataSourceParam() >= distance) {
                return true;
            }
        }
        return false;
    }

    // Reduces cycles to their type numbers, so that a whole plan compares with one expected vector
    // and a mismatch prints both sequences.
    static std::vector<uint32_t> Types(const std::vector<cILocoCycle*>& cycles) {
        std::vector<uint32_t> types;
        for (const cILocoCycle* cycle : cycles) {
            types.push_back(TypeOf(cycle));
        }
        return types;
    }

    cKJAutoRefCount<cLocoSet> set;
    cKJAutoRefCount<cIChoreoRequestLoco> loco;
    // Time of the last queue update made by `WalkTo`. A test that walks several characters sets it
    // back to 0, since each new queue starts from the beginning.
    int32_t ticks = 0;
};

TEST_F(RunningLoco, AnsweredAndRegisteredByClassID) {
    cKJAutoRefCount<cIActiveAnimLoco> running =
        runtimetest::Create<cIActiveAnimLoco>(cActiveAnimLoco::kCLSID, cIActiveAnimLoco::kIID);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(running->UpdateOrder(), 0u);
    void* base = nullptr;
    EXPECT_TRUE(running->QueryInterface(cIActiveAnim::kIID, &base));
    // `base` is a raw pointer, so the reference that the successful query took has to be given
    // back by hand.
    running->Release();
}

// Removing the cycles between two updates makes a skipped update visible: an update that really
// ran would find no cycle and expire the request. At tick 5 again the rule stays as it was; at
// tick 6 it changes.
TEST_F(RunningLoco, TheSameTickTwiceDoesNothing) {
    runtimetest::cTestCharacter character;
    cActiveAnimLoco* running = Walk(character, {{.type = 8}}, runtimetest::ForwardPath(0.0f));
    ASSERT_NE(running, nullptr);
    running->TimeAdjustment(100);
    running->AnimUpdate(5);
    const auto rule = loco->ExpirationRule();
    ASSERT_NE(rule, cIChoreoRequest::kExpireNow);
    // Empties the cycle list while leaving the request as it is, which sets the trap for the
    // repeated tick.
    running->MarkForRemoval();
    EXPECT_EQ(running->NumLocoCycles(), 0u);
    running->AnimUpdate(5);
    EXPECT_EQ(loco->ExpirationRule(), rule);
    // With no cycle alive the request ends.
    running->AnimUpdate(6);
    EXPECT_EQ(loco->ExpirationRule(), cIChoreoRequest::kExpireNow);
    EXPECT_TRUE(loco->IsExpired());
}

TEST_F(RunningLoco, NoDistanceIsOneTurnInPlaceAndLargeTurnsGoTheOtherWay) {
    struct tCase {
        float endHeading;
        bool mirrored;
        float turn;
    } cases[] = {{0.96f * kPi, false, -kPi}, {0.9f * kPi, false, 3.0f * kPi / 4.0f}};
    for (const tCase& c : cases) {
        runtimetest::cTestCharacter character;
        cActiveAnimLoco* running = Walk(character, {{.type = 8, .turn = -kPi}, {.type = 8, .turn = 3.0f * kPi / 4.0f}},
                                        runtimetest::ForwardPath(0.0f),
                                        [&](cIChoreoRequestLoco* request) { request->SetEndHeading(c.endHeading); });
        ASSERT_NE(running, nullptr);
        EXPECT_EQ(loco->LocoSequence(), 1u);
        ASSERT_EQ(running->NumLocoCycles(), 1u);
        cILocoCycle* cycle = running->LocoCycle(0);
        EXPECT_EQ(cycle->LocoResource0()->TurnRotation(), c.turn) << c.endHeading;
        // One resource fills the cycle, so no second one is blended in, even where the heading
        // asked for falls between the two turns.
        EXPECT_EQ(cycle->LocoResource1(), nullptr);
        EXPECT_EQ(cycle->IsMirrored(), c.mirrored) << c.endHeading;
        EXPECT_EQ(cycle->StartDistance(), 0.0f);
        EXPECT_EQ(cycle->EndDistance(), 0.0f);
        EXPECT_TRUE(cycle->IsLastLocoCycle());
        EXPECT_FLOAT_EQ(loco->VelocityMPS(), 1.6f);
        // Nothing is travelled, so there is no speed to blend; the weight still fades in and out
        // and keeps its function.
        EXPECT_EQ(loco->VelocityBlendFunction(), nullptr);
        EXPECT_NE(loco->WeightBlendFunction(), nullptr);
    }
}

// The type 30 entry becomes a second cycle that points back to the turn it belongs to.
// `NumLocoCycles` counts it, so one turn in place gives two cycles here, where the same request
// without such an entry in the set gives one.
TEST_F(RunningLoco, TurnBlendsChainBehindTheirCycle) {
    runtimetest::cTestCharacter character;
    cActiveAnimLoco* running =
        Walk(character, {{.type = 8}, {.type = 30}}, runtimetest::ForwardPath(0.0f));
    ASSERT_NE(running, nullptr);
    ASSERT_EQ(running->NumLocoCycles(), 2u);
    cILocoCycle* blend = running->LocoCycle(1);
    EXPECT_EQ(blend->PreviousLocoCycle(), running->LocoCycle(0));
    EXPECT_EQ(TypeOf(blend), 30u);
    EXPECT_EQ(blend->NumLoops(), 0xFFFFFFFFu);
    EXPECT_EQ(blend->BlendWeight(), 1.0f);
    EXPECT_EQ(blend->RampedCycleOrigin(), kFloatMax);
    // No positive weight: nothing is pushed and the first argument comes back.
    cKJAutoRefCount<cActiveAnimLoco> alone(new cActiveAnimLoco());
    cILocoCycle* first = alone->PushLocoCycle(LocoAnimation({.type = 8}), nullptr, 0.0f, 1.0f, 0.0f, 1.0f, 1, 1.0f,
                                              0.0f, 1.0f, 0.0f, 0.0f, kFloatMax, 0.0f, 0.0f, false, 0.0f, 0.0f, 0.0f,
                                              0.0f, 0.0f);
    // The 0 is the weight. Getting `first` back lets a caller carry on from the result whether or
    // not a blend was chained.
    EXPECT_EQ(alone->PushTurnBlendCycles(first, 0.0f, 1.0f, false), first);
    EXPECT_EQ(alone->NumLocoCycles(), 1u);
    // The 0.2 is the blend distance a pushed cycle has before any fitting; the overlap worked out
    // in the test of odd half cycles uses the same number.
    EXPECT_FLOAT_EQ(first->BlendDistance(), 0.2f);
}

// A step covers 0.6 m, so 0.5 m is reached by mixing it with the standing entry, which covers
// none. The step's share is 0.5 / 0.6 = 0.8333 and the other keeps 0.1667. The expected speed
// scales alike: 0.8333 × 1.4 = 1.1667. At exactly 0.6 m the step plays alone, and the sequence
// number changes from 2 to 3.
TEST_F(RunningLoco, AShortStraightMoveIsAStep) {
    struct tCase {
        float length;
        uint32_t sequence;
        uint32_t type0;
        float weight0;
        float weight1;
        float velocityMPS;
    } cases[] = {{0.5f, 2, 1, 0.16666667f, 0.8333333f, 1.1666667f}, {0.6f, 3, 9, 1.0f, 0.0f, 1.4f}};
    for (const tCase& c : cases) {
        runtimetest::cTestCharacter character;
        cActiveAnimLoco* running =
            Walk(character, {{.type = 9, .distance = 0.6f, .velocity = 0.001f}, {.type = 1, .velocity = 0.0f}},
                 runtimetest::ForwardPath(c.length));
        ASSERT_NE(running, nullptr);
        EXPECT_EQ(loco->LocoSequence(), c.sequence) << c.length;
        ASSERT_EQ(running->NumLocoCycles(), 1u);
        cILocoCycle* cycle = running->LocoCycle(0);
        // In the mixed case the type 1 entry sits in slot 0 and the step in slot 1, so the type
        // read here is 1 although the step has the larger weight.
        EXPECT_EQ(TypeOf(cycle), c.type0);
        EXPECT_FLOAT_EQ(cycle->Weight0(), c.weight0);
        EXPECT_FLOAT_EQ(cycle->Weight1(), c.weight1);
        EXPECT_FLOAT_EQ(cycle->EndDistance(), c.length);
        EXPECT_NEAR(loco->VelocityMPS(), c.velocityMPS, 1e-5f);
        EXPECT_TRUE(cycle->IsLastLocoCycle());
    }
}

// The set holds steps at headings 0 and π/4. A step at 0.3 lies between them and takes 0.3 /
// 0.7854 = 0.382 of the second and 0.618 of the first. A heading of 0.005 counts as 0 and needs
// one step. For -0.3 the same π/4 step is used mirrored, so the set needs no entry for the other
// side.
TEST_F(RunningLoco, AStepBetweenQuantisedHeadingsBlendsTwoSteps) {
    struct tCase {
        float heading;
        uint32_t cycles;
    } cases[] = {{0.005f, 1}, {0.3f, 2}, {-0.3f, 2}};
    for (const tCase& c : cases) {
        runtimetest::cTestCharacter character;
        cIPath* path = nullptr;
        // Headings count from +y, and a positive one leans towards -x, hence the minus on the
        // sine. `held` keeps the path alive while the raw pointer is passed on.
        cKJAutoRefCount<cIPath> held = runtimetest::LinearPath(
            {cVector3f(0.0f), cVector3f(-0.5f * std::sin(c.heading), 0.5f * std::cos(c.heading), 0.0f)});
        path = held;
        cActiveAnimLoco* running =
            Walk(character,
                 {{.type = 9, .distance = 0.6f, .turn = 0.0f}, {.type = 9, .distance = 0.6f, .turn = kPi / 4.0f},
                  {.type = 1}},
                 path, [&](cIChoreoRequestLoco* request) {
                     // Start and end heading equal the direction of travel, so the character goes
                     // straight ahead and no turn enters the plan.
                     request->SetStartHeading(c.heading);
                     request->SetEndHeading(c.heading);
                 });
        ASSERT_NE(running, nullptr);
        const std::vector<cILocoCycle*> heads = HeadCycles(running);
        ASSERT_EQ(heads.size(), c.cycles) << c.heading;
        float sum = 0.0f;
        for (const cILocoCycle* cycle : heads) {
            sum += cycle->BlendWeight();
        }
        // The steps play at the same time, so their weights must add up to 1 or the pose would be
        // scaled.
        EXPECT_FLOAT_EQ(sum, 1.0f);
        if (c.cycles == 2) {
            EXPECT_FLOAT_EQ(heads[1]->BlendWeight(), std::fabs(c.heading) / (kPi / 4.0f));
            // The neighbour plays at its own heading, mirrored for a turn the other way.
            EXPECT_FLOAT_EQ(heads[1]->HeadingOffset0(), c.heading > 0.0f ? kPi / 4.0f : kPi / 4.0f);
            EXPECT_EQ(heads[1]->IsMirrored(), c.heading < 0.0f);
        }
    }
}

// Cycles are pushed in playing order: two forward cycles, a blend chained to the second, then two
// steps that run side by side. Marking works from the end. Of the steps the one with weight 1 is
// marked and the one with 0.5 is not; of the rest just the forward cycle directly before the steps
// is marked, not the one before it.
TEST_F(RunningLoco, TheLastCyclesAreTheTrailingStepsAndTheCycleBeforeThem) {
    cKJAutoRefCount<cActiveAnimLoco> running(new cActiveAnimLoco());
    auto push = [&](uint32_t type, float blendWeight) {
        return running->PushLocoCycle(LocoAnimation({.type = type}), nullptr, 0.0f, 1.0f, 0.0f, 1.0f, 1, 1.0f, 0.0f,
                                      blendWeight, 0.0f, 0.0f, kFloatMax, 0.0f, 0.0f, false, 0.0f, 0.0f, 0.0f, 0.0f,
                                      0.0f);
    };
    cILocoCycle* before = push(11, 1.0f);
    cILocoCycle* forward = push(12, 1.0f);
    cILocoCycle* blend = push(30, 1.0f);
    // Without this link the blend would stand as a cycle of its own between the forward cycle and
    // the steps.
    forward->SetNextLocoCycle(blend);
    cILocoCycle* lighter = push(9, 0.5f);
    cILocoCycle* step = push(10, 1.0f);
    running->MarkLastLocoCycle(true);
    EXPECT_FALSE(before->IsLastLocoCycle());
    EXPECT_TRUE(forward->IsLastLocoCycle());
    EXPECT_FALSE(blend->IsLastLocoCycle());
    EXPECT_FALSE(lighter->IsLastLocoCycle());
    EXPECT_TRUE(step->IsLastLocoCycle());
    // The chained blend gives way to the last forward cycle.
    EXPECT_EQ(blend->InverseWeightLocoCycle(), forward);
    running->RemoveAllLocoCycles();
    EXPECT_EQ(running->NumLocoCycles(), 0u);
}

// Checks the interpolation by hand-sized numbers. The two resources pair stride 0.5 with distance
// 1 and stride 1.5 with distance 2, so a stride of 1 lies halfway and must give weight 0.5 and
// distance 1.5.
TEST_F(RunningLoco, TheHelpersFitStridesAndDistances) {
    cKJAutoRefCount<cActiveAnimLoco> running(new cActiveAnimLoco());
    cKJAutoRefCount<cIAnimResource> shorter = LocoAnimation({.type = 6, .distance = 1.0f, .stride = 0.5f});
    cKJAutoRefCount<cIAnimResource> longer = LocoAnimation({.type = 6, .distance = 2.0f, .stride = 1.5f});
    // 7 is a value no fit returns, so the checks can tell an output that was written from one left
    // alone.
    float w = 7.0f;
    EXPECT_TRUE(running->ComputeTurnWeight(shorter, longer, 1.0f, &w));
    EXPECT_FLOAT_EQ(w, 0.5f);
    // With one resource there is nothing to interpolate. The call reports false but still writes a
    // usable weight of 1.
    EXPECT_FALSE(running->ComputeTurnWeight(shorter, nullptr, 1.0f, &w));
    EXPECT_EQ(w, 1.0f);
    float a = 0.0f;
    float b = 0.0f;
    // The strides 0.5 and 1.0 map to the distances 1.0 and 1.5, one output for each.
    EXPECT_TRUE(running->ComputeTurnDistanceFromStride(shorter, longer, 0.5f, 1.0f, &a, &b));
    EXPECT_FLOAT_EQ(a, 1.0f);
    EXPECT_FLOAT_EQ(b, 1.5f);
    EXPECT_FALSE(running->ComputeTurnDistanceFromStride(shorter, nullptr, 0.5f, 1.0f, &a, &b));
    EXPECT_EQ(a, 0.5f);
    EXPECT_EQ(b, 0.5f);
    w = 7.0f;
    // A turn distance of 1.5 lies halfway between 1 and 2, which means a stride of 1; that again
    // lies halfway between the forward strides 0.5 and 1.5, so the weight is 0.5.
    EXPECT_TRUE(running->ComputeForwardWeightFromTurnDistance(shorter, longer, 1.5f, 0.5f, 1.5f, &w));
    EXPECT_FLOAT_EQ(w, 0.5f);
    w = 7.0f;
    // 3 m lies beyond both turns. Unlike the call with a missing resource, this failure leaves the
    // output as it was, so a caller must have set it beforehand.
    EXPECT_FALSE(running->ComputeForwardWeightFromTurnDistance(shorter, longer, 3.0f, 0.5f, 1.5f, &w));
    EXPECT_EQ(w, 7.0f);
}

TEST_F(RunningLoco, AWalkJustAboveNineTenthsOfTheTurnsWalksAndJustBelowIsShort) {
    struct tCase {
        float length;
        uint32_t sequence;
    } cases[] = {{1.81f, 6}, {1.79f, 5}};
    for (const tCase& c : cases) {
        runtimetest::cTestCharacter character;
        cActiveAnimLoco* running = Walk(character, kWalkSet, runtimetest::ForwardPath(c.length));
        ASSERT_NE(running, nullptr);
        EXPECT_EQ(loco->LocoSequence(), c.sequence) << c.length;
        const std::vector<uint32_t> types = Types(HeadCycles(running));
        ASSERT_GE(types.size(), 2u);
        EXPECT_EQ(types.front(), 6u);
        EXPECT_EQ(types.back(), 7u);
        EXPECT_NE(loco->VelocityBlendFunction(), nullptr);
        EXPECT_NE(loco->WeightBlendFunction(), nullptr);
    }
}

// The turns cover 1.1 m and the limit is 0.99 m, so 0.9 m is a short walk and the forward entry
// goes unused. The start takes 0.9 × 1 / 1.1 = 0.818 m and the stop the remaining 0.082 m, each
// ending or starting exactly where the other does.
TEST_F(RunningLoco, AShortWalkBelowTheTurnsSharesTheDistanceInTheirRatio) {
    runtimetest::cTestCharacter character;
    cActiveAnimLoco* running = Walk(character,
                                    {{.type = 6, .distance = 1.0f}, {.type = 7, .distance = 0.1f},
                                     {.type = 11, .distance = 1.0f}},
                                    runtimetest::ForwardPath(0.9f));
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(loco->LocoSequence(), 5u);
    const std::vector<cILocoCycle*> heads = HeadCycles(running);
    ASSERT_EQ(Types(heads), (std::vector<uint32_t>{6, 7}));
    const float start = 0.9f * 1.0f / 1.1f;
    EXPECT_NEAR(heads[0]->EndDistance(), start, 1e-6f);
    EXPECT_NEAR(heads[1]->StartDistance(), start, 1e-6f);
    EXPECT_NEAR(heads[1]->EndDistance(), 0.9f, 1e-6f);
    // The blend distance shrinks to fit the shorter turn.
    EXPECT_NEAR(running->BlendDistance(), 0.95f * (0.9f - start), 1e-6f);
}

TEST_F(RunningLoco, TurnsAreLookedUpAtTheCyclePhase) {
    // A straight start at portion 0 matches phase 0 as it is and phase 0.5 mirrored.
    struct tCase {
        float cyclePortion;
        bool mirrored;
    } cases[] = {{0.5f, true}, {0.0f, false}, {0.7f, false}, {0.3f, true}};
    // The expected choices fit the next half phase at or after the request's own. 0.3 goes on to
    // 0.5 and is mirrored; 0.7 goes on to 1, which is phase 0 again, and is not, although 0.5
    // would be nearer.
    for (const tCase& c : cases) {
        runtimetest::cTestCharacter character;
        cActiveAnimLoco* running =
            Walk(character, {{.type = 6, .portion = 0.0f}, {.type = 7}, {.type = 11}}, runtimetest::ForwardPath(4.0f),
                 [&](cIChoreoRequestLoco* request) { request->SetCyclePortionCompleted(c.cyclePortion); });
        ASSERT_NE(running, nullptr);
        const std::vector<cILocoCycle*> heads = HeadCycles(running);
        ASSERT_FALSE(heads.empty());
        ASSERT_EQ(TypeOf(heads[0]), 6u);
        EXPECT_EQ(heads[0]->IsMirrored(), c.mirrored) << c.cyclePortion;
    }
}

// Between the turns 3.8 m leaves 1.8 m and 3.4 m leaves 1.4 m. At 1 m a cycle that rounds to four
// and three half cycles. After an even number the feet are back at the phase they began with;
// after an odd number they have changed sides, so the stop is mirrored.
TEST_F(RunningLoco, AnOddNumberOfHalfCyclesLooksTheStopUpAtTheOtherPhase) {
    struct tCase {
        float length;
        bool mirrored;
        float finalPortion;
    } cases[] = {{3.8f, false, 0.0f}, {3.4f, true, 0.5f}};
    for (const tCase& c : cases) {
        runtimetest::cTestCharacter character;
        cActiveAnimLoco* running = Walk(character, kWalkSet, runtimetest::ForwardPath(c.length));
        ASSERT_NE(running, nullptr);
        const std::vector<cILocoCycle*> heads = HeadCycles(running);
        ASSERT_EQ(Types(heads), (std::vector<uint32_t>{6, 11, 7})) << c.length;
        EXPECT_EQ(heads[2]->IsMirrored(), c.mirrored) << c.length;
        // The walk ends at the stop's final portion.
        EXPECT_EQ(loco->FinalCyclePortionCompleted(), heads[2]->LocoResource0()->LocoFinalCyclePortionCompleted(c.mirrored));
        EXPECT_EQ(loco->LocoSequence(), 6u);
        // The forward cycle reaches into both turns, by q × 0.09 of the turn less half the blend distance.
        const float delta = 0.09f * (1.0f - 0.5f * 0.2f);
        EXPECT_NEAR(heads[1]->StartDistance(), 1.0f - delta, 1e-5f);
        EXPECT_NEAR(heads[1]->EndDistance(), c.length - 1.0f + delta, 1e-5f);
        EXPECT_TRUE(heads[2]->IsLastLocoCycle());
        EXPECT_FALSE(heads[1]->IsLastLocoCycle());
    }
}

// The forward cycle covers the whole path: 3.3 m at 1 m a cycle is 6.6 half cycles, rounded to 7.
// Starting at 0.5 and adding 3.5 gives 4, the end of the fourth loop. The request takes over this
// portion as 1 and not as 0.
TEST_F(RunningLoco, WithoutAStopTheWalkEndsAtTheForwardPhase) {
    runtimetest::cTestCharacter character;
    cActiveAnimLoco* running = Walk(character, {{.type = 11, .distance = 1.0f}}, runtimetest::ForwardPath(3.3f));
    ASSERT_NE(running, nullptr);
    ASSERT_EQ(running->NumLocoCycles(), 1u);
    cILocoCycle* forward = running->LocoCycle(0);
    // Half a cycle in at the start, seven half cycles: four loops ending at portion 1.
    EXPECT_EQ(forward->StartCyclePortionCompleted(), 0.5f);
    EXPECT_EQ(forward->EndCyclePortionCompleted(), 1.0f);
    EXPECT_EQ(forward->NumLoops(), 4u);
    EXPECT_EQ(loco->FinalCyclePortionCompleted(), 1.0f);
    EXPECT_EQ(forward->StartDistance(), 0.0f);
    EXPECT_FLOAT_EQ(forward->EndDistance(), 3.3f);
}

// Giving the request an end cycle weight is what opens the end. The walk then finishes in its
// forward cycle without the stop, and the weight fades over a fixed 140 ticks instead of the
// 233.33 planned for the closed walk.
TEST_F(RunningLoco, AnOpenEndBlendsOutOver140Ticks) {
    struct tCase {
        bool openEnd;
        float blendOut;
    } cases[] = {{false, 233.33333f}, {true, 140.0f}};
    for (const tCase& c : cases) {
        runtimetest::cTestCharacter character;
        cActiveAnimLoco* running =
            Walk(character, kWalkSet, runtimetest::ForwardPath(4.0f), [&](cIChoreoRequestLoco* request) {
                if (c.openEnd) {
                    request->SetEndCycleWeight(0.5f);
                }
            });
        ASSERT_NE(running, nullptr);
        cKJAutoRefCount<cIBlendFunction2> weight = loco->WeightBlendFunction();
        ASSERT_NE(weight, nullptr);
        EXPECT_FLOAT_EQ(weight->BlendOutDurationTicks(), c.blendOut);
        // An open end has no stop.
        EXPECT_EQ(TypeOf(HeadCycles(running).back()), c.openEnd ? 11u : 7u);
    }
}

// A forward cycle that covers no ground can't fill a distance: 3 m divided by 0 m a cycle has no
// finite loop count. The plan leaves it out and keeps the turns, although they are far shorter
// than the path.
TEST_F(RunningLoco, ForwardResourcesOfNoDistanceGiveNoForwardCycles) {
    runtimetest::cTestCharacter character;
    cActiveAnimLoco* running = Walk(character,
                                    {{.type = 6, .distance = 1.0f}, {.type = 7, .distance = 1.0f},
                                     {.type = 11, .distance = 0.0f}},
                                    runtimetest::ForwardPath(5.0f));
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(Types(HeadCycles(running)), (std::vector<uint32_t>{6, 7}));
}

TEST_F(RunningLoco, FitsWithNothingToShareOutStayFinite) {
    // The last half cycle goes to the stop side while start and forward distances cannot move: the fit
    // takes the slower blend whole.
    {
        runtimetest::cTestCharacter character;
        cActiveAnimLoco* running = Walk(character,
                                        {{.type = 6, .distance = 1.0f}, {.type = 7, .distance = 1.0f},
                                         {.type = 7, .distance = 2.0f}, {.type = 11, .distance = 1.0f}},
                                        runtimetest::ForwardPath(4.1f));
        ASSERT_NE(running, nullptr);
        const std::vector<cILocoCycle*> heads = HeadCycles(running);
        ASSERT_EQ(Types(heads), (std::vector<uint32_t>{6, 11, 7}));
        EXPECT_EQ(heads[1]->Weight0(), 1.0f);
        EXPECT_EQ(heads[1]->Weight1(), 0.0f);
        // 3.1 is 4.1 less 1, so of the two stops the 1 m one is used.
        EXPECT_FLOAT_EQ(heads[2]->StartDistance(), 3.1f);
    }
    // A walk of exactly 0.9 of the turns, with the turns at 4 m: the cruise share is whole.
    {
        runtimetest::cTestCharacter character;
        cActiveAnimLoco* running = Walk(character,
                                        {{.type = 6, .distance = 2.22222233f}, {.type = 7, .distance = 2.22222233f},
                                         {.type = 11, .distance = 1.0f}},
                                        runtimetest::ForwardPath(4.0f));
        ASSERT_NE(running, nullptr);
        // Guards the premise of this case: the rounded float product must be exactly 4, or the
        // walk would fall to one side of the limit and the even split would go untested.
        ASSERT_EQ(0.9f * (2.22222233f + 2.22222233f), 4.0f);
        // A length equal to the limit still counts as a short walk.
        EXPECT_EQ(loco->LocoSequence(), 5u);
        cIBlendFunction2* velocity = loco->VelocityBlendFunction();
        ASSERT_NE(velocity, nullptr);
        // A share worked out as 0 / 0 would give NaN here, and the speed of the whole request with
        // it.
        EXPECT_TRUE(std::isfinite(velocity->TargetValue()));
        EXPECT_GT(velocity->TargetValue(), 0.0f);
    }
}

// Adds what the stop tests share. On the 6 m path with `kWalkSet` the start covers about the first
// metre and the stop the last, so the distance asked for decides which cycle is playing when the
// stop comes: 0.3 is in the start, 3 in the forward cycle and 5.3 in the stop.
class StoppingLoco : public RunningLoco {
protected:
    // A 6 m walk walked to `distance`.
    cActiveAnimLoco* WalkingAt(runtimetest::cTestCharacter& character, float distance) {
        cActiveAnimLoco* running = Walk(character, kWalkSet, runtimetest::ForwardPath(6.0f));
        // A fatal assertion can't be used in a function that returns a value, so a failure is
        // recorded here and callers check the pointer themselves.
        EXPECT_NE(running, nullptr);
        EXPECT_TRUE(WalkTo(character, distance));
        return running;
    }

    // Returns the first cycle of that type, or null. The tests rely on the null to show that a
    // cycle has been removed.
    static cILocoCycle* OfType(cActiveAnimLoco* running, uint32_t type) {
        for (cILocoCycle* cycle : HeadCycles(running)) {
            if (TypeOf(cycle) == type) {
                return cycle;
            }
        }
        return nullptr;
    }
};

// A forward cycle can be left at 1/6 or 2/3 of its phase, and the next of these ahead is taken.
// From 0.4 that is 2/3, from 0.1 it is 1/6. From 0.7 both have passed, so 1/6 of the next round is
// used and the loop count becomes 2. Leaving at 1/6 ends the walk at portion 0.5, leaving at 2/3
// at portion 0.
TEST_F(StoppingLoco, StoppingAtTheNextSixthOrTwoThirds) {
    struct tCase {
        float phase;
        float endPortion;
        uint32_t loops;
        float finalPortion;
    } cases[] = {{0.7f, 1.0f / 6.0f, 2, 0.5f}, {0.4f, 2.0f / 3.0f, 1, 0.0f}, {0.1f, 1.0f / 6.0f, 1, 0.5f}};
    for (const tCase& c : cases) {
        runtimetest::cTestCharacter character;
        ticks = 0;
        cActiveAnimLoco* running = WalkingAt(character, 3.0f);
        ASSERT_NE(running, nullptr);
        cILocoCycle* forward = OfType(running, 11);
        ASSERT_NE(forward, nullptr);
        // Both values are read before the stop, since stopping rewrites the forward cycle they
        // describe.
        const float cur = loco->CurrentDataSourceParam();
        const float mid = forward->MidCycleDistance();
        // Sets the phase directly, so that the case doesn't depend on where the walk happened to
        // be after 3 m.
        loco->SetCyclePortionCompleted(c.phase);
        running->StopLocomotion(false, true);
        EXPECT_FLOAT_EQ(forward->EndCyclePortionCompleted(), c.endPortion) << c.phase;
        EXPECT_EQ(forward->NumLoops(), c.loops) << c.phase;
        EXPECT_EQ(loco->FinalCyclePortionCompleted(), c.finalPortion) << c.phase;
        ASSERT_NE(forward->ChoreoRequest0(), nullptr);
        // The cycle's own animation request must get the same end and loop count, or it would play
        // on to the end planned before the stop.
        EXPECT_FLOAT_EQ(forward->ChoreoRequest0()->EndPortionCompleted(), c.endPortion);
        EXPECT_EQ(forward->ChoreoRequest0()->NumLoops(), c.loops);
        // The cycle ends where that portion falls; the stop is gone and no standing animation was in the set.
        const float d = c.endPortion - c.phase + (c.loops == 2 ? 1.0f : 0.0f);
        EXPECT_NEAR(forward->EndDistance(), cur + d * mid, 1e-4f);
        EXPECT_EQ(OfType(running, 7), nullptr);
        EXPECT_EQ(OfType(running, 6), nullptr);
        EXPECT_TRUE(forward->IsLastLocoCycle());
        EXPECT_EQ(loco->ExpirationRule(), cIChoreoRequest::kExpireWhenFadedOut);
        // The request counts its end as a share of the 6 m path, so it has to move along with the
        // cycle's new end.
        EXPECT_NEAR(loco->EndPortionCompleted(), forward->EndDistance() / 6.0f, 1e-4f);
    }
}

TEST_F(StoppingLoco, AStartedTurnInPlaceIsLeftToFinish) {
    runtimetest::cTestCharacter character;
    cActiveAnimLoco* running = Walk(character, {{.type = 8}}, runtimetest::ForwardPath(0.0f));
    ASSERT_NE(running, nullptr);
    // One update carries the turn past its start ticks. Before that, a stop would drop the
    // request, as the next test shows.
    character.queue->AnimUpdate(20, 0, true, false, 0);
    ASSERT_TRUE(loco->HasStartTicksPassed());
    cIBlendFunction2* weight = loco->WeightBlendFunction();
    const auto rule = loco->ExpirationRule();
    running->StopLocomotion(true, false);
    EXPECT_EQ(running->NumLocoCycles(), 1u);
    // Comparing pointers is enough: a stop that took effect would have replaced the function by a
    // new fade-out.
    EXPECT_EQ(loco->WeightBlendFunction(), weight);
    EXPECT_EQ(loco->ExpirationRule(), rule);
}

// Planning happens on queueing even when the start lies far ahead, so there are cycles to remove.
// As nothing has been shown yet, the request expires at once and both blend functions go, rather
// than fading out.
TEST_F(StoppingLoco, ARequestNotYetStartedExpiresWithEveryCycleRemoved) {
    runtimetest::cTestCharacter character;
    cActiveAnimLoco* running = Walk(character, kWalkSet, runtimetest::ForwardPath(6.0f),
                                    [](cIChoreoRequestLoco* request) { request->SetStartTicks(100000); });
    ASSERT_NE(running, nullptr);
    ASSERT_GT(running->NumLocoCycles(), 0u);
    running->StopLocomotion(true, false);
    EXPECT_EQ(running->NumLocoCycles(), 0u);
    EXPECT_TRUE(loco->IsExpired());
    EXPECT_FLOAT_EQ(loco->Weight(), 0.001f);
    EXPECT_EQ(loco->WeightBlendFunction(), nullptr);
    EXPECT_EQ(loco->VelocityBlendFunction(), nullptr);
}

// At 5.3 m the walk is already inside its final stop. A further call must not plan a second one,
// so the cycle count and the velocity function stay the same.
TEST_F(StoppingLoco, AWalkAlreadyStoppingIsLeftAlone) {
    runtimetest::cTestCharacter character;
    cActiveAnimLoco* running = WalkingAt(character, 5.3f);
    ASSERT_NE(running, nullptr);
    const uint32_t count = running->NumLocoCycles();
    cIBlendFunction2* velocity = loco->VelocityBlendFunction();
    running->StopLocomotion(true, false);
    EXPECT_EQ(running->NumLocoCycles(), count);
    EXPECT_EQ(loco->VelocityBlendFunction(), velocity);
}

// The start turn is left to finish, and the 1 m stop follows directly at its end; the forward
// cycle between them is dropped. The start must remain the same object with the same end, since it
// is being played.
TEST_F(StoppingLoco, StoppingNowDuringTheStartTurnStopsRightAfterIt) {
    runtimetest::cTestCharacter character;
    cActiveAnimLoco* running = WalkingAt(character, 0.3f);
    ASSERT_NE(running, nullptr);
    cILocoCycle* start = OfType(running, 6);
    ASSERT_NE(start, nullptr);
    const float startEnd = start->EndDistance();
    ASSERT_LT(loco->CurrentDataSourceParam(), startEnd);
    running->StopLocomotion(true, false);
    const std::vector<cILocoCycle*> heads = HeadCycles(running);
    ASSERT_EQ(Types(heads), (std::vector<uint32_t>{6, 7}));
    EXPECT_EQ(heads[0], start);
    EXPECT_EQ(start->EndDistance(), startEnd);
    EXPECT_EQ(heads[1]->StartDistance(), startEnd);
    EXPECT_FLOAT_EQ(heads[1]->EndDistance(), startEnd + 1.0f);
    EXPECT_EQ(loco->FinalCyclePortionCompleted(), heads[1]->LocoResource0()->LocoFinalCyclePortionCompleted(false));
}

TEST_F(StoppingLoco, TheRequestReachesItsRunningLocomotion) {
    runtimetest::cTestCharacter character;
    cActiveAnimLoco* running = WalkingAt(character, 3.0f);
    ASSERT_NE(running, nullptr);
    // The request must have faded in for this path: at 0.001, the weight a dropped request is left
    // with, the stop would have nothing to fade out.
    ASSERT_GT(loco->Weight(), 0.001f);
    loco->StopLocomotion(ticks, false, false);
    EXPECT_TRUE(loco->IsAborted());
    EXPECT_EQ(loco->ExpirationRule(), cIChoreoRequest::kExpireWhenFadedOut);
    EXPECT_EQ(OfType(running, 7), nullptr);
    ASSERT_NE(OfType(running, 11), nullptr);
    EXPECT_TRUE(OfType(running, 11)->IsLastLocoCycle());
    // Marking the request for removal drops every cycle.
    loco->MarkForRemoval();
    EXPECT_EQ(running->NumLocoCycles(), 0u);
}

// Runs a walk until the queue lets it go and then checks the root bone. The set is built with its
// moving flag on, so that the animations carry the root along the path.
TEST_F(StoppingLoco, AFiveMetreWalkEndsAtThePathEnd) {
    runtimetest::cTestCharacter character;
    // The root turns about z, so that it follows the path.
    cKJAutoRefCount<nVXSceneGraph::cIBoneDataExtension> rootData;
    character.Bone("root_trans")->QIExtension(nVXSceneGraph::cIBoneDataExtension::kIID, rootData.AsPPVoidParam(),
                                              nullptr);
    ASSERT_NE(rootData, nullptr);
    rootData->SetHeadingOffsetAxis(nVXSceneGraph::cIBoneDataExtension::kHeadingZ);
    cActiveAnimLoco* running = Walk(
        character,
        {{.type = 6, .distance = 1.0f, .velocity = 0.001f}, {.type = 7, .distance = 1.0f, .velocity = 0.001f},
         {.type = 11, .distance = 1.2f, .velocity = 0.0015f}},
        runtimetest::LinearPath({cVector3f(0.0f), cVector3f(0.0f, 5.0f, 0.0f)}), {}, true);
    ASSERT_NE(running, nullptr);
    bool gone = false;
    // Ends as soon as the queue no longer lists the request, or after 40000 ticks. The fixture
    // still holds its own reference, so `loco` can be read afterwards.
    for (int i = 0; i < 2000 && !gone; ++i) {
        ticks += 20;
        character.queue->AnimUpdate(ticks, 0, true, true, 0);
        gone = character.queue->IndexOfChoreoRequest(loco) == -1;
    }
    ASSERT_TRUE(gone);
    EXPECT_TRUE(loco->IsExpired());
    // What remains in the queue may include animation requests. None of them may still name the
    // finished walk, or it would go on steering them.
    for (uint32_t i = 0; i < character.queue->NumChoreoRequests(); ++i) {
        cKJAutoRefCount<cIChoreoRequestAnim> anim;
        character.queue->ChoreoRequest(i)->QueryInterface(cIChoreoRequestAnim::kIID, anim.AsPPVoidParam());
        EXPECT_TRUE(anim == nullptr || anim->ChoreoRequestLoco() != loco.operator->()) << i;
    }
    const cVector3f root = character.Bone("root_trans")->GlobalTransform().Translation();
    EXPECT_NEAR(root[0], 0.0f, 0.05f);
    EXPECT_NEAR(root[1], 5.0f, 0.05f);
}

} // namespace
