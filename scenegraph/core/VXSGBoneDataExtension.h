#pragma once

#include <cstdint>

#include "numerics/VXQuaternion.h"
#include "scenegraph/core/VXSGExtension.h"

namespace nVXSceneGraph {

// The settings of a node that is a bone of a skeleton: heading-offset, mirror and stretch axes, the
// stretch factor and the joint's orientation. Values are stored as given, without checks.
class cIBoneDataExtension : public virtual cIExtension {
public:
    static constexpr uint32_t kIID = 0xE9075BBE;

    // 0 the x axis, 1 the y axis, 2 the z axis; the heading-offset and stretch axes take kNone too.
    enum tHeadingOffsetAxis : int32_t { kHeadingX = 0, kHeadingY = 1, kHeadingZ = 2, kHeadingNone = 3 };
    enum tMirrorAxis : int32_t { kMirrorX = 0, kMirrorY = 1, kMirrorZ = 2 };
    enum tStretchAxis : int32_t { kStretchX = 0, kStretchY = 1, kStretchZ = 2, kStretchNone = 3 };

    virtual void SetHeadingOffsetAxis(tHeadingOffsetAxis axis) = 0;
    virtual void SetMirrorAxis(tMirrorAxis axis) = 0;
    virtual void SetStretchAxis(tStretchAxis axis) = 0;
    virtual void SetStretchFactor(float factor) = 0;
    virtual void SetJointOrientation(const nVXNumerics::cQuaternionf& orientation) = 0;
    virtual tHeadingOffsetAxis HeadingOffsetAxis() const = 0;
    virtual tMirrorAxis MirrorAxis() const = 0;
    virtual tStretchAxis StretchAxis() const = 0;
    virtual float StretchFactor() const = 0;
    virtual const nVXNumerics::cQuaternionf& JointOrientation() const = 0;

protected:
    ~cIBoneDataExtension() = default;
};

// The bone-data extension ("bone_data"). New: heading none, mirror x, stretch y, factor 1, orientation
// the identity. Its block is its type information ("cBoneDataExtension", kCLSID, 4), the extension block,
// the three axes, the factor and, from version 4 on, the orientation; older blocks leave the orientation
// as it was. The display text is "(H<c> M<c> S<c>)", with ":<factor>" after the stretch letter when the
// factor is not exactly 1.
class cBoneDataExtension : public cExtension, public virtual cIBoneDataExtension {
public:
    static constexpr uint32_t kCLSID = 0xE9075BC5;
    static constexpr uint32_t kVersion = 4;

    cBoneDataExtension();
    ~cBoneDataExtension() override;

    bool QueryInterface(uint32_t iid, void** out) override;
    cIExtension* Clone() const override;
    bool Supports(uint32_t iid) const override;
    const char* ExtensionName() const override;
    void ExtensionDataString(cIVXString& out) const override;
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;

    void SetHeadingOffsetAxis(tHeadingOffsetAxis axis) override;
    void SetMirrorAxis(tMirrorAxis axis) override;
    void SetStretchAxis(tStretchAxis axis) override;
    void SetStretchFactor(float factor) override;
    void SetJointOrientation(const nVXNumerics::cQuaternionf& orientation) override;
    tHeadingOffsetAxis HeadingOffsetAxis() const override;
    tMirrorAxis MirrorAxis() const override;
    tStretchAxis StretchAxis() const override;
    float StretchFactor() const override;
    const nVXNumerics::cQuaternionf& JointOrientation() const override;

private:
    cBoneDataExtension(const cBoneDataExtension& source);

    int32_t mHeadingOffsetAxis = kHeadingNone;
    int32_t mMirrorAxis = kMirrorX;
    int32_t mStretchAxis = kStretchY;
    float mStretchFactor = 1.0f;
    nVXNumerics::cQuaternionf mJointOrientation;
};

} // namespace nVXSceneGraph

// A new extension with count 0.
cIVXUnknown* VXCOM_nVXSceneGraph_CreatecBoneDataExtension();
uint32_t VXCOM_nVXSceneGraph_cBoneDataExtensionCLSID();
