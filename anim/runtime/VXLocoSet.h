#pragma once

#include <cstdint>
#include <vector>

#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"

namespace nVXSceneDBAnim {

class cIAnimResource;

// The catalogue of the locomotion animations of one kind of character: walks and runs of several speeds,
// turns, starts and stops, each with a velocity multiplier, sorted by loco type and then velocity. Indexes
// are signed; −1 means none. Velocities are metres per tick (MPT). Getters add no reference.
class cILocoSet : public virtual cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xCB05B683;

    virtual void SetID(uint32_t id) = 0;
    // Held; inserted after every entry of a lower type, or of the same type and no higher velocity.
    virtual void AddLocoResource(cIAnimResource* resource, float velocityMultiplier) = 0;
    // Nothing for an index out of range.
    virtual void RemoveLocoResource(int32_t index) = 0;
    virtual void RemoveAllLocoResources() = 0;
    virtual uint32_t ID() const = 0;
    // The index is not checked.
    virtual cIAnimResource* LocoResource(int32_t index) const = 0;
    virtual float LocoVelocityMultiplier(int32_t index) const = 0;
    // The first index after `after` whose resource has the type.
    virtual int32_t NextLocoResourceByType(uint32_t type, int32_t after) const = 0;
    // The first index before `before` going down (from the last when `before` is out of range).
    virtual int32_t PreviousLocoResourceByType(uint32_t type, int32_t before) const = 0;
    // The next resource of the type after `after` for a turn of `rotation` radians rounded to a multiple
    // of π/4 (written to `snapped`) at the foot phase `portion`, played as it is or mirrored (`mirrored`).
    virtual int32_t NextLocoResourceByTurnRotation(uint32_t type, float rotation, float portion, float* snapped,
                                                   bool* mirrored, int32_t after) const = 0;
    // The consecutive pair of resources of the type that brackets `velocity`; answers the velocity the
    // pair can give that comes closest.
    virtual float LocoResourcesWithClosestVelocity(uint32_t type, float velocity, int32_t* lower,
                                                   int32_t* upper) const = 0;
    // The weighted velocity, metres per second, of the fastest forward resource of each of the 20 slots.
    virtual float LocoVelocityMPS(const float* weights) const = 0;
    virtual int32_t IndexOfLocoResource(const cIAnimResource* resource) const = 0;
    virtual uint32_t NumLocoResources() const = 0;
    // The fastest type-11 velocity added, or 1.75 metres per second.
    virtual float DefaultForwardLocoVelocityMPT() const = 0;
    // The fastest velocity of the straight starts and stops added, or 0.65 × the forward default.
    virtual float DefaultTurnVelocityMPT() const = 0;
    // Whether a start or stop turns; kept until the entries change.
    virtual bool HasNonZeroAngleTurnAndGoStops() = 0;

protected:
    ~cILocoSet() = default;
};

class cLocoSet : public cILocoSet {
public:
    static constexpr uint32_t kCLSID = 0xCB05B68B;

    // One entry: the resource (held) and its velocity multiplier.
    struct cLocoData {
        cKJAutoRefCount<cIAnimResource> mResource;
        float mVelocityMultiplier = 1.0f;
    };

    cLocoSet() = default;
    cLocoSet(const cLocoSet&) = delete;
    cLocoSet& operator=(const cLocoSet&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;

    void SetID(uint32_t id) override { mID = id; }
    void AddLocoResource(cIAnimResource* resource, float velocityMultiplier) override;
    void RemoveLocoResource(int32_t index) override;
    void RemoveAllLocoResources() override;
    uint32_t ID() const override { return mID; }
    cIAnimResource* LocoResource(int32_t index) const override;
    float LocoVelocityMultiplier(int32_t index) const override;
    int32_t NextLocoResourceByType(uint32_t type, int32_t after) const override;
    int32_t PreviousLocoResourceByType(uint32_t type, int32_t before) const override;
    int32_t NextLocoResourceByTurnRotation(uint32_t type, float rotation, float portion, float* snapped,
                                           bool* mirrored, int32_t after) const override;
    float LocoResourcesWithClosestVelocity(uint32_t type, float velocity, int32_t* lower,
                                           int32_t* upper) const override;
    float LocoVelocityMPS(const float* weights) const override;
    int32_t IndexOfLocoResource(const cIAnimResource* resource) const override;
    uint32_t NumLocoResources() const override { return static_cast<uint32_t>(mEntries.size()); }
    float DefaultForwardLocoVelocityMPT() const override;
    float DefaultTurnVelocityMPT() const override;
    bool HasNonZeroAngleTurnAndGoStops() override;

    virtual ~cLocoSet() = default;

private:
    uint32_t mCount = 0;
    uint32_t mID = 0xFFFFFFFF;
    std::vector<cLocoData> mEntries;
    float mDefaultForwardVelocity = 0.0f;
    float mDefaultTurnVelocity = 0.0f;
    bool mDirty = true;
    bool mHasNonZeroAngleTurnAndGoStops = false;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecLocoSet();
uint32_t VXCOM_nVXSceneDBAnim_cLocoSetCLSID();
