#pragma once

#include <cstdint>

#include "anim/resources/VXActiveAnim.h"
#include "anim/runtime/VXChoreoRequestBase.h"
#include "anim/runtime/VXPath.h"

namespace nVXSceneDBAnim {

// Wraps a heading change into [−π, `upper`]: 2π is added while it is below −π, then taken off while it is
// above `upper`. Whole turns are taken at once, so huge angles cannot loop; a value that is not finite
// gives 0.
float WrappedHeadingChange(float radians, float upper);

// The request that walks the object along a path: its data-source position is the distance travelled,
// advanced each update by the elapsed ticks times the velocity (or the integral of the velocity blend
// function) and the speed, wrapped over the path length while loops remain. It keeps the current heading,
// placement heading and location on the path; the locomotion handler reads and writes the cycle fields.
// Sequence 1 follows the walking cycle's own timing; sequences 2 and 3 keep the start heading. Never
// mirrored. The path, event channel, displayed path and velocity function are held.
class cChoreoRequestLoco : public cChoreoRequest, public cIChoreoRequestLoco {
public:
    static constexpr uint32_t kCLSID = 0x9C1D008C;
    static constexpr uint32_t kStreamTag = 0x9C1D008C;
    static constexpr uint32_t kStreamVersion = 1;
    // The largest turn of a request on a path of no length made the short way; 171 degrees.
    static constexpr float kLargestTurn = 2.9845130f;

    cChoreoRequestLoco();

    bool QueryInterface(uint32_t iid, void** out) override;
    // The tag and version, then the base block; none of the locomotion fields is stored.
    bool LoadFromStream(cIVXIStream& stream) override;
    bool SaveToStream(cIVXOStream& stream) const override;
    void AnimUpdate(int32_t ticks) override;
    void MarkForRemoval() override;
    void SetMirrored(bool) override { cChoreoRequest::SetMirrored(false); }
    tChoreoType ChoreoType() const override { return kChoreoTypeLoco; }
    int32_t EndTicks(bool currentLoopOnly) const override;
    int32_t RemainingTicks(bool currentLoopOnly) const override;
    int32_t RemainingTicks(float distance) const override;
    // As the base, testing the cycle portion and cycle global weight in sequence 1.
    bool IsExpired() override;

    cIPath* Path() const override { return mPath; }
    float StartHeading() const override { return mStartHeading; }
    float EndHeading() const override { return mEndHeading; }
    float ObjectHeading() const override { return mObjectHeading; }
    float CurrentLocoHeading() const override { return mCurrentLocoHeading; }
    const nVXNumerics::cVector3f& CurrentPathLocation() const override { return mCurrentPathLocation; }
    uint32_t LocoSequence() const override { return mLocoSequence; }
    void SetLocoSequence(uint32_t sequence) override { mLocoSequence = sequence; }
    cIEventChannel* EventChannel() const override { return mEventChannel; }
    float VelocityMPT() const override { return mVelocity; }
    void SetVelocityMPT(float velocity) override;
    float VelocityMPS() const override { return mVelocity * 1000.0f; }
    void SetVelocityMPS(float velocity) override { SetVelocityMPT(velocity * 0.001f); }
    cIBlendFunction2* VelocityBlendFunction() const override { return mVelocityBlendFunction; }
    void SetVelocityBlendFunction(cIBlendFunction2* function) override;
    float CycleWeight() const override { return mCycleWeight; }
    float EndCycleWeight() const override { return mEndCycleWeight; }
    float CyclePortionCompleted() const override { return mCyclePortionCompleted; }
    float FinalCyclePortionCompleted() const override { return mFinalCyclePortionCompleted; }
    void SetFinalCyclePortionCompleted(float portion) override { mFinalCyclePortionCompleted = portion; }
    float ForwardLocoWeight(uint32_t index) const override { return mForwardLocoWeights[index]; }
    // Loops become 1. Before the start, or at a weight of 0.001 or less, the request is aborted at once
    // with status 3, weight 0.001 and no blend functions.
    void StopLocomotion(int32_t ticks, bool stopNow, bool addStandingCycle) override;
    void SetPath(cIPath* path) override { mPath = path; }
    void SetStartHeading(float radians) override { mStartHeading = radians; }
    void SetEndHeading(float radians) override { mEndHeading = radians; }
    void SetObjectHeading(float radians) override { mObjectHeading = radians; }
    void SetCycleWeight(float weight) override { mCycleWeight = weight; }
    void SetCyclePortionCompleted(float portion) override { mCyclePortionCompleted = portion; }
    void SetEndCycleWeight(float weight) override { mEndCycleWeight = weight; }
    void SetCycleGlobalWeight(float weight) override { mCycleGlobalWeight = weight; }
    void SetCycleRemainingTicks(int32_t ticks) override { mCycleRemainingTicks = ticks; }
    void SetForwardLocoWeight(uint32_t index, float weight) override;
    void SetEventChannel(cIEventChannel* channel) override;
    void SetDisplayedPath(nVXSceneGraph::cIShapeRefNode* node) override;
    float CycleGlobalWeight() const override { return mCycleGlobalWeight; }
    int32_t CycleRemainingTicks() const override { return mCycleRemainingTicks; }
    nVXSceneGraph::cIShapeRefNode* DisplayedPath() const override { return mDisplayedPath; }
    float CurrentPlacementHeading() const override { return mCurrentPlacementHeading; }

    ~cChoreoRequestLoco() override;

protected:
    float LocoPathLength() const override { return mPath != nullptr ? mPath->PathLength() : 0.0f; }

private:
    // The locomotion handler's running locomotion of this request, or null.
    cKJAutoRefCount<cIActiveAnimLoco> ActiveAnimLoco() const;
    // Advances the distance travelled by `distance` on a path of length `length`.
    void AdvancePosition(float length, float distance);
    // True when the end cannot be computed.
    bool EndUnknown(bool currentLoopOnly) const;

    cKJAutoRefCount<cIPath> mPath;
    // Held; released through its own interface so that its header stays out of this one.
    cIEventChannel* mEventChannel = nullptr;
    nVXSceneGraph::cIShapeRefNode* mDisplayedPath = nullptr;
    cKJAutoRefCount<cIBlendFunction2> mVelocityBlendFunction;
    // The velocity function when it is of this module's class, whose queries are then called directly.
    const cBlendFunction2* mOwnVelocityFunction = nullptr;
    float mStartHeading = 0.0f;
    float mEndHeading = 0.0f;
    float mObjectHeading = 0.0f;
    uint32_t mLocoSequence = 0;
    float mVelocity = 0.0f;
    float mSpeedOfMotion = 0.0f;
    float mCycleWeight = -1.0f;
    float mCyclePortionCompleted = 0.0f;
    float mCycleGlobalWeight = 0.0f;
    int32_t mCycleRemainingTicks = kNeverEndingTicks;
    float mEndCycleWeight = -1.0f;
    float mFinalCyclePortionCompleted = 0.5f;
    float mForwardLocoWeights[kNumForwardLocoWeights] = {1.0f};
    nVXNumerics::cVector3f mCurrentPathLocation{0.0f};
    float mCurrentLocoHeading = 0.0f;
    float mCurrentPlacementHeading = 0.0f;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChoreoRequestLoco();
uint32_t VXCOM_nVXSceneDBAnim_cChoreoRequestLocoCLSID();
