#include "system/KJRandom.h"

#include <set>

#include <gtest/gtest.h>

TEST(cKJRandom, SeedOneGivesTheKnownSequence) {
    // python3 -c "s=1
    // for i in range(6): x=s*1103515245+12345; s=x&0xFFFFFFFF; print((x>>16)&0xFFFFFFFF)"
    const uint32_t kExpected[] = {16838, 1507104382, 3204589441, 2509948011, 2043738443, 1622775291};
    cKJRandom random(1);
    for (uint32_t expected : kExpected) {
        EXPECT_EQ(random.RandomUint32Uniform(), expected);
    }
    random.Seed(1);
    EXPECT_EQ(random.RandomUint32Uniform(), 16838u);
}

TEST(cKJRandom, BoundedDrawsScaleTheNextValue) {
    // The high half of value × n: python3 -c "... print((v*1000)>>32)" over the sequence above.
    const uint32_t kExpected[] = {0, 350, 746, 584};
    cKJRandom random(1);
    for (uint32_t expected : kExpected) {
        EXPECT_EQ(random.RandomUint32Uniform(1000), expected);
    }

    cKJRandom zero(1);
    EXPECT_EQ(zero.RandomUint32Uniform(0), 0u);
    EXPECT_EQ(zero.RandomUint32Uniform(), 16838u); // A bound of 0 does not draw.

    cKJRandom range(7);
    EXPECT_EQ(range.RandomSint32RangeUniform(5, 5), 5);
    std::set<int32_t> seen;
    for (int i = 0; i < 2000; ++i) {
        const int32_t value = range.RandomSint32RangeUniform(-3, 3);
        ASSERT_GE(value, -3);
        ASSERT_LT(value, 3);
        seen.insert(value);
    }
    EXPECT_EQ(seen.size(), 6u);
}

TEST(cKJRandom, DoubleGeneratorIsSeparate) {
    // python3: s=(s*663608941)&0xFFFFFFFF; 0.5 + float32(float32(signed(s)) * float32(2**-32))
    const double kExpected[] = {0.654508501291275, 0.4817387107759714, 0.8512561619281769,
                                0.3258323073387146};
    cKJRandom doubles(1);
    for (double expected : kExpected) {
        EXPECT_DOUBLE_EQ(doubles.RandomDoubleUniform(), expected);
    }

    // Drawing integers leaves the double state alone, and the reverse.
    cKJRandom mixed(1);
    for (int i = 0; i < 5; ++i) {
        mixed.RandomUint32Uniform();
    }
    EXPECT_DOUBLE_EQ(mixed.RandomDoubleUniform(), kExpected[0]);
    EXPECT_EQ(mixed.RandomUint32Uniform(), 1622775291u);
    mixed.Seed(1);
    EXPECT_DOUBLE_EQ(mixed.RandomDoubleUniform(), kExpected[0]);

    cKJRandom range(1);
    EXPECT_DOUBLE_EQ(range.RandomDoubleRangeUniform(10.0, 20.0), 10.0 + 10.0 * kExpected[0]);
}

TEST(cKJRandom, DoubleEndsAreReachable) {
    // Seeds whose first product is 0x7FFFFFFF and 0x80000000: single precision rounds the top one to 1.
    cKJRandom top(0x313F249B);
    EXPECT_EQ(top.RandomDoubleUniform(), 1.0);
    cKJRandom bottom(0x80000000);
    EXPECT_EQ(bottom.RandomDoubleUniform(), 0.0);
}

TEST(cKJRandom, ZeroDoubleStateIsSeededFromTheClock) {
    cKJRandom random(0);
    std::set<double> seen;
    for (int i = 0; i < 100; ++i) {
        const double value = random.RandomDoubleUniform();
        ASSERT_GE(value, 0.0);
        ASSERT_LE(value, 1.0);
        seen.insert(value);
    }
    EXPECT_GT(seen.size(), 90u); // A state stuck at 0 would give 0.5 every time.
}
