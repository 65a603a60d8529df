#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>

#include "files/KJByteOrder.h"

// The packed key frames of compact animations (the fourth form's key layouts, which the packer writes):
// fixed-point values <a integer bits, b fraction bits>, 16-bit slopes, baked keys that lie on frame
// boundaries, and 32-bit float keys. Keys are little-endian and unaligned; views read and write them in
// place. Indexes are not checked.
namespace nVXSceneDBAnim::nCompactKeys {

// Ticks per animation frame at 30 frames per second, in single precision.
inline constexpr float kTicksPerFrame = 33.333332f;

// The ticks of baked key k: k × ticks-per-frame + 1/6 in one rounding, truncated, as float (0, 33, 66,
// 100, 133 ...).
float GetTicksFastFused(uint32_t k);
inline float GetTicksFast(uint32_t k) {
    // For every key a component can hold (and on to k = 251659) the fused result truncates to
    // (200k + 1) / 6 in whole numbers, which needs neither the library call nor float conversions.
    return k < (1u << 17) ? static_cast<float>((200u * k + 1u) / 6u) : GetTicksFastFused(k);
}

// The code of `value` in <a,b>: clamped to [−(2^a − 2), 2^a − 1], scaled by 2^b and rounded half away from
// zero. No number gives 0. Inline, since the packer encodes every key through it with constant widths.
inline int32_t FixedPointCode(float value, int a, int b) {
    const float high = static_cast<float>((1 << a) - 1);
    const float low = -static_cast<float>((1 << a) - 2);
    // Exact for every width the formats use.
    const float scale = static_cast<float>(1u << b);
    if (std::isnan(value)) {
        return 0;
    }
    // Without branches on the sign, which smooth curves change often: truncating x - 0.5 for negative x
    // gives the same as negating the truncation of -x + 0.5.
    const float clamped = value > high ? high : (value < low ? low : value);
    const float scaled = clamped * scale;
    return static_cast<int32_t>(scaled + std::copysign(0.5f, scaled));
}

// The 16-bit slope code: bit 15 sign, bits 10-14 exponent e, bits 0-9 mantissa m, slope m · 2^(e − 31);
// magnitudes of 1023 and more give 0x7FFF, no number gives 0.
uint16_t SlopeCode(float slope);

// 2^(e − 31) for each exponent e.
struct sSlopeScales {
    float values[32];
    constexpr sSlopeScales() : values() {
        float s = 1.0f;
        for (int e = 31; e >= 0; --e) {
            values[e] = s;
            s *= 0.5f;
        }
    }
};
inline constexpr sSlopeScales kSlopeScales;

inline float SlopeFromCode(uint16_t code) {
    const float slope = static_cast<float>(code & 0x3FFu) * kSlopeScales.values[(code >> 10) & 0x1Fu];
    return (code & 0x8000u) != 0 ? -slope : slope;
}

// The ticks a float converts to by truncation: negative values and no number give 0, values beyond the
// 32-bit range the largest.
uint32_t TicksCode(float ticks);

inline float LoadFloat(const uint8_t* p) {
    return nKJByteOrder::LoadLittleEndian<float>(p);
}
inline uint16_t LoadU16(const uint8_t* p) {
    return nKJByteOrder::LoadLittleEndian<uint16_t>(p);
}
inline int16_t LoadS16(const uint8_t* p) {
    return nKJByteOrder::LoadLittleEndian<int16_t>(p);
}
inline uint32_t LoadU32(const uint8_t* p) {
    return nKJByteOrder::LoadLittleEndian<uint32_t>(p);
}

// The value of a 17-bit code in bits 15-31 of a ticks-and-data unit.
inline int32_t UnitCode(uint32_t unit) {
    return static_cast<int32_t>(unit) >> 15;
}

inline constexpr float Scale(int b) {
    float s = 1.0f;
    for (int i = 0; i < b; ++i) {
        s *= 0.5f;
    }
    return s;
}

// Fixed-point keys with one slope (6 bytes: ticks-and-data unit, slope) or with in and out slopes (8
// bytes: unit, in slope, out slope). The ticks are the low 15 bits of the unit.
template <int A, int B, bool kDiscontinuous> struct sKeyFrameTangentsData {
    static constexpr uint32_t kSize = kDiscontinuous ? 8 : 6;

    uint8_t* keys;

    float Ticks(uint32_t k) const { return static_cast<float>(LoadU32(keys + k * kSize) & 0x7FFFu); }
    float Data(uint32_t k) const {
        return static_cast<float>(UnitCode(LoadU32(keys + k * kSize))) * Scale(B);
    }
    // Keeps the data bits.
    void SetTicks(uint32_t k, float ticks) const {
        uint8_t* unit = keys + k * kSize;
        nKJByteOrder::StoreLittleEndian((LoadU32(unit) & ~0x7FFFu) | (TicksCode(ticks) & 0x7FFFu), unit);
    }
    // Keeps the ticks.
    void SetData(uint32_t k, float value) const {
        uint8_t* unit = keys + k * kSize;
        const uint32_t code = static_cast<uint32_t>(FixedPointCode(value, A, B));
        nKJByteOrder::StoreLittleEndian((LoadU32(unit) & 0x7FFFu) | (code << 15), unit);
    }
};

template <int A, int B> struct sKeyFrameContinuousTangentsData : sKeyFrameTangentsData<A, B, false> {
    uint16_t Tangent(uint32_t k) const { return LoadU16(this->keys + k * 6 + 4); }
    void SetTangent(uint32_t k, float slope) const {
        nKJByteOrder::StoreLittleEndian(SlopeCode(slope), this->keys + k * 6 + 4);
    }
};

template <int A, int B> struct sKeyFrameDiscontinuousTangentsData : sKeyFrameTangentsData<A, B, true> {
    uint16_t InTangent(uint32_t k) const { return LoadU16(this->keys + k * 8 + 4); }
    uint16_t OutTangent(uint32_t k) const { return LoadU16(this->keys + k * 8 + 6); }
    void SetInTangent(uint32_t k, float slope) const {
        nKJByteOrder::StoreLittleEndian(SlopeCode(slope), this->keys + k * 8 + 4);
    }
    void SetOutTangent(uint32_t k, float slope) const {
        nKJByteOrder::StoreLittleEndian(SlopeCode(slope), this->keys + k * 8 + 6);
    }
};

// Float keys: 16-bit ticks, float data, one slope (8 bytes) or in and out slopes (10 bytes).
template <bool kDiscontinuous> struct sKeyFrameTangentsDataFloat32 {
    static constexpr uint32_t kSize = kDiscontinuous ? 10 : 8;

    uint8_t* keys;

    float Ticks(uint32_t k) const { return static_cast<float>(LoadU16(keys + k * kSize)); }
    float Data(uint32_t k) const { return LoadFloat(keys + k * kSize + 2); }
    void SetTicks(uint32_t k, float ticks) const {
        nKJByteOrder::StoreLittleEndian(static_cast<uint16_t>(TicksCode(ticks)), keys + k * kSize);
    }
    void SetData(uint32_t k, float value) const {
        nKJByteOrder::StoreLittleEndian(value, keys + k * kSize + 2);
    }
};

struct sKeyFrameContinuousTangentsDataFloat32 : sKeyFrameTangentsDataFloat32<false> {
    uint16_t Tangent(uint32_t k) const { return LoadU16(keys + k * 8 + 6); }
    void SetTangent(uint32_t k, float slope) const {
        nKJByteOrder::StoreLittleEndian(SlopeCode(slope), keys + k * 8 + 6);
    }
};

struct sKeyFrameDiscontinuousTangentsDataFloat32 : sKeyFrameTangentsDataFloat32<true> {
    uint16_t InTangent(uint32_t k) const { return LoadU16(keys + k * 10 + 6); }
    uint16_t OutTangent(uint32_t k) const { return LoadU16(keys + k * 10 + 8); }
    void SetInTangent(uint32_t k, float slope) const {
        nKJByteOrder::StoreLittleEndian(SlopeCode(slope), keys + k * 10 + 6);
    }
    void SetOutTangent(uint32_t k, float slope) const {
        nKJByteOrder::StoreLittleEndian(SlopeCode(slope), keys + k * 10 + 8);
    }
};

// One 16-bit value cell of <a,b>: the code's low 16 bits, read back as a signed 16-bit number (so codes of
// the 17-bit formats beyond 16 bits lose their top bit). Baked keys are arrays of the cells of <8,7>,
// <5,10> and <3,12>. Construction leaves the cell as it is.
template <int A, int B> struct sKeyFrameBakedTangentsData {
    uint8_t cell[2];

    void SetData(float value) {
        const uint32_t code = static_cast<uint32_t>(FixedPointCode(value, A, B));
        nKJByteOrder::StoreLittleEndian(static_cast<uint16_t>(code & 0xFFFFu), cell);
    }
    float Data() const { return static_cast<float>(LoadS16(cell)) * Scale(B); }
};

struct sKeyFrameBakedTangentsDataFloat32 {
    uint8_t cell[4];

    void SetData(float value) { nKJByteOrder::StoreLittleEndian(value, cell); }
    float Data() const { return LoadFloat(cell); }
};

// The key type of a component word (bits 16-20: value-format index · 4 + tangent kind) and its key size
// in the fourth form; 0 for ids that name no key type.
inline uint32_t KeyTypeID(uint32_t componentWord) {
    return (componentWord >> 16) & 0x1Fu;
}
uint32_t KeySize(uint32_t keyType);

} // namespace nVXSceneDBAnim::nCompactKeys
