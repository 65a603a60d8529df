#pragma once

#include <cstdint>

#include "anim/resources/VXAnimRuntime.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistSerializable.h"

namespace nVXSceneDBAnim {

class cIAnimResource;

// The read-only IK chain and IK target of a compact animation, laid beside their packed records in the
// resource's block (a chain record is 70 bytes, a target record 43, little-endian, each hash followed by
// one byte). The records' four-byte pointer slots cannot hold this host's pointers, so the slots stay as
// stored and each proxy keeps, beside the record's address, the owning resource, the strategy made for
// the chain and the chain's target proxies. Names are the four bytes of a hash id, copied with a NUL at
// load, so a block whose byte after a hash is not 0 cannot make a text reader leave the record.
// AddRef and Release answer 1 and never destroy (the resource owns the proxies); setters, ReadFrom and
// WriteTo do nothing.
class cIKTargetConstProxy final : public cIIKTarget, public cIVXPersistSerializableReferent {
public:
    static constexpr uint32_t kRecordSize = 43;

    // `resource` is the owner the chain lookup goes through; it may be null.
    cIKTargetConstProxy(const uint8_t* record, cIAnimResource* resource);

    // 1, cIVXPersistSerializable2, cIVXPersistSerializableReferent and cIIKTarget.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool ReadFrom(cIVXPersistReader*) override { return true; }
    // "cIKTargetConstProxy" with the editable target's type id and version.
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter*) const override { return true; }
    // The owning resource's persisted side, or null.
    cIVXPersistResource2* Resource() override;

    void SetIKChain(cIIKChain*) override {}
    void SetTargetType(tTargetType) override {}
    void SetBoneName(const char*) override {}
    void SetRotationName(const char*) override {}
    void SetRotationName2(const char*) override {}
    void SetTranslationName(const char*) override {}
    void SetContactName(const char*) override {}
    // The chain record at the stored chain index of the stored animation target.
    cIIKChain* IKChain() const override;
    tTargetType TargetType() const override;
    const char* BoneName() const override { return mNames[0]; }
    const char* BoneNameMirror() const override { return mNames[1]; }
    const char* RotationName() const override { return mNames[2]; }
    const char* RotationName2() const override { return mNames[3]; }
    const char* TranslationName() const override { return mNames[4]; }
    const char* ContactName() const override { return mNames[5]; }
    uint32_t BoneHashID() const override { return Hash(13); }
    uint32_t MirrorBoneHashID() const override { return Hash(18); }
    uint32_t RotationHashID() const override { return Hash(23); }
    uint32_t RotationHashID2() const override { return Hash(28); }
    uint32_t TranslationHashID() const override { return Hash(33); }
    uint32_t ContactHashID() const override { return Hash(38); }
    bool UsesSharedChannel(uint32_t hashID, uint32_t attributeGUID) const override;
    bool UsesTranslationSharedChannelWithoutIKTargetBone(uint32_t hashID) const override;

    cIAnimResource* OwningResource() const { return mResource; }
    const uint8_t* Record() const { return mRecord; }

private:
    uint32_t Hash(uint32_t offset) const;

    const uint8_t* mRecord;
    cIAnimResource* mResource;
    char mNames[6][5];
};

class cIKChainConstProxy final : public cIIKChain, public cIVXPersistSerializable2 {
public:
    static constexpr uint32_t kRecordSize = 70;

    // `targets` points at the chain's target proxies (the record's count of them), `strategy` is the
    // object made for the stored strategy class id (held; may be null), `resource` may be null.
    cIKChainConstProxy(const uint8_t* record, cIAnimResource* resource, cIKTargetConstProxy* const* targets,
                       cIIKStrategy* strategy);

    // 1, cIIKChain and cIVXPersistSerializable2.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool ReadFrom(cIVXPersistReader*) override { return true; }
    // "cIKChainConstProxy" with the editable chain's type id and version.
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter*) const override { return true; }
    // The owning resource, borrowed; null without one.
    cIVXUnknown* Resource() const;

    void SetAnimTarget(cIAnimTarget*) override {}
    void SetName(const char*) override {}
    void SetBeginBoneName(const char*) override {}
    void SetEndBoneName(const char*) override {}
    void SetTwistVectorName(const char*) override {}
    void SetTwistVectorBoneName(const char*) override {}
    void SetIKWeightName(const char*) override {}
    void SetNameHashID(uint32_t) override {}
    void SetNameMirrorHashID(uint32_t) override {}
    void SetBeginBoneHashID(uint32_t) override {}
    void SetEndBoneHashID(uint32_t) override {}
    void SetBeginBoneMirrorHashID(uint32_t) override {}
    void SetEndBoneMirrorHashID(uint32_t) override {}
    void SetIKStrategy(cIIKStrategy*) override {}
    void AddIKTarget(cIIKTarget*) override {}
    void RemoveIKTarget(uint32_t) override {}
    // The resource's animation target at the stored index, or null.
    cIAnimTarget* AnimTarget() const override;
    const char* Name() const override { return mNames[0]; }
    const char* NameMirror() const override { return mNames[1]; }
    const char* BeginBoneName() const override { return mNames[2]; }
    const char* BeginBoneNameMirror() const override { return mNames[3]; }
    const char* EndBoneName() const override { return mNames[4]; }
    const char* EndBoneNameMirror() const override { return mNames[5]; }
    const char* TwistVectorName() const override { return mNames[6]; }
    const char* TwistVectorBoneName() const override { return mNames[7]; }
    const char* IKWeightName() const override { return mNames[8]; }
    uint32_t NameHashID() const override { return Hash(12); }
    uint32_t NameMirrorHashID() const override { return Hash(17); }
    uint32_t BeginBoneHashID() const override { return Hash(26); }
    uint32_t EndBoneHashID() const override { return Hash(36); }
    uint32_t BeginBoneMirrorHashID() const override { return Hash(31); }
    uint32_t EndBoneMirrorHashID() const override { return Hash(41); }
    uint32_t TwistVectorHashID() const override { return Hash(46); }
    uint32_t TwistVectorBoneHashID() const override { return Hash(51); }
    uint32_t TwistVectorMirrorBoneHashID() const override { return Hash(56); }
    uint32_t IKWeightHashID() const override { return Hash(61); }
    cIIKStrategy* IKStrategy() const override { return mStrategy; }
    // The i-th target record's proxy; null at or above the count.
    cIIKTarget* IKTarget(uint32_t index) const override;
    // By address; −1 when absent.
    int32_t IndexOfIKTarget(const cIIKTarget* target) const override;
    uint32_t NumIKTargets() const override;
    bool DoesIKRequireTarget(cIIKTarget::tTargetType type) const override;
    bool UsesSharedChannel(uint32_t hashID, uint32_t attributeGUID) const override;
    bool UsesTranslationSharedChannelWithoutIKTargetBone(uint32_t hashID) const override;

    // The compact resource's packer hands the source chain's strategy on.
    void RetainStrategy(cIIKStrategy* strategy) { mStrategy = strategy; }
    // The class id a writer stores for the strategy: its type id, 0 without a strategy or type info.
    uint32_t StrategyClassID() const;
    const uint8_t* Record() const { return mRecord; }

private:
    uint32_t Hash(uint32_t offset) const;

    const uint8_t* mRecord;
    cIAnimResource* mResource;
    cIKTargetConstProxy* const* mTargets;
    cKJAutoRefCount<cIIKStrategy> mStrategy;
    char mNames[9][5];
};

} // namespace nVXSceneDBAnim
