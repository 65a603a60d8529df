#pragma once

#include <cmath>
#include <vector>

// The smooth camera's constant tables and small helpers, shared by its source files.

// Degrees to radians as the camera tables have always converted them, in single precision.
inline constexpr float kQVDegreesToRadians = 0.017453292f;
// The heading and field of view a reset camera starts with: pi / 4 and pi / 6.
inline constexpr float kQVSmoothCameraDefaultHeading = 0.7853982f;
inline constexpr float kQVSmoothCameraDefaultFOV = 0.5235988f;
// The field of view without a field-of-view entry per level: 60 degrees.
inline constexpr float kQVSmoothCameraFallbackFOV = 1.0471975f;
// The clip planes without clip entries per level.
inline constexpr float kQVSmoothCameraFallbackNearClip = 1.0f;
inline constexpr float kQVSmoothCameraFallbackFarClip = 100.0f;

// Farthest first.
const std::vector<float>& QVSmoothCameraDefaultDistances();
// 32.2, 28.6, 23, 22.3 and 21.8 degrees, one per default distance.
const std::vector<float>& QVSmoothCameraDefaultFOVs();
// 10 to 325 degrees in steps of 45.
const std::vector<float>& QVSmoothCameraDefaultHeadings();

// The angle brought into [0, 2 pi); a non-finite angle stays as it is.
float QVWrapAngle(float angle);

// The global property "visualizeCOI"; false without a property manager or value.
bool QVSmoothCameraVisualizeCOI();

inline bool QVIsFinite(float value) {
    return std::isfinite(value);
}
