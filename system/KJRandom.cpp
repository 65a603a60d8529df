#include "system/KJRandom.h"

#include <ctime>

namespace {

uint32_t ProcessorClock() {
    return static_cast<uint32_t>(clock());
}

} // namespace

cKJRandom::cKJRandom(uint32_t seed) {
    Seed(seed);
}

void cKJRandom::Seed(uint32_t seed) {
    if (seed == kSeedFromClock) {
        const uint32_t ticks = ProcessorClock();
        seed = static_cast<uint32_t>(time(nullptr)) ^ (ticks | (ticks << 16));
    }
    mState = seed;
    mDoubleState = seed;
}

uint32_t cKJRandom::RandomUint32Uniform() {
    const uint64_t x = static_cast<uint64_t>(mState) * 1103515245u + 12345u;
    mState = static_cast<uint32_t>(x);
    // The low bits of the state repeat with short periods; hand out the better middle bits.
    return static_cast<uint32_t>(x >> 16);
}

uint32_t cKJRandom::RandomUint32Uniform(uint32_t n) {
    if (n == 0) {
        return 0;
    }
    return static_cast<uint32_t>((static_cast<uint64_t>(RandomUint32Uniform()) * n) >> 32);
}

int32_t cKJRandom::RandomSint32RangeUniform(int32_t low, int32_t high) {
    const uint32_t span = static_cast<uint32_t>(high) - static_cast<uint32_t>(low);
    return static_cast<int32_t>(static_cast<uint32_t>(low) + RandomUint32Uniform(span));
}

double cKJRandom::RandomDoubleUniform() {
    if (mDoubleState == 0) {
        // 0 is a fixed point of the multiplication: a clock that still reads 0 must not leave it there.
        mDoubleState = ProcessorClock();
        if (mDoubleState == 0) {
            mDoubleState = 1;
        }
    }
    mDoubleState *= 663608941u;
    const float offset = static_cast<float>(static_cast<int32_t>(mDoubleState)) * kDoubleUniformScaleFactor;
    return 0.5 + static_cast<double>(offset);
}

double cKJRandom::RandomDoubleRangeUniform(double a, double b) {
    return a + (b - a) * RandomDoubleUniform();
}
