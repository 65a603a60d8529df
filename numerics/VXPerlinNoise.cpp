/*
 * Computes repeatable gradient noise in one, two or three dimensions, singly or summed over
 * octaves. Init fills the permutation and gradient tables from a seed and must run before noise is
 * sampled, with at least as many dimensions as will be used. A float coordinate is split into a
 * lattice integer and a fraction; the integers select gradients through the permutation, and the
 * fractions weight and blend them. The octave sums split once, then double the integer and
 * fraction pairs for each further octave. Sampling only reads the tables.
 */
#include "numerics/VXPerlinNoise.h"

#include <cmath>

#include "system/KJRandom.h"

namespace nVXNumerics {

namespace {

// Masking equals a modulo only while the table size is a power of two.
constexpr uint32_t kIndexMask = cPerlinNoise::kTableSize - 1;
// The reciprocal of ln 2 as a float, fixed at compile time so that no start-up order matters.
constexpr float kInverseLn2 = static_cast<float>(1.4426950408889634);
constexpr float kLargestFloat = 3.4028235e38f;
constexpr float kTwoTo32 = 4294967296.0f;

// Lattice arithmetic wraps like the 32-bit words it stands for; only the low 8 bits pick table entries.
inline uint32_t Index(uint32_t value) {
    return value & kIndexMask;
}

inline float SCurve(float t) {
    // The slope is zero at t = 0 and t = 1, so neighbouring cells join without a crease; t = 0.25
    // gives 2.5 * 0.0625 = 0.15625.
    return (3.0f - 2.0f * t) * t * t;
}

inline float Lerp(float s, float a, float b) {
    return a + s * (b - a);
}

// One octave step of a lattice coordinate: the frequency doubles, the carry moves into the lattice part.
inline void DoubleFrequency(int32_t& lattice, float& fraction) {
    // For 3.75, lattice 3 and fraction 0.75 become 6 and 1.5, then 7 and 0.5, which is 7.5. The
    // unsigned product wraps where a signed one would overflow.
    fraction = 2.0f * fraction;
    uint32_t doubled = static_cast<uint32_t>(lattice) * 2u;
    if (fraction >= 1.0f) {
        fraction -= 1.0f;
        doubled += 1u;
    }
    lattice = static_cast<int32_t>(doubled);
}

} // namespace

bool cPerlinNoise::QueryInterface(uint32_t iid, void** out) {
    // On failure *out stays untouched. Both accepted IDs yield the same interface pointer.
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIPerlinNoise::kIID)) {
        return false;
    }
    *out = static_cast<cIPerlinNoise*>(this);
    // The caller receives its own reference and must give it back through Release.
    AddRef();
    return true;
}

uint32_t cPerlinNoise::AddRef() {
    return static_cast<uint32_t>(++mRefCount);
}

uint32_t cPerlinNoise::Release() {
    if (--mRefCount <= 0) {
        // No member may be read after this, hence the literal 0 below.
        delete this;
        return 0;
    }
    return static_cast<uint32_t>(mRefCount);
}

bool cPerlinNoise::Init(uint32_t dimensions, uint32_t seed) {
    // One generator serves all tables, so the order of draws is part of the result. More
    // dimensions consume more draws, so the same seed then gives different one-dimensional noise
    // too.
    cKJRandom random(seed);
    mDimensions = dimensions;
    for (uint32_t k = 0; k < kTableSize; ++k) {
        mPermutation[k] = static_cast<uint8_t>(k);
        // Maps a draw u to the slope 1 - 2u: 0.25 becomes 0.5.
        mGradients1[k] = static_cast<float>(1.0 - 2.0 * random.RandomDoubleUniform());
        if (dimensions > 1) {
            // A random angle gives a gradient of unit length by construction.
            const double angle = static_cast<double>(kTwoPi) * random.RandomDoubleUniform();
            mGradients2[k] =
                cVector2f(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
        }
        if (dimensions > 2) {
            double x;
            double y;
            double z;
            double squared;
            do {
                x = random.RandomDoubleUniform();
                y = random.RandomDoubleUniform();
                z = random.RandomDoubleUniform();
                squared = x * x + y * y + z * z;
            } while (!(squared > 0.0 && squared <= 1.0));
            // The loop above ends only with a positive sum, so the divisions below have a non-zero
            // length.
            const double length = std::sqrt(squared);
            mGradients3[k] = cVector3f(static_cast<float>(x / length), static_cast<float>(y / length),
                                       static_cast<float>(z / length));
        }
    }
    for (uint32_t k = 0; k < kTableSize; ++k) {
        // Entries are only swapped, so each index still occurs exactly once in the table.
        const uint32_t j = random.RandomUint32Uniform(kTableSize);
        const uint8_t swap = mPermutation[k];
        mPermutation[k] = mPermutation[j];
        mPermutation[j] = swap;
    }
    return true;
}

bool cPerlinNoise::IsInitialized(uint32_t n) {
    // After Init with 2 dimensions this is true for 0, 1 and 2 and false for 3.
    return n <= mDimensions;
}

void cPerlinNoise::Split(float x, int32_t& lattice, float& fraction) {
    // Beyond these the truncation would not fit 32 bits.
    constexpr float kLowest = -2147483648.0f;
    constexpr float kHighest = 2147483520.0f;
    // The negated test also catches NaN, which gets lattice 0 and keeps a NaN fraction. Values too
    // low for 32 bits get INT32_MIN.
    if (!(x >= kLowest)) {
        lattice = x < 0.0f ? INT32_MIN : 0;
    } else if (x > kHighest) {
        lattice = INT32_MAX;
    } else {
        lattice = static_cast<int32_t>(x);
    }
    fraction = x - static_cast<float>(lattice);
    // The cast truncates toward zero, so negative values need a step down to reach the floor:
    // -1.25 gives -1 and -0.25, then -2 and 0.75. Whole numbers have fraction 0 and stay. A tiny
    // negative x may round to fraction 1.0, which blends fully to the next lattice point. The
    // INT32_MIN check prevents overflow.
    if (x < 0.0f && fraction < 0.0f && lattice != INT32_MIN) {
        lattice -= 1;
        fraction += 1.0f;
    }
}

float cPerlinNoise::Noise1(float x) {
    int32_t i;
    float f;
    Split(x, i, f);
    return Noise1(i, f);
}

float cPerlinNoise::Noise1(int32_t ix, float fx) {
    // Unsigned, so that i + 1 wraps at the top of the range.
    const uint32_t i = static_cast<uint32_t>(ix);
    // Each end contributes its gradient times the distance from it, so noise is zero at lattice
    // points. With fx = 0.5 and gradients 0.4 and -0.2, u = 0.2 and v = 0.1, which blend to 0.15.
    const float u = fx * mGradients1[Index(i)];
    const float v = (fx - 1.0f) * mGradients1[Index(i + 1u)];
    return Lerp(SCurve(fx), u, v);
}

float cPerlinNoise::Noise2(float x, float y) {
    int32_t i;
    float fx;
    int32_t j;
    float fy;
    Split(x, i, fx);
    Split(y, j, fy);
    return Noise2(i, fx, j, fy);
}

float cPerlinNoise::Noise2(int32_t ix, float fx, int32_t iy, float fy) {
    const uint32_t i = static_cast<uint32_t>(ix);
    const uint32_t j = static_cast<uint32_t>(iy);
    // Permuting x before adding y keeps the gradients from repeating along diagonals where x + y
    // is constant.
    const uint32_t p0 = mPermutation[Index(i)];
    const uint32_t p1 = mPermutation[Index(i + 1u)];
    const cVector2f& g00 = mGradients2[Index(p0 + j)];
    const cVector2f& g10 = mGradients2[Index(p1 + j)];
    const cVector2f& g01 = mGradients2[Index(p0 + j + 1u)];
    const cVector2f& g11 = mGradients2[Index(p1 + j + 1u)];
    const float fx1 = fx - 1.0f;
    const float fy1 = fy - 1.0f;
    // Each corner's gradient is dotted with the offset from that corner to the point, hence the
    // minus-one fractions on the far sides.
    const float d00 = fx * g00[0] + fy * g00[1];
    const float d10 = fx1 * g10[0] + fy * g10[1];
    const float d01 = fx * g01[0] + fy1 * g01[1];
    const float d11 = fx1 * g11[0] + fy1 * g11[1];
    const float sx = SCurve(fx);
    return Lerp(SCurve(fy), Lerp(sx, d00, d10), Lerp(sx, d01, d11));
}

float cPerlinNoise::Noise3(float x, float y, float z) {
    int32_t i;
    float fx;
    int32_t j;
    float fy;
    int32_t k;
    float fz;
    Split(x, i, fx);
    Split(y, j, fy);
    Split(z, k, fz);
    return Noise3(i, fx, j, fy, k, fz);
}

float cPerlinNoise::Noise3(int32_t ix, float fx, int32_t iy, float fy, int32_t iz, float fz) {
    const uint32_t i = static_cast<uint32_t>(ix);
    const uint32_t j = static_cast<uint32_t>(iy);
    const uint32_t k = static_cast<uint32_t>(iz);
    const float offsets[3][2] = {{fx, fx - 1.0f}, {fy, fy - 1.0f}, {fz, fz - 1.0f}};
    // d[a][b][c]: the dot product at corner (i + a, j + b, k + c).
    float d[2][2][2];
    for (uint32_t a = 0; a < 2; ++a) {
        // The permuted x feeds the y lookup and that result feeds z, so all three coordinates
        // affect the gradient choice.
        const uint32_t pa = mPermutation[Index(i + a)];
        for (uint32_t b = 0; b < 2; ++b) {
            const uint32_t pb = mPermutation[Index(pa + j + b)];
            for (uint32_t c = 0; c < 2; ++c) {
                const cVector3f& g = mGradients3[Index(pb + k + c)];
                d[a][b][c] = offsets[0][a] * g[0] + offsets[1][b] * g[1] + offsets[2][c] * g[2];
            }
        }
    }
    const float sx = SCurve(fx);
    const float sy = SCurve(fy);
    // Blends along x, then y, at each of the two z layers; the last step blends the layers.
    const float along0 = Lerp(sy, Lerp(sx, d[0][0][0], d[1][0][0]), Lerp(sx, d[0][1][0], d[1][1][0]));
    const float along1 = Lerp(sy, Lerp(sx, d[0][0][1], d[1][0][1]), Lerp(sx, d[0][1][1], d[1][1][1]));
    return Lerp(SCurve(fz), along0, along1);
}

float cPerlinNoise::PerlinNoise1(float x, float amplitude, float ratio, uint32_t octaves) {
    int32_t i;
    float f;
    Split(x, i, f);
    return PerlinNoise1(i, f, amplitude, ratio, octaves);
}

float cPerlinNoise::PerlinNoise1(int32_t ix, float fx, float amplitude, float ratio, uint32_t octaves) {
    float sum = 0.0f;
    for (uint32_t octave = 0; octave < octaves; ++octave) {
        // Sampling comes before doubling, so the first octave uses the given frequency and
        // amplitude. With amplitude 1 and ratio 0.5, three octaves weigh 1, 0.5 and 0.25. Zero
        // octaves give 0.
        const float value = Noise1(ix, fx);
        DoubleFrequency(ix, fx);
        sum += value * amplitude;
        amplitude *= ratio;
    }
    return sum;
}

float cPerlinNoise::PerlinNoise2(float x, float y, float amplitude, float ratio, uint32_t octaves) {
    int32_t i;
    float fx;
    int32_t j;
    float fy;
    Split(x, i, fx);
    Split(y, j, fy);
    return PerlinNoise2(i, fx, j, fy, amplitude, ratio, octaves);
}

float cPerlinNoise::PerlinNoise2(int32_t ix, float fx, int32_t iy, float fy, float amplitude, float ratio,
                                 uint32_t octaves) {
    float sum = 0.0f;
    for (uint32_t octave = 0; octave < octaves; ++octave) {
        const float value = Noise2(ix, fx, iy, fy);
        // Doubling the split pair lets the lattice part wrap at high octaves, where splitting a
        // large float again would clamp it.
        DoubleFrequency(ix, fx);
        DoubleFrequency(iy, fy);
        sum += value * amplitude;
        amplitude *= ratio;
    }
    return sum;
}

float cPerlinNoise::PerlinNoise3(float x, float y, float z, float amplitude, float ratio, uint32_t octaves) {
    int32_t i;
    float fx;
    int32_t j;
    float fy;
    int32_t k;
    float fz;
    Split(x, i, fx);
    Split(y, j, fy);
    Split(z, k, fz);
    return PerlinNoise3(i, fx, j, fy, k, fz, amplitude, ratio, octaves);
}

float cPerlinNoise::PerlinNoise3(int32_t ix, float fx, int32_t iy, float fy, int32_t iz, float fz,
                                 float amplitude, float ratio, uint32_t octaves) {
    float sum = 0.0f;
    for (uint32_t octave = 0; octave < octaves; ++octave) {
        const float value = Noise3(ix, fx, iy, fy, iz, fz);
        // All axes must double together, or the octave would be stretched along one of them.
        DoubleFrequency(ix, fx);
        DoubleFrequency(iy, fy);
        DoubleFrequency(iz, fz);
        sum += value * amplitude;
        amplitude *= ratio;
    }
    return sum;
}

uint32_t cPerlinNoise::ComputeNumOctaves(float period, float amplitude, float ratio, float smallestPeriod,
                                         float smallestAmplitude) {
    return StaticComputeNumOctaves(period, amplitude, ratio, smallestPeriod, smallestAmplitude);
}

uint32_t cPerlinNoise::StaticComputeNumOctaves(float period, float amplitude, float ratio,
                                               float smallestPeriod, float smallestAmplitude) {
    // Later octaves would have amplitude 0, so one is enough; this also avoids dividing by zero
    // below.
    if (ratio == 0.0f) {
        return 1;
    }
    if (smallestAmplitude == 0.0f && smallestPeriod == 0.0f) {
        return UINT32_MAX;
    }
    // Stands for no limit yet, so that a period limit can replace it.
    float count = kLargestFloat;
    if (smallestAmplitude != 0.0f) {
        // Solves amplitude * ratio^n = smallestAmplitude for n: amplitude 1, ratio 0.5 and
        // smallest 0.125 give ln 8 / ln 2 = 3.
        const float amplitudeSteps =
            static_cast<float>(std::log(static_cast<double>(amplitude / smallestAmplitude)));
        const float perOctave = static_cast<float>(std::log(static_cast<double>(1.0f / ratio)));
        count = amplitudeSteps / perOctave;
    }
    if (smallestPeriod > 0.0f) {
        // The period halves per octave, so this is a base-2 logarithm: 64 down to 4 gives 4. The
        // smaller of the two counts wins.
        const float periodOctaves =
            static_cast<float>(std::log(static_cast<double>(period / smallestPeriod))) * kInverseLn2;
        if (periodOctaves < count) {
            count = periodOctaves;
        }
    }
    // A negative ratio, for example, gives a NaN logarithm. NaN would pass both comparisons below
    // and reach the integer cast, where its result is undefined.
    if (std::isnan(count)) {
        return 1;
    }
    if (count < 1.0f) {
        count = 1.0f;
    }
    const float rounded = count + 0.5f;
    // Infinity, as from a ratio of 1, and counts beyond 32 bits are caught before the cast, which
    // could not represent them.
    if (rounded >= kTwoTo32) {
        return UINT32_MAX;
    }
    return static_cast<uint32_t>(rounded);
}

} // namespace nVXNumerics

cIVXUnknown* VXCOM_nVXNumerics_CreatecPerlinNoise() {
    // Converts through the same interface as QueryInterface, so both hand out the same base
    // pointer.
    return static_cast<nVXNumerics::cIPerlinNoise*>(new nVXNumerics::cPerlinNoise());
}

uint32_t VXCOM_nVXNumerics_cPerlinNoiseCLSID() {
    return nVXNumerics::cPerlinNoise::kCLSID;
}
