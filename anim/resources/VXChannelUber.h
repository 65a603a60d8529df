#pragma once

#include <cstddef>
#include <cstdint>

#include "anim/resources/VXChannelStrategy.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"
#include "numerics/VXCompGeomTransform.h"
#include "numerics/VXQuaternion.h"
#include "numerics/VXVector.h"

namespace nVXSceneGraph {
class cICompositionTreeNode;
class cIObjectGraphNode;
}

// The uber channels: the runtime objects that give one animated quantity of one running animation (a bone
// rotation, a bone translation or a node attribute of one to four floats) with its blend weight at a tick,
// and the interface of the channel functions that compute such a quantity instead of reading key frames.
namespace nVXSceneDBAnim {

class cChannelUber;
class cChannelUberAttribute;
class cChannelUberQ;
class cChannelUberXYZ;
class cIActiveAnim;
class cIActiveAnimIK;
class cIChannelData;
class cIChannelUberOutlet;
class cIChoreoQueue;
class cIChoreoRequestLoco;
class cISharedChannel;
class cISharedChannelFunction;

// Where an uber channel takes its value from; also the type argument of an outlet's AddBaseChannel.
// Every other value makes ChannelData fail.
enum tInputChannelType : uint32_t {
    // mValue, written by the owning running animation.
    kInputChannelDirect = 1,
    // The owner's IK solution (rotations only).
    kInputChannelIK = 2,
    // mSharedChannel at the request's data-source position.
    kInputChannelShared = 4,
    // mValue, sampled once at setup.
    kInputChannelStatic = 5,
    // As kInputChannelShared, with mSecondaryChannel (rotations) and mWeightChannel2.
    kInputChannelSharedDual = 6,
    // The object transform of the request's choreography queue.
    kInputChannelObject = 7,
    // mValue, written by the channel function.
    kInputChannelFunction = 9,
};

// A function that computes one channel's value on every update of its choreography queue and writes it
// into its uber channel. Operations are in slot order after those of cIVXUnknown; getters add no reference.
class cIChannelFunction : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x4C1E66E9;

    // Stores both and registers the function with the queue; false when the function cannot work.
    virtual bool Init(cIChoreoQueue* queue, cISharedChannelFunction* function) = 0;
    // Forgets the shared function, leaves the uber channel and the queue; a repeated call is harmless.
    virtual void Shutdown() = 0;
    virtual void AnimUpdate(int32_t ticks) = 0;
    // Shifts the current ticks unless they are unset.
    virtual void TimeAdjustment(int32_t deltaTicks) = 0;
    virtual cIChoreoQueue* ChoreoQueue() = 0;
    // Borrowed: the uber channel holds the function.
    virtual void SetUberChannel(cChannelUber* channel) = 0;
    virtual int32_t CurrentTicks() const = 0;
    virtual const cIChoreoQueue* ChoreoQueue() const = 0;
    virtual cISharedChannelFunction* SharedChannelFunction() const = 0;
    virtual cChannelUber* UberChannel() const = 0;

protected:
    ~cIChannelFunction() = default;
};

// An outlet's record of one of its channels: the outlet writes the weight of its last preparation, the
// channel writes the value it computed into the field of its kind.
struct cChannelUberInfo {
    // Borrowed: the channel holds the outlet, not the other way round.
    cChannelUber* mChannel = nullptr;
    // The priority level 0 to 8 of a base record, the order of a delta record.
    uint32_t mPriority = 0;
    float mWeight = 0.0f;
    nVXNumerics::cQuaternionf mCachedRotation{nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f)};
    nVXNumerics::cVector3f mCachedTranslation{0.0f, 0.0f, 0.0f};
    float mCachedValues[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

// The common part of the three kinds. The members are public: running animations fill them while building
// their channel network. Strong members hold a reference, borrowed ones none. Axes are 0 X, 1 Y, 2 Z and
// 3 none. The count is single-threaded; the object is destroyed when it drops to 0.
class cChannelUber : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xEC70498E;

    cChannelUber(const cChannelUber&) = delete;
    cChannelUber& operator=(const cChannelUber&) = delete;

    // Answers 1 and kIID with this object; the kinds add their own id.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;
    virtual ~cChannelUber();
    virtual cChannelUberQ* AscChannelUberQ() = 0;
    virtual cChannelUberXYZ* AscChannelUberXYZ() = 0;
    virtual cChannelUberAttribute* AscChannelUberAttribute() = 0;
    // The weight, with the value written into the record's field of this kind when the weight is positive;
    // 0 when the value cannot be computed. `passedOn` receives the weight a split weight channel passes on
    // to lower levels and may be null.
    virtual float ComputeCachedAttributes(int32_t ticks, cChannelUberInfo& record) = 0;
    virtual float ComputeCachedAttributes(int32_t ticks, cChannelUberInfo& record, float* passedOn) = 0;

    // Borrowed; also takes the animation's IK interface when it has one.
    void SetActiveAnim(cIActiveAnim* animation);
    // Detaches the previous function, holds the new one (or none) and attaches it to this channel.
    void SetChannelFunction(cIChannelFunction* function);
    // The blend weight of the owner's request and the weight channels; 0 without an owner.
    float Weight(float* passedOn) const;

    cKJAutoRefCount<cIChannelUberOutlet> mOutlet;
    bool mIsBase = true;
    tInputChannelType mInputType = static_cast<tInputChannelType>(0);
    cKJAutoRefCount<cIChannelFunction> mChannelFunction;
    cIActiveAnim* mActiveAnim = nullptr;
    cIActiveAnimIK* mActiveAnimIK = nullptr;
    cKJAutoRefCount<cISharedChannel> mSharedChannel;
    int32_t mHeadingOffsetAxis = 3;
    // Receives weight-channel values; made with the F1 type.
    cKJAutoRefCount<cIChannelData> mWeightData;
    cKJAutoRefCount<cISharedChannel> mWeightChannel1;
    bool mSplitWeight = false;
    uint32_t mKeyHints[4] = {0, 0, 0, 0};
    mutable uint32_t mWeightKeyHint1 = 0;
    cKJAutoRefCount<cISharedChannel> mSecondaryChannel;
    // The second weight of dual inputs; the stretch damping of translations.
    cKJAutoRefCount<cISharedChannel> mWeightChannel2;
    uint32_t mSecondaryKeyHints[4] = {0, 0, 0, 0};
    mutable uint32_t mWeightKeyHint2 = 0;
    // With both set, the value is converted from the anchor's frame (after mOffsetTransform) into the
    // local frame of mFrameNode.
    cKJAutoRefCount<nVXSceneGraph::cICompositionTreeNode> mFrameNode;
    cKJAutoRefCount<nVXSceneGraph::cICompositionTreeNode> mAnchorNode;
    nVXCompGeom::cOrthogonalTransform mOffsetTransform;
    // Supplies the stretch factor of translations.
    cIChoreoQueue* mChoreoQueue = nullptr;
    bool mMirror = false;
    int32_t mMirrorAxis = 0;
    int32_t mStretchAxis = 1;
    int32_t mSecondStretchAxis = 3;
    float mBoneStretchFactor = 1.0f;
    float mRootStretchDisplacement = -1.0f;
    float mPreStretchFactor = 1.0f;
    cIChoreoRequestLoco* mChoreoRequestLoco = nullptr;
    bool mApplyRootDelta = false;
    // Rotations take the root delta from the translation delta transform.
    bool mRootDeltaFromTranslation = false;
    nVXNumerics::cQuaternionf mJointOrientation{nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f)};

protected:
    cChannelUber();

    // Evaluates the shared channel into the data with the hint; false when there is no request or no
    // channel or the evaluation fails.
    bool EvaluateShared(const cISharedChannel* channel, uint32_t* hints, cIChannelData* data) const;
    // The request's heading offset plus that of the animation resource holding mSharedChannel.
    float HeadingOffset() const;
    // The frame change offset · anchor · frame⁻¹; false when either node is missing.
    bool FrameChange(nVXCompGeom::cOrthogonalTransform* change) const;
    // The locomotion heading, when the request is a locomotion one and the heading axis is set.
    bool LocoHeading(float* heading) const;

private:
    uint32_t mCount = 0;
};

// The rotation channel.
class cChannelUberQ final : public cChannelUber {
public:
    static constexpr uint32_t kIID = 0xAC704952;
    static constexpr uint32_t kCLSID = 0x0BB543A3;

    cChannelUberQ();
    ~cChannelUberQ() override;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    bool QueryInterface(uint32_t iid, void** out) override;
    cChannelUberQ* AscChannelUberQ() override { return this; }
    cChannelUberXYZ* AscChannelUberXYZ() override { return nullptr; }
    cChannelUberAttribute* AscChannelUberAttribute() override { return nullptr; }
    // An IK input weighs 1 without asking Weight.
    float ComputeCachedAttributes(int32_t ticks, cChannelUberInfo& record) override;
    float ComputeCachedAttributes(int32_t ticks, cChannelUberInfo& record, float* passedOn) override;
    // The rotation at the tick; false when there is no usable value.
    bool ChannelData(int32_t ticks, nVXNumerics::cQuaternionf* out);

    // Receives mSecondaryChannel values.
    cKJAutoRefCount<cIChannelData> mChannelData;
    nVXNumerics::cQuaternionf mValue{nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f)};
    // Kept across evaluations of mSharedChannel; the IK input uses the first record.
    cRotationTemporalCoherencyData mCoherencyData;
    nVXNumerics::cQuaternionf mSourceValue{nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f)};
    cKJAutoRefCount<nVXSceneGraph::cIObjectGraphNode> mIKBone;
    int32_t mIKJointIndex = 0;
    // Euler angles in radians, written by the IK animation.
    float mIKAngles[3] = {0.0f, 0.0f, 0.0f};
};

// The translation channel.
class cChannelUberXYZ final : public cChannelUber {
public:
    static constexpr uint32_t kIID = 0xCC70496E;
    static constexpr uint32_t kCLSID = 0x6BB93007;

    cChannelUberXYZ();
    ~cChannelUberXYZ() override;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    bool QueryInterface(uint32_t iid, void** out) override;
    cChannelUberQ* AscChannelUberQ() override { return nullptr; }
    cChannelUberXYZ* AscChannelUberXYZ() override { return this; }
    cChannelUberAttribute* AscChannelUberAttribute() override { return nullptr; }
    float ComputeCachedAttributes(int32_t ticks, cChannelUberInfo& record) override;
    float ComputeCachedAttributes(int32_t ticks, cChannelUberInfo& record, float* passedOn) override;
    bool ChannelData(int32_t ticks, nVXNumerics::cVector3f* out);

    // Receives mSharedChannel values.
    cKJAutoRefCount<cIChannelData> mChannelData;
    nVXNumerics::cVector3f mValue{0.0f, 0.0f, 0.0f};
};

// The attribute channel of one to four floats.
class cChannelUberAttribute final : public cChannelUber {
public:
    static constexpr uint32_t kIID = 0x6CE2E072;
    static constexpr uint32_t kCLSID = 0x8CE2E07B;

    cChannelUberAttribute();
    ~cChannelUberAttribute() override;

    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    bool QueryInterface(uint32_t iid, void** out) override;
    cChannelUberQ* AscChannelUberQ() override { return nullptr; }
    cChannelUberXYZ* AscChannelUberXYZ() override { return nullptr; }
    cChannelUberAttribute* AscChannelUberAttribute() override { return this; }
    float ComputeCachedAttributes(int32_t ticks, cChannelUberInfo& record) override;
    float ComputeCachedAttributes(int32_t ticks, cChannelUberInfo& record, float* passedOn) override;
    // The first mNumSourceComponents values; fails for 0 components, more than four, and inputs 2, 6, 7.
    bool ChannelData(int32_t ticks, float* out);
    // Stores n and makes a new channel data of the F1 to F4 type; any other n leaves it without a type, so
    // that evaluation fails.
    void SetNumSourceComponents(uint32_t n);

    uint32_t mNumSourceComponents = 0;
    cKJAutoRefCount<cIChannelData> mChannelData;
    float mValue[4] = {0.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace nVXSceneDBAnim

// Factories: each returns a new channel with count 0.
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelUberQ();
uint32_t VXCOM_nVXSceneDBAnim_cChannelUberQCLSID();
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelUberXYZ();
uint32_t VXCOM_nVXSceneDBAnim_cChannelUberXYZCLSID();
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelUberAttribute();
uint32_t VXCOM_nVXSceneDBAnim_cChannelUberAttributeCLSID();
