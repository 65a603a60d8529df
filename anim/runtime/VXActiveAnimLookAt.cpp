/*
 * Turns a character's head, and partly its spine, towards another object for one look request at a
 * time. AnimUpdate picks the latest started request, runs it through the states turn towards,
 * hold, turn away and done, and moves a stored head rotation at a speed that ramps up and down.
 * TriggerLookStateEvent makes the state changes and tells the request's event handler, which may
 * change the active request, so callers check that afterwards. Output then writes an aim point, a
 * pole point and a spine twist into three uber channels. InitIKChannelNetworkPart1 must have built
 * those channels first, in the order Output expects.
 */
#include "anim/runtime/VXActiveAnimLookAt.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "anim/resources/VXAnimRuntime.h"
#include "anim/resources/VXAnimServices.h"
#include "anim/resources/VXChannelUber.h"
#include "anim/resources/VXChannelUberOutletTyped.h"
#include "anim/resources/VXChoreoQueue.h"
#include "anim/resources/VXChoreoRequest.h"
#include "anim/resources/VXEventChannel.h"
#include "anim/resources/VXEventKey.h"
#include "anim/runtime/KJSceneDBAnimJointLimits.h"
#include "anim/runtime/VXBlendFunction.h"
#include "anim/runtime/VXChoreoHandler.h"
#include "anim/runtime/VXChoreoRequestBase.h"
#include "anim/runtime/VXIKStrategy.h"
#include "framework/VXCOM.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "scenegraph/geometry/VXSGShapeClass.h"
#include "scenegraph/geometry/VXSGShapeRefNodeClass.h"
#include "scenegraph/util/KJSceneGraphMeshes.h"

namespace nVXSceneDBAnim {

namespace {

using nVXCompGeom::cOrthogonalTransform;
using nVXNumerics::cQuaternionf;
using nVXNumerics::cVector3f;
using nVXNumerics::cVector4f;
using tState = cIChoreoRequestLookAt::tLookState;

constexpr float kDegree = 0.017453292f;
// Joint limits of the look, radians: pitch, yaw, roll.
constexpr float kTwistDeadAngle = 10.0f * kDegree;
constexpr float kTwistLimit = 90.0f * kDegree;
// Radians per second, about 200 degrees; it replaces the request's own turn-away rate when the
// target comes nearer than kTooCloseDistance.
constexpr float kTooCloseAwayRate = 3.4906585f;
constexpr float kTooCloseDistance = 0.3f;
// Thirty degrees. Turns at least this long run at the full rate; shorter ones are slowed in
// proportion, but not below kLowestFactor, so a 15 degree turn runs at half the rate.
constexpr float kFullRateAngle = 0.5235988f;
constexpr float kLowestFactor = 0.3f;
// Share of the rate at which a turn starts and ends. Together with kRampGain it must add up to 1,
// or the ramp would not finish at the full rate.
constexpr float kStartSpeed = 0.3f;
// Share of the time the turn would take at its scaled rate that is spent ramping up, before the
// limits of 25 and 300 ticks apply.
constexpr float kRampShare = 0.25f;
constexpr float kRampTicksLowest = 25.0f;
constexpr float kRampTicksHighest = 300.0f;
constexpr float kRampGain = 0.7f;
// Length of the slow-down zone in ramp angles. A turn towards brakes over half a ramp angle, while
// the turn away below brakes over three, so the return to rest eases out much longer.
constexpr float kTowardsSlowDown = 0.5f;
constexpr float kAwaySlowDown = 3.0f;
// Weight that a finished look is left with, and the one a new look starts from when none was
// active.
constexpr float kRestWeight = 0.001f;
constexpr uint32_t kLookAtPriority = 8;
constexpr uint32_t kLookStateEventType = 4;
const char* const kBoxMaterials[2] = {"Anim_LookAtBoxMaterial1", "Anim_LookAtBoxMaterial2"};
constexpr float kBoxHalfSize = 0.03f;

// Gives an empty reference when there is no class registry or the class cannot be had, so callers
// test the result before using it.
template <typename T> cKJAutoRefCount<T> Make(uint32_t clsid, uint32_t iid) {
    cKJAutoRefCount<T> object;
    if (cIVXCOM* com = VXCOM()) {
        com->GetClassObject(clsid, iid, object.AsPPVoidParam());
    }
    return object;
}

// A null object gives an empty result, which lets callers chain lookups and test once at the end.
template <typename T> cKJAutoRefCount<T> Ask(cIVXUnknown* object, uint32_t iid) {
    cKJAutoRefCount<T> result;
    if (object != nullptr) {
        object->QueryInterface(iid, result.AsPPVoidParam());
    }
    return result;
}

cQuaternionf Identity() {
    return cQuaternionf(cVector4f(0.0f, 0.0f, 0.0f, 1.0f));
}

// Limited to [lowest, highest]; a value that is not a number gives lowest.
float Limit(float value, float lowest, float highest) {
    if (!(value >= lowest)) {
        return lowest;
    }
    return value > highest ? highest : value;
}

// The third column of the rotation, in effect: the direction the look points in. Roll about that
// direction does not change it, so angles measured through it ignore roll.
cVector3f Forward(const cQuaternionf& q) {
    cVector3f v(0.0f, 0.0f, 1.0f);
    nVXNumerics::SliceQuaternionProduct(v.Elements(), q);
    return v;
}

// The angle between (0, 0, 1) rotated by q and `direction`; 0 unless the dot product lies strictly
// between −1 and 1.
float AngleTo(const cQuaternionf& q, const cVector3f& direction) {
    const cVector3f v = Forward(q);
    const float dot = v[0] * direction[0] + v[1] * direction[1] + v[2] * direction[2];
    return dot > -1.0f && dot < 1.0f ? static_cast<float>(std::acos(static_cast<double>(dot))) : 0.0f;
}

// A length of zero, or one that is not a number, gives the identity instead of a division by zero.
cQuaternionf Normalised(const cQuaternionf& q) {
    const float n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    if (!(n > 0.0f)) {
        return Identity();
    }
    return cQuaternionf(cVector4f(q[0] / n, q[1] / n, q[2] / n, q[3] / n));
}

// Works on a copy because the transform changes its argument in place.
cVector3f Apply(const cOrthogonalTransform& t, const cVector3f& point) {
    cVector3f p = point;
    t.ImplTransformH1(p);
    return p;
}

// Whole ticks toward zero, saturating at the forever value.
int32_t WholeTicks(double ticks) {
    return TruncatedTicks(ticks);
}

// The accelerate-cruise-decelerate profile over `dt` ticks: the mean speed, with `turnSpeed` left at the
// speed at the end. `covered` is the angle turned since the turn began, `remaining` the angle left; the
// slow-down begins `slowDown` ramp angles before the end.
float MeanSpeed(float rate, float rampTicks, float rampAngle, float covered, float remaining, float slowDown,
                float dt, float& turnSpeed) {
    // Speed gained per tick. With a rate of 2 and 100 ramp ticks it is 0.014, which lifts the
    // speed from 0.6 to 2 over the whole ramp.
    const float gain = kRampGain * rate / rampTicks;
    float mean = turnSpeed;
    float left = dt;
    // Ramp-up part. The speed follows from the angle already covered, not from a stored time. With
    // rate 2, 100 ramp ticks, nothing covered, a start speed of 0.6 and dt 50, the end speed is
    // 0.6 + 0.014 * 50 = 1.3 and the mean 0.95.
    if (covered < rampAngle) {
        const float f = covered / rampAngle;
        const float u = std::min((1.0f - f) * rampTicks, left);
        turnSpeed = std::min(rate * (kStartSpeed + kRampGain * f) + gain * u, rate);
        left -= u;
        mean = 0.5f * (mean + turnSpeed);
    }
    const float zone = slowDown * rampAngle;
    // Cruise part, entered with the ticks the ramp left over. It lasts until the slow-down zone
    // would be reached at the full rate, or until the ticks run out. The remaining angle is the
    // one at the start of the tick, without what the ramp has just turned.
    if (left > 0.0f && remaining > zone) {
        const float u = std::min((remaining - zone) / (rate * 0.001f), left);
        turnSpeed = rate;
        left -= u;
        mean = 0.5f * (mean + rate);
    }
    // Slow-down part. The speed falls with the share of the zone still ahead and is kept at 0.3 of
    // the rate or more, so the turn does reach its end. A zone of zero counts as not yet entered,
    // which avoids dividing by it.
    if (left > 0.0f) {
        const float f = zone > 0.0f ? std::min(remaining / zone, 1.0f) : 1.0f;
        turnSpeed = std::max(rate * (kStartSpeed + kRampGain * f) - gain * left, kStartSpeed * rate);
        mean = 0.5f * (mean + turnSpeed);
    }
    return mean;
}

// Falls back to creating the object directly when the registry gives none, so callers can use the
// result without a null test. The function's time runs from the request's start, so durations
// passed in must include the ticks already elapsed.
cKJAutoRefCount<cIBlendFunction2> WeightFunction(float start, float target, float end, float blendOut,
                                                 float duration) {
    cKJAutoRefCount<cIBlendFunction2> function =
        Make<cIBlendFunction2>(cBlendFunction2::kCLSID, cIBlendFunction2::kIID);
    if (function == nullptr) {
        function = new cBlendFunction2();
    }
    function->Init(kBlendDataWeight, kBlendTypeInside, start, target, end, 0.0f, blendOut, duration, false, 0.0f,
                   0.0f, 0.0f, 0.0f);
    return function;
}

} // namespace

// Builds the quaternion, stored x, y, z, w, from pitch, yaw and roll in radians using half angles.
// A pure yaw of a gives (0, sin(a/2), 0, cos(a/2)). The sines are taken in double precision and
// narrowed at the end.
cQuaternionf cActiveAnimLookAt::QuaternionOfAngles(const cVector3f& a) {
    const double s0 = std::sin(0.5 * a[0]), c0 = std::cos(0.5 * a[0]);
    const double s1 = std::sin(0.5 * a[1]), c1 = std::cos(0.5 * a[1]);
    const double s2 = std::sin(0.5 * a[2]), c2 = std::cos(0.5 * a[2]);
    return cQuaternionf(cVector4f(static_cast<float>(s0 * c1 * c2 - c0 * s1 * s2),
                                  static_cast<float>(c0 * s1 * c2 + s0 * c1 * s2),
                                  static_cast<float>(c0 * c1 * s2 - s0 * s1 * c2),
                                  static_cast<float>(c0 * c1 * c2 + s0 * s1 * s2)));
}

// The event list and its one key are made once and reused for each state event. If either cannot
// be made, looks still run but no events are sent.
cActiveAnimLookAt::cActiveAnimLookAt() {
    mEventList = Make<cIEventChannel>(cEventChannel::kCLSID, cIEventChannel::kIID);
    mEventKey = Make<cIEventKey>(cEventKey::kCLSID, cIEventKey::kIID);
    if (mEventKey != nullptr) {
        mEventKey->SetTicks(0.0f);
        mEventKey->SetType(kLookStateEventType);
    }
}

// The boxes are children of the owner's node, so they must be taken out of the scene here;
// dropping the references alone would leave them in it.
cActiveAnimLookAt::~cActiveAnimLookAt() {
    RemoveLookAtBoxes();
    mActiveRequest = nullptr;
    mRequests.clear();
    if (mEventList != nullptr) {
        mEventList->RemoveAllEventKeys();
    }
    mEventList = nullptr;
    mEventKey = nullptr;
}

// A successful answer carries a new reference that the caller must release. Interfaces other than
// the look-at one are left to the IK base.
bool cActiveAnimLookAt::QueryInterface(uint32_t iid, void** out) {
    if (out != nullptr && iid == cIActiveAnimLookAt::kIID) {
        *out = static_cast<cIActiveAnimLookAt*>(this);
        AddRef();
        return true;
    }
    return cActiveAnimIK::QueryInterface(iid, out);
}

void cActiveAnimLookAt::TimeAdjustment(int32_t deltaTicks) {
    // The unset value marks that no update has happened yet. Shifting it would make it look like a
    // real time and give the next update a huge tick difference.
    if (mCurrentTicks != kUnsetTicks) {
        mCurrentTicks += deltaTicks;
    }
    cActiveAnimIK::TimeAdjustment(deltaTicks);
}

void cActiveAnimLookAt::AddChoreoRequestLookAt(cIChoreoRequestLookAt* request) {
    mRequests.emplace_back(request);
}

void cActiveAnimLookAt::RemoveChoreoRequestLookAt(uint32_t index) {
    // An index outside the list is ignored.
    if (index < mRequests.size()) {
        mRequests.erase(mRequests.begin() + index);
    }
}

int32_t cActiveAnimLookAt::IndexOfChoreoRequestLookAt(const cIChoreoRequestLookAt* request) const {
    for (size_t i = 0; i < mRequests.size(); ++i) {
        if (mRequests[i] == request) {
            return static_cast<int32_t>(i);
        }
    }
    return -1;
}

// Leaves the current rotation and angles as they are. With no active request the next look reads
// its starting pose from the head bone again, so the old values are not reused.
void cActiveAnimLookAt::ResetLookAtToInactive() {
    mActiveRequest = nullptr;
    mCurrentLookState = cIChoreoRequestLookAt::kLookStateInactive;
    mEstimatedRemainingTicks = 0.0f;
    RemoveLookAtBoxes();
}

void cActiveAnimLookAt::RemoveLookAtBoxes() {
    for (cKJAutoRefCount<nVXSceneGraph::cIShapeRefNode>& box : mBoxes) {
        if (box == nullptr) {
            continue;
        }
        // A box is detached from its parent before the reference is dropped, since the parent
        // holds it too. Boxes already gone are skipped, so repeated calls do no harm.
        if (nVXSceneGraph::cICompositionTreeNode* parent = box->Parent()) {
            parent->RemoveChild(box);
        }
        box = nullptr;
    }
}

void cActiveAnimLookAt::InitActiveChoreoRequestFromLoad(cIChoreoRequestLookAt* request, const cVector3f& angles,
                                                        tLookState state, int32_t ticks,
                                                        float estimatedRemainingTicks) {
    mActiveRequest = request;
    mCurrentAngles = angles;
    mCurrentRotation = QuaternionOfAngles(angles);
    mCurrentLookState = state;
    mCurrentTicks = ticks;
    mEstimatedRemainingTicks = estimatedRemainingTicks;
    // The clamp flag is not among the arguments; it is derived from the state, as reaching the
    // hold is what sets it in a running look.
    mClampToLimits = state >= cIChoreoRequestLookAt::kLookStateHold;
    if (request != nullptr) {
        if (cIChoreoQueue* queue = request->ChoreoQueue()) {
            // AnimUpdate reads the neutral head rotation only while no request is active. A
            // restored look already has one, so the rotation must be filled in here.
            mNeutralHeadRotation = queue->NeutralHeadTransform().Rotation();
        }
    }
}

void cActiveAnimLookAt::TriggerLookStateEvent(cIChoreoRequestLookAt* request, tLookState s, int32_t ticks,
                                              int32_t deltaTicks, int32_t offsetTicks) {
    if (request == nullptr) {
        return;
    }
    // Hold the request: an event handler may drop it from the queue.
    cKJAutoRefCount<cIChoreoRequestLookAt> held(request);
    const tLookState current = request->LookState();
    // States move forward only, and repeating the current state does nothing. Turn towards is the
    // exception: it is accepted from later states too, so a request can start its look again. The
    // comparisons rely on the numeric order of the states.
    if (s == current || (s > cIChoreoRequestLookAt::kLookStateTurnTowards && s < current)) {
        return;
    }
    // Crossing from looking to leaving drops the fade-in and sets full weight. The missing blend
    // function is also the sign by which AnimUpdate knows the first pass of a turn away and sets
    // up its speed and fade-out.
    if (current <= cIChoreoRequestLookAt::kLookStateHold && s > cIChoreoRequestLookAt::kLookStateHold) {
        request->SetWeightBlendFunction(nullptr);
        request->SetWeight(1.0f);
    }
    request->SetLookState(s);
    float w = 1.0f;
    if (request == mActiveRequest) {
        mCurrentLookState = s;
        // An unknown end counts as nothing completed. AnimUpdate sets this value just before it
        // starts a request, so the first event reports 0.
        if (mEstimatedRemainingTicks == kForeverTicksF) {
            w = 0.0f;
        } else if (mEstimatedRemainingTicks != 0.0f && s < cIChoreoRequestLookAt::kLookStateDone) {
            const float e =
                static_cast<float>(static_cast<int64_t>(ticks) - static_cast<int64_t>(request->StartTicks()));
            // Elapsed ticks over the estimated whole: 300 elapsed and 900 remaining give 0.25.
            w = e / (e + mEstimatedRemainingTicks);
        }
    }
    switch (s) {
    // A new turn starts from wherever the head is now. The factor is put back to 1 because
    // AnimUpdate works out the real one from the length of the turn on its first pass.
    case cIChoreoRequestLookAt::kLookStateTurnTowards:
        mTowardsFactor = 1.0f;
        mTurnSpeed = kStartSpeed * request->TurnTowardsRateRPS();
        mTurnStartRotation = mCurrentRotation;
        break;
    case cIChoreoRequestLookAt::kLookStateTurnAway:
    case cIChoreoRequestLookAt::kLookStateTurnAwayEarly:
        mAwayFactor = 1.0f;
        mTurnSpeed = kStartSpeed * request->TurnAwayRateRPS();
        mTurnStartRotation = mCurrentRotation;
        break;
    case cIChoreoRequestLookAt::kLookStateDone:
    case cIChoreoRequestLookAt::kLookStateDoneEarly:
        w = 1.0f;
        request->SetExpirationRule(cIChoreoRequest::kExpireNow);
        request->IsExpired();
        break;
    default:
        break;
    }
    request->SetPortionCompleted(w);
    // A request that is complete or already leaving has no hold left; clearing it keeps the later
    // estimate of remaining ticks from counting it.
    if (w >= 1.0f || s >= cIChoreoRequestLookAt::kLookStateTurnAway) {
        request->SetRemainingHoldTicks(0);
    }
    cIEventHandler* handler = request->EventHandler();
    if (handler != nullptr && mEventList != nullptr && mEventKey != nullptr) {
        // The key is appended behind whatever the list already holds and its index is handed to
        // the handler. Cutting the tail back to the same index afterwards restores the list, also
        // when a handler has caused another event in between.
        const uint32_t n = mEventList->NumEventKeys();
        mEventKey->SetTicks(static_cast<float>(offsetTicks));
        char text[16];
        std::snprintf(text, sizeof text, "%d", static_cast<int>(s));
        mEventKey->SetField("look_state", text);
        mEventList->AddEventKey(mEventKey);
        handler->HandleEvents(ticks, deltaTicks, 0.0f, static_cast<float>(deltaTicks),
                              static_cast<float>(offsetTicks), false, mEventList, n, request);
        mEventList->RemoveTailEventKeys(n);
    }
}

void cActiveAnimLookAt::AnimUpdate(int32_t t) {
    // Request upkeep.
    for (size_t i = mRequests.size(); i-- > 0;) {
        if (mRequests[i]->ChoreoQueue() == nullptr) {
            mRequests.erase(mRequests.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            mRequests[i]->AnimUpdate(t);
        }
    }
    const int32_t prev = mCurrentTicks;
    mCurrentTicks = t;
    int32_t delta = prev == kUnsetTicks ? 0 : t - prev;
    if (mRequests.empty()) {
        ResetLookAtToInactive();
        return;
    }

    // The latest started request is the candidate; finished ones expire.
    cKJAutoRefCount<cIChoreoRequestLookAt> candidate;
    for (size_t i = 0; i < mRequests.size(); ++i) {
        cIChoreoRequestLookAt* request = mRequests[i];
        if (!request->HasStartTicksPassed()) {
            continue;
        }
        if (request->LookState() >= cIChoreoRequestLookAt::kLookStateDone) {
            request->SetExpirationRule(cIChoreoRequest::kExpireNow);
            // Ties on the start tick go to the request later in the list, because the comparison
            // accepts equal values.
            request->IsExpired();
        } else if (candidate == nullptr || candidate->StartTicks() <= request->StartTicks()) {
            candidate = request;
        }
    }
    int32_t start = candidate != nullptr ? candidate->StartTicks() : t;
    // Time before the last update has been spent already, so the step begins at the later of the
    // request's start and that update. With the last update at 100, now 133 and a start at 120, dt
    // is 13 and the event offset -13; a start at 90 gives dt 33.
    if (prev != kUnsetTicks && start < prev) {
        start = prev;
    }
    int32_t dt = t - start;
    if (prev == kUnsetTicks) {
        // The first update has no previous time, so events report the ticks since the request's
        // start instead.
        delta = dt;
    }
    const int32_t offset = -dt;
    {
        // Every other started request is cut off. The list is copied: handlers may change it.
        const std::vector<cKJAutoRefCount<cIChoreoRequestLookAt>> requests = mRequests;
        for (cIChoreoRequestLookAt* request : requests) {
            if (request != candidate && request->HasStartTicksPassed() &&
                request->LookState() < cIChoreoRequestLookAt::kLookStateDone) {
                TriggerLookStateEvent(request, cIChoreoRequestLookAt::kLookStateDoneEarly, t, delta, offset);
            }
        }
    }
    if (candidate == nullptr) {
        ResetLookAtToInactive();
        return;
    }

    // Preconditions.
    cIChoreoQueue* queue = candidate->ChoreoQueue();
    cKJAutoRefCount<nVXSceneGraph::cITransformNode> owner;
    nVXSceneGraph::cITransformNode* endBone = nullptr;
    cKJAutoRefCount<nVXSceneGraph::cITransformNode> head;
    cKJAutoRefCount<nVXSceneGraph::cITransformNode> neck;
    nVXSceneGraph::cITransformNode* rootRot = nullptr;
    if (queue != nullptr) {
        owner = Ask<nVXSceneGraph::cITransformNode>(queue->ExtensionOwner(), nVXSceneGraph::cITransformNode::kIID);
        endBone = queue->BoneByHashID(kHeadEndHashID);
        rootRot = queue->RootRotBone();
    }
    // The head is taken as the parent of the end bone and the neck as the parent of the head. A
    // gap anywhere in that chain leaves a null, and the test below then ends the look.
    if (endBone != nullptr && endBone->Parent() != nullptr) {
        head = Ask<nVXSceneGraph::cITransformNode>(endBone->Parent(), nVXSceneGraph::cITransformNode::kIID);
        if (head != nullptr && head->Parent() != nullptr) {
            neck = Ask<nVXSceneGraph::cITransformNode>(head->Parent(), nVXSceneGraph::cITransformNode::kIID);
        }
    }
    if (candidate->NumOtherObjects() == 0 || queue == nullptr || !queue->IsObjectTransformActive() ||
        rootRot == nullptr || owner == nullptr || endBone == nullptr || head == nullptr || neck == nullptr) {
        // Without a target, an active object transform or the needed bones the look cannot be
        // computed, so the request is finished early instead of waiting for them.
        TriggerLookStateEvent(candidate, cIChoreoRequestLookAt::kLookStateDoneEarly, t, delta, offset);
        ResetLookAtToInactive();
        return;
    }
    nVXSceneGraph::cITransformNode* other = candidate->OtherObject(0);
    if (other != nullptr && other->SceneNode() != owner->SceneNode()) {
        cIChoreoRequestLookAt* before = mActiveRequest;
        TriggerLookStateEvent(candidate, cIChoreoRequestLookAt::kLookStateTurnAwayEarly, t, delta, offset);
        // The event handler may have switched the look to some other request. The rest of the
        // update would then mix two requests, so it stops.
        if (mActiveRequest != before && mActiveRequest != candidate) {
            return;
        }
    }

    // Frames.
    const cOrthogonalTransform ownerGlobal = owner->GlobalTransform();
    const cOrthogonalTransform headLocal = head->Transform();
    // Read before the switch to a new request, so that its fade-in starts from the weight the
    // previous look had and the head does not jump.
    float weight = mActiveRequest != nullptr ? mActiveRequest->Weight() : kRestWeight;
    // With no look running, the start is the pose the head has now, expressed relative to its
    // neutral rotation. When one request replaces another this is skipped, and the new turn goes
    // on from the current look.
    if (mActiveRequest == nullptr) {
        mNeutralHeadRotation = queue->NeutralHeadTransform().Rotation();
        mCurrentRotation = headLocal.Rotation();
        mCurrentRotation *= ~mNeutralHeadRotation;
        mCurrentAngles = nVXNumerics::QuaternionToEuler(mCurrentRotation);
        mSpineTwist = 0.0f;
        mClampToLimits = false;
    }
    bool started = false;
    if (candidate != mActiveRequest) {
        mActiveRequest = candidate;
        // Set before the event, which would otherwise work out the completed portion from the
        // previous request's estimate.
        mEstimatedRemainingTicks = kForeverTicksF;
        started = true;
        TriggerLookStateEvent(candidate, cIChoreoRequestLookAt::kLookStateTurnTowards, t, delta, offset);
        if (mActiveRequest != candidate) {
            return;
        }
    }
    cIChoreoRequestLookAt* request = mActiveRequest;
    const float elapsed =
        static_cast<float>(static_cast<int64_t>(mCurrentTicks) - static_cast<int64_t>(request->StartTicks()));
    // The rates are read after the start event, because that event resets the factor of the turn.
    float towardsRate = mTowardsFactor * request->TurnTowardsRateRPS();
    float awayRate = mAwayFactor * request->TurnAwayRateRPS();

    const cOrthogonalTransform neckGlobal = neck->GlobalTransform();
    // Builds the frame all look angles are measured in: the end bone's position and rotation as
    // they would be with the head in its neutral pose on the present neck. The current look is
    // left out of it, so turning the head does not move its own reference.
    cQuaternionf baseRotation = mNeutralHeadRotation;
    baseRotation *= neckGlobal.Rotation();
    const cVector3f headPoint = Apply(neckGlobal, headLocal.Translation());
    const cVector3f endOffset = endBone->Transform().Translation() * baseRotation;
    const cOrthogonalTransform headBase(headPoint + endOffset, baseRotation);
    const cOrthogonalTransform headBaseInverse = cOrthogonalTransform::Inverse(headBase);

    // Spine twist.
    float twistChange = 0.0f;
    if (!started) {
        cOrthogonalTransform m = headBase;
        m *= cOrthogonalTransform::Inverse(rootRot->GlobalTransform());
        // A point ten units ahead along the current look, seen from the root rotation bone. Its
        // yaw tells how far the look has turned away from the body.
        const cVector3f p = Apply(m, cVector3f(0.0f, 0.0f, 10.0f) * mCurrentRotation);
        float target = 0.0f;
        if (request->IsSpineTwistEnabled()) {
            const float a = std::atan2(p[0], p[2]);
            // The spine takes over what lies beyond the dead angle, up to the limit: a look 40
            // degrees to one side asks for 30, one of 120 degrees asks for 90, and -40 gives -30.
            target = a >= 0.0f ? std::min(a - kTwistDeadAngle, kTwistLimit) : std::max(a + kTwistDeadAngle, -kTwistLimit);
        }
        mSpineTwistTarget = target;
        const float before = mSpineTwist;
        // Radians per tick at the head's last speed, as rates are per second and a tick is a
        // thousandth of one. The twist therefore approaches its target no faster than the head
        // turns and does not overshoot it.
        const float step = mTurnSpeed * 0.001f * static_cast<float>(dt);
        const float difference = target - mSpineTwist;
        if (difference > 0.0f) {
            mSpineTwist = difference > step ? mSpineTwist + step : target;
        } else {
            mSpineTwist = difference < -step ? mSpineTwist - step : target;
        }
        // Only the change of this tick counts, and 0.6 of it is taken off the target yaw below,
        // since the spine carries the head along.
        twistChange = 0.6f * (mSpineTwist - before);
    }

    // Target.
    cOrthogonalTransform look = other != nullptr ? other->GlobalTransform() : cOrthogonalTransform();
    // The offset is given in the target object's own frame, so it goes through the object's
    // transform before the point is moved into the head frame.
    look.Translation() = Apply(look, request->OffsetTransform(0).Translation());
    look *= headBaseInverse;
    const cVector3f toTarget = look.Translation();
    const float x = toTarget[0], y = toTarget[1], z = toTarget[2];
    const float distance = std::sqrt(x * x + y * y + z * z);
    // Positive pitch looks down, hence the negated y. A target at (1, 0, 1) gives pitch 0 and yaw
    // 45 degrees before the twist is taken off. Roll stays 0.
    const cVector3f targetAngles(std::atan2(-y, std::sqrt(x * x + z * z)), std::atan2(x, z) - twistChange, 0.0f);
    cVector3f clampedAngles;
    const bool clamped = nKJSceneDBAnim::ClampToJointLimits(targetAngles, &clampedAngles);
    const cQuaternionf targetRotation = QuaternionOfAngles(clampedAngles);
    const bool holdAtLimits = request->HoldAtJointLimits();
    {
        cVector3f unused;
        if (nKJSceneDBAnim::ClampToJointLimits(mCurrentAngles, &unused)) {
            mClampToLimits = true;
        }
    }
    // A request starting exactly now has no time to spend, but the loop must still run once,
    // because the first pass works out the factors and the ramp used by later ticks.
    if (started && dt <= 0) {
        dt = 1;
    }

    const cVector3f targetDirection = Forward(targetRotation);
    const cVector3f rest(0.0f, 0.0f, 1.0f);
    float remaining = 0.0f;
    // Stops the update when an event moved the look to another request.
    auto changed = [&] { return mActiveRequest != candidate; };
    // Each pass handles one state and sets dt to 0 when the tick is finished. A pass that changes
    // state can continue, so that the next state is handled in the same tick. The dispatch limit
    // bounds the loop if states keep changing.
    for (int dispatch = 0; dt > 0 && dispatch < kMaxStateDispatches; ++dispatch) {
        const tState state = mCurrentLookState;
        const float fdt = static_cast<float>(dt);
        if (state == cIChoreoRequestLookAt::kLookStateDone || state == cIChoreoRequestLookAt::kLookStateDoneEarly) {
            request->SetWeightBlendFunction(nullptr);
            request->SetWeight(kRestWeight);
            dt = 0;
        } else if (state == cIChoreoRequestLookAt::kLookStateTurnTowards ||
                   state == cIChoreoRequestLookAt::kLookStateHold) {
            if (distance < kTooCloseDistance) {
                // The rate must be set before the event, which takes the starting speed from it:
                // 0.3 * 3.49, about 1.05 radians per second.
                request->SetTurnAwayRateRPS(kTooCloseAwayRate);
                awayRate = kTooCloseAwayRate * mAwayFactor;
                TriggerLookStateEvent(request, cIChoreoRequestLookAt::kLookStateTurnAwayEarly, t, delta,
                                      request->RemainingHoldTicks());
                if (changed()) {
                    return;
                }
                continue;
            }
            remaining = AngleTo(mCurrentRotation, targetDirection);
            // The whole turn matters only while turning towards; the hold cruises at the full rate.
            const bool towards = state == cIChoreoRequestLookAt::kLookStateTurnTowards;
            const float total = started || towards ? AngleTo(mTurnStartRotation, targetDirection) : 0.0f;
            if (started) {
                towardsRate /= mTowardsFactor;
                // Short turns are slowed: 15 degrees gives 0.5, and anything under 9 degrees gives
                // 0.3. The division before it removes the old factor so that the new one is not
                // applied on top.
                mTowardsFactor = Limit(total / kFullRateAngle, kLowestFactor, 1.0f);
                towardsRate *= mTowardsFactor;
                mTurnSpeed *= mTowardsFactor;
                awayRate *= mTowardsFactor / mAwayFactor;
                mAwayFactor = mTowardsFactor;
                // Ticks of the ramp, then the angle it covers at half the rate. A turn of 1 radian
                // at 2 radians per second gives 0.25 * 1 / 0.002 = 125 ticks and an angle of
                // 0.125.
                mRampTicks = Limit(kRampShare * total / (towardsRate * 0.001f), kRampTicksLowest, kRampTicksHighest);
                mRampAngle = mRampTicks * 0.5f * towardsRate * 0.001f;
            }
            float mean = mTurnSpeed;
            // While holding, the head follows a moving target at the full rate without ramps.
            if (state == cIChoreoRequestLookAt::kLookStateHold) {
                mean = mTurnSpeed = towardsRate;
            } else {
                mean = MeanSpeed(towardsRate, mRampTicks, mRampAngle, std::fabs(total - remaining), remaining,
                                 kTowardsSlowDown, fdt, mTurnSpeed);
            }
            const float step = 0.001f * fdt * mean;
            if (request->WeightBlendFunction() == nullptr && step <= remaining) {
                // The fade to full weight takes half the time the remaining angle needs: 0.5
                // radians at 2 radians per second gives 125 ticks. It is made once, while the
                // request has no blend function.
                const float h = 0.5f * remaining * 1000.0f / towardsRate;
                cKJAutoRefCount<cIBlendFunction2> function = WeightFunction(weight, weight, 1.0f, h, h);
                request->SetWeightBlendFunction(function);
                weight = function->Value(elapsed);
                request->SetWeight(weight);
            }
            // Arrival: the rotation is set to the target exactly, so no small error is left and
            // the slerp below is not asked for more than the whole way.
            if (step >= remaining) {
                mCurrentRotation = targetRotation;
                mCurrentAngles = clampedAngles;
                mClampToLimits = true;
                if (state == cIChoreoRequestLookAt::kLookStateTurnTowards) {
                    // The part of the tick that was left when the target was reached. With
                    // remaining 0.01, a step of 0.04 and dt 32 the share is 0.75 and the event is
                    // dated 24 ticks before now. A step of 0 gives a share of 0.
                    const float share = step > 0.0f ? 1.0f - remaining / step : 0.0f;
                    const int32_t over = WholeTicks(static_cast<double>(share) * dt);
                    // A target outside the joint limits cannot be looked at properly; unless the
                    // request allows holding at the limits, the head turns away at once instead of
                    // holding.
                    const tState next = clamped && !holdAtLimits ? cIChoreoRequestLookAt::kLookStateTurnAwayEarly
                                                                 : cIChoreoRequestLookAt::kLookStateHold;
                    TriggerLookStateEvent(request, next, t, delta, -over);
                    if (changed()) {
                        return;
                    }
                    dt -= over;
                    continue;
                }
                int32_t h = request->RemainingHoldTicks();
                // The forever value is not counted down. For other holds h may go below zero, and
                // that overshoot dates the turn-away event: 10 ticks left and dt 33 give -23. The
                // request itself stores no less than 0.
                if (h != cIChoreoRequestLookAt::kHoldForeverTicks) {
                    h -= dt;
                    request->SetRemainingHoldTicks(std::max(h, 0));
                }
                if (clamped && !holdAtLimits) {
                    TriggerLookStateEvent(request, cIChoreoRequestLookAt::kLookStateTurnAwayEarly, t, delta, h);
                } else if (h <= 0) {
                    TriggerLookStateEvent(request, cIChoreoRequestLookAt::kLookStateTurnAway, t, delta, h);
                }
                if (changed()) {
                    return;
                }
                dt = 0;
            } else {
                // Moves by the step's share of the remaining angle. Normalising after each slerp
                // keeps rounding errors from building up in the stored rotation.
                mCurrentRotation = Normalised(nVXNumerics::Slerp(step / remaining, mCurrentRotation, targetRotation));
                mCurrentAngles = nVXNumerics::QuaternionToEuler(mCurrentRotation);
                // Hold time also runs while the head is still catching up with a moving target, so
                // a target that keeps moving does not prolong the look.
                if (state == cIChoreoRequestLookAt::kLookStateHold) {
                    int32_t h = request->RemainingHoldTicks();
                    if (h != cIChoreoRequestLookAt::kHoldForeverTicks) {
                        h -= dt;
                    }
                    if (h > 0) {
                        request->SetRemainingHoldTicks(h);
                    } else {
                        request->SetRemainingHoldTicks(0);
                        TriggerLookStateEvent(request, cIChoreoRequestLookAt::kLookStateTurnAway, t, delta, h);
                        if (changed()) {
                            return;
                        }
                    }
                }
                dt = 0;
            }
        } else if (state == cIChoreoRequestLookAt::kLookStateTurnAway ||
                   state == cIChoreoRequestLookAt::kLookStateTurnAwayEarly) {
            // Turning away means returning to the neutral head, whose direction is straight ahead.
            // Both angles are measured against it, and their difference is what the ramp counts as
            // covered.
            const float current = AngleTo(mCurrentRotation, rest);
            const float begin = AngleTo(mTurnStartRotation, rest);
            // First pass of the turn away, as the state event has removed the blend function.
            // Factor and ramp are worked out once from the whole way back; later passes find the
            // fade-out function and keep them.
            if (request->WeightBlendFunction() == nullptr) {
                awayRate /= mAwayFactor;
                mAwayFactor = Limit(begin / kFullRateAngle, kLowestFactor, 1.0f);
                awayRate *= mAwayFactor;
                mTurnSpeed *= mAwayFactor;
                mRampTicks = Limit(kRampShare * begin / (awayRate * 0.001f), kRampTicksLowest, kRampTicksHighest);
                mRampAngle = mRampTicks * 0.5f * awayRate * 0.001f;
            }
            const float mean = MeanSpeed(awayRate, mRampTicks, mRampAngle, std::fabs(begin - current), current,
                                         kAwaySlowDown, fdt, mTurnSpeed);
            const float step = 0.001f * fdt * mean;
            // Maps turn away to done and early turn away to early done. This needs the two done
            // states to stand two places after their turn-away states in the enum.
            const tState done = static_cast<tState>(state + 2);
            if (step >= current) {
                mCurrentRotation = Identity();
                mCurrentAngles = cVector3f(0.0f, 0.0f, 0.0f);
                const float share = step > 0.0f ? 1.0f - current / step : 0.0f;
                const int32_t over = WholeTicks(static_cast<double>(share) * dt);
                TriggerLookStateEvent(request, done, t, delta, -over);
                if (changed()) {
                    return;
                }
            } else {
                mCurrentRotation = Normalised(nVXNumerics::Slerp(step / current, mCurrentRotation, Identity()));
                const cVector3f v = Forward(mCurrentRotation);
                // Angles are taken from the direction alone with roll set to 0, so roll left over
                // in the slerped rotation does not show up in them.
                mCurrentAngles = cVector3f(std::atan2(-v[1], std::sqrt(v[0] * v[0] + v[2] * v[2])),
                                           std::atan2(v[0], v[2]), 0.0f);
                if (cIBlendFunction2* function = request->WeightBlendFunction()) {
                    const float duration = function->DurationTicks();
                    // The fade-out can run out before the angle is covered, for example because of
                    // the slow ramps; the look then ends with it.
                    if (elapsed > duration) {
                        TriggerLookStateEvent(request, done, t, delta,
                                              WholeTicks(static_cast<double>(elapsed) - duration - delta));
                        if (changed()) {
                            return;
                        }
                    }
                } else {
                    // The fade-out lasts as long as the way back would take at the full rate. With
                    // 0.5 radians at 2 radians per second T is 250; after 1000 elapsed ticks the
                    // duration is 1250, since it counts from the request's start.
                    const float T = begin * 1000.0f / awayRate;
                    request->SetWeightBlendFunction(WeightFunction(1.0f, 1.0f, kRestWeight, T, elapsed + T));
                    request->SetWeight(1.0f);
                }
            }
            dt = 0;
        } else {
            dt = 0;
        }
    }

    // After the loop.
    if (mClampToLimits) {
        cVector3f limited;
        if (nKJSceneDBAnim::ClampToJointLimits(mCurrentAngles, &limited)) {
            mCurrentAngles = limited;
            mCurrentRotation = QuaternionOfAngles(limited);
        }
    }
    float portion = 0.0f;
    const int32_t h = request->RemainingHoldTicks();
    if (h == cIChoreoRequestLookAt::kHoldForeverTicks) {
        mEstimatedRemainingTicks = kForeverTicksF;
    } else {
        // Adds up the turn still to come and the hold, then either what is left of the running
        // blend function or, when there is none, the time to turn back from the present angle. The
        // remaining angle is 0 during a turn away.
        double e = static_cast<double>(remaining) * 1000.0 / towardsRate + h;
        cIBlendFunction2* function = request->WeightBlendFunction();
        if (function != nullptr && elapsed < function->DurationTicks()) {
            e += function->DurationTicks() - elapsed;
        } else if (function == nullptr) {
            e += static_cast<double>(AngleTo(mCurrentRotation, rest)) * 1000.0 / awayRate;
        }
        // Saturates: a rate of 0 gives the forever value, never an undefined conversion.
        mEstimatedRemainingTicks = static_cast<float>(WholeTicks(e));
        // Avoids dividing zero by zero when a request has neither run nor has anything left.
        if (elapsed + mEstimatedRemainingTicks != 0.0f) {
            portion = elapsed / (elapsed + mEstimatedRemainingTicks);
        }
    }
    if (mCurrentLookState == cIChoreoRequestLookAt::kLookStateDone) {
        portion = 1.0f;
    }
    request->SetPortionCompleted(portion);
    // Nothing is left to do, yet the state has not caught up. The event ends the request, keeping
    // apart the early and the normal end.
    if (portion >= 1.0f && mCurrentLookState < cIChoreoRequestLookAt::kLookStateDone) {
        TriggerLookStateEvent(request,
                              mCurrentLookState == cIChoreoRequestLookAt::kLookStateTurnAwayEarly
                                  ? cIChoreoRequestLookAt::kLookStateDoneEarly
                                  : cIChoreoRequestLookAt::kLookStateDone,
                              t, delta, 0);
        if (changed()) {
            return;
        }
    }
    Output(headBase, ownerGlobal, distance);
}

void cActiveAnimLookAt::Output(const cOrthogonalTransform& headBase, const cOrthogonalTransform& ownerGlobal,
                               float distance) {
    // The channels are addressed by position, so any other number means the network is not the
    // expected one and nothing is written.
    if (NumUberChannels() != 3 || mActiveRequest == nullptr) {
        return;
    }
    cOrthogonalTransform w = headBase;
    w *= cOrthogonalTransform::Inverse(ownerGlobal);
    // The aim point lies at the target's distance but along the current look, not at the target
    // itself, so the IK follows the gradual turn. Both points are given in the owner's frame.
    const cVector3f target = Apply(w, cVector3f(0.0f, 0.0f, distance) * mCurrentRotation);
    const cVector3f pole = Apply(w, cVector3f(0.0f, 1.0f, 0.0f));
    if (cChannelUberXYZ* channel = UberChannel(1)->AscChannelUberXYZ()) {
        channel->mValue = target;
    }
    if (cChannelUberXYZ* channel = UberChannel(2)->AscChannelUberXYZ()) {
        channel->mValue = pole;
    }
    // Half the twist angle, scaled by the request's weight, for a rotation about the y axis: a
    // twist of 0.8 at weight 0.5 gives h = 0.2 and so a turn of 0.4 radians.
    const float h = 0.5f * mSpineTwist * mActiveRequest->Weight();
    if (cChannelUberQ* channel = UberChannel(0)->AscChannelUberQ()) {
        channel->mValue = cQuaternionf(cVector4f(0.0f, std::sin(h), 0.0f, std::cos(h)));
    }
    if (!mActiveRequest->AreLookAtBoxesEnabled()) {
        RemoveLookAtBoxes();
        return;
    }
    cIChoreoQueue* queue = mActiveRequest->ChoreoQueue();
    cKJAutoRefCount<nVXSceneGraph::cITransformNode> owner =
        queue != nullptr
            ? Ask<nVXSceneGraph::cITransformNode>(queue->ExtensionOwner(), nVXSceneGraph::cITransformNode::kIID)
            : cKJAutoRefCount<nVXSceneGraph::cITransformNode>();
    for (int i = 0; i < 2; ++i) {
        // Boxes are made on first use and kept for later updates. A valid owner implies a valid
        // queue, which the mask bit code below depends on.
        if (mBoxes[i] != nullptr || owner == nullptr) {
            continue;
        }
        cKJAutoRefCount<nVXSceneGraph::cShapeRefNode> box(new nVXSceneGraph::cShapeRefNode());
        cKJAutoRefCount<nVXSceneGraph::cShape> shape(new nVXSceneGraph::cShape());
        cKJAutoRefCount<nVXSceneGraph::cIGeometryNode> mesh = nKJSceneGraph::BuildBoxMesh(
            nVXCompGeom::cPoint(-kBoxHalfSize, -kBoxHalfSize, -kBoxHalfSize),
            nVXCompGeom::cPoint(kBoxHalfSize, kBoxHalfSize, kBoxHalfSize));
        if (mesh != nullptr) {
            shape->AddGeometry(mesh, 0);
        }
        shape->SetMaterialBinding(kBoxMaterials[i], "subset0");
        box->AddShape(shape);
        // A negative position stands for no mask bit and would be a huge number once converted to
        // unsigned.
        if (queue->MaskBitPosition() >= 0) {
            box->SetMaskBit(static_cast<uint32_t>(queue->MaskBitPosition()), true);
        }
        // As children of the owner the boxes can take the aim and pole points as their
        // translations without conversion.
        owner->AddChild(box);
        mBoxes[i] = static_cast<nVXSceneGraph::cIShapeRefNode*>(box.operator->());
    }
    if (mBoxes[0] != nullptr) {
        mBoxes[0]->SetTranslation(target);
    }
    if (mBoxes[1] != nullptr) {
        mBoxes[1]->SetTranslation(pole);
    }
}

// Finds the IK animation that already drives the chain of this name, or builds one and adds it to
// the handler, so that several looks feed one chain. Needs a handler, which the caller checks. The
// result is empty when a part cannot be made.
cKJAutoRefCount<cIActiveAnimIK> cActiveAnimLookAt::SharedChain(uint32_t name, uint32_t begin, uint32_t end,
                                                               bool head) {
    cIChoreoHandler* handler = ChoreoHandler();
    cKJAutoRefCount<cIActiveAnimIK> shared;
    for (uint32_t i = 0; i < handler->NumActiveAnims() && shared == nullptr; ++i) {
        cIActiveAnim* other = handler->ActiveAnim(i);
        // Shared chains are added without a request, so animations that have one belong to
        // somebody else. This one is skipped as well.
        if (other == nullptr || other->ChoreoRequest() != nullptr ||
            other == static_cast<cIActiveAnim*>(static_cast<cIActiveAnimLookAt*>(this))) {
            continue;
        }
        cKJAutoRefCount<cIActiveAnimIK> ik = Ask<cIActiveAnimIK>(other, cIActiveAnimIK::kIID);
        if (ik != nullptr && ik->IKChain() != nullptr && ik->IKChain()->NameHashID() == name &&
            ik->NumUberChannels() > 0) {
            shared = ik;
        }
    }
    if (shared == nullptr) {
        cKJAutoRefCount<cIIKChain> chain = Make<cIIKChain>(cIIKChain::kCLSID, cIIKChain::kIID);
        cKJAutoRefCount<cIIKStrategy> strategy =
            Make<cIIKStrategy>(cIKStrategyLookAt::kCLSID, cIIKStrategy::kIID);
        shared = Make<cIActiveAnimIK>(cActiveAnimIK::kCLSID, cIActiveAnimIK::kIID);
        if (chain == nullptr || strategy == nullptr || shared == nullptr) {
            return {};
        }
        chain->SetAnimTarget(nullptr);
        // The chain lies on the body's midline for this purpose: mirrored names and bones are the
        // same as the plain ones, so mirroring keeps it unchanged.
        chain->SetNameHashID(name);
        chain->SetNameMirrorHashID(name);
        chain->SetBeginBoneHashID(begin);
        chain->SetBeginBoneMirrorHashID(begin);
        chain->SetEndBoneHashID(end);
        chain->SetEndBoneMirrorHashID(end);
        if (head) {
            cKJAutoRefCount<cIIKTarget> target = Make<cIIKTarget>(cIIKTarget::kCLSID, cIIKTarget::kIID);
            if (target != nullptr) {
                target->SetTargetType(cIIKTarget::kNone);
                // This name and the pole name below must not be empty, because the network set-up
                // makes no channel for a component without a name.
                target->SetTranslationName("head_ikctr");
                chain->AddIKTarget(target);
            }
            chain->SetTwistVectorName("head_ikpole");
        }
        chain->SetIKStrategy(strategy);
        shared->SetIKChain(chain);
        handler->AddActiveAnim(shared, nullptr);
    }
    // Counts one more user of the shared chain, whether it was found or has just been built.
    shared->SetNumAssociatedChoreoRequests(shared->NumAssociatedChoreoRequests() + 1);
    AddAssociatedActiveAnim(shared);
    return shared;
}

// The head chain must come before the spine. Channels are added at the head of the list, the pole
// first, then the aim point, then the spine twist, which leaves the twist at 0, the aim at 1 and
// the pole at 2, as Output reads them.
void cActiveAnimLookAt::InitIKChannelNetworkPart1() {
    if (ChoreoHandler() == nullptr) {
        return;
    }
    if (cKJAutoRefCount<cIActiveAnimIK> headShared =
            SharedChain(kHeadChainHashID, kHeadBeginHashID, kHeadEndHashID, true)) {
        InitChannelNetworkToIKChain(headShared);
    }
    if (cKJAutoRefCount<cIActiveAnimIK> spineShared =
            SharedChain(kSpineChainHashID, kSpineBeginHashID, kSpineEndHashID, false)) {
        InitChannelNetworkToIKChainForSpine(spineShared);
    }
}

void cActiveAnimLookAt::InitChannelNetworkToIKChain(cIActiveAnimIK* shared) {
    cIIKChain* chain = shared != nullptr ? shared->IKChain() : nullptr;
    if (chain == nullptr) {
        return;
    }
    for (uint32_t k = 0; k < chain->NumIKTargets(); ++k) {
        const cIIKTarget* target = chain->IKTarget(k);
        for (int component = 0; component < 2; ++component) {
            const bool pole = component == 0;
            // A chain has one pole however many targets it has, so it is handled with the first
            // target only.
            if (pole && k != 0) {
                continue;
            }
            const char* name = pole ? chain->TwistVectorName() : (target != nullptr ? target->TranslationName() : "");
            if (name == nullptr || *name == '\0') {
                continue;
            }
            cIChannelUberOutlet* outlet = pole ? shared->TwistVectorChannelOutlet() : shared->TranslationChannelOutlet();
            // An outlet that another user of the chain has made is reused. A new one is handed
            // over and then read back, so the pointer used below belongs to the shared animation
            // and not to the local reference.
            if (outlet == nullptr) {
                cKJAutoRefCount<cIChannelUberOutletXYZ> made =
                    Make<cIChannelUberOutletXYZ>(cChannelUberOutletXYZ::kCLSID, cIChannelUberOutletXYZ::kIID);
                if (made == nullptr) {
                    continue;
                }
                if (pole) {
                    shared->SetTwistVectorChannelOutlet(made);
                    outlet = shared->TwistVectorChannelOutlet();
                } else {
                    shared->SetTranslationChannelOutlet(made);
                    outlet = shared->TranslationChannelOutlet();
                }
            }
            cKJAutoRefCount<cChannelUber> uber = Make<cChannelUber>(cChannelUberXYZ::kCLSID, cChannelUber::kIID);
            if (uber == nullptr) {
                continue;
            }
            // Direct input means the channel passes on the value that Output stores in it each
            // tick.
            uber->mInputType = kInputChannelDirect;
            AddUberChannelToHead(uber);
            outlet->AddBaseChannel(uber, kLookAtPriority, kInputChannelDirect);
        }
    }
}

// Same scheme as for the head, with one rotation channel for the twist. It must be the last one
// added, so that it ends up first.
void cActiveAnimLookAt::InitChannelNetworkToIKChainForSpine(cIActiveAnimIK* shared) {
    if (shared == nullptr) {
        return;
    }
    cIChannelUberOutlet* outlet = shared->RotationChannelOutlet();
    if (outlet == nullptr) {
        cKJAutoRefCount<cIChannelUberOutletQ> made =
            Make<cIChannelUberOutletQ>(cChannelUberOutletQ::kCLSID, cIChannelUberOutletQ::kIID);
        if (made == nullptr) {
            return;
        }
        shared->SetRotationChannelOutlet(made);
        outlet = shared->RotationChannelOutlet();
    }
    cKJAutoRefCount<cChannelUber> uber = Make<cChannelUber>(cChannelUberQ::kCLSID, cChannelUber::kIID);
    if (uber == nullptr) {
        return;
    }
    uber->mInputType = kInputChannelDirect;
    AddUberChannelToHead(uber);
    outlet->AddBaseChannel(uber, kLookAtPriority, kInputChannelDirect);
}

} // namespace nVXSceneDBAnim

// The new object is returned through its look-at interface, without a reference being added here.
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecActiveAnimLookAt() {
    return static_cast<nVXSceneDBAnim::cIActiveAnimLookAt*>(new nVXSceneDBAnim::cActiveAnimLookAt());
}

uint32_t VXCOM_nVXSceneDBAnim_cActiveAnimLookAtCLSID() {
    return nVXSceneDBAnim::cActiveAnimLookAt::kCLSID;
}
