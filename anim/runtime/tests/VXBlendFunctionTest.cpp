/*
 * Checks how a blend function lays out its intervals and answers questions about value, area and
 * time from them. Init builds the list from a blend type, ramp lengths and a duration; intervals
 * can also be added, edited, removed or loaded from a stream. Most tests build a function through
 * the fixture's Make, compare the list with an expected one and then query it with ticks whose
 * answers can be worked out by hand. Single intervals are tested alone too, with ticks counted
 * from their own start. Further tests cover reference counts, a foreign interval class and streams
 * that end too early.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <vector>

#include "anim/runtime/VXBlendFunction.h"
#include "anim/runtime/tests/RuntimeTestSupport.h"

namespace {

using namespace nVXSceneDBAnim;
using runtimetest::RuntimeFixture;

struct Interval {
    tIntervalType type;
    float startValue;
    float endValue;
    float durationTicks;
};

// Copies the intervals out through the interface, in list order, so that they can be compared and
// kept after the function changes.
std::vector<Interval> Intervals(const cIBlendFunction2& function) {
    std::vector<Interval> intervals;
    for (uint32_t i = 0; i < function.NumBlendIntervals(); ++i) {
        const cIBlendInterval* interval = function.BlendInterval(i);
        intervals.push_back(
            {interval->Type(), interval->StartValue(), interval->EndValue(), interval->DurationTicks()});
    }
    return intervals;
}

void ExpectIntervals(const cIBlendFunction2& function, const std::vector<Interval>& expected) {
    const std::vector<Interval> actual = Intervals(function);
    // Stops this helper before the loop can index past the shorter list. It does not stop the
    // calling test, which goes on to its next check.
    ASSERT_EQ(actual.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(actual[i].type, expected[i].type);
        EXPECT_FLOAT_EQ(actual[i].startValue, expected[i].startValue);
        EXPECT_FLOAT_EQ(actual[i].endValue, expected[i].endValue);
        EXPECT_FLOAT_EQ(actual[i].durationTicks, expected[i].durationTicks);
    }
}

class BlendFunction : public RuntimeFixture {
protected:
    // A weight function from 0 up to 1 and back to 0, laid out by `type` against `duration`.
    cKJAutoRefCount<cIBlendFunction2> Make(tBlendType type, float blendIn, float blendOut, float duration,
                                           bool stepped = false, bool* fits = nullptr) {
        cKJAutoRefCount<cIBlendFunction2> function(new cBlendFunction2());
        const bool result = function->Init(kBlendDataWeight, type, 0.0f, 1.0f, 0.0f, blendIn, blendOut,
                                           duration, stepped, 0.0f, 0.0f, 0.0f, 0.0f);
        // The function is returned even when Init reports that the ramps do not fit, because the
        // layout it then has is tested as well.
        if (fits != nullptr) {
            *fits = result;
        }
        return function;
    }
};

// The ramps lie within the duration, which leaves 1000 - 100 - 100 = 800 ticks for the sustain.
// Before its start and after its end the function keeps its first and last value.
TEST_F(BlendFunction, InsideLayoutRampsHoldsAndRampsBack) {
    bool fits = false;
    cKJAutoRefCount<cIBlendFunction2> function =
        Make(kBlendTypeInside, 100.0f, 100.0f, 1000.0f, false, &fits);
    EXPECT_TRUE(fits);
    ExpectIntervals(*function, {{kIntervalBlendIn, 0.0f, 1.0f, 100.0f},
                                {kIntervalSustain, 1.0f, 1.0f, 800.0f},
                                {kIntervalBlendOut, 1.0f, 0.0f, 100.0f}});
    EXPECT_EQ(function->BlendData(), kBlendDataWeight);
    struct Case {
        float ticks;
        float value;
    };
    const Case cases[] = {{-5.0f, 0.0f},  {50.0f, 0.5f},   {100.0f, 1.0f}, {500.0f, 1.0f},
                          {950.0f, 0.5f}, {1000.0f, 0.0f}, {5000.0f, 0.0f}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        EXPECT_FLOAT_EQ(function->Value(c.ticks), c.value);
    }
    EXPECT_FLOAT_EQ(function->BlendOutStartTicks(), 900.0f);
    EXPECT_FLOAT_EQ(function->BlendInDurationTicks(), 100.0f);
    EXPECT_FLOAT_EQ(function->BlendOutDurationTicks(), 100.0f);
    EXPECT_FLOAT_EQ(function->DurationTicks(), 1000.0f);
    EXPECT_FLOAT_EQ(function->EndTicks(), 1000.0f);
    EXPECT_FLOAT_EQ(function->TargetValue(), 1.0f);
    // Two triangles of 50 and a sustain of 800 make 900. A reversed range gives 0 and not a
    // negative area.
    EXPECT_FLOAT_EQ(function->Integral(0.0f, 1000.0f), 900.0f);
    EXPECT_FLOAT_EQ(function->Integral(1000.0f, 0.0f), 0.0f);
    // The part before the start adds nothing; from 0 to 50 the ramp climbs to 0.5, which gives 50
    // * 0.5 / 2 = 12.5.
    EXPECT_FLOAT_EQ(function->Integral(-500.0f, 50.0f), 12.5f);

    float ticks = -1.0f;
    // The search walks from the given tick until the area is used up. The whole blend-in holds 50,
    // and from tick 50 it still holds 50 - 12.5 = 37.5, so both searches stop at 100.
    EXPECT_TRUE(function->TicksToOfIntegral(0.0f, 50.0f, &ticks));
    EXPECT_FLOAT_EQ(ticks, 100.0f);
    EXPECT_TRUE(function->TicksToOfIntegral(50.0f, 37.5f, &ticks));
    EXPECT_FLOAT_EQ(ticks, 100.0f);
    // The function holds only 900 in all, so the search fails and leaves its end in ticks.
    EXPECT_FALSE(function->TicksToOfIntegral(0.0f, 1000.0f, &ticks));
    EXPECT_FLOAT_EQ(ticks, 1000.0f);
}

// A stepped function holds its value and changes it in a short transition centred on the middle of
// the step: 75 to 125 around tick 100, and 875 to 925 around tick 900. The reported blend
// durations count half of each transition, 75 + 25 = 100, so they match those of the ramped
// layout.
TEST_F(BlendFunction, SteppedLayoutKeepsTheReportedDurations) {
    cKJAutoRefCount<cIBlendFunction2> function = Make(kBlendTypeInside, 100.0f, 100.0f, 1000.0f, true);
    ExpectIntervals(*function, {{kIntervalBlendIn, 0.0f, 0.0f, 75.0f},
                                {kIntervalTransition, 0.0f, 1.0f, 50.0f},
                                {kIntervalSustain, 1.0f, 1.0f, 750.0f},
                                {kIntervalTransition, 1.0f, 0.0f, 50.0f},
                                {kIntervalBlendOut, 0.0f, 0.0f, 75.0f}});
    EXPECT_FLOAT_EQ(function->BlendInDurationTicks(), 100.0f);
    EXPECT_FLOAT_EQ(function->BlendOutDurationTicks(), 100.0f);
    EXPECT_FLOAT_EQ(function->BlendOutStartTicks(), 900.0f);
    EXPECT_FLOAT_EQ(function->DurationTicks(), 1000.0f);
    EXPECT_FLOAT_EQ(function->Value(100.0f), 0.5f);
    // A boundary belongs to the later interval: the transition's start value.
    EXPECT_FLOAT_EQ(function->Value(75.0f), 0.0f);
    // The transition ends at 75 + 50 = 125, where the sustain takes over with its start value.
    EXPECT_FLOAT_EQ(function->Value(125.0f), 1.0f);
}

TEST_F(BlendFunction, BlendTypesPlaceTheRampsAgainstTheDuration) {
    struct Case {
        const char* name;
        tBlendType type;
        float blendIn;
        float duration;
        bool fits;
        float startTicks;
        float durationTicks;
        float endTicks;
        float sustainTicks;
    };
    // With two ramps of 100, the centred type puts half of each outside the duration, so it starts
    // at -50 and lasts 1100; the outside type puts both out completely, for 1200. An endless
    // duration stays as it is and does not grow by the ramps. A duration of 150 leaves a sustain
    // of 150 - 200 = -50, which is kept negative so that the total is still 150. An unknown type
    // starts at 0 with the ramps added to the duration.
    const Case cases[] = {
        {"centred", kBlendTypeCentered, 100.0f, 1000.0f, true, -50.0f, 1100.0f, 1050.0f, 900.0f},
        {"outside", kBlendTypeOutside, 100.0f, 1000.0f, true, -100.0f, 1200.0f, 1100.0f, 1000.0f},
        {"forever", kBlendTypeInside, 100.0f, kForeverTicks, true, 0.0f, kForeverTicks, kForeverTicks,
         kForeverTicks},
        {"too short", kBlendTypeInside, 100.0f, 150.0f, false, 0.0f, 150.0f, 150.0f, -50.0f},
        {"other type", static_cast<tBlendType>(7), 100.0f, 1000.0f, true, 0.0f, 1200.0f, 1200.0f, 1000.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as the opposite of the expected result, so a flag that was never written fails
        // the test.
        bool fits = !c.fits;
        cKJAutoRefCount<cIBlendFunction2> function =
            Make(c.type, c.blendIn, 100.0f, c.duration, false, &fits);
        EXPECT_EQ(fits, c.fits);
        EXPECT_FLOAT_EQ(function->StartTicks(), c.startTicks);
        // Compared exactly, because floats near kForeverTicks are 128 apart. Adding 200 ticks of
        // ramps would move the sum by only two floats, and EXPECT_FLOAT_EQ accepts a difference of
        // four.
        EXPECT_EQ(function->DurationTicks(), c.durationTicks);
        EXPECT_EQ(function->EndTicks(), c.endTicks);
        ASSERT_EQ(function->NumBlendIntervals(), 3u);
        EXPECT_EQ(function->BlendInterval(kIntervalSustain)->DurationTicks(), c.sustainTicks);
    }
    // These bits are the float 2147483392, two steps below 2 to the power of 31, so the value
    // still converts to int32_t without overflow.
    EXPECT_EQ(std::bit_cast<uint32_t>(kForeverTicks), 0x4EFFFFFEu);
}

// The extra ramps are taken out of the sustain: 1000 - 100 - 20 - 30 - 100 = 750. The blend-out
// therefore still starts at 900.
TEST_F(BlendFunction, RampedStartAndMidEndAddTheirIntervals) {
    cKJAutoRefCount<cIBlendFunction2> function(new cBlendFunction2());
    EXPECT_TRUE(function->Init(kBlendDataVelocity, kBlendTypeInside, 0.0f, 1.0f, 0.0f, 100.0f, 100.0f,
                               1000.0f, true, 20.0f, 30.0f, 0.5f, 0.25f));
    // With both extra ramps a stepped function has no transitions.
    ExpectIntervals(*function, {{kIntervalBlendIn, 0.0f, 0.0f, 100.0f},
                                {kIntervalRampedStart, 0.5f, 1.0f, 20.0f},
                                {kIntervalSustain, 1.0f, 1.0f, 750.0f},
                                {kIntervalMidEndTransition, 1.0f, 0.25f, 30.0f},
                                {kIntervalBlendOut, 0.0f, 0.0f, 100.0f}});
    EXPECT_FLOAT_EQ(function->RampedStartDurationTicks(), 20.0f);
    EXPECT_FLOAT_EQ(function->MidEndTransitionDuration(), 30.0f);
    EXPECT_FLOAT_EQ(function->RampedStartValue(), 0.5f);
    EXPECT_FLOAT_EQ(function->StartValue(), 0.0f);
    EXPECT_FLOAT_EQ(function->EndValue(), 0.0f);
    EXPECT_FLOAT_EQ(function->TargetValue(), 1.0f);
    EXPECT_FLOAT_EQ(function->BlendOutStartTicks(), 900.0f);
}

// With no intervals the end equals the start, and a lookup by type gives null, so callers have to
// check it.
TEST_F(BlendFunction, AnEmptyFunctionIsZeroEverywhere) {
    cKJAutoRefCount<cIBlendFunction2> function(new cBlendFunction2());
    function->SetStartTicks(40.0f);
    EXPECT_EQ(function->Value(100.0f), 0.0f);
    EXPECT_EQ(function->DurationTicks(), 0.0f);
    EXPECT_EQ(function->BlendOutDurationTicks(), 0.0f);
    EXPECT_EQ(function->EndTicks(), 40.0f);
    EXPECT_EQ(function->BlendInterval(kIntervalBlendIn), nullptr);
    float ticks = 0.0f;
    // An amount this close to zero counts as reached at once, at the tick where the search began.
    // The larger amount below cannot be reached, and ticks again receives the starting tick.
    EXPECT_TRUE(function->TicksToOfIntegral(70.0f, 0.0000005f, &ticks));
    EXPECT_EQ(ticks, 70.0f);
    EXPECT_FALSE(function->TicksToOfIntegral(80.0f, 1.0f, &ticks));
    EXPECT_EQ(ticks, 80.0f);
}

TEST_F(BlendFunction, IntervalTicksToOfIntegralSolvesForTheTick) {
    struct Case {
        const char* name;
        float startValue;
        float endValue;
        float fromTicks;
        float amount;
        float ticks;
        float left;
    };
    // The return value is the amount that did not fit. A constant 2 over 100 ticks holds 200, so
    // 250 leaves 50. On the ramp up the area after t ticks is t * t / 200, which is 12.5 at 50; on
    // the ramp down it is t - t * t / 200, which is 37.5 at 50.
    const Case cases[] = {
        {"constant, inside", 2.0f, 2.0f, 0.0f, 10.0f, 5.0f, 0.0f},
        {"constant, beyond", 2.0f, 2.0f, 0.0f, 250.0f, 100.0f, 50.0f},
        {"ramp up", 0.0f, 1.0f, 0.0f, 12.5f, 50.0f, 0.0f},
        {"ramp down", 1.0f, 0.0f, 0.0f, 37.5f, 50.0f, 0.0f},
        {"from the end", 1.0f, 1.0f, 100.0f, 3.0f, 100.0f, 3.0f},
        // Nearly constant around zero: the interval's end, not a division by zero.
        {"zero sum", -0.000004f, 0.000004f, 50.0f, 0.00005f, 100.0f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cBlendInterval interval;
        interval.SetType(kIntervalBlendIn);
        interval.SetStartValue(c.startValue);
        interval.SetEndValue(c.endValue);
        interval.SetDurationTicks(100.0f);
        // No case expects -1, so an output that was not written is noticed.
        float ticks = -1.0f;
        EXPECT_FLOAT_EQ(interval.TicksToOfIntegral(c.fromTicks, c.amount, &ticks), c.left);
        EXPECT_FLOAT_EQ(ticks, c.ticks);
    }
}

TEST_F(BlendFunction, IntervalValuesAndIntegralsClampToTheInterval) {
    cBlendInterval interval;
    EXPECT_EQ(interval.Type(), kIntervalSustain);
    interval.SetStartValue(1.0f);
    interval.SetEndValue(3.0f);
    interval.SetDurationTicks(10.0f);
    EXPECT_FLOAT_EQ(interval.Value(-1.0f), 1.0f);
    EXPECT_FLOAT_EQ(interval.Value(5.0f), 2.0f);
    EXPECT_FLOAT_EQ(interval.Value(10.0f), 3.0f);
    // Only ticks 0 to 10 count, at an average value of 2, which gives 20.
    EXPECT_FLOAT_EQ(interval.Integral(-5.0f, 20.0f), 20.0f);
    EXPECT_FLOAT_EQ(interval.Integral(8.0f, 2.0f), 0.0f);
    EXPECT_FALSE(interval.IsConstant());
    EXPECT_FALSE(interval.IsNegative());
    // A negative end value is enough, although the start value is still 1.
    interval.SetEndValue(-0.5f);
    EXPECT_TRUE(interval.IsNegative());

    // Its duration is left at the default of 0. Such an interval gives its start value at tick 0
    // and its end value right after, without dividing by the duration, and has no area.
    cBlendInterval instant;
    instant.SetStartValue(4.0f);
    instant.SetEndValue(6.0f);
    EXPECT_FLOAT_EQ(instant.Value(0.0f), 4.0f);
    EXPECT_FLOAT_EQ(instant.Value(0.5f), 6.0f);
    EXPECT_FLOAT_EQ(instant.Integral(0.0f, 1.0f), 0.0f);
}

TEST_F(BlendFunction, IndexOfBlendIntervalByTicks) {
    cKJAutoRefCount<cIBlendFunction2> function = Make(kBlendTypeInside, 100.0f, 100.0f, 1000.0f);
    struct Case {
        float ticks;
        uint32_t first;
        int32_t index;
    };
    // Ticks are counted from the start of the interval given as first. A boundary belongs to the
    // earlier interval here, unlike in Value: 100 still gives 0, and 0 gives the interval before
    // first, which is -1 when first is 0. Starting at interval 1, 850 lies beyond its 800 ticks
    // and gives 2.
    const Case cases[] = {{0.0f, 0, -1},   {100.0f, 0, 0}, {100.5f, 0, 1}, {900.0f, 0, 1},
                          {5000.0f, 0, 2}, {0.0f, 1, 0},   {850.0f, 1, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        SCOPED_TRACE(c.first);
        EXPECT_EQ(function->IndexOfBlendInterval(c.ticks, c.first), c.index);
    }
    EXPECT_EQ(function->IndexOfBlendInterval(function->BlendInterval(2u)), 2);
    // The search by pointer goes by identity, so an interval that was never added is not found.
    cBlendInterval stranger;
    EXPECT_EQ(function->IndexOfBlendInterval(&stranger), -1);
}

TEST_F(BlendFunction, IntervalOperationsHoldTheirIntervals) {
    cKJAutoRefCount<cIBlendFunction2> function(new cBlendFunction2());
    cKJAutoRefCount<cIBlendInterval> first(new cBlendInterval());
    cKJAutoRefCount<cIBlendInterval> second(new cBlendInterval());
    first->SetDurationTicks(1.0f);
    second->SetDurationTicks(2.0f);
    function->AddBlendInterval(first);
    function->InsertBlendInterval(second, 0);
    // AddRef returns the new count: one for the test's pointer, one for the function and one for
    // this call. The Release that follows takes the last one back.
    EXPECT_EQ(first->AddRef(), 3u);
    first->Release();
    EXPECT_EQ(function->BlendInterval(0u), second.operator->());
    EXPECT_EQ(function->BlendInterval(1u), first.operator->());
    function->RemoveBlendInterval(0);
    // Index 0 was the inserted interval. The function has given up its reference, so the count is
    // the test's pointer and this call.
    EXPECT_EQ(second->AddRef(), 2u);
    second->Release();
    function->RemoveAllBlendIntervals();
    EXPECT_EQ(function->NumBlendIntervals(), 0u);
    EXPECT_EQ(first->AddRef(), 2u);
    first->Release();
}

// An interval of another implementation: a function holding one evaluates it through its interface.
class cDoubledInterval final : public cIBlendInterval {
public:
    // Refusing each ID keeps a function from reaching a known class through this interval, so it
    // has only the virtual methods to work with.
    bool QueryInterface(uint32_t, void**) override { return false; }
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override {
        // The count is copied first because the member no longer exists after delete this. The
        // object has to be made with new and held by a counting pointer.
        const uint32_t count = --mCount;
        if (count == 0) {
            delete this;
        }
        return count;
    }
    void SetType(tIntervalType) override {}
    void SetStartValue(float) override {}
    void SetEndValue(float) override {}
    void SetDurationTicks(float) override {}
    tIntervalType Type() const override { return kIntervalBlendOut; }
    float StartValue() const override { return 2.0f; }
    float EndValue() const override { return 2.0f; }
    float DurationTicks() const override { return 10.0f; }
    bool IsConstant() const override { return true; }
    bool IsNegative() const override { return false; }
    float Value(float) const override { return 2.0f; }
    float Integral(float from, float to) const override {
        // Clamped to the ten ticks of the interval, since a function may ask for a range that goes
        // beyond it.
        from = from < 0.0f ? 0.0f : from;
        to = to > 10.0f ? 10.0f : to;
        return from < to ? 2.0f * (to - from) : 0.0f;
    }
    // The area grows by 2 per tick, so an amount takes half as many ticks.
    float TicksToOfIntegral(float from, float amount, float* ticks) const override {
        *ticks = from + 0.5f * amount;
        return 0.0f;
    }

private:
    uint32_t mCount = 0;
};

TEST_F(BlendFunction, IntervalsOfAnotherClassAreEvaluatedThroughTheirInterface) {
    cKJAutoRefCount<cIBlendFunction2> function = Make(kBlendTypeInside, 100.0f, 100.0f, 1000.0f);
    cKJAutoRefCount<cIBlendInterval> doubled(new cDoubledInterval());
    // The new interval goes between sustain and blend-out: it covers 900 to 910 and pushes the
    // blend-out to 910 to 1010. Tick 960 is then the middle of the blend-out.
    function->InsertBlendInterval(doubled, 2);
    EXPECT_FLOAT_EQ(function->DurationTicks(), 1010.0f);
    EXPECT_FLOAT_EQ(function->Value(905.0f), 2.0f);
    EXPECT_FLOAT_EQ(function->Value(960.0f), 0.5f);
    // The new interval also says it is a blend-out and comes first, so start and duration are
    // taken from it and not from the real one behind it.
    EXPECT_FLOAT_EQ(function->BlendOutStartTicks(), 900.0f);
    EXPECT_FLOAT_EQ(function->BlendOutDurationTicks(), 10.0f);
    // 50 ticks of sustain at 1 and 10 ticks at 2 make 70.
    EXPECT_FLOAT_EQ(function->Integral(850.0f, 910.0f), 70.0f);
    float ticks = 0.0f;
    EXPECT_TRUE(function->TicksToOfIntegral(900.0f, 4.0f, &ticks));
    EXPECT_FLOAT_EQ(ticks, 902.0f);
    function->RemoveBlendInterval(2);
    EXPECT_FLOAT_EQ(function->Value(905.0f), 0.95f);
    EXPECT_FLOAT_EQ(function->BlendOutDurationTicks(), 100.0f);
}

TEST_F(BlendFunction, EditedIntervalsChangeTheAnswersAtOnce) {
    cKJAutoRefCount<cIBlendFunction2> function = Make(kBlendTypeInside, 100.0f, 100.0f, 1000.0f);
    // These queries come before the first edit on purpose: an answer remembered from them would
    // show up as a stale value below.
    ASSERT_FLOAT_EQ(function->Value(550.0f), 1.0f);
    ASSERT_FLOAT_EQ(function->BlendOutStartTicks(), 900.0f);
    // The interval is edited directly, without a call to the function, which still has to answer
    // with the new length: 100 + 400 + 100 = 600, with tick 550 halfway down the blend-out.
    function->BlendInterval(1u)->SetDurationTicks(400.0f);
    EXPECT_FLOAT_EQ(function->DurationTicks(), 600.0f);
    EXPECT_FLOAT_EQ(function->BlendOutStartTicks(), 500.0f);
    EXPECT_FLOAT_EQ(function->Value(550.0f), 0.5f);
    function->BlendInterval(kIntervalBlendOut)->SetEndValue(0.5f);
    EXPECT_FLOAT_EQ(function->Value(550.0f), 0.75f);
    // Moving the start shifts the whole layout by 100, so tick 550 falls back into the sustain,
    // which now runs from 200 to 600.
    function->SetStartTicks(100.0f);
    EXPECT_FLOAT_EQ(function->BlendOutStartTicks(), 600.0f);
    EXPECT_FLOAT_EQ(function->Value(550.0f), 1.0f);
    // Without a blend-out interval its duration is 0 and its start is the end of the function, 100
    // + 600 = 700.
    function->BlendInterval(kIntervalBlendOut)->SetType(kIntervalSustain);
    EXPECT_FLOAT_EQ(function->BlendOutDurationTicks(), 0.0f);
    EXPECT_FLOAT_EQ(function->BlendOutStartTicks(), 700.0f);
}

TEST_F(BlendFunction, SavesItsStreamFormAndLoadingAppends) {
    cKJAutoRefCount<cIBlendFunction2> function = Make(kBlendTypeInside, 100.0f, 100.0f, 1000.0f);
    cKJAutoRefCount<cKJSerializableStream> out = runtimetest::NewStream();
    ASSERT_TRUE(function->SaveToStream(*out->AsIVXOStream()));
    const std::vector<uint8_t> bytes = runtimetest::Bytes(*out);
    // 20 bytes come before the intervals and each of the three takes 16: 20 + 3 * 16 = 68.
    ASSERT_EQ(bytes.size(), 68u);
    const std::vector<uint8_t> head = {0x64, 0x9D, 0x96, 0x8B, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00,
                                       0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00};
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin(), bytes.begin() + 20), head);

    // The loaded function takes the stream's start ticks and blend data and keeps its own intervals first.
    cKJAutoRefCount<cIBlendFunction2> loaded(new cBlendFunction2());
    loaded->Init(kBlendDataVelocity, kBlendTypeOutside, 0.0f, 1.0f, 0.0f, 10.0f, 10.0f, 30.0f, true, 0.0f,
                 0.0f, 0.0f, 0.0f);
    const std::vector<Interval> own = Intervals(*loaded);
    ASSERT_TRUE(loaded->LoadFromStream(*runtimetest::Reader(bytes)->AsIVXIStream()));
    EXPECT_FLOAT_EQ(loaded->StartTicks(), 0.0f);
    EXPECT_EQ(loaded->BlendData(), kBlendDataWeight);
    // Loading appends to the list and does not replace it, so the five stepped intervals come
    // first and the three from the stream follow.
    std::vector<Interval> expected = own;
    for (const Interval& interval : Intervals(*function)) {
        expected.push_back(interval);
    }
    ExpectIntervals(*loaded, expected);
    // Eight intervals: the loaded ones follow the 50 ticks of the function's own, whose blend-out is the
    // first.
    EXPECT_FLOAT_EQ(loaded->DurationTicks(), 1050.0f);
    // Tick 100 is 50 ticks into the loaded blend-in, which starts at 50.
    EXPECT_FLOAT_EQ(loaded->Value(100.0f), 0.5f);
    // The function's own part ends at 50 and its blend-out is reported as 10 ticks long, so it
    // starts at 40.
    EXPECT_FLOAT_EQ(loaded->BlendOutStartTicks(), 40.0f);
}

TEST_F(BlendFunction, AShortStreamLeavesTheFunctionUnchanged) {
    cKJAutoRefCount<cIBlendFunction2> source = Make(kBlendTypeInside, 100.0f, 100.0f, 1000.0f);
    // Differs from the start of the target function, -10, so a load that fails but has already
    // stored the start ticks is noticed.
    source->SetStartTicks(7.0f);
    cKJAutoRefCount<cKJSerializableStream> out = runtimetest::NewStream();
    ASSERT_TRUE(source->SaveToStream(*out->AsIVXOStream()));
    const std::vector<uint8_t> whole = runtimetest::Bytes(*out);
    std::vector<uint8_t> hugeCount = whole;
    // The interval count is in bytes 16 to 19, lowest byte first. These values make it 0x7FFFFFFF,
    // far more than the 48 bytes that follow can hold.
    hugeCount[16] = 0xFF;
    hugeCount[17] = 0xFF;
    hugeCount[18] = 0xFF;
    hugeCount[19] = 0x7F;
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const Case cases[] = {
        {"empty", {}},
        {"header only", std::vector<uint8_t>(whole.begin(), whole.begin() + 12)},
        {"no intervals", std::vector<uint8_t>(whole.begin(), whole.begin() + 20)},
        {"half an interval", std::vector<uint8_t>(whole.begin(), whole.begin() + 44)},
        {"last byte missing", std::vector<uint8_t>(whole.begin(), whole.end() - 1)},
        {"count beyond the bytes", hugeCount},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cIBlendFunction2> function = Make(kBlendTypeOutside, 10.0f, 10.0f, 30.0f);
        // A load either takes over everything or changes nothing: whichever place the stream ends
        // at, the old three intervals, start and duration remain.
        EXPECT_FALSE(function->LoadFromStream(*runtimetest::Reader(c.bytes)->AsIVXIStream()));
        EXPECT_EQ(function->NumBlendIntervals(), 3u);
        EXPECT_FLOAT_EQ(function->StartTicks(), -10.0f);
        EXPECT_FLOAT_EQ(function->DurationTicks(), 50.0f);
    }
}

TEST_F(BlendFunction, QueryInterfaceAnswersItsOwnIds) {
    cKJAutoRefCount<cIBlendFunction2> function(new cBlendFunction2());
    cKJAutoRefCount<cIBlendInterval> interval(new cBlendInterval());
    // Points to itself as a recognisable value that is not null, so the check below can tell that
    // a refused query left it untouched.
    void* out = &out;
    EXPECT_FALSE(function->QueryInterface(cIBlendInterval::kIID, &out));
    EXPECT_FALSE(interval->QueryInterface(cIBlendFunction2::kIID, &out));
    EXPECT_EQ(out, &out);
    EXPECT_FALSE(function->QueryInterface(cIBlendFunction2::kIID, nullptr));
    cKJAutoRefCount<cIVXUnknown> unknown;
    EXPECT_TRUE(interval->QueryInterface(cIVXUnknown::kIID, unknown.AsPPVoidParam()));
    EXPECT_TRUE(function->QueryInterface(cIBlendFunction2::kIID, &out));
    // A successful query hands over a reference. The raw pointer does not give it back by itself,
    // as the counting pointer above does.
    static_cast<cIBlendFunction2*>(out)->Release();
}

} // namespace
