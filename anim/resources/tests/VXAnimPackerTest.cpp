#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "anim/resources/VXAnimPacker.h"
#include "anim/resources/VXAnimResourceConst.h"
#include "anim/resources/VXCompactKeys.h"
#include "anim/resources/VXEventChannel.h"
#include "anim/resources/VXEventKey.h"
#include "anim/resources/tests/AnimResourceTestSupport.h"
#include "anim/resources/tests/CompactTestSupport.h"

namespace {

using namespace nVXSceneDBAnim;
using animtest::kBoneOrientation;
using animtest::kBoneTranslation;
using animtest::kMorphWeight;

// The same id ties three places together: TypeInfo reports it, the director creates from it, and
// the round trip test expects it from the strategy that was read back.
constexpr uint32_t kStrategyCLSID = 0x7E57B0A1;

// An IK strategy that solves nothing, persisted under its own class id so a chain record names it.
class cStrategyStandIn final : public cIIKStrategy, public cIVXPersistSerializable2 {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        // The unknown interface is answered through the strategy base, the same path Create uses,
        // so both hand out the same pointer for one object. The cast is needed because the class
        // has two interface bases.
        if (iid == cIVXUnknown::kIID || iid == cIIKStrategy::kIID) {
            *out = static_cast<cIIKStrategy*>(this);
        } else if (iid == cIVXPersistSerializable2::kIID) {
            *out = static_cast<cIVXPersistSerializable2*>(this);
        } else {
            // An unknown id leaves the out pointer untouched and takes no reference, so callers
            // must look at the result before using the pointer.
            return false;
        }
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mCount; }
    // The count is copied to a local before the delete, because mCount is gone once the object has
    // destroyed itself and the return value is still needed.
    uint32_t Release() override {
        const uint32_t count = --mCount;
        if (count == 0) {
            delete this;
        }
        return count;
    }
    bool ComputeIKTranslationSolution(cIActiveAnimIK*, const float*, const float*) override { return false; }
    bool ComputeIKRotationSolution(cIActiveAnimIK*, const float*) override { return false; }
    void SetUberChannelIKTypes(cIActiveAnimIK*) override {}
    // Reading and writing succeed without touching the stream, so the strategy adds no data of its
    // own. The two must stay in step: if WriteTo starts to emit bytes, ReadFrom has to consume the
    // same number.
    bool ReadFrom(cIVXPersistReader*) override { return true; }
    cVXPersistTypeInfo TypeInfo() const override {
        return {cKJAutoRefCount<cIVXString>(new cKJString("cIKStrategyStandIn")), kStrategyCLSID, 1};
    }
    bool WriteTo(cIVXPersistWriter*) const override { return true; }

    // The new object starts with a count of 0 and is returned without a reference. The caller has
    // to take the first one, since only a Release that brings the count back to 0 deletes it.
    static cIVXUnknown* Create() { return static_cast<cIIKStrategy*>(new cStrategyStandIn()); }

private:
    uint32_t mCount = 0;
};

// Maps the strategy's class id to its factory, so that code which knows only the id from a stream
// can create the object.
class cStrategyStandInDirector : public cKJCOMDllDirector {
public:
    cStrategyStandInDirector() { AddCls(kStrategyCLSID, cStrategyStandIn::Create); }
    uint32_t GetDirectorID() override { return 0x7E57A1C5; }
};

// An IK target with fixed names, counted like the runtime's.
class cIKTargetStandIn final : public cIIKTarget {
public:
    bool QueryInterface(uint32_t iid, void** out) override {
        if (iid != cIVXUnknown::kIID && iid != cIIKTarget::kIID) {
            return false;
        }
        *out = static_cast<cIIKTarget*>(this);
        AddRef();
        return true;
    }
    uint32_t AddRef() override { return ++mCount; }
    uint32_t Release() override {
        const uint32_t count = --mCount;
        if (count == 0) {
            delete this;
        }
        return count;
    }
    // The pointer back to the chain is stored without a reference. A counted one would form a
    // cycle with the chain that holds this target, and neither would be deleted.
    void SetIKChain(cIIKChain* chain) override { mChain = chain; }
    // The setters drop their arguments, so a target reports the same names, type and hashes
    // whatever is called on it, and the round trip can compare against fixed values.
    void SetTargetType(tTargetType) override {}
    void SetBoneName(const char*) override {}
    void SetRotationName(const char*) override {}
    void SetRotationName2(const char*) override {}
    void SetTranslationName(const char*) override {}
    void SetContactName(const char*) override {}
    cIIKChain* IKChain() const override { return mChain; }
    tTargetType TargetType() const override { return kOtherObject; }
    const char* BoneName() const override { return "r_hand"; }
    const char* BoneNameMirror() const override { return "l_hand"; }
    const char* RotationName() const override { return "r_hand_rot"; }
    const char* RotationName2() const override { return ""; }
    const char* TranslationName() const override { return "r_hand_pos"; }
    const char* ContactName() const override { return "r_hand_contact"; }
    uint32_t BoneHashID() const override { return nKJSceneDBAnim::ComputeHashID(BoneName()); }
    // A fixed number instead of a hash computed from BoneNameMirror. The round trip test looks for
    // exactly this value, which shows that the packer takes the mirror hash the target reports.
    uint32_t MirrorBoneHashID() const override { return 0x0BADF00D; }
    uint32_t TranslationHashID() const override { return nKJSceneDBAnim::ComputeHashID(TranslationName()); }
    uint32_t RotationHashID() const override { return nKJSceneDBAnim::ComputeHashID(RotationName()); }
    uint32_t RotationHashID2() const override { return 0; }
    uint32_t ContactHashID() const override { return nKJSceneDBAnim::ComputeHashID(ContactName()); }
    bool UsesSharedChannel(uint32_t, uint32_t) const override { return false; }
    bool UsesTranslationSharedChannelWithoutIKTargetBone(uint32_t) const override { return false; }

private:
    uint32_t mCount = 0;
    cIIKChain* mChain = nullptr;
};

// A channel type of eight keyed components, more than a component count field holds.
class cWideChannelType final : public cIChannelType {
public:
    bool QueryInterface(uint32_t, void**) override { return false; }
    // The counts are constants and nothing deletes the object, so it must live in static storage,
    // as the test that uses it does.
    uint32_t AddRef() override { return 1; }
    uint32_t Release() override { return 1; }
    bool ReadFrom(cIVXPersistReader*) override { return false; }
    cVXPersistTypeInfo TypeInfo() const override {
        return {cKJAutoRefCount<cIVXString>(new cKJString("cWideChannelType")), 0x7E57B0A2, 1};
    }
    bool WriteTo(cIVXPersistWriter*) const override { return false; }
    uint32_t NumComponents() override { return 8; }
    uint32_t NumFloats() override { return 8; }
    // Eight components of one 4-byte float each make the 32 bytes, so the three numbers have to
    // change together.
    uint32_t NumBytes() override { return 32; }
    uint32_t NumSourceComponents() override { return 8; }
    cIChannelStrategy* ChannelStrategy() override { return nullptr; }
};

// Shares the set-up and the pack helpers. The helpers are static and keep no state, so each test
// owns its sources and packed resources through counted pointers.
class AnimPacking : public animtest::AnimFixture {
protected:
    void SetUp() override {
        AnimFixture::SetUp();
        animtest::RegisterAnimResourceClasses();
        // SetUp runs before each test, but the director must be added only once. The initializer
        // of a static runs a single time per process, and the director is static as well because
        // its address is handed over and has to stay valid between tests.
        static cStrategyStandInDirector sDirector;
        static const bool sAdded = (KJGetCOMDllDirector()->AddDirector(&sDirector), true);
        (void)sAdded;
    }

    // A resource of `duration` ticks with one target holding `channels`.
    static cKJAutoRefCount<cAnimResource>
    Source(float duration, std::vector<cKJAutoRefCount<cSharedChannelCubicKeys>> channels) {
        cKJAutoRefCount<cAnimResource> source(new cAnimResource());
        source->SetDurationTicks(duration);
        cKJAutoRefCount<cAnimTarget> target = animtest::Target(1, "body");
        // Channels are added in the order given, and the tests rely on that: index 0 in the list
        // is the channel that Packed(resource, 0) returns when nothing was dropped.
        for (auto& channel : channels) {
            target->AddSharedChannel(channel);
        }
        source->AddAnimTarget(target);
        return source;
    }

    static cKJAutoRefCount<cAnimResourceConst> Pack(cIAnimResource* source, bool keep = true,
                                                    bool expected = true) {
        cKJAutoRefCount<cAnimResourceConst> packed = compacttest::NewResource();
        cKJString error;
        // The error text is streamed into the expectation, so an unexpected refusal shows its
        // reason. A mismatch does not stop the test, and the resource is returned either way.
        EXPECT_EQ(packed->Init(source, keep, &error), expected) << error.ToChar();
        return packed;
    }

    // Looks only at the first target, the only one Source creates. The cast gives null when the
    // channel is not of the compact keyed kind, so a caller that is unsure has to check before
    // reading the component word.
    static const cSharedChannelCubicKeysConstBase* Packed(cAnimResourceConst* resource, uint32_t channel) {
        return dynamic_cast<const cSharedChannelCubicKeysConstBase*>(
            resource->AnimTarget(0)->SharedChannel(channel));
    }
};

// The low 16 bits hold the number of keys or baked values, so 65535 is the largest count a word
// can express.
uint32_t Count(uint32_t word) {
    return word & 0xFFFFu;
}
// Bits 16 and 17. The tests expect 0 for baked values, 1 for keys with one slope each and 2 for
// keys whose in and out slopes are kept apart.
uint32_t Kind(uint32_t word) {
    return (word >> 16) & 3u;
}
// Bits 16 to 20, which is the kind in the low two bits and the value format in the three above.
// Format 4 with kind 1 therefore reads as 4 * 4 + 1 = 17.
uint32_t KeyType(uint32_t word) {
    return (word >> 16) & 0x1Fu;
}

// A channel whose component 0 holds keys (ticks, value) with the given tangents.
struct sKeySpec {
    float ticks;
    float value;
    float in = 0.0f;
    float out = 0.0f;
};

// Fills component 0 only, so a rotation channel made here leaves its other components without
// keys. Mind the order of the arguments: the attribute comes before the name here and after it in
// KeyedChannel.
cKJAutoRefCount<cSharedChannelCubicKeys> Keys(cIChannelType* type, uint32_t guid, const char* name,
                                              const std::vector<sKeySpec>& keys) {
    cKJAutoRefCount<cSharedChannelCubicKeys> channel = animtest::KeyedChannel(type, name, guid);
    for (const sKeySpec& key : keys) {
        channel->AddKeyFrame(key.ticks, key.value, key.in, key.out, 0, false);
    }
    return channel;
}

// Flat-tangent keys whose values stay between -0.5 and 1.5. That is well inside the smallest value
// range used here, and no two neighbours are equal, so neither a change of format nor a merge
// disturbs the key counts the tests expect.
std::vector<sKeySpec> Wave(uint32_t count, float step) {
    std::vector<sKeySpec> keys;
    for (uint32_t i = 0; i < count; ++i) {
        keys.push_back({static_cast<float>(i) * step, 0.5f + std::sin(static_cast<float>(i)), 0.0f, 0.0f});
    }
    return keys;
}

// At 33.33 ticks a frame, 1000 ticks make 30 frame steps and 31 samples. Ten keys reach a third of
// that and are baked, nine do not. The flag set by SetNoBakeEnabled overrides the rule, and a
// single key becomes one baked value however long the resource is.
TEST_F(AnimPacking, ComponentsAreBakedFromAThirdOfTheFramesUnlessNoBakeOrASingleKey) {
    struct Case {
        const char* name;
        uint32_t keys;
        bool noBake;
        uint32_t count;
        uint32_t kind;
    };
    const Case cases[] = {
        {"ten keys are baked into 31 frames", 10, false, 31, 0},
        {"nine keys stay keys", 9, false, 9, 1},
        {"no-bake keeps the ten keys", 10, true, 10, 1},
        {"a single key is one baked value", 1, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cSharedChannelCubicKeys> channel =
            Keys(cChannelTypeF1::GetChannelType(), kMorphWeight, "smile", Wave(c.keys, 100.0f));
        if (c.noBake) {
            channel->SetNoBakeEnabled();
        }
        cKJAutoRefCount<cAnimResource> source = Source(1000.0f, {channel});
        cKJAutoRefCount<cAnimResourceConst> packed = Pack(source);
        const cSharedChannelCubicKeysConstBase* compact = Packed(packed, 0);
        ASSERT_NE(compact, nullptr);
        const uint32_t word = compact->ComponentWord(0);
        EXPECT_EQ(Count(word), c.count);
        EXPECT_EQ(Kind(word), c.kind);
        // Bit 21 carries the no-bake setting itself, so it is clear for the nine keys that stayed
        // keys only because they were too few.
        EXPECT_EQ((word >> 21) & 1u, c.noBake ? 1u : 0u);
        if (c.count == 31) {
            // Each baked value is the editable curve at its frame, to the step of <3,12>.
            for (uint32_t f = 0; f < 31; ++f) {
                // The hint starts at 0 for each frame, so every sample is looked up on its own and
                // does not depend on the one before. The bound of 1/8192 is half a step of a
                // format with 12 fraction bits.
                uint32_t hint = 0;
                float expected = 0.0f;
                channel->HermiteCubicInterpolation(static_cast<float>(f) * 33.333332f, &hint, 0, &expected);
                EXPECT_NEAR(compact->KeyFrameData(f, 0), expected, 1.0f / 8192.0f) << f;
            }
        }
    }
}

// The largest magnitude picks the format, and the limits depend on the attribute. A morph weight
// goes from format 3 at 6.0 straight to floats (format 4) at 6.5, while the unlisted attribute
// 0x12345678 passes through format 1 at 20.0. The negative peak shows that the sign does not
// matter.
TEST_F(AnimPacking, TheValueFormatFollowsTheAttributeAndTheLargestMagnitude) {
    struct Case {
        uint32_t guid;
        float peak;
        uint32_t format;
    };
    const Case cases[] = {
        {kBoneTranslation, 31.0f, 4}, {kBoneTranslation, -30.0f, 1}, {kMorphWeight, 6.0f, 3},
        {kMorphWeight, 6.5f, 4},      {0x12345678, 5.0f, 3},         {0x12345678, 20.0f, 1},
        {0x12345678, 40.0f, 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.guid << " " << c.peak);
        // Three keys over 1000 ticks are below the bake threshold, so the peak is still key 1 when
        // it is read back below.
        cKJAutoRefCount<cAnimResource> source =
            Source(1000.0f, {Keys(cChannelTypeF1::GetChannelType(), c.guid, "node",
                                  {{0.0f, 0.0f}, {100.0f, c.peak}, {200.0f, 1.0f}})});
        cKJAutoRefCount<cAnimResourceConst> packed = Pack(source);
        const uint32_t word = Packed(packed, 0)->ComponentWord(0);
        EXPECT_EQ((word >> 18) & 7u, c.format);
        if (c.format == 4) {
            // Format 4 occupies the upper bits of the key type as 16, and the kind adds 0 to 2,
            // which gives the range 16 to 18.
            EXPECT_GE(KeyType(word), 16u);
            EXPECT_LE(KeyType(word), 18u);
        }
        EXPECT_NEAR(Packed(packed, 0)->KeyFrameData(1, 0), c.peak, 1.0f / 1024.0f);
    }
}

// Whole turns of 360 are added or removed until the angles fit. 500, 520 and 540 all lose one turn
// and become 140, 160 and 180, so the motion between keys is unchanged. 300 and 400 fit the keyed
// range as they are, but when baked each is shifted on its own to -60 and 40.
TEST_F(AnimPacking, RotationAnglesAreShiftedByWholeTurnsIntoTheFormatsRange) {
    struct Case {
        const char* name;
        bool isStatic;
        std::vector<sKeySpec> keys;
        std::vector<sKeySpec> stored;
    };
    const Case cases[] = {
        {"baked 300 and 400, key by key", true, {{0, 300}, {100, 400}}, {{0, -60}, {33, 40}}},
        {"keys shifted all at once",
         false,
         {{0, 500}, {100, 520}, {200, 540}},
         {{0, 140}, {100, 160}, {200, 180}}},
        {"keys in range stay", false, {{0, 300}, {100, 400}}, {{0, 300}, {100, 400}}},
        {"keys too far apart get jump keys",
         false,
         {{0, 0}, {100, 400}, {200, 800}, {300, 1200}},
         {{0, 0}, {100, 400}, {100, -320}, {200, 80}, {200, -280}, {300, 120}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cSharedChannelCubicKeys> channel =
            Keys(cChannelTypeQ::GetChannelType(), kBoneOrientation, "spine", c.keys);
        // Static data is baked whatever the key count, one frame per key. The key at tick 100 thus
        // becomes frame 1, whose time is 33.33 cut to 33.
        channel->SetIsDataStatic(c.isStatic);
        cKJAutoRefCount<cAnimResource> source = Source(1000.0f, {channel});
        cKJAutoRefCount<cAnimResourceConst> packed = Pack(source);
        const cSharedChannelCubicKeysConstBase* compact = Packed(packed, 0);
        // Angles from 0 to 1200 are too wide for a single shift. The packer puts two keys on one
        // tick: at 100 the value jumps from 400 to -320, two turns lower, and at 200 from 80 to
        // -280, one turn more. 1200 less three turns then ends at 120, so four keys become six.
        ASSERT_EQ(compact->NumKeyFrames(0), c.stored.size());
        EXPECT_EQ(Kind(compact->ComponentWord(0)), c.isStatic ? 0u : 1u);
        for (uint32_t i = 0; i < c.stored.size(); ++i) {
            EXPECT_EQ(compact->KeyFrameTicks(i, 0), c.stored[i].ticks) << i;
            EXPECT_EQ(compact->KeyFrameData(i, 0), c.stored[i].value) << i;
        }
    }
}

// The edges of both ranges belong to them; the smallest step past an edge does not.
TEST(AnimPackingValueRange, AnglesAreClassedAgainstTheRangesOfBothRotationFormats) {
    struct Case {
        float value;
        uint32_t baked; // getValueRange8_7
        uint32_t keyed; // getValueRange9_7
    };
    const Case cases[] = {
        {0.0f, 2, 2},    {-0.0f, 2, 2},
        {0.001f, 3, 3},  {-0.001f, 1, 1},
        {255.0f, 3, 3},  {std::nextafter(255.0f, 300.0f), 4, 3},
        {-254.0f, 1, 1}, {std::nextafter(-254.0f, -300.0f), 0, 1},
        {511.0f, 4, 3},  {std::nextafter(511.0f, 600.0f), 4, 4},
        {-510.0f, 0, 1}, {std::nextafter(-510.0f, -600.0f), 0, 0},
        {1e30f, 4, 4},   {-1e30f, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(getValueRange8_7(c.value), c.baked);
        EXPECT_EQ(getValueRange9_7(c.value), c.keyed);
    }
}

// Slopes are compared as stored codes, so a difference too small to change the code does not
// count. Only an inner key has curve on both sides, so a mismatch at the first or last key leaves
// the component at kind 1.
TEST_F(AnimPacking, SlopesThatDifferAfterEncodingAtAnInnerKeyMakeTheComponentDiscontinuous) {
    struct Case {
        const char* name;
        uint32_t key;
        float in;
        float out;
        uint32_t kind;
    };
    const Case cases[] = {
        {"1.0 and 1.001 share a code", 1, 1.0f, 1.001f, 1},
        {"1.0 and 1.01 at an inner key", 1, 1.0f, 1.01f, 2},
        {"1.0 and 1.01 at the first key", 0, 1.0f, 1.01f, 1},
        {"1.0 and 1.01 at the last key", 2, 1.0f, 1.01f, 1},
    };
    // These two checks pin the premise of the first case: 1.0 and 1.001 encode alike. If the
    // encoding got finer, they would fail first and explain the failing case below.
    EXPECT_EQ(nCompactKeys::SlopeCode(1.0f), 0x5A00u);
    EXPECT_EQ(nCompactKeys::SlopeCode(1.001f), 0x5A00u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Keys 100 ticks apart from tick 100, so each slope is its tangent over 100 (the first key's in
        // slope over its own ticks, the last key's out slope kept).
        std::vector<sKeySpec> keys = {{100, 0, 50, 50}, {200, 1, 50, 50}, {300, 2, 50, 50}};
        // The 50s are placeholders: these lines set the key under test and the loop sets the rest.
        // For key 1 an in tangent of 1.0 * 100 over the 200 - 100 ticks before it gives slope 1.0.
        // The last key has no next key to divide by, so its out slope is written directly.
        keys[c.key].in = c.in * 100.0f;
        keys[c.key].out = c.key == 2 ? c.out : c.out * 100.0f;
        for (sKeySpec& key : keys) {
            if (&key != &keys[c.key]) {
                // The remaining keys get slope 1.0 on both sides, so only the key under test can
                // make the component discontinuous.
                key.in = 100.0f;
                key.out = key.ticks == 300 ? 1.0f : 100.0f;
            }
        }
        cKJAutoRefCount<cAnimResource> source =
            Source(1000.0f, {Keys(cChannelTypeF1::GetChannelType(), kMorphWeight, "smile", keys)});
        cKJAutoRefCount<cAnimResourceConst> packed = Pack(source);
        EXPECT_EQ(Kind(Packed(packed, 0)->ComponentWord(0)), c.kind);
    }
}

// Ticks 100.2 and 100.7 both cut to 100 and hold the value 1.0, so four keys become three. The in
// slope is 1.002 / 100.2 = 0.01 and the out slope 1.986 / 99.3 = 0.02, with a mean of 0.015.
// Before merging, each key of the pair has equal slopes on its two sides, and the component is
// expected to stay kind 1.
TEST_F(AnimPacking, NeighbouringKeysOnOneTickWithEqualDataMerge) {
    // Slopes 0.01 up to the pair, 0.02 after it: the merged key keeps the first's in slope and the
    // second's out slope, so its one stored slope is their mean.
    cKJAutoRefCount<cAnimResource> source =
        Source(1000.0f, {Keys(cChannelTypeF1::GetChannelType(), kMorphWeight, "smile",
                              {{0.0f, 0.0f, 0.0f, 1.002f},
                               {100.2f, 1.0f, 1.002f, 0.005f},
                               {100.7f, 1.0f, 0.01f, 1.986f},
                               {200.0f, 3.0f, 1.986f, 0.0f}})});
    cKJAutoRefCount<cAnimResourceConst> packed = Pack(source);
    const cSharedChannelCubicKeysConstBase* compact = Packed(packed, 0);
    ASSERT_EQ(compact->NumKeyFrames(0), 3u);
    EXPECT_EQ(Kind(compact->ComponentWord(0)), 1u);
    EXPECT_EQ(compact->KeyFrameTicks(1, 0), 100.0f);
    // The stored slope times the 100 ticks to the previous key.
    EXPECT_NEAR(compact->KeyFrameInTangent(1, 0), 0.015f * 100.0f, 0.01f);
    EXPECT_EQ(compact->KeyFrameTicks(2, 0), 200.0f);
}

// It takes both the name and the attribute to drop a channel: the rotation of "r_toe" goes, while
// the morph weight of the same name and the rotation of "spine" stay. Later channels move down, so
// "spine" is at index 2 when all are kept and at index 1 otherwise.
TEST_F(AnimPacking, LevelOfDetailChannelsAreDroppedUnlessKept) {
    for (bool keep : {false, true}) {
        SCOPED_TRACE(keep);
        cKJAutoRefCount<cAnimResource> source = Source(
            1000.0f, {Keys(cChannelTypeQ::GetChannelType(), kBoneOrientation, "r_toe", Wave(3, 100.0f)),
                      Keys(cChannelTypeF1::GetChannelType(), kMorphWeight, "r_toe", Wave(3, 100.0f)),
                      Keys(cChannelTypeQ::GetChannelType(), kBoneOrientation, "spine", Wave(3, 100.0f))});
        cKJAutoRefCount<cAnimResourceConst> packed = Pack(source, keep);
        const cIAnimTarget* target = packed->AnimTarget(0);
        ASSERT_EQ(target->NumSharedChannels(), keep ? 3u : 2u);
        EXPECT_EQ(target->SharedChannel(0)->AttributeGUID(), keep ? kBoneOrientation : kMorphWeight);
        EXPECT_STREQ(target->SharedChannel(keep ? 2 : 1)->Name(), "spine");
    }
}

// Ticks are kept in 15 bits, so the limit is 32767 ticks, or 983 whole frames of 33.33 ticks;
// 40000 ticks are 1200 frames. Unlike the refusals in the next test, a false result here still
// leaves a filled resource behind.
TEST_F(AnimPacking, AChannelBeyond32767TicksIsPackedCutAndReported) {
    cKJAutoRefCount<cAnimResource> source = Source(
        40000.0f, {Keys(cChannelTypeF1::GetChannelType(), kMorphWeight, "smile", {{0, 1}, {40000.0f, 2}})});
    cKJAutoRefCount<cAnimResourceConst> packed = compacttest::NewResource();
    cKJString error;
    EXPECT_FALSE(packed->Init(source, true, &error));
    EXPECT_STREQ(
        error.ToChar(),
        (std::string("animation ") + source->Name() + " is too long (1200 frames) (max = 983)").c_str());
    ASSERT_EQ(packed->NumAnimTargets(), 1u);
    // Only the low 15 bits survive, so the duration wraps instead of being clamped: 40000 - 32768
    // = 7232.
    EXPECT_EQ(packed->AnimTarget(0)->SharedChannel(0)->DurationTicks(), static_cast<float>(40000 & 0x7FFF));
}

// Each case changes an otherwise valid source so that one count or length no longer fits its
// field. The message has to name that field and its maximum, and the resource must end up with no
// targets and a persist size of 0, not half filled.
TEST_F(AnimPacking, ASourceBeyondAFieldOfTheCompactFormIsRefusedAndLeavesTheResourceEmpty) {
    struct Case {
        const char* name;
        std::function<void(cAnimResource*)> make;
        const char* reason;
    };
    // One more than 8 bits can count, and below it one more than 16 bits can. The skeleton tag and
    // the resource string are refused at the shorter length, the target tag and the event string
    // at the longer one.
    const std::string longShort(256, 'a');
    const std::string longLong(65536, 'b');
    const Case cases[] = {
        {"skeleton tag", [&](cAnimResource* r) { r->SetSkeletonTag(longShort.c_str()); }, "skeleton tag"},
        {"string", [&](cAnimResource* r) { r->SetString(longShort.c_str()); }, "resource string"},
        {"target tag", [&](cAnimResource* r) { r->AnimTarget(0)->SetTargetTag(longLong.c_str()); },
         "target tag"},
        {"event string",
         [&](cAnimResource* r) {
             cKJAutoRefCount<cEventChannel> events(new cEventChannel());
             cKJAutoRefCount<cEventKey> key(new cEventKey());
             key->SetString(longLong.c_str());
             events->AddEventKey(key);
             r->SetEventChannel(events);
         },
         "event key string"},
        {"IK chains",
         [&](cAnimResource* r) {
             for (int i = 0; i < 256; ++i) {
                 r->AnimTarget(0)->AddIKChain(animtest::Chain("arm"));
             }
         },
         "IK chains"},
        {"channels of a target",
         [&](cAnimResource* r) {
             for (int i = 0; i < 65536; ++i) {
                 r->AnimTarget(0)->AddSharedChannel(
                     animtest::KeyedChannel(cChannelTypeF1::GetChannelType(), "c", kMorphWeight));
             }
         },
         "channels"},
        {"components of a channel",
         [&](cAnimResource* r) {
             // Static, because the channel keeps using the type after this lambda has returned and
             // the type's reference counts do not manage its lifetime.
             static cWideChannelType sWide;
             r->AnimTarget(0)->AddSharedChannel(animtest::KeyedChannel(&sWide, "wide", kMorphWeight));
         },
         "components"},
        {"keys of a list",
         [&](cAnimResource* r) {
             cKJAutoRefCount<cSharedChannelCubicKeys> channel =
                 Keys(cChannelTypeF1::GetChannelType(), kMorphWeight, "smile", Wave(65536, 1.0f));
             // Without this the 65536 keys would pass the bake threshold and shrink to 31 samples
             // over 1000 ticks, and the key count would never overflow its 16 bits.
             channel->SetNoBakeEnabled();
             r->AnimTarget(0)->AddSharedChannel(channel);
         },
         "keys"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cKJAutoRefCount<cAnimResource> source =
            Source(1000.0f, {Keys(cChannelTypeF1::GetChannelType(), kMorphWeight, "smile", Wave(3, 100.0f))});
        c.make(source);
        // Packed once before: the refused pack lets go of it.
        cKJAutoRefCount<cAnimResourceConst> packed = Pack(
            Source(1000.0f, {Keys(cChannelTypeF1::GetChannelType(), kMorphWeight, "x", Wave(3, 100.0f))}));
        ASSERT_EQ(packed->NumAnimTargets(), 1u);
        cKJString error;
        // The resource already holds a packed animation, so this also covers a second Init on the
        // same object: the old target must be gone afterwards, not left in place next to an error.
        EXPECT_FALSE(packed->Init(source, true, &error));
        EXPECT_NE(std::string(error.ToChar()).find(c.reason), std::string::npos) << error.ToChar();
        EXPECT_NE(std::string(error.ToChar()).find("max = "), std::string::npos) << error.ToChar();
        EXPECT_EQ(packed->NumAnimTargets(), 0u);
        EXPECT_EQ(packed->CalculatePersistSize(), 0u);
    }
}

// The duration decides how many frames are sampled, so negative, NaN and infinite values must not
// reach that count. Packing still succeeds, and the channel that has no type comes through with
// zero components instead of being dropped.
TEST_F(AnimPacking, OddDurationsAndChannelsWithoutATypeDoNotStopThePacking) {
    for (float duration : {-5.0f, NAN, INFINITY}) {
        SCOPED_TRACE(duration);
        cKJAutoRefCount<cAnimResource> source = Source(duration, {});
        // A uniform-frame channel without frames becomes a keyed channel without a type.
        cKJAutoRefCount<cSharedChannelUniformFrames> empty(new cSharedChannelUniformFrames());
        empty->Init(cChannelTypeF1::GetChannelType(), kMorphWeight);
        empty->SetName("empty");
        source->AnimTarget(0)->AddSharedChannel(empty);
        source->AnimTarget(0)->AddSharedChannel(
            Keys(cChannelTypeF1::GetChannelType(), kMorphWeight, "smile", Wave(10, 100.0f)));
        cKJAutoRefCount<cAnimResourceConst> packed = Pack(source);
        ASSERT_EQ(packed->AnimTarget(0)->NumSharedChannels(), 2u);
        // With zero components there is no component word to read, so this channel is checked by
        // its component count alone.
        EXPECT_EQ(Packed(packed, 0)->NumComponents(), 0u);
        // Without a positive duration nothing is sampled.
        EXPECT_EQ(Count(Packed(packed, 1)->ComponentWord(0)), 10u);
        EXPECT_EQ(Kind(Packed(packed, 1)->ComponentWord(0)), 1u);
    }
}

// The editable resource of a two-second character: 60 bones of rotations and translations, a morph
// target, a uniform-frame channel, five event keys and two IK chains.
cKJAutoRefCount<cAnimResource> Character() {
    cKJAutoRefCount<cAnimResource> source(new cAnimResource());
    source->SetDurationTicks(2000.0f);
    source->SetSkeletonTag("adult");
    source->SetString("loop=yes");
    source->SetPriority(4);
    source->SetLocoType(2);
    source->SetHeadingOffset(0.5f);
    source->SetFullBodySkeletal(true);
    cKJAutoRefCount<cAnimTarget> body = animtest::Target(1, "body");
    for (int b = 0; b < 60; ++b) {
        const std::string bone = "bone" + std::to_string(b);
        cKJAutoRefCount<cSharedChannelCubicKeys> rotation =
            animtest::KeyedChannel(cChannelTypeQ::GetChannelType(), bone.c_str(), kBoneOrientation);
        cKJAutoRefCount<cSharedChannelCubicKeys> translation =
            animtest::KeyedChannel(cChannelTypeXYZ::GetChannelType(), bone.c_str(), kBoneTranslation);
        for (uint32_t c = 0; c < 3; ++c) {
            // Eleven keys over the 60 frame steps of 2000 ticks are below a third, so these
            // channels stay keys and their slopes are tested as well.
            for (int k = 0; k <= 10; ++k) {
                const float ticks = static_cast<float>(k) * 200.0f;
                const float phase = static_cast<float>(b + 3 * static_cast<int>(c) + k);
                // The phase mixes bone, component and key, so a channel or component stored in the
                // wrong place would show up as a wrong value. Angles stay within 150 either way,
                // which needs no shift by whole turns.
                const float angle = 150.0f * std::sin(phase * 0.7f);
                const float slope = 0.05f * std::cos(phase);
                // A tangent is the slope per tick times the 200 ticks between keys. In and out are
                // equal, so no component becomes discontinuous.
                rotation->AddKeyFrame(ticks, angle, slope * 200.0f, slope * 200.0f, c, false);
                // One bone moves beyond the fixed-point range and is stored as floats with flat keys.
                const float offset = b == 7 ? 40.0f + std::sin(phase) : 10.0f * std::sin(phase * 0.3f);
                const float tangent = b == 7 ? 0.0f : 0.002f * std::cos(phase) * 200.0f;
                translation->AddKeyFrame(ticks, offset, tangent, tangent, c, false);
            }
        }
        body->AddSharedChannel(rotation);
        body->AddSharedChannel(translation);
    }
    cKJAutoRefCount<cSharedChannelUniformFrames> frames(new cSharedChannelUniformFrames());
    frames->Init(cChannelTypeF1::GetChannelType(), 0x6B312A30);
    frames->SetName("blend");
    // 61 values, one for each frame from tick 0 to 2000, rising from 0 to 3.0 in steps of 0.05.
    // The even ramp is what lets the comparison later allow for one tick of difference.
    for (int f = 0; f <= 60; ++f) {
        frames->AddFrame(animtest::Value(cChannelTypeF1::GetChannelType(), {0.05f * static_cast<float>(f)}));
    }
    body->AddSharedChannel(frames);
    for (const char* name : {"l_arm", "r_arm"}) {
        cKJAutoRefCount<animtest::cIKChainStandIn> chain = animtest::Chain(name);
        chain->SetIKWeightName(name);
        // The strategy starts with no references, so it goes straight into a counted pointer that
        // holds it while the chain takes it over. The target below is handled the same way.
        chain->SetIKStrategy(cKJAutoRefCount<cIIKStrategy>(new cStrategyStandIn()));
        chain->AddIKTarget(cKJAutoRefCount<cIIKTarget>(new cIKTargetStandIn()));
        body->AddIKChain(chain);
    }
    source->AddAnimTarget(body);

    cKJAutoRefCount<cAnimTarget> face = animtest::Target(7, "face");
    cKJAutoRefCount<cSharedChannelCubicKeys> smile =
        animtest::KeyedChannel(cChannelTypeF1::GetChannelType(), "smile", kMorphWeight);
    for (int k = 0; k <= 4; ++k) {
        smile->AddKeyFrame(static_cast<float>(k) * 500.0f, 0.25f * static_cast<float>(k), 0.1f, 0.1f, 0,
                           false);
    }
    face->AddSharedChannel(smile);
    source->AddAnimTarget(face);

    cKJAutoRefCount<cEventChannel> events(new cEventChannel());
    for (int e = 0; e < 5; ++e) {
        cKJAutoRefCount<cEventKey> key(new cEventKey());
        // The half tick is there on purpose: events keep whole ticks only, so 400.5 must come back
        // as 400.
        key->SetTicks(static_cast<float>(e) * 400.0f + 0.5f);
        key->SetType(static_cast<uint32_t>(e + 1));
        key->SetString(e % 2 == 0 ? "sound=step" : "");
        events->AddEventKey(key);
    }
    source->SetEventChannel(events);
    return source;
}

// The step of a component's value format, for keys.
float Step(uint32_t word) {
    switch ((word >> 18) & 7u) {
    case 0:
        return 1.0f / 128.0f;
    case 1:
        return 1.0f / 2048.0f;
    case 3:
        return 1.0f / 8192.0f;
    // Format 4 stores floats and has no fixed step. The 0 tells Tolerance to use a relative bound
    // instead.
    default:
        return 0.0f;
    }
}

// The tolerance of a value: the format's step, or the rounding of float arithmetic done in another order.
float Tolerance(uint32_t word, float value) {
    const float step = Step(word);
    // The factor is the float epsilon, so a float component may be off by four of them relative to
    // its value: about 0.000019 at 40. A wanted value of 0 would demand an exact match, which bone
    // 7 avoids by staying between 39 and 41.
    return step != 0.0f ? step : std::fabs(value) * 4.0f * 1.1920929e-07f;
}

// Most checks run on the copy read from the bytes, not on the packed original, so an error in
// packing, writing or reading shows here. The editable resource is the reference throughout.
TEST_F(AnimPacking, APackedCharacterWrittenAndReadBackPlaysAsTheEditableOne) {
    cKJAutoRefCount<cAnimResource> source = Character();
    cKJAutoRefCount<cAnimResourceConst> packed = Pack(source);
    const std::vector<uint8_t> written = compacttest::Written(packed);
    cKJAutoRefCount<cAnimResourceConst> back = compacttest::NewResource();
    ASSERT_TRUE(compacttest::Read(back, written));
    EXPECT_EQ(back->CalculatePersistSize(), packed->CalculatePersistSize());
    // Writing the copy again has to give the same bytes, which also covers stored data that no
    // accessor below looks at.
    EXPECT_EQ(compacttest::Written(back), written);

    EXPECT_STREQ(back->SkeletonTag(), "adult");
    EXPECT_STREQ(back->String(), "loop=yes");
    EXPECT_EQ(back->DurationTicks(), 2000.0f);
    EXPECT_EQ(back->Priority(), 4u);
    EXPECT_EQ(back->LocoType(), 2u);
    EXPECT_EQ(back->HeadingOffset(), 0.5f);
    EXPECT_TRUE(back->IsFullBodySkeletal());
    EXPECT_FALSE(back->IsNewIKSkeleton());

    ASSERT_EQ(back->NumAnimTargets(), 2u);
    const cIEventChannel* events = back->EventChannel();
    ASSERT_EQ(events->NumEventKeys(), 5u);
    for (uint32_t e = 0; e < 5; ++e) {
        const cIEventKey* expected = source->EventChannel()->EventKey(e);
        // The expected time is cut toward zero, as the packer does. Rounding would turn 0.5 into 1
        // and fail at the first event.
        EXPECT_EQ(events->EventKey(e)->Ticks(), std::trunc(expected->Ticks()));
        EXPECT_EQ(events->EventKey(e)->Type(), expected->Type());
        EXPECT_STREQ(events->EventKey(e)->String(), expected->String());
    }

    for (uint32_t t = 0; t < 2; ++t) {
        const cIAnimTarget* from =
            static_cast<const cAnimResource*>(static_cast<cAnimResource*>(source))->AnimTarget(t);
        const cIAnimTarget* to = back->AnimTarget(t);
        SCOPED_TRACE(from->TargetTag());
        EXPECT_STREQ(to->TargetTag(), from->TargetTag());
        EXPECT_EQ(to->AnimType(), from->AnimType());
        ASSERT_EQ(to->NumIKChains(), from->NumIKChains());
        for (uint32_t i = 0; i < from->NumIKChains(); ++i) {
            EXPECT_EQ(to->IKChain(i)->NameHashID(), from->IKChain(i)->NameHashID());
            EXPECT_EQ(to->IKChain(i)->IKWeightHashID(), from->IKChain(i)->IKWeightHashID());
            ASSERT_NE(to->IKChain(i)->IKStrategy(), nullptr);
            // Packing shares the strategy object with the source, so the pointers are equal.
            // Reading creates a new object through the registered director, so the copy can only
            // be checked by its class id.
            EXPECT_EQ(packed->AnimTarget(t)->IKChain(i)->IKStrategy(), from->IKChain(i)->IKStrategy());
            cKJAutoRefCount<cIVXPersistSerializable2> persisted;
            ASSERT_TRUE(to->IKChain(i)->IKStrategy()->QueryInterface(cIVXPersistSerializable2::kIID,
                                                                     persisted.AsPPVoidParam()));
            EXPECT_EQ(persisted->TypeInfo().typeId, kStrategyCLSID);
            ASSERT_EQ(to->IKChain(i)->NumIKTargets(), 1u);
            const cIIKTarget* ik = to->IKChain(i)->IKTarget(0);
            const cIIKTarget* authored = from->IKChain(i)->IKTarget(0);
            EXPECT_EQ(ik->TargetType(), authored->TargetType());
            EXPECT_EQ(ik->BoneHashID(), authored->BoneHashID());
            EXPECT_EQ(ik->MirrorBoneHashID(), 0x0BADF00Du);
            EXPECT_EQ(ik->RotationHashID(), authored->RotationHashID());
            EXPECT_EQ(ik->RotationHashID2(), 0u);
            EXPECT_EQ(ik->TranslationHashID(), authored->TranslationHashID());
            EXPECT_EQ(ik->ContactHashID(), authored->ContactHashID());
        }
        ASSERT_EQ(to->NumSharedChannels(), from->NumSharedChannels());
        for (uint32_t c = 0; c < from->NumSharedChannels(); ++c) {
            const cISharedChannel* editable = from->SharedChannel(c);
            const auto* compact = dynamic_cast<const cSharedChannelCubicKeysConstBase*>(to->SharedChannel(c));
            ASSERT_NE(compact, nullptr);
            SCOPED_TRACE(editable->Name());
            EXPECT_STREQ(compact->Name(), editable->Name());
            EXPECT_EQ(compact->HashID(), editable->HashID());
            EXPECT_EQ(compact->AttributeGUID(), editable->AttributeGUID());
            EXPECT_EQ(compact->ChannelType(), editable->ChannelType());
            cKJAutoRefCount<cIChannelData> expected = compacttest::Value(editable->ChannelType());
            cKJAutoRefCount<cIChannelData> actual = compacttest::Value(editable->ChannelType());
            // Null marks the uniform-frame channel, the only one that is not keyed in its editable
            // form. It has no curve to evaluate at any tick, so it takes the sampling branch
            // below.
            const cISharedChannelCubicKeys* keys = dynamic_cast<const cISharedChannelCubicKeys*>(editable);
            for (uint32_t f = 0; f < 61; ++f) {
                // The whole tick a baked frame is stored at. Frame 1 gives 33.5 and is cut to 33,
                // frame 3 gives about 100.17 and is cut to 100. The added sixth of a tick keeps a
                // product that rounds slightly low from falling to the tick before.
                const float ticks = std::trunc(static_cast<float>(f) * 33.333332f + 0.16666667f);
                if (keys == nullptr) {
                    // The uniform-frame channel, baked: each frame holds the value sampled at its time.
                    uint32_t hints[8] = {};
                    ASSERT_TRUE(editable->ChannelData(static_cast<float>(f) * 33.333332f, hints, expected));
                    // Each curve needs its own hints, since a hint belongs to the key list it was
                    // used with and the baked list has other keys than the editable one.
                    uint32_t more[8] = {};
                    ASSERT_TRUE(compact->ChannelData(ticks, more, actual));
                    // The converted keys lie on whole ticks, up to one tick of the ramp before the frame.
                    const float tick = 0.05f / 33.333332f;
                    EXPECT_NEAR(actual->Data(0), expected->Data(0), Step(compact->ComponentWord(0)) + tick)
                        << ticks;
                    continue;
                }
                for (uint32_t s = 0; s < compact->NumComponents(); ++s) {
                    uint32_t hint = 0;
                    uint32_t other = 0;
                    float want = 0.0f;
                    float got = 0.0f;
                    // Both curves are evaluated at the same whole tick, so the difference comes
                    // only from how values and slopes are stored, not from the time of the sample.
                    keys->HermiteCubicInterpolation(ticks, &hint, s, &want);
                    compact->HermiteCubicInterpolation(ticks, &other, s, &got);
                    // Half a step for the stored value, as much again for the 10-bit slopes between keys.
                    EXPECT_NEAR(got, want, Tolerance(compact->ComponentWord(s), want))
                        << ticks << " component " << s;
                }
            }
        }
    }
}

} // namespace
