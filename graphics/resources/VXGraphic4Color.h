/*
 * Gives the graphics code small colour value types, with float or 8-bit channels, and compile-time
 * constants for common colours. Channels start at 0, so a default-made colour is black, and fully
 * transparent where it has an alpha. The types do not convert into one another here. Their channel
 * order differs: the float type with alpha puts it first and the packed type puts it last, so a
 * braced list cannot move between them unchanged.
 */
#pragma once

#include <cstdint>

#include "numerics/VXVector.h"

namespace nVXGraphic4 {

// A colour of four floats in the order alpha, red, green, blue; 0 is none, 1 full intensity or opaque.
struct cColorARGB {
    float a = 0.0f;
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;

    // Compares the floats exactly, channel by channel; a NaN channel makes a colour unequal even
    // to itself.
    friend bool operator==(const cColorARGB&, const cColorARGB&) = default;
};

// Red, green, blue as floats.
struct cColorRGB {
    float r = 0.0f;
    float g = 0.0f;
    float b = 0.0f;

    // Red lands in component 0, green in 1 and blue in 2.
    nVXNumerics::cVector<3, nVXNumerics::cTypeTraits<float>> AsVector3() const {
        nVXNumerics::cVector<3, nVXNumerics::cTypeTraits<float>> v;
        v[0] = r;
        v[1] = g;
        v[2] = b;
        return v;
    }
    friend bool operator==(const cColorRGB&, const cColorRGB&) = default;
};

// Four 8-bit channels in the memory order red, green, blue, alpha; 255 is full intensity or opaque.
struct cColorARGBPacked {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    uint8_t a = 0;

    friend bool operator==(const cColorARGBPacked&, const cColorARGBPacked&) = default;
};
// Keeps the four channels exactly one 32-bit pixel; an added member would stop the build here.
static_assert(sizeof(cColorARGBPacked) == 4);

inline constexpr cColorRGB kColorRGBBlack{0.0f, 0.0f, 0.0f};
inline constexpr cColorRGB kColorRGBWhite{1.0f, 1.0f, 1.0f};
inline constexpr cColorRGB kColorRGBRed{1.0f, 0.0f, 0.0f};
inline constexpr cColorRGB kColorRGBGreen{0.0f, 1.0f, 0.0f};
inline constexpr cColorRGB kColorRGBBlue{0.0f, 0.0f, 1.0f};
inline constexpr cColorRGB kColorRGBCyan{0.0f, 1.0f, 1.0f};
inline constexpr cColorRGB kColorRGBMagenta{1.0f, 0.0f, 1.0f};
inline constexpr cColorRGB kColorRGBYellow{1.0f, 1.0f, 0.0f};
inline constexpr cColorRGB kColorRGBOrange{1.0f, 0.5f, 0.0f};

inline constexpr cColorARGB kColorARGBTransparentBlack{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr cColorARGB kColorARGBOpaqueBlack{1.0f, 0.0f, 0.0f, 0.0f};
inline constexpr cColorARGB kColorARGBTransparentWhite{0.0f, 1.0f, 1.0f, 1.0f};
inline constexpr cColorARGB kColorARGBOpaqueWhite{1.0f, 1.0f, 1.0f, 1.0f};

// The suffix is the alpha byte, the last value in the braces.
inline constexpr cColorARGBPacked kPackedBlack0{0, 0, 0, 0};
inline constexpr cColorARGBPacked kPackedBlack255{0, 0, 0, 255};
inline constexpr cColorARGBPacked kPackedWhite0{255, 255, 255, 0};
inline constexpr cColorARGBPacked kPackedWhite255{255, 255, 255, 255};
inline constexpr cColorARGBPacked kPackedRed0{255, 0, 0, 0};
inline constexpr cColorARGBPacked kPackedRed255{255, 0, 0, 255};
inline constexpr cColorARGBPacked kPackedGreen0{0, 255, 0, 0};
inline constexpr cColorARGBPacked kPackedGreen255{0, 255, 0, 255};
inline constexpr cColorARGBPacked kPackedBlue0{0, 0, 255, 0};
inline constexpr cColorARGBPacked kPackedBlue255{0, 0, 255, 255};
inline constexpr cColorARGBPacked kPackedMagenta0{255, 0, 255, 0};
inline constexpr cColorARGBPacked kPackedMagenta255{255, 0, 255, 255};

} // namespace nVXGraphic4
