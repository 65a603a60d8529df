/*
 * Makes blend functions and animation requests through VXCOM and leaves the caller one reference
 * to each. The blend-function makers first work out the total time or distance to be filled, then
 * fit the blend times or ramps into it, and only then initialise the function. Their false answer
 * therefore has two meanings: nothing was created, or a function was created whose blends did not
 * fit. The request maker copies its parameters onto a new request, works out the starting weight
 * and data position, and queues the request at the end.
 */
#include "anim/runtime/KJSceneDBAnimRequestHelpers.h"

#include <cmath>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXAnimTarget.h"
#include "anim/resources/VXChoreoQueue.h"
#include "framework/KJAutoRefCount.h"
#include "framework/VXCOM.h"

namespace nKJSceneDBAnim {

using nVXSceneDBAnim::cIBlendFunction2;
using nVXSceneDBAnim::cIChoreoQueue;
using nVXSceneDBAnim::cIChoreoRequestAnim;
using nVXSceneDBAnim::tBlendType;

namespace {

constexpr uint32_t kBlendFunctionCLSID = 0x8B969D64;
constexpr uint32_t kChoreoRequestAnimCLSID = 0xC9DE69B6;

// The bones whose translation moves the whole object, and the bone-translation attribute.
constexpr uint32_t kObjectMotionBones[] = {0xE6E97A71, 0x7AF75043};
constexpr uint32_t kBoneTranslationGUID = 0xFB5B3383;

// Blend times within the first tolerance of the duration fit; beyond the second the caller is told.
constexpr float kFitTolerance = 0.000001f;
constexpr float kReportTolerance = 0.00001f;
// Shrunk blend times end just under the duration, so that rounding does not carry their sum over
// it again.
constexpr float kWeightShrink = 0.9999f;
// Taken off the velocities next to the cruise on top of the square-root scale, so that the shrunk
// ramps leave a little distance for cruising.
constexpr float kVelocityShrink = 0.98f;

cKJAutoRefCount<cIBlendFunction2> NewBlendFunction() {
    cKJAutoRefCount<cIBlendFunction2> function;
    if (!VXCOM()->GetClassObject(kBlendFunctionCLSID, cIBlendFunction2::kIID, function.AsPPVoidParam())) {
        return nullptr;
    }
    return function;
}

// loops − 1 taken as an unsigned number, as a play count.
float RepeatsBeforeLast(uint32_t loops) {
    // One loop gives 0 and three give 2; a count of 0 wraps to 4294967295 instead of going
    // negative.
    return static_cast<float>(loops - 1u);
}

// The maker's own smart pointer drops its reference on return, so the one added here is what keeps
// the function alive for the caller.
void HandOver(cIBlendFunction2* function, cIBlendFunction2** out) {
    *out = function;
    function->AddRef();
}

} // namespace

bool CreateWeightBlendFunction(cIBlendFunction2** out, const nVXSceneDBAnim::cIAnimResource* anim,
                               float speed, uint32_t loops, float start, float end, tBlendType blendType,
                               float blendInTicks, float blendOutTicks, float startValue, float targetValue,
                               float endValue) {
    cKJAutoRefCount<cIBlendFunction2> function = NewBlendFunction();
    if (function == nullptr) {
        return false;
    }
    float duration = kEndlessTicks;
    // A speed of 0 never finishes: the endless duration rather than a division by 0.
    if (loops != kEndlessLoops && speed != 0.0f) {
        const float ticks = anim != nullptr ? anim->DurationTicks() : 0.0f;
        // A null resource or one of zero length has no ticks to multiply, so the loop count itself
        // serves as the duration, less one when the end portion is not past the start. Three loops
        // from 0 to 1 at speed 2 give 1.5 ticks.
        if (ticks == 0.0f) {
            duration = static_cast<float>(loops);
            if (start > end - kFitTolerance) {
                duration -= 1.0f;
            }
        } else {
            // Each repeat adds a whole length wherever the play starts, and the portions add their
            // difference. With 1000 ticks, 3 loops and portions 0.25 to 0.75 that is 2000 + 500 =
            // 2500, which a speed of −2 turns into 1250. The lower bound of 0 catches a single
            // play whose end lies before its start.
            duration = std::fmax(0.0f, ticks * RepeatsBeforeLast(loops) + ticks * (end - start));
        }
        duration = std::fabs(duration / speed);
    }

    float sum = 0.0f;
    if (blendType == nVXSceneDBAnim::kBlendTypeInside) {
        sum = blendInTicks + blendOutTicks;
    } else if (blendType == nVXSceneDBAnim::kBlendTypeCentered) {
        sum = 0.5f * (blendInTicks + blendOutTicks);
    }
    bool fits = true;
    // Other blend types keep a sum of 0 and never get in here; a sum that does is above 0, so the
    // division holds. Inside blends of 300 and 200 over 400 ticks scale by 0.8 × 0.9999 to 239.976
    // and 159.984, and the answer is false.
    if (sum > duration + kFitTolerance) {
        fits = !(sum > duration + kReportTolerance);
        const float scale = duration / sum * kWeightShrink;
        blendInTicks *= scale;
        blendOutTicks *= scale;
    }
    // Done after the scaling, so a time that shrank below one tick is dropped as well.
    if (blendInTicks < 1.0f) {
        blendInTicks = 0.0f;
    }
    if (blendOutTicks < 1.0f) {
        blendOutTicks = 0.0f;
    }
    // The false and the four zeros are the five-segment values, which only the velocity maker
    // fills in.
    function->Init(nVXSceneDBAnim::kBlendDataWeight, blendType, startValue, targetValue, endValue,
                   blendInTicks, blendOutTicks, duration, false, 0.0f, 0.0f, 0.0f, 0.0f);
    HandOver(function, out);
    return fits;
}

bool CreateWeightBlendFunction(cIBlendFunction2** out, float duration, const cIBlendFunction2* from,
                               float rate1, float rate2, uint32_t loops, float start, float end,
                               tBlendType blendType, float blendInTicks, float blendOutTicks,
                               float startValue, float targetValue, float endValue) {
    cKJAutoRefCount<cIBlendFunction2> function = NewBlendFunction();
    if (function == nullptr) {
        return false;
    }
    float ticks = kEndlessTicks;
    // This test comes before the one for the other function, so endless loops or a duration not
    // above 0 give the endless duration even when that function is given.
    if (loops != kEndlessLoops && duration > 0.0f) {
        if (from != nullptr) {
            ticks = from->DurationTicks();
        } else {
            // The duration is in seconds, so dividing by a rate per tick gives ticks: 2 seconds
            // played once from 0 to 1 at rates 1 and 2 give 2 / 0.002 = 1000.
            const float rate = kSecondsPerTick * rate2 * rate1;
            // A rate of 0 never finishes the animation.
            if (rate != 0.0f) {
                ticks = std::fabs(
                    std::fmax(0.0f, duration * RepeatsBeforeLast(loops) + duration * (end - start)) / rate);
            }
        }
    }

    bool fits = true;
    if (blendType == nVXSceneDBAnim::kBlendTypeInside) {
        const float sum = blendInTicks + blendOutTicks;
        if (sum > ticks + kFitTolerance) {
            fits = !(sum > ticks + kReportTolerance);
            const float scale = ticks / sum * kWeightShrink;
            blendInTicks *= scale;
            blendOutTicks *= scale;
        }
    } else if (blendType == nVXSceneDBAnim::kBlendTypeCentered) {
        const float half = 0.5f * (blendInTicks + blendOutTicks);
        if (half > ticks + kFitTolerance) {
            fits = !(half > ticks + kReportTolerance);
            // Nothing is scaled here, so the answer can be false although both times are passed on
            // as they came.
            blendType = nVXSceneDBAnim::kBlendTypeOutside;
        }
    }
    function->Init(nVXSceneDBAnim::kBlendDataWeight, blendType, startValue, targetValue, endValue,
                   blendInTicks, blendOutTicks, ticks, false, 0.0f, 0.0f, 0.0f, 0.0f);
    HandOver(function, out);
    return fits;
}

bool CreateVelocityBlendFunction(cIBlendFunction2** out, float distance, uint32_t loops, float start,
                                 float end, float timeScale, float ramp1, float ramp2, float velocity1,
                                 float velocity2, float velocity3, bool fiveSegments, float ramp3,
                                 float ramp4, float velocity4, float velocity5) {
    // From per second to per tick, because the ramps are in ticks and their products with the
    // velocities must be distances.
    float v1 = velocity1 * 0.001f;
    float v2 = velocity2 * 0.001f;
    float v3 = velocity3 * 0.001f;
    float v4 = velocity4 * 0.001f;
    float v5 = velocity5 * 0.001f;
    cKJAutoRefCount<cIBlendFunction2> function = NewBlendFunction();
    if (function == nullptr) {
        return false;
    }
    // The endless constant also marks a distance without end; the equality test before the cruise
    // time relies on it.
    float area = kEndlessTicks;
    if (loops != kEndlessLoops && distance > 0.0f) {
        area = std::fmax(0.0f, distance * RepeatsBeforeLast(loops) + distance * (end - start));
    }

    float r1 = ramp1;
    float r2 = ramp2;
    float r3 = ramp3;
    float r4 = ramp4;
    float e = 0.0f;
    float d = 0.0f;
    float c = 0.0f;
    float b = 0.0f;
    // Distance covered by each ramp, as time multiplied by mean velocity. With five segments r1
    // and r2 run at the constant v1 and v3, while r3 and r4 change between v4 and v2 and between
    // v2 and v5. The captures are references, so a second call sees the scaled values.
    auto segments = [&] {
        if (fiveSegments) {
            e = v1 * r1;
            d = v3 * r2;
            c = 0.5f * r3 * (v4 + v2);
            b = 0.5f * r4 * (v2 + v5);
        } else {
            e = 0.5f * r1 * (v1 + v2);
            d = 0.5f * r2 * (v2 + v3);
            c = 0.0f;
            b = 0.0f;
        }
    };
    segments();
    const float ramps = b + (c + (e + d));
    bool fits = true;
    if (ramps > area + kFitTolerance) {
        fits = !(ramps > area + kReportTolerance);
        // Distance is time multiplied by velocity, so scaling both by the root scales it by the
        // whole ratio: ramps covering 4 where 1 is available get 0.5, and 0.5 × 0.5 × 4 = 1.
        const auto s = static_cast<float>(std::sqrt(static_cast<double>(area / ramps)));
        r1 *= s;
        r2 *= s;
        r3 *= s;
        r4 *= s;
        v1 *= s;
        v3 *= s;
        v2 *= s * kVelocityShrink;
        v4 *= s * kVelocityShrink;
        v5 *= s * kVelocityShrink;
        // The cruise time below subtracts these distances, so they must match the scaled ramps.
        segments();
    }

    // A time scale of 0 leaves the ramps as they are; it and a cruising velocity of 0 never cover the
    // distance.
    const float g = timeScale != 0.0f ? std::fabs(timeScale) : 1.0f;
    float ticks = kEndlessTicks;
    if (area != kEndlessTicks && timeScale != 0.0f && v2 != 0.0f) {
        // The distance left after the ramps is covered at v2, and the ramp times are added. For an
        // area of 3, v2 of 0.0015, r1 and r2 of 200 and the other values 0, the ramps cover 0.15
        // each, the cruise takes 2.71 / 0.0015 ≈ 1806.7 ticks and the whole about 2206.7, halved
        // by a time scale of 2.
        ticks = (r4 + (r3 + (r2 + (std::fabs((area - e - d - c - b + 0.01f) / v2) + r1)))) / g;
    }
    function->Init(nVXSceneDBAnim::kBlendDataVelocity, nVXSceneDBAnim::kBlendTypeInside, v1, v2, v3, r1 / g,
                   r2 / g, ticks, fiveSegments, r3 / g, r4 / g, v4, v5);
    HandOver(function, out);
    return fits;
}

bool CreateChoreoAnimRequest(cIChoreoRequestAnim** out, cIChoreoQueue* queue,
                             const cAnimRequestParams& params) {
    cKJAutoRefCount<cIChoreoRequestAnim> request;
    if (!VXCOM()->GetClassObject(kChoreoRequestAnimCLSID, cIChoreoRequestAnim::kIID,
                                 request.AsPPVoidParam())) {
        return false;
    }
    float weight = params.weight;
    if (params.weightBlendFunction != nullptr && params.currentTicks != kUnknownTicks) {
        // Subtracted as unsigned so that a tick count that wraps causes no signed overflow: from
        // 2147483640 to −2147483646 is 10 ticks.
        const auto elapsed = static_cast<int32_t>(static_cast<uint32_t>(params.currentTicks) -
                                                  static_cast<uint32_t>(params.startTicks));
        weight = params.weightBlendFunction->Value(static_cast<float>(elapsed));
    }
    if (params.otherObject != nullptr) {
        request->AddOtherObject(params.otherObject, params.otherObjectOffset);
    }
    request->SetAnimResource(params.anim);
    request->SetStartTicks(params.startTicks);
    request->SetPortionCompleted(params.startPortion);
    request->SetEndPortionCompleted(params.endPortion);
    request->SetExpirationRule(params.expirationRule);
    request->SetPriority(params.priority);
    request->SetWeight(weight);
    request->SetWeightBlendFunction(params.weightBlendFunction);
    request->SetMirrored(params.mirrored);
    request->SetNumLoops(params.loops);
    request->SetSpeed(params.speed);
    request->SetHeadingOffset(params.headingOffset);
    request->SetEventHandler(params.eventHandler);
    request->SetChoreoRequestLoco(params.locoRequest);
    request->SetExternalRequest(params.externalRequest);
    const float duration = params.anim != nullptr ? params.anim->DurationTicks() : 0.0f;
    // A backward play counts its start portion from the far end: with 2000 ticks and a portion of
    // 0.25 the position is 500 forwards and 1500 backwards.
    request->SetCurrentDataSourceParam(params.speed < 0.0f ? duration * (1.0f - params.startPortion)
                                                           : duration * params.startPortion);

    if (params.objectTransform != nullptr && params.anim != nullptr) {
        const nVXSceneDBAnim::cIAnimTarget* target =
            static_cast<const nVXSceneDBAnim::cIAnimResource*>(params.anim)->SkeletalAnimTarget(0);
        // One of the two bones is enough; without a skeletal target the transform is left unset.
        bool movesObject = false;
        for (uint32_t bone : kObjectMotionBones) {
            movesObject = movesObject || (target != nullptr && target->SharedChannelByHashIDAndAttributeGUID(
                                                                   bone, kBoneTranslationGUID) != nullptr);
        }
        if (movesObject) {
            request->SetObjectTransform(*params.objectTransform, params.objectTransformParent);
        }
    }
    // Queued only now, so that the queue receives the request with its settings complete.
    if (queue != nullptr) {
        queue->AddChoreoRequest(request);
    }
    *out = request;
    (*out)->AddRef();
    return true;
}

} // namespace nKJSceneDBAnim
