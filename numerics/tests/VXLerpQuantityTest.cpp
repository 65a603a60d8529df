/*
 * Checks quantities that move toward a target by a share of the remaining difference on each
 * Update, for scalars, angles and vectors. A step that would be too short is raised to the minimum
 * step, and a value close enough to the target is set to it exactly, so the movement ends. Angles
 * also take the shorter way round the circle.
 */
#include "numerics/VXLerpQuantity.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace nVXNumerics;

namespace {

template <class Q>
Q Make(float value, float target, uint32_t duration, float minimumStep, float minimumSquaredStep) {
    Q q;
    q.mValue = value;
    q.mTarget = target;
    q.mDuration = duration;
    q.mMinimumStep = minimumStep;
    q.mMinimumSquaredStep = minimumSquaredStep;
    return q;
}

} // namespace

TEST(cLerpQuantity, ScalarSteps) {
    struct Case {
        const char* name;
        float value, target;
        uint32_t duration, elapsed;
        float minimumStep, minimumSquaredStep;
        float expected;
    };
    // Duration 10 with 50 elapsed covers a tenth of the difference, so 0 toward 10 gives 1. The
    // minimum step applies even when no time passes: 3 becomes 3.1. From 0.95 the remaining 0.05
    // is less than the minimum 0.1, so the value lands on 1.
    const Case kCases[] = {
        {"fraction of the way", 0, 10, 10, 50, 0.1f, 0.01f, 1},
        {"downward", 10, 0, 10, 50, 0.1f, 0.01f, 9},
        {"step past the target lands", 0, 10, 1, 100, 0.1f, 0.01f, 10},
        {"small step moves the minimum", 0, 1, 100, 1, 0.1f, 0.01f, 0.1f},
        {"small step down moves the minimum", 1, 0, 100, 1, 0.1f, 0.01f, 0.9f},
        {"close enough lands", 0.95f, 1, 100, 1, 0.1f, 0.01f, 1},
        {"zero duration lands", 3, 7, 0, 16, 0.1f, 0.01f, 7},
        {"no time passes", 3, 7, 10, 0, 0.1f, 0.01f, 3.1f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        cScalarLerpQuantity q =
            Make<cScalarLerpQuantity>(c.value, c.target, c.duration, c.minimumStep, c.minimumSquaredStep);
        // Update must leave this word alone; the check below would show a stray write.
        q.mOwnerWord = 0xABCD;
        q.Update(c.elapsed);
        EXPECT_FLOAT_EQ(q.mValue, c.expected);
        EXPECT_EQ(q.mTarget, c.target);
        EXPECT_EQ(q.mOwnerWord, 0xABCDu);
    }
}

TEST(cLerpQuantity, ArrivesExactlyAtTheTarget) {
    cScalarLerpQuantity q = Make<cScalarLerpQuantity>(0, 0.3f, 10, 0.01f, 0.0001f);
    // The limit of 1000 ticks turns a value that never arrives into a failed check instead of an
    // endless loop.
    for (int tick = 0; tick < 1000 && q.mValue != q.mTarget; ++tick) {
        q.Update(16);
    }
    EXPECT_EQ(q.mValue, 0.3f);
}

TEST(cLerpQuantity, AnglesTurnTheShortWay) {
    // From 0.1 toward 6.2 the difference is about -0.18: down through 0 and round to 6.2.
    cAngleLerpQuantity q = Make<cAngleLerpQuantity>(0.1f, 6.2f, 10, 0.05f, 0.0025f);
    std::vector<float> values;
    for (int tick = 0; tick < 10 && q.mValue != q.mTarget; ++tick) {
        q.Update(50);
        values.push_back(q.mValue);
    }
    ASSERT_GE(values.size(), 3u);
    // A tenth of -0.18 is below the minimum, so each tick moves 0.05: 0.1, 0.05, 0, then below 0.
    // The value is not wrapped on the way, yet it ends on 6.2 as given.
    EXPECT_NEAR(values[0], 0.05f, 1e-6f);
    EXPECT_NEAR(values[1], 0.0f, 1e-6f);
    EXPECT_LT(values[2], 0.0f);
    EXPECT_EQ(values.back(), 6.2f);

    cAngleLerpQuantity up = Make<cAngleLerpQuantity>(6.2f, 0.1f, 10, 0.05f, 0.0025f);
    up.Update(50);
    EXPECT_GT(up.mValue, 6.2f);
}

TEST(cLerpQuantity, AnglesAreBroughtIntoRangeWithoutLooping) {
    struct Case {
        const char* name;
        float value;
        bool finite;
        float expected;
    };
    // Taking one turn off 1e30 does not change the float, so repeated subtraction would never end.
    // A remainder is used instead, plus one turn if negative; infinity has no remainder and
    // becomes NaN.
    const Case kCases[] = {
        {"one turn up", 6.2831855f + 1.0f, true, 1.0f},
        {"negative", -1.0f, true, 6.2831855f - 1.0f},
        {"huge", 1e30f, true, std::fmod(1e30f, 6.2831855f)},
        {"huge negative", -1e30f, true, std::fmod(-1e30f, 6.2831855f) + 6.2831855f},
        {"infinite", INFINITY, false, 0},
        {"not a number", NAN, false, 0},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        float angle = c.value;
        cAngleLerpTraits::Normalize(angle);
        if (c.finite) {
            EXPECT_NEAR(angle, c.expected, 1e-5f);
            EXPECT_GE(angle, 0.0f);
            EXPECT_LT(angle, 6.2831855f);
        } else {
            EXPECT_TRUE(std::isnan(angle));
        }
    }
    // A huge target finishes too.
    cAngleLerpQuantity q = Make<cAngleLerpQuantity>(0, 3e38f, 10, 0.05f, 0.0025f);
    q.Update(50);
    EXPECT_TRUE(std::isfinite(q.mValue));
    // The target comes first: 6.2 - 0.1 = 6.1 is more than half a turn, so a full turn is taken
    // off, leaving about -0.18.
    EXPECT_FLOAT_EQ(cAngleLerpTraits::Difference(6.2f, 0.1f), 6.1f - 6.2831855f);
}

TEST(cLerpQuantity, VectorsMoveAlongTheDifference) {
    cVector3LerpQuantity q;
    q.mValue = cVector3f(0, 0, 0);
    q.mTarget = cVector3f(10, 0, -10);
    q.mDuration = 10;
    q.mMinimumStep = 0.5f;
    q.mMinimumSquaredStep = 0.25f;
    q.Update(50);
    EXPECT_EQ(q.mValue, cVector3f(1, 0, -1));

    // A short step moves the minimum length toward the target.
    q.mValue = cVector3f(0, 0, 0);
    q.mTarget = cVector3f(3, 4, 0);
    q.Update(1);
    // The difference (3, 4, 0) has length 5, so the minimum step of 0.5 along it is (0.3, 0.4, 0).
    EXPECT_NEAR(q.mValue[0], 0.3f, 1e-6f);
    EXPECT_NEAR(q.mValue[1], 0.4f, 1e-6f);
    q.mValue = cVector3f(2.9f, 4, 0);
    q.Update(1);
    // Only 0.1 remains, less than the minimum step of 0.5, so the value becomes the target
    // exactly.
    EXPECT_EQ(q.mValue, cVector3f(3, 4, 0));
}
