#pragma once

#include <cstdint>

#include "anim/runtime/VXChoreoRequestAnim.h"
#include "text/KJString.h"

namespace nVXSceneDBAnim {

// The request that turns the object's head towards its other object 0 and back: an animation request that
// always plays once at speed 1 and carries the look's rates, hold time, look state and switches. Its own
// update only evaluates the weight blend function; how long it has left is asked of the queue's running
// look-at, which does the turning.
class cChoreoRequestLookAt final : public cChoreoRequestAnim, public virtual cIChoreoRequestLookAt {
public:
    static constexpr uint32_t kCLSID = 0x2A6F2E97;
    static constexpr uint32_t kStreamTag = 0x2A6F2E97;
    static constexpr uint32_t kStreamVersion = 5;
    // 135 degrees a second.
    static constexpr float kDefaultTurnRateRPS = 2.3561945f;
    static constexpr int32_t kDefaultHoldTicks = 1000;

    cChoreoRequestLookAt() = default;

    bool QueryInterface(uint32_t iid, void** out) override;
    // Version 2 blocks carry three unused floats after the name; before version 5 the away rate is the
    // towards rate, before version 4 the hold-at-limits flag is not stored. A block that cannot be read
    // leaves the look's fields as they were.
    bool LoadFromStream(cIVXIStream& stream) override;
    bool SaveToStream(cIVXOStream& stream) const override;
    void AnimUpdate(int32_t ticks) override;
    tChoreoType ChoreoType() const override { return kChoreoTypeLookAt; }
    int32_t EndTicks(bool currentLoopOnly) const override;
    int32_t RemainingTicks(bool currentLoopOnly) const override;
    int32_t RemainingTicks(float amount) const override;
    void SetNumLoops(uint32_t) override { mState.numLoops = 1; }
    void SetSpeed(float) override { mState.speed = 1.0f; }

    void SetName(const char* name) override { mName.FromChar(name != nullptr ? name : ""); }
    void SetTurnTowardsRateRPS(float rate) override { mTurnTowardsRateRPS = rate; }
    void SetTurnAwayRateRPS(float rate) override { mTurnAwayRateRPS = rate; }
    void SetHoldTicks(int32_t ticks) override { mHoldTicks = ticks; }
    void SetHoldAtJointLimits(bool hold) override { mHoldAtJointLimits = hold; }
    void SetLookState(tLookState state) override { mLookState = state; }
    void SetRemainingHoldTicks(int32_t ticks) override { mRemainingHoldTicks = ticks; }
    void SetSpineTwistEnabled(bool enabled) override { mSpineTwistEnabled = enabled; }
    void SetLookAtBoxesEnabled(bool enabled) override { mLookAtBoxesEnabled = enabled; }
    const char* Name() const override { return mName.ToChar(); }
    float TurnTowardsRateRPS() const override { return mTurnTowardsRateRPS; }
    float TurnAwayRateRPS() const override { return mTurnAwayRateRPS; }
    int32_t HoldTicks() const override { return mHoldTicks; }
    bool HoldAtJointLimits() const override { return mHoldAtJointLimits; }
    tLookState LookState() const override { return mLookState; }
    int32_t RemainingHoldTicks() const override { return mRemainingHoldTicks; }
    bool IsSpineTwistEnabled() const override { return mSpineTwistEnabled; }
    bool AreLookAtBoxesEnabled() const override { return mLookAtBoxesEnabled; }

    ~cChoreoRequestLookAt() override = default;

private:
    cKJString mName;
    float mTurnTowardsRateRPS = kDefaultTurnRateRPS;
    float mTurnAwayRateRPS = kDefaultTurnRateRPS;
    int32_t mHoldTicks = kDefaultHoldTicks;
    bool mHoldAtJointLimits = false;
    tLookState mLookState = kLookStateInactive;
    int32_t mRemainingHoldTicks = kDefaultHoldTicks;
    bool mSpineTwistEnabled = false;
    bool mLookAtBoxesEnabled = false;
};

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChoreoRequestLookAt();
uint32_t VXCOM_nVXSceneDBAnim_cChoreoRequestLookAtCLSID();
