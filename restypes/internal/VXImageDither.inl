#pragma once

#include <algorithm>
#include <cstring>

namespace nVXImageDecode {

template <class PixelAt>
void DitherToARGB4444(uint32_t width, uint32_t height, uint8_t* bits, int32_t stride, std::vector<uint32_t>& scratch,
                      PixelAt pixel) {
    // Two rows of width + 2 accumulators, each packing the four channels' weighted errors one byte per
    // channel (a weighted sum is at most 16 x 15).
    const size_t span = size_t{width} + 2;
    scratch.assign(2 * span, 0);
    uint32_t* current = scratch.data();
    uint32_t* below = scratch.data() + span;
    for (uint32_t y = 0; y < height; ++y) {
        auto* out = reinterpret_cast<uint16_t*>(bits + int64_t{stride} * y);
        const bool forward = (y % 2) == 0;
        const int64_t step = forward ? 1 : -1;
        for (uint32_t i = 0; i < width; ++i) {
            const uint32_t x = forward ? i : width - 1 - i;
            const uint32_t source = pixel(x, y);
            const uint32_t accumulated = current[x + 1];
            uint32_t nibbles = 0;
            uint32_t errors = 0;
            for (uint32_t shift = 0; shift < 32; shift += 8) {
                const uint32_t value = std::min<uint32_t>(((source >> shift) & 0xFF) + ((accumulated >> shift) & 0xFF) / 16, 255);
                nibbles |= (value >> 4) << (shift / 2);
                errors |= (value & 0x0F) << shift;
            }
            out[x] = static_cast<uint16_t>(nibbles);
            const int64_t ahead = int64_t{x} + 1 + step;
            const int64_t behind = int64_t{x} + 1 - step;
            current[ahead] += errors * 7;
            below[behind] += errors * 3;
            below[x + 1] += errors * 5;
            below[ahead] += errors;
        }
        std::swap(current, below);
        std::fill_n(below, span, 0u);
    }
}

} // namespace nVXImageDecode
