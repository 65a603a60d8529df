#pragma once

#include <cstdint>

#include "anim/resources/VXSharedChannel.h"
#include "numerics/VXCompGeomTransform.h"
#include "numerics/VXVector.h"

namespace nVXSceneDBAnim {

// A shared channel without key frames: it names the runtime channel function that computes the channel's
// value while the animation plays and holds that function's parameters.
class cISharedChannelFunction : public virtual cISharedChannel {
public:
    static constexpr uint32_t kIID = 0xAC1EB603;

    // The class id of the runtime channel function to create.
    virtual uint32_t ChannelFunctionClassID() const = 0;

protected:
    ~cISharedChannelFunction() = default;
};

// The parameters of a hair bone's dynamics. Setters store their argument unchanged; the dynamics take
// them as they are. Joint limits bound translation offsets for bones of type 1 and rotation angles in
// radians about x, y and z for types 0 and 2; the centre of gravity is a point in the bone's own frame.
class cISharedChannelFunctionHair : public virtual cISharedChannelFunction {
public:
    static constexpr uint32_t kIID = 0x8C1EB8E1;

    // 1 moves by translation; 0 and 2 turn, 2 with the tighter acceleration and speed limits.
    enum tBoneType : int32_t { kBoneRotation = 0, kBoneTranslation = 1, kBoneRotationTight = 2 };

    virtual void SetBoneType(tBoneType type) = 0;
    virtual void SetMass(float mass) = 0;
    // The bone's transform relative to its parent when the hair hangs still.
    virtual void SetRestTransform(const nVXCompGeom::cOrthogonalTransform& transform) = 0;
    virtual void SetMinJointLimit(const nVXNumerics::cVector3f& limit) = 0;
    virtual void SetMaxJointLimit(const nVXNumerics::cVector3f& limit) = 0;
    virtual void SetCenterOfGravity(const nVXNumerics::cVector3f& center) = 0;
    virtual void SetSpringConstants(const nVXNumerics::cVector3f& constants) = 0;
    virtual void SetDampingCoefficients(const nVXNumerics::cVector3f& coefficients) = 0;
    virtual void SetWindEnabled(bool enabled) = 0;
    // Holds the bone at its rest transform.
    virtual void SetRestPoseEnabled(bool enabled) = 0;
    virtual tBoneType BoneType() const = 0;
    virtual float Mass() const = 0;
    virtual const nVXCompGeom::cOrthogonalTransform& RestTransform() const = 0;
    virtual const nVXNumerics::cVector3f& MinJointLimit() const = 0;
    virtual const nVXNumerics::cVector3f& MaxJointLimit() const = 0;
    virtual const nVXNumerics::cVector3f& CenterOfGravity() const = 0;
    virtual const nVXNumerics::cVector3f& SpringConstants() const = 0;
    virtual const nVXNumerics::cVector3f& DampingCoefficients() const = 0;
    virtual bool IsWindEnabled() const = 0;
    virtual bool IsRestPoseEnabled() const = 0;

protected:
    ~cISharedChannelFunctionHair() = default;
};

// The persisted hair function channel, one per hair bone channel of an animation. Its block is the
// shared-channel block followed by the parameters, the rest rotation as a unit axis and an angle in
// radians; the rest pose flag exists from version 2 on, and later versions are read as version 2.
class cSharedChannelFunctionHair final : public cSharedChannel, public virtual cISharedChannelFunctionHair {
public:
    static constexpr uint32_t kCLSID = 0x8C1EB8DC;
    static constexpr uint32_t kVersion = 2;
    // The class id of the hair dynamics function.
    static constexpr uint32_t kFunctionCLSID = 0xCC1E854C;

    cSharedChannelFunctionHair();

    bool QueryInterface(uint32_t iid, void** out) override;
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    // Clears the static-data flag: the value changes every update.
    bool ComputeIsDataStatic() override;
    void OptimizeStaticData() override {}
    void ClampToZero(float, float, float, bool) override {}
    // Both forms fail and leave their outputs alone: the value comes from the runtime function.
    bool ChannelData(float, uint32_t*, cIChannelData*) const override { return false; }
    bool ChannelData(float, uint32_t*, cRotationTemporalCoherencyData*, float*) const override { return false; }
    // Never ends.
    float DurationTicks() const override { return 2147483392.0f; }
    bool IsBaseDataReturned() const override { return true; }
    uint32_t ChannelFunctionClassID() const override { return kFunctionCLSID; }

    void SetBoneType(tBoneType type) override { mBoneType = type; }
    void SetMass(float mass) override { mMass = mass; }
    void SetRestTransform(const nVXCompGeom::cOrthogonalTransform& transform) override { mRest = transform; }
    void SetMinJointLimit(const nVXNumerics::cVector3f& limit) override { mMinLimit = limit; }
    void SetMaxJointLimit(const nVXNumerics::cVector3f& limit) override { mMaxLimit = limit; }
    void SetCenterOfGravity(const nVXNumerics::cVector3f& center) override { mCenterOfGravity = center; }
    void SetSpringConstants(const nVXNumerics::cVector3f& constants) override { mSprings = constants; }
    void SetDampingCoefficients(const nVXNumerics::cVector3f& coefficients) override { mDamping = coefficients; }
    void SetWindEnabled(bool enabled) override { mWind = enabled; }
    void SetRestPoseEnabled(bool enabled) override { mRestPose = enabled; }
    tBoneType BoneType() const override { return mBoneType; }
    float Mass() const override { return mMass; }
    const nVXCompGeom::cOrthogonalTransform& RestTransform() const override { return mRest; }
    const nVXNumerics::cVector3f& MinJointLimit() const override { return mMinLimit; }
    const nVXNumerics::cVector3f& MaxJointLimit() const override { return mMaxLimit; }
    const nVXNumerics::cVector3f& CenterOfGravity() const override { return mCenterOfGravity; }
    const nVXNumerics::cVector3f& SpringConstants() const override { return mSprings; }
    const nVXNumerics::cVector3f& DampingCoefficients() const override { return mDamping; }
    bool IsWindEnabled() const override { return mWind; }
    bool IsRestPoseEnabled() const override { return mRestPose; }

    // cSharedChannel's identity, named once for both bases.
    uint32_t AddRef() override { return cSharedChannel::AddRef(); }
    uint32_t Release() override { return cSharedChannel::Release(); }

private:
    tBoneType mBoneType = kBoneTranslation;
    float mMass = 1.0f;
    nVXCompGeom::cOrthogonalTransform mRest;
    nVXNumerics::cVector3f mMinLimit;
    nVXNumerics::cVector3f mMaxLimit;
    nVXNumerics::cVector3f mCenterOfGravity{0.0f, 0.0f, 0.0f};
    nVXNumerics::cVector3f mSprings{35.0f, 35.0f, 35.0f};
    nVXNumerics::cVector3f mDamping{10.0f, 10.0f, 10.0f};
    bool mWind = false;
    bool mRestPose = false;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecSharedChannelFunctionHair();
uint32_t VXCOM_nVXSceneDBAnim_cSharedChannelFunctionHairCLSID();
