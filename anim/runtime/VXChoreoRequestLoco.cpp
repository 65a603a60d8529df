/*
 * Moves a locomotion request along its path and predicts when it will end. An update turns elapsed
 * ticks into distance through the velocity function or a constant velocity, distance into a path
 * position and portion, and then derives the weight, the headings and the object's location before
 * the base update handles start, fade-out and end. A synchronising request replaces the distance
 * step: its portion sets the position. The cycle-timed sequence does not advance along the path
 * and takes its expiry and remaining ticks from the cycle fields. EndTicks and RemainingTicks
 * project the same velocity, speed and loops forward.
 */
#include "anim/runtime/VXChoreoRequestLoco.h"

#include <cmath>

#include "anim/resources/VXActiveAnim.h"
#include "anim/resources/VXChoreoQueue.h"
#include "anim/resources/VXEventChannel.h"
#include "anim/runtime/VXChoreoHandler.h"
#include "files/VXStream.h"
#include "scenegraph/geometry/VXSGShapeRefNode.h"

namespace nVXSceneDBAnim {

namespace {

constexpr float kPortionTolerance = 0.000001f;
// A position this close to the end of the path, in the direction of travel, counts as having
// arrived.
constexpr float kPositionTolerance = 0.0001f;
// Equal to the limit in the base expiry test, so the weight StopLocomotion leaves behind counts as
// faded out there.
constexpr float kFadedOutWeight = 0.001f;
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;

// Signed, and negative before the start. The 64-bit difference keeps reserved tick values from
// overflowing.
float ElapsedTicks(int32_t to, int32_t from) {
    return static_cast<float>(static_cast<int64_t>(to) - static_cast<int64_t>(from));
}

// The sequence driven by the walking cycle's own timing, and the two that keep the start heading.
constexpr uint32_t kSequenceCycleTimed = 1;
bool KeepsStartHeading(uint32_t sequence) {
    return sequence == 2 || sequence == 3;
}

} // namespace

// Gives the equivalent turn that is not above `upper`, which need not be the shortest. With an
// upper limit of 3.5, a change of 4.0 becomes -2.28 and -4.0 becomes 2.28, while 3.3 stays as it
// is. A value that is not finite means no turn.
float WrappedHeadingChange(float radians, float upper) {
    if (!std::isfinite(radians)) {
        return 0.0f;
    }
    // One or two whole turns are taken as the stepping would take them; beyond that fmod lands on the
    // same place without stepping.
    double value = radians;
    if (value < -kPi) {
        value = value + kTwoPi < -kPi ? -kPi + std::fmod(value + kPi, static_cast<double>(kTwoPi)) + kTwoPi
                                       : value + kTwoPi;
        // For a whole number of turns below -pi, fmod returns zero and the sum lands on pi;
        // stepping up would have stopped at -pi.
        if (value >= kPi) {
            value -= kTwoPi;
        }
    }
    if (value > upper) {
        value = value - kTwoPi > upper ? upper - kTwoPi + std::fmod(value - upper, static_cast<double>(kTwoPi))
                                       : value - kTwoPi;
        // The same case at the other end: a whole number of turns above `upper` has to land on
        // `upper`, not one turn below it.
        if (value <= upper - kTwoPi) {
            value += kTwoPi;
        }
    }
    return static_cast<float>(value);
}

cChoreoRequestLoco::cChoreoRequestLoco() = default;

// The event channel and the displayed path are counted by hand, so passing null to their setters
// is what releases them. The displayed node also leaves its parent this way.
cChoreoRequestLoco::~cChoreoRequestLoco() {
    SetDisplayedPath(nullptr);
    SetEventChannel(nullptr);
    SetVelocityBlendFunction(nullptr);
    mPath = nullptr;
}

// The base fade-out code queries this id on the request itself to reach its velocity, so the
// answer matters inside the class family too.
bool cChoreoRequestLoco::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIChoreoRequestLoco::kIID) {
        *out = static_cast<cIChoreoRequestLoco*>(this);
        AddRef();
        return true;
    }
    return cChoreoRequest::QueryInterface(iid, out);
}

// Just the base block follows the tag and version. Path, velocity and headings are not stored and
// must be set again after loading.
bool cChoreoRequestLoco::LoadFromStream(cIVXIStream& stream) {
    uint32_t tag = 0;
    uint32_t version = 0;
    return stream.GetUint32(tag) && stream.GetUint32(version) && cChoreoRequest::LoadFromStream(stream);
}

bool cChoreoRequestLoco::SaveToStream(cIVXOStream& stream) const {
    return stream.SetUint32(kStreamTag) && stream.SetUint32(kStreamVersion) &&
           cChoreoRequest::SaveToStream(stream);
}

// The sign is kept in one field and dropped in the other. Without a velocity function the update
// moves by the magnitude, so the direction of travel comes from the speed factor alone.
void cChoreoRequestLoco::SetVelocityMPT(float velocity) {
    mVelocity = velocity;
    mSpeedOfMotion = std::fabs(velocity);
}

// Keeps the direct pointer in step with the counted one; a function of another class leaves it
// null and is called through its interface.
void cChoreoRequestLoco::SetVelocityBlendFunction(cIBlendFunction2* function) {
    mVelocityBlendFunction = function;
    mOwnVelocityFunction = dynamic_cast<const cBlendFunction2*>(function);
}

void cChoreoRequestLoco::SetForwardLocoWeight(uint32_t index, float weight) {
    if (index < kNumForwardLocoWeights) {
        mForwardLocoWeights[index] = weight;
    }
}

void cChoreoRequestLoco::SetEventChannel(cIEventChannel* channel) {
    if (channel == mEventChannel) {
        return;
    }
    // The new channel is held before the old one is released, in case the old one holds the last
    // other reference to it.
    if (channel != nullptr) {
        channel->AddRef();
    }
    cIEventChannel* old = mEventChannel;
    mEventChannel = channel;
    if (old != nullptr) {
        old->Release();
    }
}

void cChoreoRequestLoco::SetDisplayedPath(nVXSceneGraph::cIShapeRefNode* node) {
    // The node is taken out of its parent while this request still holds it. This also happens
    // when the same node is passed again, which then stays held but outside the tree.
    if (nVXSceneGraph::cIShapeRefNode* old = mDisplayedPath) {
        if (nVXSceneGraph::cICompositionTreeNode* parent = old->Parent()) {
            parent->RemoveChild(old);
        }
    }
    if (node == mDisplayedPath) {
        return;
    }
    if (node != nullptr) {
        node->AddRef();
    }
    nVXSceneGraph::cIShapeRefNode* old = mDisplayedPath;
    mDisplayedPath = node;
    if (old != nullptr) {
        old->Release();
    }
}

// `distance` already carries the sign of the speed. Wrapping happens while loops remain; on the
// last loop the position may overshoot and is pulled back by the end test below.
void cChoreoRequestLoco::AdvancePosition(float length, float distance) {
    tState& s = mState;
    if (!(length > 0.0f)) {
        // Without a length there is nothing to travel over or wrap around.
        s.currentDataSourceParam = 0.0f;
    } else {
        float param = s.currentDataSourceParam + distance;
        // A distance that makes the position infinite or NaN is dropped, and the position stays.
        if (!std::isfinite(param)) {
            param = s.currentDataSourceParam;
        }
        if (s.numLoops > 1 && (param < 0.0f || param > length)) {
            // Whole loops are taken off at once and counted signed, so that running out of loops ends
            // the request at its end instead of wrapping the count around to forever.
            float wrapped = std::fmod(param, length);
            if (param < 0.0f) {
                if (wrapped < 0.0f) {
                    wrapped += length;
                }
                // Adding the length to a tiny negative remainder can round up to the length
                // itself, which is the start of the same loop.
                if (wrapped >= length) {
                    wrapped = 0.0f;
                }
            } else if (wrapped == 0.0f) {
                // An exact multiple stays at the end of a loop: 20 on a length of 10 gives
                // position 10 with one loop taken, not position 0 with two.
                wrapped = length;
            }
            // With length 10, position 8 and distance 5, 13 wraps to 3 and (3 - 13) / 10 counts
            // one loop. A distance of 35 wraps 43 to 3 and counts four; with three loops left that
            // is too many, so the request stops at the end of its last loop.
            const double loopsTaken = std::fabs(std::round((static_cast<double>(wrapped) - param) / length));
            param = wrapped;
            if (s.numLoops != kLoopForever) {
                const double loopsLeft = static_cast<double>(s.numLoops) - loopsTaken;
                if (loopsLeft < 1.0) {
                    s.numLoops = 1;
                    param = s.speed < 0.0f ? 0.0f : length;
                } else {
                    s.numLoops = static_cast<uint32_t>(loopsLeft);
                }
            }
        }
        s.currentDataSourceParam = param;
    }
    const float param = s.currentDataSourceParam;
    // The default stands for arrival and also covers a path without length, where both tests below
    // fail and the division is not reached. Travelling backwards, position 2.5 of 10 is a portion
    // of 0.75.
    float portion = 1.0f;
    if (s.speed < 0.0f && param > kPositionTolerance) {
        portion = (length - param) / length;
    } else if (s.speed >= 0.0f && param < length - kPositionTolerance) {
        portion = param / length;
    }
    // On the last loop the overshoot is cut off: with length 10 and end portion 0.8, position 8.3
    // is set back to 8.
    if (s.numLoops <= 1 && portion >= s.endPortionCompleted - kPortionTolerance) {
        portion = s.endPortionCompleted;
        s.currentDataSourceParam = length > 0.0f ? (s.speed < 0.0f ? length * (1.0f - portion) : length * portion)
                                                 : 0.0f;
    }
    s.portionCompleted = portion;
}

void cChoreoRequestLoco::AnimUpdate(int32_t ticks) {
    tState& s = mState;
    // A second update for the same tick must not advance again; it happens when a following
    // request has already updated this one.
    if (ticks != s.currentTicks) {
        const float length = mPath != nullptr ? mPath->PathLength() : 0.0f;
        const float sinceStart = ElapsedTicks(ticks, s.startTicks);
        if (cIChoreoRequest* sync = cChoreoRequest::ChoreoRequestSync()) {
            // The leader is brought to this tick first, so that its portion is current. The chain
            // of synchronising requests must not lead back here, because the tick that would stop
            // the recursion is noted last.
            sync->AnimUpdate(ticks);
            const float portion = sync->PortionCompleted();
            cKJAutoRefCount<cIChoreoRequestLoco> loco;
            if (sync->QueryInterface(cIChoreoRequestLoco::kIID, loco.AsPPVoidParam())) {
                SetVelocityMPT(loco->VelocityMPT());
                const float syncLength = loco->Path() != nullptr ? loco->Path()->PathLength() : 0.0f;
                if (mLocoSequence != kSequenceCycleTimed && syncLength > 0.0f) {
                    // Scales the speed so that both paths take equally long: a path of 20
                    // following one of 10 at speed 1 runs at speed 2.
                    s.speed = length * sync->Speed() / syncLength;
                }
            }
            s.currentDataSourceParam = s.speed < 0.0f ? length * (1.0f - portion) : length * portion;
            s.portionCompleted = portion;
        } else if (sinceStart >= 0.0f) {
            // The first update after the start counts from the start tick, not from the last
            // update: with start 100 and updates at 90 and 110, ten ticks are travelled.
            const int32_t previous = s.startTicksPassed ? s.currentTicks : s.startTicks;
            float distance = 0.0f;
            const float from = ElapsedTicks(previous, s.startTicks);
            if (const cBlendFunction2* own = mOwnVelocityFunction) {
                // The class-qualified calls bind directly, without virtual dispatch. The integral
                // covers the ticks since the last update, and the velocity kept is the one at the
                // new tick.
                distance = s.speed * own->cBlendFunction2::Integral(from, sinceStart);
                SetVelocityMPT(own->cBlendFunction2::Value(sinceStart));
            } else if (cIBlendFunction2* velocity = mVelocityBlendFunction) {
                distance = s.speed * velocity->Integral(from, sinceStart);
                SetVelocityMPT(velocity->Value(sinceStart));
            } else {
                distance = s.speed * mSpeedOfMotion * ElapsedTicks(ticks, previous);
            }
            if (mLocoSequence == kSequenceCycleTimed) {
                // Zero keeps the base update from seeing the end of the path; expiry is left to
                // IsExpired, which looks at the cycle.
                s.portionCompleted = 0.0f;
            } else {
                AdvancePosition(length, distance);
            }
        }
        // The weight must be set before the base update, whose expiry test reads it.
        if (const cBlendFunction2* own = OwnWeightFunction()) {
            s.weight = own->cBlendFunction2::Value(sinceStart);
        } else if (cIBlendFunction2* weight = cChoreoRequest::WeightBlendFunction()) {
            s.weight = weight->Value(sinceStart);
        }

        mCurrentLocoHeading = mStartHeading;
        if (length > 0.0f) {
            if (!KeepsStartHeading(mLocoSequence)) {
                mCurrentLocoHeading = mPath->Heading(s.currentDataSourceParam);
            }
            const bool atEnd =
                s.numLoops <= 1 && s.portionCompleted >= s.endPortionCompleted - kPortionTolerance;
            mCurrentPlacementHeading = atEnd ? mEndHeading : mCurrentLocoHeading;
        } else {
            // Without a path length the request turns on the spot, by the share of its time that
            // has passed: a quarter of the span gives a quarter of the turn. The end is worked out
            // from the previous update's tick, so on the first update, unless an end is already
            // fixed, the start heading stays.
            const int32_t endTicks = EndTicks(false);
            if (endTicks != kNeverEndingTicks) {
                const float change = WrappedHeadingChange(mEndHeading - mStartHeading, kLargestTurn);
                const float span = ElapsedTicks(endTicks, s.startTicks);
                float f = span != 0.0f ? sinceStart / span : 1.0f;
                f = f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f);
                mCurrentLocoHeading = mStartHeading + f * change;
            }
            mCurrentPlacementHeading = mCurrentLocoHeading;
        }
        if (mPath != nullptr) {
            nVXNumerics::cVector3f location = mPath->Location(s.currentDataSourceParam);
            s.objectTransform.ImplTransformH1(location);
            mCurrentPathLocation = location;
        }
    }
    // Last, because it overwrites the current tick that the steps above use as the previous one.
    cChoreoRequest::AnimUpdate(ticks);
}

bool cChoreoRequestLoco::IsExpired() {
    if (mLocoSequence != kSequenceCycleTimed) {
        return cChoreoRequest::IsExpired();
    }
    tState& s = mState;
    const float portion = s.portionCompleted;
    const float weight = s.weight;
    // The base rules are applied to the cycle's progress and weight by lending them its fields.
    // The path's values are put back afterwards, while a status or end tick set by the base stays.
    s.portionCompleted = mCyclePortionCompleted;
    s.weight = mCycleGlobalWeight;
    const bool expired = cChoreoRequest::IsExpired();
    s.portionCompleted = portion;
    s.weight = weight;
    return expired;
}

// The result is empty without a queue, a locomotion handler or a running animation, so callers
// have to test it.
cKJAutoRefCount<cIActiveAnimLoco> cChoreoRequestLoco::ActiveAnimLoco() const {
    cKJAutoRefCount<cIActiveAnimLoco> animation;
    cIChoreoQueue* queue = cChoreoRequest::ChoreoQueue();
    cKJAutoRefCount<cIChoreoHandlerLoco> handler;
    if (queue == nullptr || !queue->QIChoreoHandler(cIChoreoHandlerLoco::kIID, handler.AsPPVoidParam(), 0) ||
        handler == nullptr) {
        return animation;
    }
    if (cIActiveAnim* running = handler->ActiveAnim(static_cast<const cIChoreoRequestLoco*>(this))) {
        running->QueryInterface(cIActiveAnimLoco::kIID, animation.AsPPVoidParam());
    }
    return animation;
}

void cChoreoRequestLoco::MarkForRemoval() {
    cChoreoRequest::MarkForRemoval();
    if (cKJAutoRefCount<cIActiveAnimLoco> animation = ActiveAnimLoco(); animation != nullptr) {
        animation->MarkForRemoval();
    }
}

void cChoreoRequestLoco::StopLocomotion(int32_t ticks, bool stopNow, bool addStandingCycle) {
    tState& s = mState;
    s.numLoops = 1;
    if (s.startTicksPassed && s.weight > kFadedOutWeight) {
        // A walk under way is reshaped by the locomotion handler's running animation, then the request is
        // aborted at its current status.
        if (cKJAutoRefCount<cIActiveAnimLoco> animation = ActiveAnimLoco(); animation != nullptr) {
            animation->StopLocomotion(stopNow, addStandingCycle);
            Abort(ticks, cChoreoRequest::Status(), false);
        }
        return;
    }
    // A request that has not started or has already faded has nothing to play out and finishes at
    // once. Dropping both functions keeps a later update from computing a new weight or velocity.
    s.weight = kFadedOutWeight;
    SetWeightBlendFunction(nullptr);
    SetVelocityBlendFunction(nullptr);
    Abort(ticks, kStatusFinished, false);
}

// These tests also keep the divisions by speed and velocity in RemainingTicks away from zero. A
// zero velocity does not matter while a function is set, since the field then just holds its
// latest value.
bool cChoreoRequestLoco::EndUnknown(bool currentLoopOnly) const {
    const tState& s = mState;
    return s.speed == 0.0f || (mVelocityBlendFunction == nullptr && mVelocity == 0.0f) ||
           s.currentTicks == kUnsetTicks || (!currentLoopOnly && s.numLoops == kLoopForever);
}

int32_t cChoreoRequestLoco::EndTicks(bool currentLoopOnly) const {
    const tState& s = mState;
    if (s.actualEndTicks != kNeverEndingTicks) {
        return s.actualEndTicks;
    }
    if (EndUnknown(currentLoopOnly)) {
        return kNeverEndingTicks;
    }
    if (mLocoSequence == kSequenceCycleTimed) {
        return mCycleRemainingTicks == kNeverEndingTicks
                   ? kNeverEndingTicks
                   : TruncatedTicks(static_cast<double>(s.currentTicks) + mCycleRemainingTicks);
    }
    // Added as doubles and clamped, so a never-ending remainder cannot overflow.
    return TruncatedTicks(static_cast<double>(RemainingTicks(currentLoopOnly)) + s.currentTicks);
}

int32_t cChoreoRequestLoco::RemainingTicks(bool currentLoopOnly) const {
    const tState& s = mState;
    if (s.actualEndTicks != kNeverEndingTicks) {
        return 0;
    }
    if (EndUnknown(currentLoopOnly)) {
        return kNeverEndingTicks;
    }
    float elapsed = ElapsedTicks(s.currentTicks, s.startTicks);
    // Before the start the wait is part of the answer: at tick 80 with start 100, 20 ticks are
    // added and playing time counts from zero.
    double total = elapsed < 0.0f ? -elapsed : 0.0f;
    elapsed = elapsed < 0.0f ? 0.0f : elapsed;
    const float speed = std::fabs(s.speed);
    if (mLocoSequence == kSequenceCycleTimed) {
        return mCycleRemainingTicks;
    }
    const float length = LocoPathLength();
    // Only the last loop ends at the end portion; earlier ones run to 1. Raising the limit to the
    // current portion keeps the distance from going negative.
    float last = s.numLoops == 1 ? s.endPortionCompleted : 1.0f;
    if (last < s.portionCompleted) {
        last = s.portionCompleted;
    }
    if (cIBlendFunction2* velocity = mVelocityBlendFunction) {
        const float rest = velocity->DurationTicks() - elapsed;
        if (currentLoopOnly) {
            const float distance = (last - s.portionCompleted) * length / speed;
            float to = 0.0f;
            // The function answers in ticks since the start, so the elapsed part is taken off. If
            // it does not cover the distance, the rest of its duration is used.
            total += velocity->TicksToOfIntegral(elapsed, distance, &to) ? to - elapsed : rest;
        } else {
            total += rest;
        }
    } else if (currentLoopOnly) {
        total += (last - s.portionCompleted) * length / (speed * std::fabs(mVelocity));
    } else {
        // The rest of this pass plus the further loops: length 10, portion 0.25, three loops,
        // speed 1 and velocity 0.5 give 10 * 2.75 / 0.5 = 55 ticks.
        const float playing = length *
                              (s.endPortionCompleted - s.portionCompleted + static_cast<float>(s.numLoops) - 1.0f) /
                              (speed * std::fabs(mVelocity));
        if (playing > 0.0f) {
            total += playing;
        }
    }
    return RoundedTicks(total);
}

int32_t cChoreoRequestLoco::RemainingTicks(float distance) const {
    const tState& s = mState;
    if (distance <= 0.0f || s.actualEndTicks != kNeverEndingTicks) {
        return 0;
    }
    if (s.speed == 0.0f || (mVelocityBlendFunction == nullptr && mVelocity == 0.0f) ||
        s.currentTicks == kUnsetTicks) {
        return kNeverEndingTicks;
    }
    float elapsed = ElapsedTicks(s.currentTicks, s.startTicks);
    double total = elapsed < 0.0f ? -elapsed : 0.0f;
    elapsed = elapsed < 0.0f ? 0.0f : elapsed;
    if (mLocoSequence == kSequenceCycleTimed) {
        // The cycle's timing is not tied to a distance, so the whole remaining time is given. The
        // bool argument selects the other overload.
        return RemainingTicks(false);
    }
    if (mPath == nullptr) {
        return RoundedTicks(total);
    }
    const float speed = std::fabs(s.speed);
    float most = s.endPortionCompleted - s.portionCompleted + static_cast<float>(s.numLoops) - 1.0f;
    if (most < 0.0f) {
        return 0;
    }
    const float length = mPath->PathLength();
    if (length > 0.0f) {
        most *= length;
    }
    // A distance beyond what is left is cut to just past the end: half of a 10-unit path on the
    // last loop leaves 5, so asking for 8 uses 5.01. Endless loops have no such limit.
    if (s.numLoops != kLoopForever && distance > most + 0.01f) {
        distance = most + 0.01f;
    }
    if (cIBlendFunction2* velocity = mVelocityBlendFunction) {
        float to = 0.0f;
        total += velocity->TicksToOfIntegral(elapsed, distance / speed, &to) ? to - elapsed
                                                                             : velocity->DurationTicks() - elapsed;
    } else {
        total += distance / (speed * std::fabs(mVelocity));
    }
    return RoundedTicks(total);
}

} // namespace nVXSceneDBAnim

// The object is handed out with a count of zero, so the receiver takes the first reference.
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChoreoRequestLoco() {
    return static_cast<nVXSceneDBAnim::cIChoreoRequest*>(new nVXSceneDBAnim::cChoreoRequestLoco());
}

uint32_t VXCOM_nVXSceneDBAnim_cChoreoRequestLocoCLSID() {
    return nVXSceneDBAnim::cChoreoRequestLoco::kCLSID;
}
