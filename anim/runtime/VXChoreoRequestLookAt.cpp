/*
 * Answers timing questions for a look-at request by asking the look-at that is running for it, and
 * stores the request's settings in a versioned stream block. Updates refresh the blend weight from
 * the ticks since the start, then run the root request's update. The end tick is built on the
 * remaining ticks, which in turn go from the request to its queue, the queue's IK handler and that
 * handler's active look-at. Once an actual end tick is set it overrides all estimates.
 */
#include "anim/runtime/VXChoreoRequestLookAt.h"

#include <algorithm>

#include "anim/resources/VXActiveAnim.h"
#include "anim/resources/VXChoreoQueue.h"
#include "anim/runtime/VXChoreoHandler.h"
#include "files/VXStream.h"

namespace nVXSceneDBAnim {

namespace {

// The running look-at of the queue's IK handler, borrowed (the handler holds it); null without one.
cIActiveAnimLookAt* QueueLookAt(const cIChoreoQueue* queue) {
    cKJAutoRefCount<cIChoreoHandlerIK> handler;
    if (!queue->QIChoreoHandler(cIChoreoHandlerIK::kIID, handler.AsPPVoidParam(), 0) || handler == nullptr) {
        return nullptr;
    }
    cKJAutoRefCount<cIActiveAnimLookAt> look;
    if (!handler->QIActiveAnim(cIActiveAnimLookAt::kIID, look.AsPPVoidParam(), 0)) {
        return nullptr;
    }
    return look;
}

} // namespace

bool cChoreoRequestLookAt::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIChoreoRequestLookAt::kIID) {
        *out = static_cast<cIChoreoRequestLookAt*>(this);
        AddRef();
        return true;
    }
    return cChoreoRequestAnim::QueryInterface(iid, out);
}

bool cChoreoRequestLookAt::LoadFromStream(cIVXIStream& stream) {
    uint32_t tag = 0;
    uint32_t version = 0;
    // Read in the order SaveToStream writes; the version read here decides which of the later
    // fields are present.
    if (!stream.GetUint32(tag) || !stream.GetUint32(version) || !cChoreoRequestAnim::LoadFromStream(stream)) {
        return false;
    }
    cKJString name;
    if (!stream.GetVXStr(name)) {
        return false;
    }
    if (version == 2) {
        float unused[3] = {};
        if (!stream.GetFloat32(unused[0]) || !stream.GetFloat32(unused[1]) || !stream.GetFloat32(unused[2])) {
            return false;
        }
    }
    float towards = 0.0f;
    if (!stream.GetFloat32(towards)) {
        return false;
    }
    float away = towards;
    if (version >= 5 && !stream.GetFloat32(away)) {
        return false;
    }
    int32_t hold = 0;
    int32_t state = 0;
    int32_t remaining = 0;
    if (!stream.GetSint32(hold) || !stream.GetSint32(state) || !stream.GetSint32(remaining)) {
        return false;
    }
    // A block older than version 4 keeps the value the request already has.
    bool holdAtLimits = mHoldAtJointLimits;
    if (version >= 4) {
        int32_t flag = 0;
        if (!stream.GetSint32(flag)) {
            return false;
        }
        holdAtLimits = flag != 0;
    }
    // Assigned only after the last read has succeeded, so a short block changes none of these
    // fields. The base part has already been loaded by then.
    mName.FromChar(name.ToChar());
    mTurnTowardsRateRPS = towards;
    mTurnAwayRateRPS = away;
    mHoldTicks = hold;
    mLookState = static_cast<tLookState>(state);
    mRemainingHoldTicks = remaining;
    mHoldAtJointLimits = holdAtLimits;
    return true;
}

bool cChoreoRequestLookAt::SaveToStream(cIVXOStream& stream) const {
    // The spine twist and look-at box switches are not stored. A change to this order or to the
    // set of fields needs a new version and a matching branch in LoadFromStream.
    return stream.SetUint32(kStreamTag) && stream.SetUint32(kStreamVersion) &&
           cChoreoRequestAnim::SaveToStream(stream) && stream.SetVXStr(mName) &&
           stream.SetFloat32(mTurnTowardsRateRPS) && stream.SetFloat32(mTurnAwayRateRPS) &&
           stream.SetSint32(mHoldTicks) && stream.SetSint32(mLookState) && stream.SetSint32(mRemainingHoldTicks) &&
           stream.SetSint32(mHoldAtJointLimits ? 1 : 0);
}

void cChoreoRequestLookAt::AnimUpdate(int32_t ticks) {
    tState& s = mState;
    if (ticks != s.currentTicks) {
        // Subtracted in 64 bits because tick values far apart overflow 32: 2,000,000,000 less
        // -2,000,000,000 is 4,000,000,000.
        const float sinceStart =
            static_cast<float>(static_cast<int64_t>(ticks) - static_cast<int64_t>(s.startTicks));
        if (const cBlendFunction2* own = OwnWeightFunction()) {
            // The qualified name makes this a direct call instead of a virtual one.
            s.weight = own->cBlendFunction2::Value(sinceStart);
        } else if (cIBlendFunction2* weight = cChoreoRequest::WeightBlendFunction()) {
            s.weight = weight->Value(sinceStart);
        }
    }
    // Goes straight to the root class, passing over cChoreoRequestAnim, and runs even when the
    // tick has not changed.
    cChoreoRequest::AnimUpdate(ticks);
}

int32_t cChoreoRequestLookAt::RemainingTicks(bool) const {
    const tState& s = mState;
    if (s.actualEndTicks != kNeverEndingTicks) {
        return 0;
    }
    if (s.currentTicks == kUnsetTicks || !s.startTicksPassed) {
        return kNeverEndingTicks;
    }
    const cIChoreoQueue* queue = ChoreoQueue();
    if (queue == nullptr) {
        return 0;
    }
    cIActiveAnimLookAt* look = QueueLookAt(queue);
    // A look-at that is now serving another request says nothing about this one, which then has 0
    // ticks left.
    if (look == nullptr || look->ActiveChoreoRequestLookAt() != static_cast<const cIChoreoRequestLookAt*>(this)) {
        return 0;
    }
    // Saturates: an estimate that is not finite or too large reads as never ending.
    return RoundedTicks(look->EstimatedRemainingTicks());
}

int32_t cChoreoRequestLookAt::RemainingTicks(float amount) const {
    const tState& s = mState;
    if (amount <= 0.0f || s.actualEndTicks != kNeverEndingTicks) {
        return 0;
    }
    if (s.currentTicks != kUnsetTicks && s.startTicksPassed) {
        // Caps the amount at what is left: 500 asked with 300 remaining gives 300. Doubles hold
        // every 32-bit tick exactly, which floats do not.
        return RoundedTicks(std::min(static_cast<double>(amount), static_cast<double>(RemainingTicks(false))));
    }
    return kNeverEndingTicks;
}

int32_t cChoreoRequestLookAt::EndTicks(bool currentLoopOnly) const {
    const tState& s = mState;
    if (s.actualEndTicks != kNeverEndingTicks) {
        return s.actualEndTicks;
    }
    if (s.currentTicks == kUnsetTicks) {
        return kNeverEndingTicks;
    }
    const int32_t remaining = RemainingTicks(currentLoopOnly);
    // Tested before the addition, so the never-ending marker is not mistaken for a duration.
    if (remaining == kNeverEndingTicks) {
        return kNeverEndingTicks;
    }
    // At tick 5000 with 300 remaining the end is 5300; with 0 remaining it is the current tick.
    // The sum is made in double so that it cannot overflow 32 bits.
    return TruncatedTicks(static_cast<double>(remaining) + s.currentTicks);
}

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChoreoRequestLookAt() {
    return static_cast<nVXSceneDBAnim::cIChoreoRequest*>(new nVXSceneDBAnim::cChoreoRequestLookAt());
}

uint32_t VXCOM_nVXSceneDBAnim_cChoreoRequestLookAtCLSID() {
    return nVXSceneDBAnim::cChoreoRequestLookAt::kCLSID;
}
