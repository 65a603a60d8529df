#pragma once

#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"

namespace nVXSceneDBAnim {

class cIChannelData;
class cISharedChannelCubicKeys;

// The trigonometry of the rotation of one channel as one evaluator last computed it, so that unchanged
// angles cost nothing. Half A serves the single sample or the earlier of two frames, half B the later.
// Each half's sines and cosines are always those of its angles, so one half may take them from the other.
struct cRotationTemporalCoherencyData {
    struct tHalf {
        // Euler angles X, Y, Z in radians.
        float angles[3] = {0.0f, 0.0f, 0.0f};
        // sin X/2, cos X/2, sin Y/2, cos Y/2, sin Z/2, cos Z/2.
        float sinCos[6] = {0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f};
        // x, y, z, w.
        float quaternion[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    };
    tHalf a;
    tHalf b;
};

// The arithmetic of one kind of channel value. Out values must be initialised with the inputs' type.
class cIChannelStrategy : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xDB0170E7;

    // out = the weighted sum (combination) of `count` (at least 1) inputs; weights are not normalised.
    virtual void Add(cIChannelData* out, uint32_t count, const cKJAutoRefCount<cIChannelData>* inputs,
                     const float* weights) const = 0;
    // out = a blended with b by the weights, normalised to a sum of 1 when asked and the sum is not 0.
    virtual void Interp(cIChannelData* out, cIChannelData* a, float weightA, cIChannelData* b, float weightB,
                        bool normalise) const = 0;
    // The weighted average of `count` (at least 1) inputs; one input is copied.
    virtual void Interp(cIChannelData* out, uint32_t count, const cKJAutoRefCount<cIChannelData>* inputs,
                        const float* weights, bool normalise) const = 0;
    // The opposite value (the inverse rotation); the base-data flag is copied.
    virtual void Negate(cIChannelData* out, cIChannelData* in) const = 0;
    // The neutral value (the identity rotation); the base-data flag is left.
    virtual void Zero(cIChannelData* out) const = 0;
    // out = the keyed channel's value at `ticks`; `hints` holds one key-search hint per source component.
    virtual bool ChannelDataFromCubicKeys(float ticks, uint32_t* hints, cIChannelData* out,
                                          const cISharedChannelCubicKeys* keys) const = 0;
    // The rotation form, keeping its trigonometry in `coherency`; false for strategies without rotations.
    virtual bool ChannelDataFromCubicKeys(float ticks, uint32_t* hints, cRotationTemporalCoherencyData* coherency,
                                          float* quaternion, const cISharedChannelCubicKeys* keys) const = 0;
    // Sets every component of the keyed channel to 0 from `start` to `end` with a jump at each end (and keeps
    // the curve outside); nothing when start > end, or when `flag` is set and start = end.
    virtual void ClampCubicKeysToZero(cISharedChannelCubicKeys* keys, float start, float end, float duration,
                                      bool flag) const = 0;

protected:
    ~cIChannelStrategy() = default;
};

class cIChannelStrategyQ : public cIChannelStrategy {
public:
    static constexpr uint32_t kIID = 0xDB115E90;

protected:
    ~cIChannelStrategyQ() = default;
};

class cIChannelStrategyXYZ : public cIChannelStrategy {
public:
    static constexpr uint32_t kIID = 0xBBD60393;

protected:
    ~cIChannelStrategyXYZ() = default;
};

// The scalar strategy: a value is independent floats.
class cChannelStrategy : public cIChannelStrategy {
public:
    static constexpr uint32_t kCLSID = 0xDBD60B2F;

    // The shared instance, made when there is none; the channel types hold it, and the last Release
    // destroys it, so that the next call makes a new one. No reference added.
    static cChannelStrategy* GetChannelStrategy();
    // The clamp of every strategy.
    static void StaticClampCubicKeysToZero(cISharedChannelCubicKeys* keys, float start, float end, float duration,
                                           bool flag);

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;
    void Add(cIChannelData* out, uint32_t count, const cKJAutoRefCount<cIChannelData>* inputs,
             const float* weights) const override;
    void Interp(cIChannelData* out, cIChannelData* a, float weightA, cIChannelData* b, float weightB,
                bool normalise) const override;
    void Interp(cIChannelData* out, uint32_t count, const cKJAutoRefCount<cIChannelData>* inputs,
                const float* weights, bool normalise) const override;
    void Negate(cIChannelData* out, cIChannelData* in) const override;
    void Zero(cIChannelData* out) const override;
    bool ChannelDataFromCubicKeys(float ticks, uint32_t* hints, cIChannelData* out,
                                  const cISharedChannelCubicKeys* keys) const override;
    bool ChannelDataFromCubicKeys(float ticks, uint32_t* hints, cRotationTemporalCoherencyData* coherency,
                                  float* quaternion, const cISharedChannelCubicKeys* keys) const override;
    void ClampCubicKeysToZero(cISharedChannelCubicKeys* keys, float start, float end, float duration,
                              bool flag) const override;
    virtual ~cChannelStrategy();

protected:
    cChannelStrategy() = default;
    uint32_t mCount = 0;
};

// The translation strategy: the scalar arithmetic under its own identity.
class cChannelStrategyXYZ final : public cChannelStrategy {
public:
    static constexpr uint32_t kCLSID = 0x3B11AF68;

    static cChannelStrategyXYZ* GetChannelStrategy();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;
    ~cChannelStrategyXYZ() override;

private:
    cChannelStrategyXYZ() = default;
    friend class cChannelStrategy;
};

// The rotation strategy: quaternions blended by powers, products and spherical interpolation, keyed as
// Euler angles in degrees.
class cChannelStrategyQ final : public cIChannelStrategyQ {
public:
    static constexpr uint32_t kCLSID = 0x9B11AF6F;

    static cChannelStrategyQ* GetChannelStrategy();
    // On: keyed rotations are read at the nearest whole frame. Off: between the two whole frames around
    // the tick, spherically interpolated.
    void SetFrameSamplingEnabled(bool enabled) { mFrameSamplingEnabled = enabled; }
    bool IsFrameSamplingEnabled() const { return mFrameSamplingEnabled; }

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;
    void Add(cIChannelData* out, uint32_t count, const cKJAutoRefCount<cIChannelData>* inputs,
             const float* weights) const override;
    void Interp(cIChannelData* out, cIChannelData* a, float weightA, cIChannelData* b, float weightB,
                bool normalise) const override;
    void Interp(cIChannelData* out, uint32_t count, const cKJAutoRefCount<cIChannelData>* inputs,
                const float* weights, bool normalise) const override;
    void Negate(cIChannelData* out, cIChannelData* in) const override;
    void Zero(cIChannelData* out) const override;
    bool ChannelDataFromCubicKeys(float ticks, uint32_t* hints, cIChannelData* out,
                                  const cISharedChannelCubicKeys* keys) const override;
    bool ChannelDataFromCubicKeys(float ticks, uint32_t* hints, cRotationTemporalCoherencyData* coherency,
                                  float* quaternion, const cISharedChannelCubicKeys* keys) const override;
    void ClampCubicKeysToZero(cISharedChannelCubicKeys* keys, float start, float end, float duration,
                              bool flag) const override;
    virtual ~cChannelStrategyQ();

    // The quaternion x, y, z, w of Euler angles X, Y, Z in degrees: X applied first, then Y, then Z.
    static void EulerDegreesToQuaternion(const float* degrees, float* quaternion);

private:
    cChannelStrategyQ() = default;
    uint32_t mCount = 0;
    bool mFrameSamplingEnabled = false;
};

} // namespace nVXSceneDBAnim

// Factories: each returns the shared instance of its strategy.
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelStrategy();
uint32_t VXCOM_nVXSceneDBAnim_cChannelStrategyCLSID();
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelStrategyXYZ();
uint32_t VXCOM_nVXSceneDBAnim_cChannelStrategyXYZCLSID();
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelStrategyQ();
uint32_t VXCOM_nVXSceneDBAnim_cChannelStrategyQCLSID();
