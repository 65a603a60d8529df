#pragma once

#include <cstdint>

#include "anim/resources/VXChoreoRequest.h"
#include "framework/VXUnknown.h"
#include "numerics/VXNumericsForward.h"

namespace nVXSceneGraph {
class cITransformNode;
}

// The running animations of the animation runtime: the object that plays one choreography request on one
// choreography queue through a network of uber channels. The runtime's classes implement these
// interfaces; operations are in slot order. Getters add no reference to what they return.
namespace nVXSceneDBAnim {

class cChannelUber;
class cIChannelUberOutlet;
class cIChoreoHandler;
class cIIKChain;

// The base of every running animation. Indexes must be below NumUberChannels.
class cIActiveAnim : public virtual cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x5B008A36;

    virtual void AnimUpdate(int32_t ticks) = 0;
    // Shifts every stored absolute tick except unset and open-ended values.
    virtual void TimeAdjustment(int32_t deltaTicks) = 0;
    // Borrowed; the handler's list keeps the request alive.
    virtual void SetChoreoRequest(cIChoreoRequest* request) = 0;
    virtual void SetNumAssociatedChoreoRequests(uint32_t count) = 0;
    // Borrowed; the handler owns the running animation.
    virtual void SetChoreoHandler(cIChoreoHandler* handler) = 0;
    virtual cChannelUber* UberChannel(uint32_t index) = 0;
    // Holds the channel and makes this its running animation.
    virtual void AddUberChannel(cChannelUber* channel) = 0;
    // As AddUberChannel, but puts the channel first.
    virtual void AddUberChannelToHead(cChannelUber* channel) = 0;
    // Detaches the channel from this running animation, then releases it.
    virtual void RemoveUberChannel(uint32_t index) = 0;
    // Builds the uber channels and outlets from the request.
    virtual void InitChannelNetwork() = 0;
    // Takes down every uber channel and its place in its outlet (and, with `dropEmptiedOutlets`, outlets
    // left without channels), then shuts down the associated running animations that served only this one.
    virtual void ShutdownChannelNetwork(bool dropEmptiedOutlets) = 0;
    virtual cIChoreoRequest* ChoreoRequest() const = 0;
    virtual cIChoreoHandler* ChoreoHandler() const = 0;
    // 1 while a request is set, otherwise the stored count.
    virtual uint32_t NumAssociatedChoreoRequests() const = 0;
    virtual const cChannelUber* UberChannel(uint32_t index) const = 0;
    // −1 when the channel is not in the list.
    virtual int32_t IndexOfUberChannel(const cChannelUber* channel) const = 0;
    virtual uint32_t NumUberChannels() const = 0;
    // The place of this kind in its handler's list: 0 for most kinds, 1 look-at, 2 IK.
    virtual uint32_t UpdateOrder() const = 0;

protected:
    ~cIActiveAnim() = default;
};

// A running animation that plays the bone channels of a skeleton.
class cIActiveAnimSkeletal : public virtual cIActiveAnim {
public:
    static constexpr uint32_t kIID = 0x5C15462C;

protected:
    ~cIActiveAnimSkeletal() = default;
};

// A running animation that plays the channels of an animation's non-skeletal targets onto node attributes.
class cIActiveAnimAttribute : public virtual cIActiveAnim {
public:
    static constexpr uint32_t kIID = 0x49F5F8A3;

protected:
    ~cIActiveAnimAttribute() = default;
};

// A running animation that plays the channels of an animation's camera targets (anim type 10).
class cIActiveAnimCamera : public virtual cIActiveAnim {
public:
    static constexpr uint32_t kIID = 0xAD332890;

protected:
    ~cIActiveAnimCamera() = default;
};

// A running animation that hands the event keys passed since its last update to the event handlers.
class cIActiveAnimEvent : public virtual cIActiveAnim {
public:
    static constexpr uint32_t kIID = 0xC8EBFF47;

protected:
    ~cIActiveAnimEvent() = default;
};

// The running locomotion: plays a locomotion request as a chain of locomotion cycles that start
// animation requests in the same queue.
class cIActiveAnimLoco : public virtual cIActiveAnim {
public:
    static constexpr uint32_t kIID = 0x3C15313A;

    // Reshapes the walk so that the character stops early: with `stopNow` a stop is played from the
    // current point at once, otherwise the current forward cycle ends at its next portion 1/6 or 2/3 (then
    // a standing cycle with `addStandingCycle`).
    virtual void StopLocomotion(bool stopNow, bool addStandingCycle) = 0;
    // Drops every cycle, so that the next update finds none alive.
    virtual void MarkForRemoval() = 0;

protected:
    ~cIActiveAnimLoco() = default;
};

// A running IK animation: solves its chain at most once per tick for translation and once for rotation,
// on request of its rotation uber channels. Bones are those of the queue's bone map, held.
class cIActiveAnimIK : public virtual cIActiveAnimSkeletal {
public:
    static constexpr uint32_t kIID = 0xFD558FF3;

    // Whether the chain has a solution at `ticks`; the answer is kept for the rest of the tick.
    virtual bool ComputeIKTranslationSolution(int32_t ticks) = 0;
    virtual bool ComputeIKRotationSolution(int32_t ticks) = 0;
    // Held; the same pointer does nothing.
    virtual void SetIKChain(cIIKChain* chain) = 0;
    // Each held; each also hands the outlet's base weight list to the bone outlets it feeds.
    virtual void SetTranslationChannelOutlet(cIChannelUberOutlet* outlet) = 0;
    virtual void SetRotationChannelOutlet(cIChannelUberOutlet* outlet) = 0;
    virtual void SetTwistVectorChannelOutlet(cIChannelUberOutlet* outlet) = 0;
    // Uber channels below this index are the translation side of the solution, the rest the rotation side.
    virtual void SetIndexIKRotationUberChannel(uint32_t index) = 0;
    // The next request at any tick computes afresh.
    virtual void ResetCurrentIKSolutionTicks() = 0;
    virtual cIIKChain* IKChain() const = 0;
    virtual nVXSceneGraph::cITransformNode* BeginBone() const = 0;
    virtual nVXSceneGraph::cITransformNode* EndBone() const = 0;
    virtual cIChannelUberOutlet* TranslationChannelOutlet() const = 0;
    virtual cIChannelUberOutlet* RotationChannelOutlet() const = 0;
    virtual cIChannelUberOutlet* TwistVectorChannelOutlet() const = 0;
    virtual uint32_t IndexIKRotationUberChannel() const = 0;
    // The ticks of the cached solutions, or the unset value.
    virtual int32_t CurrentTranslationTicks() const = 0;
    virtual int32_t CurrentRotationTicks() const = 0;

protected:
    ~cIActiveAnimIK() = default;
};

// The look-at of one object: plays its look-at requests one at a time through the head and spine chains.
// Angles are the Euler angles (pitch, yaw, roll) of the current head rotation.
class cIActiveAnimLookAt : public virtual cIActiveAnimIK {
public:
    static constexpr uint32_t kIID = 0x6A6FD04D;

    using tLookState = cIChoreoRequestLookAt::tLookState;

    // Held; the same request may be added twice.
    virtual void AddChoreoRequestLookAt(cIChoreoRequestLookAt* request) = 0;
    virtual void RemoveChoreoRequestLookAt(uint32_t index) = 0;
    // Moves the request to `state` when the request's rules allow it, and reports the change to the
    // request's event handler.
    virtual void TriggerLookStateEvent(cIChoreoRequestLookAt* request, tLookState state, int32_t ticks,
                                       int32_t deltaTicks, int32_t eventOffsetTicks) = 0;
    // Restores a saved look: the active request (held), its angles, state, ticks and estimate.
    virtual void InitActiveChoreoRequestFromLoad(cIChoreoRequestLookAt* request,
                                                 const nVXNumerics::cVector3f& angles, tLookState state,
                                                 int32_t ticks, float estimatedRemainingTicks) = 0;
    virtual cIChoreoRequestLookAt* ChoreoRequestLookAt(uint32_t index) const = 0;
    // −1 when the request is not in the list.
    virtual int32_t IndexOfChoreoRequestLookAt(const cIChoreoRequestLookAt* request) const = 0;
    virtual uint32_t NumChoreoRequestLookAts() const = 0;
    virtual int32_t CurrentTicks() const = 0;
    // Null while no look is active.
    virtual cIChoreoRequestLookAt* ActiveChoreoRequestLookAt() const = 0;
    virtual float EstimatedRemainingTicks() const = 0;
    virtual tLookState CurrentActiveLookState() const = 0;
    virtual const nVXNumerics::cVector3f& CurrentActiveLookAtAngles() const = 0;

protected:
    ~cIActiveAnimLookAt() = default;
};

} // namespace nVXSceneDBAnim
