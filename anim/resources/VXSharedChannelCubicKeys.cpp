/*
 * Keeps one list of cubic keys for each source component of the channel type and evaluates, edits
 * and thins those lists. The searches rely on a list being in ascending tick order, and two keys
 * on the same tick stand for a jump, the earlier holding the value before it and the later the
 * value after. Tangents are value changes over a whole segment, not per tick, so moving or
 * removing a key changes what its neighbours' tangents mean. Evaluation reads the caller's hint,
 * finds the segment from there and writes the hint back, which leaves the channel itself
 * unchanged. The type must be set through Init before keys are added, because that call creates
 * the lists.
 */
#include "anim/resources/VXSharedChannelCubicKeys.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "anim/resources/VXChannelStrategy.h"
#include "anim/resources/VXChannelType.h"
#include "text/KJString.h"

namespace nVXSceneDBAnim {

namespace {

// Rounds toward zero (std::trunc is a library call without SSE4.1). Floats of 2^23 and more are whole.
inline float Trunc(float x) {
    // Below 2^23 the value fits an int32_t, so the cast is defined. A NaN fails the comparison and
    // is returned unchanged.
    return std::fabs(x) < 8388608.0f ? static_cast<float>(static_cast<int32_t>(x)) : x;
}

// A whole float as a signed 32-bit number, saturated (stored ticks may be anything).
inline int32_t ToInt32(float x) {
    // The negated test catches NaN as well as values at or below -2^31. Casting a NaN or an
    // out-of-range float to an integer would be undefined.
    if (!(x > -2147483648.0f)) {
        return x != x ? 0 : INT32_MIN;
    }
    return x < 2147483648.0f ? static_cast<int32_t>(x) : INT32_MAX;
}

// A stored key count is trusted this far up front; beyond it the list grows as the keys arrive.
constexpr uint32_t kMaxReservedKeys = 65536;
// About 155 hours at 30 frames per second.
constexpr int64_t kMaxResampledFrames = 1 << 24;

// 1000 ticks divided by 30 frames, the inverse of the conversion in FilterCubicKeys.
constexpr float kTicksPerFrame = 33.333332f;
// Keeps a product that falls just short of a whole tick from being cut to the tick before. Frames
// 0, 1, 2 and 3 come out at ticks 0, 33, 66 and 100.
constexpr float kFrameTickRounding = 0.16666667f;

float FrameTicks(int32_t frame) {
    return Trunc(static_cast<float>(frame) * kTicksPerFrame + kFrameTickRounding);
}

// The cubic Hermite basis on p0, m0, p1, m1 at u, the tangents unscaled.
inline float Hermite(float p0, float m0, float p1, float m1, float u) {
    // With p0 = 0, p1 = 1 and both tangents 0, c2 is 3 and c3 is -2, so u = 0.5 gives 0.75 - 0.25
    // = 0.5. If both tangents equal p1 - p0, c2 and c3 vanish and the segment is a straight line.
    const float c2 = 3.0f * (p1 - p0) - 2.0f * m0 - m1;
    const float c3 = 2.0f * (p0 - p1) + m0 + m1;
    return p0 + m0 * u + c2 * u * u + c3 * u * u * u;
}

inline float SegmentU(const cSharedChannelCubicKeys::cKeyFrame& a, const cSharedChannelCubicKeys::cKeyFrame& b,
                      float t) {
    // Keys on the same tick give 0 instead of a division by zero.
    return a.ticks < b.ticks ? (t - a.ticks) / (b.ticks - a.ticks) : 0.0f;
}

// The key search of IndexOfKeyFrame, inlined into the evaluations. Playback advances a tick or two per
// call, so the walk from the hint is a step or two.
inline int32_t FindKey(const cSharedChannelCubicKeys::cKeyFrame* keys, uint32_t n, float ticks, uint32_t start) {
    // Finds the last key at or before the tick, or -1 if the tick precedes the first key. For keys
    // at 0, 100 and 200, tick 150 gives index 1. Of two keys on the same tick the later is found,
    // so an evaluation exactly on a jump takes the value after it.
    if (n == 0) {
        return -1;
    }
    // A hint left from a longer list is clamped to the last key, so a stale hint costs steps but
    // does not change the result.
    uint32_t p = start < n ? start : n - 1;
    if (ticks >= keys[p].ticks) {
        while (p + 1 < n && keys[p + 1].ticks <= ticks) {
            ++p;
        }
        return static_cast<int32_t>(p);
    }
    while (p > 0) {
        --p;
        if (ticks >= keys[p].ticks) {
            return static_cast<int32_t>(p);
        }
    }
    return -1;
}

// IndexOfKeyFrames: the first search, then a forward scan on from where it stopped.
inline bool FindKeyPair(const cSharedChannelCubicKeys::cKeyFrame* keys, uint32_t n, float ticks0, float ticks1,
                        uint32_t start, int32_t* index0, int32_t* index1) {
    if (n == 0) {
        *index0 = -1;
        *index1 = -1;
        return false;
    }
    // With keys at 0, 100, 200 and 300, ticks 50 and 250 and start 0, the first search gives 0,
    // the scan goes on from key 1 and stops at key 3, and the pair is 0 and 2.
    const int32_t i0 = FindKey(keys, n, ticks0, start);
    const uint32_t p = start < n ? start : n - 1;
    uint32_t k = 0;
    if (i0 >= 0) {
        k = ticks0 >= keys[p].ticks ? static_cast<uint32_t>(i0) + 1 : static_cast<uint32_t>(i0);
    }
    // Starts one before the scan, so index1 is -1 when even the first key lies after ticks1.
    int32_t last = static_cast<int32_t>(k) - 1;
    while (k < n && keys[k].ticks <= ticks1) {
        last = static_cast<int32_t>(k);
        ++k;
    }
    *index0 = i0;
    *index1 = last;
    return true;
}

} // namespace

bool cSharedChannelCubicKeys::QueryInterface(uint32_t iid, void** out) {
    // Just the cubic-key interface is answered here; the ids common to shared channels are left to
    // the base class.
    if (out != nullptr && iid == cISharedChannelCubicKeys::kIID) {
        *out = static_cast<cISharedChannelCubicKeys*>(this);
        AddRef();
        return true;
    }
    return cSharedChannel::QueryInterface(iid, out);
}

cVXPersistTypeInfo cSharedChannelCubicKeys::TypeInfo() const {
    return {cKJAutoRefCount<cIVXString>(new cKJString("cSharedChannelCubicKeys")), kCLSID, kVersion};
}

void cSharedChannelCubicKeys::Init(cIChannelType* type, uint32_t attributeGUID) {
    // Must be compared before the base call overwrites the type. Setting the same type again keeps
    // existing keys, while another type replaces the lists with empty ones and a null type leaves
    // no lists.
    const bool sameType = type == ChannelType();
    cSharedChannel::Init(type, attributeGUID);
    if (sameType && !mKeyFrameLists.empty()) {
        return;
    }
    // Never more lists than the type has source components.
    mKeyFrameLists.assign(type != nullptr ? type->NumSourceComponents() : 0, {});
    ComputeDurationTicks();
}

bool cSharedChannelCubicKeys::WriteTo(cIVXPersistWriter* writer) const {
    // The record has two type headers, this class's and then the base class's, and ReadFrom takes
    // them in the same order.
    bool written = writer->WriteTypeInfo(TypeInfo()) && cSharedChannel::WriteTo(writer) &&
                   writer->SWriteBool(IsBaseDataReturned()) && writer->SWriteBool(IsNoBakeEnabled());
    // Without a type the record ends after the two flags, and ReadFrom stops at the same place.
    if (ChannelType() == nullptr) {
        return written;
    }
    for (const std::vector<cKeyFrame>& list : mKeyFrameLists) {
        // Once a write fails, the short-circuit skips the writes that remain, although the loops
        // run on to their end.
        written = written && writer->SWriteUint32(static_cast<uint32_t>(list.size()));
        for (const cKeyFrame& key : list) {
            written = written && writer->SWriteFloat32(key.ticks) && writer->SWriteFloat32(key.data) &&
                      writer->SWriteFloat32(key.inTangent) && writer->SWriteFloat32(key.outTangent);
        }
    }
    return written;
}

bool cSharedChannelCubicKeys::ReadFrom(cIVXPersistReader* reader) {
    const cVXPersistTypeInfo info = reader->ReadTypeInfo();
    // This call reaches Init through the base class, which creates the lists that the key loop
    // below fills.
    if (!cSharedChannel::ReadFrom(reader)) {
        return false;
    }
    mBaseDataReturned = reader->SReadBool();
    // Records below version 3 lack this flag. Reading it from them would consume part of the data
    // that follows.
    if (info.version >= 3) {
        mNoBakeEnabled = reader->SReadBool();
    }
    if (ChannelType() == nullptr) {
        return true;
    }
    // The number of lists comes from the channel type and is not stored in the record.
    for (uint32_t c = 0; c < mKeyFrameLists.size(); ++c) {
        const uint32_t count = reader->SReadUint32();
        Reserve(std::min(count, kMaxReservedKeys), c);
        for (uint32_t k = 0; k < count; ++k) {
            float fields[4];
            // A count larger than the data ends here at the first failed read, so the loop does
            // not run on to the stored count.
            if (!reader->SReadFloat32Array(fields, 4)) {
                return false;
            }
            // Adding through this method also raises the duration and reduces three or more keys
            // on one tick to two.
            AddKeyFrame(fields[0], fields[1], fields[2], fields[3], c, true);
        }
    }
    return true;
}

// The component must be one the type has. Capacity and NumKeyFrames accept others and answer 0 for
// them.
void cSharedChannelCubicKeys::Reserve(uint32_t count, uint32_t component) {
    mKeyFrameLists[component].reserve(count);
}

uint32_t cSharedChannelCubicKeys::Capacity(uint32_t component) const {
    return component < mKeyFrameLists.size() ? static_cast<uint32_t>(mKeyFrameLists[component].capacity()) : 0;
}

uint32_t cSharedChannelCubicKeys::NumKeyFrames(uint32_t component) const {
    return component < mKeyFrameLists.size() ? static_cast<uint32_t>(mKeyFrameLists[component].size()) : 0;
}

// Appends without sorting, so keys must arrive in ascending tick order; InsertKeyFrame takes them
// in any order.
void cSharedChannelCubicKeys::AddKeyFrame(float ticks, float value, float inTangent, float outTangent,
                                          uint32_t component, bool pairLimit) {
    std::vector<cKeyFrame>& list = mKeyFrameLists[component];
    // If the last but one key is on this tick, the last one is too in a sorted list, and it is
    // replaced. Values 1 and 2 at tick 100 followed by 3 at tick 100 leave 1 and 3, the outer
    // sides of the jump.
    if (pairLimit && list.size() >= 2 && list[list.size() - 2].ticks == ticks) {
        list.pop_back();
    }
    list.push_back({ticks, value, inTangent, outTangent});
    mDurationTicks = std::max(mDurationTicks, ticks);
}

void cSharedChannelCubicKeys::InsertKeyFrame(float ticks, float value, float inTangent, float outTangent,
                                             uint32_t component, bool pairLimit) {
    std::vector<cKeyFrame>& list = mKeyFrameLists[component];
    size_t position = 0;
    // Passes keys on the same tick as well, so a new key goes behind them and becomes the value
    // after the jump.
    while (position < list.size() && list[position].ticks <= ticks) {
        ++position;
    }
    // Two keys already share the tick: the later one goes, and the position moves back by one to
    // take its place.
    if (pairLimit && position >= 2 && list[position - 2].ticks == ticks) {
        list.erase(list.begin() + static_cast<std::ptrdiff_t>(position - 1));
        --position;
    }
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(position), {ticks, value, inTangent, outTangent});
    mDurationTicks = std::max(mDurationTicks, ticks);
}

void cSharedChannelCubicKeys::RemoveKeyFrame(uint32_t index, uint32_t component) {
    std::vector<cKeyFrame>& list = mKeyFrameLists[component];
    const float ticks = list[index].ticks;
    list.erase(list.begin() + index);
    // The duration can shrink only if the removed key was on it. Another list may still end on the
    // same tick, so it is computed afresh.
    if (ticks == mDurationTicks) {
        ComputeDurationTicks();
    }
}

void cSharedChannelCubicKeys::ClearKeyFrameList(uint32_t component) {
    mKeyFrameLists[component].clear();
    ComputeDurationTicks();
}

// Empties the lists but keeps one for each component, so keys can be added again without Init.
void cSharedChannelCubicKeys::ClearKeyFrameLists() {
    for (std::vector<cKeyFrame>& list : mKeyFrameLists) {
        list.clear();
    }
    mDurationTicks = 0.0f;
}

void cSharedChannelCubicKeys::ComputeDurationTicks() {
    float duration = 0.0f;
    bool any = false;
    for (const std::vector<cKeyFrame>& list : mKeyFrameLists) {
        if (!list.empty()) {
            // The last key stands for its list because lists are sorted. The first non-empty list
            // sets the value outright, so a channel whose keys all lie before 0 gets a negative
            // duration.
            duration = any ? std::max(duration, list.back().ticks) : list.back().ticks;
            any = true;
        }
    }
    mDurationTicks = duration;
}

float cSharedChannelCubicKeys::KeyFrameTicks(uint32_t index, uint32_t component, float* value, float* inTangent,
                                             float* outTangent) const {
    // The index must exist and the three output pointers are written without a test, so none may
    // be null.
    const cKeyFrame& key = mKeyFrameLists[component][index];
    *value = key.data;
    *inTangent = key.inTangent;
    *outTangent = key.outTangent;
    return key.ticks;
}

int32_t cSharedChannelCubicKeys::IndexOfKeyFrame(float ticks, uint32_t start, uint32_t component) const {
    const std::vector<cKeyFrame>& list = mKeyFrameLists[component];
    return FindKey(list.data(), static_cast<uint32_t>(list.size()), ticks, start);
}

bool cSharedChannelCubicKeys::IndexOfKeyFrames(float ticks0, float ticks1, uint32_t start, uint32_t component,
                                               int32_t* index0, int32_t* index1) const {
    const std::vector<cKeyFrame>& list = mKeyFrameLists[component];
    return FindKeyPair(list.data(), static_cast<uint32_t>(list.size()), ticks0, ticks1, start, index0, index1);
}

// The result tells whether the value was interpolated between two keys. It is false for an empty
// list and outside the keys, yet value and hint are written in those cases too: 0, the first key's
// value or the last key's value.
bool cSharedChannelCubicKeys::HermiteCubicInterpolation(float ticks, uint32_t* hint, uint32_t component,
                                                        float* value) const {
    const std::vector<cKeyFrame>& list = mKeyFrameLists[component];
    const int32_t n = static_cast<int32_t>(list.size());
    if (n == 0) {
        *value = 0.0f;
        *hint = 0;
        return false;
    }
    const int32_t a = FindKey(list.data(), static_cast<uint32_t>(n), ticks, *hint);
    if (a < 0) {
        *value = list[0].data;
        *hint = 0;
        return false;
    }
    if (a >= n - 1) {
        *value = list[static_cast<size_t>(n - 1)].data;
        *hint = static_cast<uint32_t>(n - 1);
        return false;
    }
    const cKeyFrame& k0 = list[static_cast<size_t>(a)];
    const cKeyFrame& k1 = list[static_cast<size_t>(a) + 1];
    *value = Hermite(k0.data, k0.outTangent, k1.data, k1.inTangent, SegmentU(k0, k1, ticks));
    *hint = static_cast<uint32_t>(a);
    return true;
}

// Also gives the slope, as the derivative by u over the segment and not by ticks. Before the first
// key it is that key's out tangent, at or past the last key that key's in tangent, so it is not
// forced to 0 where the value holds.
bool cSharedChannelCubicKeys::HermiteCubicInterpolation(float ticks, uint32_t* hint, uint32_t component,
                                                        float* value, float* slope) const {
    const uint32_t n = NumKeyFrames(component);
    if (n == 0) {
        *value = 0.0f;
        *slope = 0.0f;
        *hint = 0;
        return false;
    }
    const int32_t a = IndexOfKeyFrame(ticks, *hint, component);
    if (a < 0) {
        *value = KeyFrameData(0, component);
        *slope = KeyFrameOutTangent(0, component);
        *hint = 0;
        return false;
    }
    const uint32_t i = static_cast<uint32_t>(a);
    if (i >= n - 1) {
        *value = KeyFrameData(n - 1, component);
        *slope = KeyFrameInTangent(n - 1, component);
        *hint = n - 1;
        return false;
    }
    const float t0 = KeyFrameTicks(i, component);
    const float t1 = KeyFrameTicks(i + 1, component);
    const float p0 = KeyFrameData(i, component);
    const float m0 = KeyFrameOutTangent(i, component);
    const float p1 = KeyFrameData(i + 1, component);
    const float m1 = KeyFrameInTangent(i + 1, component);
    const float u = t0 < t1 ? (ticks - t0) / (t1 - t0) : 0.0f;
    const float c2 = 3.0f * (p1 - p0) - 2.0f * m0 - m1;
    const float c3 = 2.0f * (p0 - p1) + m0 + m1;
    *value = p0 + m0 * u + c2 * u * u + c3 * u * u * u;
    *slope = m0 + 2.0f * c2 * u + 3.0f * c3 * u * u;
    *hint = i;
    return true;
}

// Evaluates two ticks so that both results lie on the same side of a jump as `current`. A caller
// that blends or compares the two values then does not mix the sides.
void cSharedChannelCubicKeys::HermiteCubicInterpolations(float ticks0, float ticks1, float current, uint32_t* hint,
                                                         uint32_t component, float* value0, float* value1) const {
    const std::vector<cKeyFrame>& list = mKeyFrameLists[component];
    const int32_t n = static_cast<int32_t>(list.size());
    int32_t i0 = -1;
    int32_t i1 = -1;
    if (!FindKeyPair(list.data(), static_cast<uint32_t>(n), ticks0, ticks1, *hint, &i0, &i1)) {
        // No keys: nothing to read.
        *hint = 0;
        *value0 = 0.0f;
        *value1 = 0.0f;
        return;
    }
    *hint = i0 < 0 ? 0 : static_cast<uint32_t>(i0);
    // The first tick is already at or past the last key, so both values are that key's.
    if (i0 >= n - 1) {
        *value0 = *value1 = list[static_cast<size_t>(n - 1)].data;
        return;
    }
    if (i1 < 0) {
        *value0 = *value1 = list[0].data;
        return;
    }
    // The first tick may precede the first key while the second does not. Index 0 then yields the
    // first key's value, because the tick is not beyond that key.
    i0 = std::max(i0, 0);
    // Take keys at 0, 100, 100 and 200 with ticks 90 and 110, which gives i0 = 0 and i1 = 2. With
    // current 95 the second end moves back to key 1 at tick 100, the value before the jump. With
    // current 105 the first end moves up to key 2 at tick 100, the value after it.
    for (int32_t k = i0; k != i1 && k + 1 < n; ++k) {
        const float d = list[static_cast<size_t>(k)].ticks;
        if (list[static_cast<size_t>(k) + 1].ticks == d) {
            if (current >= d) {
                i0 = k + 1;
                ticks0 = d;
            } else {
                i1 = k;
                ticks1 = d;
                break;
            }
        }
    }
    // A tick on or before its key, or an index at the last key, gives the key's plain value, which
    // is how the clamped ends above get the exact value at the jump.
    const auto at = [&](int32_t i, float t) {
        const cKeyFrame& k0 = list[static_cast<size_t>(i)];
        if (t > k0.ticks && i < n - 1) {
            const cKeyFrame& k1 = list[static_cast<size_t>(i) + 1];
            return Hermite(k0.data, k0.outTangent, k1.data, k1.inTangent, SegmentU(k0, k1, t));
        }
        return k0.data;
    };
    *value0 = at(i0, ticks0);
    *value1 = at(i1, ticks1);
}

bool cSharedChannelCubicKeys::ChannelData(float ticks, uint32_t* hints, cIChannelData* out) const {
    // The channel type's strategy decides how the components combine and gets this channel as its
    // source of keys. A type with a strategy must be set before evaluation, whereas ClampToZero
    // does nothing without one.
    return ChannelType()->ChannelStrategy()->ChannelDataFromCubicKeys(ticks, hints, out, this);
}

bool cSharedChannelCubicKeys::ChannelData(float ticks, uint32_t* hints, cRotationTemporalCoherencyData* coherency,
                                          float* quaternion) const {
    return ChannelType()->ChannelStrategy()->ChannelDataFromCubicKeys(ticks, hints, coherency, quaternion, this);
}

void cSharedChannelCubicKeys::ClampToZero(float start, float end, float duration, bool flag) {
    if (ChannelType() != nullptr && ChannelType()->ChannelStrategy() != nullptr) {
        ChannelType()->ChannelStrategy()->ClampCubicKeysToZero(this, start, end, duration, flag);
    }
}

// Static means that one value holds at all ticks: equal data and zero tangents, compared exactly.
// An empty list counts as static.
bool cSharedChannelCubicKeys::IsDataStatic(uint32_t component) const {
    const std::vector<cKeyFrame>& list = mKeyFrameLists[component];
    if (list.empty()) {
        return true;
    }
    const cKeyFrame& first = list[0];
    if (first.inTangent != 0.0f || first.outTangent != 0.0f) {
        return false;
    }
    for (size_t k = 1; k < list.size(); ++k) {
        if (list[k].data != first.data || list[k].inTangent != 0.0f || list[k].outTangent != 0.0f) {
            return false;
        }
    }
    return true;
}

bool cSharedChannelCubicKeys::ComputeIsDataStatic() {
    bool isStatic = true;
    for (uint32_t c = 0; c < mKeyFrameLists.size(); ++c) {
        isStatic = IsDataStatic(c) && isStatic;
    }
    SetIsDataStatic(isStatic);
    return isStatic;
}

void cSharedChannelCubicKeys::OptimizeStaticData() {
    ComputeIsDataStatic();
    for (uint32_t c = 0; c < mKeyFrameLists.size(); ++c) {
        if (IsDataStatic(c)) {
            // Removal runs from the end, so the remaining indices stay valid and key 0 survives.
            // Keys at 0 and 1000 with equal values become one key at 0, and the duration drops to
            // 0 unless another list lasts longer.
            for (uint32_t k = NumKeyFrames(c); k > 1; --k) {
                RemoveKeyFrame(k - 1, c);
            }
        }
    }
}

// Fits one cubic through four successive keys and stores its end slopes in the outer two, so that
// the inner two can be dropped and the curve still passes through their values. The four ticks
// must differ, since their distances are divisors.
void cSharedChannelCubicKeys::UpdateOutAndInTangentForInterpolatedCubic(uint32_t index, uint32_t component) {
    std::vector<cKeyFrame>& list = mKeyFrameLists[component];
    const cKeyFrame& k0 = list[index];
    const cKeyFrame& k1 = list[index + 1];
    const cKeyFrame& k2 = list[index + 2];
    const cKeyFrame& k3 = list[index + 3];
    const float span = k3.ticks - k0.ticks;
    const float s1 = (k1.ticks - k0.ticks) / span;
    const float s2 = (k2.ticks - k0.ticks) / span;
    // b, e and g are the slopes between neighbours, f and h the second and d the third divided
    // differences of Newton's form, with time scaled to 0..1 over the four keys. Evenly spaced
    // values 0, 1, 2 and 3 give slopes of 3, zero differences and tangents of 3, the whole change
    // over the merged segment.
    const float b = (k1.data - k0.data) / s1;
    const float e = (k2.data - k1.data) / (s2 - s1);
    const float g = (k3.data - k2.data) / (1.0f - s2);
    const float f = (e - b) / s2;
    const float h = (g - e) / (1.0f - s1);
    const float d = h - f;
    list[index].outTangent = b - f * s1 + d * s1 * s2;
    list[index + 3].inTangent = b + f * (2.0f - s1) + d * (3.0f - 2.0f * s1 - 2.0f * s2 + s1 * s2);
}

void cSharedChannelCubicKeys::InsertDiscontinuities(cISharedChannelCubicKeys* discontinuities, uint32_t component) {
    uint32_t hint = 0;
    const uint32_t count = discontinuities->NumKeyFrames(0);
    for (uint32_t i = 0; i < count; ++i) {
        float after = 0.0f;
        float holdTicks = 0.0f;
        float before = 0.0f;
        // A key of the discontinuity list uses its fields in its own way: ticks is the jump, data
        // the value after it, the in tangent the tick from which the old value is held, and the
        // out tangent the value before the jump.
        const float jump = discontinuities->KeyFrameTicks(i, 0, &after, &holdTicks, &before);
        int32_t k = IndexOfKeyFrame(jump, hint, component);
        // A jump before the first key has nothing to split and is skipped.
        if (k == -1) {
            continue;
        }
        hint = std::max(hint, static_cast<uint32_t>(k));
        // Clears the keys from the hold tick up to the jump, walking backward so that k ends on
        // the last key before the hold, or on -1 if there is none.
        while (k >= 0 && KeyFrameTicks(static_cast<uint32_t>(k), component) >= holdTicks) {
            RemoveKeyFrame(static_cast<uint32_t>(k), component);
            --k;
        }
        float previous = before;
        if (k >= 0) {
            const uint32_t kk = static_cast<uint32_t>(k);
            previous = KeyFrameData(kk, component);
            // The tangent equals the full change in value, and the hold key inserted below gets
            // the same in tangent, so the curve runs straight into the hold. The key after the
            // jump is joined in the same way.
            SetKeyFrameOutTangent(before - previous, kk, component);
        }
        float next = after;
        if (static_cast<uint32_t>(k + 1) < NumKeyFrames(component)) {
            const uint32_t kn = static_cast<uint32_t>(k + 1);
            next = KeyFrameData(kn, component);
            SetKeyFrameInTangent(next - after, kn, component);
        }
        // For hold tick 90, jump 100 and values 1 and 5 this inserts 1 at 90, 1 at 100 and 5 at
        // 100: flat, then a step. The order of the two keys at the jump matters, because an equal
        // tick is inserted behind those present.
        InsertKeyFrame(holdTicks, before, before - previous, 0.0f, component, true);
        InsertKeyFrame(jump, before, 0.0f, 0.0f, component, true);
        InsertKeyFrame(jump, after, 0.0f, next - after, component, true);
        SetNoBakeEnabled();
    }
}

// Treats each component in turn: inserts the jumps, resamples to frames and keeps about every
// third one, then drops keys that add nothing. The jump list's value fields are overwritten for
// each component, so after the call they hold those of the last one.
void cSharedChannelCubicKeys::FilterCubicKeys(bool removeRedundant, bool resample,
                                              cISharedChannelCubicKeys* discontinuities) {
    for (uint32_t c = 0; c < mKeyFrameLists.size(); ++c) {
        if (discontinuities != nullptr) {
            for (uint32_t i = 0; i < discontinuities->NumKeyFrames(0); ++i) {
                uint32_t hint = 0;
                float value = 0.0f;
                // The curve must be sampled at the jump and hold ticks before
                // InsertDiscontinuities starts to change its keys.
                HermiteCubicInterpolation(discontinuities->KeyFrameTicks(i, 0), &hint, c, &value);
                discontinuities->SetKeyFrameData(value, i, 0);
                hint = 0;
                HermiteCubicInterpolation(discontinuities->KeyFrameInTangent(i, 0), &hint, c, &value);
                discontinuities->SetKeyFrameOutTangent(value, i, 0);
            }
            InsertDiscontinuities(discontinuities, c);
        }
        std::vector<cKeyFrame>& list = mKeyFrameLists[c];
        if (resample && list.size() > 2) {
            const float first = list.front().ticks;
            const float last = list.back().ticks;
            // Finds the last frame at or before the first key and, below, the first frame at or
            // after the last key. Keys from 50 to 150 give 1.5 cut to frame 1 at tick 33, and 4.5
            // cut to frame 4 at tick 133, which is too early and becomes frame 5.
            int32_t f0 = ToInt32(Trunc(first * 30.0f / 1000.0f));
            if (FrameTicks(f0) > first && f0 > INT32_MIN) {
                --f0;
            }
            int32_t f1 = ToInt32(Trunc(last * 30.0f / 1000.0f));
            if (FrameTicks(f1) < last && f1 < INT32_MAX) {
                ++f1;
            }
            // Widened first, since the difference of two saturated frame numbers can overflow 32
            // bits.
            const int64_t frames = static_cast<int64_t>(f1) - f0 + 1;
            // Thinning leaves about a third of the frames as keys, so a list with fewer keys than
            // that is left alone. For 100 frames the limit is 33.
            const uint32_t needed = static_cast<uint32_t>(0.33f * static_cast<float>(frames));
            // Keys spread over more frames than any animation has (ticks read from a bad block) are left.
            if (frames > 3 && frames <= kMaxResampledFrames && list.size() >= needed) {
                // The samples go into their own buffer because they are read from the very list
                // that is cleared and refilled below.
                std::vector<float> values(static_cast<size_t>(frames));
                uint32_t hint = 0;
                for (int32_t k = f0; k <= f1; ++k) {
                    HermiteCubicInterpolation(FrameTicks(k), &hint, c, &values[static_cast<size_t>(k - f0)]);
                }
                const size_t grown = static_cast<size_t>(static_cast<float>(list.capacity()) / 0.33f);
                list.clear();
                list.reserve(std::max(grown, list.capacity()));
                for (int32_t k = f0; k < f1; ++k) {
                    const size_t i = static_cast<size_t>(k - f0);
                    const float in = k == f0 ? 0.0f : values[i] - values[i - 1];
                    list.push_back({FrameTicks(k), values[i], in, values[i + 1] - values[i]});
                }
                const size_t lastIndex = static_cast<size_t>(f1 - f0);
                list.push_back({FrameTicks(f1), values[lastIndex], values[lastIndex] - values[lastIndex - 1], 0.0f});
                // The largest multiple of 3 within the span. For 10 frame steps it is 9: the
                // groups start at 0, 3 and 6, neighbouring groups share a key, and keys 0, 3, 6, 9
                // and 10 remain.
                const uint32_t m = 3 * static_cast<uint32_t>((f1 - f0) / 3);
                for (uint32_t s = 0; s < m; s += 3) {
                    UpdateOutAndInTangentForInterpolatedCubic(s, c);
                }
                // Each kept key's two followers go; the kept keys then sit at 0, 1, 2 ... of the list.
                for (uint32_t s = 0; s < m; s += 3) {
                    const uint32_t kept = s / 3;
                    list.erase(list.begin() + kept + 1, list.begin() + kept + 3);
                }
                mNoBakeEnabled = false;
                if (discontinuities != nullptr) {
                    // Sampling by frame has smeared the jumps, so they are put in again with the
                    // values taken earlier for this component.
                    InsertDiscontinuities(discontinuities, c);
                }
            }
        }
        if (removeRedundant && !list.empty()) {
            size_t kept = 0;
            // A flat key goes if it repeats the kept key before it and the next key, if there is
            // one, continues the same value. Flat values 5, 5, 5, 7 become 5, 5, 7, since the last
            // 5 must stay to mark where the rise starts.
            for (size_t k = 1; k < list.size();) {
                const cKeyFrame& previous = list[kept];
                const cKeyFrame& key = list[k];
                const bool lastKey = k + 1 == list.size();
                const bool flatNext =
                    lastKey || (list[k + 1].data == key.data && list[k + 1].inTangent == 0.0f);
                if (key.data == previous.data && previous.outTangent == 0.0f && key.inTangent == 0.0f &&
                    key.outTangent == 0.0f && flatNext) {
                    list.erase(list.begin() + static_cast<std::ptrdiff_t>(k));
                } else {
                    kept = k;
                    ++k;
                }
            }
            // Evaluation before the first key already gives that key's value, so a flat first
            // segment needs just its end: 5, 5, 7 becomes 5, 7.
            if (list.size() >= 2 && list[0].data == list[1].data && list[0].outTangent == 0.0f &&
                list[1].inTangent == 0.0f) {
                list.erase(list.begin());
            }
        }
    }
}

// Moves keys that were rounded up to a frame's tick down by one, to the ticks FrameTicks gives:
// 167 becomes 166, and 134 becomes 133 unless ticksPerFrame is 33. Negative ticks have no positive
// remainder and stay.
void cSharedChannelCubicKeys::SnapKeysToMayaFrames(uint32_t ticksPerFrame) {
    for (std::vector<cKeyFrame>& list : mKeyFrameLists) {
        float previous = 0.0f;
        for (cKeyFrame& key : list) {
            const int32_t n = ToInt32(Trunc(key.ticks));
            const int32_t m = n % 100;
            const bool candidate = m == 67 || (ticksPerFrame != 33 && m == 34);
            // A key exactly one tick behind the previous one stays, as moving it would put both on
            // one tick and turn them into a jump: 66 and 67 remain as they are.
            if (candidate && key.ticks - 1.0f != previous) {
                key.ticks -= 1.0f;
                previous = 0.0f;
            } else {
                previous = key.ticks;
            }
        }
    }
}

} // namespace nVXSceneDBAnim

cIVXUnknown* VXCOM_nVXSceneDBAnim_CreatecSharedChannelCubicKeys() {
    // The new object has a count of 0, so the caller takes ownership with its first AddRef.
    return static_cast<nVXSceneDBAnim::cISharedChannelCubicKeys*>(new nVXSceneDBAnim::cSharedChannelCubicKeys());
}

uint32_t VXCOM_nVXSceneDBAnim_cSharedChannelCubicKeysCLSID() {
    return nVXSceneDBAnim::cSharedChannelCubicKeys::kCLSID;
}
