#pragma once

#include <cstddef>
#include <cstdint>

#include "anim/resources/VXChannelUber.h"
#include "framework/KJAutoRefCount.h"
#include "numerics/VXCompGeomTransform.h"
#include "numerics/VXVector.h"

namespace nVXNumerics {
class cIPerlinNoise;
}

namespace nVXSceneGraph {
class cITransformNode;
}

namespace nVXSceneDBAnim {

class cIAnimTimer;
class cISharedChannelFunctionHair;

// The sine and cosine of the angle, each rounded to single precision.
void fsincos(float angle, float* sine, float* cosine);

// What every channel function keeps: its queue, its shared function and its uber channel, none of them
// held (the queue and the uber channel hold the function), and the ticks of its last update, unset
// (−2147483392) until the first one. The count is single-threaded; the object is destroyed at 0.
class cChannelFunction : public virtual cIChannelFunction {
public:
    static constexpr int32_t kUnsetTicks = -2147483392;

    cChannelFunction(const cChannelFunction&) = delete;
    cChannelFunction& operator=(const cChannelFunction&) = delete;

    // Answers 1 and cIChannelFunction::kIID.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;
    bool Init(cIChoreoQueue* queue, cISharedChannelFunction* function) override;
    void Shutdown() override;
    void AnimUpdate(int32_t ticks) override { mCurrentTicks = ticks; }
    void TimeAdjustment(int32_t deltaTicks) override;
    cIChoreoQueue* ChoreoQueue() override { return mChoreoQueue; }
    void SetUberChannel(cChannelUber* channel) override { mUberChannel = channel; }
    int32_t CurrentTicks() const override { return mCurrentTicks; }
    const cIChoreoQueue* ChoreoQueue() const override { return mChoreoQueue; }
    cISharedChannelFunction* SharedChannelFunction() const override { return mSharedFunction; }
    cChannelUber* UberChannel() const override { return mUberChannel; }
    virtual ~cChannelFunction();

protected:
    cChannelFunction() = default;

    void SetCurrentTicks(int32_t ticks) { mCurrentTicks = ticks; }

private:
    uint32_t mCount = 0;
    int32_t mCurrentTicks = kUnsetTicks;
    cIChoreoQueue* mChoreoQueue = nullptr;
    cISharedChannelFunction* mSharedFunction = nullptr;
    cChannelUber* mUberChannel = nullptr;
};

class cIChannelFunctionHair : public virtual cIChannelFunction {
public:
    static constexpr uint32_t kIID = 0xCC1E8548;

protected:
    ~cIChannelFunctionHair() = default;
};

// The dynamics of one hair bone of one character: a one-joint spring with damping hanging from the
// reference bone (hash id 0xD08F50DB). Each update measures how the reference bone moved, turns that into
// inertial accelerations at the hair's centre of gravity, adds spring, damping and optional wind,
// integrates the joint offset within hard and soft limits and writes the bone's new local translation
// (bone type 1) or rotation (types 0 and 2) into the uber channel's function value. While the rest pose
// is enabled or the animation timer runs faster than 1.25, the output stays at the rest transform.
class cChannelFunctionHair final : public cChannelFunction, public virtual cIChannelFunctionHair {
public:
    static constexpr uint32_t kCLSID = 0xCC1E854C;
    static constexpr uint32_t kReferenceBoneHashID = 0xD08F50DB;

    cChannelFunctionHair();
    ~cChannelFunctionHair() override;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    // Answers cIChannelFunctionHair::kIID, otherwise as cChannelFunction.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cChannelFunction::AddRef(); }
    uint32_t Release() override { return cChannelFunction::Release(); }
    // True when the shared function is a hair function and both its bone and the reference bone are in
    // the queue's bone map. Holds the manager's timer and, with wind, the animation system's noise.
    bool Init(cIChoreoQueue* queue, cISharedChannelFunction* function) override;
    void Shutdown() override;
    // One step of the dynamics; intervals below one tick are skipped and add up.
    void AnimUpdate(int32_t ticks) override;

    // Per axis into [minimum, maximum].
    static void ClampComponents(nVXNumerics::cVector3f& v, const nVXNumerics::cVector3f& minimum,
                                const nVXNumerics::cVector3f& maximum);
    // Components of magnitude below epsilon become 0.
    static void ClampSmallComponentsToZero(nVXNumerics::cVector3f& v, float epsilon);
    // Eases each component from 75 % of its limit to the limit, reached at 140 %, and slows the speed of
    // a component past the knee to 15 % of its speed limit.
    static nVXNumerics::cVector3f SoftClampComponents(const nVXNumerics::cVector3f& v,
                                                      const nVXNumerics::cVector3f& lo,
                                                      const nVXNumerics::cVector3f& hi,
                                                      nVXNumerics::cVector3f& speed,
                                                      const nVXNumerics::cVector3f& speedMinimum,
                                                      const nVXNumerics::cVector3f& speedMaximum);
    // Integrates the joint state over `seconds` under the acceleration and gives the soft-clamped offset.
    nVXNumerics::cVector3f UpdateJoint(float seconds, const nVXNumerics::cVector3f& acceleration,
                                       int32_t boneType);

    // Moves one wind axis on by `ticks` of a period: the phase stays in [0, 1), the lattice position
    // counts the whole periods passed.
    static void AdvanceWind(float ticks, float period, int32_t& lattice, float& phase);

    // The joint state, for inspection and for starting from a known state.
    const nVXNumerics::cVector3f& JointOffset() const { return mTheta; }
    const nVXNumerics::cVector3f& JointVelocity() const { return mThetaDot; }
    void SetJointState(const nVXNumerics::cVector3f& offset, const nVXNumerics::cVector3f& velocity);

private:
    cISharedChannelFunctionHair* mHair = nullptr;
    cKJAutoRefCount<nVXSceneGraph::cITransformNode> mHairBone;
    cKJAutoRefCount<nVXSceneGraph::cITransformNode> mReferenceBone;
    nVXCompGeom::cOrthogonalTransform mPreviousReference;
    nVXNumerics::cVector3f mVelocity{0.0f, 0.0f, 0.0f};
    nVXNumerics::cVector3f mAngularVelocity{0.0f, 0.0f, 0.0f};
    nVXNumerics::cVector3f mTheta{0.0f, 0.0f, 0.0f};
    nVXNumerics::cVector3f mThetaDot{0.0f, 0.0f, 0.0f};
    cKJAutoRefCount<cIAnimTimer> mTimer;
    cKJAutoRefCount<nVXNumerics::cIPerlinNoise> mNoise;
    int32_t mWindLattice[3] = {0, 0, 0};
    float mWindPhase[3] = {0.0f, 0.0f, 0.0f};
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelFunctionHair();
uint32_t VXCOM_nVXSceneDBAnim_cChannelFunctionHairCLSID();
