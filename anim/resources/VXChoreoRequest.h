#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"
#include "numerics/VXNumericsForward.h"

class cIVXIStream;
class cIVXOStream;

namespace nVXCompGeom {
class cOrthogonalTransform;
}

namespace nVXSceneGraph {
class cIShapeRefNode;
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
// signed 32-bit; kUnsetTicks marks a start or current tick not set yet, kNeverEndingTicks an end or
// fade-out start not known yet (and the answer of EndTicks and RemainingTicks when the end cannot be
// computed). Operations are in slot order after those of cIVXUnknown.
class cIChoreoRequest : public virtual cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x5AFF30D6;
    static constexpr int32_t kUnsetTicks = static_cast<int32_t>(0x80000100);
    static constexpr int32_t kNeverEndingTicks = 0x7FFFFF00;
    // NumLoops of a request that loops until it is aborted.
    static constexpr uint32_t kLoopForever = 0xFFFFFFFF;

    // What ChoreoType answers; each kind also answers its own interface id.
    enum tChoreoType : uint32_t { kChoreoTypeAnim = 1, kChoreoTypeLoco = 2, kChoreoTypeLookAt = 4 };

    // The life cycle; a status is never lowered.
    enum tCRStatus : int32_t {
        kStatusWaiting = 0,
        kStatusPlaying = 1,
        // The weight blend function's blend-out has begun.
        kStatusFading = 2,
        kStatusFinished = 3,
    };

    // When IsExpired gives true. Rules are applied only while the request is not looping.
    enum tExpirationRule : uint32_t {
        // Never by rule: only through Abort or the status.
        kExpireNever = 0,
        kExpireNeverByRule = 1,
        // At the first test.
        kExpireNow = 2,
        // When the portion completed has reached the end portion.
        kExpireAtEnd = 3,
        // Once started and faded to a weight of at most 0.001.
        kExpireWhenFadedOut = 4,
        // When both faded out and at the end.
        kExpireWhenFadedOutAtEnd = 5,
    };

    // The request's block; false when the stream ends early or a write fails.
    virtual bool LoadFromStream(cIVXIStream& stream) = 0;
    virtual bool SaveToStream(cIVXOStream& stream) const = 0;
    // Advances time, portion, data-source position, loops and weight to `ticks`; a second call with the
    // same ticks does nothing.
    virtual void AnimUpdate(int32_t ticks) = 0;
    // AnimUpdate, then the update of the event running animation that the queue's event handler keeps
    // for this request.
    virtual void UpdateStatusAndHandleEvents(int32_t ticks) = 0;
    // Shifts the stored ticks, leaving unset values alone.
    virtual void TimeAdjustment(int32_t deltaTicks) = 0;
    // Borrowed; null when the request leaves its queue.
    virtual void SetChoreoQueue(cIChoreoQueue* queue) = 0;
    // Sets the weight to 0 and drops the weight blend function, so that the queue removes the request.
    virtual void MarkForRemoval() = 0;
    // Marks the request aborted and raises its status to `status` (finishing it at `ticks` for
    // kStatusFinished); with `updateNow` it is also updated to `ticks`.
    virtual void Abort(int32_t ticks, tCRStatus status, bool updateNow) = 0;
    // Held; null for none. The request plays at the pace of this one.
    virtual void SetChoreoRequestSync(cIChoreoRequest* request) = 0;
    // Held; null for none.
    virtual void SetAnimResource(cIAnimResource* resource) = 0;
    virtual void SetStartTicks(int32_t ticks) = 0;
    // 0 to 1.
    virtual void SetPortionCompleted(float portion) = 0;
    virtual void SetEndPortionCompleted(float portion) = 0;
    virtual void SetExpirationRule(tExpirationRule rule) = 0;
    virtual void SetPriority(uint32_t priority) = 0;
    virtual void SetWeight(float weight) = 0;
    // Held; null for none.
    virtual void SetWeightBlendFunction(cIBlendFunction2* function) = 0;
    virtual void SetMirrored(bool mirrored) = 0;
    virtual void SetNumLoops(uint32_t loops) = 0;
    virtual void SetSpeed(float speed) = 0;
    virtual void SetHeadingOffset(float radians) = 0;
    // The object is to stand at `transform` relative to `parentNode` (held; null for none).
    virtual void SetObjectTransform(const nVXCompGeom::cOrthogonalTransform& transform,
                                    nVXSceneGraph::cITransformNode* parentNode) = 0;
    virtual void SetRootTransDeltaTransform(const nVXCompGeom::cOrthogonalTransform& transform) = 0;
    virtual void SetRootRotDeltaTransform(const nVXCompGeom::cOrthogonalTransform& transform) = 0;
    // Held; null for none.
    virtual void SetEventHandler(cIEventHandler* handler) = 0;
    virtual void SetExternalRequest(bool external) = 0;
    virtual void SetCurrentDataSourceParam(float param) = 0;
    virtual tChoreoType ChoreoType() const = 0;
    // Null while the request is in no queue.
    virtual cIChoreoQueue* ChoreoQueue() const = 0;
    virtual bool IsMarkedForRemoval() const = 0;
    virtual tCRStatus Status() const = 0;
    virtual bool IsAborted() const = 0;
    // Status is kStatusFading.
    virtual bool IsFading() const = 0;
    virtual cIChoreoRequest* ChoreoRequestSync() const = 0;
    virtual cIAnimResource* AnimResource() const = 0;
    virtual int32_t StartTicks() const = 0;
    // The tick at which the request ends (with `currentLoopOnly`, the current loop), or kNeverEndingTicks.
    virtual int32_t EndTicks(bool currentLoopOnly) const = 0;
    // Ticks left until the end (with `currentLoopOnly`, of the current loop); 0 once ended,
    // kNeverEndingTicks when the end cannot be computed.
    virtual int32_t RemainingTicks(bool currentLoopOnly) const = 0;
    // Ticks needed to advance the data-source position by `amount`.
    virtual int32_t RemainingTicks(float amount) const = 0;
    virtual int32_t CurrentTicks() const = 0;
    virtual float PortionCompleted() const = 0;
    virtual float EndPortionCompleted() const = 0;
    virtual tExpirationRule ExpirationRule() const = 0;
    virtual uint32_t Priority() const = 0;
    // The current blend weight.
    virtual float Weight() const = 0;
    virtual cIBlendFunction2* WeightBlendFunction() const = 0;
    virtual bool IsMirrored() const = 0;
    virtual uint32_t NumLoops() const = 0;
    // More than one loop, counted unsigned: kLoopForever loops, 0 does not.
    virtual bool IsLooping() const = 0;
    // Negative when playing backwards.
    virtual float Speed() const = 0;
    // Radians.
    virtual float HeadingOffset() const = 0;
    virtual const nVXCompGeom::cOrthogonalTransform& ObjectTransform() const = 0;
    virtual nVXSceneGraph::cITransformNode* ObjectTransformParentNode() const = 0;
    virtual const nVXCompGeom::cOrthogonalTransform& RootTransDeltaTransform() const = 0;
    virtual const nVXCompGeom::cOrthogonalTransform& RootRotDeltaTransform() const = 0;
    // May be null.
    virtual cIEventHandler* EventHandler() const = 0;
    virtual bool HasStartTicksPassed() const = 0;
    virtual bool HasFadeOutStartTicksPassed() const = 0;
    // kNeverEndingTicks until the fade-out has begun.
    virtual int32_t ActualFadeOutStart() const = 0;
    virtual float ActualFadeOutDataSourceParam() const = 0;
    // Applies the rule; once expired the request stays expired and records its actual end ticks.
    virtual bool IsExpired() = 0;
    virtual bool IsExternalRequest() const = 0;
    // Where the request's data is read now: ticks of the animation's own time, or for a locomotion request
    // the distance along the path.
    virtual float CurrentDataSourceParam() const = 0;
    // kNeverEndingTicks until the end is known.
    virtual int32_t ActualEndTicks() const = 0;

protected:
    ~cIChoreoRequest() = default;
};

// A request that plays an animation resource, possibly against other objects. Operations are in slot
// order after those of cIChoreoRequest.
class cIChoreoRequestAnim : public virtual cIChoreoRequest {
public:
    static constexpr uint32_t kIID = 0xC9DE69AD;

    // Appends the node (held) and its offset transform (the identity when null).
    virtual void AddOtherObject(nVXSceneGraph::cITransformNode* node,
                                const nVXCompGeom::cOrthogonalTransform* offsetTransform) = 0;
    virtual void RemoveOtherObject(uint32_t index) = 0;
    // Borrowed.
    virtual void SetChoreoRequestLoco(cIChoreoRequestLoco* request) = 0;
    // While enabled, the data-source position, portion and loops are left to an outside driver.
    virtual void SetExternalSyncEnabled(bool enabled) = 0;
    virtual nVXSceneGraph::cITransformNode* OtherObject(uint32_t index) const = 0;
    virtual const nVXCompGeom::cOrthogonalTransform& OffsetTransform(uint32_t index) const = 0;
    virtual uint32_t NumOtherObjects() const = 0;
    // The locomotion request that started this one, or null.
    virtual cIChoreoRequestLoco* ChoreoRequestLoco() const = 0;
    virtual bool ExternalSyncEnabled() const = 0;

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
    // Held; null for none.
    virtual void SetPath(cIPath* path) = 0;
    virtual void SetStartHeading(float radians) = 0;
    virtual void SetEndHeading(float radians) = 0;
    virtual void SetObjectHeading(float radians) = 0;
    virtual void SetCycleWeight(float weight) = 0;
    virtual void SetCyclePortionCompleted(float portion) = 0;
    virtual void SetEndCycleWeight(float weight) = 0;
    virtual void SetCycleGlobalWeight(float weight) = 0;
    virtual void SetCycleRemainingTicks(int32_t ticks) = 0;
    // Index below kNumForwardLocoWeights; others are ignored.
    virtual void SetForwardLocoWeight(uint32_t index, float weight) = 0;
    // Held; null for none.
    virtual void SetEventChannel(cIEventChannel* channel) = 0;
    // Takes the node that showed the path out of its parent, then holds the new one (null for none).
    virtual void SetDisplayedPath(nVXSceneGraph::cIShapeRefNode* node) = 0;
    virtual float CycleGlobalWeight() const = 0;
    // kNeverEndingTicks on a new request.
    virtual int32_t CycleRemainingTicks() const = 0;
    virtual nVXSceneGraph::cIShapeRefNode* DisplayedPath() const = 0;
    // The heading at which the object is placed: the locomotion heading, or the end heading once a
    // request that does not loop has reached its end.
    virtual float CurrentPlacementHeading() const = 0;

protected:
    ~cIChoreoRequestLoco() = default;
};

// A request that turns the head (and possibly the spine) towards the request's other object 0: an
// animation request that carries the turn rates, the hold time, the look state and two switches. Operations
// are in slot order after those of cIChoreoRequestAnim.
class cIChoreoRequestLookAt : public virtual cIChoreoRequestAnim {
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

    // Null sets the empty name.
    virtual void SetName(const char* name) = 0;
    // Radians per second.
    virtual void SetTurnTowardsRateRPS(float rate) = 0;
    virtual void SetTurnAwayRateRPS(float rate) = 0;
    virtual void SetHoldTicks(int32_t ticks) = 0;
    virtual void SetHoldAtJointLimits(bool hold) = 0;
    virtual void SetLookState(tLookState state) = 0;
    virtual void SetRemainingHoldTicks(int32_t ticks) = 0;
    virtual void SetSpineTwistEnabled(bool enabled) = 0;
    virtual void SetLookAtBoxesEnabled(bool enabled) = 0;
    virtual const char* Name() const = 0;
    virtual float TurnTowardsRateRPS() const = 0;
    virtual float TurnAwayRateRPS() const = 0;
    virtual int32_t HoldTicks() const = 0;
    virtual bool HoldAtJointLimits() const = 0;
    virtual tLookState LookState() const = 0;
    virtual int32_t RemainingHoldTicks() const = 0;
    virtual bool IsSpineTwistEnabled() const = 0;
    virtual bool AreLookAtBoxesEnabled() const = 0;

protected:
    ~cIChoreoRequestLookAt() = default;
};

} // namespace nVXSceneDBAnim
