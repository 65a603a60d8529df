/*
 * Lets an uber channel run without a real request, animation or queue behind it. A test fills the
 * public fields and links the objects: the animation's `request` leads to the request, whose
 * `queue` leads to the queue. Code under test can follow that path and read weights, headings and
 * transforms on the way. IK solves go through a callback and are counted. Setters of the
 * interfaces leave the fields alone, so a test writes the fields directly. The links are plain
 * pointers, so the linked objects have to outlive their use.
 */
#pragma once

#include <functional>
#include <type_traits>

#include "anim/resources/VXActiveAnim.h"
#include "anim/resources/VXChoreoQueue.h"
#include "anim/resources/VXChoreoRequest.h"
#include "anim/resources/tests/QueueStandIn.h"
#include "anim/resources/tests/StandInDefault.h"
#include "numerics/VXCompGeomTransform.h"
#include "numerics/VXVector.h"
#include "scenegraph/core/VXSGExtension.h"

// Stand-ins of a choreography request, a running animation and a choreography queue: each answers the few
// values an uber channel reads from the public fields below and gives empty answers everywhere else. The
// request and the running animation live on the stack (their counts are fixed); the queue is an extension.
namespace nVXUberTest {

using namespace nVXSceneDBAnim;

using nVXAnimTest::StandInDefault;

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

// One object serves as the general request and as the locomotion request. The getters above
// LoadFromStream answer from fields or constants that mean something to a test; from there on down
// the answers are empty.
class RequestStandIn final : public cIChoreoRequestLoco {
public:
    // `out` must not be null, since it is written for unknown ids too, where it becomes null. The
    // pointer is handed out without counting a reference, which fits the fixed count below.
    bool QueryInterface(uint32_t iid, void** out) override {
        const bool known =
            iid == cIVXUnknown::kIID || iid == cIChoreoRequest::kIID || iid == cIChoreoRequestLoco::kIID;
        *out = known ? static_cast<cIChoreoRequestLoco*>(this) : nullptr;
        return known;
    }
    // A constant count means that no Release can destroy the object, so smart pointers may hold it
    // while it sits on the stack. They do not keep it alive either: a reference used after the
    // test's scope ends would dangle.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    // Fixed, and in step with QueryInterface, which answers the locomotion interface for this
    // object.
    tChoreoType ChoreoType() const override { return kChoreoTypeLoco; }
    float Weight() const override { return weight; }
    float CurrentDataSourceParam() const override { return dataSource; }
    float HeadingOffset() const override { return headingOffset; }
    // Null until the test sets `queue`, so a test whose channel asks for the stretch factor or the
    // object transform has to link a queue first.
    cIChoreoQueue* ChoreoQueue() const override { return queue; }
    // Returns the field by reference, so a test can change `rootTransDelta` between two updates
    // and the next read sees it.
    const nVXCompGeom::cOrthogonalTransform& RootTransDeltaTransform() const override {
        return rootTransDelta;
    }
    const nVXCompGeom::cOrthogonalTransform& RootRotDeltaTransform() const override { return rootRotDelta; }
    float StartHeading() const override { return startHeading; }
    // Independent of StartHeading(): nothing here derives one heading from another, so a test sets
    // each one it needs.
    float CurrentLocoHeading() const override { return locoHeading; }
    const nVXNumerics::cVector3f& CurrentPathLocation() const override { return pathLocation; }
    uint32_t LocoSequence() const override { return locoSequence; }
    // Answers false without touching the stream, so to the caller loading looks like a failure;
    // saving below does the same.
    bool LoadFromStream(cIVXIStream& stream) override { return StandInDefault<bool>(); }
    bool SaveToStream(cIVXOStream& stream) const override { return StandInDefault<bool>(); }
    // Does not advance anything: CurrentTicks() stays 0, and `dataSource` and `weight` change when
    // the test changes them.
    void AnimUpdate(int32_t ticks) override { return StandInDefault<void>(); }
    void UpdateStatusAndHandleEvents(int32_t ticks) override { return StandInDefault<void>(); }
    void TimeAdjustment(int32_t deltaTicks) override { return StandInDefault<void>(); }
    // The parameter hides the field `queue` and is dropped, so ChoreoQueue() still gives what the
    // test assigned.
    void SetChoreoQueue(cIChoreoQueue* queue) override { return StandInDefault<void>(); }
    void MarkForRemoval() override { return StandInDefault<void>(); }
    // Records nothing; IsAborted() and Status() answer the same before and after.
    void Abort(int32_t ticks, tCRStatus status, bool updateNow) override { return StandInDefault<void>(); }
    void SetChoreoRequestSync(cIChoreoRequest* request) override { return StandInDefault<void>(); }
    void SetAnimResource(cIAnimResource* resource) override { return StandInDefault<void>(); }
    void SetStartTicks(int32_t ticks) override { return StandInDefault<void>(); }
    void SetPortionCompleted(float portion) override { return StandInDefault<void>(); }
    void SetEndPortionCompleted(float portion) override { return StandInDefault<void>(); }
    void SetExpirationRule(tExpirationRule rule) override { return StandInDefault<void>(); }
    void SetPriority(uint32_t priority) override { return StandInDefault<void>(); }
    void SetWeight(float weight) override { return StandInDefault<void>(); }
    void SetWeightBlendFunction(cIBlendFunction2* function) override { return StandInDefault<void>(); }
    void SetMirrored(bool mirrored) override { return StandInDefault<void>(); }
    void SetNumLoops(uint32_t loops) override { return StandInDefault<void>(); }
    void SetSpeed(float speed) override { return StandInDefault<void>(); }
    void SetHeadingOffset(float radians) override { return StandInDefault<void>(); }
    void SetObjectTransform(const nVXCompGeom::cOrthogonalTransform& transform,
                            nVXSceneGraph::cITransformNode* parentNode) override {
        return StandInDefault<void>();
    }
    // Dropped, although RootTransDeltaTransform() answers from a field; assign `rootTransDelta` to
    // change it. The setter for the rotation delta below behaves alike.
    void SetRootTransDeltaTransform(const nVXCompGeom::cOrthogonalTransform& transform) override {
        return StandInDefault<void>();
    }
    void SetRootRotDeltaTransform(const nVXCompGeom::cOrthogonalTransform& transform) override {
        return StandInDefault<void>();
    }
    void SetEventHandler(cIEventHandler* handler) override { return StandInDefault<void>(); }
    void SetExternalRequest(bool external) override { return StandInDefault<void>(); }
    // Has no effect on `dataSource`, which is what CurrentDataSourceParam() reads.
    void SetCurrentDataSourceParam(float param) override { return StandInDefault<void>(); }
    bool IsMarkedForRemoval() const override { return StandInDefault<bool>(); }
    // A value-initialised tCRStatus, so code that branches on the status takes the path of that
    // one value whatever the test did before.
    tCRStatus Status() const override { return StandInDefault<tCRStatus>(); }
    bool IsAborted() const override { return StandInDefault<bool>(); }
    bool IsFading() const override { return StandInDefault<bool>(); }
    cIChoreoRequest* ChoreoRequestSync() const override { return StandInDefault<cIChoreoRequest*>(); }
    cIAnimResource* AnimResource() const override { return StandInDefault<cIAnimResource*>(); }
    int32_t StartTicks() const override { return StandInDefault<int32_t>(); }
    // 0 for the end and for the remaining ticks does not make the request count as finished:
    // IsExpired() and HasStartTicksPassed() answer false at the same time.
    int32_t EndTicks(bool currentLoopOnly) const override { return StandInDefault<int32_t>(); }
    int32_t RemainingTicks(bool currentLoopOnly) const override { return StandInDefault<int32_t>(); }
    int32_t RemainingTicks(float amount) const override { return StandInDefault<int32_t>(); }
    int32_t CurrentTicks() const override { return StandInDefault<int32_t>(); }
    float PortionCompleted() const override { return StandInDefault<float>(); }
    float EndPortionCompleted() const override { return StandInDefault<float>(); }
    tExpirationRule ExpirationRule() const override { return StandInDefault<tExpirationRule>(); }
    uint32_t Priority() const override { return StandInDefault<uint32_t>(); }
    cIBlendFunction2* WeightBlendFunction() const override { return StandInDefault<cIBlendFunction2*>(); }
    bool IsMirrored() const override { return StandInDefault<bool>(); }
    uint32_t NumLoops() const override { return StandInDefault<uint32_t>(); }
    bool IsLooping() const override { return StandInDefault<bool>(); }
    // 0, not the 1 a running request might be expected to have; code that multiplies by the speed
    // gets 0, and code that divides by it has no usable divisor.
    float Speed() const override { return StandInDefault<float>(); }
    // Not one of the fields below but the shared static object, the same one that
    // cQueueStandIn::GlobalTransform() returns. The queue's own ObjectTransform() does answer from
    // a field.
    const nVXCompGeom::cOrthogonalTransform& ObjectTransform() const override {
        return StandInDefault<const nVXCompGeom::cOrthogonalTransform&>();
    }
    nVXSceneGraph::cITransformNode* ObjectTransformParentNode() const override {
        return StandInDefault<nVXSceneGraph::cITransformNode*>();
    }
    cIEventHandler* EventHandler() const override { return StandInDefault<cIEventHandler*>(); }
    bool HasStartTicksPassed() const override { return StandInDefault<bool>(); }
    bool HasFadeOutStartTicksPassed() const override { return StandInDefault<bool>(); }
    int32_t ActualFadeOutStart() const override { return StandInDefault<int32_t>(); }
    float ActualFadeOutDataSourceParam() const override { return StandInDefault<float>(); }
    bool IsExpired() override { return StandInDefault<bool>(); }
    bool IsExternalRequest() const override { return StandInDefault<bool>(); }
    int32_t ActualEndTicks() const override { return StandInDefault<int32_t>(); }
    // Null even when `pathLocation` is set: CurrentPathLocation() reads that field and does not go
    // through a path.
    cIPath* Path() const override { return StandInDefault<cIPath*>(); }
    float EndHeading() const override { return StandInDefault<float>(); }
    float ObjectHeading() const override { return StandInDefault<float>(); }
    float CurrentPlacementHeading() const override { return StandInDefault<float>(); }
    void SetPath(cIPath* path) override { return StandInDefault<void>(); }
    void SetStartHeading(float radians) override { return StandInDefault<void>(); }
    void SetEndHeading(float radians) override { return StandInDefault<void>(); }
    void SetObjectHeading(float radians) override { return StandInDefault<void>(); }
    void SetCycleWeight(float weight) override { return StandInDefault<void>(); }
    void SetCyclePortionCompleted(float portion) override { return StandInDefault<void>(); }
    void SetEndCycleWeight(float weight) override { return StandInDefault<void>(); }
    void SetCycleGlobalWeight(float weight) override { return StandInDefault<void>(); }
    void SetCycleRemainingTicks(int32_t ticks) override { return StandInDefault<void>(); }
    // The index is not checked or used, and ForwardLocoWeight() answers 0 for each index
    // afterwards.
    void SetForwardLocoWeight(uint32_t index, float weight) override { return StandInDefault<void>(); }
    void SetEventChannel(cIEventChannel* channel) override { return StandInDefault<void>(); }
    void SetDisplayedPath(nVXSceneGraph::cIShapeRefNode* node) override { return StandInDefault<void>(); }
    float CycleGlobalWeight() const override { return StandInDefault<float>(); }
    int32_t CycleRemainingTicks() const override { return StandInDefault<int32_t>(); }
    nVXSceneGraph::cIShapeRefNode* DisplayedPath() const override {
        return StandInDefault<nVXSceneGraph::cIShapeRefNode*>();
    }
    void SetLocoSequence(uint32_t sequence) override { return StandInDefault<void>(); }
    cIEventChannel* EventChannel() const override { return StandInDefault<cIEventChannel*>(); }
    float VelocityMPT() const override { return StandInDefault<float>(); }
    void SetVelocityMPT(float velocity) override { return StandInDefault<void>(); }
    float VelocityMPS() const override { return StandInDefault<float>(); }
    void SetVelocityMPS(float velocity) override { return StandInDefault<void>(); }
    cIBlendFunction2* VelocityBlendFunction() const override { return StandInDefault<cIBlendFunction2*>(); }
    void SetVelocityBlendFunction(cIBlendFunction2* function) override { return StandInDefault<void>(); }
    // Separate from Weight(): the cycle weights are 0 while `weight` starts at 1, so a product of
    // the two is 0.
    float CycleWeight() const override { return StandInDefault<float>(); }
    float EndCycleWeight() const override { return StandInDefault<float>(); }
    float CyclePortionCompleted() const override { return StandInDefault<float>(); }
    float FinalCyclePortionCompleted() const override { return StandInDefault<float>(); }
    void SetFinalCyclePortionCompleted(float portion) override { return StandInDefault<void>(); }
    float ForwardLocoWeight(uint32_t index) const override { return StandInDefault<float>(); }
    void StopLocomotion(int32_t ticks, bool stopNow, bool addStandingCycle) override {
        return StandInDefault<void>();
    }

    // Starts at 1, so a request the test leaves alone has a non-zero weight; the empty answer
    // would be 0.
    float weight = 1.0f;
    float dataSource = 0.0f;
    float headingOffset = 0.0f;
    // Borrowed, not counted: the test owns the queue and keeps it alive while the request is in
    // use.
    cIChoreoQueue* queue = nullptr;
    nVXCompGeom::cOrthogonalTransform rootTransDelta;
    nVXCompGeom::cOrthogonalTransform rootRotDelta;
    // In radians, as the parameters of the matching setters are named.
    float startHeading = 0.0f;
    float locoHeading = 0.0f;
    nVXNumerics::cVector3f pathLocation{0.0f, 0.0f, 0.0f};
    uint32_t locoSequence = 0;
};

// Answers cIActiveAnimIK only with `ik` set; `solve` stands for the IK solution (it may write the
// channels' angles) and counts as failed while empty.
class AnimStandIn final : public cIActiveAnimLookAt {
public:
    // `ik` is read on each call, so a test can switch the IK interfaces on or off for the same
    // object. The skeletal interface follows the flag as well, and the look-at interface is
    // refused in both states although the class derives from it. As with the request, `out` must
    // not be null.
    bool QueryInterface(uint32_t iid, void** out) override {
        // With `ik` false, asking for cIActiveAnimSkeletal makes this false, so the caller gets a
        // null pointer and the answer false; with `ik` true the same call succeeds.
        const bool known = iid == cIVXUnknown::kIID || iid == cIActiveAnim::kIID ||
                           (ik && (iid == cIActiveAnimSkeletal::kIID || iid == cIActiveAnimIK::kIID));
        *out = known ? static_cast<cIActiveAnimLookAt*>(this) : nullptr;
        return known;
    }
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    cIChoreoRequest* ChoreoRequest() const override { return request; }
    // The counter goes up before the callback runs, so failed solves count too and the callback
    // already sees its own call included. The test of `solve` comes first because calling an empty
    // std::function throws. Two calls without a callback return false twice and leave
    // `translationSolves` at 2.
    bool ComputeIKTranslationSolution(int32_t ticks) override {
        ++translationSolves;
        return solve && solve(ticks);
    }
    // Runs the same callback as the translation solve with the same kind of argument; a callback
    // that has to tell them apart can compare the two counters.
    bool ComputeIKRotationSolution(int32_t ticks) override {
        ++rotationSolves;
        return solve && solve(ticks);
    }
    void AnimUpdate(int32_t ticks) override { return StandInDefault<void>(); }
    void TimeAdjustment(int32_t deltaTicks) override { return StandInDefault<void>(); }
    // Hides and ignores the field `request`; ChoreoRequest() answers what the test assigned.
    void SetChoreoRequest(cIChoreoRequest* request) override { return StandInDefault<void>(); }
    void SetNumAssociatedChoreoRequests(uint32_t count) override { return StandInDefault<void>(); }
    void SetChoreoHandler(cIChoreoHandler* handler) override { return StandInDefault<void>(); }
    cChannelUber* UberChannel(uint32_t index) override { return StandInDefault<cChannelUber*>(); }
    // The channel is neither stored nor told about this animation, and NumUberChannels() stays 0,
    // so a test keeps and links its channels by itself.
    void AddUberChannel(cChannelUber* channel) override { return StandInDefault<void>(); }
    void AddUberChannelToHead(cChannelUber* channel) override { return StandInDefault<void>(); }
    void RemoveUberChannel(uint32_t index) override { return StandInDefault<void>(); }
    // Creates no outlets and connects nothing; whatever network a test needs has to be built
    // before the channel runs.
    void InitChannelNetwork() override { return StandInDefault<void>(); }
    void ShutdownChannelNetwork(bool dropEmptiedOutlets) override { return StandInDefault<void>(); }
    cIChoreoHandler* ChoreoHandler() const override { return StandInDefault<cIChoreoHandler*>(); }
    uint32_t NumAssociatedChoreoRequests() const override { return StandInDefault<uint32_t>(); }
    const cChannelUber* UberChannel(uint32_t index) const override {
        return StandInDefault<const cChannelUber*>();
    }
    // 0, not -1, so a channel that was not added appears to be at the first index.
    int32_t IndexOfUberChannel(const cChannelUber* channel) const override {
        return StandInDefault<int32_t>();
    }
    uint32_t NumUberChannels() const override { return StandInDefault<uint32_t>(); }
    uint32_t UpdateOrder() const override { return StandInDefault<uint32_t>(); }
    void SetIKChain(cIIKChain* chain) override { return StandInDefault<void>(); }
    void SetTranslationChannelOutlet(cIChannelUberOutlet* outlet) override { return StandInDefault<void>(); }
    void SetRotationChannelOutlet(cIChannelUberOutlet* outlet) override { return StandInDefault<void>(); }
    void SetTwistVectorChannelOutlet(cIChannelUberOutlet* outlet) override { return StandInDefault<void>(); }
    void SetIndexIKRotationUberChannel(uint32_t index) override { return StandInDefault<void>(); }
    // Does not clear `translationSolves` or `rotationSolves`; the test does that if it wants to
    // count from zero again.
    void ResetCurrentIKSolutionTicks() override { return StandInDefault<void>(); }
    cIIKChain* IKChain() const override { return StandInDefault<cIIKChain*>(); }
    nVXSceneGraph::cITransformNode* BeginBone() const override {
        return StandInDefault<nVXSceneGraph::cITransformNode*>();
    }
    nVXSceneGraph::cITransformNode* EndBone() const override {
        return StandInDefault<nVXSceneGraph::cITransformNode*>();
    }
    cIChannelUberOutlet* TranslationChannelOutlet() const override {
        return StandInDefault<cIChannelUberOutlet*>();
    }
    cIChannelUberOutlet* RotationChannelOutlet() const override {
        return StandInDefault<cIChannelUberOutlet*>();
    }
    cIChannelUberOutlet* TwistVectorChannelOutlet() const override {
        return StandInDefault<cIChannelUberOutlet*>();
    }
    uint32_t IndexIKRotationUberChannel() const override { return StandInDefault<uint32_t>(); }
    // Stays 0 after a solve as well, since the solves above record their number and not their
    // ticks. A test that checks whether a solve was repeated for the same ticks looks at the
    // counters.
    int32_t CurrentTranslationTicks() const override { return StandInDefault<int32_t>(); }
    int32_t CurrentRotationTicks() const override { return StandInDefault<int32_t>(); }
    void AddChoreoRequestLookAt(cIChoreoRequestLookAt* request) override { return StandInDefault<void>(); }
    void RemoveChoreoRequestLookAt(uint32_t index) override { return StandInDefault<void>(); }
    // Reaches no handler: the state, ticks and offset are dropped, and CurrentActiveLookState()
    // keeps its empty value.
    void TriggerLookStateEvent(cIChoreoRequestLookAt* request, tLookState state, int32_t ticks,
                               int32_t deltaTicks, int32_t eventOffsetTicks) override {
        return StandInDefault<void>();
    }
    void InitActiveChoreoRequestFromLoad(cIChoreoRequestLookAt* request, const nVXNumerics::cVector3f& angles,
                                         tLookState state, int32_t ticks,
                                         float estimatedRemainingTicks) override {
        return StandInDefault<void>();
    }
    cIChoreoRequestLookAt* ChoreoRequestLookAt(uint32_t index) const override {
        return StandInDefault<cIChoreoRequestLookAt*>();
    }
    int32_t IndexOfChoreoRequestLookAt(const cIChoreoRequestLookAt* request) const override {
        return StandInDefault<int32_t>();
    }
    uint32_t NumChoreoRequestLookAts() const override { return StandInDefault<uint32_t>(); }
    int32_t CurrentTicks() const override { return StandInDefault<int32_t>(); }
    cIChoreoRequestLookAt* ActiveChoreoRequestLookAt() const override {
        return StandInDefault<cIChoreoRequestLookAt*>();
    }
    float EstimatedRemainingTicks() const override { return StandInDefault<float>(); }
    tLookState CurrentActiveLookState() const override { return StandInDefault<tLookState>(); }
    // The same shared vector that cQueueStandIn::NeutralSpineIKRotation() returns; angles passed
    // to InitActiveChoreoRequestFromLoad do not end up in it.
    const nVXNumerics::cVector3f& CurrentActiveLookAtAngles() const override {
        return StandInDefault<const nVXNumerics::cVector3f&>();
    }

    // Null until set, and not counted; a channel that reads its weight through the animation needs
    // it linked first.
    cIChoreoRequest* request = nullptr;
    bool ik = false;
    // Gets the ticks of the solve and returns whether it succeeded. Whatever it captures by
    // reference, such as the channels whose angles it writes, has to live as long as the animation
    // can be asked to solve.
    std::function<bool(int32_t)> solve;
    // Both counters only go up in this class, so a test compares against the value before the step
    // or sets them back to 0.
    int translationSolves = 0;
    int rotationSolves = 0;
};

using QueueStandIn = nVXAnimTest::cQueueStandIn;

#pragma GCC diagnostic pop

} // namespace nVXUberTest
