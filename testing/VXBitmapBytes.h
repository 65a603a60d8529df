#pragma once

// A 24-bit Windows bitmap in memory, as image records and bitmap files hold one. Header-only.

#include <cstdint>
#include <string>

namespace vx::testing {

// The file's bytes: rows bottom up, each pixel from `pixel` (0xRRGGBB).
template <typename Pixel> std::string BitmapBytes(uint32_t width, uint32_t height, Pixel pixel) {
    const uint32_t stride = (width * 3 + 3) & ~3u;
    const uint32_t size = 54 + stride * height;
    std::string bytes(size, '\0');
    auto put = [&bytes](size_t at, uint32_t value, int count) {
        for (int i = 0; i < count; ++i) {
            bytes[at + size_t(i)] = char((value >> (8 * i)) & 0xFF);
        }
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, width, 4);
    put(22, height, 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, stride * height, 4);
    for (uint32_t y = 0; y < height; ++y) {
        const size_t row = 54 + size_t(height - 1 - y) * stride;
        for (uint32_t x = 0; x < width; ++x) {
            put(row + x * 3, pixel(x, y), 3);
        }
    }
    return bytes;
}

} // namespace vx::testing
