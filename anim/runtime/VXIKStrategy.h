#pragma once

#include <cstdint>

#include "anim/resources/VXAnimRuntime.h"
#include "resdb/VXPersistSerializable.h"

namespace nVXSceneDBAnim {

// The solvers an IK chain owns. Neither has settings: each is persisted as its type information alone
// (version 1) and keeps no per-chain state, so one object can serve any number of chains. Both solve in
// the space of the node the running IK animation's queue belongs to, and write Euler angles (X first, then
// Y, then Z, radians) into the IK solution of the animation's bone uber channels, labelled by their IK
// type. A solution that fails writes nothing.
class cIKStrategyBase : public cIIKStrategy, public cIVXPersistSerializable2 {
public:
    // 1, cIIKStrategy, cIVXPersistSerializable2 and the kind's own interface id.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;
    // Only the type information.
    bool ReadFrom(cIVXPersistReader* reader) override;
    bool WriteTo(cIVXPersistWriter* writer) const override;

protected:
    cIKStrategyBase() = default;
    virtual ~cIKStrategyBase() = default;
    virtual uint32_t OwnIID() const = 0;

private:
    uint32_t mCount = 0;
};

// A two-segment limb: three angles at the begin bone, one at the hinge bone, three at the end bone, with
// optional twist bones after the begin and before the end bone (five channels). The translation solution
// aims the limb at the target with the bend in the plane of the target and the twist vector; the rotation
// solution turns the end bone to the wanted rotation. A target beyond reach straightens the limb towards
// it; a segment of length 0 fails.
class cIKStrategy7DOF final : public cIKStrategyBase {
public:
    static constexpr uint32_t kCLSID = 0x48EE7A41;
    static constexpr uint32_t kIID = 0x48EE7A3C;
    static constexpr uint32_t kVersion = 1;

    cVXPersistTypeInfo TypeInfo() const override;
    bool ComputeIKTranslationSolution(cIActiveAnimIK* animation, const float* targetPoint,
                                      const float* twistVector) override;
    bool ComputeIKRotationSolution(cIActiveAnimIK* animation, const float* targetRotation) override;
    // Three channels: 1, 4, 6 with rotation index 2; otherwise 2, 3, 4, 7, 8 (further channels 0) with
    // index 3. An animation with a request keeps its labels.
    void SetUberChannelIKTypes(cIActiveAnimIK* animation) override;

private:
    uint32_t OwnIID() const override { return kIID; }
};

// Aims a begin bone (with a following end bone) at a point, or spreads a turn about Y over four bones
// (shares 0.2, 0.08, 0.05, 0.1).
class cIKStrategyLookAt final : public cIKStrategyBase {
public:
    static constexpr uint32_t kCLSID = 0x09F9E87E;
    static constexpr uint32_t kIID = 0x09F9E875;
    static constexpr uint32_t kVersion = 1;

    cVXPersistTypeInfo TypeInfo() const override;
    // Two channels only; fails for a target within the end bone's distance.
    bool ComputeIKTranslationSolution(cIActiveAnimIK* animation, const float* targetPoint,
                                      const float* twistVector) override;
    // Four channels only.
    bool ComputeIKRotationSolution(cIActiveAnimIK* animation, const float* targetRotation) override;
    // Two channels: 1 and 9 with rotation index 1; otherwise every channel 6 with index 0.
    void SetUberChannelIKTypes(cIActiveAnimIK* animation) override;

private:
    uint32_t OwnIID() const override { return kIID; }
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecIKStrategy7DOF();
uint32_t VXCOM_nVXSceneDBAnim_cIKStrategy7DOFCLSID();
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecIKStrategyLookAt();
uint32_t VXCOM_nVXSceneDBAnim_cIKStrategyLookAtCLSID();
