/*
 * Sums, blends, negates and zeroes animation channel values, and evaluates cubic key curves into
 * them. Scalars and translations share one float-by-float implementation, while rotations are
 * keyed as three Euler curves in degrees but stored and blended as quaternions. A rotation is read
 * either at one whole frame or by spherical interpolation between the two frames around the tick,
 * and a record kept by the caller can save the trigonometry between calls. Each strategy is a
 * reference-counted shared instance, created on request and found through a static pointer that
 * its destructor clears. Clamping a span of a curve to zero works per source component, so the
 * same code serves every strategy.
 */
#include "anim/resources/VXChannelStrategy.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

#include "anim/resources/VXChannelData.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXSharedChannelCubicKeys.h"
#include "numerics/VXQuaternion.h"

namespace nVXSceneDBAnim {

namespace {

// Rounds toward zero (std::trunc is a library call without SSE4.1). Floats of 2^23 and more are whole.
inline float Trunc(float x) {
    // Below 2^23 the value fits an int32_t, so the cast is defined. NaN fails the comparison and
    // is returned as it came.
    return std::fabs(x) < 8388608.0f ? static_cast<float>(static_cast<int32_t>(x)) : x;
}

// A whole float as a signed 32-bit number, saturated (stored ticks may be anything).
inline int32_t ToInt32(float x) {
    // Written as a negated comparison so that NaN enters this branch too and becomes 0. The range
    // must be tested before the cast, which is undefined for values outside int32_t.
    if (!(x > -2147483648.0f)) {
        return x != x ? 0 : INT32_MIN;
    }
    return x < 2147483648.0f ? static_cast<int32_t>(x) : INT32_MAX;
}

// The instances remember themselves without a reference; the channel types hold them.
cChannelStrategy* sScalar = nullptr;
cChannelStrategyXYZ* sTranslation = nullptr;
cChannelStrategyQ* sRotation = nullptr;

// Gives the caller a reference of its own on success. On failure neither `out` nor the count is
// touched.
bool AnswerStrategy(cIChannelStrategy* strategy, uint32_t iid, uint32_t ownIID, void** out) {
    if (out == nullptr || (iid != cIVXUnknown::kIID && iid != cIChannelStrategy::kIID && iid != ownIID)) {
        return false;
    }
    // The typed interfaces add no operation, so each is the object's one cIChannelStrategy table.
    *out = strategy;
    strategy->AddRef();
    return true;
}

// The base-data flag of a blend: set when an input that weighs more than nothing has it set.
bool CombinedFlag(uint32_t count, const cKJAutoRefCount<cIChannelData>* inputs, const float* weights, float scale) {
    // The scaled weight is tested, so a negative scale turns negative weights into contributing
    // ones. Inputs with a weight of zero or less never set the flag.
    for (uint32_t i = 0; i < count; ++i) {
        if (scale * weights[i] > 0.0f && inputs[i]->IsBaseDataEnabled()) {
            return true;
        }
    }
    return false;
}

// The first input overwrites `out` and the others are accumulated onto it, so `count` must be at
// least 1. A later input must not share storage with `out`, because it would be overwritten before
// it is read.
void ScaledSum(cIChannelData* out, uint32_t count, const cKJAutoRefCount<cIChannelData>* inputs,
               const float* weights, float scale) {
    const uint32_t n = out->ChannelType()->NumFloats();
    float* values = out->DataBlock();
    const float* first = inputs[0]->Data();
    const float w0 = scale * weights[0];
    for (uint32_t f = 0; f < n; ++f) {
        values[f] = w0 * first[f];
    }
    for (uint32_t i = 1; i < count; ++i) {
        const float* in = inputs[i]->Data();
        const float w = scale * weights[i];
        for (uint32_t f = 0; f < n; ++f) {
            values[f] = std::fma(w, in[f], values[f]);
        }
    }
}

using nVXNumerics::cQuaternionf;

// Copies index for index, which keeps the order x, y, z, w with w at index 3 that Power and Zero
// rely on.
cQuaternionf Quat(const float* q) {
    cQuaternionf result;
    for (int i = 0; i < 4; ++i) {
        result[i] = q[i];
    }
    return result;
}

void Store(cIChannelData* out, const cQuaternionf& q) {
    float* values = out->DataBlock();
    for (int i = 0; i < 4; ++i) {
        values[i] = q[i];
    }
}

// q^t scales the rotation angle of q by t.
cQuaternionf Power(const float* q, float t) {
    const float w = q[3];
    // acos is defined only within -1 to 1, and rounding can push w slightly past that. At or
    // beyond either limit the angle becomes 0, which yields the identity.
    const float theta = (w > -1.0f && w < 1.0f) ? std::acos(w) : 0.0f;
    const float sinTheta = std::sin(theta);
    // Dividing by sin(theta) turns the vector part into the unit axis, and the guard avoids 0/0
    // for the identity. Example: w = 0.7071 gives theta = 45 degrees, so with t = 0.5 the vector
    // part is scaled by 0.3827 / 0.7071 = 0.541 and w becomes 0.924.
    const float s = sinTheta != 0.0f ? std::sin(t * theta) / sinTheta : std::sin(t * theta);
    cQuaternionf result;
    result[0] = s * q[0];
    result[1] = s * q[1];
    result[2] = s * q[2];
    result[3] = std::cos(t * theta);
    return result;
}

// The Hamilton product a b, renormalised.
cQuaternionf Product(const cQuaternionf& a, const cQuaternionf& b) {
    // operator*= forms "argument times this".
    cQuaternionf result(b);
    // `result` starts as b and is multiplied by a from the left, giving a b. Swapping the two
    // would reverse the order in which Add combines its rotations.
    result *= a;
    return result;
}

// There are 1000 ticks to a second and 30 frames to a second, so a frame lasts 33.33 ticks.
constexpr float kTicksPerFrame = 33.333332f;
// Added before truncation so that a product just short of a whole tick is not cut to the tick
// below. Frames 0 to 3 come out at ticks 0, 33, 66 and 100.
constexpr float kFrameTickRounding = 0.16666667f;
constexpr float kFramesPerTick = 0.03f;
constexpr float kRadiansPerDegree = 0.017453292f;

bool ScalarFromCubicKeys(float ticks, uint32_t* hints, cIChannelData* out, const cISharedChannelCubicKeys* keys) {
    const uint32_t n = out->ChannelType()->NumSourceComponents();
    float* values = out->DataBlock();
    for (uint32_t c = 0; c < n; ++c) {
        // Each component has its own curve and therefore its own search hint. Sharing one slot
        // would mix the key positions of different curves.
        keys->HermiteCubicInterpolation(ticks, &hints[c], c, &values[c]);
    }
    out->SetBaseDataEnabled(keys->IsBaseDataReturned());
    return true;
}

// The quaternion of the half-angle sines and cosines sx, cx, sy, cy, sz, cz: X first, then Y, then Z.
inline void QuaternionFromHalfAngles(const float* sc, float* q) {
    const float sx = sc[0], cx = sc[1], sy = sc[2], cy = sc[3], sz = sc[4], cz = sc[5];
    q[0] = cz * sx * cy - sz * cx * sy;
    q[1] = cz * cx * sy + sz * sx * cy;
    q[2] = sz * cx * cy - cz * sx * sy;
    q[3] = cz * cx * cy + sz * sx * sy;
}

// The two whole frames around `ticks`, as ticks, and the current tick.
struct tFramePair {
    float t0;
    float t1;
    float current;
    float weight;
};

// Example: 50 ticks is frame 1.5, so the pair is frames 1 and 2 at ticks 33 and 66, with weight
// (50 - 33) / (66 - 33) = 0.515.
tFramePair FramesAround(float ticks) {
    int32_t f0 = ToInt32(Trunc(30.0f * ticks / 1000.0f));
    // Truncation goes toward zero, so a negative tick needs one step down to reach the earlier
    // frame. Example: -10 ticks gives -0.3, then 0, then -1, and the pair is -33 and 0. The
    // INT32_MIN test keeps the decrement from overflowing.
    if (ticks < 0.0f && f0 > INT32_MIN) {
        --f0;
    }
    tFramePair pair;
    pair.t0 = Trunc(static_cast<float>(f0) * kTicksPerFrame + kFrameTickRounding);
    // The 1 is added as a float because f0 may be saturated at INT32_MAX, where an integer
    // increment would overflow.
    pair.t1 = Trunc((static_cast<float>(f0) + 1.0f) * kTicksPerFrame + kFrameTickRounding);
    pair.current = Trunc(ticks);
    const float w = (pair.current - pair.t0) / (pair.t1 - pair.t0);
    // Frame ticks are truncated separately from the frame number, so the quotient is held to the
    // range that the interpolation expects.
    pair.weight = std::clamp(w, 0.0f, 1.0f);
    return pair;
}

float NearestFrameTicks(float ticks) {
    // Half a frame is added before truncation, which rounds non-negative ticks to the nearest
    // frame. Example: 40 ticks gives 0.03 * 56.67 = 1.7, hence frame 1, read at 33.5 ticks. Unlike
    // in FramesAround the result keeps its fraction.
    const int32_t frame = ToInt32(Trunc(kFramesPerTick * (ticks + 0.5f * kTicksPerFrame)));
    return static_cast<float>(frame) * kTicksPerFrame + kFrameTickRounding;
}

// Brings a half of the coherency record to the angles (radians); true when one of them changed.
bool UpdateHalf(cRotationTemporalCoherencyData::tHalf& half, const float* radians) {
    bool changed = false;
    for (int axis = 0; axis < 3; ++axis) {
        // Only the axes that differ pay for a sine and cosine. The angle and its pair must be
        // stored together, because UpdateEarlierHalf copies from a half on the strength of its
        // angles alone.
        if (radians[axis] != half.angles[axis]) {
            half.angles[axis] = radians[axis];
            half.sinCos[2 * axis] = std::sin(0.5f * radians[axis]);
            half.sinCos[2 * axis + 1] = std::cos(0.5f * radians[axis]);
            changed = true;
        }
    }
    if (changed) {
        QuaternionFromHalfAngles(half.sinCos, half.quaternion);
    }
    return changed;
}

inline bool SameBits(float a, float b) {
    // Comparing bits tells 0.0 from -0.0, whose sines differ in sign, and lets identical NaN
    // patterns match, which == would not do.
    return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b);
}

// UpdateHalf for the earlier frame. When playback moves on by a frame, the earlier frame's angles are
// those the later half holds, so their sines and cosines are taken from it instead of computed again.
bool UpdateEarlierHalf(cRotationTemporalCoherencyData& record, const float* radians) {
    cRotationTemporalCoherencyData::tHalf& half = record.a;
    const cRotationTemporalCoherencyData::tHalf& later = record.b;
    bool changed = false;
    for (int axis = 0; axis < 3; ++axis) {
        if (radians[axis] != half.angles[axis]) {
            half.angles[axis] = radians[axis];
            // Example: when the pair moves from ticks 33 and 66 to 66 and 100, the later half
            // already holds the angles of tick 66. An axis whose bits differ is simply computed
            // afresh, so a miss costs time but not accuracy.
            if (SameBits(radians[axis], later.angles[axis])) {
                half.sinCos[2 * axis] = later.sinCos[2 * axis];
                half.sinCos[2 * axis + 1] = later.sinCos[2 * axis + 1];
            } else {
                half.sinCos[2 * axis] = std::sin(0.5f * radians[axis]);
                half.sinCos[2 * axis + 1] = std::cos(0.5f * radians[axis]);
            }
            changed = true;
        }
    }
    if (changed) {
        QuaternionFromHalfAngles(half.sinCos, half.quaternion);
    }
    return changed;
}

} // namespace

// Scalar strategy.

cChannelStrategy* cChannelStrategy::GetChannelStrategy() {
    if (sScalar == nullptr) {
        // A new instance starts with a count of 0, so whoever keeps it must call AddRef before any
        // Release. A Release at 0 would wrap the count around instead of destroying the object.
        sScalar = new cChannelStrategy();
    }
    return sScalar;
}

cChannelStrategy::~cChannelStrategy() {
    // This destructor also runs as the base part of a cChannelStrategyXYZ. The comparison keeps
    // the end of that object from clearing the pointer to a scalar instance that is still alive.
    if (sScalar == this) {
        sScalar = nullptr;
    }
}

bool cChannelStrategy::QueryInterface(uint32_t iid, void** out) {
    return AnswerStrategy(this, iid, cIChannelStrategy::kIID, out);
}

uint32_t cChannelStrategy::Release() {
    // The count is copied to a local because the member no longer exists once the object has
    // deleted itself.
    const uint32_t count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

void cChannelStrategy::Add(cIChannelData* out, uint32_t count, const cKJAutoRefCount<cIChannelData>* inputs,
                           const float* weights) const {
    ScaledSum(out, count, inputs, weights, 1.0f);
    out->SetBaseDataEnabled(CombinedFlag(count, inputs, weights, 1.0f));
}

void cChannelStrategy::Interp(cIChannelData* out, cIChannelData* a, float weightA, cIChannelData* b,
                              float weightB, bool normalise) const {
    const float sum = weightA + weightB;
    // Weights 1 and 3 become 0.25 and 0.75. When they sum to 0 they are used unscaled, whereas the
    // overload for many inputs then produces zeros.
    if (normalise && sum != 0.0f) {
        const float scale = 1.0f / sum;
        weightA *= scale;
        weightB *= scale;
    }
    const uint32_t n = a->ChannelType()->NumFloats();
    const float* x = a->Data();
    const float* y = b->Data();
    float* values = out->DataBlock();
    for (uint32_t f = 0; f < n; ++f) {
        values[f] = x[f] * weightA + y[f] * weightB;
    }
    // The flag is judged by the weights after scaling, the ones that shaped the values.
    out->SetBaseDataEnabled((weightA > 0.0f && a->IsBaseDataEnabled()) ||
                            (weightB > 0.0f && b->IsBaseDataEnabled()));
}

void cChannelStrategy::Interp(cIChannelData* out, uint32_t count, const cKJAutoRefCount<cIChannelData>* inputs,
                              const float* weights, bool normalise) const {
    // A single input is copied whole whatever its weight, even 0, and whether or not normalising
    // was asked for.
    if (count == 1) {
        out->SetData(inputs[0]->Data());
        return;
    }
    float scale = 1.0f;
    if (normalise) {
        float sum = 0.0f;
        for (uint32_t i = 0; i < count; ++i) {
            sum += weights[i];
        }
        // A zero sum gives a scale of 0, so `out` becomes all zeros and its flag is cleared, with
        // no division by zero.
        scale = sum != 0.0f ? 1.0f / sum : 0.0f;
    }
    ScaledSum(out, count, inputs, weights, scale);
    out->SetBaseDataEnabled(CombinedFlag(count, inputs, weights, scale));
}

void cChannelStrategy::Negate(cIChannelData* out, cIChannelData* in) const {
    const uint32_t n = in->ChannelType()->NumFloats();
    const float* x = in->Data();
    float* values = out->DataBlock();
    for (uint32_t f = 0; f < n; ++f) {
        values[f] = -x[f];
    }
    out->SetBaseDataEnabled(in->IsBaseDataEnabled());
}

void cChannelStrategy::Zero(cIChannelData* out) const {
    const uint32_t n = out->ChannelType()->NumFloats();
    float* values = out->DataBlock();
    for (uint32_t f = 0; f < n; ++f) {
        values[f] = 0.0f;
    }
}

bool cChannelStrategy::ChannelDataFromCubicKeys(float ticks, uint32_t* hints, cIChannelData* out,
                                                const cISharedChannelCubicKeys* keys) const {
    return ScalarFromCubicKeys(ticks, hints, out, keys);
}

bool cChannelStrategy::ChannelDataFromCubicKeys(float, uint32_t*, cRotationTemporalCoherencyData*, float*,
                                                const cISharedChannelCubicKeys*) const {
    return false;
}

void cChannelStrategy::ClampCubicKeysToZero(cISharedChannelCubicKeys* keys, float start, float end, float duration,
                                            bool flag) const {
    StaticClampCubicKeysToZero(keys, start, end, duration, flag);
}

// For each component this samples the curve at both ends, turns the tangents into slopes per tick,
// replaces the keys inside the span, and scales the slopes back by the new key spacing. The
// sampling must come first, since the edge values cannot be recovered once keys are gone.
void cChannelStrategy::StaticClampCubicKeysToZero(cISharedChannelCubicKeys* keys, float start, float end,
                                                  float duration, bool flag) {
    if (start > end || (flag && start == end)) {
        return;
    }
    const uint32_t components = keys->ChannelType()->NumSourceComponents();
    for (uint32_t c = 0; c < components; ++c) {
        uint32_t n = keys->NumKeyFrames(c);
        // Room for the most keys that can be added: two at the start and two at the end.
        keys->Reserve(n + 4, c);
        // The span covers the whole channel, so one zero key replaces the entire curve and no
        // edges have to be joined.
        if (start == 0.0f && end == duration) {
            keys->ClearKeyFrameList(c);
            keys->AddKeyFrame(0.0f, 0.0f, 0.0f, 0.0f, c, true);
            continue;
        }
        float vs = 0.0f;
        float ss = 0.0f;
        float ve = 0.0f;
        float se = 0.0f;
        uint32_t hint = 0;
        // The slopes come back scaled to the length of the key interval, which is why they are
        // divided by that length below.
        keys->HermiteCubicInterpolation(start, &hint, c, &vs, &ss);
        keys->HermiteCubicInterpolation(end, &hint, c, &ve, &se);
        const auto ticksOf = [&](int32_t i) { return keys->KeyFrameTicks(static_cast<uint32_t>(i), c); };
        const int32_t last = static_cast<int32_t>(n) - 1;
        int32_t j = keys->IndexOfKeyFrame(start, 0, c);
        if (j != -1) {
            if (ticksOf(j) == start) {
                // Several keys may share the start tick. The first of them holds the value and in
                // tangent with which the curve arrives from the left, so those replace the sampled
                // ones.
                while (j > 0 && ticksOf(j - 1) == start) {
                    --j;
                }
                vs = keys->KeyFrameData(static_cast<uint32_t>(j), c);
                ss = keys->KeyFrameInTangent(static_cast<uint32_t>(j), c);
                // Without an earlier key there is no interval to divide by, and the tangent stays
                // as stored. The scaling pass at the end likewise leaves the first key's in
                // tangent alone.
                if (j > 0) {
                    ss /= start - ticksOf(j - 1);
                }
            } else if (ticksOf(j) < start && j < last) {
                ss /= ticksOf(j + 1) - ticksOf(j);
            }
        }
        const int32_t k = keys->IndexOfKeyFrame(end, static_cast<uint32_t>(std::max(j, 0)), c);
        // When the end lies on or past the last key no interval follows, so the slope stays
        // undivided. The key inserted there is then last, and its out tangent is not multiplied
        // either.
        if (k != -1 && k < last && ticksOf(k + 1) - ticksOf(k) > 0.0f) {
            se /= ticksOf(k + 1) - ticksOf(k);
        }
        // Slopes per tick survive the removals and insertions below unchanged.
        for (int32_t l = 0; l <= last; ++l) {
            const uint32_t ul = static_cast<uint32_t>(l);
            if (l >= 1 && ticksOf(l) - ticksOf(l - 1) > 0.0f) {
                keys->SetKeyFrameInTangent(keys->KeyFrameInTangent(ul, c) / (ticksOf(l) - ticksOf(l - 1)), ul, c);
            }
            if (l < last && ticksOf(l + 1) - ticksOf(l) > 0.0f) {
                keys->SetKeyFrameOutTangent(keys->KeyFrameOutTangent(ul, c) / (ticksOf(l + 1) - ticksOf(l)), ul, c);
            }
        }
        // Moves from the last key before the span to the first candidate inside it. From here j to
        // k are the keys to remove, and j > k means there are none.
        if (j != -1 && ticksOf(j) < start) {
            ++j;
        }
        if (j <= k && j < static_cast<int32_t>(n) && k >= 0) {
            // Removal runs from back to front so that the indices still to be visited do not
            // shift. A j of -1 means no key was found for the start, so removal goes down to index
            // 0.
            for (int32_t r = k; r >= std::max(j, 0); --r) {
                keys->RemoveKeyFrame(static_cast<uint32_t>(r), c);
            }
        }
        // Nothing precedes tick 0, so one zero key is enough there. Elsewhere two keys on the same
        // tick make the jump: the first ends the old curve with its value and in slope, the second
        // begins the zero stretch.
        if (start == 0.0f) {
            keys->InsertKeyFrame(0.0f, 0.0f, 0.0f, 0.0f, c, true);
        } else {
            keys->SetNoBakeEnabled();
            keys->InsertKeyFrame(start, vs, ss, 0.0f, c, true);
            keys->InsertKeyFrame(start, 0.0f, 0.0f, 0.0f, c, true);
        }
        // The mirror image of the start: a zero key closes the stretch, then a key with the
        // sampled value and out slope resumes the curve. Example: a span of 100 to 200 in a
        // duration of 300 gets keys at 100, 100, 200 and 200. A span that reaches the duration has
        // no curve left to resume.
        if (end < duration) {
            keys->SetNoBakeEnabled();
            keys->InsertKeyFrame(end, 0.0f, 0.0f, 0.0f, c, true);
            keys->InsertKeyFrame(end, ve, 0.0f, se, c, true);
        }
        // The count must be read again, because removals and insertions have made the earlier one
        // stale.
        n = keys->NumKeyFrames(c);
        const int32_t newLast = static_cast<int32_t>(n) - 1;
        for (int32_t l = 0; l <= newLast; ++l) {
            const uint32_t ul = static_cast<uint32_t>(l);
            if (l >= 1 && ticksOf(l) - ticksOf(l - 1) > 0.0f) {
                keys->SetKeyFrameInTangent(keys->KeyFrameInTangent(ul, c) * (ticksOf(l) - ticksOf(l - 1)), ul, c);
            }
            if (l < newLast && ticksOf(l + 1) - ticksOf(l) > 0.0f) {
                keys->SetKeyFrameOutTangent(keys->KeyFrameOutTangent(ul, c) * (ticksOf(l + 1) - ticksOf(l)), ul, c);
            }
        }
    }
}

// Translation strategy.

cChannelStrategyXYZ* cChannelStrategyXYZ::GetChannelStrategy() {
    if (sTranslation == nullptr) {
        sTranslation = new cChannelStrategyXYZ();
    }
    return sTranslation;
}

cChannelStrategyXYZ::~cChannelStrategyXYZ() {
    if (sTranslation == this) {
        sTranslation = nullptr;
    }
}

// The class derives from the scalar strategy and not from cIChannelStrategyXYZ. Answering that
// identifier therefore depends on the interface declaring no virtual functions of its own.
bool cChannelStrategyXYZ::QueryInterface(uint32_t iid, void** out) {
    return AnswerStrategy(this, iid, cIChannelStrategyXYZ::kIID, out);
}

uint32_t cChannelStrategyXYZ::Release() {
    const uint32_t count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

// Rotation strategy.

cChannelStrategyQ* cChannelStrategyQ::GetChannelStrategy() {
    if (sRotation == nullptr) {
        sRotation = new cChannelStrategyQ();
    }
    return sRotation;
}

cChannelStrategyQ::~cChannelStrategyQ() {
    if (sRotation == this) {
        sRotation = nullptr;
    }
}

bool cChannelStrategyQ::QueryInterface(uint32_t iid, void** out) {
    return AnswerStrategy(this, iid, cIChannelStrategyQ::kIID, out);
}

uint32_t cChannelStrategyQ::Release() {
    const uint32_t count = --mCount;
    if (count == 0) {
        delete this;
    }
    return count;
}

void cChannelStrategyQ::Add(cIChannelData* out, uint32_t count, const cKJAutoRefCount<cIChannelData>* inputs,
                            const float* weights) const {
    // A weight becomes a power and the sum becomes a product. Two 90 degree turns about X, each
    // with weight 0.5, give 45 + 45 = 90 degrees. Quaternion products do not commute, so the order
    // of the inputs affects the result.
    cQuaternionf acc = Power(inputs[0]->Data(), weights[0]);
    for (uint32_t i = 1; i < count; ++i) {
        acc = Product(acc, Power(inputs[i]->Data(), weights[i]));
    }
    Store(out, acc);
    out->SetBaseDataEnabled(CombinedFlag(count, inputs, weights, 1.0f));
}

void cChannelStrategyQ::Interp(cIChannelData* out, cIChannelData* a, float weightA, cIChannelData* b,
                               float weightB, bool normalise) const {
    const float sum = weightA + weightB;
    if (normalise && sum != 0.0f) {
        const float scale = 1.0f / sum;
        weightA *= scale;
        weightB *= scale;
    }
    // Only weightB steers the interpolation. Without normalising, weightA affects nothing but the
    // flag, so the weights should already sum to 1.
    Store(out, nVXNumerics::Slerp(weightB, Quat(a->Data()), Quat(b->Data())));
    out->SetBaseDataEnabled((weightA > 0.0f && a->IsBaseDataEnabled()) ||
                            (weightB > 0.0f && b->IsBaseDataEnabled()));
}

// The normalise argument is ignored because only ratios of weights are used, which scaling would
// not change.
void cChannelStrategyQ::Interp(cIChannelData* out, uint32_t count, const cKJAutoRefCount<cIChannelData>* inputs,
                               const float* weights, bool) const {
    if (count == 1) {
        out->SetData(inputs[0]->Data());
        return;
    }
    cQuaternionf acc = Quat(inputs[0]->Data());
    float sum = weights[0];
    for (uint32_t i = 1; i < count; ++i) {
        sum += weights[i];
        // While nothing has weight yet there is no average to move; the quotient would be undefined.
        if (sum != 0.0f) {
            // Each input pulls the running average by its share of the weight so far. Weights 1,
            // 1, 2 give steps of 1/2 and 2/4, so the final shares are 1/4, 1/4 and 1/2. With more
            // than two inputs the order can affect the result.
            acc = nVXNumerics::Slerp(weights[i] / sum, acc, Quat(inputs[i]->Data()));
        }
    }
    Store(out, acc);
    out->SetBaseDataEnabled(CombinedFlag(count, inputs, weights, 1.0f));
}

void cChannelStrategyQ::Negate(cIChannelData* out, cIChannelData* in) const {
    const float* q = in->Data();
    float* values = out->DataBlock();
    // For a unit quaternion the conjugate is the inverse, so the vector part changes sign and w
    // stays. Negating all four would give the same rotation again.
    values[0] = -q[0];
    values[1] = -q[1];
    values[2] = -q[2];
    values[3] = q[3];
    out->SetBaseDataEnabled(in->IsBaseDataEnabled());
}

void cChannelStrategyQ::Zero(cIChannelData* out) const {
    float* values = out->DataBlock();
    values[0] = 0.0f;
    values[1] = 0.0f;
    values[2] = 0.0f;
    values[3] = 1.0f;
}

// Example: 90, 0, 0 has half angles 45, 0, 0 and gives 0.7071, 0, 0, 0.7071.
void cChannelStrategyQ::EulerDegreesToQuaternion(const float* degrees, float* quaternion) {
    float sc[6];
    for (int axis = 0; axis < 3; ++axis) {
        const float half = 0.5f * (degrees[axis] * kRadiansPerDegree);
        sc[2 * axis] = std::sin(half);
        sc[2 * axis + 1] = std::cos(half);
    }
    QuaternionFromHalfAngles(sc, quaternion);
}

bool cChannelStrategyQ::ChannelDataFromCubicKeys(float ticks, uint32_t* hints, cIChannelData* out,
                                                 const cISharedChannelCubicKeys* keys) const {
    if (mFrameSamplingEnabled) {
        const float at = NearestFrameTicks(ticks);
        float angles[3];
        for (uint32_t c = 0; c < 3; ++c) {
            keys->HermiteCubicInterpolation(at, &hints[c], c, &angles[c]);
        }
        EulerDegreesToQuaternion(angles, out->DataBlock());
    } else {
        // The curves are read at whole frames only, and the rotation between them is spherical. At
        // 50 ticks the keys are evaluated at 33 and 66 and blended with weight 0.515, not
        // evaluated at 50.
        const tFramePair pair = FramesAround(ticks);
        float angles0[3];
        float angles1[3];
        for (uint32_t c = 0; c < 3; ++c) {
            keys->HermiteCubicInterpolations(pair.t0, pair.t1, pair.current, &hints[c], c, &angles0[c], &angles1[c]);
        }
        float q0[4];
        float q1[4];
        EulerDegreesToQuaternion(angles0, q0);
        EulerDegreesToQuaternion(angles1, q1);
        Store(out, nVXNumerics::Slerp(pair.weight, Quat(q0), Quat(q1)));
    }
    out->SetBaseDataEnabled(keys->IsBaseDataReturned());
    return true;
}

bool cChannelStrategyQ::ChannelDataFromCubicKeys(float ticks, uint32_t* hints,
                                                 cRotationTemporalCoherencyData* coherency, float* quaternion,
                                                 const cISharedChannelCubicKeys* keys) const {
    if (mFrameSamplingEnabled) {
        const float at = NearestFrameTicks(ticks);
        float radians[3];
        for (uint32_t c = 0; c < 3; ++c) {
            keys->HermiteCubicInterpolation(at, &hints[c], c, &radians[c]);
            radians[c] *= kRadiansPerDegree;
        }
        // `quaternion` is written only when an angle changed, so the caller must pass the buffer
        // that still holds half A's quaternion. With a new record and angles of 0 nothing is
        // written, so the buffer must start as the identity.
        if (UpdateHalf(coherency->a, radians)) {
            for (int i = 0; i < 4; ++i) {
                quaternion[i] = coherency->a.quaternion[i];
            }
        }
        return true;
    }
    const tFramePair pair = FramesAround(ticks);
    float radians0[3];
    float radians1[3];
    for (uint32_t c = 0; c < 3; ++c) {
        keys->HermiteCubicInterpolations(pair.t0, pair.t1, pair.current, &hints[c], c, &radians0[c], &radians1[c]);
        radians0[c] *= kRadiansPerDegree;
        radians1[c] *= kRadiansPerDegree;
    }
    // The earlier half first: it may take over what the later half holds before that moves on.
    UpdateEarlierHalf(*coherency, radians0);
    UpdateHalf(coherency->b, radians1);
    const cQuaternionf q =
        nVXNumerics::Slerp(pair.weight, Quat(coherency->a.quaternion), Quat(coherency->b.quaternion));
    // Written on every call, even with unchanged angles, because the weight moves with the tick
    // inside a frame.
    for (int i = 0; i < 4; ++i) {
        quaternion[i] = q[i];
    }
    return true;
}

void cChannelStrategyQ::ClampCubicKeysToZero(cISharedChannelCubicKeys* keys, float start, float end,
                                             float duration, bool flag) const {
    // Rotations are keyed as Euler angles, and three zero angles make the identity, so the clamp
    // for plain floats fits them too.
    cChannelStrategy::StaticClampCubicKeysToZero(keys, start, end, duration, flag);
}

} // namespace nVXSceneDBAnim

using namespace nVXSceneDBAnim;

// The factories add no reference, so a caller that keeps the pointer must call AddRef itself.
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelStrategy() {
    return cChannelStrategy::GetChannelStrategy();
}
uint32_t VXCOM_nVXSceneDBAnim_cChannelStrategyCLSID() {
    return cChannelStrategy::kCLSID;
}
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelStrategyXYZ() {
    return cChannelStrategyXYZ::GetChannelStrategy();
}
uint32_t VXCOM_nVXSceneDBAnim_cChannelStrategyXYZCLSID() {
    return cChannelStrategyXYZ::kCLSID;
}
cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecChannelStrategyQ() {
    return cChannelStrategyQ::GetChannelStrategy();
}
uint32_t VXCOM_nVXSceneDBAnim_cChannelStrategyQCLSID() {
    return cChannelStrategyQ::kCLSID;
}
