#pragma once

#include <cstdint>

#include "numerics/VXNumericsForward.h"
#include "scenegraph/core/VXSGExtension.h"

namespace nVXCompGeom {
class cOrthogonalTransform;
}

namespace nVXSceneGraph {
class cIBoneDataExtension;
class cITransformNode;
}

namespace nVXSceneDBAnim {

class cIAnimManager;
class cIChannelFunction;
class cIChannelUberOutlet;
class cIChoreoHandler;
class cIChoreoRequest;
class cIEventHandler;

// The choreography queue of one animated object: the node extension "choreo_queue" that takes the
// object's choreography requests, hands them to its handlers, updates handlers, requests, channel
// functions and outlets each tick, and keeps the object's bone map, morph values and object transform.
// The runtime's queue class implements it; operations are in slot order after those of cIExtension.
//
// Indexes must be below the matching count; the IndexOf operations search from the front and give −1 for
// a missing item. Element getters add no reference; adders take one, removers release it. Ticks are
// signed 32-bit; a pass is 0 (the first of a frame) or 1 (the second).
class cIChoreoQueue : public virtual nVXSceneGraph::cIExtension {
public:
    static constexpr uint32_t kIID = 0x1AFF3BD4;
    // The class id of the runtime's queue class.
    static constexpr uint32_t kCLSID = 0xDAFF3BDA;

    // Drops requests and outlets, morph values, bone map and root bones; with `removeEverything` also the
    // event handlers and choreography handlers. Channel functions stay.
    virtual void Shutdown(bool removeEverything) = 0;
    // The per-tick update of one pass (`unused` is ignored).
    virtual void AnimUpdate(int32_t ticks, uint32_t pass, bool updateOutlets, bool removeExpiredRequests,
                            uint32_t unused) = 0;
    // Shifts the ticks of every request, handler and channel function.
    virtual void TimeAdjustment(int32_t deltaTicks) = 0;
    // Borrowed; null for none.
    virtual void SetAnimManager(cIAnimManager* manager) = 0;
    virtual cIEventHandler* EventHandler(uint32_t index) = 0;
    virtual void AddEventHandler(cIEventHandler* handler) = 0;
    virtual void RemoveEventHandler(uint32_t index) = 0;
    virtual cIChoreoRequest* ChoreoRequest(uint32_t index) = 0;
    // Appends the request and hands it to every handler.
    virtual void AddChoreoRequest(cIChoreoRequest* request) = 0;
    virtual void RemoveAllChoreoRequests() = 0;
    virtual void RemoveMarkedChoreoRequests() = 0;
    virtual void MarkExpiredRequestsForRemoval() = 0;
    virtual cIChoreoHandler* ChoreoHandler(uint32_t index) = 0;
    // Keeps the handlers sorted by update order, equal orders in the order added.
    virtual void AddChoreoHandler(cIChoreoHandler* handler) = 0;
    virtual void RemoveChoreoHandler(uint32_t index) = 0;
    virtual cIChannelFunction* ChannelFunction(uint32_t index) = 0;
    virtual void AddChannelFunction(cIChannelFunction* function) = 0;
    virtual void RemoveChannelFunction(uint32_t index) = 0;
    virtual cIChannelUberOutlet* ChannelOutlet(uint32_t index) = 0;
    // Keeps the outlets sorted by update order, equal orders in the order added.
    virtual void AddChannelOutlet(cIChannelUberOutlet* outlet) = 0;
    virtual void RemoveChannelOutlet(uint32_t index) = 0;
    // With `detachFromNodes` each outlet also leaves its node.
    virtual void RemoveAllChannelOutlets(bool detachFromNodes) = 0;
    // The second pass holds no reference and takes the same outlet more than once.
    virtual void AddToSecondPass(cIChannelUberOutlet* outlet) = 0;
    // Removes the last entry equal to the outlet, if any.
    virtual void RemoveFromSecondPass(cIChannelUberOutlet* outlet) = 0;
    virtual void SetMaskBitPosition(int32_t position) = 0;
    virtual void SetStretchFactor(float factor) = 0;
    virtual void SetMorphValue(const char* name, float value, bool applyToIKTargetBones) = 0;
    virtual void RemoveMorphValue(const char* name) = 0;
    virtual void RemoveAllMorphValues() = 0;
    virtual void InitObjectTransformFromSkeleton() = 0;
    virtual void InitObjectTransform(const nVXCompGeom::cOrthogonalTransform& objectTransform,
                                     const nVXCompGeom::cOrthogonalTransform& globalTransform) = 0;
    virtual void UpdateObjectTransform(const nVXCompGeom::cOrthogonalTransform& transform) = 0;
    // Adds or removes the text billboard that shows the playing animations.
    virtual void SetAnimDisplayBillboardStatus(bool status) = 0;
    // Adds every bone below the owner node (and the node itself with `includeOwnNode`) to the bone map.
    virtual void InitBoneMap(bool includeOwnNode) = 0;
    virtual void ClearBoneMap() = 0;
    // Bone-map walk in the map's own order: the entry's node and, through `boneData`, its bone data
    // (both null at the end).
    virtual nVXSceneGraph::cITransformNode* BeginInBoneMap(nVXSceneGraph::cIBoneDataExtension** boneData) = 0;
    virtual nVXSceneGraph::cITransformNode* NextInBoneMap(nVXSceneGraph::cIBoneDataExtension** boneData) = 0;
    // Null when no bone has the hash id.
    virtual nVXSceneGraph::cITransformNode* BoneByHashID(uint32_t hashID) = 0;
    virtual nVXSceneGraph::cITransformNode* BoneByHashID(uint32_t hashID,
                                                         nVXSceneGraph::cIBoneDataExtension** boneData) = 0;
    virtual nVXSceneGraph::cITransformNode* MorphBone(uint32_t index) = 0;
    virtual cIAnimManager* AnimManager() const = 0;
    virtual const cIEventHandler* EventHandler(uint32_t index) const = 0;
    virtual int32_t IndexOfEventHandler(const cIEventHandler* handler) const = 0;
    virtual uint32_t NumEventHandlers() const = 0;
    virtual const cIChoreoRequest* ChoreoRequest(uint32_t index) const = 0;
    virtual int32_t IndexOfChoreoRequest(const cIChoreoRequest* request) const = 0;
    virtual uint32_t NumChoreoRequests() const = 0;
    virtual const cIChoreoHandler* ChoreoHandler(uint32_t index) const = 0;
    // Asks the handlers from `startIndex` on for `iid`; true at the first that answers (`out` then holds a
    // reference).
    virtual bool QIChoreoHandler(uint32_t iid, void** out, uint32_t startIndex) const = 0;
    virtual int32_t IndexOfChoreoHandler(const cIChoreoHandler* handler) const = 0;
    virtual uint32_t NumChoreoHandlers() const = 0;
    virtual const cIChannelFunction* ChannelFunction(uint32_t index) const = 0;
    virtual int32_t IndexOfChannelFunction(const cIChannelFunction* function) const = 0;
    virtual uint32_t NumChannelFunctions() const = 0;
    virtual const cIChannelUberOutlet* ChannelOutlet(uint32_t index) const = 0;
    virtual int32_t IndexOfChannelOutlet(const cIChannelUberOutlet* outlet) const = 0;
    virtual uint32_t NumChannelOutlets() const = 0;
    // −1 on a new queue.
    virtual int32_t MaskBitPosition() const = 0;
    // 1.0 on a new queue.
    virtual float StretchFactor() const = 0;
    // False when there is no value of that name.
    virtual bool MorphValue(const char* name, float* value) const = 0;
    virtual uint32_t NumMorphValues() const = 0;
    virtual uint32_t NumMorphBones() const = 0;
    virtual const nVXCompGeom::cOrthogonalTransform& ObjectTransform() const = 0;
    virtual const nVXCompGeom::cOrthogonalTransform& GlobalTransform() const = 0;
    // True while a root translation bone is set.
    virtual bool IsObjectTransformActive() const = 0;
    virtual nVXSceneGraph::cITransformNode* RootTransBone() const = 0;
    virtual nVXSceneGraph::cITransformNode* RootRotBone() const = 0;
    virtual const nVXCompGeom::cOrthogonalTransform& NeutralHeadTransform() const = 0;
    // Index 0 to 3: Euler angles.
    virtual const nVXNumerics::cVector3f& NeutralSpineIKRotation(uint32_t index) const = 0;
    virtual bool AnimDisplayBillboardStatus() const = 0;
    virtual const nVXSceneGraph::cITransformNode* BoneByHashID(uint32_t hashID) const = 0;
    virtual const nVXSceneGraph::cITransformNode* BoneByHashID(
        uint32_t hashID, const nVXSceneGraph::cIBoneDataExtension** boneData) const = 0;
    virtual uint32_t NumBones() const = 0;
    virtual bool IsBoneMapEmpty() const = 0;

protected:
    ~cIChoreoQueue() = default;
};

} // namespace nVXSceneDBAnim
