/*
 * Plays an animation request: each new tick moves a position through the resource's duration,
 * counts loops down and evaluates the blend weight. The position comes from elapsed time and
 * speed, or is copied as a portion from a sync request, or is left alone under external sync.
 * AnimUpdate does this work and AdvancePosition handles the wrapping at the loop ends. The
 * remaining-time and end-time queries change nothing and extrapolate from the state of the last
 * update, so they answer "never ending" until a first update has set the current ticks.
 */
#include "anim/runtime/VXChoreoRequestAnim.h"

#include <cmath>

#include "files/VXStream.h"

namespace nVXSceneDBAnim {

namespace {

// Slack for float rounding, so that a last loop landing a hair short of its end portion still
// counts as finished.
constexpr float kPortionTolerance = 0.000001f;

float ElapsedTicks(int32_t to, int32_t from) {
    // Subtracting in 64 bits keeps distant tick values from overflowing: 2000000000 minus
    // -2000000000 does not fit in an int32_t.
    return static_cast<float>(static_cast<int64_t>(to) - static_cast<int64_t>(from));
}

} // namespace

cChoreoRequestAnim::~cChoreoRequestAnim() {
    while (!mOtherObjects.empty()) {
        RemoveOtherObject(0);
    }
    mChoreoRequestLoco = nullptr;
}

bool cChoreoRequestAnim::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIChoreoRequestAnim::kIID) {
        *out = static_cast<cIChoreoRequestAnim*>(this);
        AddRef();
        return true;
    }
    return cChoreoRequest::QueryInterface(iid, out);
}

// Reads in the order SaveToStream writes: tag, version, then the base class data. The first failed
// read stops the chain and gives false.
bool cChoreoRequestAnim::LoadFromStream(cIVXIStream& stream) {
    uint32_t tag = 0;
    uint32_t version = 0;
    return stream.GetUint32(tag) && stream.GetUint32(version) && cChoreoRequest::LoadFromStream(stream);
}

bool cChoreoRequestAnim::SaveToStream(cIVXOStream& stream) const {
    return stream.SetUint32(kStreamTag) && stream.SetUint32(kStreamVersion) &&
           cChoreoRequest::SaveToStream(stream);
}

// Needs a duration above zero, since it divides by it; AnimUpdate handles the zero case itself.
// The position runs from 0 to duration, and a negative speed moves it down towards 0.
void cChoreoRequestAnim::AdvancePosition(float duration, float elapsedTicks) {
    tState& s = mState;
    float param = s.currentDataSourceParam + elapsedTicks * s.speed;
    if (!std::isfinite(param)) {
        param = s.currentDataSourceParam;
    }
    const bool looping = s.numLoops > 1;
    if (looping && (param < 0.0f || param > duration)) {
        // Whole loops are taken off at once and counted signed, so that running out of loops ends the
        // request at its end instead of wrapping the count around to forever.
        float wrapped = std::fmod(param, duration);
        // fmod keeps the sign, so with duration 100 a position of -30 gives -30 and becomes 70. A
        // tiny negative remainder can round up to the full duration when added, hence the reset to
        // 0.
        if (param < 0.0f) {
            if (wrapped < 0.0f) {
                wrapped += duration;
            }
            if (wrapped >= duration) {
                wrapped = 0.0f;
            }
        } else if (wrapped == 0.0f) {
            // An exact multiple going forward is the end of a loop, not the start of the next: 200
            // of 100 stays at 100 with one loop taken.
            wrapped = duration;
        }
        // With duration 100, position 250 wraps to 50 and takes 2 loops: a count of 3 drops to 1,
        // while a count of 2 runs out and stops at the end.
        const double loopsTaken = std::fabs(std::round((static_cast<double>(wrapped) - param) / duration));
        param = wrapped;
        if (s.numLoops != kLoopForever) {
            const double loopsLeft = static_cast<double>(s.numLoops) - loopsTaken;
            if (loopsLeft < 1.0) {
                s.numLoops = 1;
                param = s.speed < 0.0f ? 0.0f : duration;
            } else {
                s.numLoops = static_cast<uint32_t>(loopsLeft);
            }
        }
    }
    // The portion measures progress in the playing direction, so at negative speed it grows as the
    // position falls; position 30 of 100 is then 0.7.
    float portion = 1.0f;
    if (s.speed < 0.0f && param > 0.0f) {
        portion = (duration - param) / duration;
    } else if (s.speed >= 0.0f && param < duration) {
        portion = param / duration;
    }
    // Only the last loop stops at the end portion. With 0.8 and duration 100, playback holds at
    // position 80 forwards or 20 backwards.
    if (s.numLoops <= 1 && portion >= s.endPortionCompleted - kPortionTolerance) {
        portion = s.endPortionCompleted;
        param = s.speed < 0.0f ? duration * (1.0f - portion) : duration * portion;
    }
    s.currentDataSourceParam = param;
    s.portionCompleted = portion;
}

void cChoreoRequestAnim::AnimUpdate(int32_t ticks) {
    tState& s = mState;
    // A repeated call for the same tick must not advance the position twice; only the base class
    // update runs then.
    if (ticks != s.currentTicks) {
        const float sinceStart = ElapsedTicks(ticks, s.startTicks);
        if (!mExternalSyncEnabled) {
            cIAnimResource* resource = cChoreoRequest::AnimResource();
            const float duration = resource != nullptr ? resource->DurationTicks() : 0.0f;
            if (cIChoreoRequest* sync = cChoreoRequest::ChoreoRequestSync()) {
                // The sync request is brought to the same tick first, so the portion copied from
                // it is current. Speed scales with the durations: 200 ticks against 100 at speed 1
                // plays at 2, and both finish a loop together.
                sync->AnimUpdate(ticks);
                const float portion = sync->PortionCompleted();
                cIAnimResource* syncResource = sync->AnimResource();
                const float syncDuration = syncResource != nullptr ? syncResource->DurationTicks() : 0.0f;
                if (syncDuration > 0.0f) {
                    s.speed = duration * sync->Speed() / syncDuration;
                }
                s.currentDataSourceParam = s.speed < 0.0f ? duration * (1.0f - portion) : duration * portion;
                s.portionCompleted = portion;
            } else if (sinceStart >= 0.0f) {
                // Until the start is marked as passed, time counts from the start tick: a start at
                // 100 first updated at 130 advances by 30.
                const int32_t previous = s.startTicksPassed ? s.currentTicks : s.startTicks;
                const float elapsed = ElapsedTicks(ticks, previous);
                if (duration <= 0.0f) {
                    if (s.numLoops != kLoopForever) {
                        // Without a duration, a loop lasts 1 / |speed| ticks: 5 loops at speed 0.5
                        // become 3 after 4 ticks. The negated test below also turns a NaN into 1.
                        float loops = static_cast<float>(s.numLoops) - std::fabs(s.speed) * elapsed;
                        if (!(loops >= 1.0f)) {
                            loops = 1.0f;
                        }
                        // The count stays below the forever value however far time runs back.
                        s.numLoops = loops < 4294967040.0f ? static_cast<uint32_t>(loops) : kLoopForever - 1;
                    }
                    s.portionCompleted = 1.0f;
                } else {
                    AdvancePosition(duration, elapsed);
                }
            }
        }
        // The weight follows time since the start, even under external sync, and keeps its value
        // when there is no blend function.
        if (const cBlendFunction2* own = OwnWeightFunction()) {
            s.weight = own->cBlendFunction2::Value(sinceStart);
        } else if (cIBlendFunction2* weight = cChoreoRequest::WeightBlendFunction()) {
            s.weight = weight->Value(sinceStart);
        }
    }
    // Comes last because the code above still needs the current ticks and the start flag as the
    // previous update left them.
    cChoreoRequest::AnimUpdate(ticks);
}

bool cChoreoRequestAnim::EndUnknown(bool currentLoopOnly) const {
    const tState& s = mState;
    return s.speed == 0.0f || s.currentTicks == kUnsetTicks ||
           (!currentLoopOnly && s.numLoops == kLoopForever);
}

// Time until the start plus playing time at the present speed. For duration 100, portion 0.25, end
// portion 0.8, 3 loops and speed 2, that is 100 * (0.8 - 0.25 + 2) / 2 = 127.5 ticks before
// rounding, or 37.5 for the current loop alone, which runs to its full end.
int32_t cChoreoRequestAnim::RemainingTicks(bool currentLoopOnly) const {
    const tState& s = mState;
    if (s.actualEndTicks != kNeverEndingTicks) {
        return 0;
    }
    if (EndUnknown(currentLoopOnly)) {
        return kNeverEndingTicks;
    }
    const float waiting = s.startTicks > s.currentTicks ? ElapsedTicks(s.startTicks, s.currentTicks) : 0.0f;
    cIAnimResource* resource = AnimResource();
    if (resource == nullptr) {
        return RoundedTicks(waiting);
    }
    const float duration = resource->DurationTicks();
    const float speed = std::fabs(s.speed);
    const float last = s.numLoops == 1 ? s.endPortionCompleted : 1.0f;
    float playing = 0.0f;
    if (currentLoopOnly) {
        playing = duration * (last - s.portionCompleted) / speed;
    } else if (duration != 0.0f) {
        playing = duration *
                  (s.endPortionCompleted - s.portionCompleted + static_cast<float>(s.numLoops) - 1.0f) /
                  speed;
    } else {
        playing = (static_cast<float>(s.numLoops) - 1.0f) / speed;
    }
    return RoundedTicks(playing > 0.0f ? waiting + playing : waiting);
}

int32_t cChoreoRequestAnim::EndTicks(bool currentLoopOnly) const {
    const tState& s = mState;
    if (s.actualEndTicks != kNeverEndingTicks) {
        return s.actualEndTicks;
    }
    // Must precede the sum below, or the never-ending marker would be added to the current ticks
    // as if it were a time.
    if (EndUnknown(currentLoopOnly)) {
        return kNeverEndingTicks;
    }
    if (AnimResource() == nullptr) {
        return s.startTicks;
    }
    return TruncatedTicks(static_cast<double>(RemainingTicks(currentLoopOnly)) + s.currentTicks);
}

// Converts an amount of playback into time: 50 at speed 2 takes 25 ticks, plus any wait for the
// start. Unless looping forever, the amount is capped at what is left to play; with no duration it
// counts loops.
int32_t cChoreoRequestAnim::RemainingTicks(float amount) const {
    const tState& s = mState;
    if (amount <= 0.0f || s.actualEndTicks != kNeverEndingTicks) {
        return 0;
    }
    if (s.speed == 0.0f || s.currentTicks == kUnsetTicks) {
        return kNeverEndingTicks;
    }
    const float waiting = s.startTicks > s.currentTicks ? ElapsedTicks(s.startTicks, s.currentTicks) : 0.0f;
    cIAnimResource* resource = AnimResource();
    if (resource == nullptr) {
        return RoundedTicks(waiting);
    }
    const float duration = resource->DurationTicks();
    const float loopsLeft =
        s.endPortionCompleted - s.portionCompleted + static_cast<float>(s.numLoops) - 1.0f;
    if (loopsLeft < 0.0f) {
        return 0;
    }
    if (s.numLoops != kLoopForever) {
        const float most = duration > 0.0f ? loopsLeft * duration : loopsLeft;
        if (amount > most) {
            amount = most;
        }
    }
    return RoundedTicks(waiting + amount / std::fabs(s.speed));
}

void cChoreoRequestAnim::AddOtherObject(nVXSceneGraph::cITransformNode* node,
                                        const nVXCompGeom::cOrthogonalTransform* offsetTransform) {
    // Node and offset share an index across the two arrays, so both grow and shrink together. A
    // null offset stores a default-constructed transform.
    mOtherObjects.emplace_back(node);
    mOffsetTransforms.push_back(offsetTransform != nullptr ? *offsetTransform
                                                           : nVXCompGeom::cOrthogonalTransform());
}

// The index must be below the number of entries, and later entries move down by one.
void cChoreoRequestAnim::RemoveOtherObject(uint32_t index) {
    mOtherObjects.erase(mOtherObjects.begin() + index);
    mOffsetTransforms.erase(mOffsetTransforms.begin() + index);
}

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChoreoRequestAnim() {
    return static_cast<nVXSceneDBAnim::cIChoreoRequest*>(new nVXSceneDBAnim::cChoreoRequestAnim());
}

uint32_t VXCOM_nVXSceneDBAnim_cChoreoRequestAnimCLSID() {
    return nVXSceneDBAnim::cChoreoRequestAnim::kCLSID;
}
