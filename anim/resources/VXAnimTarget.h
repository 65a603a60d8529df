#pragma once

#include <cstdint>
#include <vector>

#include "anim/resources/VXAnimRuntime.h"
#include "anim/resources/VXSharedChannel.h"
#include "framework/KJAutoRefCount.h"
#include "resdb/VXPersistSerializable.h"
#include "text/KJString.h"

namespace nVXSceneDBAnim {

class cIAnimResource;

// The channels and IK chains of one animated object of an animation resource. The classes come with the
// animation resource; lookups are linear scans in index order, the first match wins.
class cIAnimTarget : public cIVXPersistSerializableReferent {
public:
    static constexpr uint32_t kIID = 0xA9DE45AE;

    // Borrowed back pointer; null when detached.
    virtual void SetAnimResource(cIAnimResource* resource) = 0;
    virtual void SetTargetTag(const char* tag) = 0;
    virtual void SetAnimType(uint32_t type) = 0;
    // Holds the channel and makes this its target.
    virtual void AddSharedChannel(cISharedChannel* channel) = 0;
    virtual void RemoveSharedChannel(uint32_t index) = 0;
    virtual cISharedChannel* SharedChannel(uint32_t index) = 0;
    virtual cISharedChannel* SharedChannelByNameAndAttributeGUID(const char* name,
                                                                 uint32_t attributeGUID) = 0;
    virtual cISharedChannel* SharedChannelByHashIDAndAttributeGUID(uint32_t hashID,
                                                                   uint32_t attributeGUID) = 0;
    virtual void AddIKChain(cIIKChain* chain) = 0;
    virtual void RemoveIKChain(uint32_t index) = 0;
    virtual cIIKChain* IKChain(uint32_t index) = 0;
    virtual cIIKChain* IKChainByName(const char* name) = 0;
    virtual cIIKChain* IKChainByHashID(uint32_t hashID) = 0;
    virtual cIAnimResource* AnimResource() const = 0;
    virtual const char* TargetTag() const = 0;
    virtual uint32_t AnimType() const = 0;
    // 1 to 6.
    virtual bool IsSkeletalAnimType() const = 0;
    virtual const cISharedChannel* SharedChannel(uint32_t index) const = 0;
    virtual const cISharedChannel* SharedChannelByNameAndAttributeGUID(const char* name,
                                                                       uint32_t attributeGUID) const = 0;
    virtual const cISharedChannel* SharedChannelByHashIDAndAttributeGUID(uint32_t hashID,
                                                                         uint32_t attributeGUID) const = 0;
    virtual int32_t IndexOfSharedChannel(const cISharedChannel* channel) const = 0;
    virtual uint32_t NumSharedChannels() const = 0;
    virtual bool IsSharedChannelForwardKinematics(uint32_t index) const = 0;
    virtual bool UsesIKTranslationSharedChannelWithoutIKTargetBone(uint32_t index) const = 0;
    virtual bool DoesIKRequireTarget(cIIKTarget::tTargetType type) const = 0;
    virtual const cIIKChain* IKChain(uint32_t index) const = 0;
    virtual const cIIKChain* IKChainByName(const char* name) const = 0;
    virtual const cIIKChain* IKChainByHashID(uint32_t hashID) const = 0;
    virtual int32_t IndexOfIKChain(const cIIKChain* chain) const = 0;
    virtual uint32_t NumIKChains() const = 0;

protected:
    ~cIAnimTarget() = default;
};

// The editable target, owned by an editable animation resource. It holds its channels and chains, which
// point back at it without holding it; it points at its resource the same way. Its block is its tag,
// anim type and references to its channels and chains; reading appends them, skips references that
// resolve to nothing and stops at the first failed read.
class cAnimTarget final : public cIAnimTarget {
public:
    static constexpr uint32_t kCLSID = 0xA9DE45BA;
    static constexpr uint32_t kVersion = 3;

    cAnimTarget() = default;
    cAnimTarget(const cAnimTarget&) = delete;
    cAnimTarget& operator=(const cAnimTarget&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    // The resource's own; null while detached.
    cIVXPersistResource2* Resource() override;
    void SetAnimResource(cIAnimResource* resource) override { mAnimResource = resource; }
    void SetTargetTag(const char* tag) override { mTargetTag.FromChar(tag == nullptr ? "" : tag); }
    void SetAnimType(uint32_t type) override { mAnimType = type; }
    void AddSharedChannel(cISharedChannel* channel) override;
    // Tells the channel it has no target before letting it go.
    void RemoveSharedChannel(uint32_t index) override;
    cISharedChannel* SharedChannel(uint32_t index) override { return mSharedChannels[index]; }
    cISharedChannel* SharedChannelByNameAndAttributeGUID(const char* name, uint32_t attributeGUID) override;
    cISharedChannel* SharedChannelByHashIDAndAttributeGUID(uint32_t hashID, uint32_t attributeGUID) override;
    void AddIKChain(cIIKChain* chain) override;
    void RemoveIKChain(uint32_t index) override;
    cIIKChain* IKChain(uint32_t index) override { return mIKChains[index]; }
    cIIKChain* IKChainByName(const char* name) override;
    cIIKChain* IKChainByHashID(uint32_t hashID) override;
    cIAnimResource* AnimResource() const override { return mAnimResource; }
    const char* TargetTag() const override { return mTargetTag.ToChar(); }
    uint32_t AnimType() const override { return mAnimType; }
    bool IsSkeletalAnimType() const override;
    const cISharedChannel* SharedChannel(uint32_t index) const override { return mSharedChannels[index]; }
    const cISharedChannel* SharedChannelByNameAndAttributeGUID(const char* name,
                                                               uint32_t attributeGUID) const override;
    const cISharedChannel* SharedChannelByHashIDAndAttributeGUID(uint32_t hashID,
                                                                 uint32_t attributeGUID) const override;
    int32_t IndexOfSharedChannel(const cISharedChannel* channel) const override;
    uint32_t NumSharedChannels() const override { return static_cast<uint32_t>(mSharedChannels.size()); }
    bool IsSharedChannelForwardKinematics(uint32_t index) const override;
    bool UsesIKTranslationSharedChannelWithoutIKTargetBone(uint32_t index) const override;
    bool DoesIKRequireTarget(cIIKTarget::tTargetType type) const override;
    const cIIKChain* IKChain(uint32_t index) const override { return mIKChains[index]; }
    const cIIKChain* IKChainByName(const char* name) const override;
    const cIIKChain* IKChainByHashID(uint32_t hashID) const override;
    int32_t IndexOfIKChain(const cIIKChain* chain) const override;
    uint32_t NumIKChains() const override { return static_cast<uint32_t>(mIKChains.size()); }

private:
    ~cAnimTarget();

    uint32_t mCount = 0;
    cIAnimResource* mAnimResource = nullptr;
    cKJString mTargetTag;
    uint32_t mAnimType = 0;
    std::vector<cKJAutoRefCount<cISharedChannel>> mSharedChannels;
    std::vector<cKJAutoRefCount<cIIKChain>> mIKChains;
};

// The target of a compact animation, over its 28-byte record in the resource's data block: anim type,
// channel and chain counts, the channel form flag and the tag length, in host order. The channels and
// chains are objects the compact resource makes for its channel records (24 bytes apart in the fourth
// form, 60 in the others) and 70-byte chain records. It lives inside its resource: counting does nothing
// and answers 1, and every change (setters, adding, removing, reading, writing) is ignored.
class cAnimTargetConstProxy final : public cIAnimTarget {
public:
    static constexpr uint32_t kTypeID = 0xA9DE45BB;
    static constexpr uint32_t kVersion = 3;
    static constexpr uint32_t kRecordSize = 28;
    static constexpr uint32_t kChannelRecordSize = 60;
    static constexpr uint32_t kPackedChannelRecordSize = 24;
    static constexpr uint32_t kIKChainRecordSize = 70;

    cAnimTargetConstProxy() = default;
    cAnimTargetConstProxy(const cAnimTargetConstProxy&) = delete;
    cAnimTargetConstProxy& operator=(const cAnimTargetConstProxy&) = delete;

    // Views `record` with the target's tag and the objects standing for its channel and chain records
    // (as many as the record counts; either array may be null when its count is 0). All must outlive the
    // proxy. Done once by the owning resource as it loads.
    void Bind(const uint8_t* record, const char* tag, cISharedChannel* const* channels,
              cIIKChain* const* chains);
    // Set by the owning resource; null detaches.
    void SetOwner(cIAnimResource* owner) { mOwner = owner; }
    // The distance between two of this target's channel records.
    uint32_t ChannelRecordStride() const;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool ReadFrom(cIVXPersistReader*) override { return true; }
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter*) const override { return true; }
    cIVXPersistResource2* Resource() override;
    void SetAnimResource(cIAnimResource*) override {}
    void SetTargetTag(const char*) override {}
    void SetAnimType(uint32_t) override {}
    void AddSharedChannel(cISharedChannel*) override {}
    void RemoveSharedChannel(uint32_t) override {}
    cISharedChannel* SharedChannel(uint32_t index) override { return mChannels[index]; }
    cISharedChannel* SharedChannelByNameAndAttributeGUID(const char* name, uint32_t attributeGUID) override;
    cISharedChannel* SharedChannelByHashIDAndAttributeGUID(uint32_t hashID, uint32_t attributeGUID) override;
    void AddIKChain(cIIKChain*) override {}
    void RemoveIKChain(uint32_t) override {}
    cIIKChain* IKChain(uint32_t index) override { return mChains[index]; }
    cIIKChain* IKChainByName(const char* name) override;
    cIIKChain* IKChainByHashID(uint32_t hashID) override;
    cIAnimResource* AnimResource() const override { return mOwner; }
    const char* TargetTag() const override { return mTag; }
    uint32_t AnimType() const override;
    bool IsSkeletalAnimType() const override;
    const cISharedChannel* SharedChannel(uint32_t index) const override { return mChannels[index]; }
    const cISharedChannel* SharedChannelByNameAndAttributeGUID(const char* name,
                                                               uint32_t attributeGUID) const override;
    const cISharedChannel* SharedChannelByHashIDAndAttributeGUID(uint32_t hashID,
                                                                 uint32_t attributeGUID) const override;
    int32_t IndexOfSharedChannel(const cISharedChannel* channel) const override;
    uint32_t NumSharedChannels() const override;
    bool IsSharedChannelForwardKinematics(uint32_t index) const override;
    bool UsesIKTranslationSharedChannelWithoutIKTargetBone(uint32_t index) const override;
    bool DoesIKRequireTarget(cIIKTarget::tTargetType type) const override;
    const cIIKChain* IKChain(uint32_t index) const override { return mChains[index]; }
    const cIIKChain* IKChainByName(const char* name) const override;
    const cIIKChain* IKChainByHashID(uint32_t hashID) const override;
    int32_t IndexOfIKChain(const cIIKChain* chain) const override;
    uint32_t NumIKChains() const override;

private:
    const uint8_t* mRecord = nullptr;
    const char* mTag = "";
    cISharedChannel* const* mChannels = nullptr;
    cIIKChain* const* mChains = nullptr;
    cIAnimResource* mOwner = nullptr;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecAnimTarget();
uint32_t VXCOM_nVXSceneDBAnim_cAnimTargetCLSID();
