/*
 * Reads cubic-key animation channels straight from packed resource records, in four key formats,
 * without building key lists. Bind has to come first, since it points a channel at its record and
 * its per-component key tables, which the getters then read on each call. A key query goes through
 * its form's Visit, which picks a small view type that decodes one component's keys and hands it
 * to a shared search or Hermite template. Whole channel values are left to the channel type's
 * strategy, which receives the channel as its key source. The search position lives in the
 * caller's hint, not in the channel, and a component that Visit cannot decode evaluates to 0.
 */
#include "anim/resources/VXSharedChannelCubicKeysConst.h"

#include <bit>

#include "anim/resources/VXAnimResource.h"
#include "anim/resources/VXChannelData.h"
#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXCompactKeys.h"
#include "anim/resources/internal/VXAnimNameCompare.h"
#include "scenegraph/util/KJSceneDBAnimNames.h"
#include "text/KJString.h"

namespace nVXSceneDBAnim {

namespace {

using namespace nCompactKeys;

// The two keys of a segment, with the out tangent of the first and the in tangent of the second.
struct KeyPair {
    // Ticks, values and tangents in that order. The tangents are per segment, not per tick, so
    // Hermite takes them unscaled with a position from 0 to 1.
    float t0, t1, p0, p1, m0, m1;
};

// What a component without keys (or of a key type no decoder reads) looks like: nothing to read.
struct EmptyKeys {
    // The zero count makes the searches and evaluations return before they touch a key. The
    // accessors exist so that the same templates compile for this view, and they answer direct
    // queries by index with 0.
    uint32_t n = 0;
    float Ticks(uint32_t) const { return 0.0f; }
    float Data(uint32_t) const { return 0.0f; }
    float In(uint32_t) const { return 0.0f; }
    float Out(uint32_t) const { return 0.0f; }
    KeyPair Pair(uint32_t) const { return {}; }
};

// First-form keys: four floats.
struct FloatKeys {
    // Points into the bound key data and owns nothing. Keys are 16 bytes apart: ticks, value, in
    // tangent, out tangent.
    const uint8_t* p;
    uint32_t n;
    float Ticks(uint32_t k) const { return LoadFloat(p + k * 16); }
    float Data(uint32_t k) const { return LoadFloat(p + k * 16 + 4); }
    float In(uint32_t k) const { return LoadFloat(p + k * 16 + 8); }
    float Out(uint32_t k) const { return LoadFloat(p + k * 16 + 12); }
    // Needs i + 1 < n and does not check it; Evaluate returns the last key's value before it gets
    // that far.
    KeyPair Pair(uint32_t i) const {
        return {Ticks(i), Ticks(i + 1), Data(i), Data(i + 1), Out(i), In(i + 1)};
    }
};

// Where a packed key's ticks come from, how its value is stored and how its tangents follow.
enum class TicksFrom { kUnit15, kU16, kFrame };
// kUnit17 shares its 32-bit word with kUnit15 ticks. The digit in the two float kinds is the byte
// at which the float starts, 2 leaving room for 16-bit ticks before it.
enum class DataFrom { kUnit17, kS16, kFloat0, kFloat2 };
// kFlat and kBaked store no tangents and derive them from neighbouring values. kStored and kSlope
// keep one code that serves both sides of a key, while the InOut kinds keep the in code first and
// the out code two bytes later. Slope codes are per tick and must be multiplied by the interval's
// length.
enum class TangentsFrom { kFlat, kBaked, kStored, kStoredInOut, kSlope, kSlopeInOut };

// The second form's flat tangents: 0.03 per unit of difference (the single-precision 0.03).
constexpr float kFlatTangentFactor = 0.03f;
// Pins the literal's exact bits, because another rounding of 0.03 would shift the evaluated curves
// slightly.
static_assert(std::bit_cast<uint32_t>(kFlatTangentFactor) == 0x3CF5C28Fu);
// One thirty-second per step: a stored 48 is a tangent of 1.5.
constexpr float kStoredTangentScale = 0.03125f;

// kSize is the distance between keys in bytes, and kTangentOffset is where the first tangent code
// sits inside a key. These parameters are the key layout, so a change to one makes every key of
// that form decode differently.
template <uint32_t kSize, TicksFrom kTicks, DataFrom kData, TangentsFrom kTangents,
          uint32_t kTangentOffset = 0>
struct PackedKeys {
    const uint8_t* p;
    uint32_t n;
    // Turns integer value codes into values; the float kinds ignore it.
    float scale;

    const uint8_t* Key(uint32_t k) const { return p + k * kSize; }
    float Ticks(uint32_t k) const {
        if constexpr (kTicks == TicksFrom::kUnit15) {
            // The low 15 bits hold ticks from 0 to 32767; the rest of the same word belongs to the
            // value.
            return static_cast<float>(LoadU32(Key(k)) & 0x7FFFu);
        } else if constexpr (kTicks == TicksFrom::kU16) {
            return static_cast<float>(LoadU16(Key(k)));
        } else {
            // Frame keys store no ticks: they follow from the key's index alone, so such a list
            // cannot hold keys at freely chosen times.
            return GetTicksFast(k);
        }
    }
    float Data(uint32_t k) const {
        if constexpr (kData == DataFrom::kUnit17) {
            return static_cast<float>(UnitCode(LoadU32(Key(k)))) * scale;
        } else if constexpr (kData == DataFrom::kS16) {
            return static_cast<float>(LoadS16(Key(k))) * scale;
        } else if constexpr (kData == DataFrom::kFloat0) {
            return LoadFloat(Key(k));
        } else {
            // The float follows two bytes of ticks and so need not be aligned, which is why it is
            // read through LoadFloat and not through a cast pointer.
            return LoadFloat(Key(k) + 2);
        }
    }
    float In(uint32_t k) const {
        // Stored tangents are read as they are, even for key 0. Only the derived kinds below
        // depend on a neighbour.
        if constexpr (kTangents == TangentsFrom::kStored || kTangents == TangentsFrom::kStoredInOut) {
            return static_cast<float>(LoadS16(Key(k) + kTangentOffset)) * kStoredTangentScale;
        } else {
            // Key 0 has no interval before it, and without this test k - 1 would wrap around and
            // read far outside the list.
            if (k == 0) {
                return 0.0f;
            }
            if constexpr (kTangents == TangentsFrom::kFlat) {
                // Values 2 and 3 on neighbouring keys give a tangent of 0.03, so the curve leaves
                // and reaches its keys almost level.
                return kFlatTangentFactor * (Data(k) - Data(k - 1));
            } else if constexpr (kTangents == TangentsFrom::kBaked) {
                // With the full difference at both ends the cubic becomes a straight line. For
                // values 2 and 5 both tangents are 3, the cubic and square terms cancel, and what
                // remains is 2 + 3f.
                return Data(k) - Data(k - 1);
            } else {
                // Slope per tick times the length of the interval before the key: 0.5 over 10
                // ticks is a tangent of 5 for the segment.
                return SlopeFromCode(LoadU16(Key(k) + kTangentOffset)) * (Ticks(k) - Ticks(k - 1));
            }
        }
    }
    float Out(uint32_t k) const {
        if constexpr (kTangents == TangentsFrom::kStored) {
            return static_cast<float>(LoadS16(Key(k) + kTangentOffset)) * kStoredTangentScale;
        } else if constexpr (kTangents == TangentsFrom::kStoredInOut) {
            return static_cast<float>(LoadS16(Key(k) + kTangentOffset + 2)) * kStoredTangentScale;
        } else {
            // The last key has no interval after it; the test keeps the code below from reading
            // key n.
            if (k + 1 >= n) {
                return 0.0f;
            }
            if constexpr (kTangents == TangentsFrom::kFlat) {
                return kFlatTangentFactor * (Data(k + 1) - Data(k));
            } else if constexpr (kTangents == TangentsFrom::kBaked) {
                return Data(k + 1) - Data(k);
            } else {
                // With a single code, in and out share one slope per tick, so the two tangents of
                // a key differ only where its neighbouring intervals differ in length.
                constexpr uint32_t offset =
                    kTangents == TangentsFrom::kSlopeInOut ? kTangentOffset + 2 : kTangentOffset;
                // Out tangents scale by the interval after the key, in tangents by the one before
                // it.
                return SlopeFromCode(LoadU16(Key(k) + offset)) * (Ticks(k + 1) - Ticks(k));
            }
        }
    }
    // Keys i and i + 1 decoded once each: neither end of a segment is a first or last key's missing side.
    KeyPair Pair(uint32_t i) const {
        // The caller guarantees i + 1 < n. The results must match Out(i) and In(i + 1), because
        // EvaluateTwo uses those accessors for the same segments.
        KeyPair pair{Ticks(i), Ticks(i + 1), Data(i), Data(i + 1), 0.0f, 0.0f};
        if constexpr (kTangents == TangentsFrom::kFlat) {
            // Both ends lean on the same two values, so one difference serves as out tangent of
            // key i and in tangent of key i + 1.
            pair.m0 = pair.m1 = kFlatTangentFactor * (pair.p1 - pair.p0);
        } else if constexpr (kTangents == TangentsFrom::kBaked) {
            pair.m0 = pair.m1 = pair.p1 - pair.p0;
        } else if constexpr (kTangents == TangentsFrom::kStored || kTangents == TangentsFrom::kStoredInOut) {
            // Stored tangents need neither values nor ticks, so the plain accessors do no repeated
            // decoding here.
            pair.m0 = Out(i);
            pair.m1 = In(i + 1);
        } else {
            constexpr uint32_t outOffset =
                kTangents == TangentsFrom::kSlopeInOut ? kTangentOffset + 2 : kTangentOffset;
            // One length serves both ends, since both tangents belong to the segment between these
            // two keys.
            const float length = pair.t1 - pair.t0;
            pair.m0 = SlopeFromCode(LoadU16(Key(i) + outOffset)) * length;
            // The second key's in code is at kTangentOffset in both slope kinds; only the out code
            // moves.
            pair.m1 = SlopeFromCode(LoadU16(Key(i + 1) + kTangentOffset)) * length;
        }
        return pair;
    }
};

// The 17-bit value formats of the second and third forms by index; 0 for indexes naming none.
float PackedScale(uint32_t format) {
    // The index has three bits, so 5 to 7 can occur. The Visit methods turn those away before they
    // ask for a scale.
    switch (format) {
    case 0:
        return Scale(7);
    case 1:
        return Scale(11);
    case 2:
        return Scale(8);
    case 3:
        return Scale(13);
    case 4:
        return Scale(4);
    default:
        return 0.0f;
    }
}

// The component word holds the key count in bits 0 to 15, the tangent kind in bits 16 and 17 and
// the value format in bits 18 to 20. For example 0x000A0010 means 16 keys, kind 2, format 2.
uint32_t TangentKind(uint32_t word) {
    return (word >> 16) & 3u;
}

uint32_t ValueFormat(uint32_t word) {
    return (word >> 18) & 7u;
}

// The key search from a hint. Forward it stops at the last key at or before the tick; backward the
// first three forms stop strictly before the tick, the fourth at or before it. `stop` gets where the
// search ended (the first key after the tick forward, the key found or 0 backward).
template <bool kBackwardOntoKey, class Keys>
[[gnu::always_inline]] inline int32_t FindKey(const Keys& keys, float t, uint32_t hint,
                                              uint32_t* stop = nullptr) {
    // Keys must be in non-decreasing ticks. The cost depends on how far the tick has moved from
    // the hinted key, so steady playback takes only a step or two.
    const uint32_t n = keys.n;
    uint32_t position = 0;
    int32_t found = -1;
    if (n != 0) {
        // A hint past the end, for instance one left over from a longer list, starts the search at
        // the last key.
        const uint32_t h = hint < n ? hint : n - 1;
        if (t >= keys.Ticks(h)) {
            // Key h already qualifies, so the scan starts after it. Equal ticks do not stop it:
            // with ticks 0, 10, 10, 20, hint 0 and t = 10 it ends at position 3 and finds key 2,
            // the second key of the jump.
            position = h + 1;
            while (position < n && !(keys.Ticks(position) > t)) {
                ++position;
            }
            // position is at least 1 here, so the result is a real key.
            found = static_cast<int32_t>(position) - 1;
        } else {
            // Runs from h - 1 down to 0; with h = 0 the body never runs and found stays -1.
            for (uint32_t k = h; k-- > 0;) {
                const float ticks = keys.Ticks(k);
                // With ticks 0, 10, 20, hint 2 and t = 10, the strict form finds key 0 and the
                // other finds key 1. The strict result still evaluates to key 1's value, because
                // the segment from key 0 is then taken at its far end, f = 1.
                if (kBackwardOntoKey ? t >= ticks : ticks < t) {
                    found = static_cast<int32_t>(k);
                    position = k;
                    break;
                }
            }
        }
    }
    // FindKeyPair continues from this position, so it must never lie beyond the first key after t.
    if (stop != nullptr) {
        *stop = position;
    }
    return found;
}

// Both ticks' keys (t1 ≥ t0): the first found as FindKey does, the second by stepping on from there.
template <bool kBackwardOntoKey, class Keys>
bool FindKeyPair(const Keys& keys, float t0, float t1, uint32_t hint, int32_t* i0, int32_t* i1) {
    // Both indices are written even on failure, so the caller never sees stale ones.
    if (keys.n == 0) {
        *i0 = -1;
        *i1 = -1;
        return false;
    }
    // Stays 0 when t0 lies before the first key, so the scan for t1 then begins at key 0.
    uint32_t position = 0;
    *i0 = FindKey<kBackwardOntoKey>(keys, t0, hint, &position);
    // Relies on t1 ≥ t0, since it only moves forward. With ticks 0, 10, 20, hint 0, t0 = 12 and t1
    // = 25, the first search stops at position 2 with key 1, and this loop moves to 3, giving key
    // 2. If t1 is before key 0 as well, the second index is -1.
    while (position < keys.n && keys.Ticks(position) <= t1) {
        ++position;
    }
    *i1 = static_cast<int32_t>(position) - 1;
    return true;
}

// Cubic with value p0 at f = 0 and p1 at f = 1, and slopes m0 and m1 there, measured over the
// whole segment.
inline float Hermite(float p0, float m0, float p1, float m1, float f) {
    // a and b are the coefficients of the cubic and square terms; the slope overload of
    // HermiteCubicInterpolation repeats them and has to stay in step.
    const float a = 2.0f * p0 - 2.0f * p1 + m0 + m1;
    const float b = 3.0f * p1 - 3.0f * p0 - 2.0f * m0 - m1;
    return ((a * f + b) * f + m0) * f + p0;
}

// How the segment is entered: the first form as written; the second and third return the key's value
// when the position in the segment is 0; the fourth returns it on the key's ticks or in an empty segment.
enum class Segment { kPlain, kZeroIsKey, kOnKeyIsKey };

// Writes both the value and the hint on every path. Only a tick inside a segment, or on the key
// that starts one, returns true.
template <Segment kSegment, bool kBackwardOntoKey, class Keys>
[[gnu::always_inline]] inline bool Evaluate(const Keys& keys, float t, uint32_t* hint, float* value) {
    const uint32_t n = keys.n;
    // The hint is reset too, so a later call on a filled list starts at its first key.
    if (n == 0) {
        *value = 0.0f;
        *hint = 0;
        return false;
    }
    const int32_t found = FindKey<kBackwardOntoKey>(keys, t, *hint);
    // Before the first key its value is held; nothing is extrapolated along the tangent.
    if (found < 0) {
        *value = keys.Data(0);
        *hint = 0;
        return false;
    }
    const uint32_t i = static_cast<uint32_t>(found);
    // Covers the last key's own ticks, everything after them and a list with a single key. It also
    // guarantees that Pair below has a key i + 1 to read.
    if (i >= n - 1) {
        *value = keys.Data(n - 1);
        *hint = n - 1;
        return false;
    }
    *hint = i;
    const KeyPair k = keys.Pair(i);
    float f = 0.0f;
    if constexpr (kSegment == Segment::kOnKeyIsKey) {
        // The second test catches an empty segment, whose length of 0 would otherwise be divided
        // by.
        if (t == k.t0 || !(k.t0 < k.t1)) {
            *value = k.p0;
            return true;
        }
        // Multiplying by the reciprocal can differ in the last bit from the division in the other
        // branch, so merging the two would change results.
        f = (t - k.t0) * (1.0f / (k.t1 - k.t0));
    } else {
        // An empty segment gives f = 0 and so the first key's value, with no division by zero.
        f = k.t0 < k.t1 ? (t - k.t0) / (k.t1 - k.t0) : 0.0f;
        // With finite coefficients Hermite would also arrive at p0; the early return saves the
        // arithmetic.
        if (kSegment == Segment::kZeroIsKey && f == 0.0f) {
            *value = k.p0;
            return true;
        }
    }
    *value = Hermite(k.p0, k.m0, k.p1, k.m1, f);
    return true;
}

// The values at two ticks around a third: a jump between them is crossed only when it lies at or
// before the third tick.
template <bool kBackwardOntoKey, class Keys>
void EvaluateTwo(const Keys& keys, float t0, float t1, float t2, uint32_t* hint, float* value0,
                 float* value1) {
    // Signed, so that it compares properly with the index -1, which means before the first key.
    const int32_t n = static_cast<int32_t>(keys.n);
    int32_t i0 = -1;
    int32_t i1 = -1;
    // An empty list gives 0 for both values and resets the hint.
    if (!FindKeyPair<kBackwardOntoKey>(keys, t0, t1, *hint, &i0, &i1)) {
        *hint = 0;
        *value0 = 0.0f;
        *value1 = 0.0f;
        return;
    }
    *hint = i0 < 0 ? 0 : static_cast<uint32_t>(i0);
    // The first tick is already at or past the last key, and so is the second: both hold the last
    // value.
    if (i0 >= n - 1) {
        *value0 = *value1 = keys.Data(static_cast<uint32_t>(n - 1));
        return;
    }
    // The second tick is before the first key, and so is the first: both hold the first value.
    if (i1 < 0) {
        *value0 = *value1 = keys.Data(0);
        return;
    }
    // s and u are the key and tick for the first value, e and w those for the second. They start
    // at the ticks asked for and are pulled inward to a jump where needed.
    int32_t s = i0 < 0 ? 0 : i0;
    float u = t0;
    int32_t e = i1;
    float w = t1;
    // Looks at each pair of neighbouring keys between the two ticks; equal ticks mark a jump. With
    // ticks 0, 10, 10, 20, t0 = 5 and t1 = 15, the jump is found at j = 1.
    for (int32_t j = s; j < i1 && j + 1 < n; ++j) {
        const float l = keys.Ticks(static_cast<uint32_t>(j));
        if (keys.Ticks(static_cast<uint32_t>(j + 1)) == l) {
            if (l <= t2) {
                // The jump is at or before the third tick, so the first value moves to the jump's
                // right side. In the example, t2 = 12 makes it key 2's value. The loop goes on,
                // because a later jump may move it again.
                s = j + 1;
                u = l;
            } else {
                // The jump is after the third tick, so the second value stops on its left side: t2
                // = 8 makes it key 1's value. Later jumps lie further away still and cannot
                // matter.
                e = j;
                w = l;
                break;
            }
        }
    }
    // Evaluates from a key already known, without a new search, so that the side of a jump chosen
    // above is kept. A search by tick would land on the second key again.
    const auto at = [&](int32_t index, float t) {
        const uint32_t i = static_cast<uint32_t>(index);
        const float ti = keys.Ticks(i);
        // Needed for both sides of a jump: the tick equals the key's, and the key's own value is
        // wanted.
        if (t == ti) {
            return keys.Data(i);
        }
        // k stays at i when the tick is before key 0 or the key is the last one. The test below
        // then holds that key's value.
        const uint32_t k = ti < t && index < n - 1 ? i + 1 : i;
        const float tk = keys.Ticks(k);
        // Also catches two keys at the same ticks, which would divide by zero.
        if (!(ti < tk)) {
            return keys.Data(i);
        }
        return Hermite(keys.Data(i), keys.Out(i), keys.Data(k), keys.In(k), (t - ti) / (tk - ti));
    };
    *value0 = at(s, u);
    *value1 = at(e, w);
}

// The interface ids that QueryInterface answers with the cISharedChannel pointer.
bool AnswersChannel(uint32_t iid) {
    return iid == cIVXUnknown::kIID || iid == cIVXPersistSerializable2::kIID ||
           iid == cIVXPersistSerializableReferent::kIID || iid == cISharedChannel::kIID;
}

// The four forms share one version number and are told apart by name and type ID.
cVXPersistTypeInfo ChannelTypeInfo(const char* name, uint32_t typeID) {
    return {cKJAutoRefCount<cIVXString>(new cKJString(name)), typeID,
            cSharedChannelCubicKeysConstBase::kVersion};
}

// The guard of the second and third forms' channel data: a target of a like type only.
bool AcceptsTarget(cIChannelType* own, const cIChannelData* out) {
    // Refuses when there is no target, or when either side has no channel type to compare.
    if (out == nullptr || own == nullptr) {
        return false;
    }
    cIChannelType* theirs = out->ChannelType();
    if (theirs == nullptr) {
        return false;
    }
    // Different type objects still match when they have the same number of components and the very
    // same strategy object, compared by address.
    return theirs == own || (theirs->NumComponents() == own->NumComponents() &&
                             theirs->ChannelStrategy() == own->ChannelStrategy());
}

// The chain of a running index over the owner's targets, counted from 0 across them.
cIIKChain* ChainAt(cIAnimResource* owner, uint32_t wanted) {
    // Null without an owner and for an index past the last chain.
    if (owner == nullptr) {
        return nullptr;
    }
    // Not reset between targets: with targets of 2 and 3 chains, index 3 is the second chain of
    // the second target.
    uint32_t position = 0;
    for (uint32_t i = 0; i < owner->NumAnimTargets(); ++i) {
        cIAnimTarget* target = owner->AnimTarget(i);
        for (uint32_t j = 0; j < target->NumIKChains(); ++j, ++position) {
            if (position == wanted) {
                return target->IKChain(j);
            }
        }
    }
    return nullptr;
}

} // namespace

// --- Common behaviour ------------------------------------------------------------------------------------

bool cSharedChannelCubicKeysConstBase::QueryInterface(uint32_t iid, void** out) {
    // On a refusal the caller's pointer is left as it was. The casts matter, because the
    // interfaces are inherited virtually and their addresses within the object can differ.
    if (out == nullptr) {
        return false;
    }
    if (iid == cISharedChannelCubicKeys::kIID) {
        *out = static_cast<cISharedChannelCubicKeys*>(this);
    } else if (AnswersChannel(iid)) {
        *out = static_cast<cISharedChannel*>(this);
    } else {
        return false;
    }
    return true;
}

cIVXPersistResource2* cSharedChannelCubicKeysConstBase::Resource() {
    return mOwner == nullptr ? nullptr : mOwner->Resource();
}

bool cSharedChannelCubicKeysConstBase::ChannelData(float ticks, uint32_t* hints, cIChannelData* out) const {
    // A channel without a type or strategy returns false and leaves the output alone. Otherwise
    // the strategy decides how the components combine, and it gets this channel to read the keys
    // from.
    cIChannelType* type = ChannelType();
    cIChannelStrategy* strategy = type == nullptr ? nullptr : type->ChannelStrategy();
    return strategy != nullptr && strategy->ChannelDataFromCubicKeys(ticks, hints, out, this);
}

bool cSharedChannelCubicKeysConstBase::ChannelData(float ticks, uint32_t* hints,
                                                   cRotationTemporalCoherencyData* coherency,
                                                   float* quaternion) const {
    // The same route for quaternion output, with the caller's coherency data passed through to the
    // strategy.
    cIChannelType* type = ChannelType();
    cIChannelStrategy* strategy = type == nullptr ? nullptr : type->ChannelStrategy();
    return strategy != nullptr &&
           strategy->ChannelDataFromCubicKeys(ticks, hints, coherency, quaternion, this);
}

bool cSharedChannelCubicKeysConstBase::HermiteCubicInterpolation(float ticks, uint32_t* hint,
                                                                 uint32_t component, float* value,
                                                                 float* slope) const {
    // Built on the virtual accessors, so one body serves all four forms. It always runs the full
    // formula and has none of Evaluate's shortcuts for ticks that fall on a key.
    const uint32_t n = NumKeyFrames(component);
    if (n == 0) {
        *value = 0.0f;
        *slope = 0.0f;
        *hint = 0;
        return false;
    }
    const int32_t found = IndexOfKeyFrame(ticks, *hint, component);
    // Before the first key the value is held, but the slope reported is that key's out tangent,
    // not 0.
    if (found < 0) {
        *value = KeyFrameData(0, component);
        *slope = KeyFrameOutTangent(0, component);
        *hint = 0;
        return false;
    }
    const uint32_t i = static_cast<uint32_t>(found);
    // From the last key on, the slope is that key's in tangent, as there is no segment after it.
    if (i >= n - 1) {
        *value = KeyFrameData(n - 1, component);
        *slope = KeyFrameInTangent(n - 1, component);
        *hint = n - 1;
        return false;
    }
    // in0 and out1 are filled only because the accessor returns both tangents; the segment needs
    // m0 and m1.
    float p0 = 0.0f;
    float in0 = 0.0f;
    float m0 = 0.0f;
    float p1 = 0.0f;
    float m1 = 0.0f;
    float out1 = 0.0f;
    const float t0 = KeyFrameTicks(i, component, &p0, &in0, &m0);
    const float t1 = KeyFrameTicks(i + 1, component, &p1, &m1, &out1);
    // Two keys at equal ticks give f = 0, hence the first key's value and out tangent.
    const float f = t0 < t1 ? (ticks - t0) / (t1 - t0) : 0.0f;
    // The coefficients are kept because the slope is the derivative (3af + 2b)f + m0. It is
    // measured over the whole segment: for a slope per tick, divide by t1 - t0.
    const float a = 2.0f * p0 - 2.0f * p1 + m0 + m1;
    const float b = 3.0f * p1 - 3.0f * p0 - 2.0f * m0 - m1;
    *value = ((a * f + b) * f + m0) * f + p0;
    *slope = (3.0f * a * f + 2.0f * b) * f + m0;
    *hint = i;
    return true;
}

// --- The 60-byte record ----------------------------------------------------------------------------------

namespace {

// Byte offsets of the fields read from the record. The component count and the base flags are
// single bytes; the others are 16 or 32 bits wide and go through the Load functions.
constexpr uint32_t kTargetIndexOffset = 10;
constexpr uint32_t kIKChainNameLengthOffset = 16;
constexpr uint32_t kStaticFlagsOffset = 18;
constexpr uint32_t kHashOffset = 20;
constexpr uint32_t kMirrorHashOffset = 24;
constexpr uint32_t kAttributeOffset = 32;
constexpr uint32_t kComponentCountOffset = 52;
constexpr uint32_t kBaseFlagsOffset = 53;
constexpr uint32_t kDurationOffset = 54;

} // namespace

void cSharedChannelCubicKeysConst60::Bind(const uint8_t* record, cIAnimResource* owner, cIChannelType* type,
                                          const char* name, const char* mirrorName, const char* ikChainName,
                                          const sCompactComponent* components) {
    // Only the pointer is kept and the getters read through it later, so the record has to outlive
    // the channel.
    mRecord = record;
    mOwner = owner;
    mChannelType = type;
    // Missing names become empty strings, so that the name getters and comparisons never meet a
    // null.
    mName = name == nullptr ? "" : name;
    mMirrorName = mirrorName == nullptr ? "" : mirrorName;
    mIKChainName = ikChainName == nullptr ? "" : ikChainName;
    mComponents = components;
    // Without a component table the record's own count is ignored, so no component is offered that
    // has no keys behind it.
    mNumComponents = components == nullptr ? 0 : record[kComponentCountOffset];
}

uint32_t cSharedChannelCubicKeysConst60::AttributeGUID() const {
    return LoadU32(mRecord + kAttributeOffset);
}

void cSharedChannelCubicKeysConst60::NameMirror(cIVXString& mirror) const {
    mirror.FromChar(mMirrorName);
}

uint32_t cSharedChannelCubicKeysConst60::HashID() const {
    return LoadU32(mRecord + kHashOffset);
}

uint32_t cSharedChannelCubicKeysConst60::MirrorHashID() const {
    return LoadU32(mRecord + kMirrorHashOffset);
}

// Gives the chain's running index across all the owner's targets, or -1. *chain is written only on
// a match.
int32_t cSharedChannelCubicKeysConst60::FindIKChain(cIIKChain** chain) const {
    // A stored name length of 0 means that the channel belongs to no chain, so no search is made.
    if (LoadU16(mRecord + kIKChainNameLengthOffset) == 0 || mOwner == nullptr) {
        return -1;
    }
    // Counts on across targets, in the same order as ChainAt does for the fourth form.
    int32_t position = 0;
    for (uint32_t i = 0; i < mOwner->NumAnimTargets(); ++i) {
        cIAnimTarget* target = mOwner->AnimTarget(i);
        for (uint32_t j = 0; j < target->NumIKChains(); ++j, ++position) {
            cIIKChain* candidate = target->IKChain(j);
            // The first name that matches without regard to case wins.
            if (EqualNoCase(candidate->Name(), mIKChainName)) {
                if (chain != nullptr) {
                    *chain = candidate;
                }
                return position;
            }
        }
    }
    return -1;
}

int32_t cSharedChannelCubicKeysConst60::IKChainIndex() const {
    return FindIKChain(nullptr);
}

cIIKChain* cSharedChannelCubicKeysConst60::IKChain() const {
    // Must start as null, because FindIKChain leaves it untouched when nothing matches.
    cIIKChain* chain = nullptr;
    FindIKChain(&chain);
    return chain;
}

float cSharedChannelCubicKeysConst60::DurationTicks() const {
    // Whole ticks from 0 to 65535.
    return static_cast<float>(LoadU16(mRecord + kDurationOffset));
}

bool cSharedChannelCubicKeysConst60::IsBaseDataReturned() const {
    // Only bit 0 of the flag byte is read.
    return (mRecord[kBaseFlagsOffset] & 1u) != 0;
}

bool cSharedChannelCubicKeysConst60::IsDataStatic() const {
    return (LoadU16(mRecord + kStaticFlagsOffset) & 1u) != 0;
}

cIAnimTarget* cSharedChannelCubicKeysConst60::AnimTarget() const {
    const uint32_t index = LoadU16(mRecord + kTargetIndexOffset);
    // The index comes from the block: a channel never hands out a target its resource does not have.
    return mOwner == nullptr || index >= mOwner->NumAnimTargets() ? nullptr : mOwner->AnimTarget(index);
}

// --- Key operations, written once over each form's key views -----------------------------------------------

#define VX_COMPACT_KEY_OPERATIONS(Class, kBackwardOntoKey, kSegment)                                         \
    float Class::KeyFrameData(uint32_t index, uint32_t component) const {                                    \
        return Visit(component, [&](const auto& keys) { return keys.Data(index); });                         \
    }                                                                                                        \
    float Class::KeyFrameInTangent(uint32_t index, uint32_t component) const {                               \
        return Visit(component, [&](const auto& keys) { return keys.In(index); });                           \
    }                                                                                                        \
    float Class::KeyFrameOutTangent(uint32_t index, uint32_t component) const {                              \
        return Visit(component, [&](const auto& keys) { return keys.Out(index); });                          \
    }                                                                                                        \
    float Class::KeyFrameTicks(uint32_t index, uint32_t component, float* value, float* inTangent,           \
                               float* outTangent) const {                                                    \
        return Visit(component, [&](const auto& keys) {                                                      \
            *value = keys.Data(index);                                                                       \
            *inTangent = keys.In(index);                                                                     \
            *outTangent = keys.Out(index);                                                                   \
            return keys.Ticks(index);                                                                        \
        });                                                                                                  \
    }                                                                                                        \
    int32_t Class::IndexOfKeyFrame(float ticks, uint32_t start, uint32_t component) const {                  \
        return Visit(component,                                                                              \
                     [&](const auto& keys) { return FindKey<kBackwardOntoKey>(keys, ticks, start); });       \
    }                                                                                                        \
    bool Class::IndexOfKeyFrames(float ticks0, float ticks1, uint32_t start, uint32_t component,             \
                                 int32_t* index0, int32_t* index1) const {                                   \
        return Visit(component, [&](const auto& keys) {                                                      \
            return FindKeyPair<kBackwardOntoKey>(keys, ticks0, ticks1, start, index0, index1);               \
        });                                                                                                  \
    }                                                                                                        \
    void Class::HermiteCubicInterpolations(float ticks0, float ticks1, float current, uint32_t* hint,        \
                                           uint32_t component, float* value0, float* value1) const {         \
        Visit(component, [&](const auto& keys) {                                                             \
            EvaluateTwo<kBackwardOntoKey>(keys, ticks0, ticks1, current, hint, value0, value1);              \
            return 0;                                                                                        \
        });                                                                                                  \
    }                                                                                                        \
    bool Class::HermiteCubicInterpolation(float ticks, uint32_t* hint, uint32_t component, float* value)     \
        const {                                                                                              \
        return Visit(component, [&](const auto& keys) {                                                      \
            return Evaluate<kSegment, kBackwardOntoKey>(keys, ticks, hint, value);                           \
        });                                                                                                  \
    }

// --- First form ------------------------------------------------------------------------------------------

template <class F> decltype(auto) cSharedChannelCubicKeysConstProxy::Visit(uint32_t component, F&& f) const {
    // Calls f with the view that fits the component. The return type is deduced from every branch,
    // so f has to return the same type for each view.
    const sCompactComponent* c = Component(component);
    if (c == nullptr || ChannelType() == nullptr) {
        return f(EmptyKeys{});
    }
    // This form uses the whole component word as the key count; the packed forms keep only the low
    // 16 bits for it.
    return f(FloatKeys{c->keys, c->word});
}

cVXPersistTypeInfo cSharedChannelCubicKeysConstProxy::TypeInfo() const {
    return ChannelTypeInfo("cSharedChannelCubicKeysConstProxy", kTypeID);
}

uint32_t cSharedChannelCubicKeysConstProxy::NumKeyFrames(uint32_t component) const {
    return Visit(component, [](const auto& keys) { return keys.n; });
}

float cSharedChannelCubicKeysConstProxy::KeyFrameTicks(uint32_t index, uint32_t component) const {
    return Visit(component, [&](const auto& keys) { return keys.Ticks(index); });
}

// Backward searches stop strictly before the tick, and segments always run the full formula.
VX_COMPACT_KEY_OPERATIONS(cSharedChannelCubicKeysConstProxy, false, Segment::kPlain)

// --- Second and third forms
// ---------------------------------------------------------------------------------

namespace {

// The ticks of a packed key by tangent kind alone (0.0 for kind 3, whose keys take no bytes).
float PackedTicks(const sCompactComponent* c, uint32_t index) {
    // Key sizes by tangent kind; they must match the PackedKeys sizes in the second and third
    // forms' Visit.
    static constexpr uint32_t kSizes[] = {4, 6, 8, 0};
    const uint32_t size = c == nullptr ? 0 : kSizes[TangentKind(c->word)];
    // Works for all three sizes because each key starts with the word whose low 15 bits are the
    // ticks. The value format is not looked at.
    return size == 0 ? 0.0f : static_cast<float>(LoadU32(c->keys + index * size) & 0x7FFFu);
}

} // namespace

template <class F> decltype(auto) cSharedChannelCubicKeysConstProxy2::Visit(uint32_t component, F&& f) const {
    const sCompactComponent* c = Component(component);
    // Value formats 5 to 7 have no scale, so such a component is shown as empty.
    if (c == nullptr || ChannelType() == nullptr || ValueFormat(c->word) > 4) {
        return f(EmptyKeys{});
    }
    const uint32_t n = c->word & 0xFFFFu;
    const float scale = PackedScale(ValueFormat(c->word));
    // The kind sets both the key size and the tangents: 4 bytes without any, 6 with one code for
    // both sides, 8 with separate in and out codes from byte 4 on.
    switch (TangentKind(c->word)) {
    case 0:
        return f(
            PackedKeys<4, TicksFrom::kUnit15, DataFrom::kUnit17, TangentsFrom::kFlat>{c->keys, n, scale});
    case 1:
        return f(PackedKeys<6, TicksFrom::kUnit15, DataFrom::kUnit17, TangentsFrom::kStored, 4>{c->keys, n,
                                                                                                scale});
    case 2:
        return f(PackedKeys<8, TicksFrom::kUnit15, DataFrom::kUnit17, TangentsFrom::kStoredInOut, 4>{
            c->keys, n, scale});
    default:
        return f(EmptyKeys{});
    }
}

cVXPersistTypeInfo cSharedChannelCubicKeysConstProxy2::TypeInfo() const {
    return ChannelTypeInfo("cSharedChannelCubicKeysConstProxy2", kTypeID);
}

bool cSharedChannelCubicKeysConstProxy2::ChannelData(float ticks, uint32_t* hints, cIChannelData* out) const {
    // The target is checked first, so that the strategy never fills channel data of an unlike
    // type.
    return AcceptsTarget(ChannelType(), out) &&
           cSharedChannelCubicKeysConstBase::ChannelData(ticks, hints, out);
}

uint32_t cSharedChannelCubicKeysConstProxy2::NumKeyFrames(uint32_t component) const {
    const sCompactComponent* c = Component(component);
    // Taken straight from the component word, so the count is also given for formats and kinds
    // that Visit shows as empty.
    return c == nullptr || ChannelType() == nullptr ? 0 : c->word & 0xFFFFu;
}

float cSharedChannelCubicKeysConstProxy2::KeyFrameTicks(uint32_t index, uint32_t component) const {
    // Skips Visit, since the ticks sit in the same place whatever the value format.
    return PackedTicks(Component(component), index);
}

// As in the first form the backward search is strict, but a segment position of 0 returns the
// key's value directly.
VX_COMPACT_KEY_OPERATIONS(cSharedChannelCubicKeysConstProxy2, false, Segment::kZeroIsKey)

template <class F> decltype(auto) cSharedChannelCubicKeysConstProxy3::Visit(uint32_t component, F&& f) const {
    const sCompactComponent* c = Component(component);
    if (c == nullptr || ChannelType() == nullptr || ValueFormat(c->word) > 4) {
        return f(EmptyKeys{});
    }
    const uint32_t n = c->word & 0xFFFFu;
    const float scale = PackedScale(ValueFormat(c->word));
    // The key sizes are those of the second form but the tangents mean something else: kind 0 uses
    // the full difference, which gives straight segments, and kinds 1 and 2 hold slopes per tick
    // instead of tangents per segment.
    switch (TangentKind(c->word)) {
    case 0:
        return f(
            PackedKeys<4, TicksFrom::kUnit15, DataFrom::kUnit17, TangentsFrom::kBaked>{c->keys, n, scale});
    case 1:
        return f(
            PackedKeys<6, TicksFrom::kUnit15, DataFrom::kUnit17, TangentsFrom::kSlope, 4>{c->keys, n, scale});
    case 2:
        return f(PackedKeys<8, TicksFrom::kUnit15, DataFrom::kUnit17, TangentsFrom::kSlopeInOut, 4>{
            c->keys, n, scale});
    default:
        return f(EmptyKeys{});
    }
}

cVXPersistTypeInfo cSharedChannelCubicKeysConstProxy3::TypeInfo() const {
    return ChannelTypeInfo("cSharedChannelCubicKeysConstProxy3", kTypeID);
}

bool cSharedChannelCubicKeysConstProxy3::ChannelData(float ticks, uint32_t* hints, cIChannelData* out) const {
    return AcceptsTarget(ChannelType(), out) &&
           cSharedChannelCubicKeysConstBase::ChannelData(ticks, hints, out);
}

uint32_t cSharedChannelCubicKeysConstProxy3::NumKeyFrames(uint32_t component) const {
    const sCompactComponent* c = Component(component);
    return c == nullptr || ChannelType() == nullptr ? 0 : c->word & 0xFFFFu;
}

float cSharedChannelCubicKeysConstProxy3::KeyFrameTicks(uint32_t index, uint32_t component) const {
    return PackedTicks(Component(component), index);
}

VX_COMPACT_KEY_OPERATIONS(cSharedChannelCubicKeysConstProxy3, false, Segment::kZeroIsKey)

// --- Fourth form
// --------------------------------------------------------------------------------------------

namespace {

constexpr uint32_t kHash4Offset = 8;
// One word holds, from bit 0 up: duration (15 bits), base-data flag, static flag, attribute index
// (5), channel type index (3), IK chain index (4) and component count (3). For example 0x62440064
// is 3 components, chain 1, type 1, attribute 2 and 100 ticks.
constexpr uint32_t kPackedOffset = 16;

// The position in this table is what records store, so entries must not be moved. Positions with 0
// stand for no listed attribute.
constexpr uint32_t kAttributeGUIDs[32] = {
    0x9B5B3506, 0xFB5B3383, 0x69C7EB40, 0xE9C7F1A6, 0xE9C7F1AD, 0x6B312A30, 0x09F5FDB0, 0x09F5FDB6,
    0x09F5FDBC, 0x09F5FDC0, 0x8C798726, 0xE9D24D51, 0x69DE427A, 0x29DE3049, 0x49DE5331, 0x29DE5328,
    0x4D40C014, 0x4D40C00F, 0x49E37821, 0,          0,          0,          0,          0,
    0,          0,          0,          0,          0,          0,          0,          0xFFFFFFFF};

struct ChannelTypeTable {
    cIChannelType* types[6];
};

// Filled once, on first use, from the singletons; kept for the life of the program.
const ChannelTypeTable& ChannelTypes() {
    // The order is the type index stored in records, so it must not change. Initialisation of a
    // local static is thread-safe in C++.
    static const ChannelTypeTable sTable{{cChannelTypeF1::GetChannelType(), cChannelTypeF3::GetChannelType(),
                                          cChannelTypeF4::GetChannelType(), cChannelTypeQ::GetChannelType(),
                                          cChannelTypeXYZ::GetChannelType(),
                                          cChannelTypeF2::GetChannelType()}};
    return sTable;
}

} // namespace

cIChannelType* cSharedChannelCubicKeysConstProxy4::ChannelTypeFromChannelTypeIndex(uint32_t index) {
    // The stored index has three bits, so 6 and 7 can occur and give null. Visit then shows empty
    // keys and ChannelData returns false.
    return index < 6 ? ChannelTypes().types[index] : nullptr;
}

uint32_t cSharedChannelCubicKeysConstProxy4::ChannelTypeIndexFromChannelType(const cIChannelType* type) {
    const ChannelTypeTable& table = ChannelTypes();
    // Types are matched by address, so only the singletons in the table are recognised.
    for (uint32_t i = 0; i < 6; ++i) {
        if (table.types[i] == type) {
            return i;
        }
    }
    return kNoChannelType;
}

uint32_t cSharedChannelCubicKeysConstProxy4::GuidAttributeFromAttributeIndex(uint32_t index) {
    // The mask keeps every index inside the 32 entries.
    return kAttributeGUIDs[index & 31u];
}

uint32_t cSharedChannelCubicKeysConstProxy4::AttributeIndexFromGuidAttribute(uint32_t guid) {
    // The search stops before position kNoAttribute, which is the answer when no entry matches.
    for (uint32_t i = 0; i < kNoAttribute; ++i) {
        if (kAttributeGUIDs[i] == guid) {
            return i;
        }
    }
    return kNoAttribute;
}

void cSharedChannelCubicKeysConstProxy4::Bind(const uint8_t* record, cIAnimResource* owner, const char* name,
                                              const sCompactComponent* components) {
    // Has to be set first, because PackedWord reads the component count and the type index through
    // it.
    mRecord = record;
    mOwner = owner;
    mName = name == nullptr ? "" : name;
    mComponents = components;
    mNumComponents = components == nullptr ? 0 : PackedWord() >> 29;
    // Unlike in the 60-byte record's Bind, the type is not passed in but looked up from the packed
    // word.
    mChannelType = ChannelTypeFromChannelTypeIndex((PackedWord() >> 22) & 7u);
}

uint32_t cSharedChannelCubicKeysConstProxy4::PackedWord() const {
    return LoadU32(mRecord + kPackedOffset);
}

template <class F> decltype(auto) cSharedChannelCubicKeysConstProxy4::Visit(uint32_t component, F&& f) const {
    const sCompactComponent* c = Component(component);
    if (c == nullptr || ChannelType() == nullptr) {
        return f(EmptyKeys{});
    }
    const uint32_t n = c->word & 0xFFFFu;
    const uint8_t* keys = c->keys;
    // In the IDs handled here the low two bits go with the tangents: 0 for none stored, 1 for one
    // shared slope, 2 for separate in and out slopes.
    switch (KeyTypeID(c->word)) {
    case 0:
        // Two bytes per key: only a signed 16-bit value, with ticks from the index and straight
        // segments. IDs 4 and 12 use other scales than their larger counterparts 5, 6, 13 and 14,
        // so the scale cannot be shared across a family.
        return f(PackedKeys<2, TicksFrom::kFrame, DataFrom::kS16, TangentsFrom::kBaked>{keys, n, Scale(7)});
    case 4:
        return f(PackedKeys<2, TicksFrom::kFrame, DataFrom::kS16, TangentsFrom::kBaked>{keys, n, Scale(10)});
    case 12:
        return f(PackedKeys<2, TicksFrom::kFrame, DataFrom::kS16, TangentsFrom::kBaked>{keys, n, Scale(12)});
    case 1:
        // The same six-byte layout as the third form's kind 1.
        return f(
            PackedKeys<6, TicksFrom::kUnit15, DataFrom::kUnit17, TangentsFrom::kSlope, 4>{keys, n, Scale(7)});
    case 5:
        return f(PackedKeys<6, TicksFrom::kUnit15, DataFrom::kUnit17, TangentsFrom::kSlope, 4>{keys, n,
                                                                                               Scale(11)});
    case 13:
        return f(PackedKeys<6, TicksFrom::kUnit15, DataFrom::kUnit17, TangentsFrom::kSlope, 4>{keys, n,
                                                                                               Scale(13)});
    case 2:
        // The same eight-byte layout as the third form's kind 2.
        return f(PackedKeys<8, TicksFrom::kUnit15, DataFrom::kUnit17, TangentsFrom::kSlopeInOut, 4>{
            keys, n, Scale(7)});
    case 6:
        return f(PackedKeys<8, TicksFrom::kUnit15, DataFrom::kUnit17, TangentsFrom::kSlopeInOut, 4>{
            keys, n, Scale(11)});
    case 14:
        return f(PackedKeys<8, TicksFrom::kUnit15, DataFrom::kUnit17, TangentsFrom::kSlopeInOut, 4>{
            keys, n, Scale(13)});
    case 16:
        // A bare float per frame. In this and the next two cases the scale of 1 is a filler that
        // Data does not use.
        return f(PackedKeys<4, TicksFrom::kFrame, DataFrom::kFloat0, TangentsFrom::kBaked>{keys, n, 1.0f});
    case 17:
        // Two bytes of ticks, four of value and two of slope. With 16 bits the ticks reach 65535,
        // against 32767 in the packed words.
        return f(PackedKeys<8, TicksFrom::kU16, DataFrom::kFloat2, TangentsFrom::kSlope, 6>{keys, n, 1.0f});
    case 18:
        // As ID 17 with a separate out slope after the in slope, which makes ten bytes.
        return f(
            PackedKeys<10, TicksFrom::kU16, DataFrom::kFloat2, TangentsFrom::kSlopeInOut, 6>{keys, n, 1.0f});
    // An unknown ID is shown as an empty list, because its key size is not known.
    default:
        return f(EmptyKeys{});
    }
}

cVXPersistTypeInfo cSharedChannelCubicKeysConstProxy4::TypeInfo() const {
    return ChannelTypeInfo("cSharedChannelCubicKeysConstProxy4", kTypeID);
}

uint32_t cSharedChannelCubicKeysConstProxy4::AttributeGUID() const {
    return GuidAttributeFromAttributeIndex((PackedWord() >> 17) & 31u);
}

void cSharedChannelCubicKeysConstProxy4::NameMirror(cIVXString& mirror) const {
    // This form derives the mirror name from the channel's name on each call; Bind receives none.
    nKJSceneDBAnim::ComputeMirrorName(mName, mirror);
}

uint32_t cSharedChannelCubicKeysConstProxy4::HashID() const {
    return LoadU32(mRecord + kHash4Offset);
}

uint32_t cSharedChannelCubicKeysConstProxy4::MirrorHashID() const {
    // Builds the mirror name and hashes it on every call, while HashID only reads the record; keep
    // the result if it is needed often.
    cKJString mirror;
    nKJSceneDBAnim::ComputeMirrorName(mName, mirror);
    return nKJSceneDBAnim::ComputeHashID(mirror.ToChar());
}

cIIKChain* cSharedChannelCubicKeysConstProxy4::FindIKChain() const {
    const uint32_t index = (PackedWord() >> 25) & 15u;
    // kNoIKChain marks a channel without a chain. Other values count chains across the owner's
    // targets and give null when the owner has fewer.
    return index == kNoIKChain ? nullptr : ChainAt(mOwner, index);
}

const char* cSharedChannelCubicKeysConstProxy4::IKChainName() const {
    cIIKChain* chain = FindIKChain();
    // Null, not an empty string, when there is no chain.
    return chain == nullptr ? nullptr : chain->Name();
}

int32_t cSharedChannelCubicKeysConstProxy4::IKChainIndex() const {
    // The stored index is returned only if the owner really has that chain, so a result other than
    // -1 can be looked up.
    return FindIKChain() == nullptr ? -1 : static_cast<int32_t>((PackedWord() >> 25) & 15u);
}

cIIKChain* cSharedChannelCubicKeysConstProxy4::IKChain() const {
    return FindIKChain();
}

float cSharedChannelCubicKeysConstProxy4::DurationTicks() const {
    // Whole ticks from 0 to 32767.
    return static_cast<float>(PackedWord() & 0x7FFFu);
}

bool cSharedChannelCubicKeysConstProxy4::IsBaseDataReturned() const {
    return (PackedWord() & (1u << 15)) != 0;
}

bool cSharedChannelCubicKeysConstProxy4::IsDataStatic() const {
    return (PackedWord() & (1u << 16)) != 0;
}

bool cSharedChannelCubicKeysConstProxy4::IsNoBakeEnabled() const {
    const sCompactComponent* c = Component(0);
    // The flag is kept in component 0's word and speaks for the whole channel; without components
    // it is false.
    return c != nullptr && (c->word & (1u << 21)) != 0;
}

uint32_t cSharedChannelCubicKeysConstProxy4::NumKeyFrames(uint32_t component) const {
    const sCompactComponent* c = Component(component);
    // Read from the word without looking at the key type, so it can be non-zero for a component
    // that Visit shows as empty.
    return c == nullptr || ChannelType() == nullptr ? 0 : c->word & 0xFFFFu;
}

float cSharedChannelCubicKeysConstProxy4::KeyFrameTicks(uint32_t index, uint32_t component) const {
    // Goes through Visit, because here the ticks may be 15 or 16 bits wide or follow from the
    // index alone.
    return Visit(component, [&](const auto& keys) { return keys.Ticks(index); });
}

// Backward searches may stop on a key at the tick itself, and a tick on the found key returns its
// value without arithmetic.
VX_COMPACT_KEY_OPERATIONS(cSharedChannelCubicKeysConstProxy4, true, Segment::kOnKeyIsKey)

#undef VX_COMPACT_KEY_OPERATIONS

} // namespace nVXSceneDBAnim
