#pragma once

#include <cstdint>
#include <string>

#include "numerics/VXQuaternion.h"
#include "numerics/VXVector.h"

// The arithmetic of the UI controller's preview scene, apart from the scene: the camera's field of view
// from its configuration text, the camera tag names, the orbit camera, the turning of the character, the
// cross-fade and the dither depths.
namespace nPendra::nPreview {

// The field of view in radians for the first line of "CamFOV.txt", read as degrees: 40 degrees (0.6981317)
// unless the text is a number above 0 and below 180 (the projection breaks at 0 and 180).
constexpr float kDefaultFieldOfView = 0.6981317F;
constexpr float kRadiansPerDegree = 0.017453292F;
float FieldOfViewFromText(const char* text);

// The camera tag of an age flag and an outfit part flag: "camera_" + prefix + part, the prefix "toddler_",
// "child_", "teen_", "adult_" or "elder_" (age 32 counts as a child, unknown ages as adults), the part
// "head" for the part flags 1, 2 and 32 and "body" for any other.
const char* CameraAgePrefix(uint32_t age);
const char* CameraPartName(uint32_t part);
std::string CameraTagName(uint32_t age, uint32_t part);

// The debug orbit camera: the eye sits at the target plus the orientation (pitch about x, yaw about z)
// applied to the negated offset (x, distance, z).
struct tOrbit {
    float pitch = 0.0F;
    float yaw = 0.0F;
    nVXNumerics::cVector3f offset{0.0F, 0.0F, 0.0F};
    nVXNumerics::cVector3f target{0.0F, 0.0F, 0.0F};
};

// The start values, from the eye offset (-1.5, 2.5, 0.75): offset (0, |v| / 2, 0), pitch asin(-0.75) and
// yaw atan2(-1.5, -2.5) = -2.6011732; the target at the origin.
tOrbit DefaultOrbit();

// The camera's orientation and translation by the orbit rule.
struct tPlacement {
    nVXNumerics::cQuaternionf orientation;
    nVXNumerics::cVector3f translation;
};
tPlacement OrbitPlacement(const tOrbit& orbit);

// A cursor move of (dx, dy) pixels during an orbit drag with the buttons of `flags` held (0x100000 the
// first, 0x200000 the second): both pan (x += dx/800, z -= dy/800); the first alone turns (yaw -= dx/200,
// pitch -= dy/200, each wrapping from beyond +-3.1415 to the opposite bound); the second alone moves in
// and out (distance -= dy/200, at least 0.1). No button changes nothing.
constexpr uint32_t kFirstButtonHeld = 0x100000;
constexpr uint32_t kSecondButtonHeld = 0x200000;
void OrbitDrag(tOrbit& orbit, int32_t dx, int32_t dy, uint32_t flags);

// One frame of the character's turning: +0.03 for the forward turn, -0.03 for the backward one, then
// x 0.7, clamped to -1...1 and 0 below a magnitude of 0.01. Held forward it settles at 0.07 per frame.
float StepTurnVelocity(float velocity, bool forward, bool backward);

// The cross-fade's alpha `elapsed` milliseconds after its first frame: t = elapsed / 100 capped at 1,
// 255 - (3t^2 - 2t^3) x 255. The fade ends once the alpha is below 1. The elapsed time is the unsigned
// 32-bit difference of two tick counts, so it is right across the counter's wrap.
float FadeAlpha(uint32_t now, uint32_t stamp);
inline bool FadeDone(float alpha) {
    return alpha < 1.0F;
}

// Per colour channel, the back buffer's bits less the display format's, clamped to 0...3. All three 0
// means the display shows every colour the back buffer holds, and no dither is drawn.
struct tDitherDepths {
    uint32_t red = 0;
    uint32_t green = 0;
    uint32_t blue = 0;
    bool Any() const { return red != 0 || green != 0 || blue != 0; }
};
tDitherDepths DitherDepths(uint32_t backRed, uint32_t backGreen, uint32_t backBlue, uint32_t displayRed,
                           uint32_t displayGreen, uint32_t displayBlue);

} // namespace nPendra::nPreview
