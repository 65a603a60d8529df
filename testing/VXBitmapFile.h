/*
 * Builds the whole file by appending to one string: 54 header bytes, written low byte first
 * through put16 and put32, then the pixel rows.
 */
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace vx::testing {

// A bottom-up 24-bit bitmap file of `width` x `height` whose pixel (x, y) is colour(x, y) as 0xRRGGBB.
inline std::string BitmapFile(uint32_t width, uint32_t height,
                              const std::function<uint32_t(uint32_t, uint32_t)>& colour) {
    // Rows are padded to a multiple of four bytes: a width of 5 gives (15 + 3) & ~3 = 16, so one
    // zero byte follows the 15 colour bytes.
    const uint32_t stride = (width * 3 + 3) & ~3u;
    const uint32_t pixels = stride * height;
    std::string bytes;
    auto put16 = [&bytes](uint32_t value) {
        bytes.push_back(char(value & 0xFF));
        bytes.push_back(char((value >> 8) & 0xFF));
    };
    auto put32 = [&put16](uint32_t value) {
        put16(value & 0xFFFF);
        put16(value >> 16);
    };
    bytes += "BM";
    put32(54 + pixels);
    put32(0);
    put32(54);
    put32(40);
    put32(width);
    put32(height);
    put16(1);
    put16(24);
    put32(0);
    put32(pixels);
    put32(2835);
    put32(2835);
    put32(0);
    put32(0);
    for (uint32_t row = 0; row < height; ++row) {
        const uint32_t y = height - 1 - row;
        for (uint32_t x = 0; x < width; ++x) {
            // The callback runs once per pixel, starting with the largest y; its result is stored
            // blue, green, red.
            const uint32_t rgb = colour(x, y);
            bytes.push_back(char(rgb & 0xFF));
            bytes.push_back(char((rgb >> 8) & 0xFF));
            bytes.push_back(char((rgb >> 16) & 0xFF));
        }
        bytes.append(stride - width * 3, '\0');
    }
    return bytes;
}

} // namespace vx::testing
