/*
 * Exercises the editable cubic-key channel: evaluating and searching, adding and removing keys,
 * filtering, and writing to and reading from bytes. Most tests build a channel through one helper
 * that fills component 0 from a short key list, change it, and then compare the remaining ticks
 * and values or evaluate the curve. A hint passed to an evaluation is both input and output, so
 * tests reset it where a fresh search matters. The serialization tests also patch the written
 * bytes to imitate an older block and a damaged key count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "anim/resources/VXChannelType.h"
#include "anim/resources/VXSharedChannelCubicKeys.h"
#include "anim/resources/tests/AnimTestSupport.h"
#include "text/KJString.h"

namespace {

using namespace nVXSceneDBAnim;
using Keys = cKJAutoRefCount<cSharedChannelCubicKeys>;

using CubicKeys = animtest::AnimFixture;

struct tKey {
    float ticks;
    float value;
    float in = 0;
    float out = 0;
};

// Keys go to component 0 in list order. The last argument is false, so the limit of two keys on
// one tick is not enforced while building. Other components start empty and are filled by the
// tests that need them.
Keys Channel(const std::vector<tKey>& keys, cIChannelType* type = nullptr) {
    Keys channel(new cSharedChannelCubicKeys());
    channel->Init(type != nullptr ? type : cChannelTypeF1::GetChannelType(), 0x69C7EB40);
    for (const tKey& k : keys) {
        channel->AddKeyFrame(k.ticks, k.value, k.in, k.out, 0, false);
    }
    return channel;
}

std::vector<float> TicksOf(const cSharedChannelCubicKeys* channel, uint32_t component = 0) {
    std::vector<float> ticks;
    for (uint32_t k = 0; k < channel->NumKeyFrames(component); ++k) {
        ticks.push_back(channel->KeyFrameTicks(k, component));
    }
    return ticks;
}

std::vector<float> ValuesOf(const cSharedChannelCubicKeys* channel, uint32_t component = 0) {
    std::vector<float> values;
    for (uint32_t k = 0; k < channel->NumKeyFrames(component); ++k) {
        values.push_back(channel->KeyFrameData(k, component));
    }
    return values;
}

// The value is held at 0 up to tick 500 and continues from 10, with the two middle keys sharing
// the tick.
const std::vector<tKey> kJump = {{0, 0}, {500, 0}, {500, 10}, {1000, 10}};

TEST_F(CubicKeys, HermiteValuesSlopesHintsAndClamping) {
    Keys channel = Channel({{0, 0, 0, 10}, {1000, 10, 10, 0}});
    struct Case {
        float ticks;
        uint32_t hintIn;
        float value;
        bool result;
        uint32_t hintOut;
    };
    // The tangents of 10 match the rise of 10 across the interval, so the curve is a straight line
    // and tick 500 gives 5. A hint of 7, past both keys, still finds interval 0. The last key's
    // own tick, 1000, already reports false.
    const Case cases[] = {
        {500, 0, 5.0f, true, 0}, {500, 7, 5.0f, true, 0}, {-1, 0, 0.0f, false, 0},
        {1000, 0, 10.0f, false, 1}, {2000, 1, 10.0f, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        uint32_t hint = c.hintIn;
        float value = -1;
        EXPECT_EQ(channel->HermiteCubicInterpolation(c.ticks, &hint, 0, &value), c.result);
        EXPECT_FLOAT_EQ(value, c.value);
        EXPECT_EQ(hint, c.hintOut);
    }
    uint32_t hint = 0;
    float value = 0;
    float slope = 0;
    EXPECT_TRUE(channel->HermiteCubicInterpolation(500, &hint, 0, &value, &slope));
    EXPECT_FLOAT_EQ(slope, 10.0f);
    EXPECT_FALSE(channel->HermiteCubicInterpolation(-5, &hint, 0, &value, &slope));
    EXPECT_EQ(slope, 10.0f) << "key 0's out tangent";
}

TEST_F(CubicKeys, AComponentWithoutKeysEvaluatesToZero) {
    Keys channel = Channel({});
    uint32_t hint = 5;
    float value = 3;
    float slope = 3;
    EXPECT_FALSE(channel->HermiteCubicInterpolation(100, &hint, 0, &value));
    EXPECT_EQ(value, 0.0f);
    // The hint comes in as 5, which fits no key here, and is set back to 0 so the next search
    // starts from a valid place.
    EXPECT_EQ(hint, 0u);
    EXPECT_FALSE(channel->HermiteCubicInterpolation(100, &hint, 0, &value, &slope));
    float second = 3;
    channel->HermiteCubicInterpolations(100, 133, 110, &hint, 0, &value, &second);
    EXPECT_EQ(second, 0.0f);
    EXPECT_EQ(channel->IndexOfKeyFrame(100, 0, 0), -1);
    EXPECT_EQ(channel->NumKeyFrames(0), 0u);
}

TEST_F(CubicKeys, DiscontinuitiesJumpAtTheirTick) {
    Keys channel = Channel(kJump);
    uint32_t hint = 0;
    float value = -1;
    channel->HermiteCubicInterpolation(499.9f, &hint, 0, &value);
    EXPECT_EQ(value, 0.0f);
    channel->HermiteCubicInterpolation(500, &hint, 0, &value);
    EXPECT_EQ(value, 10.0f);
    // The search gives the later of the two keys from whatever start index, including one past the
    // end. A tick before the first key gives -1 rather than 0.
    for (uint32_t start : {0u, 2u, 3u, 99u}) {
        EXPECT_EQ(channel->IndexOfKeyFrame(500, start, 0), 2) << start;
        EXPECT_EQ(channel->IndexOfKeyFrame(-3, start, 0), -1) << start;
    }
    int32_t i0 = 0;
    int32_t i1 = 0;
    EXPECT_TRUE(channel->IndexOfKeyFrames(100, 600, 3, 0, &i0, &i1));
    EXPECT_EQ(i0, 0);
    EXPECT_EQ(i1, 2);

    struct Case {
        float t0;
        float t1;
        float current;
        float y0;
        float y1;
    };
    // The third tick picks the side of the jump for both samples. With 480 the sample at 500 stays
    // at 0, the value before the jump. With 500 the sample at 466 is held at 10, the value after
    // it.
    const Case cases[] = {{466, 500, 480, 0, 0}, {500, 533, 500, 10, 10}, {466, 533, 500, 10, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.current + c.t0);
        float y0 = -1;
        float y1 = -1;
        hint = 0;
        channel->HermiteCubicInterpolations(c.t0, c.t1, c.current, &hint, 0, &y0, &y1);
        EXPECT_EQ(y0, c.y0);
        EXPECT_EQ(y1, c.y1);
    }
}

TEST_F(CubicKeys, AtMostTwoKeysShareATick) {
    Keys channel = Channel(kJump);
    // Removing the last key leaves the pair at 500 at the end of the list. Adding with true then
    // overwrites the second of the pair, 10 becoming 7, while false appends a third key on the
    // same tick.
    channel->RemoveKeyFrame(3, 0);
    channel->AddKeyFrame(500, 7, 0, 0, 0, true);
    EXPECT_EQ(TicksOf(channel), (std::vector<float>{0, 500, 500}));
    EXPECT_EQ(ValuesOf(channel), (std::vector<float>{0, 0, 7}));
    channel->AddKeyFrame(500, 8, 0, 0, 0, false);
    EXPECT_EQ(TicksOf(channel), (std::vector<float>{0, 500, 500, 500}));

    Keys inserted = Channel(kJump);
    // Inserting into the middle follows the same limit: the key after the jump is replaced and the
    // one before it stays. A new tick such as 250 is placed in ascending order.
    inserted->InsertKeyFrame(500, 7, 0, 0, 0, true);
    EXPECT_EQ(TicksOf(inserted), (std::vector<float>{0, 500, 500, 1000}));
    EXPECT_EQ(ValuesOf(inserted), (std::vector<float>{0, 0, 7, 10}));
    inserted->InsertKeyFrame(250, 3, 0, 0, 0, true);
    EXPECT_EQ(TicksOf(inserted), (std::vector<float>{0, 250, 500, 500, 1000}));
}

TEST_F(CubicKeys, DurationFollowsTheLastKeys) {
    // The duration is the latest last key over the components, here 300 against 700. Removing and
    // clearing keys recompute it, but SetKeyFrameTicks does not, so code that moves a last key
    // with it cannot rely on the duration.
    Keys channel = Channel({{0, 1}, {300, 2}}, cChannelTypeF2::GetChannelType());
    channel->AddKeyFrame(0, 1, 0, 0, 1, true);
    channel->AddKeyFrame(700, 1, 0, 0, 1, true);
    EXPECT_EQ(channel->DurationTicks(), 700.0f);
    channel->RemoveKeyFrame(1, 1);
    EXPECT_EQ(channel->DurationTicks(), 300.0f);
    channel->SetKeyFrameTicks(900, 1, 0);
    EXPECT_EQ(channel->DurationTicks(), 300.0f) << "setters leave the duration";
    // The key moved to 900 goes away with component 0. Component 1 still has its key at tick 0, so
    // the duration becomes 0.
    channel->ClearKeyFrameList(0);
    EXPECT_EQ(channel->DurationTicks(), 0.0f);
    channel->InsertKeyFrame(50, 1, 0, 0, 0, true);
    EXPECT_EQ(channel->DurationTicks(), 50.0f);
    channel->ClearKeyFrameLists();
    EXPECT_EQ(channel->DurationTicks(), 0.0f);
}

TEST_F(CubicKeys, SnappingMovesRoundedFrameTicksBack) {
    struct Case {
        uint32_t ticksPerFrame;
        std::vector<float> before;
        std::vector<float> after;
    };
    // Frames 1, 2 and 32 truncate to ticks 33, 66 and 1066, and a key one tick above may be moved
    // back. The frame length matters: 34 stays with 33 ticks per frame and moves with 30. A key at
    // 67 stays if 66 is already taken, while two keys sharing 67 move together and keep their
    // jump.
    const Case cases[] = {
        {33, {34, 67, 1067}, {34, 66, 1066}},
        {30, {34, 67}, {33, 66}},
        {33, {66, 67}, {66, 67}},
        {33, {67, 67}, {66, 66}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before.back());
        std::vector<tKey> keys;
        for (float t : c.before) {
            keys.push_back({t, 0});
        }
        Keys channel = Channel(keys);
        channel->SnapKeysToMayaFrames(c.ticksPerFrame);
        EXPECT_EQ(TicksOf(channel), c.after);
    }
}

TEST_F(CubicKeys, StaticDataIsFoundAndReducedToOneKey) {
    Keys channel = Channel({{0, 5}, {100, 5}, {200, 5}}, cChannelTypeF2::GetChannelType());
    // Component 1 has a single key, but its in tangent of 1 is enough to make it count as not
    // static. The channel as a whole is then not static, although component 0 is and is cut down
    // to one key.
    channel->AddKeyFrame(0, 5, 1, 0, 1, true);
    EXPECT_FALSE(channel->ComputeIsDataStatic());
    EXPECT_TRUE(channel->IsDataStatic(0));
    EXPECT_FALSE(channel->IsDataStatic(1));
    channel->OptimizeStaticData();
    EXPECT_EQ(channel->NumKeyFrames(0), 1u);
    EXPECT_EQ(channel->NumKeyFrames(1), 1u);
    EXPECT_FALSE(channel->IsDataStatic());

    Keys flat = Channel({{0, 5}, {100, 5}});
    flat->OptimizeStaticData();
    EXPECT_TRUE(flat->IsDataStatic());
    EXPECT_EQ(flat->NumKeyFrames(0), 1u);
}

TEST_F(CubicKeys, ResamplingKeepsEveryThirdFrameKey) {
    Keys two = Channel({{0, 0, 0, 0}, {1000, 10, 0, 0}});
    two->FilterCubicKeys(false, true, nullptr);
    EXPECT_EQ(TicksOf(two), (std::vector<float>{0, 1000}));

    // Keys at every frame tick (33 or 34 apart) of a straight line.
    std::vector<tKey> keys;
    // The ticks follow the truncated frame grid, and the values are taken from those ticks, so the
    // keys lie on one line despite the uneven 33 and 34 tick steps. Every third frame falls on a
    // whole hundred, which is why the kept keys are 0, 100, up to 1000.
    for (int k = 0; k <= 30; ++k) {
        const float t = static_cast<float>(static_cast<int>(k * 33.333332f + 0.16666667f));
        keys.push_back({t, t / 100.0f});
    }
    Keys channel = Channel(keys);
    channel->SetNoBakeEnabled();
    channel->FilterCubicKeys(false, true, nullptr);
    std::vector<float> expected;
    for (int k = 0; k <= 10; ++k) {
        expected.push_back(static_cast<float>(100 * k));
    }
    EXPECT_EQ(TicksOf(channel), expected);
    EXPECT_FALSE(channel->IsNoBakeEnabled());
    for (float t : {150.0f, 420.0f, 990.0f}) {
        uint32_t hint = 0;
        float value = 0;
        channel->HermiteCubicInterpolation(t, &hint, 0, &value);
        EXPECT_NEAR(value, t / 100.0f, 0.05f) << t;
    }
}

TEST_F(CubicKeys, RedundantKeysGoAndJumpsAreInserted) {
    // Keys 0 and 100 can go because evaluation before the first key holds its value: starting at
    // 200 with 2 gives the same curve. Key 200 must stay, since the change to 5 begins there.
    Keys channel = Channel({{0, 2}, {100, 2}, {200, 2}, {300, 5}});
    channel->FilterCubicKeys(true, false, nullptr);
    EXPECT_EQ(TicksOf(channel), (std::vector<float>{200, 300}));

    // A jump at 600 held from 500 on a rising line.
    Keys line = Channel({{0, 0, 10, 10}, {1000, 10, 10, 10}});
    // In this list the in tangent field carries the tick at which the hold begins, 500, and the
    // key's tick is where the jump lands. The line is t / 100, so 5 is held until 600 and the
    // second key there resumes at 6.
    Keys jumps = Channel({{600, 0, 500, 0}});
    line->FilterCubicKeys(false, false, jumps);
    EXPECT_EQ(TicksOf(line), (std::vector<float>{0, 500, 600, 600, 1000}));
    EXPECT_EQ(ValuesOf(line), (std::vector<float>{0, 5, 5, 6, 10}));
    EXPECT_TRUE(line->IsNoBakeEnabled());
}

TEST_F(CubicKeys, TheFittedTangentsReproduceTheCubicThroughFourKeys) {
    // y = t^3 on 0, 1, 2, 3 (ticks 0, 100, 200, 300).
    Keys channel = Channel({{0, 0}, {100, 1}, {200, 8}, {300, 27}});
    channel->UpdateOutAndInTangentForInterpolatedCubic(0, 0);
    // The later key is removed first so that index 1 still means tick 100. With just the ends
    // left, the fitted in tangent has to be 81, the slope 27 at t = 3 times a span of 3, and the
    // midpoint is 13.5 - 81 / 8 = 3.375.
    channel->RemoveKeyFrame(2, 0);
    channel->RemoveKeyFrame(1, 0);
    uint32_t hint = 0;
    float value = 0;
    channel->HermiteCubicInterpolation(150, &hint, 0, &value);
    EXPECT_NEAR(value, 3.375f, 1e-4f);
}

TEST_F(CubicKeys, BlocksRoundTripAndOlderOnesReadWithoutNoBake) {
    Keys channel = Channel({{0, 1, 2, 3}, {100, 4, 5, 6}}, cChannelTypeQ::GetChannelType());
    // Component 2 gets one key and component 1 none, so the test also shows that lists of
    // different lengths, including an empty one, come back in their own places.
    channel->AddKeyFrame(10, 7, 8, 9, 2, true);
    channel->SetName("l_hand");
    channel->SetIKChainName("arm_l");
    channel->SetBaseDataReturned(false);
    channel->SetNoBakeEnabled();
    std::vector<uint8_t> bytes;
    cKJAutoRefCount<cISharedChannelCubicKeys> read = RoundTrip<cISharedChannelCubicKeys>(
        static_cast<cISharedChannelCubicKeys*>(channel.operator->()), &bytes);
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->ChannelType(), static_cast<cIChannelType*>(cChannelTypeQ::GetChannelType()));
    EXPECT_STREQ(read->Name(), "l_hand");
    EXPECT_EQ(read->HashID(), 0x37631ca5u);
    EXPECT_EQ(read->MirrorHashID(), 0x02929242u);
    EXPECT_STREQ(read->IKChainName(), "arm_l");
    EXPECT_EQ(read->AttributeGUID(), 0x69C7EB40u);
    EXPECT_FALSE(read->IsBaseDataReturned());
    EXPECT_TRUE(read->IsNoBakeEnabled());
    ASSERT_EQ(read->NumKeyFrames(0), 2u);
    EXPECT_EQ(read->NumKeyFrames(1), 0u);
    ASSERT_EQ(read->NumKeyFrames(2), 1u);
    float v = 0, in = 0, out = 0;
    EXPECT_EQ(read->KeyFrameTicks(1, 0, &v, &in, &out), 100.0f);
    EXPECT_EQ(v, 4.0f);
    EXPECT_EQ(in, 5.0f);
    EXPECT_EQ(out, 6.0f);
    EXPECT_EQ(read->DurationTicks(), 100.0f);

    // Version 2: no no-bake byte.
    std::string text(bytes.begin(), bytes.end());
    const size_t at = text.find("cSharedChannelCubicKeys") + std::strlen("cSharedChannelCubicKeys") + 4;
    const uint32_t two = 2;
    std::vector<uint8_t> older(bytes);
    // The version is patched to 2 and the no-bake byte is taken out together. Doing one without
    // the other would shift what the reader takes for the key lists.
    std::memcpy(older.data() + at, &two, 4);
    // Drop the no-bake byte: it follows the base-data byte after the shared-channel block.
    const size_t flags = text.find("arm_l") + 5 + 4;
    older.erase(older.begin() + static_cast<std::ptrdiff_t>(flags) + 1);
    cKJAutoRefCount<cISharedChannelCubicKeys> old = ReadBack<cISharedChannelCubicKeys>(older);
    ASSERT_NE(old, nullptr);
    EXPECT_FALSE(old->IsNoBakeEnabled());
    EXPECT_EQ(old->NumKeyFrames(0), 2u);
}

TEST_F(CubicKeys, AHugeStoredKeyCountEndsAtTheRecordsEnd) {
    Keys channel = Channel({{0, 1}});
    std::vector<uint8_t> bytes = Write(static_cast<cISharedChannelCubicKeys*>(channel.operator->()));
    const std::string text(bytes.begin(), bytes.end());
    // The count follows the two flag bytes after the shared channel's data-static word.
    const size_t count = text.find("cChannelTypeF1") + std::strlen("cChannelTypeF1") + 8 + 4 + 1 + 4 + 2;
    uint32_t stored = 0;
    std::memcpy(&stored, bytes.data() + count, 4);
    // The offset is added up by hand from the bytes that follow the type name. Finding the known
    // count of 1 there proves that the patch will hit the count and not some other field.
    ASSERT_EQ(stored, 1u);
    const uint32_t huge = 0xFFFFFFF0;
    std::memcpy(bytes.data() + count, &huge, 4);
    bool ok = true;
    ReadBack<cISharedChannelCubicKeys>(bytes, &ok);
    EXPECT_FALSE(ok);
}

TEST_F(CubicKeys, NamesMirrorAndASecondInitKeepsOrReplacesTheLists) {
    struct Case {
        const char* name;
        const char* mirror;
        uint32_t hash;
        uint32_t mirrorHash;
    };
    const Case cases[] = {
        {"l_hand", "r_hand", 0x37631ca5, 0x02929242},
        {"spine", "spine", 0x21ac960c, 0x21ac960c},
        {"", "", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Keys channel = Channel({});
        channel->SetName(c.name);
        cKJString mirror;
        channel->NameMirror(mirror);
        EXPECT_STREQ(mirror.ToChar(), c.mirror);
        EXPECT_EQ(channel->HashID(), c.hash);
        EXPECT_EQ(channel->MirrorHashID(), c.mirrorHash);
    }

    Keys channel = Channel({{0, 1}, {10, 2}});
    // Setting a chain index has no effect on an editable channel that belongs to no owner here:
    // the index stays -1 and the chain null.
    channel->SetIKChainIndex(5);
    EXPECT_EQ(channel->IKChainIndex(), -1);
    EXPECT_EQ(channel->IKChain(), nullptr);
    // A second Init with the same type keeps the two keys. With another type the lists are
    // replaced by three empty ones and the duration falls back to 0, so keys must be added after
    // the final Init.
    channel->Init(cChannelTypeF1::GetChannelType(), 0x69C7EB40);
    EXPECT_EQ(channel->NumKeyFrames(0), 2u);
    channel->Init(cChannelTypeF3::GetChannelType(), 0xFB5B3383);
    for (uint32_t c = 0; c < 3; ++c) {
        EXPECT_EQ(channel->NumKeyFrames(c), 0u);
    }
    EXPECT_EQ(channel->NumKeyFrames(3), 0u) << "no more lists than source components";
    EXPECT_EQ(channel->DurationTicks(), 0.0f);
    void* out = nullptr;
    // A successful query hands out a counted reference, which is why a Release follows. The void
    // pointer is cast to the interface that was asked for, not to the concrete class.
    EXPECT_TRUE(channel->QueryInterface(0x7D35D70A, &out));
    EXPECT_EQ(static_cast<cISharedChannelCubicKeys*>(out)->NumKeyFrames(0), 0u);
    static_cast<cISharedChannelCubicKeys*>(out)->Release();
    EXPECT_TRUE(channel->QueryInterface(0xFB01A840, &out));
    EXPECT_EQ(static_cast<cISharedChannel*>(out)->AttributeGUID(), 0xFB5B3383u);
    static_cast<cISharedChannel*>(out)->Release();
    EXPECT_FALSE(channel->QueryInterface(0x0BADF00D, &out));
}

} // namespace

namespace {

using namespace nVXSceneDBAnim;

TEST_F(CubicKeys, TicksFarOutsideAnyAnimationAreHandledWithoutOverflow) {
    // The outer ticks do not fit a 32-bit integer. Snapping still moves 67 to 66 and leaves the
    // huge ones exactly as they were.
    Keys channel = Channel({{-3e9f, 1}, {0, 2}, {67, 3}, {3e30f, 4}});
    channel->SnapKeysToMayaFrames(30);
    EXPECT_EQ(TicksOf(channel), (std::vector<float>{-3e9f, 0, 66, 3e30f}));
    // Far too many frames to resample: the keys stay.
    channel->FilterCubicKeys(false, true, nullptr);
    EXPECT_EQ(channel->NumKeyFrames(0), 4u);

    Keys rotation = Channel({}, cChannelTypeQ::GetChannelType());
    // A Q channel takes its values from three key lists, so three hints are passed. With one key
    // in each, the far ticks end up clamped to it.
    for (uint32_t c = 0; c < 3; ++c) {
        rotation->AddKeyFrame(0, 90, 0, 0, c, true);
    }
    cKJAutoRefCount<cIChannelData> out = animtest::Value(cChannelTypeQ::GetChannelType(), {0, 0, 0, 1});
    uint32_t hints[3] = {0, 0, 0};
    // 2147483392 is 256 below 2^31, so it still fits a signed 32-bit integer but sits close to its
    // limit. The other two lie far beyond it on either side.
    for (float ticks : {3e30f, -3e30f, 2147483392.0f}) {
        SCOPED_TRACE(ticks);
        EXPECT_TRUE(rotation->ChannelData(ticks, hints, out));
        for (float v : animtest::Values(out)) {
            EXPECT_FALSE(std::isnan(v));
        }
    }
}

} // namespace
