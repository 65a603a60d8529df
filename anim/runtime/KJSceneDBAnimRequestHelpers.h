#pragma once

#include <cstdint>

#include "anim/resources/VXChoreoRequest.h"
#include "anim/runtime/VXBlendFunction.h"

namespace nVXCompGeom {
class cOrthogonalTransform;
} // namespace nVXCompGeom

namespace nVXSceneGraph {
class cITransformNode;
} // namespace nVXSceneGraph

namespace nVXSceneDBAnim {
class cIAnimResource;
class cIChoreoQueue;
class cIChoreoRequestLoco;
class cIEventHandler;
} // namespace nVXSceneDBAnim

// The blend-function makers and the animation-request maker of the animation helpers, which the runtime's
// own locomotion calls as well: blend functions fitted to an animation's timing or to a distance, and fully
// configured animation requests. Objects are created by class id through VXCOM. Time is in ticks of one
// millisecond. Main thread.
namespace nKJSceneDBAnim {

// Seconds per tick, ticks per frame and frames per tick at 30 frames per second.
inline constexpr float kSecondsPerTick = 1.0f / 1000.0f;
inline constexpr float kTicksPerFrame = 1000.0f / 30.0f;
inline constexpr float kFramesPerTick = 30.0f / 1000.0f;

// The duration of a request that loops without end (loop count 0xFFFFFFFF): the largest float below 2^31.
inline constexpr float kEndlessTicks = 2147483392.0f;
inline constexpr uint32_t kEndlessLoops = 0xFFFFFFFF;
// The current ticks of CreateChoreoAnimRequest when they are not known.
inline constexpr int32_t kUnknownTicks = static_cast<int32_t>(0x80000100);

// A new weight blend function (class 0x8B969D64) in `out`, with one reference for the caller, over the
// duration of `loops` plays of the resource from portion `start` to `end` at `speed`. The two blend times
// shrink to fit that duration (blend type 0 sums them, type 1 takes half the sum, other types do not
// fit); a time below one tick becomes 0. The answer is false when they had to shrink by more than
// 0.00001 ticks. Endless loops, a speed of 0 and a resource that cannot be played give the endless
// duration. `out` is left untouched when no function can be created, and the answer is then false.
bool CreateWeightBlendFunction(nVXSceneDBAnim::cIBlendFunction2** out,
                               const nVXSceneDBAnim::cIAnimResource* anim, float speed, uint32_t loops,
                               float start, float end, nVXSceneDBAnim::tBlendType blendType,
                               float blendInTicks, float blendOutTicks, float startValue, float targetValue,
                               float endValue);

// The same over an explicit duration: the duration of `from` when given, else that of `loops` plays of
// `duration` seconds from `start` to `end` at rates `rate1` × `rate2`. Type 0 shrinks both times to fit;
// type 1 keeps them and becomes type 2 (outside) when half their sum does not fit; the times are not
// rounded. Endless loops, a duration not above 0 and a rate product of 0 give the endless duration.
bool CreateWeightBlendFunction(nVXSceneDBAnim::cIBlendFunction2** out, float duration,
                               const nVXSceneDBAnim::cIBlendFunction2* from, float rate1, float rate2,
                               uint32_t loops, float start, float end, nVXSceneDBAnim::tBlendType blendType,
                               float blendInTicks, float blendOutTicks, float startValue, float targetValue,
                               float endValue);

// A new velocity blend function over `loops` times `distance` (from portion `start` to `end`), its ramps
// `ramp1` … `ramp4` and velocities `velocity1` … `velocity5` (per second) with three segments, or five
// with `fiveSegments`; ramps and duration are in ticks divided by |timeScale|. When the ramps cover more
// than the distance, ramps and velocities shrink by the square root of the ratio (the middle velocities
// by a further 0.98) and the answer is false beyond 0.00001. Endless loops, a distance not above 0, a time
// scale of 0 or a cruising velocity of 0 give the endless duration (a time scale of 0 leaves the ramps
// unscaled).
bool CreateVelocityBlendFunction(nVXSceneDBAnim::cIBlendFunction2** out, float distance, uint32_t loops,
                                 float start, float end, float timeScale, float ramp1, float ramp2,
                                 float velocity1, float velocity2, float velocity3, bool fiveSegments,
                                 float ramp3, float ramp4, float velocity4, float velocity5);

// What CreateChoreoAnimRequest sets on the new request.
struct cAnimRequestParams {
    // Joined as the request's first other object with its offset, when given.
    nVXSceneGraph::cITransformNode* otherObject = nullptr;
    const nVXCompGeom::cOrthogonalTransform* otherObjectOffset = nullptr;
    nVXSceneDBAnim::cIAnimResource* anim = nullptr;
    // With a weight blend function and known current ticks, the weight is the function's value at
    // currentTicks − startTicks instead of `weight`.
    int32_t currentTicks = kUnknownTicks;
    int32_t startTicks = 0;
    float startPortion = 0.0f;
    float endPortion = 1.0f;
    nVXSceneDBAnim::cIChoreoRequest::tExpirationRule expirationRule{};
    uint32_t priority = 0;
    float weight = 1.0f;
    nVXSceneDBAnim::cIBlendFunction2* weightBlendFunction = nullptr;
    bool mirrored = false;
    uint32_t loops = 1;
    float speed = 1.0f;
    float headingOffset = 0.0f;
    // Set on the request only when the animation's first skeletal target moves the object (a shared
    // channel of bone 0xE6E97A71 or 0x7AF75043 for the bone translation).
    const nVXCompGeom::cOrthogonalTransform* objectTransform = nullptr;
    nVXSceneGraph::cITransformNode* objectTransformParent = nullptr;
    nVXSceneDBAnim::cIEventHandler* eventHandler = nullptr;
    nVXSceneDBAnim::cIChoreoRequestLoco* locoRequest = nullptr;
    bool externalRequest = false;
};

// A new animation request (class 0xC9DE69B6) in `out` with one reference for the caller, set from the
// parameters in a fixed order, its data-source parameter at the start portion of the animation (from the
// end when the speed is negative), and added to `queue` when one is given. False, with `out` untouched,
// only when no request can be created.
bool CreateChoreoAnimRequest(nVXSceneDBAnim::cIChoreoRequestAnim** out, nVXSceneDBAnim::cIChoreoQueue* queue,
                             const cAnimRequestParams& params);

} // namespace nKJSceneDBAnim
