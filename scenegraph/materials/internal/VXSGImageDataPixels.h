#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "graphics/resources/VXGraphic4Color.h"

namespace nVXSceneGraph {

inline bool IsPowerOfTwo(uint32_t value) {
    return value != 0 && (value & (value - 1)) == 0;
}

// A float channel as a byte: round(256 x) clamped to 0 to 255 (NaN gives 0).
inline uint32_t ChannelToByte(float value) {
    const float scaled = 256.0f * value;
    if (!(scaled > 0.0f)) {
        return 0;
    }
    return static_cast<uint32_t>(std::min(255.0f, std::round(scaled)));
}

inline float ByteToChannel(uint32_t byte) {
    return static_cast<float>(byte & 0xFF) / 255.0f;
}

// 0xAARRGGBB.
inline uint32_t PackARGB(const nVXGraphic4::cColorARGB& color) {
    return ChannelToByte(color.a) << 24 | ChannelToByte(color.r) << 16 | ChannelToByte(color.g) << 8 |
           ChannelToByte(color.b);
}

inline nVXGraphic4::cColorARGB UnpackARGB(uint32_t value) {
    return {ByteToChannel(value >> 24), ByteToChannel(value >> 16), ByteToChannel(value >> 8),
            ByteToChannel(value)};
}

// The stored form of a representative colour, 0xAARRGGBB. Its channels become bytes as round(255 x),
// the scale UnpackARGB divides by, so that a colour loaded and saved again keeps its bytes; with the
// pixels' 256 every save brightened the channels from 128 up by one.
inline uint32_t StoredColorWord(const nVXGraphic4::cColorARGB& color) {
    const auto byte = [](float value) -> uint32_t {
        const float scaled = 255.0f * value;
        return scaled > 0.0f ? static_cast<uint32_t>(std::min(255.0f, std::round(scaled))) : 0;
    };
    return byte(color.a) << 24 | byte(color.r) << 16 | byte(color.g) << 8 | byte(color.b);
}

} // namespace nVXSceneGraph
