/*
 * Checks the numeric traits at their exact edges: the tolerance window of float equality, the
 * bound of the zero test, the limits of float and int32_t, and the angle conversions. Floats are
 * stepped one representable value at a time or compared as bit patterns, so being off by a single
 * float makes a test fail.
 */
#include "numerics/VXNumericsTraits.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

using nVXNumerics::cFloatTraits;
using nVXNumerics::cTypeTraits;

namespace {

// The float `steps` representable values away from x (negative steps go down), across zero too.
float Step(float x, int steps) {
    // The sign of steps picks the loop, and each nextafter call moves by one representable value.
    // Zero counts once on the way: from the smallest positive denormal, one step down gives 0 and
    // the next gives the smallest negative denormal.
    while (steps > 0) {
        x = std::nextafter(x, INFINITY);
        --steps;
    }
    while (steps < 0) {
        x = std::nextafter(x, -INFINITY);
        ++steps;
    }
    return x;
}

} // namespace

TEST(cTypeTraits, EqualityWindowIsThirtyTwoBelowAndThirtyOneAbove) {
    struct Case {
        const char* name;
        float base;
        int steps; // the first operand lies this many floats from the second
        bool equal;
    };
    // Above and below mean towards plus and minus infinity, so 31 above -5 is a value of smaller
    // magnitude. The operands are not interchangeable at the edge: a first operand 32 floats below
    // the second is equal, one 32 floats above is not.
    const Case kCases[] = {
        {"same", 1.0f, 0, true},
        {"31 above", 1.0f, 31, true},
        {"32 above", 1.0f, 32, false},
        {"32 below", 1.0f, -32, true},
        {"33 below", 1.0f, -33, false},
        {"31 above -5", -5.0f, 31, true},
        {"32 above -5", -5.0f, 32, false},
        {"32 below -5", -5.0f, -32, true},
        {"33 below -5", -5.0f, -33, false},
        {"31 above zero", 0.0f, 31, true},
        {"32 above zero", 0.0f, 32, false},
        {"32 below zero", 0.0f, -32, true},
        {"33 below zero", 0.0f, -33, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cTypeTraits<float>::AreEqualEpsilon(Step(c.base, c.steps), c.base), c.equal);
    }
}

TEST(cTypeTraits, PositiveAndNegativeZeroAreEqual) {
    EXPECT_TRUE(cTypeTraits<float>::AreEqualEpsilon(0.0f, -0.0f));
    EXPECT_TRUE(cTypeTraits<float>::AreEqualEpsilon(-0.0f, 0.0f));
    // The smallest positive and negative denormals lie 1 apart from zero and 2 apart from each other.
    const float tiny = std::bit_cast<float>(1u);
    // The bit patterns of these two differ in the sign bit, yet their distance of 2 is well inside
    // the window.
    EXPECT_TRUE(cTypeTraits<float>::AreEqualEpsilon(tiny, -tiny));
    // Equal magnitudes alone are not enough; the sign has to count as well.
    EXPECT_FALSE(cTypeTraits<float>::AreEqualEpsilon(1.0f, -1.0f));
}

TEST(cTypeTraits, ApproxZeroIncludesItsBound) {
    const float bound = 1.1920930e-10f;
    // Pins the decimal literal to its bit pattern, since the cases one float beyond the bound mean
    // something only if the bound itself is exact.
    ASSERT_EQ(std::bit_cast<uint32_t>(bound), 0x2F03126Fu);
    struct Case {
        const char* name;
        float x;
        bool zero;
    };
    const Case kCases[] = {
        {"zero", 0.0f, true},
        {"negative zero", -0.0f, true},
        {"bound", bound, true},
        {"negative bound", -bound, true},
        {"next above bound", std::nextafter(bound, 1.0f), false},
        {"next below negative bound", std::nextafter(-bound, -1.0f), false},
        {"epsilon", 1.1920929e-07f, false},
        {"nan", NAN, false},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cTypeTraits<float>::ApproxZero(c.x), c.zero);
    }
}

TEST(cTypeTraits, LimitsAreTheFiniteExtremes) {
    // Min is the lowest finite value, the negative of Max, unlike
    // std::numeric_limits<float>::min(), which is the smallest positive normal number.
    EXPECT_EQ(std::bit_cast<uint32_t>(cTypeTraits<float>::Min()), 0xFF7FFFFFu);
    EXPECT_EQ(std::bit_cast<uint32_t>(cTypeTraits<float>::Max()), 0x7F7FFFFFu);
    EXPECT_TRUE(std::isfinite(cTypeTraits<float>::Min()));
    EXPECT_TRUE(std::isfinite(cTypeTraits<float>::Max()));
    // 0x34000000 is 2 to the power -23, the gap between 1.0f and the next float.
    EXPECT_EQ(std::bit_cast<uint32_t>(cFloatTraits<float>::Epsilon()), 0x34000000u);
    EXPECT_EQ(cTypeTraits<int32_t>::Min(), INT32_MIN);
    EXPECT_EQ(cTypeTraits<int32_t>::Max(), INT32_MAX);
}

TEST(nVXNumerics, AngleConversionsUseTheFixedFactors) {
    EXPECT_EQ(std::bit_cast<uint32_t>(nVXNumerics::RadiansToDegrees(1.0f)), 0x42652EE0u);
    EXPECT_EQ(std::bit_cast<uint32_t>(nVXNumerics::DegreesToRadians(1.0f)), 0x3C8EFA35u);
    // Exact equality holds because the conversion is one float multiplication by the fixed factor;
    // the product is not forced to 180.
    EXPECT_EQ(nVXNumerics::RadiansToDegrees(nVXNumerics::kPi), 57.295776f * 3.1415927f);
    EXPECT_EQ(std::bit_cast<uint32_t>(nVXNumerics::kTwoPi), std::bit_cast<uint32_t>(6.2831855f));
    EXPECT_EQ(std::bit_cast<uint32_t>(nVXNumerics::kPi), std::bit_cast<uint32_t>(3.1415927f));
}
