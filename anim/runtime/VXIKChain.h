#pragma once

#include <cstdint>
#include <vector>

#include "anim/resources/VXAnimRuntime.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistSerializable.h"
#include "text/KJString.h"

namespace nVXSceneDBAnim {

// The editable IK target: which bone the goal is relative to (by type and bone name) and the channels
// carrying its rotation, second rotation, translation and contact. Names set through the setters derive
// their hash ids (the bone name also its mirror, l_ and r_ swapped); a read target takes its hash ids from
// the stream. Persisted as version 2. It does not hold its chain.
class cIKTarget final : public cIIKTarget, public cIVXPersistSerializableReferent {
public:
    static constexpr uint32_t kVersion = 2;

    cIKTarget() = default;
    cIKTarget(const cIKTarget&) = delete;
    cIKTarget& operator=(const cIKTarget&) = delete;

    // 1, cIIKTarget, cIVXPersistSerializable2 and cIVXPersistSerializableReferent.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;
    // False when the stream ends early.
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    // The chain's resource; null without a chain.
    cIVXPersistResource2* Resource() override;

    void SetIKChain(cIIKChain* chain) override { mChain = chain; }
    void SetTargetType(tTargetType type) override { mTargetType = type; }
    void SetBoneName(const char* name) override;
    void SetRotationName(const char* name) override;
    void SetRotationName2(const char* name) override;
    void SetTranslationName(const char* name) override;
    void SetContactName(const char* name) override;
    cIIKChain* IKChain() const override { return mChain; }
    tTargetType TargetType() const override { return mTargetType; }
    const char* BoneName() const override { return mBoneName.ToChar(); }
    const char* BoneNameMirror() const override { return mBoneNameMirror.ToChar(); }
    const char* RotationName() const override { return mRotationName.ToChar(); }
    const char* RotationName2() const override { return mRotationName2.ToChar(); }
    const char* TranslationName() const override { return mTranslationName.ToChar(); }
    const char* ContactName() const override { return mContactName.ToChar(); }
    uint32_t BoneHashID() const override { return mBoneHashID; }
    uint32_t MirrorBoneHashID() const override { return mMirrorBoneHashID; }
    uint32_t RotationHashID() const override { return mRotationHashID; }
    uint32_t RotationHashID2() const override { return mRotationHashID2; }
    uint32_t TranslationHashID() const override { return mTranslationHashID; }
    uint32_t ContactHashID() const override { return mContactHashID; }
    bool UsesSharedChannel(uint32_t hashID, uint32_t attributeGUID) const override;
    bool UsesTranslationSharedChannelWithoutIKTargetBone(uint32_t hashID) const override;

private:
    ~cIKTarget() = default;

    uint32_t mCount = 0;
    cIIKChain* mChain = nullptr;
    tTargetType mTargetType = kNone;
    cKJString mBoneName;
    cKJString mBoneNameMirror;
    cKJString mRotationName;
    cKJString mRotationName2;
    cKJString mTranslationName;
    cKJString mContactName;
    uint32_t mBoneHashID = 0;
    uint32_t mMirrorBoneHashID = 0;
    uint32_t mRotationHashID = 0;
    uint32_t mRotationHashID2 = 0;
    uint32_t mTranslationHashID = 0;
    uint32_t mContactHashID = 0;
};

// The editable IK chain: the names of its begin and end bones, twist vector, twist-vector bone and IK
// weight with their hash ids (mirrors derived from the names), its strategy (held) and its targets (held,
// each pointing back at the chain). The hash-id setters serve the run-time copies built from hash ids
// alone: each makes the matching name the four bytes of the hash id. Persisted as version 8 (version 7,
// without the twist-vector bone, is read too); the begin and end bone hash ids come from the stream.
class cIKChain final : public cIIKChain, public cIVXPersistSerializableReferent {
public:
    static constexpr uint32_t kVersion = 8;

    cIKChain() = default;
    cIKChain(const cIKChain&) = delete;
    cIKChain& operator=(const cIKChain&) = delete;

    // 1, cIIKChain, cIVXPersistSerializable2 and cIVXPersistSerializableReferent.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;
    // Appends the read targets after those already held. False, with no target added, when the stream
    // ends before the count of targets it announces (a stored null target is skipped).
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    // The animation target's resource; null without a target.
    cIVXPersistResource2* Resource() override;

    void SetAnimTarget(cIAnimTarget* target) override { mAnimTarget = target; }
    void SetName(const char* name) override;
    void SetBeginBoneName(const char* name) override;
    void SetEndBoneName(const char* name) override;
    void SetTwistVectorName(const char* name) override;
    void SetTwistVectorBoneName(const char* name) override;
    void SetIKWeightName(const char* name) override;
    void SetNameHashID(uint32_t hashID) override;
    void SetNameMirrorHashID(uint32_t hashID) override;
    void SetBeginBoneHashID(uint32_t hashID) override;
    void SetEndBoneHashID(uint32_t hashID) override;
    void SetBeginBoneMirrorHashID(uint32_t hashID) override;
    void SetEndBoneMirrorHashID(uint32_t hashID) override;
    void SetIKStrategy(cIIKStrategy* strategy) override;
    void AddIKTarget(cIIKTarget* target) override;
    void RemoveIKTarget(uint32_t index) override;
    cIAnimTarget* AnimTarget() const override { return mAnimTarget; }
    const char* Name() const override { return mName.ToChar(); }
    const char* NameMirror() const override { return mNameMirror.ToChar(); }
    const char* BeginBoneName() const override { return mBeginBoneName.ToChar(); }
    const char* BeginBoneNameMirror() const override { return mBeginBoneNameMirror.ToChar(); }
    const char* EndBoneName() const override { return mEndBoneName.ToChar(); }
    const char* EndBoneNameMirror() const override { return mEndBoneNameMirror.ToChar(); }
    const char* TwistVectorName() const override { return mTwistVectorName.ToChar(); }
    const char* TwistVectorBoneName() const override { return mTwistVectorBoneName.ToChar(); }
    const char* IKWeightName() const override { return mIKWeightName.ToChar(); }
    uint32_t NameHashID() const override { return mNameHashID; }
    uint32_t NameMirrorHashID() const override { return mNameMirrorHashID; }
    uint32_t BeginBoneHashID() const override { return mBeginBoneHashID; }
    uint32_t EndBoneHashID() const override { return mEndBoneHashID; }
    uint32_t BeginBoneMirrorHashID() const override { return mBeginBoneMirrorHashID; }
    uint32_t EndBoneMirrorHashID() const override { return mEndBoneMirrorHashID; }
    uint32_t TwistVectorHashID() const override { return mTwistVectorHashID; }
    uint32_t TwistVectorBoneHashID() const override { return mTwistVectorBoneHashID; }
    uint32_t TwistVectorMirrorBoneHashID() const override { return mTwistVectorMirrorBoneHashID; }
    uint32_t IKWeightHashID() const override { return mIKWeightHashID; }
    cIIKStrategy* IKStrategy() const override { return mStrategy; }
    cIIKTarget* IKTarget(uint32_t index) const override;
    int32_t IndexOfIKTarget(const cIIKTarget* target) const override;
    uint32_t NumIKTargets() const override { return static_cast<uint32_t>(mTargets.size()); }
    bool DoesIKRequireTarget(cIIKTarget::tTargetType type) const override;
    bool UsesSharedChannel(uint32_t hashID, uint32_t attributeGUID) const override;
    bool UsesTranslationSharedChannelWithoutIKTargetBone(uint32_t hashID) const override;

private:
    ~cIKChain();

    uint32_t mCount = 0;
    cIAnimTarget* mAnimTarget = nullptr;
    cKJAutoRefCount<cIIKStrategy> mStrategy;
    cKJString mName;
    cKJString mNameMirror;
    cKJString mBeginBoneName;
    cKJString mBeginBoneNameMirror;
    cKJString mEndBoneName;
    cKJString mEndBoneNameMirror;
    cKJString mTwistVectorName;
    cKJString mTwistVectorBoneName;
    cKJString mIKWeightName;
    std::vector<cKJAutoRefCount<cIIKTarget>> mTargets;
    uint32_t mNameHashID = 0;
    uint32_t mNameMirrorHashID = 0;
    uint32_t mBeginBoneHashID = 0;
    uint32_t mEndBoneHashID = 0;
    uint32_t mBeginBoneMirrorHashID = 0;
    uint32_t mEndBoneMirrorHashID = 0;
    uint32_t mTwistVectorHashID = 0;
    uint32_t mTwistVectorBoneHashID = 0;
    uint32_t mTwistVectorMirrorBoneHashID = 0;
    uint32_t mIKWeightHashID = 0;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecIKChain();
uint32_t VXCOM_nVXSceneDBAnim_cIKChainCLSID();
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecIKTarget();
uint32_t VXCOM_nVXSceneDBAnim_cIKTargetCLSID();
