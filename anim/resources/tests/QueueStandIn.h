/*
 * Gives tests a concrete choreography queue without behaviour. Operations that change something do
 * nothing, and queries take their answer from StandInDefault by return type, so pointers are null,
 * counts are 0 and flags are false. The operations do not feed each other: what is added or set
 * through the interface cannot be read back from it. A test sets the two public fields directly,
 * or derives a class and overrides the operations that have to work together, such as adding,
 * counting and looking up channel functions.
 */
#pragma once

#include "anim/resources/VXChoreoQueue.h"
#include "anim/resources/tests/StandInDefault.h"
#include "numerics/VXCompGeomTransform.h"
#include "scenegraph/core/VXSGExtension.h"

// A choreography queue stand-in that answers every operation with an empty value, apart from the stretch
// factor and the object transform the tests set; the tests' own queues derive from it and answer the few
// operations they need.
namespace nVXAnimTest {

using namespace nVXSceneDBAnim;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

class cQueueStandIn : public nVXSceneGraph::cExtension, public virtual cIChoreoQueue {
public:
    nVXSceneGraph::cIExtension* Clone() const override { return nullptr; }
    const char* ExtensionName() const override { return "choreo_queue"; }
    float StretchFactor() const override { return stretchFactor; }
    // Hands out the field itself, so a later change to `objectTransform` shows through a reference
    // taken earlier, and the reference is good while the queue lives.
    const nVXCompGeom::cOrthogonalTransform& ObjectTransform() const override { return objectTransform; }
    void Shutdown(bool removeEverything) override { return StandInDefault<void>(); }
    // No time passes in the queue: requests, handlers and outlets are not updated, so a test
    // drives the objects it examines itself.
    void AnimUpdate(int32_t ticks, uint32_t pass, bool updateOutlets, bool removeExpiredRequests,
                    uint32_t unused) override {
        return StandInDefault<void>();
    }
    void TimeAdjustment(int32_t deltaTicks) override { return StandInDefault<void>(); }
    void SetAnimManager(cIAnimManager* manager) override { return StandInDefault<void>(); }
    cIEventHandler* EventHandler(uint32_t index) override { return StandInDefault<cIEventHandler*>(); }
    void AddEventHandler(cIEventHandler* handler) override { return StandInDefault<void>(); }
    void RemoveEventHandler(uint32_t index) override { return StandInDefault<void>(); }
    cIChoreoRequest* ChoreoRequest(uint32_t index) override { return StandInDefault<cIChoreoRequest*>(); }
    void AddChoreoRequest(cIChoreoRequest* request) override { return StandInDefault<void>(); }
    void RemoveAllChoreoRequests() override { return StandInDefault<void>(); }
    void RemoveMarkedChoreoRequests() override { return StandInDefault<void>(); }
    void MarkExpiredRequestsForRemoval() override { return StandInDefault<void>(); }
    cIChoreoHandler* ChoreoHandler(uint32_t index) override { return StandInDefault<cIChoreoHandler*>(); }
    void AddChoreoHandler(cIChoreoHandler* handler) override { return StandInDefault<void>(); }
    void RemoveChoreoHandler(uint32_t index) override { return StandInDefault<void>(); }
    cIChannelFunction* ChannelFunction(uint32_t index) override {
        return StandInDefault<cIChannelFunction*>();
    }
    // Neither stores the pointer nor takes a reference, so the caller's own reference has to keep
    // the function alive. HairQueue overrides this together with the lookup, the count and the
    // removal.
    void AddChannelFunction(cIChannelFunction* function) override { return StandInDefault<void>(); }
    void RemoveChannelFunction(uint32_t index) override { return StandInDefault<void>(); }
    cIChannelUberOutlet* ChannelOutlet(uint32_t index) override {
        return StandInDefault<cIChannelUberOutlet*>();
    }
    void AddChannelOutlet(cIChannelUberOutlet* outlet) override { return StandInDefault<void>(); }
    void RemoveChannelOutlet(uint32_t index) override { return StandInDefault<void>(); }
    void RemoveAllChannelOutlets(bool detachFromNodes) override { return StandInDefault<void>(); }
    void AddToSecondPass(cIChannelUberOutlet* outlet) override { return StandInDefault<void>(); }
    void RemoveFromSecondPass(cIChannelUberOutlet* outlet) override { return StandInDefault<void>(); }
    void SetMaskBitPosition(int32_t position) override { return StandInDefault<void>(); }
    // Leaves the field `stretchFactor` alone, so StretchFactor() still gives the old value after
    // this call; a test assigns the field instead.
    void SetStretchFactor(float factor) override { return StandInDefault<void>(); }
    void SetMorphValue(const char* name, float value, bool applyToIKTargetBones) override {
        return StandInDefault<void>();
    }
    void RemoveMorphValue(const char* name) override { return StandInDefault<void>(); }
    void RemoveAllMorphValues() override { return StandInDefault<void>(); }
    void InitObjectTransformFromSkeleton() override { return StandInDefault<void>(); }
    // The parameter `objectTransform` hides the field of the same name in here; the field keeps
    // its value.
    void InitObjectTransform(const nVXCompGeom::cOrthogonalTransform& objectTransform,
                             const nVXCompGeom::cOrthogonalTransform& globalTransform) override {
        return StandInDefault<void>();
    }
    void UpdateObjectTransform(const nVXCompGeom::cOrthogonalTransform& transform) override {
        return StandInDefault<void>();
    }
    void SetAnimDisplayBillboardStatus(bool status) override { return StandInDefault<void>(); }
    void InitBoneMap(bool includeOwnNode) override { return StandInDefault<void>(); }
    void ClearBoneMap() override { return StandInDefault<void>(); }
    // Null at the first step ends a walk over the bones before it starts. `boneData` is not
    // written, so a caller cannot count on a value there.
    nVXSceneGraph::cITransformNode* BeginInBoneMap(nVXSceneGraph::cIBoneDataExtension** boneData) override {
        return StandInDefault<nVXSceneGraph::cITransformNode*>();
    }
    nVXSceneGraph::cITransformNode* NextInBoneMap(nVXSceneGraph::cIBoneDataExtension** boneData) override {
        return StandInDefault<nVXSceneGraph::cITransformNode*>();
    }
    nVXSceneGraph::cITransformNode* BoneByHashID(uint32_t hashID) override {
        return StandInDefault<nVXSceneGraph::cITransformNode*>();
    }
    nVXSceneGraph::cITransformNode* BoneByHashID(uint32_t hashID,
                                                 nVXSceneGraph::cIBoneDataExtension** boneData) override {
        return StandInDefault<nVXSceneGraph::cITransformNode*>();
    }
    nVXSceneGraph::cITransformNode* MorphBone(uint32_t index) override {
        return StandInDefault<nVXSceneGraph::cITransformNode*>();
    }
    cIAnimManager* AnimManager() const override { return StandInDefault<cIAnimManager*>(); }
    const cIEventHandler* EventHandler(uint32_t index) const override {
        return StandInDefault<const cIEventHandler*>();
    }
    // The empty int32_t is 0, not -1, so a handler that was never added looks as if it stood at
    // index 0. A test that needs a "not found" answer overrides the lookup, as HairQueue does for
    // channel functions. The other IndexOf operations here answer in the same way.
    int32_t IndexOfEventHandler(const cIEventHandler* handler) const override {
        return StandInDefault<int32_t>();
    }
    uint32_t NumEventHandlers() const override { return StandInDefault<uint32_t>(); }
    const cIChoreoRequest* ChoreoRequest(uint32_t index) const override {
        return StandInDefault<const cIChoreoRequest*>();
    }
    int32_t IndexOfChoreoRequest(const cIChoreoRequest* request) const override {
        return StandInDefault<int32_t>();
    }
    uint32_t NumChoreoRequests() const override { return StandInDefault<uint32_t>(); }
    const cIChoreoHandler* ChoreoHandler(uint32_t index) const override {
        return StandInDefault<const cIChoreoHandler*>();
    }
    // Answers false and leaves `*out` as the caller had it, so the result has to be checked before
    // `out` is used.
    bool QIChoreoHandler(uint32_t iid, void** out, uint32_t startIndex) const override {
        return StandInDefault<bool>();
    }
    int32_t IndexOfChoreoHandler(const cIChoreoHandler* handler) const override {
        return StandInDefault<int32_t>();
    }
    uint32_t NumChoreoHandlers() const override { return StandInDefault<uint32_t>(); }
    const cIChannelFunction* ChannelFunction(uint32_t index) const override {
        return StandInDefault<const cIChannelFunction*>();
    }
    int32_t IndexOfChannelFunction(const cIChannelFunction* function) const override {
        return StandInDefault<int32_t>();
    }
    uint32_t NumChannelFunctions() const override { return StandInDefault<uint32_t>(); }
    const cIChannelUberOutlet* ChannelOutlet(uint32_t index) const override {
        return StandInDefault<const cIChannelUberOutlet*>();
    }
    int32_t IndexOfChannelOutlet(const cIChannelUberOutlet* outlet) const override {
        return StandInDefault<int32_t>();
    }
    uint32_t NumChannelOutlets() const override { return StandInDefault<uint32_t>(); }
    int32_t MaskBitPosition() const override { return StandInDefault<int32_t>(); }
    // With false as the answer `*value` stays untouched, even for a name just passed to
    // SetMorphValue.
    bool MorphValue(const char* name, float* value) const override { return StandInDefault<bool>(); }
    uint32_t NumMorphValues() const override { return StandInDefault<uint32_t>(); }
    uint32_t NumMorphBones() const override { return StandInDefault<uint32_t>(); }
    // StandInDefault keeps one static object per return type, so this is the same object that
    // NeutralHeadTransform() returns, on every queue. It stays valid for the whole program, but
    // its address tells nothing about which queue or operation it came from.
    const nVXCompGeom::cOrthogonalTransform& GlobalTransform() const override {
        return StandInDefault<const nVXCompGeom::cOrthogonalTransform&>();
    }
    bool IsObjectTransformActive() const override { return StandInDefault<bool>(); }
    nVXSceneGraph::cITransformNode* RootTransBone() const override {
        return StandInDefault<nVXSceneGraph::cITransformNode*>();
    }
    nVXSceneGraph::cITransformNode* RootRotBone() const override {
        return StandInDefault<nVXSceneGraph::cITransformNode*>();
    }
    const nVXCompGeom::cOrthogonalTransform& NeutralHeadTransform() const override {
        return StandInDefault<const nVXCompGeom::cOrthogonalTransform&>();
    }
    // The index is ignored: each one yields the same shared vector.
    const nVXNumerics::cVector3f& NeutralSpineIKRotation(uint32_t index) const override {
        return StandInDefault<const nVXNumerics::cVector3f&>();
    }
    bool AnimDisplayBillboardStatus() const override { return StandInDefault<bool>(); }
    const nVXSceneGraph::cITransformNode* BoneByHashID(uint32_t hashID) const override {
        return StandInDefault<const nVXSceneGraph::cITransformNode*>();
    }
    const nVXSceneGraph::cITransformNode*
    BoneByHashID(uint32_t hashID, const nVXSceneGraph::cIBoneDataExtension** boneData) const override {
        return StandInDefault<const nVXSceneGraph::cITransformNode*>();
    }
    uint32_t NumBones() const override { return StandInDefault<uint32_t>(); }
    // Answers false although NumBones() answers 0. Empty answers follow the return type and do not
    // describe one consistent state, so code that branches on this takes the path for a filled map
    // and then finds no bones.
    bool IsBoneMapEmpty() const override { return StandInDefault<bool>(); }

    // Starts at 1, where the empty answer for a float would be 0.
    float stretchFactor = 1.0f;
    nVXCompGeom::cOrthogonalTransform objectTransform;
};

#pragma GCC diagnostic pop

} // namespace nVXAnimTest
