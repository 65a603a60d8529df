#pragma once

#include <cstdint>

#include "anim/runtime/VXActiveAnimBase.h"
#include "framework/KJAutoRefCount.h"

namespace nVXSceneGraph {
class cIBoneDataExtension;
class cICompositionTreeNode;
class cITransformNode;
} // namespace nVXSceneGraph

namespace nVXSceneDBAnim {

class cIAnimResource;
class cIAnimTarget;
class cIChannelData;
class cIChoreoQueue;
class cIChoreoRequestAnim;
class cISharedChannel;

// The running animation that plays the bone channels of an animation's skeletal targets: each channel
// whose bone the queue's bone map has gets one uber channel on that bone's rotation or translation outlet
// (the outlet of this queue on that node, made when there is none), IK chains with their weight and
// contact channels, and root channels also drive the object's node while the queue moves the object.
// After that, an update only advances the request; the outlets evaluate. The IK and look-at running
// animations derive from it and build their channels through SetupChannel.
class cActiveAnimSkeletal : public cActiveAnim, public virtual cIActiveAnimSkeletal {
public:
    static constexpr uint32_t kCLSID = 0x3C154630;

    // Bone hash ids the set-up treats specially.
    static constexpr uint32_t kRootTransHashID = 0xE6E97A71;
    static constexpr uint32_t kRootRotHashID = 0x6C918D88;
    static constexpr uint32_t kHeadHashID = 0x42CD1793;
    static constexpr uint32_t kNeckHashID = 0x1A9F50FD;
    static constexpr uint32_t kSpineHashIDs[3] = {0xE446CAC7, 0xE087D770, 0xEDC4F1A9};
    // The bone channel that follows the request's first other object.
    static constexpr uint32_t kFollowHashID = 0x7AF75043;
    // Attribute ids of IK weight and IK contact channels.
    static constexpr uint32_t kIKWeightGUID = 0xE9C7F1AD;
    static constexpr uint32_t kIKContactGUID = 0xE9C7F1A6;
    static constexpr uint32_t kBoneTranslationGUID = 0xFB5B3383;
    static constexpr uint32_t kBoneOrientationGUID = 0x9B5B3506;
    // The anim type whose root channels stay on the root bones.
    static constexpr uint32_t kRootOnBoneAnimType = 5;

    cActiveAnimSkeletal();
    cActiveAnimSkeletal(const cActiveAnimSkeletal&) = delete;
    cActiveAnimSkeletal& operator=(const cActiveAnimSkeletal&) = delete;

    // cIActiveAnimSkeletal::kIID, then the base ids.
    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cActiveAnim::AddRef(); }
    uint32_t Release() override { return cActiveAnim::Release(); }
    // Advances the request; the outlets read its time and weight.
    void AnimUpdate(int32_t ticks) override;
    // Builds the network of the request's skeletal targets; nothing without a resource or targets.
    void InitChannelNetwork() override;

    // Builds the uber channel (or, for a root channel while the object transform is active, the two uber
    // channels) of one shared channel. `secondary`, `weight1` and `weight2` may be null; `ikNode` and
    // `ikBoneData` too. A channel whose bone the skeleton lacks, or whose outlet or uber channel cannot be
    // made, is skipped.
    virtual void SetupChannel(nVXSceneGraph::cITransformNode* object, cIChoreoQueue* queue,
                              cIChoreoRequestAnim* request, cIAnimResource* resource, cIAnimTarget* target,
                              cISharedChannel* channel, cISharedChannel* secondary, cISharedChannel* weight1,
                              cISharedChannel* weight2, bool mirrored, bool ik,
                              nVXSceneGraph::cICompositionTreeNode* ikNode,
                              nVXSceneGraph::cIBoneDataExtension* ikBoneData, bool ikObject,
                              bool otherObject);

    // Whether the channel's type is the quaternion type, or the one-float type (the same object, or one
    // with the same component count and strategy).
    static bool IsRotationChannel(const cISharedChannel* channel);
    static bool IsOneFloatChannel(const cISharedChannel* channel);

protected:
    ~cActiveAnimSkeletal() override;

private:
    void SetupIKChains(nVXSceneGraph::cITransformNode* object, cIChoreoQueue* queue,
                       cIChoreoRequestAnim* request, cIAnimResource* resource, cIAnimTarget* target,
                       bool mirrored);

    // Only for sampling static channels during the set-up.
    cKJAutoRefCount<cIChannelData> mRotationScratch;
    cKJAutoRefCount<cIChannelData> mTranslationScratch;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecActiveAnimSkeletal();
uint32_t VXCOM_nVXSceneDBAnim_cActiveAnimSkeletalCLSID();
