#pragma once

#include <cstdint>

#include "anim/runtime/VXActiveAnimSkeletal.h"
#include "framework/KJAutoRefCount.h"
#include "numerics/VXQuaternion.h"
#include "numerics/VXVector.h"

namespace nVXSceneDBAnim {

class cIChannelUberOutletQ;
class cIChannelUberOutletXYZ;
class cIIKChain;

// The running IK animation, in one of two roles decided by whether it has a choreography request.
// A requesting animation (with a request) feeds the IK target channels of its animation's chains into the
// input outlets of one shared IK animation per chain name of its handler, finding it by the chain's
// (or, mirrored, the mirror's) name hash id or creating it with a run-time copy of the chain. A shared
// animation (without a request) owns the three input outlets (translation target, rotation target, twist
// vector) and one IK rotation channel per bone from the end bone up to the begin bone, labelled by the
// chain's strategy; those channels ask for the solution, which is computed at most once per tick for
// translation and once for rotation, and the answer is kept until the tick changes.
class cActiveAnimIK : public cActiveAnimSkeletal, public virtual cIActiveAnimIK {
public:
    static constexpr uint32_t kCLSID = 0x3D558FF8;
    // No solution computed yet; time shifts leave it.
    static constexpr int32_t kUnsetTicks = static_cast<int32_t>(0x80000100u);
    // The head chain, which gets the head's target and twist vector names when it is made.
    static constexpr uint32_t kHeadChainHashID = 0x833D8054;
    // The begin bones whose bone outlets are treated specially: the head's apply the deltas to the IK
    // result; the look-at spine chain's take the IK channels as deltas of order 8.
    static constexpr uint32_t kHeadBeginHashID = 0x42CD1793;
    static constexpr uint32_t kSpineBeginHashID = 0xE446CAC7;

    cActiveAnimIK();
    cActiveAnimIK(const cActiveAnimIK&) = delete;
    cActiveAnimIK& operator=(const cActiveAnimIK&) = delete;

    // cIActiveAnimIK::kIID, then the skeletal ids.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cActiveAnim::AddRef(); }
    uint32_t Release() override { return cActiveAnim::Release(); }
    // The work happens when the bone channels ask for the solution.
    void AnimUpdate(int32_t ticks) override;
    // Shifts both solution ticks unless unset.
    void TimeAdjustment(int32_t deltaTicks) override;
    // With a request it connects the chains to their shared animations; without one it builds the bone side.
    void InitChannelNetwork() override;
    // Also resets the rotation channel index.
    void ShutdownChannelNetwork(bool dropEmptiedOutlets) override;
    uint32_t UpdateOrder() const override { return 2; }

    bool ComputeIKTranslationSolution(int32_t ticks) override;
    bool ComputeIKRotationSolution(int32_t ticks) override;
    void SetIKChain(cIIKChain* chain) override;
    void SetTranslationChannelOutlet(cIChannelUberOutlet* outlet) override;
    void SetRotationChannelOutlet(cIChannelUberOutlet* outlet) override;
    void SetTwistVectorChannelOutlet(cIChannelUberOutlet* outlet) override;
    void SetIndexIKRotationUberChannel(uint32_t index) override { mIndexIKRotationUberChannel = index; }
    void ResetCurrentIKSolutionTicks() override;
    cIIKChain* IKChain() const override { return mIKChain; }
    nVXSceneGraph::cITransformNode* BeginBone() const override { return mBeginBone; }
    nVXSceneGraph::cITransformNode* EndBone() const override { return mEndBone; }
    cIChannelUberOutlet* TranslationChannelOutlet() const override { return mTranslationOutlet; }
    cIChannelUberOutlet* RotationChannelOutlet() const override { return mRotationOutlet; }
    cIChannelUberOutlet* TwistVectorChannelOutlet() const override { return mTwistVectorOutlet; }
    uint32_t IndexIKRotationUberChannel() const override { return mIndexIKRotationUberChannel; }
    int32_t CurrentTranslationTicks() const override { return mCurrentTranslationTicks; }
    int32_t CurrentRotationTicks() const override { return mCurrentRotationTicks; }

    // Connects every IK chain of the request's skeletal targets to its shared animation.
    virtual void InitIKChannelNetworkPart1();
    // The uber channels of one chain's targets and twist vector, fed into the shared animation's outlets.
    virtual void InitChannelNetworkToIKChain(cIChoreoRequestAnim* request, cIAnimTarget* target,
                                             cIIKChain* chain, cIActiveAnimIK* shared);
    // The bone channels from the end bone up to the begin bone, then the strategy's labels.
    virtual void InitIKChannelNetworkPart2();
    // Hand each input outlet's base weight list to the bone outlets of its side of the solution.
    virtual void UpdateTranslationBaseWeightListInStage2();
    virtual void UpdateRotationBaseWeightListInStage2();
    virtual void UpdateTwistVectorBaseWeightListInStage2();

    // The last values read from the input outlets.
    const nVXNumerics::cVector3f& TranslationTarget() const { return mTranslationTarget; }
    const nVXNumerics::cVector3f& TwistVector() const { return mTwistVector; }
    const nVXNumerics::cQuaternionf& RotationTarget() const { return mRotationTarget; }

protected:
    ~cActiveAnimIK() override;

private:
    // The node the queue belongs to, when the handler, its queue and the owner are all there.
    bool HasCharacterNode() const;

    cKJAutoRefCount<cIIKChain> mIKChain;
    cKJAutoRefCount<cIChannelUberOutlet> mTranslationOutlet;
    cKJAutoRefCount<cIChannelUberOutlet> mRotationOutlet;
    cKJAutoRefCount<cIChannelUberOutlet> mTwistVectorOutlet;
    // The typed sides of the held outlets, borrowed.
    cIChannelUberOutletXYZ* mTranslationOutletXYZ = nullptr;
    cIChannelUberOutletQ* mRotationOutletQ = nullptr;
    cIChannelUberOutletXYZ* mTwistVectorOutletXYZ = nullptr;
    cKJAutoRefCount<nVXSceneGraph::cITransformNode> mBeginBone;
    cKJAutoRefCount<nVXSceneGraph::cITransformNode> mEndBone;
    nVXNumerics::cVector3f mTranslationTarget{0.0f, 0.0f, 0.0f};
    nVXNumerics::cVector3f mTwistVector{0.0f, 0.0f, 0.0f};
    nVXNumerics::cQuaternionf mRotationTarget{nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f)};
    int32_t mCurrentTranslationTicks = kUnsetTicks;
    int32_t mCurrentRotationTicks = kUnsetTicks;
    bool mTranslationSolved = false;
    bool mRotationSolved = false;
    uint32_t mIndexIKRotationUberChannel = 0;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecActiveAnimIK();
uint32_t VXCOM_nVXSceneDBAnim_cActiveAnimIKCLSID();
