/*
 * Exercises a channel whose frames are evenly spaced in time, 30 to every 1000 ticks, from
 * evaluation through editing to persistence. Most tests build a channel with the fixture's helpers
 * from a function of the frame index, so the expected values can be computed by hand from the
 * tick. Evaluation goes through a helper that returns both the output floats and the success flag.
 * The last test bypasses the channel's own writer and assembles serialized blocks by hand, to show
 * what a reader keeps when the data ends early or has no type.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim/resources/VXSharedChannelUniformFrames.h"
#include "anim/resources/tests/AnimResourceTestSupport.h"
#include "anim/resources/tests/BlockTestSupport.h"

namespace {

using namespace nVXSceneDBAnim;

class UniformFrames : public animtest::AnimFixture {
protected:
    // The base fixture is set up first, then the resource classes are registered, because one test
    // below asks VXCOM for the channel by its class ID.
    void SetUp() override {
        AnimFixture::SetUp();
        animtest::RegisterAnimResourceClasses();
    }

    // A channel of `type` whose frame k holds `value(k)`.
    template <class Value>
    cKJAutoRefCount<cSharedChannelUniformFrames> Make(cIChannelType* type, uint32_t count, Value value,
                                                      uint32_t attribute = animtest::kBoneTranslation) {
        // Init gives the channel its type and attribute before any frame is added, and each frame
        // is then built with that same type. `value(k)` has to return as many floats as the type
        // holds.
        cKJAutoRefCount<cSharedChannelUniformFrames> channel(new cSharedChannelUniformFrames());
        channel->Init(type, attribute);
        channel->SetName("root");
        for (uint32_t k = 0; k < count; ++k) {
            channel->AddFrame(animtest::Value(type, value(k)));
        }
        return channel;
    }

    // Frame k holds the float k, so an interpolated result reads directly as a fractional frame
    // position.
    cKJAutoRefCount<cSharedChannelUniformFrames> Ramp(uint32_t count) {
        return Make(cChannelTypeF1::GetChannelType(), count,
                    [](uint32_t k) { return std::vector<float>{float(k)}; });
    }

    // Evaluates at `ticks` into fresh data of `type`. The output starts at -7 in every float, a
    // value no test here expects, so a call that reports success without writing would show up.
    // The floats are returned even when the call fails, so callers look at `ok` first.
    static std::vector<float> At(const cISharedChannel& channel, float ticks, cIChannelType* type, bool* ok) {
        cKJAutoRefCount<cIChannelData> out =
            animtest::Value(type, std::vector<float>(type->NumFloats(), -7.0f));
        *ok = channel.ChannelData(ticks, nullptr, out);
        return animtest::Values(out);
    }
};

TEST_F(UniformFrames, DurationFollowsTheFrameCount) {
    // Duration counts the gaps between frames, not the frames: 31 frames have 30 gaps of 1000 / 30
    // ticks, which gives 1000. One frame has no gap, and an empty channel must give 0 as well, not
    // a negative length.
    EXPECT_EQ(Ramp(31)->DurationTicks(), 1000.0f);
    EXPECT_EQ(Ramp(1)->DurationTicks(), 0.0f);
    EXPECT_EQ(Ramp(0)->DurationTicks(), 0.0f);
    // The rate is a constant of the format and does not depend on having frames: 30 / 1000 = 0.03
    // frames per tick, and its inverse is 33.33 ticks per frame.
    EXPECT_FLOAT_EQ(Ramp(0)->FramesPerTick(), 0.03f);
    EXPECT_FLOAT_EQ(Ramp(0)->TicksPerFrame(), 33.333332f);
}

TEST_F(UniformFrames, EvaluationInterpolatesTheTwoFramesAroundATick) {
    cKJAutoRefCount<cSharedChannelUniformFrames> channel = Ramp(31);
    cIChannelType* f1 = cChannelTypeF1::GetChannelType();
    struct Case {
        float ticks;
        float value;
    };
    // Tick 50 is frame 1 with weight 0.5; frame k lies at k × 1000 / 30.
    const Case cases[] = {{50.0f, 1.5f},    {-5.0f, 0.0f}, {5000.0f, 30.0f}, {0.0f, 0.0f},
                          {1000.0f, 30.0f}, {10.0f, 0.3f}, {990.0f, 29.7f}};
    // Ticks inside the range scale by 0.03: 10 gives 0.3 and 990 gives 29.7. Outside it the
    // nearest end frame holds, so -5 yields frame 0 and 5000 yields frame 30.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        bool ok = false;
        const std::vector<float> value = At(*channel, c.ticks, f1, &ok);
        EXPECT_TRUE(ok);
        EXPECT_NEAR(value[0], c.value, 1e-4f);
    }

    cKJAutoRefCount<cSharedChannelUniformFrames> single = Ramp(1);
    // With a single frame there is no second one to blend with, so its value holds at every tick,
    // however large.
    single->FrameData(0)->SetData(4.0f, 0);
    for (float ticks : {0.0f, 17.0f, 100000.0f}) {
        bool ok = false;
        EXPECT_EQ(At(*single, ticks, f1, &ok), std::vector<float>{4.0f});
        EXPECT_TRUE(ok);
    }
}

TEST_F(UniformFrames, EndsCarryTheirFramesBaseDataFlag) {
    cIChannelType* f1 = cChannelTypeF1::GetChannelType();
    cKJAutoRefCount<cSharedChannelUniformFrames> channel(new cSharedChannelUniformFrames());
    channel->Init(f1, animtest::kBoneTranslation);
    // The two frames carry opposite flags, so the result shows which end was copied. The channel
    // as a whole reports false for this mix.
    channel->AddFrame(animtest::Value(f1, {1.0f}, false));
    channel->AddFrame(animtest::Value(f1, {2.0f}, true));
    EXPECT_FALSE(channel->IsBaseDataReturned());
    // Two frames last 33.3 ticks, so -1 lies before the first frame and 40 after the last.
    for (float ticks : {-1.0f, 40.0f}) {
        // The output starts with the opposite of the expected flag, so the check passes only if
        // evaluation really sets it.
        cKJAutoRefCount<cIChannelData> out = animtest::Value(f1, {0.0f}, ticks > 0.0f ? false : true);
        ASSERT_TRUE(channel->ChannelData(ticks, nullptr, out));
        EXPECT_EQ(out->IsBaseDataEnabled(), ticks > 0.0f);
    }
}

TEST_F(UniformFrames, TypesMustMatchByObjectOrByComponentsAndStrategy) {
    struct Case {
        const char* name;
        cIChannelType* channel;
        cIChannelType* out;
        bool ok;
    };
    // The first two rows pair different type objects and must be refused; the last two use the
    // same type object on both sides.
    const Case cases[] = {
        {"F3 into XYZ", cChannelTypeF3::GetChannelType(), cChannelTypeXYZ::GetChannelType(), false},
        {"F4 into Q", cChannelTypeF4::GetChannelType(), cChannelTypeQ::GetChannelType(), false},
        {"XYZ into XYZ", cChannelTypeXYZ::GetChannelType(), cChannelTypeXYZ::GetChannelType(), true},
        {"F2 into F2", cChannelTypeF2::GetChannelType(), cChannelTypeF2::GetChannelType(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t n = c.channel->NumFloats();
        cKJAutoRefCount<cSharedChannelUniformFrames> channel =
            Make(c.channel, 3, [n](uint32_t k) { return std::vector<float>(n, float(k) * 0.25f); });
        // Seeded with the wrong answer, so the final check depends on what the evaluation
        // returned.
        bool ok = !c.ok;
        At(*channel, 10.0f, c.out, &ok);
        EXPECT_EQ(ok, c.ok);
    }

    // Nothing to evaluate into, no type on either side, or no frames: false.
    cKJAutoRefCount<cSharedChannelUniformFrames> channel = Ramp(2);
    EXPECT_FALSE(channel->ChannelData(0.0f, nullptr, nullptr));
    cKJAutoRefCount<cIChannelData> untyped(new cChannelData());
    EXPECT_FALSE(channel->ChannelData(0.0f, nullptr, untyped));
    cKJAutoRefCount<cSharedChannelUniformFrames> bare(new cSharedChannelUniformFrames());
    bool ok = true;
    At(*bare, 0.0f, cChannelTypeF1::GetChannelType(), &ok);
    EXPECT_FALSE(ok);
    At(*Ramp(0), 0.0f, cChannelTypeF1::GetChannelType(), &ok);
    EXPECT_FALSE(ok);
    // The overload with a separate quaternion output also returns false for this channel of single
    // floats.
    float quaternion[4] = {};
    EXPECT_FALSE(channel->ChannelData(0.0f, nullptr, nullptr, quaternion));
}

TEST_F(UniformFrames, RotationsInterpolateSpherically) {
    cIChannelType* q = cChannelTypeQ::GetChannelType();
    // Identity, then a quarter turn about z: halfway is an eighth of a turn, unit length (a linear blend
    // would be shorter).
    const float s = std::sqrt(0.5f);
    cKJAutoRefCount<cSharedChannelUniformFrames> channel = Make(
        q, 2,
        [s](uint32_t k) {
            return k == 0 ? std::vector<float>{0, 0, 0, 1} : std::vector<float>{0, 0, s, s};
        },
        animtest::kBoneOrientation);
    bool ok = false;
    // Frames are 1000 / 30 ticks apart, so 1000 / 60 is exactly halfway. An eighth of a turn is 45
    // degrees, whose quaternion has z = sin 22.5° = 0.38268 and w = cos 22.5° = 0.92388. A linear
    // blend would give about 0.35355 and 0.85355.
    const std::vector<float> half = At(*channel, 1000.0f / 60.0f, q, &ok);
    ASSERT_TRUE(ok);
    EXPECT_NEAR(half[2], 0.3826834f, 1e-5f);
    EXPECT_NEAR(half[3], 0.9238795f, 1e-5f);
}

TEST_F(UniformFrames, ClampZeroesTheFramesInsideTheInterval) {
    struct Case {
        float start;
        float end;
        bool flag;
        int32_t from; // the zeroed frames, inclusive; none when from > to
        int32_t to;
    };
    // Frame k lies at k × 33.33 ticks, so 110 to 190 covers frames 4 (133.3) and 5 (166.7), and
    // -100 to 50 covers 0 and 1 (33.3). Reversed, empty and wholly outside intervals change
    // nothing, and an empty one does so with either flag value.
    const Case cases[] = {
        {100, 200, false, 4, 5}, // frames 3 and 6 lie exactly on the ends
        {0, 1000, false, 0, 30}, // frame 0 at start and the last frame at end are included
        {110, 190, false, 4, 5}, {-100, 50, false, 0, 1},   {200, 100, false, 1, 0},   {100, 100, true, 1, 0},
        {100, 100, false, 1, 0}, {2000, 3000, false, 1, 0}, {-500, -100, false, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << " to " << c.end);
        cKJAutoRefCount<cSharedChannelUniformFrames> channel = Ramp(31);
        for (int32_t k = 0; k < 31; ++k) {
            // Shifted by one so that frame 0 is not already zero, which would hide whether it was
            // cleared.
            channel->FrameData(k)->SetData(float(k) + 1.0f, 0);
        }
        // The 1000 passed here equals the duration of the 31 frames.
        channel->ClampToZero(c.start, c.end, 1000.0f, c.flag);
        for (int32_t k = 0; k < 31; ++k) {
            const bool zeroed = k >= c.from && k <= c.to;
            EXPECT_EQ(channel->FrameData(k)->Data(0), zeroed ? 0.0f : float(k) + 1.0f) << "frame " << k;
        }
    }
}

TEST_F(UniformFrames, EqualFramesReadBackWholeAndOptimiseToOne) {
    cKJAutoRefCount<cSharedChannelUniformFrames> channel =
        Make(cChannelTypeXYZ::GetChannelType(), 31, [](uint32_t) {
            return std::vector<float>{1.0f, 2.0f, 3.0f};
        });
    // The flag is cleared on frame 0 alone, yet frame 30 is expected to read back with it cleared:
    // when equal frames are stored, the first one's flag stands for all of them.
    channel->FrameData(0)->SetBaseDataEnabled(false);
    cKJAutoRefCount<cISharedChannelUniformFrames> back = RoundTrip<cISharedChannelUniformFrames>(channel);
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->NumFrames(), 31u);
    EXPECT_STREQ(back->Name(), "root");
    EXPECT_EQ(back->ChannelType(), cChannelTypeXYZ::GetChannelType());
    EXPECT_EQ(animtest::Values(back->FrameData(30)), (std::vector<float>{1.0f, 2.0f, 3.0f}));
    EXPECT_FALSE(back->FrameData(30)->IsBaseDataEnabled());
    // Equal frames do not make the channel static by themselves. It still holds all 31 until
    // OptimizeStaticData reduces them to one.
    EXPECT_FALSE(back->IsDataStatic());
    back->OptimizeStaticData();
    EXPECT_EQ(back->NumFrames(), 1u);
    EXPECT_TRUE(back->IsDataStatic());

    // One differing float keeps everything.
    channel->FrameData(17)->SetData(2.5f, 1);
    channel->OptimizeStaticData();
    EXPECT_EQ(channel->NumFrames(), 31u);
    EXPECT_FALSE(channel->IsDataStatic());
}

TEST_F(UniformFrames, FramesAreFoundAddedAndRemovedByIdentity) {
    cKJAutoRefCount<cSharedChannelUniformFrames> channel = Ramp(3);
    cIChannelData* middle = channel->FrameData(1);
    // The second argument is the index where the search starts. Starting at 2 misses the frame at
    // 1, and a start beyond the end gives -1 as well. Removing frame 0 then shifts the same object
    // down to index 0.
    EXPECT_EQ(channel->IndexOfFrame(middle, 0), 1);
    EXPECT_EQ(channel->IndexOfFrame(middle, 2), -1);
    EXPECT_EQ(channel->IndexOfFrame(middle, 9), -1);
    channel->RemoveFrame(0);
    EXPECT_EQ(channel->IndexOfFrame(middle, 0), 0);
    EXPECT_EQ(channel->NumFrames(), 2u);

    cKJAutoRefCount<cISharedChannelUniformFrames> asInterface;
    ASSERT_TRUE(channel->QueryInterface(cISharedChannelUniformFrames::kIID, asInterface.AsPPVoidParam()));
    cKJAutoRefCount<cISharedChannel> made;
    ASSERT_TRUE(VXCOM()->GetClassObject(cSharedChannelUniformFrames::kCLSID, cISharedChannel::kIID,
                                        made.AsPPVoidParam()));
    EXPECT_NE(made, nullptr);
}

// Writes what precedes the frames in a block: the type info of the derived class, then that of its
// base, then the base's fields. The order has to match what ReadFrom consumes. A null `type`
// produces the untyped block, and the chain stops at the first failed write.
bool WriteUniformHead(cIVXPersistWriter* w, cIChannelType* type) {
    return w->WriteTypeInfo({animtest::TypeName("cSharedChannelUniformFrames"), 0x5B1AA574, 5}) &&
           w->WriteTypeInfo({animtest::TypeName("cSharedChannel"), 0xDB01A847, 8}) && w->SWriteString("c") &&
           w->SWriteUint32(1) && w->SWriteUint32(2) && w->SWriteObject(type) && w->SWriteUint32(0) &&
           w->SWriteString("") && w->SWriteUint32(0);
}

TEST_F(UniformFrames, BlocksThatCannotBeSizedOrAreCutShortKeepNoPartialFrame) {
    struct Case {
        const char* name;
        bool typed;
        uint32_t count;
        uint32_t floatsWritten;
        bool ok;
        uint32_t frames;
    };
    // F2 frames: 2 floats each.
    const Case cases[] = {
        {"whole", true, 3, 6, true, 3},
        {"no type", false, 3, 6, false, 0},
        {"cut inside the second frame", true, 3, 3, false, 1},
        {"a huge count", true, 0xFFFFFFF0u, 4, false, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<uint8_t> bytes = animtest::WriteBlock([&](cIVXPersistWriter* w) {
            bool ok = WriteUniformHead(w, c.typed ? cChannelTypeF2::GetChannelType() : nullptr) &&
                      w->SWriteUint32(c.count) && w->SWriteUint32(1);
            for (uint32_t i = 0; i < c.floatsWritten; ++i) {
                ok = ok && w->SWriteFloat32(float(i));
            }
            return ok;
        });
        cKJAutoRefCount<cSharedChannelUniformFrames> channel(new cSharedChannelUniformFrames());
        EXPECT_EQ(animtest::ReadBlock(bytes, [&](cIVXPersistReader* r) { return channel->ReadFrom(r); }),
                  c.ok);
        EXPECT_EQ(channel->NumFrames(), c.frames);
        // The floats are written as 0, 1, 2 and so on, so the second frame of two floats must hold
        // 2 and 3.
        if (c.frames > 1) {
            EXPECT_EQ(animtest::Values(channel->FrameData(1)), (std::vector<float>{2.0f, 3.0f}));
        }
    }
}

} // namespace
