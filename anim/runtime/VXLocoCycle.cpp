/*
 * Turns a walk's current path distance into the weight, speed and phase of one or two looping
 * animation requests. Each AnimUpdate reads distance and velocity from the loco request, derives a
 * fade weight and a velocity ramp, creates the animation requests on first use or retunes them
 * later, and writes the resulting cycle state back to the loco request. Chained cycles read the
 * weights stored by the head of their chain, so the head has to be updated before its followers
 * for them to see this tick's values. Shutdown, which the destructor also runs, takes down the
 * requests and the chain behind.
 */
#include "anim/runtime/VXLocoCycle.h"

#include <cmath>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXChoreoQueue.h"
#include "anim/resources/VXChoreoRequest.h"
#include "numerics/VXCompGeomTransform.h"
#include "scenegraph/core/VXSGSceneNode.h"
#include "scenegraph/core/VXSGTransformNode.h"
#include "anim/runtime/KJSceneDBAnimRequestHelpers.h"
#include "system/KJFastAlloc.h"
#include "system/KJFixedSizeAllocator.h"

namespace nVXSceneDBAnim {

namespace {

// The blocks hold the whole cycle on this host, whatever the original's 32-bit size was.
cKJFastFixedAllocator2<sizeof(cLocoCycle)> sLocoCycleAllocator;
static_assert(decltype(sLocoCycleAllocator)::kSize == sizeof(cLocoCycle));

// Marks an end time that is not known yet; it must equal the initial value of mEndTicks in the
// class.
constexpr int32_t kUnsetEndTicks = 0x7FFFFF00;
constexpr uint32_t kStandingType = 1;
constexpr uint32_t kStartType = 6;
constexpr uint32_t kStopType = 7;
constexpr uint32_t kZeroDistancePartnerType = 10;
constexpr uint32_t kTimedSequence = 1;
constexpr float kPi = 3.14159265f;
constexpr float kLowestWeight = 0.001f;
// At the end distance, or at the end tick of a timed walk, the raw end weight is exactly 0.5; the
// small excess lets a rounded 0.5 still count as ended.
constexpr float kEndedWeight = 0.500001f;

// These types count their phase in repeated cycles. The other synced types, 6 and 7, make one pass
// over the whole stretch.
bool IsForwardType(uint32_t type) {
    return type >= 11 && type <= 20;
}

float Clamped(float value, float low, float high) {
    return value < low ? low : (value > high ? high : value);
}

// The fraction of a cycle count, in [0, 1).
float Fraction(float value) {
    // Keeps infinities and NaN out of the phase handed to the animation request.
    if (!std::isfinite(value)) {
        return 0.0f;
    }
    float p = value - std::trunc(value);
    // trunc rounds towards zero, so a negative count leaves a negative rest: -1.25 gives -0.25,
    // which becomes 0.75.
    if (p < 0.0f) {
        p += 1.0f;
    }
    return p;
}

// `part` / `whole`, or 0 for no whole.
float Share(float part, float whole) {
    return whole != 0.0f ? part / whole : 0.0f;
}

} // namespace

// Being noexcept, a null result makes the new expression skip the constructor and yield null.
void* cLocoCycle::operator new(std::size_t size) noexcept {
    return size <= sizeof(cLocoCycle) ? sLocoCycleAllocator.New() : KJFastMalloc(static_cast<uint32_t>(size));
}

void cLocoCycle::operator delete(void* block) noexcept {
    sLocoCycleAllocator.Delete(block);
}

cLocoCycle::~cLocoCycle() {
    Shutdown();
}

bool cLocoCycle::QueryInterface(uint32_t iid, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cILocoCycle::kIID)) {
        return false;
    }
    *out = static_cast<cILocoCycle*>(this);
    AddRef();
    return true;
}

uint32_t cLocoCycle::Release() {
    const uint32_t count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

void cLocoCycle::SetLocoResource0(cIAnimResource* resource) {
    mLocoResource0 = resource;
}

void cLocoCycle::SetLocoResource1(cIAnimResource* resource) {
    mLocoResource1 = resource;
}

void cLocoCycle::SetChoreoRequest0(cIChoreoRequestAnim* request) {
    mChoreoRequest0 = request;
}

void cLocoCycle::SetChoreoRequest1(cIChoreoRequestAnim* request) {
    mChoreoRequest1 = request;
}

void cLocoCycle::SetInverseWeightLocoCycle(cILocoCycle* cycle) {
    mInverseWeightLocoCycle = cycle;
}

void cLocoCycle::SetNextLocoCycle(cILocoCycle* cycle) {
    if (cycle == mNextLocoCycle.operator->()) {
        return;
    }
    // The old next cycle must lose its plain back pointer before the assignment below, which may
    // drop the last reference to it.
    if (cycle == nullptr && mNextLocoCycle != nullptr) {
        mNextLocoCycle->InitPreviousLocoCycle(nullptr);
    }
    mNextLocoCycle = cycle;
    if (cycle != nullptr) {
        cycle->InitPreviousLocoCycle(this);
    }
}

// Walks the back pointers recursively, so the chain must not form a loop.
cILocoCycle* cLocoCycle::FirstLocoCycle() {
    return mPreviousLocoCycle != nullptr ? mPreviousLocoCycle->FirstLocoCycle() : this;
}

void cLocoCycle::TimeAdjustment(int32_t deltaTicks) {
    // Shifting the unset marker would make it look like a real end time, and AnimUpdate would then
    // never take the end from the request.
    if (mEndTicks != kUnsetEndTicks) {
        mEndTicks += deltaTicks;
    }
}

// Recurses down the chain, so the last cycle ends its requests first. A second call finds the
// pointers already null and does nothing.
void cLocoCycle::Shutdown() {
    mInverseWeightLocoCycle = nullptr;
    if (mNextLocoCycle != nullptr) {
        // The local reference keeps the next cycle alive through its own shutdown and the
        // unlinking.
        cKJAutoRefCount<cILocoCycle> next = mNextLocoCycle;
        next->Shutdown();
        SetNextLocoCycle(nullptr);
    }
    for (cKJAutoRefCount<cIChoreoRequestAnim>* slot : {&mChoreoRequest0, &mChoreoRequest1}) {
        if (*slot != nullptr) {
            // The slot is emptied before the request is marked, while the local reference keeps
            // the request alive for the calls below.
            cKJAutoRefCount<cIChoreoRequestAnim> request = *slot;
            *slot = nullptr;
            // A request that is no longer in a queue has nothing to be removed from and is only
            // let go.
            if (request->ChoreoQueue() != nullptr) {
                request->MarkForRemoval();
            }
        }
    }
    mLocoResource0 = nullptr;
    mLocoResource1 = nullptr;
}

cKJAutoRefCount<cIChoreoRequestAnim>
cLocoCycle::doPlayAnim(cIChoreoQueue* queue, cIChoreoRequestLoco* request, cIAnimResource* resource, int32_t ticks,
                       int32_t startTicks, float startPortion, float endPortion, uint32_t expirationRule,
                       uint32_t priority, float weight, bool mirrored, uint32_t loops, float speed,
                       float headingOffset) {
    // Stays null if the queue, its owner, the owner's transform interface or its scene node is
    // missing; the request is then made without a parent.
    cKJAutoRefCount<nVXSceneGraph::cITransformNode> parent;
    if (queue != nullptr && queue->ExtensionOwner() != nullptr) {
        cKJAutoRefCount<nVXSceneGraph::cITransformNode> owner;
        queue->ExtensionOwner()->QueryInterface(nVXSceneGraph::cITransformNode::kIID, owner.AsPPVoidParam());
        if (owner != nullptr && owner->SceneNode() != nullptr) {
            owner->SceneNode()->QueryInterface(nVXSceneGraph::cITransformNode::kIID, parent.AsPPVoidParam());
        }
    }
    const nVXCompGeom::cOrthogonalTransform identity;
    nKJSceneDBAnim::cAnimRequestParams params;
    params.anim = resource;
    params.currentTicks = ticks;
    params.startTicks = startTicks;
    params.startPortion = startPortion;
    params.endPortion = endPortion;
    params.expirationRule = static_cast<cIChoreoRequest::tExpirationRule>(expirationRule);
    params.priority = priority;
    params.weight = weight;
    params.mirrored = mirrored;
    params.loops = loops;
    params.speed = speed;
    params.headingOffset = headingOffset;
    // Points at a local, so it is valid only until this function returns.
    params.objectTransform = &identity;
    params.objectTransformParent = parent;
    params.eventHandler = request != nullptr ? request->EventHandler() : nullptr;
    params.locoRequest = request;
    params.externalRequest = false;
    cKJAutoRefCount<cIChoreoRequestAnim> made;
    cIChoreoRequestAnim* raw = nullptr;
    if (nKJSceneDBAnim::CreateChoreoAnimRequest(&raw, queue, params) && raw != nullptr) {
        made = raw;
        // The creator hands back a reference of its own; it is given up here because the smart
        // pointer now holds one.
        raw->Release();
    }
    return made;
}

// Returns true only for a cycle with no next one, whose chain head is flagged as last, once the
// request has expired or the end weight has fallen to about one half. The early exits return false
// and leave the stored weights as they were.
bool cLocoCycle::AnimUpdate(int32_t ticks, cIChoreoQueue* queue, cIChoreoRequestLoco* request) {
    if (request == nullptr) {
        return false;
    }
    // 1. The distance window.
    const float h = request->CurrentDataSourceParam();
    // Distance into this cycle, negative before its start. The fade is centred on the start, so
    // with start 10 and blend distance 2 the cycle becomes active at 9.
    const float l = h - mStartDistance;
    if (mLocoResource0 == nullptr || l < -0.5f * mBlendDistance) {
        return false;
    }
    // 2.
    const bool expired = request->IsExpired();
    const bool timed = request->LocoSequence() == kTimedSequence;
    // 3. The global weight and its fade-out part.
    float g = 1.0f;
    float e = 1.0f;
    if (mPreviousLocoCycle != nullptr) {
        cILocoCycle* first = FirstLocoCycle();
        g = first->GlobalWeight();
        e = first->EndWeight();
        if (mInverseWeightLocoCycle != nullptr) {
            const float u = mInverseWeightLocoCycle->GlobalWeight();
            // The factor equals g / (g + u): g 0.6 against u 0.2 gives 0.75, so g becomes 0.45. A
            // head weight of -1 fails the test, as u is at most 1, and the drop marker survives.
            if (g + u > 0.0f) {
                const float k = 1.0f - u / (g + u);
                g *= k;
                e *= k;
            }
        }
    } else {
        if (timed) {
            // Half weight at the start tick, full 55 ticks later.
            g = (static_cast<float>(static_cast<int64_t>(ticks) - request->StartTicks()) +
                 0.5f * kTimedFadeTicks) /
                kTimedFadeTicks;
            // Until request 0 has supplied an end time, e stays 1 and no fade-out takes place.
            if (mEndTicks != kUnsetEndTicks) {
                e = (static_cast<float>(static_cast<int64_t>(mEndTicks) - ticks) + 0.5f * kTimedFadeTicks) /
                    kTimedFadeTicks;
            }
        } else if (mBlendDistance > 0.0f) {
            // With start 10, end 30 and blend 2, g is 0 at 9, 0.5 at 10 and 1 at 11, while e is 1
            // at 29, 0.5 at 30 and 0 at 31.
            g = (0.5f * mBlendDistance + l) / mBlendDistance;
            e = (0.5f * mBlendDistance + (mEndDistance - h)) / mBlendDistance;
        } else {
            if (l < 0.0f) {
                g = 0.0f;
            }
            if (mEndDistance - h < 0.0f) {
                e = 0.0f;
            }
        }
        // The smaller fade wins. Only g is clamped; e is stored raw and may lie outside 0 to 1.
        g = Clamped(g < e ? g : e, 0.0f, 1.0f);
        // Eases the linear fade with a cosine: 0.25 becomes about 0.146, while 0, 0.5 and 1 stay
        // put.
        g = 1.0f - 0.5f * (std::cos(kPi * g) + 1.0f);
        // The negative weight makes weightOf return 0 instead of its floor, and chained cycles
        // inherit it.
        if (expired && !mIsLastLocoCycle) {
            g = -1.0f;
        }
    }
    mGlobalWeight = g;
    mEndWeight = e;
    // 4. How far the velocity ramp has come; a ramp of no duration is over.
    float r = 0.0f;
    if (h > mRampedCycleOrigin) {
        const float x = h - mRampedCycleOrigin;
        const float s0 = mRampedVelocityStartMPT;
        const float s1 = mRampedVelocityEndMPT;
        const float duration = mRampedTicksDuration;
        if (duration <= 0.0f) {
            r = 1.0f;
        } else {
            float t = 0.0f;
            // Nearly equal speeds would make the quadratic's divisor vanish, so the time comes
            // from the average speed instead.
            if (std::fabs(s0 - s1) < 1e-5f) {
                t = 2.0f * x / (s0 + s1);
            } else {
                // Solves x = s0 * t + a * t * t for the time t since the ramp began. With speeds 1
                // to 3 over 10 ticks a is 0.1; at x = 7.5, d is 4, t is 5 and r is 0.5.
                const float a = 0.5f * (s1 - s0) / duration;
                float d = s0 * s0 + 4.0f * a * x;
                // When slowing down, x can exceed the distance at which the speed reaches zero;
                // the root is then taken at that turning point.
                if (d < 0.0f) {
                    d = 0.0f;
                }
                t = (-s0 + std::sqrt(d)) / (2.0f * a);
                if (t < 0.0f) {
                    t = (-s0 - std::sqrt(d)) / (2.0f * a);
                }
            }
            r = std::isnan(t) ? 1.0f : Clamped(t / duration, 0.0f, 1.0f);
        }
    }
    // 5.
    const float u = mMidCycleDistance * (1.0f - r) + mEndCycleDistance * r;
    // 6. The mix of the two resources; equal distances play resource 0 alone.
    float m = 1.0f;
    if (mLocoResource1 != nullptr) {
        const float c0 = mLocoResource0->LocoDistance();
        const float c1 = mLocoResource1->LocoDistance();
        const float stretch = queue != nullptr ? queue->StretchFactor() : 1.0f;
        const float denominator = stretch * (c1 - c0);
        // Picks the share of resource 0 so that the mixed cycle covers u: distances 1 and 2 with u
        // 1.25 and stretch 1 give 0.75.
        m = denominator != 0.0f ? Clamped((stretch * c1 - u) / denominator, 0.0f, 1.0f) : 1.0f;
    }
    const float w0 = m * mBlendWeight;
    const float w1 = (1.0f - m) * mBlendWeight;
    // 7. Speeds that make the feet match the distance.
    const float v = request->VelocityMPT();
    float d0 = mLocoResource0->DurationTicks();
    // Ticks one cycle should take. A distance of 1.5 at 0.001 per tick gives 1500, so a 1200-tick
    // animation plays at 0.8. At zero velocity the animation keeps its own duration, hence speed
    // 1.
    const float p = v != 0.0f ? u / v : d0;
    if (d0 == 0.0f) {
        d0 = p;
    }
    float speed0 = 0.0f;
    if (p != 0.0f) {
        speed0 = d0 / p;
    } else {
        speed0 = timed ? v * 1000.0f : 1.0f;
    }
    float speed1 = speed0;
    if (mLocoResource1 != nullptr) {
        // Both animations are fitted to the same p ticks per cycle, so they stay in step while
        // blended.
        speed1 = p != 0.0f ? mLocoResource1->DurationTicks() / p : 1.0f;
    }
    const uint32_t type0 = mLocoResource0->LocoType();
    // 8.
    const float requestWeight = request->Weight();
    auto weightOf = [&](float w) {
        const float value = g * w * requestWeight;
        // A faded-out request keeps a tiny weight rather than 0; only a cycle marked for dropping
        // gets 0.
        if (value < kLowestWeight) {
            return g < 0.0f ? 0.0f : kLowestWeight;
        }
        return value;
    };
    const float requestSpeed = request->Speed();
    // 9. The requests.
    if (mChoreoRequest0 == nullptr) {
        // A cycle further along the path is timed from now, using what the request returns for the
        // distance still to go, which is negative once the start is passed.
        const int32_t startTicks =
            mStartDistance == 0.0f ? request->StartTicks() : ticks + request->RemainingTicks(-l);
        mChoreoRequest0 =
            doPlayAnim(queue, request, mLocoResource0, ticks, startTicks, mStartCyclePortionCompleted,
                       mEndCyclePortionCompleted, cIChoreoRequest::kExpireNeverByRule, request->Priority(),
                       weightOf(w0), mIsMirrored, type0 == kStandingType ? 0xFFFFFFFFu : mNumLoops,
                       speed0 * requestSpeed, type0 == kZeroDistancePartnerType ? 0.0f : mHeadingOffset0);
        // External sync is what lets step 10 set the phase from distance instead of leaving it to
        // playback.
        if (mChoreoRequest0 != nullptr && (type0 == kStartType || type0 == kStopType || IsForwardType(type0))) {
            mChoreoRequest0->SetExternalSyncEnabled(true);
        }
        if (mLocoResource1 != nullptr) {
            mChoreoRequest1 =
                doPlayAnim(queue, request, mLocoResource1, ticks, startTicks, mStartCyclePortionCompleted,
                           mEndCyclePortionCompleted, cIChoreoRequest::kExpireNeverByRule, request->Priority(),
                           weightOf(w1), mIsMirrored, mNumLoops, speed1 * requestSpeed, mHeadingOffset0);
        }
    } else {
        // Only weight and speed follow later updates. Loops, mirroring, priority, portions and
        // heading offset are fixed when the request is made, so setting them afterwards does not
        // reach it.
        mChoreoRequest0->SetWeight(weightOf(w0));
        mChoreoRequest0->SetSpeed(speed0 * requestSpeed);
        if (mChoreoRequest1 != nullptr) {
            mChoreoRequest1->SetWeight(weightOf(w1));
            mChoreoRequest1->SetSpeed(speed1 * requestSpeed);
        }
    }
    // 10. The phase follows the distance travelled.
    float portion = request->CyclePortionCompleted();
    // Without request 0, step 11 writes these two values back as they were read.
    int32_t remaining = request->CycleRemainingTicks();
    if (mChoreoRequest0 != nullptr) {
        cIChoreoRequestAnim* r0 = mChoreoRequest0;
        r0->AnimUpdate(ticks);
        if (r0->ExternalSyncEnabled() && mStartDistance < mEndDistance) {
            float phase = 0.0f;
            if (!IsForwardType(type0)) {
                // One pass over the stretch: from 10 to 14, a distance of 11 gives 0.25.
                phase = Clamped(l / (mEndDistance - mStartDistance), 0.0f, 1.0f);
            } else if (r == 0.0f) {
                // Counts cycles since the origin: 3.75 travelled at 1.5 per cycle is 2.5, which
                // Fraction turns into 0.5.
                phase = Share(h - mMidCycleOrigin, mMidCycleDistance);
            } else if (r == 1.0f) {
                phase = Share(h - mEndCycleOrigin, mEndCycleDistance);
            } else {
                // The whole ramp advances the phase by half a cycle from where it began. The end
                // cycle origin has to give the same fraction at the ramp's end, or the pose jumps
                // when r reaches 1.
                phase = Share(mRampedCycleOrigin - mMidCycleOrigin, mMidCycleDistance) +
                        0.5f * Share(h - mRampedCycleOrigin, mRampedDistance);
            }
            phase = Fraction(phase);
            r0->SetPortionCompleted(phase);
            // Played backwards, the source position runs from the other end: phase 0.3 of 1000
            // ticks becomes 700. The portion set above is not flipped.
            if (speed0 * requestSpeed < 0.0f) {
                phase = 1.0f - phase;
            }
            r0->SetCurrentDataSourceParam(d0 * phase);
        }
        portion = r0->PortionCompleted();
        remaining = r0->RemainingTicks(true);
        // Request 0 leads and follows nobody; request 1 is synced to it.
        r0->SetChoreoRequestSync(nullptr);
        if (mChoreoRequest1 != nullptr && type0 != kStandingType) {
            mChoreoRequest1->SetChoreoRequestSync(r0);
        }
        // Taken once, after request 0 has been updated; later shifts come through TimeAdjustment.
        if (timed && mEndTicks == kUnsetEndTicks) {
            mEndTicks = r0->EndTicks(true);
        }
    }
    // 11.
    request->SetCycleWeight(m);
    request->SetCyclePortionCompleted(portion);
    // The drop marker -1 is reported as 0.
    request->SetCycleGlobalWeight(g > 0.0f ? g : 0.0f);
    request->SetCycleRemainingTicks(remaining);
    // 12.
    return FirstLocoCycle()->IsLastLocoCycle() && mNextLocoCycle == nullptr && (expired || e <= kEndedWeight);
}

} // namespace nVXSceneDBAnim

// The new cycle has a reference count of 0, so the caller must take a reference to own it.
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecLocoCycle() {
    return static_cast<nVXSceneDBAnim::cILocoCycle*>(new nVXSceneDBAnim::cLocoCycle());
}

uint32_t VXCOM_nVXSceneDBAnim_cLocoCycleCLSID() {
    return nVXSceneDBAnim::cLocoCycle::kCLSID;
}
