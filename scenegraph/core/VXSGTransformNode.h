#pragma once

#include <cstdint>

#include "event/VXEventHeader.h"
#include "event/VXSharedAttributes.h"
#include "numerics/VXCompGeomTransform.h"
#include "numerics/VXQuaternion.h"
#include "numerics/VXVector.h"
#include "scenegraph/core/VXSGCompositionTreeNode.h"

namespace nVXSceneGraph {

// A composition-tree node that places its branch in space: a local rigid transform relative to its parent
// and a bone id that marks it as one bone of a skeleton. Its global transform is the local transform
// followed by the parent's global transform, computed when asked. Setting the transform or the bone id
// sends no event: it marks the branch for a recomputation of its cached spatial data.
//
// The four bone attributes are values read with ReadAttribute and written with WriteAttribute.
class cITransformNode : public cICompositionTreeNode {
public:
    static constexpr uint32_t kIID = 0xE51C10F5;

    static constexpr uint32_t kBoneIDID = 0xC9DE8B96;
    static constexpr uint32_t kBoneTransformID = 0x9B59FB00;
    static constexpr uint32_t kBoneTranslationID = 0xFB5B3383;
    static constexpr uint32_t kBoneOrientationID = 0x9B5B3506;

    // The composition-tree node's attributes, plus the bone id and the three parts of the local transform.
    class cAttributes : public nVXEvent::cAttributesBase<cAttributes, cICompositionTreeNode> {
    public:
        VX_EVENT_ATTRIBUTE(BoneID, nVXEvent::nAttributes::kBoneID);
        VX_EVENT_ATTRIBUTE(BoneTransform, nVXEvent::nAttributes::kBoneTransform);
        VX_EVENT_ATTRIBUTE(BoneTranslation, nVXEvent::nAttributes::kBoneTranslation);
        VX_EVENT_ATTRIBUTE(BoneOrientation, nVXEvent::nAttributes::kBoneOrientation);
    };

    virtual void SetBoneID(uint32_t boneID) = 0;
    // Stores the local transform as given (the quaternion is not normalised).
    virtual void SetTransform(const nVXCompGeom::cOrthogonalTransform& transform) = 0;
    virtual void SetTransform(const nVXNumerics::cVector3f& translation,
                              const nVXNumerics::cQuaternionf& orientation) = 0;
    // Replace one part of the local transform, keeping the other.
    virtual void SetTranslation(const nVXNumerics::cVector3f& translation) = 0;
    virtual void SetOrientation(const nVXNumerics::cQuaternionf& orientation) = 0;

protected:
    ~cITransformNode() = default;
};

// The body of BoneTransform: the seven floats of a local transform (translation x, y, z, then the
// quaternion x, y, z, w).
class cBoneTransformEvent : public nVXEvent::cEventBodyBase<cBoneTransformEvent> {
public:
    static constexpr uint32_t kTypeID = nVXEvent::kReservedBoneTransformTypeID;
    static constexpr uint32_t kMemberDataSize = 7 * sizeof(float);

    cBoneTransformEvent() = default;
    explicit cBoneTransformEvent(const nVXCompGeom::cOrthogonalTransform& value) : value(value) {}

    nVXCompGeom::cOrthogonalTransform value;
};

// The body of BoneOrientation: a quaternion x, y, z, w (the identity by default).
class cBoneOrientationEvent : public nVXEvent::cEventBodyBase<cBoneOrientationEvent> {
public:
    static constexpr uint32_t kTypeID = nVXEvent::kReservedBoneOrientationTypeID;
    static constexpr uint32_t kMemberDataSize = 4 * sizeof(float);

    cBoneOrientationEvent() = default;
    explicit cBoneOrientationEvent(const nVXNumerics::cQuaternionf& value) : value(value) {}

    nVXNumerics::cQuaternionf value{nVXNumerics::cVector4f(0.0f, 0.0f, 0.0f, 1.0f)};
};

} // namespace nVXSceneGraph
