/*
 * Checks four read-only forms of packed cubic keys against bytes built by hand. A channel test
 * typically fills a record, describes a component's keys in a packed word, binds both to a proxy,
 * and then reads ticks, values, tangents, search results or channel data back from it. Bind has to
 * come before those queries, and the vectors holding the bytes stay alive while the proxy is used.
 * The first form is also run against an editable channel with the same keys. The closing tests
 * call the slope, fixed-point and tick encoders directly, without a channel.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXCompactKeys.h"
#include "anim/resources/VXSharedChannelCubicKeysConst.h"
#include "anim/resources/tests/AnimResourceTestSupport.h"
#include "anim/resources/tests/CompactTestSupport.h"

namespace {

using namespace nVXSceneDBAnim;
using compacttest::Bytes;
namespace keys = nVXSceneDBAnim::nCompactKeys;

class CompactChannels : public animtest::AnimFixture {
protected:
    // The base fixture is set up first, then the resource classes are registered, and the channel
    // types are fetched last. The tests keep them as plain pointers and do not release them.
    void SetUp() override {
        AnimFixture::SetUp();
        animtest::RegisterAnimResourceClasses();
        mF1 = cChannelTypeF1::GetChannelType();
        mF3 = cChannelTypeF3::GetChannelType();
    }

    // A 60-byte record of `components` components, with the IK chain name length given.
    static std::vector<uint8_t> Record60(uint8_t components, uint16_t ikNameLength = 0) {
        std::vector<uint8_t> record(60, 0);
        // Fields left at zero are ones the tests do not set here. The name length agrees with the
        // chain name given to Bind: 1 goes with "C", 0 with an empty name.
        nKJByteOrder::StoreLittleEndian(ikNameLength, record.data() + 16);
        record[52] = components;
        return record;
    }

    // A 24-byte record: channel type index, attribute index, IK chain index and component count.
    static std::vector<uint8_t> Record24(uint32_t typeIndex, uint32_t attributeIndex, uint32_t ikIndex,
                                         uint32_t components) {
        std::vector<uint8_t> record(24, 0);
        // The fields sit side by side in one word: 100 in the low bits, which DurationTicks reads
        // back, then 5 bits of attribute, 3 of channel type, 4 of chain and 3 of component count.
        // Arguments are not masked, so a value too wide for its field would change its neighbour;
        // 15 is the largest chain index that fits.
        nKJByteOrder::StoreLittleEndian(100u | attributeIndex << 17 | typeIndex << 22 | ikIndex << 25 |
                                            components << 29,
                                        record.data() + 16);
        return record;
    }

    cIChannelType* mF1 = nullptr;
    cIChannelType* mF3 = nullptr;
};

// First-form keys of (ticks, value, in, out).
std::vector<uint8_t> FloatKeys(std::initializer_list<std::array<float, 4>> list) {
    // A key takes 16 bytes, and the list order is kept without sorting. Callers therefore give
    // ascending ticks, and two keys with the same tick in a row form a jump.
    Bytes out;
    for (const auto& key : list) {
        for (float f : key) {
            out.F32(f);
        }
    }
    return out.b;
}

// Second- and third-form keys: ticks-and-data unit of a code, then the 16-bit units given.
void PackedKey(Bytes& out, uint32_t ticks, int32_t code, std::initializer_list<uint16_t> units = {}) {
    // Ticks take the low 15 bits and the code the upper 17. The cast to unsigned lets a negative
    // code keep its sign in the top bit: code -1 becomes 0xFFFF8000 and reads back as -1.
    out.U32((ticks & 0x7FFFu) | static_cast<uint32_t>(code) << 15);
    for (uint16_t unit : units) {
        out.U16(unit);
    }
}

// Keys 1 and 2 share tick 100 with values 1 and 2, so the answer at that tick depends on the hint.
// Searching forward from 0 moves on to key 2 and gives 2. Searching back from 3 stops in the
// interval that ends there, index 0, and gives 1. A hint past the last key, such as 10, is
// accepted.
TEST_F(CompactChannels, FirstFormSearchesEvaluatesAndClampsAroundAJump) {
    const std::vector<uint8_t> keyBytes =
        FloatKeys({{0, 0, 0, 0.5f}, {100, 1, 0.25f, 0}, {100, 2, 0, 0.75f}, {200, 3, 1.5f, 0}});
    const sCompactComponent component{4, keyBytes.data()};
    std::vector<uint8_t> record = Record60(1);
    cSharedChannelCubicKeysConstProxy channel;
    channel.Bind(record.data(), nullptr, mF1, "x", "x", "", &component);

    EXPECT_EQ(channel.IndexOfKeyFrame(100.0f, 0, 0), 2);
    EXPECT_EQ(channel.IndexOfKeyFrame(100.0f, 3, 0), 0);
    EXPECT_EQ(channel.IndexOfKeyFrame(150.0f, 10, 0), 2);

    struct Case {
        float ticks;
        uint32_t hint;
        float value;
        uint32_t hintAfter;
        bool inside;
    };
    // The result is false outside the keyed span, and the last key's own tick already counts as
    // outside: 200 gives 3.0, false and hint 3. Before the first key the value is key 0's and the
    // hint goes back from 2 to 0.
    for (const Case& c :
         {Case{100, 0, 2.0f, 2, true}, Case{100, 3, 1.0f, 0, true}, Case{-5, 2, 0.0f, 0, false},
          Case{300, 0, 3.0f, 3, false}, Case{200, 10, 3.0f, 3, false}}) {
        SCOPED_TRACE(c.ticks);
        uint32_t hint = c.hint;
        float value = -1.0f;
        EXPECT_EQ(channel.HermiteCubicInterpolation(c.ticks, &hint, 0, &value), c.inside);
        EXPECT_NEAR(value, c.value, 1e-6f);
        EXPECT_EQ(hint, c.hintAfter);
    }
    uint32_t hint = 0;
    float value = 0.0f;
    float slope = 0.0f;
    // Outside the span the slope is the end key's tangent that faces the other keys: key 0's out
    // tangent, 0.5, before the start, and key 3's in tangent, 1.5, after the end.
    EXPECT_FALSE(channel.HermiteCubicInterpolation(-5.0f, &hint, 0, &value, &slope));
    EXPECT_EQ(slope, 0.5f);
    EXPECT_FALSE(channel.HermiteCubicInterpolation(500.0f, &hint, 0, &value, &slope));
    EXPECT_EQ(slope, 1.5f);

    // Through the strategy, as the runtime evaluates it.
    cKJAutoRefCount<cIChannelData> out = compacttest::Value(mF1);
    uint32_t hints[1] = {0};
    // Tick 300 lies past the last key, where the interpolation itself returns false, yet
    // ChannelData succeeds: a clamped value is still a valid result.
    ASSERT_TRUE(channel.ChannelData(300.0f, hints, out));
    EXPECT_EQ(out->Data(0), 3.0f);

    // Nothing to edit, nothing counted.
    channel.SetKeyFrameData(9.0f, 0, 0);
    EXPECT_EQ(channel.KeyFrameData(0, 0), 0.0f);
    // The proxy is a local object, so counting must not end its life. Both calls answer 1, and a
    // Release without a matching AddRef would not bring it to zero.
    EXPECT_EQ(channel.AddRef(), 1u);
    EXPECT_EQ(channel.Release(), 1u);
    EXPECT_EQ(channel.Capacity(0), 0u);
    EXPECT_FALSE(channel.ComputeIsDataStatic());
}

// The rotation strategy samples two frames around the current tick; every form must give the editable
// channel's samples for the same keys, jumps included.
TEST_F(CompactChannels, FirstFormSamplesTwoTicksAsTheEditableChannel) {
    // The list mixes uneven intervals, nonzero tangents and a jump from 1 to 4 at tick 100, so
    // that an error in scaling a tangent or in choosing a side shows up as a difference.
    const std::array<float, 4> keyList[] = {{0, 0, 0, 3},   {50, 2, 1, -1}, {100, 1, 0, 0},
                                            {100, 4, 0, 2}, {160, 5, 1, 0}, {200, 3, -2, 0}};
    Bytes bytes;
    cKJAutoRefCount<cSharedChannelCubicKeys> editable =
        animtest::KeyedChannel(mF1, "x", animtest::kMorphWeight);
    for (const auto& key : keyList) {
        for (float f : key) {
            bytes.F32(f);
        }
        editable->AddKeyFrame(key[0], key[1], key[2], key[3], 0, false);
    }
    const sCompactComponent component{6, bytes.b.data()};
    std::vector<uint8_t> record = Record60(1);
    cSharedChannelCubicKeysConstProxy compact;
    compact.Bind(record.data(), nullptr, mF1, "x", "x", "", &component);
    uint32_t compactHint = 0;
    uint32_t editableHint = 0;
    // Samples lie 16.5 ticks to either side of t, and t runs from -20 to 239, so the first and
    // last steps cover clamping. At t = 99 the window 82.5 to 115.5 spans the jump and both
    // channels must settle on the same side. The running hints carry over between steps, while the
    // single-tick check starts again from 0.
    for (float t = -20.0f; t < 240.0f; t += 7.0f) {
        SCOPED_TRACE(t);
        float a0 = 0.0f;
        float a1 = 0.0f;
        float b0 = 0.0f;
        float b1 = 0.0f;
        compact.HermiteCubicInterpolations(t - 16.5f, t + 16.5f, t, &compactHint, 0, &a0, &a1);
        editable->HermiteCubicInterpolations(t - 16.5f, t + 16.5f, t, &editableHint, 0, &b0, &b1);
        EXPECT_FLOAT_EQ(a0, b0);
        EXPECT_FLOAT_EQ(a1, b1);
        uint32_t h0 = 0;
        uint32_t h1 = 0;
        EXPECT_EQ(compact.HermiteCubicInterpolation(t, &h0, 0, &a0),
                  editable->HermiteCubicInterpolation(t, &h1, 0, &b0));
        EXPECT_FLOAT_EQ(a0, b0);
    }
}

TEST_F(CompactChannels, FirstThreeFormsFindTheirIKChainByNameAcrossTheOwnersTargets) {
    cKJAutoRefCount<cAnimResource> owner(new cAnimResource());
    // The targets hold chains a, b and c, d, and the index runs on across them: c is chain 0 of
    // the second target but has index 2. Bind is given "C", so the match has to ignore case.
    for (const char* names : {"ab", "cd"}) {
        cKJAutoRefCount<cAnimTarget> target = animtest::Target(1);
        target->AddIKChain(animtest::Chain(std::string(1, names[0]).c_str()));
        target->AddIKChain(animtest::Chain(std::string(1, names[1]).c_str()));
        owner->AddAnimTarget(target);
    }
    std::vector<uint8_t> record = Record60(0, 1);
    nKJByteOrder::StoreLittleEndian(uint16_t{1}, record.data() + 10);
    cSharedChannelCubicKeysConstProxy2 channel;
    channel.Bind(record.data(), owner, mF1, "x", "x", "C", nullptr);
    EXPECT_EQ(channel.IKChainIndex(), 2);
    EXPECT_EQ(channel.IKChain(), owner->AnimTarget(1)->IKChain(0));
    EXPECT_EQ(channel.AnimTarget(), owner->AnimTarget(1));

    std::vector<uint8_t> none = Record60(0, 0);
    cSharedChannelCubicKeysConstProxy unnamed;
    unnamed.Bind(none.data(), owner, mF1, "x", "x", "", nullptr);
    // Without a name the index is -1 and the chain null, but the name is an empty string. The
    // fourth form differs here and returns a null name.
    EXPECT_EQ(unnamed.IKChainIndex(), -1);
    EXPECT_EQ(unnamed.IKChain(), nullptr);
    EXPECT_STREQ(unnamed.IKChainName(), "");
}

TEST_F(CompactChannels, SecondAndThirdFormsDecodeTheirValuesAndTangents) {
    // Second form, flat tangents: 0.03 of the neighbouring differences.
    Bytes flat;
    // The codes count 1/128 steps, giving values 1, 2 and 4 at ticks 10, 20 and 40. Key 1 then has
    // in tangent 0.03 * (2 - 1) and out tangent 0.03 * (4 - 2). The outer tangents of the end keys
    // have no neighbour and are 0.
    for (int32_t v : {1, 2, 4}) {
        PackedKey(flat, static_cast<uint32_t>(v) * 10, v * 128);
    }
    // The component word carries the key count at the bottom, the tangent kind from bit 16 and the
    // value format from bit 18. Kind 0 stores no tangents, so a key is just its 32-bit word and
    // the tangents are computed from neighbouring values.
    const sCompactComponent flatComponent{3u | 0u << 16 | 0u << 18, flat.b.data()};
    std::vector<uint8_t> record = Record60(1);
    cSharedChannelCubicKeysConstProxy2 second;
    second.Bind(record.data(), nullptr, mF1, "x", "x", "", &flatComponent);
    const float in[] = {0.0f, 0.03f, 0.03f * 2.0f};
    const float out[] = {0.03f, 0.03f * 2.0f, 0.0f};
    for (uint32_t k = 0; k < 3; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(second.KeyFrameInTangent(k, 0), in[k]);
        EXPECT_EQ(second.KeyFrameOutTangent(k, 0), out[k]);
    }

    // Third form, baked: straight lines between the keys.
    Bytes baked;
    PackedKey(baked, 0, 128);
    PackedKey(baked, 33, 256);
    PackedKey(baked, 66, 512);
    const sCompactComponent bakedComponent{3u, baked.b.data()};
    cSharedChannelCubicKeysConstProxy3 third;
    third.Bind(record.data(), nullptr, mF1, "x", "x", "", &bakedComponent);
    uint32_t hint = 0;
    float value = 0.0f;
    // Tick 16.5 is halfway from 0 to 33, so the value is the mean of 1 and 2. Tick 49.5 is halfway
    // through the next interval and gives the mean of 2 and 4.
    EXPECT_TRUE(third.HermiteCubicInterpolation(16.5f, &hint, 0, &value));
    EXPECT_FLOAT_EQ(value, 1.5f);
    EXPECT_TRUE(third.HermiteCubicInterpolation(49.5f, &hint, 0, &value));
    EXPECT_FLOAT_EQ(value, 3.0f);

    // Third form, one slope of 1.0 (e = 31, m = 1) times the length of each key interval.
    Bytes sloped;
    PackedKey(sloped, 0, 0, {0});
    PackedKey(sloped, 100, 0, {31u << 10 | 1u});
    PackedKey(sloped, 150, 0, {0});
    const sCompactComponent slopedComponent{3u | 1u << 16, sloped.b.data()};
    third.Bind(record.data(), nullptr, mF1, "x", "x", "", &slopedComponent);
    // The code is read as m * 2^(e - 31), here 1 * 2^0, with no hidden leading bit. The single
    // slope serves both sides, but the intervals are 100 and 50 ticks long, so the two tangents
    // differ.
    EXPECT_EQ(third.KeyFrameInTangent(1, 0), 100.0f);
    EXPECT_EQ(third.KeyFrameOutTangent(1, 0), 50.0f);

    // The extremes of the value formats and of a stored second-form tangent.
    struct Case {
        uint32_t format;
        int32_t code;
        float value;
    };
    // The formats differ in their fraction bits: 7, 11, 8, 13 and 4 for formats 0 to 4. Format 1
    // thus turns 65535 into 65535 / 2048 = 31.99951171875. Codes -65536 and 65535 are the ends of
    // the signed 17-bit range. The tangent 0x8000 is -32768 as a signed number, and divided by 32
    // it gives -1024 in whichever value format.
    for (const Case& c : {Case{3, -65536, -8.0f}, Case{4, 65535, 4095.9375f}, Case{0, 1, 0.0078125f},
                          Case{2, -1, -0.00390625f}, Case{1, 65535, 31.99951171875f}}) {
        SCOPED_TRACE(c.code);
        Bytes one;
        PackedKey(one, 7, c.code, {0x8000});
        const sCompactComponent component{1u | 1u << 16 | c.format << 18, one.b.data()};
        second.Bind(record.data(), nullptr, mF1, "x", "x", "", &component);
        EXPECT_EQ(second.KeyFrameData(0, 0), c.value);
        EXPECT_EQ(second.KeyFrameTicks(0, 0), 7.0f);
        EXPECT_EQ(second.KeyFrameInTangent(0, 0), -1024.0f);
    }

    // Kind 3 has no readable keys.
    const sCompactComponent none{5u | 3u << 16, flat.b.data()};
    second.Bind(record.data(), nullptr, mF1, "x", "x", "", &none);
    // The first key in these bytes sits at tick 10, so an answer of 0 shows that its tick is not
    // being returned for this kind.
    EXPECT_EQ(second.KeyFrameTicks(0, 0), 0.0f);
}

// Code 384 is 3.0 in steps of 1/128. A null target, one of another type and one without a type are
// refused, and the refused F3 target keeps its 0. The last call uses the same channel and tick
// with a matching target, which shows that the keys were not the reason for refusing.
TEST_F(CompactChannels, SecondAndThirdFormsRefuseChannelDataIntoAnUnlikeTarget) {
    Bytes one;
    PackedKey(one, 0, 384);
    const sCompactComponent component{1u, one.b.data()};
    std::vector<uint8_t> record = Record60(1);
    cSharedChannelCubicKeysConstProxy3 channel;
    channel.Bind(record.data(), nullptr, mF1, "x", "x", "", &component);
    uint32_t hints[3] = {};
    EXPECT_FALSE(channel.ChannelData(0.0f, hints, static_cast<cIChannelData*>(nullptr)));
    cKJAutoRefCount<cIChannelData> unlike = compacttest::Value(mF3);
    EXPECT_FALSE(channel.ChannelData(0.0f, hints, unlike));
    EXPECT_EQ(unlike->Data(0), 0.0f);
    cKJAutoRefCount<cIChannelData> untyped(new cChannelData());
    EXPECT_FALSE(channel.ChannelData(0.0f, hints, untyped));
    cKJAutoRefCount<cIChannelData> like = compacttest::Value(mF1);
    ASSERT_TRUE(channel.ChannelData(0.0f, hints, like));
    EXPECT_EQ(like->Data(0), 3.0f);
}

TEST_F(CompactChannels, AComponentWithoutKeysEvaluatesToZeroInEveryForm) {
    const sCompactComponent empty{0u, nullptr};
    std::vector<uint8_t> record60 = Record60(1);
    std::vector<uint8_t> record24 = Record24(0, 0, 15, 1);
    cSharedChannelCubicKeysConstProxy first;
    first.Bind(record60.data(), nullptr, mF1, "x", "x", "", &empty);
    cSharedChannelCubicKeysConstProxy2 second;
    second.Bind(record60.data(), nullptr, mF1, "x", "x", "", &empty);
    cSharedChannelCubicKeysConstProxy3 third;
    third.Bind(record60.data(), nullptr, mF1, "x", "x", "", &empty);
    cSharedChannelCubicKeysConstProxy4 fourth;
    fourth.Bind(record24.data(), nullptr, "x", &empty);
    for (const cISharedChannelCubicKeys* channel :
         std::initializer_list<const cISharedChannelCubicKeys*>{&first, &second, &third, &fourth}) {
        // Component 0 exists but has no keys, and component 5 lies past the one the record
        // declares. In both cases the outputs must be written as 0 rather than left at 1. The
        // stale hint of 7 must not be used as a key index, because the key pointer is null.
        for (uint32_t component : {0u, 5u}) {
            uint32_t hint = 7;
            float value = 1.0f;
            float slope = 1.0f;
            EXPECT_FALSE(channel->HermiteCubicInterpolation(10.0f, &hint, component, &value));
            EXPECT_EQ(value, 0.0f);
            EXPECT_FALSE(channel->HermiteCubicInterpolation(10.0f, &hint, component, &value, &slope));
            EXPECT_EQ(slope, 0.0f);
            float value1 = 1.0f;
            channel->HermiteCubicInterpolations(0.0f, 10.0f, 5.0f, &hint, component, &value, &value1);
            EXPECT_EQ(value1, 0.0f);
            EXPECT_EQ(channel->IndexOfKeyFrame(10.0f, 0, component), -1);
        }
    }
}

TEST_F(CompactChannels, FourthFormTablesOfChannelTypesAttributesAndChains) {
    using P4 = cSharedChannelCubicKeysConstProxy4;
    // Index 31 is where unknown attributes go, and it maps back to 0xFFFFFFFF, so an unknown GUID
    // does not survive the round trip. GUID 0 is not treated as unknown: it has its own index, 19.
    EXPECT_EQ(P4::AttributeIndexFromGuidAttribute(0x4D40C00F), 17u);
    EXPECT_EQ(P4::AttributeIndexFromGuidAttribute(0x12345678), 31u);
    EXPECT_EQ(P4::AttributeIndexFromGuidAttribute(0), 19u);
    EXPECT_EQ(P4::GuidAttributeFromAttributeIndex(31), 0xFFFFFFFFu);
    EXPECT_EQ(P4::GuidAttributeFromAttributeIndex(1), animtest::kBoneTranslation);
    EXPECT_EQ(P4::ChannelTypeIndexFromChannelType(cChannelTypeF2::GetChannelType()), 5u);
    EXPECT_EQ(P4::ChannelTypeIndexFromChannelType(cChannelTypeQ::GetChannelType()), 3u);
    // A null type becomes 7, the largest value the record's 3-bit type field can hold. Index 6
    // names no type either, which the untyped record at the end of this test depends on.
    EXPECT_EQ(P4::ChannelTypeIndexFromChannelType(nullptr), 7u);
    EXPECT_EQ(P4::ChannelTypeFromChannelTypeIndex(1), mF3);
    EXPECT_EQ(P4::ChannelTypeFromChannelTypeIndex(6), nullptr);

    cKJAutoRefCount<cAnimResource> owner(new cAnimResource());
    cKJAutoRefCount<cAnimTarget> target = animtest::Target(1);
    target->AddIKChain(animtest::Chain("arm"));
    target->AddIKChain(animtest::Chain("leg"));
    owner->AddAnimTarget(target);
    struct Case {
        uint32_t ikIndex;
        int32_t index;
        const char* name;
    };
    // Index 15, the largest in its 4-bit field, means no chain, and 4 lies past the two chains of
    // the owner. Both report -1 and null, while 1 finds the second chain.
    for (const Case& c : {Case{15, -1, nullptr}, Case{1, 1, "leg"}, Case{4, -1, nullptr}}) {
        SCOPED_TRACE(c.ikIndex);
        std::vector<uint8_t> record = Record24(0, 2, c.ikIndex, 0);
        P4 channel;
        channel.Bind(record.data(), owner, "l_brow", nullptr);
        EXPECT_EQ(channel.IKChainIndex(), c.index);
        EXPECT_EQ(channel.IKChain() == nullptr, c.name == nullptr);
        if (c.name == nullptr) {
            EXPECT_EQ(channel.IKChainName(), nullptr);
        } else {
            EXPECT_STREQ(channel.IKChainName(), c.name);
        }
        EXPECT_EQ(channel.AttributeGUID(), animtest::kMorphWeight);
        cKJString mirror;
        channel.NameMirror(mirror);
        EXPECT_STREQ(mirror.ToChar(), "r_brow");
        EXPECT_EQ(channel.MirrorHashID(), nKJSceneDBAnim::ComputeHashID("r_brow"));
        EXPECT_EQ(channel.DurationTicks(), 100.0f);
    }

    // A channel type index naming none: no keys and no channel data.
    std::vector<uint8_t> untyped = Record24(6, 0, 15, 1);
    Bytes one;
    one.U16(128);
    const sCompactComponent component{1u, one.b.data()};
    P4 channel;
    channel.Bind(untyped.data(), owner, "x", &component);
    // The component word announces one key, yet the count is 0: without a channel type the key
    // data is not offered to callers.
    EXPECT_EQ(channel.NumKeyFrames(0), 0u);
    cKJAutoRefCount<cIChannelData> out = compacttest::Value(mF1);
    uint32_t hints[1] = {};
    EXPECT_FALSE(channel.ChannelData(0.0f, hints, out));
}

TEST_F(CompactChannels, FourthFormKeysOnFramesAndTheBackwardSearchOntoAKey) {
    Bytes baked;
    // These keys store no ticks; the key's position in the array places it on the frame grid, so
    // key 30 falls on tick 1000. Its code, 30 * 128 = 3840, reads back as 30.0.
    for (uint16_t k = 0; k < 31; ++k) {
        baked.U16(static_cast<uint16_t>(k * 128));
    }
    const sCompactComponent bakedComponent{31u | 0u << 16, baked.b.data()};
    std::vector<uint8_t> record = Record24(0, 0, 15, 1);
    cSharedChannelCubicKeysConstProxy4 channel;
    channel.Bind(record.data(), nullptr, "x", &bakedComponent);
    const float ticks[] = {0, 33, 66, 100};
    for (uint32_t k = 0; k < 4; ++k) {
        EXPECT_EQ(channel.KeyFrameTicks(k, 0), ticks[k]);
    }
    EXPECT_EQ(channel.KeyFrameTicks(30, 0), 1000.0f);
    EXPECT_EQ(channel.KeyFrameData(30, 0), 30.0f);
    // A baked tangent is the full difference to the neighbouring value, 30 - 29 = 1, which makes
    // the curve a straight line between keys. The last key has no later neighbour, so its out
    // tangent is 0.
    EXPECT_EQ(channel.KeyFrameInTangent(30, 0), 1.0f);
    EXPECT_EQ(channel.KeyFrameOutTangent(30, 0), 0.0f);
    EXPECT_EQ(channel.IndexOfKeyFrame(66.0f, 20, 0), 2);

    // Float keys with one slope each: the search from a later hint lands on the key itself.
    Bytes floats;
    for (uint16_t k = 0; k < 3; ++k) {
        floats.U16(static_cast<uint16_t>(k * 100));
        floats.F32(static_cast<float>(k));
        // The slope is cut down to ten mantissa bits, not rounded: 0.01 * 65536 = 655.36 becomes
        // 655, and 655 / 65536 is 0.009994507.
        floats.U16(keys::SlopeCode(0.01f));
    }
    // The 17 selects keys of a 16-bit tick, a 32-bit float and one slope code, 8 bytes together.
    // Bit 21 is set here along with the expectation that no-bake is enabled.
    const sCompactComponent floatComponent{3u | 17u << 16 | 1u << 21, floats.b.data()};
    channel.Bind(record.data(), nullptr, "x", &floatComponent);
    // The first form, searching back onto a key's tick, stops in the interval that ends there.
    // This form returns the key itself, and the evaluation below stores that index in the hint.
    EXPECT_EQ(channel.IndexOfKeyFrame(100.0f, 2, 0), 1);
    EXPECT_TRUE(channel.IsNoBakeEnabled());
    uint32_t hint = 2;
    float value = 0.0f;
    EXPECT_TRUE(channel.HermiteCubicInterpolation(100.0f, &hint, 0, &value));
    EXPECT_EQ(value, 1.0f);
    EXPECT_EQ(hint, 1u);
    // The slope's code gives 0.009994507 per tick, over 100-tick intervals.
    EXPECT_NEAR(channel.KeyFrameOutTangent(1, 0), 0.9994507f, 1e-6f);
}

TEST_F(CompactChannels, FourthFormTwoTickEvaluationTakesTheSideOfTheJumpByTheThirdTick) {
    Bytes floats;
    const float values[] = {0.0f, 1.0f, 5.0f, 6.0f};
    const uint16_t at[] = {0, 100, 100, 200};
    for (int k = 0; k < 4; ++k) {
        floats.U16(at[k]);
        floats.F32(values[k]);
        floats.U16(0);
    }
    const sCompactComponent component{4u | 17u << 16, floats.b.data()};
    std::vector<uint8_t> record = Record24(0, 0, 15, 1);
    cSharedChannelCubicKeysConstProxy4 channel;
    channel.Bind(record.data(), nullptr, "x", &component);
    uint32_t hint = 0;
    float value0 = 0.0f;
    float value1 = 0.0f;
    // The third tick, 120, lies after the jump at 100, so the sample at 50 may not cross back and
    // is held at key 2's value, 5. The sample at 150 is midway from 5 to 6. With 80 as the third
    // tick the roles swap: 50 gives 0.5 and 150 is held at 1, the last value before the jump.
    channel.HermiteCubicInterpolations(50.0f, 150.0f, 120.0f, &hint, 0, &value0, &value1);
    EXPECT_EQ(value0, 5.0f);
    EXPECT_FLOAT_EQ(value1, 5.5f);
    hint = 0;
    channel.HermiteCubicInterpolations(50.0f, 150.0f, 80.0f, &hint, 0, &value0, &value1);
    EXPECT_FLOAT_EQ(value0, 0.5f);
    EXPECT_EQ(value1, 1.0f);
    channel.HermiteCubicInterpolations(-20.0f, -10.0f, 0.0f, &hint, 0, &value0, &value1);
    EXPECT_EQ(value0, 0.0f);
    EXPECT_EQ(value1, 0.0f);
    // When both ticks lie at or past the last key they take its value, even though the third tick
    // is 0, and the hint ends on the last key.
    channel.HermiteCubicInterpolations(200.0f, 250.0f, 0.0f, &hint, 0, &value0, &value1);
    EXPECT_EQ(value0, 6.0f);
    EXPECT_EQ(value1, 6.0f);
    EXPECT_EQ(hint, 3u);
}

TEST(CompactKeyCodes, SlopesEncodeToTheirSixteenBitCodes) {
    struct Case {
        float slope;
        uint16_t code;
        float decoded;
    };
    // A code is a sign bit, five exponent bits and ten mantissa bits, worth m * 2^(e - 31). 0x5A00
    // has e = 22 and m = 512, which is 1.0. Surplus mantissa bits are dropped, so 1022.9 decodes
    // to 1022, and larger slopes stop at 1023. Negative zero keeps its sign bit in the code.
    for (const Case& c : {Case{1.0f, 0x5A00, 1.0f}, Case{-1.0f, 0xDA00, -1.0f}, Case{0.5f, 0x5600, 0.5f},
                          Case{0.001f, 0x320C, 0.00099945068359375f}, Case{1022.9f, 0x7FFE, 1022.0f},
                          Case{2000.0f, 0x7FFF, 1023.0f}, Case{0.0f, 0, 0.0f}, Case{-0.0f, 0x8000, 0.0f}}) {
        SCOPED_TRACE(c.slope);
        EXPECT_EQ(keys::SlopeCode(c.slope), c.code);
        EXPECT_EQ(keys::SlopeFromCode(c.code), c.decoded);
    }
    EXPECT_EQ(keys::SlopeCode(std::nanf("")), 0);
}

TEST(CompactKeyCodes, FixedPointDataClampsAndRoundsHalfAwayFromZero) {
    struct Case {
        float value;
        int32_t code;
    };
    // With 3 whole bits the data is held between -6 and 7 before scaling by 8192: 7.5 gives 7 *
    // 8192 = 57344 and -6.5 gives -49152. The value 0x1p-14 is exactly half a step, and it rounds
    // to 1 or -1 according to its sign.
    for (const Case& c :
         {Case{7.5f, 57344}, Case{-6.5f, -49152}, Case{0x1p-14f, 1}, Case{-0x1p-14f, -1}, Case{1.0f, 8192}}) {
        SCOPED_TRACE(c.value);
        std::vector<uint8_t> key(6, 0);
        nKJByteOrder::StoreLittleEndian(uint32_t{0x1234}, key.data());
        const keys::sKeyFrameContinuousTangentsData<3, 13> view{{key.data()}};
        view.SetData(0, c.value);
        EXPECT_EQ(keys::UnitCode(keys::LoadU32(key.data())), c.code);
        // Ticks and data share one 32-bit word, so writing the data has to leave the low 15 bits
        // as they were.
        EXPECT_EQ(view.Ticks(0), static_cast<float>(0x1234));
    }
    EXPECT_EQ(keys::FixedPointCode(600.0f, 9, 7), 511 * 128);
    EXPECT_EQ(keys::FixedPointCode(-600.0f, 8, 7), -254 * 128);
    EXPECT_EQ(keys::FixedPointCode(std::nanf(""), 3, 13), 0);

    keys::sKeyFrameBakedTangentsData<9, 7> cell{};
    cell.SetData(300.0f);
    // The cell has 16 bits, one fewer than the packed word's code. 300 * 128 = 38400 does not fit
    // a signed 16-bit number and reads back as -27136, which is -212.
    EXPECT_EQ(cell.Data(), -212.0f);
    keys::sKeyFrameBakedTangentsData<8, 7> baked{};
    baked.SetData(-1.5f);
    EXPECT_EQ(baked.Data(), -1.5f);
}

TEST(CompactKeyCodes, TicksKeepTheirLowBitsAndTheDataStays) {
    std::vector<uint8_t> fixed(8, 0);
    const keys::sKeyFrameDiscontinuousTangentsData<9, 7> view{{fixed.data()}};
    view.SetData(0, 2.5f);
    // The tick field is 15 bits wide and keeps the remainder: 40000 - 32768 = 7232. A negative
    // tick is stored as 0 instead of wrapping.
    view.SetTicks(0, 40000.0f);
    EXPECT_EQ(view.Ticks(0), 7232.0f);
    EXPECT_EQ(view.Data(0), 2.5f);
    view.SetTicks(0, -3.0f);
    EXPECT_EQ(view.Ticks(0), 0.0f);
    view.SetInTangent(0, 1.0f);
    view.SetOutTangent(0, -0.5f);
    EXPECT_EQ(view.InTangent(0), 0x5A00);
    EXPECT_EQ(view.OutTangent(0), 0xD600);

    std::vector<uint8_t> floats(10, 0);
    const keys::sKeyFrameDiscontinuousTangentsDataFloat32 floatView{{floats.data()}};
    floatView.SetData(0, 3.25f);
    // Float keys have a full 16-bit tick field, so the remainder is 70000 - 65536 = 4464.
    floatView.SetTicks(0, 70000.0f);
    EXPECT_EQ(floatView.Ticks(0), 4464.0f);
    EXPECT_EQ(floatView.Data(0), 3.25f);
}

TEST(CompactKeyCodes, BakedKeysLieOnTheFrameGrid) {
    struct Case {
        uint32_t key;
        float ticks;
    };
    // The tick is k * 33.333332 + 0.16666667 with the fraction cut off: key 2 gives 66.83 and so
    // 66, key 3 gives 100.17 and so 100. Intervals are therefore 33 or 34 ticks long.
    for (const Case& c : {Case{0, 0}, Case{1, 33}, Case{2, 66}, Case{3, 100}, Case{4, 133}, Case{5, 166},
                          Case{11, 366}, Case{30, 1000}}) {
        EXPECT_EQ(keys::GetTicksFast(c.key), c.ticks) << c.key;
    }
    // Every key a component can hold, and some beyond, lies where one fused multiply-add puts it.
    for (uint32_t k : {0u, 1u, 65535u, 131071u, 131072u, 4000000000u}) {
        const float fused = std::fmaf(static_cast<float>(k), 33.333332f, 0.16666667f);
        EXPECT_EQ(keys::GetTicksFast(k), fused < 2147483648.0f ? std::trunc(fused) : fused) << k;
    }
    uint32_t mismatches = 0;
    // Mismatches are counted and checked once after the loop, so a wrong formula gives one failure
    // instead of thousands.
    for (uint32_t k = 0; k < 140000; ++k) {
        mismatches +=
            keys::GetTicksFast(k) != std::trunc(std::fmaf(static_cast<float>(k), 33.333332f, 0.16666667f));
    }
    EXPECT_EQ(mismatches, 0u);
}

} // namespace
