/*
 * Turns a goal point or goal rotation into Euler angles for the bones of an IK chain and stores
 * them in the animation's rotation channels. SetUberChannelIKTypes first labels the channels and
 * marks where the rotation part begins; the 7DOF solvers rely on those labels to decide which
 * channel gets which angles. The translation solvers place the chain with triangle geometry in a
 * frame at the begin bone, and the rotation solvers handle the remaining channels. Checks come
 * before the first write, so a solver that returns false leaves the angles untouched.
 */
#include "anim/runtime/VXIKStrategy.h"

#include <algorithm>
#include <cmath>

#include "anim/resources/VXActiveAnim.h"
#include "anim/resources/VXChannelUber.h"
#include "anim/resources/VXChoreoQueue.h"
#include "anim/runtime/VXChoreoHandler.h"
#include "framework/KJAutoRefCount.h"
#include "numerics/VXCompGeomTransform.h"
#include "numerics/VXQuaternion.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "scenegraph/util/KJSceneGraphBranchTransforms.h"
#include "text/KJString.h"

namespace nVXSceneDBAnim {

namespace {

using nVXNumerics::cQuaternionf;
using nVXNumerics::cSqMatrix3f;
using nVXNumerics::cSqMatrixCreate;
using nVXNumerics::cVector3f;
using nVXNumerics::cVector4f;
using nVXSceneGraph::cITransformNode;

constexpr float kPi = 3.1415927f;
constexpr float kHalfPi = 1.5707964f;
// Of the begin rotation's Y angle, the share the begin twist bone takes; of the end rotation's, the end
// twist bone's share.
constexpr float kBeginTwistShare = 0.65f;
// With an end twist of 1 radian, the twist bone turns 0.75 and the end bone keeps the rest.
constexpr float kEndTwistShare = 0.75f;
// One share for each of the four channels in the look-at rotation solution. They add up to 0.43,
// so the four channels together make less than half of the requested turn.
constexpr float kLookAtShares[4] = {0.2f, 0.08f, 0.05f, 0.1f};

struct sV3 {
    float x, y, z;
};

sV3 Add(const sV3& a, const sV3& b) {
    return {a.x + b.x, a.y + b.y, a.z + b.z};
}
sV3 Scale(const sV3& a, float s) {
    return {a.x * s, a.y * s, a.z * s};
}
float Dot(const sV3& a, const sV3& b) {
    return a.x * b.x + a.y * b.y + a.z * b.z;
}
sV3 Cross(const sV3& a, const sV3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
float Length(const sV3& a) {
    return std::sqrt(Dot(a, a));
}
sV3 Normalised(const sV3& a) {
    // A zero vector is returned as it is, which avoids a division by zero; callers that need a
    // direction must check the length themselves.
    const float length = Length(a);
    return length > 0.0f ? Scale(a, 1.0f / length) : a;
}

// The image of axis k under the rotation matrix: the k-th row in the row-vector convention of the
// numerics library.
sV3 Axis(const cSqMatrix3f& m, int k) {
    return {m(k, 0), m(k, 1), m(k, 2)};
}

// The node the character hangs from: the owner of the animation's choreography queue.
cKJAutoRefCount<cITransformNode> CharacterNode(cIActiveAnimIK* animation) {
    // Each link from the animation to the owner may be null. The result is then null, and the
    // solvers take that as a reason to return false.
    cKJAutoRefCount<cITransformNode> node;
    cIChoreoHandler* handler = animation != nullptr ? animation->ChoreoHandler() : nullptr;
    cIChoreoQueue* queue = handler != nullptr ? handler->ChoreoQueue() : nullptr;
    nVXSceneGraph::cIObjectGraphNode* owner = queue != nullptr ? queue->ExtensionOwner() : nullptr;
    if (owner != nullptr) {
        owner->QueryInterface(cITransformNode::kIID, node.AsPPVoidParam());
    }
    return node;
}

// Null both for a missing channel and for one that does not convert to cChannelUberQ; callers skip
// such a channel or give up.
cChannelUberQ* RotationChannel(cIActiveAnimIK* animation, uint32_t index) {
    cChannelUber* channel = animation->UberChannel(index);
    return channel != nullptr ? channel->AscChannelUberQ() : nullptr;
}

const nVXSceneGraph::cICompositionTreeNode* BoneOf(const cChannelUberQ* channel) {
    if (channel == nullptr || channel->mIKBone == nullptr) {
        return nullptr;
    }
    cKJAutoRefCount<cITransformNode> bone;
    channel->mIKBone->QueryInterface(cITransformNode::kIID, bone.AsPPVoidParam());
    return bone; // Borrowed: the channel holds the bone.
}

// The parent's frame of a bone in the character node's space; the identity without a parent.
nVXCompGeom::cOrthogonalTransform ParentFrame(const nVXSceneGraph::cICompositionTreeNode* bone,
                                              const nVXSceneGraph::cICompositionTreeNode* character) {
    const nVXSceneGraph::cICompositionTreeNode* parent = bone->Parent();
    return parent == nullptr ? nVXCompGeom::cOrthogonalTransform()
                             : nKJSceneGraph::NodeToNodeTransform(parent, character);
}

// The frame at the begin bone: its parent's rotation, placed at the begin bone.
nVXCompGeom::cOrthogonalTransform BeginFrame(const nVXSceneGraph::cICompositionTreeNode* begin,
                                             const nVXSceneGraph::cICompositionTreeNode* character) {
    nVXCompGeom::cOrthogonalTransform frame = ParentFrame(begin, character);
    // The bone's own translation is relative to its parent, so the parent's frame carries it into
    // character space. With an unrotated parent at (0, 1, 0) and an offset of (0, 0.2, 0), the
    // origin becomes (0, 1.2, 0). The parent's rotation is kept because the begin angles are
    // relative to the parent.
    cVector3f at = begin->Transform().Translation();
    frame.ImplTransformH1(at);
    frame.Translation() = at;
    return frame;
}

sV3 IntoFrame(const nVXCompGeom::cOrthogonalTransform& frame, const float* point) {
    // The input is treated as a point, so the frame's origin is taken off too. The begin bone
    // itself lands on (0, 0, 0), and the length of the result is the distance from it.
    cVector3f p(point[0], point[1], point[2]);
    frame.ImplInverseTransformH1(p);
    return {p[0], p[1], p[2]};
}

void Write(cChannelUberQ* channel, float x, float y, float z) {
    channel->mIKAngles[0] = x;
    channel->mIKAngles[1] = y;
    channel->mIKAngles[2] = z;
}

void Write(cChannelUberQ* channel, const cVector3f& angles) {
    Write(channel, angles[0], angles[1], angles[2]);
}

} // namespace

// cIKStrategyBase

bool cIKStrategyBase::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr) {
        return false;
    }
    // OwnIID lets each derived strategy answer to its own id as well, with the same pointer as for
    // cIIKStrategy.
    if (iid == cIVXUnknown::kIID || iid == cIIKStrategy::kIID || iid == OwnIID()) {
        *out = static_cast<cIIKStrategy*>(this);
    } else if (iid == cIVXPersistSerializable2::kIID) {
        *out = static_cast<cIVXPersistSerializable2*>(this);
    } else {
        return false;
    }
    AddRef();
    return true;
}

uint32_t cIKStrategyBase::Release() {
    const uint32_t count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

bool cIKStrategyBase::ReadFrom(cIVXPersistReader* reader) {
    // The strategies store nothing beyond their type info, but it has to be consumed so that the
    // reader stands at the field after the strategy.
    reader->ReadTypeInfo();
    return true;
}

bool cIKStrategyBase::WriteTo(cIVXPersistWriter* writer) const {
    return writer->WriteTypeInfo(TypeInfo());
}

// cIKStrategy7DOF

cVXPersistTypeInfo cIKStrategy7DOF::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cIKStrategy7DOF")), kCLSID, kVersion};
}

void cIKStrategy7DOF::SetUberChannelIKTypes(cIActiveAnimIK* animation) {
    // An animation that has a choreography request keeps its channel types and its rotation index
    // unchanged.
    if (animation == nullptr || animation->ChoreoRequest() != nullptr) {
        return;
    }
    const uint32_t count = animation->NumUberChannels();
    // Types 1 and 2 take the begin rotation, 3 its twist share, 4 the hinge, 6 and 8 the end
    // rotation and 7 its twist share. Three channels mean no separate twist bones; other counts
    // use the five-channel order, where channels past the fifth get 0, which the solvers write
    // nothing to.
    static constexpr int32_t kThree[3] = {1, 4, 6};
    static constexpr int32_t kFive[5] = {2, 3, 4, 7, 8};
    const bool three = count == 3;
    // The index is that of the first end-rotation channel: 2 in the order 1, 4, 6 and 3 in the
    // order 2, 3, 4, 7, 8. It divides the channels between the two solvers.
    animation->SetIndexIKRotationUberChannel(three ? 2u : 3u);
    for (uint32_t i = 0; i < count; ++i) {
        if (cChannelUberQ* channel = RotationChannel(animation, i)) {
            channel->mIKJointIndex = three ? kThree[i] : (i < 5 ? kFive[i] : 0);
        }
    }
}

bool cIKStrategy7DOF::ComputeIKTranslationSolution(cIActiveAnimIK* animation, const float* targetPoint,
                                                   const float* twistVector) {
    const cKJAutoRefCount<cITransformNode> character = CharacterNode(animation);
    if (character == nullptr || targetPoint == nullptr || twistVector == nullptr) {
        return false;
    }
    const uint32_t count = animation->NumUberChannels();
    const nVXSceneGraph::cICompositionTreeNode* begin = animation->BeginBone();
    cChannelUberQ* root = count >= 3 ? RotationChannel(animation, 0) : nullptr;
    if (root == nullptr || begin == nullptr) {
        return false;
    }
    const int32_t rootType = root->mIKJointIndex;
    float upper = 0.0f;
    float lower = 0.0f;
    bool hasHinge = false;
    // Channel 0 is left out because its bone's offset leads up to the begin joint. Each later
    // offset runs along +Y from its parent. In the five-channel order types 3 and 4 add up to the
    // upper segment, 7 and 8 to the lower one.
    for (uint32_t i = 1; i < count; ++i) {
        const cChannelUberQ* channel = RotationChannel(animation, i);
        const nVXSceneGraph::cICompositionTreeNode* bone = BoneOf(channel);
        if (bone == nullptr) {
            continue;
        }
        const float length = bone->Transform().Translation()[1];
        if (channel->mIKJointIndex < 5) {
            upper += length;
        } else {
            lower += length;
        }
        hasHinge = hasHinge || channel->mIKJointIndex == 4;
    }
    // A segment of length 0 has no direction to solve for.
    if (!hasHinge || upper == 0.0f || lower == 0.0f) {
        return false;
    }

    const nVXCompGeom::cOrthogonalTransform frame = BeginFrame(begin, character);
    const sV3 d = IntoFrame(frame, targetPoint);
    const sV3 w = IntoFrame(frame, twistVector);
    const float reach2 = Dot(d, d);
    const float reach = std::sqrt(reach2);

    // The bend plane holds the begin bone, the target and the twist point. If the three lie on one
    // line, or the target is at the begin bone, the cross product is zero and there is no plane.
    // Returning here also keeps the divisions by reach below away from zero.
    sV3 normal = Cross(d, w);
    const float normalLength = Length(normal);
    if (!(normalLength > 0.0f)) {
        return false;
    }
    normal = Scale(normal, 1.0f / normalLength);
    // This is the part of w at right angles to d, so the middle joint bends towards the twist
    // point.
    const sV3 side = Normalised(Cross(normal, d));

    // The upper segment: turned off the target direction towards the twist side so that the lower
    // segment closes the triangle; never bent back past a right angle. tan(acos c) = sqrt(1 - c²) / c.
    float c = (upper * upper + reach2 - lower * lower) / (2.0f * upper * reach);
    sV3 e;
    if (c > 0.0f) {
        c = std::min(c, 1.0f);
        e = Normalised(Add(d, Scale(side, reach * (std::sqrt(1.0f - c * c) / c))));
    } else {
        e = side;
    }

    // Swing of the bone axis +Y onto e, by the angle b whose cosine is e.y; the half-angle sine and cosine
    // come from that cosine.
    const float cosSwing = std::clamp(e.y, -1.0f, 1.0f);
    sV3 axis{e.z * upper, 0.0f, -e.x * upper}; // (0, upper, 0) × e
    const float axisLength = Length(axis);
    // The cross product vanishes when e lies along +Y or -Y. For +Y the angle is 0 and any axis
    // will do; for -Y the half turn is made about Z.
    axis = axisLength > 0.0f ? Scale(axis, 1.0f / axisLength) : sV3{0.0f, 0.0f, 1.0f};
    const float halfSin = std::sqrt(std::max(0.0f, 0.5f * (1.0f - cosSwing)));
    const float halfCos = std::sqrt(std::max(0.0f, 0.5f * (1.0f + cosSwing)));
    const cQuaternionf swing(cVector4f(axis.x * halfSin, axis.y * halfSin, axis.z * halfSin, halfCos));
    const cSqMatrix3f m = nVXNumerics::QuaternionToMatrix(swing);

    // Twist about the bone axis that lays the hinge axis on the plane normal: cos t = -(n · X'), the sign
    // of t that of n · Z'. RotY(t) · M mixes rows 0 and 2 of M.
    const float cosTwist = -std::clamp(Dot(normal, Axis(m, 0)), -1.0f, 1.0f);
    const bool negative = Dot(normal, Axis(m, 2)) < 0.0f;
    const float sinTwist = (negative ? -1.0f : 1.0f) * std::sqrt(std::max(0.0f, 1.0f - cosTwist * cosTwist));
    cSqMatrix3f full = m;
    // Row 1, the bone axis, is left alone, so the twist does not move the segment off e. Row 0
    // becomes the negated plane normal, which makes a positive turn about X fold the lower segment
    // back towards the target line.
    for (int col = 0; col < 3; ++col) {
        full(0, col) = cosTwist * m(0, col) - sinTwist * m(2, col);
        full(2, col) = sinTwist * m(0, col) + cosTwist * m(2, col);
    }
    cVector3f beginAngles;
    float beginTwist = 0.0f;
    if (rootType == 1) {
        beginAngles = nVXNumerics::MatrixToEuler(full);
    } else {
        // The twist bone takes 0.65 of the Y angle and the begin bone the rotation with that share
        // removed. The inverse twist is multiplied on the left, the child's side in the row-vector
        // convention, so the twist bone's own turn restores the full rotation.
        beginTwist = kBeginTwistShare * nVXNumerics::MatrixToEuler(full)[1];
        beginAngles = nVXNumerics::MatrixToEuler(cSqMatrixCreate<3>::RotateY(-beginTwist) * full);
    }

    // Law of cosines for the inner angle at the middle joint. With 3, 4 and 5 it is (9 + 16 - 25)
    // / 24 = 0, a right angle. The clamp turns a target too far away into a straight chain and one
    // too close into a fully folded one.
    const float h =
        std::clamp((upper * upper + lower * lower - reach2) / (2.0f * upper * lower), -1.0f, 1.0f);
    const float hinge = std::acos(h);

    // Channels from the rotation index on belong to ComputeIKRotationSolution; the minimum keeps
    // the loop inside the channels that exist.
    const uint32_t end = std::min(animation->IndexIKRotationUberChannel(), count);
    for (uint32_t i = 0; i < end; ++i) {
        cChannelUberQ* channel = RotationChannel(animation, i);
        if (channel == nullptr) {
            continue;
        }
        switch (channel->mIKJointIndex) {
        case 1:
        case 2:
            Write(channel, beginAngles);
            break;
        case 3:
            // With a begin channel of type 1 the whole twist.
            Write(channel, 0.0f,
                  rootType == 1 ? (negative ? -std::acos(cosTwist) : std::acos(cosTwist)) : beginTwist, 0.0f);
            break;
        case 4:
            // The channel wants the turn away from straight and not the inner angle, so an inner
            // angle of pi gives 0. For 3, 4 and 5 the turn is 90 degrees: the upper segment ends
            // at 1.8 along the target line and 2.4 beside it, and the lower one adds 3.2 and -2.4,
            // which reaches 5 and 0.
            Write(channel, kPi - hinge, 0.0f, 0.0f);
            break;
        default:
            break;
        }
    }
    return true;
}

bool cIKStrategy7DOF::ComputeIKRotationSolution(cIActiveAnimIK* animation, const float* targetRotation) {
    const cKJAutoRefCount<cITransformNode> character = CharacterNode(animation);
    if (character == nullptr || targetRotation == nullptr) {
        return false;
    }
    // The first rotation channel supplies both the bone whose parent frame is used and the type
    // that decides whether the twist is split off.
    const uint32_t first = animation->IndexIKRotationUberChannel();
    const uint32_t count = animation->NumUberChannels();
    cChannelUberQ* channel = first < count ? RotationChannel(animation, first) : nullptr;
    const nVXSceneGraph::cICompositionTreeNode* bone = BoneOf(channel);
    if (bone == nullptr) {
        return false;
    }
    // The goal is given in character space, while the channel's angles are relative to the bone's
    // parent. The parent's frame is taken from the scene graph as it stands at the time of the
    // call.
    const nVXCompGeom::cOrthogonalTransform inverse =
        nVXCompGeom::cOrthogonalTransform::Inverse(ParentFrame(bone, character));
    cQuaternionf q(cVector4f(targetRotation[0], targetRotation[1], targetRotation[2], targetRotation[3]));
    q *= inverse.Rotation();
    const cSqMatrix3f m = nVXNumerics::QuaternionToMatrix(q);
    cVector3f endAngles;
    float endTwist = 0.0f;
    if (channel->mIKJointIndex == 6) {
        endAngles = nVXNumerics::MatrixToEuler(m);
    } else {
        endTwist = kEndTwistShare * nVXNumerics::MatrixToEulerXZY(m)[1];
        // Here the inverse twist is multiplied on the right, the parent's side, because the end
        // twist bone comes before the end bone. The begin rotation has the opposite order.
        endAngles = nVXNumerics::MatrixToEuler(m * cSqMatrixCreate<3>::RotateY(-endTwist));
    }
    // Channels that share a type receive the same angles, and a channel of any other type is left
    // as it was.
    for (uint32_t i = first; i < count; ++i) {
        cChannelUberQ* target = RotationChannel(animation, i);
        if (target == nullptr) {
            continue;
        }
        switch (target->mIKJointIndex) {
        case 6:
        case 8:
            Write(target, endAngles);
            break;
        case 7:
            Write(target, 0.0f, endTwist, 0.0f);
            break;
        default:
            break;
        }
    }
    return true;
}

// cIKStrategyLookAt

cVXPersistTypeInfo cIKStrategyLookAt::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cIKStrategyLookAt")), kCLSID, kVersion};
}

void cIKStrategyLookAt::SetUberChannelIKTypes(cIActiveAnimIK* animation) {
    if (animation == nullptr || animation->ChoreoRequest() != nullptr) {
        return;
    }
    const uint32_t count = animation->NumUberChannels();
    // Two channels are the layout for the translation solution, and its rotation index of 1 leaves
    // channel 0 to it. With another count each channel is of type 6 and the index is 0. The
    // look-at solvers themselves go by channel number and not by these types.
    const bool two = count == 2;
    animation->SetIndexIKRotationUberChannel(two ? 1u : 0u);
    for (uint32_t i = 0; i < count; ++i) {
        if (cChannelUberQ* channel = RotationChannel(animation, i)) {
            channel->mIKJointIndex = two ? (i == 0 ? 1 : 9) : 6;
        }
    }
}

bool cIKStrategyLookAt::ComputeIKTranslationSolution(cIActiveAnimIK* animation, const float* targetPoint,
                                                     const float* twistVector) {
    const cKJAutoRefCount<cITransformNode> character = CharacterNode(animation);
    if (character == nullptr || targetPoint == nullptr || twistVector == nullptr ||
        animation->NumUberChannels() != 2) {
        return false;
    }
    const nVXSceneGraph::cICompositionTreeNode* begin = animation->BeginBone();
    const nVXSceneGraph::cICompositionTreeNode* endBone = animation->EndBone();
    cChannelUberQ* first = RotationChannel(animation, 0);
    if (begin == nullptr || endBone == nullptr || first == nullptr) {
        return false;
    }
    const nVXCompGeom::cOrthogonalTransform frame = BeginFrame(begin, character);
    const sV3 d = IntoFrame(frame, targetPoint);
    const sV3 w = IntoFrame(frame, twistVector);
    const float reach2 = Dot(d, d);
    const float reach = std::sqrt(reach2);
    const float l = endBone->Transform().Translation()[1];
    // The line of sight leaves the end bone at a right angle, so the target must be farther from
    // the begin bone than the end bone is.
    if (!(reach2 - l * l > 0.0f)) {
        return false;
    }
    // As in the 7DOF strategy, a twist point in line with the target leaves no plane to bend in,
    // and nothing is written.
    sV3 normal = Cross(w, d);
    const float normalLength = Length(normal);
    if (!(normalLength > 0.0f)) {
        return false;
    }
    normal = Scale(normal, 1.0f / normalLength);
    const sV3 side = Normalised(Cross(d, normal));
    const sV3 along = Scale(d, 1.0f / reach);
    float a = kHalfPi;
    // The third side squared is reach2 - l * l, so this reduces to l / reach. With l = 3 and reach
    // = 5 it is 18 / 30 = 0.6, about 53.13 degrees. An l of 0 makes it 0 / 0, which fails the
    // comparison below and keeps the right angle.
    const float c = (l * l + reach2 - (reach2 - l * l)) / (2.0f * l * reach);
    if (c > 0.0f) {
        a = std::acos(std::min(c, 1.0f));
    }
    cSqMatrix3f f;
    // The rows are the images of X, Y and Z: Z faces the target and Y leans towards the twist
    // point.
    const sV3 rows[3] = {normal, side, along};
    for (int r = 0; r < 3; ++r) {
        f(r, 0) = rows[r].x;
        f(r, 1) = rows[r].y;
        f(r, 2) = rows[r].z;
    }
    // The tilt is on the left and so acts about the frame's own X axis before the frame is
    // applied. In the example above it is 36.87 degrees: the bone ends at 1.8 along the target
    // line and 2.4 beside it, and from there Z points at the target, 4 away. The second channel is
    // not written.
    Write(first, nVXNumerics::MatrixToEuler(cSqMatrixCreate<3>::RotateX(kHalfPi - a) * f));
    return true;
}

bool cIKStrategyLookAt::ComputeIKRotationSolution(cIActiveAnimIK* animation, const float* targetRotation) {
    const cKJAutoRefCount<cITransformNode> character = CharacterNode(animation);
    // The count must be exactly 4, the number of entries in kLookAtShares. The node itself is not
    // used here beyond the check that it exists.
    if (character == nullptr || targetRotation == nullptr || animation->NumUberChannels() != 4) {
        return false;
    }
    // A rotation that is not quite unit length must not take the arc sine out of its domain.
    const float a = std::asin(std::clamp(targetRotation[1], -1.0f, 1.0f));
    for (uint32_t i = 0; i < 4; ++i) {
        if (cChannelUberQ* channel = RotationChannel(animation, i)) {
            Write(channel, 0.0f, 2.0f * a * kLookAtShares[i], 0.0f);
        }
    }
    return true;
}

} // namespace nVXSceneDBAnim

// Both strategies are created with count 0 and handed out through cIIKStrategy, the base that
// QueryInterface uses for the unknown id.
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecIKStrategy7DOF() {
    return static_cast<nVXSceneDBAnim::cIIKStrategy*>(new nVXSceneDBAnim::cIKStrategy7DOF());
}

uint32_t VXCOM_nVXSceneDBAnim_cIKStrategy7DOFCLSID() {
    return nVXSceneDBAnim::cIKStrategy7DOF::kCLSID;
}

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecIKStrategyLookAt() {
    return static_cast<nVXSceneDBAnim::cIIKStrategy*>(new nVXSceneDBAnim::cIKStrategyLookAt());
}

uint32_t VXCOM_nVXSceneDBAnim_cIKStrategyLookAtCLSID() {
    return nVXSceneDBAnim::cIKStrategyLookAt::kCLSID;
}
