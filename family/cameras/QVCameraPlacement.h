#pragma once

#include <cmath>

#include "numerics/VXQuaternion.h"
#include "numerics/VXVector.h"

// Where the mouse camera puts its viewer, as plain arithmetic on the numerics library (header-only, so
// that it can be measured on its own).
namespace nQVCameraPlacement {

// Single precision, as the camera's angles are stored.
inline constexpr float kPi = 3.1415927f;

// The turn by `angle` radians about the unit axis (x, y, z), from the sine and cosine of half the angle.
// The single-precision functions are within an ulp of the rounded double ones and cost half as much.
inline nVXNumerics::cQuaternionf AxisRotation(float x, float y, float z, float angle) {
    const float half = angle * 0.5f;
    const float s = std::sin(half);
    return nVXNumerics::cQuaternionf(nVXNumerics::cVector4f(x * s, y * s, z * s, std::cos(half)));
}

// The viewer's orientation for a heading and a pitch in half-turns (about z by -heading, about x by
// -pitch; the pitch turn first, the product normalised) and the viewer's position relative to the object:
// the negated offset rotated by that orientation.
inline void ViewerPlacement(float heading, float pitch, const nVXNumerics::cVector3f& offset,
                            nVXNumerics::cQuaternionf* orientation, nVXNumerics::cVector3f* fromObject) {
    const nVXNumerics::cQuaternionf headingTurn = AxisRotation(0.0f, 0.0f, 1.0f, -heading * kPi);
    nVXNumerics::cQuaternionf turn = AxisRotation(1.0f, 0.0f, 0.0f, -pitch * kPi);
    turn *= headingTurn;
    *orientation = turn;
    *fromObject = -offset;
    nVXNumerics::SliceQuaternionProduct(fromObject->Elements(), turn);
}

} // namespace nQVCameraPlacement
