#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "numerics/VXNumericsForward.h"

namespace nVXCompGeom {
class cOrthogonalTransform;
}

namespace nVXSceneGraph {
class cITransformNode;
}

// The choreography requests of the animation runtime: what a choreography queue plays. The runtime's
// request classes implement these interfaces; the operations listed are those the animation library and
// the running animations use. Getters return stored values and add no reference to what they return.
namespace nVXSceneDBAnim {

class cIAnimResource;
class cIBlendFunction2;
class cIChoreoQueue;
class cIChoreoRequestLoco;
class cIEventChannel;
class cIEventHandler;
class cIPath;

// A request of one of the three kinds, with its time, blend weight and object placement. Ticks are
// signed 32-bit; kNeverEndingTicks stands for an end that is not known yet.
class cIChoreoRequest : public virtual cIVXUnknown {
public:
    static constexpr int32_t kNeverEndingTicks = 0x7FFFFF00;

    // What ChoreoType answers; each kind also answers its own interface id.
    enum tChoreoType : uint32_t { kChoreoTypeAnim = 1, kChoreoTypeLoco = 2, kChoreoTypeLookAt = 4 };

    // When IsExpired gives true (an aborted request never expires by rule).
    enum tExpirationRule : uint32_t {
        // At once; a never-ending end becomes the current ticks.
        kExpireNow = 2,
        // When the data-source position has reached the end.
        kExpireAtEnd = 3,
        // Once started and faded to a weight of at most 0.001.
        kExpireWhenFadedOut = 4,
        // When both faded out and at the end.
        kExpireWhenFadedOutAtEnd = 5,
    };

    virtual tChoreoType ChoreoType() const = 0;
    virtual cIAnimResource* AnimResource() const = 0;
    // Null while the request is in no queue.
    virtual cIChoreoQueue* ChoreoQueue() const = 0;
    virtual bool IsMirrored() const = 0;
    // Radians.
    virtual float HeadingOffset() const = 0;
    virtual uint32_t Priority() const = 0;
    virtual int32_t StartTicks() const = 0;
    virtual int32_t CurrentTicks() const = 0;
    virtual bool HasStartTicksPassed() const = 0;
    virtual bool HasFadeOutStartTicksPassed() const = 0;
    // Where the request's data is read now: ticks of the animation's own time, or for a locomotion request
    // the distance along the path.
    virtual float CurrentDataSourceParam() const = 0;
    virtual float ActualFadeOutDataSourceParam() const = 0;
    // kNeverEndingTicks until the end is known.
    virtual int32_t ActualEndTicks() const = 0;
    virtual float PortionCompleted() const = 0;
    virtual float EndPortionCompleted() const = 0;
    virtual uint32_t NumLoops() const = 0;
    // Negative when playing backwards.
    virtual float Speed() const = 0;
    virtual bool IsAborted() const = 0;
    // The current blend weight.
    virtual float Weight() const = 0;
    virtual cIBlendFunction2* WeightBlendFunction() const = 0;
    // May be null.
    virtual cIEventHandler* EventHandler() const = 0;
    virtual const nVXCompGeom::cOrthogonalTransform& ObjectTransform() const = 0;
    virtual nVXSceneGraph::cITransformNode* ObjectTransformParentNode() const = 0;
    virtual const nVXCompGeom::cOrthogonalTransform& RootTransDeltaTransform() const = 0;
    virtual const nVXCompGeom::cOrthogonalTransform& RootRotDeltaTransform() const = 0;
    virtual bool IsMarkedForRemoval() const = 0;

    // Borrowed; null when the request leaves its queue.
    virtual void SetChoreoQueue(cIChoreoQueue* queue) = 0;
    // The object is to stand at `transform` relative to `parentNode` (borrowed; null for none).
    virtual void SetObjectTransform(const nVXCompGeom::cOrthogonalTransform& transform,
                                    nVXSceneGraph::cITransformNode* parentNode) = 0;
    virtual void SetRootTransDeltaTransform(const nVXCompGeom::cOrthogonalTransform& transform) = 0;
    virtual void SetRootRotDeltaTransform(const nVXCompGeom::cOrthogonalTransform& transform) = 0;
    // 0 to 1.
    virtual void SetPortionCompleted(float portion) = 0;
    virtual void SetEndPortionCompleted(float portion) = 0;
    virtual void SetNumLoops(uint32_t loops) = 0;
    virtual void SetWeight(float weight) = 0;
    // Held; null for none.
    virtual void SetWeightBlendFunction(cIBlendFunction2* function) = 0;
    virtual void MarkForRemoval() = 0;

    // Advances time, portion, data-source position, loops and weight to `ticks`; a second call with the
    // same ticks does nothing.
    virtual void AnimUpdate(int32_t ticks) = 0;
    // Shifts the stored ticks, leaving unset values alone.
    virtual void TimeAdjustment(int32_t deltaTicks) = 0;
    // Ticks left until the end; 0 or less means finished. The request classes give `option` its meaning;
    // the running locomotion passes false.
    virtual int32_t RemainingTicks(bool option) const = 0;
    virtual void SetExpirationRule(tExpirationRule rule) = 0;
    // Applies the rule; once expired the request stays expired and records its actual end ticks.
    virtual bool IsExpired() = 0;
    // AnimUpdate, then the update of the event running animation that the queue's event handler keeps
    // for this request.
    virtual void UpdateStatusAndHandleEvents(int32_t ticks) = 0;

protected:
    ~cIChoreoRequest() = default;
};

// A request that plays an animation resource, possibly against other objects.
class cIChoreoRequestAnim : public virtual cIChoreoRequest {
public:
    static constexpr uint32_t kIID = 0xC9DE69AD;

    virtual uint32_t NumOtherObjects() const = 0;
    virtual nVXSceneGraph::cITransformNode* OtherObject(uint32_t index) const = 0;
    virtual const nVXCompGeom::cOrthogonalTransform& OffsetTransform(uint32_t index) const = 0;
    // The locomotion request that started this one, or null.
    virtual cIChoreoRequestLoco* ChoreoRequestLoco() const = 0;

protected:
    ~cIChoreoRequestAnim() = default;
};

// A request that moves the object along a path. Headings are radians, velocities metres per tick (MPT)
// or per second (MPS).
class cIChoreoRequestLoco : public virtual cIChoreoRequest {
public:
    static constexpr uint32_t kIID = 0xDC1D0085;

    // The locomotion sequence state in which no event keys are played.
    static constexpr uint32_t kLocoSequenceNoEvents = 1;
    static constexpr uint32_t kNumForwardLocoWeights = 20;

    // May be null.
    virtual cIPath* Path() const = 0;
    virtual float StartHeading() const = 0;
    virtual float EndHeading() const = 0;
    virtual float ObjectHeading() const = 0;
    virtual float CurrentLocoHeading() const = 0;
    virtual const nVXNumerics::cVector3f& CurrentPathLocation() const = 0;
    virtual uint32_t LocoSequence() const = 0;
    virtual void SetLocoSequence(uint32_t sequence) = 0;
    // The request's own event channel, timed by distance along the path; may be null.
    virtual cIEventChannel* EventChannel() const = 0;
    virtual float VelocityMPT() const = 0;
    // Stores the velocity and its absolute value.
    virtual void SetVelocityMPT(float velocity) = 0;
    // VelocityMPT × 1000.
    virtual float VelocityMPS() const = 0;
    // SetVelocityMPT (velocity × 0.001).
    virtual void SetVelocityMPS(float velocity) = 0;
    virtual cIBlendFunction2* VelocityBlendFunction() const = 0;
    // Held; null for none.
    virtual void SetVelocityBlendFunction(cIBlendFunction2* function) = 0;
    // −1 on a new request.
    virtual float CycleWeight() const = 0;
    // −1 on a new request.
    virtual float EndCycleWeight() const = 0;
    virtual float CyclePortionCompleted() const = 0;
    // 0.5 on a new request.
    virtual float FinalCyclePortionCompleted() const = 0;
    virtual void SetFinalCyclePortionCompleted(float portion) = 0;
    // Index below kNumForwardLocoWeights; a new request has 1 at index 0 and 0 elsewhere.
    virtual float ForwardLocoWeight(uint32_t index) const = 0;
    // Stops the walk through the locomotion running animation (passing both flags on) when the request has
    // started with a weight above 0.001, then aborts the request.
    virtual void StopLocomotion(int32_t ticks, bool stopNow, bool addStandingCycle) = 0;

protected:
    ~cIChoreoRequestLoco() = default;
};

// A request that turns the head (and possibly the spine) towards the request's other object 0.
class cIChoreoRequestLookAt : public virtual cIChoreoRequest {
public:
    static constexpr uint32_t kIID = 0x0A6F2E8D;

    // RemainingHoldTicks of a look held forever.
    static constexpr int32_t kHoldForeverTicks = 0x7FFFFF00;

    // Past kLookStateTurnTowards a state only moves forward.
    enum tLookState : int32_t {
        kLookStateInactive = 9900,
        kLookStateTurnTowards = 9901,
        // Looking at the target while the hold ticks run down.
        kLookStateHold = 9902,
        // Turning back after the hold ran out.
        kLookStateTurnAway = 9903,
        // Turning back because the target cannot be looked at.
        kLookStateTurnAwayEarly = 9904,
        // Finished after kLookStateTurnAway.
        kLookStateDone = 9905,
        // Finished after kLookStateTurnAwayEarly, or cut off.
        kLookStateDoneEarly = 9906,
    };

    // Radians per second.
    virtual void SetTurnAwayRateRPS(float rate) = 0;
    virtual void SetLookState(tLookState state) = 0;
    virtual void SetRemainingHoldTicks(int32_t ticks) = 0;
    virtual float TurnTowardsRateRPS() const = 0;
    virtual float TurnAwayRateRPS() const = 0;
    virtual bool HoldAtJointLimits() const = 0;
    virtual tLookState LookState() const = 0;
    virtual int32_t RemainingHoldTicks() const = 0;
    virtual bool IsSpineTwistEnabled() const = 0;
    virtual bool AreLookAtBoxesEnabled() const = 0;

protected:
    ~cIChoreoRequestLookAt() = default;
};

} // namespace nVXSceneDBAnim
