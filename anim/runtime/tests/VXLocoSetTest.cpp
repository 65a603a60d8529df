/*
 * Checks a loco set, a sorted list of animation resources that carry a type, a velocity, a turn
 * angle and a cycle phase. The tests build a set from short descriptions and then query it by
 * index, since sorting decides where an entry lands whatever order it was given in. Searches take
 * a start index and answer -1 when nothing fits, so a caller steps through the matches by passing
 * back the last answer.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "anim/runtime/tests/LocoTestSupport.h"

namespace {

using namespace nVXSceneDBAnim;
using runtimetest::LocoAnimation;
using runtimetest::tLoco;

constexpr float kPi = 3.14159265f;

class LocoSets : public runtimetest::LocoFixture {};

TEST_F(LocoSets, EntriesSortByTypeThenVelocityAndTheDefaultsOutliveThem) {
    cKJAutoRefCount<cLocoSet> set =
        runtimetest::LocoSet({{.type = 11, .velocity = 0.003f}, {.type = 6, .velocity = 0.001f},
                              {.type = 11, .velocity = 0.002f}});
    ASSERT_EQ(set->NumLocoResources(), 3u);
    const uint32_t types[3] = {6, 11, 11};
    const float velocities[3] = {0.001f, 0.002f, 0.003f};
    for (int32_t i = 0; i < 3; ++i) {
        EXPECT_EQ(set->LocoResource(i)->LocoType(), types[i]) << i;
        EXPECT_EQ(set->LocoResource(i)->VelocityMPT(), velocities[i]) << i;
    }
    // An equal entry goes after those already there.
    cKJAutoRefCount<cIAnimResource> twin = LocoAnimation({.type = 11, .velocity = 0.002f});
    set->AddLocoResource(twin, 2.0f);
    // The list is now 6/0.001, 11/0.002, the twin, 11/0.003, and the multiplier has followed the
    // twin to index 2.
    EXPECT_EQ(set->IndexOfLocoResource(twin), 2);
    EXPECT_EQ(set->LocoVelocityMultiplier(2), 2.0f);
    EXPECT_EQ(set->DefaultForwardLocoVelocityMPT(), 0.003f);
    // The straight start sets the turn default.
    EXPECT_EQ(set->DefaultTurnVelocityMPT(), 0.001f);
    // The defaults are stored in the set and not looked up in its entries, so emptying it leaves
    // them as the earlier entries set them.
    set->RemoveAllLocoResources();
    EXPECT_EQ(set->NumLocoResources(), 0u);
    EXPECT_EQ(set->DefaultForwardLocoVelocityMPT(), 0.003f);

    cKJAutoRefCount<cLocoSet> empty = runtimetest::LocoSet({});
    EXPECT_FLOAT_EQ(empty->DefaultForwardLocoVelocityMPT(), 0.00175f);
    EXPECT_FLOAT_EQ(empty->DefaultTurnVelocityMPT(), 0.65f * 0.00175f);
    EXPECT_EQ(empty->ID(), 0xFFFFFFFFu);
}

TEST_F(LocoSets, SearchesByTypeGoForwardAndBack) {
    cKJAutoRefCount<cLocoSet> set = runtimetest::LocoSet({{.type = 1}, {.type = 7}, {.type = 11}, {.type = 11}});
    // Both searches leave out the start index itself. Forward, a negative start means the front,
    // so -7 acts like -1; backward, a start of -1 or past the end means the back, so 99 still
    // finds index 3.
    EXPECT_EQ(set->NextLocoResourceByType(11, -1), 2);
    EXPECT_EQ(set->NextLocoResourceByType(11, 2), 3);
    EXPECT_EQ(set->NextLocoResourceByType(11, 3), -1);
    EXPECT_EQ(set->NextLocoResourceByType(11, -7), 2);
    EXPECT_EQ(set->PreviousLocoResourceByType(11, 0), -1);
    EXPECT_EQ(set->PreviousLocoResourceByType(1, 0), -1);
    EXPECT_EQ(set->PreviousLocoResourceByType(11, 3), 2);
    EXPECT_EQ(set->PreviousLocoResourceByType(11, 99), 3);
    EXPECT_EQ(set->PreviousLocoResourceByType(11, -1), 3);
}

TEST_F(LocoSets, TurnsWrapAndSnapToQuarterTurns) {
    cKJAutoRefCount<cLocoSet> set = runtimetest::LocoSet({{.type = 8}});
    // Snapping goes in steps of pi/4 but not to the nearest one: 0.69 is just 0.095 short of pi/4
    // and still drops to 0, while 0.7 goes up. A half turn is reported as -pi, so 3.0 gives -pi.
    // -7.0 first wraps to about -0.717 and then snaps to -pi/4.
    struct tCase {
        float rotation;
        float snapped;
    } cases[] = {{3.0f, -kPi}, {0.7f, kPi / 4.0f}, {0.69f, 0.0f}, {-0.7f, -kPi / 4.0f}, {2.9f, 3.0f * kPi / 4.0f},
                 {-7.0f, -kPi / 4.0f}};
    for (const tCase& c : cases) {
        float snapped = 99.0f;
        bool mirrored = false;
        set->NextLocoResourceByTurnRotation(8, c.rotation, 0.0f, &snapped, &mirrored, -1);
        EXPECT_NEAR(snapped, c.snapped, 1e-6f) << c.rotation;
    }
    // Only a straight turn matches the straight resource.
    float snapped = 0.0f;
    bool mirrored = true;
    EXPECT_EQ(set->NextLocoResourceByTurnRotation(8, 0.3f, 0.0f, &snapped, &mirrored, -1), 0);
    EXPECT_FALSE(mirrored);
    EXPECT_EQ(set->NextLocoResourceByTurnRotation(8, 0.3f, 0.0f, &snapped, &mirrored, 0), -1);
    // Angles that are no number match nothing, and huge ones come back at once.
    for (float bad : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        EXPECT_EQ(set->NextLocoResourceByTurnRotation(8, bad, 0.0f, &snapped, &mirrored, -1), -1);
    }
    // Taking off 2 pi step by step would not end at 1e30, where floats are too coarse to change by
    // so little. The range alone is checked, as the angle carries no meaning at that size.
    set->NextLocoResourceByTurnRotation(8, 1e30f, 0.0f, &snapped, &mirrored, -1);
    EXPECT_LE(std::fabs(snapped), kPi + 1e-6f);
}

TEST_F(LocoSets, TurnsMatchByPhaseAndMirrorHalfACycleLater) {
    // Both resources turn by +pi/2 at phase 0, so a request for -pi/2 can match through mirroring
    // alone. In the first case 2.5 has the fraction 0.5, half a cycle from 0.
    cKJAutoRefCount<cLocoSet> set = runtimetest::LocoSet({{.type = 6, .turn = kPi / 2.0f, .portion = 0.0f},
                                                          {.type = 8, .turn = kPi / 2.0f, .portion = 0.0f}});
    struct tCase {
        uint32_t type;
        float rotation;
        float portion;
        int32_t index;
        bool mirrored;
    } cases[] = {
        {6, -kPi / 2.0f, 2.5f, 0, true},    // the phase is the fraction, half a cycle off for a mirror
        {6, kPi / 2.0f, 3.005f, 0, false},  // within 0.01
        {6, kPi / 2.0f, 0.5f, -1, false},   // wrong phase
        {6, -kPi / 2.0f, 0.0f, -1, false},  // mirrored at the same phase is not for starts
        {8, -kPi / 2.0f, 0.0f, 1, true},    // other types mirror at the same phase
        {8, -kPi / 2.0f, 0.5f, -1, false},
    };
    for (const tCase& c : cases) {
        float snapped = 0.0f;
        bool mirrored = !c.mirrored;
        EXPECT_EQ(set->NextLocoResourceByTurnRotation(c.type, c.rotation, c.portion, &snapped, &mirrored, -1),
                  c.index)
            << c.type << " " << c.rotation << " " << c.portion;
        if (c.index != -1) {
            EXPECT_EQ(mirrored, c.mirrored);
        }
    }
}

TEST_F(LocoSets, ClosestVelocitiesBracketTheWantedOne) {
    cKJAutoRefCount<cLocoSet> set =
        runtimetest::LocoSet({{.type = 6, .velocity = 0.002f}, {.type = 11, .velocity = 0.001f},
                              {.type = 11, .velocity = 0.003f}, {.type = 12, .velocity = 0.004f}});
    // Indices follow the sorted list: type 6 at 0, type 11 at 1 and 2, type 12 at 3. The answer is
    // the wanted velocity clamped to the range of the type, so 0.005 gives 0.003 and 0.002 stays.
    // A lone entry fills lower and answers its own velocity.
    struct tCase {
        uint32_t type;
        float velocity;
        int32_t lower;
        int32_t upper;
        float answer;
    } cases[] = {{11, 0.005f, 1, 2, 0.003f},   {11, 0.0005f, 1, 2, 0.001f}, {11, 0.002f, 1, 2, 0.002f},
                 {12, 0.001f, 3, -1, 0.004f},  {13, 0.001f, -1, -1, std::numeric_limits<float>::lowest()}};
    for (const tCase& c : cases) {
        int32_t lower = 7;
        int32_t upper = 7;
        EXPECT_EQ(set->LocoResourcesWithClosestVelocity(c.type, c.velocity, &lower, &upper), c.answer) << c.type;
        EXPECT_EQ(lower, c.lower);
        EXPECT_EQ(upper, c.upper);
    }
    cKJAutoRefCount<cLocoSet> three = runtimetest::LocoSet(
        {{.type = 11, .velocity = 0.001f}, {.type = 11, .velocity = 0.002f}, {.type = 11, .velocity = 0.003f}});
    int32_t lower = 0;
    int32_t upper = 0;
    three->LocoResourcesWithClosestVelocity(11, 0.0025f, &lower, &upper);
    EXPECT_EQ(lower, 1);
    EXPECT_EQ(upper, 2);
}

TEST_F(LocoSets, WeightedVelocityTakesTheFastestOfEachSlot) {
    float weights[20] = {};
    EXPECT_EQ(runtimetest::LocoSet({{.type = 6}})->LocoVelocityMPS(weights), 1.75f);
    cKJAutoRefCount<cLocoSet> set =
        runtimetest::LocoSet({{.type = 11, .velocity = 0.001f}, {.type = 11, .velocity = 0.002f},
                              {.type = 12, .velocity = 0.004f}});
    EXPECT_FLOAT_EQ(set->LocoVelocityMPS(weights), 2.0f);
    weights[0] = 1.0f;
    weights[1] = 3.0f;
    // Slot 0 stands for type 11 and slot 1 for type 12, so the weighted mean is (1 * 2.0 + 3 *
    // 4.0) / 4 = 3.5. The 0.001 entry has no share, because 0.002 is faster in the same slot.
    EXPECT_FLOAT_EQ(set->LocoVelocityMPS(weights), (2.0f + 3.0f * 4.0f) / 4.0f);
    // A slot whose weight is not above 0.01 does not count.
    weights[1] = 0.01f;
    EXPECT_FLOAT_EQ(set->LocoVelocityMPS(weights), 2.0f);
}

TEST_F(LocoSets, TheTurnAndGoAnswerIsKeptUntilTheEntriesChange) {
    cKJAutoRefCount<cLocoSet> set = runtimetest::LocoSet({{.type = 7, .turn = 0.0f}});
    EXPECT_FALSE(set->HasNonZeroAngleTurnAndGoStops());
    set->AddLocoResource(LocoAnimation({.type = 6, .turn = kPi / 2.0f}), 1.0f);
    EXPECT_TRUE(set->HasNonZeroAngleTurnAndGoStops());
    // Type 6 sorts ahead of type 7, so index 0 is the entry just added. Asking before and after a
    // change matters, because an answer wrongly kept across it would show here.
    set->RemoveLocoResource(0);
    EXPECT_FALSE(set->HasNonZeroAngleTurnAndGoStops());
    set->RemoveLocoResource(5);
    EXPECT_EQ(set->NumLocoResources(), 1u);
}

TEST_F(LocoSets, MadeByClassIDAndFoundByIDThroughTheHandler) {
    cKJAutoRefCount<cILocoSet> set = runtimetest::Create<cILocoSet>(cLocoSet::kCLSID, cILocoSet::kIID);
    ASSERT_NE(set, nullptr);
    set->SetID(42);
    runtimetest::cTestCharacter character;
    cChoreoHandlerLoco* handler = runtimetest::LocoHandler(character.queue);
    ASSERT_NE(handler, nullptr);
    handler->AddLocoSet(set);
    EXPECT_EQ(handler->LocoSetByID(42), set.operator->());
    EXPECT_EQ(handler->LocoSetByID(43), nullptr);
}

} // namespace
