#include "numerics/VXLerpQuantity.h"

#include <cmath>

namespace nVXNumerics {

float cScalarLerpTraits::StepToward(float difference, float length) {
    if (difference > 0.0f) {
        return length;
    }
    if (difference < 0.0f) {
        return -length;
    }
    return 0.0f;
}

void cAngleLerpTraits::Normalize(float& angle) {
    // fmod first, so a huge angle needs no long loop; it is exact, so angles in range keep their bits.
    angle = std::fmod(angle, kTwoPi);
    while (angle < 0.0f) {
        angle += kTwoPi;
    }
    while (angle >= kTwoPi) {
        angle -= kTwoPi;
    }
}

float cAngleLerpTraits::Difference(float target, float value) {
    float difference = std::fmod(target - value, kTwoPi);
    while (difference < -kPi) {
        difference += kTwoPi;
    }
    while (difference >= kPi) {
        difference -= kTwoPi;
    }
    return difference;
}

cVector3f cVector3LerpTraits::StepToward(const cVector3f& difference, float length) {
    return difference * (length / Magnitude(difference));
}

} // namespace nVXNumerics
