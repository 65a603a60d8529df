/*
 * Runs the part of a request's life that the request kinds share: start, fade-out, end, expiry and
 * storage. A kind first sets its position, portion and weight for the tick and then calls the base
 * update, which marks the start, places the beginning of the fade-out, notes the tick and asks
 * IsExpired whether the request is done. UpdateStatusAndHandleEvents is the outer call: it runs
 * that update and then the one of the running animation. These steps share mState. Unset and
 * never-ending ticks are reserved values that tick arithmetic must skip or clamp to.
 */
#include "anim/runtime/VXChoreoRequestBase.h"

#include "anim/resources/VXActiveAnim.h"
#include "anim/resources/VXChoreoQueue.h"
#include "anim/runtime/VXChoreoHandler.h"

#include <cmath>

#include "files/VXStream.h"
#include "framework/VXCOM.h"

namespace nVXSceneDBAnim {

namespace {

// A portion this close to the end portion counts as the end, so rounding in a division cannot keep
// a finished request going.
constexpr float kPortionTolerance = 0.000001f;
constexpr float kFadedOutWeight = 0.001f;

// Both bounds are tested while the value is still a double, because converting an out-of-range
// double to int32_t is undefined. The first test is negated so that a NaN, which fails every
// comparison, leaves there and does not reach the cast.
int32_t ClampTicks(double ticks) {
    if (!(ticks < static_cast<double>(cIChoreoRequest::kNeverEndingTicks))) {
        return cIChoreoRequest::kNeverEndingTicks;
    }
    if (ticks < static_cast<double>(cIChoreoRequest::kUnsetTicks)) {
        return cIChoreoRequest::kUnsetTicks;
    }
    return static_cast<int32_t>(ticks);
}

// Eight floats go out: translation, rotation and a constant 1 that ReadTransform reads and drops.
// The two must stay in step, or every later field of the block shifts.
bool WriteTransform(cIVXOStream& stream, const nVXCompGeom::cOrthogonalTransform& transform) {
    const nVXCompGeom::tVector3& t = transform.Translation();
    const nVXCompGeom::tQuaternion& q = transform.Rotation();
    return stream.SetFloat32(t[0]) && stream.SetFloat32(t[1]) && stream.SetFloat32(t[2]) &&
           stream.SetFloat32(q[0]) && stream.SetFloat32(q[1]) && stream.SetFloat32(q[2]) &&
           stream.SetFloat32(q[3]) && stream.SetFloat32(1.0f);
}

// Fills the transform in place, so a stream that ends early leaves it half written; the caller
// passes a copy it can discard.
bool ReadTransform(cIVXIStream& stream, nVXCompGeom::cOrthogonalTransform& transform) {
    nVXCompGeom::tVector3& t = transform.Translation();
    nVXCompGeom::tQuaternion& q = transform.Rotation();
    float scale = 0.0f;
    return stream.GetFloat32(t[0]) && stream.GetFloat32(t[1]) && stream.GetFloat32(t[2]) &&
           stream.GetFloat32(q[0]) && stream.GetFloat32(q[1]) && stream.GetFloat32(q[2]) &&
           stream.GetFloat32(q[3]) && stream.GetFloat32(scale);
}

bool ReadFlag(cIVXIStream& stream, bool& flag) {
    int32_t value = 0;
    if (!stream.GetSint32(value)) {
        return false;
    }
    flag = value != 0;
    return true;
}

} // namespace

// Adding 0.5 before truncating toward zero rounds 2.6 to 3, but turns -2.6 into -2.1 and so into
// -2.
int32_t RoundedTicks(double ticks) {
    return ClampTicks(ticks + 0.5);
}

int32_t TruncatedTicks(double ticks) {
    return ClampTicks(ticks);
}

cChoreoRequest::cChoreoRequest() = default;

// On success the caller owns one new reference; on failure `out` is left untouched. A kind answers
// its own id first and passes the others here.
bool cChoreoRequest::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIChoreoRequest::kIID)) {
        return false;
    }
    // The interfaces derive virtually from cIVXUnknown, so each id gets the pointer of its own base.
    if (iid == cIVXUnknown::kIID) {
        *out = static_cast<cIVXUnknown*>(static_cast<cIChoreoRequest*>(this));
    } else {
        *out = static_cast<cIChoreoRequest*>(this);
    }
    AddRef();
    return true;
}

// The count starts at zero, so a holder takes a reference before it releases one. The result is
// kept in a local because mCount is gone after the delete.
uint32_t cChoreoRequest::Release() {
    const uint32_t count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

// The order of the writes is the format, and LoadFromStream repeats it field by field. The
// synchronising request, resource, event handler, queue and parent node are left out, so they have
// to be set again after loading.
bool cChoreoRequest::SaveToStream(cIVXOStream& stream) const {
    const tState& s = mState;
    const bool head = stream.SetUint32(kStreamTag) && stream.SetUint32(kStreamVersion) &&
                      stream.SetSint32(s.status) && stream.SetSint32(s.aborted ? 1 : 0) &&
                      stream.SetSint32(s.startTicks) && stream.SetSint32(s.actualEndTicks) &&
                      stream.SetFloat32(s.portionCompleted) && stream.SetFloat32(s.endPortionCompleted) &&
                      stream.SetSint32(static_cast<int32_t>(s.expirationRule)) &&
                      stream.SetSint32(static_cast<int32_t>(s.priority)) && stream.SetFloat32(s.weight) &&
                      stream.SetSint32(mWeightBlendFunction != nullptr ? 1 : 0);
    if (!head || (mWeightBlendFunction != nullptr && !mWeightBlendFunction->SaveToStream(stream))) {
        return false;
    }
    return stream.SetSint32(s.mirrored ? 1 : 0) && stream.SetUint32(s.numLoops) &&
           stream.SetFloat32(s.speed) && stream.SetFloat32(s.headingOffset) &&
           WriteTransform(stream, s.objectTransform) && WriteTransform(stream, s.rootTransDeltaTransform) &&
           WriteTransform(stream, s.rootRotDeltaTransform) && stream.SetSint32(s.currentTicks) &&
           stream.SetSint32(s.startTicksPassed ? 1 : 0) &&
           stream.SetSint32(s.fadeOutStartTicksPassed ? 1 : 0) && stream.SetSint32(s.actualFadeOutStart) &&
           stream.SetFloat32(s.actualFadeOutDataSourceParam) && stream.SetSint32(s.externalRequest ? 1 : 0) &&
           stream.SetFloat32(s.currentDataSourceParam);
}

bool cChoreoRequest::LoadFromStream(cIVXIStream& stream) {
    tState s = mState;
    uint32_t tag = 0;
    uint32_t version = 0;
    int32_t status = 0;
    int32_t rule = 0;
    int32_t priority = 0;
    bool hasWeightFunction = false;
    if (!stream.GetUint32(tag) || !stream.GetUint32(version) || !stream.GetSint32(status) ||
        !ReadFlag(stream, s.aborted) || !stream.GetSint32(s.startTicks) ||
        !stream.GetSint32(s.actualEndTicks) || !stream.GetFloat32(s.portionCompleted) ||
        !stream.GetFloat32(s.endPortionCompleted) || !stream.GetSint32(rule) || !stream.GetSint32(priority) ||
        !stream.GetFloat32(s.weight) || !ReadFlag(stream, hasWeightFunction)) {
        return false;
    }
    // The function is built in a local holder and attached after the last field has been read; a
    // failure on the way releases it and leaves the current one in place.
    cKJAutoRefCount<cIBlendFunction2> weightFunction;
    if (hasWeightFunction) {
        cIVXCOM* com = VXCOM();
        if (com == nullptr ||
            !com->GetClassObject(cBlendFunction2::kCLSID, cIBlendFunction2::kIID,
                                 weightFunction.AsPPVoidParam()) ||
            !weightFunction->LoadFromStream(stream)) {
            return false;
        }
    }
    if (!ReadFlag(stream, s.mirrored) || !stream.GetUint32(s.numLoops) || !stream.GetFloat32(s.speed) ||
        !stream.GetFloat32(s.headingOffset) || !ReadTransform(stream, s.objectTransform) ||
        !ReadTransform(stream, s.rootTransDeltaTransform) ||
        !ReadTransform(stream, s.rootRotDeltaTransform) || !stream.GetSint32(s.currentTicks) ||
        !ReadFlag(stream, s.startTicksPassed) || !ReadFlag(stream, s.fadeOutStartTicksPassed) ||
        !stream.GetSint32(s.actualFadeOutStart) || !stream.GetFloat32(s.actualFadeOutDataSourceParam) ||
        !ReadFlag(stream, s.externalRequest) || !stream.GetFloat32(s.currentDataSourceParam)) {
        return false;
    }
    s.status = static_cast<tCRStatus>(status);
    s.expirationRule = static_cast<tExpirationRule>(rule);
    s.priority = static_cast<uint32_t>(priority);
    mState = s;
    if (hasWeightFunction) {
        SetWeightBlendFunction(weightFunction);
    }
    return true;
}

// Steps the current position back by the distance covered since the fade-out began, because an
// update may come some ticks late. AnimUpdate calls it once the weight function is known to be
// set, and the velocity branch relies on that. With position 10, speed 1, a period of 100 and 30
// ticks since the fade-out, 10 - 30 = -20 wraps to 80.
void cChoreoRequest::BeginFadeOut(int32_t fadeOutStart, float sinceStart, float sinceFadeOut) {
    tState& s = mState;
    s.fadeOutStartTicksPassed = true;
    // The status is raised, not lowered: one already at or beyond fading stays.
    if (s.status < kStatusFading) {
        s.status = kStatusFading;
    }
    s.actualFadeOutStart = fadeOutStart;

    float period = 0.0f;
    float progress = 0.0f;
    if (mAnimResource != nullptr) {
        // At speed 1 a resource advances one unit per tick, so the ticks since the fade-out are
        // the distance itself. A locomotion request has to integrate its velocity instead.
        period = mAnimResource->DurationTicks();
        progress = period > 0.0f ? sinceFadeOut : 0.0f;
    } else {
        cKJAutoRefCount<cIChoreoRequestLoco> loco;
        if (QueryInterface(cIChoreoRequestLoco::kIID, loco.AsPPVoidParam())) {
            period = LocoPathLength();
            if (period > 0.0f) {
                cIBlendFunction2* velocity = loco->VelocityBlendFunction();
                progress = velocity != nullptr
                               ? velocity->Integral(mWeightBlendFunction->BlendOutStartTicks(), sinceStart)
                               : sinceFadeOut * loco->VelocityMPT();
            }
        }
    }
    float param = s.currentDataSourceParam - progress * s.speed;
    if (period > 0.0f && std::isfinite(param)) {
        // Whole periods are taken off at once, so a far position cannot keep the update spinning.
        if (param < 0.0f) {
            param = std::fmod(param, period);
            // fmod keeps the sign of its first argument: -130 with a period of 100 gives -30, and
            // one more period brings it to 70.
            if (param < 0.0f) {
                param += period;
            }
        } else if (param > period) {
            // A whole number of periods above lands on the period itself, as stepping down would.
            param = std::fmod(param, period);
            if (param == 0.0f) {
                param = period;
            }
        }
    }
    s.actualFadeOutDataSourceParam = param;
}

// The start and the fade-out are latched by flags, so each is handled once even if updates skip
// over its exact tick. Before the start tick, this part just notes the tick and tests for the end.
void cChoreoRequest::AnimUpdate(int32_t ticks) {
    tState& s = mState;
    if (ticks >= s.startTicks) {
        if (!s.startTicksPassed) {
            s.startTicksPassed = true;
            // A request aborted before its start has already left the waiting status and must not
            // be set back to playing.
            if (s.status == kStatusWaiting) {
                s.status = kStatusPlaying;
            }
        }
        if (!s.fadeOutStartTicksPassed && mWeightBlendFunction != nullptr) {
            float blendOutStart = 0.0f;
            float blendOutTicks = 0.0f;
            if (mOwnWeightFunction != nullptr) {
                mOwnWeightFunction->BlendOutSpan(&blendOutStart, &blendOutTicks);
            } else {
                blendOutTicks = mWeightBlendFunction->BlendOutDurationTicks();
                blendOutStart = mWeightBlendFunction->BlendOutStartTicks();
            }
            // A blend-out without length, or one that lasts forever, starts no fade-out.
            if (blendOutTicks > 0.0f && blendOutTicks != kForeverTicks) {
                // The subtraction is done in 64 bits because a start tick near the limits of
                // int32_t would overflow it.
                const float sinceStart =
                    static_cast<float>(static_cast<int64_t>(ticks) - static_cast<int64_t>(s.startTicks));
                const float sinceFadeOut = sinceStart - blendOutStart;
                if (sinceFadeOut >= 0.0f) {
                    // The fade-out is dated back to when it was due: start 100, blend-out at 50
                    // and an update at 163 give 63 - 50 = 13 ticks late, hence 150.
                    const int32_t fadeOutStart = TruncatedTicks(static_cast<double>(ticks) - sinceFadeOut);
                    // A fade-out due at or after an end that is already fixed is not begun.
                    if (fadeOutStart < s.actualEndTicks) {
                        BeginFadeOut(fadeOutStart, sinceStart, sinceFadeOut);
                    }
                }
            }
        }
    }
    // Noted before the expiry test, since IsExpired takes this tick as the end tick when it
    // finishes the request.
    s.currentTicks = ticks;
    // Reaching the end portion on the last loop fixes the end tick without asking IsExpired. The
    // request may therefore have an end tick while its expiration rule still waits for the weight
    // to fade.
    if ((s.portionCompleted < s.endPortionCompleted - kPortionTolerance || s.numLoops > 1) && !IsExpired()) {
        return;
    }
    if (s.actualEndTicks == kNeverEndingTicks) {
        s.actualEndTicks = ticks;
    }
}

void cChoreoRequest::UpdateStatusAndHandleEvents(int32_t ticks) {
    AnimUpdate(ticks);
    // The events of the animation up to this tick come from the running animation the queue's event
    // handler keeps for this request.
    cIChoreoQueue* queue = ChoreoQueue();
    cKJAutoRefCount<cIChoreoHandlerEvent> events;
    if (queue == nullptr || !queue->QIChoreoHandler(cIChoreoHandlerEvent::kIID, events.AsPPVoidParam(), 0)) {
        return;
    }
    if (cIActiveAnim* animation = events->ActiveAnim(static_cast<const cIChoreoRequest*>(this))) {
        animation->AnimUpdate(ticks);
    }
}

void cChoreoRequest::TimeAdjustment(int32_t deltaTicks) {
    tState& s = mState;
    // The reserved value is passed in because the start and current ticks use the unset one, the
    // end and fade-out ticks the never-ending one. A delta of -1000 moves a start of 1200 to 200
    // and leaves an open end open.
    auto shift = [deltaTicks](int32_t& ticks, int32_t unset) {
        if (ticks != unset) {
            ticks = TruncatedTicks(static_cast<double>(ticks) + deltaTicks);
        }
    };
    shift(s.startTicks, kUnsetTicks);
    shift(s.currentTicks, kUnsetTicks);
    shift(s.actualEndTicks, kNeverEndingTicks);
    shift(s.actualFadeOutStart, kNeverEndingTicks);
}

void cChoreoRequest::MarkForRemoval() {
    mMarkedForRemoval = true;
    mState.weight = 0.0f;
    // Without the function a later update cannot raise the weight from zero again.
    SetWeightBlendFunction(nullptr);
}

// Both pointers must change together: the second is an uncounted view of the object the first one
// holds. A null or foreign function makes it null.
void cChoreoRequest::SetWeightBlendFunction(cIBlendFunction2* function) {
    mWeightBlendFunction = function;
    mOwnWeightFunction = dynamic_cast<const cBlendFunction2*>(function);
}

// The status can only rise here. Passing the current status just sets the aborted flag and lets
// the request play on; finishing also fixes the end at `ticks`.
void cChoreoRequest::Abort(int32_t ticks, tCRStatus status, bool updateNow) {
    mState.aborted = true;
    if (status > mState.status) {
        mState.status = status;
        if (status == kStatusFinished) {
            mState.actualEndTicks = ticks;
        }
    }
    if (updateNow) {
        UpdateStatusAndHandleEvents(ticks);
    }
}

void cChoreoRequest::SetObjectTransform(const nVXCompGeom::cOrthogonalTransform& transform,
                                        nVXSceneGraph::cITransformNode* parentNode) {
    mState.objectTransform = transform;
    mObjectTransformParentNode = parentNode;
}

// More than a query: it sets the finished status and may fix the end tick. While loops remain, the
// rules are not consulted.
bool cChoreoRequest::IsExpired() {
    tState& s = mState;
    if (s.status == kStatusFinished) {
        return true;
    }
    if (s.numLoops <= 1) {
        const bool atEnd = s.portionCompleted >= s.endPortionCompleted - kPortionTolerance;
        const bool fadedOut = s.weight <= kFadedOutWeight;
        bool finished = false;
        switch (s.expirationRule) {
        case kExpireNow:
            finished = true;
            break;
        case kExpireAtEnd:
            finished = atEnd;
            break;
        case kExpireWhenFadedOut:
            // The weight can be as low before the fade-in, so the start must have passed as well.
            finished = s.startTicksPassed && fadedOut;
            break;
        case kExpireWhenFadedOutAtEnd:
            finished = fadedOut && atEnd;
            break;
        default:
            break;
        }
        if (finished) {
            s.status = kStatusFinished;
        }
    }
    // If no update has run yet there is no tick to record, and the next update fills in the end.
    if (s.status == kStatusFinished && s.actualEndTicks == kNeverEndingTicks &&
        s.currentTicks != kUnsetTicks) {
        s.actualEndTicks = s.currentTicks;
    }
    return s.status == kStatusFinished;
}

} // namespace nVXSceneDBAnim
