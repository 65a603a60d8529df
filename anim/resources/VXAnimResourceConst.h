#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimTarget.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXEventChannel.h"
#include "anim/resources/VXSGResourceForwards.h"
#include "anim/resources/VXSharedChannelCubicKeysConst.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSceneGraphResource.h"

namespace nVXSceneDBAnim {

class cIKChainConstProxy;
class cIKTargetConstProxy;

namespace nCompact {
struct sBlockLayout;
} // namespace nCompact

// The read-only form of an animation resource, as the program loads animations.
class cIAnimResourceConst : public cIAnimResource {
public:
    static constexpr uint32_t kIID = 0x7B007917;
    static constexpr uint32_t kNumAnimStats = 19;

    // Packs `source` into the version-6 data (any earlier data is released first). The level-of-detail
    // channels are left out unless `keepLODChannels`. False, with `error` (when given) receiving the
    // reason, when a channel is longer than 32767 ticks (packed with its duration cut to 15 bits) or when
    // the source does not fit the compact form (a text, count or component number beyond its field),
    // which leaves the resource empty. Uniform-frame channels are packed as key frames.
    virtual bool Init(cIAnimResource* source, bool keepLODChannels, cIVXString* error) = 0;
    // Frees the data and everything standing for it; the resource is empty afterwards.
    virtual void Shutdown() = 0;
    // The exact byte count of the version-6 data block WriteTo writes; 0 when empty or read in an older
    // format.
    virtual uint32_t CalculatePersistSize() const = 0;
    // Nineteen byte and count figures of the data by section (all 0 when empty or in an older format):
    // header with texts, targets, target tags, channels, channel names, components, keys, two unused,
    // IK chains, IK targets, event keys, event texts, then channels to keys again for the high-quality
    // channels only, and two unused.
    virtual void GetAnimStats(uint32_t* stats) const = 0;

protected:
    ~cIAnimResourceConst() = default;
};

// The compact animation resource ("_anim", "6an"): one little-endian data block read in one piece,
// whose header, targets, channels, packed keys, IK records and event keys are used in place. Format
// versions 3 to 6 are read (each with its channel form), version 6 is written. The block is outside
// data: it is checked whole before anything is bound to it (sizes, counts, texts, key arrays, at most
// 64 MiB), and a block that fails, or of format 0 to 2, leaves the resource empty with Size 0. Every
// change through cIAnimResource is ignored. The stored bytes are kept as stored; the objects answering
// for targets, channels, IK chains and targets and the event channel sit beside the block, each bound to
// its record and to this resource.
class cAnimResourceConst final : public nVXSceneGraph::cSGResource, public cIAnimResourceConst {
public:
    static constexpr uint32_t kCLSID = 0xFB00791E;
    static constexpr uint32_t kVersion = 6;
    static constexpr uint32_t kOldestVersion = 3;
    static constexpr uint32_t kMaxDataSize = 64u << 20;
    static constexpr uint32_t kHeaderSize = 64;
    static constexpr uint32_t kPlaceholder = 0x11BA05F0;

    cAnimResourceConst();
    cAnimResourceConst(const cAnimResourceConst&) = delete;
    cAnimResourceConst& operator=(const cAnimResourceConst&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    VX_ANIM_SG_RESOURCE_FORWARDS
    // False, leaving the resource empty, for a block that fails its checks.
    bool ReadFrom(cIVXPersistReader* reader) override;
    // Version: the block's format version, 6 when empty.
    cVXPersistTypeInfo TypeInfo() const override;
    // Writes the version-6 block; writes nothing and fails for a block read in an older format. Each IK
    // chain record gets its strategy's class id (0 without a strategy).
    bool WriteTo(cIVXPersistWriter* writer) const override;
    const char* NameSuffix() const override { return "_anim"; }
    const char* NameExtension() const override { return "6an"; }

    // Takes a data block made in memory (the packer's) as if read with that type info version, checked
    // the same way; false leaves the resource empty.
    bool AdoptBlock(std::unique_ptr<uint8_t[]> block, uint32_t size, uint32_t version);

    bool Init(cIAnimResource* source, bool keepLODChannels, cIVXString* error) override;
    void Shutdown() override;
    uint32_t CalculatePersistSize() const override;
    void GetAnimStats(uint32_t* stats) const override;
    // Bone translations and orientations of the level-of-detail body names and morph weights of the face
    // names, whatever the channel's target.
    virtual bool IsHighQualityChannel(const cISharedChannel* channel) const;

    void SetSkeletonTag(const char*) override {}
    void SetString(const char*) override {}
    void SetField(const char*, const char*) override {}
    void SetDurationTicks(float) override {}
    void SetHeadingOffset(float) override {}
    void SetLocoType(uint32_t) override {}
    void SetLocoDistance(float) override {}
    void SetLocoCyclePortionCompleted(float) override {}
    void SetLocoStrideLength(float) override {}
    void SetLocoStrideVelocityMPT(float) override {}
    void SetVelocityMPT(float) override {}
    void SetTurnRotation(float) override {}
    void SetPreStretchFactor(float) override {}
    void SetRootStretchDisplacement(float) override {}
    void SetPriority(uint32_t) override {}
    void SetEventChannel(cIEventChannel*) override {}
    // Null while empty.
    cIEventChannel* EventChannel() override;
    void AddAnimTarget(cIAnimTarget*) override {}
    void RemoveAnimTarget(uint32_t) override {}
    cIAnimTarget* AnimTarget(uint32_t index) override { return &mTargets[index]; }
    cIAnimTarget* AnimTargetByAnimType(uint32_t type, uint32_t start) override;
    cIAnimTarget* SkeletalAnimTarget(uint32_t start) override;
    void SetFullBodySkeletal(bool) override {}
    void SetNewIKSkeleton(bool) override {}
    void RemoveLODChannels() override {}
    void SetNextAnimationResourceInCache(cIAnimResource* next) override;
    void SetPreviousAnimationResourceInCache(cIAnimResource* previous) override {
        mPreviousInCache = previous;
    }
    void SetIsCached(bool cached, bool permanent) override;
    tAnimID AnimID() override;
    // "" while empty.
    const char* SkeletonTag() const override;
    const char* String() const override;
    bool GetField(const char* name, cIVXString& value) const override;
    float DurationTicks() const override;
    float HeadingOffset() const override;
    uint32_t LocoType() const override;
    float LocoDistance() const override;
    float LocoCyclePortionCompleted() const override;
    float LocoStrideLength() const override;
    float LocoStrideVelocityMPT() const override;
    float LocoFinalCyclePortionCompleted(bool mirrored) const override;
    float VelocityMPT() const override;
    float TurnRotation() const override;
    float PreStretchFactor() const override;
    float RootStretchDisplacement() const override;
    uint32_t Priority() const override;
    const cIEventChannel* EventChannel() const override;
    const cIAnimTarget* AnimTarget(uint32_t index) const override { return &mTargets[index]; }
    const cIAnimTarget* AnimTargetByAnimType(uint32_t type, uint32_t start) const override;
    const cIAnimTarget* SkeletalAnimTarget(uint32_t start) const override;
    int32_t IndexOfAnimTarget(const cIAnimTarget* target) const override;
    uint32_t NumAnimTargets() const override { return mNumTargets; }
    uint32_t NumAnimTargets(uint32_t type) const override;
    uint32_t NumSkeletalAnimTargets() const override;
    bool IsFullBodySkeletal() const override;
    bool IsNewIKSkeleton() const override;
    bool DoesIKRequireTarget(cIIKTarget::tTargetType type) const override;
    uint32_t Size() const override { return mSizeKB; }
    bool IsCached() const override { return mCacheFlags != 0; }
    bool IsInLRUCache() const override { return (mCacheFlags & kInLRUCache) != 0; }
    bool IsInPermanentCache() const override { return (mCacheFlags & kInPermanentCache) != 0; }
    cIAnimResource* NextAnimationResourceInCache() const override { return mNextInCache; }
    cIAnimResource* PreviousAnimationResourceInCache() const override { return mPreviousInCache; }

    // The block's format version (after a stored 0 took the type info's); 0 while empty.
    uint32_t FormatVersion() const;

private:
    static constexpr uint32_t kInLRUCache = 1;
    static constexpr uint32_t kInPermanentCache = 2;

    ~cAnimResourceConst() override;

    // Binds everything to a block that passed its checks.
    void Bind(const nCompact::sBlockLayout& layout);
    // Gives the IK chains, in block order, the strategy objects of the packed source.
    void RetainIKStrategies(const std::vector<cKJAutoRefCount<cIIKStrategy>>& strategies);
    uint32_t HeaderWord() const;
    float HeaderFloat(uint32_t offset) const;

    uint32_t mCacheFlags = 0;
    cKJAutoRefCount<cIAnimResource> mNextInCache;
    cIAnimResource* mPreviousInCache = nullptr;
    uint32_t mSizeKB = 0;

    std::unique_ptr<uint8_t[]> mBlock;
    uint32_t mBlockSize = 0;
    uint32_t mLayoutVersion = 0;
    const uint8_t* mHeader = nullptr;
    const char* mSkeletonTag = "";
    const char* mString = "";

    uint32_t mNumTargets = 0;
    std::unique_ptr<cAnimTargetConstProxy[]> mTargets;
    std::vector<std::unique_ptr<cSharedChannelCubicKeysConstBase>> mChannels;
    std::vector<cISharedChannel*> mChannelViews;
    std::vector<sCompactComponent> mComponents;
    std::vector<cKJAutoRefCount<cIChannelType>> mChannelTypes;
    std::vector<std::unique_ptr<cIKChainConstProxy>> mIKChains;
    std::vector<cIIKChain*> mIKChainViews;
    std::vector<std::unique_ptr<cIKTargetConstProxy>> mIKTargets;
    std::vector<cIKTargetConstProxy*> mIKTargetViews;
    std::vector<const char*> mEventTexts;
    std::unique_ptr<cEventChannelConstProxy> mEventChannel;
    // Where the block's records, texts and paddings lie, for writing and the statistics.
    std::unique_ptr<nCompact::sBlockLayout> mLayout;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecAnimResourceConst();
uint32_t VXCOM_nVXSceneDBAnim_cAnimResourceConstCLSID();
