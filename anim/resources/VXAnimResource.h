#pragma once

#include <cstdint>
#include <vector>

#include "anim/resources/VXAnimID.h"
#include "anim/resources/VXAnimRuntime.h"
#include "anim/resources/VXAnimTarget.h"
#include "anim/resources/VXEventChannel.h"
#include "anim/resources/VXSGResourceForwards.h"
#include "framework/KJAutoRefCount.h"
#include "scenegraph/core/VXSceneGraphResource.h"
#include "text/KJString.h"

namespace nVXSceneDBAnim {

// One named animation: the targets it drives, its event channel and the parameters the running
// animations read. Ticks are milliseconds; angles radians. Index arguments are not checked (callers stay
// below NumAnimTargets); lookups answer null, -1 or false when nothing matches. Returned targets and
// channels are borrowed.
class cIAnimResource : public nVXSceneGraph::cISGResource {
public:
    static constexpr uint32_t kIID = 0x7B007916;

    virtual void SetSkeletonTag(const char* tag) = 0;
    // Null gives the empty text.
    virtual void SetString(const char* text) = 0;
    // Replaces or adds the named field of the string (lines separated by line feeds); a null value drops it.
    virtual void SetField(const char* name, const char* value) = 0;
    virtual void SetDurationTicks(float ticks) = 0;
    virtual void SetHeadingOffset(float offset) = 0;
    virtual void SetLocoType(uint32_t type) = 0;
    virtual void SetLocoDistance(float distance) = 0;
    virtual void SetLocoCyclePortionCompleted(float portion) = 0;
    virtual void SetLocoStrideLength(float length) = 0;
    virtual void SetLocoStrideVelocityMPT(float velocity) = 0;
    virtual void SetVelocityMPT(float velocity) = 0;
    virtual void SetTurnRotation(float rotation) = 0;
    virtual void SetPreStretchFactor(float factor) = 0;
    virtual void SetRootStretchDisplacement(float displacement) = 0;
    virtual void SetPriority(uint32_t priority) = 0;
    // Holds the channel (null drops the one held) and makes this resource its owner; the channel let go
    // is told it has none.
    virtual void SetEventChannel(cIEventChannel* channel) = 0;
    virtual cIEventChannel* EventChannel() = 0;
    // Holds the target and makes this resource its owner.
    virtual void AddAnimTarget(cIAnimTarget* target) = 0;
    // Tells the target it has no owner, then lets it go.
    virtual void RemoveAnimTarget(uint32_t index) = 0;
    virtual cIAnimTarget* AnimTarget(uint32_t index) = 0;
    // The first target at or after `start` of that anim type.
    virtual cIAnimTarget* AnimTargetByAnimType(uint32_t type, uint32_t start) = 0;
    // The first skeletal target at or after `start`.
    virtual cIAnimTarget* SkeletalAnimTarget(uint32_t start) = 0;
    virtual void SetFullBodySkeletal(bool fullBody) = 0;
    virtual void SetNewIKSkeleton(bool newIK) = 0;
    // Removes, once per resource, the channels that only high-quality playback needs (see
    // IsLODBodyChannelName and IsLODFaceChannelName).
    virtual void RemoveLODChannels() = 0;
    // The cache links belong to the animation system: the next one is held, the previous one borrowed.
    virtual void SetNextAnimationResourceInCache(cIAnimResource* next) = 0;
    virtual void SetPreviousAnimationResourceInCache(cIAnimResource* previous) = 0;
    // Not cached clears both flags; cached sets the permanent or the LRU flag.
    virtual void SetIsCached(bool cached, bool permanent) = 0;
    virtual tAnimID AnimID() = 0;
    virtual const char* SkeletonTag() const = 0;
    virtual const char* String() const = 0;
    // Writes the named field of the string into `value` (empty when absent); true when it is not empty.
    virtual bool GetField(const char* name, cIVXString& value) const = 0;
    virtual float DurationTicks() const = 0;
    virtual float HeadingOffset() const = 0;
    virtual uint32_t LocoType() const = 0;
    virtual float LocoDistance() const = 0;
    virtual float LocoCyclePortionCompleted() const = 0;
    virtual float LocoStrideLength() const = 0;
    virtual float LocoStrideVelocityMPT() const = 0;
    // The cycle portion at which a locomotion cycle played with this animation ends, half a cycle on when
    // the turn puts the step on the other foot (or the animation is mirrored, but not both).
    virtual float LocoFinalCyclePortionCompleted(bool mirrored) const = 0;
    virtual float VelocityMPT() const = 0;
    virtual float TurnRotation() const = 0;
    virtual float PreStretchFactor() const = 0;
    virtual float RootStretchDisplacement() const = 0;
    virtual uint32_t Priority() const = 0;
    virtual const cIEventChannel* EventChannel() const = 0;
    virtual const cIAnimTarget* AnimTarget(uint32_t index) const = 0;
    virtual const cIAnimTarget* AnimTargetByAnimType(uint32_t type, uint32_t start) const = 0;
    virtual const cIAnimTarget* SkeletalAnimTarget(uint32_t start) const = 0;
    // By identity.
    virtual int32_t IndexOfAnimTarget(const cIAnimTarget* target) const = 0;
    virtual uint32_t NumAnimTargets() const = 0;
    virtual uint32_t NumAnimTargets(uint32_t type) const = 0;
    virtual uint32_t NumSkeletalAnimTargets() const = 0;
    virtual bool IsFullBodySkeletal() const = 0;
    virtual bool IsNewIKSkeleton() const = 0;
    // True as soon as one target's IK needs a target of that type.
    virtual bool DoesIKRequireTarget(cIIKTarget::tTargetType type) const = 0;
    // What the animation system's LRU cache counts for the resource, in KB.
    virtual uint32_t Size() const = 0;
    virtual bool IsCached() const = 0;
    virtual bool IsInLRUCache() const = 0;
    virtual bool IsInPermanentCache() const = 0;
    virtual cIAnimResource* NextAnimationResourceInCache() const = 0;
    virtual cIAnimResource* PreviousAnimationResourceInCache() const = 0;

protected:
    ~cIAnimResource() = default;
};

// The names of the body channels (bone translations and orientations of skeletal targets) and face
// channels (morph weights of anim type 7 targets) that only high-quality playback needs; compared without
// regard to case.
bool IsLODBodyChannelName(const char* name);
bool IsLODFaceChannelName(const char* name);

// The editable animation resource ("_anim", "5an"), which tools read and write and the packer makes the
// compact form from. Writes block version 28 and reads every older one. Reading appends the stored
// targets, skips references that resolve to nothing and stops at the first failed read.
class cAnimResource final : public nVXSceneGraph::cSGResource, public cIAnimResource {
public:
    static constexpr uint32_t kCLSID = 0xFB00791D;
    static constexpr uint32_t kVersion = 28;
    static constexpr uint32_t kSize = 50;

    cAnimResource() = default;
    cAnimResource(const cAnimResource&) = delete;
    cAnimResource& operator=(const cAnimResource&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    VX_ANIM_SG_RESOURCE_FORWARDS
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;
    const char* NameSuffix() const override { return "_anim"; }
    const char* NameExtension() const override { return "5an"; }

    void SetSkeletonTag(const char* tag) override { mSkeletonTag.FromChar(tag == nullptr ? "" : tag); }
    void SetString(const char* text) override { mString.FromChar(text == nullptr ? "" : text); }
    void SetField(const char* name, const char* value) override;
    void SetDurationTicks(float ticks) override { mDurationTicks = ticks; }
    void SetHeadingOffset(float offset) override { mHeadingOffset = offset; }
    void SetLocoType(uint32_t type) override { mLocoType = type; }
    void SetLocoDistance(float distance) override { mLocoDistance = distance; }
    void SetLocoCyclePortionCompleted(float portion) override { mLocoCyclePortionCompleted = portion; }
    void SetLocoStrideLength(float length) override { mLocoStrideLength = length; }
    void SetLocoStrideVelocityMPT(float velocity) override { mLocoStrideVelocityMPT = velocity; }
    void SetVelocityMPT(float velocity) override { mVelocityMPT = velocity; }
    void SetTurnRotation(float rotation) override { mTurnRotation = rotation; }
    void SetPreStretchFactor(float factor) override { mPreStretchFactor = factor; }
    void SetRootStretchDisplacement(float displacement) override { mRootStretchDisplacement = displacement; }
    void SetPriority(uint32_t priority) override { mPriority = priority; }
    void SetEventChannel(cIEventChannel* channel) override;
    cIEventChannel* EventChannel() override { return mEventChannel; }
    void AddAnimTarget(cIAnimTarget* target) override;
    void RemoveAnimTarget(uint32_t index) override;
    cIAnimTarget* AnimTarget(uint32_t index) override { return mAnimTargets[index]; }
    cIAnimTarget* AnimTargetByAnimType(uint32_t type, uint32_t start) override;
    cIAnimTarget* SkeletalAnimTarget(uint32_t start) override;
    void SetFullBodySkeletal(bool fullBody) override { mFullBodySkeletal = fullBody; }
    void SetNewIKSkeleton(bool newIK) override { mNewIKSkeleton = newIK; }
    void RemoveLODChannels() override;
    void SetNextAnimationResourceInCache(cIAnimResource* next) override;
    void SetPreviousAnimationResourceInCache(cIAnimResource* previous) override {
        mPreviousInCache = previous;
    }
    void SetIsCached(bool cached, bool permanent) override;
    tAnimID AnimID() override;
    const char* SkeletonTag() const override { return mSkeletonTag.ToChar(); }
    const char* String() const override { return mString.ToChar(); }
    bool GetField(const char* name, cIVXString& value) const override;
    float DurationTicks() const override { return mDurationTicks; }
    float HeadingOffset() const override { return mHeadingOffset; }
    uint32_t LocoType() const override { return mLocoType; }
    float LocoDistance() const override { return mLocoDistance; }
    float LocoCyclePortionCompleted() const override { return mLocoCyclePortionCompleted; }
    float LocoStrideLength() const override { return mLocoStrideLength; }
    float LocoStrideVelocityMPT() const override { return mLocoStrideVelocityMPT; }
    float LocoFinalCyclePortionCompleted(bool mirrored) const override;
    float VelocityMPT() const override { return mVelocityMPT; }
    float TurnRotation() const override { return mTurnRotation; }
    float PreStretchFactor() const override { return mPreStretchFactor; }
    float RootStretchDisplacement() const override { return mRootStretchDisplacement; }
    uint32_t Priority() const override { return mPriority; }
    const cIEventChannel* EventChannel() const override { return mEventChannel; }
    const cIAnimTarget* AnimTarget(uint32_t index) const override { return mAnimTargets[index]; }
    const cIAnimTarget* AnimTargetByAnimType(uint32_t type, uint32_t start) const override;
    const cIAnimTarget* SkeletalAnimTarget(uint32_t start) const override;
    int32_t IndexOfAnimTarget(const cIAnimTarget* target) const override;
    uint32_t NumAnimTargets() const override { return static_cast<uint32_t>(mAnimTargets.size()); }
    uint32_t NumAnimTargets(uint32_t type) const override;
    uint32_t NumSkeletalAnimTargets() const override;
    bool IsFullBodySkeletal() const override { return mFullBodySkeletal; }
    bool IsNewIKSkeleton() const override { return mNewIKSkeleton; }
    bool DoesIKRequireTarget(cIIKTarget::tTargetType type) const override;
    uint32_t Size() const override { return kSize; }
    bool IsCached() const override { return mCacheFlags != 0; }
    bool IsInLRUCache() const override { return (mCacheFlags & kInLRUCache) != 0; }
    bool IsInPermanentCache() const override { return (mCacheFlags & kInPermanentCache) != 0; }
    cIAnimResource* NextAnimationResourceInCache() const override { return mNextInCache; }
    cIAnimResource* PreviousAnimationResourceInCache() const override { return mPreviousInCache; }

private:
    static constexpr uint32_t kInLRUCache = 1;
    static constexpr uint32_t kInPermanentCache = 2;

    // Lets the targets and the event channel know they have no owner any more.
    ~cAnimResource() override;

    uint32_t mCacheFlags = 0;
    cKJAutoRefCount<cIAnimResource> mNextInCache;
    cIAnimResource* mPreviousInCache = nullptr;
    cKJAutoRefCount<cIEventChannel> mEventChannel;
    cKJString mSkeletonTag;
    cKJString mString;
    float mDurationTicks = 0.0f;
    float mHeadingOffset = 0.0f;
    uint32_t mLocoType = 0;
    float mLocoDistance = 0.0f;
    float mLocoCyclePortionCompleted = 0.0f;
    float mLocoStrideLength = 0.0f;
    float mLocoStrideVelocityMPT = 0.0f;
    float mVelocityMPT = 0.0f;
    float mTurnRotation = 0.0f;
    float mPreStretchFactor = 1.0f;
    float mRootStretchDisplacement = -1.0f;
    uint32_t mPriority = 0;
    bool mFullBodySkeletal = false;
    bool mNewIKSkeleton = false;
    std::vector<cKJAutoRefCount<cIAnimTarget>> mAnimTargets;
    bool mLODChannelsPresent = true;
};

// The cycle portion rule of LocoFinalCyclePortionCompleted, shared by both resource forms.
float LocoFinalCyclePortionCompleted(float portion, float turnRotation, bool mirrored);

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecAnimResource();
uint32_t VXCOM_nVXSceneDBAnim_cAnimResourceCLSID();
