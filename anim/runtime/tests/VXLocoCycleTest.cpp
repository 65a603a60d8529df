/*
 * Checks how a locomotion cycle turns the distance or time of its locomotion request into weights,
 * speeds and phases of the animation requests it puts on a character's queue. The fixture feeds a
 * distance to the request and then updates the cycle, and the tests read the results from the
 * cycle, its one or two requests and the locomotion request. Further tests cover linked cycles,
 * which share a weight and are shut down along the chain. A shutdown marks requests in the queue,
 * so the queue must outlive the cycles.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "anim/runtime/tests/LocoTestSupport.h"

namespace {

using namespace nVXSceneDBAnim;
using runtimetest::LocoAnimation;
using runtimetest::tLoco;

// Used as a ramp origin that no distance reaches, which keeps the speed ramp out of tests that do
// not ask for it.
constexpr float kFloatMax = std::numeric_limits<float>::max();

// A cycle on the test character's queue, driven by a locomotion request that is in no queue, so that the
// test sets its distance and sequence directly.
class LocoCycles : public runtimetest::LocoFixture {
protected:
    void SetUp() override {
        runtimetest::LocoFixture::SetUp();
        character = std::make_unique<runtimetest::cTestCharacter>();
        loco = runtimetest::LocoRequest(runtimetest::ForwardPath(1000.0f));
        loco->AnimUpdate(0);
        cycle = runtimetest::Create<cILocoCycle>(cLocoCycle::kCLSID, cILocoCycle::kIID);
        ASSERT_NE(cycle, nullptr);
    }

    void TearDown() override {
        // The cycle goes first, while the queue holding its requests still exists. The character,
        // which owns the queue, is destroyed last.
        cycle->Shutdown();
        cycle = nullptr;
        loco = nullptr;
        character.reset();
    }

    // Sets the distance before the update, since the cycle reads it from the request. The result
    // is that of AnimUpdate, which is true once the last cycle has ended.
    bool At(float distance, int32_t ticks = 10) {
        loco->SetCurrentDataSourceParam(distance);
        return cycle->AnimUpdate(ticks, character->queue, loco);
    }

    std::unique_ptr<runtimetest::cTestCharacter> character;
    cKJAutoRefCount<cIChoreoRequestLoco> loco;
    cKJAutoRefCount<cILocoCycle> cycle;
};

TEST_F(LocoCycles, ANewCycleHasItsDefaults) {
    EXPECT_EQ(cycle->EndCyclePortionCompleted(), 1.0f);
    EXPECT_EQ(cycle->NumLoops(), 1u);
    EXPECT_EQ(cycle->BlendWeight(), 1.0f);
    EXPECT_EQ(cycle->GlobalWeight(), 0.0f);
    EXPECT_EQ(cycle->FirstLocoCycle(), cycle.operator->());
    EXPECT_FALSE(cycle->IsLastLocoCycle());
    // The blocks hold the whole cycle.
    static_assert(sizeof(cLocoCycle) > 128);
}

TEST_F(LocoCycles, TheWeightFadesAcrossTheBlendDistance) {
    cycle->SetLocoResource0(LocoAnimation({.type = 11}));
    cycle->SetBlendDistance(10.0f);
    cycle->SetStartDistance(100.0f);
    cycle->SetEndDistance(200.0f);
    cycle->SetMidCycleDistance(1.0f);
    cycle->SetEndCycleDistance(1.0f);
    cycle->SetRampedCycleOrigin(kFloatMax);
    // The blend distance of 10 lies half before and half after the start at 100, so the fade in
    // runs from 95 to 105. At 94 the cycle has not begun and makes no request.
    EXPECT_FALSE(At(94.0f));
    EXPECT_EQ(cycle->ChoreoRequest0(), nullptr);
    EXPECT_EQ(character->queue->NumChoreoRequests(), 0u);
    At(95.0f);
    ASSERT_NE(cycle->ChoreoRequest0(), nullptr);
    EXPECT_EQ(character->queue->NumChoreoRequests(), 1u);
    EXPECT_EQ(cycle->GlobalWeight(), 0.0f);
    // The weight floor.
    EXPECT_FLOAT_EQ(cycle->ChoreoRequest0()->Weight(), 0.001f);
    At(100.0f, 20);
    EXPECT_FLOAT_EQ(cycle->GlobalWeight(), 0.5f);
    EXPECT_FLOAT_EQ(cycle->ChoreoRequest0()->Weight(), 0.5f);
    EXPECT_FLOAT_EQ(loco->CycleGlobalWeight(), 0.5f);
    // Eased: a quarter of the way in is below a quarter.
    At(97.5f, 30);
    // At 97.5 the fade is 2.5 / 10 = 0.25 of the way, and the cosine turns that into about 0.146.
    EXPECT_FLOAT_EQ(cycle->GlobalWeight(), 1.0f - 0.5f * (std::cos(3.14159265f * 0.25f) + 1.0f));
    At(150.0f, 40);
    EXPECT_FLOAT_EQ(cycle->GlobalWeight(), 1.0f);
    // The end weight is not limited to 1: the fade out ends at 205, and (205 - 150) / 10 = 5.5. At
    // 206 it is already below 0, which takes the global weight to 0.
    EXPECT_FLOAT_EQ(cycle->EndWeight(), 5.5f);
    At(206.0f, 50);
    EXPECT_LT(cycle->EndWeight(), 0.0f);
    EXPECT_EQ(cycle->GlobalWeight(), 0.0f);
    // Forward cycles follow the distance: phase from the mid cycle origin.
    EXPECT_TRUE(cycle->ChoreoRequest0()->ExternalSyncEnabled());
}

TEST_F(LocoCycles, ATimedWalkFadesOver110Ticks) {
    // With this sequence the fade runs on ticks, not on distance, so the distance stays at 0
    // throughout.
    loco->SetLocoSequence(1);
    loco->SetStartTicks(1000);
    cycle->SetLocoResource0(LocoAnimation({.type = 8, .duration = 1000.0f}));
    cycle->SetRampedCycleOrigin(kFloatMax);
    // An unset end stays unset through a time shift, and is then taken from the request.
    cycle->TimeAdjustment(500);
    At(0.0f, 1000);
    // The 110 ticks are centred on the start as the blend distance is: half the weight at 1000,
    // all of it 55 ticks later.
    EXPECT_FLOAT_EQ(cycle->GlobalWeight(), 0.5f);
    At(0.0f, 1055);
    EXPECT_FLOAT_EQ(cycle->GlobalWeight(), 1.0f);
    // The end is the animation's: 1000 ticks at speed 1 (velocity 0.001 per tick, no distance).
    ASSERT_EQ(cycle->ChoreoRequest0()->EndTicks(true), 2000);
    At(0.0f, 1990);
    // The fade out ends at 2000 + 55. At 1990 there are 65 of 110 ticks left, which eases to about
    // 0.64.
    const float nearEnd = 1.0f - 0.5f * (std::cos(3.14159265f * (10.0f + 55.0f) / 110.0f) + 1.0f);
    EXPECT_FLOAT_EQ(cycle->GlobalWeight(), nearEnd);
    // A set end moves with the time.
    cycle->TimeAdjustment(500);
    // The end is now at 2500, so 1991 lies far before the fade, and 2490 is again 10 ticks before
    // the end and gives the earlier weight.
    At(0.0f, 1991);
    EXPECT_FLOAT_EQ(cycle->GlobalWeight(), 1.0f);
    At(0.0f, 2490);
    EXPECT_FLOAT_EQ(cycle->GlobalWeight(), nearEnd);
}

TEST_F(LocoCycles, SpeedsFollowTheRampAndTheMixFollowsTheWantedDistance) {
    // Ramp: from 0.002 to 0.002 per tick, 10 m in takes 5000 ticks, half of 10000: u = (1 + 3) / 2.
    cycle->SetLocoResource0(LocoAnimation({.type = 11, .duration = 1000.0f}));
    cycle->SetEndDistance(100.0f);
    cycle->SetMidCycleDistance(1.0f);
    cycle->SetEndCycleDistance(3.0f);
    cycle->SetRampedCycleOrigin(10.0f);
    cycle->SetRampedDistance(40.0f);
    cycle->SetRampedVelocityStartMPT(0.002f);
    cycle->SetRampedVelocityEndMPT(0.002f);
    cycle->SetRampedTicksDuration(10000.0f);
    loco->SetVelocityMPT(0.002f);
    At(20.0f);
    // Wanted ticks per cycle 2 / 0.002 = 1000: speed 1.
    EXPECT_FLOAT_EQ(cycle->ChoreoRequest0()->Speed(), 1.0f);
    // A ramp of no duration is over.
    cycle->SetRampedTicksDuration(0.0f);
    At(20.0f, 20);
    // Past the ramp the end cycle distance of 3 applies in full: 3 / 0.002 = 1500 ticks are wanted
    // for an animation of 1000.
    EXPECT_FLOAT_EQ(cycle->ChoreoRequest0()->Speed(), 1000.0f / 1500.0f);
    // Unequal ramp ends: a = 0.5 (s1 - s0) / T, x = s0 t + a t².
    cycle->SetRampedTicksDuration(10000.0f);
    cycle->SetRampedVelocityEndMPT(0.004f);
    At(20.0f, 30);
    // With equal ramp speeds a would be 0 and the root formula below would divide by zero, so that
    // case needs the plain distance over speed used at the top of the test.
    const float a = 0.5f * 0.002f / 10000.0f;
    // Here a is 1e-7 and t about 4142 ticks. That makes u about 1.83, a wanted time of about 914
    // ticks and a speed of about 1.094.
    const float t = (-0.002f + std::sqrt(0.002f * 0.002f + 4.0f * a * 10.0f)) / (2.0f * a);
    const float u = 1.0f * (1.0f - t / 10000.0f) + 3.0f * (t / 10000.0f);
    EXPECT_NEAR(cycle->ChoreoRequest0()->Speed(), 1000.0f / (u / 0.002f), 1e-5f);
}

TEST_F(LocoCycles, TwoResourcesMixByTheStretchedDistances) {
    // m is the first resource's share, (stretch * c1 - wanted) / (stretch * (c1 - c0)), kept
    // within 0 and 1. The second row gives (4 - 3) / 2 = 0.5. The last row has equal distances,
    // where that division is impossible, and gives the first resource everything.
    struct tCase {
        float c0;
        float c1;
        float stretch;
        float wanted;
        float m;
    } cases[] = {{1.0f, 2.0f, 1.0f, 1.5f, 0.5f}, {1.0f, 2.0f, 2.0f, 3.0f, 0.5f}, {1.0f, 2.0f, 1.0f, 0.5f, 1.0f},
                 {1.0f, 2.0f, 1.0f, 2.5f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.5f, 1.0f}};
    int32_t ticks = 10;
    for (const tCase& c : cases) {
        // Clears the cycle for the next row, so the resources and distances are set again
        // afterwards.
        cycle->Shutdown();
        character->queue->SetStretchFactor(c.stretch);
        cycle->SetLocoResource0(LocoAnimation({.type = 11, .distance = c.c0, .duration = 1000.0f}));
        cycle->SetLocoResource1(LocoAnimation({.type = 11, .distance = c.c1, .duration = 2000.0f}));
        cycle->SetEndDistance(100.0f);
        cycle->SetMidCycleDistance(c.wanted);
        cycle->SetRampedCycleOrigin(kFloatMax);
        cycle->SetBlendWeight(0.8f);
        At(50.0f, ticks += 10);
        EXPECT_FLOAT_EQ(loco->CycleWeight(), c.m) << c.c0 << " " << c.c1 << " " << c.wanted;
        ASSERT_NE(cycle->ChoreoRequest1(), nullptr);
        // The blend weight scales both shares: m = 0.5 gives 0.4 each. With m = 1 the second
        // request keeps the floor of 0.001 rather than 0.
        EXPECT_FLOAT_EQ(cycle->ChoreoRequest0()->Weight(), std::fmax(c.m * 0.8f, 0.001f));
        EXPECT_FLOAT_EQ(cycle->ChoreoRequest1()->Weight(), std::fmax((1.0f - c.m) * 0.8f, 0.001f));
        // Each resource plays its own duration in the wanted ticks.
        const float p = c.wanted / 0.001f;
        // The request moves 0.001 per tick, so a wanted distance of 1.5 takes 1500 ticks and the
        // animation of 2000 plays at about 1.33.
        EXPECT_FLOAT_EQ(cycle->ChoreoRequest1()->Speed(), 2000.0f / p);
        // The second request is tied to the first, which keeps the two mixed animations in step.
        EXPECT_EQ(cycle->ChoreoRequest1()->ChoreoRequestSync(), cycle->ChoreoRequest0());
    }
}

TEST_F(LocoCycles, WeightsHaveAFloorUnlessTheCycleIsDropped) {
    cycle->SetLocoResource0(LocoAnimation({.type = 11}));
    cycle->SetEndDistance(100.0f);
    cycle->SetRampedCycleOrigin(kFloatMax);
    cycle->SetBlendWeight(0.0004f);
    At(1.0f);
    EXPECT_FLOAT_EQ(cycle->ChoreoRequest0()->Weight(), 0.001f);
    // Once the request has expired a cycle that is not the last is dropped: weight 0.
    loco->SetExpirationRule(cIChoreoRequest::kExpireNow);
    ASSERT_TRUE(loco->IsExpired());
    At(2.0f, 20);
    // The cycle marks itself as dropped with -1, while the locomotion request is given 0, so the
    // mark does not leak out as a weight.
    EXPECT_EQ(cycle->GlobalWeight(), -1.0f);
    EXPECT_EQ(cycle->ChoreoRequest0()->Weight(), 0.0f);
    EXPECT_EQ(loco->CycleGlobalWeight(), 0.0f);
    // The last one keeps its weight and reports the end.
    cycle->SetIsLastLocoCycle(true);
    EXPECT_TRUE(At(3.0f, 30));
}

TEST_F(LocoCycles, StandingLoopsForeverAndAStepKeepsNoHeadingForItsPartner) {
    // Each row is set up with 3 loops and a heading offset of 0.3, so other values in the table
    // are what the type imposes: type 1 replaces the loop count and type 10 clears the heading.
    struct tCase {
        uint32_t type;
        uint32_t loops;
        float heading;
        bool sync;
    } cases[] = {{1, 0xFFFFFFFFu, 0.3f, false}, {10, 3, 0.0f, false}, {9, 3, 0.3f, false}, {6, 3, 0.3f, true},
                 {7, 3, 0.3f, true},           {20, 3, 0.3f, true},  {21, 3, 0.3f, false}};
    int32_t ticks = 10;
    for (const tCase& c : cases) {
        cycle->Shutdown();
        cycle->SetLocoResource0(LocoAnimation({.type = c.type}));
        cycle->SetNumLoops(3);
        cycle->SetHeadingOffset0(0.3f);
        cycle->SetEndDistance(10.0f);
        cycle->SetRampedCycleOrigin(kFloatMax);
        At(1.0f, ticks += 10);
        ASSERT_NE(cycle->ChoreoRequest0(), nullptr);
        EXPECT_EQ(cycle->ChoreoRequest0()->NumLoops(), c.loops) << c.type;
        EXPECT_FLOAT_EQ(cycle->ChoreoRequest0()->HeadingOffset(), c.heading) << c.type;
        EXPECT_EQ(cycle->ChoreoRequest0()->ExternalSyncEnabled(), c.sync) << c.type;
        EXPECT_EQ(cycle->ChoreoRequest0()->ChoreoRequestLoco(), loco.operator->());
    }
}

TEST_F(LocoCycles, ThePhaseFollowsTheDistance) {
    // A start turn from 2 to 6: a quarter of the way gives a quarter of the animation.
    cycle->SetLocoResource0(LocoAnimation({.type = 6, .duration = 800.0f}));
    cycle->SetStartDistance(2.0f);
    cycle->SetEndDistance(6.0f);
    cycle->SetRampedCycleOrigin(kFloatMax);
    At(3.0f);
    // (3 - 2) / (6 - 2) = 0.25, and the locomotion request is given the same portion.
    EXPECT_FLOAT_EQ(cycle->ChoreoRequest0()->PortionCompleted(), 0.25f);
    EXPECT_FLOAT_EQ(loco->CyclePortionCompleted(), 0.25f);
    // A forward cycle counts whole cycles from its mid origin; a zero cycle distance gives phase 0.
    cycle->Shutdown();
    cycle->SetLocoResource0(LocoAnimation({.type = 11, .duration = 800.0f}));
    cycle->SetMidCycleDistance(1.5f);
    cycle->SetMidCycleOrigin(0.5f);
    At(5.0f, 20);
    // (5 - 0.5) / 1.5 is exactly 3 cycles, so the phase is back at 0. At 5.75 it is 3.5 cycles, so
    // half of the 800 ticks, 400, have been played.
    EXPECT_NEAR(cycle->ChoreoRequest0()->PortionCompleted(), 0.0f, 1e-5f);
    At(5.75f, 30);
    EXPECT_NEAR(cycle->ChoreoRequest0()->PortionCompleted(), 0.5f, 1e-5f);
    EXPECT_NEAR(cycle->ChoreoRequest0()->CurrentDataSourceParam(), 400.0f, 1e-2f);
    cycle->SetMidCycleDistance(0.0f);
    At(5.8f, 40);
    EXPECT_EQ(cycle->ChoreoRequest0()->PortionCompleted(), 0.0f);
}

TEST_F(LocoCycles, ChainedCyclesTakeTheFirstOnesWeightAndShutDownTogether) {
    cKJAutoRefCount<cILocoCycle> next = runtimetest::Create<cILocoCycle>(cLocoCycle::kCLSID, cILocoCycle::kIID);
    cKJAutoRefCount<cILocoCycle> other = runtimetest::Create<cILocoCycle>(cLocoCycle::kCLSID, cILocoCycle::kIID);
    cycle->SetLocoResource0(LocoAnimation({.type = 11}));
    cycle->SetBlendDistance(2.0f);
    cycle->SetEndDistance(100.0f);
    cycle->SetRampedCycleOrigin(kFloatMax);
    next->SetLocoResource0(LocoAnimation({.type = 30}));
    next->SetEndDistance(100.0f);
    next->SetRampedCycleOrigin(kFloatMax);
    // One call links both directions, so the next cycle can find its previous one and the first of
    // the chain.
    cycle->SetNextLocoCycle(next);
    EXPECT_EQ(next->PreviousLocoCycle(), cycle.operator->());
    EXPECT_EQ(next->FirstLocoCycle(), cycle.operator->());
    // The first cycle is updated before the next one, which takes over the weight computed here.
    At(0.5f);
    next->AnimUpdate(10, character->queue, loco);
    EXPECT_FLOAT_EQ(next->GlobalWeight(), cycle->GlobalWeight());
    // An inverse-weight cycle takes its share: k = 1 − u / (g + u).
    other->SetLocoResource0(LocoAnimation({.type = 11}));
    other->SetEndDistance(100.0f);
    other->SetRampedCycleOrigin(kFloatMax);
    other->AnimUpdate(10, character->queue, loco);
    ASSERT_FLOAT_EQ(other->GlobalWeight(), 1.0f);
    next->SetInverseWeightLocoCycle(other);
    next->AnimUpdate(10, character->queue, loco);
    const float g = cycle->GlobalWeight();
    // u is 1 here, so the factor comes to g / (g + 1): a g of 0.5 would leave a weight of about
    // 0.167.
    EXPECT_FLOAT_EQ(next->GlobalWeight(), g * (1.0f - 1.0f / (g + 1.0f)));
    // Keeps the request alive beyond the shutdown, so that the queue can still be asked about it.
    cKJAutoRefCount<cIChoreoRequestAnim> chained(next->ChoreoRequest0());
    ASSERT_NE(chained, nullptr);
    cycle->Shutdown();
    EXPECT_EQ(cycle->NextLocoCycle(), nullptr);
    EXPECT_EQ(next->PreviousLocoCycle(), nullptr);
    // Shutting down the first cycle passes along the chain: the next one loses its resource and
    // its inverse-weight cycle as well as its link.
    EXPECT_EQ(next->LocoResource0(), nullptr);
    EXPECT_EQ(next->InverseWeightLocoCycle(), nullptr);
    // The requests were marked for removal.
    character->queue->RemoveMarkedChoreoRequests();
    EXPECT_EQ(character->queue->IndexOfChoreoRequest(chained), -1);
    // This cycle was a weight source and not part of the chain, so the shutdown above did not
    // reach it. It has to be done before TearDown destroys the queue.
    other->Shutdown();
}

} // namespace
