#pragma once

#include <cstdint>
#include <vector>

#include "anim/runtime/VXActiveAnimBase.h"
#include "anim/runtime/VXLocoCycle.h"
#include "anim/runtime/VXLocoSet.h"
#include "framework/KJAutoRefCount.h"
#include "numerics/VXVector.h"

namespace nVXSceneDBAnim {

class cIAnimResource;
class cIChoreoRequestLoco;

// The running locomotion: plans the whole walk of its locomotion request when its network is built (a
// turn in place for no distance, a step for a short straight move, otherwise a start turn, forward cycles
// fitted to the path and cut to whole half cycles, and a stop) as a list of locomotion cycles over the
// current loco set of the locomotion handler, with the request's velocity and weight blend functions.
// It builds no uber channels: every tick its cycles start, update and end animation requests in the same
// queue. Distances are metres along the path, velocities metres per tick, angles radians; all arithmetic
// is single precision. Order 0.
class cActiveAnimLoco : public cActiveAnim, public virtual cIActiveAnimLoco {
public:
    static constexpr uint32_t kCLSID = 0xBC15313F;
    static constexpr uint32_t kNumSlots = 20;

    // The plans written to the request as its loco sequence.
    enum tLocoSequence : uint32_t {
        kSequenceTurnInPlace = 1,
        kSequenceStepBlended = 2,
        kSequenceStep = 3,
        kSequenceShortWalk = 5,
        kSequenceWalk = 6,
    };

    cActiveAnimLoco() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    void AnimUpdate(int32_t ticks) override;
    void TimeAdjustment(int32_t deltaTicks) override;
    void InitChannelNetwork() override;
    void ShutdownChannelNetwork(bool dropEmptiedOutlets) override;
    uint32_t UpdateOrder() const override { return 0; }

    ~cActiveAnimLoco() override;

    void StopLocomotion(bool stopNow, bool addStandingCycle) override;
    void MarkForRemoval() override;
    // Shuts down every head cycle, from the last, and lets go of all.
    virtual void RemoveAllLocoCycles();
    virtual void RemoveAllTurnBlends();
    // The first two resources of the type for that turn and phase (borrowed from the set), the first one's
    // velocity multiplier, their distances times `stretch` and whether to mirror; answers the turn rounded
    // to a multiple of π/4. Without a match only the resources are cleared.
    virtual float DetermineTurnResources(float stretch, uint32_t type, float turn, float phase,
                                         cIAnimResource** resource0, cIAnimResource** resource1,
                                         float* velocityMultiplier, float* distanceA, float* distanceB,
                                         bool* mirrored);
    // The weight of the shorter forward stride that matches the stride of the two turns blended to
    // `distance`; false (weight untouched) when they cannot be blended so.
    virtual bool ComputeForwardWeightFromTurnDistance(const cIAnimResource* resource0,
                                                      const cIAnimResource* resource1, float distance,
                                                      float lowStride, float highStride, float* weight);
    // The turn distances (not stretched) that match the two strides.
    virtual bool ComputeTurnDistanceFromStride(const cIAnimResource* resource0, const cIAnimResource* resource1,
                                               float stride0, float stride1, float* distanceA, float* distanceB);
    // The weight of resource 0 that makes the blended stride `stride`.
    virtual bool ComputeTurnWeight(const cIAnimResource* resource0, const cIAnimResource* resource1, float stride,
                                   float* weight);
    virtual bool CreateTurnInPlaceCycle(cIChoreoRequestLoco* request, float stretch, float start, float portion);
    // `step` is the move in the object's frame.
    virtual bool CreateStepCycle(cIChoreoRequestLoco* request, float stretch, float start, float distance,
                                 const nVXNumerics::cVector3f& step);
    // A new cycle with every field set, appended; borrowed (the list holds it).
    virtual cILocoCycle* PushLocoCycle(cIAnimResource* resource0, cIAnimResource* resource1, float start,
                                       float end, float startPortion, float endPortion, uint32_t loops,
                                       float weight0, float weight1, float blendWeight, float midCycleDistance,
                                       float endCycleDistance, float rampedCycleOrigin, float midCycleOrigin,
                                       float endCycleOrigin, bool mirrored, float headingOffset0,
                                       float rampedDistance, float rampedVelocityStart, float rampedVelocityEnd,
                                       float rampedTicks);
    // One turn-blend cycle per slot with a weight and a turn-blend resource, chained behind `previous`;
    // answers the last of the chain.
    virtual cILocoCycle* PushTurnBlendCycles(cILocoCycle* previous, float start, float end, bool mirrored);
    // Marks the cycles that end the walk.
    virtual void MarkLastLocoCycle(bool pickForwardCycle);

    uint32_t NumLocoCycles() const { return static_cast<uint32_t>(mLocoCycles.size()); }
    cILocoCycle* LocoCycle(uint32_t index) const { return mLocoCycles[index]; }
    cILocoSet* LocoSet() const { return mLocoSet; }
    float ForwardWeight(uint32_t slot) const { return mForwardWeights[slot]; }
    float BlendDistance() const { return mBlendDistance; }

private:
    // The walk and the short walk, once the set-up has found neither a turn in place nor a step.
    struct tPlan;
    void PlanWalk(tPlan& plan);

    std::vector<cKJAutoRefCount<cILocoCycle>> mLocoCycles;
    int32_t mLastUpdateTicks = static_cast<int32_t>(0x80000100);
    cKJAutoRefCount<cILocoSet> mLocoSet;
    int32_t mIndexStanding = -1;
    int32_t mIndexZeroDistancePartner = -1;
    float mForwardWeights[kNumSlots] = {};
    cKJAutoRefCount<cIAnimResource> mTurnBlendResources[kNumSlots];
    float mBlendDistance = 0.2f;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecActiveAnimLoco();
uint32_t VXCOM_nVXSceneDBAnim_cActiveAnimLocoCLSID();
