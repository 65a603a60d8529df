#pragma once

#include <cstdint>

// A packed 32-bit colour 0xAARRGGBB: alpha in the most significant byte, then red, green and blue.
struct cKJColor {
    uint32_t value = 0;

    cKJColor() = default;
    explicit constexpr cKJColor(uint32_t packed) : value(packed) {}
    constexpr cKJColor(uint8_t alpha, uint8_t red, uint8_t green, uint8_t blue)
        : value((uint32_t(alpha) << 24) | (uint32_t(red) << 16) | (uint32_t(green) << 8) | blue) {}

    constexpr uint8_t Alpha() const { return uint8_t(value >> 24); }
    constexpr uint8_t Red() const { return uint8_t(value >> 16); }
    constexpr uint8_t Green() const { return uint8_t(value >> 8); }
    constexpr uint8_t Blue() const { return uint8_t(value); }
    friend bool operator==(const cKJColor&, const cKJColor&) = default;
};
