#include "anim/resources/VXCompactKeys.h"

#include <bit>
#include <cmath>

namespace nVXSceneDBAnim::nCompactKeys {

float GetTicksFastFused(uint32_t k) {
    // One rounding, as the frame grid was authored; separate multiply and add put some frames a tick off.
    const float ticks = std::fmaf(static_cast<float>(k), kTicksPerFrame, 0.16666667f);
    // Floats beyond the 32-bit range are whole already, and would not convert.
    return ticks < 2147483648.0f ? static_cast<float>(static_cast<int32_t>(ticks)) : ticks;
}

uint16_t SlopeCode(float slope) {
    if (std::isnan(slope)) {
        return 0;
    }
    const float magnitude = std::fabs(slope);
    uint16_t code = 0x7FFF;
    if (magnitude < 1023.0f) {
        const uint32_t u = static_cast<uint32_t>(magnitude * 4194304.0f);
        code = 0;
        if (u != 0) {
            const int e = std::bit_width(u) - 1;
            if (e != 0) {
                const uint32_t mantissa = e >= 9 ? u >> (e - 9) : u << (9 - e);
                code = static_cast<uint16_t>(e * 1024 + static_cast<int>(mantissa & 0x3FFu));
            }
        }
    }
    return std::signbit(slope) ? static_cast<uint16_t>(code | 0x8000u) : code;
}

uint32_t TicksCode(float ticks) {
    if (!(ticks > 0.0f)) {
        return 0;
    }
    return ticks < 4294967296.0f ? static_cast<uint32_t>(ticks) : 0xFFFFFFFFu;
}

uint32_t KeySize(uint32_t keyType) {
    switch (keyType) {
    case 0:
    case 4:
    case 12:
        return 2;
    case 1:
    case 5:
    case 13:
        return 6;
    case 2:
    case 6:
    case 14:
    case 17:
        return 8;
    case 16:
        return 4;
    case 18:
        return 10;
    default:
        return 0;
    }
}

} // namespace nVXSceneDBAnim::nCompactKeys
