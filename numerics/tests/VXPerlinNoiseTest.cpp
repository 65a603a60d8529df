/*
 * Checks the gradient noise object: its reference counting, its tables, the single-octave and
 * multi-octave noise functions and the octave count calculation. A holder keeps each object alive
 * and initialised for one test. A second implementation here rebuilds the tables from the same
 * seed with the same random generator and evaluates the noise in double precision, so both the
 * order of random draws and the corner formulas are compared. Other tests rely on properties
 * instead, such as zero at lattice points, a period of 256 and equality of the float and split
 * coordinate forms.
 */
#include "numerics/VXPerlinNoise.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>

#include "system/KJRandom.h"
#include "testing/VXQueryInterfaceCases.h"
#include "testing/VXRefBalance.h"

using nVXNumerics::cIPerlinNoise;
using nVXNumerics::cPerlinNoise;

namespace {

constexpr uint32_t kSeed = 0x00C0FFEE;

// A held noise object, initialised for `dimensions`.
class cNoiseHolder {
public:
    // A new cPerlinNoise starts with a count of zero, so AddRef makes this holder its one owner
    // and the Release in the destructor takes the count back to zero. Init runs before any test
    // can reach the object.
    cNoiseHolder(uint32_t dimensions, uint32_t seed) : mNoise(new cPerlinNoise()) {
        mNoise->AddRef();
        mNoise->Init(dimensions, seed);
    }
    ~cNoiseHolder() { mNoise->Release(); }
    cPerlinNoise* operator->() { return mNoise; }
    cPerlinNoise* Get() { return mNoise; }

private:
    cPerlinNoise* mNoise;
};

// The tables built straight from the description of Init, and gradient noise evaluated from them: an
// independent check of the draw order, the shuffle and the corner formulas.
struct cReferenceNoise {
    float g1[256];
    double g2[256][2];
    double g3[256][3];
    uint8_t p[256];

    // The order of draws is part of the result. Each entry takes one draw for g1, then one for g2
    // and at least three for g3 if those dimensions are wanted, and the shuffle comes after all
    // 256 entries. So g1[1] is the second draw with one dimension but the third with two, and
    // equal seeds give different 1D tables for different dimension counts.
    cReferenceNoise(uint32_t dimensions, uint32_t seed) {
        cKJRandom random(seed);
        for (int k = 0; k < 256; ++k) {
            p[k] = static_cast<uint8_t>(k);
            // A draw u becomes 1 - 2u, for example 0.25 becomes 0.5. The arithmetic is done in
            // double and rounded to float once.
            g1[k] = static_cast<float>(1.0 - 2.0 * random.RandomDoubleUniform());
            if (dimensions > 1) {
                // The factor is two pi rounded to float and then widened; a double constant would
                // give slightly different angles. Cosine and sine of the angle make a unit
                // gradient.
                const double a = 6.2831855f * random.RandomDoubleUniform();
                g2[k][0] = static_cast<float>(std::cos(a));
                g2[k][1] = static_cast<float>(std::sin(a));
            }
            if (dimensions > 2) {
                double v[3];
                double s;
                // A triple is drawn again until its squared length is above 0 and at most 1, and
                // each refused triple uses up three draws, which shifts everything drawn later.
                // The components are used as drawn, without the 1 - 2u mapping of g1. A length
                // above 0 also keeps the division below defined.
                do {
                    for (double& e : v) {
                        e = random.RandomDoubleUniform();
                    }
                    s = v[0] * v[0] + v[1] * v[1] + v[2] * v[2];
                } while (s <= 0 || s > 1);
                for (int e = 0; e < 3; ++e) {
                    g3[k][e] = static_cast<float>(v[e] / std::sqrt(s));
                }
            }
        }
        // Each entry is swapped with one picked from the whole table, not just from the part still
        // to be visited. Swaps keep p a permutation of 0 to 255, but another shuffle scheme would
        // give another permutation from the same draws.
        for (int k = 0; k < 256; ++k) {
            const uint32_t j = random.RandomUint32Uniform(256);
            std::swap(p[k], p[j]);
        }
    }

    // The % operator keeps the sign of its left operand, so a negative remainder is lifted by 256:
    // -1 gives 255, and -257 leaves -1 and also gives 255.
    static int Wrap(int64_t i) { return static_cast<int>(((i % 256) + 256) % 256); }
    // The smooth weight runs from S(0) = 0 to S(1) = 1 with zero slope at both ends, and S(0.5) is
    // 0.5.
    static double S(double t) { return (3 - 2 * t) * t * t; }
    static double Lerp(double s, double a, double b) { return a + s * (b - a); }

    // Each of the four corners contributes its gradient times the offset from that corner; the
    // blend goes along x first, then y. The 64-bit lattice coordinates let i + 1 pass INT32_MAX
    // without overflow.
    double Noise2(int64_t i, double fx, int64_t j, double fy) const {
        auto d = [&](int a, int b) {
            // The x corner goes through the permutation, y is added to the result, and the wrapped
            // sum indexes the gradients directly, with no second lookup.
            const double* g = g2[Wrap(p[Wrap(i + a)] + j + b)];
            return (fx - a) * g[0] + (fy - b) * g[1];
        };
        return Lerp(S(fy), Lerp(S(fx), d(0, 0), d(1, 0)), Lerp(S(fx), d(0, 1), d(1, 1)));
    }

    double Noise3(int64_t i, double fx, int64_t j, double fy, int64_t k, double fz) const {
        auto d = [&](int a, int b, int c) {
            // The 2D scheme with one more level: x and y go through p, and z is added last, just
            // before the gradient lookup.
            const double* g = g3[Wrap(p[Wrap(p[Wrap(i + a)] + j + b)] + k + c)];
            return (fx - a) * g[0] + (fy - b) * g[1] + (fz - c) * g[2];
        };
        const double y0 =
            Lerp(S(fy), Lerp(S(fx), d(0, 0, 0), d(1, 0, 0)), Lerp(S(fx), d(0, 1, 0), d(1, 1, 0)));
        const double y1 =
            Lerp(S(fy), Lerp(S(fx), d(0, 0, 1), d(1, 0, 1)), Lerp(S(fx), d(0, 1, 1), d(1, 1, 1)));
        return Lerp(S(fz), y0, y1);
    }
};

} // namespace

TEST(cPerlinNoise, CountsReferencesAndAnswersItsInterfaces) {
    // The factory result is taken as a cIVXUnknown pointer first; the static casts then go down
    // through the interface to the class, so any pointer adjustment between the bases is made.
    cPerlinNoise* noise = static_cast<cPerlinNoise*>(
        static_cast<cIPerlinNoise*>(reinterpret_cast<cIVXUnknown*>(VXCOM_nVXNumerics_CreatecPerlinNoise())));
    EXPECT_EQ(VXCOM_nVXNumerics_cPerlinNoiseCLSID(), 0x9D332114u);
    // The factory gives an object with no references yet, so the first AddRef returns 1.
    EXPECT_EQ(noise->AddRef(), 1u);
    vx::testing::ExpectQueryInterface(noise, static_cast<cIPerlinNoise*>(noise),
                                      {{"unknown", cIVXUnknown::kIID, true, true},
                                       {"noise", cIPerlinNoise::kIID, true, true},
                                       {"other", 0x12345678, true, false},
                                       {"null out", cIPerlinNoise::kIID, false, false}});
    EXPECT_EQ(cIPerlinNoise::kIID, 0xBD33210Eu);
    // A count of 2 here shows that the interface queries above left no extra reference behind.
    EXPECT_EQ(noise->AddRef(), 2u);
    EXPECT_EQ(noise->Release(), 1u);
    EXPECT_EQ(noise->Release(), 0u);
}

TEST(cPerlinNoise, IsInitializedComparesWithTheDimensions) {
    cPerlinNoise* fresh = new cPerlinNoise();
    fresh->AddRef();
    // Zero dimensions count as initialised even before Init has run.
    EXPECT_TRUE(fresh->IsInitialized(0));
    EXPECT_FALSE(fresh->IsInitialized(1));
    fresh->Release();

    struct Case {
        uint32_t dimensions;
        uint32_t asked;
        bool initialized;
    };
    // An object built for n dimensions answers yes for n and for anything lower, and no for
    // anything higher.
    const Case kCases[] = {{1, 0, true}, {1, 1, true},  {1, 2, false},
                           {2, 2, true}, {2, 3, false}, {3, 3, true}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(testing::Message() << c.dimensions << " " << c.asked);
        cNoiseHolder noise(c.dimensions, kSeed);
        EXPECT_EQ(noise->IsInitialized(c.asked), c.initialized);
    }
}

TEST(cPerlinNoise, ZeroAtLatticePoints) {
    cNoiseHolder noise(3, kSeed);
    // At a lattice point the offset from the near corner is 0 and the weight S(0) gives the far
    // corners no share, so the result is 0 whatever the gradients are. The 32-bit extremes must
    // hold too, although their upper neighbour or their doubled value in later octaves leaves the
    // 32-bit range.
    const int32_t lattice[] = {0, 1, -1, 17, -255, 256, -1000, INT32_MAX, INT32_MIN};
    for (int32_t i : lattice) {
        SCOPED_TRACE(i);
        EXPECT_EQ(noise->Noise1(i, 0.0f), 0.0f);
        EXPECT_EQ(noise->Noise2(i, 0.0f, 5, 0.0f), 0.0f);
        EXPECT_EQ(noise->Noise3(i, 0.0f, 3, 0.0f, i, 0.0f), 0.0f);
        EXPECT_EQ(noise->PerlinNoise2(i, 0.0f, i, 0.0f, 1.0f, 0.5f, 6), 0.0f);
    }
    EXPECT_EQ(noise->Noise1(-3.0f), 0.0f);
    EXPECT_EQ(noise->Noise2(5.0f, -7.0f), 0.0f);
    EXPECT_EQ(noise->Noise3(2.0f, 0.0f, -9.0f), 0.0f);
}

TEST(cPerlinNoise, SplitsCoordinatesAtTheirFloor) {
    struct Case {
        float x;
        int32_t lattice;
        float fraction;
    };
    // The fraction is measured upwards from the floor: -0.25 has floor -1, and -0.25 - (-1) is
    // 0.75. For clamped coordinates the fraction is no longer below 1; 1e10f leaves 7852516352.
    const Case kCases[] = {
        {-0.25f, -1, 0.75f},
        {0.25f, 0, 0.25f},
        {-1.0f, -1, 0.0f},
        {-1.5f, -2, 0.5f},
        {3.0f, 3, 0.0f},
        {-0.0f, 0, 0.0f},
        // Beyond the 32-bit lattice the coordinate is clamped to its ends.
        {1e10f, INT32_MAX, 1e10f - 2147483647.0f},
        {-3e38f, INT32_MIN, -3e38f + 2147483648.0f},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.x);
        // Neither output has 7 as an expected value, so a result that was never written shows up.
        int32_t lattice = 7;
        float fraction = 7;
        cPerlinNoise::Split(c.x, lattice, fraction);
        EXPECT_EQ(lattice, c.lattice);
        EXPECT_EQ(fraction, c.fraction);
    }
    cNoiseHolder noise(1, kSeed);
    EXPECT_EQ(noise->Noise1(-0.25f), noise->Noise1(-1, 0.75f));
    EXPECT_NE(noise->Noise1(-0.25f), noise->Noise1(0, 0.75f));
    int32_t lattice = 7;
    float fraction = 7;
    cPerlinNoise::Split(NAN, lattice, fraction);
    // A NaN gets the valid lattice coordinate 0, and the NaN in the fraction carries through to
    // the noise value.
    EXPECT_EQ(lattice, 0);
    EXPECT_TRUE(std::isnan(fraction));
    EXPECT_TRUE(std::isnan(noise->Noise1(NAN)));
}

TEST(cPerlinNoise, MatchesTheReferenceTables) {
    for (uint32_t seed : {kSeed, 1u, 0x7FFFFFFFu}) {
        SCOPED_TRACE(seed);
        cNoiseHolder noise(3, seed);
        const cReferenceNoise reference(3, seed);
        // The points include places where a neighbour crosses the end of the table: 255 + 1 wraps
        // to 0 and -257 wraps to 255. INT32_MAX has a neighbour that does not fit into 32 bits.
        const struct {
            int32_t i, j, k;
            float fx, fy, fz;
        } kPoints[] = {
            {0, 0, 0, 0.5f, 0.5f, 0.5f},          {3, -4, 9, 0.1f, 0.9f, 0.3f},
            {-1, -1, -1, 0.75f, 0.25f, 0.6f},     {255, 256, -257, 0.3f, 0.7f, 0.2f},
            {-100000, 42, 7, 0.99f, 0.01f, 0.5f}, {INT32_MIN, INT32_MAX, -2, 0.4f, 0.6f, 0.8f},
        };
        for (const auto& q : kPoints) {
            SCOPED_TRACE(testing::Message() << q.i << " " << q.j << " " << q.k);
            EXPECT_NEAR(noise->Noise2(q.i, q.fx, q.j, q.fy), reference.Noise2(q.i, q.fx, q.j, q.fy), 1e-6);
            EXPECT_NEAR(noise->Noise3(q.i, q.fx, q.j, q.fy, q.k, q.fz),
                        reference.Noise3(q.i, q.fx, q.j, q.fy, q.k, q.fz), 1e-6);
        }
        // The 1D gradients are the first draws when only one dimension is built.
        cNoiseHolder line(1, seed);
        const cReferenceNoise lineReference(1, seed);
        const float f = 0.5f;
        // At 0.5 the weight S(0.5) is also 0.5, so this is the midpoint between f * g1[0] and (f -
        // 1) * g1[1]. The 1D gradients are indexed by the lattice coordinate without the
        // permutation.
        const float expected =
            f * lineReference.g1[0] + 0.5f * ((f - 1) * lineReference.g1[1] - f * lineReference.g1[0]);
        EXPECT_FLOAT_EQ(line->Noise1(0, f), expected);
    }
}

TEST(cPerlinNoise, NegativeLatticeCoordinatesWrapModulo256) {
    cNoiseHolder noise(3, kSeed);
    EXPECT_EQ(noise->Noise1(-1, 0.3f), noise->Noise1(255, 0.3f));
    EXPECT_EQ(noise->Noise1(-256, 0.3f), noise->Noise1(0, 0.3f));
    EXPECT_EQ(noise->Noise2(-1, 0.3f, -2, 0.6f), noise->Noise2(255, 0.3f, 254, 0.6f));
    EXPECT_EQ(noise->Noise2(INT32_MIN, 0.3f, 0, 0.6f), noise->Noise2(0, 0.3f, 0, 0.6f));
    // Adding a multiple of 256 gives the right-hand side: -7 + 256 is 249, -300 + 512 is 212 and
    // -1 + 256 is 255.
    EXPECT_EQ(noise->Noise3(-7, 0.1f, -300, 0.2f, -1, 0.9f), noise->Noise3(249, 0.1f, 212, 0.2f, 255, 0.9f));
}

TEST(cPerlinNoise, EqualSeedsGiveEqualNoise) {
    cNoiseHolder a(2, kSeed);
    cNoiseHolder b(2, kSeed);
    cNoiseHolder c(2, kSeed + 1);
    int differences = 0;
    for (int n = 0; n < 50; ++n) {
        const float x = -20.0f + 0.83f * static_cast<float>(n);
        const float y = 11.0f - 0.37f * static_cast<float>(n);
        EXPECT_EQ(std::bit_cast<uint32_t>(a->Noise2(x, y)), std::bit_cast<uint32_t>(b->Noise2(x, y)));
        EXPECT_EQ(a->PerlinNoise2(x, y, 1.0f, 0.5f, 8), b->PerlinNoise2(x, y, 1.0f, 0.5f, 8));
        // A neighbouring seed has to give different noise at more than 40 of the 50 points.
        differences += a->Noise2(x, y) != c->Noise2(x, y);
    }
    EXPECT_GT(differences, 40);
}

TEST(cPerlinNoise, OctavesDoubleTheFrequencyAndScaleTheAmplitude) {
    cNoiseHolder noise(3, kSeed);
    const float amplitude = 2.0f;
    const float ratio = 0.5f;
    // 0.75 doubles to 1.5: the carry moves into the lattice coordinate.
    const float single = noise->Noise2(3, 0.75f, -2, 0.25f);
    // The second octave lies at twice the position: 3.75 becomes 7.5 and -1.75 becomes -3.5, which
    // is lattice -4 with fraction 0.5.
    const float doubled = noise->Noise2(7, 0.5f, -4, 0.5f);
    const float quadrupled = noise->Noise2(15, 0.0f, -8, 0.0f);
    EXPECT_EQ(noise->PerlinNoise2(3, 0.75f, -2, 0.25f, amplitude, ratio, 1), single * amplitude);
    EXPECT_FLOAT_EQ(noise->PerlinNoise2(3, 0.75f, -2, 0.25f, amplitude, ratio, 3),
                    single * amplitude + doubled * amplitude * ratio +
                        quadrupled * amplitude * ratio * ratio);
    EXPECT_EQ(noise->PerlinNoise2(3, 0.75f, -2, 0.25f, amplitude, ratio, 0), 0.0f);
    EXPECT_EQ(noise->PerlinNoise2(3.75f, -1.75f, amplitude, ratio, 3),
              noise->PerlinNoise2(3, 0.75f, -2, 0.25f, amplitude, ratio, 3));

    // The position is -0.25, and doubled it is -0.5, so the second octave stays in lattice cell -1
    // and its fraction becomes 0.5.
    EXPECT_FLOAT_EQ(noise->PerlinNoise1(-1, 0.75f, 1.0f, 0.25f, 2),
                    noise->Noise1(-1, 0.75f) + 0.25f * noise->Noise1(-1, 0.5f));
    EXPECT_EQ(noise->PerlinNoise1(-0.25f, 1.0f, 0.25f, 2), noise->PerlinNoise1(-1, 0.75f, 1.0f, 0.25f, 2));
    EXPECT_FLOAT_EQ(noise->PerlinNoise3(1, 0.5f, 2, 0.25f, 3, 0.75f, 1.0f, 0.5f, 2),
                    noise->Noise3(1, 0.5f, 2, 0.25f, 3, 0.75f) +
                        0.5f * noise->Noise3(3, 0.0f, 4, 0.5f, 7, 0.5f));
    EXPECT_EQ(noise->PerlinNoise3(1.5f, 2.25f, 3.75f, 1.0f, 0.5f, 2),
              noise->PerlinNoise3(1, 0.5f, 2, 0.25f, 3, 0.75f, 1.0f, 0.5f, 2));
}

TEST(cPerlinNoise, ComputeNumOctaves) {
    struct Case {
        const char* name;
        float period, amplitude, ratio, smallestPeriod, smallestAmplitude;
        uint32_t octaves;
    };
    // The amplitude limit counts how often the ratio applies until the smallest amplitude is
    // reached, here 0.5 to the power 4 = 1/16, so 4. The period limit counts halvings: 256 to 1
    // takes 8 and 256 to 64 takes 2. The lower count wins, a smallest value of 0 sets no limit,
    // and the result stays between 1 and 4294967295.
    const Case kCases[] = {
        {"amplitude limit", 0, 1, 0.5f, 0, 1.0f / 16, 4},
        {"both limits", 256, 1, 0.5f, 1, 1.0f / 16, 4},
        {"period limit", 256, 1, 0.5f, 1, 0, 8},
        {"period limit smaller", 256, 1, 0.5f, 64, 1.0f / 16, 2},
        {"zero ratio", 256, 1, 0, 1, 1.0f / 16, 1},
        {"no limits", 256, 1, 0.5f, 0, 0, 4294967295u},
        {"fewer than one", 0, 1, 0.5f, 0, 0.9f, 1},
        {"growing amplitude", 0, 1, 2.0f, 0, 0.5f, 1},
        {"not a number", 0, NAN, 0.5f, 0, 0.5f, 1},
        {"ratio one saturates", 0, 1, 1.0f, 0, 0.5f, 4294967295u},
        {"infinite period saturates", INFINITY, 1, 0.5f, 1, 0, 4294967295u},
    };
    cNoiseHolder noise(1, kSeed);
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(cPerlinNoise::StaticComputeNumOctaves(c.period, c.amplitude, c.ratio, c.smallestPeriod,
                                                        c.smallestAmplitude),
                  c.octaves);
        EXPECT_EQ(
            noise->ComputeNumOctaves(c.period, c.amplitude, c.ratio, c.smallestPeriod, c.smallestAmplitude),
            c.octaves);
    }
}
