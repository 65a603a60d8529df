#pragma once

#include <cstdint>
#include <vector>

#include "anim/runtime/VXActiveAnimIK.h"
#include "framework/KJAutoRefCount.h"
#include "numerics/VXCompGeomTransform.h"
#include "numerics/VXQuaternion.h"
#include "numerics/VXVector.h"

namespace nVXSceneGraph {
class cIShapeRefNode;
}

namespace nVXSceneDBAnim {

class cIEventChannel;
class cIEventKey;

// The look-at of one object: keeps the look-at requests its IK handler gives it, makes the latest started
// one active and runs it through its look states (towards, hold, away, done) with an accelerate-cruise-
// decelerate turn inside the head's joint limits, reporting each state change as a "look_state" event.
// It moves no bone itself: each update writes a head target point, a head pole point and a spine twist
// into three direct uber channels feeding the head and spine chains' shared IK animations, which it finds
// or makes when its network is built. Two small boxes can show the two points under the owner node.
class cActiveAnimLookAt final : public cActiveAnimIK, public virtual cIActiveAnimLookAt {
public:
    static constexpr uint32_t kCLSID = 0x6A6FD053;
    // The two chains the look drives.
    static constexpr uint32_t kHeadChainHashID = 0x833D8054;
    static constexpr uint32_t kHeadBeginHashID = 0x42CD1793;
    static constexpr uint32_t kHeadEndHashID = 0xD08F50DB;
    static constexpr uint32_t kSpineChainHashID = 0x171B63B7;
    static constexpr uint32_t kSpineBeginHashID = 0xE446CAC7;
    static constexpr uint32_t kSpineEndHashID = 0x1A9F50FD;
    // A look held forever, as float ticks.
    static constexpr float kForeverTicksF = 2147483392.0f;
    // Most dispatches of the state loop in one update; a transition the request refuses would otherwise
    // dispatch the same state for ever.
    static constexpr int kMaxStateDispatches = 8;

    cActiveAnimLookAt();

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cActiveAnim::AddRef(); }
    uint32_t Release() override { return cActiveAnim::Release(); }
    void AnimUpdate(int32_t ticks) override;
    void TimeAdjustment(int32_t deltaTicks) override;
    void InitChannelNetwork() override { InitIKChannelNetworkPart1(); }
    uint32_t UpdateOrder() const override { return 1; }
    uint32_t NumAssociatedChoreoRequests() const override { return NumChoreoRequestLookAts(); }
    void InitIKChannelNetworkPart1() override;

    void AddChoreoRequestLookAt(cIChoreoRequestLookAt* request) override;
    void RemoveChoreoRequestLookAt(uint32_t index) override;
    void TriggerLookStateEvent(cIChoreoRequestLookAt* request, tLookState state, int32_t ticks,
                               int32_t deltaTicks, int32_t eventOffsetTicks) override;
    void InitActiveChoreoRequestFromLoad(cIChoreoRequestLookAt* request, const nVXNumerics::cVector3f& angles,
                                         tLookState state, int32_t ticks,
                                         float estimatedRemainingTicks) override;
    cIChoreoRequestLookAt* ChoreoRequestLookAt(uint32_t index) const override { return mRequests[index]; }
    int32_t IndexOfChoreoRequestLookAt(const cIChoreoRequestLookAt* request) const override;
    uint32_t NumChoreoRequestLookAts() const override { return static_cast<uint32_t>(mRequests.size()); }
    int32_t CurrentTicks() const override { return mCurrentTicks; }
    cIChoreoRequestLookAt* ActiveChoreoRequestLookAt() const override { return mActiveRequest; }
    float EstimatedRemainingTicks() const override { return mEstimatedRemainingTicks; }
    tLookState CurrentActiveLookState() const override { return mCurrentLookState; }
    const nVXNumerics::cVector3f& CurrentActiveLookAtAngles() const override { return mCurrentAngles; }

    using cActiveAnimIK::InitChannelNetworkToIKChain;
    // The head target and head pole channels on the head chain's shared animation.
    virtual void InitChannelNetworkToIKChain(cIActiveAnimIK* shared);
    // The spine twist channel on the spine chain's shared animation.
    virtual void InitChannelNetworkToIKChainForSpine(cIActiveAnimIK* shared);
    virtual void ResetLookAtToInactive();
    virtual void RemoveLookAtBoxes();

    // State of the turn, for callers that inspect it.
    const nVXNumerics::cQuaternionf& CurrentRotation() const { return mCurrentRotation; }
    float SpineTwist() const { return mSpineTwist; }
    float TowardsFactor() const { return mTowardsFactor; }
    float AwayFactor() const { return mAwayFactor; }
    float RampTicks() const { return mRampTicks; }
    float TurnSpeed() const { return mTurnSpeed; }
    // The last spine-twist target, radians.
    float SpineTwistTarget() const { return mSpineTwistTarget; }
    nVXSceneGraph::cIShapeRefNode* LookAtBox(int index) const { return mBoxes[index]; }
    // The event key reused for every look-state event.
    cIEventKey* LookStateEventKey() const { return mEventKey; }
    cIEventChannel* LookStateEventList() const { return mEventList; }

    // The quaternion of Euler angles (pitch, yaw, roll) of a look.
    static nVXNumerics::cQuaternionf QuaternionOfAngles(const nVXNumerics::cVector3f& angles);

protected:
    ~cActiveAnimLookAt() override;

private:
    // Writes the three channel values and places the boxes (the last step of an update).
    void Output(const nVXCompGeom::cOrthogonalTransform& headBase, const nVXCompGeom::cOrthogonalTransform& owner,
                float distance);
    // Finds the handler's shared IK animation of the chain or makes one, and counts this look-at on it.
    cKJAutoRefCount<cIActiveAnimIK> SharedChain(uint32_t name, uint32_t begin, uint32_t end, bool head);

    std::vector<cKJAutoRefCount<cIChoreoRequestLookAt>> mRequests;
    cKJAutoRefCount<cIChoreoRequestLookAt> mActiveRequest;
    int32_t mCurrentTicks = kUnsetTicks;
    tLookState mCurrentLookState = cIChoreoRequestLookAt::kLookStateInactive;
    nVXNumerics::cQuaternionf mCurrentRotation{nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f)};
    nVXNumerics::cVector3f mCurrentAngles{0.0f, 0.0f, 0.0f};
    float mSpineTwist = 0.0f;
    float mEstimatedRemainingTicks = 0.0f;
    bool mClampToLimits = false;
    float mRampAngle = 0.0f;
    float mTurnSpeed = 0.0f;
    float mRampTicks = 25.0f;
    nVXNumerics::cQuaternionf mTurnStartRotation{nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f)};
    float mTowardsFactor = 1.0f;
    float mAwayFactor = 1.0f;
    nVXNumerics::cQuaternionf mNeutralHeadRotation{nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f)};
    cKJAutoRefCount<cIEventChannel> mEventList;
    cKJAutoRefCount<cIEventKey> mEventKey;
    cKJAutoRefCount<nVXSceneGraph::cIShapeRefNode> mBoxes[2];
    float mSpineTwistTarget = 0.0f;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecActiveAnimLookAt();
uint32_t VXCOM_nVXSceneDBAnim_cActiveAnimLookAtCLSID();
