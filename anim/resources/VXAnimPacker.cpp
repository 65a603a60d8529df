// cAnimResourceConst::Init: packs any animation resource into the version-6 data block that ReadFrom
// builds, so the packed resource is written and read exactly like a loaded one.

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "anim/resources/VXAnimPacker.h"
#include "anim/resources/VXAnimResourceConst.h"
#include "anim/resources/VXChannelData.h"
#include "anim/resources/VXCompactKeys.h"
#include "anim/resources/VXEventKey.h"
#include "anim/resources/VXSharedChannelCubicKeys.h"
#include "anim/resources/VXSharedChannelUniformFrames.h"
#include "files/KJByteOrder.h"
#include "numerics/VXQuaternion.h"
#include "scenegraph/util/KJSceneDBAnimNames.h"

namespace nVXSceneDBAnim {

namespace {

using nCompactKeys::kTicksPerFrame;

// The attribute GUIDs that steer packing: ValueFormat chooses a value format by them, and the
// orientation one also sends a component through ShiftAngles and a uniform-frame channel through
// the quaternion conversion.
constexpr uint32_t kBoneTranslation = 0xFB5B3383;
constexpr uint32_t kBoneOrientation = 0x9B5B3506;
constexpr uint32_t kMorphWeight = 0x69C7EB40;
constexpr uint32_t kPlaceholder = cAnimResourceConst::kPlaceholder;
// A channel's duration shares a 32-bit word with its flags and has the low 15 bits, so a longer
// one cannot be stored; Init reports it at the end.
constexpr uint32_t kMaxChannelTicks = 0x7FFF;
// The frame equivalent of kMaxChannelTicks at 30 frames per 1000 ticks: 32767 * 30 / 1000 is 983.
// It appears in the error text; the test itself is made in ticks.
constexpr int32_t kMaxFrames = 983;
// The two header texts have 8-bit lengths: a byte for the resource string and the top byte of the
// flags word for the skeleton tag.
constexpr uint32_t kMaxShortText = 0xFF;
constexpr uint32_t kMaxLongText = 0xFFFF;
// Counts are stored in 16 bits, including the key count in the low half of a component word.
constexpr uint32_t kMaxCount = 0xFFFF;
constexpr uint32_t kMaxChains = 0xFF;
// The component count has the top three bits of the channel word.
constexpr uint32_t kMaxComponents = 7;
constexpr float kRadiansToDegrees = 57.295776f;
// Applied to slopes after they have gone through their stored code, so it separates codes rather
// than source values.
constexpr float kSlopeTolerance = 0.0001f;
constexpr float kMergeTolerance = 0.0001f;

// The low two bits of a key type, which is format * 4 + kind. Baked keys hold no ticks, as their
// position gives the frame; continuous keys hold one tangent, discontinuous keys two.
enum tTangentKind : uint32_t { kBaked = 0, kContinuous = 1, kDiscontinuous = 2 };
// The value format times four is the upper part of the key type, so baked kFormat313 is 12 and
// continuous kFormat511 is 5. The numbers go into the block and must not be renumbered.
enum tValueFormat : uint32_t { kFormat97 = 0, kFormat511 = 1, kFormat313 = 3, kFormatFloat = 4 };

// The working form of a key while a component is packed. Tangents arrive as the channel gives
// them; PackComponent divides them by the gap to the neighbouring key, so that what is stored is a
// slope per tick.
struct sKey {
    float ticks;
    float data;
    float in;
    float out;
};

// A float's integer part toward zero with out-of-range and non-numbers pinned, since a plain conversion
// of those is undefined.
int32_t TruncateToInt(float value) {
    // Written as a negation so that a NaN, which fails every comparison, also enters the branch;
    // it becomes 0, and anything at or below the lowest integer becomes INT32_MIN.
    if (!(value > -2147483648.0f)) {
        return value != value ? 0 : INT32_MIN;
    }
    // The bound is 2^31, which a float holds exactly; INT32_MAX itself has no exact float and
    // would round up to it.
    if (value >= 2147483648.0f) {
        return INT32_MAX;
    }
    return static_cast<int32_t>(value);
}

const char* TextOrEmpty(const char* text) {
    return text == nullptr ? "" : text;
}

// The packed data, appended section by section in the block's order.
class cBlockWriter {
public:
    uint32_t Size() const { return static_cast<uint32_t>(mBytes.size()); }
    uint8_t* At(uint32_t offset) { return mBytes.data() + offset; }
    void U8(uint32_t value) { mBytes.push_back(static_cast<uint8_t>(value)); }
    // The width of the field is the size of T, so the argument's type is part of the block layout.
    // The vector grows first, then the value is stored in the new bytes.
    template <class T> void Put(T value) {
        const size_t at = mBytes.size();
        mBytes.resize(at + sizeof(T));
        nKJByteOrder::StoreLittleEndian(value, mBytes.data() + at);
    }
    void U16(uint32_t value) { Put(static_cast<uint16_t>(value)); }
    void U32(uint32_t value) { Put(value); }
    // The terminating zero counts as written, which is why callers add one per text when they
    // compute the padding.
    void Text(const std::string& text) {
        mBytes.insert(mBytes.end(), text.begin(), text.end());
        mBytes.push_back(0);
    }
    void Bytes(const std::vector<uint8_t>& bytes) { mBytes.insert(mBytes.end(), bytes.begin(), bytes.end()); }
    // The block's padding: as many bytes as the remainder of `written` by 4, byte k holding k.
    void Padding(uint32_t written) {
        // Seven written bytes get 0, 1, 2 and become ten. The section is not rounded up to a
        // multiple of four, so a reader must apply the same remainder rule to find the next
        // section.
        for (uint32_t k = 0; k < written % 4; ++k) {
            mBytes.push_back(static_cast<uint8_t>(k));
        }
    }
    std::vector<uint8_t>& Bytes() { return mBytes; }

private:
    std::vector<uint8_t> mBytes;
};

// One component ready to write. The word describes the key bytes (count, kind, format, no-bake
// flag); words and key bytes go to separate sections of the block, joined by nothing but their
// order.
struct sPackedComponent {
    uint32_t word = 0;
    std::vector<uint8_t> keys;
};

struct sPackedChannel {
    uint32_t hashID = 0;
    std::string name;
    uint32_t packedWord = 0;
    std::vector<sPackedComponent> components;
};

// The hashes are, in block order: bone, mirror bone, rotation, second rotation, translation and
// contact. A target that is null in the source stays a record of zeros.
struct sPackedIKTarget {
    uint32_t type = 0;
    uint32_t hashes[6] = {};
};

// Slots 0 to 7 follow the name list in PackChain, 8 is the twist vector's mirror bone and 9 the IK
// weight name. The strategy is a counted reference that is handed on after the block is adopted.
struct sPackedChain {
    uint32_t hashes[11] = {};
    cKJAutoRefCount<cIIKStrategy> strategy;
    std::vector<sPackedIKTarget> targets;
};

struct sPackedTarget {
    uint32_t animType = 0;
    std::string tag;
    std::vector<sPackedChannel> channels;
    std::vector<sPackedChain> chains;
};

struct sPackedEvent {
    uint32_t ticks = 0;
    int32_t type = 0;
    std::string text;
};

// The frame count and bake threshold of the whole animation.
struct sTiming {
    float duration = 0.0f;
    uint32_t frames = 0;
    // About a third of the frames: a component with at least this many keys is sampled once per
    // frame instead of being stored key by key.
    uint32_t third = 0;
};

// Works out the frame count at 30 frames per 1000 ticks, counting both ends. For 1000 ticks, 1.5 +
// 30 gives 31 frames and a threshold of 10; a duration of 0 gives 1 frame and a threshold of 0.
sTiming TimingOf(float duration) {
    sTiming timing;
    // A negative or non-finite duration counts as none: the unsigned conversion of those is undefined, and
    // an endless one would bake every component into a single frame.
    timing.duration = std::isfinite(duration) && duration > 0.0f ? duration : 0.0f;
    const float frames = 1.5f + 30.0f * (timing.duration * 0.001f);
    // Converting a float of 2^32 or more to unsigned is undefined, so the count is pinned;
    // PackComponent then refuses to sample that many frames.
    timing.frames = frames >= 4294967296.0f ? UINT32_MAX : static_cast<uint32_t>(frames);
    timing.third = static_cast<uint32_t>(0.33f * static_cast<float>(timing.frames));
    return timing;
}

// Picks the smallest format whose range holds the largest magnitude, with float as the fallback. A
// translation of 25 gets kFormat511 and one of 31 gets floats; a translation never gets
// kFormat313, however small it is.
uint32_t ValueFormat(uint32_t guid, float magnitude) {
    if (guid == kBoneTranslation) {
        return magnitude <= 30.0f ? kFormat511 : kFormatFloat;
    }
    if (guid == kMorphWeight) {
        return magnitude <= 6.0f ? kFormat313 : kFormatFloat;
    }
    // The magnitude does not matter for rotations, because ShiftAngles brings degrees into the
    // format's range by whole turns.
    if (guid == kBoneOrientation) {
        return kFormat97;
    }
    if (magnitude <= 30.0f) {
        return magnitude <= 6.0f ? kFormat313 : kFormat511;
    }
    return kFormatFloat;
}

// The ranges of the two rotation formats, in degrees: baked values (8.7) and keys (9.7).
constexpr float kBakedLow = -254.0f;
constexpr float kBakedHigh = 255.0f;
constexpr float kKeyedLow = -510.0f;
constexpr float kKeyedHigh = 511.0f;

// Zero is tested first and is a class of its own. The limits count as inside: with the baked
// limits 255 is positive and 256 is above the range.
uint32_t ValueRange(float v, float lo, float hi) {
    if (v == 0.0f) {
        return kValueZero;
    }
    if (v < lo) {
        return kValueBelowRange;
    }
    if (v > hi) {
        return kValueAboveRange;
    }
    return v < 0.0f ? kValueNegative : kValuePositive;
}

// Shifts degrees by whole turns so that they fit the range of the rotation format: all keys at once
// when that suffices, otherwise key by key, where a keyed list gets a jump key at each change of turn so
// the curve between keys stays as authored.
void ShiftAngles(std::vector<sKey>& keys, std::vector<sKey>& shifted, bool baked) {
    if (keys.empty()) {
        return;
    }
    const float lo = baked ? kBakedLow : kKeyedLow;
    const float hi = baked ? kBakedHigh : kKeyedHigh;
    // The width of each range, 255 + 254 and 511 + 510. Keys spread at least this far cannot be
    // fitted by one common shift.
    const float span = baked ? 509.0f : 1021.0f;
    const int32_t turns = baked ? 1 : 2;
    const auto perTurn = [](float x) { return x * 0.0027777778f; };
    const auto whole = [](float x) { return std::trunc(x); };
    const auto fraction = [](float x) { return x - std::trunc(x); };

    float low = keys[0].data;
    float high = keys[0].data;
    for (const sKey& key : keys) {
        low = key.data < low ? key.data : low;
        high = key.data > high ? key.data : high;
    }
    const auto outOfRange = [&](float a, float b) { return a > hi || a < lo || b > hi || b < lo; };
    if (!outOfRange(low, high)) {
        return;
    }
    // Tries one shift for the whole list, which leaves the differences between keys, and so the
    // tangents, untouched. The turn count comes from whichever end of the list has more whole
    // turns.
    if (std::fabs(high - low) < span) {
        const float a = whole(perTurn(low));
        const float b = whole(perTurn(high));
        float d = std::fabs(b) > std::fabs(a) ? b : a;
        // The baked range ends before a full turn, so an angle can be out of range with zero whole
        // turns, and the fraction gives the direction. For keys from -300 to -270 the fraction is
        // about -0.83, d is -1, and the shift of +360 gives 60 to 90.
        if (baked && a == 0.0f && b == 0.0f) {
            const float f = fraction(perTurn(low));
            if (f > 0.5f) {
                d = 1.0f;
            } else if (f < 0.5f) {
                d = -1.0f;
            } else {
                d = fraction(perTurn(high)) < 0.5f ? 1.0f : 0.0f;
            }
        }
        const float shift = (low < lo || high > hi) ? -360.0f * d : 0.0f;
        const auto inside = [&](float x) { return x > lo && x < hi; };
        // The turn count is compared with its sign. A keyed list with d = 1 may shift as one: 600
        // to 700 becomes 240 to 340. A keyed list with d of 2 or more, or a baked one with d of 1
        // or more, goes key by key below.
        if (d < static_cast<float>(turns) && inside(low + shift) && inside(high + shift)) {
            for (sKey& key : keys) {
                key.data += shift;
            }
            return;
        }
    }

    shifted.clear();
    bool started = false;
    float previousTurns = 0.0f;
    // Keys before the first one that needs a turn are copied as they are; from then on each key
    // has its turns worked out, even when it lies inside the range.
    for (size_t i = 0; i < keys.size(); ++i) {
        sKey key = keys[i];
        const float v = key.data;
        const uint32_t range = baked ? getValueRange8_7(v) : getValueRange9_7(v);
        if (started || range == kValueBelowRange || range == kValueAboveRange) {
            float t = whole(perTurn(v));
            // Whole turns are not enough for the narrower baked range. For 700, one turn leaves
            // 340, still above 255, so a second turn is taken and the result is -20.
            if (baked) {
                const float rest = fraction(perTurn(v)) * 360.0f;
                if (rest > kBakedHigh) {
                    t += 1.0f;
                } else if (rest < kBakedLow) {
                    t -= 1.0f;
                }
            }
            started = started || t != 0.0f;
            const float shift = (v < lo || v > hi) ? -360.0f * t : 0.0f;
            if (!baked && i != 0 && t != previousTurns) {
                // The jump key repeats the previous key at the same ticks but in the new key's
                // turn. Keys 500 and 1000 become 500, -220 and 280: the step from -220 to 280
                // still climbs by 500, and the drop takes no time.
                sKey jump = shifted.back();
                jump.data = jump.data + 360.0f * previousTurns + shift;
                shifted.push_back(jump);
            }
            key.data = v + shift;
            if (!baked) {
                previousTurns = t;
            }
        }
        shifted.push_back(key);
    }
    // Swapping keeps the storage of both vectors in the scratch, so later components reuse it.
    keys.swap(shifted);
}

// The value a number keeps in the baked cell of a key type.
float BakedCellValue(uint32_t keyType, float value) {
    switch (keyType) {
    case 0: {
        nCompactKeys::sKeyFrameBakedTangentsData<8, 7> cell;
        cell.SetData(value);
        return cell.Data();
    }
    case 1:
    case 2: {
        nCompactKeys::sKeyFrameBakedTangentsData<9, 7> cell;
        cell.SetData(value);
        return cell.Data();
    }
    case 4: {
        nCompactKeys::sKeyFrameBakedTangentsData<5, 10> cell;
        cell.SetData(value);
        return cell.Data();
    }
    case 5:
    case 6: {
        nCompactKeys::sKeyFrameBakedTangentsData<5, 11> cell;
        cell.SetData(value);
        return cell.Data();
    }
    case 12: {
        nCompactKeys::sKeyFrameBakedTangentsData<3, 12> cell;
        cell.SetData(value);
        return cell.Data();
    }
    case 13:
    case 14: {
        nCompactKeys::sKeyFrameBakedTangentsData<3, 13> cell;
        cell.SetData(value);
        return cell.Data();
    }
    default:
        return value;
    }
}

// Lays the cell type over the bytes at a fixed stride and writes values alone. The ticks are
// dropped: cell i stands for frame i.
template <class Cells> void StoreBaked(uint8_t* keys, const std::vector<sKey>& list, uint32_t size) {
    for (size_t i = 0; i < list.size(); ++i) {
        reinterpret_cast<Cells*>(keys + i * size)->SetData(list[i].data);
    }
}

// Stores a single tangent per key: the first key gives its out side, the last its in side, and
// those between the mean of both. The list must not be empty, since the last index is the size
// minus one, unsigned.
template <class View> void StoreContinuous(View view, const std::vector<sKey>& list) {
    const uint32_t last = static_cast<uint32_t>(list.size()) - 1;
    for (uint32_t i = 0; i <= last; ++i) {
        const sKey& key = list[i];
        view.SetTicks(i, key.ticks);
        view.SetData(i, key.data);
        view.SetTangent(i, i == 0 ? key.out : (i == last ? key.in : (key.in + key.out) * 0.5f));
    }
}

template <class View> void StoreDiscontinuous(View view, const std::vector<sKey>& list) {
    for (uint32_t i = 0; i < list.size(); ++i) {
        const sKey& key = list[i];
        view.SetTicks(i, key.ticks);
        view.SetData(i, key.data);
        view.SetInTangent(i, key.in);
        view.SetOutTangent(i, key.out);
    }
}

void StoreKeys(uint32_t format, uint32_t kind, const std::vector<sKey>& list, std::vector<uint8_t>& bytes) {
    using namespace nCompactKeys;
    // Must be formed exactly as in PackComponent, because KeySize uses it to size the buffer that
    // the stores below fill.
    const uint32_t keyType = format * 4 + kind;
    bytes.assign(static_cast<size_t>(KeySize(keyType)) * list.size(), 0);
    // Returns before the continuous store, whose last index would wrap round on an empty list.
    if (list.empty()) {
        return;
    }
    uint8_t* keys = bytes.data();
    if (kind == kBaked) {
        switch (format) {
        case kFormat97:
            return StoreBaked<sKeyFrameBakedTangentsData<8, 7>>(keys, list, 2);
        case kFormat511:
            return StoreBaked<sKeyFrameBakedTangentsData<5, 10>>(keys, list, 2);
        case kFormat313:
            return StoreBaked<sKeyFrameBakedTangentsData<3, 12>>(keys, list, 2);
        default:
            return StoreBaked<sKeyFrameBakedTangentsDataFloat32>(keys, list, 4);
        }
    }
    if (kind == kContinuous) {
        switch (format) {
        case kFormat97:
            return StoreContinuous(sKeyFrameContinuousTangentsData<9, 7>{{keys}}, list);
        case kFormat511:
            return StoreContinuous(sKeyFrameContinuousTangentsData<5, 11>{{keys}}, list);
        case kFormat313:
            return StoreContinuous(sKeyFrameContinuousTangentsData<3, 13>{{keys}}, list);
        default:
            return StoreContinuous(sKeyFrameContinuousTangentsDataFloat32{{keys}}, list);
        }
    }
    switch (format) {
    case kFormat97:
        return StoreDiscontinuous(sKeyFrameDiscontinuousTangentsData<9, 7>{{keys}}, list);
    case kFormat511:
        return StoreDiscontinuous(sKeyFrameDiscontinuousTangentsData<5, 11>{{keys}}, list);
    case kFormat313:
        return StoreDiscontinuous(sKeyFrameDiscontinuousTangentsData<3, 13>{{keys}}, list);
    default:
        return StoreDiscontinuous(sKeyFrameDiscontinuousTangentsDataFloat32{{keys}}, list);
    }
}

// Packs one component; false when its key list does not fit a component word.
// The key lists one pack works in, kept between components so that they are allocated once.
struct sScratch {
    std::vector<sKey> list;
    std::vector<sKey> shifted;
    std::vector<float> ticks;
};

// Turns one component into a key list, by sampling or copying, then fits rotations into range,
// converts tangents to slopes, settles the kind, and drops redundant keys before storing. The
// order matters: the jump keys from ShiftAngles need slopes too, and the key type is known only
// once the slopes have been compared.
bool PackComponent(const cISharedChannelCubicKeys& channel, uint32_t component, bool isStatic, bool noBake,
                   const sTiming& timing, sScratch& scratch, sPackedComponent& packed) {
    const uint32_t n = channel.NumKeyFrames(component);
    // Dense curves become one value per frame. With 1000 ticks there are 31 frames and a threshold
    // of 10, so 10 keys are sampled into 31 values while 9 stay keyed. Static data, single keys
    // and channels marked no-bake are not sampled.
    const bool sample = !isStatic && n != 1 && timing.duration > 0.0f && n >= timing.third && !noBake;
    // Static data and single keys are baked without sampling: their keys are copied as they are
    // and their ticks are dropped.
    uint32_t kind = (isStatic || n == 1 || sample) ? kBaked : kContinuous;

    std::vector<sKey>& list = scratch.list;
    list.clear();
    if (sample) {
        // The frame count becomes the key count, which has 16 bits; refusing here also avoids
        // allocating a huge list.
        if (timing.frames > kMaxCount) {
            return false;
        }
        list.resize(timing.frames);
        // Carried from one frame to the next while the ticks rise, and started afresh for each
        // component.
        uint32_t hint = 0;
        // The editable channel, by far the usual source, is called directly rather than through its
        // interface.
        if (const auto* editable = dynamic_cast<const cSharedChannelCubicKeys*>(&channel)) {
            for (uint32_t f = 0; f < timing.frames; ++f) {
                sKey& key = list[f];
                key = {static_cast<float>(f) * kTicksPerFrame, 0.0f, 0.0f, 0.0f};
                editable->cSharedChannelCubicKeys::HermiteCubicInterpolation(key.ticks, &hint, component,
                                                                             &key.data);
            }
        } else {
            for (uint32_t f = 0; f < timing.frames; ++f) {
                sKey& key = list[f];
                key = {static_cast<float>(f) * kTicksPerFrame, 0.0f, 0.0f, 0.0f};
                channel.HermiteCubicInterpolation(key.ticks, &hint, component, &key.data);
            }
        }
    } else {
        list.resize(n);
        for (uint32_t i = 0; i < n; ++i) {
            sKey& key = list[i];
            key.ticks = channel.KeyFrameTicks(i, component, &key.data, &key.in, &key.out);
        }
    }

    // Measured on the list that will be stored, so a sampled curve that swings beyond its keys
    // still gets a format wide enough for it.
    float magnitude = 0.0f;
    for (const sKey& key : list) {
        const float size = std::fabs(key.data);
        magnitude = size > magnitude ? size : magnitude;
    }
    const uint32_t guid = channel.AttributeGUID();
    const uint32_t format = ValueFormat(guid, magnitude);
    if (guid == kBoneOrientation) {
        ShiftAngles(list, scratch.shifted, kind == kBaked);
    }

    if (kind == kContinuous) {
        const size_t count = list.size();
        std::vector<float>& ticks = scratch.ticks;
        ticks.resize(count);
        for (size_t i = 0; i < count; ++i) {
            ticks[i] = list[i].ticks;
        }
        for (size_t i = 0; i < count; ++i) {
            // The first key's in side is measured from tick 0 and the last key has no gap after
            // it. An empty gap, also found between a key and its jump key, leaves the tangent
            // undivided. An in tangent of 6 over 200 ticks becomes a slope of 0.03.
            const float before = i == 0 ? 0.0f : ticks[i - 1];
            const float after = i + 1 == count ? ticks[i] : ticks[i + 1];
            if (ticks[i] - before != 0.0f) {
                list[i].in /= ticks[i] - before;
            }
            if (after - ticks[i] != 0.0f) {
                list[i].out /= after - ticks[i];
            }
            // The two end keys are left out, since the continuous form stores just one side of
            // them. Slopes are compared after coding, so a difference that the code cannot hold
            // does not force the larger form; one real break makes the whole component
            // discontinuous.
            if (i > 0 && i + 1 < count) {
                const float in = nCompactKeys::SlopeFromCode(nCompactKeys::SlopeCode(list[i].in));
                const float out = nCompactKeys::SlopeFromCode(nCompactKeys::SlopeCode(list[i].out));
                if (std::fabs(in - out) > kSlopeTolerance) {
                    kind = kDiscontinuous;
                }
            }
        }
    }
    // Must come after the slope loop, which may still change the kind.
    const uint32_t keyType = format * 4 + kind;

    // A curve that is flat once rounded shrinks to one key: all tangents must be zero and each
    // value must round to the same cell value. A sampled run of 31 equal frames is stored as a
    // single value.
    if (!isStatic && !list.empty()) {
        const float first = BakedCellValue(keyType, list[0].data);
        bool constant = list[0].in == 0.0f && list[0].out == 0.0f;
        for (size_t i = 1; constant && i < list.size(); ++i) {
            constant =
                list[i].in == 0.0f && list[i].out == 0.0f && BakedCellValue(keyType, list[i].data) == first;
        }
        if (constant) {
            list.resize(1);
        }
    }

    // Neighbours that would be stored at the same tick with nearly the same value merge: the first
    // keeps its in side and takes the second's out side. The index stays put after a merge, so a
    // longer run collapses into one key.
    if (kind == kContinuous) {
        for (size_t i = 0; i + 1 < list.size();) {
            sKey& a = list[i];
            const sKey& b = list[i + 1];
            if (nCompactKeys::TicksCode(a.ticks) == nCompactKeys::TicksCode(b.ticks) &&
                std::fabs(a.data - b.data) < kMergeTolerance) {
                a.out = b.out;
                list.erase(list.begin() + static_cast<std::ptrdiff_t>(i) + 1);
            } else {
                ++i;
            }
        }
    }

    // Checked after the reductions, on the final list: a long list may have shrunk to fit, while
    // jump keys may have lengthened it.
    if (list.size() > kMaxCount) {
        return false;
    }
    // Bits 0 to 15 hold the key count, 16 and 17 the kind, 18 to 20 the format and 21 the no-bake
    // flag. Ten continuous keys in kFormat511 give 0x5000A.
    packed.word = static_cast<uint32_t>(list.size()) | kind << 16 | format << 18 | (noBake ? 1u : 0u) << 21;
    StoreKeys(format, kind, list, packed.keys);
    return true;
}

// The cubic-key channel standing for a uniform-frame channel: one key per frame, rotations as Euler
// degrees without tangents, other values with tangents that follow the frames and every third frame kept
// (every frame after the last whole group of three).
cKJAutoRefCount<cISharedChannelCubicKeys> KeysFromFrames(cISharedChannelUniformFrames& frames) {
    cKJAutoRefCount<cISharedChannelCubicKeys> keys(new cSharedChannelCubicKeys());
    const uint32_t count = frames.NumFrames();
    // Without a frame there is no channel type to copy, so the keys are returned before Init is
    // called on them.
    if (count == 0) {
        return keys;
    }
    const cISharedChannelUniformFrames& source = frames;
    const cIChannelData* first = source.FrameData(0);
    cIChannelType* type = first->ChannelType();
    const uint32_t guid = frames.AttributeGUID();
    keys->Init(type, guid);
    keys->SetBaseDataReturned(first->IsBaseDataEnabled());
    const uint32_t components = type == nullptr ? 0 : type->NumSourceComponents();
    for (uint32_t c = 0; c < components; ++c) {
        keys->Reserve(count, c);
    }
    const float ticksPerFrame = frames.TicksPerFrame();
    for (uint32_t f = 0; f < count; ++f) {
        const cIChannelData* frame = source.FrameData(static_cast<int32_t>(f));
        // Ticks are cut to whole numbers: at 33.3 ticks per frame, frame 2 lands on tick 66.
        const float ticks = static_cast<float>(TruncateToInt(static_cast<float>(f) * ticksPerFrame));
        // The four quaternion values become three angles, converted from radians to the degrees
        // that the rotation formats and ShiftAngles work in.
        if (guid == kBoneOrientation) {
            nVXNumerics::cQuaternionf q;
            for (int i = 0; i < 4; ++i) {
                q[i] = frame->Data(static_cast<uint32_t>(i));
            }
            const nVXNumerics::cVector3f euler = nVXNumerics::QuaternionToEuler(q);
            for (uint32_t c = 0; c < components && c < 3; ++c) {
                keys->AddKeyFrame(ticks, euler[static_cast<int>(c)] * kRadiansToDegrees, 0.0f, 0.0f, c, true);
            }
        } else {
            for (uint32_t c = 0; c < components; ++c) {
                keys->AddKeyFrame(ticks, frame->Data(c), 0.0f, 0.0f, c, true);
            }
        }
    }
    // Rotations keep one key per frame with flat tangents; the thinning below is for other
    // attributes.
    if (guid == kBoneOrientation) {
        return keys;
    }
    for (uint32_t c = 0; c < components; ++c) {
        // Keys at equal ticks replace each other, so the list may be shorter than the frames.
        const int32_t n = static_cast<int32_t>(keys->NumKeyFrames(c));
        // With 8 keys there are 2 groups and lastTripled is 5: keys 0, 3, 6 and 7 stay. Their
        // tangents towards a removed neighbour are tripled, since the kept gap spans three frames,
        // while those between 6 and 7 remain plain differences.
        const int32_t groups = (n - 1) / 3;
        const int32_t lastTripled = 3 * groups - 1;
        std::vector<float> v(static_cast<size_t>(n));
        for (int32_t k = 0; k < n; ++k) {
            v[static_cast<size_t>(k)] = keys->KeyFrameData(static_cast<uint32_t>(k), c);
        }
        for (int32_t k = 0; k < n; ++k) {
            const size_t i = static_cast<size_t>(k);
            if (k > 0) {
                const float in = v[i] - v[i - 1];
                keys->SetKeyFrameInTangent(k - 1 <= lastTripled ? 3.0f * in : in, static_cast<uint32_t>(k),
                                           c);
            }
            if (k < n - 1) {
                const float out = v[i + 1] - v[i];
                keys->SetKeyFrameOutTangent(k + 1 <= lastTripled ? 3.0f * out : out, static_cast<uint32_t>(k),
                                            c);
            }
        }
        // Works from the end, and removes the higher index of each pair first, so that the indexes
        // still to be removed do not move.
        for (int32_t k = 3 * groups; k >= 3; k -= 3) {
            keys->RemoveKeyFrame(static_cast<uint32_t>(k - 1), c);
            keys->RemoveKeyFrame(static_cast<uint32_t>(k - 2), c);
        }
    }
    return keys;
}

// What a pack stopped at: the first limit the source breaks.
class cPackRefusal {
public:
    bool Refused() const { return !mReason.empty(); }
    const std::string& Reason() const { return mReason; }
    // False (and the reason kept) when `value` is beyond `limit`.
    bool Check(uint64_t value, uint64_t limit, const char* what) {
        // Only the first failure is kept as the reason, but the result is still that of the
        // current check, so a caller may test either the return value or Refused.
        if (value <= limit || Refused()) {
            return value <= limit;
        }
        // Gives, for example, "too many IK chains in a target (300, max = 255)".
        mReason = std::string(what) + " (" + std::to_string(value) + ", max = " + std::to_string(limit) + ")";
        return false;
    }

private:
    std::string mReason;
};

// Fills one channel record and its components. A broken limit is recorded in `refusal` and returns
// false; a duration beyond 15 bits merely sets `tooLong`, so packing goes on and Init reports it
// last.
bool PackChannel(cISharedChannel* channel, const sTiming& timing, sScratch& scratch, sPackedChannel& packed,
                 bool& tooLong, cPackRefusal& refusal) {
    packed.hashID = channel->HashID();
    packed.name = TextOrEmpty(channel->Name());
    const int32_t duration = TruncateToInt(channel->DurationTicks());
    if (duration > static_cast<int32_t>(kMaxChannelTicks)) {
        tooLong = true;
    }
    const int32_t chain = channel->IKChainIndex();
    // A negative index, or one at or above the marker, becomes the marker for no chain, which
    // keeps the value within its four bits.
    const uint32_t chainIndex =
        chain < 0 || chain >= static_cast<int32_t>(cSharedChannelCubicKeysConstProxy4::kNoIKChain)
            ? cSharedChannelCubicKeysConstProxy4::kNoIKChain
            : static_cast<uint32_t>(chain);
    // From the low end: 15 bits of duration, the base data and static flags, 5 bits of attribute
    // index, 3 of channel type index and 4 of chain index; the component count joins at bit 29. A
    // duration of 1000 with the base data flag starts as 0x83E8.
    uint32_t word =
        (static_cast<uint32_t>(duration) & kMaxChannelTicks) |
        (channel->IsBaseDataReturned() ? 1u : 0u) << 15 | (channel->IsDataStatic() ? 1u : 0u) << 16 |
        cSharedChannelCubicKeysConstProxy4::AttributeIndexFromGuidAttribute(channel->AttributeGUID()) << 17 |
        cSharedChannelCubicKeysConstProxy4::ChannelTypeIndexFromChannelType(channel->ChannelType()) << 22 |
        chainIndex << 25;

    cKJAutoRefCount<cISharedChannelCubicKeys> keys;
    cKJAutoRefCount<cISharedChannelUniformFrames> frames;
    // Uniform frames are tried first and converted to cubic keys, so a single path packs both
    // kinds. A channel with neither interface keeps its name and word but has zero components.
    if (channel->QueryInterface(cISharedChannelUniformFrames::kIID, frames.AsPPVoidParam()) &&
        frames != nullptr) {
        keys = KeysFromFrames(*frames);
        frames = nullptr;
    } else if (!channel->QueryInterface(cISharedChannelCubicKeys::kIID, keys.AsPPVoidParam())) {
        keys = nullptr;
    }
    if (keys != nullptr) {
        cIChannelType* type = keys->ChannelType();
        const uint32_t components = type == nullptr ? 0 : type->NumSourceComponents();
        if (!refusal.Check(components, kMaxComponents, "too many components in a channel")) {
            return false;
        }
        const bool isStatic = keys->IsDataStatic();
        const bool noBake = keys->IsNoBakeEnabled();
        packed.components.resize(components);
        for (uint32_t c = 0; c < components; ++c) {
            if (!PackComponent(*keys, c, isStatic, noBake, timing, scratch, packed.components[c])) {
                // PackComponent fails only on too many keys or frames and does not return the
                // number, so a value just over the limit is passed to record the reason; the 65536
                // in the message is not the real count.
                refusal.Check(kMaxCount + 1, kMaxCount, "too many keys in a component");
                return false;
            }
        }
        word |= components << 29;
    }
    packed.packedWord = word;
    return true;
}

void PackChain(const cIIKChain& chain, sPackedChain& packed, cPackRefusal& refusal) {
    using nKJSceneDBAnim::ComputeHashID;
    // The order fixes hash slots 0 to 7, and Init writes the slots by number, so reordering the
    // names would change the block.
    const char* names[] = {
        chain.Name(),        chain.NameMirror(),        chain.BeginBoneName(),   chain.BeginBoneNameMirror(),
        chain.EndBoneName(), chain.EndBoneNameMirror(), chain.TwistVectorName(), chain.TwistVectorBoneName()};
    for (size_t i = 0; i < std::size(names); ++i) {
        packed.hashes[i] = ComputeHashID(names[i]);
    }
    packed.hashes[8] = chain.TwistVectorMirrorBoneHashID();
    packed.hashes[9] = ComputeHashID(chain.IKWeightName());
    packed.strategy = chain.IKStrategy();
    const uint32_t count = chain.NumIKTargets();
    if (!refusal.Check(count, kMaxCount, "too many IK targets in a chain")) {
        return;
    }
    // A null target still adds its record of zeros, so the number of records matches the count
    // written with the chain and later targets keep their places.
    for (uint32_t j = 0; j < count; ++j) {
        const cIIKTarget* target = chain.IKTarget(j);
        sPackedIKTarget record;
        if (target != nullptr) {
            record.type = target->TargetType();
            record.hashes[0] = ComputeHashID(target->BoneName());
            record.hashes[1] = target->MirrorBoneHashID();
            record.hashes[2] = ComputeHashID(target->RotationName());
            record.hashes[3] = ComputeHashID(target->RotationName2());
            record.hashes[4] = ComputeHashID(target->TranslationName());
            record.hashes[5] = ComputeHashID(target->ContactName());
        }
        packed.targets.push_back(record);
    }
}

// Each name takes five bytes in the block, the hash and a zero byte, so the fields after it are
// not aligned to four bytes.
void HashWithZero(cBlockWriter& out, uint32_t hash) {
    out.U32(hash);
    out.U8(0);
}

} // namespace

// ShiftAngles uses it for baked lists, the next one for keyed lists. An angle of 300 is above the
// range here but positive in the wider 9.7 range.
uint32_t getValueRange8_7(float value) {
    return ValueRange(value, kBakedLow, kBakedHigh);
}

uint32_t getValueRange9_7(float value) {
    return ValueRange(value, kKeyedLow, kKeyedHigh);
}

// Works in two passes: the source is first gathered into packed records while limits are checked,
// then the records are written section by section and handed to AdoptBlock. Nothing is written
// when a limit is broken. Earlier contents are shut down in every case, even for a null source.
// `error` may be null.
bool cAnimResourceConst::Init(cIAnimResource* source, bool keepLODChannels, cIVXString* error) {
    Shutdown();
    if (source == nullptr) {
        if (error != nullptr) {
            error->FromChar("no animation to pack");
        }
        return false;
    }
    cPackRefusal refusal;
    const std::string skeletonTag = TextOrEmpty(source->SkeletonTag());
    const std::string text = TextOrEmpty(source->String());
    // The results of these checks are not used: the refusal remembers the first failure, the loops
    // below stop on it, and it is reported once before writing starts.
    refusal.Check(skeletonTag.size(), kMaxShortText, "skeleton tag too long");
    refusal.Check(text.size(), kMaxShortText, "resource string too long");

    std::vector<sPackedEvent> events;
    if (const cIAnimResource* view = source; view->EventChannel() != nullptr) {
        const cIEventChannel* channel = view->EventChannel();
        const uint32_t count = channel->NumEventKeys();
        if (refusal.Check(count, kMaxCount, "too many event keys")) {
            for (uint32_t e = 0; e < count; ++e) {
                const cIEventKey* key = channel->EventKey(e);
                sPackedEvent event;
                event.ticks = static_cast<uint32_t>(TruncateToInt(key->Ticks()));
                event.type = static_cast<int32_t>(key->Type());
                event.text = TextOrEmpty(key->String());
                refusal.Check(event.text.size(), kMaxLongText, "event key string too long");
                events.push_back(std::move(event));
            }
        }
    }

    const sTiming timing = TimingOf(source->DurationTicks());
    bool tooLong = false;
    sScratch scratch;
    std::vector<sPackedTarget> targets;
    const uint32_t numTargets = source->NumAnimTargets();
    // After a refusal the vector stays empty, so the loop over the targets does not run.
    if (refusal.Check(numTargets, kMaxCount, "too many animation targets")) {
        targets.resize(numTargets);
    }
    for (uint32_t t = 0; t < targets.size() && !refusal.Refused(); ++t) {
        cIAnimTarget* target = source->AnimTarget(t);
        sPackedTarget& packed = targets[t];
        packed.animType = target->AnimType();
        packed.tag = TextOrEmpty(target->TargetTag());
        refusal.Check(packed.tag.size(), kMaxLongText, "target tag too long");
        for (uint32_t c = 0; c < target->NumSharedChannels() && !refusal.Refused(); ++c) {
            cISharedChannel* channel = target->SharedChannel(c);
            // Null channels, and high-quality ones unless they are to be kept, leave no record.
            // Counts are therefore taken from the packed list, not from the source.
            if (channel == nullptr || (!keepLODChannels && IsHighQualityChannel(channel))) {
                continue;
            }
            packed.channels.emplace_back();
            PackChannel(channel, timing, scratch, packed.channels.back(), tooLong, refusal);
        }
        refusal.Check(packed.channels.size(), kMaxCount, "too many channels in a target");
        const uint32_t numChains = target->NumIKChains();
        if (!refusal.Check(numChains, kMaxChains, "too many IK chains in a target")) {
            break;
        }
        const cIAnimTarget* view = target;
        for (uint32_t i = 0; i < numChains && !refusal.Refused(); ++i) {
            // The record is added before the null test, so chain i of the source remains record i;
            // channels refer to their chain by that index.
            packed.chains.emplace_back();
            if (const cIIKChain* chain = view->IKChain(i); chain != nullptr) {
                PackChain(*chain, packed.chains.back(), refusal);
            }
        }
    }
    const char* name = TextOrEmpty(source->Name());
    if (refusal.Refused()) {
        if (error != nullptr) {
            error->Sprintf("animation %s does not fit the compact form: %s", name, refusal.Reason().c_str());
        }
        return false;
    }

    // The sections follow the order in which the block is laid out. Each one walks the targets,
    // channels and components in the same order, which is what ties names, words and keys to their
    // owners; a change of order in one loop must be made in the others.
    cBlockWriter out;
    const float duration = source->DurationTicks();
    out.U16(static_cast<uint32_t>(TruncateToInt(duration)));
    out.U16(numTargets);
    out.U16(static_cast<uint32_t>(events.size()));
    out.U8(static_cast<uint32_t>(text.size()));
    out.U8(kVersion);
    const uint32_t flags = (source->IsFullBodySkeletal() ? 1u : 0u) | (source->IsNewIKSkeleton() ? 2u : 0u) |
                           (keepLODChannels ? 4u : 0u);
    // From the top byte down: skeleton tag length, loco type, priority and the flags. The length
    // fits because it was checked against 255; the other two are masked so that they cannot spill
    // into their neighbours.
    out.U32(static_cast<uint32_t>(skeletonTag.size()) << 24 | (source->LocoType() & 0xFFu) << 16 |
            (source->Priority() & 0xFFu) << 8 | flags);
    for (int i = 0; i < 4; ++i) {
        out.U32(kPlaceholder);
    }
    // The order of the list is the order of the fields in the block.
    for (float value :
         {source->HeadingOffset(), source->LocoDistance(), source->LocoCyclePortionCompleted(),
          source->LocoStrideLength(), source->LocoStrideVelocityMPT(), source->VelocityMPT(),
          source->TurnRotation(), source->PreStretchFactor(), source->RootStretchDisplacement()}) {
        out.Put(value);
    }
    out.Text(skeletonTag);
    out.Text(text);
    // The 2 stands for the two terminating zeros. A tag of three characters and an empty text make
    // 5 bytes, so one padding byte follows.
    out.Padding(static_cast<uint32_t>(skeletonTag.size() + text.size() + 2));

    for (const sPackedTarget& target : targets) {
        out.U32(kPlaceholder);
        out.U32(kPlaceholder);
        out.U16(target.animType);
        out.U16(static_cast<uint32_t>(target.channels.size()));
        out.U8(static_cast<uint32_t>(target.chains.size()));
        out.U8(1);
        out.U16(static_cast<uint32_t>(target.tag.size()));
        for (int i = 0; i < 3; ++i) {
            out.U32(kPlaceholder);
        }
    }
    // Counted over all tags together, as the padding comes once after the last of them; the
    // channel names below are handled the same way.
    uint32_t written = 0;
    for (const sPackedTarget& target : targets) {
        out.Text(target.tag);
        written += static_cast<uint32_t>(target.tag.size()) + 1;
    }
    out.Padding(written);

    for (const sPackedTarget& target : targets) {
        for (const sPackedChannel& channel : target.channels) {
            out.U32(kPlaceholder);
            out.U32(kPlaceholder);
            out.U32(channel.hashID);
            out.U32(kPlaceholder);
            out.U32(channel.packedWord);
            out.U32(kPlaceholder);
        }
    }
    written = 0;
    for (const sPackedTarget& target : targets) {
        for (const sPackedChannel& channel : target.channels) {
            out.Text(channel.name);
            written += static_cast<uint32_t>(channel.name.size()) + 1;
        }
    }
    out.Padding(written);
    for (const sPackedTarget& target : targets) {
        for (const sPackedChannel& channel : target.channels) {
            for (const sPackedComponent& component : channel.components) {
                out.U32(component.word);
                out.U32(kPlaceholder);
            }
        }
    }
    // The keys follow without gaps or offsets: the size of each run comes from the key count and
    // key type in its component word.
    for (const sPackedTarget& target : targets) {
        for (const sPackedChannel& channel : target.channels) {
            for (const sPackedComponent& component : channel.components) {
                out.Bytes(component.keys);
            }
        }
    }

    // The strategies are held by the chain objects after adoption, not through class ids in the block.
    std::vector<cKJAutoRefCount<cIIKStrategy>> strategies;
    for (uint32_t t = 0; t < targets.size(); ++t) {
        for (const sPackedChain& chain : targets[t].chains) {
            out.U32(kPlaceholder);
            out.U32(kPlaceholder);
            // The record names its target by index, because the chains of all targets stand in one
            // list; the count that follows tells how many IK target records belong to the chain.
            out.U16(t);
            out.U16(static_cast<uint32_t>(chain.targets.size()));
            HashWithZero(out, chain.hashes[0]);
            HashWithZero(out, chain.hashes[1]);
            out.U32(0);
            for (uint32_t i = 2; i < 10; ++i) {
                HashWithZero(out, chain.hashes[i]);
            }
            out.U32(kPlaceholder);
            // Collected in the order of the chain records, with an entry for each chain even when
            // it has no strategy, so positions in the two lists agree.
            strategies.push_back(chain.strategy);
        }
    }
    for (uint32_t t = 0; t < targets.size(); ++t) {
        for (uint32_t i = 0; i < targets[t].chains.size(); ++i) {
            for (const sPackedIKTarget& target : targets[t].chains[i].targets) {
                out.U32(kPlaceholder);
                out.U32(kPlaceholder);
                // Target and chain index together identify the owner, since these records also
                // form one list for the whole block.
                out.U16(t);
                out.U16(i);
                out.U8(target.type);
                for (uint32_t hash : target.hashes) {
                    HashWithZero(out, hash);
                }
            }
        }
    }

    for (const sPackedEvent& event : events) {
        out.U32(kPlaceholder);
        out.U16(event.ticks);
        out.Put(static_cast<int16_t>(event.type));
        out.U16(static_cast<uint32_t>(event.text.size()));
        out.U32(kPlaceholder);
    }
    // The texts come after all event records and in the same order; their lengths stand in the
    // records.
    for (const sPackedEvent& event : events) {
        out.Text(event.text);
    }

    const uint32_t size = out.Size();
    std::unique_ptr<uint8_t[]> block(new uint8_t[size]);
    std::memcpy(block.get(), out.Bytes().data(), size);
    // Ownership of the bytes passes to AdoptBlock, so `block` must not be used afterwards; the
    // message relies on the size kept separately.
    if (!AdoptBlock(std::move(block), size, kVersion)) {
        if (error != nullptr) {
            error->Sprintf("animation %s does not fit the compact form: %u bytes (max = %u)", name, size,
                           kMaxDataSize);
        }
        return false;
    }
    // Must follow adoption, which provides the chain objects that hold the strategies.
    RetainIKStrategies(strategies);
    // Reported after the block has been adopted, so the object holds the packed data even though
    // the result is false. The test was made per channel, while the message shows the whole
    // resource's duration in frames: 40000 ticks read as 1200.
    if (tooLong) {
        if (error != nullptr) {
            error->Sprintf("animation %s is too long (%d frames) (max = %d)", name,
                           TruncateToInt(30.0f * duration / 1000.0f), kMaxFrames);
        }
        return false;
    }
    return true;
}

} // namespace nVXSceneDBAnim
