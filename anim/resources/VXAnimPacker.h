#pragma once

#include <cstdint>

// The value classes the packer sorts rotation angles (degrees) into against the range of a fixed-point
// format, before it shifts them by whole turns.
namespace nVXSceneDBAnim {

// The classes of an angle: below the range, negative inside it, zero, positive inside it, above it.
enum tValueRange : uint32_t {
    kValueBelowRange = 0,
    kValueNegative = 1,
    kValueZero = 2,
    kValuePositive = 3,
    kValueAboveRange = 4,
};

// Against the range of the baked 8.7 format, -254 to 255.
uint32_t getValueRange8_7(float value);
// Against the range of the keyed 9.7 format, -510 to 511.
uint32_t getValueRange9_7(float value);

} // namespace nVXSceneDBAnim
