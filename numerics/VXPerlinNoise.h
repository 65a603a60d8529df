#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "numerics/VXVector.h"

namespace nVXNumerics {

// Gradient noise in one to three dimensions and its sums of octaves.
//
// Coordinates are floats or, in the lattice forms, a signed lattice coordinate and a fraction in [0, 1]
// per axis; the lattice coordinate is the floor of the float coordinate. Every noise function is 0 at
// lattice points. Tables are indexed modulo 256, for negative lattice coordinates too. An object belongs
// to one thread: counting is not atomic; the noise functions only read the tables and only Init writes
// them.
class cIPerlinNoise : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xBD33210E;

    // Builds the tables for `dimensions` (1 to 3) from a generator seeded with `seed`; the seed
    // 0xFFFFFFFF makes the generator seed itself from the clock. The same seed gives the same tables. True.
    virtual bool Init(uint32_t dimensions, uint32_t seed) = 0;
    // True when n is at most the dimensions given to Init (0 before Init).
    virtual bool IsInitialized(uint32_t n) = 0;

    virtual float Noise1(float x) = 0;
    virtual float Noise1(int32_t ix, float fx) = 0;
    virtual float Noise2(float x, float y) = 0;
    virtual float Noise2(int32_t ix, float fx, int32_t iy, float fy) = 0;
    virtual float Noise3(float x, float y, float z) = 0;
    virtual float Noise3(int32_t ix, float fx, int32_t iy, float fy, int32_t iz, float fz) = 0;

    // Sums of `octaves` octaves: the first with `amplitude`, each next one at twice the frequency and
    // `ratio` times the amplitude of the one before.
    virtual float PerlinNoise1(float x, float amplitude, float ratio, uint32_t octaves) = 0;
    virtual float PerlinNoise1(int32_t ix, float fx, float amplitude, float ratio, uint32_t octaves) = 0;
    virtual float PerlinNoise2(float x, float y, float amplitude, float ratio, uint32_t octaves) = 0;
    virtual float PerlinNoise2(int32_t ix, float fx, int32_t iy, float fy, float amplitude, float ratio,
                               uint32_t octaves) = 0;
    virtual float PerlinNoise3(float x, float y, float z, float amplitude, float ratio, uint32_t octaves) = 0;
    virtual float PerlinNoise3(int32_t ix, float fx, int32_t iy, float fy, int32_t iz, float fz,
                               float amplitude, float ratio, uint32_t octaves) = 0;

    // cPerlinNoise::StaticComputeNumOctaves.
    virtual uint32_t ComputeNumOctaves(float period, float amplitude, float ratio, float smallestPeriod,
                                       float smallestAmplitude) = 0;

protected:
    ~cIPerlinNoise() = default;
};

class cPerlinNoise final : public cIPerlinNoise {
public:
    static constexpr uint32_t kCLSID = 0x9D332114;
    static constexpr uint32_t kTableSize = 256;

    // Count 0; the tables are unset until Init.
    cPerlinNoise() = default;
    cPerlinNoise(const cPerlinNoise&) = delete;
    cPerlinNoise& operator=(const cPerlinNoise&) = delete;
    ~cPerlinNoise() = default;

    // Answers ids 1 and cIPerlinNoise::kIID; false for a null `out`.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override;
    // Destroys the object when the count reaches 0, and then returns 0.
    uint32_t Release() override;

    bool Init(uint32_t dimensions, uint32_t seed) override;
    bool IsInitialized(uint32_t n) override;
    float Noise1(float x) override;
    float Noise1(int32_t ix, float fx) override;
    float Noise2(float x, float y) override;
    float Noise2(int32_t ix, float fx, int32_t iy, float fy) override;
    float Noise3(float x, float y, float z) override;
    float Noise3(int32_t ix, float fx, int32_t iy, float fy, int32_t iz, float fz) override;
    float PerlinNoise1(float x, float amplitude, float ratio, uint32_t octaves) override;
    float PerlinNoise1(int32_t ix, float fx, float amplitude, float ratio, uint32_t octaves) override;
    float PerlinNoise2(float x, float y, float amplitude, float ratio, uint32_t octaves) override;
    float PerlinNoise2(int32_t ix, float fx, int32_t iy, float fy, float amplitude, float ratio,
                       uint32_t octaves) override;
    float PerlinNoise3(float x, float y, float z, float amplitude, float ratio, uint32_t octaves) override;
    float PerlinNoise3(int32_t ix, float fx, int32_t iy, float fy, int32_t iz, float fz, float amplitude,
                       float ratio, uint32_t octaves) override;
    uint32_t ComputeNumOctaves(float period, float amplitude, float ratio, float smallestPeriod,
                               float smallestAmplitude) override;

    // The number of useful octaves: until the amplitude falls to `smallestAmplitude` and the period to
    // `smallestPeriod` (a 0 leaves that limit out), at least 1. 1 when `ratio` is 0 or the count is not a
    // number; 4294967295 when both limits are 0 or the count does not fit 32 bits.
    static uint32_t StaticComputeNumOctaves(float period, float amplitude, float ratio, float smallestPeriod,
                                            float smallestAmplitude);

    // Splits x into its floor and the fraction x - floor. Coordinates beyond the 32-bit lattice (and
    // not-a-number) are clamped to its ends.
    static void Split(float x, int32_t& lattice, float& fraction);

private:
    int32_t mRefCount = 0;
    uint32_t mDimensions = 0;
    float mGradients1[kTableSize];
    cVector2f mGradients2[kTableSize];
    cVector3f mGradients3[kTableSize];
    uint8_t mPermutation[kTableSize];
};

} // namespace nVXNumerics

// The factory pair of cPerlinNoise: a new object with count 0 as cIVXUnknown, and its class id.
cIVXUnknown* VXCOM_nVXNumerics_CreatecPerlinNoise();
uint32_t VXCOM_nVXNumerics_cPerlinNoiseCLSID();
