/*
 * Plans and drives the locomotion of one animation request: it turns a path, its headings and its
 * loop count into a list of cycles placed by distance along that path. InitChannelNetwork measures
 * the distance and picks one of three plans: a turn in place, a step, or a walk made of a start
 * turn, forward cycles and a stop turn. The plans share mForwardWeights, mTurnBlendResources,
 * mLocoSet and mBlendDistance, which must be settled before cycles are pushed, and they leave
 * velocity and weight functions on the request. AnimUpdate then runs the cycles once per tick and
 * expires the request when none is left alive. StopLocomotion rewrites a running plan from the
 * current position, so it relies on the cycles and functions the planning left behind.
 */
#include "anim/runtime/VXActiveAnimLoco.h"

#include <cmath>
#include <limits>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXChoreoQueue.h"
#include "anim/resources/VXChoreoRequest.h"
#include "anim/runtime/VXBlendFunction.h"
#include "anim/runtime/VXChoreoHandler.h"
#include "anim/runtime/VXChoreoRequestLoco.h"
#include "anim/runtime/VXPath.h"
#include "framework/VXCOM.h"
#include "numerics/VXCompGeomTransform.h"
#include "numerics/VXQuaternion.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "anim/runtime/KJSceneDBAnimRequestHelpers.h"

namespace nVXSceneDBAnim {

namespace {

using nVXNumerics::cVector3f;

// Marks an update time that has not been set. TimeAdjustment must not shift it, or it would turn
// into an ordinary tick value.
constexpr int32_t kUnset = static_cast<int32_t>(0x80000100);
// As a ramped cycle origin this means that the cycle has no ramped part. StopLocomotion tests for
// it with ==, so exactly this value has to be stored.
constexpr float kFloatMax = std::numeric_limits<float>::max();
constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.28318531f;
constexpr float kQuarterPi = 0.785398163f;
constexpr float kLargestTurn = 2.9845130f;
constexpr uint32_t kEndlessLoops = 0xFFFFFFFF;
constexpr float kBlendTicks = 233.33333f;
constexpr float kOpenEndBlendOutTicks = 140.0f;
// Weight functions start and end here rather than at zero, and a request that has not started yet
// is set to this weight directly.
constexpr float kFadedWeight = 0.001f;

constexpr uint32_t kStandingType = 1;
constexpr uint32_t kStartType = 6;
constexpr uint32_t kStopType = 7;
constexpr uint32_t kTurnInPlaceType = 8;
constexpr uint32_t kStepType = 9;
constexpr uint32_t kZeroDistancePartnerType = 10;
// The slot index is added to this, so slot 0 looks up type 11 and slot 2 type 13.
// IsForwardCycleType has to cover the types reached that way.
constexpr uint32_t kForwardType = 11;
// Also a base for the slot index: slot 2 looks up type 32.
constexpr uint32_t kTurnBlendType = 30;

bool IsForwardCycleType(uint32_t type) {
    return type >= 11 && type <= 20;
}

float Wrapped(float radians) {
    return WrappedHeadingChange(radians, kLargestTurn);
}

float Clamped(float value, float low, float high) {
    return value < low ? low : (value > high ? high : value);
}

// A missing resource reads as type 0, which matches none of the types above, so callers need no
// null test of their own.
uint32_t TypeOf(const cIAnimResource* resource) {
    return resource != nullptr ? resource->LocoType() : 0;
}

// Takes whole cycles off `phase` while it is above 1 (or adds them while it is below 0), counting them
// into `loops`, in one step.
void CarryWholeCycles(float* phase, uint32_t* loops) {
    double whole = 0.0;
    // A phase of exactly 1 counts as a finished cycle and stays 1. So 2.3 becomes 0.3 with two
    // loops added, while 2.0 becomes 1.0 with only one added.
    if (*phase > 1.0f) {
        whole = std::ceil(static_cast<double>(*phase)) - 1.0;
        *phase = static_cast<float>(*phase - whole);
    } else if (*phase < 0.0f) {
        // Below zero the phase is lifted to the cycle before: -0.25 becomes 0.75 and one loop is
        // added, because the cycle now begins one pass earlier.
        whole = std::ceil(-static_cast<double>(*phase));
        *phase = static_cast<float>(*phase + whole);
    }
    // The sum is made in double and capped at 4294967040, the largest float below 2^32, so a huge
    // phase cannot overflow the conversion back to uint32_t.
    const double total = static_cast<double>(*loops) + whole;
    *loops = total >= 4294967040.0 ? 4294967040u : static_cast<uint32_t>(total);
}

// Takes over a function from a creating call that hands out a reference. The holder is built first
// and the handed-over reference released afterwards; the other way round the object could be gone
// before it is held. A null pointer gives an empty holder.
cKJAutoRefCount<cIBlendFunction2> Adopt(cIBlendFunction2* raw) {
    cKJAutoRefCount<cIBlendFunction2> held(raw);
    if (raw != nullptr) {
        raw->Release();
    }
    return held;
}

// Builds the weight curve used by steps, walks and stops: from kFadedWeight up to 1 and back down,
// over the whole distance. The blend-in time is fixed at kBlendTicks; only the blend-out time is
// the caller's choice.
cKJAutoRefCount<cIBlendFunction2> DistanceWeightFunction(float distance, const cIBlendFunction2* velocity,
                                                         float velocityMPS, float speed, uint32_t loops,
                                                         tBlendType blendType, float blendOut) {
    cIBlendFunction2* raw = nullptr;
    nKJSceneDBAnim::CreateWeightBlendFunction(&raw, distance, velocity, velocityMPS, speed, loops, 0.0f, 1.0f,
                                              blendType, kBlendTicks, blendOut, kFadedWeight, 1.0f, kFadedWeight);
    return Adopt(raw);
}

// A null object gives an empty holder, so a getter's result can be passed in unchecked and the
// caller tests just once, on the result.
template <typename T> cKJAutoRefCount<T> Ask(cIVXUnknown* object, uint32_t iid) {
    cKJAutoRefCount<T> result;
    if (object != nullptr) {
        object->QueryInterface(iid, result.AsPPVoidParam());
    }
    return result;
}

} // namespace

// The values the planning shares between its steps, named as in the set-up.
struct cActiveAnimLoco::tPlan {
    cIChoreoRequestLoco* loco = nullptr;
    cIChoreoRequest* request = nullptr;
    cIPath* path = nullptr;
    // Stretch factor of the queue, multiplied into the distances read from the resources.
    float s = 1.0f;
    // Distance along the path at which the movement begins. Cycle start and end distances are
    // measured from the start of the path, so they contain S.
    float S = 0.0f;
    // Distance to cover over all loops, not a position on the path. Zero selects the turn in
    // place.
    float D = 0.0f;
    float E = 0.0f;
    float p0 = 0.0f;
    float p1 = 1.0f;
    float Hs = 0.0f;
    float He = 0.0f;
    // Set when the request carries a cycle weight of zero or more. The walk then has no start turn
    // and picks up at the request's cycle portion.
    bool continuing = false;
    // Set when the request has an end cycle weight of zero or more. No stop turn is looked up
    // then, and the weight blends out over the shorter open-end time.
    bool openEnd = false;
};

cActiveAnimLoco::~cActiveAnimLoco() {
    RemoveAllLocoCycles();
    RemoveAllTurnBlends();
}

bool cActiveAnimLoco::QueryInterface(uint32_t iid, void** out) {
    // A null `out` goes to the base class even when the id matches.
    if (out != nullptr && iid == cIActiveAnimLoco::kIID) {
        *out = static_cast<cIActiveAnimLoco*>(this);
        // The caller gets a reference of its own and has to release it.
        AddRef();
        return true;
    }
    return cActiveAnim::QueryInterface(iid, out);
}

// Advances the request first, then the cycles, and last decides which cycles and whether the
// request itself go on. A second call with the same tick returns at once, so nothing is advanced
// twice.
void cActiveAnimLoco::AnimUpdate(int32_t ticks) {
    if (ticks == mLastUpdateTicks) {
        return;
    }
    // Noted before the request is looked up, so a tick without a locomotion request also counts as
    // handled.
    mLastUpdateTicks = ticks;
    cKJAutoRefCount<cIChoreoRequestLoco> loco = Ask<cIChoreoRequestLoco>(ChoreoRequest(), cIChoreoRequestLoco::kIID);
    if (loco == nullptr) {
        return;
    }
    loco->AnimUpdate(ticks);
    cIChoreoQueue* queue = ChoreoHandler() != nullptr ? ChoreoHandler()->ChoreoQueue() : nullptr;
    bool again = false;
    // The count is taken beforehand so that cycles appended while updating wait for a later tick.
    // The second loop condition covers a list that shrinks meanwhile, and the local holder keeps
    // the cycle alive during its own update.
    const std::size_t count = mLocoCycles.size();
    for (std::size_t i = 0; i < count && i < mLocoCycles.size(); ++i) {
        cKJAutoRefCount<cILocoCycle> cycle = mLocoCycles[i];
        if (cycle->AnimUpdate(ticks, queue, loco)) {
            again = true;
        }
    }
    if (again && queue != nullptr) {
        // What the cycles have just put into the queue is evaluated in this same tick.
        queue->AnimUpdate(ticks, 0, true, false, 2);
    }
    // Asked once, after the cycles and the queue have been updated, so that every cycle below is
    // judged by the same answer.
    const bool expired = loco->IsExpired();
    bool alive = false;
    for (std::size_t i = 0; i < mLocoCycles.size(); ++i) {
        cKJAutoRefCount<cILocoCycle> cycle = mLocoCycles[i];
        // Only the first cycle of a chain is judged by its end weight and the expiry. A chained
        // cycle passes as long as it has a previous cycle, and it counts as alive if it has a
        // resource.
        if ((cycle->EndWeight() >= 0.0f && !expired) || cycle->PreviousLocoCycle() != nullptr) {
            if (cycle->LocoResource0() != nullptr || cycle->LocoResource1() != nullptr) {
                alive = true;
            }
        } else {
            // The cycle is shut down but stays in mLocoCycles, so the indices of this loop remain
            // valid.
            cycle->Shutdown();
        }
    }
    // An empty list also ends up here. When InitChannelNetwork returns early without building
    // cycles, the first update therefore expires the request.
    if (!alive) {
        loco->SetExpirationRule(cIChoreoRequest::kExpireNow);
        loco->IsExpired();
    }
}

// Moves the stored times along with a clock that has been shifted. With a last update at 1000 and
// a delta of -400 the stored tick becomes 600, so an update at 600 is still recognised as a
// repeat.
void cActiveAnimLoco::TimeAdjustment(int32_t deltaTicks) {
    if (mLastUpdateTicks != kUnset) {
        mLastUpdateTicks += deltaTicks;
    }
    for (cKJAutoRefCount<cILocoCycle>& cycle : mLocoCycles) {
        cycle->TimeAdjustment(deltaTicks);
    }
    cActiveAnim::TimeAdjustment(deltaTicks);
}

void cActiveAnimLoco::ShutdownChannelNetwork(bool dropEmptiedOutlets) {
    cActiveAnim::ShutdownChannelNetwork(dropEmptiedOutlets);
    RemoveAllLocoCycles();
    RemoveAllTurnBlends();
    // From here on DetermineTurnResources finds nothing and StopLocomotion skips its rebuilding
    // part, until InitChannelNetwork fetches a set again.
    mLocoSet = nullptr;
}

void cActiveAnimLoco::MarkForRemoval() {
    RemoveAllLocoCycles();
    RemoveAllTurnBlends();
}

// Calls Shutdown on the first cycle of each chain only; chained cycles are dropped with the list.
// Going backwards, cycles pushed last are shut down first.
void cActiveAnimLoco::RemoveAllLocoCycles() {
    for (std::size_t i = mLocoCycles.size(); i-- > 0;) {
        cKJAutoRefCount<cILocoCycle> cycle = mLocoCycles[i];
        if (cycle->PreviousLocoCycle() == nullptr) {
            cycle->Shutdown();
        }
    }
    mLocoCycles.clear();
}

// Weight and resource are cleared together because PushTurnBlendCycles needs both for a slot.
// InitChannelNetwork assigns a resource only where it finds one, so a slot not cleared here would
// keep its old one.
void cActiveAnimLoco::RemoveAllTurnBlends() {
    for (uint32_t i = 0; i < kNumSlots; ++i) {
        mForwardWeights[i] = 0.0f;
        mTurnBlendResources[i] = nullptr;
    }
}

// Looks up one or two resources of `type` that suit the turn and phase, with their distances
// scaled by `stretch`. If nothing is found both resources are null and the multiplier and
// distances keep their previous values, so callers preset them. With a single resource both
// distances are equal, which later makes any blend between them harmless. The return value is the
// turn as quantised by the lookup.
float cActiveAnimLoco::DetermineTurnResources(float stretch, uint32_t type, float turn, float phase,
                                              cIAnimResource** resource0, cIAnimResource** resource1,
                                              float* velocityMultiplier, float* distanceA, float* distanceB,
                                              bool* mirrored) {
    float quantised = 0.0f;
    *resource0 = nullptr;
    *resource1 = nullptr;
    if (mLocoSet == nullptr) {
        return quantised;
    }
    // The -1 starts the search afresh; the second lookup passes i0 instead, to go on from the
    // first hit.
    const int32_t i0 = mLocoSet->NextLocoResourceByTurnRotation(type, turn, phase, &quantised, mirrored, -1);
    if (i0 == -1) {
        return quantised;
    }
    *resource0 = mLocoSet->LocoResource(i0);
    *velocityMultiplier = mLocoSet->LocoVelocityMultiplier(i0);
    *distanceA = stretch * (*resource0)->LocoDistance();
    *distanceB = *distanceA;
    // Takes the mirror flag of the second lookup, so that `mirrored` keeps describing the first
    // resource.
    bool scratch = false;
    const int32_t i1 = mLocoSet->NextLocoResourceByTurnRotation(type, turn, phase, &quantised, &scratch, i0);
    if (i1 != -1) {
        *resource1 = mLocoSet->LocoResource(i1);
        *distanceB = stretch * (*resource1)->LocoDistance();
    }
    return quantised;
}

// Weight of resource0 in a pair, by where `stride` lies between the two stride lengths. With
// lengths 1.0 and 1.5 a stride of 1.2 gives (1.5 - 1.2) / 0.5 = 0.6. Strides outside the pair are
// clamped to 0 or 1.
bool cActiveAnimLoco::ComputeTurnWeight(const cIAnimResource* resource0, const cIAnimResource* resource1,
                                        float stride, float* weight) {
    const float l0 = resource0 != nullptr ? resource0->LocoStrideLength() : 0.0f;
    const float l1 = resource1 != nullptr ? resource1->LocoStrideLength() : 0.0f;
    // Without a second, longer resource there is nothing to blend: resource0 gets full weight, and
    // false tells the caller to keep the weight it had.
    if (resource0 == nullptr || l0 <= 0.0f || resource1 == nullptr || l1 <= l0) {
        *weight = 1.0f;
        return false;
    }
    *weight = Clamped((l1 - stride) / (l1 - l0), 0.0f, 1.0f);
    return true;
}

// Goes from a turn distance to the forward weight with the same stride. With turn distances 1 and
// 2 and strides 1.0 and 1.4, a distance of 1.25 gives t = 0.75 and a stride of 1.1; between
// forward strides 1.0 and 1.2 that is a weight of 0.5. `weight` is written only when the result is
// true.
bool cActiveAnimLoco::ComputeForwardWeightFromTurnDistance(const cIAnimResource* resource0,
                                                           const cIAnimResource* resource1, float distance,
                                                           float lowStride, float highStride, float* weight) {
    if (resource0 == nullptr || resource1 == nullptr || !(lowStride < highStride)) {
        return false;
    }
    const float d0 = resource0->LocoDistance();
    const float d1 = resource1->LocoDistance();
    if (!(d0 < d1)) {
        return false;
    }
    const float t = (d1 - distance) / (d1 - d0);
    // Out of range is refused here, not clamped: a turn that cannot match a forward stride must
    // not bring in a forward cycle. Written with a negation, the test turns away NaN as well.
    if (!(t >= 0.0f && t <= 1.0f)) {
        return false;
    }
    const float stride = t * resource0->LocoStrideLength() + (1.0f - t) * resource1->LocoStrideLength();
    if (!(stride >= lowStride && stride <= highStride)) {
        return false;
    }
    *weight = (highStride - stride) / (highStride - lowStride);
    return true;
}

// The reverse direction: gives the turn distances that go with two strides, `distanceA` for
// `stride0` and `distanceB` for `stride1`. With strides 1 and 2 and distances 0.8 and 1.6, a
// stride of 1.25 gives 0.75 * 0.8 + 0.25 * 1.6 = 1.0. The outputs count only when the result is
// true; callers pass locals and copy them over in that case.
bool cActiveAnimLoco::ComputeTurnDistanceFromStride(const cIAnimResource* resource0,
                                                    const cIAnimResource* resource1, float stride0,
                                                    float stride1, float* distanceA, float* distanceB) {
    if (resource0 == nullptr) {
        *distanceA = 0.0f;
        *distanceB = 0.0f;
        return false;
    }
    const float l0 = resource0->LocoStrideLength();
    *distanceA = l0;
    if (l0 <= 0.0f || resource1 == nullptr) {
        *distanceB = *distanceA;
        return false;
    }
    const float l1 = resource1->LocoStrideLength();
    if (l1 <= l0) {
        return false;
    }
    const float t0 = Clamped((l1 - stride0) / (l1 - l0), 0.0f, 1.0f);
    const float t1 = Clamped((l1 - stride1) / (l1 - l0), 0.0f, 1.0f);
    const float d0 = resource0->LocoDistance();
    const float d1 = resource1->LocoDistance();
    *distanceA = t0 * d0 + (1.0f - t0) * d1;
    *distanceB = t1 * d0 + (1.0f - t1) * d1;
    return true;
}

// Creates a cycle, fills it and appends it. The list holds the reference and the raw pointer
// returned is good only while the cycle stays listed. If creation fails nothing is appended and
// null comes back, which PushTurnBlendCycles accepts as `previous`.
cILocoCycle* cActiveAnimLoco::PushLocoCycle(cIAnimResource* resource0, cIAnimResource* resource1, float start,
                                            float end, float startPortion, float endPortion, uint32_t loops,
                                            float weight0, float weight1, float blendWeight,
                                            float midCycleDistance, float endCycleDistance,
                                            float rampedCycleOrigin, float midCycleOrigin, float endCycleOrigin,
                                            bool mirrored, float headingOffset0, float rampedDistance,
                                            float rampedVelocityStart, float rampedVelocityEnd,
                                            float rampedTicks) {
    cKJAutoRefCount<cILocoCycle> cycle;
    VXCOM()->GetClassObject(cLocoCycle::kCLSID, cILocoCycle::kIID, cycle.AsPPVoidParam());
    if (cycle == nullptr) {
        return nullptr;
    }
    cycle->SetLocoResource0(resource0);
    cycle->SetLocoResource1(resource1);
    // Read from the member at this moment, so a plan has to settle mBlendDistance before it pushes
    // its first cycle.
    cycle->SetBlendDistance(mBlendDistance);
    cycle->SetStartDistance(start);
    cycle->SetEndDistance(end);
    cycle->SetStartCyclePortionCompleted(startPortion);
    cycle->SetEndCyclePortionCompleted(endPortion);
    cycle->SetNumLoops(loops);
    cycle->SetWeight0(weight0);
    cycle->SetWeight1(weight1);
    cycle->SetBlendWeight(blendWeight);
    cycle->SetMidCycleDistance(midCycleDistance);
    cycle->SetEndCycleDistance(endCycleDistance);
    cycle->SetRampedCycleOrigin(rampedCycleOrigin);
    cycle->SetMidCycleOrigin(midCycleOrigin);
    cycle->SetEndCycleOrigin(endCycleOrigin);
    cycle->SetIsMirrored(mirrored);
    cycle->SetHeadingOffset0(headingOffset0);
    cycle->SetRampedDistance(rampedDistance);
    cycle->SetRampedVelocityStartMPT(rampedVelocityStart);
    cycle->SetRampedVelocityEndMPT(rampedVelocityEnd);
    cycle->SetRampedTicksDuration(rampedTicks);
    mLocoCycles.push_back(cycle);
    return cycle;
}

// Chains one cycle behind `previous` for each slot that has both a forward weight and a turn blend
// resource, each linked to the one before it. Returns the end of the chain, or `previous` itself
// if no slot qualifies.
cILocoCycle* cActiveAnimLoco::PushTurnBlendCycles(cILocoCycle* previous, float start, float end, bool mirrored) {
    for (uint32_t i = 0; i < kNumSlots; ++i) {
        if (!(mForwardWeights[i] > 0.0f) || mTurnBlendResources[i] == nullptr || previous == nullptr) {
            continue;
        }
        cKJAutoRefCount<cILocoCycle> cycle;
        VXCOM()->GetClassObject(cLocoCycle::kCLSID, cILocoCycle::kIID, cycle.AsPPVoidParam());
        if (cycle == nullptr) {
            continue;
        }
        cycle->SetLocoResource0(mTurnBlendResources[i]);
        cycle->SetLocoResource1(nullptr);
        cycle->SetBlendDistance(mBlendDistance);
        cycle->SetStartDistance(start);
        cycle->SetEndDistance(end);
        cycle->SetStartCyclePortionCompleted(0.0f);
        cycle->SetEndCyclePortionCompleted(1.0f);
        // The cycle repeats for as long as its distance range lasts; its own length does not limit
        // it.
        cycle->SetNumLoops(kEndlessLoops);
        cycle->SetWeight0(1.0f);
        cycle->SetWeight1(0.0f);
        cycle->SetBlendWeight(mForwardWeights[i]);
        cycle->SetMidCycleDistance(0.0f);
        cycle->SetEndCycleDistance(0.0f);
        cycle->SetRampedCycleOrigin(kFloatMax);
        cycle->SetMidCycleOrigin(0.0f);
        cycle->SetEndCycleOrigin(0.0f);
        cycle->SetIsMirrored(mirrored);
        cycle->SetHeadingOffset0(0.0f);
        mLocoCycles.push_back(cycle);
        // The list keeps the new cycle alive after the local holder goes, which is why a raw
        // pointer can serve as the next link.
        previous->SetNextLocoCycle(cycle);
        previous = cycle;
    }
    return previous;
}

// Decides which cycles end the movement, relying on the order of the list: whatever plays last
// must have been pushed last. Chained cycles are passed over. With `pickForwardCycle` the chained
// cycles are also given a forward cycle to weigh inversely against.
void cActiveAnimLoco::MarkLastLocoCycle(bool pickForwardCycle) {
    bool marking = true;
    float largest = -kFloatMax;
    cILocoCycle* picked = nullptr;
    for (std::size_t i = mLocoCycles.size(); i-- > 0;) {
        cILocoCycle* cycle = mLocoCycles[i];
        if (cycle->PreviousLocoCycle() != nullptr) {
            continue;
        }
        const uint32_t kind = TypeOf(cycle->LocoResource0());
        if (marking) {
            cycle->SetIsLastLocoCycle(true);
            // A step can consist of two cycles playing side by side, so marking goes on past step
            // and partner types and stops at the first cycle of another kind, which is still
            // marked itself.
            if (kind != kStepType && kind != kZeroDistancePartnerType) {
                marking = false;
            }
            if (cycle->BlendWeight() > largest) {
                largest = cycle->BlendWeight();
            }
        }
        // Scanning from the back, this takes the forward cycle that was pushed last.
        if (pickForwardCycle && picked == nullptr && IsForwardCycleType(kind)) {
            picked = cycle;
        }
    }
    for (std::size_t i = mLocoCycles.size(); i-- > 0;) {
        cILocoCycle* cycle = mLocoCycles[i];
        // Of the cycles marked, those with less than the largest blend weight lose the mark. Step
        // cycles weighing 0.3 and 0.7 leave only the second; equal weights both keep it.
        if (cycle->IsLastLocoCycle() && cycle->BlendWeight() < largest) {
            cycle->SetIsLastLocoCycle(false);
        }
    }
    if (picked != nullptr) {
        for (cKJAutoRefCount<cILocoCycle>& cycle : mLocoCycles) {
            if (cycle->PreviousLocoCycle() != nullptr) {
                cycle->SetInverseWeightLocoCycle(picked);
            }
        }
    }
}

// Builds a cycle that covers no ground, with start and end at the same distance. `portion` lets a
// turn that was already under way go on from where it was. Without a resource it returns false and
// leaves the request alone.
bool cActiveAnimLoco::CreateTurnInPlaceCycle(cIChoreoRequestLoco* request, float stretch, float start,
                                             float portion) {
    const float turn = Wrapped(request->EndHeading() - request->StartHeading());
    cIAnimResource* r0 = nullptr;
    cIAnimResource* r1 = nullptr;
    float v = 1.0f;
    float distance = 0.0f;
    bool mirrored = false;
    // Both distance outputs go to one variable because neither is used: the cycle has no length.
    DetermineTurnResources(stretch, kTurnInPlaceType, turn, 0.0f, &r0, &r1, &v, &distance, &distance, &mirrored);
    if (r0 == nullptr) {
        return false;
    }
    cILocoCycle* cycle = PushLocoCycle(r0, nullptr, start, start, portion, 1.0f, 1, 1.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                                       kFloatMax, start, start, mirrored, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
    PushTurnBlendCycles(cycle, start, start, mirrored);
    request->SetFinalCyclePortionCompleted(r0->LocoFinalCyclePortionCompleted(mirrored));
    const float velocity = v * 1.6f;
    request->SetVelocityBlendFunction(nullptr);
    request->SetVelocityMPS(velocity);
    cIBlendFunction2* raw = nullptr;
    // This overload takes its duration from the resource and velocity, as there is no distance to
    // derive one from.
    nKJSceneDBAnim::CreateWeightBlendFunction(&raw, r0, velocity * request->Speed(), 1, portion, 1.0f,
                                              kBlendTypeInside, kBlendTicks, kBlendTicks, kFadedWeight, 1.0f,
                                              kFadedWeight);
    cKJAutoRefCount<cIBlendFunction2> weight = Adopt(raw);
    request->SetWeightBlendFunction(weight);
    // Matches the first value of the weight function, so the turn fades in from there.
    request->SetWeight(kFadedWeight);
    request->SetLocoSequence(kSequenceTurnInPlace);
    return true;
}

// Builds a single step towards `step`, which must already be in the object's own frame. It blends
// up to two neighbouring directions, and within each direction a shorter and a longer resource to
// hit `distance`. Returns false, with the request unchanged, if no resource reaches that far; the
// caller then plans a walk.
bool cActiveAnimLoco::CreateStepCycle(cIChoreoRequestLoco* request, float stretch, float start, float distance,
                                      const cVector3f& step) {
    struct tSlot {
        cIAnimResource* r0 = nullptr;
        cIAnimResource* r1 = nullptr;
        float multiplier = 1.0f;
        float a = 0.0f;
        float b = 0.0f;
        float weight = 0.0f;
        float headingOffset = 0.0f;
    } slots[2];
    // Heading zero is +y and positive angles turn towards -x: a step of (-1, 0) gives +90 degrees.
    float g = std::atan2(-step[0], step[1]);
    bool mirroredSoFar = false;
    int found = 0;
    uint32_t sequence = kSequenceStep;
    float h = 0.0f;
    for (int k = 0; k < 2; ++k) {
        tSlot& slot = slots[k];
        bool mirrored = false;
        const float q = DetermineTurnResources(stretch, kStepType, g, 0.0f, &slot.r0, &slot.r1, &slot.multiplier,
                                               &slot.a, &slot.b, &mirrored);
        // A direction is usable only if its longest step covers the distance. Too short a distance
        // is fine and is handled below.
        if (slot.r0 != nullptr && !(distance > slot.b)) {
            slot.weight = 1.0f;
            ++found;
            // Once one direction is mirrored the flag stays set, and the loop that pushes the
            // cycles gives the same flag to both.
            mirroredSoFar = mirroredSoFar || mirrored;
            slot.headingOffset = mirroredSoFar ? -q : q;
            if (distance < slot.a) {
                // Shorter than the shortest step: blended down towards standing.
                sequence = kSequenceStepBlended;
                slot.b = slot.a;
                // The step moves to r1 and a resource with distance 0 takes its place as r0. If
                // the shortest step is 0.4 and the distance 0.1, t becomes 0.25, so the step has a
                // quarter of the weight. With neither partner nor standing resource the step plays
                // alone in full.
                const int32_t j = mIndexZeroDistancePartner != -1 ? mIndexZeroDistancePartner : mIndexStanding;
                if (j == -1) {
                    slot.r1 = nullptr;
                } else {
                    slot.r1 = slot.r0;
                    slot.r0 = mLocoSet->LocoResource(j);
                    slot.a = 0.0f;
                }
            }
        }
        if (k == 0) {
            // What the first direction leaves over picks the side for the second, 45 degrees on.
            // For g = 60 and q = 45 degrees, h is 15 and the second lookup asks for 90. The loops
            // bring h into half a turn either way, so that the side is the near one.
            h = g - q;
            while (h > kPi) {
                h -= kTwoPi;
            }
            while (h < -kPi) {
                h += kTwoPi;
            }
            if (h < -0.01f) {
                g = q - kQuarterPi;
            } else if (h > 0.01f) {
                g = q + kQuarterPi;
            } else {
                // Close enough to an exact match: one direction is sufficient, and h = 0 leaves no
                // remainder.
                h = 0.0f;
                break;
            }
        }
    }
    if (found == 0) {
        return false;
    }
    if (found == 2) {
        // h still belongs to the first direction. With 15 of 45 degrees left over, the second gets
        // 1/3 and the first 2/3. When only one direction was found this is skipped and that one
        // keeps its full weight.
        slots[1].weight = std::fabs(h) / kQuarterPi;
        slots[0].weight = 1.0f - std::fabs(h) / kQuarterPi;
    }
    float sumV = 0.0f;
    float sumW = 0.0f;
    float m = 0.0f;
    for (tSlot& slot : slots) {
        if (!(slot.weight > 0.0f)) {
            continue;
        }
        // Equal distances mean a single resource; t = 0 then avoids dividing by zero.
        const float t = slot.a == slot.b ? 0.0f : (distance - slot.a) / (slot.b - slot.a);
        const float u = 1.0f - t;
        sumV += u * slot.r0->VelocityMPT();
        // The velocity averages the resources by their share within a direction; the weights
        // between the directions do not enter.
        sumW += u;
        if (slot.r1 != nullptr) {
            sumV += t * slot.r1->VelocityMPT();
            sumW += t;
        }
        if (m == 0.0f) {
            m = slot.multiplier;
        }
        cILocoCycle* cycle =
            PushLocoCycle(slot.r0, slot.r1, start, start + distance, 0.0f, 1.0f, 1, u, t, slot.weight, distance,
                          distance, kFloatMax, start, start + distance, mirroredSoFar, slot.headingOffset, 0.0f,
                          0.0f, 0.0f, 0.0f);
        PushTurnBlendCycles(cycle, start, start + distance, mirroredSoFar);
        request->SetFinalCyclePortionCompleted(slot.r0->LocoFinalCyclePortionCompleted(mirroredSoFar));
    }
    request->SetVelocityBlendFunction(nullptr);
    float velocity = sumW != 0.0f ? 1.4f * sumV / sumW : 0.0f;
    if (m != 0.0f) {
        velocity *= m;
    }
    // Resource velocities are per tick and the request wants them per second, hence the factor
    // 1000.
    request->SetVelocityMPS(velocity * 1000.0f);
    cKJAutoRefCount<cIBlendFunction2> weight =
        DistanceWeightFunction(distance, nullptr, velocity * 1000.0f, request->Speed(), request->NumLoops(),
                               kBlendTypeInside, kBlendTicks);
    request->SetWeightBlendFunction(weight);
    request->SetLocoSequence(sequence);
    return true;
}

// Measures the movement and chooses the plan in a fixed order: no distance gives a turn in place,
// a short straight distance a step if one fits, and anything else a walk. Each early return leaves
// the cycle list as it is.
void cActiveAnimLoco::InitChannelNetwork() {
    cIChoreoRequest* base = ChoreoRequest();
    cKJAutoRefCount<cIChoreoRequestLoco> loco = Ask<cIChoreoRequestLoco>(base, cIChoreoRequestLoco::kIID);
    if (loco == nullptr) {
        return;
    }
    // Set-up.
    cIPath* path = loco->Path();
    if (path == nullptr) {
        return;
    }
    cIChoreoQueue* queue = loco->ChoreoQueue();
    cKJAutoRefCount<nVXSceneGraph::cITransformNode> owner =
        Ask<nVXSceneGraph::cITransformNode>(queue != nullptr ? queue->ExtensionOwner() : nullptr,
                                            nVXSceneGraph::cITransformNode::kIID);
    if (owner == nullptr) {
        return;
    }
    tPlan plan;
    plan.loco = loco;
    plan.request = base;
    plan.path = path;
    const float L = path->PathLength();
    plan.p0 = loco->PortionCompleted();
    plan.p1 = loco->EndPortionCompleted();
    const float n = static_cast<float>(loco->NumLoops());
    // The distance over all loops. With L = 10, two loops, a start at 0.25 and an end at 0.5 this
    // is 10 * (2 + 0.25 - 1) = 12.5: 7.5 to finish the first pass and 5 of the second.
    plan.D = L * ((n + (plan.p1 - plan.p0)) - 1.0f);
    // Written so that NaN becomes zero as well as negative values, which leads to the turn in
    // place.
    if (!(plan.D >= 0.0f)) {
        plan.D = 0.0f;
    }
    plan.S = L * plan.p0;
    plan.E = plan.D - L * (1.0f - plan.p1);
    if (!(plan.E >= 0.0f)) {
        plan.E = 0.0f;
    }
    const float h0 = nVXNumerics::QuaternionToEulerZ(loco->ObjectTransform().Rotation(), cVector3f(0.0f, 1.0f, 0.0f),
                                                     cVector3f(1.0f, 0.0f, 0.0f));
    // A path without length has no direction of its own, so both headings fall back to that of the
    // object. Otherwise path headings are relative to the object and are added to its heading.
    plan.Hs = h0;
    plan.He = h0;
    if (L > 0.0f) {
        plan.Hs = h0 + path->Heading(plan.S);
        plan.He = h0 + path->Heading(plan.E);
    }
    cKJAutoRefCount<cIChoreoHandlerLoco> handler =
        Ask<cIChoreoHandlerLoco>(ChoreoHandler(), cIChoreoHandlerLoco::kIID);
    mLocoSet = handler != nullptr ? handler->CurrentLocoSet() : nullptr;
    if (mLocoSet == nullptr || mLocoSet->NumLocoResources() == 0) {
        return;
    }
    mIndexStanding = mLocoSet->NextLocoResourceByType(kStandingType, -1);
    mIndexZeroDistancePartner = mLocoSet->NextLocoResourceByType(kZeroDistancePartnerType, -1);
    float sum = 0.0f;
    for (uint32_t i = 0; i < kNumSlots; ++i) {
        // Weights are stored raw first and normalised below: 1 and 3 become 0.25 and 0.75. If all
        // are zero they stay so, and PlanWalk gives slot 0 the full weight when it has a forward
        // resource.
        mForwardWeights[i] = loco->ForwardLocoWeight(i);
        sum += mForwardWeights[i];
        const int32_t j = mLocoSet->NextLocoResourceByType(kTurnBlendType + i, -1);
        if (j != -1) {
            mTurnBlendResources[i] = mLocoSet->LocoResource(j);
        }
    }
    if (sum > 0.0f) {
        for (float& weight : mForwardWeights) {
            weight /= sum;
        }
    }
    // The default, set before any plan because the step and the short walk overwrite it and
    // PlanWalk reads it back later.
    loco->SetLocoSequence(kSequenceWalk);
    // `queue` cannot be null here: with a null queue `owner` would have been empty and the method
    // would have returned.
    plan.s = queue->StretchFactor();

    // Turn in place.
    if (plan.D <= 0.0f) {
        // A continued request resumes the turn at its portion, a new one begins at 0.
        CreateTurnInPlaceCycle(loco, plan.s, plan.S,
                               loco->CycleWeight() >= 0.0f ? loco->CyclePortionCompleted() : 0.0f);
        loco->SetLocoSequence(kSequenceTurnInPlace);
        MarkLastLocoCycle(false);
        return;
    }

    // Step.
    plan.continuing = loco->CycleWeight() >= 0.0f;
    plan.openEnd = loco->EndCycleWeight() >= 0.0f;
    // Steps are only for a fresh request with a single loop and less than 1.0 to go; a continued
    // one already has a gait to keep.
    if (!plan.continuing && plan.D < 1.0f && loco->NumLoops() == 1) {
        const cVector3f end = path->Location(plan.E);
        const cVector3f begin = path->Location(plan.S);
        cVector3f v(end[0] - begin[0], end[1] - begin[1], end[2] - begin[2]);
        const float length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
        // The straight line between the ends must nearly equal the distance to cover, otherwise
        // the path bends and a single step would cut across it. A distance of 0.90 with a chord of
        // 0.87 is refused.
        if (std::fabs(length - plan.D) < 0.02f) {
            const bool straight = std::fabs(Wrapped(plan.He - loco->StartHeading())) < 0.01f ||
                                  Wrapped(loco->EndHeading() - loco->StartHeading()) == 0.0f;
            if (straight) {
                // Turns the step vector back by the object's heading about z, into the frame in
                // which CreateStepCycle takes its angle.
                const float theta = loco->ObjectHeading();
                const nVXNumerics::cQuaternionf unturn(
                    nVXNumerics::cVector4f(0.0f, 0.0f, std::sin(-theta / 2.0f), std::cos(-theta / 2.0f)));
                nVXNumerics::SliceQuaternionProduct(v.Elements(), unturn);
                if (CreateStepCycle(loco, plan.s, plan.S, plan.D, v)) {
                    MarkLastLocoCycle(false);
                    return;
                }
            }
        }
    }
    PlanWalk(plan);
}

// Fills D with a start turn, forward cycles and a stop turn. Resources come in short and long
// pairs: the number of half cycles is chosen first, then the blend shares that make the lengths
// add up. Only after that are velocities, ramps and cycles made. Cycles go in as start, forward,
// stop, the order MarkLastLocoCycle depends on. mForwardWeights is changed on the way.
void cActiveAnimLoco::PlanWalk(tPlan& plan) {
    cIChoreoRequestLoco* loco = plan.loco;
    const float s = plan.s;
    const float S = plan.S;
    const float D = plan.D;

    // Turns.
    const float cyclePortion = loco->CyclePortionCompleted();
    // Reduces the portion to one of two phases half a cycle apart: 0.3 gives 0.5, while 0.7 gives
    // 0.
    const float phi = (cyclePortion == 0.0f || cyclePortion > 0.5f) ? 0.0f : 0.5f;
    cIAnimResource* sR0 = nullptr;
    cIAnimResource* sR1 = nullptr;
    float sV = 1.0f;
    float sDa = 0.0f;
    float sDb = 0.0f;
    bool sM = false;
    if (!plan.continuing) {
        // The turn counts only if the walk begins at the very start of the path; from the middle
        // the start is taken as straight.
        const float turn = plan.p0 == 0.0f ? plan.Hs - loco->StartHeading() : 0.0f;
        DetermineTurnResources(s, kStartType, turn, phi, &sR0, &sR1, &sV, &sDa, &sDb, &sM);
    }
    cIAnimResource* eR0 = nullptr;
    cIAnimResource* eR1 = nullptr;
    float eV = 1.0f;
    float eDa = 0.0f;
    float eDb = 0.0f;
    bool eM = false;
    const float eT = plan.p1 == 1.0f ? loco->EndHeading() - plan.He : 0.0f;
    if (!plan.openEnd) {
        DetermineTurnResources(s, kStopType, eT, phi, &eR0, &eR1, &eV, &eDa, &eDb, &eM);
    }
    // Remembered now because the search for a fitting stop further down writes eR0 again.
    const bool stopFound = eR0 != nullptr;

    // Forward resources.
    float v = loco->VelocityMPT();
    cKJAutoRefCount<cIBlendFunction2> F = loco->VelocityBlendFunction();
    if (F != nullptr) {
        // The target of an existing velocity function takes priority over the request's own
        // velocity. Both are per tick.
        v = F->TargetValue();
    }
    cIAnimResource* f0[kNumSlots] = {};
    cIAnimResource* f1[kNumSlots] = {};
    float dmin[kNumSlots] = {};
    float dmax[kNumSlots] = {};
    float lmin[kNumSlots] = {};
    float lmax[kNumSlots] = {};
    for (uint32_t i = 0; i < kNumSlots; ++i) {
        // Slot 0 is looked up even without weight, since it is the fallback when no weighted slot
        // has a resource.
        if (i != 0 && !(mForwardWeights[i] > 0.0f)) {
            continue;
        }
        int32_t j0 = -1;
        int32_t j1 = -1;
        mLocoSet->LocoResourcesWithClosestVelocity(kForwardType + i, v, &j0, &j1);
        if (j0 == -1) {
            continue;
        }
        f0[i] = mLocoSet->LocoResource(j0);
        // With a single resource the shortest and longest values agree, so blending between them
        // changes nothing.
        dmin[i] = dmax[i] = s * f0[i]->LocoDistance();
        lmin[i] = lmax[i] = f0[i]->LocoStrideLength();
        if (j1 != -1) {
            f1[i] = mLocoSet->LocoResource(j1);
            dmax[i] = s * f1[i]->LocoDistance();
            lmax[i] = f1[i]->LocoStrideLength();
        }
    }
    float W = 0.0f;
    for (uint32_t i = 0; i < kNumSlots; ++i) {
        if (f0[i] == nullptr) {
            // A slot without a resource gives up its weight, and dividing by W spreads it over the
            // others.
            mForwardWeights[i] = 0.0f;
        }
        W += mForwardWeights[i];
    }
    if (W == 0.0f && f0[0] != nullptr) {
        W = 1.0f;
        mForwardWeights[0] = 1.0f;
    }
    float Dmin = 0.0f;
    float Dmax = 0.0f;
    float Lmin = 0.0f;
    float Lmax = 0.0f;
    if (W > 0.0f) {
        for (uint32_t i = 0; i < kNumSlots; ++i) {
            mForwardWeights[i] /= W;
            Dmin += mForwardWeights[i] * dmin[i];
            Dmax += mForwardWeights[i] * dmax[i];
            Lmin += mForwardWeights[i] * lmin[i];
            Lmax += mForwardWeights[i] * lmax[i];
        }
        if (!(Dmax > 0.0f)) {
            // Forward cycles that cover no distance cannot fill the walk: none are built.
            for (float& weight : mForwardWeights) {
                weight = 0.0f;
            }
            W = 0.0f;
            Dmin = Dmax = Lmin = Lmax = 0.0f;
        } else {
            float a = 0.0f;
            float b = 0.0f;
            // Replaces the turn distances by those belonging to the forward strides, so that
            // stride lengths agree where turn and walk meet. Without a usable pair the looked-up
            // distances stay.
            if (ComputeTurnDistanceFromStride(sR0, sR1, Lmin, Lmax, &a, &b)) {
                sDa = a;
                sDb = b;
            }
            if (ComputeTurnDistanceFromStride(eR0, eR1, Lmin, Lmax, &a, &b)) {
                eDa = a;
                eDb = b;
            }
        }
    }
    const float sumA = sDa + eDa;
    const float sumB = sDb + eDb;
    float C = 0.0f;
    float Cp = 0.0f;
    float r = 0.0f;
    float t = 1.0f;
    float te = 1.0f;
    float Dc = Dmin;
    float Lb = Lmin;
    float Sd = sDa;
    float Ed = eDa;
    float w0 = 0.0f;
    float w1 = 0.0f;

    // A walk is planned if the longer turns, shortened by a tenth, leave room. With sumB = 2 that
    // takes more than 1.8. A continued request is planned as a walk whatever its distance.
    if (plan.continuing || 0.9f * sumB < D) {
        // Walk.
        w0 = 1.0f;
        w1 = 0.0f;
        if (W > 0.0f) {
            float c0 = 0.0f;
            if (plan.continuing) {
                c0 = 1.0f - cyclePortion;
                if (cyclePortion >= 0.5f) {
                    c0 -= 0.5f;
                }
            }
            float c1 = 0.0f;
            if (plan.openEnd) {
                c1 = loco->FinalCyclePortionCompleted();
                // Only the part beyond the last half cycle counts: 0.7 becomes 0.2 and 0.5 becomes
                // 0.
                if (c1 >= 0.5f) {
                    c1 -= 0.5f * std::floor(c1 / 0.5f);
                }
            }
            // Half cycles needed if all play at their longest, rounded up so that they reach at
            // least D; blending towards the short ones then takes off the excess. With D = 10,
            // turns of 1 each, Dmax = 1.5 and no partial cycles, 8 / 0.75 = 10.67 gives N = 11 and
            // C = 5.5.
            const float halves = (D - sDb - eDb - Dmax * (c0 + c1)) / (0.5f * Dmax);
            double N = std::ceil(halves > 0.0f ? static_cast<double>(halves) : 0.0);
            C = c1 + 0.5f * static_cast<float>(N) + c0;
            if (stopFound) {
                for (int attempt = 0; attempt < 2; ++attempt) {
                    // The foot on which the walk ends depends on whether N is even or odd, so the
                    // stop is looked up again for the matching phase. That can change its length;
                    // if the longest layout no longer reaches D, one half cycle is added and the
                    // stop looked up once more for the other phase.
                    const bool even = std::fmod(N, 2.0) == 0.0;
                    DetermineTurnResources(s, kStopType, eT, even ? phi : std::fabs(phi - 0.5f), &eR0, &eR1, &eV,
                                           &eDa, &eDb, &eM);
                    float a = 0.0f;
                    float b = 0.0f;
                    if (ComputeTurnDistanceFromStride(eR0, eR1, Lmin, Lmax, &a, &b)) {
                        eDa = a;
                        eDb = b;
                    }
                    if (D <= eDb + Dmax * C + sDb) {
                        break;
                    }
                    C += 0.5f;
                    N += 1.0;
                }
            }
            const float lo = eDa + Dmin * C + sDa;
            const float hi = eDb + Dmax * C + sDb;
            Cp = C;
            if (lo < hi) {
                // Share of the short resources that makes the total equal D. With turns of 0.8 or
                // 1, Dmin = 1.2, Dmax = 1.5 and C = 5.5, lo is 8.2 and hi 10.25, so D = 10 gives t
                // = 0.25 / 2.05, about 0.12.
                t = te = (hi - D) / (hi - lo);
                if (t > 0.3f && C >= 0.5f) {
                    // The last half cycle goes to the stop side.
                    Cp = C - 0.5f;
                    const float G = (Cp + 0.25f) * Dmax;
                    // Solves for the share t of the start and the cruising cycles once the stop
                    // side is fixed. The half cycle taken off is counted as a quarter cycle at
                    // each of the two lengths, hence the 0.25 terms.
                    const float den = (sDa - sDb) + (Cp + 0.25f) * (Dmin - Dmax);
                    auto solve = [&](float stopShare) {
                        if (den == 0.0f) {
                            return 1.0f;
                        }
                        return (D - (eDa * stopShare + eDb * (1.0f - stopShare)) - sDb - G -
                                0.25f * (Dmin * stopShare + Dmax * (1.0f - stopShare))) /
                               den;
                    };
                    te = 1.0f;
                    t = solve(te);
                    // The stop side starts with its short resources. If t comes out negative the
                    // rest would have to exceed its longest, so the stop side is lengthened in
                    // tenths until t fits or the steps run out.
                    for (int u = 1; u <= 10 && t < 0.0f; ++u) {
                        te = 1.0f - static_cast<float>(u) / 10.0f;
                        t = solve(te);
                    }
                }
                t = Clamped(t, 0.0f, 1.0f);
            } else {
                t = 1.0f;
                te = 1.0f;
            }
            const float tp = 1.0f - t;
            Dc = Dmin * t + Dmax * tp;
            Sd = sDa * t + sDb * (1.0f - t);
            Ed = eDa * te + eDb * (1.0f - te);
            Lb = Lmin * t + Lmax * tp;
            // The distance left between the cruising cycles and the stop, to be covered by a
            // ramped part. Rounding residue and negative values become exactly 0, because later
            // tests take r == 0 to mean that there is no such part.
            r = D - Sd - Dc * Cp - Ed;
            if (r < 0.001f) {
                r = 0.0f;
            }
            w0 = t;
            w1 = tp;
        }
    } else {
        // Short walk.
        loco->SetLocoSequence(kSequenceShortWalk);
        // Here the turns alone have to fill D. With sumA = 1, sumB = 2 and D = 1.4, t is 0.6, and
        // 0.6 * 1 + 0.4 * 2 gives 1.4 again.
        t = sumA >= sumB ? 1.0f : 1.0f - (D - sumA) / (sumB - sumA);
        if (t > 1.0f) {
            t = 1.0f;
        }
        te = t;
        w0 = 0.0f;
        w1 = 0.0f;
        Sd = sDa * t + sDb * (1.0f - t);
        Ed = eDa * t + eDb * (1.0f - t);
        if (D < sumA) {
            // Even the short turns are too long, so both shrink in proportion: 0.6 and 0.4 with D
            // = 0.5 become 0.3 and 0.2. Ed is taken as the rest so that the sum is exact.
            Sd = D * Sd / (Sd + Ed);
            Ed = D - Sd;
        } else {
            float o1 = 0.0f;
            float o2 = 0.0f;
            // Forward cycles join only if both turns agree with a forward stride; otherwise w0 and
            // w1 stay 0 and none are built. C is 0 in a short walk, so a forward cycle merely
            // bridges the joint between the turns.
            if (ComputeForwardWeightFromTurnDistance(sR0, sR1, Sd, Lmin, Lmax, &o1) &&
                ComputeForwardWeightFromTurnDistance(eR0, eR1, Ed, Lmin, Lmax, &o2)) {
                w0 = (o1 + o2) / 2.0f;
                w1 = 1.0f - w0;
                Dc = Dmin * w0 + Dmax * w1;
                Lb = Lmin * w0 + Lmax * w1;
            }
        }
    }

    // Velocities.
    float k = v > 0.0f ? v / mLocoSet->DefaultForwardLocoVelocityMPT() : 1.0f;
    const float span = 4.0f - 0.9f * sumB;
    // Goes from 0 at nine tenths of sumB to 1 at a distance of 4, moving the cruise velocity from
    // turning to walking speed. With sumB = 2, D = 2.9 gives 1.1 / 2.2 = 0.5.
    float x = span != 0.0f ? (D - 0.9f * sumB) / span : 1.0f;
    if (x >= 0.0f) {
        if (x > 1.0f) {
            x = 1.0f;
        }
    } else {
        // Below that range the turns are slowed instead: x = -0.25 divides k by 1.25.
        k = k / (1.0f - x);
        x = 0.0f;
    }
    const float Vt = mLocoSet->DefaultTurnVelocityMPT();
    mBlendDistance = 0.2f;
    const float Vc = x * v + 0.5f * (sV + eV) * (1.0f - x) * Vt;
    // The blend must fit inside a turn, so it is cut to 95 percent of the shorter one. This has to
    // happen before the first push, which copies mBlendDistance into the cycle.
    if (sR0 != nullptr && 0.95f * Sd < mBlendDistance) {
        mBlendDistance = 0.95f * Sd;
    }
    if (eR0 != nullptr && 0.95f * Ed < mBlendDistance) {
        mBlendDistance = 0.95f * Ed;
    }

    // Start turn cycle.
    float Vs = 0.0f;
    if (sR0 != nullptr) {
        float tA = t;
        float o = 0.0f;
        // In a walk the pair is weighted by the stride it has to meet. In a short walk t was
        // solved for the distance and stays.
        if (loco->LocoSequence() != kSequenceShortWalk && ComputeTurnWeight(sR0, sR1, Lb, &o)) {
            tA = o;
        }
        Vs = (sR1 != nullptr ? sR1 : sR0)->VelocityMPT() * k * sV;
        cILocoCycle* cycle = PushLocoCycle(sR0, sR1, S, S + Sd, 0.0f, 1.0f, 1, tA, 1.0f - tA, 1.0f, Sd, Sd,
                                           kFloatMax, S, S + Sd, sM, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        PushTurnBlendCycles(cycle, S, S + Sd, sM);
    }
    const float Dce = Dmin * te + Dmax * (1.0f - te);
    float Ve = 0.0f;
    float tB = te;
    if (eR0 != nullptr) {
        if (loco->LocoSequence() != kSequenceShortWalk) {
            // With a ramped part the walk reaches the stop at the stop side's stride, without one
            // at the cruising stride.
            const float stride = r != 0.0f ? Lmin * te + Lmax * (1.0f - te) : Lb;
            float o = 0.0f;
            if (ComputeTurnWeight(eR0, eR1, stride, &o)) {
                tB = o;
            }
        }
        Ve = (eR1 != nullptr ? eR1 : eR0)->VelocityMPT() * k * eV;
    }

    // Ramps between turn and cruise velocity.
    const float hc = 0.5f * C < 2.0f ? 0.5f * C : 2.0f;
    float Rin = 0.0f;
    float Uin = 0.0f;
    float Rout = 0.0f;
    float Uout = 0.0f;
    if (!plan.continuing) {
        if (C > 1.0f) {
            Uin = 0.7f * Vc + 0.3f * Vt;
            // Time to cover a distance while the velocity changes evenly, which is twice the
            // distance over the sum of both velocities: 1.5 from 0.001 to 0.002 per tick takes
            // 1000 ticks. The ramp covers half the cycles, at most two.
            Rin = 2.0f * hc * Dc / (Uin + Vc);
        }
    } else {
        // A continued walk ramps from the start value of the previous velocity function. No ramp
        // is needed if that already equals the cruise velocity.
        Uin = F != nullptr ? F->StartValue() : Vc;
        if (std::fabs(Uin - Vc) > 1e-5f) {
            float m = (hc > 0.0f ? hc : 0.5f) * Dc;
            // The ramp in may use at most half of the free distance, which leaves room for the
            // ramp out.
            const float bound = (D - r - Sd - Ed) * 0.5f;
            if (m > bound) {
                m = bound;
            }
            if (bound < 0.0f) {
                m = 0.0f;
            }
            Rin = 2.0f * m / (Uin + Vc);
        }
    }
    if (!plan.openEnd) {
        if (r > 0.0f || C > 1.0f) {
            Uout = 0.7f * Vc + 0.3f * Vt;
            Rout = r > 0.0f ? 2.0f * r / (Vc + Uout) : 2.0f * hc * Dc / (Vc + Uout);
        }
    } else {
        Uout = F != nullptr ? F->EndValue() : Vc;
        if (std::fabs(Uout - Vc) > 1e-5f) {
            float m = r > 0.0f ? r : (hc > 0.0f ? hc * Dc : 0.5f * Dc);
            const float bound = (D - Sd - Ed) * 0.5f;
            if (m > bound) {
                m = bound;
            }
            if (bound < 0.0f) {
                m = 0.0f;
            }
            Rout = 2.0f * m / (Vc + Uout);
        }
    }

    // Forward cycles.
    float phiS = 0.5f;
    if (plan.continuing) {
        phiS = cyclePortion;
    } else if (sR0 != nullptr) {
        phiS = sR0->LocoCyclePortionCompleted();
        // A mirrored start turn ends on the other foot, half a cycle on: 0.7 becomes 0.2.
        if (sM) {
            const float shifted = phiS + 0.5f;
            phiS = shifted - std::floor(shifted);
        }
    }
    float phiE = phiS + C;
    uint32_t nl = 1;
    // A start at 0.5 with C = 5.5 gives 6.0, which is carried to an end portion of 1.0 in loop 6.
    CarryWholeCycles(&phiE, &nl);
    // No forward cycles if the distance is below that of the short turns.
    if (w0 + w1 > 0.0f && D >= sumA) {
        for (uint32_t i = 0; i < kNumSlots; ++i) {
            if (!(mForwardWeights[i] > 0.0f) || f0[i] == nullptr) {
                continue;
            }
            float start = S + Sd;
            float end = S + D - Ed;
            float a0 = phiS;
            float a1 = phiE;
            uint32_t loops = nl;
            // The ramped part, if there is one, takes the last r before the stop turn.
            const float rampedOrigin = r == 0.0f ? kFloatMax : end - r;
            // Distance at which portion 0 of the first cycle would lie, found by going back from
            // the joint; the next line does the same from the end with the stop side's length.
            // Both use the joints before the overlaps below are added.
            const float midOrigin = S + Sd - phiS * Dc;
            const float endOrigin = end - phiE * Dce;
            if (sR0 != nullptr) {
                // The forward cycle begins a little inside the start turn, most for a straight
                // start and not at all for a half turn. At 90 degrees with Sd = 1 and a blend
                // distance of 0.2 the overlap is 0.5 * 0.09 * 0.9 = 0.0405.
                float q = (kPi - std::fabs(sR0->TurnRotation())) / kPi;
                if (q < 0.0f) {
                    q = 0.0f;
                }
                const float delta = q * 0.09f * (Sd - 0.5f * mBlendDistance);
                start -= delta;
                // The portion moves back by the same distance, so the feet stay where they were
                // planned. If it drops below 0 the cycle starts one loop earlier; `loops` is a
                // copy, so other slots are not affected.
                a0 -= delta / Dc;
                if (a0 < 0.0f) {
                    CarryWholeCycles(&a0, &loops);
                }
            }
            if (eR0 != nullptr) {
                float q = (kPi - std::fabs(eR0->TurnRotation())) / kPi;
                if (q < 0.0f) {
                    q = 0.0f;
                }
                const float delta = q * 0.09f * (Ed - 0.5f * mBlendDistance);
                end += delta;
                a1 += delta / Dce;
                if (a1 > 1.0f) {
                    CarryWholeCycles(&a1, &loops);
                }
            }
            PushLocoCycle(f0[i], f1[i], start, end, a0, a1, loops, w0, w1, mForwardWeights[i], Dc, Dce,
                          rampedOrigin, midOrigin, endOrigin, false, 0.0f, r, Vc, Uout, Rout);
        }
    }

    // Stop cycle.
    if (eR0 != nullptr) {
        cILocoCycle* cycle = PushLocoCycle(eR0, eR1, S + D - Ed, S + D, 0.0f, 1.0f, 1, tB, 1.0f - tB, 1.0f, Ed, Ed,
                                           kFloatMax, S + D - Ed, S + D, eM, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
        PushTurnBlendCycles(cycle, S + D - Ed, S + D, eM);
        loco->SetFinalCyclePortionCompleted(eR0->LocoFinalCyclePortionCompleted(eM));
    } else {
        // Without a stop the walk ends in the phase where the forward cycles leave off.
        loco->SetFinalCyclePortionCompleted(phiE);
    }

    // Blend functions.
    const float Tstart = Vs != 0.0f && !plan.continuing ? Sd / Vs : 0.0f;
    const float Tstop = Ve != 0.0f ? Ed / Ve : 0.0f;
    // Lets go of the previous function only now, since its target, start and end values were
    // needed above.
    F = nullptr;
    cIBlendFunction2* raw = nullptr;
    // Velocities are given per second here, the ramp and turn durations in ticks.
    nKJSceneDBAnim::CreateVelocityBlendFunction(&raw, D, 1, 0.0f, 1.0f, loco->Speed(), Tstart, Tstop, Vs * 1000.0f,
                                                Vc * 1000.0f, Ve * 1000.0f, true, Rin, Rout, Uin * 1000.0f,
                                                Uout * 1000.0f);
    cKJAutoRefCount<cIBlendFunction2> velocity = Adopt(raw);
    loco->SetVelocityBlendFunction(velocity);
    cKJAutoRefCount<cIBlendFunction2> weight =
        DistanceWeightFunction(D, velocity, Vc * 1000.0f, loco->Speed(), 1, kBlendTypeCentered,
                               plan.openEnd ? kOpenEndBlendOutTicks : kBlendTicks);
    loco->SetWeightBlendFunction(weight);
    MarkLastLocoCycle(w0 + w1 > 0.0f);
}

// Ends the movement early from the current position. It finds the cycle now playing, drops what is
// not chained to it, and either ends the forward cycle at a suitable portion or puts a stop behind
// it. Then it gives the request new velocity and weight functions for the shortened distance.
// `stopNow` asks for the stop; `addStandingCycle` matters only when the forward cycle is ended
// instead.
void cActiveAnimLoco::StopLocomotion(bool stopNow, bool addStandingCycle) {
    // 1.
    cKJAutoRefCount<cIChoreoRequestLoco> loco = Ask<cIChoreoRequestLoco>(ChoreoRequest(), cIChoreoRequestLoco::kIID);
    if (loco == nullptr) {
        return;
    }
    cKJAutoRefCount<cIChoreoHandlerLoco> handler =
        Ask<cIChoreoHandlerLoco>(ChoreoHandler(), cIChoreoHandlerLoco::kIID);
    cKJAutoRefCount<cIChoreoQueue> queue(handler != nullptr ? handler->ChoreoQueue() : nullptr);
    // 2. A turn in place or a step that has begun plays to its end.
    const uint32_t sequence = loco->LocoSequence();
    if (sequence != kSequenceShortWalk && sequence != kSequenceWalk && loco->HasStartTicksPassed()) {
        return;
    }
    // 3.
    const float cur = loco->CurrentDataSourceParam();
    const float v = loco->VelocityMPT();
    // 4. The current cycle.
    cILocoCycle* current = nullptr;
    float best = -1.0f;
    // Nothing has played yet, so the request expires at once. `current` stays null, which makes
    // the later steps remove every cycle and rebuild nothing.
    if (queue == nullptr || !loco->HasStartTicksPassed()) {
        loco->SetExpirationRule(cIChoreoRequest::kExpireNow);
        loco->IsExpired();
        loco->SetWeight(kFadedWeight);
        loco->SetWeightBlendFunction(nullptr);
        loco->SetVelocityBlendFunction(nullptr);
    } else {
        for (cKJAutoRefCount<cILocoCycle>& cycle : mLocoCycles) {
            // Among the first cycles of chains that have been reached, the one ending furthest
            // along wins. During an overlap that is the later one.
            if (cycle->PreviousLocoCycle() != nullptr || cycle->LocoResource0() == nullptr ||
                !(cycle->StartDistance() <= cur) || !(cycle->EndDistance() > best)) {
                continue;
            }
            cIChoreoRequestAnim* playing = cycle->ChoreoRequest0();
            if (playing != nullptr && !(playing->RemainingTicks(false) > 0)) {
                continue;
            }
            current = cycle;
            // The old mark would be wrong once something is put behind this cycle; the marking at
            // the end sets it anew.
            current->SetIsLastLocoCycle(false);
            best = current->EndDistance();
        }
    }
    // 5.
    const uint32_t kind = current != nullptr ? TypeOf(current->LocoResource0()) : 0;
    if (kind == kStopType) {
        return;
    }
    if (stopNow && IsForwardCycleType(kind)) {
        const float ramped = current->RampedCycleOrigin();
        // With half a cycle or less to go, or already in the ramped part, the planned ending is
        // left to play. With a cycle length of 1.4 and 0.6 left the ratio is 0.43, so nothing
        // changes.
        const bool lastHalf =
            (ramped == kFloatMax && (current->EndDistance() - cur) / current->MidCycleDistance() <= 0.5f) ||
            ramped <= cur;
        if (lastHalf) {
            return;
        }
    }
    // 6. Everything not chained to the current cycle goes.
    for (std::size_t i = mLocoCycles.size(); i-- > 0;) {
        cKJAutoRefCount<cILocoCycle> cycle = mLocoCycles[i];
        if (current == nullptr || cycle->FirstLocoCycle() != current) {
            cycle->Shutdown();
            mLocoCycles.erase(mLocoCycles.begin() + static_cast<std::ptrdiff_t>(i));
        }
    }
    // 7.
    if (current != nullptr && mLocoSet != nullptr) {
        float Vst = mLocoSet->DefaultTurnVelocityMPT();
        float Dst = 0.0f;
        float newEnd = cur;
        float phi = loco->CyclePortionCompleted();
        bool now = stopNow;
        if (kind == kStartType) {
            phi = current->LocoResource0()->LocoCyclePortionCompleted();
            // A start turn cannot be cut to a forward portion, so it plays out and a stop follows,
            // whatever the caller asked.
            now = true;
        }
        if (!now) {
            // 7.2 End the forward cycle at its next portion 1/6 or 2/3.
            float target = 0.0f;
            float d = 0.0f;
            uint32_t loops = 1;
            // From 0.3 the target is 2/3, 0.367 of a cycle ahead. From 0.8 it is 1/6 of the next
            // cycle, also 0.367 ahead, which needs a second loop.
            if (phi <= 1.0f / 6.0f) {
                target = 1.0f / 6.0f;
                d = 1.0f / 6.0f - phi;
            } else if (phi <= 2.0f / 3.0f) {
                target = 2.0f / 3.0f;
                d = 2.0f / 3.0f - phi;
            } else {
                target = 1.0f / 6.0f;
                d = 1.0f / 6.0f - phi + 1.0f;
                loops = 2;
            }
            current->SetEndCyclePortionCompleted(target);
            current->SetNumLoops(loops);
            // A request that is already playing has its own copy of these two values and must be
            // changed along with the cycle.
            if (cIChoreoRequestAnim* playing = current->ChoreoRequest0()) {
                playing->SetEndPortionCompleted(target);
                playing->SetNumLoops(loops);
            }
            loco->SetFinalCyclePortionCompleted(target == 1.0f / 6.0f ? 0.5f : 0.0f);
            float y = 0.0f;
            if (current->RampedCycleOrigin() < cur) {
                const float whole = current->EndCycleDistance() + current->MidCycleDistance();
                // How far the ramped part has progressed, 0 to 1. PlanWalk makes that part about a
                // quarter of the two cycle lengths together, hence the factor 4.
                y = whole != 0.0f ? Clamped(4.0f * (cur - current->RampedCycleOrigin()) / whole, 0.0f, 1.0f) : 1.0f;
            }
            const float len = (1.0f - y) * current->MidCycleDistance() + y * current->EndCycleDistance();
            newEnd = cur + d * len;
            current->SetEndDistance(newEnd);
            // Both lengths become the present one and the ramp is removed, so the rest runs
            // evenly. The origins are set so that portion phi lies at `cur`: with cur = 5, phi =
            // 0.3 and len = 1.5 the origin is 4.55.
            current->SetMidCycleDistance(len);
            current->SetEndCycleDistance(len);
            current->SetRampedCycleOrigin(kFloatMax);
            current->SetMidCycleOrigin(cur - phi * len);
            current->SetEndCycleOrigin(cur - phi * len);
            if (addStandingCycle && mIndexStanding != -1) {
                cILocoCycle* cycle =
                    PushLocoCycle(mLocoSet->LocoResource(mIndexStanding), nullptr, newEnd, newEnd, 0.0f, 1.0f, 1,
                                  1.0f, 0.0f, 1.0f, 0.0f, 0.0f, kFloatMax, newEnd, newEnd, false, 0.0f, 0.0f, 0.0f,
                                  0.0f, 0.0f);
                PushTurnBlendCycles(cycle, newEnd, newEnd, false);
            }
        } else {
            // 7.3 Play a stop from here.
            const bool p = phi == 0.0f || phi > 0.5f;
            // Picks the half-cycle boundary coming next. Unmirrored, 0.3 gives 0.5 and 0.8 gives
            // 0, the start of the next cycle; a mirrored cycle swaps the two.
            const float sp = p == current->IsMirrored() ? 0.5f : 0.0f;
            cIAnimResource* r0 = nullptr;
            cIAnimResource* r1 = nullptr;
            float w = 1.0f;
            float a = 0.0f;
            float b = 0.0f;
            bool mirrored = false;
            DetermineTurnResources(queue->StretchFactor(), kStopType, 0.0f, sp, &r0, &r1, &w, &a, &b, &mirrored);
            if (r0 == nullptr) {
                loco->SetFinalCyclePortionCompleted(sp);
            } else {
                float t = current->Weight0();
                // After a start turn the stop begins where that turn ends. Only for other cycles
                // is the start recomputed from the phase.
                float start = best;
                if (kind != kStartType) {
                    const float d = phi <= 0.0f ? 0.0f : (phi >= 0.5f ? 1.0f - phi : 0.5f - phi);
                    const float mid = current->MidCycleDistance();
                    start = cur + mid * d;
                    // The running cycle goes on for a twentieth of a cycle into the stop, so the
                    // two overlap.
                    current->SetEndDistance(start + 0.05f * mid);
                    const float endPortion = d <= 0.0f ? phi : sp;
                    // An end portion behind the present one is reached only in the next loop: phi
                    // = 0.8 with sp = 0 needs two loops, phi = 0.3 with sp = 0.5 only one.
                    const uint32_t loops = d <= 0.0f ? 1 : (phi > sp ? 2 : 1);
                    current->SetEndCyclePortionCompleted(endPortion);
                    current->SetNumLoops(loops);
                    if (cIChoreoRequestAnim* playing = current->ChoreoRequest0()) {
                        playing->SetEndPortionCompleted(endPortion);
                        playing->SetNumLoops(loops);
                    }
                    float stride = current->LocoResource0()->LocoStrideLength();
                    if (current->LocoResource1() != nullptr) {
                        stride = t * stride + (1.0f - t) * current->LocoResource1()->LocoStrideLength();
                    }
                    float o = 0.0f;
                    if (ComputeTurnWeight(r0, r1, stride, &o)) {
                        t = o;
                    }
                }
                Dst = a * t + b * (1.0f - t);
                newEnd = start + Dst;
                Vst = (r1 != nullptr ? r1 : r0)->VelocityMPT() * w;
                if (kind != kStartType) {
                    // A stop out of a walk is sped up or slowed down like the walk itself; after a
                    // start turn the plain velocity is used.
                    Vst *= v > 0.0f ? v / mLocoSet->DefaultForwardLocoVelocityMPT() : 1.0f;
                }
                cILocoCycle* cycle = PushLocoCycle(r0, r1, start, newEnd, 0.0f, 1.0f, 1, t, 1.0f - t, 1.0f, Dst, Dst,
                                                   kFloatMax, start, newEnd, mirrored, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f);
                PushTurnBlendCycles(cycle, start, newEnd, mirrored);
                loco->SetFinalCyclePortionCompleted(r0->LocoFinalCyclePortionCompleted(mirrored));
            }
        }
        // 7.4 The velocity now and the average so far.
        cIBlendFunction2* old = loco->VelocityBlendFunction();
        const float vNow = old != nullptr ? old->TargetValue() * 1000.0f : loco->VelocityMPS();
        float el = static_cast<float>(static_cast<int64_t>(loco->CurrentTicks()) - loco->StartTicks());
        float walked = cur;
        if (el >= 25.0f) {
            // Steps the measurement back by 25 ticks, using the distance covered in that time at
            // the current velocity. At 1.4 per second that is 0.035: cur = 5 after 4025 ticks
            // becomes 4.965 after 4000, an average of about 1.24 per second.
            const float earlier = cur - (vNow * 0.001f) * 50.0f * 0.5f;
            if (earlier >= 0.0f) {
                el -= 25.0f;
                walked = earlier;
            }
        }
        const float average = el > 0.0f ? 1000.0f * walked / el : 0.0f;
        if (el < 0.0f) {
            el = 0.0f;
        }
        const float Tstop = Vst != 0.0f ? Dst / Vst : 0.0f;
        // 7.5
        cIBlendFunction2* raw = nullptr;
        // The time already spent and its average velocity go in as the opening stretch, so the new
        // function also accounts for the ground covered so far.
        nKJSceneDBAnim::CreateVelocityBlendFunction(&raw, newEnd, 1, 0.0f, 1.0f, loco->Speed(), el, Tstop, average,
                                                    vNow, Vst * 1000.0f, true, 0.0f, 0.0f, 0.0f, 0.0f);
        cKJAutoRefCount<cIBlendFunction2> velocity = Adopt(raw);
        loco->SetVelocityBlendFunction(velocity);
        if (velocity != nullptr) {
            // The integral over the full duration is the distance the function really reaches. If
            // it falls short, the weight curve and the end portion below must use that distance,
            // or the fade-out would wait for a point that is not reached.
            const float reach = velocity->Integral(0.0f, velocity->DurationTicks());
            if (reach < newEnd) {
                newEnd = reach;
            }
        }
        // 7.6
        cKJAutoRefCount<cIBlendFunction2> weight =
            DistanceWeightFunction(newEnd, velocity, vNow, loco->Speed(), 1, kBlendTypeInside, kBlendTicks);
        loco->SetWeightBlendFunction(weight);
        loco->SetExpirationRule(cIChoreoRequest::kExpireWhenFadedOut);
        // 7.7
        cIPath* path = loco->Path();
        if (path != nullptr && path->PathLength() > 0.0f) {
            const float portion = newEnd / path->PathLength();
            // Capped at 1, since a stop can run on beyond the end of the path.
            loco->SetEndPortionCompleted(portion < 1.0f ? portion : 1.0f);
        }
    }
    // 8.
    MarkLastLocoCycle(false);
}

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecActiveAnimLoco() {
    // The cast names the base through which the new object is turned into a cIVXUnknown pointer.
    return static_cast<nVXSceneDBAnim::cIActiveAnimLoco*>(new nVXSceneDBAnim::cActiveAnimLoco());
}

uint32_t VXCOM_nVXSceneDBAnim_cActiveAnimLocoCLSID() {
    return nVXSceneDBAnim::cActiveAnimLoco::kCLSID;
}
