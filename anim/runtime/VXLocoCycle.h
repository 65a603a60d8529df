#pragma once

#include <cstddef>
#include <cstdint>

#include "framework/KJAutoRefCount.h"
#include "framework/VXUnknown.h"

namespace nVXSceneDBAnim {

class cIAnimResource;
class cIChoreoQueue;
class cIChoreoRequestAnim;
class cIChoreoRequestLoco;

// One stretch of a walk along a path: one looping animation, or two of the same kind blended so that one
// cycle of the mix covers the wanted distance. It fades in around its start distance and out around its
// end distance (over 110 ticks when the walk is timed), starts its animation requests in the queue when
// it becomes active and keeps their weight, speed and phase in step with the distance travelled. Cycles
// chain: the next one is held, the previous one is a plain pointer; a chained cycle takes the weight of
// the first one of its chain. Distances are along the path, velocities metres per tick.
class cILocoCycle : public virtual cIVXUnknown {
public:
    static constexpr uint32_t kIID = 0xAAC27E5D;

    // Plays the cycle at the request's current path distance; true when the whole walk has finished.
    virtual bool AnimUpdate(int32_t ticks, cIChoreoQueue* queue, cIChoreoRequestLoco* request) = 0;
    virtual void TimeAdjustment(int32_t deltaTicks) = 0;
    // Ends the cycle's requests and the chain behind it, and lets go of its resources.
    virtual void Shutdown() = 0;
    // Held; the same value does nothing.
    virtual void SetLocoResource0(cIAnimResource* resource) = 0;
    virtual void SetLocoResource1(cIAnimResource* resource) = 0;
    virtual void SetBlendDistance(float distance) = 0;
    virtual void SetStartDistance(float distance) = 0;
    virtual void SetEndDistance(float distance) = 0;
    virtual void SetStartCyclePortionCompleted(float portion) = 0;
    virtual void SetEndCyclePortionCompleted(float portion) = 0;
    virtual void SetNumLoops(uint32_t loops) = 0;
    virtual void SetWeight0(float weight) = 0;
    virtual void SetWeight1(float weight) = 0;
    virtual void SetBlendWeight(float weight) = 0;
    virtual void SetMidCycleDistance(float distance) = 0;
    virtual void SetEndCycleDistance(float distance) = 0;
    virtual void SetRampedCycleOrigin(float distance) = 0;
    virtual void SetMidCycleOrigin(float distance) = 0;
    virtual void SetEndCycleOrigin(float distance) = 0;
    virtual void SetIsMirrored(bool mirrored) = 0;
    virtual void SetIsLastLocoCycle(bool last) = 0;
    virtual void SetRampedDistance(float distance) = 0;
    virtual void SetRampedVelocityStartMPT(float velocity) = 0;
    virtual void SetRampedVelocityEndMPT(float velocity) = 0;
    virtual void SetRampedTicksDuration(float ticks) = 0;
    virtual void SetHeadingOffset0(float radians) = 0;
    // Held; the same value does nothing.
    virtual void SetChoreoRequest0(cIChoreoRequestAnim* request) = 0;
    virtual void SetChoreoRequest1(cIChoreoRequestAnim* request) = 0;
    virtual void SetInverseWeightLocoCycle(cILocoCycle* cycle) = 0;
    // Held; the new cycle's previous becomes this one (null unlinks the old next).
    virtual void SetNextLocoCycle(cILocoCycle* cycle) = 0;
    // Borrowed.
    virtual void InitPreviousLocoCycle(cILocoCycle* cycle) = 0;
    virtual cILocoCycle* NextLocoCycle() const = 0;
    virtual cILocoCycle* PreviousLocoCycle() const = 0;
    // The head of the chain (this one when it has no previous).
    virtual cILocoCycle* FirstLocoCycle() = 0;
    virtual cIAnimResource* LocoResource0() const = 0;
    virtual cIAnimResource* LocoResource1() const = 0;
    virtual float BlendDistance() const = 0;
    virtual float StartDistance() const = 0;
    virtual float EndDistance() const = 0;
    virtual float StartCyclePortionCompleted() const = 0;
    virtual float EndCyclePortionCompleted() const = 0;
    virtual uint32_t NumLoops() const = 0;
    virtual float Weight0() const = 0;
    virtual float Weight1() const = 0;
    virtual float BlendWeight() const = 0;
    // −1 marks a cycle to be dropped.
    virtual float GlobalWeight() const = 0;
    virtual float EndWeight() const = 0;
    virtual float MidCycleDistance() const = 0;
    virtual float EndCycleDistance() const = 0;
    virtual float RampedCycleOrigin() const = 0;
    virtual float MidCycleOrigin() const = 0;
    virtual float EndCycleOrigin() const = 0;
    virtual bool IsMirrored() const = 0;
    virtual cILocoCycle* InverseWeightLocoCycle() const = 0;
    virtual bool IsLastLocoCycle() const = 0;
    virtual float HeadingOffset0() const = 0;
    virtual cIChoreoRequestAnim* ChoreoRequest0() const = 0;
    virtual cIChoreoRequestAnim* ChoreoRequest1() const = 0;

protected:
    ~cILocoCycle() = default;
};

class cLocoCycle : public cILocoCycle {
public:
    static constexpr uint32_t kCLSID = 0xAAC27E64;
    // The fade of a timed walk, in ticks.
    static constexpr float kTimedFadeTicks = 110.0f;

    cLocoCycle() = default;
    cLocoCycle(const cLocoCycle&) = delete;
    cLocoCycle& operator=(const cLocoCycle&) = delete;

    // From the class's block allocator.
    static void* operator new(std::size_t size) noexcept;
    static void operator delete(void* block) noexcept;

    bool QueryInterface(uint32_t iid, void** out) override;
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override;

    bool AnimUpdate(int32_t ticks, cIChoreoQueue* queue, cIChoreoRequestLoco* request) override;
    void TimeAdjustment(int32_t deltaTicks) override;
    void Shutdown() override;
    void SetLocoResource0(cIAnimResource* resource) override;
    void SetLocoResource1(cIAnimResource* resource) override;
    void SetBlendDistance(float distance) override { mBlendDistance = distance; }
    void SetStartDistance(float distance) override { mStartDistance = distance; }
    void SetEndDistance(float distance) override { mEndDistance = distance; }
    void SetStartCyclePortionCompleted(float portion) override { mStartCyclePortionCompleted = portion; }
    void SetEndCyclePortionCompleted(float portion) override { mEndCyclePortionCompleted = portion; }
    void SetNumLoops(uint32_t loops) override { mNumLoops = loops; }
    void SetWeight0(float weight) override { mWeight0 = weight; }
    void SetWeight1(float weight) override { mWeight1 = weight; }
    void SetBlendWeight(float weight) override { mBlendWeight = weight; }
    void SetMidCycleDistance(float distance) override { mMidCycleDistance = distance; }
    void SetEndCycleDistance(float distance) override { mEndCycleDistance = distance; }
    void SetRampedCycleOrigin(float distance) override { mRampedCycleOrigin = distance; }
    void SetMidCycleOrigin(float distance) override { mMidCycleOrigin = distance; }
    void SetEndCycleOrigin(float distance) override { mEndCycleOrigin = distance; }
    void SetIsMirrored(bool mirrored) override { mIsMirrored = mirrored; }
    void SetIsLastLocoCycle(bool last) override { mIsLastLocoCycle = last; }
    void SetRampedDistance(float distance) override { mRampedDistance = distance; }
    void SetRampedVelocityStartMPT(float velocity) override { mRampedVelocityStartMPT = velocity; }
    void SetRampedVelocityEndMPT(float velocity) override { mRampedVelocityEndMPT = velocity; }
    void SetRampedTicksDuration(float ticks) override { mRampedTicksDuration = ticks; }
    void SetHeadingOffset0(float radians) override { mHeadingOffset0 = radians; }
    void SetChoreoRequest0(cIChoreoRequestAnim* request) override;
    void SetChoreoRequest1(cIChoreoRequestAnim* request) override;
    void SetInverseWeightLocoCycle(cILocoCycle* cycle) override;
    void SetNextLocoCycle(cILocoCycle* cycle) override;
    void InitPreviousLocoCycle(cILocoCycle* cycle) override { mPreviousLocoCycle = cycle; }
    cILocoCycle* NextLocoCycle() const override { return mNextLocoCycle; }
    cILocoCycle* PreviousLocoCycle() const override { return mPreviousLocoCycle; }
    cILocoCycle* FirstLocoCycle() override;
    cIAnimResource* LocoResource0() const override { return mLocoResource0; }
    cIAnimResource* LocoResource1() const override { return mLocoResource1; }
    float BlendDistance() const override { return mBlendDistance; }
    float StartDistance() const override { return mStartDistance; }
    float EndDistance() const override { return mEndDistance; }
    float StartCyclePortionCompleted() const override { return mStartCyclePortionCompleted; }
    float EndCyclePortionCompleted() const override { return mEndCyclePortionCompleted; }
    uint32_t NumLoops() const override { return mNumLoops; }
    float Weight0() const override { return mWeight0; }
    float Weight1() const override { return mWeight1; }
    float BlendWeight() const override { return mBlendWeight; }
    float GlobalWeight() const override { return mGlobalWeight; }
    float EndWeight() const override { return mEndWeight; }
    float MidCycleDistance() const override { return mMidCycleDistance; }
    float EndCycleDistance() const override { return mEndCycleDistance; }
    float RampedCycleOrigin() const override { return mRampedCycleOrigin; }
    float MidCycleOrigin() const override { return mMidCycleOrigin; }
    float EndCycleOrigin() const override { return mEndCycleOrigin; }
    bool IsMirrored() const override { return mIsMirrored; }
    cILocoCycle* InverseWeightLocoCycle() const override { return mInverseWeightLocoCycle; }
    bool IsLastLocoCycle() const override { return mIsLastLocoCycle; }
    float HeadingOffset0() const override { return mHeadingOffset0; }
    cIChoreoRequestAnim* ChoreoRequest0() const override { return mChoreoRequest0; }
    cIChoreoRequestAnim* ChoreoRequest1() const override { return mChoreoRequest1; }

    // Shuts the cycle down first.
    virtual ~cLocoCycle();

    // A new animation request for the resource, added to the queue (which holds it); null when none can
    // be made. Its object transform is the identity under the scene node of the queue's owner.
    virtual cKJAutoRefCount<cIChoreoRequestAnim>
    doPlayAnim(cIChoreoQueue* queue, cIChoreoRequestLoco* request, cIAnimResource* resource, int32_t ticks,
               int32_t startTicks, float startPortion, float endPortion, uint32_t expirationRule,
               uint32_t priority, float weight, bool mirrored, uint32_t loops, float speed, float headingOffset);

private:
    uint32_t mCount = 0;
    cKJAutoRefCount<cIAnimResource> mLocoResource0;
    cKJAutoRefCount<cIAnimResource> mLocoResource1;
    float mBlendDistance = 0.0f;
    float mStartDistance = 0.0f;
    float mEndDistance = 0.0f;
    float mStartCyclePortionCompleted = 0.0f;
    float mEndCyclePortionCompleted = 1.0f;
    uint32_t mNumLoops = 1;
    float mWeight0 = 0.0f;
    float mWeight1 = 0.0f;
    float mBlendWeight = 1.0f;
    float mMidCycleDistance = 0.0f;
    float mEndCycleDistance = 0.0f;
    float mRampedCycleOrigin = 0.0f;
    float mMidCycleOrigin = 0.0f;
    float mEndCycleOrigin = 0.0f;
    bool mIsMirrored = false;
    bool mIsLastLocoCycle = false;
    float mRampedDistance = 0.0f;
    float mRampedVelocityStartMPT = 0.0f;
    float mRampedVelocityEndMPT = 0.0f;
    float mRampedTicksDuration = 0.0f;
    float mHeadingOffset0 = 0.0f;
    cKJAutoRefCount<cIChoreoRequestAnim> mChoreoRequest0;
    cKJAutoRefCount<cIChoreoRequestAnim> mChoreoRequest1;
    cKJAutoRefCount<cILocoCycle> mInverseWeightLocoCycle;
    cKJAutoRefCount<cILocoCycle> mNextLocoCycle;
    cILocoCycle* mPreviousLocoCycle = nullptr;
    int32_t mEndTicks = 0x7FFFFF00;
    float mGlobalWeight = 0.0f;
    float mEndWeight = 0.0f;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecLocoCycle();
uint32_t VXCOM_nVXSceneDBAnim_cLocoCycleCLSID();
