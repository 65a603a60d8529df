#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "anim/resources/VXAnimServices.h"
#include "anim/resources/VXChannelFunction.h"
#include "anim/resources/VXChoreoQueue.h"
#include "framework/KJAutoRefCount.h"
#include "numerics/VXCompGeomTransform.h"
#include "numerics/VXVector.h"
#include "scenegraph/core/VXSGBoneDataExtension.h"
#include "scenegraph/core/VXSGExtension.h"
#include "scenegraph/core/VXSGTransformNode.h"

namespace nVXSceneGraph {
class cIDataListItem;
}

namespace nVXSceneDBAnim {

// The choreography queue of one animated object: the extension "choreo_queue" on
// the object's node. It takes requests and hands them to its handlers, ticks handlers, requests, channel
// functions and outlets once or twice a frame for its animation manager, and keeps the object's bone map,
// neutral pose, root bones and morph values. Persisted as its type information ("cChoreoQueue" v1) only.
//
// Element getters answer null and removers do nothing for an index out of range. At most kMaxHandlerSweeps
// handler sweeps run per update, so a handler that adds a request on every sweep cannot hang the frame.
// Destruction clears the queue pointer of every request, handler and outlet still held.
class cChoreoQueue final : public nVXSceneGraph::cExtension, public virtual cIChoreoQueue {
public:
    static constexpr uint32_t kCLSID = 0xDAFF3BDA;
    static constexpr uint32_t kVersion = 1;
    static constexpr uint32_t kMaxHandlerSweeps = 16;
    static constexpr const char* kBillboardName = "AnimBillboard";

    // Hash ids of the fixed bones.
    static constexpr uint32_t kRootTransHashID = 0xE6E97A71;
    static constexpr uint32_t kHeadHashID = 0x42CD1793;
    static constexpr uint32_t kSpine0HashID = 0xE446CAC7;
    static constexpr uint32_t kSpine1HashID = 0xE087D770;
    static constexpr uint32_t kSpine2HashID = 0xEDC4F1A9;
    static constexpr uint32_t kNeckHashID = 0x1A9F50FD;

    // One bone of the map: its node, then its bone data (may be null); released in the reverse order.
    struct tBoneData {
        cKJAutoRefCount<nVXSceneGraph::cITransformNode> mNode;
        cKJAutoRefCount<nVXSceneGraph::cIBoneDataExtension> mBoneData;
    };

    cChoreoQueue();
    cChoreoQueue(const cChoreoQueue&) = delete;
    cChoreoQueue& operator=(const cChoreoQueue&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return cExtension::AddRef(); }
    uint32_t Release() override { return cExtension::Release(); }
    // Null: a queue is never cloned.
    nVXSceneGraph::cIExtension* Clone() const override { return nullptr; }
    bool Supports(uint32_t iid) const override;
    const char* ExtensionName() const override { return "choreo_queue"; }
    // No fields: nothing is read or written beyond the type information.
    bool ReadFrom(cIVXPersistReader* reader) override;
    cVXPersistTypeInfo TypeInfo() const override;
    bool WriteTo(cIVXPersistWriter* writer) const override;

    void Shutdown(bool removeEverything) override;
    void AnimUpdate(int32_t ticks, uint32_t pass, bool updateOutlets, bool removeExpiredRequests,
                    uint32_t unused) override;
    void TimeAdjustment(int32_t deltaTicks) override;
    void SetAnimManager(cIAnimManager* manager) override { mAnimManager = manager; }
    cIEventHandler* EventHandler(uint32_t index) override;
    void AddEventHandler(cIEventHandler* handler) override;
    void RemoveEventHandler(uint32_t index) override;
    cIChoreoRequest* ChoreoRequest(uint32_t index) override;
    void AddChoreoRequest(cIChoreoRequest* request) override;
    void RemoveAllChoreoRequests() override;
    void RemoveMarkedChoreoRequests() override;
    void MarkExpiredRequestsForRemoval() override;
    cIChoreoHandler* ChoreoHandler(uint32_t index) override;
    void AddChoreoHandler(cIChoreoHandler* handler) override;
    void RemoveChoreoHandler(uint32_t index) override;
    cIChannelFunction* ChannelFunction(uint32_t index) override;
    void AddChannelFunction(cIChannelFunction* function) override;
    void RemoveChannelFunction(uint32_t index) override;
    cIChannelUberOutlet* ChannelOutlet(uint32_t index) override;
    void AddChannelOutlet(cIChannelUberOutlet* outlet) override;
    void RemoveChannelOutlet(uint32_t index) override;
    void RemoveAllChannelOutlets(bool detachFromNodes) override;
    void AddToSecondPass(cIChannelUberOutlet* outlet) override;
    void RemoveFromSecondPass(cIChannelUberOutlet* outlet) override;
    void SetMaskBitPosition(int32_t position) override { mMaskBitPosition = position; }
    void SetStretchFactor(float factor) override { mStretchFactor = factor; }
    void SetMorphValue(const char* name, float value, bool applyToIKTargetBones) override;
    void RemoveMorphValue(const char* name) override;
    void RemoveAllMorphValues() override;
    void InitObjectTransformFromSkeleton() override;
    void InitObjectTransform(const nVXCompGeom::cOrthogonalTransform& objectTransform,
                             const nVXCompGeom::cOrthogonalTransform& globalTransform) override;
    void UpdateObjectTransform(const nVXCompGeom::cOrthogonalTransform& transform) override;
    void SetAnimDisplayBillboardStatus(bool status) override;
    void InitBoneMap(bool includeOwnNode) override;
    void ClearBoneMap() override;
    nVXSceneGraph::cITransformNode* BeginInBoneMap(nVXSceneGraph::cIBoneDataExtension** boneData) override;
    nVXSceneGraph::cITransformNode* NextInBoneMap(nVXSceneGraph::cIBoneDataExtension** boneData) override;
    nVXSceneGraph::cITransformNode* BoneByHashID(uint32_t hashID) override;
    nVXSceneGraph::cITransformNode* BoneByHashID(uint32_t hashID,
                                                 nVXSceneGraph::cIBoneDataExtension** boneData) override;
    nVXSceneGraph::cITransformNode* MorphBone(uint32_t index) override;
    cIAnimManager* AnimManager() const override { return mAnimManager; }
    const cIEventHandler* EventHandler(uint32_t index) const override;
    int32_t IndexOfEventHandler(const cIEventHandler* handler) const override;
    uint32_t NumEventHandlers() const override { return static_cast<uint32_t>(mEventHandlers.size()); }
    const cIChoreoRequest* ChoreoRequest(uint32_t index) const override;
    int32_t IndexOfChoreoRequest(const cIChoreoRequest* request) const override;
    uint32_t NumChoreoRequests() const override { return static_cast<uint32_t>(mRequests.size()); }
    const cIChoreoHandler* ChoreoHandler(uint32_t index) const override;
    bool QIChoreoHandler(uint32_t iid, void** out, uint32_t startIndex) const override;
    int32_t IndexOfChoreoHandler(const cIChoreoHandler* handler) const override;
    uint32_t NumChoreoHandlers() const override { return static_cast<uint32_t>(mHandlers.size()); }
    const cIChannelFunction* ChannelFunction(uint32_t index) const override;
    int32_t IndexOfChannelFunction(const cIChannelFunction* function) const override;
    uint32_t NumChannelFunctions() const override { return static_cast<uint32_t>(mFunctions.size()); }
    const cIChannelUberOutlet* ChannelOutlet(uint32_t index) const override;
    int32_t IndexOfChannelOutlet(const cIChannelUberOutlet* outlet) const override;
    uint32_t NumChannelOutlets() const override { return static_cast<uint32_t>(mOutlets.size()); }
    int32_t MaskBitPosition() const override { return mMaskBitPosition; }
    float StretchFactor() const override { return mStretchFactor; }
    bool MorphValue(const char* name, float* value) const override;
    uint32_t NumMorphValues() const override;
    uint32_t NumMorphBones() const override { return static_cast<uint32_t>(mMorphBones.size()); }
    const nVXCompGeom::cOrthogonalTransform& ObjectTransform() const override { return mObjectTransform; }
    const nVXCompGeom::cOrthogonalTransform& GlobalTransform() const override { return mGlobalTransform; }
    bool IsObjectTransformActive() const override { return mRootTransBone != nullptr; }
    nVXSceneGraph::cITransformNode* RootTransBone() const override { return mRootTransBone; }
    nVXSceneGraph::cITransformNode* RootRotBone() const override { return mRootRotBone; }
    const nVXCompGeom::cOrthogonalTransform& NeutralHeadTransform() const override { return mNeutralHead; }
    // Index 0 to 3; the last one beyond.
    const nVXNumerics::cVector3f& NeutralSpineIKRotation(uint32_t index) const override;
    bool AnimDisplayBillboardStatus() const override { return mBillboardStatus; }
    const nVXSceneGraph::cITransformNode* BoneByHashID(uint32_t hashID) const override;
    const nVXSceneGraph::cITransformNode*
    BoneByHashID(uint32_t hashID, const nVXSceneGraph::cIBoneDataExtension** boneData) const override;
    uint32_t NumBones() const override { return static_cast<uint32_t>(mBoneMap.size()); }
    bool IsBoneMapEmpty() const override { return mBoneMap.empty(); }

    // Second-pass entries, for tests.
    uint32_t NumSecondPassOutlets() const { return static_cast<uint32_t>(mSecondPass.size()); }
    cIChannelUberOutlet* SecondPassOutlet(uint32_t index) const;

protected:
    ~cChoreoQueue() override;

private:
    // One slot of the flat look-up table: a hash id, its node and its map entry (all null when empty).
    struct tLookupSlot {
        uint32_t mKey = 0;
        nVXSceneGraph::cITransformNode* mNode = nullptr;
        const tBoneData* mEntry = nullptr;
    };

    // The owner as a transform node, borrowed; null when it is none.
    nVXSceneGraph::cITransformNode* OwnerTransformNode();
    nVXSceneGraph::cICompositionTreeNode* OwnerCompositionNode();
    // The request's root delta transforms from the owner's global transform G and the root translation
    // bone's local transform T.
    void SetRequestDeltaTransforms(cIChoreoRequest* request, const nVXCompGeom::cOrthogonalTransform& g,
                                   const nVXCompGeom::cOrthogonalTransform& t);
    // HandleChoreoRequest(false) on every handler, then the request leaves this queue.
    void ReleaseRequest(cIChoreoRequest* request);
    // The flat look-up table beside the map: rebuilt whenever the map changes.
    void RebuildBoneLookup();
    // The slot of the hash id, or an empty one (null node and entry).
    const tLookupSlot& FindBone(uint32_t hashID) const {
        for (uint32_t slot = hashID & mLookupMask;; slot = (slot + 1) & mLookupMask) {
            const tLookupSlot& at = mLookup[slot];
            if (at.mKey == hashID || at.mNode == nullptr) {
                return at.mNode != nullptr ? at : kEmptySlot;
            }
        }
    }
    static const tLookupSlot kEmptySlot;

    cIAnimManager* mAnimManager = nullptr;
    int32_t mMaskBitPosition = -1;
    float mStretchFactor = 1.0f;
    cKJAutoRefCount<nVXSceneGraph::cIDataListItem> mMorphValues;
    std::vector<cKJAutoRefCount<cIEventHandler>> mEventHandlers;
    std::vector<cKJAutoRefCount<cIChoreoRequest>> mRequests;
    std::vector<cKJAutoRefCount<cIChoreoHandler>> mHandlers;
    std::vector<cKJAutoRefCount<cIChannelFunction>> mFunctions;
    std::vector<cKJAutoRefCount<cIChannelUberOutlet>> mOutlets;
    std::vector<cIChannelUberOutlet*> mSecondPass;
    bool mBillboardStatus = false;

    nVXCompGeom::cOrthogonalTransform mObjectTransform;
    nVXCompGeom::cOrthogonalTransform mGlobalTransform;
    cKJAutoRefCount<nVXSceneGraph::cITransformNode> mRootTransBone;
    cKJAutoRefCount<nVXSceneGraph::cITransformNode> mRootRotBone;
    nVXCompGeom::cOrthogonalTransform mNeutralHead;
    nVXNumerics::cVector3f mNeutralSpine[4];
    std::unordered_map<uint32_t, tBoneData> mBoneMap;
    std::vector<cKJAutoRefCount<nVXSceneGraph::cITransformNode>> mMorphBones;
    std::unordered_map<uint32_t, tBoneData>::iterator mBoneMapIterator;
    // Open addressing over the map's entries (power-of-two size, linear probing, an empty slot has no
    // entry): the hash ids are CRCs, so their low bits index directly.
    std::vector<tLookupSlot> mLookup;
    uint32_t mLookupMask = 0;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChoreoQueue();
uint32_t VXCOM_nVXSceneDBAnim_cChoreoQueueCLSID();
