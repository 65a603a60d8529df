#pragma once

#include <cstdint>
#include <vector>

#include "anim/resources/VXChannelUber.h"
#include "framework/VXUnknown.h"
#include "scenegraph/core/VXSGExtension.h"
#include "text/KJString.h"

namespace nVXSceneGraph {
class cICompositionTreeNode;
class cITransformNode;
}

// The uber-channel outlet: the node extension that collects the uber channels of every running animation
// driving one node, blends the base channels by priority level and weight, applies the delta channels and
// an IK solution, and gives the one value the node is written with.
namespace nVXSceneDBAnim {

class cIChoreoQueue;

// Priority levels run from 0 to 8, 8 the highest. Indexes must be below the matching count; the IndexOf
// operations give −1 for a channel without a record. Getters add no reference. Operations are in slot
// order after those of cIVXUnknown.
class cIChannelUberOutlet : public cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0x0BB901DB;
    static constexpr uint32_t kNumLevels = 9;

    virtual nVXSceneGraph::cIExtension* AsIExtension() = 0;
    // Blends and writes the node.
    virtual void AnimUpdate(int32_t ticks) = 0;
    // Borrowed.
    virtual void SetChoreoQueue(cIChoreoQueue* queue) = 0;
    // The number of parent steps from the node up to the root node (or to the top of its tree).
    virtual void SetUpdateOrder(const nVXSceneGraph::cICompositionTreeNode* node,
                                const nVXSceneGraph::cICompositionTreeNode* root) = 0;
    // Copied.
    virtual void SetBoneName(const char* name) = 0;
    // Computes the base records' weights, the per-level sums and factors and the total weight.
    virtual void PrepareForBaseChannelBlender(int32_t ticks) = 0;
    // The same with base record 0 as the IK input, whose per-level share comes from the stage-1 lists.
    virtual void PrepareForBaseChannelBlenderWithIK(int32_t ticks) = 0;
    virtual cChannelUber* BaseChannel(uint32_t index) = 0;
    // Sorted by priority, highest first, the newest of equal priority first; makes this the channel's
    // outlet. Priorities above 8 count as 8. An input type of kInputChannelIK makes the record the IK
    // input, which stays record 0 while it is there.
    virtual void AddBaseChannel(cChannelUber* channel, uint32_t priority, tInputChannelType type) = 0;
    // Clears the level of the record and the channel's outlet; removing record 0 drops the IK input.
    virtual void RemoveBaseChannel(uint32_t index) = 0;
    // Sorted by order, highest first, the newest of equal order first.
    virtual void AddDeltaChannel(cChannelUber* channel, uint32_t order) = 0;
    virtual void RemoveDeltaChannel(uint32_t index) = 0;
    // True: deltas act before the base blend; false: after it.
    virtual void SetDeltaBaseOrder(bool deltasFirst) = 0;
    // Nine floats owned by the provider, or null.
    virtual void SetStage1BaseWeightList1(const float* list) = 0;
    virtual void SetStage1BaseWeightList2(const float* list) = 0;
    virtual const nVXSceneGraph::cIExtension* AsIExtension() const = 0;
    virtual cIChoreoQueue* ChoreoQueue() const = 0;
    virtual int32_t UpdateOrder() const = 0;
    virtual const char* BoneName() const = 0;
    virtual int32_t IndexOfBaseChannel(const cChannelUber* channel) const = 0;
    virtual uint32_t NumBaseChannels() const = 0;
    virtual int32_t IndexOfDeltaChannel(const cChannelUber* channel) const = 0;
    virtual uint32_t NumDeltaChannels() const = 0;
    virtual bool UseDeltaBaseOrder() const = 0;
    virtual float TotalBaseWeight() const = 0;
    // Per level, the weights summed in the last preparation (nine floats).
    virtual const float* BaseWeightList() const = 0;

protected:
    ~cIChannelUberOutlet() = default;
};

// The common outlet: records, preparations and blends. A contribution counts only above kThreshold. The
// typed outlets supply AnimUpdate, Clone and ChannelData. Not persisted: ReadFrom and WriteTo transfer
// nothing. Reference counting is the extension's.
class cChannelUberOutlet : public virtual cIChannelUberOutlet, public nVXSceneGraph::cExtension {
public:
    static constexpr uint32_t kTypeID = 0x0BB901DF;
    // The float 0x3A449BA6.
    static constexpr float kThreshold = 0.00075f;

    using tChannelUberInfo = cChannelUberInfo;

    cChannelUberOutlet(const cChannelUberOutlet&) = delete;
    cChannelUberOutlet& operator=(const cChannelUberOutlet&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cExtension::AddRef(); }
    uint32_t Release() override { return cExtension::Release(); }
    // Also keeps the owner as a transform node, when it is one.
    void SetExtensionOwner(nVXSceneGraph::cIObjectGraphNode* owner) override;
    bool Supports(uint32_t iid) const override;
    const char* ExtensionName() const override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool ReadFrom(cIVXPersistReader* reader) override;
    bool WriteTo(cIVXPersistWriter* writer) const override;

    nVXSceneGraph::cIExtension* AsIExtension() override { return this; }
    void SetChoreoQueue(cIChoreoQueue* queue) override { mChoreoQueue = queue; }
    void SetUpdateOrder(const nVXSceneGraph::cICompositionTreeNode* node,
                        const nVXSceneGraph::cICompositionTreeNode* root) override;
    void SetBoneName(const char* name) override { mBoneName.FromChar(name == nullptr ? "" : name); }
    void PrepareForBaseChannelBlender(int32_t ticks) override;
    void PrepareForBaseChannelBlenderWithIK(int32_t ticks) override;
    cChannelUber* BaseChannel(uint32_t index) override { return mBaseChannels[index].mChannel; }
    void AddBaseChannel(cChannelUber* channel, uint32_t priority, tInputChannelType type) override;
    void RemoveBaseChannel(uint32_t index) override;
    void AddDeltaChannel(cChannelUber* channel, uint32_t order) override;
    void RemoveDeltaChannel(uint32_t index) override;
    void SetDeltaBaseOrder(bool deltasFirst) override { mDeltaBaseOrder = deltasFirst; }
    void SetStage1BaseWeightList1(const float* list) override { mStage1BaseWeightList1 = list; }
    void SetStage1BaseWeightList2(const float* list) override { mStage1BaseWeightList2 = list; }
    const nVXSceneGraph::cIExtension* AsIExtension() const override { return this; }
    cIChoreoQueue* ChoreoQueue() const override { return mChoreoQueue; }
    int32_t UpdateOrder() const override { return mUpdateOrder; }
    const char* BoneName() const override { return mBoneName.ToChar(); }
    int32_t IndexOfBaseChannel(const cChannelUber* channel) const override;
    uint32_t NumBaseChannels() const override { return static_cast<uint32_t>(mBaseChannels.size()); }
    int32_t IndexOfDeltaChannel(const cChannelUber* channel) const override;
    uint32_t NumDeltaChannels() const override { return static_cast<uint32_t>(mDeltaChannels.size()); }
    bool UseDeltaBaseOrder() const override { return mDeltaBaseOrder; }
    float TotalBaseWeight() const override { return mTotalBaseWeight; }
    const float* BaseWeightList() const override { return mBaseWeightList; }

    // The factor of each level after the last preparation, and the IK input's weight.
    const float* LevelFactors() const { return mLevelFactors; }
    float IKWeight() const { return mIKWeight; }
    bool HasIKInput() const { return mHasIKInput; }

protected:
    cChannelUberOutlet();
    ~cChannelUberOutlet() override;

    // The translation or attribute blend of `count` floats read from each record's translation (or its
    // cached values); false when there is no value.
    bool BlendValues(int32_t ticks, float* out, uint32_t count, bool translation);
    // The rotation blend with deltas and the IK input.
    bool BlendRotation(int32_t ticks, nVXNumerics::cQuaternionf* out, bool applyDeltaDataToIK);

    // Borrowed: the owner, while it is a transform node.
    nVXSceneGraph::cITransformNode* mTransformNode = nullptr;

private:
    void ZeroLevelsBelow(uint32_t level);

    cIChoreoQueue* mChoreoQueue = nullptr;
    int32_t mUpdateOrder = 0;
    cKJString mBoneName;
    const float* mStage1BaseWeightList1 = nullptr;
    const float* mStage1BaseWeightList2 = nullptr;
    std::vector<tChannelUberInfo> mBaseChannels;
    float mBaseWeightList[kNumLevels] = {};
    float mLevelFactors[kNumLevels] = {};
    float mTotalBaseWeight = 0.0f;
    float mIKWeight = 0.0f;
    int32_t mActiveLevels[kNumLevels] = {};
    uint32_t mNumActiveLevels = 0;
    std::vector<tChannelUberInfo> mDeltaChannels;
    bool mDeltaBaseOrder = true;
    bool mHasIKInput = false;
};

} // namespace nVXSceneDBAnim
