/*
 * Pins the numbers that the preview's calculations give for view angle, camera tag, orbit, turning
 * speed, fade and dither depth, without a window or a device. State is handed in by the caller:
 * OrbitDrag changes a tOrbit in place, and StepTurnVelocity returns the speed to pass to its next
 * call. The steps of those two tests therefore build on one another and cannot be reordered. The
 * other tests are mostly tables of independent cases, chosen at the limits where a result changes.
 */
#include "app/core/application/JQPreviewArithmetic.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using namespace nPendra::nPreview;

// The factor is pi / 180, so "60" gives about 1.0472 radians. The angle must lie strictly between
// 0 and 180: 179.5 is kept, 180 falls back. "1e40" is a number but too large for a float, and
// "nan" fails any range comparison.
TEST(JQPreviewArithmetic, FieldOfViewIsTheTextsDegreesOrFortyWhenNotAProperAngle) {
    const struct {
        const char* text;
        float radians;
    } cases[] = {
        {"60", 60.0F * 0.017453292F},
        {"40.0", 40.0F * 0.017453292F},
        {"179.5", 179.5F * 0.017453292F},
        // Neither a number nor an angle the projection can use.
        {"", kDefaultFieldOfView},
        {"wide", kDefaultFieldOfView},
        {"0", kDefaultFieldOfView},
        {"180", kDefaultFieldOfView},
        {"-30", kDefaultFieldOfView},
        {"nan", kDefaultFieldOfView},
        {"1e40", kDefaultFieldOfView},
        {nullptr, kDefaultFieldOfView},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text == nullptr ? "(null)" : c.text);
        EXPECT_FLOAT_EQ(FieldOfViewFromText(c.text), c.radians);
    }
    EXPECT_FLOAT_EQ(kDefaultFieldOfView, 40.0F * 0.017453292F);
}

// Several values share a tag: ages 2 and 32 give the child, and 8, 64 and 0 the adult. Parts 1, 2
// and 32 choose the head camera, while 4, 8, 16 and 0 choose the body camera.
TEST(JQPreviewArithmetic, CameraTagsByAgeAndPart) {
    const struct {
        uint32_t age;
        uint32_t part;
        const char* tag;
    } cases[] = {
        {32, 2, "camera_child_head"},  {16, 1, "camera_elder_head"}, {64, 4, "camera_adult_body"},
        {1, 8, "camera_toddler_body"}, {2, 32, "camera_child_head"}, {4, 16, "camera_teen_body"},
        {8, 8, "camera_adult_body"},   {0, 0, "camera_adult_body"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tag);
        EXPECT_EQ(CameraTagName(c.age, c.part), c.tag);
    }
}

TEST(JQPreviewArithmetic, TheOrbitStartsBehindAndAboveAndPlacesTheEyeOnItsOffset) {
    const tOrbit orbit = DefaultOrbit();
    EXPECT_FLOAT_EQ(orbit.offset[0], 0.0F);
    EXPECT_NEAR(orbit.offset[1], 1.5051993F, 1e-6);
    EXPECT_FLOAT_EQ(orbit.offset[2], 0.0F);
    EXPECT_NEAR(orbit.pitch, -0.8480621F, 1e-6);
    EXPECT_NEAR(orbit.yaw, -2.6011732F, 1e-6);

    // With no turn the eye sits the distance back along -y from the target, looking along +y.
    tOrbit level;
    // The second element of the offset is the distance. With the target at (1, 0, 1.5) and a
    // distance of 2, the eye lands at (1, -2, 1.5).
    level.offset = nVXNumerics::cVector3f(0.0F, 2.0F, 0.0F);
    level.target = nVXNumerics::cVector3f(1.0F, 0.0F, 1.5F);
    tPlacement placed = OrbitPlacement(level);
    EXPECT_NEAR(placed.translation[0], 1.0F, 1e-6);
    EXPECT_NEAR(placed.translation[1], -2.0F, 1e-6);
    EXPECT_NEAR(placed.translation[2], 1.5F, 1e-6);
    // A quarter yaw turns the eye about the vertical z axis, keeping its distance and height.
    level.yaw = 1.5707963F;
    placed = OrbitPlacement(level);
    // The eye relative to the target. The target's y is 0, so nothing is subtracted there. After
    // the quarter turn the whole distance of 2 lies along x.
    const nVXNumerics::cVector3f relative(placed.translation[0] - 1.0F, placed.translation[1],
                                          placed.translation[2] - 1.5F);
    EXPECT_NEAR(std::hypot(relative[0], relative[1]), 2.0F, 1e-5);
    EXPECT_NEAR(relative[1], 0.0F, 1e-5);
    EXPECT_NEAR(relative[2], 0.0F, 1e-5);
    // The eye always looks at the target: its +y axis points from the eye to the target.
    nVXNumerics::cVector3f forward(0.0F, 1.0F, 0.0F);
    // Turns the unit +y vector in place by the eye's orientation. Scaled by the distance 2, it
    // must give the way back from the eye to the target, which is the negated relative position.
    nVXNumerics::SliceQuaternionProduct(forward.Elements(), placed.orientation);
    EXPECT_NEAR(forward[0] * 2.0F, -relative[0], 1e-5);
}

TEST(JQPreviewArithmetic, OrbitDragsTurnWrapPanAndNeverComeCloserThanATenth) {
    tOrbit orbit = DefaultOrbit();
    orbit.yaw = 2.0F;
    // A drag turns by -0.005 radians a pixel, so -700 adds 3.5 and yaw reaches 5.5. Passing a
    // bound jumps to the opposite bound and drops the excess: the result is -3.1415, not 5.5 less
    // a full turn.
    OrbitDrag(orbit, -700, 0, kFirstButtonHeld);
    EXPECT_FLOAT_EQ(orbit.yaw, -3.1415F);
    orbit.pitch = -3.0F;
    OrbitDrag(orbit, 0, 100, kFirstButtonHeld);
    EXPECT_FLOAT_EQ(orbit.pitch, 3.1415F);
    // Just beyond the lower bound wraps to the upper one.
    OrbitDrag(orbit, 10, 0, kFirstButtonHeld);
    EXPECT_FLOAT_EQ(orbit.yaw, 3.1415F);
    OrbitDrag(orbit, 20, 0, kFirstButtonHeld);
    EXPECT_FLOAT_EQ(orbit.yaw, 3.1415F - 0.1F);

    const tOrbit before = orbit;
    // With both buttons held the drag pans by 1/800 a pixel, 80 giving 0.1 and 40 giving -0.05.
    // Yaw and distance must stay as they were, so the two single-button actions must not run as
    // well.
    OrbitDrag(orbit, 80, 40, kFirstButtonHeld | kSecondButtonHeld);
    EXPECT_FLOAT_EQ(orbit.offset[0], before.offset[0] + 0.1F);
    EXPECT_FLOAT_EQ(orbit.offset[2], before.offset[2] - 0.05F);
    EXPECT_FLOAT_EQ(orbit.yaw, before.yaw);
    EXPECT_FLOAT_EQ(orbit.offset[1], before.offset[1]);

    // Each drag takes 0.5 off the distance, from about 1.505 to 1.005, 0.505 and then the floor of
    // 0.1. The remaining drags check that it stays there.
    for (int i = 0; i < 50; ++i) {
        OrbitDrag(orbit, 0, 100, kSecondButtonHeld);
        ASSERT_GE(orbit.offset[1], 0.1F);
    }
    EXPECT_FLOAT_EQ(orbit.offset[1], 0.1F);
    OrbitDrag(orbit, 0, -40, kSecondButtonHeld);
    EXPECT_FLOAT_EQ(orbit.offset[1], 0.3F);

    const tOrbit still = orbit;
    OrbitDrag(orbit, 300, 300, 0);
    EXPECT_EQ(orbit.yaw, still.yaw);
    EXPECT_EQ(orbit.offset[1], still.offset[1]);
}

TEST(JQPreviewArithmetic, HeldTurningSettlesAtSevenHundredthsAndStopsSixFramesAfterRelease) {
    float velocity = 0.0F;
    for (int frame = 0; frame < 200; ++frame) {
        velocity = StepTurnVelocity(velocity, true, false);
    }
    EXPECT_NEAR(velocity, 0.07F, 1e-6);
    // The speed must still be non-zero after five released frames and exactly zero after the
    // sixth, so the decay has to end in a true stop.
    for (int frame = 1; frame <= 6; ++frame) {
        velocity = StepTurnVelocity(velocity, false, false);
        if (frame < 6) {
            EXPECT_NE(velocity, 0.0F) << frame;
        }
    }
    EXPECT_EQ(velocity, 0.0F);
    // Both keys cancel out; the backward key settles at the opposite speed; the clamp holds any speed.
    EXPECT_EQ(StepTurnVelocity(0.0F, true, true), 0.0F);
    for (int frame = 0; frame < 200; ++frame) {
        velocity = StepTurnVelocity(velocity, false, true);
    }
    EXPECT_NEAR(velocity, -0.07F, 1e-6);
    // No key is held here, which shows that the limit of 1 applies to the incoming speed too.
    EXPECT_EQ(StepTurnVelocity(5.0F, false, false), 1.0F);
    EXPECT_EQ(StepTurnVelocity(-5.0F, false, false), -1.0F);
}

TEST(JQPreviewArithmetic, TheFadeEasesOutOverATenthOfASecondAlsoAcrossTheTickWrap) {
    const struct {
        uint32_t elapsed;
        int alpha;
    } cases[] = {{0, 255}, {25, 215}, {50, 127}, {75, 39}};
    // The second stamp lies 16 ticks before the 32-bit counter wraps. With 25 elapsed the current
    // tick is 9, and the unsigned difference 9 - 0xFFFFFFF0 is again 25.
    for (uint32_t stamp : {1000u, 0xFFFFFFF0u}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << "stamp " << stamp << " elapsed " << c.elapsed);
            const float alpha = FadeAlpha(stamp + c.elapsed, stamp);
            // The cast truncates. The expected values fit 255 * (1 - (3t² - 2t³)) with t = elapsed
            // / 100: 75 gives 39.8, hence 39.
            EXPECT_EQ(static_cast<int>(alpha), c.alpha);
            EXPECT_FALSE(FadeDone(alpha));
        }
        EXPECT_TRUE(FadeDone(FadeAlpha(stamp + 99, stamp)));
        EXPECT_TRUE(FadeDone(FadeAlpha(stamp + 5000, stamp)));
    }
}

TEST(JQPreviewArithmetic, DitherDepthsAreTheMissingBitsUpToThree) {
    const tDitherDepths on565 = DitherDepths(8, 8, 8, 5, 6, 5);
    EXPECT_EQ(on565.red, 3u);
    EXPECT_EQ(on565.green, 2u);
    EXPECT_EQ(on565.blue, 3u);
    EXPECT_TRUE(on565.Any());
    // Red lacks 6 bits and blue 4, both capped at 3. Green has one bit more than its source and
    // must give 0, not a wrapped unsigned difference.
    const tDitherDepths deep = DitherDepths(8, 8, 8, 2, 9, 4);
    EXPECT_EQ(deep.red, 3u);
    EXPECT_EQ(deep.green, 0u);
    EXPECT_EQ(deep.blue, 3u);
    EXPECT_FALSE(DitherDepths(8, 8, 8, 8, 8, 8).Any());
    EXPECT_FALSE(DitherDepths(5, 6, 5, 8, 8, 8).Any());
}

} // namespace
