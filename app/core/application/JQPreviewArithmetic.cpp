/*
 * Computes camera, turning, fade and dither values for a preview from plain arguments, keeping no
 * state between calls. The caller owns the orbit and the turn velocity: DefaultOrbit gives the
 * start values, OrbitDrag changes them in place, and OrbitPlacement derives a fresh orientation
 * and translation from them. StepTurnVelocity takes the last frame's result as its next input, so
 * its pace follows the frame rate.
 */
#include "app/core/application/JQPreviewArithmetic.h"

#include <algorithm>
#include <cmath>

#include "text/KJNumberText.h"

namespace nPendra::nPreview {

namespace {

constexpr float kWrap = 3.1415F;
constexpr float kPanPixels = 800.0F;
constexpr float kTurnPixels = 200.0F;
constexpr float kNearestOrbit = 0.1F;
constexpr float kTurnStep = 0.03F;
constexpr float kTurnDecay = 0.7F;
constexpr float kTurnRest = 0.01F;
constexpr float kFadeMilliseconds = 100.0F;

// An angle past a bound jumps to the other bound and the overshoot is dropped: 3.2 becomes
// -3.1415, not -3.083.
float Wrapped(float angle) {
    if (angle < -kWrap) {
        return kWrap;
    }
    if (angle > kWrap) {
        return -kWrap;
    }
    return angle;
}

// Comparing first keeps the unsigned subtraction from wrapping: 8 bits over 6 give 2, while 5 over
// 8 give 0.
uint32_t Depth(uint32_t back, uint32_t display) {
    return back > display ? std::min<uint32_t>(back - display, 3) : 0;
}

} // namespace

float FieldOfViewFromText(const char* text) {
    const double degrees = text == nullptr ? 0.0 : KJAtofA(text);
    // Also refuses NaN, which no comparison passes.
    if (!(degrees > 0.0 && degrees < 180.0)) {
        return kDefaultFieldOfView;
    }
    return static_cast<float>(degrees) * kRadiansPerDegree;
}

const char* CameraAgePrefix(uint32_t age) {
    // Whole values are compared, not single bits, so a combination such as 2 | 4 falls through to
    // the adult prefix.
    switch (age) {
    case 1:
        return "toddler_";
    case 2:
    case 32:
        return "child_";
    case 4:
        return "teen_";
    case 16:
        return "elder_";
    default:
        return "adult_";
    }
}

const char* CameraPartName(uint32_t part) {
    return part == 1 || part == 2 || part == 32 ? "head" : "body";
}

std::string CameraTagName(uint32_t age, uint32_t part) {
    return std::string("camera_") + CameraAgePrefix(age) + CameraPartName(part);
}

tOrbit DefaultOrbit() {
    const nVXNumerics::cVector3f eye(-1.5F, 2.5F, 0.75F);
    const float length = std::sqrt(eye[0] * eye[0] + eye[1] * eye[1] + eye[2] * eye[2]);
    tOrbit orbit;
    // The length is sqrt(9.0625), about 3.01, so the orbit starts at a distance of about 1.505.
    orbit.offset = nVXNumerics::cVector3f(0.0F, length / 2.0F, 0.0F);
    orbit.pitch = std::asin(-eye[2]);
    // The yaw of the eye's heading seen from behind: x as given, the depth negated.
    orbit.yaw = std::atan2(eye[0], -eye[1]);
    return orbit;
}

tPlacement OrbitPlacement(const tOrbit& orbit) {
    tPlacement placement;
    placement.orientation =
        nVXNumerics::EulerToQuaternion(nVXNumerics::cVector3f(orbit.pitch, 0.0F, orbit.yaw));
    // The product is written back into eye. The target is added only afterwards, so that it shifts
    // the eye without being rotated itself.
    nVXNumerics::cVector3f eye(-orbit.offset[0], -orbit.offset[1], -orbit.offset[2]);
    nVXNumerics::SliceQuaternionProduct(eye.Elements(), placement.orientation);
    placement.translation =
        nVXNumerics::cVector3f(eye[0] + orbit.target[0], eye[1] + orbit.target[1], eye[2] + orbit.target[2]);
    return placement;
}

void OrbitDrag(tOrbit& orbit, int32_t dx, int32_t dy, uint32_t flags) {
    const bool first = (flags & kFirstButtonHeld) != 0;
    const bool second = (flags & kSecondButtonHeld) != 0;
    const float x = static_cast<float>(dx);
    const float y = static_cast<float>(dy);
    // Both buttons must be tested first, or the single-button branches would take the pan.
    if (first && second) {
        orbit.offset[0] += x / kPanPixels;
        orbit.offset[2] -= y / kPanPixels;
    } else if (first) {
        orbit.yaw = Wrapped(orbit.yaw - x / kTurnPixels);
        orbit.pitch = Wrapped(orbit.pitch - y / kTurnPixels);
    } else if (second) {
        orbit.offset[1] = std::max(orbit.offset[1] - y / kTurnPixels, kNearestOrbit);
    }
}

float StepTurnVelocity(float velocity, bool forward, bool backward) {
    if (forward) {
        velocity += kTurnStep;
    }
    if (backward) {
        velocity -= kTurnStep;
    }
    // Once the button is released, 0.07 shrinks by 0.7 a frame and drops to 0 on the sixth, where
    // 0.0082 is below the rest limit.
    velocity = std::clamp(velocity * kTurnDecay, -1.0F, 1.0F);
    return std::fabs(velocity) < kTurnRest ? 0.0F : velocity;
}

float FadeAlpha(uint32_t now, uint32_t stamp) {
    // A stamp of 0xFFFFFFF0 and a now of 20 give 36. Halfway, at 50 ms, t is 0.5 and the alpha
    // 127.5.
    const uint32_t elapsed = now - stamp;
    const float t = std::min(static_cast<float>(elapsed) / kFadeMilliseconds, 1.0F);
    return 255.0F - (3.0F * t * t - 2.0F * t * t * t) * 255.0F;
}

tDitherDepths DitherDepths(uint32_t backRed, uint32_t backGreen, uint32_t backBlue, uint32_t displayRed,
                           uint32_t displayGreen, uint32_t displayBlue) {
    tDitherDepths depths;
    depths.red = Depth(backRed, displayRed);
    depths.green = Depth(backGreen, displayGreen);
    depths.blue = Depth(backBlue, displayBlue);
    return depths;
}

} // namespace nPendra::nPreview
