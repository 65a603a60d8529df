#pragma once

#include <cstdint>

#include "framework/VXUnknown.h"

// The interfaces of the animation runtime that the animation resources call. The runtime's classes
// implement them; the operations listed are those the resources use, in slot order.
namespace nVXSceneDBAnim {

class cIActiveAnimIK;
class cIAnimTarget;
class cIIKChain;
class cIIKStrategy;
class cIIKTarget;

// What an IK chain reaches for: the object's node, another object, or nothing.
class cIIKTarget : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xEB2A8DFB;
    static constexpr uint32_t kCLSID = 0xEB2A8E03;

    enum tTargetType : uint32_t { kNone = 0, kObjectNode = 1, kOtherObject = 2 };

    // Borrowed: the chain holds its targets, not the other way round.
    virtual void SetIKChain(cIIKChain* chain) = 0;
    virtual void SetTargetType(tTargetType type) = 0;
    // Each also sets the name's hash id; the bone name also its mirror and the mirror's hash id.
    virtual void SetBoneName(const char* name) = 0;
    virtual void SetRotationName(const char* name) = 0;
    virtual void SetRotationName2(const char* name) = 0;
    virtual void SetTranslationName(const char* name) = 0;
    virtual void SetContactName(const char* name) = 0;
    virtual cIIKChain* IKChain() const = 0;
    virtual tTargetType TargetType() const = 0;
    // NUL-terminated texts.
    virtual const char* BoneName() const = 0;
    virtual const char* BoneNameMirror() const = 0;
    virtual const char* RotationName() const = 0;
    virtual const char* RotationName2() const = 0;
    virtual const char* TranslationName() const = 0;
    virtual const char* ContactName() const = 0;
    // 0 when the target has no such name.
    virtual uint32_t BoneHashID() const = 0;
    virtual uint32_t MirrorBoneHashID() const = 0;
    virtual uint32_t TranslationHashID() const = 0;
    virtual uint32_t RotationHashID() const = 0;
    virtual uint32_t RotationHashID2() const = 0;
    virtual uint32_t ContactHashID() const = 0;
    // Whether the target steers the channel of that hash id and attribute: a bone orientation of its
    // rotation names, the bone translation of its translation name or the IK contact of its contact name.
    virtual bool UsesSharedChannel(uint32_t hashID, uint32_t attributeGUID) const = 0;
    // Whether the hash id is the translation of a target without type.
    virtual bool UsesTranslationSharedChannelWithoutIKTargetBone(uint32_t hashID) const = 0;

protected:
    ~cIIKTarget() = default;
};

// An inverse-kinematics chain of an animation target: names and hash ids of its begin and end bones,
// twist vector and IK weight channel, its strategy and its targets. Hash ids are 0 for absent names.
class cIIKChain : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x1D55B138;
    static constexpr uint32_t kCLSID = 0x7D55B13E;

    // Borrowed.
    virtual void SetAnimTarget(cIAnimTarget* target) = 0;
    // Each sets the name, its mirror (l_ and r_ swapped) and both hash ids.
    virtual void SetName(const char* name) = 0;
    virtual void SetBeginBoneName(const char* name) = 0;
    virtual void SetEndBoneName(const char* name) = 0;
    // Also sets TwistVectorHashID.
    virtual void SetTwistVectorName(const char* name) = 0;
    // Also sets the bone's hash id and the hash id of its mirror; the mirror name is not kept.
    virtual void SetTwistVectorBoneName(const char* name) = 0;
    // Also sets IKWeightHashID.
    virtual void SetIKWeightName(const char* name) = 0;
    // Each sets the hash id and makes the matching name the hash id's four bytes; no mirror is derived.
    virtual void SetNameHashID(uint32_t hashID) = 0;
    virtual void SetNameMirrorHashID(uint32_t hashID) = 0;
    virtual void SetBeginBoneHashID(uint32_t hashID) = 0;
    virtual void SetEndBoneHashID(uint32_t hashID) = 0;
    virtual void SetBeginBoneMirrorHashID(uint32_t hashID) = 0;
    virtual void SetEndBoneMirrorHashID(uint32_t hashID) = 0;
    // Held; the same pointer does nothing.
    virtual void SetIKStrategy(cIIKStrategy* strategy) = 0;
    // Held; the target's chain becomes this one.
    virtual void AddIKTarget(cIIKTarget* target) = 0;
    // Clears the target's chain, then releases it; nothing for an index at or above the count.
    virtual void RemoveIKTarget(uint32_t index) = 0;
    virtual cIAnimTarget* AnimTarget() const = 0;
    virtual const char* Name() const = 0;
    virtual const char* NameMirror() const = 0;
    virtual const char* BeginBoneName() const = 0;
    virtual const char* BeginBoneNameMirror() const = 0;
    virtual const char* EndBoneName() const = 0;
    virtual const char* EndBoneNameMirror() const = 0;
    virtual const char* TwistVectorName() const = 0;
    virtual const char* TwistVectorBoneName() const = 0;
    virtual const char* IKWeightName() const = 0;
    virtual uint32_t NameHashID() const = 0;
    virtual uint32_t NameMirrorHashID() const = 0;
    virtual uint32_t BeginBoneHashID() const = 0;
    virtual uint32_t EndBoneHashID() const = 0;
    virtual uint32_t BeginBoneMirrorHashID() const = 0;
    virtual uint32_t EndBoneMirrorHashID() const = 0;
    virtual uint32_t TwistVectorHashID() const = 0;
    virtual uint32_t TwistVectorBoneHashID() const = 0;
    virtual uint32_t TwistVectorMirrorBoneHashID() const = 0;
    virtual uint32_t IKWeightHashID() const = 0;
    virtual cIIKStrategy* IKStrategy() const = 0;
    // Borrowed; null at or above the count.
    virtual cIIKTarget* IKTarget(uint32_t index) const = 0;
    // −1 for a target the chain does not hold.
    virtual int32_t IndexOfIKTarget(const cIIKTarget* target) const = 0;
    virtual uint32_t NumIKTargets() const = 0;
    // True for type 1 when the chain has a twist-vector bone, otherwise when one of its targets has the type.
    virtual bool DoesIKRequireTarget(cIIKTarget::tTargetType type) const = 0;
    // Whether the chain drives the channel of that hash id and attribute: its twist vector (a bone
    // translation), its IK weight, or a channel one of its targets uses.
    virtual bool UsesSharedChannel(uint32_t hashID, uint32_t attributeGUID) const = 0;
    // Whether the hash id is the chain's twist vector while it has no twist-vector bone, or a target's
    // translation while that target has no type.
    virtual bool UsesTranslationSharedChannelWithoutIKTargetBone(uint32_t hashID) const = 0;

protected:
    ~cIIKChain() = default;
};

// Solves an IK chain for a running IK animation.
class cIIKStrategy : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xC8EE76BF;

    virtual bool ComputeIKTranslationSolution(cIActiveAnimIK* animation, const float* targetPoint,
                                              const float* twistVector) = 0;
    virtual bool ComputeIKRotationSolution(cIActiveAnimIK* animation, const float* targetRotation) = 0;
    virtual void SetUberChannelIKTypes(cIActiveAnimIK* animation) = 0;

protected:
    ~cIIKStrategy() = default;
};

} // namespace nVXSceneDBAnim
