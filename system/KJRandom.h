#pragma once

#include <cstdint>

// A seeded pseudo-random generator: a linear congruential generator for integers and a separate
// multiplicative one for floating-point values. The same seed gives the same sequences on every host.
// Reseeding sets both; drawing from one never advances the other.
//
// A plain value used by one thread at a time.
class cKJRandom {
public:
    // Seeds from the calendar time and the processor clock.
    static constexpr uint32_t kSeedFromClock = 0xFFFFFFFF;
    static constexpr float kDoubleUniformScaleFactor = 1.0f / 4294967296.0f;

    explicit cKJRandom(uint32_t seed);

    void Seed(uint32_t seed);

    // The next 32-bit value of the integer generator.
    uint32_t RandomUint32Uniform();
    // A value in [0, n); 0 without drawing when n is 0.
    uint32_t RandomUint32Uniform(uint32_t n);
    // A value in [low, high); low when they are equal.
    int32_t RandomSint32RangeUniform(int32_t low, int32_t high);
    // A value in [0, 1] (single-precision rounding can give exactly 1).
    double RandomDoubleUniform();
    // A value in [a, b].
    double RandomDoubleRangeUniform(double a, double b);

private:
    uint32_t mState = 0;
    uint32_t mDoubleState = 0;
};
