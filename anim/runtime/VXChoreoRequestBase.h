#pragma once

#include <cstdint>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimServices.h"
#include "anim/resources/VXChoreoRequest.h"
#include "anim/runtime/VXBlendFunction.h"
#include "framework/KJAutoRefCount.h"
#include "numerics/VXCompGeomTransform.h"
#include "scenegraph/core/VXSGTransformNode.h"

namespace nVXSceneDBAnim {

// Rounds a tick count made from a float (add 0.5, truncate) into [kUnsetTicks, kNeverEndingTicks]; a
// value that is not a number gives kNeverEndingTicks.
int32_t RoundedTicks(double ticks);
// Truncates toward zero into the same range.
int32_t TruncatedTicks(double ticks);

// The common base of the three request kinds: timing, progress, weight, loops, speed, transforms and the
// life cycle. Not created by class id; each kind is, and adds ChoreoType, EndTicks and RemainingTicks.
// Counted fields are held; the queue is borrowed. The reference count is a plain counter.
class cChoreoRequest : public virtual cIChoreoRequest {
public:
    static constexpr uint32_t kStreamTag = 0x3AFF30DB;
    static constexpr uint32_t kStreamVersion = 7;

    cChoreoRequest();
    cChoreoRequest(const cChoreoRequest&) = delete;
    cChoreoRequest& operator=(const cChoreoRequest&) = delete;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;
    // The base block; reading fills a copy first, so a block that ends early leaves the request as it was.
    bool LoadFromStream(cIVXIStream& stream) override;
    bool SaveToStream(cIVXOStream& stream) const override;
    // The start, the fade-out start and the end; every kind calls it after its own part.
    void AnimUpdate(int32_t ticks) override;
    void UpdateStatusAndHandleEvents(int32_t ticks) override;
    void TimeAdjustment(int32_t deltaTicks) override;
    void SetChoreoQueue(cIChoreoQueue* queue) override { mChoreoQueue = queue; }
    void MarkForRemoval() override;
    void Abort(int32_t ticks, tCRStatus status, bool updateNow) override;
    void SetChoreoRequestSync(cIChoreoRequest* request) override { mChoreoRequestSync = request; }
    void SetAnimResource(cIAnimResource* resource) override { mAnimResource = resource; }
    void SetStartTicks(int32_t ticks) override { mState.startTicks = ticks; }
    void SetPortionCompleted(float portion) override { mState.portionCompleted = portion; }
    void SetEndPortionCompleted(float portion) override { mState.endPortionCompleted = portion; }
    void SetExpirationRule(tExpirationRule rule) override { mState.expirationRule = rule; }
    void SetPriority(uint32_t priority) override { mState.priority = priority; }
    void SetWeight(float weight) override { mState.weight = weight; }
    void SetWeightBlendFunction(cIBlendFunction2* function) override;
    void SetMirrored(bool mirrored) override { mState.mirrored = mirrored; }
    void SetNumLoops(uint32_t loops) override { mState.numLoops = loops; }
    void SetSpeed(float speed) override { mState.speed = speed; }
    void SetHeadingOffset(float radians) override { mState.headingOffset = radians; }
    void SetObjectTransform(const nVXCompGeom::cOrthogonalTransform& transform,
                            nVXSceneGraph::cITransformNode* parentNode) override;
    void SetRootTransDeltaTransform(const nVXCompGeom::cOrthogonalTransform& transform) override {
        mState.rootTransDeltaTransform = transform;
    }
    void SetRootRotDeltaTransform(const nVXCompGeom::cOrthogonalTransform& transform) override {
        mState.rootRotDeltaTransform = transform;
    }
    void SetEventHandler(cIEventHandler* handler) override { mEventHandler = handler; }
    void SetExternalRequest(bool external) override { mState.externalRequest = external; }
    void SetCurrentDataSourceParam(float param) override { mState.currentDataSourceParam = param; }
    cIChoreoQueue* ChoreoQueue() const override { return mChoreoQueue; }
    bool IsMarkedForRemoval() const override { return mMarkedForRemoval; }
    tCRStatus Status() const override { return mState.status; }
    bool IsAborted() const override { return mState.aborted; }
    bool IsFading() const override { return mState.status == kStatusFading; }
    cIChoreoRequest* ChoreoRequestSync() const override { return mChoreoRequestSync; }
    cIAnimResource* AnimResource() const override { return mAnimResource; }
    int32_t StartTicks() const override { return mState.startTicks; }
    int32_t CurrentTicks() const override { return mState.currentTicks; }
    float PortionCompleted() const override { return mState.portionCompleted; }
    float EndPortionCompleted() const override { return mState.endPortionCompleted; }
    tExpirationRule ExpirationRule() const override { return mState.expirationRule; }
    uint32_t Priority() const override { return mState.priority; }
    float Weight() const override { return mState.weight; }
    cIBlendFunction2* WeightBlendFunction() const override { return mWeightBlendFunction; }
    bool IsMirrored() const override { return mState.mirrored; }
    uint32_t NumLoops() const override { return mState.numLoops; }
    bool IsLooping() const override { return mState.numLoops > 1; }
    float Speed() const override { return mState.speed; }
    float HeadingOffset() const override { return mState.headingOffset; }
    const nVXCompGeom::cOrthogonalTransform& ObjectTransform() const override {
        return mState.objectTransform;
    }
    nVXSceneGraph::cITransformNode* ObjectTransformParentNode() const override {
        return mObjectTransformParentNode;
    }
    const nVXCompGeom::cOrthogonalTransform& RootTransDeltaTransform() const override {
        return mState.rootTransDeltaTransform;
    }
    const nVXCompGeom::cOrthogonalTransform& RootRotDeltaTransform() const override {
        return mState.rootRotDeltaTransform;
    }
    cIEventHandler* EventHandler() const override { return mEventHandler; }
    bool HasStartTicksPassed() const override { return mState.startTicksPassed; }
    bool HasFadeOutStartTicksPassed() const override { return mState.fadeOutStartTicksPassed; }
    int32_t ActualFadeOutStart() const override { return mState.actualFadeOutStart; }
    float ActualFadeOutDataSourceParam() const override { return mState.actualFadeOutDataSourceParam; }
    bool IsExpired() override;
    bool IsExternalRequest() const override { return mState.externalRequest; }
    float CurrentDataSourceParam() const override { return mState.currentDataSourceParam; }
    int32_t ActualEndTicks() const override { return mState.actualEndTicks; }

    virtual ~cChoreoRequest() = default;
    void SetStatus(tCRStatus status) { mState.status = status; }
    void SetActualEndTicks(int32_t ticks) { mState.actualEndTicks = ticks; }

protected:
    // The length of the path of a locomotion request, over which a fade-out position wraps; 0 without a
    // path. The locomotion request answers it.
    virtual float LocoPathLength() const { return 0.0f; }
    // The weight function when it is of this module's class, whose per-tick queries are then called
    // directly; null otherwise.
    const cBlendFunction2* OwnWeightFunction() const { return mOwnWeightFunction; }

    // The stored fields, copied whole so that a block that cannot be read leaves the request unchanged.
    struct tState {
        // The fields every update reads come first, so that they share few cache lines.
        tCRStatus status = kStatusWaiting;
        int32_t startTicks = kUnsetTicks;
        int32_t currentTicks = kUnsetTicks;
        int32_t actualEndTicks = kNeverEndingTicks;
        int32_t actualFadeOutStart = kNeverEndingTicks;
        float portionCompleted = 0.0f;
        float endPortionCompleted = 1.0f;
        float currentDataSourceParam = 0.0f;
        float weight = 1.0f;
        float speed = 1.0f;
        uint32_t numLoops = 1;
        tExpirationRule expirationRule = kExpireWhenFadedOutAtEnd;
        bool startTicksPassed = false;
        bool fadeOutStartTicksPassed = false;
        bool aborted = false;
        bool mirrored = false;
        bool externalRequest = true;
        uint32_t priority = 0;
        float headingOffset = 0.0f;
        float actualFadeOutDataSourceParam = kForeverTicks;
        nVXCompGeom::cOrthogonalTransform objectTransform;
        nVXCompGeom::cOrthogonalTransform rootTransDeltaTransform;
        nVXCompGeom::cOrthogonalTransform rootRotDeltaTransform;
    };

private:
    // mState follows the counted fields an update reads, so that the two share cache lines.
    uint32_t mCount = 0;
    // Declared so that destruction releases the parent node, the synchronising request, the resource,
    // the event handler and then the weight blend function.
    cKJAutoRefCount<cIBlendFunction2> mWeightBlendFunction;
    cKJAutoRefCount<cIEventHandler> mEventHandler;
    cKJAutoRefCount<cIAnimResource> mAnimResource;
    cKJAutoRefCount<cIChoreoRequest> mChoreoRequestSync;
    cKJAutoRefCount<nVXSceneGraph::cITransformNode> mObjectTransformParentNode;
    const cBlendFunction2* mOwnWeightFunction = nullptr;

protected:
    tState mState;

private:
    // Marks the fade-out as begun at `fadeOutStart` and places the data-source position it began at.
    void BeginFadeOut(int32_t fadeOutStart, float sinceStart, float sinceFadeOut);

    cIChoreoQueue* mChoreoQueue = nullptr;
    bool mMarkedForRemoval = false;
};

} // namespace nVXSceneDBAnim
